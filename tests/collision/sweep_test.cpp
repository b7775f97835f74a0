// The swept ellipsoid over rooms built by our writers: a corridor of two rooms joined by a portal,
// the first with a long wall at z = 3 facing -z and a small panel at x = 5 (y 0..2, z -1..1)
// facing -x.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "collision/collide.h"
#include "collision/navi_fixture.h"

namespace {
using Tri = std::array<xmathVector, 3>;
void quad(toollib::NaviFaceSetSpec& set, xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
  set.faces.push_back(Tri{a, b, c});
  set.faces.push_back(Tri{a, c, d});
}

class SweepTest : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    for (int i = 0; i < 2; ++i) {
      toollib::RoomModelSpec s = corridorSpec(i, 2);
      toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan({{"."}, 10.0f * i, -5, 0, 1});
      if (i == 0) {
        quad(mesh.faces, {0, 0, 3}, {0, 5, 3}, {10, 5, 3}, {10, 0, 3});
        quad(mesh.faces, {5, 0, -1}, {5, 0, 1}, {5, 2, 1}, {5, 2, -1});
      }
      s.navi = mesh;
      const std::string name = "sweep" + std::to_string(i);
      roomModel(name, s);
      ASSERT_NE(roomCreate(&scene, name.c_str(), 0, i), nullptr);
    }
  }
};

TEST_F(SweepTest, ContactsComeFromFacesEdgesAndOnlyWithinTheMovement) {
  const xmathVector ball{0.5f, 0.5f, 0.5f};
  struct Case {
    const char* what;
    xmathVector from, move;
    int collided;
    xmathVector final, contact;
  } cases[] = {
      {"head on into the wall stops 0.005 short", {2, 1, 0}, {0, 0, 4}, 1, {2, 1, 2.5f - 0.0025f}, {2, 1, 3}},
      {"short of the wall", {2, 1, 0}, {0, 0, 2}, 0, {2, 1, 2}, {}},
      {"away from the wall's front is never met", {2, 1, 4}, {0, 0, -3}, 0, {2, 1, 1}, {}},
      {"parallel to the wall, clear of its plane", {1, 1, 2}, {6, 0, 0}, 0, {7, 1, 2}, {}},
      {"beside the panel, onto its edge", {2, 1, 1.3f}, {4, 0, 0}, 1, {4.6f - 0.0025f, 1, 1.3f}, {5, 1, 1}},
      {"towards its edge but short", {2, 1, 1.3f}, {2, 0, 0}, 0, {4, 1, 1.3f}, {}},
      {"past the edge by more than the radius", {2, 1, 1.6f}, {4, 0, 0}, 0, {6, 1, 1.6f}, {}},
      {"onto its corner", {2, 2.3f, 1.3f}, {4, 0, 0}, 1, {5 - std::sqrt(0.25f - 0.18f) - 0.0025f, 2.3f, 1.3f}, {5, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const COLLISION_SWEEP* r = collisionSweepEllipsoid(0, &c.from, &c.move, &ball);
    ASSERT_EQ(r, &gCollisionSweep);
    EXPECT_EQ(r->collided, c.collided);
    EXPECT_NEAR(r->finalPosition.x, c.final.x, 1e-4f);
    EXPECT_NEAR(r->finalPosition.y, c.final.y, 1e-4f);
    EXPECT_NEAR(r->finalPosition.z, c.final.z, 1e-4f);
    if (c.collided) {
      EXPECT_NEAR(r->contactPoint.x, c.contact.x, 1e-4f);
      EXPECT_NEAR(r->contactPoint.y, c.contact.y, 1e-4f);
      EXPECT_NEAR(r->contactPoint.z, c.contact.z, 1e-4f);
      ASSERT_NE(r->contactNormal, nullptr);
      EXPECT_LE(r->contactDistance, 2.0f * std::sqrt(c.move.x * c.move.x + c.move.z * c.move.z));
    }
    EXPECT_EQ(r->gSweepRoom, 0);
  }
}

TEST_F(SweepTest, TheSlideKeepsTheMovementAlongTheWallAndTheNormalIsTheFacesOwn) {
  const xmathVector ball{0.5f, 0.5f, 0.5f}, from{2, 1, 0}, move{3, 0, 4};
  const COLLISION_SWEEP* r = collisionSweepEllipsoid(0, &from, &move, &ball);
  ASSERT_EQ(r->collided, 1);
  EXPECT_FLOAT_EQ(r->contactNormal->z, -1.0f);
  // The sphere meets the wall with its centre at z 2.5, 3/4 of x's share along: x 3.875.
  EXPECT_NEAR(r->contactPoint.x, 2 + 3 * 2.5f / 4, 1e-4f);
  EXPECT_NEAR(r->contactPoint.z, 3.0f, 1e-4f);
  // The rest of the movement slides along the wall: what was left of the 3 in x (the sliding
  // plane leans a little, as the stop is kept 0.005 short along the movement).
  EXPECT_NEAR(r->slideVelocity.x, 3 - 3 * 2.5f / 4, 0.01f);
  EXPECT_NEAR(r->slideVelocity.z, 0.0f, 0.01f);
  // In half-unit radii the sphere's near point goes 5 in z, 6.25 along the movement.
  EXPECT_NEAR(r->contactDistance, 6.25f, 1e-4f);
}

TEST_F(SweepTest, AnEmbeddedStartNeitherPassesThroughNorSticksAndAZeroMoveStays) {
  const xmathVector ball{0.5f, 0.5f, 0.5f}, from{2, 1, 2.8f};
  const xmathVector into{0, 0, 1}, away{0, 0, -1}, none{0, 0, 0};
  const COLLISION_SWEEP* r = collisionSweepEllipsoid(0, &from, &into, &ball);
  EXPECT_EQ(r->collided, 1);
  EXPECT_LT(r->finalPosition.z, 2.8f) << "backs off, never through";
  EXPECT_NEAR(r->finalPosition.z, 2.8f - 0.0025f, 1e-4f);
  r = collisionSweepEllipsoid(0, &from, &away, &ball);
  EXPECT_EQ(r->collided, 0);
  EXPECT_NEAR(r->finalPosition.z, 1.8f, 1e-5f);
  r = collisionSweepEllipsoid(0, &from, &none, &ball);
  EXPECT_EQ(r->collided, 0);
  EXPECT_FLOAT_EQ(r->finalPosition.z, 2.8f);
  EXPECT_EQ(r->gSweepRoom, 0);
  // An ellipsoid of no size is not scaled to a sphere: it goes the whole way.
  const xmathVector flat{0.5f, 0, 0.5f};
  r = collisionSweepEllipsoid(0, &from, &into, &flat);
  EXPECT_EQ(r->collided, 0);
  EXPECT_FLOAT_EQ(r->finalPosition.z, 3.8f);
}

TEST_F(SweepTest, TheRadiiScaleTheBodyAndTheFinalRoomIsWhereItEnds) {
  // A flattened body: 0.25 deep in z, so it reaches the wall at z 2.75.
  const xmathVector thin{1, 0.5f, 0.25f}, from{2, 1, 0}, move{0, 0, 4};
  const COLLISION_SWEEP* r = collisionSweepEllipsoid(0, &from, &move, &thin);
  EXPECT_EQ(r->collided, 1);
  EXPECT_NEAR(r->finalPosition.z, 2.75f - 0.005f * 0.25f, 1e-4f);
  struct Case {
    xmathVector from, move;
    int32_t startRoom, room;
  } cases[] = {
      {{8, 1, 0}, {5, 0, 0}, 0, 1},    // through the portal into room 1
      {{8, 1, 0}, {1.5f, 0, 0}, 0, 0}, // short of it
      {{15, 1, 0}, {-7, 0, 0}, 1, 0},  // back into room 0
      {{6, 1, 0}, {3, 0, 0}, 0, 0},    // away from the panel's back
  };
  const xmathVector ball{0.5f, 0.5f, 0.5f};
  for (const Case& c : cases) {
    r = collisionSweepEllipsoid(c.startRoom, &c.from, &c.move, &ball);
    EXPECT_EQ(r->collided, 0);
    EXPECT_EQ(r->gSweepRoom, c.room) << c.from.x << " + " << c.move.x;
  }
}

}  // namespace
