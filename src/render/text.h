#pragma once
// Localised text tables.
#include <cstdint>

// The language of the text tables: 0 English, 1 French, 2 Spanish, 3 German, 4 Italian.
int32_t textGetLanguage();
// Selects the text tables of a language (0 English, 1 French, 2 Spanish, 3 German, 4 Italian).
void textSelectLanguage(int32_t language);
// The UI texts of the current language, indexed by text id (null before a language is chosen).
extern const char* const* gTextTable;
// Shows the text of an id on screen for a time (seconds).
void textAddMessage(int32_t textId, float seconds);

// ---- the message queue, the reward banner and the subtitles (what the game flow uses) ----
extern uint32_t gRewardMessagesSwitch;  // the reward messages are drawn
extern uint32_t gSubtitleActive;
void textClearMessages();
void textUpdateMessages();
void rewardMessageUpdate();
void rewardMessagesDraw();
void subtitlesUpdateSpeech();
