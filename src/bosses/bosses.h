#pragma once
// Bosses and mission set pieces: what the game flow drives and draws.
#include <cstdint>

extern uint32_t gDrulmakActive;  // the creature boss is active
extern int32_t gVorsaad;         // cleared by the game-state reset

void drulmakHudStep();
void drulmakArenaDraw();
void drulmakArenaDraw2();
void miscMissionObjectsDraw();
void gunshipDrawTargetMarker();
// The Vorsaad fight is on (its hot floors burn).
extern int32_t gVorsaadFightActive;
