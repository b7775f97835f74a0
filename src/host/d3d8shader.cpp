// Token stream to GLSL. Each instruction becomes a computation into a fresh vec4 followed by a
// masked store, so a co-issued pair reads the registers as they were before the pair (both
// computations are emitted before either store).
#include "host/d3d8shader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace d3d8shader {

namespace {

// op_info() uses the opcode itself as the index into this table, so the order of the rows is
// fixed: mov is opcode 1, mad opcode 4. Inserting or moving a row would rename every instruction
// after it. The columns are the name, the number of destination tokens, the number of source
// tokens, and whether vertex and pixel shaders may use the instruction.
const OpInfo kOps[] = {
    {"nop", 0, 0, true, true},   {"mov", 1, 1, true, true},   {"add", 1, 2, true, true},   {"sub", 1, 2, true, true},
    {"mad", 1, 3, true, true},   {"mul", 1, 2, true, true},   {"rcp", 1, 1, true, false},  {"rsq", 1, 1, true, false},
    {"dp3", 1, 2, true, true},   {"dp4", 1, 2, true, true},   {"min", 1, 2, true, false},  {"max", 1, 2, true, false},
    {"slt", 1, 2, true, false},  {"sge", 1, 2, true, false},  {"exp", 1, 1, true, false},  {"log", 1, 1, true, false},
    {"lit", 1, 1, true, false},  {"dst", 1, 2, true, false},  {"lrp", 1, 3, false, true},  {"frc", 1, 1, true, false},
    {"m4x4", 1, 2, true, false}, {"m4x3", 1, 2, true, false}, {"m3x4", 1, 2, true, false}, {"m3x3", 1, 2, true, false},
    {"m3x2", 1, 2, true, false},
};
// An instruction whose opcode lies beyond the dense table, so the opcode is stored beside its
// description and found by a linear search.
struct HighOp {
  uint32_t op;
  OpInfo info;
};
// The token counts here decide how far translate_stream() advances, so a wrong count makes it read
// parameters as instructions. def lists no sources because its four floats are raw values, not
// parameter tokens; they are counted separately.
const HighOp kHighOps[] = {
    {OP_TEXCOORD, {"texcoord", 1, 0, false, true}},   {OP_TEXKILL, {"texkill", 1, 0, false, true}},
    {OP_TEX, {"tex", 1, 0, false, true}},             {OP_TEXBEM, {"texbem", 1, 1, false, true}},
    {OP_TEXBEML, {"texbeml", 1, 1, false, true}},     {OP_TEXREG2AR, {"texreg2ar", 1, 1, false, true}},
    {OP_TEXREG2GB, {"texreg2gb", 1, 1, false, true}}, {OP_TEXM3x2PAD, {"texm3x2pad", 1, 1, false, true}},
    {OP_TEXM3x2TEX, {"texm3x2tex", 1, 1, false, true}}, {OP_TEXM3x3PAD, {"texm3x3pad", 1, 1, false, true}},
    {OP_TEXM3x3TEX, {"texm3x3tex", 1, 1, false, true}}, {OP_TEXM3x3DIFF, {"texm3x3diff", 1, 1, false, true}},
    {OP_TEXM3x3SPEC, {"texm3x3spec", 1, 2, false, true}}, {OP_TEXM3x3VSPEC, {"texm3x3vspec", 1, 1, false, true}},
    {OP_EXPP, {"expp", 1, 1, true, false}},           {OP_LOGP, {"logp", 1, 1, true, false}},
    {OP_CND, {"cnd", 1, 3, false, true}},             {OP_DEF, {"def", 1, 0, false, true}},
    {OP_TEXREG2RGB, {"texreg2rgb", 1, 1, false, true}}, {OP_TEXDP3TEX, {"texdp3tex", 1, 1, false, true}},
    {OP_TEXM3x2DEPTH, {"texm3x2depth", 1, 1, false, true}}, {OP_TEXDP3, {"texdp3", 1, 1, false, true}},
    {OP_TEXM3x3, {"texm3x3", 1, 1, false, true}},     {OP_TEXDEPTH, {"texdepth", 1, 0, false, true}},
    {OP_CMP, {"cmp", 1, 3, false, true}},             {OP_BEM, {"bem", 1, 2, false, true}},
};

// The matrix reads that end in a cube or volume lookup have no sampler here (the stand-in has
// only 2D textures); texdepth and bem belong to a later pixel-shader version.
bool translated(uint32_t op) {
  // Refused instructions still have table rows, so that the error can name them. They are reported
  // as "unsupported instruction texdepth", which sets Result::unsupported, whereas an opcode
  // missing from the tables is "unknown" and does not.
  switch (op) {
    case OP_TEXM3x3TEX: case OP_TEXM3x3DIFF: case OP_TEXM3x3SPEC: case OP_TEXM3x3VSPEC: case OP_TEXDEPTH:
    case OP_BEM:
      return false;
    default: return true;
  }
}

// The instructions that write a t register from its stage's coordinates or texture.
bool texture_addressing(uint32_t op) {
  // run() sends these opcodes to textureOp() and the others to expression(). A new texture
  // instruction has to be listed here as well as handled there, or expression() refuses it.
  switch (op) {
    case OP_TEXCOORD: case OP_TEXKILL: case OP_TEX: case OP_TEXBEM: case OP_TEXBEML: case OP_TEXREG2AR:
    case OP_TEXREG2GB: case OP_TEXREG2RGB: case OP_TEXM3x2PAD: case OP_TEXM3x2TEX: case OP_TEXM3x2DEPTH:
    case OP_TEXM3x3PAD: case OP_TEXM3x3: case OP_TEXDP3: case OP_TEXDP3TEX:
      return true;
    default: return false;
  }
}

// The first pixel-shader minor version with the instruction (0: every version).
uint32_t first_ps_minor(uint32_t op) {
  switch (op) {
    // The number is compared with the minor version of the stream: texdp3 in a ps.1.1 stream gives
    // 1 < 2 and is refused with a message naming ps.1.2.
    case OP_TEXREG2RGB: case OP_TEXDP3TEX: case OP_TEXDP3: case OP_TEXM3x3: return 2;
    case OP_TEXM3x2DEPTH: return 3;
    default: return 0;
  }
}

// Nine significant digits are enough to bring a 32-bit float back exactly. GLSL has no literal for
// infinity or NaN, so infinities become the largest finite float and NaN becomes 0. A whole number
// such as 1 prints as "1" and gets ".0" added, which keeps it a float literal; "1e+10" already is
// one.
std::string fmtFloat(float f) {
  if (!std::isfinite(f)) return f != f ? "0.0" : (f > 0 ? "3.4028235e38" : "-3.4028235e38");
  char b[48];
  std::snprintf(b, sizeof b, "%.9g", double(f));
  std::string s = b;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// One decoded instruction. dst and src keep the raw parameter tokens, which the Translator takes
// apart when it emits code; def holds the four values of a def instruction and stays 0 for the
// others.
struct Instr {
  uint32_t op = 0;
  bool coissue = false;
  uint32_t dst = 0;
  uint32_t src[3] = {0, 0, 0};
  float def[4] = {0, 0, 0, 0};
};

// Turns the decoded list into GLSL in two steps. run() has to come first: while it writes the
// statements it also collects which inputs, samplers, bump stages and helper functions they use,
// and program() declares just those around the body. An object serves one shader, since none of
// this state is reset.
class Translator {
 public:
  Translator(bool pixel, uint32_t version, const Options& o) : pixel_(pixel), version_(version), opt_(o) {}

  // Keeps the first reason only, so the most specific message survives while callers pass the
  // failure outwards. The result is always false, which lets a check end with "return fail(...)".
  bool fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  const std::string& error() const { return error_; }
  // Bit n stands for v<n> or for the sampler of stage n. The bits are set as the code that reads
  // them is emitted, and translate_stream() hands them on in the Result.
  uint32_t inputs = 0, samplers = 0;

  // The GLSL of a register for reading (offset: further rows of a matrix operand).
  bool reg(uint32_t token, uint32_t offset, std::string& out) {
    // The register file is in bits 28 to 30 and the number in the low 11 bits: 0xA0E40005 is
    // register 5 of file 2. The offset is added before the range checks, so a matrix that starts
    // in range but runs past the last register is refused too.
    uint32_t type = (token >> 28) & 7, n = (token & 0x7FF) + offset;
    bool rel = (token & RELATIVE_BIT) != 0;
    if (rel && (pixel_ || type != REG_CONST)) return fail("relative addressing outside the vertex constants");
    char b[64];
    switch (type) {
      case REG_TEMP:
        if (n >= (pixel_ ? 2u : 12u)) return fail("temporary register out of range");
        std::snprintf(b, sizeof b, "r%u", n);
        break;
      case REG_INPUT:
        if (n >= (pixel_ ? 2u : 16u)) return fail("input register out of range");
        if (pixel_) {
          std::snprintf(b, sizeof b, "vsD%u", n);
        } else {
          // program() declares only the vertex inputs marked here, so an input emitted without its
          // bit would be an undeclared name in the GLSL.
          inputs |= 1u << n;
          std::snprintf(b, sizeof b, "v%u", n);
        }
        break;
      case REG_CONST:
        if (pixel_) {
          if (n >= 8) return fail("constant register out of range");
          std::snprintf(b, sizeof b, "c[%u]", n);
        } else if (rel) {
          if (n >= 96) return fail("constant register out of range");
          // Only the fixed part of the index can be checked now; a0 is known when the shader runs.
          // The clamp keeps the sum inside the array, where GLSL leaves an outside index
          // undefined: a0.x = 90 with c10 reads vc[95].
          std::snprintf(b, sizeof b, "vc[clamp(a0.x + %u, 0, 95)]", n);
        } else {
          if (n >= 96) return fail("constant register out of range");
          std::snprintf(b, sizeof b, "vc[%u]", n);
        }
        break;
      // File 3 has two meanings: the t registers in a pixel shader and the address register in a
      // vertex shader. a0 is an ivec4 in the generated code, so it is converted before it can take
      // part in float arithmetic.
      case 3:
        if (pixel_) {
          if (n >= 4) return fail("texture register out of range");
          std::snprintf(b, sizeof b, "t%u", n);
        } else {
          if (n != 0) return fail("address register out of range");
          std::snprintf(b, sizeof b, "vec4(a0)");
        }
        break;
      default: return fail("register file not readable");
    }
    out = b;
    return true;
  }

  bool source(uint32_t token, uint32_t offset, std::string& out) {
    if (!(token & PARAM_BIT)) return fail("malformed source parameter");
    std::string r;
    if (!reg(token, offset, r)) return false;
    // Two bits select the source of each component, lowest bits first: 0x1B yields ".wzyx" and
    // 0xFF yields ".wwww".
    uint32_t sw = (token >> 16) & 0xFF;
    if (sw != NO_SWIZZLE) {
      r += '.';
      for (int i = 0; i < 4; ++i) r += "xyzw"[(sw >> (2 * i)) & 3];
    }
    // The modifier works on the swizzled value. The parentheses matter because expression() joins
    // operands as text: without them a biased r0 times r1 would read "r0 - 0.5 * r1" and subtract
    // half of r1.
    switch ((token >> 24) & 15) {
      case MOD_NONE: out = r; break;
      case MOD_NEG: out = "(-" + r + ")"; break;
      case MOD_BIAS: out = "(" + r + " - 0.5)"; break;
      case MOD_BIASNEG: out = "(0.5 - " + r + ")"; break;
      case MOD_SIGN: out = "(2.0 * " + r + " - 1.0)"; break;
      case MOD_SIGNNEG: out = "(1.0 - 2.0 * " + r + ")"; break;
      case MOD_COMP: out = "(1.0 - " + r + ")"; break;
      case MOD_X2: out = "(2.0 * " + r + ")"; break;
      case MOD_X2NEG: out = "(-2.0 * " + r + ")"; break;
      default: return fail("unsupported source modifier");
    }
    return true;
  }

  // The stored-to register and its mask text (".xy"), or false.
  bool dest(uint32_t token, std::string& name, std::string& mask, bool& address) {
    if (!(token & PARAM_BIT)) return fail("malformed destination parameter");
    uint32_t type = (token >> 28) & 7, n = token & 0x7FF;
    address = false;
    char b[32];
    switch (type) {
      case REG_TEMP:
        if (n >= (pixel_ ? 2u : 12u)) return fail("temporary register out of range");
        std::snprintf(b, sizeof b, "r%u", n);
        break;
      case 3:
        if (pixel_) {
          if (n >= 4) return fail("texture register out of range");
          std::snprintf(b, sizeof b, "t%u", n);
        } else {
          if (n != 0) return fail("address register out of range");
          // Tells run() that the target is the integer register a0, which needs rounding and a
          // conversion in its store.
          address = true;
          std::snprintf(b, sizeof b, "a0");
        }
        break;
      case REG_RASTOUT:
        if (pixel_ || n > 2) return fail("output register out of range");
        std::snprintf(b, sizeof b, "%s", n == 0 ? "oPos" : n == 1 ? "oFog" : "oPts");
        break;
      case REG_ATTROUT:
        if (pixel_ || n > 1) return fail("output register out of range");
        std::snprintf(b, sizeof b, "oD%u", n);
        break;
      case REG_TEXCRDOUT:
        if (pixel_ || n > 7) return fail("output register out of range");
        std::snprintf(b, sizeof b, "oT%u", n);
        break;
      default: return fail("register file not writable");
    }
    name = b;
    uint32_t m = (token >> 16) & 15;
    if (m == 0) return fail("empty write mask");
    mask.clear();
    // A full mask leaves the text empty, so the whole register is assigned. Otherwise bit 0 stands
    // for x up to bit 3 for w: a mask of 5 gives ".xz".
    if (m != 15) {
      mask = ".";
      for (int i = 0; i < 4; ++i)
        if (m & (1u << i)) mask += "xyzw"[i];
    }
    return true;
  }

  // The vec4 expression of an instruction's result (before modifiers), or false.
  bool expression(const Instr& in, std::string& e) {
    std::string s[3];
    OpInfo info{};
    op_info(in.op, info);
    // The second operand of a matrix instruction names the first of several consecutive registers.
    // It is skipped in the loop below and read row by row further down.
    bool matrix = in.op >= OP_M4x4 && in.op <= OP_M3x2;
    for (uint32_t i = 0; i < info.srcs; ++i)
      if (!(matrix && i == 1) && !source(in.src[i], 0, s[i])) return false;
    // The scalar instructions take the w component of the swizzled operand. With a replicated
    // swizzle such as ".xxxx", w holds the component that was selected.
    auto scalar = [&](const std::string& x) { return "(" + x + ").w"; };
    switch (in.op) {
      case OP_MOV: e = s[0]; break;
      case OP_ADD: e = s[0] + " + " + s[1]; break;
      case OP_SUB: e = s[0] + " - " + s[1]; break;
      case OP_MAD: e = s[0] + " * " + s[1] + " + " + s[2]; break;
      case OP_MUL: e = s[0] + " * " + s[1]; break;
      case OP_RCP: e = "vec4(1.0 / " + scalar(s[0]) + ")"; break;
      case OP_RSQ: e = "vec4(inversesqrt(abs(" + scalar(s[0]) + ")))"; break;
      case OP_DP3: e = "vec4(dot((" + s[0] + ").xyz, (" + s[1] + ").xyz))"; break;
      case OP_DP4: e = "vec4(dot(" + s[0] + ", " + s[1] + "))"; break;
      case OP_MIN: e = "min(" + s[0] + ", " + s[1] + ")"; break;
      case OP_MAX: e = "max(" + s[0] + ", " + s[1] + ")"; break;
      // Converting a bvec4 to a vec4 gives 1.0 for true and 0.0 for false, separately for each
      // component.
      case OP_SLT: e = "vec4(lessThan(" + s[0] + ", " + s[1] + "))"; break;
      case OP_SGE: e = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))"; break;
      case OP_EXP: e = "vec4(exp2(" + scalar(s[0]) + "))"; break;
      case OP_EXPP: {
        std::string w = scalar(s[0]);
        // The parts are the power of the whole exponent, the fraction, the full power and 1: w =
        // 2.5 gives (4, 0.5, about 5.657, 1).
        e = "vec4(exp2(floor(" + w + ")), fract(" + w + "), exp2(" + w + "), 1.0)";
        break;
      }
      case OP_LOG:
      case OP_LOGP: e = "vec4(max(log2(abs(" + scalar(s[0]) + ")), -3.4028235e38))"; break;
      case OP_LIT:
        e = "rv_lit(" + s[0] + ")";
        // Makes program() put the rv_lit() helper in front of main(); the call emitted here would
        // not compile without it.
        needLit_ = true;
        break;
      case OP_DST: e = "vec4(1.0, (" + s[0] + ").y * (" + s[1] + ").y, (" + s[0] + ").z, (" + s[1] + ").w)"; break;
      // mix(a, b, f) is a * (1 - f) + b * f, so the operands appear in reverse order. With sources
      // 0.25, 8 and 4 the result is 4 * 0.75 + 8 * 0.25 = 5.
      case OP_LRP: e = "mix(" + s[2] + ", " + s[1] + ", " + s[0] + ")"; break;
      case OP_FRC: e = "fract(" + s[0] + ")"; break;
      // The comparison gives a weight of 0 or 1 for each component, so mix() picks one operand
      // whole. Exactly 0.5 takes the third source here, while exactly 0 takes the second source in
      // cmp below.
      case OP_CND: e = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThan(" + s[0] + ", vec4(0.5))))"; break;
      case OP_CMP: e = "mix(" + s[2] + ", " + s[1] + ", vec4(greaterThanEqual(" + s[0] + ", vec4(0.0))))"; break;
      case OP_M4x4: case OP_M4x3: case OP_M3x4: case OP_M3x3: case OP_M3x2: {
        // The digit after the x is the number of rows and the one before it the number of
        // components in each dot product. m3x2 makes two three-component products and fills z and
        // w with 0.
        uint32_t rows = (in.op == OP_M4x4 || in.op == OP_M3x4) ? 4 : in.op == OP_M3x2 ? 2 : 3;
        bool four = in.op == OP_M4x4 || in.op == OP_M4x3;
        e = "vec4(";
        for (uint32_t k = 0; k < 4; ++k) {
          if (k) e += ", ";
          if (k >= rows) {
            e += "0.0";
            continue;
          }
          std::string row;
          if (!source(in.src[1], k, row)) return false;
          e += four ? "dot(" + s[0] + ", " + row + ")" : "dot((" + s[0] + ").xyz, (" + row + ").xyz)";
        }
        e += ")";
        break;
      }
      default: return fail("unsupported instruction");
    }
    return true;
  }

  // Walks the instructions in order and appends their statements to body. An instruction passes
  // through the result shift, then the clamp, then a temporary, and its store waits in pending
  // until the next instruction shows whether it is a co-issued partner.
  bool run(const std::vector<Instr>& list, std::string& body) {
    std::string pending;  // stores waiting for a co-issued partner
    int tmp = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const Instr& in = list[i];
      std::string name, mask;
      bool address = false;
      OpInfo info{};
      op_info(in.op, info);
      // Only an instruction that left a waiting store can be a partner. nop, def, texkill and the
      // pad rows leave none, so a co-issued instruction straight after one of them is refused.
      if (in.coissue && (!pixel_ || pending.empty())) return fail("co-issue without a partner");
      if (!in.coissue) {
        body += pending;
        pending.clear();
      }
      if (in.op == OP_NOP) continue;
      if (in.op != OP_DEF && !dest(in.dst, name, mask, address)) return false;
      if (in.op == OP_DEF) {
        uint32_t n = in.dst & 0x7FF;
        if (((in.dst >> 28) & 7) != REG_CONST || n >= 8) return fail("def of a register that is not a constant");
        // Written straight into the body, which works because c is a local copy of the constants
        // in main(). The value replaces what the application set for that register from this point
        // on.
        body += "  c[" + std::to_string(n) + "] = vec4(" + fmtFloat(in.def[0]) + ", " + fmtFloat(in.def[1]) + ", " +
                fmtFloat(in.def[2]) + ", " + fmtFloat(in.def[3]) + ");\n";
        continue;
      }
      std::string e;
      // Asked for each instruction that gets this far, not only for texture ones, so ordinary
      // arithmetic cannot slip in between the rows of a matrix. nop and def have already been
      // dealt with above and may stand there.
      if (!matrixContinues(in)) return false;
      if (texture_addressing(in.op)) {
        bool stored = true;
        if (!textureOp(in, body, e, stored)) return false;
        if (!stored) continue;
      } else if (!expression(in, e)) {
        return false;
      }
      // The field is a four-bit signed shift: 1 to 3 multiply by 2, 4 and 8, and 13 to 15, meaning
      // -3 to -1, divide by 8, 4 and 2. Other values have no entry in the table and are refused.
      uint32_t shift = (in.dst >> 24) & 15;
      if (shift) {
        if (!pixel_) return fail("result shift in a vertex shader");
        static const char* const kScale[16] = {nullptr, "2.0", "4.0", "8.0", nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, "0.125", "0.25", "0.5"};
        if (!kScale[shift]) return fail("unsupported result shift");
        e = "(" + e + ") * " + kScale[shift];
      }
      uint32_t resultMod = (in.dst >> 20) & 15;
      // Bit 0 asks for saturation; any other bit is refused. The clamp wraps the already scaled
      // value: 0.4 with a shift of 2 becomes 1.6 and is stored as 1.0.
      if (resultMod & ~1u) return fail("unsupported result modifier");
      if (resultMod & 1) e = "clamp(" + e + ", 0.0, 1.0)";
      // The counter runs through the whole shader, so each temporary has a name of its own in
      // main().
      std::string t = "_t" + std::to_string(tmp++);
      body += "  vec4 " + t + " = " + e + ";\n";
      std::string store;
      // floor() comes before the integer conversion because the conversion alone drops the
      // fraction towards zero: -1.5 has to address -2, not -1.
      if (address) store = "  a0" + mask + " = ivec4(floor(" + t + "))" + mask + ";\n";
      else store = "  " + name + mask + " = " + t + mask + ";\n";
      // For a pair writing r0.xyz and r0.w the body receives _t0, then _t1, and only then both
      // stores, so the second computation still sees the old r0.
      pending += store;
    }
    // The last instruction has no successor to flush its store, so it is written out here.
    body += pending;
    if (!matrix_.empty()) return fail(std::string(matrixName()) + " without the rest of its matrix");
    return true;
  }

  const char* matrixName() const { return matrixOp_ == OP_TEXM3x2PAD ? "texm3x2pad" : "texm3x3pad"; }

  // An open matrix takes only its next row; a row that ends a matrix needs its pads before it.
  bool matrixContinues(const Instr& in) {
    uint32_t n = in.dst & 0x7FF;
    // These flags classify the instruction by the row it can supply: the closing second row of a
    // 3x2 matrix, the middle row of a 3x3 one, or its closing third row.
    bool row2 = in.op == OP_TEXM3x2TEX || in.op == OP_TEXM3x2DEPTH;
    bool row3 = in.op == OP_TEXM3x3PAD && !matrix_.empty();
    bool end3 = in.op == OP_TEXM3x3;
    if (matrix_.empty()) {
      if (!row2 && !end3) return true;
      OpInfo info{};
      op_info(in.op, info);
      return fail(std::string(info.name) + " without the " + (row2 ? "texm3x2pad" : "texm3x3pad") + " rows before it");
    }
    // A 3x2 matrix has one pad and then its closing row. A 3x3 matrix needs a second pad while one
    // row is held and texm3x3 once two are: pads on t1 and t2 must be followed by texm3x3 on t3.
    // textureOp() relies on this when it indexes matrix_.
    bool fits = matrixOp_ == OP_TEXM3x2PAD ? row2 : (matrix_.size() == 1 ? row3 : end3);
    if (!fits) return fail(std::string(matrixName()) + " without the rest of its matrix");
    if (((in.dst >> 28) & 7) != REG_TEXTURE || n != matrixNext_)
      return fail(std::string(matrixName()) + " rows on registers that do not follow each other");
    return true;
  }

  // The texture-addressing instructions: e gets the register's new value, or stored is false
  // when the instruction leaves its register alone (texkill, the pad rows, the depth row).
  // Dependent reads take an earlier stage's colour as it is in its register, source modifiers
  // applied; textures are sampled as 2D at the coordinates the instruction computes.
  bool textureOp(const Instr& in, std::string& body, std::string& e, bool& stored) {
    // dest() has already limited the number to 0 to 3, so the shifts and the stage names below
    // stay in range.
    if (((in.dst >> 28) & 7) != REG_TEXTURE) return fail("texture instruction on a register that is not t#");
    uint32_t n = in.dst & 0x7FF;
    std::string stage = std::to_string(n);
    std::string coord = "vsT" + stage, sampler = "s" + stage;
    usedCoords_ |= 1u << n;
    if (in.op == OP_TEXKILL) {
      // One negative value among x, y and z drops the fragment; w is not looked at. The test is a
      // statement of its own, not a value for the register.
      body += "  if (any(lessThan(" + coord + ".xyz, vec3(0.0)))) discard;\n";
      stored = false;
      return true;
    }
    // The caller's options say which stages hold depth textures: a mask of 4 makes stage 2 a
    // comparing one.
    const bool shadowStage = pixel_ && (opt_.shadowMask >> n & 1);
    if (in.op == OP_TEX) {
      samplers |= 1u << n;
      if (shadowStage) {
        shadowMask |= 1u << n;
        static const char* kLane[4] = {"x", "y", "z", "w"};
        // Each stage has its own component of the scale uniform, so stage 2 uses u_shadowscale.z.
        // The comparison result is copied to all four components.
        e = "vec4(rv_shadow(" + sampler + ", " + coord + ", u_shadowscale." + kLane[n & 3] + "))";
      } else {
        e = "texture(" + sampler + ", " + coord + ".xy)";
      }
      return true;
    }
    if (in.op == OP_TEXCOORD) {
      e = "vec4(clamp(" + coord + ".xyz, 0.0, 1.0), 1.0)";
      return true;
    }
    OpInfo info{};
    op_info(in.op, info);
    // The sampler of such a stage is declared as sampler2DShadow if at all, and the two-component
    // lookups below do not fit that type. Of the texture instructions that read another register,
    // none is accepted there.
    if (shadowStage)
      return fail(std::string(info.name) + " on a stage that compares depths");
    uint32_t from = in.src[0];
    // The source must be a lower-numbered t register, so t0 can never be the target of the
    // instructions below.
    if (!(from & PARAM_BIT) || ((from >> 28) & 7) != REG_TEXTURE || (from & 0x7FF) >= n)
      return fail(std::string(info.name) + " reads a register that is not an earlier t#");
    std::string s;
    if (!source(from, 0, s)) return false;
    std::string dot = "dot(" + coord + ".xyz, (" + s + ").xyz)";
    // Looks up the texture of the target's stage, not of the source's, and marks that sampler so
    // that program() declares it.
    auto sample = [&](const std::string& at) {
      samplers |= 1u << n;
      return "texture(" + sampler + ", " + at + ")";
    };
    switch (in.op) {
      // The swizzle order matters: alpha becomes the horizontal coordinate and red the vertical
      // one.
      case OP_TEXREG2AR: e = sample("(" + s + ").wx"); break;
      case OP_TEXREG2GB: e = sample("(" + s + ").yz"); break;
      case OP_TEXREG2RGB: e = sample("(" + s + ").xy"); break;
      case OP_TEXDP3: e = "vec4(" + dot + ")"; break;
      // The dot product is the horizontal coordinate of a lookup along the first row of the
      // texture, hence the constant 0 for the other one.
      case OP_TEXDP3TEX: e = sample("vec2(" + dot + ", 0.0)"); break;
      case OP_TEXBEM: case OP_TEXBEML: {
        // The stage's bump matrix turns the source's (r, g) into an offset of the coordinates.
        bumpMask |= 1u << n;
        std::string m = "u_bumpenv" + stage;
        // mat2 takes its values column by column, so u moves by x * r + z * g and v by y * r + w *
        // g. With only y set to 0.1 and a red of 0.5, v moves by 0.05 and u stays.
        e = sample(coord + ".xy + mat2(" + m + ".x, " + m + ".y, " + m + ".z, " + m + ".w) * (" + s + ").xy");
        if (in.op == OP_TEXBEML) {
          luminanceMask |= 1u << n;
          std::string l = "u_bumplum" + stage;
          // The source's blue, scaled and offset, dims the sampled colour: 0.5 with scale 1 and
          // offset 0.25 multiplies it by 0.75.
          e = "(" + e + ") * clamp((" + s + ").z * " + l + ".x + " + l + ".y, 0.0, 1.0)";
        }
        break;
      }
      case OP_TEXM3x2PAD: case OP_TEXM3x3PAD: {
        // rows_ is not reset between matrices, so a shader with two of them still gets distinct
        // variable names.
        std::string name = "_m" + std::to_string(rows_++);
        body += "  float " + name + " = " + dot + ";\n";
        if (matrix_.empty()) matrixOp_ = in.op;
        matrix_.push_back(name);
        matrixNext_ = n + 1;
        stored = false;
        return true;
      }
      // The held row supplies u and the row computed here supplies v. matrixContinues() has made
      // sure that exactly one row is waiting.
      case OP_TEXM3x2TEX: e = sample("vec2(" + matrix_[0] + ", " + dot + ")"); break;
      case OP_TEXM3x2DEPTH: {
        // Depth is the first row over the second, 1 where the second is 0.
        std::string name = "_m" + std::to_string(rows_++);
        body += "  float " + name + " = " + dot + ";\n";
        body += "  gl_FragDepth = " + name + " == 0.0 ? 1.0 : clamp(" + matrix_[0] + " / " + name + ", 0.0, 1.0);\n";
        stored = false;
        break;
      }
      case OP_TEXM3x3: e = "vec4(" + matrix_[0] + ", " + matrix_[1] + ", " + dot + ", 1.0)"; break;
      default: return fail(std::string("unsupported instruction ") + info.name);
    }
    // Reached by all instructions that do not hold a row, so a closing row ends its matrix here.
    // Without this, run() would report the matrix as incomplete.
    matrix_.clear();
    return true;
  }
  uint32_t bumpMask = 0, luminanceMask = 0, shadowMask = 0;

  // Wraps the body in declarations, initial values and the closing steps of main(). It depends on
  // the masks and flags that run() has collected and cannot fail.
  std::string program(const std::string& body) {
    std::string g = "#version 330 core\n";
    if (needLit_)
      g += "vec4 rv_lit(vec4 s) {\n  float p = clamp(s.w, -128.0, 128.0);\n"
           "  return vec4(1.0, max(s.x, 0.0), s.x > 0.0 ? pow(max(s.y, 0.0), p) : 0.0, 1.0);\n}\n";
    if (pixel_) {
      g += "uniform vec4 pc[8];\n";
      // The device's alpha test and fog after the shader (a function of 0 passes everything).
      g += "uniform int u_afunc;\nuniform float u_aref;\nuniform int u_fog_on;\nuniform vec4 u_fog_colour;\n";
      // Only sampled stages get a sampler, and its type must match the lookup that textureOp()
      // emitted: sampler2DShadow for the depth comparison, sampler2D otherwise.
      for (int i = 0; i < 4; ++i)
        if (samplers & (1u << i))
          g += std::string("uniform ") + (shadowMask & (1u << i) ? "sampler2DShadow" : "sampler2D") + " s" +
               std::to_string(i) + ";\n";
      if (shadowMask) {
        // A shadow buffer lookup: projected coordinates, the reference depth scaled into 0..1.
        g += "uniform vec4 u_shadowscale;\n"
             "float rv_shadow(sampler2DShadow s, vec4 c, float scale) {\n"
             "  if (c.w <= 0.0) return 1.0;\n"
             "  vec3 p = c.xyz / c.w;\n"
             "  return texture(s, vec3(p.xy, clamp(p.z * scale, 0.0, 1.0)));\n}\n";
      }
      // Bump stages: the matrix (00, 01, 10, 11) and the luminance scale and offset in x, y.
      for (int i = 0; i < 4; ++i) {
        if (bumpMask & (1u << i)) g += "uniform vec4 u_bumpenv" + std::to_string(i) + ";\n";
        if (luminanceMask & (1u << i)) g += "uniform vec4 u_bumplum" + std::to_string(i) + ";\n";
      }
      g += "in vec4 vsD0;\nin vec4 vsD1;\n";
      for (int i = 0; i < 4; ++i) g += "in vec4 vsT" + std::to_string(i) + ";\n";
      g += "in float vsFog;\nout vec4 fragColour;\nvoid main() {\n";
      // Uniforms cannot be assigned, so the constants are copied into a local array that def
      // instructions may overwrite.
      g += "  vec4 c[8];\n  for (int i = 0; i < 8; ++i) c[i] = pc[i];\n";
      g += "  vec4 r0 = vec4(0.0), r1 = vec4(0.0);\n";
      g += "  vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n";
      g += body;
      g += "  fragColour = r0;\n";
      // Alpha is rounded to a whole number from 0 to 255 before the test, so u_aref is on that
      // scale: 0.5 becomes 128. Function 1 matches no clause and rejects every fragment. Fog comes
      // last and blends only the colour: a factor of 1 keeps the shader's result, 0 gives pure
      // fog.
      g += "  float rv_a = floor(clamp(r0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
           "  bool rv_pass = u_afunc == 0 || u_afunc == 8 || (u_afunc == 2 && rv_a < u_aref) ||\n"
           "      (u_afunc == 3 && rv_a == u_aref) || (u_afunc == 4 && rv_a <= u_aref) || (u_afunc == 5 && rv_a > u_aref) ||\n"
           "      (u_afunc == 6 && rv_a != u_aref) || (u_afunc == 7 && rv_a >= u_aref);\n"
           "  if (!rv_pass) discard;\n"
           "  if (u_fog_on != 0) fragColour.rgb = mix(u_fog_colour.rgb, fragColour.rgb, clamp(vsFog, 0.0, 1.0));\n}\n";
    } else {
      g += "uniform vec4 vc[96];\n";
      // Input v<i> is tied to attribute location i, so the vertex arrays can be bound by register
      // number without asking the linked program.
      for (int i = 0; i < 16; ++i)
        if (inputs & (1u << i)) g += "layout(location = " + std::to_string(i) + ") in vec4 v" + std::to_string(i) + ";\n";
      g += "out vec4 vsD0;\nout vec4 vsD1;\n";
      for (int i = 0; i < 4; ++i) g += "out vec4 vsT" + std::to_string(i) + ";\n";
      g += "out float vsFog;\nvoid main() {\n";
      g += "  vec4 r0 = vec4(0.0)";
      for (int i = 1; i < 12; ++i) g += ", r" + std::to_string(i) + " = vec4(0.0)";
      g += ";\n  ivec4 a0 = ivec4(0);\n";
      // Outputs the shader never writes keep these values: a fog factor of 1 means no fog, the
      // first colour is white and the second black.
      g += "  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0), oFog = vec4(1.0), oPts = vec4(1.0);\n";
      g += "  vec4 oD0 = vec4(1.0), oD1 = vec4(0.0);\n";
      g += "  vec4 oT0 = vec4(0.0, 0.0, 0.0, 1.0)";
      for (int i = 1; i < 8; ++i) g += ", oT" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0)";
      g += ";\n";
      g += body;
      // Negating y in clip space mirrors the image vertically. It also reverses the winding of
      // triangles on the target, which matters to the culling set up around the draw.
      g += opt_.flipY ? "  gl_Position = vec4(oPos.x, -oPos.y, oPos.zw);\n" : "  gl_Position = oPos;\n";
      g += "  vsD0 = oD0;\n  vsD1 = oD1;\n";
      // Eight coordinate outputs can be written, but only the first four are passed on, matching
      // the four the pixel shader declares.
      for (int i = 0; i < 4; ++i) g += "  vsT" + std::to_string(i) + " = oT" + std::to_string(i) + ";\n";
      g += "  vsFog = oFog.x;\n}\n";
    }
    (void)version_;
    (void)usedCoords_;
    return g;
  }

 private:
  bool pixel_;
  uint32_t version_;
  Options opt_;
  std::string error_;
  bool needLit_ = false;
  uint32_t usedCoords_ = 0;
  // The pad rows of an open texm3x2 / texm3x3 matrix: the dot products so far (named _m<k>, k
  // counting rows_), the pad's opcode and the t register the next row must write.
  std::vector<std::string> matrix_;
  // matrixOp_ and matrixNext_ have meaning only while matrix_ holds a row; the first pad of a
  // matrix sets both afresh.
  uint32_t matrixOp_ = 0, matrixNext_ = 0;
  int rows_ = 0;
};

}  // namespace

// Looks in the dense table first and then in the list of high opcodes. When it returns false, out
// is left as it was.
bool op_info(uint32_t opcode, OpInfo& out) {
  if (opcode < sizeof kOps / sizeof kOps[0]) {
    out = kOps[opcode];
    return true;
  }
  for (const HighOp& h : kHighOps)
    if (h.op == opcode) {
      out = h.info;
      return true;
    }
  return false;
}

// Checks the version, decodes the tokens up to the end token into a list and then translates that
// list. On failure it returns with ok not set here and the reason in error; the GLSL and the masks
// are filled in only after run() succeeds.
static Result translate_stream(const uint32_t* tokens, size_t count, const Options& options) {
  Result r;
  if (count == 0) {
    r.error = "empty token stream";
    return r;
  }
  uint32_t version = tokens[0];
  r.version = version;
  // The upper half tells vertex from pixel shaders and the lower two bytes are major and minor:
  // 0xFFFE0101 is version 1.1.
  uint32_t kind = version & 0xFFFF0000u, major = (version >> 8) & 0xFF, minor = version & 0xFF;
  if (kind == VS_VERSION_BASE) {
    if (major != 1 || minor > 1) {
      r.error = "unsupported vertex shader version " + std::to_string(major) + "." + std::to_string(minor);
      return r;
    }
  } else if (kind == PS_VERSION_BASE) {
    r.pixel = true;
    if (major != 1 || minor > 3) {
      r.error = "unsupported pixel shader version " + std::to_string(major) + "." + std::to_string(minor);
      return r;
    }
  } else {
    r.error = "not a shader version token";
    return r;
  }
  std::vector<Instr> list;
  size_t i = 1;
  bool ended = false;
  while (i < count) {
    uint32_t t = tokens[i++];
    if (t == END_TOKEN) {
      ended = true;
      break;
    }
    if (t & PARAM_BIT) {
      r.error = "parameter token where an instruction was expected";
      return r;
    }
    uint32_t op = t & 0xFFFF;
    if (op == OP_COMMENT) {
      // A comment stores its length in tokens in bits 16 to 30. Since i never exceeds count, count
      // - i cannot wrap around, and comparing against it also avoids an overflow in i + skip.
      size_t skip = (t >> 16) & 0x7FFF;
      if (skip > count - i) {
        r.error = "comment runs past the end of the stream";
        return r;
      }
      i += skip;
      continue;
    }
    OpInfo info{};
    if (!op_info(op, info)) {
      r.error = "unknown instruction " + std::to_string(op);
      return r;
    }
    if (!(r.pixel ? info.ps : info.vs) || !translated(op)) {
      r.error = std::string("unsupported instruction ") + info.name;
      return r;
    }
    if (r.pixel && minor < first_ps_minor(op)) {
      r.error = std::string(info.name) + " needs ps.1." + std::to_string(first_ps_minor(op)) + " or later";
      return r;
    }
    Instr in;
    in.op = op;
    in.coissue = (t & COISSUE_BIT) != 0;
    // Checked once before any parameter is read, so the reads below need no checks of their own.
    // mad needs 1 + 3 = 4 tokens and def 1 + 4 = 5.
    size_t need = info.dst + info.srcs + (op == OP_DEF ? 4 : 0);
    if (need > count - i) {
      r.error = std::string("instruction ") + info.name + " runs past the end of the stream";
      return r;
    }
    if (info.dst) in.dst = tokens[i++];
    if (op == OP_DEF) {
      // The tokens hold the bit patterns of floats, so they are copied as bits and not converted
      // as numbers.
      for (float& f : in.def) std::memcpy(&f, &tokens[i++], 4);
    }
    for (uint32_t s = 0; s < info.srcs; ++s) in.src[s] = tokens[i++];
    list.push_back(in);
  }
  if (!ended) {
    r.error = "no end token";
    return r;
  }
  // The number of tokens used, with the version and end tokens included. Whatever follows the end
  // token in the buffer is ignored.
  r.tokens = i;
  Translator tr(r.pixel, version, options);
  std::string body;
  if (!tr.run(list, body)) {
    r.error = tr.error();
    return r;
  }
  r.glsl = tr.program(body);
  r.inputMask = tr.inputs;
  r.samplerMask = tr.samplers;
  r.bumpMask = tr.bumpMask;
  r.luminanceMask = tr.luminanceMask;
  r.shadowMask = tr.shadowMask;
  r.ok = true;
  return r;
}

Result translate(const uint32_t* tokens, size_t count, const Options& options) {
  Result r = translate_stream(tokens, count, options);
  // A refusal of what a stream uses (an instruction, a modifier, a version) starts so; the others
  // are of streams that are not well formed.
  r.unsupported = !r.ok && r.error.rfind("unsupported", 0) == 0;
  return r;
}

// Builds each token from four little-endian bytes whatever the byte order or alignment of the
// host: 01 01 FE FF becomes 0xFFFE0101. One to three bytes left over at the end are dropped.
Result translate_bytes(const uint8_t* bytes, size_t size, const Options& options) {
  std::vector<uint32_t> tokens(size / 4);
  for (size_t i = 0; i < tokens.size(); ++i)
    tokens[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                uint32_t(bytes[4 * i + 3]) << 24;
  return translate(tokens.data(), tokens.size(), options);
}

}  // namespace d3d8shader
