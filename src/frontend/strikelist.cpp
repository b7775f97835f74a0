// The strike list: the hero's finishing strikes as four positions by four strike levels, with
// the button sequence of each level he knows and a small diagram of each position. The page
// slides in from the sides; the pause screen and the save point draw it while it is open.
#include <algorithm>
#include <cstdio>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "frontend/hud.h"
#include "frontend/modal.h"
#include "frontend/pause.h"
#include "render/Print.h"
#include "render/primbuff.h"
#include "render/text.h"
#include "render/textids.h"
#include "render/vramtex.h"

uint32_t gStrikeScreenRequest = 0;

namespace {
struct Slide {
  int32_t offset = -512;
  int32_t step = 51;
  int32_t finished = 0;
};
Slide gSlide;

uint32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) { return modalRgba(r, g, b, a); }
const char* uiText(int32_t id) { return modalText(id); }

struct Column {
  int32_t x;
  uint32_t box, text;
};
const Column kColumns[5] = {{14, rgba(0, 0, 0, 63), 0},
                            {111, rgba(0, 0, 18, 80), rgba(50, 110, 200, 128)},
                            {208, rgba(0, 18, 0, 80), rgba(0, 200, 0, 128)},
                            {305, rgba(18, 18, 0, 80), rgba(200, 200, 0, 128)},
                            {402, rgba(18, 9, 0, 80), rgba(200, 100, 0, 128)}};
constexpr int32_t kRowY[4] = {74, 108, 142, 176};
constexpr int32_t kNameY[4] = {77, 111, 145, 179};

// One textured quad centred on (x, y) in the primitive buffer's units; the orientation turns its
// texture (-1 plain).
void drawIcon(float x, float y, int32_t sprite, uint32_t colour, float scale, int32_t orientation) {
  const VRAM_SPRITE* s = vramtexGetSprite(sprite);
  if (!s) return;
  const float hw = float(s->width / 2) * scale, hh = float(s->height) / 2.0f * scale;
  static const float kUv[5][8] = {{0, 0, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0, 0, 0},
                                  {0, 0, 0, 1, 1, 0, 1, 1}, {0, 0, 1, 0, 0, 1, 1, 1}};
  const int32_t o = std::clamp(orientation + 1, 0, 4);
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  // Drawn over the level's depth, as the rest of the pause's pages.
  primsSetDepthAndAlphaTest(b, 5, 0, 0, 0);
  primsSetBlend(b, 4);
  primsSetTextureFromVRAMTGA(b, sprite);
  const float positions[12] = {x - hw, y - hh, 1.0f, x + hw, y - hh, 1.0f, x - hw, y + hh, 1.0f, x + hw, y + hh, 1.0f};
  primsAddStripCopyTextured(b, 4, positions, kUv[o], &colour, 0);
  primsClose(b);
}

struct Icon {
  int32_t sprite, x, y, orientation;
};
// The diagram of each position, in the primitive buffer's units.
const Icon kIcons[4][7] = {
    {{14, 58, 163, -1}, {440, 58, 179, -1}, {15, 58, 195, -1}, {440, 74, 195, 0}, {14, 90, 195, -1}, {}, {}},
    {{14, 58, 229, -1}, {440, 58, 245, -1}, {15, 58, 261, -1}, {440, 42, 261, 2}, {14, 26, 261, -1}, {}, {}},
    {{440, 42, 329, 2}, {14, 26, 329, -1}, {15, 58, 329, -1}, {440, 74, 329, 0}, {14, 90, 329, -1}, {}, {}},
    {{14, 58, 365, -1}, {440, 58, 381, -1}, {15, 58, 397, -1}, {440, 44, 397, 2}, {14, 30, 397, -1},
     {440, 72, 397, 0}, {14, 86, 397, -1}}};

void printCentredOn(const char* text, int32_t x, int32_t y) { PrintX(text, x - PrintGetStringWidth(text) / 2, y, 0, nullptr); }
}  // namespace

void strikeListReset() { gSlide = Slide{}; }
int32_t strikeListOffset() { return gSlide.offset; }

void strikeListDraw() {
  if (!gSlide.finished) {
    gSlide.offset += gSlide.step;
    if (gSlide.offset > 0) {
      gSlide.offset = 0;
      gSlide.finished = 1;
    }
  }
  const int32_t o = gSlide.offset;
  // A strike level read from a record built elsewhere may lie outside 0..3.
  const int32_t level = std::clamp(gStrikeLevel, 0, 3);
  const int16_t language = textGetLanguage();
  const bool english = language == 0, italian = language == 4, spanish = language == 2;

  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.64f, 0.64f);
  PrintSetColour(rgba(112, 112, 112, 128));
  pauseDrawRect(111 - o, 25, 386, 12, rgba(0, 0, 0, 63));
  printCentredOn(uiText(483), 304 - o, 27);

  // The header row: the position caption, then each level's number and its button sequence.
  pauseDrawRect(o + 14, 40, 95, 32, kColumns[0].box);
  if (italian) PrintSetScale(0.44f, 0.58f);
  else if (english) PrintSetScale(0.62f, 0.64f);
  else PrintSetScale(0.52f, 0.64f);
  PrintXWrapped(uiText(484), o + 16, 42, 8, nullptr, 83);
  for (int32_t c = 1; c <= 4; ++c) {
    const Column& col = kColumns[c];
    pauseDrawRect(o + col.x, 40, 95, 32, col.box);
    if (italian || spanish) PrintSetScale(0.44f, 0.58f);
    else PrintSetScale(0.56f, 0.56f);
    char number[4];
    std::snprintf(number, sizeof number, "%d", int(c));
    PrintSetColour(col.text);
    printCentredOn(number, o + col.x + 47, 42);
    if (c - 1 <= level) {
      char combo[32];
      textBuildButtonComboString(combo, c - 1);
      PrintSetColour(rgba(96, 96, 96, 128));
      printCentredOn(combo, o + col.x + 47, 52);
    }
  }

  // The grid: rows 1 and 3 come in from the left, rows 2 and 4 from the right.
  for (int32_t r = 0; r < 4; ++r) {
    const int32_t shift = r % 2 == 0 ? -o : o;
    for (const Column& col : kColumns) pauseDrawRect(col.x + shift, kRowY[r], 95, 32, col.box);
    for (const Icon& icon : kIcons[r]) {
      if (!icon.sprite) continue;
      const bool arrow = icon.sprite == 440;
      drawIcon(float(icon.x + shift), float(icon.y), icon.sprite, arrow ? rgba(0, 0, 125, 127) : rgba(125, 125, 125, 127),
               arrow ? 0.4f : 1.0f, icon.orientation);
    }
  }
  if (english) PrintSetScale(0.64f, 0.64f);
  else PrintSetScale(0.52f, 0.64f);
  for (int32_t c = 1; c <= 4; ++c) {
    PrintSetColour(kColumns[c].text);
    for (int32_t r = 0; r < 4; ++r) {
      const int32_t shift = r % 2 == 0 ? -o : o;
      const int32_t text = c - 1 <= level ? 393 + 4 * (c - 1) + r : 426;
      PrintXWrapped(uiText(text), kColumns[c].x + 6 + shift, kNameY[r], 8, nullptr, 81);
    }
  }
}

namespace {
// The stand-alone strike screen: the list over the frozen game until back.
void strikeEnter(int32_t) {
  gStrikeScreenRequest = 0;
  strikeListReset();
  inputSetMenuMode();
  gGamePaused = 1;
}
void strikeUpdate() {
  if (gPadHeld & ~gPadPrev & (0x8000000u | 0x2000u)) mainPopHandler();
}
void strikeLeave(int32_t) { gGamePaused = 0; }
}  // namespace

MAIN_HANDLER gStrikeHandler = {MAIN_HANDLER_FREEZE_WORLD | MAIN_HANDLER_TIMED_DESTROY, strikeEnter, nullptr,
                               strikeUpdate, strikeListDraw, strikeLeave};
