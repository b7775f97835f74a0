// The game commands that create, steer and mark characters, run by scripts of a mission of our
// writer through the game's own frame: the corridor's hero and guard, two more guards not made
// yet, and groups of them. Each case checks the bits and calls the row makes, and that the
// script goes on after it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/HeadLook.h"
#include "ai/ai.h"
#include "ai/aimessages.h"
#include "ai/scriptorders.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "core/ranrot.h"
#include "core/platform/vyx/plat.h"
#include "game/game_frame.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "level/missionstates.h"
#include "level/pickupuse.h"
#include "level/tasks.h"
#include "ai/HeadLook.h"
#include "render/text.h"
#include "support/calls.h"
#include "support/empty_bundles.h"
#include "support/particle_defs.h"

namespace {
using toollib::MissionWriter;
using toollib::ScriptAsm;

// A test builds its mission with corridor(), adds its scripts to it, hands it to load() or
// makeCharacters() and only then runs the scripts by the index addScript gave. With
// makeCharacters() the hero and guard pointers are ready to check, with load() alone nobody is
// made yet.
class CharacterCommands : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    gCollectibleBits = 0;
  }
  void TearDown() override {
    gCollectibleBits = 0;
    // The commands under test write these globals, and they outlive the test object. The row that
    // switches target selection off leaves 0 behind, so the value 1 is put back here for whatever
    // test runs next.
    gPlayerInvisible = 0;
    gTargetSelectEnabled = 1;
    GameFrame::TearDown();
  }
  // The corridor with guards "second" (character 2) and "third" (3) in the near room, group 0
  // the three guards, group 1 the hero between the two guards not made.
  static MissionWriter corridor() {
    // The two rooms bring character 0, the hero, and character 1, the guard, so the two added
    // below become 2 and 3. They borrow the guard's type and stand at x = 5 and x = 7, the
    // positions later checks rely on.
    MissionWriter m = twoRooms();
    m.addCharacter("second", m.characters[1].type, 5, 0, 0, 0);
    m.addCharacter("third", m.characters[1].type, 7, 0, 0, 0);
    m.addCharacterGroup({1, 2, 3});
    // The hero stands in the middle on purpose: a command that stopped at the player instead of
    // skipping him would never reach character 3.
    m.addCharacterGroup({2, 0, 3});
    return m;
  }
  // Runs the script (started as the triggers start one) in one pass of the main loop, or in one
  // step of the executor alone when the test reads the message a command logs (the frame's
  // passes log their own); it ends by setting collectible bit 5, which shows it went on past
  // the command.
  bool runScript(int32_t script, bool stepOnly = false) {
    // Cleared before each run, so that the mark of an earlier script cannot pass for this one's.
    gCollectibleBits = 0;
    if (!scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0)) return false;
    // Stepping the executor alone also keeps the rest of the frame from changing the state a
    // command has just set, which the tests of AI states depend on.
    if (stepOnly) executorStepAll(&gScriptExecutor);
    else mainRunPass();
    // The whole word is compared, not just the bit: only 1 << 5 = 32 passes, so a script that sets
    // some other collectible as well fails too.
    return gCollectibleBits == (1u << 5);
  }
  // Appends the finish mark and the return to the caller's own assembler and hands the same one
  // back, so it can wrap a chain inside addScript. It has to come last, since nothing after ret()
  // runs.
  static ScriptAsm& ending(ScriptAsm& code) { return code.imm(5).cs("collectible").ret(); }
  // Follows the pointer at offset 8 of the character's record to the slot that holds his object.
  // The answer is null both when there is no slot and when the slot is still empty, so null reads
  // as "not made".
  LEVEL_OBJECT* madeOf(int32_t character) {
    LEVEL_OBJECT** slot = Mission_CreatedSlot(
        missionAddress(gMissionRoot, missionPointer(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_CHARACTER, character)) + 8)));
    return slot ? *slot : nullptr;
  }
};

// The unsigned 1 keeps bit(31) a plain mask instead of a shift into the sign. The argument must be
// 0 to 31.
uint32_t bit(int n) { return 1u << n; }
}  // namespace

TEST_F(CharacterCommands, CreateCharMakesEachMemberInOrderButNeverThePlayer) {
  MissionWriter m = corridor();
  ScriptAsm code;
  const int32_t s = m.addScript(ending(code.charGroup(1).cs("CS_create_char")));
  // Loaded without makeCharacters(), so every slot is empty when the script runs. Otherwise the
  // check that the player is not made would have nothing to show.
  load(m);
  ASSERT_TRUE(runScript(s));
  LEVEL_OBJECT* second = madeOf(2);
  LEVEL_OBJECT* third = madeOf(3);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(madeOf(0), nullptr) << "the player is made by the level-group commands only";
  // Made in the group's order: the second is listed before the third.
  bool secondFirst = false;
  // The walk ends at the third guard, so the flag is set only if the second was met before him. If
  // the third came first, the loop would break with the flag still false.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o == second) secondFirst = true;
    if (o == third) break;
  }
  EXPECT_TRUE(secondFirst);
  // Made already: a second run makes nothing more.
  const int16_t live = gLevelObjectCount;
  // The second run must still reach its finish mark: members already made are passed over and do
  // not stop the script.
  ASSERT_TRUE(runScript(s));
  EXPECT_EQ(gLevelObjectCount, live);
}

// All scripts are assembled into one mission before it is loaded, then run one after another on
// the same guard and hero. The lambdas capture the fixture and read guard and hero when they are
// called, because neither exists yet while the table is being built.
TEST_F(CharacterCommands, RowsSetTheirBitsAndCallTheirOperations) {
  struct Case {
    const char* label;
    std::function<void(ScriptAsm&)> code;
    std::function<void()> before;  // null: nothing
    std::function<void()> check;
    std::vector<std::string> calls;  // recorded calls expected once each
  };
  std::vector<Case> cases = {
      {"footprint 1", [](ScriptAsm& c) { c.character(1).imm(1).cs("footprint"); }, nullptr,
       [this] { EXPECT_EQ(guard->stateFlags & (bit(27) | bit(28)), bit(27) | bit(28)); }, {}},
      {"footprint 2", [](ScriptAsm& c) { c.character(1).imm(2).cs("footprint"); },
       [this] { guard->stateFlags |= bit(28); },
       [this] { EXPECT_EQ(guard->stateFlags & (bit(27) | bit(28)), bit(27)); }, {}},
      {"footprint 3 leaves both", [](ScriptAsm& c) { c.character(1).imm(3).cs("footprint"); },
       [this] { guard->stateFlags = (guard->stateFlags & ~bit(27)) | bit(28); },
       [this] { EXPECT_EQ(guard->stateFlags & (bit(27) | bit(28)), bit(28)); }, {}},
      {"group flag 23 over members not made", [](ScriptAsm& c) { c.charGroup(0).imm(1).cs("group_flag_23"); }, nullptr,
       [this] {
         // Group 0 names characters 1, 2 and 3, but only the first has an object. The command must
         // set his bit, pass over the two empty slots and not make the missing guards.
         EXPECT_TRUE(guard->stateFlags & bit(23));
         EXPECT_EQ(madeOf(2), nullptr);
         EXPECT_EQ(madeOf(3), nullptr);
       },
       {}},
      {"group flag 23 cleared", [](ScriptAsm& c) { c.charGroup(0).imm(0).cs("group_flag_23"); },
       [this] { guard->stateFlags |= bit(23); },
       [this] { EXPECT_FALSE(guard->stateFlags & bit(23)); }, {}},
      {"clear state bit 31", [](ScriptAsm& c) { c.character(1).cs("clear_state_bit"); },
       [this] { guard->stateFlags |= bit(31) | bit(30); },
       [this] { EXPECT_EQ(guard->stateFlags & (bit(31) | bit(30)), bit(30)); }, {}},
      {"the player made invisible", [](ScriptAsm& c) { c.character(0).imm(1).cs("make_me_invisible"); }, nullptr,
       [this] {
         // Hiding the player shows in two places, the bit on his object and the global. Hiding or
         // showing a guard is expected to leave the global at 0.
         EXPECT_TRUE(hero->stateFlags & bit(3));
         EXPECT_EQ(gPlayerInvisible, 1);
       },
       {}},
      {"a guard made visible", [](ScriptAsm& c) { c.character(1).imm(0).cs("make_me_invisible"); },
       [this] { guard->stateFlags |= bit(3); },
       [this] {
         EXPECT_FALSE(guard->stateFlags & bit(3));
         EXPECT_EQ(gPlayerInvisible, 0);
       },
       {}},
      {"senses smell", [](ScriptAsm& c) { c.character(1).cs("senses_smell"); }, nullptr,
       [this] { EXPECT_EQ(guard->worldFlags & (bit(2) | bit(3)), bit(2) | bit(3)); }, {}},
      {"rescue", [](ScriptAsm& c) { c.character(1).cs("rescue"); }, [] { gMissionStats.counters[0] = 1; },
       [this] {
         // The counter is preset to 1 and must read 3 after one run of the command and the frame
         // around it.
         EXPECT_EQ(gMissionStats.counters[0], 3);
         EXPECT_TRUE(guard->typeFlags & bit(24));
       },
       {}},
      {"obj sen red", [](ScriptAsm& c) { c.character(1).imm(1).cs("obj_sen"); }, nullptr,
       [this] { EXPECT_EQ(guard->worldFlags & (bit(24) | bit(25)), bit(25)); }, {}},
      {"obj sen green", [](ScriptAsm& c) { c.character(1).imm(2).cs("obj_sen"); }, nullptr,
       [this] { EXPECT_EQ(guard->worldFlags & (bit(24) | bit(25)), bit(24)); }, {}},
      {"forced alerts allowed", [](ScriptAsm& c) { c.character(1).imm(1).cs("force_alert_enable"); },
       [this] { guard->worldFlags |= bit(27); },
       [this] { EXPECT_FALSE(guard->worldFlags & bit(27)); }, {}},
      {"forced alerts forbidden", [](ScriptAsm& c) { c.character(1).imm(0).cs("force_alert_enable"); }, nullptr,
       [this] { EXPECT_TRUE(guard->worldFlags & bit(27)); }, {}},
      {"type flag 15 by zero", [](ScriptAsm& c) { c.character(1).imm(0).cs("obj_flag_15"); }, nullptr,
       [this] { EXPECT_TRUE(guard->typeFlags & bit(15)); }, {}},
      {"group flag 17 by one", [](ScriptAsm& c) { c.charGroup(0).imm(1).cs("group_flag_17"); },
       [this] { guard->typeFlags |= bit(17); },
       [this] { EXPECT_FALSE(guard->typeFlags & bit(17)); }, {}},
      {"cant push, daii", [](ScriptAsm& c) { c.character(1).cs("cant_push").character(1).cs("daii"); },
       [this] { guard->flags |= bit(30); },
       [this] { EXPECT_EQ(guard->flags & (bit(21) | bit(30)), bit(21)); }, {}},
      {"eaii, act in zdir, d hh", [](ScriptAsm& c) { c.character(1).cs("eaii").character(1).cs("act_in_zdir").character(1).imm(1).cs("d_hh"); },
       nullptr,
       [this] {
         // The reverse of the row before: there daii clears bit 30 of this word, here eaii sets
         // it. Each command is given its own character argument, even when several in a row act on
         // the same one.
         EXPECT_TRUE(guard->flags & bit(30));
         EXPECT_EQ(guard->stateFlags & (bit(1) | bit(26)), bit(1) | bit(26));
       },
       {}},
      {"group flags 9, 24, 30", [](ScriptAsm& c) {
         c.charGroup(0).imm(1).cs("group_flag_9").charGroup(0).imm(1).cs("group_flag_24").charGroup(0).imm(1).cs("group_flag_30");
       },
       nullptr,
       [this] {
         // The number in a command's name gives the bit but not the word: 9 and 30 land in
         // typeFlags, while 24 lands in behaviourFlags.
         EXPECT_EQ(guard->typeFlags & (bit(9) | bit(30)), bit(9) | bit(30));
         EXPECT_TRUE(guard->behaviourFlags & bit(24));
       },
       {}},
      {"obj flag 2", [](ScriptAsm& c) { c.character(1).imm(0).cs("obj_flag_2"); },
       [this] { guard->stateFlags |= bit(2); },
       [this] {
         // One argument of 0 works on two words in opposite ways: it clears bit 2 of stateFlags
         // and sets bit 21 of behaviourFlags.
         EXPECT_FALSE(guard->stateFlags & bit(2));
         EXPECT_TRUE(guard->behaviourFlags & bit(21));
       },
       {}},
      {"player free", [](ScriptAsm& c) { c.cs("player_free"); }, [this] { hero->flags |= bit(6); },
       [this] { EXPECT_FALSE(hero->flags & bit(6)); }, {}},
      {"itam", [](ScriptAsm& c) { c.character(1).imm(77).cs("itam"); }, nullptr,
       [this] { EXPECT_EQ(commandThrowMotionWord(guard), 77u); }, {}},
      {"group alert", [](ScriptAsm& c) { c.charGroup(0).imm(AGITATED).cs("group_alert"); }, nullptr,
       [this] { EXPECT_EQ(guard->ai->alertLevel, AGITATED); }, {}},
      {"follow", [](ScriptAsm& c) { c.character(1).character(0).immf(2.5f).cs("follow_char"); }, nullptr,
       [this] {
         const TASK_FOLLOWER* f = taskFollowerOf(guard);
         // A failed ASSERT inside a check only returns from that lambda. It protects the lines
         // below from a null pointer, and the loop still goes on to the next row.
         ASSERT_NE(f, nullptr) << "the guard follows";
         EXPECT_EQ(f->target, hero);
         EXPECT_FLOAT_EQ(f->turnRate, 2.5f);
       },
       {}},
      {"play anim", [](ScriptAsm& c) { c.character(1).imm(10155).immf(0.2f).imm(1).cs("play_anim"); }, nullptr,
       [this] { EXPECT_EQ(gTaskCurrentAnimation, 10155u); }, {}},
      {"dc", [](ScriptAsm& c) { c.character(1).immf(0.5f).immf(0.25f).imm(1).immf(0).cs("dc"); }, nullptr,
       [this] { EXPECT_LT(guard->health, guard->maxHealth) << "damaged by half the type's health"; }, {}},
      {"head look by angles", [](ScriptAsm& c) { c.character(1).immf(30).immf(-10).character(-1).immf(2).cs("head_look"); },
       nullptr,
       [this] {
         const HEAD_LOOK* r = headLookRecord(guard);
         ASSERT_NE(r, nullptr);
         // The script gives 30 and -10 degrees, so the record should hold about 0.5236 and -0.1745
         // radians.
         EXPECT_NEAR(r->goalYaw, 30.0f * 6.2831853f / 360.0f, 1e-5f) << "degrees made radians";
         EXPECT_NEAR(r->goalPitch, -10.0f * 6.2831853f / 360.0f, 1e-5f);
         EXPECT_NEAR(r->duration, 2.0f, 0.05f) << "two seconds, less the frame it has run";
         // The script passes character -1 as the one to look at, which must come out as no target,
         // so that the angles decide.
         EXPECT_EQ(r->target, nullptr);
       },
       {}},
      {"head look at the hero", [](ScriptAsm& c) { c.character(1).immf(30).immf(-10).character(0).immf(2).cs("head_look"); },
       nullptr,
       [this] {
         const HEAD_LOOK* r = headLookRecord(guard);
         ASSERT_NE(r, nullptr);
         // The same angles are passed as in the row before, but character 0 now resolves to the
         // hero's object.
         EXPECT_EQ(r->target, hero);
       },
       {}},
      {"ai message", [](ScriptAsm& c) { c.character(1).imm(443).imm(3).imm(2).imm(5).cs("ai_message"); },
       [] { gAiMessageCount = 0; },
       [] {
         // The message list is global and earlier rows add to it, so each message row empties it
         // first and may then look at index 0.
         ASSERT_EQ(gAiMessageCount, 1);
         const AI_MESSAGE& m = gAiMessages[0];
         // Messages are keyed by the address of the character's mission record, not by his object,
         // so a character who is not made yet can have one too.
         EXPECT_EQ(m.key, test_support::missionRecordAddress(MT_CHARACTER, 1));
         // The pointers themselves are compared: a text given by number must be the language
         // table's own string, not a copy of it.
         EXPECT_EQ(m.text, textGetTable(textGetLanguage()).ui[443]);
         EXPECT_EQ(m.param1, 3);
         // Of the script's three last numbers, 3, 2 and 5, the first and the last become the
         // parameters. The middle one is the delay in seconds, checked below.
         EXPECT_EQ(m.param2, 5);
         EXPECT_EQ(m.done, 0) << "a character's message is his route point, never shown";
         EXPECT_LE(m.delay, 120);
         // 2 seconds are 120 ticks and one half-second update takes off 30, so the range allows
         // for none, one or two updates during the pass: 120, 90 or 60.
         EXPECT_GE(m.delay, 60) << "two seconds in 60ths, counted down by the half-second update";
       },
       {}},
      {"ai message with its text inline", [](ScriptAsm& c) { c.character(1).text("Go left").imm(0).imm(0).imm(0).cs("ai_message"); },
       [] { gAiMessageCount = 0; },
       [] {
         ASSERT_EQ(gAiMessageCount, 1);
         ASSERT_NE(gAiMessages[0].text, nullptr);
         // Text written into the script has no entry in the table, so here the characters are
         // compared and not the pointer.
         EXPECT_STREQ(gAiMessages[0].text, "Go left");
       },
       {}},
      {"ai message done", [](ScriptAsm& c) { c.character(1).cs("ai_message_done"); },
       [] {
         gAiMessageCount = 0;
         // Three messages under the keys 1, 2, 1. The matching ones stand on both sides of the
         // other, so marking only the first match, or everything up to the last, would be noticed.
         aiStructAddMessage(test_support::missionRecordAddress(MT_CHARACTER, 1), nullptr, 0, 6000, 0);
         aiStructAddMessage(test_support::missionRecordAddress(MT_CHARACTER, 2), nullptr, 0, 6000, 0);
         aiStructAddMessage(test_support::missionRecordAddress(MT_CHARACTER, 1), nullptr, 0, 6000, 0);
       },
       [] {
         EXPECT_EQ(gAiMessages[0].done, 1);
         EXPECT_EQ(gAiMessages[1].done, 0) << "another key's message stays";
         EXPECT_EQ(gAiMessages[2].done, 1);
       },
       {}},
      {"ai message carry as a route point", [](ScriptAsm& c) { c.character(1).imm(443).character(-1).character(0).immf(2.5f).cs("ai_message_carry"); },
       [] { gAiMessageCount = 0; },
       [this] {
         ASSERT_EQ(gAiMessageCount, 1);
         const AI_MESSAGE& m = gAiMessages[0];
         EXPECT_EQ(m.key, test_support::missionRecordAddress(MT_CHARACTER, 1));
         EXPECT_EQ(m.param1, -1);
         // The goal field holds one of two things: the object when the character is made, as here,
         // or the address of his mission record when he is not, as the next row checks.
         EXPECT_EQ(m.goalObject, hero) << "the goal's object, made already";
         EXPECT_FLOAT_EQ(m.waitTime, 2.5f);
       },
       {}},
      {"ai message carry to a record not made", [](ScriptAsm& c) { c.character(1).character(-1).character(-1).character(3).immf(1).cs("ai_message_carry"); },
       [] { gAiMessageCount = 0; },
       [] {
         ASSERT_EQ(gAiMessageCount, 1);
         // Character -1 in the place of the text means a message without words, which is still
         // added to the list.
         EXPECT_EQ(gAiMessages[0].text, nullptr);
         EXPECT_EQ(gAiMessages[0].goalObject, test_support::missionRecordAddress(MT_CHARACTER, 3));
       },
       {}},
      {"overlay", [](ScriptAsm& c) { c.character(1).imm(1).cs("char_overlay"); }, nullptr,
       [this] {
         EXPECT_TRUE(guard->sceneObject->flags & OBJECT_OVERLAY) << "a healthy guard keeps it through the frame";
         EXPECT_TRUE(guard->typeFlags & bit(20));
         // The overlay is marked on three levels: the guard's scene object, his own type bit 20
         // and the scene as a whole.
         EXPECT_TRUE(scene.flags & SCENE_HAS_OVERLAY);
         // The weapon is checked only if he carries one that has a scene object; without it the
         // row still passes on the guard's own flags.
         if (guard->ai->carriedWeapon && guard->ai->carriedWeapon->sceneObject) {
           EXPECT_TRUE(guard->ai->carriedWeapon->sceneObject->flags & OBJECT_OVERLAY) << "and his weapon";
         }
       },
       {}},
      {"overlay off", [](ScriptAsm& c) { c.character(1).imm(0).cs("char_overlay"); },
       [this] { Mission_SetCharacterOverlayFlags(guard, 1, 1); },
       [this] {
         // The overlay was switched on before the script ran, so both marks on the guard have
         // something to lose.
         EXPECT_FALSE(guard->sceneObject->flags & OBJECT_OVERLAY);
         EXPECT_FALSE(guard->typeFlags & bit(20));
       },
       {}},
      {"pickup obj leaves the guard as he is", [](ScriptAsm& c) { c.character(1).imm(1).cs("pickup_obj"); }, nullptr,
       [this] { EXPECT_FLOAT_EQ(guard->health, guard->maxHealth) << "the script runs on past it"; }, {}},
      {"player weak", [](ScriptAsm& c) { c.imm(1).cs("player_weak"); }, nullptr,
       [this] {
         // The tolerance of one health point leaves room for what he regains during the pass.
         EXPECT_NEAR(hero->health, hero->maxHealth / 10.0f, 1.0f) << "a tenth, and the frame's regeneration";
         EXPECT_TRUE(hero->ai->flags & AI_FLAG_WEAKENED);
       },
       {}},
      {"player strong keeps his health", [](ScriptAsm& c) { c.imm(0).cs("player_weak"); },
       [this] {
         // The loop restores only the guard between rows. The row before left the hero weak and at
         // a tenth of his health, so this one sets him up again itself.
         hero->health = hero->maxHealth;
         hero->ai->flags &= ~AI_FLAG_WEAKENED;
       },
       [this] {
         EXPECT_FLOAT_EQ(hero->health, hero->maxHealth);
         EXPECT_FALSE(hero->ai->flags & AI_FLAG_WEAKENED);
       },
       {}},
      {"set target", [](ScriptAsm& c) { c.charGroup(0).imm(0).character(0).cs("set_target"); }, nullptr,
       [this] { EXPECT_EQ(aiScriptTarget(guard), hero); }, {}},
      {"set target on a record without an object", [](ScriptAsm& c) { c.character(1).imm(0).character(3).cs("set_target"); },
       nullptr,
       [this] {
         // Character 3 is never made, so the target is the address of his record instead of an
         // object. A reader of the script target must expect either.
         EXPECT_EQ(aiScriptTarget(guard), test_support::missionRecordAddress(MT_CHARACTER, 3));
       },
       {}},
      {"target select off", [](ScriptAsm& c) { c.imm(0).cs("target_select_enable"); }, nullptr,
       [] { EXPECT_EQ(gTargetSelectEnabled, 0); }, {}},
      {"hurt a guard", [](ScriptAsm& c) { c.character(1).cs("hurt_char"); }, nullptr,
       [this] { EXPECT_EQ(guard->health, 0.0f); }, {}},
  };
  MissionWriter m = corridor();
  std::vector<int32_t> scripts;
  for (Case& c : cases) {
    ScriptAsm code;
    c.code(code);
    // Scripts are added in the order of the rows, so scripts[k] belongs to cases[k].
    scripts.push_back(m.addScript(ending(code)));
  }
  makeCharacters(m);
  // Some commands work on the global player without naming him, while the checks read the
  // fixture's hero. Both must be the same object for those rows to mean anything.
  ASSERT_EQ(gPlayerLevelObject, hero);
  // Taken once, straight after the guard is made and before any row has touched him. The loop puts
  // back these five words, his health and his script target but not his AI state, and the row that
  // takes his health to 0 stands last.
  const uint32_t guardFlags[5] = {guard->flags, guard->stateFlags, guard->worldFlags, guard->typeFlags, guard->behaviourFlags};
  for (size_t k = 0; k < cases.size(); ++k) {
    Case& c = cases[k];
    SCOPED_TRACE(c.label);
    // Restored before the row's own preparation, which sets or clears single bits on top of these
    // values.
    guard->flags = guardFlags[0], guard->stateFlags = guardFlags[1], guard->worldFlags = guardFlags[2];
    guard->typeFlags = guardFlags[3], guard->behaviourFlags = guardFlags[4];
    guard->health = guard->maxHealth;
    aiSetScriptTarget(guard, nullptr);
    gPlayerInvisible = 0;
    if (c.before) c.before();
    // Cleared after the preparation, so that calls made while setting up are not counted as the
    // command's.
    pending::clear();
    gDebugText[0] = 0;
    // EXPECT and not ASSERT, so a script that fails to finish does not hide the rows after it. The
    // log was emptied above, so what is printed belongs to this row.
    EXPECT_TRUE(runScript(scripts[k])) << gDebugText;
    if (c.check) c.check();
    for (const std::string& call : c.calls) EXPECT_EQ(test_support::count(pending::calls(), call), 1u) << call;
  }
}

TEST_F(CharacterCommands, GlobalSnapWithoutACharacterIsLoggedAndTheScriptGoesOn) {
  MissionWriter m = corridor();
  ScriptAsm code;
  // Character -1 stands for nobody to move. The command must log that and let the script reach its
  // finish mark.
  const int32_t s = m.addScript(ending(code.character(-1).character(1).imm(0).imm(0).cs("global_snap")));
  ScriptAsm move;
  const int32_t t = m.addScript(ending(move.character(1).character(0).imm(0).imm(0).cs("global_snap")));
  makeCharacters(m);
  gDebugText[0] = 0;
  EXPECT_TRUE(runScript(s, true));
  EXPECT_NE(std::string(gDebugText).find("no global snap"), std::string::npos) << gDebugText;
  // With a character it is teleported to the record's placement, the hero's room and point.
  ASSERT_TRUE(runScript(t));
  // The placement is kept twice and the low bit of gMatrixBuffer picks the current copy. Element
  // 12 of the matrix is x, and the hero's record lies at x = 18.
  const xmathMatrix& p = guard->sceneObject->placement[gMatrixBuffer & 1];
  EXPECT_NEAR(p.m[12], 18.0f, 0.01f);
  // The room has to change along with the position: the guard started in the near room and must
  // now be counted in the hero's.
  EXPECT_EQ(levelObjectRoom(guard), 1);
}

TEST_F(CharacterCommands, RandomPlacementPicksAMemberWithTheSharedGenerator) {
  MissionWriter m = corridor();
  // The order gives the picks their meaning: a draw of 0 is the guard, a draw of 1 is the hero.
  const int32_t both = m.addCharacterGroup({1, 0});
  ScriptAsm code;
  const int32_t s = m.addScript(ending(code.charGroup(both).imm(7).character(-1).cs("random_placement")));
  makeCharacters(m);
  bool picked[2] = {false, false};
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    // The pick the generator makes from this seed: the command's draw is the step's only one.
    ranrot_seed(seed);
    // Draws from the same range the command must use for two members, 0 to 1. Seeding again below
    // rewinds the generator, so the command gets the same number.
    const int32_t k = ranrot_int(0, 1);
    picked[k] = true;
    ranrot_seed(seed);
    // Both the carried blocks and the two pointers to them are reset, so that each seed starts
    // with nobody carrying anything. Otherwise the item count would grow and the other member
    // might keep an item from an earlier seed.
    pickupClearCarriedBlocks();
    guard->carried = gPlayerLevelObject->carried = nullptr;
    // Only the executor is stepped: other users of the shared generator in a full frame could draw
    // first and spoil the prediction.
    ASSERT_TRUE(runScript(s, true));
    // The picked one carries an item of kind 7, the other nothing.
    LEVEL_OBJECT* chosen = k == 0 ? guard : gPlayerLevelObject;
    LEVEL_OBJECT* other = k == 0 ? gPlayerLevelObject : guard;
    const CARRIED_BLOCK* b = static_cast<const CARRIED_BLOCK*>(chosen->carried);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->itemCount, 1);
    EXPECT_EQ(b->slots[0].used, 1);
    EXPECT_EQ(b->slots[0].pickupKind, 7);
    EXPECT_EQ(other->carried, nullptr);
  }
  // Without this the loop could pass with the same member picked every time, and the other half of
  // the choice would go untested.
  EXPECT_TRUE(picked[0] && picked[1]) << "the seeds pick both members";
}

namespace {
// Counts the bundles the stream reader is asked for.
int gBundleAsks = 0;
// Counts the question, then answers it as the empty bundles do, so that counting does not change
// what the loader sees.
uint32_t countedSize(const char* name) {
  ++gBundleAsks;
  return test_support::emptyBundleSize(name);
}
const AllStreamIo kCountedBundles = {countedSize, test_support::emptyBundleRead, test_support::emptyBundleError,
                                     test_support::emptyBundleRunning};
}  // namespace

TEST_F(CharacterCommands, LoadModelLoadsNothingForAModelAlreadyLoaded) {
  MissionWriter m = corridor();
  ScriptAsm loaded, missing;
  const int32_t s = m.addScript(ending(loaded.text("grunt").cs("load_model")));
  const int32_t t = m.addScript(ending(missing.text("nosuchmodel").cs("load_model")));
  makeCharacters(m);
  // Put in place only after the characters are made, so that whatever the mission itself asks for
  // while loading is not counted.
  allSetStreamIo(&kCountedBundles);
  gBundleAsks = 0;
  ASSERT_TRUE(runScript(s, true));
  EXPECT_EQ(gBundleAsks, 0);
  // A model that is not loaded and has no file is not asked for either; the script goes on.
  ASSERT_TRUE(runScript(t, true));
  EXPECT_EQ(gBundleAsks, 0);
  // The reader's table is global, so the usual one goes back before the next test loads anything.
  allSetStreamIo(&test_support::kEmptyBundles);
}

TEST_F(CharacterCommands, ParticleRowsStartSystemsThroughTheManager) {
  // Defines the three systems the scripts name. The object stays in scope for the whole test,
  // because the live systems are looked up through their definitions.
  test_support::ParticleDefs defs({"steam", "sparkle", "fog"});
  MissionWriter m = corridor();
  MissionWriter::ParticlePlacement p;
  p.name = "fog";
  p.position[0] = 4;
  // The first placement of the mission, and so the one that psys(0) means in the two scripts
  // below.
  m.particles.push_back(p);
  ScriptAsm vent, attach, on, off;
  const int32_t ventScript =
      m.addScript(ending(vent.text("steam").character(1).immf(5).immf(2).character(1).cs("vent_gas")));
  const int32_t attachScript = m.addScript(ending(attach.character(0).text("sparkle").imm(0).cs("psys_attach")));
  const int32_t onScript = m.addScript(ending(on.psys(0).imm(1).cs("psys_enable")));
  const int32_t offScript = m.addScript(ending(off.psys(0).imm(0).cs("psys_enable")));
  makeCharacters(m);
  // Finds the first live system made from the named definition, or null if none is running.
  auto system = [](const char* name) -> ParticleSystem* {
    for (ParticleSystem* s = gParticleManager.live; s; s = s->next)
      if (s->def && s->def->name == name) return s;
    return nullptr;
  };
  ASSERT_TRUE(runScript(ventScript, true));
  ParticleSystem* steam = system("steam");
  ASSERT_NE(steam, nullptr);
  EXPECT_EQ(steam->host, guard->sceneObject);
  // The script's two numbers, 5 and 2, arrive as the emission time and the scale.
  EXPECT_FLOAT_EQ(steam->emissionTime, 5.0f);
  EXPECT_FLOAT_EQ(steam->params[PSYS_PARAM_SCALE], 2.0f);
  ASSERT_TRUE(runScript(attachScript, true));
  ParticleSystem* sparkle = system("sparkle");
  ASSERT_NE(sparkle, nullptr);
  EXPECT_EQ(sparkle->host, hero->sceneObject);
  // Switched on twice: one system; switched off: its emission ends.
  ASSERT_TRUE(runScript(onScript, true));
  ASSERT_TRUE(runScript(onScript, true));
  EXPECT_EQ(test_support::ParticleDefs::live("fog"), 1u);
  ParticleSystem* fog = system("fog");
  ASSERT_NE(fog, nullptr);
  EXPECT_NEAR(fog->emitter.m[12], 4.0f, 0.01f);
  ASSERT_TRUE(runScript(offScript, true));
  // Looked up again instead of using the old pointer, since the system may have been removed when
  // it was switched off.
  fog = system("fog");
  // Both outcomes are accepted: the system is gone already, or it is still live but emits nothing
  // more.
  if (fog) {
    EXPECT_EQ(fog->emissionTime, 0.0f) << "a soft kill ends the emission";
    EXPECT_FALSE(fog->flags & PSYS_STATE_CONTINUOUS);
  }
}

TEST_F(CharacterCommands, GivingAnObjectCarriedAlreadyIsLoggedWithBothNames) {
  MissionWriter m = corridor();
  ScriptAsm code;
  // The receiver comes first and the object second. The hero serves as the object only because he
  // is a level object at hand.
  const int32_t s = m.addScript(ending(code.character(1).character(0).imm(0).cs("give_obj")));
  makeCharacters(m);
  // Set by hand to make the hero look carried, though nobody has him. The flag alone must be
  // enough for the command to refuse.
  hero->flags |= LOBJ_CARRIED;
  gDebugText[0] = 0;
  pending::clear();
  ASSERT_TRUE(runScript(s, true));
  EXPECT_NE(std::string(gDebugText).find("Double Object Carry: guard  hero"), std::string::npos) << gDebugText;
  EXPECT_EQ(guard->carried, nullptr) << "nothing hung on the guard";
  // Not carried: it leaves the world and hangs on the guard, in a slot of his carried block
  // that hands it over only when forced.
  hero->flags &= ~LOBJ_CARRIED;
  // The same script again with only the flag changed, so the different result is due to the flag.
  ASSERT_TRUE(runScript(s, true));
  EXPECT_TRUE(hero->flags & LOBJ_CARRIED);
  EXPECT_TRUE(hero->worldFlags & LEVEL_OBJECT_OUT_OF_WORLD);
  const CARRIED_BLOCK* b = static_cast<const CARRIED_BLOCK*>(guard->carried);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->itemCount, 1u);
  EXPECT_EQ(b->slots[0].item, hero);
  EXPECT_EQ(b->slots[0].pickupKind, -1) << "an existing object, no kind to make";
  EXPECT_FLOAT_EQ(b->slots[0].dropFraction, 1.0f);
  // Taken back off him, it is in the world again.
  EXPECT_EQ(aiTakeCarriedItem(guard, -1), hero);
  EXPECT_FALSE(hero->worldFlags & LEVEL_OBJECT_OUT_OF_WORLD);
  // He held one item, so taking it leaves his carried block empty, and the pointer must go back to
  // null.
  EXPECT_EQ(guard->carried, nullptr);
}

// Declared outside the unnamed namespace and with extern: a const object is otherwise local to its
// source file, and inside that namespace the name would mean a different object from the game's
// own state.
extern const CONTROL_STATE aiState195;  // a greeting nothing breaks off
namespace {
// The orders on rooms with floors, so that made characters stand on the mesh.
class CharacterOrders : public CharacterCommands {
 protected:
  // Set in the constructor because that runs before SetUp and before the test body builds its
  // rooms.
  CharacterOrders() { withFloors = true; }
};
}  // namespace

// The commands that put a character into one of the generic tables' states, each from a guard
// standing still: the state the command leaves him in, then the game's frames go on from it.
TEST_F(CharacterOrders, OrdersPutTheGuardIntoTheirStates) {
  struct Case {
    const char* label;
    std::function<void(ScriptAsm&)> code;
    std::function<void()> before;  // null: nothing
    std::string state;             // his state after the script's step
    std::function<void()> check;   // null: nothing more
  };
  std::vector<Case> cases = {
      {"forcehunt", [](ScriptAsm& c) { c.character(1).cs("forcehunt"); }, nullptr, "aiState113",
       [this] { EXPECT_EQ(guard->ai->alertLevel, HUNTING); }},
      {"hunt the hero", [](ScriptAsm& c) { c.character(1).cs("hunt_to_ravvik"); }, nullptr, "aiState123",
       [this] { EXPECT_EQ(guard->ai->alertLevel, HUNTING); }},
      {"force alert", [](ScriptAsm& c) { c.character(1).cs("force_alert"); }, nullptr, "aiState104", nullptr},
      {"force alert forbidden", [](ScriptAsm& c) { c.character(1).imm(0).cs("force_alert_enable").character(1).cs("force_alert"); },
       nullptr, "still", nullptr},
      {"force alert allowed again", [](ScriptAsm& c) { c.character(1).imm(1).cs("force_alert_enable").character(1).cs("force_alert"); },
       [this] { guard->worldFlags |= 1u << 27; }, "aiState104", nullptr},
      {"go to the hero, made on the mesh", [](ScriptAsm& c) { c.character(1).character(0).cs("goto_target"); }, nullptr,
       "aiState216", [this] { EXPECT_EQ(stateAiData(guard)->chosen, hero); }},
      {"go to a character not made: his placement", [](ScriptAsm& c) { c.character(1).character(3).cs("goto_target"); },
       nullptr, "aiState018", nullptr},
      {"no going anywhere from a state nothing breaks off", [](ScriptAsm& c) { c.character(1).character(0).cs("goto_target"); },
       [this] { guard->ai->currentState = &aiState195; }, "aiState195", nullptr},
      {"go to a point", [](ScriptAsm& c) { c.character(1).character(3).cs("goto_point"); }, nullptr, "aiState018",
       [this] { EXPECT_FALSE(guard->stateFlags & bit(16)); }},
      {"go to a point, flagged", [](ScriptAsm& c) { c.character(1).character(3).cs("goto_point_flag"); }, nullptr,
       "aiState018", [this] { EXPECT_TRUE(guard->stateFlags & bit(16)); }},
  };
  MissionWriter m = corridor();
  std::vector<int32_t> scripts;
  for (Case& c : cases) {
    ScriptAsm code;
    c.code(code);
    scripts.push_back(m.addScript(ending(code)));
  }
  makeCharacters(m);
  // The row that sends the guard to the hero needs this: with the hero on the mesh it expects
  // aiState216, while going to a mere placement gives aiState018.
  ASSERT_NE(hero->floor, nullptr) << "the hero stands on the mesh";
  const uint32_t worldFlags = guard->worldFlags, stateFlags = guard->stateFlags;
  for (size_t k = 0; k < cases.size(); ++k) {
    Case& c = cases[k];
    SCOPED_TRACE(c.label);
    // Every row starts from the same place, state, flags and alert level. The forbidding row, for
    // one, leaves bit 27 of worldFlags set, and the hunting rows leave the guard alerted.
    put(guard, 3, 0, 0);
    guard->ai->currentState = &game_frame_test::kStill;
    guard->worldFlags = worldFlags, guard->stateFlags = stateFlags;
    stateAiSetAlertLevel(guard, NORMAL, 1);
    // Emptied so that finding the hero here afterwards proves that this row's command chose him.
    stateAiData(guard)->chosen = nullptr;
    if (c.before) c.before();
    gDebugText[0] = 0;
    // Only the executor is stepped, so the name read next is the state the command itself left,
    // before a frame can move him on to another.
    EXPECT_TRUE(runScript(scripts[k], true)) << gDebugText;
    EXPECT_EQ(name(guard), c.state);
    if (c.check) c.check();
    // The frames go on from there.
    mainRunPass();
    mainRunPass();
  }
}

// Command 168 makes the record's character the guard's scripted target and puts him into the
// spawn state, which places him at the record's placement. A character not a soldier takes no
// soldier's state.
TEST_F(CharacterOrders, SpawnAtARecordPlacesTheGuardAtItsPlacement) {
  MissionWriter m = corridor();
  ScriptAsm code;
  const int32_t s = m.addScript(ending(code.character(1).character(3).cs("spawn_at_record")));
  ScriptAsm heroOrder;
  const int32_t h = m.addScript(ending(heroOrder.character(0).cs("forcehunt")));
  makeCharacters(m);
  // He starts at x = 3, well away from the record's x = 7, so that the move can be seen.
  put(guard, 3, 0, 0);
  ASSERT_TRUE(runScript(s, true)) << gDebugText;
  EXPECT_EQ(name(guard), "aiState261");
  // Character 3 has no object, so the target is the address of his record, and that is where the
  // spawn state finds the placement.
  EXPECT_EQ(aiScriptTarget(guard), test_support::missionRecordAddress(MT_CHARACTER, 3));
  // The script's step only set the state; this full pass runs it, and that is what moves the
  // guard.
  mainRunPass();
  const xmathMatrix& p = guard->sceneObject->placement[gMatrixBuffer & 1];
  EXPECT_NEAR(p.m[12], 7.0f, 0.05f) << "at the third guard's placement";
  EXPECT_NEAR(p.m[14], 0.0f, 0.05f);
  // The soldiers' states are not the hero's: ordered to hunt, he keeps his own.
  ASSERT_TRUE(runScript(h, true)) << gDebugText;
  // The script still finishes: an order that the hero does not take is passed over and does not
  // stop it.
  EXPECT_EQ(name(hero), "still");
}
