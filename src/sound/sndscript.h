#pragma once
// Sound scripts: compiled programs of 24-byte instructions that play samples at given times,
// pick among alternatives, wait random delays, loop and end. A running copy is an instance
// attached to an emitter and named by a handle of "sndscript_handles" (256); every frame each
// instance runs the instructions that are due. Main thread only.
#include <cstdint>

struct SNDSCRIPT_INSTRUCTION {
  int32_t time;     // ticks of the video field rate from the instance's time base
  uint32_t opcode;  // four ASCII characters in memory order
  uint16_t sample;  // bytes 8-11 together: the sample id (bank slot << 16 | sample index)
  uint16_t bank;
  uint8_t volume;        // 0..100; RAND: wait in ticks; LOOP: target index; RDLY: minimum, high byte
  uint8_t pitch_spread;  // hundreds of cents; RAND: choices; LOOP: repeat count; RDLY: minimum, low byte
  uint8_t extra[2];      // RDLY: the maximum, high byte then low byte
  uint32_t text_id;      // speech text id (STRM and the RAND choices)
  uint32_t stream_arg;   // STRM, RSTR: passed to the channel
};
static_assert(sizeof(SNDSCRIPT_INSTRUCTION) == 24);

// The opcode word of four characters, as it reads little-endian.
constexpr uint32_t sndscript_opcode(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}
constexpr uint32_t SNDSCRIPT_OP_PLAY = sndscript_opcode("PLAY");
constexpr uint32_t SNDSCRIPT_OP_PLLP = sndscript_opcode("PLLP");
constexpr uint32_t SNDSCRIPT_OP_RAND = sndscript_opcode("RAND");
constexpr uint32_t SNDSCRIPT_OP_RPLY = sndscript_opcode("RPLY");
constexpr uint32_t SNDSCRIPT_OP_RSTR = sndscript_opcode("RSTR");
constexpr uint32_t SNDSCRIPT_OP_RDLY = sndscript_opcode("RDLY");
constexpr uint32_t SNDSCRIPT_OP_LOOP = sndscript_opcode("LOOP");
constexpr uint32_t SNDSCRIPT_OP_STRM = sndscript_opcode("STRM");
constexpr uint32_t SNDSCRIPT_OP_STOP = sndscript_opcode("STOP");
constexpr uint32_t SNDSCRIPT_OP_END = sndscript_opcode("END!");
constexpr uint32_t SNDSCRIPT_OP_FLAG = sndscript_opcode("FLAG");

// The FLAG header, read through the instruction's bytes: flags in `time`, the next frame allowed
// in bytes 8-11, the instance limit in byte 12, the repeat delay in byte 14, the live instance
// count in byte 15. Its run-time fields are shared by every emitter that plays the script.
constexpr uint32_t SNDSCRIPT_FLAG_EXCLUSIVE = 1;
constexpr uint32_t SNDSCRIPT_FLAG_UNSCALED = 8;
constexpr uint32_t SNDSCRIPT_FLAG_PROTECTED = 0x80;
inline bool sndscript_has_header(const SNDSCRIPT_INSTRUCTION* s) { return s && s->opcode == SNDSCRIPT_OP_FLAG; }
inline uint32_t sndscript_header_flags(const SNDSCRIPT_INSTRUCTION* h) { return uint32_t(h->time); }
inline uint32_t sndscript_header_next_frame(const SNDSCRIPT_INSTRUCTION* h) {
  return uint32_t(h->sample) | uint32_t(h->bank) << 16;
}
inline void sndscript_header_set_next_frame(SNDSCRIPT_INSTRUCTION* h, uint32_t frame) {
  h->sample = uint16_t(frame);
  h->bank = uint16_t(frame >> 16);
}
inline uint8_t sndscript_header_limit(const SNDSCRIPT_INSTRUCTION* h) { return h->volume; }
inline uint8_t sndscript_header_repeat_delay(const SNDSCRIPT_INSTRUCTION* h) { return h->extra[0]; }
inline uint8_t& sndscript_header_live(SNDSCRIPT_INSTRUCTION* h) { return h->extra[1]; }

// One script of a list; null instructions mark an empty slot. A list ends with an entry whose
// instructions and name are both null.
struct SNDSCRIPT_ENTRY {
  SNDSCRIPT_INSTRUCTION* script;
  const char* name;
};
// One group of the master table; the table ends with an entry whose list is null.
struct SNDSCRIPT_TABLE {
  SNDSCRIPT_ENTRY* list;
  const char* name;
};

// The master table the bank fix-up patches (the compiled scripts, sndscripts.cpp).
extern SNDSCRIPT_TABLE* gSoundScriptGroups;
// The compiled script of that name in the master table (first match), or null.
SNDSCRIPT_INSTRUCTION* sndscript_find(const char* name);
// Its position in the master table: false when no script has that name.
bool sndscript_find_index(const char* name, int32_t* table, int32_t* script);

// Instance flags.
constexpr uint32_t SNDSCRIPT_FADING_OUT = 2;
constexpr uint32_t SNDSCRIPT_FADING_IN = 4;
constexpr uint32_t SNDSCRIPT_UNSCALED = 8;
constexpr uint32_t SNDSCRIPT_IN_LOOP = 0x10;
constexpr uint32_t SNDSCRIPT_SUSPENDED = 0x20;
constexpr uint32_t SNDSCRIPT_DETACHED = 0x40;
constexpr int32_t SNDSCRIPT_MAX_LOOPED = 8;
constexpr int32_t SNDSCRIPT_MAX_INSTRUCTIONS = 64;

// One running instance.
struct SNDSCRIPT {
  const SNDSCRIPT_INSTRUCTION* looped[SNDSCRIPT_MAX_LOOPED];  // the PLLPs whose sounds it started
  int32_t sounding;  // channels it started that have not been freed
  uint32_t emitter;
  uint32_t flags;
  SNDSCRIPT_INSTRUCTION* start;  // the first instruction (the FLAG header when there is one)
  SNDSCRIPT_INSTRUCTION* ip;
  int32_t count;  // instructions from start up to and including END!
  float time_base;
  float delay_until;
  int32_t loop_counter;
  int32_t looped_count;
  uint32_t handle;
  float volume;
  float fade_start, fade_duration, fade_from;
  const char* file;
  int32_t line;
  SNDSCRIPT* prev;
  SNDSCRIPT* next;
};

struct SNDEMITTER;

void sndscript_init();
void sndscript_shutdown();
uint32_t sndscript_create(SNDSCRIPT_INSTRUCTION* data, uint32_t emitter, uint32_t flags, float volume, const char* file,
                          int32_t line);
void sndscript_update_all();
void sndscript_stop(uint32_t handle, int32_t mode);
// Cuts the instance from its emitter (which has given back its slot and what it counted): its
// end no longer tells the emitter.
void sndscript_detach(uint32_t handle);
void sndscript_fade_in(uint32_t handle, float seconds);
void sndscript_fade_out(uint32_t handle, float seconds);
bool sndscript_is_playing(uint32_t handle);
void sndscript_set_volume(SNDSCRIPT* script, float volume);
void sndsys_set_script_pitch(uint32_t handle, int32_t cents);
void sndscript_set_position(uint32_t handle, const float* position);
void sndscript_suspend(uint32_t handle);
void sndscript_restart_looped(uint32_t handle, SNDEMITTER* emitter);
void sndscript_stop_channels(SNDSCRIPT* script);
bool sndscript_data_loops(const SNDSCRIPT_INSTRUCTION* data);
void sndscript_free_all();

// The instance a handle names, or null when the handle is stale.
SNDSCRIPT* sndscript_from_handle(uint32_t handle);
// Instances in use (the statistics page).
int32_t sndscript_instances_in_use();
