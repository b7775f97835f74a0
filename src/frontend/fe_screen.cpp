// The screen record: its menu, callbacks, back link and pending next screen, its update (menu,
// back handling, own update) and its render (highlighting, own render, menu).
#include "frontend/fe_screen.h"

#include <cstdlib>

#include "core/platform/vyx/plat.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"

// Creates and frees the front end's screen records and guards access to them: a shared null check
// asserts, after which a function does nothing or answers 0, false, null or -1. A screen owns the
// menu made with it, while its back and next links are plain pointers that destruction leaves
// alone. Being active is a flag on the menu, so a screen without a menu never counts as active. In
// a frame, the update runs the menu before the screen's callback, and the render settles which
// option captions show before the menu is drawn.
uint32_t gFeScreenAllocFailures = 0;

namespace {
bool check(const FE_SCREEN* screen) { return ASSERT(screen != nullptr, "passed NULL screen pointer") != 0; }
}  // namespace

FE_SCREEN* FE_SCREEN_Create() {
  FE_SCREEN* s = nullptr;
  // An injected failure uses up one count and skips calloc, so it takes the same path as an
  // exhausted heap: with the counter at 2, two calls return null and the third allocates.
  if (gFeScreenAllocFailures > 0)
    --gFeScreenAllocFailures;
  else
    s = static_cast<FE_SCREEN*>(std::calloc(1, sizeof(FE_SCREEN)));
  if (!ASSERT(s != nullptr, "error mallocing FE_SCREEN")) return nullptr;
  s->menu = FE_MENU_Create();
  return s;
}

void FE_SCREEN_Destroy(FE_SCREEN* screen) {
  if (!check(screen)) return;
  // The menu goes first, since its only pointer here is lost with the record.
  if (screen->menu) FE_MENU_Destroy(screen->menu);
  std::free(screen);
}

void FE_SCREEN_SetTitle(FE_SCREEN* screen, int32_t text) {
  if (check(screen)) screen->title = text;
}
int32_t FE_SCREEN_GetTitle(const FE_SCREEN* screen) { return check(screen) ? screen->title : 0; }
void FE_SCREEN_SetFlags(FE_SCREEN* screen, uint32_t bits) {
  if (check(screen)) screen->flags |= bits;
}
void FE_SCREEN_ClearFlags(FE_SCREEN* screen, uint32_t bits) {
  if (check(screen)) screen->flags &= ~bits;
}
bool FE_SCREEN_TestFlags(const FE_SCREEN* screen, uint32_t bits) {
  // One matching bit is enough; the test does not ask for all of them.
  return check(screen) && (screen->flags & bits) != 0;
}
void FE_SCREEN_SetEnter(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback) {
  if (check(screen)) screen->enter = callback;
}
void FE_SCREEN_SetUpdate(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback) {
  if (check(screen)) screen->update = callback;
}
void FE_SCREEN_SetLeave(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback) {
  if (check(screen)) screen->leave = callback;
}
void FE_SCREEN_SetRender(FE_SCREEN* screen, FE_SCREEN_CALLBACK callback) {
  if (check(screen)) screen->render = callback;
}
FE_MENU* FE_SCREEN_GetMenu(const FE_SCREEN* screen) { return check(screen) ? screen->menu : nullptr; }
void FE_SCREEN_SetBack(FE_SCREEN* screen, FE_SCREEN* back) {
  if (check(screen)) screen->back = back;
}
FE_SCREEN* FE_SCREEN_GetBack(const FE_SCREEN* screen) { return check(screen) ? screen->back : nullptr; }
void FE_SCREEN_SetNext(FE_SCREEN* screen, FE_SCREEN* next) {
  if (check(screen)) screen->next = next;
}
FE_SCREEN* FE_SCREEN_GetNext(const FE_SCREEN* screen) { return check(screen) ? screen->next : nullptr; }

int32_t FE_SCREEN_GetTransitionClass(const FE_SCREEN* screen) {
  if (!check(screen) || !screen->menu) return -1;
  // FE_GoToScreen and FE_GoBack choose the transition kind from these classes, so regrouping a
  // menu type here changes its transitions there.
  switch (FE_MENU_GetType(screen->menu)) {
    case FE_MENU_CAROUSEL: case FE_MENU_NONE: return 0;
    case FE_MENU_LIST: case FE_MENU_LIST_RIGHT: return 1;
    case FE_MENU_GRID: return 2;
    case FE_MENU_WHEEL: return 3;
    case FE_MENU_TICKER: return 4;
    default: return -1;
  }
}

void FE_SCREEN_Enter(FE_SCREEN* screen) {
  if (check(screen) && screen->enter) screen->enter(screen);
}
void FE_SCREEN_Leave(FE_SCREEN* screen) {
  if (check(screen) && screen->leave) screen->leave(screen);
}

void FE_SCREEN_Activate(FE_SCREEN* screen) {
  if (check(screen) && screen->menu) FE_MENU_SetFlags(screen->menu, FE_MENU_ACTIVE);
}
void FE_SCREEN_Deactivate(FE_SCREEN* screen) {
  if (check(screen) && screen->menu) FE_MENU_ClearFlags(screen->menu, FE_MENU_ACTIVE);
}
bool FE_SCREEN_IsActive(const FE_SCREEN* screen) {
  return check(screen) && screen->menu && FE_MENU_TestFlags(screen->menu, FE_MENU_ACTIVE);
}

void FE_SCREEN_Update(FE_SCREEN* screen) {
  if (!check(screen)) return;
  FE_MENU* m = screen->menu;
  if (m && FE_MENU_TestFlags(m, FE_MENU_ACTIVE)) {
    FE_MENU_Update(screen, m);
    // Tested after the menu's update, so a busy flag raised in this frame already holds off the
    // back handling.
    if (!FE_MENU_TestFlags(m, FE_MENU_BUSY)) FE_MAIN_CheckBack(screen);
  }
  // Runs even when the menu is inactive or absent; a callback that must wait for activation has to
  // test for it itself.
  if (screen->update) screen->update(screen);
}

void FE_SCREEN_Render(FE_SCREEN* screen) {
  if (!check(screen)) return;
  const FE_TRANSITION& tr = gFeState.transition;
  FE_MENU* m = screen->menu;
  if (!tr.running) {
    if (m && FE_MENU_GetCount(m) > 0) {
      FE_MENU_OPTION* o = FE_MENU_GetOption(m, FE_MENU_GetCurrent(m));
      // At rest the current option gets back the shown flag that a transition cleared; options
      // marked to keep their state are left alone.
      if (o && !(o->flags & FE_OPTION_KEEP_SHOWN)) o->flags |= FE_OPTION_SHOWN;
    }
  } else if (FE_SCREEN* parent = FE_TRANSITION_GetParentScreen(&tr)) {
    // The chosen caption flies as the title: it is not drawn in its row as well.
    FE_MENU* pm = parent->menu;
    // Only FE_MENU_LIST is exempt; FE_MENU_LIST_RIGHT has its current caption hidden like the
    // other types.
    if (pm && FE_MENU_GetType(pm) != FE_MENU_LIST && FE_MENU_GetCount(pm) > 0)
      if (FE_MENU_OPTION* o = FE_MENU_GetOption(pm, FE_MENU_GetCurrent(pm))) o->flags &= ~FE_OPTION_SHOWN;
  }
  if (screen->render) screen->render(screen);
  if (m) FE_MENU_Render(m);
}
