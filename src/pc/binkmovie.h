#pragma once
// The movie player, reached through a small object whose operations are these slots, in this
// order; the main loop creates it at start-up, keeps it in gBinkMovie and deletes it at shutdown.
#include <cstdint>

class BinkMovie {
 public:
  virtual ~BinkMovie();
  // Sets up the movie folder and the sound output; returns 0. The device is not used.
  virtual int32_t Init(void* device, void* directSound);
  // Plays the movie to its end (null: the library's own logo); returns 0.
  virtual int32_t Play(const char* fileName, int32_t flag, uint32_t unused1, uint32_t unused2,
                       uint32_t subtitleMovieId);
  virtual int32_t Reserved(uint32_t unused1, uint32_t unused2);  // returns 0
  // 2 when no movie is open, 0 while one is; the main loop calls it on odd passes.
  virtual int32_t Update();
  // Closes the open movie.
  virtual void Stop();
  virtual void Idle();  // does nothing
};
// The movie volume, 1.0 full: set on the open movie, or kept for the next one.
void bink_movie_set_volume(float volume);
extern BinkMovie* gBinkMovie;
