// Debris on the corridor mission of our writers, through the main loop's own passes at 1/60 s:
// objects blown apart into pieces of their material (the debris table filled with writer-made
// models as the level start fills it), the pieces' flight, bounce and rest, falling objects,
// and the delayed-destroy table the game handler runs each frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/handle.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "psys/debris.h"
#include "psys/effects.h"
#include "psys/effects_frame.h"
#include "psys/effectsneeds.h"
#include "psys/gobj.h"
#include "render/object.h"
#include "sound/sndscript.h"
#include "support/fatal.h"

namespace {

SNDSCRIPT_INSTRUCTION gCrash[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                   {30, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};

class Debris : public effects_frame_test::EffectsFrame {
 protected:
  void SetUp() override {
    setUpLevel({"woodshatter", "metalshatter", "quenbyexplo"});
    gobjInit();
    put(hero, 4, 1, 0);
    put(guard, 15, 0, 1);
    view({8, 1.5f, -6}, 1, float(M_PI) / 2, 0);
    play(2);
    // The level start's debris table, from models of the writer: three of wood, two of metal.
    effectsClearDebrisTable();
    for (int i = 0; i < 5; ++i) {
      toollib::ModelSpec spec = toollib::boneChain(i < 3 ? "splinter.mdl" : "plate.mdl", 1);
      spec.sphereCentre[1] = 0.1f;
      spec.sphereRadius = 0.2f;
      pieces.push_back(std::make_unique<toollib::OwnedModel>(spec));
      MODEL* m = &pieces.back()->model;
      m->boundingRadius = 0.2f;
      EFFECTS_DEBRIS_ENTRY& e = gEffectsDebrisTable[i < 3 ? 0 : 9];
      e.models[e.count++] = m;
    }
    toollib::ModelSpec crate = toollib::boneChain("crate.mdl", 1);
    crate.sphereCentre[1] = 0.5f;
    crate.sphereRadius = 0.7f;
    crateModel = std::make_unique<toollib::OwnedModel>(crate);
    crateModel->model.boundingRadius = 0.7f;
  }
  void TearDown() override {
    for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
      if (o->handler == effectsFlyingPieceHandler) objectDestroy(o);
    play(2);
    effectsClearDebrisTable();
    gExplosionSFX = gCrateBlowupSFX = nullptr;
    EffectsFrame::TearDown();
  }
  LEVEL_OBJECT* crate(float x, float z, uint8_t objClass = 1) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = x, at.m[14] = z;
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &crateModel->model, &at, 0, 1, 0);
    EXPECT_NE(o, nullptr);
    if (o) o->objClass = objClass;
    return o;
  }
  std::vector<SCENE_OBJECT*> flyingPieces() const {
    std::vector<SCENE_OBJECT*> out;
    for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
      if (o->handler == effectsFlyingPieceHandler && !(o->flags & (OBJECT_DYING | OBJECT_DEAD))) out.push_back(o);
    return out;
  }
  static uint32_t emitters() { return sndemit_handles ? sndemit_handles->used : 0; }
  std::vector<std::unique_ptr<toollib::OwnedModel>> pieces;
  std::unique_ptr<toollib::OwnedModel> crateModel;
};

TEST_F(Debris, AWoodenObjectShattersIntoEightPiecesAndGoesAMomentLater) {
  gCrateBlowupSFX = gExplosionSFX = gCrash;
  struct Case {
    int32_t explosion;
    std::vector<std::string> systems;
  } cases[] = {{0, {"woodshatter"}}, {1, {"quenbyexplo"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.explosion);
    particlemgr_clear_scene(nullptr);
    LEVEL_OBJECT* o = crate(10, 0);
    ASSERT_NE(o, nullptr);
    const uint32_t sounds = emitters();
    const size_t before = flyingPieces().size();
    effectsExplodeObject(o, nullptr, c.explosion, 1, 0, 0, 0);
    EXPECT_EQ(systems(), c.systems);
    EXPECT_GE(emitters(), sounds + 1) << "the crate's or the explosion's sound";
    const std::vector<SCENE_OBJECT*> made = flyingPieces();
    ASSERT_EQ(made.size() - before, 8u);
    for (SCENE_OBJECT* p : made) {
      const EFFECTS_PIECE* s = effectsPieceOf(p);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->material, 0);
      EXPECT_FLOAT_EQ(s->bounce, 0.5f);
      const float speed = xmathVectorLength(&s->velocity);
      EXPECT_GE(speed, 4.0f);
      EXPECT_LE(speed, 6.0f);
    }
    EXPECT_FALSE(o->linkWord & LOBJ_LINK_DESTROYED);
    play(2);
    EXPECT_TRUE(o->linkWord & LOBJ_LINK_DESTROYED) << "destroyed through the delayed table";
    for (const DELAYED_DESTROY& e : gEffectsDelayedDestroy) EXPECT_EQ(e.object, nullptr);
  }
}

TEST_F(Debris, OfSixPiecesThreeVanishAndThreeStay) {
  gEffectsPiecesMade = 0;
  LEVEL_OBJECT* o = crate(10, 0);
  const size_t before = flyingPieces().size();
  effectsExplodeObject(o, nullptr, 0, 1, 0, 0, 0);
  std::vector<SCENE_OBJECT*> made = flyingPieces();
  ASSERT_EQ(made.size() - before, 8u);
  // Newest first in the scene: the first six made are the last six listed.
  int vanish = 0;
  for (size_t i = made.size() - 6; i < made.size(); ++i) vanish += effectsPieceOf(made[i])->flags & 1;
  EXPECT_EQ(vanish, 3);
}

TEST_F(Debris, WithoutTheDebrisFlagOrOfAnotherClassThereAreNoPieces) {
  struct Case {
    uint8_t objClass;
    int32_t debris;
  } cases[] = {{1, 0}, {7, 1}, {255, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.objClass));
    LEVEL_OBJECT* o = crate(10, 0, c.objClass);
    const size_t before = flyingPieces().size();
    effectsExplodeObject(o, nullptr, 0, c.debris, 0, 0, 0);
    EXPECT_EQ(flyingPieces().size(), before);
    play(2);
  }
  // An object without a model is refused: nothing is made and nothing is queued.
  LEVEL_OBJECT bare;
  const size_t before = flyingPieces().size();
  effectsExplodeObject(&bare, nullptr, 1, 1, 0, 0, 0);
  EXPECT_EQ(flyingPieces().size(), before);
  for (const DELAYED_DESTROY& e : gEffectsDelayedDestroy) EXPECT_NE(e.object, &bare);
}

TEST_F(Debris, MetalPiecesDoNotBounce) {
  struct Case {
    int32_t material;
    float bounce;
  } cases[] = {{0, 0.5f}, {3, 0.5f}, {5, 0.2f}, {8, 0.0f}, {9, 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(effectsDebrisBounce(c.material), c.bounce) << c.material;
  // A metal piece dropped onto the floor stops dead on landing and settles.
  SCENE_OBJECT* o = objectCreate(&scene, gEffectsDebrisTable[9].models[0], nullptr);
  o->room = 1;
  effectsStartFallingObject(o, 9, nullptr, 0);
  EFFECTS_PIECE* p = effectsPieceOf(o);
  ASSERT_NE(p, nullptr);
  p->floor = p->position.y - 0.5f;
  p->velocity = {0, -3, 0};
  for (int i = 0; i < 20 && !p->settled; ++i) play(1);
  ASSERT_TRUE(p->settled);
  EXPECT_LE(p->velocity.y, 0.0f) << "no rebound";
}

TEST_F(Debris, AReboundOfExactlyTwoDoesNotSettle) {
  struct Case {
    float fall;  // vertical speed on landing
    bool settles;
  } cases[] = {{-4.0f, false}, {-3.9f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fall);
    SCENE_OBJECT* o = objectCreate(&scene, gEffectsDebrisTable[0].models[0], nullptr);
    o->room = 1;
    effectsStartFallingObject(o, 0, nullptr, 0);
    EFFECTS_PIECE* p = effectsPieceOf(o);
    ASSERT_NE(p, nullptr);
    // Just above the floor (the model's centre height up), landing in this frame.
    p->floor = 0.0f;
    p->position = {10, 0.1f + 0.01f, 0};
    p->velocity = {0, c.fall, 0};
    play(1);
    EXPECT_EQ(p->settled != 0, c.settles);
    EXPECT_NEAR(p->velocity.y, -0.5f * c.fall - 9.81f * gFrameTime, 1e-4f);
    objectDestroy(o);
  }
}

TEST_F(Debris, AFallFasterThanTwentyStartsAtTwenty) {
  SCENE_OBJECT* o = objectCreate(&scene, gEffectsDebrisTable[0].models[0], nullptr);
  o->room = 1;
  // Last frame 1 m away along (3, 0, 4) / 5: 60 m/s.
  xmathMatrix now, then;
  xmathIdentityMatrix(&now);
  now.m[12] = 10, now.m[13] = 3;
  then = now;
  then.m[12] -= 0.6f, then.m[14] -= 0.8f;
  o->placement[gMatrixBuffer & 1] = now;
  o->placement[gPrevMatrixBuffer & 1] = then;
  effectsStartFallingObject(o, 0, nullptr, 1);
  EFFECTS_PIECE* p = effectsPieceOf(o);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(xmathVectorLength(&p->velocity), 20.0f, 1e-3f);
  EXPECT_NEAR(p->velocity.x / 20.0f, 0.6f, 1e-4f);
  EXPECT_NEAR(p->velocity.z / 20.0f, 0.8f, 1e-4f);
  EXPECT_EQ(p->flags, 2) << "the other settling axis, no vanishing";
  // In a frozen frame it starts still.
  const float saved = gFrameTime;
  gFrameTime = 0.0f;
  SCENE_OBJECT* q = objectCreate(&scene, gEffectsDebrisTable[0].models[0], nullptr);
  q->placement[gMatrixBuffer & 1] = now;
  q->placement[gPrevMatrixBuffer & 1] = then;
  effectsStartFallingObject(q, 0, nullptr, 0);
  gFrameTime = saved;
  ASSERT_NE(effectsPieceOf(q), nullptr);
  EXPECT_EQ(xmathVectorLength(&effectsPieceOf(q)->velocity), 0.0f);
  for (float f : {effectsPieceOf(q)->spin.x, effectsPieceOf(q)->spin.y}) EXPECT_TRUE(std::isfinite(f));
}

TEST_F(Debris, APieceThatStaysComesToRestAsAStillObject) {
  SCENE_OBJECT* o = objectCreate(&scene, gEffectsDebrisTable[0].models[0], nullptr);
  o->room = 1;
  effectsStartFallingObject(o, 0, nullptr, 0);
  EFFECTS_PIECE* p = effectsPieceOf(o);
  ASSERT_NE(p, nullptr);
  p->floor = 0.0f;
  p->position = {10, 1.0f, 0};
  p->velocity = {1, 0, 0};
  p->spin = {3, 1, 2};
  for (int i = 0; i < 600 && o->handler; ++i) play(1);
  EXPECT_EQ(o->handler, nullptr) << "its handler is gone";
  EXPECT_EQ(effectsPieceOf(o), nullptr);
  const xmathMatrix& a = o->placement[0];
  const xmathMatrix& b = o->placement[1];
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a.m[i], b.m[i]);
  objectDestroy(o);
}

// Masonry of the debris table's masonry entry, as the level start fills it.
class Masonry : public Debris {
 protected:
  void SetUp() override {
    withFloors = true;  // the pieces are made only over a floor of the navigation mesh
    Debris::SetUp();
    for (int i = 0; i < 2; ++i) {
      toollib::ModelSpec spec = toollib::boneChain("stone.mdl", 1);
      spec.sphereRadius = 0.2f;
      pieces.push_back(std::make_unique<toollib::OwnedModel>(spec));
      EFFECTS_DEBRIS_ENTRY& e = gEffectsDebrisTable[5];
      e.models[e.count++] = &pieces.back()->model;
    }
  }
  std::vector<const EFFECTS_PIECE*> masonry() const {
    std::vector<const EFFECTS_PIECE*> out;
    for (SCENE_OBJECT* o : flyingPieces())
      if (const EFFECTS_PIECE* p = effectsPieceOf(o); p && p->material == 5) out.push_back(p);
    return out;
  }
};

// Masonry dropped from a ceiling point over the floor: each piece starts beside the point, leaves
// sideways at 2 to 3 m/s after up to 1.5 s and falls to the floor; a point over no floor of the
// navigation mesh drops nothing.
TEST_F(Masonry, CeilingMasonryLeavesSidewaysAndFallsToTheFloor) {
  const xmathVector beyond{14, 5, 40}, over{14, 5, 0};
  effectsDropCeilingDebris(&scene, &beyond, 1, 4);
  EXPECT_TRUE(masonry().empty());
  gCrateBlowupSFX = gCrash;
  const uint32_t sounds = emitters();
  effectsDropCeilingDebris(&scene, &over, 1, 4);
  EXPECT_GE(emitters(), sounds + 1) << "the crate's sound";
  const std::vector<const EFFECTS_PIECE*> made = masonry();
  ASSERT_EQ(made.size(), 4u);
  for (const EFFECTS_PIECE* p : made) {
    EXPECT_NEAR(p->position.y, 5.0f, 1e-4f);
    EXPECT_NEAR(p->floor, 0.0f, 1e-4f) << "five below";
    EXPECT_FLOAT_EQ(p->bounce, 0.2f);
    EXPECT_FLOAT_EQ(p->velocity.y, 0.0f);
    const float sideways = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z);
    EXPECT_GE(sideways, 2.0f);
    EXPECT_LE(sideways, 3.0f);
    EXPECT_GE(p->delay, 0.0f);
    EXPECT_LE(p->delay, 1.5f);
  }
  play(240);
  for (const EFFECTS_PIECE* p : masonry()) EXPECT_LT(p->position.y, 1.0f);
}

// Masonry thrown from a point falls onto the floor height given; over no floor of the navigation
// mesh nothing is made.
TEST_F(Masonry, ThrownMasonryLandsOnTheFloorGiven) {
  const xmathVector over{14, 3, 0}, beyond{14, 3, 40};
  effectsThrowDebris(&scene, &beyond, 1, 4, 0.0f);
  EXPECT_TRUE(masonry().empty());
  effectsThrowDebris(&scene, &over, 1, 4, 0.0f);
  const std::vector<const EFFECTS_PIECE*> made = masonry();
  ASSERT_EQ(made.size(), 4u);
  for (const EFFECTS_PIECE* p : made) {
    EXPECT_LE(p->velocity.z, -3.0f);
    EXPECT_GE(p->velocity.z, -16.0f);
    EXPECT_LE(p->delay, 0.1f);
    EXPECT_FLOAT_EQ(p->floor, 0.0f);
  }
}

// The corridor's rooms with a ceiling 5 up (the rooms' own height) that the line test meets from
// below; with the room models' flag 0x1000 when asked.
class CeilingMasonry : public Masonry {
 protected:
  void SetUp() override {
    ceilingHeight = 5.0f;
    roomModelFlags = noCeilingDebris ? 0x1000u : 0u;
    Masonry::SetUp();
  }
  // Objects in room 1 killed one after another as the level kills them (a plain object explodes
  // with the explosion flag), each followed by the frames that destroy it, until one drops
  // masonry or the tries run out; answers the masonry pieces then in flight. With a pitch, the
  // scene's first camera looks along +x raised by it when each object goes (between frames, as
  // the last camera pass left it).
  size_t killUntilMasonry(int tries, float pitch = -1.0f) {
    for (int i = 0; i < tries && masonry().empty(); ++i) {
      LEVEL_OBJECT* o = crate(14, 0, 255);
      if (!o) return 0;
      if (pitch >= 0.0f) lookUp(pitch);
      levelObjectKill(o, nullptr, nullptr, 50.0f, 13);
      play(2);
    }
    return masonry().size();
  }
  void lookUp(float pitch) {
    ASSERT_NE(scene.cameras, nullptr);
    ASSERT_NE(scene.cameras->object, nullptr);
    const float c = std::cos(pitch), s = std::sin(pitch);
    // Rows: the side axis (0, 0, -1); up and forward turned about it.
    xmathMatrix m{};
    m.m[2] = -1;
    m.m[4] = -s, m.m[5] = c;
    m.m[8] = c, m.m[9] = s;
    m.m[12] = 8, m.m[13] = 1.5f, m.m[15] = 1;
    // The camera pass placed it so this frame (its object too, for the frames after).
    scene.cameras->object->placement[0] = scene.cameras->object->placement[1] = m;
    scene.cameras->placement[0] = scene.cameras->placement[1] = m;
  }
  bool noCeilingDebris = false;
};
class CeilingMasonryNoDebrisRoom : public CeilingMasonry {
 protected:
  void SetUp() override {
    noCeilingDebris = true;
    CeilingMasonry::SetUp();
  }
};

// An object exploded under the ceiling drops masonry from it (the points' line test up meets the
// ceiling 5 up), pieces that fall to the floor; none while the first camera looks steeply up.
TEST_F(CeilingMasonry, AnExplosionDropsMasonryFromTheCeilingToTheFloor) {
  gCrateBlowupSFX = gCrash;
  const size_t made = killUntilMasonry(30);
  ASSERT_GE(made, 2u) << "two to five points, one piece each";
  ASSERT_LE(made, 5u);
  for (const EFFECTS_PIECE* p : masonry()) {
    EXPECT_NEAR(p->position.y, 5.0f, 1e-4f) << "from the ceiling";
    EXPECT_NEAR(p->floor, 0.0f, 1e-4f);
    EXPECT_NEAR(p->position.x, 14.0f, 3.0f + 1e-4f);
    EXPECT_NEAR(p->position.z, 0.0f, 3.0f + 1e-4f);
  }
  play(240);
  for (const EFFECTS_PIECE* p : masonry()) {
    EXPECT_LT(p->position.y, 1.0f) << "on the floor";
    EXPECT_GE(p->position.y, -1e-3f);
  }
}

TEST_F(CeilingMasonry, NoneFallsWhileTheFirstCameraLooksSteeplyUp) {
  struct Case {
    float pitch;
    bool drops;
  } cases[] = {{0.9f, false}, {float(M_PI) / 2 - 0.1f, false}, {0.6f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    EXPECT_EQ(killUntilMasonry(30, c.pitch) > 0, c.drops) << "forward height " << std::sin(c.pitch);
    for (SCENE_OBJECT* o : flyingPieces()) objectDestroy(o);
    play(2);
  }
}

TEST_F(CeilingMasonryNoDebrisRoom, ARoomModelWithFlag0x1000DropsNone) {
  ASSERT_TRUE(gRoomTable[1]->sceneObject->model->flags & 0x1000);
  EXPECT_EQ(killUntilMasonry(30), 0u);
}

// Without a ceiling the line test up meets nothing: no masonry.
TEST_F(Masonry, AnExplosionUnderNoCeilingDropsNone) {
  size_t made = 0;
  for (int i = 0; i < 30 && made == 0; ++i) {
    levelObjectKill(crate(14, 0, 255), nullptr, nullptr, 50.0f, 13);
    play(2);
    made = masonry().size();
  }
  EXPECT_EQ(made, 0u);
}

TEST_F(Debris, TheDelayedDestroyTableKeepsTheShorterDelayAndMakesRoom) {
  std::vector<LEVEL_OBJECT*> objects;
  for (int i = 0; i < 11; ++i) objects.push_back(crate(8 + 0.5f * float(i), 0, 255));
  for (LEVEL_OBJECT* o : objects) ASSERT_NE(o, nullptr);
  effectsDestroyLevelObjectLater(objects[0], 0.5f);
  effectsDestroyLevelObjectLater(objects[0], 2.0f);  // the shorter delay stays
  effectsDestroyLevelObjectLater(objects[1], 0.25f);
  effectsDestroyLevelObjectLater(objects[1], 0.1f);
  for (int i = 2; i < 10; ++i) effectsDestroyLevelObjectLater(objects[size_t(i)], 5.0f);
  effectsDestroyLevelObjectLater(objects[10], 5.0f);  // full: the first goes at once
  EXPECT_TRUE(objects[0]->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_EQ(gEffectsDelayedDestroy[0].object, objects[10]);
  play(3);
  EXPECT_FALSE(objects[1]->linkWord & LOBJ_LINK_DESTROYED);
  play(4);  // past 0.1 s
  EXPECT_TRUE(objects[1]->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_FALSE(objects[2]->linkWord & LOBJ_LINK_DESTROYED);
  // An object destroyed some other way leaves the table.
  levelObjectDestroy(objects[2]);
  play(1);
  for (const DELAYED_DESTROY& e : gEffectsDelayedDestroy) EXPECT_NE(e.object, objects[2]);
  play(300);
  for (const DELAYED_DESTROY& e : gEffectsDelayedDestroy) EXPECT_EQ(e.object, nullptr);
}

}  // namespace
