// The character viewer: one model of a table row, turning in a small window of its own scene.
// The row's model loads into the next of two bins; changing row destroys the shown object and
// schedules its bin's unload, and the new model loads on a frame after the unload has run. The
// caped boss of the character table also gets his cape, blown by a noise-driven wind.
#include "frontend/viewer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bosses/bosses.h"
#include "collision/physicsmesh.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "level/levelobj.h"
#include "psys/noise.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

namespace {
constexpr uint32_t kNoModel = 0;
VIEWER_CHARACTER row(const char* name, const char* file, float distance, float height, int32_t first) {
  VIEWER_CHARACTER r{};
  std::snprintf(r.name, sizeof r.name, "%s", name);
  std::snprintf(r.file, sizeof r.file, "%s", file);
  r.distance = distance;
  r.height = height;
  r.firstAnimation = first;
  return r;
}
}  // namespace

// The dossier's sixteen entries: the hero, the story's people and two logo models (rows 6 and 12);
// row 10 is the caped boss. The bundles are the demo set's.
VIEWER_CHARACTER gViewerCharacters[VIEWER_CHARACTER_ROWS] = {
    row("harek", "HAREK.ALL", 2.8f, 0.1f, 8946),        row("tovrel", "VIEWER_ALLY.ALL", 3.5f, 0.0f, 100),
    row("grunt", "GRUNT.ALL", 5.8f, -0.1f, 100),        row("orsolt", "VIEWER_ALLY.ALL", 3.2f, 0.0f, 1000),
    row("mirra", "VIEWER_ALLY.ALL", 2.5f, 0.1f, 1000),  row("keldan", "VIEWER_BRUTE.ALL", 3.0f, 0.0f, 1000),
    row("logo_a", "VIEWER_LOGO_A.MDL", 6.5f, -1.0f, 1000), row("drulmak", "VIEWER_BRUTE.ALL", 4.3f, -0.2f, 10000),
    row("kelvamorr", "VIEWER_BRUTE.ALL", 4.0f, 0.0f, 10000), row("vesh", "VIEWER_ALLY.ALL", 3.5f, 0.0f, 10000),
    row("vorsaad", "VIEWER_BRUTE.ALL", 3.5f, 0.0f, 10005), row("anwe", "VIEWER_ALLY.ALL", 3.0f, 0.2f, 1000),
    row("logo_b", "VIEWER_LOGO_B.MDL", 3.4f, 1.0f, 8946), row("ulmar", "GRUNT.ALL", 3.0f, 0.2f, 10000),
    row("sedra", "VIEWER_ALLY.ALL", 3.1f, 0.1f, 1000),    row("pell", "GRUNT.ALL", 3.3f, 0.05f, 1000),
};

VIEWER_CHARACTER gViewerCostumes[VIEWER_COSTUME_ROWS] = {
    row("costume0", "HAREK.ALL", 2.1f, 0.1f, 8946),
    row("costume1", "BLUE_AND_GOLD_COSTUME.MDL", 2.1f, 0.1f, 8946),
    row("costume2", "INGAMEHOMEPOSE_TAN_BROWN.MDL", 2.1f, 0.1f, 8946),
    row("costume3", "INGAMEHOMEPOSE_TOVPRELL.MDL", 2.1f, 0.1f, 8946),
    row("costume4", "INGAMEHOMEPOSE_Q7MOVIE.MDL", 2.1f, 0.1f, 8946),
    row("costume5", "INGAMEHOMEPOSE_VESTREL.MDL", 2.1f, 0.1f, 8946),
    row("costume6", "INGAMEHOMEPOSE_CASUAL.MDL", 2.1f, 0.1f, 8946),
};

VIEWER_STATE gViewer = {};

namespace {
LEVEL_OBJECT gProxy;

void setBoth(SCENE_OBJECT* o, const xmathMatrix& m) { o->placement[0] = o->placement[1] = m; }

// The holder's translation: the distance back along the shown object's forward axis.
void placeCamera(float distance) {
  if (!gViewer.cameraObject) return;
  xmathMatrix m = gViewer.cameraObject->placement[gMatrixBuffer];
  m.m[12] = -distance * gViewer.forward.x;
  m.m[13] = -distance * gViewer.forward.y;
  m.m[14] = -distance * gViewer.forward.z;
  setBoth(gViewer.cameraObject, m);
}

void unloadLater(uint32_t bin, uint32_t) {
  allUnloadBin(bin);
  gViewer.unloading = 0;
}

// The row's model in the bin, read and checked before anything of it is registered: a missing
// or damaged file is refused with a line in the log, and the row shows nothing.
MODEL* loadModel(const char* file, uint32_t bin) {
  if (MODEL* m = modelFind(file, 2, false, bin)) {
    m->usageMark = 2;
    return m;
  }
  char path[300];
  std::snprintf(path, sizeof path, "data\\%s", file);
  const char* why = nullptr;
  MODEL* m = allLoadModelBundleNow(path, bin, &why);
  if (why) plat_debug_printf("Viewer: %s\n", why);
  if (!m) {
    plat_debug_printf("Viewer: Bad model: %s\n", file);
    return nullptr;
  }
  m->usageMark = 2;
  return m;
}

void startCape(VIEWER_CHARACTER& r) {
  gProxy = LEVEL_OBJECT{};
  gProxy.sceneObject = r.object;
  gViewer.proxy = &gProxy;
  gVorsaad = &gProxy;
  vorsaadCapeCreate();
  gVorsaadCape.wind = {0, 0, 0};
  noise_channel_init(&gViewer.wind, 2, 0.1f);
  gViewer.wind.scale = 1.0f;
  for (int32_t i = 0; i < 100; ++i) physicsMeshUpdate(&gVorsaadCape.mesh, 1.0f / 60.0f, nullptr);
  gCurrentCamera = gViewer.camera;
}

// Stops the running animation and starts the first id the model has after the current one
// (direction 1), or the current one itself (direction 0).
void stepAnimation(VIEWER_CHARACTER& r, int32_t direction) {
  if (!r.object) return;
  if (r.animationInstance) objectStopAnimation(r.object, r.animationInstance, 16);
  r.animationInstance = 0;
  int32_t id = r.animationId;
  const int32_t tries = direction == 0 ? 1 : 20000;
  for (int32_t i = 0; i < tries; ++i) {
    id += direction;
    if (id > 20000) id = 0;
    if (id < 0) id = 19999;
    ANIMATION* a = objectFindAnimation(r.object, uint32_t(id));
    if (!a) continue;
    r.animationId = id;
    r.animation = a;
    r.animationInstance = objectStartAnimation(r.object, uint32_t(id), 30);
    if (gViewer.capeActive) startCape(r);
    return;
  }
}

int32_t objectCallback(SCENE_OBJECT* object, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_DESTROY) {
    if (gViewer.capeActive && gViewer.proxy && gViewer.proxy->sceneObject == object) {
      vorsaadCapeDestroy();
      gViewer.proxy->sceneObject = nullptr;
      if (gVorsaad == gViewer.proxy) gVorsaad = nullptr;
    }
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  if (gViewer.capeActive && gViewer.proxy && gViewer.proxy->sceneObject == object) {
    const float w = std::fabs(noise_channel_sample(&gViewer.wind) * 50.0f);
    gVorsaadCape.wind = {-w * gViewer.forward.x, -w * gViewer.forward.y, -w * gViewer.forward.z};
    vorsaadCapeUpdate(gViewer.proxy);
  }
  // A fixed turn a frame, whatever the frame time, about the model's own centre.
  const uint32_t now = gPrevMatrixBuffer, last = gMatrixBuffer;
  xmathMatrix turned;
  xmathRotateMatrixWorldY(&object->placement[last], &turned, VIEWER_TURN);
  xmathVector at;
  xmathTransformDirection(&turned, &gViewer.offset, &at);
  turned.m[12] = at.x;
  turned.m[13] = at.y;
  turned.m[14] = at.z;
  object->placement[now] = turned;
  return 1;
}

void createObject(VIEWER_CHARACTER& r) {
  SCENE_OBJECT* o = gViewer.scene ? objectCreate(gViewer.scene, r.model, objectCallback) : nullptr;
  r.object = o;
  if (!o) return;
  o->flags = (o->flags & ~0x80u) | 0x100u;
  o->alpha = 255;
  o->room = 0;
  const xmathMatrix& m = o->placement[gMatrixBuffer];
  gViewer.forward = {m.m[8], m.m[9], m.m[10]};
  float cx = 0, cz = 0;
  // The centre of the model's bounds, from its body (x and z at 0x40 and 0x48).
  if (r.model && r.model->body && r.model->size >= 0x4C) {
    cx = le::f32(r.model->body + 0x40);
    cz = le::f32(r.model->body + 0x48);
  }
  gViewer.offset = {-cx, r.height - 0.85f, -cz};
  xmathMatrix placed = m;
  placed.m[12] = gViewer.offset.x;
  placed.m[13] = gViewer.offset.y;
  placed.m[14] = gViewer.offset.z;
  setBoth(o, placed);
  placeCamera(r.distance + 300.0f);
}

void createScene(int32_t y) {
  SCENE* scene = worldCreateScene(VIEWER_SceneCallback);
  gViewer.scene = scene;
  if (!scene) return;
  worldMoveSceneToBack(scene);
  gViewer.cameraObject = objectCreate(scene, nullptr, nullptr);
  gViewer.camera = gViewer.cameraObject ? cameraCreate(gViewer.cameraObject) : nullptr;
  if (CAMERA* c = gViewer.camera) {
    c->flags = (c->flags & ~0x2u) | 0x4u | 0x40u | 0x80000u;
    cameraSetViewportOffset(c, 2175, y - gScreenHeight / 2 + 2203);
    cameraSetViewportSize(c, 228, 310);
  }
  static const float kAt[2][3] = {{-2.0f, 1.55f, -0.5f}, {2.0f, 1.55f, -1.5f}};
  static const float kColour[2][3] = {{128, 128, 128}, {60, 60, 128}};
  static const float kIntensity[2] = {4.0f, 2.0f};
  for (int32_t i = 0; i < 2; ++i) {
    LIGHT* l = lightCreate(scene, 0x10, nullptr);
    if (!l) continue;
    lightSetPosition(l, kAt[i][0], kAt[i][1], kAt[i][2]);
    lightSetColour(l, kColour[i][0], kColour[i][1], kColour[i][2]);
    lightSetSpotParameters(l, 1, kIntensity[i], 0.0f, 0.0f, nullptr);
  }
}
}  // namespace

int32_t VIEWER_SceneCallback(SCENE*, uint32_t event, uint32_t) {
  if (event == 1 && gViewer.camera) gViewer.camera->flags |= CAMERA_ACTIVE;
  return 1;
}

void VIEWER_Init(int32_t y, int32_t costumes) {
  gViewer.active = 1;
  gViewer.shown = 0;
  gViewer.requested = 0;
  gViewer.nextBin = VIEWER_FIRST_BIN;
  gViewer.ready = 0;
  // An unload the last shutdown scheduled stays pending: nothing loads until it has run, so a new
  // model never goes into a bin about to be emptied.
  gViewer.capeActive = 0;
  gViewer.proxy = nullptr;
  gViewer.characters = costumes != 1;
  gViewer.table = costumes == 1 ? gViewerCostumes : gViewerCharacters;
  gViewer.rows = costumes == 1 ? VIEWER_COSTUME_ROWS : VIEWER_CHARACTER_ROWS;
  for (int32_t i = 0; i < gViewer.rows; ++i) {
    VIEWER_CHARACTER& r = gViewer.table[i];
    r.model = nullptr;
    r.object = nullptr;
    r.animationInstance = kNoModel;
    r.animation = nullptr;
    r.animationId = 0;
    r.bin = 0;
  }
  gViewer.distance = gViewer.table[0].distance;
  createScene(y);
}

void VIEWER_Shutdown() {
  if (!gViewer.active) return;
  if (gViewer.cameraObject) objectDestroy(gViewer.cameraObject);
  gViewer.cameraObject = nullptr;
  if (gCurrentCamera == gViewer.camera) gCurrentCamera = nullptr;
  gViewer.camera = nullptr;
  if (gViewer.shown >= 0 && gViewer.shown < gViewer.rows) {
    VIEWER_CHARACTER& r = gViewer.table[gViewer.shown];
    if (r.object) {
      objectDestroy(r.object);
      worldScheduleCall(unloadLater, uint32_t(r.bin), 0, 3);
      gViewer.unloading = 1;
    }
    r.object = nullptr;
    r.model = nullptr;
  }
  if (gViewer.scene) worldDestroyScene(gViewer.scene);
  gViewer.scene = nullptr;
  gViewer.active = 0;
}

void VIEWER_Select(int32_t row) {
  if (row < 0) row = 0;
  if (row == gViewer.requested) return;
  if (row >= gViewer.rows) {
    gViewer.requested = gViewer.rows - 1;
    gViewer.ready = 1;
    return;
  }
  gViewer.requested = row;
  gViewer.ready = 0;
}

void VIEWER_Update() {
  if (!gViewer.active || !gViewer.table) return;
  const int32_t previous = gViewer.shown;
  const bool changed = gViewer.requested != gViewer.shown;
  if (changed) {
    gViewer.shown = gViewer.requested;
    // A row refused before is tried again when chosen anew.
    if (gViewer.table[gViewer.shown].bin < 0) gViewer.table[gViewer.shown].bin = 0;
  }
  if (gViewer.unloading) return;
  if (changed) {
    VIEWER_CHARACTER& old = gViewer.table[previous];
    if (old.object) {
      objectDestroy(old.object);
      worldScheduleCall(unloadLater, uint32_t(old.bin), 0, 3);
      gViewer.unloading = 1;
    }
    old.object = nullptr;
    old.model = nullptr;
    old.animationInstance = 0;
    // A row that never showed a model has no bin to give back: it loads at once.
    if (gViewer.unloading) return;
  }
  VIEWER_CHARACTER& r = gViewer.table[gViewer.shown];
  gViewer.capeActive = gViewer.characters && gViewer.shown == VIEWER_CAPE_ROW;
  gViewer.distance = r.distance;
  if (r.model || r.bin < 0) return;
  const uint32_t bin = gViewer.nextBin;
  r.model = loadModel(r.file, bin);
  gViewer.nextBin = bin == VIEWER_FIRST_BIN ? VIEWER_SECOND_BIN : VIEWER_FIRST_BIN;
  if (!r.model) {
    // Refused: nothing is shown, and the row is not tried again until it is chosen anew.
    r.bin = -1;
    gViewer.ready = 1;
    return;
  }
  r.bin = int32_t(bin);
  createObject(r);
  r.animationId = r.firstAnimation - 1;
  stepAnimation(r, 1);
  gViewer.ready = 1;
}

MODEL* VIEWER_LoadModel(const char* file, uint32_t bin) { return file ? loadModel(file, bin) : nullptr; }

int32_t VIEWER_IsReady() { return gViewer.ready; }

void VIEWER_SetZoom(float offset) { placeCamera(gViewer.distance + offset); }
