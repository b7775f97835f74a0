#pragma once
// The dossier screen and what the other gallery screens borrow of it: the glowing frame of 28
// pieces, the icons' wobble and their projection to the screen, and the biography's layout and
// typing.
#include <cstdint>

#include "core/xmath.h"
#include "frontend/fe_screen.h"

struct FE_SCREEN;
struct FE_MENU_OPTION;
struct CAMERA;
class Texture_Palette;

// ---------------------------------------------------------------- the frame
// One frame piece on the 512 x 448 screen: its rectangle and its texture rectangle (x0 > x1 for
// the pieces mirrored to the right half, y0 > y1 for those mirrored to the bottom).
struct FE_FRAME_PIECE {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};
constexpr int32_t FE_FRAME_PIECES = 28;
// Pieces 0-6 the left half, 7-13 their mirrors on the right, 14-27 the mirrors of 0-13 at the
// bottom; every y squeezed toward the centre line by 0.715. Built on the dossier's first init.
extern FE_FRAME_PIECE gFeFramePieces[FE_FRAME_PIECES];
void FE_QUILLAX_BuildFrame();
// The frame's two pulse bytes and their steps.
struct FE_FRAME_PULSE {
  uint8_t value[2];
  int32_t step[2];
};
extern FE_FRAME_PULSE gFeFramePulse;
// The frame at a fade level (0..255): the first 14 pieces in colour word 1, the other 14 in colour
// word 2; both pulses advance.
void FE_QUILLAX_DrawFrame(int32_t fade);
// The alpha of a colour word: ((pulse x fade) / 256) / 2.
uint32_t FE_QUILLAX_FrameAlpha(uint8_t pulse, int32_t fade);

// ---------------------------------------------------------------- icons
// The wobble time the gallery screens share (+0.01 an update, reset on entry).
extern float gFeWobbleTime;
// Adds entry k's wobble at the wobble time to the point.
void FE_QUILLAX_Wobble(int32_t k, float t, xmathVector* point);
// A corner of an icon: (0, 0, 7) with entry k's wobble, turned about Y by yaw and then about X by
// pitch, then scaled; in the front-end camera's frame.
xmathVector FE_QUILLAX_IconCorner(int32_t k, float yaw, float pitch, float scaleXY);
// The corner in world space, through the front-end camera's holder.
xmathVector FE_QUILLAX_CornerToWorld(const xmathVector& corner);
// The corner's window position: the front-end camera's view-projection to normalised
// coordinates, then x = w (1 + f x), y = h (1 - f y) with half the display's pixel size.
void FE_QUILLAX_CornerToWindow(const xmathVector& world, float factor, float* x, float* y);
// Draws an icon's four corners (world space) as a textured quad from the picture's cell.
void FE_QUILLAX_DrawIcon(const xmathVector corners[4], const Texture_Palette* picture, float u0, float v0, float u1,
                         float v1, uint32_t colour);
// Whether the window position lies in the rectangle corners 1 and 2 of an icon give.
bool FE_QUILLAX_InsideIcon(const xmathVector corners[4], float factor, float mouseX, float mouseY);

// ---------------------------------------------------------------- the biography
constexpr int32_t FE_BIO_LINES = 70;
constexpr int32_t FE_BIO_LINE_CHARS = 59;
constexpr float FE_BIO_WIDTH = 250.0f;
constexpr int32_t FE_BIO_SHOWN = 12;
constexpr int32_t FE_BIO_FADES = 20;
struct FE_BIOGRAPHY {
  char lines[FE_BIO_LINES][FE_BIO_LINE_CHARS + 1];
  int32_t length[FE_BIO_LINES];
  int32_t count;
  int32_t firstVisible;
  int32_t typing;  // the line being typed
  int32_t typed;   // characters typed on it
  char buffer[FE_BIO_LINE_CHARS + 1];  // the typed part, then the untyped rest
  int32_t fade[FE_BIO_FADES];
  uint8_t done;
};
// Breaks the text into lines at scale 0.6 no wider than 250 units and no longer than 59
// characters, at most 70 lines; typing starts on the first line.
void FE_QUILLAX_LayoutBiography(FE_BIOGRAPHY* bio, const char* text);
// One frame of typing.
void FE_QUILLAX_TypeStep(FE_BIOGRAPHY* bio);
// The arrows' scrolling once typing is done: up (-1) or down (+1).
void FE_QUILLAX_Scroll(FE_BIOGRAPHY* bio, int32_t direction);
// Draws the biography at scale 0.7 (arrows, complete lines, the typed part with its fades).
void FE_QUILLAX_DrawBiography(const FE_BIOGRAPHY* bio, uint32_t frameCounter);
// The alpha of a fade step: 12 a step, 255 at the last.
int32_t FE_QUILLAX_FadeAlpha(int32_t step);

// ---------------------------------------------------------------- the dossier screen
constexpr int32_t FE_DOSSIER_ENTRIES = 16;
enum FE_QUILLAX_STATE_CODE : int32_t {
  FE_QX_OPENING = 0, FE_QX_SEARCHING = 1, FE_QX_READING = 2, FE_QX_ZOOM_IN = 3, FE_QX_ZOOM_OUT = 4,
  FE_QX_CHOOSING = 5, FE_QX_CLOSING = 6, FE_QX_SEARCH_DONE = 7, FE_QX_SILENT = 8, FE_QX_BROWSING = 9,
  FE_QX_FADING_MUSIC = 10, FE_QX_WAITING = 11, FE_QX_FADE_IN = 13, FE_QX_FADE_OUT = 14,
};
struct FE_QUILLAX_STATE {
  int32_t state;
  int32_t selected;  // -1 none
  int32_t chosen;
  int32_t shown;
  int32_t fade;
  uint32_t frameCounter;
  int32_t countdown;
  float zoom;
  int32_t musicFade;
  int32_t lastMouseX, lastMouseY;
  uint8_t go;
  float openedAt;  // the frame time when an entry opened
  FE_BIOGRAPHY bio;
};
extern FE_QUILLAX_STATE gQuillax;
// The name and biography texts of an entry, and its narration tracks.
int32_t FE_QUILLAX_NameText(int32_t entry);
int32_t FE_QUILLAX_BiographyText(int32_t entry);
// Whether entry k is collected (bit k of the record's dossier bits).
bool FE_QUILLAX_Collected(int32_t entry);

void FE_QUILLAX_init(FE_SCREEN* screen);
// The set-up the dossier and the wardrobe share: the title, backable common animated flags, one
// empty action row (text 409) in a menu that draws nothing but leaves room for the frame, and
// the four callbacks.
void FE_QUILLAX_SetupFramedScreen(FE_SCREEN* screen, int32_t title, FE_MENU_OPTION* row, FE_SCREEN_CALLBACK render,
                                  FE_SCREEN_CALLBACK update, FE_SCREEN_CALLBACK enter, FE_SCREEN_CALLBACK leave);
void FE_QUILLAX_Enter(FE_SCREEN* screen);
void FE_QUILLAX_Leave(FE_SCREEN* screen);
void FE_QUILLAX_Update(FE_SCREEN* screen);
void FE_QUILLAX_Render(FE_SCREEN* screen);

// The pictures: the frame pieces "quillaximg" ("qx_extras.tga", loaded with the front end) and
// the portrait atlas "headimg" ("bio.tga", 8 x 4 cells: 0 locked, k + 1 entry k).
const Texture_Palette* FE_QUILLAX_FrameImage();
const Texture_Palette* FE_QUILLAX_HeadImage();
// Loads a picture by file into the palette, logged and left empty when the file is missing;
// answers whether it loaded. The release forgets a picture that did not load.
bool FE_QUILLAX_LoadPicture(Texture_Palette* palette, const char* name, const char* file);
void FE_QUILLAX_ReleasePicture(Texture_Palette* palette);
bool FE_QUILLAX_HasPicture(const Texture_Palette* palette);

// ---------------------------------------------------------------- the wardrobe screen
constexpr int32_t FE_WARDROBE_COSTUMES = 7;
enum FE_WARDROBE_STATE_CODE : int32_t {
  FE_WR_STARTING = 0, FE_WR_VIEWING = 1, FE_WR_ZOOM_IN = 2, FE_WR_ZOOM_OUT = 3, FE_WR_CHOOSING = 4,
  FE_WR_CLOSING = 5, FE_WR_IDLE = 8, FE_WR_BROWSING = 9, FE_WR_FADE_IN = 10, FE_WR_FADE_OUT = 11,
  FE_WR_OPENING = 12, FE_WR_CLOSING_PANEL = 13,
};
struct FE_WARDROBE_STATE {
  int32_t state;
  int32_t selected;
  int32_t chosen;
  int32_t shown;
  int32_t fade;
  float zoom;
  float t;  // 1 in the grid, 0 opened
  int32_t pulse;
  int32_t pulseStep;
  int32_t lastMouseX, lastMouseY;
  uint8_t pictureLoaded;
};
extern FE_WARDROBE_STATE gWardrobe;
// The costume worn: bits 18-25 of gMission as a signed byte, held to 0..6.
int32_t FE_WARDROBE_WornCostume();
bool FE_WARDROBE_Unlocked(int32_t costume);
// An icon's colour: grey when selected, the worn costume grey at half the pulse, others dark
// brown; alpha half the fade.
uint32_t FE_WARDROBE_IconColour(int32_t costume);
void FE_WARDROBE_init(FE_SCREEN* screen);
void FE_WARDROBE_Enter(FE_SCREEN* screen);
void FE_WARDROBE_Update(FE_SCREEN* screen);
void FE_WARDROBE_Render(FE_SCREEN* screen);
// Releases the costume pictures "comicimg" (the wardrobe's leave).
void FE_WARDROBE_ReleasePicture();
// The wardrobe's leave callback (frontend.cpp).
void FE_WARDROBE_Leave(FE_SCREEN* screen);
