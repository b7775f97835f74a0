// The PC version's two video option screens: Video Options (display adapter, screen mode, gamma,
// shadows, effects buffers, feral layers) and Advanced Options (mip bias and the three texture
// filters). The items hold the player's choices until Apply Changes; only then do the render
// settings change, the device switch, reset or rebuild its buffers, and the [Render] section of
// the settings file get written.
#include <cmath>
#include <cstdio>

#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_option.h"
#include "frontend/fe_screen.h"
#include "pc/pcdevice.h"
#include "pc/pcpipes.h"
#include "pc/pcpipeset.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "pc/pcscreenfx.h"
#include "render/shadowbuffer.h"
#include "render/text.h"

namespace {

constexpr int32_t kTextOn = 15, kTextOff = 16;
constexpr int32_t kTextModeBase = 87;     // + a row of kModeNames
constexpr int32_t kTextShadowBase = 108;  // + shadow detail 0..2
constexpr int32_t kTextFilterBase = 115;  // + a Direct3D texture filter type 0..5
constexpr int32_t kLanguageSpanish = 2;
constexpr uint32_t kValueRow = 0x103, kScaledRow = 0x1103, kActionRow = 0x107;

// The display modes that have a name among the texts, in the order of their texts.
struct ModeName {
  uint32_t width, height, bits;
};
constexpr ModeName kModeNames[21] = {
    {640, 480, 16},   {640, 480, 24},   {640, 480, 32},   {800, 600, 16},   {800, 600, 24},   {800, 600, 32},
    {1024, 768, 16},  {1024, 768, 24},  {1024, 768, 32},  {1152, 864, 16},  {1152, 864, 24},  {1152, 864, 32},
    {1280, 960, 16},  {1280, 960, 24},  {1280, 960, 32},  {1280, 1024, 16}, {1280, 1024, 24}, {1280, 1024, 32},
    {1600, 1200, 16}, {1600, 1200, 24}, {1600, 1200, 32}};

// ---------------------------------------------------------------- Video Options

enum VideoItem { kAdapter, kScreenRes, kGamma, kShadows, kEffects, kFeral, kVideoRestore, kVideoApply, kAdvanced };

intptr_t adapterItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t modeItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t gammaItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t shadowItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t effectsItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t feralItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t videoRestoreItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t videoApplyItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t advancedItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);

FE_MENU_OPTION gVideoItems[9] = {
    {80, nullptr, adapterItem, FE_OPTION_TEXT, 0, kScaledRow},
    {81, nullptr, modeItem, FE_OPTION_CHOICE, 89, kScaledRow},
    {82, nullptr, gammaItem, FE_OPTION_SLIDER, 80, kValueRow},
    {83, nullptr, shadowItem, FE_OPTION_CHOICE, 109, kValueRow},
    {84, nullptr, effectsItem, FE_OPTION_CHOICE, kTextOn, kValueRow},
    {85, nullptr, feralItem, FE_OPTION_NUMBER, 8, kValueRow},
    {170, nullptr, videoRestoreItem, FE_OPTION_ACTION, 0, kActionRow},
    {78, nullptr, videoApplyItem, FE_OPTION_ACTION, 0, kActionRow & ~FE_OPTION_SELECTABLE},
    {86, nullptr, advancedItem, FE_OPTION_ACTION, 0, kActionRow},
};

// What the Video Options screen keeps between frames while it is shown.
struct VideoState {
  int32_t inUse = 0;     // ordinal of the adapter the game runs on (at entry, then after each apply)
  int32_t selected = 0;  // ordinal of the adapter the items show
  DisplayModeInfo* mode = nullptr;  // the selected mode, of the selected adapter
  int32_t gammaShown = 0;   // the slider value that stands for the gamma in use
  bool gammaForced = false;  // Restore Default asks for its gamma even where the slider shows it already
  char adapterText[20] = {};
  char modeText[40] = {};
} gVideo;

void enableApply(FE_MENU_OPTION* items, int32_t apply) { FE_MENU_OPTION_SetFlags(&items[apply], FE_OPTION_SELECTABLE); }
void enableVideoApply() { enableApply(gVideoItems, kVideoApply); }

// The slider value that shows a gamma: 100 - (100 g - 20) / 1.8, to the nearest whole value, so
// that a gamma set from the slider shows that slider value again.
int32_t gammaSlider(double gamma) {
  if (gamma < 0.0) gamma = gGammaMemory.gamma;  // the renderer's "keep the last gamma" marker
  const double v = std::round(100.0 - (100.0 * gamma - 20.0) / 1.8);
  return v < 0.0 ? 0 : v > 100.0 ? 100 : int32_t(v);
}
double gammaOfSlider(int32_t v) { return (200.0 - double(v) * 0.01 * 180.0) * 0.01; }

bool modeInList(const AdapterInfo* a, const DisplayModeInfo* mode) {
  if (!a || !mode) return false;
  for (const DisplayModeInfo* m = a->modes; m; m = m->next)
    if (m == mode) return true;
  return false;
}

bool supportsDepthTextures(const DisplayModeInfo* mode) { return mode && mode->SupportsDepthTextures(); }

// Item 1 shows the selected mode: by its text where the mode has one, else printed from its size.
void showMode() {
  FE_MENU_OPTION& o = gVideoItems[kScreenRes];
  const DisplayModeInfo* m = gVideo.mode;
  gVideo.modeText[0] = 0;
  if (m) {
    for (int32_t row = 0; row < 21; ++row) {
      const ModeName& n = kModeNames[row];
      if (n.width == m->width && n.height == m->height && n.bits == m->bitsPerPixel) {
        o.kind = FE_OPTION_CHOICE;
        o.value = kTextModeBase + row;
        return;
      }
    }
    std::snprintf(gVideo.modeText, sizeof gVideo.modeText, "%dx%dx%d", int(m->width), int(m->height),
                  int(m->bitsPerPixel));
  }
  o.kind = FE_OPTION_TEXT;
  o.value = -1;
}

// "High Detail" needs depth textures in the selected mode.
void lowerShadows() {
  FE_MENU_OPTION& o = gVideoItems[kShadows];
  if (o.value > kTextShadowBase + 1 && !supportsDepthTextures(gVideo.mode)) o.value = kTextShadowBase + 1;
}

void showEffectsFor(const AdapterInfo* a, bool restoreOn) {
  FE_MENU_OPTION& o = gVideoItems[kEffects];
  if (a && a->effectsSupported) {
    FE_MENU_OPTION_SetFlags(&o, FE_OPTION_SELECTABLE);
    if (restoreOn) o.value = kTextOn;
  } else {
    o.value = kTextOff;
    FE_MENU_OPTION_ClearFlags(&o, FE_OPTION_SELECTABLE);
  }
}

// The selected adapter becomes this one, with its mode nearest the selected one.
void selectAdapter(int32_t ordinal) {
  AdapterInfo* a = rend_get_adapter(ordinal);
  if (!a) return;
  gVideo.selected = ordinal;
  gVideoItems[kAdapter].value = ordinal;
  const DisplayModeInfo* old = gVideo.mode;
  DisplayModeInfo* m = old ? a->FindDisplayMode(old->width, old->height, old->bitsPerPixel) : nullptr;
  if (!m) m = a->currentMode;
  if (!m) m = a->modes;
  gVideo.mode = m;
  showMode();
  showEffectsFor(a, false);
  lowerShadows();
}

// The neighbour of the selected mode in the adapter's list, both ways round; a mode the list
// does not hold steps onto the list's first (or last) mode.
DisplayModeInfo* stepMode(AdapterInfo* a, DisplayModeInfo* mode, bool forward) {
  if (!a || !a->modes) return mode;
  if (!modeInList(a, mode)) {
    DisplayModeInfo* m = a->modes;
    if (!forward)
      while (m->next) m = m->next;
    return m;
  }
  DisplayModeInfo* n = forward ? mode->GetNextMode(true) : mode->GetPrevMode(true);
  return n ? n : mode;
}

intptr_t adapterItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  if (event == -1) {
    const AdapterInfo* a = rend_get_adapter(gVideo.selected);
    std::snprintf(gVideo.adapterText, sizeof gVideo.adapterText, "%.19s", a ? a->identifier.Description : "");
    return reinterpret_cast<intptr_t>(gVideo.adapterText);
  }
  if (event == -2) return 55;
  const int32_t last = gAdapterCount > 0 ? int32_t(gAdapterCount) - 1 : 0;
  const int32_t v = FE_StepValue(o->value, 0, last, 1);
  if (v != o->value && rend_get_adapter(v)) {
    selectAdapter(v);
    enableVideoApply();
  }
  return 0;
}

intptr_t modeItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == -1) return reinterpret_cast<intptr_t>(gVideo.modeText);
  if (event == -2) return textGetLanguage() == kLanguageSpanish ? 60 : 75;
  AdapterInfo* a = rend_get_adapter(gVideo.selected);
  DisplayModeInfo* m = gVideo.mode;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT))
    m = stepMode(a, m, false);
  else if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT))
    m = stepMode(a, m, true);
  if (m != gVideo.mode) {
    gVideo.mode = m;
    showMode();
    lowerShadows();
    enableVideoApply();
  }
  return 0;
}

intptr_t gammaItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  if (event < 0) return 0;
  // Scrolling past the slider does not move it.
  if (gPadHeld & (FE_BUTTON_UP | FE_BUTTON_DOWN)) return 0;
  const int32_t v = FE_StepValue(o->value, 0, 100, 5);
  if (v != o->value) {
    o->value = v;
    enableVideoApply();
  }
  return 0;
}

intptr_t shadowItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  if (event < 0) return 0;
  const int32_t top = kTextShadowBase + (supportsDepthTextures(gVideo.mode) ? 2 : 1);
  const int32_t v = FE_StepValue(o->value, kTextShadowBase, top, 1);
  if (v != o->value) {
    o->value = v;
    enableVideoApply();
  }
  return 0;
}

intptr_t effectsItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  if (event < 0) return 0;
  int32_t v = o->value;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) {
    if (v == kTextOn) v = kTextOff;
  } else if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) {
    if (v == kTextOff) v = kTextOn;
  }
  if (v != o->value) {
    o->value = v;
    enableVideoApply();
  }
  return 0;
}

intptr_t feralItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  if (event < 0) return 0;
  const int32_t v = FE_StepValue(o->value, 4, 8, 1);
  if (v != o->value) {
    o->value = v;
    enableVideoApply();
  }
  return 0;
}

intptr_t videoRestoreItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != 1) return 0;
  // The adapter in use, with its nearest mode first: on an adapter without a 640 x 480 mode
  // that mode stays selected.
  if (gVideo.selected != gVideo.inUse) selectAdapter(gVideo.inUse);
  AdapterInfo* a = rend_get_adapter(gVideo.inUse);
  if (a) {
    for (uint32_t bits : {32u, 24u, 16u})
      if (DisplayModeInfo* m = a->FindDisplayMode(640, 480, bits)) {
        gVideo.mode = m;
        break;
      }
  }
  showMode();
  showEffectsFor(a, true);
  gVideoItems[kGamma].value = 67;
  gVideo.gammaForced = true;
  gVideoItems[kShadows].value = kTextShadowBase + (supportsDepthTextures(gVideo.mode) ? 2 : 1);
  gVideoItems[kFeral].value = 8;
  enableVideoApply();
  return 0;
}

intptr_t videoApplyItem(FE_SCREEN* screen, FE_MENU_OPTION* o, int32_t event) {
  if (event != 1 || !FE_MENU_OPTION_TestFlags(o, FE_OPTION_SELECTABLE)) return 0;
  // A mode the selected adapter does not list is never switched to: the choice falls back to
  // the adapter in use and its mode.
  AdapterInfo* target = rend_get_adapter(gVideo.selected);
  if (!modeInList(target, gVideo.mode) && gCurrentAdapter) {
    gVideo.selected = gVideo.inUse = int32_t(gCurrentAdapter->ordinal);
    gVideo.mode = gCurrentAdapter->currentMode;
    target = gCurrentAdapter;
    gVideoItems[kAdapter].value = gVideo.selected;
    showMode();
  }

  const bool effects = gVideoItems[kEffects].value == kTextOn;
  const bool effectsChanged = effects != (gUseEffectsBuffers != 0);
  if (effectsChanged) gUseEffectsBuffers = effects ? 1 : 0;
  const int32_t shadows = gVideoItems[kShadows].value - kTextShadowBase;
  const bool shadowsChanged = shadows != gShadowDetail;
  if (shadowsChanged) gShadowDetail = shadows;

  const double gammaBefore = gGamma;
  DisplayModeInfo* mode = gVideo.mode;
  if (gVideo.selected == gVideo.inUse && (!gCurrentAdapter || mode == gCurrentAdapter->currentMode)) {
    if (effectsChanged) pcscreenfx_recreate_buffers();
    if (shadowsChanged) xbox_shadow_reset_resources();
  } else if (gVideo.selected == gVideo.inUse) {
    rend_release_device_resources();
    gCurrentAdapter->SetFullScreenMode(mode);
    rend_reset_device_resources();
  } else {
    rend_release_device_resources();
    if (gCurrentAdapter) gCurrentAdapter->ReleaseD3DDevice(true);
    gCurrentAdapter = target;
    gCurrentAdapter->SetFullScreenMode(mode);
    gCurrentAdapter->CreateD3DDevice();
    // The pipelines draw on the new device, with the new adapter's kind; they make their
    // objects in the reset below.
    pcpipes_bind_device(gCurrentAdapter->device);
    rend_install_pipeline();
    rend_reset_device_resources();
  }

  // The gamma follows the slider only when the slider was moved: the slider's steps are coarser
  // than the gamma's, so taking it back untouched would shift the gamma on every apply.
  if (gVideoItems[kGamma].value != gVideo.gammaShown || gVideo.gammaForced) {
    const double g = gammaOfSlider(gVideoItems[kGamma].value);
    if (g != gammaBefore) gGamma = g;
  }
  gFeralLayers = gVideoItems[kFeral].value;
  gAdapterSetting = gVideo.selected;
  if (mode) {
    gScreenWidthSetting = int32_t(mode->width);
    gScreenHeightSetting = int32_t(mode->height);
    gScreenDepthSetting = int32_t(mode->bitsPerPixel);
  }
  ini_write_render_settings();

  gVideo.inUse = gVideo.selected;
  gVideo.gammaShown = gVideoItems[kGamma].value;
  gVideo.gammaForced = false;
  FE_MENU_OPTION_ClearFlags(o, FE_OPTION_SELECTABLE);
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(screen), gAdapterCount > 1 ? kAdapter : kScreenRes);
  return 0;
}

intptr_t advancedItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) FE_GoToScreen(gFeScreens[FE_SCREEN_ADVANCED_VIDEO_OPTIONS]);
  return 0;
}

void videoEnter(FE_SCREEN* screen) {
  FE_MENU* menu = FE_SCREEN_GetMenu(screen);
  AdapterInfo* a = gCurrentAdapter;
  gVideo.inUse = gVideo.selected = a ? int32_t(a->ordinal) : 0;
  gVideo.gammaForced = false;
  FE_MENU_OPTION& adapter = gVideoItems[kAdapter];
  adapter.value = gVideo.selected;
  if (gAdapterCount > 1) {
    FE_MENU_OPTION_SetFlags(&adapter, FE_OPTION_SELECTABLE);
    FE_MENU_SetCurrent(menu, kAdapter);
  } else {
    FE_MENU_OPTION_ClearFlags(&adapter, FE_OPTION_SELECTABLE);
    FE_MENU_SetCurrent(menu, kScreenRes);
  }
  gVideo.mode = a ? a->currentMode : nullptr;
  showMode();
  gVideoItems[kGamma].value = gVideo.gammaShown = gammaSlider(gGamma);
  const int32_t detail = gShadowDetail < 0 ? 0 : gShadowDetail > 2 ? 2 : gShadowDetail;
  gVideoItems[kShadows].value = kTextShadowBase + detail;
  lowerShadows();
  gVideoItems[kFeral].value = gFeralLayers;
  if (a && a->effectsSupported) {
    gVideoItems[kEffects].value = gUseEffectsBuffers ? kTextOn : kTextOff;
    FE_MENU_OPTION_SetFlags(&gVideoItems[kEffects], FE_OPTION_SELECTABLE);
  } else {
    gUseEffectsBuffers = 0;
    showEffectsFor(a, false);
  }
  FE_MENU_OPTION_ClearFlags(&gVideoItems[kVideoApply], FE_OPTION_SELECTABLE);
}

// ---------------------------------------------------------------- Advanced Options

enum AdvancedItem { kMipBias, kMipFilter, kMagFilter, kMinFilter, kAdvancedRestore, kAdvancedApply };

intptr_t mipBiasItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t mipFilterItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t magFilterItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t minFilterItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t advancedRestoreItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);
intptr_t advancedApplyItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t);

FE_MENU_OPTION gAdvancedItems[6] = {
    {111, nullptr, mipBiasItem, FE_OPTION_NUMBER, 0, kValueRow},
    {112, nullptr, mipFilterItem, FE_OPTION_CHOICE, kTextFilterBase + 2, kValueRow},
    {113, nullptr, magFilterItem, FE_OPTION_CHOICE, kTextFilterBase + 2, kValueRow},
    {114, nullptr, minFilterItem, FE_OPTION_CHOICE, kTextFilterBase + 2, kValueRow},
    {170, nullptr, advancedRestoreItem, FE_OPTION_ACTION, 0, kActionRow},
    {78, nullptr, advancedApplyItem, FE_OPTION_ACTION, 0, kActionRow & ~FE_OPTION_SELECTABLE},
};

void enableAdvancedApply() { enableApply(gAdvancedItems, kAdvancedApply); }

intptr_t stepAdvanced(FE_MENU_OPTION* o, int32_t event, int32_t min, int32_t max) {
  if (event < 0) return 0;
  const int32_t v = FE_StepValue(o->value, min, max, 1);
  if (v != o->value) {
    o->value = v;
    enableAdvancedApply();
  }
  return 0;
}
intptr_t mipBiasItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  return stepAdvanced(o, event, gMipBiasMin, gMipBiasMax);
}
intptr_t mipFilterItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  return stepAdvanced(o, event, kTextFilterBase, kTextFilterBase + gMipFilterMax);
}
intptr_t magFilterItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  return stepAdvanced(o, event, kTextFilterBase, kTextFilterBase + gMagFilterMax);
}
intptr_t minFilterItem(FE_SCREEN*, FE_MENU_OPTION* o, int32_t event) {
  return stepAdvanced(o, event, kTextFilterBase, kTextFilterBase + gMinFilterMax);
}

// The current item where the enter puts it: the mip bias while it can change, else the first
// filter.
void advancedHome(FE_SCREEN* screen) {
  const bool bias = FE_MENU_OPTION_TestFlags(&gAdvancedItems[kMipBias], FE_OPTION_SELECTABLE);
  FE_MENU_SetCurrent(FE_SCREEN_GetMenu(screen), bias ? kMipBias : kMipFilter);
}

intptr_t advancedRestoreItem(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != 1) return 0;
  // Bilinear, or the best the adapter offers below it.
  const int32_t maxima[3] = {gMipFilterMax, gMagFilterMax, gMinFilterMax};
  gAdvancedItems[kMipBias].value = 0;
  for (int32_t i = 0; i < 3; ++i) gAdvancedItems[kMipFilter + i].value = kTextFilterBase + (maxima[i] < 2 ? maxima[i] : 2);
  enableAdvancedApply();
  return 0;
}

intptr_t advancedApplyItem(FE_SCREEN* screen, FE_MENU_OPTION* o, int32_t event) {
  if (event != 1 || !FE_MENU_OPTION_TestFlags(o, FE_OPTION_SELECTABLE)) return 0;
  gMipBiasSetting = gAdvancedItems[kMipBias].value;
  gMipFilter = gAdvancedItems[kMipFilter].value - kTextFilterBase;
  gMagFilter = gAdvancedItems[kMagFilter].value - kTextFilterBase;
  gMinFilter = gAdvancedItems[kMinFilter].value - kTextFilterBase;
  ini_write_render_settings();
  FE_MENU_OPTION_ClearFlags(o, FE_OPTION_SELECTABLE);
  advancedHome(screen);
  return 0;
}

void advancedEnter(FE_SCREEN* screen) {
  pc_clamp_filter_settings(gCurrentAdapter ? int32_t(gCurrentAdapter->ordinal) : 0);
  FE_MENU_OPTION& bias = gAdvancedItems[kMipBias];
  bias.value = gMipBiasSetting;
  if (gMipBiasMin != 0)
    FE_MENU_OPTION_SetFlags(&bias, FE_OPTION_SELECTABLE);
  else
    FE_MENU_OPTION_ClearFlags(&bias, FE_OPTION_SELECTABLE);
  gAdvancedItems[kMipFilter].value = kTextFilterBase + gMipFilter;
  gAdvancedItems[kMagFilter].value = kTextFilterBase + gMagFilter;
  gAdvancedItems[kMinFilter].value = kTextFilterBase + gMinFilter;
  FE_MENU_OPTION_ClearFlags(&gAdvancedItems[kAdvancedApply], FE_OPTION_SELECTABLE);
  advancedHome(screen);
}

}  // namespace

void init_fe_video_options_screen(FE_SCREEN* screen) {
  FE_MENU* menu = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(menu != nullptr, "NULL menu in init_fe_video_options_screen()")) return;
  FE_SCREEN_SetTitle(screen, 79);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  FE_MENU_Setup(menu, gVideoItems, 9);
  FE_MENU_SetType(menu, FE_MENU_LIST);
  FE_SCREEN_SetEnter(screen, videoEnter);
}

void init_fe_advanced_video_options_screen(FE_SCREEN* screen) {
  FE_MENU* menu = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(menu != nullptr, "NULL menu in init_fe_advanced_video_options_screen()")) return;
  FE_SCREEN_SetTitle(screen, 86);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  FE_MENU_Setup(menu, gAdvancedItems, 6);
  FE_MENU_SetType(menu, FE_MENU_LIST);
  FE_SCREEN_SetEnter(screen, advancedEnter);
}
