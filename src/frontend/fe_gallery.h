#pragma once
// The movie gallery (and what the production-art gallery shares with it): the 26 movie icons,
// their unlock rules and the music fade of a gallery that is flown in.
#include <cstdint>

struct FE_SCREEN;

constexpr int32_t FE_MOVIE_ICONS = 26;
// The movie id each icon plays.
extern const int32_t gMovieGalleryIds[FE_MOVIE_ICONS];
enum FE_MOVIEGALLERY_STATE_CODE : int32_t {
  FE_MG_IDLE = 0, FE_MG_BROWSING = 1, FE_MG_FADE_IN = 2, FE_MG_FADE_OUT = 3, FE_MG_FADING_MUSIC = 4,
  FE_MG_WAITING = 5,
};
struct FE_MOVIEGALLERY_STATE {
  int32_t state;
  int32_t selected;  // -1 none
  int32_t fade;
  int32_t musicFade;
  int32_t lastMouseX, lastMouseY;
  uint8_t armed;  // accept was pressed; the movie starts when it is released
  uint8_t go;     // cleared by the hub that opens the gallery, set by its leave
};
extern FE_MOVIEGALLERY_STATE gMovieGallery;

// Bit k of gMovieUnlocks: icon k.
bool FE_MOVIEGALLERY_Unlocked(int32_t icon);
// Story movies unlock in order (every bit below the highest of bits 0-21); unlock flags 0, 1 and
// 2 of the record add bits 22, 23 and 24-25. Written back into gMovieUnlocks.
void FE_MOVIEGALLERY_ApplyUnlockRules();
void FE_MOVIEGALLERY_Enter(FE_SCREEN* screen);
void FE_MOVIEGALLERY_Update(FE_SCREEN* screen);
void FE_MOVIEGALLERY_Render(FE_SCREEN* screen);
// Releases "movieimg" ("cs.tga", an 8 x 4 atlas: cell 0 locked, k + 1 icon k).
void FE_MOVIEGALLERY_ReleasePicture();
// The movie gallery's leave callback (frontend.cpp).
void FE_GALLERY_Leave(FE_SCREEN* screen);
// A gallery's music fade, each frame of its waiting (5) and fading (4) states: once the go flag is
// clear the volume setting falls by 5 a frame to 0, where the music stops and the state is 0.
void FE_GALLERY_MusicFade(int32_t* state, uint8_t go, int32_t* volume);

// ---- the production-art gallery
constexpr int32_t FE_ART_PICTURES = 62;
enum : int32_t { FE_ART_FADING_OVER = 1, FE_ART_SHOWING = 2 };  // and the music states 5, 4, 0
struct FE_PRODUCTIONART_STATE {
  int32_t state;
  int32_t index;  // the picture asked for
  int32_t count;  // pictures available
  int32_t pending;  // -1 none: the picture loads on the next frame
  int32_t shownIndex;  // the picture last loaded or pending
  int32_t height[2];  // each slot's picture height
  uint8_t loaded[2];
  int32_t nextSlot;
  uint32_t mask;  // slots holding a picture
  int32_t fade;   // the fade-over level
  uint8_t hover[2];  // the left and right arrows
  int32_t lastMouseX, lastMouseY;
  uint8_t go;
  int32_t musicFade;
};
extern FE_PRODUCTIONART_STATE gArt;
// The base name of picture n of the region's table ("data\artwork\NAME.xpr"; its last three
// characters are its height), null past the table.
const char* FE_PRODUCTIONART_Name(int32_t n);
// The same of the US table (us 1) or the other one.
const char* FE_PRODUCTIONART_TableName(int32_t us, int32_t n);
// Pictures available by the record's unlock flags: 62 with flag 2, 42 with flag 1, 22 with flag
// 0, else 3.
int32_t FE_PRODUCTIONART_Count();
// Where a picture of the height is drawn: 512 wide, both held to 0.7 of the screen's height and
// then to a width of 460.8 (each truncated), centred.
void FE_PRODUCTIONART_PictureRect(int32_t height, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
void FE_PRODUCTIONART_Enter(FE_SCREEN* screen);
void FE_PRODUCTIONART_Update(FE_SCREEN* screen);
void FE_PRODUCTIONART_Render(FE_SCREEN* screen);
void FE_PRODUCTIONART_Leave(FE_SCREEN* screen);
void FE_PRODUCTIONART_ReleasePictures();
