#pragma once
// Primitive pools: screen sprites and flat quads, 3D lines, line shadows and system-font texts
// recorded into per-frame pools (those of gOtherRenderList) and drawn in batches from the pools
// of gRenderList; and the two dynamic vertex buffers that prim blocks stream into.
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;
struct VERTEX_BUFFER;

// Set by the movie player while a movie plays: system-font texts are then drawn at scale 1.
extern uint8_t gMoviePlaying;

// A vertex of the immediate format 0x143 (44 bytes): position, normal, ARGB colour, two
// texture-coordinate pairs.
struct PRIM_VERTEX {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
  float u2, v2;
};
static_assert(sizeof(PRIM_VERTEX) == 44, "the immediate vertex format is 44 bytes");

constexpr uint32_t PRIM_SPRITES = 400;
constexpr uint32_t PRIM_SPRITE_BINS = 30;  // one per texture page; the last holds untextured quads
constexpr uint32_t PRIM_LINES = 400;
constexpr uint32_t PRIM_LINE_SHADOWS = 128;
constexpr uint32_t PRIM_TEXTS = 100;
constexpr uint32_t PRIM_TEXT_BYTES = 12800;
constexpr uint32_t PRIM_T1_VERTICES = 57344;
constexpr uint32_t PRIM_T2_VERTICES = 1024;

struct SPRITE_RECORD {
  const CAMERA* camera;
  int32_t sprite;  // -1: untextured
  float x, y, z, width, height;
  uint32_t colours[4];  // top-left, bottom-left, bottom-right, top-right (ARGB)
  uint32_t flipU, flipV;
  uint32_t blend;
  SPRITE_RECORD* next;
};
struct LINE3D_RECORD {
  float p0[3], p1[3];
  uint32_t colour0, colour1;
};
struct LINE_SHADOW_RECORD {
  float corner[4][3];
};
struct TEXT_RECORD {
  const char* text;
  float x, y;
  uint32_t colour;
  uint32_t debug;
  int32_t font;
  uint32_t length;
};
struct PRIM_POOLS {
  SPRITE_RECORD sprites[PRIM_SPRITES];
  uint32_t spriteCount;
  SPRITE_RECORD* binHead[PRIM_SPRITE_BINS];
  SPRITE_RECORD* binTail[PRIM_SPRITE_BINS];
  LINE3D_RECORD lines[PRIM_LINES];
  uint32_t lineCount;
  LINE_SHADOW_RECORD shadows[PRIM_LINE_SHADOWS];
  uint32_t shadowCount;
  TEXT_RECORD texts[PRIM_TEXTS];
  uint32_t textCount;
  char storage[PRIM_TEXT_BYTES];
  uint32_t storageUsed;
};
extern PRIM_POOLS gPrimPools[2];

// ARGB of a colour given as bytes red, green, blue, alpha in which 128 is full: each doubled and
// clamped to 255.
uint32_t prim_colour_to_argb(const uint8_t rgba[4]);
uint32_t prim_colour_to_argb(uint32_t rgbaWord);  // red in the low byte
// Maps a system-font character code through the fonts' code page.
uint8_t prim_code_page(uint8_t code);

// --- recording ---
void add_prim_sprite(const CAMERA* camera, int32_t sprite, int32_t x, int32_t y, int32_t z, int32_t width,
                     int32_t height, uint32_t colour, float widthScale, uint32_t flipU, uint32_t flipV);
void xbprim_add_sprite(const CAMERA* camera, int32_t sprite, int32_t x, int32_t y, int32_t z, int32_t width,
                       int32_t height, uint32_t colour, uint32_t flipU, uint32_t flipV);
void add_prim_2d_quad_gouraud(const CAMERA* camera, int32_t x, int32_t y, int32_t z, int32_t width, int32_t height,
                              uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t blend);
void add_prim_3d_line(const xmathVector* p0, const xmathVector* p1, uint32_t colour);
void add_prim_3d_line(const float* p0, const float* p1, uint32_t colour);  // three floats each
void add_prim_3d_line_gouraud(const xmathVector* p0, const xmathVector* p1, uint32_t colour0, uint32_t colour1);
void add_prim_line_shadow(const xmathVector* point, const xmathVector* normal, float halfSize);
void add_prim_text(const char* text, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void add_prim_debug_text(const char* text, int32_t x16, int32_t y16);
void gouraud3DQuad();
void add_prim_3d_quad_alpha();

// --- drawing (pools of gRenderList) ---
void xbox_draw_sprite_container(const CAMERA* camera);
void xbox_draw_line_shadow_container();
void xbox_draw_line3d_container(int32_t index);
void xbox_draw_text_container(int32_t index);

// --- the dynamic vertex buffers t1 and t2, one of each per list index ---
extern VERTEX_BUFFER* gPrimVertexBuffer;   // current t1; its write position is its writePtr
extern VERTEX_BUFFER* gPrimVertexBuffer2;  // current t2
void xbprim_create_dynamic_VBs();
void xbprim_release_dynamic_VBs();
void xbprim_lock_dynamic_VBs(int32_t index);
void xbprim_unlock_dynamic_VBs();
void xbprim_refresh_vertex_pointers();
bool xbprim_dynamic_VBs_locked();
void xbprim_reset_pools(int32_t index);
void xbprim_begin_frame(int32_t index);
// Writes count vertices at the buffer's write position and advances it.
void xbprim_write_vertices(VERTEX_BUFFER* vb, const PRIM_VERTEX* vertices, uint32_t count);
