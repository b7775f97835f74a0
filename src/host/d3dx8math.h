#pragma once
// Matrix helpers of the D3DX 8 utility library that the game calls: the product and the
// right-handed look-at, perspective and orthographic builders. Our own plain C++ over
// row-vector 4x4 float matrices (p' = p * M); projections map depth to 0..1 like Direct3D.
// Differences from the library this stands in for: only these four functions exist, and
// there is no processor-specific routine selection (one portable product).

// The matrix record shared with the Direct3D stand-in. Row r, column c is m[r][c]; row 3
// holds the translation.
#ifndef RAVVIK_D3DMATRIX_DEFINED
#define RAVVIK_D3DMATRIX_DEFINED
struct D3DMATRIX {
  float m[4][4];
};
#endif

struct D3DXMATRIX : D3DMATRIX {};

struct D3DXVECTOR3 {
  float x, y, z;
};

// out = a * b (a applied first). out may be a or b. Returns out.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);

// Right-handed view matrix: the camera at eye looks along at - eye (its -Z axis), up picks
// the roll. Returns out.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);

// Right-handed perspective projection from a vertical field of view in radians:
// [0][0] = cot(fovy / 2) / aspect, [1][1] = cot(fovy / 2), [2][2] = zf / (zn - zf),
// [2][3] = -1, [3][2] = zn * zf / (zn - zf), all else 0. Returns out.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);

// Right-handed orthographic projection of a w by h view volume centred on the axis:
// [0][0] = 2 / w, [1][1] = 2 / h, [2][2] = 1 / (zn - zf), [3][2] = zn / (zn - zf), [3][3] = 1.
// Returns out.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf);
