#pragma once
// The animated hand-over between two screens: the outgoing menu folds away while the incoming one
// unfolds, the chosen caption flies up to become the title, and the background bars stretch.
#include <cstdint>

#include "frontend/fe_character_shader.h"

struct FE_SCREEN;

// Parameters derived from the progress.
enum FE_TRANSITION_PARAM : int32_t {
  FE_TRANSITION_PROGRESS, FE_TRANSITION_EASED, FE_TRANSITION_FOLD, FE_TRANSITION_UNFOLD,
  FE_TRANSITION_BARS, FE_TRANSITION_TITLE
};

struct FE_TRANSITION {
  FE_SCREEN* from;
  FE_SCREEN* to;
  int32_t kind;  // 0, 2, 4 forward; 1, 3, 5 back
  int16_t running;
  float time;
  float duration;
  float parameters[6];
  FE_CHARACTER_SHADER outgoing;
  FE_CHARACTER_SHADER incoming;
};

void FE_TRANSITION_Init(FE_TRANSITION* tr);
void FE_TRANSITION_Free(FE_TRANSITION* tr);
void FE_TRANSITION_Start(FE_TRANSITION* tr, FE_SCREEN* from, FE_SCREEN* to, float duration);
// Advances by the frame time; 1 in the frame the transition ends.
int32_t FE_TRANSITION_Update(FE_TRANSITION* tr);
void FE_TRANSITION_End(FE_TRANSITION* tr);
int32_t FE_TRANSITION_IsForward(const FE_TRANSITION* tr);
float FE_TRANSITION_GetParam(const FE_TRANSITION* tr, int32_t i);
// The screen that stays below on the stack: from going forward, to going back.
FE_SCREEN* FE_TRANSITION_GetParentScreen(const FE_TRANSITION* tr);
bool FE_TRANSITION_BothAnimated(const FE_SCREEN* a, const FE_SCREEN* b);
// Renders the screen with the incoming shader (which 1) or the outgoing one (which 0).
void FE_TRANSITION_RenderScreen(FE_TRANSITION* tr, FE_SCREEN* screen, int32_t which);
// 0..1 as x runs from a to b (either way); equal bounds are a failed check.
float FE_TRANSITION_Ramp(float x, float a, float b);
