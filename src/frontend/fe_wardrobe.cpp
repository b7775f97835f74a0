// The wardrobe screen: seven costume icons in three rows inside the dossier's frame. An unlocked
// costume flies to a large panel on the left and the hero shows in it in the character viewer;
// accept wears it, back zooms out, and the icon returns to the grid.
#include <cmath>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/pcwin.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "frontend/fe_quillax.h"
#include "frontend/fe_screen.h"
#include "frontend/modal.h"
#include "frontend/savegame.h"
#include "frontend/viewer.h"
#include "render/Print.h"
#include "render/appresource.h"
#include "render/world.h"

// Idle, costume 0 selected, the grid closed, the pulse rising from its bottom.
FE_WARDROBE_STATE gWardrobe = {FE_WR_IDLE, 0, 0, 0, 0, 300.0f, 1.0f, 128, 4, INT32_MIN, INT32_MIN, 0};

namespace {
constexpr uint32_t kGrey = 0x7f7f7fu, kBrown = 0x4f3f10u;
constexpr uint64_t kBack = FE_BUTTON_BACK_ALT | FE_BUTTON_BACK;
constexpr uint64_t kAccept = FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT;
Texture_Palette gComics;

// The XOR keeps the bits that changed since the last frame, and the AND with gPadHeld drops those
// that were released.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }

// Row and column of each costume; the rows hold 2, 3 and 2 icons.
constexpr int32_t kRow[7] = {0, 0, 1, 1, 1, 2, 2}, kColumn[7] = {0, 1, 0, 1, 2, 0, 1};
float rowYaw(int32_t r, int32_t c) {
  static const float kOuter[2] = {0.15f, -0.25f}, kMiddle[3] = {0.325f, -0.05f, -0.425f};
  return r == 1 ? kMiddle[c] : kOuter[c];
}
constexpr float kRowPitch[3] = {-0.25f, -0.075f, 0.1f};
// Corners 0 and 1 share the first pitch, 2 and 3 the second. The grid and selected tables are
// offsets from an icon's own row and column, but the target tables are absolute, so every costume
// opens into the same panel.
constexpr float kCornerYaw[4] = {0, 0.1f, 0, 0.1f}, kCornerPitch[4] = {0, 0, 0.15f, 0.15f};
constexpr float kSelYaw[4] = {-0.02f, 0.12f, -0.02f, 0.12f}, kSelPitch[4] = {-0.02f, -0.02f, 0.17f, 0.17f};
constexpr float kTargetYaw[4] = {0.07f, 0.47f, 0.07f, 0.47f}, kTargetPitch[4] = {-0.3f, -0.3f, 0.3f, 0.3f};
constexpr float kSpreadYaw[4] = {0.05f, -0.05f, 0.05f, -0.05f}, kSpreadPitch[4] = {0.075f, 0.075f, -0.075f, -0.075f};

// t is 1 for the grid and 0 for the opened view. The selected icon blends between its enlarged
// grid corners and the panel: for costume 3, the yaw of corner 0 goes from -0.07 at t 1 through 0
// at 0.5 to 0.07 at 0. The others shrink as t falls, and at 0 the spread offsets bring all four
// corners together at the icon's centre, so they vanish.
void corners(int32_t k, bool selected, float t, xmathVector out[4]) {
  const int32_t r = kRow[k], c = kColumn[k];
  for (int32_t i = 0; i < 4; ++i) {
    float yaw, pitch;
    if (selected) {
      yaw = kTargetYaw[i] + t * (kSelYaw[i] + rowYaw(r, c) - kTargetYaw[i]);
      pitch = kTargetPitch[i] + t * (kSelPitch[i] + kRowPitch[r] - kTargetPitch[i]);
    } else {
      yaw = kCornerYaw[i] + rowYaw(r, c) + (1.0f - t) * kSpreadYaw[i];
      pitch = kCornerPitch[i] + kRowPitch[r] + (1.0f - t) * kSpreadPitch[i];
    }
    out[i] = FE_QUILLAX_CornerToWorld(FE_QUILLAX_IconCorner(k, yaw, pitch, 1.55f));
  }
}

}  // namespace

// Alpha is half the fade, so a fade of 255 gives 127. The selected test comes first, which means
// the worn costume pulses only while another one is selected.
uint32_t FE_WARDROBE_IconColour(int32_t k) {
  const uint32_t alpha = uint32_t(gWardrobe.fade & 0xfe) / 2;
  if (k == gWardrobe.selected) return kGrey | alpha << 24;
  if (k == FE_WARDROBE_WornCostume()) {
    const uint32_t g = uint32_t(gWardrobe.pulse / 2) & 0xFFu;
    return g | g << 8 | g << 16 | alpha << 24;
  }
  return kBrown | alpha << 24;
}

namespace {

// Mode 0: every icon in the grid; 1 and 3: every icon at the open progress; 2: the selected icon
// alone, at the open progress (the large panel).
void drawIcons(int32_t mode) {
  const float t = mode == 0 ? 1.0f : gWardrobe.t;
  auto one = [&](int32_t k) {
    xmathVector c[4];
    corners(k, k == gWardrobe.selected, t, c);
    // The picture is read as eight cells stacked in v, cell 0 serving every locked costume.
    // Unlocked costume 2 takes cell 3, v 0.375 to 0.49999, stopping just short of the next cell so
    // that its texels do not bleed in.
    const int32_t cell = FE_WARDROBE_Unlocked(k) ? k + 1 : 0;
    const float v = float(cell) / 8.0f;
    FE_QUILLAX_DrawIcon(c, &gComics, 0.0f, v, 0.999f, v + 0.12499f, FE_WARDROBE_IconColour(k));
  };
  if (mode != 2)
    for (int32_t k = 0; k < FE_WARDROBE_COSTUMES; ++k)
      if (k != gWardrobe.selected) one(k);
  // Drawn last, so that the enlarged icon comes after the neighbours it may overlap.
  if (gWardrobe.selected >= 0 && gWardrobe.selected < FE_WARDROBE_COSTUMES) one(gWardrobe.selected);
}

void drawName() {
  const int32_t k = gWardrobe.shown;
  if (k < 0 || k >= FE_WARDROBE_COSTUMES) return;
  const char* name = modalText(444 + k);
  FE_SetFont(117);
  PrintSetScale(0.8f, 0.8f);
  PrintSetColour(0x7f7f7f7fu);
  // A name wider than the wrap width counts as 230, which keeps the block centred on x 384: a
  // width of 200 starts at 284, a capped one at 269.
  const int32_t width = PrintGetStringWidth(name) < 230 ? PrintGetStringWidth(name) : 230;
  FE_PrintWrapped(name, float(int32_t(384.0f - float(width) / 2.0f)), 45.0f, 18.0f, gFeMenuCamera, 230, 0);
}

void advancePulse() {
  gWardrobe.pulse += gWardrobe.pulseStep;
  if (gWardrobe.pulse > 239) gWardrobe.pulseStep = -4;
  if (gWardrobe.pulse < 128) gWardrobe.pulseStep = 4;
}

// The remainder of a negative number is negative in C++, hence the second round: -2 stays -2, then
// becomes 5.
int32_t wrap(int32_t c) { return ((c % FE_WARDROBE_COSTUMES) + FE_WARDROBE_COSTUMES) % FE_WARDROBE_COSTUMES; }

// A move: up to four row steps, then single steps, until an unlocked costume is reached.
int32_t moved(int32_t from, int32_t direction, bool rows) {
  int32_t c = from;
  if (rows) {
    for (int32_t i = 0; i < 4; ++i) {
      // The rows are 0 1, 2 3 4 and 5 6, so a step of 2 or 3 keeps roughly to the column: up from
      // 4 goes to 1 and from 5 to 2, while 0 wraps round to 5.
      if (direction < 0)
        c = wrap(c - ((c == 4 || c == 5) ? 3 : 2));
      else
        c = wrap(c + ((c == 1 || c == 2) ? 3 : 2));
      if (FE_WARDROBE_Unlocked(c)) return c;
    }
  }
  // Runs on from where the row steps ended. Seven single steps visit every costume once, so the
  // fallback below is reached only when none is unlocked.
  for (int32_t i = 0; i < FE_WARDROBE_COSTUMES; ++i) {
    c = wrap(c + direction);
    if (FE_WARDROBE_Unlocked(c)) return c;
  }
  return from;
}

void move(int32_t direction, bool rows) {
  gWardrobe.selected = moved(gWardrobe.selected, direction, rows);
  FE_MAIN_PlaySound(FE_SOUND_CURSOR);
}

void browseMouse() {
  int32_t mx = 0, my = 0;
  FE_MAIN_GetMousePosition(&mx, &my);
  // A pointer at rest is ignored, otherwise it would pull the selection back each frame after a
  // move by the direction buttons.
  if (mx == gWardrobe.lastMouseX && my == gWardrobe.lastMouseY) return;
  gWardrobe.lastMouseX = mx;
  gWardrobe.lastMouseY = my;
  uint32_t px = 0, py = 0;
  pc_get_mouse_pos(&px, &py);
  for (int32_t k = 0; k < FE_WARDROBE_COSTUMES; ++k) {
    if (!FE_WARDROBE_Unlocked(k)) continue;
    xmathVector c[4];
    corners(k, k == gWardrobe.selected, 1.0f, c);
    if (!FE_QUILLAX_InsideIcon(c, 1.0f, float(px), float(py))) continue;
    if (k != gWardrobe.selected) FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    gWardrobe.selected = k;
    gMenuClickEnabled = 1;
    return;
  }
}

void browse() {
  browseMouse();
  if (newlyPressed(kBack)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    gWardrobe.state = FE_WR_FADE_OUT;
    return;
  }
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) move(-1, false);
  if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) move(1, false);
  if (FE_MAIN_DirectionPressed(FE_BUTTON_UP)) move(-1, true);
  if (FE_MAIN_DirectionPressed(FE_BUTTON_DOWN)) move(1, true);
  if (newlyPressed(kAccept) && FE_WARDROBE_Unlocked(gWardrobe.selected)) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    gGalleryOwnsBack = 1;
    gWardrobe.chosen = gWardrobe.selected;
    gWardrobe.t = 1.0f;
    gWardrobe.state = FE_WR_OPENING;
  }
}

void wear(int32_t costume) {
  // The costume sits in bits 18 to 25 of gMission, and the mask clears them first so that the old
  // value is not mixed in. The record gets it too, because FE_LoadMission copies the record's
  // costume back when it loads from the held playthrough.
  gMission = (gMission & ~(0xFFu << 18)) | (uint32_t(costume) & 0xFFu) << 18;
  gSaveRecord.costume = costume;
}

FE_MENU_OPTION gWardrobeRows[1];
}  // namespace

int32_t FE_WARDROBE_WornCostume() {
  // The field holds a signed byte, -1 included; the table has rows 0..6.
  const int32_t worn = int8_t(uint8_t((gMission >> 18) & 0xFFu));
  return worn < 0 ? 0 : worn > FE_WARDROBE_COSTUMES - 1 ? FE_WARDROBE_COSTUMES - 1 : worn;
}

bool FE_WARDROBE_Unlocked(int32_t costume) {
  return costume >= 0 && costume < FE_WARDROBE_COSTUMES && ((gSaveRecord.comicCoverBits >> costume) & 1u);
}

void FE_WARDROBE_Enter(FE_SCREEN*) {
  gMenuSoundsMuted = 1;
  gFeWobbleTime = 0.0f;
  gGalleryOwnsBack = 1;
  gWardrobe.pictureLoaded = FE_QUILLAX_LoadPicture(&gComics, "comicimg", "data\\comics.xpr");
  gGallerySpin = 1;
  gFrontEndOverlayOff = 1;
  // Costume 0 is unlocked on entry, so moving and accepting have at least one costume to work
  // with.
  gSaveRecord.comicCoverBits |= 1u;
  gWardrobe.selected = FE_WARDROBE_WornCostume();
  gWardrobe.state = FE_WR_FADE_IN;
}

void FE_WARDROBE_ReleasePicture() {
  if (gWardrobe.pictureLoaded) FE_QUILLAX_ReleasePicture(&gComics);
  gWardrobe.pictureLoaded = 0;
}

// Update and Render share one state machine: Update moves the browsing, choosing and zoom states
// on, Render the fades, the opening and the closing. Both have to run, since Render takes
// FE_WR_STARTING on to FE_WR_CHOOSING, which Update then takes on to the zoom.
void FE_WARDROBE_Update(FE_SCREEN*) {
  gFeWobbleTime += 0.01f;
  switch (gWardrobe.state) {
    case FE_WR_BROWSING: browse(); return;
    case FE_WR_CHOOSING:
      gWardrobe.zoom = 300.0f;
      gWardrobe.shown = gWardrobe.chosen;
      gWardrobe.state = FE_WR_ZOOM_IN;
      VIEWER_Select(gWardrobe.chosen);
      VIEWER_Update();
      VIEWER_Update();
      break;
    case FE_WR_ZOOM_IN:
      // Coarse steps give way to fine ones near the end: 300 falls by tens to 20 in 28 updates,
      // then by ones until it passes zero 21 updates later.
      gWardrobe.zoom -= gWardrobe.zoom >= 30.0f ? 10.0f : 1.0f;
      if (gWardrobe.zoom < 0.0f) {
        gWardrobe.zoom = 0.0f;
        gWardrobe.state = FE_WR_VIEWING;
      }
      break;
    case FE_WR_ZOOM_OUT:
      gWardrobe.zoom += gWardrobe.zoom < 30.0f ? 1.0f : 10.0f;
      if (gWardrobe.zoom >= 300.0f) gWardrobe.state = FE_WR_CLOSING;
      break;
    default: break;
  }
  // Tested after the switch, on the state it may just have set. The comparison leans on the order
  // of the enumerators, so where a new state is placed decides whether back works in it.
  if (gWardrobe.state < FE_WR_IDLE && gWardrobe.state != FE_WR_ZOOM_OUT && newlyPressed(kBack)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    gWardrobe.state = FE_WR_ZOOM_OUT;
  }
}

void FE_WARDROBE_Render(FE_SCREEN*) {
  advancePulse();
  switch (gWardrobe.state) {
    case FE_WR_FADE_IN:
      gWardrobe.fade += 8;
      if (gWardrobe.fade > 254) {
        gWardrobe.fade = 255;
        gWardrobe.state = FE_WR_BROWSING;
      }
      FE_QUILLAX_DrawFrame(gWardrobe.fade);
      drawIcons(0);
      break;
    case FE_WR_BROWSING:
      FE_QUILLAX_DrawFrame(255);
      drawIcons(0);
      break;
    case FE_WR_FADE_OUT:
      gWardrobe.fade -= 8;
      if (gWardrobe.fade < 0) {
        gWardrobe.fade = 0;
        FE_GoBack(gCurrentScreen);
      }
      FE_QUILLAX_DrawFrame(gWardrobe.fade);
      drawIcons(0);
      break;
    case FE_WR_OPENING:
      FE_QUILLAX_DrawFrame(255);
      gWardrobe.t -= 0.1f;
      // Repeated subtraction of 0.1 need not land exactly on 0, so the limit sits between the
      // ninth step, near 0.1, and the tenth, near 0.
      if (gWardrobe.t < 0.08f) {
        gWardrobe.t = 0.0f;
        gWardrobe.state = FE_WR_STARTING;
      }
      drawIcons(1);
      break;
    case FE_WR_STARTING:
      FE_QUILLAX_DrawFrame(255);
      VIEWER_Init(80, 1);
      VIEWER_Select(0);
      gWardrobe.state = FE_WR_CHOOSING;
      gGallerySpin = 1;
      drawIcons(2);
      break;
    case FE_WR_CHOOSING:
      FE_QUILLAX_DrawFrame(255);
      drawIcons(2);
      break;
    case FE_WR_ZOOM_IN:
    case FE_WR_ZOOM_OUT:
      FE_QUILLAX_DrawFrame(255);
      drawIcons(2);
      drawName();
      VIEWER_SetZoom(gWardrobe.zoom);
      break;
    case FE_WR_VIEWING:
      VIEWER_SetZoom(gWardrobe.zoom);
      FE_QUILLAX_DrawFrame(255);
      drawIcons(2);
      drawName();
      if (newlyPressed(kAccept)) {
        FE_MAIN_PlaySound(FE_SOUND_SELECT);
        wear(gWardrobe.shown);
        gWardrobe.state = FE_WR_CLOSING;
      }
      break;
    case FE_WR_CLOSING:
      FE_QUILLAX_DrawFrame(255);
      drawIcons(1);
      drawName();
      // Shut down before FE_WR_CLOSING_PANEL, which draws only the frame and icons; t 0 then
      // starts the panel's return from its fully open position.
      VIEWER_Shutdown();
      gWardrobe.t = 0.0f;
      gWardrobe.state = FE_WR_CLOSING_PANEL;
      break;
    case FE_WR_CLOSING_PANEL:
      FE_QUILLAX_DrawFrame(255);
      gWardrobe.t += 0.1f;
      if (gWardrobe.t > 0.98f) {
        gWardrobe.t = 1.0f;
        gWardrobe.state = FE_WR_BROWSING;
      }
      drawIcons(3);
      break;
    default: break;
  }
}

void FE_WARDROBE_init(FE_SCREEN* screen) {
  FE_QUILLAX_SetupFramedScreen(screen, 176, gWardrobeRows, FE_WARDROBE_Render, FE_WARDROBE_Update, FE_WARDROBE_Enter,
                               FE_WARDROBE_Leave);
}
