#pragma once
// The sprite texture set.
#include <cstdint>

void vramtexLoad(const char* baseName);
void vramtexUnload();
