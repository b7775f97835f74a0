#pragma once
// The toxic meter: the player's 0..100 level of toxic damage. Hazards raise it, the HUD's
// texts warn as it rises, at 100 the player is poisoned for 10 s, then it drains.
#include <cstdint>

struct SNDSCRIPT_INSTRUCTION;

extern uint32_t gToxicState;  // low byte 0 normal, 1 poisoned, 2 draining; bits below
constexpr uint32_t TOXIC_TEXT_SHOWN = 0x100;     // the first-exposure text was shown
constexpr uint32_t TOXIC_EFFECT_DRIVEN = 0x200;  // the meter drove its screen effect this frame
constexpr uint32_t TOXIC_WARNED = 0x400;         // the warning sound has played
extern float gToxicTimer;           // seconds of poisoning left
extern float gToxicLastExposure;    // gWorldTime of the last rise
extern float gToxicLastWarning;     // gWorldTime of the last warning text
extern float gToxicEffectStrength;  // the poison screen effect's strength, 1.0 at rest
// Whether the poison screen effect is on (for the current camera's screen effect).
extern int32_t gToxicCameraEffect;
// The poisoning and the warning sound scripts (our own content; null plays nothing).
extern SNDSCRIPT_INSTRUCTION* gToxicPoisonSFX;
extern SNDSCRIPT_INSTRUCTION* gToxicWarningSFX;

void cogReset();
void cogAddToxic(float amount);
void cogUpdate();

// The health bars over the nearby characters while the player fights or uses his senses view
// (once a frame from the game's draw); one bar for a character at the distance from the camera.
struct LEVEL_OBJECT;
constexpr float HEALTH_BAR_RANGE = 15.0f;
void cogDrawHealthBars();
void cogDrawHealthBar(LEVEL_OBJECT* character, float distance);
// The alpha of a bar at the distance: 128 within 12.0, fading to 0 at 15.0.
int32_t cogHealthBarAlpha(float distance);
