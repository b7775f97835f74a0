#pragma once
// Sound scripts.
#include <cstdint>

void sndscript_init();
void sndscript_update_all();
void sndscript_shutdown();
