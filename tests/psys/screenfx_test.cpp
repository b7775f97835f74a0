// The screen effects: a link without a target along its object's z axis, ring points on and
// behind the camera plane, the ring's colour with and without the effects buffers, the grain
// only with them, the field list's and the sparkles' limits, and the world pass drawing what
// the list holds through the hooks the game installs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "psys/fxprims_fixture.h"
#include "collision/objcollneeds.h"
#include "psys/screenfx.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/xbprim.h"

namespace {

// A camera at the origin looking along +z: view space is world space, and the unit screen is
// x / z, y / z.
void straightAhead(CAMERA* c) {
  for (int b = 0; b < 2; ++b) {
    xmathIdentityMatrix(&c->view[b]);
    xmathIdentityMatrix(&c->placement[b]);
    c->volumeProjection[b] = xmathMatrix{};
    c->volumeProjection[b].m[0] = 1, c->volumeProjection[b].m[5] = 1;
    c->volumeProjection[b].m[10] = 1, c->volumeProjection[b].m[11] = 1;
  }
}

// A ring of radius 1 standing in the view: its local x along world x, local y along world z.
xmathMatrix ringAcross(float z) {
  xmathMatrix m{};
  m.m[0] = 1;
  m.m[6] = 1;
  m.m[9] = 1;
  m.m[12] = 0, m.m[13] = 0, m.m[14] = z, m.m[15] = 1;
  return m;
}

TEST(ScreenfxRing, PointsOnOrBehindTheCameraPlaneAreUnusableAndTheirSegmentsSkipped) {
  CAMERA c;
  straightAhead(&c);
  SCREENFX_RING_POINT p[16];
  bool drawn[16];
  // A ring lying in the camera plane: nothing usable, nothing drawn.
  xmathMatrix flat{};
  flat.m[0] = 1, flat.m[5] = 1, flat.m[10] = 1, flat.m[15] = 1;
  screenfxRingPoints(&c, &flat, 0.5f, p);
  for (const SCREENFX_RING_POINT& q : p) EXPECT_EQ(q.use, 0);
  EXPECT_EQ(screenfxRingSegments(p, drawn), 0);
  // A ring across the plane: its near half is unusable; a segment with one such end is skipped.
  const xmathMatrix across = ringAcross(0.3f);
  screenfxRingPoints(&c, &across, 0.5f, p);
  int unusable = 0;
  for (int i = 0; i < 16; ++i) {
    const float a = 2.3561945f + float(i) * 0.3926991f;
    const float z = 0.3f - std::sin(a);
    EXPECT_EQ(p[i].use == 0, z <= 0.0f) << i;
    unusable += p[i].use == 0;
  }
  ASSERT_GT(unusable, 0);
  const int32_t n = screenfxRingSegments(p, drawn);
  EXPECT_GT(n, 0);
  for (int i = 0; i < 16; ++i) {
    const bool ends = p[i].use && p[(i + 1) & 15].use;
    if (!ends) {
      EXPECT_FALSE(drawn[i]) << i;
    }
  }
  // The thickness falls with depth and stops at 1.5.
  for (const SCREENFX_RING_POINT& q : p) {
    if (q.use) {
      EXPECT_LE(q.thickness, 1.5f);
    }
  }
}

TEST(ScreenfxRing, ColourByFadeWithAndWithoutEffectsBuffers) {
  screenfxReset();
  struct Case {
    float fade;
    bool buffers;
    uint32_t rgba;
  } cases[] = {
      {0.0f, true, 140u | 140u << 8 | 170u << 16 | 0u << 24},
      {0.1f, true, 140u | 140u << 8 | 170u << 16 | 64u << 24},
      {0.5f, true, 140u | 140u << 8 | 170u << 16 | 128u << 24},
      // Without the buffers: a dark blue band at half the alpha, lowered by 10 above 10.
      {0.5f, false, 20u | 20u << 8 | 80u << 16 | 54u << 24},
      {0.1f, false, 20u | 20u << 8 | 80u << 16 | 22u << 24},
      {0.02f, false, 20u | 20u << 8 | 80u << 16 | 6u << 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    EXPECT_EQ(screenfxRingColour(c.fade, c.buffers), c.rgba);
  }
}

TEST(ScreenfxLink, RingsTravelOutFromAAndCoincidentEndsDrawNothing) {
  screenfxReset();
  CAMERA c;
  straightAhead(&c);
  const xmathVector a{0, 0, 5}, b{0, 0, 45};
  xmathMatrix rings[5];
  float fades[5];
  ASSERT_TRUE(screenfxLinkRings(&c, &a, &b, 2.0f, 1.0f, rings, fades));
  // Away from the camera: the far rings first, 4 apart along the link, fading outward.
  for (int k = 0; k < 5; ++k) {
    const float t = float(4 - k);
    EXPECT_NEAR(rings[k].m[14], 5.0f + 4.0f * t, 1e-4f);
    EXPECT_NEAR(rings[k].m[12], 0.0f, 1e-5f);
    EXPECT_NEAR(fades[k], (5.0f - t) * 0.2f, 1e-5f);
    EXPECT_EQ(rings[k].m[8] * rings[k].m[8] + rings[k].m[9] * rings[k].m[9] + rings[k].m[10] * rings[k].m[10], 0.0f);
  }
  EXPECT_FALSE(screenfxLinkRings(&c, &a, &a, 2.0f, 1.0f, rings, fades));
}

class ScreenfxDraw : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    screenfxReset();
    gScreenfxSparkleCount = 0;
    straightAhead(camera_);
    camera_->flags |= 1;
    gCurrentCamera = camera_;
  }
  void TearDown() override {
    gVorsaadFXCount = 0;
    gScreenfxSparkleCount = 0;
    FxPrimsTest::TearDown();
  }
  static uint32_t written() { return gPrimVertexBuffer ? gPrimVertexBuffer->writeCount : 0; }
};

TEST_F(ScreenfxDraw, ALinkWithoutTargetDrawsAlongItsObjectsZAxis) {
  SCENE_OBJECT* a = objectCreate(scene_, nullptr, nullptr);
  // A at (0, 0, 4) facing +x: its rings lie along +x, none behind the camera.
  for (int b = 0; b < 2; ++b) {
    xmathIdentityMatrix(&a->placement[b]);
    a->placement[b].m[8] = 1, a->placement[b].m[10] = 0;
    a->placement[b].m[0] = 0, a->placement[b].m[2] = -1;
    a->placement[b].m[14] = 4;
  }
  screenfxAddFieldLink(a, nullptr, 1.0f, 1.0f);
  const uint32_t before = written();
  screenfxDrawFieldEffects(camera_, 0);
  EXPECT_GT(written(), before) << "the rings were drawn";
  EXPECT_EQ(gVorsaadFXCount, 0) << "the list lasts one frame";
  // Its far end is 40 along A's z axis, and so are the rings.
  VorsaadFX link{a, nullptr, 1.0f, 1.0f, VORSAADFX_LINK};
  xmathVector A, B;
  ASSERT_TRUE(screenfxLinkEnds(&link, 0, &A, &B));
  EXPECT_EQ(B.x, 40.0f);
  EXPECT_EQ(B.y, 0.0f);
  EXPECT_EQ(B.z, 4.0f);
  xmathMatrix rings[5];
  float fades[5];
  ASSERT_TRUE(screenfxLinkRings(camera_, &A, &B, 1.0f, 1.0f, rings, fades));
  for (const xmathMatrix& m : rings) {
    EXPECT_NEAR(m.m[14], 4.0f, 1e-4f);
    EXPECT_NEAR(m.m[13], 0.0f, 1e-5f);
    EXPECT_GE(m.m[12], 0.0f);
  }
}

// A replaced object takes the old one's place in the first slot naming it, at either end of a
// link; later slots and unlisted objects are left alone.
TEST_F(ScreenfxDraw, AReplacedObjectTakesTheFirstSlotNamingIt) {
  SCENE_OBJECT* a = objectCreate(scene_, nullptr, nullptr);
  SCENE_OBJECT* b = objectCreate(scene_, nullptr, nullptr);
  SCENE_OBJECT* fresh = objectCreate(scene_, nullptr, nullptr);
  screenfxAddFieldLink(a, b, 1.0f, 1.0f);
  screenfxAddRing(b, 1.0f, 0.5f);
  screenfxReplaceObject(b, fresh);
  EXPECT_EQ(gVorsaadFX[0].objectA, a);
  EXPECT_EQ(gVorsaadFX[0].object, fresh) << "the link's end";
  EXPECT_EQ(gVorsaadFX[1].object, b) << "only the first slot";
  screenfxReplaceObject(a, fresh);
  EXPECT_EQ(gVorsaadFX[0].objectA, fresh) << "the link's start";
  SCENE_OBJECT* unlisted = objectCreate(scene_, nullptr, nullptr);
  screenfxReplaceObject(unlisted, a);
  EXPECT_EQ(gVorsaadFX[0].objectA, fresh);
  EXPECT_EQ(gVorsaadFX[0].object, fresh);
  EXPECT_EQ(gVorsaadFX[1].object, b);
  screenfxReset();
}

TEST_F(ScreenfxDraw, TheSeventhFieldEffectIsLoggedAndDropped) {
  SCENE_OBJECT* o = objectCreate(scene_, nullptr, nullptr);
  for (int i = 0; i < 6; ++i) screenfxAddRing(o, 1.0f, 0.5f);
  gDebugText[0] = 0;
  screenfxAddRaisedRing(o, 1.0f, 0.5f);
  EXPECT_EQ(std::string(gDebugText), "Too many VorsaadFX\n");
  EXPECT_EQ(gVorsaadFXCount, 6);
  EXPECT_EQ(gVorsaadFX[5].kind, VORSAADFX_RING);
}

TEST_F(ScreenfxDraw, TheEleventhSparkleIsDroppedAndABehindOneNeverTaken) {
  const xmathVector behind{0, 0, -3};
  screenfxAddSparkle(&behind);
  EXPECT_EQ(gScreenfxSparkleCount, 0);
  for (int i = 0; i < 11; ++i) {
    const xmathVector p{float(i) * 0.1f, 0, 5};
    screenfxAddSparkle(&p);
  }
  EXPECT_EQ(gScreenfxSparkleCount, 10);
  EXPECT_FLOAT_EQ(gScreenfxSparkles[9].x, 0.9f);
  EXPECT_EQ(gScreenfxSparkles[9].z, -5.0f);
  screenfxDrawOverlays(camera_, nullptr, 1.0f);
  EXPECT_EQ(gScreenfxSparkleCount, 0);
}

TEST_F(ScreenfxDraw, TheGrainIsDrawnOnlyWithEffectsBuffers) {
  for (uint8_t buffers : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(buffers));
    gUseEffectsBuffers = buffers;
    const uint32_t before = written();
    screenfxDrawOverlays(camera_, nullptr, 1.0f);
    EXPECT_EQ(written() - before, buffers ? 4u : 0u);
  }
  gUseEffectsBuffers = 0;
}

TEST(ScreenfxBlur, ClearAndKick) {
  gScreenBlurStrength = 0.7f;
  screenfxClearBlur();
  EXPECT_EQ(gScreenBlurStrength, 0.0f);
  gScreenBlurSpread = 1.0f;
  screenfxKickBlur();
  EXPECT_EQ(gScreenBlurSpread, 3.0f);
  gScreenBlurSpread = 1.0f;
}

}  // namespace
