// Camera zones: building the fixed and rail cameras of a room, entering, switching, following
// and leaving them each gameplay frame, their framing of the targets and the debug boxes.
#include "camera/dcamzone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "camera/camera.h"
#include "camera/dcam.h"
#include "camera/gamecam.h"
#include "collision/los.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/lift.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xbprim.h"

// Each pointer names an entry of a room's own zone array and goes with the mode bits of
// gWorldFlags: mode 1 with the fixed one, mode 2 with the rail one. Activation sets its own
// pointer and the mode together; whoever ends or replaces a camera must clear the other side as
// well, or a later frame would follow a camera that no longer holds the view.
ZONE_FIXED_CAMERA* gCurrentFixedCamera = nullptr;
ZONE_RAIL_CAMERA* gCurrentRailCamera = nullptr;
// Starts set, so no zone is entered or followed until it is cleared. The switch to a smaller zone
// is tried ahead of this flag, but needs a mode other than 0.
int32_t gDisableZoneCameras = 1;

namespace {
using namespace dcam_zone;

MISSION_ROOT* root() { return gMissionRoot; }
// Offsets travel as 64-bit values so that -1 can mean none, and are narrowed here. Test for a
// negative first: -1 with field 48 would wrap round and read at offset 47.
float f32(int64_t at, uint32_t field) { return missionF32(root(), uint32_t(at) + field); }
int32_t i32(int64_t at, uint32_t field) { return missionI32(root(), uint32_t(at) + field); }
// The record a pointer field names in a table, or -1.
int64_t refIn(int64_t at, uint32_t field, MISSION_TABLE_ID table) {
  const int64_t p = missionPointer(root(), uint32_t(at) + field);
  return missionIndexOf(root(), table, p) >= 0 ? p : -1;
}
// The MISSION_OBJECT of the named entry a field points at (the entry's word 8), or -1.
int64_t entryObject(int64_t at, uint32_t field) {
  const int64_t e = missionPointer(root(), uint32_t(at) + field);
  // Without this test the narrowed -1 plus 8 would read the word at offset 7 as if it belonged to
  // an entry.
  if (e < 0) return -1;
  const int64_t mo = missionPointer(root(), uint32_t(e) + 8);
  return missionIndexOf(root(), MT_OBJECT, mo) >= 0 ? mo : -1;
}
// The object the entry and exit triggers are fired on; callers test it for null before firing.
void* subjectOf(int64_t zone) { return missionAddress(root(), entryObject(zone, SUBJECT)); }
// The place written in the mission data, not where a created object stands now; live positions
// come from its scene object's placement.
xmathVector objectPosition(int64_t mo) { return {f32(mo, 48), f32(mo, 52), f32(mo, 56)}; }
// Null both when the record has no slot and when the slot holds no object yet.
LEVEL_OBJECT* createdAt(int64_t mo) {
  LEVEL_OBJECT** s = Mission_CreatedSlot(missionAddress(root(), mo));
  return s ? *s : nullptr;
}
// One hop fewer than entryObject: a camera point names its MISSION_OBJECT directly.
int64_t pointObject(int64_t point) {
  const int64_t mo = missionPointer(root(), uint32_t(point) + dcam_point::OBJECT);
  return missionIndexOf(root(), MT_OBJECT, mo) >= 0 ? mo : -1;
}

// Bits 6-9 of the world flags: 0 no zone camera, 1 fixed, 2 rail. Mode 2 is stored as 0x80, and
// the mask 0x3C0 leaves the other world flags as they were.
uint32_t zoneMode() { return (gWorldFlags >> 6) & 0xF; }
void setZoneMode(uint32_t m) { gWorldFlags = (gWorldFlags & ~0x3C0u) | ((m & 0xF) << 6); }

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const xmathVector& a) { return std::sqrt(dot(a, a)); }
xmathVector lerp(const xmathVector& a, const xmathVector& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// A zero vector comes back as zero instead of being divided by its length; a closed rail, whose
// ends coincide, relies on this.
xmathVector normalised(const xmathVector& a) {
  const float l = length(a);
  return l > 0 ? xmathVector{a.x / l, a.y / l, a.z / l} : xmathVector{0, 0, 0};
}
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
// v turned by the matrix's rotation rows.
xmathVector rotate(const xmathMatrix& m, const xmathVector& v) {
  // The translation is left out, so this suits offsets and directions. It undoes
  // xmathInverseRotateVector, which is how the lift offsets were stored.
  return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
          v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}

// The zone's box corners are relative to this frame: its rotation with the zone's centre as
// translation.
void zoneFrame(int64_t zone, xmathMatrix* frame) {
  const xmathVector angles{f32(zone, ANGLES), f32(zone, ANGLES + 4), f32(zone, ANGLES + 8)};
  const xmathVector centre{f32(zone, CENTRE), f32(zone, CENTRE + 4), f32(zone, CENTRE + 8)};
  xmathEulerTranslationToMatrix(frame, &angles, &centre);
}
// The box is stored as three minima, then three maxima. A zone is entered through the plain box
// but left only through the grown one, so a player standing on the edge does not flip the camera
// each frame. The radius comes from the grown box; it serves the quick entry test and also ranks
// zones by size when switching.
void boxes(int64_t zone, float box[6], float grown[6], float* radius) {
  for (uint32_t k = 0; k < 6; ++k) box[k] = f32(zone, BOX + 4 * k);
  expand_box(box, grown, 0.25f);
  *radius = bbox_max_abs_extent(grown);
}

// The point taken into the zone's frame lies in the box (with a margin).
bool insideBox(const xmathMatrix& frame, const float box[6], const xmathVector& p, float margin) {
  // Undoing the translation and then the rotation turns the test against a tilted box into six
  // plain comparisons.
  const xmathVector d = sub(p, translation(frame));
  xmathVector local;
  xmathInverseRotateVector(&frame, &d, &local);
  return local.x >= box[0] - margin && local.x <= box[3] + margin && local.y >= box[1] - margin &&
         local.y <= box[4] + margin && local.z >= box[2] - margin && local.z <= box[5] + margin;
}
bool contains(const xmathMatrix& frame, const float box[6], float radius, const xmathVector& p) {
  return point_in_object_box(frame, box, radius, p, 0.02f);
}

// Returns false so that a caller can log and fail in one statement.
bool refuse(const char* text) {
  plat_debug_printf("%s\n", text);
  return false;
}

// Destroyed lifts, those flagged out of the world and those without a scene object are passed
// over, so a non-null result has a placement to read. On equal distances the first in the list
// stays.
LEVEL_OBJECT* nearestLift(const xmathVector& p) {
  LEVEL_OBJECT* best = nullptr;
  float bestD = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->kind != LIFT_KIND || !o->sceneObject || (o->linkWord & LOBJ_LINK_DESTROYED) ||
        (o->worldFlags & LOBJ_WORLD_OUT))
      continue;
    const float d = length(sub(translation(o->sceneObject->placement[gMatrixBuffer & 1]), p));
    if (!best || d < bestD) best = o, bestD = d;
  }
  return best;
}

// A lift-riding fixed camera moves with its lift: the zone centre and the camera position from
// the lift's current matrix (and the directed camera's position when it is the current one).
void followLift(ZONE_FIXED_CAMERA* c) {
  // Zones that ride no lift leave here, which lets callers run this for any fixed camera.
  if (!c->lift || !c->lift->sceneObject) return;
  const xmathMatrix& m = c->lift->sceneObject->placement[gMatrixBuffer & 1];
  // Both offsets were stored in the lift's own frame, so they are turned by its present rotation
  // before its position is added.
  const xmathVector centre = rotate(m, c->liftCentre), camera = rotate(m, c->liftCamera);
  // Only the translations are rewritten: the box moves with the lift but keeps the orientation it
  // was built with.
  c->frame.m[12] = m.m[12] + centre.x, c->frame.m[13] = m.m[13] + centre.y, c->frame.m[14] = m.m[14] + centre.z;
  c->camera.m[12] = m.m[12] + camera.x, c->camera.m[13] = m.m[13] + camera.y, c->camera.m[14] = m.m[14] + camera.z;
  // Candidates are moved too while they are being tested for entry, so only the camera that holds
  // the view may pass its position on.
  if (c == gCurrentFixedCamera) {
    const xmathVector p = translation(c->camera);
    gameCamSetDirectedCameraPosition(&p);
  }
}

// ---- targets and framing ----
xmathVector modelCentre(const SCENE_OBJECT* so) {
  xmathVector mn, mx, c{0, 0, 0};
  // Without a model or a collision box the centre stays zero, and the result is the object's own
  // origin in the world.
  if (so->model && modelCollisionBox(so->model, &mn, &mx)) c = {(mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f};
  xmathVector out;
  xmathTransformPoint(&so->placement[gMatrixBuffer & 1], &c, &out);
  return out;
}

// Collects at most two points: the player first, when bit 0 of the zone's flags is set, then the
// zone's target object. aimFixedCamera relies on that order.
void gatherTargets(ZONE_FIXED_CAMERA* c) {
  int32_t n = 0;
  const int64_t zone = c->zone;
  if ((missionU32(root(), uint32_t(zone) + FLAGS) & 1) && gPlayerSceneObject) c->targets[n++] = modelCentre(gPlayerSceneObject);
  const int64_t mo = entryObject(zone, TARGET);
  if (mo >= 0 && n < 2) {
    LEVEL_OBJECT* o = createdAt(mo);
    // A created object is followed live through its model; one that is not created is framed where
    // the mission places it. Either way the point is raised by 1.
    xmathVector p = o && o->sceneObject ? modelCentre(o->sceneObject) : objectPosition(mo);
    p.y += 1.0f;
    c->targets[n++] = p;
  }
  c->targetCount = uint8_t(n);
}

void aimFixedCamera(ZONE_FIXED_CAMERA* c) {
  gatherTargets(c);
  const bool player = missionU32(root(), uint32_t(c->zone) + FLAGS) & 1;
  // With nothing to look at, the previous look point and orientation stand.
  if (c->targetCount == 0) return;
  if (player && c->targetCount == 2) {
    // Nearer the player than the object: with the player at x = 0 and the object at x = 10 the
    // camera looks at x = 4.
    c->look = lerp(c->targets[0], c->targets[1], 0.4f);
  } else {
    // Two targets only occur with the player bit set, so in effect this branch yields the single
    // target itself.
    xmathVector sum{0, 0, 0};
    for (int32_t i = 0; i < c->targetCount; ++i) sum = {sum.x + c->targets[i].x, sum.y + c->targets[i].y, sum.z + c->targets[i].z};
    c->look = {sum.x / c->targetCount, sum.y / c->targetCount, sum.z / c->targetCount};
  }
  const xmathVector dir = sub(c->look, translation(c->camera));
  // A look point exactly at the camera gives no direction, so the last orientation is kept.
  if (length(dir) > 0) xmathMatrixFromDirectionUpright(&dir, &c->camera);
}

// The focal length that keeps every target's box on screen, seen from the camera position.
float frameTargets(const xmathVector& at, const xmathVector* targets, int32_t count) {
  // The targets' screen places come from the render camera's matrices, but their sizes from the
  // distance to the given position. Too many targets returns the same 1000 the search starts from,
  // which fitFocal then cuts to the zone's maximum.
  if (count > 3) {
    refuse("Too many fov targs");
    return 1000.0f;
  }
  CAMERA* cam = gCurrentCamera;
  const float f = gameCamGetProjectionScale();
  float minX = 999999.9f, maxX = -999999.9f, minY = 999999.9f, maxY = -999999.9f;
  for (int32_t i = 0; cam && i < count; ++i) {
    const uint32_t b = gPrevMatrixBuffer & 1;
    xmathMatrix vp;
    xmathMultiplyMatrix(&cam->view[b], &cam->screenProjection[b], &vp);
    const xmathVector4 in{targets[i].x, targets[i].y, targets[i].z, 1.0f};
    xmathVector4 out;
    xmathTransformVector4(&vp, &in, &out);
    const float d = length(sub(targets[i], at));
    // A target at the camera or on its plane has no place on screen.
    if (!(d > 1e-4f) || !(std::fabs(out.w) > 1e-6f)) continue;
    // From here on positions are offsets from the middle of the screen, which is why the limits
    // below are the same on both sides of zero.
    const float sx = out.x / out.w - 2048.0f, sy = out.y / out.w - 2048.0f;
    // The half size shrinks with distance: 512 x 0.796875 is 408, so with a scale of 1 a target 4
    // away gets a half width of 102.
    const float hw = 512.0f * f * 0.796875f / d, hh = float(gScreenHeight) * f * 1.0714285f / d;
    minX = std::min(minX, sx - hw), maxX = std::max(maxX, sx + hw);
    minY = std::min(minY, sy - hh), maxY = std::max(maxY, sy + hh);
  }
  float focal = 1000.0f;
  // Half the screen height less a border of 10: a height of 480 gives 230.
  const float edgeY = float(gScreenHeight) / 2.0f - 10.0f;
  auto take = [&](float numerator, float denominator) {
    // Keeps the tightest limit of the four edges. For a box spanning the centre from -118 to 100,
    // the left edge gives 236 / 118 = 2 times the present scale and the right 2.36, so 2 is kept.
    // An edge exactly at the centre sets no limit and would divide by zero.
    if (denominator != 0) focal = std::min(focal, numerator / denominator);
  };
  take(236.0f * f, -minX);
  take(236.0f * f, maxX);
  take(edgeY * f, -minY);
  take(edgeY * f, maxY);
  return focal;
}

// The minimum is applied last, so it wins if the two limits cross. Activation passes apply as
// false, because it hands the focal length over along with the new directed camera; the per-frame
// update passes true.
float fitFocal(const xmathVector& at, const xmathVector* targets, int32_t count, float maximum, float minimum,
               bool apply) {
  float focal = frameTargets(at, targets, count);
  if (focal > maximum) focal = maximum;
  if (focal < minimum) focal = minimum;
  if (apply) gameCamSetDirectedFocalLength(focal);
  return focal;
}

// Puts the camera at the point as seen from the current view: clear, at the point; blocked, just
// before the wall unless asked to fail or the wall stands more than 0.75 before the point.
bool placeCamera(const xmathVector& point, int32_t room, xmathMatrix* matrix, int32_t* outRoom, bool failIfBlocked) {
  // On failure neither the matrix nor the room is written, so the caller's values survive a
  // refusal.
  int32_t viewRoom = -1;
  const xmathMatrix* view = gameCamGetViewMatrix(&viewRoom);
  const LOS_RESULT* hit = nullptr;
  if (view) {
    const xmathVector from = translation(*view);
    hit = losTestRoomGeometry(&from, viewRoom, &point, nullptr, 0.15f, 0);
  }
  // No view to start from counts as clear, as does a result without a hit point.
  if (!hit || hit->code == 0 || !hit->hitPoint) {
    matrix->m[12] = point.x, matrix->m[13] = point.y, matrix->m[14] = point.z;
    *outRoom = room;
    return true;
  }
  // A hit 0.5 before the point is accepted and the camera stands there; one 1.0 before it is
  // refused.
  if (failIfBlocked || length(sub(point, *hit->hitPoint)) > 0.75f) return false;
  // The camera is set 0.2 off the wall along its normal; without a normal it stays at the hit
  // itself. Its room becomes the one of the hit, since that is where it now stands.
  const xmathVector n = hit->hitNormal ? *hit->hitNormal : xmathVector{0, 0, 0};
  matrix->m[12] = hit->hitPoint->x + 0.2f * n.x;
  matrix->m[13] = hit->hitPoint->y + 0.2f * n.y;
  matrix->m[14] = hit->hitPoint->z + 0.2f * n.z;
  *outRoom = hit->roomId;
  return true;
}

// The handover settings count only when one zone camera follows another, and mode 1 wins if both
// are set. Mode 0 sets the directed focal length again each update, mode 1 sets the focal length
// through gameCamSetFocalLength at activation, and mode 2 sets the directed one to the zone's
// minimum.
uint32_t handoverFovMode(int64_t zone, bool handover) {
  if (handover && i32(zone, HANDOVER_FOV1) == 1) return 1;
  if (handover && i32(zone, HANDOVER_FOV2) == 1) return 2;
  return uint32_t(i32(zone, FOV_MODE));
}

// Releases the view and clears the mode, but not the current pointer: both callers null that
// themselves right after. The field of view goes back to 90 unless the zone or its camera point
// asks to keep the view.
void zoneCameraEnd(uint32_t keepView) {
  gameCamReleaseDirectedCamera();
  setZoneMode(0);
  gGameCamTweaks.fightPriority = 0;
  if (!keepView && gGameCamera) gameCamSetFieldOfView(90.0f);
}

// ---- fixed cameras ----
int64_t choosePoint(ZONE_FIXED_CAMERA* c, const xmathVector& p) {
  if (c->ownCamera) return c->point;
  int64_t best = -1;
  float bestD = 0;
  for (int32_t i = 0; i < c->candidateCount; ++i) {
    const int64_t mo = pointObject(c->candidates[i]);
    if (mo < 0) continue;
    const float d = length(sub(objectPosition(mo), p));
    if (best < 0 || d < bestD) best = c->candidates[i], bestD = d;
  }
  return best;
}

// Every refusal comes before gCurrentFixedCamera and the mode are set, so a failed switch leaves
// the running camera in charge. Keep new checks above that point.
bool activateFixedCamera(ZONE_FIXED_CAMERA* c, const xmathVector& p, bool handover) {
  const int64_t zone = c->zone;
  const int64_t point = choosePoint(c, p);
  const int64_t mo = point >= 0 ? pointObject(point) : -1;
  if (mo < 0) return false;
  const int32_t pointTravel = i32(point, dcam_point::TRAVEL) != 0;
  uint32_t travel = uint32_t(pointTravel);
  // On a handover the zone may override the camera point's own travel setting, and a cut wins over
  // travel.
  if (handover && i32(zone, HANDOVER_CUT) == 1) travel = 0;
  else if (handover && i32(zone, HANDOVER_TRAVEL) == 1) travel = 1;
  const uint32_t direct = i32(zone, DIRECT) != 0;
  int32_t room = i32(mo, 64);
  // On a lift the mission position is only where the camera was placed; followLift has already
  // brought c->camera up to date, because both callers run fixedContains first.
  xmathVector at = c->lift ? translation(c->camera) : objectPosition(mo);
  // Only a travelling camera needs a clear line from the present view. A cut or a direct zone
  // takes the position as it is.
  if (!direct && travel == 1) {
    if (!placeCamera(at, room, &c->camera, &room, false)) return false;
  } else {
    c->camera.m[12] = at.x, c->camera.m[13] = at.y, c->camera.m[14] = at.z, c->camera.m[15] = 1.0f;
  }
  // Targets are gathered before anything is committed, so a zone with none can still back out
  // here.
  gatherTargets(c);
  if (c->targetCount == 0) {
    // A zone that frames nothing is refused for good.
    c->enabled = 0;
    return refuse("STACIC CAM TARGET PROB");
  }
  c->point = point;
  gCurrentFixedCamera = c;
  c->fovMode = uint8_t(handoverFovMode(zone, handover));
  // Aiming must precede the hand-over below, which takes the finished matrix and the focal length
  // together.
  aimFixedCamera(c);
  const float focal = fitFocal(translation(c->camera), c->targets, c->targetCount, f32(zone, MAX_FOCAL),
                               f32(zone, MIN_FOCAL), false);
  // The entry trigger is left to the first update, unlike a rail camera, which fires its own on
  // activation.
  c->entryFired = 0;
  gameCamSetDirectedCamera(&c->camera, uint32_t(room) & 0xFFFF, 0, focal, travel,
                           uint32_t(i32(point, dcam_point::KEEP_VIEW) != 0), 1, direct, 0);
  if (c->fovMode == 1) gameCamSetFocalLength(focal);
  else if (c->fovMode == 2) gameCamSetDirectedFocalLength(f32(zone, MIN_FOCAL));
  setZoneMode(1);
  // The field is a negative: fight priority is on unless the zone sets it to 1. zoneCameraEnd
  // turns it off again.
  gGameCamTweaks.fightPriority = i32(zone, NO_FIGHT_PRIORITY) != 1;
  return true;
}

// The lift's movement is applied first; otherwise the box would be tested where the lift used to
// be.
bool fixedContains(ZONE_FIXED_CAMERA* c, const xmathVector& p) {
  followLift(c);
  return contains(c->frame, c->box, c->radius, p);
}

// One frame of the running camera: move with the lift, fire the entry trigger once, leave if the
// player is out of the grown box, else aim and fit again. Leaving fires trigger 33 after the view
// is released and the pointer cleared.
void fixedCameraUpdate(ZONE_FIXED_CAMERA* c, const xmathVector& p) {
  followLift(c);
  const int64_t zone = c->zone;
  void* subject = subjectOf(zone);
  if (!c->entryFired) {
    c->entryFired = 1;
    // Trigger 26 is fired only when the subject had one at build time and bit 0 of that record's
    // word 16 is set now.
    const int64_t t = c->entryTrigger >= 0 ? missionRecord(root(), MT_TRIGGER, c->entryTrigger) : -1;
    if (t >= 0 && (missionU32(root(), uint32_t(t) + 16) & 1) && subject) Mission_FireTrigger(26, subject);
  }
  if (!insideBox(c->frame, c->grown, p, 0.0f)) {
    zoneCameraEnd(c->point >= 0 ? uint32_t(i32(c->point, dcam_point::KEEP_VIEW) != 0) : 0);
    gCurrentFixedCamera = nullptr;
    if (subject) Mission_FireTrigger(33, subject);
    return;
  }
  aimFixedCamera(c);
  // Only the rotation is passed on; a change of position comes from followLift.
  gameCamSetDirectedCameraRotation(&c->camera);
  if (c->fovMode == 0)
    fitFocal(translation(c->camera), c->targets, c->targetCount, f32(zone, MAX_FOCAL), f32(zone, MIN_FOCAL), true);
}

// A zone with a use limit and a target whose level object has been used that often is off.
void checkUseLimit(ZONE_FIXED_CAMERA* c) {
  // A limit of 0 or less means no limit; a limit of 2 turns the zone off once the count reaches 2.
  // The check is made when looking for a zone to enter, so a running camera is not cut short by
  // it.
  const int32_t limit = i32(c->zone, USE_LIMIT);
  const int64_t mo = entryObject(c->zone, TARGET);
  LEVEL_OBJECT* o = mo >= 0 ? createdAt(mo) : nullptr;
  if (limit > 0 && o && int32_t(o->useCount) >= limit) c->enabled = 0;
}

ROOM* playerRoom() { return roomGet(gPlayerRoom); }
// Both counts share one word, five bits each, so a room can hold up to 31 of either kind.
uint32_t fixedCount(const ROOM* r) { return r->contentCounts & 0x1F; }
uint32_t railCount(const ROOM* r) { return (r->contentCounts >> 5) & 0x1F; }
// The room stores its arrays untyped. The caller checks that the array exists and that the index
// is below the matching count.
ZONE_FIXED_CAMERA* fixedAt(ROOM* r, uint32_t i) { return static_cast<ZONE_FIXED_CAMERA*>(r->dcamVolumes) + i; }
ZONE_RAIL_CAMERA* railAt(ROOM* r, uint32_t i) { return static_cast<ZONE_RAIL_CAMERA*>(r->dcamRecords) + i; }

// The first enabled zone in array order that holds the player is tried, and the search ends there
// even if its activation is refused. A smaller overlapping zone is reached later through
// switchZoneCamera.
void enterFixedCamera(const xmathVector& p, bool handover) {
  ROOM* r = playerRoom();
  if (!r || !r->dcamVolumes) return;
  for (uint32_t i = 0; i < fixedCount(r); ++i) {
    ZONE_FIXED_CAMERA* c = fixedAt(r, i);
    if (!c->enabled) continue;
    checkUseLimit(c);
    if (!c->enabled) continue;
    if (fixedContains(c, p)) {
      activateFixedCamera(c, p, handover);
      return;
    }
  }
}

// ---- rail cameras ----
bool railEndLead(ZONE_RAIL_CAMERA* rail, bool farEnd, float distance, float* t) {
  // Fades the camera's lead as the player walks on past an end of the rail. LEAD is a share of the
  // curve; times the lateral length it becomes a distance. With a lead of 0.2 and a length of 10
  // it fades over 2, so 0.5 past the near end gives t = 0.2 x (1 - 0.25) = 0.15, and a mirrored
  // far end 0.85. On false, t is not written and the caller uses the end itself.
  const float lead = f32(rail->zone, LEAD);
  const float l = lead * rail->lateral;
  // No lead: the camera stops at the rail's end at once.
  if (!(l > 0) || distance > l) return false;
  *t = lead * (1.0f - distance / l);
  if (farEnd && i32(rail->zone, NO_MIRROR) != 1) *t = 1.0f - *t;
  return true;
}

bool activateRailCamera(ZONE_RAIL_CAMERA* rail, bool handover) {
  const int64_t zone = rail->zone;
  const xmathVector p{gPlayerPosition.x, gPlayerPosition.y + 1.0f, gPlayerPosition.z};
  // Forgets the side remembered from an earlier visit, so dcamRailPosition chooses the lead's
  // direction afresh.
  rail->segment = -1;
  const xmathVector at = dcamRailPosition(rail, p);
  xmathMatrix m{};
  m.m[15] = 1.0f;
  int32_t room = gPlayerRoom;
  const uint32_t direct = i32(zone, DIRECT) != 0;
  if (!direct) {
    // A blocked rail camera is refused outright rather than set before the wall, which would take
    // it off its rail. The current pointer and mode are still untouched here.
    if (!placeCamera(at, gPlayerRoom, &m, &room, true)) return false;
  } else {
    m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
  }
  const xmathVector dir = sub(gPlayerPosition, translation(m));
  if (length(dir) > 0) xmathMatrixFromDirectionUpright(&dir, &m);
  rail->fovMode = uint8_t(handoverFovMode(zone, handover));
  // No fitting to targets: a rail camera starts at the zone's maximum focal length.
  const float focal = f32(zone, MAX_FOCAL);
  gCurrentRailCamera = rail;
  gameCamSetDirectedCamera(&m, uint32_t(room) & 0xFFFF, 1, focal, 0, uint32_t(i32(zone, RAIL_KEEP_VIEW) != 0), 1,
                           direct, 1);
  if (rail->fovMode == 1) gameCamSetFocalLength(focal);
  else if (rail->fovMode == 2) gameCamSetDirectedFocalLength(f32(zone, MIN_FOCAL));
  setZoneMode(2);
  gGameCamTweaks.fightPriority = i32(zone, NO_FIGHT_PRIORITY) != 1;
  if (void* subject = subjectOf(zone)) Mission_FireTrigger(26, subject);
  return true;
}

// Passes on the position only; the orientation was given once at activation. Leaving follows the
// same order as a fixed camera: release, clear the pointer, then trigger 33.
void railCameraUpdate(ZONE_RAIL_CAMERA* rail, const xmathVector& p) {
  void* subject = subjectOf(rail->zone);
  if (!insideBox(rail->frame, rail->grown, p, 0.0f)) {
    zoneCameraEnd(uint32_t(i32(rail->zone, RAIL_KEEP_VIEW) != 0));
    gCurrentRailCamera = nullptr;
    if (subject) Mission_FireTrigger(33, subject);
    return;
  }
  const xmathVector at = dcamRailPosition(rail, p);
  gameCamSetDirectedCameraPosition(&at);
  if (rail->fovMode == 0) gameCamSetDirectedFocalLength(f32(rail->zone, MAX_FOCAL));
}

void enterRailCamera(const xmathVector& p, bool handover) {
  ROOM* r = playerRoom();
  if (!r || !r->dcamRecords) return;
  for (uint32_t i = 0; i < railCount(r); ++i) {
    ZONE_RAIL_CAMERA* rail = railAt(r, i);
    // A rail that was refused when built has no samples and is skipped.
    if (!rail->samples) continue;
    // A vertical rail skips the quick radius test.
    if (contains(rail->frame, rail->box, rail->vertical ? 999999.9f : rail->radius, p)) {
      activateRailCamera(rail, handover);
      return;
    }
  }
}

// Moves only to a zone of strictly smaller radius, so two overlapping zones cannot trade the view
// back and forth: from radius 8 to 5 is allowed, from 5 back to 8 is not. Fixed zones are tried
// before rails, and a refused activation goes on to the next candidate. The replaced zone fires no
// trigger 33.
bool switchZoneCamera(const xmathVector& p) {
  ROOM* r = playerRoom();
  if (!r) return false;
  const uint32_t mode = zoneMode();
  // A mode without its pointer gives 0, below which no radius falls, so nothing is switched to.
  const float current = mode == 1 && gCurrentFixedCamera ? gCurrentFixedCamera->radius
                        : mode == 2 && gCurrentRailCamera ? gCurrentRailCamera->radius
                                                          : 0.0f;
  for (uint32_t i = 0; r->dcamVolumes && i < fixedCount(r); ++i) {
    ZONE_FIXED_CAMERA* c = fixedAt(r, i);
    if (!c->enabled || c == gCurrentFixedCamera || !(c->radius < current) || !fixedContains(c, p)) continue;
    if (activateFixedCamera(c, p, true)) {
      // Activation sets only its own kind's pointer; the other must go here or it would outlive
      // its camera.
      gCurrentRailCamera = nullptr;
      return true;
    }
  }
  for (uint32_t i = 0; r->dcamRecords && i < railCount(r); ++i) {
    ZONE_RAIL_CAMERA* rail = railAt(r, i);
    if (!rail->samples || rail == gCurrentRailCamera || !(rail->radius < current) ||
        !contains(rail->frame, rail->box, rail->radius, p))
      continue;
    if (activateRailCamera(rail, true)) {
      gCurrentFixedCamera = nullptr;
      return true;
    }
  }
  return false;
}
}  // namespace

// ---------------------------------------------------------------- building

void dcamInitFixedCamera(const void* zoneRecord, ZONE_FIXED_CAMERA* c) {
  *c = ZONE_FIXED_CAMERA{};
  const int64_t zone = missionOffsetOf(root(), zoneRecord);
  // An address that is no zone record leaves the camera in its default state.
  if (missionIndexOf(root(), MT_DCAMBOX, zone) < 0) return;
  c->zone = zone;
  zoneFrame(zone, &c->frame);
  c->camera = c->frame;
  boxes(zone, c->box, c->grown, &c->radius);
  // Looked up once here, so the update only has to test an index.
  if (void* subject = subjectOf(zone)) c->entryTrigger = Mission_FindTrigger(subject, 26);
  const int64_t own = refIn(zone, POINT, MT_CAMREC);
  const int64_t ownObject = own >= 0 ? pointObject(own) : -1;
  // Bit 1 of the flags marks a zone that rides a lift. It must name its own camera, since the
  // offset from the lift is stored for one camera position.
  if (missionU32(root(), uint32_t(zone) + FLAGS) & 2) {
    if (ownObject < 0) {
      refuse("Need camera in BBOX");
      return;
    }
    c->lift = nearestLift(translation(c->frame));
    if (c->lift && c->lift->sceneObject) {
      const xmathMatrix& m = c->lift->sceneObject->placement[gMatrixBuffer & 1];
      // Offsets are kept relative to the lift: with an unrotated lift at height 10, a zone centre
      // at 12 is stored as 2, and when the lift reaches 30 followLift puts the centre at 32.
      const xmathVector dc = sub(translation(c->frame), translation(m)), dp = sub(objectPosition(ownObject), translation(m));
      xmathInverseRotateVector(&m, &dc, &c->liftCentre);
      xmathInverseRotateVector(&m, &dp, &c->liftCamera);
    } else {
      // With no lift found the zone still works, but stays where the mission placed it.
      c->lift = nullptr;
    }
  }
  c->enabled = 1;
  if (ownObject >= 0) {
    c->ownCamera = 1;
    c->point = own;
    return;
  }
  // The four camera points nearest the zone's centre, nearest first.
  MISSION_ROOT* r = root();
  const xmathVector centre = translation(c->frame);
  // Left unset on purpose: only the first candidateCount entries are ever read.
  float distance[4];
  for (uint32_t i = 0; i < r->tables[MT_CAMREC].count; ++i) {
    const int64_t point = r->tables[MT_CAMREC].offset + int64_t(dcam_point::SIZE) * i;
    if (i < r->cameraPointRefused.size() && r->cameraPointRefused[i]) continue;
    const int64_t mo = pointObject(point);
    if (mo < 0) continue;
    const float d = length(sub(objectPosition(mo), centre));
    int32_t k = c->candidateCount;
    if (k == 4 && !(d < distance[3])) continue;
    if (k < 4) ++c->candidateCount;
    else k = 3;
    // Insertion into a sorted list of at most four. With distances 2, 5, 7, 9 kept, a new 4 drops
    // the 9, shifts 7 and 5 up and lands second: 2, 4, 5, 7.
    while (k > 0 && d < distance[k - 1]) {
      distance[k] = distance[k - 1];
      c->candidates[k] = c->candidates[k - 1];
      --k;
    }
    distance[k] = d;
    c->candidates[k] = point;
  }
}

// Builds the rail's samples: evenly spaced parameters along the curve, each with its point, a look
// direction and a side vector that dcamRailPosition uses to place the player along the rail.
// Samples left null mark a rail that cannot be used, and the entry and switch searches test for
// that.
void dcamInitRailCamera(const void* zoneRecord, ZONE_RAIL_CAMERA* rail) {
  *rail = ZONE_RAIL_CAMERA{};
  const int64_t zone = missionOffsetOf(root(), zoneRecord);
  if (missionIndexOf(root(), MT_DCAMBOX, zone) < 0) return;
  const int64_t curve = refIn(zone, CURVE, MT_DCAM);
  const int32_t ci = missionIndexOf(root(), MT_DCAM, curve);
  if (ci < 0 || (size_t(ci) < root()->curveRefused.size() && root()->curveRefused[size_t(ci)])) return;
  const void* curveAt = missionAddress(root(), curve);
  rail->zone = zone;
  rail->curve = curve;
  zoneFrame(zone, &rail->frame);
  boxes(zone, rail->box, rail->grown, &rail->radius);
  const float chain = dcamGetCurveLength(curveAt);
  // The length is limited before the conversion, because turning a float too large for an int into
  // one is undefined. About one sample per metre, between 3 and 15: a length of 7.8 gives 7
  // samples with a spacing of 1/6, a length of 40 gives 15. At least 3 also keeps the spacing's
  // divisor above zero.
  int32_t n = std::isfinite(chain) ? int32_t(std::fmin(std::fmax(chain, 0.0f), 1000.0f)) : 3;
  n = n < 3 ? 3 : (n > 15 ? 15 : n);
  rail->count = int8_t(n);
  rail->spacing = 1.0f / float(n - 1);
  xmathVector a, b;
  dcamCurvePoint(curveAt, 0, &a);
  dcamCurvePoint(curveAt, 1, &b);
  // The overall direction from start to end; every side vector is made to agree with it.
  const xmathVector d = normalised(sub(b, a));
  // A closed rail has no direction: it is taken as level.
  rail->vertical = length(d) > 0 && std::fabs(d.y) > 0.8f;
  // Memory from calloc, owned through the rail, so it has to be released with free.
  rail->samples = static_cast<RAIL_SAMPLE*>(std::calloc(size_t(n), sizeof(RAIL_SAMPLE)));
  if (!rail->samples) return;
  // The third row of each end's orientation, blended between the ends for the samples' look
  // directions.
  const xmathVector zs{f32(curve, dcam_curve::START_ORIENT + 32), f32(curve, dcam_curve::START_ORIENT + 36),
                       f32(curve, dcam_curve::START_ORIENT + 40)};
  const xmathVector ze{f32(curve, dcam_curve::END_ORIENT + 32), f32(curve, dcam_curve::END_ORIENT + 36),
                       f32(curve, dcam_curve::END_ORIENT + 40)};
  for (int32_t i = 0; i < n; ++i) {
    RAIL_SAMPLE& s = rail->samples[i];
    // Rounding could carry the last parameter just past 1.
    const float t = std::fmin(float(i) * rail->spacing, 1.0f);
    dcamCurvePoint(curveAt, t, &s.point);
    s.look = normalised(lerp(zs, ze, t));
    // On a steep rail the player's progress is measured along the rail itself; on a level one,
    // along the horizontal axis across the look direction.
    if (rail->vertical) {
      s.side = d;
    } else {
      const xmathVector up{0, 1, 0};
      xmathMatrix m{};
      xmathMatrixFromYAndHint(&up, &s.look, &m);
      s.side = {m.m[0], m.m[1], m.m[2]};
      // All sides must point from start to end, because the sign of the distance to a sample tells
      // whether the player has passed it.
      if (dot(s.side, d) < 0) s.side = {-s.side.x, -s.side.y, -s.side.z};
    }
  }
  // The rail's length measured along the sides, the same way the player's distances are, so
  // railEndLead can compare the two.
  rail->lateral = 0;
  for (int32_t i = 0; i + 1 < n; ++i)
    rail->lateral += std::fabs(dot(sub(rail->samples[i + 1].point, rail->samples[i].point), rail->samples[i + 1].side));
}

// Call while the room's arrays and counts are still valid, since the range tests read them. Only
// the pointer and the mode bits are cleared; the directed camera is not released here and no
// trigger fires.
void dcamForgetRoomZones(ROOM* room) {
  if (!room) return;
  if (auto* v = static_cast<ZONE_FIXED_CAMERA*>(room->dcamVolumes);
      v && gCurrentFixedCamera >= v && gCurrentFixedCamera < v + fixedCount(room)) {
    gCurrentFixedCamera = nullptr;
    gWorldFlags &= ~0x3C0u;
  }
  if (auto* r = static_cast<ZONE_RAIL_CAMERA*>(room->dcamRecords);
      r && gCurrentRailCamera >= r && gCurrentRailCamera < r + railCount(room)) {
    gCurrentRailCamera = nullptr;
    gWorldFlags &= ~0x3C0u;
  }
}

// ---------------------------------------------------------------- per frame

xmathVector dcamRailPosition(ZONE_RAIL_CAMERA* rail, const xmathVector& p) {
  // Finds the curve point for a player position. Each sample has a plane across its side vector;
  // the first sample whose plane is still ahead of the player bounds the stretch he is in. None
  // passed means before the start, all passed means beyond the end. The call also updates
  // rail->segment, which later calls read.
  const int32_t n = rail->count;
  const void* curve = missionAddress(root(), rail->curve);
  xmathVector out{0, 0, 0};
  if (!rail->samples || n < 2) return out;
  int32_t i = 0;
  while (i < n && !(dot(sub(rail->samples[i].point, p), rail->samples[i].side) > 0)) ++i;
  float t;
  if (i == 0) {
    // Remembers the end last passed: 0 here, the sample count at the far end. Between the ends
    // this decides which way the camera leads, so turning round midway does not swing it across.
    rail->segment = 0;
    const float distance = std::fabs(dot(sub(rail->samples[0].point, p), rail->samples[0].side));
    // At distance 0 this gives the lead itself, the same as the formula below at the first sample,
    // so the camera does not jump as the player crosses the end.
    dcamCurvePoint(curve, railEndLead(rail, false, distance, &t) ? t : 0.0f, &out);
    return out;
  }
  if (i == n) {
    rail->segment = int8_t(n);
    const float distance = std::fabs(dot(sub(rail->samples[n - 1].point, p), rail->samples[n - 1].side));
    dcamCurvePoint(curve, railEndLead(rail, true, distance, &t) ? t : 1.0f, &out);
    return out;
  }
  const int32_t j = i - 1;
  const float a = std::fabs(dot(sub(rail->samples[j].point, p), rail->samples[j].side));
  const float b = std::fabs(dot(sub(rail->samples[i].point, p), rail->samples[i].side));
  // First call after activation with the player between the ends: the nearer half decides. With 5
  // samples, stretches 0 and 1 count as from the start, 2 and 3 as from the far end.
  if (rail->segment < 0) rail->segment = int8_t(j < n / 2 ? 0 : n - 1);
  float lead = f32(rail->zone, LEAD);
  // Coming from the far end the lead is turned round, so the camera stays ahead of the player.
  // Vertical rails and zones that forbid mirroring keep it as it is.
  if (rail->segment > 0 && !rail->vertical && i32(rail->zone, NO_MIRROR) != 1) lead = -lead;
  // On a sample exactly, the nearer sample's parameter.
  const float f = a + b > 0 ? a / (a + b) : 0.0f;
  // With 5 samples the spacing is 0.25. In stretch 1, at 1 from its first plane and 3 from its
  // second, f is 0.25; a lead of 0.1 gives t = 0.1 + 0.25 + 0.0625 = 0.4125, and a reversed lead
  // 0.2125.
  t = lead + float(j) * rail->spacing + f * rail->spacing;
  // Near the ends the lead can push t outside the curve.
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  dcamCurvePoint(curve, t, &out);
  return out;
}

// One step per gameplay frame. A running zone camera may first give way to a smaller zone, which
// ends the frame's work; then the rail side runs, then the fixed side. Nothing happens while a
// director shot runs or the debug boxes are shown.
void dcamUpdateZoneCameras() {
  if (gShowCameraBoxes || gDirectorCamActive) return;
  const xmathVector p{gPlayerPosition.x, gPlayerPosition.y + 1.0f, gPlayerPosition.z};
  uint32_t mode = zoneMode();
  if (mode != 0 && switchZoneCamera(p)) return;
  if (!gDisableZoneCameras && (mode == 0 || mode == 2)) {
    if (mode == 2) {
      if (!gCurrentRailCamera) return;
      railCameraUpdate(gCurrentRailCamera, p);
    }
    // The local mode still holds the value from before the update, so a rail entered in the same
    // frame another was left counts as a handover.
    if (zoneMode() == 0) enterRailCamera(p, mode == 2);
  }
  // Read again, because the rail part may just have entered or left a camera.
  mode = zoneMode();
  if (!gDisableZoneCameras && (mode == 0 || mode == 1)) {
    if (mode == 1 && gCurrentFixedCamera) fixedCameraUpdate(gCurrentFixedCamera, p);
    else if (mode == 1) setZoneMode(0);
    if (zoneMode() == 0) enterFixedCamera(p, mode == 1);
  }
}

// Matches by record offset in every room and sets each entry that was built from the zone.
// Switching a zone off stops it being entered; a camera already running goes on until the player
// leaves it.
void dcamEnableZoneCameras(const void* zone, int32_t on) {
  const int64_t at = missionOffsetOf(root(), zone);
  if (at < 0) return;
  for (int32_t id = 0; id < gRoomCount && id < ROOM_TABLE_SIZE; ++id) {
    ROOM* r = roomGet(id);
    if (!r || !r->dcamVolumes) continue;
    for (uint32_t i = 0; i < fixedCount(r); ++i)
      if (fixedAt(r, i)->zone == at) fixedAt(r, i)->enabled = on ? 1 : 0;
  }
}

void dcamDrawZoneBoxes() {
  ROOM* r = playerRoom();
  if (!r) return;
  auto draw = [](const xmathMatrix& frame, const float box[6], const float grown[6]) {
    const xmathVector a[2] = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
    const xmathVector g[2] = {{grown[0], grown[1], grown[2]}, {grown[3], grown[4], grown[5]}};
    roomDrawDebugBox(&frame, a, 0xff);
    roomDrawDebugBox(&frame, g, 0x20);
  };
  for (uint32_t i = 0; r->dcamVolumes && i < fixedCount(r); ++i) draw(fixedAt(r, i)->frame, fixedAt(r, i)->box, fixedAt(r, i)->grown);
  for (uint32_t i = 0; r->dcamRecords && i < railCount(r); ++i) {
    ZONE_RAIL_CAMERA* rail = railAt(r, i);
    draw(rail->frame, rail->box, rail->grown);
    if (!rail->samples) continue;
    for (int32_t k = 0; k < rail->count; ++k) {
      const RAIL_SAMPLE& s = rail->samples[k];
      if (k + 1 < rail->count) add_prim_3d_line(&s.point, &rail->samples[k + 1].point, 0xff);
      // Each sample's look direction is drawn 10 long, with its side vector added at the tip.
      const xmathVector end{s.point.x + s.look.x * 10, s.point.y + s.look.y * 10, s.point.z + s.look.z * 10};
      add_prim_3d_line(&s.point, &end, 0x5000);
      const xmathVector side{end.x + s.side.x, end.y + s.side.y, end.z + s.side.z};
      add_prim_3d_line(&end, &side, 0xff0000);
    }
    const xmathVector p{gPlayerPosition.x, gPlayerPosition.y + 1.0f, gPlayerPosition.z};
    // dcamRailPosition writes the segment, so it is put back afterwards; otherwise drawing the
    // boxes would change which way the real camera leads.
    const int8_t keep = rail->segment;
    const xmathVector at = dcamRailPosition(rail, p);
    rail->segment = keep;
    const RAIL_SAMPLE& s0 = rail->samples[0];
    const xmathVector tip{at.x + 2 * s0.look.x, at.y + 2 * s0.look.y, at.z + 2 * s0.look.z};
    add_prim_3d_line(&at, &tip, 0xaaaaaa);
  }
}
