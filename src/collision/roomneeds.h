#pragma once
// What rooms, portals and level objects call of Parts not built yet. Each is declared with just
// the signature used; the recording placeholders stand in the owners' pending.cpp.
#include <cstdint>

#include "core/gamestate.h"  // gToxicLevel
#include "core/xmath.h"
#include "level/mission.h"  // pickupApplyDamage

struct MODEL;
struct ROOM;
struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;

// Navigation mesh (collision): the once-per-model preparation and the room id in its triangles;
// the triangle under a point within a band, and the nearest one.
void naviPrepareRoomMesh(ROOM* room);
NAVI_TRIANGLE* naviFindTriangleAtPoint(int32_t roomId, const xmathVector* point, float below, float above);
NAVI_TRIANGLE* naviFindNearestTriangle(int32_t roomId, const xmathVector* point);
void naviUpdateObjectOnMesh(LEVEL_OBJECT* object);
// Line of sight (collision): a segment against one room's geometry, from that room; 1 on a hit.
int32_t losTestRoomGeometry(int32_t roomId, const xmathVector* start, const xmathVector* end, xmathVector* hit);
// The collision pass over the level objects (collision).
void collisionUpdate();

// Missions (level): the model loader, whether a room's level group is loaded, triggers.
int32_t Mission_IsRoomLoaded(int32_t roomId);
void Mission_FireTrigger(int32_t triggerType, void* subject);
// Floor height (ai): the frame's floor contact reset.
void heightSetObjectFloor(LEVEL_OBJECT* object, LEVEL_OBJECT* contactObject, float height);
// The toxic meter (ai): exposure, the player's invulnerability and the HUD flags word.
void cogAddToxic(float amount);  // raises the toxic meter (0..100)
extern int32_t gPlayerInvulnerable;
extern uint32_t gHudFlags;
// Messages on screen (render): a text by id for a time.


// ---- further calls of rooms and level objects into modules not built yet ----
struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct EXECUTOR;

// Navigation mesh (collision): a triangle's flag word, its room (the low 12 bits of its room
// word) and its height under a point.
uint32_t naviTriangleFlags(const NAVI_TRIANGLE* triangle);
int32_t naviTriangleRoomId(const NAVI_TRIANGLE* triangle);
float naviGetTriangleHeight(const NAVI_TRIANGLE* triangle, const xmathVector* point);
// Draws a room's senses-highlighted triangles.
void naviDrawSensesHighlight(ROOM* room);
// A model's collision definition (collision): its type (-1 without one), its lowest height, its
// box, and the once-per-model preparation of a type-3 mesh.
int32_t modelCollisionType(const MODEL* model);
float modelCollisionLowestHeight(const MODEL* model);
bool modelCollisionBox(const MODEL* model, xmathVector* min, xmathVector* max);
void modelPrepareCollisionMesh(MODEL* model);
// Line of sight (collision): the nearest object of the kind mask hit along a segment; nonzero
// on a hit, with the hit's height.
int32_t losFindNearestObjectHit(int32_t roomId, const xmathVector* from, const xmathVector* to, uint32_t kindMask,
                                float margin, float* hitHeight);
// Collision faces (collision): the hero's claw test against a world box; nonzero on a hit.
int32_t collisionHeroClawTestBox(LEVEL_OBJECT* hero, const xmathVector* min, const xmathVector* max);
// The collision pass (collision): the hero's witnesses rebuilt for his new room.
void collisionRebuildWitnesses(LEVEL_OBJECT* object);

// Missions, scripts, destructibles, doors, tasks, kills and falls (level).
void scriptClearTriggerResult(EXECUTOR* executor);
void scriptFireTrigger(EXECUTOR* executor, int32_t triggerType, void* subject);
// The position of a mission object; false when it has none.
bool Mission_GetObjectPosition(const void* missionObject, xmathVector* out);
// Every mission object naming the level object as its created object forgets it.
void Mission_ForgetCreatedObject(LEVEL_OBJECT* object);
void destructStandOnFloor(LEVEL_OBJECT* object, NAVI_TRIANGLE* floor);
void destructRemoveFromRoom(LEVEL_OBJECT* object);
// A door's collision word (bit 8: switched off) and its locked byte.
uint32_t doorCollisionWord(const LEVEL_OBJECT* door);
int32_t doorIsLocked(const LEVEL_OBJECT* door);
void taskRescueUpdate(LEVEL_OBJECT* object);
// Drops the object to the ground below it (kills and falls, level/levelobj.h).
void levelObjectDropToFloor(LEVEL_OBJECT* object, float speed, int32_t sound = 0);
struct FALL_RECORD;
// One step of a fall; 0 once the fall has ended.
int32_t levelObjectStepFall(SCENE_OBJECT* object, FALL_RECORD* fall);
// The alarm's check of the characters still hunting the hero.
void alarmCheckHunters();

// Characters (ai).
void headLookChooseHeroTarget();
void proximityMessageUpdate();
extern int32_t gAlarmReactionDelay;
void aiObjectForgetDestroyed(LEVEL_OBJECT* object);
void aiRemoveCharacterFromList(LEVEL_OBJECT* object);
void securityRemove(LEVEL_OBJECT* object);
void UniState_HeroReleaseGrab(LEVEL_OBJECT* hero);
void controlStateDestroyCallback(LEVEL_OBJECT* character);
void aiFreePathPoints(LEVEL_OBJECT* character);
void aiMoveAssignOrdinal(LEVEL_OBJECT* object);
void aiRouteFollowInit(LEVEL_OBJECT* object);
void soldierChooseFirstCombo(LEVEL_OBJECT* character);
void harekSetTarget(LEVEL_OBJECT* target);
void heightUpdateObjectHeight(LEVEL_OBJECT* object, const xmathMatrix* newPlacement);
extern int32_t gHarekControlTaken;
// The hero's flag word (bit 8: his claws are out).
uint32_t harekFlagWord();

// Cameras.
void gameCamSetFightFocus(SCENE_OBJECT* object);
void gameCamFollowObject(SCENE_OBJECT* object);
void gameCamSetFocalLength(float focalLength);
// The game camera's references (followed object, fight focus) to the old scene object now name
// the new one.
void gameCamReplaceSceneObject(SCENE_OBJECT* oldObject, SCENE_OBJECT* newObject);
// The id of the game camera's current target record, -1 for none.
extern int32_t gGameCamTargetId;

// Effects (psys).
extern int32_t gSensesState;  // 0 off, 1 switching on, 2 switching off, 3 on
void miscEffectsDrawViewCone(const xmathMatrix* matrix, float halfAngle, float length, float aspect);
void effectsRemoveGroundMarker(LEVEL_OBJECT* object);
void effectsSnapRoomScreenFx(CAMERA* camera);

// Bosses: the Vorsaad boss's cape follows his teleport by the displacement.
void vorsaadMoveCape(const xmathVector* displacement);
