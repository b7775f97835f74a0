// Shader assembly to tokens, one line at a time.
#include "shaderasm.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/le.h"
#include "host/d3d8shader.h"

namespace toollib {

namespace {

using namespace d3d8shader;

// A blank string has no first character to keep and gives an empty string. Newlines are not
// trimmed, as getline has already taken them off; a carriage return is.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
// The cast to uint8_t is needed because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}
// Splits at commas outside brackets. An empty operand in the middle is kept, so "r0,,r1" gives
// three and the empty one fails later as a register; an empty last operand is dropped.
std::vector<std::string> splitOperands(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (char c : s) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!trim(cur).empty()) out.push_back(trim(cur));
  return out;
}

// Index of a component letter, 0 to 3, used as a bit position in write masks and as a two-bit
// value in swizzles; -1 for other characters.
int component(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// Parses the operands of one instruction. The first error is kept and later ones do not replace
// it, so the innermost reason reaches the caller; fail returns false so that a parser can return
// its result directly.
struct Line {
  std::string error;
  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  // The whole string must be digits up to 0x7FF. Input such as "-1" wraps to a huge value in
  // strtoul and is refused by the same range test.
  bool number(const std::string& s, uint32_t& n) {
    if (s.empty()) return fail("missing register number");
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 10);
    if (*end || v > 0x7FF) return fail("bad register number \"" + s + "\"");
    n = uint32_t(v);
    return true;
  }

  // Register name (without mask or swizzle) to type, number, relative flag.
  bool reg(const std::string& s, bool pixel, uint32_t& type, uint32_t& n, bool& rel) {
    // Expects a lower-case name, as dest and source pass it. The whole names and two-letter
    // prefixes are tried before the one-letter kinds.
    rel = false;
    // The three outputs share one register type and are told apart by the numbers 0, 1 and 2.
    if (s == "opos") return type = REG_RASTOUT, n = 0, true;
    if (s == "ofog") return type = REG_RASTOUT, n = 1, true;
    if (s == "opts") return type = REG_RASTOUT, n = 2, true;
    if (s == "a0") return type = REG_ADDR, n = 0, true;
    if (s.rfind("od", 0) == 0) return type = REG_ATTROUT, number(s.substr(2), n);
    if (s.rfind("ot", 0) == 0) return type = REG_TEXCRDOUT, number(s.substr(2), n);
    // Spaces are dropped first, so "c[a0.x + 5]" is read as "a0.x+5" and gives number 5 with rel
    // set; "c[a0.x]" gives number 0, and "c[7]" is the same as "c7".
    if (s.rfind("c[", 0) == 0 && s.back() == ']') {
      std::string inner;
      for (char c : s.substr(2, s.size() - 3))
        if (c != ' ') inner += c;
      type = REG_CONST;
      if (inner.rfind("a0.x", 0) == 0) {
        rel = true;
        std::string rest = inner.substr(4);
        if (rest.empty()) return n = 0, true;
        if (rest[0] != '+') return fail("bad relative address");
        return number(rest.substr(1), n);
      }
      return number(inner, n);
    }
    char k = s.empty() ? 0 : s[0];
    switch (k) {
      case 'r': type = REG_TEMP; break;
      case 'v': type = REG_INPUT; break;
      case 'c': type = REG_CONST; break;
      case 't':
        if (!pixel) return fail("t# outside a pixel shader");
        type = REG_TEXTURE;
        break;
      default: return fail("unknown register \"" + s + "\"");
    }
    return number(s.substr(1), n);
  }

  // Builds a destination token. Without a mask all four components are written (15); ".xz" gives 1
  // | 4 = 5, placed from bit 16 up. The instruction modifiers travel in this token too.
  bool dest(const std::string& text, bool pixel, uint32_t modBits, uint32_t& token) {
    std::string s = lower(text);
    // The search starts at the closing bracket because the "a0.x" of a relative address has a dot
    // of its own, which is not the start of a mask.
    size_t dot = s.find('.', s.find(']') == std::string::npos ? 0 : s.find(']'));
    std::string name = dot == std::string::npos ? s : s.substr(0, dot);
    uint32_t type, n, mask = 15;
    bool rel;
    if (!reg(name, pixel, type, n, rel)) return false;
    if (rel) return fail("relative addressing in a destination");
    if (dot != std::string::npos) {
      mask = 0;
      for (char c : s.substr(dot + 1)) {
        int k = component(c);
        if (k < 0) return fail("bad write mask");
        mask |= 1u << k;
      }
    }
    token = param(type, n) | mask << 16 | modBits;
    return true;
  }

  // Peels the operand from the outside in: the prefix, then the swizzle after the dot, then the
  // suffix on the name, and what is left goes to reg. "-r0_bx2.x" leaves "r0" with MOD_SIGNNEG and
  // swizzle x.
  bool source(const std::string& text, bool pixel, uint32_t& token) {
    std::string s = lower(trim(text));
    uint32_t mod = MOD_NONE;
    bool neg = false;
    if (s.rfind("1-", 0) == 0) {
      mod = MOD_COMP;
      s = trim(s.substr(2));
    } else if (!s.empty() && s[0] == '-') {
      neg = true;
      s = trim(s.substr(1));
    }
    size_t close = s.find(']');
    size_t dot = s.find('.', close == std::string::npos ? 0 : close);
    std::string sw = dot == std::string::npos ? "" : s.substr(dot + 1);
    std::string name = dot == std::string::npos ? s : s.substr(0, dot);
    auto suffix = [&](const char* suf) {
      size_t l = std::strlen(suf);
      if (name.size() > l && name.compare(name.size() - l, l, suf) == 0) {
        name.resize(name.size() - l);
        return true;
      }
      return false;
    };
    // A minus sign joins with the suffix into one modifier, since the token has a single modifier
    // field. Clearing neg keeps the sign from being applied again below.
    if (suffix("_bias")) mod = neg ? MOD_BIASNEG : MOD_BIAS, neg = false;
    else if (suffix("_bx2")) mod = neg ? MOD_SIGNNEG : MOD_SIGN, neg = false;
    else if (suffix("_x2")) mod = neg ? MOD_X2NEG : MOD_X2, neg = false;
    if (neg) {
      if (mod != MOD_NONE) return fail("two source modifiers");
      mod = MOD_NEG;
    }
    uint32_t type, n;
    bool rel;
    if (!reg(name, pixel, type, n, rel)) return false;
    uint32_t swizzle = NO_SWIZZLE;
    if (!sw.empty()) {
      if (sw.size() > 4) return fail("bad swizzle");
      swizzle = 0;
      // Two bits per component, the last letter filling the missing places: "xy" is read as x, y,
      // y, y and gives 0x54.
      for (size_t i = 0; i < 4; ++i) {
        int k = component(sw[i < sw.size() ? i : sw.size() - 1]);
        if (k < 0) return fail("bad swizzle");
        swizzle |= uint32_t(k) << (2 * i);
      }
    }
    token = param(type, n) | swizzle << 16 | mod << 24 | (rel ? RELATIVE_BIT : 0);
    return true;
  }
};

// Looks the name up in the table behind op_info, so the assembler needs no list of mnemonics of
// its own. A failed search also returns 0, so callers must test found and not the value.
uint32_t opcodeByName(const std::string& name, bool& found) {
  found = true;
  for (uint32_t op = 0; op < 0x100; ++op) {
    OpInfo info;
    if (op_info(op, info) && name == info.name) return op;
  }
  found = false;
  return 0;
}

}  // namespace

// Works in one pass: the version statement first, then one instruction per line, each appending
// its opcode token and then its operands. Any error ends the pass through fail, which drops the
// tokens written so far, so a failed result never carries half a shader.
ShaderAsmResult assembleShader(const std::string& text) {
  ShaderAsmResult r;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  bool haveVersion = false, pixel = false;
  auto fail = [&](const std::string& why) {
    r.ok = false;
    r.tokens.clear();
    r.error = "line " + std::to_string(lineNo) + ": " + why;
    return r;
  };
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // source text.
    ++lineNo;
    std::string s = raw;
    // npos is the largest size_t, so min picks whichever comment mark comes first and stays npos
    // only when neither is there.
    size_t cut = std::min(s.find(';'), s.find("//"));
    if (cut != std::string::npos) s.resize(cut);
    s = trim(s);
    if (s.empty()) continue;
    std::string ls = lower(s);
    if (!haveVersion) {
      // Turns "vs_1_1" into "vs.1.1" so that one prefix test and one sscanf pattern serve both
      // spellings.
      for (char& c : ls)
        if (c == '_') c = '.';
      uint32_t base;
      if (ls.rfind("vs.", 0) == 0) base = VS_VERSION_BASE;
      else if (ls.rfind("ps.", 0) == 0) base = PS_VERSION_BASE, pixel = true;
      else return fail("the first statement must be the version");
      int major = 0, minor = 0;
      if (std::sscanf(ls.c_str() + 3, "%d.%d", &major, &minor) != 2) return fail("bad version");
      // The major version goes in the second byte and the minor in the lowest: 1.1 adds 0x0101 to
      // the base.
      r.tokens.push_back(base | uint32_t(major) << 8 | uint32_t(minor));
      haveVersion = true;
      continue;
    }
    bool coissue = false;
    if (ls[0] == '+') {
      coissue = true;
      ls = trim(ls.substr(1));
    }
    size_t sp = ls.find_first_of(" \t");
    std::string mnemonic = ls.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : trim(ls.substr(sp));
    uint32_t modBits = 0;
    size_t us = mnemonic.find('_');
    std::string opname = mnemonic.substr(0, us);
    // Takes the modifiers one at a time between underscores, so "mul_x2_sat" looks up "mul" and
    // sets both the shift and the saturate bit.
    while (us != std::string::npos) {
      size_t next = mnemonic.find('_', us + 1);
      std::string m = mnemonic.substr(us + 1, next == std::string::npos ? std::string::npos : next - us - 1);
      if (m == "sat") modBits |= SATURATE_BIT;
      else if (m == "x2") modBits |= 1u << 24;
      else if (m == "x4") modBits |= 2u << 24;
      else if (m == "d2") modBits |= 15u << 24;
      else return fail("unknown instruction modifier \"" + m + "\"");
      us = next;
    }
    bool found;
    uint32_t op = opcodeByName(opname, found);
    if (!found) return fail("unknown instruction \"" + opname + "\"");
    OpInfo info;
    op_info(op, info);
    std::vector<std::string> ops = splitOperands(rest);
    Line line;
    r.tokens.push_back(op | (coissue ? COISSUE_BIT : 0));
    // Handled ahead of the general operand count because its four values are raw float bits and
    // not source tokens: 1.0 is written as 0x3F800000.
    if (op == OP_DEF) {
      if (ops.size() != 5) return fail("def takes a register and four values");
      uint32_t t;
      if (!line.dest(ops[0], pixel, 0, t)) return fail(line.error);
      r.tokens.push_back(t);
      for (int i = 1; i < 5; ++i) {
        char* end = nullptr;
        float f = std::strtof(ops[size_t(i)].c_str(), &end);
        if (*end) return fail("bad number \"" + ops[size_t(i)] + "\"");
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        r.tokens.push_back(bits);
      }
      continue;
    }
    // This check must come before the operands are read, as the code below indexes ops[0] without
    // testing its size.
    if (ops.size() != size_t(info.dst + info.srcs))
      return fail(std::string(info.name) + " takes " + std::to_string(info.dst + info.srcs) + " operands");
    size_t k = 0;
    if (info.dst) {
      uint32_t t;
      if (!line.dest(ops[k++], pixel, modBits, t)) return fail(line.error);
      r.tokens.push_back(t);
    } else if (modBits) {
      // Modifier bits are stored in the destination token, so without one there is nowhere to put
      // them.
      return fail("modifier on an instruction without a destination");
    }
    for (; k < ops.size(); ++k) {
      uint32_t t;
      if (!line.source(ops[k], pixel, t)) return fail(line.error);
      r.tokens.push_back(t);
    }
  }
  if (!haveVersion) return fail("no version statement");
  r.tokens.push_back(END_TOKEN);
  r.ok = true;
  return r;
}

std::vector<uint8_t> shaderBytes(const std::vector<uint32_t>& tokens) {
  le::Writer w;
  for (uint32_t t : tokens) w.u32(t);
  return w.bytes;
}

}  // namespace toollib
