// One follow frame of the routing rings (a heading ring and an elevation ring of 16 probes and
// the extra one, a quarter of each swept a frame) in a room of 200 collision faces, beside a
// plain loop of the same sweeps (the quarter and the two extra probes) without the rings' sections,
// classification and widening.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "camera/camroute.h"
#include "camera/gamecam.h"
#include "collision/camquery.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/main.h"
#include "naviwriter.h"
#include "render/object.h"
#include "../support/ratio.h"

namespace {
using Tri = std::array<xmathVector, 3>;

struct Level {
  std::shared_ptr<NAVI_MESH> mesh = std::make_shared<NAVI_MESH>();
  ROOM_MODEL model;
  ROOM room;
  SCENE_OBJECT object;
  GAME_CAMERA camera;
  CAMROUTE_REQUEST request;

  Level() {
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan({{"."}, 0, 0, 0, 1});
    auto& f = spec.faces.faces;
    // A 12 x 4 x 12 box: floor and ceiling of 6 x 6 quads, each wall 7 quads (200 faces), all
    // facing in.
    const float s = 2.0f, h = 4.0f;
    for (int z = 0; z < 6; ++z)
      for (int x = 0; x < 6; ++x) {
        const float x0 = s * x, x1 = x0 + s, z0 = s * z, z1 = z0 + s;
        f.push_back(Tri{{{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}}});
        f.push_back(Tri{{{x0, 0, z0}, {x1, 0, z1}, {x1, 0, z0}}});
        f.push_back(Tri{{{x0, h, z0}, {x1, h, z0}, {x1, h, z1}}});
        f.push_back(Tri{{{x0, h, z0}, {x1, h, z1}, {x0, h, z1}}});
      }
    const float w = 12.0f / 7.0f;
    for (int i = 0; i < 7; ++i) {
      const float a = w * i, b = a + w;
      f.push_back(Tri{{{a, 0, 12}, {a, h, 12}, {b, h, 12}}});  // z = 12, facing -z
      f.push_back(Tri{{{a, 0, 12}, {b, h, 12}, {b, 0, 12}}});
      f.push_back(Tri{{{a, 0, 0}, {b, 0, 0}, {b, h, 0}}});  // z = 0, facing +z
      f.push_back(Tri{{{a, 0, 0}, {b, h, 0}, {a, h, 0}}});
      f.push_back(Tri{{{12, 0, a}, {12, 0, b}, {12, h, b}}});  // x = 12, facing -x
      f.push_back(Tri{{{12, 0, a}, {12, h, b}, {12, h, a}}});
      f.push_back(Tri{{{0, 0, a}, {0, h, a}, {0, h, b}}});  // x = 0, facing +x
      f.push_back(Tri{{{0, 0, a}, {0, h, b}, {0, 0, b}}});
    }
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
    std::string error;
    naviMeshParse(bytes.data(), bytes.size(), mesh.get(), &error);
    roomInit();
    model.navi = mesh;
    model.hasMesh = true;
    model.meshMin = {0, 0, 0}, model.meshMax = {12, 4, 12};
    room.id = 0;
    room.data = &model;
    room.sceneObject = &object;
    gRoomTable[0] = &room;
    gRoomCount = 1;
    // The focus 2.5 from a wall, so that the rings meet walls, floor and ceiling.
    camera.focus.target = {2.5f, 1.6f, 6};
    camera.focus.visible = &camera.focus.target;
    camera.focus.focusRoom = 0;
    gGameCamera = &camera;
    camrouteReset(&camera);
    request.elevation = request.elevation2 = request.targetElevation = 0.1745329f;
    request.heading = request.heading2 = request.targetHeading = 1.0f;
    request.wantedDistance = 3.5f;
    request.flags = crqSectors(16) | CRQ_EXTRA_PROBE;
  }
};
Level& level() {
  static Level l;
  return l;
}

void BM_CamrouteFollow(benchmark::State& state) {
  Level& l = level();
  float sum = 0;
  for (auto _ : state) {
    ++gMissionFrameCount;
    const CAMROUTE_STATE* s = camrouteSetupFollow(&l.request, nullptr, &l.camera.focus.target, 3.5f);
    sum += camrouteFollowFreeDistance(s, l.request.heading, l.request.elevation, -1, -1);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_PlainSweeps(benchmark::State& state) {
  level();
  float sum = 0;
  uint32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    // This frame's quarter of each ring's 16 probes and the two extra probes.
    auto probe = [&](float elevation, float heading) {
      xmathVector normal, offset, end;
      int32_t room, objectRoom;
      float roomFree, objectFree;
      gameCamProbe(3.5f, elevation, heading, &normal, &offset, &end, &room, &objectRoom, 1, 1, &roomFree, &objectFree,
                   nullptr);
      sum += std::min(roomFree, objectFree);
    };
    for (uint32_t i = frame & 3; i < 16; i += 4) {
      probe(0.1745329f, float(i) * 6.2831853f / 16);
      probe(-0.6f + float(i) * 2.05f / 15, 1.0f);
    }
    probe(0.1745329f, 1.0f);
    probe(0.1745329f, 1.0f);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CamrouteFollow);
BENCHMARK(BM_PlainSweeps);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("camroute_follow_vs_sweeps", "BM_CamrouteFollow", "BM_PlainSweeps"))
