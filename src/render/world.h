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
// The scene list, most recently moved to the front first.
extern SCENE* gSceneList;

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

// The current camera's view matrix of the previous frame (16 floats, row vectors, translation
// in the last row), or null when there is no current camera: the sound listener's ear.
const float* snd_camera_prev_matrix();

// ---- scenes and the cameras of a frame (what the game flow uses) ----
SCENE* worldCreateScene(int32_t (*callback)(SCENE* scene, uint32_t event, uint32_t argument));
void worldMoveSceneToFront(SCENE* scene);
void worldMoveSceneToBack(SCENE* scene);
// Marks a scene dying; returns the next scene of the list.
SCENE* worldDestroyScene(SCENE* scene);
int32_t worldIsRenderIdle();
// The frame's camera-matrix pointer: this frame's copy of the camera's matrix.
void worldSetFrameCameraMatrix(CAMERA* camera);
