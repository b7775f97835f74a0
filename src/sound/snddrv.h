#pragma once
// The sound driver: starts and stops the sound wrapper, turns channel volumes into attenuations
// through a fixed volume law, starts a channel's bank sample on a buffer, keeps its volume up to
// date, notices when it has finished and stops it on request.
#include <cstdint>

#include "host/dsound8.h"
#include "sound/soundapi.h"

struct SNDSYS_CHANNEL;

struct SNDDRV_VOICE {
  SOUNDAPI_HANDLE handle;  // the buffer instance that plays the channel, 0 when none
};

extern SNDDRV_VOICE gSndVoices[64];
extern int32_t gSndVolumeTable[101];
extern int32_t gSndMaxSfxVolume;  // "MAX SFX volume tweak", 80

int32_t snddrv_init();
void snddrv_shutdown();
IDirectSound8* snddrv_get_directsound();
// The same object as the movie player takes it.
void* snddrv_get_direct_sound();
void snddrv_build_volume_table();
int32_t snddrv_volume_to_db(float percentage);
int32_t snddrv_play(SNDSYS_CHANNEL* channel);
void snddrv_update_channel(SNDSYS_CHANNEL* channel);
void snddrv_set_2d_volume(SNDSYS_CHANNEL* channel);
void snddrv_update_channel_3d(SNDSYS_CHANNEL* channel);
int32_t snddrv_stop(SNDSYS_CHANNEL* channel);
int32_t snddrv_stop_voice(SNDSYS_CHANNEL* channel);
void snddrv_release_voice(SNDSYS_CHANNEL* channel);
void snddrv_poll_channels();
// Entry points that do nothing here and report success.
int32_t snddrv_set_pitch(SNDSYS_CHANNEL* channel);
int32_t snddrv_resume(SNDSYS_CHANNEL* channel);
int32_t snddrv_stream_ready(SNDSYS_CHANNEL* channel);
int32_t snddrv_refresh(SNDSYS_CHANNEL* channel);

// The start-point speech guard: a paused flag and a count of stop requests of its sample.
void snddrv_reset_speech_guard();
void snddrv_set_paused(bool paused);
// Whether the sounds stand paused (sndsys_pause_all until sndsys_resume_all).
bool snddrv_paused();
int32_t snddrv_speech_stop_count();

// A wave-file stream; created and destroyed only on this platform.
class CWaveFileStream {
 public:
  explicit CWaveFileStream(bool flag);
  ~CWaveFileStream();
  CWaveFileStream(const CWaveFileStream&) = delete;
  CWaveFileStream& operator=(const CWaveFileStream&) = delete;
  bool flag() const { return flag_; }

 private:
  bool flag_;
  uint8_t* data_ = nullptr;  // 4 blocks of 131072 bytes
  uint8_t* work_ = nullptr;  // 512 bytes
  uint16_t* tables_[2] = {nullptr, nullptr};  // 256 entries each
};

// The player's own soundtracks, which this platform does not support.
struct SNDDRV_SOUNDTRACKS {
  int32_t count;
  int32_t current_soundtrack;
  int32_t current_song;
};
extern SNDDRV_SOUNDTRACKS* gSndSoundtracks;
extern CWaveFileStream* gSndWaveStreams[2];
void sndsys_get_soundtrack_name(int32_t index, char* buffer);
