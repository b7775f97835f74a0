// Textures from image files in memory: libjpeg-turbo decodes JPEG, libpng PNG and stb_image TGA
// and BMP; we build the mip chain.
#include "host/d3dx8tex.h"

#include "host/le.h"
#include "host/d3d8.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <png.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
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

// The kind of an image file: the signatures of the first three (a BMP also needs a header size
// the decoder knows); anything else stb_image takes for an image is a TGA.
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

// JPEG through libjpeg-turbo. Its errors come back here as a jump out of the library, never an
// exit; a warning (corrupt or missing entropy data, which the library would fill with grey) is a
// refusal too, and so is a progressive file of more scans than any encoder writes (each scan is
// another pass over the whole image).
constexpr int kJpegMaxScans = 100;

struct JpegErrors {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0) jpegFail(cinfo);  // a warning: the data is damaged
}

void jpegQuiet(j_common_ptr) {}

void jpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegMaxScans)
    jpegFail(cinfo);
}

// Decodes into rgba (4 bytes a pixel, rows top down), which the caller owns: no object of this
// frame has a destructor the jump out of the library would skip.
int32_t decodeJpeg(const uint8_t* data, uint32_t size, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = jpegFail;
  errors.mgr.emit_message = jpegMessage;
  errors.mgr.output_message = jpegQuiet;
  progress.progress_monitor = jpegProgress;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return kD3DXErrDamaged;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  const uint32_t w = cinfo.image_width, h = cinfo.image_height;
  int32_t r = w == 0 || h == 0 || w > 4096 || h > 4096 ? kD3DXErrInvalidData
                                                         : checkDeclaredSize(Kind::Jpeg, data, size, w, h);
  if (r != kD3DXOk) {
    jpeg_destroy_decompress(&cinfo);
    return r;
  }
  // Grey, YCbCr and RGB files come out as RGBA; CMYK ones (stored inverted, as Adobe writes them)
  // are turned into RGB here.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  try {
    rgba->assign(size_t(w) * h * 4, 0);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&cinfo);
    return kD3DXErrOutOfMemory;
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != w || cinfo.output_height != h || cinfo.output_components != 4) jpegFail(j_common_ptr(&cinfo));
  while (cinfo.output_scanline < h) {
    JSAMPROW row = rgba->data() + size_t(cinfo.output_scanline) * w * 4;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) jpegFail(j_common_ptr(&cinfo));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (cmyk)
    for (size_t i = 0; i < rgba->size(); i += 4) {
      uint8_t* p = rgba->data() + i;
      const uint32_t k = p[3];
      for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * k + 127) / 255);
      p[3] = 255;
    }
  *width = w;
  *height = h;
  return kD3DXOk;
}

// PNG through libpng, its errors a jump out of the library (nothing printed); the rows come out
// as 8-bit RGBA whatever the file's colour type and depth (16-bit samples keep their high byte),
// with alpha 255 where the file has none; gamma is left as stored.
struct PngSource {
  const uint8_t* data;
  size_t size, at;
};

void pngRead(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->at) png_error(png, "the file ends early");
  std::memcpy(out, src->data + src->at, n);
  src->at += n;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngWarn(png_structp, png_const_charp) {}

// Decodes into rgba, which the caller owns (see decodeJpeg).
int32_t decodePng(const uint8_t* data, uint32_t size, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height,
                  bool* alpha) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kD3DXErrOutOfMemory;
  }
  PngSource src{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kD3DXErrDamaged;
  }
  png_set_read_fn(png, &src, pngRead);
  png_read_info(png, info);
  const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int colour = png_get_color_type(png, info);
  int32_t r = w == 0 || h == 0 || w > 4096 || h > 4096 ? kD3DXErrInvalidData
                                                         : checkDeclaredSize(Kind::Png, data, size, w, h);
  if (r != kD3DXOk) {
    png_destroy_read_struct(&png, &info, nullptr);
    return r;
  }
  const bool hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, a transparent colour to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "the rows are not RGBA");
  try {
    rgba->assign(size_t(w) * h * 4, 0);
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kD3DXErrOutOfMemory;
  }
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < h; ++y) png_read_row(png, rgba->data() + size_t(y) * w * 4, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = w;
  *height = h;
  *alpha = hasAlpha;
  return kD3DXOk;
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
    case kD3DXErrDamaged: return "the image file's data is damaged";
    default: return "unknown error";
  }
}

int32_t d3dx_decode_image(const void* data, uint32_t size, D3DXImage* image) {
  if (!data || size == 0 || size > uint32_t(INT32_MAX)) return kD3DXErrInvalidData;
  const auto* bytes = static_cast<const stbi_uc*>(data);
  const Kind kind = kindOf(bytes, size);
  std::vector<uint8_t> decoded;  // from libjpeg-turbo or libpng
  stbi_uc* stbPixels = nullptr;
  const uint8_t* pixels = nullptr;
  D3DXImage out;
  if (kind == Kind::Jpeg || kind == Kind::Png) {
    const int32_t r = kind == Kind::Jpeg ? decodeJpeg(bytes, size, &decoded, &out.width, &out.height)
                                         : decodePng(bytes, size, &decoded, &out.width, &out.height, &out.alpha);
    if (r != kD3DXOk) return r;
    pixels = decoded.data();
  } else {
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &comp) || w <= 0 || h <= 0) return kD3DXErrInvalidData;
    // Refused before any pixel is decoded: a short header must not cost the whole image's memory.
    if (int32_t r = checkDeclaredSize(kind, bytes, size, uint32_t(w), uint32_t(h)); r != kD3DXOk) return r;
    stbPixels = stbi_load_from_memory(bytes, int(size), &w, &h, &comp, 4);
    if (!stbPixels) return kD3DXErrInvalidData;
    pixels = stbPixels;
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.alpha = comp == 2 || comp == 4;
  }
  try {
    std::vector<uint32_t> top(size_t(out.width) * out.height);
    for (size_t i = 0; i < top.size(); ++i) {
      top[i] = argb(pixels + 4 * i);
      if (!out.alpha) top[i] |= 0xFF000000u;
    }
    stbi_image_free(stbPixels);
    stbPixels = nullptr;
    decoded = {};
    out.levels.push_back(std::move(top));
    uint32_t lw = out.width, lh = out.height;
    while (lw > 1 || lh > 1) {
      uint32_t nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
      out.levels.push_back(half(out.levels.back(), lw, lh, nw, nh));
      lw = nw;
      lh = nh;
    }
  } catch (const std::bad_alloc&) {
    stbi_image_free(stbPixels);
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
