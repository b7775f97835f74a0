// Menus: creation and set-up, the input steps of the nine types, slides, the highlight fade,
// mouse hover and the layouts.
#include "frontend/fe_menu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ai/ai.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "frontend/fe_character_shader.h"
#include "frontend/fe_main.h"
#include "frontend/fe_print.h"
#include "render/Print.h"
#include "render/primbuff.h"
#include "render/text.h"
#include "render/world.h"
#include "sound/snddrv.h"

// Runs menus of nine types: it reads the pad and mouse, moves the cursor, calls the current row's
// handler, and draws captions, values and arrows. FE_MENU_Update picks an input step by type; that
// step sets a target through FE_MENU_Move and reports whether the frame is taken, and if not
// FE_MENU_CallCurrent passes event 0 or 1 to the row. FE_MENU_Render lays the rows out and
// collects their hot spots, from which hover fills gMenuHover for the next update's clicks. The
// scroll position, hover bytes and mouse position are shared between menus, so one menu is
// expected to be live at a time.
int32_t gMenuScrollTop = 0;
// Set by FE_MENU_Update and cleared by hover, so the mouse is looked at once per update however
// often the menu is drawn.
uint8_t gMenuUpdated = 0;
// Indexed by the FE_HOVER_ values. The bytes keep their state while the mouse rests, so a later
// click still knows what it is on.
uint8_t gMenuHover[6] = {};
// No real position equals INT32_MIN, so the first reading counts as a movement.
int32_t gMenuMouseX = INT32_MIN, gMenuMouseY = INT32_MIN;
const CAMERA* gFeMenuCamera = nullptr;
// How many of the next FE_MENU_Create calls are to fail; each failing call takes one off.
uint32_t gFeMenuAllocFailures = 0;

namespace {
constexpr int32_t kRowHeight = 30;
// Rows visible at once: ten of 30 make a list 300 high, and a longer list scrolls.
constexpr int32_t kListRows = 10;
// Captions end at this column and values start at the next, which leaves 30 between them for the
// left arrow.
constexpr float kCaptionColumn = 241.0f;
constexpr float kValueColumn = 271.0f;
constexpr float kFadeSeconds = 0.2f;
// Colours are packed with red in the lowest byte and alpha in the highest.
constexpr uint32_t kDarkGrey = 48u | 48u << 8 | 48u << 16 | 192u << 24;
constexpr uint32_t kYellow = 128u | 128u << 8 | 128u << 24;
constexpr uint64_t kAcceptButtons = FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT;
constexpr uint32_t kSoundtrackUnavailable = 32u | 32u << 8 | 32u << 16 | 128u << 24;

// Lets the public functions report a null menu and then return without doing anything.
bool check(const FE_MENU* menu) { return ASSERT(menu != nullptr, "passed NULL menu pointer") != 0; }

uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }
float screenHeight() { return float(gScreenHeight); }
uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha & 0xFFu) << 24; }

void cursorSound() { FE_MAIN_PlaySound(FE_SOUND_CURSOR); }

// The remainder of a negative number is negative in C++, so -1 of 5 gives -1 and becomes 4. The
// count must be above zero; callers test for an empty menu first.
int32_t wrapIndex(int32_t i, int32_t count) {
  i %= count;
  return i < 0 ? i + count : i;
}

// The highlight fade: the move shows on the current item 0.2 s after the press.
void updateHighlight(FE_MENU* m) {
  // Second half of the fade: the new row lights up from 0 to 1. At 0.1 s the highlight is 0.5.
  if (m->current == m->target) {
    if (m->highlight < 1.0f) {
      m->highlightTimer += gFrameTime;
      m->highlight = m->highlightTimer / kFadeSeconds;
      if (m->highlightTimer >= kFadeSeconds) {
        m->highlight = 1.0f;
        m->highlightTimer = 0.0f;
      }
    }
    return;
  }
  m->highlightTimer += gFrameTime;
  // First half: the old row fades out. current changes only when this ends, so until then an
  // accept still goes to the old row.
  m->highlight = 1.0f - m->highlightTimer / kFadeSeconds;
  if (m->highlightTimer >= kFadeSeconds) {
    m->current = m->target;
    m->highlightTimer = 0.0f;
    m->highlight = 0.0f;
  }
}

// A click taken from the input layer this frame: the latch is cleared, and the answer is
// whether accept came with it.
bool takeClick() {
  if (!gMenuMouseClicked) return false;
  // The latch is cleared whether or not accept came with it, so a click is not kept for a later
  // frame.
  gMenuMouseClicked = 0;
  return newlyPressed(kAcceptButtons) != 0;
}

// Answers true when the frame has been used for moving or for a click on nothing, in which case
// the row's handler is not called. The hover bytes it tests come from the last drawing.
bool updateList(FE_MENU* m) {
  const bool up = FE_MAIN_DirectionPressed(FE_BUTTON_UP);
  const bool down = FE_MAIN_DirectionPressed(FE_BUTTON_DOWN);
  if (up) FE_MENU_Move(m, -1);
  if (down) FE_MENU_Move(m, 1);
  const bool moved = up != down;
  bool busy = false;
  if (takeClick()) {
    // The arrows are tested before the item and value spots because they can lie inside the
    // value's spot.
    if (gMenuHover[FE_HOVER_UP]) {
      cursorSound();
      FE_MENU_Move(m, -1);
      busy = true;
    } else if (gMenuHover[FE_HOVER_DOWN]) {
      cursorSound();
      FE_MENU_Move(m, 1);
      busy = true;
    } else if (gMenuHover[FE_HOVER_LEFT]) {
      // Turns the click into a held direction. The row's handler, called later in the same update,
      // then sees it as if the pad had been pressed.
      gPadHeld |= FE_BUTTON_LEFT;
    } else if (gMenuHover[FE_HOVER_RIGHT]) {
      gPadHeld |= FE_BUTTON_RIGHT;
    } else if (!gMenuHover[FE_HOVER_ITEM] && !gMenuHover[FE_HOVER_VALUE]) {
      // A click beside everything must not accept the current row.
      busy = true;
    }
  }
  // Holding up or down keeps the row's handler from being called, even on frames without a move.
  if (gPadHeld & (FE_BUTTON_UP | FE_BUTTON_DOWN)) busy = true;
  updateHighlight(m);
  if (moved) cursorSound();
  return busy;
}

// A step up or down is three items, as renderGrid draws three columns. With moves false, the
// static type keeps the sounds and the fade but leaves the cursor alone.
bool updateGrid(FE_MENU* m, bool moves) {
  const bool up = FE_MAIN_DirectionPressed(FE_BUTTON_UP);
  const bool down = FE_MAIN_DirectionPressed(FE_BUTTON_DOWN);
  const bool left = FE_MAIN_DirectionPressed(FE_BUTTON_LEFT);
  const bool right = FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT);
  if (moves) {
    if (up) FE_MENU_Move(m, -3);
    if (down) FE_MENU_Move(m, 3);
    if (left) FE_MENU_Move(m, -1);
    if (right) FE_MENU_Move(m, 1);
  }
  const bool busy = (gPadHeld & (FE_BUTTON_UP | FE_BUTTON_DOWN | FE_BUTTON_LEFT | FE_BUTTON_RIGHT)) != 0;
  updateHighlight(m);
  // Opposite directions cancel out: one or three pressed directions give a sound, two or four give
  // none.
  if ((int(up) + int(down) + int(left) + int(right)) % 2 == 1) cursorSound();
  return busy;
}

// The slide towards the destination, one step at a time (carousel and wheel).
void runSlide(FE_MENU* m) {
  const bool movedNow = (m->slideFlags & FE_MENU_MOVED) != 0;
  // Without a new request this frame the slide aims at one step and comes to rest there. With one,
  // the destination stays at two steps, so the slide passes the next item without braking.
  if (!movedNow) m->slide.destination = m->step;
  FE_MENU_SLIDE& s = m->slide;
  if (s.offset != s.destination) {
    // While the speed points away from the destination, as after a reversal, it loses a tenth per
    // frame on top of the smoothing.
    if (std::fabs(s.speed) > 0.01f && (s.speed > 0.0f) != (s.destination > 0.0f)) s.speed *= 0.9f;
    SMOOTH_VALUE v;
    v.value = s.offset;
    v.speed = s.speed;
    v.maxSpeed = s.maxSpeed;
    v.accel = s.acceleration;
    aiSmoothStepValue(&v, s.destination);
    s.offset = v.value;
    s.speed = v.speed;
    // One item has been passed. Taking one step off while current moves on leaves the picture in
    // place: with step -30, offset -31.5 becomes -1.5 from the new item.
    if ((m->step > 0.0f && s.offset >= m->step) || (m->step < 0.0f && s.offset <= m->step)) {
      s.offset -= m->step;
      m->current = m->target;
      if (movedNow)
        FE_MENU_Move(m, m->slideDirection);
      else
        FE_MENU_StopSlide(m);
    }
  }
  if (std::fabs(s.speed) > 0.001f || std::fabs(s.offset - s.destination) > 0.001f) {
    m->moving = 1;
    // Busy blocks accept until the slide has settled; FE_MENU_CallCurrent tests it too.
    m->flags |= FE_MENU_BUSY;
  } else {
    m->moving = 0;
    m->flags &= ~FE_MENU_BUSY;
    // At rest the two indexes must agree, and any tiny remainder of offset or speed is set to
    // zero.
    m->current = m->target;
    FE_MENU_StopSlide(m);
  }
}

bool updateSlider(FE_MENU* m, bool wheel) {
  // The request lasts for one frame. FE_MENU_StartSlide sets it again while the direction is still
  // asked for.
  m->slideFlags &= ~FE_MENU_MOVED;
  if (wheel) {
    if (FE_MAIN_DirectionPressed(FE_BUTTON_UP)) FE_MENU_StartSlide(m, -1);
    if (FE_MAIN_DirectionPressed(FE_BUTTON_DOWN)) FE_MENU_StartSlide(m, 1);
  } else {
    // The carousel reads the held state, so keeping the button down runs on through the items,
    // whereas the wheel asks FE_MAIN_DirectionPressed.
    if (gPadHeld & FE_BUTTON_LEFT) FE_MENU_StartSlide(m, -1);
    if (gPadHeld & FE_BUTTON_RIGHT) FE_MENU_StartSlide(m, 1);
  }
  bool busy = false;
  if (takeClick()) {
    const uint8_t back = gMenuHover[wheel ? FE_HOVER_UP : FE_HOVER_LEFT];
    const uint8_t on = gMenuHover[wheel ? FE_HOVER_DOWN : FE_HOVER_RIGHT];
    // A click during a slide is used up without effect, so it cannot accept an item that is still
    // moving.
    if (m->moving) {
      busy = true;
    } else if (back) {
      FE_MENU_StartSlide(m, -1);
      busy = true;
    } else if (on) {
      FE_MENU_StartSlide(m, 1);
      busy = true;
    } else if (!gMenuHover[FE_HOVER_ITEM]) {
      busy = true;
    }
  }
  if (wheel && (gPadHeld & (FE_BUTTON_UP | FE_BUTTON_DOWN))) busy = true;
  // moving still holds last frame's value here, so the sound comes at the start from rest and not
  // for each item passed. This has to stay ahead of runSlide, which updates it.
  if ((m->slideFlags & FE_MENU_MOVED) && !m->moving && (wheel || !gMenuSoundsMuted)) cursorSound();
  runSlide(m);
  return busy || (m->flags & FE_MENU_BUSY) != 0;
}

// Scrolls by itself and answers true, so no row handler is ever called from it.
bool updateTicker(FE_MENU* m) {
  m->slideFlags |= FE_MENU_MOVED;
  auto advance = [m] {
    // Wraps to the first item by hand; FE_MENU_SetCurrent does not check its index.
    if (m->count > 0) FE_MENU_SetCurrent(m, m->current + 1 >= m->count ? 0 : m->current + 1);
  };
  // True on a fresh menu, whose offset is 0: the first update already moves on one item.
  if (m->slide.offset > -0.05f) {
    m->slide.offset = -0.25f;
    advance();
  }
  // Half a unit per update: from -0.25 it takes 60 updates to reach -30.25, past one row height,
  // and then the next item takes over at -0.25.
  m->slide.offset -= 0.5f;
  if (m->slide.offset < -30.0f) {
    m->slide.offset = -0.25f;
    advance();
  }
  m->moving = 0;
  m->slide.speed = 20.0f;
  return true;
}

// --- mouse hover ---

struct HotSpot {
  float x0, y0, x1, y1;
  int32_t hover;  // FE_MENU_HOVER
  int32_t row;    // the row it moves to, -1 none
};
// Gathered afresh on each drawing. A list adds at most 24: two scroll buttons, a caption and a
// value for ten rows, and two arrows. Spots past 40 are dropped.
struct HotSpots {
  HotSpot spots[40];
  int32_t n = 0;
  void add(float x0, float y0, float x1, float y1, int32_t hover, int32_t row = -1) {
    if (n < 40) spots[n++] = HotSpot{x0, y0, x1, y1, hover, row};
  }
};

// Recomputes the hover bytes when the update ran this frame and the mouse moved; entering a hot
// spot plays the cursor sound, hovering a row moves the menu to it.
void hover(FE_MENU* m, const HotSpots& h, bool strictArrows) {
  if (!gMenuUpdated) return;
  // Cleared even when the mouse has not moved, so a second drawing without an update does no more
  // work.
  gMenuUpdated = 0;
  int32_t x, y;
  FE_MAIN_GetMousePosition(&x, &y);
  if (x == gMenuMouseX && y == gMenuMouseY) return;
  gMenuMouseX = x;
  gMenuMouseY = y;
  // The old bytes are compared with the new ones below, which tells entering a spot from staying
  // on it.
  uint8_t before[6];
  std::memcpy(before, gMenuHover, sizeof before);
  std::memset(gMenuHover, 0, sizeof gMenuHover);
  gMenuClickEnabled = 0;
  const float fx = float(x), fy = float(y);
  for (int32_t i = 0; i < h.n; ++i) {
    const HotSpot& s = h.spots[i];
    const bool arrow = s.hover == FE_HOVER_UP || s.hover == FE_HOVER_DOWN || s.hover == FE_HOVER_LEFT ||
                       s.hover == FE_HOVER_RIGHT;
    const bool inside = strictArrows && arrow ? (fx > s.x0 && fx < s.x1 && fy >= s.y0 && fy <= s.y1)
                                              : (fx >= s.x0 && fx <= s.x1 && fy >= s.y0 && fy <= s.y1);
    if (!inside) continue;
    // The move is given as a distance because FE_MENU_Move counts from current. During the fade
    // current is still the old row, and repeating the move just sets the same target.
    if (s.row >= 0 && s.row != m->current) FE_MENU_Move(m, s.row - m->current);
    gMenuHover[s.hover] = 1;
    gMenuClickEnabled = 1;
  }
  for (int32_t i = 0; i < 6; ++i)
    if (gMenuHover[i] && !before[i]) {
      cursorSound();
      // One sound is enough even when several spots are entered together, such as a value and its
      // arrow.
      break;
    }
}

// --- drawing helpers ---

void setMenuFont(uint32_t colour) { FE_MAIN_SetMenuFont(colour); }

void drawButton(float x, float y, char letter, bool lit) {
  // The mark tells the print code that the next letter names a button picture.
  const char glyph[3] = {char(PRINT_BUTTON_MARK), letter, 0};
  // Packs the four colour components so that the caller's colour can be put back after the glyph.
  const uint32_t saved = uint32_t(gPrintState.colour[0]) | uint32_t(gPrintState.colour[1]) << 8 |
                         uint32_t(gPrintState.colour[2]) << 16 | uint32_t(gPrintState.colour[3]) << 24;
  const int32_t level = lit ? 128 : 64;
  PrintSetColour(level, level, level, gPrintState.colour[3]);
  FE_Print(glyph, x, y, gFeMenuCamera, FE_PRINT_PLAIN);
  PrintSetColour(saved);
}

void defaultGradient() { FE_SetGradient(gFeGradientTopColour, gFeGradientBottomColour, 200.0f); }

// The value text of kinds 1, 2, 3, 5 and 6 (empty for the others); tabular digits for 2 and 3.
bool valueText(const FE_MENU_OPTION* o, char* out, int32_t size, bool* tabular) {
  out[0] = 0;
  *tabular = false;
  switch (o->kind) {
    case FE_OPTION_CHOICE: {
      FE_MENU_OPTION probe = *o;
      // For a choice, value is a text id. The copy without a caption makes
      // FE_MENU_OPTION_GetCaption look that id up, and the real row is not changed.
      probe.caption = nullptr;
      probe.text = o->value;
      const char* t = FE_MENU_OPTION_GetCaption(&probe);
      std::snprintf(out, size_t(size), "%s", t ? t : "");
      return true;
    }
    case FE_OPTION_NUMBER:
      std::snprintf(out, size_t(size), "%d", int(o->value));
      *tabular = true;
      return true;
    case FE_OPTION_PERCENT:
      // Three digits with leading zeros: 7 gives "007%". -1 leaves the text empty but still
      // answers true.
      if (o->value != -1) std::snprintf(out, size_t(size), "%03d%%", int(o->value));
      *tabular = true;
      return true;
    case FE_OPTION_SOUNDTRACK: FE_MENU_SoundtrackText(o, out, size); return true;
    case FE_OPTION_TEXT: {
      // Event -1 asks the handler for its text, returned as a pointer in the integer result. The
      // screen is null in this call, so handlers of this kind must not use it.
      const char* t = reinterpret_cast<const char*>(
          FE_MENU_OPTION_CallHandler(nullptr, const_cast<FE_MENU_OPTION*>(o), -1));
      // Keeps at most 31 characters, however large the buffer.
      std::snprintf(out, size_t(size) < 32 ? size_t(size) : 32, "%s", t ? t : "");
      return true;
    }
    default: return false;
  }
}

// The slider's alpha: opaque outside transitions, fading with the squash ramp of its row.
uint32_t sliderAlpha(float y) {
  const float r = FE_CharShader_GetSquashRamp(y);
  if (r >= 1.0f) return 128;
  if (r <= 0.0f) return 0;
  return uint32_t(r * 128.0f);
}

void drawSlider(float x, float y, int32_t value) {
  const uint32_t a = sliderAlpha(y);
  const uint32_t yellow = withAlpha(kYellow, a), white = withAlpha(0x808080u, a);
  // The frame is one unit wider than the 100-unit bar on both sides, and the short line at 50
  // marks the middle.
  FE_DrawRect(x - 1, y + 12, 102, 1, yellow);
  FE_DrawRect(x - 1, y + 5, 1, 7, yellow);
  FE_DrawRect(x + 100, y + 5, 1, 7, yellow);
  FE_DrawRect(x + 50, y + 8, 1, 4, yellow);
  // One unit of width per value, clamped to 0..100; at 0 no bar is drawn.
  int32_t v = value < 0 ? 0 : value > 100 ? 100 : value;
  if (v > 0) FE_DrawRect(x, y + 5, float(v), 6, white);
}

// The value column of a row: its text (and slider), the arrows on the current row, and the hot
// spots of the value and the arrows. Answers nothing; sliders and soundtracks only in lists.
void drawValue(const FE_MENU_OPTION* o, float vx, float y, bool current, uint32_t flags, bool list, HotSpots* h,
               int32_t row) {
  char text[64];
  bool tabular = false;
  const bool hasText = valueText(o, text, sizeof text, &tabular);
  const float lineHeight = float(PrintGetLineHeight());
  const int32_t arrowWidth = FE_GetStringWidth("<");
  float valueWidth = 0.0f;
  // Arrows belong to the current row and to kinds that can be changed, so a percentage has none.
  bool arrows = current && (o->kind == FE_OPTION_CHOICE || o->kind == FE_OPTION_NUMBER ||
                            o->kind == FE_OPTION_TEXT || o->kind == FE_OPTION_SLIDER ||
                            o->kind == FE_OPTION_SOUNDTRACK);
  float rightArrowX = 0.0f;
  if (o->kind == FE_OPTION_SLIDER) {
    if (!list) return;
    drawSlider(vx, y, o->value);
    valueWidth = 100.0f;
    // The bar is always 100 wide, so its right arrow has a fixed place 5 beyond it.
    rightArrowX = vx + 105.0f;
  } else if (hasText) {
    if (o->kind == FE_OPTION_SOUNDTRACK && !list) return;
    if (o->kind == FE_OPTION_TEXT && !list) return;
    const uint32_t saved = uint32_t(gPrintState.colour[0]) | uint32_t(gPrintState.colour[1]) << 8 |
                           uint32_t(gPrintState.colour[2]) << 16 | uint32_t(gPrintState.colour[3]) << 24;
    // The second call is made for its answer: false means no usable soundtrack, and the text turns
    // grey.
    if (o->kind == FE_OPTION_SOUNDTRACK && !FE_MENU_SoundtrackText(o, text, sizeof text))
      PrintSetColour(kSoundtrackUnavailable);
    // Equal digit widths keep numbers from shifting as they change. The mode is reset straight
    // after the text so that later prints are not affected.
    if (tabular) PrintSetSpacingMode(2);
    valueWidth = float(FE_GetStringWidth(text));
    FE_Print(text, vx, y, gFeMenuCamera, flags);
    PrintSetSpacingMode(0);
    // Restored before the arrows, which keep the row's colour even beside a grey soundtrack.
    PrintSetColour(saved);
    // FE_MENU_SoundtrackText shortens names to fit about 110 units, so a fixed arrow at 115 does
    // not jump from name to name.
    rightArrowX = o->kind == FE_OPTION_SOUNDTRACK ? vx + 115.0f : vx + valueWidth + 5.0f;
  } else {
    return;
  }
  if (o->kind == FE_OPTION_PERCENT) arrows = false;
  if (arrows) {
    FE_Print("<", vx - 5.0f, y, gFeMenuCamera, flags | FE_PRINT_RIGHT);
    FE_Print(">", rightArrowX, y, gFeMenuCamera, flags);
  }
  if (h && list) {
    if (o->flags & FE_OPTION_SELECTABLE)
      h->add(vx - float(arrowWidth) - 10.0f, y, vx + valueWidth + float(arrowWidth) + 10.0f, y + lineHeight,
             FE_HOVER_VALUE, row);
    if (arrows) {
      h->add(vx - 5.0f - float(arrowWidth), y, vx - 5.0f, y + lineHeight, FE_HOVER_LEFT);
      h->add(rightArrowX, y, rightArrowX + float(arrowWidth), y + lineHeight, FE_HOVER_RIGHT);
    }
  }
}

void renderList(FE_MENU* m) {
  const int32_t count = m->count;
  const int32_t rows = count < kListRows ? count : kListRows;
  const float shift = m->type == FE_MENU_LIST_RIGHT ? 95.0f : 0.0f;
  // Centred on the screen unless the type gives its own top: ten rows without extra height on a
  // 480-high screen start at 240 - 150 = 90.
  const float top = m->type == FE_MENU_LIST_TOP ? float(m->top)
                                                : float(int32_t(screenHeight()) / 2 -
                                                        (rows * kRowHeight + m->extraHeight) / 2);
  int32_t first = 0, shown = rows;
  if (gMenuScrollTop > 0 && count > 0) {
    // The scroll position is shared between menus and may exceed this menu's count, so it is held
    // to the last row.
    first = gMenuScrollTop < count ? gMenuScrollTop : count - 1;
    shown = count - first < kListRows ? count - first : kListRows;
  }
  HotSpots h;
  setMenuFont(gFeMenuTextColour);
  if (count > kListRows) {
    drawButton(0.0f, top, 'M', gMenuHover[FE_HOVER_UP]);
    // 270 down is the tenth row, so the two buttons sit beside the first and last visible rows.
    drawButton(0.0f, top + 270.0f, 'W', gMenuHover[FE_HOVER_DOWN]);
    h.add(0, top, 26, top + 26, FE_HOVER_UP);
    h.add(0, top + 270, 26, top + 296, FE_HOVER_DOWN);
  }
  float y = top;
  for (int32_t k = 0; k < shown; ++k, y += float(kRowHeight)) {
    const int32_t row = first + k;
    FE_MENU_OPTION* o = &m->items[row];
    // The row's height is still added on the way round, so a hidden row leaves a gap and those
    // below stay put.
    if (!(o->flags & FE_OPTION_SHOWN)) continue;
    const bool selectable = (o->flags & FE_OPTION_SELECTABLE) != 0;
    const bool current = row == m->current;
    setMenuFont(selectable ? gFeMenuTextColour : kDarkGrey);
    defaultGradient();
    if (!selectable) FE_SetGradient(kDarkGrey, kDarkGrey, 200.0f);
    if (o->flags & FE_OPTION_SCALED) {
      // Event -2 asks the handler for a scale in percent: 150 gives 1.5.
      const float s = float(FE_MENU_OPTION_CallHandler(nullptr, o, -2)) / 100.0f;
      PrintSetScale(s, s);
    }
    const uint32_t flags = current ? FE_PRINT_GLINT | FE_PRINT_GLOW | 1u
                                   : (o->flags & FE_OPTION_PLAIN) ? FE_PRINT_GLINT | 1u
                                                                  : FE_PRINT_BAND | FE_PRINT_GLINT | 1u;
    const char* caption = FE_MENU_OPTION_GetCaption(o);
    if (caption) {
      const float w = float(FE_GetStringWidth(caption));
      const bool centred = (o->flags & FE_OPTION_CENTRED) != 0;
      // Centred captions lie around 256; the others end at the caption column, so they are
      // right-aligned against the values.
      const float x0 = centred ? 256.0f - float(int32_t(w) / 2) : kCaptionColumn + shift - w;
      FE_Print(caption, x0, y, gFeMenuCamera, flags);
      // Rows that cannot be selected get no spot, so the mouse does not move the cursor to them.
      if (selectable) h.add(x0, y, x0 + w, y + float(PrintGetLineHeight()), FE_HOVER_ITEM, row);
    }
    drawValue(o, kValueColumn + shift, y, current, flags, true, &h, row);
    FE_SetGradient(withAlpha(gFeGradientTopColour, 96), withAlpha(gFeGradientBottomColour, 32), 200.0f);
  }
  // Last, since it needs the spots of all rows. A row it moves to is drawn as current on a later
  // frame.
  hover(m, h, false);
}

// Lays out captions from the current one rightwards and from the one before it leftwards.
void renderCarousel(FE_MENU* m) {
  const float h2 = float(int32_t(screenHeight()) / 2);
  const float lineY = h2 - 10.0f;
  HotSpots hs;
  setMenuFont(gFeMenuTextColour);
  // Read before hover clears it, so the side buttons appear just on drawings that follow an
  // update.
  if (gMenuUpdated) {
    drawButton(5.0f, h2 - 88.0f, 'L', gMenuHover[FE_HOVER_LEFT]);
    drawButton(481.0f, h2 - 88.0f, 'R', gMenuHover[FE_HOVER_RIGHT]);
  }
  hs.add(4, h2 - 88, 32, h2 - 62, FE_HOVER_LEFT);
  hs.add(481, h2 - 88, 507, h2 - 62, FE_HOVER_RIGHT);
  if (m->count > 0) {
    defaultGradient();
    const bool sliding = (m->slideFlags & FE_MENU_SLIDING) != 0;
    const int32_t current = wrapIndex(m->current, m->count);
    auto caption = [m](int32_t i) {
      const char* c = FE_MENU_OPTION_GetCaption(&m->items[i]);
      return c ? c : "";
    };
    const float currentWidth = float(FE_GetStringWidth(caption(current)));
    // Cut to a whole unit. The offset shifts the entire line, as the captions on both sides are
    // placed from this edge.
    const float left = float(int32_t(256.0f - currentWidth / 2.0f + m->slide.offset));
    // Rightwards from the current caption; a guard on the count keeps zero-width captions finite.
    float x = left;
    int32_t i = current;
    for (int32_t n = 0; x < 512.0f && n < 64; ++n) {
      const char* c = caption(i);
      const float w = float(FE_GetStringWidth(c));
      // At rest the current caption is left out here, because it is drawn larger below; during a
      // slide it moves along with the rest.
      if (!(i == current && !sliding)) FE_Print(c, x, lineY, gFeMenuCamera, FE_PRINT_BAND);
      x += w + 25.0f;
      i = wrapIndex(i + 1, m->count);
    }
    // The leftward run starts one gap of 25 before the current caption and places captions by
    // their right edge.
    float right = left - 25.0f;
    i = wrapIndex(current - 1, m->count);
    for (int32_t n = 0; right > 0.0f && n < 64; ++n) {
      const char* c = caption(i);
      const float w = float(FE_GetStringWidth(c));
      FE_Print(c, right - w, lineY, gFeMenuCamera, FE_PRINT_BAND);
      right -= w + 25.0f;
      i = wrapIndex(i - 1, m->count);
    }
    if (!sliding) {
      FE_MAIN_SetTitleFont(gFeMenuTextColour);
      FE_Print(caption(current), 256.0f, lineY, gFeMenuCamera, FE_PRINT_CENTRED);
      setMenuFont(gFeMenuTextColour);
    }
    hs.add(256.0f - currentWidth / 2.0f, lineY, 256.0f + currentWidth / 2.0f, lineY + float(PrintGetLineHeight()),
           FE_HOVER_ITEM);
  }
  hover(m, hs, true);
}

void renderWheel(FE_MENU* m) {
  const float h2 = float(int32_t(screenHeight()) / 2);
  // 210 is the height of seven rows of 30.
  const float top = float(int32_t(screenHeight()) / 2 - (m->extraHeight + 210) / 2);
  HotSpots hs;
  setMenuFont(gFeMenuTextColour);
  const bool wheel = m->type == FE_MENU_WHEEL;
  if (wheel) {
    drawButton(5.0f, top, 'M', gMenuHover[FE_HOVER_UP]);
    drawButton(5.0f, top + float(m->extraHeight) + 180.0f, 'W', gMenuHover[FE_HOVER_DOWN]);
    hs.add(5, top, 31, top + 26, FE_HOVER_UP);
    hs.add(5, top + float(m->extraHeight) + 180.0f, 31, top + float(m->extraHeight) + 206.0f, FE_HOVER_DOWN);
  }
  if (m->count > 0) {
    const float shift = std::fabs(m->slide.offset) > 0.01f ? float(int32_t(m->slide.offset)) : 0.0f;
    const bool atRest = std::fabs(m->slide.offset) < 0.1f;
    for (int32_t k = -3; k <= 3; ++k) {
      // The seven places are filled by wrapping, so a menu with fewer than seven items shows some
      // of them more than once.
      FE_MENU_OPTION* o = &m->items[wrapIndex(m->current + k, m->count)];
      const float y = top + float(m->extraHeight) / 2.0f + 15.0f + float((k + 3) * kRowHeight) + shift;
      // The row at rest in the middle lies exactly at h2 and gets 1; a row three places away is 90
      // off and gets 1 - 90 / 110, about 0.18.
      float factor = 1.0f - std::fabs(h2 - y) / 110.0f;
      FE_SetAlphaFactor(factor > 0.0f ? factor : 0.0f);
      const char* caption = FE_MENU_OPTION_GetCaption(o);
      // A leading ']' marks a heading: it is skipped in print and turns the caption yellow.
      const bool heading = caption && caption[0] == ']';
      if (heading) {
        ++caption;
        setMenuFont(kYellow);
        FE_SetGradient(withAlpha(kYellow, 96), withAlpha(kYellow, 32), 200.0f);
      } else {
        setMenuFont(gFeMenuTextColour);
        defaultGradient();
      }
      const bool centre = k == 0 && wheel && atRest;
      const uint32_t flags = centre ? FE_PRINT_GLINT | FE_PRINT_GLOW | 1u : FE_PRINT_BAND | FE_PRINT_GLINT | 1u;
      // Other kinds of value are not drawn here, so their captions are centred as plain text.
      const bool valued = o->kind == FE_OPTION_CHOICE || o->kind == FE_OPTION_NUMBER || o->kind == FE_OPTION_PERCENT;
      if (caption) {
        const float w = float(FE_GetStringWidth(caption));
        const float x0 = valued ? kCaptionColumn - w : 256.0f - float(int32_t(w) / 2);
        FE_Print(caption, x0, y, gFeMenuCamera, flags);
        if (centre) hs.add(x0, y, x0 + w, y + float(PrintGetLineHeight()), FE_HOVER_ITEM);
      }
      if (valued) drawValue(o, kValueColumn, y, centre, flags, false, nullptr, -1);
      // The factor applies to later prints too, so it must be back at 1 after the last row.
      FE_SetAlphaFactor(1.0f);
    }
  }
  // The ticker has no mouse control, so it gathers no spots and leaves the hover bytes alone.
  if (wheel) hover(m, hs, false);
}

void renderGrid(FE_MENU* m) {
  const float top =
      float(int32_t(screenHeight()) / 2 - ((m->count / 3) * kRowHeight + m->extraHeight) / 2 - 15);
  for (int32_t i = 0; i < m->count; ++i) {
    FE_MENU_OPTION* o = &m->items[i];
    if (!(o->flags & FE_OPTION_SHOWN)) continue;
    const int32_t c = i % 3;
    // The three columns are centred at 108, 256 and 404.
    const float centre = float(128 * (c + 1) + 20 * (c - 1));
    const float y = top + float((i / 3) * kRowHeight);
    const bool current = i == m->current;
    setMenuFont(gFeMenuTextColour);
    defaultGradient();
    const uint32_t flags = current ? FE_PRINT_GLINT | FE_PRINT_GLOW | 1u : FE_PRINT_BAND | FE_PRINT_GLINT | 1u;
    const char* caption = FE_MENU_OPTION_GetCaption(o);
    float after = centre;
    if (caption) {
      const int32_t w = FE_GetStringWidth(caption);
      FE_Print(caption, centre, y, gFeMenuCamera, flags | FE_PRINT_CENTRED);
      // The caption's right edge: the value starts 10 beyond it, so its place depends on the
      // caption's length.
      after = centre - float(w / 2) + float(w);
    }
    if (o->kind == FE_OPTION_CHOICE || o->kind == FE_OPTION_NUMBER || o->kind == FE_OPTION_PERCENT)
      drawValue(o, after + 10.0f, y, current, flags, false, nullptr, -1);
  }
}
}  // namespace

// Returns zeroed memory, so type, counts and pointers start at zero, or null when the allocation
// fails. The caller owns the menu and gives it back through FE_MENU_Destroy.
FE_MENU* FE_MENU_Create() {
  FE_MENU* m = nullptr;
  if (gFeMenuAllocFailures > 0)
    --gFeMenuAllocFailures;
  else
    m = static_cast<FE_MENU*>(std::calloc(1, sizeof(FE_MENU)));
  if (!ASSERT(m != nullptr, "error mallocing FE_MENU")) return nullptr;
  m->reserved = 90;
  m->flags = FE_MENU_VISIBLE;
  return m;
}

// Frees the menu alone; the option table belongs to whoever passed it to FE_MENU_Setup.
void FE_MENU_Destroy(FE_MENU* menu) {
  if (check(menu)) std::free(menu);
}

// Keeps the pointer to the options and does not copy them, so the table must outlive its use by
// the menu; the memory screens pass static arrays. A null table or a negative count makes an empty
// menu.
void FE_MENU_Setup(FE_MENU* menu, FE_MENU_OPTION* options, int32_t count) {
  if (!check(menu)) return;
  menu->slide.maxSpeed = 400.0f;
  menu->slide.acceleration = 800.0f;
  menu->highlight = menu->highlightTimer = 0.0f;
  menu->count = options && count > 0 ? count : 0;
  menu->items = options;
  // The font must be set before the widths are measured.
  FE_MAIN_SetMenuFont(gFeMenuTextColour);
  menu->widest = 0;
  for (int32_t i = 0; i < menu->count; ++i) {
    if (options[i].text != -1 || options[i].caption) {
      const int32_t w = FE_GetStringWidth(FE_MENU_OPTION_GetCaption(&options[i]));
      if (w > menu->widest) menu->widest = w;
    }
    // Forces the rows to be shown; a row meant to be hidden has to have the flag cleared after
    // this call.
    options[i].flags |= FE_OPTION_SHOWN;
  }
  // target is not touched, so follow up with FE_MENU_SetCurrent, which makes both agree.
  menu->current = 0;
}

FE_MENU_OPTION* FE_MENU_GetOption(FE_MENU* menu, int32_t i) {
  if (!check(menu)) return nullptr;
  if (!ASSERT(i >= 0 && i < menu->count, "getting option out of range")) return nullptr;
  return &menu->items[i];
}
int32_t FE_MENU_GetCurrent(const FE_MENU* menu) { return check(menu) ? menu->current : 0; }
int32_t FE_MENU_GetCount(const FE_MENU* menu) { return check(menu) ? menu->count : 0; }
// Jumps without a fade. Neither the range nor the selectable flag is checked, and the scroll
// position is not adjusted.
void FE_MENU_SetCurrent(FE_MENU* menu, int32_t i) {
  if (!check(menu)) return;
  menu->current = menu->target = i;
}
void FE_MENU_SetType(FE_MENU* menu, int32_t type) {
  if (check(menu)) menu->type = type;
}
int32_t FE_MENU_GetType(const FE_MENU* menu) { return check(menu) ? menu->type : 0; }
void FE_MENU_SetFlags(FE_MENU* menu, uint32_t bits) {
  if (check(menu)) menu->flags |= bits;
}
void FE_MENU_ClearFlags(FE_MENU* menu, uint32_t bits) {
  if (check(menu)) menu->flags &= ~bits;
}
bool FE_MENU_TestFlags(const FE_MENU* menu, uint32_t bits) { return check(menu) && (menu->flags & bits) != 0; }
void FE_MENU_SetRenderFilter(FE_MENU* menu, FE_MENU_RENDER_FILTER filter) {
  if (check(menu)) menu->renderFilter = filter;
}
void FE_MENU_SetExtraHeight(FE_MENU* menu, int32_t extra) {
  if (check(menu)) menu->extraHeight = extra;
}
int32_t FE_MENU_GetExtraHeight(const FE_MENU* menu) { return check(menu) ? menu->extraHeight : 0; }
FE_MENU_SLIDE* FE_MENU_GetSlide(FE_MENU* menu) { return check(menu) ? &menu->slide : nullptr; }

// One update per frame is assumed by the ticker's fixed steps. A type outside the nine halts the
// game.
void FE_MENU_Update(FE_SCREEN* screen, FE_MENU* menu) {
  if (!check(menu)) return;
  gMenuUpdated = 1;
  bool busy = false;
  switch (menu->type) {
    case FE_MENU_CAROUSEL: busy = updateSlider(menu, false); break;
    case FE_MENU_LIST:
    case FE_MENU_LIST_TOP:
    case FE_MENU_LIST_RIGHT: busy = updateList(menu); break;
    case FE_MENU_GRID: busy = updateGrid(menu, true); break;
    case FE_MENU_WHEEL: busy = updateSlider(menu, true); break;
    case FE_MENU_TICKER: busy = updateTicker(menu); break;
    case FE_MENU_STATIC: busy = updateGrid(menu, false); break;
    case FE_MENU_NONE: busy = false; break;
    default: gameHalt();
  }
  if (!busy) FE_MENU_CallCurrent(screen, menu);
}

// On a frame that is not busy the handler runs even without a press, with event 0, which rows use
// to follow the cursor. Event 1 means a new accept press with no slide going on.
void FE_MENU_CallCurrent(FE_SCREEN* screen, FE_MENU* menu) {
  if (!check(menu) || menu->count <= 0 || !menu->items) return;
  const int32_t event = newlyPressed(kAcceptButtons) && !(menu->flags & FE_MENU_BUSY) ? 1 : 0;
  FE_MENU_OPTION_CallHandler(screen, &menu->items[wrapIndex(menu->current, menu->count)], event);
}

void FE_MENU_Render(FE_MENU* menu) {
  if (!check(menu)) return;
  if (!(menu->flags & FE_MENU_VISIBLE)) return;
  // A filter that answers 0 suppresses the drawing, and with it the mouse check.
  if (menu->renderFilter && menu->renderFilter(menu) == 0) return;
  switch (menu->type) {
    case FE_MENU_CAROUSEL: renderCarousel(menu); break;
    case FE_MENU_LIST:
    case FE_MENU_LIST_TOP:
    case FE_MENU_LIST_RIGHT: renderList(menu); break;
    case FE_MENU_GRID: renderGrid(menu); break;
    case FE_MENU_WHEEL:
    case FE_MENU_TICKER: renderWheel(menu); break;
    // The static type prints no rows; it just leaves the menu font set.
    case FE_MENU_STATIC: setMenuFont(gFeMenuTextColour); break;
    default: break;
  }
}

int32_t FE_MENU_GetHeight(const FE_MENU* menu) {
  if (!menu) return 0;
  const int32_t extra = menu->extraHeight;
  switch (menu->type) {
    case FE_MENU_LIST:
    case FE_MENU_LIST_RIGHT:
    // More than ten rows count as 300 without the extra height; four rows with 20 extra give 140.
    case FE_MENU_NONE: return menu->count > kListRows ? 300 : menu->count * kRowHeight + extra;
    case FE_MENU_WHEEL:
    case FE_MENU_TICKER: return extra + 210;
    // Seven items give 7 / 3 + 1 = 3 rows, or 90 plus the extra height.
    case FE_MENU_GRID: return (menu->count / 3 + 1) * kRowHeight + extra;
    default: return extra + 90;
  }
}

// Sets the target and leaves current to the fade or slide. From the starting distance it walks on
// one row at a time in the same direction until a selectable row is found.
void FE_MENU_Move(FE_MENU* menu, int32_t delta) {
  if (!check(menu) || menu->count <= 0) return;
  const int32_t count = menu->count;
  const int32_t direction = delta < 1 ? -1 : 1;
  // Counted from current and not from target, so a second press during the fade asks for the same
  // row again.
  int32_t target = menu->current + delta;
  auto wrap = [&] {
    // Running off one end lands on the other, whatever the distance: item 7 of 9 plus 3 gives 0.
    // In a list of 14, going up from row 0 lands on 13 and scrolls to 4, the last full window.
    if (target < 0) {
      target = count - 1;
      if (menu->type == FE_MENU_LIST) gMenuScrollTop = count - kListRows > 0 ? count - kListRows : 0;
    } else if (target >= count) {
      target = 0;
      if (menu->type == FE_MENU_LIST) gMenuScrollTop = 0;
    }
  };
  // Bounded, so a menu with no selectable row still ends the search.
  for (int32_t n = 0; n < 51; ++n) {
    wrap();
    if (menu->items[target].flags & FE_OPTION_SELECTABLE) break;
    target += direction;
    wrap();
    // Back at the start: no other row can be selected, and the cursor stays.
    if (target == menu->current) break;
  }
  // A far jump (a hover on a row, a grid step) can land outside the table; it wraps as one.
  target = wrapIndex(target, count);
  menu->target = target;
  switch (menu->type) {
    case FE_MENU_CAROUSEL: {
      FE_MAIN_SetMenuFont(gFeMenuTextColour);
      const float a = float(FE_GetStringWidth(FE_MENU_OPTION_GetCaption(&menu->items[wrapIndex(menu->current, count)])));
      const float b = float(FE_GetStringWidth(FE_MENU_OPTION_GetCaption(&menu->items[target])));
      // The distance between the two captions' centres with the gap of 25: widths 100 and 60 give
      // 50 + 30 + 25 = 105, the exact shift that centres the new caption.
      menu->step = 0.5f * a + 0.5f * b + 25.0f;
      // Going forward moves the picture left, hence the minus sign.
      if (delta > 0) menu->step = -menu->step;
      // Aims past the item; runSlide pulls this back to one step once the request stops.
      menu->slide.destination = 2.0f * menu->step;
      menu->slideDirection = delta;
      break;
    }
    case FE_MENU_LIST:
      // The window follows by one row, which is enough for single steps; jumps over an end were
      // handled in wrap.
      if (target < gMenuScrollTop) --gMenuScrollTop;
      if (target >= gMenuScrollTop + kListRows) ++gMenuScrollTop;
      break;
    case FE_MENU_WHEEL:
    case FE_MENU_TICKER:
      // One row height, negative when going forward, as the rows then move up.
      menu->step = delta > 0 ? -30.0f : 30.0f;
      menu->slide.destination = 2.0f * menu->step;
      menu->slideDirection = delta;
      break;
    default: break;
  }
}

void FE_MENU_StartSlide(FE_MENU* menu, int32_t direction) {
  if (!check(menu)) return;
  // A slide in progress is extended or turned round, never restarted, so the picture does not
  // jump.
  if (menu->slideFlags & FE_MENU_SLIDING) {
    if (direction == menu->slideDirection)
      menu->slide.destination = 2.0f * menu->step;
    else
      FE_MENU_ReverseSlide(menu);
  } else {
    menu->step = 0.0f;
    menu->slide.offset = 0.0f;
    FE_MENU_Move(menu, direction);
    menu->slideFlags |= FE_MENU_SLIDING;
  }
  menu->slideFlags |= FE_MENU_MOVED;
}

// Turns a slide round in place. With step -30 and offset -10, 20 are left to go: the target
// becomes current, the move back gives step 30, and offset 20 draws the rows exactly where they
// were.
void FE_MENU_ReverseSlide(FE_MENU* menu) {
  if (!check(menu)) return;
  const float remaining = menu->step - menu->slide.offset;
  // Has to come before the move, which counts from current.
  menu->current = menu->target;
  FE_MENU_Move(menu, -menu->slideDirection);
  menu->slide.offset = -remaining;
}

// Clears the motion alone: current, moving and the busy flag are left to runSlide.
void FE_MENU_StopSlide(FE_MENU* menu) {
  if (!check(menu)) return;
  menu->step = 0.0f;
  menu->slide.destination = 0.0f;
  menu->slide.offset = 0.0f;
  menu->slide.speed = 0.0f;
  menu->slideFlags &= ~FE_MENU_SLIDING;
}

// Writes the name cut to the value column's width. The answer tells whether a listed soundtrack is
// chosen; a negative value writes the "no soundtrack" text and answers false.
bool FE_MENU_SoundtrackText(const FE_MENU_OPTION* option, char* out, int32_t size) {
  if (!ASSERT(option != nullptr, "passed NULL menu_option pointer") || size <= 4) return false;
  char name[40];
  const bool chosen = option->value >= 0;
  if (chosen) {
    sndsys_get_soundtrack_name(option->value, name);
  } else {
    FE_MENU_OPTION none = {TEXT_NO_SOUNDTRACK, nullptr, nullptr, 0, 0, 0};
    const char* t = FE_MENU_OPTION_GetCaption(&none);
    std::snprintf(name, sizeof name, "%s", t ? t : "");
  }
  // Caps the name at 32 characters and guarantees an end within the buffer.
  name[32] = 0;
  std::string s = name;
  // Room for the dots is set aside for every name, so a name just under 110 wide is shortened too.
  const int32_t limit = 110 - FE_GetStringWidth(" ...");
  bool shortened = false;
  // Takes one character off the end at a time; the empty test stops it if even one is too wide.
  while (!s.empty() && FE_GetStringWidth(s.c_str()) > limit) {
    s.pop_back();
    shortened = true;
  }
  if (shortened) s += "...";
  std::snprintf(out, size_t(size), "%s", s.c_str());
  return chosen && gSndSoundtracks && option->value < gSndSoundtracks->count;
}

void FE_DrawRect(float x, float y, float w, float h, uint32_t colour) {
  // Without a block nothing is drawn, and callers are not told.
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetBlend(b, 3);
  // Four corners at depth 1 in strip order: top left, top right, bottom left, bottom right.
  const float positions[12] = {x, y, 1.0f, x + w, y, 1.0f, x, y + h, 1.0f, x + w, y + h, 1.0f};
  primsAddStripCopyUntextured(b, 4, positions, &colour, 0);
  primsClose(b);
}
