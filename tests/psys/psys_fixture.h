#pragma once
// Particle definitions registered the way the program registers them: written by our writer
// into PSYS chunks of a bundle, loaded by the bundle loader, over a small sprite set.
#include <gtest/gtest.h>

#include "psys/psysdef.h"
#include "psyswriter.h"
#include "render/bundle_fixture.h"
#include "render/vramtex.h"
#include "vramwriter.h"

namespace psys_test {

// Sprites: 3 "Spark" 64 x 32, 7 "smoke" 16 x 16, 9 "SPARK" 8 x 8 (a later match of "spark");
// the records not available name entry 0, "none".
inline toollib::VramSetDesc spriteSet() {
  toollib::VramSetDesc d;
  d.pageCount = 1;
  d.sprites.resize(745);
  d.names = {"none", "Spark", "smoke", "SPARK"};
  d.sprites[3] = {0, 0, 64, 32, 1, 0, 0.0f, 0.0f, 0.5f, 0.5f};
  d.sprites[7] = {0, 0, 16, 16, 2, 0, 0.5f, 0.0f, 1.0f, 0.5f};
  d.sprites[9] = {0, 0, 8, 8, 3, 0, 0.0f, 0.5f, 0.5f, 1.0f};
  return d;
}

// A definition that passes every check.
inline toollib::PsysDefDesc plainDef(const std::string& name, const std::string& sprite = "Spark") {
  toollib::PsysDefDesc d;
  d.name = name;
  d.sprite = sprite;
  d.size = toollib::psysGraph({{0.0f, 0.0f}, {1.0f, 1.0f}}, 0.1f, 0.5f);
  d.alpha = toollib::psysConstant(200);
  return d;
}

class PsysTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    particlemgr_forget_defs();
    gPsysLoadingSet = 0;
    const std::vector<uint8_t> inf = toollib::writeVramInf(spriteSet());
    vramtexUseSet(vramtexParse(inf.data(), inf.size(), 12));
  }
  void TearDown() override {
    particlemgr_forget_defs();
    vramtexUnload();
    gPsysLoadingSet = 0;
    BundleTest::TearDown();
  }
  // Loads one bundle holding a PSYS chunk for each body.
  static void loadChunks(const std::vector<const toollib::ChunkBody*>& bodies, uint32_t bin = 3) {
    toollib::ChunkStream s;
    for (const toollib::ChunkBody* b : bodies) s.chunk("PSYS", *b);
    s.term();
    load(s.bytes(), bin);
  }
  static PSYSDEF* registerOne(const toollib::PsysDefDesc& d, uint32_t bin = 3) {
    toollib::PsysChunk c = toollib::writePsys(d);
    loadChunks({&c.body}, bin);
    return particlemgr_find_def(d.name.c_str());
  }
};

}  // namespace psys_test
