#pragma once
// The movie player, reached through a small object whose operations are these slots, in this
// order; the main loop creates it at start-up, keeps it in gBinkMovie and deletes it at shutdown.
// Playing blocks: Play returns when the movie has ended or was skipped, serving window messages,
// the pad and device loss meanwhile.
#include <cstdint>

#include "host/d3d8.h"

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

  uint32_t word = 0;  // cleared by Stop
};
// The movie volume, 1.0 full: set on the open movie, or kept for the next one.
void bink_movie_set_volume(float volume);
void bink_movie_pause(bool pause);
void bink_movie_close();
bool bink_movie_is_done();
extern BinkMovie* gBinkMovie;

// Player state.
struct BINK;
extern char gMovieFolder[260];
extern BINK* gMovieHandle;
extern uint64_t gMovieSkipMask;
extern uint32_t gMovieSubtitleId;
extern uint32_t gMovieSoundTrack;
extern uint32_t gMovieYOffset;
extern int32_t gMoviePendingVolume;
extern uint8_t gMovieLogo;
extern uint8_t gMoviePlaying;  // 1 while Play runs its loop (the text drawing reads it)

// The movie frame's texture (default pool, one level, the mode's format, next powers of two of
// the movie area) and its surface; the area and its texture coordinates.
extern IDirect3DTexture8* gMovieTexture;
extern IDirect3DSurface8* gMovieSurface;
extern uint32_t gMovieAreaWidth, gMovieAreaHeight;
extern float gMovieUMin, gMovieVMin, gMovieUMax, gMovieVMax;

bool rend_create_movie_surface(uint32_t width, uint32_t height);
void rend_create_movie_surface();  // again with the area size it remembers (after a reset)
IDirect3DSurface8* rend_get_movie_surface();
void rend_release_movie_surface();
bool rend_movie_frame_exists();
void rend_movie_clear_frame_textures();
void rend_draw_movie_frame(uint32_t subtitleMovieId);

// Called once per pass of the playing loop after the frame step (tests render the loopback
// sound output there); null for none.
void bink_movie_set_loop_hook(void (*hook)());
