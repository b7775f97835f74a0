#pragma once
// What the game commands ask of the characters' AI beyond the alert levels: the fixed control
// states a script puts a character into, the scripted carry, head look by angles and the hero's
// weakened state.
#include <cstdint>

struct LEVEL_OBJECT;

// What scripts set on a character beside his AI block: the ready byte and the scripted target
// (a level object, or the mission record the script named while it has none; null none). Kept
// by the character and his serial, so a record made again for another starts without them.
void aiSetScriptTarget(LEVEL_OBJECT* character, const void* target);
const void* aiScriptTarget(const LEVEL_OBJECT* character);
void aiSetScriptReady(LEVEL_OBJECT* character, uint8_t ready);
uint8_t aiScriptReady(const LEVEL_OBJECT* character);
// Bits of the AI block's flag word the commands own: the character does not take blocked routes
// (a script clears it); the hero was weakened by a script.
constexpr uint32_t AI_FLAG_AVOIDS_BLOCKED_ROUTES = 0x80;
constexpr uint32_t AI_FLAG_WEAKENED = 0x100;

// The fixed states of the generic tables (the alert level is set by the caller): the hunt
// (aiState113, which faces the target), the forced alert (aiState104, refused while worldFlags
// bit 27 forbids it), going to a target (aiState216 after a made object on the mesh, as the
// chosen character) or to a point (a MISSION_OBJECT's placement: the path requested and walked in
// aiState018, which searches there on arrival), hunting the hero (aiState123, towards his room),
// and the spawn at the scripted target's record (aiState261, placed at its spot).
void stateAiScriptHunt(LEVEL_OBJECT* character);
void stateAiScriptAlert(LEVEL_OBJECT* character);
// Whether the character's current state lets a script send him somewhere: not while held, nor
// in a state nothing breaks off (flags A bit 0).
int32_t stateAiScriptMayGoTo(LEVEL_OBJECT* character);
void stateAiScriptGoToTarget(LEVEL_OBJECT* character, LEVEL_OBJECT* target, const void* placementRecord);
void stateAiScriptGoToPoint(LEVEL_OBJECT* character, const void* placementRecord);
void stateAiScriptHuntHero(LEVEL_OBJECT* character);
void stateAiScriptWatchTarget(LEVEL_OBJECT* character);
// The scripted carry state on (1) or off (0).
void stateAiScriptCarry(LEVEL_OBJECT* character, int32_t on);
// The hero's weakened state (his health and AI flag are set by the caller): the state and the
// hero's recovery timing.
void harekEnterWeakenedState(LEVEL_OBJECT* hero);
void harekSetRecoveryTiming(float seconds);
// Hangs an object taken out of the world on the character as his carried object: a slot of his
// carried block (made when he has none) holds it, dropped only when forced; with no place left it
// is logged and stays in the world.
void aiHangCarriedObject(LEVEL_OBJECT* carrier, LEVEL_OBJECT* item);
