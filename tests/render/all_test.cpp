/*
 * Builds chunk bundles in memory with ChunkStream and the body helpers, loads them, and checks the
 * models, animations, shares, resources and bins that come out, both through the returned model
 * and through the loader's globals. A stream has to be closed with term before it is loaded. Chunk
 * numbers start at 1, so the number chunk returns, or reference takes, is one more than the
 * chunk's row in gChunkTable. Cases that must start afresh call resetAll first, while those about
 * shares and bins keep the state of one load for the next on purpose. Broken input ends in a fatal
 * error whose text is compared.
 */
#include <gtest/gtest.h>

#include "bundle_fixture.h"
#include "camera/cutscene.h"
#include "render/chunkfile.h"
#include "support/fatal.h"

using namespace toollib;

namespace {
// Follows the list from its head without sorting, so the result shows the order in which the
// loader linked the levels.
std::vector<float> distances(const MODEL* m) {
  std::vector<float> d;
  for (const LOD* l = m->lods; l; l = l->next) d.push_back(l->switchDistance);
  return d;
}
std::vector<std::string> animNames(const ANIMATION* a) {
  std::vector<std::string> n;
  for (; a; a = a->next) n.push_back(a->name);
  return n;
}
// Reads the flags of section i straight from the loaded bytes. The word at arraySlot is an offset
// counted from lod->base, not a pointer, so section 2 lies at base + at + 2 * PRIM_SECTION_SIZE. A
// record copied for another model therefore still finds its sections, as long as base is the same.
uint16_t sectionFlags(const LOD* lod, uint32_t arraySlot, uint32_t i) {
  uint32_t at = le::u32(lod->record + arraySlot);
  return le::u16(lod->base + at + i * PRIM_SECTION_SIZE + PRIM_SECTION_OFF_FLAGS);
}
}  // namespace

// An empty bundle is a finished load and not a failure: the ready flag reads 1, while the null
// model and the row index of -1 say that nothing was found.
TEST_F(BundleTest, StreamOfOnlyTermDispatchesNothing) {
  ChunkStream s;
  s.term();
  EXPECT_EQ(load(s.bytes()), nullptr);
  EXPECT_EQ(gChunkLast, -1);
  EXPECT_EQ(gAllReady.load(), 1u);
  EXPECT_EQ(gModelHead, nullptr);
}

// Levels, the shadow and animations go to the model that precedes them in the stream, so MODE has
// to come before them.
TEST_F(BundleTest, ModelCollectsItsLevelsShadowAndAnimationsInOrder) {
  ChunkStream s;
  // The leading 7 is the slot number that the model's cutsceneSlot and gCutsceneSlots[7] are
  // checked against below.
  ChunkBody cut = bytesBody({7, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  s.chunk("CUTS", cut, 1);
  s.chunk("MODE", modelBody("hero"));
  s.chunk("LODY", lodBody(50.0f, {0x0, 0x20, 0x10}, {0x4}));
  s.chunk("LODY", lodBody(10.0f));
  // The number is kept because two levels share the distance 50; only the body found at row equal
  // - 1 can tell them apart.
  int32_t equal = s.chunk("LODY", lodBody(50.0f));
  s.chunk("SHAD", shadowBody());
  s.chunk("ANIM", animBody("walk"));
  s.chunk("ANIM", animBody("run", "", 0x1));
  s.chunk("TX24", bytesBody({1, 2, 3}));
  s.chunk("PSYS", bytesBody({0, 0, 0, 0}));
  s.term();
  MODEL* m = load(s.bytes());
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "hero");
  EXPECT_EQ(m->cutsceneSlot, 7);
  EXPECT_EQ(m->bin, 3);
  EXPECT_EQ(gModelHead, m);
  // Levels are kept by rising distance whatever their order in the stream: 50, 10, 50 comes out as
  // 10, 50, 50.
  EXPECT_EQ(distances(m), (std::vector<float>{10.0f, 50.0f, 50.0f}));
  // The later of two equal distances comes first.
  EXPECT_EQ(m->lods->next->base, gChunkTable[equal - 1].body);
  // The last entry is the first LODY written, the one with three opaque sections and one
  // transparent section.
  const LOD* first = m->lods->next->next;
  // Once loaded, a section carries 0x40 on top of the flags given to lodBody, unless it has 0x20:
  // 0x0 becomes 0x40, 0x20 stays, 0x10 becomes 0x50 and the transparent 0x4 becomes 0x44.
  EXPECT_EQ(sectionFlags(first, LOD_OFF_OPAQUE, 0), 0x40);
  EXPECT_EQ(sectionFlags(first, LOD_OFF_OPAQUE, 1), 0x20);
  EXPECT_EQ(sectionFlags(first, LOD_OFF_OPAQUE, 2), 0x50);
  EXPECT_EQ(sectionFlags(first, LOD_OFF_TRANSPARENT, 0), 0x44);
  ASSERT_NE(m->shadow, nullptr);
  // Animations are linked at the head of the list, so the newest, "run", comes before "walk".
  EXPECT_EQ(animNames(m->anims), (std::vector<std::string>{"run", "walk"}));
  // The head is "run", written with flag 0x1; the load adds its own bit and keeps the one from the
  // body.
  EXPECT_EQ(m->anims->flags, ANIM_FLAG_BUNDLE | 0x1);
  // The header registered its slot, whose models are the ones after it.
  EXPECT_EQ(gCutsceneSlots[7].registered, 1u);
  EXPECT_EQ(gCutsceneSlots[7].body, gChunkTable[0].body);
  // The slot is global and points into this load's body, so it is given up before the test ends.
  cutsceneUnload();
}

TEST_F(BundleTest, RuntimeFieldsOfBodiesDoNotLeakIntoTheLoad) {
  // Non-zero bytes where the renderer's effect data and the resource entry would live, and a
  // device-buffer word inside a mesh record, must not reach the run-time records.
  ChunkBody model = modelBody("hero");
  model.put32(0x38, 0xDEADBEEF);
  model.put32(0x84, 0xDEADBEEF);
  ChunkBody mesh = meshBody("hero_mesh", "hero.xpr", {{3, 0x143}}, {6});
  // The words at bytes 16 and 24 of the mesh body hold the offsets of the vertex and index buffer
  // records. The poisoned words lie 20 and 4 bytes into the first record of each kind.
  uint32_t vbAt = le::u32(mesh.w.bytes.data() + 16);
  mesh.put32(vbAt + 20, 0xDEADBEEF);
  uint32_t ibAt = le::u32(mesh.w.bytes.data() + 24);
  mesh.put32(ibAt + 4, 0xDEADBEEF);
  ChunkStream s;
  s.chunk("MODE", model);
  s.chunk("GEOM", mesh);
  s.term();
  MODEL* m = load(s.bytes());
  EXPECT_EQ(m->effectData, 0u);
  ASSERT_TRUE(gResources[0].registered);
  EXPECT_EQ(gResources[0].mesh->vertexBuffers[0].buffer, nullptr);
  EXPECT_EQ(gResources[0].mesh->indexBuffers[0].buffer, nullptr);
  // The counts next to the poisoned words must still arrive, so clearing a whole record would fail
  // here.
  EXPECT_EQ(gResources[0].mesh->vertexBuffers[0].vertexCount, 3u);
  EXPECT_EQ(gResources[0].mesh->indexBuffers[0].indexCount, 6u);
}

// The current model changes along the stream: level 2 is referenced once while b is current and
// once while a is. Only b needs a copy, because a already holds that level.
TEST_F(BundleTest, ReferencesReuseEarlierChunksOfTheSameLoad) {
  ChunkStream s;
  s.chunk("MODE", modelBody("a"));                   // 1
  int32_t lod = s.chunk("LODY", lodBody(5.0f));      // 2
  s.chunk("MODE", modelBody("b"));                   // 3
  s.reference("LODY", lod);                          // 4: copied for b
  s.reference("MODE", 1);                            // 5: a becomes current again
  s.reference("LODY", lod);                          // 6: a already has it
  s.chunk("ANIM", animBody("idle"));                 // 7: goes to a
  s.term();
  load(s.bytes());
  MODEL* b = gModelHead;  // newest first
  ASSERT_NE(b, nullptr);
  MODEL* a = b->next;
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->name, "a");
  ASSERT_NE(b->lods, nullptr);
  // The copy has its own record but its offsets still resolve against the first body, so b's level
  // is usable only while that body stays loaded.
  EXPECT_EQ(b->lods->base, a->lods->base);      // resolves into the first body
  EXPECT_NE(b->lods->record, a->lods->record);  // but owns a copy of the record
  EXPECT_EQ(std::memcmp(b->lods->record, a->lods->record, LOD_RECORD_SIZE), 0);
  EXPECT_EQ(gAllBins[3].count, 2u);             // the stream and the copy
  EXPECT_EQ(distances(b), std::vector<float>{5.0f});
  EXPECT_EQ(distances(a), std::vector<float>{5.0f});  // the third reference changed nothing
  EXPECT_EQ(animNames(a->anims), std::vector<std::string>{"idle"});
  EXPECT_EQ(b->anims, nullptr);
}

// Each case breaks one rule and must stop with its own message. The builders capture nothing,
// which lets them convert to plain function pointers in the table.
TEST_F(BundleTest, FailedChecksOfDispatch) {
  struct Case {
    const char* what;
    void (*build)(ChunkStream&);
    const char* message;
  } cases[] = {
      {"reference of another id",
       [](ChunkStream& s) { s.chunk("MODE", modelBody("a")); s.chunk("LODY", lodBody(1)); s.chunk("LODY", lodBody(2));
                            // Chunk 3 exists but is a LODY, so the number is valid and only the id
                            // can be refused.
                            s.reference("ANIM", 3); },
       "Duplicate chunk type mismatch"},
      {"reference to chunk 0", [](ChunkStream& s) { s.chunk("MODE", modelBody("a")); s.reference("MODE", 0); },
       "which this load does not hold"},
      {"reference to a later chunk", [](ChunkStream& s) { s.reference("MODE", 2); s.chunk("MODE", modelBody("a")); },
       "which this load does not hold"},
      {"unknown id", [](ChunkStream& s) { s.chunk("WHAT", bytesBody({})); }, "Unrecognised chunk type!"},
      {"second mission", [](ChunkStream& s) { s.chunk("DSMW", bytesBody({1}), 106); s.chunk("DSMW", bytesBody({2}), 106); },
       "One mission at a time please..."},
      {"cutscene reference", [](ChunkStream& s) { s.chunk("CUTS", bytesBody({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1);
                                                 // Number and id both match an earlier chunk here, so
                                                 // it is the repetition itself that is refused, as it
                                                 // is for the animation in the next case.
                                                 s.reference("CUTS", 1); },
       "Can't have duplicate of a CUTSCENE_HEADER!"},
      {"animation reference", [](ChunkStream& s) { s.chunk("MODE", modelBody("a")); s.chunk("ANIM", animBody("walk"));
                                                   s.reference("ANIM", 2); },
       "Duplicated animation walk"},
      {"level before any model", [](ChunkStream& s) { s.chunk("LODY", lodBody(1)); }, "Bad chunk file"},
      {"linked model without a model", [](ChunkStream& s) { s.chunk("MODE", modelBody("l", MODEL_FLAG_LINKED)); },
       "Bad chunk file"},
      {"second shadow", [](ChunkStream& s) { s.chunk("MODE", modelBody("a")); s.chunk("SHAD", shadowBody());
                                             // A model takes one shadow; a second one for the same
                                             // model fails instead of replacing the first.
                                             s.chunk("SHAD", shadowBody()); },
       "Bad chunk file"},
      {"animation without model", [](ChunkStream& s) { s.chunk("ANIM", animBody("walk")); }, "Bad chunk file"},
      {"model body too short", [](ChunkStream& s) { s.chunk("MODE", bytesBody({0, 0, 0, 0})); }, "Bad chunk file"},
      {"model name outside its body",
       [](ChunkStream& s) { ChunkBody b = modelBody("a"); b.fixups.clear(); b.put32(0, 0x10000); s.chunk("MODE", b); }, "Bad chunk file"},
      {"sections outside the level body",
       [](ChunkStream& s) { s.chunk("MODE", modelBody("a")); ChunkBody l = lodBody(1); l.put16(LOD_OFF_OPAQUE_COUNT, 100);
                            // The count is raised to 100 while the body keeps its size, so the
                            // section array would end past the body.
                            s.chunk("LODY", l); },
       "Bad chunk file"},
      {"bad resource descriptor",
       [](ChunkStream& s) { ChunkBody g = meshBody("m", "m.xpr", {}, {}); g.put32(12, 1000); s.chunk("GEOM", g); },
       "Bad resource descriptor"},
      {"resource of another type",
       [](ChunkStream& s) { ChunkBody g = meshBody("m", "m.xpr", {}, {}); g.put32(0, 2); s.chunk("GEOM", g); },
       "resman_register_resource() - invalid resource type specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed load can stop partway, so the globals are reset to keep one case from deciding the
    // outcome of the next.
    resetAll();
    ChunkStream s;
    c.build(s);
    s.term();
    EXPECT_FATAL(load(s.bytes()), c.message);
  }
}

TEST_F(BundleTest, ParserRefusesBrokenStreams) {
  auto good = [] {
    ChunkStream s;
    ChunkBody b = modelBody("a");
    s.chunk("MODE", b);
    s.term();
    return s.bytes();
  }();
  // Cutting the stream anywhere before the end of the TERM header is refused.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    resetAll();
    std::vector<uint8_t> part(good.begin(), good.begin() + cut);
    // Two messages are acceptable, depending on where the cut falls, so the error is caught by
    // hand instead of with EXPECT_FATAL. ADD_FAILURE does not stop the loop, and the remaining
    // cuts are still tried.
    try {
      load(part);
      ADD_FAILURE() << "cut at " << cut << " was accepted";
    } catch (const test_support::FatalError& e) {
      std::string m = e.what();
      EXPECT_TRUE(m.find("runs past the end") != std::string::npos || m.find("without a TERM") != std::string::npos)
          << m;
    }
  }
  // The values sit just over each limit: a slot at b.size() is the first byte after the body, slot
  // 0 is already in the list modelBody makes, the target is b.size() + 1, and the last case writes
  // ALL_CHUNK_ROWS + 1 chunks.
  struct Case {
    const char* what;
    void (*build)(ChunkStream&);
    const char* message;
  } cases[] = {
      {"fix-up slot outside", [](ChunkStream& s) { ChunkBody b = modelBody("a"); b.fixups.push_back(b.size()); s.chunk("MODE", b); },
       kChunkFixupOutside},
      {"fix-up listed twice", [](ChunkStream& s) { ChunkBody b = modelBody("a"); b.fixups.push_back(0); s.chunk("MODE", b); },
       kChunkFixupTwice},
      {"fix-up target outside", [](ChunkStream& s) { ChunkBody b = modelBody("a"); b.put32(0, b.size() + 1); s.chunk("MODE", b); },
       kChunkFixupBadTarget},
      {"more rows than the table", [](ChunkStream& s) { for (uint32_t i = 0; i <= ALL_CHUNK_ROWS; ++i) s.chunk("TX04", bytesBody({})); },
       "Exceeded MAX_CHUNKS!"},
  };
  for (const Case& c : cases) {
    resetAll();
    ChunkStream s;
    c.build(s);
    s.term();
    EXPECT_FATAL(load(s.bytes()), c.message);
    // Besides the fatal error, a refused stream leaves its reason behind in allStreamError.
    EXPECT_NE(allStreamError(), nullptr) << c.what;
  }
}

TEST_F(BundleTest, LoadHoldsAtMost1998Chunks) {
  // Tries both sides of the limit: 1998 empty chunks followed by TERM load, and one more chunk
  // fails.
  for (uint32_t n : {1998u, 1999u}) {
    resetAll();
    ChunkStream s;
    for (uint32_t i = 0; i < n; ++i) s.chunk("TX08", bytesBody({}));
    s.term();
    if (n == 1998) EXPECT_NO_THROW(load(s.bytes()));
    else EXPECT_FATAL(load(s.bytes()), "Exceeded MAX_CHUNKS!");
  }
}

// An animation that names a share needs no current model, and a model finds its share by name, so
// the MODE chunk can come last here.
TEST_F(BundleTest, SharedAnimationsJoinTheirShareUnlessTheLoadSaysOtherwise) {
  ChunkStream s;
  s.chunk("ANIM", animBody("walk", "biped"));
  s.chunk("ANIM", animBody("run", "biped"));
  s.chunk("MODE", modelBody("hero", 0, "biped"));
  s.term();
  load(s.bytes(), 4);
  ASSERT_EQ(gAnimShareCount, 1u);
  EXPECT_EQ(gAnimShares[0]->name, "biped");
  // The share takes the bin of the load that made it.
  EXPECT_EQ(gAnimShares[0]->bin, 4u);
  EXPECT_EQ(animNames(gAnimShares[0]->head), (std::vector<std::string>{"run", "walk"}));
  EXPECT_EQ(gAnimShares[0]->head->flags, ANIM_FLAG_BUNDLE | ANIM_FLAG_SHARED);
  MODEL* hero = gModelHead;
  EXPECT_EQ(hero->share, gAnimShares[0]);
  EXPECT_TRUE(hero->flags & MODEL_FLAG_SHARED_ANIMS);

  // With flag 0x8 the same animations belong to the model.
  resetAll();
  ChunkStream t;
  // The model comes first this time: without shares the animation goes to the current model, and
  // having none would be a failed check.
  t.chunk("MODE", modelBody("hero"));
  t.chunk("ANIM", animBody("walk", "biped"));
  t.term();
  MODEL* m = load(t.bytes(), 1, ALL_FLAG_NO_SHARES);
  EXPECT_EQ(gAnimShareCount, 0u);
  EXPECT_EQ(animNames(m->anims), std::vector<std::string>{"walk"});
  EXPECT_EQ(m->anims->flags, ANIM_FLAG_BUNDLE);
}

TEST_F(BundleTest, ShareLimitsAndBins) {
  ChunkStream s;
  s.chunk("ANIM", animBody("walk", "biped"));
  s.term();
  load(s.bytes(), 4);
  ChunkStream t;
  t.chunk("ANIM", animBody("run", "biped"));
  t.term();
  // The share was made in bin 4 and goes as a whole when that bin is unloaded, so an animation
  // from bin 5 may not join it.
  EXPECT_FATAL(load(t.bytes(), 5), "Shared animations (with same share) must be in the same bin");

  resetAll();
  ChunkStream many;
  // Eleven different names ask for eleven shares in one bin, which is more than the table takes.
  for (int i = 0; i < 11; ++i) many.chunk("ANIM", animBody("a", "share" + std::to_string(i)));
  many.term();
  EXPECT_FATAL(load(many.bytes(), 4), "Too many animation shares");
}

// Three bins take part: 2 holds the shares "biped" and "fish" and the mission data, 6 holds the
// share "bird", and 7 holds the models, one of which uses a share of bin 2.
TEST_F(BundleTest, UnloadingABinReleasesItsModelsSharesAndMemory) {
  ChunkStream shared;
  shared.chunk("ANIM", animBody("walk", "biped"));
  shared.chunk("ANIM", animBody("swim", "fish"));
  shared.chunk("DSMW", bytesBody({1, 2}), 106);
  shared.term();
  load(shared.bytes(), 2);
  ChunkStream other;
  other.chunk("ANIM", animBody("jump", "bird"));
  other.term();
  load(other.bytes(), 6);
  ChunkStream models;
  models.chunk("MODE", modelBody("hero", 0, "biped"));
  models.chunk("LODY", lodBody(1));
  models.chunk("MODE", modelBody("hat", MODEL_FLAG_LINKED));
  models.term();
  // The result is hero although hat comes later, because a linked model hangs on the model before
  // it.
  MODEL* hero = load(models.bytes(), 7);
  ASSERT_EQ(hero->share, gAnimShares[0]);
  ASSERT_NE(hero->linked, nullptr);
  ASSERT_EQ(gMissionData[0], 1);

  allUnloadBin(2);
  // Both shares of bin 2 go, the last share moving into the gap is examined too.
  ASSERT_EQ(gAnimShareCount, 1u);
  EXPECT_EQ(gAnimShares[0]->name, "bird");
  // The model lives in bin 7 and survives, but its link to the share has to be cleared or it would
  // point at released memory.
  EXPECT_EQ(hero->share, nullptr);
  EXPECT_EQ(hero->shareName, nullptr);
  EXPECT_EQ(gMissionData, nullptr);
  EXPECT_EQ(gAllBins[2].count, 0u);
  EXPECT_EQ(gModelHead, hero);

  EXPECT_EQ(hero->next, nullptr);  // the linked model hangs on hero, not on the registry
  allUnloadBin(7);
  EXPECT_EQ(gModelHead, nullptr);
  EXPECT_EQ(gAllBins[7].count, 0u);
}

TEST_F(BundleTest, BinsHoldAtMost300Entries) {
  for (uint32_t i = 0; i < ALL_BIN_ENTRIES; ++i) allAddToBin(9, std::malloc(1));
  EXPECT_FATAL(allAddToBin(9, std::malloc(1)), "Too many all files loaded into this bin!");
  // A named load into the full bin fails before anything is read.
  pending::clear();
  // The call records are cleared first, so the two zero counts prove that the room in the bin is
  // checked before the file's size is asked for or the file is opened.
  EXPECT_FATAL(allLoad("data\\full.all", 0, 9), "Too many all files loaded into this bin!");
  EXPECT_EQ(count("plat_file_size"), 0u);
  EXPECT_EQ(count("async_open_and_read"), 0u);
  // A copied level of detail counts against the bin too.
  allUnloadBin(9);
  // With 299 entries in place the stream itself takes the 300th. The level copied for b would be
  // the 301st, and the load fails there.
  for (uint32_t i = 0; i < ALL_BIN_ENTRIES - 1; ++i) allAddToBin(9, std::malloc(1));
  ChunkStream s;
  s.chunk("MODE", modelBody("a"));
  s.chunk("LODY", lodBody(1));
  s.chunk("MODE", modelBody("b"));
  s.reference("LODY", 2);
  s.term();
  EXPECT_FATAL(load(s.bytes(), 9), "Too many all files loaded into this bin!");
}

TEST_F(BundleTest, ResourceDescriptorsAreRegisteredByName) {
  ChunkStream s;
  s.chunk("MATL", textureSetBody("hero_tex", "hero_tex.xpr", 2, {"skin", "eyes"}));
  s.chunk("GEOM", meshBody("hero_mesh", "hero_mesh.xpr", {{4, 0x143}, {8, 0x15}}, {12}));
  s.term();
  load(s.bytes());
  // Entries are filled in stream order, so the texture set is entry 0 and the mesh entry 1.
  ASSERT_TRUE(gResources[0].registered);
  EXPECT_EQ(gResources[0].descriptor->name, "hero_tex");
  EXPECT_EQ(gResources[0].textureSet->textureCount, 2u);
  EXPECT_EQ(gResources[0].textureSet->materialCount, 2u);
  EXPECT_EQ(gResources[1].descriptor->fileName, "hero_mesh.xpr");
  ASSERT_EQ(gResources[1].mesh->vertexBuffers.size(), 2u);
  EXPECT_EQ(gResources[1].mesh->vertexBuffers[1].vertexSize, 28u);
  // Loading the bundle only registers the descriptors; activation is a separate step.
  EXPECT_FALSE(gResources[0].active);
}

TEST_F(BundleTest, RegistrationSetsDrawOrderAndBoundingRadius) {
  // Two bones with boxes; the second reaches farthest: (3, 4, 12) has length 13.
  ChunkBody boxed = modelBody("boxed", 0x1000);
  boxed.w.bytes[MODEL_OFF_BONE_COUNT] = 2;
  // The size before appending is the offset of the block about to be added, so the collision block
  // and its boxes go behind the model and are linked by those offsets.
  uint32_t collision = boxed.size();
  boxed.zeros(COLLISION_OFF_BOXES + 4);
  uint32_t boxes = boxed.size();
  // Each box is six floats, the low corner and then the high one. The larger distance from zero
  // counts on each axis: the second box gives 3, 4 and 12, and the root of 9 + 16 + 144 is 13,
  // while the first gives about 1.73.
  for (float f : {-1.f, -1.f, -1.f, 1.f, 1.f, 1.f, -3.f, 0.f, -2.f, 1.f, 4.f, 12.f}) boxed.w.f32(f);
  boxed.setSlot(MODEL_OFF_COLLISION, collision);
  boxed.setSlot(collision + COLLISION_OFF_BOXES, boxes);
  ChunkStream s;
  s.chunk("MODE", modelBody("plain"));
  s.chunk("MODE", boxed);
  s.term();
  load(s.bytes());
  MODEL* b = gModelHead;
  MODEL* p = b->next;
  EXPECT_FLOAT_EQ(p->boundingRadius, 0.5f);
  EXPECT_FLOAT_EQ(b->boundingRadius, 13.0f);
  // The low 15 bits go up by one from one registered model to the next. Bit 0x8000 is set on the
  // model written with flag 0x1000.
  EXPECT_EQ(b->drawOrder & 0x7FFF, (p->drawOrder & 0x7FFF) + 1);
  EXPECT_EQ(b->drawOrder & 0x8000, 0x8000);
  EXPECT_EQ(p->drawOrder & 0x8000, 0);

  // Boxes that run past the body are refused.
  resetAll();
  ChunkBody bad = modelBody("bad");
  // The box pointer itself lies inside the body, but 200 boxes of 24 bytes need 4800 bytes from
  // there, so the whole array has to be measured and not just its start.
  bad.w.bytes[MODEL_OFF_BONE_COUNT] = 200;
  uint32_t c2 = bad.size();
  bad.zeros(COLLISION_OFF_BOXES + 4);
  bad.setSlot(MODEL_OFF_COLLISION, c2);
  bad.setSlot(c2 + COLLISION_OFF_BOXES, c2);
  ChunkStream t;
  t.chunk("MODE", bad);
  t.term();
  EXPECT_FATAL(load(t.bytes()), "Bad chunk file");
}

TEST_F(BundleTest, RecordsHungOnModelsOfOtherBinsGoWithTheirBin) {
  ChunkStream first;
  first.chunk("MODE", modelBody("hero"));
  first.chunk("LODY", lodBody(1));
  first.term();
  MODEL* hero = load(first.bytes(), 1);
  // A later stream dispatched with flag 0x2 keeps hero as its current and previous model.
  ChunkStream more;
  more.chunk("LODY", lodBody(9));
  more.chunk("SHAD", shadowBody());
  more.chunk("ANIM", animBody("wave"));
  more.chunk("MODE", modelBody("hat", MODEL_FLAG_LINKED));
  more.term();
  load(more.bytes(), 2);
  ASSERT_EQ(distances(hero), (std::vector<float>{1, 9}));
  ASSERT_NE(hero->shadow, nullptr);
  ASSERT_NE(hero->anims, nullptr);
  ASSERT_NE(hero->linked, nullptr);
  // The model in bin 1 now holds records of bin 2 in four places. Each has to be unlinked before
  // its memory goes, while the model and its own level stay.
  allUnloadBin(2);
  EXPECT_EQ(distances(hero), std::vector<float>{1});
  EXPECT_EQ(hero->shadow, nullptr);
  EXPECT_EQ(hero->anims, nullptr);
  EXPECT_EQ(hero->linked, nullptr);
  EXPECT_EQ(gModelHead, hero);
}
