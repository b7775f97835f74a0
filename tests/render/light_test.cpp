// Scene lights and object lighting: the contribution rule's fades, cut-offs and dim-light
// conversion, spot cones, animated records, lights made from models, the relight marks and
// their clearing, two-stage destruction; then the light set of an object (the split of an
// overhead light, basis directions, grey conversion, minimum brightness, worn objects, caching)
// and the colour of a surface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "pc/pcrendstate.h"
#include "render/light.h"
#include "render/shadow.h"
#include "render/xblight.h"
#include "pc/pcrendstate.h"
#include "render/xbrendlist.h"
#include "scene_fixture.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {

using namespace scene_test;

SCENE* gHookGameScene = nullptr;
int32_t gHookCutscene = 0;
SCENE* hookGameScene() { return gHookGameScene; }
int32_t hookCutscene() { return gHookCutscene; }

class LightTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    lightInit();
    gLightRealtime = gLightDimToAmbient = gLightAnimated = 1;
    gHookGameScene = nullptr;
    gHookCutscene = 0;
    lightSetGameHooks(LIGHT_GAME_HOOKS{hookGameScene, hookCutscene, nullptr, nullptr, nullptr, nullptr, nullptr});
    gWorldTime = 0;
    gFrameTime = 1.0f / 60;
    gMission = 1;
    gRoomTable = nullptr;
    gRoomCount = 0;
  }
  void TearDown() override {
    freeAll(scene.lights);
    for (LIGHT*& head : gRoomLightLists) freeAll(head);
    lightSetGameHooks(LIGHT_GAME_HOOKS{});
    SceneTest::TearDown();
  }
  static void freeAll(LIGHT*& head) {
    while (head) {
      LIGHT* l = head;
      lightDestroy(l);
      lightFree(l);
    }
  }
  LIGHT* point(float x, float y, float z, float intensity, int32_t decay = 0, float range = 10) {
    LIGHT* l = lightCreate(&scene, LIGHT_POINT, nullptr);
    lightSetPosition(l, x, y, z);
    lightSetColour(l, 100, 100, 100);
    lightSetSpotParameters(l, decay, intensity, 0, 0, nullptr);
    l->range = range;
    return l;
  }
  float evaluate(LIGHT* l, float radius = 0.1f, float* ambient = nullptr) {
    float a[3] = {0, 0, 0};
    const float f = lightEvaluate(l, {0, 0, 0}, radius, ambient ? ambient : a);
    EXPECT_TRUE(l->flags & LIGHT_EVALUATED);
    return f;
  }
  // A model with a bounding sphere at its origin and the given light records.
  MODEL* lightModel(const char* name, std::vector<toollib::LightRecordSpec> lights, uint32_t flags = 0) {
    toollib::ModelSpec spec = chain(name, 1, 1.0f, flags);
    spec.sphereRadius = 1.0f;
    spec.lights = std::move(lights);
    spec.pointRange = 12.0f;
    spec.spotRange = 30.0f;
    return &model(spec).model;
  }
};

TEST_F(LightTest, ALightWithoutATypeStopsTheProgram) {
  EXPECT_FATAL(lightCreate(&scene, 0, nullptr), "Light type not specified!");
  EXPECT_EQ(scene.lights, nullptr);
}

TEST_F(LightTest, PointLightsFadeOverTheLastTenthOfTheirRange) {
  gLightDimToAmbient = 0;
  struct Case {
    float distance;
    float expected;
  } cases[] = {{0.0f, 2.0f}, {5.0f, 2.0f}, {9.0f, 2.0f}, {9.5f, 1.0f}, {9.99f, 0.02f}, {10.0f, 0.0f}, {12.0f, 0.0f}};
  for (const Case& c : cases) {
    LIGHT* l = point(c.distance, 0, 0, 2.0f);
    EXPECT_NEAR(evaluate(l), c.expected, 1e-3f) << c.distance;
    EXPECT_EQ(l->intensity, evaluate(l));
  }
}

TEST_F(LightTest, DecayRatesAndTheHalfMetreFloor) {
  gLightDimToAmbient = 0;
  struct Case {
    int32_t decay;
    float distance, radius, expected;
  } cases[] = {
      {1, 2.0f, 0.1f, 1.4f * 4 / 2},
      {2, 2.0f, 0.1f, 4 / ((0.8f * 2 + 0.08f) * 2)},
      {2, 0.1f, 0.1f, 4 / ((0.8f * 0.5f + 0.08f) * 0.5f)},  // closer than 0.5: lit as at 0.5
      {2, 1.0f, 4.0f, 4 / ((0.8f + 0.08f)) * (1.0f / 2.0f)},  // inside half the sphere's radius
      {3, 1.0f, 0.1f, 0.0f},                                     // no rule: nothing
  };
  for (const Case& c : cases) {
    LIGHT* l = point(c.distance, 0, 0, 4.0f, c.decay, 100);
    EXPECT_NEAR(evaluate(l, c.radius), c.expected, 1e-4f) << c.decay << " " << c.distance;
  }
}

TEST_F(LightTest, DimLightsPartlyTurnIntoAmbient) {
  LIGHT* l = point(1, 0, 0, 0.5f);
  float ambient[3] = {0, 0, 0};
  const float g = (0.5f - 0.05f) * 1.0526316f;
  EXPECT_NEAR(evaluate(l, 0.1f, ambient), g, 1e-5f);
  EXPECT_NEAR(ambient[0], 0.25f * (0.5f - g) * 100, 1e-3f);
  // Below 0.05 nothing is left as a direction.
  LIGHT* faint = point(1, 0, 0, 0.04f);
  float a2[3] = {0, 0, 0};
  EXPECT_EQ(evaluate(faint, 0.1f, a2), 0.0f);
  EXPECT_NEAR(a2[1], 0.25f * 0.04f * 100, 1e-4f);
}

TEST_F(LightTest, AmbientLightsAddToAmbientOnly) {
  LIGHT* l = lightCreate(&scene, LIGHT_AMBIENT, nullptr);
  lightSetColour(l, 10, 20, 30);
  lightSetSpotParameters(l, 0, 2.0f, 0, 0, nullptr);
  float ambient[3] = {0, 0, 0};
  EXPECT_EQ(evaluate(l, 0.1f, ambient), 0.0f);
  EXPECT_NEAR(ambient[0], 8.0f, 1e-4f);
  EXPECT_NEAR(ambient[2], 24.0f, 1e-4f);
}

TEST_F(LightTest, SpotConesFadeAtTheirEdgeAndStayFiniteOnTheirAxis) {
  gLightDimToAmbient = 0;
  LIGHT* l = lightCreate(&scene, LIGHT_SPOT, nullptr);
  lightSetPosition(l, 0, 5, 0);
  lightSetColour(l, 100, 100, 100);
  const xmathVector up{0, 2, 0};  // normalised by the setter
  lightSetSpotParameters(l, 0, 2.0f, 1.0f, 0.5f, &up);
  EXPECT_FLOAT_EQ(l->modelLight->direction[1], 1.0f);
  EXPECT_FLOAT_EQ(l->coneHalfAngle, 0.5f);
  EXPECT_FLOAT_EQ(l->coneHalfAngleInverse, 2.0f);
  EXPECT_FLOAT_EQ(l->spotDropoff, 0.5f);
  // Straight below the light: on the axis the dropoff term stays finite.
  const float onAxis = evaluate(l);
  EXPECT_TRUE(std::isfinite(onAxis));
  EXPECT_GT(onAxis, 2.0f);
  // Outside the cone (the centre seen 45 degrees off the axis): nothing.
  float a[3] = {};
  EXPECT_EQ(lightEvaluate(l, {5, 0, 0}, 0.1f, a), 0.0f);
  // An object on the axis is lit with finite directions.
  SCENE_OBJECT* o = object(&model(chain("lit", 1)).model);
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightDirections[4], 32767);  // the upper directions bend to the light
  EXPECT_GT(o->lightColours[3], 0);
}

TEST_F(LightTest, AnimationFactorsFollowTheirPeriods) {
  MODEL_LIGHT r;
  r.period = 1.0f;
  struct Case {
    uint32_t kind;
    float time;
    float expected;
  } cases[] = {
      {MODEL_LIGHT_SQUARE, 0.25f, 0}, {MODEL_LIGHT_SQUARE, 0.49f, 0}, {MODEL_LIGHT_SQUARE, 0.51f, 1},
      {MODEL_LIGHT_SQUARE, 0.99f, 1}, {MODEL_LIGHT_BLINK, 0.5f, 0},   {MODEL_LIGHT_BLINK, 0.87f, 0},
      {MODEL_LIGHT_BLINK, 0.88f, 1},  {MODEL_LIGHT_BLINK, 1.99f, 1},  {MODEL_LIGHT_PULSE, 0.25f, 1},
      {MODEL_LIGHT_PULSE, 0.75f, 0},  {0, 0.3f, 1},                   {MODEL_LIGHT_STEADY, 0.3f, 1},
  };
  for (const Case& c : cases) {
    r.flags = c.kind;
    gWorldTime = c.time;
    EXPECT_NEAR(lightGetAnimationFactor(&r), c.expected, 1e-4f) << std::hex << c.kind << " " << c.time;
  }
  // With animated lights off animated records are dark and steady ones full.
  gLightAnimated = 0;
  r.flags = MODEL_LIGHT_SQUARE;
  gWorldTime = 0.75f;
  EXPECT_EQ(lightGetAnimationFactor(&r), 0.0f);
  r.flags = 0;
  EXPECT_EQ(lightGetAnimationFactor(&r), 1.0f);
  gLightAnimated = 1;
  r.flags = 0x18;
  EXPECT_FATAL(lightGetAnimationFactor(&r), "Bad animated light flags");
}

TEST_F(LightTest, RandomFlickerShorterThanAFieldTogglesEveryFrame) {
  MODEL_LIGHT r;
  r.flags = MODEL_LIGHT_RANDOM_FLICKER;
  r.period = 0.001f;  // fewer than one field per period
  gFieldsPerSecond = 59.82f;
  EXPECT_EQ(lightGetAnimationFactor(&r), 1.0f);
  EXPECT_EQ(lightGetAnimationFactor(&r), 0.0f);
  // Frozen frames do not toggle.
  gFrameTime = 0;
  EXPECT_EQ(lightGetAnimationFactor(&r), 0.0f);
}

TEST_F(LightTest, AnimatedModelRecordsGetBrightnessTimesTheFade) {
  toollib::LightRecordSpec square;
  square.flags = MODEL_LIGHT_SQUARE;
  toollib::LightRecordSpec steady;
  MODEL* m = lightModel("anim", {square, steady}, MODEL_FLAG_ANIMATED_LIGHTS);
  m->fadeLevel = 0.5f;
  gWorldTime = 0.75f;
  lightAnimateModelLights(m);
  uint32_t n = 0;
  MODEL_LIGHT* records = modelLightRecords(m, &n);
  ASSERT_EQ(n, 2u);
  EXPECT_FLOAT_EQ(records[0].brightness, 0.5f);
  EXPECT_FLOAT_EQ(records[1].brightness, 0.0f);  // a steady record is not animated
}

TEST_F(LightTest, ModelLightsShareTheirRecordsScaledOnce) {
  toollib::LightRecordSpec rec;
  rec.position[0] = 3;
  rec.colour[0] = 0.5f;
  rec.intensity = 2;
  rec.type = 1;
  rec.coneHalfAngle = 0.25f;
  MODEL* m = lightModel("room", {rec});
  lightCreateModelLights(&scene, m, 4);
  lightCreateModelLights(&scene, m, 5);
  ASSERT_NE(gRoomLightLists[4], nullptr);
  ASSERT_NE(gRoomLightLists[5], nullptr);
  LIGHT* a = gRoomLightLists[4];
  EXPECT_EQ(a->modelLight, gRoomLightLists[5]->modelLight);
  EXPECT_TRUE(a->flags & LIGHT_SHARED);
  EXPECT_TRUE(a->flags & LIGHT_SPOT);
  EXPECT_FLOAT_EQ(a->modelLight->colour[0], 64.0f);  // 128 x 0.5, once
  EXPECT_FLOAT_EQ(a->coneHalfAngle, 0.25f);
  EXPECT_FLOAT_EQ(a->range, 12.0f);
  EXPECT_FLOAT_EQ(a->spotRange, 30.0f);
  EXPECT_EQ(a->room, 4);
  EXPECT_EQ(scene.lights, nullptr);
}

TEST_F(LightTest, SceneListLightsOfEqualRecordsAreMadeOnce) {
  toollib::LightRecordSpec rec;
  rec.position[1] = 2;
  rec.colour[2] = 1;
  MODEL* first = lightModel("first", {rec});
  MODEL* second = lightModel("second", {rec});
  lightCreateModelLights(&scene, first, -1);
  lightCreateModelLights(&scene, second, -1);
  ASSERT_NE(scene.lights, nullptr);
  EXPECT_EQ(scene.lights->next, nullptr);
  uint32_t n = 0;
  EXPECT_EQ(scene.lights->modelLight, modelLightRecords(first, &n));
}

TEST_F(LightTest, ARecordWithoutIntensityStillGetsItsProjector) {
  toollib::LightRecordSpec rec;
  rec.intensity = 0;
  rec.flags = MODEL_LIGHT_CASTS_SHADOWS;
  rec.type = 0;
  rec.position[1] = 6;
  rec.direction[1] = 1;
  MODEL* m = lightModel("caster", {rec});
  lightCreateModelLights(&scene, m, -1);
  EXPECT_EQ(scene.lights, nullptr);
  SHADOW* s = scene.shadows;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->position.y, 6.0f);
  EXPECT_EQ(s->direction.y, -1.0f);  // projecting away from the light, into the scene
  EXPECT_EQ(s->range, 40.0f);
  EXPECT_FLOAT_EQ(s->shade, 0.4f);
  EXPECT_TRUE(s->flags & SHADOW_AIM_AT_PLAYER);  // a point record aims at the player
  EXPECT_FLOAT_EQ(s->cotangent, 0.3f);
  shadowDestroy(s);
  EXPECT_EQ(scene.shadows, nullptr);
}

TEST_F(LightTest, RoomMarksLastUntilTheFrameEndsAndRoomDestructionClearsItsOwnOnly) {
  LIGHT* a = point(0, 0, 0, 1);
  LIGHT* b = point(0, 0, 0, 1);
  lightResetFrame(&scene);
  EXPECT_EQ(lightIsRoomDirty(&scene, -1), 0);
  lightSetRoom(a, 3);
  lightSetRoom(b, 40);
  EXPECT_EQ(lightIsRoomDirty(&scene, 3), 1);
  EXPECT_EQ(lightIsRoomDirty(&scene, 40), 1);
  EXPECT_EQ(lightIsRoomDirty(&scene, 4), 0);
  lightDestroyRoomLights(3);
  EXPECT_TRUE(a->flags & LIGHT_DYING);
  EXPECT_EQ(lightIsRoomDirty(&scene, 3), 0);
  EXPECT_EQ(lightIsRoomDirty(&scene, 40), 1);  // the other room's mark stands
  lightResetFrame(&scene);
  EXPECT_EQ(lightIsRoomDirty(&scene, 40), 0);
  // Scene-list changes mark the scene; no scene counts as changed.
  lightSetAmbient(&scene, 1, 2, 3);
  EXPECT_EQ(lightIsRoomDirty(&scene, -1), 1);
  EXPECT_EQ(lightIsRoomDirty(nullptr, -1), 1);
}

TEST_F(LightTest, RoomsWithAnimatedLightsAreAlwaysDirty) {
  MODEL* m = lightModel("animroom", {}, MODEL_FLAG_ANIMATED_LIGHTS);
  SCENE_OBJECT* render = object(m);
  ROOM room{};
  room.sceneObject = render;
  ROOM* table[8] = {};
  table[6] = &room;
  gRoomTable = table;
  gRoomCount = 8;
  EXPECT_EQ(lightIsRoomDirty(&scene, 6), 1);
  EXPECT_EQ(lightIsRoomDirty(&scene, 7), 0);
  EXPECT_EQ(lightIsRoomDirty(&scene, 500), 0);  // outside the table
  gRoomTable = nullptr;
  gRoomCount = 0;
}

TEST_F(LightTest, RoomsOutsideTheListsAndCutscenesLeaveALightWhereItIs) {
  LIGHT* l = point(0, 0, 0, 1);
  for (int32_t bad : {-1, 190, 1000}) {
    lightSetRoom(l, bad);
    EXPECT_EQ(l->room, -1) << bad;
    EXPECT_EQ(scene.lights, l);
  }
  gHookCutscene = 1;
  lightSetRoom(l, 2);
  EXPECT_EQ(l->room, -1);
  gHookCutscene = 0;
  lightSetRoom(l, 2);
  EXPECT_EQ(l->room, 2);
  EXPECT_EQ(scene.lights, nullptr);
  EXPECT_EQ(gRoomLightLists[2], l);
}

TEST_F(LightTest, MovingLightsMarkOnlyTheNearObjectsOfTheirRoom) {
  MODEL* m = lightModel("obj", {});
  SCENE_OBJECT* near = object(m);
  SCENE_OBJECT* far = object(m);
  SCENE_OBJECT* other = object(m);
  const xmathVector p0{1, 0, 0}, p1{20, 0, 0};
  objectSetPosition(near, &p0);
  objectSetPosition(far, &p1);
  objectSetPosition(other, &p0);
  near->room = far->room = 2;
  other->room = 3;
  for (SCENE_OBJECT* o : {near, far, other}) o->flags &= ~OBJECT_RELIGHT;
  LIGHT* l = lightCreate(&scene, LIGHT_POINT, nullptr);
  lightSetMoving(l);
  lightSetRoom(l, 2);
  lightSetPosition(l, 0, 0, 0);
  l->range = 5;
  EXPECT_EQ(lightIsRoomDirty(&scene, 2), 0);  // a moving light leaves the marking to its owner
  EXPECT_FALSE(near->flags & OBJECT_RELIGHT);
  lightMarkAffectedDirty(l);
  EXPECT_TRUE(near->flags & OBJECT_RELIGHT);
  EXPECT_FALSE(far->flags & OBJECT_RELIGHT);
  EXPECT_FALSE(other->flags & OBJECT_RELIGHT);
  EXPECT_EQ(lightIsRoomDirty(&scene, 2), 0);
}

TEST_F(LightTest, DyingLightsIgnoreSettersAndASecondDestroy) {
  LIGHT* l = point(0, 0, 0, 1);
  LIGHT* own = point(0, 0, 0, 1);
  EXPECT_EQ(lightDestroy(own), l);  // the next link, for walking a list
  EXPECT_EQ(own->modelLight, nullptr);  // its own parameters go at once
  lightDestroy(l);
  const uint16_t flags = l->flags;
  lightDestroy(l);
  lightSetColour(l, 1, 2, 3);
  lightSetPosition(l, 5, 5, 5);
  EXPECT_EQ(l->flags, flags);
  EXPECT_EQ(l->modelLight, nullptr);
  EXPECT_TRUE(scene.flags & 0x80);
  // A live light without parameters fails its check.
  LIGHT bare;
  bare.flags = LIGHT_POINT | LIGHT_ENABLED;
  bare.scene = &scene;
  EXPECT_FATAL(lightSetColour(&bare, 1, 1, 1), "No ->modelLight in this light!");
  EXPECT_FATAL(lightMarkAffectedDirty(&bare), "No ->modelLight in this light!");
}

// ---- object lighting ----

class ObjectLightingTest : public LightTest {
 protected:
  SCENE_OBJECT* lit() {
    SCENE_OBJECT* o = object(&model(chain("lit", 1)).model);
    const xmathVector p{0, 0, 0};
    objectSetPosition(o, &p);
    return o;
  }
  LIGHT* directional(float dx, float dy, float dz, float intensity, float r, float g, float b) {
    LIGHT* l = lightCreate(&scene, LIGHT_DIRECTIONAL, nullptr);
    lightSetColour(l, r, g, b);
    const xmathVector d{dx, dy, dz};
    lightSetSpotParameters(l, 0, intensity, 0, 0, &d);
    return l;
  }
};

TEST_F(ObjectLightingTest, NoLightGivesTheBasisBlackAndTheSceneAmbient) {
  lightSetAmbient(&scene, 10, 20, 30);
  SCENE_OBJECT* o = lit();
  EXPECT_EQ(lightSetupObject(&scene, o, 0, 128), 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(o->lightDirections[3 * k + 0], int16_t(gLightBasis[k].x * 32767)) << k;
    EXPECT_EQ(o->lightDirections[3 * k + 1], int16_t(gLightBasis[k].y * 32767)) << k;
    EXPECT_EQ(o->lightDirections[3 * k + 2], int16_t(gLightBasis[k].z * 32767)) << k;
  }
  for (uint8_t c : o->lightColours) EXPECT_EQ(c, 0);
  EXPECT_EQ(o->ambient[0], 10);
  EXPECT_EQ(o->ambient[2], 30);
  EXPECT_FALSE(o->flags & OBJECT_RELIGHT);
  // With the tint flag the tint stands in for the scene's ambient.
  o->flags |= OBJECT_TINT_AMBIENT | OBJECT_RELIGHT;
  o->colour[0] = 50;
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->ambient[0], 50);
}

TEST_F(ObjectLightingTest, AnOverheadLightIsSharedInThirdsAmongTheUpperDirections) {
  directional(0, 1, 0, 2.0f, 90, 60, 30);
  SCENE_OBJECT* o = lit();
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightDirections[1], -32767);  // the lower one stays straight down
  for (int k = 1; k < 4; ++k) {
    EXPECT_EQ(o->lightDirections[3 * k + 0], 0) << k;
    EXPECT_EQ(o->lightDirections[3 * k + 1], 32767) << k;
    EXPECT_EQ(o->lightColours[3 * k + 0], 60) << k;  // 2 x 90 / 3
    EXPECT_EQ(o->lightColours[3 * k + 1], 40) << k;
    EXPECT_EQ(o->lightColours[3 * k + 2], 20) << k;
  }
  EXPECT_EQ(o->lightColours[0], 0);
  EXPECT_EQ(o->ambient[0], 0);  // nothing left over
}

// A door standing in a portal is lit from both rooms' lists, each from its own side of the
// portal's plane; the plane faces the way the portal's stored normal does, whatever the winding
// of its corners. A light of the first room behind the plane is left out.
PORTAL gDoorPortal;
const PORTAL* hookDoorPortal(LEVEL_OBJECT* l) { return l ? &gDoorPortal : nullptr; }

TEST_F(ObjectLightingTest, ADoorInAPortalIgnoresLightsOfTheFirstRoomBehindItsPlane) {
  gHookGameScene = &scene;
  lightSetGameHooks(LIGHT_GAME_HOOKS{hookGameScene, hookCutscene, nullptr, hookDoorPortal, nullptr, nullptr, nullptr});
  gDoorPortal = PORTAL{};
  gDoorPortal.rooms[0] = 1;
  gDoorPortal.rooms[1] = 2;
  gDoorPortal.side[0].normal = {1, 0, 0};  // toward room 1
  // Corners in the plane x = 0 whose first two edges turn the other way round (their cross
  // product points along -x).
  gDoorPortal.vertices[0] = {0, 0, 0};
  gDoorPortal.vertices[1] = {0, 1, 0};
  gDoorPortal.vertices[2] = {0, 1, 1};
  gDoorPortal.vertices[3] = {0, 0, 1};
  LIGHT* front = directional(1, 0, 0, 1.0f, 90, 0, 0);
  LIGHT* behind = directional(-1, 0, 0, 1.0f, 0, 0, 90);
  lightSetRoom(front, 1);
  lightSetRoom(behind, 1);
  SCENE_OBJECT* o = lit();
  o->room = 1;
  o->levelObject = reinterpret_cast<LEVEL_OBJECT*>(uintptr_t(0x100));
  lightSetupObject(&scene, o, 0, 128);
  o->levelObject = nullptr;
  int32_t red = 0, blue = 0;
  for (int k = 0; k < 4; ++k) red += o->lightColours[3 * k], blue += o->lightColours[3 * k + 2];
  EXPECT_GT(red, 0) << "the light in front of the plane lights the door";
  EXPECT_EQ(blue, 0) << "the light behind the plane does not";
}

TEST_F(ObjectLightingTest, TheLightSetIsKeptUntilSomethingMarksIt) {
  LIGHT* l = directional(0, 1, 0, 2.0f, 90, 90, 90);
  SCENE_OBJECT* o = lit();
  lightSetupObject(&scene, o, 0, 128);
  lightResetFrame(&scene);
  // Recolouring without a mark: the set stands.
  l->modelLight->colour[0] = 0;
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightColours[3], 60);
  // The setter marks the scene: relit.
  lightSetColour(l, 0, 90, 90);
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightColours[3], 0);
  // With realtime lighting off the set stays whatever is marked.
  lightSetColour(l, 90, 90, 90);
  gLightRealtime = 0;
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightColours[3], 0);
}

TEST_F(ObjectLightingTest, ADisabledPlayerOnlyOrNoDynamicLightIsLeftOut) {
  SCENE_OBJECT* o = lit();
  for (uint16_t flag : {uint16_t(LIGHT_NO_DYNAMIC), uint16_t(LIGHT_PLAYER_ONLY), uint16_t(0)}) {
    LIGHT* l = directional(0, 1, 0, 2.0f, 90, 90, 90);
    l->flags |= flag;
    if (!flag) l->flags &= uint16_t(~LIGHT_ENABLED);
    o->flags |= OBJECT_RELIGHT;
    lightSetupObject(&scene, o, 0, 128);
    EXPECT_EQ(o->lightColours[3], 0) << flag;
    lightDestroy(l);
  }
  // The player's object is lit by a player-only light.
  LIGHT* l = directional(0, 1, 0, 2.0f, 90, 90, 90);
  l->flags |= LIGHT_PLAYER_ONLY;
  gPlayerSceneObject = o;
  o->flags |= OBJECT_RELIGHT;
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightColours[3], 60);
}

TEST_F(ObjectLightingTest, WornObjectsShowTheirWearersLighting) {
  directional(0, 1, 0, 2.0f, 90, 60, 30);
  lightSetAmbient(&scene, 7, 8, 9);
  SCENE_OBJECT* wearer = lit();
  SCENE_OBJECT* worn = lit();
  lightSetupObject(&scene, wearer, 0, 128);
  worn->wearer = wearer;
  lightSetupObject(&scene, worn, 0, 128);
  EXPECT_EQ(0, std::memcmp(worn->lightDirections, wearer->lightDirections, sizeof worn->lightDirections));
  EXPECT_EQ(0, std::memcmp(worn->lightColours, wearer->lightColours, sizeof worn->lightColours));
  EXPECT_EQ(0, std::memcmp(worn->ambient, wearer->ambient, sizeof worn->ambient));
  worn->wearer = nullptr;
}

TEST_F(ObjectLightingTest, GameSceneObjectsUseTheirRoomsList) {
  gHookGameScene = &scene;
  SCENE_OBJECT* o = lit();
  LIGHT* l = directional(0, 1, 0, 2.0f, 90, 90, 90);
  lightSetRoom(l, 5);
  o->room = -1;
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightColours[3], 0);
  EXPECT_TRUE(o->flags & OBJECT_RELIGHT);  // an object in no room keeps its set, untouched
  o->room = 5;
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightColours[3], 60);  // 2 x 90 / 3
  o->room = 6;
  o->flags |= OBJECT_RELIGHT;
  lightSetupObject(&scene, o, 0, 128);
  EXPECT_EQ(o->lightColours[3], 0);
}

TEST_F(ObjectLightingTest, GreyConversionAndMinimumBrightness) {
  SCENE_OBJECT* o = lit();
  o->lightColours[0] = 30;
  o->lightColours[1] = 60;
  o->lightColours[2] = 90;
  xmathMatrix d, c;
  xmathVector4 colour;
  lightObjectSubmission(o, 1, 200, &d, &c, &colour);
  EXPECT_EQ(c.m[0], 59.0f);
  EXPECT_EQ(c.m[1], 59.0f);
  EXPECT_EQ(c.m[2], 59.0f);
  EXPECT_EQ(c.m[3], 255.0f);
  EXPECT_EQ(colour.w, 200.0f);
  lightObjectSubmission(o, 0, 128, &d, &c, &colour);
  EXPECT_EQ(c.m[1], 60.0f);
  // Minimum brightness with every light black.
  std::memset(o->lightColours, 0, sizeof o->lightColours);
  o->flags |= OBJECT_MINIMUM_BRIGHTNESS;
  for (auto [mission, expected] : {std::pair{1u, 30.0f}, std::pair{4u, 38.0f}, std::pair{0x10004u, 38.0f}}) {
    gMission = mission;
    lightObjectSubmission(o, 0, 128, &d, &c, &colour);
    EXPECT_EQ(colour.x, expected) << mission;
    EXPECT_EQ(colour.z, expected) << mission;
  }
  // The directions go as columns, scaled back to unit length.
  EXPECT_NEAR(d.m[0], 1.0f, 1e-4f);   // x of the first direction
  EXPECT_NEAR(d.m[4 + 2], 1.0f, 1e-4f);  // y of the third
  // What goes to the renderer: the object colour, then the two matrices copied into the frame's
  // heap and recorded for the back end.
  pending::clear();
  render_list_reset_set(int32_t(gOtherRenderList));
  RL_WORD* start = gRenderListPtr;
  const uint32_t matrices = gRenderLists[gOtherRenderList & 1].matrixCount;
  lightSubmitObjectLights(o, 0, 128);
  EXPECT_EQ(gRenderLists[gOtherRenderList & 1].matrixCount, matrices + 2);
  // The object colour first (its alpha of 128 scaled to 128 / 127.5), then the lights' matrices.
  ASSERT_EQ(gRenderListPtr - start, 3 + 4);
  EXPECT_EQ(start[0], rl_to_word(reinterpret_cast<RL_FN>(&rl_op<&rend_set_material_colour>::call)));
  EXPECT_FLOAT_EQ(rl_from_word<const float*>(start[2])[3], 128.0f / 127.5f);
  start += 3;
  const xmathMatrix* recorded = rl_from_word<const xmathMatrix*>(start[3]);
  EXPECT_EQ(recorded->m[0], 0.0f);  // the colour matrix: light 0 is black now
  EXPECT_EQ(recorded->m[3], 255.0f);
  render_list_end(gRenderListPtr);
  gDirLightDirections = gDirLightColours = nullptr;
  execute_render_list(start);
  // Executed, the two heap copies become the back end's light data for the next draw.
  EXPECT_EQ(gDirLightDirections, rl_from_word<const xmathMatrix*>(start[2]));
  EXPECT_EQ(gDirLightColours, recorded);
  EXPECT_NEAR(static_cast<const float*>(gDirLightDirections)[0], 1.0f, 1e-4f);
  render_list_reset_set(int32_t(gOtherRenderList));
}

TEST_F(ObjectLightingTest, ColourAtAPointFacingAwayFromEveryLight) {
  SCENE_OBJECT* o = lit();
  directional(0, 1, 0, 3.0f, 90, 90, 90);
  lightSetupObject(&scene, o, 0, 128);
  xmathMatrix d, c;
  lightGetObjectLightMatrices(o, &d, &c);
  const uint8_t ambient[3] = {20, 40, 60};
  const float down[3] = {0, -1, 0};  // facing the lower direction only, which is black
  const float tint[3] = {255, 255, 127.5f};
  uint8_t front[4], back[4];
  lightGetColourAtPoint(ambient, down, &d, &c, tint, front, back);
  EXPECT_EQ(front[0], 20);
  EXPECT_EQ(front[2], 30);
  EXPECT_EQ(front[3], 128);
  // The back faces up: the three upper lights of 90 each.
  EXPECT_EQ(back[0], 255);
  EXPECT_EQ(back[1], 255);
  lightGetColourAtPoint(ambient, down, &d, &c, tint, nullptr, nullptr);  // no outputs asked
}

}  // namespace
