#pragma once
// What the weapons call of the Parts not yet built (the game effects of shots and impacts, the
// mission's noise alerts, the toxic gauge). Until their modules land the recording placeholders
// stand in the owning subsystem's pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct NAVI_TRIANGLE;
struct CAMERA;

// Effects: beams drawn for a camera, muzzle flashes, ricochet sparks, bullet marks, dust and the impact
// model on a character's bone.
void effectsDrawBeam(CAMERA* camera, const xmathVector* from, const xmathVector* to, float width, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a);
void effectsMuzzleFlash(SCENE_OBJECT* weapon, const xmathVector* offset, float scale);
#include "psys/bulletimpact.h"  // bulletImpactHit, bulletImpactWallSpark
void effectsDustCloud(const xmathVector* point, int32_t room);
// A shot striking a character at a point of a bone (index), travelling along the direction.
void effectsCharacterImpact(LEVEL_OBJECT* character, const xmathVector* point, const xmathVector* direction,
                            int32_t bone);
// An explosion at a point: its radii, whether it blasts, its damage, its owner and kind.
void effectsExplode(const xmathVector* point, int32_t room, float radius, float secondRadius, int32_t blast,
                    float damage, LEVEL_OBJECT* owner, int32_t kind);
// The mission: characters that hear a noise at the point (source, room and floor may be null/-1).
int32_t Mission_AlertCharactersToNoise(const xmathVector* point, LEVEL_OBJECT* source, int32_t room,
                                       NAVI_TRIANGLE* floor);
// The hero's toxic gauge.
void cogAddToxic(float amount);
// The set pieces: the controllable droid's hit flash and its end.
void VoidDroid_FlashHit();
void VoidDroid_Destroy(float delay);
// Whether the piloted droid's end has started (its damage then changes nothing).
int32_t VoidDroid_IsDying();
