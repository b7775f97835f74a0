// The dossier screen: a glowing frame, a 4 x 4 grid of portrait icons floating in front of the
// camera and the selected entry's name; an opened entry shows its model in the character viewer,
// zooms in, plays its narration and types its biography out line by line.
#include "frontend/fe_quillax.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_gallery.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_options.h"
#include "frontend/fe_print.h"
#include "frontend/fe_screen.h"
#include "frontend/modal.h"
#include "frontend/savegame.h"
#include "frontend/viewer.h"
#include "render/Print.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/world.h"
#include "sound/music.h"

FE_FRAME_PIECE gFeFramePieces[FE_FRAME_PIECES] = {};
// Two brightness values moving in opposite directions, one for each half of the frame pieces. The
// steps are equal and opposite, so the values always add up to 254.
FE_FRAME_PULSE gFeFramePulse = {{31, 223}, {4, -4}};
// Enter sets this clock to zero and Update moves it on by 0.01; the icons' drawing and mouse test
// both read it, so they agree on where an icon floats.
float gFeWobbleTime = 0.0f;
// Waiting to be opened, nothing selected, the go flag set.
FE_QUILLAX_STATE gQuillax = {FE_QX_WAITING, -1, 0, 0, 0, 0, 0, 300.0f, 0, INT32_MIN, INT32_MIN, 1, 0.0f, {}};

namespace {
constexpr int32_t kFont = 117;
constexpr uint32_t kYellow = 0x7f007f7fu, kBlack = 0x7f000000u, kGreen = 0x7f007f00u;
constexpr uint32_t kGrey = 0x7f7f7fu, kBrown = 0x4f3f10u;
constexpr int32_t kFrontEndTrack = 40;
constexpr int32_t kSearchingText = 451;

Texture_Palette gFrameImage;
Texture_Palette gHeadImage;
// The pieces depend on constants alone, so they are built on the first init and kept for later
// ones.
bool gFrameBuilt = false;

uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }
constexpr uint64_t kBack = FE_BUTTON_BACK_ALT | FE_BUTTON_BACK;
constexpr uint64_t kAccept = FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT;

const char* text(int32_t id) { return modalText(id); }

void setFont(float scale, uint32_t colour) {
  FE_SetFont(kFont);
  PrintSetScale(scale, scale);
  PrintSetColour(colour);
}

// ---------------------------------------------------------------- pictures and quads

void quad2D(const Texture_Palette* picture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
            float v1, uint32_t colour) {
  // A picture that did not load makes the whole call do nothing, so callers need no test of their
  // own.
  if (!FE_QUILLAX_HasPicture(picture)) return;
  PRIM_BLOCK* b = primsOpen(gFeState.camera, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetBlend(b, 3);
  primsSetTextureFromPalette(b, picture);
  primsSetTextureWrap(b, 0, 0);
  primsMarkPaletteTexture(b);
  // The corners go in strip order: top left, top right, bottom left, bottom right. A mirrored
  // piece arrives with x0 greater than x1, and since the texture corners follow the positions its
  // image is mirrored too.
  const float positions[12] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
  const float uvs[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

// ---------------------------------------------------------------- the dossier's tables

bool anyCollected() { return (gSaveRecord.dossierFileBits & 0xFFFFu) != 0; }
// Answers -1 when nothing is collected; Enter stores that as the selection, and the browsing code
// treats a negative selection as none.
int32_t firstCollected() {
  for (int32_t k = 0; k < FE_DOSSIER_ENTRIES; ++k)
    if (FE_QUILLAX_Collected(k)) return k;
  return -1;
}

// Corner offsets in radians from the icon's first corner: index bit 0 adds yaw and bit 1 adds
// pitch, the strip order DrawIcon expects.
constexpr float kCornerYaw[4] = {0.0f, 0.1f, 0.0f, 0.1f}, kCornerPitch[4] = {0.0f, 0.0f, 0.1f, 0.1f};
// The selected icon reaches 0.02 further on each side, spanning 0.14 instead of 0.1.
constexpr float kSelYaw[4] = {-0.02f, 0.12f, -0.02f, 0.12f}, kSelPitch[4] = {-0.02f, -0.02f, 0.12f, 0.12f};
constexpr float kColumnYaw[4] = {0.25f, 0.05f, -0.15f, -0.35f}, kRowPitch[4] = {-0.3f, -0.15f, 0.0f, 0.15f};

// Splits the entry into column and row and adds their angles to the corner offsets. Entry 6 is
// column 2, row 1, so its unselected corners run from -0.15 to -0.05 in both yaw and pitch.
// Drawing and mouse picking share this function and must pass the same selected state to match.
void entryCorners(int32_t k, bool selected, xmathVector out[4]) {
  const int32_t c = k % 4, r = k / 4;
  for (int32_t i = 0; i < 4; ++i) {
    const float yaw = (selected ? kSelYaw[i] : kCornerYaw[i]) + kColumnYaw[c];
    const float pitch = (selected ? kSelPitch[i] : kCornerPitch[i]) + kRowPitch[r];
    out[i] = FE_QUILLAX_CornerToWorld(FE_QUILLAX_IconCorner(k, yaw, pitch, 1.0f));
  }
}

void drawIcons(int32_t fade) {
  const Texture_Palette* atlas = FE_QUILLAX_HeadImage();
  const uint32_t alpha = uint32_t(fade & 0xfe) / 2;
  auto one = [&](int32_t k) {
    xmathVector corners[4];
    const bool selected = k == gQuillax.selected;
    entryCorners(k, selected, corners);
    // Cell 0 of the 8 by 4 atlas stands for an entry not yet collected, which shifts the portraits
    // by one: entry 9 uses cell 10, at u 0.25 and v 0.25.
    const int32_t cell = FE_QUILLAX_Collected(k) ? k + 1 : 0;
    const float u = float(cell % 8) / 8.0f, v = float(cell / 8) / 4.0f;
    FE_QUILLAX_DrawIcon(corners, atlas, u, v, u + 0.125f, v + 0.25f, (selected ? kGrey : kBrown) | alpha << 24);
  };
  for (int32_t k = 0; k < FE_DOSSIER_ENTRIES; ++k)
    if (k != gQuillax.selected) one(k);
  // The selected icon is drawn after the others, so with immediate order its larger quad is
  // submitted last.
  if (gQuillax.selected >= 0 && gQuillax.selected < FE_DOSSIER_ENTRIES) one(gQuillax.selected);
}

void drawBrowsingName() {
  if (gQuillax.selected < 0) return;
  const char* name = text(FE_QUILLAX_NameText(gQuillax.selected));
  setFont(0.8f, kYellow);
  // A name that needs more than one line starts 6 units higher, leaving room for the lines below.
  const float y = PrintCountWrappedLines(name, 0, 452) <= 1 ? 182.0f : 176.0f;
  FE_PrintWrapped(name, 256.0f, y, 18.0f, gFeMenuCamera, 452, FE_PRINT_CENTRED);
}

void drawOpenName() {
  // Uses the entry Update has already put on show, or the chosen one while none has been shown.
  const int32_t entry = gQuillax.shown >= 0 ? gQuillax.shown : gQuillax.chosen;
  if (entry < 0 || entry >= FE_DOSSIER_ENTRIES) return;
  const char* name = text(FE_QUILLAX_NameText(entry));
  // The black copy goes first, one unit up and left, and the yellow one over it leaves a dark
  // edge.
  setFont(0.8f, kBlack);
  FE_PrintWrapped(name, 29.0f, 39.0f, 18.0f, gFeMenuCamera, 256, 0);
  setFont(0.8f, kYellow);
  FE_PrintWrapped(name, 30.0f, 40.0f, 18.0f, gFeMenuCamera, 256, 0);
}

void drawSearching() {
  setFont(0.7f, kGreen);
  char line[96];
  // Bit 4 of the update counter switches the cursor, giving 16 updates with it and 16 without.
  std::snprintf(line, sizeof line, "%s%s", text(kSearchingText), (gQuillax.frameCounter & 0x10) ? "_" : "");
  FE_Print(line, 30.0f, 65.0f, gFeMenuCamera, 0);
}

// A move of the selection that repeats until it lands on a collected entry.
void moveSelection(int32_t step) {
  if (gQuillax.selected < 0) return;
  int32_t s = gQuillax.selected;
  for (int32_t i = 0; i < FE_DOSSIER_ENTRIES; ++i) {
    // The remainder of a negative number is negative in C++, hence the added count and second
    // remainder: from 1 a step of -4 gives -3 and then 13.
    s = ((s + step) % FE_DOSSIER_ENTRIES + FE_DOSSIER_ENTRIES) % FE_DOSSIER_ENTRIES;
    if (FE_QUILLAX_Collected(s)) break;
  }
  gQuillax.selected = s;
  FE_MAIN_PlaySound(FE_SOUND_CURSOR);
}

// Selects the collected icon under the pointer, the first match winning. A pointer that has not
// moved is ignored, so it does not take back a selection made with the pad.
void browseMouse() {
  int32_t mx = 0, my = 0;
  FE_MAIN_GetMousePosition(&mx, &my);
  if (mx == gQuillax.lastMouseX && my == gQuillax.lastMouseY) return;
  gQuillax.lastMouseX = mx;
  gQuillax.lastMouseY = my;
  uint32_t px = 0, py = 0;
  // The hit test needs window pixels, the space CornerToWindow answers in; the position read above
  // serves only to notice movement.
  pc_get_mouse_pos(&px, &py);
  for (int32_t k = 0; k < FE_DOSSIER_ENTRIES; ++k) {
    if (!FE_QUILLAX_Collected(k)) continue;
    xmathVector corners[4];
    entryCorners(k, k == gQuillax.selected, corners);
    if (!FE_QUILLAX_InsideIcon(corners, 1.5f, float(px), float(py))) continue;
    if (k != gQuillax.selected) FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    gQuillax.selected = k;
    gMenuClickEnabled = 1;
    return;
  }
}

// The mouse is handled first so that an accept in the same update opens the entry just pointed at.
// Back returns at once, so a fade out cannot be replaced by an opening.
void browse() {
  browseMouse();
  if (newlyPressed(kBack)) {
    FE_MAIN_PlaySound(FE_SOUND_BACK);
    gQuillax.state = FE_QX_FADE_OUT;
    return;
  }
  // The bits decide, not the count the record keeps beside them.
  if (anyCollected() && gQuillax.selected >= 0) {
    if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) moveSelection(-1);
    if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) moveSelection(1);
    if (FE_MAIN_DirectionPressed(FE_BUTTON_UP)) moveSelection(-4);
    if (FE_MAIN_DirectionPressed(FE_BUTTON_DOWN)) moveSelection(4);
  }
  if (newlyPressed(kAccept) && gQuillax.selected >= 0 && FE_QUILLAX_Collected(gQuillax.selected)) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    // The choice is kept apart from the selection. Render must see FE_QX_OPENING next, because it
    // starts the viewer before Update selects the model.
    gQuillax.chosen = gQuillax.selected;
    gQuillax.state = FE_QX_OPENING;
  }
}

// Called from Render while the screen is not yet entered. Once the go flag is cleared the volume
// falls from the player's setting by 5 a frame, so 80 takes 16 frames; the music is then stopped
// and the state stays silent until Enter changes it.
void musicFade() {
  switch (gQuillax.state) {
    case FE_QX_WAITING:
      if (!gQuillax.go) {
        gQuillax.musicFade = gMusicVolume;
        gQuillax.state = FE_QX_FADING_MUSIC;
      }
      break;
    case FE_QX_FADING_MUSIC:
      gQuillax.musicFade -= 5;
      if (gQuillax.musicFade <= 0) {
        gQuillax.musicFade = 0;
        musicStop();
        gQuillax.state = FE_QX_SILENT;
      } else {
        musicSetVolume(float(gQuillax.musicFade) * 0.01f);
      }
      break;
    case FE_QX_SILENT: gQuillax.fade = 0; break;
    default: break;
  }
}

intptr_t emptyAction(FE_SCREEN*, FE_MENU_OPTION*, int32_t) { return 0; }
FE_MENU_OPTION gDossierRows[1];
}  // namespace

// ---------------------------------------------------------------- pictures

bool FE_QUILLAX_HasPicture(const Texture_Palette* p) {
  return p && p->resource.textures && p->resource.textureCount > 0 && p->resource.textures[0];
}

// An absent or empty file is refused before the palette is touched. True means the load was asked
// for; drawing code still checks FE_QUILLAX_HasPicture.
bool FE_QUILLAX_LoadPicture(Texture_Palette* palette, const char* name, const char* file) {
  if (xpr_file_size(file) == 0) {
    plat_debug_printf("FE: the picture %s is missing; it is not drawn\n", file);
    return false;
  }
  palette->load_resource(name, file);
  return true;
}

// A palette that is not both registered and active is left alone; the pointer itself must not be
// null.
void FE_QUILLAX_ReleasePicture(Texture_Palette* palette) {
  if (palette->resource.registered && palette->resource.active) palette->release_resource();
}

const Texture_Palette* FE_QUILLAX_FrameImage() { return &gFrameImage; }
const Texture_Palette* FE_QUILLAX_HeadImage() { return &gHeadImage; }

void FE_QUILLAX_LoadImage() { FE_QUILLAX_LoadPicture(&gFrameImage, "quillaximg", "qx_extras.tga"); }
// The front end's leave: the frame, and the pictures of a gallery it left open.
void FE_QUILLAX_ReleaseImage() {
  FE_QUILLAX_ReleasePicture(&gFrameImage);
  FE_QUILLAX_ReleasePicture(&gHeadImage);
  FE_WARDROBE_ReleasePicture();
  FE_MOVIEGALLERY_ReleasePicture();
  FE_PRODUCTIONART_ReleasePictures();
}
// Lets musicFade leave its waiting state; Leave sets the flag again.
void FE_QUILLAX_ClearGoFlag() { gQuillax.go = 0; }

// ---------------------------------------------------------------- the frame

void FE_QUILLAX_BuildFrame() {
  static const FE_FRAME_PIECE kLeft[7] = {
      {0, 0, 128, 128, 0.0f, 0.0f, 0.499f, 0.2499f},       {128, 0, 256, 128, 0.5f, 0.0f, 1.0f, 0.25f},
      {0, 320, 128, 448, 0.0f, 0.25f, 0.499f, 0.499f},     {128, 320, 256, 448, 0.5f, 0.25f, 0.999f, 0.499f},
      {0, 128, 128, 192, 0.0f, 0.5f, 0.499f, 0.62499f},    {0, 192, 128, 256, 0.5f, 0.5f, 0.99f, 0.62499f},
      {0, 256, 128, 320, 0.0f, 0.625f, 0.499f, 0.7499f},
  };
  for (int32_t i = 0; i < 7; ++i) {
    gFeFramePieces[i] = kLeft[i];
    FE_FRAME_PIECE m = kLeft[i];
    // Only the positions are mirrored, so x1 falls below x0 and the texture flips with the piece:
    // 0 to 128 becomes 512 to 384.
    m.x0 = 512.0f - kLeft[i].x0;
    m.x1 = 512.0f - kLeft[i].x1;
    gFeFramePieces[7 + i] = m;
  }
  for (int32_t i = 0; i < 14; ++i) {
    FE_FRAME_PIECE m = gFeFramePieces[i];
    m.y0 = 448.0f - m.y0;
    m.y1 = 448.0f - m.y1;
    gFeFramePieces[14 + i] = m;
  }
  // Squeezes the height about the middle line, 224: the top edge moves from 0 to about 63.8 and
  // the bottom from 448 to about 384.2.
  for (FE_FRAME_PIECE& p : gFeFramePieces) {
    p.y0 = 224.0f + (p.y0 - 224.0f) * 0.715f;
    p.y1 = 224.0f + (p.y1 - 224.0f) * 0.715f;
  }
}

// Combines pulse and fade and halves the result for the alpha byte: 223 at a fade of 255 gives
// 222, then 111.
uint32_t FE_QUILLAX_FrameAlpha(uint8_t pulse, int32_t fade) { return uint32_t((int32_t(pulse) * fade) / 256) / 2; }

// Draws the two sets with their own colour and pulse and then moves the pulse on, so each call is
// one step of the animation.
void FE_QUILLAX_DrawFrame(int32_t fade) {
  const uint32_t first = 0x7fu | 0x3fu << 8 | 0x3fu << 16 | FE_QUILLAX_FrameAlpha(gFeFramePulse.value[0], fade) << 24;
  const uint32_t second = 0x7fu | 0x57u << 8 | 0x3fu << 16 | FE_QUILLAX_FrameAlpha(gFeFramePulse.value[1], fade) << 24;
  for (int32_t i = 0; i < FE_FRAME_PIECES; ++i) {
    const FE_FRAME_PIECE& p = gFeFramePieces[i];
    quad2D(&gFrameImage, p.x0, p.y0, p.x1, p.y1, p.u0, p.v0, p.u1, p.v1, i < 14 ? first : second);
  }
  for (int32_t k = 0; k < 2; ++k) gFeFramePulse.value[k] = uint8_t(gFeFramePulse.value[k] + gFeFramePulse.step[k]);
  // Only the rising value is tested against the limit. From 31 it climbs by 4 to 223, which is not
  // past the limit, and turns at 227 while the other stands at 27; the turn thus comes well before
  // a byte would wrap.
  const int32_t rising = gFeFramePulse.step[0] > 0 ? 0 : 1;
  if (gFeFramePulse.value[rising] > 223) {
    gFeFramePulse.step[0] = -gFeFramePulse.step[0];
    gFeFramePulse.step[1] = -gFeFramePulse.step[1];
  }
}

// ---------------------------------------------------------------- icons

void FE_QUILLAX_Wobble(int32_t k, float t, xmathVector* point) {
  static const float f[14] = {1.0f,  1.001f,  1.02f,   0.99f, 0.997f, 0.98f, 1.03f,
                              0.878f, 0.985f, 1.012f, 1.0003f, 1.0921f, 1.05f, 0.9993f};
  // The double remainder keeps the index in range for a negative k as well.
  auto at = [&](int32_t i) { return f[((i % 14) + 14) % 14]; };
  const float p = 10.0f * at(k + 7);
  point->x += 0.05f * std::sin(at(k) * t + p);
  point->y += 0.05f * std::cos(at(k + 4) * t + p);
  point->z += 4.0f * std::cos(at(k + 9) * t + p + 1.4f);
}

// All corners of an icon start from the same wobbled point 7 units ahead, its z running from 3 to
// 11, and are spread by angle alone. The rotations therefore come after the wobble, yaw before
// pitch, and the x and y scale last.
xmathVector FE_QUILLAX_IconCorner(int32_t k, float yaw, float pitch, float scaleXY) {
  xmathVector p{0.0f, 0.0f, 7.0f};
  FE_QUILLAX_Wobble(k, gFeWobbleTime, &p);
  xmathMatrix ry, rx;
  xmathRotationMatrixY(&ry, yaw);
  xmathRotationMatrixX(&rx, pitch);
  xmathVector a, b;
  xmathTransformPoint(&ry, &p, &a);
  xmathTransformPoint(&rx, &a, &b);
  b.x *= scaleXY;
  b.y *= scaleXY;
  return b;
}

// Without a camera object the corner is returned as it is.
xmathVector FE_QUILLAX_CornerToWorld(const xmathVector& corner) {
  if (!gFeState.cameraObject) return corner;
  xmathVector out;
  xmathTransformPoint(&gFeState.cameraObject->placement[gMatrixBuffer], &corner, &out);
  return out;
}

// Maps the transformed point to pixels around the window's centre, y turned over because window
// rows grow downwards. In a window of 1280 by 720 with factor 1.5, a point at 0.2, 0.2 lands at
// 832, 252.
void FE_QUILLAX_CornerToWindow(const xmathVector& world, float factor, float* x, float* y) {
  xmathVector n = world;
  if (gFeState.camera) xmathTransformPoint(&gFeState.camera->frame[gMatrixBuffer].worldToClip, &world, &n);
  const float w = float(int32_t(gScreenWidthPixels / 2)), h = float(int32_t(gScreenHeightPixels / 2));
  *x = w * (1.0f + factor * n.x);
  *y = h * (1.0f - factor * n.y);
}

// Corners 1 and 2 are opposite ones, so they are enough for an upright box; taking minimum and
// maximum makes their order irrelevant, and the edges count as inside.
bool FE_QUILLAX_InsideIcon(const xmathVector corners[4], float factor, float mouseX, float mouseY) {
  float x1, y1, x2, y2;
  FE_QUILLAX_CornerToWindow(corners[1], factor, &x1, &y1);
  FE_QUILLAX_CornerToWindow(corners[2], factor, &x2, &y2);
  return mouseX >= std::fmin(x1, x2) && mouseX <= std::fmax(x1, x2) && mouseY >= std::fmin(y1, y2) &&
         mouseY <= std::fmax(y1, y2);
}

void FE_QUILLAX_DrawIcon(const xmathVector corners[4], const Texture_Palette* picture, float u0, float v0, float u1,
                         float v1, uint32_t colour) {
  if (!FE_QUILLAX_HasPicture(picture) || !gFeState.camera) return;
  PRIM_BLOCK* b = primsOpen(gFeState.camera, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetMatrix(b, nullptr, 1);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetBlend(b, 3);
  primsSetTextureFromPalette(b, picture);
  primsSetTextureWrap(b, 0, 0);
  primsMarkPaletteTexture(b);
  float positions[12];
  // Corners are flattened in the order given, so corner 0 takes u0, v0 and corner 3 takes u1, v1;
  // entryCorners supplies them in that order.
  for (int32_t i = 0; i < 4; ++i) {
    positions[3 * i] = corners[i].x;
    positions[3 * i + 1] = corners[i].y;
    positions[3 * i + 2] = corners[i].z;
  }
  const float uvs[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

// ---------------------------------------------------------------- the biography

namespace {
// Begins the line bio->typing with no characters shown and all fades at zero. An index outside the
// laid-out lines leaves an empty buffer.
void startTyping(FE_BIOGRAPHY* bio) {
  bio->typed = 0;
  std::memset(bio->fade, 0, sizeof bio->fade);
  if (bio->typing >= 0 && bio->typing < bio->count)
    std::memcpy(bio->buffer, bio->lines[bio->typing], sizeof bio->buffer);
  else
    bio->buffer[0] = 0;
}
// Shows the current line complete and fully bright, for lines brought in by scrolling rather than
// typing.
void showWhole(FE_BIOGRAPHY* bio) {
  startTyping(bio);
  bio->typed = bio->typing < bio->count ? bio->length[bio->typing] : 0;
  for (int32_t& f : bio->fade) f = FE_BIO_FADES - 1;
}
}  // namespace

// Clears the whole record and breaks the text greedily into lines, growing each by one character
// until the next would not fit. A null text gives no lines. The font and scale are set first
// because the measuring depends on them.
void FE_QUILLAX_LayoutBiography(FE_BIOGRAPHY* bio, const char* textIn) {
  std::memset(bio, 0, sizeof *bio);
  const char* t = textIn ? textIn : "";
  FE_SetFont(kFont);
  PrintSetScale(0.6f, 0.6f);
  size_t start = 0, i = 0;
  char probe[FE_BIO_LINE_CHARS + 2];
  // Lines beyond FE_BIO_LINES are dropped and a long one is cut at FE_BIO_LINE_CHARS, leaving room
  // for the terminator.
  auto emit = [&](size_t from, size_t to) {
    if (bio->count >= FE_BIO_LINES) return;
    size_t n = to - from;
    if (n > size_t(FE_BIO_LINE_CHARS)) n = FE_BIO_LINE_CHARS;
    std::memcpy(bio->lines[bio->count], t + from, n);
    bio->lines[bio->count][n] = 0;
    bio->length[bio->count] = int32_t(n);
    ++bio->count;
  };
  while (t[i] && bio->count < FE_BIO_LINES) {
    const char c = t[i];
    if (c == '\n') {
      // Two newlines in a row emit an empty line, which keeps paragraph gaps.
      emit(start, i);
      start = ++i;
      continue;
    }
    const size_t len = i - start;
    std::memcpy(probe, t + start, len);
    probe[len] = c;
    probe[len + 1] = 0;
    // The line ends when the next character would reach the width, or when the line buffer
    // would overflow.
    std::string clean;
    const bool full = len + 1 > size_t(FE_BIO_LINE_CHARS) ||
                      float(PrintGetStringWidth(FE_WithoutBadMarks(probe, &clean))) >= FE_BIO_WIDTH;
    // A first character is accepted even when it alone is too wide; otherwise the loop would not
    // move on.
    if (!full || len == 0) {
      ++i;
      continue;
    }
    // Finds the last space and last hyphen before the character that did not fit.
    size_t space = SIZE_MAX, hyphen = SIZE_MAX;
    for (size_t j = start; j < i; ++j) {
      if (t[j] == ' ') space = j;
      if (t[j] == '-') hyphen = j;
    }
    // The later break wins, and a hyphen stays on its line while a space is dropped. If "the
    // lift-sha" is full, the line becomes "the lift-" and the next starts at "sha"; with no hyphen
    // it would be "the", the rest moving down. The character that did not fit is measured again on
    // the new line.
    if (hyphen != SIZE_MAX && (space == SIZE_MAX || hyphen > space)) {
      emit(start, hyphen + 1);
      start = hyphen + 1;
    } else if (space != SIZE_MAX) {
      emit(start, space);
      start = space + 1;
    } else {
      emit(start, i);
      start = i;
    }
    if (start > i) i = start;
  }
  // Emits the remainder only if the end of the text was reached; a text ending in a newline adds
  // no empty line.
  if (t[i] == 0 && i > start) emit(start, i);
  bio->firstVisible = 0;
  bio->typing = 0;
  startTyping(bio);
}

// One step types at most one character. The running fades advance first, so the character added
// below starts at zero, and they go on after typing is done so that the last characters reach full
// brightness.
void FE_QUILLAX_TypeStep(FE_BIOGRAPHY* bio) {
  for (int32_t& f : bio->fade)
    if (f < FE_BIO_FADES - 1) ++f;
  if (bio->done) return;
  const int32_t length = bio->typing < bio->count ? bio->length[bio->typing] : 0;
  if (bio->typed >= length) {
    // Counts the lines on screen if one more were started. When that would pass FE_BIO_SHOWN,
    // typing is declared done and the rest is reached by scrolling.
    const int32_t shownIfNext = bio->typing + 1 - bio->firstVisible + 1;
    if (bio->typing + 1 < bio->count && shownIfNext <= FE_BIO_SHOWN) {
      ++bio->typing;
      startTyping(bio);
    } else {
      bio->done = 1;
    }
    return;
  }
  ++bio->typed;
  // The fades belong to the last FE_BIO_FADES characters, oldest first. Once the window is full it
  // shifts by one to make room for the new character.
  if (bio->typed > FE_BIO_FADES) {
    std::memmove(bio->fade, bio->fade + 1, sizeof(int32_t) * (FE_BIO_FADES - 1));
    bio->fade[FE_BIO_FADES - 1] = 0;
  } else {
    bio->fade[bio->typed - 1] = 0;
  }
}

// Does nothing until typing is done. bio->typing is the last visible line, so scrolling moves it
// together with firstVisible.
void FE_QUILLAX_Scroll(FE_BIOGRAPHY* bio, int32_t direction) {
  if (!bio->done) return;
  if (direction < 0) {
    if (bio->firstVisible <= 0) return;
    const int32_t shown = bio->typing - bio->firstVisible + 1;
    --bio->firstVisible;
    // The count was taken before firstVisible moved. With a full window the last line must go too,
    // or one line too many would show.
    if (shown > FE_BIO_SHOWN - 1 && bio->typing > 0) {
      --bio->typing;
      showWhole(bio);
    }
  } else if (bio->typing + 1 < bio->count) {
    ++bio->typing;
    showWhole(bio);
    ++bio->firstVisible;
  }
}

// Steps give 12 each, so 5 answers 60; the last step jumps to 255, and negative ones answer 0.
int32_t FE_QUILLAX_FadeAlpha(int32_t step) { return step >= FE_BIO_FADES - 1 ? 255 : (step < 0 ? 0 : step * 12); }

void FE_QUILLAX_DrawBiography(const FE_BIOGRAPHY* bio, uint32_t frameCounter) {
  if (bio->done) {
    if (bio->firstVisible > 0) PrintDrawButtonIcon(0, gFeMenuCamera, 390, 395, 77, 0);
    if (bio->typing + 1 < bio->count) PrintDrawButtonIcon(0, gFeMenuCamera, 430, 395, 87, 0);
  }
  float y = 65.0f;
  // Lines before the current one are printed whole. The loop leaves y at the current line's
  // height, where the typed part continues.
  for (int32_t l = bio->firstVisible; l < bio->typing && l < bio->count; ++l, y += 9.0f) {
    setFont(0.7f, kBlack);
    FE_Print(bio->lines[l], 29.0f, y - 1.0f, gFeMenuCamera, 0);
    setFont(0.7f, kGreen);
    FE_Print(bio->lines[l], 30.0f, y, gFeMenuCamera, 0);
  }
  if (bio->typing >= bio->count) return;
  // The clamp keeps the copy within part and the reads within the line, whatever the record holds.
  const int32_t typed = bio->typed < 0 ? 0 : (bio->typed > FE_BIO_LINE_CHARS ? FE_BIO_LINE_CHARS : bio->typed);
  // Characters past their fade are printed in one piece with a shadow; the last FE_BIO_FADES go
  // one at a time, each with its own alpha. Fade index 0 therefore matches character lead.
  const int32_t lead = typed > FE_BIO_FADES ? typed - FE_BIO_FADES : 0;
  char part[FE_BIO_LINE_CHARS + 2];
  std::memcpy(part, bio->buffer, size_t(lead));
  part[lead] = 0;
  float x = 30.0f;
  if (lead > 0) {
    setFont(0.7f, kBlack);
    FE_Print(part, x - 1.0f, y - 1.0f, gFeMenuCamera, 0);
    setFont(0.7f, kGreen);
    // The x returned after the text is where the next character starts, so the pieces join up.
    x = FE_PrintX(part, x, y, gFeMenuCamera, 0);
  }
  for (int32_t c = lead; c < typed; ++c) {
    const char one[2] = {bio->buffer[c], 0};
    // Halved because the print colours here use 0x7f as full alpha: 255 becomes 127.
    const int32_t a = FE_QUILLAX_FadeAlpha(bio->fade[c - lead]) / 2;
    setFont(0.7f, (kGreen & 0xFFFFFFu) | uint32_t(a) << 24);
    x = FE_PrintX(one, x, y, gFeMenuCamera, 0);
  }
  if (frameCounter & 0x10) {
    setFont(0.7f, kGreen);
    FE_Print("_", x, y, gFeMenuCamera, 0);
  }
}

// ---------------------------------------------------------------- the dossier screen

int32_t FE_QUILLAX_NameText(int32_t entry) { return entry == 2 ? 201 : entry == 10 ? 199 : 410 + entry; }
int32_t FE_QUILLAX_BiographyText(int32_t entry) { return 427 + entry; }
// The range test comes before the shift, so a selection of -1 simply counts as not collected.
bool FE_QUILLAX_Collected(int32_t entry) {
  return entry >= 0 && entry < FE_DOSSIER_ENTRIES && ((gSaveRecord.dossierFileBits >> entry) & 1u);
}

// Loads the portraits, takes over back handling and the overlay, and selects the first collected
// entry. Leave undoes these settings, so a flag added here needs its counterpart there.
void FE_QUILLAX_Enter(FE_SCREEN*) {
  gMenuSoundsMuted = 1;
  FE_QUILLAX_LoadPicture(&gHeadImage, "headimg", "bio.tga");
  gQuillax.bio.done = 0;
  gFeWobbleTime = 0.0f;
  gGalleryOwnsBack = 1;
  gFrontEndOverlayOff = 1;
  gGallerySpin = 1;
  gQuillax.selected = firstCollected();
  gQuillax.state = FE_QX_FADE_IN;
}

void FE_QUILLAX_Leave(FE_SCREEN*) {
  gGallerySpin = 0;
  gQuillax.state = FE_QX_WAITING;
  gQuillax.go = 1;
  gGalleryOwnsBack = 0;
  FE_QUILLAX_ReleasePicture(&gHeadImage);
  // An entry still open when the screen goes gives the viewer back.
  VIEWER_Shutdown();
  musicStopDossierTrack();
  musicPlayTrack(kFrontEndTrack, 1);
  musicSetVolume(float(gMusicVolume) * 0.01f);
  gFrontEndOverlayOff = 0;
  gMenuSoundsMuted = 0;
}

// Update and Render share one state machine: Update takes input and moves the zoom and typing,
// while Render runs the fades, starts and ends the viewer and counts the search down.
void FE_QUILLAX_Update(FE_SCREEN*) {
  ++gQuillax.frameCounter;
  gFeWobbleTime += 0.01f;
  switch (gQuillax.state) {
    // Browsing returns here, so its back press is handled by browse alone and does not reach the
    // open entry's handling below.
    case FE_QX_BROWSING: browse(); return;
    case FE_QX_CHOOSING:
      // Render lowers this count once per drawn frame, and the searching state below waits for it.
      gQuillax.countdown = 30;
      gQuillax.shown = gQuillax.chosen;
      gQuillax.zoom = 300.0f;
      gQuillax.state = FE_QX_SEARCHING;
      VIEWER_Select(gQuillax.chosen);
      FE_QUILLAX_LayoutBiography(&gQuillax.bio, text(FE_QUILLAX_BiographyText(gQuillax.chosen)));
      break;
    case FE_QX_SEARCHING:
      VIEWER_Update();
      if (gQuillax.countdown <= 0) gQuillax.state = FE_QX_SEARCH_DONE;
      break;
    case FE_QX_SEARCH_DONE: gQuillax.state = FE_QX_ZOOM_IN; break;
    case FE_QX_ZOOM_IN:
      // Fast, then slow: 28 updates of 10 bring 300 down to 20, and 21 of 1 carry it below zero,
      // where the narration starts and the zoom is set to exactly 0.
      gQuillax.zoom -= gQuillax.zoom >= 30.0f ? 10.0f : 1.0f;
      if (gQuillax.zoom < 0.0f) {
        musicSetVolume(float(gQuillax.musicFade) * 0.01f);
        const int32_t k = gQuillax.shown;
        // The numbers go up in pairs per entry: entry 3 passes 49 and 48.
        musicPlayDossierTrack(43 + 2 * k, 0, 42 + 2 * k);
        gQuillax.zoom = 0.0f;
        gQuillax.state = FE_QX_READING;
      }
      break;
    case FE_QX_READING:
      // Typing waits for the viewer under the same condition Render uses to draw the text, so no
      // characters pass unseen.
      if (VIEWER_IsReady()) FE_QUILLAX_TypeStep(&gQuillax.bio);
      break;
    case FE_QX_ZOOM_OUT:
      gQuillax.zoom += gQuillax.zoom < 30.0f ? 1.0f : 10.0f;
      if (gQuillax.zoom >= 300.0f) gQuillax.state = FE_QX_CLOSING;
      break;
    default: break;
  }
  // This comparison depends on the order of the state values: states that take back and scroll
  // input must be numbered below FE_QX_SILENT.
  if (gQuillax.state < FE_QX_SILENT) {
    if (newlyPressed(kBack)) {
      FE_MAIN_PlaySound(FE_SOUND_BACK);
      gQuillax.state = FE_QX_ZOOM_OUT;
    }
    if (newlyPressed(FE_BUTTON_DOWN)) FE_QUILLAX_Scroll(&gQuillax.bio, 1);
    if (newlyPressed(FE_BUTTON_UP)) FE_QUILLAX_Scroll(&gQuillax.bio, -1);
  }
}

void FE_QUILLAX_Render(FE_SCREEN*) {
  switch (gQuillax.state) {
    case FE_QX_WAITING:
    case FE_QX_FADING_MUSIC:
    case FE_QX_SILENT: musicFade(); break;
    case FE_QX_FADE_IN:
      // From 0, steps of 8 reach 256 after 32 frames, and the value is held at 255 because the
      // alpha sums expect that limit.
      gQuillax.fade += 8;
      if (gQuillax.fade >= 255) {
        gQuillax.fade = 255;
        gQuillax.state = FE_QX_BROWSING;
      }
      FE_QUILLAX_DrawFrame(gQuillax.fade);
      drawIcons(gQuillax.fade);
      break;
    case FE_QX_BROWSING:
      FE_QUILLAX_DrawFrame(255);
      drawIcons(255);
      drawBrowsingName();
      break;
    case FE_QX_FADE_OUT:
      gQuillax.fade -= 8;
      // Clamped before drawing, as a negative fade would corrupt the alpha; the screen is left
      // only once the fade has run out.
      if (gQuillax.fade < 0) {
        gQuillax.fade = 0;
        FE_GoBack(gCurrentScreen);
      }
      FE_QUILLAX_DrawFrame(gQuillax.fade);
      drawIcons(gQuillax.fade);
      break;
    case FE_QX_OPENING:
      FE_QUILLAX_DrawFrame(255);
      // The viewer must be started before Update reaches FE_QX_CHOOSING, where the chosen model is
      // selected and the state moves on.
      VIEWER_Init(80, 0);
      VIEWER_Select(0);
      gQuillax.openedAt = gFrameTime;
      gQuillax.state = FE_QX_CHOOSING;
      break;
    case FE_QX_CHOOSING:
      FE_QUILLAX_DrawFrame(255);
      drawOpenName();
      break;
    case FE_QX_SEARCHING:
    case FE_QX_SEARCH_DONE:
      FE_QUILLAX_DrawFrame(255);
      drawOpenName();
      drawSearching();
      --gQuillax.countdown;
      break;
    case FE_QX_ZOOM_IN:
    case FE_QX_READING:
      FE_QUILLAX_DrawFrame(255);
      VIEWER_SetZoom(gQuillax.zoom);
      drawOpenName();
      if (VIEWER_IsReady()) FE_QUILLAX_DrawBiography(&gQuillax.bio, gQuillax.frameCounter);
      break;
    case FE_QX_ZOOM_OUT:
      FE_QUILLAX_DrawFrame(255);
      drawOpenName();
      musicStopDossierTrack();
      VIEWER_SetZoom(gQuillax.zoom);
      break;
    case FE_QX_CLOSING:
      FE_QUILLAX_DrawFrame(255);
      drawOpenName();
      // The viewer is shut down only after the zoom out has finished, and browsing resumes with
      // the selection unchanged.
      VIEWER_Shutdown();
      gQuillax.state = FE_QX_BROWSING;
      break;
    default: break;
  }
}

// The shared set-up for framed screens: the caller supplies the title, the callbacks and storage
// for the single row, which is overwritten here with one whose action does nothing.
void FE_QUILLAX_SetupFramedScreen(FE_SCREEN* screen, int32_t title, FE_MENU_OPTION* row, FE_SCREEN_CALLBACK render,
                                  FE_SCREEN_CALLBACK update, FE_SCREEN_CALLBACK enter, FE_SCREEN_CALLBACK leave) {
  FE_SCREEN_SetTitle(screen, title);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  *row = {409, nullptr, emptyAction, FE_OPTION_ACTION, 0, 0};
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_Setup(m, row, 1);
  FE_MENU_SetType(m, FE_MENU_NONE);
  FE_MENU_SetExtraHeight(m, int32_t(0.5803571f * float(gScreenHeight)));
  FE_SCREEN_SetRender(screen, render);
  FE_SCREEN_SetUpdate(screen, update);
  FE_SCREEN_SetEnter(screen, enter);
  FE_SCREEN_SetLeave(screen, leave);
}

void FE_QUILLAX_init(FE_SCREEN* screen) {
  FE_QUILLAX_SetupFramedScreen(screen, 177, gDossierRows, FE_QUILLAX_Render, FE_QUILLAX_Update, FE_QUILLAX_Enter,
                               FE_QUILLAX_Leave);
  if (!gFrameBuilt) {
    FE_QUILLAX_BuildFrame();
    gFrameBuilt = true;
  }
}
