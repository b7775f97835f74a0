#pragma once
// The challenge screen: three dog-tag medals (bronze, silver, gold) on a turntable in a scene of
// their own, a padlock in front of a locked one; choosing an unlocked medal closes the front door
// and starts its challenge level. A warning panel asks first when the save drive is short of
// space.
#include <cstddef>
#include <cstdint>
#include <string>

struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct MODEL;
struct FE_SCREEN;

constexpr int32_t FE_CHALLENGES = 3;
// The medal models and the padlock, in model bins 3 to 6.
extern const char* const gChallengeModelFiles[FE_CHALLENGES + 1];
constexpr uint32_t FE_CHALLENGE_FIRST_BIN = 3;
// The milliseconds a mouse click waits after the last one taken.
constexpr uint32_t FE_CHALLENGE_CLICK_MS = 500;

struct FE_CHALLENGE_STATE {
  SCENE* scene;
  SCENE_OBJECT* cameraObject;
  CAMERA* camera;
  MODEL* models[FE_CHALLENGES + 1];  // the medals, then the padlock; null when refused
  SCENE_OBJECT* objects[FE_CHALLENGES + 1];
  int32_t selected;  // 0 bronze, 1 silver, 2 gold
  float angle;       // the turntable, in thirds of a turn
  float target;
  uint8_t turning;
  uint8_t shown;
  uint8_t starting;    // a challenge was chosen: waiting for the door
  uint8_t panel;       // the low-space warning is open
  uint8_t lowSpace;
  uint8_t spaceTested;  // the drive is tested once a run
  uint8_t hoverLeft, hoverRight, hoverMedal;
  int32_t lastMouseX, lastMouseY;
  uint8_t clickTaken;     // a click was taken before
  uint32_t lastClickMs;   // when
  uint32_t unloadToken;   // the unload the last tear-down scheduled answers to this
  int32_t mission;        // the chosen level's mission number, read at accept
  char level[96];         // the chosen level's file
};
extern FE_CHALLENGE_STATE gChallenge;

// Whether challenge c is open: bronze by the record's unlock flag 3 (the last mission done),
// silver by flag 0, gold by flag 1.
bool FE_CHALLENGE_Unlocked(int32_t c);
// "data\levels\bronze_challenge.dsm" and the others (the mission reader adds the language's
// letter).
void FE_CHALLENGE_LevelPath(int32_t c, char* out, size_t size);
// The turntable's placement of object i (0..2 the medals, 3 the padlock) at the current angle.
void FE_CHALLENGE_Placement(int32_t i, float out[16]);
// The warning panel's second paragraph: the missing blocks (text 289 with the count from 2 on,
// else text 290), then text 291.
std::string FE_CHALLENGE_PanelText(int32_t blocks);
// Takes the screen's scene down and schedules its models' unload (the front end's leave).
void FE_CHALLENGE_Shutdown();
