#pragma once
// Skinned models loaded the way the game loads them: a bundle of a texture set, a mesh whose
// vertex buffers hold packed two-bone vertices, models and their levels of detail, written by our
// writers, served from memory and fixed up; the packed buffers are made on the device of the
// render fixture. Scenes and objects made here are the scene list's for the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/d3d8.h"
#include "host/le.h"
#include "modelwriter.h"
#include "pc/pcresource.h"
#include "pc/pcresourcevb.h"
#include "render/bundle_fixture.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xball.h"
#include "render/xpr_fixture.h"
#include "rend_fixture.h"
#include "xprwriter.h"

namespace skinned_test {

// Packed two-bone vertices: position, normal, four bone bytes, two weights, one pair, colour.
constexpr uint32_t kTwoBoneFormat = VIS_XYZ | VIS_NORMAL | VIS_BONES | 0x8 | 0x20 | VIS_DIFFUSE;
constexpr uint32_t kTwoBoneStride = 48;

struct PackedVertex {
  float pos[3];
  float normal[3];
  uint8_t bones[2];  // palette rows
  float weights[2];
  float uv[2];
  uint32_t colour;
};
inline std::vector<uint8_t> packTwoBone(const std::vector<PackedVertex>& vs) {
  le::Writer w;
  for (const PackedVertex& v : vs) {
    for (float f : v.pos) w.f32(f);
    for (float f : v.normal) w.f32(f);
    w.u32(uint32_t(v.bones[0]) * 4 | uint32_t(v.bones[1]) * 4 << 8);  // a byte holds 4 x the row
    w.f32(v.weights[0]), w.f32(v.weights[1]);
    w.f32(v.uv[0]), w.f32(v.uv[1]);
    w.u32(v.colour);
  }
  return w.bytes;
}
// count vertices whose x is their number, bones 0 and 1 at half weight each.
inline std::vector<PackedVertex> numbered(uint32_t count) {
  std::vector<PackedVertex> vs;
  for (uint32_t i = 0; i < count; ++i) vs.push_back({{float(i), 1, 2}, {0, 0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, 0xFF000000u | i});
  return vs;
}

// A two-bone model (or one of `bones` bones) with its texture set and mesh.
inline toollib::ModelSpec model(const char* name, uint32_t bones, uint32_t flags = 0) {
  toollib::ModelSpec m;
  m.name = name;
  m.flags = flags;
  m.textureSet = "skin_set";
  for (uint32_t b = 0; b < bones; ++b) m.bones.push_back({int16_t(b == 0 ? -1 : 0), 100 + b});
  return m;
}
// A section of the mesh's vertex buffer vb drawing count vertices from first.
inline toollib::PrimSpec section(uint32_t vb, uint32_t first, uint32_t count, uint16_t flags = 1) {
  toollib::PrimSpec p;
  p.flags = flags;
  p.vertexBuffer = vb;
  p.shaderId = 48;
  p.startVertex = first;
  p.vertexCount = count;
  return p;
}

class SkinnedModelTest : public rend_test::RendTest {
 protected:
  void SetUp() override {
    rend_test::RendTest::SetUp();
    bundleReset();
    xpr_set_io(&xprmem::kIo);
    xprmem::files().clear();
    gSceneList = nullptr;
  }
  void TearDown() override {
    for (SCENE* s = gSceneList; s; s = s->next)
      for (SCENE_OBJECT* o = s->objects; o; o = o->next) {
        pcresource_free_output_vb(o->skinOutput);
        pcresource_free_output_vb(o->secondSkinOutput);
      }
    gSceneList = nullptr;
    scenes_.clear();
    objects_.clear();
    // The bins give their device objects back while the device lives, the later bins (whose
    // models may use an earlier bin's resources) first.
    for (uint32_t b = ALL_BIN_COUNT; b-- > 0;) allUnloadBin(b);
    bundleReset();
    xpr_set_io(nullptr);
    xprmem::asyncClose();
    xprmem::openFiles().clear();
    rend_test::RendTest::TearDown();
  }
  // The mesh file: one vertex buffer per entry, and one index buffer of the given indices.
  static void meshFile(const std::vector<std::vector<PackedVertex>>& vbs, const std::vector<uint16_t>& indices = {0, 1, 2}) {
    toollib::XprContents mesh;
    for (const auto& v : vbs) mesh.vertexBuffers.push_back({packTwoBone(v)});
    le::Writer ib;
    for (uint16_t i : indices) ib.u16(i);
    mesh.indexBuffers.push_back({ib.bytes});
    xprmem::files()["skin_mesh.xpr"] = toollib::writeXpr(mesh);
  }
  // The texture set and the mesh chunks (mesh buffers as meshFile wrote them) at the head of a
  // stream.
  static toollib::ChunkStream resources(const std::vector<uint32_t>& vertexCounts, uint32_t indexCount = 3,
                                        uint32_t textures = 0) {
    if (!xprmem::files().count("skin_set.xpr")) xprmem::files()["skin_set.xpr"] = toollib::writeXpr({});
    toollib::ChunkStream s;
    s.chunk("MATL", toollib::textureSetBody("skin_set", "skin_set.xpr", textures, {"skin"}));
    std::vector<toollib::MeshVb> vbs;
    for (uint32_t n : vertexCounts) vbs.push_back({n, kTwoBoneFormat});
    s.chunk("GEOM", toollib::meshBody("skin_mesh", "skin_mesh.xpr", vbs, {indexCount}));
    return s;
  }
  // The same head with a white 2 x 2 texture on the "skin" material, so a covered pixel shows the
  // vertex colour.
  static toollib::ChunkStream whiteResources(const std::vector<uint32_t>& vertexCounts, uint32_t indexCount) {
    toollib::XprTexture tex;
    tex.format = 0x06;
    tex.log2Width = tex.log2Height = 1;
    le::Writer white;
    for (int i = 0; i < 4; ++i) white.u32(0xFFFFFFFFu);
    tex.data = white.bytes;
    toollib::XprContents set;
    set.textures.push_back(tex);
    xprmem::files()["skin_set.xpr"] = toollib::writeXpr(set);
    toollib::ChunkStream s;
    toollib::MaterialSpec skin;
    skin.name = "skin";
    skin.stages = {{0, 1, 1}};
    s.chunk("MATL", toollib::textureSetBodyFrom("skin_set", "skin_set.xpr", 1, {skin}));
    std::vector<toollib::MeshVb> vbs;
    for (uint32_t n : vertexCounts) vbs.push_back({n, kTwoBoneFormat});
    s.chunk("GEOM", toollib::meshBody("skin_mesh", "skin_mesh.xpr", vbs, {indexCount}));
    return s;
  }
  // Loads the stream into a bin and activates and fixes up as a bundle load does (or only
  // activates, leaving the models as they arrived).
  static MODEL* loadStream(toollib::ChunkStream& s, uint32_t bin = 3, bool fixup = true) {
    s.term();
    uint8_t* buf = static_cast<uint8_t*>(std::malloc(s.bytes().size()));
    std::memcpy(buf, s.bytes().data(), s.bytes().size());
    allAddToBin(bin, buf);  // the bin owns the buffer from here
    allParseBuffer(buf, uint32_t(s.bytes().size()));
    MODEL* m = allLoad(nullptr, ALL_FLAG_NO_FILE, bin);
    if (fixup) activate_and_fixup_resources();
    else resman_activate_all();
    return m;
  }
  // A scene at the front of the scene list.
  SCENE* scene() {
    scenes_.push_back(std::make_unique<SCENE>());
    SCENE* s = scenes_.back().get();
    s->next = gSceneList;
    gSceneList = s;
    return s;
  }
  // An object of the scene with its models, made as scene-object creation makes it.
  SCENE_OBJECT* object(SCENE* s, MODEL* model, MODEL* second = nullptr) {
    objects_.push_back(std::make_unique<SCENE_OBJECT>());
    SCENE_OBJECT* o = objects_.back().get();
    o->model = model;
    o->secondModel = second;
    o->scene = s;
    o->next = s->objects;
    s->objects = o;
    if (model && model->boneCount() > 1) o->skinOutput = pcresource_create_output_vb(o, model);
    if (second && second->boneCount() > 1) o->secondSkinOutput = pcresource_create_output_vb(o, second);
    return o;
  }

  std::vector<std::unique_ptr<SCENE>> scenes_;
  std::vector<std::unique_ptr<SCENE_OBJECT>> objects_;
};

// ---- reading the drawn picture ----
// Where a packed vertex lands: the sum over its two influences of weight x (position x bone).
struct Point {
  float x, y;
};
inline Point skinnedAt(const PackedVertex& v, const std::vector<uint32_t>& palette, const xmathMatrix* bones) {
  Point p{0, 0};
  for (int k = 0; k < 2; ++k) {
    const float* b = bones[palette[v.bones[k]]].m;
    p.x += v.weights[k] * (v.pos[0] * b[0] + v.pos[1] * b[4] + v.pos[2] * b[8] + b[12]);
    p.y += v.weights[k] * (v.pos[0] * b[1] + v.pos[1] * b[5] + v.pos[2] * b[9] + b[13]);
  }
  return p;
}
// Inside the convex quad a, b, c, d (either winding), by the signs of the edge functions.
inline bool inside(Point q, const Point (&c)[4]) {
  int pos = 0, neg = 0;
  for (int i = 0; i < 4; ++i) {
    Point a = c[i], b = c[(i + 1) % 4];
    float e = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    pos += e > 0, neg += e < 0;
  }
  return pos == 0 || neg == 0;
}
inline uint32_t pixelAt(IDirect3DDevice8* dev, Point clip) {
  IDirect3DSurface8* back = nullptr;
  EXPECT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Clip space to the 640 x 480 back buffer, y down from the top row.
  int px = int((clip.x + 1) * 0.5f * 640), py = int((1 - clip.y) * 0.5f * 480);
  uint32_t v = 0;
  std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + py * lr.Pitch + px * 4, 4);
  back->UnlockRect();
  back->Release();
  return v;
}
}  // namespace skinned_test
