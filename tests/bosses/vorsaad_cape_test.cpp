// Vorsaad's cape drawn on the trace device: nine strips of ten vertices, one block each in the
// camera's ordered list; a cape without its mount points hangs free and says which are missing.
#include <gtest/gtest.h>

#include <string>

#include "bosses/bosses.h"
#include "bosses/vorsaad.h"
#include "core/platform/vyx/plat.h"
#include "render/prim_fixture.h"

namespace {
using prim_test::PrimTest;

TEST_F(PrimTest, TheCapeDrawsNineStripsOfTenVerticesOneBlockEach) {
  showCameras(1);
  LEVEL_OBJECT* savedBoss = gVorsaad;
  gVorsaad = nullptr;
  gDebugText[0] = 0;
  vorsaadBuildCape(nullptr);
  EXPECT_NE(std::string(gDebugText).find("couldn't find mount point called POINT9"), std::string::npos) << gDebugText;
  ASSERT_EQ(gVorsaadCape.mesh.particleCount, 50u);
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(gVorsaadCape.mesh.particles[i].bone, 0) << "no mount point: free";
  // Column i mod 5 across, row i div 5 down.
  EXPECT_NEAR(gVorsaadCape.mesh.particles[7].position.x, 0.10f, 1e-5f);
  EXPECT_NEAR(gVorsaadCape.mesh.particles[7].position.y, -0.15f, 1e-5f);
  const uint32_t first = gPrimVertexBuffer->writeCount;
  vorsaadDrawCape(nullptr, camera(0));
  EXPECT_EQ(gPrimVertexBuffer->writeCount, first + 90) << "nine strips of ten";
  int blocks = 0;
  for (ORDERED_PRIM* e = render_list_camera_lists(camera(0))->ordered[gOtherRenderList]; e; e = e->next) ++blocks;
  EXPECT_EQ(blocks, 9);
  EXPECT_FALSE(primsBlockIsOpen());
  // Each strip's vertices alternate the upper and the lower row of a column.
  const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr) + first;
  for (int k = 0; k < 10; ++k) {
    const PHYSICS_PARTICLE& p = gVorsaadCape.mesh.particles[(k / 2) + (k % 2) * 5];
    EXPECT_FLOAT_EQ(v[k].x, p.position.x) << k;
    EXPECT_FLOAT_EQ(v[k].y, p.position.y) << k;
  }
  vorsaadCapeDestroy();
  EXPECT_EQ(gVorsaadCape.mesh.particleCount, 0u);
  gVorsaad = savedBoss;
}
}  // namespace
