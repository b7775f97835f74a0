// The title screen: a door drawn as two models in a scene of its own, the game's logo over it
// and the small lists printed on it. A controller object in the door's scene runs the door's
// states every world frame; the front end's draw prints the logo and the list.
#include "frontend/fe_frontdoor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "frontend/fe_bars.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "frontend/fe_screen.h"
#include "frontend/frontend.h"
#include "frontend/savegame.h"
#include "frontend/savequestion.h"
#include "host/win32.h"
#include "level/mission.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "render/textids.h"
#include "render/world.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Runs the title door as a state machine, stepped by a controller object that owns the door's
// record. State 1 works the list; opening a screen passes through 2 to 6 (fade out, flicker, door
// opens, screen shown). Closing the door leads through 7 and 9 back to the list, or through 8 to
// 10, which starts play; 12 quits. Entry handlers ask for another list through push or replace,
// and the list update carries that out once the handlers have run. The low byte of the state word
// is the state, and the bits above it hold flags and the start-point page.
uint8_t gFrontDoorTitlePhase = 0;
uint8_t gFrontDoorAttractPlayed = 0;
// Read before it is set at the end of the set-up: the first set-up shows the title prompt, and
// later ones go straight to the main list.
uint8_t gFrontDoorSetupDone = 0;
// What accepting does, taken from the text under the cursor: 0 new game, 1 continue, 2 load game,
// 3 level select. Other texts leave the last value.
int32_t gFrontDoorAction = 0;
// 0 while an act is being picked, 1 while its start-point page is open, 2 when the mission is to
// be loaded at the next list update.
int32_t gFrontDoorLevelStep = 0;
uint8_t gFrontDoorQuestionOpen = 0;
uint8_t gPauseCheatsUnlocked = 0;
uint8_t gTitlePromptWaiting = 0;
// A one-time request: the next list update that is not frozen opens the bonus screen with its
// cursor on row 4, then clears it.
uint8_t gFeReturnToChallenge = 0;
// For each code, the index of the step it expects next.
int32_t gFrontDoorCodeProgress[4] = {};
float gFrontDoorFlashAlpha = 0.0f;
MAIN_HANDLER* gFeGameHandler = nullptr;

namespace {
constexpr uint32_t kStateMask = 0xFF;
constexpr int32_t kFadeFrames = 70;
constexpr float kTitleAlphaStep = 0.02f;
constexpr uint32_t kTitlePromptMs = 1500;
constexpr uint32_t kAnimOnce = 0x21;        // play once, hold the last pose
constexpr uint32_t kAnimOnceFadeIn = 0x29;  // the same, faded in
constexpr int32_t kCodeResetFrames = 100;
constexpr uint32_t kHighlight = 0x7F10607Fu;
constexpr uint32_t kNormal = 0x7F7F7F7Fu;
constexpr uint32_t kDim = 0x7F404040u;
// The door models' sounds.
const char* const kDoorOpenSound = "frontdoor_open";
const char* const kDoorCloseSound = "frontdoor_close";

FE_FRONTDOOR* gDoor = nullptr;
int32_t gDoorState = -1;  // the last state, kept when the record goes with the scene
bool gUnlocked = false;
int32_t gFadeCountdown = kFadeFrames;
float gTitleAlpha = 1.0f;
float gTitleAlphaStep = -kTitleAlphaStep;
int32_t gQuitChoice = 0;  // 0 No, 1 Yes
SAVEGAME_QUESTION gNewGameQuestion{};
uint32_t gTitleSince = 0;
bool gTitleWaiting = false;
int32_t gCodeIdleFrames = 0;
bool gReleaseScheduled = false;
bool gOpenSoundPlayed = false;
int32_t gCallingEntry = 0;  // the entry whose handler runs
// No real pointer position equals these, so the first hit test counts as a movement.
int32_t gLastMouseX = INT32_MIN, gLastMouseY = INT32_MIN;

struct FLICKER_STEP {
  float seconds;
  int32_t lit;
};
constexpr FLICKER_STEP kFlicker[] = {{0.1f, 1}, {0.1f, 0}, {0.2f, 1}, {0.3f, 0}, {0.8333333f, 1}, {0.0f, -1}};

// One row a code, one button mask a step. Any one bit of a mask satisfies its step, so the last
// step of the fourth code takes either of two buttons.
constexpr uint64_t kCodes[4][9] = {
    {0x4, 0x4, 0x40, 0x8, 0x80, 0x8, 0x40, 0x800, 0},
    {0x80, 0x8, 0x8, 0x40, 0x4, 0x40, 0x800, 0x4, 0},
    {0x40, 0x40, 0x4, 0x800, 0x8, 0x4, 0x80, 0x8, 0},
    {0x8, 0x80, 0x4, 0x40, 0x800, 0x4, 0x40, 0x8, 0x880},
};
// Must agree with the rows above: the zero that fills the ninth place of the first three codes
// matches no press, so a length of 9 there could not be completed.
constexpr int32_t kCodeLength[4] = {8, 8, 8, 9};

// Buttons that changed since the last frame and are down now. Held 0110 against previous 0010
// gives 0100, so a button kept down counts once.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }
bool acceptPressed() { return newlyPressed(FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT) != 0; }
bool backPressed() { return newlyPressed(FE_BUTTON_BACK | FE_BUTTON_BACK_ALT) != 0; }

const char* uiText(int32_t id) {
  const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
  // An id out of range, such as the -1 that ends a list, and a missing text both come back as an
  // empty string, so callers can measure and print the result unchecked.
  const char* t = id >= 0 && id < TEXT_UI_COUNT ? table[id] : nullptr;
  return t ? t : "";
}

void playSound(FE_SOUND sound) {
  if (!gMenuSoundsMuted) FE_MAIN_PlaySound(sound);
}
void playNamed(const char* name) {
  // The hook hears the name even when no script is found for it.
  if (gFeSoundTraceHook) gFeSoundTraceHook(name);
  if (SNDSCRIPT_INSTRUCTION* script = sndscript_find(name))
    sndemit_play_global_soundscript(nullptr, script, 1.0f, __FILE__, __LINE__);
}

// Without a door this answers 0, which is also the first state, so it does not tell whether a door
// exists.
uint32_t state() { return gDoor ? gDoor->state & kStateMask : 0; }
void setStateBits(uint32_t s) {
  if (!gDoor) return;
  // Just the low byte is replaced; the flags and the page numbers above it survive a change of
  // state.
  gDoor->state = (gDoor->state & ~kStateMask) | (s & kStateMask);
  gDoorState = int32_t(s & kStateMask);
}
bool flag(uint32_t f) { return gDoor && (gDoor->state & f); }
void setFlag(uint32_t f, bool on) {
  if (!gDoor) return;
  if (on)
    gDoor->state |= f;
  else
    gDoor->state &= ~f;
}
SCENE_OBJECT* darkModel() { return gFeState.doorObjects[0]; }
SCENE_OBJECT* brightModel() { return gFeState.doorObjects[1]; }

// Starts a door animation on one model and remembers it as the door's animation.
void startAnimation(SCENE_OBJECT* model, int32_t animation, uint32_t flags, const char* sound) {
  if (!gDoor) return;
  // Without a model the handle is 0 and the animation counts as finished, so the states do not
  // wait for a door that cannot be drawn.
  gDoor->animation = model ? objectStartAnimation(model, uint32_t(animation), flags) : 0;
  gDoor->animationStart = gDoor->time;
  gDoor->animationOn = model;
  playNamed(sound);
}
bool animationPlaying() {
  return gDoor && gDoor->animation && gDoor->animationOn &&
         objectIsAnimationPlaying(gDoor->animationOn, gDoor->animation);
}
bool fadeSettled() { return gDoor && std::fabs(gDoor->fade.value - gDoor->fadeTarget) <= 0.01f; }

// ---------------------------------------------------------------- the list state

FE_BASICMENU_LIST* top(const FE_BASICMENU_STATE* s) { return s->stack[s->depth]; }
int16_t entryCount(const FE_BASICMENU_LIST* list) {
  int16_t n = 0;
  while (list && list->entries && list->entries[n].text != -1 && n < 100) ++n;
  // The count stops at the entry whose text is -1 and at 100 at the latest; a missing list counts
  // as empty.
  return n;
}
void countEntries(FE_BASICMENU_STATE* s) {
  FE_BASICMENU_LIST* list = top(s);
  // The count includes hidden entries, because the cursor is an index into the whole list; the
  // visible ones are counted apart.
  s->count = entryCount(list);
  s->visible = 0;
  for (int16_t i = 0; i < s->count; ++i)
    if (!(list->entries[i].flags & FE_BASICMENU_HIDDEN)) ++s->visible;
  int32_t rows = list ? list->rows : 1;
  if (rows > s->count) rows = s->count;
  // With 6 entries in a list that allows 100 rows, rows becomes 6 and the factor 13 / 6, about
  // 2.17. An empty list gives 0 instead of a division by zero.
  s->rowFactor = rows > 0 ? 13.0f / float(rows) : 0.0f;
}
void setList(FE_BASICMENU_STATE* s, FE_BASICMENU_LIST* list, int32_t cursor) {
  // The new list becomes the bottom of the stack, so there is nothing left to go back to from it.
  s->depth = 0;
  s->stack[0] = list;
  s->cursor = int16_t(cursor);
  s->savedCursor[0] = cursor;
  s->backDisabled = s->dimMode = s->navigationDisabled = 0;
  countEntries(s);
}
// Load game, entry 0, is disabled while no save exists, so the cursor then starts on New game,
// entry 1.
int32_t firstCursor() { return SAVE_AnySaveExists() ? 0 : 1; }
bool selectable(const FE_BASICMENU_STATE* s, int32_t i) {
  const FE_BASICMENU_LIST* list = top(s);
  return i >= 0 && i < s->count && !(list->entries[i].flags & (FE_BASICMENU_DISABLED | FE_BASICMENU_HIDDEN));
}
// The next selectable entry from the cursor in the direction, wrapping; the cursor when none.
int32_t nextSelectable(const FE_BASICMENU_STATE* s, int32_t direction) {
  for (int32_t k = 1; k <= s->count; ++k) {
    // The added count keeps the remainder positive: from cursor 0 of 6 going up, -1 becomes 5. The
    // last k is the cursor itself, and an empty list skips the loop and so the division.
    const int32_t i = ((s->cursor + direction * k) % s->count + s->count) % s->count;
    if (selectable(s, i)) return i;
  }
  return s->cursor;
}

void FE_BASICMENU_Init(FE_BASICMENU_STATE* s, int32_t cursor) {
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->colours[0] = kHighlight;
  s->colours[1] = kDim;
  // Comes after the clearing, which also wipes the stack, and depends on whether the door was set
  // up before.
  setList(s, gFrontDoorSetupDone ? &gFrontDoorMainList : &gFrontDoorTitleList, cursor);
}

// The quit question's two words: "No" centred at x 128, "Yes" from x 384 less half of No.
void quitWordBoxes(float no[4], float yes[4]) {
  // Widths depend on the font and scale, so both are set before measuring. They stay set, and the
  // list drawing prints the two words with them.
  FE_MAIN_SetMenuFont(kNormal);
  PrintSetScale(gFrontDoorQuitList.scaleX, gFrontDoorQuitList.scaleY);
  const float noWidth = float(FE_GetStringWidth(uiText(TEXT_NO)));
  const float yesWidth = float(FE_GetStringWidth(uiText(TEXT_YES)));
  const float height = float(PrintGetLineHeight());
  const float yesX = 384.0f - noWidth / 2.0f;
  const float box[2][4] = {{128.0f - noWidth / 2.0f, 350.0f, 128.0f + noWidth / 2.0f, 350.0f + height},
                           {yesX, 350.0f, yesX + yesWidth, 350.0f + height}};
  std::memcpy(no, box[0], sizeof box[0]);
  std::memcpy(yes, box[1], sizeof box[1]);
}
// The printed box of an entry: centred on the screen, its row from y - 24 down by the row step.
void entryBox(const FE_BASICMENU_LIST* list, int32_t i, float box[4]) {
  FE_MAIN_SetMenuFont(kNormal);
  PrintSetScale(list->scaleX, list->scaleY);
  const float width = float(FE_GetStringWidth(uiText(list->entries[i].text)));
  const int32_t row = list->rows > 0 ? i % list->rows : i;
  // With y 240 and step 38, entry 2 covers 292 up to 330. The row is taken modulo the row count,
  // as when the list is drawn, so the boxes follow the printed text.
  const float y = float(list->y) - 24.0f + float(row) * float(list->step);
  box[0] = 256.0f - width / 2.0f;
  box[1] = y;
  box[2] = 256.0f + width / 2.0f;
  box[3] = y + float(list->step);
}
// The lower edge is left out, so two rows that touch at 330 do not both claim that pixel.
bool inside(const float box[4], float x, float y) { return x >= box[0] && x <= box[2] && y >= box[1] && y < box[3]; }

void hitTest(FE_BASICMENU_STATE* s) {
  int32_t x = 0, y = 0;
  FE_MAIN_GetMousePosition(&x, &y);
  // A resting pointer changes nothing, so it does not pull the cursor back after a move by
  // buttons.
  if (x == gLastMouseX && y == gLastMouseY) return;
  gLastMouseX = x;
  gLastMouseY = y;
  gMenuClickEnabled = 0;
  const float fx = float(x), fy = float(y);
  FE_BASICMENU_LIST* list = top(s);
  // This list has a single entry, the question itself; the pointer picks between the two words
  // printed below it.
  if (list == &gFrontDoorQuitList) {
    float no[4], yes[4];
    quitWordBoxes(no, yes);
    const int32_t before = gQuitChoice;
    if (inside(no, fx, fy)) gQuitChoice = 0, gMenuClickEnabled = 1;
    if (inside(yes, fx, fy)) gQuitChoice = 1, gMenuClickEnabled = 1;
    if (gQuitChoice != before) playSound(FE_SOUND_CURSOR);
    return;
  }
  for (int32_t i = 0; i < s->count; ++i) {
    if (list->entries[i].flags & (FE_BASICMENU_HIDDEN | FE_BASICMENU_DISABLED)) continue;
    float box[4];
    entryBox(list, i, box);
    if (!inside(box, fx, fy)) continue;
    if (i != s->cursor && !gFrontDoorTitlePhase) playSound(FE_SOUND_CURSOR);
    s->cursor = int16_t(i);
    gMenuClickEnabled = 1;
    break;
  }
}

// ---------------------------------------------------------------- the title codes

void code3Effect() {
  gGameFlags |= 0x10u;
  // The fifth entry of the main list turns into Level select through this, and it is enabled even
  // without a held record.
  gUnlocked = true;
  for (uint8_t& f : gSaveRecord.unlockFlags) f = 1;
}
// The counts and the bits must agree: 7 covers are 0x7F, 16 files are 0xFFFF and 25 movies are
// 0x1FFFFFF.
void codeCompleted(int32_t code) {
  playSound(FE_SOUND_SELECT);
  switch (code) {
    case 0:
      gSaveRecord.comicCoverCount = 7;
      gSaveRecord.comicCoverBits = 0x7F;
      break;
    case 1:
      gSaveRecord.dossierFileCount = 16;
      gSaveRecord.dossierFileBits = 0xFFFF;
      gMovieUnlockCount = 25;
      gMovieUnlocks = 0x1FFFFFF;
      break;
    case 2: code3Effect(); break;
    default: gPauseCheatsUnlocked = 1; break;
  }
}
bool stepMatches(uint64_t mask, uint64_t pressed) {
  if (pressed & mask) return true;
  // A mask with bit 31 also accepts any button from the upper 32 bits of the press.
  return (mask & 0x80000000ull) && (pressed >> 32) != 0;
}
void checkCodes() {
  const uint64_t pressed = (gPadHeld ^ gPadPrev) & gPadHeld;
  // Collects the buttons that occur in the codes, so that other buttons do not spoil a code being
  // entered.
  uint64_t used = 0;
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t i = 0; i < kCodeLength[c]; ++i) used |= kCodes[c][i];
  bool advanced = false;
  for (int32_t c = 0; c < 4; ++c) {
    int32_t& at = gFrontDoorCodeProgress[c];
    if (at < 0 || at >= kCodeLength[c]) at = 0;
    // The codes advance side by side. After 0x4, 0x4, 0x40 the first code stands at 3 and the
    // third has begun with 1, so either can still be completed.
    if (!pressed || !stepMatches(kCodes[c][at], pressed)) continue;
    advanced = true;
    if (++at == kCodeLength[c]) {
      at = 0;
      codeCompleted(c);
    }
  }
  if (advanced) {
    gCodeIdleFrames = 0;
    return;
  }
  // A code button that advanced no code, or more than 100 updates without progress, starts all
  // four again.
  if ((pressed & used) || gCodeIdleFrames > kCodeResetFrames)
    for (int32_t& at : gFrontDoorCodeProgress) at = 0;
}

// ---------------------------------------------------------------- the handlers

void makeCurrent(FE_SCREEN* screen, bool enter) {
  if (!screen) return;
  // The screen's enter step is left to the caller: loading and name entry ask for it here, the
  // options and bonus screens do not.
  if (enter) FE_SCREEN_Enter(screen);
  gCurrentScreen = screen;
  // The pop before the push replaces the top of the stack, so its depth stays the same.
  FE_SCREEN_STACK_Pop(&gFeState.stack);
  FE_SCREEN_STACK_Push(&gFeState.stack, screen);
  // Begins the fade that leads to the open door; the screen itself is activated later, at the end
  // of state 5.
  FE_FRONTDOOR_SetState(2);
}

void takeAttractPresses() {
  // Runs once after an attract run, before the handler reads the buttons, so that earlier presses
  // are not taken for a choice.
  if (!gFrontDoorAttractPlayed) return;
  gFrontDoorAttractPlayed = 0;
  inputConsumePresses();
}

int32_t titleHandler(FE_BASICMENU_STATE* s, int32_t active) {
  takeAttractPresses();
  gTitlePromptWaiting = 1;
  if (!active) return 0;
  const uint32_t now = GetTickCount();
  if (!gTitleWaiting) {
    gTitleWaiting = true;
    gTitleSince = now;
  }
  // Elapsed time, so that the wait holds across the tick counter's wrap.
  if (!acceptPressed() && now - gTitleSince < kTitlePromptMs) return 0;
  gTitleWaiting = false;
  inputUpdatePad(&gPad);
  // While this animation plays the list update calls the entries as inactive, so the accept that
  // ended the title prompt does not also choose from the main list.
  startAnimation(darkModel(), 1, kAnimOnce, kDoorCloseSound);
  gFrontDoorTitlePhase = 0;
  s->replace = &gFrontDoorMainList;
  // The door models are hidden until the lights are on; this also lets the fade speed up once the
  // animation has ended.
  setFlag(FE_FRONTDOOR_LIGHTS, true);
  gTitlePromptWaiting = 0;
  return 0;
}

int32_t loadHandler(FE_BASICMENU_STATE*, int32_t active) {
  // Asked again at each list update, so the entry opens or closes as saves appear and go.
  if (!SAVE_AnySaveExists()) return -10;
  if (active && acceptPressed()) {
    playSound(FE_SOUND_SELECT);
    makeCurrent(gFeScreens[FE_SCREEN_MEMORY], true);
  }
  return -9;
}

// Used by both New game and the fifth entry, and after a Yes to the question; gFrontDoorAction
// tells which of them was meant.
void newGameAction(FE_BASICMENU_STATE* s) {
  switch (gFrontDoorAction) {
    case 0:
      playSound(FE_SOUND_SELECT);
      makeCurrent(gFeScreens[FE_SCREEN_ENTER_NAME], true);
      // A new game gives up the held record and the unlocking, and with them the fifth entry.
      gGameFlags &= ~0x10u;
      gUnlocked = false;
      break;
    case 1:
      playSound(FE_SOUND_SELECT);
      gGameFlags |= 0x10u;
      // A mission the loader refuses keeps the title menu up.
      if (FE_LoadMission(0, 0) == 0) {
        FE_MAIN_PlaySound(FE_SOUND_BACK);
        return;
      }
      FE_FRONTDOOR_BeginStart();
      break;
    case 3:
      playSound(FE_SOUND_SELECT);
      s->push = &gFrontDoorLevelList;
      gFrontDoorLevelStep = 0;
      break;
    default: break;
  }
}

// One handler serves two entries: gCallingEntry is 1 for New game and 4 for Continue or Level
// select.
int32_t newGameHandler(FE_BASICMENU_STATE* s, int32_t active) {
  if (gCallingEntry == 1) takeAttractPresses();
  const bool held = (gGameFlags & 0x10u) != 0;
  const bool fifth = gCallingEntry == 4;
  // The text is also the switch for the action: the list update reads it before it calls the
  // handlers, so a changed text takes effect one update later.
  if (fifth) gFrontDoorMainList.entries[4].text = gUnlocked || gSaveRecord.unlockFlags[3] ? TEXT_LEVEL_SELECT : TEXT_CONTINUE;
  int32_t result = -9;
  if (fifth && !held && !gUnlocked) result = -10;
  if (!active) return result;
  // The open question takes the input and returns before accept is read, so the press that answers
  // it cannot open it again.
  if (gFrontDoorQuestionOpen) {
    if (SAVEGAME_QUESTION_Update(&gNewGameQuestion)) {
      gFrontDoorQuestionOpen = 0;
      if (SAVEGAME_QUESTION_Choice(&gNewGameQuestion)) newGameAction(s);
    }
    return result;
  }
  if (result == -10 || !acceptPressed()) return result;
  // Just a new game over a held record asks first; continuing and level select lose nothing and go
  // ahead.
  if (held && gFrontDoorAction == 0) {
    SAVEGAME_QUESTION_Open(&gNewGameQuestion, 0.7f, 0x7F7F7F7Fu, 0x40404040u, 0);
    gFrontDoorQuestionOpen = 1;
    playSound(FE_SOUND_SELECT);
    return result;
  }
  newGameAction(s);
  return result;
}

int32_t optionsHandler(FE_BASICMENU_STATE*, int32_t active) {
  if (active && acceptPressed()) {
    playSound(FE_SOUND_SELECT);
    makeCurrent(gFeScreens[FE_SCREEN_OPTIONS_HUB], false);
  }
  // A result of 0 leaves the entry's flags as they are.
  return 0;
}
int32_t bonusHandler(FE_BASICMENU_STATE*, int32_t active) {
  if (active && acceptPressed()) {
    playSound(FE_SOUND_SELECT);
    makeCurrent(gFeScreens[FE_SCREEN_BONUS], false);
  }
  return 0;
}
int32_t quitHandler(FE_BASICMENU_STATE* s, int32_t active) {
  if (active && acceptPressed()) {
    // The question opens on No each time, so a second accept in a row does not quit.
    gQuitChoice = 0;
    s->push = &gFrontDoorQuitList;
  }
  return 0;
}
int32_t quitQuestionHandler(FE_BASICMENU_STATE* s, int32_t active) {
  if (!active) return 0;
  if (newlyPressed(FE_BUTTON_LEFT)) gQuitChoice = 0;
  if (newlyPressed(FE_BUTTON_RIGHT)) gQuitChoice = 1;
  if (!acceptPressed()) return 0;
  playSound(FE_SOUND_CURSOR);
  // Yes starts the quit sequence; No puts the main list back as the bottom of the stack, with the
  // cursor on its first usable entry.
  if (gQuitChoice)
    FE_FRONTDOOR_BeginQuit();
  else
    s->replace = &gFrontDoorMainList;
  return 0;
}

// The start-point page: the act and the start point's index in the door's state word.
int32_t pageAct() { return gDoor ? int32_t((gDoor->state >> 11) & 0xFF) : 0; }
int32_t pageIndex() { return gDoor ? int32_t((gDoor->state >> 19) & 0xFF) : 0; }
// The act takes bits 11 to 18 and the index bits 19 to 26. Act 2 with index 3 gives 0x1000 and
// 0x180000, and the other bits are kept.
void setPage(int32_t act, int32_t index) {
  if (!gDoor) return;
  gDoor->state = (gDoor->state & ~(0xFFu << 11) & ~(0xFFu << 19)) | (uint32_t(act & 0xFF) << 11) |
                 (uint32_t(index & 0xFF) << 19);
}
// Acts 1 to 4 are missions 1 to 4; acts 5 and 6 are missions 7 and 8.
int32_t actMission(int32_t act) { return act <= 4 ? act : act + 2; }
int32_t pagePointCount(int32_t act) {
  const int32_t* points = Mission_GetLevelSelectStartPoints(act);
  int32_t n = 0;
  while (points && n < MISSION_LEVEL_SELECT_POINTS && points[n] != -1) ++n;
  return n;
}
// Makes the page's act and start point the current mission and start point.
void applyPage() {
  const int32_t act = pageAct();
  const int32_t* points = Mission_GetLevelSelectStartPoints(act);
  const int32_t n = pagePointCount(act);
  // An index past the act's start points falls back to the first one.
  const int32_t index = pageIndex() < n ? pageIndex() : 0;
  const int32_t mission = actMission(act);
  // Just the low 16 bits are the mission number here; the upper half of the word is preserved.
  gMission = (gMission & ~0xFFFFu) | uint32_t(mission);
  gSaveRecord.mission = uint16_t(mission);
  // An act without start points still sets the mission but leaves the start point alone.
  if (n > 0) {
    gStartPoint = int8_t(points[index]);
    gSaveRecord.startPoint = int16_t(points[index]);
  }
}
// The page's arrows at the page's row, 65 pixels above the screen's bottom.
float pageRow() { return float(gScreenHeight - 65); }
bool overArrow(float x0, float x1) {
  int32_t x = 0, y = 0;
  FE_MAIN_GetMousePosition(&x, &y);
  return float(x) >= x0 && float(x) <= x1 && float(y) >= pageRow() && float(y) < pageRow() + 26.0f;
}
// A click on an arrow is also an accept press. The level handler runs before the page update and
// uses this to leave the click to it.
bool pageClickPending() { return gMenuMouseClicked && (overArrow(21, 45) || overArrow(467, 491)); }

void updatePage() {
  if (!flag(FE_FRONTDOOR_PAGE_OPEN)) return;
  const int32_t act = pageAct();
  const int32_t n = pagePointCount(act);
  int32_t index = pageIndex();
  const bool click = gMenuMouseClicked && newlyPressed(FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT);
  const bool left = newlyPressed(FE_BUTTON_LEFT) || (click && overArrow(21, 45));
  const bool right = newlyPressed(FE_BUTTON_RIGHT) || (click && overArrow(467, 491));
  // The index stops at both ends instead of wrapping, and the sound plays only when it moves.
  if (left && index > 0) --index, playSound(FE_SOUND_CURSOR);
  if (right && index + 1 < n) ++index, playSound(FE_SOUND_CURSOR);
  setPage(act, index);
  // Done at each update while the page is open, so the current mission and the record follow what
  // the page shows.
  applyPage();
}

int32_t levelHandler(FE_BASICMENU_STATE* s, int32_t active) {
  if (!active) return 0;
  // While the page is open the list's own back is disabled, so the press arrives here, closes the
  // page and stays in the list of acts.
  if (gFrontDoorLevelStep != 0 && backPressed()) {
    playSound(FE_SOUND_BACK);
    gFrontDoorLevelStep = 0;
    setFlag(FE_FRONTDOOR_PAGE_OPEN, false);
    s->backDisabled = s->dimMode = s->navigationDisabled = 0;
    return 0;
  }
  switch (gFrontDoorLevelStep) {
    case 0:
      if (!acceptPressed()) break;
      playSound(FE_SOUND_SELECT);
      gFrontDoorLevelStep = 1;
      // With navigation locked the cursor stays on the chosen act, and this entry's handler
      // remains the active one for the next steps.
      s->backDisabled = s->dimMode = s->navigationDisabled = 1;
      setFlag(FE_FRONTDOOR_PAGE_OPEN, true);
      // Entries count from 0 and acts from 1: the third entry opens the page of act 3.
      setPage(gCallingEntry + 1, 0);
      applyPage();
      break;
    case 1:
      if (!acceptPressed() || pageClickPending()) break;
      // The load waits for the next update, in which the default case runs.
      gFrontDoorLevelStep = 2;
      playSound(FE_SOUND_SELECT);
      break;
    default:
      gFrontDoorLevelStep = 0;
      // A mission the loader refuses keeps the level select up.
      if (FE_LoadMission(gCallingEntry, 0) == 0) {
        FE_MAIN_PlaySound(FE_SOUND_BACK);
        break;
      }
      FE_FRONTDOOR_BeginStart();
      break;
  }
  return 0;
}

FE_BASICMENU_ENTRY gTitleEntries[] = {{TEXT_PRESS_ESC, titleHandler, 0}, {-1, nullptr, 0}};
// The order matters: the handlers and the first cursor refer to entries 0, 1 and 4 by number. The
// entry with text -1 ends the list.
FE_BASICMENU_ENTRY gMainEntries[] = {{TEXT_TITLE_LOAD_GAME, loadHandler, 0},   {TEXT_NEW_GAME, newGameHandler, 0},
                                     {TEXT_OPTIONS, optionsHandler, 0},  {TEXT_BONUS, bonusHandler, 0},
                                     {TEXT_CONTINUE, newGameHandler, 0}, {TEXT_QUIT, quitHandler, 0},
                                     {-1, nullptr, 0}};
FE_BASICMENU_ENTRY gQuitEntries[] = {{TEXT_REALLY_QUIT, quitQuestionHandler, 0}, {-1, nullptr, 0}};
FE_BASICMENU_ENTRY gLevelEntries[] = {{TEXT_ACT_1, levelHandler, 0}, {TEXT_ACT_2, levelHandler, 0},
                                      {TEXT_ACT_3, levelHandler, 0}, {TEXT_ACT_4, levelHandler, 0},
                                      {TEXT_ACT_5, levelHandler, 0}, {TEXT_ACT_6, levelHandler, 0},
                                      {-1, nullptr, 0}};

// A handler's answer sets its entry's flags: -10 disables it and leaves hiding alone, -9 enables
// and shows it, -8 disables and hides it.
void applyResult(FE_BASICMENU_ENTRY& e, int32_t result) {
  switch (result) {
    case -10: e.flags |= FE_BASICMENU_DISABLED; break;
    case -9: e.flags &= ~(FE_BASICMENU_DISABLED | FE_BASICMENU_HIDDEN); break;
    case -8: e.flags |= FE_BASICMENU_DISABLED | FE_BASICMENU_HIDDEN; break;
    default: break;
  }
}

void FE_BASICMENU_Update(FE_BASICMENU_STATE* s) {
  if (s->frozen || !top(s)) return;
  ++gCodeIdleFrames;
  FE_BASICMENU_LIST* list = top(s);
  // Comes before the handlers, which read the action. The cursor is checked because it can lie
  // past a list that has just become shorter.
  if (s->cursor >= 0 && s->cursor < s->count) {
    switch (list->entries[s->cursor].text) {
      case TEXT_NEW_GAME: gFrontDoorAction = 0; break;
      case TEXT_CONTINUE: gFrontDoorAction = 1; break;
      case TEXT_TITLE_LOAD_GAME: gFrontDoorAction = 2; break;
      case TEXT_LEVEL_SELECT: gFrontDoorAction = 3; break;
      default: break;
    }
  }
  hitTest(s);
  checkCodes();
  if (!s->navigationDisabled && !gFrontDoorQuestionOpen && s->count > 0) {
    const bool sidewaysQuiet = list == &gFrontDoorMainList || list == &gFrontDoorLevelList;
    const int16_t before = s->cursor;
    bool quiet = false;
    if (newlyPressed(FE_BUTTON_UP)) {
      s->cursor = int16_t(nextSelectable(s, -1));
    } else if (newlyPressed(FE_BUTTON_DOWN) || !selectable(s, s->cursor)) {
      // Also steps off an entry that cannot be chosen. Without a save the one-entry title list
      // starts with cursor 1, and this brings it to 0.
      s->cursor = int16_t(nextSelectable(s, 1));
    } else if (newlyPressed(FE_BUTTON_LEFT | FE_BUTTON_RIGHT)) {
      // Left and right jump a whole column and do not wrap. With 7 rows and 6 entries, cursor 2
      // would go to 9, which is no entry, so it stays.
      const int32_t to = s->cursor + (newlyPressed(FE_BUTTON_LEFT) ? -list->rows : list->rows);
      if (selectable(s, to)) s->cursor = int16_t(to);
      quiet = sidewaysQuiet;
    }
    if (s->cursor != before && !gFrontDoorTitlePhase && !quiet) playSound(FE_SOUND_CURSOR);
  }
  // Saved before back or a push changes the depth, so that returning to this list finds its cursor
  // again.
  s->savedCursor[s->depth] = s->cursor;
  if (backPressed() && !s->backDisabled && s->depth > 0) {
    --s->depth;
    countEntries(s);
    s->cursor = int16_t(s->savedCursor[s->depth]);
    playSound(FE_SOUND_BACK);
  }
  list = top(s);
  const bool still = !animationPlaying();
  for (int32_t i = 0; i < s->count; ++i) {
    FE_BASICMENU_ENTRY& e = list->entries[i];
    if (!e.handler) continue;
    gCallingEntry = i;
    // Entries away from the cursor are called too, so that they can update their flags; they get
    // active 0, as does the chosen one while a door animation plays.
    applyResult(e, e.handler(s, i == s->cursor && still));
    // Once a handler has changed the top list, the count no longer belongs to the entries being
    // walked.
    if (top(s) != list) break;
  }
  countEntries(s);
  // A push at depth 2 is dropped, which bounds the stack.
  if (s->push && s->depth < 2) {
    ++s->depth;
    s->stack[s->depth] = s->push;
    s->cursor = 0;
    s->savedCursor[s->depth] = 0;
    s->backDisabled = s->dimMode = s->navigationDisabled = 0;
    countEntries(s);
  }
  s->push = nullptr;
  // Comes after the push, so when both are set the replacement wins and the pushed list is gone.
  if (s->replace) setList(s, s->replace, firstCursor());
  s->replace = nullptr;
  if (gFeReturnToChallenge) {
    FE_SCREEN* bonus = gFeScreens[FE_SCREEN_BONUS];
    makeCurrent(bonus, false);
    if (bonus && FE_SCREEN_GetMenu(bonus)) FE_MENU_SetCurrent(FE_SCREEN_GetMenu(bonus), 4);
    gFeReturnToChallenge = 0;
  }
}

// ---------------------------------------------------------------- the states

float flickerLength() {
  float sum = 0.0f;
  for (const FLICKER_STEP& f : kFlicker)
    if (f.lit != -1) sum += f.seconds;
  return sum;
}
bool flickerLit(float elapsed) {
  float at = 0.0f;
  for (const FLICKER_STEP& f : kFlicker) {
    if (f.lit == -1) break;
    at += f.seconds;
    if (elapsed < at) return f.lit != 0;
  }
  // Past the last step the door stays lit, so the bright model remains for the opening animation.
  return true;
}

// The door's models and scene go (with the screens' scene when play starts or the game quits).
void destroyDoor(bool screensScene = true) {
  for (SCENE_OBJECT*& o : gFeState.doorObjects) {
    if (o) objectDestroy(o);
    o = nullptr;
  }
  if (screensScene) FE_MAIN_DestroyScene();
  // Set before the scene goes, because the record can go with it; gDoorState then keeps 11 as the
  // last state.
  setStateBits(11);
  if (gFeState.doorScene) worldDestroyScene(gFeState.doorScene);
  gFeState.doorScene = nullptr;
  gFeState.doorCamera = nullptr;
  gFeState.doorCameraObject = nullptr;
}

void releasePicturesLater(uint32_t, uint32_t) { FE_MAIN_ReleaseLoadingPictures(); }
// Play starts: the quick-load picture stops drawing now and goes two frames later, once no
// recorded frame still draws it.
void startPlayLater(uint32_t, uint32_t) {
  if (gFeGameHandler) mainPushHandler(gFeGameHandler);
  gFeLoadingScreenOn = 0;
  gFeLoadingScreenPrepared = 0;
  worldScheduleCall(releasePicturesLater, 0, 0, 2);
}
void leaveLater(uint32_t, uint32_t) { mainPopHandler(); }

void FE_FRONTDOOR_StartGame() {
  // The call is scheduled on the world and uses nothing of the door, which is torn down right
  // after.
  worldScheduleCall(startPlayLater, 0, 0, 2);
  destroyDoor();
}
void FE_FRONTDOOR_Quit() {
  worldScheduleCall(leaveLater, 0, 0, 6);
  destroyDoor();
}

// Back to the list after a start the mission loader refused: the screens' scene again and the
// list fading in.
void backFromRefusedStart() {
  plat_debug_printf("FE: no mission to start; back to the title menu\n");
  FE_MAIN_ReleaseLoadingPictures();
  // Starting play has already destroyed the screens' scene, so it has to be made again before the
  // list returns.
  if (!gFeState.scene) FE_MAIN_CreateBackSphere();
  gDoor->fadeTarget = 1.0f;
  setStateBits(9);
}

void FE_FRONTDOOR_Update() {
  FE_FRONTDOOR* d = gDoor;
  if (!d) return;
  d->time += gFrameTime;
  // The fade moves before the states are looked at, so they test this frame's value.
  aiSmoothStepValue(&d->fade, d->fadeTarget);
  if (flag(FE_FRONTDOOR_LIGHTS) && !animationPlaying()) {
    d->fade.maxSpeed = 10.0f;
    d->fade.accel = 5.0f;
  }
  switch (state()) {
    case 0:
      if (animationPlaying()) break;
      if (!gFeState.scene) FE_MAIN_CreateBackSphere();
      d->fadeTarget = 1.0f;
      setStateBits(1);
      break;
    case 1:
      FE_BASICMENU_Update(&d->menu);
      // At the bottom list the cursor is pulled back to the last entry when the count has shrunk.
      if (d->menu.depth == 0 && d->menu.cursor > d->menu.count - 1) d->menu.cursor = int16_t(d->menu.count - 1);
      // Starts counting once a door animation has been started, and takes the loading picture away
      // 70 frames later, a single time.
      if (d->animation && gFadeCountdown > 0 && --gFadeCountdown == 0) {
        gShowLoadingPicture = 0;
        d->fade.maxSpeed = 10.0f;
        d->fade.accel = 5.0f;
      }
      // Follows the list update, so the page reacts to a press after the level handler has had its
      // say on it.
      updatePage();
      break;
    case 2:
      if (!fadeSettled()) break;
      setStateBits(3);
      d->flickerElapsed = 0.0f;
      d->flickerLength = flickerLength();
      d->delay = 0.1f;
      gOpenSoundPlayed = false;
      break;
    case 3: {
      if (d->delay > 0.0f) {
        d->delay -= gFrameTime;
        break;
      }
      const float t = d->flickerElapsed, length = d->flickerLength;
      setFlag(FE_FRONTDOOR_LIT, flickerLit(t));
      // The flash begins at about 0.7, where the last lit step starts, peaks with alpha 50 at
      // about 0.983 and is gone at 1.533. At 0.84 it is about 25.
      const float rise = 0.4565f * length, peak = 0.6413f * length;
      if (t < rise)
        gFrontDoorFlashAlpha = 0.0f;
      else if (t < peak)
        gFrontDoorFlashAlpha = 50.0f * (t - rise) / (peak - rise);
      else
        gFrontDoorFlashAlpha = t < length ? 50.0f * (length - t) / (length - peak) : 0.0f;
      // The door starts to open past half of the flicker, at about 0.767; the flag keeps later
      // frames from starting the animation again.
      if (t > 0.5f * length && !gOpenSoundPlayed) {
        gOpenSoundPlayed = true;
        startAnimation(brightModel(), 0, kAnimOnceFadeIn, kDoorOpenSound);
      }
      // The flicker runs at one and a half times the frame time, so its 1.533 seconds pass in
      // about 1.02.
      d->flickerElapsed += 1.5f * gFrameTime;
      if (t >= length) {
        gFrontDoorFlashAlpha = 0.0f;
        setStateBits(4);
        d->delay = 0.01f;
      }
      break;
    }
    case 4:
      d->delay -= gFrameTime;
      if (d->delay <= 0.0f) setStateBits(5);
      break;
    case 5:
      // Goes on when the animation ends or after 3.1 seconds, whichever comes first, so a long
      // animation does not hold the screen back.
      if (d->time - d->animationStart < 3.1f && animationPlaying()) break;
      setStateBits(6);
      if (gCurrentScreen) FE_SCREEN_Activate(gCurrentScreen);
      break;
    case 7:
    case 8:
      // The clock was set to 0 when closing began, so this measures the closing alone. State 8
      // goes on to play, state 7 to the list.
      if (d->time - d->animationStart < 3.83f && animationPlaying()) break;
      if (state() == 8) {
        FE_FRONTDOOR_SetState(10);
        d->delay = 3.0f;
      } else {
        d->fadeTarget = 1.0f;
        setFlag(FE_FRONTDOOR_LIT, false);
        setStateBits(9);
      }
      break;
    case 9:
      if (!fadeSettled()) break;
      setStateBits(1);
      d->fadeTarget = 1.0f;
      // The list takes input again only after it has faded in.
      d->menu.frozen = 0;
      break;
    case 10:
      // The fade must have reached 0 exactly. The loading flag makes this happen once, and skips
      // it when the name screen has already raised the flag.
      if (d->fade.value == 0.0f && !gFeLoadingScreenOn) {
        startAnimation(darkModel(), 0, kAnimOnce, kDoorOpenSound);
        gFeLoadingScreenOn = 1;
      }
      d->delay -= gFrameTime;
      if (d->delay > 0.0f) break;
      // Play needs a mission the loader took.
      if (!(gGameFlags & 1u)) {
        backFromRefusedStart();
        break;
      }
      // The record can be deleted in this call, so nothing after it may use d; the same holds for
      // quitting below.
      FE_FRONTDOOR_StartGame();
      break;
    case 12:
      d->delay -= gFrameTime;
      if (d->delay <= 0.0f) FE_FRONTDOOR_Quit();
      break;
    default: break;
  }
}

// The door's camera views the door only while the door shows: a camera clears the screen when
// it starts, so over the open door (state 6) it would wipe the screens the front-end scene's
// camera has just drawn.
int32_t sceneCallback(SCENE*, uint32_t event, uint32_t) {
  if (event == 1 && gFeState.doorCamera) {
    if (gDoor && state() == 6)
      gFeState.doorCamera->flags &= ~CAMERA_ACTIVE;
    else
      gFeState.doorCamera->flags |= CAMERA_ACTIVE;
  }
  return 1;
}

int32_t controllerHandler(SCENE_OBJECT*, uint32_t event, uintptr_t) {
  switch (event) {
    case OBJECT_EVENT_CREATE:
      // A second controller replaces the record of the first instead of leaking it.
      delete gDoor;
      gDoor = new FE_FRONTDOOR{};
      gDoorState = 0;
      FE_BASICMENU_Init(&gDoor->menu, firstCursor());
      break;
    case OBJECT_EVENT_FRAME:
      FE_FRONTDOOR_Update();
      gTitleAlpha += gTitleAlphaStep;
      // The title prompt pulses between 1.0 and 0.3; at 0.02 a frame each way takes about 35
      // frames.
      if (gTitleAlpha >= 1.0f) gTitleAlpha = 1.0f, gTitleAlphaStep = -kTitleAlphaStep;
      if (gTitleAlpha <= 0.3f) gTitleAlpha = 0.3f, gTitleAlphaStep = kTitleAlphaStep;
      break;
    case OBJECT_EVENT_DESTROY:
      delete gDoor;
      // With a null record the helpers answer neutral values, so models and drawing that outlive
      // the controller still work.
      gDoor = nullptr;
      break;
    default: break;
  }
  return 1;
}

// Whether every level of detail of the model has its mesh: a model without one is never drawn.
bool drawable(const MODEL* m) {
  if (!m || !m->lods) return false;
  for (const LOD* l = m->lods; l; l = l->next)
    if (!l->resource) return false;
  return true;
}

// Each door model is drawn only while the lights are on, the screens do not show and the lit
// flag picks it.
int32_t modelHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event != OBJECT_EVENT_FRAME) return 1;
  const bool bright = o == brightModel();
  // Comparing the lit flag with the model's kind shows one of the two models at a time.
  const bool shown = flag(FE_FRONTDOOR_LIGHTS) && state() != 6 && flag(FE_FRONTDOOR_LIT) == bright &&
                     drawable(o->model);
  if (shown)
    o->flags |= OBJECT_FORCED_VISIBLE;
  else
    o->flags &= ~OBJECT_FORCED_VISIBLE;
  return 1;
}

MODEL* findDoorModel(const char* name) {
  // A missing or empty model is reported and still returned: the object is made anyway and its
  // handler keeps it hidden, while the list works without it.
  MODEL* m = modelFind(name, 0, false, FE_BIN);
  if (!m) plat_debug_printf("FE: no model %s in data\\frontdoor_dark.all; the door is not drawn\n", name);
  else if (!drawable(m)) plat_debug_printf("FE: the model %s has no mesh; the door is not drawn\n", name);
  return m;
}

// ---------------------------------------------------------------- the draw

void drawList(float alpha) {
  const FE_BASICMENU_STATE& s = gDoor->menu;
  const FE_BASICMENU_LIST* list = s.stack[s.depth];
  if (!list) return;
  FE_SetAlphaFactor(alpha);
  FE_MAIN_SetMenuFont(kNormal);
  PrintSetScale(list->scaleX, list->scaleY);
  int32_t row = 0;
  for (int32_t i = 0; i < s.count; ++i) {
    const FE_BASICMENU_ENTRY& e = list->entries[i];
    const int32_t r = list->rows > 0 ? row % list->rows : row;
    // Hidden entries use up a row too, so the others stay where the hit test expects them.
    ++row;
    if (e.flags & FE_BASICMENU_HIDDEN) continue;
    const float y = float(list->y) + float(r) * float(list->step);
    uint32_t colour = kNormal;
    if (i == s.cursor) colour = s.colours[0];
    // Tested after the highlight, so a disabled entry is dim even under the cursor.
    if ((e.flags & FE_BASICMENU_DISABLED) || (s.dimMode && i != s.cursor)) colour = s.colours[1];
    const char* text = uiText(e.text);
    PrintSetColour(0x7F000000u);
    // A black copy 2 pixels right and down is printed first and acts as a shadow.
    FE_Print(text, 258.0f, y + 2.0f, nullptr, FE_PRINT_CENTRED);
    PrintSetColour(colour);
    FE_Print(text, 256.0f, y, nullptr, FE_PRINT_CENTRED);
  }
  if (list == &gFrontDoorQuitList) {
    float no[4], yes[4];
    // The same boxes serve the pointer test, so Yes is printed from its box's left edge, not
    // centred.
    quitWordBoxes(no, yes);
    PrintSetColour(gQuitChoice == 0 ? s.colours[0] : kNormal);
    FE_Print(uiText(TEXT_NO), 128.0f, 350.0f, nullptr, FE_PRINT_CENTRED);
    PrintSetColour(gQuitChoice == 1 ? s.colours[0] : kNormal);
    FE_Print(uiText(TEXT_YES), yes[0], 350.0f, nullptr, 0);
  }
  if (list == &gFrontDoorMainList && gFrontDoorQuestionOpen) {
    PrintSetScale(gNewGameQuestion.scaleX, gNewGameQuestion.scaleY);
    PrintSetColour(gNewGameQuestion.bright);
    FE_Print(uiText(TEXT_UNSAVED_LOST), 256.0f, 330.0f, nullptr, FE_PRINT_CENTRED);
    FE_Print(uiText(TEXT_ARE_YOU_SURE), 256.0f, 352.0f, nullptr, FE_PRINT_CENTRED);
    SAVEGAME_QUESTION_Draw(&gNewGameQuestion, 256.0f, 374.0f, nullptr);
  }
  // The factor is shared by later printing, so it goes back to full.
  FE_SetAlphaFactor(1.0f);
}

void drawPage() {
  const float y = pageRow();
  FE_MAIN_SetMenuFont(kNormal);
  PrintSetScale(0.7f, 0.7f);
  const int32_t act = pageAct(), n = pagePointCount(act), index = pageIndex();
  const int32_t* points = Mission_GetLevelSelectStartPoints(act);
  const int32_t point = n > 0 && index < n ? points[index] : 0;
  FE_Print(Mission_GetStartPointObjectiveText(actMission(act), point), 256.0f, y, nullptr, FE_PRINT_CENTRED);
  // An arrow is dim exactly where the page update refuses to move: on the first and the last start
  // point.
  PrintSetColour(index > 0 ? kNormal : kDim);
  FE_Print("<", 33.0f, y, nullptr, FE_PRINT_CENTRED);
  PrintSetColour(index + 1 < n ? kNormal : kDim);
  FE_Print(">", 479.0f, y, nullptr, FE_PRINT_CENTRED);
}
}  // namespace

FE_BASICMENU_LIST gFrontDoorTitleList = {-300, -300, 1.0f, 1.0f, 100, gTitleEntries};
FE_BASICMENU_LIST gFrontDoorMainList = {240, 38, 1.0f, 1.0f, 100, gMainEntries};
FE_BASICMENU_LIST gFrontDoorQuitList = {240, 25, 0.75f, 0.75f, 300, gQuitEntries};
FE_BASICMENU_LIST gFrontDoorLevelList = {220, 30, 0.7f, 0.7f, 7, gLevelEntries};

FE_FRONTDOOR* FE_FRONTDOOR_Get() { return gDoor; }
// Still answers once the record is gone: 11 after a tear-down for play or quitting, -1 after the
// shutdown.
int32_t FE_FRONTDOOR_GetState() { return gDoorState; }
const FE_BASICMENU_LIST* FE_BASICMENU_CurrentList() { return gDoor ? gDoor->menu.stack[gDoor->menu.depth] : nullptr; }
bool FE_FRONTDOOR_Unlocked() { return gUnlocked; }

// For states that leave the list: besides the state it fades the list out and freezes it. State 9
// is what unfreezes it again.
void FE_FRONTDOOR_SetState(int32_t s) {
  if (!gDoor) return;
  setStateBits(uint32_t(s));
  gDoor->fadeTarget = 0.0f;
  gDoor->menu.frozen = 1;
  gReleaseScheduled = false;
}

void FE_FRONTDOOR_Init() {
  gFeState.doorScene = worldCreateScene(sceneCallback);
  SCENE* scene = gFeState.doorScene;
  if (!scene) return;
  gFeState.doorCameraObject = objectCreate(scene, nullptr, nullptr);
  gFeState.doorCamera = gFeState.doorCameraObject ? cameraCreate(gFeState.doorCameraObject) : nullptr;
  if (gFeState.doorCamera) cameraSetFieldOfView(gFeState.doorCamera, 87.0f);
  gFadeCountdown = kFadeFrames;
  gTitleAlpha = 1.0f;
  gTitleAlphaStep = -kTitleAlphaStep;
  gTitleWaiting = false;
  gFrontDoorQuestionOpen = 0;
  gFrontDoorLevelStep = 0;
  gReleaseScheduled = false;
  for (FE_BASICMENU_ENTRY& e : gMainEntries) e.flags = 0;
  // The record is made by the controller's create event, and the flag and animation calls further
  // down do nothing without it.
  objectCreate(scene, nullptr, controllerHandler);
  // Both models with one placement: scaled by 1.06, turned to face the camera and 5 ahead of it.
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  // Negative x and z together are a half turn about the vertical axis, not a mirror image.
  m.m[0] = -1.06f;
  m.m[5] = 1.06f;
  m.m[10] = -1.06f;
  m.m[14] = 5.0f;
  const char* const names[2] = {"frontdoor_dark.mdl", "frontdoor_bright.mdl"};
  for (int32_t i = 0; i < 2; ++i) {
    SCENE_OBJECT* o = objectCreate(scene, findDoorModel(names[i]), modelHandler);
    gFeState.doorObjects[i] = o;
    if (!o) continue;
    o->flags |= OBJECT_UNLIT;
    o->placement[0] = o->placement[1] = m;
  }
  // On the first set-up the models stay dark until the title prompt ends; later the door closes at
  // once.
  if (!gFrontDoorSetupDone) {
    setFlag(FE_FRONTDOOR_LIGHTS, false);
  } else {
    setFlag(FE_FRONTDOOR_LIGHTS, true);
    gShowLoadingPicture = 0;
    gFrontDoorTitlePhase = 0;
    startAnimation(darkModel(), 1, kAnimOnce, kDoorCloseSound);
  }
  gFrontDoorSetupDone = 1;
}

void FE_FRONTDOOR_Draw() {
  // While the bright model shows, the logo and the list are left out and at most the flash is
  // drawn.
  if (!gDoor || flag(FE_FRONTDOOR_LIT)) {
    if (gDoor && state() == 3 && gFrontDoorFlashAlpha > 0.0f)
      FE_DrawBackgroundBar(nullptr, 1, gScreenHeight, 0x007F7F7Fu | uint32_t(gFrontDoorFlashAlpha) << 24);
    return;
  }
  const float fade = gDoor->fade.value;
  // Half of the byte range is full strength here: a fade of 1.0 gives 255 / 2 = 127, which is
  // 0x7F.
  const uint32_t logoAlpha = uint32_t(fade * 255.0f) / 2;
  if (logoAlpha) FE_DrawLogo(nullptr, 256.0f, 100.0f, textGetLogoSprite(), 0x007F7F7Fu | logoAlpha << 24, 1.5f);
  drawList(gFrontDoorTitlePhase ? gTitleAlpha : fade);
  if (state() == 3 && gFrontDoorFlashAlpha > 0.0f)
    FE_DrawBackgroundBar(nullptr, 1, gScreenHeight, 0x007F7F7Fu | uint32_t(gFrontDoorFlashAlpha) << 24);
  // The pictures that covered the door's start go once the list has faded in and none is
  // drawn any more, two frames later, when no recorded frame still draws them.
  if (!gFrontDoorTitlePhase && state() == 1 && gDoor->fadeTarget == 1.0f && fadeSettled() && !gReleaseScheduled &&
      !gShowLoadingPicture && !gFeLoadingScreenOn) {
    gReleaseScheduled = true;
    worldScheduleCall(releasePicturesLater, 0, 0, 2);
  }
  if (flag(FE_FRONTDOOR_PAGE_OPEN)) drawPage();
}

bool FE_FRONTDOOR_Close(int32_t startAfter) {
  // Closing is possible only from the open door; otherwise nothing changes and the caller gets
  // false.
  if (!gDoor || state() != 6) return false;
  startAnimation(brightModel(), 1, kAnimOnceFadeIn, kDoorCloseSound);
  // Both clocks restart after the animation call, which had stored the old time as its start.
  gDoor->time = 0.0f;
  gDoor->animationStart = 0.0f;
  setStateBits(startAfter == 1 ? 8 : 7);
  return true;
}

void FE_FRONTDOOR_Shutdown() {
  // The screens' scene is left alone here, unlike when play starts or the game quits.
  if (gFeState.doorScene) destroyDoor(false);
  delete gDoor;
  gDoor = nullptr;
  gDoorState = -1;
}

// Also true without a door, so a caller that waits for this is not held up.
bool FE_FRONTDOOR_AnimationEnded() { return !animationPlaying(); }

void FE_FRONTDOOR_StartAnimation(int32_t animation, uint32_t flags) {
  startAnimation(brightModel(), animation, flags, kDoorOpenSound);
}

void FE_FRONTDOOR_SetUnlocked(int32_t unlocked) { gUnlocked = unlocked != 0; }

void FE_FRONTDOOR_BeginStart() {
  // The screens' scene goes even when there is no door to run the rest of the start.
  FE_MAIN_DestroyScene();
  if (!gDoor) return;
  FE_FRONTDOOR_SetState(10);
  // State 10 counts this down before it starts play, so a second call begins the wait again.
  gDoor->delay = 3.0f;
}

void FE_FRONTDOOR_BeginQuit() {
  FE_MAIN_DestroyScene();
  if (!gDoor) return;
  FE_FRONTDOOR_SetState(12);
  gDoor->delay = 3.0f;
}

bool FE_BASICMENU_AttractAllowed() {
  if (gFrontDoorQuestionOpen || inputIsPadRemoved()) return false;
  const FE_BASICMENU_LIST* list = FE_BASICMENU_CurrentList();
  if (gDoor && !gDoor->menu.frozen && (list == &gFrontDoorTitleList || list == &gFrontDoorMainList)) return true;
  // Asking has an effect: on a list other than the title and the main one, or while the list is
  // frozen, the deadline moves to 60 seconds from now.
  gAttractDeadline = gWorldTime + 60.0f;
  return false;
}

bool FE_BASICMENU_MainListShown() { return FE_BASICMENU_CurrentList() == &gFrontDoorMainList && !gFrontDoorQuestionOpen; }
