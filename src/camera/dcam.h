#pragma once
// Director cameras: scripted shots that take the view from the game camera. A shot stands at a
// placed object or a caller's matrix, or travels along a camera curve of the mission; it looks
// at a target or follows the curve's own orientations, and after its duration hands the view
// back. Requests made while a shot runs wait in a ring of 15 and start one after another. A shot
// owns eases of the field of view, the game's time scale and a roll, a fade at its start and one
// at its end with a hold, the letterbox border and the HUD indicator. Main thread only.
//
// Requests name mission data by address inside the loaded block (a MISSION_OBJECT, a named
// entry whose word at offset 8 is one, a camera curve); every read goes through the block's
// checked accessors, so a request naming nothing sensible is refused, never followed.
#include <cstdint>

#include "core/xmath.h"
#include "psys/misceffects.h"  // SCREEN_FADE

struct CAMERA;
struct SCENE_OBJECT;

// The camera curves of the mission (204-byte records of its director-camera table): a name, one
// Hermite segment (start, start tangent, end tangent, end, the tangents stored at a tenth), the
// node count, the orientations at its two ends, its length in metres (measured at mission
// start), the next curve of its chain and its room id.
namespace dcam_curve {
constexpr uint32_t NAME = 0;          // char*
constexpr uint32_t POINTS = 4;        // 12 x f32
constexpr uint32_t NODE_COUNT = 52;   // i32
constexpr uint32_t START_ORIENT = 56; // xmathMatrix
constexpr uint32_t END_ORIENT = 120;  // xmathMatrix
constexpr uint32_t LENGTH = 184;      // f32
constexpr uint32_t NEXT = 188;        // MISSION_CURVE*
constexpr uint32_t ROOM = 192;        // i16
constexpr uint32_t SIZE = 204;
}  // namespace dcam_curve

using DcamCallback = void (*)();

// An eased value: it moves toward its target at a limited speed with a limited acceleration.
struct DCAM_EASE {
  float value = 0, speed = 0, maxSpeed = 0, accel = 0;
};

// A request; the caller owns it and it is copied.
struct DCAM {
  void* target = nullptr;                    // MISSION_OBJECT looked at, or null
  SCENE_OBJECT* targetObject = nullptr;      // looked at in place of target
  float duration = 0;                        // seconds
  const void* curve = nullptr;               // camera curve travelled along, or null
  void* cameraEntry = nullptr;               // named entry whose word 8 is the camera's MISSION_OBJECT
  const xmathMatrix* cameraMatrix = nullptr; // places the camera in place of cameraEntry
  int32_t room = -1;                         // -1: from the camera's place
  int32_t startScript1 = -1, startScript2 = -1;  // MISSION_SCRIPT indices started with the shot
  int32_t endScript = -1;                    // started and run at once when the shot ends
  DcamCallback endCallback = nullptr;        // the last shot of a chain calls it
};

constexpr int32_t DCAM_QUEUE_SIZE = 15;
// Control word bits.
constexpr uint32_t DCAM_QUEUE_HEAD = 0x3FFu;
constexpr uint32_t DCAM_WORLD_UP = 1u << 20;
constexpr uint32_t DCAM_FLAG_21 = 1u << 21;  // set by a script command; nothing reads it
constexpr uint32_t DCAM_FROZEN = 1u << 22;

struct DCAM_STATE {
  int16_t room = -1;  // the room the camera is in
  uint32_t control = 0;  // queue head (bits 0-9), tail (10-19), world-up, frozen
  int32_t queued = 0;
  DCAM queue[DCAM_QUEUE_SIZE];
  float lookHeight = 0;  // 0: not yet measured for this shot
  DCAM current;
  float elapsed = 0, duration = 0, distance = 0, curveParam = 0;
  float savedFov = 0;
  uint32_t savedDriver = 0;
  DCAM_EASE fov, timeScale;  // value is the current one, the target kept beside
  float fovTarget = 0, timeScaleTarget = 0;
  uint32_t startFadeStarted = 0, startFadeArmed = 0;
  SCREEN_FADE startFade;
  uint32_t endFadeStarted = 0, endFadeArmed = 0;
  SCREEN_FADE endFade;
  float hold = 0;
  float rollTarget = 0;
  DCAM_EASE roll;
  int32_t head() const;
  int32_t tail() const;
};
extern DCAM_STATE gDcam;
// The fade the game frame's draw runs every frame; the shots copy theirs into it.
extern SCREEN_FADE& gDirectorCamFade;

// ---- the mission's curves ----
// The point of a curve at t (0..1); false when the address is no curve of the mission.
bool dcamCurvePoint(const void* curve, float t, xmathVector* out);
float dcamMeasureCurve(const void* curve);
// The lengths of a curve and of every curve its next links reach (a loop counts once).
float dcamGetCurveLength(const void* curve);
// Mission start: the state cleared, and every curve's length measured and stored.
void dcamReset();
void dcamMeasureAllCurves();

// ---- shots ----
// Starts the shot or queues it; endCallback null means dcamHandBack. A request that cannot be
// played (no place, no room, no orientation, a full queue) is logged and refused.
void dcamPlay(const DCAM* request, int32_t startFlag, DcamCallback endCallback);
void dcamUpdate();
void dcamHandBack();
void dcamSetFov(float degrees, float speed);
void dcamSetTimeScale(float scale, float speed);
void dcamSetRoll(float degrees, float speed);
void dcamSetFades(float startSeconds, int32_t startWhite, float endSeconds, int32_t endWhite, float holdSeconds);
void dcamSetWorldUp(int32_t on);
void dcamSetFlag21(int32_t on);
void dcamHideCharacters();
void dcamShowCharacters();
// Once per gameplay frame: the render camera's letterbox border eases toward its target.
void dcamEaseBorder(CAMERA* camera);
// Drawn by the HUD in its place while a shot runs.
void dcamDrawIndicator();
