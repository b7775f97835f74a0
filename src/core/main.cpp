// The handler stack with its batch queue, the frame timer and the loop counters: what every
// layer shares of the main loop. The loop itself, the start-up and the shutdown sit above all
// subsystems, in the game's own folder.
#include "core/main.h"

#include "core/platform/vyx/plat.h"
#include "host/win32.h"

// ---------------------------------------------------------------- globals

uint32_t gFrameStart = 0;
float gRealFrameTime = 0;
float gScaledFrameTime = 0;
float gFrameTime = 0;
float gTimeScale = 1.0f;
float gTickFraction = 0;
uint32_t gTickCount60 = 0;

uint32_t gLoopPassCount = 0;
uint32_t gTotalFrameCount = 0;
uint32_t gFrameCount = 0;
uint32_t gMissionFrameCount = 0;

namespace {
constexpr int32_t kStackSize = 5;  // a push that reaches this depth fails its check
constexpr int32_t kBatchSize = 16;

// ---- handler stack ----
MAIN_HANDLER* gStack[kStackSize];
int32_t gDepth = 0;
MAIN_HANDLER* gCurrent = nullptr;
enum class BatchOp { Push, Pop, PopNoStart };
struct BatchEntry {
  BatchOp op;
  MAIN_HANDLER* record;
};
BatchEntry gBatch[kBatchSize];
int32_t gBatchCount = 0;

bool freezes(const MAIN_HANDLER* h) { return h && (h->flags & MAIN_HANDLER_FREEZE_WORLD); }

void queue(BatchOp op, MAIN_HANDLER* record, const char* overrun) {
  ASSERT(gBatchCount < kBatchSize, "%s", overrun);
  gBatch[gBatchCount++] = BatchEntry{op, record};
}
}  // namespace

// ---------------------------------------------------------------- handler stack

void mainPushHandler(MAIN_HANDLER* record) {
  if (gCurrent && gCurrent->leave) gCurrent->leave(1);
  if (gDepth < kStackSize) gStack[gDepth] = record;  // the fifth fills the last slot, then fails
  gCurrent = record;
  ++gDepth;
  ASSERT(gDepth < kStackSize, "Handler stack overflow");
  if (record && record->enter) record->enter(0);
}

void mainPopHandlerNoStartNextHandler() {
  if (gCurrent && gCurrent->leave) gCurrent->leave(0);
  ASSERT(gDepth > 0, "Nothing to POP off handler stack");
  --gDepth;
}

void mainPopHandler() {
  mainPopHandlerNoStartNextHandler();
  if (gDepth > 0) {
    gCurrent = gStack[gDepth - 1];
    if (gCurrent && gCurrent->enter) gCurrent->enter(1);
  } else {
    gCurrent = nullptr;
  }
}

void mainPushHandlerBatched(MAIN_HANDLER* record) {
  queue(BatchOp::Push, record, "Queue overrun in mainPushHandlerBatched");
}
void mainPopHandlerBatched() { queue(BatchOp::Pop, nullptr, "Queue overrun in mainPopHandlerBatched"); }
void mainPopHandlerNoStartNextHandlerBatched() {
  queue(BatchOp::PopNoStart, nullptr, "mainPopHandlerNoStartNextHandlerBatched");
}

MAIN_HANDLER* mainFlushHandlerBatch() {
  // Callbacks may queue more; those run in this same flush.
  for (int32_t i = 0; i < gBatchCount; ++i) {
    BatchEntry e = gBatch[i];
    switch (e.op) {
      case BatchOp::Push: mainPushHandler(e.record); break;
      case BatchOp::Pop: mainPopHandler(); break;
      case BatchOp::PopNoStart: mainPopHandlerNoStartNextHandler(); break;
    }
  }
  gBatchCount = 0;
  return gCurrent;
}

MAIN_HANDLER* mainCurrentHandler() { return gCurrent; }
int32_t mainHandlerDepth() { return gDepth; }

void mainResetHandlers() {
  gDepth = 0;
  gCurrent = nullptr;
  gBatchCount = 0;
}

// ---------------------------------------------------------------- frame timer

void mainUpdateFrameTimer() {
  if (gFrameStart == 0) {
    gRealFrameTime = 1.0f / 30.0f;
  } else {
    uint32_t elapsed;
    do {
      elapsed = GetTickCount() - gFrameStart;
    } while (elapsed < 8);
    gRealFrameTime = float(elapsed) * 0.001f;
  }
  gFrameStart = GetTickCount();
  if (gRealFrameTime > 0.1f) gRealFrameTime = 0.1f;
  gTickFraction += gRealFrameTime * 60.0f;
  float whole = float(int32_t(gTickFraction));
  gTickCount60 += uint32_t(whole);
  gTickFraction -= whole;
  gScaledFrameTime = gTimeScale * gRealFrameTime;
  gFrameTime = freezes(gCurrent) ? 0.0f : gTimeScale * gRealFrameTime;
}

bool mainHandlerFreezesWorld() { return freezes(gCurrent); }
