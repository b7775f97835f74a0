#pragma once
// Footprints: small floor quads the characters leave as they walk, one per stride and foot, kept
// in the effects layer's footprint banks; other characters and the security devices follow a
// trail of them back to their maker.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct LEVEL_GROUP;

// The two feet: timer, bone id (the fallback bone id when the model lacks it) and the state
// flag that remembers the foot has passed behind the body.
constexpr uint32_t FOOT_FIRST_BONE = 0x80, FOOT_FIRST_FALLBACK = 0x20, FOOT_FIRST_MARK = 0x2000;
constexpr uint32_t FOOT_SECOND_BONE = 0x100, FOOT_SECOND_FALLBACK = 0x40, FOOT_SECOND_MARK = 0x2000000;
// No footprint is made within this distance of one of the same character's.
constexpr float FOOTPRINT_MIN_GAP = 0.2f;

// Both feet of the character, every frame (the hero's pre-update).
void footprintUpdate(LEVEL_OBJECT* character);
// The same, only while the current state walks (state flags 0x18A00).
void footprintUpdateIfWalking(LEVEL_OBJECT* character);
void footprintStep(LEVEL_OBJECT* character, uint32_t footBone, uint8_t* timer, uint32_t markBit);
void footprintPlace(LEVEL_OBJECT* character, const xmathVector* position, int32_t side);
// The quad on the floor round the centre: 0.18 wide and 0.36 long, lifted by 0.05; side 0 is
// the mirror image of side 1.
void footprintBuildQuad(const xmathVector* centre, const xmathVector* normal, const xmathVector* facing, int32_t side,
                        float corners[4][3]);
// 30.0 for a character with state flag 0x10000000, 16.0 for the player, else 8.0.
float footprintTrailLength(const LEVEL_OBJECT* character);
// The position of the character's footprint whose age along the trail is nearest the distance;
// the character's position when it has none.
void footprintFindTrailPoint(const LEVEL_OBJECT* character, float distance, xmathVector* out);
// Footprints in use of the character (for checks and the trail followers).
int32_t footprintCountOf(const LEVEL_OBJECT* character);
// Frees the footprints lying in the group's rooms (the group is being unloaded).
void footprintsRemoveInGroup(LEVEL_GROUP* group);
