#pragma once
// Music and movies.
#include <cstdint>

void musicSetVolume(float volume);
void musicSetMovieVolume(float volume);
void musicUpdate();
// Plays a full-screen movie by id and returns when it has ended.
void moviePlay(int32_t id);
// Music start-up at a level's first start.
void musicInit();
// Stops the music stream and clears its handle (level shutdown).
void BinkMusic_Shutdown();
