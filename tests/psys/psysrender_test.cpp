// Particle systems drawn by the world render pass on the trace device, with the hooks the game's
// start-up installs: the vertices, blends, orders and frame UVs of each render kind, the streak's
// depth test, dormant systems waking with their room, view-attached systems, the "Particles"
// switch and systems left out of the update when their bounds were out of view.
#include <cmath>

#include "core/gamestate.h"
#include "core/ranrot.h"
#include "fxprims_fixture.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/psysdef.h"
#include "psys/weather.h"
#include "psyswriter.h"
#include "render/bundle_fixture.h"
#include "render/xbprim.h"
#include "support/fatal.h"

namespace {

using toollib::PsysDefDesc;

struct Loader : BundleTest {
  using BundleTest::load;
  void TestBody() override {}
};

class PsysDraw : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    bundleReset();
    particlemgr_forget_defs();
    loadTestSet();
    gFieldsPerSecond = 59.82f;
    particlemgr_init();
    ranrot_seed(0);
    // The camera at the origin looking along +z (its view turns x and z about); its clip space
    // keeps x and y and takes w from the depth in front of it.
    for (int k = 0; k < 2; ++k) {
      xmathIdentityMatrix(&camera_->placement[k]);
      xmathMatrix& c = camera_->frame[k].worldToClip;
      c = xmathMatrix{};
      c.m[0] = -1, c.m[5] = 1, c.m[11] = 1;
    }
    gParticlesSwitch = 1;
    gParticleWireframe = 0;
  }
  void TearDown() override {
    particlemgr_shutdown();
    particlemgr_forget_defs();
    bundleReset();
    gParticlesSwitch = 1;
    FxPrimsTest::TearDown();
  }
  static PSYSDEF* registerOne(const PsysDefDesc& d) {
    toollib::PsysChunk c = toollib::writePsys(d);
    toollib::ChunkStream s;
    s.chunk("PSYS", c.body);
    s.term();
    Loader::load(s.bytes(), 3);
    return particlemgr_find_def(d.name.c_str());
  }
  // A definition of the render kind whose bursts are requested: count particles of size 0.25.
  static PsysDefDesc kindDef(const std::string& name, uint32_t kind, uint32_t blend = 0, uint16_t count = 3) {
    PsysDefDesc d;
    d.name = name;
    d.sprite = "Badge";
    d.flags = PSYS_FLAG_CONTINUOUS;
    d.emissionTime = 30;
    d.minInterval = d.maxInterval = 1;
    d.minBurst = d.maxBurst = count;
    d.life = 600;
    d.maxParticles = 100;
    d.renderKind = kind;
    d.blend = blend;
    d.widthFactor = 2;
    d.speed = 0.05f;
    d.size = toollib::psysConstant(0.25f);
    d.alpha = toollib::psysConstant(200);
    d.palette.assign(256, 0x406080);
    d.rows = 1;
    d.cols = 2;
    return d;
  }
  uint32_t manualAt(const char* name, xmathVector p, int32_t room = -1) {
    const uint32_t h = create_particle_system(name, &p, nullptr, nullptr, -1, 1.0f, scene_, room, PSYS_MANUAL_BURSTS);
    if (h) emit_particle_system_burst(h, &p, nullptr);
    return h;
  }
  static ParticleSystem* sys(uint32_t h) { return particlemgr_get(h); }
  // A world point in the camera's view space as the pass set it.
  xmathVector inView(const ParticleDrawRecord* r) const {
    const xmathVector w{r->x, r->y, r->z};
    xmathVector v;
    xmathTransformPoint(&camera_->view[gPrevMatrixBuffer & 1], &w, &v);
    return v;
  }
  static const PRIM_VERTEX* lastVertices(uint32_t n) {
    return reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - n;
  }
  // The world pass for the camera, then its execution; the vertices it wrote.
  uint32_t drawnVertices() {
    const uint32_t before = gPrimVertexBuffer->writeCount;
    pass();
    return gPrimVertexBuffer->writeCount - before;
  }
};

// The last value a render state was set to before the call at index end of the trace.
uint64_t stateBefore(size_t end, D3DRENDERSTATETYPE state) {
  const auto& t = d3d8host::trace();
  for (size_t i = end; i-- > 0;)
    if (t[i].method == "SetRenderState" && t[i].args[0] == uint64_t(state)) return t[i].args[1];
  return ~0ull;
}

TEST_F(PsysDraw, EachRenderKindHasItsVerticesBlendOrderAndFrame) {
  struct Case {
    uint32_t kind, blend;
    uint32_t flags;
    uint32_t vertices;  // a particle's
    uint32_t drawType, drawCount;
    uint64_t blendOp, destBlend;
  } cases[] = {
      {1, 0, 0, 6, 4, 6, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA},
      {2, 2, 0x10000, 6, 4, 6, D3DBLENDOP_ADD, D3DBLEND_ONE},
      {3, 4, 0, 6, 4, 6, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE},
      {4, 2, 0, 6, 4, 6, D3DBLENDOP_ADD, D3DBLEND_ONE},
      {5, 0, 0, 6, 4, 6, D3DBLENDOP_ADD, D3DBLEND_INVSRCALPHA},
      {6, 4, 0x10000, 8, 5, 6, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE},
      {0, 2, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string name = "kind" + std::to_string(c.kind);
    PsysDefDesc d = kindDef(name, c.kind, c.blend);
    d.flags |= c.flags;
    PSYSDEF* def = registerOne(d);
    ASSERT_NE(def, nullptr);
    const uint32_t h = manualAt(name.c_str(), {0.5f, 0, 5});
    step();
    ASSERT_EQ(sys(h)->liveParticles, 3);
    d3d8host::clear_trace();
    const uint32_t n = drawnVertices();
    EXPECT_EQ(n, 3 * c.vertices) << name;
    CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera_);
    const bool overlay = c.flags & 0x10000;
    if (c.kind) {
      EXPECT_EQ(lists->overlay[gOtherRenderList] != nullptr, overlay) << name;
      EXPECT_EQ(lists->ordered[gOtherRenderList] != nullptr, !overlay) << name;
    }
    if (c.kind == 1 || c.kind == 3 || c.kind == 4) {
      // The first particle's square about its view-space point, its UV pairs 1, 2, 3, 1, 3, 4 of
      // its frame on the sprite's rectangle.
      Particle* p = nullptr;
      for (Particle& q : sys(h)->blocks->slots)
        if ((q.flags & PARTICLE_IN_USE) && !p) p = &q;
      const PRIM_VERTEX* v = lastVertices(n);
      const float s = 0.25f;
      const float dx[6] = {-s, s, s, -s, s, -s}, dy[6] = {s, s, -s, s, -s, -s};
      const int pair[6] = {0, 1, 2, 0, 2, 3};
      const float* uv = &def->uvs[size_t(p->draw->frame) * 8];
      const xmathVector P = inView(p->draw);
      EXPECT_NEAR(P.z, -5.0f, 0.1f) << "in front of the camera";
      for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[i].x, P.x + dx[i], 1e-5f) << name << " vertex " << i;
        EXPECT_NEAR(v[i].y, P.y + dy[i], 1e-5f) << name << " vertex " << i;
        EXPECT_NEAR(v[i].z, P.z, 1e-5f) << name;
        EXPECT_NEAR(v[i].u, 0.25f + 0.5f * uv[pair[i] * 2], 1e-5f) << name << " vertex " << i;
        EXPECT_NEAR(v[i].v, 0.5f + 0.5f * uv[pair[i] * 2 + 1], 1e-5f) << name << " vertex " << i;
      }
      const uint8_t rgba[4] = {0x40, 0x60, 0x80, 200};
      EXPECT_EQ(v[0].colour, prim_colour_to_argb(rgba)) << name;
    }
    nextPass();
    size_t draws = 0;
    const auto& t = d3d8host::trace();
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i].method != "DrawPrimitive" || t[i].args[0] != c.drawType) continue;
      ++draws;
      EXPECT_EQ(t[i].args[2], c.kind == 6 ? uint64_t(c.drawCount) : uint64_t(3 * 2)) << name;
      EXPECT_EQ(stateBefore(i, D3DRS_BLENDOP), c.blendOp) << name;
      EXPECT_EQ(stateBefore(i, D3DRS_DESTBLEND), c.destBlend) << name;
    }
    EXPECT_EQ(draws, c.kind == 0 ? 0u : (c.kind == 6 ? 3u : 1u)) << name << ": one list, or a strip a particle";
    kill_particle_system(h, 0);
  }
}

// A rectangle of half-width factor x size turned by the particle's rotation.
TEST_F(PsysDraw, ARotatedRectangleTurnsAboutItsPoint) {
  PsysDefDesc d = kindDef("turned", 2, 0, 1);
  d.flags |= 0x4;  // random start rotation
  registerOne(d);
  const uint32_t h = manualAt("turned", {0, 0, 5});
  step();
  ParticleDrawRecord* r = sys(h)->blocks->slots[0].draw;
  ASSERT_EQ(drawnVertices(), 6u);
  const PRIM_VERTEX* v = lastVertices(6);
  const float a = r->rotation[0];
  // Corner A (-w s, s) turned by a.
  const float x = -2 * 0.25f, y = 0.25f;
  const xmathVector P = inView(r);
  EXPECT_NEAR(v[0].x, P.x + x * std::cos(a) - y * std::sin(a), 1e-5f);
  EXPECT_NEAR(v[0].y, P.y + x * std::sin(a) + y * std::cos(a), 1e-5f);
  EXPECT_NE(a, 0.0f);
}

// A streak is drawn only while both its ends are in front of the camera.
TEST_F(PsysDraw, AStreakWithItsTailBehindTheCameraIsSkipped) {
  PsysDefDesc d = kindDef("comet", 5, 0, 1);
  d.flags |= 0x2000000;  // the tail stays at the birth point
  d.velocityMode = 0;
  d.speed = 1;  // the caller's z axis is the emitter's up: away from the camera
  registerOne(d);
  struct Case {
    float birthZ;
    uint32_t vertices;
  } cases[] = {{1.0f, 6}, {-0.5f, 0}, {0.05f, 0}};
  for (const Case& c : cases) {
    xmathMatrix m;
    xmathIdentityMatrix(&m);
    m.m[12] = 0.5f, m.m[14] = c.birthZ;  // beside the view axis, so the streak has a length on the screen
    const uint32_t h = create_particle_system("comet", nullptr, &m, nullptr, -1, 1, scene_, -1, PSYS_MANUAL_BURSTS);
    emit_particle_system_burst(h, nullptr, &m);
    step(3);
    const ParticleDrawRecord* r = sys(h)->blocks->slots[0].draw;
    ASSERT_GT(r->z, 2.0f) << "the head is well in front";
    EXPECT_FLOAT_EQ(r->rotation[2], c.birthZ) << "the tail";
    EXPECT_EQ(drawnVertices(), c.vertices) << "born at " << c.birthZ;
    kill_particle_system(h, 0);
  }
}

// A dormant system in a room out of view holds nothing; when the room comes into view it is
// pre-warmed and drawn full in the same pass, and it empties when the room goes out of view.
TEST_F(PsysDraw, ADormantSystemWakesFullWithItsRoom) {
  ROOM rooms[2];
  SCENE_OBJECT objects[2];
  ROOM* table[2] = {&rooms[0], &rooms[1]};
  for (int i = 0; i < 2; ++i) rooms[i].id = int16_t(i), rooms[i].sceneObject = &objects[i];
  ROOM** keptTable = gRoomTable;
  const int16_t keptCount = gRoomCount;
  gRoomTable = table;
  gRoomCount = 2;
  PsysDefDesc d = kindDef("fountain", 1, 0, 2);
  d.flags |= 0x100000 | PSYS_FLAG_PREWARM;
  d.prewarmStep = 5;
  d.life = 60;
  d.minInterval = d.maxInterval = 5;
  registerOne(d);
  const xmathVector at{0, 0, 5};
  const uint32_t h = create_particle_system("fountain", &at, nullptr, nullptr, -1, 1, scene_, 1, 0);
  ASSERT_NE(h, 0u);
  step(5);
  EXPECT_EQ(drawnVertices(), 0u);
  EXPECT_EQ(sys(h)->liveParticles, 0) << "asleep";
  objects[1].seenByCameras = 1;
  const uint32_t n = drawnVertices();
  EXPECT_GT(sys(h)->liveParticles, 10) << "pre-warmed";
  EXPECT_EQ(n, uint32_t(6 * sys(h)->liveParticles));
  objects[1].seenByCameras = 0;
  EXPECT_EQ(drawnVertices(), 0u);
  EXPECT_EQ(sys(h)->liveParticles, 0) << "its particles handed back";
  EXPECT_FALSE(sys(h)->flags & PSYS_EMITTING);
  gRoomTable = keptTable;
  gRoomCount = keptCount;
}

// A view-attached system hangs the cull distance in front of the camera wherever it is.
TEST_F(PsysDraw, AViewAttachedSystemFollowsTheCamera) {
  PsysDefDesc d = kindDef("visor", 1, 0, 1);
  d.flags |= 0x8000000;
  d.cullDistance = 3;
  d.speed = 0;
  d.minInterval = d.maxInterval = 100;
  registerOne(d);
  const xmathVector far{1000, 0, 0};
  const uint32_t h = create_particle_system("visor", &far, nullptr, nullptr, -1, 1, scene_, -1, 0);
  ASSERT_NE(h, 0u);
  step();
  ASSERT_EQ(sys(h)->liveParticles, 1);
  for (float cx : {0.0f, 40.0f}) {
    for (int k = 0; k < 2; ++k) camera_->placement[k].m[12] = cx, camera_->placement[k].m[14] = -cx;
    ASSERT_EQ(drawnVertices(), 6u) << cx;
    const PRIM_VERTEX* v = lastVertices(6);
    EXPECT_NEAR(v[0].x, -0.25f, 1e-5f);
    EXPECT_NEAR(v[0].y, 0.25f, 1e-5f);
    EXPECT_NEAR(v[0].z, -3.0f, 1e-5f);
  }
}

// With "Particles" off nothing is drawn, but the systems still update; "Draw Wireframe" counts
// them without drawing.
TEST_F(PsysDraw, SwitchesStopTheDrawingButNotTheUpdate) {
  registerOne(kindDef("mist", 1));
  const uint32_t h = manualAt("mist", {0, 0, 5});
  step();
  const float before = sys(h)->blocks->slots[0].timeLeft;
  gParticlesSwitch = 0;
  EXPECT_EQ(drawnVertices(), 0u);
  step();
  EXPECT_LT(sys(h)->blocks->slots[0].timeLeft, before);
  gParticlesSwitch = 1;
  gParticleWireframe = 1;
  EXPECT_EQ(drawnVertices(), 0u);
  EXPECT_EQ(gParticleManager.drawnSystems, 1);
  gParticleWireframe = 0;
  EXPECT_EQ(drawnVertices(), 18u);
}

// Bounds wholly behind the camera: not drawn, and with flag 0x1000 not updated next frame.
TEST_F(PsysDraw, ASystemBehindTheCameraSkipsItsNextUpdate) {
  PsysDefDesc d = kindDef("lantern", 1);
  d.flags |= 0x1000;
  registerOne(d);
  struct Case {
    float z;
    bool drawn;
  } cases[] = {{5, true}, {-5, false}};
  for (const Case& c : cases) {
    const uint32_t h = manualAt("lantern", {0, 0, c.z});
    step();
    const float before = sys(h)->blocks->slots[0].timeLeft;
    EXPECT_EQ(drawnVertices(), c.drawn ? 18u : 0u) << c.z;
    step();
    EXPECT_EQ(sys(h)->blocks->slots[0].timeLeft < before, c.drawn) << c.z;
    kill_particle_system(h, 0);
  }
}

}  // namespace

namespace {

// The weather's clip: strategy 2 hides the particles inside the clip room's grown box, 3 hides
// the system, an unknown strategy or a missing room fails its check. Camera-locked weather goes
// out at once rather than sorted.
TEST_F(PsysDraw, TheWeatherClipHidesAndChecksItsStrategy) {
  ROOM room;
  SCENE_OBJECT object;
  float bounds[8] = {-100, -100, -100, 0, 100, 100, 100, 0};
  object.bounds = bounds;
  room.id = 0;
  room.sceneObject = &object;
  ROOM* table[1] = {&room};
  ROOM** keptTable = gRoomTable;
  const int16_t keptCount = gRoomCount;
  gRoomTable = table;
  gRoomCount = 1;
  PsysDefDesc d = kindDef("drizzle", 1);
  d.flags |= 0x1000000;
  d.cullDistance = 8;
  registerOne(d);
  const uint32_t h = manualAt("drizzle", {0, 0, 0});
  step();
  struct Case {
    int32_t strategy;
    uint32_t vertices;
    int32_t alpha;  // -1: a hidden system's particles keep theirs
  } cases[] = {{0, 18, 200}, {2, 18, 0}, {3, 0, -1}};
  for (const Case& c : cases) {
    gWeatherStrategy = c.strategy;
    gWeatherClipRoom = 0;
    EXPECT_EQ(drawnVertices(), c.vertices) << "strategy " << c.strategy;
    step();
    if (c.alpha >= 0) {
      EXPECT_EQ(sys(h)->blocks->slots[0].draw->alpha, c.alpha) << "strategy " << c.strategy;
    }
    CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera_);
    EXPECT_EQ(lists->ordered[gOtherRenderList], nullptr) << "immediate";
    if (c.strategy != 3) sys(h)->flags &= ~(PSYS_CLIP_SHRUNK | PSYS_CLIP_GROWN);
  }
  gWeatherStrategy = 7;
  EXPECT_FATAL(weather_clip_particle_system(sys(h), camera_), "Unknown weather.strategy");
  gWeatherStrategy = 2;
  gWeatherClipRoom = 5;
  EXPECT_FATAL(weather_clip_particle_system(sys(h), camera_), "NULL weather.clip_room");
  gWeatherStrategy = 0;
  gWeatherClipRoom = -1;
  gRoomTable = keptTable;
  gRoomCount = keptCount;
}

// A frame's particles stop where the primitive buffer runs out of room.
TEST_F(PsysDraw, DrawingStopsWhenThePrimitiveBufferIsFull) {
  registerOne(kindDef("crowd", 1));
  manualAt("crowd", {0, 0, 5});
  step();
  gPrimVertexBuffer->writeCount = gPrimVertexBuffer->vertexCount - 1 - 13;
  EXPECT_EQ(drawnVertices(), 12u) << "two of the three particles";
  gPrimVertexBuffer->writeCount = gPrimVertexBuffer->vertexCount - 1 - 5;
  EXPECT_EQ(drawnVertices(), 0u);
}

// A particle's frame carried past either end of its grid by its rate comes back into the grid.
TEST_F(PsysDraw, AnimationFramesStayInsideTheGrid) {
  for (float rate : {3.7f, -2.3f}) {
    PsysDefDesc d = kindDef(rate > 0 ? "flicker" : "backwards", 1, 0, 1);
    d.rows = 2;
    d.cols = 2;
    d.animRate = toollib::psysConstant(rate);
    PSYSDEF* def = registerOne(d);
    if (rate < 0) def->animRate.maximum = 1;  // the switch reads the maximum; the value stays below 0
    const uint32_t h = manualAt(d.name.c_str(), {0, 0, 5});
    for (int f = 0; f < 12; ++f) {
      step();
      const Particle& p = sys(h)->blocks->slots[0];
      EXPECT_GE(p.frame, 0.0f) << rate;
      EXPECT_LT(p.frame, 4.0f) << rate;
      EXPECT_GE(p.draw->frame, 0) << rate;
      EXPECT_LE(p.draw->frame, 3) << rate;
    }
    EXPECT_EQ(drawnVertices(), 6u);
    kill_particle_system(h, 0);
  }
}

// Deaths of a system drawn in the last pass start their own death systems at the head of the
// live list; a system not drawn starts none.
TEST_F(PsysDraw, OnlyADrawnSystemSpawnsItsDeathSystems) {
  PsysDefDesc d = kindDef("firework", 1, 0, 2);
  d.life = 3;
  d.death = std::make_shared<PsysDefDesc>(kindDef("burst", 1, 0, 1));
  d.death->probability = 1;
  registerOne(d);
  for (bool seen : {true, false}) {
    const uint32_t h = manualAt("firework", {0, 0, seen ? 5.0f : -5.0f});
    step();
    drawnVertices();
    const int32_t before = gParticleManager.systems;
    for (int f = 0; f < 4; ++f) {
      step();
      drawnVertices();
    }
    EXPECT_EQ(sys(h)->liveParticles, 0);
    EXPECT_EQ(gParticleManager.systems - before, seen ? 2 : 0) << (seen ? "drawn" : "not drawn");
    if (seen) {
      EXPECT_EQ(gParticleManager.live->def->name, "burst");
    }
    particlemgr_clear_scene(nullptr);
  }
}

// A local-space system is drawn through its emitter frame; a sibling shares its parent's block;
// flares come after the particles, or before them with flag 0x400000.
TEST_F(PsysDraw, LocalFramesSiblingsAndFlares) {
  PsysDefDesc local = kindDef("lantern-local", 1, 0, 1);
  local.flags |= 0x2;
  local.speed = 0;
  registerOne(local);
  const uint32_t l = manualAt("lantern-local", {0, 0, 6});
  step();
  const ParticleDrawRecord* r = sys(l)->blocks->slots[0].draw;
  EXPECT_EQ(r->z, 0.0f) << "kept in the emitter's frame";
  ASSERT_EQ(drawnVertices(), 6u);
  EXPECT_NEAR(lastVertices(6)[0].z, -6.0f, 1e-5f) << "drawn at the emitter";
  EXPECT_NEAR(sys(l)->centre[2], 6.0f, 1e-5f) << "the bounds are about the emitter";
  kill_particle_system(l, 0);
  nextPass();

  for (bool first : {false, true}) {
    PsysDefDesc d = kindDef(first ? "beacon-first" : "beacon", 1, 0, 2);
    d.sibling = std::make_shared<PsysDefDesc>(kindDef("beacon-glow", 1, 0, 1));
    d.sibling->minInterval = d.sibling->maxInterval = 100;
    toollib::PsysFlareDesc f;
    f.sprite = "Badge";
    f.size = toollib::psysConstant(0.5f);
    f.alpha = toollib::psysConstant(255);
    f.life = 600;
    d.flares = {f};
    if (first) d.flags |= 0x400000;
    registerOne(d);
    const uint32_t h = manualAt(d.name.c_str(), {0, 0, 5});
    step();
    ASSERT_NE(sys(h)->sibling, nullptr);
    ASSERT_NE(sys(h)->flares, nullptr);
    const int32_t sibling = sys(h)->sibling->liveParticles;
    EXPECT_EQ(sibling, 1);
    const uint32_t before = gPrimVertexBuffer->writeCount;
    pass();
    const uint32_t n = gPrimVertexBuffer->writeCount - before;
    EXPECT_EQ(n, uint32_t(6 * (2 + sibling) + 4)) << d.name;
    int blocks = 0;
    for (ORDERED_PRIM* e = render_list_camera_lists(camera_)->ordered[gOtherRenderList]; e; e = e->next) ++blocks;
    EXPECT_EQ(blocks, 1) << "one block for the system and its sibling";
    // The flare's strip: half-width stretch x size, at the emitter in view space (depth -5).
    const PRIM_VERTEX* v = lastVertices(n) + (first ? 0 : 12);
    EXPECT_NEAR(v[0].z, -5.0f, 1e-4f) << d.name;
    EXPECT_NEAR(v[1].x - v[0].x, 2 * sys(h)->flares->stretch * 0.5f, 1e-4f) << d.name;
    nextPass();
    kill_particle_system(h, 0);
  }
}

class PsysPixels : public PsysDraw {
 protected:
  d3d8host::DeviceKind deviceKind() const override { return d3d8host::DeviceKind::Gl; }
};

void clearScreen() {
  rend_set_viewport(&gScreenViewport);
  rend_clear_viewport(7, 0xFF000000u);
}

// On the GL device a square facing the camera covers its square of the screen and no more.
TEST_F(PsysPixels, ACameraFacingParticleFillsItsSquare) {
  ASSERT_NE(dev(), nullptr);
  camera_->fieldOfView = 90;
  PsysDefDesc d = kindDef("lamp", 1, 0, 1);
  d.size = toollib::psysConstant(1.0f);
  d.alpha = toollib::psysConstant(255);
  d.palette.assign(256, 0xFFFFFF);
  d.speed = 0;
  registerOne(d);
  manualAt("lamp", {0, 0, 5});
  step();
  render_list_add<&clearScreen>();
  pass();
  nextPass();
  const uint32_t w = gScreenWidthPixels, h = gScreenHeightPixels;
  auto pixel = [&](float x, float y) {
    return rend_test::back_buffer_pixel(dev(), uint32_t((x + 1) * 0.5f * float(w)), uint32_t((1 - y) * 0.5f * float(h))) &
           0xFFFFFF;
  };
  EXPECT_NE(pixel(0, 0), 0u) << "the centre";
  EXPECT_NE(pixel(0.05f, 0.1f), 0u) << "inside";
  EXPECT_EQ(pixel(0.9f, 0.9f), 0u) << "beyond its square";
  EXPECT_EQ(pixel(-0.9f, -0.9f), 0u) << "beyond its square";
}

}  // namespace
