#pragma once
// The D3DX 8 file savers the renderer's captures use: a surface or level 0 of a texture written
// as an uncompressed BMP file. Promises: 24-bit files for opaque formats, 32-bit ones (alpha
// kept) for formats with alpha; rows bottom-up as BMP lays them out. Differs: BMP is the only
// file format; a depth or block-compressed surface is refused with D3DERR_INVALIDCALL.
#include "host/d3d8.h"

enum D3DXIMAGE_FILEFORMAT : uint32_t { D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3 };

// rect null: the whole surface.
HRESULT D3DXSaveSurfaceToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                              const void* palette, const RECT* rect);
HRESULT D3DXSaveTextureToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture8* texture,
                              const void* palette);
