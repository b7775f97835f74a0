// The skinning loops, one per influence count so the inner loop has no branches.
#include "pc/pcskin.h"

#include <cstring>

#include "core/le.h"

namespace {

inline void addPoint(float acc[3], const float p[3], const float* m, float w) {
  acc[0] += w * (p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12]);
  acc[1] += w * (p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13]);
  acc[2] += w * (p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]);
}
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

bool pcskin_due(uint32_t& last, uint32_t present, uint32_t smoothness) {
  // A buffer never skinned (last 0, as made) is always due, so the first draw shows the pose.
  if (last != 0 && present - last < smoothness) return false;
  last = present;
  return true;
}
