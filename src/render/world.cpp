// The world: the scene list with each scene's objects, cameras, lights and shadow projectors;
// the per-frame passes the main loop runs (cameras, objects, worn objects, the draw, the reap);
// the calls scheduled for a later reap; and the frustum clip-matrix stack.
//
// Nothing drawn in a frame is freed before the render list that uses it has run: a destroy call
// marks a thing dying, the reap at the end of the frame marks it dead and the reap after that
// frees it. The scene's paired group bits say which of its lists the reap has to walk.
#include "render/world.h"

#include <cstring>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/profile.h"
#include "core/xmath.h"
#include "pc/pcdraw.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcscreenfx.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/renderxbox.h"
#include "render/shadow.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "render/xbworld.h"

SCENE* gSceneList = nullptr;
CAMERA* gVisibleCameras[8] = {};
int32_t gVisibleCameraCount = 0;
int32_t gScreenHeight = 448;
uint32_t gWorldRecordedFlags = 0;
int32_t gScheduleCount = 0;
int32_t gFrustrumClipDepth = 0;
float gTrcVisibleScreenArea = 0.0f;
uint8_t gFrontEndOverlayOff = 0;

namespace {
struct SCHEDULE_SLOT {
  int32_t framesLeft = 0;
  WORLD_SCHEDULED_FN function = nullptr;  // null: a free slot
  uint32_t a = 0;
  uint32_t b = 0;
};
SCHEDULE_SLOT gScheduleSlots[WORLD_SCHEDULE_SLOTS];

struct CLIP_ENTRY {
  const xmathMatrix* view;
  const xmathMatrix* m[3];
};
CLIP_ENTRY gFrustrumClipStack[WORLD_CLIP_STACK_DEPTH];

constexpr int32_t kWornScratch = 200;
SCENE_OBJECT* gWornScratch[kWornScratch];

bool gWorldInitialised = false;
WORLD_GAME_HOOKS gHooks{};

SCENE* gameScene() { return gHooks.gameScene ? gHooks.gameScene() : nullptr; }
void clearSceneEffects(SCENE* s) {
  if (gHooks.particlemgr_clear_scene) gHooks.particlemgr_clear_scene(s);
}

// The group pair's "this frame" bit moves into its "before the last reap" bit; true when
// either was set, that is when the group's list has to be walked.
bool ageGroup(SCENE* s, uint32_t now) {
  const uint32_t last = now << 1;
  if (!(s->flags & (now | last))) return false;
  s->flags = (s->flags & ~(now | last)) | ((s->flags & now) << 1);
  return true;
}

void reapLightList(LIGHT*& head) {
  for (LIGHT* l = head; l;) {
    if (l->flags & LIGHT_DEAD) {
      l = lightFree(l);
      continue;
    }
    if (l->flags & LIGHT_DYING) l->flags |= LIGHT_DEAD;
    l = l->next;
  }
}

void unlinkScene(SCENE* s) {
  if (s->prev) s->prev->next = s->next;
  else if (gSceneList == s) gSceneList = s->next;
  if (s->next) s->next->prev = s->prev;
  s->next = s->prev = nullptr;
}

void linkSceneAtHead(SCENE* s) {
  s->prev = nullptr;
  s->next = gSceneList;
  if (gSceneList) gSceneList->prev = s;
  gSceneList = s;
}

// A full point transform p' = p . M with the division by w.
xmathVector transformPointW(const xmathMatrix* m, const xmathVector& p) {
  const float* a = m->m;
  const float x = p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12];
  const float y = p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13];
  const float z = p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14];
  const float w = p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15];
  if (w == 0.0f || w == 1.0f) return {x, y, z};
  return {x / w, y / w, z / w};
}

// Records the current target of the screen effects, the full-screen viewport and, when asked, a
// clear of colour, depth and stencil to opaque black.
void recordScreenTarget(bool clear) {
  const RENDER_TARGET* t = pcscreenfx_get_current_target();
  render_list_add<&rend_set_render_targets>(t->colourSurface, t->depthSurface, t->clearFlags);
  render_list_add<static_cast<void (*)(const D3DVIEWPORT8*)>(&rend_set_viewport)>(
      static_cast<const D3DVIEWPORT8*>(&gScreenViewport));
  if (clear) render_list_add<&rend_clear_viewport>(7u, 0xFF000000u);
}

// The safe-area frame of the inspector's "TRC Visible Screen area".
void drawSafeArea() {
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetBlend(b, 3);
  primsSetUnitScreenTransform(b, 0.0f, 0.0f);
  primsSetCullMode(b, 1);
  const float positions[12] = {0.035f, 0.075f, 0.1f, 0.965f, 0.075f, 0.1f, 0.035f, 0.925f, 0.1f, 0.965f, 0.925f, 0.1f};
  // Red 0, green 0x40, blue 0x40, alpha 0x20 (red in the low byte): the strip converts it.
  const uint32_t colour = 0x20404000u;
  primsAddStripCopyUntextured(b, 4, positions, &colour, 0);
  primsClose(b);
}

bool cameraIsVisible(const CAMERA* c) {
  for (int32_t i = 0; i < gVisibleCameraCount; ++i)
    if (gVisibleCameras[i] == c) return true;
  return false;
}
}  // namespace

void worldSetGameHooks(const WORLD_GAME_HOOKS& hooks) { gHooks = hooks; }
const WORLD_GAME_HOOKS& worldGameHooks() { return gHooks; }

void worldInit() {
  gScreenHeight = 448;
  gWorldTime = 0.0f;
  gFramesBehind = 0;
  if (!gWorldInitialised) {
    gFrameTime = 0.0f;
    gFrameCount = gTotalFrameCount = 1;
    gMatrixBuffer = gRenderList = 1;
    gPrevMatrixBuffer = gOtherRenderList = 0;
    gSceneList = nullptr;
    gModelHead = nullptr;
    std::memset(gAnimShares, 0, sizeof gAnimShares);
    gAnimShareCount = 0;
  }
  std::memset(gVisibleCameras, 0, sizeof gVisibleCameras);
  gVisibleCameraCount = 0;
  shadowInit();
  lightInit();
  for (SCHEDULE_SLOT& s : gScheduleSlots) s = SCHEDULE_SLOT{};
  gScheduleCount = 0;
  gWorldInitialised = true;
}

void worldLoadSharedBundles() {
  if (gPreviewMode) return;
  allLoad("data\\harek_hud.all", 0, 0);
  allLoad("data\\harshare.all", 0, 0);
  allLoad("data\\soldanims.all", 0, 0);
}

SCENE* worldCreateScene(SCENE_CALLBACK callback) {
  SCENE* s = new SCENE();
  linkSceneAtHead(s);
  s->callback = callback;
  if (callback && callback(s, SCENE_EVENT_CREATE, 0) == 0) {
    worldDestroyScene(s);
    return nullptr;
  }
  return s;
}

void worldMoveSceneToBack(SCENE* s) {
  if (!s->next) return;
  unlinkScene(s);
  SCENE* last = gSceneList;
  while (last->next) last = last->next;
  last->next = s;
  s->prev = last;
}

void worldMoveSceneToFront(SCENE* s) {
  if (gSceneList == s) return;
  unlinkScene(s);
  linkSceneAtHead(s);
}

SCENE* worldDestroyScene(SCENE* s) {
  s->flags |= SCENE_DYING | SCENE_GROUP_SCENES;
  if (s->callback) s->callback(s, SCENE_EVENT_DESTROY, 0);
  const bool game = s == gameScene();
  for (SCENE_OBJECT* o = s->objects; o;) o = objectDestroy(o);
  for (CAMERA* c = s->cameras; c;) c = cameraDestroy(c);
  for (LIGHT* l = s->lights; l;) l = lightDestroy(l);
  for (LIGHT* l = s->lights2; l;) l = lightDestroy(l);
  if (game) lightDestroyAllRoomLights();
  for (SHADOW* p = s->shadows; p;) p = shadowDestroy(p);
  if (game) shadowDestroyAllRoomShadows();
  clearSceneEffects(s);
  return s->next;
}

SCENE* worldFreeScene(SCENE* s) {
  clearSceneEffects(s);
  SCENE* next = s->next;
  unlinkScene(s);
  delete s;
  return next;
}

void worldUpdateCameras(float frameTime) {
  gVisibleCameraCount = 0;
  uint32_t bit = 1;
  uint8_t index = 0;
  for (SCENE* s = gSceneList; s; s = s->next) {
    for (CAMERA* c = s->cameras; c; c = c->next) {
      cameraUpdateFog(c);
      if ((c->flags & CAMERA_ACTIVE) && !(c->flags & (CAMERA_DYING | CAMERA_NEW))) {
        ASSERT(gVisibleCameraCount < 8, "Too many cameras visible");
        gVisibleCameras[gVisibleCameraCount++] = c;
        c->viewBit = uint8_t(bit);
        c->visibleIndex = index;
        bit <<= 1;
        ++index;
        cameraUpdate(c, frameTime);
        c->lastUpdateFrame = gFrameCount;
      } else {
        c->viewBit = 0;
        c->visibleIndex = 0;
      }
      c->flags &= ~CAMERA_NEW;
    }
  }
}

void worldUpdateObjects(float frameTime) {
  gWorldTime += frameTime;
  for (SCENE* s = gSceneList; s; s = s->next) {
    if (s->flags & (SCENE_DYING | SCENE_DEAD)) continue;
    if (s->callback && s->callback(s, SCENE_EVENT_FRAME, 0) == 0) {
      worldDestroyScene(s);
      continue;
    }
    for (SCENE_OBJECT* o = s->objects; o; o = o->next) {
      if (o->flags & (OBJECT_DYING | OBJECT_DEAD | OBJECT_MODEL_UNLOADED)) continue;
      const bool live = o->flags & OBJECT_LIVE;
      if (o->model && o->animations && live) objectUpdateAnimations(o, frameTime);
      else if (o->ground) std::memset(o->ground, 0, 4 * sizeof(float));
      if (o->handler && live) {
        float t = frameTime;
        const int32_t keep = o->handler(o, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&t));
        o->poseDirty[0] = o->poseDirty[1] = 1;
        if (!keep) objectDestroy(o);
      }
    }
  }
}

void worldUpdateWornObjects() {
  for (SCENE* s = gSceneList; s; s = s->next) {
    int32_t worn = 0;
    for (SCENE_OBJECT* o = s->objects; o; o = o->next) {
      if (!o->model || !(o->flags & OBJECT_LIVE)) continue;
      if (o->flags & (OBJECT_DYING | OBJECT_DEAD | OBJECT_MODEL_UNLOADED)) continue;
      if (!o->wearer) {
        objectCalculateBoneMatrices(o);
        continue;
      }
      ASSERT(worn < kWornScratch, "Too many worn objects in scene!");
      gWornScratch[worn++] = o;
    }
    // Wearers are placed first, so a worn object poses from this frame's bone of its wearer.
    for (int32_t i = 0; i < worn; ++i) {
      SCENE_OBJECT* o = gWornScratch[i];
      objectCalculateBoneMatrices(o);
      if (o->levelObject && gHooks.levelObjectFlags4 && gHooks.levelObjectSetFlags4) {
        uint32_t f = gHooks.levelObjectFlags4(o->levelObject) & ~0x2000u;
        if (f & 0x1000u) f = (f & ~0x1000u) | 0x2000u;
        gHooks.levelObjectSetFlags4(o->levelObject, f);
      }
    }
  }
}

void worldDraw() {
  {
    ProfileScope timed(profileFindSlot("Animate Lights"));
    lightAnimateAll();
  }
  recordScreenTarget(true);
  for (int32_t i = 0; i < gVisibleCameraCount; ++i) {
    CAMERA* c = gVisibleCameras[i];
    // Security cameras are drawn only through the monitors of the camera they serve.
    if (!(c->flags & (0x200u | 0x400u | 0x8000u | 0x10000u))) xbworld_draw_camera(c->scene, c);
    gWorldRecordedFlags |= 2u;
  }
  if (gTrcVisibleScreenArea != 0.0f) drawSafeArea();
  // The 2D state for what the handler draws next.
  recordScreenTarget(false);
  render_list_add<&rend_set_color_write_enable_flags>(uint32_t(RL_DEFAULT_COLOUR_WRITE));
  render_list_add<&rend_set_z_enable_and_write>(0u, 0u);
  render_list_add<&rend_set_final_blend>(int32_t(0));
  render_list_add<&rend_set_alpha_test>(0u);
  render_list_add<&rend_set_alpha_test_func>(gDefaultRenderStates.alphaFunction, gDefaultRenderStates.alphaReference);
  render_list_add<static_cast<void (*)(uint32_t, const VERTEX_BUFFER*)>(&rend_set_stream)>(
      0u, static_cast<const VERTEX_BUFFER*>(gPrimVertexBuffer));
  render_list_add<&rend_set_cull_mode>(1u);
  xbox_set_ambient_white();
  for (SCENE* s = gSceneList; s; s = s->next) lightResetFrame(s);
  if (SCENE* game = gameScene()) {
    if (gCurrentCamera && cameraIsVisible(gCurrentCamera)) xbox_begin_camera_render(gCurrentCamera);
    if (game->flashRemaining > 0.0f) {
      game->flashRemaining -= gFrameTime;
      if (game->flashRemaining > 0.0f && gHooks.effectsDrawSceneFlash)
        gHooks.effectsDrawSceneFlash(game->flashParameters, game->flash,
                                     game->flashRemaining / game->flashDuration, game->flashArgument);
    }
  }
  if (gCurrentCamera) xbox_draw_letterbox(gCurrentCamera);
}

void worldReapDestroyed() {
  while (!worldIsRenderIdle()) {
  }
  for (SCENE* s = gSceneList; s;) {
    if (ageGroup(s, SCENE_GROUP_OBJECTS))
      for (SCENE_OBJECT* o = s->objects; o;) o = objectReap(o);
    if (ageGroup(s, SCENE_GROUP_LIGHTS)) {
      reapLightList(s->lights2);
      reapLightList(s->lights);
      for (LIGHT*& head : gRoomLightLists) reapLightList(head);
    }
    if (ageGroup(s, SCENE_GROUP_CAMERAS)) {
      for (CAMERA* c = s->cameras; c;) {
        CAMERA* next = c->next;
        if (c->flags & (1u << 12)) cameraFree(c);
        else if (c->flags & (1u << 11)) c->flags |= 1u << 12;
        c = next;
      }
    }
    if (ageGroup(s, SCENE_GROUP_SCENES)) {
      if (s->flags & SCENE_DEAD) {
        s = worldFreeScene(s);
        continue;
      }
      if (s->flags & SCENE_DYING) s->flags |= SCENE_DEAD;
    }
    s = s->next;
  }
  if (gScheduleCount == 0) return;
  for (SCHEDULE_SLOT& slot : gScheduleSlots) {
    if (!slot.function) continue;
    if (--slot.framesLeft > 0) continue;
    const SCHEDULE_SLOT due = slot;
    slot = SCHEDULE_SLOT{};
    --gScheduleCount;
    due.function(due.a, due.b);
  }
}

void worldScheduleCall(WORLD_SCHEDULED_FN fn, uint32_t a, uint32_t b, int32_t frames) {
  for (SCHEDULE_SLOT& slot : gScheduleSlots) {
    if (slot.function) continue;
    // A delay below one would never count down to zero and hold the slot for good: it runs at
    // the next reap instead.
    slot = SCHEDULE_SLOT{frames < 1 ? 1 : frames, fn, a, b};
    ++gScheduleCount;
    return;
  }
  ASSERT(false, "Run out of scheduling slots!");
}

int32_t worldIsRenderIdle() { return 1; }

int32_t worldTestPortalVisible(const PORTAL*, const CAMERA*) { return 1; }

void worldBeginCamera(CAMERA* camera) {
  if (camera->flags & 0x10u) cameraUpdate(camera, gFrameTime);
  const uint32_t b = gPrevMatrixBuffer & 1;
  worldPushFrustrumClipMatrices(&camera->view[b], &camera->frame[b].worldToScreen, &camera->frame[b].worldToClip,
                                &camera->frame[b].worldToVolume);
  if (!(camera->flags & (0x80u | 0x100u))) {
    ProfileScope timed(profileFindSlot("Shadow proces"));
    shadowCastingPass(camera->scene, camera);
  }
  xbox_begin_camera_render(camera);
  xbworld_restart_object_cursor(camera->scene);
  uint32_t clearFlags = 0, colour = 0;
  if (worldCameraClear(camera, &clearFlags, &colour)) render_list_add<&rend_clear_viewport>(clearFlags, colour);
}

bool worldCameraClear(const CAMERA* camera, uint32_t* flags, uint32_t* colour) {
  if (camera->flags & 0x2u) *flags = 7;
  else if (camera->flags & 0x4u) *flags = 6;
  else return false;
  *colour = 0xFF000000u;
  if (gFoggingPermitted && (camera->flags & CAMERA_FOG)) {
    auto byte = [](float v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) & 0xFF; };
    *colour |= byte(camera->fogCurrent[FOG_RED]) << 16 | byte(camera->fogCurrent[FOG_GREEN]) << 8 |
               byte(camera->fogCurrent[FOG_BLUE]);
  }
  return true;
}

void worldPushFrustrumClipMatrices(const xmathMatrix* view, const xmathMatrix* m1, const xmathMatrix* m2,
                                   const xmathMatrix* m3) {
  ASSERT(gFrustrumClipDepth < WORLD_CLIP_STACK_DEPTH, "Stack overflow in worldPushFrustrumClipMatrices");
  gFrustrumClipStack[gFrustrumClipDepth++] = CLIP_ENTRY{view, {m1, m2, m3}};
}

void worldPopFrustrumClipMatrices() {
  ASSERT(gFrustrumClipDepth > 0, "Stack underflow in worldPopFrustrumClipMatrices");
  --gFrustrumClipDepth;
}

int32_t worldTestSphere(const WORLD_SPHERE* sphere, const xmathMatrix* matrix, float* depthOut, float scale) {
  ASSERT(gFrustrumClipDepth > 0, "Bad matrix stack position");
  xmathVector p{sphere->x, sphere->y, sphere->z};
  if (matrix) p = transformPointW(matrix, p);
  p = transformPointW(gFrustrumClipStack[gFrustrumClipDepth - 1].view, p);
  if (depthOut) *depthOut = p.z;
  const float r = sphere->r;
  const float X = p.x * scale, Y = p.y * scale, R = r * 2.0f / scale;
  float Z = p.z * 1.4142135f;
  if (p.z + r < 0.0f) return 0;
  if (p.z < 0.0f) Z = -Z;  // the same tests with Z and -Z exchanged
  if (X - R > Z || X + R < -Z || Y - R > Z || Y + R < -Z) return 0;
  if (p.z - r < 0.0f) return 3;
  if (X + R > Z || X - R < -Z || Y + R > Z || Y - R < -Z) return 2;
  return 1;
}

namespace {
// Set when a pass has started a recording that the next pass's submit closes and draws: the
// texts, sprites and prim blocks of a handler that draws without a visible camera (the front
// end) make a frame worth drawing as well as a camera's turn in the world's draw.
bool gRecordingStarted = false;
}  // namespace

void worldBeginFrame() {
  xbprim_begin_frame(int32_t(gOtherRenderList));
  xbprim_lock_dynamic_VBs(int32_t(gOtherRenderList));
  for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) render_list_clear_camera_lists(gVisibleCameras[i]);
  gRecordingStarted = true;
}

void worldSubmitFrame(int32_t previousPassDrawn) {
  const uint32_t flags = gWorldRecordedFlags | (gRecordingStarted ? 2u : 0u);
  render_list_end(gRenderListPtr);
  if (flags != 0 && previousPassDrawn) render_list_render_frame();
  gWorldRecordedFlags = 0;
  gRecordingStarted = false;
}
