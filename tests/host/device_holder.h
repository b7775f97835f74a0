#pragma once
// A device of the Direct3D 8 stand-in made straight through its interface, for the host tests,
// with its back buffer read back as the lock gives it (B, G, R, A bytes as little-endian words).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"

namespace host_test {

// Clears injected faults and offers the GL adapter alone; returns kind, so a holder made after it
// can take the result as its first argument.
inline d3d8host::DeviceKind fresh_stand_in(d3d8host::DeviceKind kind) {
  d3d8host::clear_faults();
  d3d8host::set_adapters({d3d8host::gl_adapter()});
  return kind;
}

struct DeviceHolder {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  UINT width, height;
  explicit DeviceHolder(d3d8host::DeviceKind kind, UINT w = 64, UINT h = 48, D3DFORMAT f = D3DFMT_X8R8G8B8,
                        bool depth = true)
      : width(w), height(h) {
    d3d8host::set_device_kind(kind);
    d3d8host::set_present_pacing(false);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = w;
    p.BackBufferHeight = h;
    p.BackBufferFormat = f;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    p.EnableAutoDepthStencil = depth;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev);
  }
  ~DeviceHolder() {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  }
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;

  // The rows of a 32-bit back buffer, top first.
  std::vector<uint32_t> picture() {
    std::vector<uint32_t> out(size_t(width) * height);
    IDirect3DSurface8* bb = nullptr;
    EXPECT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    if (!bb) return out;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    if (lr.pBits && lr.Pitch >= int(width * 4))
      for (UINT y = 0; y < height; ++y)
        std::memcpy(&out[size_t(y) * width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch, width * 4);
    bb->UnlockRect();
    bb->Release();
    return out;
  }
  // The 32 bits at pixel (x, y) of the back buffer (of a 16-bit buffer: that pixel and the next).
  uint32_t pixel(UINT x, UINT y) {
    uint32_t v = 0;
    IDirect3DSurface8* bb = nullptr;
    EXPECT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    if (!bb) return v;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    if (lr.pBits) std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch + x * 4, 4);
    bb->UnlockRect();
    bb->Release();
    return v;
  }
  uint32_t centre() { return pixel(width / 2, height / 2); }
};

}  // namespace host_test
