#pragma once
// The HUD, the message box, the pause menus and the strike screen: what the game flow drives
// and the handlers it pushes.
#include <cstdint>

struct MAIN_HANDLER;

extern MAIN_HANDLER gDialogueBoxHandler;  // the message box (flags 3)
extern MAIN_HANDLER gPauseMenu1Handler;   // the first pause level (flags 3)
extern MAIN_HANDLER gPauseMenu2Handler;   // the second: the game-over menu (flags 3)
extern MAIN_HANDLER gStrikeHandler;       // the strike screen (flags 3)

extern uint32_t gPauseState;          // bit 1: game paused
extern uint32_t gPauseRequest;        // a pause is asked for
extern uint32_t gDialogueBoxRequest;  // a message waits for the box
extern uint32_t gStrikeScreenRequest;
extern uint32_t gGameOverPending;
extern uint32_t gInfoDialogsShown;    // hints already shown
extern uint32_t gMission1HintsEnabled;
extern uint32_t gHudSwitch;           // the HUD is drawn (the inspector's "HUD" switch, core)
extern uint32_t gHudTimedEventActive;
extern uint32_t gHudClockRunning;

void hudInit();
void hudSetupPlayerModel();
void hudDraw();
void hudClockStep();
void pauseReset();
void dialogueBoxShow(int32_t textId);
