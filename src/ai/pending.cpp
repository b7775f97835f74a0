// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "ai/ai.h"
#include "core/pending.h"

// placeholder until the AI lands
void aiClearMessages() { PENDING_CALL(); }

// placeholder until the characters land
int32_t gPlayerInvulnerable = 0;

// placeholder until the AI lands: no level object has an AI block yet
AI_GRAB_FIELDS* levelObjectAiBlock(LEVEL_OBJECT*) {
  PENDING_CALL();
  return nullptr;
}

// --- called by rooms and level objects ---
#include "collision/roomneeds.h"
// placeholder until the toxic meter lands
float gToxicLevel = 0;
float gToxicExposureTime = 0;
int32_t gToxicMessageShown = 0;
// placeholder until floor height lands
void heightSetObjectFloor(LEVEL_OBJECT*, float, LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the control-state machine lands
void controlStateExitOnDestroy(LEVEL_OBJECT*) { PENDING_CALL(); }
