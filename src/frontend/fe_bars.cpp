// The front end's bars: the screen-wide background bands and the gradient quads.
#include "frontend/fe_bars.h"

#include "render/primbuff.h"
#include "render/world.h"

namespace {
// One blended quad, corners in strip order: upper left, upper right, lower left, lower right.
void drawQuad(const CAMERA* target, float x0, float y0, float x1, float y1, uint32_t top, uint32_t bottom) {
  PRIM_BLOCK* b = target ? primsOpen(target, nullptr, PRIMORDER_OVERLAY) : primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetBlend(b, 3);
  const float positions[12] = {x0, y0, 1.0f, x1, y0, 1.0f, x0, y1, 1.0f, x1, y1, 1.0f};
  const uint32_t colours[4] = {top, top, bottom, bottom};
  primsAddStripCopyUntextured(b, 4, positions, colours, 1);
  primsClose(b);
}
}  // namespace

void FE_DrawGenericBar(float x, float y, float width, float height, uint32_t top, uint32_t bottom) {
  drawQuad(nullptr, x, y, x + width, y + height, top, bottom);
}

void FE_DrawBackgroundBar(const CAMERA* target, int32_t which, int32_t y, uint32_t colour) {
  const float h = float(gScreenHeight);
  if (which == 1)
    drawQuad(target, 0.0f, 0.0f, 512.0f, float(y), colour, colour);
  else
    drawQuad(target, 0.0f, h - float(y), 512.0f, h, colour, colour);
}
