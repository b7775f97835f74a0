#pragma once
// Scene lights: each LIGHT sits in its scene's list or in the list of the room it was placed in,
// bound to the MODEL_LIGHT record that holds its parameters. Lights die in two stages like every
// other scene thing: lightDestroy marks one dying, the world's reap marks it dead and the next
// reap frees it with lightFree.
#include <cstdint>

struct SCENE;
struct MODEL_LIGHT;

constexpr uint16_t LIGHT_ENABLED = 0x0002;
constexpr uint16_t LIGHT_DYING = 0x0004;
constexpr uint16_t LIGHT_DEAD = 0x0008;

struct LIGHT {
  uint16_t flags = 0;
  int16_t room = -1;  // the room whose list holds the light; -1 while in the scene's list
  LIGHT* next = nullptr;
  LIGHT* prev = nullptr;
  float coneHalfAngle = 0;
  float coneHalfAngleInverse = 0;
  float spotDropoff = 0;
  float range = 7.5f;
  float spotRange = 1000000.0f;
  float intensity = 0;
  SCENE* scene = nullptr;
  MODEL_LIGHT* modelLight = nullptr;
};

constexpr int32_t LIGHT_ROOM_LISTS = 190;
extern LIGHT* gRoomLightLists[LIGHT_ROOM_LISTS];

void lightInit();
// Marks the light dying; returns its next link.
LIGHT* lightDestroy(LIGHT* light);
// Unlinks and frees a dead light; returns its next link.
LIGHT* lightFree(LIGHT* light);
void lightDestroyAllRoomLights();
void lightResetFrame(SCENE* scene);
void lightAnimateAll();
