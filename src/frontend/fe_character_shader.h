#pragma once
// Character shaders: callbacks that the front-end printer runs on every glyph quad before it is
// drawn. The band shader fades text towards the screen's side edges; the squash shader folds text
// flat along a horizontal band that moves down the screen (the screen transitions).
#include <cstdint>

struct FE_CHARACTER_SHADER;
// Shades one character: quad is four vertices of x, y, z (top-left, top-right, bottom-left,
// bottom-right) on the 512 x 448 virtual screen; colour is red in the low byte, 128 full.
using FE_CHARACTER_SHADER_APPLY = void (*)(FE_CHARACTER_SHADER* shader, float x, float y, int32_t index,
                                           float quad[12], const float uvs[8], uint32_t* colour);
using FE_CHARACTER_SHADER_POINT = void (*)(FE_CHARACTER_SHADER* shader);

struct FE_BAND_SHADER_DATA {
  uint32_t colourA;  // kept, not read
  uint32_t colourB;
  float width;
  float innerLeft, innerRight;
  float outerLeft, outerRight;
  float leftRamp, rightRamp;
};
struct FE_SQUASH_SHADER_DATA {
  float pathStart, pathEnd;
  float span;  // kept, not read
  float bandTop, bandBottom;
  float bandHeight;
  uint32_t progress;  // kept, not read
  int32_t direction;  // 0 folds text away, 1 unfolds it
};

struct FE_CHARACTER_SHADER {
  FE_CHARACTER_SHADER_APPLY apply;
  FE_CHARACTER_SHADER_POINT point;  // empty for both kinds
  int32_t enabled;                  // 1 applies the shader
  FE_CHARACTER_SHADER* next;
  FE_CHARACTER_SHADER* previous;
  union {
    FE_BAND_SHADER_DATA band;
    FE_SQUASH_SHADER_DATA squash;
  };
};

constexpr float FE_SQUASH_BAND_HEIGHT = 50.0f;
// The ramp FE_CharShader_GetSquashRamp answers without an enabled squash shader.
constexpr float FE_SQUASH_NO_RAMP = 3.0f;

void FE_CharShader_Init();
void FE_CharShader_Shutdown();
void FE_CharShader_InitBase(FE_CHARACTER_SHADER* shader, FE_CHARACTER_SHADER_APPLY apply);
void FE_CharShader_Add(FE_CHARACTER_SHADER* shader);
void FE_CharShader_Remove(FE_CHARACTER_SHADER* shader);
void FE_CharShader_SetEnabled(FE_CHARACTER_SHADER* shader, int32_t value);
// The head of the active list (null when empty).
FE_CHARACTER_SHADER* FE_CharShader_GetList();
void FE_CharShader_ApplyAll(float x, float y, int32_t index, float quad[12], const float uvs[8], uint32_t* colour);

void FE_CharShader_CreateBand(FE_CHARACTER_SHADER* shader, uint32_t colourA, uint32_t colourB, float width);
void FE_CharShader_SetBand(FE_CHARACTER_SHADER* shader, uint32_t colourA, uint32_t colourB, float width);
void FE_CharShader_BandApply(FE_CHARACTER_SHADER* shader, float x, float y, int32_t index, float quad[12],
                             const float uvs[8], uint32_t* colour);

void FE_CharShader_CreateSquash(FE_CHARACTER_SHADER* shader);
void FE_CharShader_SetSquash(FE_CHARACTER_SHADER* shader, float top, float bottom, int32_t direction);
void FE_CharShader_SetSquashProgress(FE_CHARACTER_SHADER* shader, float progress);
void FE_CharShader_SquashApply(FE_CHARACTER_SHADER* shader, float x, float y, int32_t index, float quad[12],
                               const float uvs[8], uint32_t* colour);
// How far the band of the first enabled squash shader is from row y (0..2), or 3.0 with none.
float FE_CharShader_GetSquashRamp(float y);
