// Bone collision between characters: the capsule test, bone pairs under masks and the state
// definitions' collidable bones, the contact list's limit, shots through bones, the capsule
// array's load-time checks and the model faults reported at a character's creation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/bonecollide.h"
#include "collision/volume.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/scene_fixture.h"
#include "roommodelwriter.h"

namespace {

xmathMatrix at(float x, float y, float z) {
  xmathMatrix m;
  xmathTranslationMatrix(&m, x, y, z);
  return m;
}
COLLISION_CAPSULE capsule(float x, float y, float z, float r) {
  COLLISION_CAPSULE c;
  c.end = {x, y, z};
  c.radius = r;
  return c;
}

TEST(CapsulesTouch, Table) {
  struct Case {
    const char* name;
    COLLISION_CAPSULE a;
    xmathMatrix ma;
    COLLISION_CAPSULE b;
    xmathMatrix mb;
    bool touch;
  };
  const Case cases[] = {
      {"parallel, overlapping along their length, closer than R", capsule(0, 2, 0, 0.2f), at(0, 0, 0),
       capsule(0, 2, 0, 0.2f), at(0.3f, 0.5f, 0), true},
      {"parallel, exactly R apart", capsule(0, 2, 0, 0.25f), at(0, 0, 0), capsule(0, 2, 0, 0.25f), at(0.5f, 0, 0),
       false},
      {"parallel end to end, a gap beyond R", capsule(0, 1, 0, 0.1f), at(0, 0, 0), capsule(0, 1, 0, 0.1f),
       at(0, 1.3f, 0), false},
      {"crossing", capsule(2, 0, 0, 0.05f), at(-1, 0, 0), capsule(0, 0, 2, 0.05f), at(0, 0.05f, -1), true},
      {"crossing, above by more than R", capsule(2, 0, 0, 0.05f), at(-1, 0, 0), capsule(0, 0, 2, 0.05f),
       at(0, 0.2f, -1), false},
      {"rejected by the box on z", capsule(1, 0, 0, 0.1f), at(0, 0, 0), capsule(1, 0, 0, 0.1f), at(0, 0, 5), false},
      {"a point against a segment", capsule(0, 0, 0, 0.3f), at(0.5f, 1, 0), capsule(0, 2, 0, 0.3f), at(0, 0, 0),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xmathVector pa, pb;
    float s = -1, t = -1;
    EXPECT_EQ(collisionCapsulesTouch(&c.a, &c.ma, &c.b, &c.mb, &pa, &pb, &s, &t), c.touch);
    EXPECT_EQ(collisionCapsulesTouch(&c.b, &c.mb, &c.a, &c.ma, nullptr, nullptr, nullptr, nullptr), c.touch);
    if (c.touch) {
      EXPECT_GE(s, 0.0f);
      EXPECT_LE(s, 1.0f);
      EXPECT_GE(t, 0.0f);
      EXPECT_LE(t, 1.0f);
      const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
      EXPECT_LT(dx * dx + dy * dy + dz * dz, (c.a.radius + c.b.radius) * (c.a.radius + c.b.radius));
    }
  }
}

// Two "characters" on a chain of four bones (ids 1, 2, 4, 8) standing upright, each bone's
// capsule running 1.0 up to the next.
class BoneCollideTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    controlStateClearList();
    body = &model(scene_test::chain("body", 4));
    toollib::CollisionDefSpec spec;
    spec.type = 2;
    for (int i = 0; i < 4; ++i) {
      spec.capsules.push_back(capsule(0, 1, 0, 0.2f));
      spec.boneBoxes.push_back({-1, -1, -1});
      spec.boneBoxes.push_back({1, 1, 1});
      spec.boneEnable.push_back(1);
    }
    COLLISION_DEF def;
    std::string why;
    ASSERT_TRUE(collisionDefParse(toollib::collisionDefBytes(spec).data(), toollib::collisionDefBytes(spec).size(), 4,
                                  &def, &why))
        << why;
    ASSERT_EQ(def.capsules.size(), 4u);
    collisionDefAttach(&body->model, def);
    a = place(0);
    b = place(0.3f);
  }
  void TearDown() override {
    collisionDefDetach(&body->model);
    SceneTest::TearDown();
  }
  SCENE_OBJECT* place(float x) {
    SCENE_OBJECT* o = object(&body->model);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 4; ++i) o->boneMatrices[c][i] = at(x, float(i), 0);
    return o;
  }
  scene_test::OwnedModel* body = nullptr;
  SCENE_OBJECT* a = nullptr;
  SCENE_OBJECT* b = nullptr;
};

TEST_F(BoneCollideTest, MasksPickTheBonesAndRoles) {
  // Bone i of a touches bones i-1, i and i+1 of b (0.3 apart, radii 0.2 each, segments overlapping).
  gBoneContacts.count = 0;
  EXPECT_EQ(collisionBonesTouch(a, b, 0, 0), 0);
  // maskA 0, maskB bone 2 (id 4): every bone of a counts, only b's bone 2; roles 2 and 1.
  gBoneContacts.count = 0;
  const int32_t n = collisionBonesTouch(a, b, 0, 0x4);
  ASSERT_EQ(n, 3);
  for (int32_t i = 0; i < n; ++i) {
    const BONE_CONTACT& c = gBoneContacts.contacts[i];
    EXPECT_EQ(c.boneB, 2);
    EXPECT_EQ(c.roleA, 2);
    EXPECT_EQ(c.roleB, 1);
    EXPECT_EQ(c.sceneA, a);
    EXPECT_EQ(c.sceneB, b);
  }
  // Both masks: every bone of both, roles by the masks.
  gBoneContacts.count = 0;
  ASSERT_EQ(collisionBonesTouch(a, b, 0x1, 0x8), 10);
  int strikesA = 0, strikesB = 0;
  for (int32_t i = 0; i < 10; ++i) {
    strikesA += gBoneContacts.contacts[i].roleA == 1;
    strikesB += gBoneContacts.contacts[i].roleB == 1;
  }
  EXPECT_EQ(strikesA, 2);  // a's bone 0 against b's 0 and 1
  EXPECT_EQ(strikesB, 2);  // b's bone 3 against a's 2 and 3
}

TEST_F(BoneCollideTest, StateDefinitionLimitsTheCollidableBones) {
  LEVEL_OBJECT la;
  AI_DATA ai;
  CONTROL_STATE_DEF def{};
  def.boneCollisionMask = 0x2;  // only bone 1 of a collides at all
  ai.stateDef = &def;
  la.ai = &ai;
  a->levelObject = &la;
  gBoneContacts.count = 0;
  EXPECT_EQ(collisionBonesTouch(a, b, 0, 0xF), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(gBoneContacts.contacts[i].boneA, 1);
  a->levelObject = nullptr;
}

TEST_F(BoneCollideTest, ContactListCountsNineteenAndKeepsTheOverflowInItsSpareSlot) {
  gBoneContacts.count = 0;
  for (int k = 0; k < 3; ++k) collisionBonesTouch(a, b, 0xF, 0xF);  // 30 contacts offered
  EXPECT_EQ(gBoneContacts.count, BONE_CONTACT_MAX);
  EXPECT_EQ(gBoneContacts.contacts[BONE_CONTACT_MAX].sceneA, a);  // the spare slot took the rest
}

TEST_F(BoneCollideTest, ShotThroughTwoBonesAnswersTheOneNearestItsEnd) {
  LEVEL_OBJECT target;
  target.sceneObject = a;
  // A shot along x at height 1.5 passes bone 1 only; one slanting from (2, 3.5) to (-2, 0.5)
  // passes bones 3, 2, 1 and 0 side by side: the end lies nearest bone 0.
  struct Case {
    xmathVector start, end;
    int32_t bone;
  } cases[] = {
      {{2, 1.5f, 0}, {-2, 1.5f, 0}, 1},
      {{0.05f, 3.5f, 0}, {0.05f, 0.5f, 0}, 0},
      {{0.05f, 0.5f, 0}, {0.05f, 3.5f, 0}, 3},
  };
  for (const Case& c : cases) {
    BONE_SEGMENT_HIT hit;
    ASSERT_TRUE(collisionSegmentVsBones(&c.start, &c.end, &target, 0.05f, &hit));
    EXPECT_EQ(hit.bone, c.bone);
    const float len = std::sqrt(hit.direction.x * hit.direction.x + hit.direction.y * hit.direction.y +
                                hit.direction.z * hit.direction.z);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
  }
  const xmathVector s{2, 1.5f, 3}, e{-2, 1.5f, 3};
  int32_t bone = -1;
  EXPECT_FALSE(collisionSegmentVsBones(&s, &e, &target, 0.05f, &bone));
}

TEST_F(BoneCollideTest, ModelFaultsAreReportedAtCreationAndJoinNoTest) {
  scene_test::OwnedModel& bare = model(scene_test::chain("bare", 4));
  SCENE_OBJECT* noDef = object(&bare.model);
  EXPECT_STREQ(collisionBonesModelFault(noDef), "No collision def for this model!");
  COLLISION_DEF plain;
  collisionDefAttach(&bare.model, plain);
  EXPECT_STREQ(collisionBonesModelFault(noDef), "No character collision def for this model!");
  EXPECT_STREQ(collisionBonesModelFault(a), nullptr);
  SCENE_OBJECT empty;
  EXPECT_STREQ(collisionBonesModelFault(&empty), "No model!");
  LEVEL_OBJECT c;
  c.sceneObject = noDef;
  gDebugText[0] = 0;
  EXPECT_FALSE(collisionBonesCheckCharacter(&c));
  EXPECT_NE(std::string(gDebugText).find("No character collision def for this model!"), std::string::npos);
  // A model without capsules takes part in nothing.
  gBoneContacts.count = 0;
  EXPECT_EQ(collisionBonesTouch(a, noDef, 0xF, 0xF), 0);
  collisionDefDetach(&bare.model);
}

TEST(CapsuleArray, LoadChecksItsLength) {
  toollib::CollisionDefSpec spec;
  spec.type = 2;
  for (int i = 0; i < 3; ++i) spec.capsules.push_back(capsule(0, 1, 0, 0.1f));
  const std::vector<uint8_t> bytes = toollib::collisionDefBytes(spec);
  COLLISION_DEF d;
  std::string why;
  EXPECT_TRUE(collisionDefParse(bytes.data(), bytes.size(), 3, &d, &why)) << why;
  EXPECT_FALSE(collisionDefParse(bytes.data(), bytes.size(), 4, &d, &why));
  EXPECT_EQ(why, "capsule array shorter than the bone count");
  // An array running past the body.
  const uint32_t capsulesAt = uint32_t(bytes[68]) | uint32_t(bytes[69]) << 8;
  EXPECT_FALSE(collisionDefParse(bytes.data(), capsulesAt + 3 * COLLISION_CAPSULE_SIZE - 4, 3, &d, &why));
  EXPECT_EQ(why, "capsules outside the body");
  std::vector<uint8_t> nan = bytes;
  const uint32_t at = uint32_t(nan[68]) | uint32_t(nan[69]) << 8 | uint32_t(nan[70]) << 16 | uint32_t(nan[71]) << 24;
  nan[at + 12] = 0xFF, nan[at + 13] = 0xFF, nan[at + 14] = 0xFF, nan[at + 15] = 0xFF;
  EXPECT_FALSE(collisionDefParse(nan.data(), nan.size(), 3, &d, &why));
  EXPECT_EQ(why, "capsule not finite");
}

}  // namespace

#include "heromodel.h"
#include "soldiermodel.h"
namespace {
TEST(CharacterModels, TheGeneratedHeroAndGruntCarryACapsulePerBone) {
  struct Case {
    const char* name;
    toollib::CollisionDefSpec def;
    size_t bones;
  } cases[] = {
      {"hero", toollib::heroCollisionDef(), toollib::heroModelSpec().bones.size()},
      {"grunt", toollib::soldierCollisionDef(), toollib::SOLDIER_BONES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = toollib::collisionDefBytes(c.def);
    COLLISION_DEF d;
    std::string why;
    ASSERT_TRUE(collisionDefParse(bytes.data(), bytes.size(), int32_t(c.bones), &d, &why)) << why;
    ASSERT_EQ(d.capsules.size(), c.bones);
    EXPECT_EQ(d.capsules[0].radius, 0.0f);  // the root takes part in nothing
    for (size_t i = 1; i < c.bones; ++i) EXPECT_GT(d.capsules[i].radius, 0.0f);
  }
  // The hero's attacks raise the channels of the limbs they strike with.
  EXPECT_EQ(toollib::heroAttackChannels(4200), 0x20000u);
  EXPECT_EQ(toollib::heroAttackChannels(5410), 0x80000u);
  EXPECT_EQ(toollib::heroAttackChannels(4710), 0x30000u);
  EXPECT_EQ(toollib::heroAttackChannels(8946), 0u);
}
}  // namespace
