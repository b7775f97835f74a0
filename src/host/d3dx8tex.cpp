// Textures from image files in memory: stb_image decodes, we build the mip chain.
#include "host/d3dx8tex.h"

#include "host/le.h"
#include "host/d3d8.h"

#include <cstring>
#include <new>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 4096
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

uint32_t argb(const uint8_t* p) {
  return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

// The next level down: each pixel the mean of the up to four pixels it covers, per channel.
std::vector<uint32_t> half(const std::vector<uint32_t>& src, uint32_t w, uint32_t h, uint32_t nw, uint32_t nh) {
  std::vector<uint32_t> out(size_t(nw) * nh);
  for (uint32_t y = 0; y < nh; ++y)
    for (uint32_t x = 0; x < nw; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx) {
          uint32_t sx = 2 * x + dx, sy = 2 * y + dy;
          if (sx >= w || sy >= h) continue;
          uint32_t p = src[size_t(sy) * w + sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          ++n;
        }
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= ((sum[c] + n / 2) / n) << (8 * c);
      out[size_t(y) * nw + x] = p;
    }
  return out;
}

enum class Kind { Png, Jpeg, Bmp, Tga };

// The kind stb_image takes the file for: the signatures of the first three (a BMP also needs a
// header size the decoder knows), anything else that passed its check is a TGA.
Kind kindOf(const uint8_t* p, uint32_t size) {
  if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return Kind::Png;
  if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8) return Kind::Jpeg;
  if (size >= 18 && p[0] == 'B' && p[1] == 'M') {
    const uint32_t hsz = le::u32(p + 14);
    if (hsz == 12 || hsz == 40 || hsz == 56 || hsz == 108 || hsz == 124) return Kind::Bmp;
  }
  return Kind::Tga;
}

// What the header of an image whose pixels are stored as they are promises against the bytes the
// file has (the least the decoder reads for that many pixels), and for a TGA of run-length packets
// the least bytes that many pixels take (one packet holds at most 128). Compressed images are held
// to kD3DXMaxPixels instead: their size says nothing of their pixel count.
int32_t checkDeclaredSize(Kind kind, const uint8_t* p, uint32_t size, uint32_t w, uint32_t h) {
  const uint64_t pixels = uint64_t(w) * h;
  if (kind == Kind::Bmp) {
    const uint32_t hsz = le::u32(p + 14);
    if (size < 14 + hsz) return kD3DXErrShortData;
    const uint32_t bpp = hsz == 12 ? le::u16(p + 24) : le::u16(p + 28);
    const uint32_t compression = hsz == 12 ? 0 : le::u32(p + 30);
    if (compression != 0 && compression != 3) return kD3DXOk;  // the decoder refuses the rest itself
    const uint32_t offset = le::u32(p + 10);
    const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
    const uint64_t need = stride * (h - 1) + (uint64_t(w) * bpp + 7) / 8;  // the last row's padding may be missing
    return offset <= size && need <= size - offset ? kD3DXOk : kD3DXErrShortData;
  }
  if (kind == Kind::Tga) {
    if (size < 18) return kD3DXErrShortData;
    const uint32_t type = p[2];
    const uint64_t palette = p[1] ? uint64_t(le::u16(p + 5)) * ((p[7] + 7u) / 8) : 0;
    const uint64_t pixelBytes = (p[16] + 7u) / 8;
    const uint64_t head = 18 + uint64_t(p[0]) + palette;
    uint64_t need = 0;
    if (type >= 1 && type <= 3) need = pixels * pixelBytes;
    else if (type >= 9 && type <= 11) need = (pixels + 127) / 128 * (1 + pixelBytes);
    if (head + need > size) return kD3DXErrShortData;
    if (type < 9) return kD3DXOk;
  }
  return pixels > kD3DXMaxPixels ? kD3DXErrTooManyPixels : kD3DXOk;
}

}  // namespace

const char* d3dx_error_text(int32_t code) {
  switch (code) {
    case kD3DXOk: return "no error";
    case kD3DXErrInvalidData: return "not an image file this reads";
    case kD3DXErrNotFound: return "no such file";
    case kD3DXErrOutOfMemory: return "out of memory";
    case kD3DXErrShortData: return "the image's header declares more pixels than its data holds";
    case kD3DXErrTooManyPixels: return "the compressed image has more pixels than an image may have";
    default: return "unknown error";
  }
}

int32_t d3dx_decode_image(const void* data, uint32_t size, D3DXImage* image) {
  if (!data || size == 0 || size > uint32_t(INT32_MAX)) return kD3DXErrInvalidData;
  const auto* bytes = static_cast<const stbi_uc*>(data);
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &comp) || w <= 0 || h <= 0) return kD3DXErrInvalidData;
  // Refused before any pixel is decoded: a short header must not cost the whole image's memory.
  if (int32_t r = checkDeclaredSize(kindOf(bytes, size), bytes, size, uint32_t(w), uint32_t(h)); r != kD3DXOk) return r;
  stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &comp, 4);
  if (!pixels) return kD3DXErrInvalidData;
  D3DXImage out;
  out.width = uint32_t(w);
  out.height = uint32_t(h);
  out.alpha = comp == 2 || comp == 4;
  try {
    std::vector<uint32_t> top(size_t(w) * size_t(h));
    for (size_t i = 0; i < top.size(); ++i) {
      top[i] = argb(pixels + 4 * i);
      if (!out.alpha) top[i] |= 0xFF000000u;
    }
    stbi_image_free(pixels);
    pixels = nullptr;
    out.levels.push_back(std::move(top));
    uint32_t lw = out.width, lh = out.height;
    while (lw > 1 || lh > 1) {
      uint32_t nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
      out.levels.push_back(half(out.levels.back(), lw, lh, nw, nh));
      lw = nw;
      lh = nh;
    }
  } catch (const std::bad_alloc&) {
    stbi_image_free(pixels);
    return kD3DXErrOutOfMemory;
  }
  *image = std::move(out);
  return kD3DXOk;
}

int32_t d3dx_create_texture(IDirect3DDevice8* device, const D3DXImage& image, IDirect3DTexture8** out) {
  if (!device || image.levels.empty()) return D3DERR_INVALIDCALL;
  IDirect3DTexture8* texture = nullptr;
  HRESULT r = device->CreateTexture(image.width, image.height, UINT(image.levels.size()), 0,
                                    image.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture);
  if (r < 0 || !texture) return r < 0 ? r : D3DERR_INVALIDCALL;
  uint32_t w = image.width, h = image.height;
  for (UINT level = 0; level < image.levels.size(); ++level) {
    D3DLOCKED_RECT locked{};
    r = texture->LockRect(level, &locked, nullptr, 0);
    if (r < 0 || !locked.pBits) {
      texture->Release();
      return r < 0 ? r : D3DERR_INVALIDCALL;
    }
    const std::vector<uint32_t>& px = image.levels[level];
    for (uint32_t y = 0; y < h; ++y) {
      auto* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
      for (uint32_t x = 0; x < w; ++x) le::put32(row + 4 * x, px[size_t(y) * w + x]);  // B, G, R, A in memory
    }
    texture->UnlockRect(level);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  *out = texture;
  return D3D_OK;
}

int32_t D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, uint32_t size,
                                          IDirect3DTexture8** out) {
  D3DXImage image;
  int32_t r = d3dx_decode_image(data, size, &image);
  if (r < 0) return r;
  IDirect3DTexture8* texture = nullptr;
  r = d3dx_create_texture(device, image, &texture);
  if (r >= 0 && out) *out = texture;
  return r;
}
