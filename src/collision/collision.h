#pragma once
// World space: what the layers below and the game's wiring use of rooms and collision.

// The player's position (3 floats), refreshed every frame; null without a player. The sound
// listener reads it through the source the game installs.
const float* snd_player_position();
