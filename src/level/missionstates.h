#pragma once
// The mission module's control-state callbacks: states that hide a character (and a probe) from
// the world and bring it back, the initialiser of the soldiers drawn with the electric overlay,
// and the overlay itself: its flags on a character and the two objects it carries, and the
// per-frame update that follows the character's health.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/soldierFightBody.h"

#define MISSION_CALLBACKS(X)            \
  X(State, Mission_StateHideEnter)      \
  X(State, Mission_StateHideExit)       \
  X(State, Mission_StateHideProbeEnter) \
  X(State, Mission_StateHideProbeExit)  \
  X(Init, Mission_StateSoldierOverlayInit)

enum MISSION_CALLBACK : uint16_t {
  MISSION_CB_FIRST_ = SOLDIERFIGHT_BODY_CB_END_ - 1,  // the entries follow the soldiers' bodies'
#define MISSION_CB_ENUM(kind, fn) C_##fn,
  MISSION_CALLBACKS(MISSION_CB_ENUM)
#undef MISSION_CB_ENUM
  MISSION_CB_END_
};
#define MISSION_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
MISSION_CALLBACKS(MISSION_DECLARE)
#undef MISSION_DECLARE

// The overlay on (1) or off (0) for the character, its carried weapon and the first item it
// carries (scene-object flag 0x20000000; on also marks the character's scene as holding overlay
// objects), and their typeFlags bit 20 by bit20 (the per-frame overlay update runs on it).
void Mission_SetCharacterOverlayFlags(LEVEL_OBJECT* object, int32_t overlay, int32_t bit20);
// Each frame for an object with typeFlags bit 20: a carried object takes its carrier's overlay;
// otherwise by the health ratio, above 0.7 on, down to 0.35 (exclusive) flickering with electric
// arcs over the body, at 0.35 or below off.
void Mission_UpdateOverlay(LEVEL_OBJECT* object);
