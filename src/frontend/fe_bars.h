#pragma once
// The front end's bar drawing.
#include <cstdint>

// One quad from (x, y) to (x + width, y + height): the two upper corners in the top colour, the
// two lower in the bottom colour (red in the low byte, 128 full).
void FE_DrawGenericBar(float x, float y, float width, float height, uint32_t top, uint32_t bottom);

struct CAMERA;
// One screen-wide band in the colour: which 1 from the top down to y, which 0 from the screen
// height less y down to the bottom.
void FE_DrawBackgroundBar(const CAMERA* target, int32_t which, int32_t y, uint32_t colour);
