// The world render pass as it records: which objects it draws, in which sub-pass and with which
// layers, levels of detail, light-set arguments, fog and modulate colours; the snow, overlay,
// halo and monitor lists with their limits; the nested security-camera pass; the animated-light
// constant recorded with its model; the screen fade, the captions and the blob shadows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/gamestate.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcscreenfx.h"
#include "render/shadow.h"
#include "render/xbresource.h"
#include "support/fatal.h"
#include "xbworld_fixture.h"

namespace {

using namespace xbworld_test;
::testing::AssertionResult calledInOrder(const test_support::Names& calls, const test_support::Names& names) {
  // Hands the check to the shared helper, so that the tests below can pass either the recorded
  // call names or labels they build themselves, such as a name joined to its first argument.
  return test_support::inOrder(calls, names);
}

// The copies between the effects buffers that the back end's screen effects record while
// installed: source, destination and mode of each.
struct EffectsCopy {
  uint64_t source, destination, mode;
};
// The recorder's callbacks are plain functions with no state of their own, so what they see is
// gathered here. Constructing an EffectsCopies empties it, so a test counts its own copies and
// none from an earlier test.
std::vector<EffectsCopy> gEffectsCopies;
// Stands in for the vertex writer while the recorder is installed: it stores no vertices and
// returns 0, since these tests look at which buffers are copied and not at the quads.
uint32_t copyVertices(const SCREENFX_VERTEX*, uint32_t) { return 0; }
// A call with six arguments is taken for a copy between buffers, and its first three are kept; a
// call with another count is ignored.
void copyCall(bool, SCREENFX_CALL, const uint64_t* args, uint32_t count) {
  if (count == 6) gEffectsCopies.push_back({args[0], args[1], args[2]});
}
// Installs the recorder for the life of the object and puts the render lists back in the
// destructor, so an early return from a failed ASSERT still restores it. Copying is deleted
// because a copy's destructor would take the recorder out while the first object still needs it.
struct EffectsCopies {
  EffectsCopies() {
    gEffectsCopies.clear();
    pcscreenfx_set_recorder({copyVertices, copyCall});
  }
  ~EffectsCopies() { pcscreenfx_use_render_lists(); }
  EffectsCopies(const EffectsCopies&) = delete;
  EffectsCopies& operator=(const EffectsCopies&) = delete;
};
// Turns an address into the 64-bit form in which the copy arguments arrive, so that the two
// compare directly.
uint64_t word(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// ---- which objects are drawn ----

struct SelectionCase {
  const char* what;
  uint32_t objectFlags;  // added to the drawable object's
  uint32_t modelFlags;
  // One bit per camera: the cases use 1 for the camera that draws, 2 for some other camera and 0
  // for none.
  uint8_t seen;
  bool drawn;
};

class XbworldSelection : public XbworldTest, public testing::WithParamInterface<SelectionCase> {};

// One object is built per case from the drawable default plus the case's flags, one pass is
// recorded, and the object is looked up among those drawn. Each refusing case changes a single
// thing from the first case, so a failure points at one condition.
TEST_P(XbworldSelection, AnObjectIsDrawnOnlyWhenSeenLiveAndLoaded) {
  const SelectionCase& c = GetParam();
  SCENE_OBJECT* o = object(model(c.modelFlags), nullptr, c.seen);
  o->flags |= c.objectFlags;
  const std::vector<Recorded> calls = pass();
  const std::vector<SCENE_OBJECT*> drawn = drawnObjects(calls);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), o) == 1, c.drawn) << c.what;
  // These flags were set by hand for the case and are taken off again, so that the fixture tears
  // down an ordinary live object.
  o->flags &= ~(OBJECT_DYING | OBJECT_DEAD | OBJECT_MODEL_UNLOADED);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XbworldSelection,
    testing::Values(SelectionCase{"seen by the camera", 0, 0, 1, true},
                    SelectionCase{"seen by another camera only", 0, 0, 2, false},
                    SelectionCase{"unseen but drawn by every camera", OBJECT_FORCED_VISIBLE, 0, 0, true},
                    SelectionCase{"dying", OBJECT_DYING, 0, 1, false}, SelectionCase{"dead", OBJECT_DEAD, 0, 1, false},
                    SelectionCase{"created since the last reap", OBJECT_NEW, 0, 1, false},
                    SelectionCase{"model unloaded", OBJECT_MODEL_UNLOADED, 0, 1, false},
                    SelectionCase{"model never drawn by the pass", 0, XBWORLD_MODEL_NOT_DRAWN, 1, false}));

TEST_F(XbworldTest, TheClassSwitchesLeaveOutEnvironmentCharactersOrObjects) {
  SCENE_OBJECT* environment = object(model(0));
  environment->flags |= OBJECT_ENVIRONMENT;
  // This is the one object of the three with a section in layer 0x40. The camera's ordered table
  // is therefore empty exactly when the character is switched off, which the last check in the
  // loop relies on.
  SCENE_OBJECT* character = object(model(MODEL_FLAG_SKINNED, {1}, {0x40}));
  SCENE_OBJECT* thing = object(model(0));
  struct {
    uint32_t* sw;
    SCENE_OBJECT* hidden;
  } cases[] = {{&gEnvironmentSwitch, environment}, {&gCharactersSwitch, character}, {&gObjectsSwitch, thing}};
  // Each switch is turned off for one pass and on again at once, so a case never sees the switch
  // of the case before. With three objects in the scene, two must remain.
  for (auto& c : cases) {
    *c.sw = 0;
    // Recording goes on from this pointer, so it is set back to the start of the list being
    // recorded before another pass.
    gRenderListPtr = gRenderLists[gOtherRenderList].main;
    // Sections queued by the previous pass would otherwise still hang in the camera's table, and
    // the check for an empty table would fail for the character.
    render_list_clear_camera_lists(camera_);
    const std::vector<SCENE_OBJECT*> drawn = drawnObjects(pass());
    *c.sw = 1;
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), c.hidden), 0);
    // A character left out queues none of its transparent sections either.
    const ORDERED_PRIM* queued = render_list_camera_lists(camera_)->ordered[gOtherRenderList];
    EXPECT_EQ(queued != nullptr, c.hidden != character);
  }
}

TEST_F(XbworldTest, ObjectsWornByAnObjectOutOfTheWorldAreNotDrawn) {
  // A made-up address that the hook compares and does not follow. It is static so that the lambda
  // can use it without a capture.
  static LEVEL_OBJECT* out = reinterpret_cast<LEVEL_OBJECT*>(uintptr_t(0x40));
  XBWORLD_GAME_HOOKS hooks{};
  hooks.levelObjectOutOfWorld = [](LEVEL_OBJECT* l) { return l == out; };
  xbworldSetGameHooks(hooks);
  SCENE_OBJECT* wearer = object(model(0));
  SCENE_OBJECT* worn = object(model(0));
  worn->wearer = wearer;
  // The control: while the wearer has no level object, both are drawn, so the loss of one in the
  // second pass comes from the hook's answer.
  EXPECT_EQ(drawnObjects(pass()).size(), 2u);
  gRenderListPtr = gRenderLists[gOtherRenderList].main;
  wearer->levelObject = out;
  const std::vector<SCENE_OBJECT*> drawn = drawnObjects(pass());
  // The made-up address is taken away before the checks and the teardown, so that nothing later
  // follows it as a real level object.
  wearer->levelObject = nullptr;
  // What is tested is the wearer of an object, not the object itself: the worn one is dropped,
  // while the wearer whose level object is out of the world is still drawn.
  EXPECT_EQ(drawn, (std::vector<SCENE_OBJECT*>{wearer}));
}

// ---- the order of a pass ----

TEST_F(XbworldTest, APassRecordsItsStepsInOrder) {
  // One section set in both layers, 0x20 and 0x40, gives this single object something to draw at
  // once and something to queue for later, so one pass goes through both paths.
  SCENE_OBJECT* o = object(model(0, {1}, {0x20 | 0x40}));
  pending::clear();
  const std::vector<Recorded> calls = pass();
  EXPECT_TRUE(calledInOrder(names(calls), {"shadowFlags", "modulate", "colourWrites", "fog", "objectMatrices", "lights", "opaque",
                                     "shadowEnd", "fog", "orderedList", "modulate", "fog", "orderedList", "depthBias",
                                     "lineShadows", "depth", "depthBias", "cull", "fog", "fog", "sprites"}));
  // The scene's ambient light comes before the object's colour.
  EXPECT_TRUE(calledInOrder(names(calls), {"ambient", "objectColour", "opaque"}));
  // The object's opaque sections of both layers, drawn with no lights (unlit); its transparent
  // section is queued in the camera's ordered table and drawn once, by the first ordered list.
  const auto opaque = only(calls, "opaque");
  ASSERT_EQ(opaque.size(), 1u);
  EXPECT_EQ(opaque[0].args[0], addr(o->model->lods));
  EXPECT_EQ(opaque[0].args[1], 0x60u);
  const auto lights = only(calls, "lights");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].args, (std::vector<RL_WORD>{0, 0, OBJECT_COLOURED, OBJECT_UNLIT}));
  const auto lists = only(calls, "orderedList");
  ASSERT_EQ(lists.size(), 2u);
  CAMERA_RENDER_LISTS* cl = render_list_camera_lists(camera_);
  // The first argument is the address of the camera's table, not of a record in it. The second
  // tells the two lists apart: 0 for the ordered list and 1 for the overlay that follows it.
  EXPECT_EQ(lists[0].args, (std::vector<RL_WORD>{addr(&cl->ordered), 0}));
  EXPECT_EQ(lists[1].args, (std::vector<RL_WORD>{addr(&cl->overlay), 1}));
  ASSERT_NE(cl->ordered[gOtherRenderList], nullptr);
  // A single record in the table: the transparent section was queued once, although the object's
  // opaque draw named both layers.
  EXPECT_EQ(cl->ordered[gOtherRenderList]->next, nullptr);
  EXPECT_EQ(only(calls, "sprites").back().args[0], addr(camera_));
}

// A transparent section is drawn later, from the camera's ordered table, with the colours its
// own object recorded, not with whatever the draw before it left.
TEST_F(XbworldTest, ATintedGlassSectionIsQueuedWithItsObjectsColourRecords) {
  // Two objects with a transparent section each, alike except for the tint. If colours were read
  // when the queue is drawn, rather than kept with each record, one object would show the other's.
  SCENE_OBJECT* glass = object(model(0, {1}, {0x40}));
  glass->flags |= OBJECT_COLOURED;
  glass->colour[0] = 100, glass->colour[1] = 20, glass->colour[2] = 10;
  SCENE_OBJECT* plain = object(model(0, {1}, {0x40}));
  plain->flags &= ~OBJECT_COLOURED;
  pass();
  std::vector<const SECTION_DRAW_RECORD*> queued;
  // The table holds records of several kinds behind an untyped pointer, so the type must be
  // checked before the data is read as a section record.
  for (const ORDERED_PRIM* p = render_list_camera_lists(camera_)->ordered[gOtherRenderList]; p; p = p->next)
    if (p->type == PRIM_DRAW_SECTION) queued.push_back(static_cast<const SECTION_DRAW_RECORD*>(p->data));
  ASSERT_EQ(queued.size(), 2u);
  // The order of the two in the table is not what is tested, so each record is matched to its
  // object instead of being taken by position.
  const SECTION_DRAW_RECORD* g = queued[0]->object == glass ? queued[0] : queued[1];
  const SECTION_DRAW_RECORD* p = queued[0]->object == glass ? queued[1] : queued[0];
  ASSERT_EQ(g->object, glass);
  ASSERT_EQ(p->object, plain);
  // The glass's light-colour override is its tint times the back end's scales.
  ASSERT_NE(g->lightColour, nullptr);
  // Each channel is scaled and then capped at 4, so the expected value is worked out from the back
  // end's current scales and holds whether or not the cap is reached.
  EXPECT_FLOAT_EQ(g->lightColour->x, std::min(100 * gLightColourScale[0], 4.0f));
  EXPECT_FLOAT_EQ(g->lightColour->y, std::min(20 * gLightColourScale[1], 4.0f));
  EXPECT_FLOAT_EQ(g->lightColour->z, std::min(10 * gLightColourScale[2], 4.0f));
  // Each object's material colour (black for the unlit, alpha 127 of 127.5) is its own record.
  ASSERT_NE(g->colour, nullptr);
  ASSERT_NE(p->colour, nullptr);
  EXPECT_NE(g->colour, p->colour);
  EXPECT_FLOAT_EQ(g->colour->x, 0.0f);
  EXPECT_FLOAT_EQ(g->colour->w, 127.0f / 127.5f);
  // The uncoloured object has no override: the glass's is not handed on to it.
  EXPECT_EQ(p->lightColour, nullptr);
}

// The model's own level is number 0, so the added ones are 1 and 2. The plain pass must settle on
// 1; with the second-level flag the same object moves one further, to 2. The recorded matrices
// call carries both the level's address and its number.
TEST_F(XbworldTest, TheLevelOfDetailSkipsNegativeSwitchDistancesAndFlagPicksTheNext) {
  MODEL* m = model(0);
  LOD* near = addLod(m, -1.0f);
  LOD* far = addLod(m, 5.0f);
  SCENE_OBJECT* o = object(m);
  const auto first = only(pass(), "objectMatrices");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].args[2], addr(near));
  EXPECT_EQ(first[0].args[3], 1u);
  gRenderListPtr = gRenderLists[gOtherRenderList].main;
  o->flags |= XBWORLD_SECOND_LOD;
  const auto second = only(pass(), "objectMatrices");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].args[2], addr(far));
  EXPECT_EQ(second[0].args[3], 2u);
}

// Three models are drawn for one object, in the order first, linked, second. The position of the
// light records among the matrix records shows which set each draw uses.
TEST_F(XbworldTest, LinkedModelsAndTheSecondModelDrawWithTheFirstModelsLightSet) {
  MODEL* first = model(0);
  MODEL* linked = model(MODEL_FLAG_LINKED);
  MODEL* second = model(0);
  first->linked = linked;
  SCENE_OBJECT* o = object(first);
  // An unlit object is drawn with a light count of 0, so the flag must come off for the light sets
  // to appear at all.
  o->flags &= ~OBJECT_UNLIT;
  o->secondModel = second;
  const std::vector<Recorded> calls = pass();
  const auto matrices = only(calls, "objectMatrices");
  ASSERT_EQ(matrices.size(), 3u);
  EXPECT_EQ(matrices[0].args[1], addr(first));
  EXPECT_EQ(matrices[1].args[1], addr(linked));
  EXPECT_EQ(matrices[2].args[1], addr(second));
  // A light set for the first model and one for the second; the linked model draws with the
  // first one's, four lights each time.
  EXPECT_EQ(only(calls, "objectLights").size(), 2u);
  EXPECT_TRUE(calledInOrder(names(calls), {"objectLights", "objectMatrices", "objectMatrices", "objectLights",
                                           "objectMatrices"}));
  for (const Recorded& r : only(calls, "lights")) EXPECT_EQ(r.args[0], 4u);
  // The object goes back to having one model before the fixture tears down the scene.
  o->secondModel = nullptr;
}

TEST_F(XbworldTest, AReceiverOfTheCamerasProjectorIsDrawnInTheReceivingMode) {
  // A projector local to the test, with the flags that mark it as enabled, cast and given a
  // buffer. The camera points at it until the end of the test.
  SHADOW projector;
  projector.flags = SHADOW_ENABLED | SHADOW_CAST | SHADOW_BUFFER_ALLOCATED;
  camera_->flags |= CAMERA_NO_SHADOW;  // no casting pass to choose another projector
  camera_->shadow = &projector;
  xmathIdentityMatrix(&camera_->shadowView);
  SCENE_OBJECT* receiver = object(model(0));
  receiver->flags |= OBJECT_RECEIVES_SHADOWS;
  const xmathVector ahead{0, 0, 5};
  objectSetPosition(receiver, &ahead);
  // Stands at the same place as the receiver and differs in the receiving flag alone, so any
  // difference in how the two are drawn comes from that flag.
  SCENE_OBJECT* other = object(model(0));
  objectSetPosition(other, &ahead);
  // The same scene is recorded with the shadows switch on and then off. The second pass shows that
  // the receiving mode depends on the switch as well as on the object's flag.
  for (uint32_t on : {1u, 0u}) {
    gShadowsSwitch = on;
    gRenderListPtr = gRenderLists[gOtherRenderList].main;
    const std::vector<Recorded> calls = pass();
    std::vector<std::string> order;
    // Two kinds of call are reduced to labels holding the argument that matters, so the mode
    // changes can be compared in order with the draws they surround.
    for (const Recorded& r : calls) {
      if (r.name == "shadowReceive") order.push_back("receive" + std::to_string(r.args[0]));
      if (r.name == "lights") order.push_back("lights" + std::to_string(r.args[1]));
    }
    if (on) {
      // The mode is set to 2 before the receiver's draw and back to 0 after it. Without the return
      // to 0, objects drawn later would be treated as receivers too.
      EXPECT_TRUE(calledInOrder(order, {"receive2", "lights1", "receive0"}));
      EXPECT_EQ(std::count(order.begin(), order.end(), "lights0"), 1);  // the other object
      EXPECT_EQ(std::count(order.begin(), order.end(), "receive2"), 1);
    } else {
      EXPECT_EQ(order, (std::vector<std::string>{"lights0", "lights0"}));
    }
  }
  gShadowsSwitch = 1;
  // The projector is a local of this test, so the camera must let go of it before it goes out of
  // scope.
  camera_->shadow = nullptr;
}

// ---- light-set arguments, fog, screen-effect mode ----

TEST_F(XbworldTest, LightSetArgumentsFollowThePassAndTheObject) {
  SCENE_OBJECT player, worn, plain, fromSet, half;
  gPlayerSceneObject = &player;
  worn.wearer = &player;
  fromSet.flags = XBWORLD_ALPHA_FROM_LIGHT_SET;
  fromSet.alpha = 90;
  half.flags = XBWORLD_HALF_TRANSPARENT;
  struct Case {
    SCENE_OBJECT* o;
    int32_t pass, greyFlag, sensesFlag;
    uint8_t effects;
    // Expected results. In pass 0 the player and what it wears get alpha 0, a half-transparent
    // object 63, and a plain one 127. In pass 1 with the grey flag and no effects buffers a plain
    // object gets 64, and in pass 2 the player gets 69. An object marked to take its alpha from
    // the light set gives its own, 90 here.
    int32_t alpha, grey;
  } cases[] = {
      {&fromSet, 0, 0, 1, 0, 90, 1},  {&player, 0, 0, 1, 0, 0, 0},   {&worn, 0, 1, 0, 0, 0, 1},
      {&half, 0, 0, 1, 0, 63, 0},     {&plain, 0, 0, 1, 0, 127, 1},  {&plain, 0, 0, 0, 0, 127, 0},
      {&plain, 1, 0, 1, 1, 127, 0},   {&plain, 1, 1, 0, 0, 64, 1},   {&player, 2, 0, 1, 0, 69, 0},
  };
  for (const Case& c : cases) {
    gUseEffectsBuffers = c.effects;
    // Both start at a value that no case expects, so an output the function failed to write is
    // noticed.
    int32_t alpha = -1, grey = -1;
    xbworld_light_set_arguments(c.o, c.pass, c.greyFlag, c.sensesFlag, &alpha, &grey);
    EXPECT_EQ(alpha, c.alpha) << "pass " << c.pass;
    EXPECT_EQ(grey, c.grey) << "pass " << c.pass;
  }
}

TEST_F(XbworldTest, FogFollowsTheRoomsKindAndARoomOutsideTheTableIsRefused) {
  ROOM** savedTable = gRoomTable;
  const int16_t savedCount = gRoomCount;
  const uint32_t permitted = gFoggingPermitted;
  ROOM* table[4] = {};
  ROOM fogRoom, plainRoom;
  MODEL* fogModel = model(XBWORLD_MODEL_ROOM_FOG);
  MODEL* plainModel = model(0);
  SCENE_OBJECT fogObject, plainObject;
  fogObject.model = fogModel;
  plainObject.model = plainModel;
  fogRoom.sceneObject = &fogObject;
  plainRoom.sceneObject = &plainObject;
  table[1] = &fogRoom;
  table[2] = &plainRoom;
  gRoomTable = table;
  // Slots 0 and 3 of the table are empty. Room 3 is therefore within the count but has no room
  // behind it, while room 4 is the first number past the end.
  gRoomCount = 4;
  gFoggingPermitted = 1;
  CAMERA c;
  SCENE_OBJECT o;
  struct Case {
    int16_t room;
    uint32_t cameraFlags;
    uint32_t permitted;
    // A room whose model has the fog flag is fogged by the camera's FOG_ROOM flag, other rooms by
    // FOG_OTHER. The crossed cases (room 1 with OTHER, room 2 with ROOM) must not fog, nor must a
    // matching pair while fogging is not permitted.
    bool fogged;
  } cases[] = {
      {1, XBWORLD_CAMERA_FOG_ROOM, 1, true},   {1, XBWORLD_CAMERA_FOG_OTHER, 1, false},
      {2, XBWORLD_CAMERA_FOG_OTHER, 1, true},  {2, XBWORLD_CAMERA_FOG_ROOM, 1, false},
      {2, XBWORLD_CAMERA_FOG_OTHER, 0, false}, {3, XBWORLD_CAMERA_FOG_OTHER | XBWORLD_CAMERA_FOG_ROOM, 1, false},
      {-1, XBWORLD_CAMERA_FOG_OTHER, 1, false}, {4, XBWORLD_CAMERA_FOG_OTHER, 1, false},
      {-7, XBWORLD_CAMERA_FOG_OTHER, 1, false}, {189, XBWORLD_CAMERA_FOG_OTHER, 1, false},
  };
  // The log is searched for messages below, so one left by an earlier run must not be there to
  // satisfy the search.
  std::filesystem::remove("d3d.log");
  for (const Case& k : cases) {
    o.room = k.room;
    c.flags = k.cameraFlags;
    gFoggingPermitted = k.permitted;
    EXPECT_EQ(xbworld_object_fogged(&c, &o), k.fogged) << "room " << k.room;
  }
  // The table is a local array, so the global must stop pointing at it before the test ends. This
  // is done ahead of the log checks, which do not need it.
  gRoomTable = savedTable;
  gRoomCount = savedCount;
  gFoggingPermitted = permitted;
  std::ifstream log("d3d.log");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("room 4 is not in the room table"), std::string::npos) << text;
  EXPECT_NE(text.find("room -7 is not in the room table"), std::string::npos) << text;
  EXPECT_NE(text.find("room 189 is not in the room table"), std::string::npos) << text;
  // The camera still has the flag from the last case. With no flag at all, next, it is not fogged:
  // this question is about the camera alone and takes no object.
  EXPECT_TRUE(xbworld_camera_fogged(&c));
  c.flags = 0;
  EXPECT_FALSE(xbworld_camera_fogged(&c));
}

// The hooks below are lambdas without captures, so the values they return have to live outside the
// test, where each case can change them.
int32_t gSensesStateValue = 0, gSensesForcedValue = 0;
float gFeralBlendValue = 0;

TEST_F(XbworldTest, TheScreenEffectModeOfTheCurrentCamera) {
  XBWORLD_GAME_HOOKS hooks{};
  hooks.sensesState = [] { return gSensesStateValue; };
  hooks.sensesForced = [] { return gSensesForcedValue; };
  hooks.feralBlend = [] { return gFeralBlendValue; };
  xbworldSetGameHooks(hooks);
  CAMERA current, other;
  current.screenEffect = 3;
  other.screenEffect = 4;
  gCurrentCamera = &current;
  struct Case {
    int32_t senses, forced;
    float feral;
    uint8_t director;
    int32_t override_;
    // The order of precedence, by example: forced senses win even with the director camera active
    // (6); ordinary senses (6) and the feral blend (2) yield to the director camera; then a
    // non-zero override counts (5); and last comes the camera's own mode (3).
    int32_t mode;
  } cases[] = {
      {1, 0, 0, 0, 0, 6}, {1, 0, 0, 1, 0, 3}, {1, 1, 0, 1, 0, 6}, {0, 1, 0, 0, 0, 6},  {0, 0, 0.5f, 0, 5, 2},
      {0, 0, 0.5f, 1, 5, 5}, {0, 0, 0, 0, 5, 5}, {0, 0, 0, 0, 0, 3},
  };
  const int32_t savedOverride = gScreenEffectOverride;
  for (const Case& c : cases) {
    gSensesStateValue = c.senses;
    gSensesForcedValue = c.forced;
    gFeralBlendValue = c.feral;
    gDirectorCamActive = c.director;
    gScreenEffectOverride = c.override_;
    EXPECT_EQ(xbworld_screen_effect_mode(&current), c.mode);
    EXPECT_EQ(xbworld_screen_effect_mode(&other), 4);  // any other camera keeps its own
  }
  // These outlive the test, so they go back to zero for whatever runs next in the same process.
  gSensesStateValue = gSensesForcedValue = 0;
  gFeralBlendValue = 0;
  gDirectorCamActive = 0;
  gScreenEffectOverride = savedOverride;
}

TEST_F(XbworldTest, TheSensesViewTintsByKindWithoutEffectsBuffers) {
  XBWORLD_GAME_HOOKS hooks{};
  hooks.sensesForced = [] { return 1; };
  xbworldSetGameHooks(hooks);
  gCurrentCamera = camera_;
  SCENE_OBJECT* thing = object(model(0));
  SCENE_OBJECT* player = object(model(MODEL_FLAG_SKINNED));
  object(model(MODEL_FLAG_SKINNED));  // another character
  gPlayerSceneObject = player;
  EffectsCopies copies;
  const std::vector<Recorded> calls = pass();
  // The modulate colour recorded just before each object's draw.
  std::vector<std::pair<SCENE_OBJECT*, RL_WORD>> tints;
  // Not a colour the checks accept, so a draw with no modulate colour before it would fail.
  RL_WORD last = 0xDEAD;
  // The colour is state that holds until it is set again, so the last one recorded before an
  // object's matrices is the one its draw uses.
  for (const Recorded& r : calls) {
    if (r.name == "modulate") last = r.args[0];
    if (r.name == "objectMatrices") tints.push_back({reinterpret_cast<SCENE_OBJECT*>(uintptr_t(r.args[0])), last});
  }
  ASSERT_EQ(tints.size(), 3u);
  for (auto [o, colour] : tints) {
    // Three kinds, three colours: an ordinary object gets its own tint, the player gets 0, meaning
    // no tint, and any other character opaque red.
    const RL_WORD expected = o == thing ? 0xFFDC9400u : o == player ? 0u : 0xFFFF0000u;
    EXPECT_EQ(colour, expected);
  }
  // The senses view is the camera's screen effect; without effects buffers it composes nothing.
  EXPECT_EQ(xbworld_screen_effect_mode(camera_), 6);
  EXPECT_TRUE(gEffectsCopies.empty());
}

struct EffectCase {
  const char* what;
  int32_t mode;          // the camera's own screen-effect mode (not the current camera)
  uint32_t cameraFlags;  // added to the camera's
  const char* called;    // the back end's effect called, or null for none of the placeholders
};
class XbworldScreenEffect : public XbworldTest, public testing::WithParamInterface<EffectCase> {};

TEST_P(XbworldScreenEffect, TheModeChoosesTheBackEndsEffectUnlessTheCameraSkipsIt) {
  const EffectCase& c = GetParam();
  camera_->screenEffect = c.mode;
  camera_->flags |= c.cameraFlags;
  // With effects buffers: the senses view records its two copies between the buffers, the
  // selection makes the first buffer the scene's target again.
  gUseEffectsBuffers = 1;
  RENDER_TARGET* const saved = gEffectsTarget;
  // The scene's target starts as the second buffer, so that a selection of the first one shows as
  // a change. Starting from the first, the two outcomes would look alike.
  gEffectsTarget = &gEffectsBuffer2;
  EffectsCopies copies;
  pass();
  RENDER_TARGET* const after = gEffectsTarget;
  // The global is restored before the checks, so a failing one cannot leave the wrong target
  // behind.
  gEffectsTarget = saved;
  // The null test comes first because a string must not be built from a null pointer; null stands
  // for neither effect.
  const bool senses = c.called && std::string(c.called) == "pcscreenfx_senses_view";
  const bool select = c.called && std::string(c.called) == "pcscreenfx_select_backbuffer";
  EXPECT_EQ(gEffectsCopies.size(), senses ? 2u : 0u) << c.what;
  // The size is tested again because EXPECT_EQ lets the test go on after a failure, and the lines
  // below would then read past the end of the vector.
  if (senses && gEffectsCopies.size() == 2) {
    // The picture makes a round trip: from the first buffer to the second, then back to the first.
    EXPECT_EQ(gEffectsCopies[0].source, word(&gEffectsBuffer)) << c.what;
    EXPECT_EQ(gEffectsCopies[0].destination, word(&gEffectsBuffer2)) << c.what;
    EXPECT_EQ(gEffectsCopies[1].source, word(&gEffectsBuffer2)) << c.what;
    EXPECT_EQ(gEffectsCopies[1].destination, word(&gEffectsBuffer)) << c.what;
  }
  EXPECT_EQ(after, select ? &gEffectsBuffer : &gEffectsBuffer2) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XbworldScreenEffect,
    testing::Values(EffectCase{"senses view", 6, 0, "pcscreenfx_senses_view"},
                    EffectCase{"feral layers (the built pass)", 2, 0, nullptr},
                    EffectCase{"mode 7", 7, 0, "pcscreenfx_select_backbuffer"},
                    EffectCase{"no mode", 0, 0, "pcscreenfx_select_backbuffer"},
                    EffectCase{"camera flag 0x80", 6, 0x80, nullptr}, EffectCase{"camera flag 0x100", 3, 0x100, nullptr}));

TEST_F(XbworldTest, WithEffectsBuffersTheSensesViewClearsTheDestinationAlphaFirst) {
  XBWORLD_GAME_HOOKS hooks{};
  hooks.sensesState = [] { return 1; };
  // Static so that the hooks can reach it without captures, and cleared at once because it keeps
  // its contents if the test is run again in the same process.
  static std::vector<std::string> drawn;
  drawn.clear();
  hooks.securityDrawViewCones = [] { drawn.push_back("security"); };
  hooks.roomDrawViewCones = [] { drawn.push_back("rooms"); };
  hooks.drawNpcViewCones = [] { drawn.push_back("npcs"); };
  hooks.screenfxDrawSensesView = [](CAMERA*, float vision) { drawn.push_back("overlay " + std::to_string(vision)); };
  xbworldSetGameHooks(hooks);
  gCurrentCamera = camera_;
  gUseEffectsBuffers = 1;
  const float vision = gSensesVision;
  gSensesVision = 0.5f;
  const uint32_t before = gPrimVertexBuffer->writeCount;
  std::vector<Recorded> calls = pass();
  EXPECT_EQ(drawn, (std::vector<std::string>{"security", "rooms", "overlay " + std::to_string(0.5f)}));
  // The senses view's composition first wrote its two copy quads through the effects buffers;
  // then the fan of four vertices at depth 1 in colour 0, drawn as two triangles with shader
  // 135, between the alpha-only and the all-channel colour writes.
  ASSERT_EQ(gPrimVertexBuffer->writeCount, before + 8 + 4);
  // The write pointer stands just past the last vertex, so four back is the start of the fan.
  const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 4;
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, corners[i][0]);
    EXPECT_EQ(v[i].y, corners[i][1]);
    EXPECT_EQ(v[i].z, 1.0f);
    EXPECT_EQ(v[i].colour, 0u);
  }
  const auto prims = only(calls, "drawPrim");
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].args[0], 6u);
  // The fan starts after the eight vertices of the copies; the last argument counts triangles, not
  // vertices: four vertices in a fan make 2.
  EXPECT_EQ(prims[0].args[1], before + 8);
  EXPECT_EQ(prims[0].args[2], 2u);
  std::vector<std::string> order;
  for (const Recorded& r : calls) {
    if (r.name == "colourWrites") order.push_back("writes" + std::to_string(r.args[0]));
    if (r.name == "shader") order.push_back("shader" + std::to_string(r.args[0]));
    if (r.name == "drawPrim") order.push_back("fan");
  }
  EXPECT_TRUE(calledInOrder(order, {"writes8", "shader135", "fan", "writes15"}));
  // The NPC cones join while "Show NPC View Cones" is on.
  drawn.clear();
  gShowNpcViewCones = 1;
  gRenderListPtr = gRenderLists[gOtherRenderList].main;
  pass();
  gShowNpcViewCones = 0;
  EXPECT_EQ(drawn, (std::vector<std::string>{"security", "rooms", "npcs", "overlay " + std::to_string(0.5f)}));
  gSensesVision = vision;
}

// ---- the lists of the pass ----

TEST_F(XbworldTest, ASnowCoveredObjectIsDrawnTwiceAndAnEleventhFails) {
  SCENE_OBJECT* o = object(model(XBWORLD_MODEL_SNOW));
  const std::vector<Recorded> calls = pass();
  std::vector<RL_WORD> masks;
  // Two opaque draws of one object: layer 0x40 first, then the snow layer, 0x20, in a second step.
  for (const Recorded& r : only(calls, "opaque")) masks.push_back(r.args[1]);
  EXPECT_EQ(masks, (std::vector<RL_WORD>{0x40, 0x20}));
  EXPECT_EQ(drawnObjects(calls), (std::vector<SCENE_OBJECT*>{o, o}));
  // The snow layer lies between depth bias 12 and 0.
  std::vector<std::string> order;
  // The labels print the masks in decimal, so 0x40 reads as opaque64 and 0x20 as opaque32 in the
  // expected order.
  for (const Recorded& r : calls) {
    if (r.name == "depthBias") order.push_back("bias" + std::to_string(r.args[0]));
    if (r.name == "opaque") order.push_back("opaque" + std::to_string(r.args[1]));
  }
  EXPECT_TRUE(calledInOrder(order, {"opaque64", "bias12", "opaque32", "bias0"}));

  // With the object above already in the scene, adding as many as the list holds makes one too
  // many.
  for (int i = 0; i < XBWORLD_SNOW_OBJECTS; ++i) object(model(XBWORLD_MODEL_SNOW));
  gRenderListPtr = gRenderLists[gOtherRenderList].main;
  EXPECT_FATAL(xbworld_draw_camera(scene_, camera_), "Too many snow objects");
  // The fatal error leaves the pass partway through, so the clip depth is set back to 0 by hand
  // for the teardown and later tests.
  gFrustrumClipDepth = 0;
}

TEST_F(XbworldTest, OverlayCharactersBeyondTwentyReplaceTheLast) {
  gCurrentCamera = camera_;
  scene_->flags |= SCENE_HAS_OVERLAY;
  MODEL* m = model(MODEL_FLAG_SKINNED);
  std::vector<SCENE_OBJECT*> made;
  for (int i = 0; i < 21; ++i) {
    made.push_back(object(m));
    made.back()->flags |= OBJECT_OVERLAY;
  }
  SCENE_OBJECT* plain = object(model(0));
  const std::vector<Recorded> calls = pass();
  // The plain object is drawn in the walk with pass 2; the overlay characters after the
  // final-blend override.
  std::vector<SCENE_OBJECT*> afterOverride;
  bool on = false;
  // The override is on between the call with 1 and the call with 0; objects whose matrices are
  // recorded in that span are the overlay draws.
  for (const Recorded& r : calls) {
    if (r.name == "blendOverride") on = r.args[0] == 1;
    if (on && r.name == "objectMatrices") afterOverride.push_back(reinterpret_cast<SCENE_OBJECT*>(uintptr_t(r.args[0])));
  }
  ASSERT_EQ(afterOverride.size(), 20u);
  // The scene's walk order decides the first twenty met; the twenty-first met takes the last place.
  std::vector<SCENE_OBJECT*> walk;
  for (SCENE_OBJECT* o = scene_->objects; o; o = o->next)
    if (o->flags & OBJECT_OVERLAY) walk.push_back(o);
  // With 21 met, the first 19 keep their places. The twentieth, walk[19], held the last place and
  // loses it to walk[20], so the list stays at 20 and nothing is written past its end.
  std::vector<SCENE_OBJECT*> expected(walk.begin(), walk.begin() + 19);
  expected.push_back(walk[20]);
  EXPECT_EQ(afterOverride, expected);
  EXPECT_EQ(std::count(afterOverride.begin(), afterOverride.end(), plain), 0);
  const auto overrides = only(calls, "blendOverride");
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides[1].args[0], 0u);
  scene_->flags &= ~SCENE_HAS_OVERLAY;
}

TEST_F(XbworldTest, HalosAreSortedIntoTheCamerasTableWithTheirColours) {
  // Colours in 32768ths, so that their low bytes are exact: red 100, green 64, blue 0, alpha 127.
  const float k = 1.0f / 32768.0f;
  // The second halo differs from the first in place and size alone, so each square can be told by
  // its x. The third names a bone the one-bone model does not have and must be left out, which is
  // why two records are expected from three halos.
  const std::vector<HaloSpec> halos = {{0, 0, -5, 0.5f, 100 * k, 64 * k, 0, 127 * k, 0, 0},
                                       {1, 0, -5, 0.25f, 100 * k, 64 * k, 0, 127 * k, 0, 0},
                                       {0, 0, -5, 1.0f, 1, 1, 1, 1, 9, 0}};  // bone 9 is not the model's
  MODEL* m = model(0, {1}, {}, 1, halos);
  CXBPackedResource textures;
  textures.textures = new IDirect3DTexture8*[1]{nullptr};
  textures.textureCount = 1;
  m->resource = &textures;
  SCENE_OBJECT* o = object(m);
  ASSERT_NE(o->boneMatrices[gPrevMatrixBuffer & 1], nullptr);
  // An identity bone leaves the halo's offsets as world positions. It is written to the previous
  // frame's matrices, because that is the buffer the pass draws from.
  xmathIdentityMatrix(&o->boneMatrices[gPrevMatrixBuffer & 1][0]);
  const uint32_t before = gPrimVertexBuffer->writeCount;
  pass();
  int records = 0;
  for (ORDERED_PRIM* p = render_list_camera_lists(camera_)->ordered[gOtherRenderList]; p; p = p->next) ++records;
  EXPECT_EQ(records, 2);
  // Two strips of four vertices: camera-facing squares of half size r at the negated view z. The
  // camera at the origin looks down -z, so its view turns x and z around.
  ASSERT_EQ(gPrimVertexBuffer->writeCount, before + 8);
  const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 8;
  EXPECT_FLOAT_EQ(v[0].x, -0.5f);
  EXPECT_FLOAT_EQ(v[0].y, -0.5f);
  EXPECT_FLOAT_EQ(v[3].x, 0.5f);
  EXPECT_FLOAT_EQ(v[3].y, 0.5f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i].z, -5.0f);
  // The second halo's x of 1 turns to -1 in the view; half a size of 0.25 either side gives -1.25
  // and -0.75.
  EXPECT_FLOAT_EQ(v[4].x, -1.25f);
  EXPECT_FLOAT_EQ(v[7].x, -0.75f);
  // Halo colour x 32768, doubled for the device.
  EXPECT_EQ(v[0].colour, 0xFEC88000u);

  // Tinted by the object's colour: object colour x halo colour x 256, alpha x 256 (0.99: 0).
  render_list_clear_camera_lists(camera_);
  o->flags |= XBWORLD_HALOS_TINTED;
  o->colour[0] = 64.0f;
  pass();
  const PRIM_VERTEX* t = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 8;
  // Red is 64 x 100/32768 x 256 = 50, doubled to 100 (64 in hex). Alpha is 127/32768 x 256 = 0.99,
  // which is cut to 0 before the doubling.
  EXPECT_EQ(t[0].colour, 0x00648000u);
  // The texture resource is a local of this test, so the model must drop it before it goes out of
  // scope.
  m->resource = nullptr;
}

// ---- monitors and the nested security-camera pass ----

class XbworldMonitors : public XbworldTest {
 protected:
  // The base set-up comes first because it provides the viewing camera that the security camera is
  // attached to. The security camera gets a scene of its own, so its pass draws different objects
  // from the outer one.
  void SetUp() override {
    XbworldTest::SetUp();
    securityScene_ = worldCreateScene(nullptr);
    security_ = addCamera(securityScene_);
    security_->flags |= CAMERA_IS_SECURITY;
    camera_->securityCamera = security_;
    // Section 0 is an ordinary one; sections 1 and 2 carry 0x10, which marks them as monitor
    // screens, and these are the numbers the tests expect to see drawn.
    monitor_ = object(model(0, {1, 0x10, 0x10}));
    // Gives the feed something to draw, marked as seen by the security camera's own bit.
    object(model(0), securityScene_, security_->viewBit);
  }
  SCENE* securityScene_ = nullptr;
  CAMERA* security_ = nullptr;
  SCENE_OBJECT* monitor_ = nullptr;
};

TEST_F(XbworldMonitors, ALiveFeedRecordsTheSecurityCamerasPassBeforeTheScreens) {
  gCurrentCamera = camera_;
  scene_->flags |= SCENE_HAS_OVERLAY;
  SCENE_OBJECT* overlay = object(model(MODEL_FLAG_SKINNED));
  overlay->flags |= OBJECT_OVERLAY;
  const std::vector<Recorded> calls = pass();
  const auto sprites = only(calls, "sprites");
  // Sprites are recorded once at the end of each camera's pass, so two of them mean two passes,
  // and their order shows that the nested pass finished first.
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].args[0], addr(security_));
  EXPECT_EQ(sprites[1].args[0], addr(camera_));
  const auto flags = only(calls, "sceneFlag");
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].args[0], 0u);
  // Without effects buffers a live feed's screens are not tinted outside the senses view.
  RL_WORD tint = 0xDEAD;
  // Stops at the first monitor section, which leaves the colour that was in force when that
  // section was drawn.
  for (const Recorded& r : calls) {
    if (r.name == "modulate") tint = r.args[0];
    if (r.name == "section") break;
  }
  EXPECT_EQ(tint, 0u);
  // The two monitor sections, after the nested pass.
  std::vector<RL_WORD> sections;
  for (const Recorded& r : only(calls, "section")) sections.push_back(r.args[2]);
  EXPECT_EQ(sections, (std::vector<RL_WORD>{1, 2}));
  EXPECT_TRUE(calledInOrder(names(calls), {"sprites", "sceneFlag", "section", "section", "blendOverride", "sprites"}));
  // The outer pass kept its own state through the nested one: its overlay character is still
  // drawn with the final-blend override.
  const auto overrides = only(calls, "blendOverride");
  ASSERT_EQ(overrides.size(), 2u);
  // The overlay character belongs to the outer scene. Had the nested pass reset the outer one's
  // list, it would be missing from the end of the draws.
  EXPECT_EQ(drawnObjects(calls).back(), overlay);
  scene_->flags &= ~SCENE_HAS_OVERLAY;
}

struct DeadFeed {
  const char* what;
  // Breaks one condition for a live feed after the fixture has built a working one, so each case
  // fails for its own reason alone.
  void (*spoil)(CAMERA* security);
};
class XbworldDeadFeed : public XbworldMonitors, public testing::WithParamInterface<DeadFeed> {};

TEST_P(XbworldDeadFeed, ShowsBlackMonitorsWithoutTheNestedPass) {
  GetParam().spoil(security_);
  const std::vector<Recorded> calls = pass();
  const auto flags = only(calls, "sceneFlag");
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].args[0], 1u);
  EXPECT_EQ(only(calls, "sprites").size(), 1u);
  // Black modulate colour (no effects buffers) before both monitor sections.
  bool black = false;
  int sections = 0;
  for (const Recorded& r : calls) {
    // Follows the latest colour, so a change between the two monitor sections would be caught at
    // the second.
    if (r.name == "modulate") black = r.args[0] == 0xFF000000u;
    if (r.name == "section") {
      EXPECT_TRUE(black);
      ++sections;
    }
  }
  EXPECT_EQ(sections, 2);
  // The dying case set this flag by hand; it comes off before the scenes are torn down.
  security_->flags &= ~CAMERA_DYING;
}

// The viewing camera is entry 0 of the visible cameras, so a count of 1 drops the security camera
// from the list, and clearing that entry's link is the case of a missing camera.
INSTANTIATE_TEST_SUITE_P(Cases, XbworldDeadFeed,
                         testing::Values(DeadFeed{"not visible", [](CAMERA*) { gVisibleCameraCount = 1; }},
                                         DeadFeed{"no object", [](CAMERA* s) { s->object = nullptr; }},
                                         DeadFeed{"dying", [](CAMERA* s) { s->flags |= 1u << 11; }},
                                         DeadFeed{"missing", [](CAMERA*) { gVisibleCameras[0]->securityCamera = nullptr; }}));

// ---- the animated-light constant ----

TEST_F(XbworldTest, TheAnimatedLightConstantIsRecordedWithItsModelNotSetAtOnce) {
  // The second light has no animated kind, so its 9 must not take a place in the constant: the
  // three others close up to 0.25, 0.5 and 0.75.
  const std::vector<LightSpec> lights = {{MODEL_LIGHT_PULSE, 0.25f}, {0, 9.0f}, {MODEL_LIGHT_BLINK, 0.5f},
                                         {MODEL_LIGHT_FLICKER, 0.75f}};
  MODEL* m = model(MODEL_FLAG_ANIMATED_LIGHTS, {1}, {}, 1, {}, lights);
  object(m);
  // Constants set on the device during set-up must not count; the loop below is about those set
  // while the pass records.
  d3d8host::clear_trace();
  const std::vector<Recorded> calls = pass();
  // Recording must leave this register alone on the device. A value set at once would be
  // overwritten by later models before the recorded draws run.
  for (const auto& c : d3d8host::calls_of("SetVertexShaderConstant")) EXPECT_NE(c.args[0], 34u);
  const auto constants = only(calls, "shaderConstant");
  ASSERT_EQ(constants.size(), 1u);
  EXPECT_EQ(constants[0].args[0], 34u);
  // A count of one register, that is, the four floats read below.
  EXPECT_EQ(constants[0].args[2], 1u);
  const auto* v = reinterpret_cast<const float*>(uintptr_t(constants[0].args[1]));
  EXPECT_EQ(v[0], 0.25f);
  EXPECT_EQ(v[1], 0.5f);
  EXPECT_EQ(v[2], 0.75f);
  EXPECT_EQ(v[3], 0.0f);  // a fourth animated record is missing
  EXPECT_TRUE(calledInOrder(names(calls), {"shaderConstant", "objectMatrices", "opaque"}));
  // The values live in the frame's heap, so what the device gets is what was recorded.
  const uint8_t* heap = gRenderLists[gOtherRenderList].heap;
  const auto* at = reinterpret_cast<const uint8_t*>(v);
  EXPECT_TRUE(at >= heap && at < heap + RL_HEAP_BYTES);
}

// ---- fade, captions, blob shadows ----

TEST_F(XbworldTest, AFullScreenFadeDrawsABlackQuadAtFullAlpha) {
  camera_->fadeLevel = 1.0f;
  const uint32_t before = gPrimVertexBuffer->writeCount;
  pass();
  ASSERT_EQ(gPrimVertexBuffer->writeCount, before + 4);
  const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 4;
  // A level of 1 gives full alpha, and with no colour asked for the quad is black.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, 0xFF000000u);
  EXPECT_NE(render_list_camera_lists(camera_)->overlay[gOtherRenderList], nullptr);
  // The second pass starts from an empty list and an empty overlay table, so the absence of a
  // record shows that a level of 0 queues nothing.
  gRenderListPtr = gRenderLists[gOtherRenderList].main;
  render_list_clear_camera_lists(camera_);
  camera_->fadeLevel = 0.0f;
  pass();
  EXPECT_EQ(render_list_camera_lists(camera_)->overlay[gOtherRenderList], nullptr);
}

// A script's fade to a colour covers the view in that colour; a plain fade out is black again.
TEST_F(XbworldTest, AFadeToAColourDrawsItsColourAndAPlainFadeIsBlackAgain) {
  struct Case {
    int32_t r, g, b;
    bool plainAfter;
    // The colour expected in the quad, with channels held to 0..255: 16, 32, 300 gives 10, 20, FF
    // in hex, and a red of -5 gives 00. The last case asks for white and then fades out plainly,
    // which must bring black back.
    uint32_t drawn;
  } cases[] = {{255, 0, 0, false, 0xFFFF0000u}, {16, 32, 300, false, 0xFF1020FFu}, {-5, 255, 0, false, 0xFF00FF00u},
               {255, 255, 255, true, 0xFF000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    cameraFadeToColour(camera_, c.r, c.g, c.b, 0.0f, 0);
    EXPECT_EQ(camera_->fadeLevel, 1.0f) << "a time of 0 covers at once";
    if (c.plainAfter) cameraFadeOut(camera_, 0.0f);
    // Taken anew for each case, since the count runs on from one pass to the next.
    const uint32_t before = gPrimVertexBuffer->writeCount;
    pass();
    ASSERT_EQ(gPrimVertexBuffer->writeCount, before + 4);
    const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - 4;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, c.drawn);
    gRenderListPtr = gRenderLists[gOtherRenderList].main;
    render_list_clear_camera_lists(camera_);
  }
  camera_->fadeLevel = 0.0f;
}

TEST_F(XbworldTest, CaptionLinesGoTheFrameTheWorldTimeReachesTheirEnd) {
  camera_->captionCount = 2;
  camera_->captionStart = 1.0f;
  camera_->captionEnd = 3.0f;
  camera_->captionFade = 0.5f;
  std::strcpy(camera_->captions[0], "one");
  std::strcpy(camera_->captions[1], "two");
  const float saved = gWorldTime;
  // Just short of the end at 3.0 both lines stay; at exactly 3.0 they go, so the end time itself
  // no longer belongs to the caption. The pass does the clearing, so the count changes only after
  // it has run.
  gWorldTime = 2.99f;
  pass();
  EXPECT_EQ(camera_->captionCount, 2);
  gRenderListPtr = gRenderLists[gOtherRenderList].main;
  gWorldTime = 3.0f;
  pass();
  EXPECT_EQ(camera_->captionCount, 0);
  gWorldTime = saved;
}

struct Segment {
  int32_t room;
  xmathVector start, end;
};
// The geometry hook has no captures, so the segments it is given and the code it returns are kept
// outside the test.
std::vector<Segment> gSegments;
int32_t gSegmentCode = 1;

TEST_F(XbworldTest, BlobShadowsLieWhereTheSegmentDownFromACharacterMeetsTheFloor) {
  XBWORLD_GAME_HOOKS hooks{};
  // Stands in for the room geometry: it notes the segment and reports a flat floor at height 1
  // straight below, with whatever code the case asks for. Hit and normal are filled in for each
  // code, so a refusal must come from the code itself.
  hooks.losTestRoomGeometry = [](int32_t room, const xmathVector* s, const xmathVector* e, xmathVector* hit,
                                 xmathVector* normal) {
    gSegments.push_back({room, *s, *e});
    *hit = {s->x, 1.0f, s->z};
    *normal = {0, 1, 0};
    return gSegmentCode;
  };
  xbworldSetGameHooks(hooks);
  MODEL* m = model(MODEL_FLAG_SKINNED);
  // An empty level that does no more than make the model one with a shadow; it is a local, so the
  // model's pointer is cleared at the end.
  LOD shadowLod;
  m->shadow = &shadowLod;
  SCENE_OBJECT* o = object(m);
  o->room = 3;
  xmathVector at{2, 4, 6};
  objectSetPosition(o, &at);
  const int32_t savedStart = gStartPoint;
  struct Case {
    int32_t detail, startPoint, code;
    bool shadow;
  } cases[] = {{1, 0, 1, true}, {2, 0, 1, false}, {1, 58, 1, false}, {1, 0, 0, false}, {1, 0, 3, false}};
  for (const Case& c : cases) {
    gShadowDetail = c.detail;
    gStartPoint = c.startPoint;
    gSegmentCode = c.code;
    gSegments.clear();
    gRenderListPtr = gRenderLists[gOtherRenderList].main;
    const uint32_t before = gPrimPools[gOtherRenderList].shadowCount;
    pass();
    // Compared as a difference, so that shadows counted by earlier passes do not matter.
    EXPECT_EQ(gPrimPools[gOtherRenderList].shadowCount - before, c.shadow ? 1u : 0u) << c.detail << c.startPoint;
    // With detail 2 or start point 58 no segment is expected. A code of 0 or 3 refuses the shadow
    // later, after the test of the floor, so one segment is still recorded.
    if (c.detail == 1 && c.startPoint != 58) {
      ASSERT_EQ(gSegments.size(), 1u);
      EXPECT_EQ(gSegments[0].room, 3);
      // The character stands at height 4: the segment starts half a unit above it, at 4.5, and
      // runs 10 units down to -5.5, with x unchanged.
      EXPECT_FLOAT_EQ(gSegments[0].start.y, 4.5f);
      EXPECT_FLOAT_EQ(gSegments[0].end.y, -5.5f);
      EXPECT_FLOAT_EQ(gSegments[0].end.x, 2.0f);
    }
  }
  gStartPoint = savedStart;
  m->shadow = nullptr;
}

}  // namespace
