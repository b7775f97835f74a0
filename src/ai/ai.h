#pragma once
// Characters: what the start-up clears.
#include <cstdint>

// Clears the AI message list.
void aiClearMessages();

// The player takes no damage (the GOD option).
extern int32_t gPlayerInvulnerable;

// The AI block of a level object as grabs and camera animations use it; null without one.
#include "render/sceneneeds.h"
AI_GRAB_FIELDS* levelObjectAiBlock(LEVEL_OBJECT* levelObject);
