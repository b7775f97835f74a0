#pragma once
// The texture-file table: up to 32 named texture files, each loaded whole into a set of
// textures with a reference count. A texture file holds a count, a descriptor table and the
// texel data of each texture's top level; lower levels are box-filtered from it.
#include <cstdint>
#include <string>
#include <vector>

#include "pc/pcresource.h"

class IDirect3DTexture8;

// One texture of a texture file, checked against the file.
struct TexFileImage {
  uint32_t mipFlag = 0;  // 0: one level, else a full chain
  uint32_t format = 0;
  uint32_t size = 0;  // bytes of the top level as stored
  uint32_t width = 0, height = 0;
  uint32_t offset = 0;
};
// Reads the header and descriptors. Returns an empty string when the file is sound, else why it
// is refused (short, a table or texel data past the end, a size that does not fit its format).
// Descriptors with a format the converter does not know are kept; converting them fails.
std::string pctexfile_parse(const std::vector<uint8_t>& file, std::vector<TexFileImage>& out);
// The linear image of one texture: the stored rows (size / height bytes each) placed at the
// format's own pitch, then the lower levels. False when the format is unknown.
bool pctexfile_convert(const std::vector<uint8_t>& file, const TexFileImage& image, ConvertedTexture& out);

// Device side: makes a managed texture from a converted image (null on failure) and releases one.
using TextureMaker = IDirect3DTexture8* (*)(const ConvertedTexture& image);
using TextureReleaser = void (*)(IDirect3DTexture8* texture);
using TexFileReader = bool (*)(const char* name, std::vector<uint8_t>& out);
extern TextureMaker gTextureMaker;
extern TextureReleaser gTextureReleaser;
extern TexFileReader gTexFileReader;

struct TexFileEntry {
  std::string name;
  int32_t refCount = 0;  // a row is free when this is 0
  int32_t count = 0;
  std::vector<IDirect3DTexture8*> textures;  // null entries: textures that could not be made
};
constexpr int32_t TEX_FILE_ROWS = 32;
extern TexFileEntry gTexFileTable[TEX_FILE_ROWS];

int32_t createD3DTextures(const char* name);
void releaseD3DTextures(int32_t row);
void releaseTexFile(int32_t row);
IDirect3DTexture8** getTexFileTextures(int32_t row);
int32_t getTexFileTextureCount(int32_t row);
void clearTexFileTable();
void releaseAllTexFiles();
