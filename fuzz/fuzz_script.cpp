// Runs arbitrary bytes as mission scripts: the first byte picks how many of the input's words
// are script 0's code, the rest is script 1's; both go into a small mission that is verified and,
// when accepted, run for 300 frames with the scripts started and triggered. A crash, a read or
// write outside the block or the stack, or a failed check is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/main.h"
#include "fuzz_support.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "missionwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < 1) return 0;
  std::vector<uint32_t> words((size - 1) / 4);
  if (!words.empty()) std::memcpy(words.data(), data + 1, words.size() * 4);
  size_t split = words.empty() ? 0 : data[0] % (words.size() + 1);
  toollib::MissionWriter m = toollib::tinyMission(0, "r");
  m.scripts.push_back({std::vector<uint32_t>(words.begin(), words.begin() + long(split)), 1});
  m.scripts.push_back({std::vector<uint32_t>(words.begin() + long(split), words.end()), 0});
  m.triggers.push_back({{toollib::MissionRef{MT_OBJECT, 1}}, 5, 13, {}, 1, 0, -1});
  const std::vector<uint8_t> file = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  executorAlloc(&gScriptExecutor);
  executorReset(&gScriptExecutor);
  gFrameTime = 1.0f / 60;
  try {
    scriptStart(&gScriptExecutor, 4, 4, nullptr, 1, 0);
    for (int frame = 0; frame < 300; ++frame) {
      if (frame % 50 == 0) Mission_FireTrigger(13, missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_OBJECT, 1)));
      executorStepAll(&gScriptExecutor);
    }
  } catch (const fuzz_support::Refused&) {
  }
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
  return 0;
}
