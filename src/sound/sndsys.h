#pragma once
// The channel system: 64 channels between the sound scripts and the driver. Callers post
// requests into a channel's flag word; sndsys_update carries them out once per frame. Channel
// handles are serial << 8 | index, so a handle to a reused channel is recognised as stale.
#include <cstdint>

constexpr int32_t SNDSYS_MAX_CHANNELS = 64;

// Flag word: the low byte is the channel type (2, 3 are 2-D; 4, 5, 6, 0x14, 0x15, 0x16 are 3-D).
constexpr uint32_t SNDSYS_TYPE_MASK = 0xFF;
constexpr uint32_t SNDSYS_LOOPED = 0x100;
constexpr uint32_t SNDSYS_UNSCALED = 0x2000;
constexpr uint32_t SNDSYS_REPORT_DROP = 0x4000;
constexpr uint32_t SNDSYS_IN_USE = 0x10000;
constexpr uint32_t SNDSYS_FINISHED = 0x20000;
constexpr uint32_t SNDSYS_PAUSED = 0x40000;
constexpr uint32_t SNDSYS_PAUSE_STOPPED = 0x80000;
constexpr uint32_t SNDSYS_REFRESH = 0x100000;
constexpr uint32_t SNDSYS_VOLUME_DIRTY = 0x200000;
constexpr uint32_t SNDSYS_PITCH_DIRTY = 0x400000;
constexpr uint32_t SNDSYS_3D_DIRTY = 0x800000;
constexpr uint32_t CHANNEL_CTRL_PLAY = 0x1000000;
constexpr uint32_t CHANNEL_CTRL_PLAY_STREAM = 0x2000000;
constexpr uint32_t CHANNEL_CTRL_STOP = 0x4000000;
constexpr uint32_t CHANNEL_CTRL_PAUSE = 0x8000000;
constexpr uint32_t CHANNEL_CTRL_RESUME = 0x10000000;
constexpr uint32_t SNDSYS_REQUESTS = 0xFF000000;

struct SNDDRV_VOICE;

struct SNDSYS_CHANNEL {
  uint32_t owner;  // script instance handle, 0 for none
  uint16_t bank;
  uint16_t sample;
  int32_t base_volume;  // requested 0..100
  int32_t volume;       // played 0..100
  int32_t pitch;        // own pitch offset in cents
  float volume_factor;  // 0..1
  int32_t pitch_cents;
  uint32_t flags;
  uint32_t start_frame;
  SNDDRV_VOICE* voice;
  uint32_t handle;  // serial << 8 | index, 0 when free
  float position[3];
  float rel_position[3];
  float radius;
  float distance;
  float prev_distance;
  float attenuation;  // 0 full .. 1 silent
  float pan;          // -1 .. 1
  float depth;        // 0 .. 127
};

extern SNDSYS_CHANNEL gSndChannels[SNDSYS_MAX_CHANNELS];

// Tweakables of the inspector's sound menu.
extern float gSndMasterGamma;       // "Adjust Master Volume Gamma"
extern float gSndScriptGamma;       // "Adjust Soundscript Gamma"
extern float gSndAttenuationGamma;  // "Adjust Attenuation Gamma"
extern uint32_t gShowSoundStats;    // "Show Sound System Stats"
extern uint32_t gShowSoundEmitters; // "Show Sound Emitters"

int32_t snd_startup();
void sndsys_init();
int32_t sndsys_play_sound(uint16_t bank, uint16_t sample, int32_t pitch_cents, uint32_t volume, float volume_factor,
                          const float* position, uint32_t request_flags, uint32_t owner, uint32_t emitter);
int32_t sndsys_play_stream(uint16_t bank, uint16_t sample, uint32_t stream_arg, int32_t pitch_cents, uint32_t volume,
                           float volume_factor, const float* position, uint32_t request_flags, uint32_t owner,
                           uint32_t emitter);
bool sndsys_is_sound_valid(uint32_t handle);
int32_t sndsys_stop_sound(uint32_t handle);
int32_t sndsys_modify_sound_volume_factor(uint32_t handle, float factor);
int32_t sndsys_set_sound_pitch(uint32_t handle, int32_t cents);
int32_t sndsys_modify_sound_position(uint32_t handle, const float* position);
void sndsys_stop_script_sounds(uint32_t script);
void sndsys_stop_script_looped_sounds(uint32_t script);
void sndsys_set_global_pitch(float factor);
void sndsys_pause_all();
void sndsys_resume_all();
void sndsys_stop_all();
// Stops at once every channel that plays (or is about to play) a sample of the bank slot, and
// frees it.
void sndsys_stop_bank_sounds(uint16_t bank);
void sndsys_update();
void sndsys_stub_set_level(int32_t level);
void sndsys_stub_set_levels(int32_t a, int32_t b);
void sndsysDrawStats();

// Read-outs of the channel system's state.
const float* sndsys_listener_matrix();  // 16 floats
// The listener matrix from the camera's matrix (null: no camera, the identity), the senses
// view's strength and the player's position.
void sndsys_listener_from(const float* camera, float senses, const float* player, float* out);
int32_t sndsys_global_pitch();
int32_t sndsys_active_channels();
float sndsys_effects_scale();
