// The oil-rig gun, its tower and the attack helicopters; the first-person view models of the
// manned guns.
#include "bosses/riggun.h"

#include <cmath>
#include <cstring>

#include "ai/Stateai.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "level/mission.h"
#include "render/model.h"
#include "render/object.h"

namespace {

// ---------------------------------------------------------------- view models

// The spin of a view model's two barrels: speeds and angles, one record per live view model.
struct VIEW_SPIN {
  bool used = false;
  float speed[2] = {};
  float angle[2] = {};
};
constexpr uint32_t kViewSpins = 4;
VIEW_SPIN gViewSpins[kViewSpins];

int32_t rigViewModelHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument);

VIEW_SPIN* viewSpinOf(const SCENE_OBJECT* o) {
  if (!o || o->handler != rigViewModelHandler) return nullptr;
  const uint32_t i = o->userData;
  return i >= 1 && i <= kViewSpins && gViewSpins[i - 1].used ? &gViewSpins[i - 1] : nullptr;
}

void poseViewModel(SCENE_OBJECT* o, ANIM_INSTANCE* instance, uint32_t phase, float) {
  if (phase != 1 || !instance) return;
  const VIEW_SPIN* s = viewSpinOf(o);
  if (!s || !o->model) return;
  for (int32_t b = 0; b < 2; ++b) {
    if (uint32_t(b + 1) >= o->model->boneCount()) break;
    xmathQuaternion q;
    const xmathVector z{0, 0, 1};
    xmathQuaternionFromAxisAngle(&z, s->angle[b], &q);
    objectSetIKBoneOrientationRelative(o, instance, b + 1, &q);
  }
}

int32_t rigViewModelHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event == OBJECT_EVENT_CREATE) {
    o->userData = 0;
    for (uint32_t i = 0; i < kViewSpins; ++i)
      if (!gViewSpins[i].used) {
        gViewSpins[i] = VIEW_SPIN{};
        gViewSpins[i].used = true;
        o->userData = i + 1;
        break;
      }
    if (o->userData) objectStartCustomAnimation(o, poseViewModel, 0, 8);
    return 1;
  }
  if (event == OBJECT_EVENT_DESTROY) {
    if (VIEW_SPIN* s = viewSpinOf(o)) s->used = false;
    o->userData = 0;
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  const float dt = argument ? *reinterpret_cast<const float*>(argument) : gFrameTime;
  if (VIEW_SPIN* s = viewSpinOf(o))
    for (int32_t b = 0; b < 2; ++b) {
      s->angle[b] = std::fmod(s->angle[b] + s->speed[b] * dt, 6.2831855f);
      s->speed[b] *= 0.95f;
    }
  o->flags |= OBJECT_FORCED_VISIBLE;
  return 1;
}

}  // namespace

SCENE_OBJECT* rigCreateViewModel(const xmathMatrix* matrix, const char* modelName, int32_t room) {
  MODEL* model = modelName ? Mission_GetModel(modelName, 2, 0) : nullptr;
  if (!model || !matrix || !gMissionScene) {
    stateAiRefuse(__FILE__, __LINE__, "bad rig gun");
    return nullptr;
  }
  SCENE_OBJECT* o = objectCreate(gMissionScene, model, rigViewModelHandler);
  if (!o) return nullptr;
  o->placement[0] = o->placement[1] = *matrix;
  o->room = int16_t(room);
  o->flags &= ~OBJECT_RECEIVES_SHADOWS;
  return o;
}
