#pragma once
// The debug inspector: a tree of menus whose items edit variables of the whole program
// (switches, integers, floats, angles, bytes), fire actions or open submenus, drawn as debug
// text and driven by the d-pad and the menu buttons of the master pad. Modules of every layer
// register their tuning variables here; core draws nothing itself: the renderer installs the
// drawing calls (inspectorSetDrawHooks) and the modules above core install the pages they own
// (inspectorSetPageBuilder). Main thread only.
#include <cstdint>

struct INSPECTOR_MENU;

struct INSPECTOR_ITEM {
  uint32_t type;          // type code and flags (below)
  char* name;             // heap copy of the label
  const char* help;       // kept by pointer; null when none
  void* target;           // the edited variable, the action function or the submenu
  INSPECTOR_ITEM* next;
  INSPECTOR_ITEM* prev;
};

struct INSPECTOR_MENU {
  char* title;  // heap copy (the root's is the static "MAIN DEBUG MENU")
  int32_t itemCount;
  INSPECTOR_ITEM* firstItem;
  INSPECTOR_ITEM* lastItem;
  INSPECTOR_MENU* parent;  // the root for top-level menus, null for the root
};

// Type codes (the type word with bits 14, 15 and 31 cleared) and flags.
enum : uint32_t {
  INSPECTOR_SUBMENU = 0,
  INSPECTOR_SWITCH = 1,        // u32, accept toggles
  INSPECTOR_INT = 2,           // i32, +-1
  INSPECTOR_RADIANS = 3,       // f32 radians, +-1 degree wrapped, shown in degrees
  INSPECTOR_DEGREES = 4,       // f32 degrees, +-1 degree wrapped
  INSPECTOR_COLOUR = 5,        // f32 0..255, +-1
  INSPECTOR_FLOAT_1 = 6,       // f32 +-1.0
  INSPECTOR_FLOAT_005 = 7,     // f32 +-0.05
  INSPECTOR_FLOAT_0005 = 8,    // f32 +-0.005
  INSPECTOR_FLOAT_00001 = 9,   // f32 +-0.0001
  INSPECTOR_UNIT = 10,         // f32 0..1, +-0.005
  INSPECTOR_TRIGGER = 11,      // u32, accept sets 1
  INSPECTOR_BODY_PART = 12,    // u32 body-part bit
  INSPECTOR_BYTE = 13,         // u8, +-1 wrapping
  INSPECTOR_FLOAT_1000 = 14,   // f32 +-1000.0
  INSPECTOR_ACTION = 15,       // void(), accept calls it
  INSPECTOR_SOUND_GROUP = 16,  // i32 group of the sound master table
  INSPECTOR_SOUND_SCRIPT = 17, // i32 script of the chosen group
  INSPECTOR_TYPE_MASK = 0x7FFF3FFF,
  INSPECTOR_READ_ONLY = 0x4000,
  INSPECTOR_ON_PRESS = 0x8000,  // left and right step once per press
  INSPECTOR_ITEM_FLAG = 0x80000000u,
};

// ---- registration (a null menu means the root) ----
INSPECTOR_MENU* inspectorAddMenu(INSPECTOR_MENU* parent, const char* name, const char* title);
INSPECTOR_ITEM* inspectorAddItem(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t type,
                                 const char* help);
INSPECTOR_ITEM* inspectorAddItemNoHelp(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t type);
// A body-part selector stepping on new presses; flag chooses the wide body-part set.
INSPECTOR_ITEM* inspectorAddFlaggedItem(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t flag,
                                        const char* help);
void inspectorSetItemTarget(INSPECTOR_ITEM* item, void* target);
// Look-ups for modules that take over an item the tree already holds: the menu with that title
// anywhere in the tree, and the item of a menu (null: the root) with that label. Null when none.
INSPECTOR_MENU* inspectorFindMenu(const char* title);
INSPECTOR_ITEM* inspectorFindItem(const INSPECTOR_MENU* menu, const char* name);

// ---- life cycle and the frame ----
void inspectorBuildDebugMenus();
void inspectorFreeAll();
void inspectorFreeMenu(INSPECTOR_MENU* menu);
uint32_t inspectorIsOpen();
void inspectorUpdate();
void inspectorDraw();
void inspectorDebugPass();
// Queues one debug text at a position in sixteenths of the debug-text grid. At most
// kInspectorTextsPerFrame a frame: further texts of the frame are dropped (logged once).
void inspectorPrint(const char* text, int32_t x16, int32_t y16);
inline constexpr int32_t kInspectorTextsPerFrame = 100;

// The key that opens the inspector (and closes it again): F12, which no default binding uses.
inline constexpr int kInspectorOpenKey = 0x58;

// ---- state ----
extern INSPECTOR_MENU gInspectorRootMenu;
extern INSPECTOR_MENU* gInspectorCurrentMenu;
extern INSPECTOR_ITEM* gInspectorCurrentItem;
extern uint32_t gInspectorOpen;  // set while the inspector holds the d-pad and the menu buttons
extern INSPECTOR_MENU* gInspectorSoundMenu;
extern int32_t gInspectorSoundGroup, gInspectorSoundScript;
extern uint32_t gInspectorEmitter;

// The screen-effect choice ("Screen Effects" triggers "None" .. "Stealth", one of seven).
extern uint32_t gScreenEffectSwitch[7];
extern uint32_t gScreenEffectLatch[7];
extern int32_t gScreenEffectOverride;

// Switches kept by the inspector, 0 at start.
extern uint32_t gPerformanceCounterOld, gResetPerformanceCounterOld, gShowSkeleton, gShowIKAxes, gShowLights,
    gShowShadows, gShowNearestLight, gShowMountPoints, gParticleStatsSwitch, gRavvikInvisible, gShowNpcLosLine,
    gShowLastFightCameraPath, gShowLastAnimationPath, gShowMemoryProfiles;
// "Show Performance" and "Reset Performance".
extern uint32_t gShowPerformance, gResetPerformance;
// Switches kept by the inspector, 1 at start; the draw-class switches of the world render pass.
extern uint32_t gShadowsSwitch, gVuParticleRenderer, gControlstateDebugPrintfs, gParticlesSwitch, gCharactersSwitch,
    gObjectsSwitch, gTransparenciesSwitch, gEnvironmentSwitch, gHudSwitch, gTexturesSwitch;
// Physics-mesh values read by the physics mesh.
extern int32_t gPhysicsMeshConstrainLoops;
extern float gPhysicsMeshGravity, gPhysicsMeshDragCoef;

// ---- what the inspector reaches through hooks ----
// Drawing, installed by the renderer. Until a call is installed it draws nothing.
struct INSPECTOR_DRAW_HOOKS {
  void (*debugText)(const char* text, int32_t x16, int32_t y16);  // the frame's debug text list
  void (*printSetFont)(int32_t font);
  void (*printSetColourRGB)(uint32_t rgb);             // red in the low byte, alpha 128
  void (*printSetColour)(uint32_t rgba);               // red in the low byte
  void (*printSetScale)(float x, float y);
  int32_t (*screenHeight)();                           // lines of the virtual screen
  void (*line3d)(const float* from, const float* to, uint32_t colour);
  // An immediate prim block with the 2D screen transform and depth and alpha tests off; line
  // strips of (x, y) points in one colour (0xAARRGGBB... as the prims take it: red low byte).
  void (*graphOpen)();
  void (*graphLineStrip)(const float* xy, int32_t points, uint32_t colour);
  void (*graphClose)();
};
void inspectorSetDrawHooks(const INSPECTOR_DRAW_HOOKS& hooks);
const INSPECTOR_DRAW_HOOKS& inspectorDrawHooks();

// Pages of the main tree whose items belong to modules above core. The tree creates each such
// menu at its place and hands it to the owner's builder, when one is installed.
enum INSPECTOR_PAGE : int32_t {
  INSPECTOR_PAGE_CAMERA,              // top-level "Camera" (the game camera)
  INSPECTOR_PAGE_RAGE,                // "Rage Mode" (the player)
  INSPECTOR_PAGE_HEALTH,              // "Ravvik Health" (the player)
  INSPECTOR_PAGE_INVERSE_KINEMATICS,  // "Inverse Kinematics" (joint limits)
  INSPECTOR_PAGE_COUNT
};
using InspectorPageBuilder = void (*)(INSPECTOR_MENU* menu);
void inspectorSetPageBuilder(INSPECTOR_PAGE page, InspectorPageBuilder builder);
// Called once the main tree stands, so modules take over the items whose variables they own
// (inspectorFindItem + inspectorSetItemTarget). Adding the same one twice keeps one.
using InspectorRegistrar = void (*)();
void inspectorAddRegistrar(InspectorRegistrar registrar);

// The sound test and the sound-table items, installed by the sound system.
struct INSPECTOR_SOUND_HOOKS {
  const char* (*groupName)(int32_t group);                  // null past the table's end
  const char* (*scriptName)(int32_t group, int32_t script); // null past the list's end
  // Plays the script on the emitter, making the emitter first when it is not a live one.
  void (*playScript)(uint32_t* emitter, int32_t group, int32_t script);
};
void inspectorSetSoundHooks(const INSPECTOR_SOUND_HOOKS& hooks);

// The body-part records of the joint limits: display name and other-side bone id of a body-part
// bit (the wide set when flag is set); false when the bit has no record.
using InspectorBodyPartLookup = bool (*)(uint32_t value, uint32_t flag, const char** name, uint32_t* otherSide);
void inspectorSetBodyPartLookup(InspectorBodyPartLookup lookup);

// The value text of an item as the menu shows it ("" for none).
void inspectorItemValueText(const INSPECTOR_ITEM* item, char* out, int32_t size);

// ---- debug displays (core/debugdisp.cpp) ----
void debugShowNearestLight();
void profileDrawDisplay();
void debugDrawLastCameraPath();
void debugDrawLastAnimationPath();


#include "core/debugdisp.h"  // debugDrawAxes, debugDrawJointCone and the other displays
