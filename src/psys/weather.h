#pragma once
// Weather.
#include <cstdint>

struct SCENE;
void weather_set(int32_t kind, SCENE* scene);
void weather_update();
