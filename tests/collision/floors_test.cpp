// Floors, lifts and walls: the probes against face meshes and volume meshes, the step rules, the
// lift crush, the snap, the sixteen-way wall push and the hero's handrail slide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "level/lift.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi_fixture.h"
#include "collision/volume.h"
#include "collision/wallneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"
#include "roommodelwriter.h"
#include "support/calls.h"
#include "support/crate_model.h"
#include "support/fatal.h"

using navi_test::plan;

namespace {
using Tri = std::array<xmathVector, 3>;

// Volumes for the tests: boxes in each scene object's frame, written by our writer as a
// collision definition of one volume holding a piece per box (the hull the same volume), read
// back and attached to the object's model.
struct Box {
  xmathVector min, max;
};
// The hull holds hullBoxes when given, else the same boxes.
toollib::CollisionDefSpec boxSpec(const std::vector<Box>& boxes, int16_t type,
                                  const std::vector<Box>* hullBoxes = nullptr) {
  auto pairs = [](const std::vector<Box>& from) {
    std::vector<std::pair<xmathVector, xmathVector>> out;
    for (const Box& b : from) out.emplace_back(b.min, b.max);
    return out;
  };
  toollib::CollisionDefSpec spec = toollib::boxVolumes(pairs(boxes), type);
  spec.hull = hullBoxes ? toollib::boxVolumes(pairs(*hullBoxes), type).volumes[0] : spec.volumes[0];
  return spec;
}
COLLISION_DEF boxDef(const std::vector<Box>& boxes, int16_t type, float sphereRadius = 0) {
  toollib::CollisionDefSpec spec = boxSpec(boxes, type);
  spec.sphereRadius = sphereRadius;
  const std::vector<uint8_t> bytes = toollib::collisionDefBytes(spec);
  COLLISION_DEF d;
  std::string error;
  EXPECT_TRUE(collisionDefParse(bytes.data(), bytes.size(), -1, &d, &error)) << error;
  return d;
}
// Gives a scene object's model new boxes, keeping its definition's type and sphere.
void setBoxes(SCENE_OBJECT* so, const std::vector<Box>& boxes) {
  ASSERT_NE(so->model, nullptr);
  const COLLISION_DEF* old = collisionDefFind(so->model);
  ASSERT_NE(old, nullptr);
  collisionDefAttach(so->model, boxDef(boxes, old->type, old->sphereRadius));
}

class FloorTest : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    gMission = 0;
    gFrameTime = 1.0f / 60.0f;
    gWorldTime = 100.0f;
    gHarekFailCountdown = -1.0f;
    collisionInitWitnesses();
  }
  void TearDown() override {
    NaviTest::TearDown();
    for (auto& m : owned) collisionDefDetach(m.get());
    gMission = 0;
  }
  MODEL* model(const std::string& name, uint32_t flags = 0, const COLLISION_DEF* def = nullptr) {
    owned.push_back(std::make_unique<MODEL>());
    MODEL* m = owned.back().get();
    names.push_back(name);
    m->name = names.back().c_str();
    m->flags = flags;
    if (def) collisionDefAttach(m, *def);
    return m;
  }
  LEVEL_OBJECT* object(MODEL* mdl, xmathVector at, int room = 0) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, mdl, &m, 0, room, 0);
    EXPECT_NE(o, nullptr);
    return o;
  }
  // A character standing at a point; it moved by `move` this frame (last frame it stood at - move).
  LEVEL_OBJECT* character(xmathVector at, xmathVector move = {0, 0, 0}) {
    COLLISION_DEF body;
    body.min = {-0.3f, 0, -0.3f}, body.max = {0.3f, 1.8f, 0.3f};
    LEVEL_OBJECT* o = object(model("walker" + std::to_string(names.size()), 0, &body), at);
    placeAt(o, at, move);
    o->objClass = 0;
    o->floorHeight = -999999.9f;
    o->floorContactHeight = -999999.9f;
    o->floorContactObject = nullptr;
    o->baseHeight = o->topHeight = at.y;
    o->ai = new AI_DATA();  // freed with the level object
    return o;
  }
  static void placeAt(LEVEL_OBJECT* o, xmathVector at, xmathVector move) {
    xmathMatrix& now = o->sceneObject->placement[gPrevMatrixBuffer];
    xmathMatrix& before = o->sceneObject->placement[gMatrixBuffer];
    now.m[12] = at.x, now.m[13] = at.y, now.m[14] = at.z;
    before.m[12] = at.x - move.x, before.m[13] = at.y - move.y, before.m[14] = at.z - move.z;
  }
  // A volume mesh object (model flag 0x100) of boxes; a lift when kind is 14.
  LEVEL_OBJECT* volumeObject(const std::string& name, std::vector<Box> boxes, xmathVector at, uint16_t kind = 0) {
    const COLLISION_DEF def = boxDef(boxes, 4);
    LEVEL_OBJECT* o = object(model(name, 0x100, &def), at);
    o->kind = kind;
    o->objClass = 1;
    return o;
  }
  // A room whose model carries a collision definition of boxes in its room model data.
  ROOM* volumeRoom(int id, const std::vector<Box>& boxes, const std::vector<Box>* hullBoxes = nullptr) {
    toollib::RoomModelSpec spec;
    spec.collision = boxSpec(boxes, 1, hullBoxes);
    ROOM* r = planRoom(id, plan({"........", "........", "........", "........"}, -4, -4), spec);
    EXPECT_NE(r, nullptr);
    if (r && r->sceneObject && r->sceneObject->model) {
      r->sceneObject->model->flags |= 0x100;
      EXPECT_NE(collisionDefFind(r->sceneObject->model), nullptr);
    }
    return r;
  }
  static xmathVector at(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
    return {m.m[12], m.m[13], m.m[14]};
  }
  std::deque<std::unique_ptr<MODEL>> owned;
  std::deque<std::string> names;
};
}  // namespace

// ---- the volume method ----

TEST_F(FloorTest, AWallWalkIsPushedOutOfThePlaneByTheRadiusAndMarksTheWall) {
  // A wall whose face lies at x = 1; the probe radius keeps the character 0.315 before it.
  volumeRoom(0, {{{1, -1, -5}, {3, 4, 5}}});
  ROOM* room = roomGet(0);
  struct Case {
    bool hero;
    float x, move;
    bool pushed;
  };
  for (Case c : {Case{false, 0.8f, 0.1f, true}, Case{true, 0.8f, 0.1f, true}, Case{false, 0.6f, 0.1f, false},
                 Case{false, 0.8f, -0.1f, false}}) {
    LEVEL_OBJECT* o = character({c.x, 0, 0}, {c.move, 0, 0});
    gPlayerLevelObject = c.hero ? o : nullptr;
    gMissionFrameCount = 9;
    pending::clear();
    collisionFloorAndWalls(o, room->sceneObject, nullptr, 0, 1);
    const xmathVector p = at(o);
    if (c.pushed) {
      EXPECT_NEAR(p.x, 1.0f - 0.315f - 0.005f, 1e-4f) << c.x;
      EXPECT_TRUE(o->stateFlags & 0x100000);
      EXPECT_EQ(collSystem.floorPassHit, 1);
    } else {
      EXPECT_FLOAT_EQ(p.x, c.x) << c.x << " " << c.move;
      EXPECT_FALSE(o->stateFlags & 0x100000);
    }
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    // The hero keeps the wall he was pushed from, with the mission frame.
    EXPECT_EQ(o->ai->wallContactFrame == 9u && std::fabs(o->ai->wallContactNormal.x) > 0.5f, c.hero && c.pushed)
        << c.x << " " << c.move;
    collSystem.floorPassHit = 0;
    gPlayerLevelObject = nullptr;
    levelObjectDestroy(o);
  }
}

TEST_F(FloorTest, TheOneProbeFormMeetsTheHullAloneAndTheTwoProbeFormEveryVolume) {
  // A wall whose face lies at x = 1, standing in the room's volumes only or in its hull only.
  const std::vector<Box> wall = {{{1, -1, -5}, {3, 4, 5}}}, none;
  struct Case {
    bool wallInHull;
    int32_t singleProbe;
    bool pushed;
  };
  for (Case c : {Case{false, 0, true}, Case{false, 1, false}, Case{true, 0, false}, Case{true, 1, true}}) {
    restart();
    ROOM* room = volumeRoom(0, c.wallInHull ? none : wall, c.wallInHull ? &wall : &none);
    ASSERT_NE(room, nullptr);
    LEVEL_OBJECT* o = character({0.8f, 0, 0}, {0.1f, 0, 0});
    collisionFloorAndWalls(o, room->sceneObject, nullptr, 0, c.singleProbe);
    if (c.pushed) {
      EXPECT_NEAR(at(o).x, 1.0f - 0.315f - 0.005f, 1e-4f) << c.wallInHull << " " << c.singleProbe;
    } else {
      EXPECT_FLOAT_EQ(at(o).x, 0.8f) << c.wallInHull << " " << c.singleProbe;
    }
  }
}

TEST_F(FloorTest, AStillCharacterFindsItsFloorAndAContactTooHighIsNotTaken) {
  planRoom(0, plan({"........", "........", "........", "........"}, -4, -4));
  struct Case {
    float top, rise;  // the box top above the base height, the character's rise this frame
    bool taken;
  };
  int i = 0;
  for (Case c : {Case{-0.2f, 0, true}, Case{0.25f, 0, true}, Case{0.35f, 0, false}, Case{0.35f, 0.1f, true},
                 Case{0.45f, 0.1f, false}}) {
    LEVEL_OBJECT* box = volumeObject("box" + std::to_string(i++), {{{-1, -1, -1}, {1, 1 + c.top, 1}}}, {0, -1, 0});
    LEVEL_OBJECT* o = character({0, 0, 0}, {0, c.rise, 0});
    o->baseHeight = 0;
    collisionFloorAndWalls(o, box->sceneObject, nullptr, 1, 0);
    if (c.taken) {
      EXPECT_NEAR(o->floorContactHeight, c.top, 1e-4f) << c.top;
      EXPECT_EQ(o->floorContactObject, box);
    } else {
      EXPECT_EQ(o->floorContactObject, nullptr) << c.top;
    }
    EXPECT_NEAR(at(o).x, 0.0f, 1e-6f) << "a still character is pushed out of no wall";
    EXPECT_FALSE(o->flags & 0x2000000) << "not a lift";
    levelObjectDestroy(o);
    levelObjectDestroy(box);
  }
}

TEST_F(FloorTest, TheStepOfTheTwoProbeFormByMissionAndLift) {
  // The character stands 0.2 beyond a box's edge: the floor probe swept with the step of 0.315
  // finds the box top; a plain segment (step 0) misses it.
  struct Case {
    uint32_t mission;
    const char* model;  // null: a mesh object that is no lift
    bool stepped;
  };
  int i = 0;
  for (Case c : {Case{1, nullptr, true}, Case{2, nullptr, false}, Case{1, "LIFT_PLAT.mdl", false},
                 Case{2, "LIFT_PLAT.mdl", false}, Case{3, "LIFT_M3L2_O.mdl", false}, Case{3, "LIFT_BATTERY_O.mdl", false},
                 Case{3, "LIFT_PLAT.mdl", true}, Case{3, nullptr, true}, Case{4, "LIFT_PLAT.mdl", true},
                 Case{0x50001, nullptr, true}, Case{0x50002, nullptr, false}}) {
    const std::string name = c.model ? std::string(c.model) : "mesh" + std::to_string(i);
    ++i;
    restart();
    gMission = c.mission;
    planRoom(0, plan({"...."}));
    LEVEL_OBJECT* mesh = volumeObject(name, {{{-1, -1, -1}, {1, 0, 1}}}, {0, 0, 0}, c.model ? 14 : 0);
    LEVEL_OBJECT* o = character({1.2f, 0, 0});
    o->baseHeight = 0;
    collisionFloorAndWalls(o, mesh->sceneObject, nullptr, 1, 0);
    EXPECT_EQ(o->floorContactObject == mesh, c.stepped) << c.mission << " " << name;
    if (c.stepped) {
      EXPECT_NEAR(o->floorContactHeight, 0.0f, 1e-4f);
    }
    EXPECT_EQ((o->flags & 0x2000000) != 0, c.stepped && c.model != nullptr) << "stands on the lift";
  }
}

TEST_F(FloorTest, TheOneProbeFormRecordsNoFloorButASunkenHeroStartsTheHandrailSlide) {
  volumeRoom(0, {{{-2, -1, -2}, {2, 0.3f, 2}}});
  ROOM* room = roomGet(0);
  LEVEL_OBJECT* o = character({0, 0, 0});
  gPlayerLevelObject = o;
  collSystem.handrailSlideTime = 0;
  collisionFloorAndWalls(o, room->sceneObject, nullptr, 1, 1);
  EXPECT_EQ(o->floorContactHeight, -999999.9f);
  EXPECT_FLOAT_EQ(collSystem.handrailSlideTime, 0.05f) << "the floor 0.3 above him: he has sunk in";
  gPlayerLevelObject = nullptr;
}

TEST_F(FloorTest, TheFloorProbeEndsAboveTheKnownFloorAndWithAFallingMesh) {
  planRoom(0, plan({"........", "........", "........", "........"}, -4, -4));
  // A floor 2.0 below the character; the known floor 1.0 below ends the probe at 1.2 below
  // unless the mesh moved down this frame by more than the rest.
  struct Case {
    float known, meshDrop;
    bool found;
  };
  int i = 0;
  for (Case c : {Case{-999999.9f, 0, true}, Case{-1.0f, 0, false}, Case{-1.0f, -1.0f, true}, Case{-5.0f, 0, true}}) {
    LEVEL_OBJECT* mesh = volumeObject("floor" + std::to_string(i++), {{{-2, -1, -2}, {2, 0, 2}}}, {0, -2, 0});
    mesh->sceneObject->placement[gMatrixBuffer].m[13] = -2 - c.meshDrop;
    LEVEL_OBJECT* o = character({0, 0, 0});
    o->floorHeight = c.known;
    o->baseHeight = -2;
    collisionFloorAndWalls(o, mesh->sceneObject, nullptr, 1, 0);
    EXPECT_EQ(o->floorContactObject == mesh, c.found) << c.known << " " << c.meshDrop;
    levelObjectDestroy(o);
    levelObjectDestroy(mesh);
  }
}

TEST_F(FloorTest, TheLiftCrushKillsOnlyTheHeroOnHisOwnFloorUnderACrushingLift) {
  planRoom(0, plan({"........", "........", "........", "........"}, -4, -4));
  struct Case {
    bool hero, crushing, onOwnFloor, collapsed;
    bool crushed;
  };
  int i = 0;
  for (Case c : {Case{true, true, true, false, true}, Case{false, true, true, false, false},
                 Case{true, false, true, false, false}, Case{true, true, false, false, false},
                 Case{true, true, true, true, false}}) {
    // The lift's underside at 1.5 above the hero's feet: inside the head probe.
    LEVEL_OBJECT* lift = volumeObject("LIFT_PLAT" + std::to_string(i++), {{{-1, 0, -1}, {1, 0.5f, 1}}}, {0, 1.5f, 0}, 14);
    // A platform lift of the type that crushes, going down (or standing).
    ASSERT_TRUE(liftSetUp(lift, "LIFT_PLAT", 1.5f));
    liftOf(lift)->moving = c.crushing ? 1 : 0;
    liftOf(lift)->direction = LIFT_DOWN;
    LEVEL_OBJECT* o = character({0, 0, 0});
    o->health = 100;
    o->floorHeight = c.onOwnFloor ? 0.05f : 0.5f;
    if (c.collapsed) o->ai->currentState = &harekCollapse;
    gPlayerLevelObject = c.hero ? o : nullptr;
    gHarekFailCountdown = -1.0f;
    collisionFloorAndWalls(o, lift->sceneObject, nullptr, 1, 0);
    if (c.crushed) {
      EXPECT_EQ(o->health, 0.0f);
      EXPECT_TRUE(o->flags & LOBJ_OUT_OF_PLAY);
      EXPECT_FLOAT_EQ(gHarekFailCountdown, 2.0f);
      EXPECT_FALSE(o->typeFlags & 0x400000);
    } else {
      EXPECT_EQ(o->health, 100.0f);
      EXPECT_FALSE(o->flags & LOBJ_OUT_OF_PLAY);
      EXPECT_LT(gHarekFailCountdown, 0.0f);
      EXPECT_TRUE(o->typeFlags & 0x400000) << "something above the head";
    }
    gPlayerLevelObject = nullptr;
    levelObjectDestroy(o);
    levelObjectDestroy(lift);
  }
}

TEST_F(FloorTest, AWornObjectTakesNoContactsAndASwitchedOffMethodAnswersATinyValue) {
  planRoom(0, plan({"........", "........", "........", "........"}, -4, -4));
  LEVEL_OBJECT* box = volumeObject("box", {{{-1, -1, -1}, {1, 0, 1}}, {{1, -1, -5}, {3, 4, 5}}}, {0, 0, 0});
  LEVEL_OBJECT* o = character({0.8f, 0, 0}, {0.1f, 0, 0});
  LEVEL_OBJECT* holder = character({5, 0, 0});
  o->sceneObject->wearer = holder->sceneObject;
  EXPECT_EQ(collisionFloorAndWalls(o, box->sceneObject, nullptr, 1, 0), 0.0f);
  EXPECT_FLOAT_EQ(at(o).x, 0.8f);
  EXPECT_EQ(o->floorContactObject, nullptr);
  o->sceneObject->wearer = nullptr;
  gCollisionVolumeMethodOn = 0;
  EXPECT_EQ(collisionFloorAndWalls(o, box->sceneObject, nullptr, 1, 0), 1e-07f);
  EXPECT_FLOAT_EQ(at(o).x, 0.8f);
  gCollisionVolumeMethodOn = 1;
  EXPECT_EQ(collisionFloorAndWalls(o, box->sceneObject, nullptr, 1, 0), 0.0f);
  EXPECT_LT(at(o).x, 0.8f) << "with the method on the wall pushes";
  EXPECT_EQ(o->floorContactObject, box);
}

TEST_F(FloorTest, TheRoomBeyondAPortalIsProbedOnlyWhenTheRoomItselfHasNoContact) {
  ROOM* here = volumeRoom(0, {});
  ROOM* beyond = volumeRoom(1, {{{1, -1, -5}, {3, 4, 5}}});
  LEVEL_OBJECT* o = character({0.8f, 0, 0}, {0.1f, 0, 0});
  collisionFloorAndWalls(o, here->sceneObject, beyond->sceneObject, 0, 0);
  EXPECT_NEAR(at(o).x, 1.0f - 0.315f - 0.005f, 1e-4f);
  // A wall of the room itself hides the one beyond.
  setBoxes(here->sceneObject, {{{1.5f, -1, -5}, {3, 4, 5}}});
  setBoxes(beyond->sceneObject, {{{0.5f, -1, -5}, {3, 4, 5}}});
  placeAt(o, {1.2f, 0, 0}, {0.1f, 0, 0});
  collisionFloorAndWalls(o, here->sceneObject, beyond->sceneObject, 0, 0);
  EXPECT_NEAR(at(o).x, 1.5f - 0.315f - 0.005f, 1e-4f);
}

// ---- the push out of planes ----

TEST(PushOutOfPlanes, FlatFloorsAreIgnoredSlopesLoseTheirUpwardPartAndOnlyWallsRunIntoPush) {
  struct Case {
    xmathVector normal, move;
    xmathVector expected;  // the push
  };
  const float s = std::sqrt(0.5f);
  for (Case c : {Case{{0, 1, 0}, {0.1f, -0.1f, 0}, {0, 0, 0}}, Case{{-1, 0, 0}, {0.1f, 0, 0}, {-0.105f, 0, 0}},
                 Case{{-1, 0, 0}, {-0.1f, 0, 0}, {0, 0, 0}}, Case{{-s, s, 0}, {0.1f, 0, 0}, {-0.105f, 0, 0}},
                 Case{{-s, -s, 0}, {0.1f, 0, 0}, {-0.105f * s, -0.105f * s, 0}}}) {
    SCENE_OBJECT so;
    LEVEL_OBJECT o;
    o.sceneObject = &so;
    so.room = -1;
    gMatrixBuffer = 0, gPrevMatrixBuffer = 1;
    so.placement[1].m[12] = c.move.x, so.placement[1].m[13] = c.move.y, so.placement[1].m[14] = c.move.z;
    // The contact lies 0.1 in front of the probe's end along the normal as it is pushed.
    xmathVector n = c.normal;
    n.y = std::min(n.y, 0.0f);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x / len, n.y / len, n.z / len};
    xmathVector ends[2] = {{1, 1, 1}, {1, 1, 1}};
    xmathVector4 point, normal;
    point.x = 1 + n.x * 0.1f, point.y = 1 + n.y * 0.1f, point.z = 1 + n.z * 0.1f;
    normal.x = c.normal.x, normal.y = c.normal.y, normal.z = c.normal.z;
    const int32_t pushed = collisionPushOutOfPlanes(&o, &point, &normal, ends, 0.315f, 1, 0);
    const xmathVector moved{so.placement[1].m[12] - c.move.x, so.placement[1].m[13] - c.move.y,
                            so.placement[1].m[14] - c.move.z};
    EXPECT_NEAR(moved.x, c.expected.x, 1e-5f) << c.normal.x << "," << c.normal.y;
    EXPECT_NEAR(moved.y, c.expected.y, 1e-5f) << c.normal.x << "," << c.normal.y;
    EXPECT_NEAR(moved.z, c.expected.z, 1e-5f);
    const bool any = c.expected.x != 0 || c.expected.y != 0;
    EXPECT_EQ(pushed != 0, any);
    EXPECT_EQ((o.stateFlags & 0x100000) != 0, any);
    if (any) {
      EXPECT_NEAR(ends[1].x, 1 + c.expected.x, 1e-5f) << "both probe ends move with the push";
    }
    o.sceneObject = nullptr;
  }
}

// ---- the face method ----

TEST_F(FloorTest, FaceMeshesPushWallWalkersBackAndGiveTheFloorEvenWhenStill) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"....", "....", "....", "...."}));
  // A wall across the way at z = 2.2 facing -z, and a floor at y = 0.
  spec.faces.faces.push_back(Tri{{{0, 0, 2.2f}, {0, 2, 2.2f}, {4, 0, 2.2f}}});
  spec.faces.faces.push_back(Tri{{{4, 0, 2.2f}, {0, 2, 2.2f}, {4, 2, 2.2f}}});
  spec.faces.faces.push_back(Tri{{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}});
  spec.faces.faces.push_back(Tri{{{4, 0, 0}, {0, 0, 4}, {4, 0, 4}}});
  ROOM* r = meshRoom(0, spec);
  ASSERT_NE(naviRoomMesh(r), nullptr);
  COLLISION_DEF def;
  def.type = 3;
  def.faces = &naviRoomMesh(r)->faces;
  LEVEL_OBJECT* mesh = object(model("facemesh", 0, &def), {0, 0, 0});
  mesh->objClass = 1;
  struct Case {
    SCENE_OBJECT* target;
    xmathVector move;
    float z;
  };
  for (Case c : {Case{mesh->sceneObject, {0, 0, 0.1f}, 1.88f}, Case{mesh->sceneObject, {0, 0, 0}, 1.9f},
                 Case{r->sceneObject, {0, 0, 0.1f}, 1.88f}, Case{mesh->sceneObject, {0, 0, -0.1f}, 1.9f}}) {
    LEVEL_OBJECT* o = character({2, 0.5f, 1.9f}, c.move);
    o->topHeight = 0.5f;
    collisionFloorAndWalls(o, c.target, nullptr, 0, 0);
    EXPECT_NEAR(at(o).z, c.z, 1e-4f) << c.move.z;
    EXPECT_FLOAT_EQ(at(o).x, 2.0f);
    EXPECT_NEAR(o->floorContactHeight, 0.0f, 1e-5f) << "the face method always finds its floor";
    EXPECT_EQ(o->floorContactObject, c.target == mesh->sceneObject ? mesh : nullptr);
    levelObjectDestroy(o);
  }
}

TEST_F(FloorTest, PushAlongFaceAnswersThePushOverTheMovement) {
  planRoom(0, plan({"........", "........", "........", "........"}, -4, -4));
  LEVEL_OBJECT* o = character({0, 0, 0}, {0, 0, 0.2f});
  gCollisionHitPoint = {0, 0, 1};
  gCollisionHitNormal = {0, 0, -1};
  const xmathVector start{0, 0, 1.05f}, end{0, 0, 0.75f};
  EXPECT_NEAR(collisionPushAlongFace(o->sceneObject, &start, &end, 0), 0.05f / 0.2f, 1e-4f);
  EXPECT_NEAR(at(o).z, -0.05f, 1e-6f);
  gCollisionHitNormal = {0, 0.6f, -0.8f};
  const xmathVector before = at(o);
  collisionPushAlongFace(o->sceneObject, &start, &end, 1);
  EXPECT_GT(at(o).y, before.y) << "with the height";
  EXPECT_EQ(collisionPushAlongFace(o->sceneObject, &start, &start, 0), 0.0f);
}

// ---- the snap, the wall push and the handrail slide ----

TEST_F(FloorTest, TheSnapPlacesACharacterOnTheHighestLiftWithinReach) {
  planRoom(0, plan({"........", "........", "........", "........"}, -4, -4));
  struct Case {
    float liftTop, reach;
    bool meshFloor;  // the character keeps its floor triangle at height 0
    float start, y;  // where the character stands and where it ends
  };
  int i = 0;
  for (Case c : {Case{-0.5f, 1.0f, false, 0, -0.5f}, Case{-0.5f, 0.3f, false, 0, 0}, Case{-3.0f, 5.0f, false, 0, -3.0f},
                 Case{0.4f, 1.0f, true, 0, 0.4f}, Case{-0.5f, 1.0f, true, 0.2f, 0}}) {
    LEVEL_OBJECT* lift = volumeObject("lift" + std::to_string(i++), {{{-1, -1, -1}, {1, 0, 1}}}, {0, c.liftTop, 0}, 14);
    LEVEL_OBJECT* other = volumeObject("lower" + std::to_string(i), {{{-1, -1, -1}, {1, 0, 1}}}, {0, c.liftTop - 1, 0}, 14);
    LEVEL_OBJECT* o = character({0, c.start, 0});
    if (c.meshFloor) {
      ASSERT_NE(o->floor, nullptr);
    } else {
      o->floor = nullptr;
    }
    collisionSnapCharacterToFloorOrLift(o, c.reach);
    EXPECT_NEAR(at(o).y, c.y, 1e-4f) << c.liftTop << " " << c.reach;
    EXPECT_EQ(o->floorContactObject, lift) << "the higher lift";
    levelObjectDestroy(o);
    levelObjectDestroy(lift);
    levelObjectDestroy(other);
  }
  LEVEL_OBJECT* o = character({0, 0, 0});
  o->sceneObject->room = -1;
  EXPECT_FATAL(collisionSnapCharacterToFloorOrLift(o, 1.0f), "Room ID of -1 passed to collisionSnapCharacterToFloorOrLift");
}

TEST_F(FloorTest, TheWallPushMovesATenthOfTheRadiusAwayFromANearWall) {
  ROOM* room = volumeRoom(0, {{{0.2f, -1, -5}, {2, 4, 5}}});
  ASSERT_NE(room, nullptr);
  struct Case {
    float x;
    bool pushed;
  };
  for (Case c : {Case{0, true}, Case{-0.5f, false}}) {
    LEVEL_OBJECT* o = character({c.x, 0, 0});
    // A tenth of the radius, away from the wall (mostly along -x: the probes straight at it
    // move the probe point most).
    for (float heading : {0.0f, 0.3f}) {
      placeAt(o, {c.x, 0, 0}, {0, 0, 0});
      o->ai->heading = heading;
      collisionPushAwayFromWalls(o, 0.365f);
      const float dx = at(o).x - c.x, dz = at(o).z;
      EXPECT_NEAR(std::hypot(dx, dz), c.pushed ? 0.0365f : 0.0f, 1e-4f) << c.x << " " << heading;
      if (c.pushed) {
        EXPECT_LT(dx, -0.03f) << heading;
      }
    }
    EXPECT_FLOAT_EQ(at(o).y, 0.0f);
    levelObjectDestroy(o);
  }
  // On a lift the lift's own volumes push.
  LEVEL_OBJECT* lift = volumeObject("lift", {{{-5, -1, -0.2f}, {5, 4, -0.1f}}}, {0, 0, 0}, 14);
  LEVEL_OBJECT* rider = character({-1, 0, 0});
  rider->flags |= 0x2000000;
  rider->floorContactObject = lift;
  collisionPushAwayFromWalls(rider, 0.365f);
  EXPECT_NEAR(at(rider).z, 0.0365f, 1e-4f);
  EXPECT_NEAR(at(rider).x, -1.0f, 1e-4f);
}

TEST_F(FloorTest, TheHandrailSlideLeavesTheNearerRailAndRepeatsWithinASixthOfASecond) {
  // Rails 0.3 behind the hero (-z) and 0.4 before him (+z).
  ROOM* room = volumeRoom(0, {{{-5, -2, -3}, {5, 3, -0.3f}}, {{-5, -2, 0.4f}, {5, 3, 3}}});
  ASSERT_NE(room, nullptr);
  LEVEL_OBJECT* hero = character({0, 0, 0});
  gPlayerLevelObject = hero;
  collisionInitWitnesses();
  gFrameTime = 0.02f;
  collisionStartHandrailSlide(hero);
  EXPECT_NEAR(collSystem.handrailSlideDirection.x, 0.0f, 1e-5f);
  EXPECT_NEAR(collSystem.handrailSlideDirection.z, 1.0f, 1e-5f);
  for (int i = 0; i < 5; ++i) collisionApplyHandrailSlide(hero);
  EXPECT_NEAR(hero->ai->velocity[2], 3 * 0.02f * 10, 1e-5f) << "0.05 s of slide: three frames of 0.02 s";
  EXPECT_NEAR(hero->ai->velocity[0], 0.0f, 1e-6f);
  EXPECT_EQ(collSystem.handrailSlideTime, 0.0f);

  // Within 1/6 s no search runs: the old direction comes again, though the rails are gone.
  setBoxes(room->sceneObject, {});
  hero->ai->heading = 0.5f;
  gWorldTime += 0.1f;
  collisionStartHandrailSlide(hero);
  EXPECT_NEAR(collSystem.handrailSlideDirection.z, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(collSystem.handrailSlideTime, 0.05f);
  // Later, with no rail to find, the hero's heading turned gives it.
  gWorldTime += 0.1f;
  collisionStartHandrailSlide(hero);
  EXPECT_NEAR(collSystem.handrailSlideDirection.x, std::sin(0.5f), 1e-5f);
  EXPECT_NEAR(collSystem.handrailSlideDirection.z, std::cos(0.5f), 1e-5f);
  // A rising hero starts nothing.
  collSystem.handrailSlideTime = 0;
  gWorldTime += 1.0f;
  placeAt(hero, {0, 0, 0}, {0, 0.1f, 0});
  collisionStartHandrailSlide(hero);
  EXPECT_EQ(collSystem.handrailSlideTime, 0.0f);

  LEVEL_OBJECT* other = character({3, 0, 0});
  EXPECT_FATAL(collisionApplyHandrailSlide(other), "Handrail slide works only for ravvik (player)!");
  gPlayerLevelObject = nullptr;
}

// ---- through the collision pass ----

TEST_F(FloorTest, ThePassPushesEveryCharacterOutOfItsRoomsWallsAndMeshObjectsThroughTheirWitnesses) {
  // The room's own wall faces -z at z = 1.
  ROOM* room = volumeRoom(0, {{{-5, -1, 1}, {5, 4, 3}}});
  ASSERT_NE(room, nullptr);
  LEVEL_OBJECT* walker = character({-2, 0, 0.8f}, {0, 0, 0.1f});
  collisionUpdate();
  EXPECT_NEAR(at(walker).z, 1.0f - 0.315f - 0.005f, 1e-4f);
  EXPECT_FLOAT_EQ(at(walker).x, -2.0f);
  EXPECT_TRUE(walker->stateFlags & 0x100000);
  levelObjectDestroy(walker);

  // A mesh object of volumes: a wall facing -x at x = 3 on a slab whose top is at 0.
  const COLLISION_DEF def = boxDef({{{1, -1, -2}, {3, 4, 2}}, {{-2, -1, -2}, {1, 0, 2}}}, 4, 4.0f);
  LEVEL_OBJECT* mesh = object(model("slab", 0x100, &def), {2, 0, -2});
  mesh->objClass = 1;
  LEVEL_OBJECT* o = character({2.8f, 0, -2}, {0.1f, 0, 0});
  collisionUpdate();  // makes the pair's witness
  ASSERT_GE(collSystem.witnessCount, 1);
  placeAt(o, {2.8f, 0, -2}, {0.1f, 0, 0});
  collisionUpdate();  // tests it
  EXPECT_NEAR(at(o).x, 3.0f - 0.315f - 0.005f, 1e-4f);
  EXPECT_EQ(o->floorContactObject, mesh);
  EXPECT_NEAR(o->floorContactHeight, 0.0f, 1e-4f);
}

TEST_F(FloorTest, TheAnimationsMoveDirectionWeighsTheKeyframedInstancesAndMirrors) {
  planRoom(0, plan({"........", "........", "........", "........"}, -4, -4));
  LEVEL_OBJECT* o = character({0, 0, 0});
  // Last frame's placement turned a quarter about y: ahead (+z) becomes +x.
  xmathRotationMatrixY(&o->sceneObject->placement[gMatrixBuffer], 3.14159265f / 2);
  auto body = [](float duration, xmathVector motion) {
    std::vector<uint8_t> b(0x80, 0);
    auto put = [&](uint32_t at, float v) { std::memcpy(&b[at], &v, 4); };
    put(ANIM_OFF_DURATION, duration);
    put(ANIM_OFF_TOTAL_MOTION, motion.x), put(ANIM_OFF_TOTAL_MOTION + 4, motion.y), put(ANIM_OFF_TOTAL_MOTION + 8, motion.z);
    return b;
  };
  std::vector<uint8_t> walk = body(2.0f, {0, 0, 4}), side = body(1.0f, {1, 0, 0}), lift = body(1.0f, {0, 3, 0});
  ANIMATION aw, as, al;
  aw.body = walk.data(), aw.size = uint32_t(walk.size());
  as.body = side.data(), as.size = uint32_t(side.size());
  al.body = lift.data(), al.size = uint32_t(lift.size());
  ANIM_INSTANCE iw, is, ic;
  iw.animation = &aw, iw.weight = 1;             // 2 per second ahead
  is.animation = &as, is.weight = 2, is.flags = ANIM_MIRRORED;  // 2 per second, mirrored: -x
  ic.animation = &al, ic.kind = 1;               // not keyframed: not counted
  iw.next = &is, is.next = &ic;
  o->sceneObject->animations = &iw;
  xmathVector dir{9, 9, 9};
  const bool moves = collisionGetAnimMoveDirection(o, &dir);
  xmathVector local{-std::sqrt(0.5f), 0, std::sqrt(0.5f)}, expected;
  xmathTransformDirection(&o->sceneObject->placement[gMatrixBuffer], &local, &expected);
  EXPECT_TRUE(moves);
  EXPECT_NEAR(dir.x, expected.x, 1e-4f);
  EXPECT_NEAR(dir.y, expected.y, 1e-4f);
  EXPECT_NEAR(dir.z, expected.z, 1e-4f);
  EXPECT_GT(std::fabs(expected.x - local.x), 0.5f) << "the turn is applied";
  // Straight up only: no horizontal direction.
  ic.kind = 0;
  iw.weight = is.weight = 0;
  EXPECT_FALSE(collisionGetAnimMoveDirection(o, &dir));
  o->sceneObject->animations = nullptr;
}

TEST_F(FloorTest, TheOneProbeFormOfAFaceBuiltRoomRunsItsHandrailChecks) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"....", "....", "....", "...."}));
  toollib::NaviFaceSetSpec rail;
  rail.faces.push_back(Tri{{{0, 0, 2.2f}, {0, 2, 2.2f}, {4, 0, 2.2f}}});
  rail.faces.push_back(Tri{{{4, 0, 2.2f}, {0, 2, 2.2f}, {4, 2, 2.2f}}});
  spec.handrails.push_back(rail);
  ROOM* r = meshRoom(0, spec);
  ASSERT_NE(r, nullptr);
  for (bool rails : {true, false}) {
    LEVEL_OBJECT* o = character({2, 0, 1.9f}, {0, 0, 0.1f});
    o->topHeight = 0;
    if (!rails) naviRoomMesh(r)->handrails.clear();
    collisionFloorAndWalls(o, r->sceneObject, nullptr, 1, 1);
    EXPECT_NEAR(at(o).z, rails ? 1.88f : 1.9f, 1e-4f) << rails;
    EXPECT_EQ(o->floorContactHeight, -999999.9f) << "the one-probe form of faces finds no floor";
    levelObjectDestroy(o);
  }
}

// The straight move of a grab, raised by its height: a wall of the room in the way answers 1
// with the push that takes the target back onto the wall (x and z only); the doorway in the
// wall, a move short of it and a move over it answer 0; with the object test a solid crate of
// the room stops it the same way.
TEST_F(FloorTest, APushOutTakesAMoveBackToTheWallItRunsInto) {
  toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan(plan({"......"}, 0, -5, 0, 1));
  auto wall = [&](float z0, float z1) {  // x = 4, facing -x, y 0..3
    mesh.faces.faces.push_back(Tri{{{4, 0, z0}, {4, 0, z1}, {4, 3, z1}}});
    mesh.faces.faces.push_back(Tri{{{4, 0, z0}, {4, 3, z1}, {4, 3, z0}}});
  };
  wall(-5, -1);
  wall(1, 5);
  ASSERT_NE(meshRoom(0, mesh), nullptr);
  test_support::CrateModel crate;
  ASSERT_NE(crate.place(&scene, 2, 0, -3, 0), nullptr);  // box x 1.5..2.5, z -3.5..-2.5, y 0..1
  struct Case {
    const char* what;
    xmathVector from, to;
    int32_t objects;
    int32_t hit;
    xmathVector push;
  } cases[] = {
      {"into the wall", {2, 0, 3}, {5, 0, 3}, 0, 1, {-1, 0, 0}},
      {"into it aslant", {2, 0, 3}, {5, 0, 4}, 0, 1, {-1, 0, 0}},
      {"through the doorway", {2, 0, 0}, {5, 0, 0}, 0, 0, {0, 0, 0}},
      {"short of the wall", {2, 0, 3}, {3.5f, 0, 3}, 0, 0, {0, 0, 0}},
      {"over the wall", {2, 2.8f, 3}, {5, 2.8f, 3}, 0, 0, {0, 0, 0}},
      {"into the crate", {0, 0, -3}, {2, 0, -3}, 1, 1, {-0.5f, 0, 0}},
      {"the crate left out", {0, 0, -3}, {2, 0, -3}, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xmathVector push{9, 9, 9};
    const xmathVector to = c.to;
    EXPECT_EQ(collisionGetPushOut(nullptr, &c.from, &to, 0, &push, c.objects, 0.5f), c.hit);
    EXPECT_NEAR(push.x, c.push.x, 1e-4f);
    EXPECT_FLOAT_EQ(push.y, 0);
    EXPECT_NEAR(push.z, c.push.z, 1e-4f);
    EXPECT_FLOAT_EQ(to.x, c.to.x) << "the target is left as it was";
  }
  // The crate's objects go before its model does.
  restart();
}
