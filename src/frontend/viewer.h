#pragma once
// The character viewer: one model turning slowly in a small window of its own scene, with its
// own camera and two lights, for the dossier and wardrobe screens. A chosen row's model loads
// into one of two bins (3 and 4 in turn); the previous row's bin is unloaded first, through a
// scheduled world call, so a new model never shares a bin with the one going.
#include <cstdint>

#include "core/xmath.h"
#include "render/sceneneeds.h"  // NOISE_CHANNEL

struct MODEL;
struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct ANIMATION;
struct LEVEL_OBJECT;

struct VIEWER_CHARACTER {
  char name[16];   // the row's label, not shown
  char file[36];   // a ".ALL" bundle or a ".MDL" model under "data\"
  float distance;  // added to the camera's base distance of 300
  float height;    // the model stands at height - 0.85
  int32_t firstAnimation;  // the animation search starts after this id less one
  // Filled while the viewer runs.
  int32_t bin;
  uint32_t animationInstance;
  int32_t animationId;
  ANIMATION* animation;
  MODEL* model;
  SCENE_OBJECT* object;
};

constexpr int32_t VIEWER_CHARACTER_ROWS = 16;
constexpr int32_t VIEWER_COSTUME_ROWS = 7;
constexpr int32_t VIEWER_CAPE_ROW = 10;  // the caped boss of the character table
extern VIEWER_CHARACTER gViewerCharacters[VIEWER_CHARACTER_ROWS];
extern VIEWER_CHARACTER gViewerCostumes[VIEWER_COSTUME_ROWS];

struct VIEWER_STATE {
  uint8_t active;
  VIEWER_CHARACTER* table;
  int32_t rows;
  uint8_t characters;  // the character table: the cape is allowed
  int32_t requested;
  int32_t shown;
  uint32_t nextBin;  // 3 or 4
  uint8_t ready;
  uint8_t unloading;
  uint8_t capeActive;
  SCENE* scene;
  SCENE_OBJECT* cameraObject;
  CAMERA* camera;
  float distance;  // the current row's
  xmathVector forward;  // the shown object's matrix row 2
  xmathVector offset;   // its placement offset
  NOISE_CHANNEL wind;
  LEVEL_OBJECT* proxy;  // a level object whose scene object is the shown object
};
extern VIEWER_STATE gViewer;

// The bins the viewer's models load into.
constexpr uint32_t VIEWER_FIRST_BIN = 3, VIEWER_SECOND_BIN = 4;
// The turn of the shown model each frame, in radians.
constexpr float VIEWER_TURN = 0.015f;

// Starts the viewer on the costume table (costumes 1) or the character table, with its window's
// vertical position y.
void VIEWER_Init(int32_t y, int32_t costumes);
void VIEWER_Shutdown();
// Asks for a row; a row at or past the table's end asks for the last row and is ready at once. A
// negative row is row 0.
void VIEWER_Select(int32_t row);
void VIEWER_Update();
int32_t VIEWER_IsReady();
// Places the camera the row's distance plus offset back along the shown object's forward axis.
void VIEWER_SetZoom(float offset);
// A model of a ".ALL" bundle or ".MDL" model under "data\" in the bin (one already loaded by that
// name is taken); a missing or damaged file is logged and answers null.
MODEL* VIEWER_LoadModel(const char* file, uint32_t bin);
// The viewer's scene callback: the camera is marked active on each update (the challenge screen's
// scene uses it too).
int32_t VIEWER_SceneCallback(SCENE* scene, uint32_t event, uint32_t argument);
