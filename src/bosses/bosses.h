#pragma once
// Bosses and mission set pieces: what the game flow drives and draws.
#include <cstdint>

#include "core/xmath.h"

extern uint32_t gDrulmakActive;  // the creature boss is active
extern int32_t gVorsaad;         // cleared by the game-state reset

void drulmakHudStep();
void drulmakArenaDraw();
void drulmakArenaDraw2();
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
// The overlay of the mission view (the view owner 4).
void missionViewDrawOverlay();
// The rig gun's gauge as the HUD reads it.
struct RIG_GUN_HUD {
  float gauge = 0;       // 0..1
  SMOOTH_VALUE smooth;   // the shown gauge, eased toward its target
  uint32_t flags = 0;    // 0x400 overheated
};
RIG_GUN_HUD* rigGunHud();  // null without a rig gun
void rigGunDrawTargetMarker();
// Mission 8's counter and its target that the status gauge shows.
void mission8GaugeCounter(float* count, float* target);
// ---- what the hero's death asks of the mounted guns ----
// The hero died on the mounted gun: the gun mode ends.
void bossEndGunModeOnDeath();
// The hero died in the turret: it goes to its state 4 for 2.0 s unless already in state 4 or 5.
void bossTurretOnPlayerDeath();
// The mission's water jets in the room within the radius of the point that have not started yet
// start (a hydrant's wheel was destroyed).
void waterJetsStartNear(int32_t room, const xmathVector* point, float radius);
