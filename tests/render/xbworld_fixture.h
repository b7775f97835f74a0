#pragma once
// The world render pass on the trace device: scenes, cameras and objects made by the world's own
// calls, models and levels of detail laid out in memory as their bodies are, and a reading of the
// calls a pass recorded into the main list of the set being recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/inspector.h"
#include "core/pending.h"
#include "core/platform/vyx/settings.h"
#include "host/le.h"
#include "pc/pcdraw.h"
#include "pc/pcrendstate.h"
#include "pc/pcshaders.h"
#include "prim_fixture.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/lightneeds.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadowbuffer.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "render/xbworld.h"
#include "support/calls.h"

namespace xbworld_test {

struct Recorded {
  std::string name;
  std::vector<RL_WORD> args;
};

template <auto F>
RL_WORD op() {
  return rl_to_word(reinterpret_cast<RL_FN>(&rl_op<F>::call));
}

// The operations the pass records, by name.
inline const std::vector<std::pair<RL_WORD, std::string>>& opNames() {
  static const std::vector<std::pair<RL_WORD, std::string>> names = {
      {op<&rend_set_modulate_colour>(), "modulate"},
      {op<&rend_set_ambient_light>(), "ambient"},
      {op<&rend_set_material_colour>(), "objectColour"},
      {op<&rend_set_light_colour_override>(), "lightColour"},
      {op<&rend_set_fog_enable>(), "fog"},
      {op<&rend_set_color_write_enable_flags>(), "colourWrites"},
      {op<&rend_set_z_enable_and_write>(), "depth"},
      {op<&rend_set_z_bias>(), "depthBias"},
      {op<&rend_set_cull_mode>(), "cull"},
      {op<&rend_set_shadow_flags>(), "shadowFlags"},
      {op<&rend_set_object_matrices>(), "objectMatrices"},
      {op<&rend_set_lights>(), "lights"},
      {op<&rend_draw_opaque_lod>(), "opaque"},
      {op<static_cast<void (*)(const LOD*, bool, uint32_t)>(&rend_draw_sec)>(), "section"},
      {op<&rend_set_scene_flag>(), "sceneFlag"},
      {op<&rend_set_final_blend_override>(), "blendOverride"},
      {op<&render_list_draw_ordered_list>(), "orderedList"},
      {op<&xbox_draw_line_shadow_container>(), "lineShadows"},
      {op<static_cast<void (*)(const CAMERA*)>(&xbox_draw_sprite_container)>(), "sprites"},
      {op<&rend_set_vertex_shader_constant>(), "shaderConstant"},
      {op<&xbox_shadow_receive>(), "shadowReceive"},
      {op<&xbox_shadow_process_end>(), "shadowEnd"},
      {op<&rend_clear_viewport>(), "clear"},
      {op<&rend_set_object_lights>(), "objectLights"},
      {op<static_cast<void (*)(int32_t, uint32_t)>(&shaders_set)>(), "shader"},
      {op<static_cast<bool (*)(uint32_t, uint32_t, uint32_t, const VERTEX_BUFFER*)>(&rend_execute_draw_prim)>(),
       "drawPrim"},
  };
  return names;
}

// The calls recorded into the main list of the set being recorded, from its start (other
// operations named "other").
inline std::vector<Recorded> recorded() {
  std::vector<Recorded> out;
  for (const RL_WORD* w = gRenderLists[gOtherRenderList].main; w < gRenderListPtr && w[0];) {
    Recorded r{"other", {}};
    for (const auto& [fn, name] : opNames())
      if (fn == w[0]) r.name = name;
    const uint32_t argc = uint32_t(w[1] & 0xFF);
    const uint32_t inlineBytes = uint32_t(w[1] >> 8);
    r.args.assign(w + 2, w + 2 + argc);
    out.push_back(r);
    w += 2 + argc + (inlineBytes + 7) / 8;
  }
  return out;
}
inline std::vector<std::string> names(const std::vector<Recorded>& calls) {
  std::vector<std::string> out;
  for (const Recorded& r : calls) out.push_back(r.name);
  return out;
}
inline std::vector<Recorded> only(const std::vector<Recorded>& calls, const std::string& name) {
  std::vector<Recorded> out;
  for (const Recorded& r : calls)
    if (r.name == name) out.push_back(r);
  return out;
}
inline RL_WORD addr(const void* p) { return RL_WORD(reinterpret_cast<uintptr_t>(p)); }

// A level of detail laid out as its body is: the counts and offsets of its record, then its
// opaque and transparent sections with their header flags.
struct TestLod {
  std::vector<uint8_t> bytes;
  LOD lod;
  TestLod(const std::vector<uint16_t>& opaqueFlags, const std::vector<uint16_t>& transparentFlags,
          float switchDistance = 0.0f) {
    const uint32_t o = LOD_RECORD_SIZE;
    const uint32_t t = o + uint32_t(opaqueFlags.size()) * PRIM_SECTION_SIZE;
    bytes.assign(t + transparentFlags.size() * PRIM_SECTION_SIZE, 0);
    le::put16(&bytes[LOD_OFF_OPAQUE_COUNT], uint16_t(opaqueFlags.size()));
    le::put16(&bytes[LOD_OFF_TRANSPARENT_COUNT], uint16_t(transparentFlags.size()));
    le::put32(&bytes[LOD_OFF_OPAQUE], o);
    le::put32(&bytes[LOD_OFF_TRANSPARENT], t);
    for (size_t i = 0; i < opaqueFlags.size(); ++i)
      le::put16(&bytes[o + i * PRIM_SECTION_SIZE + PRIM_SECTION_OFF_FLAGS], opaqueFlags[i]);
    for (size_t i = 0; i < transparentFlags.size(); ++i)
      le::put16(&bytes[t + i * PRIM_SECTION_SIZE + PRIM_SECTION_OFF_FLAGS], transparentFlags[i]);
    lod.base = lod.record = bytes.data();
    lod.size = uint32_t(bytes.size());
    lod.switchDistance = switchDistance;
    lod.sections->opaque.resize(opaqueFlags.size());
    lod.sections->transparent.resize(transparentFlags.size());
  }
};

struct HaloSpec {
  float x, y, z, r;
  float red, green, blue, alpha;
  uint8_t bone;
  uint16_t texture;
};
struct LightSpec {
  uint32_t flags;
  float brightness;
};

// A model body laid out as the file lays it out, with its bones, halos and light records.
struct TestModel {
  std::vector<uint8_t> body;
  MODEL model;
  explicit TestModel(uint32_t flags, uint8_t bones = 1, const std::vector<HaloSpec>& halos = {},
                     const std::vector<LightSpec>& lights = {}) {
    const uint32_t haloAt = MODEL_BODY_MIN;
    const uint32_t lightAt = haloAt + uint32_t(halos.size()) * HALO_SIZE;
    body.assign(lightAt + lights.size() * MODEL_LIGHT_SIZE, 0);
    body[MODEL_OFF_BONE_COUNT] = bones;
    body[MODEL_OFF_HALO_COUNT] = uint8_t(halos.size());
    le::put32(&body[MODEL_OFF_HALOS], haloAt);
    for (size_t i = 0; i < halos.size(); ++i) {
      uint8_t* h = &body[haloAt + i * HALO_SIZE];
      const HaloSpec& s = halos[i];
      const float f[8] = {s.x, s.y, s.z, s.r, s.red, s.green, s.blue, s.alpha};
      for (int k = 0; k < 8; ++k) le::putf(h + 4 * k, f[k]);
      h[0x20] = s.bone;
      le::put16(h + 0x22, s.texture);
    }
    body[MODEL_OFF_LIGHT_COUNT] = uint8_t(lights.size());
    le::put32(&body[MODEL_OFF_LIGHTS], lightAt);
    for (size_t i = 0; i < lights.size(); ++i) {
      uint8_t* l = &body[lightAt + i * MODEL_LIGHT_SIZE];
      le::put32(l + 0x38, lights[i].flags);
      le::putf(l + 0x44, lights[i].brightness);
    }
    model.body = body.data();
    model.size = uint32_t(body.size());
    model.flags = flags;
  }
};

// The pass's scene (made by the world), its camera (visible, bit 1) and objects whose models
// are the test's. Objects are unlit unless a test says otherwise, so no light set is made.
class XbworldTest : public prim_test::PrimTest {
 protected:
  void SetUp() override {
    PrimTest::SetUp();
    gSceneList = nullptr;
    scene_ = worldCreateScene(nullptr);
    camera_ = addCamera();
    gCurrentCamera = nullptr;
    effects_ = gUseEffectsBuffers;
    gUseEffectsBuffers = 0;
    shadowDetail_ = gShadowDetail;
    xbworldSetGameHooks(XBWORLD_GAME_HOOKS{});
    gFrustrumClipDepth = 0;
  }
  void TearDown() override {
    xbworldSetGameHooks(XBWORLD_GAME_HOOKS{});
    gUseEffectsBuffers = effects_;
    gShadowDetail = shadowDetail_;
    gCurrentCamera = nullptr;
    gPlayerSceneObject = nullptr;
    for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
    worldReapDestroyed();
    worldReapDestroyed();
    gSceneList = nullptr;
    models_.clear();
    lods_.clear();
    PrimTest::TearDown();
  }
  // A camera of the scene made visible as the next camera bit.
  CAMERA* addCamera(SCENE* s = nullptr) {
    SCENE* in = s ? s : scene_;
    SCENE_OBJECT* holder = objectCreate(in, nullptr, nullptr);
    CAMERA* c = cameraCreate(holder);
    c->flags = CAMERA_ACTIVE;
    c->scene = in;
    gVisibleCameras[gVisibleCameraCount] = c;
    c->viewBit = uint8_t(1u << gVisibleCameraCount);
    ++gVisibleCameraCount;
    render_list_clear_camera_lists(c);
    return c;
  }
  MODEL* model(uint32_t flags, const std::vector<uint16_t>& opaque = {1}, const std::vector<uint16_t>& transparent = {},
               uint8_t bones = 1, const std::vector<HaloSpec>& halos = {}, const std::vector<LightSpec>& lights = {}) {
    models_.push_back(std::make_unique<TestModel>(flags, bones, halos, lights));
    lods_.push_back(std::make_unique<TestLod>(opaque, transparent));
    MODEL* m = &models_.back()->model;
    m->lods = &lods_.back()->lod;
    return m;
  }
  // A further level of detail after the model's last.
  LOD* addLod(MODEL* m, float switchDistance, const std::vector<uint16_t>& opaque = {1}) {
    lods_.push_back(std::make_unique<TestLod>(opaque, std::vector<uint16_t>{}, switchDistance));
    LOD* l = m->lods;
    while (l->next) l = l->next;
    l->next = &lods_.back()->lod;
    return l->next;
  }
  // A drawable object of the scene: seen by the camera, not new, unlit.
  SCENE_OBJECT* object(MODEL* m, SCENE* s = nullptr, uint8_t seen = 1) {
    SCENE_OBJECT* o = objectCreate(s ? s : scene_, m, nullptr);
    o->flags = (o->flags & ~OBJECT_NEW) | OBJECT_UNLIT;
    o->seenByCameras = seen;
    return o;
  }
  // The objects drawn by the recorded pass, in order (the first argument of each object's
  // matrices).
  static std::vector<SCENE_OBJECT*> drawnObjects(const std::vector<Recorded>& calls) {
    std::vector<SCENE_OBJECT*> out;
    for (const Recorded& r : only(calls, "objectMatrices"))
      out.push_back(reinterpret_cast<SCENE_OBJECT*>(uintptr_t(r.args[0])));
    return out;
  }
  // Runs the camera's pass (this fixture's camera by default); what the set's main list holds.
  std::vector<Recorded> pass(CAMERA* c = nullptr) {
    xbworld_draw_camera((c ? c : camera_)->scene, c ? c : camera_);
    EXPECT_EQ(gFrustrumClipDepth, 0);
    return recorded();
  }

  SCENE* scene_ = nullptr;
  CAMERA* camera_ = nullptr;
  uint8_t effects_ = 0;
  int32_t shadowDetail_ = 2;
  std::vector<std::unique_ptr<TestModel>> models_;
  std::vector<std::unique_ptr<TestLod>> lods_;
};

}  // namespace xbworld_test
