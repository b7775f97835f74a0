#pragma once
// Software skinning: skinned vertices (SKIN_VERTEX, system memory) are transformed by the bone
// matrices of the object being drawn and their positions (and normals) written into an output
// vertex layout. Matrices are row vectors with the translation in the last row. Weights are
// used as stored (not normalised) and normals are not renormalised.
#include <cstdint>

#include "core/xmath.h"
#include "pc/pcresource.h"

// Transforms count vertices with `bones` influences each (1 to 4) by palette and writes vertex j
// at out + j * stride: the 12 position bytes, and the 12 normal bytes after them when normals is
// set. Bytes beyond those are left as they are.
void pcskin_transform(const SKIN_VERTEX* vertices, uint32_t count, const xmathMatrix* palette, uint32_t bones,
                      bool normals, uint8_t* out, uint32_t stride);

// acc += weight * (normal rotated by the upper 3x3 of m).
void shaders_skin_add_normal(float acc[3], const float normal[3], const xmathMatrix& m, float weight);

// The refresh throttle of an output buffer: true (and last becomes present) when the buffer is
// due, that is when it was never skinned (last 0) or present - last (unsigned) is not below
// smoothness.
bool pcskin_due(uint32_t& last, uint32_t present, uint32_t smoothness);

// --- the pre-draw routines' inputs, set by the draw code before a skinned buffer is bound ---
struct SKIN_OUTPUT;
struct SkinDraw {
  uint32_t firstVertex;
  uint32_t vertexCount;
  uint32_t outputIndex;  // the section's buffer in gSkinOutput
};
extern SKIN_OUTPUT* gSkinOutput;
extern const SkinDraw* gSkinDraw;
constexpr uint32_t BONE_PALETTE_SIZE = 256;
extern xmathMatrix gBonePalette[BONE_PALETTE_SIZE];
extern int32_t gBonePaletteCount;
