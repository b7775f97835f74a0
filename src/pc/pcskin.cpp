// The skinning loops, one per influence count so the inner loop has no branches.
#include "pc/pcskin.h"

#include <cstring>

#include "host/le.h"

namespace {

// Blends vertices by bone matrices on the CPU and writes the result into a vertex buffer. Each
// shaders_skin_ wrapper fixes the bone count, normals and stride and calls preDraw, which takes
// its section, output buffers and matrices from gSkinDraw, gSkinOutput and gBonePalette, so those
// must be filled first. preDraw checks the ranges, asks pcskin_due whether a refresh is needed,
// locks the buffer and runs pcskin_transform, which picks the skin loop for that bone count.
inline void addPoint(float acc[3], const float p[3], const float* m, float w) {
  acc[0] += w * (p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12]);
  acc[1] += w * (p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13]);
  acc[2] += w * (p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]);
}
// Leaves out m[12] to m[14], since a translation must not change a direction.
inline void addDir(float acc[3], const float n[3], const float* m, float w) {
  acc[0] += w * (n[0] * m[0] + n[1] * m[4] + n[2] * m[8]);
  acc[1] += w * (n[0] * m[1] + n[1] * m[5] + n[2] * m[9]);
  acc[2] += w * (n[0] * m[2] + n[1] * m[6] + n[2] * m[10]);
}

template <uint32_t K, bool Normals>
void skin(const SKIN_VERTEX* v, uint32_t count, const xmathMatrix* palette, uint8_t* out, uint32_t stride) {
  for (uint32_t j = 0; j < count; ++j, ++v, out += stride) {
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    for (uint32_t k = 0; k < K; ++k) {
      const float* m = palette[v->bones[k]].m;
      // A single bone counts fully, whatever weight is stored for it.
      float w = K == 1 ? 1.0f : v->weights[k];
      addPoint(p, v->pos, m, w);
      if (Normals) addDir(n, v->normal, m, w);
    }
    std::memcpy(out, p, 12);
    if (Normals) std::memcpy(out + 12, n, 12);
  }
}

}  // namespace

void pcskin_transform(const SKIN_VERTEX* vertices, uint32_t count, const xmathMatrix* palette, uint32_t bones,
                      bool normals, uint8_t* out, uint32_t stride) {
  // Twice the bone count plus one for normals gives each pair its own case: 3 bones with normals
  // is 7. A count of 0 or 5 reaches default and writes nothing.
  switch (bones * 2 + (normals ? 1 : 0)) {
    case 2: skin<1, false>(vertices, count, palette, out, stride); break;
    case 3: skin<1, true>(vertices, count, palette, out, stride); break;
    case 4: skin<2, false>(vertices, count, palette, out, stride); break;
    case 5: skin<2, true>(vertices, count, palette, out, stride); break;
    case 6: skin<3, false>(vertices, count, palette, out, stride); break;
    case 7: skin<3, true>(vertices, count, palette, out, stride); break;
    case 8: skin<4, false>(vertices, count, palette, out, stride); break;
    case 9: skin<4, true>(vertices, count, palette, out, stride); break;
    default: break;
  }
}

void shaders_skin_add_normal(float acc[3], const float normal[3], const xmathMatrix& m, float weight) {
  addDir(acc, normal, m.m, weight);
}

// The unsigned difference stays right when the counter wraps: last 0xFFFFFFFE and present 1 are 3
// apart.
bool pcskin_due(uint32_t& last, uint32_t present, uint32_t smoothness) {
  // A buffer never skinned (last 0, as made) is always due, so the first draw shows the pose.
  if (last != 0 && present - last < smoothness) return false;
  // Moves only on a refresh, so with smoothness 3 a buffer skinned at 10 is due again at 13.
  last = present;
  return true;
}

// --- the pre-draw routines ---

#include "core/platform/vyx/settings.h"
#include "pc/pcrend.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshadertables.h"
#include "render/neighbours.h"

SKIN_OUTPUT* gSkinOutput = nullptr;
const SkinDraw* gSkinDraw = nullptr;
xmathMatrix gBonePalette[BONE_PALETTE_SIZE];
int32_t gBonePaletteCount = 0;

namespace {

// Skins the current section of vb into its output buffer when the buffer is due.
void preDraw(MeshVertexBuffer* vb, uint32_t bones, bool normals, uint32_t stride) {
  const SkinBuffer* sb = pcresource_skin_buffer(vb);
  if (!sb || !gSkinOutput || !gSkinDraw) return;
  uint32_t i = gSkinDraw->outputIndex;
  if (i >= gSkinOutput->buffers.size() || !gSkinOutput->buffers[i]) return;
  uint32_t first = gSkinDraw->firstVertex, count = gSkinDraw->vertexCount;
  // Never read past the skinned vertices nor write past the output buffer, nor in a layout not its own.
  if (uint64_t(first) + count > sb->vertices.size() || count > gSkinOutput->vertexCounts[i] || stride != sb->desc.stride) return;
  // Asked after the checks above, because a true answer already records the refresh and a rejected
  // draw must not use it up.
  if (!pcskin_due(gSkinOutput->lastSkinned[i], gPresentCount, uint32_t(gAnimSmoothness))) return;
  uint8_t* to = nullptr;
  if (d3d_vertex_buffer_lock(gSkinOutput->buffers[i], 0, 0, &to, 0) < 0 || !to) return;
  // Source and output start at different places: firstVertex 100 and count 50 read vertices 100 to
  // 149 and write 0 to 49.
  pcskin_transform(sb->vertices.data() + first, count, gBonePalette, bones, normals, to, stride);
  d3d_vertex_buffer_unlock(gSkinOutput->buffers[i]);
}

}  // namespace

void shaders_skin_1bone(MeshVertexBuffer* vb) { preDraw(vb, 1, true, 44); }
void shaders_skin_1bone_pos(MeshVertexBuffer* vb) { preDraw(vb, 1, false, 44); }
// In the 32 and 40 byte layouts the diffuse colour follows the position directly, so 12 normal
// bytes would overwrite it.
void shaders_skin_1bone_pos32(MeshVertexBuffer* vb) { preDraw(vb, 1, false, 32); }
void shaders_skin_1bone_pos40(MeshVertexBuffer* vb) { preDraw(vb, 1, false, 40); }
void shaders_skin_2bone(MeshVertexBuffer* vb) { preDraw(vb, 2, true, 44); }
void shaders_skin_2bone_pos(MeshVertexBuffer* vb) { preDraw(vb, 2, false, 44); }
void shaders_skin_3bone(MeshVertexBuffer* vb) { preDraw(vb, 3, true, 44); }
void shaders_skin_3bone_pos(MeshVertexBuffer* vb) { preDraw(vb, 3, false, 44); }
void shaders_skin_4bone(MeshVertexBuffer* vb) { preDraw(vb, 4, true, 44); }
void shaders_skin_4bone_pos(MeshVertexBuffer* vb) { preDraw(vb, 4, false, 44); }
