// Placeholders of subsystem 1 that others call before it is built (none yet), and the
// recorder every subsystem's placeholders share.
#include "core/pending.h"

#include <mutex>

namespace pending {
namespace {
std::mutex gLock;
std::vector<std::string>& log() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

void record(const char* name) {
  std::lock_guard<std::mutex> hold(gLock);
  // Bounded so a long run with placeholders in the frame loop does not grow without end.
  if (log().size() > 100000) log().erase(log().begin(), log().begin() + 50000);
  log().emplace_back(name);
}
std::vector<std::string> calls() {
  std::lock_guard<std::mutex> hold(gLock);
  return log();
}
void clear() {
  std::lock_guard<std::mutex> hold(gLock);
  log().clear();
}
}  // namespace pending

// ---- placeholders the device layer and the pads need (core/inputneeds.h) ----
#include <cstdint>

// placeholder until the settings file lands: the controls at their default values.
int32_t gControllerType = 0;
int32_t gControllerButton[9] = {0, 3, 1, 2, 4, 6, 5, 7, 9};
int32_t gControllerCamLR = 1;
int32_t gControllerCamUD = 2;
int32_t gControllerFlags = 0;
int32_t gKeyboardBinding[17] = {0x11, 0x1F, 0x1E, 0x20, 0xC8, 0xD0, 0xCB, 0xCD, 0x4B,
                                0x48, 0x39, 0x4D, 0x47, 0x52, 0x2A, 0x9C, 0x4C};
float gMouseSensitivity = 0.3f;
void pc_joystick_type_from_name(const char*) { PENDING_CALL(); }

// placeholder until the window and message pump land.
void* gMainWindow = nullptr;
void* gMainInstance = nullptr;
uint32_t pc_get_mouse_buttons() {
  PENDING_CALL();
  return 0;
}
void pc_get_mouse_pos(uint32_t* x, uint32_t* y) {
  PENDING_CALL();
  if (x) *x = 0;
  if (y) *y = 0;
}
uint32_t pc_get_mouse_move_frame() {
  PENDING_CALL();
  return 0;
}
void pc_screenshot_key(const uint8_t*) { PENDING_CALL(); }

// placeholder until the timers land.
uint32_t GetTickCount() {
  PENDING_CALL();
  return 0;
}

// placeholder until the main loop, the game flow and the debug inspector land.
float gFrameTime = 0.0f;
float gWorldTime = 0.0f;
uint32_t gLoopPassCount = 0;
uint32_t gGameFlags = 0;
uint32_t gInspectorOpen = 0;
