// The navigation mesh: the writer read back, refused bodies, locating points, stitching across
// portals and unstitching, breaking and relinking, heights and the entry test.
#include <gtest/gtest.h>

#include "support/calls.h"

#include <cmath>
#include <functional>
#include <string>

#include "bosses/bosses.h"
#include "collision/navi_fixture.h"
#include "collision/navineeds.h"
#include "collision/roommodel.h"
#include "psys/electricgrid.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/glass.h"

using navi_test::NaviTest;
using navi_test::plan;

namespace {
// A refused body is recorded as a failure, but the test goes on with whatever mesh naviMeshParse
// left, because EXPECT_TRUE doesn't stop it. Callers that index triangles rely on the body being
// good.
NAVI_MESH parseOrFail(const std::vector<uint8_t>& bytes) {
  NAVI_MESH m;
  std::string error;
  EXPECT_TRUE(naviMeshParse(bytes.data(), bytes.size(), &m, &error)) << error;
  return m;
}
}  // namespace

// The plan has three floor cells and a hole. A floor cell is split along its diagonal into halves
// 0 and 1, so three cells give six triangles and the hole gives none. The loop checks the mesh as
// a whole; the lines after it pin the edge numbering that later tests depend on: on half 0, edge 0
// lies along the low z side, edge 1 along the high x side and edge 2 on the diagonal.
TEST(NaviWriter, FloorPlanReadsBackWithNeighboursCodesAndInwardNormals) {
  toollib::NaviFloorPlan p = plan({"..", ".#"});
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(p);
  const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
  NAVI_MESH m;
  std::string error;
  ASSERT_TRUE(naviMeshParse(bytes.data(), bytes.size(), &m, &error)) << error;
  ASSERT_EQ(m.triangleCount(), 6);
  naviPrepareRoomMesh(&m, 3);
  for (NAVI_TRIANGLE& t : m.triangles) {
    EXPECT_EQ(naviRoomOf(&t), 3);
    for (int e = 0; e < 3; ++e) {
      const float nx = m.edgeNx(&t, e), nz = m.edgeNz(&t, e);
      EXPECT_NEAR(nx * nx + nz * nz, 1.0f, 1e-5f);
      // The normal points into the triangle: the centre lies on its inner side.
      EXPECT_EQ(naviPointSideOfEdge(&t, e, &t.centre), 2);
      if (t.next[e]) {
        bool back = false;
        // The far triangle is searched over its three edges because a shared edge has different
        // numbers on its two sides: edge 1 of a half 0 meets edge 2 of the next cell's half 1.
        for (int f = 0; f < 3; ++f) back |= t.next[e]->next[f] == &t;
        EXPECT_TRUE(back) << "links go both ways";
      } else {
        EXPECT_EQ(naviEdgeCode(&t, e), NAVI_EDGE_WALL);
      }
    }
  }
  // Cell (0,0) half 0 joins its own half 1 across the diagonal and cell (1,0) half 1 across x = 1.
  NAVI_TRIANGLE* a = &m.triangles[size_t(spec.planTriangle(0, 0, 0))];
  EXPECT_EQ(a->next[2], &m.triangles[size_t(spec.planTriangle(0, 0, 1))]);
  EXPECT_EQ(a->next[1], &m.triangles[size_t(spec.planTriangle(1, 0, 1))]);
  EXPECT_EQ(naviEdgeCode(a, 0), NAVI_EDGE_WALL);
}

TEST(NaviWriter, HeightStepsBecomeLedgesAboveAndWallsBelow) {
  // Digits in a plan are cell heights, so this is a cell at 0 beside one at 2. Both codes checked
  // below belong to the same line x = 1: seen from the low cell it is a wall, seen from the high
  // cell a ledge to drop from.
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"02"}));
  NAVI_MESH m = parseOrFail(toollib::naviMeshBytes(spec));
  naviPrepareRoomMesh(&m, 0);
  const NAVI_TRIANGLE* low = &m.triangles[size_t(spec.planTriangle(0, 0, 0))];
  const NAVI_TRIANGLE* high = &m.triangles[size_t(spec.planTriangle(1, 0, 1))];
  EXPECT_EQ(naviEdgeCode(low, 1), NAVI_EDGE_WALL);
  EXPECT_EQ(naviEdgeCode(high, 2), NAVI_EDGE_LEDGE);
}

TEST(NaviWriter, FaceSetsGroupRunsOfOnePlane) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"."}));
  // Two faces in the plane x = 1, then one in z = 2.
  spec.faces.faces = {{{{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}}, {{{1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
                      {{{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}}};
  spec.handrails.push_back(spec.faces);
  NAVI_MESH m = parseOrFail(toollib::naviMeshBytes(spec));
  ASSERT_EQ(m.faces.groups.size(), 1u);
  // A run counts consecutive faces in one plane, so the runs of a group add up to its faces: 2 + 1
  // = 3 here.
  EXPECT_EQ(m.faces.groups[0].runs, (std::vector<uint16_t>{2, 1}));
  ASSERT_EQ(m.handrails.size(), 1u);
  EXPECT_EQ(m.handrails[0].faces.size(), 3u);
  // This bound can come only from the third face, as the first two reach no further than z = 1.
  EXPECT_FLOAT_EQ(m.faces.max.z, 2.0f);
}

// The zone words sit at the header's end; where they do not describe boxes inside the body the
// mesh is kept, without zones.
TEST(NaviMeshParse, ZoneWordsThatDescribeNoBoxesLeaveTheMeshWithoutZones) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"..", ".."}));
  spec.zones = {{{0, 0, 0}, {1, 2, 1}, {7, 0, 9}}};
  const std::vector<uint8_t> good = toollib::naviMeshBytes(spec);
  // Word 112 of the header is the offset of the zone boxes and word 116 their count. The offset is
  // taken from the good body, so the last case can reach into the first box wherever the writer
  // put it.
  const uint32_t zones = le::u32(&good[112]);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The third case uses an offset so near the top of 32 bits that adding 16 or more wraps round to
  // a small number, so a bounds check on the plain sum would let it through.
  const Case cases[] = {
      {"past the body", [](auto& b) { le::put32(&b[116], 1000); }},
      {"count below 0", [](auto& b) { le::put32(&b[116], uint32_t(-1)); }},
      {"offset past the body", [](auto& b) { le::put32(&b[112], 0xFFFFFFF0u); }},
      {"not finite", [&](auto& b) { le::putf(&b[zones + 16], NAN); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    NAVI_MESH m;
    std::string error;
    // Zone damage isn't fatal, unlike the damage in DamagedBodiesAreRefused: the parse still
    // succeeds and the triangle count must match that of the undamaged body.
    ASSERT_TRUE(naviMeshParse(bad.data(), bad.size(), &m, &error)) << c.what << ": " << error;
    EXPECT_TRUE(m.zones.empty()) << c.what;
    EXPECT_EQ(m.triangles.size(), parseOrFail(good).triangles.size()) << c.what;
    EXPECT_NE(std::string(gDebugText).find("zone boxes ignored"), std::string::npos) << c.what;
  }
}

// A climb steers by a zone's facing word: a zone whose facing is no finite angle is dropped with
// a line in the log, and the others are kept.
TEST(NaviMeshParse, AZoneWhoseFacingIsNoAngleIsDroppedAndTheOthersKept) {
  // These are the bit patterns of floats, since zone words are stored as integers: a quiet NaN,
  // minus infinity and 1.5707964, a quarter turn. The second word of a zone is its facing.
  const uint32_t nan = 0x7FC00000u, inf = 0xFF800000u, quarter = 0x3FC90FDBu;
  for (uint32_t facing : {nan, inf}) {
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"..", ".."}));
    spec.zones = {{{0, 0, 0}, {1, 2, 1}, {1, quarter, 0}}, {{0, 0, 0}, {1, 1, 1}, {2, facing, 0}},
                  {{0, 0, 0}, {1, 3, 1}, {3, 0, 0}}};
    // The log is emptied before the parse, so the message found below must come from this turn of
    // the loop.
    gDebugText[0] = 0;
    const NAVI_MESH m = parseOrFail(toollib::naviMeshBytes(spec));
    ASSERT_EQ(m.zones.size(), 2u) << facing;
    EXPECT_EQ(m.zones[0].words[0], 1u);
    EXPECT_EQ(m.zones[1].words[0], 3u) << "the zone after the bad one is kept";
    // Zones are numbered from 0 in the message, so box 1 is the middle one, whose first word is 2.
    EXPECT_NE(std::string(gDebugText).find("zone box 1 dropped"), std::string::npos) << gDebugText;
  }
}

// Each case damages one field of a good body; every one is refused with a message.
TEST(NaviMeshParse, DamagedBodiesAreRefused) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"..", ".."}));
  spec.faces.faces = {{{{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}}, {{{1, 1, 0}, {1, 1, 1}, {1, 0, 1}}}};
  spec.zones = {{{0, 0, 0}, {1, 2, 1}, {7, 0x3FC90FDB, 9}}};
  const std::vector<uint8_t> good = toollib::naviMeshBytes(spec);
  const NAVI_MESH read = parseOrFail(good);
  ASSERT_EQ(read.zones.size(), 1u);
  EXPECT_EQ(read.zones[0].max.y, 2.0f);
  EXPECT_EQ(read.zones[0].words[2], 9u);
  EXPECT_FLOAT_EQ(read.zones[0].facing(), 1.5707964f);
  // Offsets of the tables are read once from the good body. The damage functions overwrite bytes
  // in place, so the same offsets hold in every fresh copy. The face set's own header starts at
  // byte 44, which is why its fields are written as 44 plus something.
  const uint32_t tris = le::u32(&good[0]), cells = le::u32(&good[16]), groups = le::u32(&good[44 + 28]);
  const uint32_t faces = le::u32(&good[44 + 36]), index = le::u32(&good[44 + 40]);
  const uint32_t runs = le::u32(&good[groups + 28]);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const float inf = INFINITY;
  // Several values sit just past a limit. Four cells give eight triangles, so neighbour 8 and cell
  // entry 8 are the first indices out of range. The set has two faces in one plane, so face index
  // 2 and a run of 3 are each one too many, while a run of 0 would cover no face. Negative
  // neighbour words are edge codes, and -3 and -11 are not accepted ones.
  const Case cases[] = {
      {"triangles past the body", [](auto& b) { le::put32(&b[4], 100000); }},
      {"triangle offset past the body", [&](auto& b) { le::put32(&b[0], uint32_t(b.size() - 10)); }},
      {"vertex index", [&](auto& b) { le::put16(&b[tris + 4], 999); }},
      {"normal index", [&](auto& b) { le::put16(&b[tris + 10], 999); }},
      {"edge normal index", [&](auto& b) { le::put16(&b[tris + 28], 999); }},
      {"neighbour past the count", [&](auto& b) { le::put32(&b[tris + 36], 8); }},
      {"neighbour code -3", [&](auto& b) { le::put32(&b[tris + 36], uint32_t(-3)); }},
      {"neighbour code -11", [&](auto& b) { le::put32(&b[tris + 36], uint32_t(-11)); }},
      {"cell entry -1", [&](auto& b) { le::put16(&b[le::u32(&b[cells + 20])], 0xFFFF); }},
      {"cell entry = count", [&](auto& b) { le::put16(&b[le::u32(&b[cells + 20])], 8); }},
      {"cell count past the body", [&](auto& b) { le::put32(&b[cells + 16], 1u << 30); }},
      {"cell bound not finite", [&](auto& b) { le::putf(&b[cells + 4], inf); }},
      {"face set bound not finite", [&](auto& b) { le::putf(&b[44], NAN); }},
      {"vertex not finite", [&](auto& b) { le::putf(&b[le::u32(&b[28])], inf); }},
      {"face normal reference", [&](auto& b) { le::put32(&b[faces], 5000); }},
      {"face edge reference", [&](auto& b) { le::put32(&b[faces + 44], 5000); }},
      {"face index past the faces", [&](auto& b) { le::put16(&b[index], 2); }},
      {"group index span", [&](auto& b) { le::put16(&b[groups + 26], 60000); }},
      {"zero run", [&](auto& b) { le::put16(&b[runs], 0); }},
      {"runs past the count", [&](auto& b) { le::put16(&b[runs], 3); }},
      {"already relocated", [](auto& b) { le::put32(&b[8], 1); }},
      {"handrails past the body", [](auto& b) { le::put32(&b[88], 1000); }},
      {"short body", [](auto& b) { b.resize(100); }},
  };
  for (const Case& c : cases) {
    // A new copy per case keeps the faults apart, so a refusal can be put down to the one field
    // named in what.
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    NAVI_MESH m;
    std::string error;
    EXPECT_FALSE(naviMeshParse(bad.data(), bad.size(), &m, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST_F(NaviTest, ARefusedMeshIsLoggedAndTheRoomIsBuiltWithoutIt) {
  toollib::RoomModelSpec s;
  s.naviBytes = toollib::naviMeshBytes(toollib::naviFromFloorPlan(plan({"."})));
  // Byte 4 holds the triangle count, so the header now claims 5000 triangles in a body written for
  // two.
  le::put32(&s.naviBytes[4], 5000);
  roomModel("broken", s);
  // The refusal is already in the log before any room exists: the mesh is parsed when the model is
  // made, and roomCreate later finds a model without one.
  EXPECT_NE(std::string(gDebugText).find("Navigation mesh refused"), std::string::npos) << gDebugText;
  ROOM* r = roomCreate(&scene, "broken", 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(naviRoomMesh(r), nullptr);
  const xmathVector p{0.5f, 0, 0.5f};
  // Looking up a point in a room without a mesh gives no triangle, so callers must be ready for
  // null.
  EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -1, 1, 0), nullptr);
}

TEST_F(NaviTest, APointOnASharedEdgeTakesTheNearerPlane) {
  toollib::NaviMeshSpec spec;
  ROOM* r = planRoom(0, plan({"01"}), {}, &spec);
  ASSERT_NE(r, nullptr);
  NAVI_TRIANGLE* low = tri(r, spec.planTriangle(0, 0, 0));
  NAVI_TRIANGLE* high = tri(r, spec.planTriangle(1, 0, 1));
  struct Case {
    float y;
    NAVI_TRIANGLE* want;
  };
  // The planes lie at 0 and 1 and x = 1 belongs to both cells. At y 0.2 the distances are 0.2 and
  // 0.8, so the low one wins; at 0.8 they swap. At y 3 the point itself is above the window's top
  // of 2 and still finds the high floor, because the window limits the heights of the corners and
  // not that of the point.
  for (Case c : {Case{0.2f, low}, Case{0.8f, high}, Case{-0.5f, low}, Case{3.0f, high}}) {
    const xmathVector p{1.0f, c.y, 0.5f};
    EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -2, 2, 0), c.want) << c.y;
  }
}

TEST_F(NaviTest, LocatingKeepsItsWindowItsMaskAndCountsItsQueries) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"...."}, 0, 0, 0, 2.0f));
  // Plan cells are 2 wide but the lookup grid is 1, so a lookup can meet the same triangle more
  // than once. The query count checked below is what marks a triangle as already seen in the
  // current query.
  spec.cellSize = 1.0f;  // triangles listed in several cells
  spec.triangles[size_t(spec.planTriangle(1, 0, 0))].flags = NAVI_LANDING;
  ROOM* r = meshRoom(0, spec);
  const xmathVector p{3.5f, 0.1f, 0.4f};
  const uint32_t before = gNaviLocateQueries;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -1, 1, 0), tri(r, spec.planTriangle(1, 0, 0)));
  EXPECT_EQ(gNaviLocateQueries, before + 3) << "each query marks with a count of its own";
  EXPECT_EQ(naviFindTriangleAtPoint(r, &p, 0.5f, 1, 0), nullptr) << "no corner within the window";
  EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -1, 0, 0), nullptr) << "the window's top is exclusive";
  const xmathVector q{0.5f, 0, 0.4f};
  EXPECT_EQ(naviFindTriangleAtPoint(r, &q, -1, 1, NAVI_LANDING), nullptr) << "the mask skips triangles without it";
  EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -1, 1, NAVI_LANDING), tri(r, spec.planTriangle(1, 0, 0)));
  tri(r, spec.planTriangle(1, 0, 0))->flags |= NAVI_BROKEN;
  EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -1, 1, 0), nullptr) << "broken away";
  // Nearness here follows the centres. The other half of the cell has its centre at (2.667,
  // 1.333), 1.25 from the point. The next cell's edge at x = 4 is only 0.5 away, but the centre of
  // that triangle is 1.49 away. The broken triangle, whose centre is nearest of all, is passed
  // over.
  EXPECT_EQ(naviFindNearestTriangle(naviRoomMesh(r), &p, 10)->index, spec.planTriangle(1, 0, 1));
}

TEST_F(NaviTest, AHoleOverAHorizontalPortalFindsTheRoomBelow) {
  // Upper room: floor at y 0 with a hole over x 1..2, z 0..1; the room below has its floor at -3.
  toollib::RoomModelSpec upper, lower;
  // Both rooms describe the same square at y 0, each with the normal pointing to its own side: up
  // into the upper room, down into the lower.
  upper.portals.push_back(toollib::portalQuad({1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {0, 1, 0}));
  lower.portals.push_back(toollib::portalQuad({1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {0, -1, 0}));
  toollib::NaviMeshSpec below;
  ROOM* top = planRoom(0, plan({".#."}), upper);
  ROOM* bottom = planRoom(1, plan({"..."}, 0, 0, -3), lower, &below);
  ASSERT_TRUE(top && bottom);
  const xmathVector p{1.5f, 0.5f, 0.5f};
  // The window runs from -0.5 to 1.0 and the floor found is at -3, so the window does not rule out
  // the floor of the room reached through the portal.
  NAVI_TRIANGLE* found = naviFindTriangleAtPoint(top, &p, -0.5f, 1.0f, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(naviRoomOf(found), 1);
  EXPECT_FLOAT_EQ(naviGetTriangleHeight(found, p.x, p.z), -3.0f);
  // At x 2.5 both rooms have a floor. The room asked has its own triangle there, so the search
  // must not go down through the portal.
  const xmathVector beside{2.5f, 0.5f, 0.5f};
  EXPECT_EQ(naviRoomOf(naviFindTriangleAtPoint(top, &beside, -0.5f, 1.0f, 0)), 0);
}

namespace {
// Two rooms meeting at x = 10 (a wall opening); room 1's floor plan starts at 10 + shift.
struct StitchCase {
  float shift;
  bool stitched;
};
}  // namespace

TEST_F(NaviTest, PortalEdgesStitchOnlyWhenTheirEndsMeetWithinATenthOfAHundredth) {
  // The accepted gap lies between 0.0005 and 0.0015: the two shifts on either side of it fix the
  // limit without testing the exact value, where rounding near x = 10 could decide.
  for (StitchCase c : {StitchCase{0.0f, true}, StitchCase{0.0005f, true}, StitchCase{0.0015f, false},
                       StitchCase{0.05f, false}}) {
    // Every case builds rooms 0 and 1 under the same model names, so those of the case before have
    // to go first.
    restart();
    gFrameCount = 100;
    toollib::NaviMeshSpec a = toollib::naviFromFloorPlan(plan({".........."}, 0, -1));
    toollib::NaviMeshSpec b = toollib::naviFromFloorPlan(plan({".........."}, 10 + c.shift, -1));
    // These are the two triangles that touch x = 10: half 0 of the last cell with its edge 1, and
    // half 1 of the first cell with its edge 2. The plan knows nothing of the other room, so the
    // portal codes are put on those edges by hand.
    const int32_t ta = a.planTriangle(9, 0, 0), tb = b.planTriangle(0, 0, 1);
    a.triangles[size_t(ta)].neighbour[1] = NAVI_EDGE_PORTAL;
    a.triangles[size_t(ta)].flags |= NAVI_PORTAL_SIDE;
    b.triangles[size_t(tb)].neighbour[2] = NAVI_EDGE_PORTAL;
    b.triangles[size_t(tb)].flags |= NAVI_PORTAL_SIDE;
    toollib::RoomModelSpec ra, rb;
    // Both portals stay at x = 10 whatever the shift is, so a failed stitch comes from the floor
    // edges not meeting and not from the rooms being unconnected.
    ra.portals.push_back(toollib::portalWallX(10, -2, 2, -1, 3, -1));
    rb.portals.push_back(toollib::portalWallX(10, -2, 2, -1, 3, 1));
    ROOM* A = meshRoom(0, a, ra);
    ROOM* B = meshRoom(1, b, rb);
    ASSERT_TRUE(A && B);
    naviLinkLevelGroupRooms(nullptr);
    NAVI_TRIANGLE* x = tri(A, ta);
    NAVI_TRIANGLE* y = tri(B, tb);
    EXPECT_EQ(x->next[1] == y, c.stitched) << c.shift;
    EXPECT_EQ(y->next[2] == x, c.stitched) << c.shift;
    EXPECT_EQ(bool(x->flags & NAVI_STITCHED), c.stitched) << c.shift;
    // The cross-group flags are one bit per edge, starting at edge 0; the shift by 1 picks the bit
    // of edge 1, the edge under test.
    EXPECT_FALSE(x->flags & (NAVI_CROSS_GROUP_EDGE0 << 1)) << "same level group";
    if (!c.stitched) {
      EXPECT_EQ(naviEdgeCode(x, 1), NAVI_EDGE_PORTAL);
    }
  }
}

TEST_F(NaviTest, CrossGroupStitchesAreCutWhenTheirGroupUnloads) {
  gFrameCount = 7;
  toollib::NaviMeshSpec a = toollib::naviFromFloorPlan(plan({".........."}, 0, -1));
  toollib::NaviMeshSpec b = toollib::naviFromFloorPlan(plan({".........."}, 10, -1));
  const int32_t ta = a.planTriangle(9, 0, 0), tb = b.planTriangle(0, 0, 1);
  // The two sides carry different codes here, an open portal on one and a plain portal on the
  // other, and they still have to be joined.
  a.triangles[size_t(ta)].neighbour[1] = NAVI_EDGE_OPEN_PORTAL;
  a.triangles[size_t(ta)].flags |= NAVI_PORTAL_SIDE;
  b.triangles[size_t(tb)].neighbour[2] = NAVI_EDGE_PORTAL;
  toollib::RoomModelSpec ra, rb;
  ra.portals.push_back(toollib::portalWallX(10, -2, 2, -1, 3, -1));
  rb.portals.push_back(toollib::portalWallX(10, -2, 2, -1, 3, 1));
  ROOM* A = meshRoom(0, a, ra);
  ROOM* B = meshRoom(1, b, rb);
  // No group exists at these addresses. The pointers only need to differ, so whatever the test
  // calls may compare them but must not read through them.
  LEVEL_GROUP* g1 = reinterpret_cast<LEVEL_GROUP*>(uintptr_t(0x1000));
  LEVEL_GROUP* g2 = reinterpret_cast<LEVEL_GROUP*>(uintptr_t(0x2000));
  A->levelGroup = g1, B->levelGroup = g2;
  // Linking the first group alone sets up both directions: the edge in the second group's room
  // gets its link and its cross-group bit too.
  naviLinkLevelGroupRooms(g1);
  NAVI_TRIANGLE* x = tri(A, ta);
  NAVI_TRIANGLE* y = tri(B, tb);
  ASSERT_EQ(x->next[1], y);
  EXPECT_TRUE(x->flags & (NAVI_CROSS_GROUP_EDGE0 << 1));
  EXPECT_TRUE(y->flags & (NAVI_CROSS_GROUP_EDGE0 << 2));
  EXPECT_TRUE(A->flags & 0x0004);
  EXPECT_TRUE(B->flags & 0x0004);
  EXPECT_EQ(naviTriangleInLevelGroup(y, g2), 1);
  naviUnlinkLevelGroup(g2);
  // What is cut is the edge in the group that stays, since it would otherwise lead into a room
  // that is going away. The code becomes a cut edge rather than the portal code it began with.
  EXPECT_EQ(naviEdgeCode(x, 1), NAVI_EDGE_CUT);
  EXPECT_EQ(y->next[2], x) << "only the edges into the unloaded group are cut";
}

TEST_F(NaviTest, ABrokenTriangleLeavesLedgesAndIsRelinkedWhenTheRoomIsBuiltAgain) {
  toollib::NaviMeshSpec spec;
  ROOM* r = planRoom(0, plan({"..."}), {}, &spec);
  // Despite the names, left is the other half of the same cell, across the diagonal, and right is
  // half 1 of the next cell. Breaking the triangle therefore has to change edge 0 of one and edge
  // 2 of the other.
  NAVI_TRIANGLE* middle = tri(r, spec.planTriangle(1, 0, 0));
  NAVI_TRIANGLE* left = tri(r, spec.planTriangle(1, 0, 1));
  NAVI_TRIANGLE* right = tri(r, spec.planTriangle(2, 0, 1));
  ASSERT_EQ(middle->next[2], left);
  ASSERT_EQ(middle->next[1], right);
  naviBreakTriangle(middle);
  EXPECT_TRUE(middle->flags & NAVI_BROKEN);
  EXPECT_EQ(naviEdgeCode(left, 0), NAVI_EDGE_BROKEN);
  EXPECT_EQ(naviEdgeCode(right, 2), NAVI_EDGE_BROKEN);
  const xmathVector p{1.8f, 0, 0.2f};
  EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -1, 1, 0), nullptr);
  roomDestroy(0);
  // navroom0 is the name meshRoom gave the model of room 0. The model was not freed with the room,
  // so the new room gets the same triangles, still marked broken, and the build has to restore the
  // flag and the links in both directions.
  r = roomCreate(&scene, "navroom0", 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(tri(r, spec.planTriangle(1, 0, 0)), middle) << "the mesh lives with its model";
  EXPECT_FALSE(middle->flags & NAVI_BROKEN);
  EXPECT_EQ(left->next[0], middle);
  EXPECT_EQ(right->next[2], middle);
  EXPECT_EQ(middle->next[2], left);
  EXPECT_EQ(middle->next[1], right);
  EXPECT_EQ(naviFindTriangleAtPoint(r, &p, -1, 1, 0), middle);
}

TEST_F(NaviTest, TheBuildPassResetsFlagsAndDerivesRoomFlags) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"...."}));
  spec.triangles[0].flags = NAVI_BLOCKED | NAVI_STITCHED | NAVI_BROKEN_GLASS;
  spec.triangles[1].flags = NAVI_ELECTRIC | 0x100;
  spec.triangles[2].flags = NAVI_DESTRUCTIBLE_B;
  // The grid table has to be ready before the room is built, because the build itself adds the
  // grid for electrified triangles.
  electricGridInit();
  ROOM* r = meshRoom(0, spec);
  // Of the three flags written, blocked and stitched are dropped as left over from play. Broken
  // glass stays and brings back the glass block, so a rebuilt room has its panes whole again.
  EXPECT_EQ(tri(r, 0)->flags, uint32_t(NAVI_BROKEN_GLASS | NAVI_GLASS_BLOCKED));
  EXPECT_EQ(r->flags & (0x0008 | 0x0010 | 0x0100 | 0x0400), 0x0008 | 0x0010 | 0x0100 | 0x0400);
  EXPECT_EQ(gElectricGridCount, 1) << "an electrified floor gets its grid";
  EXPECT_EQ(gElectricGrids[0].room, 0);
  EXPECT_TRUE(r->flags & ROOM_ELECTRIC_LIVE) << "a new grid is on";
  // A room without one gets none.
  restart();
  // Grids are kept in a global table of their own, so it is emptied here as well; otherwise the
  // count below could include the grid of the first room.
  electricGridFreeAll();
  electricGridInit();
  meshRoom(0, toollib::naviFromFloorPlan(plan({"...."})));
  EXPECT_EQ(gElectricGridCount, 0);
}

TEST_F(NaviTest, MissionFourTurnsCutEdgesAtItsTwoPointsIntoOpenPortalEdges) {
  // A triangle whose centre is (-50.6666, 0.6666, -11.3333).
  toollib::NaviMeshSpec spec;
  spec.vertices = {{-51.6666f, 0.6666f, -12.3333f}, {-49.6666f, 0.6666f, -12.3333f}, {-50.6666f, 0.6666f, -9.3333f}};
  toollib::NaviTriangleSpec t;
  t.v[0] = 0, t.v[1] = 1, t.v[2] = 2;
  // Edge 1 is a wall as a control: in mission 4 the cut edges on both sides of it change and it
  // must not.
  t.neighbour[0] = NAVI_EDGE_CUT, t.neighbour[1] = NAVI_EDGE_WALL, t.neighbour[2] = NAVI_EDGE_CUT;
  spec.triangles.push_back(t);
  for (uint32_t mission : {3u, 4u}) {
    restart();
    // The mission has to be set before meshRoom, as the edges are changed while the room is built.
    // Mission 3 shows that the same triangle is left alone elsewhere.
    gMission = mission;
    ROOM* r = meshRoom(0, spec);
    const int32_t want = mission == 4 ? NAVI_EDGE_OPEN_PORTAL : NAVI_EDGE_CUT;
    EXPECT_EQ(naviEdgeCode(tri(r, 0), 0), want);
    EXPECT_EQ(naviEdgeCode(tri(r, 0), 1), NAVI_EDGE_WALL);
    EXPECT_EQ(naviEdgeCode(tri(r, 0), 2), want);
  }
  gMission = 0;
}

TEST_F(NaviTest, HeightsOfSlopesNullTrianglesAndSurfaceFifteen) {
  toollib::NaviMeshSpec spec;
  spec.vertices = {{0, 0, 0}, {2, 1, 0}, {0, 0, 2}};
  toollib::NaviTriangleSpec t;
  t.v[0] = 0, t.v[1] = 1, t.v[2] = 2;
  t.surface = 15;
  spec.triangles.push_back(t);
  ROOM* r = meshRoom(0, spec);
  // The corners put the plane at y = x / 2, so x = 1 gives 0.5 whatever z is.
  EXPECT_NEAR(naviGetTriangleHeight(tri(r, 0), 1.0f, 0.5f), 0.5f, 1e-5f);
  gVorsaadFightActive = 1;
  // While the fight flag is on, surface 15 is reported 0.3 lower: 0.5 becomes 0.2. The triangle
  // itself is unchanged, and the flag is put back to 0 before the remaining checks.
  EXPECT_NEAR(naviGetTriangleHeight(tri(r, 0), 1.0f, 0.5f), 0.2f, 1e-5f);
  gVorsaadFightActive = 0;
  // A null triangle is answered with a height far below any floor instead of a crash, so a caller
  // comparing heights sees no ground.
  EXPECT_FLOAT_EQ(naviGetTriangleHeight(nullptr, 1.0f, 0.5f), -999999.9f);
  EXPECT_EQ(naviPointInTriangle(tri(r, 0), 0.5f, 0.5f), 1);
  EXPECT_EQ(naviPointInTriangle(tri(r, 0), 0.0f, 1.0f), 1) << "on an edge counts as inside";
  EXPECT_EQ(naviPointInTriangle(tri(r, 0), 1.5f, 1.5f), 0);
  // The point is 0.5 beyond the edge that lies along x = 0, and its z of 1 is within that edge's
  // length, so the distance is measured straight across.
  EXPECT_NEAR(naviDistanceOutsideTriangle(tri(r, 0), -0.5f, 1.0f), 0.5f, 1e-5f);
}

TEST_F(NaviTest, TheEntryTestByFlags) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"."}));
  ROOM* r = meshRoom(0, spec);
  NAVI_TRIANGLE* from = tri(r, 0);
  NAVI_TRIANGLE* to = tri(r, 1);
  LEVEL_OBJECT mover;
  struct Case {
    uint32_t fromFlags, toFlags;
    int32_t ignoreSteps;
    LEVEL_OBJECT* who;
    int32_t blocked;
  };
  // A step stops the mover unless steps are ignored; special, glass and blocked triangles stop it
  // even then. A door block counts when both triangles carry it, as when moving within the
  // doorway, so entering from an unmarked triangle is allowed. A force field flag on both lifts
  // the door block.
  const Case cases[] = {
      {0, 0, 0, &mover, 0},
      {0, NAVI_STEP, 0, &mover, 1},
      {0, NAVI_STEP, 1, &mover, 0},
      {0, NAVI_SPECIAL, 1, &mover, 1},
      {0, NAVI_GLASS_BLOCKED, 1, nullptr, 1},
      {0, NAVI_GLASS_BLOCKED, 1, &mover, 1},  // the pane is not smashed
      {0, NAVI_BLOCKED, 1, &mover, 1},
      {NAVI_DOOR_BLOCKED, NAVI_DOOR_BLOCKED, 1, &mover, 1},
      {0, NAVI_DOOR_BLOCKED, 1, &mover, 0},
      {NAVI_DOOR_BLOCKED | NAVI_FORCE_FIELD, NAVI_DOOR_BLOCKED | NAVI_FORCE_FIELD, 1, &mover, 0},
  };
  for (const Case& c : cases) {
    // Flags are overwritten whole, so nothing set by one row carries into the next.
    from->flags = c.fromFlags, to->flags = c.toFlags;
    EXPECT_EQ(naviTriangleBlocked(c.who, from, to, c.ignoreSteps), c.blocked) << std::hex << c.fromFlags << " " << c.toFlags;
  }
  from->flags = to->flags = NAVI_DOOR_BLOCKED;
  gUnlockAllDoors = 1;
  EXPECT_EQ(naviTriangleBlocked(&mover, from, to, 1), 0);
  gUnlockAllDoors = 0;
}

TEST_F(NaviTest, DoorBlocksInABoxAreSetAndAllCleared) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"....."}));
  // All the triangles pass the flag mask, which leaves the box alone to decide which ones are
  // blocked.
  for (auto& t : spec.triangles) t.flags = NAVI_PORTAL_SIDE;
  ROOM* r = meshRoom(0, spec);
  xmathMatrix m;
  // The box covers x 2.3 to 2.7 and z 0.3 to 0.7, across the diagonal of cell 2, so both of its
  // halves are expected to be marked.
  xmathTranslationMatrix(&m, 2.5f, 0, 0.5f);
  const xmathVector box[2] = {{-0.2f, -1, -0.2f}, {0.2f, 1, 0.2f}};
  naviSetDoorBlockInBox(0, box, &m, 1, NAVI_PORTAL_SIDE);
  for (int c = 0; c < 5; ++c)
    for (int h = 0; h < 2; ++h)
      EXPECT_EQ(bool(tri(r, spec.planTriangle(c, 0, h))->flags & NAVI_DOOR_BLOCKED), c == 2) << c << " " << h;
  naviClearDoorBlocks();
  for (auto& t : naviRoomMesh(r)->triangles) EXPECT_FALSE(t.flags & NAVI_DOOR_BLOCKED);
}

TEST_F(NaviTest, MarkedEdgesAndTrianglesInABox) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({".."}));
  spec.triangles[size_t(spec.planTriangle(0, 0, 0))].flags = NAVI_MARKED;
  ROOM* r = meshRoom(0, spec);
  NAVI_MARKED_EDGES edges;
  EXPECT_EQ(naviGatherMarkedEdges(&edges, 0), 1);
  // The marked half has three edges: edge 0 is the wall at z = 0, while edges 1 and 2 lead to
  // unmarked open floor. The normal along z checked next confirms which one was gathered.
  ASSERT_EQ(edges.count, 1) << "only the wall edge: its neighbours are open";
  EXPECT_NEAR(std::fabs(edges.edges[0].normal.z), 1.0f, 1e-5f);
  NAVI_TRIANGLE_LIST list;
  const xmathVector box[2] = {{0.1f, -1, 0.1f}, {0.2f, 1, 0.2f}};
  naviGatherTrianglesInBox(r, box, &list, 0.0f);
  ASSERT_GE(list.count, 1);
  // Centres in cell 0 lie at x 0.333 and 0.667 and those in cell 1 start at 1.333, so 1.0
  // separates the two cells.
  for (int i = 0; i < list.count; ++i) EXPECT_LT(list.triangles[i]->centre.x, 1.0f);
}

// A destructible floor part breaks only its own triangles: the flag, the group and the part (or
// any part) must all match; its neighbours' edges towards it become ledges.
TEST_F(NaviTest, DestructibleFloorBreaksByGroupAndPart) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({"....."}));
  // Cell c's two triangles: cells 0-1 group 3 parts 1 and 2 (kind A), cell 2 group 3 part 1 of
  // kind B, cell 3 group 4 part 1, cell 4 carries group 3 part 1 in its word but no flag.
  const struct {
    uint32_t flag;
    int group, part;
  } cells[5] = {{NAVI_DESTRUCTIBLE_A, 3, 1}, {NAVI_DESTRUCTIBLE_A, 3, 2}, {NAVI_DESTRUCTIBLE_B, 3, 1},
                {NAVI_DESTRUCTIBLE_A, 4, 1}, {0, 3, 1}};
  for (int c = 0; c < 5; ++c)
    for (int h = 0; h < 2; ++h) {
      toollib::NaviTriangleSpec& t = spec.triangles[size_t(spec.planTriangle(c, 0, h))];
      t.flags = cells[c].flag;
      // The word holds the part in its low seven bits and the group above them: group 3 part 1 is
      // 3 * 128 + 1 = 385. A part above 127 would spill into the group.
      t.destructible = uint16_t(cells[c].group << 7 | cells[c].part);
    }
  struct Case {
    int id, part;
    bool broken[5];
  };
  // A part of -1 matches every part of the group. Cell 4 stays whole in all the cases although its
  // word matches group 3 part 1, because it has neither destructible flag.
  const Case cases[] = {
      {3, 1, {true, false, true, false, false}},
      {3, 2, {false, true, false, false, false}},
      {3, -1, {true, true, true, false, false}},
      {4, -1, {false, false, false, true, false}},
      {5, -1, {false, false, false, false, false}},
  };
  for (const Case& k : cases) {
    restart();
    ROOM* r = meshRoom(0, spec);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(naviDestructibleGroup(tri(r, spec.planTriangle(1, 0, 0))), 3);
    EXPECT_EQ(naviDestructiblePart(tri(r, spec.planTriangle(1, 0, 0))), 2);
    naviBreakDestructibleFloor(r, k.id, k.part);
    for (int c = 0; c < 5; ++c)
      for (int h = 0; h < 2; ++h)
        EXPECT_EQ(bool(tri(r, spec.planTriangle(c, 0, h))->flags & NAVI_BROKEN), k.broken[c])
            << k.id << "/" << k.part << " cell " << c;
    // Among the cases this holds only for group 3 part 1, where cell 0 breaks and cell 1 stays, so
    // there is a whole triangle left to look at the gap from.
    if (k.broken[0] && !k.broken[1]) {
      // The edge from cell 1 towards the broken cell 0 is now a ledge.
      NAVI_TRIANGLE* left = tri(r, spec.planTriangle(1, 0, 1));
      bool ledge = false;
      for (int e = 0; e < 3; ++e) ledge |= naviEdgeCode(left, e) == NAVI_EDGE_BROKEN;
      EXPECT_TRUE(ledge);
    }
  }
  naviBreakDestructibleFloor(nullptr, 3, -1);  // no room: nothing
}

// A broken pane opens the glass-blocked triangles whose centres lie under its quad (the quad's
// box grown by 1.0 up and down and the centres by 0.25); others keep their glass.
TEST_F(NaviTest, ABrokenPaneOpensTheGlassUnderIt) {
  toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan({".....", "....."}));
  for (auto& t : spec.triangles) t.flags = NAVI_GLASS_BLOCKED;
  // A wall along z = 0 gives the room's face box its height.
  spec.faces.faces = {{xmathVector{0, 0, 0}, xmathVector{5, 0, 0}, xmathVector{5, 3, 0}},
                      {xmathVector{0, 0, 0}, xmathVector{5, 3, 0}, xmathVector{0, 3, 2}}};
  struct Case {
    float turn;           // about y
    float halfWidth;
    // The pane reaches 0.5 below its centre. At y 1.7 its bottom is 1.2, which grown by 1.0 comes
    // down to 0.2, and a floor centre grown by 0.25 reaches up to 0.25, so they overlap. At y 1.8
    // the grown box ends at 0.3 and misses.
    xmathVector centre;   // of the pane
    // Both halves of a cell are held to the same answer. For the narrow pane the centres in cell 2
    // are at x 2.333 and 2.667, so it takes the growth of 0.25 to reach the pane between 2.4 and
    // 2.6.
    bool open[2][5];      // per row and column of cells
  };
  // A pane 1.0 high: 0.2 wide upright across x at the middle of row 0, or 1.0 wide turned a
  // quarter across z over both rows; raised so its bottom is 1.2 (reaches the centres) or 1.3
  // (does not) above the floor.
  const Case cases[] = {
      {0, 0.1f, {2.5f, 1.7f, 0.5f}, {{false, false, true, false, false}, {false, false, false, false, false}}},
      {0, 0.1f, {2.5f, 1.8f, 0.5f}, {{false, false, false, false, false}, {false, false, false, false, false}}},
      {1.5707964f, 0.5f, {1.5f, 1.7f, 1.0f}, {{false, true, false, false, false}, {false, true, false, false, false}}},
  };
  for (const Case& k : cases) {
    restart();
    ROOM* r = meshRoom(0, spec);
    ASSERT_NE(r, nullptr);
    // The build sets this room flag for glass-blocked triangles; the test stops here if it is
    // absent, as the pane checks would then mean little.
    ASSERT_TRUE(r->flags & 0x0100);
    GLASS_PANE pane;
    xmathRotationMatrixY(&pane.matrix, k.turn);
    // The position goes into the translation elements after the turn has been written, so the pane
    // turns about its own centre and then stands at the given point.
    pane.matrix.m[12] = k.centre.x, pane.matrix.m[13] = k.centre.y, pane.matrix.m[14] = k.centre.z;
    const float w = k.halfWidth;
    const float corners[4][2] = {{-w, 0.5f}, {w, 0.5f}, {w, -0.5f}, {-w, -0.5f}};
    for (int c = 0; c < 4; ++c) pane.corners[c][0] = corners[c][0], pane.corners[c][1] = corners[c][1];
    // The fifth corner is not part of the quad.
    pane.corners[4][0] = 100, pane.corners[4][1] = 100;
    naviOpenTrianglesUnderPane(&pane);
    for (int row = 0; row < 2; ++row)
      for (int c = 0; c < 5; ++c)
        for (int h = 0; h < 2; ++h) {
          const uint32_t f = tri(r, spec.planTriangle(c, row, h))->flags;
          EXPECT_EQ(bool(f & NAVI_BROKEN_GLASS), k.open[row][c]) << k.centre.y << " " << row << "," << c << "," << h;
          // Opening swaps one flag for the other, so a triangle must end with exactly one of the
          // two.
          EXPECT_EQ(bool(f & NAVI_GLASS_BLOCKED), !k.open[row][c]);
        }
  }
  // A null pane is accepted and nothing is done.
  naviOpenTrianglesUnderPane(nullptr);
}
