// The production-art gallery: the unlocked artwork pictures one at a time, each new one loaded
// a frame after its step and faded in over the last, with a page counter and arrows. The front
// end's music fades out while the gallery is shown and comes back when it is left.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_gallery.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "frontend/fe_quillax.h"
#include "frontend/fe_screen.h"
#include "frontend/savegame.h"
#include "render/Print.h"
#include "render/appresource.h"
#include "render/primbuff.h"
#include "render/world.h"
#include "sound/music.h"

namespace {
// The artwork: concept pictures of the people, places and machines, and seven full-screen act
// and title pictures that differ by region; each name ends in the picture's height.
const char* const kArtOther[FE_ART_PICTURES] = {
    "harek_sketch_512",    "harek_claws_384",    "outpost_ridge_256",  "gate_guard_448",    "tovrel_desk_320",
    "lower_levels_288",    "mirra_tent_352",     "keldan_crates_416",  "syndicate_mark_205", "drulmak_tank_480",
    "kelvamorr_room_300",  "vesh_market_336",    "vorsaad_cape_512",   "anwe_flight_240",   "varn_lifts_400",
    "ulmar_drill_360",     "sedra_cells_272",    "pell_wall_224",      "act1_title_512",    "act2_title_512",
    "act3_title_512",      "cell_block_310",     "claw_study_330",     "armour_study_350",  "rifle_study_215",
    "lift_shaft_445",      "ridge_storm_260",    "hangar_bay_290",     "med_tent_370",      "tank_hall_410",
    "drulmak_eyes_230",    "kelvamorr_coat_440", "vesh_mask_210",      "vorsaad_fire_470",  "anwe_plane_250",
    "sky_dish_390",        "frozen_road_280",    "watch_tower_430",    "crate_yard_305",    "boiler_room_345",
    "act4_title_512",      "act5_title_512",     "tunnel_map_220",     "gas_vents_325",     "fence_line_365",
    "gunship_405",         "turret_nest_285",    "drone_study_245",    "helmet_study_265",  "glove_study_235",
    "costume_blue_500",    "costume_tan_490",    "costume_tovprell_460", "costume_q7_450",  "costume_vestrel_425",
    "costume_casual_395",  "act6_title_512",     "ending_512",         "crew_photo_355",    "storyboard_a_315",
    "storyboard_b_295",    "storyboard_c_275",
};
// The same table with the region's own act and title pictures.
const char* kArtUs[FE_ART_PICTURES] = {};

// Fills kArtUs on the first call, its null first entry being the mark that this is still to be
// done: the shared names are copied, then the seven regional ones written over them. The
// overridden indices must follow any reordering of kArtOther, as 18 is act1_title and 57 the
// ending. Only us equal to 1 selects the regional table.
const char* const* table(int32_t us) {
  if (!kArtUs[0]) {
    for (int32_t i = 0; i < FE_ART_PICTURES; ++i) kArtUs[i] = kArtOther[i];
    kArtUs[18] = "act1_title_us_512";
    kArtUs[19] = "act2_title_us_512";
    kArtUs[20] = "act3_title_us_512";
    kArtUs[40] = "act4_title_us_512";
    kArtUs[41] = "act5_title_us_512";
    kArtUs[56] = "act6_title_us_512";
    kArtUs[57] = "ending_us_512";
  }
  return us == 1 ? kArtUs : kArtOther;
}

constexpr uint64_t kAccept = FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT;
// Two pictures so that one can fade over the other. gArt.nextSlot is the slot the next load
// overwrites, so the newest picture sits in nextSlot ^ 1.
Texture_Palette gSlots[2];
int32_t gArrowX[2] = {145, 345};

// The exclusive or leaves the buttons that changed since the last poll, and the mask with gPadHeld
// keeps those that went down.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }

// Clears the mask bit along with the loaded flag, so drawPicture skips the slot from here on. A
// second call does not release the picture again.
void releaseSlot(int32_t s) {
  if (gArt.loaded[s]) FE_QUILLAX_ReleasePicture(&gSlots[s]);
  gArt.loaded[s] = 0;
  gArt.mask &= ~(1u << s);
}

// Replaces the older of the two pictures and flips nextSlot, even when the load fails: the
// previous picture then fades out over an empty slot.
void loadPicture(int32_t n) {
  const int32_t s = gArt.nextSlot;
  releaseSlot(s);
  const char* name = FE_PRODUCTIONART_Name(n);
  const size_t len = name ? std::strlen(name) : 0;
  // The height comes from the last three characters, so each name must end in exactly three
  // digits: harek_sketch_512 gives 512.
  gArt.height[s] = len >= 3 ? std::atoi(name + len - 3) : 0;
  char path[96];
  std::snprintf(path, sizeof path, "data\\artwork\\%s.xpr", name ? name : "");
  // A missing picture is logged and drawn as nothing.
  if (name && FE_QUILLAX_LoadPicture(&gSlots[s], name, path)) {
    gArt.loaded[s] = 1;
    gArt.mask |= 1u << s;
  }
  gArt.nextSlot = s ^ 1;
}

// Draws one slot at an opacity level from 0 to 255; a slot whose mask bit is clear draws nothing.
void drawPicture(int32_t s, int32_t level) {
  if (!(gArt.mask & (1u << s)) || !FE_QUILLAX_HasPicture(&gSlots[s])) return;
  int32_t x, y, w, h;
  FE_PRODUCTIONART_PictureRect(gArt.height[s], &x, &y, &w, &h);
  PRIM_BLOCK* b = primsOpen(gFeState.camera, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetBlend(b, 3);
  primsSetTextureFromPalette(b, &gSlots[s]);
  primsSetTextureWrap(b, 0, 0);
  primsMarkPaletteTexture(b);
  const float x0 = float(x), y0 = float(y), x1 = float(x + w), y1 = float(y + h);
  const float positions[12] = {x0, y0, 0.1f, x1, y0, 0.1f, x0, y1, 0.1f, x1, y1, 0.1f};
  // The packs keep their rows bottom first.
  const float uvs[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  // The level is halved into the alpha byte, where 0x7f is the top value used here: 255 becomes
  // 127 and 14 becomes 7.
  const uint32_t colour = 0x7f7f7fu | uint32_t((level & 0xfe) / 2) << 24;
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

void drawCounterAndArrows() {
  char counter[24];
  std::snprintf(counter, sizeof counter, "%d/%d", int(gArt.index + 1), int(gArt.count));
  FE_SetFont(117);
  PrintSetScale(0.8f, 0.8f);
  PrintSetColour(0x7f007f7fu);
  FE_Print(counter, 256.0f, 195.0f, gFeMenuCamera, FE_PRINT_CENTRED);
  // hoverArrows repeats this height for its hit boxes, so the two must be changed together.
  const int32_t y = gScreenHeight - 51;
  // An arrow is drawn only when there is a picture on its side; the last argument is 0 under the
  // mouse and -64 otherwise.
  if (gArt.index > 0) PrintDrawButtonIcon(0, gFeMenuCamera, gArrowX[0], y, 76, gArt.hover[0] ? 0 : -64);
  if (gArt.index < gArt.count - 1) PrintDrawButtonIcon(0, gFeMenuCamera, gArrowX[1], y, 82, gArt.hover[1] ? 0 : -64);
}

// Recomputes the hover flags only when the mouse has moved, so a resting pointer keeps its last
// answer while the pad steps through the pictures.
void hoverArrows() {
  int32_t mx = 0, my = 0;
  FE_MAIN_GetMousePosition(&mx, &my);
  if (mx == gArt.lastMouseX && my == gArt.lastMouseY) return;
  gArt.lastMouseX = mx;
  gArt.lastMouseY = my;
  const int32_t y = gScreenHeight - 51;
  for (int32_t a = 0; a < 2; ++a) {
    const bool shown = a == 0 ? gArt.index > 0 : gArt.index < gArt.count - 1;
    // The bounds are exclusive on both sides: the left arrow at 145 answers to x from 146 to 170.
    const bool over = shown && mx > gArrowX[a] && mx < gArrowX[a] + 26 && my > y && my < y + 26;
    // The sound plays on entering the arrow, not on every movement inside it.
    if (over && !gArt.hover[a]) {
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
      gMenuClickEnabled = 1;
    }
    gArt.hover[a] = over;
  }
}

intptr_t stepCaption(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event < 0) return 0;
  return newlyPressed(FE_BUTTON_UP | FE_BUTTON_DOWN) ? 1 : 0;
}
FE_MENU_OPTION gArtRows[1];
}  // namespace

// Waiting to be opened, the go flag set, nothing loaded.
FE_PRODUCTIONART_STATE gArt = {FE_MG_WAITING, 0, 3, -1, 0, {0, 0}, {0, 0}, 0, 0, 0, {0, 0}, INT32_MIN, INT32_MIN, 1, 0};

const char* FE_PRODUCTIONART_TableName(int32_t us, int32_t n) {
  return n >= 0 && n < FE_ART_PICTURES ? table(us)[n] : nullptr;
}
const char* FE_PRODUCTIONART_Name(int32_t n) { return FE_PRODUCTIONART_TableName(gRegionUS, n); }

// The number shown is a prefix of the name table, and the highest flag is tested first so that it
// wins over the lower ones. The limits of 22, 42 and 62 end just after groups of names, so
// reordering the table changes what each flag unlocks.
int32_t FE_PRODUCTIONART_Count() {
  if (gSaveRecord.unlockFlags[2]) return 62;
  if (gSaveRecord.unlockFlags[1]) return 42;
  if (gSaveRecord.unlockFlags[0]) return 22;
  return 3;
}

void FE_PRODUCTIONART_PictureRect(int32_t height, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  float fw = 512.0f, fh = float(height);
  const float limit = 0.7f * float(gScreenHeight);
  if (fh > limit) {
    const float k = limit / fh;
    fw = float(int32_t(fw * k));
    fh = float(int32_t(fh * k));
  }
  // Runs on the result of the height fit, so a tall picture that is already narrow enough is not
  // shrunk twice.
  if (fw > 460.8f) {
    const float k = 460.8f / fw;
    fw = float(int32_t(fw * k));
    fh = float(int32_t(fh * k));
  }
  *w = int32_t(fw);
  *h = int32_t(fh);
  *x = int32_t(256.0f - fw / 2.0f);
  *y = int32_t(float(gScreenHeight) / 2.0f - fh / 2.0f);
}

// Render hands this flag to FE_GALLERY_MusicFade while the screen waits; Leave sets it again for
// the next visit.
void FE_PRODUCTIONART_ClearGoFlag() { gArt.go = 0; }

// Both slots are emptied and nextSlot reset before the load, so picture 0 goes to slot 0 and the
// first fade runs over an empty slot 1.
void FE_PRODUCTIONART_Enter(FE_SCREEN*) {
  releaseSlot(0);
  releaseSlot(1);
  gArt.nextSlot = 0;
  gArt.index = 0;
  gArt.shownIndex = 0;
  gArt.pending = -1;
  gArt.count = FE_PRODUCTIONART_Count();
  loadPicture(0);
  gArt.fade = 0;
  gArt.state = FE_ART_FADING_OVER;
}

void FE_PRODUCTIONART_ReleasePictures() {
  releaseSlot(0);
  releaseSlot(1);
}

// Returns the state and the go flag to their waiting values, then restarts the front end's track
// at the player's volume, a percentage turned into a factor: 80 gives 0.8.
void FE_PRODUCTIONART_Leave(FE_SCREEN* screen) {
  FE_SCREEN_ClearFlags(screen, FE_SCREEN_HINT_LEFT | FE_SCREEN_HINT_RIGHT);
  gArt.state = FE_MG_WAITING;
  gArt.go = 1;
  FE_PRODUCTIONART_ReleasePictures();
  musicPlayTrack(40, 1);
  musicSetVolume(float(gMusicVolume) * 0.01f);
}

void FE_PRODUCTIONART_Update(FE_SCREEN*) {
  hoverArrows();
  // A click on a hovered arrow is turned into a held direction button, which must happen before
  // the direction tests below read it.
  if (newlyPressed(kAccept)) {
    if (gArt.hover[0]) gPadHeld |= FE_BUTTON_LEFT, FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    if (gArt.hover[1]) gPadHeld |= FE_BUTTON_RIGHT, FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  // Steps are taken only while a picture stands still; during a fade the index stays as it is.
  if (gArt.state != FE_ART_SHOWING) return;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT) && gArt.index > 0) {
    --gArt.index;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT) && gArt.index < gArt.count - 1) {
    ++gArt.index;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  // This test stands before the one that sets pending, so a step is loaded on the following
  // update. If the index moves again in the update that loads, the newer picture becomes pending
  // and waits until this fade has ended.
  if (gArt.pending >= 0) {
    loadPicture(gArt.pending);
    gArt.fade = 0;
    gArt.state = FE_ART_FADING_OVER;
    gArt.pending = -1;
  }
  if (gArt.index != gArt.shownIndex && gArt.pending < 0) {
    gArt.pending = gArt.index;
    gArt.shownIndex = gArt.index;
  }
}

// The fade advances here and not in Update, so its length is counted in rendered frames.
void FE_PRODUCTIONART_Render(FE_SCREEN*) {
  switch (gArt.state) {
    case FE_ART_FADING_OVER: {
      const int32_t now = gArt.nextSlot ^ 1, before = gArt.nextSlot;
      drawPicture(before, 255 - gArt.fade);
      drawPicture(now, gArt.fade);
      // Steps of 14 pass 255 after 19 frames; the two levels add up to 255 throughout, the old
      // picture falling as the new one rises.
      gArt.fade += 14;
      if (gArt.fade >= 255) {
        gArt.fade = 255;
        gArt.state = FE_ART_SHOWING;
      }
      drawCounterAndArrows();
      break;
    }
    case FE_ART_SHOWING:
      drawPicture(gArt.nextSlot ^ 1, 255);
      drawCounterAndArrows();
      break;
    case FE_MG_WAITING:
    case FE_MG_FADING_MUSIC: FE_GALLERY_MusicFade(&gArt.state, gArt.go, &gArt.musicFade); break;
    default: break;
  }
}

// Sets up a menu of type FE_MENU_NONE with a single row and extra height of 60 percent of the
// screen, then installs the four callbacks that drive the gallery.
void FE_PRODUCTIONART_init(FE_SCREEN* screen) {
  FE_SCREEN_SetTitle(screen, 76);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_ANIMATED);
  gArtRows[0] = {208, nullptr, stepCaption, FE_OPTION_ACTION, 0, 0};
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_Setup(m, gArtRows, 1);
  FE_MENU_SetType(m, FE_MENU_NONE);
  FE_MENU_SetExtraHeight(m, int32_t(0.6f * float(gScreenHeight)));
  gArrowX[0] = 145;
  gArrowX[1] = 345;
  FE_SCREEN_SetRender(screen, FE_PRODUCTIONART_Render);
  FE_SCREEN_SetEnter(screen, FE_PRODUCTIONART_Enter);
  FE_SCREEN_SetUpdate(screen, FE_PRODUCTIONART_Update);
  FE_SCREEN_SetLeave(screen, FE_PRODUCTIONART_Leave);
}
