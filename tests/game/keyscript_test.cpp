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
      {"40 pad 8 0"},             // a pad row without its stick's y
      {"40 pad 8 0 0 1"},         // a pad row with a word too many
      {"40 pad 65536 0 0"},       // more than the 16 buttons
      {"40 pad -1 0 0"},          // buttons below none
      {"40 pad 8 -32768 0"},      // past the stick's travel
      {"40 pad 8 0 40000"},       // past the stick's travel
      {"40 pad 8 0x10 0"},        // not a decimal number
      {"40 pad 8 - 0"},           // a sign without digits
      {"40 Return 1 2 3"},        // four words after a key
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

// A pad row as the run harness's tables write it: the frame, the buttons' mask and the stick.
TEST(KeyScript, PadRowsGiveTheRecordedControllersState) {
  const KEY_SCRIPT s = parse("730 pad 8 0 0\n600 pad 0 -32000 0\n700 pad 65535 -32767 32767\n");
  ASSERT_EQ(s.events.size(), 3u);
  EXPECT_TRUE(keyScriptHasPad(&s));
  EXPECT_EQ(s.events[0].kind, KEY_SCRIPT_PAD);
  EXPECT_EQ(s.events[0].frame, 600u);
  EXPECT_EQ(s.events[0].stickX, -32000);
  EXPECT_EQ(s.events[1].buttons, 65535u);
  EXPECT_EQ(s.events[1].stickX, -32767);
  EXPECT_EQ(s.events[1].stickY, 32767);
  EXPECT_EQ(s.events[2].buttons, 8u);
  const KEY_SCRIPT keysOnly = parse("40 Return down\n");
  EXPECT_FALSE(keyScriptHasPad(&keysOnly));
}

// The pad rows due play on the recorded controller once their frame was drawn: the controller
// the input layer reads shows each row's buttons and stick, and keys between them still go to
// the event queue.
TEST(KeyScript, PadRowsPlayOnTheRecordedControllerAtTheirFrames) {
  KEY_SCRIPT s = parse("10 pad 1 0 0\n12 pad 9 -32767 0\n12 A down\n20 pad 0 0 0\n");
  ASSERT_TRUE(keyScriptAttachPad(&s));
  SDL_GameController* pad = nullptr;
  for (int i = 0; i < SDL_NumJoysticks() && !pad; ++i)
    if (SDL_IsGameController(i) && std::string(SDL_GameControllerNameForIndex(i)) == "Recorded Pad")
      pad = SDL_GameControllerOpen(i);
  ASSERT_NE(pad, nullptr);
  auto state = [pad] {
    SDL_GameControllerUpdate();
    std::string got;
    for (int b : {0, 3}) got += SDL_GameControllerGetButton(pad, SDL_GameControllerButton(b)) ? "1" : "0";
    return got + " " + std::to_string(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
  };
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  keyScriptPostKeys(&s, 9);
  EXPECT_EQ(state(), "00 0");
  keyScriptPostKeys(&s, 10);
  EXPECT_EQ(state(), "10 0") << "button 0 (south) down";
  keyScriptPostKeys(&s, 12);
  EXPECT_EQ(state(), "11 -32767") << "button 3 (north) too, the stick full left";
  SDL_Event e;
  bool keyPosted = false;
  while (SDL_PollEvent(&e)) keyPosted |= e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_A;
  EXPECT_TRUE(keyPosted);
  keyScriptPostKeys(&s, 30);
  EXPECT_EQ(state(), "00 0");
  SDL_GameControllerClose(pad);
  keyScriptDetachPad(&s);
  EXPECT_EQ(s.pad, -1);
  // With no controller attached the rows are passed over.
  KEY_SCRIPT none = parse("1 pad 1 0 0\n");
  keyScriptPostKeys(&none, 5);
  EXPECT_EQ(none.nextKey, 1u);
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
