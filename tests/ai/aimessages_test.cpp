// The AI message list through the game's own frame on the corridor mission: delays count down
// at each half-second update, a message keyed to a place shows when the hero stands by it in its
// room, one keyed to a character never does, and a full list drops what comes after.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/aimessages.h"
#include "core/platform/vyx/plat.h"
#include "game/game_frame.h"
#include "render/text.h"
#include "support/clock.h"

namespace {
using game_frame_test::GameFrame;

class Messages : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    gFrameStart = 0;
    textClearMessages();
    aiClearMessages();
  }
  // Passes of the main loop 1/60 s apart on the test clock.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      nowMs += 1000.0 / 60.0;
      test_support::TestClock::setMs(uint64_t(nowMs));
      mainRunPass();
    }
  }
  test_support::TestClock clock{1000, 0};
  double nowMs = 1000;
  void TearDown() override {
    aiClearMessages();
    textClearMessages();
    GameFrame::TearDown();
  }
  // The corridor mission with a third character, never created: his mission object stands at
  // (16, 0, 2) of room 1, the hero's, with no level object.
  void makeMission() {
    toollib::MissionWriter m = twoRooms();
    m.addCharacter("post", 1, 16, 0, 2, 1);
    makeCharacters(m);
    view({1, 1.5f, 0}, 0, 0, 0);
  }
  static std::string shown() { return textCurrentMessage().showing ? textCurrentMessage().lines[0] : ""; }
};

// A delay of 120 sixtieths counts 120, 60, then 0 at the half-second updates: the message shows
// at the third; a message with no place shows wherever the hero is.
TEST_F(Messages, ADelayOf120ShowsAtTheThirdUpdate) {
  makeMission();
  AI_MESSAGE* m = aiStructAddMessage(nullptr, "Go north", 0, 120, 0);
  ASSERT_NE(m, nullptr);
  std::vector<int32_t> delays;
  int32_t last = m->delay;
  for (int f = 0; f < 200 && !m->done; ++f) {
    frames(1);
    if (m->delay != last) delays.push_back(last = m->delay);
  }
  EXPECT_EQ(delays, (std::vector<int32_t>{60, 0}));
  EXPECT_TRUE(m->done);
  EXPECT_EQ(shown(), "Go north");
}

// A place-keyed message shows when the hero stands within 4.0 of its object in its room; a
// message keyed to a character (a created object that is not a placed one) never does.
TEST_F(Messages, APlaceShowsItsTextWhenTheHeroComesNearAndACharacterNever) {
  makeMission();
  AI_MESSAGE* place = aiStructAddMessage(test_support::missionRecordAddress(MT_CHARACTER, 2), "A post", 0, 0, 0);
  AI_MESSAGE* guardText = aiStructAddMessage(guard->missionEntry, "A guard", 0, 0, 0);
  ASSERT_NE(place, nullptr);
  ASSERT_NE(guardText, nullptr);
  put(hero, 11, 0, 1);  // 5.4 away
  frames(60);
  EXPECT_FALSE(place->done);
  put(guard, 3, 0, 0);
  put(hero, 3.5f, 0.5f, 0);  // by the guard
  frames(60);
  EXPECT_FALSE(guardText->done) << "a character's record is only its route point";
  put(hero, 16, 0, 1);  // 2.0 from the post, in its room
  frames(60);
  EXPECT_TRUE(place->done);
  EXPECT_EQ(shown(), "A post");
  EXPECT_FALSE(guardText->done);
  // The AI states find a character's own message and show it.
  EXPECT_EQ(aiStructFindMessageFor(guard), guardText);
  aiStructMarkDone(guard->missionEntry);
  EXPECT_EQ(aiStructFindMessageFor(guard), nullptr);
}

// A full list logs "Max Messages exceeded" and drops the message; the mission start empties it.
TEST_F(Messages, AFullListDropsTheMessage) {
  for (int i = 0; i < AI_MESSAGE_MAX; ++i) ASSERT_NE(aiStructAddMessage(nullptr, nullptr, 0, 1000, 0), nullptr);
  std::memset(gDebugText, 0, sizeof gDebugText);
  EXPECT_EQ(aiStructAddMessage(nullptr, "one too many", 0, 0, 0), nullptr);
  EXPECT_STREQ(gDebugText, "Max Messages exceeded\n");
  EXPECT_EQ(gAiMessageCount, AI_MESSAGE_MAX);
  aiClearMessages();
  EXPECT_EQ(gAiMessageCount, 0);
}

}  // namespace
