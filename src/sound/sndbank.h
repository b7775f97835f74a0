#pragma once
// Sound banks: named sets of samples loaded into buffers and freed as a whole, up to 16 at once.
// Loading a bank also patches every compiled script instruction that plays one of its samples
// (the fix-up), since a bank's slot is only known when it is loaded. A sample id is
// bank slot << 16 | sample index.
#include <cstdint>
#include <string>
#include <vector>

#include "sound/soundapi.h"

constexpr int32_t MAX_SNDBANKS = 16;
constexpr uint32_t SNDBANK_HEADER_SIZE = 28;  // one ".hdr" record per sample

struct SNDBANK {
  char name[32];                                // file stem, with the French prefix when it applies
  std::vector<uint8_t> headers;                 // the whole ".hdr" image
  uint32_t in_use;
  uint32_t sample_count;
  std::vector<SOUNDAPI_HANDLE> sample_handles;  // one per sample, SOUNDAPI_BAD_HANDLE where it failed
};

extern SNDBANK gSndBanks[MAX_SNDBANKS];
extern int32_t gSndBanksLoaded;
// The slots of the three resident banks "frontend", "ravvik" and "global", loaded at start-up
// (-1 while one is not loaded); the settings screen reloads the last two when the 3D mode changes.
extern int32_t gResidentBanks[3];

void sndbank_init();
int32_t sndbank_load(const char* name, int32_t flag = 0);
// Stops every channel that plays one of the bank's samples, then frees its buffers.
void sndbank_free(int32_t slot);
int32_t sndbank_read_files(int32_t slot, const char* stem);
void sndbank_fixup_sndscripts(int32_t slot);
void sndbank_release_files(int32_t slot);
int32_t sndbank_instance_count(const char* name);

// The file stem of a bank and the path of a sample for a text language (1 is French).
std::string sndbank_file_stem(const char* name, int32_t language);
std::string sndbank_sample_path(const std::string& name, int32_t language);

// Applies a ".fix" image to the master table for a slot; false when the image is damaged (what
// came before the damage is applied). The fuzz target drives this directly.
bool sndbank_apply_fixups(int32_t slot, const std::vector<uint8_t>& image);
// The sample names of a ".txt" image in bank order (8 header lines skipped, one line each).
std::vector<std::string> sndbank_sample_names(const std::vector<uint8_t>& image, uint32_t count);
