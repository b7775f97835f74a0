// The per-bone pose path: blend two key rotations (slerp), build the bone's local matrix from
// the quaternion and its offset, and multiply by the parent's matrix; 6000 bones a pass. Ours
// runs beside a straightforward reference on the same keys: library trigonometry in the
// slerp, a plain quaternion-to-matrix and a triple-loop product.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/xmath.h"
#include "../support/ratio.h"

namespace {
// Sizes both outputs and turns a pass's time into time per bone; with chains of 40 it makes 150
// chains.
constexpr int kBones = 6000;

// Parallel arrays indexed by bone. A parent is -1 for a root, otherwise a lower index than the
// bone's own, so a single forward pass finds the parent's matrix finished.
struct Keys {
  std::vector<xmathQuaternion> a, b;
  std::vector<xmathVector> offset;
  std::vector<int> parent;
  std::vector<xmathMatrix> out;
};

// The seed is fixed, so the two benchmarks, each building its own set, work on identical keys.
Keys makeKeys() {
  Keys k;
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  auto randomRotation = [&] {
    // The shift puts z between 0.5 and 2.5, so the axis can't have zero length and normalising it
    // is well defined.
    xmathVector axis = {u(rng), u(rng), u(rng) + 1.5f};
    xmathNormalizeVector(&axis, &axis);
    xmathQuaternion q;
    xmathQuaternionFromAxisAngle(&axis, 3.0f * u(rng), &q);
    return q;
  };
  for (int i = 0; i < kBones; ++i) {
    k.a.push_back(randomRotation());
    // The second key is near the first, as between animation frames, now and then far.
    xmathQuaternion d;
    const xmathVector axis = {0.0f, 1.0f, 0.0f};
    xmathQuaternionFromAxisAngle(&axis, i % 7 == 0 ? 2.0f : 0.1f * u(rng), &d);
    xmathQuaternion b;
    xmathMultiplyQuaternion(&k.a.back(), &d, &b);
    k.b.push_back(b);
    k.offset.push_back({u(rng), u(rng), u(rng)});
    // Bones 0, 40, 80 and so on are roots; bone 41 hangs from 40, and bone 79 ends the chain that
    // 40 starts.
    k.parent.push_back(i % 40 == 0 ? -1 : i - 1);  // chains of 40 bones
  }
  k.out.resize(kBones);
  return k;
}

// Must run in ascending order: a child reads its parent's entry of k.out, which has to hold this
// pass's matrix and not the last one's.
void oursPass(Keys& k, float t) {
  for (int i = 0; i < kBones; ++i) {
    xmathQuaternion q;
    xmathSlerpQuaternion(&k.a[i], &k.b[i], t, &q);
    xmathMatrix local;
    xmathQuaternionToMatrix(&q, &k.offset[i], &local);
    if (k.parent[i] < 0)
      k.out[i] = local;
    else
      xmathMultiplyMatrix(&local, &k.out[k.parent[i]], &k.out[i]);
  }
}

// ---- the reference ----
void refSlerp(const xmathQuaternion& a, xmathQuaternion b, float t, xmathQuaternion& out) {
  double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
  // q and -q are the same rotation, so a negative dot product is turned round to take the shorter
  // arc: -0.6 becomes 0.6, and the angle falls from 2.21 to 0.93 radians. b is a copy, so the key
  // itself keeps its sign.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Plain linear weights, kept when the keys nearly coincide (under about 0.032 radians apart).
  // There sin(theta) nears zero, and rounding could push d above 1, where acos has no result.
  // Further apart, d = 0.5 and t = 0.5 give theta = 1.047 and both weights 0.5 / 0.866 = 0.577.
  double wa = 1.0 - t, wb = t;
  if (d < 0.9995) {
    const double theta = std::acos(d), s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  out = {float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z),
         float(wa * a.w + wb * b.w)};
  // The linear weights cut the chord and leave the result slightly short, so it is brought back to
  // unit length before refMatrix, whose formula assumes that.
  const float len = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w);
  out = {out.x / len, out.y / len, out.z / len, out.w / len};
}

void refMatrix(const xmathQuaternion& q, const xmathVector& t, float m[4][4]) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  // Laid out for row vectors, with the offset in the last row. A quarter turn about z (z = w =
  // 0.7071) gives the first row 0, 1, 0, so the x axis goes to y.
  const float r[4][4] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0},
                         {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0},
                         {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0},
                         {t.x, t.y, t.z, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = r[i][j];
}

void refMultiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  // The product is gathered here first, so out may be the same matrix as a or b.
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      r[i][j] = s;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = r[i][j];
}

void refPass(Keys& k, float t, std::vector<std::array<float, 16>>& out) {
  for (int i = 0; i < kBones; ++i) {
    xmathQuaternion q;
    refSlerp(k.a[i], k.b[i], t, q);
    float local[4][4];
    refMatrix(q, k.offset[i], local);
    auto* dst = reinterpret_cast<float(*)[4]>(out[i].data());
    if (k.parent[i] < 0) {
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst[r][c] = local[r][c];
    } else {
      // With row vectors the local matrix stands on the left: a point goes through the bone first,
      // then through its parent.
      refMultiply(local, reinterpret_cast<const float(*)[4]>(out[k.parent[i]].data()), dst);
    }
  }
}

void BM_BonePath_Ours(benchmark::State& state) {
  Keys k = makeKeys();
  float t = 0.1f;
  for (auto _ : state) {
    oursPass(k, t);
    // t climbs from 0.1 in steps of 0.01 and starts over once past 0.9, so successive passes blend
    // with different weights; the reference steps it the same way.
    t = t > 0.9f ? 0.1f : t + 0.01f;
    benchmark::DoNotOptimize(k.out.data());
    benchmark::ClobberMemory();
  }
}

void BM_BonePath_Reference(benchmark::State& state) {
  Keys k = makeKeys();
  std::vector<std::array<float, 16>> out(kBones);
  float t = 0.1f;
  for (auto _ : state) {
    refPass(k, t, out);
    t = t > 0.9f ? 0.1f : t + 0.01f;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Times are kept in nanoseconds per pass, so a pass over 6000 bones divides into ns per bone.
BENCHMARK(BM_BonePath_Ours);
BENCHMARK(BM_BonePath_Reference);
}  // namespace

RATIO_BENCH_MAIN({
  std::printf("ns per bone: ours %.2f, reference %.2f\n", reporter.time("BM_BonePath_Ours") / kBones,
              reporter.time("BM_BonePath_Reference") / kBones);
  reporter.printRatio("bone_path_6000", "BM_BonePath_Ours", "BM_BonePath_Reference");
})
