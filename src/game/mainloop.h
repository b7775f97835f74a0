#pragma once
// The game entry, the command line, the start-up sequence, the frame loop that drives the
// handler stack (core/main.h) and the shutdown.
#include <cstdint>

#include "sound/sndbank.h"  // gResidentBanks

// ---- command line and options ----
enum { MAIN_MAX_ARGS = 20, MAIN_COMMAND_LINE_SIZE = 392 };
extern int32_t gMissionOption;
extern int32_t gStartPointOption;
extern int32_t gActStartPoint;
extern int32_t gLoadAllParticles;
extern int32_t gGodMode;
extern int32_t gShowParticleStats;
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
// The pass's step of the effects after the handler's update: the particle systems, then
// hemispheres, tori, effect lights, shockwaves.
void mainStepEffectPrimitives();
void mainRunPass();
void mainShutdown();
// Whether the last pass was drawn: what the next pass hands to worldSubmitFrame.
bool mainPreviousPassDrawn();
// Closes the window after that many drawn passes (0: never); the game reads RAVVIK_FRAMES.
void mainSetFrameLimit(uint32_t frames);
// Called at the start of every pass of the frame loop, before the window's messages are pumped,
// and at its end, after the frame was presented, each with the number of frames drawn since the
// loop began (null: none); a scripted run posts its keys and takes its named shots there.
using MainPassHook = void (*)(uint32_t framesDrawn);
void mainSetPassHooks(MainPassHook begin, MainPassHook end);
// Called once the last pass of a frame limit has presented its frame, before the window closes
// (null: none); the game's screenshot option saves that frame.
void mainSetFrameLimitHook(void (*hook)());
