// The toxic meter's rise, its warnings, the poisoning and the drain.
#include "ai/cog.h"

#include <cmath>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "level/levelobj.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "render/text.h"
#include "render/textids.h"
#include "sound/sndemit.h"

// Keeps the toxic meter running between exposures and draws health bars over nearby characters.
// cogAddToxic raises the level and stamps the time; cogUpdate reads both and steps a three-state
// machine held in the low byte of gToxicState, while the bits above it remember which texts and
// sounds have been given. The state sets the camera effect's switch and strength. The bars share
// nothing with the meter: cogDrawHealthBars picks characters by condition and distance, and
// cogDrawHealthBar projects and draws one.
uint32_t gToxicState = 0;
float gToxicTimer = 0;
float gToxicLastExposure = 0;
// Far enough in the past that the first warning is not held back by the 10 s gap.
float gToxicLastWarning = -99999.9f;
float gToxicEffectStrength = 1.0f;
int32_t gToxicCameraEffect = 0;
SNDSCRIPT_INSTRUCTION* gToxicPoisonSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gToxicWarningSFX = nullptr;

namespace {
constexpr float kPoisonTime = 10.0f;
constexpr float kHoldTime = 5.0f;
constexpr float kDrainRate = 1.0f;
constexpr float kWarningGap = 10.0f;
constexpr float kTextTime = 3.5f;

void show(int32_t id) { textAddMessage(gTextTable ? gTextTable[id] : "", kTextTime, 1); }
void play(SNDSCRIPT_INSTRUCTION* s) {
  if (s) sndemit_play_global_soundscript(nullptr, s, 1.0f, __FILE__, __LINE__);
}
// Replaces the low byte alone, so the shown and warned bits outlive a change of state: 0x502
// becomes 0x500 with s = 0.
void setState(uint32_t s) { gToxicState = (gToxicState & ~0xFFu) | s; }
}  // namespace

void cogReset() {
  // Clearing the whole state word below also lets the first-exposure text and the warning sound
  // play again.
  gToxicLevel = 0;
  gToxicState = 0;
  gToxicTimer = 0;
  gToxicLastExposure = 0;
  gToxicLastWarning = -99999.9f;
  gToxicEffectStrength = 1.0f;
  gToxicCameraEffect = 0;
}

void cogAddToxic(float amount) {
  if (gPlayerInvulnerable) return;
  // The cap makes 95 + 10 exactly 100, the value cogUpdate tests to start the poisoning; no state
  // changes here.
  gToxicLevel = std::fmin(100.0f, gToxicLevel + amount);
  gToxicLastExposure = gWorldTime;
  if (!(gToxicState & TOXIC_TEXT_SHOWN)) {
    show(TEXT_TOXIC_DAMAGE);
    gToxicState |= TOXIC_TEXT_SHOWN;
  }
}

void cogUpdate() {
  if (gDirectorCamActive) return;
  // Cleared each update and raised again by states 1 and 2, so it tells about this frame alone.
  gToxicState &= ~TOXIC_EFFECT_DRIVEN;
  switch (gToxicState & 0xFF) {
    case 0:
      if (gToxicLevel >= 100.0f) {
        gToxicTimer = kPoisonTime;
        setState(1);
        show(TEXT_TOXIC_DAMAGE + 3);
        play(gToxicPoisonSFX);
      } else if (gToxicLevel > 0 && gWorldTime - gToxicLastExposure <= kHoldTime) {
        if (gWorldTime - gToxicLastWarning > kWarningGap) {
          const float f = gToxicLevel * 0.01f;
          // Level 85 gives the third text, 60 the second, 50 or less none. With no text the
          // warning time stays unset, so crossing a threshold warns at once.
          const int32_t text = f > 0.8f ? TEXT_TOXIC_DAMAGE + 2 : f > 0.5f ? TEXT_TOXIC_DAMAGE + 1 : -1;
          if (text >= 0) {
            if (!(gToxicState & TOXIC_WARNED)) {
              gToxicState |= TOXIC_WARNED;
              play(gToxicWarningSFX);
            }
            show(text);
            gToxicLastWarning = gWorldTime;
          }
        }
      } else if (gToxicLevel > 0) {
        // Reached after 5 s without exposure: one point a second, stopping at 0.
        gToxicLevel = std::fmax(0.0f, gToxicLevel - gFrameTime * kDrainRate);
      }
      break;
    case 1:
      gToxicCameraEffect = 1;
      gToxicEffectStrength = 1.0f;
      gToxicTimer -= gFrameTime;
      if (gToxicTimer <= 0) {
        setState(2);
        gToxicTimer = 0;
      }
      gToxicState |= TOXIC_EFFECT_DRIVEN;
      break;
    case 2: {
      gToxicLevel -= gFrameTime * kDrainRate;
      const float f = gToxicLevel * 0.01f;
      gToxicCameraEffect = 1;
      if (f >= 0.75f) {
        // Fades over the top quarter of the meter: level 90 gives 0.6, level 75 gives 0. Below
        // that the effect ends and state 0 carries on with the remaining level.
        gToxicEffectStrength = 1.0f - (1.0f - f) * 4.0f;
      } else {
        setState(0);
        gToxicCameraEffect = 0;
        gToxicEffectStrength = 1.0f;
      }
      gToxicState |= TOXIC_EFFECT_DRIVEN;
      break;
    }
    default:
      setState(0);
      break;
  }
}

// ---- health bars ----

int32_t cogHealthBarAlpha(float d) {
  constexpr float kFadeFrom = 0.8f * HEALTH_BAR_RANGE;
  if (d <= kFadeFrom) return 128;
  // Callers keep d below the range, or this goes negative. At 13.5 it is 1.5 / 3.0 * 128 = 64.
  return int32_t((HEALTH_BAR_RANGE - d) / (HEALTH_BAR_RANGE - kFadeFrom) * 128.0f);
}

void cogDrawHealthBar(LEVEL_OBJECT* c, float d) {
  const CAMERA* cam = gCurrentCamera;
  const SCENE_OBJECT* so = c ? c->sceneObject : nullptr;
  if (!cam || !cam->object || !so || !(so->flags & 0x10000000u) || !so->model || !so->boneMatrices[0] || !so->boneMatrices[1]) return;
  const int32_t head = modelFindBoneIndex(so->model, 0x4000);
  if (head < 0) return;
  const xmathVector* h = objectGetIKBonePos(so, nullptr, head);
  float ox = -0.1f;
  const float radius = c->ai ? c->ai->pushRadius : 0.0f;
  // Wide characters get the bar further out: a push radius of 0.7 moves it from -0.1 to -0.4.
  if (radius > 0.4f) ox = -0.1f - (radius - 0.4f);
  const xmathMatrix& r = cam->placement[gMatrixBuffer & 1];
  const float oy = 0.25f;
  xmathVector4 anchor;
  // The offset runs along the camera's own first two axes, so the bar keeps its place beside the
  // head from every view direction.
  anchor.x = h->x + ox * r.m[0] + oy * r.m[4];
  anchor.y = h->y + ox * r.m[1] + oy * r.m[5];
  anchor.z = h->z + ox * r.m[2] + oy * r.m[6];
  anchor.w = 1.0f;
  xmathVector4 clip;
  xmathTransformVector4(&cam->frame[gMatrixBuffer & 1].worldToClip, &anchor, &clip);
  // A negative w fails these tests, so the divide below is not made with one.
  if (!(std::fabs(clip.x) <= clip.w && std::fabs(clip.y) <= clip.w && std::fabs(clip.z) <= clip.w)) return;
  const float x = clip.x / clip.w, y = clip.y / clip.w, depth = clip.z / clip.w;
  if (!(depth > 0.0f) || primsVertexRoom() < 4) return;  // nothing records this frame
  PRIM_BLOCK* b = primsOpen(cam, &anchor, PRIMORDER_OVERLAY);
  if (!b) return;
  primsSetUnitScreenTransform(b, (1.0f - x) * 0.5f, (y + 1.0f) * 0.5f);
  const float maxHealth = c->maxHealth > 0 ? c->maxHealth : 1.0f;
  // Full health is 0.045 wide and half 0.0225; the floor of 0.005 keeps a sliver visible near
  // zero.
  const float w = std::fmax(0.005f, c->health * 0.045f / maxHealth);
  const float q[12] = {0, 0, depth, w, 0, depth, 0, 0.012f, depth, w, 0.012f, depth};
  const uint32_t colour = 0x2Fu | 0x8Au << 8 | 0x37u << 16 | uint32_t(cogHealthBarAlpha(d)) << 24;
  primsSetBlend(b, 3);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 1);
  primsAddStripCopyUntextured(b, 4, q, &colour, 0);
  primsClose(b);
}

void cogDrawHealthBars() {
  const CAMERA* cam = gCurrentCamera;
  // A camera without its scene object has no place to measure from.
  if (gDirectorCamActive || !cam || !cam->object || cameraIsAnimating(cam)) return;
  const LEVEL_OBJECT* player = gPlayerLevelObject;
  if (!((player && player->ai && player->ai->target) || gSensesVision >= 0.2f)) return;
  const xmathVector* eye = cameraGetPosition(cam);
  const int32_t count = gCharacterCount < CS_MAX_CHARACTERS ? gCharacterCount : CS_MAX_CHARACTERS;
  for (int32_t i = 0; i < count; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c->objClass != 0 || (c->linkWord & LOBJ_LINK_DESTROYED) || !(c->linkWord & 0xF) || c == player) continue;
    const SCENE_OBJECT* so = c->sceneObject;
    if (!so || (so->flags & 0x20000000u) || (c->flags & LOBJ_FROZEN) || (c->stateFlags & 0x80000u) ||
        (c->behaviourFlags & 0x20000u))
      continue;
    const xmathMatrix& m = so->placement[gMatrixBuffer & 1];
    const float dx = m.m[12] - eye->x, dy = m.m[13] - eye->y, dz = m.m[14] - eye->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < HEALTH_BAR_RANGE) cogDrawHealthBar(c, d);
  }
}
