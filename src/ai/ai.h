#pragma once
// Characters: what the start-up clears.
#include <cstdint>

// Clears the AI message list.
void aiClearMessages();

// The player takes no damage (the GOD option).
extern int32_t gPlayerInvulnerable;
