// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/snddrv.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

// placeholder until the sound driver lands
int32_t snddrv_init() {
  PENDING_CALL();
  return 1;
}
void snddrv_poll_channels() { PENDING_CALL(); }
void snddrv_shutdown() { PENDING_CALL(); }
void* snddrv_get_direct_sound() {
  PENDING_CALL();
  return nullptr;
}

// placeholder until the sound banks lands
void sndbank_init() { PENDING_CALL(); }
int32_t sndbank_load(const char*, int32_t) {
  PENDING_CALL();
  return -1;
}
void sndbank_free(int32_t) { PENDING_CALL(); }

// placeholder until the sound system lands
void sndsys_init() { PENDING_CALL(); }
void sndsys_update() { PENDING_CALL(); }

// placeholder until the sound scripts lands
void sndscript_init() { PENDING_CALL(); }
void sndscript_update_all() { PENDING_CALL(); }
void sndscript_shutdown() { PENDING_CALL(); }

// placeholder until the sound emitters lands
void sndemit_init() { PENDING_CALL(); }
void sndemit_update_all() { PENDING_CALL(); }
void sndemit_shutdown() { PENDING_CALL(); }

// placeholder until the music lands
void musicSetVolume(float) { PENDING_CALL(); }
void musicSetMovieVolume(float) { PENDING_CALL(); }
void musicUpdate() { PENDING_CALL(); }
void moviePlay(int32_t) { PENDING_CALL(); }
