// The mission's alarm level, the alerts of characters, zones of rooms and groups, investigation
// of a point and the two action-point lists.
#include "level/guns.h"
#include "level/missionalarm.h"
#include "collision/roomneeds.h"

#include <cstring>
#include <span>
#include <vector>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/AISTRUCT.h"
#include "ai/harek.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "ai/stateaineeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "frontend/hud.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/missionneeds.h"
#include "core/useful.h"

namespace {
// The characters the control-state list holds now: the slots past its count are not theirs.
std::span<LEVEL_OBJECT* const> listedCharacters() {
  // The count is fixed when a loop starts. A count below zero gives an empty span, because
  // converting it to size_t would make a huge length.
  return {gCharacterList, size_t(gCharacterCount > 0 ? gCharacterCount : 0)};
}
}  // namespace

extern const CONTROL_STATE aiState086;  // runs to the nearest alarm point
extern const CONTROL_STATE aiState222;  // runs to an action point

int32_t gAlarmLevel = 0;
uint32_t gAlarmStartFrame = 0;

namespace {
constexpr int32_t kTriggerRedAlert = 30;
constexpr int32_t kTriggerGlassSmashed = 46;
// Set when Mission_AlertCharacter turns a character down. The room and point sweeps then skip that
// character until Mission_ResetAlarm clears the bit.
constexpr uint32_t kWorldRefused = 1u << 13;
constexpr uint32_t kWorldInvestigate = 1u << 15;
constexpr uint32_t kWorldHunter = 1u << 16;
constexpr uint32_t kWorldSecondList = 1u << 19;
// Tells a point handed out through a group from one the character was given alone: the single
// order clears it, the group order sets it.
constexpr uint32_t kWorldGroupOrder = 1u << 23;
constexpr uint32_t kTypeAlerted = 1u << 18;
constexpr uint16_t kRoomAlerted = 0x0800;

LEVEL_OBJECT* hero() { return gPlayerLevelObject; }

// Reads the translation out of the placement selected by gPrevMatrixBuffer, while the gun zone
// search reads the one of gMatrixBuffer. The object must have a scene object.
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}

// Turns a pointer into a block offset, so that missionIndexOf can check that it really is a record
// of the expected table before any field is read.
int64_t offsetOf(const void* p) { return missionOffsetOf(gMissionRoot, p); }

// A group's members, read through the checked view: count and member array offset.
bool groupMembers(const void* group, int32_t* count, int64_t* members) {
  // False means the pointer is no group record. A real group with an empty or ill-fitting member
  // array still answers true, with the count set to 0, so loops over it simply do not run.
  MISSION_ROOT* r = gMissionRoot;
  const int64_t g = offsetOf(group);
  if (!r || missionIndexOf(r, MT_CHARGROUP, g) < 0) return false;
  *count = missionI32(r, uint32_t(g) + 8);
  *members = missionPointer(r, uint32_t(g) + 4);
  // A member takes 8 bytes, so 3 members need 24 bytes inside the block. The product is formed in
  // 64 bits, so a large count cannot wrap round and pass the check.
  if (*count <= 0 || *members < 0 || !missionFits(r, uint64_t(*members), uint64_t(*count) * 8)) *count = 0;
  return true;
}

bool inFightState(const LEVEL_OBJECT* c) { return soldierFightIsInFightState(c); }

const char* zoneNameOf(int32_t roomId) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionRecord(r, MT_ROOM, roomId);
  return rec < 0 ? nullptr : missionText(r, uint32_t(rec) + 84);
}

// Rooms without a scene object are left out. Mission_AlertRoom ends with this, so alerting a
// single room flags all the built ones.
void markBuiltRooms() {
  for (int32_t i = 0; gRoomTable && i < gRoomCount; ++i)
    if (gRoomTable[i] && gRoomTable[i]->sceneObject) gRoomTable[i]->flags |= kRoomAlerted;
}

// The mission character that holds entries (offsets 28 and 32 of MISSION_CHARACTER); the action
// point slots are links written at run time, kept beside the block.
struct HeldPoints {
  const void* character;
  void* entries[2];
};
// The list is searched by the character's address in the mission block, so its entries mean
// nothing once another mission's data is loaded.
std::vector<HeldPoints>& held() {
  static std::vector<HeldPoints> h;
  return h;
}
// Finds the character's slot, or adds one filled from the links in the block. The pointer goes
// into a vector: a later call that adds another character may move the storage, so use it at once.
// The list must be 0 or 1, which is not tested here.
void** heldSlot(const void* missionCharacter, int32_t list) {
  for (HeldPoints& h : held())
    if (h.character == missionCharacter) return &h.entries[list];
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = offsetOf(missionCharacter);
  void* first = at < 0 ? nullptr : missionAddress(r, missionPointer(r, uint32_t(at) + 28));
  void* second = at < 0 ? nullptr : missionAddress(r, missionPointer(r, uint32_t(at) + 32));
  held().push_back({missionCharacter, {first, second}});
  return &held().back().entries[list];
}
// The holder of an entry: its second word, a MISSION_CHARACTER; the run-time holder lives beside.
struct EntryHolder {
  const void* entry;
  const void* holder;
};
std::vector<EntryHolder>& holders() {
  static std::vector<EntryHolder> h;
  return h;
}
// Works like heldSlot: the first request copies the holder from the block, and later changes touch
// only this copy. The entry must lie in the mission block, since its offset is used without a
// test.
const void** holderSlot(const void* entry) {
  for (EntryHolder& e : holders())
    if (e.entry == entry) return &e.holder;
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = offsetOf(entry);
  holders().push_back({entry, missionAddress(r, missionPointer(r, uint32_t(at) + 4))});
  return &holders().back().holder;
}

// A point counts as offered when its word at 12 is nonzero and its link at 8 leads to an MT_OBJECT
// record, whose floats at 48, 52 and 56 are the position. The output is written only on success.
bool pointOffered(int64_t pointRecord, xmathVector* where) {
  MISSION_ROOT* r = gMissionRoot;
  if (pointRecord < 0 || !missionFits(r, uint64_t(pointRecord), 16)) return false;
  if (missionU32(r, uint32_t(pointRecord) + 12) == 0) return false;
  const int64_t mo = missionPointer(r, uint32_t(pointRecord) + 8);
  if (missionIndexOf(r, MT_OBJECT, mo) < 0) return false;
  *where = {missionF32(r, uint32_t(mo) + 48), missionF32(r, uint32_t(mo) + 52), missionF32(r, uint32_t(mo) + 56)};
  return true;
}
}  // namespace

// Both lists go together because Mission_FindNearestPoint checks one against the other. Afterwards
// the slots are filled again from the block on first use.
void Mission_ResetActionPoints() {
  held().clear();
  holders().clear();
}

void* Mission_HeldActionPoint(LEVEL_OBJECT* c, int32_t list) {
  if (!c || !c->missionEntry || (list != 0 && list != 1)) return nullptr;
  // heldSlot would add a slot for whatever pointer it gets, so only records of the character table
  // pass.
  if (missionIndexOf(gMissionRoot, MT_CHARACTER, offsetOf(c->missionEntry)) < 0) return nullptr;
  return *heldSlot(c->missionEntry, list);
}

int32_t Mission_GroupMemberCount(const void* group) {
  int32_t n = 0;
  int64_t m = -1;
  return groupMembers(group, &n, &m) ? n : 0;
}

// The member link is the first word of an 8-byte entry and the taken word the second: index 2
// reads its link at byte 16 and its taken word at byte 20. The taken pointer is left alone on
// failure, so callers set it to null first.
void* Mission_GroupMember(const void* group, int32_t index, uint32_t** taken) {
  int32_t n = 0;
  int64_t m = -1;
  if (!groupMembers(group, &n, &m) || index < 0 || index >= n) return nullptr;
  MISSION_ROOT* r = gMissionRoot;
  const uint32_t at = uint32_t(m) + 8 * uint32_t(index);
  if (taken) *taken = reinterpret_cast<uint32_t*>(missionAddress(r, at + 4));
  return missionAddress(r, missionPointer(r, at));
}

// Goes from the mission record through its link at byte 8 to the slot of the created object. Null
// covers a foreign pointer as well as a character that has no object at present.
LEVEL_OBJECT* Mission_CharacterObject(const void* missionCharacter) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = offsetOf(missionCharacter);
  if (!r || missionIndexOf(r, MT_CHARACTER, rec) < 0) return nullptr;
  LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(rec) + 8)));
  return slot ? *slot : nullptr;
}

int32_t Mission_IsCharacterAlerted(LEVEL_OBJECT* c) { return c && (c->typeFlags & kTypeAlerted) ? 1 : 0; }

// Answers 1 only when the new level is above the old one, but an equal or lower level is stored
// too. In mission 7 nothing changes at all.
int32_t Mission_SetAlarmLevel(LEVEL_OBJECT* source, int32_t level, const void* group, int32_t zoneRoom) {
  // Compared before anything else, since gAlarmLevel is overwritten at the end.
  const int32_t raised = level > gAlarmLevel ? 1 : 0;
  if ((gMission & 0xFFFFu) == 7) return 0;
  gAlarmStartFrame = gMissionFrameCount;
  gAlarmFlashFinished = 0;
  // By this point the flash has already been restarted. A source with this bit therefore renews
  // the flash but changes neither the level nor the HUD time.
  if (source && (source->stateFlags & (1u << 19))) return 0;
  gHudAlarmDisplay.displayTime = 30.0f;
  // Runs on every call with level 3, even when the level already was 3, so a repeated red alert
  // reaches the group and the zone again.
  if (level == 3) {
    if (group) Mission_AlertGroup(group);
    if (zoneRoom != -1) Mission_AlertRoomZone(zoneRoom);
    gunActivateAll();
    if (hero()) Mission_FireObjectTrigger(hero(), kTriggerRedAlert);
    harekBlowCover();
  }
  // Stored after the alerts on purpose of order: Mission_AlertCharacter tests for level 0. On a
  // step from 0 to 3, the characters alerted above still see 0 and may run to an alarm point;
  // stored earlier, none of them would.
  gAlarmLevel = level;
  return raised;
}

void Mission_ResetAlarm() {
  gAlarmLevel = 0;
  for (LEVEL_OBJECT* c : listedCharacters()) {
    if (!c) continue;
    // Characters with bit 24 keep their world flags, among them the refusal and investigation
    // marks, but still lose the alerted mark and their alarm word below.
    if (!(c->flags & (1u << 24)))
      c->worldFlags &= ~((1u << 13) | (1u << 15) | (1u << 18) | (1u << 19) | (1u << 21) | (1u << 23));
    c->typeFlags &= ~kTypeAlerted;
    if (c->ai) stateAiData(c)->alarmWord = 0;
  }
  for (int32_t i = 0; gRoomTable && i < gRoomCount; ++i)
    if (gRoomTable[i] && gRoomTable[i]->sceneObject) gRoomTable[i]->flags &= uint16_t(~kRoomAlerted);
}

// Answers 1 when the character accepts the alert. With act 0 it is only marked as alerted and its
// timer reset; with act 1 it may also be put into a new control state.
int32_t Mission_AlertCharacter(LEVEL_OBJECT* c, int32_t act) {
  if (!c) return 0;
  const bool accepts = !inFightState(c) && stateAiIsSoldier(c) && c->ai && c->ai->currentState &&
                       !(c->ai->currentState->stateFlags & 1u) && !(Mission_ObjectFlags(c) & 0x10000u) &&
                       !(c->extraFlags & 1u) && !(c->stateFlags & (1u << 23));
  // A refusal leaves traces: the flag takes the character out of later room and point sweeps, and
  // the alarm response is set to 2 when it has an AI.
  if (!accepts) {
    c->worldFlags |= kWorldRefused;
    if (c->ai) stateAiData(c)->alarmResponse = 2;
    return 0;
  }
  // Such a character is still marked as alerted below, but is not sent running to a point.
  const bool meleeIdle = stateAiIsMelee(c, nullptr) && !inFightState(c);
  if (act && !meleeIdle) {
    // The run to the alarm point needs three things: no alarm point active, alarm level 0 and
    // object flag 0x10. Everyone else goes to an action point, unless already engaged.
    if (!gActiveAlarmPoint && gAlarmLevel == 0 && (Mission_ObjectFlags(c) & 0x10u))
      controlStateSet(c, &aiState086, 2);
    else if (!stateAiIsEngaged(c))
      controlStateSet(c, &aiState222, 2);
  }
  c->typeFlags |= kTypeAlerted;
  stateAiResetAlertTimer(c);
  return 1;
}

int32_t Mission_AlertGroup(const void* group) {
  int32_t n = 0, count = 0;
  int64_t m = -1;
  if (!groupMembers(group, &n, &m)) return 0;
  for (int32_t i = 0; i < n; ++i) {
    LEVEL_OBJECT* o = Mission_CharacterObject(Mission_GroupMember(group, i, nullptr));
    // The hero may be a group member and is passed over. Only members that accept are counted, and
    // the refusal mark is not tested here, so a member that refused before is asked again.
    if (o && stateAiIsActive(o) && o != hero() && Mission_AlertCharacter(o, 1)) ++count;
  }
  return count;
}

// Room -1 stands for all rooms and skips the test for a built room. Any other room must have its
// scene object, or the answer is 0 and no flag changes.
int32_t Mission_AlertRoom(int32_t roomId) {
  if (roomId != -1) {
    ROOM* room = roomGet(roomId);
    if (!room || !room->sceneObject) return 0;
    room->flags |= kRoomAlerted;
  }
  int32_t count = 0;
  for (LEVEL_OBJECT* c : listedCharacters()) {
    if (!c || (roomId != -1 && levelObjectRoom(c) != roomId)) continue;
    if (!stateAiIsActive(c) || (c->worldFlags & kWorldRefused)) continue;
    if (Mission_AlertCharacter(c, 1)) ++count;
  }
  markBuiltRooms();
  return count;
}

// Names must match exactly, including case. Each room of the zone is alerted in turn, and rooms
// not built add 0 to the total.
int32_t Mission_AlertZoneByName(const char* name) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || !name) return 0;
  int32_t total = 0;
  for (uint32_t i = 0; i < r->tables[MT_ROOM].count; ++i) {
    const char* zone = zoneNameOf(int32_t(i));
    if (zone && std::strcmp(zone, name) == 0) total += Mission_AlertRoom(int32_t(i));
  }
  return total;
}

const char* Mission_GetRoomZoneName(int32_t roomId) { return roomId == -1 ? nullptr : zoneNameOf(roomId); }

// A room without a zone name alerts nobody, not even the characters inside that room.
int32_t Mission_AlertRoomZone(int32_t roomId) {
  const char* zone = Mission_GetRoomZoneName(roomId);
  return zone ? Mission_AlertZoneByName(zone) : 0;
}

// The answer tells whether the check ran, not whether anyone heard: it is 0 only under the
// director camera.
uint32_t Mission_AlertCharactersNearHero(LEVEL_OBJECT* source) {
  if (gDirectorCamActive) return 0;
  for (LEVEL_OBJECT* c : listedCharacters()) {
    if (!c || c->objClass != 0 || (c->flags & 0x1000004u) || (c->flags & 0x400u) || c == source) continue;
    if ((c->linkWord & LOBJ_LINK_DESTROYED) || !c->ai || !c->ai->currentState) continue;
    // With act 0 the listeners are marked as alerted but keep their control state.
    if (stateAiTargetInHearing(c, nullptr)) Mission_AlertCharacter(c, 0);
  }
  return 1;
}

int32_t Mission_AlertCharactersNearPoint(const xmathVector* point, float radius) {
  if (!point) return 0;
  int32_t count = 0;
  for (LEVEL_OBJECT* c : listedCharacters()) {
    if (!c || c == hero() || !stateAiIsActive(c) || (c->worldFlags & kWorldRefused)) continue;
    const xmathVector p = positionOf(c);
    if (suppApproxPointDistance(&p, point) > radius) continue;
    // The result is not looked at, so the count covers every character tried within the radius,
    // including those that refuse. Mission_AlertRoom counts only acceptances.
    Mission_AlertCharacter(c, 1);
    ++count;
  }
  return count;
}

int32_t Mission_AlertCharactersToNoise(const xmathVector* point, LEVEL_OBJECT* source, int32_t room,
                                       NAVI_TRIANGLE* triangle) {
  if (!point) return 0;
  int32_t count = 0;
  for (LEVEL_OBJECT* c : listedCharacters()) {
    // The mask holds bits 15 and 20. Bit 15 is kWorldInvestigate, so a character already sent to a
    // point keeps it and is not drawn away by a new noise.
    if (!c || !stateAiIsActive(c) || (c->worldFlags & 0x108000u) || c == hero() || c == source) continue;
    if (Mission_HasTrigger(c, kTriggerGlassSmashed, 0)) continue;
    const xmathVector p = positionOf(c);
    // The limit is each listener's own hearing range, so of two characters equally far away one
    // may react and the other not. A distance equal to the range still counts as heard.
    if (stateAiGetHearingRange(c) < suppApproxPointDistance(&p, point)) continue;
    Mission_SetCharacterInvestigatePoint(c, point, room, triangle);
    ++count;
  }
  return count;
}

void Mission_SetCharacterInvestigatePoint(LEVEL_OBJECT* c, const xmathVector* point, int32_t room,
                                          NAVI_TRIANGLE* triangle) {
  if (!c || !point || stateAiIsBlinded(c)) return;
  c->worldFlags |= kWorldInvestigate;
  STATEAI_DATA* d = stateAiData(c);
  d->sightPosition[0] = point->x, d->sightPosition[1] = point->y, d->sightPosition[2] = point->z;
  d->sightFloor = triangle;
  d->sightRoom = room;
  d->hasSighting = true;
  // A point given directly replaces a group's order. Mission_SendGroupToInvestigate therefore has
  // to set this bit after its call here.
  c->worldFlags &= ~kWorldGroupOrder;
}

void Mission_SendGroupToInvestigate(const void* group, const xmathVector* point, int32_t room,
                                    NAVI_TRIANGLE* triangle) {
  const int32_t n = Mission_GroupMemberCount(group);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t* taken = nullptr;
    void* member = Mission_GroupMember(group, i, &taken);
    // Members whose taken word is nonzero are left out of the order.
    if (taken && *taken) continue;
    LEVEL_OBJECT* o = Mission_CharacterObject(member);
    if (!o) continue;
    Mission_SetCharacterInvestigatePoint(o, point, room, triangle);
    // Must follow the call above, which clears this very bit.
    o->worldFlags |= kWorldGroupOrder;
  }
}

// Only the first listed character with the hero in sight range is considered. When
// stateAiNotManyHunting turns it down, the search ends without a hunter instead of trying the next
// one.
void Mission_PickHunter() {
  LEVEL_OBJECT* h = hero();
  if (!h) return;
  for (LEVEL_OBJECT* c : listedCharacters()) {
    if (!c || c == h || !stateAiIsActive(c)) continue;
    if (stateAiGetSightRange(c) < suppApproxDistance(c, h)) continue;
    if (stateAiNotManyHunting(c, 0)) c->worldFlags |= kWorldHunter;
    return;
  }
}

LEVEL_OBJECT* Mission_FindNearestCharacterOfType(LEVEL_OBJECT* from, int32_t typeIndex) {
  if (!from || !from->sceneObject) return nullptr;
  LEVEL_OBJECT* best = nullptr;
  float bound = 999999.9f;
  const xmathVector f = positionOf(from);
  for (LEVEL_OBJECT* c : listedCharacters()) {
    if (!c || c == from || c->objClass != 0 || (c->flags & 0x1000004u) || (c->flags & 0x400u)) continue;
    if ((c->linkWord & LOBJ_LINK_DESTROYED) || !c->ai || !c->ai->currentState) continue;
    const CHARACTER_TYPE* t = stateAiType(c);
    if (!t || charTypeI16(t, CT_TYPE_INDEX) != typeIndex) continue;
    const xmathVector p = positionOf(c);
    const float d = vector_distance(p, f);
    // The strict comparison keeps the earlier character on a tie, and one at 999999.9 or farther
    // is never chosen.
    if (d < bound) bound = d, best = c;
  }
  return best;
}

// Returns an entry of the chosen list, or null. It may release entries whose holder let go of
// them, but does not record the character as the new holder.
void* Mission_FindNearestPoint(LEVEL_OBJECT* c, int32_t list, void* current) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || !c || !c->sceneObject || (list != 0 && list != 1)) return nullptr;
  const MISSION_TABLE_ID table = list == 0 ? MT_ACTION1 : MT_ACTION2;
  xmathVector where;
  // A current point that is still offered is kept straight away, without the distance limit or a
  // look at nearer ones, so a character does not hop between points.
  if (current && missionIndexOf(r, table, offsetOf(current)) >= 0 &&
      pointOffered(missionPointer(r, uint32_t(offsetOf(current))), &where))
    return current;
  const xmathVector me = positionOf(c);
  void* best = nullptr;
  float bestDistance = 0;
  for (uint32_t i = 0; i < r->tables[table].count; ++i) {
    const uint32_t at = r->tables[table].offset + 8 * i;
    void* entry = missionAddress(r, at);
    const void** holder = holderSlot(entry);
    if (*holder) {
      void** first = heldSlot(*holder, 0);
      void** second = heldSlot(*holder, 1);
      // A holder keeps an entry while one of its two slots names it, or while its control state
      // has bit 28. Otherwise the link is stale and is cleared, and the entry can be chosen in
      // this same pass.
      if (*first != entry && *second != entry) {
        LEVEL_OBJECT* o = Mission_CharacterObject(*holder);
        const bool holding = o && o->ai && o->ai->currentState && (o->ai->currentState->stateFlags & 0x10000000u);
        if (!holding) {
          if (o && o->ai) stateAiData(o)->actionPoint = nullptr;
          *holder = nullptr;
        }
      }
    }
    if (*holder) continue;
    if (!pointOffered(missionPointer(r, at), &where)) continue;
    const float d = suppApproxPointDistance(&where, &me);
    // Exactly 25 is still allowed. With free points at 30, 12 and 8, the first is dropped, the
    // second becomes the best and the third replaces it.
    if (d > 25.0f) continue;
    // The test for no best entry lets the first candidate in; against the starting distance of 0
    // none would ever be nearer.
    if (!best || d < bestDistance) best = entry, bestDistance = d;
  }
  return best;
}

void* Mission_ClaimNearestActionPoint(LEVEL_OBJECT* c) {
  if (!c) return nullptr;
  const void* mc = c->missionEntry;
  void* a = Mission_FindNearestPoint(c, 0, mc ? *heldSlot(mc, 0) : nullptr);
  void* b = Mission_FindNearestPoint(c, 1, mc ? *heldSlot(mc, 1) : nullptr);
  // Object flag 0x40 puts the second list first, as long as world flag 18 is clear. Otherwise the
  // second list serves only when the first has nothing.
  if (b && (Mission_ObjectFlags(c) & 0x40u) && !(c->worldFlags & (1u << 18))) {
    // Records which list the returned entry came from. When the first list supplies it, the flag
    // stays as it was.
    c->worldFlags |= kWorldSecondList;
    return b;
  }
  if (a) return a;
  if (b) {
    c->worldFlags |= kWorldSecondList;
    return b;
  }
  return nullptr;
}

// ---------------------------------------------------------------- gun zones

#include "collision/collision.h"

namespace {
// The gun-zone records of a room: block offset of the first and their count (0 when none fit).
uint32_t gunZonesOf(int32_t roomId, uint32_t* first) {
  // A zone record takes 100 bytes, so 3 zones must have 300 bytes in the block. On 0 the offset is
  // not written, which is fine for callers that only use it inside a loop over the count.
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t room = missionRecord(r, MT_ROOM, roomId);
  if (room < 0) return 0;
  const int64_t zones = missionPointer(r, uint32_t(room) + 44);
  const int32_t n = missionI32(r, uint32_t(room) + 48);
  if (zones < 0 || n <= 0 || !missionFits(r, uint64_t(zones), uint64_t(n) * 100)) return 0;
  *first = uint32_t(zones);
  return uint32_t(n);
}
// Six floats from byte 68 to byte 91 of the record: one corner in the first three, the opposite
// corner in the last three.
void zoneBox(uint32_t zone, float box[6]) {
  for (uint32_t k = 0; k < 6; ++k) box[k] = missionF32(gMissionRoot, zone + 68 + 4 * k);
}
}  // namespace

void* Mission_FindGunZoneOfHero() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!gMissionRoot || !hero || !hero->sceneObject) return nullptr;
  uint32_t first = 0;
  const uint32_t n = gunZonesOf(levelObjectRoom(hero), &first);
  const xmathMatrix& m = hero->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector at{m.m[12], m.m[13], m.m[14]};
  for (uint32_t i = 0; i < n; ++i) {
    float box[6];
    zoneBox(first + 100 * i, box);
    // The hero counts as a sphere of radius 1 round his position, so he is found slightly before
    // his centre enters the box. Where zones overlap, the first in record order wins.
    if (collisionBoxOverlapsSphere(box, at, 1.0f)) return missionAddress(gMissionRoot, first + 100 * i);
  }
  return nullptr;
}

void Mission_DrawGunZones() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!gMissionRoot || !hero) return;
  uint32_t first = 0;
  const uint32_t n = gunZonesOf(levelObjectRoom(hero), &first);
  // The zone boxes are compared directly with the hero's world position, so they are drawn with an
  // identity matrix, without any further transform.
  xmathMatrix identity;
  xmathIdentityMatrix(&identity);
  for (uint32_t i = 0; i < n; ++i) {
    float box[6];
    zoneBox(first + 100 * i, box);
    const xmathVector corners[2] = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
    roomDrawDebugBox(&identity, corners, 255);
  }
}

// Starts as null, and until something is assigned Mission_RestartLevel does nothing.
void (*gMissionRestartLevelHook)() = nullptr;

void Mission_RestartLevel() {
  if (gMissionRestartLevelHook) gMissionRestartLevelHook();
}

// The alarm lighting's table, per alarm level: colour scale, flash period in seconds and the
// missions without the flash (level 3 does not flash in mission 5). The game flow's alarm
// lighting and the HUD's alarm tint read it.
ALARM_LEVEL gAlarmTable[4] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 0},
    {1.0f, 1.0f, 1.5f, 2.0f, 0},
    {1.5f, 1.5f, 1.0f, 1.0f, 0},
    {2.0f, 1.0f, 1.0f, 0.5f, 1u << 5},
};
// The alarm flash's finished bit: the game flow's alarm lighting sets it when a flash has run its
// course, and every alarm change clears it.
uint8_t gAlarmFlashFinished = 0;

// The level-object pass's check, every 0.1 s, of the characters still hunting the hero. Nothing
// is given for it beyond its period, and the hunter pick above does not serve: its mark is the
// signal that takes a guard into the agitated state, so a guard hunting the hero would stop firing
// at him. The check does nothing.
void alarmCheckHunters() {}
