#pragma once
// Missions: flags the command line sets.
#include <cstdint>

extern int32_t gPlayerInvisible;
