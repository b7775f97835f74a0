// The key script of scripted runs: its lines, the keys it posts through the event queue at their
// frames, and the frame clock that makes such a run repeatable.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <thread>

#include "game/keyscript.h"
#include "host/win32.h"

namespace {
KEY_SCRIPT parse(const std::string& text) {
  KEY_SCRIPT s;
  keyScriptParse(text.data(), text.size(), &s);
  return s;
}
}  // namespace

TEST(KeyScript, LinesGiveKeysAndShotsInFrameOrder) {
  const KEY_SCRIPT s = parse("# a run\n\n40 Return down\r\n42 Return up\n30 shot title-1\n40 A down\n");
  ASSERT_EQ(s.events.size(), 4u);
  EXPECT_EQ(s.events[0].frame, 30u);
  EXPECT_EQ(s.events[0].kind, KEY_SCRIPT_SHOT);
  EXPECT_EQ(s.events[0].name, "title-1");
  // Lines of one frame keep their order in the file.
  EXPECT_EQ(s.events[1].scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(s.events[1].kind, KEY_SCRIPT_DOWN);
  EXPECT_EQ(s.events[2].scancode, SDL_SCANCODE_A);
  EXPECT_EQ(s.events[3].kind, KEY_SCRIPT_UP);
  EXPECT_EQ(s.events[3].frame, 42u);
}

TEST(KeyScript, BadLinesAreSkipped) {
  struct Case {
    const char* line;
  } cases[] = {
      {"40 Return"},              // no direction
      {"40 Return sideways"},     // not down or up
      {"40 NoSuchKey down"},      // no key of that name
      {"-1 Return down"},         // not a frame number
      {"1e3 Return down"},        // not a frame number
      {"9999999999 Return down"}, // too many frames
      {"40 shot ../escape"},      // a shot's name leaves the folder
      {"40 shot"},                // no name
      {"40 Return down extra"},   // a word too many
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.line) + "\n50 Escape down\n";
    const KEY_SCRIPT s = parse(text);
    ASSERT_EQ(s.events.size(), 1u) << c.line;
    EXPECT_EQ(s.events[0].scancode, SDL_SCANCODE_ESCAPE) << c.line;
  }
  KEY_SCRIPT none;
  const std::string nul("40 Ret\0urn down\n", 16);
  EXPECT_FALSE(keyScriptParse(nul.data(), nul.size(), &none));
  EXPECT_FALSE(keyScriptParse("", 0, &none));
  EXPECT_FALSE(keyScriptLoad("/nonexistent/keys", &none));
}

// The keys due are posted once their frame was drawn, each once, earlier ones first.
TEST(KeyScript, KeysArePostedThroughTheEventQueueAtTheirFrames) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  KEY_SCRIPT s = parse("10 A down\n12 A up\n11 shot a\n20 B down\n");
  auto drain = [] {
    std::string got;
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
        got += std::string(SDL_GetScancodeName(e.key.keysym.scancode)) + (e.type == SDL_KEYDOWN ? "+" : "-");
    return got;
  };
  keyScriptPostKeys(&s, 9);
  EXPECT_EQ(drain(), "");
  keyScriptPostKeys(&s, 10);
  EXPECT_EQ(drain(), "A+");
  keyScriptPostKeys(&s, 10);
  EXPECT_EQ(drain(), "");
  // A pass that comes late posts everything due, in order.
  keyScriptPostKeys(&s, 25);
  EXPECT_EQ(drain(), "A-B+");
  // The shot of frame 11, never drawn, is passed over without a screenshot writer being asked.
  keyScriptTakeShots(&s, 25, true);
  EXPECT_EQ(s.nextShot, s.events.size());
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Before the loop the clock keeps real time; from the loop's first pass it stands at the pass's
// frame and moves a millisecond per reading on this thread only.
TEST(KeyScript, TheFrameClockCountsFramesFromTheLoop) {
  frameClockInstall();
  const uint32_t before = GetTickCount();
  frameClockBeginPass(0);
  const uint32_t start = GetTickCount();
  EXPECT_GE(start, before + 1000u);
  EXPECT_EQ(start % 1000u, 0u);
  EXPECT_EQ(GetTickCount(), start + 1u);
  uint32_t other = 0;
  std::thread([&] { other = GetTickCount(); }).join();
  EXPECT_EQ(GetTickCount(), start + 2u);
  EXPECT_EQ(other, start + 2u);
  frameClockBeginPass(60);
  EXPECT_EQ(GetTickCount(), start + 1000u);
  // A pass whose readings ran past its frame's time does not turn the clock back.
  for (int i = 0; i < 40; ++i) GetTickCount();
  frameClockBeginPass(61);
  EXPECT_GE(GetTickCount(), start + 1041u);
  host_set_clock(nullptr);
}
