// The hero's claw contacts: while an attack animation has a hit channel open his claws and feet
// are four short segments between pairs of bones. The hand segments strike sparks and a scrape
// on the room's walls; all four strike the breakable and mechanical objects nearby (guns, doors
// that claws can cut, set pieces, destructible props, vehicles' parts and glass), throttled so
// the object strikes cost little while nothing is near.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "collision/camquery.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navineeds.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "collision/volume.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/door.h"
#include "level/guns.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/vehicle.h"
#include "psys/effects.h"
#include "psys/glass.h"
#include "psys/lightning.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"

namespace {

struct Segment {
  // base and tip are bone ids that modelFindBoneIndex resolves for the hero's model, not indexes
  // into its matrices.
  uint32_t channel, base, tip;
  bool extends;
};
// The order is relied on below: entries 0 and 1 are the hands, 2 and 3 the feet, and callers tell
// them apart by index alone. The header counts the same segments from 1.
constexpr Segment kSegments[4] = {
    {0x10000, 0x8000, 0x800000, true},
    {0x20000, 0x10000, 0x1000000, true},
    {0x40000, 0x20, 0x2, false},
    {0x80000, 0x40, 0x4, false},
};
constexpr float kSparkRadius = 0.05f;
constexpr float kObjectRadius = 0.2f;
constexpr float kObjectThrottle = 0.3f;
// While the nearest object found is no farther than this, the object search runs every frame
// instead of waiting out kObjectThrottle.
constexpr float kNearGap = 1.5f;
constexpr float kStrikeGap = 0.2f;
constexpr float kSurfaceHold = 1.0f;
constexpr uint32_t kWallSurface = 11;

uint32_t channelsOf(const LEVEL_OBJECT* hero) {
  return hero && hero->sceneObject ? hero->sceneObject->eventWord & 0xF0000u : 0;
}
// Reads the channels stored by collisionUpdateClawPoints, which must have run first in the frame.
// That call also clears the bit of a segment whose bones are absent, so an active segment has
// fresh end points.
bool active(int32_t segment) { return (collSystem.clawChannels & kSegments[segment].channel) != 0; }
bool clawsOut(const LEVEL_OBJECT* hero) { return hero && hero->ai && (hero->ai->charFlags & HF_CLAWS_OUT); }

// A bone's position in one copy of the hero's bone matrices; false when the model lacks it.
bool bonePosition(const LEVEL_OBJECT* hero, uint32_t boneId, uint32_t copy, xmathVector* out) {
  const SCENE_OBJECT* so = hero->sceneObject;
  if (!so || !so->model || !so->boneMatrices[copy & 1]) return false;
  const int32_t bone = modelFindBoneIndex(so->model, boneId);
  if (bone < 0 || uint32_t(bone) >= so->model->boneCount()) return false;
  const xmathMatrix& m = so->boneMatrices[copy & 1][bone];
  *out = {m.m[12], m.m[13], m.m[14]};
  return true;
}

// The caller must already have checked hero and its scene object; neither is tested here.
xmathVector heroPosition(const LEVEL_OBJECT* hero) {
  const xmathMatrix& m = hero->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}

// Reads a 32-bit value at byte 40 of the raw class definition; memcpy avoids depending on
// alignment. An object without a definition gives 0.
int32_t classType(const LEVEL_OBJECT* o) {
  int32_t v = 0;
  if (o->classDef) std::memcpy(&v, static_cast<const uint8_t*>(o->classDef) + 40, sizeof v);
  return v;
}
float classDamage(const LEVEL_OBJECT* o, bool claws) {
  float v = 0;
  if (o->classDef) std::memcpy(&v, static_cast<const uint8_t*>(o->classDef) + (claws ? 88 : 84), sizeof v);
  // A NaN or infinite damage value becomes 0, so it cannot spoil the health it is subtracted from.
  return std::isfinite(v) ? v : 0.0f;
}

// Objects the claws may strike at all.
bool strikeable(const LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject || !o->sceneObject->model || (o->linkWord & LOBJ_LINK_DESTROYED)) return false;
  // Objects out of play are refused, except those of kind 34.
  if ((o->flags & LOBJ_OUT_OF_PLAY) && o->kind != 34) return false;
  // Either condition accepts the object at once; the class type and destroyable checks below apply
  // just to objClass 1.
  if ((o->worldFlags & 0x4000) || o->objClass == 2) return true;
  if (o->objClass != 1) return false;
  const int32_t t = classType(o);
  return t == 2 || t == 3 || t == 8 || levelObjectDestroyable(o);
}

bool isVehicle(const LEVEL_OBJECT* o) {
  // A vehicle is recognised by address: its state definition must point into the first five
  // entries of gVehicleDefs.
  return o->objClass == 2 && o->ai && o->ai->stateDef >= &gVehicleDefs[0] && o->ai->stateDef < &gVehicleDefs[5];
}

void playOnHero(LEVEL_OBJECT* hero, SNDSCRIPT_INSTRUCTION* sound) {
  if (sound) sndemit_play_object_soundscript(hero, sound, 0.0f, __FILE__, __LINE__);
}

// Segments a and b against the glass of the room's render object, then of the room beyond a
// portal within 1.0 of the hero; every pane hit is smashed at its point.
void clawGlass(LEVEL_OBJECT* hero, ROOM* room, int32_t first, int32_t second) {
  const xmathVector at = heroPosition(hero);
  const int32_t beyond = collisionFindRoomBeyondPortal(room->id, &at, 1.0f);
  ROOM* other = roomGet(beyond);
  for (int32_t s : {first, second}) {
    if (!active(s)) continue;
    const xmathVector& a = collSystem.clawSegments[s][0];
    const xmathVector& b = collSystem.clawSegments[s][1];
    for (ROOM* r : {room, other}) {
      if (!r || !r->sceneObject) continue;
      xmathVector point, normal, local;
      GLASS_PANE* pane = nullptr;
      if (glassLineTest(r->sceneObject, &a, &b, &point, &normal, 0.0f, &pane, &local, &collSystem.nearestObjectGap, 0)) {
        if (pane) glassSmashPane(pane, &point, 1.0f);
        // Leaves the room loop only. A segment that hits glass in the hero's room is not tried
        // beyond the portal, but the second segment still gets its own test.
        break;
      }
    }
  }
}
}  // namespace

void collisionUpdateClawPoints() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // Stored before the null check, so losing the hero also closes all the channels.
  collSystem.clawChannels = channelsOf(hero);
  if (!hero) return;
  const bool out = clawsOut(hero);
  for (int32_t s = 0; s < 4; ++s) {
    if (!active(s)) continue;
    xmathVector base, tip;
    if (!bonePosition(hero, kSegments[s].base, gMatrixBuffer, &base) ||
        !bonePosition(hero, kSegments[s].tip, gMatrixBuffer, &tip)) {
      // A skeleton without the segment's bones has no such claw.
      collSystem.clawChannels &= ~kSegments[s].channel;
      continue;
    }
    // Lengthens the segment by half beyond the bone: with the base at 0 and the tip at 0.4 along
    // an axis, the tip moves to 0.6.
    if (kSegments[s].extends && out)
      tip = {tip.x + (tip.x - base.x) * 0.5f, tip.y + (tip.y - base.y) * 0.5f, tip.z + (tip.z - base.z) * 0.5f};
    collSystem.clawSegments[s][0] = base;
    collSystem.clawSegments[s][1] = tip;
  }
}

int32_t collisionSegmentVsRoom(const xmathVector* start, xmathVector* end, ROOM* room, xmathVector* normal, float radius) {
  if (!start || !end || !room || !room->sceneObject) return 0;
  const SCENE_OBJECT* so = room->sceneObject;
  const COLLISION_DEF* d = so->model ? collisionDefFind(so->model) : nullptr;
  // The definition's type decides when there is one. Otherwise model flag 0x100 selects the volume
  // test and its absence the face test.
  const int32_t type = d ? d->type : (so->model && (so->model->flags & 0x100)) ? 1 : 0;
  xmathVector n{0, 0, 0};
  if (type == 1) {
    // The volume test works on a copy, so a miss leaves the caller's end as it was.
    xmathVector clipped = *end;
    if (!volumeTestModel(start, &clipped, room->sceneObject, &n, radius, 0)) return 0;
    *end = clipped;
  } else if (type == 0) {
    if (!collisionSegmentVsRoomFaces(room, end, start, 1, radius, 0)) return 0;
    *end = gCollisionHitPoint;
    // The face test leaves its hit in shared globals that the next segment query overwrites, so
    // both values are copied out at once.
    n = gCollisionHitNormal;
  } else {
    plat_debug_printf("Unknown collision type\n");
    return 0;
  }
  if (normal) *normal = n;
  return 1;
}

uint32_t collisionGetClawSurface(const xmathVector* point, const xmathVector* normal, int32_t roomId) {
  // The held answer ignores the new point and normal, so both hands share it. The second condition
  // drops it when world time has gone back: stored at 50.0, it is reused at 50.4, but at 3.0 the
  // difference of -47 would otherwise keep it held.
  if (gWorldTime - collSystem.clawSurfaceTime < kSurfaceHold && gWorldTime >= collSystem.clawSurfaceTime)
    return collSystem.clawSurface;
  // Stamped before the look-up, so a failed one, answering 0, is held for the same second.
  collSystem.clawSurfaceTime = gWorldTime;
  ROOM* room = roomGet(roomId);
  if (!room || !point || !normal) {
    collSystem.clawSurface = 0;
  } else if (normal->y > 0.01f) {
    // Looks for a floor triangle from 1.2 below the contact to 0.2 above it. Normals that do not
    // point upwards by more than 0.01, ceilings included, take the wall surface instead.
    NAVI_TRIANGLE* t = naviFindTriangleAtPoint(room, point, point->y - 1.2f, point->y + 0.2f, 0);
    collSystem.clawSurface = t ? uint32_t(t->surface & 0x1F) : 0;
  } else {
    collSystem.clawSurface = kWallSurface;
  }
  return collSystem.clawSurface;
}

void collisionClawHitVehicleParts(LEVEL_OBJECT* hero, LEVEL_OBJECT* o) {
  (void)hero;
  // Tests one hand only: the second when its channel is open, otherwise the first.
  const int32_t s = active(1) ? 1 : 0;
  SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
  const xmathMatrix* bones = so ? so->boneMatrices[gPrevMatrixBuffer & 1] : nullptr;
  if (!d || !bones) return;
  // boneBoxes holds a min and a max per bone, so half its size is the number of boxes. The smaller
  // count bounds both arrays: 9 bones with 14 vectors give 7 passes.
  const uint32_t count = std::min<uint32_t>(so->model->boneCount(), uint32_t(d->boneBoxes.size() / 2));
  for (uint32_t i = 0; i < count; ++i) {
    // Only bones whose id has bit 0x20 count as parts here. The loop does not stop at a hit, so
    // one swipe can report several parts.
    if (!(modelGetBoneId(so->model, int32_t(i)) & 0x20)) continue;
    xmathVector point, normal;
    if (collisionSegmentVsBox(&collSystem.clawSegments[s][0], &collSystem.clawSegments[s][1], &d->boneBoxes[2 * i],
                              &d->boneBoxes[2 * i + 1], &bones[i], &point, &normal))
      vehicleClawPartHit(o, int32_t(i), &point);
  }
}

void collisionClawStrikeObject(LEVEL_OBJECT* hero, LEVEL_OBJECT* o, const xmathVector* point, int32_t hands) {
  if (!hero || !o || !point) return;
  const bool out = hands == 1 && clawsOut(hero);
  // Sparks fly back along the hero's facing.
  const xmathMatrix& m = hero->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathVector back{-m.m[8], -m.m[9], -m.m[10]};
  // Done ahead of the strike gap below, so vehicle parts are tested on every such call, even when
  // the rest of the strike is held back.
  if (out && isVehicle(o)) collisionClawHitVehicleParts(hero, o);
  // One gap serves all objects: after a strike at 10.0, another at 10.1 stops here, whichever
  // object it meets. A clock that has gone back lets the strike through.
  if (gWorldTime - collSystem.clawStrikeTime < kStrikeGap && gWorldTime >= collSystem.clawStrikeTime) return;
  collSystem.clawStrikeTime = gWorldTime;
  const DOOR* door = doorOf(o);
  if (door && (door->doorFlags & DOORF_CLAW_BREAKABLE)) {
    // A kick on a claw-breakable door ends here without sound or damage, though it has already
    // restarted the strike gap.
    if (hands == 0) return;
    doorClawHit(o, 1, out ? 1 : 0);
  } else if (o->kind == 19) {
    gunClawHit(o, point);
  } else if (o->kind == 25) {
    levelObjectKill(o, hero, nullptr, 50.0f, 13);
  }
  playOnHero(hero, out ? gClawHitSFX : gRavvikMetalThumpSFX);
  if (o->objClass == 1 && !(o->stateFlags & (1u << 14))) {
    // The claw damage field is used only for a hand strike with the claws out; kicks and bare
    // hands use the other one.
    float damage = classDamage(o, out);
    if (hero->ai && hero->ai->rageActive) damage *= gPlayerDamageMultiplier;
    if (damage > 0 && o->health > 0) o->health -= damage;
    // Also reached when no damage was dealt, so an object already at 0 health is killed by the
    // touch. With 30 health, a damage of 20 and a rage multiplier of 2, health falls to -10 and
    // the object dies.
    if (o->health <= 0) {
      Mission_FireObjectTrigger(o, 18);
      if (out) effectsClawSparks(point, &back);
      levelObjectKill(o, hero, hero, 50.0f, 13);
      // Skips the tumble, the pulse and the second set of sparks, and also the shock: a type 8
      // object destroyed by this strike does not shock the hero.
      return;
    }
    // The first argument starts at 0.1 and grows with the random remainder; a remainder of 250
    // gives 0.2.
    levelObjectStartTumble(o, 0.1f + 0.0004f * float(effectsRandom() % 1000), 0.0f);
    if (o->typeFlags & (1u << 25)) levelObjectStartColourPulse(o, 100, 100, 100, 2, 2);
  }
  if (!out) return;
  effectsClawSparks(point, &back);
  if (o->objClass == 1 && classType(o) == 8) lightningShock(hero, point, 0.0f);
}

void collisionClawStrikeObjects(int32_t roomId) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  ROOM* room = roomGet(roomId);
  if (!hero || !hero->sceneObject || !room) return;
  const xmathVector centre = collisionSphereCentre(hero);
  const float radius = collisionSphereRadius(hero);
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (o == hero || !strikeable(o)) continue;
    const xmathVector c = collisionSphereCentre(o);
    // The gap between the two bounding spheres, negative when they overlap. Centres 3.0 apart with
    // radii 1.0 and 0.8 leave 1.2: too far for segment tests, but near enough to keep the search
    // running each frame.
    const float gap = xmathDistance(&centre, &c) - radius - collisionSphereRadius(o);
    if (gap < 0) {
      for (int32_t s = 0; s < 4; ++s) {
        if (!active(s)) continue;
        xmathVector point, normal{0, 0, 0};
        if (!collisionSegmentVsObject(&collSystem.clawSegments[s][0], &collSystem.clawSegments[s][1], o, &point, &normal,
                                      kObjectRadius))
          continue;
        // Moves the contact 0.1 along the normal before it is used for the strike and its effects.
        point = {point.x + normal.x * 0.1f, point.y + normal.y * 0.1f, point.z + normal.z * 0.1f};
        collisionClawStrikeObject(hero, o, &point, s < 2 ? 1 : 0);
        // One strike per object in a pass; the hands are tried before the feet.
        break;
      }
    }
    // Keeps the minimum over all rooms searched, so the caller must reset it before the first of
    // them.
    if (gap < collSystem.nearestObjectGap) collSystem.nearestObjectGap = gap;
  }
  // Glass: the hands cut wire fences too while the claws are out, the feet never.
  gGlassIncludeFences = clawsOut(hero) ? 1 : 0;
  clawGlass(hero, room, 0, 1);
  gGlassIncludeFences = 0;
  clawGlass(hero, room, 2, 3);
}

int32_t collisionClawSegmentsHitBox(const COLLISION_BOX* box, const xmathMatrix* matrix, float radius, xmathVector* point) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!box || !hero) return 0;
  for (int32_t s = 0; s < 2; ++s) {
    // Reads the hero's channels directly and takes bones from the previous matrix buffer, so this
    // test does not need collisionUpdateClawPoints. Its tips are the bare bones, without the
    // claws-out lengthening.
    if (!(channelsOf(hero) & kSegments[s].channel)) continue;
    xmathVector tip;
    if (!bonePosition(hero, kSegments[s].tip, gPrevMatrixBuffer, &tip)) continue;
    xmathVector p = tip;
    if (matrix) {
      xmathMatrix inverse;
      // A matrix that cannot be inverted counts as no hit.
      if (!xmathInverseMatrix(matrix, &inverse)) continue;
      xmathTransformPoint(&inverse, &tip, &p);
    }
    if (!collisionBoxOverlapsSphere(box, &p, s == 0 ? radius : 0.0f)) continue;
    // Hands back the tip as read from the bone matrix, not its copy in the box's frame.
    if (point) *point = tip;
    return 1;
  }
  return 0;
}

int32_t collisionHeroClawTestBox(LEVEL_OBJECT* hero, const xmathVector* min, const xmathVector* max) {
  if (!hero || hero != gPlayerLevelObject || !min || !max) return 0;
  // Without a matrix the box is compared directly with the bone positions, so min and max must be
  // in world space.
  const COLLISION_BOX box{*min, *max};
  return collisionClawSegmentsHitBox(&box, nullptr, 0.0f, nullptr);
}

void collisionHeroClawContacts(LEVEL_OBJECT* hero) {
  if (!hero || hero != gPlayerLevelObject || !hero->sceneObject) return;
  collisionUpdateClawPoints();
  if (!collSystem.clawChannels) return;
  ROOM* room = roomGet(hero->sceneObject->room);
  const CONTROL_STATE* s = hero->ai ? hero->ai->currentState : nullptr;
  // This state flag, bit 46, turns off the scrape on the room; object and glass strikes below
  // still run.
  const bool scrapes = !(s && (s->stateFlags & (uint64_t(0x4000) << 32)));
  if (room && scrapes) {
    for (int32_t seg = 0; seg < 2; ++seg) {
      if (!active(seg)) continue;
      // A copy, because the room test shortens it to the hit point and the object tests below need
      // the full segment.
      xmathVector end = collSystem.clawSegments[seg][1], normal{0, 0, 0};
      if (!collisionSegmentVsRoom(&collSystem.clawSegments[seg][0], &end, room, &normal, kSparkRadius)) continue;
      if (clawsOut(hero)) {
        collSystem.clawSparkSurface = collisionGetClawSurface(&end, &normal, room->id);
        effectsClawSparks(&end, &normal);
      } else {
        playOnHero(hero, gRavvikMetalThumpSFX);
      }
    }
  }
  const bool due = gWorldTime - collSystem.objectCheckTime >= kObjectThrottle || gWorldTime < collSystem.objectCheckTime;
  // With the last search at 20.0 and a nearest gap of 4.0, a frame at 20.1 stops here and one at
  // 20.4 searches. With a gap of 1.2 both search.
  if (!due && collSystem.nearestObjectGap > kNearGap) return;
  collSystem.objectCheckTime = gWorldTime;
  // Reset so that the search can record a larger gap than last time; if it finds nothing, the next
  // one waits for the throttle.
  collSystem.nearestObjectGap = 1e9f;
  if (!room) return;
  collisionClawStrikeObjects(room->id);
  const xmathVector at = heroPosition(hero);
  const COLLISION_BOX near{{at.x - 3.0f, at.y - 2.5f, at.z - 3.0f}, {at.x + 3.0f, at.y + 3.5f, at.z + 3.0f}};
  for (int32_t i = 0; i < room->linkedCount && i < ROOM_MAX_LINKED; ++i) {
    ROOM* other = roomGet(room->linked[i]);
    // Linked rooms are searched only when their model has flag 0x100, and then only if the box
    // around the hero reaches them.
    if (!other || !other->sceneObject || !other->sceneObject->model || !(other->sceneObject->model->flags & 0x100))
      continue;
    if (collisionBoxOverlapsRoom(&near, other)) collisionClawStrikeObjects(other->id);
  }
}
