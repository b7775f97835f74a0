// The bosses' outward calls, set to the game's own services.
#include "bosses/bossservices.h"

#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "render/camera.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
// Wraps the game's effect, sound, HUD, trigger, camera and strike calls in small functions and
// puts them in a constant table, from which the replaceable live table gBossServices is first
// filled and later reset.
uint32_t effect(const char* name, LEVEL_OBJECT* on, const xmathVector* at) {
  if (!name) return 0;
  // A given point wins over the object. Without a point the effect follows the scene object, and
  // with neither, create_particle_system gets a null position.
  if (!at && on && on->sceneObject)
    return create_particle_system(name, nullptr, nullptr, on->sceneObject, -1, 1.0f, nullptr, -1, 0);
  return create_particle_system(name, at, nullptr, nullptr, -1, 1.0f, nullptr, -1, 0);
}
void sound(LEVEL_OBJECT* on, const char* script) {
  if (!on || !script) return;
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(script)) sndemit_play_object_soundscript(on, s, 0.0f, __FILE__, __LINE__);
}
void headAnim(int32_t index) { hudBossModelSetAnim(index); }
void trigger(LEVEL_OBJECT* object, int32_t type) { Mission_FireObjectTrigger(object, type); }
void shake(const xmathVector* from, float scale, uint32_t type) {
  if (gCurrentCamera) cameraShake(gCurrentCamera, from, scale, type);
}
void text(int32_t textId) { dialogueBoxShow(textId); }
void dogTags(LEVEL_OBJECT* boss, float height, int32_t count) { strikesDropDogTags(boss, height, count); }

// Filled by position, so the entries must keep the field order of BOSS_SERVICES.
const BOSS_SERVICES kGame = {effect, sound, headAnim, trigger, soldierFightDealMeleeDamage, shake, text, dogTags};
}  // namespace

BOSS_SERVICES gBossServices = kGame;
const BOSS_SERVICES& bossGameServices() { return kGame; }
void bossServicesReset() { gBossServices = kGame; }
