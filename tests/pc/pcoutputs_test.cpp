// The output buffers of scene objects with skinned models: which sections get one and in which
// order, what each holds when made, and their release and remaking around a device reset.
#include <gtest/gtest.h>

#include "pc/pcrendlog.h"
#include "skinned_fixture.h"
#include "support/fatal.h"

namespace {

using namespace skinned_test;
using toollib::LodSpec;
using toollib::PrimSpec;
using Outputs = SkinnedModelTest;

const std::vector<SECTION_LINK>& opaque(const LOD* lod) { return lod->sections->opaque; }
const std::vector<SECTION_LINK>& transparent(const LOD* lod) { return lod->sections->transparent; }

// Output vertex j of buffer i of out (44-byte layout: position, normal, colour, two pairs).
struct OutVertex {
  float pos[3];
  float normal[3];
  uint32_t colour;
};
OutVertex outputVertex(const SKIN_OUTPUT* out, uint32_t i, uint32_t j) {
  OutVertex v{};
  uint8_t* p = nullptr;
  EXPECT_GE(out->buffers[i]->Lock(0, 0, &p, D3DLOCK_READONLY), 0);
  if (!p) return v;
  std::memcpy(v.pos, p + 44 * j, 12);
  std::memcpy(v.normal, p + 44 * j + 12, 12);
  v.colour = le::u32(p + 44 * j + 24);
  out->buffers[i]->Unlock();
  return v;
}

// Two levels of detail of three opaque and one transparent section, every section its own first
// vertex and count, so each buffer shows which section it was made for.
LodSpec fourSections(uint32_t firstBase) {
  LodSpec l;
  l.distance = float(firstBase + 1);  // the model keeps its levels by switch distance
  l.mesh = "skin_mesh";
  for (uint32_t k = 0; k < 3; ++k) l.opaque.push_back(section(0, firstBase + k, k + 1));
  l.transparent.push_back(section(0, firstBase + 3, 4, 0x11));
  return l;
}

TEST_F(Outputs, EverySectionOfBothLevelsGetsTheNextBufferInWalkOrder) {
  start();
  meshFile({numbered(16)});
  toollib::ChunkStream s = resources({16});
  s.chunk("MODE", toollib::modelBodyFrom(model("hero", 2)));
  s.chunk("LODY", toollib::lodBodyFrom(fourSections(0)));
  s.chunk("LODY", toollib::lodBodyFrom(fourSections(8)));
  MODEL* m = loadStream(s);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->lods && m->lods->next);
  size_t made = d3d8host::calls_of("CreateVertexBuffer").size();
  SCENE_OBJECT* o = object(scene(), m);
  SKIN_OUTPUT* out = o->skinOutput;
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->buffers.size(), 8u);
  EXPECT_EQ(d3d8host::calls_of("CreateVertexBuffer").size() - made, 8u);
  // Walk order: the first level's opaque sections, its transparent one, then the second level's.
  struct Expect {
    const SECTION_LINK* link;
    uint32_t first, count;
  };
  const LOD* a = m->lods;
  const LOD* b = m->lods->next;
  const Expect order[8] = {{&opaque(a)[0], 0, 1}, {&opaque(a)[1], 1, 2}, {&opaque(a)[2], 2, 3}, {&transparent(a)[0], 3, 4},
                           {&opaque(b)[0], 8, 1}, {&opaque(b)[1], 9, 2}, {&opaque(b)[2], 10, 3}, {&transparent(b)[0], 11, 4}};
  for (uint32_t i = 0; i < 8; ++i) {
    const Expect& e = order[i];
    EXPECT_EQ(e.link->outputIndex, i);
    EXPECT_EQ(out->vertexCounts[i], e.count) << i;
    EXPECT_EQ(out->lastSkinned[i], 0u) << i;  // the first draw always skins
    // Each output vertex starts as the section's own vertex in the 44-byte layout: the packed
    // position, the normal as stored for skinning (negated), the colour.
    for (uint32_t j = 0; j < e.count; ++j) {
      OutVertex v = outputVertex(out, i, j);
      EXPECT_EQ(v.colour, 0xFF000000u | (e.first + j)) << i << " " << j;
      EXPECT_EQ(v.pos[0], float(e.first + j));
      EXPECT_EQ(v.normal[2], -1.0f);
    }
  }
  const auto creations = d3d8host::calls_of("CreateVertexBuffer");
  for (size_t i = made; i < creations.size(); ++i) EXPECT_EQ(creations[i].args[3], uint64_t(D3DPOOL_DEFAULT));
  EXPECT_EQ(d3d8host::calls_of("CreateVertexBuffer").back().args[0], 4u * 44u);
  // The model's format word for the skinned buffer: position-and-normal output of 44 bytes.
  const SkinBuffer* sb = pcresource_skin_buffer(opaque(a)[0].vertexStream);
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(sb->desc.format, VIS_STANDARD);
  EXPECT_EQ(sb->desc.stride, 44u);
}

TEST_F(Outputs, ModelsOfOneBoneGetNoneAndLinkedModelsAndShadowsFollowInOrder) {
  start();
  meshFile({numbered(16)});
  LodSpec one;
  one.mesh = "skin_mesh";
  one.opaque = {section(0, 0, 1)};
  LodSpec two;
  two.mesh = "skin_mesh";
  two.opaque = {section(0, 1, 2), section(0, 3, 3)};
  LodSpec shadow;
  shadow.mesh = "skin_mesh";
  shadow.transparent = {section(0, 6, 4, 0x10)};
  toollib::ChunkStream s = resources({16});
  s.chunk("MODE", toollib::modelBodyFrom(model("prop", 1)));
  s.chunk("LODY", toollib::lodBodyFrom(one));
  s.chunk("MODE", toollib::modelBodyFrom(model("hero", 2)));
  s.chunk("LODY", toollib::lodBodyFrom(one));
  s.chunk("MODE", toollib::modelBodyFrom(model("hero_cape", 1, MODEL_FLAG_LINKED)));
  s.chunk("LODY", toollib::lodBodyFrom(two));
  s.chunk("MODE", toollib::modelBodyFrom(model("hero_hair", 3, MODEL_FLAG_LINKED)));
  s.chunk("LODY", toollib::lodBodyFrom(two));
  s.chunk("SHAD", toollib::lodBodyFrom(shadow));
  MODEL* hero = loadStream(s);
  ASSERT_NE(hero, nullptr);
  ASSERT_STREQ(hero->name, "hero");
  MODEL* prop = hero->next;
  ASSERT_STREQ(prop->name, "prop");
  MODEL* cape = hero->linked;
  ASSERT_TRUE(cape && cape->linked);
  MODEL* hair = cape->linked;
  // Linked models are not in the registry; their sections are linked here as a loader of worn
  // parts would.
  model_fixup(cape);
  model_fixup(hair);

  EXPECT_EQ(pcresource_create_output_vb(nullptr, prop), nullptr);
  SCENE* sc = scene();
  SCENE_OBJECT* plain = object(sc, prop);
  EXPECT_EQ(plain->skinOutput, nullptr);
  SCENE_OBJECT* o = object(sc, hero, prop);
  ASSERT_NE(o->skinOutput, nullptr);
  EXPECT_EQ(o->secondSkinOutput, nullptr);
  // hero's level, then its shadow (a bundle's shadow belongs to the registered model), the
  // one-bone cape skipped, then hair's two sections.
  const SKIN_OUTPUT* out = o->skinOutput;
  ASSERT_EQ(out->buffers.size(), 4u);
  ASSERT_NE(hero->shadow, nullptr);
  EXPECT_EQ(opaque(hero->lods)[0].outputIndex, 0u);
  EXPECT_EQ(transparent(hero->shadow)[0].outputIndex, 1u);
  EXPECT_EQ(opaque(hair->lods)[0].outputIndex, 2u);
  EXPECT_EQ(opaque(hair->lods)[1].outputIndex, 3u);
  EXPECT_EQ(out->vertexCounts, (std::vector<uint32_t>{1, 4, 2, 3}));
  EXPECT_EQ(outputVertex(out, 1, 0).colour, 0xFF000006u);
  EXPECT_EQ(outputVertex(out, 3, 2).colour, 0xFF000005u);
  // Starting the walk at the linked model counts from there.
  SKIN_OUTPUT* fromHair = pcresource_create_output_vb(nullptr, hair);
  ASSERT_NE(fromHair, nullptr);
  EXPECT_EQ(fromHair->buffers.size(), 2u);
  EXPECT_EQ(opaque(hair->lods)[0].outputIndex, 0u);
  pcresource_free_output_vb(fromHair);
}

// A skinned model whose level of detail names a mesh nobody registered keeps its sections
// unlinked: its outputs are a failed check rather than a read through an empty link.
TEST_F(Outputs, UnlinkedSectionsOfASkinnedModelAreAFailedCheck) {
  start();
  meshFile({numbered(4)});
  LodSpec l;
  l.opaque = {section(0, 0, 2)};  // names no mesh: nothing to link against
  toollib::ChunkStream s = resources({4});
  s.chunk("MODE", toollib::modelBodyFrom(model("ghost", 2)));
  s.chunk("LODY", toollib::lodBodyFrom(l));
  MODEL* m = loadStream(s);
  ASSERT_NE(m, nullptr);
  EXPECT_FATAL(pcresource_create_output_vb(nullptr, m), "Skinned model ghost has sections that are not fixed up!");
}

// Packed buffers the device refuses: the log holds the device's result text, then a line of the
// call's own; a refused creation leaves the record without a buffer, a refused lock keeps the
// buffer unfilled.
TEST_F(Outputs, RefusedPackedBuffersLogTheDeviceResult) {
  start();
  const std::vector<uint8_t> data(2 * 44, 0);
  struct Case {
    const char* call;
    HRESULT result;
    bool vertex;
    const char* line;
  } cases[] = {
      {"CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, true, "  CreateVertexBuffer() fails for a packed vertex buffer of 2 vertices!\r\n"},
      {"CreateIndexBuffer", E_OUTOFMEMORY, false, "  CreateIndexBuffer() fails for a packed index buffer of 4 indices!\r\n"},
      {"Lock", D3DERR_INVALIDCALL, true, "  Lock() fails on a packed vertex buffer!\r\n"},
      {"Lock", D3DERR_OUTOFVIDEOMEMORY, false, "  Lock() fails on a packed index buffer!\r\n"},
  };
  for (const Case& c : cases) {
    MeshVertexBuffer vb{2, 0, VIS_STANDARD, VIS_STANDARD, 44, nullptr};
    MeshIndexBuffer ib{4, nullptr};
    const uint32_t desc[3] = {c.vertex ? 0u : 1u << 16, 0, 0};
    d3d8host::fail_call(c.call, c.result);
    if (c.vertex) pcresource_vb_create(desc, const_cast<uint8_t*>(data.data()), nullptr, &vb);
    else pcresource_ib_create(desc, const_cast<uint8_t*>(data.data()), nullptr, &ib);
    const bool made = std::string(c.call) == "Lock";
    EXPECT_EQ((c.vertex ? static_cast<void*>(vb.buffer) : static_cast<void*>(ib.buffer)) != nullptr, made) << c.line;
    EXPECT_NE(log().find(std::string(d3d_result_text(c.result)) + "\r\n" + c.line), std::string::npos) << c.line;
    pcresource_vb_release(&vb);
    pcresource_ib_release(&ib);
  }
}

// A scripted loss: every object's outputs are freed before the reset (the reset itself refuses
// while a default-pool buffer lives), the models are fixed up again and the outputs made again
// afterwards, filled as new, with the sections' indices the same. A model that arrived after the
// last fix-up is fixed up by the reset before its object's outputs are made.
TEST_F(Outputs, DeviceLossFreesEveryOutputAndTheResetMakesThemAgain) {
  start();
  meshFile({numbered(16)});
  toollib::ChunkStream s = resources({16});
  s.chunk("MODE", toollib::modelBodyFrom(model("hero", 2)));
  s.chunk("LODY", toollib::lodBodyFrom(fourSections(0)));
  s.chunk("MODE", toollib::modelBodyFrom(model("sword", 2)));
  s.chunk("LODY", toollib::lodBodyFrom(fourSections(8)));
  s.chunk("MODE", toollib::modelBodyFrom(model("crate", 1)));
  s.chunk("LODY", toollib::lodBodyFrom(fourSections(4)));
  MODEL* crate = loadStream(s);
  ASSERT_NE(crate, nullptr);
  MODEL* sword = crate->next;
  MODEL* hero = sword->next;
  ASSERT_STREQ(hero->name, "hero");
  SCENE* first = scene();
  SCENE_OBJECT* a = object(first, hero, sword);
  SCENE_OBJECT* b = object(first, crate);
  SCENE* second = scene();
  SCENE_OBJECT* c = object(second, sword);
  SCENE_OBJECT* empty = object(second, nullptr);
  toollib::ChunkStream more;
  more.chunk("MODE", toollib::modelBodyFrom(model("late", 2)));
  more.chunk("LODY", toollib::lodBodyFrom(fourSections(2)));
  MODEL* late = loadStream(more, 4, false);
  ASSERT_NE(late, nullptr);
  ASSERT_FALSE(late->lods->sections->fixed);
  SCENE_OBJECT* d = object(second, nullptr);
  d->model = late;  // its outputs wait for the fix-up
  ASSERT_TRUE(a->skinOutput && a->secondSkinOutput && c->skinOutput);
  EXPECT_EQ(b->skinOutput, nullptr);
  const LOD* heroLod = hero->lods;
  const MeshVertexBuffer* stream = opaque(heroLod)[1].vertexStream;
  // The pose drawn before the loss must not survive it: the new buffers start unskinned.
  a->skinOutput->lastSkinned[1] = 77;

  d3d8host::script_device_loss(1, 1);
  EXPECT_EQ(rend_check_device(), 0);  // lost: released
  for (SCENE_OBJECT* o : {a, b, c, empty}) {
    EXPECT_EQ(o->skinOutput, nullptr);
    EXPECT_EQ(o->secondSkinOutput, nullptr);
  }
  EXPECT_EQ(pcresource_skin_buffer(stream), nullptr);  // the packed resource's own data went too
  EXPECT_EQ(rend_check_device(), 0);                   // the first reset fails: nothing made
  EXPECT_EQ(a->skinOutput, nullptr);
  d3d8host::clear_trace();
  EXPECT_EQ(rend_check_device(), 1);  // reset: made again
  ASSERT_NE(a->skinOutput, nullptr);
  ASSERT_NE(a->secondSkinOutput, nullptr);
  ASSERT_NE(c->skinOutput, nullptr);
  EXPECT_EQ(b->skinOutput, nullptr);
  EXPECT_EQ(empty->skinOutput, nullptr);
  EXPECT_EQ(a->skinOutput->buffers.size(), 4u);
  EXPECT_EQ(a->secondSkinOutput->buffers.size(), 4u);
  EXPECT_EQ(a->skinOutput->lastSkinned[1], 0u);
  // Fixed up again against the remade resource: the links still lead to its records, whose
  // skinned data was read again, and every buffer holds its section's vertices.
  EXPECT_EQ(opaque(heroLod)[1].vertexStream, stream);
  EXPECT_NE(pcresource_skin_buffer(stream), nullptr);
  EXPECT_EQ(opaque(heroLod)[1].outputIndex, 1u);
  EXPECT_EQ(outputVertex(a->skinOutput, 1, 1).colour, 0xFF000002u);
  EXPECT_EQ(outputVertex(a->secondSkinOutput, 3, 3).colour, 0xFF00000Eu);
  EXPECT_EQ(outputVertex(c->skinOutput, 0, 0).colour, 0xFF000008u);
  ASSERT_TRUE(late->lods->sections->fixed);
  ASSERT_NE(d->skinOutput, nullptr);
  EXPECT_EQ(outputVertex(d->skinOutput, 3, 0).colour, 0xFF000005u);
  // A second loss frees them all again, so the next reset is allowed.
  d3d8host::script_device_loss(0, 0);
  EXPECT_EQ(rend_check_device(), 1);
  EXPECT_NE(a->skinOutput, nullptr);
}

}  // namespace
