#pragma once
// Scene objects: one drawable thing in a scene, with its placement, its model and skeleton, the
// bone matrices of its current pose and its handler. Every double-buffered matrix exists twice:
// gMatrixBuffer names the finished copy (drawn and read this frame), gPrevMatrixBuffer the copy
// this frame builds.
#include <cstdint>

#include "core/xmath.h"

struct MODEL;
struct SCENE;
struct SKIN_OUTPUT;
struct ANIM_INSTANCE;
struct BONE_POSE;
struct LEVEL_OBJECT;
struct GLASS_PANE;

extern uint32_t gMatrixBuffer;      // the finished copy, drawn and read this frame
extern uint32_t gPrevMatrixBuffer;  // the copy this frame builds

struct SCENE_OBJECT;
using SCENE_OBJECT_HANDLER = int32_t (*)(SCENE_OBJECT* object, uint32_t event, uint32_t argument);

// Object flags read outside the scene code.
constexpr uint32_t OBJECT_LIVE = 0x1;
constexpr uint32_t OBJECT_DYING = 0x800;
constexpr uint32_t OBJECT_DEAD = 0x1000;
// Per-bone state word: the bone is shown.
constexpr uint32_t BONE_VISIBLE = 0x20000000;

struct SCENE_OBJECT {
  xmathMatrix placement[2];           // object to world, one per copy
  xmathMatrix* boneMatrices[2] = {};  // per copy, one world matrix per bone
  xmathMatrix* skinMatrices[2] = {};  // per copy, one per bone (skinned models only)
  float colour[3] = {128, 128, 128};
  uint32_t flags = 0;
  MODEL* model = nullptr;
  uint8_t seenByCameras = 0;
  uint8_t textureModifierCount = 0;
  int16_t room = -1;
  SCENE_OBJECT* wearer = nullptr;
  uint8_t wearBone = 0;
  uint8_t wearKind = 0;
  uint8_t secondWearBone = 0;
  SKIN_OUTPUT* skinOutput = nullptr;        // the model's, when it has more than one bone
  SKIN_OUTPUT* secondSkinOutput = nullptr;  // the second model's likewise
  ANIM_INSTANCE* animations = nullptr;
  BONE_POSE* basePose = nullptr;
  uint32_t frameStamp = 0;
  float* bounds = nullptr;
  float* ground = nullptr;
  uint32_t* boneWords = nullptr;  // per-bone state words (BONE_VISIBLE among them)
  uint32_t eventWord = 0;
  uint32_t eventsSet = 0;
  uint32_t eventsCleared = 0;
  void* textureModifiers = nullptr;
  uint32_t userData = 0;
  SCENE_OBJECT_HANDLER handler = nullptr;
  LEVEL_OBJECT* levelObject = nullptr;
  SCENE_OBJECT* next = nullptr;
  SCENE_OBJECT* prev = nullptr;
  SCENE* scene = nullptr;
  int16_t lightDirections[12] = {32767, 0, 0, -32767, 0, 0, 0, 32767, 0, 0, 0, 32767};
  uint8_t lightColours[12] = {};
  uint8_t ambient[3] = {};
  uint8_t alpha = 0;
  GLASS_PANE* glass = nullptr;
  MODEL* secondModel = nullptr;
  uint8_t poseDirty[2] = {1, 1};
};

// Clears the scene-object module's per-level state.
void objectResetModule();
SCENE_OBJECT* objectCreate(SCENE* scene, MODEL* model, SCENE_OBJECT_HANDLER handler);
