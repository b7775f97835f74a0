#pragma once
// The settings file and the start-up configuration that runs before the game entry.
#include <cstdint>

// Reads the settings file, then opens the two archives.
void pc_startup_config();
extern int32_t gMusicVolume;  // music volume 0..100 from the settings file
extern int32_t gMovieVolume;  // movie volume 0..100 from the settings file
