#pragma once
// Console resource conversion: packed textures (swizzled or block-compressed) become linear
// device images with box-filtered lower levels, and console vertex layouts (the VIS_ format
// word) are converted to the layouts the pipelines draw. Everything here works on bytes in
// memory; the device objects are made by the callers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- texture formats -------------------------------------------------------------------------

// Device format numbers (the values the device and the texture files use).
constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t TEXFMT_A8R8G8B8 = 21, TEXFMT_X8R8G8B8 = 22, TEXFMT_R5G6B5 = 23, TEXFMT_A1R5G5B5 = 25,
                   TEXFMT_A4R4G4B4 = 26;
constexpr uint32_t TEXFMT_DXT1 = fourcc('D', 'X', 'T', '1'), TEXFMT_DXT2 = fourcc('D', 'X', 'T', '2'),
                   TEXFMT_DXT3 = fourcc('D', 'X', 'T', '3'), TEXFMT_DXT4 = fourcc('D', 'X', 'T', '4'),
                   TEXFMT_DXT5 = fourcc('D', 'X', 'T', '5');

// One row of the console format table.
struct ConsoleTexFormat {
  uint32_t code;       // console format code (bits 8-15 of the header's format word)
  uint32_t d3dFormat;  // the device format it becomes
  uint32_t bits;       // bits per texel used for sizes
  bool blocks;         // block-compressed, stored as linear blocks
  bool rotate;         // 32-bit texels stored rotated left by 8 bits
};
// The row for a console code, or null when the code is not one of the eight supported.
const ConsoleTexFormat* pcresource_find_format(uint32_t code);

// Bytes per texel of a linear format, 0 for block formats and unknown ones.
uint32_t pcresource_texel_bytes(uint32_t d3dFormat);
bool pcresource_is_dxt(uint32_t d3dFormat);
// Bytes of one level of a format: whole 4x4 blocks for block formats (an image smaller than a
// block still takes one), texel rows back to back otherwise. 0 for an unknown format.
uint64_t pcresource_level_bytes(uint32_t d3dFormat, uint32_t width, uint32_t height);
// Number of levels of a full chain down to 1x1.
uint32_t pcresource_full_chain(uint32_t width, uint32_t height);

// --- swizzle --------------------------------------------------------------------------------

constexpr uint32_t SWIZZLE_MAX_SIDE = 1024;  // the largest smaller side the table serves
// 1024 entries, entry i holding i with its bit k moved to bit 2k; built on first use.
const uint32_t* pcresource_swizzle_table();
// Source texel index of texel (x, y) of a swizzled power-of-two image.
uint32_t pcresource_swizzle_index(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Unswizzles width x height texels of texelBytes (2 or 4) from src into dst rows of width texels.
// rotate: 32-bit texels are rotated right by 8 bits on the way. False (dst untouched) when the
// sides are not powers of two, the smaller side exceeds SWIZZLE_MAX_SIDE or src is too short.
bool pcresource_unswizzle(const uint8_t* src, size_t srcBytes, uint8_t* dst, uint32_t width, uint32_t height,
                          uint32_t texelBytes, bool rotate);

// --- decoding, encoding, box filter -----------------------------------------------------------

// Decodes one level into 0xAARRGGBB texels, row-major. False for an unknown format.
bool pcresource_decode_level(uint32_t d3dFormat, const uint8_t* src, uint32_t width, uint32_t height,
                             uint32_t* argb);
// Encodes 0xAARRGGBB texels into one level of the format (pcresource_level_bytes bytes).
bool pcresource_encode_level(uint32_t d3dFormat, const uint32_t* argb, uint32_t width, uint32_t height,
                             uint8_t* dst);
// Fills the next lower level (max(1, w/2) x max(1, h/2)) from a level with a 2x2 box filter,
// through the texel colours, so block formats are decoded, filtered and encoded again.
bool pcresource_box_filter_level(uint32_t d3dFormat, const uint8_t* src, uint32_t width, uint32_t height,
                                 uint8_t* dst);

// --- console textures -------------------------------------------------------------------------

// A texture converted for the device: format, size and every level's bytes.
struct ConvertedTexture {
  uint32_t d3dFormat = 0;
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> levels;
};
enum class TexConvert { Ok, NotATexture, UnknownFormat, TooLarge, Truncated };
struct TexConvertResult {
  TexConvert status = TexConvert::Ok;
  bool nonSquare = false;  // a swizzled texture with unequal sides (converted all the same)
  std::string log;         // the lines the conversion writes to the render log
};
// Converts the texture of a console header (five words) whose texels lie at video + header[1].
// Level 0 is unswizzled (or copied as blocks); a header with a mip count other than 1 gets a full
// chain box-filtered from level 0 (mip data stored after level 0 is not read).
TexConvertResult pcresource_convert_texture(const uint32_t header[5], const uint8_t* video, size_t videoBytes,
                                            ConvertedTexture& out);

// --- vertex formats ---------------------------------------------------------------------------

constexpr uint32_t VIS_XYZ = 0x1, VIS_NORMAL = 0x2, VIS_BONES = 0x4, VIS_BONECOUNT = 0x18,
                   VIS_TEXCOUNT = 0x60, VIS_BUMP = 0x80, VIS_DIFFUSE = 0x100, VIS_EXTRA = 0x200;
constexpr uint32_t VIS_STANDARD = 0x143;  // position, normal, diffuse, two texture pairs: 44 bytes
constexpr uint32_t FVF_XYZ = 0x002, FVF_NORMAL = 0x010, FVF_DIFFUSE = 0x040;

inline uint32_t vis_tex_count(uint32_t f) { return (f >> 5) & 3; }
inline uint32_t vis_bone_count(uint32_t f) { return ((f >> 3) & 3) + 1; }
// The flexible vertex format of a console format: XYZ, NORMAL, always DIFFUSE, TEXn.
uint32_t VisFlagsToFVF(uint32_t f);

// The expanded (system-memory) vertex that software skinning reads.
struct SKIN_VERTEX {
  float pos[3];
  float normal[3];
  uint8_t bones[4];  // 0xFF: empty influence
  float weights[4];
  uint32_t colour;
  float tex[2][2];
  uint32_t extra[4];  // the four further words (animated-light colours), kept as stored
};
constexpr uint32_t PRIM_VERTEX_SIZE = 44;

// Palette index of a packed bone byte: byte / 4, and an index above 14 lowered by one. gap is set
// when the index is exactly 14 (the row below the lowered ones).
uint8_t pcresource_bone_index(uint8_t byte, bool* gap = nullptr);

// One console vertex of format S to one of format D (colour before the texture pairs there);
// also fills position, normal and bone data of expanded when it is given. normalSign multiplies
// the normal (-1 in the fixed-function pipeline). Layout mismatches are failed checks.
void ConvertVertex(const uint8_t* src, uint8_t* dst, uint32_t S, uint32_t D, SKIN_VERTEX* expanded, float normalSign);
// One console vertex to the 44-byte primitive vertex. Returns false (third pair skipped) when the
// source has three texture pairs, which callers log.
bool ExpandVertex(const uint8_t* src, uint8_t* dst, uint32_t S, float normalSign);
// Bytes of the components a console vertex of format f holds in its stream (position, normal,
// bone data, texture pairs, colour, the four further words): the least stride the vertex
// routines can read it at.
uint32_t pcresource_vertex_bytes(uint32_t f);
// Writes the components the flags name, in device order, from an expanded vertex. A third texture
// pair comes from the first two further words, where unpacking keeps it.
void PackVertex(uint32_t flags, const SKIN_VERTEX& v, uint8_t* dst);
// Unpacks one skinned console vertex (normal negated). gap as in pcresource_bone_index. A
// vertex with the four further words and more than two texture pairs is a failed check.
void pcresource_unpack_skin_vertex(const uint8_t* src, uint32_t S, SKIN_VERTEX& out, bool* gap = nullptr);

// Output layout of a skinned buffer: the packed format without bone data, with a colour.
struct SKIN_OUTPUT_DESC {
  uint32_t format = 0;
  uint32_t stride = 0;
};
SKIN_OUTPUT_DESC pcresource_skin_output_layout(uint32_t packedFormat, uint32_t packedStride, bool fixedFunction);

uint32_t pcresource_next_pow2(uint32_t n);
