// The melee hit test: two upright characters on a chain of eight bones side by side, their hit
// channels raised and started through their scene objects' event words as animations raise
// them; each frame runs the test the game runs after the per-frame pass.
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/bonecollide.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/scene_fixture.h"

namespace {

// Each call the melee test makes to the registered hit callback becomes one Hit record, kept in
// call order. The fixture builds two fighters close enough to touch, frame() raises their channels
// and runs the melee test once, and the test bodies then read these records and the fighters' AI
// data.
struct Hit {
  LEVEL_OBJECT* victim;
  LEVEL_OBJECT* attacker;
  int16_t zone;
  uint32_t info;
};
std::vector<Hit> gHits;
// Return value of onHit: true accepts the hit, false refuses it. A refused hit is still recorded.
bool gAccept = true;
int32_t onHit(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, int16_t zone, uint32_t info) {
  gHits.push_back({victim, attacker, zone, info});
  return gAccept ? 1 : 0;
}
// Entry 0 is the empty one, so def.hit = 1 in make() selects onHit. The count given to
// controlStateUseCallbacks must match this table.
const CS_CALLBACK kCallbacks[] = {
    {"none", CS_CB_NONE, {}, {}, {}, {}, {}, {}, {}},
    csHitCallback("onHit", onHit),
};
const CONTROL_STATE kStand = {"stand", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

struct Fighter {
  LEVEL_OBJECT object;
  AI_DATA ai;
  CONTROL_STATE_DEF def{};
  // The scene object points straight at this array, so a test can move a fighter's box by writing
  // here.
  float bounds[8];
};

class MeleeTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    controlStateClearList();
    controlStateUseCallbacks(kCallbacks, 2);
    gHits.clear();
    gAccept = true;
    // Late enough for hits to count; with a count of 4 the melee test reports none.
    gMissionFrameCount = 10;
    body = &model(scene_test::chain("fighter", 8));  // bone ids 0x1 .. 0x80
    COLLISION_DEF def;
    // Each bone carries a capsule of radius 0.2. The fighters stand 0.3 apart, less than 0.2 +
    // 0.2, so bones at equal height overlap.
    for (int i = 0; i < 8; ++i) {
      COLLISION_CAPSULE c;
      c.end = {0, 1, 0};
      c.radius = 0.2f;
      def.capsules.push_back(c);
    }
    collisionDefAttach(&body->model, def);
    t = make(0.0f);
    c = make(0.3f);
    gPlayerLevelObject = &t->object;
  }
  void TearDown() override {
    gPlayerLevelObject = nullptr;
    controlStateUseCallbacks(nullptr, 0);
    controlStateClearList();
    collisionDefDetach(&body->model);
    SceneTest::TearDown();
  }
  Fighter* make(float x) {
    fighters.push_back(std::make_unique<Fighter>());
    Fighter* f = fighters.back().get();
    f->def.boneCollisionMask = 0xFFFFFFFF;
    f->def.hit = 1;
    f->ai.stateDef = &f->def;
    f->ai.currentState = &kStand;
    f->ai.backgroundAnim = 1;
    f->object.ai = &f->ai;
    f->object.objClass = 0;
    SCENE_OBJECT* so = object(&body->model);
    so->levelObject = &f->object;
    // Both matrix buffers are filled, so the pose is valid whichever one gMatrixBuffer selects.
    for (int k = 0; k < 2; ++k) {
      xmathTranslationMatrix(&so->placement[k], x, 0, 0);
      for (int i = 0; i < 8; ++i) xmathTranslationMatrix(&so->boneMatrices[k][i], x, float(i), 0);
    }
    // Minimum x, y, z and a pad, then the maximum likewise. At x = 0 and 0.3 the boxes span
    // -0.3..0.3 and 0..0.6 and so overlap.
    const float b[8] = {x - 0.3f, 0, -0.3f, 0, x + 0.3f, 8, 0.3f, 0};
    std::copy(b, b + 8, f->bounds);
    so->bounds = f->bounds;
    f->object.sceneObject = so;
    gCharacterList[gCharacterCount++] = &f->object;
    return f;
  }
  // One frame: the channels given are raised (and started when they were down last frame).
  void frame(uint32_t tChannels, uint32_t cChannels) {
    for (auto [f, w] : {std::pair{t, tChannels}, std::pair{c, cChannels}}) {
      SCENE_OBJECT* so = f->object.sceneObject;
      // Must be computed before eventWord is replaced. Raising 0x40000 gives 0x40000 on the first
      // frame and 0 while it is held; a frame without it lets it start again.
      so->eventsSet = w & ~so->eventWord;
      so->eventWord = w;
    }
    LEVEL_OBJECT* p = &t->object;
    // Only t is passed in, yet the call also finds c's hits on t.
    controlStateMeleeHitTest(&p);
  }
  int hitsOn(Fighter* victim) {
    int n = 0;
    for (const Hit& h : gHits) n += h.victim == &victim->object;
    return n;
  }
  scene_test::OwnedModel* body = nullptr;
  // Held by pointer because objects, t and c keep Fighter addresses that must survive growth of
  // the vector.
  std::vector<std::unique_ptr<Fighter>> fighters;

 public:
  // Public because the case lambdas reach c through a MeleeTest reference, which protected access
  // would not allow from the derived test class.
  Fighter* t = nullptr;
  Fighter* c = nullptr;
};

TEST_F(MeleeTest, OneHitPerLimbPerActivationAndAgainOnceRaisedAgain) {
  frame(0x40000, 0);  // the tested character's first foot channel: bones 3, 5 and 7
  ASSERT_EQ(hitsOn(c), 1);
  EXPECT_EQ(gHits[0].attacker, &t->object);
  // The slot belongs to the striker and holds the one struck. Its index is the channel's bit less
  // 16: 0x40000 is bit 18, giving 2.
  EXPECT_EQ(t->ai.lastHitBy[2], &c->object);
  EXPECT_EQ(controlStateLimbThatHit(&c->object, &t->object), 0x8u);
  frame(0x40000, 0);
  frame(0x40000, 0);
  EXPECT_EQ(hitsOn(c), 1);
  frame(0, 0);
  EXPECT_EQ(controlStateLimbThatHit(&c->object, &t->object), 0u);  // no longer raised
  frame(0x40000, 0);
  EXPECT_EQ(hitsOn(c), 2);
  EXPECT_EQ(hitsOn(t), 0);
}

TEST_F(MeleeTest, BothWaysInOneFrameOneHitEach) {
  frame(0x40000, 0x80000);
  EXPECT_EQ(hitsOn(c), 1);
  EXPECT_EQ(hitsOn(t), 1);
  EXPECT_EQ(c->ai.lastHitBy[3], &t->object);
  EXPECT_TRUE(t->ai.aiFlags & CS_AI_SIGNAL);
  EXPECT_TRUE(c->ai.aiFlags & CS_AI_SIGNAL);
  EXPECT_EQ(gControlStateFrameSignals, 3u);
  // The frame's signals outlast the hit test until this reset clears them.
  controlStateFrameReset();
  EXPECT_EQ(gControlStateFrameSignals, 0u);
}

TEST_F(MeleeTest, SignalIsSetOnARefusedHit) {
  gAccept = false;
  frame(0x40000, 0);
  // The number of calls is left open; only the accepted case promises a single hit.
  EXPECT_FALSE(gHits.empty());
  EXPECT_TRUE(t->ai.aiFlags & CS_AI_SIGNAL);
  EXPECT_FALSE(c->ai.aiFlags & CS_AI_SIGNAL);
}

TEST_F(MeleeTest, NothingIsTested) {
  struct Case {
    const char* name;
    std::function<void(MeleeTest&)> set;
  } cases[] = {
      {"in the first five frames", [](MeleeTest&) { gMissionFrameCount = 4; }},
      {"with the victim out of collision", [](MeleeTest& m) { m.c->object.flags |= 1u << 13; }},
      {"with the boxes apart", [](MeleeTest& m) { m.c->bounds[0] = 0.31f; }},
      {"with the victim destroyed", [](MeleeTest& m) { m.c->object.linkWord |= 0x100; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The cases alter shared state, so everything they touch is restored first; otherwise an
    // earlier case could be what suppresses the hit. The box case sets a minimum x of 0.31, just
    // past t's maximum of 0.3, while the capsules still overlap.
    gHits.clear();
    gMissionFrameCount = 10;
    c->object.flags = 0;
    c->object.linkWord = 0;
    c->bounds[0] = 0.0f;
    t->ai.lastHitBy[2] = nullptr;
    k.set(*this);
    frame(0x40000, 0);
    // Lowers the channel so that the next case starts it afresh; a channel still held would give
    // no new start and prove nothing.
    frame(0, 0);
    EXPECT_TRUE(gHits.empty());
  }
}

TEST_F(MeleeTest, HitInformationTellsHeightSideAndFront) {
  frame(0x40000, 0);
  ASSERT_EQ(gHits.size(), 1u);
  // Bone 3 struck the victim's lower half (box 0..8), standing still, on the victim's +x side
  // with the victim facing +z: beside it counts as in front.
  const uint32_t info = gHits[0].info;
  // The low three bits carry the height: 0x2 for the lower half here, 0x1 for the upper half
  // below. In the 0xC0 bits, 0x40 is in front and 0x80 behind.
  EXPECT_EQ(info & 0x7, 0x2u) << std::hex << info;
  EXPECT_EQ(info & 0x38, 0x10u);
  EXPECT_EQ(info & 0xC0, 0x40u);
  // Behind: the attacker stands at -z of a victim facing +z.
  SCENE_OBJECT vs, as;
  float vb[8] = {-1, 0, -1, 0, 1, 2, 1, 0};
  vs.bounds = vb;
  xmathTranslationMatrix(&vs.placement[gMatrixBuffer & 1], 0, 0, 0);
  xmathTranslationMatrix(&as.placement[gMatrixBuffer & 1], 0, 0, -1);
  // Height 1.5 lies above the middle, 1, of the 0..2 box, hence 0x1 in the result.
  const xmathVector high{0, 1.5f, 0};
  EXPECT_EQ(controlStateHitInfo(&high, &vs, &as, 0), 0x1u | 0x10u | 0x80u);
}

TEST_F(MeleeTest, ChannelBonesAreTheUnionOfTheChannelsGiven) {
  EXPECT_EQ(controlStateChannelBones(0), 0u);
  EXPECT_EQ(controlStateChannelBones(0x10000 | 0x40), 0x2AA80000u | 0x4000u);
  // Six channel bits give six bone masks with no bone in common. 0xA8 is bones 3, 5 and 7, the set
  // that 0x40000 uses in the hit tests.
  EXPECT_EQ(controlStateChannelBones(0xF00C0), 0x2AA80000u | 0x55500000u | 0xA8u | 0x150u | 0x4000u | 0x1BE01u);
}

}  // namespace
