// The animated hand-over between two screens: four parameters derived from the progress by one
// of six kinds move the fold and unfold bands, the background bars and the flying title.
#include "frontend/fe_transition.h"

#include <cstring>

#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "render/world.h"

// Turns elapsed time into six numbers and hands two of them to a pair of squash shaders, one for
// each screen. Init creates the shaders and so has to come first; Start then puts both on the
// character shader list with a common band. Update advances the clock and passes on the fold and
// unfold amounts, while RenderScreen switches one shader on just for the screen it draws. Update
// reports the end but leaves the shaders listed, so End or Free must take them off.
void FE_TRANSITION_Init(FE_TRANSITION* tr) {
  std::memset(static_cast<void*>(tr), 0, sizeof *tr);
  tr->kind = 0;
  tr->duration = 1.0f;
  FE_CharShader_CreateSquash(&tr->outgoing);
  FE_CharShader_CreateSquash(&tr->incoming);
}

void FE_TRANSITION_Free(FE_TRANSITION* tr) {
  FE_CharShader_Remove(&tr->outgoing);
  FE_CharShader_Remove(&tr->incoming);
}

void FE_TRANSITION_Start(FE_TRANSITION* tr, FE_SCREEN* from, FE_SCREEN* to, float duration) {
  const int32_t hf = FE_MENU_GetHeight(from ? from->menu : nullptr);
  const int32_t ht = FE_MENU_GetHeight(to ? to->menu : nullptr);
  // The taller menu sets the band for both shaders, so the two screens share one centre. With
  // heights 200 and 300 on a screen 448 high, h is 300 and the band runs from 74 to 374.
  const int32_t h = hf > ht ? hf : ht;
  tr->duration = duration;
  tr->running = 1;
  tr->from = from;
  tr->to = to;
  ASSERT(tr->kind >= 0 && tr->kind <= 5, "Invalid transition type");
  const float top = float((gScreenHeight - h) / 2);
  const float bottom = float((gScreenHeight + h) / 2);
  FE_CharShader_SetSquash(&tr->incoming, top, bottom, 1);
  FE_CharShader_SetSquash(&tr->outgoing, top, bottom, 0);
  for (FE_CHARACTER_SHADER* s : {&tr->incoming, &tr->outgoing}) {
    FE_CharShader_SetEnabled(s, 0);
    // A shader is on the list at most once.
    FE_CharShader_Remove(s);
    FE_CharShader_Add(s);
  }
}

int32_t FE_TRANSITION_Update(FE_TRANSITION* tr) {
  tr->time += gFrameTime;
  if (tr->time > tr->duration) {
    // Zeroed for the next Start, which does not touch the clock. The parameters stay as the
    // previous frame left them: with a duration of 1 and frames of 0.3, the last values are those
    // for 0.9.
    tr->time = 0.0f;
    tr->running = 0;
    return 1;
  }
  const float t = tr->time / tr->duration;
  float* p = tr->parameters;
  p[FE_TRANSITION_PROGRESS] = t;
  p[FE_TRANSITION_EASED] = FE_MAIN_EaseInOut(t);
  auto r = [t](float a, float b) { return FE_TRANSITION_Ramp(t, a, b); };
  // Even kinds stretch the bars in the first fifth; odd kinds leave them to the last and run the
  // title from 1 down to 0. At t 0.6, kind 0 gives fold 0.8, unfold 0.2, bars 1; kind 1 gives fold
  // 1, unfold 0.6, bars 0.
  switch (tr->kind) {
    case 0:
      p[FE_TRANSITION_TITLE] = r(0.0f, 0.3f), p[FE_TRANSITION_UNFOLD] = r(0.5f, 1.0f);
      p[FE_TRANSITION_FOLD] = r(0.2f, 0.7f), p[FE_TRANSITION_BARS] = r(0.0f, 0.2f);
      break;
    case 1:
      p[FE_TRANSITION_TITLE] = r(1.0f, 0.7f), p[FE_TRANSITION_UNFOLD] = r(0.3f, 0.8f);
      p[FE_TRANSITION_FOLD] = r(0.0f, 0.5f), p[FE_TRANSITION_BARS] = r(0.8f, 1.0f);
      break;
    case 2:
      p[FE_TRANSITION_TITLE] = r(0.0f, 0.3f), p[FE_TRANSITION_UNFOLD] = r(0.3f, 1.0f);
      p[FE_TRANSITION_FOLD] = r(0.0f, 0.7f), p[FE_TRANSITION_BARS] = r(0.0f, 0.2f);
      break;
    case 3:
      p[FE_TRANSITION_TITLE] = r(1.0f, 0.7f), p[FE_TRANSITION_UNFOLD] = r(0.3f, 1.0f);
      p[FE_TRANSITION_FOLD] = r(0.0f, 0.7f), p[FE_TRANSITION_BARS] = r(0.8f, 1.0f);
      break;
    case 4:
      p[FE_TRANSITION_TITLE] = r(0.0f, 0.3f), p[FE_TRANSITION_UNFOLD] = t;
      p[FE_TRANSITION_FOLD] = t, p[FE_TRANSITION_BARS] = r(0.0f, 0.2f);
      break;
    case 5:
      p[FE_TRANSITION_TITLE] = r(1.0f, 0.0f), p[FE_TRANSITION_UNFOLD] = t;
      p[FE_TRANSITION_FOLD] = t, p[FE_TRANSITION_BARS] = r(0.8f, 1.0f);
      break;
    default: ASSERT(false, "invalid transition type in update"); break;
  }
  FE_CharShader_SetSquashProgress(&tr->incoming, p[FE_TRANSITION_UNFOLD]);
  FE_CharShader_SetSquashProgress(&tr->outgoing, p[FE_TRANSITION_FOLD]);
  return 0;
}

void FE_TRANSITION_End(FE_TRANSITION* tr) {
  tr->running = 0;
  FE_CharShader_Remove(&tr->outgoing);
  FE_CharShader_Remove(&tr->incoming);
}

int32_t FE_TRANSITION_IsForward(const FE_TRANSITION* tr) {
  switch (tr->kind) {
    case 0: case 2: case 4: return 1;
    case 1: case 3: case 5: return 0;
    default: ASSERT(false, "invalid transition type"); return 0;
  }
}

float FE_TRANSITION_GetParam(const FE_TRANSITION* tr, int32_t i) {
  return i >= 0 && i < 6 ? tr->parameters[i] : 0.0f;
}

FE_SCREEN* FE_TRANSITION_GetParentScreen(const FE_TRANSITION* tr) {
  return FE_TRANSITION_IsForward(tr) ? tr->from : tr->to;
}

bool FE_TRANSITION_BothAnimated(const FE_SCREEN* a, const FE_SCREEN* b) {
  return a && b && (a->flags & FE_SCREEN_ANIMATED) && (b->flags & FE_SCREEN_ANIMATED);
}

void FE_TRANSITION_RenderScreen(FE_TRANSITION* tr, FE_SCREEN* screen, int32_t which) {
  FE_CharShader_SetEnabled(which == 1 ? &tr->incoming : &tr->outgoing, 1);
  FE_SCREEN_Render(screen);
  // Both are switched off, whichever was on, so nothing drawn after this screen is squashed.
  FE_CharShader_SetEnabled(&tr->incoming, 0);
  FE_CharShader_SetEnabled(&tr->outgoing, 0);
}

float FE_TRANSITION_Ramp(float x, float a, float b) {
  if (b > a) {
    if (x < a) return 0.0f;
    if (x >= b) return 1.0f;
    return (x - a) / (b - a);
  }
  // Falling bounds: Ramp(0.85, 1.0, 0.7) is 0.15 / 0.3 = 0.5, and x below 0.7 gives 1.
  if (b < a) {
    if (x >= a) return 0.0f;
    if (x < b) return 1.0f;
    return (a - x) / (a - b);
  }
  ASSERT(false, "Invalid Parameters to __Normalize");
  return 0.0f;
}
