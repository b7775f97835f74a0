// The handler stack, its batch queue and the frame timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main.h"
#include "support/clock.h"
#include "support/fatal.h"

namespace {
// Runs the handler stack through direct and queued calls, and the frame timer against a clock the
// tests set. Callbacks append to this shared list, which the tests compare with the expected order
// of enters and leaves. An enter gets 0 when its record is pushed and 1 when a pop resumes it; a
// leave gets 1 when a push covers the record and 0 when it is popped. The stack, the queue and the
// timer's state are global, so the fixtures put them back to a known start before each test.
std::vector<std::string> gEvents;

// Four records whose callbacks log "<name>.enter(n)" and "<name>.leave(n)".
template <char Name>
struct Logged {
  // A callback gets only a number, so the letter has to be part of the type.
  static void enter(int32_t r) { gEvents.push_back(std::string(1, Name) + ".enter(" + std::to_string(r) + ")"); }
  static void leave(int32_t c) { gEvents.push_back(std::string(1, Name) + ".leave(" + std::to_string(c) + ")"); }
  static inline MAIN_HANDLER record{0, enter, nullptr, nullptr, nullptr, leave};
};
MAIN_HANDLER* A = &Logged<'A'>::record;
MAIN_HANDLER* B = &Logged<'B'>::record;
MAIN_HANDLER* C = &Logged<'C'>::record;
MAIN_HANDLER* D = &Logged<'D'>::record;

struct HandlerStack : testing::Test {
  void SetUp() override {
    mainResetHandlers();
    gEvents.clear();
  }
  void TearDown() override { mainResetHandlers(); }
};
}  // namespace

TEST_F(HandlerStack, EnterAndLeaveOrder) {
  enum Op { Push, Pop, PopNoStart };
  struct Step {
    Op op;
    MAIN_HANDLER* record;
  };
  struct Case {
    const char* name;
    std::vector<Step> setup;  // run first, its events dropped
    std::vector<Step> steps;
    std::vector<std::string> events;
    // Current and depth are checked apart because a pop without start moves only the depth: after
    // A, B and that pop, depth is 1 while B is still current.
    MAIN_HANDLER* current;
    int32_t depth;
  } cases[] = {
      {"push onto empty", {}, {{Push, A}}, {"A.enter(0)"}, A, 1},
      {"push covers the top", {{Push, A}}, {{Push, B}}, {"A.leave(1)", "B.enter(0)"}, B, 2},
      {"pop resumes the one below", {{Push, A}, {Push, B}}, {{Pop, nullptr}}, {"B.leave(0)", "A.enter(1)"}, A, 1},
      {"pop of the last leaves none", {{Push, A}}, {{Pop, nullptr}}, {"A.leave(0)"}, nullptr, 0},
      {"pop without start keeps the popped record current", {{Push, A}, {Push, B}}, {{PopNoStart, nullptr}},
       {"B.leave(0)"}, B, 1},
      {"pop without start then push leaves the popped record twice",
       {{Push, A}, {Push, B}},
       {{PopNoStart, nullptr}, {Push, C}},
       {"B.leave(0)", "B.leave(1)", "C.enter(0)"},
       C,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so each case has to empty the stack itself.
    mainResetHandlers();
    auto run = [](const std::vector<Step>& steps) {
      for (const Step& s : steps) {
        if (s.op == Push) mainPushHandler(s.record);
        if (s.op == Pop) mainPopHandler();
        if (s.op == PopNoStart) mainPopHandlerNoStartNextHandler();
      }
    };
    run(c.setup);
    gEvents.clear();
    run(c.steps);
    EXPECT_EQ(gEvents, c.events);
    EXPECT_EQ(mainCurrentHandler(), c.current);
    EXPECT_EQ(mainHandlerDepth(), c.depth);
  }
}

TEST_F(HandlerStack, FourFitAndTheFifthOverflows) {
  mainPushHandler(A);
  mainPushHandler(B);
  mainPushHandler(C);
  mainPushHandler(D);
  EXPECT_EQ(mainHandlerDepth(), 4);
  EXPECT_FATAL(mainPushHandler(A), "Handler stack overflow");
  // The failed check names this source file and a line: "file(line): text".
  EXPECT_FATAL(mainPushHandler(A), "main.cpp(");
}

TEST_F(HandlerStack, PopOfTheEmptyStackFailsAfterTheLeave) {
  EXPECT_FATAL(mainPopHandler(), "Nothing to POP off handler stack");
  // These two calls leave a depth of 0 with A still current, unlike the plain empty stack above,
  // where no record is left to leave.
  mainPushHandler(A);
  mainPopHandlerNoStartNextHandler();
  gEvents.clear();
  // A is still current, so its leave runs before the check fails.
  EXPECT_FATAL(mainPopHandlerNoStartNextHandler(), "Nothing to POP off handler stack");
  EXPECT_EQ(gEvents, std::vector<std::string>{"A.leave(0)"});
}

namespace {
void queueTwoMore(int32_t resumed) {
  gEvents.push_back("Q.enter(" + std::to_string(resumed) + ")");
  // Popping B enters this record again with 1. Without this return that enter would queue another
  // push and pop, and the flush would not come to an end.
  if (resumed) return;
  mainPushHandlerBatched(B);
  mainPopHandlerBatched();
}
MAIN_HANDLER gQueuer{0, queueTwoMore, nullptr, nullptr, nullptr, nullptr};
}  // namespace

TEST_F(HandlerStack, BatchRunsInOrderIncludingWhatTheFlushQueues) {
  mainPushHandlerBatched(A);
  mainPushHandlerBatched(&gQueuer);
  EXPECT_EQ(mainCurrentHandler(), nullptr);  // nothing happens before the flush
  EXPECT_EQ(mainFlushHandlerBatch(), &gQueuer);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.enter(0)", "A.leave(1)", "Q.enter(0)", "B.enter(0)", "B.leave(0)",
                                               "Q.enter(1)"}));
  EXPECT_EQ(mainHandlerDepth(), 2);

  gEvents.clear();
  mainPopHandlerNoStartNextHandlerBatched();
  mainPushHandlerBatched(C);
  EXPECT_EQ(mainFlushHandlerBatch(), C);
  EXPECT_EQ(mainFlushHandlerBatch(), C);  // an empty queue changes nothing
}

TEST_F(HandlerStack, SeventeenthQueuedOperationOverruns) {
  struct Case {
    void (*queueOne)();
    const char* message;
  } cases[] = {
      {[] { mainPushHandlerBatched(A); }, "Queue overrun in mainPushHandlerBatched"},
      {[] { mainPopHandlerBatched(); }, "Queue overrun in mainPopHandlerBatched"},
      {[] { mainPopHandlerNoStartNextHandlerBatched(); }, "mainPopHandlerNoStartNextHandlerBatched"},
  };
  for (const Case& c : cases) {
    // Empties the queue too, or the sixteen entries of the case before would make this one's first
    // call overrun.
    mainResetHandlers();
    // Sixteen pops can be queued on an empty stack because the stack is touched only by the flush;
    // the seventeenth call fails as it is queued.
    for (int i = 0; i < 16; ++i) c.queueOne();
    EXPECT_FATAL(c.queueOne(), c.message);
  }
}

// ---------------------------------------------------------------- frame timer

namespace {
MAIN_HANDLER gFrozen{MAIN_HANDLER_FREEZE_WORLD, nullptr, nullptr, nullptr, nullptr, nullptr};
MAIN_HANDLER gRunning{0, nullptr, nullptr, nullptr, nullptr, nullptr};

struct FrameTimer : HandlerStack {
  // Every reading moves the clock on, so a wait that polls it comes to an end.
  test_support::TestClock clock{1000, 1000};  // 1 us per reading
  void SetUp() override {
    HandlerStack::SetUp();
    // A frame start of 0 makes the next update count as the first frame, worth a fixed 1/30 s,
    // where the clock's 1000 ms would have been capped at 0.1 s.
    gFrameStart = 0;
    gTimeScale = 1.0f;
    gTickFraction = 0;
    gTickCount60 = 0;
  }
  void TearDown() override {
    gTimeScale = 1.0f;
    gFrameStart = 0;
    HandlerStack::TearDown();
  }
  // Runs the timer with the clock standing ms after the previous frame's end.
  void frameAfter(uint64_t ms) {
    test_support::TestClock::setMs(gFrameStart + ms);
    mainUpdateFrameTimer();
  }
};
}  // namespace

TEST_F(FrameTimer, MeasuresCapsAndScales) {
  mainPushHandler(&gRunning);
  mainUpdateFrameTimer();
  EXPECT_FLOAT_EQ(gRealFrameTime, 1.0f / 30.0f);  // the first frame
  EXPECT_EQ(gTickCount60, 2u);
  EXPECT_EQ(gFrameStart, 1000u);

  struct Case {
    uint64_t ms;
    // The scale applies to world time only: 40 ms at 0.25 gives 0.040 real and 0.010 world.
    float scale;
    float real, world;
  } cases[] = {
      {40, 1.0f, 0.040f, 0.040f},
      {500, 1.0f, 0.1f, 0.1f},       // counted at most 0.1 s
      {3, 1.0f, 0.008f, 0.008f},     // waits for at least 8 ms
      {40, 0.25f, 0.040f, 0.010f},   // slow motion
      {100, 1.0f, 0.1f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    gTimeScale = c.scale;
    frameAfter(c.ms);
    EXPECT_NEAR(gRealFrameTime, c.real, 1e-6);
    EXPECT_NEAR(gFrameTime, c.world, 1e-6);
    EXPECT_NEAR(gScaledFrameTime, c.world, 1e-6);
  }
}

TEST_F(FrameTimer, TicksFollowRealTimeWithTheFractionCarried) {
  mainUpdateFrameTimer();  // first frame: 1/30 s is two ticks
  uint32_t before = gTickCount60;
  frameAfter(500);  // a long frame counts 0.1 s: six ticks
  EXPECT_EQ(gTickCount60 - before, 6u);

  gTimeScale = 0.25f;  // slow motion does not slow the ticks
  before = gTickCount60;
  float fraction = gTickFraction;
  // Three frames take 17 + 17 + 16 = 50 ms, so thirty take 500 ms, which is 30 ticks. Dropping the
  // fraction each frame would count a 16 ms frame (0.96 tick) as none and give 20.
  for (int i = 0; i < 30; ++i) frameAfter(i % 3 == 2 ? 16 : 17);  // 16.67 ms on average
  EXPECT_EQ(gTickCount60 - before, 30u);
  EXPECT_NEAR(gTickFraction, fraction, 0.05);
}

TEST_F(FrameTimer, FrozenHandlerStopsWorldTimeOnly) {
  mainPushHandler(&gFrozen);
  // Uses up the first frame, whose fixed 1/30 s would hide the 20 ms measured next.
  mainUpdateFrameTimer();
  frameAfter(20);
  EXPECT_EQ(gFrameTime, 0.0f);
  EXPECT_NEAR(gScaledFrameTime, 0.020f, 1e-6);
  EXPECT_NEAR(gRealFrameTime, 0.020f, 1e-6);
  // No handler is left after this, and world time runs again.
  mainPopHandler();
  frameAfter(20);
  EXPECT_NEAR(gFrameTime, 0.020f, 1e-6);
}
