// Light set-up of 300 marked objects lit by 8 point lights each (the light set computed and
// recorded for the renderer), beside a plain loop of the same arithmetic per object and light;
// and pre-lighting 20,000 vertices from 8 lights, beside a plain loop of the same per-vertex
// arithmetic. Prints "ratio: light_setup_vs_plain R" and "ratio: prelight_vs_plain R" (our time
// over the plain loop's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/pending.h"
#include "modelwriter.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xblight.h"
#include "render/xbrendlist.h"
#include "../support/ratio.h"

namespace {
// Times the engine's light set-up and vertex lighting against hand-written loops that read the
// same lights. One static fixture, built on first use before any timed loop, supplies lights to
// all four benchmarks and objects to the two set-up ones; the vertex pair shares a second static
// set of points and normals. The plain loops copy the linked light list into vectors before
// timing, then work from the light records directly. The plain set-up also writes lightColours and
// ambient into the shared objects, so those fields hold whatever ran last.
constexpr int kObjects = 300;
constexpr int kLights = 8;
constexpr int kVertices = 20000;

// The model points into body and the objects point at model and scene, so a Fixture must stay
// where it was built and body must not be resized. Objects are declared last and so are destroyed
// first.
struct Fixture {
  std::vector<uint8_t> body;
  MODEL model;
  SCENE scene;
  std::vector<std::unique_ptr<SCENE_OBJECT>> objects;
  Fixture() {
    toollib::ModelSpec spec;
    spec.name = "bench";
    spec.sphereRadius = 0.5f;
    body = toollib::modelBodyFrom(spec).w.bytes;
    model.body = body.data();
    model.size = uint32_t(body.size());
    for (int i = 0; i < kLights; ++i) {
      LIGHT* l = lightCreate(&scene, LIGHT_POINT, nullptr);
      lightSetPosition(l, float(i % 4) * 3.0f - 4.5f, 2.0f + float(i / 4), float(i % 3) - 1.0f);
      lightSetColour(l, 60.0f + 10 * i, 80.0f, 100.0f - 5 * i);
      // The second argument cycles 0, 1, 2, in step with the three decayRate cases the plain loops
      // branch on.
      lightSetSpotParameters(l, i % 3, 3.0f, 0, 0, nullptr);
      l->range = 20.0f;
    }
    for (int i = 0; i < kObjects; ++i) {
      objects.push_back(std::make_unique<SCENE_OBJECT>());
      SCENE_OBJECT* o = objects.back().get();
      o->model = &model;
      o->scene = &scene;
      // Fills each placement matrix alike, so the position does not depend on which one is read;
      // the plain loop reads the first. Object 299 lands at x = 19 * 0.5 - 5 = 4.5, z = 14 * 0.5 -
      // 4 = 3.
      for (xmathMatrix& p : o->placement) {
        p.m[12] = float(i % 20) * 0.5f - 5.0f;
        p.m[14] = float(i / 20) * 0.5f - 4.0f;
      }
    }
  }
};
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Four unit directions towards the corners of a regular tetrahedron: they sum to zero, and two
// different ones have a dot product of -1/3. Whatever way a light lies, at least one of them faces
// it.
const xmathVector kBasis[4] = {{0, -1, 0}, {0, 0.3333333f, -0.9428090f}, {-0.8164966f, 0.3333333f, 0.4714045f},
                               {0.8164966f, 0.3333333f, 0.4714045f}};

void BM_LightSetup(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Emptied in each iteration, so that records from earlier iterations do not pile up.
    render_list_reset_set(int32_t(gOtherRenderList));
    pending::clear();
    for (auto& o : f.objects) {
      // Marked again on each pass, so the object enters set-up marked whatever the previous call
      // did to its flags.
      o->flags |= OBJECT_RELIGHT;
      lightSetupObject(&f.scene, o.get(), 0, 128);
    }
    benchmark::DoNotOptimize(f.objects.back()->lightColours);
  }
}
BENCHMARK(BM_LightSetup);

// The same arithmetic written straight: distance, fade, decay, dim-light conversion, the bend
// of the four directions, their normalisation and the sharing of each colour.
void BM_LightSetupPlain(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<const MODEL_LIGHT*> lights;
  std::vector<float> ranges;
  // Both vectors grow in the same step, so one index names the same light in each. The loops below
  // count to kLights, which must equal the number of lights in the scene.
  for (LIGHT* l = f.scene.lights; l; l = l->next) lights.push_back(l->modelLight), ranges.push_back(l->range);
  for (auto _ : state) {
    for (auto& o : f.objects) {
      const float cx = o->placement[0].m[12], cy = o->placement[0].m[13], cz = o->placement[0].m[14];
      float fs[kLights], Ls[kLights][3];
      float dirs[4][3] = {};
      float amb[3] = {};
      for (int i = 0; i < kLights; ++i) {
        const MODEL_LIGHT* p = lights[size_t(i)];
        float v[3] = {p->position[0] - cx, p->position[1] - cy, p->position[2] - cz};
        float d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The true length is kept for normalising the direction; the 0.5 floor on d applies only
        // to fade and decay.
        const float len = d;
        if (d < 0.5f) d = 0.5f;
        const float R = ranges[size_t(i)];
        // Full strength up to 90% of the range, then a linear fall. With R = 20, d = 19 gives 1 /
        // 2 = 0.5; past 20 the fade is negative and the test below turns it into zero strength.
        float fade = d > 0.9f * R ? (R - d) / (0.1f * R) : 1.0f;
        float I = p->decayRate == 0 ? p->intensity
                  : p->decayRate == 1 ? 1.4f * p->intensity / d
                                      : p->intensity / ((0.8f * d + 0.08f) * d);
        float fv = fade > 0 ? I * fade : 0;
        // A light weaker than 1 gives up part of its strength to ambient. For fv = 0.5, g is 0.45
        // / 0.95 = 0.474, and a quarter of the 0.026 difference tints the ambient; at 0.05 or less
        // nothing directional remains. At fv = 1 both formulas meet, so there is no jump.
        if (fv < 1) {
          float g = std::fmax((fv - 0.05f) * 1.0526316f, 0.0f);
          for (int k = 0; k < 3; ++k) amb[k] += 0.25f * (fv - g) * p->colour[k];
          fv = g;
        }
        fs[i] = fv;
        for (int k = 0; k < 3; ++k) Ls[i][k] = len > 0 ? v[k] / len : 0;
        for (int b = 0; b < 4; ++b) {
          const float dp = Ls[i][0] * kBasis[b].x + Ls[i][1] * kBasis[b].y + Ls[i][2] * kBasis[b].z;
          if (dp > 0)
            for (int k = 0; k < 3; ++k) dirs[b][k] += Ls[i][k] * dp * fv;
        }
      }
      // A direction that no light reached stays zero, which gives it zero weights and no colour
      // below.
      for (auto& dv : dirs) {
        const float n = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
        if (n > 0)
          for (float& c : dv) c /= n;
      }
      float cols[4][3] = {};
      // Needs a second walk over the lights, because the weights are measured against the final
      // directions, known only once all lights have bent them.
      for (int i = 0; i < kLights; ++i) {
        if (!(fs[i] > 0)) continue;
        float w[4], s = 0;
        for (int b = 0; b < 4; ++b) {
          w[b] = Ls[i][0] * dirs[b][0] + Ls[i][1] * dirs[b][1] + Ls[i][2] * dirs[b][2];
          if (w[b] > 0) s += w[b];
        }
        // Scales the shares down when they exceed the whole light. Weights 0.9 and 0.6 sum to 1.5,
        // so they become 0.6 and 0.4; a sum below 1 is left as it is.
        const float g = s < 1 ? 1 : 1 / s;
        for (int b = 0; b < 4; ++b)
          if (w[b] > 0)
            for (int k = 0; k < 3; ++k) cols[b][k] += fs[i] * lights[size_t(i)]->colour[k] * g * w[b];
        // The part no direction took goes to ambient at a quarter: with s = 0.8, 0.25 * 0.2 = 5%
        // of the light.
        if (s < 1)
          for (int k = 0; k < 3; ++k) amb[k] += 0.25f * fs[i] * lights[size_t(i)]->colour[k] * (1 - s);
      }
      // Capped before the cast, since converting a float beyond 255 to uint8_t is undefined.
      for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 3; ++k) o->lightColours[3 * b + k] = uint8_t(std::fmin(cols[b][k], 255.0f));
      for (int k = 0; k < 3; ++k) o->ambient[k] = uint8_t(std::fmin(amb[k], 255.0f));
    }
    benchmark::DoNotOptimize(f.objects.back()->lightColours);
  }
}
BENCHMARK(BM_LightSetupPlain);

// A flat grid of 200 by 100 points, 0.05 apart, at y = 0. The normals lean 0.3 sideways in a
// turning direction and have length 0.949, which the plain loop uses without normalising.
struct Vertices {
  std::vector<xmathVector> p, n;
  Vertices() {
    for (int i = 0; i < kVertices; ++i) {
      p.push_back({float(i % 200) * 0.05f - 5.0f, 0.0f, float(i / 200) * 0.05f - 2.5f});
      const float a = float(i) * 0.01f;
      n.push_back({std::sin(a) * 0.3f, 0.9f, std::cos(a) * 0.3f});
    }
  }
};
const Vertices& vertices() {
  static Vertices v;
  return v;
}

void BM_PreLight(benchmark::State& state) {
  Fixture& f = fixture();
  const Vertices& v = vertices();
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kVertices; ++i) {
      float acc[3] = {0, 0, 0};
      preLightVertex(&v.p[size_t(i)], &v.n[size_t(i)], acc, f.scene.lights);
      // Feeding a result into sum keeps the lighting work observable; the unsigned total may wrap
      // harmlessly.
      sum += uint32_t(acc[0]);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PreLight);

void BM_PreLightPlain(benchmark::State& state) {
  Fixture& f = fixture();
  const Vertices& v = vertices();
  std::vector<const LIGHT*> lights;
  for (LIGHT* l = f.scene.lights; l; l = l->next) lights.push_back(l);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kVertices; ++i) {
      const xmathVector& P = v.p[size_t(i)];
      const xmathVector& N = v.n[size_t(i)];
      float acc[3] = {0, 0, 0};
      for (const LIGHT* l : lights) {
        const MODEL_LIGHT* p = l->modelLight;
        const float V[3] = {p->position[0] - P.x, p->position[1] - P.y, p->position[2] - P.z};
        float c = V[0] * N.x + V[1] * N.y + V[2] * N.z;
        // Tested before the square root, so lights behind the surface cost little. A positive c
        // also means V is not zero, which keeps the division by dist valid.
        if (c <= 0) continue;
        const float dist = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
        c /= dist;
        float a = p->decayRate == 0 ? 1.0f : p->decayRate == 1 ? 1.4f / dist : 1.0f / ((0.8f * dist + 0.08f) * dist);
        a *= p->intensity;
        // A hard cut at the range, with neither the fade nor the 0.5 distance floor of the object
        // set-up.
        if (dist > l->range) a = 0;
        for (int k = 0; k < 3; ++k) acc[k] += a * c * p->colour[k];
      }
      sum += uint32_t(acc[0]);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PreLightPlain);
}  // namespace

// The second and third strings must match the function names registered with BENCHMARK; the first
// of the pair is the numerator.
RATIO_BENCH_MAIN(reporter.printRatio("light_setup_vs_plain", "BM_LightSetup", "BM_LightSetupPlain");
                 reporter.printRatio("prelight_vs_plain", "BM_PreLight", "BM_PreLightPlain"))
