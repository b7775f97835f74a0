// Triggers: firing with the subject, group and parameter tests, repeat modes, the proximity and
// timer lists that the executor runs at the end of each step.
#include <cmath>
#include <cstring>

#include "core/main.h"
#include "core/ranrot.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/object.h"

// Decides which mission triggers an event sets off and starts their scripts. An event puts its
// values in the executor and calls scriptFireTriggerOn with the block address of its subject; that
// tests type, armed flag, subject or group, and parameters, and then fire starts the script and
// updates the trigger. Distance and timer triggers are polled from two lists which
// executorResetTriggers builds from the mission. Flags and remaining counts live in the trigger
// records in the mission block, while the lists hold their own active marks, so arming has to
// change both.
const int32_t kTriggerParamCount[TRIGGER_TYPE_COUNT] = {1, 2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 1};

// Indexed by trigger type, so unused entries must keep their places: 12 is "Character killed", the
// same 12 that groupFlag tests.
const char* const kTriggerTypeNames[TRIGGER_TYPE_COUNT] = {
    "Player Proximity", "Player Collision", "Timer", "End of Path", "Wall Exploded",
    "Security Camera Seen Player", "On screen timer finished", "Bomb activated", "Level Group Fully Loaded",
    "Alarm Unit Triggered", "Functional item activated", "Lift activated", "Character killed",
    "Object destroyed", "Task completed", "Object picked up", "Cutscene finished", "Player detected",
    "Object destroyed by claws", "Player OUTSIDE of Proximity", "Empty object destroyed", "Turret activated",
    "Turret deactivated", "Carrier object destroyed", "Cleansing activated", "Cleansing complete",
    "PLAYER Entered Bounding Box", "Route point reached", "NOT USED", "NOT USED", "Red Alert", "Boss Defeated",
    "Turret Group Defeated", "PLAYER Exited Bounding Box", "Pathfinding reached destination",
    "NPC Entered Bounding Box", "NPC Exited Bounding Box", "Player destroyed Oil Rig Tower", "Lift reached level",
    "Character seen player", "Character rescued", "Failed to rescue", "Boss Stage Completed",
    "Character attacked", "Character stealth killed", "Camera snapped behind player", "Glass smashed",
    "Ravvik Collided with Force Field", "Body scan detected Ravvik", "Controllable void droid destroyed",
    "Heli Detected Player In Searchlight", "Vorsaad Generator Disabled", "Heli Reload request", "Heli Reloaded",
    "Waggle 1/3 Complete", "Waggle 2/3 Complete", "Waggle Complete", "Finishing move performed on me",
    "Ravvik performs strike", "Boss dog tags collected", "Character disarmed",
};

namespace {
constexpr uint32_t TRIGGER_ARMED = 0x1, TRIGGER_FIRED = 0x8;
// Byte offset of the flags word in a mission object.
constexpr uint32_t MO_FLAGS = 76;

// Offsets used in a trigger record: 4 subject, 8 script, 12 type, 16 flags, 20 parameters, 24
// repeat mode, 28 count, 32 group. The index must be valid, since a negative result from
// missionRecord would be cast to a huge offset.
uint32_t triggerAt(int32_t i) { return uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, i)); }

// The flag of a MISSION_OBJECT that a group condition of the type tests; 0 for types without one.
uint32_t groupFlag(int32_t type) {
  switch (type) {
    case 10: return 1u << 2;
    case 12: return 1u << 1;
    case 13: return 1u << 0;
    case 15: return 1u << 14;
    case 44: return 1u << 20;
    case 60: return 1u << 22;
    default: return 0;
  }
}

// Walks the group's list of 8-byte entries, each leading to a character and from there to its
// mission object. Types 39 and 43 hold when the subject is one of the members. Types with a flag
// hold when every member's object has it, whichever member the event was about: for type 12, one
// of three members without bit 1 is enough to fail.
bool groupHolds(MISSION_ROOT* r, int64_t group, int64_t subject, int32_t type) {
  int32_t n = missionI32(r, uint32_t(group) + 8);
  int64_t members = missionPointer(r, uint32_t(group) + 4);
  if (n <= 0 || members < 0) return false;
  const bool anyMember = type == 39 || type == 43;
  const uint32_t flag = groupFlag(type);
  for (int32_t k = 0; k < n; ++k) {
    int64_t character = missionPointer(r, uint32_t(members) + 8 * uint32_t(k));
    // An entry without a character is skipped, while a character without an object fails the
    // group, except for the any-member types.
    if (character < 0) continue;
    int64_t object = missionPointer(r, uint32_t(character) + 8);
    if (object < 0) {
      if (anyMember) continue;
      return false;
    }
    if (anyMember) {
      if (object == subject) return true;
    } else if (type == 32) {
      if (object == subject) return true;
    } else if (type == 20 || type == 23) {
      // every member passes
    } else if (flag) {
      if (!(missionU32(r, uint32_t(object) + MO_FLAGS) & flag)) return false;
    } else {
      return false;
    }
  }
  if (anyMember) return false;
  return true;
}

// Starts the script deferred and with itself as owner, then applies the repeat mode: 0 disarms
// after one firing, 2 counts down, other modes stay armed.
void fire(EXECUTOR* e, MISSION_ROOT* r, uint32_t t) {
  int64_t script = missionPointer(r, t + 8);
  int32_t index = missionIndexOf(r, MT_SCRIPT, script);
  scriptStart(e, index, index, nullptr, 1, 0);
  uint32_t flags = missionU32(r, t + 16) | TRIGGER_FIRED;
  int32_t mode = missionI32(r, t + 24);
  if (mode == 0) {
    flags &= ~TRIGGER_ARMED;
  } else if (mode == 2) {
    // The low half of the word is what remains and the high half the starting count, kept for
    // arming again. 0x00030003 goes to 0x00030002, 0x00030001 and 0x00030000, and the third firing
    // disarms. A count of 0 from the start allows one firing.
    int16_t count = missionI16(r, t + 28);
    if (count <= 0) {
      flags &= ~TRIGGER_ARMED;
    } else {
      --count;
      uint32_t word = missionU32(r, t + 28);
      missionPut32(r, t + 28, (word & 0xFFFF0000u) | uint16_t(count));
      if (count == 0) flags &= ~TRIGGER_ARMED;
    }
  }
  missionPut32(r, t + 16, flags);
}

// Tested before fire, so a trigger whose script has no code is neither marked as fired nor counted
// down.
bool hasCode(MISSION_ROOT* r, uint32_t t) {
  int64_t script = missionPointer(r, t + 8);
  return script >= 0 && missionPointer(r, uint32_t(script) + 4) >= 0;
}

int32_t proximityIndex(EXECUTOR* e, int32_t trigger) {
  for (int32_t i = 0; i < e->proximityCount; ++i)
    if (e->proximity[i].trigger == trigger) return i;
  return -1;
}
int32_t timerIndex(EXECUTOR* e, int32_t trigger) {
  for (int32_t i = 0; i < e->timerCount; ++i)
    if (e->timers[i].trigger == trigger) return i;
  return -1;
}
}  // namespace

// Goes through all triggers and may fire several; the result only says whether at least one did. A
// non-negative only limits it to that trigger index, which the polled lists use so that one entry
// cannot set off another trigger on the same subject.
int32_t scriptFireTriggerOn(EXECUTOR* e, const void* subjectAddress, int32_t type, int32_t only) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t subject = missionOffsetOf(r, subjectAddress);
  if (subject < 0) return 0;
  int32_t fired = 0;
  for (uint32_t i = 0; i < r->tables[MT_TRIGGER].count; ++i) {
    uint32_t t = triggerAt(int32_t(i));
    if (missionI32(r, t + 12) != type || !(missionU32(r, t + 16) & TRIGGER_ARMED)) continue;
    if (only >= 0 && uint32_t(only) != i) continue;
    // A group replaces the trigger's own subject: with one present, the subject field is not
    // compared.
    int64_t group = missionPointer(r, t + 32);
    if (group < 0) {
      if (missionPointer(r, t + 4) != subject) continue;
    } else if (!groupHolds(r, group, subject, type)) {
      continue;
    }
    // For types 0, 2 and 19 the first parameter is the distance or duration that
    // executorResetTriggers reads, not a value to compare with the event.
    if (type != 0 && type != 2 && type != 19 && type >= 0 && type < TRIGGER_TYPE_COUNT) {
      int64_t params = missionPointer(r, t + 20);
      bool match = true;
      for (int32_t k = 0; k < kTriggerParamCount[type] && params >= 0; ++k) {
        uint32_t want = missionU32(r, uint32_t(params) + 4 * uint32_t(k));
        // A value the event did not supply counts as 0, and a wanted 0xFFFFFFFF accepts anything.
        // For type 1, parameters 5 and 0xFFFFFFFF match an event whose first value is 5, whatever
        // the second is.
        uint32_t got = k < e->valueCount ? e->values[k] : 0;
        if (want != 0xFFFFFFFFu && want != got) match = false;
      }
      if (!match) continue;
    }
    if (!hasCode(r, t)) continue;
    fire(e, r, t);
    fired = 1;
  }
  return fired;
}

void scriptFireTrigger(EXECUTOR* e, int32_t type, void* subject) { scriptFireTriggerOn(e, subject, type, -1); }
void scriptClearTriggerResult(EXECUTOR* e) { e->valueCount = 0; }

void executorAddValue(EXECUTOR* e, uint32_t value) {
  // The event holds at most eight values; further ones are dropped.
  if (e->valueCount < 8) e->values[e->valueCount++] = value;
}
void executorAddFloatValue(EXECUTOR* e, float value) {
  uint32_t bits;
  // Keeps the bit pattern instead of converting, so 1.0 is stored as 0x3F800000.
  std::memcpy(&bits, &value, 4);
  executorAddValue(e, bits);
}

void Mission_FireObjectTrigger(LEVEL_OBJECT* object, int32_t type) {
  if (!object || !object->missionEntry) return;
  // Clears values left from an earlier event, which would otherwise be compared with this one's
  // parameters.
  scriptClearTriggerResult(&gScriptExecutor);
  scriptFireTriggerOn(&gScriptExecutor, object->missionObject, type, -1);
}

void Mission_FireTrigger(int32_t type, void* record) {
  scriptClearTriggerResult(&gScriptExecutor);
  scriptFireTriggerOn(&gScriptExecutor, record, type, -1);
}

// Looks for the first character group that contains the object, then offers the event to the
// members in list order until a trigger on one of them fires. This lets a trigger attached to one
// member respond to what happens to another.
void Mission_FireGroupTrigger(LEVEL_OBJECT* object, int32_t type) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || !object) return;
  int64_t mine = missionOffsetOf(r, object->missionObject);
  if (mine < 0) return;
  for (uint32_t g = 0; g < r->tables[MT_CHARGROUP].count; ++g) {
    uint32_t group = uint32_t(missionRecord(r, MT_CHARGROUP, g));
    int32_t n = missionI32(r, group + 8);
    int64_t members = missionPointer(r, group + 4);
    bool isMember = false;
    for (int32_t k = 0; k < n && members >= 0 && !isMember; ++k) {
      int64_t c = missionPointer(r, uint32_t(members) + 8 * uint32_t(k));
      isMember = c >= 0 && missionPointer(r, uint32_t(c) + 8) == mine;
    }
    if (!isMember) continue;
    scriptClearTriggerResult(&gScriptExecutor);
    for (int32_t k = 0; k < n; ++k) {
      int64_t c = missionPointer(r, uint32_t(members) + 8 * uint32_t(k));
      if (c < 0) continue;
      uint8_t* subject = missionAddress(r, missionPointer(r, uint32_t(c) + 8));
      if (subject && scriptFireTriggerOn(&gScriptExecutor, subject, type, -1)) return;
    }
    // Only the first group containing the object is used, even when nothing fired.
    return;
  }
}

void executorSetTriggerArmed(int32_t trigger, int32_t armed) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t t = missionRecord(r, MT_TRIGGER, trigger);
  if (t < 0) return;
  uint32_t flags = missionU32(r, uint32_t(t) + 16);
  if (armed) {
    flags |= TRIGGER_ARMED;
    uint32_t word = missionU32(r, uint32_t(t) + 28);
    // Refills the remaining count from the starting count, so 0x00030000 becomes 0x00030003. The
    // fired flag is left as it was.
    missionPut32(r, uint32_t(t) + 28, (word & 0xFFFF0000u) | (word >> 16));
  } else {
    flags &= ~TRIGGER_ARMED;
  }
  missionPut32(r, uint32_t(t) + 16, flags);
  EXECUTOR* e = &gScriptExecutor;
  // Only distance and timer triggers have list entries; for the others both lookups give -1.
  int32_t p = proximityIndex(e, trigger);
  if (p >= 0) e->proximity[p].active = armed ? 1 : 0;
  int32_t k = timerIndex(e, trigger);
  if (k >= 0) {
    e->timers[k].active = armed ? 1 : 0;
    // An armed timer starts again from its full duration instead of going on from where it
    // stopped.
    if (armed) e->timers[k].left = e->timers[k].duration;
  }
}

void executorRearmTrigger(int32_t trigger) {
  int64_t t = missionRecord(gMissionRoot, MT_TRIGGER, trigger);
  // Leaves a trigger alone once it has fired since the last reset, so this only brings back one
  // that was disarmed before it could fire.
  if (t >= 0 && !(missionU32(gMissionRoot, uint32_t(t) + 16) & TRIGGER_FIRED)) executorSetTriggerArmed(trigger, 1);
}

// Returns the lowest matching index, armed or not, and type -1 matches any type. Triggers are
// found by their own subject field, so membership of a trigger's group does not count.
int32_t Mission_FindTrigger(const void* subject, int32_t type) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t s = missionOffsetOf(r, subject);
  if (s < 0) return -1;
  for (uint32_t i = 0; i < r->tables[MT_TRIGGER].count; ++i) {
    uint32_t t = triggerAt(int32_t(i));
    if (missionPointer(r, t + 4) == s && (type == -1 || missionI32(r, t + 12) == type)) return int32_t(i);
  }
  return -1;
}

// Unlike Mission_FindTrigger, this has no wildcard: the type is compared as given.
int32_t Mission_FindArmedTrigger(const void* subject, int32_t type) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t s = missionOffsetOf(r, subject);
  if (s < 0) return -1;
  for (uint32_t i = 0; i < r->tables[MT_TRIGGER].count; ++i) {
    uint32_t t = triggerAt(int32_t(i));
    if (missionPointer(r, t + 4) == s && missionI32(r, t + 12) == type && (missionU32(r, t + 16) & TRIGGER_ARMED))
      return int32_t(i);
  }
  return -1;
}

int32_t Mission_HasTrigger(LEVEL_OBJECT* object, int32_t type, int32_t evenIfDisarmed) {
  MISSION_ROOT* r = gMissionRoot;
  if (!object) return 0;
  int64_t s = missionOffsetOf(r, object->missionObject);
  if (s < 0) return 0;
  for (uint32_t i = 0; i < r->tables[MT_TRIGGER].count; ++i) {
    uint32_t t = triggerAt(int32_t(i));
    if (missionPointer(r, t + 4) != s || (type != -1 && missionI32(r, t + 12) != type)) continue;
    if (evenIfDisarmed || (missionU32(r, t + 16) & TRIGGER_ARMED)) return 1;
  }
  return 0;
}

// Gives 1 only when the object has exactly one trigger, armed or not, and its repeat mode is 0.
// Two triggers of mode 0 give 0.
int32_t Mission_HasSingleOnceTrigger(LEVEL_OBJECT* object) {
  MISSION_ROOT* r = gMissionRoot;
  if (!object) return 0;
  int64_t s = missionOffsetOf(r, object->missionObject);
  if (s < 0) return 0;
  int32_t count = 0;
  for (uint32_t i = 0; i < r->tables[MT_TRIGGER].count; ++i) {
    uint32_t t = triggerAt(int32_t(i));
    if (missionPointer(r, t + 4) != s) continue;
    ++count;
    if (missionI32(r, t + 24) != 0) return 0;
  }
  return count == 1;
}

bool Mission_GetObjectPosition(const void* missionObject, xmathVector* out) {
  MISSION_ROOT* r = gMissionRoot;
  int64_t o = missionOffsetOf(r, missionObject);
  // The whole 84-byte object must lie in the block before its fields are read. out is left
  // untouched when this fails.
  if (o < 0 || !missionFits(r, uint64_t(o), 84)) return false;
  LEVEL_OBJECT** created = Mission_CreatedSlot(missionObject);
  if (created && *created && (*created)->sceneObject) {
    // The scene object has two placements and gMatrixBuffer picks the one to read. Elements 12 to
    // 14 of the matrix are its translation.
    const xmathMatrix& m = (*created)->sceneObject->placement[gMatrixBuffer & 1];
    *out = xmathVector{m.m[12], m.m[13], m.m[14]};
    return true;
  }
  *out = xmathVector{missionF32(r, uint32_t(o) + 48), missionF32(r, uint32_t(o) + 52), missionF32(r, uint32_t(o) + 56)};
  return true;
}

void executorCheckProximity(EXECUTOR* e) {
  MISSION_ROOT* r = gMissionRoot;
  for (int32_t i = 0; i < e->proximityCount; ++i) {
    PROXIMITY_ENTRY& p = e->proximity[i];
    if (!p.active) continue;
    // Entries start with 0 frames, so each is measured on the first pass after a reset.
    if (--p.frames >= 1) continue;
    // The next check is 30 to 37 passes away. The random part lets entries drift apart, so they do
    // not all measure in the same frame. It is set before the tests below, so an entry that cannot
    // be measured waits as long too.
    p.frames = int16_t(30 + (ranrot_int(0, 0x7FFF) & 7));
    if (p.playerObject < 0) continue;
    uint8_t* subject = missionAddress(r, p.subject);
    uint8_t* player = missionAddress(r, p.playerObject);
    LEVEL_OBJECT** a = Mission_CreatedSlot(subject);
    LEVEL_OBJECT** b = Mission_CreatedSlot(player);
    // With neither object made there is nothing to measure.
    if (!(a && *a) && !(b && *b)) continue;
    xmathVector sp, pp;
    if (!Mission_GetObjectPosition(subject, &sp) || !Mission_GetObjectPosition(player, &pp)) continue;
    float dx = sp.x - pp.x, dy = sp.y - pp.y, dz = sp.z - pp.z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Type 0 fires inside the distance and type 19 outside it; at exactly the distance neither
    // does.
    bool hit = p.type == 0 ? d < p.distance : d > p.distance;
    if (!hit) continue;
    scriptClearTriggerResult(e);
    executorAddFloatValue(e, d);
    scriptFireTriggerOn(e, subject, p.type, p.trigger);
    // A trigger of mode 0 needs no more measuring. A counted one stays in the list, and the armed
    // test in scriptFireTriggerOn turns it away once its count is used up.
    if (missionI32(r, triggerAt(p.trigger) + 24) == 0) p.active = 0;
  }
}

void executorTickTimers(EXECUTOR* e) {
  MISSION_ROOT* r = gMissionRoot;
  e->timerAccumulator -= gFrameTime;
  // Timers move once per unit of gFrameTime, but the first call after a reset ticks at once. A
  // duration of 3 therefore drops to 2 immediately and reaches 0 two units later.
  if (e->timerAccumulator > 0 && !e->firstTick) return;
  // Set, not added to, so any overshoot is dropped and a long frame still makes just one tick.
  e->timerAccumulator = 1.0f;
  e->firstTick = 0;
  for (int32_t i = 0; i < e->timerCount; ++i) {
    TIMER_ENTRY& t = e->timers[i];
    if (!t.active) continue;
    if (t.left > 0) --t.left;
    if (t.left != 0) continue;
    // A timer entry goes off once whatever the trigger's repeat mode; executorSetTriggerArmed or a
    // reset starts it again.
    t.active = 0;
    scriptClearTriggerResult(e);
    executorAddValue(e, t.duration);
    scriptFireTriggerOn(e, missionAddress(r, missionPointer(r, triggerAt(t.trigger) + 4)), 2, t.trigger);
  }
}

// Leaves a null pointer and a zero count, so freeing again does no harm and the polling loop finds
// nothing.
void executorFreeProximityList(EXECUTOR* e) {
  delete[] e->proximity;
  e->proximity = nullptr;
  e->proximityCount = 0;
}
void executorFreeTimerList(EXECUTOR* e) {
  delete[] e->timers;
  e->timers = nullptr;
  e->timerCount = 0;
}

// Every trigger armed and unfired with its count restored; the proximity and timer lists rebuilt.
void executorResetTriggers(EXECUTOR* e) {
  executorFreeProximityList(e);
  executorFreeTimerList(e);
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return;
  uint32_t n = r->tables[MT_TRIGGER].count;
  // Stays -1 when the mission has no player character; executorCheckProximity then skips the
  // measurement.
  int32_t player = -1;
  if (int64_t c = missionRecord(r, MT_CHARACTER, r->playerCharacter); c >= 0)
    player = int32_t(missionPointer(r, uint32_t(c) + 8));
  // Both lists are sized for every trigger, the most they could need, so they never grow while
  // being filled.
  e->proximity = new PROXIMITY_ENTRY[n ? n : 1];
  e->timers = new TIMER_ENTRY[n ? n : 1];
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t t = triggerAt(int32_t(i));
    // Writing the armed bit alone also clears the fired flag, along with any other bits in the
    // word.
    missionPut32(r, t + 16, TRIGGER_ARMED);
    uint32_t word = missionU32(r, t + 28);
    missionPut32(r, t + 28, (word & 0xFFFF0000u) | (word >> 16));
    int32_t type = missionI32(r, t + 12);
    int64_t params = missionPointer(r, t + 20);
    uint32_t first = params >= 0 ? missionU32(r, uint32_t(params)) : 0;
    if (type == 0 || type == 19) {
      int64_t subject = missionPointer(r, t + 4);
      // Without a subject there is nothing to measure from, so the trigger gets no entry and is
      // not polled.
      if (subject < 0) continue;
      PROXIMITY_ENTRY& p = e->proximity[e->proximityCount++];
      float distance;
      // The parameter word already holds a float's bit pattern, so it is copied, not converted.
      std::memcpy(&distance, &first, 4);
      p = PROXIMITY_ENTRY{uint32_t(subject), player, distance, 0, 1, uint8_t(type), int32_t(i)};
    } else if (type == 2) {
      e->timers[e->timerCount++] = TIMER_ENTRY{uint16_t(first), uint16_t(first), 1, 2, int32_t(i)};
    }
  }
}
