#pragma once
// The game camera: the one camera that shows play. It follows the hero (or any scene object it
// is told to follow) from behind, frames fights, hands the view to fixed and directed cameras
// and back, and can be overridden for a frame by a function the game layer installs. One record
// exists per level, made by the handler of the camera's own scene object when the player is
// created and freed with it; gGameCamera is null while there is none, and every operation then
// does nothing and answers 0 (or the angle it was given).
#include <cstdint>

#include "ai/harek.h"
#include "core/xmath.h"

struct CAMERA;
struct CAMERA_ANIM_TRACK;
struct SCENE_OBJECT;
struct LEVEL_OBJECT;
struct INSPECTOR_MENU;

// The hero's control record as the camera keeps it (filled each frame from the hero's own).
struct CAMERA_CONTROL_INFO {
  float firstWord = 0;   // cleared by the hero while the second exceeds 0.1
  float secondWord = 0;
  float stickTime = 0;   // seconds with the left stick deflected (cleared while idle > 0.3333)
  float idleTime = 0;    // seconds with it centred
  float steering = 0;    // steering angle
  float facingDifference = 0;
  float stickSize = 0;   // stick length times 0.12820512
  float rule2Timer[2] = {};  // the camera's own: stick time and first word forced to 0 while they run
  uint32_t flags = 0;
};
// Control flag bits.
constexpr uint32_t CCI_VALID = 1u << 12;
constexpr uint32_t CCI_STRAFE = 1u << 13;
constexpr uint32_t CCI_STANCES = (1u << 14) | (1u << 15) | (1u << 16);
constexpr uint32_t CCI_HERO_BIT = 1u << 17;
constexpr uint32_t CCI_NO_STICK_BEFORE = 1u << 18;
constexpr uint32_t CCI_NO_STICK = 1u << 19;
constexpr uint32_t CCI_TOWARD_FLAT = 1u << 22;
constexpr uint32_t CCI_AWAY_FLAT = 1u << 23;
constexpr uint32_t CCI_TOWARD = 1u << 24;
constexpr uint32_t CCI_SECOND_WORD = 1u << 28;
constexpr uint32_t CCI_IDLE = 1u << 29;
constexpr uint32_t CCI_NO_DIRECTION = 1u << 30;
constexpr uint32_t CCI_GLOBAL = 1u << 31;

// The hero's record turned into the camera's (the camera's own two timers are kept).
void gameCamControlFromHero(const HAREK_CAMERA_INPUT* hero, CAMERA_CONTROL_INFO* out);

// A placed view handed to the camera, kept by pointer.
struct FIXED_CAMERA {
  xmathMatrix* matrix = nullptr;
  uint32_t roomWord = 0;          // the placement's room word: room id (low 16 bits), options (16-22)
  uint32_t track = 0;             // nonzero: turn to look at the focus
  uint32_t spare = 0;
  uint32_t travel = 0;            // nonzero: travel there instead of cutting
  uint32_t keepView = 0;          // zero: on release, snap back behind the followed object
  uint32_t aimFromFinal = 0;
  uint32_t direct = 0;
};

// A dynamics set: heading and elevation (maximum speed, acceleration, deceleration) and
// orientation (maximum speed, acceleration), per tick.
struct GAME_CAMERA_DYNAMICS {
  float headingMax, headingAccel, headingDecel;
  float elevationMax, elevationAccel, elevationDecel;
  float orientMax, orientAccel;
};

// Mode flag bits.
constexpr uint32_t GCM_STANCE = 1u << 15;       // set at creation and on each fight-stance entry; nothing reads it
constexpr uint32_t GCM_HOLD_FRAME = 1u << 20;   // the frame was taken by hold-and-restore (every snap too)
constexpr uint32_t GCM_RESET = 1u << 21;        // reset behind the hero requested
constexpr uint32_t GCM_TURN_POSITIVE = 1u << 22;
constexpr uint32_t GCM_PASSED = 1u << 23;       // the held heading has been passed
constexpr uint32_t GCM_STICK_HOLD = 1u << 24;   // stick hold after the reset button
constexpr uint32_t GCM_HIDDEN = 1u << 25;
constexpr uint32_t GCM_BLOCKED = 1u << 26;
constexpr uint32_t GCM_RULE_ANGLES = 1u << 27;
constexpr uint32_t GCM_HELD_ANGLES = 1u << 28;
constexpr uint32_t GCM_RULE_CLEARED = 1u << 29;
constexpr uint32_t GCM_SWING_BACK = 1u << 30;   // the hold with rule 7
constexpr uint32_t GCM_SWING_START = 1u << 31;  // the hold with rule 6 requested
// Snap request bits.
constexpr uint32_t GCS_PENDING = 1u << 0;
constexpr uint32_t GCS_LOOK_AT = 1u << 1;
constexpr uint32_t GCS_FOV = 1u << 2;
constexpr uint32_t GCS_CUT = 1u << 3;

// Fixed flag bits (the low 23 bits hold the record's room word).
constexpr uint32_t GCF_ROOM_WORD = 0x7FFFFFu;
constexpr uint32_t GCF_CUT = 1u << 23;
constexpr uint32_t GCF_SNAP_BACK = 1u << 24;  // snap behind the followed object on release
constexpr uint32_t GCF_TRACK = 1u << 25;
constexpr uint32_t GCF_NEW = 1u << 26;        // the route is still to be built
constexpr uint32_t GCF_PORTAL = 1u << 27;     // the route goes through a portal
constexpr uint32_t GCF_AIM_FINAL = 1u << 28;
constexpr uint32_t GCF_DIRECT = 1u << 29;
constexpr uint32_t GCF_GLOBAL = 1u << 30;     // the directed cameras' global option
constexpr uint32_t GCF_ARRIVED = 1u << 31;

struct GAME_CAMERA {
  struct Objects {
    SCENE_OBJECT* followed = nullptr;  // null: the camera does not move
    CAMERA* camera = nullptr;
    SCENE_OBJECT* renderObject = nullptr;  // the scene object the render camera is placed by
  } objects;
  struct LookAround {
    float headLookHeading = 0, headLookElevation = 0;
    float headingLimit = 0, elevationLimit = 0;
    uint32_t stateWord = 0;  // bits 18-20 the look-around state, top byte the look-at bone index
    uint32_t state() const { return (stateWord >> 18) & 7; }
    void setState(uint32_t s) { stateWord = (stateWord & ~(7u << 18)) | ((s & 7) << 18); }
  } look;
  struct Orientation {
    xmathQuaternion followed{0, 0, 0, 1}, followedPrevious{0, 0, 0, 1};
    xmathQuaternion current{0, 0, 0, 1}, previous{0, 0, 0, 1};
    xmathQuaternion step{0, 0, 0, 1};
  } orient;
  struct Motion {
    xmathVector position{}, previousPosition{};
    xmathVector previousLookAt{}, lookAt{};
    xmathVector velocity{}, lookAtVelocity{};
    float speed = 0, lookAtSpeed = 0;
    float previousElevation = 0, elevation = 0, previousHeading = 0, heading = 0;
    float distance = 0;
    xmathVector direction{};  // unit, from the look-at point to the camera
    float directionLength = 0;
  } motion;
  struct Framing {
    float pitchInput = 0, yawInput = 0;
    float stickHoldTimer = 0, snapTimer = 0;
    float targetHeading = 0, targetElevation = 0;
    int32_t rule = 0;
    float orientEaseTimer = 0;
    float freeDistance = 0;
    float hiddenTime = 0;
    float heldHeading = 0, heldElevation = 0;
    float lookDistance = 0;
    int32_t rule2Flag = 0;
    uint32_t rule2Word = 0;
    uint32_t modeFlags = 0, viewFlags = 0;  // view flags bit 0: close view
    float ruleHoldTimer = 0;
    float headingBehind = 0;
    float runAtCameraTime = 0;
    CAMERA_CONTROL_INFO control;
    HAREK_CAMERA_INPUT hero{};  // what the hero fills; turned into control
  } framing;
  struct Focus {
    float turnSpeed = 0;
    xmathVector tracked{}, sightBase{}, sightMid{}, target{}, velocity{};
    int16_t focusRoom = -1, cameraRoom = -1;
    int16_t sightRooms[3] = {-1, -1, -1};  // the rooms of the sight line's base, mid and focus points
    const xmathVector* visible = nullptr;  // the point that must stay visible
    uint16_t flags = 0;                    // bit 10 stands on the floor, bit 12 fight line blocked
  } focus;
  struct FieldOfView {
    float speed = 0, target = 0;  // degrees
  } fov;
  struct Fight {
    uint32_t modeWord = 0;  // bit 25 focus present, bits 17-24 its look-at bone
    SCENE_OBJECT* focus = nullptr;
    SCENE_OBJECT* secondary = nullptr;
    float lastRequest[2] = {};
    float railHeadingSpeed = 0, railElevationSpeed = 0, railHeading = 0, railElevation = 0;
    float targetHeading = 0, targetElevation = 0;
    float freeDistance = 0;
    uint32_t doorway = 0;
    float halfWidth = 0;
    xmathVector lastFocusPoint{};
  } fight;
  struct Snap {
    xmathQuaternion orientation{0, 0, 0, 1};
    xmathVector position{};
    float fov = 0;  // degrees
    int16_t room = -1;
    uint32_t flags = 0;  // GCS_*
  } snap;
  struct Result {
    float heading = 0, stickAngle = 0, distance = 0;
  } result;
  struct Fixed {
    const xmathMatrix* matrix = nullptr;
    FIXED_CAMERA* record = nullptr;
    xmathQuaternion orientation{0, 0, 0, 1};
    uint32_t flags = 0;
    xmathVector routePoint[3]{};
    float visibleTime[3] = {};
    int32_t routeCount = 0, routeTarget = 0;
  } fixed;
  struct Route {
    uint32_t state = 0;  // wall-avoidance working state
    uint32_t holdRestore = 0;
    uint32_t fixedHold = 0;
    float fixedHoldTimer = 0;
    float idealDistance = 0;
    float headingSpeed = 0, elevationSpeed = 0, distanceSpeed = 0;
  } route;
};

extern GAME_CAMERA* gGameCamera;
extern xmathMatrix* gCameraMatrix;  // the game camera's placement matrix
extern float gCameraFocalAngle;     // the field of view the follow and fight modes aim for

// The tweak values ("Camera" menu). Switches are u32 0 or 1.
struct GAME_CAMERA_TWEAKS {
  uint32_t runAtScreenReset = 0;
  float runAtScreenResetTime = 2.0f;
  uint32_t directControl = 0;
  uint32_t directInterior = 0;
  uint32_t lockDirect = 0;
  uint32_t stopHeroInDirect = 0;
  float radius = 0.15f;
  int32_t room = 0;
  uint32_t ellipticCollision = 0;
  uint32_t useFixedCameras = 1;
  uint32_t fightPriority = 0;
  float speedScale = 1.0f;
  float defaultElevation = 0.1745329f;
  float idealDistance = 3.5f;
  float minimumDistance = 1.0f;
  float lookDistance = 0.75f;
  uint32_t orientFromFinal = 0;
  float orientMax = 0.06f, orientAccel = 0.006f;
  float focusMax = 0.3f, focusAccel = 0.5f;
  float zMax = 0.2f, zAccel = 0.04f, zDecel = 0.04f;
  float aroundMax = 0.0f, aroundAccel = 0.0004f, aroundDecel = 10000000.0f;
  float lookAroundMax = 0.0462f, lookAroundAccel = 0.002f;
  uint32_t noZDynamics = 0, noOrientDynamics = 0;
  float fovMaxVel = 286.4789f, fovAccel = 572.9578f;
  uint32_t zOverRoute = 0, directPaths = 1, velocityCost = 1;
  float closeCost = 5.0f, awayCost = 0.0f;
  int32_t hookOffset = 0;
  uint32_t changeHook = 0;
  float fightMinElevation = -0.3f, fightMaxElevation = 0.6f, fightElevationSpeed = 0.5f;
  float minFightFrame = 3.0f, maxFightFrame = 10.0f;
  float fightSpinSpeed = 0.03f, noReswitchTime = 0.5f;
  uint32_t minimiseRoll = 1;
  float routeProgressTime = 0.1f;
  uint32_t frameBothCharacters = 0;
};
extern GAME_CAMERA_TWEAKS gGameCamTweaks;
constexpr float GAME_CAMERA_DEFAULT_ELEVATION = 0.1745329f;

// ---- the record ----
// The handler of the camera's scene object: stage 0 makes the record, 2 frees it; 1 for stages
// 0-2, else 0.
int32_t gameCamCreateOrDestroy(SCENE_OBJECT* object, uint32_t stage);
// The character creation's step: the camera's scene object in the scene, its handler run.
void gameCamCreate(struct SCENE* scene);
// The mission unload's step: the camera's scene object and record go.
void gameCamDestroy();
void gameCamInitRecord(GAME_CAMERA* camera);
void gameCamBuildTweakMenu(INSPECTOR_MENU* menu);
// The scene object is going: the camera forgets it (the followed object falls back to the player's).
void gameCamForgetSceneObject(SCENE_OBJECT* object);

// ---- per frame ----
void gameCamUpdate(float dt);
void gameCamFollow(SCENE_OBJECT* cameraObject, SCENE_OBJECT* focus, GAME_CAMERA* camera, float dt);
float gameCamIdealDistance();
void gameCamFocusPoint(const SCENE_OBJECT* object, int32_t fight, xmathVector* out);
void gameCamElevationAndHeading(const GAME_CAMERA* camera, const xmathVector* from, const xmathVector* to,
                                float* elevation, float* heading);
float gameCamSelectDynamics(GAME_CAMERA* camera, float factor, int32_t rule, GAME_CAMERA_DYNAMICS* out);
// The hero's distance class: 0 and 1 set the close-view bit, 2 clears it, 3 leaves it; any other
// value is a failed check that leaves it.
void gameCamApplyDistanceClass(GAME_CAMERA* camera, int32_t distanceClass);
void gameCamAttachToObject(GAME_CAMERA* camera, SCENE_OBJECT* object);

// ---- public operations ----
void gameCamFollowObject(SCENE_OBJECT* object);
SCENE_OBJECT* gameCamSnapToObject(SCENE_OBJECT* object);
void gameCamSetFollowedObject(SCENE_OBJECT* object);
SCENE_OBJECT* gameCamGetFollowedObject();
SCENE_OBJECT* gameCamGetRenderObject();
void gameCamSetRenderObject(SCENE_OBJECT* object);
using GameCamOverride = void (*)(CAMERA* camera);
GameCamOverride gameCamSetOverride(GameCamOverride function);
GameCamOverride gameCamClearOverride();
GameCamOverride gameCamGetOverride();
int32_t gameCamResnapPending();
void gameCamSetFightFocus(SCENE_OBJECT* object);
SCENE_OBJECT* gameCamGetFightFocus();
int32_t gameCamHasFightFocus();
void gameCamSetSecondaryFocus(LEVEL_OBJECT* object);
void gameCamReleaseDistantFightFocus(LEVEL_OBJECT* character);
void gameCamSetFocusReleaseMode(int32_t mode);
int32_t gameCamGetFocusReleaseMode();
void gameCamSetMaxFightFrame(float distance);
void gameCamResetMaxFightFrame();
float gameCamGetMaxFightFrame();  // the override or "Max Fight Frame"
void gameCamSetFocalLength(float focalLength);
void gameCamSetFieldOfView(float degrees);
void gameCamSetDirectedFocalLength(float focalLength);
float gameCamGetProjectionScale();
float gameCamStickAngleToTurn(float angle, int32_t flag);
float gameCamGetMoveSpeed();
float gameCamGetTurnSpeed();
const xmathMatrix* gameCamGetViewMatrix(int32_t* room);
int32_t gameCamIsInHeadLook();
int32_t gameCamIsHeadLookActive();
void gameCamSaveView();
void gameCamOnCameraAnimationEnd(CAMERA* camera, CAMERA_ANIM_TRACK* track);
void gameCamReplaceSceneObject(SCENE_OBJECT* oldObject, SCENE_OBJECT* newObject);

// ---- the fixed-view hold (a short hold of the hero's direction after a cut or a reset) ----
void gameCamStartFixedHold(GAME_CAMERA* camera);
void gameCamFixedHoldCheck(GAME_CAMERA* camera, float dt);

// ---- the modes and tests of the other camera modules ----
void gameCamFight(SCENE_OBJECT* cameraObject, GAME_CAMERA* camera, float dt);
// A fighter's focus point: at his position, 1.5 times his model's size above his floor (above his
// own height without a level object, or with scene-object flag bit 31).
void gameCamFightFocusPoint(const SCENE_OBJECT* object, xmathVector* out);
// Whether both fighters see the target from their ground points (up, then across): 1 clear,
// -1 a vertical leg stopped, 0 a horizontal leg stopped; the point to keep visible and its room.
int32_t gameCamFightSightTest(GAME_CAMERA* camera, const xmathVector* target, xmathVector* point, int16_t* room);
// The targetable characters in an attacking state within 5.0 m of the object.
int32_t gameCamCountAttackers(SCENE_OBJECT* object);
void gameCamFixed(SCENE_OBJECT* cameraObject, GAME_CAMERA* camera, float dt);
// The right stick's look-around, once a follow frame: answers whether the view is a close one.
int32_t gameCamLookAround(GAME_CAMERA* camera);
// Ends a head turn the camera started (every snap, a new fight focus).
void gameCamReleaseHeadLook(GAME_CAMERA* camera);
// The followed character's head turn towards an object, started and ended by the camera (the
// hero's glances at placed objects): only while the camera follows him and he is not looking
// about; the end only of a turn the camera started.
void gameCamLookAtObject(LEVEL_OBJECT* character, LEVEL_OBJECT* target);
void gameCamEndLookAtObject();
// The same as the hero's code calls them, with the looker.
void gameCamHeadLookAt(LEVEL_OBJECT* looker, LEVEL_OBJECT* target);
void gameCamHeadLookRelease(LEVEL_OBJECT* looker);
int32_t gameCamSweep(int16_t* room, const xmathVector* from, xmathVector* to);
// A probe outward from the focus in a direction (elevation, heading) to the distance: against
// the rooms (testRooms) and, in object mode 1, the camera targets; the free distances from the
// focus target, the room hit's normal (zero when clear), the offset and end point, the end's room
// and the hit object's room, and the object hit (null for none).
void gameCamProbe(float distance, float elevation, float heading, xmathVector* normal, xmathVector* offset,
                  xmathVector* end, int32_t* room, int32_t* objectRoom, int32_t testRooms, int32_t objectMode,
                  float* roomFree, float* objectFree, LEVEL_OBJECT** hitObject);
uint32_t gameCamWallTest(GAME_CAMERA* camera, int32_t* rule, float* desiredDistance, xmathVector* stopPosition,
                         xmathVector* idealPosition);
void camrouteReset(GAME_CAMERA* camera);
void gameCamSetCloseUpMode(LEVEL_OBJECT* character, int32_t on);
// A fixed camera takes the view (by a cut, or travelling there through at most one portal) until
// it is released; both do nothing while "Use Fixed Cameras" is off. A record whose room word names
// no built room is logged and not set. The release always ends the current one.
void gameCamSetFixedCamera(FIXED_CAMERA* record);
void gameCamReleaseFixedCamera(FIXED_CAMERA* record);

// ---- the directed camera (the camera zones' views): the module's own matrix, its room word
// and its FIXED_CAMERA, handed to the fixed mode ----
struct DIRECTED_CAMERA {
  xmathMatrix matrix{};
  uint32_t roomWord = 0;  // follows the matrix, as the fixed mode reads it
  FIXED_CAMERA record;
  uint32_t globalOption = 0;
};
const DIRECTED_CAMERA& gameCamGetDirectedCamera();
// The spare word holds the focal length the caller chose.
void gameCamSetDirectedCamera(const xmathMatrix* matrix, uint32_t roomWord, uint32_t track, float spare,
                              uint32_t travel, uint32_t keepView, uint32_t aimFromFinal, uint32_t direct,
                              uint32_t globalOption);
void gameCamSetDirectedCameraRotation(const xmathMatrix* matrix);
void gameCamSetDirectedCameraPosition(const xmathVector* point);
void gameCamReleaseDirectedCamera();
