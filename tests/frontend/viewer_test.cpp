// The character viewer over the main loop's own frames with the demo set's bundles: row changes
// unload the old bin before the new model loads into the other one, the turn is a fixed step a
// frame, the cape runs for the caped boss of the character table only, and a model that will
// not load is refused while the viewer goes on.
#include "fe_gallery_fixture.h"

#include <cstring>

#include "bosses/bosses.h"
#include "level/levelobj.h"
#include "render/all.h"

namespace {
using fe_test::FeGallery;
using test_support::Names;
using fe_test::extraBundles;

class Viewer : public FeGallery {
 protected:
  void TearDown() override {
    VIEWER_Shutdown();
    FeGallery::TearDown();
  }
  // A frame as the viewer's screens run it: their update calls the viewer's, then the pass.
  static void frame(int32_t ms = 100) {
    VIEWER_Update();
    pass(ms);
  }
  // Frames until the requested row shows its model (at most n); whether it did.
  static bool untilShown(int n = 20) {
    for (int i = 0; i < n; ++i) {
      frame();
      const VIEWER_CHARACTER& r = gViewer.table[gViewer.requested];
      if (r.model && r.object && gViewer.shown == gViewer.requested) return true;
    }
    return false;
  }
  static float angleBetween(const xmathMatrix& a, const xmathMatrix& b) {
    const float dot = a.m[8] * b.m[8] + a.m[9] * b.m[9] + a.m[10] * b.m[10];
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, dot)));
  }
};

TEST_F(Viewer, ANewRowHidesTheOldAndShowsTheNewOnlyAfterItsBinWasUnloadedTheBinsAlternating) {
  VIEWER_Init(80, 0);
  VIEWER_Select(1);
  EXPECT_FALSE(VIEWER_IsReady());
  frame();
  const VIEWER_CHARACTER& first = gViewerCharacters[1];
  ASSERT_NE(first.model, nullptr);
  ASSERT_NE(first.object, nullptr);
  EXPECT_EQ(first.bin, 3);
  EXPECT_EQ(first.model->bin, 3);
  EXPECT_EQ(first.object->model, first.model);
  EXPECT_TRUE(VIEWER_IsReady());
  struct Step {
    int32_t row;
    int32_t bin;
  } steps[] = {{3, 4}, {5, 3}, {0, 4}, {2, 3}};
  int32_t shown = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.row);
    const int32_t oldBin = gViewerCharacters[shown].bin;
    ASSERT_GT(gAllBins[oldBin].count, 0u);
    VIEWER_Select(s.row);
    EXPECT_FALSE(VIEWER_IsReady());
    VIEWER_Update();
    // The old object goes at once; nothing new is shown while its bin's unload is pending.
    EXPECT_EQ(gViewerCharacters[shown].object, nullptr);
    EXPECT_EQ(gViewer.unloading, 1);
    int frames = 0;
    while (gViewer.unloading && frames < 20) {
      EXPECT_EQ(gViewerCharacters[s.row].model, nullptr);
      EXPECT_EQ(gAllBins[s.bin].count, 0u);
      pass();
      ++frames;
      if (gViewer.unloading) VIEWER_Update();
    }
    ASSERT_EQ(gViewer.unloading, 0);
    EXPECT_GE(frames, 1);
    EXPECT_EQ(gAllBins[oldBin].count, 0u);
    EXPECT_EQ(gViewerCharacters[s.row].model, nullptr);
    frame();
    const VIEWER_CHARACTER& r = gViewerCharacters[s.row];
    ASSERT_NE(r.model, nullptr);
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(r.bin, s.bin);
    EXPECT_EQ(r.model->bin, s.bin);
    EXPECT_TRUE(VIEWER_IsReady());
    shown = s.row;
  }
  // The same row again changes nothing.
  SCENE_OBJECT* object = gViewerCharacters[2].object;
  VIEWER_Select(2);
  EXPECT_TRUE(VIEWER_IsReady());
  frame();
  EXPECT_EQ(gViewerCharacters[2].object, object);
  EXPECT_EQ(gViewer.unloading, 0);
}

TEST_F(Viewer, ReopenedAtOnceTheViewerWaitsForTheLastUnloadBeforeItLoads) {
  VIEWER_Init(80, 0);
  VIEWER_Select(1);
  frame();
  ASSERT_EQ(gViewerCharacters[1].bin, 3);
  VIEWER_Shutdown();
  // Opened again in the next frame: the new model goes into bin 3 too, so it waits.
  VIEWER_Init(80, 0);
  VIEWER_Select(4);
  frame();
  EXPECT_EQ(gViewerCharacters[4].model, nullptr);
  ASSERT_TRUE(untilShown());
  const VIEWER_CHARACTER& r = gViewerCharacters[4];
  EXPECT_EQ(r.bin, 3);
  passes(6);
  // Still loaded once every scheduled unload has run.
  EXPECT_GT(gAllBins[3].count, 0u);
  EXPECT_EQ(r.object->model, r.model);
  EXPECT_EQ(r.model->bin, 3);
}

TEST_F(Viewer, ARowPastTheTableShowsTheLastAndIsReadyAtOnceANegativeOneIsTheFirst) {
  VIEWER_Init(80, 1);
  EXPECT_EQ(gViewer.rows, VIEWER_COSTUME_ROWS);
  VIEWER_Select(12);
  EXPECT_EQ(gViewer.requested, 6);
  EXPECT_TRUE(VIEWER_IsReady());
  ASSERT_TRUE(untilShown());
  EXPECT_EQ(gViewer.shown, 6);
  EXPECT_TRUE(VIEWER_IsReady());
  VIEWER_Select(-1);
  EXPECT_EQ(gViewer.requested, 0);
  ASSERT_TRUE(untilShown());
  EXPECT_EQ(gViewer.shown, 0);
}

TEST_F(Viewer, TheModelTurnsAFixedStepAFrameAboutItsOwnCentreWhateverTheFrameTime) {
  VIEWER_Init(80, 0);
  VIEWER_Select(5);
  ASSERT_TRUE(untilShown());
  SCENE_OBJECT* o = gViewerCharacters[5].object;
  const float offset = std::sqrt(gViewer.offset.x * gViewer.offset.x + gViewer.offset.y * gViewer.offset.y +
                                 gViewer.offset.z * gViewer.offset.z);
  for (const int32_t ms : {16, 100, 33, 250, 100}) {
    SCOPED_TRACE(ms);
    const xmathMatrix before = o->placement[gMatrixBuffer];
    frame(ms);
    const xmathMatrix& after = o->placement[gMatrixBuffer];
    EXPECT_NEAR(angleBetween(before, after), VIEWER_TURN, 1e-4f);
    const float t = std::sqrt(after.m[12] * after.m[12] + after.m[13] * after.m[13] + after.m[14] * after.m[14]);
    EXPECT_NEAR(t, offset, 1e-4f);
    EXPECT_NEAR(after.m[13], gViewer.offset.y, 1e-4f);
  }
}

TEST_F(Viewer, TheCapeRunsForTheCapedBossOfTheCharacterTableOnly) {
  struct Case {
    int32_t costumes;
    int32_t row;
    bool cape;
  } cases[] = {{0, 9, false}, {0, 10, true}, {0, 11, false}, {1, 10, false}, {1, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "table " << c.costumes << " row " << c.row);
    VIEWER_Init(80, c.costumes);
    pending::clear();
    VIEWER_Select(c.row);
    ASSERT_TRUE(untilShown());
    std::vector<float> winds;
    for (int i = 0; i < 20; ++i) {
      frame();
      const xmathVector& w = gVorsaadCape.wind;
      winds.push_back(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z));
    }
    // The cape is built of its 50 particles for the caped boss alone.
    EXPECT_EQ(gVorsaadCape.mesh.particleCount, c.cape ? 50u : 0u);
    if (c.cape) {
      ASSERT_NE(gViewer.proxy, nullptr);
      EXPECT_EQ(gVorsaad, gViewer.proxy);
      EXPECT_EQ(gViewer.proxy->sceneObject, gViewerCharacters[10].object);
      EXPECT_EQ(gCurrentCamera, gViewer.camera);
      // Blown back along the model's forward axis, by a wind that varies.
      const xmathVector& w = gVorsaadCape.wind;
      const xmathVector& f = gViewer.forward;
      EXPECT_LE(w.x * f.x + w.y * f.y + w.z * f.z, 1e-6f);
      EXPECT_NEAR(w.y * f.z - w.z * f.y, 0.0f, 1e-4f);
      EXPECT_NEAR(w.x * f.y - w.y * f.x, 0.0f, 1e-4f);
      EXPECT_GT(*std::max_element(winds.begin(), winds.end()) - *std::min_element(winds.begin(), winds.end()), 0.0f);
    }
    pending::clear();
    VIEWER_Shutdown();
    passes(4);
    EXPECT_EQ(gVorsaadCape.mesh.particleCount, 0u) << "freed with the viewer";
    gVorsaadCape.wind = {0, 0, 0};
  }
}

TEST_F(Viewer, AModelThatWillNotLoadIsRefusedTheRowShowsNothingAndTheViewerGoesOn) {
  // A damaged bundle: the first half of a good one.
  std::vector<uint8_t> cut = toollib::demoViewerBundles()[0].bytes;
  cut.resize(cut.size() / 2);
  extraBundles().push_back({"data\\VIEWER_DAMAGED.ALL", cut});
  char saved[sizeof gViewerCharacters[1].file];
  std::memcpy(saved, gViewerCharacters[1].file, sizeof saved);
  for (const char* file : {"VIEWER_DAMAGED.ALL", "VIEWER_NOWHERE.ALL"}) {
    SCOPED_TRACE(file);
    std::snprintf(gViewerCharacters[1].file, sizeof saved, "%s", file);
    VIEWER_Init(80, 0);
    VIEWER_Select(1);
    testing::internal::CaptureStderr();
    frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(std::string("Viewer: Bad model: ") + file), std::string::npos) << log;
    EXPECT_TRUE(VIEWER_IsReady());
    EXPECT_EQ(gViewerCharacters[1].model, nullptr);
    EXPECT_EQ(gViewerCharacters[1].object, nullptr);
    EXPECT_EQ(gAllBins[3].count, 0u);
    frame();
    // Another row loads as ever.
    VIEWER_Select(3);
    ASSERT_TRUE(untilShown());
    EXPECT_NE(gViewerCharacters[3].model, nullptr);
    VIEWER_Shutdown();
    passes(4);
  }
  std::memcpy(gViewerCharacters[1].file, saved, sizeof saved);
}
}  // namespace
