// Effect lights, hemispheres and tori stepped by the main loop's own step of the effect
// primitives at 1/60 s and drawn by the world render pass on the trace device, with the hooks
// the game's start-up installs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/platform/vyx/plat.h"
#include "psys/fxprims_fixture.h"
#include "render/light.h"
#include "render/xbprim.h"

namespace {

using FxPrims = fxprims_test::FxPrimsTest;

const float kColour[3] = {1.0f, 0.5f, 0.25f};

TEST_F(FxPrims, ALightsColourReachesZeroAtTheEndOfItsLifeAndItGoesAtTheNextStep) {
  const xmathVector at{1, 2, 3};
  const uint32_t h = fxlight_create(&at, kColour, 4.0f, 6.0f, 0.5f, scene_, -1);
  ASSERT_NE(h, 0u);
  FXLIGHT* f = fxlight_get(h);
  ASSERT_NE(f->light, nullptr);
  LIGHT* light = f->light;
  EXPECT_EQ(light->range, 6.0f) << "the render range";
  EXPECT_EQ(light->modelLight->intensity, 4.0f) << "the light range";
  EXPECT_EQ(light->modelLight->decayRate, 2);
  EXPECT_TRUE(light->flags & LIGHT_MOVING);
  EXPECT_EQ(light->modelLight->position[1], 2.0f);
  EXPECT_FLOAT_EQ(red(h), 128.0f);
  step(15);
  EXPECT_NEAR(red(h), 64.0f, 0.01f) << "half way";
  EXPECT_NEAR(f->light->modelLight->colour[1], 32.0f, 0.01f);
  int steps = 15;
  float last = red(h);
  while (f->lifeLeft > 0.0f && steps < 40) {
    EXPECT_GT(last, 0.0f);
    step();
    ++steps;
    last = red(h);
  }
  EXPECT_NEAR(steps, 30, 1);
  EXPECT_EQ(last, 0.0f) << "exactly 0 at the end of the life";
  EXPECT_EQ(fxlight_get(h), f) << "still there until the next step";
  step();
  EXPECT_EQ(fxlight_get(h), nullptr);
  EXPECT_TRUE(light->flags & LIGHT_DYING) << "its render light is destroyed";
}

TEST_F(FxPrims, ALightWithoutLifeGoesOutAtItsFirstStep) {
  const xmathVector at{0, 0, 0};
  const uint32_t h = fxlight_create(&at, kColour, 1.0f, 1.0f, 0.0f, scene_, -1);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(fxlight_get(h)->intensityRate, 0.0f) << "no rate of -1/0";
  step();
  EXPECT_EQ(red(h), 0.0f);
  step();
  EXPECT_EQ(fxlight_get(h), nullptr);
}

// Each table full: the next primitive is dropped with its line, and answers 0.
TEST_F(FxPrims, FullTablesDropTheNewPrimitiveWithTheirWarning) {
  const xmathVector at{0, 0, 0};
  for (uint32_t i = 0; i < FXLIGHT_HANDLES; ++i) ASSERT_NE(fxlight_create(&at, kColour, 1, 1, 1, scene_, -1), 0u);
  gDebugText[0] = 0;
  EXPECT_EQ(fxlight_create(&at, kColour, 1, 1, 1, scene_, -1), 0u);
  EXPECT_STREQ(gDebugText, "WARNING - dropping fxlight\n");
  for (uint32_t i = 0; i < HEMISPHERE_HANDLES; ++i) ASSERT_NE(hemisphere_create(&frame, nullptr, 1, 0, 1, 1, 10, 0), 0u);
  EXPECT_EQ(hemisphere_create(&frame, nullptr, 1, 0, 1, 1, 10, 0), 0u);
  EXPECT_STREQ(gDebugText, "WARNING - dropping hemisphere\n");
  for (uint32_t i = 0; i < TORUS_HANDLES; ++i) ASSERT_NE(torus_create(0, &frame, nullptr, 1, 0), 0u);
  EXPECT_EQ(torus_create(0, &frame, nullptr, 1, 0), 0u);
  EXPECT_STREQ(gDebugText, "WARNING - dropping torus\n");
  // A scene clear empties them all.
  fxlight_clear_scene(scene_);
  hemisphere_clear_scene(scene_);
  torus_clear_scene(scene_);
  EXPECT_EQ(gFxLightList, nullptr);
  EXPECT_EQ(gHemisphereList, nullptr);
  EXPECT_EQ(gTorusList, nullptr);
  EXPECT_NE(fxlight_create(&at, kColour, 1, 1, 1, scene_, -1), 0u);
}

TEST_F(FxPrims, StaleAndZeroHandlesDoNothing) {
  const uint32_t h = hemisphere_create(&frame, nullptr, 1, 0, 1, 1, 10, 0);
  const uint32_t t = torus_create(3, &frame, nullptr, 2, 0);
  hemisphere_kill(h);
  torus_fade(t, 0.0f);  // a zero-second fade ends at once
  step();
  EXPECT_EQ(hemisphere_get(h), nullptr);
  EXPECT_EQ(torus_get(t), nullptr);
  // New ones take the freed slots under new handles; the old handles name nothing.
  const uint32_t h2 = hemisphere_create(&frame, nullptr, 1, 0, 1, 1, 10, 0);
  const uint32_t t2 = torus_create(3, &frame, nullptr, 2, 0);
  for (uint32_t stale : {h, 0u}) {
    hemisphere_fade(stale, -1.0f);
    hemisphere_kill(stale);
    EXPECT_EQ(hemisphere_exists(stale), 0);
  }
  for (uint32_t stale : {t, 0u}) {
    torus_fade(stale, -1.0f);
    torus_set_size(stale, 9, 9, 9);
  }
  step();
  ASSERT_NE(hemisphere_get(h2), nullptr);
  EXPECT_FALSE(hemisphere_get(h2)->flags & (FXPRIM_FADING | FXPRIM_DEAD));
  ASSERT_NE(torus_get(t2), nullptr);
  EXPECT_EQ(torus_get(t2)->majorRadius, 2.0f);
  EXPECT_FALSE(torus_get(t2)->flags & FXPRIM_FADING);
}

TEST_F(FxPrims, FadesOfADome) {
  // A positive fade starts invisible and stays once opaque.
  const uint32_t in = hemisphere_create(&frame, nullptr, 1, 0, 1, 1, 10, 0);
  hemisphere_fade(in, 1.0f);
  EXPECT_EQ(hemisphere_get(in)->alpha, 0.0f);
  step(30);
  EXPECT_NEAR(hemisphere_get(in)->alpha, 0.5f, 1e-4f);
  // Half transparent now: a negative fade goes down from there over its time, then kills it.
  hemisphere_fade(in, -1.0f);
  EXPECT_NEAR(hemisphere_get(in)->alphaRate, -0.5f, 1e-4f);
  step(30);
  EXPECT_NEAR(hemisphere_get(in)->alpha, 0.25f, 1e-4f);
  step(29);
  ASSERT_NE(hemisphere_get(in), nullptr);
  step(3);
  EXPECT_EQ(hemisphere_get(in), nullptr) << "faded out and freed";
  const uint32_t up = hemisphere_create(&frame, nullptr, 1, 0, 1, 1, 10, 0);
  hemisphere_fade(up, 0.5f);
  step(120);
  ASSERT_NE(hemisphere_get(up), nullptr);
  EXPECT_EQ(hemisphere_get(up)->alpha, 1.0f);
  // Colours follow the alpha: the top ring's upper edge is 255 x alpha, halved to 127.
  EXPECT_EQ(hemisphere_get(up)->colours[5 * 34], 0x7F7F7F7Fu);
  // A zero-second fade ends at once.
  hemisphere_fade(up, 0.0f);
  step();
  EXPECT_EQ(hemisphere_get(up), nullptr);
}

TEST_F(FxPrims, TheThreeShapesHaveTheirVertexCountsAndTextureCoordinates) {
  HEMISPHERE* dome = hemisphere_get(hemisphere_create(&frame, nullptr, 2, 0, 1, 1, 10, 0));
  HEMISPHERE* flat = hemisphere_get(hemisphere_create(&frame, nullptr, 2, 0, 0.5f, 1, 10, HEMISPHERE_FLAT));
  HEMISPHERE* column = hemisphere_get(hemisphere_create(&frame, nullptr, 1, 0, 6, 1, 10, HEMISPHERE_SWIRL));
  HEMISPHERE* radial = hemisphere_get(hemisphere_create(&frame, nullptr, 1, 0, 1, 1, 10, HEMISPHERE_RADIAL_UV));
  ASSERT_TRUE(dome && flat && column && radial);
  EXPECT_EQ(dome->stripLength, 34);
  EXPECT_EQ(dome->vertexCount, 6 * 34);
  EXPECT_EQ(flat->vertexCount, 34);
  EXPECT_EQ(column->vertexCount, 12 * 34);
  EXPECT_EQ(column->spinSpeed, 0.20944f);
  ASSERT_NE(column->noise, nullptr);
  EXPECT_EQ(column->noise[1].scale, 0.0f);
  EXPECT_EQ(column->noise[2].scale, 1.0f);
  auto u = [](HEMISPHERE* h, int ring, int k) { return h->uvs[2 * (ring * h->stripLength + k)]; };
  auto v = [](HEMISPHERE* h, int ring, int k) { return h->uvs[2 * (ring * h->stripLength + k) + 1]; };
  // The dome's U by the bits of the vertex index; the top ring's upper vertices at 0.5.
  struct DomeU {
    int ring, k;
    float u;
  } domeU[] = {{0, 0, 0.0f}, {0, 1, 0.0f}, {0, 2, 0.25f}, {0, 4, 0.5f}, {0, 8, 0.75f},
               {0, 16, 1.0f}, {0, 6, 0.25f}, {5, 0, 0.5f}, {5, 1, 0.0f}, {5, 2, 0.5f}};
  for (const DomeU& c : domeU) EXPECT_EQ(u(dome, c.ring, c.k), c.u) << c.ring << " " << c.k;
  // The flat ring: U from bit 1, V from bit 0.
  EXPECT_EQ(u(flat, 0, 2), 1.0f);
  EXPECT_EQ(u(flat, 0, 1), 0.0f);
  EXPECT_EQ(v(flat, 0, 3), 1.0f);
  EXPECT_EQ(v(flat, 0, 2), 0.0f);
  // The column: U along the pairs, V down the rings.
  EXPECT_EQ(u(column, 3, 10), 5.0f / 16.0f);
  EXPECT_FLOAT_EQ(v(column, 3, 11), 1.0f - 3.0f / 12.0f);
  EXPECT_FLOAT_EQ(v(column, 3, 10), 1.0f - 4.0f / 12.0f);
  // Radial: the base on the circle of radius 0.5, each ring a sixth of it nearer the centre.
  EXPECT_FLOAT_EQ(u(radial, 0, 1), 1.0f);
  EXPECT_FLOAT_EQ(u(radial, 0, 0), 0.5f + 0.5f - 0.5f / 6.0f);
  EXPECT_NEAR(v(radial, 0, 9), 0.5f + 0.5f * std::sin(4 * 2 * 3.14159265f / 16), 1e-5f);
  EXPECT_NEAR(u(radial, 5, 0), 0.5f, 1e-6f) << "the top at the centre";

  // Drawn by the pass: the dome's first upper vertex at elevation pi/12, the flat ring's outer
  // edge at radius + width, the column's lowest ring at the radius.
  pass();
  EXPECT_NEAR(dome->positions[0], 2 * std::cos(3.14159265f / 12), 1e-5f);
  EXPECT_NEAR(dome->positions[2], 2 * std::sin(3.14159265f / 12), 1e-5f);
  EXPECT_NEAR(flat->positions[3], 2.5f, 1e-5f);
  EXPECT_NEAR(flat->positions[0], 2.0f, 1e-5f);
  EXPECT_NEAR(column->positions[3], 1.0f, 1e-5f) << "first lower vertex, no noise on channel 0";
  EXPECT_NEAR(column->positions[4], 0.0f, 1e-5f);
  EXPECT_NEAR(column->positions[1], 0.5f, 1e-5f) << "the upper edge of ring 0 at 6 / 12";
  EXPECT_NE(render_list_camera_lists(camera_)->ordered[gOtherRenderList], nullptr) << "sorted blocks";
}

// Only the cameras of the primitives' scene draw them.
TEST_F(FxPrims, ACameraOfAnotherSceneDrawsNone) {
  TORUS* t = torus_get(torus_create(5, &frame, nullptr, 3, 0));
  HEMISPHERE* h = hemisphere_get(hemisphere_create(&frame, nullptr, 2, 0, 1, 1, 10, 0));
  SCENE* other = worldCreateScene(nullptr);
  CAMERA* elsewhere = addCamera(other);
  pass(elsewhere);
  EXPECT_EQ(t->positions[0], 0.0f);
  EXPECT_EQ(h->positions[0], 0.0f);
  pass();
  EXPECT_NE(t->positions[0], 0.0f);
  EXPECT_NE(h->positions[0], 0.0f);
}

// Kinds 0 and 1 spin at the same speed in opposite senses: their first vertices move apart.
TEST_F(FxPrims, TwoRingsOfOppositeSpinTurnAgainstEachOther) {
  TORUS* a = torus_get(torus_create(0, &frame, nullptr, 5, 0));
  TORUS* b = torus_get(torus_create(1, &frame, nullptr, 5, 0));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->vertexCount, 8 * 66);
  step(30);
  pass();
  auto angle = [](const TORUS* t) { return std::atan2(t->positions[2], t->positions[0]); };
  EXPECT_NEAR(angle(a), 0.5236f, 1e-3f);
  EXPECT_NEAR(angle(b), -0.5236f, 1e-3f);
  // Ring 0's upper vertex lies on the tube at -pi/2 + pi/8 (kind 0's tube start and step).
  const float p1 = -1.5708f + 3.14159265f / 8;
  EXPECT_NEAR(std::hypot(a->positions[0], a->positions[2]), 5 + 4 * std::cos(p1), 1e-3f);
  EXPECT_NEAR(a->positions[1], 4 * std::sin(p1) * 0.2f, 1e-4f);
  // Sizes: only values above 0 replace.
  torus_set_size(a->handle, 7, -1, -1);
  EXPECT_EQ(a->majorRadius, 7.0f);
  EXPECT_EQ(a->tubeRadius, 4.0f);
  EXPECT_EQ(a->heightScale, 0.2f);
  // A fade-out from the kind's alpha (0.5): the colour's alpha byte follows.
  EXPECT_EQ(a->colour, 0x3F7F7F7Fu);
  torus_fade(a->handle, -1.0f);
  step(30);
  EXPECT_EQ(a->colour >> 24, uint32_t(int32_t(0.25f * 255.0f) & ~1) / 2);
}

// A ring rebuilt each frame reverses its texture's ring order on odd frames.
TEST_F(FxPrims, ARingRebuiltEachFrameReversesOnOddFrames) {
  TORUS* t = torus_get(torus_create(2, &frame, nullptr, 1, TORUS_REBUILD_UV));
  ASSERT_NE(t, nullptr);
  gFrameCount |= 1;
  step();  // an even frame
  EXPECT_EQ(t->uvs[1], 1.0f / 8) << "upper edge of ring 0";
  step();
  EXPECT_EQ(t->uvs[1], 1.0f - 1.0f / 8);
}

// More rings than a frame's vertex buffer takes: those that no longer fit are left out of the
// frame, as the domes are, and nothing stops.
TEST_F(FxPrims, RingsBeyondTheFramesVertexBufferAreLeftOutOfIt) {
  std::vector<TORUS*> rings;
  for (int i = 0; i < 120; ++i) rings.push_back(torus_get(torus_create(0, &frame, nullptr, 5, 0)));
  for (TORUS* t : rings) ASSERT_NE(t, nullptr);
  const int fit = int(PRIM_T1_VERTICES / uint32_t(rings[0]->vertexCount));
  ASSERT_LT(fit, 120);
  pass();
  int drawn = 0;
  for (TORUS* t : rings) drawn += t->positions[0] != 0.0f;
  EXPECT_GT(drawn, 0);
  EXPECT_LE(drawn, fit);
  EXPECT_LT(drawn, 120);
}
}  // namespace
