// The game commands: the 296-row table with every command's argument count, the argument
// readers, the operand resolver, the commands of the mission flow, and the commands that create,
// steer and mark characters and operate the mission's objects, effects and set pieces.
#include "level/RUNPARSE.h"

#include "level/alarmcommands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <cmath>
#include <unordered_map>
#include <tuple>
#include <type_traits>
#include <utility>

#include "camera/cutscene.h"
#include "camera/dcam.h"
#include "camera/dcamzone.h"
#include "camera/gamecam.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "psys/glass.h"
#include "psys/weather.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/text.h"
#include "render/textids.h"
#include "ai/AIMOVE.h"
#include "ai/SUPP.h"
#include "ai/HeadLook.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/aimessages.h"
#include "ai/charactions.h"
#include "ai/harekfightneeds.h"
#include "ai/harekneeds.h"
#include "ai/scriptorders.h"
#include "ai/statehooks.h"
#include "bosses/gunship.h"
#include "bosses/heli.h"
#include "bosses/troopcoop.h"
#include "bosses/rat.h"
#include "bosses/setpieces.h"
#include "bosses/miscboss.h"
#include "bosses/m7_misc.h"
#include "bosses/m3_player_turret.h"
#include "bosses/riggun.h"
#include "collision/collide.h"
#include "core/ranrot.h"
#include "level/commandneeds.h"
#include "level/door.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/lift.h"
#include "level/security.h"
#include "level/tripwire.h"
#include "level/securityneeds.h"
#include "ai/AIOBJECT.h"
#include "core/platform/asyncfile.h"
#include "level/missionalarm.h"
#include "level/missionplace.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/electricgrid.h"
#include "psys/lightning.h"
#include "psys/misceffects.h"
#include "psys/scriptfx.h"
#include "render/model.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/unistate.h"
#include "collision/navi.h"
#include "frontend/frontend.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// CS_save_point fills these slots. The placement is stored as an offset into the mission block and
// the script as an index of the script table, each -1 when the command named none, so the two
// fields must not be read the same way.
START_POINT gStartPoints[START_POINT_COUNT];
// Bit n stands for index n, which limits the word to indexes 0 to 31; CS_collectible refuses
// anything else. The count beside it goes up once per accepted command and is not derived from the
// bits.
uint32_t gCollectibleBits = 0;
int32_t gCollectibleCount = 0;
uint8_t gMarkedRoomFlag = 0;
uint8_t gGameCompleted = 0;
int32_t gLastMission = 0;
// CS_mission_end raises this when it puts the next mission's number into gMission. It stays
// untouched after mission 8, when game flag 0x20 is set, and when that command returns early.
uint8_t gMissionRestartFlag = 0;

// ---------------------------------------------------------------- arguments

int32_t executorIntArg(SCRIPT_STEP* step, const SCRIPT_WORD& w) {
  // A null word reads as 0, so an optional number left out behaves like zero. A wrong kind also
  // returns 0, but marks the step refused; the handler keeps running after that, so one with side
  // effects has to test refused before it acts. A caller that must tell null from zero has to look
  // at the tag itself, as CS_flash_obj does.
  if (w.tag == SW_IMM) return int32_t(w.value);
  if (w.tag == SW_NULL) return 0;
  scriptRefuse(step, "Script gives a reference where a number belongs");
  return 0;
}

// The word's bits are reinterpreted, not converted. A script that pushes the pattern 0x3F800000
// gets 1.0, while the integer 1 becomes a denormal near zero. Null gives 0.0 through
// executorIntArg. The memcpy is the well-defined way to do this; a pointer cast would break the
// aliasing rules.
float executorFloatArg(SCRIPT_STEP* step, const SCRIPT_WORD& w) {
  uint32_t bits = uint32_t(executorIntArg(step, w));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The result is an offset into the mission block, or -1. That -1 has two meanings: a null operand,
// which is allowed, and a wrong or missing record, which also refuses the step. Callers separate
// them with step->refused, as in the returns of the form refused ? -1 : 1 further down.
int64_t executorRefArg(SCRIPT_STEP* step, const SCRIPT_WORD& w, MISSION_TABLE_ID table) {
  if (w.tag == SW_NULL) return -1;
  if (w.tag != SW_REF || w.table != table) {
    scriptRefuse(step, "Script gives the wrong kind of operand for %s", kMissionTables[table].name);
    return -1;
  }
  // The tag and table were checked above, so what can still fail here is the index: a reference to
  // a record the table does not have ends the script instead of giving a bad offset.
  int64_t at = missionRecord(gMissionRoot, table, w.value);
  if (at < 0) scriptRefuse(step, "Script names a missing record of %s", kMissionTables[table].name);
  return at;
}

const char* executorTextArg(SCRIPT_STEP* step, const SCRIPT_WORD& w) {
  // The word count is widened to 64 bits before it is turned into bytes. In 32 bits a count of
  // 0x40000000 times 4 would wrap to 0 and pass the fit test.
  if (w.tag == SW_SPAN && missionFits(gMissionRoot, w.value, uint64_t(w.extra) * 4)) {
    const char* p = reinterpret_cast<const char*>(gMissionRoot->data + w.value);
    // The terminator has to lie inside the operand's own words, so later string calls cannot run
    // on into the next data of the block. An empty span holds no terminator and is refused. The
    // pointer returned points into the mission block; nothing is copied.
    if (w.extra && std::memchr(p, 0, size_t(w.extra) * 4)) return p;
  }
  scriptRefuse(step, "Script text operand does not end inside its data");
  return nullptr;
}

// ---------------------------------------------------------------- operands

int64_t executorOperandMissionObject(const SCRIPT_WORD& w) {
  MISSION_ROOT* r = gMissionRoot;
  // Three record kinds keep a pointer to their MISSION_OBJECT at byte 8, and other operands give
  // -1. Nothing is refused here, which suits operands that may be absent; taskGetOperandObject is
  // the variant that ends the script.
  if (w.tag != SW_REF || (w.table != MT_CHARACTER && w.table != MT_PLACED && w.table != MT_RECORD12)) return -1;
  int64_t rec = missionRecord(r, MISSION_TABLE_ID(w.table), w.value);
  return rec < 0 ? -1 : missionPointer(r, uint32_t(rec) + 8);
}

// A null result does not by itself mean failure. The step is refused for a wrong operand, and for
// a missing object when mustExist is set, but two kinds of record below give null quietly. Callers
// therefore test step->refused first and then the pointer. With mustExist 0, an object not made
// yet is simply null, yet a wrong operand still refuses.
LEVEL_OBJECT* taskGetOperandObject(SCRIPT_STEP* step, const SCRIPT_WORD& w, int32_t mustExist, const char* label) {
  MISSION_ROOT* r = gMissionRoot;
  if (w.tag == SW_NULL || w.tag != SW_REF ||
      (w.table != MT_CHARACTER && w.table != MT_PLACED && w.table != MT_RECORD12)) {
    if (label) scriptRefuse(step, "Character NOT SELECTED: %s", label);
    else scriptRefuse(step, "Character NOT SELECTED");
    return nullptr;
  }
  int64_t rec = missionRecord(r, MISSION_TABLE_ID(w.table), w.value);
  if (w.table == MT_CHARACTER) {
    // A character whose type record holds 2 in the 16-bit field at byte 52 yields null before the
    // slot is looked at, without a refusal and whatever mustExist says.
    int64_t type = missionPointer(r, uint32_t(rec) + 4);
    if (type >= 0 && missionI16(r, uint32_t(type) + 52) == 2) return nullptr;
  }
  int64_t object = missionPointer(r, uint32_t(rec) + 8);
  // The created slot is the link from a mission record to the live object. It can be absent
  // altogether or present but empty, and both count as not created.
  LEVEL_OBJECT** made = Mission_CreatedSlot(missionAddress(r, object));
  LEVEL_OBJECT* result = made ? *made : nullptr;
  if (mustExist && !result) {
    if (w.table == MT_PLACED) {
      // A placed entry whose class has bit 0x10 at byte 48 may be named without having an object.
      // The script carries on and the command finds nothing to act on.
      int64_t cls = missionPointer(r, uint32_t(rec) + 4);
      if (cls >= 0 && (missionU32(r, uint32_t(cls) + 48) & 0x10)) return nullptr;  // a marker
    }
    // The name is read from the first word of a character record. For the other two tables the
    // message shows a question mark, since their first word is not read as text here.
    const char* name = w.table == MT_CHARACTER ? missionText(r, uint32_t(rec)) : nullptr;
    if (!name) name = "?";
    if (label) scriptRefuse(step, "Character %s NOT CREATED: %s", name, label);
    else scriptRefuse(step, "Character %s NOT CREATED", name);
    return nullptr;
  }
  return result;
}

void executorForEachCharacter(SCRIPT_STEP* step, const SCRIPT_WORD& w, const SCRIPT_WORD* args,
                              CHARACTER_CALLBACK callback) {
  // One operand can name a whole group or a single record. The callbacks in this file capture
  // nothing, so the argument pointer travels through the walk and they read a1 and later words
  // from it.
  MISSION_ROOT* r = gMissionRoot;
  if (w.tag == SW_REF && w.table == MT_CHARGROUP) {
    int64_t g = missionRecord(r, MT_CHARGROUP, w.value);
    int64_t members = missionPointer(r, uint32_t(g) + 4);
    int32_t n = missionI32(r, uint32_t(g) + 8);
    // The group holds a pointer to an array of 8-byte entries at byte 4 and their count at byte 8.
    // Without an array the group is empty, and empty entries are skipped. A member without a live
    // object is still passed on, with a null object: CS_create_char depends on that, and the other
    // callbacks have to test for it.
    for (int32_t k = 0; members >= 0 && k < n; ++k) {
      int64_t c = missionPointer(r, uint32_t(members) + 8 * uint32_t(k));
      if (c < 0) continue;
      LEVEL_OBJECT** made = Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(c) + 8)));
      callback(c, made ? *made : nullptr, args);
    }
    return;
  }
  if (w.tag == SW_REF && (w.table == MT_CHARACTER || w.table == MT_PLACED || w.table == MT_RECORD12)) {
    int64_t rec = missionRecord(r, MISSION_TABLE_ID(w.table), w.value);
    LEVEL_OBJECT** made = Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(rec) + 8)));
    callback(rec, made ? *made : nullptr, args);
    return;
  }
  scriptRefuse(step, "Script gives no character to act on");
}

// ---------------------------------------------------------------- the script sound table

namespace {
// Each sound is a two-step sound script, a play instruction followed by the end instruction. The
// rows are static storage, so a pointer from scriptSound stays valid as long as the program runs.
SNDSCRIPT_INSTRUCTION gScriptSoundCode[SCRIPT_SOUND_COUNT][2];
bool gScriptSoundsBuilt = false;
}  // namespace

SNDSCRIPT_INSTRUCTION* scriptSound(int32_t index) {
  // Index 30 is answered like an index outside the table. Null means there is nothing to play; the
  // sound commands take it as a reason to continue, not to refuse.
  if (index < 0 || index >= SCRIPT_SOUND_COUNT || index == 30) return nullptr;
  // The first lookup builds the complete table, so no start-up call is needed. Later calls leave
  // the rows as they are and do not put the starting volume back.
  if (!gScriptSoundsBuilt) {
    for (auto& s : gScriptSoundCode) {
      s[0] = SNDSCRIPT_INSTRUCTION{};
      s[0].opcode = SNDSCRIPT_OP_PLAY;
      s[0].volume = 90;
      s[1] = SNDSCRIPT_INSTRUCTION{};
      s[1].opcode = SNDSCRIPT_OP_END;
    }
    gScriptSoundsBuilt = true;
  }
  return gScriptSoundCode[index];
}

// ---------------------------------------------------------------- the commands

namespace {
MISSION_ROOT* root() { return gMissionRoot; }
int32_t I(SCRIPT_STEP* s, const SCRIPT_WORD* a, int k) { return executorIntArg(s, a[k]); }
float F(SCRIPT_STEP* s, const SCRIPT_WORD* a, int k) { return executorFloatArg(s, a[k]); }
// The record lookup serves here as a check: the trigger calls want the table index, not the
// offset. A null operand gives -1 quietly, and a wrong one gives -1 with the step refused.
int32_t triggerIndex(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  return executorRefArg(s, w, MT_TRIGGER) < 0 ? -1 : int32_t(w.value);
}
void* address(int64_t offset) { return missionAddress(root(), offset); }
LEVEL_GROUP* group(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  return static_cast<LEVEL_GROUP*>(address(executorRefArg(s, w, MT_LEVELGROUP)));
}
int32_t roomIdArg(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  // The offset is turned back into the index of the room table, which is the room id the rest of
  // the code works with. A null operand becomes -1.
  int64_t room = executorRefArg(s, w, MT_ROOM);
  return room < 0 ? -1 : missionIndexOf(root(), MT_ROOM, room);
}
// The player: the MISSION_OBJECT of the player character, and whether his object exists.
int64_t playerMissionObject() {
  // Without a mission root the player's index falls back to -1, and a record that cannot be found
  // ends as -1 as well. The result is the offset of the MISSION_OBJECT, not of the character
  // record.
  int64_t c = missionRecord(root(), MT_CHARACTER, root() ? root()->playerCharacter : -1);
  return c < 0 ? -1 : missionPointer(root(), uint32_t(c) + 8);
}
}  // namespace

extern LEVEL_OBJECT* Mission_CreatePlayerIfRoomReady();

// The macro fixes the parameter names as well as the signature. In the bodies below, e is the
// executor, s the step and a the first argument word, so a[k] is argument k. An index must stay
// below the argument count given in the command's row of gGameCommands.
#define CMD(name) int32_t name(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a)
#define UNUSED_ARGS (void)e, (void)s, (void)a

#define NOP(name) \
  CMD(name) {     \
    UNUSED_ARGS;  \
    return 1;     \
  }
// These rows do nothing and let the script continue. They have to exist because a command's number
// is its position in gGameCommands: taking one out would renumber the commands behind it.
NOP(CS_nop_0)
NOP(CS_nop_26)
NOP(CS_nop_45)
NOP(CS_nop_79)
NOP(CS_print_setting)
NOP(CS_nop_106)
NOP(CS_nop_121)
NOP(CS_nop_135)
NOP(CS_nop_139)
NOP(CS_nop_154)
NOP(CS_nop_158)
NOP(CS_nop_177)
NOP(CS_nop_214)
NOP(CS_nop_275)

CMD(CS_text_message) {
  (void)e;
  int32_t id = I(s, a, 0);
  float seconds = F(s, a, 2);
  const TEXT_TABLE& table = textGetTable(textGetLanguage());
  // An id outside the table, or an entry the current language lacks, shows nothing and the script
  // continues. The row takes three arguments, of which a1 is not read.
  if (id >= 0 && id < TEXT_UI_COUNT && table.ui[id]) textAddMessage(table.ui[id], seconds, 1);
  return 1;
}

CMD(CS_director_camera) {
  (void)e;
  // a0 a camera curve, or a named entry whose word 8 is the camera's object; a1 whole seconds;
  // a2 the entry looked at; a3-a5 the two start scripts and the end script (none unless scripts).
  DCAM d;
  // The first operand picks one of two modes. A camera curve goes into d.curve, while a record of
  // another table becomes the camera entry. Any other operand leaves both fields as DCAM
  // initialises them.
  if (a[0].tag == SW_REF && a[0].table == MT_DCAM) d.curve = address(executorRefArg(s, a[0], MT_DCAM));
  else if (a[0].tag == SW_REF && a[0].table < MT_COUNT)
    d.cameraEntry = address(missionRecord(root(), MISSION_TABLE_ID(a[0].table), a[0].value));
  d.duration = float(I(s, a, 1));
  d.target = address(executorOperandMissionObject(a[2]));
  // The three scripts are optional. A null word, a reference to another table or a missing record
  // becomes -1 here without refusing the step, unlike executorRefArg.
  auto script = [&](int k) {
    return a[k].tag == SW_REF && a[k].table == MT_SCRIPT && missionRecord(root(), MT_SCRIPT, a[k].value) >= 0
               ? int32_t(a[k].value)
               : -1;
  };
  d.startScript1 = script(3);
  d.startScript2 = script(4);
  d.endScript = script(5);
  // The operands are read before this test, so a bad number is caught before a camera starts. Once
  // dcamPlay has run there would be a shot to undo.
  if (s->refused) return -1;
  dcamPlay(&d, 1, nullptr);
  return 1;
}

CMD(CS_music) {
  (void)e;
  if (I(s, a, 0) == 1) {
    int32_t track = I(s, a, 1);
    // The track is forced into 0 to 89: 120 becomes 89 and -3 becomes 0. Tracks 10, 12 and 87 pass
    // 0 as the second argument of musicPlayTrack and the others pass 1. A first operand other than
    // 1 stops the music.
    track = track < 0 ? 0 : track > 89 ? 89 : track;
    musicPlayTrack(track, !(track == 10 || track == 12 || track == 87));
  } else {
    musicStop();
  }
  return 1;
}

CMD(CS_wait) {
  (void)e;
  // The handler only stores the value in the thread and ends the turn with -1. Returning 0 instead
  // would run the command again next frame and write the full wait anew each time.
  s->thread->wait = F(s, a, 0);
  return -1;
}

CMD(CS_save_point) {
  (void)e;
  int32_t index = I(s, a, 0);
  // The start-point table has 85 entries; a negative index names none of them either.
  if (index < 0 || index >= START_POINT_COUNT) return scriptRefuse(s, "SavePoint maximum exceeded");
  // The placement may come from any table, so it is looked up by the operand's own table number
  // and kept as an offset. The script operand must be of the script table or null. Its index is
  // stored, not its offset.
  int64_t placement = a[1].tag == SW_REF ? missionRecord(root(), MISSION_TABLE_ID(a[1].table), a[1].value) : -1;
  int64_t script = executorRefArg(s, a[2], MT_SCRIPT);
  gStartPoints[index].placement = placement;
  gStartPoints[index].script = script < 0 ? -1 : int32_t(a[2].value);
  return 1;
}

CMD(CS_sound) {
  (void)e;
  SNDSCRIPT_INSTRUCTION* sound = scriptSound(I(s, a, 1));
  // An unknown sound returns before the object operand is looked at, so in that case a wrong
  // object operand is not refused either.
  if (!sound) return 1;
  // An operand that is no reference skips the lookup, because taskGetOperandObject would refuse
  // it, and the sound plays globally. With mustExist 0, an object that has not been made yet also
  // ends in the global branch.
  LEVEL_OBJECT* object = a[0].tag == SW_REF ? taskGetOperandObject(s, a[0], 0, nullptr) : nullptr;
  if (s->refused) return -1;
  if (object) sndemit_play_object_soundscript(object, sound, 0.0f, __FILE__, __LINE__);
  else sndemit_play_global_soundscript(nullptr, sound, 1.0f, __FILE__, __LINE__);
  return 1;
}

CMD(CS_call_script) {
  (void)e;
  int64_t script = executorRefArg(s, a[0], MT_SCRIPT);
  // A null operand makes the call a no-op, and so does a script without code below. A callee the
  // verifier turned down ends the caller too, since its stack use was never proved.
  if (script < 0) return s->refused ? -1 : 1;
  int64_t code = missionPointer(root(), uint32_t(script) + 4);
  if (code < 0) return 1;
  int32_t callee = int32_t(a[0].value);
  if (!root()->scriptOk[size_t(callee)]) return scriptRefuse(s, "Script calls a refused script");
  SCRIPT_THREAD* t = s->thread;
  // The arguments lie in the thread's own stack, so the pointer difference gives the word index of
  // a0. The call frame is built right behind it. With a0 at word 10, the frame takes words 11 to
  // 14 and the callee starts with the stack pointer at 15.
  uint32_t base = uint32_t(a - t->stack);
  // The largest base that passes is 58: the frame then takes words 59 to 62 and the new stack
  // pointer is 63, still inside the 64 words. Base 59 would give 64 and is refused.
  if (base + 5 >= uint32_t(SCRIPT_STACK_WORDS)) return scriptRefuse(s, "Script stack overflow");
  // The frame saves the caller's ip, its script index, the data pointer and the thread's argument.
  // It has to be written before the lines below replace ip, script and dataPtr, or the way back to
  // the caller would be lost.
  t->stack[base + 1] = SCRIPT_WORD{SW_FRAME, 0, 0, t->ip, uint32_t(t->script)};
  t->stack[base + 2] = SCRIPT_WORD{SW_FRAME, 0, 0, s->dataPtr, 0};
  t->stack[base + 3] = SCRIPT_WORD{SW_FRAME, 0, 0, t->arg, 0};
  t->stack[base + 4] = SCRIPT_WORD{SW_FRAME, 0, 0, 4, 0};
  s->sp = base + 5;
  // Moving ip is the whole jump. The handler returns 1, so the same turn goes on with the callee's
  // first instruction. The script field changes with it, while owner keeps naming the script that
  // started the slot.
  t->ip = uint32_t(code);
  t->script = callee;
  s->dataPtr = 0;
  t->depth += 1;
  return 1;
}

CMD(CS_trigger_arm) {
  (void)e;
  int32_t t = triggerIndex(s, a[0]);
  // The number is reduced to 0 or 1. Arming with 0 here only disarms; CS_trigger_disarm sets a
  // mark in the trigger's record as well.
  if (t >= 0) executorSetTriggerArmed(t, I(s, a, 1) != 0);
  return 1;
}

CMD(CS_play_main_animation) {
  UNUSED_ARGS;
  return scriptRefuse(s, "CS_play_main_animation no longer supported");
}

CMD(CS_on_screen_timer) {
  (void)e;
  // The three numbers are read only when the timer starts, so a stop does not check them. The row
  // takes six arguments; a4 and a5 are not read.
  if (I(s, a, 0)) taskStartCountdown(I(s, a, 1), I(s, a, 2), I(s, a, 3));
  else taskStopCountdown();
  return 1;
}

CMD(CS_unload_level_group) {
  (void)e;
  LEVEL_GROUP* g = group(s, a[0]);
  if (!g) return s->refused ? -1 : 1;
  Mission_UnloadLevelGroup(g);
  // The second word of a group record can point to a companion group, which is unloaded along with
  // it and loaded along with it by CS_load_level_group. One step is followed: a companion of the
  // companion is left alone.
  int64_t companion = missionPointer(root(), uint32_t(missionOffsetOf(root(), g)) + 4);
  if (companion >= 0) Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(address(companion)));
  return 1;
}

namespace {
void createPlayerIfMissing() {
  // The slot test keeps an existing player: when he is there already, loading another group
  // changes nothing. The load commands call this after the group is loaded, because the player can
  // only be made once his room is ready.
  int64_t player = playerMissionObject();
  LEVEL_OBJECT** made = Mission_CreatedSlot(address(player));
  if (made && !*made) Mission_CreatePlayerIfRoomReady();
}
}  // namespace

CMD(CS_load_level_group) {
  (void)e;
  LEVEL_GROUP* g = group(s, a[0]);
  if (!g) return s->refused ? -1 : 1;
  Mission_LoadLevelGroup(g, nullptr);
  int64_t companion = missionPointer(root(), uint32_t(missionOffsetOf(root(), g)) + 4);
  if (companion >= 0) Mission_LoadLevelGroup(static_cast<LEVEL_GROUP*>(address(companion)), nullptr);
  createPlayerIfMissing();
  return 1;
}

CMD(CS_load_level_group_file) {
  (void)e;
  LEVEL_GROUP* g = group(s, a[0]);
  if (!g) return s->refused ? -1 : 1;
  // The file name is optional. When a1 is inline data it must be valid text; any other kind leaves
  // the name null, as in CS_load_level_group. This command does not load the group's companion.
  const char* name = a[1].tag == SW_SPAN ? executorTextArg(s, a[1]) : nullptr;
  if (s->refused) return -1;
  Mission_LoadLevelGroup(g, name);
  createPlayerIfMissing();
  return 1;
}

CMD(CS_mark_room) {
  (void)e;
  // A null operand marks room -1. The id is stored in 16 bits and the second operand is kept as a
  // plain yes or no. The row's remaining two arguments are not read.
  gMarkedRoom = int16_t(roomIdArg(s, a[0]));
  gMarkedRoomFlag = I(s, a, 1) != 0;
  return 1;
}

CMD(CS_mission_end) {
  (void)e;
  int32_t result = I(s, a, 0);
  // Either bit means the ending has already been decided, so the first outcome stands: a success
  // asked for after a failure changes nothing, and the other way round.
  if (gGameFlags & (0x8u | 0x4u)) return 1;
  // Result 0 just raises flag 0x8. The bookkeeping for the next mission further down belongs to a
  // nonzero result.
  if (result == 0) {
    gGameFlags |= 0x8u;
    return 1;
  }
  // The inspector's switch keeps a completed mission running.
  if (gCheatDisableMissionCountdown || saveIsWriting()) return 1;
  Mission_End(1);
  int32_t mission = int32_t(gMission & 0xFFFF);
  gLastMission = mission;
  bool challenge = (gGameFlags & 0x20u) != 0;
  // Missions follow each other by number, except that 4 leads to 7: after 3 comes 4, after 4 comes
  // 7, after 7 comes 8. The start point is taken for that next mission, so this line has to come
  // before the one that uses it.
  int32_t next = mission == 4 ? 7 : mission + 1;
  if (mission < 8 && !challenge) gStartPoint = gMissionStartPoints[next];
  if (mission == 8) gGameCompleted = 1;
  if (MAIN_HANDLER* h = saveSavePointHandler()) mainPushHandler(h);
  if (mission != 8 && !challenge && mission < 8) {
    // Only the low 16 bits hold the mission number. The upper half carries other state, among it
    // bit 17 of CS_boss_flag and the costume bits 18 to 25 read by costumeChosen, and must survive
    // the change.
    gMission = (gMission & ~0xFFFFu) | uint32_t(next);
    gMissionRestartFlag = 1;
  }
  return 1;
}

CMD(CS_objective_marker) {
  (void)e;
  int64_t object = executorOperandMissionObject(a[0]);
  // The position is the live object's when there is one and the placement otherwise. The room
  // comes from byte 64 of the MISSION_OBJECT, right behind the 64 bytes of its matrix. An operand
  // without a mission object adds no marker and the script goes on.
  xmathVector at;
  if (object >= 0 && Mission_GetObjectPosition(address(object), &at))
    pauseAddObjectiveMarker(&at, missionI32(root(), uint32_t(object) + 64), I(s, a, 1));
  return 1;
}

// The cutscenes of the script table: loading one, unloading, waiting for the load, and playing
// the loaded file's chain from slot 1, which holds the game (and so this script) until the
// chain's finish has unloaded the file. An index outside the table is logged and passed over.
static const CUTSCENE_SCRIPT_ENTRY* cutsceneEntry(const char* command, int32_t index) {
  const CUTSCENE_SCRIPT_ENTRY* entry = cutsceneGetScriptEntry(index);
  if (!entry) plat_debug_printf("%s: no cutscene %d in the script table\n", command, int(index));
  return entry;
}
CMD(CS_load_cutscene) {
  (void)e;
  const CUTSCENE_SCRIPT_ENTRY* entry = cutsceneEntry("CS_load_cutscene", I(s, a, 0));
  if (!entry) return 1;
  char path[64];
  // snprintf cuts a long name to fit the 64 bytes, terminator included, so an overlong entry gives
  // a path that is not found instead of an overrun.
  std::snprintf(path, sizeof path, "data\\%s.cut", entry->name);
  cutsceneLoad(path);
  return 1;
}
CMD(CS_unload_cutscene) {
  UNUSED_ARGS;
  cutsceneUnload();
  return 1;
}
CMD(CS_wait_cutscene) {
  UNUSED_ARGS;
  // Returning 0 makes the interpreter run this command again next frame, so the script stands here
  // until the file is in memory.
  return cutsceneIsLoaded() ? 1 : 0;
}
CMD(CS_play_cutscene) {
  (void)e;
  // The command runs more than once per cutscene. The first run starts it and returns 0, and while
  // it plays this line returns 0 again. After the finish has unloaded the file, the loaded test
  // below lets the script go on.
  if (gCutsceneActive) return 0;
  const CUTSCENE_SCRIPT_ENTRY* entry = cutsceneEntry("CS_play_cutscene", I(s, a, 0));
  if (!entry) return 1;
  // This is the way out after playing, and it also lets the script pass when nothing was loaded.
  // If the finished file stayed loaded, the next retry would start the cutscene a second time.
  if (!cutsceneIsLoaded()) return 1;
  cutscenePlay(1, cutsceneCountRegistered(), entry->musicTrack, 0.0f, 1, 0);
  gCutsceneHoldsGame = 1;
  return 0;
}

CMD(CS_halt) {
  UNUSED_ARGS;
  // The command asks for a retry each time it runs, so the script never gets past it by itself. It
  // keeps its slot until something else ends it.
  return 0;
}

CMD(CS_start_point) {
  (void)e;
  gStartPoint = I(s, a, 0);
  // The save handler is pushed only after the mission has counted a frame. A start-point command
  // that runs earlier just records the number.
  if (gMissionFrameCount >= 1)
    if (MAIN_HANDLER* h = saveSavePointHandler()) mainPushHandler(h);
  if (gPlayerLevelObject) {
    // This looks for the character that hangs on to the player: class 0, with an AI, its grab link
    // on the player. The player is released and put into his default state before the other one is
    // destroyed, so no state of his still points at it.
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
      if (!o->ai || o->objClass != 0 || o->grabLink != gPlayerLevelObject) continue;
      UniState_HeroReleaseGrab(gPlayerLevelObject);
      if (gPlayerLevelObject->ai) controlStateSet(gPlayerLevelObject, &gPlayerDefaultState, 0);
      levelObjectDestroy(o);
      // The loop has to stop here. The object just destroyed is the one the loop would read its
      // next pointer from.
      break;
    }
  }
  return -1;
}

CMD(CS_dcam_group) {
  (void)e;
  // a0 a camera zone: its fixed cameras are switched on or off.
  const int64_t zone = executorRefArg(s, a[0], MT_DCAMBOX);
  // A null zone does nothing and a wrong operand has already refused the step. The second operand
  // is read only for a zone that exists.
  if (zone >= 0) dcamEnableZoneCameras(address(zone), I(s, a, 1));
  return 1;
}

CMD(CS_camera_shake) {
  UNUSED_ARGS;
  if (gCurrentCamera) cameraShake(gCurrentCamera, nullptr, 2.0f, 9);
  return 1;
}

CMD(CS_music_kind) {
  (void)e;
  musicPlayKindForMission(I(s, a, 0), I(s, a, 1));
  return 1;
}

CMD(CS_room_flag) {
  (void)e;
  const char* name = executorTextArg(s, a[0]);
  if (!name) return -1;
  // The room is found by its name, not by a table reference. An unknown name is passed over, and
  // the world flag is then left alone as well.
  if (ROOM* room = roomFindByName(name)) {
    room->flags |= 0x40;
    gWorldFlags |= 0x400;
  }
  return 1;
}

CMD(CS_pause_marker) {
  (void)e;
  int64_t object = executorOperandMissionObject(a[0]);
  // The four values are read before the position test, so a wrong one is refused even when the
  // object has no place to mark.
  int32_t values[4] = {I(s, a, 1), I(s, a, 2), I(s, a, 3), I(s, a, 4)};
  xmathVector at;
  if (object >= 0 && Mission_GetObjectPosition(address(object), &at))
    pauseAddMapMarker(&at, missionI32(root(), uint32_t(object) + 64), values);
  return 1;
}

CMD(CS_room_hazard) {
  (void)e;
  const char* name = executorTextArg(s, a[0]);
  if (!name) return -1;
  if (ROOM* room = roomFindByName(name)) roomSetHazard(room, F(s, a, 1), I(s, a, 2));
  return 1;
}

CMD(CS_alarm) {
  (void)e;
  int32_t level = I(s, a, 0);
  if (level == 0) {
    Mission_ResetAlarm();
    return 1;
  }
  // Any level but 0 is raised in the player object's name. A null room operand reaches
  // Mission_AlertRoom as -1, a call CS_alert_room would not make.
  Mission_SetAlarmLevel(gPlayerLevelObject, level, nullptr, -1);
  Mission_AlertRoom(a[1].tag == SW_NULL ? -1 : roomIdArg(s, a[1]));
  return 1;
}

CMD(CS_world_flag_30) {
  (void)e;
  if (I(s, a, 0)) gWorldFlags |= 1u << 30;
  else gWorldFlags &= ~(1u << 30);
  return 1;
}

CMD(CS_senses_view) {
  (void)e;
  if (I(s, a, 0)) effectsSensesOn(1);
  else effectsSensesOff();
  return 1;
}

CMD(CS_wait_rig_gun) {
  (void)e;
  // The gun may be missing: with mustExist 0 it reaches rigGunIsBusy as null. While that reports
  // busy, the command returns 0 and is asked again next frame.
  LEVEL_OBJECT* gun = taskGetOperandObject(s, a[0], 0, nullptr);
  if (s->refused) return -1;
  return rigGunIsBusy(gun) ? 0 : 1;
}

namespace {
void cameraModeFlags(uint32_t set, uint32_t clear) {
  if (!gCurrentCamera) return;
  // The bits to clear go first, then the bits to set, so a bit named in both would end up set.
  // Modes a and b each clear the other's bit, which keeps them exclusive, and the off command
  // clears both: 0x100000 and 0x200000 together are 0x300000.
  gCurrentCamera->flags = (gCurrentCamera->flags & ~clear) | set;
}
}  // namespace
CMD(CS_camera_mode_a) {
  UNUSED_ARGS;
  cameraModeFlags(0x200000, 0x100000);
  return 1;
}
CMD(CS_camera_mode_b) {
  UNUSED_ARGS;
  cameraModeFlags(0x100000, 0x200000);
  return 1;
}
CMD(CS_camera_mode_off) {
  UNUSED_ARGS;
  cameraModeFlags(0, 0x300000);
  return 1;
}
CMD(CS_camera_mode_params) {
  (void)e;
  float values[8];
  // The eight operands are read even without a camera, so a wrong kind is refused in both cases.
  for (int k = 0; k < 8; ++k) values[k] = F(s, a, k);
  if (gCurrentCamera) cameraSetModeParams(gCurrentCamera, values);
  return 1;
}

CMD(CS_dcam_flag_20) {
  (void)e;
  dcamSetWorldUp(I(s, a, 0));
  return 1;
}
CMD(CS_dcam_flag_21) {
  (void)e;
  dcamSetFlag21(I(s, a, 0));
  return 1;
}

CMD(CS_movie) {
  (void)e;
  int32_t id = I(s, a, 0);
  if (gGameFlags & 0x2u) return 1;  // the level is being left
  moviePlay(id);
  if (gCurrentCamera) {
    // A fade-out of 0 followed by a fade-in of 0.5 brings the picture up from black after the
    // movie. In the other order the view would be left faded out.
    cameraFadeOut(gCurrentCamera, 0.0f);
    cameraFadeIn(gCurrentCamera, 0.5f);
  }
  return 1;
}

CMD(CS_dcam_fov) {
  (void)e;
  dcamSetFov(F(s, a, 0), F(s, a, 1));
  return 1;
}
CMD(CS_dcam_roll) {
  (void)e;
  // This label says roll, but the call sets the time scale. The roll itself is set by
  // CS_dcam_angle.
  dcamSetTimeScale(F(s, a, 0), F(s, a, 1));
  return 1;
}
CMD(CS_dcam_setting) {
  (void)e;
  dcamSetFades(F(s, a, 0), I(s, a, 1), F(s, a, 2), I(s, a, 3), F(s, a, 4));
  return 1;
}
CMD(CS_wait_heli) {
  (void)e;
  LEVEL_OBJECT* heli = taskGetOperandObject(s, a[0], 0, nullptr);
  if (s->refused) return -1;
  // Without a helicopter there is nothing to wait for, so the script continues. Returning 0 here
  // would hold it for as long as the object is missing.
  if (!heli) return 1;
  return gunshipIsIdle(heli) ? 1 : 0;
}
CMD(CS_dcam_angle) {
  (void)e;
  dcamSetRoll(F(s, a, 0), F(s, a, 1));
  return 1;
}
CMD(CS_fog_set) {
  (void)e;
  if (gCurrentCamera) cameraSetFogValues(gCurrentCamera, F(s, a, 0), F(s, a, 1));
  return 1;
}
CMD(CS_fog_colours) {
  (void)e;
  uint8_t c[6];
  // The eight operands are two groups of four: a0 and a4 are the two leading floats, a1 to a3 and
  // a5 to a7 the two colours. This list picks the colour parts in order.
  const int at[6] = {1, 2, 3, 5, 6, 7};
  for (int k = 0; k < 6; ++k) {
    float v = F(s, a, at[k]);
    // The limits apply before the conversion, because converting a float outside 0 to 255 to a
    // byte is undefined. 300 gives 255, -5 gives 0, and 127.9 is cut to 127.
    c[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  if (gCurrentCamera) cameraSetFogColours(gCurrentCamera, F(s, a, 0), F(s, a, 4), c);
  return 1;
}
CMD(CS_snap_cam) {
  (void)e;
  LEVEL_OBJECT* o = taskGetOperandObject(s, a[0], 1, "snap cam");
  if (!o) return s->refused ? -1 : 1;
  if (o->sceneObject) gameCamFollowObject(o->sceneObject);
  return 1;
}
CMD(CS_sound_global) {
  (void)e;
  if (SNDSCRIPT_INSTRUCTION* sound = scriptSound(I(s, a, 0))) suppPlayGlobalSound(sound);
  return 1;
}
CMD(CS_navmesh_block) {
  (void)e;
  int64_t object = executorOperandMissionObject(a[0]);
  xmathVector at;
  if (object >= 0 && Mission_GetObjectPosition(address(object), &at))
    naviBlockTrianglesNearPoint(&at, missionI32(root(), uint32_t(object) + 64), F(s, a, 1));
  return 1;
}
CMD(CS_fade_out) {
  (void)e;
  if (gCurrentCamera) cameraFadeOut(gCurrentCamera, F(s, a, 0));
  return 1;
}
CMD(CS_fade_in) {
  (void)e;
  if (gCurrentCamera) cameraFadeIn(gCurrentCamera, F(s, a, 0));
  return 1;
}
CMD(CS_fade_colour) {
  (void)e;
  int32_t c[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = I(s, a, k);
    if (c[k] > 255) c[k] = 255;
  }
  if (gCurrentCamera) cameraFadeToColour(gCurrentCamera, c[0], c[1], c[2], F(s, a, 3), I(s, a, 4));
  return 1;
}
CMD(CS_hud_mode) {
  (void)e;
  hudSetMode(I(s, a, 0));
  return 1;
}
namespace {
uint32_t gScriptGlobalSound = 0;  // the global sound script command 227 started, 0 none
}  // namespace
CMD(CS_sound_global_done) {
  (void)e;
  // One handle is kept, that of the latest start, and CS_sound_global_stop ends that one. An index
  // without a sound leaves the handle as it was.
  if (SNDSCRIPT_INSTRUCTION* sound = scriptSound(I(s, a, 0)))
    gScriptGlobalSound = sndemit_play_global_soundscript(nullptr, sound, 1.0f, __FILE__, __LINE__);
  return 1;
}
CMD(CS_sound_global_stop) {
  UNUSED_ARGS;
  if (gScriptGlobalSound) sndemit_remove_script(sndemit_global_handle(), gScriptGlobalSound);
  // Clearing the handle makes a second stop do nothing, so a removed script is not asked for
  // twice.
  gScriptGlobalSound = 0;
  return 1;
}
CMD(CS_boss_done) {
  UNUSED_ARGS;
  hudRemoveBossModel();
  musicPlayKindForMission(0, -1);
  return 1;
}
CMD(CS_weather) {
  (void)e;
  weather_set(I(s, a, 0), gMissionScene);
  return 1;
}
// Row 252 is the same command as row 216 under another number.
CMD(CS_sound_global_2) { return CS_sound_global(e, s, a); }
CMD(CS_trigger_rearm) {
  (void)e;
  int32_t t = triggerIndex(s, a[0]);
  if (t >= 0) executorRearmTrigger(t);
  return 1;
}
CMD(CS_player_control_flag) {
  (void)e;
  if (I(s, a, 0)) gPlayerControlFlags |= 1u << 9;
  else gPlayerControlFlags &= ~(1u << 9);
  return 1;
}
CMD(CS_objective_done) {
  (void)e;
  int64_t o = executorRefArg(s, a[0], MT_OBJECTIVE);
  if (o < 0) return s->refused ? -1 : 1;
  // The done mark is written into the loaded mission block itself, at byte 16 of the record,
  // before the display moves on. The display call gets the table index, not the offset.
  missionPut32(root(), uint32_t(o) + 16, 1);
  Mission_ShowNextObjective(int32_t(a[0].value));
  return 1;
}
CMD(CS_boss_flag) {
  (void)e;
  // The sense is reversed: 0 sets bit 17 and any other number clears it.
  if (I(s, a, 0) == 0) gMission |= 1u << 17;
  else gMission &= ~(1u << 17);
  return 1;
}
CMD(CS_group_visibility) {
  (void)e;
  LEVEL_GROUP* g = group(s, a[0]);
  if (g) Mission_SetGroupRoomsHidden(g, I(s, a, 1));
  return 1;
}
CMD(CS_dcam_room) {
  (void)e;
  // The room of camera curve a0 becomes room a1's id.
  int64_t curve = executorRefArg(s, a[0], MT_DCAM);
  int32_t room = roomIdArg(s, a[1]);
  if (curve >= 0) {
    const uint32_t at = uint32_t(curve) + dcam_curve::ROOM;
    // Only the low half of the word is the room, and the upper half is kept. A word of 0x00030007
    // given room 12 becomes 0x0003000C. A null room operand is -1 and is stored as 0xFFFF.
    missionPut32(root(), at, (missionU32(root(), at) & 0xFFFF0000u) | (uint32_t(room) & 0xFFFFu));
  }
  return 1;
}
CMD(CS_collectible) {
  (void)e;
  int32_t bit = I(s, a, 0);
  // A shift of 32 or more (or below 0) names no bit of the word.
  if (bit < 0 || bit >= 32) return scriptRefuse(s, "Collectible bit %d out of range", bit);
  gCollectibleCount += 1;
  gCollectibleBits |= 1u << bit;
  return 1;
}
CMD(CS_timer_colour) {
  (void)e;
  taskSetCountdownColour(I(s, a, 0));
  return 1;
}
CMD(CS_trigger_disarm) {
  (void)e;
  int32_t t = triggerIndex(s, a[0]);
  if (t < 0) return 1;
  executorSetTriggerArmed(t, 0);
  // The lookup cannot fail here, since triggerIndex has just found this record. Bit 0x8 in the
  // word at byte 16 is what this command adds to a plain disarm; CS_trigger_arm with 0 does not
  // set it.
  uint32_t at = uint32_t(missionRecord(root(), MT_TRIGGER, t)) + 16;
  missionPut32(root(), at, missionU32(root(), at) | 0x8u);
  return 1;
}
CMD(CS_room_hidden) {
  (void)e;
  ROOM* room = roomGet(roomIdArg(s, a[0]));
  // A nonzero number sets bit 0x1000. CS_room_shown below works on a different bit, 0x2000, and
  // the other way round: there a nonzero number clears it. The two switches are independent of
  // each other.
  if (room) room->flags = I(s, a, 1) ? uint16_t(room->flags | 0x1000) : uint16_t(room->flags & ~0x1000);
  return 1;
}
CMD(CS_room_shown) {
  (void)e;
  ROOM* room = roomGet(roomIdArg(s, a[0]));
  if (room) room->flags = I(s, a, 1) ? uint16_t(room->flags & ~0x2000) : uint16_t(room->flags | 0x2000);
  return 1;
}

// Electrified fences: a room holds three, numbered 1..3 by the scripts.
namespace {
// A zone number of an electric grid (1 to 3) as its index; anything else is logged.
bool zoneIndex(int32_t number, const char* command, int32_t* index) {
  // Scripts count zones from 1 and the grid code from 0, so zone 3 becomes index 2. On failure the
  // index is not written; callers may use it only after a true result.
  if (number < 1 || number > 3) {
    plat_debug_printf("EF prob: %s zone %d of a room does not exist\n", command, number);
    return false;
  }
  *index = number - 1;
  return true;
}
// Declared ahead because CS_arc_between needs it; the definition stands with the character helpers
// further down.
bool placementOf(const SCRIPT_WORD& w, xmathVector* at, int32_t* room);
// The record a reference names, null for anything else.
void* recordArg(const SCRIPT_WORD& w) {
  // Unlike executorRefArg this never refuses: null, plain numbers and inline data all come back as
  // null. Commands that cannot do without the record have to test for it.
  if (w.tag != SW_REF || w.table >= MT_COUNT) return nullptr;
  return address(missionRecord(root(), MISSION_TABLE_ID(w.table), w.value));
}
// The mission bounding box a reference names: the box itself, or the first box whose subject is
// the named mission object. Null for anything else.
const uint8_t* boxArg(const SCRIPT_WORD& w) {
  if (w.tag != SW_REF) return nullptr;
  if (w.table == MT_BBOX) return static_cast<const uint8_t*>(address(missionRecord(root(), MT_BBOX, w.value)));
  if (w.table != MT_OBJECT) return nullptr;
  const int64_t object = missionRecord(root(), MT_OBJECT, w.value);
  const MISSION_ROOT* r = root();
  if (object < 0 || !r) return nullptr;
  // The boxes are searched in table order and the first word of each points to its subject. With
  // several boxes for one object the first wins.
  for (uint32_t i = 0; i < r->tables[MT_BBOX].count; ++i) {
    const int64_t box = missionRecord(r, MT_BBOX, int32_t(i));
    if (box >= 0 && missionPointer(r, uint32_t(box)) == object) return static_cast<const uint8_t*>(address(box));
  }
  return nullptr;
}
}  // namespace
// An electric grid's zone on or off.
CMD(CS_fence_set) {
  (void)e;
  const int32_t room = roomIdArg(s, a[0]);
  const int32_t number = I(s, a, 1), on = I(s, a, 2);
  int32_t zone;
  if (s->refused) return -1;
  if (zoneIndex(number, "CS_fence_set", &zone)) electricGridSwitchZone(room, zone, on);
  return 1;
}
// An electric grid's zone: the zone count, the zone number, the height it lies 2.5 about and
// whether it is on.
CMD(CS_fence_make) {
  (void)e;
  const int32_t room = roomIdArg(s, a[0]);
  const int32_t count = I(s, a, 1), number = I(s, a, 2);
  const float height = F(s, a, 3);
  const int32_t on = I(s, a, 4);
  int32_t zone;
  if (s->refused) return -1;
  // Bad values are logged and the script goes on, while an operand of the wrong kind ends it. That
  // is why the refusal test comes before these checks.
  if (count < 1 || count > 3) {
    plat_debug_printf("EF prob: CS_fence_make zone count %d\n", count);
    return 1;
  }
  if (!std::isfinite(height)) {
    plat_debug_printf("EF prob: CS_fence_make height not a number\n");
    return 1;
  }
  // The single height becomes a band five units high: a height of 10 gives 12.5 for the top and
  // 7.5 for the bottom.
  if (zoneIndex(number, "CS_fence_make", &zone)) electricGridSetZone(room, count, zone, height + 2.5f, height - 2.5f, on);
  return 1;
}
// A scripted bolt between the placements of two mission points: width, passes, segments and
// blink interval (0 blinks every 2 s or so, any other is doubled).
CMD(CS_arc_between) {
  (void)e;
  xmathVector from{}, to{};
  int32_t fromRoom = -1, toRoom = -1;
  // The second point is looked up only when the first was found. The room variables then stay at
  // -1, and the test below has to reject the bolt before either is used. Of the row's seven
  // arguments a5 is not read.
  const bool placed = placementOf(a[0], &from, &fromRoom) && placementOf(a[1], &to, &toRoom);
  const float width = F(s, a, 2);
  const int32_t passes = I(s, a, 3), segments = I(s, a, 4);
  float interval = F(s, a, 6);
  if (s->refused) return -1;
  if (!placed || !roomGet(fromRoom) || !roomGet(toRoom)) {
    plat_debug_printf("CS_arc_between: a point without placement or room\n");
    return 1;
  }
  // Counts from 0 to 255 pass, and the two floats must be finite. The interval may not be
  // negative; 0 is allowed and selects the default below.
  if (passes < 0 || passes > 255 || segments < 0 || segments > 255 || !std::isfinite(width) ||
      !std::isfinite(interval) || interval < 0.0f) {
    plat_debug_printf("CS_arc_between: passes %d, segments %d refused\n", passes, segments);
    return 1;
  }
  float jitter = 0.0f;
  // An interval of 0 becomes 2.0 with a jitter of 0.9. Any other value is doubled and has no
  // jitter, so 1.5 gives 3.0.
  if (interval == 0.0f) interval = 2.0f, jitter = 0.9f;
  else interval *= 2.0f;
  electricBoltCreate(&from, fromRoom, &to, toRoom, width, passes, segments, interval, jitter);
  return 1;
}
// "Elec Fence": the fences in a mission box on (a0 nonzero) or off.
CMD(CS_elec_fence) {
  (void)e;
  const int32_t on = I(s, a, 0);
  if (s->refused) return -1;
  // The box is the third operand; a1 is not read. Without a box nothing changes, because the panes
  // to switch are found through it.
  const uint8_t* box = boxArg(a[2]);
  if (!box) {
    plat_debug_printf("Elec Fence: no mission box\n");
    return 1;
  }
  glassSetPanesElectrified(box, on);
  return 1;
}
CMD(CS_room_anim) {
  (void)e;
  int32_t roomId = roomIdArg(s, a[0]);
  const int32_t first = I(s, a, 1), second = I(s, a, 2);
  if (s->refused) return -1;
  // Two choices of 0 or 1 pick one of the handler's four settings; anything else picks none.
  if (first < 0 || first > 1 || second < 0 || second > 1) {
    plat_debug_printf("CS_room_anim: choice %d, %d is not one of the four settings\n", first, second);
    return 1;
  }
  ROOM* room = roomGet(roomId);
  if (room && room->sceneObject) objectSetRoomAnimHandler(room->sceneObject, first, second);
  return 1;
}

// ---------------------------------------------------------------- characters and the objects they handle

namespace {
// The character or object of an operand, which must have been made (refuses the script otherwise).
LEVEL_OBJECT* made(SCRIPT_STEP* s, const SCRIPT_WORD& w, const char* label) { return taskGetOperandObject(s, w, 1, label); }
// The object of an operand when it has one, null otherwise (nothing refused).
LEVEL_OBJECT* madeIfAny(const SCRIPT_WORD& w) {
  // The quiet counterpart of made: a wrong operand, a missing record and an object not created yet
  // all give null, and the script is never refused.
  LEVEL_OBJECT** slot = Mission_CreatedSlot(address(executorOperandMissionObject(w)));
  return slot ? *slot : nullptr;
}
void putBit(uint32_t& word, uint32_t bit, bool on) {
  if (on) word |= 1u << bit;
  else word &= ~(1u << bit);
}
// A number of the arguments read inside a group walk (the step checked them before the walk).
int32_t argInt(const SCRIPT_WORD* a, int k) { return executorIntArg(nullptr, a[k]); }
bool isPlayerRecord(int64_t record) {
  // The last test matters when the mission names no player character. The index is then -1, and a
  // record outside the table could also answer -1, so the two would compare equal.
  return root() && record >= 0 && missionIndexOf(root(), MT_CHARACTER, record) == root()->playerCharacter &&
         root()->playerCharacter >= 0;
}
// The MISSION_OBJECT offset of a record operand of any kind that has one at its third word (-1 none).
int64_t placementRecord(const SCRIPT_WORD& w) { return executorOperandMissionObject(w); }
bool placementOf(const SCRIPT_WORD& w, xmathVector* at, int32_t* room) {
  // The position is the live object's once it exists, but the room below is read from the
  // placement record. For an object that has moved the two may not match, which is why CS_explode
  // and CS_blowup_ent ask the object for its room afterwards.
  int64_t mo = placementRecord(w);
  if (mo < 0 || !Mission_GetObjectPosition(address(mo), at)) return false;
  if (room) *room = missionI32(root(), uint32_t(mo) + 64);
  return true;
}
// "Double Object Carry": an object carried already is not handed to a second carrier.
bool giveToCarry(LEVEL_OBJECT* carrier, LEVEL_OBJECT* item) {
  if (!carrier || !item) return false;
  // The flag is tested before anything is changed, so a refused second carrier leaves the item
  // with the first one.
  if (item->flags & LOBJ_CARRIED) {
    plat_debug_printf("Double Object Carry: %s  %s\n", levelObjectGetName(carrier), levelObjectGetName(item));
    return false;
  }
  // The item leaves the world first, then gets its mark, and only then hangs on the carrier. The
  // mark is what the test above finds on a second attempt.
  levelObjectRemoveFromWorld(item);
  item->flags |= LOBJ_CARRIED;
  aiHangCarriedObject(carrier, item);
  return true;
}
// A placed-object entry's object made at its placement when it has none yet (its model class
// decides whether it can be).
LEVEL_OBJECT* createPlacedEntryObject(const SCRIPT_WORD& w) {
  if (w.tag != SW_REF || w.table != MT_PLACED) return nullptr;
  const int64_t e = missionRecord(root(), MT_PLACED, w.value);
  const int64_t mo = missionPointer(root(), uint32_t(e) + 8);
  if (e < 0 || missionIndexOf(root(), MT_OBJECT, mo) < 0) return nullptr;
  // An object that exists already is returned as it is, so calling this again does not make a
  // second one.
  if (LEVEL_OBJECT* o = madeIfAny(w)) return o;
  const int32_t room = missionI32(root(), uint32_t(mo) + 64);
  return Mission_CreatePlacedObject(address(e), address(missionPointer(root(), uint32_t(e) + 4)), room, nullptr, -1,
                                    address(mo));
}
}  // namespace

CMD(CS_create_char) {
  (void)e;
  executorForEachCharacter(s, a[0], a, [](int64_t record, LEVEL_OBJECT* object, const SCRIPT_WORD*) {
    // The player is made by the level-group commands, never here.
    if (object || isPlayerRecord(record)) return;
    aiCreateCharacter(address(record), -1, nullptr, nullptr);
  });
  return s->refused ? -1 : 1;
}

CMD(CS_follow_char) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "FOLLOW_CHAR");
  // The second operand is resolved only when the first gave an object, so one bad command logs one
  // refusal and not two.
  LEVEL_OBJECT* target = c ? made(s, a[1], "FOLLOW_CHAR") : nullptr;
  const float value = F(s, a, 2);
  if (s->refused) return -1;
  if (c && target) taskFollow(c, target, value);
  return 1;
}

CMD(CS_set_move_rate) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  // The number is scaled by 1560 / 216000, about 0.00722: 90 gives 0.65. The factor is floating
  // point on purpose, as whole-number division would give 0.
  const float rate = float(I(s, a, 1)) * 1560.0f / (60.0f * 60.0f * 60.0f);
  if (s->refused) return -1;
  if (c && c->ai) {
    // The limit is kept in two places, the AI itself and its route follower. Setting just one
    // would let the turn speed change when the character starts or leaves a route.
    c->ai->turnSpeedMax = rate;
    c->ai->routeFollow.turnSpeed = rate;
  }
  return 1;
}

CMD(CS_pickup_obj) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "PICKUP OBJ");
  const int32_t on = I(s, a, 1);
  if (s->refused) return -1;
  if (c) stateAiScriptCarry(c, on != 0);
  return 1;
}

CMD(CS_play_anim) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "PLAY ANIM");
  const int32_t animation = I(s, a, 1), loop = I(s, a, 3);
  if (s->refused) return -1;
  if (o) taskPlayAnimation(o, animation, loop);
  return 1;
}

CMD(CS_route_follow) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], nullptr);
  const int64_t route = executorRefArg(s, a[1], MT_ROUTE);
  const float speed = F(s, a, 2);
  if (s->refused) return -1;
  if (!o || route < 0) return 1;
  AI_RAIL_START start;
  start.subject = o->missionObject;
  start.route = static_cast<uint8_t*>(address(route));
  start.speed = speed;
  aiMoveStartRailRoute(o, &start);
  return 1;
}

CMD(CS_rescue) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "Ravvik Rescue");
  if (s->refused) return -1;
  gMissionStats.counters[0] += 2;
  if (c) c->typeFlags |= 1u << 24;
  return 1;
}

CMD(CS_kill_char) {
  (void)e;
  (void)I(s, a, 1);
  // The unused read above makes a wrong a1 refuse the script here. Inside the walk argInt passes a
  // null step, so it may only meet words that have been checked already.
  if (s->refused) return -1;
  executorForEachCharacter(s, a[0], a, [](int64_t record, LEVEL_OBJECT* object, const SCRIPT_WORD* args) {
    if (!object) return;
    // With 1 the character is killed, with any other number it is removed outright. Either way the
    // slot is emptied afterwards: operands no longer find the object, and CS_create_char can make
    // the character again.
    if (argInt(args, 1) == 1) levelObjectKill(object, nullptr, nullptr, 50.0f, 13);
    else levelObjectDestroy(object);
    if (LEVEL_OBJECT** slot = Mission_CreatedSlot(address(missionPointer(root(), uint32_t(record) + 8)))) *slot = nullptr;
  });
  return s->refused ? -1 : 1;
}

CMD(CS_head_look) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "HEAD LOOK");
  const float yaw = F(s, a, 1), pitch = F(s, a, 2), seconds = F(s, a, 4);
  // A null a3 means the two angles are used. A reference given here must have its object, or the
  // script is refused.
  LEVEL_OBJECT* at = a[3].tag == SW_NULL ? nullptr : made(s, a[3], "HEAD LOOK");
  if (s->refused) return -1;
  if (!c) return 1;
  // At an object: its head bone, in the plain style; else the two degree values as radians,
  // without write-back.
  if (at) {
    headLookSetTargetObject(c, at, 0, seconds, 1);
  } else {
    // The angles arrive in degrees and are turned into radians: 90 becomes about 1.5708.
    float yawRadians = yaw * (6.2831853f / 360.0f), pitchRadians = pitch * (6.2831853f / 360.0f);
    headLookSetDirection(c, &yawRadians, &pitchRadians, 0, 0, seconds);
  }
  return 1;
}

CMD(CS_kill_obj) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], nullptr);
  if (s->refused) return -1;
  // Unlike CS_kill_char this leaves the created slot alone, so the operand goes on naming the same
  // object.
  if (o) levelObjectKill(o, nullptr, nullptr, 50.0f, 13);
  return 1;
}

CMD(CS_char_ready) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  const int32_t ready = I(s, a, 1);
  if (s->refused) return -1;
  if (!c || !c->ai) return 1;
  aiSetScriptReady(c, uint8_t(ready));
  // While the director camera runs, a character of type 1 below alert level 4 is raised to 4. A
  // higher level is not lowered.
  if (gDirectorCamActive && c->typeId == 1 && c->ai->alertLevel < 4) stateAiSetAlertLevel(c, 4, 1);
  return 1;
}

CMD(CS_global_snap) {
  (void)e;
  // A null first operand has its own meaning here, the character the creature chase holds, so it
  // must not reach made, which would refuse it.
  LEVEL_OBJECT* c = a[0].tag == SW_NULL ? chaseHeldCharacter() : made(s, a[0], "no global snap");
  const int64_t to = placementRecord(a[1]);
  const int32_t reset = I(s, a, 2), turn = I(s, a, 3);
  if (s->refused) return -1;
  if (!c) {
    plat_debug_printf("no global snap\n");
    return 1;
  }
  xmathVector at;
  if (to < 0 || !Mission_GetObjectPosition(address(to), &at)) {
    plat_debug_printf("no global snap\n");
    return 1;
  }
  const int32_t room = missionI32(root(), uint32_t(to) + 64);
  // The order counts: the character is moved first, because the floor search that follows has to
  // start from the new spot.
  levelObjectTeleport(c, room, &at);
  collisionSnapCharacterToFloorOrLift(c, 0.55f);
  // The carried weapon is a level object of its own and does not follow by itself, so it is moved
  // to the same room and point.
  if (c->ai && c->ai->carriedWeapon) levelObjectTeleport(c->ai->carriedWeapon, room, &at);
  if (reset && c->ai) controlStateSet(c, stateAiDefaultReturnState(c), 0u);
  if (turn && c->sceneObject) {
    const float* m = reinterpret_cast<const float*>(address(to));
    // Objects keep two placement matrices, and the low bit of gMatrixBuffer picks the one to
    // change.
    xmathMatrix& p = c->sceneObject->placement[gMatrixBuffer & 1];
    // Just the first twelve floats, the rotation rows, are copied. Elements 12 to 14 are the
    // position, and they must keep what the teleport and the floor snap produced.
    for (int k = 0; k < 12; ++k) p.m[k] = m[k];
  }
  return 1;
}

CMD(CS_clear_state_bit) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  if (s->refused) return -1;
  if (c) c->stateFlags &= ~(1u << 31);
  return 1;
}

CMD(CS_make_me_invisible) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "MAKE ME INVISIBLE");
  const int32_t on = I(s, a, 1);
  if (s->refused) return -1;
  if (!c) return 1;
  putBit(c->stateFlags, 3, on != 0);
  // For the player the state is kept twice, as bit 3 on the object and in a global. They have to
  // change together.
  if (c == gPlayerLevelObject) gPlayerInvisible = on != 0;
  return 1;
}

CMD(CS_senses_smell) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "Senses Smell not Created");
  if (s->refused) return -1;
  if (c) c->worldFlags |= (1u << 2) | (1u << 3);
  return 1;
}

CMD(CS_target_select_enable) {
  (void)e;
  gTargetSelectEnabled = uint8_t(I(s, a, 0));
  return s->refused ? -1 : 1;
}

CMD(CS_hurt_char) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  if (s->refused) return -1;
  if (!c) return 1;
  // Health goes straight to 0. The player then gets his return state updated before his control
  // state is replaced, while any other character is sent through the attack path without an
  // attacker.
  c->health = 0;
  if (c == gPlayerLevelObject) {
    harekUpdateReturnState(c);
    if (c->ai) controlStateSet(c, &gPlayerBlownUpState, 0u);
    c->typeFlags |= 1u << 7;
  } else {
    taskCharacterAttacked(c, nullptr);
  }
  return 1;
}

CMD(CS_give_obj) {
  (void)e;
  const int64_t item = placementRecord(a[1]);
  // The first operand decides between two ways of giving. A character takes the item into its
  // hands, so both objects must exist. Any other record just remembers the item's record, and
  // neither side needs an object. The row's third argument is not read.
  if (a[0].tag == SW_REF && a[0].table == MT_CHARACTER) {
    LEVEL_OBJECT* c = made(s, a[0], "GIVE OBJ");
    LEVEL_OBJECT* o = c ? made(s, a[1], "GIVE OBJ") : nullptr;
    if (s->refused) return -1;
    giveToCarry(c, o);
    return 1;
  }
  // A placed-object entry or another record keeps the item's record and the item leaves the world.
  const int64_t holder = a[0].tag == SW_REF && a[0].table < MT_COUNT
                             ? missionRecord(root(), MISSION_TABLE_ID(a[0].table), a[0].value)
                             : -1;
  const int64_t itemRecord = a[1].tag == SW_REF && a[1].table < MT_COUNT
                                 ? missionRecord(root(), MISSION_TABLE_ID(a[1].table), a[1].value)
                                 : -1;
  if (holder < 0 || itemRecord < 0 || item < 0) return scriptRefuse(s, "GIVE OBJ: no holder or no item");
  Mission_SetCarriedRecord(address(holder), address(itemRecord));
  // If the item was already standing in the world it is taken out, as it now belongs to the
  // holder.
  if (LEVEL_OBJECT* o = madeIfAny(a[1])) levelObjectRemoveFromWorld(o);
  return 1;
}

CMD(CS_wrc) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "WRC");
  if (s->refused) return -1;
  // This is the mark CS_rescue sets, without the change to the mission statistics. The row's
  // second argument is not read.
  if (o) o->typeFlags |= 1u << 24;
  return 1;
}

namespace {
// A message's text: an immediate names a text of the language's table, inline data holds the text
// itself; anything else (or a text the table lacks) shows nothing.
const char* messageText(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  // Inline data has to be a valid string or the script is refused. A number outside the table
  // gives null instead, and the message is then added without text.
  if (w.tag == SW_SPAN) return executorTextArg(s, w);
  if (w.tag != SW_IMM) return nullptr;
  const TEXT_TABLE& table = textGetTable(textGetLanguage());
  const int32_t id = int32_t(w.value);
  return id >= 0 && id < TEXT_UI_COUNT ? table.ui[id] : nullptr;
}
}  // namespace

CMD(CS_ai_message) {
  (void)e;
  const char* text = messageText(s, a[1]);
  const int32_t param1 = I(s, a, 2), delay = I(s, a, 3), value = I(s, a, 4);
  if (s->refused) return -1;
  // The delay is multiplied by 60 on the way, so a script value of 5 is passed as 300.
  aiStructAddMessage(recordArg(a[0]), text, param1, delay * 60, value);
  return 1;
}

CMD(CS_carry_motion) {
  (void)e;
  float v[5];
  for (int k = 0; k < 5; ++k) v[k] = F(s, a, 2 + k);
  if (s->refused) return -1;
  void* entry = recordArg(a[0]);
  // The moved entry is required, but the second record may be missing and is then passed as null.
  if (!entry) return scriptRefuse(s, "carry motion: no object to move");
  aiStartCarryMotion(entry, recordArg(a[1]), v[0], v[1], v[2], v[3], v[4]);
  return 1;
}

CMD(CS_ai_message_done) {
  UNUSED_ARGS;
  aiStructMarkDone(recordArg(a[0]));
  return 1;
}

CMD(CS_ai_message_carry) {
  (void)e;
  const char* text = messageText(s, a[1]);
  const float wait = F(s, a, 4);
  if (s->refused) return -1;
  // A given a2 is first handed to the character, which needs both objects. A second refusal test
  // follows because made can refuse after the first one has passed.
  if (a[2].tag != SW_NULL) {
    LEVEL_OBJECT* c = made(s, a[0], "GIVE OBJ");
    LEVEL_OBJECT* o = c ? made(s, a[2], "GIVE OBJ") : nullptr;
    if (s->refused) return -1;
    giveToCarry(c, o);
  }
  // A route message: the character goes to a3 (its object, or the record while it has none) and
  // waits there a4 seconds.
  if (AI_MESSAGE* m = aiStructAddMessage(recordArg(a[0]), text, -1, 0, 0)) {
    // The live object is preferred so the character can follow it if it moves. Without one the
    // record itself is the goal. The wait is filled in after the message is added, since
    // aiStructAddMessage does not take it.
    LEVEL_OBJECT* goal = madeIfAny(a[3]);
    m->goalObject = goal ? static_cast<void*>(goal) : recordArg(a[3]);
    m->waitTime = wait;
  }
  return 1;
}

namespace {
// The rows that set or clear one bit of each character of a group by a1.
template <uint32_t LEVEL_OBJECT::*Word, uint32_t Bit, bool SetWhenNonzero>
int32_t groupBit(SCRIPT_STEP* s, const SCRIPT_WORD* a) {
  (void)executorIntArg(s, a[1]);
  if (s->refused) return -1;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD* args) {
    // The bit is set when the truth of a1 matches SetWhenNonzero. CS_group_flag_23 uses true, so 1
    // sets its bit and 0 clears it. CS_group_flag_17 uses false, so there 1 clears and 0 sets.
    if (object) putBit(object->*Word, Bit, (argInt(args, 1) != 0) == SetWhenNonzero);
  });
  return s->refused ? -1 : 1;
}
// One object's bit by a1.
template <uint32_t LEVEL_OBJECT::*Word, uint32_t Bit, bool SetWhenNonzero>
int32_t objectBit(SCRIPT_STEP* s, const SCRIPT_WORD* a, const char* label) {
  LEVEL_OBJECT* o = made(s, a[0], label);
  const int32_t on = executorIntArg(s, a[1]);
  if (s->refused) return -1;
  // The same rule as groupBit, for one object that must exist. With false as the last parameter,
  // as in CS_hide_obj, a nonzero number clears the bit.
  if (o) putBit(o->*Word, Bit, (on != 0) == SetWhenNonzero);
  return 1;
}
// One object's bit set or cleared unconditionally.
template <uint32_t LEVEL_OBJECT::*Word, uint32_t Bit, bool Set>
int32_t objectMark(SCRIPT_STEP* s, const SCRIPT_WORD* a, const char* label) {
  LEVEL_OBJECT* o = made(s, a[0], label);
  if (s->refused) return -1;
  if (o) putBit(o->*Word, Bit, Set);
  return 1;
}
}  // namespace

CMD(CS_group_flag_23) {
  (void)e;
  return groupBit<&LEVEL_OBJECT::stateFlags, 23, true>(s, a);
}

CMD(CS_footprint) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "FOOTPRINT");
  const int32_t mode = I(s, a, 1);
  if (s->refused) return -1;
  if (!c) return 1;
  if (mode == 1) {
    // Mode 1 sets both bits and mode 2 sets 27 while clearing 28, so the modes replace each other.
    // Any other number leaves the bits as they are.
    c->stateFlags |= (1u << 27) | (1u << 28);
  } else if (mode == 2) {
    c->stateFlags |= 1u << 27;
    c->stateFlags &= ~(1u << 28);
  }
  return 1;
}

CMD(CS_forcehunt) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "FORCEHUNT");
  if (s->refused) return -1;
  if (c && c->ai) {
    // The alert level is raised first and the hunt order comes after it, so the order meets a
    // character that is already at the hunting level.
    stateAiSetAlertLevel(c, HUNTING, 1);
    stateAiScriptHunt(c);
  }
  return 1;
}

CMD(CS_gotoblockedroute) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "GOTOBLOCKEDROUTE");
  if (s->refused) return -1;
  if (c && c->ai) c->ai->flags &= ~AI_FLAG_AVOIDS_BLOCKED_ROUTES;
  return 1;
}

CMD(CS_flash_obj) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "FLASH OBJ");
  int32_t v[5];
  bool given = true;
  for (int k = 0; k < 5; ++k) {
    given = given && a[1 + k].tag != SW_NULL;
    v[k] = I(s, a, 1 + k);
  }
  if (s->refused) return -1;
  if (!o) return 1;
  if (given) levelObjectStartColourPulse(o, v[0], v[1], v[2], v[3], v[4]);
  else levelObjectStopColourPulse(o);
  return 1;
}

CMD(CS_dc) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "DC");
  const float damage = F(s, a, 1), second = F(s, a, 2), blast = F(s, a, 4);
  const int32_t reacts = I(s, a, 3);
  if (s->refused) return -1;
  if (c) taskDamageCharacter(c, damage, second, reacts, blast);
  return 1;
}

CMD(CS_obj_sen) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "OBJ SEN");
  const int32_t glow = I(s, a, 1);
  if (s->refused) return -1;
  if (!o) return 1;
  // Each mode adds its own bit and clears nothing, so using 1 and later 2 leaves both set.
  if (glow == 1) o->worldFlags |= 1u << 25;
  else if (glow == 2) o->worldFlags |= 1u << 24;
  return 1;
}

CMD(CS_force_alert) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "FORCE ALERT");
  if (s->refused) return -1;
  if (c && c->ai) stateAiScriptAlert(c);
  return 1;
}

CMD(CS_force_alert_enable) {
  (void)e;
  return objectBit<&LEVEL_OBJECT::worldFlags, 27, false>(s, a, "FORCE ALERT");
}

CMD(CS_return_to_world) {
  (void)e;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD*) {
    if (object) levelObjectReturnToWorld(object);
  });
  return s->refused ? -1 : 1;
}

CMD(CS_alert_group) {
  (void)e;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD*) {
    if (!object) return;
    // Each live member is alerted and marked, and then raises the alarm to level 3 in its own
    // name. CS_alert_group_quiet passes 0 for the alert and leaves out the mark and the alarm.
    Mission_AlertCharacter(object, 1);
    object->worldFlags |= WF_ALARM_NOTED;
    Mission_SetAlarmLevel(object, 3, nullptr, -1);
  });
  return s->refused ? -1 : 1;
}

namespace {
// Whether a character may take an order now: alive and in play.
bool mayTakeOrder(const LEVEL_OBJECT* c) {
  // Health above 0 and an active state are both needed. CS_goto_point and CS_forcehunt do not ask
  // this; they only want an AI.
  return c && c->ai && c->health > 0 && stateAiIsActive(c);
}
}  // namespace

CMD(CS_goto_target) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  if (s->refused) return -1;
  const int64_t mo = placementRecord(a[1]);
  // The target is passed in both forms, the live object and the placement, and either can be null.
  // CS_goto_point hands over the placement alone and does nothing without one.
  if (mayTakeOrder(c) && stateAiScriptMayGoTo(c))
    stateAiScriptGoToTarget(c, madeIfAny(a[1]), mo >= 0 ? address(mo) : nullptr);
  return 1;
}

CMD(CS_hunt_to_ravvik) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "HUNTTORAVVIK");
  if (s->refused) return -1;
  if (c && c->ai) {
    stateAiSetAlertLevel(c, HUNTING, 1);
    stateAiScriptHuntHero(c);
  }
  return 1;
}

CMD(CS_obj_flag_15) {
  (void)e;
  return objectBit<&LEVEL_OBJECT::typeFlags, 15, false>(s, a, nullptr);
}

CMD(CS_group_flag_17) {
  (void)e;
  return groupBit<&LEVEL_OBJECT::typeFlags, 17, false>(s, a);
}

CMD(CS_goto_point) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  if (s->refused) return -1;
  const int64_t mo = placementRecord(a[1]);
  if (c && c->ai && mo >= 0) stateAiScriptGoToPoint(c, address(mo));
  return 1;
}

CMD(CS_goto_point_flag) {
  // A result of 1 says the script was not refused, not that an order was given. Bit 16 is
  // therefore set on any character that exists, even when the point had no placement.
  const int32_t r = CS_goto_point(e, s, a);
  if (r == 1)
    if (LEVEL_OBJECT* c = madeIfAny(a[0])) c->stateFlags |= 1u << 16;
  return r;
}

CMD(CS_alert_room) {
  (void)e;
  const int32_t room = roomIdArg(s, a[0]);
  if (s->refused) return -1;
  if (room >= 0) Mission_AlertRoom(room);
  return 1;
}

CMD(CS_set_target) {
  (void)e;
  // Null is allowed for a1, so it is checked only when given. The check belongs before the walk,
  // where there is a step that can refuse.
  if (a[1].tag != SW_NULL) (void)I(s, a, 1);
  if (s->refused) return -1;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD* args) {
    if (!mayTakeOrder(object)) return;
    // The target is the named record's object, or the record itself while it has none; kind
    // 0x43 names the character the creature chase holds.
    const void* target = nullptr;
    LEVEL_OBJECT* targetObject = nullptr;
    // The raw value is compared instead of reading a1 through argInt, which lets a null a1 fall
    // through to the record in a2.
    if (args[1].tag == SW_IMM && args[1].value == 0x43) target = targetObject = chaseHeldCharacter();
    else if (LEVEL_OBJECT* o = madeIfAny(args[2])) target = targetObject = o;
    else target = recordArg(args[2]);
    aiSetScriptTarget(object, target);
    // The soldiers' script-target conditions and placing read it from the state record: the
    // object, else the record's MISSION_OBJECT, whose placement is the spot.
    const int64_t spot = targetObject ? -1 : placementRecord(args[2]);
    // There are three outcomes. With an object, the object goes in and the spot is null. Without
    // one but with a mission object, the object is null and its placement is the spot. With
    // neither, the record that was named is passed as the spot.
    stateAiSetScriptTarget(object, targetObject, spot >= 0 ? address(spot) : (targetObject ? nullptr : target));
  });
  return s->refused ? -1 : 1;
}

CMD(CS_spawn_at_record) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  if (s->refused) return -1;
  const int64_t mo = placementRecord(a[1]);
  if (!c || !c->ai || mo < 0) return 1;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(address(mo));
  // An empty slot is filled on demand, but createPlacedEntryObject handles placed entries only.
  // The slot is read again below, because the creation may have filled it. If it is still empty,
  // the record and its placement stand in for the object.
  if (slot && !*slot) createPlacedEntryObject(a[1]);
  aiSetScriptTarget(c, slot && *slot ? static_cast<const void*>(*slot) : recordArg(a[1]));
  // The spot is the record's placement: its MISSION_OBJECT.
  stateAiSetScriptTarget(c, slot ? *slot : nullptr, slot && *slot ? nullptr : address(mo));
  stateAiScriptWatchTarget(c);
  return 1;
}

CMD(CS_char_overlay) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], nullptr);
  const int32_t on = I(s, a, 1);
  if (s->refused) return -1;
  if (c) Mission_SetCharacterOverlayFlags(c, on, on);
  return 1;
}

CMD(CS_cant_push) {
  (void)e;
  return objectMark<&LEVEL_OBJECT::flags, 21, true>(s, a, "Cant Push");
}

namespace {
// The words command 202 set, by object, with the serial the object had then.
std::unordered_map<const LEVEL_OBJECT*, std::pair<uint16_t, uint32_t>> gThrowMotionWords;
}  // namespace
CMD(CS_itam) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "ITAM");
  const int32_t value = I(s, a, 1);
  if (s->refused) return -1;
  // The serial is stored with the word because the map is keyed by address and entries are not
  // erased. A later command for the same object replaces its entry.
  if (o) gThrowMotionWords[o] = {o->serial, uint32_t(value)};
  return 1;
}

uint32_t commandThrowMotionWord(const LEVEL_OBJECT* o) {
  auto it = o ? gThrowMotionWords.find(o) : gThrowMotionWords.end();
  // An entry whose serial no longer matches belongs to an earlier object at this address and
  // counts as none. The answer 0 also covers a null object and one that was never given a word.
  return it == gThrowMotionWords.end() || it->second.first != o->serial ? 0 : it->second.second;
}

CMD(CS_daii) {
  (void)e;
  return objectMark<&LEVEL_OBJECT::flags, 30, false>(s, a, "DAII");
}

CMD(CS_eaii) {
  (void)e;
  return objectMark<&LEVEL_OBJECT::flags, 30, true>(s, a, "EAII");
}

namespace {
// The members of a character group (their MISSION_CHARACTER offsets), in order.
int32_t groupMembers(SCRIPT_STEP* s, const SCRIPT_WORD& w, int64_t* out, int32_t max) {
  const int64_t g = executorRefArg(s, w, MT_CHARGROUP);
  if (g < 0) return 0;
  const int64_t members = missionPointer(root(), uint32_t(g) + 4);
  const int32_t n = missionI32(root(), uint32_t(g) + 8);
  int32_t count = 0;
  // Empty entries are dropped, so a position in out can differ from the position in the group. The
  // walk stops at max, and later members are then not considered.
  for (int32_t k = 0; members >= 0 && k < n && count < max; ++k) {
    const int64_t c = missionPointer(root(), uint32_t(members) + 8 * uint32_t(k));
    if (c >= 0) out[count++] = c;
  }
  return count;
}
// Whether nothing of the level stands at the point (no level object within half a unit).
bool pointIsFree(const xmathVector& p, const LEVEL_OBJECT* ignore) {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o == ignore || !o->sceneObject) continue;
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    const float dx = m.m[12] - p.x, dy = m.m[13] - p.y, dz = m.m[14] - p.z;
    // Squared lengths are compared to avoid the root; 0.25 is the square of half a unit. An object
    // 0.3 away on two axes gives 0.18 and blocks the point, while 0.4 on two axes gives 0.32 and
    // leaves it free.
    if (dx * dx + dy * dy + dz * dz < 0.25f) return false;
  }
  return true;
}
}  // namespace

CMD(CS_random_snap) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "Random Snap");
  int64_t members[64];
  const int32_t n = groupMembers(s, a[1], members, 64);
  if (s->refused) return -1;
  if (!o || n == 0) return 1;
  // The free members, then one of them chosen with the shared generator.
  int32_t free[64], count = 0;
  xmathVector at[64];
  int32_t room[64];
  for (int32_t k = 0; k < n; ++k) {
    const int64_t mo = missionPointer(root(), uint32_t(members[k]) + 8);
    if (mo < 0 || !Mission_GetObjectPosition(address(mo), &at[k])) continue;
    room[k] = missionI32(root(), uint32_t(mo) + 64);
    // The object being moved is left out of the test, so the place it stands on now still counts
    // as free and can be chosen again.
    if (pointIsFree(at[k], o)) free[count++] = k;
  }
  // With no free place the object stays where it is. The test also keeps the range below from
  // becoming 0 to -1.
  if (count == 0) return 1;
  const int32_t k = free[ranrot_int(0, count - 1)];
  levelObjectTeleport(o, room[k], &at[k]);
  return 1;
}

CMD(CS_senses_tracked) {
  (void)e;
  // The operands are the other way round from most commands here: the object is a1, and a0 is the
  // record it gets linked to. That record may be missing, and then the link is cleared.
  LEVEL_OBJECT* o = made(s, a[1], "Senses Tracked");
  if (s->refused) return -1;
  if (!o) return 1;
  o->sensesLink = recordArg(a[0]);
  o->worldFlags |= (1u << 2) | (1u << 3);
  return 1;
}

CMD(CS_force_combat) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "force combat");
  if (s->refused) return -1;
  if (c && gPlayerLevelObject) harekSetTarget(gPlayerLevelObject, c);
  return 1;
}

namespace {
// Bits 18 to 25 of gMission hold the choice, 0 meaning none. With one chosen, both helmet commands
// leave the model alone.
bool costumeChosen() { return ((gMission >> 18) & 0xFF) != 0; }
}  // namespace

CMD(CS_helmet_mounts) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], nullptr);
  if (s->refused) return -1;
  if (o && !costumeChosen()) taskAttachHelmet(o);
  return 1;
}

CMD(CS_helmet_mount_remove) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], nullptr);
  if (s->refused) return -1;
  if (o && !costumeChosen()) taskKnockHelmetOff(o);
  return 1;
}

CMD(CS_d_hh) {
  (void)e;
  return objectBit<&LEVEL_OBJECT::stateFlags, 26, true>(s, a, "D HH");
}

CMD(CS_group_flag_9) {
  (void)e;
  return groupBit<&LEVEL_OBJECT::typeFlags, 9, true>(s, a);
}

CMD(CS_force_vis) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "Force Vis");
  const int32_t mode = I(s, a, 1);
  if (s->refused) return -1;
  if (!o) return 1;
  if (mode == 1) {
    // Showing also clears state bit 7, while hiding touches only the scene object's flag 0x400.
    // Other modes change nothing.
    o->stateFlags &= ~(1u << 7);
    if (o->sceneObject) o->sceneObject->flags |= 0x400;
  } else if (mode == 0) {
    if (o->sceneObject) o->sceneObject->flags &= ~0x400u;
  }
  return 1;
}

CMD(CS_player_weak) {
  (void)e;
  const int32_t weak = I(s, a, 0);
  if (s->refused) return -1;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // A zero ends the weak phase by giving back the longer recovery time alone. Health is not
  // restored here.
  if (!weak) {
    harekSetRecoveryTiming(15.0f);
    return 1;
  }
  if (hero) {
    // The hero drops to a tenth of his full health, so 100 becomes 10. The flag and the state
    // follow, and the short recovery time is set even when there is no hero.
    hero->health = hero->maxHealth / 10.0f;
    if (hero->ai) hero->ai->flags |= AI_FLAG_WEAKENED;
    harekEnterWeakenedState(hero);
  }
  harekSetRecoveryTiming(1.5f);
  return 1;
}

CMD(CS_act_in_zdir) {
  (void)e;
  return objectMark<&LEVEL_OBJECT::stateFlags, 1, true>(s, a, "Act in ZDIR");
}

CMD(CS_fence_grab_sparks) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "elec");
  if (s->refused) return -1;
  if (!c) return 1;
  lightningElectrocute(c, 1.0f);
  if (c->sceneObject) {
    const int32_t bone = c->sceneObject->model ? modelFindBoneIndex(c->sceneObject->model, 0x10000000u) : -1;
    // The bone number is passed as a signed byte, so an index above 127 would wrap to a negative
    // one: 200 would become -56. Such an index, a missing bone and a missing model all become -1.
    create_particle_system("m4pendrathgrabfence", nullptr, nullptr, c->sceneObject, int8_t(bone < 0 || bone > 127 ? -1 : bone),
                           1.0f, gMissionScene, levelObjectRoom(c), 0);
  }
  return 1;
}

CMD(CS_player_free) {
  UNUSED_ARGS;
  if (gPlayerLevelObject) gPlayerLevelObject->flags &= ~(1u << 6);
  return 1;
}

CMD(CS_obj_flag_2) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], nullptr);
  const int32_t on = I(s, a, 1);
  if (s->refused) return -1;
  if (!o) return 1;
  // Bit 21 is set for on and off alike; the number decides state bit 2 alone.
  o->behaviourFlags |= 1u << 21;
  putBit(o->stateFlags, 2, on != 0);
  return 1;
}

CMD(CS_group_flag_24) {
  (void)e;
  return groupBit<&LEVEL_OBJECT::behaviourFlags, 24, true>(s, a);
}

CMD(CS_group_scene_flag) {
  (void)e;
  (void)I(s, a, 1);
  if (s->refused) return -1;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD* args) {
    if (!object || !object->sceneObject) return;
    if (argInt(args, 1)) object->sceneObject->flags |= 0x400;
    else object->sceneObject->flags &= ~0x400u;
  });
  return s->refused ? -1 : 1;
}

CMD(CS_group_alert) {
  (void)e;
  (void)I(s, a, 1);
  if (s->refused) return -1;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD* args) {
    if (object && object->ai) stateAiSetAlertLevel(object, argInt(args, 1), 1);
  });
  return s->refused ? -1 : 1;
}

CMD(CS_group_flag_30) {
  (void)e;
  return groupBit<&LEVEL_OBJECT::typeFlags, 30, true>(s, a);
}

CMD(CS_alert_group_quiet) {
  (void)e;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD*) {
    if (object) Mission_AlertCharacter(object, 0);
  });
  return s->refused ? -1 : 1;
}

CMD(CS_change_clothes) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "change clothes");
  if (s->refused) return -1;
  if (!o) return 1;
  if (MODEL* m = Mission_GetModel("harek.mdl", 2, 0)) levelObjectReplaceModel(gMissionScene, o, m);
  else plat_debug_printf("change clothes: no model harek.mdl\n");
  return 1;
}

CMD(CS_freak) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "freak");
  if (s->refused) return -1;
  if (c) freakSetTarget(c, recordArg(a[1]));
  return 1;
}

// Row 296: character a0 starts its action a1 of the character-action table; while its state
// cannot be broken off the command asks again next frame. An action its type lacks is logged.
CMD(CS_char_action) {
  (void)e;
  LEVEL_OBJECT* c = made(s, a[0], "CHAR ACTION");
  const int32_t action = I(s, a, 1);
  if (s->refused) return -1;
  return characterActionStart(c, action) == CHAR_ACTION_WAITING ? 0 : 1;
}

CMD(CS_group_snap_floor) {
  (void)e;
  executorForEachCharacter(s, a[0], a, [](int64_t, LEVEL_OBJECT* object, const SCRIPT_WORD*) {
    if (object) collisionSnapCharacterToFloorOrLift(object, 0.55f);
  });
  return s->refused ? -1 : 1;
}

CMD(CS_player_unstick) {
  UNUSED_ARGS;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero || !hero->sceneObject) return 1;
  const xmathMatrix& m = hero->sceneObject->placement[gMatrixBuffer & 1];
  // Only a player below height 26 whose z lies strictly between -36 and -24 is moved. At height 20
  // and z -30 he goes to height 26 with x and z unchanged; at z -20 nothing happens.
  if (m.m[13] < 26.0f && m.m[14] > -36.0f && m.m[14] < -24.0f) {
    const xmathVector at{m.m[12], 26.0f, m.m[14]};
    levelObjectTeleport(hero, gPlayerRoom, &at);
  }
  return 1;
}

CMD(CS_player_default_state) {
  UNUSED_ARGS;
  if (gPlayerLevelObject && gPlayerLevelObject->ai) controlStateSet(gPlayerLevelObject, &gPlayerDefaultState, 0u);
  return 1;
}
// ---------------------------------------------------------------- objects, effects and set pieces

namespace {
// An operand's object when it has one (null for a null operand or one not made yet).
LEVEL_OBJECT* objectArg(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  (void)s;
  return w.tag == SW_NULL ? nullptr : madeIfAny(w);
}
// The MISSION_ROOM of a room operand (null, with the script refused for a wrong operand).
void* missionRoomArg(SCRIPT_STEP* s, const SCRIPT_WORD& w) { return address(executorRefArg(s, w, MT_ROOM)); }
// A room's record of that name among one of its lists (the list's pointer and count at listAt,
// records of size bytes with the name pointer at nameAt), compared as model names are; -1 none.
int64_t roomRecordByName(const void* missionRoom, uint32_t listAt, uint32_t size, uint32_t nameAt, const char* name) {
  const int64_t room = missionOffsetOf(root(), missionRoom);
  if (room < 0 || !name) return -1;
  const int64_t first = missionPointer(root(), uint32_t(room) + listAt);
  const int32_t count = missionI32(root(), uint32_t(room) + listAt + 4);
  for (int32_t i = 0; first >= 0 && i < count; ++i) {
    // The offset is computed in 64 bits and each record is tested against the block, so a count
    // too large for the data ends the search instead of reading past it. For cranes of 72 bytes
    // the third record starts 144 bytes after the first.
    const uint64_t rec = uint64_t(first) + uint64_t(i) * size;
    if (!missionFits(root(), rec, size)) break;
    const char* n = missionText(root(), uint32_t(rec) + nameAt);
    if (n && modelCompareNames(n, name) == 0) return int64_t(rec);
  }
  return -1;
}
const char* roomName(const void* missionRoom) {
  const char* n = missionText(root(), uint32_t(missionOffsetOf(root(), missionRoom)));
  return n ? n : "?";
}
// Cranes (72-byte records, the name at 64), force fields (96, at 92) and guns (76, at 68).
int64_t craneByName(const void* room, const char* name) { return roomRecordByName(room, 28, 72, 64, name); }
int64_t forceFieldByName(const void* room, const char* name) { return roomRecordByName(room, 36, 96, 92, name); }
int64_t gunByName(const void* room, const char* name) {
  const int64_t gun = roomRecordByName(room, 52, 76, 68, name);
  if (gun < 0) plat_debug_printf("BAD GUN: %s  %s\n", roomName(room), name ? name : "?");
  return gun;
}
// The door of a room's door record found by name ("BAD DOOR" logged when none).
int64_t doorByName(SCRIPT_STEP* s, const SCRIPT_WORD& roomWord, const SCRIPT_WORD& nameWord) {
  void* room = missionRoomArg(s, roomWord);
  // The name is read only once the room is known. A result of -1 can mean a refusal, a null room
  // or a name not found, so callers check step->refused before they use it. liftByName follows the
  // same pattern.
  const char* name = room ? executorTextArg(s, nameWord) : nullptr;
  if (s->refused || !room || !name) return -1;
  return doorFindRecordByName(room, name, 1);
}
int64_t liftByName(SCRIPT_STEP* s, const SCRIPT_WORD& roomWord, const SCRIPT_WORD& nameWord) {
  void* room = missionRoomArg(s, roomWord);
  const char* name = room ? executorTextArg(s, nameWord) : nullptr;
  if (s->refused || !room || !name) return -1;
  return liftFindRecordByName(room, name);
}
}  // namespace

CMD(CS_create_object) {
  (void)e;
  const int32_t room = roomIdArg(s, a[0]);
  const char* model = executorTextArg(s, a[1]);
  const int32_t mode = I(s, a, 2);
  if (s->refused) return -1;
  char file[80];
  // The extension is added here, so scripts give the bare model name. A name too long for the
  // buffer is cut, not overrun.
  std::snprintf(file, sizeof file, "%s.MDL", model);
  taskSetSpecialObject(file, room, mode);
  return 1;
}

CMD(CS_dis_obj) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "DIS OBJ");
  const int32_t out = I(s, a, 1);
  if (s->refused) return -1;
  if (!o) return 1;
  if (out) levelObjectRemoveFromWorld(o);
  else levelObjectReturnToWorld(o);
  return 1;
}

CMD(CS_blowup_ent) {
  (void)e;
  const float radius = F(s, a, 1);
  if (s->refused) return -1;
  xmathVector at;
  int32_t room = -1;
  if (!placementOf(a[0], &at, &room)) return scriptRefuse(s, "BLOWUP ENT: no place to blow up");
  // placementOf gives the room of the original placement. If the object exists, its present room
  // is used, so the blast is in the room where it now stands.
  if (LEVEL_OBJECT* o = madeIfAny(a[0])) room = levelObjectRoom(o);
  destructBlowUpInRadius(room, &at, radius);
  return 1;
}

CMD(CS_lift_send) {
  (void)e;
  const int64_t lift = liftByName(s, a[0], a[1]);
  const int32_t floor = I(s, a, 2);
  const float delay = F(s, a, 3);
  if (s->refused) return -1;
  if (lift >= 0) liftCommand(uint32_t(lift), floor, delay);
  return 1;
}

CMD(CS_explode) {
  (void)e;
  const float radius = F(s, a, 1), force = F(s, a, 2), damage = F(s, a, 3);
  if (s->refused) return -1;
  xmathVector at;
  int32_t room = -1;
  if (!placementOf(a[0], &at, &room)) return scriptRefuse(s, "explosion: no place to explode at");
  if (LEVEL_OBJECT* o = madeIfAny(a[0])) room = levelObjectRoom(o);
  // Both the force and the damage 0: the explosion shows and hurts nobody.
  const int32_t noBlast = force == 0.0f && damage == 0.0f;
  effectsExplode(&at, room, radius, force, noBlast, damage, nullptr, 0);
  return 1;
}

CMD(CS_attach_obj) {
  (void)e;
  LEVEL_OBJECT* child = madeIfAny(a[0]);
  // The child may be a placed entry that has no object yet, and it is then made on the spot. The
  // parent gets no such help: it must exist already or the script is refused.
  if (!child) child = createPlacedEntryObject(a[0]);
  LEVEL_OBJECT* parent = made(s, a[1], "ATTACH OBJ");
  const int32_t mount = I(s, a, 2);
  if (s->refused) return -1;
  if (!child) {
    plat_debug_printf("ATTACH OBJ: object not created\n");
    return 1;
  }
  if (parent) taskAttach(child, parent, mount);
  return 1;
}

namespace {
SCENE_OBJECT* roomSceneObject(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  ROOM* room = roomGet(roomIdArg(s, w));
  return room ? room->sceneObject : nullptr;
}
}  // namespace
CMD(CS_room_illum_on) {
  (void)e;
  SCENE_OBJECT* o = roomSceneObject(s, a[0]);
  if (s->refused) return -1;
  if (o) effectsSelfIllumOn(o);
  return 1;
}
CMD(CS_room_illum_off) {
  (void)e;
  SCENE_OBJECT* o = roomSceneObject(s, a[0]);
  if (s->refused) return -1;
  if (o) effectsSelfIllumOff(o);
  return 1;
}
CMD(CS_room_illum_intensity) {
  (void)e;
  SCENE_OBJECT* o = roomSceneObject(s, a[0]);
  const int32_t grey = I(s, a, 1);
  if (s->refused) return -1;
  if (o) effectsSetSelfIllumIntensity(o, grey);
  return 1;
}
CMD(CS_obj_self_illum_on) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "OBJ SELF ILLUM ON");
  if (s->refused) return -1;
  if (o && o->sceneObject) effectsSelfIllumOn(o->sceneObject);
  return 1;
}
CMD(CS_obj_self_illum_off) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "OBJ SELF ILLUM OFF");
  if (s->refused) return -1;
  if (o && o->sceneObject) effectsSelfIllumOff(o->sceneObject);
  return 1;
}
CMD(CS_obj_self_illum_intensity) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "OBJ SELF ILLUM INTENSITY");
  const int32_t grey = I(s, a, 1);
  if (s->refused) return -1;
  if (o && o->sceneObject) effectsSetSelfIllumIntensity(o->sceneObject, grey);
  return 1;
}

CMD(CS_scene_params) {
  (void)e;
  const float v0 = F(s, a, 0), duration = F(s, a, 4);
  const uint32_t v1 = uint32_t(I(s, a, 1)), v2 = uint32_t(I(s, a, 2)), v3 = uint32_t(I(s, a, 3));
  const int32_t mode = I(s, a, 5);
  if (s->refused) return -1;
  effectsSetSceneParams(gMissionScene, v0, v1, v2, v3, duration, uint16_t(mode));
  return 1;
}

CMD(CS_door_cmd) {
  (void)e;
  const int64_t door = doorByName(s, a[0], a[1]);
  const int32_t command = I(s, a, 2), argument = I(s, a, 3);
  if (s->refused) return -1;
  if (door >= 0) doorCommand(uint32_t(door), command, argument);
  return 1;
}

CMD(CS_door_command) {
  (void)e;
  const int64_t door = doorByName(s, a[0], a[1]);
  const float speed = F(s, a, 2);
  if (s->refused) return -1;
  // Despite the label this sets the door's speed; CS_door_cmd is the one that passes a command on.
  // The row takes four arguments and a3 is not read.
  if (door >= 0) doorSetSpeed(uint32_t(door), 0, speed);
  return 1;
}

CMD(CS_camera_light) {
  (void)e;
  LEVEL_OBJECT* cam = made(s, a[0], nullptr);
  const int32_t blink = I(s, a, 1);
  if (s->refused) return -1;
  if (!cam || !cam->ai) return 1;
  effectsSetGreenBlink(cam, blink);
  // The light and the camera go together. Turning the blink on also clears the switched-off flag,
  // and turning it off switches the camera off.
  if (blink) cam->ai->charFlags &= ~SECCAM_SWITCHED_OFF;
  else cam->ai->charFlags |= SECCAM_SWITCHED_OFF;
  return 1;
}

CMD(CS_door_lock_id) {
  (void)e;
  const int64_t record = doorByName(s, a[0], a[1]);
  const int32_t key = I(s, a, 2), lock = I(s, a, 3);
  if (s->refused) return -1;
  DOOR* door = record >= 0 ? doorOf(doorRecordObject(uint32_t(record))) : nullptr;
  if (!door) return 1;
  door->keyKind = uint16_t(key);
  // Both leaves of a double door get the same key, otherwise one half would still ask for the old
  // one. The row's last argument is not read.
  if (door->partner) door->partner->keyKind = uint16_t(key);
  if (lock) doorLock(door);
  return 1;
}

CMD(CS_door_key_uses) {
  (void)e;
  const int32_t kind = I(s, a, 0), uses = I(s, a, 1), mode = I(s, a, 2);
  if (s->refused) return -1;
  doorSetKeyUses(kind, uses, mode);
  return 1;
}

CMD(CS_camera_watch) {
  (void)e;
  LEVEL_OBJECT* cam = made(s, a[0], nullptr);
  const char* entry = a[1].tag == SW_SPAN ? executorTextArg(s, a[1]) : nullptr;
  const int32_t bit = I(s, a, 2), hook = I(s, a, 3);
  if (s->refused) return -1;
  if (cam) securityCameraAddWatch(cam, entry, bit, hook);
  return 1;
}

CMD(CS_forcefield) {
  (void)e;
  void* room = missionRoomArg(s, a[0]);
  const char* name = room ? executorTextArg(s, a[1]) : nullptr;
  const int32_t on = I(s, a, 2), how = I(s, a, 3);
  // A null room leaves the name null too, so both have to be ruled out before the search and the
  // log line use them. The other commands that find things by room and name repeat this test.
  if (s->refused || !room) return s->refused ? -1 : 1;
  const int64_t field = forceFieldByName(room, name);
  if (field < 0) plat_debug_printf("BAD FORCEFIELD: %s  %s\n", roomName(room), name);
  else ffieldCommand(uint32_t(field), on, how);
  return 1;
}

CMD(CS_forcefield_setup) {
  (void)e;
  void* room = missionRoomArg(s, a[0]);
  const char* name = room ? executorTextArg(s, a[1]) : nullptr;
  float values[6];
  for (int k = 0; k < 6; ++k) values[k] = F(s, a, 2 + k);
  if (s->refused || !room) return s->refused ? -1 : 1;
  const int64_t field = forceFieldByName(room, name);
  if (field < 0) plat_debug_printf("BAD FORCEFIELD: %s  %s\n", roomName(room), name);
  else
    ffieldSetColours(uint32_t(field), int32_t(values[0]), int32_t(values[1]), int32_t(values[2]), int32_t(values[3]),
                     int32_t(values[4]), int32_t(values[5]));
  return 1;
}

CMD(CS_crane_target) {
  (void)e;
  void* room = missionRoomArg(s, a[0]);
  const char* name = room ? executorTextArg(s, a[1]) : nullptr;
  const int32_t how = I(s, a, 3);
  const float speed = F(s, a, 4), runnerSpeed = F(s, a, 5);
  if (s->refused || !room) return s->refused ? -1 : 1;
  xmathVector to;
  const int64_t crane = craneByName(room, name);
  // A crane that is not found is logged. A target without a placement is passed over silently, and
  // the crane keeps what it was doing.
  if (crane < 0) plat_debug_printf("BAD CRANE: %s  %s\n", roomName(room), name);
  else if (placementOf(a[2], &to, nullptr)) craneCommand(uint32_t(crane), &to, how, speed, runnerSpeed);
  return 1;
}

CMD(CS_unlock_all_doors) {
  (void)e;
  const int32_t how = I(s, a, 0);
  if (s->refused) return -1;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    DOOR* d = doorOf(o);
    if (!d) continue;
    // A zero unlocks each door through doorUnlock. Any other number writes 3 into the lock field
    // directly and skips that call.
    if (how == 0) doorUnlock(d);
    else d->locked = 3;
  }
  return 1;
}

CMD(CS_scenery_add) {
  (void)e;
  LEVEL_GROUP* g = group(s, a[0]);
  const char* model = executorTextArg(s, a[1]);
  if (s->refused) return -1;
  if (g) Mission_AddGroupScenery(g, model);
  return 1;
}

CMD(CS_gun_command) {
  UNUSED_ARGS;
  return 1;
}

CMD(CS_lift_rider) {
  (void)e;
  const int64_t lift = liftByName(s, a[0], a[1]);
  LEVEL_OBJECT* rider = made(s, a[2], nullptr);
  if (s->refused) return -1;
  LEVEL_OBJECT* l = lift >= 0 ? liftRecordObject(uint32_t(lift)) : nullptr;
  if (l && rider) liftAttachConsole(l, rider);
  return 1;
}

CMD(CS_gun_alarm_point) {
  (void)e;
  void* room = missionRoomArg(s, a[0]);
  const char* name = room ? executorTextArg(s, a[1]) : nullptr;
  if (s->refused || !room) return s->refused ? -1 : 1;
  const int64_t gun = gunByName(room, name);
  if (gun < 0) return 1;
  gunAddAlarmPoint(missionRecordObject(root(), uint32_t(gun)), recordArg(a[2]));
  return 1;
}

CMD(CS_random_placement) {
  (void)e;
  int64_t members[64];
  const int32_t n = groupMembers(s, a[0], members, 64);
  const int32_t model = I(s, a, 1);
  if (s->refused) return -1;
  if (n == 0) return 1;
  // One draw is made among the members found. If the chosen one has no object, this is logged and
  // no other member is tried.
  const int64_t chosen = members[ranrot_int(0, n - 1)];
  LEVEL_OBJECT** slot = Mission_CreatedSlot(address(missionPointer(root(), uint32_t(chosen) + 8)));
  LEVEL_OBJECT* o = slot ? *slot : nullptr;
  if (!o) {
    plat_debug_printf("no object for random placement\n");
    return 1;
  }
  // The model -1 says that a2 names an existing object to carry. Otherwise the model number makes
  // the item and a2 is not looked at. giveToCarry ignores a null or already carried object.
  if (model != -1) pickupGiveItemModel(o, model);
  else giveToCarry(o, madeIfAny(a[2]));
  return 1;
}

CMD(CS_cube_by_name) {
  (void)e;
  const char* name = executorTextArg(s, a[0]);
  const int32_t on = I(s, a, 1);
  if (s->refused) return -1;
  if (!cubeSetActiveByName(name, on)) plat_debug_printf("CUBE not created: %s\n", name);
  return 1;
}

// Row 134 keeps its label CS_void_boss_stage: the piloted droid's end after a0 seconds (a1 is not
// used), and the pads' flags cleared.
CMD(CS_void_boss_stage) {
  (void)e;
  const float seconds = F(s, a, 0);
  (void)I(s, a, 1);
  if (s->refused) return -1;
  if (std::isfinite(seconds)) miscbossRemoteDroidStartDying(seconds);
  doorClearPadFlags();
  return 1;
}

namespace {
// The claw navigation points handed to the rooms: a record of three words whose third is the
// mission object the point is (the rooms read it so). They outlive the points, so the pool is
// only ever added to; a mission start forgets them all.
struct CLAW_NAV_RECORD {
  void* unused[2];
  void* subject;
};
CLAW_NAV_RECORD gClawNavRecords[256];
int32_t gClawNavCount = 0;
const MISSION_ROOT* gClawNavOf = nullptr;
}  // namespace
CMD(CS_claw_nav) {
  (void)e;
  const int64_t mo = placementRecord(a[0]);
  if (mo < 0) return scriptRefuse(s, "Bad Claw Nav: no point");
  ROOM* room = roomGet(missionI32(root(), uint32_t(mo) + 64));
  if (!room) {
    plat_debug_printf("Bad Claw Nav\n");
    return 1;
  }
  // The records hold addresses inside one mission's block, so a different root empties the pool
  // before anything is added.
  if (gClawNavOf != root()) gClawNavCount = 0, gClawNavOf = root();
  if (gClawNavCount >= int32_t(sizeof gClawNavRecords / sizeof gClawNavRecords[0])) {
    plat_debug_printf("Too many Claw Navs\n");
    return 1;
  }
  // The next slot is filled first and counted only after the room has accepted it. A record the
  // room turned down is overwritten by the following attempt, while an accepted one is never
  // written again during the mission.
  CLAW_NAV_RECORD& r = gClawNavRecords[gClawNavCount];
  r = CLAW_NAV_RECORD{{nullptr, nullptr}, address(mo)};
  if (!roomAddClawPoint(room, &r)) {
    plat_debug_printf("Too many Claw Navs\n");
    return 1;
  }
  ++gClawNavCount;
  return 1;
}

namespace {
// The gas-vent effects, whose looping hiss starts and stops with them.
bool isGasVent(const char* name) { return strncasecmp(name, "gasvent", 7) == 0; }
SNDSCRIPT_INSTRUCTION* gGasVentLoopSFX = nullptr;  // our own content; null plays nothing
uint32_t gGasVentLoop = 0;
}  // namespace

// The save point forgets the hiss's handle: a later gas vent starts its own loop without
// stopping one the save point's screen has already outlived.
void executorForgetVentGasSound() { gGasVentLoop = 0; }
CMD(CS_vent_gas) {
  (void)e;
  const char* name = executorTextArg(s, a[0]);
  const float emission = F(s, a, 2), scale = F(s, a, 3);
  if (s->refused) return -1;
  xmathVector at;
  int32_t room = -1;
  if (!placementOf(a[1], &at, &room)) return scriptRefuse(s, "vent gas: no place for %s", name);
  // With a host the system hangs on the host's scene object and no position is passed; without one
  // it stands at a1. The placement in a1 is required in both cases, because the room comes from
  // it.
  LEVEL_OBJECT* host = a[4].tag == SW_NULL ? nullptr : madeIfAny(a[4]);
  const uint32_t handle = create_particle_system(name, host ? nullptr : &at, nullptr, host ? host->sceneObject : nullptr,
                                                 -1, scale != 1.0f && scale > 0.0f ? scale : 1.0f, gMissionScene, room, 0);
  if (!handle) {
    plat_debug_printf("vent gas: %s not created\n", name);
    return 1;
  }
  // An emission time of 0 keeps the one from the system's definition. The system is looked up
  // again by its handle, as creation returns only the handle.
  if (emission != 0.0f)
    if (ParticleSystem* system = particlemgr_get(handle)) system->emissionTime = emission;
  if (isGasVent(name)) {
    // One hiss is shared by all gas vents. The running loop is stopped before its handle is
    // overwritten, or nothing could stop it later.
    if (gGasVentLoop) sndemit_remove_script(sndemit_global_handle(), gGasVentLoop);
    gGasVentLoop = gGasVentLoopSFX ? sndemit_play_global_soundscript(nullptr, gGasVentLoopSFX, 1.0f, __FILE__, __LINE__) : 0;
  }
  return 1;
}

CMD(CS_psys_attach) {
  (void)e;
  LEVEL_OBJECT* host = made(s, a[0], nullptr);
  const char* name = executorTextArg(s, a[1]);
  if (s->refused) return -1;
  xmathVector at;
  int32_t room = -1;
  if (!host || !host->sceneObject || !placementOf(a[0], &at, &room)) return 1;
  if (!create_particle_system(name, nullptr, nullptr, host->sceneObject, -1, 1.0f, gMissionScene, levelObjectRoom(host), 0))
    plat_debug_printf("psys attach: %s not created\n", name);
  return 1;
}

namespace {
// The systems the placements switched on (by the placement's offset), so a second switch-on
// does not start another and a switch-off ends the one started.
std::unordered_map<uint32_t, uint32_t> gPlacementSystems;
const MISSION_ROOT* gPlacementSystemsOf = nullptr;
}  // namespace
CMD(CS_psys_enable) {
  (void)e;
  const int64_t placement = executorRefArg(s, a[0], MT_PSYS);
  const int32_t on = I(s, a, 1);
  if (s->refused) return -1;
  if (placement < 0) return 1;
  // The keys are offsets into one mission block and mean nothing in another, so a change of root
  // clears the map.
  if (gPlacementSystemsOf != root()) gPlacementSystems.clear(), gPlacementSystemsOf = root();
  // The lookup adds an entry of 0 for a placement not seen before. It is held by reference, so the
  // assignments below update the map itself.
  uint32_t& running = gPlacementSystems[uint32_t(placement)];
  // A system can end by itself. Its handle is then forgotten, so that a new switch-on starts it
  // again instead of taking it for running.
  if (running && !particle_system_exists(running)) running = 0;
  if (!on) {
    if (running) kill_particle_system(running, 1);
    running = 0;
    return 1;
  }
  if (running) return 1;
  const char* name = missionText(root(), uint32_t(placement));
  const int32_t room = missionI32(root(), uint32_t(placement) + 4);
  // The placement record starts with the name pointer, followed by the room at byte 4, the
  // position at 8, 12 and 16, and the scale at 20. A scale that is not above 0 is replaced by 1.
  const xmathVector at{missionF32(root(), uint32_t(placement) + 8), missionF32(root(), uint32_t(placement) + 12),
                       missionF32(root(), uint32_t(placement) + 16)};
  const float scale = missionF32(root(), uint32_t(placement) + 20);
  if (!name) return 1;
  running = create_particle_system(name, &at, nullptr, nullptr, -1, scale > 0.0f ? scale : 1.0f, gMissionScene, room, 0);
  if (!running) plat_debug_printf("psys enable: %s not created\n", name);
  return 1;
}

CMD(CS_load_model) {
  (void)e;
  const char* name = executorTextArg(s, a[0]);
  if (s->refused) return -1;
  char model[80], bundle[96];
  std::snprintf(model, sizeof model, "%s.mdl", name);
  // A model that is already in memory needs no work, so the script can ask for it repeatedly.
  if (modelFind(model, 0, false, 0) || Mission_FindIngameModel(model)) return 1;
  std::snprintf(bundle, sizeof bundle, "data\\%s", name);
  // The file is tested first, under the name without an extension, and a missing one makes the
  // command do nothing.
  if (!plat_file_exists(bundle)) return 1;
  Mission_LoadIngameModel(model, 0x33);
  return 1;
}

// Rows 183 and 184: an object (or the door named in a room) glows, shakes for the heat time and
// is flung at the target object's position; a door that is not there is logged ("BAD DOOR").
CMD(CS_vorsaad_heatup) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "Vorsaad Heatup");
  const float heat = F(s, a, 1);
  xmathVector target;
  // The target is needed as well as the object: without a placement to fling it at, the heat-up
  // does not start and the script goes on.
  const bool hasTarget = placementOf(a[2], &target, nullptr);
  const float air = F(s, a, 3), speed = F(s, a, 4), damage = F(s, a, 5);
  if (s->refused) return -1;
  if (o && hasTarget) m7MiscStartHeatUp(o, &target, heat, air, speed, damage);
  return 1;
}
CMD(CS_door_heatup) {
  (void)e;
  const int64_t record = doorByName(s, a[0], a[1]);
  const float heat = F(s, a, 2);
  xmathVector target;
  const bool hasTarget = placementOf(a[3], &target, nullptr);
  const float air = F(s, a, 4), speed = F(s, a, 5), damage = F(s, a, 6);
  if (s->refused) return -1;
  LEVEL_OBJECT* door = record >= 0 ? doorRecordObject(uint32_t(record)) : nullptr;
  if (door && hasTarget) m7MiscStartHeatUp(door, &target, heat, air, speed, damage);
  return 1;
}

CMD(CS_dam_obj) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "Dam OBJ");
  if (s->refused) return -1;
  if (o && !levelObjectSwapToDamagedModel(o, 0)) plat_debug_printf("Can't Damage Obj\n");
  return 1;
}

// The pane nearest to a0's placement, in its room or the room beyond a portal near it: at the
// ordinary force, or (210) at a1's force with a2 asking its pieces to fall far.
CMD(CS_smash_glass) {
  (void)e, (void)s;
  xmathVector at;
  int32_t room = -1;
  if (placementOf(a[0], &at, &room)) glassSmashNearest(room, &at, 1.0f, 0);
  return 1;
}
CMD(CS_smash_glass_force) {
  (void)e;
  const float force = F(s, a, 1);
  const int32_t fallFar = I(s, a, 2);
  if (s->refused) return -1;
  xmathVector at;
  int32_t room = -1;
  if (placementOf(a[0], &at, &room)) glassSmashNearest(room, &at, force, fallFar);
  return 1;
}

CMD(CS_set_flashing_green_light) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "SET FLASHING GREEN LIGHT");
  const int32_t value = I(s, a, 1);
  if (s->refused) return -1;
  if (o) effectsSetGreenBlink(o, value);
  return 1;
}

CMD(CS_door_watch) {
  (void)e;
  const int32_t how = I(s, a, 0);
  if (s->refused) return -1;
  if (how == 0) {
    doorClearExclusive();
    return 1;
  }
  if (how != 1) return 1;
  const int64_t record = doorByName(s, a[1], a[2]);
  // A second test is needed, because doorByName reads its operands after the first one and may
  // have refused the step.
  if (s->refused) return -1;
  if (LEVEL_OBJECT* door = record >= 0 ? doorRecordObject(uint32_t(record)) : nullptr) doorSetExclusive(door);
  return 1;
}

CMD(CS_hide_obj) {
  (void)e;
  return objectBit<&LEVEL_OBJECT::flags, 10, false>(s, a, "costume pickup");
}

CMD(CS_camera_lookup) {
  (void)e;
  LEVEL_OBJECT* cam = made(s, a[0], nullptr);
  if (s->refused) return -1;
  (void)aiObjectFindSecurityCamera(cam);
  return 1;
}

CMD(CS_lift_flag) {
  (void)e;
  const int64_t lift = liftByName(s, a[0], a[1]);
  const int32_t on = I(s, a, 2);
  if (s->refused) return -1;
  if (LEVEL_OBJECT* l = lift >= 0 ? liftRecordObject(uint32_t(lift)) : nullptr) liftSetLocked(l, on != 0);
  return 1;
}


// The rows that hand their operands on as they are: each reads its operands by kind (R a record,
// O the object of an operand or null, I a number, F a float, N a room id, P the placement of an
// operand or null) and calls the operation with them. A row whose operation answers 0 logs its
// message; the script goes on.
namespace {
// The general template is declared but never defined, so a letter without a specialisation in a
// row fails to compile.
template <char Kind>
struct OPERAND;
template <>
struct OPERAND<'R'> {
  static const void* read(SCRIPT_STEP*, const SCRIPT_WORD& w, xmathVector*) { return recordArg(w); }
};
// The MISSION_OBJECT of a character, placed-object or 12-byte record operand (null for others).
template <>
struct OPERAND<'M'> {
  static const void* read(SCRIPT_STEP*, const SCRIPT_WORD& w, xmathVector*) {
    return address(executorOperandMissionObject(w));
  }
};
template <>
struct OPERAND<'O'> {
  static LEVEL_OBJECT* read(SCRIPT_STEP* s, const SCRIPT_WORD& w, xmathVector*) { return objectArg(s, w); }
};
template <>
struct OPERAND<'I'> {
  static int32_t read(SCRIPT_STEP* s, const SCRIPT_WORD& w, xmathVector*) { return executorIntArg(s, w); }
};
template <>
struct OPERAND<'F'> {
  static float read(SCRIPT_STEP* s, const SCRIPT_WORD& w, xmathVector*) { return executorFloatArg(s, w); }
};
template <>
struct OPERAND<'N'> {
  static int32_t read(SCRIPT_STEP* s, const SCRIPT_WORD& w, xmathVector*) { return roomIdArg(s, w); }
};
template <>
struct OPERAND<'P'> {
  // The point is written into storage supplied by the caller and the result points there. Null
  // tells the operation that the operand has no place.
  static const xmathVector* read(SCRIPT_STEP*, const SCRIPT_WORD& w, xmathVector* at) {
    return placementOf(w, at, nullptr) ? at : nullptr;
  }
};

template <auto Operation, char... Kinds, size_t... K>
int32_t passOperands(SCRIPT_STEP* s, const SCRIPT_WORD* a, const char* message, std::index_sequence<K...>) {
  // Each operand gets its own point, so a row with two P operands does not overwrite the first.
  // The extra element keeps the array legal for rows without operands. The points live until the
  // operation returns.
  xmathVector points[sizeof...(Kinds) + 1];
  // Braces read the operands in order.
  std::tuple<decltype(OPERAND<Kinds>::read(s, a[K], &points[K]))...> operands{OPERAND<Kinds>::read(s, a[K], &points[K])...};
  (void)points;
  // All operands have been read by now, and one refusal among them is enough to keep the operation
  // from being called.
  if (s->refused) return -1;
  // An operation may return nothing, which is settled at compile time since a void result cannot
  // be tested. For the others a zero result is logged when the row has a message and ignored when
  // it has none.
  if constexpr (std::is_void_v<decltype(std::apply(Operation, operands))>) {
    std::apply(Operation, operands);
    (void)message;
  } else {
    if (!std::apply(Operation, operands) && message) plat_debug_printf("%s\n", message);
  }
  return 1;
}
template <auto Operation, char... Kinds>
int32_t passRow(SCRIPT_STEP* s, const SCRIPT_WORD* a, const char* message) {
  return passOperands<Operation, Kinds...>(s, a, message, std::make_index_sequence<sizeof...(Kinds)>{});
}
}  // namespace
#define PASS(name, operation, ...)                            \
  CMD(name) {                                                 \
    (void)e;                                                  \
    return passRow<operation __VA_OPT__(, ) __VA_ARGS__>(s, a, nullptr); \
  }
// The same with a message, for operations whose zero result should show up in the log.
#define PASS_OR(name, operation, message, ...)                \
  CMD(name) {                                                 \
    (void)e;                                                  \
    return passRow<operation __VA_OPT__(, ) __VA_ARGS__>(s, a, message); \
  }
// The gun rows: each finds the guns near its placement operand (a0) in the placement's level
// group; a placement that is not there changes nothing.
namespace {
struct GUN_PLACE {
  bool found = false;
  xmathVector at{0, 0, 0};
  LEVEL_GROUP* group = nullptr;
};
GUN_PLACE gunPlace(const SCRIPT_WORD& w) {
  GUN_PLACE p;
  int32_t room = -1;
  p.found = placementOf(w, &p.at, &room);
  // The level group is that of the placement's room and is looked up only when the placement was
  // found. The gun commands test found, not the group, so a null group can reach the gun calls.
  p.group = p.found ? Mission_GetRoomLevelGroup(room) : nullptr;
  return p;
}
}  // namespace
CMD(CS_gun_pattern) {
  (void)e;
  const GUN_PLACE p = gunPlace(a[0]);
  const void* target = a[1].tag == SW_NULL ? nullptr : recordArg(a[1]);
  const int32_t aimNow = I(s, a, 2), extra = I(s, a, 3);
  if (s->refused) return -1;
  if (p.found) gunSetTargetNear(p.group, &p.at, target, aimNow, extra);
  return 1;
}
CMD(CS_gun_add_delay) {
  (void)e;
  const GUN_PLACE p = gunPlace(a[0]);
  // The labels of the gun rows do not match what they set: this one sets the base pitch,
  // CS_gun_aim_limits the joint speeds, CS_gun_aim_set the aim limits and CS_gun_sweep the view
  // cone.
  const float pitch = F(s, a, 1);
  if (s->refused) return -1;
  if (p.found) gunSetBasePitch(p.group, &p.at, pitch);
  return 1;
}
CMD(CS_gun_aim_limits) {
  (void)e;
  const GUN_PLACE p = gunPlace(a[0]);
  const float maxSpeed = F(s, a, 1), accel = F(s, a, 2), decel = F(s, a, 3);
  if (s->refused) return -1;
  if (p.found) gunSetJointSpeeds(p.group, &p.at, maxSpeed, accel, decel);
  return 1;
}
CMD(CS_gun_aim_set) {
  (void)e;
  const GUN_PLACE p = gunPlace(a[0]);
  const float v1 = F(s, a, 1), v2 = F(s, a, 2), v3 = F(s, a, 3), v4 = F(s, a, 4);
  if (s->refused) return -1;
  if (p.found) gunSetAimLimits(p.group, &p.at, v1, v2, v3, v4);
  return 1;
}
CMD(CS_gun_sweep) {
  (void)e;
  const GUN_PLACE p = gunPlace(a[0]);
  const float v1 = F(s, a, 1), v2 = F(s, a, 2), v3 = F(s, a, 3), v4 = F(s, a, 4);
  if (s->refused) return -1;
  if (p.found) gunSetViewCone(p.group, &p.at, v1, v2, v3, v4);
  return 1;
}
CMD(CS_gun_state) {
  (void)e;
  const GUN_PLACE p = gunPlace(a[0]);
  const int32_t targetsPlayer = I(s, a, 1), retract = I(s, a, 2), enable = I(s, a, 3);
  if (s->refused) return -1;
  if (p.found) gunSetGunState(p.group, &p.at, targetsPlayer, retract, enable);
  return 1;
}
// Links an electric grid along the placement of a0 to the object a1.
CMD(CS_forcefield_link) {
  (void)e;
  const int64_t mo = placementRecord(a[0]);
  LEVEL_OBJECT* owner = objectArg(s, a[1]);
  if (s->refused) return -1;
  xmathMatrix m;
  // Sixteen floats are read from the start of the mission object, so 64 bytes must lie inside the
  // block. A value that is not finite ends the command before a grid is built from it.
  if (mo < 0 || !missionFits(root(), uint64_t(mo), 64)) return 1;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(root(), uint32_t(mo) + 4 * k);
  for (float v : m.m)
    if (!std::isfinite(v)) return 1;
  ffieldAddGrid(owner, &m);
  return 1;
}

PASS(CS_m1_laser_column, laserColumnSetUp, 'O', 'I', 'F', 'F', 'I', 'F', 'I', 'F')
PASS(CS_tripwires_show, tripwiresShow, 'R')
PASS(CS_arc_stop_at, effectsStopArcsAt, 'P', 'I')
PASS(CS_abc, miscObjectSetUp, 'O', 'F', 'I', 'I', 'I', 'I')
PASS(CS_ab_onoff, miscObjectSwitch, 'O', 'I')
PASS(CS_vehicle_create, vehicleCreate, 'R')
// Row 37: an order for the helicopter of the vehicle record (a0): the kind, the target (none: the
// hero), the value (the flight path, a route, for kind 5) and the height.
CMD(CS_heli_order) {
  (void)e;
  const void* record = recordArg(a[0]);
  const int32_t kind = I(s, a, 1);
  LEVEL_OBJECT* target = objectArg(s, a[2]);
  const void* path = nullptr;
  int32_t value = 0;
  // The fourth operand changes its kind with the order: a record for the flight path, a number
  // otherwise. Reading it as a number in both cases would refuse a path order, since a reference
  // is not a number.
  if (kind == HELI_ORDER_PATH) path = a[3].tag == SW_NULL ? nullptr : recordArg(a[3]);
  else value = I(s, a, 3);
  const float height = F(s, a, 4);
  if (s->refused) return -1;
  heliOrder(record, kind, target, value, path, height);
  return 1;
}
PASS(CS_monitor_flicker, effectsStartMonitorFlicker, 'O')
PASS(CS_monitor_blank, effectsStopMonitorFlicker, 'O')
PASS(CS_powerup_tl, pickupSetValues, 'O', 'I', 'F')
PASS(CS_pickup_value, pickupSetValueFrom, 'O', 'O')
PASS(CS_tripwire_make, tripwireCreate, 'R', 'F', 'F')
PASS(CS_fence_room, electricGridSwitch, 'N', 'I', 'I')
PASS(CS_mine_arm, mineCreate, 'R')
PASS(CS_give_item_model, pickupGiveItemModel, 'O', 'I')
// Row 117 keeps its label CS_arena_post: it makes a camera drone.
PASS(CS_arena_post, voidCameraCreate, 'R', 'R', 'F', 'I', 'F', 'F', 'I', 'I')
PASS(CS_arena_point, arenaSetPoint, 'P', 'I', 'I')
// Row 126: a burning pipe at the mission object of its operand (its refusals are logged by the
// set piece).
CMD(CS_coolant) {
  (void)e;
  const int64_t mo = placementRecord(a[0]);
  const float value = F(s, a, 1), parameter = F(s, a, 2);
  if (s->refused) return -1;
  if (mo >= 0) coolantCreate(address(mo), value, parameter);
  else plat_debug_printf("Coolant point: no placed mission object\n");
  return 1;
}
PASS(CS_rig_gun, rigHeliSpawn, 'F', 'I', 'I', 'P')
PASS_OR(CS_cube, cubeSetUp, "CUBE not created", 'O', 'I', 'F', 'F')
PASS(CS_rig_gun_path, rigSetHeliFlags, 'I', 'I', 'I', 'I', 'I')
// Row 133: the piloted droid at a placeholder character; its refusals are logged by the droid.
CMD(CS_droid_placeholder) {
  (void)e;
  LEVEL_OBJECT* o = objectArg(s, a[0]);
  if (s->refused) return -1;
  miscbossCreateRemoteDroid(o ? o->sceneObject : nullptr, o ? levelObjectRoom(o) : -1);
  return 1;
}
PASS(CS_arena_wave, voidArenaStartSpawner, 'I', 'I', 'I', 'I', 'I')
CMD(CS_pickup_kind_set) {
  (void)e;
  // madeIfAny is used here, so a pickup that does not exist is passed over without ending the
  // script.
  LEVEL_OBJECT* source = madeIfAny(a[0]);
  // No kind given: the kind of a0's own pickup.
  const int32_t kind = a[1].tag == SW_NULL ? -1 : I(s, a, 1);
  if (s->refused) return -1;
  if (source) pickupSetKindState(source, kind);
  return 1;
}
// Row 145 keeps its label CS_arena_group: it switches a camera drone's body sweep; the drone is
// found by the MISSION_OBJECT its operand names.
PASS(CS_arena_group, zoneFlagObject, 'M', 'I')
// Rows 148 and 149 keep their labels `CS_rig_gun_fire` and `CS_rig_gun_stop`: they are the troop
// transport's patrol (the transport, the object at the patrol's centre, the radius, the fire
// interval) and its stop.
PASS(CS_rig_gun_fire, troopcoopSetPatrol, 'O', 'P', 'F', 'F')
PASS(CS_rig_gun_stop, troopcoopStop, 'O')
PASS(CS_troopcoop_route, troopcoopSetRoute, 'O', 'R', 'I')
PASS(CS_troopcoop_passenger, troopcoopAddPassenger, 'O', 'O', 'I')  // refusals logged by the transport
PASS(CS_spark_at, effectsSparkAt, 'P', 'I')
PASS(CS_troopcoop_drop, troopcoopDropPassenger, 'O', 'I')
PASS(CS_laser_column_switch, laserColumnSwitch, 'O', 'I')
PASS(CS_mine_radius, mineSetDrawDistance, 'F')
PASS(CS_idc, miscObjectSetMode, 'O', 'I')
PASS(CS_idc_global, miscObjectsSetValues, 'F', 'F')
// Rows 173 and 174 keep their labels: they empty the transport's waypoints and turn it to face
// the placement of their operand.
PASS(CS_troopcoop_stop, troopcoopClearWaypoints, 'O')
PASS(CS_troopcoop_goto, troopcoopFace, 'O', 'P')
PASS(CS_tracking, miscObjectSetTracking, 'R', 'I')  // refusals logged by the trail
PASS(CS_odc, miscObjectStartTracking, 'O', 'R', 'I', 'I', 'F', 'F', 'I')
PASS(CS_oftg, miscAiMakeObjectFall, 'O', 'F')
// Rows 186, 188, 211, 256 and 257 keep their coolant labels: they are the object animation, the
// camera shake, the kill volume, the spawner and the spawner stop.
PASS(CS_coolant_spray, coolantStartSpray, 'P', 'I', 'F', 'I')
PASS(CS_coolant_timer, coolantStartTimer, 'F', 'F', 'F')
// Rows 191-193, 245 and 253 keep their `CS_heli_*` labels: they are the gunship's route queue,
// its mode command, its forced attack and its sway.
PASS(CS_heli_clear, gunshipClearRoutes, 'O')
PASS(CS_heli_queue, gunshipAddRoute, 'O', 'R')
PASS(CS_heli_command, gunshipCommand, 'O', 'I', 'I')
// Rows 196 and 203: a particle system along a camera curve (a0), and the snap of the first such
// effect of a definition name to a fraction of its curve.
CMD(CS_pulse_sprite) {
  (void)e;
  const int64_t curve = executorRefArg(s, a[0], MT_DCAM);
  const char* name = executorTextArg(s, a[1]);
  const float speed = executorFloatArg(s, a[2]), scale = executorFloatArg(s, a[3]);
  const int32_t end = executorIntArg(s, a[4]);
  if (s->refused) return -1;
  // A null curve operand arrives as -1 and ends as missing nodes, which is logged. The effect is
  // then not started and the script continues.
  CURVE_NODE* nodes = Mission_CurveNodes(curve);
  if (!nodes) plat_debug_printf("Curve effect %s: no curve\n", name);
  else miscEffectsCurveEffectStart(nodes, name, speed, scale, end);
  return 1;
}
PASS_OR(CS_tripwire, tripwireSetSweep, "Cant find TWire", 'R', 'F', 'F')
CMD(CS_psys_snap) {
  (void)e;
  const char* name = executorTextArg(s, a[0]);
  const int64_t curve = executorRefArg(s, a[1], MT_DCAM);
  const float fraction = executorFloatArg(s, a[2]);
  if (s->refused) return -1;
  if (!miscEffectsCurveEffectSnap(name, Mission_CurveNodes(curve), fraction)) plat_debug_printf("psys snap prob\n");
  return 1;
}
PASS(CS_snap_obj_curve, miscSnapObjectToCurve, 'O', 'R', 'F')
PASS(CS_coolant_stop, coolantStartStop, 'R')  // row 211: the kill volume
// Row 231: the object hops for ever between the points of the group (a route of at least two
// points: with fewer there is no other point to hop to).
CMD(CS_random_snap_range) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "Random Snap");
  const void* group = recordArg(a[1]);
  const float height = F(s, a, 2), speed = F(s, a, 3);
  if (s->refused) return -1;
  if (!o) return 1;
  // The record must belong to the route table before its bytes are read as a route. The test below
  // relies on that order: it stops at the first failure, so the two route calls never see a null
  // or foreign record.
  const bool route = group && missionIndexOf(root(), MT_ROUTE, missionOffsetOf(root(), group)) >= 0;
  const uint8_t* points = static_cast<const uint8_t*>(group);
  if (!route || aiRouteIsRefused(points) || aiRouteCount(points) < 2) {
    plat_debug_printf("Random Snap: the group needs two points\n");
    return 1;
  }
  magdropStart(MAGDROP_GROUP, group, nullptr, o, height, speed, 0);
  return 1;
}
PASS(CS_vorsaad_fly, vorsaadFlyTo, 'O', 'R', 'R', 'F', 'F')
PASS(CS_vorsaad_fly_curve, vorsaadFlyCurve, 'O', 'R', 'F', 'R', 'I')
PASS(CS_vorsaad_fire, vorsaadFire, 'O', 'R', 'F')
PASS(CS_vorsaad_look, vorsaadLookAt, 'O', 'R', 'F')
// Row 236: the vortex at the start waypoint, along the route, its lightning from the object.
CMD(CS_setup_vortex) {
  (void)e;
  const void* start = recordArg(a[0]);
  const void* route = recordArg(a[1]);
  LEVEL_OBJECT* lightning = objectArg(s, a[2]);
  if (s->refused) return -1;
  vortexSetUp(start, route, lightning);
  return 1;
}
// Row 237: the object circles the route at the height offset (a4 is not used).
CMD(CS_vorsaad_projectile) {
  (void)e;
  LEVEL_OBJECT* o = made(s, a[0], "Vorsaad Projectile");
  const void* route = recordArg(a[1]);
  const float height = F(s, a, 2), speed = F(s, a, 3);
  const int32_t reverse = I(s, a, 5);
  const float minimum = F(s, a, 6);
  if (s->refused) return -1;
  if (o && !magneticProjectileStart(o, route, height, speed, reverse, minimum))
    plat_debug_printf("Vorsaad Projectile: the route has no points\n");
  return 1;
}
PASS(CS_void_droid, voidDroidSpawnCommand, 'R', 'I')
PASS(CS_vorsaad_pd, vorsaadStartDrain, 'O', 'O', 'P', 'F', 'F', 'F')
PASS(CS_vorsaad_stop_pd, vorsaadStopDrain, 'O', 'R')
// A rat's errand; a rat that is not made is refused (logged) and the script goes on.
CMD(CS_rat) {
  (void)e;
  LEVEL_OBJECT* rat = objectArg(s, a[0]);
  const int32_t mode = executorIntArg(s, a[1]);
  // Go-to mode runs to the mission object of its operand; the other modes take the record named.
  const void* data = mode == RAT_GO_TO ? address(placementRecord(a[2])) : recordArg(a[2]);
  if (s->refused) return -1;
  // A missing rat is logged through the AI's own refusal, which does not touch the step, so the
  // script goes on. Scripts may address a rat that is already gone.
  if (!rat) stateAiRefuse(__FILE__, __LINE__, "Rat not created");
  else ratCommand(rat, mode, data);
  return 1;
}
PASS(CS_heli_reset, gunshipStartAttackCommand, 'O')
// Row 246 (the table's label CS_magnet_drop; the command is the magnetic group's switch).
CMD(CS_magnet_drop) {
  (void)e;
  const void* group = recordArg(a[0]);
  const int32_t on = I(s, a, 1);
  if (s->refused) return -1;
  magneticGroupSwitch(group, on);
  return 1;
}
PASS(CS_player_turret_target, m3PlayerTurretSetUsable, 'I')
PASS(CS_tripwires_hide, tripwiresHide, 'R')
PASS(CS_tripwire_remove, tripwireRemoveOwned, 'R')
PASS(CS_heli_spin, gunshipSetSway, 'O', 'F', 'F')
// Rows 256 and 257: the spawner and the spawner stop.
PASS(CS_coolant_emitter, coolantCreateEmitter, 'R', 'I', 'I', 'F', 'I', 'F', 'F')
PASS(CS_coolant_emitter_stop, coolantRemoveEmitters, 'R', 'I')
PASS_OR(CS_vehicle_turret_gunner, vehicleSetGunner, "Hummer already has gunner!", 'O', 'O')
PASS(CS_vehicle_turret_target, vehicleAimTurret, 'O', 'O')
PASS(CS_vorsaad, vorsaadStartMagneticMode, 'O')
PASS(CS_vessalinth_arena, vessalinthArenaPlacePlayer)
PASS(CS_rig_gun_start, rigGunMount)
PASS(CS_costume_pickup, pickupSetCostume, 'O', 'I')
PASS(CS_quillax_pickup, pickupSetDossierEntry, 'O', 'I')
PASS(CS_player_turret, m3PlayerTurretAttackHero)
// Row 295 (the table's label CS_m7_psys_kind; the command starts the first vortex travelling).
CMD(CS_m7_psys_kind) {
  (void)e;
  (void)I(s, a, 0);
  if (s->refused) return -1;
  vortexGo();
  return 1;
}
#undef PASS
#undef PASS_OR

// The position of a row is the command number scripts use, so rows may be added at the end but not
// moved or removed. The number is the count of argument words, and handlers must read below it.
// Some rows take more than their handler reads, like row 58 with six. The null row at the end lies
// outside GAME_COMMAND_COUNT, which has to grow with the table.
const GAME_COMMAND gGameCommands[GAME_COMMAND_COUNT + 1] = {
    {CS_nop_0, 7, "CS_nop_0"},  // 0
    {CS_text_message, 3, "CS_text_message"},  // 1
    {CS_director_camera, 6, "CS_director_camera"},  // 2
    {CS_create_char, 1, "CS_create_char"},  // 3
    {CS_follow_char, 3, "CS_follow_char"},  // 4
    {CS_set_move_rate, 2, "CS_set_move_rate"},  // 5
    {CS_create_object, 3, "CS_create_object"},  // 6
    {CS_music, 2, "CS_music"},  // 7
    {CS_wait, 1, "CS_wait"},  // 8
    {CS_m1_laser_column, 8, "CS_m1_laser_column"},  // 9
    {CS_tripwires_show, 1, "CS_tripwires_show"},  // 10
    {CS_gun_pattern, 4, "CS_gun_pattern"},  // 11
    {CS_gun_add_delay, 2, "CS_gun_add_delay"},  // 12
    {CS_arc_stop_at, 2, "CS_arc_stop_at"},  // 13
    {CS_arc_between, 7, "CS_arc_between"},  // 14
    {CS_pickup_obj, 2, "CS_pickup_obj"},  // 15
    {CS_gun_aim_limits, 4, "CS_gun_aim_limits"},  // 16
    {CS_dis_obj, 2, "CS_dis_obj"},  // 17
    {CS_gun_aim_set, 5, "CS_gun_aim_set"},  // 18
    {CS_gun_sweep, 5, "CS_gun_sweep"},  // 19
    {CS_gun_state, 4, "CS_gun_state"},  // 20
    {CS_fence_set, 3, "CS_fence_set"},  // 21
    {CS_fence_make, 5, "CS_fence_make"},  // 22
    {CS_abc, 6, "CS_abc"},  // 23
    {CS_ab_onoff, 2, "CS_ab_onoff"},  // 24
    {CS_play_anim, 4, "CS_play_anim"},  // 25
    {CS_nop_26, 1, "CS_nop_26"},  // 26
    {CS_save_point, 3, "CS_save_point"},  // 27
    {CS_vehicle_create, 1, "CS_vehicle_create"},  // 28
    {CS_route_follow, 3, "CS_route_follow"},  // 29
    {CS_sound, 2, "CS_sound"},  // 30
    {CS_blowup_ent, 2, "CS_blowup_ent"},  // 31
    {CS_rescue, 1, "CS_rescue"},  // 32
    {CS_kill_char, 2, "CS_kill_char"},  // 33
    {CS_call_script, 1, "CS_call_script"},  // 34
    {CS_trigger_arm, 2, "CS_trigger_arm"},  // 35
    {CS_lift_send, 4, "CS_lift_send"},  // 36
    {CS_heli_order, 5, "CS_heli_order"},  // 37
    {CS_head_look, 5, "CS_head_look"},  // 38
    {CS_kill_obj, 1, "CS_kill_obj"},  // 39
    {CS_explode, 4, "CS_explode"},  // 40
    {CS_char_ready, 2, "CS_char_ready"},  // 41
    {CS_global_snap, 4, "CS_global_snap"},  // 42
    {CS_monitor_flicker, 1, "CS_monitor_flicker"},  // 43
    {CS_monitor_blank, 1, "CS_monitor_blank"},  // 44
    {CS_nop_45, 2, "CS_nop_45"},  // 45
    {CS_clear_state_bit, 1, "CS_clear_state_bit"},  // 46
    {CS_attach_obj, 3, "CS_attach_obj"},  // 47
    {CS_room_illum_on, 1, "CS_room_illum_on"},  // 48
    {CS_room_illum_off, 1, "CS_room_illum_off"},  // 49
    {CS_room_illum_intensity, 2, "CS_room_illum_intensity"},  // 50
    {CS_obj_self_illum_on, 1, "CS_obj_self_illum_on"},  // 51
    {CS_obj_self_illum_off, 1, "CS_obj_self_illum_off"},  // 52
    {CS_obj_self_illum_intensity, 2, "CS_obj_self_illum_intensity"},  // 53
    {CS_play_main_animation, 4, "CS_play_main_animation"},  // 54
    {CS_make_me_invisible, 2, "CS_make_me_invisible"},  // 55
    {CS_scene_params, 6, "CS_scene_params"},  // 56
    {CS_senses_smell, 1, "CS_senses_smell"},  // 57
    {CS_on_screen_timer, 6, "CS_on_screen_timer"},  // 58
    {CS_unload_level_group, 2, "CS_unload_level_group"},  // 59
    {CS_load_level_group, 2, "CS_load_level_group"},  // 60
    {CS_mark_room, 4, "CS_mark_room"},  // 61
    {CS_door_cmd, 4, "CS_door_cmd"},  // 62
    {CS_door_command, 4, "CS_door_command"},  // 63
    {CS_mission_end, 1, "CS_mission_end"},  // 64
    {CS_camera_light, 2, "CS_camera_light"},  // 65
    {CS_door_lock_id, 5, "CS_door_lock_id"},  // 66
    {CS_camera_alarm_light, 5, "CS_camera_alarm_light"},  // 67
    {CS_target_select_enable, 1, "CS_target_select_enable"},  // 68
    {CS_hurt_char, 1, "CS_hurt_char"},  // 69
    {CS_give_obj, 3, "CS_give_obj"},  // 70
    {CS_alarm_sound_point, 4, "CS_alarm_sound_point"},  // 71
    {CS_wrc, 2, "CS_wrc"},  // 72
    {CS_powerup_tl, 3, "CS_powerup_tl"},  // 73
    {CS_ai_message, 5, "CS_ai_message"},  // 74
    {CS_objective_marker, 2, "CS_objective_marker"},  // 75
    {CS_door_key_uses, 3, "CS_door_key_uses"},  // 76
    {CS_camera_watch, 4, "CS_camera_watch"},  // 77
    {CS_forcefield, 4, "CS_forcefield"},  // 78
    {CS_nop_79, 0, "CS_nop_79"},  // 79
    {CS_load_cutscene, 1, "CS_load_cutscene"},  // 80
    {CS_unload_cutscene, 0, "CS_unload_cutscene"},  // 81
    {CS_wait_cutscene, 0, "CS_wait_cutscene"},  // 82
    {CS_play_cutscene, 1, "CS_play_cutscene"},  // 83
    {CS_crane_target, 6, "CS_crane_target"},  // 84
    {CS_unlock_all_doors, 1, "CS_unlock_all_doors"},  // 85
    {CS_security_camera, 1, "CS_security_camera"},  // 86
    {CS_security_camera_off, 0, "CS_security_camera_off"},  // 87
    {CS_print_setting, 1, "CS_print_setting"},  // 88
    {CS_pickup_value, 2, "CS_pickup_value"},  // 89
    {CS_carry_motion, 7, "CS_carry_motion"},  // 90
    {CS_ai_message_done, 1, "CS_ai_message_done"},  // 91
    {CS_ai_message_carry, 5, "CS_ai_message_carry"},  // 92
    {CS_forcefield_setup, 8, "CS_forcefield_setup"},  // 93
    {CS_group_flag_23, 2, "CS_group_flag_23"},  // 94
    {CS_footprint, 2, "CS_footprint"},  // 95
    {CS_forcehunt, 1, "CS_forcehunt"},  // 96
    {CS_gotoblockedroute, 1, "CS_gotoblockedroute"},  // 97
    {CS_halt, 1, "CS_halt"},  // 98
    {CS_tripwire_make, 3, "CS_tripwire_make"},  // 99
    {CS_mine_arm, 1, "CS_mine_arm"},  // 100
    {CS_start_point, 1, "CS_start_point"},  // 101
    {CS_dcam_group, 2, "CS_dcam_group"},  // 102
    {CS_flash_obj, 7, "CS_flash_obj"},  // 103
    {CS_scenery_add, 2, "CS_scenery_add"},  // 104
    {CS_gun_command, 2, "CS_gun_command"},  // 105
    {CS_nop_106, 8, "CS_nop_106"},  // 106
    {CS_lift_rider, 3, "CS_lift_rider"},  // 107
    {CS_gun_alarm_point, 3, "CS_gun_alarm_point"},  // 108
    {CS_dc, 5, "CS_dc"},  // 109
    {CS_obj_sen, 2, "CS_obj_sen"},  // 110
    {CS_give_item_model, 2, "CS_give_item_model"},  // 111
    {CS_fence_room, 3, "CS_fence_room"},  // 112
    {CS_camera_shake, 0, "CS_camera_shake"},  // 113
    {CS_force_alert, 1, "CS_force_alert"},  // 114
    {CS_force_alert_enable, 2, "CS_force_alert_enable"},  // 115
    {CS_return_to_world, 1, "CS_return_to_world"},  // 116
    {CS_arena_post, 8, "CS_arena_post"},  // 117
    {CS_music_kind, 2, "CS_music_kind"},  // 118
    {CS_room_flag, 1, "CS_room_flag"},  // 119
    {CS_random_placement, 3, "CS_random_placement"},  // 120
    {CS_nop_121, 1, "CS_nop_121"},  // 121
    {CS_alert_group, 1, "CS_alert_group"},  // 122
    {CS_arena_point, 3, "CS_arena_point"},  // 123
    {CS_pause_marker, 5, "CS_pause_marker"},  // 124
    {CS_room_hazard, 3, "CS_room_hazard"},  // 125
    {CS_coolant, 3, "CS_coolant"},  // 126
    {CS_rig_gun, 4, "CS_rig_gun"},  // 127
    {CS_cube, 4, "CS_cube"},  // 128
    {CS_cube_by_name, 2, "CS_cube_by_name"},  // 129
    {CS_rig_gun_path, 5, "CS_rig_gun_path"},  // 130
    {CS_goto_target, 2, "CS_goto_target"},  // 131
    {CS_hunt_to_ravvik, 1, "CS_hunt_to_ravvik"},  // 132
    {CS_droid_placeholder, 1, "CS_droid_placeholder"},  // 133
    {CS_void_boss_stage, 2, "CS_void_boss_stage"},  // 134
    {CS_nop_135, 0, "CS_nop_135"},  // 135
    {CS_alarm, 2, "CS_alarm"},  // 136
    {CS_claw_nav, 1, "CS_claw_nav"},  // 137
    {CS_arena_wave, 5, "CS_arena_wave"},  // 138
    {CS_nop_139, 0, "CS_nop_139"},  // 139
    {CS_obj_flag_15, 2, "CS_obj_flag_15"},  // 140
    {CS_vent_gas, 5, "CS_vent_gas"},  // 141
    {CS_psys_attach, 3, "CS_psys_attach"},  // 142
    {CS_world_flag_30, 1, "CS_world_flag_30"},  // 143
    {CS_pickup_kind_set, 2, "CS_pickup_kind_set"},  // 144
    {CS_arena_group, 2, "CS_arena_group"},  // 145
    {CS_group_flag_17, 2, "CS_group_flag_17"},  // 146
    {CS_goto_point, 2, "CS_goto_point"},  // 147
    {CS_rig_gun_fire, 4, "CS_rig_gun_fire"},  // 148
    {CS_rig_gun_stop, 1, "CS_rig_gun_stop"},  // 149
    {CS_troopcoop_route, 3, "CS_troopcoop_route"},  // 150
    {CS_troopcoop_passenger, 3, "CS_troopcoop_passenger"},  // 151
    {CS_alert_room, 1, "CS_alert_room"},  // 152
    {CS_load_model, 1, "CS_load_model"},  // 153
    {CS_nop_154, 1, "CS_nop_154"},  // 154
    {CS_senses_view, 1, "CS_senses_view"},  // 155
    {CS_set_target, 3, "CS_set_target"},  // 156
    {CS_spark_at, 2, "CS_spark_at"},  // 157
    {CS_nop_158, 1, "CS_nop_158"},  // 158
    {CS_wait_rig_gun, 1, "CS_wait_rig_gun"},  // 159
    {CS_troopcoop_drop, 2, "CS_troopcoop_drop"},  // 160
    {CS_goto_point_flag, 2, "CS_goto_point_flag"},  // 161
    {CS_laser_column_switch, 2, "CS_laser_column_switch"},  // 162
    {CS_ai_object_attach, 5, "CS_ai_object_attach"},  // 163
    {CS_mine_radius, 1, "CS_mine_radius"},  // 164
    {CS_ai_shield, 5, "CS_ai_shield"},  // 165
    {CS_idc, 2, "CS_idc"},  // 166
    {CS_idc_global, 2, "CS_idc_global"},  // 167
    {CS_spawn_at_record, 2, "CS_spawn_at_record"},  // 168
    {CS_camera_mode_a, 0, "CS_camera_mode_a"},  // 169
    {CS_camera_mode_b, 0, "CS_camera_mode_b"},  // 170
    {CS_camera_mode_off, 0, "CS_camera_mode_off"},  // 171
    {CS_camera_mode_params, 8, "CS_camera_mode_params"},  // 172
    {CS_troopcoop_stop, 1, "CS_troopcoop_stop"},  // 173
    {CS_troopcoop_goto, 2, "CS_troopcoop_goto"},  // 174
    {CS_dcam_flag_20, 1, "CS_dcam_flag_20"},  // 175
    {CS_char_overlay, 2, "CS_char_overlay"},  // 176
    {CS_nop_177, 2, "CS_nop_177"},  // 177
    {CS_tracking, 2, "CS_tracking"},  // 178
    {CS_movie, 1, "CS_movie"},  // 179
    {CS_odc, 7, "CS_odc"},  // 180
    {CS_oftg, 2, "CS_oftg"},  // 181
    {CS_dcam_flag_21, 1, "CS_dcam_flag_21"},  // 182
    {CS_vorsaad_heatup, 6, "CS_vorsaad_heatup"},  // 183
    {CS_door_heatup, 7, "CS_door_heatup"},  // 184
    {CS_smash_glass, 1, "CS_smash_glass"},  // 185
    {CS_coolant_spray, 4, "CS_coolant_spray"},  // 186: the object animation (the label kept)
    {CS_forcefield_link, 2, "CS_forcefield_link"},  // 187
    {CS_coolant_timer, 3, "CS_coolant_timer"},  // 188: the camera shake (the label kept)
    {CS_dcam_fov, 2, "CS_dcam_fov"},  // 189
    {CS_dcam_roll, 2, "CS_dcam_roll"},  // 190
    {CS_heli_clear, 1, "CS_heli_clear"},  // 191
    {CS_heli_queue, 2, "CS_heli_queue"},  // 192
    {CS_heli_command, 3, "CS_heli_command"},  // 193
    {CS_dcam_setting, 5, "CS_dcam_setting"},  // 194
    {CS_wait_heli, 1, "CS_wait_heli"},  // 195
    {CS_pulse_sprite, 5, "CS_pulse_sprite"},  // 196
    {CS_dam_obj, 1, "CS_dam_obj"},  // 197
    {CS_tripwire, 3, "CS_tripwire"},  // 198
    {CS_cant_push, 1, "CS_cant_push"},  // 199
    {CS_psys_enable, 2, "CS_psys_enable"},  // 200
    {CS_load_level_group_file, 2, "CS_load_level_group_file"},  // 201
    {CS_itam, 2, "CS_itam"},  // 202
    {CS_psys_snap, 3, "CS_psys_snap"},  // 203
    {CS_snap_obj_curve, 3, "CS_snap_obj_curve"},  // 204
    {CS_daii, 1, "CS_daii"},  // 205
    {CS_random_snap, 2, "CS_random_snap"},  // 206
    {CS_dcam_angle, 2, "CS_dcam_angle"},  // 207
    {CS_senses_tracked, 2, "CS_senses_tracked"},  // 208
    {CS_force_combat, 1, "CS_force_combat"},  // 209
    {CS_smash_glass_force, 3, "CS_smash_glass_force"},  // 210
    {CS_coolant_stop, 1, "CS_coolant_stop"},  // 211: the kill volume (the label kept)
    {CS_fog_set, 2, "CS_fog_set"},  // 212
    {CS_fog_colours, 8, "CS_fog_colours"},  // 213
    {CS_nop_214, 0, "CS_nop_214"},  // 214
    {CS_snap_cam, 1, "CS_snap_cam"},  // 215
    {CS_sound_global, 1, "CS_sound_global"},  // 216
    {CS_helmet_mounts, 1, "CS_helmet_mounts"},  // 217
    {CS_helmet_mount_remove, 1, "CS_helmet_mount_remove"},  // 218
    {CS_d_hh, 2, "CS_d_hh"},  // 219
    {CS_group_flag_9, 2, "CS_group_flag_9"},  // 220
    {CS_navmesh_block, 2, "CS_navmesh_block"},  // 221
    {CS_raise_shield, 1, "CS_raise_shield"},  // 222
    {CS_fade_out, 1, "CS_fade_out"},  // 223
    {CS_fade_in, 1, "CS_fade_in"},  // 224
    {CS_fade_colour, 5, "CS_fade_colour"},  // 225
    {CS_hud_mode, 1, "CS_hud_mode"},  // 226
    {CS_sound_global_done, 1, "CS_sound_global_done"},  // 227
    {CS_sound_global_stop, 0, "CS_sound_global_stop"},  // 228
    {CS_boss_done, 1, "CS_boss_done"},  // 229
    {CS_room_anim, 3, "CS_room_anim"},  // 230
    {CS_random_snap_range, 4, "CS_random_snap_range"},  // 231
    {CS_vorsaad_fly, 5, "CS_vorsaad_fly"},  // 232
    {CS_vorsaad_fly_curve, 5, "CS_vorsaad_fly_curve"},  // 233
    {CS_vorsaad_fire, 3, "CS_vorsaad_fire"},  // 234
    {CS_vorsaad_look, 3, "CS_vorsaad_look"},  // 235
    {CS_setup_vortex, 3, "CS_setup_vortex"},  // 236
    {CS_vorsaad_projectile, 7, "CS_vorsaad_projectile"},  // 237
    {CS_void_droid, 2, "CS_void_droid"},  // 238
    {CS_force_vis, 2, "CS_force_vis"},  // 239
    {CS_vorsaad_pd, 6, "CS_vorsaad_pd"},  // 240
    {CS_vorsaad_stop_pd, 2, "CS_vorsaad_stop_pd"},  // 241
    {CS_weather, 1, "CS_weather"},  // 242
    {CS_rat, 3, "CS_rat"},  // 243
    {CS_elec_fence, 3, "CS_elec_fence"},  // 244
    {CS_heli_reset, 1, "CS_heli_reset"},  // 245
    {CS_magnet_drop, 2, "CS_magnet_drop"},  // 246: the magnetic group (CS_magnetic_group)
    {CS_player_turret_target, 1, "CS_player_turret_target"},  // 247
    {CS_set_flashing_green_light, 3, "CS_set_flashing_green_light"},  // 248
    {CS_door_watch, 3, "CS_door_watch"},  // 249
    {CS_tripwires_hide, 1, "CS_tripwires_hide"},  // 250
    {CS_tripwire_remove, 1, "CS_tripwire_remove"},  // 251
    {CS_sound_global_2, 1, "CS_sound_global_2"},  // 252
    {CS_heli_spin, 3, "CS_heli_spin"},  // 253
    {CS_trigger_rearm, 1, "CS_trigger_rearm"},  // 254
    {CS_player_weak, 1, "CS_player_weak"},  // 255
    {CS_coolant_emitter, 7, "CS_coolant_emitter"},  // 256: the spawner (the label kept)
    {CS_coolant_emitter_stop, 2, "CS_coolant_emitter_stop"},  // 257: the spawner stop (the label kept)
    {CS_vehicle_turret_gunner, 2, "CS_vehicle_turret_gunner"},  // 258
    {CS_vehicle_turret_target, 2, "CS_vehicle_turret_target"},  // 259
    {CS_act_in_zdir, 1, "CS_act_in_zdir"},  // 260
    {CS_fence_grab_sparks, 1, "CS_fence_grab_sparks"},  // 261
    {CS_player_control_flag, 1, "CS_player_control_flag"},  // 262
    {CS_objective_done, 1, "CS_objective_done"},  // 263
    {CS_boss_flag, 1, "CS_boss_flag"},  // 264
    {CS_vorsaad, 1, "CS_vorsaad"},  // 265
    {CS_group_visibility, 2, "CS_group_visibility"},  // 266
    {CS_dcam_room, 2, "CS_dcam_room"},  // 267
    {CS_player_free, 0, "CS_player_free"},  // 268
    {CS_obj_flag_2, 2, "CS_obj_flag_2"},  // 269
    {CS_eaii, 1, "CS_eaii"},  // 270
    {CS_group_flag_24, 2, "CS_group_flag_24"},  // 271
    {CS_vessalinth_arena, 0, "CS_vessalinth_arena"},  // 272
    {CS_group_scene_flag, 2, "CS_group_scene_flag"},  // 273
    {CS_rig_gun_start, 0, "CS_rig_gun_start"},  // 274
    {CS_nop_275, 0, "CS_nop_275"},  // 275
    {CS_group_alert, 2, "CS_group_alert"},  // 276
    {CS_group_flag_30, 2, "CS_group_flag_30"},  // 277
    {CS_costume_pickup, 2, "CS_costume_pickup"},  // 278
    {CS_collectible, 1, "CS_collectible"},  // 279
    {CS_hide_obj, 2, "CS_hide_obj"},  // 280
    {CS_quillax_pickup, 2, "CS_quillax_pickup"},  // 281
    {CS_alert_group_quiet, 1, "CS_alert_group_quiet"},  // 282
    {CS_change_clothes, 1, "CS_change_clothes"},  // 283
    {CS_freak, 2, "CS_freak"},  // 284
    {CS_group_snap_floor, 1, "CS_group_snap_floor"},  // 285
    {CS_player_turret, 0, "CS_player_turret"},  // 286
    {CS_timer_colour, 1, "CS_timer_colour"},  // 287
    {CS_camera_lookup, 1, "CS_camera_lookup"},  // 288
    {CS_player_unstick, 0, "CS_player_unstick"},  // 289
    {CS_player_default_state, 0, "CS_player_default_state"},  // 290
    {CS_trigger_disarm, 1, "CS_trigger_disarm"},  // 291
    {CS_lift_flag, 3, "CS_lift_flag"},  // 292
    {CS_room_hidden, 2, "CS_room_hidden"},  // 293
    {CS_room_shown, 2, "CS_room_shown"},  // 294
    {CS_m7_psys_kind, 1, "CS_m7_psys_kind"},  // 295: the vortex goes (CS_vortex_go)
    {CS_char_action, 2, "CS_char_action"},  // 296: our own, the character-action table
    {nullptr, 0, nullptr},
};

