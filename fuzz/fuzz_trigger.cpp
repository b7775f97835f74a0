// Fires the triggers of a small mission with events from the input: each 8-byte step names an
// event type, a subject (an object, a character, a group or a stray address), two event values
// and whether the executor steps; arming and disarming are mixed in. Groups, repeat modes,
// parameters, proximity and timers all run. A crash or a failed check is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/main.h"
#include "fuzz_support.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"

namespace {
toollib::MissionWriter build() {
  toollib::MissionWriter m = toollib::tinyMission(0, "r");
  m.types.push_back({"", 0, 50, 60.0f, 0, -1});
  for (int i = 0; i < 3; ++i) m.characters.push_back({"guard", 1, m.addObject(float(i), 0, 0, 0), 0});
  m.charGroups.push_back({{1, -1, 2, 3}});
  m.charGroups.push_back({{}});
  toollib::ScriptAsm code;
  code.ret();
  int32_t s = m.addScript(code);
  for (int32_t type : {1, 2, 8, 10, 12, 13, 20, 32, 39, 43, 60}) {
    m.triggers.push_back({{toollib::MissionRef{MT_OBJECT, 2}}, s, type, {0xFFFFFFFFu, 7}, type % 3, 2, -1});
    m.triggers.push_back({{}, s, type, {}, 1, 0, type % 2});
  }
  m.triggers.push_back({{toollib::MissionRef{MT_OBJECT, 3}}, s, 19, {0x40000000u}, 1, 0, -1});
  return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  static const std::vector<uint8_t> file = build().file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  executorAlloc(&gScriptExecutor);
  executorReset(&gScriptExecutor);
  gFrameTime = 0.25f;
  LEVEL_OBJECT hero{};
  hero.missionObject = missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_OBJECT, 0));
  hero.missionEntry = missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, 0));
  try {
    for (size_t at = 0; at + 8 <= size; at += 8) {
      const uint8_t* p = data + at;
      int32_t type = int8_t(p[0]) % 64;
      uint8_t* subject = nullptr;
      switch (p[1] & 3) {
        case 0: subject = missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_OBJECT, p[2] % 8)); break;
        case 1: subject = missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, p[2] % 4)); break;
        case 2: subject = missionAddress(gMissionRoot, int64_t(p[2]) * 4); break;
        default: break;
      }
      uint32_t v0 = p[3], v1 = p[4];
      scriptClearTriggerResult(&gScriptExecutor);
      executorAddValue(&gScriptExecutor, v0);
      executorAddValue(&gScriptExecutor, v1);
      if (p[5] & 1) scriptFireTriggerOn(&gScriptExecutor, subject, type, (p[5] & 2) ? p[6] % 30 : -1);
      if (p[5] & 4) Mission_FireObjectTrigger(&hero, type);
      if (p[5] & 8) Mission_FireGroupTrigger(&hero, type);
      if (p[5] & 16) executorSetTriggerArmed(p[6] % 30, p[7] & 1);
      if (p[5] & 32) executorRearmTrigger(p[6] % 30);
      if (p[5] & 64) {
        uint32_t flagsAt = uint32_t(missionRecord(gMissionRoot, MT_OBJECT, p[2] % 4)) + 76;
        missionPut32(gMissionRoot, flagsAt, missionU32(gMissionRoot, flagsAt) | (1u << (p[7] % 24)));
      }
      if (p[5] & 128) executorStepAll(&gScriptExecutor);
    }
  } catch (const fuzz_support::Refused&) {
  }
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
  return 0;
}
