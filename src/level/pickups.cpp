// Damage, rage and death: the one routine through which a level object loses health, the hero's
// hurt rumble and rage, the score of a kill, and the hero's healing.
#include <cmath>
#include <cstdlib>

#include "ai/AISTRUCT.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/harekfightneeds.h"
#include "bosses/bosses.h"
#include "bosses/m3_player_turret.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/gobj.h"
#include "render/camera.h"

namespace {

constexpr uint32_t kNeverHurt = 1u << 24;        // behaviourFlags: takes no damage
constexpr uint64_t kUninterruptible = 1u << 0;   // flag word A: a hit never changes the state
constexpr uint64_t kDyingMayInterrupt = 1u << 12;  // flag word A: the dying hero may leave it
constexpr int32_t kQuarterDamageType = 20;       // takes a quarter of the hero's damage, none of others'

// The running hurt rumble: seconds left in user[0] (float bits), strength in user[1].
gobj* gHurtRumble = nullptr;

// The user slots hold integers, so the float's bits are copied in and out with memcpy; a plain
// cast would convert the value instead.
float userFloat(const gobj* g, int i) {
  float f;
  static_assert(sizeof f == sizeof g->user[0]);
  __builtin_memcpy(&f, &g->user[i], sizeof f);
  return f;
}
void setUserFloat(gobj* g, int i, float f) { __builtin_memcpy(&g->user[i], &f, sizeof f); }

// The time left runs down even while gGamePaused is 1; only the request to the pad is held back.
// At zero or below the record kills itself.
void hurtRumbleUpdate(gobj* g) {
  const float left = userFloat(g, 0) - gFrameTime;
  setUserFloat(g, 0, left);
  if (left > 0.0f) {
    if (gGamePaused != 1) inputRequestRumble(&gPad, g->user[1], 0);
    return;
  }
  gobjKill(g);
}
void hurtRumbleKilled(gobj* g) {
  // Compared first, so that killing an older record can't clear the pointer to a newer one.
  if (gHurtRumble == g) gHurtRumble = nullptr;
}

bool isHero(const LEVEL_OBJECT* o) { return o && o == gPlayerLevelObject; }

// The hero's "special grab mode": his AI block follows his special control state.
bool heroInSpecialMode(const LEVEL_OBJECT* hero) {
  return hero && hero->ai && (hero->ai->flags & AI_FLAG_SPECIAL_STATE);
}

// Bits 16 to 19 of the world flags: 0x00030000 gives 3.
uint32_t viewDriver() { return (gWorldFlags >> 16) & 0xF; }

}  // namespace

void pickupStartHurtRumble(LEVEL_OBJECT*, float rumble, float timeScale) {
  // A pool cleared by the mission start forgets the record without its kill callback.
  if (gHurtRumble && !(gHurtRumble->alive && gHurtRumble->update == hurtRumbleUpdate)) gHurtRumble = nullptr;
  if (!gHurtRumble) {
    gHurtRumble = gobjAlloc();
    if (!gHurtRumble) return;
    gHurtRumble->update = hurtRumbleUpdate;
    gHurtRumble->kill = hurtRumbleKilled;
    // Zero strength lets a fresh record pass the random test below, whatever the roll, so it gets
    // its time and strength.
    setUserFloat(gHurtRumble, 0, 0.0f);
    gHurtRumble->user[1] = 0;
  } else if (rumble < 0.8f) {
    // While a rumble runs, a request weaker than 0.8 leaves it untouched.
    return;
  }
  const uint32_t r = uint32_t(std::min(useful_rand(), 255));
  if (gHurtRumble->user[1] <= r) {
    gHurtRumble->user[1] = 255;
    // Lasts between 0.252 and about 0.315 seconds before timeScale: a remainder of 500 gives 0.9 *
    // 0.315 = 0.2835.
    setUserFloat(gHurtRumble, 0, (0.8f + 0.0002f * float(effectsRandom() % 1000)) * 0.315f);
  }
  setUserFloat(gHurtRumble, 0, userFloat(gHurtRumble, 0) * timeScale);
}

// Rage stops at 100 (95 plus 10 gives 100), but a call that passes the guards restarts the delay
// even when rage is already full.
void pickupAddRage(float amount) {
  if ((gMountFlags & 1) || gDirectorCamActive) return;
  if (gCurrentCamera && cameraIsAnimating(gCurrentCamera)) return;
  if (amount == 0.0f || heroInSpecialMode(gPlayerLevelObject)) return;
  gRage = std::min(gRage + amount, 100.0f);
  gPlayerStats.rageHealDelay = gRageHealTimeDelay;
}

void pickupAddScore(int32_t amount, int32_t alsoShown) {
  // Both scores stop at zero separately: 50 with an amount of -80 becomes 0.
  gScore = std::max(gScore + amount, 0);
  if (alsoShown) gScoreShown = std::max(gScoreShown + amount, 0);
}

void pickupOnCharacterDeath(LEVEL_OBJECT* target, LEVEL_OBJECT*) {
  if (!target) return;
  if (isHero(target)) {
    switch (viewDriver()) {
      case 0:
      case 4:
        return;
      case 2:
        bossEndGunModeOnDeath();
        gGameFlags |= 0x8;  // the mission has failed
        return;
      case 3:
        m3PlayerTurretStartFailure();
        return;
      default:
        ASSERT(false, "Bad player death");
        return;
    }
  }
  if (target->objClass != 0) return;
  const CHARACTER_TYPE* type = static_cast<const CHARACTER_TYPE*>(target->classDef);
  int32_t value = type ? charTypeI32(type, CT_KILL_REWARD) : 0;
  // A missing type or a zero reward still scores 100.
  if (value == 0) value = 100;
  pickupAddScore(value, 0);
}

void pickupHeal(float amount) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero) return;
  hero->health += amount;
  if (hero->health < hero->maxHealth) hero->health += amount;
  if (hero->health > hero->maxHealth) hero->health = hero->maxHealth;
}

void pickupApplyDamage(LEVEL_OBJECT* target, LEVEL_OBJECT* attacker, float damage, float rage,
                       const void* reactionArgument, const DAMAGE_REACTION* states, float rumble, int32_t) {
  if (!target) return;
  const bool hero = isHero(target);
  if (hero) {
    if (gDirectorCamActive) return;
    // Comes before the invulnerability test, so an invulnerable hero still feels the hit.
    if (rumble > 0.0f) pickupStartHurtRumble(target, rumble, 1.0f);
  }
  if ((hero && gPlayerInvulnerable) || (target->behaviourFlags & kNeverHurt)) return;

  if (attacker && isHero(attacker) && heroInSpecialMode(attacker)) damage *= gPlayerDamageMultiplier;
  // Applied after the multiplier: 40 doubled to 80 takes 20. With no attacker the damage is 0, yet
  // the reaction below still runs.
  if (target->typeId == kQuarterDamageType) damage = isHero(attacker) ? damage * 0.25f : 0.0f;

  target->health -= damage;
  if (gCheatOneHitKill && !hero) target->health = 0.0f;
  // Written as a negated test so that a NaN health also ends at zero.
  if (!(target->health > 0.0f)) target->health = 0.0f;

  // A local copy, so the death choices below don't alter the caller's table.
  DAMAGE_REACTION r = states ? *states : DAMAGE_REACTION{};
  if (hero) {
    gHealDelay = gHealthHealTimeDelay;
    pickupAddRage(rage);
    if (target->health <= 0.0f) {
      // When no death state is returned, the caller's own reaction stays in place.
      if (const CONTROL_STATE* collapse = harekChooseDeathState(target)) {
        if (!gVorsaadFightActive || gVorsaadMagnetism != 0.0f) {
          r.reaction = collapse;
          r.returnState = &gPlayerDefaultState;
        } else {
          r.reaction = &harekDeathSequence11020;
        }
      }
    }
  } else if (r.death && target->health <= 0.0f) {
    r.reaction = r.death;
  }

  if (target->carried) aiDropCarriedItemsOnDamage(target, 0);
  AI_DATA* ai = target->ai;
  // Stored even if the state change below is refused.
  if (ai && r.returnState) ai->returnState = r.returnState;

  if (!r.reaction) {
    if (reactionArgument) taskCharacterAttacked(target, attacker);
  } else if (ai) {
    const CONTROL_STATE* now = ai->currentState;
    const uint64_t a = now ? (now->stateFlags & 0xFFFFFFFFu) : 0;
    // For the hero at zero health, flags 0x1001 allow the change and 0x1 alone refuses it; with
    // bit 0 clear anyone may change.
    const bool may = !(a & kUninterruptible) || (hero && target->health <= 0.0f && (a & kDyingMayInterrupt));
    const uint32_t driver = viewDriver();
    // Under drivers 2 and 3 no reaction state is set; the hero's death there is handled by
    // pickupOnCharacterDeath.
    if (may && driver != 2 && driver != 3) controlStateSet(target, r.reaction, 0);
  }

  if (target->health <= 0.0f) pickupOnCharacterDeath(target, attacker);
}
