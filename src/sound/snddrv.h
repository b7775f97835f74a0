#pragma once
// The sound driver.
#include <cstdint>

int32_t snddrv_init();
void snddrv_poll_channels();
void snddrv_shutdown();
// The DirectSound object the movie player plays through.
void* snddrv_get_direct_sound();
