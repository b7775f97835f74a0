#pragma once
// The HUD, the message box, the pause menus and the strike screen: what the game flow drives
// and the handlers it pushes.
#include <cstdint>

#include "core/xmath.h"

struct MAIN_HANDLER;

extern MAIN_HANDLER gDialogueBoxHandler;  // the message box (flags 3)
extern MAIN_HANDLER gPauseMenu1Handler;   // the first pause level (flags 3)
extern MAIN_HANDLER gPauseMenu2Handler;   // the second: the game-over menu (flags 3)
extern MAIN_HANDLER gStrikeHandler;       // the strike screen (flags 3)

extern uint32_t gPauseState;          // bit 0: freeze-frame view; bit 1: game paused
extern uint32_t gPauseRequest;        // a pause is asked for
extern uint32_t gDialogueBoxRequest;  // a message waits for the box
extern uint32_t gStrikeScreenRequest;
extern uint32_t gGameOverPending;
extern uint32_t gInfoDialogsShown;    // hints already shown
extern uint32_t gMission1HintsEnabled;
extern uint32_t gHudSwitch;           // the HUD is drawn (the inspector's "HUD" switch, core)
extern uint32_t gHudClockRunning;     // the countdown clock runs (hudClockStep is called)

void hudInit();
void hudSetupPlayerModel();
void hudDraw();
// The countdown clock's frame: counts its fields down, slides it and prints it.
void hudClockStep();
void pauseReset();
void dialogueBoxShow(int32_t textId);
// The hint the box shows when it opens next (the last one asked for).
int32_t dialogueBoxPendingText();
// The pause panel's box: a filled rectangle with an outline of the given edge thickness.
void pauseDrawBox(int32_t x, int32_t y, int32_t z, int32_t width, int32_t height, uint32_t fill, uint32_t edge,
                  int32_t edgeHeight, int32_t edgeWidth);

// ---------------------------------------------------------------- the HUD's records

struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct MODEL;
struct LIGHT;
struct LEVEL_OBJECT;

// The STRIKE prompt and its ground arrows.
struct HUD_EVENT {
  uint32_t state = 0;      // 0-7 kind (signed), 8 active, 9-17 alpha, 18-21 style
  uint32_t mask = 0;       // 1 positive-x side, 2 ahead, 4 negative-x side
  uint32_t request = 0;    // the hero's prompt request (1, 2, 3 ask for kinds 3, 4, 5)
  float duration = 0, elapsed = 0, fadeIn = 0, fadeOut = 0;
  xmathMatrix placement{};  // the hero's placement when the prompt started, at the ground
  float arrowTimer = 0;
};

// An animated head in a scene of its own, with its camera and two lights.
struct HUD_MODEL {
  MODEL* model = nullptr;
  SCENE_OBJECT* object = nullptr;
  SCENE* scene = nullptr;
  CAMERA* camera = nullptr;
  const int32_t* screenX = nullptr;
  const int32_t* screenY = nullptr;
  int16_t offsetX = 0, offsetY = 0;
  int32_t lastX = 0, lastY = 0;
  uint32_t requestId = 0;  // 0: no request
  uint32_t requestMode = 0;  // 0 once, 1 looped
  uint32_t oneShot = 0, oneShotId = 0;
  uint32_t looped = 0, loopedId = 0, loopPhase = 0;  // phase 0 intro, 1 loop body, 2 outro
  uint32_t idle = 0, idleId = 0;
  uint32_t lastIdleChange = 0, lastBlink = 0;
  float position[3] = {};
  uint32_t flags = 0;  // 0 loaded, 9 alarm tint applied, 10-17 idle count
  LIGHT* lights[2] = {};
  float baseColour[2][3] = {};
};

constexpr int32_t HUD_PANEL_X = 26;
constexpr int32_t HUD_BOSS_PANEL_X = 332;

struct HUD_STATE {
  int32_t playerPanelY = 0;
  int32_t bossPanelY = 0;
  int32_t clockHigh = 0, clockMiddle = 0, clockLow = 0;
  uint32_t clockRunningUnused = 0;  // the running flag is gHudClockRunning
  int32_t clockElapsed = 0;
  int32_t clockDuration = 180;  // ticks, 60 a second
  uint32_t healthRamp[6] = {};
  LEVEL_OBJECT* boss = nullptr;
  float bossStartHealth = 100.0f, bossShownHealth = 100.0f;
  int32_t stunStamp = -1;
  float stunFill = 0;
  HUD_MODEL hero, bossModel;
  int32_t bossKind = -1;
  int32_t clockHundredths = 0;
};
extern HUD_STATE gHud;
extern HUD_EVENT gHudEvent;
extern uint32_t gHudFlags;      // 0-3 mode (0 normal, 1 rig gun, 2 turret), 4 "Incoming", 6 a hurt event
extern uint32_t& gBossHudFlags;  // the boss head's flags: bit 0 the boss panel is shown
extern uint32_t gHudVisible;
extern int32_t gHudClockSlide;   // the clock's slide offset, 250 out of view
extern uint32_t gHudButtonPromptMask;  // letters asked for this frame (bit letter - 'A')
extern uint32_t gHudStruggleFlag;      // set by the hero's struggle state while a struggle runs
extern int32_t gHudPromptWord;  // the hero's prompt request of gHudEvent

// The alarm display the security cameras and the alarm write, and the alarm tint's pulse
// colour and its factor byte (the mission start sets them to 0xFFFFFF and 255).
struct HUD_ALARM_DISPLAY {
  uint32_t colours[2] = {};
  int32_t value = 0;
  int32_t companion = 0;
  float displayTime = 0;
};
extern HUD_ALARM_DISPLAY gHudAlarmDisplay;
extern uint32_t gHudAlarmPulse;
extern uint32_t gHudAlarmFactor;

// ---------------------------------------------------------------- the HUD's calls
void hudSetMode(int32_t mode);  // 0 normal, 1 rig gun, 2 turret; anything else is ignored
// The action-prompt billboard drawn over the character (a mountable gun's prompt).
struct LEVEL_OBJECT;
void hudDrawActionPromptBillboard(LEVEL_OBJECT* over);
void hudSetBoss(LEVEL_OBJECT* boss, const char* modelFile, int32_t kind, int32_t idleCount);
void hudRemoveBossModel();
void hudSetButtonPromptBit(int32_t letter);
void hudSetStunMeter(float current, float maximum);
void hudStartTimer(int32_t high, int32_t middle, int32_t low, float seconds);
void hudResetTimer();
// The dog-tag pop-up: a general object (psys/gobj.h) whose update and render run with the
// general objects' passes and whose kill makes the HUD forget it.
void hudShowDogTagCounter(int32_t count, int32_t second, float holdSeconds, float messageSeconds);
// Whether the boss panel is shown (the music's test).
bool hudBossPanelShown();

// The dog-tag pop-up's state, kept in its general object's buffer.
struct HUD_DOGTAG {
  uint32_t state = 0;  // 12-14 pending increments, 15-17 phase, 18-30 sprite, 31 sparkle due
  uint32_t colour = 0;
  float hold = 0, timer = 0;
  uint16_t count = 0, second = 0;
  float messageTime = 0, messageDelay = 0;
};
struct gobj;
extern gobj* gHudDogTag;  // the pop-up's general object, null when none
// The pop-up's state, null when there is none.
HUD_DOGTAG* hudDogTag();

// ---------------------------------------------------------------- the prompt and markers
void hudEventStart(int32_t kind, float duration, uint32_t mask, int32_t fadeInTicks, int32_t fadeOutTicks);
void hudEventStop();
// The HUD's timed event: whether the prompt is up.
bool hudEventActive();
void hudEventClear();
void hudEventRequest();
void hudEventDrawText();
void hudEventDrawMarkers();
// The text the prompt prints for its style in the current language.
void hudEventText(char* out, int32_t size, int32_t style);
void hudDrawGroundPointer(HUD_EVENT* record, const xmathMatrix* hero, float groundHeight, const xmathVector* target);

// ---------------------------------------------------------------- the head models
void hudModelLoad(const char* file, HUD_MODEL* record, int32_t (*handler)(SCENE*, uint32_t, uint32_t));
void hudPlayerModelSetAnim(int32_t index);
void hudBossModelSetAnim(int32_t index);
void hudPlayerModelEndLoop();
void hudModelsStopAll();
// Sets both lights of a head to base x k + offset.
void hudModelTintLights(HUD_MODEL* record, float k, const float offset[3]);
int32_t hudPlayerModelSceneEvent(SCENE* scene, uint32_t event, uint32_t argument);
int32_t hudBossModelSceneEvent(SCENE* scene, uint32_t event, uint32_t argument);
// The boss panel's x, pointed at by the boss head's record.
extern const int32_t kHudBossPanelXValue;
