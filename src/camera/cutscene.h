#pragma once
// In-engine cutscenes: animated models with an animated camera, loaded from a cutscene file (a
// chunk bundle in bin 11 whose CUTS chunks register the 40 slots) and played by the engine. A
// chain of slots is played by one player object at a time, whose handler creates the slot's
// models as scene objects, drives the cutscene camera from its active camera bone, starts and
// stops effects on bones, follows rooms, lets the player skip after 3 seconds and goes on with
// the next slot when the camera's animation ends.
#include <cstdint>

#include "core/gamestate.h"
#include "core/xmath.h"

struct CAMERA;
struct SCENE;
struct SCENE_OBJECT;
struct MODEL;

constexpr int32_t CUTSCENE_SLOTS = 40;
constexpr uint32_t CUTSCENE_BIN = 11;
constexpr uint32_t CUTSCENE_HEADER_SIZE = 10;  // what a CUTS chunk must hold

// Header byte 3.
constexpr uint8_t CUTSCENE_COLOUR_FILTER = 0x01;
constexpr uint8_t CUTSCENE_LOOP = 0x02;
constexpr uint8_t CUTSCENE_OWN_SCENE = 0x04;
constexpr uint8_t CUTSCENE_FRONT = 0x08;
constexpr uint8_t CUTSCENE_CAMERAS_OFF = 0x10;  // set by cutscenePlay
// Header byte 1.
constexpr uint8_t CUTSCENE_WEATHER_SNOW_EFFECTS = 0x01;
constexpr uint8_t CUTSCENE_WEATHER_SNOW = 0x02;
constexpr uint8_t CUTSCENE_WEATHER_RAIN = 0x04;

// A CUTS chunk's header, decoded from the file's bytes into the slot; bit 4 of its flags is
// the slot's own (the file's bytes stay as they were).
struct CUTSCENE_HEADER {
  uint8_t slot = 0;
  uint8_t weather = 0;
  uint8_t screenEffect = 0;  // of the cutscene camera; 0 means 5
  uint8_t flags = 0;
  uint8_t unused = 0;
  uint8_t filter[5] = {};  // the colour-filter values
};

struct CUTSCENE_SLOT {
  int32_t index = 0;
  uint32_t registered = 0;
  const uint8_t* body = nullptr;  // the CUTS chunk's body in the loaded file
  CUTSCENE_HEADER header;
  int32_t remaining = 0;  // slots left in the chain, this one included; 1 after a skip
  int32_t musicTrack = -1;
  float elapsed = 0;   // seconds since the chain started, carried into the next slot
  float endTime = 0;   // length of the animation the last of its objects started
  uint32_t started = 0;
  int32_t frameCount = 0;
  CAMERA* camera = nullptr;
  // While it plays: its player object, its scene (its own or the game's) and the serial of this
  // play, which tags its objects so that its removal takes only them.
  SCENE_OBJECT* player = nullptr;
  SCENE* scene = nullptr;
  uint32_t serial = 0;
  SCENE_OBJECT* cameraObject = nullptr;
};
extern CUTSCENE_SLOT gCutsceneSlots[CUTSCENE_SLOTS];

// The cutscenes the mission scripts play by index.
struct CUTSCENE_SCRIPT_ENTRY {
  const char* name;
  int32_t musicTrack;
};
constexpr int32_t CUTSCENE_SCRIPT_ENTRIES = 3;
const CUTSCENE_SCRIPT_ENTRY* cutsceneGetScriptEntry(int32_t index);  // null outside the table

// A bone effect name's replacement and how it starts: 0 on the bone (it follows), 1 at the bone's
// position, 2 a muzzle flash, 3 nothing.
struct CUTSCENE_EFFECT_REMAP {
  char source[20];
  char replacement[20];
  uint8_t kind;
};
// The row of the name, or null: the name then starts under its own name with kind 0.
const CUTSCENE_EFFECT_REMAP* cutsceneRemapEffect(const char* name);

extern uint32_t gCutsceneActive;         // camera/camera.h: 1 while a cutscene plays
extern CAMERA* gCutsceneCamera;          // the playing cutscene's camera
extern const xmathVector* gCutsceneOrigin;  // the viewer's offset, else null
extern uint32_t gCutsceneLoaded;
extern int32_t gCutsceneSlot;
extern uint32_t gCutsceneFinishWhenDone;
// 1 while a script-started cutscene plays: the in-game update does nothing else.
inline uint32_t& gCutsceneHoldsGame = gCutsceneScriptHold;

void cutsceneLoad(const char* path);
void cutsceneUnload();
// The bundle loader's call for each CUTS chunk: answers the slot its models belong to (0 for a
// header of slot 0, which registers nothing), -1 when refused.
int32_t cutsceneRegister(const uint8_t* header, uint32_t size);
int32_t cutsceneCountRegistered();
uint32_t cutsceneIsLoaded();
// Starts a chain at the slot; the scene it plays in, null when it was refused (the slot is not
// registered, or has no camera): the chain then ends as after a skip.
SCENE* cutscenePlay(int32_t slot, int32_t remaining, int32_t musicTrack, float elapsed, uint32_t finishWhenDone,
                    uint32_t loopMusic);
void cutsceneFinish();
bool cutsceneIsSkyModel(const MODEL* model);

int32_t cutscenePlayerHandler(SCENE_OBJECT* object, uint32_t event, uintptr_t argument);
int32_t cutsceneEffectCarrierHandler(SCENE_OBJECT* object, uint32_t event, uintptr_t argument);
