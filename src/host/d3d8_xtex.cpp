// BMP saving of surfaces and textures: the pixels are taken through a read-only lock, turned
// into 8-bit BGR(A) and written bottom-up.
#include "host/d3d8_xtex.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Picks the layout of the saved file: these formats give 32-bit pixels, the rest 24-bit. The X
// formats stay out because their spare bits carry no alpha.
bool has_alpha(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_A8;
}

// One pixel of the locked memory as B, G, R, A bytes; false for formats the saver cannot read.
bool read_pixel(D3DFORMAT f, const uint8_t* p, uint8_t out[4]) {
  // Scales a field of the given width to 0..255, rounding to nearest, so full scale stays full:
  // with 5 bits, 31 gives 7920 / 31 = 255 and 16 gives 4095 / 31 = 132.
  auto expand = [](uint32_t v, int bits) { return uint8_t(bits == 0 ? 255 : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1)); };
  uint16_t w;
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8:
      std::memcpy(out, p, 4);
      if (f == D3DFMT_X8R8G8B8) out[3] = 255;
      return true;
    case D3DFMT_R8G8B8:
      out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
      return true;
    case D3DFMT_R5G6B5:
      std::memcpy(&w, p, 2);
      out[0] = expand(w & 31, 5), out[1] = expand((w >> 5) & 63, 6), out[2] = expand(w >> 11, 5), out[3] = 255;
      return true;
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5:
      std::memcpy(&w, p, 2);
      out[0] = expand(w & 31, 5), out[1] = expand((w >> 5) & 31, 5), out[2] = expand((w >> 10) & 31, 5);
      out[3] = f == D3DFMT_A1R5G5B5 && !(w >> 15) ? 0 : 255;
      return true;
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4:
      std::memcpy(&w, p, 2);
      out[0] = expand(w & 15, 4), out[1] = expand((w >> 4) & 15, 4), out[2] = expand((w >> 8) & 15, 4);
      out[3] = f == D3DFMT_A4R4G4B4 ? expand(w >> 12, 4) : 255;
      return true;
    case D3DFMT_L8:
      out[0] = out[1] = out[2] = p[0], out[3] = 255;
      return true;
    case D3DFMT_A8:
      out[0] = out[1] = out[2] = 0, out[3] = p[0];
      return true;
    default:
      return false;
  }
}

// The default stands for the 16-bit formats read_pixel accepts, so a format of another size added
// there needs its own case here too.
uint32_t bytes_of(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_L8: case D3DFMT_A8: return 1;
    default: return 2;
  }
}

// Low byte first, as BMP stores its numbers, whatever the byte order of the host.
void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

}  // namespace

// The whole image is built in memory before the file is opened, so a refused argument or a failed
// lock leaves an existing file untouched.
HRESULT D3DXSaveSurfaceToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                              const void*, const RECT* rect) {
  if (!file || !surface || format != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc;
  if (surface->GetDesc(&desc) != D3D_OK) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, int32_t(desc.Width), int32_t(desc.Height)};
  // Right and bottom are exclusive; an empty or inverted rectangle is refused, which keeps the
  // unsigned width and height below at 1 or more.
  if (r.left < 0 || r.top < 0 || r.right > int32_t(desc.Width) || r.bottom > int32_t(desc.Height) || r.left >= r.right ||
      r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  uint8_t probe[4] = {0, 0, 0, 0};
  static const uint8_t zero[4] = {0, 0, 0, 0};
  // Trying a zero pixel settles whether the format is readable before anything is locked, so the
  // pixel loop can ignore read_pixel's result.
  if (!read_pixel(desc.Format, zero, probe)) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked;
  if (HRESULT hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)) return hr;
  const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
  const bool alpha = has_alpha(desc.Format);
  // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes are 15, stored as 16.
  const uint32_t bpp = alpha ? 4 : 3, row = (w * bpp + 3) & ~3u;
  std::vector<uint8_t> out;
  out.reserve(54 + size_t(row) * h);
  out.push_back('B'), out.push_back('M');
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header.
  put32(out, 54 + row * h), put32(out, 0), put32(out, 54);
  put32(out, 40), put32(out, w), put32(out, h), put16(out, 1), put16(out, uint16_t(bpp * 8));
  put32(out, 0), put32(out, row * h), put32(out, 2835), put32(out, 2835), put32(out, 0), put32(out, 0);
  const uint32_t in = bytes_of(desc.Format);
  // A positive height in the header means the bottom row comes first. The test runs before the
  // decrement, so the unsigned y covers h-1 down to 0.
  for (uint32_t y = h; y-- > 0;) {
    const uint8_t* src = static_cast<const uint8_t*>(locked.pBits) + size_t(r.top + int32_t(y)) * size_t(locked.Pitch) +
                         size_t(r.left) * in;
    size_t start = out.size();
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t px[4];
      read_pixel(desc.Format, src + size_t(x) * in, px);
      out.insert(out.end(), px, px + bpp);
    }
    out.resize(start + row, 0);
  }
  // Unlocked before the file is touched, so a failed open or write cannot leave the surface
  // locked.
  surface->UnlockRect();
  std::FILE* f = std::fopen(file, "wb");
  if (!f) return E_FAIL;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose comes first in the expression so that it runs even after a short write; it can also
  // report buffered data that did not reach the disk.
  ok = std::fclose(f) == 0 && ok;
  return ok ? D3D_OK : E_FAIL;
}

HRESULT D3DXSaveTextureToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture8* texture,
                              const void* palette) {
  // The cast gives null for a null pointer as well as for another kind of texture.
  auto* t = dynamic_cast<IDirect3DTexture8*>(texture);
  if (!t) return D3DERR_INVALIDCALL;
  IDirect3DSurface8* level = nullptr;
  if (HRESULT hr = t->GetSurfaceLevel(0, &level)) return hr;
  HRESULT hr = D3DXSaveSurfaceToFile(file, format, level, palette, nullptr);
  // GetSurfaceLevel handed out a reference, given back whether or not the save worked.
  level->Release();
  return hr;
}
