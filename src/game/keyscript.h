#pragma once
// Scripted runs of the executable: a key script (RAVVIK_KEYS) whose lines post key presses and
// releases through the host's event queue at given frames, play recorded pad rows on a controller
// of their own and name screenshots, the frame clock that makes such a run repeatable, and the
// run trace (RAVVIK_TRACE) of handler, screen and door changes, front-end sounds and the
// mission's result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum KEY_SCRIPT_KIND : int32_t { KEY_SCRIPT_DOWN = 0, KEY_SCRIPT_UP = 1, KEY_SCRIPT_SHOT = 2, KEY_SCRIPT_PAD = 3 };

struct KEY_SCRIPT_EVENT {
  uint32_t frame = 0;  // frames drawn since the frame loop began
  KEY_SCRIPT_KIND kind = KEY_SCRIPT_DOWN;
  int32_t scancode = -1;  // keys
  std::string name;       // shots: the screenshot's name, without ".bmp"
  // Pad rows: from this frame on the recorded controller's buttons (SDL's game-controller
  // numbering, bit n button n) and its left stick (-32767..32767, y down) stand so.
  uint32_t buttons = 0;
  int16_t stickX = 0, stickY = 0;
};

struct KEY_SCRIPT {
  std::vector<KEY_SCRIPT_EVENT> events;  // in frame order, lines of one frame in file order
  size_t nextKey = 0;                    // the first key or pad event not yet posted
  size_t nextShot = 0;                   // the first shot not yet taken or passed over
  int32_t pad = -1;                      // the recorded controller the pad rows play on (-1: none)
  uint32_t padButtons = 0;               // the controller's state as the rows left it
  int16_t padX = 0, padY = 0;
};

// Reads the lines of a key script: "FRAME KEY down", "FRAME KEY up", "FRAME shot NAME" or
// "FRAME pad BUTTONS X Y", with blank lines and lines starting with '#' ignored. A key is a
// key's name ("Return", "Escape", "Up", "A", ...); a shot's name has letters, digits, '-' and '_'
// only; a pad row is a recorded controller's state: its buttons as a decimal mask of the 16
// buttons and its left stick's x and y (-32767..32767), as the run harness's pad tables write
// them. A line that is none of these is logged ("keys: line N: ...") and skipped. False when no
// line was usable.
bool keyScriptParse(const char* text, size_t size, KEY_SCRIPT* out);
// Reads the script from a file (at most 1 MiB); false when it cannot be read or has no usable line.
bool keyScriptLoad(const char* path, KEY_SCRIPT* out);

// A frame's keys are posted at the start of the pass that follows its drawing (all keys of
// earlier frames not yet posted go first); its shot is taken once it is drawn, so a shot sees what
// the keys of earlier frames did. A shot of a frame that was never drawn is passed over.
// The pad rows due go the same way, onto the script's recorded controller.
void keyScriptPostKeys(KEY_SCRIPT* script, uint32_t framesDrawn);
// Whether the script has pad rows; attaches the recorded controller ("Recorded Pad", a virtual
// controller the input layer opens as any other) they play on. False when it cannot be attached.
bool keyScriptHasPad(const KEY_SCRIPT* script);
bool keyScriptAttachPad(KEY_SCRIPT* script);
void keyScriptDetachPad(KEY_SCRIPT* script);
void keyScriptTakeShots(KEY_SCRIPT* script, uint32_t framesDrawn, bool shotsOn);

// Runs the script through the frame loop's pass hooks, on the frame clock; a script with pad rows
// first attaches its recorded controller.
void keyScriptRun(KEY_SCRIPT* script, bool shotsOn);

// The frame clock: GetTickCount and the performance counter stand at framesDrawn / 60 s at the
// start of each pass and move on by a millisecond at each reading on the main thread (so code
// that waits on them finishes); other threads read without moving them.
void frameClockInstall();
void frameClockBeginPass(uint32_t framesDrawn);

// The run trace: each change of the handler on top, of the front end's current screen and of
// the title screen's door state, each front-end sound, and the level's end with its result
// ("mission result 1" for "Mission Complete"), one line each ("trace: ...") on the debugger
// output.
void runTraceInstall();
void runTracePass(uint32_t framesDrawn);
