// Fuzzes the hero's state tables: the hero on the generated hero model with his own definition
// is driven for up to 600 frames by the input's bytes, six a frame (the held logical buttons, the
// stick's two axes; the third byte's top bit gives him a fight target in front of him, so the
// fight's tables are walked too; the sixth byte's bits run rage, set the target or the hero on
// fire, put the target's fire out and take the target's collision away, while the senses view
// follows the hero's senses flag each frame). A hang, a crash or a failed check is a finding;
// the state must stay a named one, the heading and position finite, the senses' blend and
// vision within 0..1, and no fire object may outlive its character's collision.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "psys/ParticleManager.h"
#include "psys/bodyfire.h"
#include "psys/screenfx.h"
#include "psys/senses.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

namespace {
// The generated hero model with every one of his animations.
struct HeroModel : toollib::OwnedModel {
  HeroModel() : toollib::OwnedModel(toollib::heroModelSpec()) {
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) add(a);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HeroModel* model = new HeroModel;
  static SCENE scene;
  static const bool particles = (particlemgr_init(), true);
  (void)particles;
  pending::clear();
  controlStateClearList();
  harekResetModule();
  gPad = PAD_STATE{};
  for (int b = 0; b < kPadButtons; ++b) gPad.map[b] = b < kPadInputs ? b : -1;
  gFrameTime = 1.0f / 60;
  gAnimDefaultSpeed = 1;
  gMatrixBuffer = 0;
  gPrevMatrixBuffer = 1;
  LEVEL_OBJECT o;
  AI_DATA ai;
  o.ai = &ai;
  o.objClass = 0;
  o.flags |= 1;
  o.floorHeight = 0;
  o.health = 100;
  o.sceneObject = objectCreate(&scene, &model->model, nullptr);
  if (!o.sceneObject) return 0;
  o.sceneObject->flags |= 0x30000;
  o.sceneObject->levelObject = &o;
  gPlayerLevelObject = &o;
  gPlayerSceneObject = o.sceneObject;
  controlStateInit(&o, &gHarekStateDef);
  controlStateSet(&o, gHarekStateDef.defaultState, 0);
  LEVEL_OBJECT foe;
  AI_DATA foeAi;
  foe.ai = &foeAi;
  foe.objClass = 0;
  foe.health = 100;
  foe.sceneObject = objectCreate(&scene, &model->model, nullptr);
  if (!foe.sceneObject) return 0;
  foe.sceneObject->levelObject = &foe;
  const xmathVector ahead{0, 0, 1.5f};
  objectSetPosition(foe.sceneObject, &ahead);
  controlStateInit(&foe, nullptr);
  effectsInitSenses();
  // The scene's own handlers (the fire objects), as the world's object pass runs them.
  auto runHandlers = [&] {
    for (SCENE_OBJECT* so = scene.objects; so; so = so->next) {
      if (!so->handler || (so->flags & (OBJECT_DYING | OBJECT_DEAD))) continue;
      float t = gFrameTime;
      if (!so->handler(so, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&t))) objectDestroy(so);
    }
  };
  size_t at = 0;
  for (int frame = 0; frame < 600 && at + 6 <= size; ++frame, at += 6) {
    const uint8_t fx = data[at + 5];
    ai.rageActive = (fx & 1) ? 1 : 0;
    if (fx & 2) effectsSetOnFire(&foe, 1.0f);
    if (fx & 4) effectsSetOnFire(&o, (fx & 0x40) ? 10000.0f : 0.3f);
    if (fx & 8) effectsExtinguishBodyFires(&foe);
    if (fx & 0x10) foe.linkWord |= LOBJ_LINK_DESTROYED;
    else foe.linkWord &= ~LOBJ_LINK_DESTROYED;
    gPad.previous = gPad.held;
    ai.target = (data[at + 2] & 0x80) ? &foe : nullptr;
    gPad.held = uint64_t(data[at]) | uint64_t(data[at + 1]) << 8 | uint64_t(data[at + 2] & 0x7F) << 16;
    const int x = int8_t(data[at + 3]), y = int8_t(data[at + 4]);
    gPad.leftProcX = int8_t(x < -127 ? -127 : x);
    gPad.leftProcY = int8_t(y < -127 ? -127 : y);
    gPad.leftMagnitude = std::sqrt(float(gPad.leftProcX * gPad.leftProcX + gPad.leftProcY * gPad.leftProcY));
    gPad.leftAngle = gPad.leftMagnitude > 0 ? std::atan2(float(gPad.leftProcX), float(gPad.leftProcY)) : 0.0f;
    gPad.analog[kPadStickUp] = uint8_t(y > 0 ? 2 * y : 0);
    gPad.analog[kPadStickDown] = uint8_t(y < 0 ? (y < -127 ? 254 : -2 * y) : 0);
    gPad.analog[kPadStickLeft] = uint8_t(x < 0 ? (x < -127 ? 254 : -2 * x) : 0);
    gPad.analog[kPadStickRight] = uint8_t(x > 0 ? 2 * x : 0);
    objectUpdateAnimations(o.sceneObject, gFrameTime);
    controlStateUpdate(&o);
    runHandlers();
    effectsUpdateSenses(gFrameTime);
    if (!(gSensesBlend >= 0.0f && gSensesBlend <= 1.0f) || !(gSensesVision >= 0.0f && gSensesVision <= 1.0f))
      std::abort();
    if ((fx & 0x10) && effectsListBodyFires(&foe, nullptr, nullptr, 0) != 0) std::abort();
    gWorldTime += gFrameTime;
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    const CONTROL_STATE* s = ai.currentState;
    if (!s || !s->name) std::abort();
    if (gStatePassCount > CS_MAX_PASSES) std::abort();
    const float* m = o.sceneObject->placement[gMatrixBuffer & 1].m;
    if (!std::isfinite(ai.heading) || !std::isfinite(m[12]) || !std::isfinite(m[13]) || !std::isfinite(m[14]))
      std::abort();
  }
  // Both lose their collision: every fire object ends with its character.
  o.linkWord |= LOBJ_LINK_DESTROYED;
  foe.linkWord |= LOBJ_LINK_DESTROYED;
  runHandlers();
  if (effectsListBodyFires(&o, nullptr, nullptr, 0) || effectsListBodyFires(&foe, nullptr, nullptr, 0) ||
      effectsBodyFireCount(&o) || effectsBodyFireCount(&foe))
    std::abort();
  effectsInitSenses();
  gScreenBlurStrength = 0.0f;
  gPlayerLevelObject = nullptr;
  gPlayerSceneObject = nullptr;
  objectDestroy(o.sceneObject);
  objectDestroy(foe.sceneObject);
  // The head-look records the hero's look at his target made (a level object's destruction
  // frees them; these two are the fuzzer's own).
  std::free(o.headLook);
  std::free(foe.headLook);
  for (int i = 0; i < 2; ++i)
    for (SCENE_OBJECT* so = scene.objects; so;) so = objectReap(so);
  controlStateClearList();
  return 0;
}
