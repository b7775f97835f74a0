// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

// placeholder until the front end lands: the attract timer and the options the pads read.
#include <cstdint>
void FE_MAIN_ResetAttractTimer() { PENDING_CALL(); }
uint8_t gMenuClickEnabled = 0;
int32_t gVibrationOption = 1;
int32_t gStickDirectionOption = 0;
