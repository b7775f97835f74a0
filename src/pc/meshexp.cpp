// The model exporter: models of the loaded bundles written out as relocatable images, texture
// records and text dumps (the layouts are described in meshexp.h).
#include "pc/meshexp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/plat.h"
#include "host/d3d8.h"
#include "host/le.h"
#include "host/win32.h"
#include "pc/pcrendlog.h"
#include "pc/pcresource.h"
#include "render/all.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/neighbours.h"
#include "render/xbresource.h"

namespace {

// ---- the export buffer ----------------------------------------------------------------------

// One block per file written; bufAlloc hands out consecutive zeroed pieces of it, 4-aligned.
struct ExportBuffer {
  // Null except while an ExportBlock is alive, which is the state bufAlloc checks before handing
  // out a piece.
  uint8_t* base = nullptr;
  // End of the last piece handed out. The next piece starts here after rounding up, and the
  // writers save exactly this many bytes.
  uint32_t used = 0;
};
// Shared by all the rebase functions, which pass around and store offsets from base rather than
// pointers. That is what makes the written image relocatable.
ExportBuffer gExport;

// Owns the block for the writing of one file.
struct ExportBlock {
  // False when the allocation failed. The writers test it before their first bufAlloc.
  bool ok = false;
  ExportBlock() {
    gExport.base = static_cast<uint8_t*>(std::malloc(MESHEXP_BUFFER_BYTES));
    gExport.used = 0;
    ok = gExport.base != nullptr;
  }
  // Runs on every way out of a writer, so an early return neither leaks the block nor leaves a
  // stale base behind.
  ~ExportBlock() {
    std::free(gExport.base);
    gExport = ExportBuffer{};
  }
  // A copy would free the same global block a second time.
  ExportBlock(const ExportBlock&) = delete;
  ExportBlock& operator=(const ExportBlock&) = delete;
};

// Returns the piece's offset, not its address. With used at 13 and 8 bytes asked for, the piece
// starts at 16 and used becomes 24. Because the piece is zeroed, a field that a writer leaves
// alone reads as 0, which stands for "none" in offset fields.
uint32_t bufAlloc(uint32_t bytes) {
  if (!ASSERT(gExport.base != nullptr, "bufAlloc(): Mesh export buffer not allocated!!!")) return 0;
  const uint32_t at = (gExport.used + 3u) & ~3u;
  // The sum is taken in 64 bits, so a huge request cannot wrap round and pass the limit.
  if (!ASSERT(uint64_t(at) + bytes <= MESHEXP_BUFFER_BYTES, "bufAlloc(): Mesh export buffer overflow!!!")) return 0;
  std::memset(gExport.base + at, 0, bytes);
  gExport.used = at + bytes;
  return at;
}
uint8_t* bufAt(uint32_t offset) { return gExport.base + offset; }
void put32(uint32_t offset, uint32_t v) { le::put32(bufAt(offset), v); }
void putf(uint32_t offset, float v) { le::putf(bufAt(offset), v); }

// A name into a 64-byte field, cut to 63 characters with the given message logged.
void putName(uint32_t offset, const char* name, const char* tooLong) {
  if (!name) name = "";
  size_t n = std::strlen(name);
  // The last byte of the field is kept for the terminator: a 70-character name is logged whole and
  // stored as its first 63 characters.
  if (n > MESHEXP_NAME_BYTES - 1) {
    d3d_log_printf(tooLong, name);
    n = MESHEXP_NAME_BYTES - 1;
  }
  std::memcpy(bufAt(offset), name, n);
  bufAt(offset)[n] = 0;
}

// ---- what the writers read of a model ----------------------------------------------------------

const char* slotText(const uint8_t* body, uint32_t size, uint32_t slot) {
  const char* text = nullptr;
  // A slot word of 0 means no text is set. That case, a null body and a slot that cannot be read
  // all give an empty string, so callers can print or measure the result without a null check.
  if (!body || le::u32(body + slot) == 0 || !chunkSlotText(body, size, slot, text)) return "";
  return text;
}
const char* materialResourceName(const MODEL* m) { return slotText(m->body, m->size, MODEL_OFF_RESOURCE_NAME); }
const char* geometryName(const LOD* lod) { return slotText(lod->base, lod->size, LOD_OFF_RESOURCE_NAME); }

uint32_t lodCount(const LOD* list) {
  uint32_t n = 0;
  for (const LOD* l = list; l; l = l->next) ++n;
  return n;
}

std::vector<const char*> materialNames(const LOD* lod) {
  std::vector<const char*> names;
  const uint32_t count = le::u32(lod->record + LOD_OFF_MATERIAL_COUNT);
  // A count above the limit is treated like no materials at all, and the caller then records 0
  // names.
  if (count == 0 || count > LOD_MAX_MATERIALS) return names;
  const uint32_t at = le::u32(lod->record + LOD_OFF_MATERIAL_NAMES);
  uint32_t list = 0;
  // Only the verdict on the whole table, four bytes per name, is used here. The loop below takes
  // its slots from the offset in the record.
  if (!chunkSlotOffset(lod->base, lod->size, LOD_OFF_MATERIAL_NAMES, uint64_t(count) * 4, list)) return names;
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    // An unreadable name still takes its place as an empty string, so the positions of the names
    // after it do not shift.
    names.push_back(chunkSlotText(lod->base, lod->size, at + 4 * i, name) ? name : "");
  }
  return names;
}

// One section with the vertices and indices read back from its buffers.
struct SectionData {
  float sphere[4] = {0, 0, 0, 0};
  // Worked out from the copied positions, not read from the section, so the box stays all zero
  // when no vertices are copied.
  float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
  uint32_t boneIndex = 0, bonePalette = 0, renderLayer = 0, renderType = 0;
  // Starts as the section's own value; a run-time link whose id is not -1 replaces it.
  int32_t shaderType = -1;
  uint32_t shaderDesc[2] = {0, 0};
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  uint32_t primType = 0, primCount = 0, drawFlags = 0, flags = 0, texPairs = 0;
  std::vector<uint8_t> vertices;  // MESHEXP_VERTEX_SIZE each
  std::vector<uint16_t> indices;
  // Set only at the end of a successful copy. While one is false, rebaseSections leaves the
  // matching offset in the record at 0.
  bool haveVertices = false, haveIndices = false;
};

// The section's vertex range from its device buffer, into the 44-byte export layout.
void copyVertsToHdr(const MeshVertexBuffer* vb, SectionData& d) {
  // The top bit is dropped, so only the element bits take part in the tests below.
  const uint32_t format = vb->format & 0x7FFFFFFFu;
  // Skinned vertices are refused. Such a section is still exported with its ranges and counts, but
  // without vertex data.
  if (!ASSERT(vb->skinWord == 0 && !(format & VIS_BONES), "copyVertsToHdr() called for skinned verts!")) return;
  const uint32_t pairs = vis_tex_count(format);
  // The export vertex has room for two pairs: 12 bytes of position, 12 of normal and 4 of colour
  // make 28, and two pairs of 8 fill it up to 44.
  if (!ASSERT(pairs <= 2, "Greater than 2 texture coordinates per vertex!")) return;
  d.texPairs = pairs;
  // The range comes from the section and the size from the buffer, so they are compared before
  // anything is read. The 64-bit sum keeps a large start from wrapping.
  if (!ASSERT(uint64_t(d.firstVertex) + d.vertexCount <= vb->vertexCount, "Draw list size doesn't match!")) return;
  // The device layout: position, normal, colour, the pairs, the four further words.
  const uint32_t need = ((format & VIS_XYZ) ? 12 : 0) + ((format & VIS_NORMAL) ? 12 : 0) +
                        ((format & VIS_DIFFUSE) ? 4 : 0) + 8 * pairs + ((format & VIS_EXTRA) ? 16 : 0);
  uint8_t* bits = nullptr;
  // A stride smaller than the elements the format names would make the copies below run into the
  // next vertex. Position, normal, colour and two pairs need 44 bytes, or 60 with the four further
  // words.
  if (!vb->buffer || vb->vertexSize < need ||
      d3d_vertex_buffer_lock(vb->buffer, 0, 0, &bits, D3DLOCK_READONLY) < 0 || !bits) {
    d3d_log_printf("Error locking vertex buffer during model dump!\r\n");
    return;
  }
  // The zero fill supplies whatever the format lacks: a missing normal or second pair reads as 0.
  d.vertices.assign(size_t(d.vertexCount) * MESHEXP_VERTEX_SIZE, 0);
  for (uint32_t i = 0; i < d.vertexCount; ++i) {
    const uint8_t* s = bits + size_t(d.firstVertex + i) * vb->vertexSize;
    uint8_t* o = d.vertices.data() + size_t(i) * MESHEXP_VERTEX_SIZE;
    // Source offset, moved on only past elements that are present, while the target offsets are
    // fixed. Without a normal, the colour is read from source byte 12 but still lands at byte 24.
    uint32_t at = 0;
    if (format & VIS_XYZ) std::memcpy(o, s + at, 12), at += 12;
    if (format & VIS_NORMAL) std::memcpy(o + 12, s + at, 12), at += 12;
    if (format & VIS_DIFFUSE) std::memcpy(o + 24, s + at, 4), at += 4;
    else le::put32(o + 24, 0xFFFFFFFFu);
    // With no pairs this copies nothing. The four further words that may follow in the source are
    // not exported.
    std::memcpy(o + 28, s + at, 8 * pairs);
    // The first vertex seeds both corners; starting from the zeros would wrongly pull the origin
    // into the box.
    for (int k = 0; k < 3; ++k) {
      const float v = le::f32(o + 4 * k);
      if (i == 0 || v < d.boxMin[k]) d.boxMin[k] = v;
      if (i == 0 || v > d.boxMax[k]) d.boxMax[k] = v;
    }
  }
  // The lock has to last until here, since the loop reads straight from the device buffer.
  d3d_vertex_buffer_unlock(vb->buffer);
  d.haveVertices = true;
}

void copyIndices(const MeshIndexBuffer* ib, SectionData& d) {
  // The index count was derived from the primitive type and count, so this also catches a section
  // whose primitives need more indices than the buffer holds.
  if (!ASSERT(uint64_t(d.firstIndex) + d.indexCount <= ib->indexCount, "Draw list size doesn't match!")) return;
  uint8_t* bits = nullptr;
  if (!ib->buffer || d3d_index_buffer_lock(ib->buffer, 0, 0, &bits, D3DLOCK_READONLY) < 0 || !bits) {
    d3d_log_printf("Error locking index buffer during model dump!\r\n");
    return;
  }
  d.indices.resize(d.indexCount);
  // Values are taken as they stand; nothing is subtracted for the section's first vertex.
  for (uint32_t i = 0; i < d.indexCount; ++i) d.indices[i] = le::u16(bits + 2 * size_t(d.firstIndex + i));
  d3d_index_buffer_unlock(ib->buffer);
  d.haveIndices = true;
}

// The sections of one of the two arrays (0 opaque, 1 transparent) of a level of detail.
std::vector<SectionData> sectionsOf(const LOD* lod, uint32_t k) {
  std::vector<SectionData> out;
  // The two counts lie 2 bytes apart and the two array offsets 4 bytes apart, so k selects both
  // the count and the offset of the same array.
  const uint32_t count = le::u16(lod->record + LOD_OFF_OPAQUE_COUNT + 2 * k);
  if (count == 0) return out;
  const uint32_t at = le::u32(lod->record + LOD_OFF_OPAQUE + 4 * k);
  // The whole array must lie inside the body before any record is read; otherwise the level is
  // treated as having no sections of this kind.
  if (!ASSERT(uint64_t(at) + uint64_t(count) * PRIM_SECTION_SIZE <= lod->size,
              "Level-of-detail sections not inside its body"))
    return out;
  // The run-time links run parallel to the section records: link i belongs to section i and holds
  // the buffers its geometry is read back from.
  const std::vector<SECTION_LINK>& links = k == 0 ? lod->sections->opaque : lod->sections->transparent;
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* s = lod->base + at + i * PRIM_SECTION_SIZE;
    SectionData& d = out[i];
    for (int c = 0; c < 4; ++c) d.sphere[c] = le::f32(s + 4 * c);
    d.boneIndex = le::u32(s + PRIM_SECTION_OFF_BONE_INDEX);
    d.flags = le::u16(s + PRIM_SECTION_OFF_FLAGS);
    // For example, flags of 0x20 give layer 1, 0x40 gives 2 and both together give 3.
    d.renderLayer = (d.flags >> 5) & 3;  // the layer bits 0x20 and 0x40
    d.renderType = s[PRIM_SECTION_OFF_TYPE_CODE];
    d.shaderType = int32_t(le::u32(s + PRIM_SECTION_OFF_SHADER_ID));
    d.shaderDesc[0] = le::u32(s + PRIM_SECTION_OFF_SHADER_DESC);
    d.shaderDesc[1] = le::u32(s + PRIM_SECTION_OFF_SHADER_DESC + 4);
    d.firstVertex = le::u32(s + PRIM_SECTION_OFF_START_VERTEX);
    d.vertexCount = le::u32(s + PRIM_SECTION_OFF_VERTEX_COUNT);
    d.firstIndex = le::u32(s + PRIM_SECTION_OFF_START_INDEX);
    d.bonePalette = le::u32(s + PRIM_SECTION_OFF_BONE_PALETTE);
    d.primType = le::u32(s + PRIM_SECTION_OFF_PRIM_TYPE);
    d.primCount = le::u32(s + PRIM_SECTION_OFF_PRIM_COUNT);
    d.drawFlags = le::u32(s + PRIM_SECTION_OFF_DRAW_FLAGS);
    // The section stores no index count, so it is derived here, and it must be set before
    // copyIndices uses it below.
    d.indexCount = MESHEXP_IndexCount(d.primType, d.primCount);
    // A section beyond the end of the links keeps the fields read above but gets no vertices or
    // indices.
    if (i < links.size()) {
      const SECTION_LINK& link = links[i];
      if (link.shaderId != -1) d.shaderType = link.shaderId;
      // Both copies take their ranges from d, so they must come after the fields above are filled
      // in.
      if (link.vertexStream) copyVertsToHdr(link.vertexStream, d);
      if (link.indexBuffer) copyIndices(link.indexBuffer, d);
    }
  }
  return out;
}

// ---- the model image ----------------------------------------------------------------------

uint32_t rebaseSection(const SectionData& d) {
  namespace o = meshexp_off;
  // Writes the fixed-size record only. Its vertex and index offsets stay 0 until rebaseSections
  // fills them in.
  const uint32_t at = bufAlloc(MESHEXP_SECTION_SIZE);
  for (int c = 0; c < 4; ++c) putf(at + o::SEC_SPHERE + 4 * c, d.sphere[c]);
  for (int c = 0; c < 3; ++c) putf(at + o::SEC_MIN + 4 * c, d.boxMin[c]), putf(at + o::SEC_MAX + 4 * c, d.boxMax[c]);
  put32(at + o::SEC_BONE_INDEX, d.boneIndex);
  put32(at + o::SEC_BONE_PALETTE, d.bonePalette);
  put32(at + o::SEC_RENDER_LAYER, d.renderLayer);
  put32(at + o::SEC_RENDER_TYPE, d.renderType);
  // A shader type of -1 is stored as 0xFFFFFFFF.
  put32(at + o::SEC_SHADER_TYPE, uint32_t(d.shaderType));
  put32(at + o::SEC_SHADER_DESC, d.shaderDesc[0]);
  put32(at + o::SEC_SHADER_DESC + 4, d.shaderDesc[1]);
  put32(at + o::SEC_FIRST_VERTEX, d.firstVertex);
  put32(at + o::SEC_VERTEX_COUNT, d.vertexCount);
  put32(at + o::SEC_FIRST_INDEX, d.firstIndex);
  put32(at + o::SEC_INDEX_COUNT, d.indexCount);
  put32(at + o::SEC_PRIM_TYPE, d.primType);
  put32(at + o::SEC_PRIM_COUNT, d.primCount);
  put32(at + o::SEC_DRAW_FLAGS, d.drawFlags);
  put32(at + o::SEC_FLAGS, d.flags);
  put32(at + o::SEC_TEX_PAIRS, d.texPairs);
  return at;
}

// The section records of one array, laid out together, then each one's vertices and indices.
uint32_t rebaseSections(const std::vector<SectionData>& list) {
  if (list.empty()) return 0;
  std::vector<uint32_t> records;
  // All records are allocated before any geometry, so that they follow one another. The level
  // stores just the first offset and a count, and a reader has to step from record to record.
  for (const SectionData& d : list) records.push_back(rebaseSection(d));
  for (size_t i = 0; i < list.size(); ++i) {
    const SectionData& d = list[i];
    if (d.haveVertices && !d.vertices.empty()) {
      const uint32_t v = bufAlloc(uint32_t(d.vertices.size()));
      std::memcpy(bufAt(v), d.vertices.data(), d.vertices.size());
      // The record was written in the first pass; its offset is patched now that the place of the
      // vertices is known.
      put32(records[i] + meshexp_off::SEC_VERTICES, v);
    }
    if (d.haveIndices && !d.indices.empty()) {
      const uint32_t n = uint32_t(d.indices.size());
      // Rounded up to whole words: three indices take 6 bytes and get 8, the last two staying
      // zero.
      const uint32_t x = bufAlloc((n * 2 + 3) & ~3u);
      for (uint32_t k = 0; k < n; ++k) le::put16(bufAt(x + 2 * k), d.indices[k]);
      put32(records[i] + meshexp_off::SEC_INDICES, x);
    }
  }
  return records.front();
}

uint32_t rebaseLod(const LOD* lod) {
  namespace o = meshexp_off;
  if (!ASSERT(lod != nullptr, "rebaseLod(): LOD pointer is NULL!")) return 0;
  // The record is allocated before the things it refers to, and each offset is filled in once its
  // target has been written.
  const uint32_t at = bufAlloc(MESHEXP_LOD_SIZE);
  putf(at + o::LOD_DISTANCE, le::f32(lod->record));
  putName(at + o::LOD_GEOMETRY, geometryName(lod), "Geometry Resource Name Too Long: %s\r\n");
  const std::vector<SectionData> opaque = sectionsOf(lod, 0), transparent = sectionsOf(lod, 1);
  // Counts are taken from the lists really read, so an array that failed its range check is
  // written as 0 sections, in step with its offset of 0.
  le::put16(bufAt(at + o::LOD_SECTION_COUNT), uint16_t(opaque.size()));
  le::put16(bufAt(at + o::LOD_TRANSPARENT_COUNT), uint16_t(transparent.size()));
  const std::vector<const char*> names = materialNames(lod);
  put32(at + o::LOD_MATERIAL_COUNT, uint32_t(names.size()));
  if (!names.empty()) {
    // A table of offsets comes first and the strings after it: three names make a 12-byte table
    // followed by three separate texts.
    const uint32_t list = bufAlloc(uint32_t(names.size()) * 4);
    put32(at + o::LOD_MATERIALS, list);
    for (size_t i = 0; i < names.size(); ++i) {
      const uint32_t n = uint32_t(std::strlen(names[i]));
      // The extra byte is already zero and ends the string, so just the characters are copied.
      const uint32_t text = bufAlloc(n + 1);
      std::memcpy(bufAt(text), names[i], n);
      put32(list + 4 * uint32_t(i), text);
    }
  }
  put32(at + o::LOD_SECTIONS, rebaseSections(opaque));
  put32(at + o::LOD_TRANSPARENT, rebaseSections(transparent));
  return at;
}

// The list of LOD records of a level-of-detail chain; 0 for an empty chain.
uint32_t rebaseLodList(const LOD* list) {
  const uint32_t count = lodCount(list);
  if (count == 0) return 0;
  // The table is reserved before the loop because rebaseLod allocates from the same buffer; its
  // entries would otherwise be scattered between the records.
  const uint32_t at = bufAlloc(count * 4);
  uint32_t i = 0;
  for (const LOD* l = list; l; l = l->next) put32(at + 4 * i++, rebaseLod(l));
  return at;
}

uint32_t rebaseModel(const MODEL* m) {
  namespace o = meshexp_off;
  if (!ASSERT(m != nullptr, "rebaseModel(): model pointer is NULL!")) return 0;
  const uint32_t at = bufAlloc(MESHEXP_MODEL_SIZE);
  putName(at + o::MODEL_NAME, m->name, "Model Name Too Long: %s\r\n");
  putName(at + o::MODEL_MATERIAL, materialResourceName(m), "Model Material Resource Name Too Long: %s\r\n");
  // Bone and texture counts take one byte each at the start of their fields.
  bufAt(at + o::MODEL_BONES)[0] = uint8_t(m->boneCount());
  bufAt(at + o::MODEL_TEXTURES)[0] = m->body ? m->body[MODEL_OFF_TEXTURES_NEEDED] : 0;
  put32(at + o::MODEL_LOD_COUNT, lodCount(m->lods));
  put32(at + o::MODEL_SHADOW_COUNT, lodCount(m->shadow));
  put32(at + o::MODEL_FLAGS, m->flags);
  put32(at + o::MODEL_LODS, rebaseLodList(m->lods));
  put32(at + o::MODEL_SHADOWS, rebaseLodList(m->shadow));
  // The linked model becomes a complete model record of its own in the same image, reached by this
  // offset; 0 means there is none.
  if (m->linked) put32(at + o::MODEL_SUB_MODEL, rebaseModel(m->linked));
  return at;
}

// ---- files ------------------------------------------------------------------------------------

// True when the file at path begins with magic and a version above keepAbove.
bool newerThere(const std::string& path, uint32_t magic, uint32_t keepAbove) {
  FILE* f = std::fopen(host_map_path(path.c_str()).c_str(), "rb");
  if (!f) return false;
  uint8_t head[8] = {};
  // A file too short to hold magic and version does not count as newer, so it gets overwritten, as
  // does one with a different magic.
  const bool whole = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  return whole && le::u32(head) == magic && le::u32(head + 4) > keepAbove;
}

bool writeBytes(const std::string& path, const uint8_t* bytes, size_t size) {
  // The string is built with an explicit size, since the image contains zero bytes that would
  // otherwise end it early.
  if (ini_save_file(host_map_path(path.c_str()), std::string(reinterpret_cast<const char*>(bytes), size))) return true;
  d3d_log_printf("Unable to write %s\r\n", path.c_str());
  return false;
}

// ---- the dump -------------------------------------------------------------------------------

void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a 600-character line is appended
  // as the 511 characters that fit. A negative result, an encoding error, adds nothing.
  if (n > 0) out.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

void dumpSection(std::string& out, const SectionData& d) {
  add(out, "    sphere: (%f,%f,%f) %f\r\n", d.sphere[0], d.sphere[1], d.sphere[2], d.sphere[3]);
  add(out, "    minBB: (%f,%f,%f)\r\n", d.boxMin[0], d.boxMin[1], d.boxMin[2]);
  add(out, "    maxBB: (%f,%f,%f)\r\n", d.boxMax[0], d.boxMax[1], d.boxMax[2]);
  add(out, "    boneIndex: %u\r\n", d.boneIndex);
  add(out, "    bonePalette: %u\r\n", d.bonePalette);
  add(out, "    renderLayer: %u\r\n", d.renderLayer);
  add(out, "    renderType: %u\r\n", d.renderType);
  // Printed unsigned, so a type of -1 appears as 4294967295.
  add(out, "    shader_type: %u\r\n", uint32_t(d.shaderType));
  add(out, "    shader_bitfield_desc: %08X\r\n", d.shaderDesc[0]);
  add(out, "    first_vertex: %u\r\n", d.firstVertex);
  add(out, "    num_verts: %u\r\n", d.vertexCount);
  add(out, "    first_index: %u\r\n", d.firstIndex);
  add(out, "    num_indices: %u\r\n", d.indexCount);
  add(out, "    prim_type: %u\r\n", d.primType);
  add(out, "    prim_count: %u\r\n", d.primCount);
  add(out, "    draw_flags: %08X\r\n", d.drawFlags);
  add(out, "    section_flags: %04X\r\n", d.flags);
  // Counted from the vertices actually copied, not from num_verts: a skinned section can report
  // 100 vertices and list none.
  const uint32_t verts = uint32_t(d.vertices.size() / MESHEXP_VERTEX_SIZE);
  for (uint32_t i = 0; i < verts; ++i) {
    const uint8_t* v = d.vertices.data() + size_t(i) * MESHEXP_VERTEX_SIZE;
    add(out, "      vert[%u]: ", i);
    add(out, " (%f,%f,%f)", double(le::f32(v)), double(le::f32(v + 4)), double(le::f32(v + 8)));
    add(out, ", (%f,%f,%f)", double(le::f32(v + 12)), double(le::f32(v + 16)), double(le::f32(v + 20)));
    add(out, ", %08X", le::u32(v + 24));
    // Pair p starts at byte 28 + 8 * p, so the second pair is read from bytes 36 and 40.
    for (uint32_t p = 0; p < d.texPairs; ++p)
      add(out, ", (%f,%f)", double(le::f32(v + 28 + 8 * p)), double(le::f32(v + 32 + 8 * p)));
    out += "\r\n";
  }
  for (uint32_t i = 0; i < d.indices.size(); ++i) add(out, "      index[%u]: %u\r\n", i, uint32_t(d.indices[i]));
}

void dumpLod(std::string& out, const LOD* lod) {
  // The sections are read back from the device buffers again, independently of the image, so the
  // dump needs no ExportBlock.
  const std::vector<SectionData> opaque = sectionsOf(lod, 0), transparent = sectionsOf(lod, 1);
  const std::vector<const char*> names = materialNames(lod);
  add(out, "    distance: %f\r\n", double(le::f32(lod->record)));
  add(out, "    geom_resource_name: %s\r\n", geometryName(lod));
  add(out, "    num_sections: %u\r\n", uint32_t(opaque.size()));
  add(out, "    num_sections_transparent: %u\r\n", uint32_t(transparent.size()));
  add(out, "    num_material_names: %u\r\n", uint32_t(names.size()));
  for (uint32_t i = 0; i < names.size(); ++i) add(out, "      material_name[%u]: %s\r\n", i, names[i]);
  for (uint32_t i = 0; i < opaque.size(); ++i) {
    add(out, "    --- Section %u ---\r\n", i);
    dumpSection(out, opaque[i]);
  }
  for (uint32_t i = 0; i < transparent.size(); ++i) {
    add(out, "    --- Transparent Section %u ---\r\n", i);
    dumpSection(out, transparent[i]);
  }
}

// depth is 0 for the model asked for and grows by one per linked model. The recursion stops at 64,
// so even a chain that loops back on itself ends, after at most 65 dumps.
void dumpModel(std::string& out, const MODEL* m, uint32_t depth) {
  add(out, "Dumping Model: %s\r\n", m->name);
  add(out, "  material_resource_name: %s\r\n", materialResourceName(m));
  add(out, "  num_bones: %u\r\n", m->boneCount());
  add(out, "  num_textures: %u\r\n", m->body ? uint32_t(m->body[MODEL_OFF_TEXTURES_NEEDED]) : 0u);
  add(out, "  num_lods: %u\r\n", lodCount(m->lods));
  add(out, "  num_shadow_lods: %u\r\n", lodCount(m->shadow));
  uint32_t i = 0;
  for (const LOD* l = m->lods; l; l = l->next) {
    add(out, "  --- LOD %u ---\r\n", i++);
    dumpLod(out, l);
  }
  i = 0;
  for (const LOD* l = m->shadow; l; l = l->next) {
    add(out, "  --- SHADOW %u ---\r\n", i++);
    dumpLod(out, l);
  }
  add(out, "  sub_model = %s\r\n", m->linked ? m->linked->name : "NULL");
  out += "\r\n";
  // The linked model is in no registry list of its own: its dump follows its owner's.
  if (m->linked && depth < 64) dumpModel(out, m->linked, depth + 1);
}

}  // namespace

uint32_t MESHEXP_IndexCount(uint32_t primType, uint32_t primCount) {
  // Without this, a strip or fan of no primitives would be given 1 or 2 indices.
  if (primCount == 0) return 0;
  // Lists use separate indices for each primitive, while strips and fans share them: 10 triangles
  // need 30 indices as a list but 12 as a strip.
  switch (primType) {
    case 1: return primCount;          // points
    case 2: return primCount * 2;      // line list
    case 3: return primCount + 1;      // line strip
    case 4: return primCount * 3;      // triangle list
    case 5: case 6: return primCount + 2;  // triangle strip and fan
    // An unknown type gives 0, so the section is exported without indices.
    default: return 0;
  }
}

std::string MESHEXP_OutputFolder() {
  char here[1024];
  GetCurrentDirectory(sizeof here, here);
  std::string folder = here;
  // A drive root already ends in a backslash, so none is added there.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  folder += "vyx_models\\";
  // The result is ignored because the call also fails when the folder exists, which is normal
  // after the first export.
  CreateDirectory(folder.c_str(), nullptr);
  return folder;
}

std::string MESHEXP_OutputPath(const char* modelName, const char* suffix) {
  // A model's name comes from its bundle: separators in it would place the file outside the
  // output folder, so they become underscores.
  std::string name = modelName ? modelName : "";
  // For example, "a/b:c" becomes "a_b_c".
  for (char& c : name)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  // An empty name would leave a file called by its suffix alone, and the dot names have a special
  // meaning in paths; ".." becomes "_..".
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return MESHEXP_OutputFolder() + name + suffix;
}

bool MESHEXP_WriteModelImage(MODEL* model) {
  if (!model) return false;
  const std::string path = MESHEXP_OutputPath(model->name, ".exp");
  // Asked before the block is allocated. False is therefore returned both for a newer file that is
  // kept and for a failure.
  if (newerThere(path, MESHEXP_IMAGE_MAGIC, MESHEXP_IMAGE_KEEP_ABOVE)) return false;
  ExportBlock block;
  if (!block.ok) {
    d3d_log_printf("Unable to allocated mesh export buffer!\r\n");
    return false;
  }
  // The header must be the first piece. It takes offset 0, which leaves 0 free to mean "none" in
  // the offsets stored later.
  const uint32_t head = bufAlloc(8);
  put32(head, MESHEXP_IMAGE_MAGIC);
  put32(head + 4, MESHEXP_IMAGE_VERSION);
  // The returned offset is not stored: the model record directly follows the 8-byte header, so it
  // is found at offset 8.
  rebaseModel(model);
  return writeBytes(path, gExport.base, gExport.used);
}

bool MESHEXP_WriteTextureExport(MODEL* model) {
  if (!model) return false;
  const std::string path = MESHEXP_OutputPath(model->name, ".hdr");
  if (newerThere(path, MESHEXP_HDR_MAGIC, MESHEXP_HDR_KEEP_ABOVE)) return false;
  ExportBlock block;
  if (!block.ok) {
    d3d_log_printf("ERROR!  Out of memory allocating HDR export buffer!\r\n");
    return false;
  }
  const CXBPackedResource* set = model->resource;
  // A model without textures still gets a file, holding the header and a count of 0.
  const uint32_t count = set && set->textures ? set->textureCount : 0;
  if (!ASSERT(count <= MESHEXP_HDR_MAX_TEXTURES, "HdrExportInfo[] overflow!")) return false;
  const uint32_t head = bufAlloc(MESHEXP_HDR_HEADER_SIZE);
  // One run of records for all textures, reserved before any pixels so that record i can be found
  // from the stored record size.
  const uint32_t records = bufAlloc(count * MESHEXP_HDR_RECORD_SIZE);
  put32(head, MESHEXP_HDR_MAGIC);
  put32(head + 4, MESHEXP_HDR_VERSION);
  put32(head + 8, count);
  put32(head + 12, MESHEXP_HDR_RECORD_SIZE);
  put32(head + 16, records);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t r = records + i * MESHEXP_HDR_RECORD_SIZE;
    // Written before anything can fail, so a missing or unreadable texture keeps its numbered
    // record, with the fields not reached left at 0.
    put32(r, i);
    IDirect3DTexture8* texture = set->textures[i];
    if (!texture) continue;
    D3DSURFACE_DESC desc{};
    if (texture->GetLevelDesc(0, &desc) < 0) continue;
    put32(r + 4, desc.Width);
    put32(r + 8, desc.Height);
    put32(r + 12, uint32_t(desc.Format));
    // The number of levels is recorded, but only the pixels of level 0 are exported.
    put32(r + 16, texture->GetLevelCount());
    IDirect3DSurface8* surface = nullptr;
    // The surface returned here carries a reference of its own, so each path from a successful
    // call must release it.
    HRESULT hr = texture->GetSurfaceLevel(0, &surface);
    if (hr < 0 || !surface) {
      d3d_log_printf("Error Getting Texture Surface: %s\r\n", d3d_result_text(hr < 0 ? hr : D3DERR_INVALIDCALL));
      continue;
    }
    D3DLOCKED_RECT locked{};
    hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (hr < 0 || !locked.pBits) {
      d3d_log_printf("Error Locking Texture Surface: %s\r\n", d3d_result_text(hr < 0 ? hr : D3DERR_INVALIDCALL));
      surface->Release();
      continue;
    }
    const uint64_t bytes = pcresource_level_bytes(uint32_t(desc.Format), desc.Width, desc.Height);
    const bool blocks = pcresource_is_dxt(uint32_t(desc.Format));
    // Block-compressed formats store one row per four lines of pixels, rounded up: a height of 10
    // gives 3 rows.
    const uint32_t rows = blocks ? (desc.Height + 3) / 4 : desc.Height;
    const uint32_t rowBytes = rows ? uint32_t(bytes / rows) : 0;
    // A row longer than the pitch would read into the next one. When a test fails, the record
    // keeps its size and format, but its data offset and byte count stay 0.
    if (bytes && rowBytes <= uint32_t(locked.Pitch) && bytes <= MESHEXP_BUFFER_BYTES) {
      const uint32_t data = bufAlloc(uint32_t(bytes));
      // Copied row by row because the pitch may include padding; in the file the rows are packed
      // at rowBytes each. A level of 2048 bytes in 16 rows has rows of 128 bytes.
      for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(bufAt(data + y * rowBytes), static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    rowBytes);
      put32(r + 20, rowBytes);
      put32(r + 24, data);
      put32(r + 28, uint32_t(bytes));
    }
    surface->UnlockRect();
    surface->Release();
  }
  // Everything behind the records, that is the pixel data with its alignment gaps. It can only be
  // known after the loop.
  put32(head + 20, gExport.used - (records + count * MESHEXP_HDR_RECORD_SIZE));
  return writeBytes(path, gExport.base, gExport.used);
}

bool MESHEXP_WriteDump(MODEL* model) {
  if (!model) return false;
  std::string out;
  dumpModel(out, model, 0);
  // Unlike the other two outputs, the dump carries no version and replaces an existing file each
  // time.
  return writeBytes(MESHEXP_OutputPath(model->name, "_dump.txt"), reinterpret_cast<const uint8_t*>(out.data()),
                    out.size());
}

void MESHEXP_ExportModel(MODEL* model) {
  if (!model) return;
  d3d_log_printf("Exporting Model: %s\r\n", model->name);
  // The three results are ignored, so a file that is skipped or fails does not hold back the
  // others.
  MESHEXP_WriteModelImage(model);
  MESHEXP_WriteTextureExport(model);
  MESHEXP_WriteDump(model);
}

void MESHEXP_ExportBundle(const char* fileName) {
  char path[300];
  std::snprintf(path, sizeof path, "data\\%s", fileName);
  allLoad(path, 0, 0);
  // The list can also hold models of other bins; these are passed over.
  for (MODEL* m = gModelHead; m; m = m->next)
    if (m->bin == 0) MESHEXP_ExportModel(m);
  // Comes after the walk, which still reads the models and their next links.
  allUnloadBin(0);
}

void MESHEXP_ExportAll() {
  d3d_log_printf("\r\n\r\n-------------- MESHEXP_ExportAll() ------------------\r\n\r\n");
  WIN32_FIND_DATA found{};
  if (HostFind* find = FindFirstFile("data\\*.all", &found)) {
    // FindFirstFile has already filled in the first match, so the body runs before FindNextFile is
    // asked. The name found has no folder, which MESHEXP_ExportBundle puts in front.
    do MESHEXP_ExportBundle(found.cFileName);
    while (FindNextFile(find, &found));
    FindClose(find);
  }
  d3d_log_printf("\r\n\r\n------------ End MESHEXP_ExportAll() ----------------\r\n\r\n");
}
