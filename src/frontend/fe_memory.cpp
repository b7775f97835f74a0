// The memory screens: the list of the eight save slots with their captions and time stamps, the
// load question that loads the chosen slot and closes the front door, and the storage-format
// question that no screen leads to here.
#include "frontend/fe_memory.h"

#include <cstdio>
#include <cstring>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "frontend/fe_screen.h"
#include "frontend/savegame.h"
#include "host/win32.h"
#include "render/Print.h"
#include "render/text.h"
#include "render/world.h"
#include "sound/music.h"

namespace {
// Lists eight save slots, asks about the chosen one and loads it, and runs a separate format
// question. The rows are static tables whose handlers FE_MENU_Update calls for the current row; a
// handler stores the choice or sets a state, and the screen's update function carries that state
// on. A load runs from slotHandler through loadEnter and the states 0, 1, 4, 2, 7 and 5, with the
// slot read in state 2 and copied into the game's globals. gBackAfterLoad then makes memoryEnter
// leave the list too. The init functions must come first, as they fill the rows and attach the
// callbacks.
constexpr uint32_t kRecordHeld = 0x10;     // gGameFlags: a playthrough is held in gSaveRecord
constexpr uint64_t kSlotButton = 0x4000000;  // the slot rows' own accept (0x8000 does not count)
constexpr uint32_t kSlotRowFlags = FE_OPTION_SHOWN | FE_OPTION_SELECTABLE | FE_OPTION_CENTRED | 0x100;
// The clock starts before the slot is read, so the read counts towards the 2.5 seconds: one of 700
// ms leaves 1800 ms of waiting.
constexpr uint32_t kLoadingMs = 2500;
constexpr uint32_t kHeadingRereadMs = 500;
constexpr int32_t kPort = 0;
// The menu flag the question states give and take: its drawing (flag 2). The active flag (4)
// is the screen switching's, and gates the screen's own update, which must go on running the
// states; a question that has been answered also stops taking the back buttons.
constexpr uint32_t kTakesInput = FE_MENU_VISIBLE;  // the storage port the save layer is given (and ignores)

// ---- the memory screen ----
char gCaption[FE_MEMORY_SLOTS][FE_MEMORY_TEXT];
char gStamp[FE_MEMORY_SLOTS][FE_MEMORY_TEXT];
// -1 marks a slot without a readable record, for which memoryRender draws no stamp. Otherwise
// start point 12 with mission 3 gives 12 + 10 * 3 = 42.
int32_t gKey[FE_MEMORY_SLOTS];
// slotHandler sets it just before the load screen opens, and memoryEnter puts it back to -1.
// loadChosenSlot relies on it being 0..7.
int32_t gChosenIndex = -1;  // 0..7
int32_t gChosenNumber = 0;  // 1..8
bool gBackAfterLoad = false;  // the memory screen is entered again after a load: it leaves at once
uint32_t gHeadingReadAt = 0;  // when the heading row last re-read the list
FE_MENU_OPTION gMemoryRows[10];
FE_SCREEN* gMemoryScreen = nullptr;

// ---- the load screen ----
FE_MENU_OPTION gLoadRows[5];
// 0 entered, 1 asking, 4 answered with Yes, 2 reading the slot, 7 waiting out the message, 5 front
// door closing. The numbers do not follow the order in which the states are reached.
int32_t gLoadState = 0;
int32_t gLoadFrames = 0;
uint32_t gLoadingSince = 0;  // the tick the "Loading game..." wait began
bool gLoadingWait = false;

// ---- the format screen ----
FE_MENU_OPTION gFormatRows[7];
// 0 entered, 1 asking, 2 waiting; 4 and then 3 take one update apiece before the screen goes back.
int32_t gFormatState = 0;
int32_t gFormatFrames = 0;

// Prefers gTextTable and falls back on the current language's table. An id out of range or a null
// entry gives an empty string, so callers can print the result without a test.
const char* uiText(int32_t id) {
  const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
  const char* t = id >= 0 && id < TEXT_UI_COUNT ? table[id] : nullptr;
  return t ? t : "";
}

// Keeps the bits that are down now and were not down before: held 0011 with previous 0110 differ
// in 0101, and masking with held leaves 0001.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }

// The caption format takes its words in order for "%s"; any other conversion is printed as it
// stands, so a text table's format can never read arguments that are not there.
void formatCaption(const char* format, const char* const words[3], char* out, size_t size) {
  size_t n = 0;
  int32_t next = 0;
  auto put = [&](char c) {
    // One byte is kept back for the terminator: with a size of 32, 31 characters fit and the rest
    // is dropped silently.
    if (n + 1 < size) out[n++] = c;
  };
  for (const char* p = format; *p; ++p) {
    // Reading p[1] is valid even on the last character, where it is the terminator. "%%" is no
    // escape here: the first sign is copied and a following "%s" still takes a word.
    if (p[0] == '%' && p[1] == 's') {
      // A fourth "%s" has no word left and adds nothing.
      for (const char* w = next < 3 ? words[next] : ""; *w; ++w) put(*w);
      ++next;
      ++p;
    } else {
      put(*p);
    }
  }
  // With size 0 nothing has been stored and there is no room for a terminator either.
  if (size) out[n] = 0;
}

// Slot i sits two rows down, below the heading and the blank row. An unreadable slot stays on
// screen with its "empty" caption, but FE_MENU_Move steps over it because it is not selectable.
void showSlotRow(int32_t i, bool readable) {
  FE_MENU_OPTION& row = gMemoryRows[2 + i];
  FE_MENU_OPTION_SetFlags(&row, FE_OPTION_SHOWN);
  if (readable)
    FE_MENU_OPTION_SetFlags(&row, FE_OPTION_SELECTABLE);
  else
    FE_MENU_OPTION_ClearFlags(&row, FE_OPTION_SELECTABLE);
}

// Called with event 0 on idle frames while the heading is current. Re-reading at most twice a
// second keeps eight slot reads out of each frame, and as soon as one succeeds
// FE_MEMORY_RefreshSlots moves the cursor off this row.
intptr_t headingHandler(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  // The cursor rests here only while no slot can be read: a save appearing meanwhile shows up.
  if ((event == 0 || event == 1) && GetTickCount() - gHeadingReadAt >= kHeadingRereadMs) FE_MEMORY_RefreshSlots();
  return 0;
}

intptr_t slotHandler(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  // The event number is not enough here: FE_MENU_CallCurrent sends 1 for either accept button,
  // while a slot takes just kSlotButton. So the pad is tested again, and negative events, which
  // ask for text or scale, are turned away.
  if (event < 0 || !screen || !newlyPressed(kSlotButton)) return 0;
  const int32_t row = FE_MENU_GetCurrent(FE_SCREEN_GetMenu(screen));
  if (row < 2 || row > 9) return 0;
  // Row 5 gives index 3 and number 4. Both must be stored before the screen changes, since the
  // load screen works from the index.
  gChosenIndex = row - 2;
  gChosenNumber = row - 1;
  FE_GoToScreen(gFeScreens[FE_SCREEN_MEMORY_LOAD]);
  return 0;
}

// Resets the eight rows to empty and hidden, then lets FE_MEMORY_RefreshSlots show them again with
// what can be read now.
void memoryEnter(FE_SCREEN* screen) {
  for (int32_t i = 0; i < FE_MEMORY_SLOTS; ++i) {
    gKey[i] = -1;
    std::snprintf(gCaption[i], FE_MEMORY_TEXT, "%s", uiText(TEXT_SLOT_EMPTY));
    gStamp[i][0] = 0;
    FE_MENU_OPTION_ClearFlags(&gMemoryRows[2 + i], FE_OPTION_SHOWN | FE_OPTION_SELECTABLE);
  }
  if (gBackAfterLoad) {
    gBackAfterLoad = false;
    FE_GoBack(screen);
  }
  gChosenIndex = -1;
  FE_MEMORY_RefreshSlots();
}


void memoryRender(FE_SCREEN* screen) {
  const int32_t row = FE_MENU_GetCurrent(FE_SCREEN_GetMenu(screen));
  // Rows 0 and 1 are no slots, so this test also keeps the gKey and gStamp indexes within 0..7.
  if (row < 2 || row > 9 || gKey[row - 2] == -1) return;
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  // The front end's text colour with its red, green and blue halved.
  const uint32_t c = gFeMenuTextColour;
  // Must follow FE_MAIN_SetMenuFont, which is given the full colour. A packed 0x80808080 becomes
  // 64, 64, 64 with alpha still 128.
  PrintSetColour(int32_t((c & 0xFF) / 2), int32_t(((c >> 8) & 0xFF) / 2), int32_t(((c >> 16) & 0xFF) / 2),
                 int32_t(c >> 24));
  FE_Print(gStamp[row - 2], 256.0f, float(gScreenHeight - 40), gFeMenuCamera, FE_PRINT_CENTRED);
}

// ---- load screen ----

void chooseLoadTexts() {
  // With a playthrough already held, the three lines warn that it will be lost; otherwise they ask
  // the plain question and leave the third line empty.
  const bool held = (gGameFlags & kRecordHeld) != 0;
  gLoadRows[0].text = held ? TEXT_UNSAVED_LOST : TEXT_LOAD_QUESTION;
  gLoadRows[1].text = held ? TEXT_UNSAVED_LINE2 : TEXT_LOAD_QUESTION_LINE2;
  gLoadRows[2].text = held ? TEXT_ARE_YOU_SURE : TEXT_MENU_EMPTY_ITEM;
}

// Event 0 arrives while the cursor rests here, which is how the captions swap to mark Yes as
// chosen. Event 1 counts in state 1 alone, so a second press cannot start the load again.
intptr_t loadYesHandler(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  if (event < 0 || !screen) return 0;
  gLoadRows[3].text = TEXT_MEMORY_YES_CHOSEN;
  gLoadRows[4].text = TEXT_MEMORY_NO;
  if (event == 1 && gLoadState == 1) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    // From here the answer is final: No can no longer be reached, the rows vanish and the back
    // buttons stop working. loadEnter undoes all three for the next visit.
    FE_MENU_OPTION_ClearFlags(&gLoadRows[4], FE_OPTION_SELECTABLE);
    FE_MENU_ClearFlags(FE_SCREEN_GetMenu(screen), kTakesInput);
    FE_SCREEN_ClearFlags(screen, FE_SCREEN_BACKABLE);
    FE_MEMORY_LOAD_SetState(screen, 4);
  }
  return 0;
}

// Mirrors loadYesHandler's caption swap. Accepting just goes back; the state is left at 1, and
// loadEnter resets it on the next entry.
intptr_t loadNoHandler(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  if (event < 0 || !screen) return 0;
  gLoadRows[3].text = TEXT_MEMORY_YES;
  gLoadRows[4].text = TEXT_MEMORY_NO_CHOSEN;
  if (event == 1 && gLoadState == 1) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    FE_GoBack(screen);
  }
  return 0;
}

// Run on each entry as well as at init, because the handlers change the captions and
// loadYesHandler takes the selectable flag off No.
void setLoadRows() {
  gLoadRows[0] = {TEXT_LOAD_QUESTION, nullptr, nullptr, FE_OPTION_ACTION, 0, FE_OPTION_SHOWN | FE_OPTION_CENTRED};
  gLoadRows[1] = {TEXT_LOAD_QUESTION_LINE2, nullptr, nullptr, FE_OPTION_ACTION, 0, FE_OPTION_SHOWN | FE_OPTION_CENTRED};
  gLoadRows[2] = {TEXT_MENU_EMPTY_ITEM, nullptr, nullptr, FE_OPTION_ACTION, 0, FE_OPTION_SHOWN | FE_OPTION_CENTRED};
  gLoadRows[3] = {TEXT_MEMORY_YES, nullptr, loadYesHandler, FE_OPTION_ACTION, 0, kSlotRowFlags};
  gLoadRows[4] = {TEXT_MEMORY_NO, nullptr, loadNoHandler, FE_OPTION_ACTION, 0, kSlotRowFlags};
}

void loadEnter(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON);
  setLoadRows();
  FE_MENU_Setup(m, gLoadRows, 5);
  FE_MENU_SetExtraHeight(m, 0);
  // Comes after FE_MENU_Setup, which puts the cursor on row 0. Starting on No means that a press
  // without moving declines.
  FE_MENU_SetCurrent(m, 4);
  FE_MENU_OPTION_SetFlags(&gLoadRows[4], FE_OPTION_SELECTABLE);
  gLoadingWait = false;
  // State 0 hides the menu until the first update moves on to state 1.
  FE_MEMORY_LOAD_SetState(screen, 0);
  // Must come after setLoadRows, which would overwrite these texts with the plain question.
  chooseLoadTexts();
}

// Reads the chosen slot into the playthrough. The file may have gone or changed since the list
// was built: a slot that no longer reads is applied not at all, and the list is read again.
bool loadChosenSlot() {
  // The save layer counts slots from 1, so index 3 asks for slot 4.
  if (!SAVE_ReadSlot(kPort, 0, &gSaveRecord, gChosenIndex + 1, 1)) {
    plat_debug_printf("Save slot %d no longer reads: nothing loaded\n", int(gChosenIndex + 1));
    FE_MEMORY_RefreshSlots();
    return false;
  }
  // Replaces the low 16 bits and keeps the high ones: 0x00020005 with mission 3 becomes
  // 0x00020003.
  gMission = (gMission & ~0xFFFFu) | gSaveRecord.mission;
  // The same byte puts the " X" in the slot's caption.
  FE_FRONTDOOR_SetUnlocked(gSaveRecord.unlockFlags[3] ? 1 : 0);
  // From now on chooseLoadTexts shows the warning about losing the held playthrough.
  gGameFlags |= kRecordHeld;
  gMovieUnlockCount = gSaveRecord.movieUnlockCount;
  gMovieUnlocks = gSaveRecord.movieUnlocks;
  return true;
}

// Makes at most one state change per call, so a frame can be drawn between two states. That is how
// the loading text appears in state 4 before the read in state 2.
void FNOnUpdateMemoryLoadScreen(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in FNOnUpdateMemoryLoadScreen(...)")) return;
  switch (gLoadState) {
    case 0: FE_MEMORY_LOAD_SetState(screen, 1); break;
    case 4:
      gLoadingSince = GetTickCount();
      gLoadingWait = true;
      FE_MEMORY_LOAD_SetState(screen, 2);
      break;
    case 2:
      if (loadChosenSlot()) {
        FE_MEMORY_LOAD_SetState(screen, 7);
      } else {
        // A failed read ends the wait and returns to the list. gBackAfterLoad stays false, so the
        // list remains open for another choice.
        gLoadingWait = false;
        FE_MEMORY_LOAD_SetState(screen, 0);
        FE_GoBack(screen);
      }
      break;
    case 7:
      // Elapsed time, so that the wait holds across the tick counter's wrap.
      if (gLoadingWait && GetTickCount() - gLoadingSince >= kLoadingMs) {
        gLoadingWait = false;
        FE_FRONTDOOR_Close(0);
        FE_MEMORY_LOAD_SetState(screen, 5);
      }
      break;
    case 5:
      if (FE_FRONTDOOR_AnimationEnded()) {
        // Set before going back, since memoryEnter reads it on the way in and leaves the list as
        // well.
        gBackAfterLoad = true;
        FE_MEMORY_LOAD_SetState(screen, 0);
        FE_GoBack(screen);
      }
      break;
    default: break;
  }
  ++gLoadFrames;
}

void loadRender(FE_SCREEN* screen) {
  // Uses the same limit as state 7 of the update, so the text goes when the time is up even if the
  // update has not yet run.
  const bool waiting = gLoadState == 7 && gLoadingWait && GetTickCount() - gLoadingSince < kLoadingMs;
  if (gLoadState != 4 && !waiting) return;
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  const int16_t language = textGetLanguage();
  // Languages 3 and 4 start 16 units higher than the others.
  const float y = language == 3 || language == 4 ? 164.0f : 180.0f;
  FE_PrintWrapped(uiText(TEXT_LOADING_GAME), 256.0f, y, 30.0f, gFeMenuCamera, 432, FE_PRINT_CENTRED);
  if (gLoadState == 4) FE_MENU_ClearFlags(FE_SCREEN_GetMenu(screen), kTakesInput);
}

// ---- format screen ----

intptr_t formatYesHandler(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  // The state test lets the answer through once, as in loadYesHandler; there is no caption swap
  // here, so event 0 is ignored.
  if (event != 1 || !screen || gFormatState != 1) return 0;
  FE_MENU_ClearFlags(FE_SCREEN_GetMenu(screen), kTakesInput);
  FE_SCREEN_ClearFlags(screen, FE_SCREEN_BACKABLE);
  FE_MEMORY_FORMAT_SetState(screen, 2);
  return 0;
}

intptr_t formatNoHandler(FE_SCREEN* screen, FE_MENU_OPTION*, int32_t event) {
  if (event != 1 || !screen || gFormatState != 1) return 0;
  FE_GoBack(screen);
  return 0;
}

void formatEnter(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON);
  // Row 5 is Yes, unlike the load question, which opens on No.
  FE_MENU_SetCurrent(m, 5);
  FE_MENU_ClearFlags(m, kTakesInput);
  FE_MEMORY_FORMAT_SetState(screen, 0);
}

void FNOnUpdateMemoryFormatScreen(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in FNOnUpdateMemoryFormatScreen(...)")) return;
  switch (gFormatState) {
    case 0: FE_MEMORY_FORMAT_SetState(screen, 1); break;
    case 2:
      // This wait counts updates, not milliseconds: 300 of them are 5 seconds at 60 a second, and
      // longer at a lower rate.
      if (gFormatFrames >= 300) FE_MEMORY_FORMAT_SetState(screen, 4);
      break;
    case 4: FE_MEMORY_FORMAT_SetState(screen, 3); break;
    case 3: FE_GoBack(screen); break;
    default: break;
  }
  ++gFormatFrames;
}

void formatRender(FE_SCREEN*) {
  int32_t text = -1;
  float y = 0;
  // The question is drawn here and not as a row; the blank rows at the head of gFormatRows leave
  // space for it.
  if (gFormatState == 1) text = TEXT_UNFORMATTED, y = 150.0f;
  if (gFormatState == 2 || gFormatState == 4) text = TEXT_FORMATTING, y = 180.0f;
  if (text < 0) return;
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  FE_PrintWrapped(uiText(text), 256.0f, y, 30.0f, gFeMenuCamera, 452, FE_PRINT_CENTRED);
}
}  // namespace

// ---------------------------------------------------------------- shared

void FE_MEMORY_SlotCaption(const SAVE_RECORD* record, int32_t language, char caption[FE_MEMORY_TEXT],
                           char stamp[FE_MEMORY_TEXT]) {
  static const char* const kActs[6] = {"I", "I I", "I I I", "I V", "V", "V I"};
  static const char* const kParts[5] = {"I", "I I", "I I I", "I V", "V"};
  // An unknown language falls back on table 0 and, further down, on the month-first date, so text
  // and date agree.
  const char* const* table = textGetTable(language >= 0 && language <= 4 ? language : 0).ui;
  const int32_t startPoint = record->startPoint;
  if (startPoint >= 82) {
    // The challenge levels' captions; a start point past them has none.
    const char* text = startPoint <= 84 ? table[405 + startPoint] : nullptr;
    std::snprintf(caption, FE_MEMORY_TEXT, "%s", text && *text ? text : "?");
  } else {
    int32_t act = int16_t(record->mission);
    // Missions 1 to 4 are the act itself and later ones lie two higher: mission 7 gives act 5,
    // shown as "V", and 8 gives "V I". Anything outside 1..6 after this shows "?".
    if (act > 4) act -= 2;
    const char* words[3] = {act >= 1 && act <= 6 ? kActs[act - 1] : "?", record->unlockFlags[3] ? " X" : "-",
                            record->actPart >= 1 && record->actPart <= 5 ? kParts[record->actPart - 1] : "?"};
    formatCaption(table[TEXT_SAVE_CAPTION] ? table[TEXT_SAVE_CAPTION] : "", words, caption, FE_MEMORY_TEXT);
  }
  // Month first in English, day first in the other languages.
  const bool english = language != 1 && language != 2 && language != 3 && language != 4;
  const int32_t first = english ? record->month : record->day;
  const int32_t second = english ? record->day : record->month;
  std::snprintf(stamp, FE_MEMORY_TEXT, "%02d:%02d:%02d -- %02d/%02d/%02d", int(record->hours), int(record->minutes),
                int(record->seconds), int(first), int(second), int(record->year));
}

void FE_MEMORY_RefreshSlots() {
  // Each refresh restarts the heading's half second, whoever asked for it.
  gHeadingReadAt = GetTickCount();
  bool any = false;
  int32_t first = -1;
  for (int32_t i = 0; i < FE_MEMORY_SLOTS; ++i) {
    // A fresh zeroed record per slot keeps one slot's data from showing up in the next.
    SAVE_RECORD r{};
    if (!SAVE_ReadSlot(kPort, 0, &r, i + 1, 0)) {
      gKey[i] = -1;
      std::snprintf(gCaption[i], FE_MEMORY_TEXT, "%s", uiText(TEXT_SLOT_EMPTY));
      gStamp[i][0] = 0;
      showSlotRow(i, false);
      continue;
    }
    gKey[i] = int32_t(r.startPoint) + 10 * int32_t(r.mission);
    FE_MEMORY_SlotCaption(&r, textGetLanguage(), gCaption[i], gStamp[i]);
    showSlotRow(i, true);
    // Remembers the lowest readable slot for the cursor.
    if (first < 0) first = i;
    any = true;
  }
  // The heading can be selected just while no slot can, so the menu has a row to rest on in both
  // cases.
  if (any)
    FE_MENU_OPTION_ClearFlags(&gMemoryRows[0], FE_OPTION_SELECTABLE);
  else
    FE_MENU_OPTION_SetFlags(&gMemoryRows[0], FE_OPTION_SELECTABLE);
  // The first readable slot takes the cursor; with none, the heading holds it.
  if (gMemoryScreen) FE_MENU_SetCurrent(FE_SCREEN_GetMenu(gMemoryScreen), first >= 0 ? 2 + first : 0);
}

// Set when a slot is picked, before the question is answered, and not cleared by memoryEnter: it
// outlasts both a No and a return to the list.
int32_t FE_MEMORY_ChosenSlot() { return gChosenNumber; }
int32_t FE_MEMORY_SlotKey(int32_t i) { return i >= 0 && i < FE_MEMORY_SLOTS ? gKey[i] : -1; }
const char* FE_MEMORY_Caption(int32_t i) { return i >= 0 && i < FE_MEMORY_SLOTS ? gCaption[i] : nullptr; }
const char* FE_MEMORY_Stamp(int32_t i) { return i >= 0 && i < FE_MEMORY_SLOTS ? gStamp[i] : nullptr; }
int32_t FE_MEMORY_LOAD_State() { return gLoadState; }
int32_t FE_MEMORY_FORMAT_State() { return gFormatState; }

void FE_MEMORY_LOAD_SetState(FE_SCREEN* screen, int32_t state) {
  // A null screen fails the check below, and the state then stays as it was.
  FE_MENU* m = screen ? FE_SCREEN_GetMenu(screen) : nullptr;
  if (!ASSERT(m != nullptr, "NULL menu in FE_MEMORY_LOAD_SetState(...)")) return;
  // Setting the same state again lets the frame count run on.
  if (state != gLoadState) gLoadFrames = 0;
  gLoadState = state;
  if (state == 1)
    FE_MENU_SetFlags(m, kTakesInput);
  else
    FE_MENU_ClearFlags(m, kTakesInput);
}

void FE_MEMORY_FORMAT_SetState(FE_SCREEN* screen, int32_t state) {
  FE_MENU* m = screen ? FE_SCREEN_GetMenu(screen) : nullptr;
  if (!ASSERT(m != nullptr, "NULL menu in FE_MEMORY_FORMAT_SetState(...)")) return;
  // Needed for the wait in state 2, which would otherwise start with the frames spent on the
  // question.
  if (state != gFormatState) gFormatFrames = 0;
  gFormatState = state;
  if (state == 1)
    FE_MENU_SetFlags(m, kTakesInput);
  else
    FE_MENU_ClearFlags(m, kTakesInput);
}

void FE_MEMORY_init(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in FE_MEMORY_init()")) return;
  gMemoryScreen = screen;
  gMemoryRows[0] = {TEXT_SELECT_FILE, nullptr, headingHandler, FE_OPTION_ACTION, 0, FE_OPTION_SHOWN | FE_OPTION_CENTRED};
  gMemoryRows[1] = {TEXT_BLANK, nullptr, headingHandler, FE_OPTION_ACTION, 0, FE_OPTION_SHOWN | FE_OPTION_CENTRED};
  for (int32_t i = 0; i < FE_MEMORY_SLOTS; ++i) {
    std::snprintf(gCaption[i], FE_MEMORY_TEXT, "%s", uiText(TEXT_SLOT_EMPTY));
    gStamp[i][0] = 0;
    gKey[i] = -1;
    // The row points into gCaption, so rewriting that buffer changes the row with no further call.
    // Text -1 marks that there is no table entry.
    gMemoryRows[2 + i] = {-1, gCaption[i], slotHandler, FE_OPTION_ACTION, -1, kSlotRowFlags};
  }
  FE_SCREEN_SetTitle(screen, TEXT_LOAD_GAME);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  FE_SCREEN_SetEnter(screen, memoryEnter);
  FE_SCREEN_SetRender(screen, memoryRender);
  // Needs the finished rows, because it measures their captions. Ten rows are exactly what a list
  // shows without scrolling.
  FE_MENU_Setup(m, gMemoryRows, 10);
  FE_MENU_SetType(m, FE_MENU_LIST);
  // Must follow FE_MENU_Setup, which sets the cursor to 0.
  FE_MENU_SetCurrent(m, 2);
  gBackAfterLoad = false;
  gChosenIndex = -1;
}

void FE_MEMORY_LOAD_init(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in FE_MEMORY_LOAD_init()")) return;
  setLoadRows();
  FE_SCREEN_SetTitle(screen, TEXT_LOAD_GAME);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON);
  FE_SCREEN_SetEnter(screen, loadEnter);
  FE_SCREEN_SetUpdate(screen, FNOnUpdateMemoryLoadScreen);
  FE_SCREEN_SetRender(screen, loadRender);
  FE_MENU_Setup(m, gLoadRows, 5);
  FE_MENU_SetType(m, FE_MENU_LIST);
  FE_MENU_SetCurrent(m, 3);
  // Written directly and not through FE_MEMORY_LOAD_SetState, so the menu's flags are untouched
  // until loadEnter.
  gLoadState = 0;
  gLoadFrames = 0;
  gLoadingWait = false;
}

void FE_MEMORY_FORMAT_init(FE_SCREEN* screen) {
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "NULL menu in FE_MEMORY_FORMAT_init()")) return;
  const uint32_t text = FE_OPTION_SHOWN | FE_OPTION_CENTRED;
  // Four empty lines stand where formatRender prints its wrapped text, above the "format now"
  // line.
  for (int32_t i = 0; i < 4; ++i) gFormatRows[i] = {TEXT_BLANK, nullptr, nullptr, FE_OPTION_ACTION, 0, text};
  gFormatRows[4] = {TEXT_FORMAT_NOW, nullptr, nullptr, FE_OPTION_ACTION, 0, text};
  gFormatRows[5] = {TEXT_MEMORY_YES, nullptr, formatYesHandler, FE_OPTION_ACTION, 0, kSlotRowFlags};
  gFormatRows[6] = {TEXT_MEMORY_NO, nullptr, formatNoHandler, FE_OPTION_ACTION, 0, kSlotRowFlags};
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON);
  FE_SCREEN_SetEnter(screen, formatEnter);
  FE_SCREEN_SetUpdate(screen, FNOnUpdateMemoryFormatScreen);
  FE_SCREEN_SetRender(screen, formatRender);
  FE_MENU_Setup(m, gFormatRows, 7);
  FE_MENU_SetType(m, FE_MENU_LIST);
  FE_MENU_SetCurrent(m, 5);
  gFormatState = 0;
  gFormatFrames = 0;
}
