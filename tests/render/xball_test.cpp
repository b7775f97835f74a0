// The fix-up of models against their resources after a load.
#include <gtest/gtest.h>

#include <string>

#include "bundle_fixture.h"
#include "modelwriter.h"
#include "pc/pcshadertables.h"
#include "render/xball.h"
#include "support/fatal.h"
#include "xpr_fixture.h"
#include "xprwriter.h"

using namespace toollib;

namespace {
CXBPackedResource* entry(const char* name) {
  for (auto& r : gResources)
    if (r.registered && r.descriptor->name == name) return &r;
  return nullptr;
}
uint32_t materialFlags(const LOD* lod, uint32_t section, bool opaque = true) {
  const SECTION_LINK& l = (opaque ? lod->sections->opaque : lod->sections->transparent)[section];
  return le::u32(l.material + MATERIAL_OFF_FLAGS);
}
const char* materialName(const CXBPackedResource* set, const uint8_t* material) {
  const char* name = nullptr;
  chunkSlotText(set->textureSet->body, set->textureSet->bodySize, uint32_t(material - set->textureSet->body), name);
  return name;
}

class FixupTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    xpr_set_io(&xprmem::kIo);
    xpr_set_device(&xprmem::kDevice);
    xprmem::files().clear();
    xprmem::files()["set.xpr"] = writeXpr({});
    XprContents mesh;
    for (int i = 0; i < 2; ++i) {
      mesh.vertexBuffers.push_back({std::vector<uint8_t>(3 * 44, uint8_t(i))});
      mesh.indexBuffers.push_back({std::vector<uint8_t>(12, uint8_t(i))});
    }
    xprmem::files()["mesh.xpr"] = writeXpr(mesh);
  }
  void TearDown() override {
    xpr_set_io(nullptr);
    xprmem::asyncClose();
    xprmem::openFiles().clear();
    BundleTest::TearDown();  // unloads the bins: their objects go back to the device that made them
    xpr_set_device(nullptr);
  }
  // A stream of a texture set with three materials, two meshes (one nobody names) and a model.
  static ChunkStream resources() {
    ChunkStream s;
    s.chunk("MATL", textureSetBody("hero_set", "set.xpr", 0, {"skin", "metal", "cloth"}));
    s.chunk("GEOM", meshBody("hero_mesh", "mesh.xpr", {{3, 0x143}, {3, 0x143}}, {6, 6}));
    s.chunk("GEOM", meshBody("spare_mesh", "mesh.xpr", {{3, 0x143}, {3, 0x143}}, {6, 6}));
    return s;
  }
  static ModelSpec hero() {
    ModelSpec m;
    m.name = "hero";
    m.textureSet = "hero_set";
    return m;
  }
  static LodSpec namedLod() {
    LodSpec l;
    l.distance = 10;
    l.mesh = "hero_mesh";
    l.materials = {"cloth", "skin"};  // LOD material 0 is model material 2, 1 is 0
    l.opaque = {{0x10, 0, 1, 0, 5}, {0, 1, 0, 1, 6}};
    l.transparent = {{0x10, 1, 1, 1, 7}};
    return l;
  }
  static MODEL* loadStream(ChunkStream& s, uint32_t bin = 3) {
    s.term();
    MODEL* m = load(s.bytes(), bin);
    activate_and_fixup_resources();
    return m;
  }
};
}  // namespace

TEST_F(FixupTest, SectionsAreLinkedToMaterialsBuffersAndShaders) {
  ChunkStream s = resources();
  s.chunk("MODE", modelBodyFrom(hero()));
  s.chunk("LODY", lodBodyFrom(namedLod()));
  MODEL* m = loadStream(s);
  ASSERT_NE(m, nullptr);
  CXBPackedResource* set = entry("hero_set");
  CXBPackedResource* mesh = entry("hero_mesh");
  ASSERT_TRUE(set && mesh);
  EXPECT_EQ(m->resource, set);
  EXPECT_EQ(m->lods->resource, mesh);
  EXPECT_EQ(set->refCount, 1);
  EXPECT_EQ(mesh->refCount, 1);
  EXPECT_EQ(entry("spare_mesh"), nullptr);  // nobody asked for it: released
  const LOD_SECTIONS& sec = *m->lods->sections;
  ASSERT_TRUE(sec.fixed);
  ASSERT_EQ(sec.opaque.size(), 2u);
  ASSERT_EQ(sec.transparent.size(), 1u);
  EXPECT_STREQ(materialName(set, sec.opaque[0].material), "cloth");
  EXPECT_STREQ(materialName(set, sec.opaque[1].material), "skin");
  EXPECT_STREQ(materialName(set, sec.transparent[0].material), "skin");
  EXPECT_EQ(sec.opaque[0].vertexStream, &mesh->mesh->vertexBuffers[1]);
  EXPECT_EQ(sec.opaque[0].indexBuffer, &mesh->mesh->indexBuffers[0]);
  EXPECT_EQ(sec.opaque[1].vertexStream, &mesh->mesh->vertexBuffers[0]);
  EXPECT_EQ(sec.opaque[1].indexBuffer, &mesh->mesh->indexBuffers[1]);
  EXPECT_EQ(sec.opaque[0].shaderId, 5);
  EXPECT_EQ(sec.transparent[0].shaderId, 7);
  // Bit 3 of a material's flags marks use by an opaque section flagged 0x10 only.
  EXPECT_EQ(materialFlags(m->lods, 0), 0x8u);
  EXPECT_EQ(materialFlags(m->lods, 1), 0u);
  // Every section's draw flags get their top byte set to 10.
  const uint8_t* first = m->lods->base + le::u32(m->lods->record + LOD_OFF_OPAQUE);
  EXPECT_EQ(first[PRIM_SECTION_OFF_DRAW_FLAGS + 3], 10);
  EXPECT_EQ(first[PRIM_SECTION_SIZE + PRIM_SECTION_OFF_DRAW_FLAGS + 3], 10);
  // A second fix-up (another bundle, or a device reset) takes nothing more.
  model_fixup_all();
  model_fixup(m);
  EXPECT_EQ(set->refCount, 1);
  EXPECT_EQ(mesh->refCount, 1);
  // Discarding gives the references back and the entries go.
  allUnloadBin(3);
  EXPECT_EQ(entry("hero_set"), nullptr);
  EXPECT_EQ(entry("hero_mesh"), nullptr);
}

TEST_F(FixupTest, LevelWithoutNamesIndexesTheModelsMaterialsAndShadersAreLookedUp) {
  uint32_t bitfield = gVsDescriptors[gShaderTypes[7].descriptor].bitfield;
  LodSpec l;
  l.mesh = "hero_mesh";
  PrimSpec p{0, 2, 0, 0, -1, {bitfield, 0}};
  l.opaque = {p};
  ChunkStream s = resources();
  s.chunk("MODE", modelBodyFrom(hero()));
  s.chunk("LODY", lodBodyFrom(l));
  s.chunk("SHAD", lodBodyFrom(l));
  MODEL* m = loadStream(s);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(materialName(m->resource, m->lods->sections->opaque[0].material), "cloth");
  int32_t id = m->lods->sections->opaque[0].shaderId;
  ASSERT_GE(id, 0);
  EXPECT_LE(id, 7);
  EXPECT_EQ(gVsDescriptors[gShaderTypes[id].descriptor].bitfield, bitfield);
  // The shadow is fixed up as a level of detail of its own.
  ASSERT_NE(m->shadow, nullptr);
  EXPECT_TRUE(m->shadow->sections->fixed);
  EXPECT_EQ(entry("hero_mesh")->refCount, 2);
  EXPECT_EQ(find_model_material(m, "metal"), 1);
  EXPECT_EQ(find_model_material(m, "Metal"), -1);  // exact comparison
}

TEST_F(FixupTest, CopyOfALevelSharesItsSectionsAndTakesOneReference) {
  ChunkStream s = resources();
  s.chunk("MODE", modelBodyFrom(hero()));
  int32_t lod = s.chunk("LODY", lodBodyFrom(namedLod()));
  ModelSpec twin = hero();
  twin.name = "twin";
  s.chunk("MODE", modelBodyFrom(twin));
  s.reference("LODY", lod);
  MODEL* m = loadStream(s);
  ASSERT_NE(m, nullptr);
  MODEL* first = m->next;
  ASSERT_STREQ(first->name, "hero");
  LOD* original = first->lods;
  LOD* copy = m->lods;
  ASSERT_TRUE(original && copy);
  EXPECT_NE(original, copy);
  EXPECT_EQ(original->sections, copy->sections);
  CXBPackedResource* mesh = entry("hero_mesh");
  EXPECT_EQ(mesh->refCount, 2);  // one for each level of detail, none for the shared sections
  EXPECT_EQ(entry("hero_set")->refCount, 2);
  EXPECT_EQ(copy->resource, mesh);
  allUnloadBin(3);
  EXPECT_EQ(entry("hero_mesh"), nullptr);
}

TEST_F(FixupTest, FailedChecksOfTheFixup) {
  struct Case {
    const char* what;
    LodSpec lod;
    uint8_t texturesNeeded;
    const char* expect;
  };
  LodSpec tooMany;
  tooMany.mesh = "hero_mesh";
  tooMany.materialCountOverride = 1401;
  LodSpec unknown = namedLod();
  unknown.materials = {"cloth", "fur"};
  LodSpec unmapped = namedLod();
  unmapped.opaque = {{0, 5, 0, 0, 1}};
  LodSpec badBuffer = namedLod();
  badBuffer.transparent = {{0, 0, 2, 0, 1}};
  LodSpec badMaterial;
  badMaterial.mesh = "hero_mesh";
  badMaterial.transparent = {{0, 3, 0, 0, 1}};
  std::vector<Case> cases = {
      {"1401 material names", tooMany, 0, "lod_fixup() - too many materials in the LOD list"},
      {"name not among the model's", unknown, 0, "model_fixup() - unable to find LOD material in MODEL material list"},
      {"section material past the LOD's names", unmapped, 0, "outside the LOD material list"},
      {"vertex buffer past the mesh's", badBuffer, 0, "Section vertex buffer 2 outside the mesh's 2"},
      {"material past the model's", badMaterial, 0, "Section material 3 outside the model's 3 materials"},
      {"more textures needed than the set has", namedLod(), 1, "Not enough textures in the resource for the MODEL"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    bundleReset();
    xpr_set_io(&xprmem::kIo);
    ChunkStream s = resources();
    ModelSpec spec = hero();
    spec.texturesNeeded = c.texturesNeeded;
    s.chunk("MODE", modelBodyFrom(spec));
    s.chunk("LODY", lodBodyFrom(c.lod));
    EXPECT_FATAL(loadStream(s), c.expect);
  }
}

// A model from data without a texture set has no materials for its sections: the fix-up leaves
// it (and its levels of detail) as it is, says so once in the log, and the game goes on.
TEST_F(FixupTest, ModelWithoutATextureSetIsSkippedWithALogLine) {
  struct Case {
    const char* what;
    const char* textureSet;  // what the model names
  } cases[] = {
      {"names none", ""},
      {"names a mesh", "spare_mesh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bundleReset();
    xpr_set_io(&xprmem::kIo);
    ChunkStream s = resources();
    ModelSpec spec = hero();
    spec.textureSet = c.textureSet;
    s.chunk("MODE", modelBodyFrom(spec));
    s.chunk("LODY", lodBodyFrom(namedLod()));
    s.chunk("SHAD", lodBodyFrom(namedLod()));
    testing::internal::CaptureStderr();
    MODEL* m = loadStream(s);
    model_fixup_all();  // a later bundle's fix-up
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(m, nullptr);
    const std::string line = "model_fixup() - model hero has no texture set, not fixed up\n";
    size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged once";
    for (LOD* l : {m->lods, m->shadow}) {
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->resource, nullptr);
      EXPECT_FALSE(l->sections->fixed);
      EXPECT_TRUE(l->sections->opaque.empty());
      EXPECT_TRUE(l->sections->transparent.empty());
    }
    // The mesh nobody fixed up against is released; a named resource stays the model's own.
    EXPECT_EQ(entry("hero_mesh"), nullptr);
    if (c.textureSet[0]) {
      ASSERT_NE(m->resource, nullptr);
      EXPECT_EQ(m->resource, entry("spare_mesh"));
      EXPECT_EQ(m->resource->refCount, 1);
    } else {
      EXPECT_EQ(m->resource, nullptr);
      EXPECT_EQ(entry("spare_mesh"), nullptr);
    }
    EXPECT_EQ(find_model_material(m, "cloth"), -1);
    allUnloadBin(3);
    EXPECT_EQ(entry("spare_mesh"), nullptr);
  }
}

// A bin's resources go with it even while a model of a later bin still holds them: that model
// loses its links instead of keeping pointers into the freed descriptors, and unloading its own
// bin afterwards touches nothing freed.
TEST_F(FixupTest, UnloadingTheBinOfAResourceStillInUseUnlinksItsUsers) {
  ChunkStream first = resources();
  first.chunk("MODE", modelBodyFrom(hero()));
  first.chunk("LODY", lodBodyFrom(namedLod()));
  ASSERT_NE(loadStream(first, 1), nullptr);
  ChunkStream second;
  ModelSpec twin = hero();
  twin.name = "twin";
  second.chunk("MODE", modelBodyFrom(twin));
  second.chunk("LODY", lodBodyFrom(namedLod()));
  second.chunk("SHAD", lodBodyFrom(namedLod()));
  MODEL* m = loadStream(second, 2);
  ASSERT_NE(m, nullptr);
  ASSERT_STREQ(m->name, "twin");
  ASSERT_EQ(entry("hero_set")->refCount, 2);
  ASSERT_EQ(entry("hero_mesh")->refCount, 3);
  ASSERT_TRUE(m->lods->sections->fixed);

  allUnloadBin(1);
  EXPECT_EQ(entry("hero_set"), nullptr);
  EXPECT_EQ(entry("hero_mesh"), nullptr);
  for (const CXBPackedResource& r : gResources) EXPECT_FALSE(r.registered);
  EXPECT_EQ(gModelHead, m);
  EXPECT_EQ(m->resource, nullptr);
  for (LOD* l : {m->lods, m->shadow}) {
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->resource, nullptr);
    EXPECT_FALSE(l->sections->fixed);
    EXPECT_TRUE(l->sections->opaque.empty());
  }
  allUnloadBin(2);
  EXPECT_EQ(gModelHead, nullptr);
}

// A resource registered but never activated (a level group still waiting to stream) goes with
// its bin too, so the streamer never finds it pending afterwards.
TEST_F(FixupTest, APendingResourceGoesWithItsBin) {
  ChunkStream s = resources();
  s.term();
  load(s.bytes(), 4);
  ASSERT_NE(resman_find_pending(), nullptr);
  allUnloadBin(4);
  EXPECT_EQ(resman_find_pending(), nullptr);
  EXPECT_EQ(entry("hero_set"), nullptr);
}

TEST_F(FixupTest, ResourceNotYetActiveCannotBeFixedUpAgainst) {
  ChunkStream s = resources();
  s.chunk("MODE", modelBodyFrom(hero()));
  s.term();
  ASSERT_NE(load(s.bytes()), nullptr);
  EXPECT_FATAL(model_fixup_all(), "Material resource has been referenced but is not ready to use!");
}

TEST(FixupHooks, EmptyHooksAndEffects) {
  MODEL a, b;
  a.effectData = 5;
  b.effectData = 6;
  a.linked = &b;
  model_release_effects(&a);
  EXPECT_EQ(a.effectData, 0u);
  EXPECT_EQ(b.effectData, 0u);
  EXPECT_EQ(xball_get_zero(), 0u);
}
