// Primitive pools and the dynamic vertex buffers of the render lists.
#include "render/xbprim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/platform/asyncfile.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/plat.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcshaders.h"
#include "render/Print.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/primbuff.h"
#include "render/vramtex.h"
#include "render/xbrendlist.h"

// Queues sprites, flat quads, 3D lines, line shadows and texts into fixed-size pools while a frame
// is recorded, then turns them into immediate-format vertices and draws them. Two pool sets
// alternate: recording goes to the set of gOtherRenderList, while drawing reads the set of
// gRenderList or of the index passed in. xbprim_begin_frame empties a set before it is filled
// again. Sprites are chained per texture page, and text is copied when recorded but laid out into
// glyphs only when drawn. A record that finds its pool full is dropped.
PRIM_POOLS gPrimPools[2];
VERTEX_BUFFER gRenderListT1VB[2];
VERTEX_BUFFER gRenderListT2VB[2];
// Both stay null until xbprim_lock_dynamic_VBs picks a pair, and they keep pointing at that pair
// after the unlock, because the ordered lists still stream from it while drawing.
VERTEX_BUFFER* gPrimVertexBuffer = nullptr;
VERTEX_BUFFER* gPrimVertexBuffer2 = nullptr;

// Trace labels of the drawing steps go nowhere.
void xbox_trace_step(const char*, ...) {}

namespace {
PRIM_POOLS& recording() { return gPrimPools[gOtherRenderList & 1]; }

// Colours count 128 as full, so 64 becomes 128, 127 becomes 254, and 128 or more is held at 255
// instead of spilling into the neighbouring byte.
uint32_t doubled(uint32_t byte) { return byte * 2 > 255 ? 255 : byte * 2; }

// Clip-space mapping of the 512 x 448 virtual screen.
float clipX(float x) { return (x - 256.0f) / 256.0f; }
// Slightly flatter than the text mapping: y = 0 gives about 0.974 here but 1.0 in textClipY, so a
// sprite and a text at the same y do not line up exactly away from the centre line at 224.
float spriteClipY(float y) { return (y - 224.0f) * -0.0043478259f; }
float textClipY(float y) { return (y - 224.0f) * (-1.0f / 224.0f); }

// All sprites and glyphs share the depth 0.99; the z stored in a sprite record never reaches the
// vertex.
PRIM_VERTEX vertex(float x, float y, uint32_t colour, float u, float v) {
  return PRIM_VERTEX{x, y, 0.99f, 0, 0, 0, colour, u, v, 0, 0};
}

// Null when the first system pack is not loaded or has fewer than two textures.
IDirect3DTexture8* whiteTexture() {
  const CXBPackedResource& pack = gSystemTextures[0].resource;
  return pack.textures && pack.textureCount > 1 ? pack.textures[1] : nullptr;
}

void setFillMode(uint32_t mode) {
  if (IDirect3DDevice8* dev = rend_get_device()) dev->SetRenderState(D3DRS_FILLMODE, mode);
}
}  // namespace

// For example the bytes {128, 64, 0, 128} give 0xFFFF8000: alpha and red saturate, green doubles
// to 0x80 and blue stays 0.
uint32_t prim_colour_to_argb(const uint8_t c[4]) {
  return doubled(c[3]) << 24 | doubled(c[0]) << 16 | doubled(c[1]) << 8 | doubled(c[2]);
}
uint32_t prim_colour_to_argb(uint32_t w) {
  const uint8_t c[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
  return prim_colour_to_argb(c);
}

// Codes without an entry come back unchanged, so 65 stays 65. A space, 32, becomes 33, which
// layoutText still treats as a gap because it is below 34.
uint8_t prim_code_page(uint8_t code) {
  static const uint8_t kPairs[][2] = {
      {32, 33},   {140, 158}, {156, 159}, {161, 126}, {170, 137}, {174, 168}, {176, 138}, {191, 125},
      {192, 162}, {193, 127}, {196, 141}, {199, 157}, {200, 163}, {201, 128}, {204, 164}, {205, 129},
      {209, 123}, {210, 165}, {211, 130}, {214, 143}, {217, 166}, {218, 131}, {219, 167}, {220, 144},
      {223, 145}, {224, 150}, {225, 132}, {226, 149}, {228, 140}, {231, 156}, {232, 146}, {233, 133},
      {234, 147}, {235, 148}, {236, 160}, {237, 134}, {238, 153}, {239, 154}, {241, 124}, {242, 161},
      {243, 135}, {244, 152}, {246, 142}, {249, 151}, {250, 136}, {251, 151}, {252, 139}, {255, 155}};
  for (const auto& p : kPairs)
    if (p[0] == code) return p[1];
  return code;
}

// --- recording ---

void add_prim_sprite(const CAMERA* camera, int32_t sprite, int32_t x, int32_t y, int32_t z, int32_t width,
                     int32_t height, uint32_t colour, float widthScale, uint32_t flipU, uint32_t flipV) {
  // The scaled width is cut to a whole number: a width of 25 at scale 0.5 becomes 12.
  xbprim_add_sprite(camera, sprite, x, y, z, int32_t(float(width) * widthScale), height, colour, flipU, flipV);
}

namespace {
// Copies the record into the pool and links it at the tail of its bin, so sprites on one page are
// drawn in the order they were added. The caller must pass a bin below PRIM_SPRITE_BINS.
void appendSprite(uint32_t bin, const SPRITE_RECORD& r) {
  PRIM_POOLS& p = recording();
  if (p.spriteCount >= PRIM_SPRITES) return;
  SPRITE_RECORD* s = &p.sprites[p.spriteCount++];
  *s = r;
  s->next = nullptr;
  if (p.binTail[bin]) p.binTail[bin]->next = s;
  else p.binHead[bin] = s;
  p.binTail[bin] = s;
}
// Pages use the bins from 0 up, and the last bin is reserved for untextured quads, so the page
// count has to stay below 30 or a page would share that bin.
bool pageCountFits() {
  return ASSERT(vramtexPageCount() < PRIM_SPRITE_BINS, "Not enough sort bins for the Sprite textures") != 0;
}
}  // namespace

void xbprim_add_sprite(const CAMERA* camera, int32_t sprite, int32_t x, int32_t y, int32_t z, int32_t width,
                       int32_t height, uint32_t colour, uint32_t flipU, uint32_t flipV) {
  const VRAM_SPRITE* s = vramtexGetSprite(sprite);
  // An unknown sprite number is dropped without a message; only a bad page number raises an
  // assertion.
  if (!s) return;
  if (!ASSERT(s->page < vramtexPageCount(), "Invalid Sprite texture page") || !pageCountFits()) return;
  const uint32_t argb = prim_colour_to_argb(colour);
  SPRITE_RECORD r{camera, sprite, float(x), float(y), float(z), float(width), float(height),
                  {argb, argb, argb, argb}, flipU, flipV, 3, nullptr};
  appendSprite(s->page, r);
}

void add_prim_2d_quad_gouraud(const CAMERA* camera, int32_t x, int32_t y, int32_t z, int32_t width, int32_t height,
                              uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, int32_t blend) {
  if (!pageCountFits()) return;
  // Only the alpha byte is doubled (keeping its low eight bits); the colour bytes are as given.
  auto conv = [](uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = ((c >> 24) * 2) & 0xFF;
    return a << 24 | r << 16 | g << 8 | b;
  };
  // The blend argument is an index into this table, not a blend mode itself: 2 selects mode 3 and
  // 3 selects mode 5. Anything outside 0 to 3 also falls back to mode 3, the mode of ordinary
  // sprites.
  static const uint32_t kBlend[4] = {0, 1, 3, 5};
  // The record holds its corners as top-left, bottom-left, bottom-right, top-right, so c3 goes to
  // the bottom left, c2 to the bottom right and c4 to the top right.
  SPRITE_RECORD r{camera, -1, float(x), float(y), float(z), float(width), float(height),
                  {conv(c1), conv(c3), conv(c2), conv(c4)}, 0, 0,
                  blend >= 0 && blend < 4 ? kBlend[blend] : 3u, nullptr};
  appendSprite(PRIM_SPRITE_BINS - 1, r);
}

void add_prim_3d_line(const xmathVector* p0, const xmathVector* p1, uint32_t colour) {
  add_prim_3d_line_gouraud(p0, p1, colour, colour);
}

void add_prim_3d_line(const float* p0, const float* p1, uint32_t colour) {
  // Checked here because the floats are read before the call; the vector overload leaves the null
  // check to add_prim_3d_line_gouraud.
  if (!p0 || !p1) return;
  const xmathVector a{p0[0], p0[1], p0[2]}, b{p1[0], p1[1], p1[2]};
  add_prim_3d_line_gouraud(&a, &b, colour, colour);
}

void add_prim_3d_line_gouraud(const xmathVector* p0, const xmathVector* p1, uint32_t colour0, uint32_t colour1) {
  PRIM_POOLS& p = recording();
  if (!p0 || !p1 || p.lineCount >= PRIM_LINES) return;
  // The points are copied, so the caller's vectors may change afterwards. The colours go to the
  // vertices as given, already ARGB, without the doubling that sprites get.
  p.lines[p.lineCount++] = LINE3D_RECORD{{p0->x, p0->y, p0->z}, {p1->x, p1->y, p1->z}, colour0, colour1};
}

// Records a square of half size s around the point, seen from above, with each corner moved
// vertically onto the plane through the point. Planes whose normal has a y below 0.1 in size are
// refused, because the height is found by dividing by it.
void add_prim_line_shadow(const xmathVector* point, const xmathVector* normal, float s) {
  if (!point || !normal || std::fabs(normal->y) < 0.1f) return;
  PRIM_POOLS& p = recording();
  if (p.shadowCount >= PRIM_LINE_SHADOWS) {
    d3d_log_printf("LShadow Prim Buffer Overflow!\r\n");
    return;
  }
  // The plane is normal . p + d = 0, solved below for y. With the point (10, 5, 20), the normal
  // (0, 1, 0) and s = 2, d is -5 and all four corners get y = 5, with x from 8 to 12 and z from 18
  // to 22.
  const float d = -(point->x * normal->x + point->y * normal->y + point->z * normal->z);
  const float cx[4] = {point->x - s, point->x + s, point->x - s, point->x + s};
  const float cz[4] = {point->z + s, point->z + s, point->z - s, point->z - s};
  LINE_SHADOW_RECORD& r = p.shadows[p.shadowCount++];
  for (int i = 0; i < 4; ++i) {
    r.corner[i][0] = cx[i];
    r.corner[i][1] = -(normal->x * cx[i] + normal->z * cz[i] + d) / normal->y;
    r.corner[i][2] = cz[i];
  }
}

namespace {
// Copies the string with its terminator into the pool's storage, so the caller's buffer may be
// reused at once. The current font is captured here too, since it may have changed by the time the
// text is drawn.
void addText(const char* text, float x, float y, uint32_t colour, uint32_t debug) {
  if (!text) return;
  PRIM_POOLS& p = recording();
  const size_t length = std::strlen(text);
  // storageUsed never exceeds PRIM_TEXT_BYTES thanks to this test, so the unsigned subtraction
  // cannot wrap. A text that does not fit is dropped whole, never cut short.
  if (p.textCount >= PRIM_TEXTS || length + 1 > PRIM_TEXT_BYTES - p.storageUsed) return;
  char* at = p.storage + p.storageUsed;
  std::memcpy(at, text, length + 1);
  p.storageUsed += uint32_t(length + 1);
  p.texts[p.textCount++] = TEXT_RECORD{at, x, y, colour, debug, PrintGetFont(), uint32_t(length)};
}
}  // namespace

void add_prim_text(const char* text, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  addText(text, float(x), float(y), uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue, 0);
}

void add_prim_debug_text(const char* text, int32_t x16, int32_t y16) {
  // Coordinates arrive in sixteenths, so 384 means 24. The debug mark makes layoutText use scale 1
  // instead of 2.
  addText(text, float(x16 >> 4), float(y16 >> 4), 0xFFF0F0F0u, 1);
}

void gouraud3DQuad() { plat_not_implemented("gouraud3DQuad"); }
void add_prim_3d_quad_alpha() { plat_not_implemented("add_prim_3d_quad_alpha"); }

// --- drawing ---

void xbprim_write_vertices(VERTEX_BUFFER* vb, const PRIM_VERTEX* v, uint32_t count) {
  if (!vb || !count) return;
  // A batch is copied whole or not at all. Once writeCount has passed the capacity, later batches
  // fail as well, even small ones: with room for 1024 and 1022 written, a batch of 6 leaves the
  // count at 1028 until the buffer is rewound.
  if (vb->writePtr && vb->writeCount + count <= vb->vertexCount) std::memcpy(vb->writePtr, v, sizeof(PRIM_VERTEX) * count);
  // Past the end nothing is written, but the count still grows so the flush's check sees it.
  if (vb->writePtr && vb->writeCount + count <= vb->vertexCount) vb->writePtr += sizeof(PRIM_VERTEX) * count;
  vb->writeCount += count;
}

namespace {
// One batch of the sprite draw: its vertices in one of the two sprite buffers.
void drawSpriteBatch(uint32_t bin, const PRIM_VERTEX* v, uint32_t count, uint32_t blend, bool& materialSet,
                     uint32_t& alternate) {
  if (!count) return;
  VERTEX_BUFFER* vb = &gPrimQuadVB[alternate];
  // Switches to the other buffer for the next batch, so two batches in a row never refill the same
  // one.
  alternate ^= 1;
  if (!vb->buffer) return;
  lock_VB(vb);
  xbprim_write_vertices(vb, v, count);
  unlock_VB(vb);
  SECTION_DRAW part;
  vb_section_setup_quads(&part, vb);
  // The material is set once per container draw; the flag belongs to the caller and carries over
  // from batch to batch.
  if (!materialSet) {
    rend_set_section_material(&part);
    materialSet = true;
  }
  rend_set_final_blend(int32_t(blend));
  rend_set_stream(0, vb);
  // The last bin has no texture page, so its quads use their own shader and the shared system
  // texture instead of a page lookup by bin number.
  if (bin == PRIM_SPRITE_BINS - 1) {
    shaders_set(0x87, 0u);
    rend_set_texture_surface(0, whiteTexture());
  } else {
    rend_set_texture_surface(0, vramtexGetPageTexture(bin));
  }
  rend_execute_draw(&part);
}

// Builds two triangles, top-left, bottom-left, bottom-right and top-left, bottom-right, top-right.
// An untextured record, or a sprite that can no longer be found, takes the full 0 to 1 texture
// range. A sprite at x = 128 with width 256 spans -0.5 to 0.5 in clip space.
void spriteCorners(const SPRITE_RECORD& r, PRIM_VERTEX out[6]) {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (r.sprite >= 0) {
    if (const VRAM_SPRITE* s = vramtexGetSprite(r.sprite)) u0 = s->uMin, v0 = s->vMin, u1 = s->uMax, v1 = s->vMax;
  }
  if (r.flipU) std::swap(u0, u1);
  if (r.flipV) std::swap(v0, v1);
  const float l = clipX(r.x), rt = clipX(r.x + r.width), t = spriteClipY(r.y), b = spriteClipY(r.y + r.height);
  const PRIM_VERTEX tl = vertex(l, t, r.colours[0], u0, v0), bl = vertex(l, b, r.colours[1], u0, v1),
                    br = vertex(rt, b, r.colours[2], u1, v1), tr = vertex(rt, t, r.colours[3], u1, v0);
  out[0] = tl, out[1] = bl, out[2] = br, out[3] = tl, out[4] = br, out[5] = tr;
}
}  // namespace

// Draws the records that belong to this camera and unlinks them, leaving the others for later
// passes. With depth testing off, what is drawn later covers what came before: that is bin order
// between pages and recording order within one, so untextured quads land on top of the sprites of
// the same pass.
void xbox_draw_sprite_container(const CAMERA* camera) {
  PRIM_POOLS& p = gPrimPools[gRenderList & 1];
  // Screen sprites queued without a camera (the HUD, the pause's dim, the panels' rectangles)
  // belong to the full-screen view: the current camera's pass draws them with its own. The
  // movie player draws them by asking for no camera.
  const bool takesUnowned = camera && camera == gCurrentCamera;
  rend_set_z_enable_and_write(0, 0);
  rend_set_cull_mode(1);
  if (gWireframe) setFillMode(D3DFILL_SOLID);
  // Large enough for every record of the pool at six vertices each, so the fill below needs no
  // bounds check. Being static, it is shared by all calls.
  static PRIM_VERTEX batch[PRIM_SPRITES * 6];
  bool materialSet = false;
  uint32_t alternate = 0;
  for (uint32_t bin = 0; bin < PRIM_SPRITE_BINS; ++bin) {
    uint32_t count = 0, blend = 0;
    // Points at the link that leads to the current record, either the bin head or the previous
    // record's next, so unlinking is a single store in both cases.
    SPRITE_RECORD** link = &p.binHead[bin];
    SPRITE_RECORD* kept = nullptr;  // the last record left in the bin
    while (SPRITE_RECORD* r = *link) {
      if (r->camera != camera && !(takesUnowned && !r->camera)) {
        kept = r;
        link = &r->next;
        continue;
      }
      // A batch is drawn with one blend mode, so a change of mode flushes what has been gathered.
      // Modes 3, 3, 1, 3 make three batches.
      if (count && r->blend != blend) {
        drawSpriteBatch(bin, batch, count, blend, materialSet, alternate);
        count = 0;
      }
      if (!count) blend = r->blend;
      spriteCorners(*r, batch + count);
      count += 6;
      *link = r->next;  // drawn: out of the bin
    }
    // The tail must be a record still in the list: appending behind one already drawn would lose
    // the new sprite. It becomes null when the bin is empty.
    p.binTail[bin] = kept;
    drawSpriteBatch(bin, batch, count, blend, materialSet, alternate);
  }
  rend_set_z_enable_and_write(1, 1);
  rend_set_cull_mode(2);
  if (gWireframe) setFillMode(D3DFILL_WIREFRAME);
}

void xbox_draw_line3d_container(int32_t index) {
  PRIM_POOLS& p = gPrimPools[index & 1];
  // Set before the empty test, so depth testing and writing are on after this call even when no
  // line was recorded.
  rend_set_z_enable_and_write(1, 1);
  if (!p.lineCount) return;
  rend_set_view_proj_transform();
  VERTEX_BUFFER* vb = &gLine3DVB[index & 1];
  if (!vb->buffer) return;
  lock_VB(vb);
  for (uint32_t i = 0; i < p.lineCount; ++i) {
    const LINE3D_RECORD& l = p.lines[i];
    const PRIM_VERTEX v[2] = {{l.p0[0], l.p0[1], l.p0[2], 0, 0, 0, l.colour0, 0, 0, 0, 0},
                              {l.p1[0], l.p1[1], l.p1[2], 0, 0, 0, l.colour1, 0, 0, 0, 0}};
    xbprim_write_vertices(vb, v, 2);
  }
  unlock_VB(vb);
  SECTION_DRAW part;
  vb_section_setup_lines(&part, vb);
  rend_draw_section(&part);
}

void xbox_draw_line_shadow_container() {
  PRIM_POOLS& p = gPrimPools[gRenderList & 1];
  if (!p.shadowCount) return;
  rend_reset_draw_state();
  // Shadows are tested against the depth buffer but do not write to it; writing is turned back on
  // at the end.
  rend_set_z_enable_and_write(1, 0);
  rend_set_view_proj_transform();
  VERTEX_BUFFER* vb = &gLShadowVB[gRenderList & 1];
  if (vb->buffer) {
    // The buffer holds whole quads only; those past it are left out.
    const uint32_t quads = std::min(p.shadowCount, vb->vertexCount / 6);
    lock_VB(vb);
    static const float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Indexes the corners as recorded: 0 and 1 on the +z side, 2 and 3 on the -z side. The two
    // triangles share the edge from 1 to 2.
    static const int kOrder[6] = {0, 1, 2, 1, 3, 2};
    for (uint32_t q = 0; q < quads; ++q) {
      PRIM_VERTEX v[6];
      for (int i = 0; i < 6; ++i) {
        const float* c = p.shadows[q].corner[kOrder[i]];
        v[i] = PRIM_VERTEX{c[0], c[1], c[2], 0, 0, 0, 0xFFFFFFFFu, kUv[kOrder[i]][0], kUv[kOrder[i]][1], 0, 0};
      }
      xbprim_write_vertices(vb, v, 6);
    }
    unlock_VB(vb);
    SECTION_DRAW part;
    vb_section_setup_line_shadow(&part, vb);
    rend_draw_section(&part);
  }
  rend_set_z_enable_and_write(1, 1);
  rend_set_z_bias(0);
}

namespace {
// One character's two triangles with the texture page they sample, which lets drawGlyphs join
// neighbours on the same page into one draw.
struct Glyph {
  PRIM_VERTEX v[6];
  uint32_t page;
};
// Lays one text record out into glyph quads (at most `room`); returns how many were made.
uint32_t layoutText(const TEXT_RECORD& t, Glyph* out, uint32_t room) {
  // Ordinary text is placed on a 224-line screen and doubled here: y = 100 lands at 200 of 448,
  // and the glyph height doubles with it. Debug text, and any text during a movie, is taken as it
  // is.
  const float s = (gMoviePlaying || t.debug) ? 1.0f : 2.0f;
  const float factor = gDiscError.load() ? 0.45f : 0.4f;
  bool visible = false;
  for (uint32_t i = 0; i < t.length; ++i)
    if (uint8_t(t.text[i]) > 32) visible = true;
  // Text made only of spaces and control codes is skipped before any glyph lookup.
  if (!visible) return 0;
  float x = t.x;
  const float y = t.y * s;
  uint32_t n = 0;
  for (uint32_t i = 0; i < t.length && n < room; ++i) {
    const uint8_t code = prim_code_page(uint8_t(t.text[i]));
    // Gaps move the pen without making a glyph. The width is read as a signed byte, so it may also
    // move the pen back.
    if (code < 34) {
      x += float(int8_t(PrintGetSpaceWidth()));
      continue;
    }
    // The font number is a sprite number, and glyphs follow it in code order from 33: code 65 is
    // sprite font + 32. A code with no sprite is skipped without moving the pen.
    const VRAM_SPRITE* g = vramtexGetSprite(t.font + (code - 33));
    if (!g) continue;
    // The advance sits in bits 13 to 20 of the sprite's flags. With an advance of 20 and a spacing
    // of 2, the quad is 14 wide and the pen moves 15.4, both scaled by 0.7.
    const float advance = float((g->flags >> 13) & 0xFF);
    const float l = clipX(x), r = clipX(x + advance * 0.7f), top = textClipY(y),
                b = textClipY(y + float(g->height) * factor * s);
    const PRIM_VERTEX tl = vertex(l, top, t.colour, g->uMin, g->vMin), bl = vertex(l, b, t.colour, g->uMin, g->vMax),
                      br = vertex(r, b, t.colour, g->uMax, g->vMax), tr = vertex(r, top, t.colour, g->uMax, g->vMin);
    Glyph& q = out[n++];
    q.v[0] = tl, q.v[1] = bl, q.v[2] = br, q.v[3] = tl, q.v[4] = br, q.v[5] = tr;
    q.page = g->page;
    x += (advance + float(int8_t(PrintGetSpacing()))) * 0.7f;
  }
  return n;
}

// Draws glyphs through the text buffer: as many as it holds at a time, one draw per run of
// glyphs on one page, so a text longer than the buffer is drawn in several fills.
void drawGlyphs(VERTEX_BUFFER* vb, const Glyph* glyphs, uint32_t n, bool& materialSet) {
  // Counts whole glyphs of six vertices; a buffer too small for even one gives 0, which ends the
  // loop instead of repeating it forever.
  const uint32_t perFill = vb->vertexCount / 6;
  for (uint32_t first = 0; first < n && perFill; first += perFill) {
    const uint32_t count = std::min(perFill, n - first);
    // The draw ranges below count from the buffer's first vertex, so each fill depends on the lock
    // putting the write position back to the start.
    lock_VB(vb);
    for (uint32_t i = 0; i < count; ++i) xbprim_write_vertices(vb, glyphs[first + i].v, 6);
    unlock_VB(vb);
    for (uint32_t run = 0; run < count;) {
      uint32_t end = run + 1;
      while (end < count && glyphs[first + end].page == glyphs[first + run].page) ++end;
      SECTION_DRAW part;
      vb_section_setup_quads(&part, vb);
      // Narrows the section from the whole buffer to one run. Pages 2, 2, 5 give a run at vertex 0
      // with 12 vertices and 4 triangles, then one at vertex 12 with 6 vertices and 2 triangles.
      part.start = run * 6;
      part.vertexCount = (end - run) * 6;
      part.primitiveCount = (end - run) * 2;
      if (!materialSet) {
        rend_set_section_material(&part);
        materialSet = true;
      }
      rend_set_final_blend(3);
      rend_set_stream(0, vb);
      rend_set_texture_surface(0, vramtexGetPageTexture(glyphs[first + run].page));
      rend_execute_draw(&part);
      run = end;
    }
  }
}
}  // namespace

void xbox_draw_text_container(int32_t index) {
  PRIM_POOLS& p = gPrimPools[index & 1];
  VERTEX_BUFFER* vb = &gPrimQuadVB[index & 1];
  if (!p.textCount || !vb->buffer) return;
  if (gWireframe) setFillMode(D3DFILL_SOLID);
  // Each glyph uses up one stored byte of text, so no single text can need more entries than this.
  static Glyph glyphs[PRIM_TEXT_BYTES];
  bool materialSet = false;
  for (uint32_t i = 0; i < p.textCount; ++i) {
    if (!p.texts[i].length) continue;
    const uint32_t n = layoutText(p.texts[i], glyphs, PRIM_TEXT_BYTES);
    drawGlyphs(vb, glyphs, n, materialSet);
  }
  if (gWireframe) setFillMode(D3DFILL_WIREFRAME);
}

// --- the dynamic vertex buffers ---

void xbprim_create_dynamic_VBs() {
  for (int i = 0; i < 2; ++i) {
    setup_dynamic_VB(&gRenderListT1VB[i], PRIM_T1_VERTICES, FORMAT_IMMEDIATE);
    setup_dynamic_VB(&gRenderListT2VB[i], PRIM_T2_VERTICES, FORMAT_IMMEDIATE);
  }
  gPrimVertexBuffer = gPrimVertexBuffer2 = nullptr;
  // The order matters: starting set 1 last leaves the write pointers and heaps in set 1, in step
  // with gOtherRenderList's initial value.
  xbprim_begin_frame(0);
  xbprim_begin_frame(1);
}

void xbprim_release_dynamic_VBs() {
  for (int i = 0; i < 2; ++i) {
    release_VB(&gRenderListT1VB[i]);
    release_VB(&gRenderListT2VB[i]);
  }
  gPrimVertexBuffer = gPrimVertexBuffer2 = nullptr;
}

// Makes the pair of this index current and locks it. A buffer that was never created is made
// current but left unlocked, which xbprim_dynamic_VBs_locked reports as false.
void xbprim_lock_dynamic_VBs(int32_t index) {
  gPrimVertexBuffer = &gRenderListT1VB[index & 1];
  gPrimVertexBuffer2 = &gRenderListT2VB[index & 1];
  if (gPrimVertexBuffer->buffer) lock_VB(gPrimVertexBuffer);
  if (gPrimVertexBuffer2->buffer) lock_VB(gPrimVertexBuffer2);
}

void xbprim_unlock_dynamic_VBs() {
  if (gPrimVertexBuffer) unlock_VB(gPrimVertexBuffer);
  if (gPrimVertexBuffer2) unlock_VB(gPrimVertexBuffer2);
}

// Rewinds the current pair to its first vertex. Unlocked buffers are skipped, as their lock
// pointer is not valid for writing.
void xbprim_refresh_vertex_pointers() {
  for (VERTEX_BUFFER* vb : {gPrimVertexBuffer, gPrimVertexBuffer2})
    if (vb && vb->locked) {
      vb->writePtr = vb->lockPtr;
      vb->writeCount = 0;
    }
}

bool xbprim_dynamic_VBs_locked() {
  return gPrimVertexBuffer && gPrimVertexBuffer2 && gPrimVertexBuffer->buffer && gPrimVertexBuffer2->buffer &&
         gPrimVertexBuffer->locked && gPrimVertexBuffer2->locked;
}

// Only counts and bin links are cleared; old records stay in memory but can no longer be reached.
// Text storage is reused from its start, so a set must not be reset while its texts are still to
// be drawn.
void xbprim_reset_pools(int32_t index) {
  PRIM_POOLS& p = gPrimPools[index & 1];
  p.spriteCount = p.lineCount = p.shadowCount = p.textCount = p.storageUsed = 0;
  for (uint32_t b = 0; b < PRIM_SPRITE_BINS; ++b) p.binHead[b] = p.binTail[b] = nullptr;
  gRenderLists[index & 1].orderedCount = 0;
  primsResetOpenBlock();
}

void render_list_reset_set(int32_t index);

// Starts recording into a set. The vertex buffers rewound are those locked last, not ones chosen
// by index, so the pair for this index has to be locked beforehand.
void xbprim_begin_frame(int32_t index) {
  render_list_reset_set(index);
  xbprim_refresh_vertex_pointers();
  xbprim_reset_pools(index);
}
