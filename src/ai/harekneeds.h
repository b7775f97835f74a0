#pragma once
// What the hero calls of the neighbouring Parts not yet built: the effects layer's swipe trails
// and ground marker, the mission's alert of nearby characters, the game camera's close-up mode,
// footprints, the fall state, head look, the character types' sight range, the senses' eye
// line, the handrail slide, the toxic meter's state and the stick-waggle struggle.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct CAMERA;

uint32_t swipeTrailCreate(int32_t style);
void swipeTrailDestroy(uint32_t trail);
// Switches a trail on between the two points (style given) or off.
void swipeTrailSetActive(uint32_t trail, int32_t on, int32_t style, const xmathVector* from, const xmathVector* to);
#include "psys/bodyfire.h"  // effectsDrawGroundSprite
#include "level/missionalarm.h"  // the alerts of characters that hear the hero
void gameCamSetCloseUpMode(LEVEL_OBJECT* hero, int32_t on);
extern int32_t gGameCamSetupMode;  // nonzero while the game camera is in its set-up mode
void footprintUpdate(LEVEL_OBJECT* character);
void stateAiUpdateFallState(LEVEL_OBJECT* character);
#include "ai/HeadLook.h"
float stateAiGetSightRange(LEVEL_OBJECT* character);
bool aiLineOfSightTest(LEVEL_OBJECT* looker, LEVEL_OBJECT* target);
bool stateAiIsLiveSoldier(LEVEL_OBJECT* character);
void stateAiKnockBack(LEVEL_OBJECT* soldier, LEVEL_OBJECT* hero, int32_t fromSlide);
bool stateAiInSurrender(LEVEL_OBJECT* character);
void collisionApplyHandrailSlide(LEVEL_OBJECT* character);
// The strikes' victim search (sets the hero's strike victim).
void harekStrikesFindVictim(LEVEL_OBJECT* hero);
extern int32_t gHudPromptWord;  // the HUD's prompt (-1 none, 1 strike, 3 strike from above)
void hudPlayerModelSetAnim(int32_t animation);
extern uint32_t gToxicState;   // bit 9: the meter drives its screen effect this frame
// Circling stars over a knocked character's head, and the HUD's stun meter.
void effectsStartSeeingStars(LEVEL_OBJECT* character);
void hudSetStunMeter(float current, float maximum);
// What the boss and set-piece modules say of a blow their character deals the hero, by the
// state it strikes from.
enum : int32_t {
  BOSS_BLOW_NONE = 0,          // an ordinary blow
  BOSS_BLOW_STAGGER,           // knocks the hero into his stagger (3 in 3 s)
  BOSS_BLOW_KNOCK_DOWN,        // knocks him down
  BOSS_BLOW_NONE_OF_THESE,     // the grabbing boss's blow that does not grab
  BOSS_BLOW_VARIANT,           // the grabbing boss's variant grab
  BOSS_BLOW_SET_PIECE,         // the set-piece hit
  BOSS_BLOW_THROW_A,           // thrown off, one way
  BOSS_BLOW_THROW_B,           // thrown off, the other
  BOSS_BLOW_STAGGER_LONG,      // a stagger of 2 in 5 s, no reaction state
};
int32_t bossHeroBlow(LEVEL_OBJECT* attacker);
bool bossVorsaadHoldsHero();     // the Vorsaad boss is in one of its holding states
bool bossVorsaadReleasesHero();  // it is in its release state
bool bossKelvamorrInSelfLoop(LEVEL_OBJECT* boss);
void Vorsaad_PlayBossSound(int32_t event);
struct CONTROL_STATE;
// Whether the hero's attack table has a row for the state.
bool harekAttackTableHasRow(const CONTROL_STATE* state);  // the fight's table
#include "collision/collide.h"  // collisionGetRecheckDelay: the frames before a cached search is redone
