// Shadow projectors: defaults and setters, the buffer owner projectors at one position share,
// the choice per camera (the search light, the nearest of the player's room, the scene's own
// list), the 0.2 s blend-over and its exceptions, destruction handing cameras the successor, the
// "Shadows" switch and the projector's view; the caster test, the casters the pass records (each
// camera with its own shadow camera), and which objects receive the shadow.
#include <gtest/gtest.h>

#include <cmath>

#include "core/inspector.h"
#include "core/platform/vyx/settings.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/shadow.h"
#include "render/shadowbuffer.h"
#include "render/xbrendlist.h"
#include "pc/pcdraw.h"
#include "pc/pcrendstate.h"
#include "scene_fixture.h"

namespace {

using namespace scene_test;

SCENE* gHookGameScene = nullptr;
SCENE* hookGameScene() { return gHookGameScene; }
// Level objects are opaque here: the one this address names has flag 0x80 in its second word.
int gNoShadowLevelObject = 0;
uint32_t hookFlags2(LEVEL_OBJECT* o) { return o == reinterpret_cast<LEVEL_OBJECT*>(&gNoShadowLevelObject) ? 0x80 : 0; }

// A call recorded into the main list: its operation's thunk and its argument slots.
struct Recorded {
  RL_FN fn;
  std::vector<RL_WORD> args;
};
std::vector<Recorded> recordedSince(const RL_WORD* from) {
  std::vector<Recorded> out;
  for (const RL_WORD* w = from; w < gRenderListPtr;) {
    const uint32_t n = uint32_t(w[1] & 0xFF), inlineSlots = uint32_t((w[1] >> 8) + 7) / 8;
    out.push_back({rl_from_word<RL_FN>(w[0]), std::vector<RL_WORD>(w + 2, w + 2 + n)});
    w += 2 + n + inlineSlots;
  }
  return out;
}
template <auto F>
RL_FN op() {
  return reinterpret_cast<RL_FN>(&rl_op<F>::call);
}
size_t countOf(const std::vector<Recorded>& calls, RL_FN fn) {
  size_t n = 0;
  for (const Recorded& r : calls) n += r.fn == fn;
  return n;
}

class ShadowTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    shadowInit();
    gShadowsSwitch = 1;
    gShadowDetail = 2;
    gFrameTime = 1.0f / 60;
    gHookGameScene = &scene;
    lightSetGameHooks(LIGHT_GAME_HOOKS{hookGameScene, nullptr, nullptr, nullptr, nullptr, nullptr, hookFlags2});
    render_list_reset_set(int32_t(gOtherRenderList));
    gRoomTable = nullptr;
    gRoomCount = 0;
    player = object(&model(chain("player", 1)).model);
    gPlayerSceneObject = player;
    camera.scene = &scene;
    camera.flags = 0;
    camera.shadowFade = 0;
    scene.next = nullptr;
    gSceneList = &scene;
    scene.cameras = &camera;
  }
  void TearDown() override {
    render_list_reset_set(int32_t(gOtherRenderList));
    gPreviewMode = false;
    scene.cameras = nullptr;
    gSceneList = nullptr;
    shadowDestroyAllRoomShadows();
    for (SHADOW* s = scene.shadows; s;) s = shadowDestroy(s);
    lightSetGameHooks(LIGHT_GAME_HOOKS{});
    SceneTest::TearDown();
  }
  SHADOW* projector(int32_t room, float x, float y, float z) {
    SHADOW* s = shadowCreate(&scene, 8, 0, room);
    shadowSetPosition(s, x, y, z);
    return s;
  }
  void place(float x, float z, int16_t room) {
    const xmathVector p{x, 0, z};
    objectSetPosition(player, &p);
    player->room = room;
  }
  // Runs the pass for n frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) shadowCastingPass(&scene, &camera);
  }

  SCENE_OBJECT* player = nullptr;
  CAMERA camera;
};

TEST_F(ShadowTest, ProjectorsStartWithTheirDefaultsAndSettersMarkThemChanged) {
  SHADOW* s = shadowCreate(&scene, 8, 0, 3);
  EXPECT_EQ(gRoomShadowLists[3], s);
  EXPECT_EQ(s->flags, 0x44);
  EXPECT_EQ(s->bufferSize, 512);
  EXPECT_EQ(s->fieldOfView, 90.0f);
  EXPECT_EQ(s->cotangent, 1.0f);
  EXPECT_EQ(s->direction.y, -1.0f);
  EXPECT_EQ(s->shareOwner, s);
  s->flags = SHADOW_ENABLED;
  shadowSetFieldOfView(s, 60);
  EXPECT_NEAR(s->cotangent, 1.0f / std::tan(3.14159265f / 6), 1e-5f);
  EXPECT_TRUE(s->flags & SHADOW_CHANGED);
  shadowSetDirection(s, 0, 0, -3);
  EXPECT_EQ(s->direction.z, -1.0f);
  shadowSetFollowPlayer(s);
  EXPECT_EQ(s->cotangent, 0.3f);
  shadowSetFieldOfView(s, 30);  // ignored in a player mode
  EXPECT_EQ(s->fieldOfView, 60.0f);
  // A room past the lists falls back to the scene's own list.
  SHADOW* t = shadowCreate(&scene, 8, 0, 400);
  EXPECT_EQ(scene.shadows, t);
}

TEST_F(ShadowTest, TheNearestProjectorOfThePlayersRoomIsChosen) {
  SHADOW* a = projector(2, 0, 5, 0);
  SHADOW* b = projector(2, 10, 5, 0);
  projector(3, 1, 5, 0);
  place(8, 0, 2);
  EXPECT_EQ(shadowChooseForCamera(&camera), b);
  place(1, 0, 2);
  EXPECT_EQ(shadowChooseForCamera(&camera), a);
  place(1, 0, -1);  // a player in no room: none
  EXPECT_EQ(shadowChooseForCamera(&camera), nullptr);
  gPlayerSceneObject = nullptr;
  EXPECT_EQ(shadowChooseForCamera(&camera), nullptr);
  // The search light of the camera's scene wins while the current camera stands in no room.
  gPlayerSceneObject = player;
  place(1, 0, 2);
  SHADOW* search = projector(-1, 0, 50, 0);
  gSpotlight = search;
  EXPECT_EQ(shadowChooseForCamera(&camera), search);
  shadowDestroy(search);
  EXPECT_EQ(gSpotlight, nullptr);
  // Another scene chooses from its own list by the camera's position.
  gHookGameScene = nullptr;
  EXPECT_EQ(shadowChooseForCamera(&camera), nullptr);
  SHADOW* own = projector(-1, 0, 3, 0);
  EXPECT_EQ(shadowChooseForCamera(&camera), own);
}

TEST_F(ShadowTest, ChangingRoomsFadesTheOldProjectorOutThenTheNewOneIn) {
  SHADOW* a = projector(2, 0, 5, 0);
  SHADOW* b = projector(3, 20, 5, 0);
  place(0, 0, 2);
  camera.shadow = a;
  camera.shadowFade = 1.0f;
  frames(1);
  EXPECT_EQ(camera.shadowFade, 1.0f);
  EXPECT_TRUE(a->flags & SHADOW_CAST);
  EXPECT_TRUE(a->flags & SHADOW_BUFFER_ALLOCATED);
  place(20, 0, 3);
  frames(11);  // 11/60 s: A still effective, its blend nearly gone
  EXPECT_EQ(camera.shadow, a);
  EXPECT_NEAR(camera.shadowFade, 1.0f - 11.0f / 12.0f, 1e-4f);
  frames(2);  // past 0.2 s: B takes over at blend 0
  EXPECT_EQ(camera.shadow, b);
  EXPECT_EQ(camera.shadowFade, 0.0f);
  frames(6);
  EXPECT_NEAR(camera.shadowFade, 0.5f, 1e-4f);
  frames(12);
  EXPECT_EQ(camera.shadowFade, 1.0f);
}

TEST_F(ShadowTest, ProjectorsAtOnePositionShareAnOwnerAndDoNotFade) {
  gRoomCount = 8;
  SHADOW* a = projector(2, 4, 5, 4);
  SHADOW* b = projector(3, 4, 5, 4);
  SHADOW* c = projector(1, 4, 5, 4);  // in a room searched before the others'
  EXPECT_EQ(a->shareOwner, a);
  EXPECT_EQ(b->shareOwner, a);
  EXPECT_EQ(c->shareOwner, a);
  place(4, 4, 2);
  camera.shadow = a;
  camera.shadowFade = 1.0f;
  place(4, 4, 3);
  frames(3);
  EXPECT_EQ(camera.shadow, a);  // same owner: no hand-over, no fade
  EXPECT_EQ(camera.shadowFade, 1.0f);
  // A projector that moves away owns its buffer again; the others keep theirs.
  shadowSetPosition(c, 9, 5, 4);
  EXPECT_EQ(c->shareOwner, c);
  EXPECT_EQ(a->shareOwner, a);
  EXPECT_EQ(b->shareOwner, a);
  // Destroying the owner gives the other its own buffer again.
  shadowDestroy(a);
  EXPECT_EQ(b->shareOwner, b);
}

TEST_F(ShadowTest, FlaggedCamerasSwitchAtOnceAndTheSwitchTurnsShadowsOff) {
  SHADOW* a = projector(2, 0, 5, 0);
  SHADOW* b = projector(3, 20, 5, 0);
  place(0, 0, 2);
  camera.shadow = a;
  camera.shadowFade = 0.3f;
  camera.flags = 0x20000;
  place(20, 0, 3);
  frames(1);
  EXPECT_EQ(camera.shadow, b);
  EXPECT_EQ(camera.shadowFade, 1.0f);
  // Flag 0x80: no candidate, so the projector fades away.
  camera.flags = CAMERA_NO_SHADOW;
  frames(13);
  EXPECT_EQ(camera.shadow, nullptr);
  camera.flags = 0;
  frames(1);
  EXPECT_EQ(camera.shadow, b);
  gShadowsSwitch = 0;
  frames(1);
  EXPECT_EQ(camera.shadow, nullptr);
  // Below shadow detail 2 the pass does nothing.
  gShadowsSwitch = 1;
  gShadowDetail = 1;
  frames(30);
  EXPECT_EQ(camera.shadow, nullptr);
}

TEST_F(ShadowTest, DestroyingTheEffectiveProjectorHandsTheCameraItsSuccessor) {
  SHADOW* later = projector(2, 0, 5, 0);
  SHADOW* first = projector(2, 9, 5, 0);  // the head of the list
  camera.shadow = first;
  EXPECT_EQ(shadowDestroy(first), later);
  EXPECT_EQ(camera.shadow, later);
  shadowDestroyRoomShadows(2);
  EXPECT_EQ(camera.shadow, nullptr);
  EXPECT_EQ(gRoomShadowLists[2], nullptr);
}

TEST_F(ShadowTest, AFollowPlayerViewLooksAlongItsDirectionFromBehindThePlayer) {
  SHADOW* s = projector(2, 0, 30, 0);
  shadowSetDirection(s, 0, -1, 0);
  shadowSetFollowPlayer(s);
  place(3, 7, 2);
  shadowSetupView(s, &camera);
  // The player's position lies 20 units along the view's axis, on it.
  xmathVector eye{};
  const xmathVector p{3, 0, 7};
  xmathTransformPoint(&camera.shadowView, &p, &eye);
  EXPECT_NEAR(eye.x, 0, 1e-4f);
  EXPECT_NEAR(eye.y, 0, 1e-4f);
  EXPECT_NEAR(eye.z, 20, 1e-4f);
}

// A projector in room 2 at (0, 10, 0) looking down with range 50, and casters in its rooms.
class CasterTest : public ShadowTest {
 protected:
  void SetUp() override {
    ShadowTest::SetUp();
    gRoomCount = 8;
    p = projector(2, 0, 10, 0);
    shadowSetDirection(p, 0, -1, 0);
    shadowSetRange(p, 50);
    place(0, 0, 2);
    camera.shadow = p;
    camera.shadowFade = 1.0f;
    toollib::ModelSpec spec = chain("caster", 1);
    spec.sphereRadius = 1.0f;
    casterModel = &model(spec).model;
    casterModel->shadow = &shadowLod;
  }
  SCENE_OBJECT* caster(float x, float y, float z, int16_t room) {
    SCENE_OBJECT* o = object(casterModel);
    o->flags |= OBJECT_SHADOW;
    const xmathVector at{x, y, z};
    objectSetPosition(o, &at);
    for (int b = 0; b < 2; ++b)
      if (o->boneMatrices[b]) o->boneMatrices[b][0] = o->placement[b];
    o->room = room;
    return o;
  }
  // Runs one pass and returns what it recorded.
  std::vector<Recorded> pass(CAMERA* c = nullptr) {
    RL_WORD* from = gRenderListPtr;
    shadowCastingPass(c ? c->scene : &scene, c ? c : &camera);
    return recordedSince(from);
  }

  SHADOW* p = nullptr;
  MODEL* casterModel = nullptr;
  LOD shadowLod;
};

TEST_F(CasterTest, FollowPlayerProjectorsTestACylinderUpToTheirRange) {
  shadowSetFollowPlayer(p);
  shadowSetupView(p, &camera);  // 20 units behind the player, looking down
  struct Case {
    const char* name;
    WORLD_SPHERE sphere;
    int32_t expect;
    float depth;
  } cases[] = {
      {"at the player", {0, 0, 0, 1}, 1, 20},
      {"beside it within radius and 4", {4.9f, 0, 0, 1}, 1, 20},
      {"beside it past radius and 4", {5.1f, 0, 0, 1}, 0, 20},
      {"above the projector", {0, 25, 0, 1}, 0, -5},
      {"past the range", {0, -40, 0, 1}, 0, 60},
  };
  for (const Case& c : cases) {
    float depth = -1;
    EXPECT_EQ(shadowTestCaster(p, &camera, &c.sphere, nullptr, &depth), c.expect) << c.name;
    EXPECT_NEAR(depth, c.depth, 1e-3f) << c.name;
  }
  // The matrix places the sphere first.
  xmathMatrix m;
  xmathTranslationMatrix(&m, 10, 0, 0);
  const WORLD_SPHERE s{0, 0, 0, 1};
  EXPECT_EQ(shadowTestCaster(p, &camera, &s, &m, nullptr), 0);
}

TEST_F(CasterTest, OtherProjectorsTestTheVolumeOfThePushedView) {
  shadowSetupView(p, &camera);
  const xmathMatrix none{};
  worldPushFrustrumClipMatrices(&camera.shadowView, &none, &none, &none);
  const WORLD_SPHERE below{0, 0, 0, 1}, aside{100, 0, 0, 1}, above{0, 20, 0, 1};
  float depth = 0;
  EXPECT_NE(shadowTestCaster(p, &camera, &below, nullptr, &depth), 0);
  EXPECT_NEAR(depth, 10, 1e-4f);
  EXPECT_EQ(shadowTestCaster(p, &camera, &aside, nullptr, &depth), 0);
  EXPECT_EQ(shadowTestCaster(p, &camera, &above, nullptr, &depth), 0);
  worldPopFrustrumClipMatrices();
}

TEST_F(CasterTest, ThePassRecordsTheCastersBetweenCastingStartAndEnd) {
  caster(0, 0, 0, 2);
  caster(1, 0, 1, 2);
  const auto calls = pass();
  ASSERT_EQ(calls.size(), 3u + 2 * 3);
  EXPECT_EQ(calls.front().fn, op<&xbox_shadow_casting_start>());
  EXPECT_EQ(calls.back().fn, op<&xbox_shadow_casting_end>());
  // The casters draw black at full alpha.
  EXPECT_EQ(calls[1].fn, op<&rend_set_material_colour>());
  const float* black = rl_from_word<const float*>(calls[1].args[0]);
  EXPECT_EQ(std::vector<float>(black, black + 3), (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(black[3], 128.0f / 127.5f);
  for (size_t i = 2; i + 1 < calls.size(); i += 3) {
    EXPECT_EQ(calls[i].fn, op<&rend_set_object_matrices>());
    EXPECT_EQ(rl_from_word<LOD*>(calls[i].args[2]), &shadowLod);  // the shadow level of detail
    EXPECT_EQ(calls[i + 1].fn, op<&rend_set_lights>());
    EXPECT_EQ(calls[i + 1].args, (std::vector<RL_WORD>{0, 1, 0, 0}));
    EXPECT_EQ(calls[i + 2].fn, op<&rend_draw_opaque_lod>());
    EXPECT_EQ(calls[i + 2].args[1], 0xFFFFFFFFu);
  }
  // The clip matrices pushed for the casters are popped again.
  EXPECT_EQ(gFrustrumClipDepth, 0);
  // The recorded shadow camera is the camera's blend and looks down from the projector.
  const auto* sc = rl_from_word<const SHADOW_CAMERA*>(calls.front().args[1]);
  EXPECT_EQ(sc->blend, 1.0f);
  xmathVector eye{};
  const xmathVector origin{0, 0, 0};
  xmathTransformPoint(&sc->view, &origin, &eye);
  EXPECT_NEAR(eye.z, -10, 1e-4f);  // ten units in front, along the view's -z
}

TEST_F(CasterTest, OnlyObjectsThatCastAndStandUnderTheProjectorAreRecorded) {
  SHADOW* sharing = projector(3, 0, 10, 0);  // room 3 shares p's position, so its owner
  ASSERT_EQ(sharing->shareOwner, p->shareOwner);
  struct Case {
    const char* name;
    uint32_t setFlags, clearFlags;
    int16_t room;
    xmathVector at;
    bool noShadowLod, levelObjectLeftOut, gameScene;
    bool cast;
  } cases[] = {
      {"a caster under it", 0, 0, 2, {0, 0, 0}, false, false, true, true},
      {"a receiver", OBJECT_RECEIVES_SHADOWS, 0, 2, {0, 0, 0}, false, false, true, false},
      {"without the shadow flag", 0, OBJECT_SHADOW, 2, {0, 0, 0}, false, false, true, false},
      {"not live", 0, OBJECT_LIVE, 2, {0, 0, 0}, false, false, true, false},
      {"dying", OBJECT_DYING, 0, 2, {0, 0, 0}, false, false, true, false},
      {"dead", OBJECT_DEAD, 0, 2, {0, 0, 0}, false, false, true, false},
      {"a model without a shadow", 0, 0, 2, {0, 0, 0}, true, false, true, false},
      {"a room sharing the projector's owner", 0, 0, 3, {0, 0, 0}, false, false, true, true},
      {"a room without the projector", 0, 0, 4, {0, 0, 0}, false, false, true, false},
      {"in no room", 0, 0, -1, {0, 0, 0}, false, false, true, true},
      {"outside the projector's volume", 0, 0, 2, {100, 0, 0}, false, false, true, false},
      {"in the volume past the range", 0, 0, 2, {0, -100, 0}, false, false, true, false},
      {"its level object left out", 0, 0, 2, {0, 0, 0}, false, true, true, false},
      {"another scene: no volume, room or range test", 0, 0, 4, {0, -100, 0}, false, false, false, true},
  };
  for (const Case& c : cases) {
    gHookGameScene = c.gameScene ? &scene : nullptr;
    SCENE_OBJECT* o = caster(c.at.x, c.at.y, c.at.z, c.room);
    o->flags = (o->flags | c.setFlags) & ~c.clearFlags;
    casterModel->shadow = c.noShadowLod ? nullptr : &shadowLod;
    o->levelObject = c.levelObjectLeftOut ? reinterpret_cast<LEVEL_OBJECT*>(&gNoShadowLevelObject) : nullptr;
    // Outside the game scene the choice finds nothing; p fades but stays effective this pass.
    camera.flags = 0;
    camera.shadowFade = 1.0f;
    SHADOW* kept = camera.shadow = p;
    const std::vector<Recorded> calls = pass();
    ASSERT_EQ(camera.shadow, kept) << c.name;
    EXPECT_EQ(countOf(calls, op<&rend_draw_opaque_lod>()), c.cast ? 1u : 0u) << c.name;
    o->levelObject = nullptr;
    o->flags &= ~(OBJECT_DYING | OBJECT_DEAD);
    objectDestroy(o);
    reap();
    reap();
    render_list_reset_set(int32_t(gOtherRenderList));
  }
  casterModel->shadow = &shadowLod;
}

TEST_F(CasterTest, EachCameraOfAFrameRecordsItsOwnShadowCamera) {
  // A second scene (not the game's) whose own projector stands elsewhere.
  SCENE other;
  CAMERA second;
  second.scene = &other;
  second.flags = 0;
  SHADOW* q = shadowCreate(&other, 8, 0, -1);
  shadowSetPosition(q, 30, 10, 0);
  shadowSetDirection(q, 0, -1, 0);
  second.shadow = q;
  second.shadowFade = 0.5f;
  const auto first = pass();
  const auto next = pass(&second);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(next.empty());
  const auto* a = rl_from_word<const SHADOW_CAMERA*>(first.front().args[1]);
  const auto* b = rl_from_word<const SHADOW_CAMERA*>(next.front().args[1]);
  ASSERT_NE(a, b);
  // Each keeps its own eye and blend after the other was recorded.
  const xmathVector under{0, 0, 0}, underQ{30, 0, 0};
  xmathVector ea{}, eb{};
  xmathTransformPoint(&a->view, &under, &ea);
  xmathTransformPoint(&b->view, &underQ, &eb);
  EXPECT_NEAR(ea.x, 0, 1e-3f);
  EXPECT_NEAR(eb.x, 0, 1e-3f);
  EXPECT_NEAR(ea.z, -10, 1e-3f);
  EXPECT_NEAR(eb.z, -10, 1e-3f);
  EXPECT_EQ(a->blend, 1.0f);
  EXPECT_NEAR(b->blend, 0.5f + 5.0f * gFrameTime, 1e-5f);  // the blend of its own pass
  shadowDestroy(q);
}

TEST_F(CasterTest, ReceiversNeedASeenRoomSharingTheProjectorAndTheVolume) {
  ROOM rooms[5];
  SCENE_OBJECT roomObjects[5];
  ROOM* table[5];
  for (int i = 0; i < 5; ++i) {
    rooms[i].sceneObject = &roomObjects[i];
    roomObjects[i].seenByCameras = 0x1;
    table[i] = &rooms[i];
  }
  roomObjects[1].seenByCameras = 0x2;  // another camera sees room 1
  gRoomTable = table;
  gRoomCount = 5;
  camera.viewBit = 0x1;
  projector(3, 0, 10, 0);  // rooms 1 and 3 share p's owner
  projector(1, 0, 10, 0);
  pass();                  // p has cast: enabled, cast, buffer
  SCENE_OBJECT* o = caster(0, 0, 0, 2);
  o->flags |= OBJECT_RECEIVES_SHADOWS;
  struct Case {
    const char* name;
    int16_t room;
    xmathVector at;
    uint16_t clearProjectorFlags;
    bool switchOff, preview;
    int32_t expect;
  } cases[] = {
      {"under the projector in its room", 2, {0, 0, 0}, 0, false, false, 1},
      {"in a room sharing the owner", 3, {0, 0, 0}, 0, false, false, 1},
      {"in no room", -1, {0, 0, 0}, 0, false, false, 1},
      {"a room without the projector", 4, {0, 0, 0}, 0, false, false, 0},
      {"a room this camera does not see", 1, {0, 0, 0}, 0, false, false, 0},
      {"an unseen room in the previewer", 1, {0, 0, 0}, 0, false, true, 1},
      {"outside the volume", 2, {100, 0, 0}, 0, false, false, 0},
      {"the switch off", 2, {0, 0, 0}, 0, true, false, 0},
      {"a projector that has not cast", 2, {0, 0, 0}, SHADOW_CAST, false, false, 0},
      {"a disabled projector", 2, {0, 0, 0}, SHADOW_ENABLED, false, false, 0},
      {"a projector without its buffer", 2, {0, 0, 0}, SHADOW_BUFFER_ALLOCATED, false, false, 0},
  };
  for (const Case& c : cases) {
    o->room = c.room;
    objectSetPosition(o, &c.at);
    const uint16_t flags = p->flags;
    p->flags &= uint16_t(~c.clearProjectorFlags);
    gShadowsSwitch = c.switchOff ? 0 : 1;
    gPreviewMode = c.preview;
    EXPECT_EQ(shadowReceive(&scene, o, &camera), c.expect) << c.name;
    EXPECT_EQ(gFrustrumClipDepth, 0) << c.name;
    p->flags = flags;
  }
  gShadowsSwitch = 1;
  gPreviewMode = false;
  // No projector, or no model: nothing received.
  MODEL* m = o->model;
  o->model = nullptr;
  o->room = 2;
  EXPECT_EQ(shadowReceive(&scene, o, &camera), 0);
  o->model = m;
  camera.shadow = nullptr;
  EXPECT_EQ(shadowReceive(&scene, o, &camera), 0);
  gRoomTable = nullptr;
  gRoomCount = 0;
}

}  // namespace
