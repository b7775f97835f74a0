#pragma once
// What the hero's fight calls of the game camera, the script tasks and the effects not yet built:
// the camera's stance flag and rage value, a character's attacked report, the electrocution.
#include <cstdint>
struct LEVEL_OBJECT;
void gameCamSetStanceFlag();
void gameCamSetRageValue(float value);
uint32_t taskCharacterAttacked(LEVEL_OBJECT* character, LEVEL_OBJECT* attacker);
void lightningElectrocute(LEVEL_OBJECT* character, float seconds);
