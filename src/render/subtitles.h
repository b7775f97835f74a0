#pragma once
// Subtitles of spoken lines at the bottom of the screen: movie lines from per-movie tables timed
// at 30 frames a second, and streamed speech timed by a tick counter, with a chain of lines that
// follow one another. A line's pages are ended by '/'; one page shows at a time.
#include <cstdint>

struct SUBTITLE_LINE {
  int32_t dialogueId;  // -1 ends the table
  float start;         // seconds from the start of the movie
  float duration;      // seconds the line stays up
};
struct SPEECH_CHAIN {
  int32_t dialogueId;
  float delay;     // seconds before the first page
  float pageTime;  // seconds a page stays up
};
constexpr int32_t SUBTITLE_CHAIN_LENGTH = 9;

struct SUBTITLE_STATE {
  int32_t currentId;
  const SUBTITLE_LINE* table;
  int32_t entry;
  int32_t frameCounter;
  int32_t startFrame;
  int32_t elapsed;
  int32_t duration;
  int32_t page;       // 1-based
  int32_t pageCount;
  int32_t perPage;    // frames or ticks a page
  int32_t delay;      // ticks
  float delayCount;
  float accumulator;
  int32_t chainPosition;  // 0..8
  int32_t movieRate;      // 30
  int32_t tickRate;       // 60 in the US region, else 50
};
extern uint32_t gSubtitleActive;
extern SUBTITLE_STATE gSubtitles;
extern const SPEECH_CHAIN kSpeechChain[SUBTITLE_CHAIN_LENGTH];

// The table of a movie id, or null when the movie has none.
const SUBTITLE_LINE* subtitlesMovieTable(int32_t movieId);
void subtitlesMovieUpdate(int32_t movieId);
void subtitlesStartMovieTable(const SUBTITLE_LINE* table);
void subtitlesStartSpeech(int32_t dialogueId, int32_t ignored);
void subtitlesUpdateSpeech();
bool subtitlesIsChainLine();
void subtitlesDrawMoviePage(const char* text);
void subtitlesDrawSpeechPage(const char* text);
// The text of page (1-based) of a dialogue line: the characters before its page-th '/'.
// Writes at most size - 1 characters; false when the line has no such page.
bool subtitlesGetPage(const char* text, int32_t page, char* out, int32_t size);
