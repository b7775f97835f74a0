// Snow furrows on two rooms of our writers whose floors are snow (the nav-mesh writer's snow
// records, the surface half a unit above the floor): the depth under a character, furrows made
// while walking, none while standing, a turn that ends a furrow, a crossing that splits an old
// one and fills the part walked over, the segments' limit, and the control-state update's call
// once the height pass has read the floor's surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ai/controlstate.h"
#include "ai/height.h"
#include "core/platform/vyx/plat.h"
#include "game/game.h"
#include "game/hooks.h"
#include "level/kind_fixture.h"
#include "psys/snow.h"
#include "render/camera.h"
#include "support/fatal.h"
#include "support/particle_defs.h"

namespace {

class Snow : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    gameInstallHooks();
    gGameScene = &scene;
    gMission = 1;
    defs = std::make_unique<test_support::ParticleDefs>(std::vector<std::string>{"m1snowtrough", "m1snowslam"}, false);
  }
  void TearDown() override {
    effectsFreeSnowSystem();
    particlemgr_clear_scene(nullptr);
    defs.reset();
    gGameScene = nullptr;
    gCurrentCamera = nullptr;
    KindRooms::TearDown();
  }
  // Both rooms' floors snow; the surface of each snow record as given, else the writer's.
  void snowRooms(const std::vector<toollib::NaviMeshSpec::SnowSurface>& surfaces = {}) {
    buildRooms({}, 0, [surfaces](int, toollib::NaviMeshSpec& mesh) {
      for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        mesh.triangles[i].surface = 5;
        mesh.snowTriangles.push_back(uint16_t(i));
        if (!surfaces.empty()) mesh.snowSurfaces.push_back(surfaces[0]);
      }
    });
    start(mission());
    effectsInitSnow();
  }
  // A walker facing +x (or the heading given), seen by the camera.
  LEVEL_OBJECT* walker(float x, float z) {
    LEVEL_OBJECT* o = character(x, z);
    if (o) o->sceneObject->seenByCameras = 1;
    return o;
  }
  // One frame of a character moved to (x, z) facing along (fx, fz): its previous placement kept
  // in the other copy, its floor found, the control state's snow query, then the game frame's
  // snow step.
  void stepTo(LEVEL_OBJECT* o, float x, float z, float fx = 1, float fz = 0, float y = 0) {
    ++gFrameCount;
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    SCENE_OBJECT* s = o->sceneObject;
    xmathMatrix& now = s->placement[gPrevMatrixBuffer & 1];
    now = s->placement[gMatrixBuffer & 1];
    now.m[8] = fx, now.m[9] = 0, now.m[10] = fz;
    now.m[0] = fz, now.m[2] = -fx;
    now.m[12] = x, now.m[13] = y, now.m[14] = z;
    const int32_t room = x < 10.0f ? 0 : 1;
    levelObjectSetRoom(o, room);
    const xmathVector at{x, 0, z};
    o->floor = naviFindTriangleAtPoint(gRoomTable[room], &at, -1.0f, 1.0f, 0);
    depth = effectsUpdateSnowTrough(o);
    effectsUpdateSnow();
  }
  static int trailsInUse() {
    int n = 0;
    for (int i = 0; i < SNOW_TRAIL_COUNT; ++i) n += effectsSnowTrailInUse(&gSnow.trails[i]);
    return n;
  }
  static SNOW_TRAIL* trailOf(const LEVEL_OBJECT* o) {
    for (int i = 0; i < SNOW_TRAIL_COUNT; ++i)
      if (gSnow.trails[i].owner == o) return &gSnow.trails[i];
    return nullptr;
  }
  static int chain(const SNOW_TRAIL* t) {
    int n = 0;
    for (const SNOW_SEGMENT* s = t ? t->oldest : nullptr; s; s = s->newer) ++n;
    return n;
  }
  // Every segment in use is finite and its chain counts match the count in use.
  static void expectSound() {
    int chained = 0;
    for (int i = 0; i < SNOW_TRAIL_COUNT; ++i)
      if (gSnow.trails[i].newest) chained += chain(&gSnow.trails[i]);
    EXPECT_EQ(chained, gSnow.used);
    EXPECT_LE(gSnow.used, SNOW_SEGMENT_COUNT);
    for (int i = 0; i < SNOW_SEGMENT_COUNT; ++i) {
      const SNOW_SEGMENT& s = gSnow.segments[i];
      if (!s.inUse) continue;
      for (const auto& ring : s.rings)
        for (const auto& v : ring)
          for (float f : v) ASSERT_TRUE(std::isfinite(f));
    }
  }
  float depth = 0;
  std::unique_ptr<test_support::ParticleDefs> defs;
};

TEST(SnowRecords, TheWritersSurfacesReadBack) {
  toollib::NaviFloorPlan plan;
  plan.rows = {"..", ".."};
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan);
  spec.snowTriangles = {1, 4, 6};
  spec.snowSurfaces = {{{0, 1, 0}, -0.75f}, {{0.6f, 0.8f, 0}, -2.0f}};  // the third takes the default
  const std::vector<uint8_t> body = toollib::naviMeshBytes(spec);
  NAVI_MESH mesh;
  std::string error;
  ASSERT_TRUE(naviMeshParse(body.data(), body.size(), &mesh, &error)) << error;
  ASSERT_EQ(mesh.snowRecords.size(), 3u);
  EXPECT_EQ(mesh.snowTriangles, (std::vector<uint16_t>{1, 4, 6}));
  const float distances[3] = {-0.75f, -2.0f, -toollib::kNaviSnowDefaultDepth};
  const xmathVector normals[3] = {{0, 1, 0}, {0.6f, 0.8f, 0}, {0, 1, 0}};
  for (size_t i = 0; i < 3; ++i) {
    const NAVI_MESH_DATA::SNOW_RECORD& r = mesh.snowRecords[i];
    EXPECT_FLOAT_EQ(r.distance, distances[i]) << i;
    ASSERT_LT(r.normalIndex, mesh.normals.size());
    EXPECT_FLOAT_EQ(mesh.normals[r.normalIndex].x, normals[i].x) << i;
    EXPECT_FLOAT_EQ(mesh.normals[r.normalIndex].y, normals[i].y) << i;
  }
  mesh.triangles[4].surface = 5;
  EXPECT_EQ(naviFindSnowRecord(&mesh, &mesh.triangles[4]), 1);
}

TEST_F(Snow, TheDepthUnderTheAheadPoint) {
  snowRooms();
  // The ahead point a quarter along +x stays in the character's own triangle of the plan.
  LEVEL_OBJECT* o = walker(3.5f, 0.1f);
  struct Case {
    float y, depth;
  } cases[] = {{0.0f, 0.5f}, {0.1f, 0.4f}, {0.5f, 0.0f}, {-0.45f, 0.95f}, {-0.6f, 0.0f}, {0.7f, 0.0f}};
  for (const Case& c : cases) {
    stepTo(o, 3.5f, 0.1f, 1, 0, c.y);
    xmathVector p;
    SNOW_SURFACE s;
    EXPECT_NEAR(effectsDoSnowCollision(o, &p, &s), c.depth, 1e-5f) << c.y;
    if (c.depth > 0) {
      EXPECT_NEAR(p.x, 3.75f, 1e-5f) << "a quarter ahead";
      EXPECT_NEAR(p.y, 0.5f, 1e-5f);
      EXPECT_EQ(s.room, 0);
    }
  }
  // A character in a room that is gone: the failed check, no snow.
  o->sceneObject->room = 7;
  EXPECT_FATAL(effectsDoSnowCollision(o, nullptr, nullptr), "Bad room Id in effectsDoSnowCollision");
}

TEST_F(Snow, ARecordWhoseNormalIsNotOfUnitLengthIsNoSnow) {
  snowRooms({{{0, 2, 0}, -1.0f}});
  LEVEL_OBJECT* o = walker(3.5f, 0.1f);
  stepTo(o, 3.5f, 0.1f);
  EXPECT_EQ(depth, 0.0f);
  EXPECT_EQ(trailsInUse(), 0);
}

TEST_F(Snow, StandingStillKeepsTheTrailWithoutSegments) {
  gDebugText[0] = 0;
  snowRooms();
  EXPECT_NE(std::string(gDebugText).find("Snow system uses"), std::string::npos);
  LEVEL_OBJECT* o = walker(3.5f, 0.1f);
  for (int i = 0; i < 60; ++i) {
    stepTo(o, 3.5f + 0.001f * float(i % 2), 0.1f);
    ASSERT_NE(trailOf(o), nullptr) << i;
  }
  EXPECT_EQ(gSnow.used, 0) << "moves under 0.3 add nothing";
  EXPECT_NEAR(depth, 0.5f, 1e-5f);
  EXPECT_EQ(test_support::ParticleDefs::live("m1snowtrough") + test_support::ParticleDefs::live("m1snowslam"), 1u);
  // A character that stops asking loses its trail one frame later; the furrow would stay.
  LEVEL_OBJECT* other = walker(6.5f, 3.1f);
  stepTo(other, 6.5f, 3.1f);
  effectsUpdateSnow();
  ++gFrameCount;
  effectsUpdateSnow();
  EXPECT_EQ(trailOf(o), nullptr);
}

TEST_F(Snow, WalkingPloughsAFurrowOfAlternatingSegments) {
  snowRooms();
  LEVEL_OBJECT* o = walker(1, 0.1f);
  for (float x = 1.0f; x <= 8.0f; x += 0.05f) stepTo(o, x, 0.1f);
  SNOW_TRAIL* t = trailOf(o);
  ASSERT_NE(t, nullptr);
  const int n = chain(t);
  EXPECT_GE(n, 21);
  EXPECT_LE(n, 24);
  EXPECT_EQ(gSnow.used, n);
  int k = 0;
  for (const SNOW_SEGMENT* s = t->oldest; s; s = s->newer, ++k) {
    EXPECT_EQ(s->variant, k & 1) << k;
    if (s->older) {
      EXPECT_EQ(std::memcmp(s->rings[0], s->older->rings[1], sizeof s->rings[0]), 0) << "shared joint";
    }
    EXPECT_NEAR(s->direction.x, -1.0f, 1e-3f) << "back toward where it came from";
    const float w = effectsSnowWidth(&s->position, &s->surface.normal);
    EXPECT_GE(w, 0.7f);
    EXPECT_LT(w, 1.3f);
    // The ring lies across the way, from side to side of the furrow.
    EXPECT_NEAR(std::fabs(s->rings[1][0][2] - s->rings[1][7][2]), 1.1f * w, 0.16f);
  }
  EXPECT_LT(t->boxMin.x, 1.3f);
  EXPECT_GT(t->boxMax.x, 8.5f);
  expectSound();
}

TEST_F(Snow, TurningBackEndsTheFurrowAndStartsANewOne) {
  snowRooms();
  LEVEL_OBJECT* o = walker(1, 0.1f);
  for (float x = 1.0f; x <= 5.0f; x += 0.05f) stepTo(o, x, 0.1f);
  SNOW_TRAIL* first = trailOf(o);
  ASSERT_NE(first, nullptr);
  const int made = chain(first);
  for (float x = 5.0f; x >= 4.3f; x -= 0.05f) stepTo(o, x, 0.1f, -1, 0);
  SNOW_TRAIL* second = trailOf(o);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->owner, nullptr) << "released";
  // The old furrow stays but for its end walked over again (which may split it in two).
  int left = 0;
  for (int i = 0; i < SNOW_TRAIL_COUNT; ++i)
    if (gSnow.trails[i].owner != o) left += chain(&gSnow.trails[i]);
  EXPECT_GE(left, made - 10);
  EXPECT_LT(left, made);
  EXPECT_GE(chain(second), 1) << "the new furrow";
  expectSound();
}

TEST_F(Snow, CrossingAnOldFurrowSplitsItAndFillsThePartWalkedOver) {
  snowRooms();
  LEVEL_OBJECT* a = walker(1, 0.1f);
  for (float x = 1.0f; x <= 9.0f; x += 0.05f) stepTo(a, x, 0.1f);
  SNOW_TRAIL* old = trailOf(a);
  ASSERT_NE(old, nullptr);
  const int before = chain(old);
  levelObjectDestroy(a);
  LEVEL_OBJECT* b = walker(5.9f, -4);
  for (float z = -4.0f; z <= 4.0f; z += 0.05f) stepTo(b, 5.9f, z, 0, 1);
  // Two furrows now where there was one, neither reaching the crossing.
  int released = 0, left = 0;
  for (int i = 0; i < SNOW_TRAIL_COUNT; ++i) {
    const SNOW_TRAIL& t = gSnow.trails[i];
    if (!t.newest || t.owner == b) continue;
    ++released;
    left += chain(&t);
    for (const SNOW_SEGMENT* s = t.oldest; s; s = s->newer)
      EXPECT_GE(std::fabs(s->position.x - 5.9f), 0.5f) << "filled in where walked over";
  }
  EXPECT_EQ(released, 2);
  EXPECT_LT(left, before);
  EXPECT_GT(left, before - 8);
  expectSound();
}

TEST_F(Snow, WithAllInUseTheOldestIsReused) {
  snowRooms();
  // A camera that sees both rooms and every segment, so nothing is recycled out of view.
  CAMERA camera;
  camera.viewBit = 1;
  for (int b = 0; b < 2; ++b) xmathTranslationMatrix(&camera.view[b], 0, 0, 100);
  gCurrentCamera = &camera;
  for (int r = 0; r < 2; ++r) gRoomTable[r]->sceneObject->seenByCameras |= 1;
  LEVEL_OBJECT* o = walker(0.5f, -4.9f);
  int most = 0;
  const SNOW_SEGMENT* firstMade = nullptr;
  float firstX = 0;
  for (int row = 0; row < 10 && most < SNOW_SEGMENT_COUNT + 20; ++row) {
    const float z = -4.9f + float(row);
    for (float x = 0.5f; x <= 19.5f; x += 0.1f) {
      stepTo(o, x, z);
      if (!firstMade && gSnow.used == 1) {
        firstMade = trailOf(o)->oldest;
        firstX = firstMade->position.x;
      }
      most = std::max(most, gSnow.used);
      ASSERT_LE(gSnow.used, SNOW_SEGMENT_COUNT);
    }
  }
  EXPECT_EQ(most, SNOW_SEGMENT_COUNT);
  ASSERT_NE(firstMade, nullptr);
  EXPECT_TRUE(!firstMade->inUse || firstMade->position.x != firstX || firstMade->position.z != -4.9f)
      << "the oldest was taken again";
  expectSound();
}

TEST_F(Snow, TheControlStateUpdateAsksOnceTheHeightPassReadTheSurface) {
  snowRooms();
  LEVEL_OBJECT* o = walker(3.5f, 0.1f);
  {
    // Facing +x, as the walkers above.
    xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    m.m[8] = 1, m.m[10] = 0, m.m[0] = 0, m.m[2] = -1;
  }
  controlStateInit(o, nullptr);
  o->ai->currentState = &kind_test::kStanding;
  heightUpdateAll();
  EXPECT_EQ(o->floorSurface, 5);
  o->sceneObject->seenByCameras = 1;
  controlStateUpdate(o);
  EXPECT_NEAR(o->ai->floorEffect, 0.5f, 1e-5f);
  EXPECT_NE(trailOf(o), nullptr);
}

}  // namespace
