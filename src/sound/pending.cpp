// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/snddrv.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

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


#include <map>

#include "sound/sndemit.h"
#include "sound/sndneeds.h"
#include "sound/sndscript.h"

namespace {
SNDSCRIPT_TABLE gNoGroups[] = {{nullptr, "NULL"}};
std::map<uint32_t, SNDSCRIPT>& scripts() {
  static std::map<uint32_t, SNDSCRIPT> m;
  return m;
}
std::map<uint32_t, SNDEMITTER>& emitters() {
  static std::map<uint32_t, SNDEMITTER> m;
  return m;
}
}  // namespace

// placeholder until sound scripts land: the compiled master table, empty
SNDSCRIPT_TABLE* gSoundScriptGroups = gNoGroups;
// placeholder until sound scripts land: every non-zero handle names a record made on first use
SNDSCRIPT* sndscript_from_handle(uint32_t handle) {
  PENDING_CALL();
  return handle ? &scripts()[handle] : nullptr;
}
// placeholder until sound scripts land
int32_t sndscript_instances_in_use() {
  PENDING_CALL();
  return int32_t(scripts().size());
}
// placeholder until sound emitters land: every non-zero handle names a record made on first use
SNDEMITTER* sndemit_from_handle(uint32_t handle) {
  PENDING_CALL();
  return handle ? &emitters()[handle] : nullptr;
}
// placeholder until sound emitters land
int32_t sndemit_in_use() {
  PENDING_CALL();
  return int32_t(emitters().size());
}
// placeholder until music tracks land
int32_t gMusicTrack = -1;

// placeholder until the sound scripts, the emitters, the positional sources and the music land
#include "sound/sndsense.h"
void sndscript_free_all() { PENDING_CALL(); }
void sndemit_free_all() { PENDING_CALL(); }
void sndsense_stop_all() { PENDING_CALL(); }
void musicInit() { PENDING_CALL(); }
void BinkMusic_Shutdown() { PENDING_CALL(); }
