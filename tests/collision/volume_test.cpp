// Collision volumes: the definition section as our writer lays it out and the reader refuses
// it damaged; segments against convex pieces in the cutting and collecting modes, checked
// against a plain slab test of each box.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "collision/volume.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "level/levelobj.h"
#include "ownedmodel.h"
#include "render/model.h"
#include "render/object.h"
#include "render/scene_fixture.h"
#include "roommodelwriter.h"
#include "support/fatal.h"

using toollib::boxPiece;
using toollib::boxVolumes;
using toollib::CollisionDefLayout;
using toollib::CollisionDefSpec;

namespace {
using Box = std::pair<xmathVector, xmathVector>;

COLLISION_DEF parsed(const std::vector<uint8_t>& b, int32_t bones = -1) {
  COLLISION_DEF d;
  std::string error;
  EXPECT_TRUE(collisionDefParse(b.data(), b.size(), bones, &d, &error)) << error;
  return d;
}

// A still scene object over a model carrying the definition.
struct VolumeObject {
  MODEL model;
  SCENE_OBJECT object;
  explicit VolumeObject(const CollisionDefSpec& spec) {
    model.name = "vol";
    const std::vector<uint8_t> b = toollib::collisionDefBytes(spec);
    collisionDefAttach(&model, parsed(b));
    object.model = &model;
    object.flags = VOLUME_STILL_FLAG;
    xmathIdentityMatrix(&object.placement[0]);
    xmathIdentityMatrix(&object.placement[1]);
  }
  ~VolumeObject() { collisionDefDetach(&model); }
};

// The entry parameter (1 at the start, 0 at the end) of a segment into a box grown by r, or -1.
float slabEntry(const xmathVector& s, const xmathVector& e, const Box& box, float r) {
  const float a[3] = {s.x, s.y, s.z}, b[3] = {e.x, e.y, e.z};
  const float lo[3] = {box.first.x - r, box.first.y - r, box.first.z - r};
  const float hi[3] = {box.second.x + r, box.second.y + r, box.second.z + r};
  float enter = 0, leave = 1;  // along u from s (0) to e (1)
  int enterAxis = -1;
  for (int k = 0; k < 3; ++k) {
    const float d = b[k] - a[k];
    if (d == 0) {
      if (a[k] < lo[k] || a[k] > hi[k]) return -1;
      continue;
    }
    float t0 = (lo[k] - a[k]) / d, t1 = (hi[k] - a[k]) / d;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0, enterAxis = k;
    leave = std::min(leave, t1);
  }
  if (enterAxis < 0 || enter > leave) return -1;  // starts inside, or misses
  return 1.0f - enter;
}
}  // namespace

TEST(VolumeData, WriterAndReaderAgreeOnPiecesPlanesAndSkips) {
  // Two boxes sharing the face x = 1: the second's min-x plane is the first's max-x turned.
  CollisionDefSpec spec = boxVolumes({{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}}, 4);
  spec.boneBoxes = {{0, 0, 0}, {1, 2, 1}};
  spec.boneEnable = {1};
  spec.sphereRadius = 1.5f;
  CollisionDefLayout layout;
  const COLLISION_DEF d = parsed(toollib::collisionDefBytes(spec, &layout), 1);
  EXPECT_EQ(d.type, 4);
  ASSERT_TRUE(d.volumes);
  ASSERT_EQ(d.volumes->volumes.size(), 1u);
  const VOLUME& v = d.volumes->volumes[0];
  ASSERT_EQ(v.pieces.size(), 2u);
  EXPECT_EQ(v.planes, d.volumes->planes.data());
  EXPECT_FLOAT_EQ(v.min.x, 0);
  EXPECT_FLOAT_EQ(v.max.x, 2);
  // The second box adds only its max-x plane: its min-x plane is the first's max-x turned
  // round, its y and z planes are the first's. Seven planes, plus the unused entry 0.
  EXPECT_EQ(d.volumes->planes.size(), 8u);
  EXPECT_EQ(layout.planeCount, 8u);
  EXPECT_EQ(v.pieces[1].planeIds[1], -v.pieces[0].planeIds[0]);
  // The second box shares the first's y and z planes and lies no further out on them: the
  // first's outside masks there name it (bit 0 = the next piece); on x it does not.
  EXPECT_EQ(v.pieces[0].skips[0].outside, 0u);
  EXPECT_EQ(v.pieces[0].skips[2].outside, 1u);
  EXPECT_EQ(v.pieces[0].skips[5].outside, 1u);
  ASSERT_EQ(d.boneBoxes.size(), 2u);
  EXPECT_FLOAT_EQ(d.boneBoxes[1].y, 2);
  EXPECT_FLOAT_EQ(d.sphereRadius, 1.5f);
}

TEST(VolumeData, DamagedBodiesAreRefusedWithTheirReason) {
  CollisionDefSpec spec = boxVolumes({{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {3, 1, 1}}}, 4);
  spec.hull = spec.volumes[0];
  spec.boneBoxes = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}};
  spec.boneEnable = {1, 1};
  CollisionDefLayout l;
  const std::vector<uint8_t> good = toollib::collisionDefBytes(spec, &l);
  const uint32_t planes = l.planeCount;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
    int32_t bones = 2;
  };
  const Case cases[] = {
      {"plane id 0", [&](auto& b) { le::put16(&b[l.idsAt[1] + 4], 0); }, "Plane ID 0!"},
      {"id at the table's end", [&](auto& b) { le::put16(&b[l.idsAt[0]], uint16_t(planes)); }, "beyond the plane table"},
      {"turned id past the end", [&](auto& b) { le::put16(&b[l.idsAt[0]], uint16_t(-int(planes))); },
       "beyond the plane table"},
      {"-32768", [&](auto& b) { le::put16(&b[l.idsAt[0]], 0x8000); }, "beyond the plane table"},
      {"table cut short", [&](auto& b) { b.resize(b.size() - 16); }, "beyond the plane table"},
      {"table past the body", [&](auto& b) { le::put32(&b[56], uint32_t(b.size() + 1)); }, "plane table outside"},
      {"pieces past the body", [&](auto& b) { le::put32(&b[l.volumesAt + 4], uint32_t(b.size() - 12)); },
       "pieces outside"},
      {"piece count too large", [&](auto& b) { le::put16(&b[l.volumesAt], 0xFFFF); }, "pieces outside"},
      {"ids past the body", [&](auto& b) { le::put32(&b[l.piecesAt[0] + 4], uint32_t(b.size() - 2)); },
       "plane ids outside"},
      {"skips past the body", [&](auto& b) { le::put32(&b[l.piecesAt[0] + 8], 0xFFFFFFF0u); },
       "skip records outside"},
      {"volumes past the body", [&](auto& b) { le::put16(&b[44], 3000); }, "volumes outside"},
      {"hull past the body", [&](auto& b) { le::put32(&b[52], uint32_t(b.size())); }, "volume record outside"},
      {"bone at the count", [&](auto& b) { le::put16(&b[l.volumesAt + 2], 2); }, "volume bone"},
      {"hull bone beyond", [&](auto& b) { le::put16(&b[l.hullAt + 2], 9); }, "volume bone"},
      {"bone arrays of another model", [](auto&) {}, "per-bone arrays", 3},
      {"bone boxes past the body", [&](auto& b) { le::put32(&b[60], uint32_t(b.size() - 30)); }, "bone boxes outside"},
      {"plane not a number", [&](auto& b) { le::putf(&b[l.planesAt + 16 + 12], NAN); }, "plane not finite"},
      {"volume box not finite", [&](auto& b) { le::putf(&b[l.volumesAt + 32], INFINITY); }, "volume box"},
      {"header only", [](auto& b) { b.resize(20); }, "too short"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    COLLISION_DEF d;
    std::string error;
    EXPECT_FALSE(collisionDefParse(b.data(), b.size(), c.bones, &d, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  COLLISION_DEF d;
  std::string error;
  EXPECT_TRUE(collisionDefParse(good.data(), good.size(), 2, &d, &error)) << error;
}

TEST(VolumeData, ARefusedDefinitionLeavesTheModelWithoutVolumeCollision) {
  toollib::RoomModelSpec room;
  room.collision = boxVolumes({{{0, 0, 0}, {4, 1, 4}}});
  MODEL ok, bad;
  std::vector<uint8_t> b = toollib::roomModelBytes(room);
  ASSERT_TRUE(roomModelAttach(&ok, b.data(), b.size()));
  const COLLISION_DEF* d = collisionDefFind(&ok);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, 1);
  ASSERT_TRUE(d->volumes);
  // Plane id 0 in the first piece: the room model stays, its collision definition does not.
  CollisionDefLayout l;
  room.collisionBytes = toollib::collisionDefBytes(*room.collision, &l);
  le::put16(&room.collisionBytes[l.idsAt[0] + 2], 0);
  b = toollib::roomModelBytes(room);
  ASSERT_TRUE(roomModelAttach(&bad, b.data(), b.size()));
  EXPECT_STREQ(gDebugText, "Collision definition refused: Plane ID 0!\n");
  EXPECT_EQ(collisionDefFind(&bad), nullptr);
  ASSERT_NE(roomModelFind(&bad), nullptr);
  EXPECT_EQ(roomModelFind(&bad)->collisionError, "Plane ID 0!");
  // A body without the section replaces one with it: the definition goes with the old body.
  const std::vector<uint8_t> plain = toollib::roomModelBytes(toollib::RoomModelSpec{});
  ASSERT_TRUE(roomModelAttach(&ok, plain.data(), plain.size()));
  EXPECT_EQ(collisionDefFind(&ok), nullptr);
  // Detaching the room model forgets its definition.
  room.collisionBytes.clear();
  b = toollib::roomModelBytes(room);
  ASSERT_TRUE(roomModelAttach(&ok, b.data(), b.size()));
  ASSERT_NE(collisionDefFind(&ok), nullptr);
  roomModelDetach(&ok);
  EXPECT_EQ(collisionDefFind(&ok), nullptr);
  roomModelDetach(&bad);
}

TEST(Volumes, CuttingStopsAtTheGrownPlaneAndOnlyEntriesCount) {
  VolumeObject v(boxVolumes({{{0, 0, 0}, {1, 1, 1}}}, 4));
  struct Case {
    xmathVector s, e;
    float r;
    int32_t hit;
    xmathVector end, normal;
  } cases[] = {
      {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 0, 1, {0, 0.5f, 0.5f}, {-1, 0, 0}},
      {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 0.25f, 1, {-0.25f, 0.5f, 0.5f}, {-1, 0, 0}},  // r in front
      {{0.5f, 3, 0.5f}, {0.5f, -3, 0.5f}, 0, 1, {0.5f, 1, 0.5f}, {0, 1, 0}},
      {{0.5f, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 0, 0, {3, 0.5f, 0.5f}, {}},  // starts inside: no entry
      {{-1, 0.5f, 0.5f}, {-0.1f, 0.5f, 0.5f}, 0, 0, {-0.1f, 0.5f, 0.5f}, {}},  // stops short
      {{-1, 0.5f, 0.5f}, {-0.1f, 0.5f, 0.5f}, 0.2f, 1, {-0.2f, 0.5f, 0.5f}, {-1, 0, 0}},
      // Diagonal passes by the corner (1, 1): the grown planes square the corner off, so a
      // pass 0.39 from it enters (the entry point lies within the grown z plane), one 0.46
      // from it crosses x = 1.3 beyond z = 1.3 and enters nothing.
      {{1.95f, 0.5f, 0.6f}, {0.6f, 0.5f, 1.95f}, 0.3f, 1, {1.3f, 0.5f, 1.25f}, {1, 0, 0}},
      {{2.0f, 0.5f, 0.65f}, {0.65f, 0.5f, 2.0f}, 0.3f, 0, {0.65f, 0.5f, 2.0f}, {}},
  };
  for (const Case& c : cases) {
    xmathVector end = c.e, n{9, 9, 9};
    EXPECT_EQ(volumeTestModel(&c.s, &end, &v.object, &n, c.r, 0), c.hit) << c.s.x << " r " << c.r;
    EXPECT_NEAR(end.x, c.end.x, 1e-4f);
    EXPECT_NEAR(end.y, c.end.y, 1e-4f);
    EXPECT_NEAR(end.z, c.end.z, 1e-4f);
    if (c.hit) {
      EXPECT_FLOAT_EQ(n.x, c.normal.x);
      EXPECT_FLOAT_EQ(n.y, c.normal.y);
      EXPECT_FLOAT_EQ(n.z, c.normal.z);
    }
  }
}

TEST(Volumes, ModeZeroTakesThePieceEnteredFirstFromTheStart) {
  // The far box is listed first; the near one must still be the answer.
  VolumeObject v(boxVolumes({{{5, 0, 0}, {6, 1, 1}}, {{2, 0, 0}, {3, 1, 1}}}, 4));
  const xmathVector s{0, 0.5f, 0.5f};
  xmathVector end{10, 0.5f, 0.5f}, n;
  ASSERT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 0), 1);
  EXPECT_FLOAT_EQ(end.x, 2);
  // Collecting keeps both contacts; the first along the segment has the larger parameter and is
  // the one written back.
  end = {10, 0.5f, 0.5f};
  ASSERT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 1), 1);
  ASSERT_EQ(gVolumeContacts.count, 2);
  EXPECT_FLOAT_EQ(gVolumeContacts.contacts[0].point.x, 5);
  EXPECT_NEAR(gVolumeContacts.contacts[0].point.w, 0.5f, 1e-6f);
  EXPECT_NEAR(gVolumeContacts.contacts[1].point.w, 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(end.x, 2);
  // Mode 2 appends to the list; mode 1 empties it first.
  end = {10, 0.5f, 0.5f};
  volumeTestModel(&s, &end, &v.object, &n, 0, 2);
  EXPECT_EQ(gVolumeContacts.count, 4);
  end = {1, 0.5f, 0.5f};
  EXPECT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 1), 0);
  EXPECT_EQ(gVolumeContacts.count, 0);
}

TEST(Volumes, TheContactListNeverGrowsPastItsStorage) {
  std::vector<Box> boxes;
  for (int i = 0; i < 25; ++i) boxes.push_back({{2.0f * i, 0, 0}, {2.0f * i + 1, 1, 1}});
  VolumeObject v(boxVolumes(boxes, 4));
  const xmathVector s{-1, 0.5f, 0.5f};
  xmathVector end{60, 0.5f, 0.5f}, n;
  ASSERT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 1), 1);
  EXPECT_EQ(gVolumeContacts.count, VOLUME_MAX_CONTACTS);
  // The nineteen kept are the first nineteen pieces; the first of all is picked.
  EXPECT_FLOAT_EQ(gVolumeContacts.contacts[18].point.x, 36);
  EXPECT_FLOAT_EQ(end.x, 0);
  end = {60, 0.5f, 0.5f};
  volumeTestModel(&s, &end, &v.object, &n, 0, 2);
  EXPECT_EQ(gVolumeContacts.count, VOLUME_MAX_CONTACTS);
}

TEST(Volumes, RandomSegmentsAgreeWithTheSlabTestWithAndWithoutSkipMasks) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<Box> boxes;
  for (int i = 0; i < 40; ++i) {
    const xmathVector lo{u(rng) * 8, u(rng) * 2, u(rng) * 8};
    boxes.push_back({lo, {lo.x + 0.2f + u(rng), lo.y + 0.2f + u(rng), lo.z + 0.2f + u(rng)}});
  }
  VolumeObject v(boxVolumes(boxes, 4));
  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    const float r = i % 3 == 0 ? 0.0f : 0.1f * (i % 3);
    const xmathVector s{u(rng) * 12 - 2, u(rng) * 5 - 1, u(rng) * 12 - 2};
    const xmathVector e{u(rng) * 12 - 2, u(rng) * 5 - 1, u(rng) * 12 - 2};
    // With a radius the grown planes make a box with square edges: the slab test of the box
    // grown by r is the same shape.
    float best = -1;
    for (const Box& b : boxes) best = std::max(best, slabEntry(s, e, b, r));
    for (int32_t skips = 0; skips < 2; ++skips) {
      gVolumeSkipMasks = skips;
      xmathVector end = e, n;
      const int32_t hit = volumeTestModel(&s, &end, &v.object, &n, r, 0);
      const float t = hit ? 1.0f - xmathDistance(&s, &end) / xmathDistance(&s, &e) : -1;
      if (best >= 0 && best < 0.9999f) {
        ASSERT_EQ(hit, 1) << "segment " << i << " skips " << skips;
        EXPECT_NEAR(t, best, 2e-3f) << "segment " << i;
      } else if (best < 0) {
        EXPECT_EQ(hit, 0) << "segment " << i;
      }
      hits += hit;
    }
  }
  gVolumeSkipMasks = 1;
  EXPECT_GT(hits, 100);
}

TEST(Volumes, ACarriedVolumeFollowsItsBoneAndTheObjectsMoveThisFrame) {
  CollisionDefSpec spec = boxVolumes({{{0, 0, 0}, {1, 1, 1}}}, 4);
  spec.volumes[0].bone = 0;
  VolumeObject v(spec);
  v.object.flags = 0;
  // The model has one bone.
  toollib::OwnedModel carrier(scene_test::chain("carrier", 1));
  v.model.body = carrier.model.body;
  v.model.size = carrier.model.size;
  // Last frame the bone stood at x 10; this frame the object moved by 2 along x.
  xmathMatrix bone[1];
  xmathTranslationMatrix(&bone[0], 10, 0, 0);
  v.object.boneMatrices[gMatrixBuffer & 1] = bone;
  xmathTranslationMatrix(&v.object.placement[gMatrixBuffer & 1], 0, 0, 0);
  xmathTranslationMatrix(&v.object.placement[gPrevMatrixBuffer & 1], 2, 0, 0);
  const xmathVector s{0, 0.5f, 0.5f};
  xmathVector end{20, 0.5f, 0.5f}, n;
  ASSERT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 0), 1);
  EXPECT_NEAR(end.x, 12, 1e-4f);
  EXPECT_FLOAT_EQ(n.x, -1);
  end = {20, 0.5f, 0.5f};
  ASSERT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 1), 1);
  EXPECT_NEAR(gVolumeContacts.contacts[0].point.x, 12, 1e-4f);
  // A model without bones has an empty bone block (a scene object still points at it): its
  // volume rides on the object's placement, never on a bone matrix past the block.
  v.model.body = nullptr;
  v.model.size = 0;
  end = {20, 0.5f, 0.5f};
  ASSERT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 0), 1);
  EXPECT_NEAR(end.x, 2, 1e-4f);
  v.object.boneMatrices[gMatrixBuffer & 1] = nullptr;
}

TEST(Volumes, TheHullTestReadsTheHullAlone) {
  CollisionDefSpec spec = boxVolumes({{{5, 0, 0}, {6, 1, 1}}}, 4);
  spec.hull = toollib::VolumeSpec{};
  spec.hull->pieces.push_back(boxPiece({2, 0, 0}, {3, 1, 1}));
  VolumeObject v(spec);
  const xmathVector s{0, 0.5f, 0.5f};
  xmathVector end{10, 0.5f, 0.5f}, n;
  ASSERT_EQ(volumeTestHull(&s, &end, &v.object, &n, 0, 0), 1);
  EXPECT_FLOAT_EQ(end.x, 2);
  end = {10, 0.5f, 0.5f};
  ASSERT_EQ(volumeTestModel(&s, &end, &v.object, &n, 0, 0), 1);
  EXPECT_FLOAT_EQ(end.x, 5);
}

TEST(Volumes, TheBoxClipMovesBothEndsOntoTheGrownBox) {
  const xmathVector lo{0, 0, 0}, hi{1, 1, 1};
  xmathVector s{-2, 0.5f, 0.5f}, e{3, 0.5f, 0.5f};
  ASSERT_TRUE(volumeClipSegmentToBox(&s, &e, &lo, &hi, 0.1f));
  EXPECT_NEAR(s.x, -0.15f, 1e-5f);
  EXPECT_NEAR(e.x, 1.15f, 1e-5f);
  s = {-2, 2, 0.5f}, e = {3, 2, 0.5f};
  EXPECT_FALSE(volumeClipSegmentToBox(&s, &e, &lo, &hi, 0.1f));
}

TEST(Volumes, APlaneIdOfZeroMadeAtRunTimeIsAFailedCheck) {
  // The reader never lets one through; a volume put together in memory still meets the check.
  xmathVector4 planes[2] = {};
  planes[1].x = 1, planes[1].w = 1;
  VOLUME v;
  v.planes = planes;
  v.planeCount = 2;
  v.min.x = v.min.y = v.min.z = -1;
  v.max.x = v.max.y = v.max.z = 1;
  v.pieces.resize(1);
  v.pieces[0].planeIds = {1, 0};
  v.pieces[0].skips.resize(2);
  const xmathVector s{-3, 0, 0};
  xmathVector e{3, 0, 0};
  xmathVector4 plane;
  EXPECT_FATAL(volumeTestVolume(&s, &e, &v, nullptr, &plane, 0, 0), "Plane ID 0!");
}

// The point test of the player's room: inside a box volume of the room's model or of an object
// standing in the room, never of the asking object itself; 0.01 outside is out.
TEST(VolumePoint, APointInsideABoxVolumeOfTheRoomOrOfAnObjectInItIsHeld) {
  roomInit();
  VolumeObject roomModel(boxVolumes({{{0, 0, 0}, {4, 2, 4}}}));
  VolumeObject crate(boxVolumes({{{10, 0, 0}, {11, 1, 1}}}, 4));
  ROOM room;
  room.id = 0;
  room.sceneObject = &roomModel.object;
  SCENE_OBJECT playerObject, otherRoomObject;
  playerObject.room = 0;
  LEVEL_OBJECT player, box, self;
  player.sceneObject = &playerObject;
  box.sceneObject = &crate.object;
  room.objects[0] = &box;
  room.objectCount = 1;
  gRoomTable[0] = &room;
  gRoomCount = 1;
  struct Case {
    xmathVector p;
    bool held;
  } cases[] = {
      {{2, 1, 2}, true},        // the room's box
      {{4.01f, 1, 2}, false},   // 0.01 past its side
      {{3.99f, 1.99f, 0.01f}, true},
      {{10.5f, 0.5f, 0.5f}, true},   // the crate standing in the room
      {{10.5f, 1.01f, 0.5f}, false},
      {{20, 1, 2}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(volumeTestPoint(&player, c.p), c.held) << c.p.x << " " << c.p.y;
  // The crate asking about itself is not held by its own volumes.
  crate.object.room = 0;
  room.sceneObject = nullptr;
  EXPECT_FALSE(volumeTestPoint(&box, {10.5f, 0.5f, 0.5f}));
  // An object in no room is held by nothing.
  otherRoomObject.room = -1;
  self.sceneObject = &otherRoomObject;
  EXPECT_FALSE(volumeTestPoint(&self, {2, 1, 2}));
  gRoomTable[0] = nullptr;
  gRoomCount = 0;
}

// A character locked in the volume state and standing inside a box volume of its room (or of an
// object in it) steps out through the box's nearest side, 0.005 beyond it; the floor and the top
// are never the way out, and outside every box it stays.
TEST(VolumePoint, ALockedCharacterInsideABoxLeavesThroughItsNearestSide) {
  roomInit();
  VolumeObject roomModel(boxVolumes({{{0, 0, 0}, {4, 2, 4}}}));
  VolumeObject crate(boxVolumes({{{10, 0, 0}, {11, 3, 1}}}, 4));
  ROOM room;
  room.id = 0;
  room.sceneObject = &roomModel.object;
  LEVEL_OBJECT box;
  box.sceneObject = &crate.object;
  room.objects[0] = &box;
  room.objectCount = 1;
  gRoomTable[0] = &room;
  gRoomCount = 1;
  struct Case {
    xmathVector at, after;
  } cases[] = {
      {{1, 0.5f, 2}, {-0.005f, 0.5f, 2}},
      {{3.5f, 1.9f, 2.2f}, {4.005f, 1.9f, 2.2f}},
      {{2, 0.1f, 0.3f}, {2, 0.1f, -0.005f}},
      {{10.8f, 2.9f, 0.5f}, {11.005f, 2.9f, 0.5f}},  // the crate in the room
      {{6, 1, 2}, {6, 1, 2}},
  };
  for (const Case& c : cases) {
    SCENE_OBJECT body;
    body.room = 0;
    for (xmathMatrix& m : body.placement) xmathTranslationMatrix(&m, c.at.x, c.at.y, c.at.z);
    LEVEL_OBJECT character;
    character.sceneObject = &body;
    volumeStepLocked(&character);
    for (const xmathMatrix& m : body.placement) {
      EXPECT_NEAR(m.m[12], c.after.x, 1e-5f) << c.at.x << " " << c.at.z;
      EXPECT_NEAR(m.m[13], c.after.y, 1e-5f) << c.at.x << " " << c.at.z;
      EXPECT_NEAR(m.m[14], c.after.z, 1e-5f) << c.at.x << " " << c.at.z;
    }
    EXPECT_FALSE(volumeTestPoint(&character, {body.placement[0].m[12], body.placement[0].m[13], body.placement[0].m[14]}));
  }
  gRoomTable[0] = nullptr;
  gRoomCount = 0;
}
