// A whole frame of input: the pump, the poll of keyboard, mouse and a virtual controller, and
// the pad update; beside the peer that only pumps and reads the three devices' raw states.
// Also compares a frame against the 50 microsecond budget.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/inputneeds.h"
#include "core/inputxb.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "../support/ratio.h"

namespace {
// Drives one virtual pad through two read paths. setUp prepares the shared controller and held
// keys once; then each iteration of either benchmark moves the stick and drains the message queue,
// so both carry that cost. One path goes on to the game's pad update, the other reads device state
// through DirectInput objects of its own.
void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

int gPadHandle = -1;

void setUp() {
  // Both benchmarks call this, and the library may run each function several times; the handle
  // guards against attaching a second controller.
  if (gPadHandle >= 0) return;
  gPadHandle = dinput_test_attach_controller("Bench Pad", 0, 0, true);
  gInputMode = 1;
  pump();
  inputOpenMasterPad();
  gControllerType = 3;  // camera axes read as well
  ConfigureJoystickAxes();
  dinput_test_push_key(kSdlScancodeW, true);
  dinput_test_push_key(kSdlScancodeSpace, true);
}

// The stick moves every frame so nothing settles.
void moveStick(int frame) {
  // Sweeps the axis and wraps: frame 1 gives 977 - 32768 = -31791, and frame 68 gives 900 - 32768
  // = -31868.
  dinput_test_set_axis(gPadHandle, 0, int16_t((frame * 977) % 65536 - 32768));
  dinput_test_set_axis(gPadHandle, 3, int16_t((frame * 331) % 65536 - 32768));
  // Changes every eight frames: down for frames 8 to 15, up for 16 to 23.
  dinput_test_set_button(gPadHandle, 0, (frame & 8) != 0);
}

void BM_PadFrame_Ours(benchmark::State& state) {
  setUp();
  int frame = 0;
  for (auto _ : state) {
    moveStick(++frame);
    pump();
    // Game time advances by a fixed 60 Hz step, however fast the loop really runs.
    gFrameTime = 1.0f / 60.0f;
    gWorldTime += gFrameTime;
    ++gLoopPassCount;
    inputUpdatePad(&gPad);
    benchmark::DoNotOptimize(gPad.held);
  }
}

void BM_PadFrame_RawReads(benchmark::State& state) {
  setUp();
  IDirectInput8* di = nullptr;
  DirectInput8Create(nullptr, DIRECTINPUT_VERSION, &di, nullptr);
  IDirectInputDevice8 *kb = nullptr, *mouse = nullptr, *pad = nullptr;
  di->CreateDevice(GUID_SysKeyboard, &kb, nullptr);
  di->CreateDevice(GUID_SysMouse, &mouse, nullptr);
  kb->SetDataFormat(&c_dfDIKeyboard);
  mouse->SetDataFormat(&c_dfDIMouse);
  kb->Acquire();
  mouse->Acquire();
  // The callback captures nothing and gets a single context pointer, so the pair carries both the
  // interface and the slot for the new device.
  std::pair<IDirectInput8*, IDirectInputDevice8**> found(di, &pad);
  di->EnumDevices(
      DI8DEVCLASS_GAMECTRL,
      [](const DIDEVICEINSTANCE* inst, void* ctx) {
        auto* args = static_cast<std::pair<IDirectInput8*, IDirectInputDevice8**>*>(ctx);
        args->first->CreateDevice(inst->guidInstance, args->second, nullptr);
        // Stops at the first controller, so the slot is filled at most once.
        return DIENUM_STOP;
      },
      &found, DIEDFL_ATTACHEDONLY);
  pad->SetDataFormat(&c_dfDIJoystick);
  pad->Acquire();
  int frame = 0;
  uint8_t keys[256];
  DIMOUSESTATE m;
  DIJOYSTATE js;
  for (auto _ : state) {
    moveStick(++frame);
    pump();
    kb->GetDeviceState(sizeof keys, keys);
    mouse->GetDeviceState(sizeof m, &m);
    pad->Poll();
    pad->GetDeviceState(sizeof js, &js);
    benchmark::DoNotOptimize(js.lX);
    benchmark::DoNotOptimize(keys[0]);
  }
  pad->Release();
  mouse->Release();
  kb->Release();
}

BENCHMARK(BM_PadFrame_Ours);
BENCHMARK(BM_PadFrame_RawReads);

void printBudget(const RatioReporter& r) {
  double ns = r.time("BM_PadFrame_Ours");
  // The time is in nanoseconds, so 25000 prints 0.5; without a positive time nothing is printed.
  if (ns > 0) RatioReporter::printValue("pad_frame_vs_50us", ns / 50000.0, 4);
}
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("pad_frame", "BM_PadFrame_Ours", "BM_PadFrame_RawReads"); printBudget(reporter))
