// The sound driver between the channel system and the sound wrapper.
#include "sound/snddrv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "sound/sndbank.h"
#include "sound/sndneeds.h"
#include "sound/sndsys.h"

// Plays a channel's bank sample through the sound wrapper and keeps the resulting buffer handle in
// one of 64 voices, picked by the low byte of the channel handle. snddrv_play links the channel to
// its voice, and volume updates, polling and stops then reach the buffer through that link.
// Volumes are percentages looked up in gSndVolumeTable, so the table must be built before a sound
// starts. A small guard state lets one speech sample outlast its first stop request.
SNDDRV_VOICE gSndVoices[64];
int32_t gSndVolumeTable[101];
int32_t gSndMaxSfxVolume = 80;
SNDDRV_SOUNDTRACKS* gSndSoundtracks = nullptr;
CWaveFileStream* gSndWaveStreams[2] = {nullptr, nullptr};

namespace {

// The opening line of the first start point: its first stop request lets it play to its end.
constexpr uint16_t kSpeechBank = 3;
constexpr uint16_t kSpeechSample = 206;
bool gGuardPaused = false;
// Cleared only by snddrv_reset_speech_guard, so playing the sample again does not renew its
// protection.
int32_t gGuardStops = 0;

// The guard is lifted while sounds are paused, so a stop request made during a pause takes effect
// at once.
bool guarded(const SNDSYS_CHANNEL* ch) {
  return gStartPoint == 0 && !gGuardPaused && ch->bank == kSpeechBank && ch->sample == kSpeechSample;
}

uint32_t channel_type(const SNDSYS_CHANNEL* ch) { return ch->flags & SNDSYS_TYPE_MASK; }
bool is_2d_type(uint32_t t) { return t == 2 || t == 3; }
bool is_3d_type(uint32_t t) { return t == 4 || t == 5 || t == 6 || t == 0x14 || t == 0x15 || t == 0x16; }
// Asks the handle and not the channel type, because a channel of a 3D type can turn out to play on
// a plain buffer. Bits 16 to 23 of the handle hold the buffer kind.
bool is_3d_buffer(SOUNDAPI_HANDLE h) { return ((h >> 16) & 0xFF) == SOUNDAPI_TYPE_3D; }

// The "sfx\dsstdfx.bin" effects image: nothing to load on this platform.
int32_t load_effects_image(const char*) { return 1; }

}  // namespace

CWaveFileStream::CWaveFileStream(bool flag) : flag_(flag) {
  data_ = static_cast<uint8_t*>(std::malloc(4 * 131072));
  ASSERT(data_ != nullptr, "OUTOFMEMORY in CWaveFileStream constructor");
  work_ = static_cast<uint8_t*>(std::malloc(512));
  tables_[0] = static_cast<uint16_t*>(std::calloc(256, sizeof(uint16_t)));
  tables_[1] = static_cast<uint16_t*>(std::calloc(256, sizeof(uint16_t)));
  ASSERT(work_ && tables_[0] && tables_[1], "Out of memory");
}

CWaveFileStream::~CWaveFileStream() {
  std::free(data_);
  std::free(work_);
  std::free(tables_[0]);
  std::free(tables_[1]);
}

void sndsys_get_soundtrack_name(int32_t, char* buffer) {
  if (buffer) std::strcpy(buffer, "Not On PC");
}

int32_t snddrv_init() {
  SoundAPI_Init(gMainWindow, 1);
  ASSERT(load_effects_image("sfx\\dsstdfx.bin"), "Unable to create dsound object");
  gSndWaveStreams[0] = new CWaveFileStream(true);
  gSndWaveStreams[1] = new CWaveFileStream(false);
  gSndSoundtracks = new SNDDRV_SOUNDTRACKS{0, 0, 0};
  // The sound start-up builds these again; doing it here as well keeps a caller that starts
  // the driver alone from playing through an empty volume table.
  snddrv_build_volume_table();
  for (SNDDRV_VOICE& v : gSndVoices) v.handle = 0;
  return 1;
}

void snddrv_shutdown() {
  SoundAPI_Release();
  delete gSndSoundtracks;
  gSndSoundtracks = nullptr;
  for (CWaveFileStream*& s : gSndWaveStreams) {
    delete s;
    s = nullptr;
  }
}

IDirectSound8* snddrv_get_directsound() { return SoundAPI_GetDirectSound(); }
void* snddrv_get_direct_sound() { return SoundAPI_GetDirectSound(); }

// Entries are hundredths of a decibel, 2000 * log10(v / 100) cut towards zero, so 50 gives -602.
// Entry 0 is set by hand because the logarithm of 0 is not finite.
void snddrv_build_volume_table() {
  gSndVolumeTable[0] = -10000;
  for (int v = 1; v < 100; ++v) gSndVolumeTable[v] = int32_t(2000.0 * std::log10(double(v) / 100.0));
  gSndVolumeTable[100] = 0;
}

// With the maximum at 80, a percentage of 50 becomes index 40 and gives -795. The negated
// comparison also turns NaN into 0, which a plain less-than test would let through to the integer
// conversion.
int32_t snddrv_volume_to_db(float percentage) {
  if (!(percentage >= 0.0f)) percentage = 0.0f;
  if (percentage > 100.0f) percentage = 100.0f;
  int32_t index = int32_t(percentage * float(gSndMaxSfxVolume) / 100.0f);
  // The maximum is a debug tweakable: keep the index inside the table whatever it is set to.
  if (index < 0) index = 0;
  if (index > 100) index = 100;
  return gSndVolumeTable[index];
}

int32_t snddrv_play(SNDSYS_CHANNEL* ch) {
  ASSERT(ch->bank < MAX_SNDBANKS, "Invalid sndbank id in snddrv_play\n");
  const uint32_t index = ch->handle & 0xFF;
  ASSERT(index < 64, "Invalid channel in snddrv_play\n");
  SNDDRV_VOICE& voice = gSndVoices[index];
  const SNDBANK& bank = gSndBanks[ch->bank];
  // A sample the bank does not hold plays nothing, like one whose file failed to load.
  SOUNDAPI_HANDLE sample = ch->sample < bank.sample_handles.size() ? bank.sample_handles[ch->sample]
                                                                    : SOUNDAPI_BAD_HANDLE;
  voice.handle = SoundAPI_Play(sample, (ch->flags & SNDSYS_LOOPED) ? 1 : 0);
  SoundAPI_Set(voice.handle, SOUNDAPI_VOLUME, snddrv_volume_to_db(float(ch->volume)));
  if (is_3d_buffer(voice.handle) && ch->position[0] != 0.0f && ch->position[1] != 0.0f && ch->position[2] != 0.0f) {
    SoundAPI_Set3DDistances(voice.handle, 5.0f, 100.0f);
    SoundAPI_Set3DParam(voice.handle, SOUNDAPI_3D_POSITION, -ch->rel_position[0], ch->rel_position[1],
                        ch->rel_position[2], 0);
  }
  // The link must be set before snddrv_update_channel, which returns at once for a channel without
  // a voice.
  ch->voice = &voice;
  ch->flags |= SNDSYS_IN_USE;
  snddrv_update_channel(ch);
  return 1;
}

void snddrv_update_channel(SNDSYS_CHANNEL* ch) {
  if (!ch->voice) return;
  const uint32_t t = channel_type(ch);
  if (is_2d_type(t))
    snddrv_set_2d_volume(ch);
  else if (is_3d_type(t))
    snddrv_update_channel_3d(ch);
}

void snddrv_set_2d_volume(SNDSYS_CHANNEL* ch) {
  if (!ch->voice || !ch->voice->handle) return;
  int32_t v = int32_t(float(ch->volume) * ch->volume_factor);
  SoundAPI_Set(ch->voice->handle, SOUNDAPI_VOLUME, snddrv_volume_to_db(float(v)));
}

void snddrv_update_channel_3d(SNDSYS_CHANNEL* ch) {
  ASSERT((ch->handle & 0xFF) < 64, "Invalid channel in snddrv_update_channel_3d\n");
  if (!ch->voice || !ch->voice->handle) return;
  const SOUNDAPI_HANDLE h = ch->voice->handle;
  if (is_3d_buffer(h)) {
    SoundAPI_Set(h, SOUNDAPI_VOLUME, snddrv_volume_to_db(float(ch->volume)));
  } else {
    // A plain buffer gets its distance fade through volume alone: attenuation 0.25 leaves 75
    // percent, so a channel volume of 80 becomes 75 * 80 / 100 = 60.
    int32_t v = (int32_t((1.0f - ch->attenuation) * 100.0f) * ch->volume) / 100;
    SoundAPI_Set(h, SOUNDAPI_VOLUME, snddrv_volume_to_db(float(v)));
  }
}

int32_t snddrv_stop(SNDSYS_CHANNEL* ch) {
  if (!ch->voice || !ch->voice->handle) return 0;
  // The first request for the guarded sample is counted and reported as done while the sample
  // plays on; the second falls through and stops it.
  if (guarded(ch)) {
    ++gGuardStops;
    if (gGuardStops < 2) return 1;
  }
  SoundAPI_Stop(ch->voice->handle);
  return 1;
}

// Bypasses the speech guard and leaves its count alone, unlike snddrv_stop.
int32_t snddrv_stop_voice(SNDSYS_CHANNEL* ch) {
  if (ch->voice && ch->voice->handle) SoundAPI_Stop(ch->voice->handle);
  return 1;
}

// Clearing the handle turns later volume and stop calls into no-ops, though the channel stays
// linked to the voice. While the guard holds, the handle is kept so that a second stop request can
// still reach the buffer.
void snddrv_release_voice(SNDSYS_CHANNEL* ch) {
  if (!ch->voice) return;
  if (guarded(ch) && gGuardStops < 2) return;
  if ((ch->flags & CHANNEL_CTRL_STOP) && ch->voice->handle) SoundAPI_Stop(ch->voice->handle);
  ch->voice->handle = 0;
}

void snddrv_poll_channels() {
  SoundAPI_Update();
  for (SNDSYS_CHANNEL& ch : gSndChannels) {
    // Channels marked SNDSYS_PAUSE_STOPPED are left out, so that a buffer silenced by a pause is
    // not taken for one that has ended.
    if (!(ch.flags & SNDSYS_IN_USE) || !ch.voice || (ch.flags & SNDSYS_PAUSE_STOPPED)) continue;
    if (!(SoundAPI_GetStatus(ch.voice->handle) & 0x60)) ch.flags |= SNDSYS_FINISHED;
  }
}

int32_t snddrv_set_pitch(SNDSYS_CHANNEL*) { return 1; }
int32_t snddrv_resume(SNDSYS_CHANNEL*) { return 1; }
int32_t snddrv_stream_ready(SNDSYS_CHANNEL*) { return 1; }
int32_t snddrv_refresh(SNDSYS_CHANNEL*) { return 1; }

void snddrv_reset_speech_guard() {
  gGuardStops = 0;
  gGuardPaused = false;
}
void snddrv_set_paused(bool paused) { gGuardPaused = paused; }
bool snddrv_paused() { return gGuardPaused; }
int32_t snddrv_speech_stop_count() { return gGuardStops; }
