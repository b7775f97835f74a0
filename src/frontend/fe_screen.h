#pragma once
// Screens of the front end: each owns one menu and up to four callbacks, knows the screen it was
// entered from (its back link) and the screen it is about to hand over to (its pending next).
// The stack of screens passed through on the way down draws their titles and the background bars.
#include <cstdint>

struct FE_MENU;
struct FE_SCREEN;
using FE_SCREEN_CALLBACK = void (*)(FE_SCREEN* screen);

// Screen flags.
constexpr uint32_t FE_SCREEN_BACKABLE = 1;       // the back buttons leave the screen
constexpr uint32_t FE_SCREEN_COMMON = 2;         // set by most screens, not read
constexpr uint32_t FE_SCREEN_ANIMATED = 4;       // takes part in animated transitions
constexpr uint32_t FE_SCREEN_HINT_LEFT = 8;      // the left scroll hint is drawn
constexpr uint32_t FE_SCREEN_HINT_RIGHT = 0x10;  // the right scroll hint is drawn
constexpr uint32_t FE_SCREEN_SETTINGS = 0x20;    // set by the settings screen, not read

struct FE_SCREEN {
  int32_t title;  // text id, 0 when never set
  uint32_t flags;
  FE_SCREEN_CALLBACK enter;
  FE_SCREEN_CALLBACK update;
  FE_SCREEN_CALLBACK leave;
  FE_SCREEN_CALLBACK render;
  FE_MENU* menu;
  FE_SCREEN* back;
  FE_SCREEN* next;
};

// Fault injection: the next this many screen allocations fail as an exhausted heap would.
extern uint32_t gFeScreenAllocFailures;

FE_SCREEN* FE_SCREEN_Create();
void FE_SCREEN_Destroy(FE_SCREEN* screen);
void FE_SCREEN_SetTitle(FE_SCREEN* screen, int32_t text);
int32_t FE_SCREEN_GetTitle(const FE_SCREEN* screen);
void FE_SCREEN_SetFlags(FE_SCREEN* screen, uint32_t bits);
void FE_SCREEN_ClearFlags(FE_SCREEN* screen, uint32_t bits);
bool FE_SCREEN_TestFlags(const FE_SCREEN* screen, uint32_t bits);
void FE_SCREEN_SetEnter(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback);
void FE_SCREEN_SetUpdate(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback);
void FE_SCREEN_SetLeave(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback);
void FE_SCREEN_SetRender(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback);
FE_MENU* FE_SCREEN_GetMenu(const FE_SCREEN* screen);
void FE_SCREEN_SetBack(FE_SCREEN* screen, FE_SCREEN* back);
FE_SCREEN* FE_SCREEN_GetBack(const FE_SCREEN* screen);
void FE_SCREEN_SetNext(FE_SCREEN* screen, FE_SCREEN* next);
FE_SCREEN* FE_SCREEN_GetNext(const FE_SCREEN* screen);
// -1 without a menu; menu types 0 and 8 are 0, 1 and 7 are 1, 2 is 2, 4 is 3, 5 is 4, 3 and 6 -1.
int32_t FE_SCREEN_GetTransitionClass(const FE_SCREEN* screen);
void FE_SCREEN_Enter(FE_SCREEN* screen);
void FE_SCREEN_Leave(FE_SCREEN* screen);
void FE_SCREEN_Activate(FE_SCREEN* screen);
void FE_SCREEN_Deactivate(FE_SCREEN* screen);
bool FE_SCREEN_IsActive(const FE_SCREEN* screen);
// The menu's update while active, the back handling while the menu is not busy, then the
// screen's own update.
void FE_SCREEN_Update(FE_SCREEN* screen);
// Item highlighting, the screen's render callback, then the menu.
void FE_SCREEN_Render(FE_SCREEN* screen);

constexpr int32_t FE_SCREEN_STACK_SIZE = 15;
struct FE_SCREEN_STACK {
  int32_t count;
  FE_SCREEN* screens[FE_SCREEN_STACK_SIZE];  // bottom first
  float blur;
  int32_t titleText;
  int16_t fromX, fromY;
  int16_t toX, toY;
  int16_t x, y;
  float fromScale, toScale;
  float scale;
  int32_t barY;
};

void FE_SCREEN_STACK_Init(FE_SCREEN_STACK* stack);
void FE_SCREEN_STACK_Push(FE_SCREEN_STACK* stack, FE_SCREEN* screen);
FE_SCREEN* FE_SCREEN_STACK_Pop(FE_SCREEN_STACK* stack);
// Moves, scales and blurs the flying title with the running transition's title parameter.
void FE_SCREEN_STACK_UpdateTitle(FE_SCREEN_STACK* stack);
void FE_SCREEN_STACK_DrawTitles(FE_SCREEN_STACK* stack);
void FE_SCREEN_STACK_DrawBars(FE_SCREEN_STACK* stack);
// Each byte a + (b - a) * t, truncated.
uint32_t FE_LerpColour(uint32_t a, uint32_t b, float t);

// The 23 screens of the front end, in the order FE_Setup creates them.
enum FE_SCREEN_ID : int32_t {
  FE_SCREEN_GAME_OPTIONS, FE_SCREEN_OPTIONS_HUB, FE_SCREEN_MOVIE_GALLERY, FE_SCREEN_BONUS,
  FE_SCREEN_MEMORY, FE_SCREEN_MEMORY_LOAD, FE_SCREEN_MEMORY_FORMAT, FE_SCREEN_CONTROLLER,
  FE_SCREEN_HIGH_SCORES, FE_SCREEN_JUKEBOX, FE_SCREEN_GALLERY_HUB, FE_SCREEN_WARDROBE,
  FE_SCREEN_DOSSIER, FE_SCREEN_CHALLENGE, FE_SCREEN_PRODUCTION_ART, FE_SCREEN_CREDITS,
  FE_SCREEN_ENTER_NAME, FE_SCREEN_KEYBOARD_CONTROLS, FE_SCREEN_CUSTOM_CONTROLS, FE_SCREEN_MOUSE_CONTROLS,
  FE_SCREEN_CAMERA_SETUP, FE_SCREEN_VIDEO_OPTIONS, FE_SCREEN_ADVANCED_VIDEO_OPTIONS, FE_SCREEN_COUNT
};
extern FE_SCREEN* gFeScreens[FE_SCREEN_COUNT];

// Sets the colour words, creates the 23 screens, makes the options hub current (pushed on the
// stack) and runs every screen's init.
void FE_Setup();
// Destroys every screen and re-centres the mouse on the display.
void FE_Shutdown();
// Asks the current screen to hand over to the target, choosing the transition kind.
void FE_GoToScreen(FE_SCREEN* target);
// Asks the screen to hand back to its back link; without one the front door takes over.
void FE_GoBack(FE_SCREEN* screen);

// Screen inits (each sets its screen's title, flags, menu and callbacks).
void init_fe_game_options_screen(FE_SCREEN* screen);
void FE_OPTINOS_init(FE_SCREEN* screen);
void FE_MOVIEGALLERY_init(FE_SCREEN* screen);
void init_fe_bonus_screen(FE_SCREEN* screen);
void FE_MEMORY_init(FE_SCREEN* screen);
void FE_MEMORY_LOAD_init(FE_SCREEN* screen);
void FE_MEMORY_FORMAT_init(FE_SCREEN* screen);
void FE_CONTROLLER_init(FE_SCREEN* screen);
void FE_PLAYERPOINTS_init(FE_SCREEN* screen);
void FE_JUKEBOX_init(FE_SCREEN* screen);
void FE_GALLERYMENU_init(FE_SCREEN* screen);
void FE_WARDROBE_init(FE_SCREEN* screen);
void FE_QUILLAX_init(FE_SCREEN* screen);
void FE_CHALLENGE_init(FE_SCREEN* screen);
void FE_PRODUCTIONART_init(FE_SCREEN* screen);
void FE_CREDITS_init(FE_SCREEN* screen);
void FE_ENTERNAME_init(FE_SCREEN* screen);
void init_fe_keyboard_controls_screen(FE_SCREEN* screen);
void init_fe_custom_controls_screen(FE_SCREEN* screen);
void init_fe_mouse_controls_screen(FE_SCREEN* screen);
void init_fe_camera_setup_screen(FE_SCREEN* screen);
void init_fe_video_options_screen(FE_SCREEN* screen);
void init_fe_advanced_video_options_screen(FE_SCREEN* screen);
// Releases the credits screen's option table, built at run time.
void FE_CREDITS_Release();
// Closes the front door over the screens (start play after it when startAfter is 1); false
// when the screens are not showing.
bool FE_FRONTDOOR_Close(int32_t startAfter);
// Whether the front door's running animation has ended.
bool FE_FRONTDOOR_AnimationEnded();
// Starts a door animation on the bright door model, with the door-opening sound; it becomes
// the door's animation.
void FE_FRONTDOOR_StartAnimation(int32_t animation, uint32_t flags);
// Sets (1) or clears (0) the title screen's unlocked marker: its fifth entry then reads "Level
// Select", else "Continue".
void FE_FRONTDOOR_SetUnlocked(int32_t unlocked);
// Hands over to play: the back sphere and its scene go, the door waits 3 s before the start.
void FE_FRONTDOOR_BeginStart();
// The front door's start in the handler's enter: its scene, its objects and its camera.
void FE_FRONTDOOR_Init();
// Draws the logo and the list over the door.
void FE_FRONTDOOR_Draw();
// Takes the door's scene and models down (the front end's leave), before their bundle goes.
void FE_FRONTDOOR_Shutdown();
// Whether the idle attract movie may play now; false pushes the idle deadline 60 s ahead when
// the door is busy.
bool FE_BASICMENU_AttractAllowed();
// Whether the door's main menu list shows with no question open.
bool FE_BASICMENU_MainListShown();
// The door's title-phase byte (set by the handler's enter, cleared by its leave) and its
// attract-played byte (set when the attract movie has played).
extern uint8_t gFrontDoorTitlePhase;
extern uint8_t gFrontDoorAttractPlayed;
// The dossier device's picture, loaded by the handler's enter and released by its leave.
void FE_QUILLAX_LoadImage();
void FE_QUILLAX_ReleaseImage();
