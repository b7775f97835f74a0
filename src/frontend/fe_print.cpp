// The front end's printer: glyphs laid out by the engine's printer, each quad shaded by the
// active character shaders; the glint, band and glow effects of FE_Print; wrapped prints.
#include "frontend/fe_print.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/platform/vyx/plat.h"
#include "frontend/fe_bars.h"
#include "frontend/fe_character_shader.h"
#include "render/Print.h"
#include "render/vramtex.h"

// Prints front-end text through the engine's printer, adding effects around it. FE_Print draws the
// glint bar, registers the band shader and prints a blurred pass under the sharp one; it relies on
// FE_PrintX, which places the text and lends the printer a glyph hook and a scaled alpha for that
// one call. FE_PrintWrapped cuts text into lines and sends each through FE_Print. Gradient and
// alpha factor persist in gFePrintState between prints, and the fixed-width spacing modes depend
// on widths measured by FE_SetFont.
FE_PRINT_STATE gFePrintState = {0x60808080u, 0x20808080u, 50.0f, 1.0f};

namespace {
void shadeGlyph(float x, float y, int32_t index, float quad[12], const float uvs[8], uint32_t* colour) {
  FE_CharShader_ApplyAll(x, y, index, quad, uvs, colour);
}

int32_t advanceOf(int32_t sprite) {
  // The advance sits in bits 13 to 20 of the sprite flags: 0x18000 gives 12. Before the textures
  // are loaded, or for an index out of range, it is 0.
  if (!vramtexLoaded() || sprite < 0 || uint32_t(sprite) >= VRAM_SPRITE_COUNT) return 0;
  const VRAM_SPRITE* s = vramtexGetSprite(sprite);
  return s ? int32_t((s->flags >> 13) & 0xFF) : 0;
}

// The advance of a glyph code in the current font and spacing mode, before spacing and scale.
int32_t glyphAdvance(bool alt, uint8_t code) {
  const PRINT_STATE& s = gPrintState;
  // Mode 1 gives every glyph the widest advance, mode 2 only the digits, so changing numbers keep
  // their columns.
  if (s.spacingMode == 1) return int32_t(s.widestGlyph);
  if (s.spacingMode == 2 && code >= '0' && code <= '9') return int32_t(s.widestDigit);
  float sx, sy, extra, yOffset;
  return advanceOf(PrintGetGlyphSprite(alt, int32_t(s.font), code, &sx, &sy, &extra, &yOffset));
}
// The text without the alternate-form marks that name no button picture, which a caption from
// data may hold and the glyph lookup would refuse: the glyph after such a mark prints plain.
}  // namespace

// Answers either the caller's text or the scratch buffer, so the result lasts only as long as both
// stay alive and unchanged.
const char* FE_WithoutBadMarks(const char* text, std::string* scratch) {
  if (!std::strchr(text, char(PRINT_BUTTON_MARK))) return text;
  scratch->clear();
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    if (*p == PRINT_BUTTON_MARK) {
      const uint8_t* q = p;
      while (*q == PRINT_BUTTON_MARK) ++q;
      // The glyph after a whole run of marks decides. Marks before a space or the end of the text
      // are kept.
      if (*q >= 0x21 && !PrintMarkNamesButton(*q)) continue;
    }
    scratch->push_back(char(*p));
  }
  return scratch->c_str();
}

// Selects the font and measures its widest glyph and digit for the fixed-width modes. Textures
// must be loaded first, or both widths come out 0.
void FE_SetFont(int32_t font) {
  PrintSetFont(font);
  uint32_t widest = 0, widestDigit = 0;
  for (uint32_t code = 0x21; code <= 0x79; ++code) {
    float sx, sy, extra, yOffset;
    const uint32_t a = uint32_t(advanceOf(PrintGetGlyphSprite(0, font, uint8_t(code), &sx, &sy, &extra, &yOffset)));
    if (a > widest) widest = a;
    if (code >= '0' && code <= '9' && a > widestDigit) widestDigit = a;
  }
  gPrintState.widestGlyph = widest;
  gPrintState.widestDigit = widestDigit;
}

// Spaces add only the space width, glyphs add their advance plus spacing, and marks add nothing.
// Two glyphs of 10 around a space of 6, with spacing 1, make 11 + 6 + 11 = 28, or 14 at scale 0.5.
int32_t FE_GetStringWidth(const char* text) {
  if (!text) return 0;
  std::string scratch;
  text = FE_WithoutBadMarks(text, &scratch);
  const PRINT_STATE& s = gPrintState;
  float width = 0.0f;
  bool alt = false;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    if (*p == PRINT_BUTTON_MARK) {
      alt = true;
    } else if (*p < 0x21) {
      width += float(s.spaceWidth);
      alt = false;
    } else {
      width += float(glyphAdvance(alt, *p) + s.spacing);
      alt = false;
    }
  }
  return int32_t(std::lround(width * s.xPrintScale));
}

void FE_SetGradient(uint32_t top, uint32_t bottom, float width) {
  gFePrintState.gradientTop = top;
  gFePrintState.gradientBottom = bottom;
  gFePrintState.gradientWidth = width;
}

void FE_SetAlphaFactor(float factor) { gFePrintState.alphaFactor = factor; }

float FE_PrintX(const char* text, float x, float y, const CAMERA* camera, uint32_t flags) {
  if (!text) return x;
  ASSERT(std::strlen(text) < size_t(PRINT_MAX_TEXT), "Printx too big");
  std::string scratch;
  text = FE_WithoutBadMarks(text, &scratch);
  if (flags & FE_PRINT_CENTRED) x -= float(FE_GetStringWidth(text) / 2);
  if (flags & FE_PRINT_RIGHT) x -= float(FE_GetStringWidth(text));
  // The shaders and the alpha factor hold for this print only.
  const PrintGlyphQuadHook previous = gPrintGlyphQuadHook;
  const uint8_t alpha = gPrintState.colour[3];
  gPrintGlyphQuadHook = shadeGlyph;
  // Alpha 128 at factor 0.5 prints at 64. The product has to stay within 0..255 to fit the byte.
  gPrintState.colour[3] = uint8_t(int32_t(float(alpha) * gFePrintState.alphaFactor));
  const int32_t after = PrintX(text, int32_t(x), int32_t(y), 0, camera);
  gPrintState.colour[3] = alpha;
  gPrintGlyphQuadHook = previous;
  return float(after);
}

int32_t FE_Print(const char* text, float x, float y, const CAMERA* camera, uint32_t flags) {
  if (flags & FE_PRINT_GLINT) {
    const float r = FE_CharShader_GetSquashRamp(y);
    if (r > 0.0f && r <= 1.0f) {
      // While the ramp rises to 1 the bar opens around its middle at y + 10: at 0.5 it starts at y
      // + 5, is 10 high and has alpha 16. From 1 to 2 it keeps its full height and fades.
      const uint32_t colour = 128u << 16 | uint32_t(int32_t(r * 32.0f)) << 24;
      FE_DrawGenericBar(0.0f, y + 10.0f * (1.0f - r), 512.0f, 20.0f * r, colour, colour);
    } else if (r > 1.0f && r < 2.0f) {
      const uint32_t colour = 128u << 16 | uint32_t(int32_t((2.0f - r) * 32.0f)) << 24;
      FE_DrawGenericBar(0.0f, y, 512.0f, 20.0f, colour, colour);
    }
  }
  FE_CHARACTER_SHADER band;
  const bool banded = (flags & FE_PRINT_BAND) != 0;
  if (banded) {
    // The band is a local object, so the Remove below must run before this function returns.
    FE_CharShader_CreateBand(&band, gFePrintState.gradientTop, gFePrintState.gradientBottom,
                             gFePrintState.gradientWidth);
    FE_CharShader_Add(&band);
  }
  const uint32_t place = flags & (FE_PRINT_CENTRED | FE_PRINT_RIGHT);
  float after;
  if (flags & FE_PRINT_PLAIN) {
    after = FE_PrintX(text, x, y, camera, place);
  } else {
    if (flags & FE_PRINT_GLOW) {
      // The blurred pass goes first, so the sharp text lands on top of it.
      PrintSetBlur(1, 0.4f);
      FE_PrintX(text, x, y, camera, place);
    }
    PrintSetBlur(0, 0.0f);
    after = FE_PrintX(text, x, y, camera, place);
  }
  if (banded) FE_CharShader_Remove(&band);
  return int32_t(after);
}

float FE_PrintWrapped(const char* text, float x, float y, float lineStep, const CAMERA* camera, int32_t width,
                      uint32_t flags) {
  if (!text) return y;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    int32_t sum = 0, lastSpace = -1, i = 0;
    bool reached = false;
    for (; p[i] && p[i] != '\n'; ++i) {
      if (p[i] == ' ') lastSpace = i;
      const char one[2] = {char(p[i]), 0};
      sum += PrintGetStringWidth(one);
      // The character that reaches the width is left off the line. At 10 units each and width 50,
      // "abc defgh" stops at d, and the line is cut back to "abc".
      if (sum >= width) {
        reached = true;
        break;
      }
    }
    int32_t length = i, next = i;
    if (!reached) {
      if (p[i] == '\n') next = i + 1;
    } else if (p[i] == ' ') {
      next = i + 1;
    } else if (lastSpace >= 0) {
      length = lastSpace;
      next = lastSpace + 1;
    } else {
      // A word wider than the line is broken where the width is reached, keeping at least one
      // character a line and a button mark with the glyph it marks.
      length = i > 0 ? i : 1;
      if (length > 1 && p[length - 1] == PRINT_BUTTON_MARK) --length;
      else if (length == 1 && p[0] == PRINT_BUTTON_MARK && p[1]) length = 2;
      next = length;
    }
    // An empty line prints nothing and leaves y alone, so consecutive newlines add no gap.
    if (length > 0) {
      const std::string line(reinterpret_cast<const char*>(p), size_t(length));
      FE_Print(line.c_str(), x, y, camera, flags);
      y += lineStep;
    }
    p += next;
  }
  return y;
}
