#pragma once
// The small part of the desktop system interface that the game calls, over SDL2 and POSIX.
// Names follow what the game code calls; types and constant values are our own. Where a
// stand-in behaves differently from the call it replaces, its comment says so.
// Only src/host/ includes SDL: game code sees SDL_Window through the forward declaration.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
union SDL_Event;

// ---- handles and messages ----

struct HostWindow;
struct HostThread;
using HWND = HostWindow*;
using HINSTANCE = void*;
using HANDLE = HostThread*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Message numbers (our own values). WM_KEYDOWN/WM_KEYUP carry the SDL scancode in wParam and
// 1 in lParam for a key repeat. WM_MOUSEMOVE carries x in the low and y in the high 16 bits of
// lParam, as unsigned halves. WM_ACTIVATEAPP carries 1 (gained) or 0 (lost) in wParam.
enum : uint32_t {
  WM_NULL = 0,
  WM_CREATE,
  WM_DESTROY,
  WM_CLOSE,
  WM_QUIT,
  WM_SIZE,
  WM_ACTIVATEAPP,
  WM_KEYDOWN,
  WM_KEYUP,
  WM_MOUSEMOVE,
  WM_LBUTTONDOWN,
  WM_LBUTTONUP,
  WM_RBUTTONDOWN,
  WM_RBUTTONUP,
  WM_MBUTTONDOWN,
  WM_MBUTTONUP,
};

struct MSG {
  HWND window = nullptr;
  uint32_t message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct WNDCLASS {
  uint32_t style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  const char* className = nullptr;
};

enum : uint32_t { WS_POPUP = 1u << 0, WS_VISIBLE = 1u << 1 };
enum : int { SW_SHOWDEFAULT = 10, SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
enum : uint32_t { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// ---- window and message pump (main thread only) ----

// Registers a class by name; CreateWindowEx finds it. Returns false for a null name or proc.
bool RegisterClass(const WNDCLASS* cls);
bool UnregisterClass(const char* className, HINSTANCE instance);
// Creates an SDL window (always SDL_WINDOW_OPENGL, so the graphics stand-in can make a GL
// context on it; WS_POPUP makes it borderless). Starts SDL video on first use. Returns null
// when the class is unknown or SDL cannot make the window. Sends WM_CREATE to the class proc.
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y,
                    int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window procedure, then destroys the SDL window.
bool DestroyWindow(HWND window);
bool ShowWindow(HWND window, int show);
// Places the window at (x, y) on the desktop with that size (the window has no frame, so the
// size is its client area's); repaint is ignored. False for a null window or an empty size.
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
bool UpdateWindow(HWND window);
HWND SetFocus(HWND window);  // returns the previous focus
HWND GetFocus();
HWND SetActiveWindow(HWND window);
bool SetForegroundWindow(HWND window);
int ShowCursor(bool show);   // returns the display count, like the call it replaces
void* SetCursor(void* cursor);
int GetSystemMetrics(int index);  // SM_CXSCREEN / SM_CYSCREEN: the primary display's size

// Takes the next message for the window (or any window when null) without waiting; translates
// waiting SDL events into messages first. SIGINT and SIGTERM arrive as WM_CLOSE, as does the
// window manager's close request. Returns false when nothing is waiting.
bool PeekMessage(MSG* msg, HWND window, uint32_t first, uint32_t last, uint32_t remove);
bool TranslateMessage(const MSG* msg);  // no character messages: returns false
LRESULT DispatchMessage(const MSG* msg);
// Queues a message for the window; PeekMessage returns queued messages before new SDL events.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Default handling: WM_CLOSE destroys the window; everything else returns 0.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// The SDL window behind a handle (null for a null or destroyed handle).
SDL_Window* host_sdl_window(HWND window);
// The window's client size in pixels; false for a null window.
bool host_window_size(HWND window, int* width, int* height);
// The input stand-in sees every SDL event the pump takes off SDL's queue. One watcher; null
// removes it.
using HostEventWatcher = void (*)(const SDL_Event& event, void* user);
void host_set_event_watcher(HostEventWatcher watcher, void* user);
// Installs the SIGINT/SIGTERM handlers that turn those signals into a close request
// (CreateWindowEx does it too). Safe to call more than once.
void host_install_quit_signals();
// True once SIGINT or SIGTERM arrived (tests clear it with host_clear_quit_signal).
bool host_quit_signal_pending();
void host_clear_quit_signal();

// ---- message boxes and debugger output ----

enum : uint32_t { MB_OK = 0, MB_ICONHAND = 0x10, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40 };
// Writes "caption: text" to standard error and appends it to "d3d.log" in the working
// directory; shows a real dialog only when a display driver other than offscreen/dummy runs.
// Returns 1 (the OK button).
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type);
// Debugger output: the text goes to standard error as it is.
void OutputDebugString(const char* text);
// Appends text to "d3d.log" in the working directory (the graphics log), creating it.
void host_log_append(const char* text);

// ---- timers ----

// Milliseconds since the host started (wraps at 2^32 like the call it replaces).
uint32_t GetTickCount();
bool QueryPerformanceCounter(int64_t* count);
bool QueryPerformanceFrequency(int64_t* frequency);  // counts per second (1e9)
void Sleep(uint32_t milliseconds);
// The processor's time-stamp counter (a nanosecond clock where the processor has none).
uint64_t host_read_tsc();
// Tests replace the clock behind GetTickCount and QueryPerformanceCounter (milliseconds and
// nanoseconds from the same source); null restores the real clock. A replacement must move on
// by itself when code waits on it.
using HostClock = uint64_t (*)();  // nanoseconds
void host_set_clock(HostClock clock);

// ---- threads and critical sections ----

using ThreadStart = uint32_t (*)(void* argument);
enum : int { THREAD_PRIORITY_NORMAL = 0, THREAD_PRIORITY_HIGHEST = 2 };
// Starts a thread at once. The id written is a small process-unique number.
HANDLE CreateThread(ThreadStart start, void* argument, uint32_t* id);
// The handle of the calling thread (a pseudo-handle: every call on one thread gives the same).
HANDLE GetCurrentThread();
// Priorities are kept and reported but have no effect on scheduling.
bool SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Differs: a thread cannot be killed. This asks it to stop (host_thread_stop_requested turns
// true inside it) and waits for its function to return; a thread function that loops forever
// must poll host_thread_stop_requested.
bool TerminateThread(HANDLE thread, uint32_t exitCode);
bool host_thread_stop_requested();
// Waits for the thread to end and frees the handle (pseudo-handles are ignored).
bool CloseHandle(HANDLE thread);

// A critical section: recursive, like the one it replaces.
struct CRITICAL_SECTION {
  std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
bool TryEnterCriticalSection(CRITICAL_SECTION* section);

// ---- process, files and disk ----

// The command line of the process: the arguments joined by single blanks (no quoting).
// Tests set their own with host_set_command_line.
const char* GetCommandLine();
void host_set_command_line(int argc, const char* const* argv);
void host_set_command_line_text(const char* text);
// Writes the working directory into buffer (NUL-terminated, cut to size); returns its length.
uint32_t GetCurrentDirectory(uint32_t size, char* buffer);
// Free space of the file system holding the path (64-bit, statvfs). A drive-letter path maps
// as host_map_path does. Any pointer may be null. False when the path cannot be queried.
bool GetDiskFreeSpaceEx(const char* path, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree);
// The one place a path from the game becomes a path on disk: backslashes become slashes, a
// leading drive letter ("u:\") means the working directory, and each segment that is missing
// under its exact name is matched without regard to case against the directory's entries.
// Segments that match nothing are kept as given (so a file about to be created keeps its name).
std::string host_map_path(const char* gamePath);

// Directory search. FindFirstFile takes a game path whose last segment is a pattern of '*' and
// '?' (matched without regard to case) and gives the first regular file it matches; null when
// none does. Differs: the names come in sorted order, and the handle is a pointer, not a number.
struct WIN32_FIND_DATA {
  char cFileName[260];
};
struct HostFind;
HostFind* FindFirstFile(const char* pattern, WIN32_FIND_DATA* data);
bool FindNextFile(HostFind* find, WIN32_FIND_DATA* data);
bool FindClose(HostFind* find);
// Makes one directory at the mapped path; false when it cannot be made or is there already.
bool CreateDirectory(const char* path, void* security);

// ---- the registry ----
// The game's keys live in one small text file of "Name=value" lines: $RAVVIK_REGISTRY when set
// (tests), else $XDG_CONFIG_HOME/ravvik/registry, else ~/.config/ravvik/registry. Every key
// path names that one file; opening fails when the file does not exist. Values are strings.

struct HostRegKey;
using HKEY = HostRegKey*;
extern const HKEY HKEY_LOCAL_MACHINE;
enum : uint32_t { KEY_READ = 0x20019, KEY_ALL_ACCESS = 0xF003F };
enum : uint32_t { REG_SZ = 1 };
enum : int32_t { ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_MORE_DATA = 234 };
int32_t RegOpenKeyEx(HKEY parent, const char* subKey, uint32_t options, uint32_t access, HKEY* result);
// Copies the value with its NUL into data when it fits in *size (then *size is the length with
// the NUL); ERROR_MORE_DATA when it does not fit, ERROR_FILE_NOT_FOUND when it is missing.
int32_t RegQueryValueEx(HKEY key, const char* name, uint32_t* reserved, uint32_t* type, uint8_t* data, uint32_t* size);
int32_t RegCloseKey(HKEY key);
// The file the registry reads.
std::string host_registry_path();
// The "Name=value" lines of a registry file, in file order: a line ends at a line feed (a
// carriage return before it is dropped); lines starting with '#', without '=', with an empty
// name or holding a NUL are skipped. The name runs to the first '='.
std::vector<std::pair<std::string, std::string>> host_registry_parse(const char* data, size_t size);
