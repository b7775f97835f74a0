// The arenas' electric walls drawn as force-field quads: one ordered block per wall, sorted at
// the wall's centre, and nothing without a camera or a quad.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "level/levelobj.h"
#include "render/prim_fixture.h"

namespace {
using prim_test::PrimTest;

// The test set with the two field textures (sprites 455 and 456) added on its first page.
void loadSetWithFieldTextures() {
  toollib::VramSetDesc d = prim_test::testSetDesc();
  for (uint32_t id : {455u, 456u}) d.sprites[id] = toollib::VramSpriteDesc{0, 0, 4, 4, 2, 0, 0.0f, 0.0f, 1.0f, 1.0f};
  std::filesystem::create_directories("DATA/VRAM");
  auto put = [](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  put("DATA/VRAM/TEST_0.INF", toollib::writeVramInf(d));
  put("DATA/VRAM/TEST_0.TPS", toollib::writeVramTps(2));
  put("DATA/VRAM/TEST_0.xpr", prim_test::testPages());
}

std::vector<float> orderedKeys(CAMERA* camera) {
  std::vector<float> keys;
  for (ORDERED_PRIM* e = render_list_camera_lists(camera)->ordered[gOtherRenderList]; e; e = e->next)
    keys.push_back(e->key);
  return keys;
}

TEST_F(PrimTest, EachElectricWallIsOneBlockSortedAtItsCentre) {
  loadSetWithFieldTextures();
  openFileLayer();
  vramtexLoad("DATA\\VRAM\\TEST");
  ASSERT_TRUE(vramtexLoaded());
  showCameras(1);
  // Two upright walls across the view, 4 and 9 deep (the camera sees depth as -z).
  const xmathVector nearWall[4] = {{-2, 0, -4}, {2, 0, -4}, {-2, 3, -4}, {2, 3, -4}};
  const xmathVector farWall[4] = {{-2, 0, -8}, {2, 0, -10}, {-2, 3, -8}, {2, 3, -10}};
  electricWallDrawQuad(nearWall, 0xFF606020u, 0xFF2020FFu, camera(0));
  electricWallDrawQuad(farWall, 0xFF606020u, 0xFF2020FFu, camera(0));
  EXPECT_FALSE(primsBlockIsOpen()) << "each block is closed";
  EXPECT_EQ(orderedKeys(camera(0)), (std::vector<float>{9.0f, 4.0f})) << "the far wall first";
  // Nothing to draw with: no block.
  const RL_WORD* before = gPrimCommandPtr;
  electricWallDrawQuad(nullptr, 0, 0, camera(0));
  electricWallDrawQuad(nearWall, 0, 0, nullptr);
  EXPECT_EQ(gPrimCommandPtr, before);
  EXPECT_EQ(orderedKeys(camera(0)).size(), 2u);
}

}  // namespace
