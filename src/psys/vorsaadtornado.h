#pragma once
// The tornado: the visible body of the travelling magnetic vortex. Two nested swirling columns
// that follow the owner's matrix and spin the same way at different speeds, a cloud of
// "tornadodebris" particles at the matrix's translation, and a start sound, a loop and an end
// sound. The owner steps it once a frame, writes its strength, ramps its size and destroys it;
// nothing shows before the first update. Main thread only.
#include <cstdint>

#include "core/xmath.h"
#include "render/sceneneeds.h"  // NOISE_CHANNEL

struct SNDSCRIPT_INSTRUCTION;

enum : int32_t { TORNADO_NEW = 0, TORNADO_GROWING = 1, TORNADO_RUNNING = 2, TORNADO_DESTROY = 3 };

// A linear ramp over world time: from before the start, to after the end.
struct TORNADO_RAMP {
  float start = 0, end = 0, from = 0, to = 0;
};

struct VORSAAD_TORNADO {
  uint32_t columnA = 0;  // the inner column (hemisphere handle)
  uint32_t columnB = 0;  // the outer column
  uint32_t debris = 0;   // particle-system handle
  const xmathMatrix* frame = nullptr;  // the owner's matrix
  int32_t state = TORNADO_NEW;
  float rampEndTime = 0;
  float scale = 1.0f;
  float factors[3] = {1.0f, 0.5f, 0.7f};  // opacity of column A, column B, the debris
  TORNADO_RAMP size;
  float strength = 1.0f;  // the owner writes it every frame
  NOISE_CHANNEL flicker;
  uint32_t loopSound = 0;  // sound-script instance, 0 when none
};

// The tornado's sounds (null plays nothing): samples "VorsaadVortexStart", the loop
// "VorsaadVortex_L", and the end.
extern SNDSCRIPT_INSTRUCTION* gVorsaadVortexStartSFX;
extern SNDSCRIPT_INSTRUCTION* gVorsaadVortexLoopSFX;
extern SNDSCRIPT_INSTRUCTION* gVorsaadVortexEndSFX;

// A record in state 0 on the owner's matrix (kept, not copied); null frame gives none.
VORSAAD_TORNADO* vorsaadTornadoCreate(const xmathMatrix* frame);
void vorsaadTornadoUpdate(VORSAAD_TORNADO* tornado);
// The size ramps from `from` to `to` over the seconds from now. A null record ("NULL tornado
// pointer") or seconds of 1.0 or less ("Invalid time") is a failed check and changes nothing.
void vorsaadTornadoRampSize(VORSAAD_TORNADO* tornado, float from, float to, float seconds);
// The ramp's value at the present world time (a ramp that has no length answers its end).
float vorsaadTornadoRampValue(const TORNADO_RAMP* ramp);
// Removes the columns and the debris at once, stops the sound and frees the record.
void vorsaadTornadoDestroy(VORSAAD_TORNADO* tornado);
// Fades the loop out over 0.5 s and plays the end sound, once.
void vorsaadTornadoStopSound(VORSAAD_TORNADO* tornado);
// One step of the look: flicker, size, columns' scale and opacity, the debris parameters.
void vorsaadTornadoStep(VORSAAD_TORNADO* tornado);
