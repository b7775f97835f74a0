// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include <cstdio>

#include "core/pending.h"
#include "frontend/frontend.h"
#include "core/main.h"

const char* (*gFeLanguageFilePath)(const char* name) = nullptr;
uint32_t gFeStartupWord = 0;
// placeholder until the HUD and the level groups land
#include "frontend/hud.h"
uint32_t gGameOverPending = 0;
uint32_t gInfoDialogsShown = 0;
uint32_t gHudTimedEventActive = 0;

// placeholder until the HUD's action-prompt billboard lands
void hudDrawActionPromptBillboard(LEVEL_OBJECT*) { PENDING_CALL(); }
