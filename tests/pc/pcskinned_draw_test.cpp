// A skinned model drawn end to end on the GL device: a bundle with a swizzled texture, a mesh of
// packed two-bone vertices and an index buffer, a model of two bones whose level of detail has a
// bone palette, loaded and fixed up as a bundle load does; an object with bone 1 moved is drawn
// with the object-matrix set-up and the opaque level draw through the fixed-function pipeline
// and through the shader pipeline. The pixels agree between the two and with where the blended
// vertices land.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "pc/pcdraw.h"
#include "pc/pcpipes.h"
#include "pc/pcrendstate.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "pc/pcskin.h"
#include "shaderasm.h"
#include "shaderlib_writer.h"
#include "shader_files.h"
#include "skinned_fixture.h"

namespace {

using namespace skinned_test;
using d3d8host::DeviceKind;

using shader_files::tokensOf;
auto& gShaderFiles = shader_files::files();
// The shader library: every vertex shader places the position by the view-projection in c2 and
// passes the diffuse colour and, where its layout has one, the first texture pair; every pixel
// shader multiplies the first stage's texel by the diffuse colour, or passes the colour when it
// uses no stage (what the fixed-function pipeline's stages for the same ids do).
void shaderFiles() {
  std::vector<toollib::LibraryShader> shaders;
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) {
    VsDecl decl = gVsDescriptors[id].decl;
    bool textured = decl == VSDECL_STANDARD || decl == VSDECL_BUMP || decl == VSDECL_ANIM_TEX || decl == VSDECL_ANIM_TEX_SKIN;
    shaders.push_back({id, tokensOf(std::string("vs.1.1\nm4x4 oPos, v0, c2\nmov oD0, v11\n") + (textured ? "mov oT0.xy, v4\n" : ""))});
  }
  gShaderFiles["shaders\\shaders.bin"] = toollib::shaderLibraryFile(shaders);
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
    gShaderFiles[std::string("shaders\\") + gPixelShaderTable[id].file] = toollib::shaderBytes(
        tokensOf(gPixelShaderTable[id].stages ? "ps.1.1\ntex t0\nmul r0, t0, v0\n" : "ps.1.1\nmov r0, v0\n"));
}

xmathMatrix translation(float x, float y) {
  xmathMatrix m = gIdentityMatrix;
  m.m[12] = x, m.m[13] = y;
  return m;
}

void expectColour(uint32_t got, uint32_t want, const std::string& what) {
  for (int s : {0, 8, 16, 24}) EXPECT_NEAR(int((got >> s) & 0xFF), int((want >> s) & 0xFF), 2) << what << " shift " << s;
}

class SkinnedDraw : public SkinnedModelTest {
 protected:
  void SetUp() override {
    SkinnedModelTest::SetUp();
    gShaderFiles.clear();
    gShaderFileReader = shader_files::read;
  }
  void TearDown() override {
    if (dev()) dev()->SetStreamSource(0, nullptr, 0);
    rend_pipeline_call(PIPE_RELEASE);
    pcpipes_bind_device(nullptr);
    gShaderFileReader = shaders_read_file;
    gViewMatrix = gProjMatrix = nullptr;
    SkinnedModelTest::TearDown();
  }
};

TEST_F(SkinnedDraw, BlendedVerticesLandAlikeThroughBothPipelines) {
  shaderFiles();
  d3d8host::set_device_kind(DeviceKind::Gl);
  start();
  ASSERT_NE(dev(), nullptr);
  pcpipes_bind_device(dev());

  // The texture set: one swizzled 2 x 2 A8R8G8B8 texture whose texel (1, 0) is stored third.
  const uint32_t stored[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF80u, 0xFFFFFFFFu};
  toollib::XprTexture tex;
  tex.format = 0x06;
  tex.log2Width = tex.log2Height = 1;
  {
    le::Writer w;
    for (uint32_t t : stored) w.u32(t);
    tex.data = w.bytes;
  }
  toollib::XprContents set;
  set.textures.push_back(tex);
  xprmem::files()["skin_set.xpr"] = toollib::writeXpr(set);

  // Palette 0 gives row 0 to bone 1 and row 1 to bone 0. The left edge follows bone 0 alone; the
  // right edge is half bone 1 and half bone 0. Two vertices before the section's first lie far
  // off, so a draw that took them would show.
  const std::vector<uint32_t> palette = {1, 0};
  const float uv[2] = {0.75f, 0.25f};  // texel (1, 0)
  const uint32_t diffuse = 0xFF808080u;
  std::vector<PackedVertex> vertices = {
      {{0.9f, 0.9f, 0.5f}, {0, 0, 1}, {0, 1}, {0.5f, 0.5f}, {uv[0], uv[1]}, 0xFFFFFFFFu},
      {{0.9f, -0.9f, 0.5f}, {0, 0, 1}, {0, 1}, {0.5f, 0.5f}, {uv[0], uv[1]}, 0xFFFFFFFFu},
      {{-0.5f, -0.5f, 0.5f}, {0, 0, 1}, {1, 0}, {1.0f, 0.0f}, {uv[0], uv[1]}, diffuse},
      {{-0.5f, 0.5f, 0.5f}, {0, 0, 1}, {1, 0}, {1.0f, 0.0f}, {uv[0], uv[1]}, diffuse},
      {{0.0f, 0.5f, 0.5f}, {0, 0, 1}, {0, 1}, {0.5f, 0.5f}, {uv[0], uv[1]}, diffuse},
      {{0.0f, -0.5f, 0.5f}, {0, 0, 1}, {0, 1}, {0.5f, 0.5f}, {uv[0], uv[1]}, diffuse},
  };
  meshFile({vertices}, {0, 1, 2, 0, 2, 3});

  toollib::ChunkStream s;
  toollib::MaterialSpec skin;
  skin.name = "skin";
  skin.stages = {{0, 1, 1}};
  s.chunk("MATL", toollib::textureSetBodyFrom("skin_set", "skin_set.xpr", 1, {skin}));
  s.chunk("GEOM", toollib::meshBody("skin_mesh", "skin_mesh.xpr", {{uint32_t(vertices.size()), kTwoBoneFormat}}, {6}));
  toollib::ModelSpec spec = model("hero", 2);
  spec.texturesNeeded = 1;
  s.chunk("MODE", toollib::modelBodyFrom(spec));
  toollib::LodSpec lod;
  lod.mesh = "skin_mesh";
  toollib::PrimSpec sec = section(0, 2, 4, 0x1);
  sec.startIndex = 0;
  sec.primCount = 2;
  sec.bonePalette = 0;
  sec.drawFlags = 0x1;  // two-sided: the winding does not matter here
  lod.opaque = {sec};
  lod.palettes = {palette};
  s.chunk("LODY", toollib::lodBodyFrom(lod));
  MODEL* m = loadStream(s);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->lods, nullptr);
  ASSERT_NE(m->resource, nullptr);
  ASSERT_EQ(m->resource->textureCount, 1u);

  // The object: placed at the origin, bone 0 at rest; bone 1 moves right and up in the first
  // frame, left and down in the next.
  const xmathMatrix poses[2][2] = {{gIdentityMatrix, translation(0.5f, 0.5f)}, {gIdentityMatrix, translation(-0.25f, -0.5f)}};
  xmathMatrix frames[2][2];
  SCENE_OBJECT* o = object(scene(), m);
  ASSERT_NE(o->skinOutput, nullptr);
  ASSERT_EQ(o->skinOutput->buffers.size(), 1u);
  o->placement[0] = o->placement[1] = gIdentityMatrix;
  o->boneMatrices[0] = frames[0];
  o->boneMatrices[1] = frames[1];

  // Where the four corners land in each pose, and the probes: each probe's expected coverage
  // comes from the blended corners. In every pose some probe is covered or left only because
  // bone 1 moved, and some probe tells the weights as stored from the first influence alone.
  const Point probes[] = {{0.125f, 0.6f}, {0.125f, -0.4f}, {-0.4f, 0.0f}, {-0.6f, 0.0f},
                          {0.375f, 0.3f}, {0.125f, 0.0f},  {-0.3f, 0.4f}, {-0.3f, -0.6f}, {-0.2f, 0.15f}};
  Point corners[2][4];
  bool weightsMatter = false;
  for (int f = 0; f < 2; ++f) {
    Point rest[4], first[4];
    for (int i = 0; i < 4; ++i) {
      const PackedVertex& v = vertices[2 + i];
      corners[f][i] = skinnedAt(v, palette, poses[f]);
      rest[i] = {v.pos[0], v.pos[1]};
      PackedVertex one = v;
      one.weights[0] = 1.0f, one.weights[1] = 0.0f;
      first[i] = skinnedAt(one, palette, poses[f]);
    }
    bool movedMatters = false;
    for (Point p : probes) {
      movedMatters |= inside(p, corners[f]) != inside(p, rest);
      weightsMatter |= inside(p, corners[f]) != inside(p, first);
    }
    ASSERT_TRUE(movedMatters) << "pose " << f;
  }
  ASSERT_TRUE(weightsMatter);

  const uint32_t ps = gShaderTypes[48].pixelShader;
  const uint32_t covered = gPixelShaderTable[ps].stages ? 0xFF008040u : diffuse;  // diffuse x texel, or diffuse
  const uint32_t background = 0xFF000000u;
  std::vector<uint32_t> fixedFunction;
  gViewProjMatrix = gIdentityMatrix;
  gViewMatrix = gProjMatrix = &gIdentityMatrix;
  for (int32_t kind : {1, 2}) {
    rend_pipeline_call(PIPE_RELEASE);
    rend_install_pipeline_kind(kind);
    rend_pipeline_call(PIPE_CREATE);
    o->skinOutput->lastSkinned[0] = 0;  // skinned afresh in each pipeline
    for (int f = 0; f < 2; ++f) {
      // A new frame: the bone matrices of the pose, the next presented frame, and the stream
      // unbound (through the cache) so that binding the section skins it again.
      for (auto& copy : frames) copy[0] = poses[f][0], copy[1] = poses[f][1];
      ++gPresentCount;
      rend_forget_draw_state();
      shaders_forget_state();
      rend_set_stream_source(0, nullptr, 0);
      dev()->SetRenderState(D3DRS_FOGENABLE, 0);
      dev()->SetRenderState(D3DRS_LIGHTING, 0);
      dev()->SetRenderState(D3DRS_ZENABLE, 0);
      dev()->Clear(0, nullptr, 7, background, 1.0f, 0);
      rend_clear_draw_stats();
      rend_set_object_matrices(o, m, m->lods, 0);
      rend_draw_opaque_lod(m->lods, 0x1);
      EXPECT_EQ(gDrawCalls[10], 1u) << "pipeline " << kind << " pose " << f;
      EXPECT_EQ(o->skinOutput->lastSkinned[0], gPresentCount);
      for (size_t i = 0; i < std::size(probes); ++i) {
        uint32_t got = pixelAt(dev(), probes[i]);
        std::string what = "pipeline " + std::to_string(kind) + " pose " + std::to_string(f) + " probe " + std::to_string(i);
        expectColour(got, inside(probes[i], corners[f]) ? covered : background, what);
        if (kind == 1) fixedFunction.push_back(got);
        else EXPECT_EQ(got, fixedFunction[f * std::size(probes) + i]) << what << ": the pipelines disagree";
      }
    }
  }
}

}  // namespace
