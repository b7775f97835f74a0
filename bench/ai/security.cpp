// Sixteen security cameras of a mission sweeping and testing the hero each frame (the hero near
// all of them, in none of their cones, so every camera tests every bone), beside a plain cone
// test of the same bones from the same camera heads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/security.h"
#include "missionwriter.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "../support/ratio.h"

namespace {
constexpr int kCameras = 16;

toollib::ModelSpec headModel() {
  toollib::ModelSpec m;
  m.name = "seccam.mdl";
  m.restMatrices = true;
  for (uint32_t b = 0; b < 2; ++b) {
    toollib::BoneSpec s;
    s.parent = int16_t(b) - 1;
    s.id = 1u << b;
    if (b) s.restTranslation = {0, 0.5f, 0};
    m.bones.push_back(s);
  }
  return m;
}

void pose(SCENE_OBJECT* o) {
  for (int b = 0; b < 2; ++b) {
    o->poseDirty[0] = o->poseDirty[1] = 1;
    gPrevMatrixBuffer ^= 1;
    objectCalculateBoneMatrices(o);
  }
}

struct World {
  toollib::OwnedModel heroModel{toollib::heroModelSpec()};
  toollib::OwnedModel camModel{headModel()};
  SCENE scene;
  std::vector<LEVEL_OBJECT> objects = std::vector<LEVEL_OBJECT>(kCameras + 1);
  std::vector<AI_DATA> ai = std::vector<AI_DATA>(kCameras + 1);
  SCENE_OBJECT viewObject;
  CAMERA view;
  std::unique_ptr<MISSION_ROOT> root;
  World() {
    gFrameTime = 1.0f / 60;
    toollib::MissionWriter m;
    m.groups.push_back({"cams", -1});
    m.rooms.push_back({"cams", 0});
    // A ring of cameras 4 m around the hero, each looking outwards, sweeping 60 degrees.
    for (int i = 0; i < kCameras; ++i) {
      const float a = 6.2831853f * float(i) / kCameras;
      toollib::MissionWriter::SecurityCamera c;
      c.object = m.addObject(4 * std::sin(a), 0, 4 * std::cos(a), 0);
      c.sweepRange = 60;
      c.fieldOfView = 50;
      c.range = 8;
      m.cameras.push_back(c);
    }
    const std::vector<uint8_t> bytes = m.file();
    const char* why = nullptr;
    root = missionReadStream(bytes.data(), bytes.size(), &why);
    gMissionRoot = root.get();
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    LEVEL_OBJECT* hero = &objects[kCameras];
    for (int i = 0; i <= kCameras; ++i) {
      LEVEL_OBJECT& o = objects[size_t(i)];
      o.ai = &ai[size_t(i)];
      o.objClass = 0;
      o.sceneObject = objectCreate(&scene, i == kCameras ? &heroModel.model : &camModel.model, nullptr);
      o.sceneObject->room = 0;
      o.sceneObject->seenByCameras = 1;
      xmathMatrix p;
      xmathIdentityMatrix(&p);
      if (i < kCameras) {
        const float a = 6.2831853f * float(i) / kCameras;
        // Facing away from the ring's centre: the third row points outwards.
        p.m[0] = std::cos(a), p.m[2] = -std::sin(a);
        p.m[8] = std::sin(a), p.m[10] = std::cos(a);
        p.m[12] = 4 * std::sin(a), p.m[14] = 4 * std::cos(a);
        gMissionRoot->created[size_t(i)] = &o;
      }
      o.sceneObject->placement[0] = o.sceneObject->placement[1] = p;
      pose(o.sceneObject);
    }
    gPlayerLevelObject = hero;
    viewObject.room = -1;  // no room: the dormancy pass is not asked, the cameras are in the view list
    view.object = &viewObject;
    gCurrentCamera = &view;
    aiObjectInitSecurityCameras(Mission_GetRoomLevelGroup(0));
    for (int i = 0; i < kCameras; ++i) objects[size_t(i)].ai->charFlags |= SECCAM_IN_VIEW_LIST;
  }
  ~World() {
    securityCamerasForget();
    gCurrentCamera = nullptr;
    gPlayerLevelObject = nullptr;
    gMissionRoot = nullptr;
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
    for (int i = 0; i < 2; ++i)
      for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  }
};

void BM_Security_Frame(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    aiObjectUpdateSecurityCameras();
    benchmark::ClobberMemory();
    pending::clear();
  }
}

// The bare cone: every bone of the hero against every camera head, by dot products against the
// cosine of the half angle.
void BM_Security_PlainCone(benchmark::State& state) {
  World w;
  const SCENE_OBJECT* h = w.objects[kCameras].sceneObject;
  const uint32_t bones = h->model->boneCount();
  const float cosHalf = std::cos(25.0f * 3.1415927f / 180);
  for (auto _ : state) {
    int seen = 0;
    for (int i = 0; i < kCameras; ++i) {
      const xmathMatrix& m = w.objects[size_t(i)].sceneObject->boneMatrices[gMatrixBuffer & 1][1];
      for (uint32_t b = 0; b < bones; ++b) {
        const xmathMatrix& bone = h->boneMatrices[gMatrixBuffer & 1][b];
        const float dx = bone.m[12] - m.m[12], dy = bone.m[13] - m.m[13], dz = bone.m[14] - m.m[14];
        const float z = dx * m.m[8] + dy * m.m[9] + dz * m.m[10];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        seen += z > 0 && z < 8.0f && z >= d * cosHalf;
      }
    }
    benchmark::DoNotOptimize(seen);
  }
}

BENCHMARK(BM_Security_Frame);
BENCHMARK(BM_Security_PlainCone);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("security_frame_vs_plain_cone", "BM_Security_Frame", "BM_Security_PlainCone"))
