#pragma once
// Characters: what the start-up clears.
#include <cstdint>

// Clears the AI message list.
void aiClearMessages();
