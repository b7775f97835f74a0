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
