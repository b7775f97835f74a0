// The mission start and unload, character creation, the in-game model registry, the head-model
// table and the hero's model name by mission and costume.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ai/cog.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "ai/AISTRUCT.h"
#include "ai/strikes.h"
#include "ai/weapons.h"
#include "collision/room.h"
#include "collision/volume.h"
#include "camera/dcam.h"
#include "camera/gamecam.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/plat.h"
#include "frontend/frontend.h"
#include "frontend/hud.h"
#include "frontend/savegame.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/levelobj.h"
#include "level/door.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "ai/stateaineeds.h"
#include "level/missionplace.h"
#include "level/pickupuse.h"
#include "level/placeneeds.h"
#include "level/security.h"
#include "psys/electricgrid.h"
#include "level/mines.h"
#include "level/tripwire.h"
#include "psys/gobj.h"
#include "psys/ParticleManager.h"
#include "render/all.h"
#include "sound/music.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "bosses/freak.h"
#include "bosses/VoidDroid.h"
#include "bosses/miscboss.h"

int32_t gPlayerInvisible = 0;
SCENE* gMissionScene = nullptr;
int32_t gMissionFullLoad = 1;
float gPlayerStartHeading = 0;
xmathVector gPlayerStartPosition{0, 0, 0};
int32_t gPlayerStartRoom = -1;
const char* gMissionRefusal = nullptr;
MODEL* gLastCharacterModel = nullptr;
uint8_t gTargetSelectEnabled = 1;
LEVEL_OBJECT* gLastCreatedCharacter = nullptr;

MISSION_STATS gMissionStats;

void Mission_ResetStats() {
  gMissionStats = MISSION_STATS{};
  Mission_ResetTitles();
}

void Mission_RestoreSavedState(int32_t* startPoint) {
  const SAVE_RECORD& r = gSaveRecord;
  if (startPoint) *startPoint = int8_t(uint8_t(r.startPoint));
  SAVE_ApplyProgress(&r);
  gGameNumber = r.gameNumber;
}

namespace {
char gRefusalText[256];

// A damaged mission: the message is logged and kept; the start stops.
void refuseStart(const char* format, ...) __attribute__((format(printf, 1, 2)));
void refuseStart(const char* format, ...) {
  // The first refusal is the start's cause: a later one is logged without overwriting its text.
  char text[sizeof gRefusalText];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  plat_debug_printf("%s", text);
  if (gMissionRefusal) return;
  std::memcpy(gRefusalText, text, sizeof text);
  gMissionRefusal = gRefusalText;
}

struct IngameModel {
  char name[64];
  MODEL* model;
};
IngameModel gIngameModels[100];
int32_t gIngameModelCount = 0;

// The base name: without directory and extension.
void baseName(const char* name, char* out, size_t size) {
  const char* slash = std::strrchr(name, '\\');
  const char* slash2 = std::strrchr(name, '/');
  if (slash2 > slash) slash = slash2;
  std::snprintf(out, size, "%s", slash ? slash + 1 : name);
  if (char* dot = std::strrchr(out, '.')) *dot = 0;
}
}  // namespace

void Mission_ForgetFoundModels() { gIngameModelCount = 0; }

// ---------------------------------------------------------------- models

MODEL* Mission_FindIngameModel(const char* name) {
  char base[64];
  baseName(name, base, sizeof base);
  for (int32_t i = 0; i < gIngameModelCount; ++i)
    if (strcasecmp(gIngameModels[i].name, base) == 0) return gIngameModels[i].model;
  return nullptr;
}

MODEL* Mission_LoadIngameModel(const char* name, int32_t bin) {
  if (!name || !*name) return nullptr;
  // A model already loaded under the very name given (a room's model) is taken as it is.
  if (MODEL* m = modelFind(name, 0, false, uint32_t(bin))) return m;
  char file[128];
  size_t n = std::strlen(name);
  if (n < 4 || name[n - 4] != '.') std::snprintf(file, sizeof file, "%s.mdl", name);
  else std::snprintf(file, sizeof file, "%s", name);
  if (MODEL* m = modelFind(file, 0, false, uint32_t(bin))) return m;
  if (MODEL* m = Mission_FindIngameModel(file)) return m;
  char base[64], bundle[160];
  baseName(file, base, sizeof base);
  std::snprintf(bundle, sizeof bundle, "DATA\\%s.ALL", base);
  if (!plat_file_exists(bundle)) {
    std::snprintf(bundle, sizeof bundle, "%s.ALL", base);
    if (!plat_file_exists(bundle)) {
      char single[160];
      std::snprintf(single, sizeof single, "%s.MDL", base);
      if (!plat_file_exists(single)) return nullptr;
      return modelLoad(single, 0, uint32_t(bin));
    }
  }
  if (gIngameModelCount >= 100) {
    refuseStart("Too many ingame models");
    return nullptr;
  }
  MODEL* m = allLoad(bundle, 8, 1);
  if (!m) return nullptr;
  m->bin = uint8_t(bin);
  IngameModel& entry = gIngameModels[gIngameModelCount++];
  std::snprintf(entry.name, sizeof entry.name, "%s", base);
  entry.model = m;
  return m;
}

MODEL* Mission_GetModel(const char* name, int32_t bin, int32_t insist) {
  MODEL* m = Mission_LoadIngameModel(name, bin);
  if (!m) {
    if (insist) refuseStart("Can't find model: %s", name);
    return nullptr;
  }
  if (!gPlayerSceneObject || gPlayerSceneObject->model != m) m->bin = uint8_t(bin);
  return m;
}

namespace {
struct HeadRow {
  int16_t number;
  uint16_t variant;
  const char* file;
};
const HeadRow kHeads[] = {
    {1, 0, "void_guard_homepose_fullhelmet.mdl"}, {1, 3, "void_guard_homepose_openhelmet1.mdl"},
    {1, 4, "void_guard_homepose_openhelmet2.mdl"}, {1, 5, "vshead_halfmask_03.mdl"},
    {1, 1, "void_guard_homepose_nohelmet1.mdl"},  {1, 2, "void_guard_homepose_nohelmet2.mdl"},
    {1, 6, "vshead_nomask_03.mdl"},               {1, 7, "vshead_nomask_04.mdl"},
    {1, 8, "vshead_nomask_05.mdl"},               {1, 9, "vshead_nomask_06.mdl"},
    {2, 0, "sci_malehead_older.mdl"},             {2, 1, "sci_malehead_asian.mdl"},
    {6, 0, "60s_head_default.mdl"},               {6, 1, "60s_head1.mdl"},
    {6, 2, "60s_head2.mdl"},                      {6, 3, "60s_head3.mdl"},
    {6, 4, "60s_head4.mdl"},                      {6, 5, "60s_head5.mdl"},
    {7, 0, "60s_internal_soldier_default_head.mdl"}, {7, 1, "60s_head1.mdl"},
    {7, 2, "60s_head2.mdl"},                      {7, 3, "60s_head3.mdl"},
    {7, 4, "60s_head4.mdl"},                      {7, 5, "60s_head5.mdl"},
    {4, 0, "intsoldier_head_mask.mdl"},           {4, 1, "intsoldier_head_01.mdl"},
    {4, 2, "intsoldier_head_02.mdl"},             {4, 3, "intsoldier_head_03.mdl"},
    {4, 4, "intsoldier_head_04.mdl"},             {4, 5, "intsoldier_head_05.mdl"},
    {4, 6, "intsoldier_head_06.mdl"},             {-1, 0, nullptr},
};
static_assert(sizeof kHeads / sizeof kHeads[0] == 32, "31 rows and the end row");
}  // namespace

const char* Mission_HeadModelFile(uint16_t number, uint16_t variant) {
  for (const HeadRow* r = kHeads; r->number != -1; ++r)
    if (r->number == int16_t(number) && (variant == 0xFFFF || r->variant == variant)) return r->file;
  return nullptr;
}

MODEL* Mission_GetHeadModel(uint16_t number, uint16_t variant, uint8_t bin) {
  const char* file = Mission_HeadModelFile(number, variant);
  if (!file) return nullptr;
  MODEL* m = modelFind(file, 0, true, bin);
  if (!m) m = modelFind(file, 0, false, bin);
  if (!m) refuseStart("Missing head model: %s", file);
  return m;
}

const char* Mission_GetHeroModelName(const char* base) {
  static char name[128];
  int32_t costume = int8_t((gMission >> 18) & 0xFF);
  int32_t mission = int32_t(gMission & 0xFFFF);
  const char* b = base;
  if (!b) {
    switch (mission) {
      case 1: b = "68_harek"; break;
      case 2: b = "harek2"; break;
      case 3: b = "harek3"; break;
      case 4: b = costume >= 1 && costume <= 6 ? "vharek" : "void_harek"; break;
      case 7: b = "harek7"; break;
      case 8: b = "harek8"; break;
      default: b = "harek"; break;
    }
  }
  static const char* const kPrefix[7] = {nullptr,
                                         "blue_and_gold_costume_",
                                         "ingamehomepose_tan_brown_",
                                         "ingamehomepose_tovprell_",
                                         "ingamehomepose_q7movie_",
                                         "ingamehomepose_ultimate_",
                                         "ingamehomepose_casual_"};
  if (costume >= 1 && costume <= 6) std::snprintf(name, sizeof name, "%s%s", kPrefix[costume], b);
  else std::snprintf(name, sizeof name, "%s", b);
  return name;
}

// ---------------------------------------------------------------- characters

LEVEL_OBJECT* Mission_CreateCharacter(SCENE* scene, const void* character, int32_t createFlag, MODEL* model) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t rec = missionOffsetOf(r, character);
  if (missionIndexOf(r, MT_CHARACTER, rec) < 0) return nullptr;
  gLastCharacterModel = model;
  const char* name = missionText(r, uint32_t(rec));
  int64_t type = missionPointer(r, uint32_t(rec) + 4);
  int64_t mo = missionPointer(r, uint32_t(rec) + 8);
  if (type < 0 || mo < 0) return nullptr;
  const bool player = missionU32(r, uint32_t(type) + 44) & 1;
  if (player && gPlayerSceneObject) return nullptr;  // a second player is ignored
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(r, mo));
  if (slot && *slot) {
    refuseStart("%s already created", name ? name : "?");
    return nullptr;
  }
  const char* modelName = missionText(r, uint32_t(type) + 36);
  if (!model && modelName && *modelName) {
    // A character whose model is missing is not made: the start stops with the model's name.
    model = Mission_GetModel(modelName, player ? 6 : 4, 1);
    if (!model) return nullptr;
  }
  xmathMatrix m;
  for (int k = 0; k < 16; ++k) m.m[k] = missionF32(r, uint32_t(mo) + 4 * uint32_t(k));
  int32_t room = missionI32(r, uint32_t(mo) + 64);
  LEVEL_OBJECT* o = levelObjectCreate(scene, model, &m, 0, room, player ? 1 : uint32_t(createFlag));
  if (!o) return nullptr;
  o->stateFlags |= 1u << 27;
  o->objClass = 0;
  o->collideClass |= 0x8;
  o->classDef = missionAddress(r, type);
  o->missionEntry = const_cast<void*>(character);
  o->missionObject = missionAddress(r, mo);
  if (slot) *slot = o;
  if (player) {
    gPlayerSceneObject = o->sceneObject;
    gPlayerLevelObject = o;
    gPlayerRoom = o->sceneObject ? o->sceneObject->room : room;
    gPlayerPrevRoom = int16_t(gPlayerRoom);
    gPlayerStartHeading = std::atan2(m.m[8], m.m[10]);
    gPlayerStartPosition = xmathVector{m.m[12], m.m[13], m.m[14]};
    gPlayerStartRoom = room;
    o->typeFlags |= 0x80;
    if ((gMission & 0xFFFF) == 8) gPlayerStats.missionCounter |= 1u << 17;
  } else {
    gLastCreatedCharacter = o;
    o->health = float(missionI16(r, uint32_t(type) + 8));
  }
  if (o->sceneObject) o->sceneObject->flags |= 1u << 21;
  levelObjectCreateAIBlock(o);
  // Creating the player creates the game camera, which snaps behind him.
  if (player) gameCamCreate(scene);
  if (o->ai) {
    o->ai->turnSpeedMax = 0.04f;
    o->ai->turnSpeedAccel = 0.004f;
    o->ai->fastTurnFactor = 4.5f;
    o->ai->pushRadius = 0.4f;
    o->ai->alertLevel = 1;
    o->ai->styleBytes[0] = o->ai->styleBytes[1] = 5;
    o->ai->stealthStrikeReaction = missionI16(r, uint32_t(rec) + MC_STEALTH_STRIKE_REACTION);
    o->ai->doubleStrikeReaction = missionI16(r, uint32_t(rec) + MC_DOUBLE_STRIKE_REACTION);
    stateAiResetAlertTimer(o);
  }
  soldierFightResetRepeats();
  // A character with a combat level takes its health from the level, else from its type.
  const int32_t combatLevel = strikesGetCombatLevel(o);
  o->maxHealth = combatLevel >= 0 ? float(combatLevel + 1) * 250.0f : missionF32(r, uint32_t(type) + 60);
  o->health = o->maxHealth;
  // The hero's states need his model (its claw and mount points); a player made without one
  // stands without states.
  if (player && model) controlStateInit(o, &gHarekStateDef);
  // The type's attachments (16-byte entries naming their record at offset 12), unless the
  // character's mission object suppresses them.
  if (o->ai && !(missionU32(r, uint32_t(mo) + 76) & 0x1000)) {
    const int64_t list = missionPointer(r, uint32_t(type) + 180);
    const int32_t count = missionI32(r, uint32_t(type) + 184);
    for (int32_t k = 0; list >= 0 && k < count; ++k) {
      const uint32_t entry = uint32_t(list) + 16 * uint32_t(k);
      const int64_t attachment = missionPointer(r, entry + 12);
      if (attachment < 0) continue;
      Weapon_GiveToSoldier(o, missionAddress(r, entry));
      o->ai->attachmentValue = missionU16(r, uint32_t(attachment) + 18);
    }
  }
  o->stateFlags |= 1u << 27;
  const int32_t index = missionIndexOf(r, MT_CHARACTER, rec);
  if (index >= 0 && size_t(index) < r->characterTriangle.size()) r->characterTriangle[size_t(index)] = o->floor;
  // The post-create step and the support set-up (a character's pickup kind, 255, has no row).
  levelObjectCheckRoom(o);
  placedObjectInitKind(o);
  uint16_t head = missionU16(r, uint32_t(type) + 160);
  uint16_t variant = missionU16(r, uint32_t(rec) + 36);
  if (Mission_HeadModelFile(head, variant) && !Mission_GetHeadModel(head, variant, o->sceneObject && model ? model->bin : 0)) {
    // A character whose head is missing is not made.
    if (slot) *slot = nullptr;
    if (player) {
      gPlayerSceneObject = nullptr;
      gPlayerLevelObject = nullptr;
    }
    levelObjectDestroy(o);
    return nullptr;
  }
  if ((missionU32(r, uint32_t(type) + 44) & 0x10) && o->sceneObject) o->sceneObject->flags |= 0x20;
  return o;
}

// The player, once his room stands (groups build their rooms as they load).
LEVEL_OBJECT* Mission_CreatePlayerIfRoomReady() {
  MISSION_ROOT* r = gMissionRoot;
  int64_t c = missionRecord(r, MT_CHARACTER, r ? r->playerCharacter : -1);
  if (c < 0) return nullptr;
  int64_t mo = missionPointer(r, uint32_t(c) + 8);
  if (mo < 0 || !roomGet(missionI32(r, uint32_t(mo) + 64))) return nullptr;
  return Mission_CreateCharacter(gMissionScene, missionAddress(r, c), 1, nullptr);
}

namespace {
int32_t routeIndex(const MISSION_ROOT* r, const void* route) {
  const int32_t index = missionIndexOf(r, MT_ROUTE, missionOffsetOf(r, route));
  return index >= 0 && size_t(index) < r->routeTriangle.size() ? index : -1;
}
}  // namespace

NAVI_TRIANGLE* Mission_RouteFirstTriangle(const void* route) {
  const int32_t index = routeIndex(gMissionRoot, route);
  return index < 0 ? nullptr : gMissionRoot->routeTriangle[size_t(index)];
}

void Mission_SetRouteFirstTriangle(const void* route, NAVI_TRIANGLE* triangle) {
  const int32_t index = routeIndex(gMissionRoot, route);
  if (index >= 0) gMissionRoot->routeTriangle[size_t(index)] = triangle;
}

NAVI_TRIANGLE* Mission_CharacterTriangle(const void* character) {
  MISSION_ROOT* r = gMissionRoot;
  const int32_t index = missionIndexOf(r, MT_CHARACTER, missionOffsetOf(r, character));
  return index < 0 || size_t(index) >= r->characterTriangle.size() ? nullptr : r->characterTriangle[size_t(index)];
}

void Mission_SetCharacterStartState(LEVEL_OBJECT* character) {
  if (!character || !character->ai) return;
  AI_DATA* ai = character->ai;
  if (ai->currentState || !ai->stateDef || !ai->stateDef->defaultState) return;
  const CONTROL_STATE* state = ai->stateDef->defaultState;
  // A soldier whose mission object asks for the special start takes the first state of the
  // definition of character type 10, when that one exists.
  const int64_t object = missionOffsetOf(gMissionRoot, character->missionObject);
  if (object >= 0 && (missionU32(gMissionRoot, uint32_t(object) + 76) & 0x100) && stateAiIsSoldier(character))
    if (const CONTROL_STATE_DEF* special = controlStateDefFor(10); special && special->defaultState)
      state = special->defaultState;
  controlStateSet(character, state, 0);
}

// ---------------------------------------------------------------- entries the AI reads

bool Mission_EntryPlacement(void* entry, xmathMatrix* placement, int32_t* room) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t e = missionOffsetOf(r, entry);
  int64_t mo = e < 0 ? -1 : missionPointer(r, uint32_t(e) + 8);
  if (missionIndexOf(r, MT_OBJECT, mo) < 0) return false;
  for (int k = 0; k < 16; ++k) placement->m[k] = missionF32(r, uint32_t(mo) + 4 * uint32_t(k));
  *room = missionI32(r, uint32_t(mo) + 64);
  return true;
}

LEVEL_OBJECT** Mission_EntryCreatedObject(void* entry) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t e = missionOffsetOf(r, entry);
  if (e < 0) return nullptr;
  return Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(e) + 8)));
}

void Mission_ForgetCreatedObject(LEVEL_OBJECT* object) {
  if (!object) return;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(object->missionObject);
  if (slot && *slot == object) *slot = nullptr;
}

uint8_t gChallengeStartPoints[START_POINT_COUNT] = {};

void Mission_MarkChallengeStartPoint(int32_t startPoint) {
  if (startPoint >= 0 && startPoint < START_POINT_COUNT) gChallengeStartPoints[startPoint] = 1;
}

int32_t missionDefaultStartPoint(int32_t mission) {
  return mission >= 0 && mission < FE_MISSION_NUMBERS ? gMissionStartPoints[mission] : 0;
}

// ---------------------------------------------------------------- start and unload

void Mission_Unload(int32_t full) {
  if (full) {
    gMissileModel = gMissileModel2 = gGrenadeModel = nullptr;
    executorFree(&gScriptExecutor);
    Mission_FreeRoot();
  }
  gameCamDestroy();
  roomDestroyAll();
  // The cameras' sweep and watch were this level's, and their floor triangles its rooms'.
  securityCamerasForget();
  tripwireFreePool();
  mineFreeAll();
  // The groups' bins go once nothing in the scene draws their models any more.
  if (full) Mission_UnloadAllGroupBins();
  gPlayerSceneObject = nullptr;
  gPlayerLevelObject = nullptr;
}

void missionRelease(int32_t releaseMission) { Mission_Unload(releaseMission); }

namespace {
// The on-screen timer of the start points that begin against the clock; the other start points
// of those missions leave it as it stands, every other mission puts it back to rest.
void missionStartTimer(int32_t mission, int32_t startPoint) {
  struct TimedStart {
    int32_t mission, startPoint, high, middle, low;
  };
  static const TimedStart kTimed[] = {{2, 55, 40, 20, 0}, {3, 0, 26, 13, 0}, {4, 16, 18, 8, 0}, {7, 67, 5, 48, 0}};
  for (const TimedStart& t : kTimed)
    if (t.mission == mission && t.startPoint == startPoint) {
      hudStartTimer(t.high, t.middle, t.low, 5.0f);
      return;
    }
  if (mission != 2 && mission != 3 && mission != 4 && mission != 7) hudResetTimer();
}
}  // namespace

int32_t Mission_Start(SCENE* scene, const char* name, int32_t fullLoad) {
  gMissionRefusal = nullptr;
  gMissionScene = scene;
  // The game handler entered without a mission chosen (a level started without the front end):
  // there is nothing to start and nothing damaged to refuse.
  if ((!name || !*name) && !gMissionData && (fullLoad || !gMissionRoot)) return 0;
  const uint8_t restart = gMissionRestartFlag;
  gMissionFrameCount = 0;
  gMissionLoading = 1;
  gMissionStartRunning = 1;
  gLevelSoundBank = -1;
  gSensesVision = 0.0f;
  // Invisibility outlasts a start only with the invulnerability option on.
  if (!gPlayerInvulnerable) gPlayerInvisible = 0;
  Mission_ResetStats();
  aiClearMessages();
  cogReset();
  // A new playthrough takes its game number; a held one (or a restart of it) takes its
  // progress and start point from the record. A restart with no record held keeps the live
  // values: a blank record would send the player back to start point 0 with nothing.
  if (!(gGameFlags & 0x10u) && !restart) {
    gGameNumber = gNextGameNumber;
  } else if (gGameFlags & 0x10u) {
    int32_t startPoint = gStartPoint;
    Mission_RestoreSavedState(&startPoint);
    gStartPoint = startPoint;
  }
  gPlayerSceneObject = nullptr;
  gPlayerLevelObject = nullptr;
  if (fullLoad) gIngameModelCount = 0;
  Mission_ResetLevelGroups(fullLoad);
  pickupClearCarriedBlocks();
  dcamReset();
  pickupInit(fullLoad);
  tripwireClearPool();
  mineInit();
  volumeInit();
  gobjInit();
  zoneReset();
  electricGridInit();
  freakResetModule();
  voidDroidResetModule();
  miscbossRemoteDroidClear();
  MISSION_ROOT* r = gMissionRoot;
  if (fullLoad || !r) {
    Mission_FreeRoot();
    const bool fromFile = !gMissionData;
    r = Mission_ReadDsm(name);
    if (!r) refuseStart("Level Load error");
    else executorAlloc(&gScriptExecutor);
    // The hero's bundle of this mission and costume ("data\\NAME.all"), when the data has one.
    if (r && fromFile) Mission_LoadIngameModel(Mission_GetHeroModelName(nullptr), 6);
  } else {
    gRoomLevelData = r;
    for (LEVEL_OBJECT*& made : r->created) made = nullptr;
    // Door records lose their run-time bits; the doors, lifts and walls are made again.
    doorRestartRecords(r);
    for (uint32_t i = 0; i < r->tables[MT_LEVELGROUP].count; ++i)
      r->data[r->tables[MT_LEVELGROUP].offset + 16 * i + 8] = 0;
  }
  if (r) {
    // The weapons' models from the shared effects (bin 2): the missiles' two and the grenade's.
    gMissileModel = modelFind("missile.mdl", 0, true, 2);
    gMissileModel2 = modelFind("missile2.mdl", 0, true, 2);
    gGrenadeModel = modelFind("kogrenade.mdl", 0, true, 2);
    gMissionRestartFlag = 0;
    // Route points' objects are made again by the level.
    for (uint32_t i = 0; i < r->tables[MT_ROUTE].count; ++i) {
      uint32_t route = r->tables[MT_ROUTE].offset + 28 * i;
      int64_t points = missionPointer(r, route + 4);
      for (int32_t k = 0; points >= 0 && k < missionI32(r, route + 8); ++k)
        if (LEVEL_OBJECT** s = Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(points) + 24 * k + 16))))
          *s = nullptr;
    }
    executorReset(&gScriptExecutor);
    miscAiMissionStart();
    // Boxes whose triggers report characters entering or leaving them are watched by the set
    // pieces; a box fires the triggers of its subject object.
    for (uint32_t i = 0; i < r->tables[MT_BBOX].count; ++i) {
      const uint32_t box = r->tables[MT_BBOX].offset + kMissionTables[MT_BBOX].stride * i;
      const void* subject = missionAddress(r, missionPointer(r, box));
      if (subject && (Mission_FindTrigger(subject, 35) >= 0 || Mission_FindTrigger(subject, 36) >= 0))
        miscObjectRegisterBox(missionAddress(r, box));
    }
    // The mission's particle placements (24 bytes: the system's name, the room id, the position
    // and the scale, 0 for 1.0); a name no definition has is logged and skipped.
    for (uint32_t i = 0; i < r->tables[MT_PSYS].count; ++i) {
      const uint32_t at = r->tables[MT_PSYS].offset + 24 * i;
      const char* name = missionText(r, at);
      if (!name) continue;
      const xmathVector p{missionF32(r, at + 8), missionF32(r, at + 12), missionF32(r, at + 16)};
      const float scale = missionF32(r, at + 20);
      if (!create_particle_system(name, &p, nullptr, nullptr, -1, scale > 0 ? scale : 1.0f, scene,
                                  missionI32(r, at + 4), 0))
        plat_debug_printf("Mission file references unknown psystem %s\n", name);
    }
    musicPlayKindForMission(0, -1);
    // A restart keeps the block: the triangles its routes found belong to the rooms just left.
    std::fill(r->routeTriangle.begin(), r->routeTriangle.end(), nullptr);
    gTargetSelectEnabled = 1;
    gAlarmLevel = 0;
    gStrikeTargetCount = 0;
    strikesResetFinishers();
    Mission_ResetActionPoints();
    Mission_ResetPlacedRecords();
    gHudAlarmDisplay.displayTime = 30.0f;
    gHudAlarmPulse = 0xFFFFFF;
    gHudAlarmFactor = 255;
    gSuppSpottedMusic = SUPP_SPOTTED_MUSIC{};
    WepControl_Init();
    WepTypes_Init();
    ffieldInit();
    gunClearLaserSights();
    if (r->ambient >= 0 && scene)
      lightSetAmbient(scene, missionF32(r, uint32_t(r->ambient) + 4) * 127.5f,
                      missionF32(r, uint32_t(r->ambient) + 8) * 127.5f, missionF32(r, uint32_t(r->ambient) + 12) * 127.5f);
    for (uint32_t i = 0; i < r->tables[MT_OBJECTIVE].count; ++i)
      missionPut32(r, r->tables[MT_OBJECTIVE].offset + 20 * i + 16, 0);
    dcamMeasureAllCurves();
    for (START_POINT& p : gStartPoints) p = START_POINT{};
    for (uint32_t i = 0; i < r->tables[MT_SCRIPT].count; ++i)
      if (missionU32(r, r->tables[MT_SCRIPT].offset + 12 * i + 8) & 1)
        scriptStart(&gScriptExecutor, int32_t(i), int32_t(i), nullptr, 1, 0);
    executorStepAll(&gScriptExecutor);
    int32_t sp = gStartPoint;
    if (sp >= 0 && sp < START_POINT_COUNT && gStartPoints[sp].script >= 0) {
      int64_t c = missionRecord(r, MT_CHARACTER, r->playerCharacter);
      int64_t playerObject = c < 0 ? -1 : missionPointer(r, uint32_t(c) + 8);
      // The placement record's word at offset 8 names a record laid out as a MISSION_OBJECT.
      int64_t place = gStartPoints[sp].placement;
      int64_t from = place < 0 ? -1 : missionPointer(r, uint32_t(place) + 8);
      if (playerObject >= 0 && from >= 0 && missionFits(r, uint64_t(from), 68))
        for (uint32_t k = 0; k < 17; ++k)
          missionPut32(r, uint32_t(playerObject) + 4 * k, missionU32(r, uint32_t(from) + 4 * k));
      scriptStart(&gScriptExecutor, gStartPoints[sp].script, gStartPoints[sp].script, nullptr, 1, 0);
      executorStepAll(&gScriptExecutor);
      // The start point's script makes the player in its first step.
      if (!gPlayerSceneObject) refuseStart("Player NOT Created");
    }
    if (!gMissionRefusal) {
      executorStepAll(&gScriptExecutor);
      executorStepAll(&gScriptExecutor);
      if (!gPlayerSceneObject) refuseStart("Player NOT Created");
    }
  }
  gMissionLoading = 0;
  gMissionStartRunning = 0;
  if (gMissionRefusal) {
    // Back to the front end: nothing of the damaged mission stays. Its objects go before its
    // rooms, whose portals the doors among them still hold.
    levelObjectDestroyAll();
    Mission_Unload(1);
    gGameFlags |= 0x2u;
    return 0;
  }
  aiReviveCharacter(gPlayerLevelObject);
  gMissionFrameCount = 1;
  if (r->ambient >= 0 && scene)
    lightSetAmbient(scene, missionF32(r, uint32_t(r->ambient) + 4) * 128.0f,
                    missionF32(r, uint32_t(r->ambient) + 8) * 128.0f, missionF32(r, uint32_t(r->ambient) + 12) * 128.0f);
  // Resources need no activation here: the bundle loader activates and fixes up after each load.
  gMissionFullLoad = 1;
  for (int32_t i = 0; i < gCharacterCount; ++i) Mission_SetCharacterStartState(gCharacterList[i]);
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  const bool heroStates = hero->ai && hero->ai->stateDef == &gHarekStateDef;
  if (heroStates && !(hero->stateFlags & 0x8) && !harekIsClawsExtended(hero)) harekExtendClawsAsserting(hero);
  const int32_t mission = int32_t(gMission & 0xFFFF);
  const bool costume = ((gMission >> 18) & 0xFF) != 0;
  if (mission == 1 && gStartPoint < 38 && !costume) taskAttachHelmet(hero);
  missionStartTimer(mission, gStartPoint);
  return 1;
}

// The debug option "Unlock all doors" (the GOD option of the command line, set and cleared by the
// main loop): doors open without their keys and force fields shock no one.
int32_t gUnlockAllDoors = 0;
// The level's sound bank slot: the level groups' build loads it, the mission start and the game's
// level shutdown forget it (-1 for none).
int32_t gLevelSoundBank = -1;
// Whether the shared effects bundle is in: the game's level shutdown clears it.
uint32_t gMissionEffectsLoaded = 0;
// Set while the mission start runs: level groups load synchronously meanwhile.
uint8_t gMissionLoading = 0;
// Set while the mission start runs, as character creation asks: a character made meanwhile takes
// its first state in the start's own pass over the characters, once the loading is over.
int32_t gMissionStartRunning = 0;
// The level's start-state flag, which would put a character made by the level into its start state
// a second time: no level sets it.
int32_t gLevelStartStateFlag = 0;
