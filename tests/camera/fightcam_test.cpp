// The fight camera on the corridor mission of our writers, through the game's own frames: the
// framing distance for the fighters' separation, the focus changes, the attackers counted, the
// ground frame on opposing floors and a fight through a narrow doorway.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/AIOBJECT.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "camera/camera_frame.h"
#include "camera/camroute.h"
#include "camera/gamecam.h"
#include "core/pending.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {
using camera_test::CameraFrame;
using camera_test::kDt;

class FightCamera : public CameraFrame {
 protected:
  // Frames with the hero locked on the guard (his targeting hands the camera its focus) and both
  // held where they stand (the corridor has no floor).
  void fight(int n, float hx, float hz, float gx, float gz, LEVEL_OBJECT* target = nullptr) {
    LEVEL_OBJECT* t = target ? target : guard;
    // The guard as the hero's boss opponent in camera mode 4 (the route forced to a heading and
    // an elevation): his targeting hands the camera the focus each frame.
    if (!hero->ai->bossOpponent) harekSetBossOpponent(hero, t, 4, word(kForcedElevation), word(0.0f));
    padFrames(n, [&](int) {
      put(hero, hx, hz, 1);
      put(guard, gx, gz, gx < 10 ? 0 : 1);
      (void)t;
    });
  }
  static uint32_t word(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
  }
  static constexpr float kForcedElevation = 0.3f;
  // The boss fight ends: the hero's targeting clears the focus.
  void endFight(int32_t releaseMode) {
    gameCamSetFocusReleaseMode(releaseMode);
    hero->ai->bossOpponent = nullptr;
    gHarekBossCameraMode = 0;
    padFrames(2, [&](int) {});
    gameCamSetFocusReleaseMode(0);
  }
  static float distanceToLookAt() {
    const xmathVector p = cameraPosition();
    const xmathVector& v = *cam().focus.visible;
    return std::sqrt((p.x - v.x) * (p.x - v.x) + (p.y - v.y) * (p.y - v.y) + (p.z - v.z) * (p.z - v.z));
  }
};

// The framing distance is 1.2 times the fighters' separation within "Min Fight Frame" and the
// largest (the override when one is set, else "Max Fight Frame"); the camera settles there.
TEST_F(FightCamera, TheFramingDistanceFollowsTheSeparationWithinItsLimits) {
  makeLevel();
  still(40);
  struct Case {
    float apart, override, expected;
  } cases[] = {{2.0f, 0.0f, 3.0f}, {4.0f, 0.0f, 4.8f}, {9.0f, 0.0f, 10.0f}, {9.0f, 5.0f, 5.0f}};
  for (const Case& k : cases) {
    if (k.override != 0)
      gameCamSetMaxFightFrame(k.override);
    else
      gameCamResetMaxFightFrame();
    fight(400, 15.0f, 0.0f, 15.0f, k.apart);
    ASSERT_EQ(gameCamGetFightFocus(), guard->sceneObject);
    EXPECT_EQ(cam().framing.rule, 0) << k.apart;
    EXPECT_NEAR(distanceToLookAt(), k.expected, 0.02f) << k.apart << " apart, override " << k.override;
    endFight(1);
    EXPECT_EQ(gameCamGetFightFocus(), nullptr);
  }
  gameCamResetMaxFightFrame();
}

// A focus set from none clears the rail speeds and resets the routing rings; a new focus while
// one is set keeps both, so the camera runs on along its rail.
TEST_F(FightCamera, ANewFocusDuringAFightKeepsTheRouteAndTheRailSpeeds) {
  makeLevel();
  still(2);
  SCENE_OBJECT other;
  other.model = nullptr;
  struct Step {
    SCENE_OBJECT* focus;
    bool reset;
  } steps[] = {{nullptr, false}, {&other, false}, {nullptr, false}};
  steps[0].focus = guard->sceneObject, steps[0].reset = true;
  steps[2].focus = guard->sceneObject;
  for (const Step& k : steps) {
    cam().fight.railHeadingSpeed = 0.02f;
    cam().fight.railElevationSpeed = -0.01f;
    gCamrouteState.flags &= ~CRST_FIRST_SEARCH;
    gCamrouteState.rings[0].stableTime = 3.0f;
    gameCamSetFightFocus(k.focus);
    EXPECT_EQ(gameCamGetFightFocus(), k.focus);
    EXPECT_EQ(cam().fight.railHeadingSpeed, k.reset ? 0.0f : 0.02f);
    EXPECT_EQ(cam().fight.railElevationSpeed, k.reset ? 0.0f : -0.01f);
    EXPECT_EQ(gCamrouteState.rings[0].stableTime, k.reset ? 0.0f : 3.0f) << "the rings' situations";
  }
  gameCamSetFightFocus(nullptr);
  cam().route.holdRestore = 0;
}

// The attackers of the hero: targetable characters in an attacking state within 5.0 m.
TEST_F(FightCamera, AttackersAreTargetableCharactersAttackingWithinFiveMetres) {
  makeLevel();
  still(2);
  const CONTROL_STATE* was = guard->ai->currentState;
  CONTROL_STATE attacking = game_frame_test::kStill, idle = game_frame_test::kStill;
  struct Case {
    uint64_t flags;
    float apart;
    int32_t count;
  } cases[] = {{1u << 3, 2.0f, 1}, {1u << 27, 4.9f, 1}, {1u << 23, 5.1f, 0}, {1u << 4, 2.0f, 0}, {0, 1.0f, 0}};
  for (const Case& k : cases) {
    attacking.stateFlags = k.flags;
    guard->ai->currentState = &attacking;
    put(hero, 15, 0, 1);
    put(guard, 15, k.apart, 1);
    EXPECT_EQ(gameCamCountAttackers(hero->sceneObject), k.count) << std::hex << k.flags << " at " << k.apart;
  }
  guard->ai->currentState = &idle;
  EXPECT_EQ(gameCamCountAttackers(nullptr), 0);
  guard->ai->currentState = was;
}

// A focus without a model has no look-at bone: the bone bits are all ones, the focus bit set.
TEST_F(FightCamera, AModelLessFocusHasNoLookAtBone) {
  makeLevel();
  still(2);
  SCENE_OBJECT bare;
  bare.model = nullptr;
  gameCamSetFightFocus(&bare);
  EXPECT_EQ((cam().fight.modeWord >> 17) & 0xFFu, 0xFFu);
  EXPECT_TRUE(cam().fight.modeWord & (1u << 25));
  gameCamSetFightFocus(nullptr);
  EXPECT_FALSE(cam().fight.modeWord & (1u << 25));
  cam().route.holdRestore = 0;
}

}  // namespace
