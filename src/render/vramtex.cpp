// The sprite texture set.
#include "render/vramtex.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/platform/asyncfile.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "render/appresource.h"

namespace {
// Loads the sprite index, checks it, and answers lookups by id or name from one shared set.
// Loading reads the index and page files, parses them into a local set and installs that only when
// its error is empty, then loads the page textures. The lookups test the loaded flag first, so
// they return null, zero or not-found until a set is in place. Record pointers point into this set
// and dangle once it is unloaded or replaced.
VRAM_SET gSet;
bool gLoaded = false;
Texture_Palette gSpritePalette;
// Kept apart from gLoaded because a set given to vramtexUseSet has no textures to release.
bool gPaletteLoaded = false;

// Formats that use one number simply ignore b. Text beyond 159 characters is cut off.
std::string refuse(const char* format, uint32_t a, uint32_t b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A NaN fails both comparisons, so it counts as outside.
bool inUnit(float v) { return v >= 0.0f && v <= 1.0f; }
}  // namespace

VRAM_SET vramtexParse(const uint8_t* inf, size_t size, uint32_t tpsSize) {
  VRAM_SET set;
  // Only the size matters: 348 bytes give 29 pages, the most accepted, and 360 give 30, which is
  // refused. An incomplete last record is dropped by the division.
  set.pageCount = tpsSize / VRAM_PAGE_RECORD_SIZE;
  if (!inf || size < VRAM_NAMES_OFFSET) {
    set.error = refuse("the index holds %u bytes, fewer than the %u of its records", uint32_t(size), VRAM_NAMES_OFFSET);
    return set;
  }
  if (set.pageCount > VRAM_MAX_PAGES) {
    set.error = refuse("%u texture pages, more than the %u the sprite bins take", set.pageCount, VRAM_MAX_PAGES);
    return set;
  }
  // The subtraction cannot wrap because shorter input was refused above. 100 bytes of names give 3
  // entries; the 4 left over are ignored.
  const size_t nameCount = (size - VRAM_NAMES_OFFSET) / VRAM_NAME_SIZE;
  set.names.reserve(nameCount);
  for (size_t i = 0; i < nameCount; ++i) {
    const char* at = reinterpret_cast<const char*>(inf + VRAM_NAMES_OFFSET + i * VRAM_NAME_SIZE);
    // A name filling all 32 bytes has no terminator, so the scan is bounded by the entry size.
    size_t n = 0;
    while (n < VRAM_NAME_SIZE && at[n]) ++n;
    set.names.emplace_back(at, n);
  }
  set.sprites.resize(VRAM_SPRITE_COUNT);
  for (uint32_t id = 0; id < VRAM_SPRITE_COUNT; ++id) {
    const uint8_t* r = inf + size_t(id) * VRAM_RECORD_SIZE;
    VRAM_SPRITE& s = set.sprites[id];
    s.page = le::u16(r);
    s.fontKind = r[2];
    s.width = le::i16(r + 8);
    s.height = le::i16(r + 10);
    s.flags = le::u32(r + 20);
    s.uMin = le::f32(r + 24);
    // Flips v to run from the top: a stored 0.75 becomes 0.25.
    s.vMin = 1.0f - le::f32(r + 28);
    s.uMax = le::f32(r + 32);
    s.vMax = 1.0f - le::f32(r + 36);
    // The record keeps its place so that ids still index the vector, but its page and name index
    // go unchecked.
    if (s.width == 0 && s.height == 0) continue;  // not available: never drawn
    std::string why;
    if ((s.flags & 0xFFF) >= nameCount) why = refuse("sprite %u names entry %u past the name table", id, s.flags & 0xFFF);
    else if (s.page >= set.pageCount) why = refuse("sprite %u lies on page %u, past the page count", id, s.page);
    else if (s.width < 0 || s.height < 0) why = refuse("sprite %u has a negative size", id);
    else if (!inUnit(s.uMin) || !inUnit(s.uMax) || !inUnit(s.vMin) || !inUnit(s.vMax))
      why = refuse("sprite %u has a rectangle outside its page", id);
    if (!why.empty()) {
      // One bad record refuses the whole set.
      set.error = why;
      set.sprites.clear();
      set.names.clear();
      return set;
    }
  }
  return set;
}

namespace {
// Reads a whole file through the file layer; empty when it is missing.
std::vector<uint8_t> readWhole(const std::string& name, bool& present) {
  std::vector<uint8_t> bytes;
  present = plat_file_exists(name.c_str()) != 0;
  if (!present) return bytes;
  PCFILE* f = plat_file_open(name.c_str(), PLAT_FILE_READ);
  if (!f) return bytes;
  const uint32_t size = pcfile_size(f);
  if (size == 0) {
    plat_file_close(f);
    return bytes;
  }
  bytes.resize(size);
  const uint32_t got = plat_file_read(bytes.data(), size, f);
  plat_file_close(f);
  // A short read leaves only the bytes that really arrived, so the parser's length checks stay
  // true.
  bytes.resize(got);
  return bytes;
}
}  // namespace

void vramtexLoad(const char* baseName) {
  // Unloading first means a failed load leaves no set, not the previous one.
  vramtexUnload();
  const std::string base = std::string(baseName ? baseName : "") + "_0";
  bool infPresent = false, tpsPresent = false;
  const std::vector<uint8_t> inf = readWhole(base + ".INF", infPresent);
  const std::vector<uint8_t> tps = readWhole(base + ".TPS", tpsPresent);
  if (!infPresent || !tpsPresent || !plat_file_exists((base + ".xpr").c_str())) {
    // A run without the game's data starts all the same, drawing no sprites.
    d3d_log_printf("  Sprite textures \"%s\" not found: no sprites are drawn.\r\n", base.c_str());
    return;
  }
  VRAM_SET set = vramtexParse(inf.data(), inf.size(), uint32_t(tps.size()));
  if (!set.error.empty()) {
    d3d_log_printf("  Sprite textures \"%s\" refused: %s. No sprites are drawn.\r\n", base.c_str(), set.error.c_str());
    std::fprintf(stderr, "Sprite textures \"%s\" refused: %s\n", base.c_str(), set.error.c_str());
    return;
  }
  gSet = std::move(set);
  gSpritePalette.load_resource("vram_textures", (base + ".xpr").c_str());
  gPaletteLoaded = true;
  gLoaded = true;
}

void vramtexUnload() {
  if (gPaletteLoaded) gSpritePalette.release_resource();
  gPaletteLoaded = false;
  gLoaded = false;
  gSet = VRAM_SET{};
}

bool vramtexLoaded() { return gLoaded; }

const VRAM_SPRITE* vramtexGetSprite(int32_t id) {
  if (!gLoaded || id < 0 || uint32_t(id) >= gSet.sprites.size()) return nullptr;
  const VRAM_SPRITE* s = &gSet.sprites[size_t(id)];
  // A failed check also yields null, so callers must handle it.
  if (!ASSERT(s->width != 0 || s->height != 0, "TGA not available")) return nullptr;
  return s;
}

const VRAM_SPRITE* vramtexPeekSprite(int32_t id) {
  if (!gLoaded || id < 0 || uint32_t(id) >= gSet.sprites.size()) return nullptr;
  return &gSet.sprites[size_t(id)];
}

uint32_t vramtexPageCount() { return gLoaded ? gSet.pageCount : 0; }

IDirect3DTexture8* vramtexGetPageTexture(uint32_t page) {
  const CXBPackedResource& r = gSpritePalette.resource;
  // The limit is the number of textures loaded, not the page count of the index.
  if (!gLoaded || !r.textures || page >= r.textureCount) return nullptr;
  return r.textures[page];
}

uint16_t vramtexFindByName(const char* name) {
  if (!gLoaded || !name) return VRAM_NOT_FOUND;
  for (uint32_t id = 0; id < gSet.sprites.size(); ++id) {
    const uint32_t n = gSet.sprites[id].flags & 0xFFF;
    // The bound on n matters because sprites of zero size skipped the name check in vramtexParse.
    if (n < gSet.names.size() && strcasecmp(gSet.names[n].c_str(), name) == 0) return uint16_t(id);
  }
  return VRAM_NOT_FOUND;
}

void vramtexUseSet(VRAM_SET set) {
  vramtexUnload();
  // A refused set leaves nothing loaded, as the old one is already gone.
  if (!set.error.empty()) return;
  gSet = std::move(set);
  gLoaded = true;
}
