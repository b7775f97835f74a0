// The shader library's tables and its runtime on a recording device and in-memory files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/le.h"
#include "core/platform/vyx/settings.h"
#include "host/d3d8shader.h"
#include "pc/pcshaders.h"
#include "shader_files.h"
#include "shaderasm.h"
#include "support/fatal.h"

namespace {

// Samples rows of the descriptor table rather than walking it, so a shifted or edited row shows up
// as a mismatch in several fields at once. The columns of the expected values follow the order
// row, declaration, format, adaption, role, bitfield.
TEST(ShaderTables, DescriptorGroupsAndTypes) {
  struct { uint32_t row, decl, format, adaption, role, bitfield; } rows[] = {
      {0, VSDECL_STANDARD, 0x123, 5, 1, 0xe38},   {3, VSDECL_STANDARD, 0x123, 0, 4, 0x190e38},
      {11, VSDECL_STANDARD, 0x23, 0, 4, 0x190e68}, {23, VSDECL_STANDARD, 0x3, 0, 4, 0x19668},
      {24, VSDECL_STANDARD, 0x127, 5, 1, 0xe39},   {47, VSDECL_STANDARD, 0x7, 0, 4, 0x19669},
      {48, VSDECL_STANDARD, 0x12f, 1, 1, 0xe3a},   {56, VSDECL_STANDARD, 0xf, 0, 1, 0x66a},
      {68, VSDECL_STANDARD, 0x3f, 0, 1, 0xe6c},    {69, VSDECL_BUMP, 0xc3, 8, 1, 0x8ee8},
      {77, VSDECL_STANDARD, 0x123, 0, 4, 0x190ed8}, {107, VSDECL_STANDARD, 0x3f, 0, 1, 0xecc},
      {112, VSDECL_STANDARD, 0x3f, 0, 1, 0xe14},   {114, VSDECL_STANDARD, 0x7, 0, 1, 0x611},
      {119, VSDECL_STANDARD, 0x1d, 0, 2, 0x204},   {121, VSDECL_ANIM, 0x301, 0, 4, 0x19798},
      {126, VSDECL_ANIM_TEX_SKIN, 0x325, 4, 1, 0xf99}, {129, VSDECL_STANDARD, 0x23, 0, 1, 0x8004610},
      {135, VSDECL_STANDARD, 0x121, 0, 1, 0x3b2a01d}, {136, VSDECL_STANDARD, 0x121, 0, 1, 0x81d},
  };
  for (auto r : rows) {
    const VS_DESCRIPTOR& d = gVsDescriptors[r.row];
    EXPECT_EQ(d.decl, r.decl) << r.row;
    EXPECT_EQ(d.format, r.format) << r.row;
    EXPECT_EQ(d.adaption, r.adaption) << r.row;
    EXPECT_EQ(d.role, r.role) << r.row;
    EXPECT_EQ(d.bitfield, r.bitfield) << r.row;
  }
  // The constants callback is part of the row: row 128 uploads effect UV scales when its type is
  // bound, and its neighbour 127 has none. Checking both catches a callback that slipped by one
  // row.
  EXPECT_EQ(gVsDescriptors[128].constants, &shaders_set_effect_uv_constants);
  EXPECT_EQ(gVsDescriptors[127].constants, nullptr);
  // A type's index, its descriptor and its vertex shader are three separate numbers. Type 30 skins
  // in software through its pre-draw function and then draws with vertex shader 6, while types 142
  // and 144 share descriptor 136 and vertex shader 134 and differ in the pixel shader, 16 against
  // 21.
  struct { uint32_t type, desc, vs, ps; PreDrawFn fn; } types[] = {
      {0, 0, 0, 3, nullptr},          {5, 5, 5, 10, nullptr},         {14, 14, 14, 1, nullptr},
      {23, 23, 23, 9, nullptr},       {30, 30, 6, 3, shaders_skin_1bone}, {54, 54, 18, 1, shaders_skin_2bone},
      {62, 62, 8, 3, shaders_skin_3bone}, {65, 65, 2, 3, shaders_skin_4bone}, {71, 71, 71, 13, nullptr},
      {76, 76, 76, 10, nullptr},      {89, 89, 80, 3, shaders_skin_1bone}, {107, 107, 80, 3, shaders_skin_4bone},
      {110, 110, 108, 3, shaders_skin_2bone}, {114, 114, 113, 1, shaders_skin_1bone},
      {119, 119, 115, 8, shaders_skin_4bone_pos}, {121, 121, 121, 9, nullptr},
      {125, 125, 121, 9, shaders_skin_1bone_pos32}, {127, 127, 123, 10, shaders_skin_1bone_pos40},
      {129, 129, 129, 18, nullptr},   {132, 132, 132, 22, nullptr},   {137, 134, 134, 14, nullptr},
      {138, 135, 135, 15, nullptr},   {142, 136, 134, 16, nullptr},   {144, 136, 134, 21, nullptr},
  };
  for (auto t : types) {
    const SHADER_TYPE& s = gShaderTypes[t.type];
    EXPECT_EQ(s.descriptor, t.desc) << t.type;
    EXPECT_EQ(s.vertexShader, t.vs) << t.type;
    EXPECT_EQ(s.pixelShader, t.ps) << t.type;
    EXPECT_EQ(s.preDraw, t.fn) << t.type;
  }
  // The table holds one entry past SHADER_TYPE_COUNT whose vertex shader is the terminator. Adding
  // types without moving that entry and the count together breaks one of these two checks.
  EXPECT_EQ(gShaderTypes[SHADER_TYPE_COUNT].vertexShader, SHADER_TERMINATOR);
  EXPECT_EQ(gShaderTypeRows, SHADER_TYPE_COUNT);
}

TEST(ShaderTables, Lookups) {
  // Several types can carry the same bitfield through a shared descriptor, and the lookup has to
  // settle on one. 0x81d belongs to descriptor 136, which types 142 and 144 use as well, yet the
  // answer expected is the lower type 139.
  struct { uint32_t bitfield; int32_t type; } finds[] = {
      {0xe38, 0}, {0x190e78, 5}, {0xe39, 24}, {0x62a, 54}, {0xe14, 112}, {0x204, 119}, {0x8004618, 128}, {0x81d, 139}};
  for (auto f : finds) EXPECT_EQ(shaders_find_in_library(&f.bitfield), f.type) << std::hex << f.bitfield;
  uint32_t missing = 0x12345;
  // An unknown bitfield is a fatal check and not a "not found" value, so callers have no error
  // result to test.
  EXPECT_FATAL(shaders_find_in_library(&missing), "Failed to find shader using shader bitfield descriptor");
  // The last row is out of range on purpose: these two getters answer 0 for type 500, whereas
  // shaders_set stops the game for the same number.
  struct { uint32_t type, adaption, role; } flags[] = {{0, 5, 1}, {1, 0, 1}, {4, 0, 4}, {26, 0, 1}, {48, 5, 1},
                                                     {69, 8, 1}, {117, 0, 2}, {124, 4, 1}, {125, 0, 4}, {500, 0, 0}};
  for (auto f : flags) {
    EXPECT_EQ(shaders_get_adaption_flags(f.type), f.adaption) << f.type;
    EXPECT_EQ(shaders_get_shadow_role(f.type), f.role) << f.type;
  }
  // 0x7fffffff is the answer for blend kinds that have no pixel-shader variant. Kinds 1, 3 and 4
  // map to pixel shaders 5, 7 and 6, so the mapping is not in order.
  struct { uint32_t kind, ps; } blends[] = {{0, 0x7fffffff}, {1, 5}, {2, 0x7fffffff}, {3, 7}, {4, 6}, {5, 0x7fffffff}};
  for (auto b : blends) EXPECT_EQ(shaders_adapt_ps_for_blend(b.kind), b.ps) << b.kind;
  const VsDeclaration& decl = shaders_declaration(VSDECL_ANIM_TEX_SKIN);
  EXPECT_EQ(decl.count, 8u);
  EXPECT_EQ(decl.stride, 44u);
  uint32_t sum = 0;
  for (uint32_t d = 0; d < VSDECL_COUNT; ++d) {
    const VsDeclaration& x = shaders_declaration(VsDecl(d));
    uint32_t bytes = 0;
    // For inputs other than colour, the type value doubles as the number of floats, so a type of 3
    // takes 12 bytes. A colour is packed in 4 bytes and would be counted wrongly by that rule.
    for (uint32_t i = 0; i < x.count; ++i) bytes += x.inputs[i].type == DECL_COLOUR ? 4 : 4 * x.inputs[i].type;
    EXPECT_EQ(bytes, x.stride) << x.name;  // the inputs fill the stride exactly
    sum += bytes;
  }
  // Pins the total at 276 bytes. A declaration whose inputs and stride were changed together still
  // passes the check in the loop but alters this sum.
  EXPECT_EQ(sum, 44u + 80 + 32 + 40 + 36 + 44);
}

// A device that records what the library asks of it.
class RecordingDevice : public ShaderDevice {
 public:
  // One line per create, delete or bind, in call order. Constant uploads are left out and go to
  // the maps below, so tests can compare this log exactly without listing constants.
  std::vector<std::string> calls;
  // Vertex and pixel shaders draw from one counter that is not wound back on delete. A handle kept
  // across a release therefore differs from the new ones, and none is 0, which the slots use for
  // "no shader".
  uint32_t next = 100;
  int32_t failCreateVs = 0;
  // Keyed by register, four floats to a register. A later upload replaces the earlier one, so a
  // test sees the last value written.
  std::map<uint32_t, std::vector<float>> vsConst, psConst;
  // Runs the real token translator, so the library is tested against what it accepts. The call is
  // logged before the result is decided, which means that counting "createVS" counts attempts,
  // including refused ones.
  int32_t createVertexShader(VsDecl decl, const uint32_t* tokens, size_t count, uint32_t* handle) override {
    auto r = d3d8shader::translate(tokens, count);
    calls.push_back("createVS " + std::to_string(decl) + (r.ok ? "" : " bad"));
    if (failCreateVs) return failCreateVs;
    if (!r.ok && r.unsupported) return SHADER_NOT_AVAILABLE;
    *handle = next++;
    return 0;
  }
  int32_t createPixelShader(const uint32_t* tokens, size_t count, uint32_t* handle) override {
    auto r = d3d8shader::translate(tokens, count);
    calls.push_back(std::string("createPS") + (r.ok ? "" : " bad"));
    // The two failures lead to different behaviour in the library: SHADER_NOT_AVAILABLE is logged
    // and the slot stays empty, while -1 ends in the failed check "failed to create PS".
    if (!r.ok) return r.unsupported ? SHADER_NOT_AVAILABLE : -1;
    *handle = next++;
    return 0;
  }
  int32_t deleteVertexShader(uint32_t h) override { calls.push_back("deleteVS " + std::to_string(h)); return 0; }
  int32_t deletePixelShader(uint32_t h) override { calls.push_back("deletePS " + std::to_string(h)); return 0; }
  int32_t setVertexShader(uint32_t h) override { calls.push_back("setVS " + std::to_string(h)); return 0; }
  int32_t setPixelShader(uint32_t h) override { calls.push_back("setPS " + std::to_string(h)); return 0; }
  // The source holds 4 * n floats and n counts registers, not floats: with reg 28 and n 2, the
  // first four floats land in c28 and the next four in c29.
  int32_t setVertexShaderConstant(uint32_t reg, const float* d, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) vsConst[reg + i].assign(d + 4 * i, d + 4 * i + 4);
    return 0;
  }
  int32_t setPixelShaderConstant(uint32_t reg, const float* d, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) psConst[reg + i].assign(d + 4 * i, d + 4 * i + 4);
    return 0;
  }
  // Matches by prefix at the start of the entry, so "setPS" counts the binds of whatever handle,
  // and "createVS 1" would also match a declaration 10. Keep this in mind when counting by number.
  size_t count(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

// References to the storage behind shader_files::read, so a test that edits this map changes what
// the library loads next.
auto& gFiles = shader_files::files();
// Counts attempts: a request for a file that is not in the map raises it too, which the test for a
// missing library depends on.
int& gReads = shader_files::reads();
const auto assembled = shader_files::bytesOf;

// shaders.bin with the given vertex-shader ids, each a small transform shader.
std::vector<uint8_t> library(const std::vector<uint32_t>& ids) {
  std::vector<uint8_t> code = assembled("vs.1.1\nm4x4 oPos, v0, c2\nmov oD0, v11\nmov oT0.xy, v4");
  le::Writer w;
  // Layout of the file: the number of shaders, then an offset and an id for each, then the token
  // streams.
  w.u32(uint32_t(ids.size()));
  // Offsets count from the end of the entry table, not from the start of the file, so the first
  // stream is at 0 and the second at code.size(). A repeated id gets its own copy of the code.
  for (size_t i = 0; i < ids.size(); ++i) w.u32(uint32_t(i * code.size())), w.u32(ids[i]);
  for (size_t i = 0; i < ids.size(); ++i) w.raw(code.data(), code.size());
  return w.bytes;
}

// Gives each test a fresh recording device and a complete set of files in memory. Tests change
// gFiles before calling vsrend_create, because that is when the library and the pixel shaders are
// read.
class ShaderLibrary : public ::testing::Test {
 protected:
  RecordingDevice device;
  REND_PIPELINE_FN saved[kPipeSlotCount];
  int32_t savedKind = 0;
  // The device, the reader and the files must be in place before shaders_init. The pipeline table
  // is copied before its two slots are overwritten, or TearDown would put the test's own functions
  // back.
  void SetUp() override {
    gShaderDevice = &device;
    gShaderFileReader = shader_files::read;
    gFiles.clear();
    gReads = 0;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 137; ++i) ids.push_back(i);
    gFiles["shaders\\shaders.bin"] = library(ids);
    // Starts at 1 because pixel shader 0 has no file.
    for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
      gFiles[std::string("shaders\\") + gPixelShaderTable[id].file] = assembled("ps.1.1\ntex t0\nmul r0, t0, v0");
    std::copy(rend_pipeline_table, rend_pipeline_table + kPipeSlotCount, saved);
    savedKind = gPipelineKind;
    gPipelineKind = 2;
    rend_pipeline_table[kPipeSetShader] = reinterpret_cast<REND_PIPELINE_FN>(vsrend_set_shader);
    rend_pipeline_table[kPipeSetPixelShader] = reinterpret_cast<REND_PIPELINE_FN>(vsrend_set_pixel_shader);
    shaders_init();
  }
  // Releases while gShaderDevice still points at the device, then clears the pointer: the device
  // is a member of the fixture and is destroyed with it, so a pointer left behind would dangle
  // into the next test.
  void TearDown() override {
    shaders_release();
    std::copy(saved, saved + kPipeSlotCount, rend_pipeline_table);
    gPipelineKind = savedKind;
    gShaderDevice = nullptr;
    gShaderFileReader = shaders_read_file;
  }
};

TEST_F(ShaderLibrary, CreatesEveryShaderOnceAndCountsReferences) {
  vsrend_create();
  EXPECT_EQ(device.count("createVS"), 137u);
  // The number in the log is the vertex declaration, not the shader id, so this counts shaders
  // made with declaration 1.
  EXPECT_EQ(device.count("createVS 1"), 3u);  // the three bump rows
  EXPECT_EQ(device.count("createPS"), 23u);   // every file once, id 0 has none
  EXPECT_EQ(device.count("createVS 0 bad") + device.count("createPS bad"), 0u);
  EXPECT_EQ(gVsSlots[0].count, 5u);  // types 0, 24, 48, 57 and 63 share vertex shader 0
  EXPECT_EQ(gVsSlots[134].count, 10u);
  EXPECT_EQ(gPsSlots[3].count > 0, true);
  EXPECT_EQ(gPsSlots[17].count, 1u);  // made alone by the sweep over the pixel-shader table
  EXPECT_NE(gShaderLibrary, nullptr);
}

TEST_F(ShaderLibrary, BindingCachesAndExplicitPixelShadersBindAgain) {
  vsrend_create();
  // Drops the log of the creation so that the comparisons below see the binds alone.
  device.calls.clear();
  shaders_set(0, 0u);
  EXPECT_EQ(gShaderSetOk, 1);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"setVS " + std::to_string(gVsSlots[0].handle),
                                                    "setPS " + std::to_string(gPsSlots[3].handle)}));
  device.calls.clear();
  shaders_set(0, 0u);  // the bound type: nothing
  shaders_set(0, 7u);  // still the bound type: the explicit shader is not applied
  EXPECT_TRUE(device.calls.empty());
  shaders_set(30, 7u);  // type 30 uses vertex shader 6 and the explicit pixel shader 7
  EXPECT_EQ(device.calls, (std::vector<std::string>{"setVS " + std::to_string(gVsSlots[6].handle),
                                                    "setPS " + std::to_string(gPsSlots[7].handle)}));
  // With an explicit pixel shader the current type is set to -1. If it stayed 30, the next
  // shaders_set(30, 0u) would look like the bound type and leave pixel shader 7 in place.
  EXPECT_EQ(gCurrentShaderType, -1);
  EXPECT_EQ(gPreDrawFunc, &shaders_skin_1bone);
  device.calls.clear();
  shaders_set(30, 0u);  // binds again (the explicit shader forgot the type); the vertex shader is cached
  EXPECT_EQ(device.calls, (std::vector<std::string>{"setPS " + std::to_string(gPsSlots[3].handle)}));
  EXPECT_EQ(gCurrentShaderType, 30);
  EXPECT_FATAL(shaders_set(500, 0u), "Shader type is out of range");
}

// A type whose shaders were not created clears gShaderSetOk so the caller can skip the draw, and
// gCurrentShaderType keeps the last type that did bind.
TEST_F(ShaderLibrary, MissingShadersRefuseTheDrawAndKeepTheType) {
  gFiles["shaders\\shaders.bin"] = library({0, 1, 2});  // no shader 6
  gFiles.erase("shaders\\shadow1_tex0.pso");
  vsrend_create();
  shaders_set(0, 0u);
  ASSERT_EQ(gShaderSetOk, 1);
  shaders_set(6, 0u);
  EXPECT_EQ(gShaderSetOk, 0);
  EXPECT_EQ(gCurrentShaderType, 0);
  shaders_set(15, 0u);  // no vertex shader 15 either
  EXPECT_EQ(gShaderSetOk, 0);
  // The result is 1 when the shader is bound and 0 when it is refused. One missing file costs its
  // own slot and no other, as pixel shader 3 shows.
  EXPECT_EQ(vsrend_set_pixel_shader(9), 0);  // its file was missing
  EXPECT_EQ(vsrend_set_pixel_shader(3), 1);
}

// A shader the device cannot run leaves its slot empty with a log line and the game goes on: a
// pixel shader is then bound as no pixel shader (the texture stages draw it), the types of a vertex
// shader refuse their draws. A shader the device refuses otherwise is a failed check.
TEST_F(ShaderLibrary, AShaderTheDeviceCannotRunIsLoggedAndTheGameGoesOn) {
  std::vector<uint8_t> plain = assembled("vs.1.1\nm4x4 oPos, v0, c2\nmov oD0, v11\nmov oT0.xy, v4");
  // lrp is not a vs.1.1 instruction, so the translator reports the stream as unsupported and the
  // device answers SHADER_NOT_AVAILABLE.
  std::vector<uint8_t> lacking = assembled("vs.1.1\nlrp r0, v0, v0, v0\nmov oPos, r0");
  le::Writer w;
  w.u32(2);
  // Offset and id of the first entry; the second starts where the first stream ends. The two
  // streams differ in length, so the file is written by hand instead of through library().
  w.u32(0), w.u32(0);
  w.u32(uint32_t(plain.size())), w.u32(1);
  w.raw(plain.data(), plain.size());
  w.raw(lacking.data(), lacking.size());
  gFiles["shaders\\shaders.bin"] = w.bytes;
  const std::string cube = "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3";
  // Files 11 and 15 get the same unsupported code, so the different results of binding them below
  // come from the shader id and not from the tokens.
  gFiles[std::string("shaders\\") + gPixelShaderTable[11].file] = assembled(cube);
  gFiles[std::string("shaders\\") + gPixelShaderTable[15].file] = assembled(cube);
  testing::internal::CaptureStderr();
  vsrend_create();  // a failed check would throw here
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(std::string("shaders\\") + gPixelShaderTable[11].file + " uses what this device cannot run"),
            std::string::npos) << log;
  EXPECT_NE(log.find("Vertex shader 1 of shaders\\shaders.bin uses what this device cannot run"), std::string::npos) << log;
  EXPECT_EQ(gPsSlots[11].code, nullptr);
  EXPECT_EQ(gVsSlots[1].code, nullptr);
  device.calls.clear();
  // Reports success although the slot is empty: the library binds handle 0 and lets the texture
  // stages draw. The second call finds that state cached, hence a single "setPS 0" in the log.
  EXPECT_EQ(vsrend_set_pixel_shader(11), 1);
  EXPECT_EQ(vsrend_set_pixel_shader(11), 1);  // bound already
  EXPECT_EQ(device.count("setPS"), 1u);
  EXPECT_EQ(device.count("setPS 0"), 1u);
  EXPECT_EQ(vsrend_set_pixel_shader(15), 0);  // a filter the texture stages cannot draw
  EXPECT_EQ(vsrend_set_pixel_shader(3), 1);
  EXPECT_EQ(device.calls.back(), "setPS " + std::to_string(gPsSlots[3].handle));
  ASSERT_EQ(gShaderTypes[0].vertexShader, 0u);
  shaders_set(0, 0u);
  EXPECT_EQ(gShaderSetOk, 1);
  // Looks up a type that uses vertex shader 1 instead of fixing its number. The bound on the
  // search and the assertion after it keep the test from running past the table if no type uses
  // it.
  uint32_t usesOne = 0;
  while (usesOne < SHADER_TYPE_COUNT && gShaderTypes[usesOne].vertexShader != 1) ++usesOne;
  ASSERT_LT(usesOne, SHADER_TYPE_COUNT);
  shaders_set(int32_t(usesOne), 0u);
  EXPECT_EQ(gShaderSetOk, 0);
  // A release forgets which shaders the device could not run.
  vsrend_release();
  EXPECT_FALSE(gPsSlots[11].notAvailable);
  // A stream no device takes still stops the game with the library's failed check.
  gFiles[std::string("shaders\\") + gPixelShaderTable[11].file] = assembled("ps.1.1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t1");
  // This stream fails translation without being marked unsupported, so createPixelShader returns
  // -1 and the creation stops instead of logging and going on.
  EXPECT_FATAL(vsrend_create(), "failed to create PS");
}

TEST_F(ShaderLibrary, AMissingOrRefusedLibraryIsTriedOncePerCreation) {
  // One entry for vertex shader 0 whose offset, 64, lies beyond the four bytes of code that follow
  // the table.
  const std::vector<uint8_t> refused = {1, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "refused");
    if (missing) gFiles.erase("shaders\\shaders.bin");
    else gFiles["shaders\\shaders.bin"] = refused;
    gReads = 0;
    vsrend_create();
    // A failed load must be remembered within one creation; without that, each type asking for its
    // vertex shader would read the library again and push the count past 24.
    EXPECT_EQ(gReads, 1 + 23);  // the library once, then every pixel-shader file
    EXPECT_EQ(device.count("createVS"), 0u);
    shaders_set(0, 0u);
    EXPECT_EQ(gShaderSetOk, 0);
    // A second creation reads it again; so does the creation after a device reset.
    gReads = 0;
    vsrend_create();
    EXPECT_EQ(gReads, 1 + 23);
    vsrend_release();
    // Puts a valid library in place after the release. The count of reads and the bind below show
    // that the earlier failure was forgotten and does not block the new file.
    gFiles["shaders\\shaders.bin"] = library({0});
    gReads = 0;
    vsrend_create();
    EXPECT_EQ(gReads, 1 + 23);
    EXPECT_EQ(device.count("createVS"), 1u);
    shaders_set(0, 0u);
    EXPECT_EQ(gShaderSetOk, 1);
    vsrend_release();
    // The log has to be emptied because the second round again expects no "createVS" at its start.
    device.calls.clear();
  }
}

TEST_F(ShaderLibrary, ReleaseAndRecreateAcrossADeviceLoss) {
  vsrend_create();
  std::vector<uint32_t> handles;
  // Slots with handle 0 hold no shader and are left out; otherwise empty slots would later be
  // taken for stale handles.
  for (const SHADER_SLOT& s : gVsSlots) if (s.handle) handles.push_back(s.handle);
  int readsBefore = gReads;
  vsrend_release();
  EXPECT_EQ(device.count("deleteVS"), 137u);  // also the shaders no type refers to
  EXPECT_EQ(device.count("deletePS"), 23u);
  for (const SHADER_SLOT& s : gVsSlots) EXPECT_EQ(s.handle, 0u);
  for (const SHADER_SLOT& s : gPsSlots) EXPECT_TRUE(s.handle == 0 && s.code == nullptr);
  EXPECT_EQ(gShaderLibrary, nullptr);
  vsrend_create();
  EXPECT_EQ(gReads - readsBefore, 1 + 23);  // the library and every pixel-shader file are read again
  // The log still holds the first creation, so the total is twice 137.
  EXPECT_EQ(device.count("createVS"), 2 * 137u);
  // Since the device does not reuse numbers, finding an old handle in a slot means that the
  // release did not clear it.
  for (const SHADER_SLOT& s : gVsSlots) {
    if (s.handle) {
      EXPECT_EQ(std::count(handles.begin(), handles.end(), s.handle), 0) << "a stale handle";
    }
  }
  shaders_set(3, 0u);
  EXPECT_EQ(gShaderSetOk, 1);
}

TEST_F(ShaderLibrary, ALibraryNamingAShaderTwiceLeavesNoShaderBehindOnRelease) {
  // Three entries for two slots: both streams for id 5 are made on the device, but slot 5 can hold
  // one handle. The other must be deleted by the library itself, or it would outlive the release.
  gFiles["shaders\\shaders.bin"] = library({5, 0, 5});
  vsrend_create();
  ASSERT_EQ(device.count("createVS"), 3u);
  uint32_t kept = gVsSlots[5].handle;
  EXPECT_NE(kept, 0u);
  shaders_set(5, 0u);
  EXPECT_EQ(gShaderSetOk, 1);
  vsrend_release();
  EXPECT_EQ(device.count("deleteVS"), 3u);  // every shader made on the device is deleted once
  // Checks that the handle kept in the slot is not deleted twice, which the total of 3 alone would
  // not prove.
  EXPECT_EQ(device.count("deleteVS " + std::to_string(kept)), 1u);
}

TEST_F(ShaderLibrary, AdaptiveAndConstantShaders) {
  vsrend_create();
  shaders_set(0, 0u);  // binds tex1.pso (id 3)
  device.calls.clear();
  // Blend kind 1 maps to pixel shader 5. The adaption changes the pixel shader behind the type's
  // back, so the type is forgotten and the next shaders_set binds in full.
  shaders_set_adapt_ps(shaders_adapt_ps_for_blend(1));
  EXPECT_EQ(device.calls, (std::vector<std::string>{"setPS " + std::to_string(gPsSlots[5].handle)}));
  EXPECT_EQ(gPsAdapted, 1u);
  EXPECT_EQ(gCurrentShaderType, -1);
  shaders_set(3, 0u);  // default shadow1_tex1 (id 10) with its constant
  // Must be set before the bind: the constant is uploaded while the type is being set, with the
  // value spread over the four components.
  gShadowValue = 0.25f;
  shaders_set(15, 0u);  // shadow1_tex0 (id 9): c4 = the shadow value
  EXPECT_EQ(device.psConst[4], (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
  device.calls.clear();
  // Clears the cached bindings so that the next type binds in full whatever came before it.
  shaders_forget_state();
  shaders_set(12, 0u);  // tex0.pso: not tex1, so no additive variant is applied
  shaders_set_adapt_ps(5);
  EXPECT_EQ(device.count("setPS " + std::to_string(gPsSlots[5].handle)), 0u);
  // Binding type 128 runs the constants callback of its descriptor, which puts the U scale in the
  // x of c28 and the V scale in the y of c29.
  gEffectsUScale = 0.5f;
  gEffectsVScale = 0.75f;
  shaders_set(128, 0u);
  EXPECT_EQ(device.vsConst[28], (std::vector<float>{0.5f, 0, 0, 0}));
  EXPECT_EQ(device.vsConst[29], (std::vector<float>{0, 0.75f, 0, 0}));
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = float(i);
  // The matrix goes to c2 to c5, where the shaders' m4x4 reads it. With m[i] = i, the last row 12
  // to 15 must arrive in c5 unchanged; a transposed upload would put 3, 7, 11, 15 there.
  vsrend_set_world_view_proj(m);
  vsrend_set_bone_matrix(m, 1);
  EXPECT_EQ(device.vsConst[5], (std::vector<float>{12, 13, 14, 15}));  // rows as stored, not transposed
  // c28 held 0.5 from the UV scale above, so reading 0 proves that the bone matrix was written to
  // that register.
  EXPECT_EQ(device.vsConst[28][0], 0.0f);                              // bone matrix 1 starts at c28
}

TEST_F(ShaderLibrary, AnAdaptedShaderLastsOnlyUntilATypeBindsItsOwn) {
  vsrend_create();
  shaders_set(0, 0u);  // tex1.pso
  shaders_set_adapt_ps(5);
  shaders_set_adapt_ps(7);  // from one variant to another while an adapted shader is bound
  // The current pixel shader is kept as the address of its slot cast to an integer, not as an id
  // or a device handle.
  EXPECT_EQ(gCurrentPixelShader, reinterpret_cast<uintptr_t>(&gPsSlots[7]));
  // Binding a type's own shader must also end the adapted state. If it did not, the next adaption
  // would take shader 10 for a variant and replace it.
  shaders_set(3, 0u);  // shadow1_tex1.pso (id 10) replaces the adapted shader
  ASSERT_EQ(gCurrentPixelShader, reinterpret_cast<uintptr_t>(&gPsSlots[10]));
  device.calls.clear();
  shaders_set_adapt_ps(5);  // not tex1 and no adapted shader bound: the type keeps its own
  EXPECT_EQ(gCurrentPixelShader, reinterpret_cast<uintptr_t>(&gPsSlots[10]));
  EXPECT_EQ(device.count("setPS"), 0u);
  shaders_set(0, 0u);
  shaders_set_adapt_ps(5);  // tex1 again: adapted
  EXPECT_EQ(gCurrentPixelShader, reinterpret_cast<uintptr_t>(&gPsSlots[5]));
}

TEST_F(ShaderLibrary, LibraryFilesAreCheckedBeforeUse) {
  std::vector<uint32_t> tokens;
  std::vector<ShaderLibraryEntry> entries;
  // Each case breaks one rule of the format. The second claims two entries, which need 4 + 16 = 20
  // bytes, and has 8; the third has offset 2 where tokens are 4 bytes; the last names 137, one
  // past the highest id, 136.
  struct { std::vector<uint8_t> bytes; const char* why; } cases[] = {
      {{1, 0}, "shorter than its count"},
      {{2, 0, 0, 0, 0, 0, 0, 0}, "shorter than its entry table"},
      {{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, "not on a token boundary"},
      {{1, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, "past the end of the file"},
      {{1, 0, 0, 0, 0, 0, 0, 0, 137, 0, 0, 0, 1, 2, 3, 4}, "names vertex shader 137"},
  };
  for (const auto& c : cases) {
    std::string why = shaders_parse_library(c.bytes, tokens, entries);
    EXPECT_NE(why.find(c.why), std::string::npos) << "wanted " << c.why << ", got " << why;
    // A refusal leaves no entries behind, so a caller cannot walk half of a bad table.
    EXPECT_TRUE(entries.empty());
  }
  EXPECT_EQ(shaders_parse_library(library({5, 9}), tokens, entries), "");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].id, 9u);
  // A refused library creates nothing and binds nothing.
  gFiles["shaders\\shaders.bin"] = cases[3].bytes;
  vsrend_create();
  EXPECT_EQ(device.count("createVS"), 0u);
  EXPECT_EQ(gShaderLibrary, nullptr);
}

TEST(ShaderMaterials, ResetAndDefaults) {
  MATERIAL_STAGE stages[3];
  // The texture and the blend of 9 are set beforehand so that the checks below prove the reset
  // clears them and does not merely leave fresh values alone.
  stages[1].texture = &stages[0];
  MATERIAL m;
  m.blend = 9;
  material_reset(&m, "Name", 3, stages);
  EXPECT_STREQ(m.name, "Name");
  EXPECT_EQ(m.colour[3], 1.0f);
  EXPECT_EQ(m.colour2[0], 0.0f);
  EXPECT_EQ(m.stageCount, 3);
  EXPECT_EQ(m.blend, 0u);
  EXPECT_EQ(stages[1].texture, nullptr);
  EXPECT_EQ(stages[2].addressU, 3u);
  // Three stages are accepted above and four are a fatal check, so the limit is not clamped
  // silently.
  EXPECT_FATAL(material_reset(&m, "Too many", 4, stages), "material_reset() - too many texture stages");
  shaders_init_default_materials();
  EXPECT_STREQ(gDefaultLShadowMaterial.name, "Default LShadow Primitive");
  EXPECT_EQ(gDefaultLShadowMaterial.blend, 3u);
  EXPECT_EQ(gDefaultLShadowMaterial.flags, 0x20u);
  EXPECT_EQ(gDefaultLine3DMaterial.stageCount, 0);
  EXPECT_EQ(gTextureDisplayMaterial.stageCount, 1);
}

}  // namespace
