// Breakable glass on the corridor mission of our writers, through the main loop's own passes at
// 1/60 s: a window object made from the model writer's glass definitions (a pane, a second pane
// and a wire fence), its smashing and the pieces' fall, the deferral queue, fences cut into
// strips, the segment test, kicks, the pools' limits, drawing on the trace device and the
// checks a model's glass gets when it registers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "psys/effects_frame.h"
#include "psys/effects.h"
#include "psys/effectsneeds.h"
#include "psys/glass.h"
#include "psys/fxprims_fixture.h"
#include "psys/gobj.h"
#include "render/xbprim.h"
#include "render/model.h"
#include "render/object.h"
#include "support/fatal.h"

namespace {

using toollib::glassPane;

// A window of one bone: pane 0 (2 x 2, centred 1 m up, facing +z), pane 1 beside it and a wire
// fence pane, each from the writer.
toollib::ModelSpec windowSpec(std::vector<toollib::GlassDefSpec> glass) {
  toollib::ModelSpec spec = toollib::boneChain("window.mdl", 1);
  spec.texturesNeeded = 1;
  spec.sphereRadius = 3;
  spec.glass = std::move(glass);
  return spec;
}
std::vector<toollib::GlassDefSpec> threePanes() {
  return {glassPane(2, 2, 0, 1, 0), glassPane(2, 2, 3, 1, 0), glassPane(2, 2, -3, 1, 0, 0, 1)};
}

std::vector<GLASS_PANE*> paneList(const SCENE_OBJECT* o) {
  std::vector<GLASS_PANE*> out;
  for (GLASS_PANE* p = o->glass; p; p = p->next) out.push_back(p);
  return out;
}

class Glass : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel({"m1fence"}, mission());
    gobjInit();
    glassInit();  // as the level start does
    put(hero, 4, 1, 0);
    put(guard, 15, 0, 1);
    view({8, 1.5f, -6}, 1, float(M_PI) / 2, 0);
    play(2);
  }
  void TearDown() override {
    for (SCENE_OBJECT* o : made)
      if (o) objectDestroy(o);
    made.clear();
    play(2);
    gTimeScale = 1.0f;
    EffectsFrame::TearDown();
  }
  // The corridor mission; a test's own may add scripts.
  virtual toollib::MissionWriter mission() { return twoRooms(); }
  // A window object in room 1 at (x, 0, z), posed by one frame.
  SCENE_OBJECT* window(float x = 10, float z = 0, std::vector<toollib::GlassDefSpec> glass = threePanes()) {
    models.push_back(std::make_unique<toollib::OwnedModel>(windowSpec(std::move(glass))));
    SCENE_OBJECT* o = objectCreate(&scene, &models.back()->model, nullptr);
    EXPECT_NE(o, nullptr);
    const xmathVector at{x, 0, z};
    objectSetPosition(o, &at);
    o->room = 1;
    // Posed each frame as a live object seen by the view.
    o->flags |= OBJECT_LIVE;
    o->seenByCameras = 1;
    made.push_back(o);
    play(2);
    return o;
  }
  static std::vector<GLASS_PANE*> list(const SCENE_OBJECT* o) { return paneList(o); }
  static int32_t flying() {
    int32_t n = 0;
    for (GLASS_SHARD* s = gGlassShardActive; s; s = s->next) ++n;
    return n;
  }
  std::vector<std::unique_ptr<toollib::OwnedModel>> models;
  std::vector<SCENE_OBJECT*> made;
};

TEST_F(Glass, AnObjectGetsOneIntactPanePerDefinitionAndGivesThemBack) {
  const int32_t before = gGlassPaneCount;
  SCENE_OBJECT* o = window();
  const std::vector<GLASS_PANE*> panes = list(o);
  ASSERT_EQ(panes.size(), 3u);
  uint32_t count = 0;
  for (size_t i = 0; i < panes.size(); ++i) {
    const GLASS_PANE* p = panes[i];
    EXPECT_EQ(p->flags, GLASS_IN_USE | GLASS_INTACT);
    EXPECT_EQ(p->cornerCount(), 4);
    EXPECT_EQ(p->owner, o);
    // The pane's centre is its definition's: 1 m up, x 0, 3 and -3.
    const float x[3] = {0, 3, -3};
    EXPECT_NEAR(p->matrix.m[12], x[i], 1e-5f);
    EXPECT_NEAR(p->matrix.m[13], 1, 1e-5f);
    // Corners one metre either way, in strip order (bottom-left first).
    EXPECT_NEAR(p->corners[0][0], -1, 1e-5f);
    EXPECT_NEAR(p->corners[0][1], -1, 1e-5f);
    EXPECT_NEAR(p->corners[3][0], 1, 1e-5f);
    EXPECT_NEAR(p->corners[3][1], 1, 1e-5f);
    count += modelGlassCount(o->model);
  }
  EXPECT_EQ(gGlassPaneCount - before, 3);
  // The fence is tinted with the mean of its colours; glass is mid grey.
  EXPECT_EQ(panes[2]->colours[0][0], 128);
  objectDestroy(o);
  made.clear();
  play(2);  // the reap frees the object and its glass
  EXPECT_EQ(gGlassPaneCount, before);
  (void)count;
}

TEST_F(Glass, ASmashCutsFortyEightPiecesAlongSixteenCracks) {
  struct Case {
    const char* name;
    xmathVector at;
  } cases[] = {{"the exact centre", {0, 0, 0}},
               {"an edge", {0.5f, 0, 0}},
               {"a corner", {-0.5f, 0.5f, 0}},
               // beyond the square: clamped inside before the cracks are clipped
               {"far outside", {3, -2, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCENE_OBJECT* o = window();
    GLASS_PANE* pane = o->glass;
    const int32_t shards = gGlassShardCount;
    useful_seed_random(7);
    glassSmashPane(pane, &c.at, 1.0f);
    const std::vector<GLASS_PANE*> pieces = list(o);
    ASSERT_EQ(pieces.size(), 2u + 48u) << "the two other panes stay intact, first";
    EXPECT_TRUE(pieces[0]->flags & GLASS_INTACT);
    EXPECT_TRUE(pieces[1]->flags & GLASS_INTACT);
    int triangles = 0, stuck = 0, cornerPieces = 0;
    for (size_t i = 2; i < pieces.size(); ++i) {
      const GLASS_PANE* p = pieces[i];
      EXPECT_FALSE(p->flags & GLASS_INTACT);
      const int n = p->cornerCount();
      EXPECT_GE(n, 3);
      EXPECT_LE(n, 5);
      triangles += n == 3;
      cornerPieces += n == 5;
      stuck += (p->flags & GLASS_STUCK) != 0;
      for (int k = 0; k < n; ++k)
        for (float f : p->positions[k]) ASSERT_TRUE(std::isfinite(f));
      for (float f : p->matrix.m) ASSERT_TRUE(std::isfinite(f));
      EXPECT_EQ(p->physics != nullptr, !(p->flags & GLASS_STUCK));
    }
    EXPECT_EQ(gGlassShardCount - shards, 48 - stuck);
    if (c.at.x == 0 && c.at.y == 0) {
      EXPECT_EQ(triangles, 16) << "one inner triangle per crack";
      EXPECT_EQ(cornerPieces, 4) << "the outer pieces at the square's four corners";
    }
    objectDestroy(o);
    made.pop_back();
    play(2);
    EXPECT_EQ(gGlassShardCount, shards) << "destroying the object stops its pieces' physics";
  }
}

TEST_F(Glass, PiecesFallAndAreGoneWithinFiveSeconds) {
  SCENE_OBJECT* o = window();
  const xmathVector centre{0, 0, 0};
  glassSmashPane(o->glass, &centre, 1.0f);
  // No floor anywhere under them: nothing rests.
  int32_t moving = 0;
  for (GLASS_PANE* p : list(o)) {
    p->floorBehind = p->floorInFront = p->sill = -1000.0f;
    moving += p->physics && p->physics->delay <= 0.0f;
  }
  float lowest = 1e9f;
  play(30);
  for (GLASS_PANE* p : list(o))
    if (p->physics && p->physics->delay < 0) {
      EXPECT_TRUE(p->flags & GLASS_WORLD);
      lowest = std::fmin(lowest, p->matrix.m[13]);
    }
  EXPECT_LT(lowest, 1.0f) << "the flying pieces fell";
  play(260);  // 4.8 s: the pieces that moved at once are still tumbling
  int32_t still = 0;
  for (GLASS_PANE* p : list(o)) still += p->physics && p->physics->age > 4.5f;
  EXPECT_EQ(still, moving);
  play(320);  // past the longest delay (2 s) and 5 s of tumbling
  EXPECT_EQ(flying(), 0);
  for (GLASS_PANE* p : list(o)) EXPECT_TRUE(p->flags & (GLASS_INTACT | GLASS_STUCK)) << "only stuck pieces stay";
}

TEST_F(Glass, ADelayedPieceRidesItsBoneUntilTheDelayEnds) {
  SCENE_OBJECT* o = window();
  const float a[2] = {-0.5f, -0.5f}, b[2] = {0, -0.5f}, c[2] = {-0.5f, 0};
  GLASS_PANE* piece =
      glassCreatePiece(a, b, c, nullptr, 3, o->glass->definition, &o->glass->matrix, o, 0, 0, o->glass);
  ASSERT_NE(piece, nullptr);
  const xmathVector impulse{0, 0, 6}, at{0, 1, 0};
  glassStartShardPhysics(piece, &impulse, &at, 0.5f);
  // The door swings: the object moves 2 m along x; the hanging piece goes with it.
  const xmathVector moved{12, 0, 0};
  objectSetPosition(o, &moved);
  play(6);
  ASSERT_NE(piece->physics, nullptr);
  EXPECT_FALSE(piece->flags & GLASS_WORLD);
  const xmathMatrix& bone = o->boneMatrices[gMatrixBuffer & 1][0];
  EXPECT_NEAR(bone.m[12], 12.0f, 1e-4f) << "the bone follows the object";
  play(30);
  ASSERT_TRUE(piece->flags & GLASS_WORLD) << "the delay is over: it left the bone";
  EXPECT_NEAR(piece->matrix.m[12], 12.0f - 2.0f / 3, 0.2f) << "where the moved bone carried it";
}

TEST_F(Glass, ASmashWithTooFewPhysicsRecordsWaitsInTheQueueAndRunsOnce) {
  SCENE_OBJECT* o = window();
  // 160 records in use by hanging pieces of the second pane's definition.
  std::vector<GLASS_PANE*> hanging;
  const float a[2] = {-0.5f, -0.5f}, b[2] = {0.5f, -0.5f}, c[2] = {0, 0.5f};
  const uint8_t* def = list(o)[1]->definition;
  while (gGlassShardCount < 160) {
    GLASS_PANE* p = glassCreatePiece(a, b, c, nullptr, 3, def, nullptr, o, 0, 0, nullptr);
    ASSERT_NE(p, nullptr);
    glassStartShardPhysics(p, nullptr, nullptr, 100.0f);
    hanging.push_back(p);
  }
  GLASS_PANE* pane = o->glass;
  const xmathVector centre{0, 0, 0};
  glassSmashPane(pane, &centre, 1.0f);
  EXPECT_EQ(gGlassSmashQueueCount, 1);
  EXPECT_EQ(pane->flags, GLASS_IN_USE | GLASS_INTACT | GLASS_QUEUED);
  glassSmashPane(pane, &centre, 1.0f);
  EXPECT_EQ(gGlassSmashQueueCount, 1) << "a second smash meanwhile does nothing";
  const size_t before = list(o).size();
  play(3);
  EXPECT_EQ(gGlassSmashQueueCount, 1) << "still too few records: retried each frame";
  EXPECT_EQ(list(o).size(), before);
  for (int i = 0; i < 20; ++i) glassDestroyShard(hanging[size_t(i)]);
  play(1);
  EXPECT_EQ(gGlassSmashQueueCount, 0);
  EXPECT_EQ(list(o).size(), before - 20 - 1 + 48) << "smashed once";
  for (GLASS_PANE* p : list(o)) EXPECT_NE(p, pane);
}

TEST_F(Glass, WireFencesAreCutIntoStripsUnlessElectrified) {
  SCENE_OBJECT* o = window();
  GLASS_PANE* fence = list(o)[2];
  gobj electric{};
  fence->electricObject = &electric;
  const xmathVector centre{0, 0, 0};
  glassSmashPane(fence, &centre, 1.0f);
  EXPECT_EQ(list(o).size(), 3u) << "an electrified fence cannot be cut";
  fence->electricObject = nullptr;
  glassSmashPane(fence, &centre, 1.0f);
  EXPECT_EQ(list(o).size(), 2u) << "the fence pane is gone";
  std::vector<GLASS_FENCE_PIECE*> strips;
  for (GLASS_FENCE_PIECE& f : gGlassFencePieces)
    if (f.flags & 1) strips.push_back(&f);
  ASSERT_EQ(strips.size(), 4u);
  EXPECT_FALSE(strips[0]->flags & 4) << "the top flap hangs on its hinge";
  EXPECT_TRUE(strips[1]->flags & 4);
  EXPECT_TRUE(strips[2]->flags & 4);
  EXPECT_FALSE(strips[3]->flags & 4);
  EXPECT_EQ(systems(), (std::vector<std::string>{"m1fence", "m1fence", "m1fence"}));
  const float fallStart = strips[1]->matrix.m[13];
  play(30);
  EXPECT_TRUE(strips[0]->flags & 2) << "the flap has curled and settled";
  EXPECT_TRUE(strips[1]->flags & 1);
  EXPECT_LT(strips[1]->colour[3], 128);
  EXPECT_NE(strips[1]->matrix.m[13], fallStart);
  play(100);
  EXPECT_FALSE(strips[1]->flags & 1) << "a falling strip lives two seconds";
  EXPECT_FALSE(strips[2]->flags & 1);
  EXPECT_TRUE(strips[0]->flags & 1);
  EXPECT_TRUE(strips[3]->flags & 1);
  glassInit();
}

TEST_F(Glass, AFenceCutWithBothUpperEndsAtZeroStillMakesAZeroHeightTopStrip) {
  // The random cut is fixed by seeding the shared generator to a stretch whose first draws give
  // b1 = b2 = 0: r mod 1000 = 0 for the second and fifth draws is sought.
  uint32_t seed = 0;
  for (;; ++seed) {
    effectsSeedRandom(seed);
    uint32_t r[6];
    for (uint32_t& v : r) v = effectsRandom() % 1000;
    if (r[1] == 0 && r[4] == 0) break;
    ASSERT_LT(seed, 5000000u);
  }
  effectsSeedRandom(seed);
  SCENE_OBJECT* o = window();
  effectsSeedRandom(seed);
  const xmathVector centre{0, 0, 0};
  glassSmashPane(list(o)[2], &centre, 1.0f);
  GLASS_FENCE_PIECE* top = nullptr;
  for (GLASS_FENCE_PIECE& f : gGlassFencePieces)
    if ((f.flags & 1) && !top) top = &f;
  ASSERT_NE(top, nullptr);
  for (int k = 0; k < 10; k += 2) {
    EXPECT_FLOAT_EQ(top->vertices[k][1], top->vertices[0][1]) << "every row at the top edge";
    for (float f : top->vertices[k]) EXPECT_TRUE(std::isfinite(f));
  }
  glassInit();
}

TEST_F(Glass, AShareOfAnObjectsPanesIsSmashed) {
  struct Case {
    float fraction;
    std::vector<bool> intact;  // glass panes 0, 1 and the fence afterwards
  } cases[] = {{0.1f, {false, true, true}},    // n = 0 becomes 1, step 3: the first pane only
               {0.5f, {false, true, true}},    // n = 1
               {0.67f, {false, false, false}},  // n = 2, step 1: every one
               {0.0f, {false, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    SCENE_OBJECT* o = window();
    std::vector<const uint8_t*> defs;
    for (GLASS_PANE* p : list(o)) defs.push_back(p->definition);
    glassSmashObjectFraction(o, c.fraction);
    for (size_t i = 0; i < defs.size(); ++i) {
      bool intact = false;
      for (GLASS_PANE* p : list(o)) intact |= (p->flags & GLASS_INTACT) && p->definition == defs[i];
      EXPECT_EQ(intact, c.intact[i]) << i;
    }
    objectDestroy(o);
    made.pop_back();
    play(2);
  }
}

// Glass of a room's own model: smashed by a blast (within 1.4 times its radius), by a script's
// smash of the nearest pane, by a smash in a radius; a script naming no room is refused.
TEST_F(Glass, RoomGlassIsSmashedByBlastsAndByScripts) {
  SCENE_OBJECT* o = window(10, 0);  // its definitions: panes at x 0 and 3 of their space
  SCENE_OBJECT* room = gRoomTable[1]->sceneObject;
  ASSERT_NE(room, nullptr);
  static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  auto glaze = [&] {
    glassDestroyObjectPanes(room);
    for (int i = 0; i < 2; ++i) {
      const uint8_t* def = paneList(o)[size_t(i)]->definition;
      xmathMatrix m;
      std::memcpy(m.m, def, 64);
      ASSERT_NE(glassCreatePiece(kCorners[0], kCorners[1], kCorners[2], kCorners[3], 4, def, &m, room, -1,
                                 GLASS_INTACT, nullptr),
                nullptr);
    }
  };
  auto intact = [&] {
    std::vector<float> xs;
    for (GLASS_PANE* p : paneList(room))
      if (p->flags & GLASS_INTACT) xs.push_back(p->matrix.m[12]);
    return xs;
  };
  struct Case {
    const char* name;
    void (*smash)();
    std::vector<float> left;  // the x of the panes left intact
  } cases[] = {
      {"a blast beside the first", [] { const xmathVector at{0, 1, 0.5f}; effectsBlast(&at, 1, 1, 1, nullptr, 0, 0); }, {3}},
      {"an explosion without its blast",
       [] { const xmathVector at{0, 1, 0.5f}; effectsExplode(&at, 1, 1, 1, 1, 0, nullptr, 2); }, {0, 3}},
      {"an explosion with it", [] { const xmathVector at{3, 1, 0.5f}; effectsExplode(&at, 1, 1, 1, 0, 0, nullptr, 2); },
       {0}},
      {"the nearest to a point", [] { const xmathVector at{2, 1, 1}; glassSmashNearest(1, &at, 1.0f, 0); }, {0}},
      {"in a radius holding both", [] { const xmathVector at{1.5f, 1, 0}; glassSmashInRadius(1, &at, 2.0f); }, {}},
      {"a room that does not exist", [] { const xmathVector at{0, 1, 0}; glassSmashNearest(150, &at, 1.0f, 0); },
       {0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glaze();
    c.smash();
    EXPECT_EQ(intact(), c.left);
  }
  glassDestroyObjectPanes(room);
}

// The script rows that smash the pane nearest to a character's placement: 185 at the ordinary
// force, 210 at its own force with the far fall asked.
class GlassScripts : public Glass {
 protected:
  toollib::MissionWriter mission() override {
    toollib::MissionWriter m = twoRooms();
    m.addScript(toollib::ScriptAsm().character(0).cs("smash_glass").ret());
    m.addScript(toollib::ScriptAsm().character(0).immf(2.0f).imm(1).cs("smash_glass_force").ret());
    return m;
  }
};

TEST_F(GlassScripts, TheSmashRowsBreakTheRoomPaneNearestToTheirCharacter) {
  SCENE_OBJECT* o = window(10, 0);  // its definitions: panes at x 0 and 3 of their space
  SCENE_OBJECT* room = gRoomTable[1]->sceneObject;
  ASSERT_NE(room, nullptr);
  static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  for (int32_t script : {0, 1}) {
    SCOPED_TRACE(script);
    // The room's own glass: the two panes, at x 0 and 3.
    glassDestroyObjectPanes(room);
    for (int i = 0; i < 2; ++i) {
      const uint8_t* def = paneList(o)[size_t(i)]->definition;
      xmathMatrix m;
      std::memcpy(m.m, def, 64);
      ASSERT_NE(glassCreatePiece(kCorners[0], kCorners[1], kCorners[2], kCorners[3], 4, def, &m, room, -1,
                                 GLASS_INTACT, nullptr),
                nullptr);
    }
    // The hero stands by the second pane.
    put(hero, 3.2f, 0, 1);
    play(1);
    ASSERT_NE(scriptStart(&gScriptExecutor, 0, script, nullptr, 1, 0), nullptr);
    play(2);
    std::vector<float> intact;
    for (GLASS_PANE* p : paneList(room))
      if (p->flags & GLASS_INTACT) intact.push_back(p->matrix.m[12]);
    EXPECT_EQ(intact, std::vector<float>{0.0f}) << "the pane nearest to him went";
  }
  glassDestroyObjectPanes(room);
}

// A fence's colour is the mean of its definition's two colours held to a byte, however large
// the (finite) numbers it was given.
TEST_F(Glass, AFencesColourIsHeldToAByte) {
  struct Case {
    float a, b;
    uint8_t colour;
  } cases[] = {{100, 50, 75}, {1e29f, 1e29f, 255}, {-1e29f, -5, 0}, {300, 300, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    toollib::GlassDefSpec fence = glassPane(2, 2, 0, 1, 0, 0, 1);
    for (int k = 0; k < 3; ++k) fence.colourA[k] = c.a, fence.colourB[k] = c.b;
    SCENE_OBJECT* o = window(10, 0, {fence});
    const std::vector<GLASS_PANE*> panes = paneList(o);
    ASSERT_EQ(panes.size(), 1u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(panes[0]->colours[0][k], c.colour);
    objectDestroy(o);
    made.pop_back();
    play(1);
  }
}

// A model given back and loaded again at another address: the panes' definitions follow it.
TEST_F(Glass, AReloadedModelCarriesItsPanesDefinitionsAlong) {
  SCENE_OBJECT* o = window(10, 0);
  std::vector<const uint8_t*> defs;
  for (GLASS_PANE* p : paneList(o)) defs.push_back(p->definition);
  ASSERT_EQ(defs.size(), 3u);
  objectUnloadModel(o);
  objectReloadModel(o, 0x400);
  std::vector<const uint8_t*> moved;
  for (GLASS_PANE* p : paneList(o)) moved.push_back(p->definition);
  for (size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(moved[i], defs[i] + 0x400);
  objectUnloadModel(o);
  objectReloadModel(o, -0x400);
  for (size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(paneList(o)[i]->definition, defs[i]);
}

TEST_F(Glass, TheSegmentTestMeetsIntactPanesWithinTheirEdges) {
  SCENE_OBJECT* o = window(10, 0);
  struct Case {
    const char* name;
    xmathVector a, b;
    int32_t hit;
    float u, v;
  } cases[] = {{"through the centre", {10, 1, -1}, {10, 1, 1}, 1, 0, 0},
               {"from behind", {10.5f, 1.5f, 2}, {10.5f, 1.5f, -2}, 1, 0.25f, -0.25f},
               {"touching the plane at its end", {10, 0.5f, -1}, {10, 0.5f, 0}, 1, 0, 0.25f},
               {"beside the pane", {11.5f, 1, -1}, {11.5f, 1, 1}, 0, 0, 0},
               {"short of the plane", {10, 1, -1}, {10, 1, -0.1f}, 0, 0, 0},
               {"through the fence", {7, 1, -1}, {7, 1, 1}, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xmathVector point{}, normal{}, local{};
    GLASS_PANE* pane = nullptr;
    float nearest = 100.0f;
    EXPECT_EQ(glassLineTest(o, &c.a, &c.b, &point, &normal, 0, &pane, &local, &nearest, 0), c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(pane, o->glass);
    EXPECT_NEAR(point.z, 0, 1e-5f);
    EXPECT_NEAR(point.x, c.a.x, 1e-5f);
    EXPECT_LT(normal.z * (c.b.z - c.a.z), 0.0f) << "the normal faces the segment's start";
    EXPECT_NEAR(local.x, c.u, 1e-5f);
    EXPECT_NEAR(local.y, c.v, 1e-5f);
    EXPECT_EQ(nearest, 0.0f);
  }
  // Wire fences count when the collision pass asks.
  const xmathVector a{7, 1, -1}, b{7, 1, 1};
  GLASS_PANE* pane = nullptr;
  EXPECT_EQ(glassLineTest(o, &a, &b, nullptr, nullptr, 0, &pane, nullptr, nullptr, 1), 1);
  EXPECT_EQ(pane, list(o)[2]);
  // Once the first pane is smashed the walk stops at its pieces.
  const xmathVector centre{0, 0, 0};
  glassSmashPane(o->glass, &centre, 1.0f);
  const xmathVector c0{13, 1, -1}, c1{13, 1, 1};
  EXPECT_EQ(glassLineTest(o, &c0, &c1, nullptr, nullptr, 0, &pane, nullptr, nullptr, 0), 1) << "the second pane";
}

TEST_F(Glass, ACharacterWalkingThroughAWindowKicksLoosePiecesButNotInAFrozenFrame) {
  SCENE_OBJECT* o = window(4, 0);
  const float a[2] = {-0.1f, 0.4f}, b[2] = {0.1f, 0.4f}, c[2] = {0, 0.5f};
  GLASS_PANE* piece = glassCreatePiece(a, b, c, nullptr, 3, o->glass->definition, &o->glass->matrix, o, 0, 0, o->glass);
  ASSERT_NE(piece, nullptr);
  SCENE_OBJECT* body = hero->sceneObject;
  // The hero steps through the pane's plane at its bottom edge, 0.7 m under his reference.
  auto step = [&](float fromZ, float toZ) {
    body->placement[gMatrixBuffer & 1].m[12] = 4, body->placement[gMatrixBuffer & 1].m[13] = -0.7f + 0.05f;
    body->placement[gMatrixBuffer & 1].m[14] = fromZ;
    body->placement[gPrevMatrixBuffer & 1] = body->placement[gMatrixBuffer & 1];
    body->placement[gPrevMatrixBuffer & 1].m[14] = toZ;
  };
  const float saved = gFrameTime;
  step(-0.2f, 0.2f);
  gFrameTime = 0.0f;
  glassKickShards(body, o);
  EXPECT_EQ(piece->physics, nullptr) << "a frozen frame kicks nothing";
  gFrameTime = 1.0f / 60;
  step(-3.0f, -2.0f);
  glassKickShards(body, o);
  EXPECT_EQ(piece->physics, nullptr) << "not through the plane";
  EXPECT_FALSE(piece->passThrough);
  step(-0.2f, 0.2f);
  glassKickShards(body, o);
  EXPECT_TRUE(piece->passThrough) << "the flag is the piece's own";
  ASSERT_NE(piece->physics, nullptr);
  EXPECT_LT(piece->physics->momentum.z, 0.0f) << "against the hero's motion";
  EXPECT_EQ(o->glass->physics, nullptr) << "intact panes are never kicked";
  gFrameTime = saved;
}

TEST_F(Glass, AtFastGameSpeedTwoHalfStepsRunEachFrame) {
  SCENE_OBJECT* o = window();
  const float a[2] = {-0.5f, -0.5f}, b[2] = {0.5f, -0.5f}, c[2] = {0, 0.5f};
  GLASS_PANE* piece = glassCreatePiece(a, b, c, nullptr, 3, o->glass->definition, &o->glass->matrix, o, 0, 0, o->glass);
  glassStartShardPhysics(piece, nullptr, nullptr, 0.0f);
  piece->floorBehind = piece->floorInFront = piece->sill = -1000;
  play(1);
  const float normalAge = piece->physics->age;
  EXPECT_NEAR(normalAge, gFrameTime, 1e-6f);
  gTimeScale = 2.0f;
  play(1);
  EXPECT_NEAR(piece->physics->age - normalAge, 2 * gFrameTime, 1e-6f) << "the frame's time at each half step";
}

TEST_F(Glass, PoolsRunOutWithTheirMessages) {
  // 500 pieces: two objects of 250 panes fill the pool with intact panes, which nothing evicts.
  std::vector<toollib::GlassDefSpec> many(250, glassPane(0.2f, 0.2f, 0, 1, 0));
  window(10, 0, many);
  window(10, 1, many);
  EXPECT_EQ(gGlassPaneCount, GLASS_PANE_POOL);
  const float a0[2] = {-0.5f, -0.5f}, b0[2] = {0.5f, -0.5f}, c0[2] = {0, 0.5f};
  SCENE_OBJECT* full = made[0];
  EXPECT_FATAL(glassCreatePiece(a0, b0, c0, nullptr, 3, full->glass->definition, nullptr, full, 0, 0, nullptr),
               "Run out of glass shards");
  EXPECT_EQ(gGlassPaneCount, GLASS_PANE_POOL) << "no intact pane is evicted";
  for (SCENE_OBJECT* o : made) objectDestroy(o);
  made.clear();
  play(2);
  EXPECT_EQ(gGlassPaneCount, 0);
  SCENE_OBJECT* o = window();
  const float a[2] = {-0.5f, -0.5f}, b[2] = {0.5f, -0.5f}, c[2] = {0, 0.5f};
  for (int i = 0; i < GLASS_SHARD_POOL; ++i)
    glassStartShardPhysics(glassCreatePiece(a, b, c, nullptr, 3, o->glass->definition, nullptr, o, 0, 0, nullptr),
                           nullptr, nullptr, 10.0f);
  GLASS_PANE* last = glassCreatePiece(a, b, c, nullptr, 3, o->glass->definition, nullptr, o, 0, 0, nullptr);
  EXPECT_FATAL(glassStartShardPhysics(last, nullptr, nullptr, 0.0f), "Run out of glass shard physics");
  EXPECT_EQ(last->physics, nullptr);
  GLASS_PANE stray;
  EXPECT_FATAL(glassDestroyShard(&stray), "Bad glass shard in glassDestroyShard");
  made.clear();
  objectDestroy(o);
  play(2);
  EXPECT_EQ(gGlassShardCount, 0);
}

TEST_F(Glass, UnseenPiecesAreEvictedWhenThePoolIsFull) {
  std::vector<toollib::GlassDefSpec> many(200, glassPane(0.2f, 0.2f, 0, 1, 0));
  SCENE_OBJECT* o = window(10, 0, many);
  const float a[2] = {-0.5f, -0.5f}, b[2] = {0.5f, -0.5f}, c[2] = {0, 0.5f};
  while (gGlassPaneCount < GLASS_PANE_POOL)
    ASSERT_NE(glassCreatePiece(a, b, c, nullptr, 3, o->glass->definition, nullptr, o, 0, 0, nullptr), nullptr);
  o->seenByCameras = 0;
  GLASS_PANE* p = glassCreatePiece(a, b, c, nullptr, 3, o->glass->definition, nullptr, o, 0, 0, nullptr);
  ASSERT_NE(p, nullptr);
  // Half of the 300 loose pieces went; the intact panes all stay.
  EXPECT_EQ(gGlassPaneCount, 200 + 150 + 1);
  int intact = 0;
  for (GLASS_PANE* g : list(o)) intact += (g->flags & GLASS_INTACT) != 0;
  EXPECT_EQ(intact, 200);
}

TEST_F(Glass, AModelWithABadDefinitionGetsNoGlass) {
  struct Case {
    const char* name;
    void (*spoil)(toollib::GlassDefSpec&);
  } cases[] = {
      {"texture beyond the model's", [](toollib::GlassDefSpec& g) { g.texture = 1; }},
      {"negative texture", [](toollib::GlassDefSpec& g) { g.texture = -1; }},
      {"bone beyond the model's", [](toollib::GlassDefSpec& g) { g.bone = 1; }},
      {"bone below -1", [](toollib::GlassDefSpec& g) { g.bone = -2; }},
      {"fence byte 2", [](toollib::GlassDefSpec& g) { g.fence = 2; }},
      {"a NaN corner", [](toollib::GlassDefSpec& g) { g.corners[1][0] = std::nanf(""); }},
      {"an infinite matrix", [](toollib::GlassDefSpec& g) { g.matrix[13] = INFINITY; }},
      {"a long normal", [](toollib::GlassDefSpec& g) { g.plane[2] = 1.01f; }},
      {"a short edge normal", [](toollib::GlassDefSpec& g) { g.edges[3][1] = -0.9f; }},
      {"corners on one line", [](toollib::GlassDefSpec& g) {
         for (auto& c : g.corners) c[1] = 0;
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<toollib::GlassDefSpec> glass = threePanes();
    c.spoil(glass[1]);
    toollib::OwnedModel m(windowSpec(glass));
    EXPECT_NE(modelGlassCheck(&m.model), nullptr);
  }
  std::vector<toollib::GlassDefSpec> glass = threePanes();
  glass[0].bone = -1;  // object space
  toollib::OwnedModel good(windowSpec(glass));
  EXPECT_EQ(modelGlassCheck(&good.model), nullptr);
  // A refused model is made without glass.
  models.push_back(std::make_unique<toollib::OwnedModel>(windowSpec({glassPane(1, 1, 0, 1, 0, 5)})));
  MODEL& bad = models.back()->model;
  bad.glassRefused = modelGlassCheck(&bad) != nullptr;
  EXPECT_EQ(modelGlassCount(&bad), 0u);
  SCENE_OBJECT* o = objectCreate(&scene, &bad, nullptr);
  ASSERT_NE(o, nullptr);
  made.push_back(o);
  EXPECT_EQ(o->glass, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- drawing on the trace device

namespace {

class GlassDraw : public fxprims_test::FxPrimsTest {};

// The world pass draws each pane of a seen object as one strip of its corners, translucent
// (alpha 58 to 128 by how edge-on it is seen) and a wire fence at 128; a smashed pane as its
// pieces.
TEST_F(GlassDraw, TheWorldPassDrawsEachPieceAsAStrip) {
  glassInit();
  toollib::OwnedModel window(windowSpec(threePanes()));
  SCENE_OBJECT* o = object(&window.model);
  ASSERT_NE(o->glass, nullptr);
  o->flags |= GLASS_OBJECT_SPACE;  // the definitions' coordinates are the world's
  uint32_t before = gPrimVertexBuffer->writeCount;
  pass();
  uint32_t n = gPrimVertexBuffer->writeCount - before;
  ASSERT_EQ(n, 12u) << "three panes of four corners";
  const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - n;
  const std::vector<GLASS_PANE*> panes = paneList(o);
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 4; ++k) {
      const PRIM_VERTEX& x = v[4 * p + k];
      EXPECT_NEAR(x.u, panes[size_t(p)]->uvs[k][0], 1e-5f);
      EXPECT_NEAR(x.v, panes[size_t(p)]->uvs[k][1], 1e-5f);
      // The strip doubles its colours (128 full, clamped to 255).
      const uint32_t alpha = x.colour >> 24;
      if (p == 2) {
        EXPECT_EQ(alpha, 255u) << "the fence, full";
      } else {
        EXPECT_GE(alpha, 116u);
        EXPECT_LT(alpha, 255u) << "glass stays translucent";
      }
    }
  const xmathVector centre{0, 0, 0};
  useful_seed_random(3);
  glassSmashPane(o->glass, &centre, 1.0f);
  uint32_t corners = 0;
  for (GLASS_PANE* g : paneList(o)) corners += uint32_t(g->cornerCount());
  before = gPrimVertexBuffer->writeCount;
  pass();
  EXPECT_EQ(gPrimVertexBuffer->writeCount - before, corners) << "every piece and the panes left";
  objectDestroy(o);
  worldReapDestroyed();
  worldReapDestroyed();
  glassInit();
}

}  // namespace
