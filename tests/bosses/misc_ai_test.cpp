// The small mission objects in the boss world: coolant points, watched boxes, the incendiary
// device, spinning lights, the footprint trail, curve riders, scenery, shakes, kill volumes,
// spawners and stalactites, made by the script rows and the mission's placed records and run by
// the game's own frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bosses/boss_world.h"
#include "bosses/drulmak_arena.h"
#include "bosses/misc_ai.h"
#include "bosses/miscboss.h"
#include "ai/weapons.h"
#include "voiddroidmodels.h"
#include "ai/harek.h"
#include "ai/height.h"
#include "core/inputxb.h"
#include "bosses/setpieces.h"
#include "camera/dcam.h"
#include "collision/objcoll.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/missionplace.h"
#include "miscaiwriter.h"
#include "naviwriter.h"
#include "psys/gobj.h"
#include "psys/misceffects.h"
#include "psys/screenfx.h"
#include "psys/senses.h"
#include "psys/shockwave.h"
#include "render/text.h"
#include "support/fatal.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

// Builds a small mission in a MissionWriter, turns it into a running world with begin(), then
// drives it with script rows and with frames. Record indices (placed entries, triggers, boxes) are
// taken from the writer while it is filled and resolved to live objects only after begin(), so
// whatever a test needs has to be in the writer before that call.
class MiscAi : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    // The order of this list matters, because the scenery test finds the lamp as models[6], its
    // place in this loop. New models go after "lamp.mdl" or that index has to follow.
    for (const char* n : {"device.mdl", "light.mdl", "crate.mdl", "wheel.mdl", "fan_on.mdl", "fan_still.mdl", "lamp.mdl"})
      own(toollib::miscPropModelSpec(n), true);
    for (const toollib::ModelSpec& s : toollib::spikeModelSpecs()) own(s, true);
  }
  void TearDown() override {
    // The pad is a global that outlives the fixture. A senses button left held by sensesOn() would
    // carry over into the next test.
    gPad.held &= ~uint64_t(BTN_SENSES);
    footprintFreeBanks();  // the hero's footprints lie in this test's rooms
    BossWorld::TearDown();
    // The models go last, because the scene holds plain pointers to them until the base class has
    // torn the world down.
    models.clear();
  }
  void own(const toollib::ModelSpec& spec, bool withAnimation) {
    // Each model sits behind its own unique_ptr so that its address stays put when the vector
    // grows; list() below hands out that address.
    models.push_back(std::make_unique<scene_test::OwnedModel>(spec));
    if (withAnimation) {
      toollib::AnimSpec a = toollib::spikeAnimSpec();
      // The animation is named after the model with a "0" appended, so "fan_on.mdl" gets
      // "fan_on.mdl0".
      a.name = spec.name + "0";
      models.back()->add(a);
    }
    list(&models.back()->model);
  }
  // The corridor with an empty script (run by the triggers) as script 0.
  MissionWriter mission() {
    MissionWriter m = corridor();
    // Script 0 has to exist before any trigger is added, since the triggers here name it as the
    // script to run. Scripts added by the tests therefore start at index 1.
    m.addScript(ScriptAsm().ret());
    return m;
  }
  // A trigger of the type on a mission object that fires up to 100 times; answers its index.
  static int32_t counted(MissionWriter& m, int32_t object, int32_t type) {
    // The 100 is the firing budget that firings() subtracts from, so the two numbers have to
    // change together.
    m.triggers.push_back({{MT_OBJECT, object}, 0, type, {}, 2, 100, -1});
    return int32_t(m.triggers.size() - 1);
  }
  static int32_t firings(int32_t trigger) {
    // The 16-bit value at offset 28 of the trigger's record is what is left of its budget. After
    // two firings it holds 98 and the answer is 2.
    return 100 - missionI16(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, trigger)) + 28);
  }
  // What the mission start and the group build do with the records: the set pieces forgotten,
  // the watched boxes registered, the placed objects and items made.
  void begin(const MissionWriter& m) {
    // The mission has to be running first: every step below reads its tables or rooms through
    // gMissionRoot and gRoomTable.
    start(m);
    screenfxInitCrystalShapes();  // the level's init
    footprintFreeBanks();
    // This forgets the set pieces of the mission before, so it has to come ahead of the box
    // registration below, which would otherwise be wiped out again.
    miscAiMissionStart();
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_BBOX].count; ++i)
      miscObjectRegisterBox(test_support::missionRecordAddress(MT_BBOX, int32_t(i)));
    dcamMeasureAllCurves();
    // The slots of the placed records are reset before the objects are created, so that
    // placedObject() finds this mission's objects and not pointers from an earlier one.
    Mission_ResetPlacedRecords();
    Mission_CreatePlacedObjects(Mission_GetRoomLevelGroup(0));
    // Items are made for the corridor's rooms 0 and 1 only. The pit, room 2, gets none, so a
    // pickup placed there would not appear.
    for (int32_t room = 0; room < 2; ++room) {
      const uint32_t r = uint32_t(missionRecord(gMissionRoot, MT_ROOM, room));
      // Offset 64 of a room's record holds its number of items and offset 60 the pointer to them;
      // a room with none is skipped so that its pointer is not followed.
      const int32_t count = missionI32(gMissionRoot, r + 64);
      if (count > 0) Mission_CreateGPIs(gRoomTable[room], missionAddress(gMissionRoot, missionPointer(gMissionRoot, r + 60)), count);
    }
  }
  void runScript(int32_t script) {
    // The script is started and the executor stepped once right here, so a row has done its work
    // when this returns, before the next frame. A failed start leaves only this helper and not the
    // calling test.
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
  }
  static LEVEL_OBJECT* placedObject(const MissionWriter& m, int32_t entry) {
    // Goes from the placed entry to its mission object and then to the slot where the created
    // object is kept. The answer is null both when there is no slot and when nothing was made in
    // it, so callers check it.
    LEVEL_OBJECT** slot = Mission_CreatedSlot(object(m.placed[size_t(entry)].object));
    return slot ? *slot : nullptr;
  }
  // A guard at the point (a character with collision, which the boxes watch).
  static int32_t addGuard(MissionWriter& m, float x, float z) {
    const int32_t type = m.addCharacterType("grunt", toollib::guardType());
    // The number of characters so far makes the name unique, and x picks the room: below 10 is
    // room 0, the rest room 1.
    return m.addCharacter("guard" + std::to_string(m.characters.size()), type, x, 0, z, x < 10 ? 0 : 1);
  }
  // The creature's pit: room 2, x 30..40, its floor at the arena's height (the mission gives it
  // as room 2 of group 0).
  void makePit(MissionWriter& m) {
    // Must run before begin(), and before other rooms are added: the record has to land at index 2
    // to match the room number given to roomCreate below.
    m.rooms.push_back({"pit", 0});
    toollib::NaviFloorPlan plan;
    // Ten rows of ten open cells starting at (30, -5) cover x 30..40 and z -5..5, the same extent
    // as the mesh below.
    plan.rows.assign(10, std::string(10, '.'));
    plan.x0 = 30.0f, plan.z0 = -5.0f, plan.y0 = STALACTITE_ARENA_FLOOR;
    toollib::RoomModelSpec spec;
    spec.meshMin = {30, STALACTITE_ARENA_FLOOR - 1.0f, -5};
    spec.meshMax = {40, STALACTITE_ARENA_FLOOR + 8.0f, 5};
    spec.navi = toollib::naviFromFloorPlan(plan);
    roomModel("pit", spec);
    ASSERT_NE(roomCreate(&scene, "pit", 0, 2), nullptr);
  }
  // The boss world has no device and so no frame vertex buffers for the shockwave's rings: its
  // cameras are kept from drawing the world (marked as drawn through monitors only).
  void camerasDrawNothing() {
    // Marks only the cameras in the list at this moment, so it is called after begin().
    for (CAMERA* c = scene.cameras; c; c = c->next) c->flags |= 0x8000u;
  }
  // The hero stands in the pit at x (pinned no more).
  void heroInPit(float x) {
    // A pinned hero is put back at his corridor spot by the frames, which would undo the move
    // below.
    pinned = false;
    // Every placement matrix gets the new position; with one left behind, the hero would be in two
    // places depending on which matrix is read. Elements 12 to 14 are the translation.
    for (xmathMatrix& p : hero->sceneObject->placement) {
      p.m[12] = x, p.m[13] = STALACTITE_ARENA_FLOOR, p.m[14] = 0;
    }
    hero->sceneObject->room = 2;
    // The floor he stood on belongs to the corridor, so the pointer is dropped along with the move
    // to another room.
    hero->floor = nullptr;
  }
  // The hero holds his senses button: the view comes up over its frames.
  void sensesOn() {
    // Static because the hero's AI keeps the pointer after this helper returns and reads it in the
    // frames that follow.
    static const CONTROL_STATE kSensing = {"sensing", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1ull << 44};
    hero->ai->currentState = &kSensing;
    gPad.held |= BTN_SENSES;
    // The wait stops at the first frame where the view has left its off state, and at 120 frames
    // at the latest, so a view that does not come up fails the check below instead of hanging the
    // test.
    for (int f = 0; f < 120 && gSensesState == SENSES_OFF; ++f) frames(1);
    ASSERT_NE(gSensesState, SENSES_OFF);
  }
  // Looks for the text anywhere in the debug buffer. Tests set gDebugText[0] to 0 before the step
  // they check, so that an earlier message cannot satisfy it.
  static bool logged(const char* text) { return std::string(gDebugText).find(text) != std::string::npos; }
  std::vector<std::unique_ptr<scene_test::OwnedModel>> models;
};

// ---------------------------------------------------------------- coolant points

// A pipe at (5, 0.3, 0) of room 0 facing +z; its row runs from the start-up script.
struct Pipe {
  int32_t record, object, trigger;
};
// Adds the pipe, a trigger of type 18 on it and a script whose row makes it a coolant point. The
// script is the last one added, and callers run it as scripts.size() - 1, so no other script may
// be added between this call and that use.
Pipe addPipe(MissionWriter& m, float value, float parameter) {
  Pipe p;
  p.record = toollib::miscAiNamedObject(m, "pipe", {5, 0.3f, 0}, 0);
  p.object = m.records12[size_t(p.record)].object;
  m.triggers.push_back({{MT_OBJECT, p.object}, 0, 18, {}, 2, 100, -1});
  p.trigger = int32_t(m.triggers.size() - 1);
  m.addScript(ScriptAsm().record12(p.record).immf(value).immf(parameter).cs("CS_coolant").ret());
  return p;
}

// The pipe is at x 5, so a wheel at 8 is 3.0 away and one at 11 is 6.0 away. The far one also
// stands in room 1, as x is past 10.
struct WheelCase {
  const char* label;
  float wheelX;  // -1: no wheel
  bool wheelKilled;
};
class PipeWheel : public MiscAi, public ::testing::WithParamInterface<WheelCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, PipeWheel,
                         ::testing::Values(WheelCase{"no wheel", -1, false}, WheelCase{"a wheel 3.0 away", 8, true},
                                           WheelCase{"a wheel 6.0 away", 11, false}));
// Covers the chain from the hero's touch: the pipe starts to flow in the first frame, its trigger
// has fired by the second, and a wheel close enough is destroyed along with it. Without a wheel
// the pipe has to behave the same.
TEST_P(PipeWheel, APipePutOutFiresTheClawTriggerAndStartsTheCoolantWithOrWithoutAWheel) {
  const WheelCase& c = GetParam();
  {
    SCOPED_TRACE(c.label);
    MissionWriter m = mission();
    const Pipe p = addPipe(m, 3.0f, 1.0f);
    int32_t wheel = -1;
    if (c.wheelX >= 0) {
      m.modelClasses.push_back({"wheel.mdl", 10, 0, 0});
      // The wheel is set apart by the name "Hydrant Wheel" given to its model class, so the name
      // entry has to point at the class just added.
      m.modelClassNames.push_back({int32_t(m.modelClasses.size() - 1), "Hydrant Wheel", ""});
      m.placed.push_back({int32_t(m.modelClasses.size() - 1), m.addObject(c.wheelX, 0, 0, c.wheelX < 10 ? 0 : 1)});
      wheel = int32_t(m.placed.size() - 1);
    }
    begin(m);
    LEVEL_OBJECT* w = wheel >= 0 ? placedObject(m, wheel) : nullptr;
    if (wheel >= 0) {
      ASSERT_NE(w, nullptr);
    }
    runScript(int32_t(m.scripts.size() - 1));
    ASSERT_EQ(gCoolantCount, 1);
    // The hero stands 3.0 from the pipe for ten frames to show that time alone does not put it
    // out; the move to x 5 below is the only change before it flows.
    pinHero(2, 0);
    frames(10);
    EXPECT_EQ(gCoolants[0].state, COOLANT_BURNING) << "the hero is not at it";
    pinHero(5, 0);
    frames(1);
    EXPECT_EQ(gCoolants[0].state, COOLANT_FLOWING);
    frames(1);
    EXPECT_EQ(firings(p.trigger), 1) << "Object destroyed by claws";
    if (w) {
      // A wheel counts as killed either by having no health left or by carrying the destroyed bit,
      // so the check holds at whichever stage of its removal this frame finds it.
      EXPECT_EQ(w->health <= 0.0f || (w->linkWord & LOBJ_LINK_DESTROYED), c.wheelKilled);
    }
  }
}

// The flag is worked out anew each frame from where the hero stands, so the cases switch it on,
// off three times and on again with a single frame between them.
TEST_F(MiscAi, TheHeroInTheFlowRaisesTheCoolantFlagUntilTheFlowIsSpent) {
  MissionWriter m = mission();
  addPipe(m, 2.0f, 1.0f);
  begin(m);
  runScript(int32_t(m.scripts.size() - 1));
  pinHero(5, 0);
  frames(2);
  ASSERT_EQ(gCoolants[0].state, COOLANT_FLOWING);
  struct Case {
    // The pipe is at z 0 facing +z and its flow reaches 5.0, so z 2.5 and 4.0 lie inside, 6.5 past
    // the end and -2.0 behind. At x 7 he is 2.0 to the side.
    const char* label;
    float x, z;
    bool inFlow;
  } cases[] = {{"along the flow", 5, 2.5f, true}, {"beyond its 5.0", 5, 6.5f, false}, {"behind the pipe", 5, -2.0f, false},
               {"beside it", 7, 2.5f, false}, {"back in it", 5, 4.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    pinHero(c.x, c.z);
    frames(1);
    EXPECT_EQ((gWorldFlags & WORLD_FLAG_IN_COOLANT) != 0, c.inFlow);
  }
  // He stays in the path of the flow while it runs out, so the flag can only drop because the
  // coolant is spent. 130 frames are about 2.17 s, just over the 2.0 s given to the pipe.
  pinHero(5, 2.5f);
  frames(130);
  EXPECT_EQ(gCoolants[0].state, COOLANT_SPENT) << "2.0 s of coolant";
  EXPECT_FALSE(gWorldFlags & WORLD_FLAG_IN_COOLANT);
}

// A piloted droid made from a rat at x 8, facing -x: its gun's shots slope down to the floor past
// the pipe at (5, 0.3, 0). While it flies its shots put the pipes out, and the hero's touch does not.
class DroidPipe : public MiscAi {
 protected:
  void TearDown() override {
    // Lets go of the gun's trigger even when a failed check left the test early with the button
    // held.
    gPad.held = 0;
    MiscAi::TearDown();
  }
  // Builds the world with the droid already flying and its console idle. The hero waits at x 18,
  // well away from the pipe, so in the frames run here he cannot put it out.
  Pipe make() {
    models.push_back(std::make_unique<scene_test::OwnedModel>(toollib::voidDroidModelSpec()));
    for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) models.back()->add(a);
    list(&models.back()->model);
    MissionWriter m = mission();
    MissionWriter::Weapon gun("VOID_DROID_MACHINE_GUN", 5.0f);
    gun.shotsPerBurst = 200;
    gun.rateOfFire = 60.0f;
    m.weapons.push_back(gun);
    const Pipe p = addPipe(m, 3.0f, 1.0f);
    addRat(m, 8, 0);
    begin(m);
    // Has to follow begin(), because it reads the weapons of the running mission, among them the
    // gun added above.
    WepTypes_Init();  // as the mission start does: the shots take their speed and life
    runScript(int32_t(m.scripts.size() - 1));
    pinHero(18, 0);
    // The rat is the only character of this mission, so it is characters[0], and it has to exist
    // before the droid can be made from it.
    droid = miscbossCreateRemoteDroid(characters.at(0)->sceneObject, 0);
    // The console's greeting typed out before the gun is used.
    for (int i = 0; i < 2000 && gRemoteDroid && gRemoteDroid->ringRead != gRemoteDroid->ringWrite; ++i) frames(1);
    return p;
  }
  LEVEL_OBJECT* droid = nullptr;
};

// First 30 frames without firing show that the droid's presence changes nothing. Then the trigger
// is held until the pipe leaves its burning state, and the number of frames that took has to be
// under 30, half a second.
TEST_F(DroidPipe, TheDroidsShotPutsThePipeOutThroughTheFrames) {
  const Pipe p = make();
  ASSERT_NE(droid, nullptr);
  ASSERT_EQ(gCoolantCount, 1);
  frames(30);
  EXPECT_EQ(gCoolants[0].state, COOLANT_BURNING) << "no shot yet";
  int frame = 0;
  for (; frame < 120 && gCoolants[0].state == COOLANT_BURNING; ++frame) {
    gPad.held = 1ull << 29;  // the gun's trigger
    frames(1);
  }
  gPad.held = 0;
  EXPECT_EQ(gCoolants[0].state, COOLANT_FLOWING) << "put out by a shot";
  EXPECT_LT(frame, 30) << "the first shots cross the 3.0 to the pipe";
  frames(1);
  EXPECT_EQ(firings(p.trigger), 1) << "Object destroyed by claws";
}

// In the wheel test one frame at this same spot puts the pipe out. Here 30 frames do not, and the
// droid in flight is the difference.
TEST_F(DroidPipe, WhileTheDroidFliesTheHerosTouchDoesNotPutThePipeOut) {
  make();
  ASSERT_NE(droid, nullptr);
  pinHero(5, 0);  // touching the pipe, which would put it out were no droid flying
  frames(30);
  EXPECT_EQ(gCoolants[0].state, COOLANT_BURNING);
}

// Calls coolantCreate directly and on one object, which shows that the limit counts points and not
// pipes: the same object may hold every slot. Freeing the group empties them all, after which the
// row can make a point again.
TEST_F(MiscAi, ASixteenthCoolantIsRefusedAndAGroupsPointsAreFreed) {
  MissionWriter m = mission();
  const Pipe p = addPipe(m, 2.0f, 1.0f);
  begin(m);
  for (int i = 0; i < COOLANT_MAX; ++i) ASSERT_EQ(coolantCreate(object(p.object), 2.0f, 1.0f), 1) << i;
  gDebugText[0] = 0;
  EXPECT_EQ(coolantCreate(object(p.object), 2.0f, 1.0f), 0);
  EXPECT_TRUE(logged("Too many coolants")) << gDebugText;
  EXPECT_EQ(gCoolantCount, COOLANT_MAX);
  miscAiStopCoolants(Mission_GetRoomLevelGroup(0));
  EXPECT_EQ(gCoolantCount, 0) << "the points of the unloaded group are freed";
  // The row's script has not run before this, as begin() does not start it, so the one point
  // counted below comes from this call.
  runScript(int32_t(m.scripts.size() - 1));
  EXPECT_EQ(gCoolantCount, 1) << "the row makes one again";
}

// ---------------------------------------------------------------- watched boxes

TEST_F(MiscAi, ABoxTellsWhoEntersAndLeavesAndIgnoresAFifthAndTheDead) {
  // Six guards wait at x 1, outside the box, at z -4 to 1. They are moved in and out by hand, and
  // the budgets of the two triggers tell what the box noticed.
  MissionWriter m = mission();
  const int32_t box = toollib::miscAiNamedBox(m, "watch", {5, 1, 0}, {2, 2, 2}, 0);
  const int32_t entered = counted(m, m.boxes[size_t(box)].subject, 35);
  const int32_t exited = counted(m, m.boxes[size_t(box)].subject, 36);
  for (int i = 0; i < 6; ++i) addGuard(m, 1.0f, -4.0f + float(i));
  begin(m);
  ASSERT_EQ(gCubeTargetCount, 1);
  frames(2);
  EXPECT_EQ(firings(entered), 0);
  place(characters[0], 5, 0);
  frames(1);
  EXPECT_EQ(firings(entered), 1);
  place(characters[0], 1, -4);
  frames(1);
  EXPECT_EQ(firings(exited), 1);
  // Five walk in: four are tracked, the fifth fires nothing and is logged once.
  gDebugText[0] = 0;
  // They stand at x 4.0, 4.4, 4.8, 5.2 and 5.6, all inside. The count of entries was 1 before, so
  // four tracked guards bring it to 5, and 6 would mean that the fifth was let in.
  for (int i = 0; i < 5; ++i) place(characters[size_t(i)], 4.0f + 0.4f * float(i), 0.5f);
  frames(3);
  EXPECT_EQ(firings(entered), 5);
  EXPECT_EQ(gCubeTargets[0].count, 4);
  EXPECT_TRUE(logged("NPC CUBE TAR")) << gDebugText;
  // The buffer is cleared while the fifth guard is still inside, so a message written again in
  // each frame would show up here.
  gDebugText[0] = 0;
  frames(3);
  EXPECT_FALSE(logged("NPC CUBE TAR")) << "once";
  // A tracked character dies: it leaves without a trigger, and the fifth takes its place.
  LEVEL_OBJECT* dead = gCubeTargets[0].tracked[0];
  // Starting the body timer makes the guard a dead one. The box lets go of him in the next frame
  // and fills the freed place only in the frame after, which is why the count is 3 between the two
  // checks.
  levelObjectStartBodyTimer(dead, 5.0f, 1, 0);
  frames(1);
  EXPECT_EQ(firings(exited), 1) << "no exit for the dead";
  EXPECT_EQ(gCubeTargets[0].count, 3);
  frames(1);
  EXPECT_EQ(firings(entered), 6) << "the fifth is tracked from the next frame";
  for (int i = 0; i < 4; ++i) EXPECT_NE(gCubeTargets[0].tracked[i], dead);
}

// ---------------------------------------------------------------- the incendiary device

TEST_F(MiscAi, AHitDeviceArmsPulsesGreenAndWatchesFromTheNextBottomAfter3point5Seconds) {
  // Follows the device from its first hit to the armed mode and reads the pulse off the colour of
  // its scene object: channel 0 is red and channel 1 green.
  MissionWriter m = mission();
  const int32_t entry = toollib::miscAiPickup(m, 32, "device.mdl", {5, 0, 0}, 0);
  begin(m);
  LEVEL_OBJECT* d = placedObject(m, entry);
  ASSERT_NE(d, nullptr);
  INCENDIARY_DEVICE* rec = incendiaryDeviceOf(d);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->mode, DEVICE_DORMANT);
  EXPECT_TRUE(d->flags & 0x40000000u);
  frames(5);
  EXPECT_EQ(rec->mode, DEVICE_DORMANT) << "nothing near wakes a dormant one";
  // A shot's impact calls the struck object's hit callback.
  textClearMessages();
  // Calls the callback directly in place of firing a shot. The bit 0x40000000 checked around it is
  // set while the device is dormant and cleared once it arms.
  d->onHit(d);
  EXPECT_EQ(rec->mode, DEVICE_ARMING);
  EXPECT_FALSE(d->flags & 0x40000000u);
  EXPECT_EQ(textQueuedMessages() + (textCurrentMessage().showing ? 1 : 0) >= 1, true);
  frames(1);
  EXPECT_STREQ(textCurrentMessage().lines[0], "Device Activated");
  d->onHit(d);
  EXPECT_EQ(rec->mode, DEVICE_ARMING) << "a second hit does nothing";
  int armedAt = -1;
  float greenMax = 0, redMax = 0;
  // 3.5 s are 210 frames, and the mode changes only at a bottom of the pulse. A pulse of 0.64 s
  // lasts about 38 frames, hence the 40 frames of slack. The second hit above must not start the
  // time over, or the upper bound would be at risk.
  for (int f = 1; f <= 300 && armedAt < 0; ++f) {
    frames(1);
    greenMax = std::fmax(greenMax, d->sceneObject->colour[1]);
    redMax = std::fmax(redMax, d->sceneObject->colour[0]);
    if (rec->mode == DEVICE_ARMED) armedAt = f;
  }
  EXPECT_GE(armedAt, 210) << "3.5 s of pulse";
  EXPECT_LE(armedAt, 210 + 40) << "the next bottom of a pulse of 0.64 s";
  EXPECT_GT(greenMax, 100.0f);
  EXPECT_EQ(redMax, 0.0f) << "green while arming";
  frames(1);
  EXPECT_GT(d->sceneObject->colour[0], 100.0f) << "red once armed";
}

// A stride of 0.03 a frame is 1.8 units a second and one of 0.2 is 12. The first at 3.0 does not
// ring the device and the second at 7.0 does, so it is speed that widens the range from 2 to 8.
struct RingCase {
  const char* label;
  float distance, stride;  // stride: units a frame across the device
  bool rings;
};
class DeviceRing : public MiscAi, public ::testing::WithParamInterface<RingCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, DeviceRing,
                         ::testing::Values(RingCase{"standing at 1.5", 1.5f, 0, true},
                                           RingCase{"standing at 3.0", 3.0f, 0, false},
                                           RingCase{"walking at 3.0", 3.0f, 0.03f, false},
                                           RingCase{"running at 7.0", 7.0f, 0.2f, true},
                                           RingCase{"running at 9.0", 9.0f, 0.2f, false}));
// The guard is placed by hand each frame, so his speed is just the change in position from frame
// to frame. With no stride he stays at z -1, which puts the 1.5 case about 1.8 from the device,
// still within 2.
TEST_P(DeviceRing, AnArmedDeviceRingsForAStillCharacterWithin2AndARunnerWithin8) {
  const RingCase& c = GetParam();
  {
    SCOPED_TRACE(c.label);
    MissionWriter m = mission();
    const int32_t entry = toollib::miscAiPickup(m, 32, "device.mdl", {2, 0, 0}, 0);
    addGuard(m, 2.0f + c.distance, -4.5f);
    begin(m);
    LEVEL_OBJECT* d = placedObject(m, entry);
    ASSERT_NE(d, nullptr);
    // The hero is kept about 17 units away, so that the guard is the only one near enough to set
    // the device off.
    pinHero(19, 4.5f);  // far off in the next room
    // Skips the arming time, which the test above covers, so that ringing can begin at once.
    incendiaryDeviceSetMode(d, DEVICE_ARMED);
    int rangAt = -1;
    float z = -1.0f, step = c.stride;
    for (int f = 0; f < 300 && rangAt < 0; ++f) {
      place(characters[0], 2.0f + c.distance, z);
      z += step;
      if (z > 1.0f || z < -1.0f) step = -step;  // back and forth
      frames(1);
      if (incendiaryDeviceOf(d) && incendiaryDeviceOf(d)->mode == DEVICE_RINGING) rangAt = f;
    }
    EXPECT_EQ(rangAt >= 0, c.rings);
    if (c.rings) {
      // It goes off at the first bottom of its pulse after 1.2 s.
      const uint32_t dying = d->stateFlags;
      // 1.2 s are 72 frames, so after 70 the device has to be whole. The 20 frames that follow
      // bring the total to 90 and leave 18 for the pulse to reach its bottom.
      frames(70);
      EXPECT_GT(d->health, 0.0f) << "not before 1.2 s";
      (void)dying;
      frames(20);
      EXPECT_LE(d->health, 0.0f) << "gone off";
    }
  }
}

// One script holds both rows: CS_idc sets the mode of the one device it names, while CS_idc_global
// sets the near and far ranges, which are globals and so apply to every device.
TEST_F(MiscAi, TheDeviceRowsSetAModeAndTheRanges) {
  MissionWriter m = mission();
  const int32_t entry = toollib::miscAiPickup(m, 32, "device.mdl", {2, 0, 0}, 0);
  const int32_t s = m.addScript(ScriptAsm().placed(entry).imm(3).cs("CS_idc").immf(1.0f).immf(5.0f).cs("CS_idc_global").ret());
  begin(m);
  runScript(s);
  LEVEL_OBJECT* d = placedObject(m, entry);
  ASSERT_NE(incendiaryDeviceOf(d), nullptr);
  EXPECT_EQ(incendiaryDeviceOf(d)->mode, DEVICE_MODE_3);
  EXPECT_FLOAT_EQ(gDeviceNear, 1.0f);
  EXPECT_FLOAT_EQ(gDeviceFar, 5.0f);
  // The row changes only the mode; the colour follows when a frame updates the device.
  frames(1);
  EXPECT_FLOAT_EQ(d->sceneObject->colour[2], 128.0f) << "blue in mode 3";
}

// ---------------------------------------------------------------- spinning lights

TEST_F(MiscAi, ASpinningLightSwitchedOffSlowsSmoothlyAndStops) {
  MissionWriter m = mission();
  const int32_t entry = toollib::miscAiPickup(m, 34, "light.mdl", {3, 0, 0}, 0);
  // After the light the row takes its speed, whether to apply it at once, the colour set, whether
  // it follows its room, and whether it is on. This one ramps up to 0.2 with set 1.
  const int32_t on = m.addScript(ScriptAsm().placed(entry).immf(0.2f).imm(0).imm(1).imm(0).imm(1).cs("CS_abc").ret());
  const int32_t off = m.addScript(ScriptAsm().placed(entry).imm(0).cs("CS_ab_onoff").ret());
  begin(m);
  LEVEL_OBJECT* l = placedObject(m, entry);
  SPIN_LIGHT* s = spinLightOf(l);
  ASSERT_NE(s, nullptr);
  frames(2);
  EXPECT_EQ(s->value, 0.0f) << "off by default";
  EXPECT_FLOAT_EQ(l->sceneObject->colour[0], 48.0f) << "set 4's off colour";
  runScript(on);
  frames(1);
  EXPECT_GT(s->value, 0.0f);
  EXPECT_LT(s->value, 0.2f) << "it ramps up";
  frames(600);
  EXPECT_NEAR(s->value, 0.2f, 1e-3f);
  EXPECT_FLOAT_EQ(l->sceneObject->colour[1], 160.0f) << "set 1's on colour";
  runScript(off);
  // Checks each of the 900 frames: the speed may not rise, and no single frame may take off 0.01
  // or more. From 0.2 the slowing therefore has to spread over more than 20 frames.
  float last = s->value, biggestStep = 0;
  for (int f = 0; f < 900; ++f) {
    frames(1);
    EXPECT_LE(s->value, last + 1e-6f) << f;
    biggestStep = std::fmax(biggestStep, last - s->value);
    last = s->value;
  }
  EXPECT_LT(biggestStep, 0.01f) << "no jump";
  EXPECT_NEAR(s->value, 0.0f, 1e-4f);
  // The angle is compared as well as the speed, because a tiny speed left over would pass the
  // tolerance above and still turn the light.
  const float angle = s->angle;
  frames(10);
  EXPECT_NEAR(s->angle, angle, 1e-4f) << "stopped";
  EXPECT_FLOAT_EQ(l->sceneObject->colour[1], 32.0f) << "set 1's off colour";
}

TEST_F(MiscAi, AtOnceASpeedAppliesWithoutARampAndAnAutomaticLightFollowsItsRoom) {
  MissionWriter m = mission();
  const int32_t entry = toollib::miscAiPickup(m, 34, "light.mdl", {3, 0, 0}, 0);
  const int32_t now = m.addScript(ScriptAsm().placed(entry).immf(0.3f).imm(1).imm(2).imm(0).imm(1).cs("CS_abc").ret());
  const int32_t automatic = m.addScript(ScriptAsm().placed(entry).immf(0.1f).imm(1).imm(0).imm(1).imm(0).cs("CS_abc").ret());
  begin(m);
  SPIN_LIGHT* s = spinLightOf(placedObject(m, entry));
  ASSERT_NE(s, nullptr);
  runScript(now);
  // Checked before any frame runs, so the speed must come from the row itself. The angle is
  // another matter: it changes only in a frame, by the speed scaled to sixtieths of a second.
  EXPECT_FLOAT_EQ(s->value, 0.3f);
  frames(1);
  EXPECT_FLOAT_EQ(s->value, 0.3f);
  EXPECT_NEAR(s->angle, 0.3f * gFrameTime * 60.0f, 1e-4f) << "turned a frame's worth";
  runScript(automatic);
  // The row passed 0 for on and 1 for following the room, so from here SPIN_ON is copied from the
  // room's flag in each frame, in both directions.
  gRoomTable[0]->flags &= uint16_t(~ROOM_FLAG_SPIN_LIGHTS);
  frames(1);
  EXPECT_FALSE(s->flags & SPIN_ON) << "its room's flag is clear";
  gRoomTable[0]->flags |= ROOM_FLAG_SPIN_LIGHTS;
  frames(1);
  EXPECT_TRUE(s->flags & SPIN_ON);
  gRoomTable[0]->flags &= uint16_t(~ROOM_FLAG_SPIN_LIGHTS);
}

// ---------------------------------------------------------------- the tracking trail

TEST_F(MiscAi, TrailsOf2To49PointsAreMadeAndOthersRefused) {
  // Tests both limits from either side: 1 and 50 points are refused, 2 and 49 accepted. A trail
  // has one segment fewer than it has points.
  MissionWriter m = mission();
  struct Case {
    int32_t points;
    bool made;
    int32_t segments;
  } cases[] = {{1, false, 0}, {2, true, 1}, {49, true, 48}, {50, false, 0}};
  std::vector<int32_t> routes;
  for (const Case& c : cases) routes.push_back(toollib::miscAiPointRow(m, c.points, 1.0f, 0.0f, 0.35f));
  begin(m);
  for (size_t i = 0; i < routes.size(); ++i) {
    SCOPED_TRACE(cases[i].points);
    gDebugText[0] = 0;
    EXPECT_EQ(miscObjectSetTracking(route(routes[i]), 1), cases[i].made ? 1 : 0);
    const TRACKING_TRAIL* t = miscAiTrailOf(route(routes[i]));
    EXPECT_EQ(t != nullptr, cases[i].made);
    if (t) {
      EXPECT_EQ(t->segmentCount, cases[i].segments);
    } else {
      EXPECT_TRUE(logged("Bad Tracking")) << gDebugText;
    }
  }
  // The 49 points run from room 0 into room 1: the segments past x 10 are room 1's.
  const TRACKING_TRAIL* t = miscAiTrailOf(route(routes[2]));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->segments[0].room, 0);
  EXPECT_EQ(t->segments[47].room, 1);
}

TEST_F(MiscAi, FootprintsAlternate0point2EitherSideInTheSensesView) {
  MissionWriter m = mission();
  const int32_t two = toollib::miscAiPointList(m, {{2, 0, 0}, {6, 0, 0}});
  // The row takes the route and whether its trail is on.
  const int32_t s = m.addScript(ScriptAsm().route(two).imm(1).cs("CS_tracking").ret());
  begin(m);
  runScript(s);
  // The hero stands beside the trail, 2.0 off its middle at x 4.
  pinHero(4, 2);
  frames(1);
  const TRAIL_FOOTPRINT* drawn = nullptr;
  EXPECT_EQ(miscAiDrawnTrailFootprints(&drawn), 0) << "the senses view is off";
  sensesOn();
  frames(1);
  const int32_t n = miscAiDrawnTrailFootprints(&drawn);
  ASSERT_EQ(n, 5) << "every 1.0 along 4.0";
  // The five prints lie at x 2, 3, 4, 5 and 6, both ends included. The trail runs along +x, and x
  // cross up is +z, so the even ones are moved to z 0.2 and the odd ones to -0.2. Each lies 0.015
  // above the floor.
  for (int32_t k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(drawn[k].centre.x, 2.0f + float(k), 1e-4f);
    EXPECT_NEAR(drawn[k].centre.z, k % 2 ? -0.2f : 0.2f, 1e-4f) << "direction x up first";
    EXPECT_NEAR(drawn[k].centre.y, 0.015f, 1e-3f);
  }
  // With the trail made, its row only sets its on flag.
  EXPECT_EQ(miscObjectSetTracking(route(two), 0), 1);
  frames(1);
  EXPECT_EQ(miscAiDrawnTrailFootprints(&drawn), 0) << "off";
}

TEST_F(MiscAi, ASegmentWithoutARoomAndAFootprintWithoutFloorAreLeftOut) {
  MissionWriter m = mission();
  // Adds a group that is not loaded with a room in it, so the mission has a record for room 2
  // while no such room exists in the world. The first trail below names that room.
  m.groups.push_back({"ghost", -1});
  m.rooms.push_back({"ghost", 1});  // room 2: of a group never loaded
  const int32_t nowhere = toollib::miscAiPointList(m, {{2, 0, 0}, {4, 0, 0}, {6, 0, 0}}, 2);
  // The floor ends at z 5. Of the prints at x 2, 3 and 4, the first and third move to z 5.1 and
  // find no floor, while the second moves to 4.7 and is drawn.
  const int32_t edge = toollib::miscAiPointList(m, {{2, 0, 4.9f}, {4, 0, 4.9f}});
  begin(m);
  gDebugText[0] = 0;
  // The trail is made even though none of its segments has a room: the answer is 1 and it holds no
  // segments. It goes away only when the frames below run.
  EXPECT_EQ(miscObjectSetTracking(route(nowhere), 1), 1);
  EXPECT_TRUE(logged("WTP")) << gDebugText;
  EXPECT_EQ(miscAiTrailOf(route(nowhere))->segmentCount, 0);
  ASSERT_EQ(miscObjectSetTracking(route(edge), 1), 1);
  pinHero(3, 3);
  // The capture starts before the senses view comes up, since the prints are first placed in those
  // frames and the message is written just once.
  testing::internal::CaptureStderr();
  sensesOn();
  frames(3);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("WTP: CELL"), std::string::npos);
  // The first and the last place of the text are the same, so it was written one time, although
  // two prints are left out in every frame.
  EXPECT_EQ(log.find("WTP: CELL"), log.rfind("WTP: CELL")) << "logged once";
  const TRAIL_FOOTPRINT* drawn = nullptr;
  const int32_t n = miscAiDrawnTrailFootprints(&drawn);
  EXPECT_EQ(n, 1) << "of 3, the two beyond the floor's edge are left out";
  for (int32_t k = 0; k < n; ++k) EXPECT_LT(drawn[k].centre.z, 5.0f);
  EXPECT_EQ(miscAiTrailOf(route(nowhere)), nullptr) << "a trail whose room is not loaded goes";
}

// ---------------------------------------------------------------- curve riders

TEST_F(MiscAi, AnObjectRidesItsCurveWaitsAndFiresEndOfPath) {
  // Runs a refused ride first, then a proper one, and last the row that puts the object on the
  // curve without a ride. The fifth value of CS_odc is the time of the ride, 2.0 s in the good row
  // and 0 in the refused one.
  MissionWriter m = mission();
  m.modelClasses.push_back({"crate.mdl", 10, 0, 0});
  m.placed.push_back({int32_t(m.modelClasses.size() - 1), m.addObject(1, 0, 0, 0)});
  const int32_t entry = int32_t(m.placed.size() - 1);
  const int32_t curve = toollib::miscAiCurve(m, "ride", {2, 1, 0}, {8, 1, 0}, 0);
  const int32_t ride = m.addScript(ScriptAsm().placed(entry).dcam(curve).imm(0).imm(1).immf(2.0f).immf(0.5f).imm(0)
                                       .cs("CS_odc").ret());
  const int32_t none = m.addScript(ScriptAsm().placed(entry).dcam(curve).imm(0).imm(1).immf(0.0f).immf(0.5f).imm(0)
                                       .cs("CS_odc").ret());
  const int32_t snap = m.addScript(ScriptAsm().placed(entry).dcam(curve).immf(0.5f).cs("CS_snap_obj_curve").ret());
  begin(m);
  LEVEL_OBJECT* o = placedObject(m, entry);
  ASSERT_NE(o, nullptr);
  gDebugText[0] = 0;
  runScript(none);
  EXPECT_TRUE(logged("ODC")) << "a ride of no time is refused";
  EXPECT_EQ(curveRideState(o), -1);
  runScript(ride);
  EXPECT_EQ(curveRideState(o), CURVE_RIDE_RISING);
  // Notes a state only when it differs from the last one seen, so the list gives the order of the
  // ride's states whatever number of frames each one takes.
  std::vector<int32_t> states{CURVE_RIDE_RISING};
  float maxX = 0;
  // Stops after 600 frames, 10 s, so that a ride that does not end fails on the list of states.
  for (int f = 0; f < 600 && curveRideState(o) != CURVE_RIDE_DONE; ++f) {
    frames(1);
    if (curveRideState(o) != states.back()) states.push_back(curveRideState(o));
    maxX = std::fmax(maxX, where(o).x);
    if (curveRideState(o) == CURVE_RIDE_WAITING) {
      // The bit 0x10 is held while the object waits at the end and has to be gone once the ride is
      // done.
      EXPECT_TRUE(o->behaviourFlags & 0x10u);
    }
  }
  EXPECT_EQ(states, (std::vector<int32_t>{CURVE_RIDE_RISING, CURVE_RIDE_RIDING, CURVE_RIDE_WAITING, CURVE_RIDE_DONE}));
  EXPECT_NEAR(maxX, 8.0f, 0.1f) << "to the far end";
  EXPECT_FALSE(o->behaviourFlags & 0x10u);
  EXPECT_EQ(traced("trigger 3").size(), 1u) << "End of Path";
  // The curve runs from x 2 to 8, so half way is 2 + 0.5 * 6 = 5.
  runScript(snap);
  EXPECT_NEAR(where(o).x, 5.0f, 0.05f) << "half way along";
  EXPECT_NEAR(where(o).y, 1.0f, 0.05f);
}

// ---------------------------------------------------------------- scenery

TEST_F(MiscAi, AnimatedSceneryStartsByItsNameAndTheRowDrivesIt) {
  // Type 15 reads how to start from the part of the name after "_": "fan_on" begins with its
  // animation playing, "fan_still" stands, and "fan" has no such part and is refused. Type 19
  // makes a plain scene object.
  MissionWriter m = mission();
  toollib::miscAiPlacedScenery(m, 15, "fan_on", {3, 0, 2}, 0);
  toollib::miscAiPlacedScenery(m, 15, "fan_still", {6, 0, 2}, 0);
  toollib::miscAiPlacedScenery(m, 15, "fan", {8, 0, 2}, 0);
  toollib::miscAiPlacedScenery(m, 19, "lamp", {4, 0, -2}, 0);
  // The rows name this object and not the scenery. It lies at the same point as "fan_still", and
  // that is the fan the rows act on.
  const int32_t mark = toollib::miscAiNamedObject(m, "fanspot", {6, 0, 2}, 0);
  // In spite of its name, CS_coolant_spray drives scenery animation: 1 starts it at the speed
  // given, 0 stops it.
  const int32_t startIt = m.addScript(ScriptAsm().record12(mark).imm(1).immf(2.0f).imm(0).cs("CS_coolant_spray").ret());
  const int32_t stopIt = m.addScript(ScriptAsm().record12(mark).imm(0).immf(1.0f).imm(0).cs("CS_coolant_spray").ret());
  gDebugText[0] = 0;
  begin(m);
  EXPECT_TRUE(logged("fan")) << "a name without \"_\" is refused: " << gDebugText;
  std::vector<LEVEL_OBJECT*> fans;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->kind == ANIMATED_SCENERY_KIND) fans.push_back(o);
  ASSERT_EQ(fans.size(), 2u);
  // The list's order is not relied on; the fan at x 3 is told from the one at x 6 by its position.
  LEVEL_OBJECT* on = where(fans[0]).x < 4 ? fans[0] : fans[1];
  LEVEL_OBJECT* off = on == fans[0] ? fans[1] : fans[0];
  EXPECT_TRUE(on->worldFlags & 0x4000u);
  EXPECT_NE(objectFindPlayingAnimationById(on->sceneObject, 0), nullptr) << "\"_o\" starts animated";
  EXPECT_EQ(objectFindPlayingAnimationById(off->sceneObject, 0), nullptr);
  bool lamp = false;
  for (SCENE_OBJECT* so = scene.objects; so; so = so->next)
    lamp = lamp || (so->model == &models[6]->model);
  EXPECT_TRUE(lamp) << "type 19 makes a scene object of its model";
  runScript(startIt);
  ANIM_INSTANCE* a = objectFindPlayingAnimationById(off->sceneObject, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->speed, 2.0f);
  runScript(stopIt);
  // The stop is checked after 30 frames, so the animation may take that long to leave the object.
  frames(30);
  EXPECT_EQ(objectFindPlayingAnimationById(off->sceneObject, 0), nullptr);
}

// ---------------------------------------------------------------- shakes, kill volumes, spawners

struct ShakeCase {
  float time;
  int framesBeforeDecay;
};
class Shake : public MiscAi, public ::testing::WithParamInterface<ShakeCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, Shake, ::testing::Values(ShakeCase{0.0f, 0}, ShakeCase{0.5f, 30}));
TEST_P(Shake, AShakeOfTime0DecaysAtOnceAndALongerOneWaits) {
  const ShakeCase& c = GetParam();
  {
    SCOPED_TRACE(c.time);
    MissionWriter m = mission();
    // The row CS_coolant_timer starts a shake: its first value is how long full strength is held,
    // the second the strength.
    const int32_t s = m.addScript(ScriptAsm().immf(c.time).immf(2.0f).immf(1.0f).cs("CS_coolant_timer").ret());
    begin(m);
    runScript(s);
    frames(1);
    // With no time to hold, the first frame already takes 2.0 down to 1.7. With 0.5 s the strength
    // is still whole after one frame and has begun to fall after 31.
    if (c.framesBeforeDecay == 0) {
      EXPECT_NEAR(miscAiShakeStrength(), 2.0f * 0.85f, 1e-4f);
    } else {
      EXPECT_FLOAT_EQ(miscAiShakeStrength(), 2.0f);
      frames(c.framesBeforeDecay);
      EXPECT_LT(miscAiShakeStrength(), 2.0f);
    }
    // At 0.85 a frame 2.0 drops below 0.01 in 33 frames, so 60 are enough in both cases. A
    // strength of -1 means that no shake is running.
    frames(60);
    EXPECT_EQ(miscAiShakeStrength(), -1.0f) << "ended at 0.01";
  }
}

TEST_F(MiscAi, AKillVolumeDestroysWhoEnters) {
  MissionWriter m = mission();
  const int32_t box = toollib::miscAiNamedBox(m, "kill", {5, 1, 0}, {1.5f, 2, 1.5f}, 0);
  addGuard(m, 1, -4);
  addGuard(m, 1, 4);
  // CS_coolant_stop is the row that turns a box into a kill volume. The guards start outside it,
  // and three frames pass first to show that it spares them there.
  const int32_t s = m.addScript(ScriptAsm().bbox(box).cs("CS_coolant_stop").ret());
  begin(m);
  runScript(s);
  frames(3);
  EXPECT_FALSE(characters[0]->linkWord & LOBJ_LINK_DESTROYED);
  place(characters[0], 5, 0.5f);
  frames(1);
  EXPECT_TRUE(characters[0]->linkWord & LOBJ_LINK_DESTROYED) << "the one that entered";
  EXPECT_FALSE(characters[1]->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_FALSE(hero->linkWord & LOBJ_LINK_DESTROYED);
}

// Follows one spawner through its first wave, its limit, the replacement of a dead member and its
// stop. The group's members have to be unmade first, because begin() creates them like other
// characters.
TEST_F(MiscAi, ASpawnerKeepsAtMostItsNumberAliveFirstWaveFirst) {
  MissionWriter m = mission();
  std::vector<int32_t> members;
  for (int i = 0; i < 4; ++i) members.push_back(addRat(m, 2.0f + float(i), -3));
  const int32_t g = toollib::miscAiCharacterGroup(m, "spawned", members);
  // Most 2 alive, every 1.0 s; a first wave of 2 every 0.1 s.
  const int32_t s = m.addScript(ScriptAsm().charGroup(g).imm(0).imm(2).immf(1.0f).imm(2).immf(0.1f).immf(0.0f)
                                    .cs("CS_coolant_emitter").ret());
  const int32_t stop = m.addScript(ScriptAsm().charGroup(g).imm(1).cs("CS_coolant_emitter_stop").ret());
  begin(m);
  for (LEVEL_OBJECT* c : characters) levelObjectDestroy(c);  // the group's members start unmade
  frames(2);
  runScript(s);
  // Counts what the spawner made and what is not yet destroyed. A dead one whose body is still
  // fading is included, so tests of who is alive have to look at health as well.
  auto spawned = [] {
    std::vector<LEVEL_OBJECT*> out;
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
      if (o->kind == SPAWNED_KIND && !(o->linkWord & LOBJ_LINK_DESTROYED)) out.push_back(o);
    return out;
  };
  // Two frames are 0.03 s, time for the first only. The second is due about 0.11 s after the start
  // and eight frames are 0.13 s, so both are there after the next six.
  frames(2);
  EXPECT_EQ(spawned().size(), 1u) << "the first wave's first at 0.01 s";
  frames(6);
  EXPECT_EQ(spawned().size(), 2u) << "the second 0.1 s later";
  // Two whole intervals of 1.0 s go by with the limit of two reached, so a third would have had
  // time to appear.
  frames(120);
  EXPECT_EQ(spawned().size(), 2u) << "no more than two alive";
  // One dies: it fades out and the next interval brings another.
  LEVEL_OBJECT* victim = spawned()[0];
  victim->health = 0;
  // 70 frames are about 1.17 s, longer than the interval of 1.0 s, so the next spawn is due within
  // them.
  frames(70);
  std::vector<LEVEL_OBJECT*> now = spawned();
  int alive = 0;
  for (LEVEL_OBJECT* o : now) alive += o->health > 0;
  EXPECT_EQ(alive, 2) << "a new one took the dead one's place";
  runScript(stop);
  frames(1);
  // The stop row takes away the living ones at once. The body of the one that died may still be
  // fading, so either none or one is left.
  EXPECT_TRUE(spawned().empty() || spawned().size() == 1u);
  for (LEVEL_OBJECT* o : spawned()) EXPECT_LE(o->health, 0.0f) << "only the dead one's body is left";
}

// ---------------------------------------------------------------- stalactites

struct LandingCase {
  // The stalactite lands at x 35, so a hero at 38 is 3.0 away and one at 30.5 is 4.5 away, on
  // either side of the limit of 4.
  const char* label;
  float heroX;
  bool rumble;
};
class Landing : public MiscAi, public ::testing::WithParamInterface<LandingCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, Landing,
                         ::testing::Values(LandingCase{"hero 3.0 off", 38, true}, LandingCase{"hero 4.5 off", 30.5f, false}));
// The order of the set-up matters: the pit goes into the mission before begin(), while the models,
// the hero's place and the cameras can be set only once the world runs.
TEST_P(Landing, AStalactiteLandsWithItsShockwaveAndARumbleWithin4) {
  const LandingCase& c = GetParam();
  {
    SCOPED_TRACE(c.label);
    MissionWriter m = mission();
    makePit(m);
    begin(m);
    miscAiLoadStalactiteModels();
    heroInPit(c.heroX);
    camerasDrawNothing();
    // The stalactite writes its own pointer here and clears it when it is destroyed, so the member
    // has to live at least as long as the stalactite does.
    DRULMAK_STALAG_MEMBER member;
    const xmathVector floor{35, STALACTITE_ARENA_FLOOR, 0}, top{35, STALACTITE_ARENA_FLOOR + 6.0f, 0};
    LEVEL_OBJECT* s = miscAiCreateStalactite(2, &floor, &top, -0.5f, &member, STALACTITE_BIG);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(member.stalactite, s);
    EXPECT_EQ(s->kind, STALACTITE_KIND);
    EXPECT_EQ(gIceShards.count, 1) << "its glint";
    int landedAt = -1;
    bool rumbled = false;
    for (int f = 0; f < 400 && landedAt < 0; ++f) {
      // The rumble shows up as one more live object, so the count is taken anew before each frame
      // and compared only in the frame of the landing.
      const int16_t before = gGobjAliveCount;
      frames(1);
      // Go by the behaviour and not the name: STALACTITE_FALLING is the state found once it has
      // hit the floor, and a big one keeps it from then on.
      if (static_cast<const ICE_STALACTITE*>(s->kindData)->state == STALACTITE_FALLING) {
        landedAt = f;
        rumbled = gGobjAliveCount > before;
      }
    }
    ASSERT_GE(landedAt, 0);
    EXPECT_NEAR(where(s).y, STALACTITE_ARENA_FLOOR - 0.5f, 1e-3f) << "set into the floor by its depth";
    EXPECT_EQ(traced("effect drulmstalaghitground").size(), 1u);
    EXPECT_NE(gShockwaveList, nullptr);
    EXPECT_EQ(rumbled, c.rumble) << "the pad's rumble; the hero at " << where(hero).x << " " << where(hero).y;
    frames(120);
    EXPECT_EQ(static_cast<const ICE_STALACTITE*>(s->kindData)->state, STALACTITE_FALLING) << "a big one stays stuck";
    levelObjectDestroy(s);
    EXPECT_EQ(member.stalactite, nullptr);
    EXPECT_EQ(gIceShards.count, 0);
  }
}

TEST_F(MiscAi, ATinyStalactiteShattersWhenItsAnimationEndsAndIsThenDestroyed) {
  MissionWriter m = mission();
  makePit(m);
  begin(m);
  miscAiLoadStalactiteModels();
  camerasDrawNothing();
  DRULMAK_STALAG_MEMBER member;
  // Set by hand so that the 0 at the end proves that the destruction cleared it, and not that it
  // was 0 all along.
  member.dropped = 1;
  const xmathVector floor{35, STALACTITE_ARENA_FLOOR, 0}, top{35, STALACTITE_ARENA_FLOOR + 3.0f, 0};
  LEVEL_OBJECT* s = miscAiCreateStalactite(2, &floor, &top, -0.5f, &member, STALACTITE_TINY);
  ASSERT_NE(s, nullptr);
  std::vector<int32_t> states{static_cast<const ICE_STALACTITE*>(s->kindData)->state};
  // Unlike a big one, a tiny one goes on by itself from its first state to fallen, shattered and
  // destroyed. Its record may be gone by the last frame, so kindData is tested before it is read.
  for (int f = 0; f < 600 && !(s->linkWord & LOBJ_LINK_DESTROYED); ++f) {
    frames(1);
    if (s->kindData && static_cast<const ICE_STALACTITE*>(s->kindData)->state != states.back())
      states.push_back(static_cast<const ICE_STALACTITE*>(s->kindData)->state);
  }
  EXPECT_EQ(states, (std::vector<int32_t>{1, STALACTITE_FALLEN, STALACTITE_SHATTERED}));
  EXPECT_TRUE(s->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_EQ(member.stalactite, nullptr);
  EXPECT_EQ(member.dropped, 0);
}

TEST_F(MiscAi, StalactiteRefusals) {
  MissionWriter m = mission();
  begin(m);
  const xmathVector floor{5, 0, 0}, top{5, 3, 0};
  DRULMAK_STALAG_MEMBER member;
  gDebugText[0] = 0;
  // This has to come before the models are loaded: with no model the call logs and answers null,
  // whereas a null member, tried further down, is fatal.
  EXPECT_EQ(miscAiCreateStalactite(0, &floor, &top, -0.5f, &member, STALACTITE_BIG), nullptr);
  EXPECT_TRUE(logged("Null mod ptr")) << "the models are not loaded: " << gDebugText;
  miscAiLoadStalactiteModels();
  EXPECT_FATAL(miscAiCreateStalactite(0, &floor, &top, -0.5f, nullptr, STALACTITE_BIG), "Null stalactite ptr");
  LEVEL_OBJECT* s = miscAiCreateStalactite(0, &floor, &top, -0.5f, &member, STALACTITE_BIG);
  ASSERT_NE(s, nullptr);
  // A stalactite whose record is gone fails its check when it is destroyed.
  void* record = s->kindData;
  s->kindData = nullptr;
  EXPECT_FATAL(levelObjectDestroy(s), "Null stalactite data ptr");
  // The destroy above stopped at its check, so the object is still there and its record has no
  // owner. The record is freed by hand, and the callback is cleared so that the second destroy can
  // finish without meeting the same check.
  std::free(record);
  s->onDestroy = nullptr;
  levelObjectDestroy(s);
}

// ---------------------------------------------------------------- the falling row

TEST_F(MiscAi, TheFallRowDropsAnObjectToTheFloor) {
  // Looks only at the fall record that the row makes and runs no frames. The crate starts 2 above
  // the floor, and the row's speed of 1.0 is kept as -1.0, since the fall goes down.
  MissionWriter m = mission();
  m.modelClasses.push_back({"crate.mdl", 10, 0, 0});
  const int32_t obj = m.addObject(3, 2, 0, 0);
  m.placed.push_back({int32_t(m.modelClasses.size() - 1), obj});
  const int32_t s = m.addScript(ScriptAsm().placed(int32_t(m.placed.size() - 1)).immf(1.0f).cs("CS_oftg").ret());
  begin(m);
  LEVEL_OBJECT* o = placedObject(m, int32_t(m.placed.size() - 1));
  ASSERT_NE(o, nullptr);
  runScript(s);
  ASSERT_NE(o->fall, nullptr);
  EXPECT_FLOAT_EQ(static_cast<const FALL_RECORD*>(o->fall)->target, heightGetGroundBelowObject(o)) << "onto the floor below";
  EXPECT_FLOAT_EQ(static_cast<const FALL_RECORD*>(o->fall)->speed, -1.0f);
}

}  // namespace
