#pragma once
// Bosses and mission set pieces: what the game flow drives and draws.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
extern uint32_t gDrulmakActive;  // the creature boss is active
extern LEVEL_OBJECT* gVorsaad;   // the caped boss; cleared by the game-state reset

void drulmakHudStep();
void drulmakArenaDraw();
void drulmakArenaDraw2();
// The zones' update, once a game frame.
void zoneUpdate();
void miscMissionObjectsDraw();
void gunshipDrawTargetMarker();
// Whether the view is in one of the void arena's two mounted-gun modes.
uint32_t voidArenaIsHeroOnGun();
// The Kelvamorr boss while his battle runs, else null.
struct LEVEL_OBJECT;
LEVEL_OBJECT* bossesKelvamorr();
// The Vorsaad boss while his fight runs, else null; set when a ball he threw hit the hero.
LEVEL_OBJECT* bossesVorsaadObject();
extern int32_t gVorsaadBallHitHero;
// The Vorsaad fight is on (its hot floors burn).
extern int32_t gVorsaadFightActive;

// ---- what the HUD reads and calls of the bosses and set pieces ----
#include "ai/ai.h"  // SMOOTH_VALUE
extern float gVorsaadMagnetism;  // 0..100
// The Drulmak creature's bar value (0..5).
float drulmakHudBarValue();
// The piloted void droid's view (the view owner 4), drawn in place of the HUD.
void miscbossRemoteDroidDraw();
// The rig gun's gauge as the HUD reads it.
struct RIG_GUN_HUD {
  float gauge = 0;       // 0..1
  SMOOTH_VALUE smooth;   // the shown gauge, eased toward its target
  uint32_t flags = 0;    // 0x400 overheated
};
RIG_GUN_HUD* rigGunHud();  // null without a rig gun
// Mission 8's counter and its target that the status gauge shows.
void mission8GaugeCounter(float* count, float* target);
// ---- what the hero's death asks of the mounted guns ----
// The hero died on the mounted gun: the gun mode ends.
void bossEndGunModeOnDeath();
// The mission's water jets in the room within the radius of the point that have not started yet
// start (a hydrant's wheel was destroyed).
void waterJetsStartNear(int32_t room, const xmathVector* point, float radius);
// ---- what the guns, turrets and grenades ask of the void arena and the mission turrets ----
struct MISSION_TURRET;
// A sphere against the arena's wall planes: the wall normal touched (1), else 0.
int32_t voidArenaTestWalls(const xmathVector* point, float radius, xmathVector* normal);
// The void arena's 24 gas clouds, each shown by its particle system.
struct VOID_ARENA_GAS_CLOUD {
  xmathVector position{0, 0, 0};
  float life = 0;
  uint32_t word = 0;
  uint32_t active = 0;
  uint32_t effect = 0;  // the particle system's handle
  float age = 0;        // seconds since it formed
};
constexpr int32_t VOID_ARENA_GAS_CLOUDS = 24;
extern VOID_ARENA_GAS_CLOUD gVoidArenaGasClouds[VOID_ARENA_GAS_CLOUDS];
extern int32_t gVoidArenaGasGrenadesInFlight;
// A gas cloud forms at the point (a gas grenade's explosion); without a free slot it is dropped.
void voidArenaSpawnGasCloud(const xmathVector* point);
// ---- the caped boss's cape, which the character viewer also shows ----
#include "collision/physicsmesh.h"
struct VORSAAD_CAPE {
  PHYSICS_MESH mesh;
  xmathVector wind{0, 0, 0};  // added by the cape's update
};
extern VORSAAD_CAPE gVorsaadCape;
// Builds the cape for gVorsaad's scene object.
void vorsaadCapeCreate();
// Attaches the cape to the object, steps it by the frame time and applies it.
void vorsaadCapeUpdate(LEVEL_OBJECT* object);
void vorsaadCapeDestroy();
// The game's draw: the caped boss's cape for the current camera.
void vorsaadCapeDraw();
