// Vorsaad's cape drawn on the trace device: nine strips of ten vertices, one block each in the
// camera's ordered list; a cape without its mount points hangs free and says which are missing;
// each vertex takes its colour from his light set at its normal, tinted by the cape's blue.
#include <gtest/gtest.h>

#include <string>

#include "bosses/bosses.h"
#include "bosses/vorsaad.h"
#include "level/levelobj.h"
#include "core/platform/vyx/plat.h"
#include "render/object.h"
#include "render/prim_fixture.h"
#include "render/xbprim.h"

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
// The cape's vertex colours: his ambient plus the lights his light set turns towards the cloth's
// normal, scaled by the cape's colour (28, 44, 76).
TEST_F(PrimTest, TheCapeIsLitByHisLightsAtEachVertexNormal) {
  showCameras(1);
  LEVEL_OBJECT* savedBoss = gVorsaad;
  gVorsaad = nullptr;
  vorsaadBuildCape(nullptr);  // hangs flat in the x-y plane: its normals run along -z
  SCENE_OBJECT body;
  LEVEL_OBJECT boss;
  boss.sceneObject = &body;
  body.ambient[0] = body.ambient[1] = body.ambient[2] = 100;
  // The first light white (155) from -z, where the normals point; the others dark.
  body.lightDirections[0] = 0, body.lightDirections[1] = 0, body.lightDirections[2] = -32767;
  body.lightColours[0] = body.lightColours[1] = body.lightColours[2] = 155;
  struct Case {
    const char* label;
    int16_t z;
    uint8_t r, g, b;
  } cases[] = {
      {"lit from the front", -32767, 28, 44, 76},  // (100 + 155) x colour / 255
      {"lit from behind", 32767, 10, 17, 29},      // the ambient alone
  };
  // Prim colours count 128 as full: the vertex holds twice the value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    body.lightDirections[2] = c.z;
    const uint32_t first = gPrimVertexBuffer->writeCount;
    vorsaadDrawCape(&boss, camera(0));
    ASSERT_EQ(gPrimVertexBuffer->writeCount, first + 90);
    const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr) + first;
    for (int k = 0; k < 90; k += 7) {
      // (Within a step of rounding: the stored directions fall a hair short of unit length.)
      EXPECT_NEAR(double((v[k].colour >> 16) & 0xFF), 2.0 * c.r, 2.0) << k;
      EXPECT_NEAR(double((v[k].colour >> 8) & 0xFF), 2.0 * c.g, 2.0) << k;
      EXPECT_NEAR(double(v[k].colour & 0xFF), 2.0 * c.b, 2.0) << k;
    }
  }
  // A light that meets the cloth at an angle gives part of its colour.
  body.lightDirections[0] = 23170, body.lightDirections[2] = -23170;
  const uint32_t first = gPrimVertexBuffer->writeCount;
  vorsaadDrawCape(&boss, camera(0));
  const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr) + first;
  const uint32_t red = (v[0].colour >> 16) & 0xFF;
  EXPECT_GT(red, 20u);
  EXPECT_LT(red, 56u);
  vorsaadCapeDestroy();
  gVorsaad = savedBoss;
}
}  // namespace
