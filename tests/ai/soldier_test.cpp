// The generic AI: character types and their check, alert levels and timers, the senses, frame
// slicing, the soldier tables through the state runner, and the bridge table.
#include <gtest/gtest.h>

#include "ai/weapons.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "psys/screenfx.h"
#include "render/camera.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/path_queries.h"
#include "ai/state_runner.h"
#include "support/calls.h"
#include "ai/stateaineeds.h"
#include "chartypewriter.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/model.h"
#include "render/object.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "naviwriter.h"
#include "roommodelwriter.h"

namespace {
// Grenades in flight (live kind-3 projectiles).
inline int32_t grenadesInFlight() {
  int32_t n = 0;
  for (PROJECTILE_SLOT* s = gProjectilePool.kinds[PK_GRENADE]; s; s = s->kindNext)
    if (s->flags & PROJECTILE_LIVE) ++n;
  return n;
}

std::vector<std::pair<LEVEL_OBJECT*, int32_t>> gFired;
void recordTrigger(LEVEL_OBJECT* subject, int32_t type) { gFired.push_back({subject, type}); }
const char* gName = nullptr;
const char* nameAnswer(const LEVEL_OBJECT*) { return gName; }
int count(int32_t type) {
  int n = 0;
  for (auto& f : gFired) n += f.second == type;
  return n;
}

// A hero state that makes noise (flags A bit 17) and one that does not.
const CONTROL_STATE kNoisy = {"noisy", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1u << 17};
const CONTROL_STATE kQuiet = {"quiet", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

class SoldierTest : public state_test::StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    body.assign(16, 0);
    gFired.clear();
    gStateAiTrigger = recordTrigger;
    buildRoom();
    gStateAiCharacterName = nameAnswer;
    gName = nullptr;
    gAlarmLevel = 0;
    gGameFlags = 0;
    gSuppSliceCounter = 0;
    gStateAiNoise = 0;
    for (uint16_t id : {10010, 10155, 10156, 10110, 10200, 10221, 10121}) animation(id, 0.5f, true);
    for (uint16_t id : {10012, 10140, 10220, 10113, 10111}) animation(id, 0.5f, false);
  }
  void TearDown() override {
    gStateAiTrigger = Mission_FireObjectTrigger;
    if (ROOM* r = roomGet(0)) r->objectCount = 0;
    roomReleaseRenderObjects();
    roomDestroyAll();
    roomModelDetach(&roomModelRecord);
    if (roomModelRecord.prev) roomModelRecord.prev->next = roomModelRecord.next;
    else if (gModelHead == &roomModelRecord) gModelHead = roomModelRecord.next;
    if (roomModelRecord.next) roomModelRecord.next->prev = roomModelRecord.prev;
    roomModelRecord = MODEL{};
    for (auto& m : floorModels) {
      roomModelDetach(m.get());
      if (m->prev) m->prev->next = m->next;
      else if (gModelHead == m.get()) gModelHead = m->next;
      if (m->next) m->next->prev = m->prev;
      m->prev = m->next = nullptr;
    }
    collisionDefDetach(&crateModel);
    gStateAiCharacterName = nullptr;
    gPlayerLevelObject = nullptr;
    gAlarmLevel = 0;
    gGameFlags = 0;
    StateRunner::TearDown();
  }
  // Types and mission characters live in the body; reserve it so addresses hold.
  size_t type(const toollib::CharTypeSpec& s) {
    body.reserve(8192);
    return toollib::writeCharType(body, s);
  }
  size_t missionChar(const toollib::MissionCharSpec& s) {
    body.reserve(8192);
    return toollib::writeMissionChar(body, s);
  }
  void place(LEVEL_OBJECT* o, float x, float z, float y = 0) {
    for (int i = 0; i < 2; ++i) {
      xmathMatrix& m = o->sceneObject->placement[i];
      std::memset(&m, 0, sizeof m);
      m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
      m.m[12] = x, m.m[13] = y, m.m[14] = z;
    }
  }
  // A soldier of the type at the origin facing +z, carrying a firearm unless melee.
  LEVEL_OBJECT* soldier(size_t typeAt, const CONTROL_STATE_DEF* def, bool melee = false, int mc = -1) {
    LEVEL_OBJECT* s = character(nullptr, "soldier");
    s->classDef = body.data() + typeAt;
    if (mc >= 0) s->missionEntry = body.data() + mc;
    s->health = 100;
    if (!melee) s->ai->carriedWeapon = &weapon;
    s->sceneObject->room = 0;
    place(s, 0, 0);
    if (def) {
      controlStateInit(s, def);
      controlStateSet(s, def->defaultState, 0);
    }
    return s;
  }
  LEVEL_OBJECT* makeHero(float z, const CONTROL_STATE* st = &kQuiet) {
    LEVEL_OBJECT* h = character(nullptr, "hero");
    h->flags |= 1;
    gPlayerLevelObject = h;
    h->ai->currentState = st;
    h->sceneObject->room = 0;
    place(h, 0, z);
    return h;
  }
  // One open room 0, 100 across without walls, that every character stands in; sight lines in
  // it are clear unless an object listed in it stands in the way.
  void buildRoom() {
    roomInit();
    roomModelRecord = MODEL{};
    roomModelRecord.name = "soldierroom";
    roomModelRecord.next = gModelHead;
    if (gModelHead) gModelHead->prev = &roomModelRecord;
    gModelHead = &roomModelRecord;
    toollib::RoomModelSpec spec;
    spec.meshMin = {-50, -5, -50};
    spec.meshMax = {50, 20, 50};
    const std::vector<uint8_t> bytes = toollib::roomModelBytes(spec);
    ASSERT_TRUE(roomModelAttach(&roomModelRecord, bytes.data(), bytes.size()));
    ASSERT_NE(roomCreate(&scene, "soldierroom", 0, 0), nullptr);
    COLLISION_DEF box;
    box.type = 0;
    box.min = {-0.5f, 0, -0.5f}, box.max = {0.5f, 2, 0.5f};
    box.sphereCentre = {0, 1, 0};
    box.sphereRadius = 1.3f;
    collisionDefAttach(&crateModel, box);
  }
  // Lists an object in room 0 as something sight lines meet: with a scene object of its own (a
  // crate's box, 1 across and 2 high) unless it has one, which then takes the crate's box.
  void standInTheWay(LEVEL_OBJECT* o, float x, float z) {
    if (!o->sceneObject) {
      crates.push_back(std::make_unique<SCENE_OBJECT>());
      o->sceneObject = crates.back().get();
    }
    o->sceneObject->model = &crateModel;
    o->sceneObject->room = 0;
    place(o, x, z);
    ROOM* r = roomGet(0);
    r->objects[r->objectCount++] = o;
  }
  std::vector<uint8_t> body;
  LEVEL_OBJECT weapon;
  MODEL roomModelRecord;
  // Floors that tests lay in rooms 1 and 2, kept until the scene that held the rooms is reaped.
  std::vector<std::unique_ptr<MODEL>> floorModels;
  std::vector<std::vector<uint8_t>> floorBytes;
  MODEL crateModel;
  std::vector<std::unique_ptr<SCENE_OBJECT>> crates;
};

// ---- character types ----

TEST_F(SoldierTest, TheCheckRefusesBadRecords) {
  struct Case {
    const char* what;
    void (*edit)(toollib::CharTypeSpec&);
    bool sound;
  };
  const Case cases[] = {
      {"plain", [](toollib::CharTypeSpec&) {}, true},
      {"type -1", [](toollib::CharTypeSpec& s) { s.typeIndex = -1; }, true},
      {"type 32", [](toollib::CharTypeSpec& s) { s.typeIndex = 32; }, false},
      {"type -2", [](toollib::CharTypeSpec& s) { s.typeIndex = -2; }, false},
      // A style set outside the table is told at load; the type is kept and fights with no style.
      {"style 6", [](toollib::CharTypeSpec& s) { s.styleSet = 6; }, true},
      {"style -2", [](toollib::CharTypeSpec& s) { s.styleSet = -2; }, true},
      {"style 5", [](toollib::CharTypeSpec& s) { s.styleSet = 5; }, true},
      {"sight nan", [](toollib::CharTypeSpec& s) { s.sightRange = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"hearing inf", [](toollib::CharTypeSpec& s) { s.hearingRange = INFINITY; }, false},
      {"level value nan", [](toollib::CharTypeSpec& s) { s.levelValues[2][0] = NAN; }, false},
      {"weapons past the end", [](toollib::CharTypeSpec& s) { s.weaponList = 16, s.weaponCount = 100; }, false},
      {"weapons negative", [](toollib::CharTypeSpec& s) { s.weaponCount = -1; }, false},
      {"weapons inside", [](toollib::CharTypeSpec& s) { s.weaponList = 16, s.weaponCount = 2; }, true},
      {"ranges past the end", [](toollib::CharTypeSpec& s) { s.rangeList = 200, s.rangeCount = 0x10000000; }, false},
      {"name outside", [](toollib::CharTypeSpec& s) { s.modelName = 100000; }, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b(16, 0);
    toollib::CharTypeSpec s;
    c.edit(s);
    const size_t at = toollib::writeCharType(b, s);
    EXPECT_EQ(aiCheckCharacterType(b.data(), b.size(), at) == nullptr, c.sound) << c.what;
    testing::internal::CaptureStderr();
    EXPECT_EQ(aiAcceptCharacterType(b.data(), b.size(), at), c.sound) << c.what;
    const std::string told = testing::internal::GetCapturedStderr();
    const bool outside = s.styleSet < -1 || s.styleSet > 5;
    EXPECT_EQ(told.find("Fighting style non-existant") != std::string::npos, outside) << c.what << ": " << told;
  }
  std::vector<uint8_t> b(16, 0);
  const size_t at = toollib::writeCharType(b, {});
  EXPECT_NE(aiCheckCharacterType(b.data(), b.size() - 1, at), nullptr);  // cut short by a byte
  EXPECT_NE(aiCheckCharacterType(b.data(), b.size(), b.size() + 1), nullptr);
  std::vector<uint8_t> m(8, 0);
  const size_t mc = toollib::writeMissionChar(m, {0, NAN, 0, 0, 1});
  EXPECT_NE(aiCheckMissionCharacter(m.data(), m.size(), mc), nullptr);
}

TEST_F(SoldierTest, AlertTimers) {
  struct Case {
    int16_t skill, base, range;
    int32_t level, alarm;
    bool challenge;
    float expected;
  };
  const Case cases[] = {
      {11, 30, 20, NORMAL, 0, false, 30.0f},            // skill 11: the base
      {0, 30, 20, NORMAL, 0, false, 50.0f},             // skill 0: base + range
      {5, 30, 11, NORMAL, 0, false, 36.0f},             // trunc(11 * 6 / 11) = 6
      {5, 30, 10, NORMAL, 0, false, 35.0f},             // trunc(60 / 11) = 5
      {11, -5, 0, BORED, 0, false, -5.0f},              // negative: expires at once
      {11, 40, 0, AGITATED, 2, false, 44.0f},           // alarm 2 lengthens AGITATED by 0.1
      {11, 40, 0, HUNTING, 3, false, 52.0f},            // and HUNTING by 0.3
      {11, 40, 0, HUNTING, 3, true, 13.0f},             // challenge quarters it
      {11, 40, 0, NORMAL, 3, true, 40.0f},              // but not NORMAL
  };
  for (const Case& c : cases) {
    toollib::CharTypeSpec s;
    s.skill = c.skill;
    s.alertBase[c.level] = c.base;
    s.alertRange[c.level] = c.range;
    LEVEL_OBJECT* o = soldier(type(s), nullptr);
    gAlarmLevel = c.alarm;
    gGameFlags = c.challenge ? GAME_FLAG_CHALLENGE : 0;
    o->ai->alertLevel = c.level;
    stateAiResetAlertTimer(o);
    EXPECT_FLOAT_EQ(o->ai->alertTimer, c.expected) << c.skill << " " << c.level;
  }
}

TEST_F(SoldierTest, LevelsAndTheirExpiry) {
  toollib::CharTypeSpec s;
  s.skill = 11;
  s.alertBase[BORED] = -1;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  o->ai->alertLevel = NORMAL;
  o->ai->alertTimer = 7.0f;
  stateAiSetAlertLevel(o, NORMAL, 1);  // the same level with reset keeps the timer
  EXPECT_FLOAT_EQ(o->ai->alertTimer, 7.0f);
  stateAiSetAlertLevel(o, HUNTING, 1);
  o->worldFlags |= WF_ALARM_NOTED;
  stateAiSetAlertLevel(o, AGITATED, 1);
  EXPECT_TRUE(o->worldFlags & WF_ALARM_NOTED);
  stateAiSetAlertLevel(o, NORMAL, 1);
  EXPECT_FALSE(o->worldFlags & WF_ALARM_NOTED);
  // NORMAL with its timer run out flips to BORED, whose negative timer flips it back at once.
  o->ai->alertTimer = 0;
  EXPECT_EQ(stateAiAlertTimerExpired(o, nullptr), 1);
  EXPECT_EQ(o->ai->alertLevel, BORED);
  EXPECT_LT(o->ai->alertTimer, 0.0f);
  EXPECT_EQ(stateAiAlertTimerExpired(o, nullptr), 1);
  EXPECT_EQ(o->ai->alertLevel, NORMAL);
  // AGITATED does not expire outside challenge mode.
  stateAiSetAlertLevel(o, AGITATED, 0);
  o->ai->alertTimer = -1;
  EXPECT_EQ(stateAiAlertTimerExpired(o, nullptr), 0);
  gGameFlags = GAME_FLAG_CHALLENGE;
  o->worldFlags |= WF_ALARM_NOTED | WF_SUSPICION;
  EXPECT_EQ(stateAiAlertTimerExpired(o, nullptr), 1);
  EXPECT_FALSE(o->worldFlags & (WF_ALARM_NOTED | WF_SUSPICION));
}

TEST_F(SoldierTest, PerceptionValuesAndOverrides) {
  struct Case {
    float typeHearing, override;
    float expected;
  };
  const Case cases[] = {{10, 0.0005f, 10}, {2, 0, 4}, {0, 0, 0}, {-1, 0, -1}, {10, 6, 6}, {10, 0.001f, 0.001f}};
  for (const Case& c : cases) {
    toollib::CharTypeSpec s;
    s.hearingRange = c.typeHearing;
    const size_t t = type(s);
    const size_t mc = missionChar({0, c.override, 0, 0, 1});
    LEVEL_OBJECT* o = soldier(t, nullptr, false, int(mc));
    EXPECT_FLOAT_EQ(stateAiGetHearingRange(o), c.expected) << c.typeHearing << " " << c.override;
  }
  // Engaged characters use the type's values.
  toollib::CharTypeSpec s;
  s.sightRange = 12, s.hearingRange = 9, s.viewCosine = 0.3f, s.typeIndex = 3;
  const size_t t = type(s);
  const size_t mc = missionChar({0, 5, 6, 0.7f, 1});
  LEVEL_OBJECT* o = soldier(t, nullptr, false, int(mc));
  const CONTROL_STATE engaged = {"engaged", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x40000};
  EXPECT_FLOAT_EQ(stateAiGetSightRange(o), 6);
  EXPECT_FLOAT_EQ(stateAiGetHearingRange(o), 5);
  EXPECT_FLOAT_EQ(stateAiGetViewCosine(o), 0.7f);
  o->ai->currentState = &engaged;
  EXPECT_FLOAT_EQ(stateAiGetSightRange(o), 12);
  EXPECT_FLOAT_EQ(stateAiGetHearingRange(o), 9);
  EXPECT_FLOAT_EQ(stateAiGetViewCosine(o), 0.3f);
  // Soldiers see through their own cone.
  s.typeIndex = 1;
  LEVEL_OBJECT* sol = soldier(type(s), nullptr);
  EXPECT_FLOAT_EQ(stateAiGetViewCosine(sol), 0.22222222f);
}

TEST_F(SoldierTest, AlertPrintClampsItsName) {
  LEVEL_OBJECT* o = soldier(type({}), nullptr);
  const std::pair<int32_t, const char*> cases[] = {{0, "BORED: 0"}, {1, "NORMAL: 1"}, {2, "AGITATED: 2"},
                                                   {3, "HUNTING: 3"}, {7, "HUNTING: 7"}, {-4, "BORED: -4"}};
  for (auto& c : cases) {
    o->ai->alertLevel = c.first;
    char text[32];
    stateAiFormatAlert(o, text, sizeof text);
    EXPECT_STREQ(text, c.second);
  }
}

TEST_F(SoldierTest, AFullCharacterListRefusesWithAWarning) {
  std::vector<LEVEL_OBJECT> many(CS_MAX_CHARACTERS + 1);
  controlStateClearList();
  for (int i = 0; i < CS_MAX_CHARACTERS; ++i) EXPECT_TRUE(stateAiAddToCharacterList(&many[i]));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(stateAiAddToCharacterList(&many[CS_MAX_CHARACTERS]));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Character list full"), std::string::npos);
  EXPECT_EQ(gCharacterCount, CS_MAX_CHARACTERS);
  aiRemoveCharacterFromList(&many[3]);
  EXPECT_EQ(gCharacterCount, CS_MAX_CHARACTERS - 1);
  for (int i = 0; i < gCharacterCount; ++i) EXPECT_NE(gCharacterList[i], &many[3]);
  controlStateClearList();
}

// ---- senses ----

TEST_F(SoldierTest, SightRangeConeAndTouch) {
  toollib::CharTypeSpec s;
  s.sightRange = 10;
  s.typeIndex = 1;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  LEVEL_OBJECT* h = makeHero(10);
  struct Case {
    float x, z;
    bool seen;
  };
  const Case cases[] = {{0, 10, true}, {0, 10.01f, false}, {0, -0.85f, true}, {0, -1.0f, false}, {0, 5, true}};
  for (const Case& c : cases) {
    place(h, c.x, c.z);
    EXPECT_EQ(stateAiCanSeeCharacter(o, 1.0f, h, 1, nullptr), c.seen) << c.z;
    EXPECT_EQ((o->worldFlags & WF_HERO_IN_SIGHT) != 0, c.seen) << c.z;
  }
  // The hero's state may forbid the touch.
  place(h, 0, -0.85f);
  h->ai->aiFlags |= 1u << 21;
  EXPECT_FALSE(stateAiCanSeeCharacter(o, 1.0f, h, 1, nullptr));
  h->ai->aiFlags = 0;
  // A blinded looker sees nothing, nor hears.
  place(h, 0, 3);
  h->ai->currentState = &kNoisy;
  o->stateFlags |= SF_BLINDED;
  EXPECT_FALSE(stateAiCanSeeCharacter(o, 1.0f, h, 1, nullptr));
  EXPECT_FALSE(stateAiHearsCharacter(o, h, 3));
  o->stateFlags &= ~SF_BLINDED;
  EXPECT_TRUE(stateAiHearsCharacter(o, h, 3));
  // A crate in the line hides him.
  LEVEL_OBJECT crate;
  standInTheWay(&crate, 0, 1.5f);
  EXPECT_FALSE(stateAiCanSeeCharacter(o, 1.0f, h, 1, nullptr));
  EXPECT_TRUE(stateAiCanSeeCharacter(o, 1.0f, h, 0, nullptr));
}

TEST_F(SoldierTest, SeeingTheHeroFiresItsTriggers) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  LEVEL_OBJECT* h = makeHero(5);
  EXPECT_TRUE(stateAiCanSeeCharacter(o, 1.0f, h, 1, nullptr));
  EXPECT_EQ(count(TRIGGER_PLAYER_DETECTED), 1);
  EXPECT_GE(count(TRIGGER_CHARACTER_SEEN_PLAYER), 1);
  const STATEAI_DATA* d = stateAiData(o);
  EXPECT_TRUE(d->hasSighting);
  EXPECT_FLOAT_EQ(d->sightPosition[2], 5);
  // A non-soldier sees without the detection trigger.
  toollib::CharTypeSpec other;
  other.typeIndex = 5;
  other.viewCosine = 0.5f;
  LEVEL_OBJECT* c = soldier(type(other), nullptr);
  gFired.clear();
  EXPECT_TRUE(stateAiCanSeeCharacter(c, 1.0f, h, 1, nullptr));
  EXPECT_EQ(count(TRIGGER_PLAYER_DETECTED), 0);
  EXPECT_EQ(count(TRIGGER_CHARACTER_SEEN_PLAYER), 2);  // on the sighting, and again as it is remembered
}

TEST_F(SoldierTest, HearingRangeIsStrict) {
  toollib::CharTypeSpec s;
  s.hearingRange = 8;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  LEVEL_OBJECT* h = makeHero(8, &kNoisy);
  EXPECT_FALSE(stateAiHearsCharacter(o, h, 8.0f));
  EXPECT_TRUE(stateAiHearsCharacter(o, h, 7.99f));
  h->ai->currentState = &kQuiet;
  EXPECT_FALSE(stateAiHearsCharacter(o, h, 5.0f));
  gStateAiNoise = 1;  // the mission-wide noise makes anyone heard
  EXPECT_TRUE(stateAiHearsCharacter(o, h, 5.0f));
  gStateAiNoise = 0;
  toollib::CharTypeSpec deaf;
  deaf.hearingRange = 0;
  LEVEL_OBJECT* d = soldier(type(deaf), nullptr);
  h->ai->currentState = &kNoisy;
  EXPECT_FALSE(stateAiHearsCharacter(d, h, 0.5f));
}

// A melee soldier sees only what he could walk to: a gap in the floor between him and the hero
// hides the hero from him, while a whole floor does not; an armed soldier's eye line does not
// need the walk.
TEST_F(SoldierTest, AMeleeSoldierDoesNotSeeOverAGap) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  LEVEL_OBJECT* o = soldier(type(s), nullptr, true);
  LEVEL_OBJECT* armed = soldier(type(s), nullptr);
  LEVEL_OBJECT* h = makeHero(6);
  EXPECT_TRUE(stateAiUsesLowLine(o));
  // Room 1: a floor 3 cells wide from z = -1 to 8 under the soldiers, with or without two cells
  // missing at z 2..4; the soldiers stand on it (their rooms stay 0, where the eye lines run).
  for (bool gap : {true, false}) {
    SCOPED_TRACE(gap ? "a gap" : "a whole floor");
    std::vector<std::string> rows(9, "...");
    if (gap) rows[3] = rows[4] = "###";
    floorModels.push_back(std::make_unique<MODEL>());
    MODEL& m = *floorModels.back();
    m.name = gap ? "soldiergap" : "soldierfloor";
    m.next = gModelHead;
    if (gModelHead) gModelHead->prev = &m;
    gModelHead = &m;
    toollib::NaviFloorPlan plan;
    plan.rows = rows;
    plan.x0 = -1.5f, plan.z0 = -1.0f;
    toollib::RoomModelSpec spec;
    spec.navi = toollib::naviFromFloorPlan(plan);
    spec.meshMin = {-50, -5, -50}, spec.meshMax = {50, 20, 50};
    floorBytes.push_back(toollib::roomModelBytes(spec));
    ASSERT_TRUE(roomModelAttach(&m, floorBytes.back().data(), floorBytes.back().size()));
    ASSERT_NE(roomCreate(&scene, m.name, 0, gap ? 1 : 2), nullptr);
    const xmathVector at{0, 0, 0};
    o->floor = armed->floor = naviEnsureTriangle(nullptr, roomGet(gap ? 1 : 2), &at);
    ASSERT_NE(o->floor, nullptr);
    EXPECT_EQ(stateAiCanSeeCharacter(o, 1.0f, h, 1, nullptr), !gap);
    EXPECT_TRUE(stateAiCanSeeCharacter(armed, 1.0f, h, 1, nullptr));
  }
  o->floor = armed->floor = nullptr;
}

TEST_F(SoldierTest, ASoldierInTheLineKeepsTheTarget) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  makeHero(6);
  LEVEL_OBJECT* other = soldier(type(s), nullptr);
  standInTheWay(other, 0, 3);
  EXPECT_FALSE(stateAiTargetLost(o));
  EXPECT_TRUE(o->typeFlags & TF_LINE_BLOCKED);
  EXPECT_EQ(stateAiTargetLostOrBlocked(o, nullptr), 1);  // blocked by a character counts for this one
  LEVEL_OBJECT wall;
  wall.objClass = 3;
  ROOM* room = roomGet(0);
  room->objectCount = 0;
  standInTheWay(&wall, 0, 3);
  o->worldFlags |= WF_HERO_IN_SIGHT;
  EXPECT_TRUE(stateAiTargetLost(o));
  EXPECT_FALSE(o->typeFlags & TF_LINE_BLOCKED);
  EXPECT_FALSE(o->worldFlags & WF_HERO_IN_SIGHT);
  room->objectCount = 0;  // the line is clear again
  EXPECT_FALSE(stateAiTargetLost(o));
}

TEST_F(SoldierTest, AlarmReactions) {
  toollib::CharTypeSpec s;
  s.hearingRange = 10;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  makeHero(5);
  pending::clear();
  gAlarmLevel = 0;
  EXPECT_EQ(stateAiSuspicionRaisesAlarm(o, nullptr), 0);  // alarm 0 raises nothing
  o->worldFlags |= WF_SUSPICION;
  gAlarmReactionDelay = 0;
  EXPECT_EQ(stateAiSuspicionRaisesAlarm(o, nullptr), 1);  // unless bit 15
  EXPECT_GE(gAlarmReactionDelay, 15) << "the reaction countdown restarts";
  EXPECT_FALSE(o->worldFlags & WF_SUSPICION) << "and his suspicion is spent";
  EXPECT_EQ(stateAiSuspicionRaisesAlarm(o, nullptr), 0) << "not again while the countdown runs";
  gAlarmLevel = 1;
  gAlarmReactionDelay = 0;
  EXPECT_EQ(stateAiSuspicionRaisesAlarm(o, nullptr), 1);
  gName = "not_suspicious";
  gAlarmReactionDelay = 0;
  EXPECT_EQ(stateAiSuspicionRaisesAlarm(o, nullptr), 0);
  o->worldFlags |= WF_SUSPICION;
  EXPECT_EQ(stateAiSuspicionRaisesAlarm(o, nullptr), 0);
  EXPECT_EQ(gAlarmReactionDelay, 0) << "no countdown restarted";
}

TEST_F(SoldierTest, FrameSlicingByOrdinal) {
  toollib::CharTypeSpec s;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  const CONTROL_STATE fast = {"fast", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x800};
  const CONTROL_STATE slow = {"slow", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  for (uint8_t ordinal : {0, 1, 2, 3, 6, 63}) {
    o->aiOrdinal = ordinal;
    for (const CONTROL_STATE* st : {&slow, &fast}) {
      o->ai->currentState = st;
      std::string runs;
      for (uint32_t f = 0; f < 8; ++f) {
        gSuppSliceCounter = f;
        runs += stateAiOnSlice(o) ? '1' : '0';
      }
      std::string expected;
      const uint32_t m = st == &fast ? 1 : 3;
      for (uint32_t f = 0; f < 8; ++f) expected += (f & m) == (ordinal & m) ? '1' : '0';
      EXPECT_EQ(runs, expected) << int(ordinal) << " " << st->name;
      EXPECT_EQ(std::count(runs.begin(), runs.end(), '1'), st == &fast ? 4 : 2);
    }
  }
}

// ---- tables ----

TEST_F(SoldierTest, EverySoldierDefinitionPassesTheChecker) {
  char text[4096];
  for (int32_t t : {0, 1, 2, 9, 10, 16, 21, 26}) {
    const CONTROL_STATE_DEF* def = controlStateDefFor(t);
    ASSERT_NE(def, nullptr) << t;
    EXPECT_EQ(controlStateCheckDefinition(def, text, sizeof text), 0) << t << "\n" << text;
  }
  EXPECT_EQ(controlStateDefFor(1)->defaultState->name, std::string("soldierGuardIdle"));
  EXPECT_EQ(controlStateDefFor(26)->returnState, controlStateDefFor(26)->defaultState);
  // Branching states end with a transition that always holds.
  for (int32_t i = 0; i < gStateAiTableStateCount; ++i) {
    const CONTROL_STATE* s = gStateAiTableStates[i];
    if (s->backgroundAnimId != CS_BRANCH) continue;
    const CONTROL_TRANSITION& last = s->transitions[s->transitionCount - 1];
    for (uint32_t w : last.conditions) EXPECT_EQ(w, 0u) << s->name;
  }
}

TEST_F(SoldierTest, BridgeRowsFirstWinsAndShadowsAreReportedOnce) {
  char text[1024];
  // The devices' rows of the 11002 loop stand apart from the soldiers' row of it: only the second
  // of the two devices' rows is shadowed.
  EXPECT_EQ(stateAiCheckBridgeTable(gStateAiBridgeTable, gStateAiBridgeRowCount, text, sizeof text), 1);
  const std::string report = text;
  EXPECT_NE(report.find("bridge row 15: loop animation 11002 is found first in row 13"), std::string::npos) << report;
  // The lead-in of a loop is the first row's; the lead-out of a state is its loop row's.
  const CONTROL_STATE* aiState018 = nullptr;
  for (int32_t i = 0; i < gStateAiTableStateCount; ++i)
    if (std::string(gStateAiTableStates[i]->name) == "aiState018") aiState018 = gStateAiTableStates[i];
  ASSERT_NE(aiState018, nullptr);
  EXPECT_STREQ(stateAiBridgeIn(nullptr, aiState018)->name, "aiState019");
  const CONTROL_STATE none = {"none", 4242, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  EXPECT_EQ(stateAiBridgeIn(nullptr, &none), nullptr);
}

// A guard idles, hears the hero, turns to the noise and, when the hero shows himself, sees him.
TEST_F(SoldierTest, AGuardHearsInvestigatesAndSees) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  s.hearingRange = 8;
  s.sightRange = 15;
  s.alertBase[AGITATED] = 30;
  LEVEL_OBJECT* o = soldier(type(s), controlStateDefFor(1));
  LEVEL_OBJECT* h = makeHero(-6);  // behind him: out of the cone
  settle();
  step(40);
  EXPECT_EQ(stateName(o), "soldierGuardIdle");
  EXPECT_EQ(o->ai->alertLevel, NORMAL);
  h->ai->currentState = &kNoisy;
  step(1);
  EXPECT_EQ(stateName(o), "aiState104");
  EXPECT_EQ(o->ai->alertLevel, AGITATED);
  EXPECT_NEAR(o->ai->alertTimer, 30.0f, 0.05f);
  std::vector<std::string> visited;
  // Turning at most 0.04 a frame, half round takes him well over a second.
  for (int f = 0; f < 240; ++f) {
    step(1);
    if (visited.empty() || visited.back() != stateName(o)) visited.push_back(stateName(o));
  }
  // The noise came from behind: he remembers the spot, turns round towards it and, facing it,
  // stands listening.
  const std::vector<std::string> expected = {"aiState104", "aiState103", "aiState100", "aiState099"};
  EXPECT_EQ(visited, expected);
  EXPECT_FLOAT_EQ(stateAiData(o)->spot[2], -6.0f);
  EXPECT_NEAR(std::fabs(xmathAngleDifference(o->ai->heading, float(M_PI))), 0.0f, 0.0873f) << "he faces the spot";
  EXPECT_EQ(count(TRIGGER_PLAYER_DETECTED), 0);
  // Back at the post, the hero walks in front of him: seen on the soldier's slice.
  controlStateSet(o, controlStateDefFor(1)->defaultState, 0);
  h->ai->currentState = &kQuiet;
  place(h, 0, 6);
  gFired.clear();
  for (int f = 0; f < 4 && stateName(o) == "soldierGuardIdle"; ++f) step(1);
  EXPECT_EQ(stateName(o), "aiState104");
  EXPECT_EQ(count(TRIGGER_PLAYER_DETECTED), 1);
  EXPECT_EQ(count(TRIGGER_CHARACTER_SEEN_PLAYER), 2);
}
}  // namespace

namespace {
// Pursuing the last sighting: no path is found (path search is still to land), so the
// soldier takes the table's fallbacks and, with the hero gone, searches from his post.
TEST_F(SoldierTest, APursuerFallsBackWhenTheHeroIsGone) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  LEVEL_OBJECT* o = soldier(type(s), controlStateDefFor(1));
  LEVEL_OBJECT* h = makeHero(6);
  settle();
  ASSERT_TRUE(stateAiCanSeeCharacter(o, 1.0f, h, 1, nullptr));
  const CONTROL_STATE* pursuit = nullptr;
  for (int32_t i = 0; i < gStateAiTableStateCount; ++i)
    if (std::string(gStateAiTableStates[i]->name) == "aiState082") pursuit = gStateAiTableStates[i];
  ASSERT_NE(pursuit, nullptr);
  pending::clear();
  path_queries::mark(o);
  int queries = 0;
  controlStateSet(o, pursuit, 0);
  if (path_queries::searchedWithoutFloor(o)) ++queries;
  const std::string entered = stateName(o);
  std::vector<std::string> visited;
  for (int f = 0; f < 90; ++f) {
    step(1);
    if (path_queries::searchedWithoutFloor(o)) ++queries;
    if (f == 10) place(h, 0, 60);  // the hero leaves: out of sight and hearing
    if (visited.empty() || visited.back() != stateName(o)) visited.push_back(stateName(o));
  }
  // Both pursuit states ask for a path to the last sighting; without one the soldier searches
  // (aiState121), and with nothing seen or heard gives up (aiState120) and, having no routes to
  // go back to, stands at his post again.
  EXPECT_EQ(entered, "aiState082");
  EXPECT_EQ(queries, 2);
  const std::vector<std::string> expected = {"aiState124", "aiState121", "aiState120", "soldierGuardIdle"};
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(o->ai->alertLevel, NORMAL);
}
}  // namespace

namespace {
LEVEL_OBJECT* gMade = nullptr;
LEVEL_OBJECT* madeAnswer(void*, const char*) { return gMade; }
int gSetups = 0;
void countSetup(LEVEL_OBJECT*) { ++gSetups; }

TEST_F(SoldierTest, CreatingACharacterFromItsType) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  const size_t t = type(s);
  const size_t mc = missionChar({});
  LEVEL_OBJECT* c = character(nullptr, "made");
  c->classDef = body.data() + t;
  gMade = c;
  // No mission room loaded (no stand-in): refused.
  EXPECT_EQ(aiCreateCharacter(body.data() + mc, -1, "soldier", nullptr), nullptr);
  gStateAiCreateStandIn = madeAnswer;
  gSetups = 0;
  pending::clear();
  LEVEL_OBJECT* made = aiCreateCharacter(body.data() + mc, -1, "soldier", countSetup);
  ASSERT_EQ(made, c);
  EXPECT_EQ(gSetups, 1);
  EXPECT_EQ(c->ai->stateDef, controlStateDefFor(1));
  EXPECT_EQ(c->ai->currentState, controlStateDefFor(1)->defaultState) << "the mission starts it in its default state";
  // An index outside the definitions is refused with a message, never indexed.
  LEVEL_OBJECT* d = character(nullptr, "other");
  d->classDef = body.data() + t;
  gMade = d;
  testing::internal::CaptureStderr();
  EXPECT_EQ(aiCreateCharacter(body.data() + mc, 40, "soldier", nullptr), d);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("type index 40 refused"), std::string::npos);
  EXPECT_EQ(d->ai->stateDef, nullptr);
  gStateAiCreateStandIn = nullptr;
}
}  // namespace

namespace {
// A state whose flags A carry one of the hunting bits the hunter count looks for.
const CONTROL_STATE kHunting = {"hunting", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x8};

// The others who hunt the hero with him in view: at most two is few, more than three is many.
TEST_F(SoldierTest, OtherHuntersAreCountedByLevelStateAndView) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  s.sightRange = 15;
  const size_t t = type(s);
  LEVEL_OBJECT* me = soldier(t, nullptr);
  makeHero(6);
  controlStateClearList();
  std::vector<LEVEL_OBJECT*> others;
  // Those that never count: one only NORMAL, one in a quiet state, one facing away, one too far.
  for (int k = 0; k < 4; ++k) {
    LEVEL_OBJECT* o = soldier(t, nullptr);
    o->ai->currentState = k == 1 ? &kQuiet : &kHunting;
    o->ai->alertLevel = k == 0 ? NORMAL : HUNTING;
    place(o, float(k), 0);
    if (k == 2) {  // facing -z
      for (auto& m : o->sceneObject->placement) m.m[10] = -1, m.m[0] = -1;
    }
    if (k == 3) place(o, 3, -20);
    stateAiAddToCharacterList(o);
  }
  stateAiAddToCharacterList(me);
  me->ai->currentState = &kHunting;
  me->ai->alertLevel = HUNTING;
  struct Row {
    int hunters;
    bool few, many;
  };
  const Row rows[] = {{0, true, false}, {2, true, false}, {3, false, false}, {4, false, true}};
  int added = 0;
  for (const Row& r : rows) {
    for (; added < r.hunters; ++added) {
      LEVEL_OBJECT* o = soldier(t, nullptr);
      o->ai->currentState = &kHunting;
      o->ai->alertLevel = HUNTING;
      place(o, -1.0f - added, 0);
      stateAiAddToCharacterList(o);
    }
    SCOPED_TRACE(r.hunters);
    EXPECT_EQ(stateAiCountHunters(me), r.hunters) << "he does not count himself, nor those that cannot see the hero";
    EXPECT_EQ(stateAiFewOthersHunting(me, nullptr) != 0, r.few);
    EXPECT_EQ(stateAiManyOthersHunting(me, nullptr) != 0, r.many);
  }
  controlStateClearList();
}

// Refusals of scripts and placement: logged with the unit's file and line, the state's enter
// answers 0 so its fallback transition is taken, and nothing is thrown or requested.
TEST_F(SoldierTest, ScriptedGrenadeAndChosenCharacterRefusals) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  LEVEL_OBJECT* h = makeHero(6);
  auto framed = [](const std::string& text) {
    const std::string d = gDebugText;
    const std::string head = "Stateai_callbacks.cpp(";
    const size_t close = d.find("): ");
    if (d.rfind(head, 0) != 0 || close == std::string::npos) return false;
    const std::string line = d.substr(head.size(), close - head.size());
    return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos && d.substr(close + 3) == text;
  };
  gStateAiScriptedGrenadeTarget = nullptr;
  gDebugText[0] = 0;
  pending::clear();
  WepControl_Init();
  WepTypes_Init();
  EXPECT_EQ(stateAiThrowScriptedGrenade(o, nullptr), 0);
  EXPECT_TRUE(framed("scripted grenade with no target")) << gDebugText;
  EXPECT_EQ(grenadesInFlight(), 0);
  gStateAiScriptedGrenadeTarget = h;
  EXPECT_EQ(stateAiThrowScriptedGrenade(o, nullptr), 1);
  EXPECT_EQ(grenadesInFlight(), 1) << "a grenade leaves his hand";
  WepControl_KillAll();
  EXPECT_EQ(gStateAiScriptedGrenadeTarget, nullptr) << "a scripted target is used once";

  stateAiData(o)->chosen = nullptr;
  gDebugText[0] = 0;
  pending::clear();
  path_queries::mark(o);
  EXPECT_EQ(stateAiPathToChosenCharacter(o, nullptr), 0);
  EXPECT_TRUE(framed("char has no navpoint to move to")) << gDebugText;
  stateAiData(o)->chosen = h;  // on no floor: nowhere to go either
  gDebugText[0] = 0;
  EXPECT_EQ(stateAiPathToChosenCharacter(o, nullptr), 0);
  EXPECT_TRUE(framed("char has no navpoint to move to")) << gDebugText;
  EXPECT_FALSE(path_queries::searchedWithoutFloor(o));
  NAVI_TRIANGLE* floor = reinterpret_cast<NAVI_TRIANGLE*>(&weapon);  // any triangle: only its presence counts here
  h->floor = floor;
  stateAiPathToChosenCharacter(o, nullptr);
  EXPECT_TRUE(path_queries::searchedWithoutFloor(o));
  h->floor = nullptr;
}
}  // namespace

namespace {
// The debug circle: 16 segments joined end to end, on the radius, 0.75 above the centre.
TEST(StateAiDebugDrawing, ACircleOfSixteenSegments) {
  PRIM_POOLS& pool = gPrimPools[gOtherRenderList & 1];
  pool.lineCount = 0;
  const xmathVector centre{2, 1, -3};
  aiDrawCircle(&centre, 1.5f, 0xFF0000FFu);
  ASSERT_EQ(pool.lineCount, 16u);
  for (uint32_t i = 0; i < 16; ++i) {
    const LINE3D_RECORD& l = pool.lines[i];
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(l.p0[1], 1.75f);
    EXPECT_NEAR(std::hypot(l.p0[0] - 2, l.p0[2] + 3), 1.5f, 1e-5f);
    EXPECT_EQ(l.colour0, 0xFF0000FFu);
    const LINE3D_RECORD& next = pool.lines[(i + 1) % 16];
    EXPECT_NEAR(l.p1[0], next.p0[0], 1e-4f);
    EXPECT_NEAR(l.p1[2], next.p0[2], 1e-4f);
    // Each segment spans a sixteenth of the turn: its chord.
    EXPECT_NEAR(std::hypot(l.p1[0] - l.p0[0], l.p1[2] - l.p0[2]), 2 * 1.5f * std::sin(0.3926991f / 2), 1e-4f);
  }
  EXPECT_NEAR(pool.lines[0].p0[2], -3.0f - 1.5f, 1e-5f) << "it starts at the angle -pi";
  pool.lineCount = 0;
}
}  // namespace

namespace {
// Meeting a buddy: once paired he is gone to only once, met within 1.0, and greets back.
TEST_F(SoldierTest, GoingToMeetABuddy) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  s.alertBase[NORMAL] = 9;
  const size_t t = type(s);
  LEVEL_OBJECT* a = soldier(t, nullptr);
  LEVEL_OBJECT* b = soldier(t, nullptr);
  place(b, 0, 2);
  EXPECT_FALSE(stateAiHasBuddy(a, nullptr)) << "nobody paired";
  stateAiData(a)->buddy = b;
  EXPECT_TRUE(stateAiHasBuddy(a, nullptr));
  pending::clear();
  path_queries::mark(a);
  stateAiPathToBuddy(a, nullptr);
  EXPECT_TRUE(path_queries::searchedWithoutFloor(a));
  EXPECT_FALSE(stateAiHasBuddy(a, nullptr)) << "on his way: not sent again";
  EXPECT_EQ(stateAiMeetBuddy(a, nullptr), 0) << "2.0 away";
  EXPECT_NE(stateName(b), "aiState195");
  place(b, 0, 1.0f);
  a->ai->alertLevel = NORMAL;
  a->ai->alertTimer = 0.5f;
  EXPECT_EQ(stateAiMeetBuddy(a, nullptr), 1);
  EXPECT_EQ(stateName(b), "aiState195");
  EXPECT_TRUE(b->worldFlags & (1u << 21));
  EXPECT_FLOAT_EQ(a->ai->alertTimer, 9.0f) << "meeting restarts his timer";
}
}  // namespace

namespace {
// Pressing the alarm point he ran to: operated unless one is already sounding, and done once.
TEST_F(SoldierTest, PressingAnAlarmPoint) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  s.typeFlags = 1u << 3;  // may run to alarm points
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  uint8_t point[44] = {};
  point[16] = 2;  // uses left
  gStateAiAlarmPointRun = point;
  EXPECT_EQ(stateAiAlarmPointAvailable(o, nullptr), 0) << "one is being run to already";
  pending::clear();
  gActiveAlarmPoint = nullptr;
  gAlarmLevel = 0;
  EXPECT_EQ(stateAiPressAlarm(o, nullptr), 1);
  EXPECT_EQ(gAlarmLevel, 3) << "the point operated raises red";
  EXPECT_TRUE(o->behaviourFlags & (1u << 2));
  EXPECT_EQ(gStateAiAlarmPointRun, nullptr);
  EXPECT_EQ(stateAiAlarmPointAvailable(o, nullptr), 0) << "he has pressed one";
  // Another soldier at a point while a klaxon sounds: not operated again.
  LEVEL_OBJECT* p = soldier(type(s), nullptr);
  gStateAiAlarmPointRun = point;
  gActiveAlarmPoint = point;
  pending::clear();
  gAlarmLevel = 0;
  EXPECT_EQ(stateAiPressAlarm(p, nullptr), 1);
  EXPECT_EQ(gAlarmLevel, 0) << "not operated again";
  gActiveAlarmPoint = nullptr;
  EXPECT_EQ(point[16], 2) << "pressing spends no use; claiming one does";
}
}  // namespace

namespace {
// View cones are queued for the characters a camera sees, never for the hero.
TEST_F(SoldierTest, ViewConesOfSeenCharactersOnly) {
  toollib::CharTypeSpec s;
  s.typeIndex = 1;
  LEVEL_OBJECT* o = soldier(type(s), nullptr);
  LEVEL_OBJECT* h = makeHero(6);
  h->classDef = o->classDef;
  roomDrawViewCones();  // an empty queue
  o->sceneObject->seenByCameras = 0;
  aiDrawViewCone(o);
  EXPECT_EQ(roomViewConeCount(), 0);
  o->sceneObject->seenByCameras = 1;
  h->sceneObject->seenByCameras = 1;
  aiDrawViewCone(o);
  aiDrawViewCone(h);
  EXPECT_EQ(roomViewConeCount(), 1);
  // Each drawn cone registers a sparkle at its apex with the current camera (ten at most).
  CAMERA sparkleCamera;
  for (xmathMatrix& v : sparkleCamera.view) {
    xmathIdentityMatrix(&v);
    v.m[14] = 1000.0f;  // everything near the origin lies in front
  }
  gCurrentCamera = &sparkleCamera;
  gScreenfxSparkleCount = 0;
  roomDrawViewCones();
  gCurrentCamera = nullptr;
  EXPECT_EQ(gScreenfxSparkleCount, 1);
  gScreenfxSparkleCount = 0;
  EXPECT_EQ(roomViewConeCount(), 0);
}
}  // namespace
