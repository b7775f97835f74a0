#pragma once
// Text and sprite printing.
#include <cstdint>

void PrintInit(int32_t font);
void PrintSetFont(int32_t font);
void PrintSetColour(int32_t red, int32_t green, int32_t blue, int32_t alpha);
void PrintSetScale(float x, float y);
// The print state the system-font texts read: the font (its first glyph's sprite id), the space
// width and the extra spacing (signed bytes).
int32_t PrintGetFont();
int32_t PrintGetSpaceWidth();
int32_t PrintGetSpacing();
// Prints formatted text at a virtual-screen position.
void PrintXf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Deferred prints: the count of this frame's records, and their draw.
extern int32_t gDeferredPrintCount;
void PrintDrawDeferred();
