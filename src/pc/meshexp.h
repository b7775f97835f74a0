#pragma once
// The model exporter, a development tool: every model of the data folder's bundles written to
// "vyx_models\" under the working directory as a relocatable image (".exp"), its texture
// records (".hdr") and a readable text dump ("_dump.txt"). Nothing in the game's own flow calls
// it; tools/meshexp runs it.
//
// Model image: u32 magic, u32 version, then the records below in allocation order. Every
// pointer field holds an offset from the start of the file (0 for none); all values are
// little-endian; names are 64 bytes, zero-padded, always terminated.
//   model (MESHEXP_MODEL_SIZE): name[64], material resource name[64], u8 bone count, u8 texture
//     count, u16 0, u32 LOD count, u32 shadow-LOD count, u32 LOD list, u32 shadow-LOD list,
//     u32 linked sub-model (a model record of its own), u32 model flags.
//   LOD list: count u32 offsets of LOD records.
//   LOD (MESHEXP_LOD_SIZE): f32 distance, geometry resource name[64], u16 section count, u16
//     transparent section count, u32 sections, u32 transparent sections (each an array of
//     section records), u32 material-name count, u32 material names (count u32 offsets of
//     zero-terminated names).
//   section (MESHEXP_SECTION_SIZE): f32 sphere centre and radius, f32 box minimum[3] and
//     maximum[3] (of the vertices written), u32 bone index, bone palette, render layer, render
//     type, i32 shader type, u32 shader descriptor[2], u32 first vertex, vertex count, first
//     index, index count, primitive type, primitive count, draw flags, section flags, texture
//     pairs, u32 vertices, u32 indices.
//   vertices: MESHEXP_VERTEX_SIZE bytes each: position, normal, colour, two texture pairs
//     (pairs the section does not have are 0). Indices: u16 each, padded to 4 bytes.
//
// Texture records: a 40-byte header (u32 magic, u32 version, u32 texture count, u32 record
// size, u32 offset of the records, u32 bytes of texel data after them, 16 bytes 0), then one
// HdrExportInfo record (MESHEXP_HDR_RECORD_SIZE) per texture of the model's texture set: u32
// texture number, width, height, format, level count, row pitch, offset of its level-0 texels
// from the start of the file, their byte count; then the texels.
#include <cstdint>
#include <string>

struct MODEL;

constexpr uint32_t MESHEXP_IMAGE_MAGIC = 0x03464589u;
constexpr uint32_t MESHEXP_IMAGE_VERSION = 0x10003u;
constexpr uint32_t MESHEXP_IMAGE_KEEP_ABOVE = 0x10002u;  // an existing image newer than this stays
constexpr uint32_t MESHEXP_HDR_MAGIC = 0xFADEDB1Bu;
constexpr uint32_t MESHEXP_HDR_VERSION = 0x10001u;
constexpr uint32_t MESHEXP_HDR_KEEP_ABOVE = 0x10000u;
constexpr uint32_t MESHEXP_BUFFER_BYTES = 16777216u;
constexpr uint32_t MESHEXP_NAME_BYTES = 64;
constexpr uint32_t MESHEXP_MODEL_SIZE = 156;
constexpr uint32_t MESHEXP_LOD_SIZE = 88;
constexpr uint32_t MESHEXP_SECTION_SIZE = 112;
constexpr uint32_t MESHEXP_VERTEX_SIZE = 44;
constexpr uint32_t MESHEXP_HDR_HEADER_SIZE = 40;
constexpr uint32_t MESHEXP_HDR_RECORD_SIZE = 32;
constexpr uint32_t MESHEXP_HDR_MAX_TEXTURES = 256;  // the size of the HdrExportInfo table

// Offsets of the fields inside the model, LOD and section records.
namespace meshexp_off {
constexpr uint32_t MODEL_NAME = 0x00, MODEL_MATERIAL = 0x40, MODEL_BONES = 0x80, MODEL_TEXTURES = 0x81,
                   MODEL_LOD_COUNT = 0x84, MODEL_SHADOW_COUNT = 0x88, MODEL_LODS = 0x8C, MODEL_SHADOWS = 0x90,
                   MODEL_SUB_MODEL = 0x94, MODEL_FLAGS = 0x98;
constexpr uint32_t LOD_DISTANCE = 0x00, LOD_GEOMETRY = 0x04, LOD_SECTION_COUNT = 0x44, LOD_TRANSPARENT_COUNT = 0x46,
                   LOD_SECTIONS = 0x48, LOD_TRANSPARENT = 0x4C, LOD_MATERIAL_COUNT = 0x50, LOD_MATERIALS = 0x54;
constexpr uint32_t SEC_SPHERE = 0x00, SEC_MIN = 0x10, SEC_MAX = 0x1C, SEC_BONE_INDEX = 0x28, SEC_BONE_PALETTE = 0x2C,
                   SEC_RENDER_LAYER = 0x30, SEC_RENDER_TYPE = 0x34, SEC_SHADER_TYPE = 0x38, SEC_SHADER_DESC = 0x3C,
                   SEC_FIRST_VERTEX = 0x44, SEC_VERTEX_COUNT = 0x48, SEC_FIRST_INDEX = 0x4C, SEC_INDEX_COUNT = 0x50,
                   SEC_PRIM_TYPE = 0x54, SEC_PRIM_COUNT = 0x58, SEC_DRAW_FLAGS = 0x5C, SEC_FLAGS = 0x60,
                   SEC_TEX_PAIRS = 0x64, SEC_VERTICES = 0x68, SEC_INDICES = 0x6C;
}  // namespace meshexp_off

// Where a section keeps the words the dump shows besides its draw part: the bone a rigid
// section follows (u32 at 0x10 of its header).
constexpr uint32_t PRIM_SECTION_OFF_BONE_INDEX = 0x10;

// Logs the start, exports every bundle matching "data\*.all" (loaded into bin 0 and unloaded
// again), logs the end.
void MESHEXP_ExportAll();
// One bundle: "data\<fileName>" loaded into bin 0, each model of bin 0 exported, the bin
// unloaded.
void MESHEXP_ExportBundle(const char* fileName);
// The announcement and the three files of one model.
void MESHEXP_ExportModel(MODEL* model);

// The three writers. Each returns true when it wrote its file; the image and texture writers
// return false without writing when the file there is of a newer version (or on a failure,
// which they log).
bool MESHEXP_WriteModelImage(MODEL* model);
bool MESHEXP_WriteTextureExport(MODEL* model);
bool MESHEXP_WriteDump(MODEL* model);

// The output folder ("vyx_models\" under the working directory), made when missing; and the
// game path of one of its files.
std::string MESHEXP_OutputFolder();
std::string MESHEXP_OutputPath(const char* modelName, const char* suffix);

// The index count a section's primitive type and count need (0 for an unknown type).
uint32_t MESHEXP_IndexCount(uint32_t primType, uint32_t primCount);
