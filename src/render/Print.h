#pragma once
// Text and sprite printing on the 512 x 448 virtual screen. A font is the sprite id of its first
// glyph (code 33); the glyph of code c is font + (c - 33). Prints lay glyphs out with one global
// print state and add a textured quad per glyph to a prim block, in a base pass and, for fonts
// with an outline font, a second pass. Pad-button pictures come in through markup: 0xAC and a
// letter, or the one-byte symbols of the buttons.
#include <cstdint>

struct CAMERA;

constexpr uint32_t PRINT_CENTRED = 0xFFBB7744u;  // x of a deferred print that is centred
constexpr int32_t PRINT_MAX_DEFERRED = 20;
constexpr int32_t PRINT_DEFERRED_TEXT = 64;
constexpr int32_t PRINT_MAX_TEXT = 100;    // a print of this many characters or more is refused
constexpr int32_t PRINT_BLUR_SAMPLES = 37;
constexpr int32_t PRINT_FONT_MAIN = 117;     // drawn with its outline font 253
constexpr int32_t PRINT_FONT_OUTLINE = 253;
constexpr int32_t PRINT_BUTTONS_SMALL = 430;
constexpr int32_t PRINT_BUTTONS_LARGE = 733;
constexpr uint8_t PRINT_BUTTON_MARK = 0xAC;

struct VRAM_SPRITE;

struct PRINT_STATE {
  uint32_t font;
  int32_t outlineFont;  // -1 none
  int8_t lineHeight;
  int8_t spaceWidth;
  int8_t spacing;
  uint8_t colour[4];  // red, green, blue, alpha; 128 full
  int16_t yMultiplier;
  float xPrintScale, yPrintScale;
  int32_t heightMultiplier;
  uint32_t glowMode;     // 0 plain, 1 orange glow, 2 glow in the print colour
  uint32_t blurMode;     // 0 none, 1 and 2 blurred (2 with a sharp centre), 3 blurred with blend 6
  float blurRadius;
  uint32_t spacingMode;  // 0 proportional, 1 all as wide as the widest, 2 digits as the widest digit
  uint32_t widestDigit, widestGlyph;
  float blurDisc[PRINT_BLUR_SAMPLES][2];
};
extern PRINT_STATE gPrintState;
// Set by the front end while its prints must draw at once rather than over the camera's view.
extern uint8_t gPrintImmediate;
// Called, when set, for every glyph quad a print adds (each blurred copy and the outline pass
// too) just before it goes into the prim block: x and y are the character's pen position, index
// its place in the text, quad the four corners (x, y, z; top-left, top-right, bottom-left,
// bottom-right), colour red in the low byte. It may move the corners and change the colour.
using PrintGlyphQuadHook = void (*)(float x, float y, int32_t index, float quad[12], const float uvs[8],
                                    uint32_t* colour);
extern PrintGlyphQuadHook gPrintGlyphQuadHook;

// --- state ---
void PrintInit(int32_t font);
// Selects a font; returns the sprite whose height became the line height (null without sprites).
const VRAM_SPRITE* PrintSetFont(int32_t font);
void PrintSetColour(uint32_t rgba);  // red in the low byte
void PrintSetColour(int32_t red, int32_t green, int32_t blue, int32_t alpha);
void PrintSetColourRGB(uint32_t rgb);  // red in the low byte; alpha 128
void PrintSetAlpha(int32_t alpha);
void PrintSetScale(float x, float y);
void PrintSetGlowMode(uint32_t mode);
void PrintSetBlur(uint32_t mode, float radius);
void PrintSetSpacingMode(uint32_t mode);
void PrintSetColourOverride(int32_t red, int32_t green, int32_t blue, int32_t alpha);
void PrintClearColourOverride();
// The print state the system-font texts read: the font (its first glyph's sprite id), the space
// width and the extra spacing (signed bytes).
int32_t PrintGetFont();
int32_t PrintGetSpaceWidth();
int32_t PrintGetSpacing();

// --- measuring ---
int32_t PrintGetStringWidth(const char* text);
int32_t PrintGetLineHeight();
int32_t PrintGetCentredX(const char* text);
int32_t PrintGetColumnCentredX(const char* text, int32_t n, int32_t i);
int32_t PrintCountWrappedLines(const char* text, int32_t unused, int32_t width);
int32_t PrintCountSlashes(const char* text);

// --- glyphs and buttons ---
int32_t PrintGetButtonIndex(int32_t letter);
// Whether an alternate-form mark before this code gives a button picture (the code is a button
// symbol or a letter PrintGetButtonIndex knows).
bool PrintMarkNamesButton(uint8_t code);
int32_t PrintGetGlyphSprite(int32_t alt, int32_t font, uint8_t code, float* xScale, float* yScale, float* extra,
                            float* yOffset);
// The alpha byte of blur sample i (0..36) for a print alpha in a blur mode.
uint8_t PrintBlurSampleAlpha(uint8_t alpha, uint32_t mode, int32_t sample);

// --- printing ---
int32_t PrintX(const char* text, int32_t x, int32_t y, int32_t unused, const CAMERA* camera);
int32_t PrintXf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t PrintXCentred(const char* text, int32_t y, int32_t unused, const CAMERA* camera);
int32_t PrintXWrapped(const char* text, int32_t x, int32_t y, int32_t lineStep, const CAMERA* camera, int32_t width);
int32_t PrintXWrappedCentred(const char* text, int32_t y, int32_t lineStep, const CAMERA* camera, int32_t width);
int32_t PrintDrawButtonIcon(int32_t large, const CAMERA* camera, int32_t x, int32_t y, int32_t letter,
                            int32_t brightness);
// The screen position at which the last print drew (or skipped) its character i; false past it.
bool PrintGetCharPosition(int32_t i, float* x, float* y);

// --- the deferred print queue (the game clears the count at the start of every main-loop pass) ---
extern int32_t gDeferredPrintCount;
void PrintAddDeferred(int32_t unused, int32_t font, const char* text, float xPrintScale, float yPrintScale,
                      uint32_t colour, uint32_t x, int32_t y);
void PrintDrawDeferred();
void PrintClearDeferred();

// Trace and hook functions other code calls; they do nothing.
void PrintTraceLabel(const char* label, ...);
void PrintNullHook();
