#pragma once
// What line of sight calls of Parts not built yet. Each is declared with the owner's own name
// and arguments; until their modules land the recording placeholders stand in the owning
// subsystem's pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct ROOM;
struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct GLASS_PANE;

// Glass (psys): whether the segment a-b hits a glass pane of the render object (either side);
// on a hit the pane and the hit point. nearest, when given, is lowered to the nearer end's
// distance from each pane examined and set to 0 on a hit.
int32_t glassLineTest(SCENE_OBJECT* object, const xmathVector* a, const xmathVector* b, xmathVector* outPoint,
                      xmathVector* outNormal, float thickness, GLASS_PANE** outPane, xmathVector* outHitPoint,
                      float* nearest, int32_t flag);
void glassSmashPane(GLASS_PANE* pane, const xmathVector* point, float force);
// Destructibles (level): whether an intact destructible wall of the room lies across b to a.
int32_t destructRoomWallBlocks(ROOM* room, const xmathVector* a, const xmathVector* b, xmathVector* outPoint,
                               xmathVector* outNormal);
// Whether the segment start to end meets the faces of an intact destructible wall of the room
// (the camera's and the room faces' queries ask it first).
int32_t destructRoomWallHit(int32_t roomId, const xmathVector* start, const xmathVector* end);
// The hero (ai): the player's current AI target, null for none.
LEVEL_OBJECT* losPlayerTarget();
// Set by the sight test while it excludes an object: the player's box shrinks then.
extern int32_t gLosCanSeeIgnoreSet;
