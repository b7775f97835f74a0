#pragma once
// Compiled sound scripts as the banks and channels see them: the 24-byte instruction, the
// master table of script lists, and the running instance's count of sounding channels.
#include <cstdint>

struct SNDSCRIPT_INSTRUCTION {
  int32_t time;
  uint32_t opcode;  // four ASCII characters in memory order
  uint16_t sample;  // bytes 8-11 together: the sample id (bank slot << 16 | sample index)
  uint16_t bank;
  uint8_t volume;
  uint8_t pitch_spread;
  uint8_t extra[2];
  uint32_t text_id;
  uint32_t stream_arg;
};
static_assert(sizeof(SNDSCRIPT_INSTRUCTION) == 24);

// The opcode word of four characters, as it reads little-endian.
constexpr uint32_t sndscript_opcode(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}
constexpr uint32_t SNDSCRIPT_OP_END = sndscript_opcode("END!");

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

void sndscript_init();
void sndscript_update_all();
void sndscript_shutdown();

// The master table the bank fix-up patches (the compiled scripts).
extern SNDSCRIPT_TABLE* gSoundScriptGroups;

// A running script instance, as far as the channels use it.
struct SNDSCRIPT {
  int32_t sounding;  // channels it started that have not been freed
};
// The instance a handle names, or null when the handle is stale.
SNDSCRIPT* sndscript_from_handle(uint32_t handle);
// Instances in use (the statistics page).
int32_t sndscript_instances_in_use();
// Stops and frees every sound script (level shutdown).
void sndscript_free_all();
