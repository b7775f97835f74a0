// The HUD's panels as the game handler's draw records them: the health segments, the rage bar,
// the boss panel, the modes, the stun meter, the status gauge, the objective counter, the
// alarm tint, the countdown clock and the dog-tag pop-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bosses/bosses.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "frontend/hud_fixture.h"
#include "frontend/pause.h"
#include "psys/gobj.h"
#include "psys/misceffects.h"
#include "render/light.h"
#include "sound/music.h"
#include "support/hints.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {
using hud_test::HudTest;
using hud_test::quadColour;
using test_support::count;

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
// The recorded colour of a flat quad given as red in the low byte.
uint32_t recorded(uint32_t c) { return quadColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24); }

TEST_F(HudTest, HealthSegmentsFillInTurnAndAFullBarIs105Pixels) {
  struct Case {
    float health, max;
    std::vector<int32_t> widths;
  } cases[] = {
      {100, 100, {35, 35, 35}},
      {50, 100, {35, 17}},
      {100 * 0.33333f, 100, {35, 0}},  // exactly at a bound: the lower one full, the next one empty
      {0, 100, {0}},
      {80, 0, {}},  // no maximum: no segments
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    hero.health = c.health;
    hero.maxHealth = c.max;
    const auto all = draw();
    const auto segments = at(all, 50100);
    EXPECT_EQ(widths(segments), c.widths);
    int32_t x = 90;
    for (const auto& q : segments) {
      EXPECT_EQ(q.x, x);
      EXPECT_EQ(q.y, 58);
      EXPECT_EQ(q.h, 9);
      x += q.w;
    }
    // The panel's picture is drawn whatever the health.
    const auto panel = at(all, 50000, 37);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0].x, 26);
    EXPECT_EQ(panel[0].y, 18);
    EXPECT_EQ(panel[0].w, 184);
    EXPECT_EQ(panel[0].h, 73);
  }
}

TEST_F(HudTest, HealthColoursFollowTheRampAndPulseOnlyWhileHealing) {
  hero.health = 50.0f;
  auto segments = at(draw(), 50100);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].left, recorded(rgba(63, 0, 0, 255)));
  EXPECT_EQ(segments[0].right, recorded(rgba(179, 98, 0, 255)));
  EXPECT_EQ(segments[1].left, recorded(rgba(180, 99, 0, 255)));
  const uint32_t half = lerp_colour(rgba(180, 99, 0, 255), rgba(231, 195, 82, 255), (50.0f - 33.333f) / 33.334f);
  EXPECT_EQ(segments[1].right, recorded(half));
  // Healing: both colours pulse with the world time.
  gHealDelay = 0.0f;
  gWorldTime = 0.0f;
  segments = at(draw(), 50100);
  const int32_t k = (96 * 255) / 128;
  EXPECT_EQ(segments[0].left, recorded(scale_colour_int(rgba(63, 0, 0, 255), k)));
  // Full health does not heal, so it does not pulse.
  hero.health = 100.0f;
  segments = at(draw(), 50100);
  EXPECT_EQ(segments[0].left, recorded(rgba(63, 0, 0, 255)));
}

TEST_F(HudTest, RageBarGreenAndRedPartsAreClampedAndGuarded) {
  struct Case {
    float rage, threshold;
    int32_t green;
    int32_t redX, red;  // red -1: no red part
  } cases[] = {
      {100, 55, 95, 143, 43},  // the single-precision product stops short of 96
      {30, 55, 28, 0, -1},
      {150, 55, 95, 143, 43},  // above 100 counts as 100
      {100, 100, 96, 0, -1},   // a threshold of 100 has no red part
      {40, 0, 38, 91, 38},     // no threshold: both parts span the rage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rage) + " / " + std::to_string(c.threshold));
    gRage = c.rage;
    gPlayerStats.rageThreshold = c.threshold;
    const auto bars = at(draw(), 50256);
    ASSERT_EQ(bars.size(), c.red < 0 ? 1u : 2u);
    EXPECT_EQ(bars[0].x, 91);
    EXPECT_EQ(bars[0].y, 44);
    EXPECT_EQ(bars[0].w, c.green);
    EXPECT_EQ(bars[0].left, recorded(rgba(20, 106, 16, 128)));
    if (c.red >= 0) {
      EXPECT_EQ(bars[1].x, c.redX);
      EXPECT_EQ(bars[1].w, c.red);
    }
  }
  gRage = 0;
  EXPECT_TRUE(at(draw(), 50256).empty()) << "no rage, no bar";
}

TEST_F(HudTest, BossPanelHalfBarsByHealthAndKind) {
  LEVEL_OBJECT boss;
  boss.maxHealth = 100.0f;
  struct Case {
    int32_t kind;
    float health;
    int32_t sprite, x, y, h;
    std::vector<int32_t> widths;
  } cases[] = {
      {1, 50, 38, 344, 389, 12, {45}},       // half: the first bar full, no second
      {1, 75, 38, 344, 389, 12, {45, 22}},   // the second grows from its left end
      {1, 25, 38, 344, 389, 12, {22}},
      {1, 100, 38, 344, 389, 12, {45, 45}},
      {6, 100, 39, 346, 384, 8, {44, 44}},
      {4, 50, 37, 348, 385, 7, {43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.health));
    boss.health = c.health;
    hudSetBoss(&boss, "no_such_head.mdl", c.kind, 1);
    EXPECT_TRUE(gBossHudFlags & 1u);
    EXPECT_EQ((gBossHudFlags >> 10) & 0xFF, 1u);
    const auto all = draw();
    const auto panel = at(all, 50000, c.sprite);
    ASSERT_FALSE(panel.empty());
    EXPECT_EQ(panel.back().x, 332);
    EXPECT_EQ(panel.back().y, 350);
    EXPECT_EQ(panel.back().flip, c.kind == 4 ? 1u : 0u);
    const auto bars = at(all, 50256, -1);
    // The rage bar shares the depth; the boss's bars are the ones at its panel.
    std::vector<hud_test::Quad> bossBars;
    for (const auto& q : bars)
      if (q.y == c.y) bossBars.push_back(q);
    EXPECT_EQ(widths(bossBars), c.widths);
    ASSERT_FALSE(bossBars.empty());
    EXPECT_EQ(bossBars[0].x, c.x);
    EXPECT_EQ(bossBars[0].h, c.h);
    if (bossBars.size() > 1) {
      EXPECT_EQ(bossBars[1].x, c.x + c.widths[0]);
    }
    hudRemoveBossModel();
  }
  // A boss without a starting health shows its panel but no bar.
  boss.maxHealth = 0.0f;
  hudSetBoss(&boss, "no_such_head.mdl", 1, 1);
  const auto all = draw();
  EXPECT_EQ(at(all, 50000, 38).size(), 1u);
  for (const auto& q : at(all, 50256, -1)) EXPECT_NE(q.y, 389);
  // The missing head was refused with the loader's message.
  EXPECT_NE(std::string(gDebugText).find("modelLoad failed to load no_such_head.mdl"), std::string::npos);
  hudRemoveBossModel();
  EXPECT_FALSE(gBossHudFlags & 1u);
  EXPECT_TRUE(at(draw(), 50000, 38).empty());
  hudRemoveBossModel();  // none left: nothing happens
}

TEST_F(HudTest, TheMusicAsksTheHudWhetherTheBossPanelShows) {
  LEVEL_OBJECT boss;
  boss.health = boss.maxHealth = 10.0f;
  EXPECT_FALSE(hudBossPanelShown());
  hudSetBoss(&boss, "no_such_head.mdl", 2, 1);
  EXPECT_TRUE(hudBossPanelShown());
  hudRemoveBossModel();
  EXPECT_FALSE(hudBossPanelShown());
}

TEST_F(HudTest, TheRigGunAndTurretModesMoveTheBossPanelToTheTopForGood) {
  LEVEL_OBJECT boss;
  boss.health = boss.maxHealth = 10.0f;
  hudSetBoss(&boss, "no_such_head.mdl", 2, 1);
  gRage = 50.0f;
  hudSetMode(1);
  auto all = draw();
  EXPECT_EQ(at(all, 50000, 38).back().y, 18);
  EXPECT_EQ(at(all, 50000, 457).size(), 1u) << "the rig gun's gauge background";
  EXPECT_EQ(at(all, 50000, 460).size(), 0u) << "no helicopter marker without a rig gun";
  EXPECT_EQ(at(all, 50256, -1)[0].x, 82) << "the rage bar moves left";
  hudSetMode(2);
  all = draw();
  EXPECT_EQ(at(all, 50000, 418).size(), 1u) << "the turret's sight";
  EXPECT_TRUE(at(all, 50000, 38).empty()) << "the turret panel has no boss panel";
  hudSetMode(0);
  all = draw();
  EXPECT_EQ(at(all, 50000, 38).back().y, 18) << "normal mode keeps the panel where it is";
  hudSetMode(7);  // a mode that does not exist is not taken
  EXPECT_EQ(gHudFlags & 0xF, 0u);
  hudInit();
  EXPECT_EQ(gHud.bossPanelY, 350);
}

TEST_F(HudTest, AnUnknownModeStopsInTheHalt) {
  plat_set_halt_hook([] { throw test_support::FatalError(gDebugText); });
  gHudFlags = 3;
  nextPass();
  EXPECT_FATAL(hudDraw(), "Bad HUD");
  plat_set_halt_hook(nullptr);
}

TEST_F(HudTest, TheStunMeterShowsInTheFrameOfItsCallOnlyAndItsHintOnce) {
  test_support::openHintGate();
  hudSetStunMeter(3.0f, 4.0f);
  auto meter = at(draw(), 50000, -1);
  ASSERT_EQ(meter.size(), 1u);
  EXPECT_EQ(meter[0].x, 219);
  EXPECT_EQ(meter[0].w, 55);  // 0.75 of 74
  EXPECT_TRUE(gInfoDialogsShown & 0x4000);
  EXPECT_EQ(test_support::hintAsked(), 390);
  gDialogueBoxRequest = 0;
  gFrameCount += 1;  // the next pass
  EXPECT_TRUE(at(draw(), 49900).empty());
  pending::clear();
  hudSetStunMeter(5.0f, 0.0f);  // no maximum: no fill
  meter = at(draw(), 50000, -1);
  ASSERT_EQ(meter.size(), 1u);
  EXPECT_EQ(meter[0].w, 0);
  EXPECT_EQ(test_support::hintAsked(), 0) << "the hint is given once";
}

TEST_F(HudTest, ObjectiveCounterAndStatusGauge) {
  gMissionCounter = (2u << 9) | (5u << 1);
  auto all = draw();
  EXPECT_EQ(at(all, 50000, 27).size(), 1u);
  EXPECT_EQ(at(all, 50000, 27)[0].x, 428);
  // The toxic gauge: width the smallest integer not below 60 v / 256.
  gMissionCounter = 0;
  gToxicLevel = 50.0f;
  all = draw();
  std::vector<hud_test::Quad> gauge;
  for (const auto& q : at(all, 50000, -1))
    if (q.y == 18 + 67) gauge.push_back(q);
  ASSERT_EQ(gauge.size(), 1u);
  EXPECT_EQ(gauge[0].x, 33);
  EXPECT_EQ(gauge[0].w, 30);  // v = 127: 60 x 127 / 256 = 29.8
  // Mission 8 with a target of 0 shows nothing for its counter (and takes over from the others).
  gToxicLevel = 0.0f;
  gMission = 8;
  all = draw();
  for (const auto& q : at(all, 50000, -1)) EXPECT_NE(q.y, 18 + 67);
}

TEST_F(HudTest, TheAlarmTintStepsByLevelAndRestoresTheLightsWhenItFalls) {
  HUD_MODEL& head = gHud.hero;
  ASSERT_NE(head.lights[0], nullptr);
  struct Case {
    int32_t level;
    int32_t steps;  // pulse steps in 8 frames
  } cases[] = {{1, 2}, {2, 4}, {3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    gHudAlarmPulse = 0xFFFFFF;
    gHudAlarmFactor = 255;
    gAlarmLevel = c.level;
    gAlarmTable[c.level].missionMask = 0;
    uint32_t last = gHudAlarmPulse;
    int32_t steps = 0;
    for (uint32_t f = 64; f < 72; ++f) {
      gFrameCount = f;
      draw();
      if (gHudAlarmPulse != last) ++steps;
      last = gHudAlarmPulse;
    }
    EXPECT_EQ(steps, c.steps);
    const float k = float(gHudAlarmPulse & 255) / 256.0f;
    EXPECT_FLOAT_EQ(head.lights[0]->modelLight->colour[0], 128.0f * k + 80.0f);
    EXPECT_FLOAT_EQ(head.lights[0]->modelLight->colour[1], 128.0f * k);
    EXPECT_FLOAT_EQ(head.lights[1]->modelLight->colour[2], 128.0f * k);
    EXPECT_TRUE(head.flags & (1u << 9));
    gAlarmLevel = 0;
    draw();
    EXPECT_FLOAT_EQ(head.lights[0]->modelLight->colour[0], 128.0f);
    EXPECT_FLOAT_EQ(head.lights[1]->modelLight->colour[0], 60.0f);
    EXPECT_FALSE(head.flags & (1u << 9));
  }
  // The pulse walks down to below 0x333334 and back up.
  gAlarmLevel = 3;
  gHudAlarmPulse = 0xFFFFFF;
  uint32_t lowest = 0xFFFFFF;
  for (int i = 0; i < 40; ++i) {
    draw();
    lowest = std::min(lowest, gHudAlarmPulse);
  }
  EXPECT_EQ(lowest, 0x333333u);
  // A mission in the level's mask gets no tint.
  gAlarmTable[3].missionMask = 1u << 1;
  gHudAlarmPulse = 0x777777;
  draw();
  EXPECT_EQ(gHudAlarmPulse, 0x777777u);
}

TEST_F(HudTest, TheClockCountsItsFieldsDownSlidesInAndStopsAtItsDuration) {
  hudStartTimer(0, 1, 1, 1.0f);
  EXPECT_EQ(gHud.clockDuration, 60);
  EXPECT_EQ(gHudClockRunning, 1u);
  gHudClockSlide = 250;
  draw();
  // The low and middle fields never show 00: both become 59 and the high field stays 0.
  EXPECT_EQ(gHud.clockHigh, 0);
  EXPECT_EQ(gHud.clockMiddle, 59);
  EXPECT_EQ(gHud.clockLow, 59);
  EXPECT_EQ(gHud.clockHundredths, 99);
  EXPECT_EQ(gHudClockSlide, 240);
  // The clock's box as the frame drew it: the last box of the pass, 14 high at y 20.
  auto lastBox = [] {
    const PAUSE_BOX_DRAW* boxes = nullptr;
    const int32_t n = pauseBoxesDrawn(&boxes);
    EXPECT_GT(n, 0);
    return n > 0 ? boxes[n - 1] : PAUSE_BOX_DRAW{};
  };
  const PAUSE_BOX_DRAW first = lastBox();
  draw();
  EXPECT_EQ(gHud.clockHundredths, 97) << "about two a frame";
  const PAUSE_BOX_DRAW second = lastBox();
  const int x1 = first.x, x2 = second.x, y = first.y, z = first.z, w = first.width, h = first.height;
  EXPECT_EQ(first.edge, 80u | 80u << 24) << "outlined in (80, 0, 0, 80)";
  EXPECT_EQ(x2 - x1, -10) << "the box slides in with the offset";
  EXPECT_EQ(y, 20);
  EXPECT_EQ(z, 50200);
  EXPECT_EQ(h, 14);
  EXPECT_EQ(x1, 240 - w + 488);
  for (int i = 0; i < 23; ++i) draw();
  EXPECT_EQ(gHudClockSlide, 0);
  for (int i = 0; i < 10; ++i) draw();  // 35 ticks
  EXPECT_EQ(gHudClockSlide, 0);
  draw();
  EXPECT_EQ(gHudClockSlide, 10) << "the last 25 ticks slide it out";
  for (int i = 0; i < 24; ++i) draw();
  EXPECT_EQ(gHudClockRunning, 1u);
  draw();  // the duration has passed: reset, nothing drawn
  EXPECT_EQ(gHudClockRunning, 0u);
  EXPECT_EQ(gHud.clockDuration, 180);
}

TEST_F(HudTest, DogTagPopUpFadesInHoldsFadesOutAndTakesTagsOnTheWay) {
  hudShowDogTagCounter(3, 0, 0.5f, 0.0f);
  ASSERT_NE(gHudDogTag, nullptr);
  EXPECT_TRUE(gInfoDialogsShown & 0x200);
  auto phase = [] { return hudDogTag() ? (hudDogTag()->state >> 15) & 7 : 99u; };
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(phase(), 1u);
  // The hold starts the sparkle once: a spinning-sprite pulse at (444, 34), size and speed 1.
  GOBJ_LIST pulses;
  gobjFindByType(GOBJ_TYPE_PULSE, &pulses);
  ASSERT_EQ(pulses.count, 1);
  const PULSE_DATA* pulse = reinterpret_cast<const PULSE_DATA*>(pulses.objects[0]->user);
  EXPECT_EQ(pulse->x, 444);
  EXPECT_EQ(pulse->y, 34);
  EXPECT_FLOAT_EQ(pulse->size, 35.0f);
  EXPECT_FLOAT_EQ(pulse->spinSpeed, 5.0f);
  EXPECT_EQ(hudDogTag()->colour >> 24, 128u);
  for (int i = 0; i < 31; ++i) frame();
  EXPECT_EQ(phase(), 2u);
  for (int i = 0; i < 6; ++i) frame();
  const uint32_t fadingAlpha = hudDogTag()->colour >> 24;
  EXPECT_LT(fadingAlpha, 128u);
  // A second tag during the fade-out: back through the fade-in with the count raised.
  hudShowDogTagCounter(1, 0, 0.5f, 0.0f);
  frame();
  EXPECT_EQ(phase(), 0u);
  EXPECT_EQ(hudDogTag()->count, 4u);
  // It goes on from the alpha it had (one frame's fade further), rather than from nothing.
  EXPECT_GT(hudDogTag()->colour >> 24, fadingAlpha);
  EXPECT_LT(hudDogTag()->colour >> 24, fadingAlpha + 10);
  // The count and the sprite are drawn at the anchor.
  const auto tag = at(draw(), 50000, 68);
  ASSERT_EQ(tag.size(), 1u);
  EXPECT_EQ(tag[0].y, 26);
  // Till the pop-up is gone.
  for (int i = 0; i < 120 && gHudDogTag; ++i) frame();
  EXPECT_EQ(gHudDogTag, nullptr);
}

TEST_F(HudTest, EightTagsInOneFrameStopAtSevenPendingWithoutTouchingThePhase) {
  hudShowDogTagCounter(1, 0, 5.0f, 0.0f);
  for (int i = 0; i < 9; ++i) hudShowDogTagCounter(1, 0, 5.0f, 0.0f);
  EXPECT_EQ((hudDogTag()->state >> 12) & 7, 7u);
  EXPECT_EQ((hudDogTag()->state >> 15) & 7, 0u);
  frame();
  EXPECT_EQ(hudDogTag()->count, 8u);
}

TEST_F(HudTest, TheDogTagMessageIsQueuedAfterItsDelay) {
  hudShowDogTagCounter(1, 2, 5.0f, 2.0f);
  EXPECT_FLOAT_EQ(hudDogTag()->messageDelay, 1.0f);
  const int32_t before = textQueuedMessages();
  for (int i = 0; i < 59; ++i) frame();
  EXPECT_EQ(textQueuedMessages(), before);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_GT(textQueuedMessages() + (textCurrentMessage().showing ? 1 : 0), before);
}

TEST_F(HudTest, TheButtonPromptMaskIsClearedByEveryWorldUpdate) {
  hudSetButtonPromptBit('A');
  hudSetButtonPromptBit('K');
  EXPECT_EQ(gHudButtonPromptMask, 1u | (1u << 10));
  frame();
  EXPECT_EQ(gHudButtonPromptMask, 0u);
}

TEST_F(HudTest, NothingButTheOverlayWhileADirectorCameraHasTheView) {
  gDirectorCamActive = 1;
  const auto all = draw();
  EXPECT_TRUE(at(all, 50000, 37).empty());
  // The director camera's indicator alone: sprite 48 at (464, 347), colour (80, 80, 128, 80)
  // before the shot's 0.2 s.
  const auto indicator = at(all, 50000, 48);
  ASSERT_EQ(indicator.size(), 1u);
  EXPECT_EQ(indicator[0].x, 464);
  EXPECT_EQ(indicator[0].y, 347);
  EXPECT_FALSE(gHud.hero.camera->flags & CAMERA_ACTIVE);
  gDirectorCamActive = 0;
  draw();
  EXPECT_TRUE(gHud.hero.camera->flags & CAMERA_ACTIVE);
  gHudVisible = 0;
  EXPECT_TRUE(at(draw(), 50000, 37).empty());
  gHudVisible = 1;
  gWorldFlags = 4u << 16;
  EXPECT_TRUE(at(draw(), 50000, 37).empty()) << "the piloted droid's view in place of the HUD";
}

}  // namespace
