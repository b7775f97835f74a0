// Fuzzes the game camera's follow mode: the hero (a model of our writer, standing on the floor
// at height 0) is followed for up to 600 frames, each frame's pad bytes (buttons 18 and 32, both
// sticks) and the hero's step and turn taken from the input, with in-range tweak values (some
// of them 0) chosen by its first bytes. At frames the input picks, a second character becomes
// the fight focus or stops being it, and a fixed camera (placed, aimed and switched by the input,
// in the one room or in none) is set or released. A failed check, a NaN in either copy of the
// camera's matrix or an elevation outside [-0.6, 1.45] is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "camera/gamecam.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/pending.h"
#include "fuzz_support.h"
#include "level/levelobj.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"

namespace {
const CONTROL_STATE kStand = {"stand", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

toollib::ModelSpec heroSpec() {
  toollib::ModelSpec m;
  m.name = "hero";
  m.restMatrices = true;
  m.skeletonSize = 1.4f;
  toollib::BoneSpec b;
  b.parent = -1;
  b.id = 1;
  m.bones.push_back(b);
  return m;
}

float unit(uint8_t b) { return float(b) / 255.0f; }

bool finiteMatrix(const xmathMatrix& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  static toollib::OwnedModel* model = new toollib::OwnedModel(heroSpec());
  static SCENE scene;
  if (size < 8) return 0;
  pending::clear();
  gPad = PAD_STATE{};
  gFrameTime = 1.0f / 60;
  gGameCamTweaks = GAME_CAMERA_TWEAKS{};
  GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  // In-range tweaks: each byte gives a value of the item's range, 0 included.
  t.idealDistance = 10.0f * unit(data[0]);
  t.zDecel = 0.1f * unit(data[1]);
  t.aroundDecel = data[2] < 128 ? 0.01f * unit(data[2]) : 10000000.0f;
  t.aroundMax = 0.1f * unit(data[3]);
  t.speedScale = 2.0f * unit(data[4]);
  t.noZDynamics = data[5] & 1;
  t.noOrientDynamics = (data[5] >> 1) & 1;
  t.orientFromFinal = (data[5] >> 2) & 1;
  t.runAtScreenReset = (data[5] >> 3) & 1;
  t.focusAccel = unit(data[6]);
  t.minimumDistance = 2.0f * unit(data[7]);

  // Room 0, with no faces: the fixed cameras placed in it are set.
  static ROOM_MODEL roomModel;
  roomInit();
  ROOM room;
  room.id = 0;
  room.data = &roomModel;
  gRoomTable[0] = &room;
  gRoomCount = 1;

  LEVEL_OBJECT hero;
  AI_DATA ai;
  hero.ai = &ai;
  ai.currentState = &kStand;
  hero.health = 100;
  hero.sceneObject = objectCreate(&scene, &model->model, nullptr);
  if (!hero.sceneObject) return 0;
  hero.sceneObject->levelObject = &hero;
  hero.sceneObject->room = 0;
  gPlayerLevelObject = &hero;
  gPlayerSceneObject = hero.sceneObject;
  LEVEL_OBJECT foe;
  AI_DATA foeAi;
  foe.ai = &foeAi;
  foeAi.currentState = &kStand;
  foe.health = 100;
  foe.sceneObject = objectCreate(&scene, &model->model, nullptr);
  if (!foe.sceneObject) return 0;
  foe.sceneObject->levelObject = &foe;
  foe.sceneObject->room = 0;
  gameCamCreate(&scene);
  if (!gGameCamera) return 0;

  float x = 0, z = 0;
  size_t at = 8;
  for (int frame = 0; frame < 600 && at + 6 <= size; ++frame, at += 6) {
    gPad.previous = gPad.held;
    gPad.held = 0;
    if (data[at] & 1) gPad.held |= padBit(18);
    if (data[at] & 2) gPad.held |= padBit(32);
    gPad.leftProcX = int8_t(data[at + 1]);
    gPad.leftProcY = int8_t(data[at + 2]);
    gPad.rightProcX = int8_t(data[at + 3]);
    gPad.rightProcY = int8_t(data[at + 4]);
    gPad.leftMagnitude = std::sqrt(float(gPad.leftProcX * gPad.leftProcX + gPad.leftProcY * gPad.leftProcY));
    gPad.leftAngle = gPad.leftMagnitude > 0 ? std::atan2(-float(gPad.leftProcX), float(gPad.leftProcY)) : 0.0f;
    // The hero steps and turns by the stick.
    ai.heading = xmathWrapAngle(ai.heading + 0.01f * float(int8_t(data[at + 5])));
    if (data[at] & 4) {
      x += 0.05f * std::sin(ai.heading);
      z += 0.05f * std::cos(ai.heading);
    }
    for (xmathMatrix& m : hero.sceneObject->placement) {
      xmathIdentityMatrix(&m);
      m.m[12] = x, m.m[14] = z;
    }
    if (data[at] & 8) gameCamSetFightFocus(data[at] & 16 ? foe.sceneObject : nullptr);
    // The foe stands off the hero by the stick bytes.
    for (xmathMatrix& m : foe.sceneObject->placement) {
      xmathIdentityMatrix(&m);
      m.m[12] = x + 0.05f * float(int8_t(data[at + 3])), m.m[14] = z + 0.05f * float(int8_t(data[at + 4]));
    }
    if (data[at] & 32) {
      if (data[at] & 64) {
        // A placed view a few metres round the hero, aimed by the heading byte.
        xmathMatrix m;
        xmathRotationMatrixY(&m, 0.05f * float(data[at + 5]));
        m.m[12] = x + 0.1f * float(int8_t(data[at + 1])), m.m[13] = 0.02f * float(data[at + 2]);
        m.m[14] = z + 0.1f * float(int8_t(data[at + 4]));
        const uint8_t o = data[at + 3];
        gameCamSetDirectedCamera(&m, (o & 128) ? 5u : 0u, o & 1, 0.0f, o & 2, o & 4, o & 8, o & 16, o & 32);
        t.fightPriority = (o >> 6) & 1;
      } else {
        gameCamReleaseDirectedCamera();
      }
    }
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    gameCamUpdate(gFrameTime);
    if (!gGameCamera) std::abort();
    const SCENE_OBJECT* so = gGameCamera->objects.renderObject;
    if (!finiteMatrix(so->placement[0]) || !finiteMatrix(so->placement[1])) std::abort();
    const float e = gGameCamera->motion.elevation;
    if (!(e >= -0.6f && e <= 1.45f)) std::abort();
  }
  gameCamDestroy();
  if (gGameCamera) std::abort();
  objectDestroy(hero.sceneObject);
  objectDestroy(foe.sceneObject);
  for (int i = 0; i < 2; ++i)
    for (SCENE_OBJECT* so = scene.objects; so;) so = objectReap(so);
  gPlayerLevelObject = nullptr;
  gPlayerSceneObject = nullptr;
  gRoomTable[0] = nullptr;
  gRoomCount = 0;
  return 0;
}
