// Character types and alert levels, the senses of sight and hearing, and the generic state
// callbacks of the soldier tables.
#include "ai/Stateai.h"
#include "ai/soldierFight.h"
#include "collision/bonecollide.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/placeneeds.h"
#include "render/object.h"
#include "render/xbprim.h"

// Indexed by alert level, 0 to 3. stateAiFormatAlert clamps the level before it reads here, so a
// new level needs both a name and a wider clamp.
const char* const gAlertLevelNames[4] = {"BORED", "NORMAL", "AGITATED", "HUNTING"};
// Rows are the alarm level, columns the alert level. Each entry is the fraction that
// stateAiResetAlertTimer adds to an alert time: 0.1 makes 100 into 110. That function reads the
// table only for levels from AGITATED up.
const float gAlarmTimingTable[4][9] = {
    {0, 0, 0.0f, 0.0f, 0, 0, 0, 0, 0},
    {0, 0, 0.0f, 0.0f, 0, 0, 0, 0, 0},
    {0, 0, 0.1f, 0.3f, 0, 0, 0, 0, 0},
    {0, 0, 0.1f, 0.3f, 0, 0, 0, 0, 0},
};
StateAiNameFn gStateAiCharacterName = nullptr;
// Every trigger raised here goes through this pointer by way of fire(), which does nothing while
// it is null.
StateAiTriggerFn gStateAiTrigger = Mission_FireObjectTrigger;
// While nonzero, any target with a current state counts as noisy in stateAiHearsCharacter,
// whatever that state's flags say.
int32_t gStateAiNoise = 0;

namespace {
// The cosine of about 77 degrees, used for all soldier types in place of their own type's value
// unless a mission override applies.
constexpr float kSoldierViewCosine = 0.22222222f;
// Bits 11, 18 and 28 of the current state's flags; any one of them makes a character engaged.
constexpr uint32_t kEngagedFlags = 0x10040800u;

// Reads the translation from the previous matrix buffer, so the tests built on it all see
// positions of the same frame copy. An object without a scene object yields the origin, which
// callers cannot tell from a real position.
xmathVector pos(const LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return {0, 0, 0};
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
int32_t roomOf(const LEVEL_OBJECT* o) { return o && o->sceneObject ? o->sceneObject->room : -1; }
// These are the flags of the state the character is in, not the stateFlags field of the level
// object, which other tests here read directly. No AI block or no current state reads as no flags.
uint32_t flagsA(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? uint32_t(o->ai->currentState->stateFlags) : 0;
}
LEVEL_OBJECT* hero() { return gPlayerLevelObject; }
void fire(LEVEL_OBJECT* subject, int32_t type) {
  if (gStateAiTrigger) gStateAiTrigger(subject, type);
}
bool challenge() { return (gGameFlags & GAME_FLAG_CHALLENGE) != 0; }
}  // namespace

// ---- character types and alert levels ----

const CHARACTER_TYPE* stateAiType(const LEVEL_OBJECT* c) {
  return c ? static_cast<const CHARACTER_TYPE*>(c->classDef) : nullptr;
}

// The time is the type's range for the level, shortened by skill, plus its base. With range 110,
// skill 3 and base 20 it is 110 * 8 / 11 + 20 = 100. At level 3 with alarm level 2 the table adds
// 0.3, giving 130, and challenge mode quarters that to 32.5. A level outside 0 to 3 leaves the old
// timer running.
void stateAiResetAlertTimer(LEVEL_OBJECT* c) {
  const CHARACTER_TYPE* t = stateAiType(c);
  if (!t || !c->ai) return;
  const int32_t level = c->ai->alertLevel;
  if (level < 0 || level > 3) return;
  const int32_t skill = charTypeI16(t, CT_SKILL);
  // 32-bit integer product and truncating division, as the timer has always been computed.
  const int32_t scaled = int32_t(int64_t(charTypeAlertRange(t, level)) * (11 - skill) / 11);
  float time = float(scaled + charTypeAlertBase(t, level));
  if (level >= AGITATED) {
    // Clamped because the alarm level picks a row of a four-row table.
    const int32_t alarm = gAlarmLevel < 0 ? 0 : (gAlarmLevel > 3 ? 3 : gAlarmLevel);
    time = time + time * gAlarmTimingTable[alarm][level];
    if (challenge()) time *= 0.25f;
  }
  c->ai->alertTimer = time;
}

// The level is stored before the timer is restarted, since stateAiResetAlertTimer reads it back
// from the AI block. Setting the level already held never restarts the timer, even with resetTimer
// set. Only a drop to BORED or NORMAL clears WF_ALARM_NOTED; a drop from HUNTING to AGITATED keeps
// it.
void stateAiSetAlertLevel(LEVEL_OBJECT* c, int32_t level, int32_t resetTimer) {
  if (!c || !c->ai) return;
  const int32_t old = c->ai->alertLevel;
  if (level < old && (level == BORED || level == NORMAL)) c->worldFlags &= ~WF_ALARM_NOTED;
  c->ai->alertLevel = level;
  if (level != old && resetTimer) stateAiResetAlertTimer(c);
}

// Being engaged switches off the per-character mission overrides of sight, hearing and view, so a
// fighting character falls back on the values of his type.
bool stateAiIsEngaged(LEVEL_OBJECT* c) {
  return (flagsA(c) & kEngagedFlags) != 0 || soldierFightInFightState(c);
}

float stateAiGetSightRange(LEVEL_OBJECT* c) {
  const CHARACTER_TYPE* t = stateAiType(c);
  if (!t) return 0.0f;
  if (c->missionEntry && !stateAiIsEngaged(c)) {
    const float o = recordF32(c->missionEntry, MC_SIGHT_OVERRIDE);
    // Values under 0.001 mean no override, so a zero in the mission record leaves the type's range
    // in force and cannot be used to blind a character.
    if (o >= 0.001f) return o;
  }
  return charTypeF32(t, CT_SIGHT_RANGE);
}

// The minimum of 4 applies to the type's range only. A type range of 2 becomes 4, while a mission
// override of 2 is returned as 2. A type range of 0 stays 0, and stateAiHearsCharacter then hears
// nothing.
float stateAiGetHearingRange(LEVEL_OBJECT* c) {
  const CHARACTER_TYPE* t = stateAiType(c);
  if (!t) return 0.0f;
  if (c->missionEntry && !stateAiIsEngaged(c)) {
    const float o = recordF32(c->missionEntry, MC_HEARING_OVERRIDE);
    if (o >= 0.001f) return o;
  }
  const float h = charTypeF32(t, CT_HEARING_RANGE);
  return h > 0.0f && h < 4.0f ? 4.0f : h;
}

// A larger cosine is a narrower view, so the 1.0 given without a type is the narrowest answer.
// Overrides must be above 0, which means a mission record cannot set a half-angle of 90 degrees or
// more.
float stateAiGetViewCosine(LEVEL_OBJECT* c) {
  const CHARACTER_TYPE* t = stateAiType(c);
  if (!t) return 1.0f;
  if (c->missionEntry && !stateAiIsEngaged(c)) {
    const float o = recordF32(c->missionEntry, MC_VIEW_OVERRIDE);
    if (o > 0.0f) return o;
  }
  return stateAiIsSoldier(c) ? kSoldierViewCosine : charTypeF32(t, CT_VIEW_COSINE);
}

// The type's base radius times its factor for the current alert level; a factor of 0 turns
// awareness off at that level, as stateAiIsAware needs a positive radius.
float stateAiGetAwarenessRadius(LEVEL_OBJECT* c) {
  const CHARACTER_TYPE* t = stateAiType(c);
  if (!t || !c->ai) return 0.0f;
  return charTypeF32(t, CT_AWARENESS_BASE) * charTypeLevelValue(t, c->ai->alertLevel, 0);
}

bool stateAiIsSoldier(const LEVEL_OBJECT* o) {
  const CHARACTER_TYPE* t = stateAiType(o);
  // The class is checked before the type index is read, because classDef points to a
  // CHARACTER_TYPE only for class 0; a placed object of class 1 keeps its model class there.
  if (!o || o->objClass != 0 || !t) return false;
  switch (charTypeI16(t, CT_TYPE_INDEX)) {
    case 0: case 1: case 2: case 10: case 12: case 16: case 21: case 26: return true;
    default: return false;
  }
}

// Any one of bits 2, 10, 23 or 24 of flags, or bit 8 of linkWord, makes a character inactive.
// aiCreateCharacter sets bit 10 on a character whose scene object has no model, so he is passed
// over by tests such as stateAiChooseHeardCharacter.
bool stateAiIsActive(const LEVEL_OBJECT* o) {
  return o && o->objClass == 0 && !(o->flags & 0x1000004u) && !(o->flags & 0x800400u) && !(o->linkWord & 0x100u) &&
         o->ai && o->ai->currentState;
}
bool stateAiIsInactive(const LEVEL_OBJECT* o) { return !stateAiIsActive(o); }

// Soldiers other than type 26 follow the mission number in the low 16 bits of gMission, less one
// and held to 0 to 3: mission 1 gives 0, mission 3 gives 2, mission 9 gives 3. The rest use their
// type's own level, held to the same range.
int32_t strikesGetCombatLevel(LEVEL_OBJECT* c) {
  const CHARACTER_TYPE* t = stateAiType(c);
  if (!t) return 0;
  if (stateAiIsSoldier(c) && charTypeI16(t, CT_TYPE_INDEX) != 26) {
    const int32_t level = int32_t(gMission & 0xFFFFu) - 1;
    return level < 0 ? 0 : (level > 3 ? 3 : level);
  }
  const int32_t level = charTypeI32(t, CT_COMBAT_LEVEL);
  return level >= 4 ? 3 : (level < 0 ? 0 : level);
}

// Adding a character twice is harmless: he keeps his one entry and the answer is still true. False
// means only that the list was full.
bool stateAiAddToCharacterList(LEVEL_OBJECT* c) {
  for (int32_t i = 0; i < gCharacterCount; ++i)
    if (gCharacterList[i] == c) return true;
  if (gCharacterCount >= CS_MAX_CHARACTERS) {
    std::fprintf(stderr, "**** WARNING: Character list full, character refused ****\n");
    return false;
  }
  gCharacterList[gCharacterCount++] = c;
  return true;
}

namespace {
// The static local builds the table on first use, so it does not depend on the order in which
// globals are initialised.
std::unordered_map<int32_t, std::vector<LEVEL_OBJECT*>>& roomCharacters() {
  static std::unordered_map<int32_t, std::vector<LEVEL_OBJECT*>> table;
  return table;
}
}  // namespace

// Closes the gap in place, keeping the order of the others, and nulls the freed tail. The side
// tables are keyed by address, so they must be cleared too; otherwise a later character created at
// the same address would inherit this one's sightings and targets.
void aiRemoveCharacterFromList(LEVEL_OBJECT* c) {
  int32_t n = 0;
  for (int32_t i = 0; i < gCharacterCount; ++i)
    if (gCharacterList[i] != c) gCharacterList[n++] = gCharacterList[i];
  for (int32_t i = n; i < gCharacterCount; ++i) gCharacterList[i] = nullptr;
  gCharacterCount = n;
  stateAiForget(c);
  soldierFightForget(c);
  // Nor does the streamed-room table keep a character once it is gone.
  for (auto& entry : roomCharacters()) {
    std::vector<LEVEL_OBJECT*>& v = entry.second;
    // Runs from the back because an erase shifts the later elements down, which would make a
    // forward loop skip one.
    for (size_t i = v.size(); i-- > 0;)
      if (v[i] == c) v.erase(v.begin() + long(i));
  }
}

// Null is returned when the record is missing, its room is not loaded, the list is full or the
// object could not be made with an AI block. A type index of -1 asks for the type's own index. The
// setup callback runs after typeId is set and before the state machine starts, so it may rely on
// the former but not on a current state from this definition.
LEVEL_OBJECT* aiCreateCharacter(void* mc, int32_t typeIndex, const char* model, StateAiSetupFn setup) {
  if (!mc || !Mission_CharacterRoomLoaded(mc)) return nullptr;
  // The control-state list holds every character: one more than it holds is refused here,
  // before anything of him is made.
  if (gCharacterCount >= CS_MAX_CHARACTERS) {
    std::fprintf(stderr, "**** WARNING: Character list full, character refused ****\n");
    return nullptr;
  }
  LEVEL_OBJECT* c = Mission_CreateCharacter(mc, model);
  if (!c || !c->ai) return nullptr;
  if (c->missionObject) {
    // Bits 1, 20 and 22 of the mission object's flag word (its first word).
    uint32_t flags;
    std::memcpy(&flags, c->missionObject, 4);
    flags &= ~((1u << 1) | (1u << 20) | (1u << 22));
    std::memcpy(c->missionObject, &flags, 4);
  }
  if (c->sceneObject) {
    const xmathMatrix& m = c->sceneObject->placement[gMatrixBuffer & 1];
    // Adding 40 full turns before fmod keeps the argument positive, so the heading lands in 0 to 2
    // pi. An atan2 of -pi/2 becomes 79.5 pi and then 1.5 pi. The current matrix buffer is read
    // here, not the previous one that pos() uses.
    c->ai->heading = std::fmod(std::atan2(m.m[8], m.m[10]) + 80.0f * float(M_PI), 2.0f * float(M_PI));
  }
  const CHARACTER_TYPE* t = stateAiType(c);
  if (typeIndex == -1 && t) typeIndex = charTypeI16(t, CT_TYPE_INDEX);
  if (typeIndex < -1 || typeIndex >= CS_DEF_COUNT) {
    std::fprintf(stderr, "aiCreateCharacter: type index %d refused\n", int(typeIndex));
    // An index outside the definition table is turned into -1, so the character is still created,
    // but keeps his typeId and gets no control state from here.
    typeIndex = -1;
  }
  // The character's type is the one its definition is chosen by: the checks by type read it.
  if (typeIndex >= 0) c->typeId = typeIndex;
  if (setup) setup(c);
  const CONTROL_STATE_DEF* def = typeIndex >= 0 ? controlStateDefFor(typeIndex) : nullptr;
  if (typeIndex != -1 && def) {
    controlStateInit(c, def);
    c->ai->returnState = def->returnState;
    // The return state is set first. While gMissionStartRunning is set, this call is skipped.
    if (!gMissionStartRunning) Mission_SetCharacterStartState(c);
  }
  const bool player = t && (charTypeU32(t, CT_TYPE_FLAGS) & 1u);
  // Characters whose type carries the player flag are left out here, as are definitions without a
  // default state.
  if (gLevelStartStateFlag && def && def->defaultState && !player) Mission_SetCharacterStartState(c);
  if (c->sceneObject && !c->sceneObject->model) c->flags |= 1u << 10;
  // A model without bone capsules is reported here and joins no melee or shot bone test.
  collisionBonesCheckCharacter(c);
  return c;
}

void aiAddRoomCharacter(int32_t index, LEVEL_OBJECT* c) {
  if (c) roomCharacters()[index].push_back(c);
}

// Those spared are the hero, player types, objects that are not of class 0 and characters with
// stateFlags bit 19; they stay listed under the index for the next call.
void aiDestroyRoomCharacters(int32_t index) {
  auto it = roomCharacters().find(index);
  if (it == roomCharacters().end()) return;
  // The destroys may reach this table again (a held character's own destroy): work on a copy.
  const std::vector<LEVEL_OBJECT*> listed = it->second;
  std::vector<LEVEL_OBJECT*> kept;
  for (LEVEL_OBJECT* c : listed) {
    const CHARACTER_TYPE* t = stateAiType(c);
    const bool player = c == hero() || (t && (charTypeU32(t, CT_TYPE_FLAGS) & 1u));
    if (c->objClass == 0 && !player && !(c->stateFlags & (1u << 19))) levelObjectDestroy(c);
    else kept.push_back(c);
  }
  // The list is looked up afresh by index instead of through the iterator, since the destroys
  // above may have changed the table.
  roomCharacters()[index] = kept;
}

// Only the lists are dropped; the characters themselves are not destroyed.
void aiClearRoomCharacters() { roomCharacters().clear(); }

void stateAiFormatAlert(const LEVEL_OBJECT* c, char* text, size_t size) {
  if (!text || size == 0) return;
  const int32_t level = c && c->ai ? c->ai->alertLevel : 0;
  // Only the name is clamped, the number is printed as stored: level 7 reads "HUNTING: 7".
  const int32_t name = level < 0 ? 0 : (level > 3 ? 3 : level);
  std::snprintf(text, size, "%s: %d", gAlertLevelNames[name], int(level));
}

// ---- the generic fields ----

namespace {
std::unordered_map<const LEVEL_OBJECT*, STATEAI_DATA>& dataTable() {
  static std::unordered_map<const LEVEL_OBJECT*, STATEAI_DATA> table;
  return table;
}
}  // namespace
// The first request for a character creates his entry with default values, so this never returns
// null for a non-null character. Entries of an unordered_map do not move on a rehash, so the
// pointer holds until stateAiForget erases the entry.
STATEAI_DATA* stateAiData(LEVEL_OBJECT* c) { return c ? &dataTable()[c] : nullptr; }
void stateAiForget(LEVEL_OBJECT* c) { dataTable().erase(c); }

// ---- senses ----

bool stateAiOnSlice(LEVEL_OBJECT* c) {
  // Spreads work over frames by ordinal. Normally a character's turn comes every fourth count:
  // ordinal 6 matches counters 2, 6, 10. With bit 11 in his state's flags the mask is 1 and it
  // comes every second count, so ordinal 6 matches all even counters.
  const uint32_t m = (flagsA(c) & 0x800u) ? 1u : 3u;
  return (uint32_t(c->aiOrdinal) & m) == (gSuppSliceCounter & m);
}

// Either the character's own flag blinds him, or bit 16 of the hero's aiFlags does, which affects
// only characters marked TF_CAN_BE_BLINDED.
bool stateAiIsBlinded(LEVEL_OBJECT* c) {
  if (c->stateFlags & SF_BLINDED) return true;
  const LEVEL_OBJECT* h = hero();
  return (c->typeFlags & TF_CAN_BE_BLINDED) && h && h->ai && (h->ai->aiFlags & (1u << 16));
}

// Takes a distance the caller has already measured. Closeness stands in for the view cone when
// seeing and for noise when hearing, unless bit 21 or 24 of the hero's aiFlags is set.
bool stateAiIsTouching(LEVEL_OBJECT*, float distance) {
  const LEVEL_OBJECT* h = hero();
  const uint32_t heroFlags = h && h->ai ? h->ai->aiFlags : 0;
  return distance <= 0.9f && !(heroFlags & ((1u << 21) | (1u << 24)));
}

// A world height, not an offset from the feet. The hero's comes from harekEyeHeight when that has
// an answer; otherwise it is 1.5 above the position.
float aiGetEyeHeight(LEVEL_OBJECT* c) {
  float h = 0;
  if (c == hero() && harekEyeHeight(c, &h)) return h;
  return pos(c).y + 1.5f;
}

bool stateAiIsMeleeFighter(LEVEL_OBJECT* c) {
  // A character without an AI block or a carried weapon counts as a melee fighter.
  return !c->ai || !c->ai->carriedWeapon || weaponIsMelee(c->ai->carriedWeapon);
}

// The low line also asks whether the looker can walk straight to the target, so it suits those who
// must reach him. It applies in states with any of flag bits 9, 11, 15 or 16, to type 17 outside
// its default state, and to every melee fighter.
bool stateAiUsesLowLine(LEVEL_OBJECT* c) {
  if (flagsA(c) & 0x18a00u) return true;
  const CHARACTER_TYPE* t = stateAiType(c);
  if (t && charTypeI16(t, CT_TYPE_INDEX) == 17 && c->ai && c->ai->stateDef &&
      c->ai->currentState != c->ai->stateDef->defaultState)
    return true;
  return stateAiIsMeleeFighter(c);
}

bool aiLineOfSightTest(LEVEL_OBJECT* looker, const float* from, LEVEL_OBJECT* target, LOS_SIGHT_RESULT* result,
                       int32_t heroHiddenCheck, int32_t lowLine) {
  // Lets callers pass no result. It is reset before any return, so a blocker left from an earlier
  // test is never read as this one's.
  LOS_SIGHT_RESULT local;
  LOS_SIGHT_RESULT* r = result ? result : &local;
  *r = LOS_SIGHT_RESULT{};
  r->room = int16_t(roomOf(target));
  if (!looker || !target) return false;
  float h = 0.05f;
  const CHARACTER_TYPE* t = stateAiType(looker);
  const int32_t type = t ? charTypeI16(t, CT_TYPE_INDEX) : -1;
  if (lowLine && type != 7) {
    const float d = suppApproxDistance(looker, target);
    // Within an approximate distance of 2 the line starts 0.05 above the looker's position, beyond
    // that 0.40 above it, because 0.05 is added to h below.
    h = d < 2.0f ? 0.0f : 0.35f;
    const xmathVector a = pos(looker), b = pos(target);
    xmathVector dir{b.x - a.x, 0, b.z - a.z};
    const float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    // The walk vector is flat and as long as the approximate distance: a target offset by (3, 2,
    // 4) gives a direction of (0.6, 0, 0.8) times d. The length check avoids dividing by zero when
    // the target is straight above or below.
    if (len > 0) dir = {dir.x / len * d, 0, dir.z / len * d};
    if (!aiMoveCanWalkStraight(looker, &dir)) return false;
  }
  if (type == 26) h = 0.35f;
  const xmathVector lp = pos(looker);
  xmathVector start{lp.x, lp.y + (lowLine ? h + 0.05f : 1.5f), lp.z};
  xmathVector end = pos(target);
  const xmathVector* endPoint = nullptr;
  // An end point is passed on only when the caller supplies the start; otherwise losCanSee
  // receives null for it.
  if (from) {
    start = {from[0], from[1], from[2]};
    end.y = lowLine ? end.y + h + 0.05f : aiGetEyeHeight(target);
    endPoint = &end;
  }
  if (!losCanSee(looker, target, r, h, &start, endPoint) || !r->visible) return false;
  // Hiding is a property of the hero alone, so this is asked only when he is the target.
  if (target == hero() && heroHiddenCheck && harekIsHiddenFrom(looker, false, false)) return false;
  return true;
}

// The hero's own test of whether a looker sees through his cover: without the hidden check,
// which is the question it is asked for.
bool aiLineOfSightTest(LEVEL_OBJECT* looker, LEVEL_OBJECT* target) {
  return aiLineOfSightTest(looker, nullptr, target, nullptr, 0, stateAiUsesLowLine(looker));
}

// More than a query: seeing the hero restarts the looker's alert timer, stores the sighting and
// fires triggers, while failing clears WF_HERO_IN_SIGHT. The scale stretches the sight range, so
// 0.5 halves it. The line test runs only after range and view have passed.
bool stateAiCanSeeCharacter(LEVEL_OBJECT* looker, float scale, LEVEL_OBJECT* target, int32_t withLine, float* out) {
  if (!looker || !target || stateAiIsBlinded(looker)) {
    if (looker) looker->worldFlags &= ~WF_HERO_IN_SIGHT;
    return false;
  }
  const float d = suppApproxDistance(looker, target);
  // Written before the range and view tests, so the distance is valid on a later failure too, but
  // not when the looker is blinded or someone is missing.
  if (out) *out = d;
  bool seen = d <= stateAiGetSightRange(looker) * scale;
  seen = seen && (suppIsInFieldOfView(looker, target) || stateAiIsTouching(looker, d));
  seen = seen && (!withLine || aiLineOfSightTest(looker, nullptr, target, nullptr, 1, stateAiUsesLowLine(looker)));
  seen = seen && !harekIsHiddenFrom(looker, false, false);
  if (!seen) {
    looker->worldFlags &= ~WF_HERO_IN_SIGHT;
    return false;
  }
  if (target == hero()) {
    stateAiOnHeroSeen(looker);
    stateAiRememberHeroSighting(looker);
  }
  return true;
}

bool stateAiCanSeeTarget(LEVEL_OBJECT* looker) {
  return stateAiCanSeeCharacter(looker, 1.0f, suppGetCurrentTarget(looker), 1, nullptr);
}

// Looser than stateAiCanSeeTarget: the view cone is not tested, so a target who slips behind the
// looker is not lost while in range with a clear line.
bool stateAiTargetLost(LEVEL_OBJECT* looker) {
  LEVEL_OBJECT* target = suppGetCurrentTarget(looker);
  if (!target) return true;
  if (suppApproxDistance(looker, target) > stateAiGetSightRange(looker)) return true;
  LOS_SIGHT_RESULT r;
  const bool visible = aiLineOfSightTest(looker, nullptr, target, &r, 1, stateAiUsesLowLine(looker));
  // Another character standing in the line does not lose the target. TF_LINE_BLOCKED records that
  // case, and it is cleared again when the line is clear or something else blocks it.
  if (!visible && r.blocker && r.blocker->objClass == 0) {
    looker->typeFlags |= TF_LINE_BLOCKED;
    if (target == hero()) stateAiOnHeroSeen(looker);
    return false;
  }
  if (!visible) {
    looker->typeFlags &= ~TF_LINE_BLOCKED;
    looker->worldFlags &= ~WF_HERO_IN_SIGHT;
    return true;
  }
  looker->typeFlags &= ~TF_LINE_BLOCKED;
  if (target == hero()) stateAiOnHeroSeen(looker);
  return false;
}

// Positive when the looker's top is the higher. Tops at 1.8 and 0.8 with offset 0 and distance 10
// give atan(0.1), about 0.1 radian. Distance 0 returns level instead of dividing by zero.
float stateAiPitchToTarget(LEVEL_OBJECT* looker, LEVEL_OBJECT* target, float offset) {
  const float d = suppApproxDistance(looker, target);
  if (d <= 0.0f) return 0.0f;
  return std::atan((looker->topHeight - (offset + target->topHeight)) / d);
}

bool stateAiPitchTooSteepFor(LEVEL_OBJECT* looker, bool wide) {
  LEVEL_OBJECT* target = suppGetCurrentTarget(looker);
  if (!target) return false;
  // The limits are 20 degrees when wide and 7.5 degrees otherwise, applied alike upwards and
  // downwards.
  return std::fabs(stateAiPitchToTarget(looker, target, 0.0f)) >= (wide ? 0.34906587f : 0.1308997f);
}

bool stateAiHearsCharacter(LEVEL_OBJECT* listener, LEVEL_OBJECT* target, float distance) {
  if (!listener || !target || stateAiIsBlinded(listener) || harekIsHiddenFrom(listener, true, false)) return false;
  if (!target->ai || !target->ai->currentState) return false;
  // Noise comes from bit 17 of the target's state flags, the global noise switch, or touching
  // distance; without one of these, range does not matter.
  const bool noisy = (flagsA(target) & (1u << 17)) || gStateAiNoise || stateAiIsTouching(listener, distance);
  if (!noisy) return false;
  const float range = stateAiGetHearingRange(listener);
  return range > 0.0f && distance < range;
}

bool stateAiIsAware(LEVEL_OBJECT* observer, LEVEL_OBJECT* other, float distance) {
  if (stateAiIsBlinded(observer) || harekIsHiddenFrom(observer, true, false)) return false;
  const float radius = stateAiGetAwarenessRadius(observer);
  const CHARACTER_TYPE* t = stateAiType(other);
  // The other's body radius extends the reach: radius 2 and body 0.5 sense him at 2.4 but not at
  // exactly 2.5.
  return radius > 0.0f && radius + (t ? charTypeF32(t, CT_BODY_RADIUS) : 0.0f) > distance;
}

// Stores where the hero stood at the previous matrix buffer's placement, with floor and room, so
// the looker keeps a last known place after losing sight of him. The trigger fires on every call,
// not just the first sighting.
void stateAiRememberHeroSighting(LEVEL_OBJECT* looker) {
  LEVEL_OBJECT* h = hero();
  if (!h) return;
  STATEAI_DATA* d = stateAiData(looker);
  const xmathVector p = pos(h);
  d->sightFloor = h->floor;
  d->sightPosition[0] = p.x, d->sightPosition[1] = p.y, d->sightPosition[2] = p.z;
  d->sightRoom = roomOf(h);
  d->hasSighting = true;
  looker->worldFlags |= WF_HERO_IN_SIGHT;
  looker->worldFlags &= ~WF_BIT23;
  looker->typeFlags &= ~(1u << 23);
  fire(looker, TRIGGER_CHARACTER_SEEN_PLAYER);
}

void stateAiOnHeroSeen(LEVEL_OBJECT* looker) {
  stateAiResetAlertTimer(looker);
  // Only soldiers raise the detection trigger, whose subject is the hero, and alert the mission;
  // other types just restart their timer and remember the sighting.
  if (stateAiIsSoldier(looker)) {
    fire(hero(), TRIGGER_PLAYER_DETECTED);
    Mission_AlertCharacter(looker, 0);
  }
  stateAiRememberHeroSighting(looker);
}

// Picks the nearest active character of another type. On success it sets both the chosen target
// and lastAttacker; on failure the earlier choice is left as it was.
bool stateAiChooseHeardCharacter(LEVEL_OBJECT* chooser) {
  const CHARACTER_TYPE* own = stateAiType(chooser);
  const int32_t ownIndex = own ? charTypeI16(own, CT_TYPE_INDEX) : -1;
  const float range = stateAiGetHearingRange(chooser);
  LEVEL_OBJECT* best = nullptr;
  float bestD = 0;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* o = gCharacterList[i];
    if (!o || o == chooser || !stateAiIsActive(o)) continue;
    const CHARACTER_TYPE* t = stateAiType(o);
    if (t && charTypeI16(t, CT_TYPE_INDEX) == ownIndex) continue;
    const bool isHero = o == hero();
    if (isHero && (chooser->stateFlags & (1u << 19))) continue;
    if (isHero && (chooser->stateFlags & (1u << 23))) continue;
    if (o->grabLink) continue;
    const float d = suppApproxDistance(chooser, o);
    // The hero is heard over the full range, others only within three tenths of it. With range 10
    // the hero counts at exactly 10, another character at 2.9 but not at 3.
    if (isHero ? d > range : d >= 0.3f * range) continue;
    // The strict comparison lets the earlier list entry win a tie.
    if (!best || d < bestD) best = o, bestD = d;
  }
  if (!best) return false;
  stateAiData(chooser)->chosen = best;
  if (chooser->ai) chooser->ai->lastAttacker = best;
  return true;
}

// ---- debug drawing ----

void aiDrawCircle(const xmathVector* centre, float radius, uint32_t colour) {
  if (!centre) return;
  const float y = centre->y + 0.75f;
  float a = -3.1415927f;
  xmathVector from{centre->x + radius * std::sin(a), y, centre->z + radius * std::cos(a)};
  for (int32_t i = 0; i < 16; ++i) {
    // Sixteen steps of pi/8 starting at -pi make one full turn, so the last segment closes the
    // circle.
    a += 0.3926991f;
    const xmathVector to{centre->x + radius * std::sin(a), y, centre->z + radius * std::cos(a)};
    add_prim_3d_line(&from, &to, colour);
    from = to;
  }
}

void stateAiSetScriptTarget(LEVEL_OBJECT* c, LEVEL_OBJECT* target, const void* record) {
  STATEAI_DATA* d = c ? stateAiData(c) : nullptr;
  if (!d) return;
  d->scriptTarget = target;
  // A live target's own record replaces the one passed in. With a null target the given record is
  // kept, so a spot can be set without a character; null for both clears the script target.
  d->scriptTargetRecord = target ? target->missionObject : record;
}

// A character aiming at the script's target: typeFlags bit 22 with a scripted target set.
int32_t stateAiIsScriptTarget(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!c || !(c->typeFlags & (1u << 22))) return 0;
  const STATEAI_DATA* d = stateAiData(c);
  return d && (d->scriptTarget || d->scriptTargetRecord) ? 1 : 0;
}

// The character is put at the placement of its scripted target's record (a MISSION_OBJECT: the
// translation at 48, the room at 64); a target without a record of the mission leaves him.
int32_t stateAiPlaceAtScriptSpot(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  const STATEAI_DATA* d = c ? stateAiData(c) : nullptr;
  const int64_t at = d ? missionOffsetOf(gMissionRoot, d->scriptTargetRecord) : -1;
  // 68 bytes reach to the end of the four-byte room at 64. A record pointer outside the mission
  // block gives a negative offset and is refused as well.
  if (at < 0 || !missionFits(gMissionRoot, uint64_t(at), 68)) return 0;
  const uint32_t o = uint32_t(at);
  const xmathVector p{missionF32(gMissionRoot, o + 48), missionF32(gMissionRoot, o + 52), missionF32(gMissionRoot, o + 56)};
  // Checked before the teleport, so a bad record leaves the character where he is.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
  levelObjectTeleport(c, missionI32(gMissionRoot, o + 64), &p);
  return 1;
}

uint32_t gAiDebugPathSwitch = 0;

void aiDrawPathDebug(const PATH_RESULT* path) {
  if (!gAiDebugPathSwitch || !path || !path->points || path->count <= 0) return;
  // Starts at 1 because each line joins a point to the one before it; a path of one point draws
  // nothing.
  for (int32_t i = 1; i < path->count; ++i) {
    const xmathVector& a = path->points[i - 1].position;
    const xmathVector& b = path->points[i].position;
    const xmathVector from{a.x, a.y + 1.0f, a.z}, to{b.x, b.y + 1.0f, b.z};
    add_prim_3d_line(&from, &to, 0xFF0000u);
  }
}

// The view cone of a character a camera sees (never the hero's): its sight range and view cosine
// from the eye frame, raised by 0.75, queued for the rooms' cone pass of this frame. The frames
// live here until that pass, one per place in its queue.
// A placed object's cone comes from its model class: the view cosine at 76 and the range at 80.
constexpr uint32_t MODEL_CLASS_CONE_COSINE = 76, MODEL_CLASS_CONE_RANGE = 80;
void aiDrawViewCone(LEVEL_OBJECT* c) {
  if (!c || c == hero() || !c->sceneObject || !c->sceneObject->seenByCameras) return;
  float cosine = 0, range = 0;
  if (c->objClass == 0) {
    if (!stateAiType(c)) return;
    cosine = stateAiGetViewCosine(c);
    range = stateAiGetSightRange(c);
  } else {
    if (c->objClass != 1 || !c->classDef) return;
    const uint8_t* k = static_cast<const uint8_t*>(c->classDef);
    std::memcpy(&cosine, k + MODEL_CLASS_CONE_COSINE, sizeof cosine);
    std::memcpy(&range, k + MODEL_CLASS_CONE_RANGE, sizeof range);
    // Written as a negated comparison so that a NaN range is rejected too.
    if (!(range > 0) || !std::isfinite(range) || !std::isfinite(cosine)) return;
  }
  static xmathMatrix frames[16];
  static uint32_t next = 0;
  // The queue is handed the address, so the frame must outlive this call. The index wraps at 16,
  // and a seventeenth cone reuses the first frame.
  xmathMatrix& m = frames[next++ & 15u];
  m = c->sceneObject->placement[gPrevMatrixBuffer & 1];
  m.m[13] += 0.75f;
  // Maps the cosine to a fraction from 0 for 1.0 to 1 for -1.0; a soldier's 0.2222 becomes about
  // 0.389.
  roomQueueViewConeDraw(&m, (1.0f - cosine) * 0.5f, range, 1.0f);
}

// ---- what the game flow and the hero's lock-on ask ----

// Locked in a fight: another character holds this one in a grab (the grab links the two and the
// holder's AI block names whom it holds). Nobody heals while held.
bool stateAiIsFightLocked(LEVEL_OBJECT* c) {
  if (!c || !c->ai) return false;
  LEVEL_OBJECT* holder = c->grabLink;
  // Both ends must agree: a grab link whose holder does not name this character as held does not
  // count.
  return holder && holder != c && holder->ai && holder->ai->holding == c;
}
// The soldiers' state tables hold no surrender state, so no character is ever in one and the
// lock-on never refuses a candidate for it.
bool stateAiInSurrender(LEVEL_OBJECT*) { return false; }
// A live soldier: of a soldier type, active (in play, not hidden, carried or destroyed, with a
// current state) and not dead.
bool stateAiIsLiveSoldier(LEVEL_OBJECT* c) {
  return c && c->ai && stateAiIsSoldier(c) && stateAiIsActive(c) && c->health > 0;
}

// ---- the watched placed objects ----
namespace {
// Each slot keeps the object and the serial it had when it was listed: a destroyed object (serial
// 0) or a pool slot made into another object frees the slot.
struct WatchedSlot {
  LEVEL_OBJECT* object = nullptr;
  uint16_t serial = 0;
};
WatchedSlot gWatchedPlaced[STATEAI_WATCHED_MAX];
// The serial exposes a reused pool slot: listed at serial 12 and now 13, the entry counts as free
// although the pointer still matches.
bool slotTaken(const WatchedSlot& w) { return w.object && w.serial != 0 && w.object->serial == w.serial; }
}  // namespace

void stateAiWatchPlacedObject(LEVEL_OBJECT* o) {
  if (!o || o->serial == 0) return;
  WatchedSlot* free = nullptr;
  // The whole array is scanned before writing, since the object may already be listed after the
  // first free slot.
  for (WatchedSlot& w : gWatchedPlaced) {
    if (slotTaken(w)) {
      if (w.object == o) return;  // listed already
    } else if (!free) {
      free = &w;
    }
  }
  if (free) *free = {o, o->serial};  // with all eight taken nothing is listed
}

// Returns the full count even when fewer fit: with five listed and capacity 2, two are written and
// 5 is returned. A null array just counts.
int32_t stateAiWatchedPlacedObjects(LEVEL_OBJECT** out, int32_t capacity) {
  int32_t n = 0;
  for (const WatchedSlot& w : gWatchedPlaced)
    if (slotTaken(w)) {
      if (out && n < capacity) out[n] = w.object;
      ++n;
    }
  return n;
}
