#pragma once
// Characters: what the start-up clears.
#include <cstdint>
#include "collision/navi.h"
#include "collision/pathfind.h"  // PATH_RESULT
#include "core/xmath.h"

// Clears the AI message list.
void aiClearMessages();

// The player takes no damage (the GOD option).
extern int32_t gPlayerInvulnerable;

// ---- what the game flow uses of the characters ----
struct LEVEL_OBJECT;
#include "ai/AIMOVE.h"
#include "ai/aimoveneeds.h"

// A character's AI block: the fields the game flow reads and writes.
struct AI_DATA {
  uint32_t flags = 0;         // AI_FLAG_*
  uint32_t flags2 = 0;        // the second flag word (bit 0x10: rage may not start outside the rage-capable states)
  int32_t state = 0;          // the current control state
  float hurt = 0.0f;          // above 0 while the character has just been hurt
  LEVEL_OBJECT* target = nullptr;   // the chosen target, null for none
  LEVEL_OBJECT* holding = nullptr;  // the character held, null for none
  LEVEL_OBJECT* carriedWeapon = nullptr;  // the weapon carried, null for none
  LEVEL_OBJECT* grabPartner = nullptr;    // the one grabbing or grabbed
  LEVEL_OBJECT* lastAttacker = nullptr;   // the last to strike him, or the one he last heard
  LEVEL_OBJECT* secondTarget = nullptr;
  LEVEL_OBJECT* grabCandidate = nullptr;  // the hero's: the struck soldier his grab approach reaches for
  uint32_t grabCandidateSerial = 0;
  uint32_t frameStamp = 0;    // mission frame of the last stamp
  uint32_t hitCounters[3] = {};  // per-frame hit counters
  int32_t volumeHit = 0;      // the last collision-volume test hit
  // ---- what the level-object passes and creation read and write ----
  struct PORTAL* recentPortals[24] = {};  // the portals last passed, a ring
  int16_t recentPortalWrite = 0;
  int16_t recentPortalCount = 0;
  float pushRadius = 0.4f;       // the circle-push radius, also the body's radius in collision
  int32_t pushFrames = 0;        // frames of push left
  float pushStep[2] = {};        // x and z added to the placement per push frame
  float arcTimer = 0.0f;         // electric arcs over the body while above 0
  float arcParameter = 0.0f;
  float bodyTimer = 0.0f;        // seconds before a dead or frozen body may be taken away
  int32_t fightStyle = 0;
  uint8_t styleBytes[2] = {0, 0};  // set to 5 when the character is made; nothing reads them
  uint32_t heroFlags = 0;        // bit 0x20000: the hero is spared the electrified floor
  uint32_t movementWord = 0;
  float velocity[3] = {};
  uint16_t attachmentValue = 0;  // the halfword at offset 18 of the last attachment given at creation
  uint8_t firstFootTimer = 5;    // frames before each foot may leave its next footprint
  uint8_t secondFootTimer = 5;

  // ---- the control-state machine's fields ----
  const struct CONTROL_STATE_DEF* stateDef = nullptr;
  const struct CONTROL_STATE* currentState = nullptr;
  const struct CONTROL_STATE* returnState = nullptr;
  const struct COMBO_NODE* comboNode = nullptr;
  uint32_t charFlags = 0;             // bit 7 claws wanted out, bit 11 claw check pending
  uint8_t attackHookPending = 0;      // the hero's attack-hook byte
  uint32_t backgroundAnimId = 0xFFFFFFFF;
  uint32_t actionAnimId = 0xFFFFFFFF;
  int32_t backgroundAnim = -1;
  int32_t actionAnim = -1;
  float timeInState = 0.0f;
  float frameMotion[3] = {};
  float pendingMotion[3] = {};
  float motionYaw = 0.0f;
  float rootScaleH = 1.0f;
  float rootScaleV = 1.0f;
  float rootTurnTotal = 0.0f;
  float secondHeading = 0.0f;      // the heading a grab of the player's last left him with
  float animScaleY = 1.0f;         // the vertical scale of his animations (camera animations follow it)
  float rootMoveTotal[3] = {};
  uint32_t aiFlags = 0;               // CS_AI_* and the other Parts' bits
  int16_t queueCount = 0;
  int16_t queueRead = 0;
  const struct CONTROL_STATE* moveQueue[5] = {};
  float alertTimer = 0.0f;
  const void* animSoundEvents = nullptr;   // CS_ANIM_SOUND_EVENT list, ended by a zeroed entry
  const void* animSoundCursor = nullptr;
  float floorEffect = 0.0f;
  float heightCorrection = 0.0f;
  float heightCorrectionTime = 0.0f;

  // ---- motion ----
  float heading = 0.0f;            // 0..2 pi
  float turnRate = 0.0f;           // the smoothed turn's speed
  float launchVelocity[3] = {};    // the ballistic velocity of a jump
  float rootReference = 0.0f;      // the state's root-motion reference turn
  int32_t reachMode = 0;           // set with the reach scale
  float reachScale = 1.0f;
  uint32_t alignBones[2] = {};     // the own and the other's bone the alignment measures between

  // ---- the universal request ----
  int32_t requestValue1 = 0;
  int32_t requestValue2 = 0;
  uint32_t requestFlags = 0;       // for hits: bit 0 high, 1 middle, 3 and 4 the sides, 7 from behind
  int32_t grabKind = 0;            // 0 held, 2 and 3 carried, 5 released
  LEVEL_OBJECT* grabHolder = nullptr;
  LEVEL_OBJECT* grabHeld = nullptr;
  uint32_t reactionDraw = 0;       // the hit reaction's random draw, taken as it starts
  uint32_t soundLoop = 0;          // the handle of a state's looping sound, 0 none
  int32_t alertLevel = 0;          // BORED, NORMAL, AGITATED, HUNTING
  // The strike reactions the character answers (-1 none: the first kind).
  int32_t stealthStrikeReaction = -1, doubleStrikeReaction = -1;

  // ---- the universal working block: blended locomotion and leaps ----
  float uniBlend = 0.0f;          // the blend value (-1..1); in a leap the time to land
  float uniBlendSpeed = 0.0f;     // its rate of change
  float uniPhase = 0.0f;          // common phase of both animations; in a leap the leap speed
  float uniBlendTarget = 0.0f;
  float uniBlendMax = 1.0f;       // upper limit of the target
  float uniLimits[3] = {14.0f, 14.0f, 14.0f};  // maximum speed, acceleration, deceleration
  uint32_t uniOptions = 0;        // UNI_OPT_*
  uint32_t leapFlags = 0;         // UNI_LEAP_*
  float leapDirection[3] = {};    // the leap's average travel per second
  float leapStrength = 0.0f;      // 0..1

  // ---- the hero's record ----
  LEVEL_OBJECT* bossOpponent = nullptr;
  uint8_t wallHugRequest = 0;     // bit 0: a wall hug starts
  xmathVector wallNormal{0, 0, 0};
  xmathVector wallContactNormal{0, 0, 0};  // the last wall the hero touched, and its mission frame
  uint32_t wallContactFrame = 0;
  uint32_t lockFlags = 0;         // bit 0 lock wanted, bit 1 change target wanted
  float targetSeenTime = -1.0f;
  LEVEL_OBJECT* lastTarget = nullptr;
  float lastTargetLostTime = 0.0f;
  LEVEL_OBJECT* headingSource = nullptr;
  float headingSourceTime = 0.0f;
  LEVEL_OBJECT* struckObject = nullptr;
  LEVEL_OBJECT* lookTarget = nullptr;  // the placed object the hero last chose to glance at
  int32_t steerMode = 0;          // 0 free, 1 fixed heading, 2 none, 3 scripted
  int16_t rageActive = 0;
  uint8_t strikeKind = 0, strikeFromAbove = 0, timedFlag = 0, hitLanded = 0;
  float fixedHeading = 0.0f;
  float wallHeading = 0.0f;
  float stillTime = 0.0f, movingTime = 0.0f, steadyTime = 0.0f, turnTime = 0.0f;
  float timerStart = 0.0f, timerLength = 0.0f;
  uint32_t clawTrail[2] = {};
  int32_t clawTip[2] = {-1, -1};  // mount point indexes
  uint32_t rageLoopSound = 0;
  LEVEL_OBJECT* strikeVictim = nullptr;
  LEVEL_OBJECT* lastHitBy[6] = {};  // per hit channel, the character that limb last struck
  float turnSpeed = 0.0f;         // the steering's turn speed
  float cameraWords[3] = {0, 0, 1.0f};
  float lastHeading = 0.0f;       // the heading the steering saw last frame
  // The nearest-character cache: valid while gFrameCount is below nearestUntil; the serial of the
  // record when it was cached, so a reused record is never taken for the character.
  uint32_t nearestUntil = 0;
  LEVEL_OBJECT* nearestCharacter = nullptr;
  uint16_t nearestSerial = 0;

  // ---- route following, path search and the path they share ----
  ROUTE_FOLLOW routeFollow;        // the hero and the security devices never follow a route
  RAIL_FOLLOW rail;                // a vehicle's rail record
  PATH_RESULT path;                // the character's path, its points owned
  float turnSpeedMax = 0.04f;      // the smoothed turn of route following, radians per 1/60 s
  float turnSpeedAccel = 0.004f;
  float fastTurnFactor = 4.5f;
  float lastPathTime = 0.0f;          // gWorldTime of the last query not refused
  uint32_t pathQueryWord = 0;         // low 12 bits (signed): quick queries counted; the rest kept
  struct PORTAL* lastRoutePortal = nullptr;  // the portal the portal route last took from the ring
  uint16_t busyWord = 0;   // nonzero while the hero is busy (no strike prompt)
  uint16_t gaugeWord = 0;  // the hero's gauge, full at 3 (the HUD's status gauge shows it)

  // ---- the bosses' words ----
  // The stun window: when it opened (gWorldTime), seconds since, its length, hits still needed
  // and whether it is open.
  float bossStunStart = 0.0f, bossStunElapsed = 0.0f, bossStunDuration = 0.0f;
  int32_t bossStunHits = 0, bossStunOpen = 0;
  // The push guard: seconds before the next push (the push itself is pendingMotion).
  float pushTimer = 0.0f;
  // A rat's errand: its route (a mission route) or the mission object it runs to, the mode
  // (0 idle, 1 route, 2 go to), the point it heads for and the position it heads for.
  const void* ratRoute = nullptr;
  int32_t ratMode = 0, ratPoint = 0;
  xmathVector ratTarget{0, 0, 0};
  // A freak's seconds until its next groan.
  float freakGroanTimer = 0.0f;
  // The Brontavex: 1 from the start of its electrocution until it ends (no column shocks it
  // then). The hero: seconds of gas breathed, towards 3.0.
  int32_t bossShocked = 0;
  float gasTimer = 0.0f;
};
enum : uint32_t {
  AI_FLAG_RAGE = 0x1,
  AI_FLAG_VOLUME_LOCK = 0x2,
  AI_FLAG_SPECIAL_FLOOR = 0x4,
  AI_FLAG_SPECIAL_STATE = 0x8,      // follows whether the hero is in his special control state
  AI_FLAG_SPECIAL_VIEW = 0x10,
  AI_FLAG_DEATH_ANIM_DONE = 0x20,
  AI_FLAG_FOLLOWS_FLOOR = 0x40,
};
// The hero's control states that the rage rule and the vitals name.
enum : int32_t {
  HAREK_STATE_HOLD_1 = 40,
  HAREK_STATE_HOLD_2 = 41,
  HAREK_STATE_RAGE_ENTRY = 42,
  HAREK_STATE_RAGE_1 = 43,
  HAREK_STATE_RAGE_2 = 44,
  HAREK_STATE_SPECIAL = 45,
};
extern float gPlayerAnimSpeed;
extern LEVEL_OBJECT* gControlStateTracked;  // the character the control-state module tracks

void controlStateResetModule();
void controlStateFrameReset();
void controlStatePlayerStep(LEVEL_OBJECT** object);
void aiDebugLines();
void heroSelectTarget();
void headLookUpdateAll();
void projectileSpawnStep();
void projectileUpdateAll();
void projectileReleaseAll();
void WepControl_DrawAll();
void cogUpdate();
bool harekIsInFightMode();
bool stateAiIsFightLocked(LEVEL_OBJECT* object);
int16_t harekIsAirborne(LEVEL_OBJECT* object);
void harekEndRage(int32_t flag);
int32_t harekGetSpecialViewMode(LEVEL_OBJECT* object);
void harekDrawEffects();
// The player's navigation refresh and special-floor bookkeeping of a frame.
void harekNavigationRefresh(LEVEL_OBJECT* object);
// Whether the hero is in the state that a STRIKE! prompt offers.
bool harekIsInStrikeState(LEVEL_OBJECT* object);
// The player character's room.
extern int32_t gPlayerRoom;
// The AI block's fields of a level object as grabs and camera animations use them: its heading,
// second heading, root-motion scales, height correction and animation height scale; all null
// without an AI block.
#include "render/sceneneeds.h"
AI_GRAB_FIELDS levelObjectAiBlock(LEVEL_OBJECT* levelObject);

// ---- shared AI routines: heading and step arithmetic, carried items, targets, curve
// followers, smoothed values and matrix movers ----
#include "ai/curve.h"
#include "core/xmath.h"

// The relative heading of b seen from a in the matrix's frame: 0 straight ahead along +z, a
// point on the +x side negative.
float aiGetRelativeHeading(const xmathMatrix* matrix, const xmathVector* a, const xmathVector* b);
float aiClampToLimit(float v, float limit);
float aiStepValueTowards(float v, float target, float step);
bool aiStepPointTowards(const xmathVector* from, const xmathVector* to, float maxDistance, xmathVector* out);

struct SMOOTH_VALUE {
  uint32_t spare = 0;
  float value = 0, speed = 0, maxSpeed = 0, accel = 0;
};
float aiSmoothStepValue(SMOOTH_VALUE* smooth, float target);

// The carried items of a level object (its `carried` block).
struct CARRIED_SLOT {
  uint16_t used = 0;
  int16_t pickupKind = -1;   // -1: the slot holds an existing object
  LEVEL_OBJECT* item = nullptr;
  float dropFraction = 1.0f; // share of health lost before it drops; 1.0 only when forced
};
struct CARRIED_BLOCK {
  uint16_t used = 0;
  uint16_t itemCount = 0;
  CARRIED_SLOT slots[3];
};
struct SNDSCRIPT_INSTRUCTION;
extern SNDSCRIPT_INSTRUCTION* gItemDropSFX;  // the item-drop sound script, null for none
bool aiCarriedBlockHasItems(const CARRIED_BLOCK* block);
LEVEL_OBJECT* aiTakeCarriedItem(LEVEL_OBJECT* carrier, int32_t slot);
bool aiDropCarriedItem(LEVEL_OBJECT* carrier, int32_t slot);
void aiReleaseItemFromCarrier(LEVEL_OBJECT* carrier, LEVEL_OBJECT* item, SNDSCRIPT_INSTRUCTION* sound, int32_t addToRoom);
void aiDropCarriedItemsOnDamage(LEVEL_OBJECT* carrier, int32_t forced);
void aiFindDropPoint(LEVEL_OBJECT* item, LEVEL_OBJECT* carrier, xmathVector* out, float height, float distance);
bool aiTryDropPoint(LEVEL_OBJECT* item, xmathVector* point, LEVEL_OBJECT* carrier);
void aiDroppedItemUpdate(LEVEL_OBJECT* item);

// A scripted straight-line carry of a placed object (its `throwMotion`).
struct CARRY_MOTION {
  void* entry = nullptr;      // the mission entry naming the object
  float direction[3] = {};
  float speed = 0;
  float timeLeft = 0;
  float spin[3] = {};
};
LEVEL_OBJECT* aiCreateThrownObjectLevelObject(void* entry);
void aiStartCarryMotion(void* entry, void* towardsEntry, float speed, float time, float spinX, float spinY, float spinZ);
void aiCarryMotionUpdate(LEVEL_OBJECT* object);

// Targets.
bool aiIsTargetableCharacter(const LEVEL_OBJECT* object, const LEVEL_OBJECT* exclude);
bool aiStateHasFlag16(const LEVEL_OBJECT* object);
LEVEL_OBJECT* aiFindTargetInCone(LEVEL_OBJECT* looker, float range, float coneAngle, int32_t enabled, int32_t spare,
                                 LEVEL_OBJECT* exclude1, LEVEL_OBJECT* exclude2);
float aiConeScore(const xmathMatrix* inverse, const xmathVector* point, float range, float halfAngle);
struct AI_VISIBLE_NOTE {
  LEVEL_OBJECT* object = nullptr;
  uint32_t flag = 0;
};
void aiNoteVisibleObject(LEVEL_OBJECT* object, AI_VISIBLE_NOTE* record);

// Curve followers.
constexpr int32_t AI_CURVE_MAX_NODES = 127;  // the packed count and index hold 7 bits
constexpr uint32_t CF_COUNT_MASK = 0x7F;
constexpr uint32_t CF_INDEX_SHIFT = 7;
constexpr uint32_t CF_BACKWARDS = 1u << 14;
constexpr uint32_t CF_CHANGED = 1u << 15;
constexpr uint32_t CF_FOLLOW_ROOMS = 1u << 16;
constexpr uint32_t CF_ROOM_SHIFT = 17;
constexpr uint32_t CF_ROOM_MASK = 0xFFFu << 17;
constexpr uint32_t CF_COAST = 1u << 29;
constexpr uint32_t CF_COASTING = 1u << 30;
constexpr uint32_t CF_ENDED = 1u << 31;
struct CURVE_FOLLOWER {
  CURVE_NODE* curve = nullptr;
  CURVE_NODE* lastNode = nullptr;
  float length = 0;
  CURVE_NODE* node = nullptr;
  float nodeDistance = 0;
  float t = 0;
  float prevT = 0;
  float rate = 0;
  float distance = 0;
  uint32_t followFlags = 0;
  float position[3] = {};
  float velocity[3] = {};
};
// Checks a curve a follower is to run along: at most 127 nodes, no loop, finite points and
// tangents, positive finite lengths. Null when it is sound, else the fault.
const char* aiCurveCheck(const CURVE_NODE* curve);
// Starts a follower; a curve that fails the check is refused with a logged message, the
// follower stays ended (it never moves) and the answer is false.
bool aiCurveFollowerInit(CURVE_NODE* curve, CURVE_FOLLOWER* follower, float seconds, int32_t backwards,
                         int32_t followRooms, int32_t coast);
void aiCurveFollowerUpdate(CURVE_FOLLOWER* follower);
void aiCurveFollowerSnap(CURVE_FOLLOWER* follower, float fraction);
int32_t aiCurveCountNodes(const CURVE_NODE* curve);
CURVE_NODE* aiCurveGetNode(CURVE_NODE* curve, int32_t index);

// Movers that steer a matrix towards a point.
struct AI_MOVER {
  xmathMatrix matrix;
  float target[3] = {};
  float moveDir[3] = {};
  uint32_t spare0 = 0, spare1 = 0;
  float moveSpeed = 0, moveMaxSpeed = 0, moveAccel = 0;
  uint32_t spare2 = 0;
  float distanceLeft = 0;
  float along = 0;
  xmathQuaternion turnQuat{0, 0, 0, 1};
  float turnSpeed = 0, turnMaxSpeed = 0, turnAccel = 0, turnThird = 0;
  int32_t room = -1;
};
void aiMoverSetTarget(const xmathVector* start, int32_t room, const xmathVector* target, AI_MOVER* mover,
                      float heightOffset);
void aiMoverStepTowardsTarget(SCENE_OBJECT* object, AI_MOVER* mover, const xmathVector* direction, float stepDistance);
void aiMoverTurnTowardsTarget(const xmathVector* position, AI_MOVER* mover);

// Floor picking from a triangle list {count, triangles}: the list the mesh's box gather fills.
using AI_TRIANGLE_LIST = NAVI_TRIANGLE_LIST;
void aiPickFloorTriangleByHeight(LEVEL_OBJECT* object, const AI_TRIANGLE_LIST* list, const xmathVector* point,
                                 int32_t inside, int32_t below);
// Zone boxes: the first of the room's boxes that the object's bone box overlaps (bounds
// inclusive), null when none or when the object's bounds are not valid; the triangles around a
// box (grown by 1.0) gathered into gZoneTriangles.
struct ROOM;
NAVI_ZONE* aiFindRoomZoneAtObject(const LEVEL_OBJECT* object, ROOM* room);
void aiGatherZoneTriangles(const NAVI_ZONE* box, ROOM* room);
extern AI_TRIANGLE_LIST gZoneTriangles;
// The senses view's view cones: the security cameras' and a character's.
void aiDrawViewCone(LEVEL_OBJECT* levelObject);

// The strike targets the hero's search found this frame (read by the HUD's STRIKE prompt).
extern int32_t gStrikeTargetCount;
extern uint32_t gStrikeTargetFront, gStrikeTargetPosSide, gStrikeTargetNegSide;
