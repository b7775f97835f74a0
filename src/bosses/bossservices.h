#pragma once
// The outward calls of the bosses: every effect, sound, HUD head animation, trigger, blow, shake,
// text and dog-tag drop a boss makes goes through this one table, set to the game's own services.
// A caller that wants to watch them (a test's trace, a tool) wraps an entry and forwards to the
// one it replaced; bossServicesReset puts the game's own back.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct CONTROL_STATE;
struct SOLDIER_HIT_RECORD;

struct BOSS_SERVICES {
  // A named particle effect at a point (or on the object's placement when at is null); its handle.
  uint32_t (*effect)(const char* name, LEVEL_OBJECT* on, const xmathVector* at);
  // A named sound script played on the object.
  void (*sound)(LEVEL_OBJECT* on, const char* script);
  // The boss panel's head plays one of its animations.
  void (*headAnim)(int32_t index);
  // An object trigger of the type fires for the object.
  void (*trigger)(LEVEL_OBJECT* object, int32_t type);
  // A melee blow's damage through the fighting rules.
  float (*damage)(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim, int32_t zone, float scale, SOLDIER_HIT_RECORD* out,
                  const CONTROL_STATE* reaction, const CONTROL_STATE* returnState);
  // The current camera shakes from the point.
  void (*shake)(const xmathVector* from, float scale, uint32_t type);
  // A line of the text tables by its id in the HUD's message box.
  void (*text)(int32_t textId);
  // The boss's dog tags drop at the height above it.
  void (*dogTags)(LEVEL_OBJECT* boss, float height, int32_t count);
};

extern BOSS_SERVICES gBossServices;
// The game's own services.
const BOSS_SERVICES& bossGameServices();
void bossServicesReset();
