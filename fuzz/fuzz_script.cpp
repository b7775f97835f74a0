// Runs arbitrary bytes as mission scripts: the first byte picks how many of the input's words
// are script 0's code, the rest is script 1's; both go into a mission of our writer with
// characters, a character group, rooms holding a door, a lift, a gun, a crane and a force field,
// a placed object, a route and a particle placement, so the game commands' operands resolve to
// real records. When the verifier accepts the scripts they run against the real command handlers
// for 300 frames, started and triggered. A crash, a read or write outside the block or the
// stack, a hang or any failed check is a finding: a script naming the wrong thing is logged by
// its command and the game goes on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "scriptmission.h"

namespace {
[[noreturn]] void unlisted(const char*) { std::abort(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool hooked = false;
  if (!hooked) plat_set_fatal_hook(unlisted);
  hooked = true;
  if (size < 1) return 0;
  std::vector<uint32_t> words((size - 1) / 4);
  if (!words.empty()) std::memcpy(words.data(), data + 1, words.size() * 4);
  size_t split = words.empty() ? 0 : data[0] % (words.size() + 1);
  toollib::MissionWriter m = toollib::scriptFuzzMission();
  const int32_t first = int32_t(m.scripts.size());
  m.scripts.push_back({std::vector<uint32_t>(words.begin(), words.begin() + long(split)), 1});
  m.scripts.push_back({std::vector<uint32_t>(words.begin() + long(split), words.end()), 0});
  m.triggers.push_back({{toollib::MissionRef{MT_OBJECT, 1}}, first + 1, 13, {}, 1, 0, -1});
  const std::vector<uint8_t> file = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  executorAlloc(&gScriptExecutor);
  executorReset(&gScriptExecutor);
  gFrameTime = 1.0f / 60;
  scriptStart(&gScriptExecutor, first, first, nullptr, 1, 0);
  for (int frame = 0; frame < 300; ++frame) {
    if (frame % 50 == 0) Mission_FireTrigger(13, missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_OBJECT, 1)));
    executorStepAll(&gScriptExecutor);
  }
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
  return 0;
}
