// The AI objects' room reach.
#include "ai/AIOBJECT.h"

#include <algorithm>
#include <span>
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/AISTRUCT.h"
#include "ai/Stateai.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"

// Breadth first, by depth: every room is first reached by its fewest crossings, so a room met
// late on a long walk cannot hide a shorter way on through it.
int32_t aiObjectRoomsWithin(int32_t roomA, int32_t roomB, int32_t maxSteps) {
  // maxSteps counts rooms, the start included: 1 tests roomA alone, and 4 reaches rooms up to
  // three portals away. A room is within reach of itself as soon as maxSteps is at least 1.
  if (roomA == -1 || roomB == -1 || maxSteps <= 0) return 0;
  std::vector<uint8_t> visited(size_t(gRoomCount > 0 ? gRoomCount : 0), 0);
  std::vector<int32_t> level{roomA}, next;
  if (roomGet(roomA)) visited[size_t(roomA)] = 1;
  for (int32_t depth = 0; depth < maxSteps && !level.empty(); ++depth) {
    next.clear();
    for (int32_t id : level) {
      const ROOM* room = roomGet(id);
      // An id that names no room ends the whole search with 0, even if other rooms of this level
      // still wait to be tested.
      if (!room) {
        plat_debug_printf("AI ROOM PROB\n");
        return 0;
      }
      if (id == roomB) return 1;
      // Rooms of the last level are compared with roomB but not expanded, since their neighbours
      // would lie beyond the limit.
      if (depth + 1 >= maxSteps) continue;
      for (int32_t i = 0; i < room->portalCount && i < ROOM_MAX_PORTALS; ++i) {
        const PORTAL* portal = room->portals[i];
        if (!portal) continue;
        const int32_t other = portalFarRoomId(portal, id);
        if (other == -1) continue;
        // Only a room that resolves may index visited. An id that does not is queued unmarked, and
        // the check at the top of the next level reports it and stops.
        if (roomGet(other)) {
          if (visited[size_t(other)]) continue;
          visited[size_t(other)] = 1;
        }
        next.push_back(other);
      }
    }
    level.swap(next);
  }
  return 0;
}

// Answers 1 at the first route point whose room lies at most three crossings from the given room.
// A null route answers 0.
int32_t aiObjectRouteNearRoom(const void* route, int32_t room) {
  const uint8_t* r = static_cast<const uint8_t*>(route);
  if (!r) return 0;
  for (int32_t i = 0; i < aiRouteCount(r); ++i)
    if (aiObjectRoomsWithin(aiRoutePointRoom(r, i), room, 4)) return 1;
  return 0;
}

// Security cameras, panels and drones: character types 3, 5 and 6.
// The type index is the character type record's (an object without one answers by its own word).
int32_t securityIsSecurityDevice(LEVEL_OBJECT* object, const CONTROL_TRANSITION*) {
  if (!object) return 0;
  const CHARACTER_TYPE* t = stateAiType(object);
  const int32_t type = t ? charTypeI16(t, CT_TYPE_INDEX) : object->typeId;
  return type == 3 || type == 5 || type == 6;
}

// ---------------------------------------------------------------- alarm points

#include <cmath>

#include "ai/SUPP.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "level/mission.h"
#include "level/security.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Set while the klaxon task of an operated alarm point lives; klaxonHandler clears it when its
// object is destroyed.
void* gActiveAlarmPoint = nullptr;
int32_t gAlarmReactionDelay = 0;
// Refreshed by aiObjectTrackGunZone, which sets it to null when the game camera has no fight
// focus.
void* gHeroGunZone = nullptr;

namespace {
// The one klaxon record, owned here and deleted by klaxonHandler's destroy event. While it is set,
// aiObjectOperateAlarmPoint does nothing, so alarm points cannot be operated on top of each other.
KLAXON_TASK* gKlaxon = nullptr;
SCENE_OBJECT* gKlaxonObject = nullptr;

// Elements 12 to 14 of a placement are its position. The buffer read is the one gPrevMatrixBuffer
// picks, the same that thisFrameOf returns further down. The object must have a scene object.
xmathVector lastPosition(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}

// The klaxon's task: sounds at once, then again 480 frames after each playing has ended, while
// the alarm stays red.
int32_t klaxonHandler(SCENE_OBJECT*, uint32_t event, uintptr_t) {
  KLAXON_TASK* k = gKlaxon;
  // Clearing the record and the active point together is what lets an alarm point be operated
  // again.
  if (event == OBJECT_EVENT_DESTROY) {
    delete gKlaxon;
    gKlaxon = nullptr;
    gKlaxonObject = nullptr;
    gActiveAlarmPoint = nullptr;
    return 0;
  }
  if (event != OBJECT_EVENT_FRAME || !k) return 1;
  // Below level 3 keepAlive drops to 0, so the return at the bottom ends the task in this same
  // frame.
  if (gAlarmLevel < 3) {
    k->keepAlive = 0;
  } else if (k->countdown == 0) {
    // A countdown of 0 means a playing is under way or has just ended. Once the sound is gone the
    // countdown is set to 480 and loses one a frame; the sound starts again when it reaches 0. If
    // that start fails, the sound is 0 and the next frame begins another 480.
    if (!k->sound || !sndscript_is_playing(k->sound)) {
      k->countdown = 480;
      k->sound = 0;
    }
  } else if (--k->countdown == 0) {
    ++k->plays;
    k->sound = gKlaxxon_02SFX && k->character
                   ? sndemit_play_object_soundscript(k->character, gKlaxxon_02SFX, 0.0f, __FILE__, __LINE__)
                   : 0;
  }
  return k->keepAlive > 0 ? 1 : 0;
}
}  // namespace

const KLAXON_TASK* aiObjectKlaxonTask() { return gKlaxon; }

// Goes through the alarm point records, 44 bytes each, whose first word points to the mission
// object that gives the position. Returns the nearest record by straight distance, or null if even
// that one is more than 100 away. Points without a valid mission object are passed over.
void* aiObjectFindNearestAlarmPoint(LEVEL_OBJECT* c) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || !c || !c->sceneObject) return nullptr;
  const xmathVector me = lastPosition(c);
  void* best = nullptr;
  float bestDistance = 0;
  for (uint32_t i = 0; i < r->tables[MT_OBJPOINT].count; ++i) {
    const uint32_t at = r->tables[MT_OBJPOINT].offset + 44 * i;
    const int64_t mo = missionPointer(r, at);
    if (missionIndexOf(r, MT_OBJECT, mo) < 0) continue;
    const float dx = missionF32(r, uint32_t(mo) + 48) - me.x, dy = missionF32(r, uint32_t(mo) + 52) - me.y,
                dz = missionF32(r, uint32_t(mo) + 56) - me.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The strict comparison keeps the earlier record when two are equally far.
    if (!best || d < bestDistance) best = missionAddress(r, at), bestDistance = d;
  }
  return best && bestDistance <= 100.0f ? best : nullptr;
}

// Makes every member of the point's group that is neither taken nor already made. The group
// pointer sits 40 bytes into the alarm point record; a point that is not a record of that table
// calls nobody.
void aiObjectCallReinforcements(void* point) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, point);
  if (!r || missionIndexOf(r, MT_OBJPOINT, at) < 0) return;
  const void* group = missionAddress(r, missionPointer(r, uint32_t(at) + 40));
  const int32_t n = Mission_GroupMemberCount(group);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t* taken = nullptr;
    void* member = Mission_GroupMember(group, i, &taken);
    // A member that already has an object is skipped, so calling the same group again does not
    // make a character twice.
    if (!member || (taken && *taken) || Mission_CharacterObject(member)) continue;
    aiCreateCharacter(member, -1, nullptr, nullptr);
  }
}

// Starts the klaxon, raises the alarm to level 3, plays the sound once and calls the point's
// group. All of it is skipped while a klaxon lives. Without a mission scene there is no repeating
// klaxon, but the alarm, the sound and the reinforcements still follow.
void aiObjectOperateAlarmPoint(void* point, LEVEL_OBJECT* c) {
  if (!point || gKlaxon) return;
  if (gMissionScene) {
    // The handler finds its record through gKlaxon, so the record is in place before the object is
    // created and is taken back if that fails.
    gKlaxon = new KLAXON_TASK{point, c, 1.0f, 1, 0, 0};
    gKlaxonObject = objectCreate(gMissionScene, nullptr, klaxonHandler);
    if (!gKlaxonObject) {
      delete gKlaxon;
      gKlaxon = nullptr;
    } else {
      gActiveAlarmPoint = point;
    }
  }
  // klaxonHandler ends its task on any frame below level 3, so this level is what keeps the klaxon
  // going.
  Mission_SetAlarmLevel(c, 3, nullptr, levelObjectRoom(c));
  if (gKlaxxon_02SFX && c) sndemit_play_object_soundscript(c, gKlaxxon_02SFX, 0.0f, __FILE__, __LINE__);
  aiObjectCallReinforcements(point);
}

// Counts the characters that spawnerStep marked with state bit 8 and whose flag bit 24 is clear.
// The total covers all spawners together, so they share the limit of 24.
int32_t aiObjectCountSpawned() {
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return 0;
  int32_t n = 0;
  for (uint32_t i = 0; i < r->tables[MT_CHARACTER].count; ++i) {
    LEVEL_OBJECT* o = Mission_CharacterObject(missionAddress(r, missionRecord(r, MT_CHARACTER, i)));
    if (o && (o->stateFlags & (1u << 8)) && !(o->flags & (1u << 24))) ++n;
  }
  return n;
}

void aiObjectResetAlarmTimer(LEVEL_OBJECT* c) {
  // The low five bits of the random number add 0 to 31, so the delay is 15 to 46. A draw of 100,
  // for example, leaves 4 and gives 19.
  gAlarmReactionDelay = 15 + (ranrot_int(0, 0x7FFFFFFF) & 31);
  if (c) c->worldFlags &= ~((1u << 13) | (1u << 15));
}

void aiObjectClearGunZone() { gHeroGunZone = nullptr; }

// ---------------------------------------------------------------- reinforcements

#include <memory>
#include <unordered_map>

#include "ai/AISTRUCT.h"
#include "render/camera.h"
#include "render/model.h"

namespace {
// The characters the control-state list holds now: the slots past its count are not theirs.
std::span<LEVEL_OBJECT* const> listedCharacters() {
  // A negative count gives an empty span, not a huge one.
  return {gCharacterList, size_t(gCharacterCount > 0 ? gCharacterCount : 0)};
}
}  // namespace

namespace {
// The record of one spawner. remaining must be above 0 even for an unlimited spawner, because
// spawnerStep ends at 0; unlimited merely stops it from counting down. immediate stays set for the
// task's life and skips the timer, the view test and the occupancy test on every step.
struct SPAWNER_TASK {
  const void* spawnReference;
  const void* group;
  uint16_t remaining;
  uint8_t immediate;
  uint8_t unlimited;
  float timer;
};
// Each record is owned by the map under its scene object and freed by the destroy event. The
// unique_ptr keeps a record at one address while the map grows.
std::unordered_map<SCENE_OBJECT*, std::unique_ptr<SPAWNER_TASK>>& spawners() {
  static std::unordered_map<SCENE_OBJECT*, std::unique_ptr<SPAWNER_TASK>> s;
  return s;
}

// Follows the pointer 4 bytes into the character record to its type record and reads the type
// index there. Answers -1 for anything that is not a character record or has no type.
int32_t typeIdOf(const void* missionCharacter) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, missionCharacter);
  if (missionIndexOf(r, MT_CHARACTER, rec) < 0) return -1;
  const int64_t type = missionPointer(r, uint32_t(rec) + 4);
  return type < 0 ? -1 : missionI16(r, uint32_t(type) + CT_TYPE_INDEX);
}

// Follows the pointer 8 bytes into the character record, and answers -1 unless it leads to a
// record of the mission object table.
int64_t missionObjectOfCharacter(const void* missionCharacter) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t rec = missionOffsetOf(r, missionCharacter);
  if (missionIndexOf(r, MT_CHARACTER, rec) < 0) return -1;
  const int64_t mo = missionPointer(r, uint32_t(rec) + 8);
  return missionIndexOf(r, MT_OBJECT, mo) < 0 ? -1 : mo;
}

// One second's step of a spawner; 0 ends it.
int32_t spawnerStep(SPAWNER_TASK* t) {
  MISSION_ROOT* r = gMissionRoot;
  // The timer starts at 1, so a spawner that is not immediate makes its first attempt about a
  // second after it was started.
  t->timer -= gFrameTime;
  if (!t->immediate && t->timer > 0) return 1;
  t->timer = 1.0f;
  const int64_t g = missionOffsetOf(r, t->group);
  // The spawner ends when its count is used up, the mission or the group is gone, or bit 1 of the
  // group's flag word is set.
  if (t->remaining == 0 || !r || missionIndexOf(r, MT_CHARGROUP, g) < 0 || (missionU32(r, uint32_t(g) + 12) & 2u))
    return 0;
  // At the limit the spawner waits instead of ending, and tries again on a later step when the
  // number has dropped.
  if (aiObjectCountSpawned() >= 24) return 1;
  const int64_t spawn = missionObjectOfCharacter(t->spawnReference);
  LEVEL_OBJECT** spawnSlot = spawn < 0 ? nullptr : Mission_CreatedSlot(missionAddress(r, spawn));
  const int32_t n = Mission_GroupMemberCount(t->group);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t* taken = nullptr;
    void* member = Mission_GroupMember(t->group, i, &taken);
    if (!member || (taken && *taken) || Mission_CharacterObject(member)) continue;
    const int64_t own = missionObjectOfCharacter(member);
    // Without a mission object for the spawn reference, or one for the member, there is no
    // placement to copy, so nobody is made, but the spawner lives on.
    if (spawn < 0 || own < 0) continue;
    const xmathVector at{missionF32(r, uint32_t(spawn) + 48), missionF32(r, uint32_t(spawn) + 52),
                         missionF32(r, uint32_t(spawn) + 56)};
    if (!t->immediate) {
      // A character must not appear where the player could see it or stands close by. The place is
      // tested again for each member, since type 21 uses a shorter distance.
      if (!aiObjectBodyOutOfView(member, &at, 20.0f)) continue;
      bool occupied = false;
      for (LEVEL_OBJECT* c : listedCharacters()) {
        // The character made for the spawn reference itself does not count as blocking its own
        // place.
        if (!c || c->objClass != 0 || !c->sceneObject || (spawnSlot && c == *spawnSlot)) continue;
        const xmathMatrix& m = c->sceneObject->placement[gPrevMatrixBuffer & 1];
        const float d = suppApproxPointDistance(&at, reinterpret_cast<const xmathVector*>(&m.m[12]));
        float radius = 0;
        if (c->sceneObject->model && !modelBoundingRadius(c->sceneObject->model, radius)) radius = 0;
        // Blocked when the distance is at most the radius times the square root of 2: a radius of
        // 0.5 blocks up to about 0.71. A model without a known radius blocks only at distance 0.
        if (d * d <= 2.0f * radius * radius) occupied = true;
      }
      if (occupied) continue;
    }
    // The member takes the spawn placement (matrix and room id) and is made there.
    for (uint32_t w = 0; w < 17; ++w) missionPut32(r, uint32_t(own) + 4 * w, missionU32(r, uint32_t(spawn) + 4 * w));
    LEVEL_OBJECT* made = aiCreateCharacter(member, typeIdOf(member) == 21 ? 21 : 2, nullptr, nullptr);
    if (!made) continue;
    // This mark is what aiObjectCountSpawned looks for; without it the limit of 24 would not see
    // the character.
    made->stateFlags |= 1u << 8;
    // Reaching 0 leaves the member loop; the next step finds the count empty and ends the spawner.
    if (!t->unlimited && --t->remaining == 0) break;
  }
  return 1;
}

int32_t spawnerHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) return 1;  // its record is attached right after
  auto it = spawners().find(o);
  // Once the creation event is past, an object without a record has nothing to do and ends.
  if (it == spawners().end()) return 0;
  if (event == OBJECT_EVENT_DESTROY) {
    spawners().erase(it);
    return 0;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  return spawnerStep(it->second.get());
}
}  // namespace

// Answers 1 when the point is farther than distance from the hero and lies behind the camera. The
// view test covers the whole half space in front of the camera, not the picture's edges, so a
// point far to the side still counts as seen. A null point answers 0.
int32_t aiObjectBodyOutOfView(const void* missionCharacter, const xmathVector* point, float distance) {
  if (!point) return 0;
  // Type 21 replaces the caller's distance with 1, so such a character may appear or vanish much
  // closer to the hero.
  if (missionCharacter && typeIdOf(missionCharacter) == 21) distance = 1.0f;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (hero && hero->sceneObject) {
    const xmathMatrix& m = hero->sceneObject->placement[gMatrixBuffer & 1];
    const xmathVector h{m.m[12], m.m[13], m.m[14]};
    if (suppApproxPointDistance(point, &h) <= distance) return 0;
  }
  // With no camera the hero's distance alone decides.
  if (!gCurrentCamera || !gCurrentCamera->object) return 1;
  const xmathMatrix& c = gCurrentCamera->object->placement[gMatrixBuffer & 1];
  xmathVector d{point->x - c.m[12], point->y - c.m[13], point->z - c.m[14]};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A point exactly at the camera keeps a zero direction; the product below is then 0 and the
  // point counts as in view.
  if (len > 0) d = {d.x / len, d.y / len, d.z / len};
  // The sign of the product with the camera's z axis decides. With the axis (0, 0, 1), a point 30
  // behind gives the direction (0, 0, -1) and the product -1, so the answer is 1.
  return d.x * c.m[8] + d.y * c.m[9] + d.z * c.m[10] >= 0 ? 0 : 1;
}

// Creates a scene object whose frame events drive spawnerStep. A negative count becomes 0, and the
// count is held in 16 bits. Nothing is started without a mission scene.
void aiObjectStartSpawner(const void* spawnReference, const void* group, int32_t count, int32_t immediate,
                          int32_t unlimited) {
  if (!gMissionScene) return;
  auto task = std::make_unique<SPAWNER_TASK>(
      SPAWNER_TASK{spawnReference, group, uint16_t(count < 0 ? 0 : count), uint8_t(immediate ? 1 : 0),
                   uint8_t(unlimited ? 1 : 0), 1.0f});
  // Taken before the move below; the record stays where it is when the map takes ownership, so the
  // pointer can still be used for the first step.
  SPAWNER_TASK* t = task.get();
  SCENE_OBJECT* o = objectCreate(gMissionScene, nullptr, spawnerHandler);
  if (!o) return;
  spawners()[o] = std::move(task);
  // An immediate spawner makes its first characters within this call. The record must already be
  // in the map, because destroying the object frees it through spawnerHandler.
  if (immediate && !spawnerStep(t)) objectDestroy(o);
}

// ---------------------------------------------------------------- scripted fire, the rise, the gun zone

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "ai/weapons.h"
#include "camera/gamecam.h"
#include "collision/collide.h"

extern const CONTROL_STATE aiState207, aiState209, aiState214;

namespace {
bool isCharacterTable(const MISSION_ROOT* r, int64_t at) { return missionIndexOf(r, MT_CHARACTER, at) >= 0; }

// A character that can take a scripted order: made, in play, with a state that allows it.
bool takesOrders(const LEVEL_OBJECT* c) {
  if (!c || c->objClass != 0 || (c->flags & 0x1000004u) || (c->linkWord & LOBJ_LINK_DESTROYED)) return false;
  if (!c->ai || !c->ai->currentState || (c->flags & LOBJ_OUT_OF_PLAY)) return false;
  // A current state with bit 0 set in its stateFlags refuses scripted orders.
  return (c->ai->currentState->stateFlags & 1u) == 0;
}

// The record of a character firing at a group's members in turn. timer counts down to the next
// change of target, elapsed grows towards limit, and accuracy is already a fraction.
struct GROUP_FIRE_TASK {
  const void* group;
  void* member;  // the entry fired at now
  LEVEL_OBJECT* character;
  float interval, timer, limit, elapsed, accuracy;
};
struct RISE_TASK {
  LEVEL_OBJECT* object;
  float elapsed;
  float hold;
  float risen;  // the height the object has been raised by
};
std::unordered_map<SCENE_OBJECT*, std::unique_ptr<GROUP_FIRE_TASK>>& groupFires() {
  static std::unordered_map<SCENE_OBJECT*, std::unique_ptr<GROUP_FIRE_TASK>> s;
  return s;
}
std::unordered_map<SCENE_OBJECT*, std::unique_ptr<RISE_TASK>>& rises() {
  static std::unordered_map<SCENE_OBJECT*, std::unique_ptr<RISE_TASK>> s;
  return s;
}
std::unordered_map<const LEVEL_OBJECT*, AI_FIRE_ORDER>& fireOrders() {
  static std::unordered_map<const LEVEL_OBJECT*, AI_FIRE_ORDER> s;
  return s;
}
// The walks along mission curves the box-fire states make, by character.
std::unordered_map<const LEVEL_OBJECT*, CURVE_FOLLOWER>& curveMoves() {
  static std::unordered_map<const LEVEL_OBJECT*, CURVE_FOLLOWER> s;
  return s;
}

// A group entry begins with a pointer to its character record. Returns the object made for that
// character, or null when the entry is invalid or nobody has been made yet.
LEVEL_OBJECT* memberObject(void* member) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = missionOffsetOf(r, member);
  if (at < 0) return nullptr;
  const int64_t c = missionPointer(r, uint32_t(at));
  return isCharacterTable(r, c) ? Mission_CharacterObject(missionAddress(r, c)) : nullptr;
}

// Takes back the type flag that aiObjectFireAtGroup set for the duration of the task.
void endGroupFire(GROUP_FIRE_TASK* t) {
  if (t->character) t->character->typeFlags &= ~(1u << 22);
}

int32_t groupFireStep(GROUP_FIRE_TASK* t) {
  t->timer -= gFrameTime;
  t->elapsed += gFrameTime;
  LEVEL_OBJECT* c = t->character;
  // The order lasts while the character is outside a fight state, can still take orders and has
  // time left. If any of these fails, the task ends and the flag is cleared.
  if (!soldierFightIsInFightState(c) && takesOrders(c) && t->elapsed < t->limit) {
    LEVEL_OBJECT* aimed = memberObject(t->member);
    // The target is kept until its interval is over, but one whose object has gone is replaced at
    // once.
    if (t->timer > 0 && aimed) return 1;
    t->timer = t->interval;
    // The search wraps round to the current member last, so a group with one member left keeps
    // that member as the target.
    void* next = suppNextGroupMember(t->group, t->member);
    LEVEL_OBJECT* o = next ? memberObject(next) : nullptr;
    if (!o) {
      endGroupFire(t);
      return 0;
    }
    t->member = next;
    stateAiData(c)->chosen = o;
    controlStateSet(c, &aiState207, CST_BLEND_01);
    return 1;
  }
  endGroupFire(t);
  return 0;
}

int32_t groupFireHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) return 1;
  auto it = groupFires().find(o);
  if (it == groupFires().end()) return 0;
  if (event == OBJECT_EVENT_DESTROY) {
    groupFires().erase(it);
    return 0;
  }
  return event == OBJECT_EVENT_FRAME ? groupFireStep(it->second.get()) : 1;
}

// The mission object's placement as a matrix (identity outside the block).
xmathMatrix missionMatrix(int64_t missionObject) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  if (missionIndexOf(gMissionRoot, MT_OBJECT, missionObject) < 0) return m;
  // The record opens with its 16 matrix floats, which is why the position is read elsewhere at
  // byte offsets 48, 52 and 56: elements 12, 13 and 14.
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(gMissionRoot, uint32_t(missionObject) + 4 * k);
  return m;
}

// The character's mission object, or -1.
int64_t ownMissionObject(const LEVEL_OBJECT* o) {
  return o ? missionOffsetOf(gMissionRoot, o->missionObject) : -1;
}

// The object's height in the mission record plus base. The object must have a mission object
// inside the block; callers check this first, since -1 would turn into a huge offset here.
float heightOffset(const LEVEL_OBJECT* o, float base) {
  return missionF32(gMissionRoot, uint32_t(ownMissionObject(o)) + 52) + base;
}

int32_t riseStep(RISE_TASK* t) {
  t->elapsed += gFrameTime;
  LEVEL_OBJECT* o = t->object;
  if (!o || !o->sceneObject || (o->linkWord & LOBJ_LINK_DESTROYED) || ownMissionObject(o) < 0) return 0;
  if (t->elapsed < 5.0f) {
    // The lift grows by 0.47 a second and nears 2.35 at five seconds; after 2 seconds it is 0.94.
    // It is added to the mission record's height, not the current one, so rounding does not build
    // up from frame to frame.
    const float lift = t->elapsed * 2.35f * 0.2f;
    const float height = heightOffset(o, lift);
    // Both placement buffers get the height, so neither keeps the object at its old one.
    for (int b = 0; b < 2; ++b) o->sceneObject->placement[b].m[13] = height;
    // The clearance is reduced by this frame's part of the lift alone; passing the whole lift each
    // frame would count the earlier parts again.
    collisionReduceClearance(o, lift - t->risen);
    t->risen = lift;
    return 1;
  }
  t->hold -= gFrameTime;
  return t->hold > 0 ? 1 : 0;
}

int32_t riseHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) return 1;
  auto it = rises().find(o);
  if (it == rises().end()) return 0;
  if (event == OBJECT_EVENT_DESTROY) {
    rises().erase(it);
    return 0;
  }
  return event == OBJECT_EVENT_FRAME ? riseStep(it->second.get()) : 1;
}

// The alarm point a script builds at an object: its mission object, the command's three values,
// one use and the object's position; no triangle and no group.
struct SCRIPT_ALARM_POINT {
  void* missionObject = nullptr;
  uint32_t values[3] = {};
  uint8_t uses = 0;
  xmathVector position{};
};
SCRIPT_ALARM_POINT gScriptAlarmPoint;
}  // namespace

// Returns the next entry of the group whose character has been made, or null if there is none. The
// search starts behind member, wraps round and tries member itself last: with three entries and
// member at index 1 the order is 2, 0, 1.
void* suppNextGroupMember(const void* group, void* member) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t g = missionOffsetOf(r, group);
  if (!r || missionIndexOf(r, MT_CHARGROUP, g) < 0) return nullptr;
  const int64_t members = missionPointer(r, uint32_t(g) + 4);
  const int32_t n = missionI32(r, uint32_t(g) + 8);
  if (members < 0 || n <= 0 || !missionFits(r, uint64_t(members), uint64_t(n) * 8)) return nullptr;
  int32_t after = -1;
  const int64_t at = missionOffsetOf(r, member);
  // A null member, or an address that is not the start of one of this group's 8-byte entries,
  // starts the search at the first entry.
  if (member && at >= members && at < members + int64_t(n) * 8 && (at - members) % 8 == 0)
    after = int32_t((at - members) / 8);
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t i = (after + k) % n;
    void* entry = missionAddress(r, members + int64_t(i) * 8);
    if (memberObject(entry)) return entry;
  }
  return nullptr;
}

void aiObjectDoNothing(int32_t) {}

// Orders a character to fire at a group's members, changing target every interval until limit has
// passed. accuracy is a percentage, so 80 is stored as 0.8. The call does nothing if the character
// takes no orders or no member of the group has been made.
void aiObjectFireAtGroup(LEVEL_OBJECT* c, const void* group, float interval, float limit, float accuracy) {
  if (!takesOrders(c) || !gMissionScene) return;
  void* first = suppNextGroupMember(group, nullptr);
  if (!first) return;
  auto task = std::make_unique<GROUP_FIRE_TASK>(
      GROUP_FIRE_TASK{group, first, c, interval, interval, limit, 0.0f, accuracy * 0.01f});
  SCENE_OBJECT* o = objectCreate(gMissionScene, nullptr, groupFireHandler);
  // Up to here the character is untouched, so a failed creation leaves him as he was.
  if (!o) return;
  groupFires()[o] = std::move(task);
  stateAiData(c)->chosen = memberObject(first);
  c->typeFlags |= 1u << 22;
  fireOrders()[c].accuracy = accuracy * 0.01f;
  controlStateSet(c, &aiState209, CST_BLEND_01);
}

void aiObjectStartBoxFire(LEVEL_OBJECT* c, const void* box, float duration, float accuracy, float second) {
  if (!takesOrders(c)) return;
  controlStateSet(c, &aiState214, CST_BLEND_01);
  AI_FIRE_ORDER& f = fireOrders()[c];
  f.subject = c;
  f.duration = duration;
  f.elapsed = 0;
  const int64_t at = missionOffsetOf(gMissionRoot, box);
  // A box that is not a record of the box table is kept as -1; the character then aims straight
  // ahead instead of into a box.
  f.box = missionIndexOf(gMissionRoot, MT_BBOX, at) >= 0 ? at : -1;
  f.accuracy = accuracy * 0.01f;
  f.second = second * 0.01f;
  curveMoves().erase(c);  // a new order starts from where the character stands
}

// The pointer leads into the order map and holds until the order is forgotten. Null means the
// character has no order.
const AI_FIRE_ORDER* aiObjectFireOrder(const LEVEL_OBJECT* c) {
  auto it = fireOrders().find(c);
  return it == fireOrders().end() ? nullptr : &it->second;
}

// Both maps are keyed by the object's address, so a character that goes must leave them, or a
// later object at the same address would inherit the order and the walk.
void aiObjectForgetFireOrder(const LEVEL_OBJECT* c) {
  fireOrders().erase(c);
  curveMoves().erase(c);
}

int32_t aiObjectCurveMoving(const LEVEL_OBJECT* c) {
  auto it = curveMoves().find(c);
  return it != curveMoves().end() && !(it->second.followFlags & CF_ENDED) ? 1 : 0;
}

namespace {
// The nearest end of a mission curve chain within reach of the point: its first record's offset
// and whether the walk runs backwards (from the chain's last end). The first of equal ones.
bool nearestCurveEnd(const xmathVector& at, CURVE_NODE** nodes, int32_t* backwards) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return false;
  // Distances are compared squared, which saves the square roots, so the reach is squared too.
  float best = kCurveMoveReach * kCurveMoveReach;
  bool found = false;
  for (uint32_t i = 0; i < r->tables[MT_DCAM].count; ++i) {
    CURVE_NODE* first = Mission_CurveNodes(missionRecord(r, MT_DCAM, i));
    if (!first || aiCurveCheck(first)) continue;
    const CURVE_NODE* last = aiCurveGetNode(first, aiCurveCountNodes(first) - 1);
    const float* ends[2] = {first->start, last->end};
    // The index of the end doubles as the answer for backwards: 0 starts from the chain's first
    // point, 1 from its last.
    for (int32_t e = 0; e < 2; ++e) {
      const float dx = ends[e][0] - at.x, dy = ends[e][1] - at.y, dz = ends[e][2] - at.z;
      const float d = dx * dx + dy * dy + dz * dz;
      // The second half admits an end exactly at the limit of the reach as the first find. After
      // that an end must be strictly nearer, so the first of equal ones stays.
      if (d < best || (!found && d <= best)) {
        best = d, found = true;
        *nodes = first, *backwards = e;
      }
    }
  }
  return found;
}
}  // namespace

// Entering a box-fire state that moves: a character under a box-fire order, not yet walking,
// starts along the mission curve one of whose ends lies within reach, from that end, at walking
// pace. A walk under way goes on; one that has ended starts back from the end it reached.
int32_t stateAiStartCurveMove(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c || !c->sceneObject || !aiObjectFireOrder(c) || aiObjectCurveMoving(c)) return 0;
  const xmathMatrix& own = c->sceneObject->placement[gMatrixBuffer & 1];
  CURVE_NODE* nodes = nullptr;
  int32_t backwards = 0;
  if (!nearestCurveEnd({own.m[12], own.m[13], own.m[14]}, &nodes, &backwards)) return 0;
  CURVE_FOLLOWER f;
  float length = 0;
  // The segment lengths add up to the whole chain, and length divided by speed gives the follower
  // the time that walking pace needs.
  for (const CURVE_NODE* n = nodes; n; n = n->next) length += n->segmentLength;
  if (!aiCurveFollowerInit(nodes, &f, length / kCurveMoveSpeed, backwards, 1, 0)) return 0;
  // This also replaces the record of an earlier walk that has ended.
  curveMoves()[c] = f;
  return 1;
}

namespace {
// One frame of the character's walk along its curve: the follower steps and the character
// stands at its point, in its room.
void stepCurveMove(LEVEL_OBJECT* c) {
  auto it = curveMoves().find(c);
  if (it == curveMoves().end() || (it->second.followFlags & CF_ENDED)) return;
  CURVE_FOLLOWER& f = it->second;
  aiCurveFollowerUpdate(&f);
  const xmathVector p{f.position[0], f.position[1], f.position[2]};
  // A position that is not finite leaves the character where he stands for this frame.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  // A curve of no room (-1) leaves the character in his own.
  const int32_t curveRoom = int32_t((f.followFlags & CF_ROOM_MASK) >> CF_ROOM_SHIFT);
  levelObjectTeleport(c, roomGet(curveRoom) ? curveRoom : levelObjectRoom(c), &p);
}
}  // namespace

namespace {
// The box of a character's box fire: its placement from the box's subject, its extents.
bool boxOf(const LEVEL_OBJECT* c, xmathMatrix* placement, xmathVector* min, xmathVector* max) {
  const AI_FIRE_ORDER* f = aiObjectFireOrder(c);
  // An order without a valid box counts as no box for the callers.
  if (!f || f->box < 0) return false;
  const MISSION_ROOT* r = gMissionRoot;
  // The box record begins with a pointer to the mission object that places it; its lower corner is
  // at byte 8 and its upper corner at byte 20.
  const uint32_t b = uint32_t(f->box);
  *placement = missionMatrix(missionPointer(r, b));
  *min = {missionF32(r, b + 8), missionF32(r, b + 12), missionF32(r, b + 16)};
  *max = {missionF32(r, b + 20), missionF32(r, b + 24), missionF32(r, b + 28)};
  return true;
}
}  // namespace

int32_t aiHasNoCurveBox(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  xmathMatrix m;
  xmathVector lo, hi;
  return boxOf(c, &m, &lo, &hi) ? 0 : 1;
}

// Tests whether a line of sight range length, from the muzzle along the character's heading, meets
// the order's box. The end keeps the muzzle's height, so the line is level. The direction comes
// from the body's z axis, not from the weapon's aim.
int32_t aiCurveBoxAhead(LEVEL_OBJECT* c) {
  xmathMatrix m;
  xmathVector lo, hi;
  if (!c || !c->sceneObject || !boxOf(c, &m, &lo, &hi)) return 0;
  xmathVector muzzle{}, direction{};
  Weapon_GetAim(c, &muzzle, &direction, 1, 0);
  const xmathMatrix& own = c->sceneObject->placement[gMatrixBuffer & 1];
  const float range = stateAiGetSightRange(c);
  const xmathVector end{own.m[12] + own.m[8] * range, muzzle.y, own.m[14] + own.m[10] * range};
  return collisionSegmentVsBox(&muzzle, &end, &lo, &hi, &m, nullptr, nullptr) ? 1 : 0;
}

int32_t aiCurveBoxNotAhead(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return aiCurveBoxAhead(c) ? 0 : 1; }

// Picks the point to fire at: a random one in the box, or the point straight ahead at sight range
// when the box is not valid. With neither box nor placed character, out becomes the origin.
void aiObjectBoxFireTarget(LEVEL_OBJECT* c, const void* box, xmathVector* out) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t b = missionOffsetOf(r, box);
  if (box && missionIndexOf(r, MT_BBOX, b) >= 0) {
    const xmathMatrix m = missionMatrix(missionPointer(r, uint32_t(b)));
    const uint32_t at = uint32_t(b);
    // The factor runs from 0 to just under 1 and scales half the box's extent along that axis.
    // With x from -2 to 2 and a factor of 0.5, the target lies 4 * 0.5 * 0.5 = 1 from the
    // placement's position.
    const float r1 = float(ranrot_int(0, 0x7FFFFFFF) % 32767) * 3.051851e-5f;
    const float r2 = float(ranrot_int(0, 0x7FFFFFFF) % 32767) * 3.051851e-5f;
    out->x = m.m[12] + (missionF32(r, at + 20) - missionF32(r, at + 8)) * 0.5f * r1;
    out->y = m.m[13];
    out->z = m.m[14] + (missionF32(r, at + 28) - missionF32(r, at + 16)) * 0.5f * r2;
    return;
  }
  if (!c || !c->sceneObject) {
    *out = {0, 0, 0};
    return;
  }
  const xmathMatrix& own = c->sceneObject->placement[gMatrixBuffer & 1];
  const float range = stateAiGetSightRange(c);
  *out = {own.m[12] + own.m[8] * range, own.m[13], own.m[14] + own.m[10] * range};
}

// The timed fire of the box-fire states: the fire time grows, the character turns to a point of
// the box (or straight ahead) and fires; answers 1 once the order's duration is reached.
int32_t stateAiTimedFire(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  auto it = fireOrders().find(c);
  // A character without an order answers 1 at once, so the state does not wait for a duration that
  // does not exist.
  if (it == fireOrders().end()) return 1;
  AI_FIRE_ORDER& f = it->second;
  f.elapsed += gFrameTime;
  // The character is moved before aiming, so the turn and the shot start from his new place on the
  // curve.
  stepCurveMove(c);
  xmathVector aim;
  aiObjectBoxFireTarget(c, f.box >= 0 ? missionAddress(gMissionRoot, f.box) : nullptr, &aim);
  if (c->ai) suppTurnTowardsPoint(c, &aim, c->ai->turnSpeedMax, c->ai->turnSpeedAccel);
  Weapon_SoldierShoot(c, 1, 1, 0, 0, nullptr);
  // The time is checked last, so the frame that reaches the duration still turns and fires.
  return f.elapsed >= f.duration ? 1 : 0;
}

void aiObjectStartRaise(LEVEL_OBJECT* object) {
  // The rise takes its base height from the mission record, so an object without one is refused.
  if (!object || !gMissionScene || ownMissionObject(object) < 0) return;
  auto task = std::make_unique<RISE_TASK>(RISE_TASK{object, 0.0f, 0.1f, 0.0f});
  SCENE_OBJECT* o = objectCreate(gMissionScene, nullptr, riseHandler);
  if (!o) return;
  rises()[o] = std::move(task);
}

void aiObjectAlarmSoundPoint(void* missionObject, uint32_t a, uint32_t b, uint32_t c) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t mo = missionOffsetOf(r, missionObject);
  if (missionIndexOf(r, MT_OBJECT, mo) < 0) return;
  // The record is reset first, so nothing of an earlier scripted point remains in it.
  gScriptAlarmPoint = SCRIPT_ALARM_POINT{};
  gScriptAlarmPoint.missionObject = missionObject;
  gScriptAlarmPoint.values[0] = a, gScriptAlarmPoint.values[1] = b, gScriptAlarmPoint.values[2] = c;
  gScriptAlarmPoint.uses = 1;
  gScriptAlarmPoint.position = {missionF32(r, uint32_t(mo) + 48), missionF32(r, uint32_t(mo) + 52),
                                missionF32(r, uint32_t(mo) + 56)};
  // No character may have been made for this mission object; the alarm is then operated with none,
  // and no klaxon sound is played on a character.
  LEVEL_OBJECT** made = Mission_CreatedSlot(missionObject);
  aiObjectOperateAlarmPoint(&gScriptAlarmPoint, made ? *made : nullptr);
}

void* aiObjectScriptAlarmPoint() { return &gScriptAlarmPoint; }

void aiObjectTrackGunZone() {
  // The zone is looked up only during fight focus; without it the answer is null.
  void* zone = gameCamHasFightFocus() ? Mission_FindGunZoneOfHero() : nullptr;
  if (zone != gHeroGunZone) gHeroGunZone = zone;
}

// A character going: no mission object names it as made any more, nor does the character list
// hold it or a scripted order remember it.
void aiObjectForgetDestroyed(LEVEL_OBJECT* object) {
  if (!object) return;
  if (MISSION_ROOT* r = gMissionRoot) {
    // The loop does not stop at the first match, so every slot that names the object is cleared.
    for (uint32_t i = 0; i < r->tables[MT_OBJECT].count; ++i) {
      LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(r, missionRecord(r, MT_OBJECT, i)));
      if (slot && *slot == object) *slot = nullptr;
    }
  }
  aiObjectForgetFireOrder(object);
  aiRemoveCharacterFromList(object);
}

// ---------------------------------------------------------------- bodies and thrown crates

#include "ai/harek.h"
#include "bosses/bosses.h"
#include "psys/effects.h"

namespace {
// The two placement buffers of a scene object: moving code here copies lastFrameOf into
// thisFrameOf and changes the copy. Writing without the copy would start from the older placement
// that the buffer still held.
xmathMatrix& thisFrameOf(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrameOf(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }

constexpr uint32_t kTypeSinks = 1u << 14;
constexpr uint32_t kStateDead = 1u << 9;
constexpr uint32_t kBehaviourKeepBody = 1u << 23;
// Raised on the hero when a crate is thrown and lowered when throwStep ends the flight with the
// crate's destruction.
constexpr uint32_t kHeroCrateIncoming = 1u << 14;

// Chooses frozen or dead characters that are not already being destroyed and whose behaviour flags
// do not ask for the body to stay.
bool bodyToRemove(const LEVEL_OBJECT* c) {
  if (!c || c->objClass != 0 || (c->linkWord & LOBJ_LINK_DESTROYED)) return false;
  if (!((c->flags & LOBJ_FROZEN) || (c->stateFlags & kStateDead))) return false;
  return !(c->behaviourFlags & kBehaviourKeepBody);
}

// A crate on its way: the flight's velocity per frame, the gravity per frame taken at the throw,
// the frames flown and the limit. The crate's serial tells a reused pool record.
struct THROW_TASK {
  LEVEL_OBJECT* thrower = nullptr;
  LEVEL_OBJECT* crate = nullptr;
  uint16_t crateSerial = 0;
  int32_t flown = 0;
  float velocity[3] = {};
  int32_t limit = 0;
  int32_t gravityMode = 1;
  float gravity = 0;
  int32_t frames = 0;  // the flight's frames, kept for checks
};
std::unordered_map<SCENE_OBJECT*, std::unique_ptr<THROW_TASK>>& throws() {
  static std::unordered_map<SCENE_OBJECT*, std::unique_ptr<THROW_TASK>> t;
  return t;
}

// A record that now carries another serial belongs to a different object, so the flight must not
// move or kill it.
bool crateGone(const THROW_TASK* t) {
  return !t->crate || t->crate->serial != t->crateSerial || (t->crate->linkWord & LOBJ_LINK_DESTROYED) ||
         !t->crate->sceneObject;
}

bool heroDodgesSideways(const LEVEL_OBJECT* hero) {
  const CONTROL_STATE* s = hero && hero->ai ? hero->ai->currentState : nullptr;
  return s && (s == &harekDodgeLeft || s == &harekDodgeRight);
}

// One frame of a throw; 0 ends it.
int32_t throwStep(THROW_TASK* t) {
  if (crateGone(t)) return 0;
  LEVEL_OBJECT* crate = t->crate;
  SCENE_OBJECT* so = crate->sceneObject;
  so->flags |= OBJECT_MOVED;
  ++t->flown;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // With no hero the distance stays enormous, so neither the hit test nor the damage can apply.
  float h = 1e30f;
  if (hero && hero->sceneObject) {
    const xmathMatrix& a = thisFrameOf(hero->sceneObject);
    const xmathMatrix& b = thisFrameOf(so);
    const float dx = a.m[12] - b.m[12], dy = a.m[13] - b.m[13], dz = a.m[14] - b.m[14];
    h = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  if (!so->model) return 0;
  const bool touched = (crate->flags & ((1u << 11) | (1u << 15))) != 0;
  // Landed: on its way down, at or below its floor. A crate thrown from where it rests stands on
  // its floor at the start and would land before it flew.
  const bool stands = t->flown > 1 && t->velocity[1] < 0.0f && thisFrameOf(so).m[13] <= crate->floorHeight;
  // The flight ends on a touch, at the frame limit, when the hero is nearer than the crate's
  // bounding radius, or on landing. The crate breaks in each case, whether or not the hero is hit.
  if (touched || t->flown >= t->limit || h < so->model->boundingRadius || stands) {
    const bool dodging = heroDodgesSideways(hero);
    // A sideways dodge halves the reach: at a distance of 1 the hero is hurt when standing but not
    // when dodging.
    const float reach = dodging ? 0.75f : 1.5f;
    if (hero && h <= reach) {
      const float damage = t->thrower ? soldierFightGetWeaponRange(t->thrower, 12) : 0.0f;
      const xmathMatrix& c = thisFrameOf(so);
      const xmathVector at{c.m[12], c.m[13], c.m[14]};
      pickupApplyDamage(hero, crate, damage, damage * 0.25f, &at);
      if (t->thrower && t->thrower == bossesVorsaadObject()) gVorsaadBallHitHero = 1;
    }
    // The bit is set just around the kill, so what levelObjectKill does while destroying the crate
    // finds the hero marked as dodging, and the mark does not outlast it.
    if (dodging && hero) hero->behaviourFlags |= 1u << 10;
    levelObjectKill(crate, nullptr, nullptr, 50.0f, 13);
    if (dodging && hero) hero->behaviourFlags &= ~(1u << 10);
    if (hero) hero->flags &= ~kHeroCrateIncoming;
    return 0;
  }
  xmathMatrix& now = thisFrameOf(so);
  const xmathMatrix& before = lastFrameOf(so);
  now = before;
  now.m[12] += t->velocity[0];
  now.m[13] += t->velocity[1];
  now.m[14] += t->velocity[2];
  // Gravity is added after the move, so it first affects the next frame. The velocity is in units
  // per frame, which is why no frame time appears here.
  t->velocity[1] += t->gravity;
  for (int32_t axis = 0; axis < 3; ++axis) xmathRotateMatrixAboutOwnAxis(&now, 0.1f, axis);
  return 1;
}

int32_t throwHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) return 1;
  auto it = throws().find(o);
  if (it == throws().end()) return 0;
  if (event == OBJECT_EVENT_DESTROY) {
    throws().erase(it);
    return 0;
  }
  return event == OBJECT_EVENT_FRAME ? throwStep(it->second.get()) : 1;
}
}  // namespace

// Counts down the timers of dead or frozen characters and destroys at most one body per call.
// Sinking bodies go as soon as their timer ends; others must also be out of view and more than 20
// from the hero.
void aiObjectRemoveBodies() {
  for (int32_t i = 0; i < gCharacterCount && i < CS_MAX_CHARACTERS; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!bodyToRemove(c) || !c->ai) continue;
    const bool sinks = (c->typeFlags & kTypeSinks) != 0;
    // A sinking body loses its update function and moves down by the frame time each frame, one
    // unit a second, while its timer runs.
    if (sinks && c->sceneObject) {
      c->flags |= (1u << 4) | (1u << 6);
      c->sceneObject->flags &= ~(0x40u | 0x80u);
      levelObjectSetUpdateFunction(c, nullptr);
      c->behaviourFlags &= ~(1u << 15);
      // The body has no per-frame function any more: this frame's placement is last frame's, lower.
      xmathMatrix& now = thisFrameOf(c->sceneObject);
      now = lastFrameOf(c->sceneObject);
      now.m[13] -= gFrameTime;
      c->sceneObject->flags |= OBJECT_MOVED;
    }
    AI_DATA* ai = c->ai;
    // The timer stands still while the body's background animation is playing, so the body is not
    // removed in the middle of it.
    if (ai->bodyTimer > 0.0f &&
        !(c->sceneObject && objectIsAnimationPlaying(c->sceneObject, ai->backgroundAnimId)))
      ai->bodyTimer -= gFrameTime;
    if (ai->bodyTimer > 0.0f) continue;
    xmathVector p{0, 0, 0};
    if (c->sceneObject) {
      const xmathMatrix& m = lastFrameOf(c->sceneObject);
      p = {m.m[12], m.m[13], m.m[14]};
    }
    if (sinks || aiObjectBodyOutOfView(c->missionEntry, &p, 20.0f)) {
      levelObjectDestroy(c);
      // Destroying a character can change the list being walked, so the loop stops here and the
      // remaining bodies wait for the next call.
      return;
    }
    // A body still in view is tried again after 0.5 to about 2 seconds; a remainder of 400 gives
    // 0.5 + 0.6 = 1.1. The random part spreads the tests of several bodies over different frames.
    ai->bodyTimer = 0.5f + float(effectsRandom() % 1000) * 0.0015f;
  }
}

void CreateThrowCrateObjectWithGravity(LEVEL_OBJECT* thrower, LEVEL_OBJECT* crate, const xmathVector* target,
                                       int32_t limit, float speed, float time) {
  // -1 marks a value that was not given, and at least one of the two is needed. When a time is
  // given, it decides and the speed is not used.
  if (speed == -1.0f && time == -1.0f) plat_fatal_error("Can't pass speed AND time in!", __FILE__, __LINE__);
  if (crate && crate == gPlayerLevelObject)
    plat_fatal_error("cannot throw ravvik - CreateThrowCrateObjectWithGravity", __FILE__, __LINE__);
  if (!crate || !crate->sceneObject || !gMissionScene) return;
  const bool timed = time != -1.0f;
  // A flight of no speed never arrives: refused.
  if (!timed && !(speed > 0.0f)) {
    plat_debug_printf("CreateThrowCrateObjectWithGravity: speed %.2f refused\n", double(speed));
    return;
  }
  SCENE_OBJECT* so = crate->sceneObject;
  // Both buffers now hold the same placement, so the flight starts from where the crate stands.
  thisFrameOf(so) = lastFrameOf(so);
  crate->flags &= ~(1u << 1);
  crate->behaviourFlags |= 1u << 30;
  // Without a target the crate flies to the thrower's own position, or to the origin if there is
  // no placed thrower either.
  xmathVector to{0, 0, 0};
  if (target) {
    to = *target;
  } else if (thrower && thrower->sceneObject) {
    const xmathMatrix& m = thisFrameOf(thrower->sceneObject);
    to = {m.m[12], m.m[13], m.m[14]};
  }
  const xmathMatrix& from = lastFrameOf(so);
  // The aim is raised by 0.25 above the target.
  const xmathVector d{to.x - from.m[12], to.y - from.m[13] + 0.25f, to.z - from.m[14]};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Whole frames, at least one: a flight of no frames would be divided by.
  const float exact = timed ? time * 60.0f : length / speed * 60.0f;
  // A length of 12 at speed 8 takes 1.5 seconds, which makes 90 frames. The upper bound keeps the
  // rounded value within 32 bits.
  const int32_t n = std::max<int32_t>(1, int32_t(std::lround(std::min(exact, 1.0e6f))));
  auto task = std::make_unique<THROW_TASK>();
  task->thrower = thrower;
  task->crate = crate;
  task->crateSerial = crate->serial;
  task->limit = limit;
  task->gravityMode = 1;
  // The frame time enters squared because this is a change of velocity per frame, with velocity
  // itself in units per frame. It is fixed at the throw, so the flight keeps the frame length it
  // started with.
  task->gravity = gAnimDefaultSpeed * gAnimDefaultSpeed * gGravity * gFrameTime * gFrameTime;
  task->frames = n;
  const float g = task->gravity, fn = float(n);
  task->velocity[0] = d.x / fn;
  // The upward part makes up for the fall over the flight. With no height difference, 60 frames
  // and a gravity of -0.01, it is 0.01 * 3600 * 0.5 / 60 = 0.3 per frame.
  task->velocity[1] = (d.y - g * fn * fn * 0.5f) / fn;
  task->velocity[2] = d.z / fn;
  SCENE_OBJECT* o = objectCreate(gMissionScene, nullptr, throwHandler);
  if (!o) return;
  throws()[o] = std::move(task);
  crate->flags &= ~(1u << 6);
  if (gPlayerLevelObject) gPlayerLevelObject->flags |= kHeroCrateIncoming;
}

int32_t aiObjectThrowCount() { return int32_t(throws().size()); }
// Returns the number of frames planned at the throw, not those left, and 0 when no flight carries
// this crate.
int32_t aiObjectThrowFrames(const LEVEL_OBJECT* crate) {
  for (auto& [o, t] : throws())
    if (t->crate == crate) return t->frames;
  return 0;
}
