// The model previewer as the command line's PREVIEW starts it: the start-up pushes it in place of
// the front end, and the main loop's own passes run it on the demo set's preview folder (the
// hero's model and four of his animations, written loose under a scratch base directory), with
// keys pressed through SDL and the pad layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "demoset.h"
#include "frontend/fe_main.h"
#include "frontend/frontend.h"
#include "frontend/previewer.h"
#include "game/game.h"
#include "game/mainloop.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "pc/pcscreenfx.h"
#include "psys/ParticleManager.h"
#include "psys/psysdef.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadow.h"
#include "render/world.h"
#include "render/xbresource.h"
#include "sound/sndbank.h"
#include "support/clock.h"
#include "support/mission_files.h"
#include "support/particle_bundles.h"
#include "support/still_pictures.h"

namespace {

// The model bundle as the stream reader serves it; empty: the file is missing.
std::vector<uint8_t> gModelBytes;
std::string gModelPath;

std::vector<uint8_t> served(const char* name) {
  if (name && gModelPath == name) return gModelBytes;
  return test_support::particleSetBundle(name);
}
uint32_t servedSize(const char* name) { return uint32_t(served(name).size()); }
void servedRead(const char* name, void* destination, bool parse) {
  const std::vector<uint8_t> b = served(name);
  if (!b.empty()) std::memcpy(destination, b.data(), b.size());
  if (parse) allParseChunks();
}
const AllStreamIo kServed = {servedSize, servedRead, test_support::emptyBundleError,
                             test_support::emptyBundleRunning};

// Keys of the pad buttons the previewer reads, by the game's default bindings.
constexpr int kPick0 = 94;        // keypad 6: action, 0x1
constexpr int kPick2 = 92;        // keypad 4: punch, 0x2
constexpr int kPick1 = 96;        // keypad 8: kick, 0x4
constexpr int kPick3 = kSdlScancodeSpace;  // jump, 0x8
constexpr int kHoldTurn = 98;     // keypad 0: crouch, 0x10
constexpr int kMirror = 88;       // keypad enter: senses, 0x20
constexpr int kSecondFour = kSdlScancodeLShift;  // stealth, 0x80
constexpr int kHoldMove = 95;     // keypad 7: claws, 0x10000
constexpr int kStartKey = kSdlScancodeEscape;    // start, 0x8000

// The flag page's texts of a pass, recorded through the inspector's text hook.
struct Text {
  std::string text;
  int32_t x, y;
};
std::vector<Text> gTexts;
void (*gKeptText)(const char*, int32_t, int32_t) = nullptr;
void recordText(const char* text, int32_t x, int32_t y) {
  gTexts.push_back({text, x, y});
  if (gKeptText) gKeptText(text, x, y);
}

uint32_t noVertices(const SCREENFX_VERTEX*, uint32_t) { return 0; }
void noCopy(bool, SCREENFX_CALL, const uint64_t*, uint32_t) {}

std::string readLog() {
  std::ifstream log("d3d.log");
  return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

class Previewer : public testing::Test {
 protected:
  test_support::TestClock clock{1000, 10'000'000};

  void SetUp() override {
    gUseEffectsBuffers = 1;
    gEffectsTarget = &gEffectsBuffer;
    pcscreenfx_set_recorder({noVertices, noCopy});
    mainResetHandlers();
    mainResetOptions();
    pc_reset_window_state();
    gFrameStart = 0;
    worldInit();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    folder_.emplace("previewer");
    std::snprintf(gBaseDir, sizeof gBaseDir, "%s", folder_->dir().string().c_str());
    if (wholeDemoSet()) {
      // The archives, the shaders and the loose folders as the demo set's writer leaves them,
      // read by the program's own asynchronous reader.
      std::string error;
      ASSERT_TRUE(toollib::writeDemoSet(folder_->dir().string(), &error)) << error;
      ::setenv("RAVVIK_REGISTRY", (folder_->dir().string() + "/" + toollib::kDemoRegistryPath).c_str(), 1);
      // A file the set lacks would stop on the disc-error screen: here it ends the test.
      plat_set_disc_error_hook([] { throw std::runtime_error(std::string("disc error: ") + plat_disc_error_file()); });
    } else {
      for (const toollib::DemoBundle& f : toollib::demoPreviewFiles()) {
        if (f.path == "preview\\pre_model.mdl") {
          gModelBytes = f.bytes;
          continue;
        }
        writeLoose(f.path, f.bytes);
      }
      gModelPath = std::string(gBaseDir) + "\\preview\\pre_model.mdl";
      allSetStreamIo(&kServed);
      xpr_set_io(&test_support::kStillPictures);
    }
    // As the program's entry does before the game starts.
    pcfile_open_archives();
    particlemgr_forget_defs();
    std::filesystem::remove("d3d.log");
    host_set_command_line_text("ravvik PREVIEW");
    int32_t argc;
    char** argv;
    mainSplitCommandLine(&argc, &argv);
    mainParseOptions(argc, argv);
    pending::clear();
    mainStartup();
    // The pad layer opens its devices once a process; each test's shutdown released them.
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void TearDown() override {
    for (int k : held_) dinput_test_push_key(k, false);
    while (mainCurrentHandler()) mainPopHandler();
    mainShutdown();
    for (int i = 0; i < 4; ++i) worldReapDestroyed();
    allUnloadBin(PREVIEW_BIN);
    gPreviewShowFlags = gPreviewFlipAnimation = 0;
    particlemgr_forget_defs();
    allSetStreamIo(nullptr);
    xpr_set_io(nullptr);
    mainResetHandlers();
    mainResetOptions();
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    pcscreenfx_use_render_lists();
    pcfile_close_archives();
    if (wholeDemoSet()) {
      plat_set_disc_error_hook(nullptr);
      ::unsetenv("RAVVIK_REGISTRY");
    }
    folder_.reset();
    gModelBytes.clear();
  }

  void writeLoose(const std::string& path, const std::vector<uint8_t>& bytes) const {
    std::string rel = path;
    for (char& c : rel)
      if (c == '\\') c = '/';
    const std::filesystem::path p = folder_->dir() / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  static void pass() { mainRunPass(); }
  static void passes(int n) {
    for (int i = 0; i < n; ++i) pass();
  }
  void down(int key) {
    dinput_test_push_key(key, true);
    held_.push_back(key);
  }
  void up(int key) {
    dinput_test_push_key(key, false);
    for (size_t i = 0; i < held_.size(); ++i)
      if (held_[i] == key) {
        held_.erase(held_.begin() + long(i));
        break;
      }
  }
  // A key down for a pass and up for a pass.
  void press(int key) {
    down(key);
    pass();
    up(key);
    pass();
  }
  // Start, then passes until the new run has its model (or n passes went by).
  void restart(int n = 20) {
    press(kStartKey);
    for (int i = 0; i < n && !gPreviewObject; ++i) pass();
  }
  template <class F>
  static bool until(F done, int n = 400) {
    for (int i = 0; i < n && !done(); ++i) pass();
    return done();
  }
  // The playing instance of an animation index on the preview object, null when none.
  static ANIM_INSTANCE* instanceOf(uint32_t index) {
    return gPreviewObject ? objectFindPlayingAnimationById(gPreviewObject, index) : nullptr;
  }
  static int32_t lightCount(SCENE* s) {
    int32_t n = 0;
    for (LIGHT* l = s ? s->lights : nullptr; l; l = l->next)
      if (!(l->flags & LIGHT_DYING)) ++n;
    return n;
  }

  virtual bool wholeDemoSet() const { return false; }

  std::optional<test_support::MissionFolder> folder_;
  std::vector<int> held_;
};

class PreviewerOnTheDemoSet : public Previewer {
 protected:
  bool wholeDemoSet() const override { return true; }
};

}  // namespace

TEST_F(Previewer, PreviewPushesThePreviewerInPlaceOfTheFrontEndWithoutBanksOrMusic) {
  EXPECT_TRUE(gPreviewMode);
  EXPECT_EQ(mainCurrentHandler(), &gPreviewHandler);
  EXPECT_EQ(mainHandlerDepth(), 1);
  EXPECT_EQ(gFeState.doorScene, nullptr) << "the front end was never entered";
  for (int32_t slot : gResidentBanks) EXPECT_EQ(slot, -1);
  // The model, with its four animation files numbered 0 to 3 in list order (the last file first).
  ASSERT_NE(gPreviewObject, nullptr);
  EXPECT_STREQ(gPreviewObject->model->name, "pre_model");
  EXPECT_EQ(gPreviewObject->model->bin, PREVIEW_BIN);
  const char* const names[4] = {"harek_2150", "harek_8949", "harek_265", "harek_8946"};
  for (uint32_t id = 0; id < 4; ++id) {
    ANIMATION* a = objectFindAnimation(gPreviewObject, id);
    ASSERT_NE(a, nullptr) << id;
    EXPECT_STREQ(a->name, names[id]);
  }
  EXPECT_EQ(objectFindAnimation(gPreviewObject, 4), nullptr);
  EXPECT_EQ(gCameraAnimNumber, 0);
  // The scene is the game scene, its camera the current one, pulled back from the model by twice
  // its radius.
  ASSERT_NE(gPreview.scene, nullptr);
  EXPECT_EQ(gGameScene, gPreview.scene);
  ASSERT_NE(gPreview.camera, nullptr);
  EXPECT_EQ(gCurrentCamera, gPreview.camera);
  EXPECT_TRUE(gPreview.camera->flags & CAMERA_ZOOM_FROM_VIEWPORT);
  for (int i = 0; i < 3; ++i) EXPECT_LT(gPreview.camera->fogCurrent[i], 50.0f);
  const xmathVector centre = modelSphereCentre(gPreviewObject->model);
  const float radius = gPreviewObject->model->boundingRadius > 0 ? gPreviewObject->model->boundingRadius : 1.0f;
  EXPECT_FLOAT_EQ(gPreview.cameraObject->placement[gMatrixBuffer].m[14], centre.z - 2.0f * radius);
  EXPECT_TRUE(gPreviewObject->flags & OBJECT_RECEIVES_SHADOWS);
  EXPECT_FALSE(gPreviewObject->flags & OBJECT_SHADOW);
  // The passes run it and draw; the field of view is 90 once the camera has flown a frame.
  passes(3);
  EXPECT_EQ(mainCurrentHandler(), &gPreviewHandler);
  EXPECT_FLOAT_EQ(cameraGetFieldOfView(gPreview.camera), 90.0f);
  // Closing the window leaves it: the scene, the game scene and the camera go.
  PostMessage(gMainWindow, WM_CLOSE, 0, 0);
  pass();
  EXPECT_EQ(mainCurrentHandler(), nullptr);
  EXPECT_EQ(gPreview.scene, nullptr);
  EXPECT_EQ(gGameScene, nullptr);
  EXPECT_EQ(gPreviewObject, nullptr);
  EXPECT_EQ(gCurrentCamera, nullptr);
}

TEST_F(Previewer, WithoutALinkedWorldModelThePlainLightOrbitsTheModel) {
  SCENE* s = gPreview.scene;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(lightCount(s), 1);
  ASSERT_NE(gPreview.light, nullptr);
  EXPECT_TRUE(gPreview.light->flags & LIGHT_POINT);
  EXPECT_FLOAT_EQ(gPreview.light->modelLight->colour[0], 190.0f);
  EXPECT_FLOAT_EQ(gPreview.light->modelLight->intensity, 1.0f);
  for (float a : s->lightAmbient) EXPECT_FLOAT_EQ(a, 200.0f);
  EXPECT_EQ(gSpotlight, nullptr);
  EXPECT_EQ(gPreview.worldObject, nullptr);
  EXPECT_EQ(gPlayerSceneObject, nullptr);
  // Button 0x20 held turns the light one way, 0x10 the other; its orbit is radius 3, height 0.75.
  struct Case {
    int key;
    int frames;
    float step;
  } cases[] = {{kMirror, 10, 0.01256637f}, {kHoldTurn, 25, -0.01256637f}};
  for (const Case& c : cases) {
    const float before = gPreview.lightAngle;
    down(c.key);
    pass();  // the key reaches the pad on this pass
    const float first = gPreview.lightAngle;
    passes(c.frames);
    up(c.key);
    pass();
    EXPECT_NEAR(gPreview.lightAngle - first, c.step * float(c.frames), 1e-4f) << c.key;
    EXPECT_NEAR(first - before, c.step, 1e-5f) << c.key;
    const float a = gPreview.lightAngle;
    const float* p = gPreview.light->modelLight->position;
    EXPECT_NEAR(p[0], 3.0f * std::sin(a), 1e-4f);
    EXPECT_FLOAT_EQ(p[1], 0.75f);
    EXPECT_NEAR(p[2], 3.0f * std::cos(a), 1e-4f);
  }
}

TEST_F(Previewer, StartReloadsTheEditedFilesAndALinkedWorldModelStandsUnderTheTurningSpotlight) {
  // The edited model carries a linked world model; start reads it anew.
  gModelBytes = toollib::demoPreviewModel(true);
  restart();
  ASSERT_NE(gPreviewObject, nullptr);
  EXPECT_EQ(mainCurrentHandler(), &gPreviewHandler);
  EXPECT_EQ(mainHandlerDepth(), 1);
  ASSERT_NE(gPreview.scene, nullptr);
  EXPECT_FALSE(gPreview.scene->flags & SCENE_DYING);
  EXPECT_EQ(gGameScene, gPreview.scene);
  ASSERT_NE(gPreviewObject->model->linked, nullptr);
  EXPECT_TRUE(gPreviewObject->flags & OBJECT_ENVIRONMENT);
  ASSERT_NE(gPreview.worldObject, nullptr);
  EXPECT_EQ(gPreview.worldObject->model, gPreviewObject->model->linked);
  EXPECT_EQ(gPlayerSceneObject, gPreview.worldObject);
  EXPECT_EQ(gPreview.worldObject->flags & 0x8440u, 0x8440u);
  EXPECT_FALSE(gPreview.worldObject->flags & OBJECT_RECEIVES_SHADOWS);
  ASSERT_NE(gSpotlight, nullptr);
  EXPECT_EQ(gSpotlight->scene, gPreview.scene);
  EXPECT_TRUE(gSpotlight->flags & SHADOW_SEARCH_LIGHT);
  EXPECT_FLOAT_EQ(gSpotlight->fieldOfView, 75.0f);
  EXPECT_FLOAT_EQ(gSpotlight->range, 50.0f);
  EXPECT_EQ(lightCount(gPreview.scene), 1);
  ASSERT_NE(gPreview.spotLight, nullptr);
  EXPECT_TRUE(gPreview.spotLight->flags & LIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(gPreview.spotLight->modelLight->colour[0], 150.0f);
  // Each pass the spotlight's angles grow; it stands two units back along its direction from the
  // world object, and the light points back along it.
  const xmathVector angles = gPreview.spotAngles;
  const xmathVector direction = gSpotlight->direction;
  passes(20);
  EXPECT_NEAR(gPreview.spotAngles.x - angles.x, 20 * 0.005f, 1e-4f);
  EXPECT_NEAR(gPreview.spotAngles.y - angles.y, 20 * 0.009f, 1e-4f);
  EXPECT_NEAR(gPreview.spotAngles.z - angles.z, 20 * 0.007f, 1e-4f);
  const xmathVector d = gSpotlight->direction;
  EXPECT_GT(std::fabs(d.x - direction.x) + std::fabs(d.y - direction.y) + std::fabs(d.z - direction.z), 0.01f);
  const xmathMatrix& w = gPreview.worldObject->placement[gMatrixBuffer];
  EXPECT_NEAR(gSpotlight->position.x, w.m[12] - 2.0f * d.x, 1e-4f);
  EXPECT_NEAR(gSpotlight->position.y, w.m[13] - 2.0f * d.y, 1e-4f);
  EXPECT_NEAR(gSpotlight->position.z, w.m[14] - 2.0f * d.z, 1e-4f);
  const float* towards = gPreview.spotLight->modelLight->direction;
  EXPECT_NEAR(towards[0], -d.x, 1e-4f);
  EXPECT_NEAR(towards[1], -d.y, 1e-4f);
  EXPECT_NEAR(towards[2], -d.z, 1e-4f);
  // And back to the plain model: the spotlight goes with the old scene.
  gModelBytes = toollib::demoPreviewFiles()[0].bytes;
  restart();
  ASSERT_NE(gPreviewObject, nullptr);
  EXPECT_EQ(gPreview.worldObject, nullptr);
  EXPECT_EQ(gSpotlight, nullptr);
  EXPECT_EQ(gPlayerSceneObject, nullptr);
}

TEST_F(Previewer, APickWhileAnotherAnimationPlaysWaitsForItsEnd) {
  ASSERT_NE(gPreviewObject, nullptr);
  press(kPick0);  // 0x1: index 0, the punch (once)
  ANIM_INSTANCE* punch = instanceOf(0);
  ASSERT_NE(punch, nullptr);
  const uint32_t punchId = gPreview.playing;
  // Index 2 (0x2), picked while the punch plays, waits.
  press(kPick2);
  EXPECT_EQ(gPreview.pending, 2);
  EXPECT_EQ(instanceOf(2), nullptr);
  // It starts in the pass the punch is found ended, not before.
  bool startedEarly = false;
  ASSERT_TRUE(until([&] {
    if (instanceOf(2) && objectIsAnimationPlaying(gPreviewObject, punchId) &&
        !(objectGetAnimationFlags(gPreviewObject, punchId) & ANIM_ENDED))
      startedEarly = true;
    return instanceOf(2) != nullptr;
  }));
  EXPECT_FALSE(startedEarly);
  EXPECT_EQ(gPreview.pending, -1);
  EXPECT_FALSE(objectIsAnimationPlaying(gPreviewObject, punchId));
  // Without a playing animation a pick starts at once: stop all (0x20), then index 3 (0x8).
  press(kMirror);
  EXPECT_EQ(gPreview.playing, 0u);
  press(kPick3);
  EXPECT_NE(instanceOf(3), nullptr);
}

TEST_F(Previewer, PicksByButtonsWithTheSecondFourAndMirroring) {
  ASSERT_NE(gPreviewObject, nullptr);
  struct Case {
    std::vector<int> held;  // held through the pick's press
    int pick;
    int32_t index;  // the animation index asked for
    bool mirrored;
    bool flip;      // "Flip Animation"
  } cases[] = {
      {{}, kPick0, 0, false, false},         {{}, kPick1, 1, false, false},
      {{}, kPick2, 2, false, false},         {{}, kPick3, 3, false, false},
      {{kMirror}, kPick1, 1, true, false},   {{}, kPick2, 2, true, true},
      {{kSecondFour}, kPick0, 4, false, false},  // no animation 4: nothing starts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    gPreviewFlipAnimation = c.flip ? 1 : 0;
    // Nothing plays: 0x20 stops every animation.
    press(kMirror);
    ASSERT_EQ(gPreview.playing, 0u);
    for (int k : c.held) down(k);
    pass();
    press(c.pick);
    for (int k : c.held) up(k);
    pass();
    EXPECT_EQ(gPreview.pending, -1);
    if (c.index >= 4) {
      EXPECT_EQ(gPreview.playing, 0u);
      EXPECT_NE(readLog().find("the model has no animation 4"), std::string::npos);
      continue;
    }
    ANIM_INSTANCE* i = instanceOf(uint32_t(c.index));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->id, gPreview.playing);
    EXPECT_EQ((i->flags & ANIM_MIRRORED) != 0, c.mirrored);
    EXPECT_FALSE(i->flags & HOLD_POSE) << "the hero's model is not skinned";
  }
}

TEST_F(Previewer, RootMotionMovesAndTurnsTheModelUnlessHeldAndTheReferenceFrameFollowsInSteps) {
  ASSERT_NE(gPreviewObject, nullptr);
  struct Case {
    int pick;       // index 1 the walk, index 2 the turn on the spot
    int hold;       // held while it plays, 0 none
    bool moves, turns;
  } cases[] = {
      {kPick1, 0, true, false},
      {kPick1, kHoldMove, false, false},
      {kPick2, 0, false, true},
      {kPick2, kHoldTurn, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pick << " " << c.hold);
    press(kMirror);  // stop all
    if (c.hold) down(c.hold);
    press(c.pick);
    const xmathMatrix before = gPreviewObject->placement[gMatrixBuffer];
    passes(10);
    const xmathMatrix after = gPreviewObject->placement[gMatrixBuffer];
    if (c.hold) up(c.hold);
    pass();
    const float moved = std::hypot(after.m[12] - before.m[12], after.m[14] - before.m[14]);
    const float turned = std::fabs(xmathMatrixYaw(&after) - xmathMatrixYaw(&before));
    EXPECT_EQ(moved > 0.01f, c.moves) << moved;
    EXPECT_EQ(turned > 0.01f, c.turns) << turned;
  }
  // The walk carries the model on; the frame's origin follows 4 units at a time, never more
  // than 4 behind along x or z.
  press(kMirror);
  press(kPick1);
  float last = gPreview.reference.m[14];
  bool stepped = false;
  for (int i = 0; i < 400; ++i) {
    pass();
    const float z = gPreview.reference.m[14], at = gPreviewObject->placement[gMatrixBuffer].m[14];
    if (z != last) {
      EXPECT_FLOAT_EQ(std::fabs(z - last), 4.0f);
      stepped = true;
    }
    EXPECT_LE(std::fabs(at - z), 4.0f + 0.5f);
    EXPECT_FLOAT_EQ(gPreview.reference.m[13], 0.0f);
    last = z;
  }
  EXPECT_TRUE(stepped);
}

TEST_F(Previewer, TheFlagPageShowsTheEventFlagsAndAHitEffectSaysSo) {
  ASSERT_NE(gPreviewObject, nullptr);
  gPreviewShowFlags = 1;
  gKeptText = inspectorDrawHooks().debugText;
  INSPECTOR_DRAW_HOOKS hooks = inspectorDrawHooks();
  hooks.debugText = recordText;
  inspectorSetDrawHooks(hooks);
  press(kPick0);  // the punch: a hit effect (bit 0), keypoint 1 and the right arm's hit
  bool hit = false, keypoint = false, arm = false, layout = true;
  const int32_t y0 = ((4096 - 448) / 2 + 26) * 16;
  for (int i = 0; i < 200 && !(hit && keypoint && arm); ++i) {
    gTexts.clear();
    pass();
    std::vector<const Text*> page;
    for (const Text& t : gTexts)
      if (t.x == 28992) page.push_back(&t);
    if (page.size() != 24) {
      layout = false;
      continue;
    }
    for (size_t k = 0; k < page.size(); ++k)
      if (page[k]->y != y0 + 160 * int32_t(k)) layout = false;
    if (page[0]->text != "  Animation flags" || page[1]->text.rfind("  Hit Fx 1        : ", 0) != 0 ||
        page[6]->text.rfind("  Keypoint 1        : ", 0) != 0 || page[12]->text.rfind("  Fall loop         : ", 0) != 0 ||
        page[23]->text.rfind("  Ground contact    : ", 0) != 0)
      layout = false;
    if (page[1]->text == "  Hit Fx 1        : 1") hit = true;
    if (page[6]->text == "  Keypoint 1        : 1") keypoint = true;
    if (page[14]->text == "  Right arm hit     : 1") arm = true;
  }
  hooks.debugText = gKeptText;
  inspectorSetDrawHooks(hooks);
  EXPECT_TRUE(layout);
  EXPECT_TRUE(hit);
  EXPECT_TRUE(keypoint);
  EXPECT_TRUE(arm);
  EXPECT_NE(readLog().find("aouch\n"), std::string::npos);
  // Switched off, the page is gone.
  gPreviewShowFlags = 0;
  hooks.debugText = recordText;
  inspectorSetDrawHooks(hooks);
  gTexts.clear();
  pass();
  hooks.debugText = gKeptText;
  inspectorSetDrawHooks(hooks);
  for (const Text& t : gTexts) EXPECT_NE(t.x, 28992) << t.text;
}

TEST_F(Previewer, AMissingOrDamagedModelIsALoggedRefusalAndStartTriesAgain) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"missing", {}},
      {"damaged", std::vector<uint8_t>(64, 0xEE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gModelBytes = c.bytes;
    std::filesystem::remove("d3d.log");
    restart();
    EXPECT_EQ(gPreviewObject, nullptr);
    EXPECT_EQ(mainCurrentHandler(), &gPreviewHandler);
    // The empty scene stands with its camera, and the passes go on.
    ASSERT_NE(gPreview.scene, nullptr);
    EXPECT_NE(gPreview.camera, nullptr);
    EXPECT_EQ(lightCount(gPreview.scene), 0);
    passes(3);
    EXPECT_NE(readLog().find("No preview model loaded!"), std::string::npos);
    // The file back, start finds it.
    gModelBytes = toollib::demoPreviewFiles()[0].bytes;
    restart();
    ASSERT_NE(gPreviewObject, nullptr);
    EXPECT_NE(objectFindAnimation(gPreviewObject, 3), nullptr);
  }
}

// The command line's PREVIEW on the demo set as written: the hero's model and his four
// animations come from the preview folder; a pick plays and start reloads.
TEST_F(PreviewerOnTheDemoSet, PreviewRunsOnTheDemoSet) {
  EXPECT_EQ(mainCurrentHandler(), &gPreviewHandler);
  ASSERT_NE(gPreviewObject, nullptr);
  EXPECT_STREQ(gPreviewObject->model->name, "pre_model");
  for (uint32_t id = 0; id < 4; ++id) EXPECT_NE(objectFindAnimation(gPreviewObject, id), nullptr) << id;
  passes(3);
  press(kPick3);  // the idle loop
  EXPECT_NE(instanceOf(3), nullptr);
  restart();
  ASSERT_NE(gPreviewObject, nullptr);
  EXPECT_EQ(instanceOf(3), nullptr) << "a new run starts without an animation";
  EXPECT_NE(objectFindAnimation(gPreviewObject, 3), nullptr);
}
