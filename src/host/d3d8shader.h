#pragma once
// Direct3D 8 shader token streams to GLSL: vertex shaders of version 1.0/1.1 and pixel shaders of
// version 1.0 to 1.3 become GLSL 3.30 core text. Promises: a pure function of the tokens (and a
// few naming options), every read bounds-checked, a named failure for anything it does not
// translate. Differs from the device compiler it replaces: no validation of register-port or
// instruction-count limits, textures are 2D only (so texm3x3tex, texm3x3spec, texm3x3vspec and
// texm3x3diff are refused rather than translated), and no format is signed: a dependent read takes
// its source register's colour as stored, with the source modifiers the tokens give.
#include <cstddef>
#include <cstdint>
#include <string>

namespace d3d8shader {

// Instruction numbers of the token stream.
enum Opcode : uint32_t {
  OP_NOP = 0, OP_MOV = 1, OP_ADD = 2, OP_SUB = 3, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6, OP_RSQ = 7,
  OP_DP3 = 8, OP_DP4 = 9, OP_MIN = 10, OP_MAX = 11, OP_SLT = 12, OP_SGE = 13, OP_EXP = 14, OP_LOG = 15,
  OP_LIT = 16, OP_DST = 17, OP_LRP = 18, OP_FRC = 19, OP_M4x4 = 20, OP_M4x3 = 21, OP_M3x4 = 22,
  OP_M3x3 = 23, OP_M3x2 = 24,
  OP_TEXCOORD = 64, OP_TEXKILL = 65, OP_TEX = 66, OP_TEXBEM = 67, OP_TEXBEML = 68, OP_TEXREG2AR = 69,
  OP_TEXREG2GB = 70, OP_TEXM3x2PAD = 71, OP_TEXM3x2TEX = 72, OP_TEXM3x3PAD = 73, OP_TEXM3x3TEX = 74,
  OP_TEXM3x3DIFF = 75, OP_TEXM3x3SPEC = 76, OP_TEXM3x3VSPEC = 77, OP_EXPP = 78, OP_LOGP = 79,
  OP_CND = 80, OP_DEF = 81, OP_TEXREG2RGB = 82, OP_TEXDP3TEX = 83, OP_TEXM3x2DEPTH = 84, OP_TEXDP3 = 85,
  OP_TEXM3x3 = 86, OP_TEXDEPTH = 87, OP_CMP = 88, OP_BEM = 89,
  OP_PHASE = 0xFFFD, OP_COMMENT = 0xFFFE, OP_END = 0xFFFF,
};

// Register files (bits 28-30 of a parameter token).
enum RegType : uint32_t {
  REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_ADDR = 3, REG_TEXTURE = 3, REG_RASTOUT = 4,
  REG_ATTROUT = 5, REG_TEXCRDOUT = 6,
};

// Source modifiers (bits 24-27 of a source token).
enum SrcMod : uint32_t {
  MOD_NONE = 0, MOD_NEG = 1, MOD_BIAS = 2, MOD_BIASNEG = 3, MOD_SIGN = 4, MOD_SIGNNEG = 5, MOD_COMP = 6,
  MOD_X2 = 7, MOD_X2NEG = 8,
};

constexpr uint32_t VS_VERSION_BASE = 0xFFFE0000u, PS_VERSION_BASE = 0xFFFF0000u;
constexpr uint32_t END_TOKEN = 0x0000FFFFu;
constexpr uint32_t COISSUE_BIT = 0x40000000u;
constexpr uint32_t PARAM_BIT = 0x80000000u;
constexpr uint32_t RELATIVE_BIT = 0x2000u;
constexpr uint32_t SATURATE_BIT = 0x00100000u;
constexpr uint32_t NO_SWIZZLE = 0xE4u;  // x y z w

// Operand counts of an opcode: destination (0 or 1) and sources; false for an unknown opcode.
struct OpInfo {
  const char* name;
  uint8_t dst, srcs;
  bool vs, ps;
};
bool op_info(uint32_t opcode, OpInfo& out);

inline uint32_t param(uint32_t type, uint32_t number) { return PARAM_BIT | (type & 7) << 28 | (number & 0x7FF); }

struct Options {
  // GLSL names the device links by: vertex inputs "v<n>" at location n, vertex constants in
  // "vc", pixel constants in "pc", samplers "s<n>", interstage colours, texture coordinates and
  // the fog factor; pixel programs end in the device's alpha test and fog, driven by uniforms
  // that pass everything and fog nothing while they are 0. A texbem or texbeml on stage n reads
  // "u_bumpenv<n>" (the bump matrix 00, 01, 10, 11) and texbeml also "u_bumplum<n>" (luminance
  // scale, offset in x, y); texm3x2depth writes the fragment depth.
  bool flipY = false;  // negate oPos.y on the way out (for a bottom-up framebuffer)
  // Pixel shaders: stages whose texture is a depth texture (bit n: stage n). A tex on such a
  // stage compares instead of reading colour, as a shadow buffer lookup does: the coordinates
  // are divided by their w, z / w times the stage's "u_shadowscale" component (the reciprocal of
  // the depth format's largest value) is the reference, and the answer, 1 lit or 0 in shadow
  // (filtered between texels where the stage filters), fills all four channels; a coordinate
  // with w at or below 0 (behind the projector) is lit. Any other read of such a stage fails.
  uint32_t shadowMask = 0;
};

struct Result {
  bool ok = false;
  bool pixel = false;        // a pixel shader
  uint32_t version = 0;      // the version token
  std::string glsl;          // the program text when ok
  std::string error;         // why it failed otherwise
  bool unsupported = false;  // refused only for an instruction, modifier or version this translation lacks
  uint32_t inputMask = 0;    // vertex inputs read (bit n: v<n>)
  uint32_t samplerMask = 0;  // texture stages sampled (pixel shaders)
  uint32_t bumpMask = 0;       // stages whose bump matrix is read (u_bumpenv<n>)
  uint32_t luminanceMask = 0;  // stages whose luminance scale and offset are read (u_bumplum<n>)
  uint32_t shadowMask = 0;     // stages sampled with a depth comparison (sampler2DShadow s<n>)
  size_t tokens = 0;         // tokens consumed up to and including the end token
};

// Translates the token stream of `count` tokens. A stream without an end token inside count,
// with an unknown or unsupported instruction, an instruction newer than the stream's version, a
// register out of its file's range, a texture-addressing source that is not an earlier t#, or a
// texm3x2 / texm3x3 matrix whose rows are missing or out of order fails with the reason in error
// (for example "unsupported instruction texm3x3tex").
Result translate(const uint32_t* tokens, size_t count, const Options& options = {});
// The same over little-endian bytes (a shader file as read); size need not be a multiple of 4.
Result translate_bytes(const uint8_t* bytes, size_t size, const Options& options = {});

}  // namespace d3d8shader
