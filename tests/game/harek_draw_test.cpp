// The hero's effects in the game's own draw: the marker under his lock target and the arcs of a
// set piece's lightning over him, on the corridor mission of our writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/harek.h"
#include "game/game_frame.h"
#include "host/d3d8host.h"
#include "render/xbprim.h"
#include "render/appresource.h"
#include "core/platform/vyx/plat.h"
#include "pc/pcrend.h"
#include "core/platform/vyx/settings.h"
#include "support/trace_device.h"

namespace {
using game_frame_test::GameFrame;

// The marker pulses under the locked target on the ground while the view sees him this frame; a
// target behind the view, or none, has no marker.
TEST_F(GameFrame, TheLockTargetsMarkerIsDrawnUnderHimWhileTheViewSeesHim) {
  makeCharacters();  // the hero in room 1
  put(guard, 14, 0, 1);
  struct Case {
    const char* what;
    float heading;
    bool locked;
    int32_t drawn;
  };
  const Case cases[] = {
      {"in view", 0, true, 1},
      {"behind the view", float(M_PI), true, 0},
      {"no target", 0, false, 0},
      {"in view again", 0, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    view({11, 1.5f, 0}, 1, k.heading, 0);
    harekSetTarget(hero, k.locked ? guard : nullptr);
    gHarekLastMarker = {};
    frames(2);
    ASSERT_EQ(hero->ai->target, k.locked ? guard : nullptr);
    EXPECT_EQ((guard->linkWord & 0xF) != 0, k.heading == 0) << "the view's mark of the guard";
    EXPECT_EQ(gHarekLastMarker.drawn, k.drawn);
    if (!k.drawn) continue;
    EXPECT_NEAR(gHarekLastMarker.position[0], 14.0f, 0.5f);
    EXPECT_NEAR(gHarekLastMarker.position[2], 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(gHarekLastMarker.position[1], guard->floorHeight) << "on his floor";
    EXPECT_EQ(gHarekLastMarker.colour[0], 0x55) << "red";
    EXPECT_EQ(gHarekLastMarker.colour[1], 0);
    EXPECT_EQ(gHarekLastMarker.colour[3], uint8_t(int32_t(std::sin(std::fmod(gWorldTime, 2.0f * float(M_PI))) * 50.0f + 65.0f)))
        << "the pulse of the world's time";
  }
}
}  // namespace

namespace {
// The game's frames on the trace device's back end, so the draw records its strips in the frame's
// dynamic vertex buffer.
class HeroDraw : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    ASSERT_TRUE(test_support::startTraceBackEnd());
  }
  void TearDown() override {
    gHarekLightningOn = 0;
    GameFrame::TearDown();
    rend_shutdown();
    d3d8host::clear_trace();
    ini_forget();
  }
  // One frame; answers the vertices the frame recorded.
  uint32_t frameVertices() {
    frames(1);
    return gPrimVertexBuffer ? gPrimVertexBuffer->writeCount : 0;
  }
};

// The throw of the Vessalinth set piece lights the hero up from its first event to its second:
// while lit, the game's draw adds the arcs over his body to the frame; before and after, the
// frames record as many vertices as with no set piece.
TEST_F(HeroDraw, TheSetPiecesLightningDrawsArcsOverTheHeroWhileItRuns) {
  makeCharacters();  // the hero at x 18 in room 1
  view({12, 1.5f, 0}, 1, 0, 0);
  frames(3);
  const uint32_t plain = frameVertices();
  ASSERT_GT(plain, 0u) << "the frame records the scene";
  controlStateSet(hero, &harekVessalinthSeq8180, 1);
  std::vector<uint32_t> lit, dark;
  for (int f = 0; f < 240 && hero->ai->currentState == &harekVessalinthSeq8180; ++f) {
    const uint32_t n = frameVertices();
    if (hero->ai->currentState != &harekVessalinthSeq8180) break;
    (gHarekLightningOn ? lit : dark).push_back(n);
  }
  ASSERT_FALSE(lit.empty()) << "the first event lights him up";
  ASSERT_FALSE(dark.empty());
  const uint32_t leastLit = *std::min_element(lit.begin(), lit.end());
  const uint32_t mostDark = *std::max_element(dark.begin(), dark.end());
  const uint32_t mostLit = *std::max_element(lit.begin(), lit.end());
  EXPECT_LE(mostDark, plain) << "no arcs before the first event or after the second";
  // Eight arcs of four segments, a strip of ten vertices each, on every lit frame.
  EXPECT_EQ(leastLit, plain + 8 * 10) << "every lit frame draws the arcs";
  EXPECT_EQ(mostLit, plain + 8 * 10);
  EXPECT_FALSE(gHarekLightningOn) << "the second event puts it out";
  EXPECT_EQ(std::string(gDebugText).find("overflow"), std::string::npos) << gDebugText;
}
}  // namespace
