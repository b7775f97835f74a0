// The game commands: the 296-row table with every command's argument count, the argument
// readers, the operand resolver, and the commands of the mission flow. Commands of the
// character, object and set-piece tables take their arguments through the pending row.
#include "level/RUNPARSE.h"

#include "level/alarmcommands.h"

#include <cstring>

#include "camera/gamecam.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "psys/weather.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/text.h"
#include "render/textids.h"
#include "ai/SUPP.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/unistate.h"
#include "collision/navi.h"
#include "frontend/frontend.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

START_POINT gStartPoints[START_POINT_COUNT];
uint32_t gCollectibleBits = 0;
int32_t gCollectibleCount = 0;
uint8_t gMarkedRoomFlag = 0;
uint8_t gGameCompleted = 0;
int32_t gLastMission = 0;
uint8_t gMissionRestartFlag = 0;

int32_t gameCommandPending(EXECUTOR*, SCRIPT_STEP*, const SCRIPT_WORD*);

// ---------------------------------------------------------------- arguments

int32_t executorIntArg(SCRIPT_STEP* step, const SCRIPT_WORD& w) {
  if (w.tag == SW_IMM) return int32_t(w.value);
  if (w.tag == SW_NULL) return 0;
  scriptRefuse(step, "Script gives a reference where a number belongs");
  return 0;
}

float executorFloatArg(SCRIPT_STEP* step, const SCRIPT_WORD& w) {
  uint32_t bits = uint32_t(executorIntArg(step, w));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

int64_t executorRefArg(SCRIPT_STEP* step, const SCRIPT_WORD& w, MISSION_TABLE_ID table) {
  if (w.tag == SW_NULL) return -1;
  if (w.tag != SW_REF || w.table != table) {
    scriptRefuse(step, "Script gives the wrong kind of operand for %s", kMissionTables[table].name);
    return -1;
  }
  int64_t at = missionRecord(gMissionRoot, table, w.value);
  if (at < 0) scriptRefuse(step, "Script names a missing record of %s", kMissionTables[table].name);
  return at;
}

const char* executorTextArg(SCRIPT_STEP* step, const SCRIPT_WORD& w) {
  if (w.tag == SW_SPAN && missionFits(gMissionRoot, w.value, uint64_t(w.extra) * 4)) {
    const char* p = reinterpret_cast<const char*>(gMissionRoot->data + w.value);
    if (w.extra && std::memchr(p, 0, size_t(w.extra) * 4)) return p;
  }
  scriptRefuse(step, "Script text operand does not end inside its data");
  return nullptr;
}

// ---------------------------------------------------------------- operands

int64_t executorOperandMissionObject(const SCRIPT_WORD& w) {
  MISSION_ROOT* r = gMissionRoot;
  if (w.tag != SW_REF || (w.table != MT_CHARACTER && w.table != MT_PLACED && w.table != MT_RECORD12)) return -1;
  int64_t rec = missionRecord(r, MISSION_TABLE_ID(w.table), w.value);
  return rec < 0 ? -1 : missionPointer(r, uint32_t(rec) + 8);
}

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
    int64_t type = missionPointer(r, uint32_t(rec) + 4);
    if (type >= 0 && missionI16(r, uint32_t(type) + 52) == 2) return nullptr;
  }
  int64_t object = missionPointer(r, uint32_t(rec) + 8);
  LEVEL_OBJECT** made = Mission_CreatedSlot(missionAddress(r, object));
  LEVEL_OBJECT* result = made ? *made : nullptr;
  if (mustExist && !result) {
    if (w.table == MT_PLACED) {
      int64_t cls = missionPointer(r, uint32_t(rec) + 4);
      if (cls >= 0 && (missionU32(r, uint32_t(cls) + 48) & 0x10)) return nullptr;  // a marker
    }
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
  MISSION_ROOT* r = gMissionRoot;
  if (w.tag == SW_REF && w.table == MT_CHARGROUP) {
    int64_t g = missionRecord(r, MT_CHARGROUP, w.value);
    int64_t members = missionPointer(r, uint32_t(g) + 4);
    int32_t n = missionI32(r, uint32_t(g) + 8);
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
SNDSCRIPT_INSTRUCTION gScriptSoundCode[SCRIPT_SOUND_COUNT][2];
bool gScriptSoundsBuilt = false;
}  // namespace

SNDSCRIPT_INSTRUCTION* scriptSound(int32_t index) {
  if (index < 0 || index >= SCRIPT_SOUND_COUNT || index == 30) return nullptr;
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
int32_t triggerIndex(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  return executorRefArg(s, w, MT_TRIGGER) < 0 ? -1 : int32_t(w.value);
}
void* address(int64_t offset) { return missionAddress(root(), offset); }
LEVEL_GROUP* group(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  return static_cast<LEVEL_GROUP*>(address(executorRefArg(s, w, MT_LEVELGROUP)));
}
int32_t roomIdArg(SCRIPT_STEP* s, const SCRIPT_WORD& w) {
  int64_t room = executorRefArg(s, w, MT_ROOM);
  return room < 0 ? -1 : missionIndexOf(root(), MT_ROOM, room);
}
// The player: the MISSION_OBJECT of the player character, and whether his object exists.
int64_t playerMissionObject() {
  int64_t c = missionRecord(root(), MT_CHARACTER, root() ? root()->playerCharacter : -1);
  return c < 0 ? -1 : missionPointer(root(), uint32_t(c) + 8);
}
}  // namespace

extern LEVEL_OBJECT* Mission_CreatePlayerIfRoomReady();

#define CMD(name) int32_t name(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a)
#define UNUSED_ARGS (void)e, (void)s, (void)a

#define NOP(name) \
  CMD(name) {     \
    UNUSED_ARGS;  \
    return 1;     \
  }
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
  if (id >= 0 && id < TEXT_UI_COUNT && table.ui[id]) textAddMessage(table.ui[id], seconds, 1);
  return 1;
}

CMD(CS_director_camera) {
  (void)e;
  int64_t camera = a[0].tag == SW_REF && a[0].table == MT_DCAM ? executorRefArg(s, a[0], MT_DCAM)
                                                              : executorRefArg(s, a[0], MT_CAMREC);
  float time = float(I(s, a, 1));
  int64_t look = executorOperandMissionObject(a[2]);
  dcamPlay(address(camera), time, address(look), uint32_t(I(s, a, 3)), uint32_t(I(s, a, 4)), uint32_t(I(s, a, 5)));
  return 1;
}

CMD(CS_music) {
  (void)e;
  if (I(s, a, 0) == 1) {
    int32_t track = I(s, a, 1);
    track = track < 0 ? 0 : track > 89 ? 89 : track;
    musicPlayTrack(track, !(track == 10 || track == 12 || track == 87));
  } else {
    musicStop();
  }
  return 1;
}

CMD(CS_wait) {
  (void)e;
  s->thread->wait = F(s, a, 0);
  return -1;
}

CMD(CS_save_point) {
  (void)e;
  int32_t index = I(s, a, 0);
  // The start-point table has 85 entries; a negative index names none of them either.
  if (index < 0 || index >= START_POINT_COUNT) return scriptRefuse(s, "SavePoint maximum exceeded");
  int64_t placement = a[1].tag == SW_REF ? missionRecord(root(), MISSION_TABLE_ID(a[1].table), a[1].value) : -1;
  int64_t script = executorRefArg(s, a[2], MT_SCRIPT);
  gStartPoints[index].placement = placement;
  gStartPoints[index].script = script < 0 ? -1 : int32_t(a[2].value);
  return 1;
}

CMD(CS_sound) {
  (void)e;
  SNDSCRIPT_INSTRUCTION* sound = scriptSound(I(s, a, 1));
  if (!sound) return 1;
  LEVEL_OBJECT* object = a[0].tag == SW_REF ? taskGetOperandObject(s, a[0], 0, nullptr) : nullptr;
  if (s->refused) return -1;
  if (object) sndemit_play_object_soundscript(object, sound, 0.0f, __FILE__, __LINE__);
  else sndemit_play_global_soundscript(nullptr, sound, 1.0f, __FILE__, __LINE__);
  return 1;
}

CMD(CS_call_script) {
  (void)e;
  int64_t script = executorRefArg(s, a[0], MT_SCRIPT);
  if (script < 0) return s->refused ? -1 : 1;
  int64_t code = missionPointer(root(), uint32_t(script) + 4);
  if (code < 0) return 1;
  int32_t callee = int32_t(a[0].value);
  if (!root()->scriptOk[size_t(callee)]) return scriptRefuse(s, "Script calls a refused script");
  SCRIPT_THREAD* t = s->thread;
  uint32_t base = uint32_t(a - t->stack);
  if (base + 5 >= uint32_t(SCRIPT_STACK_WORDS)) return scriptRefuse(s, "Script stack overflow");
  t->stack[base + 1] = SCRIPT_WORD{SW_FRAME, 0, 0, t->ip, uint32_t(t->script)};
  t->stack[base + 2] = SCRIPT_WORD{SW_FRAME, 0, 0, s->dataPtr, 0};
  t->stack[base + 3] = SCRIPT_WORD{SW_FRAME, 0, 0, t->arg, 0};
  t->stack[base + 4] = SCRIPT_WORD{SW_FRAME, 0, 0, 4, 0};
  s->sp = base + 5;
  t->ip = uint32_t(code);
  t->script = callee;
  s->dataPtr = 0;
  t->depth += 1;
  return 1;
}

CMD(CS_trigger_arm) {
  (void)e;
  int32_t t = triggerIndex(s, a[0]);
  if (t >= 0) executorSetTriggerArmed(t, I(s, a, 1) != 0);
  return 1;
}

CMD(CS_play_main_animation) {
  UNUSED_ARGS;
  return scriptRefuse(s, "CS_play_main_animation no longer supported");
}

CMD(CS_on_screen_timer) {
  (void)e;
  if (I(s, a, 0)) taskStartCountdown(I(s, a, 1), I(s, a, 2), I(s, a, 3));
  else taskStopCountdown();
  return 1;
}

CMD(CS_unload_level_group) {
  (void)e;
  LEVEL_GROUP* g = group(s, a[0]);
  if (!g) return s->refused ? -1 : 1;
  Mission_UnloadLevelGroup(g);
  int64_t companion = missionPointer(root(), uint32_t(missionOffsetOf(root(), g)) + 4);
  if (companion >= 0) Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(address(companion)));
  return 1;
}

namespace {
void createPlayerIfMissing() {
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
  const char* name = a[1].tag == SW_SPAN ? executorTextArg(s, a[1]) : nullptr;
  if (s->refused) return -1;
  Mission_LoadLevelGroup(g, name);
  createPlayerIfMissing();
  return 1;
}

CMD(CS_mark_room) {
  (void)e;
  gMarkedRoom = int16_t(roomIdArg(s, a[0]));
  gMarkedRoomFlag = I(s, a, 1) != 0;
  return 1;
}

CMD(CS_mission_end) {
  (void)e;
  int32_t result = I(s, a, 0);
  if (gGameFlags & (0x8u | 0x4u)) return 1;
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
  int32_t next = mission == 4 ? 7 : mission + 1;
  if (mission < 8 && !challenge) gStartPoint = gMissionStartPoints[next];
  if (mission == 8) gGameCompleted = 1;
  if (MAIN_HANDLER* h = saveSavePointHandler()) mainPushHandler(h);
  if (mission != 8 && !challenge && mission < 8) {
    gMission = (gMission & ~0xFFFFu) | uint32_t(next);
    gMissionRestartFlag = 1;
  }
  return 1;
}

CMD(CS_objective_marker) {
  (void)e;
  int64_t object = executorOperandMissionObject(a[0]);
  xmathVector at;
  if (object >= 0 && Mission_GetObjectPosition(address(object), &at))
    pauseAddObjectiveMarker(&at, missionI32(root(), uint32_t(object) + 64), I(s, a, 1));
  return 1;
}

CMD(CS_load_cutscene) {
  (void)e;
  cutsceneLoadSlot(I(s, a, 0));
  return 1;
}
CMD(CS_unload_cutscene) {
  UNUSED_ARGS;
  cutsceneUnloadBin();
  return 1;
}
CMD(CS_wait_cutscene) {
  UNUSED_ARGS;
  return cutsceneIsPlaying() ? 1 : 0;
}
CMD(CS_play_cutscene) {
  if (cutsceneIsLoading()) return 0;
  if (cutsceneIsLoaded()) {
    cutsceneStartLoaded(I(s, a, 0));
    e->paused = 1;
    return 0;
  }
  return 1;
}

CMD(CS_halt) {
  UNUSED_ARGS;
  return 0;
}

CMD(CS_start_point) {
  (void)e;
  gStartPoint = I(s, a, 0);
  if (gMissionFrameCount >= 1)
    if (MAIN_HANDLER* h = saveSavePointHandler()) mainPushHandler(h);
  if (gPlayerLevelObject) {
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
      if (!o->ai || o->objClass != 0 || o->grabLink != gPlayerLevelObject) continue;
      UniState_HeroReleaseGrab(gPlayerLevelObject);
      if (gPlayerLevelObject->ai) controlStateSet(gPlayerLevelObject, &gPlayerDefaultState, 0);
      levelObjectDestroy(o);
      break;
    }
  }
  return -1;
}

CMD(CS_dcam_group) {
  (void)e;
  dcamSetGroupValue(address(executorRefArg(s, a[0], MT_CHARGROUP)), I(s, a, 1));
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
  if (ROOM* room = roomFindByName(name)) {
    room->flags |= 0x40;
    gWorldFlags |= 0x400;
  }
  return 1;
}

CMD(CS_pause_marker) {
  (void)e;
  int64_t object = executorOperandMissionObject(a[0]);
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
  if (I(s, a, 0)) effectsSensesOn();
  else effectsSensesOff();
  return 1;
}

CMD(CS_wait_rig_gun) {
  (void)e;
  LEVEL_OBJECT* gun = taskGetOperandObject(s, a[0], 0, nullptr);
  if (s->refused) return -1;
  return rigGunIsBusy(gun) ? 0 : 1;
}

namespace {
void cameraModeFlags(uint32_t set, uint32_t clear) {
  if (!gCurrentCamera) return;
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
  for (int k = 0; k < 8; ++k) values[k] = F(s, a, k);
  if (gCurrentCamera) cameraSetModeParams(gCurrentCamera, values);
  return 1;
}

CMD(CS_dcam_flag_20) {
  (void)e;
  dcamSetFlag(20, I(s, a, 0));
  return 1;
}
CMD(CS_dcam_flag_21) {
  (void)e;
  dcamSetFlag(21, I(s, a, 0));
  return 1;
}

CMD(CS_movie) {
  (void)e;
  int32_t id = I(s, a, 0);
  if (gGameFlags & 0x2u) return 1;  // the level is being left
  moviePlay(id);
  if (gCurrentCamera) {
    cameraFadeOut(gCurrentCamera, 0.0f);
    cameraFadeIn(gCurrentCamera, 0.5f);
  }
  return 1;
}

CMD(CS_dcam_fov) {
  (void)e;
  dcamSetFovTarget(F(s, a, 0), F(s, a, 1));
  return 1;
}
CMD(CS_dcam_roll) {
  (void)e;
  dcamSetRollTarget(F(s, a, 0), F(s, a, 1));
  return 1;
}
CMD(CS_dcam_setting) {
  (void)e;
  int32_t values[5];
  for (int k = 0; k < 5; ++k) values[k] = I(s, a, k);
  dcamSetting(values);
  return 1;
}
CMD(CS_wait_heli) {
  (void)e;
  LEVEL_OBJECT* heli = taskGetOperandObject(s, a[0], 0, nullptr);
  if (s->refused) return -1;
  if (!heli) return 1;
  return heliIsReady(heli) ? 1 : 0;
}
CMD(CS_dcam_angle) {
  (void)e;
  dcamSetAngleTarget(F(s, a, 0), F(s, a, 1) * 3.0f);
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
  const int at[6] = {1, 2, 3, 5, 6, 7};
  for (int k = 0; k < 6; ++k) {
    float v = F(s, a, at[k]);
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
  if (SNDSCRIPT_INSTRUCTION* sound = scriptSound(I(s, a, 0)))
    gScriptGlobalSound = sndemit_play_global_soundscript(nullptr, sound, 1.0f, __FILE__, __LINE__);
  return 1;
}
CMD(CS_sound_global_stop) {
  UNUSED_ARGS;
  if (gScriptGlobalSound) sndemit_remove_script(sndemit_global_handle(), gScriptGlobalSound);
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
  missionPut32(root(), uint32_t(o) + 16, 1);
  Mission_ShowNextObjective(int32_t(a[0].value));
  return 1;
}
CMD(CS_boss_flag) {
  (void)e;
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
  int64_t camera = executorRefArg(s, a[0], MT_DCAM);
  int32_t room = roomIdArg(s, a[1]);
  if (camera >= 0) dcamSetRoom(address(camera), room);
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
  uint32_t at = uint32_t(missionRecord(root(), MT_TRIGGER, t)) + 16;
  missionPut32(root(), at, missionU32(root(), at) | 0x8u);
  return 1;
}
CMD(CS_room_hidden) {
  (void)e;
  ROOM* room = roomGet(roomIdArg(s, a[0]));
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
bool fenceIndex(int32_t number, const char* command, int32_t* index) {
  if (number < 1 || number > 3) {
    plat_debug_printf("%s: fence %d of a room does not exist\n", command, number);
    return false;
  }
  *index = number - 1;
  return true;
}
// The record a reference names, null for anything else.
void* recordArg(const SCRIPT_WORD& w) {
  if (w.tag != SW_REF || w.table >= MT_COUNT) return nullptr;
  return address(missionRecord(root(), MISSION_TABLE_ID(w.table), w.value));
}
}  // namespace
CMD(CS_fence_set) {
  (void)e;
  int32_t room = roomIdArg(s, a[0]);
  int32_t fence;
  if (s->refused || !fenceIndex(I(s, a, 1), "CS_fence_set", &fence)) return s->refused ? -1 : 1;
  effectsSetFenceValue(room, fence, uint32_t(I(s, a, 2)));
  return 1;
}
CMD(CS_fence_make) {
  (void)e;
  int32_t room = roomIdArg(s, a[0]);
  int32_t fence;
  if (s->refused || !fenceIndex(I(s, a, 2), "CS_fence_make", &fence)) return s->refused ? -1 : 1;
  const float height = F(s, a, 3);
  effectsMakeFence(room, recordArg(a[1]), fence, height + 2.5f, height - 2.5f, uint32_t(I(s, a, 4)));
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

const GAME_COMMAND gGameCommands[GAME_COMMAND_COUNT + 1] = {
    {CS_nop_0, 7, "CS_nop_0"},  // 0
    {CS_text_message, 3, "CS_text_message"},  // 1
    {CS_director_camera, 6, "CS_director_camera"},  // 2
    {gameCommandPending, 1, "CS_create_char"},  // 3
    {gameCommandPending, 3, "CS_follow_char"},  // 4
    {gameCommandPending, 2, "CS_set_move_rate"},  // 5
    {gameCommandPending, 3, "CS_create_object"},  // 6
    {CS_music, 2, "CS_music"},  // 7
    {CS_wait, 1, "CS_wait"},  // 8
    {gameCommandPending, 8, "CS_m1_laser_column"},  // 9
    {gameCommandPending, 1, "CS_tripwires_show"},  // 10
    {gameCommandPending, 4, "CS_gun_pattern"},  // 11
    {gameCommandPending, 2, "CS_gun_add_delay"},  // 12
    {gameCommandPending, 2, "CS_arc_stop_at"},  // 13
    {gameCommandPending, 7, "CS_arc_between"},  // 14
    {gameCommandPending, 2, "CS_pickup_obj"},  // 15
    {gameCommandPending, 4, "CS_gun_aim_limits"},  // 16
    {gameCommandPending, 2, "CS_dis_obj"},  // 17
    {gameCommandPending, 5, "CS_gun_aim_set"},  // 18
    {gameCommandPending, 5, "CS_gun_sweep"},  // 19
    {gameCommandPending, 4, "CS_gun_state"},  // 20
    {CS_fence_set, 3, "CS_fence_set"},  // 21
    {CS_fence_make, 5, "CS_fence_make"},  // 22
    {gameCommandPending, 6, "CS_abc"},  // 23
    {gameCommandPending, 2, "CS_ab_onoff"},  // 24
    {gameCommandPending, 4, "CS_play_anim"},  // 25
    {CS_nop_26, 1, "CS_nop_26"},  // 26
    {CS_save_point, 3, "CS_save_point"},  // 27
    {gameCommandPending, 1, "CS_vehicle_create"},  // 28
    {gameCommandPending, 3, "CS_route_follow"},  // 29
    {CS_sound, 2, "CS_sound"},  // 30
    {gameCommandPending, 2, "CS_blowup_ent"},  // 31
    {gameCommandPending, 1, "CS_rescue"},  // 32
    {gameCommandPending, 2, "CS_kill_char"},  // 33
    {CS_call_script, 1, "CS_call_script"},  // 34
    {CS_trigger_arm, 2, "CS_trigger_arm"},  // 35
    {gameCommandPending, 4, "CS_lift_send"},  // 36
    {gameCommandPending, 5, "CS_heli_order"},  // 37
    {gameCommandPending, 5, "CS_head_look"},  // 38
    {gameCommandPending, 1, "CS_kill_obj"},  // 39
    {gameCommandPending, 4, "CS_explode"},  // 40
    {gameCommandPending, 2, "CS_char_ready"},  // 41
    {gameCommandPending, 4, "CS_global_snap"},  // 42
    {gameCommandPending, 1, "CS_monitor_flicker"},  // 43
    {gameCommandPending, 1, "CS_monitor_blank"},  // 44
    {CS_nop_45, 2, "CS_nop_45"},  // 45
    {gameCommandPending, 1, "CS_clear_state_bit"},  // 46
    {gameCommandPending, 3, "CS_attach_obj"},  // 47
    {gameCommandPending, 1, "CS_room_illum_on"},  // 48
    {gameCommandPending, 1, "CS_room_illum_off"},  // 49
    {gameCommandPending, 2, "CS_room_illum_intensity"},  // 50
    {gameCommandPending, 1, "CS_obj_self_illum_on"},  // 51
    {gameCommandPending, 1, "CS_obj_self_illum_off"},  // 52
    {gameCommandPending, 2, "CS_obj_self_illum_intensity"},  // 53
    {CS_play_main_animation, 4, "CS_play_main_animation"},  // 54
    {gameCommandPending, 2, "CS_make_me_invisible"},  // 55
    {gameCommandPending, 6, "CS_scene_params"},  // 56
    {gameCommandPending, 1, "CS_senses_smell"},  // 57
    {CS_on_screen_timer, 6, "CS_on_screen_timer"},  // 58
    {CS_unload_level_group, 2, "CS_unload_level_group"},  // 59
    {CS_load_level_group, 2, "CS_load_level_group"},  // 60
    {CS_mark_room, 4, "CS_mark_room"},  // 61
    {gameCommandPending, 4, "CS_door_cmd"},  // 62
    {gameCommandPending, 4, "CS_door_command"},  // 63
    {CS_mission_end, 1, "CS_mission_end"},  // 64
    {gameCommandPending, 2, "CS_camera_light"},  // 65
    {gameCommandPending, 5, "CS_door_lock_id"},  // 66
    {CS_camera_alarm_light, 5, "CS_camera_alarm_light"},  // 67
    {gameCommandPending, 1, "CS_target_select_enable"},  // 68
    {gameCommandPending, 1, "CS_hurt_char"},  // 69
    {gameCommandPending, 3, "CS_give_obj"},  // 70
    {CS_alarm_sound_point, 4, "CS_alarm_sound_point"},  // 71
    {gameCommandPending, 2, "CS_wrc"},  // 72
    {gameCommandPending, 3, "CS_powerup_tl"},  // 73
    {gameCommandPending, 5, "CS_ai_message"},  // 74
    {CS_objective_marker, 2, "CS_objective_marker"},  // 75
    {gameCommandPending, 3, "CS_door_key_uses"},  // 76
    {gameCommandPending, 4, "CS_camera_watch"},  // 77
    {gameCommandPending, 4, "CS_forcefield"},  // 78
    {CS_nop_79, 0, "CS_nop_79"},  // 79
    {CS_load_cutscene, 1, "CS_load_cutscene"},  // 80
    {CS_unload_cutscene, 0, "CS_unload_cutscene"},  // 81
    {CS_wait_cutscene, 0, "CS_wait_cutscene"},  // 82
    {CS_play_cutscene, 1, "CS_play_cutscene"},  // 83
    {gameCommandPending, 6, "CS_crane_target"},  // 84
    {gameCommandPending, 1, "CS_unlock_all_doors"},  // 85
    {CS_security_camera, 1, "CS_security_camera"},  // 86
    {CS_security_camera_off, 0, "CS_security_camera_off"},  // 87
    {CS_print_setting, 1, "CS_print_setting"},  // 88
    {gameCommandPending, 2, "CS_pickup_value"},  // 89
    {gameCommandPending, 7, "CS_carry_motion"},  // 90
    {gameCommandPending, 1, "CS_ai_message_done"},  // 91
    {gameCommandPending, 5, "CS_ai_message_carry"},  // 92
    {gameCommandPending, 8, "CS_forcefield_setup"},  // 93
    {gameCommandPending, 2, "CS_group_flag_23"},  // 94
    {gameCommandPending, 2, "CS_footprint"},  // 95
    {gameCommandPending, 1, "CS_forcehunt"},  // 96
    {gameCommandPending, 1, "CS_gotoblockedroute"},  // 97
    {CS_halt, 1, "CS_halt"},  // 98
    {gameCommandPending, 3, "CS_tripwire_make"},  // 99
    {gameCommandPending, 1, "CS_mine_arm"},  // 100
    {CS_start_point, 1, "CS_start_point"},  // 101
    {CS_dcam_group, 2, "CS_dcam_group"},  // 102
    {gameCommandPending, 7, "CS_flash_obj"},  // 103
    {gameCommandPending, 2, "CS_scenery_add"},  // 104
    {gameCommandPending, 2, "CS_gun_command"},  // 105
    {CS_nop_106, 8, "CS_nop_106"},  // 106
    {gameCommandPending, 3, "CS_lift_rider"},  // 107
    {gameCommandPending, 3, "CS_gun_alarm_point"},  // 108
    {gameCommandPending, 5, "CS_dc"},  // 109
    {gameCommandPending, 2, "CS_obj_sen"},  // 110
    {gameCommandPending, 2, "CS_give_item_model"},  // 111
    {gameCommandPending, 3, "CS_fence_room"},  // 112
    {CS_camera_shake, 0, "CS_camera_shake"},  // 113
    {gameCommandPending, 1, "CS_force_alert"},  // 114
    {gameCommandPending, 2, "CS_force_alert_enable"},  // 115
    {gameCommandPending, 1, "CS_return_to_world"},  // 116
    {gameCommandPending, 8, "CS_arena_post"},  // 117
    {CS_music_kind, 2, "CS_music_kind"},  // 118
    {CS_room_flag, 1, "CS_room_flag"},  // 119
    {gameCommandPending, 3, "CS_random_placement"},  // 120
    {CS_nop_121, 1, "CS_nop_121"},  // 121
    {gameCommandPending, 1, "CS_alert_group"},  // 122
    {gameCommandPending, 3, "CS_arena_point"},  // 123
    {CS_pause_marker, 5, "CS_pause_marker"},  // 124
    {CS_room_hazard, 3, "CS_room_hazard"},  // 125
    {gameCommandPending, 3, "CS_coolant"},  // 126
    {gameCommandPending, 4, "CS_rig_gun"},  // 127
    {gameCommandPending, 4, "CS_cube"},  // 128
    {gameCommandPending, 2, "CS_cube_by_name"},  // 129
    {gameCommandPending, 5, "CS_rig_gun_path"},  // 130
    {gameCommandPending, 2, "CS_goto_target"},  // 131
    {gameCommandPending, 1, "CS_hunt_to_ravvik"},  // 132
    {gameCommandPending, 1, "CS_droid_placeholder"},  // 133
    {gameCommandPending, 2, "CS_void_boss_stage"},  // 134
    {CS_nop_135, 0, "CS_nop_135"},  // 135
    {CS_alarm, 2, "CS_alarm"},  // 136
    {gameCommandPending, 1, "CS_claw_nav"},  // 137
    {gameCommandPending, 5, "CS_arena_wave"},  // 138
    {CS_nop_139, 0, "CS_nop_139"},  // 139
    {gameCommandPending, 2, "CS_obj_flag_15"},  // 140
    {gameCommandPending, 5, "CS_vent_gas"},  // 141
    {gameCommandPending, 3, "CS_psys_attach"},  // 142
    {CS_world_flag_30, 1, "CS_world_flag_30"},  // 143
    {gameCommandPending, 2, "CS_pickup_kind_set"},  // 144
    {gameCommandPending, 2, "CS_arena_group"},  // 145
    {gameCommandPending, 2, "CS_group_flag_17"},  // 146
    {gameCommandPending, 2, "CS_goto_point"},  // 147
    {gameCommandPending, 4, "CS_rig_gun_fire"},  // 148
    {gameCommandPending, 1, "CS_rig_gun_stop"},  // 149
    {gameCommandPending, 3, "CS_troopcoop_route"},  // 150
    {gameCommandPending, 3, "CS_troopcoop_passenger"},  // 151
    {gameCommandPending, 1, "CS_alert_room"},  // 152
    {gameCommandPending, 1, "CS_load_model"},  // 153
    {CS_nop_154, 1, "CS_nop_154"},  // 154
    {CS_senses_view, 1, "CS_senses_view"},  // 155
    {gameCommandPending, 3, "CS_set_target"},  // 156
    {gameCommandPending, 2, "CS_spark_at"},  // 157
    {CS_nop_158, 1, "CS_nop_158"},  // 158
    {CS_wait_rig_gun, 1, "CS_wait_rig_gun"},  // 159
    {gameCommandPending, 2, "CS_troopcoop_drop"},  // 160
    {gameCommandPending, 2, "CS_goto_point_flag"},  // 161
    {gameCommandPending, 2, "CS_laser_column_switch"},  // 162
    {CS_ai_object_attach, 5, "CS_ai_object_attach"},  // 163
    {gameCommandPending, 1, "CS_mine_radius"},  // 164
    {CS_ai_shield, 5, "CS_ai_shield"},  // 165
    {gameCommandPending, 2, "CS_idc"},  // 166
    {gameCommandPending, 2, "CS_idc_global"},  // 167
    {gameCommandPending, 2, "CS_spawn_at_record"},  // 168
    {CS_camera_mode_a, 0, "CS_camera_mode_a"},  // 169
    {CS_camera_mode_b, 0, "CS_camera_mode_b"},  // 170
    {CS_camera_mode_off, 0, "CS_camera_mode_off"},  // 171
    {CS_camera_mode_params, 8, "CS_camera_mode_params"},  // 172
    {gameCommandPending, 1, "CS_troopcoop_stop"},  // 173
    {gameCommandPending, 2, "CS_troopcoop_goto"},  // 174
    {CS_dcam_flag_20, 1, "CS_dcam_flag_20"},  // 175
    {gameCommandPending, 2, "CS_char_overlay"},  // 176
    {CS_nop_177, 2, "CS_nop_177"},  // 177
    {gameCommandPending, 2, "CS_tracking"},  // 178
    {CS_movie, 1, "CS_movie"},  // 179
    {gameCommandPending, 7, "CS_odc"},  // 180
    {gameCommandPending, 2, "CS_oftg"},  // 181
    {CS_dcam_flag_21, 1, "CS_dcam_flag_21"},  // 182
    {gameCommandPending, 6, "CS_vorsaad_heatup"},  // 183
    {gameCommandPending, 7, "CS_door_heatup"},  // 184
    {gameCommandPending, 1, "CS_smash_glass"},  // 185
    {gameCommandPending, 4, "CS_coolant_spray"},  // 186
    {gameCommandPending, 2, "CS_forcefield_link"},  // 187
    {gameCommandPending, 3, "CS_coolant_timer"},  // 188
    {CS_dcam_fov, 2, "CS_dcam_fov"},  // 189
    {CS_dcam_roll, 2, "CS_dcam_roll"},  // 190
    {gameCommandPending, 1, "CS_heli_clear"},  // 191
    {gameCommandPending, 2, "CS_heli_queue"},  // 192
    {gameCommandPending, 3, "CS_heli_command"},  // 193
    {CS_dcam_setting, 5, "CS_dcam_setting"},  // 194
    {CS_wait_heli, 1, "CS_wait_heli"},  // 195
    {gameCommandPending, 5, "CS_pulse_sprite"},  // 196
    {gameCommandPending, 1, "CS_dam_obj"},  // 197
    {gameCommandPending, 3, "CS_tripwire"},  // 198
    {gameCommandPending, 1, "CS_cant_push"},  // 199
    {gameCommandPending, 2, "CS_psys_enable"},  // 200
    {CS_load_level_group_file, 2, "CS_load_level_group_file"},  // 201
    {gameCommandPending, 2, "CS_itam"},  // 202
    {gameCommandPending, 3, "CS_psys_snap"},  // 203
    {gameCommandPending, 3, "CS_snap_obj_curve"},  // 204
    {gameCommandPending, 1, "CS_daii"},  // 205
    {gameCommandPending, 2, "CS_random_snap"},  // 206
    {CS_dcam_angle, 2, "CS_dcam_angle"},  // 207
    {gameCommandPending, 2, "CS_senses_tracked"},  // 208
    {gameCommandPending, 1, "CS_force_combat"},  // 209
    {gameCommandPending, 3, "CS_smash_glass_force"},  // 210
    {gameCommandPending, 1, "CS_coolant_stop"},  // 211
    {CS_fog_set, 2, "CS_fog_set"},  // 212
    {CS_fog_colours, 8, "CS_fog_colours"},  // 213
    {CS_nop_214, 0, "CS_nop_214"},  // 214
    {CS_snap_cam, 1, "CS_snap_cam"},  // 215
    {CS_sound_global, 1, "CS_sound_global"},  // 216
    {gameCommandPending, 1, "CS_helmet_mounts"},  // 217
    {gameCommandPending, 1, "CS_helmet_mount_remove"},  // 218
    {gameCommandPending, 2, "CS_d_hh"},  // 219
    {gameCommandPending, 2, "CS_group_flag_9"},  // 220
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
    {gameCommandPending, 4, "CS_random_snap_range"},  // 231
    {gameCommandPending, 5, "CS_vorsaad_fly"},  // 232
    {gameCommandPending, 5, "CS_vorsaad_fly_curve"},  // 233
    {gameCommandPending, 3, "CS_vorsaad_fire"},  // 234
    {gameCommandPending, 3, "CS_vorsaad_look"},  // 235
    {gameCommandPending, 3, "CS_setup_vortex"},  // 236
    {gameCommandPending, 7, "CS_vorsaad_projectile"},  // 237
    {gameCommandPending, 2, "CS_void_droid"},  // 238
    {gameCommandPending, 2, "CS_force_vis"},  // 239
    {gameCommandPending, 6, "CS_vorsaad_pd"},  // 240
    {gameCommandPending, 2, "CS_vorsaad_stop_pd"},  // 241
    {CS_weather, 1, "CS_weather"},  // 242
    {gameCommandPending, 3, "CS_rat"},  // 243
    {gameCommandPending, 3, "CS_elec_fence"},  // 244
    {gameCommandPending, 1, "CS_heli_reset"},  // 245
    {gameCommandPending, 2, "CS_magnet_drop"},  // 246
    {gameCommandPending, 1, "CS_player_turret_target"},  // 247
    {gameCommandPending, 3, "CS_set_flashing_green_light"},  // 248
    {gameCommandPending, 3, "CS_door_watch"},  // 249
    {gameCommandPending, 1, "CS_tripwires_hide"},  // 250
    {gameCommandPending, 1, "CS_tripwire_remove"},  // 251
    {CS_sound_global_2, 1, "CS_sound_global_2"},  // 252
    {gameCommandPending, 3, "CS_heli_spin"},  // 253
    {CS_trigger_rearm, 1, "CS_trigger_rearm"},  // 254
    {gameCommandPending, 1, "CS_player_weak"},  // 255
    {gameCommandPending, 7, "CS_coolant_emitter"},  // 256
    {gameCommandPending, 2, "CS_coolant_emitter_stop"},  // 257
    {gameCommandPending, 2, "CS_vehicle_turret_gunner"},  // 258
    {gameCommandPending, 2, "CS_vehicle_turret_target"},  // 259
    {gameCommandPending, 1, "CS_act_in_zdir"},  // 260
    {gameCommandPending, 1, "CS_fence_grab_sparks"},  // 261
    {CS_player_control_flag, 1, "CS_player_control_flag"},  // 262
    {CS_objective_done, 1, "CS_objective_done"},  // 263
    {CS_boss_flag, 1, "CS_boss_flag"},  // 264
    {gameCommandPending, 1, "CS_vorsaad"},  // 265
    {CS_group_visibility, 2, "CS_group_visibility"},  // 266
    {CS_dcam_room, 2, "CS_dcam_room"},  // 267
    {gameCommandPending, 0, "CS_player_free"},  // 268
    {gameCommandPending, 2, "CS_obj_flag_2"},  // 269
    {gameCommandPending, 1, "CS_eaii"},  // 270
    {gameCommandPending, 2, "CS_group_flag_24"},  // 271
    {gameCommandPending, 0, "CS_vessalinth_arena"},  // 272
    {gameCommandPending, 2, "CS_group_scene_flag"},  // 273
    {gameCommandPending, 0, "CS_rig_gun_start"},  // 274
    {CS_nop_275, 0, "CS_nop_275"},  // 275
    {gameCommandPending, 2, "CS_group_alert"},  // 276
    {gameCommandPending, 2, "CS_group_flag_30"},  // 277
    {gameCommandPending, 2, "CS_costume_pickup"},  // 278
    {CS_collectible, 1, "CS_collectible"},  // 279
    {gameCommandPending, 2, "CS_hide_obj"},  // 280
    {gameCommandPending, 2, "CS_quillax_pickup"},  // 281
    {gameCommandPending, 1, "CS_alert_group_quiet"},  // 282
    {gameCommandPending, 1, "CS_change_clothes"},  // 283
    {gameCommandPending, 2, "CS_freak"},  // 284
    {gameCommandPending, 1, "CS_group_snap_floor"},  // 285
    {gameCommandPending, 0, "CS_player_turret"},  // 286
    {CS_timer_colour, 1, "CS_timer_colour"},  // 287
    {gameCommandPending, 1, "CS_camera_lookup"},  // 288
    {gameCommandPending, 0, "CS_player_unstick"},  // 289
    {gameCommandPending, 0, "CS_player_default_state"},  // 290
    {CS_trigger_disarm, 1, "CS_trigger_disarm"},  // 291
    {gameCommandPending, 3, "CS_lift_flag"},  // 292
    {CS_room_hidden, 2, "CS_room_hidden"},  // 293
    {CS_room_shown, 2, "CS_room_shown"},  // 294
    {gameCommandPending, 1, "CS_m7_psys_kind"},  // 295
    {nullptr, 0, nullptr},
};
