// The shader assembler's tokens, and its refusals with line numbers.
#include <gtest/gtest.h>

#include "host/d3d8shader.h"
#include "shaderasm.h"

namespace {

using namespace d3d8shader;
using toollib::assembleShader;

// Runs assembleShader over two tables of source texts. The first test compares the whole token
// stream, from version token to END_TOKEN, so a missing or extra token fails as surely as a wrong
// one. The second feeds in texts that must be refused and checks the message and the empty token
// list. The cases share no state, so a new one can be added to either table at any place.
TEST(ShaderAsm, TokensOfEachOperandForm) {
  // Expected operands are packed by hand. In -c[a0.x + 5].yyzw the token 0xA1E52005 holds register
  // 5, 0x2000 for the a0.x addressing, 0xE5 for the swizzle (1 + 1*4 + 2*16 + 3*64) and 0x01000000
  // for the minus sign.
  struct { const char* text; std::vector<uint32_t> tokens; } cases[] = {
      {"vs.1.1\nmov oPos, v0", {0xFFFE0101u, OP_MOV, 0xC00F0000u, 0x90E40000u, END_TOKEN}},
      {"vs_1_0\ndp4 oPos.x, v0, c2 ; a comment",
       {0xFFFE0100u, OP_DP4, 0xC0010000u, 0x90E40000u, 0xA0E40002u, END_TOKEN}},
      {"vs.1.1\nmov r1.xz, -c[a0.x + 5].yyzw",
       {0xFFFE0101u, OP_MOV, 0x80050001u, 0xA1E52005u, END_TOKEN}},
      {"vs.1.1\nmov oD1, c3.x\nmov oT3.xy, v4", {0xFFFE0101u, OP_MOV, 0xD00F0001u, 0xA0000003u, OP_MOV, 0xE0030003u, 0x90E40004u, END_TOKEN}},
      {"ps.1.1\ntex t0\nmul_x2_sat r0.rgb, t0_bx2, 1-v0.a\n+mov r0.a, c1_bias",
       {0xFFFF0101u, OP_TEX, 0xB00F0000u, OP_MUL, 0x81170000u, 0xB4E40000u, 0x96FF0000u,
        OP_MOV | COISSUE_BIT, 0x80080000u, 0xA2E40001u, END_TOKEN}},
      {"ps.1.1\ndef c0, 1.0, 0.5, 0, -2", {0xFFFF0101u, OP_DEF, 0xA00F0000u, 0x3F800000u, 0x3F000000u, 0, 0xC0000000u, END_TOKEN}},
  };
  for (const auto& c : cases) {
    auto r = assembleShader(c.text);
    // ASSERT leaves the test at the first text that fails to assemble; the EXPECT below lets later
    // cases run.
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    EXPECT_EQ(r.tokens, c.tokens) << c.text;
  }
}

TEST(ShaderAsm, RefusalsNameTheLine) {
  struct { const char* text; const char* error; } cases[] = {
      {"mov r0, v0", "line 1: the first statement must be the version"},
      {"vs.1.1\n\nfoo r0, v0", "line 3: unknown instruction \"foo\""},
      {"vs.1.1\nmov r0", "line 2: mov takes 2 operands"},
      {"vs.1.1\nmov q0, v0", "line 2: unknown register \"q0\""},
      {"vs.1.1\nmov r0.xq, v0", "line 2: bad write mask"},
      {"vs.1.1\nmov r0, v0.xyzwx", "line 2: bad swizzle"},
      {"vs.1.1\nmov r0, t0", "line 2: t# outside a pixel shader"},
      {"ps.1.1\nmul_x3 r0, v0, v0", "line 2: unknown instruction modifier \"x3\""},
      {"ps.1.1\ndef c0, 1, 2", "line 2: def takes a register and four values"},
      {"", "no version statement"},
  };
  for (auto c : cases) {
    auto r = assembleShader(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    // A substring match, so the message may carry more text around the wanted part.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << "wanted \"" << c.error << "\", got \"" << r.error << "\"";
    // Holds even where a valid version statement came before the bad line.
    EXPECT_TRUE(r.tokens.empty());
  }
}

}  // namespace
