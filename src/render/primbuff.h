#pragma once
// The primitive buffer: immediate-mode prim blocks. A block's state changes and draws are
// recorded into the sub-routine list of the set being recorded and its vertices streamed into
// the current dynamic buffer t1 (t2 for strips with the scrolling second texture). The block's
// order decides where the run executes: sorted by depth in its camera's ordered table, over its
// camera's view in the overlay list, or at once from the main list. At most one block is open.
// Every operation on a null block does nothing.
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;
struct MODEL;
struct RENDER_TARGET;
struct ORDERED_PRIM;
class Texture_Palette;
class IDirect3DBaseTexture8;
class IDirect3DTexture8;

enum primOrder : int32_t { PRIMORDER_OT = 0, PRIMORDER_OVERLAY = 1, PRIMORDER_NOW = 2 };

constexpr uint32_t PRIM_FLAG_COLOUR_MASK = 1u << 0;
constexpr uint32_t PRIM_FLAG_ALPHA_TEST = 1u << 1;
constexpr uint32_t PRIM_FLAG_Z_WRITE = 1u << 2;
constexpr uint32_t PRIM_FLAG_WORLD = 1u << 3;
constexpr uint32_t PRIM_FLAG_PALETTE = 1u << 4;

struct PRIM_BLOCK {
  primOrder order = PRIMORDER_NOW;
  uint32_t flags = 0;
  uint32_t mirror = 1;
  float uMin = 0, uMax = 1, vMin = 0, vMax = 1;
  const CAMERA* camera = nullptr;
  IDirect3DBaseTexture8* texture = nullptr;
  uint32_t trickery = 0;
  ORDERED_PRIM* record = nullptr;
};

// Clears the open flag (a frame's recording starts).
void primsResetOpenBlock();
bool primsBlockIsOpen();

PRIM_BLOCK* primsOpen(const CAMERA* camera, const xmathVector4* position, int32_t order);
void primsClose(PRIM_BLOCK* block);

void primsSetMatrix(PRIM_BLOCK* block, const xmathMatrix* matrix, int32_t worldMode);
void primsSetScreen2DTransform(PRIM_BLOCK* block, float originX, float originY);
void primsSetUnitScreenTransform(PRIM_BLOCK* block, float originX, float originY);
void primsSetMirrorX(PRIM_BLOCK* block, uint32_t flag);

void primsSetBlend(PRIM_BLOCK* block, int32_t kind);
void primsSetBlendAndShader(PRIM_BLOCK* block, int32_t kind, uint32_t shader);
void primsSetPixelShader(PRIM_BLOCK* block, uint32_t shader);
void primsSetColourWriteMask(PRIM_BLOCK* block, uint32_t noColour, uint32_t noAlpha);
void primsSetDepthAndAlphaTest(PRIM_BLOCK* block, uint32_t alphaFunc, uint32_t alphaRef, uint32_t unused,
                               uint32_t depthTest);
void primsSetZWriteEnable(PRIM_BLOCK* block, uint32_t enable);
void primsSetCullMode(PRIM_BLOCK* block, uint32_t mode);
void primsSetTextureWrap(PRIM_BLOCK* block, uint32_t wrapU, uint32_t wrapV);
void primsSetTrickery(PRIM_BLOCK* block, uint32_t on);

void primsSetTextureFromVRAMTGA(PRIM_BLOCK* block, int32_t sprite);
void primsSetTextureFromModel(PRIM_BLOCK* block, const MODEL* model, int32_t index);
void primsSetTextureFromPalette(PRIM_BLOCK* block, const Texture_Palette* palette);
void primsSetTextureFromPaletteUV(PRIM_BLOCK* block, const Texture_Palette* palette, float uMin, float vMin,
                                  float uMax, float vMax);
void primsMarkPaletteTexture(PRIM_BLOCK* block);
void primsSetTextureFromRenderTarget(PRIM_BLOCK* block, const RENDER_TARGET* target);
void primsSetTextureFromSurfaceUV(PRIM_BLOCK* block, IDirect3DTexture8* surface, float uMax, float vMax);

// positions: three floats a vertex; uvs: two; colours: one RGBA word (red in the low byte, 128
// full) for all vertices, or one per vertex with perVertexColours.
void primsAddPrimCopyTextured(PRIM_BLOCK* block, int32_t count, const float* positions, const float* uvs,
                              const uint32_t* colours, uint32_t perVertexColours);
void primsAddStripCopyTextured(PRIM_BLOCK* block, int32_t count, const float* positions, const float* uvs,
                               const uint32_t* colours, uint32_t perVertexColours);
// count vertices (a multiple of 3) recorded as one draw of a triangle list.
void primsAddTriangleListTextured(PRIM_BLOCK* block, int32_t count, const float* positions, const float* uvs,
                                  const uint32_t* colours, uint32_t perVertexColours);
// The vertices the current dynamic buffer still has room for.
uint32_t primsVertexRoom();
void primsAddStripCopyTexturedTrickery(PRIM_BLOCK* block, int32_t count, const float* positions, const float* uvs,
                                       const uint32_t* colours, uint32_t perVertexColours);
void primsAddStripCopyUntextured(PRIM_BLOCK* block, int32_t count, const float* positions, const uint32_t* colours,
                                 uint32_t perVertexColours);
// One filled, untextured triangle a b c in one colour (an RGBA word as above).
void primsAddTriangleUntextured(PRIM_BLOCK* block, const xmathVector* a, const xmathVector* b, const xmathVector* c,
                                uint32_t colour);
void primsAdd2DLine(PRIM_BLOCK* block, int32_t count, const float* points, const uint32_t* colours,
                    uint32_t perVertexColours);
void primsAddPrimCopyTexturedChecked(PRIM_BLOCK* block, int32_t count, const float* positions, const float* uvs,
                                     const uint32_t* colours, uint32_t perVertexColours);
void primsAddStripCopyTexturedChecked(PRIM_BLOCK* block, int32_t count, const float* positions, const float* uvs,
                                      const uint32_t* colours, uint32_t perVertexColours);
void primsAddStripCopyUntexturedChecked(PRIM_BLOCK* block, int32_t count, const float* positions,
                                        const uint32_t* colours, uint32_t perVertexColours);

// Recorded operations of the block.
void primsCmdSetTextureAddress(uint32_t stage, uint32_t u, uint32_t v);
