#pragma once
// Effect primitives and shockwaves.
#include <cstdint>

void hemisphere_update_all();
void torus_update_all();
void fxlight_update_all();
void shockwaveUpdateAll();

// The visible hemisphere and torus primitives of the camera's scene.
struct CAMERA;
void hemisphereRenderCamera(CAMERA* camera);
void torusRenderCamera(CAMERA* camera);
