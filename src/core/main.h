#pragma once
// The game entry, the command line, the start-up sequence, the main loop with its handler stack
// and the frame timer.
#include <cstdint>

// A handler: what the game does at a given moment. Records are static and owned by the modules
// that push them; the stack holds pointers. Any callback may be null.
struct MAIN_HANDLER {
  uint32_t flags;  // MAIN_HANDLER_FREEZE_WORLD, MAIN_HANDLER_TIMED_DESTROY
  void (*enter)(int32_t resumed);  // resumed 1 when the handler above was popped
  void (*preUpdate)();
  void (*update)();
  void (*draw)();
  void (*leave)(int32_t covered);  // covered 1 when another handler is pushed over it
};
enum : uint32_t {
  MAIN_HANDLER_FREEZE_WORLD = 1,   // frame time 0; no object pass, matrix flip or world frame count
  MAIN_HANDLER_TIMED_DESTROY = 2,  // the effects' timed destruction counts down before the draw
};

// ---- handler stack ----
void mainPushHandler(MAIN_HANDLER* record);
void mainPopHandler();
void mainPopHandlerNoStartNextHandler();
void mainPushHandlerBatched(MAIN_HANDLER* record);
void mainPopHandlerBatched();
void mainPopHandlerNoStartNextHandlerBatched();
MAIN_HANDLER* mainFlushHandlerBatch();
MAIN_HANDLER* mainCurrentHandler();
int32_t mainHandlerDepth();
// Empties the stack and the batch queue without calling any callback (tests).
void mainResetHandlers();

// ---- frame timer ----
extern uint32_t gFrameStart;
extern float gRealFrameTime;
extern float gScaledFrameTime;
extern float gFrameTime;
extern float gTimeScale;
extern float gTickFraction;
extern uint32_t gTickCount60;
void mainUpdateFrameTimer();

// ---- loop counters ----
extern uint32_t gLoopPassCount;
extern uint32_t gTotalFrameCount;
extern uint32_t gFrameCount;
extern uint32_t gMissionFrameCount;

// ---- command line and options ----
enum { MAIN_MAX_ARGS = 20, MAIN_COMMAND_LINE_SIZE = 392 };
extern int32_t gTextLanguage;
extern int32_t gMissionOption;
extern int32_t gStartPointOption;
extern int32_t gActStartPoint;
extern int32_t gLoadAllParticles;
extern int32_t gGodMode;
extern int32_t gShowParticleStats;
extern int32_t gResidentBanks[3];
extern const int32_t actMissionTable[9];
extern const int32_t actStartPointTable[7][7];

int32_t mainGameEntry(int32_t argc, char** argv);
// Splits GetCommandLine into at most MAIN_MAX_ARGS words in a static copy of at most
// MAIN_COMMAND_LINE_SIZE - 1 characters; longer input is cut.
void mainSplitCommandLine(int32_t* argc, char*** argv);
void mainParseOptions(int32_t argc, char** argv);
void gameSetDefaultOptions();
char* mainLanguageFilePath(const char* name);
void mainShowLegalScreen();
void mainShowIntroAndTitle();
void mainClearScore();
// The text language for a registry language code (0 English, 2 German, 4 Spanish, 5 Italian,
// anything else French).
int32_t mainTextLanguageForRegistry(int32_t code);
// Resets the option globals to their start values (tests).
void mainResetOptions();

// ---- the loop ----
// The start-up sequence, the frame loop and the shutdown; returns 0.
int32_t mainLoop();
// The parts of mainLoop, for tests and the benchmark.
void mainStartup();
void mainRunPass();
void mainShutdown();
// Whether the last pass was drawn: what the next pass hands to worldSubmitFrame.
bool mainPreviousPassDrawn();
// Closes the window after that many drawn passes (0: never); the game reads RAVVIK_FRAMES.
void mainSetFrameLimit(uint32_t frames);
