// Inverse kinematics on bone chains, and the joint limits of body parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "render/Print.h"
#include "render/dof.h"
#include "render/ik.h"
#include "scene_fixture.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {

using namespace scene_test;

class IkTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    saved[0] = gIkNoDofRestrictions, saved[1] = gIkPretend, saved[2] = gIkUseTestEulers, saved[3] = gIkDealWithRelatives;
    gIkUseTestEulers = 0;
    gIkPretend = 0;
    gIkNoDofRestrictions = 1;
    gIkDealWithRelatives = 0;
    arm = &model(chain("arm", 7));
    o = object(&arm->model);
    poseBoth();
    custom = objectFindAnimationInstance(o, objectStartCustomAnimation(o, nullptr, 0, 0));
  }
  void TearDown() override {
    gIkNoDofRestrictions = saved[0];
    gIkPretend = saved[1];
    gIkUseTestEulers = saved[2];
    gIkDealWithRelatives = saved[3];
    SceneTest::TearDown();
  }
  void poseBoth() {
    for (int i = 0; i < 2; ++i) {
      o->poseDirty[gPrevMatrixBuffer] = 1;
      objectCalculateBoneMatrices(o);
      flip();
    }
  }
  bool anyWritten() const {
    for (uint32_t b = 0; b < 7; ++b)
      if (custom->custom->bones[b].flags) return true;
    return false;
  }
  static xmathVector at(int k) { return {gIkChain[k].position[0], gIkChain[k].position[1], gIkChain[k].position[2]}; }
  uint32_t saved[4];
  OwnedModel* arm = nullptr;
  SCENE_OBJECT* o = nullptr;
  ANIM_INSTANCE* custom = nullptr;
};

TEST_F(IkTest, AThreeBoneChainReachesATargetOneJointCanReach) {
  // Bones 1, 2, 3 one unit apart up Y from the base at bone 0; the target is two units from
  // bone 1 and within the chain's length of the base.
  const xmathVector target{std::sqrt(3.0f), 0, 0};
  EXPECT_NEAR(ikChainLength(o, 1, 3), 2.0f, 1e-6);
  EXPECT_EQ(ikSolveChain(o, &target, custom, 1, 3), 1);
  EXPECT_NEAR(at(3).x, target.x, 0.03f);
  EXPECT_NEAR(at(3).y, target.y, 0.03f);
  EXPECT_TRUE(custom->custom->bones[1].flags & 0x1);
  EXPECT_TRUE(custom->custom->bones[2].flags & 0x1);
  EXPECT_FALSE(custom->custom->bones[3].flags & 0x1);  // the end bone is not written
  // Written as local rotations, the pose puts the end bone on the target.
  gIkDealWithRelatives = 1;
  custom->custom->bones[1].flags = custom->custom->bones[2].flags = 0;
  EXPECT_EQ(ikSolveChain(o, &target, custom, 1, 3), 1);
  o->poseDirty[gPrevMatrixBuffer] = 1;
  objectCalculateBoneMatrices(o);
  const xmathMatrix& end = o->boneMatrices[gPrevMatrixBuffer][3];
  EXPECT_NEAR(end.m[12], target.x, 0.03f);
  EXPECT_NEAR(end.m[13], target.y, 0.03f);
}

TEST_F(IkTest, ATargetTwoStepsCannotReachFailsAndWritesNothing) {
  const xmathVector target{0, 1, 1.5f};
  EXPECT_EQ(ikSolveChain(o, &target, custom, 1, 3), 0);
  EXPECT_FALSE(anyWritten());
  // Pretending writes it back and answers 1.
  gIkPretend = 1;
  EXPECT_EQ(ikSolveChain(o, &target, custom, 1, 3), 1);
  EXPECT_TRUE(anyWritten());
}

TEST_F(IkTest, AnEffectorAlreadyThereEndsAtOnce) {
  // From the object's root the chain is three units long; its end is on the target.
  const xmathVector target{0, 3, 0};
  EXPECT_EQ(ikSolveChain(o, &target, custom, 0, 3), 1);
  EXPECT_TRUE(custom->custom->bones[0].flags & 0x1);
  EXPECT_NEAR(at(4).y, 3, 1e-5);
}

TEST_F(IkTest, AFarTargetIsPulledOntoTheChainsSphere) {
  gIkPretend = 1;
  const xmathVector far{0, 0, 10};
  ikSolveChain(o, &far, custom, 1, 3);
  // The first joint turned the effector towards (0, 0, 2), not towards (0, 0, 10).
  const xmathVector d{at(3).x - at(1).x, at(3).y - at(1).y, at(3).z - at(1).z};
  EXPECT_NEAR(d.y / d.z, -1.0f / 2.0f, 1e-3);
}

TEST_F(IkTest, ChainLengthsAreChecked) {
  const xmathVector target{1, 1, 1};
  gIkPretend = 1;
  EXPECT_EQ(ikSolveChain(o, &target, custom, 2, 6), 1);  // five bones
  EXPECT_FATAL(ikSolveChain(o, &target, custom, 1, 6), "IK chain is too long");
  // Shorter than the sweep needs: refused, nothing written.
  for (uint32_t b = 0; b < 7; ++b) custom->custom->bones[b].flags = 0;
  EXPECT_EQ(ikSolveChain(o, &target, custom, 5, 6), 0);
  EXPECT_EQ(ikSolveChain(o, &target, custom, 6, 6), 0);
  EXPECT_FALSE(anyWritten());
  EXPECT_NE(std::string(gDebugText).find("shorter than the solver needs"), std::string::npos);
  custom->custom->bones[4].parent = -1;  // a broken chain
  EXPECT_FATAL(ikSolveChain(o, &target, custom, 2, 6), "Bone -1 is in the IK chain");
}

TEST_F(IkTest, JointLimitsHoldOrdinaryJointsToTheirSwingYRange) {
  gIkNoDofRestrictions = 0;
  // Swing y into [0, 2.4783676] and no twist; swing x has a range of zero width, which the
  // shared clamp leaves alone.
  struct Case {
    xmathVector swingTwist, want;
  } cases[] = {
      {{0, 2.6f, 0}, {0, 2.4783676f, 0}},
      {{0, -0.4f, 0}, {0, 0, 0}},
      {{0, 0.5f, 0.2f}, {0, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    IK_CHAIN_ENTRY e[2];
    e[1].bone = 5;
    xmathSwingTwistToQuaternion(&c.swingTwist, &e[1].local);
    ikApplyJointLimits(o, &e[1], 5);
    xmathQuaternion want;
    xmathSwingTwistToQuaternion(&c.want, &want);
    EXPECT_NEAR(e[1].local.x, want.x, 1e-4) << c.swingTwist.y;
    EXPECT_NEAR(e[1].local.y, want.y, 1e-4) << c.swingTwist.y;
    EXPECT_NEAR(e[1].local.z, want.z, 1e-4) << c.swingTwist.y;
    EXPECT_NEAR(e[1].local.w, want.w, 1e-4) << c.swingTwist.y;
  }
  // With the restrictions off nothing changes.
  gIkNoDofRestrictions = 1;
  IK_CHAIN_ENTRY e[2];
  const xmathVector st{0.3f, 0.5f, 0.2f};
  xmathSwingTwistToQuaternion(&st, &e[1].local);
  const xmathQuaternion before = e[1].local;
  ikApplyJointLimits(o, &e[1], 5);
  EXPECT_EQ(std::memcmp(&before, &e[1].local, sizeof before), 0);
}

TEST_F(IkTest, AlignedJointsAreNotTurned) {
  // Pointing straight at the target already: the joint keeps its rotation.
  IK_CHAIN_ENTRY e[3];
  e[1].bone = 1;
  const xmathVector a{0, 1, 0};
  const xmathQuaternion before = e[1].absolute;
  ikRotateJoint(&a, &a, 1.0f, &e[1]);
  EXPECT_NEAR(e[1].absolute.w, before.w, 1e-6);
  ikUpdate();
  pending::clear();
  // Two joints' axes: three debug lines each.
  static int lines;
  lines = 0;
  const INSPECTOR_DRAW_HOOKS kept = inspectorDrawHooks();
  INSPECTOR_DRAW_HOOKS counting{};
  counting.line3d = [](const float*, const float*, uint32_t) { ++lines; };
  inspectorSetDrawHooks(counting);
  ikDrawChain(gIkChain, 3, 0.5f);
  inspectorSetDrawHooks(kept);
  EXPECT_EQ(lines, 6);
  const xmathQuaternion q{0, 0, 0, 1};
  ikShowSwingTwist(&q);
  // Three lines; the last print is the twist line at (20, 60).
  float x = 0, y = 0;
  ASSERT_TRUE(PrintGetCharPosition(0, &x, &y));
  EXPECT_EQ(x, 20.0f);
  EXPECT_EQ(y, 60.0f * float(gPrintState.yMultiplier));
}

TEST_F(IkTest, TestEulersSetTheJointsInsteadOfTurningThem) {
  gIkUseTestEulers = 1;
  gIkPretend = 1;
  const xmathVector target{std::sqrt(3.0f), 0, 0};
  EXPECT_EQ(ikSolveChain(o, &target, custom, 1, 3), 1);
  // Bones other than the ball joint take no turn: the chain stays straight up.
  EXPECT_NEAR(at(3).x, 0, 1e-5);
  EXPECT_NEAR(at(3).y, 3, 1e-5);
  EXPECT_NEAR(custom->custom->bones[1].rotation.w, 1, 1e-5);
}

// ---- joint limits ----

class DofTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    std::memcpy(&saved, sDOFArray, sizeof saved);
    savedPage = gDofPage;
    toollib::ModelSpec spec = chain("body", 3);
    spec.bones[1].id = 0;  // the "Unknown" body part
    body = &model(spec);
    o = object(&body->model);
  }
  void TearDown() override {
    std::memcpy(sDOFArray, &saved, sizeof saved);
    gDofPage = savedPage;
    SceneTest::TearDown();
  }
  // Bone 1 turned by the swing and twist from bone 0, in both copies.
  void poseBone1(const xmathVector& st) {
    xmathQuaternion q;
    xmathSwingTwistToQuaternion(&st, &q);
    const xmathVector t{0, 1, 0};
    for (int c = 0; c < 2; ++c) xmathQuaternionToMatrix(&q, &t, &o->boneMatrices[c][1]);
  }
  DOF_BODYPART_DETAILS saved[BONEDESCRIPTION_NUMBER_TOTAL];
  DOF_PAGE savedPage;
  OwnedModel* body = nullptr;
  SCENE_OBJECT* o = nullptr;
};

TEST_F(DofTest, LookupsMatchIdAndHeroFlag) {
  ASSERT_NE(dofGetBodyPartDetails(0, 1), nullptr);
  EXPECT_STREQ(dofGetBodyPartDetails(0, 1)->displayName, "Unknown");
  EXPECT_EQ(dofGetBodyPartDetails(0, 0), nullptr);
  EXPECT_EQ(dofGetBodyPartDetails(0x80000, 1), nullptr);
  EXPECT_EQ(dofGetBodyPartDetailsForBone(o, 1, 1), &sDOFArray[0]);
}

TEST_F(DofTest, TheDumpPrintsTheTableAsSource) {
  const std::string head = "\tMAKE_DOF_BODYPART_DETAILS(BONEDESCRIPTION_UNKNOWN, BONEDESCRIPTION_UNKNOWN, TRUE, \"Unknown\", ";
  const std::string line = dofFormatRecord(&sDOFArray[0]);
  ASSERT_EQ(line.rfind(head, 0), 0u) << line;
  ASSERT_GE(line.size(), 3u);
  EXPECT_EQ(line.substr(line.size() - 3), "),\n");
  // Nine numbers in degrees, each "%0.3ff", the first eight followed by ", ".
  std::vector<float> numbers;
  size_t at = head.size();
  for (int i = 0; i < 9; ++i) {
    const size_t f = line.find('f', at);
    ASSERT_NE(f, std::string::npos);
    numbers.push_back(std::stof(line.substr(at, f - at)));
    at = f + 1 + (i < 8 ? 2 : 0);
  }
  const float degrees[9] = {-52.176f, -12.885f, -70.855f, 58.955f, 60.049f, 72.399f, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(numbers[i], degrees[i], 0.002f) << i;
  // After the reset of all ranges the six limits print as "0.f".
  for (int k = 0; k < 3; ++k) sDOFArray[0].minimum[k] = sDOFArray[0].maximum[k] = dofNoLimit();
  EXPECT_EQ(dofFormatRecord(&sDOFArray[0]).find(head + "0.f, 0.f, 0.f, 0.f, 0.f, 0.f, "), 0u);
  uint32_t bits;
  const float nan = dofNoLimit();
  std::memcpy(&bits, &nan, 4);
  EXPECT_EQ(bits, 0x7FE00000u);
  dofPrintTable();
  EXPECT_STREQ(gDebugText, "};\n");
}

TEST_F(DofTest, WideningNeverShrinksARange) {
  sDOFArray[0].minimum[0] = -0.9f;
  sDOFArray[0].maximum[0] = dofNoLimit();
  poseBone1({0.5f, 0, 0});
  dofExpandRangesFromPose(o);
  EXPECT_NEAR(sDOFArray[0].maximum[0], 0.5f, 1e-5);
  EXPECT_EQ(sDOFArray[0].minimum[0], -0.9f);
  sDOFArray[0].maximum[0] = 0.7f;
  dofExpandRangesFromBone(o, 1);
  EXPECT_EQ(sDOFArray[0].maximum[0], 0.7f);
  poseBone1({-1.0f, 0, 0});
  dofExpandRangesFromBone(o, 1);
  EXPECT_NEAR(sDOFArray[0].minimum[0], -1.0f, 1e-5);
}

TEST_F(DofTest, ClampingTouchesOnlyTheClampedBodyPart) {
  poseBone1({0.9f, 0, 0});
  const xmathMatrix before = o->boneMatrices[gPrevMatrixBuffer][1];
  dofClampPose(o);  // the "Unknown" record is not the clamped one
  EXPECT_EQ(std::memcmp(&before, &o->boneMatrices[gPrevMatrixBuffer][1], sizeof before), 0);
  DOF_BODYPART_DETAILS r = sDOFArray[0];
  r.boneId = 0x80000;
  r.maximum[0] = 0.5f;
  dofClampBone(o, 1, 0, &r);
  xmathQuaternion q;
  xmathMatrixToQuaternion(&o->boneMatrices[gPrevMatrixBuffer][1], &q, nullptr);
  xmathVector st;
  xmathQuaternionToSwingTwist(&q, &st);
  EXPECT_NEAR(st.x, 0.5f, 1e-4);
  EXPECT_NEAR(o->boneMatrices[gPrevMatrixBuffer][1].m[13], 1.0f, 1e-6);  // its translation kept
  // At the maximum already: it stays there.
  dofClampBone(o, 1, 0, &r);
  xmathMatrixToQuaternion(&o->boneMatrices[gPrevMatrixBuffer][1], &q, nullptr);
  xmathQuaternionToSwingTwist(&q, &st);
  EXPECT_NEAR(st.x, 0.5f, 1e-4);
}

TEST_F(DofTest, ThePageRegistersItsItemsAndOrdersLimits) {
  gFrameCount = 1;
  gDofPage = DOF_PAGE{};
  inspectorFreeAll();
  INSPECTOR_MENU* parent = inspectorAddMenu(nullptr, "Inverse Kinematics", "Inverse Kinematics");
  dofRegisterDebugPage(parent);
  INSPECTOR_MENU* page = inspectorFindMenu("DOF Ranges");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parent, parent);
  EXPECT_STREQ(parent->firstItem->name, "Change DOF Ranges");
  EXPECT_EQ(parent->itemCount, 1 + 10);
  EXPECT_EQ(page->itemCount, 1 + 9 + 1 + 7);
  EXPECT_EQ(page->firstItem->type, 0x800Cu | 0x80000000u);  // the flagged body-part selector
  EXPECT_NE(page->firstItem->help, nullptr);
  const INSPECTOR_ITEM* firstValue = page->firstItem->next;
  EXPECT_STREQ(firstValue->name, "Swing Min X");
  EXPECT_EQ(gDofPage.registered, 1u);
  EXPECT_EQ(gDofPage.boundId, -1);  // before the second frame the update does nothing
  // Later: the selected record's limits are put in order and its items bound.
  gFrameCount = 10;
  gDofPage.bodyPart = 0;
  sDOFArray[0].minimum[0] = 1.0f;
  sDOFArray[0].maximum[0] = 0.5f;
  pending::clear();
  dofUpdateDebugPage(0);
  EXPECT_EQ(sDOFArray[0].maximum[0], 1.0f);
  for (const INSPECTOR_ITEM* item = firstValue; item && std::strncmp(item->name, "Reset", 5) != 0; item = item->next)
    EXPECT_NE(item->target, nullptr) << item->name;  // bound to the record's fields
  // The player's cones, and the print toggle.
  gPlayerSceneObject = o;
  static SCENE game;
  const SCENE_GAME_HOOKS saved = sceneGameHooks();
  SCENE_GAME_HOOKS h = saved;
  h.gameScene = [] { return &game; };
  sceneSetGameHooks(h);
  gDofPage.print = 1;
  pending::clear();
  // A cone reaches the Gouraud quad, which the platform does not have: one try per cone.
  static int quads;
  quads = 0;
  const DEBUG_SCENE_HOOKS keptScene = debugSceneHooks();
  DEBUG_SCENE_HOOKS sceneHooks{};
  sceneHooks.gouraudQuad3D = [](const xmathVector*, const uint32_t*) {
    ++quads;
    return false;
  };
  debugSetSceneHooks(sceneHooks);
  dofUpdateDebugPage(1);
  debugSetSceneHooks(keptScene);
  EXPECT_EQ(quads, 1);
  EXPECT_EQ(gDofPage.print, 0u);
  EXPECT_STREQ(gDebugText, "};\n");
  gDofPage.resetAll = 1;
  dofUpdateDebugPage(0);
  EXPECT_TRUE(std::isnan(sDOFArray[0].minimum[2]));
  sceneSetGameHooks(saved);
  inspectorFreeAll();
}

}  // namespace
