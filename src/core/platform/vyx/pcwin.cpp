// The entry point, the game window and its message pump, mouse state, screenshots, the graphics
// start-up and the timing defaults.
#include "core/platform/vyx/pcwin.h"

#include <cstdio>
#include <cstring>

#include "core/main.h"

// Keeps the game window's state and turns its messages into values that other code polls.
// pc_create_window registers pc_window_proc, pc_pump_messages dispatches queued messages to it,
// and it updates the active flag, mouse position and buttons behind the getters. Screenshots go
// through an installed writer, either on a fresh press of Print Screen or under a name the caller
// gives.
HINSTANCE gMainInstance = nullptr;
HWND gMainWindow = nullptr;
HANDLE gMainThread = nullptr;
uint8_t gAppActive = 1;
uint32_t gScreenshotNumber = 0;
uint32_t gScreenWidthPixels = 640, gScreenHeightPixels = 480;
uint32_t gPresentCount = 0;

float gFieldsPerSecond = 0;
int32_t gFramesPerSecond = 0;
int32_t gRegionUS = 0;

const char kPcWindowClassName[] = "RavvikVendrok";

namespace {
const char kWindowTitle[] = "Ravvikorn's Vendrok";
constexpr int kPrintScreenKey = 0xB7;  // the keyboard state's code for Print Screen

uint32_t gMouseX = 0;
uint32_t gMouseY = 0;
uint32_t gMouseMoveFrame = 0;
uint32_t gMouseButtons = 0;
// Holds the last keyboard state, meaningful only while gPrevKeysTaken is true.
uint8_t gPrevKeys[256];
bool gPrevKeysTaken = false;
PcScreenshotWriter gScreenshotWriter = nullptr;
}  // namespace

void pc_set_screenshot_writer(PcScreenshotWriter writer) { gScreenshotWriter = writer; }

void pc_reset_window_state() {
  gMouseX = gMouseY = gMouseMoveFrame = gMouseButtons = 0;
  // Dropping the flag is enough to make the old key bytes ignored; the screenshot writer stays
  // installed.
  gPrevKeysTaken = false;
  gScreenshotNumber = 0;
  gAppActive = 1;
}

void pc_set_timing_defaults() {
  gFieldsPerSecond = 59.82f;
  gFramesPerSecond = 60;
  // About 0.0167 seconds, from the exact field rate rather than the whole number 60 above.
  gRealFrameTime = 1.0f / 59.82f;
  gRegionUS = 1;
}

int32_t plat_noop_begin_set(int32_t) { return 0; }
void plat_noop_end_set(int32_t) {}

LRESULT pc_window_proc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // Cleared so that the pump stops filtering by a window that no longer exists.
      gMainWindow = nullptr;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_SIZE:
      return 0;
    case WM_ACTIVATEAPP:
      // Both branches compare with the current flag, so a repeated message changes nothing.
      if (wParam && !gAppActive) {
        SetActiveWindow(gMainWindow);
        gAppActive = 1;
      } else if (!wParam && gAppActive) {
        gAppActive = 0;
      }
      return 0;
    case WM_MOUSEMOVE:
      // Stamps the move with the count of presented frames, so a reader can tell how recently the
      // mouse moved.
      gMouseMoveFrame = gPresentCount;
      // The low word is x and the high word y: 0x00F00140 gives x 320 and y 240.
      gMouseX = uint32_t(lParam) & 0xFFFF;
      gMouseY = (uint32_t(lParam) >> 16) & 0xFFFF;
      return 0;
    // One bit per button: left 1, right 2, middle 4. Left and middle held together read 5, and
    // letting go of left leaves 4.
    case WM_LBUTTONDOWN: gMouseButtons |= 1; return 0;
    case WM_LBUTTONUP: gMouseButtons &= ~1u; return 0;
    case WM_RBUTTONDOWN: gMouseButtons |= 2; return 0;
    case WM_RBUTTONUP: gMouseButtons &= ~2u; return 0;
    case WM_MBUTTONDOWN: gMouseButtons |= 4; return 0;
    case WM_MBUTTONUP: gMouseButtons &= ~4u; return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

HWND pc_create_window(HINSTANCE instance) {
  WNDCLASS cls;
  cls.style = 0;
  cls.proc = pc_window_proc;
  cls.instance = instance;
  cls.className = kPcWindowClassName;
  RegisterClass(&cls);
  // A borderless window from the top left corner over the whole screen.
  gMainWindow = CreateWindowEx(0, kPcWindowClassName, kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                               GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
  return gMainWindow;
}

void pc_pump_messages() {
  MSG msg;
  // Only the game window's messages, as the loop expects; once it is gone, whatever is left.
  while (PeekMessage(&msg, gMainWindow, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    // This can run pc_window_proc and clear gMainWindow, which the loop condition reads afresh on
    // each turn.
    DispatchMessage(&msg);
  }
}

uint32_t pc_get_mouse_buttons() { return gMouseButtons; }

void pc_get_mouse_pos(uint32_t* x, uint32_t* y) {
  if (x) *x = gMouseX;
  if (y) *y = gMouseY;
}

uint32_t pc_get_mouse_move_frame() { return gMouseMoveFrame; }

void pc_screenshot_key(const uint8_t* keyState) {
  if (!keyState) return;
  // Bit 0x80 marks a key that is down. Only the change from up to down saves, so holding the key
  // gives one picture, and the first call merely records the state.
  if (gPrevKeysTaken && (keyState[kPrintScreenKey] & 0x80) && !(gPrevKeys[kPrintScreenKey] & 0x80))
    pc_save_screenshot();
  std::memcpy(gPrevKeys, keyState, sizeof gPrevKeys);
  gPrevKeysTaken = true;
}

void pc_save_named_screenshot(const char* fileName) {
  if (!gScreenshotWriter || !fileName) return;
  gScreenshotWriter(fileName);
  OutputDebugString("Saved Screenshot: ");
  OutputDebugString(fileName);
  OutputDebugString("\n");
}

void pc_save_screenshot() {
  char name[32];
  // Counted before the name is made, so the first is "Screen001.bmp"; the number advances even
  // without a writer.
  ++gScreenshotNumber;
  std::snprintf(name, sizeof name, "Screen%03i.bmp", int(gScreenshotNumber));
  if (!gScreenshotWriter) return;  // nothing draws yet, so there is nothing to save
  gScreenshotWriter(name);
  OutputDebugString("Saved Screenshot: ");
  OutputDebugString(name);
  OutputDebugString("\n");
}
