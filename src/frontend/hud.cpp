// The HUD: the hero's panel (health segments, rage bar), the boss panel, the stun meter, the
// status gauge, the objective counter, the countdown clock, the dog-tag pop-up and the rig-gun
// and turret panels, drawn each frame on the 512-wide virtual screen.
#include "frontend/hud.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harekneeds.h"
#include "bosses/bosses.h"
#include "bosses/riggun.h"
#include "camera/camera.h"
#include "camera/dcam.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "psys/misceffects.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbworld.h"
#include "render/xbprim.h"
#include "sound/music.h"

// Draws the in-game panels from one shared record, gHud, and the globals beside it. hudInit resets
// that state for a level, the setter calls such as hudSetBoss and hudSetStunMeter change it
// between frames, and hudDraw reads it once a frame, switching the cameras of the two 3D heads
// before it picks a panel by the mode in gHudFlags. The countdown is advanced and drawn separately
// by hudClockStep. The dog-tag pop-up lives in the object pool and runs through its own update,
// render and kill callbacks.
HUD_STATE gHud;
HUD_EVENT gHudEvent;
uint32_t gHudFlags = 0;
// An alias of the flags inside the boss model, not a separate word: when hudInit resets the model,
// these bits are reset with it. Bit 0 shows the boss panel, bits 10 to 17 hold the idle count.
uint32_t& gBossHudFlags = gHud.bossModel.flags;
uint32_t gHudVisible = 1;
// How far the clock box is pushed to the right: 0 is fully in, 250 fully out. hudClockStep moves
// it by 10 a call.
int32_t gHudClockSlide = 250;
uint32_t gHudClockRunning = 0;
uint32_t gHudButtonPromptMask = 0;
uint32_t gHudStruggleFlag = 0;
int32_t gHudPromptWord = -1;
HUD_ALARM_DISPLAY gHudAlarmDisplay;
// A grey whose three equal channels move together in steps of 0x11; alarmTint takes its low byte
// as the tint strength.
uint32_t gHudAlarmPulse = 0xFFFFFF;
uint32_t gHudAlarmFactor = 255;
gobj* gHudDogTag = nullptr;

namespace {
// Red sits in the low byte and alpha in the high one: rgba(255, 0, 0, 128) is 0x800000FF.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
constexpr float kDogTagFade = 0.3f;
constexpr float kDogTagX = 430.0f, kDogTagY = 26.0f;
// The alarm pulse walks down after reaching white; this remembers the direction.
int32_t gAlarmPulseDown = 0;

// The low four bits of gHudFlags are the panel mode; the bits above them are separate requests,
// such as 0x10 for the incoming warning.
uint32_t hudMode() { return gHudFlags & 0xF; }
bool bossPanelShown() { return (gBossHudFlags & 1) != 0; }

void quad(int32_t x, int32_t y, int32_t z, int32_t w, int32_t h, uint32_t left, uint32_t right, int32_t blend) {
  // The corner colours repeat as left, right, left, right, so the gradient runs across the bar and
  // not down it.
  add_prim_2d_quad_gouraud(nullptr, x, y, z, w, h, left, right, left, right, blend);
}
void sprite(int32_t id, int32_t x, int32_t y, int32_t z, int32_t w, int32_t h, uint32_t colour, uint32_t flip = 0) {
  add_prim_sprite(nullptr, id, x, y, z, w, h, colour, 1.0f, flip, 0);
}
void spriteNative(int32_t id, int32_t x, int32_t y, int32_t z, uint32_t colour) {
  const VRAM_SPRITE* s = vramtexGetSprite(id);
  if (!s) return;
  sprite(id, x, y, z, s->width, s->height, colour);
}
void print(const char* text, int32_t x, int32_t y, float scale, uint32_t colour) {
  // The font, scale, colour and glow are printer state shared by all text, so they are set again
  // for each string.
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(scale, scale);
  PrintSetColour(colour);
  PrintSetGlowMode(0);
  PrintX(text, x, y, 0, nullptr);
}
int32_t textWidth(const char* text, float scale) {
  // The width depends on the font and scale in force, so both are set before measuring, and they
  // stay set afterwards.
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(scale, scale);
  return PrintGetStringWidth(text);
}
const char* uiText(int32_t id) {
  const char* t = gTextTable ? gTextTable[id] : nullptr;
  return t ? t : "";
}
// A fraction kept inside 0..1; a value that is not a number counts as 0.
float clamp01(float f) {
  if (!(f > 0.0f)) return 0.0f;
  return f < 1.0f ? f : 1.0f;
}
bool heroHasTarget() {
  return gPlayerLevelObject && gPlayerLevelObject->ai && gPlayerLevelObject->ai->target;
}

// ---------------------------------------------------------------- the panels

void drawHealthPanel() {
  const int32_t y = gHud.playerPanelY;
  sprite(37, HUD_PANEL_X, y, 50000, 184, 73, rgba(128, 128, 128, 128));
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero) return;
  const float health = hero->health, max = hero->maxHealth;
  // Without a positive maximum there are no segments to fill.
  if (!(max > 0.0f)) return;
  // The bar is cut in thirds of the maximum: with 100 the bounds are 0, 33.333, 66.667 and 100.
  const float bounds[4] = {0.0f, max * 0.33333f, max * 0.66667f, max};
  const bool healing = health != max && gHealDelay == 0.0f && gPlayerStats.inCombat == 0;
  int32_t k = 0;
  // While health regenerates the bar pulses: the sine moves 96 by up to 33 either way, so k swings
  // between about 125 and 256.
  if (healing) k = ((96 - int32_t(std::sin(5.0f * gWorldTime) * -33.0f)) * 255) / 128;
  int32_t x = HUD_PANEL_X + 64;
  for (int s = 0; s < 3; ++s) {
    const float lower = bounds[s], upper = bounds[s + 1];
    // Health 50 of 100 fills the first segment (35 wide after truncation), half of the second
    // (17), and stops here for the third because 66.667 is above 50. Negative health stops at the
    // first.
    if (lower > health) break;
    float f = health < upper ? (health - lower) / (upper - lower) : 1.0f;
    f = clamp01(f);
    const int32_t w = int32_t(f * 35.99964f);
    uint32_t left = gHud.healthRamp[2 * s];
    // The right edge takes the ramp's colour at the filled fraction, so a part-filled segment
    // shows a cut of the full gradient instead of a squeezed one.
    uint32_t right = lerp_colour(left, gHud.healthRamp[2 * s + 1], f);
    if (healing) {
      left = scale_colour_int(left, k);
      right = scale_colour_int(right, k);
    }
    quad(x, y + 40, 50100, w, 9, left, right, 0);
    x += w;
  }
}

void drawRageBar(int32_t x, int32_t y, int32_t z) {
  // Rage is kept inside 0..100 and the threshold below 100, so neither bar overflows its frame.
  float rage = gRage;
  if (!(rage > 0.0f)) return;
  if (rage > 100.0f) rage = 100.0f;
  float threshold = gPlayerStats.rageThreshold;
  if (!(threshold > 0.0f)) threshold = 0.0f;
  if (threshold > 100.0f) threshold = 100.0f;
  // The green bar spans the whole rage at the threshold's scale (rage / threshold of its span,
  // the division taken as a product with the reciprocal).
  float green = threshold > 0.0f ? (rage * (1.0f / threshold)) * (threshold * 96.0f * 0.01f) : rage * 96.0f * 0.01f;
  // A threshold too small for its reciprocal leaves no width to take.
  if (!(green >= 0.0f) || green > 96.0f) green = green > 96.0f ? 96.0f : 0.0f;
  const int32_t greenWidth = int32_t(green);
  quad(x, y, z, greenWidth, 8, rgba(20, 106, 16, 128), rgba(20, 106, 16, 128), 0);
  // The part above the threshold is painted red over the green. Rage 80 with threshold 50 gives a
  // green bar 76 wide, then red from x + 48 with width 28, ending at the same place. Threshold 100
  // is left out because the division below would be by zero.
  if (rage > threshold && threshold < 100.0f) {
    const int32_t rx = int32_t(float(x) + threshold * 0.96f);
    const float part = 1.0f - (100.0f - rage) / (100.0f - threshold);
    const int32_t w = int32_t((96.0f - threshold * 0.96f) * part);
    quad(rx, y, z, w, 8, rgba(255, 0, 0, 128), rgba(255, 0, 0, 128), 0);
  }
}

void drawBossPanel(int32_t x, int32_t y) {
  // The bar must sit inside the frame drawn around it, so each frame sprite comes with its own
  // offsets and size corrections.
  int32_t spr = 38, dx = 0, dy = 0, dw = 0, dh = 0;
  uint32_t flip = 0;
  if (gHud.bossKind == 6) {
    spr = 39, dx = 2, dy = -5, dw = -1, dh = -4;
  } else if (gHud.bossKind == 4) {
    // This kind reuses the hero panel's sprite, with the flip flag set.
    spr = 37, dx = 4, dy = -4, dw = -2, dh = -5, flip = 1;
  }
  sprite(spr, x, y, 50000, 156, 62, rgba(128, 128, 128, 128), flip);
  // Without a boss object the last health read stays on show, so the bar does not depend on the
  // object still being there.
  if (gHud.boss) gHud.bossShownHealth = gHud.boss->health;
  // A boss without a starting health has no bar to show.
  if (!(gHud.bossStartHealth > 0.0f)) return;
  const float f = clamp01(gHud.bossShownHealth / gHud.bossStartHealth);
  const int32_t half = 45 + dw;
  const int32_t bx = x + 12 + dx, by = y + 39 + dy;
  // The bar is two quads, red to amber and amber to green, each covering half the health. With
  // half at 45, a fraction of 0.75 gives widths 45 and 22, and 0.25 gives 22 and no second quad.
  const int32_t w1 = f >= 0.5f ? half : int32_t(2.0f * float(half) * f);
  add_prim_2d_quad_gouraud(nullptr, bx, by, 50256, w1, 12 + dh, rgba(179, 0, 0, 255), rgba(229, 164, 48, 255),
                           rgba(179, 0, 0, 255), rgba(229, 164, 48, 255), 1);
  if (f > 0.5f) {
    const int32_t w2 = f - 0.5f >= 0.5f ? half : int32_t(2.0f * float(half) * (f - 0.5f));
    add_prim_2d_quad_gouraud(nullptr, bx + half, by, 50256, w2, 12 + dh, rgba(229, 164, 48, 255),
                             rgba(62, 179, 92, 255), rgba(229, 164, 48, 255), rgba(62, 179, 92, 255), 1);
  }
}

void drawBossBars() {
  if (gVorsaadFightActive && gVorsaadMagnetism > 0.0f) {
    // Scales 0..100 to at most 81 units in integer steps: 50 becomes 127, and 127 * 82 / 256 gives
    // 40.
    const int32_t w = (int32_t(gVorsaadMagnetism * 0.01f * 255.0f) * 82) >> 8;
    quad(HUD_BOSS_PANEL_X + 20, gHud.bossPanelY + 22, 50000, w, 8, rgba(127, 127, 0, 127), rgba(127, 0, 0, 127), 0);
  } else if (gDrulmakActive) {
    // The value runs on a scale where 5 fills 82 units, so 2.5 gives 41.
    const float v = drulmakHudBarValue();
    if (v > 0.0f)
      quad(HUD_BOSS_PANEL_X + 22, gHud.bossPanelY + 22, 50000, int32_t(v * 0.2f * 82.0f), 6, rgba(127, 127, 127, 127),
           rgba(0, 0, 127, 127), 0);
  }
}

void drawStunMeter() {
  const uint32_t white = rgba(255, 255, 255, 128);
  add_prim_2d_quad_gouraud(nullptr, 216, 383, 49900, 80, 20, white, white, white, white, 3);
  // The fill starts 3 units inside the 80-wide white frame and is at most 74 wide, which leaves 3
  // units on the right as well.
  quad(219, 385, 50000, int32_t(gHud.stunFill * 74.0f), 16, rgba(179, 0, 0, 255), rgba(229, 164, 48, 255), 0);
}

// The status gauge: one of four sources, the later ones taking precedence.
void drawStatusGauge() {
  float value = 0.0f;
  bool blink = false, any = false;
  uint32_t c0 = 0, c1 = 0;
  float tint[3] = {};
  auto take = [&](float v, uint32_t a, uint32_t b, float t0, float t1, float t2) {
    // Each call replaces the whole gauge, including the blink, so a source taken after the toxic
    // one does not inherit its blinking.
    value = v, c0 = a, c1 = b, tint[0] = t0, tint[1] = t1, tint[2] = t2, any = true, blink = false;
  };
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // Three units of the hero's gauge word make a full gauge.
  const float heroGauge = hero && hero->ai ? float(hero->ai->gaugeWord) / 3.0f : 0.0f;
  if ((gWorldFlags & 0x800) && heroGauge > 0.0f)
    take(heroGauge, rgba(0, 64, 0, 255), rgba(0, 255, 0, 255), -50, 120, -50);
  if (gWorldFlags & 0x400)
    take(float(missionGaugeWord()) * 0.01f, rgba(0, 255, 255, 255), rgba(0, 0, 255, 255), -60, -50, 120);
  if (gToxicLevel > 0.0f) {
    take(gToxicLevel * 0.01f, rgba(6, 34, 1, 0), rgba(0, 100, 0, 0), -60, 128, -60);
    blink = (gToxicState & 0x200) != 0;
  }
  if ((gMission & 0xFFFF) == 8) {
    float count = 0, target = 0;
    mission8GaugeCounter(&count, &target);
    // A target of 0 gives no gauge.
    if (target > 0.0f) take(count / target, rgba(0, 64, 0, 255), rgba(0, 255, 0, 255), -50, 120, -50);
  }
  if (!any) return;
  if (!(value > 0.0f)) return;
  if (value > 1.0f) value = 1.0f;
  // Hidden for the first 16 of every 32 frames; the light tint below is skipped in those frames
  // too.
  if (blink && (gFrameCount & 31) < 16) return;
  const int32_t v = int32_t(value * 255.0f);
  // Negating around the shift rounds up instead of down, so a full gauge reaches 60: v = 255 gives
  // 15300 / 256 = 59.8, taken as 60. Half full, v = 127 gives 30.
  const int32_t w = -((-(60 * v)) >> 8);
  uint32_t right = c1 & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const int32_t a = int32_t((c0 >> (8 * i)) & 0xFF), b = int32_t((c1 >> (8 * i)) & 0xFF);
    // Each channel is blended on its own: green from 64 to 255 at v = 127 becomes 64 + 94 = 158.
    // Alpha is taken from the end colour unblended.
    right |= uint32_t(a + ((b - a) * v) / 256) << (8 * i);
  }
  quad(HUD_PANEL_X + 7, gHud.playerPanelY + 67, 50000, w, 10, c0, right, 0);
  // The tint on the hero's head grows with the gauge, so a nearly empty gauge barely colours it.
  const float offset[3] = {tint[0] * value, tint[1] * value, tint[2] * value};
  hudModelTintLights(&gHud.hero, 1.0f, offset);
}

void drawObjectiveCounter() {
  // Bits 1 to 8 hold the total and bits 9 to 16 the number done: 3 of 5 is stored as 0x60A,
  // leaving bit 0 clear. A total of 0 means there is no counter.
  const uint32_t total = (gMissionCounter >> 1) & 0xFF;
  if (!total) return;
  const uint32_t colour = rgba(40, 60, 128, 128);
  spriteNative(27, 428, 62, 50000, colour);
  char text[16];
  std::snprintf(text, sizeof text, "%d/%d", int((gMissionCounter >> 9) & 0xFF), int(total));
  print(text, 446, 34, 0.5f, colour);
}

void alarmTint() {
  if (gAlarmLevel >= 1 && gAlarmLevel <= 3) {
    const uint32_t mission = gMission & 0xFFFF;
    // A set bit exempts that mission from this alarm level. Numbers from 32 up are tested first,
    // since shifting a 32-bit value that far is undefined.
    if (mission < 32 && (gAlarmTable[gAlarmLevel].missionMask & (1u << mission))) return;
    // Higher alarms pulse faster: the mask is 3, 1 or 0 for levels 1, 2 and 3, which steps the
    // pulse every fourth, every second or every frame. It stands still while bit 2 of gPauseState
    // is set.
    if (!(gPauseState & 2) && (gFrameCount & (3u >> (gAlarmLevel - 1))) == 0) {
      if (!gAlarmPulseDown) {
        if (gHudAlarmPulse >= 0xFFFFFF) gAlarmPulseDown = 1;
        else gHudAlarmPulse += 0x111111;
      }
      // A separate test, not an else, so the step that finds white also takes the first step down.
      // The walk turns at 0x333333, which keeps the factor between 51 and 255.
      if (gAlarmPulseDown) {
        gHudAlarmPulse -= 0x111111;
        if (gHudAlarmPulse < 0x333334) gAlarmPulseDown = 0;
      }
      gHudAlarmFactor = gHudAlarmPulse & 255;
    }
    const float offset[3] = {80, 0, 0};
    hudModelTintLights(&gHud.hero, float(gHudAlarmFactor) / 256.0f, offset);
    // Marks the lights as tinted, so the branch below resets them once when the alarm is over
    // instead of on each frame.
    gHud.hero.flags |= 1u << 9;
  } else if (gAlarmLevel < 1 && (gHud.hero.flags & (1u << 9))) {
    const float none[3] = {0, 0, 0};
    hudModelTintLights(&gHud.hero, 1.0f, none);
    gHud.hero.flags &= ~(1u << 9);
  }
}

void drawIncoming() {
  if ((gHudFlags & 0x10) && (gFrameCount & 31) < 16)
    print(uiText(TEXT_INCOMING), HUD_PANEL_X + 192, gHud.playerPanelY + 8, 0.85f, rgba(255, 0, 0, 128));
  // The request lasts for one draw: whoever wants the warning to stay must set the bit again each
  // frame.
  gHudFlags &= ~0x10u;
}

void drawRigGunGauge() {
  RIG_GUN_HUD* gun = rigGunHud();
  sprite(457, 206, 164, 50000, 100, 120, rgba(0, 255, 0, 60));
  if (!gun) return;
  // A gauge of 0..1 becomes an even number from 0 to 36; 0.5 gives 18.5, then 18. The even steps
  // keep small changes from moving the target.
  int32_t n = int32_t((67.0f - 30.0f) * clamp01(gun->gauge)) & ~1;
  // A marker at rest ignores targets below 4, so a tiny gauge value does not set it moving.
  if (!(gun->smooth.value == 0.0f && n < 4)) aiSmoothStepValue(&gun->smooth, float(n));
  const float s = gun->smooth.value + 30.0f;
  const int32_t w = int32_t(s);
  // The marker stays centred on (256, 224), the middle of the 100 by 120 frame, as it grows: 0.6
  // is half of its 120/100 height ratio.
  sprite(458, int32_t(256.0f - 0.5f * s), int32_t(224.0f - 0.6f * s), 50000, w, w * 120 / 100, rgba(255, 0, 0, 128));
  if ((gun->flags & 0x400) && (gMissionFrameCount & 15) < 8) sprite(459, 206, 164, 50000, 100, 120, rgba(255, 0, 0, 128));
}

void drawNormalPanel() {
  if (gShowNpcViewCones)
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
      if (o->ai && o != gPlayerLevelObject) aiDrawViewCone(o);
  hudEventRequest();
  // The same flag turns the head cameras off in hudDraw, so panel and head disappear together.
  if (!(gGameFlags & 0x20)) {
    drawHealthPanel();
    drawRageBar(HUD_PANEL_X + 65, gHud.playerPanelY + 26, 50256);
  }
  if (bossPanelShown()) {
    drawBossPanel(HUD_BOSS_PANEL_X, gHud.bossPanelY);
    drawBossBars();
  }
  // The meter shows only in a frame for which hudSetStunMeter was called, so it vanishes by itself
  // when the calls stop.
  if (gHud.stunStamp == int32_t(gFrameCount)) drawStunMeter();
  if (gPlayerLevelObject && gPlayerLevelObject->health > 0.0f) {
    if (gHudEvent.state & 0x100) hudEventDrawText();
    hudEventDrawMarkers();
  }
  drawStatusGauge();
  drawObjectiveCounter();
}

void drawRigGunPanel() {
  drawHealthPanel();
  drawRageBar(HUD_PANEL_X + 56, gHud.playerPanelY + 26, 50256);
  drawIncoming();
  if (bossPanelShown()) drawBossPanel(HUD_BOSS_PANEL_X, gHud.bossPanelY);
  drawRigGunGauge();
  rigDrawTargetIndicator();
}

void drawTurretPanel() {
  drawHealthPanel();
  drawRageBar(HUD_PANEL_X + 56, gHud.playerPanelY + 26, 50256);
  spriteNative(418, 242, 215, 50000, rgba(128, 128, 128, 255));
}

void setModelCamera(HUD_MODEL& m, bool on) {
  // A model that is not loaded has no camera and needs no switching.
  if (!m.camera) return;
  if (on) m.camera->flags |= CAMERA_ACTIVE;
  else m.camera->flags &= ~CAMERA_ACTIVE;
}
}  // namespace

bool hudBossPanelShown() { return bossPanelShown(); }

// ---------------------------------------------------------------- level start and the calls

void hudInit() {
  // The ramp holds a start and an end colour for each of the three health segments. Each end
  // nearly equals the next start, so the segments read as one gradient.
  gHud.healthRamp[0] = rgba(63, 0, 0, 255);
  gHud.healthRamp[1] = rgba(179, 98, 0, 255);
  gHud.healthRamp[2] = rgba(180, 99, 0, 255);
  gHud.healthRamp[3] = rgba(231, 195, 82, 255);
  gHud.healthRamp[4] = rgba(232, 196, 83, 255);
  gHud.healthRamp[5] = rgba(62, 179, 92, 255);
  gHud.boss = nullptr;
  gHud.bossStartHealth = gHud.bossShownHealth = 100.0f;
  // No frame stamp yet, which keeps the stun meter hidden until it is first set.
  gHud.stunStamp = -1;
  gHud.stunFill = 0;
  gHud.hero = HUD_MODEL{};
  gHud.bossModel = HUD_MODEL{};
  gHud.bossKind = -1;
  gHud.playerPanelY = 18;
  gHud.bossPanelY = 350;
  gHudFlags = 0;
  hudEventClear();
  gHudVisible = 1;
  // A pop-up of the level before goes with it.
  if (hudDogTag()) gobjKill(gHudDogTag);
  gHudDogTag = nullptr;
  gAlarmPulseDown = 0;
  musicSetBossPanelTest(hudBossPanelShown);
}

void hudSetMode(int32_t mode) {
  // Only the three modes exist; a script asking for another leaves the mode as it is.
  if (mode < 0 || mode > 2) return;
  gHudFlags = (gHudFlags & ~0xFu) | uint32_t(mode);
  // In the rig-gun and turret modes the boss panel moves up level with the hero's. The boss head
  // follows because its model holds a pointer to this value.
  if (mode != 0) gHud.bossPanelY = gHud.playerPanelY;
}

void hudSetButtonPromptBit(int32_t letter) {
  // 'A' is bit 0 and 'C' bit 2. Characters outside the 32 bits are ignored, and bits already set
  // stay set.
  const int32_t bit = letter - 'A';
  if (bit >= 0 && bit < 32) gHudButtonPromptMask |= 1u << bit;
}

void hudSetStunMeter(float current, float maximum) {
  // A maximum of 0 fills nothing.
  gHud.stunFill = maximum > 0.0f ? clamp01(current / maximum) : 0.0f;
  gHud.stunStamp = int32_t(gFrameCount);
  // The explanation is shown once; the bit in gInfoDialogsShown remembers that.
  if (!(gInfoDialogsShown & 0x4000)) {
    dialogueBoxShow(390);
    gInfoDialogsShown |= 0x4000;
  }
}

void hudStartTimer(int32_t high, int32_t middle, int32_t low, float seconds) {
  // The three fields are only the digits shown. The end of the countdown is decided by
  // clockDuration, so the caller must pass values that agree with seconds.
  gHud.clockHigh = high;
  gHud.clockMiddle = middle;
  gHud.clockLow = low;
  gHud.clockElapsed = 0;
  // A duration past a day's ticks (or not a number) is kept to a day.
  const float ticks = seconds * 60.0f;
  // Counted in steps of 1/60 second: 90 seconds is 5400. Negative times become 0, and the last
  // branch also catches a value that is not a number, since both comparisons are false for it.
  gHud.clockDuration = ticks >= 0.0f && ticks < 5184000.0f ? int32_t(ticks) : ticks < 0.0f ? 0 : 5184000;
  gHudClockRunning = 1;
}

void hudResetTimer() {
  gHud.clockDuration = 180;
  gHud.clockHigh = gHud.clockLow = 0;
  gHud.clockElapsed = 0;
  gHudClockRunning = 0;
}

void hudSetBoss(LEVEL_OBJECT* boss, const char* modelFile, int32_t kind, int32_t idleCount) {
  // A second boss replaces the first one's head.
  if (gHud.bossModel.scene) hudRemoveBossModel();
  gHud.boss = boss;
  gHud.bossKind = kind;
  // Replaces only the eight bits of the idle count; 3 is stored as 0xC00.
  gBossHudFlags = (gBossHudFlags & ~(0xFFu << 10)) | (uint32_t(idleCount) & 0xFF) << 10;
  // Without a boss both healths are 0, and drawBossPanel then leaves the bar out.
  gHud.bossShownHealth = boss ? boss->health : 0.0f;
  gHud.bossStartHealth = boss ? boss->maxHealth : 0.0f;
  float* p = gHud.bossModel.position;
  auto at = [p](float x, float y, float z) { p[0] = x, p[1] = y, p[2] = z; };
  switch (kind) {
    case 1: at(-0.1f, -1.75f, 3.0f); break;
    case 2: case 3: case 5: case 7: at(0.0f, -0.12f, 1.55f); break;
    case 4: at(0.06f, -0.15f, 3.5f); break;
    case 6: at(0.0f, -0.117f, 1.65f); break;
    default: at(-0.08f, -1.8f, 2.25f); break;
  }
  HUD_MODEL& m = gHud.bossModel;
  // The model keeps pointers to the panel position, not copies, so the head moves with the panel.
  m.screenX = &kHudBossPanelXValue;
  m.screenY = &gHud.bossPanelY;
  m.offsetX = 131;
  m.offsetY = 20;
  hudModelLoad(modelFile, &m, hudBossModelSceneEvent);
}

void hudRemoveBossModel() {
  HUD_MODEL& m = gHud.bossModel;
  if (!m.scene) {
    gBossHudFlags &= ~1u;
    return;
  }
  // The scene is destroyed while its pointer is still held; then the camera and object pointers
  // are cleared with it, so setModelCamera finds nothing to switch.
  worldDestroyScene(m.scene);
  gBossHudFlags &= ~1u;
  m.scene = nullptr;
  m.camera = nullptr;
  m.object = nullptr;
}

// ---------------------------------------------------------------- the frame

void hudDraw() {
  const bool freeze = (gPauseState & 1) != 0;
  const uint32_t viewOwner = (gWorldFlags >> 16) & 0xF;
  const bool camerasOn = !freeze && !gCheatDisableHud && !gDirectorCamActive && gHudVisible && !gCutsceneActive &&
                         viewOwner != 4 && !(gGameFlags & 0x20);
  // Done before the early returns below: a frame that draws no panels must still switch the heads
  // off, or they would stay on screen alone.
  setModelCamera(gHud.hero, camerasOn);
  setModelCamera(gHud.bossModel, camerasOn && bossPanelShown());
  if (gDirectorCamActive) {
    dcamDrawIndicator();
    return;
  }
  if (!gHudVisible) return;
  // View owner 4 replaces the panels with the remote droid's own display.
  if (viewOwner == 4) {
    miscbossRemoteDroidDraw();
    return;
  }
  if (freeze || gCheatDisableHud) return;
  alarmTint();
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  const CONTROL_STATE* state = hero && hero->ai ? hero->ai->currentState : nullptr;
  // The test is on bit 57 of the 64-bit state flags, reached as bit 25 of the upper half.
  if (state && ((state->stateFlags >> 32) & 0x2000000u)) {
    char combo[128] = "";
    textBuildButtonComboString(combo, -1);
    print(combo, 90, 42, 0.75f, rgba(128, 128, 128, 128));
  }
  switch (hudMode()) {
    case 0: drawNormalPanel(); break;
    case 1: drawRigGunPanel(); break;
    case 2: drawTurretPanel(); break;
    default:
      // hudSetMode lets through 0 to 2 only, so this is reached only if something else writes the
      // mode bits.
      plat_debug_printf("Bad HUD");
      gameHalt();
  }
}

// ---------------------------------------------------------------- the countdown clock

namespace {
void twoDigits(char* out, size_t size, int32_t v) {
  // Pads one digit: 7 becomes "07", 42 stays "42".
  if (v < 10 && v >= 0) std::snprintf(out, size, "%d%d", 0, int(v));
  else std::snprintf(out, size, "%d", int(v));
}
}  // namespace

void hudClockStep() {
  if (gDirectorCamActive) return;
  HUD_STATE& h = gHud;
  if (h.clockElapsed >= h.clockDuration) {
    // The reset leaves 0 elapsed of 180, so another call would count again. This function does not
    // test gHudClockRunning; its caller has to.
    hudResetTimer();
    return;
  }
  // Ten units a call over 25 calls covers the 250 of the slide, so the box is fully in after the
  // first 25 steps and fully out after the last 25.
  if (h.clockElapsed < 25) {
    gHudClockSlide -= 10;
    if (gHudClockSlide < 0) gHudClockSlide = 0;
  } else if (h.clockDuration - h.clockElapsed <= 25) {
    gHudClockSlide += 10;
    if (gHudClockSlide > 250) gHudClockSlide = 250;
  }
  h.clockElapsed += 1;
  if (h.clockHundredths > 0) {
    // Falls by one plus the frame time and is then truncated, so at 1/60 second 99 becomes 97:
    // about two a call.
    h.clockHundredths = int32_t(float(h.clockHundredths) - 1.0f - gFrameTime);
  } else {
    h.clockHundredths = 99;
    h.clockLow -= 1;
  }
  if (h.clockLow < 1) {
    h.clockLow = 59;
    h.clockMiddle -= 1;
  }
  if (h.clockMiddle < 1) {
    h.clockMiddle = 59;
    h.clockHigh -= 1;
  }
  if (h.clockHigh < 0) h.clockHigh = 0;

  const float scale = 0.9f;
  const uint32_t colour = rgba(128, 0, 0, 255);
  // Measured from a fixed string, so the box keeps its width whatever digits it shows.
  const int32_t W = textWidth("00:00:00:00", scale) + 8;
  const int32_t x0 = gHudClockSlide - W + 488;
  pauseDrawBox(x0, 20, 50200, W, 14, rgba(40, 0, 0, 80), rgba(80, 0, 0, 80), 1, 2);
  const int32_t left = x0 + 4;
  const int32_t fields[4] = {h.clockHigh, h.clockMiddle, h.clockLow, h.clockHundredths};
  static const char* const kEnds[4] = {"00", "00:00", "00:00:00", "00:00:00:00"};
  for (int i = 0; i < 4; ++i) {
    char text[16];
    twoDigits(text, sizeof text, fields[i]);
    const int32_t end = left + textWidth(kEnds[i], scale);
    // Fields after the first are right-aligned to where a row of zeros would end, so narrow digits
    // do not shift the colons.
    const int32_t x = i == 0 ? left : end - textWidth(text, scale);
    print(text, x, 22, scale, colour);
    if (i < 3) print(":", end, 22, scale, colour);
  }
}

// ---------------------------------------------------------------- the dog-tag pop-up

namespace {
// The state word packs the waiting tags in bits 12 to 14, the phase in 15 to 17 (0 fading in, 1
// holding, 2 fading out), the sprite number in 18 to 30 and a pulse request in bit 31.
uint32_t pending(const HUD_DOGTAG& d) { return (d.state >> 12) & 7; }
uint32_t phase(const HUD_DOGTAG& d) { return (d.state >> 15) & 7; }
void setPending(HUD_DOGTAG& d, uint32_t n) { d.state = (d.state & ~(7u << 12)) | (n & 7) << 12; }
void setPhase(HUD_DOGTAG& d, uint32_t p) { d.state = (d.state & ~(7u << 15)) | (p & 7) << 15; }
void setAlpha(HUD_DOGTAG& d, float a) {
  const uint32_t v = uint32_t(clamp01(a / 128.0f) * 128.0f);
  d.colour = rgba(128, 128, 128, v);
}

void dogTagUpdate(gobj* g);
void dogTagRender(gobj* g);
// The pool frees the buffer after this: the HUD only forgets the pop-up.
void dogTagKill(gobj* g) {
  // The test keeps the end of an older pop-up from dropping the pointer to a newer one.
  if (gHudDogTag == g) gHudDogTag = nullptr;
}
}  // namespace

HUD_DOGTAG* hudDogTag() {
  // The pointer is into the pool: a record that the pool has since reset is not the pop-up.
  gobj* g = gHudDogTag;
  if (!g || !g->alive || g->kill != dogTagKill) return nullptr;
  return static_cast<HUD_DOGTAG*>(g->buffer);
}

void hudShowDogTagCounter(int32_t count, int32_t second, float holdSeconds, float messageSeconds) {
  // With a target the hero is not interrupted; the bit stays clear, so a later tag can still bring
  // up the explanation.
  if (!(gInfoDialogsShown & 0x200) && !heroHasTarget()) {
    dialogueBoxShow(385);
    gInfoDialogsShown |= 0x200;
  }
  HUD_DOGTAG* d = hudDogTag();
  if (!d) {
    gHudDogTag = nullptr;
    gobj* g = gobjAlloc();
    // A full pool or no memory: the tag is counted elsewhere, only the pop-up is missed.
    if (!g) return;
    void* block = std::malloc(sizeof(HUD_DOGTAG));
    if (!block) {
      // The slot was already taken from the pool, so it is given back before leaving.
      gobjKill(g);
      return;
    }
    d = new (block) HUD_DOGTAG{};
    g->buffer = block;
    g->update = dogTagUpdate;
    g->render = dogTagRender;
    g->kill = dogTagKill;
    gHudDogTag = g;
    // Sets the sprite number and clears the waiting tags, the phase and the pulse request in one
    // go.
    d->state = 68u << 18;
    d->count = uint16_t(count);
    d->second = uint16_t(second);
    d->hold = holdSeconds;
    d->timer = kDogTagFade;
    setPhase(*d, 0);
    setAlpha(*d, 0);
  } else {
    // The count of pending tags stops at 7 rather than carrying into the phase bits.
    const uint32_t n = pending(*d);
    // For a pop-up already on show each call adds one tag; the count and total passed in are not
    // read.
    if (n < 7) setPending(*d, n + 1);
  }
  d->messageTime = messageSeconds;
  d->messageDelay = messageSeconds > 0.0f ? 1.0f : 0.0f;
  // Asks for one pulse, which is given when the pop-up is in its hold phase.
  d->state |= 1u << 31;
}

namespace {
void dogTagUpdate(gobj* g) {
  HUD_DOGTAG& d = *static_cast<HUD_DOGTAG*>(g->buffer);
  if (d.messageDelay > 0.0f) {
    d.messageDelay -= gFrameTime;
    if (d.messageDelay <= 0.0f) {
      if (textRewardActive()) {
        // Left just above zero so that the outer test passes again; at 0 the message would be
        // dropped.
        d.messageDelay = 1e-6f;  // tried again next frame
      } else {
        d.messageDelay = 0.0f;
        textAddMessage(uiText(TEXT_DOG_TAG_MESSAGE), d.messageTime, 0);
      }
    }
  }
  const uint32_t n = pending(d);
  if (n) {
    d.count = uint16_t(d.count + n);
    setPending(d, 0);
    if (phase(d) == 1) {
      d.timer = d.hold;
    } else if (phase(d) == 2) {
      setPhase(d, 0);
      // Turns a fade-out into a fade-in at the same brightness. With 0.1 of 0.3 seconds left the
      // alpha is a third; the new timer is 0.2, and 1 - 0.2 / 0.3 is again a third.
      d.timer = kDogTagFade * (1.0f - d.timer / kDogTagFade);
    }
  }
  d.timer -= gFrameTime;
  switch (phase(d)) {
    case 0:
      setAlpha(d, (1.0f - (kDogTagFade > 0 ? clamp01(d.timer / kDogTagFade) : 0.0f)) * 128.0f);
      if (d.timer <= 0.0f) {
        setPhase(d, 1);
        d.timer = d.hold;
      }
      break;
    case 1:
      if (d.state & (1u << 31)) {
        miscEffectsPulseCreate(444, 34, 1.0f, 1.0f);
        // Cleared at once, so the pulse is created once per request and not in each frame of the
        // hold.
        d.state &= ~(1u << 31);
      }
      setAlpha(d, 128.0f);
      if (d.timer <= 0.0f) {
        setPhase(d, 2);
        d.timer = kDogTagFade;
      }
      break;
    default:
      setAlpha(d, clamp01(d.timer / kDogTagFade) * 128.0f);
      // The record goes with its object, so nothing may use d after this.
      if (d.timer <= 0.0f) gobjKill(g);
      break;
  }
}

void dogTagRender(gobj* g) {
  const HUD_DOGTAG& d = *static_cast<const HUD_DOGTAG*>(g->buffer);
  const uint32_t alpha = d.colour >> 24;
  char text[24];
  // A second number of 0 means there is no total to show.
  if (d.second) std::snprintf(text, sizeof text, "%d/%d", int(d.count), int(d.second));
  else std::snprintf(text, sizeof text, "%d", int(d.count));
  print(text, 432, 36, 0.75f, rgba(255, 128, 0, alpha));
  const int32_t id = int32_t((d.state >> 18) & 0x1FFF);
  const VRAM_SPRITE* s = vramtexGetSprite(id);
  if (!s) return;
  const int32_t tw = textWidth(text, 0.75f);
  const float w = 1.4f * float(s->width), h = 1.4f * float(s->height);
  // Centres the enlarged sprite on the width of the text, so it stays in place over a longer
  // count: text 20 wide and a sprite 56 wide give x = 430 - 18 = 412.
  sprite(id, int32_t(kDogTagX + (float(tw) - w) / 2.0f), int32_t(kDogTagY), 50000, int32_t(w), int32_t(h),
         rgba(128, 128, 128, alpha));
}
}  // namespace
