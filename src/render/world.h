#pragma once
// The world: scenes, the per-frame passes and the reaping of destroyed things.
#include <cstdint>

void worldInit();
void worldLoadSharedBundles();
void worldUpdateObjects(float frameTime);
void worldUpdateWornObjects();
void worldUpdateCameras(float frameTime);
void worldBeginFrame();
// Closes the render list recorded in the previous pass and, when that pass was drawn, runs it.
void worldSubmitFrame(int32_t previousPassDrawn);
void worldDraw();
void worldReapDestroyed();
extern uint32_t gWorldRecordedFlags;
