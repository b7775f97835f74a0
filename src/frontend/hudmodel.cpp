// The HUD's two animated heads, the hero's beside his panel and the boss's beside the boss
// panel: each a model in a scene of its own, seen by its own small-viewport camera and lit by
// two lights of its own; facial animations asked for by index play over a looping idle.
#include <cstdio>

#include "collision/room.h"
#include "core/main.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

namespace {
// Keeps the hero's and the boss's head running in the HUD, each as a HUD_MODEL record in gHud.
// hudModelLoad finds the model and creates a scene, whose events then do the rest: event 0 builds
// object, camera and lights, event 1 follows a moved panel, event 2 drops the pointers. Calls from
// outside put an animation into a one-slot request, and the object's own event 1 starts it in
// update, over the idle. The screen pointers, offsets and idle count have to be in the record
// before hudModelLoad, because event 0 reads them.
constexpr uint32_t kLoaded = 1;
constexpr uint32_t kIdleIds[5] = {10100, 10110, 10120, 10130, 10140};
// looped picks the slot: 0 plays once, 1 names the first of three ids ten apart. Index 6 is 10200
// as lead-in, 10210 as the held loop and 10220 as the way out.
struct ANIM_ENTRY {
  uint32_t id;
  uint32_t looped;
};
constexpr ANIM_ENTRY kAnims[11] = {{10500, 0}, {10520, 0}, {10400, 0}, {10410, 0}, {10420, 0}, {10430, 0},
                                   {10200, 1}, {10300, 1}, {10540, 0}, {10550, 0}, {10600, 0}};
constexpr float kHeroPosition[3] = {0.0f, -1.53f, 1.8f};
constexpr float kHeroTurn = 3.4557519f, kBossTurn = 2.8274336f;
const int32_t kHeroPanelX = HUD_PANEL_X;
const int32_t kBossPanelX = HUD_BOSS_PANEL_X;

uint32_t idleCount(const HUD_MODEL& m) {
  const uint32_t n = (m.flags >> 10) & 0xFF;
  return n < 5 ? n : 5;  // a head has at most the five idle animations
}
bool playing(const HUD_MODEL& m, uint32_t instance) { return instance && m.object && objectIsAnimationPlaying(m.object, instance); }

// Fills the single request slot; a second request before the next update replaces the first, and
// an index outside 0 to 10 leaves it as it was.
void request(HUD_MODEL& m, int32_t index) {
  if (index < 0 || index > 10) return;
  m.requestId = kAnims[index].id;
  m.requestMode = kAnims[index].looped;
}

void placeViewport(HUD_MODEL& m) {
  if (!m.camera || !m.screenX || !m.screenY) return;
  const int32_t x = *m.screenX + m.offsetX, y = *m.screenY + m.offsetY;
  // 1792 is 2048 less half the 512 width, so both axes measure from the screen's centre: x = 256
  // and y = gScreenHeight / 2 both give 2048.
  cameraSetViewportOffset(m.camera, x + 1792, y - gScreenHeight / 2 + 2048);
  m.lastX = *m.screenX;
  m.lastY = *m.screenY;
}

void reset(HUD_MODEL& m) {
  m.requestId = 0;
  m.oneShot = m.oneShotId = 0;
  m.looped = m.loopedId = m.loopPhase = 0;
  m.idleId = kIdleIds[0];
  m.idle = m.object ? objectStartAnimation(m.object, m.idleId, 2) : 0;
  m.lastIdleChange = m.lastBlink = 0;
}

void update(HUD_MODEL& m, bool isHero) {
  if (!m.object) return;
  if (!m.requestId) {
    if (m.oneShot && !playing(m, m.oneShot)) m.oneShot = 0;
    if (m.looped) {
      // loopPhase 0 is the lead-in, 1 the held loop, 2 the way out. A finished lead-in moves on by
      // itself, but phase 1 has no end here: it takes hudPlayerModelEndLoop, a new looped request
      // or a reset.
      if (m.loopPhase == 0 && !playing(m, m.looped)) {
        m.loopedId += 10;
        m.looped = objectStartAnimation(m.object, m.loopedId, 0x1e);
        m.loopPhase = 1;
      } else if (m.loopPhase == 2 && !playing(m, m.looped)) {
        m.looped = 0;
      }
    }
  } else if (m.requestMode == 0) {
    if (playing(m, m.oneShot)) objectStopAnimation(m.object, m.oneShot, 0x110);
    m.oneShotId = m.requestId;
    m.oneShot = objectStartAnimation(m.object, m.requestId, 0x19);
    m.requestId = 0;
  } else {
    if (playing(m, m.looped)) objectStopAnimation(m.object, m.looped, 0x110);
    m.loopedId = m.requestId;
    m.looped = objectStartAnimation(m.object, m.requestId, 0x19);
    m.loopPhase = 0;
    m.requestId = 0;
  }
  const uint32_t n = idleCount(m);
  if (n <= 1 || m.oneShot || m.looped) return;
  // After 900 frames the roll comes once in 64 frames and succeeds about one time in twenty, so a
  // further 1280 frames or so pass on average. The request waits for the next update, which is why
  // the idle change below checks requestId.
  if (isHero && gFrameCount - m.lastBlink > 900 && (gFrameCount & 63) == 0 && random_int_between(0, 100) < 5) {
    request(m, 1);
    m.lastBlink = gFrameCount;
  }
  if (m.requestId || m.oneShot || m.looped) return;
  if (gFrameCount - m.lastIdleChange > 600 && (gFrameCount & 63) == 0 && random_int_between(0, 100) < 10) {
    if (m.idle) objectStopAnimation(m.object, m.idle, 0x110);
    // Drawing again until the id differs can end because n is at least 2 here; with the hero's two
    // idles it simply swaps 10100 and 10110.
    uint32_t id = m.idleId;
    while (id == m.idleId) id = kIdleIds[random_int_between(0, int32_t(n) - 1)];
    m.idleId = id;
    m.idle = objectStartAnimation(m.object, id, 10);
    m.lastIdleChange = gFrameCount;
  }
}

int32_t objectEvent(HUD_MODEL& m, bool isHero, SCENE_OBJECT* object, uint32_t event) {
  if (event == 1 && object == m.object) {
    object->room = int16_t(gPlayerRoom);
    update(m, isHero);
  }
  return 1;
}
int32_t heroObjectEvent(SCENE_OBJECT* o, uint32_t e, uintptr_t) { return objectEvent(gHud.hero, true, o, e); }
int32_t bossObjectEvent(SCENE_OBJECT* o, uint32_t e, uintptr_t) { return objectEvent(gHud.bossModel, false, o, e); }

void createView(HUD_MODEL& m, SCENE* scene, bool isHero) {
  m.scene = scene;
  worldMoveSceneToBack(scene);
  if (m.model) {
    m.object = objectCreate(scene, m.model, isHero ? heroObjectEvent : bossObjectEvent);
    if (m.object) {
      const float* p = isHero ? kHeroPosition : m.position;
      xmathMatrix t;
      xmathIdentityMatrix(&t);
      xmathRotationMatrixY(&t, isHero ? kHeroTurn : kBossTurn);
      t.m[12] = p[0], t.m[13] = p[1], t.m[14] = p[2];
      m.object->placement[0] = m.object->placement[1] = t;
    }
  }
  SCENE_OBJECT* holder = objectCreate(scene, nullptr, nullptr);
  m.camera = holder ? cameraCreate(holder) : nullptr;
  if (m.camera) {
    gHudCamera = m.camera;
    m.camera->screenEffect = 0;
    m.camera->flags = (m.camera->flags & ~0x2u) | 0x4u | 0x40u;
    const int32_t x = *m.screenX + m.offsetX, y = *m.screenY + m.offsetY;
    placeViewport(m);
    int32_t w = 150, h = 128;
    // The view is centred on x, y and shrinks to stay on screen: at y = 33 the height becomes 66
    // instead of 128. This size is set once; a panel that moves later changes the offset alone.
    if (2 * x < w) w = 2 * x;
    if (2 * (512 - x) < w) w = 2 * (512 - x);
    if (2 * y < h) h = 2 * y;
    if (2 * (gScreenHeight - y) < h) h = 2 * (gScreenHeight - y);
    if (w > 0 && h > 0) cameraSetViewportSize(m.camera, w, h);
    cameraSetFieldOfViewCotangent(m.camera, x < 256 ? 6.0f : 4.0f);
  }
  static const float kLightAt[2][3] = {{-2.0f, 1.55f, 0.5f}, {2.0f, 1.55f, 0.5f}};
  static const float kLightColour[2][3] = {{128, 128, 128}, {60, 60, 128}};
  for (int i = 0; i < 2; ++i) {
    LIGHT* l = lightCreate(scene, 0x10, nullptr);
    m.lights[i] = l;
    for (int c = 0; c < 3; ++c) m.baseColour[i][c] = kLightColour[i][c];
    if (!l) continue;
    lightSetPosition(l, kLightAt[i][0], kLightAt[i][1], kLightAt[i][2]);
    lightSetColour(l, kLightColour[i][0], kLightColour[i][1], kLightColour[i][2]);
    lightSetSpotParameters(l, 1, 2.0f, 0.0f, 0.0f, nullptr);
  }
  reset(m);
}

int32_t sceneEvent(HUD_MODEL& m, bool isHero, SCENE* scene, uint32_t event) {
  switch (event) {
    case 0: createView(m, scene, isHero); break;
    case 1:
      if (m.screenX && m.screenY && (*m.screenX != m.lastX || *m.screenY != m.lastY)) placeViewport(m);
      if (isHero) {
        // Flag 0x40 lasts a single event: it is cleared whether or not the roll, about one in
        // seventy, asks for animation 10600.
        if ((gHudFlags & 0x40) && !m.oneShot && random_int_between(0, 70) < 1) request(m, 10);
        gHudFlags &= ~0x40u;
      }
      break;
    case 2:
      m.flags &= ~kLoaded;
      // The other head may have set gHudCamera since, so it is cleared just when it still is this
      // camera; the comparison has to come before m.camera is nulled.
      if (gHudCamera == m.camera) gHudCamera = nullptr;
      m.scene = nullptr;
      m.camera = nullptr;
      m.object = nullptr;
      m.lights[0] = m.lights[1] = nullptr;
      break;
    default: break;
  }
  return 1;
}
}  // namespace

const int32_t kHudBossPanelXValue = HUD_BOSS_PANEL_X;

int32_t hudPlayerModelSceneEvent(SCENE* s, uint32_t e, uint32_t) { return sceneEvent(gHud.hero, true, s, e); }
int32_t hudBossModelSceneEvent(SCENE* s, uint32_t e, uint32_t) { return sceneEvent(gHud.bossModel, false, s, e); }

void hudModelLoad(const char* file, HUD_MODEL* r, int32_t (*handler)(SCENE*, uint32_t, uint32_t)) {
  if (!r) return;
  r->flags |= kLoaded;
  r->model = file ? modelFind(file, 0, false, 6) : nullptr;
  if (!r->model && file) {
    char path[300];
    std::snprintf(path, sizeof path, "data\\%s", file);
    // A missing head is refused with the loader's message; the panel draws without it.
    if (plat_file_exists(path)) r->model = allLoad(path, 0, 6);
    if (!r->model) plat_debug_printf("modelLoad failed to load %s\n", file);
  }
  // The scene comes last, since its event 0 reads r->model, and it is created even without a
  // model: camera and lights are still set up then, but no head object.
  worldCreateScene(handler);
}

void hudSetupPlayerModel() {
  HUD_MODEL& m = gHud.hero;
  m.screenX = &kHeroPanelX;
  m.screenY = &gHud.playerPanelY;
  m.offsetX = 34;
  m.offsetY = 33;
  m.flags = (m.flags & ~(0xFFu << 10)) | 2u << 10;
  hudModelLoad("lod_model.mdl", &m, hudPlayerModelSceneEvent);
}

void hudPlayerModelSetAnim(int32_t index) { request(gHud.hero, index); }
void hudBossModelSetAnim(int32_t index) { request(gHud.bossModel, index); }

void hudPlayerModelEndLoop() {
  HUD_MODEL& m = gHud.hero;
  if (!m.looped || m.loopPhase == 2 || !m.object) return;
  uint32_t outro = 0;
  // The way out is id + 20 from the lead-in and id + 10 from the held loop, so both 10200 and
  // 10210 lead to 10220.
  if (m.loopPhase == 0) {
    if (playing(m, m.looped)) objectStopAnimation(m.object, m.looped, 0x10);
    outro = m.loopedId + 20;
  } else {
    objectStopAnimation(m.object, m.looped, 0x10);
    outro = m.loopedId + 10;
  }
  m.looped = objectStartAnimation(m.object, outro, 0x19);
  m.loopedId = outro;
  m.loopPhase = 2;
}

void hudModelsStopAll() {
  auto stop = [](HUD_MODEL& m) {
    if (!(m.flags & kLoaded) || !m.object) return;
    if (playing(m, m.oneShot)) objectStopAnimation(m.object, m.oneShot, 0);
    if (m.looped) objectStopAnimation(m.object, m.looped, 0);
    if (m.idle) objectStopAnimation(m.object, m.idle, 0);
    reset(m);
  };
  stop(gHud.hero);
  if (gBossHudFlags & kLoaded) stop(gHud.bossModel);
}

// Works from the stored base colours, not from the lights' present ones, so repeated calls do not
// add up: 128 with k = 0.5 and offset 10 gives 74 each time.
void hudModelTintLights(HUD_MODEL* m, float k, const float offset[3]) {
  if (!m) return;
  for (int i = 0; i < 2; ++i)
    if (m->lights[i])
      lightSetColour(m->lights[i], m->baseColour[i][0] * k + offset[0], m->baseColour[i][1] * k + offset[1],
                     m->baseColour[i][2] * k + offset[2]);
}
