// Our own D3DX matrix helpers (see d3dx8math.h).
#include "host/d3dx8math.h"

#include <cmath>

namespace {
void clear(D3DXMATRIX* out) {
  for (auto& row : out->m)
    for (float& v : row) v = 0.0f;
}

D3DXVECTOR3 sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back as zero instead of being divided by its length; (3, 0, 4) has length 5
// and gives (0.6, 0, 0.8).
D3DXVECTOR3 normalized(const D3DXVECTOR3& v) {
  float len = std::sqrt(dot(v, v));
  if (len == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / len, v.y / len, v.z / len};
}
}  // namespace

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // The product is built in a local, since writing to out directly would overwrite entries of b
  // still needed when out is b.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i) {
    const float a0 = a->m[i][0], a1 = a->m[i][1], a2 = a->m[i][2], a3 = a->m[i][3];
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a0 * b->m[0][j] + a1 * b->m[1][j] + a2 * b->m[2][j] + a3 * b->m[3][j];
  }
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  const D3DXVECTOR3 z = normalized(sub(*eye, *at));  // the camera looks down its -Z
  // An up vector exactly parallel to z gives a zero cross product, and then x and y are both zero.
  const D3DXVECTOR3 x = normalized(cross(*up, z));
  // z and x are perpendicular unit vectors, so y needs no normalizing.
  const D3DXVECTOR3 y = cross(z, x);
  out->m[0][0] = x.x; out->m[0][1] = y.x; out->m[0][2] = z.x; out->m[0][3] = 0.0f;
  out->m[1][0] = x.y; out->m[1][1] = y.y; out->m[1][2] = z.y; out->m[1][3] = 0.0f;
  out->m[2][0] = x.z; out->m[2][1] = y.z; out->m[2][2] = z.z; out->m[2][3] = 0.0f;
  // These terms move the eye to the origin: for p = eye, each dot product with an axis is
  // cancelled.
  out->m[3][0] = -dot(x, *eye);
  out->m[3][1] = -dot(y, *eye);
  out->m[3][2] = -dot(z, *eye);
  out->m[3][3] = 1.0f;
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovy * 0.5f);
  clear(out);
  out->m[0][0] = yScale / aspect;
  out->m[1][1] = yScale;
  // With zn = 1 and zf = 101, both this and [3][2] are -1.01: z = -1 gives 0 / 1 = 0, and z = -101
  // gives 101 / 101 = 1. zn and zf must differ.
  out->m[2][2] = zf / (zn - zf);
  out->m[2][3] = -1.0f;
  out->m[3][2] = zn * zf / (zn - zf);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  clear(out);
  out->m[0][0] = 2.0f / w;
  out->m[1][1] = 2.0f / h;
  // With zn = 1 and zf = 5, both depth terms are -0.25, so z = -1 maps to 0 and z = -5 to 1.
  out->m[2][2] = 1.0f / (zn - zf);
  out->m[3][2] = zn / (zn - zf);
  out->m[3][3] = 1.0f;
  return out;
}
