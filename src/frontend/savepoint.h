#pragma once
// The save-point screen: the mission's statistics counted up over a background picture, the
// totals and the high-score entry, then CONTINUE, SAVE and EXIT; SAVE leads through a question
// and the eight slots to writing gSaveRecord into a slot file.
#include <cstdint>

struct MAIN_HANDLER;

extern MAIN_HANDLER gSavePointHandler;

// The handler the mission code pushes at a save point and at a mission's end.
MAIN_HANDLER* saveSavePointHandler();
// 1 from the countdown before a write until the write has returned (a mission end waits).
int32_t saveIsWriting();

// The mission's statistics as the mission code keeps them in its block (little-endian, in this
// order): the counts, the collected bits and the point sums of the double and triple strikes.
struct SAVEPOINT_STATS {
  int16_t stealth, doubles, triples, bowling, combat, dogTags, dossierFiles, comicCovers;
  uint32_t dossierFileBits, comicCoverBits;
  int32_t doublePoints, triplePoints;
};
SAVEPOINT_STATS savePointReadStats();
void savePointWriteStats(const SAVEPOINT_STATS& stats);

// The screen's states.
enum SAVEPOINT_STATE : int32_t {
  SAVEPOINT_ASK_SAVE = 0,
  SAVEPOINT_WAIT_UNIT = 1,
  SAVEPOINT_SAVING = 9,
  SAVEPOINT_SAVED = 11,
  SAVEPOINT_FAILED = 13,
  SAVEPOINT_ASK_CANCEL = 14,
  SAVEPOINT_CANCELLED = 15,
  SAVEPOINT_SLOTS = 16,
  SAVEPOINT_ASK_OVERWRITE = 17,
  SAVEPOINT_SAVED_DONE = 18,
  SAVEPOINT_MENU = 19,
  SAVEPOINT_ASK_CONTINUE = 21,
  SAVEPOINT_ASK_EXIT = 22,
};

// What the screen shows, for the inspector and tests.
struct SAVEPOINT_VIEW {
  int32_t state;
  int32_t phase;   // 0 fading in, 2 shown, 1 fading out
  int32_t alpha;   // 0..255
  int32_t menu;    // 0 CONTINUE, 1 SAVE, 2 EXIT
  int32_t slot;    // the slot cursor 0..7
  int32_t choice;  // the open question's choice: 1 Yes, 0 No
  const char* stateText;  // the state's text drawn this frame ("" for none)
  // The counted values the page shows: steps reached and the points shown of each row.
  int32_t stealth, doubles, triples, combat, bowling;
  int32_t doublePoints, triplePoints, pointsShown;
  bool countingDone, scoreShown, totalShown;
  int32_t missionScore;
  bool banner, strikeList, savedThisVisit;
  char dogTagTotals[64];  // the dog-tag row's totals as drawn last
};
SAVEPOINT_VIEW savePointView();
