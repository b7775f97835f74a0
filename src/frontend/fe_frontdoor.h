#pragma once
// The title screen: the door drawn as a dark and a bright model in a scene of its own, the logo
// over it and the small lists printed on it (the title prompt, the main menu, the quit question
// and the level select with its start-point page). Its states lead from the intro through the
// list menu to the front-end screens behind the door and back, into play or out of the game.
// The calls the screens make (close, start, animations, the unlocked marker) are in fe_screen.h.
#include <cstdint>

#include "ai/ai.h"

struct SCENE_OBJECT;

// An entry of a list: its caption, its handler (called every update with the list state and
// whether it is the current entry with the door still) and its flags. A handler's answer -10
// disables the entry, -9 enables and shows it, -8 disables and hides it. A list ends with an
// entry whose text is -1.
constexpr uint32_t FE_BASICMENU_DISABLED = 1;
constexpr uint32_t FE_BASICMENU_HIDDEN = 2;
struct FE_BASICMENU_STATE;
using FE_BASICMENU_HANDLER = int32_t (*)(FE_BASICMENU_STATE* state, int32_t active);
struct FE_BASICMENU_ENTRY {
  int32_t text;
  FE_BASICMENU_HANDLER handler;
  uint32_t flags;
};
struct FE_BASICMENU_LIST {
  int16_t y;
  int16_t step;
  float scaleX, scaleY;
  int32_t rows;  // rows a column
  FE_BASICMENU_ENTRY* entries;
};
struct FE_BASICMENU_STATE {
  FE_BASICMENU_LIST* stack[3];
  int32_t savedCursor[3];
  FE_BASICMENU_LIST* push;     // pushed at the next update
  FE_BASICMENU_LIST* replace;  // restarted with at the next update
  int16_t depth;
  int16_t cursor;
  int16_t visible;
  int16_t count;
  float rowFactor;
  uint32_t colours[2];  // the highlight and the dim colour
  uint8_t frozen;
  uint8_t backDisabled;
  uint8_t dimMode;
  uint8_t navigationDisabled;
};

// The door's state word: the state in bits 0-7, then these flags, the chosen act in bits 11-18
// and the chosen start point of the act in bits 19-26.
constexpr uint32_t FE_FRONTDOOR_LIT = 0x100;
constexpr uint32_t FE_FRONTDOOR_LIGHTS = 0x200;
constexpr uint32_t FE_FRONTDOOR_PAGE_OPEN = 0x400;
struct FE_FRONTDOOR {
  uint32_t animation;  // the playing door animation's instance
  SCENE_OBJECT* animationOn;  // the door model it plays on
  float time;
  uint32_t state;
  float flickerElapsed;
  float flickerLength;
  float delay;
  float animationStart;
  float fadeTarget;
  SMOOTH_VALUE fade;  // value: the list's alpha factor
  FE_BASICMENU_STATE menu;
};

// The lists of the title screen.
extern FE_BASICMENU_LIST gFrontDoorTitleList;
extern FE_BASICMENU_LIST gFrontDoorMainList;
extern FE_BASICMENU_LIST gFrontDoorQuitList;
extern FE_BASICMENU_LIST gFrontDoorLevelList;

// The door's record while its scene stands (null otherwise).
FE_FRONTDOOR* FE_FRONTDOOR_Get();
// The door's state (0..12; 11 once its scene has gone), -1 before the first start and after
// the front end's leave.
int32_t FE_FRONTDOOR_GetState();
void FE_FRONTDOOR_SetState(int32_t state);
// Takes the door down after 3 s and leaves the front end 6 frames later.
void FE_FRONTDOOR_BeginQuit();
// The list shown now (null without a door).
const FE_BASICMENU_LIST* FE_BASICMENU_CurrentList();
// Whether the unlocked marker is set.
bool FE_FRONTDOOR_Unlocked();
// The first setup of the program run shows the title prompt; later ones open on the main menu.
extern uint8_t gFrontDoorSetupDone;
// The selected action: 0 New Game, 1 Continue, 2 Load Game, 3 Level Select.
extern int32_t gFrontDoorAction;
// The level select's step (0 choosing an act, 1 choosing its start point, 2 starting).
extern int32_t gFrontDoorLevelStep;
// Set while the new-game question is open.
extern uint8_t gFrontDoorQuestionOpen;
// Set by the fourth title code: the pause menu shows its cheats item.
extern uint8_t gPauseCheatsUnlocked;
// Set while the title prompt waits, for the pad layer.
extern uint8_t gTitlePromptWaiting;
// Set by the save point after a challenge: the title screen goes on to the bonus screen.
extern uint8_t gFeReturnToChallenge;
// The four title codes' progress (steps matched so far).
extern int32_t gFrontDoorCodeProgress[4];
// The flicker's white flash alpha (0..50) of the last frame the door flickered.
extern float gFrontDoorFlashAlpha;
