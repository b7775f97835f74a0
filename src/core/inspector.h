#pragma once
// The debug inspector and the debug displays the main loop draws.
#include <cstdint>

void inspectorBuildDebugMenus();
void inspectorFreeAll();
void inspectorUpdate();
void inspectorDraw();
void inspectorDebugPass();
// Set while the inspector holds the d-pad and the menu buttons.
extern uint32_t gInspectorOpen;
// Inspector switches of the debug overlays, 0 at start.
extern uint32_t gShowNearestLight;
extern uint32_t gShowLastFightCameraPath;
extern uint32_t gShowLastAnimationPath;
void debugShowNearestLight();
void profileDrawDisplay();
void debugDrawLastCameraPath();
void debugDrawLastAnimationPath();

// Items and menus that modules register their tuning variables with. The type word's code is
// the item's kind (1 toggle, 3 angle shown in degrees, 0x8002 integer on new presses, 0x800C
// body-part selector); bit 31 is the item's flag.
struct INSPECTOR_MENU;
struct INSPECTOR_ITEM;
INSPECTOR_MENU* inspectorAddMenu(INSPECTOR_MENU* parent, const char* name, const char* title);
INSPECTOR_ITEM* inspectorAddItem(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t type, const char* help);
INSPECTOR_ITEM* inspectorAddItemNoHelp(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t type);
INSPECTOR_ITEM* inspectorAddFlaggedItem(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t flag,
                                        const char* help);
void inspectorSetItemTarget(INSPECTOR_ITEM* item, void* target);

// Debug displays: three unit axes at a position (the matrix's rotation, or the world's without
// one), and a joint's swing cone.
struct xmathVector;
struct xmathMatrix;
void debugDrawAxes(const xmathVector* position, const xmathMatrix* matrix);
void debugDrawJointCone(const xmathMatrix* matrix, float minX, float maxX, float minY, float maxY, float length,
                        uint32_t apexColour, uint32_t rimColour1, uint32_t rimColour2, int32_t segments);
