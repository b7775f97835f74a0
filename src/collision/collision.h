#pragma once
// World space: what the layers below and the game's wiring use of rooms and collision.

// The player's position (3 floats), refreshed every frame; null without a player. The sound
// listener reads it through the source the game installs.
const float* snd_player_position();

// What the render cameras, scene objects and grabs use of portals, line of sight and collision.
#include "render/sceneneeds.h"
// Side planes through the eye for a field of view (radians), with a near plane when asked.
void portalBuildFrustumPlanes(float fieldOfView, float aspect, float farDistance, FRUSTUM_PLANES* out, int32_t withNear);
// Non-zero when the segment hits something of the mask; out names the room where it ends.
int32_t losRayCast(int32_t room, const xmathVector* start, const xmathVector* end, uint32_t word, uint32_t mask,
                   LOS_RAY_RESULT* out, int32_t flags);
void collisionFreeLevelObject(LEVEL_OBJECT* levelObject);
void collisionUpdateObjectRoom(LEVEL_OBJECT* levelObject, const xmathVector* position);
int32_t collisionGetPushOut(LEVEL_OBJECT* levelObject, const xmathVector* start, const xmathVector* target, int32_t room,
                            xmathVector* push, int32_t objects, float height);
// A scene object's position was set: the level object's collision clearance starts again at 0.
void levelObjectClearCollisionClearance(LEVEL_OBJECT* levelObject);
