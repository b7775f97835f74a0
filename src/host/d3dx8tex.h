#pragma once
// D3DX 8's texture from an image file in memory, over libjpeg-turbo (JPEG), libpng (PNG) and
// stb_image (TGA, BMP). Promises: TGA, BMP, PNG and JPEG files decode to a texture of the file's own size
// with a full chain of box-filtered mip levels, A8R8G8B8 when the file has alpha and X8R8G8B8
// (alpha 255) when it has none, in the managed pool. Differs: sizes are not rounded up to powers
// of two, other file kinds (DDS, PPM) are refused, an image wider or taller than 4096 pixels is
// refused, an uncompressed TGA or BMP whose header declares more pixels than its data holds is
// refused before decoding, a compressed image (PNG, JPEG, run-length TGA) of more than
// kD3DXMaxPixels pixels is refused, and so is a JPEG or PNG file in which the decoder finds any
// fault (even one it would paint over with grey, or a bad checksum).
#include <cstdint>
#include <vector>

class IDirect3DDevice8;
class IDirect3DTexture8;

// Result codes of this stand-in (negative on failure; the values are our own).
inline constexpr int32_t kD3DXOk = 0;
inline constexpr int32_t kD3DXErrInvalidData = int32_t(0x8000D001u);  // not an image this reads
inline constexpr int32_t kD3DXErrNotFound = int32_t(0x8000D002u);     // no such file
inline constexpr int32_t kD3DXErrOutOfMemory = int32_t(0x8000D003u);
inline constexpr int32_t kD3DXErrShortData = int32_t(0x8000D004u);     // header declares more than the data holds
inline constexpr int32_t kD3DXErrTooManyPixels = int32_t(0x8000D005u);  // compressed image past kD3DXMaxPixels
inline constexpr int32_t kD3DXErrDamaged = int32_t(0x8000D006u);        // the decoder found the data damaged

// The most pixels of a compressed image (2048 x 2048, 16 MB decoded).
inline constexpr uint32_t kD3DXMaxPixels = 2048u * 2048u;

// A line of text for a result code of this stand-in.
const char* d3dx_error_text(int32_t code);

// A decoded image and its mip chain: level n is max(1, width >> n) by max(1, height >> n);
// pixels are 0xAARRGGBB words, rows top to bottom.
struct D3DXImage {
  uint32_t width = 0, height = 0;
  bool alpha = false;
  std::vector<std::vector<uint32_t>> levels;
};

// Decodes an image file; kD3DXOk or a failure code, image untouched on failure.
int32_t d3dx_decode_image(const void* data, uint32_t size, D3DXImage* image);

// Decodes the file and creates the texture on the device. out is set only on success.
int32_t D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, uint32_t size,
                                          IDirect3DTexture8** out);

// The device side: a managed texture with the image's levels filled in (D3D_OK or the failure of
// the device call; a failed level releases the texture).
int32_t d3dx_create_texture(IDirect3DDevice8* device, const D3DXImage& image, IDirect3DTexture8** out);
