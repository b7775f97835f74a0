// The camera's routing rings over rooms built by our writers (each room a box whose floor,
// ceiling and walls face into it, plus inner walls): the follow set-up's heading and elevation
// rings probed from a focus, their situations and proposals, the sections, their widening and
// the free-distance reads.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "camera/camroute.h"
#include "camera/gamecam.h"
#include "collision/camquery.h"
#include "collision/navi_fixture.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "support/fatal.h"

namespace {
using Tri = std::array<xmathVector, 3>;
using toollib::NaviFaceSetSpec;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

void quad(NaviFaceSetSpec& set, xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
  set.faces.push_back(Tri{a, b, c});
  set.faces.push_back(Tri{a, c, d});
}
// The six sides of the box lo..hi, facing in.
void box(NaviFaceSetSpec& f, xmathVector lo, xmathVector hi) {
  quad(f, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z});  // floor
  quad(f, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});  // ceiling
  quad(f, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});  // z max
  quad(f, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z});  // z min
  quad(f, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});  // x max
  quad(f, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z});  // x min
}
// A wall z = z0 across x0..x1 (full height 0..h), facing +z.
void wallZ(NaviFaceSetSpec& f, float z0, float x0, float x1, float h) {
  quad(f, {x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0});
}

class CameraRoute : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    gMission = 0;
    gFrameTime = 1.0f / 60.0f;
    gMissionFrameCount = 100;
    gGameCamTweaks = GAME_CAMERA_TWEAKS{};
    gGameCamera = &camera;
    camrouteReset(&camera);
    collisionCameraTargetsMarkStale();
  }
  void TearDown() override {
    gGameCamera = nullptr;
    gCamrouteState = CAMROUTE_STATE{};
    NaviTest::TearDown();
  }
  void room(const std::function<void(NaviFaceSetSpec&)>& faces, xmathVector lo, xmathVector hi) {
    restart();
    gGameCamera = &camera;
    toollib::NaviMeshSpec mesh;
    box(mesh.faces, lo, hi);
    if (faces) faces(mesh.faces);
    ASSERT_NE(meshRoom(0, mesh), nullptr);
  }
  // The follow set-up from the focus at the camera's heading and elevation, every probe swept.
  CAMROUTE_STATE* follow(xmathVector focus, float heading, float elevation, float rangeStart = -0.6f,
                         float rangeEnd = 1.45f, uint32_t extraFlags = 0) {
    camera.focus.target = focus;
    camera.focus.visible = &camera.focus.target;
    camera.focus.focusRoom = 0;
    CAMROUTE_REQUEST q;
    q.elevation = q.elevation2 = q.targetElevation = elevation;
    q.heading = q.heading2 = q.targetHeading = heading;
    q.rangeStart = rangeStart, q.rangeEnd = rangeEnd;
    q.wantedDistance = 3.5f;
    q.doorwayDistance = 3.5f;
    q.flags = crqSectors(16) | CRQ_EXTRA_PROBE | CRQ_REFRESH_ALL | extraFlags;
    return camrouteSetupFollow(&q, nullptr, &focus, 3.5f);
  }
  GAME_CAMERA camera;
};

TEST_F(CameraRoute, EachRoomGivesItsSituation) {
  struct Case {
    const char* what;
    std::function<void(NaviFaceSetSpec&)> faces;
    xmathVector lo, hi, focus;
    float rangeStart, rangeEnd;
    uint32_t flags;
    int ring;
    const char* situation;
  } cases[] = {
      {"open room, heading ring", nullptr, {-10, 0, -10}, {10, 8, 10}, {0, 2, 0}, -0.6f, 1.45f, 0, 0, "Well Smart"},
      {"open room, elevation ring", nullptr, {-10, 0, -10}, {10, 8, 10}, {0, 2, 0}, -0.6f, 1.45f, 0, 1, "Well Smart"},
      {"a wall behind", [](NaviFaceSetSpec& f) { wallZ(f, -1.5f, -10, 10, 8); }, {-10, 0, -10}, {10, 8, 10},
       {0, 2, 0}, -0.6f, 1.45f, 0, 0, "One Wall"},
      {"a corridor 2 m wide", nullptr, {-1, 0, -10}, {1, 8, 10}, {0, 2, 0}, -0.6f, 1.45f, 0, 0, "Corridor"},
      {"a closet", nullptr, {-1, 0, -1}, {1, 3, 1}, {0, 1.5f, 0}, -0.6f, 1.45f, 0, 0, "Hell"},
      {"a 1.2 m ceiling", nullptr, {-10, 0, -10}, {10, 1.2f, 10}, {0, 0.9f, 0}, 0, 1.45f, 0, 1, "Roof"},
      {"looking down near the floor", nullptr, {-10, 0, -10}, {10, 8, 10}, {0, 0.5f, 0}, -0.6f, 0, 0, 1, "Floor"},
      {"a forced doorway", nullptr, {-10, 0, -10}, {10, 8, 10}, {0, 2, 0}, -0.6f, 1.45f, CRQ_DOORWAY, 0, "Doorway"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    room(c.faces, c.lo, c.hi);
    const CAMROUTE_STATE* s = follow(c.focus, 0, 0.1745329f, c.rangeStart, c.rangeEnd, c.flags);
    const CAMROUTE_RING& r = s->rings[c.ring];
    EXPECT_STREQ(camrouteSituationName(r.situation), c.situation);
    EXPECT_EQ(r.count, 17) << "16 and the extra probe";
    EXPECT_EQ(r.fullyBlocked(), std::string(c.situation) == "Hell");
  }
}

// The wall behind (headings round 0) leaves the free arc round pi, whose middle it proposes;
// the blocked section is widened by one probe step less 0.01 at each end.
TEST_F(CameraRoute, OneWallProposesTheMiddleOfTheFreeArc) {
  room([](NaviFaceSetSpec& f) { wallZ(f, -1.5f, -10, 10, 8); }, {-10, 0, -10}, {10, 8, 10});
  follow({0, 2, 0}, 0, 0.1745329f);
  CAMROUTE_RING& r = gCamrouteState.rings[0];
  ASSERT_EQ(r.situation, CAMROUTE_ONE_WALL);
  // Probed again with its proposal.
  CAMROUTE_REQUEST q;
  q.elevation = q.targetElevation = 0.1745329f;
  q.wantedDistance = 3.5f;
  q.flags = crqSectors(16) | CRQ_REFRESH_ALL;
  camrouteProbeRing(&gCamrouteState, 0, &q, 0xF, 1);
  EXPECT_NEAR(r.preferredAngle, kPi, 0.2f);
  const CAMROUTE_SECTION* blocked = camrouteFindSection(&r, 0.0f);
  ASSERT_NE(blocked, nullptr);
  EXPECT_FALSE(blocked->free());
  EXPECT_GT(blocked->headingStart, blocked->headingEnd) << "the run holding probe 0 wraps backward";
  // The free distance straight behind is the wall's, ahead the whole way.
  EXPECT_NEAR(camrouteRingFreeDistance(&r, 0.0f, -1, nullptr), 1.5f / std::cos(0.1745329f), 0.05f);
  EXPECT_FLOAT_EQ(camrouteRingFreeDistance(&r, kPi, -1, nullptr), 3.5f);
  EXPECT_NEAR(camrouteFollowFreeDistance(&gCamrouteState, kPi, -1, -1, -1), 3.5f, 1e-4f);
  EXPECT_LT(camrouteRouteFreeDistance(&gCamrouteState, 0.1745329f, 0.0f), 2.0f);
}

// A focus outside every room has no free distance anywhere.
TEST_F(CameraRoute, AFocusOutsideEveryRoomIsFreeNowhere) {
  room(nullptr, {-10, 0, -10}, {10, 8, 10});
  const CAMROUTE_STATE* s = follow({50, 2, 50}, 0, 0.17f);
  for (float h : {0.0f, 1.0f, 3.0f}) EXPECT_FLOAT_EQ(camrouteRingFreeDistance(&s->rings[0], h, -1, nullptr), 0.0f);
  EXPECT_EQ(s->rings[0].situation, CAMROUTE_HELL);
}

TEST_F(CameraRoute, WideningMovesBlockedEdgesOutward) {
  struct Case {
    const char* what;
    float start, end, margin;
    float wantStart, wantEnd;
  } cases[] = {
      {"the full circle stays", 0, kTwoPi, 0.5f, 0, kTwoPi},
      {"a plain section", 1.0f, 2.0f, 0.11f, 0.9f, 2.1f},
      {"a wrapped one whose ends pass", 3.3f, 3.1f, 0.5f, 0, 0},  // centre = 3.2 + pi, checked below
      {"one starting within the margin of 0 that passes pi", 0.1f, 5.9f, 0.5f, 0, kTwoPi},
      {"one starting within the margin of 0 that stays short of itself", 0.1f, 1.0f, 0.5f, 0.1f - 0.49f + kTwoPi,
       1.49f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAMROUTE_RING r;
    r.flags = CRR_VALID;
    CAMROUTE_SECTION& s = r.sections[0];
    s.flags = CRS_IN_USE;
    s.headingStart = c.start, s.headingEnd = c.end;
    s.headingWidth = c.end == kTwoPi ? kTwoPi : std::fmod(c.end - c.start + kTwoPi, kTwoPi);
    s.headingCentre = std::fmod(c.start + 0.5f * s.headingWidth, kTwoPi);
    const float centre = s.headingCentre;
    camrouteWidenSections(&r, c.margin);
    if (std::string(c.what).find("pass") != std::string::npos && c.end < c.start) {
      EXPECT_NEAR(s.headingStart, std::fmod(centre + 0.01f, kTwoPi), 1e-4f);
      EXPECT_NEAR(s.headingEnd, std::fmod(centre - 0.01f + kTwoPi, kTwoPi), 1e-4f);
    } else {
      EXPECT_NEAR(s.headingStart, c.wantStart, 1e-4f);
      EXPECT_NEAR(s.headingEnd, c.wantEnd, 1e-4f);
    }
  }
}

// Free distance: a small camera target (box volume at most the limit) is passed at the room's
// distance, a large one is not; between two rings the distance blends by elevation.
TEST_F(CameraRoute, FreeDistancesPassSmallTargetsAndBlendBetweenRings) {
  CAMROUTE_STATE& s = gCamrouteState;
  for (int i : {2, 3}) {
    CAMROUTE_RING& r = s.rings[i];
    r.flags = CRR_VALID;
    r.count = 4;
    for (int k = 0; k < 4; ++k) {
      CAMROUTE_PROBE& p = r.probes[k];
      p.heading = float(k) * kTwoPi / 4;
      p.wanted = 3.5f;
      p.roomFree = 3.5f;
      p.free = i == 2 ? 2.0f : 3.0f;
    }
  }
  CAMROUTE_PROBE& small = s.rings[2].probes[1];
  small.flags = CRP_OBJECT, small.boxVolume = 2.0f, small.free = 1.0f;
  CAMROUTE_PROBE& large = s.rings[2].probes[2];
  large.flags = CRP_OBJECT, large.boxVolume = 5.0f, large.free = 1.0f;
  const CAMROUTE_RING* r2 = &s.rings[2];
  int32_t object = 0;
  EXPECT_FLOAT_EQ(camrouteRingFreeDistance(r2, kTwoPi / 4, 3.0f, &object), 3.5f) << "the small one is passed";
  EXPECT_EQ(object, 1);
  EXPECT_FLOAT_EQ(camrouteRingFreeDistance(r2, kPi, 3.0f, &object), 1.0f) << "the large one is not";
  EXPECT_FLOAT_EQ(camrouteRingFreeDistance(r2, kTwoPi / 4, -1, nullptr), 1.0f) << "no limit: plain distances";
  EXPECT_FLOAT_EQ(camrouteRingFreeDistance(r2, kPi / 4, -1, nullptr), 1.5f) << "halfway between two probes";
  // Rings 2 and 3 stand at 30 and 50 degrees: at 40 degrees halfway between 2.0 and 3.0.
  const float mid = 0.5f * (0.5235988f + 0.8726646f);
  EXPECT_NEAR(camrouteFreeDistance(&s, 3 * kPi / 2, mid, -1, nullptr), 2.5f, 1e-3f);
  EXPECT_NEAR(camrouteFreeDistance(&s, 3 * kPi / 2, 1.2f, -1, nullptr), 3.0f, 1e-3f) << "above the top ring";
  EXPECT_FLOAT_EQ(camrouteRingFreeDistance(&s.rings[0], 0, -1, nullptr), 0.0f) << "an invalid ring";
}

// Mended limits: a request for 63 probes gets 32 and the extra; an elevation ring of one probe
// takes the range start; alternating probes give at most eight sections.
TEST_F(CameraRoute, ProbeCountsAndSectionsStayWithinTheRing) {
  room(nullptr, {-10, 0, -10}, {10, 8, 10});
  camera.focus.target = {0, 2, 0};
  camera.focus.focusRoom = 0;
  CAMROUTE_REQUEST q;
  q.wantedDistance = 3.5f;
  q.rangeStart = -0.5f, q.rangeEnd = 1.0f;
  q.flags = crqSectors(63) | CRQ_EXTRA_PROBE | CRQ_REFRESH_ALL;
  CAMROUTE_RING& h = gCamrouteState.rings[0];
  h.flags = 0;
  camrouteProbeRing(&gCamrouteState, 0, &q, 0xF, 0);
  EXPECT_EQ(h.count, 33);
  CAMROUTE_RING& e = gCamrouteState.rings[1];
  e.flags = CRR_ELEVATION;
  e.elevationStart = -0.5f, e.elevationEnd = 1.0f;
  q.flags = crqSectors(1) | CRQ_REFRESH_ALL;
  camrouteProbeRing(&gCamrouteState, 1, &q, 0xF, 0);
  ASSERT_EQ(e.count, 1);
  EXPECT_FLOAT_EQ(e.probes[0].elevation, -0.5f);
  // 32 probes alternately free and blocked.
  for (int i = 0; i < 32; ++i) h.probes[i].free = i % 2 ? 3.5f : 0.0f, h.probes[i].wanted = 3.5f;
  h.count = 32;
  h.totalFree = 16 * 3.5f, h.totalWanted = 32 * 3.5f;
  camrouteClassify(&h, 3.5f, nullptr);
  EXPECT_EQ(h.situation, CAMROUTE_BIZARRE);
  int used = 0;
  for (const CAMROUTE_SECTION& s : h.sections) used += s.inUse() ? 1 : 0;
  EXPECT_EQ(used, CAMROUTE_MAX_SECTIONS);
}

TEST_F(CameraRoute, AskingARingAcrossItsOrientationIsAFailedCheck) {
  CAMROUTE_RING heading, elevation;
  elevation.flags = CRR_ELEVATION;
  EXPECT_FATAL(camrouteHeadingAt(&heading, 0.2f), "There's two headings per elevation if ring is in heading");
  EXPECT_FATAL(camrouteElevationAt(&elevation, 0.2f), "There's two elevations per heading if ring is in elevation");
}

}  // namespace

namespace {
// A fight request at the wanted distance 3.5, 16 sectors.
CAMROUTE_REQUEST fightRequest(uint32_t flags = 0) {
  CAMROUTE_REQUEST q;
  q.wantedDistance = 3.5f;
  q.doorwayDistance = 3.5f;
  q.railDecel = 0.01f;
  q.flags = crqSectors(16) | flags;
  return q;
}
constexpr float kRingElevations[4] = {-0.1745329f, 0, 0.5235988f, 0.8726646f};

TEST_F(CameraRoute, TheFightSearchHoldsAChangedElevationForSixSeconds) {
  room(nullptr, {-10, 0, -10}, {10, 8, 10});
  camera.focus.target = {0, 2, 0};
  camera.focus.visible = &camera.focus.target;
  camera.focus.focusRoom = 0;
  // Forced to the top ring, then to the lowest: the change (above 0.316 rad) is taken and held.
  auto search = [&](float forced) {
    CAMROUTE_REQUEST q = fightRequest(CRQ_FORCED);
    q.forcedElevation = forced;
    camrouteSearchFight(&q, nullptr, &camera.focus.target, 1);
    return q;
  };
  const CAMROUTE_REQUEST first = search(0.87f);
  EXPECT_FLOAT_EQ(gCamrouteState.chosenElevation, kRingElevations[3]);
  EXPECT_STREQ(camrouteSituationName(gCamrouteState.rings[3].situation), "Well Smart");
  EXPECT_FLOAT_EQ(first.forcedHeading, gCamrouteState.rings[3].preferredAngle) << "the open ring's proposal";
  search(-0.17f);
  EXPECT_FLOAT_EQ(gCamrouteState.chosenElevation, kRingElevations[0]);
  // Back to the top ring within the 6 s: locked at the lowest.
  int frames = 0;
  for (; frames < 600 && gCamrouteState.chosenElevation == kRingElevations[0]; ++frames) search(0.87f);
  EXPECT_NEAR(float(frames) * gFrameTime, 6.0f, 2 * gFrameTime) << "held for six seconds";
  EXPECT_FLOAT_EQ(gCamrouteState.chosenElevation, kRingElevations[3]);
  // A change below 0.316 rad (0 to -10 degrees) is no reason to hold.
  camrouteReset(&camera);
  search(0.0f);
  search(-0.17f);
  search(0.0f);
  EXPECT_FLOAT_EQ(gCamrouteState.chosenElevation, kRingElevations[1]);
}

TEST_F(CameraRoute, WithTwoFightersTheLowRingsAreHellWhenAHighOneIsOpen) {
  room(nullptr, {-10, 0, -10}, {10, 8, 10});
  camera.focus.target = {0, 2, 0};
  camera.focus.visible = &camera.focus.target;
  camera.focus.focusRoom = 0;
  for (int fighters : {1, 2}) {
    camrouteReset(&camera);
    CAMROUTE_REQUEST q = fightRequest();
    camrouteSearchFight(&q, nullptr, &camera.focus.target, fighters);
    EXPECT_STREQ(camrouteSituationName(gCamrouteState.rings[2].situation), "Well Smart");
    const char* low = fighters > 1 ? "Hell" : "Well Smart";
    EXPECT_STREQ(camrouteSituationName(gCamrouteState.rings[0].situation), low) << fighters;
    EXPECT_STREQ(camrouteSituationName(gCamrouteState.rings[1].situation), low) << fighters;
  }
}

// The rail: from ring 3 (heading first) the elevation waits while the target ring offers less
// room at the new heading; from another ring it turns at once. The heading speed is scaled by the
// target ring's factor (0.7 on ring 2).
TEST_F(CameraRoute, TheRailTurnsHeadingFirstOnTheTopRingAndScalesItsSpeed) {
  camrouteReset(&camera);
  for (int i = 0; i < 4; ++i) {
    CAMROUTE_RING& r = gCamrouteState.rings[i];
    r.flags |= CRR_VALID;
    r.count = 4;
    for (int k = 0; k < 4; ++k) {
      r.probes[k].heading = float(k) * kTwoPi / 4;
      r.probes[k].wanted = 3.5f;
      r.probes[k].free = r.probes[k].roomFree = i == 0 ? 1.0f : 3.5f;
    }
  }
  struct Case {
    const char* what;
    float elevation, targetElevation;
    bool elevationMoves;
  } cases[] = {
      {"from the top ring towards a tighter one: heading first", kRingElevations[3], kRingElevations[0], false},
      {"from ring 1 towards the tighter one: the elevation at once", kRingElevations[1], kRingElevations[0], true},
      {"from the top ring towards an open one", kRingElevations[3], kRingElevations[2], true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float hs = 0, es = 0, h = 0, e = c.elevation;
    camrouteRailStep(&hs, &es, &h, &e, 2.0f, c.targetElevation, 0.05f, 0.01f, 0.01f, 1.0f);
    EXPECT_NE(h, 0.0f) << "the heading turns";
    EXPECT_EQ(e != c.elevation, c.elevationMoves);
  }
  // Towards ring 2 the heading's speed tops out at 0.7 of the maximum, towards ring 1 at all of it.
  for (int ring : {1, 2}) {
    float hs = 0, es = 0, h = 0, e = kRingElevations[ring];
    for (int f = 0; f < 30; ++f) camrouteRailStep(&hs, &es, &h, &e, 3.0f, kRingElevations[ring], 0.05f, 0.01f, 0.01f, 1.0f);
    EXPECT_NEAR(std::fabs(hs), ring == 2 ? 0.035f : 0.05f, 1e-4f) << ring;
  }
}
}  // namespace
