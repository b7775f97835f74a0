#pragma once
// The movie player.
#include <cstdint>

struct BinkMovie;
BinkMovie* binkMovieCreate();
// Initialises the player with the Direct3D device and the DirectSound object.
void binkMovieInit(BinkMovie* player, void* device, void* directSound);
// The per-frame update the main loop runs on odd passes.
void binkMovieUpdate(BinkMovie* player);
void binkMovieDelete(BinkMovie* player);
// Plays a movie file by name (null: the decoder's own logo) to its end; the flag and the two
// words are the callers' and not used; the subtitle id names the movie's subtitle table.
int32_t binkMoviePlay(BinkMovie* player, const char* name, int32_t flag, uint32_t word1, uint32_t word2,
                      uint32_t subtitleId);
// The movie volume, 1.0 full: set on the open movie, or kept for the next one.
void bink_movie_set_volume(float volume);
// The player object the main loop keeps.
extern BinkMovie* gBinkMovie;
