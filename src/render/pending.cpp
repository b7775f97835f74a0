// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

#include "render/model.h"
#include "render/neighbours.h"

// placeholder until renderxbox lands
void xbox_show_loading_progress(float, float) { PENDING_CALL(); }
// placeholder until xball lands
void activate_and_fixup_resources() { PENDING_CALL(); }
// placeholder until the model registry lands
void modelDiscard(MODEL*) { PENDING_CALL(); }
