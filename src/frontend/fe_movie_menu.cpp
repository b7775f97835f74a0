// The movie gallery: 26 movie icons in five rows inside the dossier's frame; the unlocked ones
// show their picture, and the chosen one plays full screen once accept is released. The front
// end's music fades out while the gallery is shown and comes back when it is left.
#include "frontend/fe_gallery.h"

#include <cstdint>

#include "core/inputxb.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_quillax.h"
#include "frontend/fe_screen.h"
#include "frontend/savegame.h"
#include "render/appresource.h"
#include "render/world.h"
#include "sound/music.h"

// Indexed by icon, 0 to 25 in reading order; the value is the id handed to moviePlay, so icon 0
// plays movie 5. Unlock bits follow the icon index, not these ids.
const int32_t gMovieGalleryIds[FE_MOVIE_ICONS] = {5,  26, 6,  12, 13, 3,  8,  9,  10, 15, 2,  16, 17,
                                                  1,  18, 19, 20, 21, 25, 22, 23, 27, 29, 30, 31, 7};
// Waiting to be opened, nothing selected, the go flag set.
FE_MOVIEGALLERY_STATE gMovieGallery = {FE_MG_WAITING, -1, 0, 0, INT32_MIN, INT32_MIN, 0, 1};

namespace {
constexpr uint64_t kBack = FE_BUTTON_BACK_ALT | FE_BUTTON_BACK;
constexpr uint64_t kAccept = FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT;
constexpr uint32_t kGrey = 0x7f7f7fu, kBrown = 0x4f3f10u;
// The loaded flag goes with the texture: it holds the load result, so the release runs only for a
// picture that was really loaded.
Texture_Palette gMovieImage;
bool gMovieImageLoaded = false;

// The XOR keeps buttons that changed since the last frame and the AND keeps those now down, so a
// held button counts once: held 6 and previous 2 give 4.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }

constexpr float kCornerYaw[4] = {0, 0.1f, 0, 0.1f}, kCornerPitch[4] = {0, 0, 0.1f, 0.1f};
// The selected icon is 0.18 wide instead of 0.1 but keeps the same centre, 0.05, so it grows
// evenly on all sides.
constexpr float kSelYaw[4] = {-0.04f, 0.14f, -0.04f, 0.14f}, kSelPitch[4] = {-0.04f, -0.04f, 0.14f, 0.14f};
constexpr float kColumnYaw[6] = {0.4f, 0.22f, 0.04f, -0.14f, -0.32f, -0.5f};
constexpr float kRowPitch[5] = {-0.31f, -0.1775f, -0.045f, 0.0875f, 0.22f};

void corners(int32_t k, bool selected, xmathVector out[4]) {
  const int32_t c = k % 6, r = k / 6;
  for (int32_t i = 0; i < 4; ++i)
    out[i] = FE_QUILLAX_CornerToWorld(FE_QUILLAX_IconCorner(
        k, (selected ? kSelYaw[i] : kCornerYaw[i]) + kColumnYaw[c], (selected ? kSelPitch[i] : kCornerPitch[i]) + kRowPitch[r],
        1.0f));
}

void drawIcons(int32_t fade) {
  // The fade of 0 to 255 becomes an alpha of 0 to 127, which is shifted into the top byte that
  // both tints leave clear.
  const uint32_t alpha = uint32_t(fade & 0xfe) / 2;
  auto one = [&](int32_t k) {
    xmathVector c[4];
    const bool selected = k == gMovieGallery.selected;
    corners(k, selected, c);
    // The picture is a sheet of 8 by 4 cells. Cell 0 stands for every locked icon and icon k uses
    // cell k + 1, so icon 25 takes cell 26, at column 2 and row 3. The tiny inset keeps the
    // coordinates off the neighbouring cells.
    const int32_t cell = FE_MOVIEGALLERY_Unlocked(k) ? k + 1 : 0;
    const float u = float(cell % 8) / 8.0f + 0.00001f, v = float(cell / 8) / 4.0f + 0.00001f;
    FE_QUILLAX_DrawIcon(c, &gMovieImage, u, v, u + 0.125f - 0.00002f, v + 0.25f - 0.00002f,
                        (selected ? kGrey : kBrown) | alpha << 24);
  };
  for (int32_t k = 0; k < FE_MOVIE_ICONS; ++k)
    if (k != gMovieGallery.selected) one(k);
  // Drawn last because the enlarged icon reaches slightly into the rows above and below it.
  if (gMovieGallery.selected >= 0) one(gMovieGallery.selected);
}

int32_t firstUnlocked() {
  for (int32_t k = 0; k < FE_MOVIE_ICONS; ++k)
    if (FE_MOVIEGALLERY_Unlocked(k)) return k;
  return -1;
}

// Up (-1) or down (+1): the icon six away when unlocked, else the rightmost (up) or leftmost
// (down) unlocked icon of that row, else the rows further on; none keeps the selection.
int32_t rowMove(int32_t from, int32_t direction) {
  for (int32_t row = from / 6 + direction; row >= 0 && row <= (FE_MOVIE_ICONS - 1) / 6; row += direction) {
    const int32_t straight = row * 6 + from % 6;
    // The last row holds only icons 24 and 25, so the straight target may not exist: down from 23
    // gives 29, which is skipped, and the row scan then tries 24 first.
    if (straight < FE_MOVIE_ICONS && FE_MOVIEGALLERY_Unlocked(straight)) return straight;
    const int32_t first = row * 6, last = row * 6 + 5 < FE_MOVIE_ICONS ? row * 6 + 5 : FE_MOVIE_ICONS - 1;
    if (direction < 0) {
      for (int32_t k = last; k >= first; --k)
        if (FE_MOVIEGALLERY_Unlocked(k)) return k;
    } else {
      for (int32_t k = first; k <= last; ++k)
        if (FE_MOVIEGALLERY_Unlocked(k)) return k;
    }
  }
  return from;
}

// Steps by index, so right from icon 5 goes on to icon 6 in the next row; at either end of the
// gallery the selection stays instead of wrapping.
int32_t sideMove(int32_t from, int32_t direction) {
  for (int32_t k = from + direction; k >= 0 && k < FE_MOVIE_ICONS; k += direction)
    if (FE_MOVIEGALLERY_Unlocked(k)) return k;
  return from;
}

void select(int32_t to) {
  // A move that finds no other icon returns its start, so this test also keeps the cursor sound
  // quiet at the edges.
  if (to == gMovieGallery.selected) return;
  gMovieGallery.selected = to;
  FE_MAIN_PlaySound(FE_SOUND_CURSOR);
}

void browseMouse() {
  int32_t mx = 0, my = 0;
  FE_MAIN_GetMousePosition(&mx, &my);
  // A resting pointer is ignored; otherwise it would take the selection back after every pad move.
  // The INT32_MIN start values make the first reading count as movement.
  if (mx == gMovieGallery.lastMouseX && my == gMovieGallery.lastMouseY) return;
  gMovieGallery.lastMouseX = mx;
  gMovieGallery.lastMouseY = my;
  uint32_t px = 0, py = 0;
  pc_get_mouse_pos(&px, &py);
  for (int32_t k = 0; k < FE_MOVIE_ICONS; ++k) {
    if (!FE_MOVIEGALLERY_Unlocked(k)) continue;
    xmathVector c[4];
    // The hit test uses the same corners as the drawing, so the selected icon is also larger to
    // the mouse.
    corners(k, k == gMovieGallery.selected, c);
    if (!FE_QUILLAX_InsideIcon(c, 1.5f, float(px), float(py))) continue;
    select(k);
    gMenuClickEnabled = 1;
    return;
  }
}

void browse() {
  if (newlyPressed(kBack)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    gMovieGallery.state = FE_MG_FADE_OUT;
    return;
  }
  // The bits decide, not the count the save keeps beside them.
  const int32_t s = gMovieGallery.selected;
  // The mask covers the 26 icon bits. Each move below rereads the selection, since the mouse or an
  // earlier direction may have changed it in this frame.
  if ((gMovieUnlocks & 0x3FFFFFFu) && s >= 0) {
    browseMouse();
    if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) select(sideMove(gMovieGallery.selected, -1));
    if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) select(sideMove(gMovieGallery.selected, 1));
    if (FE_MAIN_DirectionPressed(FE_BUTTON_UP)) select(rowMove(gMovieGallery.selected, -1));
    if (FE_MAIN_DirectionPressed(FE_BUTTON_DOWN)) select(rowMove(gMovieGallery.selected, 1));
  }
  // Accept only arms here; armed lasts across frames until the release test below clears it.
  if (newlyPressed(kAccept)) gMovieGallery.armed = 1;
  if (gMovieGallery.armed && !(gPadHeld & FE_BUTTON_ACCEPT)) {
    gMovieGallery.armed = 0;
    // Without a selection accept plays nothing.
    const int32_t k = gMovieGallery.selected;
    if (k >= 0 && k < FE_MOVIE_ICONS && FE_MOVIEGALLERY_Unlocked(k)) {
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
      moviePlay(gMovieGalleryIds[k]);
    }
  }
}

intptr_t emptyAction(FE_SCREEN*, FE_MENU_OPTION*, int32_t) { return 0; }
FE_MENU_OPTION gMovieRows[1];
}  // namespace

bool FE_MOVIEGALLERY_Unlocked(int32_t icon) {
  // The range test comes before the shift, so callers may pass -1 for no selection.
  return icon >= 0 && icon < FE_MOVIE_ICONS && ((gMovieUnlocks >> icon) & 1u);
}

// Bits are only ever added, so calling this again changes nothing further.
void FE_MOVIEGALLERY_ApplyUnlockRules() {
  uint32_t story = gMovieUnlocks & 0x3FFFFFu;
  if (story) {
    // The highest set bit among the low 22 opens all below it: with bits 3 and 5 set, top is 5 and
    // bits 0 to 5 end up set. The loop ends because story is not zero.
    int32_t top = 21;
    while (!((story >> top) & 1u)) --top;
    story |= (1u << top) - 1u;
  }
  uint32_t bits = (gMovieUnlocks & ~0x3FFFFFu) | story;
  if (gSaveRecord.unlockFlags[0]) bits |= 1u << 22;
  if (gSaveRecord.unlockFlags[1]) bits |= 1u << 23;
  if (gSaveRecord.unlockFlags[2]) bits |= 3u << 24;
  gMovieUnlocks = bits;
}

void FE_MOVIEGALLERY_ClearGoFlag() { gMovieGallery.go = 0; }

void FE_MOVIEGALLERY_Enter(FE_SCREEN*) {
  gMovieImageLoaded = FE_QUILLAX_LoadPicture(&gMovieImage, "movieimg", "cs.tga");
  gFeWobbleTime = 0.0f;
  gMenuSoundsMuted = 1;
  gGalleryOwnsBack = 1;
  FE_MOVIEGALLERY_ApplyUnlockRules();
  // Must follow the unlock rules, which may open earlier icons; -1 when all are locked, and browse
  // then skips every move.
  gMovieGallery.selected = firstUnlocked();
  gMovieGallery.armed = 0;
  gGallerySpin = 1;
  gMovieGallery.state = FE_MG_FADE_IN;
}

void FE_MOVIEGALLERY_ReleasePicture() {
  if (gMovieImageLoaded) FE_QUILLAX_ReleasePicture(&gMovieImage);
  gMovieImageLoaded = false;
}

void FE_MOVIEGALLERY_Update(FE_SCREEN*) {
  gFeWobbleTime += 0.01f;
  if (gMovieGallery.state == FE_MG_BROWSING) browse();
}

// Works through pointers on the caller's state and volume, one step per call. It waits until go is
// cleared, then that call only copies the music volume and the next one starts lowering it.
void FE_GALLERY_MusicFade(int32_t* state, uint8_t go, int32_t* volume) {
  if (*state == FE_MG_WAITING) {
    if (!go) {
      *volume = gMusicVolume;
      *state = FE_MG_FADING_MUSIC;
    }
  } else if (*state == FE_MG_FADING_MUSIC) {
    // From 100 the calls set 1.0, 0.95 and so on down to 0.05; the twentieth reaches 0 and stops
    // the music in the same call. A starting volume of 0 stops it at once.
    if (*volume > 0) {
      musicSetVolume(float(*volume) * 0.01f);
      *volume -= 5;
    }
    if (*volume <= 0) {
      *volume = 0;
      musicStop();
      *state = FE_MG_IDLE;
    }
  }
}

void FE_MOVIEGALLERY_Render(FE_SCREEN*) {
  switch (gMovieGallery.state) {
    case FE_MG_FADE_IN:
      gMovieGallery.fade += 8;
      // From 0 this takes 32 frames. The clamp matters because drawIcons masks the fade with 0xfe,
      // and 256 would come out as 0.
      if (gMovieGallery.fade > 254) {
        gMovieGallery.fade = 255;
        gMovieGallery.state = FE_MG_BROWSING;
      }
      FE_QUILLAX_DrawFrame(gMovieGallery.fade);
      drawIcons(gMovieGallery.fade);
      break;
    case FE_MG_BROWSING:
      FE_QUILLAX_DrawFrame(255);
      drawIcons(255);
      break;
    case FE_MG_FADE_OUT:
      gMovieGallery.fade -= 8;
      // Leaving waits for the fade to finish, 32 frames from 255. Without the clamp, -1 would mask
      // to 254 and show the icons almost fully for a frame.
      if (gMovieGallery.fade < 0) {
        gMovieGallery.fade = 0;
        FE_GoBack(gCurrentScreen);
      }
      FE_QUILLAX_DrawFrame(gMovieGallery.fade);
      drawIcons(gMovieGallery.fade);
      break;
    case FE_MG_WAITING:
    case FE_MG_FADING_MUSIC:
      FE_GALLERY_MusicFade(&gMovieGallery.state, gMovieGallery.go, &gMovieGallery.musicFade);
      break;
    default: break;
  }
}

void FE_MOVIEGALLERY_init(FE_SCREEN* screen) {
  FE_SCREEN_SetTitle(screen, 77);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  // This type of menu draws nothing and reads no input but still calls its current option's
  // handler every frame, so it gets one row whose handler does nothing.
  gMovieRows[0] = {409, nullptr, emptyAction, FE_OPTION_ACTION, 0, 0};
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_Setup(m, gMovieRows, 1);
  FE_MENU_SetType(m, FE_MENU_NONE);
  FE_MENU_SetExtraHeight(m, int32_t(0.5803571f * float(gScreenHeight)));
  FE_SCREEN_SetRender(screen, FE_MOVIEGALLERY_Render);
  FE_SCREEN_SetUpdate(screen, FE_MOVIEGALLERY_Update);
  FE_SCREEN_SetEnter(screen, FE_MOVIEGALLERY_Enter);
  FE_SCREEN_SetLeave(screen, FE_GALLERY_Leave);
}
