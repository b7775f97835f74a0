// Shadow projectors: their records and lists (rooms' and scenes'), the buffer owners projectors
// at one position share, the choice of the projector that casts for a camera with its blend-over,
// and the projector's view.
#include "render/shadow.h"

#include <cmath>

#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

SHADOW* gRoomShadowLists[SHADOW_ROOM_LISTS] = {};
SHADOW* gSpotlight = nullptr;

namespace {
constexpr uint32_t kModelOutdoors = 0x1000;  // the room's model lets the search light fall

SHADOW** listHead(SHADOW* s) { return s->room < 0 ? &s->scene->shadows : &gRoomShadowLists[s->room]; }

xmathVector normalised(const xmathVector& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 0.0f)) return v;
  return {v.x / len, v.y / len, v.z / len};
}
xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

xmathVector playerPosition() {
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
}  // namespace

void shadowInit() {
  for (SHADOW*& head : gRoomShadowLists) head = nullptr;
  gSpotlight = nullptr;
}

SHADOW* shadowCreate(SCENE* scene, int32_t, uint32_t, int32_t room) {
  if (!scene) return nullptr;
  // Only the rooms that have lists hold projectors; any other id puts it in the scene's list.
  if (room >= SHADOW_ROOM_LISTS || room < -1) room = -1;
  SHADOW* s = new SHADOW();
  s->room = int16_t(room);
  s->scene = scene;
  s->shareOwner = s;
  SHADOW** head = listHead(s);
  s->next = *head;
  if (*head) (*head)->prev = s;
  *head = s;
  return s;
}

SHADOW* shadowDestroy(SHADOW* s) {
  if (!s) return nullptr;
  SHADOW* next = s->next;
  shadowFreeBuffer(s);
  SHADOW** head = listHead(s);
  if (s->prev) s->prev->next = s->next;
  else if (*head == s) *head = s->next;
  if (s->next) s->next->prev = s->prev;
  if (gSpotlight == s) gSpotlight = nullptr;
  for (SCENE* scene = gSceneList; scene; scene = scene->next)
    for (CAMERA* c = scene->cameras; c; c = c->next)
      if (c->shadow == s) c->shadow = next;
  // Projectors that shared its buffer own their own again.
  for (SHADOW* o : gRoomShadowLists)
    for (; o; o = o->next)
      if (o->shareOwner == s) o->shareOwner = o;
  for (SHADOW* o = s->scene ? s->scene->shadows : nullptr; o; o = o->next)
    if (o->shareOwner == s) o->shareOwner = o;
  delete s;
  return next;
}

SHADOW* shadowFree(SHADOW* s) { return shadowDestroy(s); }

void shadowDestroyRoomShadows(int32_t room) {
  if (room < 0 || room >= SHADOW_ROOM_LISTS) return;
  for (SHADOW* s = gRoomShadowLists[room]; s;) s = shadowDestroy(s);
}

void shadowDestroyAllRoomShadows() {
  for (int32_t r = 0; r < SHADOW_ROOM_LISTS; ++r) shadowDestroyRoomShadows(r);
}

void shadowSetPosition(SHADOW* s, float x, float y, float z) {
  s->position = {x, y, z};
  s->flags |= SHADOW_CHANGED;
  auto share = [&](SHADOW* list) {
    for (SHADOW* o = list; o; o = o->next)
      if (o->position.x == x && o->position.y == y && o->position.z == z) o->shareOwner = s;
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

void shadowSetField8(SHADOW* s, float value) { s->shade = value; }

void shadowSetRange(SHADOW* s, float range) {
  s->range = range;
  s->flags |= SHADOW_CHANGED;
}

void shadowSetFieldOfView(SHADOW* s, float degrees) {
  if (s->flags & SHADOW_PLAYER_MODES) return;
  s->fieldOfView = degrees;
  s->cotangent = 1.0f / std::tan(degrees * 3.14159265f / 360.0f);
  s->flags |= SHADOW_CHANGED;
}

void shadowSetFollowPlayer(SHADOW* s) {
  s->flags |= SHADOW_FOLLOW_PLAYER | SHADOW_CHANGED;
  s->cotangent = 0.3f;
}

void shadowSetAimAtPlayer(SHADOW* s) {
  s->flags |= SHADOW_AIM_AT_PLAYER | SHADOW_CHANGED;
  s->cotangent = 0.3f;
}

void shadowAllocBuffer(SHADOW* s) { s->flags |= SHADOW_BUFFER_ALLOCATED; }
void shadowFreeBuffer(SHADOW* s) { s->flags &= uint16_t(~SHADOW_BUFFER_ALLOCATED); }

SHADOW* shadowChooseForCamera(CAMERA* camera) {
  if (gSpotlight && gSpotlight->scene == camera->scene) {
    const SCENE_OBJECT* eye = gCurrentCamera ? gCurrentCamera->object : nullptr;
    const ROOM* room = eye ? roomRecord(eye->room) : nullptr;
    const MODEL* m = room && room->sceneObject ? room->sceneObject->model : nullptr;
    if (!gCurrentCamera || !eye || eye->room < 0 || !room || !m || (m->flags & kModelOutdoors)) return gSpotlight;
  }
  SHADOW* list = nullptr;
  xmathVector ref{0, 0, 0};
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
  if (!list || !list->next) return list;
  SHADOW* best = nullptr;
  float bestDistance = 0.0f;
  for (SHADOW* s = list; s; s = s->next) {
    const float dx = s->position.x - ref.x, dy = s->position.y - ref.y, dz = s->position.z - ref.z;
    const float d = dx * dx + dy * dy + dz * dz;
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
  const SHADOW* ownerEffective = camera->shadow ? camera->shadow->shareOwner : nullptr;
  const SHADOW* ownerCandidate = candidate ? candidate->shareOwner : nullptr;
  if (ownerEffective != ownerCandidate) {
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
  if ((s->flags & SHADOW_AIM_AT_PLAYER) && gPlayerSceneObject) {
    const xmathVector p = playerPosition();
    d = {p.x - s->position.x, playerCentreHeight() - s->position.y, p.z - s->position.z};
  }
  d = normalised(d);
  const xmathVector a = std::fabs(d.x) > 0.5f ? xmathVector{0, 1, 0} : xmathVector{1, 0, 0};
  const xmathVector side = normalised(cross(d, a));
  const xmathVector up = normalised(cross(side, d));
  xmathVector origin = s->position;
  if ((s->flags & SHADOW_PLAYER_MODES) && gPlayerSceneObject) {
    const xmathVector p = playerPosition();
    origin = {p.x - d.x * 20.0f, playerCentreHeight() - d.y * 20.0f, p.z - d.z * 20.0f};
  }
  xmathMatrix placement{{side.x, side.y, side.z, 0, up.x, up.y, up.z, 0, d.x, d.y, d.z, 0, origin.x, origin.y, origin.z, 1}};
  xmathInverseMatrixQuick(&placement, &camera->shadowView);
}

void shadowCastingPass(SCENE* scene, CAMERA* camera) {
  (void)scene;
  if (gShadowDetail != 2) return;
  if (!gShadowsSwitch) {
    camera->shadow = nullptr;
    return;
  }
  SHADOW* candidate = (camera->flags & CAMERA_NO_SHADOW) ? nullptr : shadowChooseForCamera(camera);
  shadowBlendOver(camera, candidate);
  SHADOW* p = camera->shadow;
  if (!p) return;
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
}
