#pragma once
// What every layer shares of the main loop: the handler record and its stack, the frame timer
// and the loop counters. The loop that drives them, the start-up and the shutdown are the
// game's own (game/mainloop.h).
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
// Whether the current handler freezes the world (its flags' bit 0).
bool mainHandlerFreezesWorld();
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
