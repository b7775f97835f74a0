// Window, message queue and pump over SDL2. Main thread only.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "host/win32.h"
#include "host/hostkeys.h"

// Offers a Win32-style window and message interface on top of SDL2. RegisterClass must come first,
// because CreateWindowEx takes the window procedure from the registered class. SDL input reaches
// the shared queue through PeekMessage, which drains SDL's events and a pending quit signal before
// it looks for a match; DispatchMessage then hands the message to the window's procedure. A
// HostWindow is held by raw pointer in the map, the queue and the focus variables until
// DestroyWindow removes it from them and frees it.
struct HostWindow {
  SDL_Window* sdl = nullptr;
  WNDPROC proc = nullptr;
  uint32_t sdlId = 0;
  bool destroyed = false;
};

namespace {
std::map<std::string, WNDCLASS> gClasses;
std::map<uint32_t, HostWindow*> gWindows;  // by SDL window id
std::deque<MSG> gQueue;
HWND gFocus = nullptr;
HWND gActive = nullptr;
int gCursorCount = 0;
HostEventWatcher gWatcher = nullptr;
void* gWatcherUser = nullptr;
// Written by a signal handler, hence the volatile sig_atomic_t. The handler does nothing else;
// gatherEvents does the window work later, outside signal context.
volatile std::sig_atomic_t gQuitSignal = 0;
bool gSignalsInstalled = false;

void onQuitSignal(int) { gQuitSignal = 1; }

// Sanitized builds: the software GL driver keeps some memory for the whole process and is
// unloaded before the leak check runs, which then cannot tell whose memory it was. Pinning the
// driver keeps its name on those blocks so the suppression list can name it.
void pinGlDriver() {
#if defined(__SANITIZE_ADDRESS__)
  const char* paths[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                         "/usr/lib/dri/swrast_dri.so"};
  // dlopen returns null for a path that does not load, and the next one is tried. RTLD_NODELETE
  // keeps the driver mapped for good, so the handle need not be stored.
  for (const char* p : paths)
    if (dlopen(p, RTLD_LAZY | RTLD_NODELETE)) break;
#endif
}

bool startVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  pinGlDriver();
  // SDL reads this hint while it starts, so it has to be set first. Without it SDL may install its
  // own SIGINT and SIGTERM handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "host: SDL video start failed: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

// The map is ordered by SDL id, so this is the registered window with the lowest id.
HWND firstWindow() { return gWindows.empty() ? nullptr : gWindows.begin()->second; }

// An id that belongs to no registered window falls back to the first one; the result is null only
// when there are no windows.
HWND windowFor(uint32_t sdlId) {
  auto it = gWindows.find(sdlId);
  return it == gWindows.end() ? firstWindow() : it->second;
}

// Dropping a null window here lets callers pass on the result of firstWindow or windowFor
// unchecked.
void post(HWND w, uint32_t m, WPARAM wp, LPARAM lp) {
  if (w) gQueue.push_back(MSG{w, m, wp, lp});
}

// x goes in the low 16 bits and y in the high 16. The uint16_t casts stop a negative x from
// spilling into y: x = -1, y = 5 gives 0x0005FFFF.
LPARAM packPoint(int x, int y) { return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

// Turns one SDL event into the messages it means.
void translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      post(firstWindow(), WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT: {
      HWND w = windowFor(e.window.windowID);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: post(w, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: post(w, WM_ACTIVATEAPP, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (gFocus == w) gFocus = nullptr;
          post(w, WM_ACTIVATEAPP, 0, 0);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL sends SIZE_CHANGED for resizes made by the program as well as by the user, so
          // MoveWindow also leads to a WM_SIZE.
          post(w, WM_SIZE, 0, packPoint(e.window.data1, e.window.data2));
          break;
        default: break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // wParam carries the SDL scancode, not a Windows virtual key code, and lParam is just 1 for
      // an auto-repeat and 0 otherwise.
      post(windowFor(e.key.windowID), e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, WPARAM(e.key.keysym.scancode),
           e.key.repeat ? 1 : 0);
      break;
    case SDL_MOUSEMOTION:
      post(windowFor(e.motion.windowID), WM_MOUSEMOVE, 0, packPoint(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Stays 0 for buttons other than left, right and middle, and such events post nothing.
      uint32_t m = 0;
      if (e.button.button == SDL_BUTTON_LEFT) m = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (e.button.button == SDL_BUTTON_RIGHT) m = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (e.button.button == SDL_BUTTON_MIDDLE) m = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      if (m) post(windowFor(e.button.windowID), m, 0, packPoint(e.button.x, e.button.y));
      break;
    }
    default: break;
  }
}

void gatherEvents() {
  if (gQuitSignal) {
    gQuitSignal = 0;
    post(firstWindow(), WM_CLOSE, 0, 0);
  }
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The watcher sees the raw event before translation, including those that translate ignores.
    if (gWatcher) gWatcher(e, gWatcherUser);
    translate(e);
  }
}

// A null window accepts messages for any window, and first and last both 0 switch the range test
// off. Otherwise the range includes both ends.
bool matches(const MSG& m, HWND w, uint32_t first, uint32_t last) {
  if (w && m.window != w) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}
}  // namespace

int host_scancode_from_name(const char* name) {
  if (!name || !name[0]) return -1;
  const SDL_Scancode code = SDL_GetScancodeFromName(name);
  return code == SDL_SCANCODE_UNKNOWN ? -1 : int(code);
}

// Pushes a made-up key event into SDL's own queue instead of posting a message, so the watcher and
// translate handle it like a real key at the next PeekMessage.
void host_post_key(int scancode, bool down) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES || !SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_Scancode(scancode);
  if (HWND w = gFocus ? gFocus : firstWindow()) e.key.windowID = w->sdlId;
  SDL_PushEvent(&e);
}

void host_install_quit_signals() {
  if (gSignalsInstalled) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  gSignalsInstalled = true;
}
bool host_quit_signal_pending() { return gQuitSignal != 0; }
void host_clear_quit_signal() { gQuitSignal = 0; }

bool RegisterClass(const WNDCLASS* cls) {
  if (!cls || !cls->className || !cls->proc) return false;
  // Stores a copy, and registering a name again replaces it. Existing windows are unaffected,
  // since CreateWindowEx copied the procedure into them.
  gClasses[cls->className] = *cls;
  return true;
}

bool UnregisterClass(const char* className, HINSTANCE) {
  return className && gClasses.erase(className) > 0;
}

HWND CreateWindowEx(uint32_t, const char* className, const char* title, uint32_t style, int x, int y, int width,
                    int height, HWND, void*, HINSTANCE, void*) {
  if (!className) return nullptr;
  auto cls = gClasses.find(className);
  if (cls == gClasses.end()) return nullptr;
  host_install_quit_signals();
  if (!startVideo()) return nullptr;
  uint32_t flags = SDL_WINDOW_OPENGL;
  if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
  if (!(style & WS_VISIBLE)) flags |= SDL_WINDOW_HIDDEN;
  if (width <= 0) width = 640;
  if (height <= 0) height = 480;
  SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
  if (!sdl) {
    std::fprintf(stderr, "host: SDL window creation failed: %s\n", SDL_GetError());
    return nullptr;
  }
  auto* w = new HostWindow;
  w->sdl = sdl;
  w->proc = cls->second.proc;
  w->sdlId = SDL_GetWindowID(sdl);
  // Registered before WM_CREATE is sent, so the procedure can already be found as a target while
  // it handles that message.
  gWindows[w->sdlId] = w;
  w->proc(w, WM_CREATE, 0, 0);
  return w;
}

bool DestroyWindow(HWND window) {
  if (!window || window->destroyed) return false;
  // Set before WM_DESTROY goes out, so a DestroyWindow call from inside the procedure returns
  // false instead of freeing the window twice.
  window->destroyed = true;
  if (window->proc) window->proc(window, WM_DESTROY, 0, 0);
  gWindows.erase(window->sdlId);
  // Queued messages hold the raw pointer that is about to be deleted. Purging after the WM_DESTROY
  // call also catches whatever the procedure posted while handling it.
  for (auto it = gQueue.begin(); it != gQueue.end();) it = it->window == window ? gQueue.erase(it) : it + 1;
  if (gFocus == window) gFocus = nullptr;
  if (gActive == window) gActive = nullptr;
  SDL_DestroyWindow(window->sdl);
  delete window;
  return true;
}

bool ShowWindow(HWND window, int) {
  if (!window) return false;
  SDL_ShowWindow(window->sdl);
  return true;
}
bool MoveWindow(HWND window, int x, int y, int width, int height, bool) {
  if (!window || width <= 0 || height <= 0) return false;
  SDL_SetWindowPosition(window->sdl, x, y);
  SDL_SetWindowSize(window->sdl, width, height);
  return true;
}
bool UpdateWindow(HWND window) { return window != nullptr; }

bool host_window_size(HWND window, int* width, int* height) {
  if (!window) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(window->sdl, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

HWND SetFocus(HWND window) {
  HWND previous = gFocus;
  gFocus = window;
  if (window) SDL_RaiseWindow(window->sdl);
  return previous;
}
HWND GetFocus() { return gFocus; }
HWND SetActiveWindow(HWND window) {
  HWND previous = gActive;
  gActive = window;
  return previous;
}
bool SetForegroundWindow(HWND window) {
  if (!window) return false;
  SDL_RaiseWindow(window->sdl);
  return true;
}

int ShowCursor(bool show) {
  // The cursor shows while the count is 0 or more, so hides and shows must balance: two hides give
  // -2, one show gives -1 and it stays hidden, the next gives 0 and it appears.
  gCursorCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(gCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return gCursorCount;
}
void* SetCursor(void*) { return nullptr; }

int GetSystemMetrics(int index) {
  // Starts video itself, so the screen size can be asked for before any window exists.
  if (!startVideo()) return index == SM_CXSCREEN ? 640 : 480;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return index == SM_CXSCREEN ? 640 : 480;
  return index == SM_CXSCREEN ? mode.w : index == SM_CYSCREEN ? mode.h : 0;
}

bool PeekMessage(MSG* msg, HWND window, uint32_t first, uint32_t last, uint32_t remove) {
  gatherEvents();
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
    if (!matches(*it, window, first, last)) continue;
    if (msg) *msg = *it;
    // Erasing invalidates the iterator, which is fine only because the function returns at once.
    // Messages skipped by the filter keep their place in the queue.
    if (remove & PM_REMOVE) gQueue.erase(it);
    return true;
  }
  return false;
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->window || msg->window->destroyed || !msg->window->proc) return 0;
  return msg->window->proc(msg->window, msg->message, msg->wParam, msg->lParam);
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!window) return false;
  post(window, message, wParam, lParam);
  return true;
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM, LPARAM) {
  // Closing by default destroys the window, which sends WM_DESTROY through its procedure before
  // this returns; the pointer is dead afterwards.
  if (message == WM_CLOSE && window) DestroyWindow(window);
  return 0;
}

// Gives null from the moment destruction begins, so also during WM_DESTROY, although the SDL
// window still exists then.
SDL_Window* host_sdl_window(HWND window) { return window && !window->destroyed ? window->sdl : nullptr; }

void host_set_event_watcher(HostEventWatcher watcher, void* user) {
  gWatcher = watcher;
  gWatcherUser = user;
}
