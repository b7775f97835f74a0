#pragma once
// The sprite texture set.
#include <cstdint>

void vramLoadSpriteTextures(const char* baseName);
void vramFreeSpriteTextures();
