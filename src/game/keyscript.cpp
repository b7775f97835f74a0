/*
 * Parses a text of timed key, pad and shot rows into one list sorted by frame, then plays it
 * through the pass hooks of the main loop. Two cursors walk that list separately: one posts input
 * when a pass begins, the other takes screenshots once the pass has drawn. The clock half replaces
 * the host's time source so that each pass starts from a time worked out from the frame count. The
 * trace half compares the current state with what it last logged and prints the changes. Script
 * and trace share one pair of hooks, so either can be installed first.
 */
#include "game/keyscript.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_main.h"
#include "frontend/fe_screen.h"
#include "frontend/frontend.h"
#include "frontend/hud.h"
#include "frontend/savepoint.h"
#include "frontend/vyx/fe_controls.h"
#include "game/game.h"
#include "game/mainloop.h"
#include "host/dinput8.h"
#include "host/hostkeys.h"
#include "host/win32.h"
#include "level/mission.h"

namespace {
// The file buffer and the parser's input are both cut to this size, so a longer script loses its
// tail, perhaps in the middle of a line.
constexpr size_t kMaxScript = 1u << 20;
constexpr uint32_t kMaxFrame = 100000000u;

void logLine(int line, const char* what) {
  char text[160];
  std::snprintf(text, sizeof text, "keys: line %d: %s\n", line, what);
  OutputDebugString(text);
}

// The name becomes a file name with ".bmp" added, so dots, slashes and blanks are refused.
bool shotName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

// Splits a line into at most five blank-separated words; false for more.
bool words(const std::string& line, std::vector<std::string>* out) {
  out->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    // Tested before the push, so a sixth word fails the line while blanks after the fifth do not.
    // The words found so far stay in out, and the caller has to look at the result first.
    if (out->size() == 5) return false;
    out->push_back(line.substr(i, j - i));
    i = j;
  }
  return true;
}

// A decimal number in lo..hi, with a '-' for a negative one; into a long or an unsigned word.
bool padNumber(const std::string& word, long lo, long hi, long* out, uint32_t* outWord) {
  const bool negative = !word.empty() && word[0] == '-';
  const size_t digits = word.size() - (negative ? 1 : 0);
  // A lone "-" has no digits and is refused. Six digits at most keep the sum far inside a long.
  if (digits == 0 || digits > 6) return false;
  long n = 0;
  for (size_t i = negative ? 1 : 0; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    n = n * 10 + (word[i] - '0');
  }
  if (negative) n = -n;
  if (n < lo || n > hi) return false;
  if (out) *out = n;
  // Only the button mask asks for this form, with a lower bound of 0, so no negative number gets
  // as far as the conversion.
  if (outWord) *outWord = uint32_t(n);
  return true;
}

bool frameNumber(const std::string& word, uint32_t* out) {
  // Nine digits give at most 999999999, which fits in 32 bits, so the sum cannot wrap before it is
  // compared with kMaxFrame.
  if (word.empty() || word.size() > 9) return false;
  uint32_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint32_t(c - '0');
  }
  if (n > kMaxFrame) return false;
  *out = n;
  return true;
}
}  // namespace

bool keyScriptParse(const char* text, size_t size, KEY_SCRIPT* out) {
  if (!out) return false;
  // Emptied before the text is looked at, so a failed parse leaves no old events behind. The pad
  // fields are not touched here.
  out->events.clear();
  out->nextKey = out->nextShot = 0;
  if (!text) return false;
  size = std::min(size, kMaxScript);
  int lineNumber = 0;
  std::vector<std::string> w;
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    // Steps over the newline. After a last line without one this is size + 1, which still ends the
    // loop.
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The key name is later handed on as a C string, which would end silently at an embedded zero
    // byte.
    if (line.find('\0') != std::string::npos) {
      logLine(lineNumber, "not text");
      continue;
    }
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    KEY_SCRIPT_EVENT e;
    const bool split = words(line, &w);
    // Only a five-word row counts as a pad row. "10 pad down" has three words and is looked up as
    // a key named "pad".
    const bool padRow = split && w.size() == 5 && w[1] == "pad";
    if (!split || (!padRow && w.size() != 3)) {
      logLine(lineNumber,
              "wants a frame, a key and down or up, a frame, shot and a name, or a frame, pad, buttons, x and y");
      continue;
    }
    if (!frameNumber(w[0], &e.frame)) {
      logLine(lineNumber, "the frame is not a number of frames");
      continue;
    }
    if (padRow) {
      long x = 0, y = 0;
      if (!padNumber(w[2], 0, 0xFFFF, nullptr, &e.buttons) || !padNumber(w[3], -32767, 32767, &x, nullptr) ||
          !padNumber(w[4], -32767, 32767, &y, nullptr)) {
        logLine(lineNumber, "a pad row is buttons 0..65535 and a stick's x and y in -32767..32767");
        continue;
      }
      e.kind = KEY_SCRIPT_PAD;
      e.stickX = int16_t(x), e.stickY = int16_t(y);
    } else if (w[1] == "shot") {
      if (!shotName(w[2])) {
        logLine(lineNumber, "a shot's name has letters, digits, '-' and '_' only");
        continue;
      }
      e.kind = KEY_SCRIPT_SHOT;
      e.name = w[2];
    } else {
      e.scancode = host_scancode_from_name(w[1].c_str());
      if (e.scancode < 0) {
        logLine(lineNumber, "no key has this name");
        continue;
      }
      if (w[2] == "down") {
        e.kind = KEY_SCRIPT_DOWN;
      } else if (w[2] == "up") {
        e.kind = KEY_SCRIPT_UP;
      } else {
        logLine(lineNumber, "a key goes down or up");
        continue;
      }
    }
    out->events.push_back(std::move(e));
  }
  // The sort must be stable: "10 A down" followed by "10 A up" has to stay a press and then a
  // release. Both cursors also rely on the frame order to stop at the first event that is not yet
  // due.
  std::stable_sort(out->events.begin(), out->events.end(),
                   [](const KEY_SCRIPT_EVENT& a, const KEY_SCRIPT_EVENT& b) { return a.frame < b.frame; });
  return !out->events.empty();
}

bool keyScriptLoad(const char* path, KEY_SCRIPT* out) {
  if (!path || !out) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "keys: cannot read %s\n", path);
    return false;
  }
  std::string text(kMaxScript, '\0');
  // Read in binary, so line ends arrive as stored and the parser strips the '\r'. Only the bytes
  // read are passed on, not the zero filling after them.
  const size_t got = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  return keyScriptParse(text.data(), got, out);
}

void keyScriptPostKeys(KEY_SCRIPT* script, uint32_t framesDrawn) {
  if (!script) return;
  // Stops at the first event of a later frame. The cursor moves past shots too, which belong to
  // keyScriptTakeShots, and a second call with the same frame count posts nothing again.
  for (; script->nextKey < script->events.size() && script->events[script->nextKey].frame <= framesDrawn;
       ++script->nextKey) {
    const KEY_SCRIPT_EVENT& e = script->events[script->nextKey];
    if (e.kind == KEY_SCRIPT_PAD) {
      // Without a controller the row is dropped; continue still advances the cursor, so the keys
      // after it are played.
      if (script->pad < 0) continue;
      // Sends only the buttons that differ from the last row. With 5 held (buttons 0 and 2), a row
      // of 6 (buttons 1 and 2) differs in mask 3: button 0 goes up, button 1 goes down and button
      // 2 is left alone.
      for (int b = 0; b < 16; ++b)
        if (((script->padButtons ^ e.buttons) >> b) & 1) dinput_test_set_button(script->pad, b, (e.buttons >> b) & 1);
      if (e.stickX != script->padX) dinput_test_set_axis(script->pad, 0, e.stickX);
      if (e.stickY != script->padY) dinput_test_set_axis(script->pad, 1, e.stickY);
      script->padButtons = e.buttons, script->padX = e.stickX, script->padY = e.stickY;
    } else if (e.kind != KEY_SCRIPT_SHOT) {
      host_post_key(e.scancode, e.kind == KEY_SCRIPT_DOWN);
    }
  }
}

bool keyScriptHasPad(const KEY_SCRIPT* script) {
  if (!script) return false;
  for (const KEY_SCRIPT_EVENT& e : script->events)
    if (e.kind == KEY_SCRIPT_PAD) return true;
  return false;
}

bool keyScriptAttachPad(KEY_SCRIPT* script) {
  if (!script) return false;
  // A controller already attached is kept. The remembered state starts as no buttons and a centred
  // stick, because rows are sent as differences from it.
  if (script->pad < 0) script->pad = dinput_test_attach_controller("Recorded Pad", 0, 0, false);
  script->padButtons = 0;
  script->padX = script->padY = 0;
  return script->pad >= 0;
}

void keyScriptDetachPad(KEY_SCRIPT* script) {
  if (!script || script->pad < 0) return;
  dinput_test_detach_controller(script->pad);
  // With -1 later pad rows are skipped, and a new attach can take place.
  script->pad = -1;
}

void keyScriptTakeShots(KEY_SCRIPT* script, uint32_t framesDrawn, bool shotsOn) {
  if (!script) return;
  for (; script->nextShot < script->events.size() && script->events[script->nextShot].frame <= framesDrawn;
       ++script->nextShot) {
    const KEY_SCRIPT_EVENT& e = script->events[script->nextShot];
    // A shot is taken only on its exact frame. The end hook's count is at least 1, so a shot at
    // frame 0 is passed over. With shots off the cursor advances all the same.
    if (e.kind == KEY_SCRIPT_SHOT && e.frame == framesDrawn && shotsOn)
      pc_save_named_screenshot((e.name + ".bmp").c_str());
  }
}

namespace {
KEY_SCRIPT* gRunScript = nullptr;
bool gRunShots = false;
bool gTraceOn = false;

uint32_t gTraceFrame = 0;

// A pass that ends without drawing is followed by one with the same framesDrawn. The script's
// cursor and the clock's forward-only rule make that repeat harmless.
void passBegin(uint32_t framesDrawn) {
  gTraceFrame = framesDrawn + 1;  // the frame this pass draws
  frameClockBeginPass(framesDrawn);
  if (gRunScript) keyScriptPostKeys(gRunScript, framesDrawn);
}
void passEnd(uint32_t framesDrawn) {
  if (gRunScript) keyScriptTakeShots(gRunScript, framesDrawn, gRunShots);
  if (gTraceOn) runTracePass(framesDrawn);
}
}  // namespace

void keyScriptRun(KEY_SCRIPT* script, bool shotsOn) {
  if (keyScriptHasPad(script) && !keyScriptAttachPad(script))
    OutputDebugString("keys: the recorded pad could not be attached; its rows are not played\n");
  // Only the pointer is kept, so the script must outlive the frame loop's use of it.
  gRunScript = script;
  gRunShots = shotsOn;
  frameClockInstall();
  mainSetPassHooks(passBegin, passEnd);
}

// ---- the frame clock ----
namespace {
constexpr uint64_t kReadingNs = 1000000ull;
constexpr uint64_t kStartNs = 1000ull * 1000000ull;  // a second in, as a machine just started
std::atomic<uint64_t> gClockNs{kStartNs};
std::atomic<bool> gClockFramed{false};
uint64_t gClockBase = 0;
std::thread::id gClockThread;
std::chrono::steady_clock::time_point gClockStart;
bool gClockOn = false;

uint64_t readFrameClock() {
  // Until the frame loop runs (the legal screen, the start-up movies) the clock keeps real time.
  if (!gClockFramed.load())
    return kStartNs + uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - gClockStart).count());
  if (std::this_thread::get_id() != gClockThread) return gClockNs.load();
  // Returns the value before the step, so two readings in a row on the main thread are one
  // millisecond apart.
  return gClockNs.fetch_add(kReadingNs);
}
}  // namespace

void frameClockInstall() {
  // Must run on the frame loop's thread, since only the readings of the thread recorded here
  // advance the clock.
  gClockThread = std::this_thread::get_id();
  gClockStart = std::chrono::steady_clock::now();
  gClockFramed = false;
  gClockOn = true;
  // Installed last, once the thread and the start time that readFrameClock uses are set.
  host_set_clock(readFrameClock);
}

void frameClockBeginPass(uint32_t framesDrawn) {
  if (!gClockOn) return;
  if (!gClockFramed.load()) {
    // The loop's frames count from the second boundary at least a second after the start-up's
    // time, so the first frame's time is always the frame timer's longest.
    const uint64_t now = readFrameClock();
    // A reading of 7.3 s gives a base of 9 s; the gap is always more than one second and at most
    // two.
    gClockBase = (now / 1000000000ull + 2) * 1000000000ull;
    gClockNs = gClockBase;
    // Set after gClockNs, so a thread that sees the flag also finds the new base time there.
    gClockFramed = true;
  }
  // Multiplying before dividing keeps rounding from adding up: frame 1 is due 16666666 ns after
  // the base and frame 3 exactly 50000000 ns. Even the largest 32-bit frame count fits in the
  // 64-bit product.
  const uint64_t due = gClockBase + uint64_t(framesDrawn) * 1000000000ull / 60;
  // The clock never goes back. After more than 16 readings in one pass it is already past the next
  // due time and stays there until the frames catch up.
  if (gClockNs.load() < due) gClockNs = due;
}

// ---- the run trace ----
namespace {
const MAIN_HANDLER* gTracedHandler = nullptr;
const FE_SCREEN* gTracedScreen = nullptr;
// A start value other than the door's state makes the first traced pass log that state.
int32_t gTracedDoor = -2;
bool gTracedEnd = false;

const char* handlerName(const MAIN_HANDLER* h) {
  if (!h) return "none";
  if (h == &gGameHandler) return "game";
  if (h == &gFrontEndHandler) return "front end";
  if (h == &gSavePointHandler) return "save point";
  if (h == &gPauseMenu1Handler) return "pause";
  if (h == &gPauseMenu2Handler) return "game over";
  if (h == &gDialogueBoxHandler) return "message box";
  if (h == &gStrikeHandler) return "strike screen";
  return "other";
}

void traceLine(const char* what, const char* value) {
  char text[200];
  std::snprintf(text, sizeof text, "trace: %u %s %s\n", unsigned(gTraceFrame), what, value);
  OutputDebugString(text);
}

void traceSound(const char* name) { traceLine("sound", name ? name : "?"); }
}  // namespace

void runTraceInstall() {
  gTraceOn = true;
  gFeSoundTraceHook = traceSound;
  // With a script running the hooks are already in place, and passEnd picks up the trace through
  // gTraceOn.
  if (!gRunScript) mainSetPassHooks(passBegin, passEnd);
}

void runTracePass(uint32_t framesDrawn) {
  gTraceFrame = framesDrawn;
  const MAIN_HANDLER* h = mainCurrentHandler();
  if (h != gTracedHandler) {
    gTracedHandler = h;
    traceLine("handler", handlerName(h));
  }
  // The front end's screens show only while the title screen's door is open on them (state 6).
  const int32_t door = FE_FRONTDOOR_GetState();
  const FE_SCREEN* s = h == &gFrontEndHandler && door == 6 ? gCurrentScreen : nullptr;
  // Leaving the screens stores null without a line, so coming back to the same screen is logged
  // again.
  if (s != gTracedScreen) {
    gTracedScreen = s;
    if (s) {
      char text[96];
      const int32_t title = FE_SCREEN_GetTitle(s);
      std::snprintf(text, sizeof text, "%d \"%s\"", int(title), fe_controls::uiText(title));
      traceLine("screen", text);
    }
  }
  if (door != gTracedDoor) {
    gTracedDoor = door;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(door));
    traceLine("door", text);
  }
  // The level's end, once each time it comes: 1 "Mission Complete".
  const bool ended = (gGameFlags & GAME_FLAG_MISSION_END) != 0;
  if (ended && !gTracedEnd) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(Mission_EndResult()));
    traceLine("mission result", text);
  }
  // Stored on every traced pass, so the result is logged again only after the flag has been
  // cleared and set anew.
  gTracedEnd = ended;
}
