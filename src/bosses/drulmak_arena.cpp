// The ice cavern's controller, its falling stalactites and the shockwave's shatter; the two zone
// slots with their update and drawing.
#include "bosses/drulmak_arena.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "bosses/bossservices.h"
#include "bosses/drulmak.h"
#include "bosses/misc_ai.h"
#include "bosses/miscboss.h"
#include "bosses/setpieces.h"
#include "collision/objcoll.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "frontend/vyx/fe_controls.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/placeneeds.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "psys/shockwave.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/xbprim.h"

namespace {
// Drives two separate things. A general object reads the ceiling points on its first update, then
// drops stalactites on later updates while a pound is running; each member's dropped flag and the
// standing count are raised there and lowered again in drulmakArenaStalactiteGone, and the
// shockwave test walks the same members. The outside entry points reach this record through
// drulmakArena(), which drops stale pointers first. The zone half fills slots from placed items,
// advances them in zoneUpdate against the hero's position, and leaves a text number there for
// drulmakArenaDraw2 to print.
DRULMAK_ARENA* sArena = nullptr;
gobj* sController = nullptr;

#define REFUSE(text) stateAiRefuse(__FILE__, __LINE__, text)

// The members of "Stalag Group N" (N 1..4): each member's placement from its character's object.
void readGroups(DRULMAK_ARENA* a) {
  // Records are addressed as offsets from the mission root, with a negative offset for a missing
  // link. The list, each character and each object are bounds-checked with missionFits before
  // their fields are read.
  const MISSION_ROOT* r = gMissionRoot;
  for (int32_t g = 0; g < DRULMAK_STALAG_GROUPS; ++g) {
    DRULMAK_STALAG_GROUP& group = a->groups[g];
    // Clearing first means a group that is not found, or whose list is unusable, stays at count 0
    // and is simply passed over by the drop and shatter loops.
    group = DRULMAK_STALAG_GROUP{};
    group.index = g + 1;
    char name[32];
    std::snprintf(name, sizeof name, "Stalag Group %d", int(g + 1));
    const void* record = suppFindGroupByName(name);
    const int64_t at = r && record ? missionOffsetOf(r, record) : -1;
    if (at < 0) {
      REFUSE("Could not find group\n");
      continue;
    }
    const int64_t list = missionPointer(r, uint32_t(at) + 4);
    int32_t count = missionI32(r, uint32_t(at) + 8);
    if (count > DRULMAK_STALAG_MEMBERS) {
      // A group's table holds ten: the rest are left out.
      REFUSE("Too many members\n");
      count = DRULMAK_STALAG_MEMBERS;
    }
    if (list < 0 || count <= 0 || !missionFits(r, uint64_t(list), uint64_t(count) * 8)) continue;
    for (int32_t k = 0; k < count; ++k) {
      const int64_t character = missionPointer(r, uint32_t(list) + 8 * uint32_t(k));
      const int64_t object = character >= 0 && missionFits(r, uint64_t(character), 64)
                                 ? missionPointer(r, uint32_t(character) + 8)
                                 : -1;
      // Skipped entries take no slot, so members stay packed from 0 to count - 1 and their index
      // need not match the position in the mission's list.
      if (object < 0 || !missionFits(r, uint64_t(object), 84)) continue;
      DRULMAK_STALAG_MEMBER& m = group.members[group.count++];
      for (uint32_t w = 0; w < 16; ++w) m.placement.m[w] = missionF32(r, uint32_t(object) + 4 * w);
      m.group = g;
      bool finite = true;
      for (float v : m.placement.m) finite = finite && std::isfinite(v);
      // A placement with a NaN or infinity gives its slot back; the next good member overwrites
      // it.
      if (!finite) --group.count;
    }
  }
}

// The group at index 2, named "Stalag Group 3", joins from boss phase 2 on; the others drop in
// every phase. The shatter loop asks the same question, so both agree on which groups count.
bool groupDrops(int32_t g) { return g != 2 || gBossPhase >= 2; }

void dropStep(DRULMAK_ARENA* a) {
  // The clock moves before anything falls, so a pound no longer than one frame ends here without a
  // drop.
  a->poundElapsed += gFrameTime;
  if (a->poundElapsed >= a->poundTime) {
    a->poundActive = 0;
    return;
  }
  // The limit is read once a step, so one step may pass it.
  if (a->standing >= DRULMAK_STALAG_MAX_STANDING) return;
  for (int32_t g = 0; g < DRULMAK_STALAG_GROUPS; ++g) {
    if (!groupDrops(g)) continue;
    DRULMAK_STALAG_GROUP& group = a->groups[g];
    for (int32_t k = 0; k < group.count; ++k) {
      DRULMAK_STALAG_MEMBER& m = group.members[k];
      if (m.dropped) continue;
      // The random start height spreads the landings over time. A roll of 500 gives 25 + 12.5 =
      // 37.5, so that one starts at -96.99 + 37.5 = -59.49. The placement supplies x and z only;
      // its own height is not used.
      const float height = 25.0f + 25.0f * 0.001f * float(effectsRandom() % 1000);
      const xmathVector floor{m.placement.m[12], DRULMAK_FLOOR, m.placement.m[14]};
      const xmathVector start{floor.x, DRULMAK_FLOOR + height, floor.z};
      // One that could not be made (its models missing) leaves the member to drop again.
      if (!miscAiCreateStalactite(a->room, &floor, &start, -0.5f, &m, g == 3 ? STALACTITE_TINY : STALACTITE_BIG)) continue;
      // The flag keeps the point from dropping again on the next frame of the same pound. It and
      // the standing count must change together, because drulmakArenaStalactiteGone lowers the
      // count only for a member whose flag is set.
      m.dropped = 1;
      ++a->standing;
    }
  }
}

void controllerUpdate(gobj* o) {
  DRULMAK_ARENA* a = static_cast<DRULMAK_ARENA*>(o->buffer);
  if (!a) return;
  // The groups are read on the first update, not at creation. A pound asked for before that update
  // is cleared here, and the return puts the first possible drop one update later.
  if (a->stage == 0) {
    readGroups(a);
    a->poundActive = 0;
    a->poundElapsed = a->poundTime = 0;
    a->stage = 1;
    return;
  }
  // At stage 2 neither branch runs, so a pound in progress freezes with its timer where it stood.
  if (a->stage == 1 && a->poundActive) {
    inputRequestRumble(&gPad, 128, 0);
    dropStep(a);
  }
}
void controllerKill(gobj* o) {
  // The stalactites standing outlive the record their members are kept in.
  if (DRULMAK_ARENA* a = static_cast<DRULMAK_ARENA*>(o->buffer))
    for (DRULMAK_STALAG_GROUP& g : a->groups)
      for (DRULMAK_STALAG_MEMBER& m : g.members)
        if (m.stalactite) miscAiStalactiteLoseMember(m.stalactite), m.stalactite = nullptr;
  // Only the current controller clears the module's pointers, so the kill of another object using
  // this callback leaves a live arena reachable.
  if (o == sController) sController = nullptr, sArena = nullptr;
}
}  // namespace

// Use this rather than sArena. Comparing the buffer catches an object slot that is alive again but
// now belongs to something else.
DRULMAK_ARENA* drulmakArena() {
  // A mission start resets the general objects without their kills.
  if (!sController || !sController->alive || sController->buffer != sArena) sController = nullptr, sArena = nullptr;
  return sArena;
}

void drulmakArenaCreate(int32_t room) {
  if (drulmakArena()) return;
  gobj* o = gobjAlloc();
  if (!o) return;
  void* block = std::malloc(sizeof(DRULMAK_ARENA));
  if (!block) {
    gobjKill(o);
    return;
  }
  // The block comes from malloc, so placement new is needed to run the member initialisers;
  // without it the stage, the counts and the stalactite pointers would be garbage. Stage 0 then
  // makes the first update read the groups.
  DRULMAK_ARENA* a = new (block) DRULMAK_ARENA{};
  a->room = room;
  o->type = DRULMAK_ARENA_GOBJ;
  o->buffer = a;
  o->update = controllerUpdate;
  o->kill = controllerKill;
  sController = o;
  sArena = a;
}

// A new pound replaces the running one and does not add to it: a 3 second call made 2 seconds into
// another gives 3 more seconds from now. Without an arena the call does nothing.
void drulmakArenaPound(float seconds) {
  DRULMAK_ARENA* a = drulmakArena();
  if (!a) return;
  a->poundActive = 1;
  a->poundTime = seconds;
  a->poundElapsed = 0;
}

void drulmakArenaSetStage(int32_t stage) {
  if (DRULMAK_ARENA* a = drulmakArena()) a->stage = stage;
}

// The member is written before the arena is looked up, so its record must still exist;
// controllerKill cuts the link for that reason. Testing dropped before clearing it keeps a second
// call for the same member from lowering the count twice.
void drulmakArenaStalactiteGone(DRULMAK_STALAG_MEMBER* member) {
  if (!member) return;
  member->stalactite = nullptr;
  DRULMAK_ARENA* a = drulmakArena();
  if (member->dropped && a && a->standing > 0) --a->standing;
  member->dropped = 0;
}

int32_t drulmakShockwaveShatter(SHOCKWAVE* w) {
  DRULMAK_ARENA* a = drulmakArena();
  if (!a || !w) return 0;
  const xmathVector c{w->frame.m[12] + w->offset.x, w->frame.m[13] + w->offset.y, w->frame.m[14] + w->offset.z};
  // No inner radius goes into the test, so the wave acts as a full cylinder out to its outer edge
  // and also reaches stalactites it has already passed.
  const float outer = w->radius + w->outerMargin;
  // A band without height would touch hardly anything, so it is made half a unit tall: bottom 0
  // and top 0 become 0 to 0.5.
  const float bottom = w->bandBottom, top = w->bandTop > w->bandBottom ? w->bandTop : w->bandBottom + 0.5f;
  // The fourth group, the one that drops the tiny stalactites, is left out.
  for (int32_t g = 0; g < 3; ++g) {
    if (!groupDrops(g)) continue;
    for (int32_t k = 0; k < a->groups[g].count; ++k) {
      DRULMAK_STALAG_MEMBER& m = a->groups[g].members[k];
      LEVEL_OBJECT* s = m.stalactite;
      if (!m.dropped || !s || !s->sceneObject || !s->kindData) continue;
      const int32_t state = *static_cast<const int32_t*>(s->kindData);
      // The first word of the kind data is the stalactite's state; one in any state but these two
      // is left alone.
      if (state != STALACTITE_FALLING && state != STALACTITE_FALLEN) continue;
      const float* p = s->sceneObject->placement[gMatrixBuffer & 1].m;
      const xmathVector at{p[12], p[13], p[14]};
      if (collisionCylindersOverlap(&c, outer, bottom, top, &at, 0.5f, 0.0f, 2.0f)) collisionShatterStalactite(s);
    }
  }
  return 0;
}

// ---- zones ----
ZONE gZones[ZONE_SLOTS];
int32_t gZoneCount = 0;
// Kept outside the slots: zoneReset and zoneFreeGroup leave it as it is, and temperature() holds
// it between 0 and 100.
float gBodyTemperature = 0;
int32_t gZoneTemperatureText = 0;

ZONE* zoneCreate(const void* placed, const xmathMatrix* matrix, const float box[6], int32_t kind, int32_t room) {
  if (!matrix || !box || (kind != 4 && kind != 5)) return nullptr;
  ZONE* z = nullptr;
  for (ZONE& s : gZones)
    if (!(s.flags & ZONE_ACTIVE)) {
      z = &s;
      break;
    }
  if (!z) {
    // Only two slots: a third zone would be written past them.
    REFUSE("Too many zones\n");
    return nullptr;
  }
  *z = ZONE{};
  z->flags = ZONE_ACTIVE;
  z->kind = kind;
  z->room = room;
  z->placed = placed;
  z->matrix = *matrix;
  for (int k = 0; k < 6; ++k) z->box[k] = box[k];
  z->colour = kind == 4 ? 0x50000050u : 0x50500000u;  // blue 80, red 80 (alpha 80)
  // The quad is the box's middle plane.
  const float midY = 0.5f * (box[1] + box[4]);
  // The corners run round the rectangle's edge: min-min, max-min, max-max, min-max. They are
  // turned into world space once, here, so a later change to the matrix would not move the quad.
  const float xs[4] = {box[0], box[3], box[3], box[0]}, zs[4] = {box[2], box[2], box[5], box[5]};
  xmathVector sum{0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const xmathVector local{xs[k], midY, zs[k]};
    xmathTransformPoint(matrix, &local, &z->corners[k]);
    sum.x += z->corners[k].x, sum.y += z->corners[k].y, sum.z += z->corners[k].z;
  }
  z->centre = {sum.x * 0.25f, sum.y * 0.25f, sum.z * 0.25f};
  ++gZoneCount;
  return z;
}

void zoneSetCleansing(int32_t room, const xmathVector* point, float duration) {
  if (!point || !std::isfinite(point->x) || !std::isfinite(point->y) || !std::isfinite(point->z) ||
      !std::isfinite(duration))
    return;
  // The zone must exist before this is called, since zoneCreate wipes its slot. Until then its
  // duration of 0 keeps cleansing() idle. Clearing the time spent makes the hero start over.
  for (ZONE& z : gZones) {
    if (!(z.flags & ZONE_ACTIVE) || z.kind != 5) continue;
    z.point = *point;
    z.duration = duration;
    z.spent = 0;
    z.targetRoom = room;
  }
}

void zoneReset() {
  for (ZONE& z : gZones) z = ZONE{};
  gZoneCount = 0;
  gZoneTemperatureText = 0;
}

void zoneFreeGroup(LEVEL_GROUP* group) {
  for (ZONE& z : gZones)
    if ((z.flags & ZONE_ACTIVE) && Mission_GetRoomLevelGroup(z.room) == group) {
      z = ZONE{};
      if (gZoneCount > 0) --gZoneCount;
    }
}

namespace {
xmathVector heroPoint(const LEVEL_OBJECT* h) {
  const float* m = h->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
int32_t heroRoom(const LEVEL_OBJECT* h) { return h->sceneObject->room; }

// In a room with flag 0x40 the value climbs from 0 to 100 in about 15 seconds when all portals are
// marked, or about 75 at a fifth of the rate. Elsewhere, or with no room found, it falls from 100
// to 0 in 10 seconds.
void temperature(const LEVEL_OBJECT* hero) {
  // Mounted (a view mode set), the body keeps its temperature.
  if (gWorldFlags & 0xF0000u) return;
  const ROOM* room = roomGet(heroRoom(hero));
  if (room && (room->flags & 0x40)) {
    if (gBodyTemperature < 100.0f) {
      const float rate = roomAllPortalsMarked(room) ? 6.6666665f : 6.6666665f * 0.2f;
      gBodyTemperature = std::fmin(gBodyTemperature + rate * gFrameTime, 100.0f);
    }
    if (gBodyTemperature < 95.0f) gZoneTemperatureText = 245;
  } else if (gBodyTemperature != 0.0f) {
    gBodyTemperature = std::fmax(gBodyTemperature - 10.0f * gFrameTime, 0.0f);
    // The text is held back near both ends. Falling from 97 shows nothing at first; 0.3 seconds
    // later the value is 94 and text 246 appears, until 5 is reached.
    if (gBodyTemperature > 5.0f && gBodyTemperature < 95.0f) gZoneTemperatureText = 246;
  }
}

void cleansing(ZONE& z, LEVEL_OBJECT* hero) {
  if (heroRoom(hero) != z.targetRoom || z.spent >= z.duration) return;
  const xmathVector p = heroPoint(hero);
  const float dx = p.x - z.point.x, dy = p.y - z.point.y, dz = p.z - z.point.z;
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1.5f) {
    // The flag makes the trigger and the pulse start once per visit instead of on each frame spent
    // inside.
    if (!(z.flags & ZONE_HERO_IN)) {
      z.flags |= ZONE_HERO_IN;
      gBossServices.trigger(hero, 24);
      levelObjectStartColourPulse(hero, 100, 100, 100, 20, 0);
    }
    // The time adds up over visits, because stepping away stops the pulse but keeps what was
    // spent. With a duration of 10, standing 4 seconds, leaving and standing 6 more completes it.
    z.spent += gFrameTime;
    if (z.spent >= z.duration) {
      z.spent = z.duration;
      // This bit is what scan() looks for when the hero enters a zone of kind 5.
      gMissionCounter |= 1u;
      levelObjectSetColourPulseCount(hero, 1);
      gBossServices.trigger(hero, 25);
    }
  } else if (z.flags & ZONE_HERO_IN) {
    z.flags &= ~ZONE_HERO_IN;
    levelObjectStopColourPulse(hero);
  }
}

void scan(ZONE& z, LEVEL_OBJECT* hero) {
  if (heroRoom(hero) != z.room) return;
  xmathVector p = heroPoint(hero);
  if (hero->sceneObject->flags & 0x10000000u) p.y += 0.5f * (hero->topHeight - hero->baseHeight);
  // Into the placement's space (its rows orthonormal).
  const float* m = z.matrix.m;
  const xmathVector d{p.x - m[12], p.y - m[13], p.z - m[14]};
  const xmathVector local{d.x * m[0] + d.y * m[1] + d.z * m[2], d.x * m[4] + d.y * m[5] + d.z * m[6],
                          d.x * m[8] + d.y * m[9] + d.z * m[10]};
  constexpr float r = 0.3f;
  // The hero counts as a box reaching 0.3 each way, so with a maximum x of 2.0 he is still inside
  // at 2.2 and outside past 2.3.
  const bool inside = local.x + r >= z.box[0] && local.x - r <= z.box[3] && local.y + r >= z.box[1] &&
                      local.y - r <= z.box[4] && local.z + r >= z.box[2] && local.z - r <= z.box[5];
  if (!inside) {
    z.flags &= ~ZONE_HERO_INSIDE;
    return;
  }
  if (z.flags & ZONE_HERO_INSIDE) return;
  // Set before the verdict, so trigger 48 fires at most once per entry even if the hero's
  // condition changes while he stands inside. A kind 4 zone accepts a gBodyTemperature of 0.5, but
  // not 0.
  z.flags |= ZONE_HERO_INSIDE;
  const bool cooled = z.kind == 4 && gBodyTemperature > 0.0f;
  const bool cleansed = z.kind == 5 && (gMissionCounter & 1u);
  if (!cooled && !cleansed) gBossServices.trigger(hero, 48);
}
}  // namespace

void zoneUpdate() {
  // Cleared ahead of the early returns, so the text goes away when the last zone is freed or a
  // director camera takes over.
  gZoneTemperatureText = 0;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (gZoneCount == 0 || gDirectorCamActive || !hero || !hero->sceneObject) return;
  for (ZONE& z : gZones) {
    if (!(z.flags & ZONE_ACTIVE) || (z.flags & ZONE_HIDDEN)) continue;
    if (z.kind == 4) temperature(hero);
    else cleansing(z, hero);
    // The scan comes last so that it judges the hero by this frame's temperature and cleansing
    // result.
    scan(z, hero);
  }
}

// The first pass draws the zones' quads; the second prints the temperature text.
void drulmakArenaDraw() {
  CAMERA* camera = gCurrentCamera;
  if (!camera || gZoneCount == 0) return;
  for (ZONE& z : gZones) {
    if (!(z.flags & ZONE_ACTIVE)) continue;
    const ROOM* room = roomGet(z.room);
    if (!room || !room->sceneObject || !room->sceneObject->seenByCameras) continue;
    // A new brightness is picked on every fourth draw, and the count moves only while the room is
    // seen. A fresh zone starts at 0 and so picks one on its first draw.
    if (--z.flicker <= 0) {
      z.flicker = 4;
      z.brightness = 0.001f * float(effectsRandom() % 1000);
    }
    const uint32_t level = uint32_t(z.brightness * 255.0f);
    const uint32_t colour = 0xFF000000u | (level << 16) | (level << 8) | level;
    const uint32_t colours[4] = {colour, colour, colour, colour};
    // A triangle strip needs the corners crosswise. In edge order 0, 1, 2, 3 its two triangles
    // would overlap and leave part of the quad empty. The texture coordinates below follow this
    // order.
    static const int kOrder[4] = {0, 1, 3, 2};
    float q[12];
    for (int k = 0; k < 4; ++k) {
      const xmathVector& v = z.corners[kOrder[k]];
      q[k * 3] = v.x, q[k * 3 + 1] = v.y, q[k * 3 + 2] = v.z;
    }
    static const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    xmathVector4 at{{z.centre.x, z.centre.y, z.centre.z}, 1};
    if (primsVertexRoom() < 4) return;
    PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
    if (!b) return;
    primsSetTextureFromVRAMTGA(b, 70);
    primsSetBlend(b, 1);
    primsSetZWriteEnable(b, 0);
    primsSetCullMode(b, 2);
    primsAddStripCopyTextured(b, 4, q, uv, colours, 1);
    primsClose(b);
  }
}

void drulmakArenaDraw2() {
  if (!gZoneTemperatureText) return;
  const char* text = fe_controls::uiText(gZoneTemperatureText);
  if (!text) return;
  PrintSetFont(117);
  PrintSetColour(255, 255, 255, 128);
  PrintSetScale(0.75f, 0.75f);
  PrintXCentred(text, 80, 0, gCurrentCamera);
}

// ---- the placed items and the rows ----
void arenaRegisterPiece(ROOM* room, const void* item, const void* values, uint32_t type) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t at = r && item ? missionOffsetOf(r, item) : -1;
  const int64_t v = r && values ? missionOffsetOf(r, values) : -1;
  if (!room || at < 0 || v < 0 || !missionFits(r, uint64_t(at), 108)) return;
  xmathMatrix m;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, uint32_t(at) + 4 * k);
  // The eight words: the box's half sizes along the placement's x, y and z.
  const float hx = missionF32(r, uint32_t(v)), hy = missionF32(r, uint32_t(v) + 4), hz = missionF32(r, uint32_t(v) + 8);
  for (float f : m.m)
    if (!std::isfinite(f)) return;
  if (!std::isfinite(hx) || !std::isfinite(hy) || !std::isfinite(hz)) return;
  // The absolute values keep each minimum at or below its maximum, which the inside test relies
  // on: a half size of -2 still gives -2 to 2.
  const float box[6] = {-std::fabs(hx), -std::fabs(hy), -std::fabs(hz), std::fabs(hx), std::fabs(hy), std::fabs(hz)};
  zoneCreate(item, &m, box, int32_t(type), room->id);
}
void arenaSetPoint(const xmathVector* point, int32_t room, int32_t duration) { zoneSetCleansing(room, point, float(duration)); }
void arenaRemoveGroupPieces(LEVEL_GROUP* group) { zoneFreeGroup(group); }
