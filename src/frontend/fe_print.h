#pragma once
// The front end's printer: the layout of the engine's printer with every glyph quad passed
// through the active character shaders, and FE_Print's effects by flag: a glint bar behind the
// text during transitions (0x100), the edge band (0x800), a soft glow pass (0x200), one plain
// pass (0x400); 2 centres the text on x and 4 ends it at x.
#include <cstdint>
#include <string>

struct CAMERA;

constexpr uint32_t FE_PRINT_CENTRED = 2;
constexpr uint32_t FE_PRINT_RIGHT = 4;
constexpr uint32_t FE_PRINT_GLINT = 0x100;
constexpr uint32_t FE_PRINT_GLOW = 0x200;
constexpr uint32_t FE_PRINT_PLAIN = 0x400;
constexpr uint32_t FE_PRINT_BAND = 0x800;

// The front end's part of the print state: the gradient band's top and bottom colours and
// width, and the alpha factor the print colour's alpha is multiplied by.
struct FE_PRINT_STATE {
  uint32_t gradientTop;
  uint32_t gradientBottom;
  float gradientWidth;
  float alphaFactor;
};
extern FE_PRINT_STATE gFePrintState;

// Selects a font and measures its widest glyph and widest digit (codes 0x21 to 0x79).
void FE_SetFont(int32_t font);
// The width of a text in the current spacing mode and x scale, to the nearest integer.
int32_t FE_GetStringWidth(const char* text);
// The text without the button marks that name no button (kept in scratch when any is dropped):
// printing and measuring one would stop the program.
const char* FE_WithoutBadMarks(const char* text, std::string* scratch);
void FE_SetGradient(uint32_t top, uint32_t bottom, float width);
void FE_SetAlphaFactor(float factor);
// Prints through the active shaders; answers the x after the text.
float FE_PrintX(const char* text, float x, float y, const CAMERA* camera, uint32_t flags);
int32_t FE_Print(const char* text, float x, float y, const CAMERA* camera, uint32_t flags);
// Prints the text in lines no wider than width, each with FE_Print, y growing by the line step;
// answers the y after the last line.
float FE_PrintWrapped(const char* text, float x, float y, float lineStep, const CAMERA* camera, int32_t width,
                      uint32_t flags);
