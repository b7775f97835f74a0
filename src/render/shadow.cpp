// Shadow projectors: their records and lists (rooms' and scenes'), the buffer owners projectors
// at one position share, the choice of the projector that casts for a camera with its blend-over,
// the projector's view, the caster pass that records the casters into the shadow buffer, and the
// test of which objects receive the shadow.
#include "render/shadow.h"

#include <cmath>
#include <new>

#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "core/profile.h"
#include "pc/pcdraw.h"
#include "pc/pcrendstate.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/lightneeds.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadowbuffer.h"
#include "render/world.h"
#include "render/xbrendlist.h"

// One doubly linked list per room, chained through next and prev. A projector with a negative room
// hangs on its scene's own list instead, so a search for projectors may have to cover both kinds.
SHADOW* gRoomShadowLists[SHADOW_ROOM_LISTS] = {};
// Does not own the projector: it lies in one of the lists as well, and shadowDestroy clears this
// pointer when that projector goes.
SHADOW* gSpotlight = nullptr;

namespace {
constexpr uint32_t kModelOutdoors = 0x1000;  // the room's model lets the search light fall

// Reads room and scene, so both must be set before the first call and must not change while the
// projector is linked, or it would be unlinked from the wrong list.
SHADOW** listHead(SHADOW* s) { return s->room < 0 ? &s->scene->shadows : &gRoomShadowLists[s->room]; }

xmathVector normalised(const xmathVector& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated test so that a NaN length is caught along with zero; the vector then
  // comes back unchanged instead of being divided. For example, (3, 0, 4) has length 5 and gives
  // (0.6, 0, 0.8).
  if (!(len > 0.0f)) return v;
  return {v.x / len, v.y / len, v.z / len};
}
xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

xmathVector playerPosition() {
  // The translation is in elements 12 to 14 of the current matrix buffer. Callers check
  // gPlayerSceneObject first, as it is not tested here.
  const float* m = gPlayerSceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
// The height of the centre of the player's bounds (its position's height without bounds).
float playerCentreHeight() {
  const SCENE_OBJECT* p = gPlayerSceneObject;
  if (p->bounds) return (p->bounds[1] + p->bounds[5]) * 0.5f;
  return playerPosition().y;
}

const ROOM* roomRecord(int32_t room) {
  if (room < 0 || room >= gRoomCount || !gRoomTable) return nullptr;
  return gRoomTable[room];
}

// Whether the room's list holds a projector sharing the buffer owner of p.
bool roomSharesOwner(int32_t room, const SHADOW* p) {
  if (room < 0 || room >= SHADOW_ROOM_LISTS) return false;
  // Compares buffer owners, not projectors, so separate records at one position, each in its own
  // room's list, count as the same light.
  for (const SHADOW* s = gRoomShadowLists[room]; s; s = s->next)
    if (s->shareOwner == p->shareOwner) return true;
  return false;
}

xmathVector placed(const xmathMatrix* m, const xmathVector& p) {
  xmathVector out{};
  xmathTransformPoint(m, &p, &out);
  return out;
}

WORLD_SPHERE modelSphere(const MODEL* m) {
  const xmathVector c = modelSphereCentre(m);
  return {c.x, c.y, c.z, modelSphereRadius(m)};
}

constexpr uint32_t kLevelObjectNoShadow = 0x80;  // of the level object's second flag word
}  // namespace

// Only resets the heads and frees nothing; lists that still hold projectors have to be emptied
// with shadowDestroyAllRoomShadows first.
void shadowInit() {
  for (SHADOW*& head : gRoomShadowLists) head = nullptr;
  gSpotlight = nullptr;
}

SHADOW* shadowCreate(SCENE* scene, int32_t, uint32_t, int32_t room) {
  if (!scene) return nullptr;
  // Only the rooms that have lists hold projectors; any other id puts it in the scene's list.
  if (room >= SHADOW_ROOM_LISTS || room < -1) room = -1;
  SHADOW* s = new SHADOW();
  // Room and scene come before listHead, which picks the list from them.
  s->room = int16_t(room);
  s->scene = scene;
  s->shareOwner = s;
  SHADOW** head = listHead(s);
  // Inserted at the front, so the newest projector is met first in a walk.
  s->next = *head;
  if (*head) (*head)->prev = s;
  *head = s;
  return s;
}

// Returns the projector that followed s, read before the delete, so a caller can destroy while
// walking a list.
SHADOW* shadowDestroy(SHADOW* s) {
  if (!s) return nullptr;
  SHADOW* next = s->next;
  shadowFreeBuffer(s);
  SHADOW** head = listHead(s);
  if (s->prev) s->prev->next = s->next;
  else if (*head == s) *head = s->next;
  if (s->next) s->next->prev = s->prev;
  if (gSpotlight == s) gSpotlight = nullptr;
  // Cameras that show s move on to its list neighbour, or to null at the end of the list, so that
  // they do not keep a pointer to freed memory.
  for (SCENE* scene = gSceneList; scene; scene = scene->next)
    for (CAMERA* c = scene->cameras; c; c = c->next)
      if (c->shadow == s) c->shadow = next;
  // Projectors that shared its buffer own their own again.
  for (SHADOW* o : gRoomShadowLists)
    for (; o; o = o->next)
      if (o->shareOwner == s) o->shareOwner = o;
  // Each former sharer becomes its own owner, so two that shared through s no longer share with
  // each other until shadowSetPosition matches them again.
  for (SHADOW* o = s->scene ? s->scene->shadows : nullptr; o; o = o->next)
    if (o->shareOwner == s) o->shareOwner = o;
  delete s;
  return next;
}

SHADOW* shadowFree(SHADOW* s) { return shadowDestroy(s); }

void shadowDestroyRoomShadows(int32_t room) {
  if (room < 0 || room >= SHADOW_ROOM_LISTS) return;
  // The loop has no step of its own: shadowDestroy hands back the next projector.
  for (SHADOW* s = gRoomShadowLists[room]; s;) s = shadowDestroy(s);
}

void shadowDestroyAllRoomShadows() {
  for (int32_t r = 0; r < SHADOW_ROOM_LISTS; ++r) shadowDestroyRoomShadows(r);
}

void shadowSetPosition(SHADOW* s, float x, float y, float z) {
  s->position = {x, y, z};
  s->flags |= SHADOW_CHANGED;
  // The projector takes the share owner of another projector at exactly this position (the last
  // one found), else it owns its buffer itself; the others keep theirs. A projector that moves
  // away from the ones it shared with so owns its buffer again.
  s->shareOwner = s;
  // Takes the other's shareOwner and not the other itself, which keeps the links one step deep:
  // with B sharing A's buffer, a C placed there gets A, whichever of the two is found last.
  // Positions must be equal bit for bit in value; there is no tolerance.
  auto share = [&](SHADOW* list) {
    for (SHADOW* o = list; o; o = o->next)
      if (o != s && o->position.x == x && o->position.y == y && o->position.z == z) s->shareOwner = o->shareOwner;
  };
  if (s->room < 0) {
    share(s->scene->shadows);
    return;
  }
  const int32_t rooms = gRoomCount < SHADOW_ROOM_LISTS ? gRoomCount : SHADOW_ROOM_LISTS;
  for (int32_t i = 0; i < rooms; ++i) share(gRoomShadowLists[i]);
  // Its own room's list is searched even when the room table is not built yet.
  if (s->room >= rooms) share(gRoomShadowLists[s->room]);
}

void shadowSetDirection(SHADOW* s, float x, float y, float z) {
  s->direction = normalised({x, y, z});
  s->flags |= SHADOW_CHANGED;
}

// Leaves SHADOW_CHANGED alone, because the shade plays no part in shadowSetupView.
void shadowSetField8(SHADOW* s, float value) { s->shade = value; }

void shadowSetRange(SHADOW* s, float range) {
  s->range = range;
  s->flags |= SHADOW_CHANGED;
}

void shadowSetFieldOfView(SHADOW* s, float degrees) {
  // The player modes keep their fixed cotangent of 0.3, so an angle set afterwards is ignored.
  if (s->flags & SHADOW_PLAYER_MODES) return;
  s->fieldOfView = degrees;
  // Degrees times pi / 360 is half the angle in radians: 90 degrees gives the cotangent of 45,
  // which is 1, and 60 gives about 1.73. The angle must lie above 0 and below 180.
  s->cotangent = 1.0f / std::tan(degrees * 3.14159265f / 360.0f);
  s->flags |= SHADOW_CHANGED;
}

void shadowSetFollowPlayer(SHADOW* s) {
  s->flags |= SHADOW_FOLLOW_PLAYER | SHADOW_CHANGED;
  // A cotangent of 0.3 is a half angle of about 73 degrees, a very wide cone.
  s->cotangent = 0.3f;
}

void shadowSetAimAtPlayer(SHADOW* s) {
  s->flags |= SHADOW_AIM_AT_PLAYER | SHADOW_CHANGED;
  s->cotangent = 0.3f;
}

// Only the flag changes here; the casting pass uses the common gShadowBuffer, and shadowReceive
// refuses a projector without this flag.
void shadowAllocBuffer(SHADOW* s) { s->flags |= SHADOW_BUFFER_ALLOCATED; }
void shadowFreeBuffer(SHADOW* s) { s->flags &= uint16_t(~SHADOW_BUFFER_ALLOCATED); }

SHADOW* shadowChooseForCamera(CAMERA* camera) {
  if (gSpotlight && gSpotlight->scene == camera->scene) {
    const SCENE_OBJECT* eye = gCurrentCamera ? gCurrentCamera->object : nullptr;
    const ROOM* room = eye ? roomRecord(eye->room) : nullptr;
    const MODEL* m = room && room->sceneObject ? room->sceneObject->model : nullptr;
    // The spotlight wins unless the current camera's object is in a known room whose model lacks
    // the outdoors flag. Whatever is missing on the way to that answer counts in the spotlight's
    // favour.
    if (!gCurrentCamera || !eye || eye->room < 0 || !room || !m || (m->flags & kModelOutdoors)) return gSpotlight;
  }
  SHADOW* list = nullptr;
  xmathVector ref{0, 0, 0};
  // In the game scene the player's room and position decide, not the camera's; other scenes use
  // their own list and the camera's position.
  if (camera->scene && camera->scene == lighthooks::gameScene()) {
    if (!gPlayerSceneObject) return nullptr;
    const int32_t room = gPlayerSceneObject->room;
    // A player in no room stands under no projector.
    if (room < 0 || room >= SHADOW_ROOM_LISTS) return nullptr;
    list = gRoomShadowLists[room];
    ref = playerPosition();
  } else {
    list = camera->scene ? camera->scene->shadows : nullptr;
    if (camera->object) ref = *cameraGetPosition(camera);
  }
  // With no projector or just one there is nothing to compare, so the distance is not looked at.
  if (!list || !list->next) return list;
  SHADOW* best = nullptr;
  float bestDistance = 0.0f;
  for (SHADOW* s = list; s; s = s->next) {
    const float dx = s->position.x - ref.x, dy = s->position.y - ref.y, dz = s->position.z - ref.z;
    const float d = dx * dx + dy * dy + dz * dz;
    // Squared distances order the same way as real ones and save the root. The first entry is
    // taken through !best, and a tie keeps the earlier one.
    if (!best || d < bestDistance) best = s, bestDistance = d;
  }
  return best;
}

void shadowBlendOver(CAMERA* camera, SHADOW* candidate) {
  if (camera->flags & CAMERA_SHADOW_AT_ONCE) {
    camera->shadow = candidate;
    camera->shadowFade = 1.0f;
    return;
  }
  // Owners are compared, so a candidate that shares the present buffer causes no fade, and the
  // camera keeps the projector it has.
  const SHADOW* ownerEffective = camera->shadow ? camera->shadow->shareOwner : nullptr;
  const SHADOW* ownerCandidate = candidate ? candidate->shareOwner : nullptr;
  if (ownerEffective != ownerCandidate) {
    // The old shadow fades out before the new one replaces it: with gFrameTime at 0.02 the fade
    // drops by 0.1 a frame. The swap waits until the value falls below 0; from the next call the
    // owners match and the fade climbs back to 1. A candidate that returns to the old owner midway
    // just reverses the fade.
    camera->shadowFade -= 5.0f * gFrameTime;
    if (camera->shadowFade < 0.0f) {
      camera->shadowFade = 0.0f;
      camera->shadow = candidate;
    }
  } else if (camera->shadow) {
    camera->shadowFade += 5.0f * gFrameTime;
    if (camera->shadowFade > 1.0f) camera->shadowFade = 1.0f;
  }
}

void shadowSetupView(SHADOW* s, CAMERA* camera) {
  xmathVector d = s->direction;
  // Aiming replaces the stored direction with the line from the projector to the centre of the
  // player; the stored one is not changed.
  if ((s->flags & SHADOW_AIM_AT_PLAYER) && gPlayerSceneObject) {
    const xmathVector p = playerPosition();
    d = {p.x - s->position.x, playerCentreHeight() - s->position.y, p.z - s->position.z};
  }
  d = normalised(d);
  // The helper axis must not be parallel to d, or the cross product would vanish. Looking straight
  // down, d = (0, -1, 0) picks the x axis, which gives side (0, 0, 1) and up (1, 0, 0).
  const xmathVector a = std::fabs(d.x) > 0.5f ? xmathVector{0, 1, 0} : xmathVector{1, 0, 0};
  const xmathVector side = normalised(cross(d, a));
  const xmathVector up = normalised(cross(side, d));
  xmathVector origin = s->position;
  if ((s->flags & SHADOW_PLAYER_MODES) && gPlayerSceneObject) {
    const xmathVector p = playerPosition();
    // In the player modes the view starts 20 units back from the player's centre along d, wherever
    // the projector itself stands; straight down, that is 20 units above him.
    origin = {p.x - d.x * 20.0f, playerCentreHeight() - d.y * 20.0f, p.z - d.z * 20.0f};
  }
  xmathMatrix placement{{side.x, side.y, side.z, 0, up.x, up.y, up.z, 0, d.x, d.y, d.z, 0, origin.x, origin.y, origin.z, 1}};
  // The matrix built above places the projector in the world; its inverse takes world points into
  // the projector's space, where z is the distance along d.
  xmathInverseMatrixQuick(&placement, &camera->shadowView);
}

int32_t shadowTestCaster(SHADOW* s, CAMERA* camera, const WORLD_SPHERE* sphere, const xmathMatrix* matrix,
                         float* depthOut) {
  // This path relies on the matrices the caller has pushed with worldPushFrustrumClipMatrices; the
  // path below works from camera->shadowView alone.
  if (!(s->flags & SHADOW_FOLLOW_PLAYER)) return worldTestSphere(sphere, matrix, depthOut, s->cotangent);
  xmathVector c{sphere->x, sphere->y, sphere->z};
  // A null matrix means the sphere is already in world space.
  if (matrix) c = placed(matrix, c);
  c = placed(&camera->shadowView, c);
  if (depthOut) *depthOut = c.z;
  const float reach = sphere->r + 4.0f;
  // Tests against a cylinder of radius 4 around the view axis. A sphere of radius 1 reaches 5:
  // with its centre at (3, 4) it passes, as 25 is not less than 25, and at (4, 4) it fails against
  // 32.
  if (reach * reach < c.x * c.x + c.y * c.y) return 0;
  // Depth goes by the sphere's centre without its radius. The player's centre lies at z 20 in this
  // mode, so a shorter range would leave him out.
  if (c.z < 0.0f || c.z > s->range) return 0;
  return 1;
}

void shadowCastingPass(SCENE* scene, CAMERA* camera) {
  if (gShadowDetail != 2) return;
  if (!gShadowsSwitch) {
    camera->shadow = nullptr;
    return;
  }
  const uint32_t b = gGamePaused ? 0 : (gPrevMatrixBuffer & 1);
  // A camera flagged for no shadow gets a null candidate, so its present shadow fades out through
  // shadowBlendOver unless the camera switches at once.
  SHADOW* candidate = (camera->flags & CAMERA_NO_SHADOW) ? nullptr : shadowChooseForCamera(camera);
  shadowBlendOver(camera, candidate);
  SHADOW* p = camera->shadow;
  if (!p) return;
  // The player moves without touching the projector's flags, so the view is marked as changed on
  // each pass.
  if (p->flags & SHADOW_PLAYER_MODES) {
    p->cotangent = 0.3f;
    p->flags |= SHADOW_CHANGED | SHADOW_CAST;
  }
  if (p->flags & SHADOW_CHANGED) {
    shadowSetupView(p, camera);
    p->flags &= uint16_t(~SHADOW_CHANGED);
  }
  p->flags |= SHADOW_CAST;
  if (!(p->flags & SHADOW_BUFFER_ALLOCATED)) shadowAllocBuffer(p);

  // Each camera's shadow camera lives in the frame's heap, so the casting start of every camera
  // of the frame finds its own matrices when the list runs.
  void* block = render_list_heap_alloc(sizeof(SHADOW_CAMERA), alignof(SHADOW_CAMERA) < 16 ? 16 : alignof(SHADOW_CAMERA),
                                      nullptr);
  // Leaves before the push below, so pushes and pops stay balanced.
  if (!block) return;
  SHADOW_CAMERA* matrices = new (block) SHADOW_CAMERA{};
  // From here the sphere tests look through the projector; the pop after the loop restores the
  // former matrices, so an early return in between would break later tests.
  worldPushFrustrumClipMatrices(&camera->shadowView, &camera->frame[b].worldToScreen, &camera->frame[b].worldToClip,
                                &camera->frame[b].worldToVolume);
  xbox_shadow_setup_matrices(matrices, camera, &gShadowBuffer);
  render_list_add<&xbox_shadow_casting_start>(camera, static_cast<const SHADOW_CAMERA*>(matrices));
  const xmathVector4 black{0, 0, 0, 128};
  xbox_set_object_colour(&black);

  const bool game = scene && scene == lighthooks::gameScene();
  const bool follow = (p->flags & SHADOW_FOLLOW_PLAYER) != 0;
  for (SCENE_OBJECT* o = scene ? scene->objects : nullptr; o; o = o->next) {
    constexpr uint32_t kTested = OBJECT_SHADOW | OBJECT_RECEIVES_SHADOWS | OBJECT_LIVE | OBJECT_DYING | OBJECT_DEAD;
    // An object must be live and cast a shadow, with none of the other three flags set: one that
    // receives shadows is therefore not a caster.
    if ((o->flags & kTested) != (OBJECT_SHADOW | OBJECT_LIVE)) continue;
    MODEL* m = o->model;
    if (!m || !m->shadow) continue;
    const WORLD_SPHERE sphere = modelSphere(m);
    if (game) {
      // A posed object is tested with its first bone's matrix, and one without bone matrices with
      // its placement.
      const xmathMatrix* first = o->boneMatrices[b] ? &o->boneMatrices[b][0] : &o->placement[b];
      float depth = 0;
      if (!shadowTestCaster(p, camera, &sphere, first, &depth)) continue;
      // Keeps a projector from casting objects of rooms it does not belong to. The spotlight and
      // objects in no room are exempt.
      if (p != gSpotlight && o->room >= 0 && !roomSharesOwner(o->room, p)) continue;
    }
    if (o->levelObject && (lighthooks::levelObjectFlags2(o->levelObject) & kLevelObjectNoShadow)) continue;
    if (!o->seenByCameras) {
      // An object no camera sees has not been posed this frame; it is posed for its shadow.
      o->seenByCameras = 1;
      objectCalculateBoneMatrices(o);
      // Put back to 0 so that the object is not taken for a visible one afterwards.
      o->seenByCameras = 0;
    }
    const xmathVector centre = placed(&o->placement[b], {sphere.x, sphere.y, sphere.z});
    // The range is checked only for game objects under a projector that does not follow the
    // player; the others are recorded without it.
    if (follow || !game || xmathSpheresOverlap(&centre, sphere.r, &p->position, p->range)) {
      // The three records run in this order: matrices and lights have to be in place before the
      // shadow model is drawn.
      render_list_add<&rend_set_object_matrices>(o, m, m->shadow, int32_t(0));
      render_list_add<&rend_set_lights>(int32_t(0), int32_t(1), 0u, 0u);
      render_list_add<&rend_draw_opaque_lod>(m->shadow, 0xFFFFFFFFu);
    }
  }
  worldPopFrustrumClipMatrices();
  render_list_add<&xbox_shadow_casting_end>();
}

int32_t shadowReceive(SCENE* scene, SCENE_OBJECT* o, CAMERA* camera) {
  const bool game = scene && scene == lighthooks::gameScene();
  if (game && !gPreviewMode && o->room >= 0) {
    // An object of the game scene in no room is not held back by a room's visibility.
    const ROOM* room = roomRecord(o->room);
    // The room must have been seen by this very camera, as tested by its view bit; a room without
    // a record or scene object also means no shadow.
    if (!room || !room->sceneObject || !(room->sceneObject->seenByCameras & camera->viewBit)) return 0;
  }
  if (!o->model || !gShadowsSwitch) return 0;
  ProfileScope timed(profileFindSlot("Shadow select"));
  const SHADOW* p = camera->shadow;
  constexpr uint16_t kReady = SHADOW_ENABLED | SHADOW_CAST | SHADOW_BUFFER_ALLOCATED;
  // All three flags are required; SHADOW_CAST is set by shadowCastingPass, which must therefore
  // have run for the projector before anything can receive from it.
  if (!p || (p->flags & kReady) != kReady) return 0;
  if (!(p->flags & SHADOW_FOLLOW_PLAYER) && game && p != gSpotlight && o->room >= 0 && !roomSharesOwner(o->room, p))
    return 0;
  const uint32_t b = gPrevMatrixBuffer & 1;
  // Uses the view the casting pass left in the camera, so receivers are tested against the
  // projection the casters were drawn with.
  worldPushFrustrumClipMatrices(&camera->shadowView, &camera->frame[b].worldToScreen, &camera->frame[b].worldToClip,
                                &camera->frame[b].worldToVolume);
  const WORLD_SPHERE sphere = modelSphere(o->model);
  float depth = 0;
  const int32_t inside = worldTestSphere(&sphere, &o->placement[b], &depth, p->cotangent);
  // Popped before the result is looked at, so both answers leave the matrices as they were.
  worldPopFrustrumClipMatrices();
  return inside != 0 ? 1 : 0;
}
