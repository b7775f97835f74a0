// The model previewer: the model "\preview\pre_model.mdl" and its four animation files, shown in
// a scene of their own with a free-flying camera. The pad picks animations (a pick waits for the
// playing one to end), a light orbits the model, a model with a linked world model shows it under
// a turning spotlight, and start pops the screen and pushes it again, which reads the files anew.
#include "frontend/previewer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/debugdisp.h"
#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/useful.h"
#include "host/le.h"
#include "psys/glass.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadow.h"
#include "render/world.h"
#include "render/xbprim.h"

// Entering the screen resets the shared state in gPreview and, unless an old bin is still waiting
// to be emptied, reads the files and creates a scene. The scene's create event then builds the
// objects and lights from the loaded model, so loading has to come first. From there the frame
// events do the work: one callback flies the camera, one turns picks into animations and root
// motion, and the scene itself moves the lights. Leaving destroys the scene before the model's
// memory is scheduled for release, and the unloading flag holds back the next load until that
// release has run.
SCENE_OBJECT* gPreviewObject = nullptr;
// Shared by the screen handler and the scene and object callbacks. It outlives a pop and push of
// the screen: the unloading flag set by one run is read by the next.
PREVIEW_STATE gPreview = {};
// Read when a pick is started, so switching it does not mirror an animation that is already
// playing.
uint32_t gPreviewFlipAnimation = 0;
uint32_t gPreviewShowFlags = 0;
uint32_t gPreviewShowOrigin = 0;
uint32_t gPreviewShowDebugEdges = 0;
void (*gPreviewGameSceneHook)(SCENE* scene) = nullptr;

int32_t debugDrawStub() { return 0; }
int32_t debugDrawStub2() { return 0; }

namespace {
// Pad buttons the previewer reads.
constexpr uint64_t kPickButtons[4] = {0x1, 0x4, 0x2, 0x8};  // animation indices 0 to 3
constexpr uint64_t kSecondFour = 0x80;                       // held: indices 4 to 7
constexpr uint64_t kStopAll = 0x20;                          // pressed: stop; held: mirror; light on
constexpr uint64_t kLightBack = 0x10;                        // light back; held: no turning
constexpr uint64_t kNoMoving = 0x10000;                      // held: no root motion
constexpr uint64_t kStart = 0x8000;                          // pressed: reload

// Radians added per frame while the button is held: 500 steps of 0.01256637 make 6.283, one full
// turn.
constexpr float kLightStep = 0.01256637f;
// Both the distance the model may drift from the reference frame on an axis and the length of the
// step that follows it.
constexpr float kReferenceStep = 4.0f;

// The inspector's further switches and the collision ray: registered, read by nothing.
uint32_t gShowGround = 1, gPointLighting = 0, gShowObject = 1, gShowConvexity = 0, gShowConvexEdges = 0;
float gRay[6] = {-31.0f, 1.0f, 1.0f, -23.0f, 13.445f, -1.0f};

// Joins without adding a separator, so the name has to bring its own leading one.
std::string filePath(const char* name) { return std::string(pc_get_base_dir()) + name; }

void setGameScene(SCENE* scene) {
  if (gPreviewGameSceneHook) gPreviewGameSceneHook(scene);
}

// Fills both placement slots, so the first frame reads the same matrix whichever index is current.
void setBoth(SCENE_OBJECT* o, const xmathMatrix& m) { o->placement[0] = o->placement[1] = m; }

// Runs from the scheduled call made on leaving. The flag drops only after the bin is emptied; a
// model loaded into the same bin before that would be unloaded with the old one.
void unloadLater(uint32_t bin, uint32_t) {
  allUnloadBin(bin);
  gPreview.unloading = 0;
}

// The model of the bundle at path, read and checked before anything of it is registered: a
// missing or damaged file is logged and answers null.
MODEL* loadBundle(const char* path) {
  const char* why = nullptr;
  MODEL* m = allLoadModelBundleNow(path, PREVIEW_BIN, &why);
  if (why) plat_debug_printf("Previewer: %s: %s\n", path, why);
  if (m) m->usageMark = 6;
  return m;
}

// The model, tried twice, and its animation files; the model's animations take the ids 0, 1, 2
// and so on in list order.
void loadFiles() {
  // A model that fails twice leaves gPreview.model null, which the scene code accepts. A failed
  // animation file is only logged, and the loop goes on to the next one.
  const std::string path = filePath(PREVIEW_MODEL_FILE);
  MODEL* m = loadBundle(path.c_str());
  if (!m) m = loadBundle(path.c_str());
  gPreview.model = m;
  if (!m) return;
  for (int32_t i = 1; i <= PREVIEW_ANIMATION_FILES; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, PREVIEW_ANIMATION_FILE, int(i));
    const std::string file = filePath(name);
    if (!modelLoadAnimationFile(m, file.c_str(), -1)) plat_debug_printf("Previewer: no animations in %s\n", file.c_str());
  }
  // The pad's picks are looked up by these ids, so the numbering waits until the animation files
  // have joined the list. Pick 5 means the sixth animation in the list, whichever file it came
  // from.
  uint16_t id = 0;
  for (ANIMATION* a = m->anims; a; a = a->next) le::put16(a->body + ANIM_OFF_ID, id++);
}

// Where the model stands: the centre of its bounding sphere.
xmathVector modelOffset(const MODEL* m) { return m ? modelSphereCentre(m) : xmathVector{0, 0, 0}; }
// Falls back to 1 for no model or a radius that is not positive, which keeps the camera from
// starting exactly at the centre it looks at.
float modelRadius(const MODEL* m) { return m && m->boundingRadius > 0.0f ? m->boundingRadius : 1.0f; }

// Takes the roll out of a matrix: its x axis level, its y axis up.
void removeRoll(xmathMatrix* m) {
  // Only the direction of the z axis is kept; the other two axes are rebuilt from it and the
  // position in elements 12 to 14 is left alone. A view straight up or down has no horizontal part
  // to build a level x axis from, so such a matrix is returned unchanged.
  const xmathVector z{m->m[8], m->m[9], m->m[10]};
  const float lz = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z), lx = std::sqrt(z.z * z.z + z.x * z.x);
  if (!(lz > 1e-6f) || !(lx > 1e-6f * lz) || !std::isfinite(lx)) return;  // straight up or down
  // A camera that is upside down stays so: the sign of the old y axis carries over, and the view
  // does not snap round when it loops over the top.
  const float flip = m->m[5] < 0 ? -1.0f : 1.0f;
  const xmathVector f{z.x / lz, z.y / lz, z.z / lz};
  // Dividing by the horizontal length makes x a unit vector. For f = (0.6, 0, 0.8) and flip 1, s
  // is 1, x is (0.8, 0, -0.6), and the cross product of f and x gives y = (0, 1, 0).
  const float s = flip / std::sqrt(f.z * f.z + f.x * f.x);
  const xmathVector x{f.z * s, 0.0f, -f.x * s};
  const xmathVector y{f.y * x.z - f.z * x.y, f.z * x.x - f.x * x.z, f.x * x.y - f.y * x.x};
  m->m[0] = x.x, m->m[1] = x.y, m->m[2] = x.z;
  m->m[4] = y.x, m->m[5] = y.y, m->m[6] = y.z;
  m->m[8] = f.x, m->m[9] = f.y, m->m[10] = f.z;
}

int32_t cameraCallback(SCENE_OBJECT* object, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) {
    CAMERA* c = cameraCreate(object);
    gPreview.camera = c;
    gCurrentCamera = c;
    if (c) {
      c->flags |= CAMERA_ZOOM_FROM_VIEWPORT;
      // Current and target values get the same random number, so the fog starts out at its target;
      // each reload picks new ones.
      for (int32_t i = 0; i < 3; ++i) c->fogCurrent[i] = c->fogTarget[i] = float(random_int_between(0, 49));
      c->fogCurrent[3] = c->fogTarget[3] = 0.0f;
    }
    const xmathVector at = modelOffset(gPreview.model);
    xmathMatrix m;
    xmathIdentityMatrix(&m);
    m.m[12] = at.x;
    m.m[13] = at.y;
    // Two radii back along z from the sphere's centre: a centre of (0, 1, 0) with radius 3 puts
    // the camera at (0, 1, -6). Without a model it starts at (0, 0, -2).
    m.m[14] = at.z - 2.0f * modelRadius(gPreview.model);
    setBoth(object, m);
    return 1;
  }
  if (event == OBJECT_EVENT_DESTROY) {
    // An object that is no longer the registered camera must not clear the pointers of its
    // successor.
    if (gPreview.cameraObject != object) return 1;
    if (gCurrentCamera && gCurrentCamera == gPreview.camera) gCurrentCamera = nullptr;
    gPreview.camera = nullptr;
    gPreview.cameraObject = nullptr;
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME || inspectorIsOpen()) return 1;
  xmathMatrix out;
  // Reads the placement in one buffer and writes the result to the other after the roll is
  // removed. The rates persist between frames, so a value that is not finite is zeroed below
  // before it can spoil the following frames.
  debugFreeCameraUpdate(&object->placement[gMatrixBuffer], &out, gPreview.cameraRates, 0.1f, 1, 0, 0, nullptr);
  for (float& r : gPreview.cameraRates)
    if (!std::isfinite(r)) r = 0;
  removeRoll(&out);
  object->placement[gPrevMatrixBuffer] = out;
  if (gPreview.camera) cameraSetFieldOfView(gPreview.camera, 90.0f);
  return 1;
}

// The pad's picks, the start of a waiting pick, root motion and the reference frame.
void objectFrame(SCENE_OBJECT* o) {
  // Pressed means down now but not in the previous frame: with 0x1 before and 0x5 now, only 0x4
  // remains, which is pick 1.
  const uint64_t held = gPadHeld, pressed = (gPadHeld ^ gPadPrev) & gPadHeld;
  if (!inspectorIsOpen()) {
    int32_t pick = -1;
    for (int32_t i = 0; i < 4; ++i)
      if (pressed & kPickButtons[i]) pick = i;
    // If several pick buttons go down together, the highest index wins. The held modifier then
    // shifts it, so index 2 becomes 6.
    if (pick >= 0 && (held & kSecondFour)) pick += 4;
    // Stopping does not drop a waiting pick; with playing at 0 it starts further down in this same
    // frame.
    if (pressed & kStopAll) {
      objectStopAllAnimations(o, 0);
      gPreview.playing = 0;
    }
    if (pick >= 0) {
      // There is one waiting slot, so a newer pick replaces an older one. The mirror choice is
      // taken at the moment of the press, not when the animation finally starts.
      gPreview.pending = pick;
      gPreview.pendingMirrored = (held & kStopAll) ? 1u : 0u;
    }
  }
  // This stands outside the inspector check, so a pick made earlier can still start while the
  // inspector is open.
  if (gPreview.pending >= 0 && (gPreview.playing == 0 || !objectIsAnimationPlaying(o, gPreview.playing))) {
    const uint32_t id = uint32_t(gPreview.pending);
    const bool mirrored = gPreview.pendingMirrored || gPreviewFlipAnimation;
    // Cleared before the lookup, so an id the model lacks is reported once rather than every
    // frame.
    gPreview.pending = -1;
    if (!objectFindAnimation(o, id)) {
      plat_debug_printf("Previewer: the model has no animation %u\n", unsigned(id));
    } else {
      // The ended instance (held on its last pose) makes way for the new one.
      if (gPreview.playing) objectStopAnimation(o, gPreview.playing, 0);
      uint32_t flags = 0;
      if (o->model->flags & MODEL_FLAG_SKINNED) flags |= HOLD_POSE;
      if (mirrored) flags |= ANIM_MIRRORED;
      // The returned value identifies the running instance for the later playing and stop calls; 0
      // stands for none.
      gPreview.playing = objectStartAnimation(o, id, flags);
    }
  }
  // Root motion: ground[3] is the turn about the world's y axis and ground[0] to ground[2] the
  // move, added directly to the position. The placement is read from one buffer and written to the
  // other, even when both held buttons suppress the motion, so the two stay in step.
  if ((o->model->flags & MODEL_FLAG_GROUND) && o->ground) {
    const uint32_t now = gPrevMatrixBuffer, last = gMatrixBuffer;
    xmathMatrix m = o->placement[last];
    if (!(held & kLightBack)) {
      xmathMatrix turned;
      xmathRotateMatrixWorldY(&m, &turned, o->ground[3]);
      m = turned;
    }
    if (!(held & kNoMoving)) {
      m.m[12] += o->ground[0];
      m.m[13] += o->ground[1];
      m.m[14] += o->ground[2];
    }
    o->placement[now] = m;
    // The reference follows on x and z only, at most one step per axis per frame. From 0 it stays
    // until the model passes 4, so a model at 4.5 moves it to 4, and the next step comes beyond 8.
    float* origin[2] = {&gPreview.reference.m[12], &gPreview.reference.m[14]};
    const float at[2] = {m.m[12], m.m[14]};
    for (int32_t k = 0; k < 2; ++k) {
      if (at[k] - *origin[k] > kReferenceStep) *origin[k] += kReferenceStep;
      else if (*origin[k] - at[k] > kReferenceStep) *origin[k] -= kReferenceStep;
    }
  }
}

int32_t objectCallback(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_DESTROY) {
    // Drops the global so that the light's line and the flag display stop reading the object.
    if (gPreviewObject == o) gPreviewObject = nullptr;
    return 1;
  }
  // A created object keeps its identity placement: the model's records need no fixing up here,
  // their offsets were checked when the body arrived.
  if (event != OBJECT_EVENT_FRAME) return 1;
  if (!o->model) {
    plat_debug_printf("No preview model loaded!\n");
    return 1;
  }
  objectFrame(o);
  return 1;
}

int32_t worldObjectCallback(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  // The world object also serves as gPlayerSceneObject, so both pointers have to go with it.
  if (event == OBJECT_EVENT_DESTROY && gPreview.worldObject == o) {
    if (gPlayerSceneObject == o) gPlayerSceneObject = nullptr;
    gPreview.worldObject = nullptr;
  }
  return 1;
}

void sceneCreate(SCENE* scene) {
  // Stored here, during creation, because the object callbacks and later frames rely on it and the
  // value returned by worldCreateScene is not used.
  gPreview.scene = scene;
  setGameScene(scene);
  MODEL* model = gPreview.model;
  const xmathVector offset = modelOffset(model);
  if (!model) {
    // Refused: the scene stays empty but for its camera; start tries the files again.
    plat_debug_printf("No preview model loaded!\n");
  } else if (SCENE_OBJECT* o = objectCreate(scene, model, objectCallback)) {
    gPreviewObject = o;
    o->flags = (o->flags | 0x8400u | 0x800000u | OBJECT_RECEIVES_SHADOWS) & ~OBJECT_SHADOW;
    o->room = 0;
  }
  // Two lighting setups: a model without a linked one gets a point light and strong ambient light,
  // while a linked model brings the world object, a shadow spotlight and a directional light. Each
  // creation is checked separately, so one failure does not stop the rest.
  if (model && !model->linked) {
    if (LIGHT* l = lightCreate(scene, LIGHT_POINT, nullptr)) {
      lightSetPosition(l, -5.2f, 2.5f, -4.0f);
      lightSetColour(l, 190, 190, 190);
      lightSetSpotParameters(l, 1, 1.0f, 0.0f, 0.0f, nullptr);
      gPreview.light = l;
    }
    lightSetAmbient(scene, 200, 200, 200);
  } else if (model) {
    if (gPreviewObject) gPreviewObject->flags |= OBJECT_ENVIRONMENT;
    if (SCENE_OBJECT* w = objectCreate(scene, model->linked, worldObjectCallback)) {
      gPreview.worldObject = w;
      w->room = 0;
      w->flags = (w->flags | 0x8440u) & ~OBJECT_RECEIVES_SHADOWS;
      xmathMatrix m;
      xmathIdentityMatrix(&m);
      xmathRotateMatrixAboutOwnAxis(&m, 0.7853982f, 1);
      m.m[12] = offset.x;
      m.m[13] = offset.y;
      m.m[14] = offset.z;
      setBoth(w, m);
      objectStartAnimation(w, 1, 0);
      gPlayerSceneObject = w;
    }
    if (SHADOW* s = shadowCreate(scene, 8, 0, -1)) {
      gSpotlight = s;
      s->flags |= SHADOW_SEARCH_LIGHT;
      shadowSetFieldOfView(s, 75.0f);
      shadowSetRange(s, 50.0f);
      shadowSetField8(s, 0.2f);
    }
    if (LIGHT* l = lightCreate(scene, LIGHT_DIRECTIONAL, nullptr)) {
      lightSetColour(l, 150, 150, 150);
      lightSetSpotParameters(l, 1, 1.0f, 0.0f, 0.0f, nullptr);
      // The same light fills both roles here, so each frame sets its direction from the spotlight
      // and its position from the orbit.
      gPreview.light = gPreview.spotLight = l;
    }
  }
  // Created in every case, even without a model, and after gPreview.model is known, since its
  // create event places it by the model's sphere.
  gPreview.cameraObject = objectCreate(scene, nullptr, cameraCallback);
}

// The spotlight turns over the world object; the first light orbits the model.
void sceneFrame() {
  // gSpotlight is a global, so its scene is compared before it is moved; it may belong to another
  // scene or be null.
  if (gSpotlight && gSpotlight->scene == gPreview.scene && gPreview.worldObject) {
    if (gPreview.spotRotate) {
      gPreview.spotAngles.x += 0.005f;
      gPreview.spotAngles.y += 0.009f;
      gPreview.spotAngles.z += 0.007f;
    }
    xmathMatrix r;
    xmathEulerToRotationMatrix(&r, gPreview.spotAngles.x, gPreview.spotAngles.y, gPreview.spotAngles.z);
    const xmathVector z{r.m[8], r.m[9], r.m[10]};
    const xmathMatrix& w = gPreview.worldObject->placement[gMatrixBuffer];
    // Placed two units behind the object along its own viewing direction, so it keeps facing the
    // object however it turns. With z = (0, 0, 1) and the object at (1, 2, 3), it stands at (1, 2,
    // 1).
    shadowSetPosition(gSpotlight, w.m[12] - 2.0f * z.x, w.m[13] - 2.0f * z.y, w.m[14] - 2.0f * z.z);
    shadowSetDirection(gSpotlight, z.x, z.y, z.z);
    if (LIGHT* l = gPreview.spotLight) {
      // A light's direction points from the lit scene towards the light.
      const xmathVector towards{-z.x, -z.y, -z.z};
      // The call sets all the parameters together, so the light's present values are passed back
      // in, with the stored half angle doubled, and only the direction changes.
      lightSetSpotParameters(l, l->modelLight->decayRate, l->modelLight->intensity, l->coneHalfAngle * 2.0f,
                             l->spotDropoff, &towards);
    }
  }
  if (!gPreview.light) return;
  // With both buttons held, forward wins.
  if (gPadHeld & kStopAll) gPreview.lightAngle += kLightStep;
  else if (gPadHeld & kLightBack) gPreview.lightAngle -= kLightStep;
  const float a = gPreview.lightAngle;
  // The circle has radius 3 and height 0.75 around the world's origin, so it does not follow a
  // model carried off by root motion. Angle 0 gives (0, 0.75, 3).
  lightSetPosition(gPreview.light, 3.0f * std::sin(a), 0.75f, 3.0f * std::cos(a));
  if (gPreviewObject) {
    const xmathMatrix& m = gPreviewObject->placement[gMatrixBuffer];
    const float from[3] = {m.m[12], m.m[13], m.m[14]};
    const float to[3] = {3.0f * std::sin(a), 0.75f, 3.0f * std::cos(a)};
    // A green line from the model to the light makes the light's place visible.
    add_prim_3d_line(from, to, 0xFF00FF00u);
  }
}

int32_t sceneCallback(SCENE* scene, uint32_t event, uint32_t) {
  if (event == SCENE_EVENT_CREATE) sceneCreate(scene);
  else if (event == SCENE_EVENT_FRAME) sceneFrame();
  return 1;
}

void registerItems() {
  // Every reload enters the screen again; finding the first item means the whole set exists, and
  // adding it again would duplicate the entries.
  if (inspectorFindItem(nullptr, "Flip Animation")) return;
  inspectorAddItemNoHelp(nullptr, "Flip Animation", &gPreviewFlipAnimation, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Show Flags", &gPreviewShowFlags, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Show origin", &gPreviewShowOrigin, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Show debug edges", &gPreviewShowDebugEdges, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Show ground", &gShowGround, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Point lighting", &gPointLighting, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Show object", &gShowObject, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Show convexity", &gShowConvexity, INSPECTOR_SWITCH);
  inspectorAddItemNoHelp(nullptr, "Show convex edges", &gShowConvexEdges, INSPECTOR_SWITCH);
  INSPECTOR_MENU* ray = inspectorAddMenu(nullptr, "Collision Ray", "Collision Ray");
  static const char* const kNames[6][2] = {
      {"Start x", "Start x (fast)"}, {"Start y", "Start y (fast)"}, {"Start z", "Start z (fast)"},
      {"End x", "End x (fast)"},     {"End y", "End y (fast)"},     {"End z", "End z (fast)"},
  };
  // Each ray component gets two entries bound to the same float, one for fine and one for fast
  // changes.
  for (int32_t i = 0; i < 6; ++i) {
    inspectorAddItemNoHelp(ray, kNames[i][0], &gRay[i], INSPECTOR_FLOAT_0005);
    inspectorAddItemNoHelp(ray, kNames[i][1], &gRay[i], INSPECTOR_FLOAT_1);
  }
}

// The files are read and the scene made, once the last run's bin has been emptied.
void start() {
  // Cleared first so that the update does not start a second time. The files are loaded before the
  // scene is made because its create event reads gPreview.model.
  gPreview.loadWaiting = 0;
  loadFiles();
  worldCreateScene(sceneCallback);
}

void previewEnter(int32_t resumed) {
  // Coming back from a screen above this one keeps the running scene and its state; resetting here
  // would lose the pointers to live objects.
  if (resumed) return;
  // The keyboard plays the pad's buttons by the game's bindings.
  inputSetGameMode();
  gCameraAnimNumber = 0;
  gPreview.model = nullptr;
  gPreview.scene = nullptr;
  gPreview.cameraObject = nullptr;
  gPreview.camera = nullptr;
  gPreview.worldObject = nullptr;
  gPreview.light = gPreview.spotLight = nullptr;
  gPreview.pending = -1;
  gPreview.pendingMirrored = 0;
  gPreview.playing = 0;
  gPreview.spotAngles = {0, 0, 0};
  gPreview.spotRotate = 1;
  gPreview.lightAngle = 0;
  for (float& r : gPreview.cameraRates) r = 0;
  xmathIdentityMatrix(&gPreview.reference);
  registerItems();
  gPreview.loadWaiting = 1;
  // The unloading flag is deliberately not among the values reset above: while it is set, the load
  // is left to previewUpdate.
  if (!gPreview.unloading) start();
}

void previewUpdate() {
  if (gPreview.loadWaiting) {
    if (!gPreview.unloading) start();
    // A reload cannot be requested while a load is still waiting.
    return;
  }
  if ((gPadHeld ^ gPadPrev) & gPadHeld & kStart) {
    // The pop runs the leave step, which schedules the unload, and the push enters afresh and
    // normally finds that unload outstanding, so the files are read some updates later.
    mainPopHandler();
    mainPushHandler(&gPreviewHandler);
  }
}

void previewDraw() {}

void previewLeave(int32_t) {
  glassReset();
  if (gPreview.scene) {
    // The scene goes while the pointers in gPreview are still set, because the destroy events
    // compare against them.
    worldDestroyScene(gPreview.scene);
    setGameScene(nullptr);
  }
  gPreview.scene = nullptr;
  gPreviewObject = nullptr;
  // The shared globals are released only if they still point at this screen's objects, so a value
  // set by someone else survives.
  if (gPreview.worldObject && gPlayerSceneObject == gPreview.worldObject) gPlayerSceneObject = nullptr;
  gPreview.worldObject = nullptr;
  if (gCurrentCamera && gCurrentCamera == gPreview.camera) gCurrentCamera = nullptr;
  gPreview.camera = nullptr;
  gPreview.cameraObject = nullptr;
  gPreview.light = gPreview.spotLight = nullptr;
  // The model's bin is emptied once its objects are gone; the next start waits for that.
  if (gPreview.model && !gPreview.unloading) {
    // Set before the call is scheduled, so a push that follows at once already sees it. With no
    // model loaded nothing is scheduled, and the next start need not wait.
    gPreview.unloading = 1;
    worldScheduleCall(unloadLater, PREVIEW_BIN, 0, 3);
  }
  gPreview.model = nullptr;
  gPreview.loadWaiting = 0;
}
}  // namespace

MAIN_HANDLER gPreviewHandler = {0, previewEnter, nullptr, previewUpdate, previewDraw, previewLeave};

void previewerDrawFlags() {
  if (gPreviewShowFlags && gPreviewObject) {
    const SCENE_OBJECT* o = gPreviewObject;
    const int32_t x = 28992;
    // Positions are in sixteenths of a line: a screen height of 480 gives (1808 + 26) * 16 =
    // 29344, and each printed row adds 160, ten lines.
    int32_t y = ((4096 - gScreenHeight) / 2 + 26) * 16;
    char line[64];
    auto print = [&](const char* text) {
      inspectorPrint(text, x, y);
      y += 160;
    };
    auto bit = [](uint32_t word, uint32_t mask) { return (word & mask) ? "1" : "0"; };
    print("  Animation flags");
    for (int32_t i = 0; i < 5; ++i) {
      // The hit effects come from eventsSet, bits 0 to 4, while the rows after them read
      // eventWord, where the six keypoints take bits 0x100 to 0x2000.
      std::snprintf(line, sizeof line, "  Hit Fx %d        : %s", int(i + 1), bit(o->eventsSet, 1u << i));
      if (o->eventsSet & (1u << i)) plat_debug_printf("aouch\n");
      print(line);
    }
    for (int32_t i = 0; i < 6; ++i) {
      std::snprintf(line, sizeof line, "  Keypoint %d        : %s", int(i + 1), bit(o->eventWord, 0x100u << i));
      print(line);
    }
    static const struct {
      const char* format;
      uint32_t mask;
    } kLines[] = {
        {"  Fall loop         : %s", 0x4000},     {"  Left arm hit      : %s", 0x10000},
        {"  Right arm hit     : %s", 0x20000},    {"  Left leg hit      : %s", 0x40000},
        {"  Right leg hit     : %s", 0x80000},    {"  Left arm contact  : %s", 0x100000},
        {"  Right arm contact : %s", 0x200000},   {"  Left leg contact  : %s", 0x400000},
        {"  Right leg contact : %s", 0x800000},   {"  Head hit  : %s", 0x40},
        {"  Torso hit : %s", 0x80},               {"  Ground contact    : %s", 0x8000},
    };
    for (const auto& l : kLines) {
      std::snprintf(line, sizeof line, l.format, bit(o->eventWord, l.mask));
      print(line);
    }
  }
  // Independent of the flag list and of the object, so the reference point is drawn even when no
  // model was loaded.
  if (gPreviewShowOrigin) {
    const xmathVector at{gPreview.reference.m[12], gPreview.reference.m[13], gPreview.reference.m[14]};
    debugDrawPoint(&at, 0xFF808080u);
  }
}
