// The hero's activate press on what lies in front of him in two rooms of our writers: a key door
// built from the mission writer's door record, usable placed objects set up by the kind table,
// and the collected items offered to them; run between the game's own frames.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/roomneeds.h"
#include "core/inputxb.h"
#include "level/Executor.h"
#include "level/door.h"
#include "level/kind_fixture.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/pickupuse.h"
#include "level/placeneeds.h"
#include "render/text.h"

namespace {
using toollib::MissionWriter;
using toollib::ScriptAsm;

constexpr float kQuarterTurn = 1.5707963f;
constexpr int32_t kKey = 7;

class PickupUse : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    pickupInit(1);
    gPadHeld = gPadPrev = 0;
  }
  void TearDown() override {
    pickupInit(1);
    gPadHeld = gPadPrev = 0;
    KindRooms::TearDown();
  }
  // Two rooms with a door in the opening (facing +x) and a mission object with the given
  // triggers (type, repeat mode) for a usable object.
  void build(const std::vector<std::pair<int32_t, int32_t>>& triggers = {}) {
    buildRooms();
    kindModel(toollib::doorModel("DOOR_ANI_O_A"));
    MissionWriter m = mission();
    MissionWriter::RoomRecord r;
    r.model = "DOOR_ANI_O_A";
    r.position[0] = 10.0f;
    r.yaw = kQuarterTurn;
    r.name = "door";
    m.doors.push_back(r);
    ScriptAsm code;
    code.ret();
    m.addScript(code);
    if (classMessage) {
      MissionWriter::ModelClass k;
      k.model = "usable.mdl";
      k.useMessage = classMessage;
      m.modelClasses.push_back(k);
      usableClass = int32_t(m.modelClasses.size()) - 1;
    }
    usableObject = m.addObject(6, 0, 3, 0);
    for (auto [type, repeat] : triggers)
      m.triggers.push_back({toollib::MissionRef{MT_OBJECT, usableObject}, 0, type, {}, repeat, 0, -1});
    start(m);
  }
  static uint32_t doorRecord() {
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
    return uint32_t(missionPointer(gMissionRoot, room + 4));
  }
  // Turns an object about the vertical axis so that its facing is +x (sign 1) or -x (sign -1).
  static void faceAlongX(LEVEL_OBJECT* o, float sign) {
    for (xmathMatrix& m : o->sceneObject->placement) {
      m.m[0] = 0, m.m[1] = 0, m.m[2] = -sign;
      m.m[8] = sign, m.m[9] = 0, m.m[10] = 0;
    }
  }
  // One press of the activate button, newly down this frame.
  static int32_t press(int32_t hint = 0) {
    gPadPrev = 0;
    gPadHeld = 1;
    const int32_t used = pickupActivatePress(hint);
    gPadPrev = gPadHeld;
    return used;
  }
  // A key of the kind with that many uses, collected by the hero.
  LEVEL_OBJECT* collectKey(int32_t kind, int32_t uses) {
    LEVEL_OBJECT* key = character(2.0f, -3.0f);
    key->pickupKind = uint8_t(kind);
    key->useCount = uint8_t(uses);
    pickupCollect(key);
    return key;
  }
  // A placed object in front of a hero standing at (5, 3) facing +x, set up by the kind table.
  LEVEL_OBJECT* usableInFront(int32_t kind) {
    LEVEL_OBJECT* o = character(6.0f, 3.0f);
    o->objClass = 1;
    o->pickupKind = uint8_t(kind);
    o->missionObject = test_support::missionRecordAddress(MT_OBJECT, usableObject);
    placedObjectInitKind(o);
    o->flags |= 1u << 30;
    faceAlongX(o, -1.0f);
    return o;
  }
  LEVEL_OBJECT* heroAt(float x, float z) {
    LEVEL_OBJECT* h = hero(x, z);
    h->health = h->maxHealth = 100.0f;
    faceAlongX(h, 1.0f);
    return h;
  }
  int32_t usableObject = -1;
  uint32_t classMessage = 0;  // nonzero: a model class saying that text, for the usable object
  int32_t usableClass = -1;
};

// A collected key whose last use the locked door takes leaves the list and is gone; the door
// opens. A press does nothing while the hero faces away, and a frame acts on a press once.
TEST_F(PickupUse, TheKeyDoorInFrontTakesTheCollectedKeyAndItLeavesTheList) {
  build();
  LEVEL_OBJECT* door = doorRecordObject(doorRecord());
  ASSERT_NE(door, nullptr);
  doorLockWithKey(doorRecord(), kKey);
  LEVEL_OBJECT* h = heroAt(9.0f, 0.0f);
  EXPECT_EQ(press(), 0) << "nothing collected fits";
  EXPECT_EQ(doorIsLocked(door), 1);
  LEVEL_OBJECT* other = collectKey(3, 1);
  LEVEL_OBJECT* key = collectKey(kKey, 1);
  ASSERT_EQ(pickupCollectedCount(), 2);
  faceAlongX(h, 0.0f);
  for (xmathMatrix& m : h->sceneObject->placement) m.m[10] = 1.0f, m.m[0] = 1.0f;  // facing +z
  EXPECT_EQ(press(), 0) << "facing away";
  faceAlongX(h, 1.0f);
  h->ai->flags |= AI_FLAG_SPECIAL_STATE;
  EXPECT_EQ(press(), 0) << "in his special grab mode";
  h->ai->flags &= ~AI_FLAG_SPECIAL_STATE;
  ASSERT_EQ(press(), 1);
  EXPECT_EQ(doorIsLocked(door), 0);
  EXPECT_EQ(pickupCollectedCount(), 1) << "the used-up key left the list";
  EXPECT_EQ(pickupCollectedItem(0), other);
  EXPECT_TRUE(key->linkWord & LOBJ_LINK_DESTROYED);
  gPadPrev = 0;
  gPadHeld = 1;
  EXPECT_EQ(pickupActivatePress(0), 0) << "the same press in the same frame";
  frames(30);
  EXPECT_EQ(doorOf(door)->isOpen, 1);
}

// A usable object used without an item fires "Functional item activated" and counts a use; one
// named by a single trigger that does not repeat stops being usable.
TEST_F(PickupUse, AUsableObjectFiresFunctionalItemActivated) {
  struct Case {
    int32_t repeat;
    bool stillUsable;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    restart();
    build({{10, c.repeat}});
    heroAt(5.0f, 3.0f);
    LEVEL_OBJECT* o = usableInFront(18);
    ASSERT_NE(o->hitTest, nullptr);
    frame();
    const int32_t running = gScriptExecutor.running;
    ASSERT_EQ(press(), 1) << c.repeat;
    EXPECT_EQ(gScriptExecutor.running, running + 1) << "its trigger fired";
    EXPECT_EQ(o->pickupFlags, 1);
    EXPECT_EQ(bool(o->flags & (1u << 30)), c.stillUsable) << c.repeat;
    const int64_t mo = missionRecord(gMissionRoot, MT_OBJECT, usableObject);
    EXPECT_TRUE(missionU32(gMissionRoot, uint32_t(mo) + 76) & 4) << "marked used";
  }
}

// A fragile object that needs an item takes only that item (its last use answers 2: the item
// leaves the list); with a script waiting on it, the wrong item answers the press with a message,
// and without one the press finds nothing.
TEST_F(PickupUse, AFragileObjectTakesOnlyItsRequiredItem) {
  struct Case {
    bool withTrigger;
    int32_t wrongAnswer;
  } cases[] = {{true, 1}, {false, 0}};
  for (const Case& c : cases) {
    restart();
    build(c.withTrigger ? std::vector<std::pair<int32_t, int32_t>>{{10, 1}} : std::vector<std::pair<int32_t, int32_t>>{});
    heroAt(5.0f, 3.0f);
    LEVEL_OBJECT* o = usableInFront(19);
    LEVEL_OBJECT* needed = character(2.0f, 4.0f);
    pickupSetRequiredItem(o, needed);
    EXPECT_FALSE(o->stateFlags & (1u << 18));
    collectKey(3, 1);
    frame();
    EXPECT_EQ(press(), c.wrongAnswer) << c.withTrigger;
    EXPECT_EQ(pickupCollectedCount(), 1);
    needed->useCount = 1;
    pickupCollect(needed);
    ASSERT_EQ(pickupCollectedCount(), 2);
    frame();
    EXPECT_EQ(press(), 1);
    EXPECT_EQ(pickupCollectedCount(), 1) << "used up";
    EXPECT_TRUE(needed->linkWord & LOBJ_LINK_DESTROYED);
    EXPECT_EQ(o->hitTest(o, nullptr, 1), 1) << "forced";
  }
}

// A usable object nothing carried works on says its own message, the text its model class
// names, for 2.0 s, whether or not a trigger waits on it; without one it answers as before.
TEST_F(PickupUse, AUsableObjectSaysItsOwnMessageWhenNothingWorks) {
  const char* said = textGetTable(textGetLanguage()).ui[443];
  ASSERT_NE(said, nullptr);
  for (bool withTrigger : {false, true}) {
    SCOPED_TRACE(withTrigger);
    restart();
    classMessage = 443;
    build(withTrigger ? std::vector<std::pair<int32_t, int32_t>>{{10, 1}} : std::vector<std::pair<int32_t, int32_t>>{});
    heroAt(5.0f, 3.0f);
    LEVEL_OBJECT* o = usableInFront(19);
    o->classDef = test_support::missionRecordAddress(MT_MODELCLASS, usableClass);
    pickupSetRequiredItem(o, character(2.0f, 4.0f));
    collectKey(3, 1);
    textClearMessages();
    frame();
    EXPECT_EQ(press(), 1) << "the press is answered";
    ASSERT_EQ(textQueuedMessages(), 1);
    // The message box takes it up as the game's draw does.
    textUpdateMessages();
    const TEXT_BLOCK& shown = textCurrentMessage();
    ASSERT_TRUE(shown.showing);
    EXPECT_STREQ(shown.lines[0], said);
    EXPECT_FLOAT_EQ(shown.duration, 2.0f);
    EXPECT_EQ(pickupCollectedCount(), 1) << "the wrong item stays";
  }
  classMessage = 0;
}

// The scripts' commands: a collected item handed back returns to the world in the hero's room;
// a destroyed one is gone.
TEST_F(PickupUse, ScriptsHandItemsBackOrDestroyThem) {
  build();
  heroAt(5.0f, 3.0f);
  LEVEL_OBJECT* a = collectKey(4, 1);
  LEVEL_OBJECT* b = collectKey(5, 1);
  EXPECT_TRUE(a->worldFlags & LOBJ_WORLD_OUT);
  pickupCollectedCommand(0, 4);
  EXPECT_EQ(pickupCollectedCount(), 1);
  EXPECT_FALSE(a->worldFlags & LOBJ_WORLD_OUT) << "back in the world";
  EXPECT_FALSE(a->linkWord & LOBJ_LINK_DESTROYED);
  pickupCollectedCommand(2, 5);
  EXPECT_EQ(pickupCollectedCount(), 0);
  EXPECT_TRUE(b->linkWord & LOBJ_LINK_DESTROYED);
}

// The moves made on the run are not broken off by a press; a strike's or a grab's victim in the
// hero's room takes the press before what lies in reach, one in another room does not.
TEST_F(PickupUse, ThePressGoesToAVictimAndNotDuringTheRunMoves) {
  build({{10, 1}});
  LEVEL_OBJECT* h = heroAt(5.0f, 3.0f);
  LEVEL_OBJECT* o = usableInFront(18);
  frame();
  const CONTROL_STATE* was = h->ai->currentState;
  for (const CONTROL_STATE* s : {&harekSlide, &harekRunningAction, &harekRunningActionEnd}) {
    h->ai->currentState = s;
    EXPECT_EQ(press(), 0) << s->name;
  }
  h->ai->currentState = was;
  EXPECT_EQ(o->pickupFlags, 0) << "not used";
  LEVEL_OBJECT* near = character(3.0f, -3.0f);
  LEVEL_OBJECT* far = character(14.0f, 2.0f);
  ASSERT_NE(levelObjectRoom(near), levelObjectRoom(far));
  struct CASE {
    LEVEL_OBJECT* strike;
    LEVEL_OBJECT* grab;
    LEVEL_OBJECT* target;
  };
  for (const CASE& c : {CASE{near, nullptr, near}, CASE{nullptr, near, near}}) {
    h->ai->strikeVictim = c.strike;
    h->ai->grabPartner = c.grab;
    frame();
    ASSERT_EQ(press(), 1);
    EXPECT_EQ(gPickupUseTarget, c.target);
    EXPECT_EQ(o->pickupFlags, 0) << "the object in reach is left";
  }
  h->ai->grabPartner = nullptr;
  h->ai->strikeVictim = far;
  frame();
  ASSERT_EQ(press(), 1);
  EXPECT_EQ(gPickupUseTarget, nullptr) << "a victim in another room";
  EXPECT_EQ(o->pickupFlags, 1) << "the object was used";
  h->ai->strikeVictim = nullptr;
}

// The HUD's pointer asks whether the hero can operate an object now: a usable object in reach
// and in front of him, not one behind him nor one no longer usable.
TEST_F(PickupUse, TheHeroCanOperateAUsableObjectInFront) {
  build();
  LEVEL_OBJECT* h = heroAt(5.0f, 3.0f);
  LEVEL_OBJECT* o = usableInFront(18);
  frame();
  EXPECT_EQ(levelObjectHeroCanOperate(o, h), 1);
  faceAlongX(h, -1.0f);
  EXPECT_EQ(levelObjectHeroCanOperate(o, h), 0) << "behind him";
  faceAlongX(h, 1.0f);
  o->flags |= 1u << 29;
  EXPECT_EQ(levelObjectHeroCanOperate(o, h), 0) << "not usable now";
  o->flags &= ~(1u << 29);
  o->flags &= ~(1u << 30);
  EXPECT_EQ(levelObjectHeroCanOperate(o, h), 0) << "not usable";
  EXPECT_EQ(levelObjectHeroCanOperate(h, h), 0);
}

}  // namespace
