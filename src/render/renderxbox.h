#pragma once
// Camera set-up, loading screens and screen quads.
#include <cstdint>

// Shows an image file full screen at once.
void xbox_show_quickie_image(const char* fileName);
