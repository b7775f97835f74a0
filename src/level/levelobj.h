#pragma once
// Level objects: the fixed pool of 389 records with its active and free lists, deferred freeing
// of destroyed records, regrouping by per-frame function, the per-frame and post passes, the
// rooms' object lists, and creation, placement, out-of-world, colour pulses and camera bits.
#include <cstdint>

#include "core/xmath.h"

struct SCENE;
struct SCENE_OBJECT;
struct MODEL;
struct PORTAL;
struct ROOM;
struct NAVI_TRIANGLE;
struct AI_DATA;

constexpr int32_t LEVEL_OBJECT_POOL_SIZE = 389;

using LEVEL_OBJECT_FN = void (*)(struct LEVEL_OBJECT* object);

struct COLOUR_PULSE {
  int16_t current[3] = {};
  int16_t delta[3] = {};
  uint8_t output[3] = {};
  uint32_t word = 0;  // 0-11 position (signed), 12-23 steps, 24-29 bounces (0 endless), 30-31 direction
};


// The head of a class record (a character's type, a placed object's class) as the pool reads
// it: its name first, then its maximum health.
struct LEVEL_OBJECT_CLASS {
  const char* name = "";
  float maxHealth = 0;
};

struct LEVEL_OBJECT {
  uint16_t kind = 0;
  uint8_t collideClass = 0;
  uint8_t cameraBits = 0;
  LEVEL_OBJECT* prev = nullptr;
  LEVEL_OBJECT* next = nullptr;
  SCENE_OBJECT* sceneObject = nullptr;
  uint32_t flags = 0;
  uint32_t stateFlags = 0;
  uint32_t worldFlags = 0;
  uint32_t typeFlags = 0;
  uint32_t behaviourFlags = 0;
  uint32_t extraFlags = 0;
  uint32_t linkWord = 0;  // 0-3 camera mask, 4-7 free delay, 8 destroyed, 9-18 first witness
  AI_DATA* ai = nullptr;  // owned
  float clearance = 0;
  float probeTimer = 0;
  NAVI_TRIANGLE* floor = nullptr;
  NAVI_TRIANGLE* prevFloor = nullptr;
  uint8_t objClass = 255;
  uint8_t aiOrdinal = 0;
  uint8_t pickupKind = 255;
  uint8_t pickupFlags = 0;
  void* classDef = nullptr;
  void* missionEntry = nullptr;
  void* kindData = nullptr;
  PORTAL* portal = nullptr;
  LEVEL_OBJECT_FN update = nullptr;
  LEVEL_OBJECT_FN postUpdate = nullptr;
  LEVEL_OBJECT_FN onDestroy = nullptr;
  // The use callback of a usable object: (object, user, force) answers 0 nothing, 1 used, 2 used and
  // the item used up, 3 used and the item handed back.
  int32_t (*hitTest)(LEVEL_OBJECT* object, LEVEL_OBJECT* user, int32_t force) = nullptr;
  void (*onHit)(LEVEL_OBJECT* object) = nullptr;
  float radius = 0;
  float blastRadius = 0;
  void* missionObject = nullptr;
  float topHeight = 0, baseHeight = 0, floorHeight = 0;
  float fallSpeed = 0;
  float floorContactHeight = 0;
  LEVEL_OBJECT* floorContactObject = nullptr;
  uint16_t serial = 0;
  uint8_t roomBin = 0;
  uint8_t useCount = 0;
  uint32_t turnFrame = 0;
  float kindFloats[5] = {};
  float health = 0, maxHealth = 0;
  COLOUR_PULSE colourPulse;
  uint32_t soundEmitter = 0;
  LEVEL_OBJECT* grabLink = nullptr;
  PORTAL* throughPortal = nullptr;
  // Owned blocks of the kinds' Parts, allocated with malloc and freed by destroy. A block "with
  // a sub-block" keeps that sub-block's pointer in its first word.
  void* extraData = nullptr;    // with a sub-block
  void* headLook = nullptr;
  void* attachData = nullptr;   // with a sub-block
  void* extraData2 = nullptr;
  void* throwMotion = nullptr;
  void* effects = nullptr;      // the attached-effects record
  void* fall = nullptr;         // the fall record while the object falls
  void* carried = nullptr;      // the carried-item slots block (not owned)
  void* sensesLink = nullptr;
  uint8_t wantsVolumeTest = 0;  // asks the collision volumes for a test this frame
  // Set at creation when the model has no collision definition the pair tests know (types 2 to
  // 4): the object never takes part in a witness.
  uint8_t withoutCollision = 0;

  // ---- what the control-state machine reads and writes besides the fields above ----
  uint32_t guardWord = 0;      // bit 0: a state change is under way
  uint32_t objStateFlags = 0;  // bit 20 cleared by every control-state update
  int32_t typeId = 0;          // the character type
  uint8_t floorSurface = 0;    // the floor's surface id (bits 0-4 of its surface byte)
};

// Flag bits named by the pool.
constexpr uint32_t LOBJ_CARRIED = 0x4;
constexpr uint32_t LOBJ_LOST_MESH = 0x20;
constexpr uint32_t LOBJ_OUT_OF_PLAY = 0x400;
constexpr uint32_t LOBJ_IN_PLAY = 0x10000;
constexpr uint32_t LOBJ_UPDATE_WHEN_SEEN = 0x800000;
constexpr uint32_t LOBJ_FROZEN = 0x1000000;
constexpr uint32_t LOBJ_WORLD_OUT = 0x1000;
constexpr uint32_t LEVEL_OBJECT_OUT_OF_WORLD = LOBJ_WORLD_OUT;
constexpr uint32_t LOBJ_WORLD_REGROUP = 0x40000000;
constexpr uint32_t LOBJ_LINK_DESTROYED = 0x100;
constexpr uint32_t SCENE_COLOUR_PULSE = 0x100000;
constexpr uint32_t SCENE_HIDDEN_FROM_NAVIGATION = 0x10000;
// The word of a kind record (kindData as pointer words) naming a block freed first when the
// object keeps updating while updates are restricted (stateFlags bit 10).
constexpr int32_t LOBJ_KIND_RECORD_BLOCK_WORD = 32;

extern LEVEL_OBJECT gLevelObjectPool[LEVEL_OBJECT_POOL_SIZE];
extern LEVEL_OBJECT* gLevelObjectList;  // head of the active list
extern LEVEL_OBJECT* gLevelObjectTail;
extern int16_t gLevelObjectCount;  // live objects
// gCutsceneActive: the cameras' (camera/camera.h).
extern int32_t gFreezeObjects;
extern uint16_t gLevelObjectsMarkedVisible;

void levelObjectInitPool();
LEVEL_OBJECT* levelObjectAlloc();
void levelObjectDestroy(LEVEL_OBJECT* object);
void levelObjectFree(LEVEL_OBJECT* object);
void levelObjectDestroyAll();
void levelObjectSetUpdateFunction(LEVEL_OBJECT* object, LEVEL_OBJECT_FN fn);
void levelObjectUpdateAll();
void levelObjectUpdateVisualEffects();
// Whether the object stands on a lift.
bool liftIsStandingOn(LEVEL_OBJECT* object);
// The level's end: every object released (the game flow's call), and the player's per-frame
// step (the hero's mount follow).
void levelObjectReleaseAll();
void levelObjectPlayerStep();
int32_t levelObjectAddToRoom(LEVEL_OBJECT* object, ROOM* room);
void levelObjectRemoveFromRoom(LEVEL_OBJECT* object, ROOM* room);
void levelObjectSetRoom(LEVEL_OBJECT* object, int32_t roomId);
void levelObjectClearReferences(LEVEL_OBJECT* object);
// The object's room id: its scene object's room, -1 without one.
inline int32_t levelObjectRoom(const LEVEL_OBJECT* object);
// Free records on the free list (for checks).
int32_t levelObjectFreeCount();

// Creation and placement. Bad data (room -1, a room not loaded, a room model that is not room
// geometry, a full room or pool) is logged and the object is not made: null.
LEVEL_OBJECT* levelObjectCreate(SCENE* scene, MODEL* model, const xmathMatrix* matrix, uint32_t modelArgument,
                                int32_t roomId, uint32_t flags);
void levelObjectSetHeights(LEVEL_OBJECT* object, float height);
int32_t levelObjectFindFloor(LEVEL_OBJECT* object, const xmathVector* position, int32_t snap);
void levelObjectTeleport(LEVEL_OBJECT* object, int32_t roomId, const xmathVector* position);
void levelObjectRemoveFromWorld(LEVEL_OBJECT* object);
void levelObjectReturnToWorld(LEVEL_OBJECT* object);
void levelObjectSetCameraCollidable(LEVEL_OBJECT* object, int32_t sizeTest);
// The body timer the removal of dead and frozen characters runs: the time given, or half a second
// for a body that sinks (type flag 14); with zeroHealth the character is dead (health 0, state
// flag 9). An object that runs only while seen (flags bit 23), or has no AI block, is left alone.
void levelObjectStartBodyTimer(LEVEL_OBJECT* object, float time, int32_t zeroHealth, int32_t halfSecond);
int32_t levelObjectIsCarriedBy(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b);
int32_t levelObjectCanCollide(const LEVEL_OBJECT* object);
void levelObjectUpdateVisibility(LEVEL_OBJECT* object);
void levelObjectSnapToGround(LEVEL_OBJECT* object);
void levelObjectPoseModel(SCENE_OBJECT* object, int32_t copy);
void levelObjectCreateAIBlock(LEVEL_OBJECT* object);
void levelObjectReplaceModel(SCENE* scene, LEVEL_OBJECT* object, MODEL* model);
void levelObjectPlaceAt(SCENE_OBJECT* object, SCENE_OBJECT* other, const xmathVector* offset, int32_t buffer);

// ---- kills, blasts and falls ----
// The record of a fall (the object's `fall` block): where it began, the turn so far and its rates
// (radians per second), the vertical speed (up positive) and the floor height it ends on.
struct FALL_RECORD {
  xmathMatrix start;
  float angle[3];
  float rate[3];
  float speed;
  float target;
  uint16_t landed;        // set at the first touch of the floor
  uint16_t landingSound;  // the landing plays the explosion and crate sounds
  uint8_t upright;        // only sways and returns to the start placement
  uint8_t spare[3];
};
static_assert(sizeof(FALL_RECORD) == 104, "the fall record is 104 bytes");
// A placed mission object whose class record scatters debris or explodes can be destroyed.
int32_t levelObjectDestroyable(const LEVEL_OBJECT* object);
// Destroys the object's model in play, once; trigger is the trigger type fired for it.
void levelObjectKill(LEVEL_OBJECT* object, LEVEL_OBJECT* attacker, LEVEL_OBJECT* source, float damage, int32_t trigger);
// Marks the object dying at once and kills it after the delay (unless destroyed meanwhile).
void levelObjectKillDelayed(LEVEL_OBJECT* object, LEVEL_OBJECT* attacker, LEVEL_OBJECT* source, float delay,
                            float damage);
// The camera shake of a kill: full within 2.5 x radius, none beyond 3.75 x radius.
void levelObjectKillShake(LEVEL_OBJECT* object, float radius);
// Shakes the object: a random horizontal offset of up to strength times its shake scale.
void levelObjectShake(LEVEL_OBJECT* object, float strength);
// The rooms a blast at a point reaches (its own, and the room beyond the nearest portal within
// the radius); answers their count.
int32_t levelObjectBlastRooms(int32_t room, const xmathVector* point, float radius, int32_t out[2]);
// Tumbles the placed props around a point (small props the farthest).
void levelObjectShockwavePush(LEVEL_OBJECT* source, const xmathVector* point, int32_t room, float radius);
// A look along a segment through the room's openings: whether it passed one (and which), and
// the distance to the nearest opening's plane.
struct LEVEL_OBJECT_PROBE {
  int32_t passed = 0;
  struct ROOM* farRoom = nullptr;  // the room beyond the opening found
  PORTAL* portal = nullptr;
  float nearest = 999999.9f;
};
// The probe on a timer (the farther the nearest opening, the longer it waits): the opening the
// segment passed through, or null.
PORTAL* levelObjectThrottledProbe(LEVEL_OBJECT* object, int32_t roomId, const xmathVector* from, const xmathVector* to);
const LEVEL_OBJECT_PROBE* levelObjectProbePortals(int32_t roomId, const xmathVector* from, const xmathVector* to,
                                                  float lift, int32_t hero);
// A blast at a point: placed objects that can be destroyed die in order of distance, characters
// are knocked.
void levelObjectApplyBlast(int32_t room, LEVEL_OBJECT* source, const xmathVector* point, float radius, float damage);
// The nearest live object of that kind strictly within the distance, or null.
LEVEL_OBJECT* levelObjectFindNearestOfKind(const xmathVector* point, uint16_t kind, float distance);
// The object lets go of what it holds; the hero goes back to the player's default state.
void levelObjectReleaseHeroGrab(LEVEL_OBJECT* object);
// Keeps the thrown-motion record, freeing the one it had (the object frees it with itself).
void levelObjectSetThrowMotion(LEVEL_OBJECT* object, void* record);
// The first other collidable object whose model centre lies inside this object's collision box
// grown by 0.3, searched in its room and the rooms within 8 of it; null for none.
LEVEL_OBJECT* levelObjectFindObjectAhead(LEVEL_OBJECT* object);
// A state callback: raises health by 15 a second up to its maximum while the object lives.
int32_t levelObjectRegenerateHealth(LEVEL_OBJECT* object);
void levelObjectBlastKnock(LEVEL_OBJECT* character, const xmathVector* point, float damage, int32_t unused);
bool levelObjectIsRestingOn(LEVEL_OBJECT* upper, LEVEL_OBJECT* lower);
// Drops the loose props resting on the object, the topmost first; answers how many fell, those
// above included (a prop falls with the count of those above it).
int32_t levelObjectDropStacked(LEVEL_OBJECT* object, LEVEL_OBJECT* excluded, float height, int32_t search);
void levelObjectStartFall(LEVEL_OBJECT* object, float height, int32_t stack, float speed, int32_t sound);
void levelObjectStartTumble(LEVEL_OBJECT* object, float strength, float minimum);
void levelObjectStartSway(LEVEL_OBJECT* object, float strength);
FALL_RECORD* levelObjectMakeFallRecord(SCENE_OBJECT* object, const float rates[3], float speed, int32_t upright,
                                       const float* target);
// The damaged model of a placed object (1 when it got one); the landing's two sounds.
int32_t levelObjectSwapToDamagedModel(LEVEL_OBJECT* object, int32_t separate);
// The separate object that shows a placed object's damaged model (placed objects only).
LEVEL_OBJECT* levelObjectCreateDamagedObject(LEVEL_OBJECT* object, MODEL* model, int32_t unused);
// The door blast within a radius of a destroyed object.
void doorBlastInRadius(LEVEL_OBJECT* object, float radius);
// A placed mission object's entry as this module reads it: the level object made from it (or
// null) and the position and matrix stored in the entry.
struct PLACED_ENTRY_VIEW {
  LEVEL_OBJECT* object = nullptr;
  xmathMatrix matrix;
};
xmathVector levelObjectGetItemPosition(const PLACED_ENTRY_VIEW* entry);
const xmathMatrix* levelObjectGetItemMatrix(const PLACED_ENTRY_VIEW* entry, int32_t buffer);
int32_t levelObjectIsPointInModelBox(const LEVEL_OBJECT* object, const xmathVector* point);
// Names: a class record's and a mission entry's name is their first word.
const char* levelObjectGetName(const LEVEL_OBJECT* object);
// A placed object's name is its model class's (the class record's first word); any other
// object's is levelObjectGetName's.
const char* levelObjectPlacedName(const LEVEL_OBJECT* object);
// Writes "lobj_dump_NN.txt" (NN counting the calls) in the folder given (null: the working
// folder); answers false when the file cannot be written.
bool levelObjectDumpActive(const char* folder = nullptr);
void levelObjectCheckRoom(LEVEL_OBJECT* object);

// The hero's mount.
extern uint32_t gMountFlags;  // bit 0 on a mount, bit 1 follow
// The mount damage rule: the damage hurts the mount the player rides (bit 0 of gMountFlags).
void levelObjectMountDamage(LEVEL_OBJECT* player, LEVEL_OBJECT* attacker, float rage, float damage);
struct MOUNT_RECORD {
  SCENE_OBJECT* object = nullptr;
  xmathVector offset{0, 0, 0};
  uint32_t mode = 0;
  uint32_t words[2] = {};
  // The mounted object's health (from the caller's word) and the distance within which a shot
  // meets the mounted hero (the mount object's model radius, 1.0 without one).
  float health = 0, maxHealth = 0, hitRadius = 1.0f;
};
extern MOUNT_RECORD gMount;
void levelObjectHeroTakeControl(SCENE_OBJECT* mount, const xmathVector* offset, uint32_t mode, uint32_t viewDriver,
                                int32_t follow, int32_t camera, uint32_t word);
void levelObjectHeroFollowControl();
void levelObjectHeroReleaseControl(const xmathMatrix* matrix, int32_t roomId);
// Colour pulses: 0 steps is refused (false). Bounces live in bits 24-29 (count << 24).
bool levelObjectStartColourPulse(LEVEL_OBJECT* object, int32_t red, int32_t green, int32_t blue, int32_t steps,
                                 int32_t bounces);
void levelObjectSetColourPulseCount(LEVEL_OBJECT* object, int32_t bounces);
void levelObjectStopColourPulse(LEVEL_OBJECT* object);
void levelObjectStepColourPulse(LEVEL_OBJECT* object);
// The running pulse as the object lighting reads it: the colour bytes, the steps taken from the
// start colour and the steps to the target colour; false when no pulse runs.
bool levelObjectColourPulse(LEVEL_OBJECT* object, uint8_t colour[3], float* elapsed, float* total);

#include "render/object.h"
inline int32_t levelObjectRoom(const LEVEL_OBJECT* object) {
  return object && object->sceneObject ? object->sceneObject->room : -1;
}
// The HUD's use of level objects and the mission: whether the hero can operate an object, and
// the mission's gauge word (0..100).
int32_t levelObjectHeroCanOperate(LEVEL_OBJECT* object, LEVEL_OBJECT* hero);
int32_t missionGaugeWord();

// The electric-wall quad draw: the quad's four corners with its inner and outer colours, seen
// from the camera.
struct CAMERA;
void electricWallDrawQuad(const xmathVector quad[4], uint32_t inner, uint32_t outer, const CAMERA* camera);
