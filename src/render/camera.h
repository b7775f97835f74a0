#pragma once
// Render cameras: a view onto one scene from the placement of one scene object. Each frame the
// camera pass turns the object's placement, the projection settings, the shake and the camera
// animation into the matrices the render passes read, in the copy gPrevMatrixBuffer selects.
// A camera also carries its screen fade, its fog, its captions and its security-camera link.
// Shake adds a noise-driven turn about the camera's X and Y axes in three layers (ambient, timed
// and one-shot); camera animations are keyframed camera tracks of an animation that the current
// camera follows relative to the object that plays it.
#include <cstdint>

#include "core/xmath.h"
#include "render/sceneneeds.h"

struct SCENE;
struct SCENE_OBJECT;
struct SHADOW;
struct ANIMATION;

// Camera flags.
constexpr uint32_t CAMERA_ACTIVE = 1u << 0;
constexpr uint32_t CAMERA_ZOOM_FROM_VIEWPORT = 1u << 3;
constexpr uint32_t CAMERA_SQUARE_PIXELS = (1u << 7) | (1u << 8);
constexpr uint32_t CAMERA_IS_SECURITY = 1u << 9;
constexpr uint32_t CAMERA_DYING = (1u << 11) | (1u << 12);
constexpr uint32_t CAMERA_REVERSED = 1u << 13;
constexpr uint32_t CAMERA_NEW = 1u << 17;
constexpr uint32_t CAMERA_UPDATED = 1u << 18;
constexpr uint32_t CAMERA_FOG = (1u << 20) | (1u << 21);
constexpr uint32_t CAMERA_NORMALISE = 1u << 22;

// Fog values: colour red, green, blue (0-255), intensity (0-128), two further values, distance.
enum { FOG_RED, FOG_GREEN, FOG_BLUE, FOG_INTENSITY, FOG_VALUE5, FOG_VALUE6, FOG_DISTANCE, FOG_VALUES };

// Per value of the double-buffer index.
struct CAMERA_FRAME {
  uint32_t words[4] = {};  // the render passes'
  xmathMatrix worldToScreen{};
  xmathMatrix worldToClip{};
  xmathMatrix worldToVolume{};
  xmathMatrix worldToScreenBias{};  // world to screen * translation (0, 0, 20)
  xmathMatrix worldToClipCopy{};
  xmathMatrix worldToVolumeCopy{};
  xmathMatrix screenProjection{};
  xmathMatrix clipProjection{};
  xmathMatrix volumeProjection{};
  xmathMatrix screenMapping{};  // the 512 x 448 viewport at (1792, 1824) of the 4096 space
  xmathMatrix doubleW{};        // identity with m15 = 2
  xmathMatrix further{};
  xmathMatrix nearView{};  // the view with its z translation less 0.15
  float spriteScale[4] = {};
};

// The shake layers.
struct CAMERA_SHAKE {
  uint32_t word = 0;  // bits 15-20 ambient type, 21-26 timed type, 27-31 one-shot type
  float timedTime = 0;
  float oneShotTime = 0;
  float ambientScale = 0, timedScale = 0, oneShotScale = 0;
  float oneShotDistanceFactor = 0;
  NOISE_CHANNEL shared[2];   // x and y of the ambient and timed layers
  NOISE_CHANNEL oneShot[2];  // x and y of the one-shot layer

  uint32_t ambientType() const { return (word >> 15) & 0x3F; }
  uint32_t timedType() const { return (word >> 21) & 0x3F; }
  uint32_t oneShotType() const { return word >> 27; }
  void setAmbientType(uint32_t t) { word = (word & ~(0x3Fu << 15)) | ((t & 0x3F) << 15); }
  void setTimedType(uint32_t t) { word = (word & ~(0x3Fu << 21)) | ((t & 0x3F) << 21); }
  void setOneShotType(uint32_t t) { word = (word & ~(0x1Fu << 27)) | ((t & 0x1F) << 27); }
};

// A camera track of an animation (what playback reads of it): its keys as one bone track (the
// keyframe sampler turns them into a matrix), its length and frame time, the next track of the
// same animation, its check points, whether it is placed relative to the object's placement at
// its start, and how often it was chosen.
struct CAMERA_CHECK_POINT {
  xmathVector point;
  uint32_t word;
};
struct CAMERA_TRACK {
  const uint8_t* trackRecord = nullptr;  // 16 bytes in the bone-track layout
  const uint8_t* keyData = nullptr;      // its keys
  float length = 0;
  float frameTime = 1.0f / 30.0f;
  CAMERA_TRACK* next = nullptr;
  const CAMERA_CHECK_POINT* checkPoints = nullptr;
  uint8_t checkPointCount = 0;
  uint8_t relative = 0;
  uint16_t useCount = 0;
};

constexpr uint32_t CAMERA_TRACK_ACTIVE = 1u << 30;
constexpr uint32_t CAMERA_TRACK_MIRRORED = 1u << 31;
struct CAMERA_ANIM_TRACK {
  float speed = 0;
  CAMERA_TRACK* track = nullptr;
  SCENE_OBJECT* object = nullptr;
  uint32_t flags = 0;
  int32_t instance = 0;
  xmathQuaternion originRotation{0, 0, 0, 1};
  xmathVector originPosition{0, 0, 0};
};

struct CAMERA {
  CAMERA_FRAME frame[2];
  xmathMatrix placement[2];
  xmathMatrix view[2];
  xmathMatrix clipProjection[2]{};
  xmathMatrix volumeProjection[2]{};
  xmathMatrix screenProjection[2]{};
  xmathMatrix screenToWorld[2]{};
  float nearDistance = 0.15f;
  float farDistance = 2000.0f;
  float depthScale = 262144.0f;
  uint8_t viewBit = 0;
  uint8_t visibleIndex = 0;
  int8_t attachBone = -1;
  uint8_t projectionShift = 9;
  uint32_t flags = CAMERA_ACTIVE | (1u << 1) | CAMERA_NEW;
  int32_t viewportX = 2048, viewportY = 2048;
  int32_t viewportWidth = 512, viewportHeight = 448;
  float zoom = 1.0f;
  int32_t border = 0;     // letterbox size in pixels, both bars together, eased by the director cameras
  float fieldOfView = 0;  // degrees; set through cameraSetFieldOfView
  float focalCotangent = 1.0f;
  CAMERA_SHAKE shake;
  uint32_t subLists[2][2] = {};
  uint32_t lastUpdateFrame = 0;
  CAMERA* next = nullptr;
  CAMERA* prev = nullptr;
  SCENE* scene = nullptr;
  SCENE_OBJECT* object = nullptr;
  CAMERA* securityCamera = nullptr;
  SHADOW* shadow = nullptr;  // the effective shadow projector
  float shadowFade = 0;      // its blend
  xmathMatrix shadowView{};  // the projector's view, set up by the shadow code
  int32_t screenEffect = 0;
  FRUSTUM_PLANES frustum;
  FRUSTUM_PLANES frustumWithNear;
  CAMERA_ANIM_TRACK anim[2];  // the playing and the queued camera animation
  float animTime = 0;
  float fogCurrent[FOG_VALUES] = {64, 64, 64, 0, 1, 0, 70};
  float fogTarget[FOG_VALUES] = {64, 64, 64, 0, 1, 0, 70};
  float fogStart[FOG_VALUES] = {64, 64, 64, 0, 1, 0, 70};
  float fogBlend = 1.0f;
  int16_t portalCount = 0;
  PORTAL* portals[30] = {};
  float fadeLevel = 0;
  float fadeRate = 1.0f;
  int32_t fadeDirection = 1;
  uint32_t fadeColour = 0;  // red, green, blue from the low byte; black unless a script chose one
  char captions[3][100] = {};
  int32_t captionCount = 0;
  float captionStart = 0, captionEnd = 0;
  float captionFade = 0;

  CAMERA();
};

extern CAMERA* gCurrentCamera;
extern CAMERA* gHudCamera;

CAMERA* cameraCreate(SCENE_OBJECT* object);
CAMERA* cameraDestroy(CAMERA* camera);
void cameraFree(CAMERA* camera);
void cameraMoveToBack(CAMERA* camera);
void cameraMoveToFront(CAMERA* camera);
void cameraUpdate(CAMERA* camera, float dt);
void cameraSetViewportOffset(CAMERA* camera, int32_t x, int32_t y);
// An empty or negative size (from data) is logged and refused; the old size stays.
void cameraSetViewportSize(CAMERA* camera, int32_t width, int32_t height);
void cameraSetFieldOfView(CAMERA* camera, float degrees);
void cameraSetFieldOfViewCotangent(CAMERA* camera, float cotangent);
float cameraGetFieldOfView(const CAMERA* camera);
const xmathVector* cameraGetPosition(const CAMERA* camera);
const xmathMatrix* cameraGetAttachMatrix(const CAMERA* camera, uint32_t buffer);
float cameraFacingCosine(const xmathMatrix placement[2], const CAMERA* camera);
void cameraFadeIn(CAMERA* camera, float time);
void cameraFadeOut(CAMERA* camera, float time);
void cameraSetCaptions(CAMERA* camera, const char* line1, const char* line2, const char* line3, float duration,
                       float fade);
void cameraSetFog(CAMERA* camera, float distance, const float colour[4], float value6, float value5,
                  int32_t immediate);
void cameraUpdateFog(CAMERA* camera);
void cameraEnableFog(CAMERA* camera);
void cameraEnableFogAlt(CAMERA* camera);
void cameraDisableFog(CAMERA* camera);
void cameraSetSecurityCamera(CAMERA* view, CAMERA* security);
int32_t cameraCalculateNumTpages(int32_t width, int32_t height, int32_t format1, int32_t format2);
// The screen, clip and volume projections (perspective, or parallel with the flag).
void cameraBuildProjections(xmathMatrix* screen, xmathMatrix* clip, xmathMatrix* volume, float f, float sx,
                            float sy, float cx, float cy, float depthScale, float nearDistance, float farDistance,
                            float guardWidth, float guardHeight, int32_t parallel);

// Script-driven settings of the current camera: the mode parameters (kept nowhere), the fog's
// distance and intensity, its colour and intensity (the second pair is not kept), and a fade to
// or from a colour (mode 0 out, else in). A plain cameraFadeOut fades to black again.
void cameraSetModeParams(CAMERA* camera, const float values[8]);
void cameraSetFogValues(CAMERA* camera, float distance, float intensity);
void cameraSetFogColours(CAMERA* camera, float intensity, float second, const uint8_t colours[6]);
void cameraFadeToColour(CAMERA* camera, int32_t r, int32_t g, int32_t b, float time, int32_t mode);

// ---- shake ----
void cameraShake(CAMERA* camera, const xmathVector* source, float scale, uint32_t type);
void cameraSetLoopingShake(CAMERA* camera, float scale, uint32_t type);
void cameraSetAmbientShake(CAMERA* camera, float scale, uint32_t type);
void cameraShakePreset(float* duration, NOISE_CHANNEL channels[2], uint32_t type);
void cameraShakeRotation(CAMERA* camera, xmathQuaternion* q, float dt);

// ---- camera animations ----
struct CAMERA_ANIM_SNAPSHOT {
  int32_t flag = 0;
  float time = 0;
  xmathQuaternion rotation{0, 0, 0, 1};
  xmathVector position{0, 0, 0};
};
extern CAMERA_ANIM_SNAPSHOT gCameraAnimSnapshot;
extern int32_t gCameraAnimNumber;  // -1 smart choice, -2 none, n >= 0 the n-th track
extern int32_t gCameraZoneHold;
extern CAMERA_TRACK* gCameraZoneCurrent;
struct CAMERA_ZONE_ORIGIN {
  xmathMatrix matrix;
  int32_t room;
};
extern CAMERA_ZONE_ORIGIN gCameraZoneOrigin;
extern float gAnimDefaultSpeed;

void cameraStartAnimation(CAMERA* camera, float speed, CAMERA_TRACK* track, int32_t instance, int32_t mirrored,
                          SCENE_OBJECT* object);
void cameraPromoteQueuedAnimation(CAMERA* camera);
void cameraEvaluateAnimation(CAMERA_ANIM_TRACK* record, float time, xmathMatrix* out);
void cameraStopAnimations(CAMERA* camera);
void cameraStopAnimationsOfObject(CAMERA* camera, const SCENE_OBJECT* object);
int32_t cameraIsAnimating(const CAMERA* camera);
int32_t cameraSetTrackSpeedIfInstance(CAMERA_ANIM_TRACK* track, int32_t instance, float speed);
int32_t cameraSetAnimationSpeedForInstance(int32_t instance, float speed);
int32_t cameraSnapshotAnimObjectMatrix(const SCENE_OBJECT* object);
// The animation's camera tracks: a list the animation's native record holds.
CAMERA_TRACK* cameraChooseAnimation(SCENE_OBJECT* object, ANIMATION* animation);
int32_t cameraAnimPathClear(const xmathMatrix* objectMatrix, int32_t room, const CAMERA_TRACK* track);
void cameraAnimBounds(const CAMERA_TRACK* track, xmathVector* min, xmathVector* max);
