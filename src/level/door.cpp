// Doors and pressure pads.
#include "level/door.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "ai/aimoveneeds.h"
#include "collision/navineeds.h"
#include "collision/roomneeds.h"
#include "level/kindneeds.h"
#include "level/levelobj.h"
#include "level/lift.h"
#include "level/pickupuse.h"
#include "level/loadneeds.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/text.h"
#include "sound/sndemit.h"

// While this is set, sliding and swing doors other than this one and its partner are held shut
// (see excluded). Creating a door clears it, and so does the destruction of the door it names.
LEVEL_OBJECT* gExclusiveDoor = nullptr;
// The last pad number handed out. doorAddPadCell raises it before use, so the numbers start at 1.
// doorCreateOne puts it back to 0 when no standing door has a pad.
int32_t gPressurePadCount = 0;
// The door sounds (our own content; null plays nothing).
SNDSCRIPT_INSTRUCTION* gOpenBlastDoorSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gCloseBlastDoorSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gHConcrete_07SFX = nullptr;
SNDSCRIPT_INSTRUCTION* gOpenSlideDoorSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gCloseSlideDoorSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gPickupSFX = nullptr;

namespace {

// Angles in radians about the door's Y axis: 1.54 is about 88 degrees and 1.63 about 93.
constexpr float kSwingOpen = 1.54f;
constexpr float kSwingPushedBack = -1.63f;
// doorOf refuses an object without bit 10, so an object is not a door to this code until
// doorCreateOne has set these.
constexpr uint32_t kDoorState = (1u << 10) | (1u << 12);  // stateFlags of a door
constexpr uint32_t kUsable = 1u << 30;
constexpr uint32_t kPadTriangle = 0x900;  // either bit: a pad triangle (0x800: one not drawn)
constexpr uint32_t kPadNoGlow = 0x800;
constexpr uint32_t kTrapdoorCut = 0x8000000;
constexpr int32_t kTextKeyUsed = 26, kTextLocked = 30, kTextClawDoor = 388, kTextLockedSecond = 478;
constexpr uint32_t kHintClawDoor = 0x1000;

// Far enough below zero that the first hint passes the 240-frame test: at frame 0 the difference
// is already 100000.
int32_t gLastLockedHintFrame = -100000;

// A scan's answer. The object stays null when a pad or the camera gave the answer. The gap is how
// far beyond the scan distance the nearest character seen was, and keeps its large default when
// nobody was there; it decides how long the next scan can wait.
struct PROXIMITY {
  bool found = false;
  LEVEL_OBJECT* object = nullptr;
  float gap = 9999.9f;
};

// Null counts as destroyed, so a list entry can be tested here before it is read.
bool destroyed(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
bool isDoorKind(uint16_t k) { return k == DOOR_SWING || k == DOOR_SLIDING || k == DOOR_CLAW || k == DOOR_TRAPDOOR; }
// The two indices read the other way round from their names: the slot picked by gPrevMatrixBuffer
// is the one written and read as the current placement, and the gMatrixBuffer slot holds the
// placement before it.
xmathMatrix& thisFrame(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrame(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }
xmathVector pos(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
// The matrix's local Z axis. For a door it is the direction through the doorway, so a dot product
// with it tells the two sides apart.
xmathVector facing(const xmathMatrix& m) { return {m.m[8], m.m[9], m.m[10]}; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float dist(const xmathVector& a, const xmathVector& b) {
  const xmathVector d = sub(a, b);
  return std::sqrt(dot(d, d));
}
float flatDist(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, z = a.z - b.z;
  return std::sqrt(x * x + z * z);
}
// Answers the world origin for a null object or one without a scene object, so a distance taken
// from it means something only when the object has been checked.
xmathVector objectPos(const LEVEL_OBJECT* o) {
  return o && o->sceneObject ? pos(o->sceneObject->placement[gPrevMatrixBuffer & 1]) : xmathVector{0, 0, 0};
}
// The shifted value is masked too, so one that is too large loses its upper bits instead of
// spilling into the next field: mask 0xF0, shift 4 and value 0x1F store 0xF.
uint32_t setBits(uint32_t word, uint32_t mask, uint32_t shift, uint32_t value) {
  return (word & ~mask) | ((value << shift) & mask);
}

// Records are read in place through the checked reads: a damaged word reads as 0 or null.
MISSION_ROOT* root() { return gMissionRoot; }
const char* recordModel(uint32_t rec) { return missionText(root(), rec + DOOR_RECORD_MODEL); }

// The mission root keeps a copy of the flags under the record's offset. It outlives the object,
// and doorCreateOne reads it back when the door is made again.
void keepFlags(DOOR* d) {
  if (d && root()) root()->doorFlags[d->record] = d->doorFlags;
}
// Change doorFlags through here: a direct write leaves the kept copy behind, and the change is
// lost when the door is next created.
void setFlags(DOOR* d, uint32_t f) {
  d->doorFlags = f;
  keepFlags(d);
}

// A negative kind means the door's own sound. Kind 2 has no closing sound, and a kind outside 1 to
// 3 is silent.
void playDoorSound(DOOR* d, bool opening, int32_t kind) {
  if (kind < 0) kind = d->soundKind;
  SNDSCRIPT_INSTRUCTION* s = nullptr;
  switch (kind) {
    case 1: s = opening ? gOpenBlastDoorSFX : gCloseBlastDoorSFX; break;
    case 2: s = opening ? gHConcrete_07SFX : nullptr; break;
    case 3: s = opening ? gOpenSlideDoorSFX : gCloseSlideDoorSFX; break;
    default: break;
  }
  if (s) sndemit_play_object_soundscript(d->owner, s, 0.0f, __FILE__, __LINE__);
}

void showText(int32_t id, float seconds) {
  const TEXT_TABLE& table = textGetTable(textGetLanguage());
  if (id >= 0 && id < TEXT_UI_COUNT && table.ui[id]) textAddMessage(table.ui[id], seconds, 1);
}

bool heroInCombat() {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  return hero && harekGetTarget(hero) && !gDirectorCamActive;
}

// No animation, or no scene object, counts as ended, so a door that has not moved yet can start at
// once.
bool animEnded(const DOOR* d) {
  return !d->animation || !d->owner->sceneObject || !objectIsAnimationPlaying(d->owner->sceneObject, d->animation);
}

// The rooms a door looks into: its portal's two rooms, else its own.
int32_t doorRooms(const DOOR* d, int32_t out[2]) {
  const LEVEL_OBJECT* o = d->owner;
  // A portal side with a negative id, or whose room cannot be got, is left out. When that leaves
  // neither side, the door's own room is used as if there were no portal.
  if (o->portal) {
    int32_t n = 0;
    for (int32_t k = 0; k < 2; ++k)
      if (o->portal->rooms[k] >= 0 && roomGet(o->portal->rooms[k])) out[n++] = o->portal->rooms[k];
    if (n) return n;
  }
  out[0] = levelObjectRoom(o);
  return out[0] >= 0 ? 1 : 0;
}

// The centre of the collision sphere taken through the current placement, so it moves with a
// swinging leaf. Without a collision definition it is the model's origin, which can lie at the
// hinge or the edge.
xmathVector doorCentre(const LEVEL_OBJECT* o) {
  SCENE_OBJECT* so = o->sceneObject;
  const COLLISION_DEF* def = so && so->model ? collisionDefFind(so->model) : nullptr;
  const xmathVector c = def ? def->sphereCentre : xmathVector{0, 0, 0};
  xmathVector w{0, 0, 0};
  if (so) xmathTransformPoint(&so->placement[gPrevMatrixBuffer & 1], &c, &w);
  return w;
}
float modelRadius(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o->sceneObject;
  if (!so || !so->model) return 0;
  const COLLISION_DEF* def = collisionDefFind(so->model);
  return def && def->sphereRadius > 0 ? def->sphereRadius : so->model->boundingRadius;
}

// Only doors that doorPairAndLink marked as joining two groups can answer true. A portal side
// without a room counts as unloaded. doorRequestOpen turns the request down on this answer, so
// such a door does not open onto rooms that are not there.
bool portalSpansUnloadedGroup(const DOOR* d) {
  if (!(d->doorFlags & DOORF_TWO_GROUPS) || !d->owner->portal) return false;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t r = d->owner->portal->rooms[k];
    if (r < 0 || !Mission_IsRoomLoaded(r)) return true;
  }
  return false;
}

// A sight test across the doorway of a lift's door: something stands in the way.
bool doorwayObstructed(DOOR* d) {
  LEVEL_OBJECT* o = d->owner;
  float box[6];
  losGetObjectBox(o->sceneObject, 0.0f, box, 0);
  // The box's Z extent is the leaf's thickness, kept at 0.1 or more so that the test segment has a
  // length. The segment runs 1.5 thicknesses to each side of the centre: a leaf 0.2 thick is
  // tested from 0.3 in front to 0.3 behind.
  const float depth = std::max(box[5] - box[2], 0.1f);
  const xmathVector c = doorCentre(o);
  const xmathVector f = facing(thisFrame(o->sceneObject));
  const xmathVector a{c.x + f.x * depth * 1.5f, c.y + f.y * depth * 1.5f, c.z + f.z * depth * 1.5f};
  const xmathVector b{c.x - f.x * depth * 1.5f, c.y - f.y * depth * 1.5f, c.z - f.z * depth * 1.5f};
  const LOS_RESULT* r = losTestRoomGeometry(&a, levelObjectRoom(o), &b, nullptr, 0.15f, 0);
  return r && r->code != 0;
}

}  // namespace

static_assert(offsetof(DOOR, padCells) == LOBJ_KIND_RECORD_BLOCK_WORD * sizeof(void*),
              "the pool frees the pad cells through the kind record's block word");

// The way from a level object to its door record. The owner check refuses a record that belongs to
// another object. Destruction is not checked here, so walks over the object list also call
// destroyed().
DOOR* doorOf(const LEVEL_OBJECT* o) {
  if (!o || !isDoorKind(o->kind) || !(o->stateFlags & (1u << 10)) || !o->kindData) return nullptr;
  DOOR* d = static_cast<DOOR*>(o->kindData);
  return d->owner == o ? d : nullptr;
}

// ---------------------------------------------------------------- names

bool doorParseName(const char* name, DOOR_NAME_INFO* out) {
  DOOR_NAME_INFO info;
  // The defaults are written out first, so the caller has a defined result even when the name is
  // refused.
  if (out) *out = info;
  if (!name) {
    plat_debug_printf("BAD DOOR NAME: (none)\n");
    return false;
  }
  // Tokens split at '_': more than six underscores, or fewer than three tokens, is refused.
  std::string tokens[8];
  // The number of tokens, one more than the underscores met so far. DOOR_ANI_T_O_VSLIDE1 gives
  // five; the seventh underscore would make eight and is refused. Two underscores in a row make an
  // empty token, which still counts.
  int32_t count = 1;
  for (const char* c = name; *c; ++c) {
    if (*c == '_') {
      if (++count > 7) {
        plat_debug_printf("BAD DOOR NAME: %s\n", name);
        return false;
      }
      continue;
    }
    tokens[count - 1] += *c;
  }
  if (count < 3) {
    plat_debug_printf("BAD DOOR NAME: %s\n", name);
    return false;
  }
  static const struct {
    const char* token;
    uint8_t kind, opensLeft, liftDoor;
  } kKinds[] = {
      {"LIFTDDL", DOOR_SLIDING, 1, 1}, {"LIFTDDR", DOOR_SLIDING, 0, 1}, {"SWL", DOOR_SWING, 1, 0},
      {"SWR", DOOR_SWING, 0, 0},       {"SW", DOOR_SWING, 1, 0},        {"CLAW", DOOR_CLAW, 0, 0},
      {"LIFTANI", DOOR_SLIDING, 0, 1}, {"TRAPANI", DOOR_TRAPDOOR, 0, 0},
  };
  // The whole second token must match, so SWL is not taken for SW. A token outside the table, such
  // as ANI, is no error: the kind and the marks keep the defaults of DOOR_NAME_INFO.
  for (const auto& k : kKinds)
    if (tokens[1] == k.token) {
      info.kind = k.kind;
      info.opensLeft = k.opensLeft;
      info.liftDoor = k.liftDoor;
      break;
    }
  // The third token marks a see-through door when it begins with T in either case. One model name
  // is excepted although its third token is T.
  const char t = tokens[2].empty() ? 0 : tokens[2][0];
  info.seeThrough = (t == 'T' || t == 't') && std::strcmp(name, "DOOR_ANI_T_O_VSLIDE1") != 0;
  if (out) *out = info;
  return true;
}

// ---------------------------------------------------------------- kept words

uint32_t doorRecordFlags(const MISSION_ROOT* r, uint32_t record) {
  if (!r) return 0;
  auto it = r->doorFlags.find(record);
  return it == r->doorFlags.end() ? 0 : it->second;
}

// The kept flags stay in the map and lose only the bits a restart clears. The links from records
// to objects are dropped, and doorCreateOne sets them again.
void doorRestartRecords(MISSION_ROOT* r) {
  if (!r) return;
  for (auto& [record, flags] : r->doorFlags) flags &= ~DOORF_RESTART_CLEARS;
  r->recordObjects.clear();
}

LEVEL_OBJECT* doorRecordObject(uint32_t record) { return missionRecordObject(root(), record); }

namespace {

void setRecordObject(uint32_t record, LEVEL_OBJECT* o) { missionSetRecordObject(root(), record, o); }

// ---------------------------------------------------------------- portal flags

void writePortal(PORTAL* p, uint32_t open, uint32_t closed, uint32_t locked) {
  if (!p) return;
  // Three fields of four bits each: open from bit 4, closed from bit 8, locked from bit 12. The
  // rest of the word is left as it was.
  p->flags = setBits(p->flags, 0xF0, 4, open);
  p->flags = setBits(p->flags, 0xF00, 8, closed);
  p->flags = setBits(p->flags, 0xF000, 12, locked);
}
void portalOpenAndSeeThrough(PORTAL* p) {
  if (!p) return;
  // Clears bits 5 to 11 and 16 to 17, then sets bit 4: the open field becomes 1 and the closed
  // field 0. The locked field in bits 12 to 15 is not touched.
  p->flags &= ~(0xFE0u | 0x30000u);
  p->flags |= 0x10;
}

// ---------------------------------------------------------------- the portal

bool doorFindPortal(DOOR* d, int32_t force) {
  LEVEL_OBJECT* o = d->owner;
  SCENE_OBJECT* so = o->sceneObject;
  float b[6];
  losGetObjectBox(so, 0.25f, b, 0);
  const xmathVector box[2] = {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
  const xmathMatrix& m = thisFrame(so);
  const xmathVector at = pos(m);
  PORTAL* p = portalFindPortalInBox(&at, &m, box);
  if (!p) return false;
  if (!force) {
    const xmathVector f = facing(m);
    const xmathVector n = p->side[0].normal;
    // The door must lie in the portal's plane to within about 18 degrees (cosine 0.95). The sign
    // does not matter, as the door may face either room. A forced search, used for trapdoors,
    // skips this.
    if (std::fabs(dot(f, n)) < 0.95f) return false;
  }
  o->portal = p;
  o->flags |= 1u << 20;
  // The first door to find the portal becomes the portal's door. A second leaf still keeps its own
  // pointer to the portal, and doorPairAndLink compares those pointers when it looks for pairs.
  if (!p->door) p->door = o;
  return true;
}

// ---------------------------------------------------------------- opening and closing

void doorOpenNow(DOOR* d) {
  SCENE_OBJECT* so = d->owner->sceneObject;
  playDoorSound(d, true, -1);
  if (so) {
    // Animations 0 and 1 open and close; a door with the alternative set uses 2 and 3. The speeds
    // are divided by 60: the standard 120 plays at 2.0 and the closing 240 at 4.0.
    d->animation = objectStartAnimation(so, (d->doorFlags & DOORF_ALT_ANIMS) ? 2 : 0, 0);
    if (d->animation) objectSetAnimationSpeed(so, d->animation, d->openSpeed / 60.0f);
  }
  // Set as the movement starts, not when it ends. Code that needs the doorway clear of the leaf
  // reads fullyOpen instead.
  d->isOpen = 1;
}
void doorCloseNow(DOOR* d) {
  SCENE_OBJECT* so = d->owner->sceneObject;
  playDoorSound(d, false, -1);
  if (so) {
    d->animation = objectStartAnimation(so, (d->doorFlags & DOORF_ALT_ANIMS) ? 3 : 1, 0);
    if (d->animation) objectSetAnimationSpeed(so, d->animation, d->closeSpeed / 60.0f);
  }
  d->isOpen = 0;
}

PROXIMITY doorScanProximity(DOOR* d, float distance);

// Only records the wish. The door's update carries it out when it can, and until then a later
// request replaces an earlier one.
void markPending(DOOR* d, uint8_t open, uint8_t reason) {
  d->pending = 1;
  d->pendingOpen = open;
  d->pendingReason = reason;
}

void doorRequestOpen(DOOR* d, uint8_t reason) {
  if (portalSpansUnloadedGroup(d)) return;
  // A lift's door also needs a clear sight line across the doorway, unless the four-bit field at
  // bit 16 of the world flags is 4.
  if (d->lift && ((gWorldFlags >> 16) & 0xF) != 4 && doorwayObstructed(d)) return;
  // An open door with something pending still takes the request, so a close that has not started
  // yet is overridden.
  if (d->isOpen && !d->pending) return;
  markPending(d, 1, reason);
  if (d->partner) markPending(d->partner, 1, reason);
}

// A shut door with a pending request is still handled, which lets a close cancel an opening that
// has not begun. The partner is marked as well, so the leaves move together.
void doorRequestClose(DOOR* d, int32_t force) {
  if (!d->isOpen && !d->pending) return;
  // Without force, someone within reach of the other leaf keeps a sliding pair open.
  if (d->doorKind == DOOR_SLIDING && d->partner && !force && doorScanProximity(d->partner, d->partner->reach).found)
    return;
  markPending(d, 0, 0);
  if (d->partner) markPending(d->partner, 0, 0);
}

// ---------------------------------------------------------------- pressure pads

bool onPad(const LEVEL_OBJECT* o, uint32_t index) {
  // The upper 16 bits of roomWord hold the pad number that doorAddPadCell wrote. The flag test
  // comes first because the number means a pad only on pad triangles.
  const NAVI_TRIANGLE* t = o->floor;
  return t && (t->flags & kPadTriangle) && (t->roomWord >> 16) == index;
}

bool liveCharacter(const LEVEL_OBJECT* o) {
  if (destroyed(o) || !o->sceneObject) return false;
  // An object with world flag 29 passes with no further test. Others must be of class 0, not
  // carried, frozen or out of play, and have an AI with a current state.
  if (o->worldFlags & (1u << 29)) return true;
  return o->objClass == 0 && !(o->flags & (LOBJ_CARRIED | LOBJ_FROZEN | LOBJ_OUT_OF_PLAY)) && o->ai &&
         o->ai->currentState;
}

// Objects of another class, or without a type, weigh 0 and so do not help to press a pad.
float typeWeight(const LEVEL_OBJECT* o) {
  const CHARACTER_TYPE* type = o->objClass == 0 ? static_cast<const CHARACTER_TYPE*>(o->classDef) : nullptr;
  return type ? charTypeF32(type, DOOR_TYPE_WEIGHT) : 0.0f;
}

PROXIMITY doorPadState(DOOR* d) {
  PROXIMITY r;
  // A door that is held open and already open counts as pressed, with no walk over the objects.
  if ((d->doorFlags & DOORF_HELD_OPEN) && d->isOpen) {
    r.found = true;
    return r;
  }
  const uint32_t index = d->doorFlags & DOORF_PAD_INDEX;
  float weight = 0;
  int32_t lastRoom = -1;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!liveCharacter(o) || !onPad(o, index)) continue;
    if ((o->worldFlags & (1u << 29)) && o->kind == 24) {
      if (!(d->doorFlags & DOORF_HELD_OPEN)) setFlags(d, setBits(d->doorFlags, DOORF_HELD_OPEN, 9, 1));
      weight += 999999.9f;
    } else {
      // With all doors unlocked, one character of any weight is enough to press the pad.
      weight += gUnlockAllDoors ? 999999.9f : typeWeight(o);
    }
    lastRoom = levelObjectRoom(o);
  }
  // The weights of everyone on the pad add up. Against the default 950, one character of 500 does
  // not press it and two, at 1000, do.
  if (weight >= d->padWeight) {
    r.found = true;
    // The glow starts when the pad is pressed while the door is still shut. The test on padGlow
    // keeps a running glow from being restarted each frame. It is drawn in the room of the last
    // character counted.
    if (!d->isOpen && !(d->padGlow > 0)) {
      d->padGlow = 0.44f;
      d->padGlowRoom = int16_t(lastRoom);
    }
  }
  return r;
}

void drawPadGlow(DOOR* d) {
  // The time runs down before the tests below, so the glow also ends when its room is not in view.
  d->padGlow = std::max(d->padGlow - gFrameTime, 0.0f);
  ROOM* room = roomGet(d->padGlowRoom);
  if (!room || !room->sceneObject || !room->sceneObject->seenByCameras || !gCurrentCamera || !d->padCells) return;
  float scale = 1.0f;
  // The factor is 1 / 0.14. The glow fades in over its first 0.14, is full in the middle and fades
  // out over the last 0.14: with 0.07 left the scale is 0.5.
  if (d->padGlow < 0.14f) scale = 7.142857f * d->padGlow;
  else if (0.44f - d->padGlow < 0.14f) scale = 7.142857f * (0.44f - d->padGlow);
  const uint32_t colour = scale_colour_float(0x25u, scale);
  PRIM_BLOCK* b = nullptr;
  for (int32_t i = 0; i < d->padCellCount; ++i) {
    PAD_CELL& c = d->padCells[i];
    // The frame stamp keeps a cell from being drawn twice in one frame.
    if (c.room != d->padGlowRoom || c.frame == gFrameCount) continue;
    // The block is opened at the first cell that needs drawing, so a frame with none opens no
    // block.
    if (!b) {
      b = primsOpen(gCurrentCamera, nullptr, PRIMORDER_OT);
      if (!b) return;
      primsSetMatrix(b, nullptr, 1);
    }
    primsAddTriangleUntextured(b, &c.v[0], &c.v[1], &c.v[2], colour);
    c.frame = gFrameCount;
  }
  if (b) primsClose(b);
}

// ---------------------------------------------------------------- the proximity scan

PROXIMITY doorScanProximity(DOOR* d, float distance) {
  // A door with a pad goes by the pad alone; someone near it does not open it.
  if (d->doorFlags & DOORF_HAS_PAD) return doorPadState(d);
  PROXIMITY r;
  // No character is looked for while the lift moves. No wait is set either, so the scan resumes in
  // the first update after the lift stops.
  if (d->lift && liftIsMoving(d->lift)) {
    r.gap = 0;
    return r;
  }
  // While waiting, the answer is that nobody is near. A wait is set only when the nearest
  // character was more than 1.0 beyond the distance, so the last scan said the same.
  if (d->scanWait != 0) return r;
  LEVEL_OBJECT* door = d->owner;
  int32_t rooms[2];
  const int32_t roomCount = doorRooms(d, rooms);
  const xmathVector centre = doorCentre(door);
  float box[6];
  losGetObjectBox(door->sceneObject, 0.0f, box, 1);
  // Someone between 3.0 below and 3.0 above the door's box is measured on the flat. Characters
  // outside that band, on another floor for example, do not open the door; their straight distance
  // only feeds the gap.
  const float low = box[1] - 3.0f, high = box[4] + 3.0f;
  for (int32_t k = 0; k < roomCount && !r.found; ++k) {
    ROOM* room = roomGet(rooms[k]);
    for (int32_t i = 0; room && i < room->objectCount; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!o || o == door || !liveCharacter(o)) continue;
      const xmathVector p = objectPos(o);
      float dd;
      if (p.y >= low && p.y <= high) {
        dd = flatDist(p, centre);
        if (dd < distance) {
          r.found = true;
          r.object = o;
          break;
        }
      } else {
        dd = dist(p, centre);
      }
      r.gap = std::min(r.gap, dd - distance);
    }
  }
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // A camera that stands away from the hero also opens the door when it is within the distance,
  // but only while the hero moves: more than 0.0455 since the last placement. Lift doors and
  // director cameras are left out.
  if (!r.found && !gDirectorCamActive && !d->lift && gCurrentCamera && gCurrentCamera->object && hero &&
      hero->sceneObject) {
    const xmathVector cam = pos(gCurrentCamera->object->placement[gMatrixBuffer & 1]);
    const xmathVector h = objectPos(hero);
    if (dist(cam, h) > 0.2f && dist(cam, centre) < distance &&
        dist(h, pos(lastFrame(hero->sceneObject))) > 0.0455f)
      r.found = true;
  }
  if (!r.found) {
    // The farther the nearest character, the longer until the next scan. With a reach of 2.3,
    // someone 9.0 away leaves a gap of 6.7 and a wait of 6 to 9 updates. The random part spreads
    // the scans of many idle doors over different frames.
    const int32_t rnd = std::rand();
    if (r.gap > 10.0f) d->scanWait = uint16_t(12 + (rnd & 7));
    else if (r.gap > 5.0f) d->scanWait = uint16_t(6 + (rnd & 3));
    else if (r.gap > 2.0f) d->scanWait = 3;
    else if (r.gap > 1.0f) d->scanWait = 1;
  }
  return r;
}

bool doorHeroInDoorway(DOOR* d) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero || !hero->sceneObject) return false;
  const xmathVector c = doorCentre(d->owner);
  const xmathVector now = objectPos(hero), before = pos(lastFrame(hero->sceneObject));
  const xmathVector toHero = sub(now, c);
  if (suppFastLength(&toHero) > 4.0f) return false;
  const xmathVector f = facing(thisFrame(d->owner->sceneObject));
  const float a = dot(f, sub(before, c)), b = dot(f, sub(now, c));
  return (a < 0) != (b < 0);
}

// Tests the line between the hero and the current target, raised 1.0 above both positions, against
// the portal. slidingUpdate uses it to keep a door from shutting across a fight.
bool heroFightsThroughPortal(DOOR* d) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  LEVEL_OBJECT* target = hero ? harekGetTarget(hero) : nullptr;
  if (!target || !d->owner->portal) return false;
  xmathVector a = objectPos(hero), b = objectPos(target);
  a.y += 1.0f;
  b.y += 1.0f;
  const PORTAL_TEST_RESULT* t = portalTestSegment(d->owner->portal, &a, &b, levelObjectRoom(hero), 0);
  return t && t->crossed;
}

// The partner of the exclusive door is let through as well, so that a pair still works as one.
bool excluded(const DOOR* d) {
  return gExclusiveDoor && gExclusiveDoor != d->owner && !(d->partner && gExclusiveDoor == d->partner->owner);
}

// ---------------------------------------------------------------- per-frame updates

void slidingUpdate(LEVEL_OBJECT* o) {
  DOOR* d = doorOf(o);
  // State flag 7 stops the door where it is. doorCommand sets it with command 6 and clears it with
  // 5.
  if (!d || (o->stateFlags & (1u << 7))) return;
  const bool combat = heroInCombat();
  // The scan below asks the lift whether it moves, so the link to a destroyed lift has to go
  // first.
  if (d->lift && destroyed(d->lift)) d->lift = nullptr;
  if (d->scanWait) --d->scanWait;
  d->fullyOpen = d->isOpen && animEnded(d);
  const bool held = (d->doorFlags & DOORF_HELD_OPEN) != 0;
  // A door is kept shut when it is locked, when the hero is fighting and the door is not held
  // open, or when another door is exclusive. Unlocking all doors overrides only the lock.
  const bool shut = (d->locked && !gUnlockAllDoors) || (combat && !held) || excluded(d);
  if (shut) {
    // This closes without a pending request, and only once the last animation has ended, so a door
    // is not turned round halfway.
    if (d->isOpen && animEnded(d) && !heroFightsThroughPortal(d)) {
      doorCloseNow(d);
      if (!d->locked) setFlags(d, d->doorFlags & ~DOORF_HELD_OPEN);
    }
  } else if (!d->pending) {
    const PROXIMITY near = doorScanProximity(d, d->reach);
    if (!d->isOpen) {
      // A held mark on a shut door would stop the test below from opening it, so it is dropped
      // while all doors are unlocked.
      if (gUnlockAllDoors) setFlags(d, d->doorFlags & ~DOORF_HELD_OPEN);
      if (!(d->doorFlags & DOORF_HELD_OPEN) && animEnded(d) && near.found) doorRequestOpen(d, 0);
    } else if (!(d->doorFlags & DOORF_NEVER_CLOSES) && animEnded(d)) {
      PORTAL* p = o->portal;
      // A portal with no room on one side gets its door closed at the first chance, even if the
      // door is held or someone is near.
      const bool openSide = p && (p->rooms[0] < 0 || p->rooms[1] < 0);
      const bool seen = o->sceneObject && o->sceneObject->seenByCameras;
      bool closes = openSide;
      // The normal close: not held, nobody near, the hero not crossing, and during a fight only
      // while the cameras do not see the door. The partner is scanned last, as that is a further
      // walk over the rooms.
      if (!closes && !(d->doorFlags & DOORF_HELD_OPEN) && !near.found && !doorHeroInDoorway(d) && (!combat || !seen))
        closes = !(d->partner && doorScanProximity(d->partner, d->partner->reach).found);
      if (closes) {
        setFlags(d, d->doorFlags & ~DOORF_HELD_OPEN);
        doorRequestClose(d, 0);
      }
    }
  }
  if (d->pending && animEnded(d)) {
    if (d->pendingOpen) doorOpenNow(d);
    else doorCloseNow(d);
    d->pending = 0;
    // The reason becomes the held field. Opening by nearness passes 0, which leaves the door free
    // to close by itself; a script that passes 1 keeps it open. Only the low three bits count, so
    // 9 is stored as 1.
    setFlags(d, setBits(d->doorFlags, DOORF_HELD_OPEN, 9, d->pendingReason & 7));
  }
  if (o->portal) {
    // The portal counts as closed only when the closing animation has ended. During either
    // movement it stays open, so the room behind can still be seen past the moving leaf.
    const bool still = !d->isOpen && animEnded(d);
    if (still) writePortal(o->portal, d->seeThrough ? 1 : 0, 1, d->locked);
    else writePortal(o->portal, 1, 0, d->locked);
  }
  if (d->padGlow > 0) drawPadGlow(d);
}

void swingUpdate(LEVEL_OBJECT* o) {
  DOOR* d = doorOf(o);
  if (!d || (o->stateFlags & (1u << 7))) return;
  SCENE_OBJECT* so = o->sceneObject;
  if (d->scanWait) --d->scanWait;
  if (d->doorFlags & DOORF_CLAW_BREAKABLE) d->angle = 0;
  if (d->angle == d->targetAngle) {
    // A resting door must still fill this frame's slot. Otherwise the two buffers would keep
    // different placements and the leaf would jump between them.
    thisFrame(so) = lastFrame(so);
    d->isOpen = d->targetAngle != 0;
    // The exact comparison works because a resting angle equals its target, and the target was set
    // from this same constant.
    d->fullyOpen = std::fabs(d->angle) == kSwingOpen;
  } else {
    const float before = d->angle;
    // The opening speed of a swing door is an angle per unit of gFrameTime, and it serves both
    // directions. At 3.0 the full 1.54 takes about 0.51.
    d->angle = aiStepValueTowards(d->angle, d->targetAngle, gFrameTime * d->openSpeed);
    xmathMatrix turn;
    xmathRotationMatrixY(&turn, d->angle);
    // The turn is applied to the closed placement, not to the last one, so rounding errors do not
    // add up over many swings.
    xmathMultiplyMatrix(&turn, &d->closed, &thisFrame(so));
    collisionReduceClearanceScaled(o, std::fabs(d->angle - before), modelRadius(o));
    d->fullyOpen = 0;
  }
  // This comes before the pending request, which therefore stays waiting until the lock or the
  // exclusion is gone.
  if ((d->locked && !gUnlockAllDoors) || excluded(d)) {
    d->targetAngle = 0;
  } else if (d->pending) {
    if (d->pendingOpen) {
      d->targetAngle = d->swingOtherWay ? -kSwingOpen : kSwingOpen;
      // A door opened by request is marked as held, so the branch that lets unattended doors fall
      // shut passes it over until a close request clears the mark.
      setFlags(d, setBits(d->doorFlags, DOORF_HELD_OPEN, 9, 1));
    } else {
      d->targetAngle = 0;
      setFlags(d, d->doorFlags & ~DOORF_HELD_OPEN);
    }
    // A left-hand door mirrors the angle: with swingOtherWay also set, the target is -1.54 turned
    // back to +1.54.
    if (d->opensLeft) d->targetAngle = -d->targetAngle;
    d->isOpen = d->pendingOpen;
    d->pending = 0;
  } else if (d->isOpen && !(d->doorFlags & DOORF_HELD_OPEN) && d->angle == d->targetAngle &&
             !doorScanProximity(d, d->reach).found && !doorHeroInDoorway(d)) {
    // Reached by a door that was pushed open and is now at rest: it swings back once nobody is
    // near and the hero is not crossing.
    d->targetAngle = 0;
  }
  if (o->portal) {
    // Both leaves of a pair write the same portal, so each has to look at the other's angle;
    // otherwise the shut leaf would close the portal while its partner stands open.
    const bool closed = d->angle == 0 && (!d->partner || d->partner->angle == 0);
    writePortal(o->portal, (d->seeThrough || !closed) ? 1 : 0, closed ? 1 : 0, d->locked);
  }
}

void trapdoorUpdate(LEVEL_OBJECT* o) {
  DOOR* d = doorOf(o);
  if (!d || (o->stateFlags & (1u << 7))) return;
  // A trapdoor opens once. The isOpen test keeps the sound and the breaking of the floor triangles
  // from repeating, and this update has no way to close it again.
  if (!d->isOpen && ((d->pending && d->pendingOpen) || gUnlockAllDoors)) {
    doorOpenNow(d);
    d->pending = 0;
    naviBreakTrianglesWithFlags(roomGet(levelObjectRoom(o)), kTrapdoorCut);
  }
}

void clawUpdate(LEVEL_OBJECT* o) {
  DOOR* d = doorOf(o);
  if (!d) return;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // The hint is shown once for all claw doors through the shared bit in gInfoDialogsShown. The
  // cheaper tests come first, before the rooms are compared.
  if (!d->shownClawHint && !(gInfoDialogsShown & kHintClawDoor) && hero && hero->sceneObject && !heroInCombat()) {
    const int32_t heroRoom = levelObjectRoom(hero);
    int32_t rooms[2];
    const int32_t n = doorRooms(d, rooms);
    bool inRoom = false;
    for (int32_t k = 0; k < n; ++k) inRoom |= rooms[k] == heroRoom;
    const xmathVector h = objectPos(hero), c = objectPos(o);
    xmathVector to = sub(c, h);
    const float l = std::sqrt(dot(to, to));
    // The length must be above 0 because the next line divides by it. The hero must share a room
    // with the door, be within 5.0 and, below, face it to within about 75 degrees.
    if (inRoom && l < 5.0f && l > 0) {
      to = {to.x / l, to.y / l, to.z / l};
      if (dot(facing(thisFrame(hero->sceneObject)), to) > 0.25f) {
        dialogueBoxShow(kTextClawDoor);
        gInfoDialogsShown |= kHintClawDoor;
        d->shownClawHint = 1;
      }
    }
  }
  // Until it has been clawed, the door's portal has its open field held at 0.
  if (o->portal) o->portal->flags = setBits(o->portal->flags, 0xF0, 4, (d->doorFlags & DOORF_CLAWED) ? 1 : 0);
}

// Marks or clears the triangles under the door in its own room and, through the portal, in the
// room behind. The portal must still be attached for the far side to be reached.
void blockTriangles(DOOR* d, int32_t set) {
  LEVEL_OBJECT* o = d->owner;
  if (!o->sceneObject) return;
  float b[6];
  losGetObjectBox(o->sceneObject, 0.5f, b, 0);
  const xmathVector box[2] = {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
  const xmathMatrix& m = thisFrame(o->sceneObject);
  const int32_t room = levelObjectRoom(o);
  naviSetDoorBlockInBox(room, box, &m, set, 2);
  if (o->portal) {
    const int32_t far = portalFarRoomId(o->portal, room);
    if (far >= 0 && far != room) naviSetDoorBlockInBox(far, box, &m, set, 2);
  }
}

void leavePortal(DOOR* d) {
  LEVEL_OBJECT* o = d->owner;
  PORTAL* p = o->portal;
  if (!p) return;
  const int32_t room = levelObjectRoom(o);
  const int32_t far = portalFarRoomId(p, room);
  // The door stays in its own room and leaves only the far one, where doorPairAndLink had listed
  // it.
  if (ROOM* other = roomGet(far); other && other->id != room) levelObjectRemoveFromRoom(o, other);
  o->portal = nullptr;
  if (o->flags & (1u << 20)) o->flags = (o->flags & ~(1u << 20)) | (1u << 17);
  // Another leaf may be the portal's door, and that entry is not this door's to clear.
  if (p->door == o) p->door = nullptr;
}

void doorDestroyed(LEVEL_OBJECT* o) {
  DOOR* d = doorOf(o);
  if (!d) return;
  // Passing 0 opens the portal without touching the lock or the pair, which is why the partner
  // link is still there to be undone below.
  if (o->portal) doorBreak(d, 0);
  blockTriangles(d, 0);
  if (d->partner && d->partner->partner == d) d->partner->partner = nullptr;
  if (gExclusiveDoor == o) gExclusiveDoor = nullptr;
  // The record may already lead to a newer object, so the link is dropped only while it still
  // points to this one.
  if (doorRecordObject(d->record) == o) setRecordObject(d->record, nullptr);
}

void doorMakeClawBreakable(DOOR* d) {
  uint32_t f = d->doorFlags | DOORF_CLAW_BREAKABLE;
  // The number of hits the door withstands is stored from bit 15. doorCreateOne calls this for
  // each claw door, so a remade door draws a new number in place of the kept one.
  f = setBits(f, DOORF_CLAW_HITS, 15, uint32_t(random_int_between(2, 3)));
  setFlags(d, f);
  d->owner->worldFlags |= 1u << 14;
}

void doorSetDamagedModel(DOOR* d) {
  LEVEL_OBJECT* o = d->owner;
  const char* model = recordModel(d->record);
  if (!model || !o->sceneObject) {
    plat_debug_printf("Damaged door prob\n");
    return;
  }
  // A name such as X.mdl becomes X_damaged.mdl; one without an extension just gets the ending. If
  // the model is not found, the door keeps the one it has.
  std::string name = model;
  const size_t dotAt = name.rfind('.');
  if (dotAt != std::string::npos) name.resize(dotAt);
  name += "_damaged.mdl";
  MODEL* m = modelFindInBin(name.c_str(), 0, o->roomBin, false);
  if (!m) m = modelFind(name.c_str(), 0, false, 0);
  if (!m) {
    plat_debug_printf("Damaged door prob: %s\n", name.c_str());
    return;
  }
  levelObjectReplaceModel(o->sceneObject->scene ? o->sceneObject->scene : gMissionScene, o, m);
  d->seeThrough = 1;
}

// Calls f for the door and then its partner. The partner is read after the first call, so f must
// not undo the link.
template <typename F>
void bothDoors(DOOR* d, F f) {
  f(d);
  if (d->partner) f(d->partner);
}

}  // namespace

// ---------------------------------------------------------------- creation

LEVEL_OBJECT* doorCreateOne(SCENE* scene, uint32_t rec, ROOM* room) {
  MISSION_ROOT* r = root();
  if (!r || !room || !missionFits(r, rec, DOOR_RECORD_SIZE)) return nullptr;
  // Creating any door, even one that fails below, ends an exclusive setting.
  gExclusiveDoor = nullptr;
  const char* modelName = recordModel(rec);
  DOOR_NAME_INFO info;
  if (!doorParseName(modelName, &info)) return nullptr;
  const std::string file = std::string(modelName) + ".mdl";
  // The room's own bin is searched first and then all models. A room without a model searches bin
  // 0.
  const uint32_t bin = room->sceneObject && room->sceneObject->model ? room->sceneObject->model->bin : 0;
  MODEL* model = modelFindInBin(file.c_str(), 0, bin, false);
  if (!model) model = modelFind(file.c_str(), 0, false, 0);
  if (!model) {
    plat_debug_printf("Cant find: %s within bin %d\n", file.c_str(), int(bin));
    return nullptr;
  }
  model->flags |= MODEL_FLAG_BOUNDS;
  xmathMatrix m;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, rec + 4 * k);
  // A record without a sound gets the default of its kind: 2 for swing doors and trapdoors, 3 for
  // sliding ones. A claw door keeps 0 and is silent.
  uint8_t sound = missionU8(r, rec + DOOR_RECORD_SOUND);
  uint32_t flags = 0x4A;
  LEVEL_OBJECT_FN update = nullptr;
  switch (info.kind) {
    case DOOR_SWING: update = swingUpdate; if (!sound) sound = 2; break;
    case DOOR_SLIDING: update = slidingUpdate; if (!sound) sound = 3; break;
    case DOOR_CLAW: update = clawUpdate; break;
    case DOOR_TRAPDOOR: update = trapdoorUpdate; flags = 0x44A; if (!sound) sound = 2; break;
    default: plat_debug_printf("Bad Door\n"); return nullptr;
  }
  LEVEL_OBJECT* o = levelObjectCreate(scene, model, &m, 0, room->id, flags);
  if (!o) return nullptr;
  // The record starts zeroed: unlocked, shut, with no partner, lift or pending request. Only the
  // values that differ are set below.
  DOOR* d = static_cast<DOOR*>(std::calloc(1, sizeof(DOOR)));
  o->kindData = d;
  d->owner = o;
  d->record = rec;
  d->soundKind = sound;
  d->keyKind = 0xFFFF;
  d->closeSpeed = 240.0f;
  d->reach = 2.3f;
  d->padWeight = 950.0f;
  d->padGlowRoom = -1;
  // The pad is found again when the door's group is set up: its mark and number are not kept
  // (a restart clears only part of the number). With no pad standing, numbering starts again.
  d->doorFlags = doorRecordFlags(r, rec) & ~(DOORF_HAS_PAD | DOORF_PAD_INDEX);
  bool padStands = false;
  for (LEVEL_OBJECT* other = gLevelObjectList; other && !padStands; other = other->next)
    if (DOOR* x = doorOf(other); x && !destroyed(other)) padStands = (x->doorFlags & DOORF_HAS_PAD) != 0;
  if (!padStands) gPressurePadCount = 0;
  o->kind = info.kind;
  o->stateFlags |= kDoorState;
  levelObjectSetUpdateFunction(o, update);
  switch (info.kind) {
    case DOOR_SWING:
      d->openSpeed = 3.0f;
      doorFindPortal(d, 0);
      break;
    case DOOR_SLIDING: {
      d->openSpeed = 120.0f;
      // Wide doors react from farther away: a bounding radius of 2.5 adds 1.0 to the reach and
      // makes it 3.3. A radius up to 1.5 leaves it at 2.3.
      const float over = model->boundingRadius - 1.5f;
      if (over > 0) d->reach += over;
      doorFindPortal(d, 0);
      break;
    }
    case DOOR_CLAW:
      o->blastRadius = 2.0f;
      doorFindPortal(d, 0);
      doorMakeClawBreakable(d);
      break;
    case DOOR_TRAPDOOR:
      d->openSpeed = 120.0f;
      if (doorFindPortal(d, 1)) o->flags |= 1u << 18;
      break;
  }
  setRecordObject(rec, o);
  o->collideClass |= 0x80;
  o->onDestroy = doorDestroyed;
  o->hitTest = doorUseItem;
  d->doorKind = info.kind;
  d->opensLeft = info.opensLeft;
  // Taken before anything has turned the door. swingUpdate builds each angle from it, and
  // doorSwingPush uses it to tell on which side the pusher stands.
  d->closed = thisFrame(o->sceneObject);
  d->seeThrough = info.seeThrough;
  d->isOpen = 0;
  o->flags |= kUsable;
  if (info.liftDoor) {
    const xmathVector at = pos(m);
    if (LEVEL_OBJECT* lift = liftFindAt(&at)) {
      taskAttach(o, lift, 0);
      // A lift's door carries flag 18 when it has a portal and flag 17 when it has none, in place
      // of what was set before. This has to follow the search for the portal above.
      o->flags &= ~((1u << 17) | (1u << 20));
      o->flags |= o->portal ? (1u << 18) : (1u << 17);
      d->lift = lift;
    }
  }
  o->flags |= 1u << 22;
  o->worldFlags |= 1u << 14;
  // The kept copy must lose the old pad mark and number too, and gain any claw marks set during
  // creation.
  keepFlags(d);
  return o;
}

// Each record is made on its own, so one that cannot be made is skipped and the rest still are.
void doorCreate(ROOM* room, const void* records, int32_t count) {
  missionForEachRecord(root(), records, count, DOOR_RECORD_SIZE,
                       [room](uint32_t rec) { doorCreateOne(gMissionScene, rec, room); });
}

// The room's record holds the table's pointer at 4 and the count at 8. The answer is the offset of
// the door's record, the same key the script calls take, or -1.
int64_t doorFindRecordByName(const void* missionRoom, const char* name, int32_t mustExist) {
  MISSION_ROOT* r = root();
  const int64_t room = missionOffsetOf(r, missionRoom);
  if (!r || room < 0 || !name) return -1;
  const int64_t first = missionPointer(r, uint32_t(room) + 4);
  const int32_t count = missionI32(r, uint32_t(room) + 8);
  for (int32_t i = 0; first >= 0 && i < count; ++i) {
    // Worked out in 64 bits so that a damaged count cannot wrap round to a valid offset; the first
    // record that does not fit ends the search.
    const uint64_t rec = uint64_t(first) + uint64_t(i) * DOOR_RECORD_SIZE;
    if (!missionFits(r, rec, DOOR_RECORD_SIZE)) break;
    const char* n = missionText(r, uint32_t(rec) + DOOR_RECORD_NAME);
    if (n && std::strcmp(n, name) == 0) return int64_t(rec);
  }
  // Asking that the door exist only adds the log line; the answer is -1 either way.
  if (mustExist) {
    const char* roomName = missionText(r, uint32_t(room));
    plat_debug_printf("BAD DOOR: %s  %s\n", roomName ? roomName : "?", name);
  }
  return -1;
}

// ---------------------------------------------------------------- locks, keys, damage

void doorLock(DOOR* d) {
  bothDoors(d, [](DOOR* x) {
    x->locked = 1;
    setFlags(x, x->doorFlags & ~DOORF_HELD_OPEN);
  });
  // The pair shares one doorway, so the triangles are marked once, for the door the call names.
  blockTriangles(d, 1);
}

void doorUnlock(DOOR* d) {
  bothDoors(d, [](DOOR* x) {
    x->locked = 0;
    // Without this, an unlocked door could ignore someone beside it until its scan wait ran out.
    x->scanWait = 0;
    setFlags(x, x->doorFlags & ~DOORF_SECOND_HINT);
  });
  blockTriangles(d, 0);
}

void doorBreak(DOOR* d, int32_t unlock) {
  LEVEL_OBJECT* o = d->owner;
  if (unlock) {
    // The unlocking comes before the pair is split, because it reaches the other leaf through the
    // partner link.
    doorUnlock(d);
    o->flags &= ~(1u << 3);
    if (o->sceneObject) {
      const xmathVector at = objectPos(o);
      levelObjectFindFloor(o, &at, 0);
    }
    if (d->partner) {
      if (d->partner->partner == d) d->partner->partner = nullptr;
      d->partner = nullptr;
    }
  }
  // Kept in a local, since leavePortal clears the door's own pointer and the portal still has to
  // be opened afterwards.
  PORTAL* p = o->portal;
  if (!p) return;
  leavePortal(d);
  if (d->partner && d->partner->owner->portal == p) leavePortal(d->partner);
  p->door = nullptr;
  portalOpenAndSeeThrough(p);
}

// Answers 0 when the item does not fit or the door takes no key, 1 when the door was unlocked, and
// 2 when the item has no uses left as well. Force skips the item check and uses nothing up.
int32_t doorUseItem(LEVEL_OBJECT* door, LEVEL_OBJECT* item, int32_t force) {
  DOOR* d = doorOf(door);
  if (!d || !d->locked || d->keyKind == 0xFFFF) return 0;
  if (!force && (!item || item->pickupKind != d->keyKind)) return 0;
  showText(kTextKeyUsed, 2.0f);
  if (gPickupSFX && gPlayerLevelObject)
    sndemit_play_object_soundscript(gPlayerLevelObject, gPickupSFX, 0.0f, __FILE__, __LINE__);
  int32_t answer = 1;
  if (!force && item) {
    // The count stops at 0. An item with 3 uses drops to 2 and answers 1; one with 1 or 0 uses
    // ends at 0 and answers 2.
    if (item->useCount > 0) --item->useCount;
    answer = item->useCount == 0 ? 2 : 1;
  }
  // The lock forgets its key, so a later doorLock alone makes a door that no key opens.
  bothDoors(d, [](DOOR* x) { x->keyKind = 0xFFFF; });
  doorUnlock(d);
  return answer;
}

void doorClawHit(LEVEL_OBJECT* door, int32_t hits, int32_t struck) {
  DOOR* d = doorOf(door);
  if (!d || !struck) return;
  levelObjectStartTumble(door, 0.55f, 0.55f);
  // A door with 3 hits left that takes 1 keeps 2 and stays up. One whose count was not set holds 0
  // and breaks at the first hit.
  const int32_t left = int32_t((d->doorFlags & DOORF_CLAW_HITS) >> 15) - hits;
  uint32_t f = d->doorFlags | DOORF_CLAWED;
  f = setBits(f, DOORF_CLAW_HITS, 15, uint32_t(std::max(left, 0)));
  setFlags(d, f);
  if (left <= 0) {
    doorBreak(d, 1);
    effectsExplodeObject(door, gPlayerLevelObject, 1, 1, door->blastRadius, 50.0f, 0.0f);
    return;
  }
  // The damaged door still stands but can now be seen through, so its portal swaps bit 17 for bit
  // 16.
  d->seeThrough = 1;
  if (door->portal) door->portal->flags = (door->portal->flags & ~0x20000u) | 0x10000u;
}

void doorBlastAt(int32_t roomId, const xmathVector* point, float radius) {
  if (!point || roomId < 0) return;
  int16_t rooms[100];
  // Only the first 20 rooms gathered are searched, however many the blast reaches.
  const int32_t n = std::min(roomGatherNeighbourRooms(roomId, rooms, 0, point, radius), 20);
  for (int32_t k = 0; k < n; ++k) {
    ROOM* room = roomGet(rooms[k]);
    for (int32_t i = 0; room && i < room->objectCount; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      DOOR* d = doorOf(o);
      if (!d || destroyed(o) || (o->flags & LOBJ_FROZEN) || !o->sceneObject) continue;
      o->worldFlags |= 1u << 14;
      // Measured to the edge of the model, not its origin: a door 5.0 away with a radius of 1.5 is
      // hit by a blast of 4.0. Ten hits are more than doorMakeClawBreakable hands out, so a claw
      // door breaks at once.
      if (dist(objectPos(o), *point) - modelRadius(o) < radius) doorClawHit(o, 10, 1);
    }
  }
}

void doorBlastInRadius(LEVEL_OBJECT* object, float radius) {
  if (!object || !object->sceneObject) return;
  const xmathVector at = objectPos(object);
  doorBlastAt(levelObjectRoom(object), &at, radius);
}

// ---------------------------------------------------------------- the characters' calls

void doorSwingPush(LEVEL_OBJECT* door, LEVEL_OBJECT* pusher) {
  DOOR* d = doorOf(door);
  if (!d || !pusher || d->doorKind != DOOR_SWING) return;
  // A held door is left to its script and a claw-breakable one does not swing, so a push does
  // nothing to either.
  if ((d->locked && !gUnlockAllDoors) || excluded(d) || (d->doorFlags & (DOORF_HELD_OPEN | DOORF_CLAW_BREAKABLE)))
    return;
  if (!d->isOpen) playDoorSound(d, true, 2);
  // The sign tells on which side of the closed door the pusher stands. The closed placement is
  // used because the leaf's own facing turns as it swings.
  const float s = dot(sub(objectPos(pusher), objectPos(door)), facing(d->closed));
  // The door swings away according to side and hand. If it already stands open the other way, it
  // is first sent to 0, and a further push takes it on. With a right-hand door, s of 0.5 and an
  // angle of 0, the target is 1.54.
  if ((s >= 0) == (d->opensLeft != 0)) d->targetAngle = d->angle > 0 ? 0.0f : kSwingPushedBack;
  else d->targetAngle = d->angle < 0 ? 0.0f : kSwingOpen;
  d->isOpen = 1;
}

void doorLockedHint(LEVEL_OBJECT* character, LEVEL_OBJECT* door) {
  DOOR* d = doorOf(door);
  if (!d || character != gPlayerLevelObject || heroInCombat() || !d->locked || gUnlockAllDoors) return;
  if (d->doorFlags & DOORF_CLAW_BREAKABLE) return;
  // No hint when the pickup call answers that something was done, as the door may just have been
  // opened with a key.
  if (pickupUseInRoom(roomGet(levelObjectRoom(character)), 0, 0, 0)) return;
  // At most one hint in 240 frames, counted for all doors together, so that leaning on a door does
  // not fill the screen.
  if (int32_t(gFrameCount) - gLastLockedHintFrame <= 240) return;
  showText((d->doorFlags & DOORF_SECOND_HINT) ? kTextLockedSecond : kTextLocked, 2.0f);
  gLastLockedHintFrame = int32_t(gFrameCount);
}

uint32_t doorCollisionWord(const LEVEL_OBJECT* door) { return door ? door->linkWord : 0; }
int32_t doorIsLocked(const LEVEL_OBJECT* door) {
  const DOOR* d = doorOf(door);
  return d ? d->locked : 0;
}
bool doorIsNotFullyOpen(const LEVEL_OBJECT* door) {
  const DOOR* d = doorOf(door);
  return d && !d->fullyOpen;
}

int32_t doorIsFacing(const LEVEL_OBJECT* object, const LEVEL_OBJECT* door) {
  if (!object || !door || !object->sceneObject || !door->sceneObject) return 0;
  if (dist(objectPos(object), objectPos(door)) > 2.0f) return 0;
  // The absolute value accepts either face of the door. 0.85 allows about 32 degrees between the
  // two directions.
  const float c = dot(facing(object->sceneObject->placement[gPrevMatrixBuffer & 1]),
                      facing(door->sceneObject->placement[gPrevMatrixBuffer & 1]));
  return std::fabs(c) >= 0.85f ? 1 : 0;
}

LEVEL_OBJECT* doorFindNearest(const ROOM* room, const xmathVector* point) {
  if (!room || !point) return nullptr;
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 0;
  for (int32_t i = 0; i < room->objectCount; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (!doorOf(o) || destroyed(o)) continue;
    const xmathVector d = sub(objectPos(o), *point);
    const float l = suppFastLength(&d);
    // The first door is taken whatever its distance, and on a tie the earlier one in the room's
    // list stays.
    if (!best || l < bestDistance) best = o, bestDistance = l;
  }
  return best;
}

// ---------------------------------------------------------------- scripts

void doorSetExclusive(LEVEL_OBJECT* door) { gExclusiveDoor = door; }
void doorClearExclusive() { gExclusiveDoor = nullptr; }

// The factor applies to the standard speeds, not the current ones, so repeated calls do not add
// up: 1.5 gives a sliding door 180 to open and 360 to close. Without all, the partner keeps its
// speed.
void doorSetSpeed(uint32_t record, int32_t all, float factor) {
  DOOR* d = doorOf(doorRecordObject(record));
  if (!d) return;
  auto apply = [factor](DOOR* x) {
    if (x->doorKind == DOOR_SLIDING) {
      x->openSpeed = factor * 120.0f;
      x->closeSpeed = 2.0f * x->openSpeed;
    } else if (x->doorKind == DOOR_SWING) {
      x->openSpeed = factor * 3.0f;
    }
  };
  if (!all) {
    apply(d);
    return;
  }
  // With all set, the named door only chooses the sort: a sliding one changes the standing sliding
  // doors, any other changes the swing doors, as apply ignores the remaining kinds.
  const bool sliding = d->doorKind == DOOR_SLIDING;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (DOOR* x = doorOf(o); x && !destroyed(o) && (x->doorKind == DOOR_SLIDING) == sliding) apply(x);
}

// Any mode but 0 hands the count to the pickups' own function. Mode 0 writes it into the usable
// objects of that kind now in the level, where it is cut to eight bits.
void doorSetKeyUses(int32_t pickupKind, int32_t uses, int32_t mode) {
  if (mode != 0) {
    pickupSetKeyUses(pickupKind, uses);
    return;
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!destroyed(o) && (o->flags & kUsable) && o->pickupKind == pickupKind) o->useCount = uint8_t(uses);
}

// Without the mark, a door goes back to opening by nearness. The number and the cells stay in
// place.
void doorClearPadFlags() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (DOOR* d = doorOf(o); d && !destroyed(o)) setFlags(d, d->doorFlags & ~DOORF_HAS_PAD);
}

void doorLockWithKey(uint32_t record, int32_t pickupKind) {
  DOOR* d = doorOf(doorRecordObject(record));
  if (!d) return;
  doorLock(d);
  bothDoors(d, [pickupKind](DOOR* x) { x->keyKind = uint16_t(pickupKind); });
}

void doorCommand(uint32_t record, int32_t command, int32_t argument) {
  LEVEL_OBJECT* o = doorRecordObject(record);
  DOOR* d = doorOf(o);
  if (!d) return;
  switch (command) {
    case 0: doorRequestOpen(d, uint8_t(argument)); break;
    // A scripted close is forced, so someone near the partner does not stop it; it is ignored
    // while all doors are unlocked.
    case 1: if (!gUnlockAllDoors) doorRequestClose(d, 1); break;
    case 2: doorLock(d); break;
    case 3: doorUnlock(d); break;
    case 4: {
      if (PORTAL* p = o->portal) {
        portalOpenAndSeeThrough(p);
        if (p->door == o) p->door = nullptr;
      }
      // The partner and the record must stop pointing here before the object is destroyed.
      if (d->partner && d->partner->partner == d) d->partner->partner = nullptr;
      d->partner = nullptr;
      setRecordObject(record, nullptr);
      levelObjectDestroy(o);
      break;
    }
    case 5:
      bothDoors(d, [](DOOR* x) {
        // Undoes command 6, for both leaves, and drops the held mark so that nearness governs the
        // door again.
        x->owner->stateFlags &= ~(1u << 7);
        x->owner->flags &= ~(1u << 10);
        setFlags(x, x->doorFlags & ~DOORF_HELD_OPEN);
      });
      break;
    case 6:
      o->flags |= 1u << 10;
      o->stateFlags |= 1u << 7;
      // The update that normally writes the portal no longer runs for a stopped sliding or swing
      // door, so its open field is set here.
      if (o->portal) o->portal->flags = setBits(o->portal->flags, 0xF0, 4, 1);
      break;
    case 7: bothDoors(d, doorMakeClawBreakable); break;
    case 8: setFlags(d, d->doorFlags | DOORF_COMMAND8); break;
    case 9: bothDoors(d, [](DOOR* x) { setFlags(x, x->doorFlags | DOORF_ALT_ANIMS); }); break;
    case 10: bothDoors(d, doorSetDamagedModel); break;
    case 11:
      doorLock(d);
      setFlags(d, d->doorFlags | DOORF_SECOND_HINT);
      break;
    case 12: o->flags |= 1u << 18; break;
    case 13: setFlags(d, d->doorFlags | DOORF_NEVER_CLOSES); break;
    default: plat_debug_printf("Bad door command %d\n", int(command)); break;
  }
}

// ---------------------------------------------------------------- level groups

namespace {
bool groupHasRoom(const LEVEL_GROUP* group, int32_t roomId) {
  return group && Mission_GetRoomLevelGroup(roomId) == group;
}

void doorAddPadCell(DOOR* d, NAVI_TRIANGLE* t, int32_t roomId) {
  if (!(d->doorFlags & DOORF_HAS_PAD)) {
    // Checked only when the door has no pad yet: further triangles of a numbered pad are taken
    // even when the limit is reached.
    if (gPressurePadCount >= DOOR_PADS_MAX) {
      plat_debug_printf("Too many pressure pads\n");
      return;
    }
    const uint32_t index = uint32_t(++gPressurePadCount);
    // Both leaves get the same number, so a character on the pad counts for each of them.
    bothDoors(d, [index](DOOR* x) {
      setFlags(x, setBits(x->doorFlags | DOORF_HAS_PAD, DOORF_PAD_INDEX, 0, index));
      x->padWeight = 950.0f;
    });
  }
  const uint32_t index = d->doorFlags & DOORF_PAD_INDEX;
  // Only the upper half is replaced. onPad compares this number to find which door a triangle
  // belongs to.
  t->roomWord = (t->roomWord & 0xFFFFu) | (index << 16);
  // Such a triangle already carries the number and works as part of the pad; it just takes no cell
  // for the glow.
  if (t->flags & kPadNoGlow) return;
  // Room for the full number of cells is taken at the first one, so the array does not move
  // afterwards.
  if (!d->padCells) d->padCells = static_cast<PAD_CELL*>(std::calloc(DOOR_PAD_CELLS_MAX, sizeof(PAD_CELL)));
  if (d->padCellCount >= DOOR_PAD_CELLS_MAX) {
    plat_debug_printf("Too many ppad cells\n");
    return;
  }
  PAD_CELL& c = d->padCells[d->padCellCount++];
  for (int32_t k = 0; k < 3; ++k) c.v[k] = t->mesh->vertex(t, k);
  c.room = roomId;
  c.frame = 0;
}

// Whether a chain of pad triangles leads from t to within 5.0 of the door (each step to the
// nearest vertex, no triangle twice).
bool padChainReaches(NAVI_TRIANGLE* t, const xmathVector& door, std::vector<NAVI_TRIANGLE*>& seen) {
  // Neighbouring triangles lead back to each other, so without this check the recursion would not
  // end.
  if (std::find(seen.begin(), seen.end(), t) != seen.end()) return false;
  seen.push_back(t);
  for (int32_t k = 0; k < 3; ++k)
    if (dist(t->mesh->vertex(t, k), door) <= 5.0f) return true;
  for (int32_t k = 0; k < 3; ++k) {
    NAVI_TRIANGLE* n = t->next[k];
    if (n && (n->flags & kPadTriangle) && padChainReaches(n, door, seen)) return true;
  }
  return false;
}
}  // namespace

void doorSetupPressurePads(LEVEL_OBJECT* o) {
  DOOR* d = doorOf(o);
  if (!d || destroyed(o) || d->doorKind != DOOR_SLIDING) return;
  const char* model = recordModel(d->record);
  ROOM* own = roomGet(levelObjectRoom(o));
  const char* roomName = own && own->sceneObject && own->sceneObject->model ? own->sceneObject->model->name : "";
  if (model && std::strcmp(model, "DOOR_ANI_T_O_VOIDB2") == 0 && modelCompareNames(roomName, "L3_001.mdl") == 0) return;
  // The partner's cells show that the pad was already set up, and doorAddPadCell marked both
  // leaves then. The pairs must therefore be formed before this runs.
  if (d->partner && d->partner->padCellCount > 0) return;
  int32_t rooms[2];
  const int32_t n = doorRooms(d, rooms);
  // A cheap test that spares the walk over the meshes for doors with no pad triangles in their
  // rooms.
  bool flagged = false;
  for (int32_t k = 0; k < n; ++k) {
    ROOM* room = roomGet(rooms[k]);
    // The room's build marks a room holding pad triangles with room flag 8.
    flagged |= room && (room->flags & 8);
  }
  if (!flagged) return;
  const xmathVector at = objectPos(o);
  for (int32_t k = 0; k < n; ++k) {
    NAVI_MESH* mesh = naviRoomMesh(roomGet(rooms[k]));
    if (!mesh) continue;
    for (NAVI_TRIANGLE& t : mesh->triangles) {
      if (!(t.flags & kPadTriangle) || dist(t.centre, at) > 12.0f) continue;
      // Started afresh for each triangle: what one search has visited must not cut off the chain
      // of the next.
      std::vector<NAVI_TRIANGLE*> seen;
      if (padChainReaches(&t, at, seen)) doorAddPadCell(d, &t, rooms[k]);
    }
  }
}

// First joins the leaves that share a doorway, then settles what each door has to do with its
// portal's two rooms. Doors already paired and rooms that already list the door are passed over,
// so a later call for another group does not double anything.
void doorPairAndLink(LEVEL_GROUP* group) {
  auto inGroup = [group](const LEVEL_OBJECT* o) { return groupHasRoom(group, levelObjectRoom(o)); };
  for (LEVEL_OBJECT* a = gLevelObjectList; a; a = a->next) {
    DOOR* da = doorOf(a);
    if (!da || destroyed(a) || da->partner || !inGroup(a)) continue;
    float ba[6];
    losGetObjectWorldBox(a, 1.0f, ba);
    // Starting after a means two doors are compared once. A partner must be in the same room, have
    // the same portal and touch a's box; the first that does is taken.
    for (LEVEL_OBJECT* b = a->next; b; b = b->next) {
      DOOR* db = doorOf(b);
      if (!db || destroyed(b) || db->partner || levelObjectRoom(b) != levelObjectRoom(a) || b->portal != a->portal)
        continue;
      float bb[6];
      losGetObjectWorldBox(b, 1.0f, bb);
      // Two boxes overlap only if they do on all three axes. Boxes that just touch count.
      const bool overlap = ba[0] <= bb[3] && bb[0] <= ba[3] && ba[1] <= bb[4] && bb[1] <= ba[4] && ba[2] <= bb[5] &&
                           bb[2] <= ba[5];
      if (!overlap) continue;
      da->partner = db;
      db->partner = da;
      break;
    }
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    DOOR* d = doorOf(o);
    if (!d || destroyed(o) || !o->portal) continue;
    // This part covers doors of all groups. The mark makes doorRequestOpen check that both sides
    // are loaded.
    const int32_t r0 = o->portal->rooms[0], r1 = o->portal->rooms[1];
    if (r0 >= 0 && r1 >= 0 && Mission_GetRoomLevelGroup(r0) != Mission_GetRoomLevelGroup(r1))
      setFlags(d, d->doorFlags | DOORF_TWO_GROUPS);
    if (!inGroup(o)) continue;
    // Listing the door in the room behind it lets searches through that room's objects, such as
    // doorBlastAt and doorFindNearest, find it from there too.
    if (ROOM* far = roomGet(portalFarRoomId(o->portal, levelObjectRoom(o))); far && far->id != levelObjectRoom(o)) {
      bool listed = false;
      for (int32_t i = 0; i < far->objectCount; ++i) listed |= far->objects[i] == o;
      if (!listed) levelObjectAddToRoom(o, far);
    }
  }
}

// The scene lights' view of a door: its portal, and the scene object of its partner.
const PORTAL* doorLightPortal(LEVEL_OBJECT* o) { return doorOf(o) ? o->portal : nullptr; }
SCENE_OBJECT* doorLinkedSceneObject(LEVEL_OBJECT* o) {
  DOOR* d = doorOf(o);
  return d && d->partner ? d->partner->owner->sceneObject : nullptr;
}
