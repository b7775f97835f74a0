// The channel system: requests posted into channels, carried out once per frame.
#include "sound/sndsys.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "sound/snddrv.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndneeds.h"
#include "sound/sndscript.h"

// Hands out channels for sounds and drives them through the sound driver once per frame. A play
// call fills a free channel and sets a request bit; sndsys_update then computes the listener,
// starts, stops or pauses channels by their request bits, and on frames without a request applies
// whatever the dirty bits mark as changed. Callers hold handles that go stale when the channel is
// freed. The active count rises when the driver accepts a sound, and the owning script's count of
// sounding samples falls when its channel is given up.
SNDSYS_CHANNEL gSndChannels[SNDSYS_MAX_CHANNELS];
float gSndMasterGamma = 1.0f;
float gSndScriptGamma = 1.0f;
float gSndAttenuationGamma = 1.0f;
uint32_t gShowSoundStats = 0;
uint32_t gShowSoundEmitters = 0;

namespace {
SndPlayerPositionSource gPlayerPositionSource = nullptr;

float gListener[16];
int32_t gActive = 0;
uint32_t gSerial = 1;
int32_t gGlobalPitch = 0;
float gPitchFactor = 1.0f;
float gPrevPitchFactor = 1.0f;
float gPrevTimeScale = 1.0f;
float gEffectsScale = 1.0f;

// Pitch shifts stay within eight octaves either way; a time scale of 0 (or below) is the floor.
constexpr int32_t kPitchLimit = 9600;

constexpr float kPi = 3.14159265358979f;

// The range is continuous, so types 7 to 19 are also treated as 3-D.
bool is_3d_type(uint32_t t) { return t >= 4 && t <= 22; }

void identity(float* m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Inverse of a rigid transform (row vectors, translation in the last row).
void rigid_inverse(const float* m, float* out) {
  // The inverse of a pure rotation is its transpose. A matrix with scale in it would not be
  // inverted by this.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r * 4 + c] = m[c * 4 + r];
  out[3] = out[7] = out[11] = 0.0f;
  // Uses the transposed rotation already in out, so it must follow the loop above. An unrotated
  // listener at x = 10 gives -10 here, which puts a sound at x = 13 at a relative x of 3.
  for (int c = 0; c < 3; ++c)
    out[12 + c] = -(m[12] * out[0 * 4 + c] + m[13] * out[1 * 4 + c] + m[14] * out[2 * 4 + c]);
  out[15] = 1.0f;
}

void transform(const float* m, const float* p, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m[0 * 4 + c] + p[1] * m[1 * 4 + c] + p[2] * m[2 * 4 + c] + m[12 + c];
}

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Takes the low byte as the index without a range check; sndsys_is_sound_valid has to vet a
// caller's handle first.
SNDSYS_CHANNEL* channel_of(uint32_t handle) { return &gSndChannels[handle & 0xFF]; }

// Tells the owning script that one of its samples has ended. The script must have counted that
// sample beforehand, or the assertion fires; a script that is already gone only earns a warning.
void owner_sound_gone(uint32_t owner) {
  if (!owner) return;
  SNDSCRIPT* script = sndscript_from_handle(owner);
  if (!script) {
    SoundAPI_DebugPrintf("WARNING - SNDSCRIPT REMOVED BEFORE SOUNDS FINISHED");
    return;
  }
  ASSERT(script->sounding > 0, "sndscript but no samples playing");
  --script->sounding;
}

// The voice and the owner are dealt with while the channel still names them. Setting the handle to
// 0 afterwards makes every handle still held by a caller stale.
void free_channel(SNDSYS_CHANNEL* ch) {
  snddrv_release_voice(ch);
  owner_sound_gone(ch->owner);
  ch->voice = nullptr;
  ch->flags = 0;
  ch->handle = 0;
  ch->owner = 0;
  --gActive;
}

// Replaces whatever request was pending instead of adding to it. A stop posted before the next
// update therefore cancels the play, and the sound never starts.
void post(SNDSYS_CHANNEL* ch, uint32_t request) { ch->flags = (ch->flags & ~SNDSYS_REQUESTS) | request; }

void compute_3d(SNDSYS_CHANNEL* ch) {
  if (!is_3d_type(ch->flags & SNDSYS_TYPE_MASK)) return;
  // gListener is the inverse of the ears' matrix, so the result is the sound's place as heard: x
  // to the side, z ahead.
  transform(gListener, ch->position, ch->rel_position);
  ch->prev_distance = ch->distance;
  const float* r = ch->rel_position;
  ch->distance = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  // A lower volume factor shortens the hearing range. At distance 5 with radius 20 and factor 0.8
  // this gives 0.25 + 0.2 = 0.45, and the sound is silent from 16 units on. At distance 0 the
  // factor is ignored.
  float a;
  if (ch->distance == 0.0f)
    a = 0.0f;
  else if (!(ch->radius > 0.0f))
    a = 1.0f;  // no hearing range: heard nowhere but at the emitter itself
  else
    a = clampf(ch->distance / ch->radius + (1.0f - ch->volume_factor), 0.0f, 1.0f);
  // The angle off the forward axis, scaled so that a quarter turn is 1: x = 1, z = 1 gives 0.5. A
  // z of 0 is handled apart because it would divide by zero.
  float pan;
  if (r[2] == 0.0f)
    pan = r[0] > 0.0f ? 1.0f : (r[0] < 0.0f ? -1.0f : 0.0f);
  else
    pan = std::atan(r[0] / r[2]) * 2.0f / kPi;
  // Behind the listener the quotient's sign is reversed. For x = 1, z = -1 the arctangent gives
  // -0.5, and this turns it back to 0.5, the correct side.
  if (r[2] < 0.0f) pan = -pan;
  ch->pan = clampf(pan, -1.0f, 1.0f);
  // Full at z = 0 and anywhere ahead, falling behind the listener: 63.5 at z = -10 and 0 from z =
  // -20 on.
  ch->depth = clampf((r[2] * 0.05f + 1.0f) * 127.0f, 0.0f, 127.0f);
  // The gamma bends the audible part, 1 - a. With gamma 2 and a = 0.5, attenuation becomes 1 -
  // 0.25 = 0.75; gamma 1 leaves a as it is.
  ch->attenuation = 1.0f - std::pow(1.0f - a, gSndAttenuationGamma);
}

int32_t pitch_cents_of(float factor) {
  // Tested in negated form so that a NaN also lands on the floor, and so that log2 is not given
  // zero or a negative number. Factor 2 gives 1200 cents, factor 0.5 gives -1200.
  if (!(factor > 0.0f)) return -kPitchLimit;
  float cents = std::log2(factor) * 1200.0f;
  if (!(cents > -float(kPitchLimit))) return -kPitchLimit;
  if (cents > float(kPitchLimit)) return kPitchLimit;
  return int32_t(cents);
}

void update_listener() {
  sndsys_listener_from(snd_camera_prev_matrix(), gSensesVision, gPlayerPositionSource ? gPlayerPositionSource() : nullptr,
                       gListener);
}

// Clears just the request that was carried out and keeps the dirty bits, so a later update still
// applies pitch and refresh. When the driver refuses, the channel is freed, so callers must look
// at SNDSYS_IN_USE before touching it again.
void start_channel(SNDSYS_CHANNEL* ch, uint32_t request) {
  if (snddrv_play(ch)) {
    ch->flags &= ~request;
    ++gActive;
  } else {
    free_channel(ch);
  }
}

}  // namespace

int32_t snd_startup() {
  snddrv_init();
  gMusicTrack = -1;
  snddrv_build_volume_table();
  for (SNDDRV_VOICE& v : gSndVoices) v.handle = 0;
  return 1;
}

// Wipes the channels without releasing voices or telling owners, so nothing may be playing when it
// is called. The previous time scale is set to the current one so that the first update sees no
// change.
void sndsys_init() {
  ranrot_seed(0);
  std::memset(gListener, 0, sizeof gListener);
  std::memset(gSndChannels, 0, sizeof gSndChannels);
  gPitchFactor = gPrevPitchFactor = 1.0f;
  gPrevTimeScale = gTimeScale;
  gGlobalPitch = 0;
  gSerial = 1;
  gActive = 0;
  gSndMasterGamma = gSndScriptGamma = gSndAttenuationGamma = 1.0f;
}

// Reserves the first free channel and marks it for the next update; nothing sounds yet. Returns -1
// when all 64 channels are taken. The emitter must be live, because the hearing radius comes from
// it.
int32_t sndsys_play_sound(uint16_t bank, uint16_t sample, int32_t pitch_cents, uint32_t volume, float volume_factor,
                          const float* position, uint32_t request_flags, uint32_t owner, uint32_t emitter) {
  SNDEMITTER* e = sndemit_from_handle(emitter);
  ASSERT(e != nullptr, "sndsys_play_sound: no sndemit\n");
  ASSERT(position != nullptr, "sndsys_play_sound: null pos\n");
  int32_t index = 0;
  while (index < SNDSYS_MAX_CHANNELS && (gSndChannels[index].flags & SNDSYS_IN_USE)) ++index;
  if (index == SNDSYS_MAX_CHANNELS) return -1;
  SNDSYS_CHANNEL& ch = gSndChannels[index];
  ch.pitch = pitch_cents;
  // Callers supply just the type and option bits in the low half. The constant adds in-use, the
  // play request and the four refresh and dirty bits.
  ch.flags = (request_flags & 0xFFFF) | 0x1F10000;
  // Types above 3 get their loudness through the 3-D update instead.
  if ((ch.flags & SNDSYS_TYPE_MASK) > 3) ch.flags &= ~SNDSYS_VOLUME_DIRTY;
  // The low byte is read as a percentage and bent by the gamma: 50 with gamma 2 becomes 25. Values
  // from 101 to 255 are what the upper clamp is for.
  int32_t v = int32_t(100.0f * std::pow(float(volume & 0xFF) / 100.0f, gSndScriptGamma));
  v = v < 0 ? 0 : (v > 100 ? 100 : v);
  ch.volume = ch.base_volume = v;
  ch.pitch_cents = gGlobalPitch;
  ch.start_frame = gFrameCount;
  ch.bank = bank;
  ch.sample = sample;
  ch.volume_factor = std::pow(volume_factor, gSndMasterGamma);
  ch.voice = nullptr;
  ch.owner = owner;
  ch.radius = e->radius;
  if (!(ch.flags & SNDSYS_UNSCALED)) ch.volume = int32_t(float(ch.volume) * gEffectsScale);
  std::memcpy(ch.position, position, sizeof ch.position);
  // Serial 5 in channel 3 gives 0x503. The index stays below 64, so the low byte is never 0xFF and
  // a real handle cannot be confused with the -1 of failure.
  ch.handle = gSerial << 8 | uint32_t(index);
  gSerial = (gSerial + 1) & 0xFFFFFF;
  return int32_t(ch.handle);
}

int32_t sndsys_play_stream(uint16_t bank, uint16_t sample, uint32_t, int32_t pitch_cents, uint32_t volume,
                           float volume_factor, const float* position, uint32_t request_flags, uint32_t owner,
                           uint32_t emitter) {
  int32_t h = sndsys_play_sound(bank, sample, pitch_cents, volume, volume_factor, position, request_flags, owner,
                                emitter);
  if (h == -1) return h;
  SNDSYS_CHANNEL* ch = channel_of(uint32_t(h));
  // Turns the fresh channel into a stream: type 2 keeps it out of the 3-D calculation, and
  // swapping the request bit sends it down the stream branch of sndsys_update.
  ch->flags = (ch->flags & ~(SNDSYS_TYPE_MASK | CHANNEL_CTRL_PLAY)) | 2 | CHANNEL_CTRL_PLAY_STREAM;
  return h;
}

bool sndsys_is_sound_valid(uint32_t handle) {
  // Free channels also hold handle 0, so without this test 0 would match a free channel 0.
  if (handle == 0) return false;
  ASSERT((handle & 0xFF) < uint32_t(SNDSYS_MAX_CHANNELS), "Invalid sound handle");
  return channel_of(handle)->handle == handle;
}

int32_t sndsys_stop_sound(uint32_t handle) {
  if (!sndsys_is_sound_valid(handle)) return 0;
  post(channel_of(handle), CHANNEL_CTRL_STOP);
  return 1;
}

namespace {
SNDSYS_CHANNEL* modifiable(uint32_t handle) {
  if (!sndsys_is_sound_valid(handle)) return nullptr;
  SNDSYS_CHANNEL* ch = channel_of(handle);
  ASSERT(ch->flags & SNDSYS_IN_USE, "modify_sound - channel not in use?");
  return ch;
}
}  // namespace

int32_t sndsys_modify_sound_volume_factor(uint32_t handle, float factor) {
  SNDSYS_CHANNEL* ch = modifiable(handle);
  if (!ch) return 0;
  factor = clampf(factor, 0.0f, 1.0f);
  ch->volume_factor = std::pow(factor, gSndMasterGamma);
  // Type 3 goes through the driver's 2-D volume call. The others, type 2 included, use the channel
  // update, where compute_3d skips the ones that are not 3-D.
  ch->flags |= (ch->flags & SNDSYS_TYPE_MASK) == 3 ? SNDSYS_VOLUME_DIRTY : SNDSYS_3D_DIRTY;
  return 1;
}

int32_t sndsys_set_sound_pitch(uint32_t handle, int32_t cents) {
  SNDSYS_CHANNEL* ch = modifiable(handle);
  if (!ch) return 0;
  // Holds until the global pitch is next applied, which overwrites this field on every channel in
  // use. The channel's own offset is kept apart in pitch.
  ch->pitch_cents = cents;
  ch->flags |= SNDSYS_PITCH_DIRTY;
  return 1;
}

int32_t sndsys_modify_sound_position(uint32_t handle, const float* position) {
  ASSERT(position != nullptr, "NULL POS passed to sndsys_modify_sound_position");
  SNDSYS_CHANNEL* ch = modifiable(handle);
  if (!ch) return 0;
  std::memcpy(ch->position, position, sizeof ch->position);
  ch->flags |= SNDSYS_3D_DIRTY;
  return 1;
}

void sndsys_stop_script_sounds(uint32_t script) {
  for (SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && ch.owner == script) post(&ch, CHANNEL_CTRL_STOP);
}

void sndsys_stop_script_looped_sounds(uint32_t script) {
  for (SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && ch.owner == script && (ch.flags & SNDSYS_LOOPED)) post(&ch, CHANNEL_CTRL_STOP);
}

void sndsys_set_global_pitch(float factor) {
  gPrevPitchFactor = gPitchFactor;
  gPitchFactor = factor;
}

void sndsys_pause_all() {
  snddrv_set_paused(true);
  for (SNDSYS_CHANNEL& ch : gSndChannels) {
    if (!(ch.flags & SNDSYS_IN_USE) || (ch.flags & (SNDSYS_PAUSED | SNDSYS_PAUSE_STOPPED))) continue;
    // A one-shot is paused by request at the next update. A loop is stopped here and now and its
    // voice handed back, since it can simply be played again on resume.
    if (!(ch.flags & SNDSYS_LOOPED)) {
      post(&ch, CHANNEL_CTRL_PAUSE);
    } else {
      snddrv_stop(&ch);
      snddrv_release_voice(&ch);
      ch.flags |= SNDSYS_PAUSE_STOPPED;
    }
  }
}

void sndsys_resume_all() {
  snddrv_set_paused(false);
  for (SNDSYS_CHANNEL& ch : gSndChannels) {
    if (ch.flags & SNDSYS_PAUSED) post(&ch, CHANNEL_CTRL_RESUME);
    if (ch.flags & SNDSYS_PAUSE_STOPPED) {
      int32_t base = ch.base_volume < 0 ? 0 : (ch.base_volume > 100 ? 100 : ch.base_volume);
      ch.volume = int32_t(float(base) * gEffectsScale);
      // Calls the driver directly and not through start_channel, because a loop that had started
      // stayed in the active count during the pause.
      snddrv_play(&ch);
      ch.flags &= ~SNDSYS_PAUSE_STOPPED;
    }
  }
}

void sndsys_stop_all() {
  for (SNDSYS_CHANNEL& ch : gSndChannels) {
    int32_t r = snddrv_stop(&ch);
    // A loop stopped by a pause has already given up its voice, so its flag is enough to free it
    // whatever the driver returned.
    if (r == 1 || (ch.flags & SNDSYS_PAUSE_STOPPED)) free_channel(&ch);
  }
}

void sndsys_stop_bank_sounds(uint16_t bank) {
  for (SNDSYS_CHANNEL& ch : gSndChannels) {
    if (!(ch.flags & SNDSYS_IN_USE) || ch.bank != bank) continue;
    // Read before free_channel clears the voice pointer.
    const bool started = ch.voice != nullptr;
    if (ch.voice) {
      snddrv_stop_voice(&ch);
      ch.voice->handle = 0;
    }
    free_channel(&ch);
    // A channel that never started was never counted among the active ones.
    if (!started) ++gActive;
  }
}

void sndsys_update() {
  gEffectsScale = std::pow(float(gSfxVolume) / 100.0f, gSndMasterGamma);
  update_listener();

  if (gTimeScale != gPrevTimeScale || gPitchFactor != gPrevPitchFactor) {
    // Both factors multiply: a pitch factor of 1 at half time scale gives -1200 cents, one octave
    // down.
    gGlobalPitch = pitch_cents_of(gPitchFactor * gTimeScale);
    for (SNDSYS_CHANNEL& ch : gSndChannels)
      if (ch.flags & SNDSYS_IN_USE) sndsys_set_sound_pitch(ch.handle, gGlobalPitch);
  }
  gPrevTimeScale = gTimeScale;

  for (int32_t i = 0; i < SNDSYS_MAX_CHANNELS; ++i) {
    SNDSYS_CHANNEL* ch = &gSndChannels[i];
    // The listener may have moved even if the sound did not, so 3-D channels are recomputed every
    // frame.
    if (is_3d_type(ch->flags & SNDSYS_TYPE_MASK)) ch->flags |= SNDSYS_3D_DIRTY;
    if (ch->flags & SNDSYS_FINISHED) {
      if (ch->flags & SNDSYS_REPORT_DROP) SoundAPI_DebugPrintf("SNDSYS: Channel %d was dropped\n", i);
      free_channel(ch);
      continue;
    }
    // A channel with a request skips the dirty-bit branch this frame; its changes stay marked and
    // are applied on a later one.
    if (ch->flags & SNDSYS_REQUESTS) {
      if (ch->flags & CHANNEL_CTRL_PLAY) {
        if (ch->flags & SNDSYS_PAUSED) {
          ch->flags &= ~CHANNEL_CTRL_PLAY;
        } else {
          compute_3d(ch);
          start_channel(ch, CHANNEL_CTRL_PLAY);
          if (!(ch->flags & SNDSYS_IN_USE)) continue;
        }
      }
      if (ch->flags & CHANNEL_CTRL_PLAY_STREAM) {
        if (ch->flags & SNDSYS_PAUSED) {
          ch->flags &= ~CHANNEL_CTRL_PLAY_STREAM;
        } else {
          ASSERT(sndscript_from_handle(ch->owner) != nullptr, "No script in CHANNEL_CTRL_PLAY_STREAM");
          start_channel(ch, CHANNEL_CTRL_PLAY_STREAM);
          if (!(ch->flags & SNDSYS_IN_USE)) continue;
        }
      }
      if (ch->flags & CHANNEL_CTRL_STOP) {
        // If the driver does not report 1 and the channel still has a voice, the stop request
        // stays set and is tried again next frame.
        if (snddrv_stop(ch) == 1) {
          free_channel(ch);
          continue;
        }
        if (!ch->voice) {
          // Stopped before it started: nothing sounds, so the active count stays as it is.
          uint32_t owner = ch->owner;
          ch->flags = 0;
          ch->voice = nullptr;
          ch->handle = 0;
          ch->owner = 0;
          owner_sound_gone(owner);
          continue;
        }
      }
      if (ch->flags & CHANNEL_CTRL_PAUSE) {
        // Guards against stopping the voice twice when a pause is requested for a channel already
        // paused.
        if (!(ch->flags & SNDSYS_PAUSED)) {
          snddrv_stop_voice(ch);
          ch->flags |= SNDSYS_PAUSED;
        }
        ch->flags &= ~CHANNEL_CTRL_PAUSE;
      }
      if (ch->flags & CHANNEL_CTRL_RESUME) {
        if (!(ch->flags & SNDSYS_PAUSED)) {
          free_channel(ch);
          continue;
        }
        ch->flags &= ~(CHANNEL_CTRL_RESUME | SNDSYS_PAUSED);
      }
    } else if (!(ch->flags & SNDSYS_PAUSED)) {
      if (ch->flags & SNDSYS_VOLUME_DIRTY) {
        snddrv_set_2d_volume(ch);
        ch->flags &= ~SNDSYS_VOLUME_DIRTY;
      }
      if (ch->flags & SNDSYS_PITCH_DIRTY) {
        snddrv_set_pitch(ch);
        ch->flags &= ~SNDSYS_PITCH_DIRTY;
      }
      if (ch->flags & SNDSYS_REFRESH) {
        snddrv_refresh(ch);
        ch->flags &= ~SNDSYS_REFRESH;
      }
      if (ch->flags & SNDSYS_3D_DIRTY) {
        compute_3d(ch);
        snddrv_update_channel(ch);
        ch->flags &= ~SNDSYS_3D_DIRTY;
      }
    }
  }
  if (gShowSoundStats) sndsysDrawStats();
}

void sndsysDrawStats() {
  // Converts text cells to the inspector's units, 128 across and 256 down: column 34, row 40 is
  // (4352, 10240).
  auto at = [](const char* text, int col, int row) { inspectorPrint(text, col * 128, row * 256); };
  char line[160];
  at("Sound System Stats", 34, 40);
  at("==================", 34, 41);
  std::snprintf(line, sizeof line, "Scripts  %d\n", int(sndscript_instances_in_use()));
  at(line, 34, 43);
  std::snprintf(line, sizeof line, "Emitters %d\n", int(sndemit_in_use()));
  at(line, 34, 45);
  std::snprintf(line, sizeof line, "Channels %d\n", int(gActive));
  at(line, 34, 47);
  // Lists the first 32 channels, one row each, while the channel total above covers the whole
  // table.
  for (int i = 0; i < 32; ++i) {
    const SNDSYS_CHANNEL& ch = gSndChannels[i];
    if (ch.flags & SNDSYS_IN_USE)
      std::snprintf(line, sizeof line, "CH%2d%sB%2d S%2d V%d Vm%.2f D%.2f A%.2f Pan %.2f", i,
                    (ch.flags & SNDSYS_PAUSED) ? "(P)" : "(R)", int(ch.bank), int(ch.sample), int(ch.volume),
                    double(ch.volume_factor), double(ch.distance), double(ch.attenuation), double(ch.pan));
    else
      std::snprintf(line, sizeof line, "CH%2d", i);
    at(line, 4, i + 4);
  }
}

void sndsys_stub_set_level(int32_t) {}
void sndsys_stub_set_levels(int32_t, int32_t) {}

const float* sndsys_listener_matrix() { return gListener; }

void sndsys_listener_from(const float* camera, float senses, const float* player, float* out) {
  if (!camera) {
    identity(out);
    return;
  }
  // Works on a copy because the camera matrix is only lent. Just the translation row is changed,
  // so the ears always keep the camera's orientation.
  float m[16];
  std::memcpy(m, camera, sizeof m);
  if (senses > 0.0f && player) {
    // The senses view pulls the ears toward the player, raised to head height.
    m[12] = m[12] * (1.0f - senses) + player[0] * senses;
    m[14] = m[14] * (1.0f - senses) + player[2] * senses;
    // The 1.5 is added after the blend and is not scaled by senses. At senses 0.5, heights 10 and
    // 20 give 15 + 1.5 = 16.5.
    m[13] = m[13] * (1.0f - senses) + player[1] * senses + 1.5f;
  }
  rigid_inverse(m, out);
}
int32_t sndsys_global_pitch() { return gGlobalPitch; }
int32_t sndsys_active_channels() { return gActive; }
float sndsys_effects_scale() { return gEffectsScale; }

void sndsys_set_player_position_source(SndPlayerPositionSource source) { gPlayerPositionSource = source; }
