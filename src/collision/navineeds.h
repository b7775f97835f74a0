#pragma once
#include "ai/harek.h"  // harekOnObjectContact: the hero told of an object he touches
// What the navigation mesh, the walks over it and the collision pass call of Parts not built
// yet. Each is declared with just the signature used; the recording placeholders stand in the
// owners' pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct FLOOR_WALK_RESULT;
struct ROOM;

// Path search (collision): set while a path query runs; stitching then does nothing.
extern int32_t gPathSearchRunning;

// The hero (ai): whether he is hidden; his wall normal; the special-floor mark; his climb
// target hook and the contact hook.
int32_t harekIsHidden();
void harekSetOnSpecialFloor(LEVEL_OBJECT* hero);
int32_t harekOnSpecialFloor(const LEVEL_OBJECT* hero);
// Route following (ai): a contact reported to the movement code.
void aiMoveNotifyCollision(LEVEL_OBJECT* object, LEVEL_OBJECT* other, uint32_t flag);
// Shared AI (ai): whether the object follows the floor.
int32_t stateAiFollowsFloor(const LEVEL_OBJECT* object);
// Shared AI (ai): a push of a character's AI block by (x, z) per frame, of a push kind.
void aiPushCharacter(LEVEL_OBJECT* object, float x, float z, int32_t kind);
// Circle push (ai): the step run for objects of kind 24.
void aiCirclePushStep(LEVEL_OBJECT* object);
// Character collision (ai): two characters bumping.
void aiOnCharacterCollision(LEVEL_OBJECT* other, LEVEL_OBJECT* character);

// Glass (psys): a character on its way may smash a pane; answers whether it did.
int32_t glassSmashByCharacter(LEVEL_OBJECT* object, float radius);
// Doors (level): a swing door pushed; the locked hint.
void doorSwingPush(LEVEL_OBJECT* door, LEVEL_OBJECT* by);
void doorLockedHint(LEVEL_OBJECT* object, LEVEL_OBJECT* other);
// The throttled portal probe of level objects (level): the portal the segment passed, or null.
struct PORTAL;
PORTAL* levelObjectThrottledProbe(LEVEL_OBJECT* object, int32_t roomId, const xmathVector* from, const xmathVector* to);
// Collision volumes (collision, later): a segment against a model's volumes.
struct SCENE_OBJECT;
int32_t volumeTestModel(SCENE_OBJECT* object, const xmathVector* start, const xmathVector* end, xmathVector* point,
                        xmathVector* normal, float radius);
// Bosses: whether the Vorsaad battle's arena state holds its character.
int32_t vorsaadArenaHolds(const LEVEL_OBJECT* object);

// The control state the collision pass recognises besides the hero's slide and crouch (ai):
// the fighting style's state 62; null until its Part lands.
struct CONTROL_STATE;
extern const CONTROL_STATE* gFightState62;
// Kills and falls (level): whether a placed mission object can be destroyed, and the kill.
int32_t levelObjectDestroyable(const LEVEL_OBJECT* object);
void levelObjectKill(LEVEL_OBJECT* object, LEVEL_OBJECT* attacker, LEVEL_OBJECT* source, float damage, int32_t trigger);
// Weapons (ai): the top of the stack of objects standing on an object.
LEVEL_OBJECT* WepColl_FindStackTop(LEVEL_OBJECT* object);
// Effects (psys): the hero catching fire from burning particles; kicked glass shards.
int32_t effectsCatchFireFromParticles(LEVEL_OBJECT* hero);
void glassKickShards(LEVEL_OBJECT* hero);
// Collision (later Parts): the hero's claw contacts.
void collisionHeroClawContacts(LEVEL_OBJECT* hero);
// Floor height (ai): the floor walk from a triangle towards a point (to's x and z become the
// walk's end); plainMode 1 is the path search's plain walk.
void clip_to_floor(FLOOR_WALK_RESULT* result, ROOM* room, NAVI_TRIANGLE* triangle, const xmathVector* from,
                   xmathVector* to, const xmathVector* direction, int32_t plainMode, int32_t trackHeights);
