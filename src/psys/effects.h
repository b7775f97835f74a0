#pragma once
// Game effects.
#include <cstdint>

// The delayed destruction of level objects, run each frame of the game's handler.
void effectsUpdateDelayedDestroy(float frameTime);
struct LEVEL_OBJECT;
// A level object being destroyed leaves the delayed destructions: its slot's next object is
// another's.
void effectsForgetDelayedDestroy(LEVEL_OBJECT* object);
extern uint32_t gEffectsSwitch;  // inspector switch "Effects", 1 at start

struct LEVEL_OBJECT;
// Ends the electrocution effect on the object.
void lightningStopElectrocution(LEVEL_OBJECT* object);

// ---- what the game flow uses of the game effects ----
struct CAMERA;
struct SCENE;

// The game's screen fade, stepped and drawn each frame by miscEffectsFadeStep.
#include "psys/misceffects.h"
using FADE_RECORD = SCREEN_FADE;
extern FADE_RECORD gGameFade;
extern int32_t gEffectsViewMode;   // 2 while the senses view is in its second half
// The heartbeat's and the flash's requests: nothing in the effects layer raises them.
extern float gEffectsHeartbeat;    // above 0 while the heartbeat is wanted
extern uint32_t gEffectsFlashState;

void effectsInit(int32_t firstStart);
void effectsShutdown();
void effectsResetState();
void effectsSetCamera(CAMERA* camera);
#include "psys/senses.h"
#include "psys/bodyfire.h"
#include "psys/screenfx.h"
void miscEffectsClearSparks();
void miscEffectsPass();
void miscEffectsFadeStep(FADE_RECORD* fade);
void screenfxSetDefaults();
#include "psys/bulletimpact.h"
#include "psys/snow.h"
void lightningDrawAll();
void swipeTrailDrawAll(CAMERA* camera);
// Fractal noise channels (the camera shake samples them over world time).
#include "psys/noise.h"

// The game's shared pseudo-random generator: state = state x 1664525 + 1013904223 (modulo 2^32),
// answering (state >> 10) xor state. The state is 0 until something seeds it and no level
// change resets it. Seeding also seeds the runtime generator (core/useful.h) with the same
// value, and answers the previous state so a caller can draw a fixed stretch and then put the
// sequence back. Main thread only.
uint32_t effectsRandom();
uint32_t effectsSeedRandom(uint32_t seed);

struct SCENE;
// Draws a timed scene flash: its parameters, strength, the fraction of its time remaining and
// its argument.
void effectsDrawSceneFlash(const uint32_t parameters[3], float strength, float fraction, uint16_t argument);
// Starts the named particle effect at the position, turned to the heading.
struct xmathVector;
void create_particle_system(const char* name, const xmathVector* position, float heading);

// ---- what the world render pass draws and reads of the effects ----
// The senses view's state and force flag and the blur strength are in psys/senses.h and
// psys/screenfx.h.

// ---- what kills and falls of level objects ask of the effects ----
struct LEVEL_OBJECT;
// Blows a killed object's model apart: its debris and sound, its explosion with the two radii
// and the blast damage.
void effectsExplodeObject(LEVEL_OBJECT* object, LEVEL_OBJECT* source, int32_t sound, int32_t explode,
                          float blastRadius, float radius, float damage);
// The puff of dust where a falling object first touches the floor.
void effectsObjectLandingPuff(LEVEL_OBJECT* object, float fraction);

// The strike ghost: where the hero would have to stand for a strike on a still character to fit,
// drawn as his outline playing the strike's first pose. Null hides it.
#include "core/xmath.h"
struct STRIKE_GHOST {
  LEVEL_OBJECT* character = nullptr;  // the character the ghost strikes; null hidden
  xmathMatrix placement;
  uint32_t animation = 0;
};
extern STRIKE_GHOST gStrikeGhost;
void effectsShowStrikeGhost(LEVEL_OBJECT* character, const xmathMatrix* placement, uint32_t animation);

// ---- the named game effects ----
// Each starts a ready-made effect with one call: particle systems started by name, sounds on
// emitters, short-lived render objects with their own handlers and effect lights. The dust
// cloud, blood mist and claw sparks each share one system made for manual bursts only, made
// again when a scene clear has taken it. Main thread only.
struct MODEL;
struct SNDSCRIPT_INSTRUCTION;

// The effect models, each null when not loaded.
enum EFFECT_MODEL : int32_t {
  EFFECT_MODEL_MUZZLE_FLASH, EFFECT_MODEL_IMPACT, EFFECT_MODEL_EXIT_FIRE, EFFECT_MODEL_SLASH_IMPACT,
  EFFECT_MODEL_SEEING_STARS, EFFECT_MODEL_COUNT
};
extern MODEL* gEffectModels[EFFECT_MODEL_COUNT];
extern const char* const kEffectModelFiles[EFFECT_MODEL_COUNT];
constexpr uint32_t MODEL_FLAG_EFFECT = 0x400000;
// The shared systems' handles (0 until first use) and the last claw-hit sound.
extern uint32_t gEffectsDustCloud, gEffectsBloodMist, gEffectsClawSparks, gEffectsClawSound;
extern CAMERA* gEffectsCamera;  // the render camera the effects layer uses
// The layer's sounds (null plays nothing).
extern SNDSCRIPT_INSTRUCTION* gClawHitSFX;
extern SNDSCRIPT_INSTRUCTION* gExplosionSFX;
extern SNDSCRIPT_INSTRUCTION* gExploGrenadeSFX;
extern SNDSCRIPT_INSTRUCTION* gRavvikShotImpactSFX;
extern SNDSCRIPT_INSTRUCTION* gRavvikShotReactionSFX;
extern SNDSCRIPT_INSTRUCTION* gRavvikMetalThumpSFX;
extern SNDSCRIPT_INSTRUCTION* gElectricSFX;

void effectsMasonryDust(const xmathVector* point, const xmathVector* direction, int32_t room);
void effectsDustCloud(const xmathVector* point);
// The shot's call: the room is not used (the shared system has none).
void effectsDustCloud(const xmathVector* point, int32_t room);
void effectsBloodMist(const xmathVector* point, int32_t room);
void effectsClawSparks(const xmathVector* point, const xmathVector* normal);
// Kinds 0 (with the explosion sound, scaled by size / 7.5), 1 (the barrel's, half a metre up,
// the size not used) and 2 (as 0, silent); any other kind does nothing.
void effectsExplosion(const xmathVector* point, float size, int32_t kind);
void effectsExplosion(const xmathVector* point, float size);  // kind 0
void effectsExplode(const xmathVector* point, int32_t room, float size, float radius, int32_t noBlast, float damage,
                    LEVEL_OBJECT* source, int32_t kind);
void effectsBlast(const xmathVector* point, int32_t room, float size, float radius, LEVEL_OBJECT* source, float damage,
                  int32_t playerDamage);
// A flash on the weapon matrix at the offset, lit for a fifteenth of a second and shown for two
// world frames that are not frozen.
void effectsMuzzleFlash(SCENE_OBJECT* object, const xmathVector* offset, const xmathMatrix* weaponMatrix,
                        float baseScale);
// The weapon's call: its own placement is the weapon matrix.
void effectsMuzzleFlash(SCENE_OBJECT* weapon, const xmathVector* offset, float baseScale);
// Three slash marks where a melee strike lands, turned along the striking limb's movement.
void effectsSlashImpact(LEVEL_OBJECT* striker, LEVEL_OBJECT* struck, const xmathVector* point, int32_t bone);
// Circling stars over the head while the character's stun flag lasts.
void effectsStartSeeingStars(LEVEL_OBJECT* character);
// Starts a timed tint of the scene: the float, the three words, the duration and the mode; the
// world draw counts it down and hands it to the tint hook.
void effectsSetSceneParams(SCENE* scene, float a, uint32_t b, uint32_t c, uint32_t d, float duration, uint16_t mode);
// A shot's impact on a character: a blood mist, and an impact and an exit fire worn on the
// struck bone (bone index), turned along the hit direction (the character's facing when it has
// none), shrinking over half a second and stretching over 0.3 s. The player also cries out.
void effectsCharacterImpact(LEVEL_OBJECT* character, const xmathVector* point, const xmathVector* direction,
                            int32_t bone);
// The trail behind a projectile's render object, kept in the projectile; stopping it ends the
// emission and lets the particles live out.
struct PROJECTILE;
void effectsStartMissileTrail(PROJECTILE* projectile);
void effectsStopMissileTrail(PROJECTILE* projectile);
// Slime drips from the character's limbs every 0.2 to 0.75 s while it is seen, until it loses
// its collision or is frozen.
void effectsStartSlimeDrip(LEVEL_OBJECT* character);
// Two plasma bursts 0.7 s apart two metres in front of the player, 1.5 up; only one such
// effect at a time (answers 0 when one is active). Its end calls the level objects' hook.
extern int32_t gEffectsPlasmaBursts;
int32_t effectsStartPlasmaBursts(LEVEL_OBJECT* player);
