// The per-frame animation update and pose pass of 50 scene objects of 60 bones, each playing
// three blended keyframed instances, beside a plain loop over the same keys and bones: unpack,
// slerp and lerp between two keys of each instance, blend the three, build each bone's matrix
// and multiply it by its parent's. Prints "ratio: object_pose_vs_plain R" (our time over the
// plain loop's) and "ratio: object_pose_ns_per_bone N".
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

#include "host/le.h"
#include "modelwriter.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "../support/ratio.h"

using namespace toollib;

namespace {
// Poses the same skeletons from the same key bytes in two ways. The fixture writes one model and
// three animations into memory, links them together and starts all three on each object. The
// engine benchmark advances the playback state held in those objects, which carries over between
// iterations, while the plain one keeps its own times and matrices and takes only the key data
// from the fixture. Start times, weights, rest translation and the parent chain are therefore
// written twice and must be changed in both places.
constexpr uint32_t kObjects = 50;
constexpr uint32_t kBones = 60;
constexpr uint32_t kInstances = 3;
// Frames 0 to 30, which at the plain loop's 1/30 second per key span the one-second duration.
constexpr uint32_t kKeys = 31;
constexpr float kDt = 1.0f / 60;

struct Fixture {
  std::vector<uint8_t> modelBody;
  MODEL model;
  std::deque<std::vector<uint8_t>> animBodies;
  // A deque leaves existing elements in place when it grows at the end. The model's animation list
  // links these elements by address, so a growing vector would break it.
  std::deque<ANIMATION> anims;
  SCENE scene;
  std::vector<SCENE_OBJECT*> objects;

  Fixture() {
    ModelSpec m;
    m.name = "bench";
    m.restMatrices = true;
    for (uint32_t b = 0; b < kBones; ++b) {
      BoneSpec s;
      // A single chain: bone 0 gets parent -1 and bone 59 gets parent 58. Parents come before
      // children, which lets the plain loop use b - 1 as the parent.
      s.parent = int16_t(b) - 1;
      s.id = b;
      s.restTranslation = {0, 0.1f, 0};
      s.eventWord = BONE_VISIBLE;
      m.bones.push_back(s);
    }
    modelBody = modelBodyFrom(m).w.bytes;
    model.body = modelBody.data();
    model.size = uint32_t(modelBody.size());
    chunkSlotText(model.body, model.size, MODEL_OFF_NAME, model.name);
    // A fixed seed, so each run builds the same keys.
    uint32_t seed = 777;
    for (uint32_t a = 0; a < kInstances; ++a) {
      AnimSpec spec;
      spec.name = "bench" + std::to_string(a);
      spec.id = uint16_t(a + 1);
      spec.flags = ANIM_FLAG_LOOPS;
      spec.duration = 1.0f;
      for (uint32_t b = 0; b < kBones; ++b) {
        TrackSpec t;
        t.bone = uint16_t(b);
        t.channels = CHANNEL_ROTATION | CHANNEL_TRANSLATION;
        for (uint32_t k = 0; k < kKeys; ++k) {
          seed = seed * 1664525u + 1013904223u;
          KeySpec key;
          key.frame = uint16_t(k);
          key.linearity = 255;  // linear between keys, as the plain loop is
          // Under the angle formula in anim_keys.cpp, 1024, 1024 and 512 are the zero-angle
          // middles of the three fields. The few random bits added to them give small rotations
          // that differ from key to key.
          key.rotation = packRotation(1024 + ((seed >> 8) & 63), 1024 + ((seed >> 16) & 63), 512 + (seed & 31));
          key.translation = {0, 0.1f, 0.01f * float(k)};
          t.keys.push_back(key);
        }
        spec.tracks.push_back(t);
      }
      animBodies.push_back(animBodyFrom(spec).w.bytes);
      anims.emplace_back();
      ANIMATION& an = anims.back();
      an.body = animBodies.back().data();
      an.size = uint32_t(animBodies.back().size());
      an.name = "bench";
      an.flags = spec.flags;
      // Pushed at the head, so the model's list runs from the last animation to the first, while
      // anims keeps instance order for the plain loop.
      an.next = model.anims;
      model.anims = &an;
    }
    for (uint32_t i = 0; i < kObjects; ++i) {
      SCENE_OBJECT* o = objectCreate(&scene, &model, nullptr);
      o->seenByCameras = 1;
      for (uint32_t a = 0; a < kInstances; ++a) {
        // Animation ids start at 1, as set in the spec, while layers start at 0.
        const uint32_t id = objectStartAnimationOnLayer(o, a + 1, 0, uint16_t(a));
        objectFindAnimationInstance(o, id)->weight = a == 0 ? 1.0f : 0.5f;
        // Staggers the objects so that they sample different keys: object 10 starts at 0.13 s. The
        // plain loop repeats this formula and the weights above.
        objectSetAnimationTime(o, id, 0.013f * float(i));
      }
      objects.push_back(o);
    }
  }
  // Destroying only begins the removal: one reap pass marks the objects dead and the next frees
  // them, hence two rounds. This body runs before the members are destroyed, so the model and
  // animation bytes are still there.
  ~Fixture() {
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
    for (int k = 0; k < 2; ++k)
      for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ObjectPose(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    for (SCENE_OBJECT* o : f.objects) {
      // Playback time moves first, so that the matrices are built from this frame's pose.
      objectUpdateAnimations(o, kDt);
      objectCalculateBoneMatrices(o);
    }
    benchmark::DoNotOptimize(f.objects[0]->boneMatrices[gPrevMatrixBuffer][kBones - 1].m[12]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects * kBones);
}
BENCHMARK(BM_ObjectPose);

// The same keys and bones without playback's bookkeeping: each instance's time and key pair is
// found by direct arithmetic.
void BM_PlainPose(benchmark::State& state) {
  Fixture& f = fixture();
  struct Track {
    const uint8_t* keys;
    uint32_t stride;
    ANIM_KEY_LAYOUT layout;
  };
  // Animation a's track for bone b is at a * kBones + b, so instance 1, bone 5 is entry 65. This
  // relies on the fixture writing tracks in bone order.
  std::vector<Track> tracks;  // instance-major
  for (const ANIMATION& a : f.anims)
    for (uint32_t b = 0; b < kBones; ++b) {
      const uint8_t* tr = animTrack(&a, b);
      tracks.push_back({animTrackKeys(&a, tr), le::u16(tr + 6), animKeyLayout(le::u16(tr + 2))});
    }
  std::vector<float> times(kObjects * kInstances);
  for (uint32_t i = 0; i < kObjects; ++i)
    for (uint32_t a = 0; a < kInstances; ++a) times[i * kInstances + a] = 0.013f * float(i);
  std::vector<xmathMatrix> world(kObjects * kBones);
  const float weights[kInstances] = {1.0f, 0.5f, 0.5f};
  const float ft = 1.0f / 30;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kObjects; ++i) {
      for (uint32_t a = 0; a < kInstances; ++a) {
        float& t = times[i * kInstances + a];
        t += kDt;
        if (t > 1.0f - ft) t -= 1.0f;
      }
      xmathMatrix* w = &world[size_t(i) * kBones];
      for (uint32_t b = 0; b < kBones; ++b) {
        // Identity and the rest translation are only a starting value: the first weight is 1, so
        // instance 0 replaces them completely.
        xmathQuaternion q{0, 0, 0, 1};
        xmathVector v{0, 0.1f, 0};
        for (uint32_t a = 0; a < kInstances; ++a) {
          const float t = times[i * kInstances + a];
          // Whole key intervals give the key and the remainder the blend factor: t = 0.05 is 1.5
          // intervals, so k = 1 and e = 0.5.
          const uint32_t k = uint32_t(t / ft);
          const float e = t / ft - float(k);
          const Track& tr = tracks[a * kBones + b];
          const uint8_t* k0 = tr.keys + size_t(k) * tr.stride;
          const uint8_t* k1 = k0 + tr.stride;
          const xmathQuaternion q0 = animUnpackRotation(le::u32(k0 + tr.layout.rotation));
          const xmathQuaternion q1 = animUnpackRotation(le::u32(k1 + tr.layout.rotation));
          xmathQuaternion s;
          xmathSlerpQuaternion(&q0, &q1, e, &s);
          // Blends into q in place, so order matters. With weights 1, 0.5 and 0.5 the last
          // instance counts for half and the first two for about a quarter each; the translation
          // below follows the same scheme.
          xmathSlerpQuaternion(&q, &s, weights[a], &q);
          const xmathVector v0{le::f32(k0 + tr.layout.translation), le::f32(k0 + tr.layout.translation + 4),
                               le::f32(k0 + tr.layout.translation + 8)};
          const xmathVector v1{le::f32(k1 + tr.layout.translation), le::f32(k1 + tr.layout.translation + 4),
                               le::f32(k1 + tr.layout.translation + 8)};
          xmathVector l;
          xmathLerpVector(&v0, &v1, e, &l);
          xmathLerpVector(&v, &l, weights[a], &v);
        }
        xmathMatrix local;
        xmathQuaternionToMatrix(&q, &v, &local);
        // The root has no parent and takes its local matrix as it is. For the others w[b - 1] is
        // already finished, because bones run in chain order.
        if (b == 0) w[0] = local;
        else xmathMultiplyMatrix(&local, &w[b - 1], &w[b]);
      }
    }
    // Reads the end of the first object's chain, which depends on all the bones before it.
    benchmark::DoNotOptimize(world[kBones - 1].m[12]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects * kBones);
}
BENCHMARK(BM_PlainPose);

}  // namespace

// One iteration poses 50 * 60 = 3000 bones, so the iteration time is divided by that to give the
// cost of one.
RATIO_BENCH_MAIN(reporter.printRatio("object_pose_vs_plain", "BM_ObjectPose", "BM_PlainPose");
                 RatioReporter::printValue("object_pose_ns_per_bone", reporter.time("BM_ObjectPose") / (kObjects * kBones)))
