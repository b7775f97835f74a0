// The senses view's highlight of destructible floors, drawn on the trace device: one block of
// the current camera's ordered list, one filled triangle per highlighted triangle at its corners, in its kind's
// colour scaled by the view's strength.
#include <gtest/gtest.h>

#include <string>

#include "collision/navi.h"
#include "core/gamestate.h"
#include "naviwriter.h"
#include "render/prim_fixture.h"

namespace {
using prim_test::PrimTest;

NAVI_MESH highlightedMesh(toollib::NaviMeshSpec* specOut) {
  toollib::NaviFloorPlan plan;
  plan.rows = {"...."};
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan);
  // Cell 0: both halves of the first kind; cell 2's first half the second kind; cell 3 is
  // door-blocked only (not highlighted).
  spec.triangles[size_t(spec.planTriangle(0, 0, 0))].flags = NAVI_DESTRUCTIBLE_A;
  spec.triangles[size_t(spec.planTriangle(0, 0, 1))].flags = NAVI_DESTRUCTIBLE_A | NAVI_BROKEN;
  spec.triangles[size_t(spec.planTriangle(2, 0, 0))].flags = NAVI_DESTRUCTIBLE_B;
  spec.triangles[size_t(spec.planTriangle(3, 0, 0))].flags = NAVI_DOOR_BLOCKED;
  const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
  NAVI_MESH mesh;
  std::string error;
  EXPECT_TRUE(naviMeshParse(bytes.data(), bytes.size(), &mesh, &error)) << error;
  *specOut = spec;
  return mesh;
}

TEST_F(PrimTest, SensesHighlightDrawsEachDestructibleTriangleInItsKindsColour) {
  toollib::NaviMeshSpec spec;
  const NAVI_MESH mesh = highlightedMesh(&spec);
  showCameras(1);
  CAMERA* savedCamera = gCurrentCamera;
  gCurrentCamera = camera(0);
  struct Case {
    float vision;
    uint32_t colourA, colourB;  // ARGB as the vertices carry them: each byte doubled, 255 at most
  };
  // Bytes (10, 10, 80, 100) and (10, 10, 25, 100); the view scales all but the alpha.
  const Case cases[] = {{1.0f, 0xC81414A0u, 0xC8141432u}, {0.5f, 0xC80A0A50u, 0xC80A0A18u}};
  for (const Case& k : cases) {
    gSensesVision = k.vision;
    showCameras(1);
    d3d8host::clear_trace();
    const uint32_t first = gPrimVertexBuffer->writeCount;
    naviDrawMeshSensesHighlight(&mesh);
    ASSERT_EQ(gPrimVertexBuffer->writeCount, first + 9) << "three triangles of three corners";
    const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr) + first;
    const int32_t order[3] = {spec.planTriangle(0, 0, 0), spec.planTriangle(0, 0, 1), spec.planTriangle(2, 0, 0)};
    for (int t = 0; t < 3; ++t)
      for (int c = 0; c < 3; ++c) {
        const xmathVector& corner = spec.vertices[spec.triangles[size_t(order[t])].v[c]];
        const PRIM_VERTEX& p = v[t * 3 + c];
        EXPECT_EQ(p.x, corner.x);
        EXPECT_EQ(p.y, corner.y);
        EXPECT_EQ(p.z, corner.z);
        EXPECT_EQ(p.colour, t < 2 ? k.colourA : k.colourB) << std::hex << p.colour << " " << k.vision;
      }
    // One block, sorted with the world in the current camera's ordered list.
    int blocks = 0;
    for (ORDERED_PRIM* e = render_list_camera_lists(camera(0))->ordered[gOtherRenderList]; e; e = e->next) ++blocks;
    EXPECT_EQ(blocks, 1) << k.vision;
    EXPECT_FALSE(primsBlockIsOpen());
    nextPass();
  }
  // A mesh without highlighted triangles opens no block; no mesh draws nothing.
  toollib::NaviFloorPlan plain;
  plain.rows = {".."};
  const std::vector<uint8_t> bytes = toollib::naviMeshBytes(toollib::naviFromFloorPlan(plain));
  NAVI_MESH none;
  std::string error;
  ASSERT_TRUE(naviMeshParse(bytes.data(), bytes.size(), &none, &error));
  const uint32_t before = gPrimVertexBuffer->writeCount;
  naviDrawMeshSensesHighlight(&none);
  naviDrawMeshSensesHighlight(nullptr);
  naviDrawSensesHighlight(nullptr);
  EXPECT_EQ(gPrimVertexBuffer->writeCount, before);
  EXPECT_FALSE(primsBlockIsOpen());
  gSensesVision = 0;
  gCurrentCamera = savedCamera;
}
}  // namespace
