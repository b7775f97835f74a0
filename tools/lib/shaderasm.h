#pragma once
// A small shader assembler: writes Direct3D 8 shader token streams from assembly text, for test
// fixtures and for replacement shader files. One instruction per line; ';' or "//" start a
// comment. The first statement is the version ("vs.1.1", "ps.1.1", also "vs_1_1").
//   [+]op[_sat|_x2|_x4|_d2] dst[.mask], [-|1-]src[_bias|_bx2|_x2][.swizzle], ...
//   def c0, 1.0, 0.5, 0.0, 1.0
// Registers: r#, v#, c#, c[a0.x + #], a0, t#, oPos, oFog, oPts, oD#, oT#. Masks and swizzles use
// xyzw or rgba; a short swizzle repeats its last letter. '+' co-issues with the line before.
#include <cstdint>
#include <string>
#include <vector>

namespace toollib {

struct ShaderAsmResult {
  bool ok = false;
  std::vector<uint32_t> tokens;
  std::string error;  // "line N: why" when not ok
};
ShaderAsmResult assembleShader(const std::string& text);
// The tokens as little-endian bytes (the layout of a shader file).
std::vector<uint8_t> shaderBytes(const std::vector<uint32_t>& tokens);

}  // namespace toollib
