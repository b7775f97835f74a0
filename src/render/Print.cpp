// Text and sprite printing: glyph layout into prim blocks, button pictures, word wrap and the
// per-frame queue of deferred prints.
#include "render/Print.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "render/primbuff.h"
#include "render/vramtex.h"
#include "render/xbprim.h"

// Turns text into textured quads using one shared print state. PrintSetFont picks the font and
// resets scale, glow and spacing, so those are set after it; colour and blur carry over from print
// to print. Measuring and drawing find their glyphs through the same PrintGetGlyphSprite, which
// keeps centring and wrapping in line with what PrintX draws. PrintX lays a text out once, notes
// each character's pen position and then draws up to two passes. Deferred prints wait in a fixed
// queue that PrintDrawDeferred replays through the same calls.
PRINT_STATE gPrintState{};
// Matters only to prints with a camera; those without one are always opened with PRIMORDER_NOW.
uint8_t gPrintImmediate = 0;
PrintGlyphQuadHook gPrintGlyphQuadHook = nullptr;
// The number of used entries in gDeferred. Drawing leaves it alone; PrintClearDeferred empties the
// queue.
int32_t gDeferredPrintCount = 0;

namespace {
struct DEFERRED_PRINT {
  int32_t font;
  float xPrintScale, yPrintScale;
  uint32_t colour;  // 24-bit, red in the low byte
  uint32_t x;       // or PRINT_CENTRED
  int32_t y;
  char text[PRINT_DEFERRED_TEXT + 1];
};
DEFERRED_PRINT gDeferred[PRINT_MAX_DEFERRED];

// While on, the override replaces the colour of the first pass only; an outline pass keeps the
// print colour.
bool gOverrideOn = false;
uint8_t gOverride[4] = {128, 128, 128, 128};

// Where the last print put each character (its pen position).
float gCharX[PRINT_MAX_TEXT], gCharY[PRINT_MAX_TEXT];
// Belongs to the last print that got as far as its layout. An empty, too long or unopened print
// leaves the old positions in place.
int32_t gCharCount = 0;

// A sprite of the set. Without a loaded set nothing is drawn and glyphs measure 0; with one, an
// id outside the table is a failed check.
const VRAM_SPRITE* sprite(int32_t id) {
  if (!vramtexLoaded()) return nullptr;
  ASSERT(id >= 0 && uint32_t(id) < VRAM_SPRITE_COUNT, "Sprite %d outside the sprite table", int(id));
  return vramtexGetSprite(id);
}
// The advance is packed in the sprite's flags, in the eight bits from bit 13 up.
int32_t advanceOf(const VRAM_SPRITE* s) { return s ? int32_t((s->flags >> 13) & 0xFF) : 0; }
int32_t heightOf(const VRAM_SPRITE* s) { return s ? s->height : 0; }

// The letter a one-byte button symbol stands for, 0 when the code is no symbol.
int32_t symbolLetter(uint8_t code) {
  // These codes turn into button pictures wherever they stand in a text, so braces, the bar and
  // the tilde cannot be printed as themselves.
  switch (code) {
    case '{':
    case 0xA7:  // section sign
      return 'K';
    case '|': return 'A';
    case '}': return 'J';
    case '~': return 'P';
    case 0xA2: return 'C';  // cent sign
    case 0xA3: return 'D';  // pound sign
    case 0xE5:              // a with ring
    case 0xE6:              // ae
      return 'S';
    default: return 0;
  }
}

uint32_t rgbaWord(const uint8_t c[4]) {
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// Keeps the character code and its alt mark beside the quad, so that the second pass can look the
// same character up in the outline font without a new layout.
struct GLYPH_QUAD {
  int32_t sprite;
  float x0, y0, x1, y1;
  bool alt;
  uint8_t code;
  int32_t index;
  float penX, penY;
};

void addGlyph(PRIM_BLOCK* block, int32_t id, const GLYPH_QUAD& g, float dx, float dy, uint32_t colour) {
  const float x0 = g.x0 + dx, y0 = g.y0 + dy, x1 = g.x1 + dx, y1 = g.y1 + dy;
  float positions[12] = {x0, y0, 1.0f, x1, y0, 1.0f, x0, y1, 1.0f, x1, y1, 1.0f};
  static const float uvs[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.99f, 1.0f, 0.99f};
  // The hook runs before the quad is added and gets pointers to the corners and the colour, so
  // what it changes there is what is drawn. It runs for every blur sample and for both passes.
  if (gPrintGlyphQuadHook) gPrintGlyphQuadHook(g.penX, g.penY, g.index, positions, uvs, &colour);
  primsSetTextureFromVRAMTGA(block, id);
  primsAddStripCopyTextured(block, 4, positions, uvs, &colour, 0);
}

// Width of one character as the wrap measures it.
int32_t charWidth(char c) {
  const char one[2] = {c, 0};
  return PrintGetStringWidth(one);
}

// One line of a wrap from text: its length and where the next line starts. A line ends at the
// last space (dropped) once the width is reached, or after the last hyphen when hyphens break;
// a line without a break point is cut where the width is reached, and always takes at least one
// character so that a word wider than the width cannot stall the wrap.
void wrapLine(const char* text, int32_t width, bool hyphens, int32_t* length, int32_t* next) {
  // Example with characters 10 wide: "one two three" at width 65 reaches the limit on the "o" of
  // "two", so the line is "one" and the next starts at 4. At width 75 the limit falls on the
  // second space, which gives "one two" and 8.
  int32_t sum = 0, lastSpace = -1, lastHyphen = -1;
  for (int32_t i = 0; text[i]; ++i) {
    const char c = text[i];
    sum += charWidth(c);
    if (sum >= width) {
      if (c == ' ') {
        *length = i;
        *next = i + 1;
        return;
      }
      // The later of the two break points wins, so the line is as full as it can be.
      if (lastSpace >= 0 && lastSpace >= lastHyphen) {
        *length = lastSpace;
        *next = lastSpace + 1;
        return;
      }
      if (lastHyphen >= 0) {
        *length = lastHyphen + 1;
        *next = lastHyphen + 1;
        return;
      }
      *length = i > 0 ? i : 1;
      // Never cuts between a button mark and its letter, since the letter would then print as
      // plain text. The cut moves before the mark, or, when the mark opens the line, after the
      // letter.
      if (i > 0 && uint8_t(text[i - 1]) == PRINT_BUTTON_MARK) *length = i - 1 > 0 ? i - 1 : i + 1;
      *next = *length;
      return;
    }
    // Noted only after the width test, so a remembered break always lies before the character that
    // reached the limit.
    if (c == ' ') lastSpace = i;
    if (c == '-' && hyphens) lastHyphen = i;
  }
  *length = int32_t(std::strlen(text));
  *next = *length;
}

// Copies a wrapped line into a buffer PrintX accepts.
void copyLine(char* out, const char* text, int32_t length) {
  // PrintX refuses a text of PRINT_MAX_TEXT characters or more. The wrap still steps over the
  // whole line, so what is cut here is not drawn at all.
  if (length > PRINT_MAX_TEXT - 1) length = PRINT_MAX_TEXT - 1;
  std::memcpy(out, text, size_t(length));
  out[length] = 0;
}

// The characters of a line as system-font texts, one each, while a movie plays.
void PrintSystemFontLines(const char* text, int32_t x, int32_t y) {
  const PRINT_STATE& s = gPrintState;
  float penX = float(x), penY = float(y);
  for (int32_t i = 0; text[i]; ++i) {
    const char c = text[i];
    if (c == ' ') {
      penX += float(int32_t(float(s.spaceWidth) * s.xPrintScale));
    } else if (c == '\n') {
      penX = float(x);
      penY += float(s.lineHeight + 1) * float(s.heightMultiplier) * s.yPrintScale;
    } else {
      const char one[2] = {c, 0};
      add_prim_text(one, int32_t(penX), int32_t(penY), s.colour[0], s.colour[1], s.colour[2], s.colour[3]);
      // The pen moves by the current font's widths, not the system font's, so the characters keep
      // the places the wrap reckoned with.
      penX += float(charWidth(c));
    }
  }
}
}  // namespace

void PrintTraceLabel(const char*, ...) {}
void PrintNullHook() {}

// --- state ---

void PrintInit(int32_t font) {
  PRINT_STATE& s = gPrintState;
  int32_t k = 0;
  const float radii[3] = {3.3333333f, 6.6666667f, 10.0f};
  // Twelve directions, 30 degrees apart, at three radii each: 36 offsets, with the centre after
  // them at index 36. Direction 0 points up (0, -r) and direction 3 to the right (r, 0).
  for (int32_t d = 0; d < 12; ++d) {
    const double a = double(d) * 30.0 * 3.14159265358979323846 / 180.0;
    for (float r : radii) {
      s.blurDisc[k][0] = float(std::sin(a)) * r;
      s.blurDisc[k][1] = -float(std::cos(a)) * r;
      ++k;
    }
  }
  s.blurDisc[k][0] = s.blurDisc[k][1] = 0.0f;
  s.font = uint32_t(font);
  // A negative outline font means that PrintX draws one pass only.
  s.outlineFont = -1;
  s.spaceWidth = 5;
  s.spacing = 2;
  for (uint8_t& c : s.colour) c = 128;
  s.glowMode = 0;
  s.blurMode = 0;
  s.blurRadius = 0.0f;
  s.spacingMode = 0;
  s.xPrintScale = s.yPrintScale = 1.0f;
  s.heightMultiplier = 2;
  s.yMultiplier = 2;
  s.widestGlyph = s.widestDigit = 0;
  if (!vramtexLoaded()) return;
  // The widest advances are measured here, for the font given to PrintInit; PrintSetFont does not
  // measure them again. They stay 0 when no sprite set is loaded yet.
  for (int32_t code = 33; code <= 121; ++code) {
    const uint32_t a = uint32_t(advanceOf(sprite(font + code - 33)));
    if (a > s.widestGlyph) s.widestGlyph = a;
    if (code >= '0' && code <= '9' && a > s.widestDigit) s.widestDigit = a;
  }
}

const VRAM_SPRITE* PrintSetFont(int32_t font) {
  PRINT_STATE& s = gPrintState;
  s.font = uint32_t(font);
  // Only the main font has an outline partner, so choosing another font also switches the second
  // pass off.
  s.outlineFont = font == PRINT_FONT_MAIN ? PRINT_FONT_OUTLINE : -1;
  s.heightMultiplier = 2;
  s.yMultiplier = 2;
  s.spaceWidth = 5;
  s.spacing = 0;
  if (font == 461 || font == 597) {
    s.spacing = 2;
    s.yMultiplier = 1;
  }
  if (font == 117 || font == 253 || font == 461 || font == 597) s.heightMultiplier = 1;
  // The line height is that of the glyph 54 places in, code 87, the letter W. The large button set
  // has no letters and uses its first picture. With no set loaded the height is 0 and the answer
  // is null.
  const VRAM_SPRITE* line = sprite(font == PRINT_BUTTONS_LARGE ? font : font + 54);
  s.lineHeight = int8_t(heightOf(line));
  s.glowMode = 0;
  s.spacingMode = 0;
  s.xPrintScale = s.yPrintScale = 1.0f;
  return line;
}

void PrintSetColour(uint32_t rgba) {
  for (int32_t i = 0; i < 4; ++i) gPrintState.colour[i] = uint8_t(rgba >> (8 * i));
}
void PrintSetColour(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  gPrintState.colour[0] = uint8_t(red);
  gPrintState.colour[1] = uint8_t(green);
  gPrintState.colour[2] = uint8_t(blue);
  gPrintState.colour[3] = uint8_t(alpha);
}
// Forces alpha to 128 and ignores the top byte of the argument.
void PrintSetColourRGB(uint32_t rgb) { PrintSetColour((rgb & 0xFFFFFFu) | 0x80000000u); }
void PrintSetAlpha(int32_t alpha) { gPrintState.colour[3] = uint8_t(alpha); }
void PrintSetScale(float x, float y) {
  gPrintState.xPrintScale = x;
  gPrintState.yPrintScale = y;
}
void PrintSetGlowMode(uint32_t mode) { gPrintState.glowMode = mode; }
// Blurring needs both a non-zero mode and a radius above 0. PrintSetFont does not reset it, so it
// has to be turned off by hand.
void PrintSetBlur(uint32_t mode, float radius) {
  gPrintState.blurMode = mode;
  gPrintState.blurRadius = radius;
}
void PrintSetSpacingMode(uint32_t mode) { gPrintState.spacingMode = mode; }
void PrintSetColourOverride(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
  gOverride[0] = uint8_t(red);
  gOverride[1] = uint8_t(green);
  gOverride[2] = uint8_t(blue);
  gOverride[3] = uint8_t(alpha);
  gOverrideOn = true;
}
void PrintClearColourOverride() {
  gOverrideOn = false;
  for (uint8_t& c : gOverride) c = 128;
}
int32_t PrintGetFont() { return int32_t(gPrintState.font); }
int32_t PrintGetSpaceWidth() { return gPrintState.spaceWidth; }
int32_t PrintGetSpacing() { return gPrintState.spacing; }

// --- measuring ---

int32_t PrintGetStringWidth(const char* text) {
  if (!text) return 0;
  const PRINT_STATE& s = gPrintState;
  float width = 0.0f;
  bool alt = false;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    // A newline counts as a space here, so a text of several lines measures as one long line.
    if (*p <= 32) {
      width += float(s.spaceWidth);
      alt = false;
    } else if (*p == PRINT_BUTTON_MARK) {
      alt = true;
    } else {
      float sx, sy, extra, yOffset;
      const int32_t id = PrintGetGlyphSprite(alt, int32_t(s.font), *p, &sx, &sy, &extra, &yOffset);
      width += float(advanceOf(sprite(id))) + extra + float(s.spacing);
      alt = false;
    }
  }
  // Scaled once at the end and truncated: two glyphs of advance 8 with spacing 2 make 20, or 10 at
  // scale 0.5.
  return int32_t(width * s.xPrintScale);
}

int32_t PrintGetLineHeight() { return int32_t(float(gPrintState.lineHeight) * gPrintState.yPrintScale); }

// The screen is 512 units wide: a text 100 wide starts at 256 - 50 = 206.
int32_t PrintGetCentredX(const char* text) { return 256 - (PrintGetStringWidth(text) >> 1); }

// Splits the screen into n + 1 columns counted from 0, so n must not be -1. With n = 3 a column is
// 128 wide and i = 1 centres the text on 192.
int32_t PrintGetColumnCentredX(const char* text, int32_t n, int32_t i) {
  const int32_t w = 512 / (n + 1);
  return w * i + w / 2 - PrintGetStringWidth(text) / 2;
}

int32_t PrintCountWrappedLines(const char* text, int32_t, int32_t width) {
  if (!text) return 0;
  int32_t lines = 0;
  while (*text) {
    int32_t length, next;
    // Hyphens do not break here, as in PrintXWrappedCentred. PrintXWrapped does break at them and
    // may give another number of lines.
    wrapLine(text, width, false, &length, &next);
    ++lines;
    text += next;
  }
  return lines;
}

// Looks at the first 500 characters at most; a null text has none.
int32_t PrintCountSlashes(const char* text) {
  int32_t n = 0;
  for (int32_t i = 0; text && i < 500 && text[i]; ++i) n += text[i] == '/';
  return n;
}

// --- glyphs and buttons ---

namespace {
// The button picture of a letter, -1 for a letter without one.
int32_t buttonIndexOf(int32_t letter) {
  // Several letters share one picture, so different letters can give the same index.
  switch (letter) {
    case 'K': return 0;
    case 'A':
    case 'N': return 1;
    case 'J':
    case 'Y': return 2;
    case '3':
    case 'P': return 3;
    case '2':
    case 'S':
    case 'T': return 4;
    case 'E': return 5;
    case '1':
    case 'D': return 6;
    case 'C': return 7;
    case 'L': return 8;
    case 'R': return 9;
    case 'M': return 10;
    case 'W': return 11;
    default: return -1;
  }
}
}  // namespace

int32_t PrintGetButtonIndex(int32_t letter) {
  const int32_t i = buttonIndexOf(letter);
  if (i < 0) {
    // An unknown letter is a failed check and falls back to picture 0, so callers still get an
    // index inside the set.
    ASSERT(false, "bogus button");
    return 0;
  }
  return i;
}

// Lets a caller ask about a code without setting off the failed check of PrintGetButtonIndex.
bool PrintMarkNamesButton(uint8_t code) { return symbolLetter(code) != 0 || buttonIndexOf(code) >= 0; }

int32_t PrintGetGlyphSprite(int32_t alt, int32_t font, uint8_t code, float* xScale, float* yScale, float* extra,
                            float* yOffset) {
  const PRINT_STATE& s = gPrintState;
  *extra = 0.0f;
  *yOffset = 0.0f;
  *xScale = s.xPrintScale;
  *yScale = s.yPrintScale;
  const int32_t letter = symbolLetter(code);
  // A symbol code gives a button with or without the mark before it; any other code has to be
  // marked. The picture is centred on the line: line height 20 and picture height 12 shift it by 4
  // times the y scale.
  if (letter || alt) {
    const int32_t id = PRINT_BUTTONS_LARGE + PrintGetButtonIndex(letter ? letter : code);
    *yOffset = float(int32_t(float((s.lineHeight - heightOf(sprite(id))) / 2) * s.yPrintScale));
    return id;
  }
  const uint8_t mapped = prim_code_page(code);
  // Glyphs are stored from code 33 on, so "A" (65) is font + 32 when the code page leaves it
  // alone. Codes outside the table all show the glyph at font + 134.
  if (mapped < 33 || mapped > 168) return font + 134;
  return font + (mapped - 33);
}

uint8_t PrintBlurSampleAlpha(uint8_t alpha, uint32_t mode, int32_t sample) {
  if (mode == 2 && sample == PRINT_BLUR_SAMPLES - 1) return uint8_t(int32_t(float(alpha) * 1.3513514f));
  // Shares out twice the alpha in even steps and gives the remainder to the first samples. With 37
  // samples, alpha 128 is 3 each and 17 over: 17 samples get 8 and 20 get 6, 256 together.
  int32_t a = 2 * (alpha / PRINT_BLUR_SAMPLES);
  if (sample < alpha % PRINT_BLUR_SAMPLES) a += 2;
  return uint8_t(a);
}

// --- printing ---

int32_t PrintX(const char* text, int32_t x, int32_t y, int32_t, const CAMERA* camera) {
  if (!text || !*text) return x;
  PRINT_STATE& s = gPrintState;
  PrintTraceLabel("PrintX: %s", text);
  const size_t length = std::strlen(text);
  if (!ASSERT(length < size_t(PRINT_MAX_TEXT), "Printx too big")) return x;
  PRIM_BLOCK* block =
      camera ? primsOpen(camera, nullptr, gPrintImmediate ? PRIMORDER_NOW : PRIMORDER_OVERLAY)
             : primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!block) return x;
  primsSetScreen2DTransform(block, 0.0f, 0.0f);
  switch (s.blurMode) {
    case 0: primsSetBlend(block, 3); break;
    case 1:
    case 2: primsSetBlend(block, 4); break;
    case 3: primsSetBlend(block, 6); break;
    default: break;
  }

  // Layout: the quads of the drawn glyphs and the pen position of every character.
  GLYPH_QUAD quads[PRINT_MAX_TEXT];
  int32_t quadCount = 0;
  float penX = float(x), penY = float(y * s.yMultiplier);
  bool alt = false;
  gCharCount = int32_t(length);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = uint8_t(text[i]);
    // Every byte gets a position, marks, spaces and newlines included, so the index for
    // PrintGetCharPosition is the index in the text.
    gCharX[i] = penX;
    gCharY[i] = penY;
    if (c == PRINT_BUTTON_MARK) {
      alt = true;
      continue;
    }
    if (c < 33) {
      alt = false;
      if (c == '\n') {
        penX = float(x);
        // A line height of 20 with multiplier 2 at scale 1 moves the pen down by 42.
        penY += float(s.lineHeight + 1) * float(s.heightMultiplier) * s.yPrintScale;
      } else {
        penX += float(s.spaceWidth) * s.xPrintScale;
      }
      continue;
    }
    float sx, sy, extra, yOffset;
    const int32_t id = PrintGetGlyphSprite(alt, int32_t(s.font), c, &sx, &sy, &extra, &yOffset);
    const VRAM_SPRITE* g = sprite(id);
    const float advance = float(advanceOf(g));
    const float x0 = penX, y0 = penY + yOffset;
    const float x1 = penX + advance * sx, y1 = y0 + float(heightOf(g)) * float(s.heightMultiplier) * sy;
    // Glyphs wholly off the right, the bottom or the left are not queued, but the pen still moves
    // past them.
    if (g && !(x0 > 512.0f || y0 > 448.0f || x1 < 0.0f))
      quads[quadCount++] = GLYPH_QUAD{id, x0, y0, x1, y1, alt, c, int32_t(i), penX, penY};
    // Spacing modes 1 and 2 give every glyph, or every digit, the widest advance of the font.
    float step = advance;
    if (s.spacingMode == 1 || (s.spacingMode == 2 && c >= '0' && c <= '9'))
      step = float(s.spacingMode == 1 ? s.widestGlyph : s.widestDigit);
    penX += (step + extra + float(s.spacing)) * s.xPrintScale;
    alt = false;
  }

  // First pass: the base font (black under an outline font), red, green and blue only.
  uint8_t colour[4] = {s.colour[0], s.colour[1], s.colour[2], s.colour[3]};
  if (s.outlineFont >= 0) colour[0] = colour[1] = colour[2] = 0;
  const bool blurred = s.blurMode != 0 && s.blurRadius > 0.0f;
  // Comes after the black of the outline case, so the override wins over it. A blurred print keeps
  // its own alpha, because that is what gets shared among the samples.
  if (gOverrideOn) {
    std::memcpy(colour, gOverride, 3);
    colour[3] = blurred ? s.colour[3] : gOverride[3];
  }
  primsSetColourWriteMask(block, 0, 1);
  for (int32_t q = 0; q < quadCount; ++q) {
    const GLYPH_QUAD& g = quads[q];
    if (!blurred) {
      addGlyph(block, g.sprite, g, 0.0f, 0.0f, rgbaWord(colour));
      continue;
    }
    for (int32_t k = 0; k < PRINT_BLUR_SAMPLES; ++k) {
      uint8_t sample[4] = {colour[0], colour[1], colour[2], PrintBlurSampleAlpha(colour[3], s.blurMode, k)};
      // The disc reaches 10 units, so a blur radius of 0.3 spreads the samples up to 3 units from
      // the glyph.
      const float dx = s.blurRadius * s.blurDisc[k][0], dy = s.blurRadius * s.blurDisc[k][1];
      addGlyph(block, g.sprite, g, dx, dy, rgbaWord(sample));
    }
  }

  // Second pass: the outline font in the print colour, all channels, glowing when asked.
  if (s.outlineFont >= 0) {
    uint8_t second[4] = {s.colour[0], s.colour[1], s.colour[2], s.colour[3]};
    primsSetColourWriteMask(block, 0, 0);
    if (s.glowMode != 0) primsSetTrickery(block, 1);
    if (s.glowMode == 1) {
      second[0] = 255;
      second[1] = 80;
      second[2] = 30;
    }
    for (int32_t q = 0; q < quadCount; ++q) {
      const GLYPH_QUAD& g = quads[q];
      float sx, sy, extra, yOffset;
      // The place and size come from the base glyph; only the sprite changes. A button finds the
      // same picture in either font and is drawn over itself in the print colour.
      const int32_t id = PrintGetGlyphSprite(g.alt, s.outlineFont, g.code, &sx, &sy, &extra, &yOffset);
      if (!sprite(id)) continue;
      addGlyph(block, id, g, 0.0f, 0.0f, rgbaWord(second));
    }
  }
  primsClose(block);
  // The pen after the last character, so that a following print can carry on from there.
  return int32_t(penX);
}

int32_t PrintXf(int32_t x, int32_t y, const char* format, ...) {
  char buffer[560];
  va_list args;
  va_start(args, format);
  // Longer output is cut to fit the buffer, and PrintX then applies its own length limit to the
  // rest.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return PrintX(buffer, x, y, 0, nullptr);
}

int32_t PrintXCentred(const char* text, int32_t y, int32_t unused, const CAMERA* camera) {
  return PrintX(text, PrintGetCentredX(text), y, unused, camera);
}

int32_t PrintXWrappedCentred(const char* text, int32_t y, int32_t lineStep, const CAMERA* camera, int32_t width) {
  if (!text) return y;
  char line[PRINT_MAX_TEXT];
  while (*text) {
    int32_t length, next;
    wrapLine(text, width, false, &length, &next);
    copyLine(line, text, length);
    PrintXCentred(line, y, 0, camera);
    // The step is in the same units as y, so PrintX multiplies it by the font's y multiplier too.
    // The returned y is where the next line would go.
    y += lineStep;
    text += next;
  }
  return y;
}

int32_t PrintXWrapped(const char* text, int32_t x, int32_t y, int32_t lineStep, const CAMERA* camera, int32_t width) {
  if (!text) return y;
  char line[PRINT_MAX_TEXT];
  while (*text) {
    int32_t length, next;
    wrapLine(text, width, true, &length, &next);
    copyLine(line, text, length);
    if (gMoviePlaying)
      PrintSystemFontLines(line, x, y);
    else
      PrintX(line, x, y, 0, camera);
    y += lineStep;
    text += next;
  }
  return y;
}

int32_t PrintDrawButtonIcon(int32_t large, const CAMERA* camera, int32_t x, int32_t y, int32_t letter,
                            int32_t brightness) {
  const int32_t id = (large ? PRINT_BUTTONS_LARGE : PRINT_BUTTONS_SMALL) + PrintGetButtonIndex(letter);
  const VRAM_SPRITE* s = sprite(id);
  if (!s) return x;
  const int32_t width = int32_t(float(s->width) * (large ? 0.8f : 1.0f));
  const int32_t height = int32_t(float(s->height) * (large ? 0.8f : 2.0f));
  // Brightness has to stay within -128 to 127: 127 gives 255, while 128 would wrap round to 0.
  const uint32_t level = uint32_t(128 + brightness) & 0xFFu;
  const uint32_t colour = level | level << 8 | level << 16 | 128u << 24;
  add_prim_sprite(camera, id, x, y, 50000, width, height, colour, 1.0f, 0, 0);
  return x + width;
}

bool PrintGetCharPosition(int32_t i, float* x, float* y) {
  // Passing i outside the last print leaves both outputs untouched.
  if (i < 0 || i >= gCharCount) return false;
  *x = gCharX[i];
  *y = gCharY[i];
  return true;
}

// --- deferred prints ---

void PrintAddDeferred(int32_t, int32_t font, const char* text, float xPrintScale, float yPrintScale, uint32_t colour,
                      uint32_t x, int32_t y) {
  if (!text) return;
  if (gDeferredPrintCount >= PRINT_MAX_DEFERRED) {
    plat_debug_printf("Too many prints\n");
    return;
  }
  if (!ASSERT(std::strlen(text) <= size_t(PRINT_DEFERRED_TEXT), "%s: STRING TOO LONG", text)) return;
  // The slot is taken only after all the checks, so a refused text leaves no half-filled entry.
  // The text is copied, and the caller's buffer may change at once.
  DEFERRED_PRINT& d = gDeferred[gDeferredPrintCount++];
  d.font = font;
  d.xPrintScale = xPrintScale;
  d.yPrintScale = yPrintScale;
  d.colour = colour & 0xFFFFFFu;
  d.x = x;
  d.y = y;
  std::snprintf(d.text, sizeof d.text, "%s", text);
}

void PrintDrawDeferred() {
  for (int32_t i = 0; i < gDeferredPrintCount; ++i) {
    const DEFERRED_PRINT& d = gDeferred[i];
    // The order matters: choosing the font resets the scale, and centring measures with both. The
    // state is not restored, so the last entry's font, scale and colour stay set.
    PrintSetFont(d.font);
    PrintSetScale(d.xPrintScale, d.yPrintScale);
    PrintSetColourRGB(d.colour);
    const int32_t x = d.x == PRINT_CENTRED ? PrintGetCentredX(d.text) : int32_t(d.x);
    PrintX(d.text, x, d.y, 0, nullptr);
  }
}

void PrintClearDeferred() { gDeferredPrintCount = 0; }
