// Line of sight over rooms built by our writers: the room walk through portals, room faces and
// convex volumes, shut openings, level objects standing in the way, and the searches near a
// point.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

#include "ai/Stateai.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/los.h"
#include "collision/room_fixture.h"
#include "collision/volume.h"
#include "core/platform/vyx/plat.h"
#include "naviwriter.h"
#include "render/sceneneeds.h"

using room_test::RoomTest;

namespace {
using Tri = std::array<xmathVector, 3>;
// The two faces of a quad a b c d; a segment moving along (b - a) x (d - a) meets them.
void quad(toollib::NaviFaceSetSpec& set, xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
  set.faces.push_back(Tri{a, b, c});
  set.faces.push_back(Tri{a, c, d});
}

// A level object standing in a room: a box model of the half size at the point.
struct Thing {
  MODEL model;
  SCENE_OBJECT so;
  LEVEL_OBJECT lo;
};

class LosTest : public RoomTest {
 protected:
  void TearDown() override {
    for (auto& t : things) collisionDefDetach(&t->model);
    for (int i = 0; i < gRoomCount; ++i)
      if (ROOM* r = roomGet(i)) r->objectCount = 0;
    RoomTest::TearDown();
  }
  LEVEL_OBJECT* thing(int16_t room, xmathVector at, xmathVector half, uint8_t collideClass = 1,
                      int16_t type = 2) {
    things.push_back(std::make_unique<Thing>());
    Thing& t = *things.back();
    t.model.name = "thing";
    COLLISION_DEF d;
    d.type = type;
    d.min = {-half.x, -half.y, -half.z};
    d.max = half;
    d.sphereRadius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    collisionDefAttach(&t.model, d);
    t.so.model = &t.model;
    t.so.room = room;
    xmathTranslationMatrix(&t.so.placement[0], at.x, at.y, at.z);
    t.so.placement[1] = t.so.placement[0];
    t.lo.sceneObject = &t.so;
    t.lo.collideClass = collideClass;
    ROOM* r = roomGet(room);
    r->objects[r->objectCount++] = &t.lo;
    return &t.lo;
  }
  // A corridor of rooms whose side walls (z = -5 and z = 5) and end walls are faces.
  // With westDoor, room 0 also opens at x = 0 (z -2..2, y 0..3).
  void walledCorridor(int count, bool westDoor = false) {
    for (int i = 0; i < count; ++i) {
      toollib::RoomModelSpec s = corridorSpec(i, count);
      if (i == 0 && westDoor) s.portals.push_back(toollib::portalWallX(0, -2, 2, 0, 3, 1));
      toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan({{"."}, 10.0f * i, -5, 0, 1});
      const float x0 = 10.0f * i, x1 = x0 + 10;
      quad(mesh.faces, {x0, 0, 5}, {x1, 0, 5}, {x1, 5, 5}, {x0, 5, 5});      // meets +z moves
      quad(mesh.faces, {x0, 0, -5}, {x0, 5, -5}, {x1, 5, -5}, {x1, 0, -5});  // meets -z moves
      s.navi = mesh;
      const std::string name = "wall" + std::to_string(i);
      roomModel(name, s);
      ASSERT_NE(roomCreate(&scene, name.c_str(), 0, i), nullptr);
    }
  }
  static PORTAL* portalBetween(int a, int b) {
    ROOM* r = roomGet(a);
    for (int i = 0; i < r->portalCount; ++i)
      if (portalFarRoomId(r->portals[i], a) == b) return r->portals[i];
    return nullptr;
  }
  std::deque<std::unique_ptr<Thing>> things;
};
}  // namespace

TEST_F(LosTest, TheWalkEntersTheFarRoomAtThePortalAndTheExtensionCarriesAShortEndThrough) {
  buildCorridor(3);
  struct Case {
    xmathVector from, to;
    int32_t extend;
    int16_t count;
  } cases[] = {
      {{5, 1, 0}, {10, 1, 0}, 1, 2},      // ends on the portal's plane
      {{5, 1, 0}, {9.9f, 1, 0}, 1, 2},    // 0.1 short: carried 0.15 further
      {{5, 1, 0}, {9.9f, 1, 0}, 0, 1},
      {{5, 1, 0}, {25, 1, 0}, 1, 3},
      {{25, 1, 0}, {5, 1, 0}, 0, 3},
      {{5, 1, 0}, {15, 7, 0}, 1, 1},      // over the opening (3 high): stays
  };
  for (const Case& c : cases) {
    const int32_t room = c.from.x < 10 ? 0 : 2;
    const LOS_ROOM_WALK* w = losTraceRooms(room, &c.from, &c.to, 1, 1, c.extend);
    ASSERT_EQ(w->count, c.count) << c.to.x << " extend " << c.extend;
    EXPECT_EQ(w->blocked, 0);
    EXPECT_EQ(w->rooms[0]->id, room);
    EXPECT_EQ(w->exits[c.count - 1], nullptr);
    if (c.count > 1) {
      EXPECT_NEAR(w->entry[1].x, room == 0 ? 10.0f : 20.0f, 1e-4f);
      EXPECT_EQ(w->exits[0], portalBetween(room, w->rooms[1]->id));
    }
  }
  // From an unbuilt room: the empty walk, nothing hit.
  const xmathVector a{5, 1, 0}, b{25, 1, 0};
  EXPECT_EQ(losTraceRooms(40, &a, &b, 1, 1, 1)->count, 0);
  EXPECT_EQ(losTestRoomGeometry(&a, 40, &b, nullptr, 0, 0)->code, LOS_CLEAR);
}

TEST_F(LosTest, AShutDoorStopsTheWalkAndASightLineThroughIt) {
  buildCorridor(3);
  PORTAL* door = portalBetween(0, 1);
  ASSERT_NE(door, nullptr);
  LEVEL_OBJECT* target = thing(1, {15, 1, 0}, {0.3f, 1, 0.3f});
  const xmathVector eye{5, 1, 0};
  LOS_SIGHT_RESULT s;
  losCanSee(nullptr, &eye, 0, target, nullptr, &s, 0.05f, nullptr, 0);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.room, 1);
  struct Case {
    uint32_t set, clear;
  } shut[] = {{0, 0xF0}, {0x10000, 0}, {0x20000, 0}};
  for (const Case& c : shut) {
    const uint32_t saved = door->flags;
    door->flags = (door->flags & ~c.clear) | c.set;
    losCanSee(nullptr, &eye, 0, target, nullptr, &s, 0.05f, nullptr, 0);
    EXPECT_EQ(s.visible, 0) << std::hex << c.set;
    EXPECT_EQ(s.room, 0);
    LOS_RAY_RESULT r;
    const xmathVector far{15, 1, 0};
    EXPECT_EQ(losRayCast(0, &eye, &far, 0.0f, 0, &r, 0), 1);
    EXPECT_EQ(r.geometryCode, LOS_BLOCKED);
    EXPECT_EQ(r.room, 0);
    EXPECT_NEAR(r.point.x, 10, 1e-4f);  // the crossing point
    EXPECT_NEAR(r.point.y, 1, 1e-4f);
    door->flags = saved;
  }
}

TEST_F(LosTest, ATargetInAnotherRoomThanTheWalksLastIsNotVisible) {
  buildCorridor(3);
  // The target stands at x 8 (room 0's space) but is filed in room 1.
  LEVEL_OBJECT* target = thing(1, {8, 1, 0}, {0.3f, 1, 0.3f});
  const xmathVector eye{2, 1, 0};
  LOS_SIGHT_RESULT s;
  losCanSee(nullptr, &eye, 0, target, nullptr, &s, 0.05f, nullptr, 0);
  EXPECT_EQ(s.visible, 0);
  EXPECT_EQ(s.room, 0);
  EXPECT_EQ(s.blocker, nullptr);
  // Filed in its own room it is seen.
  LEVEL_OBJECT* same = thing(0, {8, 1, 0}, {0.3f, 1, 0.3f});
  losCanSee(nullptr, &eye, 0, same, nullptr, &s, 0.05f, nullptr, 0);
  EXPECT_EQ(s.visible, 1);
}

TEST_F(LosTest, ObjectsInTheWayBlockTheNearestIsFoundAndBoxesStartInside) {
  buildCorridor(3);
  LEVEL_OBJECT* target = thing(2, {25, 1, 0}, {0.3f, 1, 0.3f});
  LEVEL_OBJECT* crate = thing(1, {15, 1, 0}, {0.5f, 0.5f, 0.5f}, 2);
  LEVEL_OBJECT* nearer = thing(0, {7, 1, 0}, {0.5f, 0.5f, 0.5f}, 4);
  const xmathVector eye{2, 1, 0};
  LOS_SIGHT_RESULT s;
  losCanSee(nullptr, &eye, 0, target, nullptr, &s, 0.05f, nullptr, 0);
  EXPECT_EQ(s.visible, 0);
  EXPECT_EQ(s.blocker, nearer);
  // The kind mask leaves the nearer one out; an ignored object is no blocker either.
  losCanSee(nullptr, &eye, 0, target, nullptr, &s, 0.05f, nullptr, 1 | 2);
  EXPECT_EQ(s.blocker, crate);
  losCanSee(nullptr, &eye, 0, target, nullptr, &s, 0.05f, crate, 1 | 2);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.room, 2);
  // Objects out of play (flags 0x4, 0x400, 0x1000000) or destroyed are passed through.
  for (uint32_t f : {0x4u, 0x400u, 0x1000000u}) {
    crate->flags = f, nearer->flags = f;
    losCanSee(nullptr, &eye, 0, target, nullptr, &s, 0.05f, nullptr, 0);
    EXPECT_EQ(s.visible, 1) << std::hex << f;
  }
  crate->flags = nearer->flags = 0;
  // The nearest hit along the walk: the box face met first, 4.45 from the start (grown 0.05).
  const xmathVector end{25, 1, 0};
  const LOS_OBJECT_HIT* h = losFindNearestObjectHit(nullptr, nullptr, 0, &eye, &end, 0, 0.05f);
  ASSERT_EQ(h->hit, 1);
  EXPECT_EQ(h->object, nearer);
  EXPECT_NEAR(h->point.x, 6.45f, 1e-4f);
  EXPECT_NEAR(h->normal.x, -1, 1e-5f);
  EXPECT_NEAR(h->distance, 4.45f, 1e-4f);
  EXPECT_EQ(h->firstRoom, 0);
  EXPECT_EQ(h->lastRoom, 2);
  // A segment starting inside a box hits at its start, the normal pointing back along it.
  const xmathVector inBox{7, 1, 0};
  const LOS_OBJECT_HIT* in = losTestSegmentAgainstObject(nearer, &inBox, &end, 0, 0, 0, nullptr, 0);
  ASSERT_EQ(in->hit, 1);
  EXPECT_FLOAT_EQ(in->point.x, 7);
  EXPECT_NEAR(in->normal.x, -1, 1e-5f);
  EXPECT_FLOAT_EQ(in->distance, 0);
  // A miss far off reports the distance left beyond the bounding sphere.
  const xmathVector a{2, 4, 0}, b{12, 4, 0};
  const xmathVector mid{7, 4, 0};
  const LOS_OBJECT_HIT* miss = losTestSegmentAgainstObject(nearer, &a, &b, 0, 0, 0, &mid, 5);
  EXPECT_EQ(miss->hit, 0);
  const LOS_OBJECT_HIT* far = losTestSegmentAgainstObject(nearer, &a, &b, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(far->hit, 0);
  EXPECT_NEAR(far->distance, std::sqrt(25.0f + 9.0f) - std::sqrt(0.75f), 1e-4f);
}

TEST_F(LosTest, WallFacesAndVolumesStopTheGeometryTest) {
  walledCorridor(2, true);
  // Room 2 is built of convex volumes: a pillar in its middle.
  toollib::RoomModelSpec v;
  v.modelFlags = 0x100;
  v.meshMin = {-10, 0, -5}, v.meshMax = {0, 5, 5};
  v.portals.push_back(toollib::portalWallX(0, -2, 2, 0, 3, -1));
  v.collision = toollib::boxVolumes({{{-6, 0, -1}, {-4, 5, 1}}});
  roomModel("vols", v);
  ASSERT_NE(roomCreate(&scene, "vols", 0, 2), nullptr);
  struct Case {
    int32_t room;
    xmathVector from, to;
    float thickness;
    int16_t code, hitRoom;
    xmathVector hit;
  } cases[] = {
      {0, {5, 1, 0}, {5, 1, 9}, 0, LOS_HIT_WALL, 0, {5, 1, 5}},
      {0, {9, 1, 0}, {14, 1, -8}, 0, LOS_HIT_WALL, 1, {12.125f, 1, -5}},  // through the portal, then the wall
      {0, {5, 1, 0}, {15, 1, 3}, 0, LOS_CLEAR, 1, {}},
      {0, {5, 1, 0}, {-8, 1, 0}, 0.05f, LOS_HIT_WALL, 2, {-3.95f, 1, 0}},  // into the volume room's pillar
      {0, {5, 1, 0}, {-8, 1, 0}, 0.5f, LOS_HIT_WALL, 2, {-3.5f, 1, 0}},
      {0, {5, 1, 0}, {-3, 1, 0}, 0, LOS_CLEAR, 2, {}},
  };
  for (const Case& c : cases) {
    const LOS_RESULT* r = losTestRoomGeometry(&c.from, c.room, &c.to, nullptr, c.thickness, 1);
    EXPECT_EQ(r->code, c.code) << c.to.x << " " << c.to.z;
    EXPECT_EQ(r->roomId, c.hitRoom) << c.to.x;
    if (c.code) {
      ASSERT_EQ(r->hitPoint, &gCollisionHitPoint);
      EXPECT_NEAR(r->hitPoint->x, c.hit.x, 1e-4f);
      EXPECT_NEAR(r->hitPoint->y, c.hit.y, 1e-4f);
      EXPECT_NEAR(r->hitPoint->z, c.hit.z, 1e-4f);
    } else {
      EXPECT_EQ(r->hitPoint, nullptr);
    }
  }
  EXPECT_NEAR(gCollisionHitNormal.x, 1, 1e-5f);  // the pillar's face towards the start
  // The ray cast reports the wall, and with objects wanted the box in front of it as well.
  LEVEL_OBJECT* box = thing(0, {5, 1, 3}, {0.5f, 0.5f, 0.5f});
  const xmathVector a{5, 1, 0}, b{5, 1, 9};
  LOS_RAY_RESULT ray;
  EXPECT_EQ(losRayCast(0, &a, &b, 0.0f, 0, &ray, 1), 1);
  EXPECT_EQ(ray.geometryCode, LOS_HIT_WALL);
  EXPECT_NEAR(ray.point.z, 5, 1e-4f);
  EXPECT_EQ(ray.object, box);
  EXPECT_NEAR(ray.objectPoint.z, 2.5f, 1e-4f);
  LOS_RAY_RESULT wallOnly;
  EXPECT_EQ(losRayCast(0, &a, &b, 0.0f, 0, &wallOnly, 0), 1);
  EXPECT_EQ(wallOnly.object, nullptr);
}

TEST_F(LosTest, ALongShotStopsBlockedAtTheRoomLimit) {
  buildCorridor(22);
  const xmathVector a{5, 1, 0}, b{215, 1, 0};
  gDebugText[0] = 0;
  const LOS_ROOM_WALK* w = losTraceRooms(0, &a, &b, 1, 1, 1);
  EXPECT_EQ(w->count, LOS_MAX_ROOMS);
  EXPECT_EQ(w->blocked, 1);
  EXPECT_STREQ(gDebugText, "Too many los rooms\n");
  EXPECT_EQ(w->rooms[19]->id, 19);
  const LOS_RESULT* r = losTestRoomGeometry(&a, 0, &b, nullptr, 0, 0);
  EXPECT_EQ(r->code, LOS_BLOCKED);
  EXPECT_EQ(r->roomId, 19);
  // Nineteen rooms are walked whole.
  const xmathVector c{185, 1, 0};
  EXPECT_EQ(losTraceRooms(0, &a, &c, 1, 1, 0)->blocked, 0);
}

TEST_F(LosTest, GatheringNearAPointKeepsTwentyAndTheNearestOfAll) {
  buildCorridor(2);
  for (int i = 0; i < 25; ++i) thing(0, {6.0f + 0.3f * i, 1, 0}, {0.1f, 0.1f, 0.1f});
  LEVEL_OBJECT* outside = thing(0, {1, 1, 0}, {0.1f, 0.1f, 0.1f});
  const xmathVector p{9.5f, 1, 0};
  LOS_OBJECT_LIST list;
  losGatherObjectsNearPoint(&p, 8.0f, outside, 0, 0, &list, 1);
  EXPECT_EQ(list.count, LOS_LIST_MAX);
  for (int i = 1; i < list.count; ++i) EXPECT_LE(list.distances[i - 1], list.distances[i]);
  EXPECT_NEAR(list.distances[0], 0.1f, 1e-4f);
  // The nearest distance seen also counts objects beyond the radius.
  losGatherObjectsNearPoint(&p, 0.05f, nullptr, 0, 0, &list, 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_NEAR(list.nearest, 0.1f, 1e-4f);
}

TEST_F(LosTest, SpheresBoxesAndTheNearestObjectOfARoom) {
  buildCorridor(1);
  LEVEL_OBJECT* a = thing(0, {4, 1, 0}, {1, 1, 1}, 2);
  LEVEL_OBJECT* b = thing(0, {7, 1, 0}, {0.5f, 0.5f, 0.5f}, 1);
  const xmathMatrix& m = a->sceneObject->placement[1];
  const xmathVector inside{4.2f, 1, 0}, out{4, 1, 5};
  EXPECT_NEAR(losDistanceToObjectSphere(a, &m, &inside), 0.2f - std::sqrt(3.0f), 1e-5f);
  EXPECT_LT(losDistanceToObjectSphere(a, &m, &inside), 0);
  EXPECT_NEAR(losDistanceToObjectSphere(a, &m, &out), 5 - std::sqrt(3.0f), 1e-5f);
  float box[6];
  EXPECT_EQ(losGetObjectBox(a->sceneObject, 0.1f, box, 1), 1);
  EXPECT_FLOAT_EQ(box[0], 2.9f);
  EXPECT_FLOAT_EQ(box[4], 2.1f);
  EXPECT_EQ(losGetObjectBox(a->sceneObject, 0.1f, box, 0), 1);
  EXPECT_FLOAT_EQ(box[0], -1.1f);
  losGetObjectWorldBox(b, 0, box);
  EXPECT_FLOAT_EQ(box[0], 6.5f);
  EXPECT_FLOAT_EQ(box[5], 0.5f);
  EXPECT_EQ(losFindObjectContainingPoint(&inside, 0, 0, 0), a);
  EXPECT_EQ(losFindObjectContainingPoint(&inside, 0, 0, 1), nullptr);
  const xmathVector p{8, 1, 0};
  LOS_NEAREST n;
  losFindNearestObjectInRoom(&p, nullptr, roomGet(0), 3, 0, &n);
  EXPECT_EQ(n.object, b);
  EXPECT_NEAR(n.distance, 1 - std::sqrt(0.75f), 1e-5f);
  losFindNearestObjectInRoom(&p, b, roomGet(0), 3, 0, &n);
  EXPECT_EQ(n.object, a);
  const int16_t rooms[1] = {0};
  losFindNearestObjectInRooms(&p, nullptr, 1, rooms, 2, 0, &n);
  EXPECT_EQ(n.object, a);
}

TEST_F(LosTest, TheRoomOfAPointFollowsTheFloorTheDownwardCastFinds) {
  buildCorridor(3);
  // Two more boxes hold x 25: one without floor, one with a floor at y 0.
  toollib::RoomModelSpec over;
  over.meshMin = {10, 0, -5}, over.meshMax = {30, 5, 5};
  roomModel("over", over);
  ASSERT_NE(roomCreate(&scene, "over", 0, 5), nullptr);
  toollib::RoomModelSpec floor = over;
  toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan({{"."}, 20, -5, 0, 10});
  quad(mesh.faces, {20, 0, -5}, {30, 0, -5}, {30, 0, 5}, {20, 0, 5});  // meets downward moves
  floor.navi = mesh;
  roomModel("floor", floor);
  ASSERT_NE(roomCreate(&scene, "floor", 0, 6), nullptr);
  const xmathVector p{25, 1, 0};
  EXPECT_EQ(get_roomid_from_pos(&p), 6);
  // Held by rooms without floor only: the first of them.
  const xmathVector q{15, 1, 0};
  EXPECT_EQ(get_roomid_from_pos(&q), 1);
}
