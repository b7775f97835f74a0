// The mission file's checks over a 2 MB mission beside a plain copy of the same bytes, the
// interpreter's cost per opcode beside a bare switch over the same code words, and its cost per
// game command over 10,000 mixed character and object rows with recording handlers beside a
// plain switch over the same rows.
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

// 10,000 game commands of a mix of character and object rows, each with its table's count of
// immediate arguments; the table's handlers only record the row and its arguments.
constexpr int kCommands = 10000;
constexpr uint32_t kMix[] = {3, 5, 15, 33, 42, 46, 55, 62, 70, 94, 95, 108, 120, 137, 141, 156, 200, 220, 269, 285};
uint64_t gRecorded = 0;
int32_t recordRow(EXECUTOR*, SCRIPT_STEP*, const SCRIPT_WORD* a) {
  gRecorded += a[0].value;
  return 1;
}
GAME_COMMAND gRecordingTable[GAME_COMMAND_COUNT + 1];
toollib::ScriptAsm commandCode() {
  toollib::ScriptAsm code;
  for (int k = 0; k < kCommands; ++k) {
    const uint32_t row = kMix[size_t(k) % (sizeof kMix / sizeof kMix[0])];
    const uint32_t argc = gGameCommands[row].argc ? gGameCommands[row].argc : 1;
    for (uint32_t n = 0; n < argc; ++n) code.imm(uint32_t(k) + n);
    code.cmd(row);
  }
  code.ret();
  return code;
}

void BM_CommandDispatch(benchmark::State& state) {
  for (int32_t i = 0; i < GAME_COMMAND_COUNT; ++i)
    gRecordingTable[i] = {recordRow, gGameCommands[i].argc ? gGameCommands[i].argc : 1, gGameCommands[i].name};
  toollib::MissionWriter m;
  m.addScript(commandCode());
  const std::vector<uint8_t> bytes = m.file();
  const char* why = nullptr;
  gMissionRootOwner = missionReadStream(bytes.data(), bytes.size(), &why);
  gMissionRoot = gMissionRootOwner.get();
  executorAlloc(&gScriptExecutor);
  executorReset(&gScriptExecutor);
  gScriptExecutor.commands = gRecordingTable;
  for (auto _ : state) {
    scriptStart(&gScriptExecutor, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(gRecorded);
  }
  state.counters["ns_per_command"] =
      benchmark::Counter(double(state.iterations()) * kCommands, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
}

// The same words through a plain switch over the rows with a plain stack, each case recording
// its row's first argument as the handlers do.
void BM_CommandSwitch(benchmark::State& state) {
  const std::vector<uint32_t> w = commandCode().words;
  for (auto _ : state) {
    uint32_t stack[64];
    uint32_t sp = 0;
    for (size_t ip = 0; ip < w.size();) {
      const uint32_t op = w[ip++];
      if (op == 10) {
        stack[sp++] = w[ip++];
        continue;
      }
      if (op == 11) break;
      const uint32_t row = w[ip++];
      const uint32_t argc = gGameCommands[row].argc ? gGameCommands[row].argc : 1;
      sp -= argc;
      switch (row) {
        case 3: case 5: case 15: case 33: case 42: case 46: case 55: case 62: case 70: case 94:
        case 95: case 108: case 120: case 137: case 141: case 156: case 200: case 220: case 269: case 285:
          gRecorded += stack[sp];
          break;
        default: break;
      }
      stack[sp] = 1;
    }
    benchmark::DoNotOptimize(gRecorded);
  }
  state.counters["ns_per_command"] =
      benchmark::Counter(double(state.iterations()) * kCommands, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadAndValidate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interpreter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSwitch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandDispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandSwitch)->Unit(benchmark::kMicrosecond);
}  // namespace

RATIO_BENCH_MAIN({
  std::printf("mission bytes: %zu\n", bigMission().size());
  reporter.printRatio("mission_validate_vs_memcpy", "BM_ReadAndValidate", "BM_Memcpy");
  reporter.printRatio("script_opcode_vs_bare_switch", "BM_Interpreter", "BM_BareSwitch");
  reporter.printRatio("command_dispatch_vs_switch", "BM_CommandDispatch", "BM_CommandSwitch");
})
