#pragma once
// The model previewer: a development screen that shows one model with its animations in an empty
// scene of its own. The pad plays the animations, a free camera flies about it, a light orbits it
// and, for a model with a linked world model, a spotlight turns over the world model; the
// inspector's "Show Flags" prints the animation's event flags. Started by the command line's
// PREVIEW in place of the front end; start reloads the model and its animations.
#include <cstdint>

#include "core/xmath.h"

struct MAIN_HANDLER;
struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct LIGHT;
struct MODEL;

extern MAIN_HANDLER gPreviewHandler;  // flags 0
// The shown object (null while there is none).
extern SCENE_OBJECT* gPreviewObject;

// The files, under the program's base directory (as the movies and the music).
inline constexpr const char* PREVIEW_MODEL_FILE = "\\preview\\pre_model.mdl";
inline constexpr const char* PREVIEW_ANIMATION_FILE = "\\preview\\pre_ani%d.ani";  // 1 to 4
inline constexpr int32_t PREVIEW_ANIMATION_FILES = 4;
inline constexpr uint32_t PREVIEW_BIN = 6;

// The previewer's state, kept between frames.
struct PREVIEW_STATE {
  MODEL* model;
  SCENE* scene;
  SCENE_OBJECT* cameraObject;
  CAMERA* camera;
  SCENE_OBJECT* worldObject;  // the linked world model's object, null without one
  LIGHT* light;               // the scene's first light, orbiting the model
  LIGHT* spotLight;           // the world model's light, aimed with the spotlight
  int32_t pending;            // the animation index waiting to start, -1 none
  uint32_t pendingMirrored;
  uint32_t playing;           // the instance started last, 0 none
  xmathMatrix reference;      // follows the model in steps of 4 units
  xmathVector spotAngles;     // the spotlight's Euler angles
  uint32_t spotRotate;        // 1: the spotlight turns
  float lightAngle;           // the orbiting light's angle
  float cameraRates[3];       // the free camera's turn rates
  uint32_t loadWaiting;       // the model loads once the last run's bin has been emptied
  uint32_t unloading;         // the last run's bin is still to be emptied
};
extern PREVIEW_STATE gPreview;

// The inspector's switches of the previewer (registered the first time it starts).
extern uint32_t gPreviewFlipAnimation;  // "Flip Animation": started animations are mirrored
extern uint32_t gPreviewShowFlags;      // "Show Flags": the flag page
extern uint32_t gPreviewShowOrigin;     // "Show origin": the reference frame's origin
extern uint32_t gPreviewShowDebugEdges; // "Show debug edges"

// The flag page and the origin marker: called by the main loop's debug display in preview mode.
void previewerDrawFlags();

// Debug drawing entry points that do nothing on this platform; both answer 0.
int32_t debugDrawStub();
int32_t debugDrawStub2();

// The game's scene slot: the preview scene becomes the game scene while it stands (null when it
// goes). Installed by the main loop before it pushes the previewer.
extern void (*gPreviewGameSceneHook)(SCENE* scene);
