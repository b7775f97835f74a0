// Sound emitters: following objects and points, the range test with suspension and restart,
// the FLAG header's repeat delay, instance limit and exclusivity, the slot limit, and the
// positional sources built on them.
#include <cstring>
#include <map>

#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "script_fixture.h"
#include "sound/sndsense.h"
#include "support/calls.h"

namespace sound_test {
namespace {

// Level objects as the emitters see them through the hooks.
struct FakeObject {
  float position[3] = {0, 0, 0};
  bool has_scene_object = true;
  float range = 40.0f;
  uint32_t emitter = 0;
};
LEVEL_OBJECT* as_object(FakeObject& o) { return reinterpret_cast<LEVEL_OBJECT*>(&o); }
FakeObject& of(LEVEL_OBJECT* o) { return *reinterpret_cast<FakeObject*>(o); }
const SNDEMIT_OBJECT_HOOKS kHooks{
    [](LEVEL_OBJECT* o, bool, float* out) {
      std::memcpy(out, of(o).position, sizeof of(o).position);
      return of(o).has_scene_object;
    },
    [](LEVEL_OBJECT* o) { return of(o).range; }, [](LEVEL_OBJECT* o) { return &of(o).emitter; }};

class Emitters : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    sndemit_set_object_hooks(&kHooks);
  }
  void TearDown() override {
    sndemit_set_object_hooks(nullptr);
    ScriptTest::TearDown();
  }
  bool looped_sounding(uint32_t owner) const {
    for (const SNDSYS_CHANNEL& ch : gSndChannels)
      if ((ch.flags & SNDSYS_IN_USE) && ch.owner == owner && (ch.flags & SNDSYS_LOOPED) &&
          !(ch.flags & CHANNEL_CTRL_STOP))
        return true;
    return false;
  }
  std::vector<SNDSCRIPT_INSTRUCTION> once{ins("PLAY", 0, 1), ins("END!")};
  std::vector<SNDSCRIPT_INSTRUCTION> loop{ins("PLLP", 0, 1), ins("END!")};
};

TEST_F(Emitters, ObjectPlaysAreCulledByDistanceUnlessTheScriptLoops) {
  FakeObject far;
  far.position[0] = 50;  // the camera (none) is at the origin; the default range is 40
  const int32_t before = sndemit_in_use();
  EXPECT_EQ(sndemit_play_object_soundscript(as_object(far), once.data(), 0, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndemit_in_use(), before);
  EXPECT_EQ(far.emitter, 0u);
  // A larger radius argument replaces the object's range.
  EXPECT_NE(sndemit_play_object_soundscript(as_object(far), once.data(), 60, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndemit_from_handle(far.emitter)->radius, 60.0f);
  sndscript_free_all();
  sndemit_free_all();
  far.emitter = 0;
  // The looping script starts anyway; its emitter is out of range until the listener (here:
  // the object) comes within 40, and its loop sounds only then.
  uint32_t h = sndemit_play_object_soundscript(as_object(far), loop.data(), 0, __FILE__, __LINE__);
  ASSERT_NE(h, 0u);
  frame();
  SNDEMITTER* e = sndemit_from_handle(far.emitter);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, SNDEMIT_OBJECT);
  EXPECT_EQ(e->channel_type, 0x14);
  EXPECT_TRUE(e->flags & SNDEMIT_OUT_OF_RANGE);
  frames_for(0.2f);
  EXPECT_FALSE(looped_sounding(h));
  far.position[0] = 30;  // followed every frame
  frame();
  EXPECT_FALSE(e->flags & SNDEMIT_OUT_OF_RANGE);
  EXPECT_FLOAT_EQ(e->position[0], 30.0f);
  EXPECT_TRUE(looped_sounding(h));
  // The channels follow the emitter.
  far.position[0] = 20;
  frame();
  for (const SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && ch.owner == h) {
      EXPECT_FLOAT_EQ(ch.position[0], 20.0f);
    }
  // Walking away stops the loop; coming back starts it again from the beginning.
  far.position[0] = 45;
  frames_for(0.1f);
  EXPECT_FALSE(looped_sounding(h));
  EXPECT_TRUE(sndscript_is_playing(h));
  const size_t asked = requests.size();
  far.position[0] = 10;
  frame();
  EXPECT_TRUE(looped_sounding(h));
  EXPECT_EQ(requests.size(), asked + 1);
  // The object's destruction frees its emitter; its script runs on to its end.
  sndemit_free_object_emitter(as_object(far));
  EXPECT_EQ(far.emitter, 0u);
  frames_for(0.1f);
  EXPECT_FALSE(sndscript_is_playing(h));
}

TEST_F(Emitters, EmittersFollowTheirSourceByType) {
  float point[3] = {1, 0, 0};
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  FakeObject obj;
  obj.position[2] = 5;
  FakeObject bare;
  bare.has_scene_object = false;
  bare.position[0] = 99;
  struct Case {
    const char* what;
    const void* source;
    int32_t type;
    float created[3];
    float moved[3];  // after the source moved by one along x
  } cases[] = {
      {"nothing", point, SNDEMIT_NOTHING, {0, 0, 0}, {0, 0, 0}},
      {"object taken once", &obj, SNDEMIT_OBJECT_ONCE, {0, 0, 5}, {0, 0, 5}},
      {"object followed", &obj, SNDEMIT_OBJECT, {0, 0, 5}, {1, 0, 5}},
      {"object without a scene object", &bare, SNDEMIT_OBJECT, {0, 0, 0}, {0, 0, 0}},
      {"point copied once", point, SNDEMIT_POSITION, {1, 0, 0}, {1, 0, 0}},
      {"point followed", point, SNDEMIT_FOLLOW, {1, 0, 0}, {2, 0, 0}},
      {"matrix taken once", matrix, SNDEMIT_MATRIX, {7, 8, 9}, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    point[0] = 1;
    obj.position[0] = 0;
    matrix[12] = 7;
    uint32_t h = sndemit_create(c.source, c.type, 0x14, 1.0f, 40);
    SNDEMITTER* e = sndemit_from_handle(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::vector<float>(e->position, e->position + 3), std::vector<float>(c.created, c.created + 3));
    sndemit_play_soundscript(h, loop.data(), 1.0f, __FILE__, __LINE__);
    point[0] = 2;
    obj.position[0] = 1;
    matrix[12] = 8;
    frame();
    EXPECT_EQ(std::vector<float>(e->position, e->position + 3), std::vector<float>(c.moved, c.moved + 3));
    sndscript_free_all();
    sndemit_free_all();
  }
  // An emitter given no script is gone at the next update.
  uint32_t empty = sndemit_create(point, SNDEMIT_POSITION, 0x14, 1.0f, 40);
  frame();
  EXPECT_EQ(sndemit_from_handle(empty), nullptr);
}

TEST_F(Emitters, RepeatDelayAndInstanceLimit) {
  // Repeat delay 0 means 6: the script plays again five frames later, on any emitter.
  std::vector<SNDSCRIPT_INSTRUCTION> s = {header(0), ins("PLAY", 0, 1), ins("END!")};
  uint32_t a = make_emitter(40), b = make_emitter(40);
  EXPECT_NE(sndemit_play_soundscript(a, s.data(), 1.0f, __FILE__, __LINE__), 0u);
  for (int i = 1; i < 5; ++i) {
    ++gTotalFrameCount;
    EXPECT_EQ(sndemit_play_soundscript(b, s.data(), 1.0f, __FILE__, __LINE__), 0u) << i;
  }
  ++gTotalFrameCount;
  EXPECT_NE(sndemit_play_soundscript(b, s.data(), 1.0f, __FILE__, __LINE__), 0u);
  // Limit 2 with a repeat delay of 1: a third play is refused until one has ended.
  std::vector<SNDSCRIPT_INSTRUCTION> l = {header(0, 2, 1), ins("PLAY", 0, 1), ins("END!")};
  uint32_t e = make_emitter(40);
  uint32_t first = sndemit_play_soundscript(e, l.data(), 1.0f, __FILE__, __LINE__);
  EXPECT_NE(first, 0u);
  EXPECT_NE(sndemit_play_soundscript(e, l.data(), 1.0f, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndemit_play_soundscript(e, l.data(), 1.0f, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndscript_header_live(l.data()), 2);
  frames_for(0.3f);  // the short samples finish and both instances end
  EXPECT_FALSE(sndscript_is_playing(first));
  EXPECT_EQ(sndscript_header_live(l.data()), 0);
  EXPECT_NE(sndemit_play_soundscript(make_emitter(40), l.data(), 1.0f, __FILE__, __LINE__), 0u);
}

// A limited script's instances are given back however they end: with the level shutdown's
// release and wholesale free of scripts and emitters, and when the object's emitter goes before
// the instance has ended.
TEST_F(Emitters, ALimitedScriptPlaysAgainAfterItsEmittersAreFreed) {
  std::vector<SNDSCRIPT_INSTRUCTION> l = {header(0, 1, 1), ins("PLLP", 0, 1), ins("END!")};
  FakeObject a, b;
  ASSERT_NE(sndemit_play_object_soundscript(as_object(a), l.data(), 0, __FILE__, __LINE__), 0u);
  ++gTotalFrameCount;
  EXPECT_EQ(sndemit_play_object_soundscript(as_object(b), l.data(), 0, __FILE__, __LINE__), 0u);  // the limit
  EXPECT_EQ(sndscript_header_live(l.data()), 1);
  sndemit_release_all_scripts();
  sndscript_free_all();
  sndemit_free_all();
  a.emitter = b.emitter = 0;
  EXPECT_EQ(sndscript_header_live(l.data()), 0);
  // The object goes; its stopped instance ends a frame later, without an emitter.
  ++gTotalFrameCount;
  ASSERT_NE(sndemit_play_object_soundscript(as_object(a), l.data(), 0, __FILE__, __LINE__), 0u);
  frame();
  sndemit_free_object_emitter(as_object(a));
  frames_for(0.1f);
  EXPECT_EQ(sndscript_instances_in_use(), 0);
  EXPECT_EQ(sndscript_header_live(l.data()), 0);
  ++gTotalFrameCount;
  EXPECT_NE(sndemit_play_object_soundscript(as_object(b), l.data(), 0, __FILE__, __LINE__), 0u);
  sndscript_free_all();  // while the script's data is still here
  sndemit_free_all();
}

TEST_F(Emitters, ExclusiveScriptsReplaceEachOtherUnlessProtected) {
  std::vector<SNDSCRIPT_INSTRUCTION> plain = {header(SNDSCRIPT_FLAG_EXCLUSIVE), ins("PLAY", 0, 0), ins("END!")};
  std::vector<SNDSCRIPT_INSTRUCTION> other = {header(SNDSCRIPT_FLAG_EXCLUSIVE), ins("PLAY", 0, 0), ins("END!")};
  std::vector<SNDSCRIPT_INSTRUCTION> guarded = {header(SNDSCRIPT_FLAG_EXCLUSIVE | SNDSCRIPT_FLAG_PROTECTED),
                                                ins("PLAY", 0, 0), ins("END!")};
  uint32_t e = make_emitter(40);
  uint32_t first = sndemit_play_soundscript(e, plain.data(), 1.0f, __FILE__, __LINE__);
  frame();
  EXPECT_TRUE(sndemit_from_handle(e)->flags & SNDEMIT_EXCLUSIVE);
  gTotalFrameCount += 10;
  uint32_t second = sndemit_play_soundscript(e, other.data(), 1.0f, __FILE__, __LINE__);
  ASSERT_NE(second, 0u);
  // The first is cut: its channel stops and it ends without telling the emitter.
  frames_for(0.1f);
  EXPECT_FALSE(sndscript_is_playing(first));
  EXPECT_EQ(sndemit_from_handle(e)->count, 1);
  sndscript_free_all();
  sndemit_free_all();
  e = make_emitter(40);
  uint32_t kept = sndemit_play_soundscript(e, guarded.data(), 1.0f, __FILE__, __LINE__);
  gTotalFrameCount += 10;
  EXPECT_EQ(sndemit_play_soundscript(e, other.data(), 1.0f, __FILE__, __LINE__), 0u);
  frames_for(0.1f);
  EXPECT_TRUE(sndscript_is_playing(kept));
  // A script without a header plays beside it.
  EXPECT_NE(sndemit_play_soundscript(e, once.data(), 1.0f, __FILE__, __LINE__), 0u);
}

TEST_F(Emitters, TheThirteenthScriptIsRefused) {
  uint32_t e = make_emitter(40);
  for (int i = 0; i < 12; ++i) EXPECT_NE(sndemit_play_soundscript(e, loop.data(), 1.0f, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndemit_play_soundscript(e, loop.data(), 1.0f, __FILE__, __LINE__), 0u);
  // A refused limited script keeps no instance of its limit.
  std::vector<SNDSCRIPT_INSTRUCTION> l = {header(0, 2, 1), ins("PLAY", 0, 1), ins("END!")};
  EXPECT_EQ(sndemit_play_soundscript(e, l.data(), 1.0f, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndscript_header_live(l.data()), 0);
  EXPECT_FATAL(sndemit_play_soundscript(0, loop.data(), 1.0f, __FILE__, __LINE__),
               "sndemit_play_soundscript: dodgy emitter_handle");
}

TEST_F(Emitters, PositionAndGlobalPlays) {
  const float near[3] = {0, 0, 30}, far[3] = {0, 0, 50};
  EXPECT_EQ(sndemit_play_position_soundscript(nullptr, once.data(), 0, 3, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndemit_play_position_soundscript(near, nullptr, 0, 3, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndemit_play_position_soundscript(far, once.data(), 0, 3, __FILE__, __LINE__), 0u);
  uint32_t a = sndemit_play_position_soundscript(near, once.data(), 0, 3, __FILE__, __LINE__);
  uint32_t b = sndemit_play_position_soundscript(near, once.data(), 0, 3, __FILE__, __LINE__);
  ASSERT_NE(a, 0u);
  EXPECT_NE(sndscript_from_handle(a)->emitter, sndscript_from_handle(b)->emitter);  // each its own
  EXPECT_EQ(sndemit_from_handle(sndscript_from_handle(a)->emitter)->radius, 40.0f);
  // The global emitter is shared, 2-D, at the given point.
  sndemit_play_global_soundscript(far, once.data(), 0.5f, __FILE__, __LINE__);
  uint32_t g = sndemit_global_handle();
  sndemit_play_global_soundscript(nullptr, once.data(), 0.5f, __FILE__, __LINE__);
  EXPECT_EQ(sndemit_global_handle(), g);
  SNDEMITTER* e = sndemit_from_handle(g);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->channel_type, 2);
  EXPECT_EQ(e->count, 2);
  EXPECT_FLOAT_EQ(e->position[2], 50.0f);
  sndscript_update_all();
  for (const SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && sndscript_from_handle(ch.owner)->emitter == g) {
      EXPECT_EQ(ch.flags & SNDSYS_TYPE_MASK, 2u);
      EXPECT_FLOAT_EQ(ch.volume_factor, 0.5f);
    }
}

// The listener's ears and the emitters' range test are at the current camera: a camera away
// from the origin and turned a quarter round hears a sound at itself and one a unit ahead, and
// refuses one 200 units off and one at the point its view matrix's translation would name.
TEST_F(Emitters, TheCurrentCameraIsWhereTheListenerHears) {
  SCENE* scene = worldCreateScene(nullptr);
  SCENE_OBJECT* holder = objectCreate(scene, nullptr, nullptr);
  CAMERA* camera = cameraCreate(holder);
  // Rows: the x, y and z axes, then the position.
  const xmathMatrix place{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 5, -40, 1}};
  holder->placement[0] = holder->placement[1] = place;
  cameraUpdate(camera, 1.0f / 60.0f);
  CAMERA* const before = gCurrentCamera;
  gCurrentCamera = camera;
  frame();  // the listener moves to the camera
  const float at[3] = {100, 5, -40}, away[3] = {300, 5, -40}, mirrored[3] = {-40, -5, -100};
  EXPECT_EQ(sndemit_play_position_soundscript(away, once.data(), 0, SNDEMIT_POSITION, __FILE__, __LINE__), 0u);
  EXPECT_EQ(sndemit_play_position_soundscript(mirrored, once.data(), 0, SNDEMIT_POSITION, __FILE__, __LINE__), 0u);
  const uint32_t h = sndemit_play_position_soundscript(at, once.data(), 0, SNDEMIT_POSITION, __FILE__, __LINE__);
  ASSERT_NE(h, 0u);
  // One unit along the camera's own z axis (world +x) is one unit ahead in listener space.
  const float ahead[3] = {101, 5, -40};
  const uint32_t k = sndemit_play_position_soundscript(ahead, once.data(), 0, SNDEMIT_POSITION, __FILE__, __LINE__);
  ASSERT_NE(k, 0u);
  frame();
  int heard = 0;
  for (const SNDSYS_CHANNEL& ch : gSndChannels) {
    if (!(ch.flags & SNDSYS_IN_USE)) continue;
    if (ch.owner == h) {
      ++heard;
      EXPECT_NEAR(ch.distance, 0.0f, 1e-3f);
    } else if (ch.owner == k) {
      ++heard;
      EXPECT_NEAR(ch.distance, 1.0f, 1e-3f);
      EXPECT_NEAR(ch.rel_position[2], 1.0f, 1e-3f);
    }
  }
  EXPECT_EQ(heard, 2);
  gCurrentCamera = before;
  sndscript_free_all();
  sndemit_free_all();
  worldDestroyScene(scene);
  worldReapDestroyed();
  worldReapDestroyed();
}

TEST_F(Emitters, ShowSoundEmittersDrawsRangeCircles) {
  make_emitter(40);
  sndemit_play_soundscript(make_emitter(40), loop.data(), 1.0f, __FILE__, __LINE__);
  xbprim_begin_frame(int32_t(gOtherRenderList));
  gShowSoundEmitters = 1;
  sndemit_update_all();
  gShowSoundEmitters = 0;
  EXPECT_EQ(gPrimPools[gOtherRenderList & 1].lineCount, 18u);  // 17 segments and a post
}

// The positional sources: sense sources and the particle-effect sounds.
using Senses = Emitters;

TEST_F(Senses, SwitchingTheViewFadesTheSourcesAndQuickReturnsStartAfresh) {
  std::vector<SNDSCRIPT_INSTRUCTION> hum = {ins("PLLP", 0, 1), ins("END!")};
  const float at[3] = {0, 0, 10};
  EXPECT_FATAL(sndsense_create(hum.data(), nullptr, 20), "No pos");
  EXPECT_FATAL(sndsense_create(nullptr, at, 20), "No sndscript");
  SNDSENSE* s = sndsense_create(hum.data(), at, 20);
  gWorldTime = 10.0f;
  sndsense_start_all();
  uint32_t first = s->instance;
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(sndscript_from_handle(first)->flags & SNDSCRIPT_FADING_IN);
  frames_for(1.2f);
  EXPECT_FLOAT_EQ(sndscript_from_handle(first)->volume, 1.0f);
  sndsense_fade_all();
  frames_for(0.5f);
  // Back on within a second: the fading sound is cut and a new one fades in.
  sndsense_start_all();
  EXPECT_NE(s->instance, first);
  frames_for(0.1f);
  EXPECT_FALSE(sndscript_is_playing(first));
  EXPECT_TRUE(sndscript_is_playing(s->instance));
  // Off for good: the fade-out ends the instance.
  sndsense_fade_all();
  uint32_t second = s->instance;
  frames_for(1.2f);
  EXPECT_FALSE(sndscript_is_playing(second));
  sndsense_destroy(s);
  EXPECT_EQ(sndsense_first(), nullptr);
}

TEST_F(Senses, FireSoundsArePooledAndSpaced) {
  struct Case {
    const char* name;
    float x;
    int32_t fires;
  } cases[] = {
      {"firedrop", 0, 1}, {"FIREDROP", 5, 1}, {"FireDrop", 15, 2}, {"steam_cloud", 30, 2}, {"bigSTEAM", 0, 2},
      {"fireball", 25, 2},
  };
  const int32_t emitters = sndemit_in_use();
  int32_t steams = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float at[3] = {c.x, 0, 0};
    const int32_t before = sndemit_in_use();
    sndsense_particle_sound(c.name, at, nullptr);
    EXPECT_EQ(sndsense_fire_count(), c.fires);
    if (std::strstr(c.name, "steam") || std::strstr(c.name, "STEAM")) {
      ++steams;
      EXPECT_EQ(sndemit_in_use(), before + 1);
    }
  }
  EXPECT_EQ(sndemit_in_use(), emitters + 2 + steams);
  // Without a position nor a scene object nothing is placed.
  sndsense_fire_sound(nullptr, nullptr);
  EXPECT_EQ(sndsense_fire_count(), 2);
  // Ended fire sounds leave the pool.
  sndscript_free_all();
  const float at[3] = {0, 0, 0};
  sndsense_fire_sound(at, nullptr);
  EXPECT_EQ(sndsense_fire_count(), 1);
}

}  // namespace
}  // namespace sound_test
