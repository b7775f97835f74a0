// Fuzz target for the sound-bank files: the ".txt" sample list and the ".fix" script references,
// applied to a small master table of scripts. The first byte picks how many list lines are read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sndbank.h"
#include "sound/sndscript.h"
#include "sound/soundapi.h"

namespace {
SNDSCRIPT_INSTRUCTION gA[4], gB[2];
SNDSCRIPT_ENTRY gList0[] = {{gA, "a"}, {nullptr, "empty"}, {gB, "b"}, {nullptr, nullptr}};
SNDSCRIPT_ENTRY gList1[] = {{gB, "b"}, {nullptr, nullptr}};
SNDSCRIPT_TABLE gMaster[] = {{gList0, "zero"}, {gList1, "one"}, {nullptr, "NULL"}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundAPI_SetDebugSink([](const char*) {});
  gA[3].opcode = SNDSCRIPT_OP_END;
  gB[1].opcode = SNDSCRIPT_OP_END;
  gSoundScriptGroups = gMaster;
  std::vector<uint8_t> image(data, data + size);
  uint32_t lines = size ? data[0] : 0;
  std::vector<std::string> names = sndbank_sample_names(image, lines);
  if (names.size() != lines) __builtin_trap();
  for (const std::string& n : names)
    if (n.size() > 256) __builtin_trap();
  sndbank_apply_fixups(3, image);
  return 0;
}
