#pragma once
// The particle manager.
#include <cstdint>

void particlemgr_init();
void particlemgr_update();
void particlemgr_shutdown();
void load_particle_set(int32_t set);
