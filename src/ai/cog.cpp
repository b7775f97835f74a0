// The toxic meter's rise, its warnings, the poisoning and the drain.
#include "ai/cog.h"

#include <cmath>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "render/text.h"
#include "render/textids.h"
#include "sound/sndemit.h"

uint32_t gToxicState = 0;
float gToxicTimer = 0;
float gToxicLastExposure = 0;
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
void setState(uint32_t s) { gToxicState = (gToxicState & ~0xFFu) | s; }
}  // namespace

void cogReset() {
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
  gToxicLevel = std::fmin(100.0f, gToxicLevel + amount);
  gToxicLastExposure = gWorldTime;
  if (!(gToxicState & TOXIC_TEXT_SHOWN)) {
    show(TEXT_TOXIC_DAMAGE);
    gToxicState |= TOXIC_TEXT_SHOWN;
  }
}

void cogUpdate() {
  if (gDirectorCamActive) return;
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
