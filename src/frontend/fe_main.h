#pragma once
// The front end's shared services that the menus, the screens and the pause menus use: the
// direction auto-repeat, the menu and title fonts, the front end's colour words, its three menu
// sounds and the window's mouse position in virtual units.
#include <cstdint>

#include "core/xmath.h"
#include "frontend/fe_screen.h"
#include "frontend/fe_transition.h"

struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;

// Menu buttons of gPadHeld.
constexpr uint64_t FE_BUTTON_UP = 0x200;
constexpr uint64_t FE_BUTTON_DOWN = 0x400;
constexpr uint64_t FE_BUTTON_LEFT = 0x800;
constexpr uint64_t FE_BUTTON_RIGHT = 0x1000;
constexpr uint64_t FE_BUTTON_BACK_ALT = 0x2000;
constexpr uint64_t FE_BUTTON_ACCEPT_ALT = 0x8000;
constexpr uint64_t FE_BUTTON_ACCEPT = 0x4000000;
constexpr uint64_t FE_BUTTON_BACK = 0x8000000;

constexpr int32_t FE_FONT_MENU = 461;
constexpr int32_t FE_FONT_TITLE = 597;

// The front end's colour words (red in the low byte): one unused, the menu text, the title and
// the gradient band's bottom and top colours.
extern uint32_t gFeColourNone;
extern uint32_t gFeMenuTextColour;
extern uint32_t gFeTitleColour;
extern uint32_t gFeGradientBottomColour;
extern uint32_t gFeGradientTopColour;
// The front-end time: the sum of the front end's frame times.
extern float gFrontEndTime;
// Set while the menu sounds are muted.
extern uint8_t gMenuSoundsMuted;

// Auto-repeat of one direction (left, right, up, down): held time, repeating, first delay and
// repeat interval in seconds.
struct FE_DIRECTION_TIMER {
  float held;
  int32_t repeating;
  float firstDelay;
  float interval;
};
extern FE_DIRECTION_TIMER gFeDirectionTimers[4];

// True for a new press of the button (0x800, 0x1000, 0x200 or 0x400), or when its held time
// passes its first delay, or its repeat interval while repeating; any other button is false.
bool FE_MAIN_DirectionPressed(uint64_t button);
// Grows the held times of the held directions by the frame time (and 0.02 more in a frame of no
// time, so a frozen world still repeats); a released direction starts again.
void FE_MAIN_UpdateDirectionTimers();
// A value stepped by left (0x800) and right (0x1000), pressed or repeating, within min..max.
int32_t FE_StepValue(int32_t value, int32_t min, int32_t max, int32_t step);
// Font 461 (menu) or 597 (title) in the colour, at scale 0.7 x 0.75.
void FE_MAIN_SetMenuFont(uint32_t colour);
void FE_MAIN_SetTitleFont(uint32_t colour);
// The colour words at their start values.
void FE_MAIN_SetColours();

// The front end's sounds: global sound scripts of the samples "new_cycle2" (cursor and value
// changes), "new_select2" (accept) and "new_cancel2" (back). Answer the script instance, 0 when
// nothing played. The refusal of a locked choice plays "new_error2".
enum FE_SOUND { FE_SOUND_CURSOR, FE_SOUND_SELECT, FE_SOUND_BACK, FE_SOUND_REFUSE };
uint32_t FE_MAIN_PlaySound(FE_SOUND sound);
// The name of the sample a front-end sound plays.
const char* FE_MAIN_SoundName(FE_SOUND sound);

// The window's mouse position in virtual units (x * 512 / width, y * 448 / height, truncated).
// A window that reports no size (minimised) keeps the last position.
void FE_MAIN_GetMousePosition(int32_t* x, int32_t* y);

// The front end's state, cleared by the handler's enter: its 3D scene with the camera, the front
// door's scene, the back sphere and the front door's two objects, the sphere's particle effect,
// the transition and the screen stack.
struct FE_STATE {
  SCENE* scene;
  SCENE_OBJECT* cameraObject;
  CAMERA* camera;
  SCENE* doorScene;
  SCENE_OBJECT* doorCameraObject;
  CAMERA* doorCamera;
  SCENE_OBJECT* sphere;
  SCENE_OBJECT* doorObjects[2];
  uint32_t sphereEffect;
  xmathVector sphereEffectPosition;
  FE_TRANSITION transition;
  FE_SCREEN_STACK stack;
};
extern FE_STATE gFeState;
// The screen the front end shows and updates.
extern FE_SCREEN* gCurrentScreen;
// Told the name of every front-end sound played (null: nobody); a traced run installs it.
extern void (*gFeSoundTraceHook)(const char* name);
// Set by the gallery screens while they handle back themselves, and while the sphere turns at a
// constant rate.
extern uint8_t gGalleryOwnsBack;
extern uint8_t gGallerySpin;
extern uint8_t gJukeboxPlaying;

// 2t^2 below one half, else 4t - 2t^2 - 1.
float FE_MAIN_EaseInOut(float t);
// The back buttons on a screen with flag 1 (unless a gallery owns back) go back.
void FE_MAIN_CheckBack(FE_SCREEN* screen);

// One frame of the front end's screens: a pending switch (with its sound, its push or pop and,
// between two animated screens, the transition), the title animation and the current screen's
// update.
void FE_MAIN_Update();
// The background bars, the current screen (with the next one during a transition), the stack's
// titles and the current screen's scroll hints.
void FE_MAIN_RenderScreens();

// ---- the handler (gFrontEndHandler, frontend.h): enter, update, draw and leave
// The bin the front end's bundles load into.
constexpr uint32_t FE_BIN = 51;
// Set by the enter and cleared by the front door once its scene is up: the loading picture
// shows instead of the screens.
extern uint8_t gShowLoadingPicture;
// The idle deadline in world time: past it the attract movie plays where the front door allows.
extern float gAttractDeadline;
void FE_MAIN_Enter(int32_t resumed);
// Plays the attract movie when idle, draws the loading pictures, the front door's scene, the
// screens (once the front-end scene exists and no loading picture shows) and the mouse cursor.
void FE_MAIN_Draw();
void FE_MAIN_Leave(int32_t covered);
// The front-end scene with its camera (field of view 120) and the back sphere turning with the
// current menu's slide; FE_MAIN_DestroyScene takes it down again.
void FE_MAIN_CreateBackSphere();
void FE_MAIN_DestroyScene();
int32_t FE_MAIN_BackSphereCallback(SCENE_OBJECT* object, uint32_t event, uintptr_t argument);
// The loading picture "LImg" and the quick-load picture "quickie_load" of the act's pack.
void FE_MAIN_LoadLoadingPicture();
void FE_MAIN_DrawLoadingPicture();
void FE_MAIN_LoadQuickLoadPicture();
void FE_MAIN_DrawQuickLoadPicture();
// Clears the quick-load flag and releases both pictures.
void FE_MAIN_ReleaseLoadingPictures();
