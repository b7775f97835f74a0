#pragma once
// What the game commands ask of the mission set pieces: each call takes the script's arguments
// as given; what they mean beyond that belongs to the set piece.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

// The character the creature chase holds (null when none).
LEVEL_OBJECT* chaseHeldCharacter();
// A freak character's target (a mission record) and its fixed state.
void freakSetTarget(LEVEL_OBJECT* freak, const void* target);

// The rows' set-piece operations (the command index beside each).
void miscObjectSetUp(LEVEL_OBJECT*, float, int32_t, int32_t, int32_t, int32_t);  // 23
void miscObjectSwitch(LEVEL_OBJECT*, int32_t);  // 24
LEVEL_OBJECT* voidCameraCreate(const void*, const void*, float, int32_t, float, float, int32_t, int32_t);  // 117
void arenaSetPoint(const xmathVector*, int32_t, int32_t);  // 123
int32_t coolantCreate(const void*, float, float);  // 126 (a mission object)
int32_t cubeSetUp(LEVEL_OBJECT*, int32_t, float, float);  // 128
void voidArenaStartSpawner(int32_t, int32_t, int32_t, int32_t, int32_t);  // 138
void zoneFlagObject(const void*, int32_t);  // 145
void miscObjectSetMode(LEVEL_OBJECT*, int32_t);  // 166
void miscObjectsSetValues(float, float);  // 167
int32_t miscObjectSetTracking(const void*, int32_t);  // 178
void miscObjectStartTracking(LEVEL_OBJECT*, const void*, int32_t, int32_t, float, float, int32_t);  // 180
void miscAiMakeObjectFall(LEVEL_OBJECT*, float speed = 0.0f);  // 181
void coolantStartSpray(const xmathVector*, int32_t, float, int32_t);  // 186
void coolantStartTimer(float, float, float);  // 188
void miscSnapObjectToCurve(LEVEL_OBJECT*, const void*, float);  // 204
void coolantStartStop(const void*);  // 211
void vorsaadFlyTo(LEVEL_OBJECT*, const void*, const void*, float, float);  // 232
void vorsaadFlyCurve(LEVEL_OBJECT*, const void*, float, const void*, int32_t);  // 233
void vorsaadFire(LEVEL_OBJECT*, const void*, float);  // 234
void vorsaadLookAt(LEVEL_OBJECT*, const void*, float);  // 235
int32_t voidDroidSpawnCommand(const void*, int32_t);  // 238
void vorsaadStartDrain(LEVEL_OBJECT*, LEVEL_OBJECT*, const xmathVector*, float, float, float);  // 240
int32_t vorsaadStopDrain(LEVEL_OBJECT*, const void*);  // 241
void coolantCreateEmitter(const void*, int32_t, int32_t, float, int32_t, float, float);  // 256
void coolantRemoveEmitters(const void*, int32_t);  // 257
void vorsaadStartMagneticMode(LEVEL_OBJECT*);  // 265
void vessalinthArenaPlacePlayer();  // 272
int32_t cubeSetActiveByName(const char* name, int32_t on);
