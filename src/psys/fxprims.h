#pragma once
// Effect primitives and shockwaves.
#include <cstdint>

void hemisphere_update_all();
void torus_update_all();
void fxlight_update_all();
void shockwaveUpdateAll();
