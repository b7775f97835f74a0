// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

#include "render/neighbours.h"

#include "pc/binkmovie.h"
#include "pc/pcneeds.h"
#include "pc/pcscreenfx.h"
#include "pc/pcshaders.h"

// placeholder until the screen effects lands
void pcscreenfx_flush_to_backbuffer() { PENDING_CALL(); }
// placeholder until the screen effects lands: its second effects buffer
#include "pc/pcrendtarget.h"
RENDER_TARGET gEffectsBuffer2;

// placeholder until the movie player lands
BinkMovie* gBinkMovie = nullptr;
BinkMovie::~BinkMovie() { pending::record("BinkMovie::~BinkMovie"); }
int32_t BinkMovie::Init(void*, void*) {
  pending::record("BinkMovie::Init");
  return 0;
}
int32_t BinkMovie::Play(const char*, int32_t, uint32_t, uint32_t, uint32_t) {
  pending::record("BinkMovie::Play");
  return 0;
}
int32_t BinkMovie::Reserved(uint32_t, uint32_t) { return 0; }
int32_t BinkMovie::Update() {
  pending::record("BinkMovie::Update");
  return 2;
}
void BinkMovie::Stop() { pending::record("BinkMovie::Stop"); }
void BinkMovie::Idle() {}
// placeholder until the movie player lands
void bink_movie_set_volume(float) { PENDING_CALL(); }

// placeholder until the screen effects lands
void pcscreenfx_init() { PENDING_CALL(); }
// placeholder until the screen effects lands
void pcscreenfx_create_buffers() { PENDING_CALL(); }
// placeholder until the screen effects lands
void pcscreenfx_release_buffers() { PENDING_CALL(); }
// placeholder until the movie player lands
void rend_movie_clear_frame_textures() { PENDING_CALL(); }
// placeholder until the movie player lands
bool rend_movie_frame_exists() {
  PENDING_CALL();
  return false;
}
// placeholder until the movie player lands
void rend_release_movie_surface() { PENDING_CALL(); }
// placeholder until the movie player lands
void rend_create_movie_surface() { PENDING_CALL(); }

// placeholder until the renderer's scale value lands
#include "pc/pcrend.h"
float gRendObjectScale = 1.0f;

// placeholder until the back end's object lights land
#include "render/lightneeds.h"
void rend_set_object_lights(const xmathMatrix*, const xmathMatrix*) { PENDING_CALL(); }
