// Movie and speech subtitles.
#include "render/subtitles.h"

#include <cstring>

#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "render/Print.h"
#include "render/text.h"
#include "render/textids.h"

// Nonzero from the start of a movie table or speech line. Only the end of a speech clears it here;
// a movie table that has run out leaves it set, and subtitlesMovieUpdate then idles on the end
// entry.
uint32_t gSubtitleActive = 0;
// One record serves both kinds of subtitle, so starting one overwrites the other. Its times are
// movie frames (30 a second) while a movie table plays and ticks (60 or 50 a second) during
// speech, so each start must be followed by the update of its own kind. A null table is what lets
// subtitlesMovieUpdate take over from speech.
SUBTITLE_STATE gSubtitles{};

// Lines that follow one another without a new call: when one ends, subtitlesUpdateSpeech starts
// the next by position. Order therefore matters, and ids must stay unique because chainIndex
// returns the first match.
const SPEECH_CHAIN kSpeechChain[SUBTITLE_CHAIN_LENGTH] = {
    {108, 2.36f, 2.3f}, {116, 0.03f, 5.03f}, {118, 2.3f, 1.2f},  {688, 0.07f, 6.5f},  {689, 0.57f, 4.3f},
    {119, 1.73f, 3.67f}, {120, 0.1f, 4.06f}, {121, 1.6f, 5.0f}, {122, 0.44f, 3.96f},
};

namespace {
// The movie tables: dialogue id, start and duration in seconds, timed to each soundtrack.
const SUBTITLE_LINE kMovie1[] = {
    {171, 22.96f, 4.80f},
    {172, 27.53f, 8.50f},
    {-1, 0.00f, 0.00f},
};
// The -1 entry is the only end mark, as no table length is kept; without it the update would read
// past the array. Entries need rising start times, because they are played strictly in order.
const SUBTITLE_LINE kMovie2[] = {
    {869, 2.47f, 2.50f},
    {870, 6.90f, 2.30f},
    {871, 10.84f, 3.30f},
    {872, 14.58f, 3.80f},
    {873, 18.77f, 3.50f},
    {874, 22.74f, 2.30f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie3[] = {
    {875, 3.98f, 2.40f},
    {876, 7.24f, 4.20f},
    {877, 14.11f, 4.00f},
    {878, 19.40f, 5.40f},
    {879, 25.22f, 5.00f},
    {880, 31.24f, 2.50f},
    {881, 34.33f, 3.10f},
    {882, 39.77f, 2.60f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie5[] = {
    {883, 3.42f, 3.30f},
    {884, 8.39f, 2.20f},
    {885, 11.04f, 2.70f},
    {886, 15.74f, 3.50f},
    {887, 20.33f, 4.00f},
    {888, 25.76f, 3.00f},
    {889, 31.05f, 4.40f},
    {890, 36.36f, 4.00f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie6[] = {
    {891, 4.13f, 4.60f},
    {892, 9.75f, 5.40f},
    {893, 15.75f, 3.50f},
    {894, 21.44f, 2.50f},
    {895, 25.46f, 2.10f},
    {896, 29.53f, 4.70f},
    {897, 35.96f, 5.10f},
    {898, 42.14f, 4.40f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie8[] = {
    {899, 3.24f, 3.60f},
    {900, 9.24f, 5.30f},
    {901, 16.03f, 4.30f},
    {902, 20.78f, 4.50f},
    {903, 27.20f, 5.50f},
    {904, 35.05f, 3.00f},
    {905, 39.31f, 4.30f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie9[] = {
    {906, 2.89f, 2.60f},
    {907, 6.08f, 2.20f},
    {908, 10.50f, 2.50f},
    {909, 13.92f, 3.40f},
    {910, 19.80f, 2.30f},
    {911, 23.52f, 3.90f},
    {912, 29.93f, 4.90f},
    {913, 37.29f, 3.00f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie10[] = {
    {914, 2.58f, 5.10f},
    {915, 10.37f, 2.50f},
    {916, 13.61f, 2.80f},
    {917, 17.29f, 3.70f},
    {918, 22.76f, 2.90f},
    {919, 25.97f, 3.50f},
    {920, 30.69f, 4.00f},
    {921, 37.37f, 4.40f},
    {922, 43.36f, 4.20f},
    {923, 49.55f, 2.20f},
    {-1, 0.00f, 0.00f},
};
// Played for movie 23 as well as movie 11, so a change of timing here affects both.
const SUBTITLE_LINE kMovie11[] = {
    {924, 3.84f, 5.10f},
    {925, 11.23f, 3.40f},
    {926, 15.93f, 2.40f},
    {927, 20.22f, 2.20f},
    {928, 22.89f, 2.70f},
    {929, 26.30f, 3.20f},
    {930, 29.93f, 2.00f},
    {931, 32.61f, 2.40f},
    {932, 36.22f, 2.10f},
    {933, 40.81f, 4.10f},
    {934, 45.58f, 2.90f},
    {935, 49.65f, 3.30f},
    {936, 53.56f, 5.00f},
    {937, 61.34f, 3.60f},
    {938, 66.45f, 2.30f},
    {939, 69.31f, 3.20f},
    {940, 73.47f, 4.90f},
    {941, 79.07f, 2.10f},
    {942, 83.85f, 3.80f},
    {943, 88.32f, 3.90f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie12[] = {
    {944, 3.08f, 5.40f},
    {945, 10.94f, 4.40f},
    {946, 16.29f, 3.30f},
    {947, 20.31f, 4.70f},
    {948, 26.64f, 4.70f},
    {949, 32.46f, 2.80f},
    {950, 37.59f, 5.40f},
    {951, 45.42f, 4.80f},
    {952, 52.57f, 4.60f},
    {953, 58.04f, 3.80f},
    {954, 63.03f, 2.10f},
    {955, 65.50f, 3.00f},
    {956, 69.45f, 4.40f},
    {957, 76.54f, 3.60f},
    {958, 82.78f, 5.50f},
    {959, 90.97f, 3.30f},
    {960, 95.12f, 2.80f},
    {961, 98.71f, 2.70f},
    {962, 103.27f, 5.20f},
    {963, 110.87f, 3.70f},
    {964, 116.50f, 4.80f},
    {965, 121.81f, 4.30f},
    {966, 128.68f, 4.70f},
    {967, 135.56f, 3.70f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie15[] = {
    {968, 3.87f, 3.20f},
    {969, 9.37f, 5.40f},
    {970, 16.06f, 3.40f},
    {971, 22.13f, 4.50f},
    {972, 27.36f, 2.40f},
    {973, 30.44f, 5.20f},
    {974, 37.96f, 2.50f},
    {975, 42.83f, 5.40f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie16[] = {
    {976, 2.55f, 3.90f},
    {977, 7.08f, 2.00f},
    {978, 11.81f, 4.30f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie17[] = {
    {979, 4.30f, 3.50f},
    {980, 10.28f, 4.90f},
    {981, 16.01f, 2.90f},
    {982, 19.94f, 2.80f},
    {983, 24.51f, 2.90f},
    {984, 28.76f, 2.50f},
    {985, 33.84f, 3.20f},
    {986, 38.49f, 4.00f},
    {987, 45.05f, 3.50f},
    {988, 51.14f, 3.80f},
    {989, 56.57f, 3.80f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie18[] = {
    {990, 2.82f, 2.60f},
    {991, 5.73f, 4.80f},
    {992, 11.26f, 3.70f},
    {993, 17.07f, 3.90f},
    {994, 22.08f, 3.80f},
    {995, 27.57f, 4.70f},
    {996, 32.84f, 4.00f},
    {997, 37.76f, 3.00f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie19[] = {
    {998, 3.02f, 4.00f},
    {999, 9.22f, 5.20f},
    {1000, 15.83f, 4.10f},
    {1001, 21.49f, 3.80f},
    {1002, 27.32f, 3.60f},
    {1003, 32.55f, 3.70f},
    {1004, 38.90f, 4.40f},
    {1005, 45.79f, 5.30f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie20[] = {
    {1006, 3.18f, 5.30f},
    {1007, 10.88f, 2.50f},
    {1008, 13.98f, 3.50f},
    {1009, 17.96f, 2.80f},
    {1010, 21.24f, 4.30f},
    {1011, 27.80f, 5.10f},
    {1012, 33.59f, 4.50f},
    {1013, 40.04f, 2.50f},
    {1014, 45.05f, 5.40f},
    {1015, 51.30f, 5.30f},
    {1016, 57.90f, 3.70f},
    {1017, 64.37f, 4.90f},
    {1018, 69.97f, 3.50f},
    {1019, 75.06f, 3.20f},
    {1020, 79.05f, 3.10f},
    {1021, 84.26f, 2.10f},
    {1022, 88.05f, 3.50f},
    {1023, 91.90f, 3.20f},
    {1024, 96.96f, 3.80f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie21[] = {
    {1025, 4.46f, 4.80f},
    {1026, 11.99f, 2.40f},
    {1027, 15.35f, 2.10f},
    {1028, 19.70f, 2.90f},
    {1029, 23.22f, 3.50f},
    {1030, 29.30f, 4.90f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie22[] = {
    {1031, 1.95f, 5.20f},
    {1032, 8.88f, 4.50f},
    {1033, 13.90f, 2.20f},
    {1034, 18.12f, 3.50f},
    {1035, 22.10f, 5.30f},
    {1036, 29.29f, 4.80f},
    {1037, 34.60f, 5.00f},
    {1038, 40.07f, 5.00f},
    {1039, 46.50f, 3.20f},
    {1040, 51.38f, 5.20f},
    {1041, 57.55f, 2.50f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie25[] = {
    {1042, 2.22f, 2.40f},
    {1043, 5.32f, 2.20f},
    {1044, 8.32f, 3.10f},
    {1045, 12.48f, 4.70f},
    {1046, 18.20f, 3.80f},
    {1047, 22.74f, 3.20f},
    {1048, 26.29f, 2.90f},
    {-1, 0.00f, 0.00f},
};
// In language 0 drawPage hides ids below 1079, so of this table only the last four lines, from
// 50.03 s on, are drawn there.
const SUBTITLE_LINE kMovie26[] = {
    {1071, 3.70f, 3.90f},
    {1072, 8.37f, 3.70f},
    {1073, 14.71f, 2.40f},
    {1074, 19.46f, 3.50f},
    {1075, 24.50f, 4.90f},
    {1076, 30.68f, 3.80f},
    {1077, 36.50f, 5.40f},
    {1078, 43.06f, 4.90f},
    {1079, 50.03f, 4.20f},
    {1080, 55.54f, 3.20f},
    {1081, 59.18f, 2.50f},
    {1082, 62.16f, 4.60f},
    {-1, 0.00f, 0.00f},
};
const SUBTITLE_LINE kMovie27[] = {
    {174, 3.50f, 3.90f},
    {175, 8.00f, 3.70f},
    {-1, 0.00f, 0.00f},
};

// Never returns null: a missing table, an id out of range (the -1 end mark included) and an empty
// slot all give the same fixed string, so callers can pass the result straight to strlen or
// strchr.
const char* dialogueText(int32_t id) {
  if (!gDialogueTable || id < 0 || id >= TEXT_DIALOGUE_COUNT || !gDialogueTable[id]) return "";
  return gDialogueTable[id];
}

// Position of a dialogue id in the speech chain, or -1, which callers use as the test for an
// ordinary line.
int32_t chainIndex(int32_t id) {
  for (int32_t i = 0; i < SUBTITLE_CHAIN_LENGTH; ++i)
    if (kSpeechChain[i].dialogueId == id) return i;
  return -1;
}

// Sets up the movie record at the current entry.
void startMovieLine(bool starting) {
  SUBTITLE_STATE& s = gSubtitles;
  const SUBTITLE_LINE& line = s.table[s.entry];
  s.page = 1;
  s.elapsed = 0;
  s.currentId = line.dialogueId;
  // Counted from the start of the movie, not from the previous line, which is why frameCounter is
  // not reset here. The product is cut to whole frames: 22.96 s gives 688.
  s.startFrame = int32_t(float(s.movieRate) * line.start);
  s.pageCount = PrintCountSlashes(dialogueText(line.dialogueId));
  // The pages share this time equally in whole frames. 8.50 s is 255 frames, so two pages get 127
  // each; at elapsed 255 the page number moves on to 3, past the count, and that last frame draws
  // nothing.
  s.duration = int32_t(float(s.movieRate) * line.duration);
  // A line without any page mark has no pages: it shows nothing for its time.
  if (s.pageCount == 0)
    s.perPage = 0;
  else if (starting)
    s.perPage = int32_t(float(s.movieRate) * line.duration / float(s.pageCount));
  else
    s.perPage = s.duration / s.pageCount;
}

// Language filtering happens here and not in the updates, so a hidden line still takes its full
// time and later lines keep their place. Language 0 shows no speech at all and only movie lines
// from id 1079 up; language 1 leaves out two movie ids.
void drawPage(const char* text, bool movie) {
  const int16_t language = textGetLanguage();
  const int32_t id = gSubtitles.currentId;
  if (!movie && language == 0) return;
  if (movie && language == 0 && id < 1079) return;
  if (movie && language == 1 && (id == 1081 || id == 1056)) return;
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.8f, 1.0f);
  const int32_t n = PrintCountWrappedLines(text, 0, TEXT_MESSAGE_WIDTH);
  // Centres the block vertically by its wrapped line count, 24 units a line plus 20, in a height
  // of 448 less 40. Two lines make 68, so y is (448 - 68 - 40) / 2 = 170, or 174 for a movie.
  int32_t y = int32_t(float(448 - int32_t(float(n) * 24.0f + 20.0f) - 40) * 0.5f);
  if (movie) y += 4;
  PrintSetColour(0, 0, 0, 255);
  PrintXWrappedCentred(text, y, 12, nullptr, TEXT_MESSAGE_WIDTH);
  // Second pass over the same text, in the outline font and grey instead of black. Position, scale
  // and wrap width must match the first pass, or the two would not line up.
  PrintSetFont(PRINT_FONT_OUTLINE);
  PrintSetScale(0.8f, 1.0f);
  PrintSetColour(96, 96, 96, 255);
  PrintXWrappedCentred(text, y, 12, nullptr, TEXT_MESSAGE_WIDTH);
}

void drawCurrentPage(bool movie) {
  char page[1024];
  // The page is copied out because the table text holds all pages in one string. A page number
  // without a closed page draws nothing.
  if (!subtitlesGetPage(dialogueText(gSubtitles.currentId), gSubtitles.page, page, int32_t(sizeof page))) return;
  if (movie)
    subtitlesDrawMoviePage(page);
  else
    subtitlesDrawSpeechPage(page);
}
}  // namespace

// Ids without a table give null; subtitlesMovieUpdate then starts nothing and looks the id up
// again on its next call.
const SUBTITLE_LINE* subtitlesMovieTable(int32_t movieId) {
  switch (movieId) {
    case 1: return kMovie1;
    case 2: return kMovie2;
    case 3: return kMovie3;
    case 5: return kMovie5;
    case 6: return kMovie6;
    case 8: return kMovie8;
    case 9: return kMovie9;
    case 10: return kMovie10;
    case 11:
    case 23: return kMovie11;
    case 12: return kMovie12;
    case 15: return kMovie15;
    case 16: return kMovie16;
    case 17: return kMovie17;
    case 18: return kMovie18;
    case 19: return kMovie19;
    case 20: return kMovie20;
    case 21: return kMovie21;
    case 22: return kMovie22;
    case 25: return kMovie25;
    case 26: return kMovie26;
    case 27: return kMovie27;
    default: return nullptr;
  }
}

// Pages count from 1 and each must be closed by a slash. In "one/two/" page 2 is "two" and page 3
// fails; in "one/two" page 2 fails as well, since text after the last slash is not a page. On
// failure out is left untouched.
bool subtitlesGetPage(const char* text, int32_t page, char* out, int32_t size) {
  if (!text || page < 1 || size < 1) return false;
  const char* at = text;
  for (int32_t p = 1; p < page; ++p) {
    at = std::strchr(at, '/');
    if (!at) return false;
    ++at;
  }
  const char* end = std::strchr(at, '/');
  if (!end) return false;
  size_t length = size_t(end - at);
  // Too long a page is cut to size - 1 bytes, leaving room for the terminator.
  if (length > size_t(size - 1)) length = size_t(size - 1);
  std::memcpy(out, at, length);
  out[length] = 0;
  return true;
}

// The table must not be null, as its first entry is read at once. An empty table still becomes
// active, but the update stops at its end mark.
void subtitlesStartMovieTable(const SUBTITLE_LINE* table) {
  SUBTITLE_STATE& s = gSubtitles;
  s.movieRate = 30;
  s.table = table;
  s.entry = 0;
  s.frameCounter = 0;
  gSubtitleActive = 1;
  if (table[0].dialogueId == -1) {
    s.currentId = -1;
    s.pageCount = 0;
    return;
  }
  startMovieLine(true);
}

// Time is counted in calls, so this has to run once per movie frame at 30 a second. The call that
// loads the table only sets it up; counting begins with the next one. While a table is loaded and
// active movieId is ignored, even after the last line, so another movie needs the flag cleared,
// the table nulled or a direct subtitlesStartMovieTable.
void subtitlesMovieUpdate(int32_t movieId) {
  SUBTITLE_STATE& s = gSubtitles;
  if (!gSubtitleActive || !s.table) {
    const SUBTITLE_LINE* table = subtitlesMovieTable(movieId);
    if (table) subtitlesStartMovieTable(table);
    return;
  }
  if (s.table[s.entry].dialogueId == -1) return;
  ++s.frameCounter;
  if (s.frameCounter < s.startFrame) return;
  // A line runs its full time even when the next is already due. In movie 1 the first line starts
  // at frame 688 and lasts 144, so it is drawn through frame 832; frame 833 switches, and the
  // second line, due at 825, first appears at 834.
  if (s.elapsed > s.duration) {
    ++s.entry;
    if (s.table[s.entry].dialogueId == -1) return;
    startMovieLine(false);
    return;
  }
  if (s.elapsed > s.perPage * s.page) ++s.page;
  ++s.elapsed;
  if (s.page >= 1 && s.page <= s.pageCount) drawCurrentPage(true);
}

// Not a pure test: when the current line is the first of the chain it also resets chainPosition.
// It reads currentId, so that must be set before the call.
bool subtitlesIsChainLine() {
  const int32_t i = chainIndex(gSubtitles.currentId);
  if (i == 0) gSubtitles.chainPosition = 0;
  return i >= 0;
}

void subtitlesStartSpeech(int32_t dialogueId, int32_t) {
  SUBTITLE_STATE& s = gSubtitles;
  const int32_t rate = gRegionUS ? 60 : 50;
  s.tickRate = rate;
  s.table = nullptr;  // speech replaces movie subtitles
  // The default page time is in ticks, not seconds: 140 lasts about 2.3 s at 60 a second and 2.8 s
  // at 50. The special cases below scale with the rate instead, so they last equally long at both.
  int32_t delay = 0, perPage = 140;
  const int32_t chain = chainIndex(dialogueId);
  if (chain >= 0) {
    delay = int32_t(float(rate) * kSpeechChain[chain].delay);
    perPage = int32_t(float(rate) * kSpeechChain[chain].pageTime);
  } else if (dialogueId == 250) {
    delay = 3 * rate;
  } else if (dialogueId == 464) {
    perPage = 5 * rate;
  } else if (dialogueId == 757) {
    delay = 2 * rate;
    perPage = 4 * rate;
  } else if (dialogueId == 766) {
    delay = (textGetLanguage() == 1 ? 2 : 4) * rate;
  }
  s.entry = 0;
  s.page = 1;
  s.accumulator = 0.0f;
  s.delay = delay;
  s.delayCount = float(delay);
  s.elapsed = 0;
  s.currentId = dialogueId;
  s.perPage = perPage;
  const int32_t length = int32_t(std::strlen(dialogueText(dialogueId)));
  // Estimated from the text length, not from its slashes, and used to stretch the duration: 132
  // characters give 3, so 420 ticks at the default page time. Anything under 88 characters counts
  // as 1. Chain lines ignore it and last one page time.
  s.pageCount = length / 44 > 1 ? length / 44 : 1;
  gSubtitleActive = 1;
  s.duration = subtitlesIsChainLine() ? perPage : perPage * s.pageCount;
}

void subtitlesUpdateSpeech() {
  SUBTITLE_STATE& s = gSubtitles;
  if (!gSubtitleActive) return;
  // Speech follows elapsed time rather than calls, so its length does not depend on the frame
  // rate.
  const float step = float(s.tickRate) * gFrameTime;
  if (s.delay > 0) {
    s.delayCount -= step;
    if (s.delayCount <= 0.0f) {
      // The overshoot of the delay is carried into the line so no time is lost: 0.5 ticks left and
      // a step of 2 start it at 1.5. The accumulator keeps the fraction that elapsed drops.
      s.accumulator = -s.delayCount;
      s.elapsed = int32_t(s.accumulator);
      s.delay = 0;
    }
    return;
  }
  if (s.elapsed > s.duration) {
    // The next line comes from chainPosition, not from the place of currentId, so the chain runs
    // in step only when it was entered at its first id. After the last position it ends like any
    // other line.
    if (chainIndex(s.currentId) >= 0 && s.chainPosition < SUBTITLE_CHAIN_LENGTH - 1) {
      ++s.chainPosition;
      const int32_t position = s.chainPosition;
      subtitlesStartSpeech(kSpeechChain[position].dialogueId, 0);
      s.chainPosition = position;
      return;
    }
    // With the flag cleared, this update returns at once and the next subtitlesMovieUpdate is free
    // to load a table.
    gSubtitleActive = 0;
    s.elapsed = 0;
    s.pageCount = 0;
    s.accumulator = 0.0f;
    s.page = 1;
    return;
  }
  if (s.elapsed > s.perPage * s.page && s.pageCount == 1) ++s.page;
  s.accumulator += step;
  s.elapsed = int32_t(s.accumulator);
  if (s.page >= 1 && s.page <= s.pageCount) drawCurrentPage(false);
}

void subtitlesDrawMoviePage(const char* text) { drawPage(text, true); }
void subtitlesDrawSpeechPage(const char* text) { drawPage(text, false); }
