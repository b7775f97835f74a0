// CopyRects of the Direct3D 8 stand-in: rectangles land at their points, and a rectangle or point
// that would reach outside either surface is refused without touching the destination.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "device_holder.h"

namespace {

// The copies are checked on the trace device, whose surfaces keep their bytes in memory.
struct TraceDevice : host_test::DeviceHolder {
  TraceDevice() : DeviceHolder(host_test::fresh_stand_in(d3d8host::DeviceKind::Trace), 16, 16, D3DFMT_X8R8G8B8, false) {}
};

// An 8x4 image whose pixel (x, y) holds base + y * 16 + x.
IDirect3DSurface8* image(IDirect3DDevice8* dev, uint32_t base, D3DFORMAT format = D3DFMT_A8R8G8B8) {
  IDirect3DSurface8* s = nullptr;
  EXPECT_EQ(dev->CreateImageSurface(8, 4, format, &s), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
  if (format == D3DFMT_A8R8G8B8)
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        uint32_t v = base + y * 16 + x;
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &v, 4);
      }
  s->UnlockRect();
  return s;
}

std::vector<uint32_t> pixels(IDirect3DSurface8* s) {
  std::vector<uint32_t> out(32);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (uint32_t y = 0; y < 4; ++y) std::memcpy(&out[y * 8], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, 32);
  s->UnlockRect();
  return out;
}

TEST(D3d8Copy, RectanglesLandAtTheirPointsAndStayInsideBothSurfaces) {
  const uint32_t kSource = 0x1000, kDest = 0x2000;
  struct Case {
    const char* name;
    bool whole;  // no rectangle and no point
    RECT rect;
    POINT at;
    HRESULT expect;
  } cases[] = {
      {"the whole surface", true, {}, {}, D3D_OK},
      {"a corner to a point", false, {1, 1, 3, 3}, {5, 2}, D3D_OK},
      {"to the far edge", false, {0, 0, 3, 2}, {5, 2}, D3D_OK},
      {"past the destination's right edge", false, {0, 0, 3, 2}, {6, 0}, D3DERR_INVALIDCALL},
      {"past the destination's bottom edge", false, {0, 0, 3, 2}, {0, 3}, D3DERR_INVALIDCALL},
      {"past the source", false, {6, 0, 9, 1}, {0, 0}, D3DERR_INVALIDCALL},
      {"a negative point", false, {0, 0, 1, 1}, {-1, 0}, D3DERR_INVALIDCALL},
      {"a point at the top of the range", false, {0, 0, 2, 1}, {INT32_MAX, 0}, D3DERR_INVALIDCALL},
      {"a row at the top of the range", false, {0, 0, 1, 2}, {0, INT32_MAX}, D3DERR_INVALIDCALL},
  };
  TraceDevice d;
  ASSERT_NE(d.dev, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DSurface8* src = image(d.dev, kSource);
    IDirect3DSurface8* dst = image(d.dev, kDest);
    std::vector<uint32_t> want = pixels(dst);
    if (c.expect == D3D_OK) {
      RECT r = c.whole ? RECT{0, 0, 8, 4} : c.rect;
      POINT at = c.whole ? POINT{0, 0} : c.at;
      for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
          want[size_t(at.y + y - r.top) * 8 + size_t(at.x + x - r.left)] = kSource + uint32_t(y) * 16 + uint32_t(x);
    }
    HRESULT hr = c.whole ? d.dev->CopyRects(src, nullptr, 0, dst, nullptr) : d.dev->CopyRects(src, &c.rect, 1, dst, &c.at);
    EXPECT_EQ(hr, c.expect);
    EXPECT_EQ(pixels(dst), want);
    src->Release();
    dst->Release();
  }
  // Surfaces of different formats are not converted.
  IDirect3DSurface8* src = image(d.dev, kSource);
  IDirect3DSurface8* other = image(d.dev, 0, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d.dev->CopyRects(src, nullptr, 0, other, nullptr), D3DERR_INVALIDCALL);
  src->Release();
  other->Release();
}

}  // namespace
