#pragma once
// Reading the keys of a bone track: the cursor's forward steps, the eased factor between a key
// and the next, and the rotation, scale and translation a track gives at a time.
#include <cstdint>

#include "core/xmath.h"
#include "render/object.h"

namespace animKeys {

struct Sample {
  bool hasRotation = false, hasScale = false, hasTranslation = false;
  xmathQuaternion rotation{0, 0, 0, 1};
  xmathVector scale{1, 1, 1};
  xmathVector translation{0, 0, 0};
};

// Steps the cursor on while the next key's time is below the time (never past the last key).
void advance(ANIM_KEY_CURSOR& cursor, float time, float frameTime);
// The eased factor for u in [0, 1] from the first key's curve mode and linearity.
float ease(uint8_t mode, uint8_t linearity, float u);
// The track's value at the time between the cursor's key and the next, translations times ratio.
void sample(const ANIM_KEY_CURSOR& cursor, float time, float frameTime, float ratio, Sample& out);

}  // namespace animKeys
