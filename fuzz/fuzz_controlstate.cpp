// Fuzzes the control-state machine: a small definition whose transitions read the pad, the
// animations, the time in state, random draws and the results, driven for up to 120 frames by
// the input's bytes (held buttons, stick values, ended animations, stray event bits and loop
// bits). A hang or a failed check is a finding; the state must stay one of the graph's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

namespace {
extern const CONTROL_STATE sA, sB, sC, sD, sBranch;
const CONTROL_TRANSITION tA[] = {
    {&sB, 0, 0, 0, {csCond(CSCOND_BUTTON_PRESSED, 1)}},
    {&sBranch, 0, 0, CST_OR | CST_BLEND_02, {csCond(CSCOND_STICK_BEYOND, 100), csCond(CSCOND_BUTTON_TAPPED, 4)}},
    {&sC, 0, 0, CST_EVERY_PASS, {csCond(CSCOND_BUTTON_DOUBLE_TAPPED, 2), csCond(CSCOND_RANDOM, 300)}},
};
const CONTROL_TRANSITION tB[] = {
    {&sA, 0, 0, CST_BLEND_01, {csCond(CSCOND_BACKGROUND_ANIM_ENDING)}},
    {&sD, 0, 0, 0, {csCond(CSCOND_ACTION_ANIM_EVENT, 3), csCond(CSCOND_TIME_IN_STATE_ABOVE, 100)}},
    {&sA, 0, 0, CST_OR, {csCond(CSCOND_BACKGROUND_ANIM_ENDED), csCond(CSCOND_ACTION_ANIM_LOOPED)}},
};
const CONTROL_TRANSITION tC[] = {
    {&sA, 0, 0, 0, {csCond(CSCOND_UPDATE_RESULT), csCond(CSCOND_BUTTON_NOT_HELD, 7)}},
    {&sC, 0, 0, 0, {}},  // the current state: refused
    {&sD, 0, 0, CST_RESET_ROOT, {csCond(CSCOND_ANALOG_ABOVE, (128 << 8) | 5)}},
};
const CONTROL_TRANSITION tD[] = {
    {&sA, 0, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0, true), csCond(CSCOND_ENTER_RESULT)}},
    {&sB, 0, 0, 0, {}},  // an always-true pair with the transition above
};
const CONTROL_TRANSITION tBranch[] = {
    {&sD, 0, 0, 0, {csCond(CSCOND_BUTTON_HELD, 8)}},
    {&sB, 0, 0, CST_BLEND_004, {csCond(CSCOND_STICK_WITHIN, 50)}},
};
const CONTROL_STATE sA = {"a", 1, 2, 1, 1, tA, 3, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sB = {"b", 2 | CS_ANIM_MIRRORABLE, 1, 1.5f, 1, tB, 3, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sC = {"c", 1, 0, 1, 1, tC, 3, 0, 0, 0, nullptr, CSF_KEEP_ANIMS};
const CONTROL_STATE sD = {"d", 3 | CS_ANIM_FLIPPED, 3, 1, 1, tD, 2, 0, 0, 0, nullptr, CSF_LANDING};
const CONTROL_STATE sBranch = {"branch", CS_BRANCH, CS_BRANCH, 1, 1, tBranch, 2, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kDef = {"fuzz", &sA, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

toollib::ModelSpec oneBone() {
  toollib::ModelSpec m;
  m.name = "fuzz";
  m.restMatrices = true;
  toollib::BoneSpec b;
  b.parent = -1;
  b.id = 1;
  m.bones.push_back(b);
  return m;
}
// A one-bone model with three animations, a1 (looping), a2 and a3.
struct Model : toollib::OwnedModel {
  Model() : toollib::OwnedModel(oneBone()) {
    for (uint16_t id = 1; id <= 3; ++id) {
      toollib::AnimSpec a;
      a.name = "a" + std::to_string(id);
      a.id = id;
      a.duration = 0.1f * id;
      a.flags = id == 1 ? ANIM_FLAG_LOOPS : 0;
      add(a);
    }
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Model* model = new Model;
  static SCENE scene;
  pending::clear();
  controlStateClearList();
  gPad = PAD_STATE{};
  for (int b = 0; b < kPadButtons; ++b) gPad.map[b] = b < kPadInputs ? b : -1;
  gFrameTime = 1.0f / 60;
  gAnimDefaultSpeed = 1;
  LEVEL_OBJECT o;
  AI_DATA ai;
  o.ai = &ai;
  o.sceneObject = objectCreate(&scene, &model->model, nullptr);
  if (!o.sceneObject) return 0;
  o.sceneObject->flags |= 0x30000;
  ai.aiFlags = size && (data[0] & 1) ? CS_AI_MIRROR : 0;
  controlStateInit(&o, &kDef);
  controlStateSet(&o, kDef.defaultState, 0);
  size_t at = 0;
  for (int frame = 0; frame < 120 && at + 4 <= size; ++frame, at += 4) {
    gPad.previous = gPad.held;
    gPad.held = data[at];
    gPad.tapped = data[at + 1] & 0x0F;
    gPad.doubleTapped = data[at + 1] >> 4;
    gPad.analog[kPadStickUp] = data[at + 2];
    gPad.analog[5] = data[at + 2] ^ 0x5A;
    const uint8_t anim = data[at + 3];
    objectUpdateAnimations(o.sceneObject, gFrameTime);
    // Animation ends and stray event and loop bits.
    if ((anim & 3) == 1 && ai.backgroundAnim >= 0) objectRemoveAnimInstance(o.sceneObject, uint32_t(ai.backgroundAnim));
    if ((anim & 3) == 2 && ai.actionAnim >= 0) objectRemoveAnimInstance(o.sceneObject, uint32_t(ai.actionAnim));
    if (ANIM_INSTANCE* i = ai.actionAnim >= 0 ? objectFindAnimationInstance(o.sceneObject, uint32_t(ai.actionAnim)) : nullptr)
      i->events = uint32_t(anim) << 6;
    o.sceneObject->eventWord = uint32_t(anim) << 16;
    controlStateUpdate(&o);
    const CONTROL_STATE* s = ai.currentState;
    if (s != &sA && s != &sB && s != &sC && s != &sD) std::abort();
    if (gStatePassCount > CS_MAX_PASSES) std::abort();
  }
  objectDestroy(o.sceneObject);
  for (int i = 0; i < 2; ++i)
    for (SCENE_OBJECT* so = scene.objects; so;) so = objectReap(so);
  controlStateClearList();
  return 0;
}
