// Feeds room-model bodies through reading, room building, portal merging and a visibility pass.
// Input: up to four bodies, each a u16 length and that many bytes; body i builds room i. A
// camera stands in room 0 at the centre of its mesh box, looking along +x; sight lines are cast
// from there to every room. Then the follow camera's rings: for each room built, 60 frames from
// points of its mesh box with their headings, each probe's free distances finite and within
// [0, wanted], and the wall test's distance finite.
#include <cmath>
#include <cstring>
#include <string>

#include "camera/camroute.h"
#include "camera/gamecam.h"
#include "collision/camquery.h"
#include "collision/los.h"
#include "collision/room.h"
#include "fuzz_support.h"
#include "host/le.h"
#include "level/levelobj.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "render/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  static const char* kNames[4] = {"r0", "r1", "r2", "r3"};
  static MODEL models[4];
  SCENE scene;
  roomInit();
  gFrameCount = 10;
  size_t at = 0;
  int count = 0;
  for (; count < 4 && at + 2 <= size; ++count) {
    const size_t n = le::u16(data + at);
    at += 2;
    if (at + n > size) break;
    MODEL& m = models[count];
    m = MODEL{};
    m.name = kNames[count];
    m.next = gModelHead;
    if (gModelHead) gModelHead->prev = &m;
    gModelHead = &m;
    roomModelAttach(&m, data + at, n);
    at += n;
  }
  try {
    for (int i = 0; i < count; ++i) roomCreate(&scene, kNames[i], 0, i);
    if (ROOM* r = roomGet(0); r && r->data) {
      SCENE_OBJECT eye;
      CAMERA camera;
      camera.object = &eye;
      camera.viewBit = 1;
      xmathMatrix mat{};
      mat.m[2] = -1, mat.m[5] = 1, mat.m[8] = 1, mat.m[15] = 1;
      const ROOM_MODEL& d = *r->data;
      mat.m[12] = 0.5f * (d.meshMin.x + d.meshMax.x);
      mat.m[13] = 0.5f * (d.meshMin.y + d.meshMax.y);
      mat.m[14] = 0.5f * (d.meshMin.z + d.meshMax.z);
      eye.placement[0] = eye.placement[1] = mat;
      eye.room = 0;
      portalBuildFrustumPlanes(1.2f, 1.5f, 100000.0f, &camera.frustum, 0);
      roomFindVisibleRooms(&camera);
      const xmathVector p{mat.m[12], mat.m[13], mat.m[14]};
      get_roomid_from_pos(&p);
      // Sight lines from there to the middle of every room built, and past it.
      for (int i = 0; i < count; ++i) {
        ROOM* other = roomGet(i);
        if (!other || !other->data) continue;
        const ROOM_MODEL& o = *other->data;
        const xmathVector q{0.5f * (o.meshMin.x + o.meshMax.x), 0.5f * (o.meshMin.y + o.meshMax.y),
                            0.5f * (o.meshMin.z + o.meshMax.z)};
        const xmathVector beyond{2 * q.x - p.x, 2 * q.y - p.y - 1, 2 * q.z - p.z};
        LOS_RAY_RESULT ray;
        losRayCast(0, &p, &q, 0.05f, 0, &ray, 1);
        losTestRoomGeometry(&p, 0, &beyond, nullptr, 0.3f, 1);
      }
    }
    // The follow camera in each room.
    static GAME_CAMERA camera;
    camera = GAME_CAMERA{};
    gGameCamera = &camera;
    camrouteReset(&camera);
    collisionCameraTargetsMarkStale();
    uint32_t seed = 1;
    auto next01 = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
      ROOM* r = roomGet(i);
      if (!r || !r->data) continue;
      const ROOM_MODEL& d = *r->data;
      for (int frame = 0; frame < 60; ++frame) {
        ++gMissionFrameCount;
        GAME_CAMERA::Motion& m = camera.motion;
        camera.focus.target = {d.meshMin.x + (d.meshMax.x - d.meshMin.x) * next01(),
                               d.meshMin.y + (d.meshMax.y - d.meshMin.y) * next01(),
                               d.meshMin.z + (d.meshMax.z - d.meshMin.z) * next01()};
        camera.focus.tracked = camera.focus.target;
        camera.focus.visible = &camera.focus.target;
        camera.focus.focusRoom = int16_t(i);
        m.heading = 6.2831853f * next01();
        m.elevation = -0.6f + 2.05f * next01();
        m.distance = 3.5f * next01();
        camera.framing.rule = frame % 14;
        float desired = 3.5f;
        xmathVector stop = camera.focus.target, ideal = camera.focus.target;
        stop.z -= 3.0f, ideal.x += 2.0f;
        const uint32_t bits = gameCamWallTest(&camera, &camera.framing.rule, &desired, &stop, &ideal);
        if (bits > 3 || !std::isfinite(desired)) __builtin_trap();
        for (int k = 0; k < 2; ++k) {
          const CAMROUTE_RING& ring = gCamrouteState.rings[k];
          if (!ring.valid()) continue;
          if (ring.count < 0 || ring.count > CAMROUTE_MAX_PROBES) __builtin_trap();
          for (int p = 0; p < ring.count; ++p) {
            const CAMROUTE_PROBE& probe = ring.probes[p];
            for (float f : {probe.free, probe.roomFree, probe.objectFree})
              if (!std::isfinite(f) || f < 0 || f > probe.wanted + 1e-3f) __builtin_trap();
          }
        }
        const float free = camrouteFollowFreeDistance(&gCamrouteState, m.heading, m.elevation, -1, -1);
        if (!std::isfinite(free) || free < 0) __builtin_trap();
      }
    }
    gGameCamera = nullptr;
  } catch (const fuzz_support::Refused&) {
    gGameCamera = nullptr;
  }
  roomReleaseRenderObjects();
  roomDestroyAll();
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  for (int i = 0; i < 2; ++i)
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  for (int i = 0; i < count; ++i) roomModelDetach(&models[i]);
  gModelHead = nullptr;
  return 0;
}
