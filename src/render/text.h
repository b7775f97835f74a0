#pragma once
// Localised text tables, the message queue, positional messages and the reward banner. All
// drawing goes through the printer on the 512 x 448 screen; main thread only.
#include <cstdint>

#include "render/subtitles.h"  // gSubtitleActive, subtitlesUpdateSpeech (the game update calls them)
#include "render/textids.h"

constexpr int32_t TEXT_MESSAGE_SLOTS = 5;
constexpr int32_t TEXT_MESSAGE_LENGTH = 80;  // characters of a slot and a line, with the terminator
constexpr int32_t TEXT_BLOCK_LINES = 10;
constexpr int32_t TEXT_MESSAGE_WIDTH = 460;
constexpr int32_t TEXT_MAX_POSITIONAL = 20;

// One language's table: the UI texts (TEXT_UI_COUNT and a null) and the dialogue lines
// (TEXT_DIALOGUE_COUNT and a null). Missing entries point at the shared empty string.
struct TEXT_TABLE {
  const char* const* ui;
  const char* const* dialogue;
};

struct TEXT_BLOCK {
  float duration;
  float elapsed;
  int16_t showing;
  int16_t lineCount;
  char lines[TEXT_BLOCK_LINES][TEXT_MESSAGE_LENGTH];
};

// --- language and lookup ---
extern int16_t gLanguage;
extern const char* const* gTextTable;      // UI texts of the current language
extern const char* const* gDialogueTable;  // dialogue lines of the current language
extern int32_t gLastHintMessageFrame;
// The language of the text tables: 0 English, 1 French, 2 Spanish, 3 German, 4 Italian.
int16_t textGetLanguage();
// Selects the tables of a language; values outside 0..4 change only the language word.
void textSelectLanguage(int32_t language);
// The table of a language (0..4), built on first use.
const TEXT_TABLE& textGetTable(int32_t language);
int32_t textGetLogoSprite();

// --- the message queue ---
int32_t textAddMessage(const char* text, float seconds, int32_t clearFirst);
void textClearMessages();
void textSkipMessage(int32_t keep);
void textUpdateMessages();
int32_t textQueuedMessages();
// The message block on screen (for tests and the pause menus).
const TEXT_BLOCK& textCurrentMessage();
void textSplitLines(TEXT_BLOCK* block, const char* text, int32_t width);
void textDrawLines(TEXT_BLOCK* block, int32_t* y, int32_t lineStep);
int32_t textFitChars(const char* text, int32_t width);

// --- positional messages ---
// What the positional messages and the banner need of the world above the renderer; the game
// installs it at start-up. Until then no room exists and nothing is added to the score.
struct TEXT_WORLD_HOOKS {
  bool (*roomExists)(int16_t room);
  uint32_t (*roomSeenMask)(int16_t room);       // cameras that saw the room's scene object this frame
  int32_t (*recheckDelay)(float distanceSquared);  // frames until the next distance check
  void (*addScore)(int32_t points);              // adds without raising the shown score at once
  void (*drawSpinningSprite)(float x, float y, float size, float alpha, float speed);
  int32_t (*strikeCounter)();                    // n of the current strike reward
  int32_t (*strikePoints)();                     // the points field of the current strike record
  int32_t (*strikePresses)();                    // the presses the strike code keeps
};
void textSetWorldHooks(const TEXT_WORLD_HOOKS& hooks);
void textAddPositionalMessage(int16_t room, const float* position, float radius, const char* text, int32_t ignored,
                              float seconds);
void textUpdatePositionalMessages();
int32_t textPositionalMessageCount();

// --- the reward banner ---
void textShowSkillReward(const char* title, const char* subtitle, float seconds, int32_t points, int32_t inStyle,
                         int32_t outStyle);
void rewardMessageUpdate();
bool textRewardActive();

// --- the reward messages of the game's draw (drawn while their switch is on) ---
extern uint32_t gRewardMessagesSwitch;
void rewardMessagesDraw();

// --- formatting ---
char* textBuildButtonComboString(char* out, int32_t presses);
int32_t textFormatPoints(char* out);
