// Sound banks: the ".hdr", ".txt" and ".fix" files under "sfx\" and their samples.
#include "sound/sndbank.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "sound/snddrv.h"
#include "sound/sndfile.h"
#include "sound/sndneeds.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

SNDBANK gSndBanks[MAX_SNDBANKS];
int32_t gSndBanksLoaded = 0;
int32_t gResidentBanks[3] = {-1, -1, -1};

namespace {

constexpr int32_t kFrench = 1;
constexpr uint32_t kLineLength = 256;  // a list line is read in at most this many bytes
constexpr uint32_t kMaxScriptLength = 4096;

// One line as the file layer's line read gives it: up to and including the line feed, cut to
// kLineLength bytes (the rest of a longer line is skipped); empty at the end.
std::string next_line(const std::vector<uint8_t>& image, size_t& pos) {
  size_t start = pos;
  while (pos < image.size() && image[pos] != '\n') ++pos;
  if (pos < image.size()) ++pos;
  size_t length = pos - start;
  if (length > kLineLength) length = kLineLength;
  return std::string(reinterpret_cast<const char*>(image.data()) + start, length);
}

// The number of instructions of a compiled script up to and including its END!.
uint32_t script_length(const SNDSCRIPT_INSTRUCTION* script) {
  uint32_t n = 0;
  while (n < kMaxScriptLength) {
    if (script[n++].opcode == SNDSCRIPT_OP_END) break;
  }
  return n;
}

// The list of master-table entry t, or null when the table has no such entry.
SNDSCRIPT_ENTRY* table_list(uint32_t t) {
  if (!gSoundScriptGroups) return nullptr;
  for (uint32_t i = 0; gSoundScriptGroups[i].list; ++i)
    if (i == t) return gSoundScriptGroups[i].list;
  return nullptr;
}

// Entry s of a list, or null when the list is shorter.
SNDSCRIPT_ENTRY* list_entry(SNDSCRIPT_ENTRY* list, uint32_t s) {
  for (uint32_t i = 0; list[i].script || list[i].name; ++i)
    if (i == s) return &list[i];
  return nullptr;
}

}  // namespace

void sndbank_init() {
  for (SNDBANK& b : gSndBanks) {
    std::memset(b.name, 0, sizeof b.name);
    b.headers.clear();
    b.in_use = 0;
    b.sample_count = 0;
    b.sample_handles.clear();
  }
  gSndBanksLoaded = 0;
}

int32_t sndbank_instance_count(const char* name) {
  static const char* const three[] = {"new_cycle2", "new_select2", "AutoGunSingle"};
  static const char* const two[] = {"grenadehitfloor", "footstepmetal", "footstepconcreteb", "footstepconcretea",
                                    "footstepsnow",    "barefoota",     "barefootmetal",     "Bullet_Hit_Flesh_02"};
  for (const char* n : three)
    if (std::strcmp(name, n) == 0) return 3;
  for (const char* n : two)
    if (std::strcmp(name, n) == 0) return 2;
  return 1;
}

std::string sndbank_file_stem(const char* name, int32_t language) {
  return language == kFrench ? std::string("fr_") + name : std::string(name);
}

std::string sndbank_sample_path(const std::string& name, int32_t language) {
  return std::string(language == kFrench ? "sfx\\wavs_fr\\" : "sfx\\wavs\\") + name + ".wav";
}

int32_t sndbank_load(const char* name, int32_t) {
  ASSERT(gSndBanksLoaded < MAX_SNDBANKS, "MAX_SNDBANKS exceeded");
  int32_t slot = 0;
  while (slot < MAX_SNDBANKS && gSndBanks[slot].in_use) ++slot;
  ASSERT(slot < MAX_SNDBANKS, "No free slot for sndbank");
  if (!name) {
    SoundAPI_DebugPrintf("NULL filename for soundbank");
    return -1;
  }
  std::string stem = sndbank_file_stem(name, textGetLanguage());
  ++gSndBanksLoaded;
  // A bank whose files are missing gives back its slot and its count: the level groups ask for
  // their mission's bank at every load until one comes, and a count kept for each failed try
  // would stop the game after a dozen loads.
  if (!sndbank_read_files(slot, stem.c_str())) {
    sndbank_free(slot);
    return -1;
  }
  sndbank_fixup_sndscripts(slot);
  return slot;
}

std::vector<std::string> sndbank_sample_names(const std::vector<uint8_t>& image, uint32_t count) {
  std::vector<std::string> names;
  size_t pos = 0;
  for (int i = 0; i < 8; ++i) next_line(image, pos);
  for (uint32_t i = 0; i < count; ++i) {
    std::string line = next_line(image, pos);
    size_t a = 0;
    while (a < line.size() && uint8_t(line[a]) <= 32) ++a;
    size_t b = a;
    while (b < line.size() && uint8_t(line[b]) > 32) ++b;
    names.push_back(line.substr(a, b - a));
  }
  return names;
}

int32_t sndbank_read_files(int32_t slot, const char* stem) {
  SNDBANK& bank = gSndBanks[slot];
  std::snprintf(bank.name, sizeof bank.name, "%s", stem);
  char path[300];
  std::snprintf(path, sizeof path, "sfx\\%s.hdr", stem);
  std::vector<uint8_t> headers;
  if (!sndfile_read(path, headers)) {
    SoundAPI_DebugPrintf("Problem loading soundbank header %s", path);
    return 0;
  }
  ASSERT(!headers.empty(), "Problem loading soundbank header");
  bank.headers = std::move(headers);
  bank.in_use = 1;
  bank.sample_count = uint32_t(bank.headers.size() / SNDBANK_HEADER_SIZE);
  bank.sample_handles.assign(bank.sample_count, SOUNDAPI_BAD_HANDLE);

  std::snprintf(path, sizeof path, "sfx\\%s.txt", stem);
  std::vector<uint8_t> list;
  if (!sndfile_read(path, list)) return 0;
  const int32_t language = textGetLanguage();
  std::vector<std::string> names = sndbank_sample_names(list, bank.sample_count);
  for (uint32_t i = 0; i < bank.sample_count; ++i) {
    const std::string& name = names[i];
    std::string wav = sndbank_sample_path(name, language);
    uint32_t type = SOUNDAPI_TYPE_3D;
    if (!gSound3D || (!name.empty() && name.back() == 'L') || name == "grenadehitfloor") type = SOUNDAPI_TYPE_2D;
    int32_t n = sndbank_instance_count(name.c_str());
    bank.sample_handles[i] =
        SoundAPI_LoadWav(wav.c_str(), type, n == 1 ? SOUNDAPI_LOAD_SINGLE : SOUNDAPI_LOAD_MULTI, n);
  }
  if (gStartPoint == 0) snddrv_reset_speech_guard();
  return 1;
}

bool sndbank_apply_fixups(int32_t slot, const std::vector<uint8_t>& image) {
  le::View v(image);
  size_t pos = 0;
  int32_t samples = v.i32(pos);
  pos += 4;
  if (!v.ok()) {
    SoundAPI_DebugPrintf("sndbank: fix-up file of %s is too short\n", gSndBanks[slot].name);
    return false;
  }
  for (int32_t i = 0; i < samples; ++i) {
    int32_t refs = v.i32(pos);
    pos += 4;
    if (!v.ok() || refs < 0 || !v.fits(pos, size_t(refs) * 4)) {
      SoundAPI_DebugPrintf("sndbank: fix-up file of %s ends inside sample %d\n", gSndBanks[slot].name, i);
      return false;
    }
    for (int32_t r = 0; r < refs; ++r, pos += 4) {
      const int8_t t = int8_t(v.u8(pos)), s = int8_t(v.u8(pos + 1)), n = int8_t(v.u8(pos + 2));
      SNDSCRIPT_ENTRY* list = t >= 0 ? table_list(uint32_t(t)) : nullptr;
      SNDSCRIPT_ENTRY* entry = list && s >= 0 ? list_entry(list, uint32_t(s)) : nullptr;
      if (!entry) {
        SoundAPI_DebugPrintf("sndbank: %s sample %d names no script (%d, %d)\n", gSndBanks[slot].name, i, t, s);
        continue;
      }
      if (!entry->script) continue;  // an empty slot
      if (n < 0 || uint32_t(n) >= script_length(entry->script)) {
        SoundAPI_DebugPrintf("sndbank: %s sample %d names instruction %d beyond script %s\n", gSndBanks[slot].name,
                             i, n, entry->name ? entry->name : "");
        continue;
      }
      entry->script[n].sample = uint16_t(i);
      entry->script[n].bank = uint16_t(slot);
    }
  }
  return true;
}

void sndbank_fixup_sndscripts(int32_t slot) {
  char path[300];
  std::snprintf(path, sizeof path, "sfx\\%s.fix", gSndBanks[slot].name);
  std::vector<uint8_t> image;
  ASSERT(sndfile_read(path, image), "sndbank_fixup_sndscripts failed");
  sndbank_apply_fixups(slot, image);
}

void sndbank_release_files(int32_t slot) {
  SNDBANK& bank = gSndBanks[slot];
  bank.headers.clear();
  bank.headers.shrink_to_fit();
  bank.in_use = 0;
  for (SOUNDAPI_HANDLE h : bank.sample_handles) SoundAPI_Free(h);
  bank.sample_handles.clear();
  bank.sample_count = 0;
}

void sndbank_free(int32_t slot) {
  if (slot < 0 || slot >= MAX_SNDBANKS) {
    d3d_log_printf("sndbank_free failed\n");
    return;
  }
  // A channel still playing one of the samples would play a released buffer.
  sndsys_stop_bank_sounds(uint16_t(slot));
  sndbank_release_files(slot);
  gSndBanks[slot].in_use = 0;
  --gSndBanksLoaded;
}
