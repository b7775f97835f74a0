#pragma once
// Weather.
#include <cstdint>

struct SCENE;
void weather_set(int32_t kind, SCENE* scene);
void weather_update();

// How the camera-locked weather is clipped against the room in view (0 none, 1 shrunk box, 2
// grown box, 3 hidden) and that room; the weather sets them, the particle render reads them.
extern int32_t gWeatherStrategy;
extern int32_t gWeatherClipRoom;
