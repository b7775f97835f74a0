// The small mission objects: coolant points, watched boxes, the incendiary device, spinning lit
// objects, the tracking trail, curve riders, scenery, shakes, kill volumes, spawners and
// stalactites.
#include "bosses/misc_ai.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ai/AIMOVE.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/footprint.h"
#include "ai/kindneeds.h"
#include "ai/height.h"
#include "ai/weapons.h"
#include "bosses/bosses.h"
#include "bosses/bossservices.h"
#include "bosses/drulmak_arena.h"
#include "bosses/miscboss.h"
#include "bosses/setpieces.h"
#include "collision/navi.h"
#include "collision/objcoll.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/commandneeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/electricgrid.h"
#include "psys/gobj.h"
#include "psys/misceffects.h"
#include "psys/screenfx.h"
#include "psys/senses.h"
#include "psys/shockwave.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that refused and
// not one shared helper.
#define MISC_REFUSE(text) stateAiRefuse(__FILE__, __LINE__, text)

namespace {
constexpr float kTwoPi = 6.283185307179586f;
// These values go into gobj::type and are what trailOf and miscAiShakeStrength recognise their own
// effects by. They must stay distinct from one another and from SPAWNER_GOBJ_TYPE, because the
// type decides which struct the buffer is cast to.
constexpr int8_t kTrailGobj = 41, kShakeGobj = 42, kKillVolumeGobj = 43;

MISSION_ROOT* root() { return gMissionRoot; }
// Reads the translation out of the placement that gMatrixBuffer currently selects; an object
// carries two. The scene object is not tested here, so every caller has to rule out a null one
// first.
xmathVector positionOf(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const xmathVector& a) { return std::sqrt(dot(a, a)); }
// Gives steps of 0.001 and never reaches 1: a remainder of 999 gives 0.999.
float random01() { return 0.001f * float(effectsRandom() % 1000); }
bool finite(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An object can carry this mark while it is still linked in gLevelObjectList, which is why the
// list walks below test it themselves.
bool destroyed(const LEVEL_OBJECT* o) { return (o->linkWord & LOBJ_LINK_DESTROYED) != 0; }
// A character's collision is off once it is destroyed, taken out of collision, or dead.
bool collisionOff(const LEVEL_OBJECT* o) {
  return destroyed(o) || (o->flags & 0x2000u) || (o->stateFlags & (1u << 9));
}
// A character that a box watches or a kill volume takes: not the hero, in play, with collision
// and a current state.
bool qualifies(const LEVEL_OBJECT* o) {
  // The null test has to come first, since the rest reads through the pointer. The closing
  // sceneObject test is what lets cubeStep and killVolumeUpdate call positionOf without a test of
  // their own.
  return o && o->objClass == 0 && !(o->flags & (0x1000004u | 0x400u)) && o != gPlayerLevelObject && !collisionOff(o) &&
         o->ai && o->ai->currentState && o->sceneObject;
}
// A null subject fires nothing, which is how a box whose subject is no mission object stays
// silent.
void fireFor(const void* subject, int32_t type) {
  if (subject) Mission_FireTrigger(type, const_cast<void*>(subject));
}
// A mission object's placement (its first 64 bytes) and room.
bool missionObjectPlacement(const void* record, xmathMatrix* out, int32_t* room) {
  // The record is turned into an offset and accepted only if it lands on an entry of the object
  // table; a null root gives -1 and fails the same way. On a non-finite matrix the function
  // returns false with out already overwritten, while room is written only on success.
  const MISSION_ROOT* r = root();
  const int64_t at = r ? missionOffsetOf(r, record) : -1;
  if (missionIndexOf(r, MT_OBJECT, at) < 0) return false;
  for (uint32_t k = 0; k < 16; ++k) out->m[k] = missionF32(r, uint32_t(at) + 4 * k);
  for (float v : out->m)
    if (!std::isfinite(v)) return false;
  if (room) *room = missionI32(r, uint32_t(at) + 64);
  return true;
}
// A mission box: its placement, extents and largest extent, and its subject's room.
struct BOX_VIEW {
  xmathMatrix placement{};
  float extents[6] = {};
  float largest = 0;
  const void* subject = nullptr;
  int32_t room = -1;
};
// Reads a box record by byte offset: the subject pointer at 0, six extents from 8, three angles
// from 36 and the centre from 48. A subject that is not a mission object does not fail the box: it
// leaves subject null and room -1, so callers that need a room must look at it themselves.
bool boxView(const void* box, BOX_VIEW* out) {
  const MISSION_ROOT* r = root();
  const int64_t at = r ? missionOffsetOf(r, box) : -1;
  if (missionIndexOf(r, MT_BBOX, at) < 0) return false;
  const uint32_t b = uint32_t(at);
  for (uint32_t k = 0; k < 6; ++k) out->extents[k] = missionF32(r, b + 8 + 4 * k);
  const xmathVector angles{missionF32(r, b + 36), missionF32(r, b + 40), missionF32(r, b + 44)};
  const xmathVector centre{missionF32(r, b + 48), missionF32(r, b + 52), missionF32(r, b + 56)};
  for (float v : out->extents)
    if (!std::isfinite(v)) return false;
  if (!finite(angles) || !finite(centre)) return false;
  xmathEulerTranslationToMatrix(&out->placement, &angles, &centre);
  out->largest = bbox_max_abs_extent(out->extents);
  const int64_t subject = missionPointer(r, b);
  out->subject = missionIndexOf(r, MT_OBJECT, subject) >= 0 ? missionAddress(r, subject) : nullptr;
  // The room follows the subject's 64 byte placement matrix, the same place missionObjectPlacement
  // reads it from.
  out->room = out->subject ? missionI32(r, uint32_t(subject) + 64) : -1;
  return true;
}
bool inBox(const BOX_VIEW& v, const xmathVector& p) {
  return point_in_object_box(v.placement, v.extents, v.largest, p, 0.05f);
}
}  // namespace

// ================================================================ coolant points

COOLANT_POINT gCoolants[COOLANT_MAX];
int32_t gCoolantCount = 0;

// Clears the records alone. A flow effect that is still running is not killed here, as
// miscAiStopCoolants does, so its handle is simply forgotten.
void miscAiResetCoolants() {
  for (COOLANT_POINT& p : gCoolants) p = COOLANT_POINT{};
  gCoolantCount = 0;
}

// Returns 1 when a point was made and 0 when it was refused. The value is how many seconds the
// flow will last once the point is put out, and the parameter scales the flow's length, 1 being
// the plain 5.0 units.
int32_t coolantCreate(const void* record, float value, float parameter) {
  // The active slots are counted afresh instead of relying on gCoolantCount. Passing this test
  // guarantees that the search below finds a free slot, so slot is never null when it is written.
  int32_t active = 0;
  for (const COOLANT_POINT& p : gCoolants) active += p.active;
  if (active >= COOLANT_MAX) {
    MISC_REFUSE("Too many coolants");
    return 0;
  }
  xmathMatrix m;
  int32_t room = -1;
  if (!missionObjectPlacement(record, &m, &room) || !std::isfinite(value) || !std::isfinite(parameter)) {
    plat_debug_printf("Coolant point: no placed mission object\n");
    return 0;
  }
  COOLANT_POINT* slot = nullptr;
  for (COOLANT_POINT& p : gCoolants)
    if (!p.active) {
      slot = &p;
      break;
    }
  *slot = COOLANT_POINT{};
  slot->record = record;
  slot->placement = m;
  slot->value = value;
  slot->parameter = parameter;
  slot->room = int16_t(room);
  slot->active = 1;
  slot->state = COOLANT_BURNING;
  const xmathVector at{m.m[12], m.m[13], m.m[14]};
  // The nearest fire is looked up once, at creation, within the level group of the point's room. A
  // result of 0 means there is none, and putOut then skips the fire's script.
  slot->fire = find_nearest_particle_system(&at, "FIREWALL", 0, Mission_GetRoomLevelGroup(room));
  ++gCoolantCount;
  return 1;
}

void miscAiStopCoolants(LEVEL_GROUP* group) {
  for (COOLANT_POINT& p : gCoolants) {
    // A null group stops every active point; otherwise only those whose room belongs to the group
    // are stopped. Burning and spent points hold no effect, so for them this just frees the slot.
    if (!p.active || (group && Mission_GetRoomLevelGroup(p.room) != group)) continue;
    if (p.effect) kill_particle_system(p.effect, 0);
    p = COOLANT_POINT{};
    if (gCoolantCount > 0) --gCoolantCount;
  }
}

// A hydrant's wheel destroyed: the missions place no water jets beside their hydrants, so none
// starts; the wheel's own kill (its trigger and damaged model) is all that happens.
void waterJetsStartNear(int32_t, const xmathVector*, float) {}

namespace {
// The hydrant wheel nearest the point within the distance (a placed object of that class).
LEVEL_OBJECT* nearestHydrantWheel(const xmathVector& at, float within) {
  // Starting the best distance at the limit makes one comparison serve both as the range test and
  // as the nearest test. The comparison includes equality, so a wheel exactly at the limit counts,
  // and of two equally near wheels the later one in the list wins.
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = within;
  const MISSION_ROOT* r = root();
  for (LEVEL_OBJECT* o = gLevelObjectList; o && r; o = o->next) {
    if (o->objClass != 1 || destroyed(o) || !o->sceneObject || !o->classDef) continue;
    // The class name is read from the start of the class record, which is possible only if the
    // record lies inside the mission block. An object whose class lies elsewhere gives a negative
    // offset and is passed over.
    const int64_t cls = missionOffsetOf(r, o->classDef);
    const char* name = cls >= 0 ? missionText(r, uint32_t(cls)) : nullptr;
    if (!name || std::strcmp(name, "Hydrant Wheel") != 0) continue;
    const float d = length(sub(positionOf(o), at));
    if (d <= bestDistance) best = o, bestDistance = d;
  }
  return best;
}
// Moves a point from burning to flowing: fires the record's trigger, starts the flow effect and
// runs the fire's script 0 with the flow's duration. coolantsStep takes the state as an either-or,
// so the flow first counts down and touches the hero on the next frame.
void putOut(COOLANT_POINT& p) {
  fireFor(p.record, 18);
  const xmathVector at{p.placement.m[12], p.placement.m[13], p.placement.m[14]};
  p.effect = create_particle_system("COOLANTA", &at, &p.placement, nullptr, -1, 1.0f, gMissionScene, p.room, 0);
  // A parameter of 1 leaves the effect as it was created. Otherwise all seven parameters are read,
  // the first is replaced and the set is written back, so the other six keep their values.
  if (p.effect && p.parameter != 1.0f) {
    float params[7];
    if (get_particle_system_params(p.effect, params)) {
      params[0] = p.parameter;
      set_particle_system_params(p.effect, params);
    }
  }
  if (p.fire) run_particle_system_script(p.fire, 0, p.value);
  // The handle is dropped once its script has been run, so nothing later in the point's life can
  // address that fire again.
  p.fire = 0;
  p.state = COOLANT_FLOWING;
}
// Whether the hero's body meets the flow from a to b.
bool heroMeetsFlow(const LEVEL_OBJECT* hero, const xmathVector& a, const xmathVector& b) {
  const xmathVector feet = positionOf(hero);
  // A hero without a positive radius is given 0.4, since a radius of 0 would almost never meet the
  // line.
  const float radius = hero->radius > 0 ? hero->radius : 0.4f;
  const xmathVector ab = sub(b, a);
  const float len2 = dot(ab, ab);
  // The body as a vertical segment from the feet 1.8 up: test a few heights along it.
  for (float h = 0.1f; h <= 1.8f; h += 0.25f) {
    // The heights tested are 0.1, 0.35, 0.6 and so on up to 1.6; the next, 1.85, is past the
    // limit. At each one the distance to the nearest point of the flow is compared with the body's
    // radius.
    const xmathVector q{feet.x, feet.y + h, feet.z};
    float t = len2 > 0 ? dot(sub(q, a), ab) / len2 : 0.0f;
    // Clamping keeps the nearest point on the flow itself. With a flow 5 long and the hero 7 along
    // its line, t is 35 / 25 = 1.4 and becomes 1, so the distance is measured to the flow's end. A
    // flow of no length gives t = 0 and is treated as a point.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    if (length(sub(q, add(a, scale(ab, t))))  <= radius) return true;
  }
  return false;
}
// One frame for all the points. Contact with any flow is gathered in inFlow and the world flag is
// written once after the loop; written inside it, a point the hero is not touching would clear
// what an earlier one had set.
void coolantsStep() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  bool inFlow = false;
  for (COOLANT_POINT& p : gCoolants) {
    if (!p.active) continue;
    const xmathVector at{p.placement.m[12], p.placement.m[13], p.placement.m[14]};
    if (p.state == COOLANT_BURNING) {
      // While a piloted droid flies, its shots put the pipes out; the hero's touch does not.
      if (gRemoteDroid) {
        if (WepColl_FindDroidShotNear(p.room, &at, 0.5f)) putOut(p);
        // Leaves the point whether or not a shot was found, so the hero test below is not reached
        // while a droid is being piloted.
        continue;
      }
      if (!hero || !hero->sceneObject || levelObjectRoom(hero) != p.room) continue;
      const xmathVector h = positionOf(hero);
      // The reach is a box of 0.5 on each axis around the point, measured from the hero's
      // placement position. Height counts too, so a point well above that position is not touched
      // from below.
      if (std::fabs(h.x - at.x) > 0.5f || std::fabs(h.y - at.y) > 0.5f || std::fabs(h.z - at.z) > 0.5f) continue;
      // The wheel is sought within 5.0 of the hero, not of the point. Finding none does not
      // matter: the point is put out either way.
      if (LEVEL_OBJECT* wheel = nearestHydrantWheel(h, 5.0f)) levelObjectKill(wheel, hero, nullptr, 50.0f, 18);
      putOut(p);
    } else if (p.state == COOLANT_FLOWING) {
      const xmathVector facing{p.placement.m[8], p.placement.m[9], p.placement.m[10]};
      // The flow runs along the placement's third axis for 5.0 units times the parameter, so a
      // parameter of 1.5 makes it 7.5 long.
      const xmathVector end = add(at, scale(facing, 5.0f * p.parameter));
      if (hero && hero->sceneObject && heroMeetsFlow(hero, at, end)) inFlow = true;
      p.value -= gFrameTime;
      if (!(p.value > 0)) {
        // The flow runs out by way of the effect's script 1 instead of being killed outright, and
        // the handle is then dropped. The slot stays active in its spent state, so it still counts
        // towards COOLANT_MAX until miscAiStopCoolants or a reset frees it.
        if (p.effect) run_particle_system_script(p.effect, 1, 10.0f);
        p.effect = 0;
        p.state = COOLANT_SPENT;
      }
    }
  }
  if (inFlow) gWorldFlags |= WORLD_FLAG_IN_COOLANT;
  else gWorldFlags &= ~WORLD_FLAG_IN_COOLANT;
}
}  // namespace

// ================================================================ watched boxes

CUBE_TARGET gCubeTargets[CUBE_TARGET_MAX];
int32_t gCubeTargetCount = 0;

void miscObjectRegisterBox(void* box) {
  BOX_VIEW v;
  if (!boxView(box, &v)) {
    plat_debug_printf("Watched box: not a mission box\n");
    return;
  }
  // Mission start registers afresh: a box of another mission's block is forgotten.
  for (int32_t i = 0; i < gCubeTargetCount; ++i)
    if (gCubeTargets[i].box == box) return;
  // A box already registered has returned above, so repeating a registration uses no slot and
  // keeps the characters tracked so far, even when the table is full.
  if (gCubeTargetCount >= CUBE_TARGET_MAX) {
    plat_debug_printf("Watched box: too many boxes\n");
    return;
  }
  CUBE_TARGET& t = gCubeTargets[gCubeTargetCount++];
  t = CUBE_TARGET{};
  t.box = box;
  t.extent = v.largest;
  // The room is copied at registration and comes from the box's subject. cubeStep reads the
  // placement and extents again each frame but compares characters against this stored room.
  t.room = int16_t(v.room);
}

// The cube commands name a cube by an object or by a name, but the watched boxes are the mission's
// own bounding boxes, made and switched on at the mission start from their triggers: no object or
// name makes another, so both answer 0 and the command logs that the cube was not created.
int32_t cubeSetUp(LEVEL_OBJECT*, int32_t, float, float) { return 0; }
int32_t cubeSetActiveByName(const char*, int32_t) { return 0; }

void miscAiResetBoxes() {
  for (CUBE_TARGET& t : gCubeTargets) t = CUBE_TARGET{};
  gCubeTargetCount = 0;
}

namespace {
// Fills the gap with the last entry and shortens the list, so order is not kept. Dropping entry 0
// of 3 moves entry 2 into its place. cubeStep walks downwards for this reason: the entry moved in
// has already been looked at.
void drop(CUBE_TARGET& t, int32_t i) {
  t.tracked[i] = t.tracked[t.count - 1];
  t.serials[i] = t.serials[t.count - 1];
  t.tracked[t.count - 1] = nullptr;
  --t.count;
}
// Two passes: the first adds characters that have come inside and fires 35 for each, the second
// removes those that are gone and fires 36 for the ones that walked out. Running the entries first
// means a character added this frame is also checked by the second pass.
void cubeStep(CUBE_TARGET& t) {
  BOX_VIEW v;
  if (!boxView(t.box, &v)) return;
  // The point tested is 1.0 above the character's position, in both passes alike. Using different
  // points would let a character near the box's floor enter and leave again in the same frame.
  const xmathVector up{0, 1.0f, 0};
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!qualifies(o) || levelObjectRoom(o) != t.room) continue;
    if (!inBox(v, add(positionOf(o), up))) continue;
    bool known = false;
    // The pointer alone does not identify a character, because an object's storage can serve a new
    // object with another serial. Such a newcomer counts as unknown here, and the old entry fails
    // the serial test in the second pass.
    for (int32_t i = 0; i < t.count && !known; ++i) known = t.tracked[i] == o && t.serials[i] == o->serial;
    if (known) continue;
    if (t.count >= CUBE_TARGET_TRACKED) {
      // A fifth is not tracked and fires nothing.
      if (!t.full) MISC_REFUSE("NPC CUBE TAR");
      // Set after the first refusal so that the message appears once for a box instead of on each
      // frame it stays crowded. It is cleared only with the whole record.
      t.full = 1;
      continue;
    }
    t.tracked[t.count] = o;
    t.serials[t.count] = o->serial;
    ++t.count;
    fireFor(v.subject, 35);
  }
  for (int32_t i = t.count - 1; i >= 0; --i) {
    LEVEL_OBJECT* o = t.tracked[i];
    // A character that was destroyed, died or lost its collision is dropped without firing 36;
    // that trigger is kept for leaving the box. The serial is compared before anything else is
    // believed about the object.
    if (o->serial != t.serials[i] || collisionOff(o) || !o->sceneObject) {
      drop(t, i);
      continue;
    }
    if (!inBox(v, add(positionOf(o), up))) {
      drop(t, i);
      fireFor(v.subject, 36);
    }
  }
}
}  // namespace

// ================================================================ the incendiary device

float gDeviceNear = 2.0f, gDeviceFar = 8.0f;

INCENDIARY_DEVICE* incendiaryDeviceOf(LEVEL_OBJECT* o) {
  // deviceCreate fills in all three things tested here, and kind 32 is what makes the cast valid.
  // An object whose onHit were cleared would no longer be taken for a device by any of the
  // functions below.
  return o && o->onHit && o->kindData && o->kind == 32 ? static_cast<INCENDIARY_DEVICE*>(o->kindData) : nullptr;
}

namespace {
void beep(LEVEL_OBJECT* device) { gBossServices.sound(device, "IncendiaryBeep"); }
void tint(LEVEL_OBJECT* o, float r, float g, float b) {
  if (!o->sceneObject) return;
  o->sceneObject->colour[0] = r, o->sceneObject->colour[1] = g, o->sceneObject->colour[2] = b;
}
// One step of the pulse; true when it ends (at a bottom turn once the timer reached the limit).
bool pulse(LEVEL_OBJECT* o, INCENDIARY_DEVICE* d, float limit) {
  // The glow sweeps between 0 and 128 and beeps at both turns, while the end is accepted only at
  // the bottom. At a speed of 400 a sweep takes 0.32 seconds and the bottoms come at about 0.32,
  // 0.96 and so on, so a limit of 3.5 is met at the one near 3.52, slightly later with real frame
  // lengths.
  d->timer += gFrameTime;
  d->glow += gFrameTime * d->pulseSpeed;
  if (d->glow > 128.0f) {
    // The glow is put back on the bound before the speed is reversed. Left beyond it, a shorter
    // next frame might not bring it back inside, and the speed would be reversed a second time.
    d->glow = 128.0f;
    d->pulseSpeed = -d->pulseSpeed;
    beep(o);
  } else if (d->glow < 0.0f) {
    beep(o);
    d->glow = 0.0f;
    d->pulseSpeed = -d->pulseSpeed;
    return d->timer >= limit;
  }
  return false;
}
// The nearest character in the device's room and the rooms next to it (no sight test).
LEVEL_OBJECT* searchNearest(LEVEL_OBJECT* device, float* distance) {
  int16_t rooms[16];
  const int32_t room = levelObjectRoom(device);
  const xmathVector at = positionOf(device);
  // The gathered count is cut to the array's size before the list is read. The device's own room
  // is compared separately below, so the search still works when no neighbour is returned.
  int32_t count = room >= 0 ? roomGatherNeighbourRooms(room, rooms, 0, &at, 1000.0f) : 0;
  if (count > 16) count = 16;
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    // Unlike qualifies, this does not rule out the hero, so the device can pick him as its nearest
    // character.
    if (o == device || o->objClass != 0 || destroyed(o) || (o->flags & (0x1000004u | 0x400u)) || !o->sceneObject) continue;
    const int32_t in = levelObjectRoom(o);
    bool near = in == room;
    for (int32_t k = 0; k < count && !near; ++k) near = rooms[k] == in;
    if (!near) continue;
    const float d = length(sub(positionOf(o), at));
    if (!best || d < bestDistance) best = o, bestDistance = d;
  }
  *distance = bestDistance;
  return best;
}
// The damage is a float at byte 24 of the weapon's record, copied out bytewise because the record
// is untyped. A missing record or a non-finite number gives a damage of 0, and the device is still
// killed.
void goOff(LEVEL_OBJECT* o) {
  const uint8_t* weapon = Weapon_FindRecord("M1_Incendiary_Device");
  float damage = 0;
  if (weapon) std::memcpy(&damage, weapon + 24, 4);
  if (!std::isfinite(damage)) damage = 0;
  levelObjectKill(o, nullptr, nullptr, damage, 13);
}
// Two jobs at different rates: a costly search for the nearest character whenever the timer runs
// out, and a cheap check of the known character's distance and speed on every frame between
// searches.
void deviceSearch(LEVEL_OBJECT* o, INCENDIARY_DEVICE* d) {
  d->searchTimer -= gFrameTime;
  if (d->searchTimer <= 0) {
    float distance = 0;
    LEVEL_OBJECT* found = searchNearest(o, &distance);
    const float wait = 2.0f + random01();
    if (!found) {
      d->searchTimer = wait;
      d->known = 0;
    } else {
      // A newly found character starts with its own position as the last one, so its first
      // movement is 0. Without this the gap between the old and the new character would read as a
      // very fast step and widen the trigger distance.
      if (!d->known || d->nearest != found) d->lastPosition = positionOf(found);
      d->nearest = found;
      d->nearestSerial = found->serial;
      d->known = 1;
      if (distance > d->range) {
        // The farther the character, the longer the next search can wait. At distance 20 with a
        // range of 8 the wait is (20 - 8 - 2) / 12 = 0.83 seconds; at 9 it comes out negative and
        // becomes 0. The random wait of 2 to 3 seconds caps it.
        float t = (distance - d->range - 2.0f) / 12.0f;
        d->searchTimer = t < 0 ? 0 : (t > wait ? wait : t);
      } else {
        d->searchTimer = 0;
      }
    }
  }
  if (!d->known) return;
  LEVEL_OBJECT* n = d->nearest;
  // The character may have gone since the last search. Forgetting it leaves the search timer
  // alone, so the next one is looked for when that timer runs out.
  if (n->serial != d->nearestSerial || destroyed(n) || !n->sceneObject) {
    d->known = 0;
    return;
  }
  const xmathVector now = positionOf(n);
  const float moved = length(sub(now, d->lastPosition));
  d->lastPosition = now;
  float f = 0;
  // Turns the distance moved this frame into 0 to 1: nothing up to 0.036, full from 0.15. A step
  // of 0.093 gives 0.057 * 8.771929 = 0.5, and with the default distances the device rings within
  // 2 + 6 * 0.5 = 5 units. Moving slowly therefore allows a closer approach. The step is per
  // frame, not per second.
  if (moved > 0.036f) f = std::fmin((moved - 0.036f) * 8.771929f, 1.0f);
  d->nearestDistance = length(sub(now, positionOf(o)));
  if (d->nearestDistance < gDeviceNear + (gDeviceFar - gDeviceNear) * f) incendiaryDeviceSetMode(o, DEVICE_RINGING);
}
// Each mode tints the model in its own colour: green while dormant or arming, red while armed or
// ringing, blue in mode 3. Arming and ringing are timed by pulse; the armed mode lasts until
// deviceSearch finds a character close enough.
void deviceUpdate(LEVEL_OBJECT* o) {
  INCENDIARY_DEVICE* d = incendiaryDeviceOf(o);
  if (!d || !o->sceneObject) return;
  switch (d->mode) {
    case DEVICE_DORMANT: tint(o, 0, d->glow, 0); break;
    case DEVICE_ARMING:
      if (pulse(o, d, 3.5f)) incendiaryDeviceSetMode(o, DEVICE_ARMED);
      tint(o, 0, d->glow, 0);
      break;
    case DEVICE_ARMED:
      d->glow = std::fmin(d->glow + d->pulseSpeed * gFrameTime, 128.0f);
      tint(o, d->glow, 0, 0);
      // Copied again each frame because miscObjectsSetValues can change the far distance while a
      // device is armed.
      d->range = gDeviceFar;
      deviceSearch(o, d);
      break;
    case DEVICE_MODE_3: tint(o, 0, 0, d->glow); break;
    case DEVICE_RINGING:
      if (pulse(o, d, 1.2f)) {
        goOff(o);
        // Returns at once after the kill, so the tint below is not applied to an object that has
        // just gone off.
        return;
      }
      tint(o, d->glow, 0, 0);
      break;
    default: break;
  }
}
void deviceHit(LEVEL_OBJECT* o) {
  INCENDIARY_DEVICE* d = incendiaryDeviceOf(o);
  // Only a dormant device reacts to a hit. Further hits while it is arming neither restart its
  // timer nor repeat the message.
  if (!d || d->mode != DEVICE_DORMANT) return;
  incendiaryDeviceSetMode(o, DEVICE_ARMING);
  // The table, the entry and its first character are tested in that order, each one being needed
  // before the next can be read. An absent or empty text falls back to the English words.
  const char* text = gTextTable && gTextTable[62] && *gTextTable[62] ? gTextTable[62] : "Device Activated";
  textAddMessage(text, 2.0f, 0);
}
void deviceCreate(LEVEL_OBJECT* o) {
  if (!o->sceneObject || o->kindData) {
    plat_debug_printf("Incendiary device: no model or a record already\n");
    return;
  }
  o->sceneObject->flags |= 0x200000;
  o->stateFlags |= 0x40020;
  o->typeFlags |= 2;
  void* block = std::calloc(1, sizeof(INCENDIARY_DEVICE));
  if (!block) return;
  // The record, the kind and onHit must all be in place before incendiaryDeviceSetMode is called
  // at the end: it finds the device through incendiaryDeviceOf and would otherwise return without
  // doing anything.
  o->kindData = new (block) INCENDIARY_DEVICE{};
  o->kind = 32;
  o->onHit = deviceHit;
  levelObjectSetUpdateFunction(o, deviceUpdate);
  incendiaryDeviceSetMode(o, DEVICE_DORMANT);
}
}  // namespace

void incendiaryDeviceSetMode(LEVEL_OBJECT* o, int32_t mode) {
  INCENDIARY_DEVICE* d = incendiaryDeviceOf(o);
  if (!d || mode < DEVICE_DORMANT || mode > DEVICE_RINGING) return;
  d->mode = mode;
  // Starting at full glow with a positive speed makes the very first pulse step pass 128, so
  // arming begins with a beep and a fall in brightness.
  d->glow = 128.0f;
  // The flag is on in the dormant mode and off in all the others, so every mode change must go
  // through this function to keep the two in step.
  if (mode == DEVICE_DORMANT) o->flags |= 0x40000000u;
  else o->flags &= ~0x40000000u;
  if (mode == DEVICE_ARMING) d->timer = 0, d->pulseSpeed = 400.0f;
  if (mode == DEVICE_ARMED) d->pulseSpeed = 400.0f;
  if (mode == DEVICE_RINGING) {
    // The timer is cleared so that ringing gets its own 1.2 seconds. The speed is three times the
    // arming one, which brings the beeps three times as close together.
    d->timer = 0, d->pulseSpeed = 1200.0f;
    beep(o);
  }
}

void miscObjectSetMode(LEVEL_OBJECT* o, int32_t mode) {
  if (!incendiaryDeviceOf(o)) {
    plat_debug_printf("IDC: not an incendiary device\n");
    return;
  }
  incendiaryDeviceSetMode(o, mode);
}

void miscObjectsSetValues(float nearDistance, float farDistance) {
  // One non-finite number leaves both distances as they were, so the pair never ends up half
  // changed.
  if (!std::isfinite(nearDistance) || !std::isfinite(farDistance)) return;
  gDeviceNear = nearDistance;
  gDeviceFar = farDistance;
}

// ================================================================ spinning lit objects

const float kSpinColours[5][2][3] = {
    {{256, 16, 0}, {32, 0, 0}},     {{0, 160, 0}, {0, 32, 0}},    {{0, 64, 160}, {0, 12, 40}},
    {{180, 160, 0}, {32, 28, 8}},   {{256, 128, 0}, {48, 24, 0}},
};

SPIN_LIGHT* spinLightOf(LEVEL_OBJECT* o) {
  return o && o->kindData && o->kind == 34 ? static_cast<SPIN_LIGHT*>(o->kindData) : nullptr;
}

namespace {
void spinBone(SCENE_OBJECT* object, ANIM_INSTANCE* instance, uint32_t phase, float) {
  if (phase != 1 || !instance) return;
  // The callback is handed only the scene object, so the level object that owns it, and with it
  // the light's record, has to be found by walking the list.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->sceneObject != object) continue;
    const SPIN_LIGHT* s = spinLightOf(o);
    if (!s) return;
    // A model without the spun bone shows its light unturned.
    const uint32_t bone = (s->flags >> 1) & 0xFF;
    if (!object->model || bone >= object->model->boneCount()) return;
    // A turn about the z axis as a quaternion takes the half angle: for an angle of pi / 2 it is
    // (0, 0, 0.707, 0.707).
    const float half = 0.5f * s->angle;
    const xmathQuaternion q{0, 0, std::sin(half), std::cos(half)};
    objectSetIKBoneOrientationRelative(object, instance, int32_t(bone), &q);
    return;
  }
}
void spinUpdate(LEVEL_OBJECT* o) {
  SPIN_LIGHT* s = spinLightOf(o);
  if (!s || !o->sceneObject) return;
  // An automatic light takes its switch from its room on every update, and a missing room turns it
  // off. A call to miscObjectSwitch on such a light therefore lasts no longer than its next
  // update.
  if (s->flags & SPIN_AUTOMATIC) {
    const ROOM* room = roomGet(levelObjectRoom(o));
    if (room && (room->flags & ROOM_FLAG_SPIN_LIGHTS)) s->flags |= SPIN_ON;
    else s->flags &= ~SPIN_ON;
  }
  const float target = (s->flags & SPIN_ON) ? s->target : 0.0f;
  // A light switched off keeps turning while its speed runs down to 0. Once both speed and target
  // are 0 the step is skipped and the angle stays where it stopped.
  if (s->value != 0 || target != 0) {
    SMOOTH_VALUE v;
    v.value = s->value, v.speed = s->velocity, v.maxSpeed = s->maxSpeed, v.accel = s->accel;
    aiSmoothStepValue(&v, target);
    s->value = v.value, s->velocity = v.speed;
    // The speed is in radians per sixtieth of a second, hence the 60: a value of 0.1 turns the
    // light by 0.1 in a frame of 1/60 second and by 0.2 in one of 1/30.
    s->angle += s->value * gFrameTime * 60.0f;
  }
  s->angle = std::fmod(s->angle, kTwoPi);
  // fmod keeps the sign of the angle, so a light spinning backwards gives a negative remainder.
  // Adding one turn brings it into range: -0.5 becomes about 5.78.
  if (s->angle < 0) s->angle += kTwoPi;
  const float* c = (s->flags & SPIN_ON) ? s->onColour : s->offColour;
  if (c) tint(o, c[0], c[1], c[2]);
}
void spinCreate(LEVEL_OBJECT* o) {
  if (!o->sceneObject || o->kindData) {
    plat_debug_printf("Spinning light: no model or a record already\n");
    return;
  }
  o->sceneObject->flags |= 0x40000000u;
  o->flags &= ~(0x40000000u | 0x400u);
  void* block = std::calloc(1, sizeof(SPIN_LIGHT));
  if (!block) return;
  SPIN_LIGHT* s = new (block) SPIN_LIGHT{};
  // Bits 1 to 8 of the flags hold the number of the bone that spinBone turns; the two switches
  // share the same word. Code that changes a switch must leave those bits alone.
  s->flags = 1u << 1;  // bone 1, off, not automatic
  // The colours are pointers into kSpinColours, not copies. A set holds the lit colour first and
  // the unlit one second, and set 4 is the default.
  s->onColour = kSpinColours[4][0];
  s->offColour = kSpinColours[4][1];
  o->kindData = s;
  o->kind = 34;
  levelObjectSetUpdateFunction(o, spinUpdate);
  s->customAnimation = objectStartCustomAnimation(o->sceneObject, spinBone, 0, 8);
}
}  // namespace

void miscObjectSetUp(LEVEL_OBJECT* o, float speed, int32_t atOnce, int32_t colourSet, int32_t automatic, int32_t on) {
  SPIN_LIGHT* s = spinLightOf(o);
  if (!s) {
    plat_debug_printf("ABC: not a spinning light\n");
    return;
  }
  if (!std::isfinite(speed)) return;
  s->target = speed;
  // Starts at full speed with no ramp. Without atOnce, spinUpdate brings the speed up to the
  // target by the record's acceleration. A light that is off slows down again in either case,
  // because its target is then taken as 0.
  if (atOnce) s->value = speed, s->velocity = 0;
  // A number outside 0 to 4 is given the default set, which keeps the index within the table.
  if (colourSet < 0 || colourSet > 4) colourSet = 4;
  s->onColour = kSpinColours[colourSet][0];
  s->offColour = kSpinColours[colourSet][1];
  s->flags = (s->flags & ~(SPIN_ON | SPIN_AUTOMATIC)) | (automatic ? SPIN_AUTOMATIC : 0) | (on ? SPIN_ON : 0);
  o->flags &= ~0x400000u;
}

void miscObjectSwitch(LEVEL_OBJECT* o, int32_t on) {
  SPIN_LIGHT* s = spinLightOf(o);
  if (!s) {
    plat_debug_printf("AB_ONOFF: not a spinning light\n");
    return;
  }
  s->flags = on ? (s->flags | SPIN_ON) : (s->flags & ~SPIN_ON);
}

// A placed object of kind 30 needs nothing of the set pieces at its creation: it keeps its
// model and placement, and the mission's set pieces find it by its kind code (28) when they
// take it over.
void missionObjectSetUp(LEVEL_OBJECT*) {}

// Mission 8 keeps no counter of its own for the HUD's status gauge: a target of 0 draws none.
void mission8GaugeCounter(float* count, float* target) {
  if (count) *count = 0.0f;
  if (target) *target = 0.0f;
}

// The placed pickups of kinds 32 and 34.
void setPieceSetUp(LEVEL_OBJECT* o, int32_t kind) {
  if (!o) return;
  if (kind == 32) deviceCreate(o);
  else if (kind == 34) spinCreate(o);
}

// ================================================================ the tracking trail

namespace {
TRACKING_TRAIL* trailOf(gobj* g) { return g && g->type == kTrailGobj ? static_cast<TRACKING_TRAIL*>(g->buffer) : nullptr; }
void trailUpdate(gobj* g) {
  TRACKING_TRAIL* t = trailOf(g);
  if (!t) return;
  // A trail lives as long as the room of its route's first point is loaded, wherever the rest of
  // the route leads.
  const int32_t room = aiRoutePointRoom(static_cast<const uint8_t*>(t->points), 0);
  if (!Mission_IsRoomLoaded(room)) gobjKill(g);
}
}  // namespace

TRACKING_TRAIL* miscAiTrailOf(const void* route) {
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (TRACKING_TRAIL* t = g->alive ? trailOf(g) : nullptr)
      if (t->points == route) return t;
  return nullptr;
}

int32_t miscObjectSetTracking(const void* route, int32_t on) {
  // A route has one trail. Calling again with the same route only switches that trail on or off,
  // and the segments are not worked out again.
  if (TRACKING_TRAIL* t = miscAiTrailOf(route)) {
    t->on = on;
    return 1;
  }
  const uint8_t* r = static_cast<const uint8_t*>(route);
  const int32_t count = route ? aiRouteCount(r) : 0;
  if (count < 2 || count > TRAIL_MAX_POINTS) {
    MISC_REFUSE("Bad Tracking");
    return 0;
  }
  gobj* g = gobjAlloc();
  if (!g) return 0;
  void* block = std::calloc(1, sizeof(TRACKING_TRAIL));
  if (!block) {
    gobjKill(g);
    return 0;
  }
  TRACKING_TRAIL* t = new (block) TRACKING_TRAIL{};
  g->buffer = t;
  g->type = kTrailGobj;
  g->update = trailUpdate;
  t->points = route;
  t->on = on;
  // The moves between rooms are traced 0.4 above the route's points instead of on the ground
  // itself.
  const xmathVector lift{0, 0.4f, 0};
  int32_t room = aiRoutePointRoom(r, 0);
  float offset = 0;
  int32_t side = 0;
  xmathVector prevStart{0, 0, 0}, prevEnd{0, 0, 0};
  for (int32_t i = 0; i + 1 < count; ++i) {
    xmathVector a{0, 0, 0}, b{0, 0, 0};
    aiRoutePoint(r, i, &a);
    aiRoutePoint(r, i + 1, &b);
    // The room is carried forward over the segment before this one, so that it is the room in
    // which this segment starts. Segment 0 takes the room from the route's own first point.
    if (i > 0 && roomGet(room)) {
      const xmathVector from = add(prevStart, lift), to = add(prevEnd, lift);
      room = roomGetRoomAfterMove(room, &from, &to);
    }
    // Kept before either continue, so that the next pass traces the right stretch even when this
    // segment is left out.
    prevStart = a, prevEnd = b;
    // Once the room is lost it is not found again, because the trace above needs a valid one.
    // Every later segment is then refused in the same way, and the trail ends up shorter than its
    // route.
    if (!roomGet(room)) {
      MISC_REFUSE("WTP");
      continue;
    }
    TRAIL_SEGMENT& s = t->segments[t->segmentCount];
    const xmathVector d = sub(b, a);
    const float len = length(d);
    // A repeated point gives a segment of no length, which has no direction to normalise. Writing
    // the test as !(len > 0) also catches a length that is not a number.
    if (!(len > 0) || !finite(d)) continue;
    s = TRAIL_SEGMENT{};
    s.start = a, s.end = b;
    s.direction = scale(d, 1.0f / len);
    s.room = room;
    const xmathVector probe = a;
    s.triangle = naviFindTriangleAtPoint(roomGet(room), &probe, a.y - 2.0f, a.y + 2.0f, 0);
    // The box is the segment's bounds widened by the margin on all sides. trailDraw uses it to
    // decide whether the hero is near enough for the segment to be drawn.
    s.box[0] = std::fmin(a.x, b.x) - t->margin, s.box[1] = std::fmin(a.y, b.y) - t->margin;
    s.box[2] = std::fmin(a.z, b.z) - t->margin, s.box[3] = std::fmax(a.x, b.x) + t->margin;
    s.box[4] = std::fmax(a.y, b.y) + t->margin, s.box[5] = std::fmax(a.z, b.z) + t->margin;
    // Footprints every 1.0 along the trail, carried on from the segment before.
    const float remaining = len - offset;
    // With an offset of 0 and a length of 2.6 the prints fall at 0, 1 and 2, so there are three
    // and the next segment starts at 0.4, keeping the spacing at 1.0 across the join. With an
    // offset of 0.4 and a length of 0.3 no print fits and 0.1 is carried on.
    s.firstFootprint = add(a, scale(s.direction, offset));
    s.footprints = remaining >= 0 ? int32_t(std::floor(remaining)) + 1 : 0;
    s.startSide = side;
    // An odd number of prints ends on the foot it began with. Three prints from side 0 go 0, 1, 0,
    // so the next segment has to begin with side 1 for the feet to go on alternating.
    if (s.footprints & 1) side ^= 1;
    offset = remaining >= 0 ? 1.0f - (remaining - std::floor(remaining)) : offset - len;
    if (offset >= 1.0f) offset -= 1.0f;
    ++t->segmentCount;
  }
  return 1;
}

namespace {
TRAIL_FOOTPRINT gDrawnFootprints[64];
int32_t gDrawnFootprintCount = 0;
bool cellFailedLogged = false;
void trailDraw(TRACKING_TRAIL* t) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // The prints show only while the trail is switched on and the hero's senses are active.
  if (!t->on || gSensesState == 0 || !hero || !hero->sceneObject) return;
  const xmathVector h = positionOf(hero);
  const int32_t heroRoom = levelObjectRoom(hero);
  for (int32_t i = 0; i < t->segmentCount; ++i) {
    const TRAIL_SEGMENT& s = t->segments[i];
    if (h.x < s.box[0] || h.y < s.box[1] || h.z < s.box[2] || h.x > s.box[3] || h.y > s.box[4] || h.z > s.box[5]) continue;
    // direction x up: the side of the first footprint.
    const xmathVector across{-s.direction.z, 0, s.direction.x};
    const float acrossLength = std::sqrt(across.x * across.x + across.z * across.z);
    // A vertical segment has no sideways direction on the ground, so the x axis is used in place
    // of a division by zero.
    const xmathVector unit = acrossLength > 0 ? scale(across, 1.0f / acrossLength) : xmathVector{1, 0, 0};
    for (int32_t k = 0; k < s.footprints; ++k) {
      const int32_t side = (s.startSide + k) & 1;
      xmathVector centre = add(add(s.firstFootprint, scale(s.direction, float(k))), scale(unit, side ? -TRAIL_SIDE : TRAIL_SIDE));
      // The navigation triangle is looked up for each print, as a straight segment can pass over
      // several. The search reaches 2.0 above and below the line, which allows for ground that
      // dips or rises between the route's points.
      NAVI_TRIANGLE* tri = naviFindTriangleAtPoint(roomGet(s.room), &centre, centre.y - 2.0f, centre.y + 2.0f, 0);
      if (!tri) {
        if (!cellFailedLogged) MISC_REFUSE("WTP: CELL");
        // The flag is shared by all trails, so the message appears once until miscAiMissionStart
        // clears it, not once for every print and frame.
        cellFailedLogged = true;
        continue;
      }
      // The print is moved from the straight line to the surface and lifted by 0.015, so that it
      // does not lie in the same plane as the ground and flicker against it.
      centre.y = naviGetTriangleHeight(tri, centre.x, centre.z) + 0.015f;
      xmathVector normal{0, 1, 0};
      if (tri->mesh && tri->normalIndex < tri->mesh->normals.size()) normal = tri->mesh->normal(tri);
      float corners[4][3];
      footprintBuildQuad(&centre, &normal, &s.direction, side, corners);
      footprintDrawQuad(heroRoom, corners, TRAIL_SPRITE, 10.0f, 1);
      // The record of what was drawn stops at 64 entries; prints beyond that are still drawn but
      // not reported by miscAiDrawnTrailFootprints.
      if (gDrawnFootprintCount < 64) gDrawnFootprints[gDrawnFootprintCount++] = {centre, side};
    }
  }
}
}  // namespace

int32_t miscAiDrawnTrailFootprints(const TRAIL_FOOTPRINT** out) {
  // The caller gets the array itself, whose contents hold until miscMissionObjectsDraw starts the
  // next draw.
  if (out) *out = gDrawnFootprints;
  return gDrawnFootprintCount;
}

// ================================================================ objects on curves

struct CURVE_RIDE {
  LEVEL_OBJECT* object = nullptr;
  // Together with the pointer this tells the riding object from a later one in the same storage.
  uint16_t serial = 0;
  // One saved facing for each end of the curve; bit 0 or 1 of savedMask says whether that end's
  // entry has been filled.
  xmathQuaternion saved[2]{};
  uint32_t savedMask = 0;
  int32_t repeats = 0;
  uint32_t turnWithCurve = 0, keepFacing = 0, placed = 0;
  // A ride goes from start to rising, riding and waiting, then either back to rising for another
  // pass or on to done.
  int32_t state = CURVE_RIDE_START;
  float time = 0;
  CURVE_FOLLOWER follower;
  CURVE_NODE* curve = nullptr;
  const void* record = nullptr;  // the mission curve: its two orientations
  float curveLength = 0;
  int32_t end = 0;  // 0 the first end, 1 the last
  SMOOTH_VALUE rise;
  float riseTarget = 0, riseLeft = 0;
  float endWait = 0, waitTimer = 0;
  xmathQuaternion lastBlend{0, 0, 0, 1};
  xmathVector endPoint{0, 0, 0};
};

namespace {
constexpr int32_t kRides = 16;
CURVE_RIDE gRides[kRides];
// A finished ride is still returned while its object lives and its slot has not been taken, so
// curveRideState can report that it is done.
CURVE_RIDE* rideOf(const LEVEL_OBJECT* o) {
  for (CURVE_RIDE& r : gRides)
    if (o && r.object == o && r.serial == o->serial && !destroyed(o)) return &r;
  return nullptr;
}
xmathQuaternion orientationOf(const LEVEL_OBJECT* o) {
  xmathQuaternion q{0, 0, 0, 1};
  xmathMatrix m = o->sceneObject->placement[gMatrixBuffer & 1];
  m.m[12] = m.m[13] = m.m[14] = 0;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  return q;
}
// A null orientation keeps the present rotation and changes only the position. Both placement
// buffers are written, so the two frames agree.
void setPlacement(LEVEL_OBJECT* o, const xmathQuaternion* q, const xmathVector& at) {
  xmathMatrix m;
  if (q) {
    xmathQuaternionToMatrix(q, &at, &m);
  } else {
    m = o->sceneObject->placement[gMatrixBuffer & 1];
    m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
  }
  for (xmathMatrix& p : o->sceneObject->placement) p = m;
  levelObjectTeleport(o, levelObjectRoom(o), &at);
  // The rotation is written once more after the teleport, so the one asked for stands whatever the
  // teleport left there. The translation is left as the teleport set it.
  for (xmathMatrix& p : o->sceneObject->placement)
    for (int k = 0; k < 12; ++k) p.m[k] = m.m[k];
}
CURVE_NODE* lastNode(CURVE_NODE* c) {
  // The guard ends the walk on a curve whose nodes link back into a loop; without it such a list
  // would never finish.
  int32_t guard = 0;
  while (c && c->next && guard++ < AI_CURVE_MAX_NODES) c = c->next;
  return c;
}
xmathQuaternion curveOrientation(const void* record, int32_t which) {
  xmathQuaternion q{0, 0, 0, 1};
  const MISSION_ROOT* r = root();
  const int64_t at = r ? missionOffsetOf(r, record) : -1;
  if (at < 0) return q;
  xmathMatrix m;
  // The two orientations are whole matrices of 64 bytes each, at 56 and 120 in the record. If the
  // curve is not in the mission block, or an element is not finite, the identity is returned.
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, uint32_t(at) + (which ? 120 : 56) + 4 * k);
  for (float v : m.m)
    if (!std::isfinite(v)) return q;
  m.m[12] = m.m[13] = m.m[14] = 0;
  m.m[15] = 1;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  return q;
}
xmathQuaternion blendAt(const CURVE_RIDE& r) {
  const xmathQuaternion a = curveOrientation(r.record, 0), b = curveOrientation(r.record, 1);
  float t = r.follower.length > 0 ? r.follower.distance / r.follower.length : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  // A ride that began at the last end runs from the second orientation to the first, so the
  // fraction is turned round: a quarter of the way along gives 0.75.
  if (r.end) t = 1 - t;
  xmathQuaternion out;
  xmathSlerpQuaternion(&a, &b, t, &out);
  xmathNormalizeQuaternionSafe(&out, &out);
  return out;
}
void rideStart(LEVEL_OBJECT* o, CURVE_RIDE& r) {
  const xmathVector here = positionOf(o);
  CURVE_NODE* last = lastNode(r.curve);
  const xmathVector first{r.curve->start[0], r.curve->start[1], r.curve->start[2]};
  const xmathVector final{last->end[0], last->end[1], last->end[2]};
  auto weighted = [&](const xmathVector& p) {
    const xmathVector d = sub(p, here);
    // Distance across the ground counts three times as much as height. An end 2 away on the level
    // scores 12, while one 3 straight up scores 9 and is chosen. On a tie the first end is taken.
    return 3.0f * (d.x * d.x + d.z * d.z) + d.y * d.y;
  };
  r.end = weighted(final) < weighted(first) ? 1 : 0;
  r.endPoint = r.end ? final : first;
  aiCurveFollowerInit(r.curve, &r.follower, r.time, r.end, 1, 0);
  // Only the first pass moves the object to below the chosen end. Later passes begin from wherever
  // the object was dropped.
  if (!r.placed) {
    r.placed = 1;
    xmathVector below = r.endPoint;
    setPlacement(o, nullptr, below);
    // The ground height is read through the object, so the object has to stand at the end's x and
    // z before it is asked for. A result that is not finite, or is at or below -99999, leaves it
    // at the end itself.
    below.y = heightGetGroundBelowObject(o);
    if (std::isfinite(below.y) && below.y > -99999.0f) setPlacement(o, nullptr, below);
  }
  r.riseLeft = length(sub(r.endPoint, positionOf(o)));
  r.rise.value = 0, r.rise.speed = 0;
  r.state = CURVE_RIDE_RISING;
}
void rideUpdate(LEVEL_OBJECT* o) {
  CURVE_RIDE* r = rideOf(o);
  if (!r || !o->sceneObject) return;
  switch (r->state) {
    case CURVE_RIDE_START: rideStart(o, *r); break;
    case CURVE_RIDE_RISING: {
      aiSmoothStepValue(&r->rise, r->riseTarget);
      // The step is cut to what is left, so the climb stops exactly when riseLeft reaches 0. The
      // rise speed builds up from 0 to the speed of the ride itself.
      const float step = std::fmin(gFrameTime * r->rise.value, r->riseLeft);
      xmathVector p = positionOf(o);
      p.y += step;
      // Each frame closes a tenth of the remaining sideways gap, so a gap of 1.0 becomes 0.9 and
      // then 0.81.
      p.x += (r->endPoint.x - p.x) * 0.1f;
      p.z += (r->endPoint.z - p.z) * 0.1f;
      r->riseLeft -= step;
      const uint32_t bit = 1u << r->end;
      xmathQuaternion q = orientationOf(o);
      if (r->keepFacing) {
        // The first climb at an end records the object's facing there. A later climb at the same
        // end turns it back towards that facing, once the climb has passed a tenth of its full
        // speed.
        if (!(r->savedMask & bit)) r->saved[r->end] = q, r->savedMask |= bit;
        if (r->rise.value > 0.1f * r->riseTarget) {
          xmathQuaternion turned;
          // The share turned per frame is 3.5 times the frame time, about 0.058 at 1/60 second.
          // The limit of 1 keeps a very long frame from turning past the saved facing.
          xmathSlerpQuaternion(&q, &r->saved[r->end], std::fmin(1.0f, 0.35f * gFrameTime * 10.0f), &turned);
          xmathNormalizeQuaternionSafe(&q, &turned);
        }
      }
      setPlacement(o, &q, p);
      if (r->riseLeft <= 0) {
        r->state = CURVE_RIDE_RIDING;
        // Taken at the moment riding begins, so that the first riding step measures its change in
        // orientation from here.
        r->lastBlend = blendAt(*r);
      }
      break;
    }
    case CURVE_RIDE_RIDING: {
      aiCurveFollowerUpdate(&r->follower);
      const xmathVector p{r->follower.position[0], r->follower.position[1], r->follower.position[2]};
      xmathQuaternion q = orientationOf(o);
      if (r->turnWithCurve) {
        const xmathQuaternion now = blendAt(*r);
        xmathQuaternion change, inverse, turned;
        // Only the change in the curve's orientation since the last frame is applied to the
        // object. It keeps the facing it started with and turns by as much as the curve does,
        // instead of snapping to the curve's own orientation.
        xmathInverseQuaternion(&r->lastBlend, &inverse);
        xmathMultiplyQuaternion(&inverse, &now, &change);
        xmathMultiplyQuaternion(&q, &change, &turned);
        xmathNormalizeQuaternionSafe(&q, &turned);
        r->lastBlend = now;
      }
      if (finite(p)) setPlacement(o, &q, p);
      if (r->follower.followFlags & CF_ENDED) {
        // The object falls away at the ride's average speed. A time above 0 was required at the
        // start, which keeps this division valid.
        levelObjectDropToFloor(o, r->curveLength / r->time);
        r->waitTimer = 0;
        r->state = CURVE_RIDE_WAITING;
        o->behaviourFlags |= 0x10u;
      }
      break;
    }
    case CURVE_RIDE_WAITING:
      r->waitTimer += gFrameTime;
      // The wait ends when both have happened: the fall is over and the set time has passed. The
      // timer runs during the fall, so a long fall can use up the whole wait.
      if (o->fall || r->waitTimer < r->endWait) break;
      o->behaviourFlags &= ~0x10u;
      // The count is lowered before the test, so 1 means a single pass and 2 a second one. The
      // next pass starts from whichever end is then nearer.
      if (--r->repeats > 0) {
        rideStart(o, *r);
      } else {
        r->state = CURVE_RIDE_DONE;
        gBossServices.trigger(o, 3);
      }
      break;
    default: break;
  }
}
}  // namespace

CURVE_RIDE* curveRideOf(LEVEL_OBJECT* o) { return rideOf(o); }
int32_t curveRideState(const LEVEL_OBJECT* o) {
  const CURVE_RIDE* r = rideOf(o);
  return r ? r->state : -1;
}

void miscObjectStartTracking(LEVEL_OBJECT* o, const void* curve, int32_t turnWithCurve, int32_t repeats, float time,
                             float endWait, int32_t keepFacing) {
  if (!o || !o->sceneObject) {
    plat_debug_printf("ODC: no object\n");
    return;
  }
  // A ride of no time would divide the curve's length by it.
  if (!(time > 0) || !std::isfinite(time) || !std::isfinite(endWait)) {
    plat_debug_printf("ODC: a ride needs a time above 0\n");
    return;
  }
  const MISSION_ROOT* mr = root();
  CURVE_NODE* nodes = Mission_CurveNodes(mr ? missionOffsetOf(mr, curve) : -1);
  if (!nodes || aiCurveCheck(nodes)) {
    plat_debug_printf("ODC: no curve\n");
    return;
  }
  CURVE_RIDE* r = rideOf(o);
  // The object's own ride is reused first, which replaces it instead of adding a second. Otherwise
  // the first slot serves that is unused, finished, or whose object is destroyed or replaced.
  for (CURVE_RIDE& slot : gRides)
    if (!r && (!slot.object || slot.serial != slot.object->serial || destroyed(slot.object) || slot.state == CURVE_RIDE_DONE))
      r = &slot;
  if (!r) {
    plat_debug_printf("ODC: too many riders\n");
    return;
  }
  *r = CURVE_RIDE{};
  r->object = o;
  r->serial = o->serial;
  r->curve = nodes;
  r->record = curve;
  r->turnWithCurve = turnWithCurve != 0;
  r->keepFacing = keepFacing != 0;
  r->repeats = repeats > 0 ? repeats : 1;
  r->time = time;
  r->endWait = endWait;
  // This first setup is made for the curve's length. rideStart sets the follower up again from the
  // end it chooses.
  aiCurveFollowerInit(nodes, &r->follower, time, 0, 1, 0);
  r->curveLength = r->follower.length;
  // The climb aims at the ride's average speed: a curve 30 long with a time of 10 gives 3 units
  // per second.
  r->riseTarget = r->curveLength / time;
  r->rise.maxSpeed = r->rise.accel = r->riseTarget;
  o->flags |= 0x40u;
  levelObjectSetUpdateFunction(o, rideUpdate);
  // Run once at once, so that the object is at the curve in this same frame. The slot must be
  // filled in by now, since rideUpdate finds it through the object and its serial.
  rideUpdate(o);
}

void miscSnapObjectToCurve(LEVEL_OBJECT* o, const void* curve, float fraction) {
  const MISSION_ROOT* mr = root();
  CURVE_NODE* nodes = Mission_CurveNodes(mr ? missionOffsetOf(mr, curve) : -1);
  if (!o || !o->sceneObject || !nodes || !std::isfinite(fraction)) return;
  fraction = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  CURVE_FOLLOWER f;
  CURVE_RIDE* r = rideOf(o);
  // If the object is already riding this curve, its own follower is moved, so the ride goes on
  // from the new place. Otherwise a temporary follower serves just to work out the position.
  CURVE_FOLLOWER* use = r && r->curve == nodes ? &r->follower : &f;
  if (use == &f && !aiCurveFollowerInit(nodes, &f, 1.0f, 0, 1, 0)) return;
  aiCurveFollowerSnap(use, fraction);
  const xmathVector p{use->position[0], use->position[1], use->position[2]};
  if (finite(p)) levelObjectTeleport(o, levelObjectRoom(o), &p);
}

void miscAiMakeObjectFall(LEVEL_OBJECT* o, float speed) {
  if (!o || !std::isfinite(speed)) return;
  levelObjectDropToFloor(o, speed);
}

// ================================================================ scenery

namespace {
// Remembers which animation a piece of scenery is playing, so that coolantStartSpray can stop it
// later. As elsewhere, the serial guards against the storage being used for another object.
struct SCENERY_ANIM {
  LEVEL_OBJECT* object = nullptr;
  uint16_t serial = 0;
  uint32_t animation = 0;
};
constexpr int32_t kSceneryAnims = 32;
SCENERY_ANIM gSceneryAnims[kSceneryAnims];
SCENERY_ANIM* sceneryAnim(LEVEL_OBJECT* o, bool make) {
  SCENERY_ANIM* free = nullptr;
  for (SCENERY_ANIM& a : gSceneryAnims) {
    if (a.object == o && a.serial == o->serial && !destroyed(o)) return &a;
    if (!free && (!a.object || destroyed(a.object) || a.serial != a.object->serial)) free = &a;
  }
  // A full table gives null even when an entry was asked for. The callers still start the
  // animation, but then have no record of it with which to stop it.
  if (!make || !free) return nullptr;
  *free = SCENERY_ANIM{o, o->serial, 0};
  return free;
}
bool placedItemMatrix(const void* item, xmathMatrix* out) {
  const MISSION_ROOT* r = root();
  const int64_t at = r ? missionOffsetOf(r, item) : -1;
  // The whole record of 108 bytes must lie within the mission block, although only the matrix at
  // its start is read here.
  if (at < 0 || !missionFits(r, uint64_t(at), 108)) return false;
  for (uint32_t k = 0; k < 16; ++k) out->m[k] = missionF32(r, uint32_t(at) + 4 * k);
  for (float v : out->m)
    if (!std::isfinite(v)) return false;
  return true;
}
}  // namespace

void miscMissionObjectCreate(ROOM* room, const void* item, const char* model) {
  if (!room || !model) return;
  // The letter after the first "_" says whether it starts animated: a name without one is refused.
  const char* mark = std::strchr(model, '_');
  if (!mark) {
    plat_debug_printf("Animated scenery %s: the name has no \"_\"\n", model);
    return;
  }
  xmathMatrix m;
  if (!placedItemMatrix(item, &m)) return;
  char file[80];
  std::snprintf(file, sizeof file, "%s.mdl", model);
  MODEL* mdl = Mission_GetModel(file, 2, 0);
  if (!mdl) {
    plat_debug_printf("Animated scenery: no model %s\n", file);
    return;
  }
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, mdl, &m, 0, room->id, 0);
  if (!o) return;
  o->kind = ANIMATED_SCENERY_KIND;
  o->flags &= ~0x400000u;
  o->cameraBits &= uint8_t(~1u);
  o->worldFlags |= 0x4000u;
  // A name such as "fan_on" starts its animation looping at once; "fan_idle" stands still until
  // coolantStartSpray starts it.
  if ((mark[1] == 'o' || mark[1] == 'O') && o->sceneObject) {
    const uint32_t id = objectStartAnimation(o->sceneObject, 0, 2);
    if (id) objectSetAnimationSpeed(o->sceneObject, id, 1.0f);
    if (SCENERY_ANIM* a = sceneryAnim(o, true)) a->animation = id;
  }
}

void miscSceneObjectCreate(ROOM* room, const void* item, const char* model) {
  xmathMatrix m;
  if (!room || !model || !placedItemMatrix(item, &m)) return;
  placedModelCreate(room, &m, model);
}

void coolantStartSpray(const xmathVector* at, int32_t on, float speed, int32_t loop) {
  if (!at || !std::isfinite(speed)) return;
  LEVEL_OBJECT* o = levelObjectFindNearestOfKind(at, ANIMATED_SCENERY_KIND, 0.5f);
  if (!o || !o->sceneObject) {
    plat_debug_printf("Object animation: no animated scenery there\n");
    return;
  }
  SCENERY_ANIM* a = sceneryAnim(o, true);
  // A running animation is stopped before anything else, so starting one replaces it and a call
  // with on at 0 ends here with the scenery still.
  if (a && a->animation) objectStopAnimation(o->sceneObject, a->animation, 0);
  if (a) a->animation = 0;
  if (!on) return;
  // Mode 2 repeats the animation; the other mode is used when loop is 0.
  const uint32_t id = objectStartAnimation(o->sceneObject, 0, loop ? 2 : 0x21);
  if (id) objectSetAnimationSpeed(o->sceneObject, id, speed);
  if (a) a->animation = id;
}

// ================================================================ camera shake

namespace {
float userFloat(const gobj* g, int32_t i) {
  float v;
  // The gobj's user words are copied bit by bit to and from floats, not converted. A shake keeps
  // its time in word 0, its strength in 1 and its spread in 2.
  std::memcpy(&v, &g->user[i], 4);
  return v;
}
void setUserFloat(gobj* g, int32_t i, float v) { std::memcpy(&g->user[i], &v, 4); }
// Holds the shake at its strength until the time runs out, then fades it. The random part is
// scaled by spread - 1, so a spread of 1 gives an even shake with no variation.
void shakeUpdate(gobj* g) {
  float time = userFloat(g, 0), strength = userFloat(g, 1);
  const float spread = userFloat(g, 2);
  if (gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, 1.0f + strength + (spread - 1.0f) * random01(), 2);
  time -= gFrameTime;
  if (!(time > 0)) {
    // The fade is per frame: from a strength of 1.0 it takes 29 frames at 0.85 each to fall to
    // 0.01. A strength already that low ends on the first frame after the time is up.
    strength *= 0.85f;
    if (strength <= 0.01f) {
      // The camera's shake is a looping one, so it has to be set to 0 before the gobj goes, as
      // nothing would update it afterwards.
      if (gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, 0.0f, 2);
      gobjKill(g);
    }
  }
  setUserFloat(g, 0, time);
  setUserFloat(g, 1, strength);
}
}  // namespace

void coolantStartTimer(float time, float strength, float spread) {
  if (!std::isfinite(time) || !std::isfinite(strength) || !std::isfinite(spread)) return;
  gobj* g = gobjAlloc();
  if (!g) return;
  g->type = kShakeGobj;
  g->update = shakeUpdate;
  setUserFloat(g, 0, time);
  setUserFloat(g, 1, strength);
  setUserFloat(g, 2, spread);
}

float miscAiShakeStrength() {
  // Several shakes can run at once; the strength given is that of the first one in the list. The
  // -1 for none cannot be confused with a shake that has faded to nearly 0.
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (g->alive && g->type == kShakeGobj) return userFloat(g, 1);
  return -1.0f;
}

// ================================================================ kill volume

namespace {
void killVolumeUpdate(gobj* g) {
  const void* box = g->buffer ? *static_cast<const void* const*>(g->buffer) : nullptr;
  BOX_VIEW v;
  // The box is looked up again on each update, so the volume ends itself when the box can no
  // longer be read or its subject's room is unloaded.
  if (!boxView(box, &v) || !Mission_IsRoomLoaded(v.room)) {
    gobjKill(g);
    return;
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!qualifies(o) || levelObjectRoom(o) != v.room) continue;
    // The character's own position is tested here, where the watched boxes test a point 1.0 above
    // it. The walk goes on to o->next afterwards, so destroying an object must leave its link
    // readable.
    if (inBox(v, positionOf(o))) levelObjectDestroy(o);
  }
}
}  // namespace

void coolantStartStop(const void* volume) {
  BOX_VIEW v;
  if (!boxView(volume, &v)) {
    plat_debug_printf("Kill volume: not a mission box\n");
    return;
  }
  gobj* g = gobjAlloc();
  if (!g) return;
  g->buffer = std::calloc(1, sizeof(void*));
  if (!g->buffer) {
    gobjKill(g);
    return;
  }
  *static_cast<const void**>(g->buffer) = volume;
  setUserFloat(g, 0, v.largest);
  g->type = kKillVolumeGobj;
  g->update = killVolumeUpdate;
}

// ================================================================ the spawner

namespace {
constexpr int32_t kSpawnMembers = 32;
// The arrays run in parallel: index i stands for one character of the group, its mission record,
// the object made from it, that object's serial and whether its body timer has been started.
struct SPAWNER {
  const void* group = nullptr;
  int32_t scriptedState = 0;
  int32_t most = 0;
  float interval = 0, intervalTimer = 0;
  float firstWaveInterval = 0, firstWaveTimer = 0.01f;
  int32_t firstWaveLeft = 0;
  float overlayChance = 0;
  int32_t members = 0;
  void* member[kSpawnMembers] = {};
  LEVEL_OBJECT* character[kSpawnMembers] = {};
  uint16_t serial[kSpawnMembers] = {};
  uint8_t marked[kSpawnMembers] = {};
};
SPAWNER* spawnerOf(gobj* g) { return g && g->alive && g->type == SPAWNER_GOBJ_TYPE ? static_cast<SPAWNER*>(g->buffer) : nullptr; }
bool hasCharacter(const SPAWNER& s, int32_t i) {
  const LEVEL_OBJECT* c = s.character[i];
  // A dead character whose body has not yet been removed still counts, so its member is not
  // spawned again until the object is destroyed.
  return c && c->serial == s.serial[i] && !destroyed(c);
}
void spawn(SPAWNER& s, int32_t i) {
  LEVEL_OBJECT* c = aiCreateCharacter(s.member[i], -1, nullptr, nullptr);
  if (!c) return;
  c->kind = SPAWNED_KIND;
  s.character[i] = c;
  s.serial[i] = c->serial;
  s.marked[i] = 0;
  // A scripted state outside the table is simply not set, and 0 or less means the spawner asks for
  // none.
  if (s.scriptedState > 0 && s.scriptedState < SCRIPTED_STATE_ROWS) aiStructSetScriptedState(c, s.scriptedState);
  if (random01() <= s.overlayChance) Mission_SetCharacterOverlayFlags(c, 1, 0);
}
// Runs three steps in order: the opening wave, the count of the living together with the clearing
// of bodies, and the regular spawn. Counting after the wave means that a living character made
// this frame already counts towards the limit.
void spawnerUpdate(gobj* g) {
  SPAWNER* s = spawnerOf(g);
  if (!s) return;
  if (s->firstWaveLeft > 0) {
    s->firstWaveTimer -= gFrameTime;
    if (s->firstWaveTimer <= 0) {
      // The opening wave takes members in the group's order, one per interval, and does not look
      // at the limit in most. A turn is used up even when no member is free.
      for (int32_t i = 0; i < s->members; ++i)
        if (!hasCharacter(*s, i)) {
          spawn(*s, i);
          break;
        }
      s->firstWaveTimer = s->firstWaveInterval;
      --s->firstWaveLeft;
    }
  }
  int32_t alive = 0;
  for (int32_t i = 0; i < s->members; ++i) {
    if (!hasCharacter(*s, i)) continue;
    LEVEL_OBJECT* c = s->character[i];
    if (c->health <= 0) {
      if (!s->marked[i]) {
        // Without the mark the body timer would be started afresh on every frame and would not get
        // to run out.
        s->marked[i] = 1;
        levelObjectStartBodyTimer(c, 0.5f, 0, 0);
      }
    } else {
      ++alive;
    }
  }
  s->intervalTimer -= gFrameTime;
  if (s->intervalTimer <= 0) {
    if (alive < s->most) {
      int32_t empty[kSpawnMembers];
      int32_t n = 0;
      for (int32_t i = 0; i < s->members; ++i)
        if (!hasCharacter(*s, i)) empty[n++] = i;
      // The member is picked at random from those without a character, so the order of the regular
      // spawns is not fixed. The test on n also keeps the remainder from dividing by zero.
      if (n > 0) spawn(*s, empty[effectsRandom() % uint32_t(n)]);
    }
    // Restarted whether or not anyone was spawned, so a full group is looked at again after a
    // whole interval and not on the next frame.
    s->intervalTimer = s->interval;
  }
}
}  // namespace

void coolantCreateEmitter(const void* group, int32_t scriptedState, int32_t most, float interval, int32_t firstWave,
                          float firstWaveInterval, float overlayChance) {
  const MISSION_ROOT* r = root();
  const int64_t g = r ? missionOffsetOf(r, group) : -1;
  if (missionIndexOf(r, MT_CHARGROUP, g) < 0 || !std::isfinite(interval) || !std::isfinite(firstWaveInterval) ||
      !std::isfinite(overlayChance)) {
    plat_debug_printf("Spawner: not a character group\n");
    return;
  }
  gobj* o = gobjAlloc();
  if (!o) return;
  void* block = std::calloc(1, sizeof(SPAWNER));
  if (!block) {
    gobjKill(o);
    return;
  }
  SPAWNER* s = new (block) SPAWNER{};
  o->buffer = s;
  o->type = SPAWNER_GOBJ_TYPE;
  o->update = spawnerUpdate;
  s->group = group;
  s->scriptedState = scriptedState;
  s->most = most;
  s->interval = interval;
  // The regular spawns wait one full interval at first, while the opening wave starts almost at
  // once because its timer begins at 0.01.
  s->intervalTimer = interval;
  s->firstWaveInterval = firstWaveInterval;
  s->firstWaveLeft = firstWave;
  s->overlayChance = overlayChance;
  const int64_t members = missionPointer(r, uint32_t(g) + 4);
  const int32_t count = missionI32(r, uint32_t(g) + 8);
  // The group holds a pointer to its list at 4 and the count at 8, and the list's entries are 8
  // bytes apart. Entries that are not characters are passed over, and a group larger than
  // kSpawnMembers is cut off there.
  for (int32_t k = 0; members >= 0 && k < count && s->members < kSpawnMembers; ++k) {
    const int64_t c = missionPointer(r, uint32_t(members) + 8 * uint32_t(k));
    if (missionIndexOf(r, MT_CHARACTER, c) >= 0) s->member[s->members++] = missionAddress(r, c);
  }
}

void coolantRemoveEmitters(const void* group, int32_t removeSpawned) {
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (SPAWNER* s = spawnerOf(g))
      if (s->group == group) gobjKill(g);
  if (!removeSpawned) return;
  // Removes every living spawned character, whichever spawner made it. Dead ones are left to their
  // body timers.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->kind == SPAWNED_KIND && o->objClass == 0 && !destroyed(o) && o->health > 0) levelObjectDestroy(o);
}

// ================================================================ stalactites

namespace {
// The order matters: gSpikeModels is filled in the same order, kBigSpikes picks from it by index,
// and miscAiCreateStalactite takes entry 4 for the tiny kind.
const char* const kSpikeNames[6] = {"spike_large", "spike_large_explode", "spike_medium",
                                    "spike_small", "spike_tiny",          "spike_tiny_explode"};
MODEL* gSpikeModels[6] = {};
constexpr int32_t kBigSpikes[3] = {0, 2, 3};  // large, medium, small
struct STALACTITE {
  ICE_STALACTITE head;  // first: the ice shards and the contacts read it
  float depth = 0;
  float fallSpeed = 0;
  float landingTest = 0;
  DRULMAK_STALAG_MEMBER* member = nullptr;
  float spin = 0;
  uint32_t animation = 0;
  xmathVector floor{0, 0, 0};
};
STALACTITE* stalactiteOf(LEVEL_OBJECT* o) {
  return o && o->kind == STALACTITE_KIND ? static_cast<STALACTITE*>(o->kindData) : nullptr;
}
void stalactiteDestroyed(LEVEL_OBJECT* o) {
  // The shard is taken off before the record is looked at, so it goes even when the record is
  // missing.
  if (o->sceneObject) screenfxRemoveIceShard(o->sceneObject);
  STALACTITE* s = stalactiteOf(o);
  if (!ASSERT(s, "Null stalactite data ptr\n")) return;
  // The member is null by now if miscAiStalactiteLoseMember has cut the link.
  drulmakArenaStalactiteGone(s->member);
}
// Works on the caller's position by reference: the height set here, the floor plus the
// stalactite's depth, is what stalactiteUpdate writes into the placement straight afterwards.
void land(LEVEL_OBJECT* o, STALACTITE* s, xmathVector& p) {
  const xmathVector foot{p.x, STALACTITE_ARENA_FLOOR, p.z};
  const xmathVector below{p.x, STALACTITE_ARENA_FLOOR - 0.3f, p.z};
  gBossServices.effect("drulmstalaghitground", o, &below);
  gBossServices.sound(o, "StalactiteExplosion");
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  m.m[12] = foot.x, m.m[13] = foot.y, m.m[14] = foot.z;
  SHOCKWAVE_CALLBACKS callbacks;
  callbacks.collide = shockwavePlayerCollide;
  callbacks.hit = shockwaveHitCharacter;
  shockwaveCreate(&m, 0.15f, 0.15f, 4, 10.0f, nullptr, &callbacks);
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // The hero feels the landing within 4.0 units of the foot, with a random strength from 0.7 to
  // about 1.5.
  if (hero && hero->sceneObject && length(sub(positionOf(hero), foot)) <= 4.0f)
    pickupStartHurtRumble(hero, 0.7f + 0.0008f * float(effectsRandom() % 1000));
  p.y = STALACTITE_ARENA_FLOOR + s->depth;
  // Adding 2 turns state 0 into 2 and state 1 into 3, so the big and the tiny kinds go on
  // differently after landing.
  s->head.state += 2;
  s->animation = objectStartAnimation(o->sceneObject, 0, 0x21);
}
void stalactiteUpdate(LEVEL_OBJECT* o) {
  STALACTITE* s = stalactiteOf(o);
  if (!s || !o->sceneObject) return;
  switch (s->head.state) {
    case 0:
    case 1: {
      xmathMatrix m = o->sceneObject->placement[gMatrixBuffer & 1];
      xmathVector p{m.m[12], m.m[13], m.m[14]};
      xmathMatrix turn, turned;
      xmathRotationMatrixY(&turn, s->spin * gFrameTime * 60.0f);
      // The translation is cleared so that the turn acts on the rotation alone; the new position
      // is put back once the two are multiplied. Left in, it would swing the stalactite around the
      // world's origin.
      m.m[12] = m.m[13] = m.m[14] = 0;
      xmathMultiplyMatrix(&turned, &m, &turn);
      s->fallSpeed -= 9.81f * gFrameTime;
      p.y += s->fallSpeed * gFrameTime;
      o->clearance += s->fallSpeed * gFrameTime;
      // Both heights must be passed: the floor under it plus 4.0, and the arena's own floor. If
      // the floor given lies far below the arena's, the fall therefore goes on past the arena's
      // level.
      if (p.y < s->landingTest && p.y < STALACTITE_ARENA_FLOOR) land(o, s, p);
      turned.m[12] = p.x, turned.m[13] = p.y, turned.m[14] = p.z, turned.m[15] = 1;
      for (xmathMatrix& q : o->sceneObject->placement) q = turned;
      // Both buffers were changed from outside the animation, so both poses are marked to be
      // worked out again.
      o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
      break;
    }
    case STALACTITE_FALLING:
      break;
    case STALACTITE_FALLEN:
      // Waits for the landing animation to finish before shattering. If none could be started the
      // id is 0, and it shatters on the next update instead of waiting for ever.
      if (!s->animation || !objectIsAnimationPlaying(o->sceneObject, s->animation)) collisionShatterStalactite(o);
      break;
    case STALACTITE_SHATTERED:
      if (!objectIsAnimationPlaying(o->sceneObject, uint32_t(s->head.shatterAnimation))) levelObjectDestroy(o);
      break;
    default: break;
  }
}
}  // namespace

void miscAiLoadStalactiteModels() {
  for (int32_t i = 0; i < 6; ++i) {
    char file[40];
    std::snprintf(file, sizeof file, "%s.mdl", kSpikeNames[i]);
    gSpikeModels[i] = Mission_GetModel(file, 2, 0);
  }
}

LEVEL_OBJECT* miscAiCreateStalactite(int32_t room, const xmathVector* floor, const xmathVector* start, float depth,
                                     DRULMAK_STALAG_MEMBER* member, int32_t kind) {
  if (!ASSERT(member, "Null stalactite ptr\n")) return nullptr;
  if (!floor || !start || !finite(*floor) || !finite(*start) || !std::isfinite(depth)) return nullptr;
  // The tiny kind has a fixed model; the others are drawn from large, medium and small with a
  // random remainder, 2 giving kBigSpikes[2] = 3, the small one.
  MODEL* model = kind == STALACTITE_TINY ? gSpikeModels[4] : gSpikeModels[kBigSpikes[effectsRandom() % 3]];
  if (!model) {
    MISC_REFUSE("Null mod ptr\n");
    return nullptr;
  }
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  m.m[12] = start->x, m.m[13] = start->y, m.m[14] = start->z;
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &m, 0, room, 0);
  if (!o) return nullptr;
  void* block = std::calloc(1, sizeof(STALACTITE));
  if (!block) {
    // The destroy callback has not been set yet, so the arena hears nothing of an object that
    // never became a stalactite.
    levelObjectDestroy(o);
    return nullptr;
  }
  STALACTITE* s = new (block) STALACTITE{};
  s->head.state = kind == STALACTITE_TINY ? 1 : 0;
  s->depth = depth;
  // Used only to decide when to land; the resting height comes from the arena's floor and the
  // depth.
  s->landingTest = floor->y + 4.0f;
  s->floor = *floor;
  s->member = member;
  // The speed lies between about 0.0655 and 0.0982 radians per sixtieth of a second, and a second
  // random number chooses the direction.
  const float spin = 0.0982f - 0.0000327f * float(effectsRandom() % 1000);
  s->spin = (effectsRandom() & 1) ? spin : -spin;
  o->kind = STALACTITE_KIND;
  o->kindData = s;
  o->flags |= 0x10000000u;
  o->onDestroy = stalactiteDestroyed;
  levelObjectSetUpdateFunction(o, stalactiteUpdate);
  // The arena's member and the stalactite now point at each other. Whichever goes first must cut
  // the link: stalactiteDestroyed reports to the arena, and miscAiStalactiteLoseMember clears the
  // pointer from the other side.
  member->stalactite = o;
  if (o->sceneObject) {
    // It falls through the air and sticks where it lands: no navigation mesh carries it.
    o->sceneObject->flags |= SCENE_HIDDEN_FROM_NAVIGATION;
    screenfxAddIceShard(o->sceneObject);
  }
  return o;
}

void miscAiStalactiteLoseMember(LEVEL_OBJECT* o) {
  if (STALACTITE* s = stalactiteOf(o)) s->member = nullptr;
}

// ================================================================ the frame and the draw

void miscAiUpdate() {
  // Only the coolant points and the watched boxes need this call. The devices, lights, rides,
  // stalactites, trails, shakes, kill volumes and spawners run from the update functions set on
  // their objects or gobjs.
  coolantsStep();
  for (int32_t i = 0; i < gCubeTargetCount; ++i) cubeStep(gCubeTargets[i]);
}

void miscMissionObjectsDraw() {
  // The list of drawn prints is emptied first, so it describes a single draw and not a running
  // total.
  gDrawnFootprintCount = 0;
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (TRACKING_TRAIL* t = g->alive ? trailOf(g) : nullptr) trailDraw(t);
}

void miscAiMissionStart() {
  miscAiResetCoolants();
  miscAiResetBoxes();
  // The rides, the scenery entries and the models all hold pointers that belong to the mission
  // before, so they are forgotten without being followed.
  for (CURVE_RIDE& r : gRides) r = CURVE_RIDE{};
  for (SCENERY_ANIM& a : gSceneryAnims) a = SCENERY_ANIM{};
  gDeviceNear = 2.0f, gDeviceFar = 8.0f;
  cellFailedLogged = false;
  // miscAiLoadStalactiteModels has to run after this, or miscAiCreateStalactite finds no model and
  // refuses.
  for (MODEL*& model : gSpikeModels) model = nullptr;
}
