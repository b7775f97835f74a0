// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

#include "sound/sndneeds.h"

// placeholder until the text tables land
int32_t textGetLanguage() {
  PENDING_CALL();
  return 0;
}
// placeholder until render cameras land
const float* snd_camera_prev_matrix() {
  PENDING_CALL();
  return nullptr;
}
