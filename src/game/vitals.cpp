// The player's vitals: health regeneration, rage, fall damage, the heartbeat rumble, the
// one-time hints of the first mission and the alarm lighting.
#include <cmath>

#include "ai/ai.h"
#include "ai/harek.h"
#include "camera/camera.h"
#include "collision/collision.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/useful.h"
#include "frontend/frontend.h"
#include "frontend/hud.h"
#include "game/game.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "render/object.h"
#include "render/world.h"

namespace {
// In seconds, because it is counted down with gFrameTime.
constexpr float kHeartbeatPulse = 0.2f;
constexpr uint32_t kHeartbeatRumble = 110;
constexpr uint64_t kRageDoubleTap = 0x10000;  // the rage button's bit of the double-tap word
// Counted in mission frames from gAlarmStartFrame, not in seconds.
constexpr uint32_t kAlarmFlashFrames = 360;

SCENE_OBJECT* playerObject() { return gPlayerLevelObject ? gPlayerLevelObject->sceneObject : nullptr; }

// The player's position in the finished copy (what gameplay reads as the present).
xmathVector playerTranslation() {
  // Without a scene object this gives the origin, so a caller that tests coordinates has to check
  // for the player itself.
  SCENE_OBJECT* o = playerObject();
  return o ? useful_translation(o->placement[gMatrixBuffer]) : xmathVector{0, 0, 0};
}

bool playerHasTarget() { return gPlayerLevelObject && gPlayerLevelObject->ai && gPlayerLevelObject->ai->target; }

// The bit is set in the shared gInfoDialogsShown word after the box is shown, so later calls with
// the same bit do nothing.
void showHintOnce(uint32_t bit, int32_t text) {
  if (gInfoDialogsShown & bit) return;
  dialogueBoxShow(text);
  gInfoDialogsShown |= bit;
}
}  // namespace

void gamePlayerVitals() {
  LEVEL_OBJECT* player = gPlayerLevelObject;
  if (!player || !player->ai) return;
  AI_DATA* ai = player->ai;
  // Has to be set before gameFallDamage below, which reads it to tell a fall from a landing.
  gPlayerStats.falling = harekIsAirborne(player);
  if (ai->state == HAREK_STATE_SPECIAL)
    ai->flags |= AI_FLAG_SPECIAL_STATE;
  else
    ai->flags &= ~AI_FLAG_SPECIAL_STATE;
  if ((gMission & 0xFFFF) == 1 && !(gGameFlags & GAME_FLAG_MISSION_FAILED)) gameMission1Hints();
  levelObjectPlayerStep();
  gameFallDamage();
  if (gToxicLevel > 0.0f) cogUpdate();
  gameHealthRegen();
  if (!gDirectorCamActive) gameRageUpdate();
  // The random part spans 0 to 999, so the value passed lies between 0.35 and about 0.437.
  if (ai->hurt > 0.0f)
    pickupStartHurtRumble(player, 0.35f + 0.35f * 0.00025f * float(useful_rand() % 1000));
  // The order matters: the special floor's radius wins over the special view's, and the view's
  // does not apply in the special state.
  if (ai->flags & AI_FLAG_SPECIAL_FLOOR)
    player->radius = 0.3f;
  else if ((ai->flags & AI_FLAG_SPECIAL_VIEW) && ai->state != HAREK_STATE_SPECIAL)
    player->radius = 0.55f;
  else
    player->radius = 0.365f;
  harekNavigationRefresh(player);
  if (gEffectsFlashState)
    gWorldFlags |= kWorldFlagEffectsBlink;
  else
    gWorldFlags &= ~kWorldFlagEffectsBlink;
  // Hits stamped with the current mission frame are kept; counts left from another frame are
  // cleared.
  if (ai->frameStamp != gMissionFrameCount)
    for (uint32_t& hits : ai->hitCounters) hits = 0;
}

// Publishes the combat state, then heals. Combat returns before the delay is touched, so
// gHealDelay stands still during a fight and resumes afterwards.
void gameHealthRegen() {
  LEVEL_OBJECT* player = gPlayerLevelObject;
  if (!player) return;
  bool inCombat = gToxicLevel > 0.0f || harekIsInFightMode() || stateAiIsFightLocked(player) ||
                  (player->ai && player->ai->holding) || (gMissionCounter & (1u << 17));
  gPlayerStats.inCombat = inCombat ? 1 : 0;
  if (inCombat) return;
  if (gHealDelay > 0.0f) {
    gHealDelay -= gFrameTime;
    if (gHealDelay > 0.0f) return;
    gHealDelay = 0.0f;  // healing starts in the frame the delay runs out
  }
  float h = player->health, m = player->maxHealth;
  // Without a positive maximum there is no fraction to heal towards.
  if (h <= 0.0f || m <= 0.0f) return;
  float f = h / m;
  float multiplier = 1.0f;
  // The lower two thirds of the bar use their own multipliers. With a maximum of 100, health 70
  // heals at the full rate, 50 uses gHealthSegment2Slowdown and 20 uses gHealthSegment1Slowdown.
  if (f <= 2.0f / 3.0f) {
    multiplier = f > 1.0f / 3.0f ? gHealthSegment2Slowdown : gHealthSegment1Slowdown;
    if (!playerHasTarget()) showHintOnce(HINT_HEALING, 381);
  }
  h += gHealthHealSpeed * multiplier * gFrameTime;
  player->health = h < m ? h : m;
}

// While the rage flag is set the meter only drains. Otherwise it decays after its delay, and the
// rest of the method decides whether rage starts.
void gameRageUpdate() {
  LEVEL_OBJECT* player = gPlayerLevelObject;
  if (!player || !player->ai) return;
  AI_DATA* ai = player->ai;
  if (ai->flags & AI_FLAG_RAGE) {
    // A maximum rage time of zero or less ends the rage at once instead of dividing by it.
    float maxTime = gPlayerStats.maxRageTime;
    // A maxRageTime of 10 drains 12.5 points a second, so a full meter of 100 lasts 8 seconds.
    if (maxTime > 0.0f)
      gRage -= (100.0f / maxTime) * gFrameTime * 1.25f;
    else
      gRage = 0.0f;
    if (gRage <= 0.0f) {
      gRage = 0.0f;
      gPlayerAnimSpeed = 1.0f;
      ai->flags &= ~AI_FLAG_RAGE;
      harekEndRage(0);
    }
    return;
  }
  if (gPlayerStats.rageHealDelay > 0.0f) {
    gPlayerStats.rageHealDelay -= gFrameTime;
    if (gPlayerStats.rageHealDelay < 0.0f) gPlayerStats.rageHealDelay = 0.0f;
  }
  // A meter at 100 is left out of the decay, so a full one holds until rage starts.
  if (gPlayerStats.rageHealDelay <= 0.0f && gRage > 0.0f && gRage < 100.0f) {
    gRage -= gRageHealSpeed * gFrameTime;
    if (gRage < 0.0f) gRage = 0.0f;
  }
  if (gRage <= gPlayerStats.rageThreshold) return;
  if (!playerHasTarget()) showHintOnce(HINT_RAGE, 377);
  if (harekGetSpecialViewMode(player) != 0) return;
  // Between the threshold and 100 the player must double-tap; at 100 no tap is needed.
  if (!(gPad.doubleTapped & kRageDoubleTap) && gRage < 100.0f) return;
  // The hero decides: a held character is thrown first, and his state may refuse.
  if (!harekRequestRage()) return;
  ai->flags |= AI_FLAG_RAGE;
  gPlayerAnimSpeed = gRageAnimSpeed;
}

// Maps fall time linearly to 0..1: halfway between the two limits gives 0.5, and longer falls stay
// at 1. The full time must be greater than the minimum, or the division breaks.
float gameFallDamageFraction(float fallTime) {
  if (fallTime < kFallDamageMinTime) return 0.0f;
  float f = (fallTime - kFallDamageMinTime) / (kFallDamageFullTime - kFallDamageMinTime);
  return f < 1.0f ? f : 1.0f;
}

void gameFallDamage() {
  SCENE_OBJECT* o = playerObject();
  if (!o) return;
  // This frame's copy is the one the frame builds; the finished copy is the previous frame's.
  float now = o->placement[gPrevMatrixBuffer].m[13];
  float before = o->placement[gMatrixBuffer].m[13];
  // Time builds up only while the player is airborne and m[13] grows between the two copies. In
  // any other frame the damage is settled and the timer cleared, so one fall is charged once.
  if (gPlayerStats.falling && now > before) {
    gPlayerStats.fallTimer += gFrameTime;
    return;
  }
  if (gPlayerStats.fallTimer >= kFallDamageMinTime) {
    float f = gameFallDamageFraction(gPlayerStats.fallTimer);
    pickupApplyDamage(gPlayerLevelObject, nullptr, kFallDamage * f, kFallDamageSecond * f);
  }
  gPlayerStats.fallTimer = 0.0f;
}

// Alternates between a pulse (heartbeatOn) and a gap (heartbeatOff), both kept in the game flow
// state. Pausing or a director camera freezes both timers.
void gameHeartbeatRumble() {
  if ((gPauseState & 2) || gDirectorCamActive) return;
  GAME_FLOW_STATE& s = gameFlowState();
  if (hudEventActive() && gDangerLevel < 0.8f) gDangerLevel = 0.8f;
  if (s.heartbeatOn > 0.0f) {
    inputRequestRumble(&gPad, 0, kHeartbeatRumble);
    s.heartbeatOn -= gFrameTime;
    if (s.heartbeatOn <= 0.0f) {
      s.heartbeatOn = 0.0f;
      // More danger shortens the gap: 1 second at level 0, 0.36 at 0.8 and 0.2 at 1.
      s.heartbeatOff = 1.0f - 0.8f * gDangerLevel;
    }
    return;
  }
  // Tested only between pulses, so a pulse already begun runs to its end.
  if (gEffectsHeartbeat <= 0.0f) return;
  if (s.heartbeatOff > 0.0f) {
    s.heartbeatOff -= gFrameTime;
    if (s.heartbeatOff > 0.0f) return;
    s.heartbeatOff = 0.0f;
  }
  inputRequestRumble(&gPad, 0, kHeartbeatRumble);
  // This frame has already rumbled, so its time is taken off the pulse. A frame of 0.2 seconds or
  // longer uses up the whole pulse, and the gap starts at once.
  s.heartbeatOn = kHeartbeatPulse - gFrameTime;
  if (s.heartbeatOn <= 0.0f) {
    s.heartbeatOn = 0.0f;
    s.heartbeatOff = 1.0f - 0.8f * gDangerLevel;
  }
}

void gameMission1Hints() {
  if (!gPlayerLevelObject || gWorldTime <= 2.0f) return;
  xmathVector p = playerTranslation();
  bool target = playerHasTarget();
  // The bit tests here and below skip hints already shown. Below z 67 this hint and the next can
  // both be shown in one call.
  if (!(gInfoDialogsShown & HINT_SENSES) && !target && p.z < 82.0f) showHintOnce(HINT_SENSES, 380);
  if (!(gInfoDialogsShown & HINT_STEALTH) && !target && p.z < 67.0f) showHintOnce(HINT_STEALTH, 379);
  if (!(gInfoDialogsShown & HINT_STRIKE) && hudEventActive() && harekIsInStrikeState(gPlayerLevelObject))
    showHintOnce(HINT_STRIKE, 378);
  if (!(gInfoDialogsShown & HINT_GRAB) && !gDirectorCamActive && p.z < 0.8f) {
    xmathVector grab{-28.0f, 0.0f, 0.8f};
    if (vector_distance(p, grab) < 4.0f) showHintOnce(HINT_GRAB, 389);
  }
}

void gameAlarmLighting() {
  if (gAlarmLevel < 0 || gAlarmLevel > 3) return;  // only the four levels of the table exist
  const ALARM_LEVEL& alarm = gAlarmTable[gAlarmLevel];
  uint32_t mission = gMission & 0xFFFF;
  // The bound on mission keeps the shift inside 32 bits. A masked mission returns here with the
  // scene's ambient untouched.
  if (mission < 32 && (alarm.missionMask & (1u << mission))) return;
  float colour[3] = {1.0f, 1.0f, 1.0f};
  uint32_t viewMode = (gWorldFlags >> 16) & 0xF;
  // The first half of each period takes the alarm colour and the second half stays white: with a
  // period of 2, one second each. The period test also keeps fmod from dividing by zero.
  if (!gAlarmFlashFinished && viewMode != 4 && alarm.period > 0.0f &&
      std::fmod(gWorldTime, alarm.period) < alarm.period * 0.5f) {
    if (gEffectsViewMode == 2) {
      float grey = (alarm.r + alarm.g + alarm.b) * 0.333f;
      colour[0] = colour[1] = colour[2] = grey;
    } else {
      colour[0] = alarm.r;
      colour[1] = alarm.g;
      colour[2] = alarm.b;
    }
  } else if (gMissionFrameCount - gAlarmStartFrame > kAlarmFlashFrames) {
    gAlarmFlashFinished = 1;
  }
  if (gGameScene)
    for (int i = 0; i < 3; ++i) gGameScene->worldAmbient[i] = colour[i];
}
