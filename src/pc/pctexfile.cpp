// Texture files and their table.
#include "pc/pctexfile.h"

#include <algorithm>
#include <cstring>

#include "host/le.h"
#include "core/platform/vyx/plat.h"
#include "pc/pcrend.h"
#include "host/win32.h"
#include "host/d3d8.h"
#include "pc/pcpipes.h"
#include "pc/pcrendutil.h"
#include "pc/pcshaders.h"

namespace {
// The table's textures are made on the current device, in the managed pool, so a device reset
// keeps them.
IDirect3DTexture8* makeOnDevice(const ConvertedTexture& image) {
  return pcpipes_make_texture(gCurrentAdapter ? gCurrentAdapter->device : nullptr, image);
}
void releaseOnDevice(IDirect3DTexture8* texture) {
  if (texture) texture->Release();
}
}  // namespace

// The table reaches the device and the disk only through these three pointers, and tests each for
// null before calling it.
TextureMaker gTextureMaker = makeOnDevice;
TextureReleaser gTextureReleaser = releaseOnDevice;
TexFileReader gTexFileReader = shaders_read_file;
TexFileEntry gTexFileTable[TEX_FILE_ROWS];

namespace {
constexpr uint32_t kMaxSide = 4096;
}

// On a refusal, out still holds the descriptors that came before the bad one, so callers must look
// at the returned text first.
std::string pctexfile_parse(const std::vector<uint8_t>& file, std::vector<TexFileImage>& out) {
  out.clear();
  le::View v(file);
  uint32_t count = v.u32(8), table = v.u32(12);
  if (!v.ok()) return "shorter than its header";
  if (count == 0) return "";
  // Summed in 64 bits: a count of 0x20000000 times 24 would wrap to 0 in 32 bits and pass.
  if (uint64_t(table) + uint64_t(count) * 24 > file.size()) return "descriptor table past the end of the file";
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = size_t(table) + size_t(i) * 24;
    TexFileImage d;
    d.mipFlag = v.u32(at);
    d.format = v.u32(at + 4);
    d.size = v.u32(at + 8);
    d.width = v.u32(at + 12);
    d.height = v.u32(at + 16);
    d.offset = v.u32(at + 20);
    std::string which = "texture " + std::to_string(i) + ": ";
    // Refusing a zero height here also protects the divisions by height below and in
    // pctexfile_convert.
    if (d.width == 0 || d.height == 0 || d.width > kMaxSide || d.height > kMaxSide) return which + "bad size";
    if (uint64_t(d.offset) + d.size > file.size()) return which + "texel data past the end of the file";
    // A level of 0 marks an unknown format; its size checks are skipped and pctexfile_convert
    // refuses it later.
    uint64_t level = pcresource_level_bytes(d.format, d.width, d.height);
    if (level && d.size > level) return which + "more texel data than its format holds";
    if (level && !pcresource_is_dxt(d.format) && d.size / d.height * uint64_t(d.height) > level)
      return which + "rows longer than its format holds";
    out.push_back(d);
  }
  return "";
}

// Copies without range checks of its own, so the descriptor must have passed pctexfile_parse
// against this same file.
bool pctexfile_convert(const std::vector<uint8_t>& file, const TexFileImage& d, ConvertedTexture& out) {
  uint64_t level = pcresource_level_bytes(d.format, d.width, d.height);
  if (!level) return false;
  out.d3dFormat = d.format;
  out.width = d.width;
  out.height = d.height;
  // Zero-filled at full size, because the stored data may be shorter than the level.
  out.levels.assign(1, std::vector<uint8_t>(size_t(level), 0));
  const uint8_t* src = file.data() + d.offset;
  if (pcresource_is_dxt(d.format)) {
    std::memcpy(out.levels[0].data(), src, d.size);
  } else {
    // Stored rows can be narrower than the pitch: 128 stored bytes, height 4 and a 160-byte level
    // copy 32 bytes each to offsets 0, 40, 80 and 120, leaving 8 zero bytes per row.
    size_t row = d.size / d.height, pitch = size_t(level / d.height);
    for (uint32_t y = 0; y < d.height; ++y) std::memcpy(out.levels[0].data() + y * pitch, src + y * row, row);
  }
  uint32_t levels = d.mipFlag ? pcresource_full_chain(d.width, d.height) : 1;
  for (uint32_t i = 1; i < levels; ++i) {
    // Size of the level above, which is the filter's source. Clamping to 1 carries the short side
    // along: 8x2 goes to 4x1, 2x1, 1x1.
    uint32_t w = std::max(1u, d.width >> (i - 1)), h = std::max(1u, d.height >> (i - 1));
    std::vector<uint8_t> next(size_t(pcresource_level_bytes(d.format, std::max(1u, w / 2), std::max(1u, h / 2))));
    pcresource_box_filter_level(d.format, out.levels[i - 1].data(), w, h, next.data());
    out.levels.push_back(std::move(next));
  }
  return true;
}

// Returns the row that holds the file, or -1 for a null name or a full table. A file that fails to
// load still gives a valid row, with a count of 0.
int32_t createD3DTextures(const char* name) {
  if (!name) return -1;
  for (int32_t r = 0; r < TEX_FILE_ROWS; ++r)
    if (gTexFileTable[r].refCount > 0 && gTexFileTable[r].name == name) {
      // Shares the row without reading again, even if the first load failed.
      gTexFileTable[r].refCount++;
      return r;
    }
  // A row is free only when nothing refers to it: a file that could not be read or holds no
  // textures keeps its row (and its name) until its last reference goes.
  int32_t row = -1;
  // A separate pass, run after the whole table was searched by name, so a free row never hides the
  // same file further down.
  for (int32_t r = 0; r < TEX_FILE_ROWS && row < 0; ++r)
    if (gTexFileTable[r].refCount <= 0) row = r;
  if (row < 0) {
    OutputDebugString("!!! TEX FILE TABLE OVERFLOW !!!\r\n");
    return -1;
  }
  TexFileEntry& e = gTexFileTable[row];
  e = TexFileEntry{};
  e.name = name;
  // Set before the file is read, so the early returns below leave the row held by the caller.
  e.refCount = 1;
  std::vector<uint8_t> file;
  if (!gTexFileReader || !gTexFileReader(name, file)) return row;
  std::vector<TexFileImage> images;
  std::string why = pctexfile_parse(file, images);
  if (!why.empty()) {
    d3d_log_printf("%s: %s\r\n", name, why.c_str());
    return row;
  }
  if (images.empty()) {
    d3d_log_printf("%s: It's empty!!!\r\n", name);
    return row;
  }
  e.count = int32_t(images.size());
  // One slot per descriptor, so a texture that fails stays null and the others keep their index.
  e.textures.assign(images.size(), nullptr);
  for (size_t i = 0; i < images.size(); ++i) {
    ConvertedTexture image;
    if (!pctexfile_convert(file, images[i], image)) {
      d3d_log_printf("%s: texture %u has an unsupported format %08x\r\n", name, unsigned(i), images[i].format);
      continue;
    }
    e.textures[i] = gTextureMaker ? gTextureMaker(image) : nullptr;
  }
  return row;
}

// Frees the row at once, whatever its reference count; releaseTexFile is the counted way.
void releaseD3DTextures(int32_t row) {
  if (row < 0 || row >= TEX_FILE_ROWS) return;
  TexFileEntry& e = gTexFileTable[row];
  for (IDirect3DTexture8* t : e.textures)
    if (t && gTextureReleaser) gTextureReleaser(t);
  e = TexFileEntry{};
}

void releaseTexFile(int32_t row) {
  if (row < 0 || row >= TEX_FILE_ROWS) return;
  if (--gTexFileTable[row].refCount <= 0) releaseD3DTextures(row);
}

// The pointer leads into the row's own vector and is good only until the row is released or
// cleared.
IDirect3DTexture8** getTexFileTextures(int32_t row) {
  if (row < 0 || row >= TEX_FILE_ROWS || gTexFileTable[row].textures.empty()) return nullptr;
  return gTexFileTable[row].textures.data();
}

int32_t getTexFileTextureCount(int32_t row) {
  return row < 0 || row >= TEX_FILE_ROWS ? 0 : gTexFileTable[row].count;
}

// Forgets the rows without calling gTextureReleaser; releaseAllTexFiles is the one that releases
// the textures.
void clearTexFileTable() {
  for (TexFileEntry& e : gTexFileTable) e = TexFileEntry{};
}

void releaseAllTexFiles() {
  for (int32_t r = 0; r < TEX_FILE_ROWS; ++r)
    if (gTexFileTable[r].refCount > 0 || !gTexFileTable[r].textures.empty()) releaseD3DTextures(r);
}
