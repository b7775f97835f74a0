// Floors, lifts and walls: a character against one collision mesh (movement probes that push it
// out of walls, the floor probe that records its floor contact, the head probe and the lift
// crush), the snap onto a floor or lift below, the sixteen-way push away from walls and the hero's
// handrail slide.
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navineeds.h"
#include "collision/objcoll.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "collision/volume.h"
#include "collision/wallneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

// Moves an object out of walls and finds what it stands on, one collision mesh at a time.
// collisionFloorAndWalls chooses the volume or the face method from a model flag; either one
// handles walls first, since the floor probe starts from the pushed position. Pushes change the
// placement being built, and movement is its difference from last frame's, so each push also
// alters the movement read afterwards. The snap reuses the same pass in floor mode 2, while the
// slide is started by the floor probe and later turned into velocity. Probe results arrive in
// shared records and must be read or copied before the next probe.
int32_t gCollisionFaceMethodOn = 1;
int32_t gCollisionVolumeMethodOn = 1;

namespace {
constexpr float kProbeRadius = 0.315f;
// Stands for no known floor: the snap stores it to forget the old floor, and volumeMethod compares
// with it exactly before using floorHeight as a limit.
constexpr float kNoFloor = -999999.9f;
constexpr float kPi = 3.14159265358979f;

xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector scale(const xmathVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const xmathVector& a) { return std::sqrt(dot(a, a)); }

bool outOfCollision(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
bool isLift(const LEVEL_OBJECT* o) { return o && o->kind == 14; }
// This frame's placement (being built) and last frame's.
xmathMatrix& building(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
const xmathMatrix& finished(const SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
xmathVector positionOf(SCENE_OBJECT* so) { return translation(building(so)); }
void setPosition(SCENE_OBJECT* so, const xmathVector& p) {
  xmathMatrix& m = building(so);
  m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
}
// Computed afresh on each call, so code that needs the movement from before a push has to keep a
// copy.
xmathVector movementOf(SCENE_OBJECT* so) { return sub(translation(building(so)), translation(finished(so))); }
const CONTROL_STATE* stateOf(const LEVEL_OBJECT* o) { return o && o->ai ? o->ai->currentState : nullptr; }

int32_t testVolumes(int32_t singleProbe, const xmathVector* start, xmathVector* end, SCENE_OBJECT* mesh,
                    xmathVector* normal, float radius, int32_t mode) {
  return singleProbe ? volumeTestHull(start, end, mesh, normal, radius, mode)
                     : volumeTestModel(start, end, mesh, normal, radius, mode);
}
// The count is limited to the size of the arrays that wallProbes copies into.
int32_t contactCount() {
  const int32_t n = gVolumeContacts.count;
  return n < 0 ? 0 : n > VOLUME_MAX_CONTACTS ? VOLUME_MAX_CONTACTS : n;
}

// The contact reaction against a carrier; false when it took either object out of collision.
bool react(LEVEL_OBJECT* o, LEVEL_OBJECT* carrier, int32_t floorMode, const xmathVector& normal) {
  // Floor mode 2 is the snap trying out lifts, which must not set off contact reactions.
  if (!carrier || floorMode == 2) return true;
  collisionOnContact(o, carrier, nullptr, &normal);
  return !outOfCollision(o) && !outOfCollision(carrier);
}

// The wall probes of the volume method against one mesh; answers the contacts found, copied out
// of the shared list, with the count of the first probe.
struct ProbeContacts {
  xmathVector4 points[VOLUME_MAX_CONTACTS];
  xmathVector4 normals[VOLUME_MAX_CONTACTS];
  int32_t count1 = 0, count = 0;
  xmathVector ends[2]{};
};
// Probes run from behind last frame's position to this frame's, once for each height. Mode 1 opens
// the contact list and mode 2 is relied on to add to it, so count1 splits the final list into the
// contacts of the first and the second probe.
void wallProbes(LEVEL_OBJECT* o, SCENE_OBJECT* mesh, const float* heights, int32_t probes, float radius,
                int32_t singleProbe, ProbeContacts* out) {
  SCENE_OBJECT* so = o->sceneObject;
  const xmathVector before = translation(finished(so)), now = positionOf(so);
  xmathVector animDir{0, 0, 0};
  const bool struggling = o == gPlayerLevelObject && gHarekStruggleState && stateOf(o) == gHarekStruggleState;
  const bool animated = !struggling && collisionGetAnimMoveDirection(o, &animDir);
  out->count1 = out->count = 0;
  for (int32_t i = 0; i < probes; ++i) {
    const xmathVector lift{0, heights[i], 0};
    const xmathVector from = add(before, lift), to = add(now, lift);
    // Without an animation direction the start lies half a movement further back: a move from x =
    // 1.0 to 1.2 is probed from 0.9. With one, it lies 0.25 back against that direction, which
    // gives the probe length even when the object has not moved.
    const xmathVector start = animated ? sub(from, scale(animDir, 0.25f)) : sub(from, scale(sub(to, from), 0.5f));
    out->ends[i] = to;
    xmathVector end = to, normal{0, 0, 0};
    testVolumes(singleProbe, &start, &end, mesh, &normal, radius, i == 0 ? 1 : 2);
    const int32_t n = contactCount();
    if (i == 0) out->count1 = n;
    out->count = n;
  }
  // collisionPushOutOfPlanes shifts both ends with each push, so the second must hold a real
  // position even for a single probe.
  if (probes == 1) out->ends[1] = out->ends[0];
  for (int32_t i = 0; i < out->count; ++i) {
    out->points[i] = gVolumeContacts.contacts[i].point;
    out->normals[i] = gVolumeContacts.contacts[i].normal;
  }
  if (out->count) collSystem.floorPassHit = 1;
}
// The normal of the contact met first along its probe (the largest parameter).
xmathVector firstNormal(const ProbeContacts& c) {
  // Needs at least one contact, as entry 0 is read without a check; on equal parameters the
  // earlier contact stays.
  int32_t best = 0;
  for (int32_t i = 1; i < c.count; ++i)
    if (c.points[i].w > c.points[best].w) best = i;
  return c.normals[best];
}

bool namedLift(const LEVEL_OBJECT* carrier) {
  const char* name = carrier->sceneObject && carrier->sceneObject->model ? carrier->sceneObject->model->name : nullptr;
  return name && (std::strcmp(name, "LIFT_M3L2_O.mdl") == 0 || std::strcmp(name, "LIFT_BATTERY_O.mdl") == 0);
}

// On a lift the navigation triangle is dropped and flag 0x2000000 set. The snap and
// collisionPushAwayFromWalls read that flag together with floorContactObject to tell that the
// object stands on a lift.
void standOnFloor(LEVEL_OBJECT* o, LEVEL_OBJECT* carrier, float height) {
  if (isLift(carrier)) {
    o->floor = nullptr;
    o->flags |= 0x2000000;
  }
  heightSetObjectFloor(o, carrier, height);
}

// A single probe checks handrails and nothing else. Otherwise five probes ahead of the movement
// push the object out of walls, and a vertical one finds the floor.
float faceMethod(LEVEL_OBJECT* o, SCENE_OBJECT* mesh, LEVEL_OBJECT* carrier, int32_t floorMode, int32_t singleProbe) {
  SCENE_OBJECT* so = o->sceneObject;
  ROOM* meshRoom = roomGet(mesh->room);
  if (singleProbe) {
    const NAVI_MESH* nm = meshRoom ? naviRoomMesh(meshRoom) : nullptr;
    if (nm && !nm->handrails.empty())
      collisionHandrailChecks(o, meshRoom, nm->handrails.data(), int32_t(nm->handrails.size()));
    return 0.0f;
  }
  // A face-mesh object carries its faces in its collision definition; a room built of faces
  // keeps them in its navigation mesh, and the hero's own pass tests those.
  const COLLISION_DEF* def = mesh->model ? collisionDefFind(mesh->model) : nullptr;
  const FACE_SET* set = def && def->faces ? def->faces : nullptr;
  if (!set && meshRoom && meshRoom->sceneObject == mesh)
    if (const NAVI_MESH* nm = naviRoomMesh(meshRoom)) set = &nm->faces;
  // The tiny value is the one collisionFloorAndWalls gives for a method that is switched off, so a
  // mesh without faces can be told from a finished pass, which gives 0.
  if (!set) return 1e-07f;
  const xmathMatrix* placement = &building(mesh);

  const xmathVector pos = positionOf(so);
  const xmathVector m = movementOf(so);
  const float h = std::sqrt(m.x * m.x + m.z * m.z);
  if (h > 0) {
    // The frame turned to the direction of movement: z ahead, x a quarter to the right, y up.
    const float fx = m.x / h, fz = m.z / h;
    const xmathVector d{fx * 0.3f, 0, fz * 0.3f};
    float raise = 0;
    // Lifts the wall probes to the height in bounds[1] when that is above the object: with 2.0
    // there and the object at 1.5, raise is 0.5.
    if (so->bounds && (so->flags & 0x10000000) && !(o->stateFlags & 0x80)) raise = std::max(0.0f, so->bounds[1] - pos.y);
    static const float kPoints[5][3] = {
        {-0.3f, 0.008f, 0.32f}, {0.3f, 0.008f, 0.32f}, {0, 0.5f, 0.32f}, {0.3f, 0.5f, 0.32f}, {-0.3f, 0.5f, 0.32f}};
    for (const auto& lp : kPoints) {
      // The position is read again for each point, because the push for the previous one may have
      // moved the object.
      const xmathVector at = positionOf(so);
      const xmathVector p{at.x + lp[0] * fz + lp[2] * fx, at.y + raise + lp[1], at.z - lp[0] * fx + lp[2] * fz};
      const xmathVector q = sub(p, d);
      if (!collisionSegmentVsFaces(placement, 1, set, mesh->room, &p, &q, 0, 0)) continue;
      collisionPushAlongFace(so, &p, &q, 0);
      if (!react(o, carrier, floorMode, gCollisionHitNormal)) return 0.0f;
    }
  }
  const xmathVector at = positionOf(so);
  // The segment runs upwards because a one-sided hit needs its start behind the face. A floor
  // facing up is therefore met, and a ceiling facing down is not.
  const xmathVector low{at.x, o->topHeight - 3.5f, at.z}, high{at.x, o->topHeight + 1.0f, at.z};
  if (!collisionSegmentVsFaces(placement, 1, set, mesh->room, &low, &high, 0, 0)) return 0.0f;
  // The height is taken from the shared hit point before react runs, as the contact reaction could
  // make queries of its own.
  standOnFloor(o, carrier, gCollisionHitPoint.y);
  react(o, carrier, floorMode, gCollisionHitNormal);
  return 0.0f;
}

float volumeMethod(LEVEL_OBJECT* o, SCENE_OBJECT* mesh, SCENE_OBJECT* beyond, LEVEL_OBJECT* carrier, int32_t floorMode,
                   int32_t singleProbe, float radius, const float* heights, int32_t probes, float rise) {
  SCENE_OBJECT* so = o->sceneObject;
  ProbeContacts c;
  wallProbes(o, mesh, heights, probes, radius, singleProbe, &c);
  if (!c.count) {
    // The mesh beyond is tried just when the first mesh gave no wall contact, and its own level
    // object then takes the reaction.
    if (beyond) {
      wallProbes(o, beyond, heights, probes, radius, singleProbe, &c);
      if (c.count) {
        collisionPushOutOfPlanes(o, c.points, c.normals, c.ends, radius, c.count1, c.count - c.count1);
        if (!react(o, beyond->levelObject, floorMode, firstNormal(c))) return 0.0f;
      }
    }
  } else {
    collisionPushOutOfPlanes(o, c.points, c.normals, c.ends, radius, c.count1, c.count - c.count1);
    if (!react(o, carrier, floorMode, firstNormal(c))) return 0.0f;
  }
  if (floorMode == 0) return 0.0f;

  float step = radius;
  if (!singleProbe) {
    // Missions are compared by the low 16 bits, so 0x10002 counts as 2. In the cases below the
    // floor probe shrinks to a line, and step also drops out of the contact height.
    const uint32_t mission = gMission & 0xFFFF;
    if (mission == 2 || (mission == 1 && isLift(carrier)) || (mission == 3 && isLift(carrier) && namedLift(carrier)))
      step = 0;
  }
  const bool deep = floorMode == 2;
  const xmathVector pos = positionOf(so);
  float bottom = pos.y - (deep ? 10.0f : 3.5f);
  // A known floor shortens the probe: at height 5 with the floor at 4.9, the bottom rises from 1.5
  // to 4.7. If the mesh itself sank by 0.1 this frame, the lines below lower it to 4.6 so that the
  // floor is still reached.
  if (!deep && o->floorHeight != kNoFloor && o->floorHeight - 0.2f > bottom) bottom = o->floorHeight - 0.2f;
  const float meshDrop = movementOf(mesh).y;
  if (meshDrop < 0) bottom += meshDrop;
  const xmathVector top{pos.x, pos.y + 1.0f, pos.z};
  xmathVector end{pos.x, bottom, pos.z}, normal{0, 0, 0};
  testVolumes(singleProbe, &top, &end, mesh, &normal, step, 1);
  bool sunk = false;
  // A lift must be flatter than 60 degrees to be stood on, since the normal's y has to exceed 0.5;
  // elsewhere any upward-facing contact will do.
  const float slope = isLift(carrier) ? 0.5f : 0.0f;
  for (int32_t i = 0, n = contactCount(); i < n; ++i) {
    if (!(gVolumeContacts.contacts[i].normal.y > slope)) continue;
    const float height = gVolumeContacts.contacts[i].point.y - step;
    // Outside the snap, a floor must lie less than rise above baseHeight, so a high ledge is not
    // stepped onto. Several contacts can pass, and the last one recorded stays.
    if (!singleProbe && (deep || height - o->baseHeight < rise)) standOnFloor(o, carrier, height);
    // The surface is less than 0.1 below the object's origin, or above it. For the hero's single
    // probe that starts the slide.
    if (height > pos.y - 0.1f) sunk = true;
  }
  if (sunk && singleProbe && o == gPlayerLevelObject && !harekIsHidden()) collisionStartHandrailSlide(o);

  const xmathVector head0{pos.x, pos.y + 1.0f, pos.z};
  xmathVector head1{pos.x, pos.y + 2.0f, pos.z};
  testVolumes(singleProbe, &head0, &head1, mesh, &normal, radius, 1);
  if (!contactCount()) return 0.0f;
  const float lastHeight = translation(finished(so)).y;
  // The crush needs the hero to have stood within 0.1 of the floor last frame, so one who is in
  // the air gets the ordinary head contact instead. The state check keeps a collapse already under
  // way from being started again.
  if (o == gPlayerLevelObject && isLift(carrier) && liftIsCrushingDown(carrier) &&
      std::fabs(lastHeight - o->floorHeight) <= 0.1f && stateOf(o) != &harekCollapse) {
    o->health = 0;
    o->flags |= LOBJ_OUT_OF_PLAY;
    controlStateSet(o, &harekCollapse, 0);
    harekFailMissionAfter(2.0f);
    return 0.0f;
  }
  o->typeFlags |= 0x400000;
  react(o, carrier, floorMode, xmathVector{0, -1, 0});
  return 0.0f;
}
}  // namespace

float collisionFloorAndWalls(LEVEL_OBJECT* o, SCENE_OBJECT* mesh, SCENE_OBJECT* beyond, int32_t floorMode,
                             int32_t singleProbe) {
  if (!o || !o->sceneObject || !mesh) return 0.0f;
  SCENE_OBJECT* so = o->sceneObject;
  LEVEL_OBJECT* carrier = mesh->levelObject;
  // The highest step accepted is 0.3 plus both vertical movements: an object falling 0.1 on a lift
  // rising 0.05 may gain 0.45.
  const float rise = std::fabs(movementOf(so).y) + (carrier ? std::fabs(movementOf(mesh).y) : 0.0f) + 0.3f;
  // Mode 0 makes volumeMethod stop after the walls, so such an object never becomes a floor there.
  if ((o->flags & 0x10000000) && carrier && carrier->kind == 36) floorMode = 0;
  if (so->wearer) return 0.0f;
  const bool hidden = o == gPlayerLevelObject && harekIsHidden();
  const float radius = hidden ? o->radius + 0.1f : kProbeRadius;
  float heights[2] = {0.515f, 0};
  int32_t probes = 1;
  if (!singleProbe) {
    if (hidden) heights[0] = 0.75f;
    else heights[0] = 1.2f, heights[1] = 0.75f, probes = 2;
  }
  const bool volumes = mesh->model && (mesh->model->flags & 0x100);
  if (!(volumes ? gCollisionVolumeMethodOn : gCollisionFaceMethodOn)) return 1e-07f;
  if (volumes) return volumeMethod(o, mesh, beyond, carrier, floorMode, singleProbe, radius, heights, probes, rise);
  return faceMethod(o, mesh, carrier, floorMode, singleProbe);
}

// Each contact is judged against the movement from before any push, so one push does not change
// which walls count as run into. probeEnds is updated in the caller's array.
int32_t collisionPushOutOfPlanes(LEVEL_OBJECT* o, const xmathVector4* points, const xmathVector4* normals,
                                 xmathVector probeEnds[2], float, int32_t count1, int32_t count2) {
  if (!o || !o->sceneObject) return 0;
  SCENE_OBJECT* so = o->sceneObject;
  const xmathVector move = movementOf(so);
  int32_t pushed = 0;
  for (int32_t i = 0; i < count1 + count2; ++i) {
    xmathVector n = normals[i];
    if (n.y >= 1.0f) continue;  // a flat floor
    // The upward part is removed so that a slope pushes sideways and does not lift: (0.8, 0.6, 0)
    // becomes (1, 0, 0) once its length is restored. A downward part stays.
    n.y = std::min(n.y, 0.0f);
    const float len = length(n);
    if (!(len > 0)) continue;
    n = scale(n, 1.0f / len);
    if (dot(move, n) >= 0) continue;  // not run into
    const xmathVector& end = probeEnds[i < count1 ? 0 : 1];
    // Depth is how far the probe's end lies behind the plane: with normal (1, 0, 0), a contact at
    // x = 2.0 and the end at 1.9, it is 0.1 and the push 0.105.
    const float depth = dot(points[i], n) - dot(n, end);
    if (!(depth > 0)) continue;
    const xmathVector push = scale(n, depth + 0.005f);
    setPosition(so, add(positionOf(so), push));
    // Both ends follow the push, so a second contact on the same plane now has a negative depth
    // and does not push again.
    probeEnds[0] = add(probeEnds[0], push);
    probeEnds[1] = add(probeEnds[1], push);
    if (o == gPlayerLevelObject) collisionRecordHeroWallNormal(o, &n);
    o->stateFlags |= 0x100000;
    pushed = 1;
  }
  const xmathVector at = positionOf(so);
  collisionUpdateObjectRoom(o, &at);
  return pushed;
}

namespace {
// What a straight move hit first: the point and the normal turned towards the move's start.
bool firstMoveHit(const xmathVector& s, const xmathVector& e, ROOM* room, xmathVector* point, xmathVector* normal) {
  SCENE_OBJECT* mesh = room ? room->sceneObject : nullptr;
  if (!mesh) return false;
  if (mesh->model && (mesh->model->flags & 0x100)) {
    xmathVector clipped = e;
    if (!volumeTestModel(&s, &clipped, mesh, normal, 0, 0)) return false;
    *point = clipped;
    return true;
  }
  const NAVI_MESH* nm = naviRoomMesh(room);
  // Measured from the end so the hit kept is the one nearest the start; either side stops it.
  if (!nm || !collisionSegmentVsFaces(&mesh->placement[gPrevMatrixBuffer & 1], 0, &nm->faces, room->id, &e, &s, 1, 1))
    return false;
  *point = gCollisionHitPoint, *normal = gCollisionHitNormal;
  return true;
}
// The push that takes the end back onto the plane of the hit, in x and z.
xmathVector pushBack(const xmathVector& s, const xmathVector& e, const xmathVector& point, xmathVector n) {
  // A two-sided hit may bring a normal that faces away from the start, so it is turned first. With
  // normal (1, 0, 0), the hit at x = 0 and the end at x = -0.3, the push is 0.3 along x.
  if (dot(n, sub(s, point)) < 0) n = scale(n, -1);
  const float past = dot(sub(point, e), n);
  return past > 0 ? xmathVector{n.x * past, 0, n.z * past} : xmathVector{0, 0, 0};
}
bool solidFor(const LEVEL_OBJECT* o, const LEVEL_OBJECT* mover) {
  return o && o != mover && o->sceneObject && o->sceneObject->model && !o->withoutCollision &&
         levelObjectCanCollide(o) && !(mover && levelObjectIsCarriedBy(o, mover));
}
}  // namespace

// Works out a push without moving anything. The pushes of the room's mesh and of each object hit
// are added up, and push is written as zero when nothing is hit. Linked rooms add their objects
// but not their meshes.
int32_t collisionGetPushOut(LEVEL_OBJECT* lo, const xmathVector* start, const xmathVector* target, int32_t roomId,
                            xmathVector* push, int32_t objects, float height) {
  if (!start || !target) return 0;
  const xmathVector s{start->x, start->y + height, start->z}, e{target->x, target->y + height, target->z};
  xmathVector total{0, 0, 0};
  int32_t hit = 0;
  ROOM* room = roomGet(roomId);
  xmathVector point, normal;
  if (firstMoveHit(s, e, room, &point, &normal)) {
    hit = 1;
    total = add(total, pushBack(s, e, point, normal));
  }
  if (objects && room) {
    auto testRoom = [&](const ROOM* r) {
      for (int32_t i = 0; r && i < r->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
        LEVEL_OBJECT* o = r->objects[i];
        if (!solidFor(o, lo)) continue;
        // Volumes are cut at the first piece entered from the start. Boxes are clipped from the
        // end towards the start, which leaves the point on the start's side; a start inside a
        // box (answer 2) is no move into it.
        const COLLISION_DEF* d = collisionDefFind(o->sceneObject->model);
        const bool volumes = d && (d->type == 1 || d->type == 4);
        if (collisionSegmentVsObject(volumes ? &s : &e, volumes ? &e : &s, o, &point, &normal, 0) != 1) continue;
        hit = 1;
        total = add(total, pushBack(s, e, point, normal));
      }
    };
    testRoom(room);
    for (int32_t k = 0; k < room->linkedCount && k < ROOM_MAX_LINKED; ++k) testRoom(roomGet(room->linked[k]));
  }
  if (push) *push = total;
  return hit;
}

// Relies on the hit point and normal left by the last face test. The distance from the start back
// to the face is projected onto the normal: 0.2 met head on gives 0.2, and at 60 degrees 0.1.
float collisionPushAlongFace(SCENE_OBJECT* so, const xmathVector* start, const xmathVector* end, int32_t withHeight) {
  if (!so || !start || !end) return 0.0f;
  xmathVector dir = sub(*end, *start);
  const float len = length(dir);
  if (!(len > 0)) return 0.0f;
  dir = scale(dir, 1.0f / len);
  const float k = length(sub(*start, gCollisionHitPoint)) * dot(dir, gCollisionHitNormal);
  if (k == 0 || !std::isfinite(k)) return 0.0f;
  // A push without movement this frame has nothing to be measured against.
  const float moved = length(movementOf(so));
  xmathVector p = positionOf(so);
  p.x += k * gCollisionHitNormal.x;
  p.z += k * gCollisionHitNormal.z;
  if (withHeight) p.y += k * gCollisionHitNormal.y;
  setPosition(so, p);
  return moved > 0 ? k / moved : 0.0f;
}

bool collisionGetAnimMoveDirection(LEVEL_OBJECT* o, xmathVector* out) {
  if (!o || !o->sceneObject || !out) return false;
  xmathVector sum{0, 0, 0};
  for (ANIM_INSTANCE* a = o->sceneObject->animations; a; a = a->next) {
    if (a->kind != 0 || !a->animation || !a->animation->body) continue;
    // The size is checked before the duration and motion are read, so a record too short to hold
    // them is skipped.
    if (a->animation->size < ANIM_OFF_TOTAL_MOTION + 12 || a->animation->size < ANIM_OFF_DURATION + 4) continue;
    const float duration = animDuration(a->animation);
    if (!(duration > 0)) continue;
    xmathVector motion;
    animTotalMotion(a->animation, &motion, nullptr);
    if (a->flags & ANIM_MIRRORED) motion.x = -motion.x;
    // Dividing by the duration turns each motion into a speed before weighting: 2 units in 0.5
    // seconds at weight 0.5 adds 2.
    sum = add(sum, scale(motion, a->weight / duration));
  }
  const float len = length(sum);
  if (!(len > 0) || !std::isfinite(len)) {
    *out = {0, 0, 0};
    return false;
  }
  sum = scale(sum, 1.0f / len);
  xmathTransformDirection(&finished(o->sceneObject), &sum, out);
  // A direction that is purely vertical is written out but answered with false, since it gives the
  // wall probes no way to go.
  return !(out->x == 0 && out->z == 0);
}

void collisionPushAwayFromWalls(LEVEL_OBJECT* o, float radius) {
  if (!o || !o->sceneObject) return;
  SCENE_OBJECT* so = o->sceneObject;
  const xmathVector pos = positionOf(so);
  xmathVector p{pos.x, pos.y + 0.75f, pos.z};
  const int32_t probeRoom = collisionGetRoomAfterMove(&pos, &p, so->room);
  LEVEL_OBJECT* lift = (o->flags & 0x2000000) && isLift(o->floorContactObject) ? o->floorContactObject : nullptr;
  SCENE_OBJECT* mesh = lift ? lift->sceneObject : nullptr;
  if (!lift) {
    ROOM* room = roomGet(probeRoom);
    mesh = room ? room->sceneObject : nullptr;
  }
  if (!mesh) return;
  const float heading = o->ai ? o->ai->heading : 0.0f;
  for (int32_t k = 0; k < 16; ++k) {
    // 0.3926991 is a sixteenth of a full turn, 22.5 degrees, so the probes go once round, starting
    // at the heading. Each hit shifts p, and later directions are tested from there.
    const float theta = heading + float(k) * 0.3926991f;
    const xmathVector dir{std::sin(theta), 0, -std::cos(theta)};
    const xmathVector end = add(p, scale(dir, radius));
    xmathVector clipped = end, normal{0, 0, 0};
    const int32_t hit = lift ? volumeTestModel(&p, &clipped, mesh, &normal, 0, 0) : volumeTestHull(&p, &clipped, mesh, &normal, 0, 0);
    if (!hit) continue;
    const xmathVector v = sub(clipped, end);
    if (dot(v, normal) > 0 && dot(v, dir) < 0) p = add(p, v);
  }
  const float dx = p.x - pos.x, dz = p.z - pos.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (!(d > 0)) return;
  // p gives just the direction of the way out; the step is a tenth of the radius, so radius 0.5
  // moves the object 0.05 however deep it was.
  setPosition(so, {pos.x + 0.1f * radius * dx / d, pos.y, pos.z + 0.1f * radius * dz / d});
}

void collisionSnapCharacterToFloorOrLift(LEVEL_OBJECT* o, float maxDistance) {
  if (outOfCollision(o) || !o->sceneObject) return;
  SCENE_OBJECT* so = o->sceneObject;
  const xmathVector pos = positionOf(so);
  float best = -99999.0f;
  if (o->floor) {
    const float h = naviGetTriangleHeight(o->floor, &pos);
    if (h >= -99999.0f) best = h;
  }
  heightSetObjectFloor(o, nullptr, kNoFloor);
  // Flag and floor are cleared first, so that after each probe below they show a lift found now
  // and not one from an earlier frame.
  o->flags &= ~0x2000000u;
  ASSERT(so->room != -1, "Room ID of -1 passed to collisionSnapCharacterToFloorOrLift");
  ROOM* room = roomGet(so->room);
  if (room) {
    // Index -1 stands for the object's own room, and the linked rooms follow.
    for (int32_t r = -1; r < room->linkedCount; ++r) {
      ROOM* in = r < 0 ? room : roomGet(room->linked[r]);
      if (!in) continue;
      for (int32_t i = 0; i < in->objectCount; ++i) {
        LEVEL_OBJECT* lift = in->objects[i];
        if (!isLift(lift) || outOfCollision(lift) || !lift->sceneObject || lift == o) continue;
        collisionFloorAndWalls(o, lift->sceneObject, nullptr, 2, 0);
        // The highest surface wins, and a lift level with the navigation floor is preferred.
        // Comparing the contact object matters because the flag stays set from an earlier lift.
        if ((o->flags & 0x2000000) && o->floorContactObject == lift && o->floorContactHeight >= best)
          best = o->floorContactHeight;
      }
    }
  }
  // Nothing was found, or it is too far: with maxDistance 2, an object at 3 is not moved to a
  // floor at 0.5.
  if (best == -99999.0f || !(std::fabs(best - pos.y) <= maxDistance)) return;
  const xmathVector target{pos.x, best, pos.z};
  levelObjectTeleport(o, collisionGetRoomAfterMove(&pos, &target, so->room), &target);
}

void collisionStartHandrailSlide(LEVEL_OBJECT* hero) {
  if (!hero || !hero->sceneObject) return;
  SCENE_OBJECT* so = hero->sceneObject;
  if (movementOf(so).y > 0) return;
  // The direction is searched for at most six times a second; calls in between keep the last one
  // and just renew the slide time.
  if (gWorldTime - collSystem.handrailSearchTime > 1.0f / 6.0f) {
    const xmathVector pos = positionOf(so);
    const xmathVector c{pos.x, pos.y - 0.3f, pos.z};
    ROOM* room = roomGet(so->room);
    SCENE_OBJECT* hull = room ? room->sceneObject : nullptr;
    float closest = 10000.0f, angle = 0;
    bool found = false;
    // Eight lines at steps of 22.5 degrees cover the full circle, as each is probed from both
    // ends. The gap between the two hits is the hull's thickness along that line, and the thinnest
    // line gives the way across it.
    for (int32_t k = 0; k < 8 && hull; ++k) {
      const float theta = float(k) * kPi / 8.0f;
      const xmathVector u{std::sin(theta) * 0.5f, 0, -std::cos(theta) * 0.5f};
      const xmathVector a = add(c, u), b = sub(c, u);
      xmathVector hitA = b, hitB = a, normal{0, 0, 0};
      if (!volumeTestHull(&a, &hitA, hull, &normal, 0, 0)) continue;
      if (!volumeTestHull(&b, &hitB, hull, &normal, 0, 0)) continue;
      const float gap = length(sub(hitA, hitB));
      if (!(gap < closest)) continue;
      closest = gap;
      angle = theta;
      // theta points towards a. If the surface on that side is as far or farther, half a turn is
      // added so the slide leaves by the nearer side.
      if (length(sub(hitA, c)) >= length(sub(hitB, c))) angle += kPi;
      found = true;
    }
    if (!found) angle = 3.0f * kPi - (hero->ai ? hero->ai->heading : 0.0f);
    collSystem.handrailSlideDirection = {std::sin(angle), 0, -std::cos(angle)};
    collSystem.handrailSearchTime = gWorldTime;
  }
  collSystem.handrailSlideTime = 0.05f;
}

void collisionApplyHandrailSlide(LEVEL_OBJECT* hero) {
  ASSERT(hero && hero == gPlayerLevelObject, "Handrail slide works only for ravvik (player)!");
  if (!hero || !hero->ai || !(collSystem.handrailSlideTime > 0)) return;
  // The velocity grows by 10 per second: a frame of 0.01 adds 0.1, so the 0.05 seconds of one
  // start give about 0.5. A frame longer than the time left still adds its full share before the
  // timer stops at 0.
  const float k = gFrameTime * 10.0f;
  hero->ai->velocity[0] += collSystem.handrailSlideDirection.x * k;
  hero->ai->velocity[1] += collSystem.handrailSlideDirection.y * k;
  hero->ai->velocity[2] += collSystem.handrailSlideDirection.z * k;
  collSystem.handrailSlideTime = std::max(0.0f, collSystem.handrailSlideTime - gFrameTime);
}
