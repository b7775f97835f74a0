// The shader translator on token streams written by our assembler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/d3d8shader.h"
#include "shaderasm.h"

namespace {

using namespace d3d8shader;

// Assembles and translates in one step. A failed assembly is recorded with EXPECT, since ASSERT
// cannot be used in a function that returns a value; the tokens are translated all the same, so
// the assembler's message comes before any failure it causes further on.
Result translateText(const std::string& text, Options o = {}) {
  toollib::ShaderAsmResult a = toollib::assembleShader(text);
  EXPECT_TRUE(a.ok) << a.error;
  return translate(a.tokens.data(), a.tokens.size(), o);
}

// Each case is a one-instruction program whose GLSL must contain the given fragment. The fragments
// are matched as substrings, so most rows fix the expression alone and leave the declarations and
// the store around it free to change.
TEST(ShaderTranslate, VertexInstructionsBecomeTheirGlsl) {
  // A swizzle shorter than four repeats its last component: in the mul row .yx becomes .yxxx and
  // .x becomes .xxxx, and the minus goes in front of the swizzled operand. The scalar instructions
  // rcp, rsq and exp read w of that widened operand. A matrix instruction names its first row and
  // takes the following registers for the rest, so m4x4 with c2 reads c2 to c5, and m3x3 with c6
  // reads c6 to c8 and fills w with 0.0. A write mask shows up on both sides of the store, as in
  // oT0.xy = _t0.xy.
  struct { const char* line; const char* glsl; } cases[] = {
      {"mov oPos, v0", "vec4 _t0 = v0;\n  oPos = _t0;"},
      {"dp4 oPos.x, v0, c2", "vec4(dot(v0, vc[2]))"},
      {"dp3 r1.w, v1, c11", "vec4(dot((v1).xyz, (vc[11]).xyz))"},
      {"mad oD0, v11, c38, c39", "v11 * vc[38] + vc[39]"},
      {"mul r0.xy, -v4.yx, c28.x", "(-v4.yxxx) * vc[28].xxxx"},
      {"rcp r2, c0.z", "vec4(1.0 / (vc[0].zzzz).w)"},
      {"rsq r2, r1.w", "inversesqrt(abs((r1.wwww).w))"},
      {"min r3, r1, c0", "min(r1, vc[0])"},
      {"max r3, r1, c0.x", "max(r1, vc[0].xxxx)"},
      {"slt r3, r1, r2", "vec4(lessThan(r1, r2))"},
      {"sge r3, r1, r2", "vec4(greaterThanEqual(r1, r2))"},
      {"frc r4, r1", "fract(r1)"},
      {"exp r4, r1.x", "exp2((r1.xxxx).w)"},
      {"lit r4, r1", "rv_lit(r1)"},
      {"dst r4, r1, r2", "vec4(1.0, (r1).y * (r2).y, (r1).z, (r2).w)"},
      {"m4x4 oPos, v0, c2", "vec4(dot(v0, vc[2]), dot(v0, vc[3]), dot(v0, vc[4]), dot(v0, vc[5]))"},
      {"m3x3 r1.xyz, v1, c6", "vec4(dot((v1).xyz, (vc[6]).xyz), dot((v1).xyz, (vc[7]).xyz), dot((v1).xyz, (vc[8]).xyz), 0.0)"},
      {"mov oT0.xy, v4", "oT0.xy = _t0.xy;"},
      {"mov oFog.x, r0.z", "oFog.x = _t0.x;"},
  };
  for (auto c : cases) {
    Result r = translateText(std::string("vs.1.1\n") + c.line);
    // Stops at the first refused line, because the checks below need the GLSL of a successful
    // translation.
    ASSERT_TRUE(r.ok) << c.line << ": " << r.error;
    EXPECT_FALSE(r.pixel);
    EXPECT_NE(r.glsl.find(c.glsl), std::string::npos) << c.line << "\n" << r.glsl;
  }
}

// The index of c[a0.x + 24] is known only when the shader runs, so it is clamped in the GLSL
// itself. m4x3 expands to the rows at +24, +25 and +26, each clamped by itself to 0..95, so a row
// that leaves the range reads the nearest end of vc instead of indexing outside it.
TEST(ShaderTranslate, RelativeConstantsAndTheAddressRegister) {
  Result r = translateText("vs.1.1\nmov a0.x, v2.x\nm4x3 r0.xyz, v0, c[a0.x + 24]\nmov oPos, r0");
  ASSERT_TRUE(r.ok) << r.error;
  // The address register holds an integer made with floor, so a negative fraction goes down rather
  // than towards zero: -0.5 becomes -1.
  EXPECT_NE(r.glsl.find("a0.x = ivec4(floor(_t0)).x;"), std::string::npos) << r.glsl;
  EXPECT_NE(r.glsl.find("dot(v0, vc[clamp(a0.x + 24, 0, 95)])"), std::string::npos) << r.glsl;
  EXPECT_NE(r.glsl.find("dot(v0, vc[clamp(a0.x + 26, 0, 95)]), 0.0)"), std::string::npos) << r.glsl;
  // One bit per input register read: v0 gives 1 and v2 gives 4, together 5.
  EXPECT_EQ(r.inputMask, 0x5u);
}

// Checks what surrounds the instructions: the version line, declarations for the inputs in use,
// and the final write of gl_Position with and without flipY.
TEST(ShaderTranslate, VertexProgramFrame) {
  Result plain = translateText("vs.1.1\nmov oPos, v0\nmov oD0, v11");
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(plain.inputMask, (1u << 0) | (1u << 11));
  EXPECT_NE(plain.glsl.find("#version 330 core"), std::string::npos);
  EXPECT_NE(plain.glsl.find("layout(location = 11) in vec4 v11;"), std::string::npos);
  // The semicolon matters here: without it the search for v1 would also match the declaration of
  // v11, which this program does have.
  EXPECT_EQ(plain.glsl.find("in vec4 v1;"), std::string::npos);
  EXPECT_NE(plain.glsl.find("gl_Position = oPos;"), std::string::npos);
  Options flip;
  // Flipping negates y alone; z and w pass through, so depth and the perspective divide stay as
  // they were.
  flip.flipY = true;
  Result flipped = translateText("vs.1.1\nmov oPos, v0", flip);
  EXPECT_NE(flipped.glsl.find("gl_Position = vec4(oPos.x, -oPos.y, oPos.zw);"), std::string::npos);
}

// Pixel shader inputs come in under other names in the GLSL: colour v0 is vsD0, and the
// coordinates of stage 0 are vsT0, while t0 is the register that a tex fills. The table covers the
// texture instructions, the result modifiers (_x2, _d2, _sat) and the source modifiers (_bx2,
// _bias, 1-).
TEST(ShaderTranslate, PixelInstructionsModifiersAndCoissue) {
  // The last column is the sampler mask, bit n for stage n: tex t1 gives 2, while texcoord and
  // texkill give 0 because they use the coordinates without sampling. lrp and cnd swap their last
  // two operands, since mix returns its second argument where the weight is 1: lrp r0, c0, v0, v1
  // is c0 * v0 + (1 - c0) * v1, hence mix(vsD1, vsD0, c[0]). For cnd the weight is a comparison
  // turned into 0 or 1, so v0 is chosen where r0.a is above 0.5.
  struct { const char* body; const char* glsl; uint32_t samplers; } cases[] = {
      {"tex t0\nmul r0, t0, v0", "vec4 _t0 = texture(s0, vsT0.xy);", 1},
      {"tex t1\nmov r0, t1", "uniform sampler2D s1;", 2},
      {"texcoord t2\nmov r0, t2", "vec4(clamp(vsT2.xyz, 0.0, 1.0), 1.0)", 0},
      {"texkill t0\nmov r0, v0", "if (any(lessThan(vsT0.xyz, vec3(0.0)))) discard;", 0},
      {"mul_x2 r0, v0, v1", "(vsD0 * vsD1) * 2.0", 0},
      {"add_sat r0, v0, c1", "clamp(vsD0 + c[1], 0.0, 1.0)", 0},
      {"mul_d2 r0, v0, v0", "* 0.5", 0},
      {"mad r0, t0_bx2, v0_bias, 1-v1", "(2.0 * t0 - 1.0) * (vsD0 - 0.5) + (1.0 - vsD1)", 0},
      {"lrp r0, c0, v0, v1", "mix(vsD1, vsD0, c[0])", 0},
      {"cnd r0, r0.a, v0, v1", "mix(vsD1, vsD0, vec4(greaterThan(r0.wwww, vec4(0.5))))", 0},
      {"dp3 r0, t0_bx2, v0_bx2", "vec4(dot(((2.0 * t0 - 1.0)).xyz, ((2.0 * vsD0 - 1.0)).xyz))", 0},
      {"def c2, 1.0, 0.5, 0.0, 1.0\nmov r0, c2", "c[2] = vec4(1.0, 0.5, 0.0, 1.0);", 0},
  };
  for (auto c : cases) {
    Result r = translateText(std::string("ps.1.1\n") + c.body);
    ASSERT_TRUE(r.ok) << c.body << ": " << r.error;
    EXPECT_TRUE(r.pixel);
    EXPECT_NE(r.glsl.find(c.glsl), std::string::npos) << c.body << "\n" << r.glsl;
    EXPECT_EQ(r.samplerMask, c.samplers) << c.body;
    // Whatever the body does, the pixel's output is the final value of r0.
    EXPECT_NE(r.glsl.find("fragColour = r0;"), std::string::npos);
  }
  // A co-issued pair computes both results before either store: the alpha line reads r0 as it
  // was before the colour line wrote it.
  Result pair = translateText("ps.1.1\nmov r0, v0\nmul r0.rgb, v0, v1\n+add r0.a, r0, v1");
  ASSERT_TRUE(pair.ok) << pair.error;
  // Takes the position of the alpha half's calculation and that of the colour half's store, so
  // that their order can be compared.
  size_t second = pair.glsl.find("vec4 _t2 = r0 + vsD1;"), firstStore = pair.glsl.find("r0.xyz = _t1.xyz;");
  // Both texts must be found before the comparison: npos is the largest size_t, so a missing store
  // would otherwise satisfy the less-than.
  ASSERT_NE(second, std::string::npos) << pair.glsl;
  ASSERT_NE(firstStore, std::string::npos) << pair.glsl;
  EXPECT_LT(second, firstStore);
}

// Each stream must be refused with its own message, and no partial GLSL may come back with the
// refusal.
TEST(ShaderTranslate, RefusesWhatItDoesNotTranslate) {
  // The ok flag of the assembly is not looked at here, so the comparison of the error text is what
  // ties a result to its source.
  auto tokens = [](const std::string& text) { return toollib::assembleShader(text).tokens; };
  // Streams written as numbers are those that break the token format itself. The version token
  // carries major and minor in its low bytes, so 0xFFFF0104 is reported as pixel version 1.4 and
  // 0xFFFE0200 as vertex version 2.0. The first mov lacks its source parameter, the second is
  // whole but has no end token after it, and the comment claims five tokens where two follow. The
  // range cases use the first number past the end: a vs.1.1 shader has r0-r11, v0-v15 and c0-c95,
  // a ps.1.1 shader r0-r1 and c0-c7.
  struct { std::vector<uint32_t> t; const char* error; } cases[] = {
      // Lookups of cube and volume textures, and the instructions of later versions.
      {tokens("ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3"),
       "unsupported instruction texm3x3tex"},
      {tokens("ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\nmov r0, t3"),
       "unsupported instruction texm3x3spec"},
      {tokens("ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3"),
       "unsupported instruction texm3x3vspec"},
      {tokens("ps.1.3\ntexdepth t0\nmov r0, t0"), "unsupported instruction texdepth"},
      {tokens("ps.1.3\ntex t0\nbem t1, t0, t0\nmov r0, t1"), "unsupported instruction bem"},
      // Instructions newer than the stream's version.
      {tokens("ps.1.1\ntex t0\ntexdp3 t1, t0\nmov r0, t1"), "texdp3 needs ps.1.2 or later"},
      {tokens("ps.1.1\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1"), "texreg2rgb needs ps.1.2 or later"},
      {tokens("ps.1.2\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, t0"),
       "texm3x2depth needs ps.1.3 or later"},
      // Dependent reads of anything but an earlier stage's register.
      {tokens("ps.1.1\ntex t1\ntexreg2ar t0, t1\nmov r0, t0"), "texreg2ar reads a register that is not an earlier t#"},
      {tokens("ps.1.1\ntex t0\ntexbem t1, t1\nmov r0, t1"), "texbem reads a register that is not an earlier t#"},
      {tokens("ps.1.1\ntexbem t1, v0\nmov r0, t1"), "texbem reads a register that is not an earlier t#"},
      {tokens("ps.1.1\ntex t0\ntexbem r1, t0\nmov r0, r1"), "texture instruction on a register that is not t#"},
      // Matrices with rows missing or out of order.
      {tokens("ps.1.1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t1"), "texm3x2pad without the rest of its matrix"},
      {tokens("ps.1.1\ntex t0\ntexm3x2pad t1, t0"), "texm3x2pad without the rest of its matrix"},
      {tokens("ps.1.1\ntex t0\ntexm3x2tex t1, t0\nmov r0, t1"), "texm3x2tex without the texm3x2pad rows before it"},
      {tokens("ps.1.2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3 t2, t0\nmov r0, t2"),
       "texm3x3pad without the rest of its matrix"},
      {tokens("ps.1.2\ntex t0\ntexm3x3 t1, t0\nmov r0, t1"), "texm3x3 without the texm3x3pad rows before it"},
      {tokens("ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t3, t0\nmov r0, t3"),
       "texm3x2pad rows on registers that do not follow each other"},
      {tokens("ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x2tex t3, t0\nmov r0, t3"),
       "texm3x3pad without the rest of its matrix"},
      {tokens("ps.1.1\ntex t0\ntexm3x2pad t2, t0\ntexm3x2tex t3, t0\ntexm3x2tex t1, t0\nmov r0, t1"),
       "texm3x2tex without the texm3x2pad rows before it"},
      {tokens("vs.1.1\nlrp r0, v0, v1, v2"), "unsupported instruction lrp"},
      {tokens("ps.1.1\nrcp r0, v0"), "unsupported instruction rcp"},
      {{0xFFFF0104u, END_TOKEN}, "unsupported pixel shader version 1.4"},
      {{0xFFFE0200u, END_TOKEN}, "unsupported vertex shader version 2.0"},
      {{0x12345678u}, "not a shader version token"},
      {{}, "empty token stream"},
      {{0xFFFE0101u, OP_MOV, param(REG_RASTOUT, 0) | 0xF0000}, "runs past the end"},
      {{0xFFFE0101u, OP_MOV, param(REG_RASTOUT, 0) | 0xF0000, param(REG_INPUT, 0) | 0xE40000}, "no end token"},
      {{0xFFFE0101u, 0x00FF, END_TOKEN}, "unknown instruction 255"},
      {{0xFFFE0101u, OP_COMMENT | 5u << 16, 1, END_TOKEN}, "comment runs past the end"},
      {tokens("vs.1.1\nmov r12, v0"), "temporary register out of range"},
      {tokens("vs.1.1\nmov oPos, c96"), "constant register out of range"},
      {tokens("vs.1.1\nmov oPos, v16"), "input register out of range"},
      {tokens("ps.1.1\nmov r2, v0"), "temporary register out of range"},
      {tokens("ps.1.1\nmov r0, c8"), "constant register out of range"},
      {tokens("ps.1.1\n+mov r0, v0"), "co-issue without a partner"},
      {tokens("vs.1.1\nmov oT8, v0"), "output register out of range"},
  };
  for (const auto& c : cases) {
    // Called directly because the hand-written streams have no source text. For the empty case the
    // size is 0 and data() may be a null pointer.
    Result r = translate(c.t.data(), c.t.size());
    EXPECT_FALSE(r.ok) << c.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << "wanted \"" << c.error << "\", got \"" << r.error << "\"";
    EXPECT_TRUE(r.glsl.empty());
  }
}

// The bump-mapping uniforms exist in a program only for the stages its texbem / texbeml read,
// and the stages the dependent reads sample are in the sampler mask.
TEST(ShaderTranslate, BumpStatesAndSamplersOfTheStagesRead) {
  // In each mask bit n stands for stage n. Row three samples stages 1 and 3, 2 + 8 = 10, and its
  // texbeml on stage 3 sets 8 in both other masks. In row four texbem t1 and texbeml t2 both need
  // the bump matrix, 2 + 4 = 6, but luminance belongs to stage 2 alone, 4. Matrix rows do not
  // sample: texm3x2pad t1 followed by texm3x2tex t2 adds just stage 2, giving 1 + 4 = 5, and
  // texm3x3 and texdp3 add nothing of their own.
  struct {
    const char* text;
    uint32_t samplers, bump, luminance;
  } cases[] = {
      {"ps.1.1\ntex t0\nmov r0, t0", 1, 0, 0},
      {"ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1", 3, 2, 0},
      {"ps.1.1\ntex t1\ntexbeml t3, t1\nmov r0, t3", 10, 8, 8},
      {"ps.1.1\ntex t0\ntexbem t1, t0\ntexbeml t2, t1\nmov r0, t2", 7, 6, 4},
      {"ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2", 5, 0, 0},
      {"ps.1.2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3", 1, 0, 0},
      {"ps.1.2\ntex t0\ntexdp3 t1, t0\ntexreg2gb t2, t1\nmov r0, t2", 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Result r = translateText(c.text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.samplerMask, c.samplers);
    EXPECT_EQ(r.bumpMask, c.bump);
    EXPECT_EQ(r.luminanceMask, c.luminance);
    // Checks both directions for all four stages: a declaration must be there when its bit is set
    // and absent when it is not. The bool() around each masked bit turns values such as 4 into
    // true, so they compare equal to the result of the search.
    for (uint32_t i = 0; i < 4; ++i) {
      std::string n = std::to_string(i);
      EXPECT_EQ(r.glsl.find("uniform vec4 u_bumpenv" + n + ";") != std::string::npos, bool(c.bump & (1u << i))) << i;
      EXPECT_EQ(r.glsl.find("uniform vec4 u_bumplum" + n + ";") != std::string::npos, bool(c.luminance & (1u << i)))
          << i;
      EXPECT_EQ(r.glsl.find("uniform sampler2D s" + n + ";") != std::string::npos, bool(c.samplers & (1u << i))) << i;
    }
  }
}

// Stages named as depth stages get shadow samplers where a tex reads them; the others keep
// theirs, and any other read of a depth stage is refused.
TEST(ShaderTranslate, DepthStagesReadByTexCompare) {
  // The asked mask is a request, and the shadow mask what came of it: in row two stage 1 compares
  // while stage 0 keeps its plain sampler. The refused rows sample the named stage through a
  // dependent read, whose coordinates come from another register.
  struct {
    const char* text;
    uint32_t asked, shadow;  // the stages named, and those that compare
    const char* error;       // empty when it translates
  } cases[] = {
      {"ps.1.1\ntex t0\nmov r0, t0", 1, 1, ""},
      {"ps.1.1\ntex t0\ntex t1\nmul r0, t0, t1", 2, 2, ""},
      {"ps.1.1\ntex t0\ntex t1\nmul r0, t0, t1", 0, 0, ""},
      {"ps.1.1\ntex t0\nmov r0, t0", 2, 0, ""},  // a named stage the shader does not read
      {"ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1", 2, 0, "texbem on a stage that compares depths"},
      {"ps.1.1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1", 2, 0, "texreg2ar on a stage that compares depths"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Options o;
    o.shadowMask = c.asked;
    Result r = translateText(c.text, o);
    // A refused row ends here, since it has no GLSL to inspect. The message is compared whole, not
    // as a substring.
    if (*c.error) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, c.error);
      continue;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.shadowMask, c.shadow);
    for (uint32_t i = 0; i < 4; ++i) {
      std::string n = std::to_string(i);
      // Which stages are read comes from the result's own sampler mask, so a stage that is read
      // but does not compare must still have its ordinary declaration.
      const bool shadow = c.shadow & (1u << i), read = r.samplerMask & (1u << i);
      EXPECT_EQ(r.glsl.find("uniform sampler2DShadow s" + n + ";") != std::string::npos, shadow) << i;
      // The space after sampler2D keeps this search from matching sampler2DShadow.
      EXPECT_EQ(r.glsl.find("uniform sampler2D s" + n + ";") != std::string::npos, read && !shadow) << i;
    }
    // One scale uniform serves all the comparing stages, so it is declared as soon as a single bit
    // of the mask is set.
    EXPECT_EQ(r.glsl.find("uniform vec4 u_shadowscale;") != std::string::npos, c.shadow != 0);
  }
  // Vertex shaders have no stages to compare.
  Options o;
  // All four stages are asked for; the request is ignored without an error, and the resulting mask
  // is empty.
  o.shadowMask = 15;
  Result v = translateText("vs.1.1\nmov oPos, v0\n", o);
  ASSERT_TRUE(v.ok) << v.error;
  EXPECT_EQ(v.shadowMask, 0u);
}

TEST(ShaderTranslate, CommentsAreSkippedAndBytesAreLittleEndian) {
  // The comment's length, 2, sits in the upper half of its token, so the next two values are
  // skipped without being read as instructions. The last value lies behind the end token and must
  // not be looked at.
  std::vector<uint32_t> t = {0xFFFE0101u, OP_COMMENT | 2u << 16, 0xDEADBEEF, 0x1234, OP_MOV,
                             param(REG_RASTOUT, 0) | 0xF0000, param(REG_INPUT, 0) | 0xE40000, END_TOKEN, 0x999};
  Result r = translate(t.data(), t.size());
  ASSERT_TRUE(r.ok) << r.error;
  // One version token, the comment with its two values, three for the mov and one end token: 1 + 3
  // + 3 + 1 = 8.
  EXPECT_EQ(r.tokens, 8u);  // stops at the end token
  // The nine tokens give 36 bytes, and the extra one below makes 37, which does not divide by
  // four.
  std::vector<uint8_t> bytes = toollib::shaderBytes(t);
  bytes.push_back(0xAB);  // a trailing partial token is ignored
  Result b = translate_bytes(bytes.data(), bytes.size());
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.glsl, r.glsl);
}

}  // namespace

#include "host/d3d8shader_gl.h"

namespace {

using namespace d3d8shader;

// Each pair is assembled, translated and drawn; the centre texel must hold what the
// instructions compute (in 0-255 units, within one step of rounding).
TEST(ShaderTranslateOnGl, PairsComputeWhatTheirInstructionsSay) {
  // One set of inputs serves all the cases; each pair picks the registers it needs from it.
  GlInputs in;
  auto set = [](float* r, float x, float y, float z, float w) { r[0] = x, r[1] = y, r[2] = z, r[3] = w; };
  // With these four rows m4x4 oPos, v0, c2 leaves the position unchanged, so that case draws the
  // same shape as the ones that use mov.
  for (int i = 0; i < 4; ++i) set(in.vsConst[2 + i], i == 0, i == 1, i == 2, i == 3);  // identity in c2-c5
  set(in.vsConst[10], 1.0f, 0.5f, 0.0f, 1.0f);
  set(in.vsConst[11], 0.0f, 0.0f, 1.0f, 1.0f);  // light direction
  set(in.vsConst[12], 0.5f, 0.25f, 1.0f, 1.0f);
  set(in.vsConst[24], 0.25f, 0.0f, 0.0f, 0.0f);
  set(in.vsConst[25], 0.0f, 0.75f, 0.0f, 0.0f);
  set(in.attributes[1], 0.0f, 0.0f, 1.0f, 0.0f);   // normal
  set(in.attributes[11], 0.2f, 0.4f, 0.6f, 0.8f);  // diffuse
  set(in.attributes[4], 0.5f, 0.5f, 0.0f, 0.0f);   // texture coordinates
  set(in.attributes[2], 1.0f, 0.0f, 0.0f, 0.0f);   // index 1 for a0
  set(in.psConst[1], 0.5f, 0.5f, 0.5f, 0.5f);
  set(in.psConst[2], 0.0f, 1.0f, 0.0f, 0.25f);
  // The channels differ enough that a mix-up of red and blue would show in the result.
  uint8_t texel[4] = {255, 0, 128, 255};
  for (int i = 0; i < 4; ++i) in.textures[0][i] = texel[i];
  // Expected values are the arithmetic times 255. With a0 = 1, c[a0.x + 23] is c24, and 0.25 gives
  // 64. The lrp row halves v0 + c2: (0.2 + 0) / 2 = 0.1 gives 26. The cnd row has r0.a = 0.25, not
  // above 0.5, so c1 is chosen and gives 128. In the add_sat row c1_bx2 is 2 * 0.5 - 1 = 0, so v0
  // comes through. The co-issued alpha is 1 - 0.8 = 0.2, which gives 51.
  struct { const char* vs; const char* ps; uint8_t rgba[4]; } cases[] = {
      {"mov oPos, v0\nmov oD0, c10", "mov r0, v0", {255, 128, 0, 255}},
      {"m4x4 oPos, v0, c2\nmov oD0, v11", "mov r0, v0", {51, 102, 153, 204}},
      {"mov oPos, v0\ndp3 r0, v1, c11\nmul oD0, r0.x, c12", "mov r0, v0", {128, 64, 255, 255}},
      {"mov oPos, v0\nmov a0.x, v2.x\nmov oD0, c[a0.x + 23]", "mov r0, v0", {64, 0, 0, 0}},
      {"mov oPos, v0\nmov oD0, v11", "mul_x2 r0, v0, c1", {51, 102, 153, 204}},
      {"mov oPos, v0\nmov oD0, v11", "lrp r0, c1, v0, c2", {26, 179, 77, 134}},
      {"mov oPos, v0\nmov oD0, v11", "mov r0, c2\ncnd r0, r0.a, v0, c1", {128, 128, 128, 128}},
      {"mov oPos, v0\nmov oD0, v11", "add_sat r0, v0, c1_bx2", {51, 102, 153, 204}},
      {"mov oPos, v0\nmov oD0, v11", "def c3, 1, 0, 0, 1\nmov r0.rgb, c3\n+mov r0.a, 1-v0", {255, 0, 0, 51}},
      {"mov oPos, v0\nmov oT0, v4\nmov oD0, c10", "tex t0\nmul r0, t0, v0", {255, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    Result vs = translateText(std::string("vs.1.1\n") + c.vs);
    Result ps = translateText(std::string("ps.1.1\n") + c.ps);
    GlRun run = run_pair_on_gl(vs, ps, in);
    // rfind with start 0 can match just at the beginning, so this is a starts-with test. An error
    // that begins with "no " skips the whole test; any other error fails it.
    if (!run.ok && run.error.rfind("no ", 0) == 0) GTEST_SKIP() << run.error;
    ASSERT_TRUE(run.ok) << c.vs << " / " << c.ps << ": " << run.error << "\n" << vs.glsl << ps.glsl;
    // A value such as 0.5 falls on 127.5, which may be stored as 127 or 128; hence the tolerance
    // of one.
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(int(run.rgba[k]), int(c.rgba[k]), 1) << c.vs << " / " << c.ps << " channel " << k;
  }
}

}  // namespace
