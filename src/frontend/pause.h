#pragma once
// What every modal in-game screen shares: freezing and releasing the music, the sound channels
// and the rumble while the world stands still, and the panel's plain rectangle.
#include <cstdint>

// Rumble off, music paused, the sound requests of the frame carried out and every channel
// paused; bit 9 of gGameFlags marks the hardware frozen.
void pauseFreezeHardware();
// The same but the music keeps playing.
void pauseFreezeHardwareLeaveAudio();
// Music and sounds resume unless the level is being left; rumble off; bit 9 cleared.
void pauseUnfreezeHardware();
// Sounds resume (the music was left playing); rumble off; bit 9 cleared.
void pauseUnfreezeHardwareLeaveAudio();
// One untextured quad at the panels' depth, blended (red in the low byte of the colour).
void pauseDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);

// Bit 9 of gGameFlags: the hardware is frozen by a modal screen.
constexpr uint32_t GAME_FLAG_HARDWARE_FROZEN = 0x200;

// The room-visibility pass and the level objects' visibility update, rerun each frame by the
// modal screens while the world is frozen; the game installs it (null: nothing is rerun).
extern void (*gModalRefreshVisibility)();
