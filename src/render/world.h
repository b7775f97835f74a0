#pragma once
// The world: scenes, the per-frame passes and the reaping of destroyed things.
#include <cstdint>

struct SCENE_OBJECT;
struct CAMERA;
struct LIGHT;
struct SHADOW;

struct SCENE {
  float lightAmbient[3] = {0, 0, 0};
  uint32_t flags = 1;
  SCENE_OBJECT* objects = nullptr;  // head of the scene's object list (next / prev links)
  int32_t objectCount = 0;
  CAMERA* cameras = nullptr;
  LIGHT* lights = nullptr;
  LIGHT* lights2 = nullptr;
  SHADOW* shadows = nullptr;
  float flash = 0;
  uint32_t flashParameters[3] = {};
  float flashDuration = 0;
  float flashRemaining = 0;
  uint16_t flashArgument = 0;
  SCENE* next = nullptr;  // links of the scene list
  SCENE* prev = nullptr;
  int32_t (*callback)(SCENE* scene, uint32_t event, uint32_t argument) = nullptr;
  void* userData = nullptr;
  float worldAmbient[3] = {1, 1, 1};
};
// The scene list, most recently moved to the front first: the order of update, of camera
// numbering and of drawing.
extern SCENE* gSceneList;

// Scene flags. The group bits come in pairs for the two-stage deletion: the first says that
// something of the group was marked during this frame, the second that it was marked before the
// previous reap.
constexpr uint32_t SCENE_DYING = 0x0002;
constexpr uint32_t SCENE_DEAD = 0x0004;
constexpr uint32_t SCENE_GROUP_SCENES = 0x0008;
constexpr uint32_t SCENE_GROUP_SCENES_LAST = 0x0010;
constexpr uint32_t SCENE_GROUP_OBJECTS = 0x0020;
constexpr uint32_t SCENE_GROUP_OBJECTS_LAST = 0x0040;
constexpr uint32_t SCENE_GROUP_LIGHTS = 0x0080;
constexpr uint32_t SCENE_GROUP_LIGHTS_LAST = 0x0100;
constexpr uint32_t SCENE_GROUP_CAMERAS = 0x0200;
constexpr uint32_t SCENE_GROUP_CAMERAS_LAST = 0x0400;
constexpr uint32_t SCENE_LIGHTING_CHANGED = 0x2000;
constexpr uint32_t SCENE_HAS_OVERLAY = 0x8000;

// Scene callback events; the answer 0 to a creation or a frame event destroys the scene.
enum : uint32_t { SCENE_EVENT_CREATE = 0, SCENE_EVENT_FRAME = 1, SCENE_EVENT_DESTROY = 2 };
using SCENE_CALLBACK = int32_t (*)(SCENE* scene, uint32_t event, uint32_t argument);

void worldInit();
void worldLoadSharedBundles();
void worldUpdateObjects(float frameTime);
void worldUpdateWornObjects();
void worldUpdateCameras(float frameTime);
void worldBeginFrame();
// Closes the render list recorded in the previous pass and, when that pass was drawn, runs it.
void worldSubmitFrame(int32_t previousPassDrawn);
void worldDraw();
void worldReapDestroyed();
extern uint32_t gWorldRecordedFlags;
// The cameras drawn this frame, rebuilt by the camera pass; each one's bit is 1 << its index.
extern CAMERA* gVisibleCameras[8];
extern int32_t gVisibleCameraCount;
// The inspector's "TRC Visible Screen area": draws the safe-area frame over the frame.
extern float gTrcVisibleScreenArea;  // not 0: on
// Set by the front end's dossier, wardrobe and challenge screens while they are shown.
extern uint8_t gFrontEndOverlayOff;
// The height of the 512-wide virtual screen (448).
extern int32_t gScreenHeight;

SCENE* worldCreateScene(SCENE_CALLBACK callback);
void worldMoveSceneToBack(SCENE* scene);
void worldMoveSceneToFront(SCENE* scene);
// Marks the scene and everything in it dying; returns the next scene.
SCENE* worldDestroyScene(SCENE* scene);
// The reap's last step for a scene: unlinks and frees it; returns the next scene.
SCENE* worldFreeScene(SCENE* scene);
// The per-camera start of a world render pass: clip matrices, shadow casting, set-up and clear.
void worldBeginCamera(CAMERA* camera);
// The clear a camera's pass starts with: flag 0x2 colour, depth and stencil (7), else flag 0x4
// depth and stencil (6), else none (false). Opaque black, or the camera's fog colour when it
// fogs and fogging is permitted.
bool worldCameraClear(const CAMERA* camera, uint32_t* flags, uint32_t* colour);

// Runs fn(a, b) at the reap pass `frames` passes later (30 slots; a delay below 1 runs at the
// next reap).
using WORLD_SCHEDULED_FN = void (*)(uint32_t a, uint32_t b);
constexpr int32_t WORLD_SCHEDULE_SLOTS = 30;
void worldScheduleCall(WORLD_SCHEDULED_FN fn, uint32_t a, uint32_t b, int32_t frames);
extern int32_t gScheduleCount;
// Whether the renderer has finished with the world's data: always, as nothing renders beside
// the main thread.
int32_t worldIsRenderIdle();
struct PORTAL;
int32_t worldTestPortalVisible(const PORTAL* portal, const CAMERA* camera);

// The frustum clip-matrix stack (four deep) and the sphere test against its top: 0 outside or
// behind the eye, 1 inside, 2 cutting a side, 3 reaching behind the eye.
struct xmathMatrix;
constexpr int32_t WORLD_CLIP_STACK_DEPTH = 4;
void worldPushFrustrumClipMatrices(const xmathMatrix* view, const xmathMatrix* m1, const xmathMatrix* m2,
                                   const xmathMatrix* m3);
void worldPopFrustrumClipMatrices();
extern int32_t gFrustrumClipDepth;
struct WORLD_SPHERE {
  float x, y, z, r;
};
int32_t worldTestSphere(const WORLD_SPHERE* sphere, const xmathMatrix* matrix, float* depthOut, float scale);

// What the world calls of the game flow, the level objects and the effects, which the game
// installs at start-up. Until a hook is installed its call does the plain thing named beside it.
struct LEVEL_OBJECT;
struct WORLD_GAME_HOOKS {
  SCENE* (*gameScene)();                           // none: there is no game scene
  void (*particlemgr_clear_scene)(SCENE* scene);   // none: nothing to kill
  void (*effectsDrawSceneFlash)(const uint32_t parameters[3], float strength, float fraction,
                                uint16_t argument);  // none: no flash drawn
  // The fourth flag word of a level object (none: 0, and writes go nowhere).
  uint32_t (*levelObjectFlags4)(LEVEL_OBJECT* levelObject);
  void (*levelObjectSetFlags4)(LEVEL_OBJECT* levelObject, uint32_t flags);
};
void worldSetGameHooks(const WORLD_GAME_HOOKS& hooks);
const WORLD_GAME_HOOKS& worldGameHooks();

// The current camera's placement that the camera pass wrote last (the copy of gPrevMatrixBuffer;
// 16 floats, row vectors, the camera's position in the last row), or null when there is no
// current camera: where the sound listener's ears are (the listener inverts it).
const float* snd_camera_prev_matrix();

// ---- scenes and the cameras of a frame (what the game flow uses) ----
