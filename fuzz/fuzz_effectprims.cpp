// Runs 600 frames of calls read from the bytes, four bytes a call (the layout is the switch
// below), on the three effect-primitive pools, the shockwaves and the general objects: creates,
// fades, sizes, kills and scene clears, with handles both live and stale; waves with and without
// callbacks, whose collide and hit allocate and kill general objects; general objects whose
// update kills itself, another one or allocates. Every frame runs the game's own passes of the
// general objects and the main loop's step of the primitives. At the end a clear of every scene
// and the level shutdown's kill must leave every pool empty; no check may fail.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "fuzz_support.h"
#include "game/mainloop.h"
#include "level/levelobj.h"
#include "psys/fxprims.h"
#include "psys/gobj.h"
#include "psys/shockwave.h"
#include "render/light.h"
#include "render/object.h"
#include "render/world.h"

namespace {
constexpr int kFrames = 600;

const uint8_t* gBytes = nullptr;
size_t gSize = 0, gAt = 0;
uint8_t next() { return gSize ? gBytes[gAt++ % gSize] : 0; }
float unit() { return float(next()) / 255.0f; }

std::vector<uint32_t> gLights, gDomes, gRings;  // every handle ever issued, live or stale
SCENE gScene;
xmathMatrix gFrame;

uint32_t pick(const std::vector<uint32_t>& handles, uint8_t b) {
  if (handles.empty() || b == 0) return 0;
  return handles[b % handles.size()];
}

// Kills the alive general object the byte names, if any.
void killSome(uint8_t b) {
  int n = b % 32;
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (g->alive && n-- == 0) {
      gobjKill(g);
      return;
    }
}

void objectUpdate(gobj* g) {
  switch (next() % 8) {
    case 0: gobjKill(g); break;
    case 1: killSome(next()); break;
    case 2:
      if (gobj* made = gobjAlloc()) {
        made->update = objectUpdate;
        made->buffer = std::malloc(4);
      }
      break;
    default: break;
  }
}

int32_t waveCollide(SHOCKWAVE* w) { return w->radius > 0.5f && (next() & 1); }
void waveHit(LEVEL_OBJECT*, SHOCKWAVE*) {
  if (next() & 1) {
    if (gobj* g = gobjAlloc()) g->update = objectUpdate;
  } else {
    killSome(next());
  }
}

void call(uint8_t op, uint8_t a, uint8_t b, uint8_t c) {
  switch (op % 16) {
    case 0: {
      const xmathVector at{float(a), 0, float(b)};
      const float colour[3] = {unit(), unit(), unit()};
      const uint32_t h = fxlight_create(&at, colour, float(c % 8), float(c % 5), float(a % 7) * 0.1f,
                                        (b & 1) ? &gScene : nullptr, int32_t(c % 4) - 1);
      if (h) gLights.push_back(h);
      break;
    }
    case 1: {
      static const uint32_t shapes[] = {0, HEMISPHERE_FLAT, HEMISPHERE_SWIRL, HEMISPHERE_RADIAL_UV | HEMISPHERE_REBUILD_UV,
                                        HEMISPHERE_FOLLOW | HEMISPHERE_NO_SCROLL};
      const uint32_t h = hemisphere_create(&gFrame, nullptr, float(a % 5), float(b % 3) - 1.0f, float(c % 4) * 0.5f,
                                           unit(), 10, shapes[c % 5]);
      if (h) gDomes.push_back(h);
      break;
    }
    case 2: hemisphere_fade(pick(gDomes, a), float(int8_t(b)) / 32.0f); break;
    case 3: hemisphere_kill(pick(gDomes, a)); break;
    case 4: {
      const uint32_t h = torus_create(a % TORUS_KIND_COUNT, &gFrame, nullptr, float(b % 6), c & 6);  // the frame is a matrix
      if (h) gRings.push_back(h);
      break;
    }
    case 5: torus_fade(pick(gRings, a), float(int8_t(b)) / 32.0f); break;
    case 6: torus_set_size(pick(gRings, a), float(int8_t(b)) / 8.0f, float(int8_t(c)) / 16.0f, unit() - 0.5f); break;
    case 7: {
      SHOCKWAVE_CALLBACKS block;
      block.innerMargin = float(int8_t(a)) / 64.0f;
      block.outerMargin = float(b % 8) * 0.25f;
      block.bandTop = 2.0f;
      block.solidRadius = float(c % 4);
      block.collide = (c & 0x10) ? shockwavePlayerCollide : waveCollide;
      block.hit = (c & 0x20) ? shockwaveHitCharacter : waveHit;
      shockwaveCreate(&gFrame, float(a % 16) * 0.05f, float(b % 8) * 0.05f, c % 5, float(a % 10),
                      nullptr, (c & 0x40) ? &block : nullptr);
      break;
    }
    case 8:
      if (gobj* g = gobjAlloc()) {
        g->update = objectUpdate;
        g->type = int8_t(a % 4);
        g->room = int16_t(int8_t(b));
      }
      break;
    case 9: killSome(a); break;
    case 10: {
      GOBJ_LIST list;
      gobjFindByType(a % 4, &list);
      for (int32_t i = 0; i < list.count; ++i)
        if (!list.objects[i]->alive) std::abort();
      break;
    }
    case 11:
      switch (a % 4) {
        case 0: fxlight_clear_scene((b & 1) ? &gScene : nullptr); break;
        case 1: hemisphere_clear_scene(nullptr); break;
        case 2: torus_clear_scene(nullptr); break;
        default: shockwaveClearScene(nullptr); break;
      }
      break;
    case 12: gFrame.m[12] = float(int8_t(a)) / 8.0f, gFrame.m[14] = float(int8_t(b)) / 8.0f; break;
    default: break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < 4) return 0;
  gBytes = data;
  gSize = size;
  gAt = 0;
  gLights.clear();
  gDomes.clear();
  gRings.clear();
  xmathIdentityMatrix(&gFrame);
  SCENE_OBJECT heroObject;
  AI_DATA heroAi;
  LEVEL_OBJECT hero;
  hero.sceneObject = &heroObject;
  hero.ai = &heroAi;
  hero.maxHealth = 100.0f;
  gPlayerLevelObject = &hero;
  gPlayerSceneObject = &heroObject;
  gobjInit();
  for (int f = 0; f < kFrames; ++f) {
    const int calls = 1 + next() % 4;
    for (int i = 0; i < calls; ++i) {
      const uint8_t op = next(), a = next(), b = next(), c = next();
      call(op, a, b, c);
    }
    gFrameTime = 1.0f / 60.0f;
    gMission = (next() & 1) ? 8 : 3;
    ++gFrameCount;
    gobjUpdateAll();
    gobjFlushKilled();
    gobjRenderAll();
    mainStepEffectPrimitives();
  }
  shockwaveClearScene(nullptr);
  torus_clear_scene(nullptr);
  hemisphere_clear_scene(nullptr);
  fxlight_clear_scene(nullptr);
  gobjKillAll();
  gobjFlushKilled();
  if (gShockwaveList || gTorusList || gHemisphereList || gFxLightList || gGobjAliveCount != 0 || gGobjAliveList)
    std::abort();
  // The effect lights' render lights, destroyed with their lights, are freed as the reaper would.
  for (LIGHT* l = gScene.lights; l;) l = lightFree(l);
  for (LIGHT* head : gRoomLightLists)
    for (LIGHT* l = head; l;) l = lightFree(l);
  gPlayerLevelObject = nullptr;
  gPlayerSceneObject = nullptr;
  return 0;
}
