// The front end's shared services: direction auto-repeat, fonts, colour words, menu sounds and
// the mouse position on the virtual screen.
#include "frontend/fe_main.h"

#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "render/world.h"
#include "render/Print.h"
#include "render/text.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

uint32_t gFeColourNone = 0;
uint32_t gFeMenuTextColour = 0x80808080u;
uint32_t gFeTitleColour = 0x70808080u;
uint32_t gFeGradientBottomColour = 0x20808080u;
uint32_t gFeGradientTopColour = 0x60808080u;
float gFrontEndTime = 0.0f;
uint8_t gMenuSoundsMuted = 0;
FE_STATE gFeState = {};
FE_SCREEN* gCurrentScreen = nullptr;
uint8_t gGalleryOwnsBack = 0;
uint8_t gGallerySpin = 0;
uint8_t gJukeboxPlaying = 0;

FE_DIRECTION_TIMER gFeDirectionTimers[4] = {
    {0.0f, 0, 0.7f, 0.1f}, {0.0f, 0, 0.7f, 0.1f}, {0.0f, 0, 0.7f, 0.25f}, {0.0f, 0, 0.7f, 0.25f}};

namespace {
constexpr uint64_t kDirectionButtons[4] = {FE_BUTTON_LEFT, FE_BUTTON_RIGHT, FE_BUTTON_UP, FE_BUTTON_DOWN};
int32_t directionIndex(uint64_t button) {
  for (int32_t i = 0; i < 4; ++i)
    if (kDirectionButtons[i] == button) return i;
  return -1;
}
int32_t gLastMouseX = 0, gLastMouseY = 0;
}  // namespace

bool FE_MAIN_DirectionPressed(uint64_t button) {
  const int32_t i = directionIndex(button);
  if (i < 0) return false;
  if ((gPadHeld ^ gPadPrev) & gPadHeld & button) return true;
  FE_DIRECTION_TIMER& t = gFeDirectionTimers[i];
  if (t.held > t.firstDelay || (t.repeating && t.held > t.interval)) {
    t.held = 0.0f;
    t.repeating = 1;
    return true;
  }
  return false;
}

void FE_MAIN_UpdateDirectionTimers() {
  for (int32_t i = 0; i < 4; ++i) {
    FE_DIRECTION_TIMER& t = gFeDirectionTimers[i];
    if (gPadHeld & kDirectionButtons[i]) {
      t.held += gFrameTime;
      if (gFrameTime < 0.00001f) t.held += 0.02f;
    } else {
      t.held = 0.0f;
      t.repeating = 0;
    }
  }
}

void FE_MAIN_SetMenuFont(uint32_t colour) {
  FE_SetFont(FE_FONT_MENU);
  PrintSetColour(colour);
  PrintSetScale(0.7f, 0.75f);
}

void FE_MAIN_SetTitleFont(uint32_t colour) {
  FE_SetFont(FE_FONT_TITLE);
  PrintSetColour(colour);
  PrintSetScale(0.7f, 0.75f);
}

void FE_MAIN_SetColours() {
  gFeColourNone = 0;
  gFeMenuTextColour = 0x80808080u;
  gFeTitleColour = 0x70808080u;
  gFeGradientBottomColour = 0x20808080u;
  gFeGradientTopColour = 0x60808080u;
}

const char* FE_MAIN_SoundName(FE_SOUND sound) {
  switch (sound) {
    case FE_SOUND_SELECT: return "new_select2";
    case FE_SOUND_BACK: return "new_cancel2";
    case FE_SOUND_CURSOR:
    default: return "new_cycle2";
  }
}

uint32_t FE_MAIN_PlaySound(FE_SOUND sound) {
  SNDSCRIPT_INSTRUCTION* script = sndscript_find(FE_MAIN_SoundName(sound));
  if (!script) return 0;
  return sndemit_play_global_soundscript(nullptr, script, 1.0f, __FILE__, __LINE__);
}

void FE_MAIN_GetMousePosition(int32_t* x, int32_t* y) {
  if (gScreenWidthPixels != 0 && gScreenHeightPixels != 0) {
    uint32_t mx = 0, my = 0;
    pc_get_mouse_pos(&mx, &my);
    // The window reports 16-bit halves: left of or above the window reads as negative.
    const int64_t px = int16_t(mx & 0xFFFF), py = int16_t(my & 0xFFFF);
    gLastMouseX = int32_t(px * 512 / int64_t(gScreenWidthPixels));
    gLastMouseY = int32_t(py * 448 / int64_t(gScreenHeightPixels));
  }
  *x = gLastMouseX;
  *y = gLastMouseY;
}

float FE_MAIN_EaseInOut(float t) { return t < 0.5f ? 2.0f * t * t : 4.0f * t - 2.0f * t * t - 1.0f; }

void FE_MAIN_CheckBack(FE_SCREEN* screen) {
  if (!FE_SCREEN_TestFlags(screen, FE_SCREEN_BACKABLE) || gGalleryOwnsBack) return;
  if (!((gPadHeld ^ gPadPrev) & gPadHeld & (FE_BUTTON_BACK | FE_BUTTON_BACK_ALT))) return;
  if (gJukeboxPlaying) {
    gJukeboxPlaying = 0;
    musicPlayTrack(40, 1);
  }
  FE_GoBack(screen);
}

namespace {
void playSwitchSound(bool forward) {
  if (!gMenuSoundsMuted) FE_MAIN_PlaySound(forward ? FE_SOUND_SELECT : FE_SOUND_BACK);
}
// The flying title: from where the chosen caption was drawn on the carousel line to the top.
void prepareFlyingTitle(int32_t text) {
  FE_SCREEN_STACK& st = gFeState.stack;
  st.titleText = text;
  const char* t = nullptr;
  if (text > 0 && text < TEXT_UI_COUNT) t = (gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui)[text];
  FE_SetFont(FE_FONT_TITLE);
  PrintSetScale(0.7f, 0.75f);
  st.fromX = int16_t(256 - (t ? FE_GetStringWidth(t) : 0) / 2);
  st.fromY = int16_t(gScreenHeight / 2 - 10);
  st.fromScale = 0.7f;
  PrintSetScale(1.0f, 1.0f);
  st.toX = int16_t(256 - (t ? FE_GetStringWidth(t) : 0) / 2);
  st.toY = 36;
  st.toScale = 1.0f;
  st.x = st.fromX, st.y = st.fromY, st.scale = st.fromScale;
}
}  // namespace

void FE_MAIN_Update() {
  gFrontEndTime += gFrameTime;
  FE_SCREEN* current = gCurrentScreen;
  FE_TRANSITION& tr = gFeState.transition;
  if (FE_SCREEN* next = current ? current->next : nullptr) {
    const bool animated = FE_TRANSITION_BothAnimated(current, next);
    const bool forward = FE_TRANSITION_IsForward(&tr) != 0;
    bool switching = true;
    if (!tr.running) {
      playSwitchSound(forward);
      if (forward) FE_SCREEN_STACK_Push(&gFeState.stack, next);
      if (animated) {
        FE_SCREEN_Deactivate(current);
        FE_TRANSITION_Start(&tr, current, next, 1.0f);
        gMenuScrollTop = 0;
        prepareFlyingTitle(forward ? next->title : current->title);
      }
      FE_SCREEN_Leave(current);
    }
    if (animated) {
      if (FE_TRANSITION_Update(&tr))
        FE_TRANSITION_End(&tr);
      else
        switching = false;
    }
    if (switching) {
      FE_SCREEN_Activate(next);
      current->next = nullptr;
      gCurrentScreen = next;
      FE_SCREEN_Enter(next);
      if (next->menu && FE_MENU_GetType(next->menu) == FE_MENU_LIST) {
        const int32_t item = FE_MENU_GetCurrent(next->menu);
        gMenuScrollTop = item >= 10 ? item - 9 : 0;
      }
      if (!forward) FE_SCREEN_STACK_Pop(&gFeState.stack);
    }
  }
  FE_SCREEN_STACK_UpdateTitle(&gFeState.stack);
  if (gCurrentScreen && FE_SCREEN_IsActive(gCurrentScreen)) {
    FE_SCREEN_STACK_UpdateTitle(&gFeState.stack);
    if (gFeState.scene) FE_SCREEN_Update(gCurrentScreen);
    FE_MAIN_UpdateDirectionTimers();
  }
}

void FE_MAIN_RenderScreens() {
  FE_SCREEN* current = gCurrentScreen;
  if (!current) return;
  FE_TRANSITION& tr = gFeState.transition;
  FE_SCREEN_STACK_DrawBars(&gFeState.stack);
  if (!tr.running) {
    FE_SCREEN_Render(current);
  } else {
    FE_TRANSITION_RenderScreen(&tr, current, 0);
    if (current->next) FE_TRANSITION_RenderScreen(&tr, current->next, 1);
  }
  FE_SCREEN_STACK_DrawTitles(&gFeState.stack);
  FE_SetFont(FE_FONT_MENU);
  PrintSetColour(128, 128, 128, 128);
  PrintSetScale(0.7f, 0.7f);
  const char left[2] = {char(0x4c), 0}, right[2] = {char(0x52), 0};
  if (FE_SCREEN_TestFlags(current, FE_SCREEN_HINT_LEFT))
    FE_Print(left, 145.0f, float(gScreenHeight - 45), gFeMenuCamera, 0);
  if (FE_SCREEN_TestFlags(current, FE_SCREEN_HINT_RIGHT))
    FE_Print(right, 345.0f, float(gScreenHeight - 45), gFeMenuCamera, 0);
}
