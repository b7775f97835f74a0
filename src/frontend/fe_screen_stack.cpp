// The stack of screens passed through from the options hub: it draws the current title (and,
// during a transition, the flying title over the fading old one) and places the background bars.
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "frontend/fe_bars.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "frontend/fe_screen.h"
#include "render/Print.h"
#include "render/text.h"
#include "render/world.h"

namespace {
// Keeps the path of screens in a fixed array and draws titles and background bars for it. Push and
// pop move pointers only; the screens are neither owned nor freed here. The title update turns the
// transition's title parameter into the position, scale and blur that the title drawing reads, so
// it has to run first in a frame. The bars follow the current screen's menu height instead of the
// stack.
constexpr uint32_t kBarColour = 0x40000000u;

const char* titleText(int32_t id) {
  // Id 0 means no title was set; it and ids past the table give null, and the callers then print
  // nothing.
  if (id <= 0 || id >= TEXT_UI_COUNT) return nullptr;
  const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
  return table[id];
}
}  // namespace

void FE_SCREEN_STACK_Init(FE_SCREEN_STACK* stack) {
  std::memset(static_cast<void*>(stack), 0, sizeof *stack);
  stack->blur = 0.0f;
}

void FE_SCREEN_STACK_Push(FE_SCREEN_STACK* stack, FE_SCREEN* screen) {
  // With 14 screens the next goes into slot 14 and fills the stack; a further push is dropped, so
  // the write stays inside the array.
  if (!ASSERT(stack->count < FE_SCREEN_STACK_SIZE, "Screen Stack Overflow")) return;
  stack->screens[stack->count++] = screen;
}

FE_SCREEN* FE_SCREEN_STACK_Pop(FE_SCREEN_STACK* stack) {
  if (stack->count <= 0) return nullptr;
  FE_SCREEN* top = stack->screens[--stack->count];
  stack->screens[stack->count] = nullptr;
  return top;
}

void FE_SCREEN_STACK_UpdateTitle(FE_SCREEN_STACK* stack) {
  const FE_TRANSITION& tr = gFeState.transition;
  if (!tr.running) {
    stack->blur = 1.0f;
    return;
  }
  const float p = FE_TRANSITION_GetParam(&tr, FE_TRANSITION_TITLE);
  // A straight blend cut to whole units: from 100 to 255 at p 0.5 gives 177.5, stored as 177.
  stack->x = int16_t(int32_t(float(stack->fromX) + float(stack->toX - stack->fromX) * p));
  stack->y = int16_t(int32_t(float(stack->fromY) + float(stack->toY - stack->fromY) * p));
  stack->scale = stack->fromScale + (stack->toScale - stack->fromScale) * p;
  stack->blur = p;
}

void FE_SCREEN_STACK_DrawTitles(FE_SCREEN_STACK* stack) {
  const FE_TRANSITION& tr = gFeState.transition;
  const float p = FE_TRANSITION_GetParam(&tr, FE_TRANSITION_TITLE);
  for (int32_t i = stack->count - 1; i >= 0; --i) {
    FE_SCREEN* s = stack->screens[i];
    if (!ASSERT(s != nullptr, "null entry in screen stack")) return;
    FE_SetFont(FE_FONT_TITLE);
    PrintSetScale(1.0f, 1.0f);
    if (i == stack->count - 1) {
      if (!tr.running) {
        PrintSetColour(gFeTitleColour);
        if (const char* t = titleText(s->title)) FE_Print(t, 256.0f, 36.0f, gFeMenuCamera, FE_PRINT_CENTRED | FE_PRINT_GLOW);
      } else {
        // While a transition runs, the top title comes from the stack's own text id and flying
        // position, not from the screen's title field.
        PrintSetScale(stack->scale, stack->scale);
        PrintSetColour(FE_LerpColour(gFeMenuTextColour, gFeTitleColour, p));
        if (const char* t = titleText(stack->titleText))
          FE_Print(t, float(stack->x), float(stack->y), gFeMenuCamera, FE_PRINT_GLOW);
      }
    } else if (i == stack->count - 2 && tr.running) {
      // Blur is switched on for the outgoing title alone and off again right after it, so later
      // prints are not blurred.
      PrintSetBlur(1, stack->blur);
      PrintSetColour(FE_LerpColour(gFeTitleColour, 0u, p));
      if (const char* t = titleText(s->title)) FE_Print(t, 256.0f, 36.0f, gFeMenuCamera, FE_PRINT_CENTRED | FE_PRINT_PLAIN);
      PrintSetBlur(0, 0.0f);
    }
  }
}

void FE_SCREEN_STACK_DrawBars(FE_SCREEN_STACK* stack) {
  FE_SCREEN* current = gCurrentScreen;
  if (!current || !current->menu) return;
  int32_t h = FE_MENU_GetHeight(current->menu);
  const FE_TRANSITION& tr = gFeState.transition;
  // The pending next screen supplies the height to blend toward; without one the bars stay at the
  // current menu's height.
  if (tr.running && current->next) {
    const int32_t to = FE_MENU_GetHeight(current->next->menu);
    h = int32_t(float(h) + float(to - h) * FE_TRANSITION_GetParam(&tr, FE_TRANSITION_BARS));
  }
  // Centres the menu height plus a margin of 30: a screen height of 448 and a menu of 200 give
  // (448 - 200 - 30) / 2 = 109.
  stack->barY = (gScreenHeight - h - 30) / 2;
  FE_DrawBackgroundBar(gFeMenuCamera, 0, stack->barY, kBarColour);
  FE_DrawBackgroundBar(gFeMenuCamera, 1, stack->barY, kBarColour);
}

uint32_t FE_LerpColour(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const float x = float((a >> shift) & 0xFF), y = float((b >> shift) & 0xFF);
    // Bytes are blended apart so none carries into its neighbour: 0x10 to 0x20 at 0.5 gives 0x18.
    // For t outside 0..1 the mask wraps a result instead of clamping it.
    out |= (uint32_t(int32_t(x + (y - x) * t)) & 0xFF) << shift;
  }
  return out;
}
