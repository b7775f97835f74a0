// The mission file's checks over a 2 MB mission beside a plain copy of the same bytes, and the
// interpreter's cost per opcode beside a bare switch over the same code words.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/main.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "../support/ratio.h"

namespace {
// About 2 MB: many objects, characters, triggers and scripts.
const std::vector<uint8_t>& bigMission() {
  static std::vector<uint8_t> bytes = [] {
    toollib::MissionWriter m = toollib::tinyMission(0, "r");
    for (int i = 0; i < 10000; ++i) m.addObject(float(i), 0, 0, 0);
    m.types.push_back({"guard", 0, 50, 60.0f, 0, -1});
    for (int i = 0; i < 3000; ++i) m.characters.push_back({"guard", 1, 2 + i, 0});
    toollib::ScriptAsm code;
    for (int k = 0; k < 100; ++k) code.imm(uint32_t(k)).cmd(26);
    code.ret();
    for (int i = 0; i < 600; ++i) m.addScript(code);
    for (int i = 0; i < 3000; ++i) m.triggers.push_back({{MT_OBJECT, i}, 4 + i % 600, 13, {}, 1, 0, -1});
    return m.file();
  }();
  return bytes;
}

void BM_ReadAndValidate(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = bigMission();
  for (auto _ : state) {
    const char* why = nullptr;
    auto root = missionReadStream(bytes.data(), bytes.size(), &why);
    benchmark::DoNotOptimize(root.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = bigMission();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// One script of 10000 opcode pairs: immediates and a no-op command, which the interpreter runs
// in one step.
constexpr int kPairs = 5000;
toollib::MissionWriter opcodeMission() {
  toollib::MissionWriter m;
  toollib::ScriptAsm code;
  for (int k = 0; k < kPairs; ++k) code.imm(uint32_t(k)).cmd(26);
  code.ret();
  m.addScript(code);
  return m;
}

void BM_Interpreter(benchmark::State& state) {
  const std::vector<uint8_t> bytes = opcodeMission().file();
  const char* why = nullptr;
  gMissionRootOwner = missionReadStream(bytes.data(), bytes.size(), &why);
  gMissionRoot = gMissionRootOwner.get();
  executorAlloc(&gScriptExecutor);
  executorReset(&gScriptExecutor);
  for (auto _ : state) {
    scriptStart(&gScriptExecutor, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(gScriptExecutor.running);
  }
  state.counters["ns_per_opcode"] =
      benchmark::Counter(double(state.iterations()) * 2 * kPairs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
}

// The same code words through a bare switch with a plain stack.
void BM_BareSwitch(benchmark::State& state) {
  toollib::ScriptAsm code;
  for (int k = 0; k < kPairs; ++k) code.imm(uint32_t(k)).cmd(26);
  code.ret();
  const std::vector<uint32_t> w = code.words;
  for (auto _ : state) {
    uint32_t stack[64];
    uint32_t sp = 0, sum = 0;
    for (size_t ip = 0; ip < w.size();) {
      switch (w[ip++]) {
        case 10: stack[sp++] = w[ip++]; break;
        case 0:
          ++ip;
          sp -= 1;
          sum += stack[sp];
          stack[sp] = 1;
          break;
        case 11: ip = w.size(); break;
        default: break;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_opcode"] =
      benchmark::Counter(double(state.iterations()) * 2 * kPairs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadAndValidate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interpreter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSwitch)->Unit(benchmark::kMicrosecond);
}  // namespace

RATIO_BENCH_MAIN({
  std::printf("mission bytes: %zu\n", bigMission().size());
  reporter.printRatio("mission_validate_vs_memcpy", "BM_ReadAndValidate", "BM_Memcpy");
  reporter.printRatio("script_opcode_vs_bare_switch", "BM_Interpreter", "BM_BareSwitch");
})
