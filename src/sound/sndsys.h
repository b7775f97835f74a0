#pragma once
// The sound system's channels.
#include <cstdint>

void sndsys_init();
void sndsys_update();
