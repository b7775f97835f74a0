// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

// placeholder until rooms land: the world flags, the pause word and the loaded mission data.
#include <cstdint>
struct MISSION_ROOT;
uint32_t gWorldFlags = 0;
int16_t gGamePaused = 0;
MISSION_ROOT* gRoomLevelData = nullptr;

#include "sound/sndneeds.h"

// placeholder until the player's position lands
const float* snd_player_position() {
  PENDING_CALL();
  return nullptr;
}
