#pragma once
// The world every boss test plays in: the corridor of two floored rooms of the soldiers' tests, a
// mission of our writers loaded as the game's with the hero made from it on the generated hero
// model, and the main loop's own passes with the game handler on the stack, each 1/60 s later on
// the test clock, the HUD hidden unless a test shows it. Every random source is seeded per test; a queue of forced values stands behind
// the control-state machine's draws (CSCOND_RANDOM), each taken by the next draw, and the
// seeded generator answers once it is empty. The trace holds a line per state a watched character
// enters and one per outward call of the bosses (the seam of bosses/bossservices.h, wrapped here
// and forwarded to the game's own services).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "bosses/miscboss.h"
#include "bosses/rat.h"
#include "core/ranrot.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "game/game_frame.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"
#include "pc/pcrendutil.h"
#include "core/platform/vyx/settings.h"
#include "collision/room.h"
#include "level/missionplace.h"
#include "propmodel.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "render/light.h"
#include "support/clock.h"
#include "support/trace_device.h"

namespace boss_world {

using toollib::MissionWriter;

class BossWorld : public game_frame_test::GameFrame {
 protected:
  // The corridor with floors, the random sources from the seed.
  void SetUp() override { setUp(86); }
  void setUp(uint32_t seed) {
    mainResetHandlers();
    gameInstallHooks();
    worldInit();
    collisionInitWitnesses();
    ASSERT_NE(pc_create_window(nullptr), nullptr);
    allSetStreamIo(&test_support::kEmptyBundles);
    xpr_set_io(&test_support::kStillPictures);
    setUpWorld(seed, true);
    makeGuardAndHeroModels();
    rat = std::make_unique<scene_test::OwnedModel>(toollib::ratModelSpec("rat.mdl"));
    for (const toollib::AnimSpec& a : toollib::ratAnimSpecs()) rat->add(a);
    list(&rat->model);
    scene.next = gSceneList;
    if (gSceneList) gSceneList->prev = &scene;
    gSceneList = &scene;
    gGameScene = &scene;
    gAiOrdinalCounter = 0;
    gMissionFrameCount = 1;
    gMission1HintsEnabled = 0;
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
    // The random sources.
    useful_seed_random(seed);
    ranrot_seed(seed);
    effectsSeedRandom(seed);
    forced().clear();
    controlStateSetRandomSource(draw);
    // The seam, traced.
    bossServicesReset();
    sTrace = &trace;
    wrapServices();
    gBossPhase = gBossPhaseCount = gBossVulnerable = 0;
    gHudButtonPromptMask = 0;
    // The frames are the world's: the HUD stays hidden unless a test shows it (showHud).
    gHudVisible = 0;
  }
  static void showHud(bool on) { gHudVisible = on ? 1 : 0; }
  // The back end on the trace device, started as the game's start-up starts it, for a test whose
  // frames draw rings, particle strips or arcs: without it the render lists' dynamic vertex
  // buffers have no room and the first such draw stops the run ("vertex buffer overflow!"). The
  // trace device clears and presents a screen in memory every frame, so only such tests start it;
  // an adapter without shaders (the fixed-function pipeline draws without the shader library),
  // the settings kept in memory. The trace then holds the device calls of the last frame only.
  void startBackEnd() {
    ASSERT_TRUE(test_support::startTraceBackEnd());
    backEnd = true;
  }
  bool backEnd = false;
  // Opt-in, before start(): the hero's model and the rat's are skinned character models with their
  // writers' character collision definitions, so the hero's own melee (the hit channels of his
  // attack animations against the bones of whoever he meets, within their bounds) lands its blows
  // on a character of the rat model whose pose is made (one a camera sees).
  void giveBodies() {
    heroModel->model.flags |= MODEL_FLAG_SKINNED;
    rat->model.flags |= MODEL_FLAG_SKINNED;
    bodies().hero = toollib::collisionDefBytes(toollib::heroCollisionDef());
    bodies().rat = toollib::collisionDefBytes(toollib::ratCollisionDef(0.3f));
    collisionDefRegister(&heroModel->model, bodies().hero.data(), uint32_t(bodies().hero.size()));
    collisionDefRegister(&rat->model, bodies().rat.data(), uint32_t(bodies().rat.size()));
  }
  // The bodies' bytes, kept beside the fixture (its own layout stays as the tests know it).
  struct Bodies {
    std::vector<uint8_t> hero, rat;
  };
  static Bodies& bodies() {
    static Bodies b;
    return b;
  }
  void TearDown() override {
    if (!bodies().hero.empty()) collisionDefDetach(&heroModel->model);
    if (!bodies().rat.empty()) collisionDefDetach(&rat->model);
    bodies() = Bodies{};
    controlStateSetRandomSource(nullptr);
    bossServicesReset();
    sTrace = nullptr;
    // The shots in flight go with the world, as a level's end empties the pool.
    projectileReleaseAll();
    // The watched characters go with the world (a test that sets up again watches its own).
    watched.clear();
    watchedName.clear();
    lastState.clear();
    // The battle's words and the prompts a test's offers raised end with it.
    gBossPhase = gBossPhaseCount = gBossVulnerable = 0;
    gDrulmakFaceToFace = 0;
    gHudButtonPromptMask = 0;
    gStrikeTargetCount = 0;
    gStrikeTargetPrevious = {};
    gHudVisible = 1;
    // A piloted droid goes with the level, as a level's shutdown frees it.
    miscbossRemoteDroidFree();
    // The effect lights a battle left alight, and their lights in the scene.
    fxlight_clear_scene(nullptr);
    auto freeAll = [](LIGHT*& head) {
      while (head) {
        LIGHT* l = head;
        lightDestroy(l);
        lightFree(l);
      }
    };
    freeAll(scene.lights);
    if (gMissionScene) freeAll(gMissionScene->lights);
    for (LIGHT*& head : gRoomLightLists) freeAll(head);
    GameFrame::TearDown();
    if (backEnd) {
      rend_shutdown();
      d3d8host::clear_trace();
      ini_forget();
    }
  }

  // ---- the mission ----
  // The corridor's rooms (corr0 x 0..10, corr1 x 10..20, z -5..5) with the hero (character 0)
  // at x 18; a test adds its characters, routes and scripts.
  static MissionWriter corridor() {
    MissionWriter m;
    m.groups.push_back({"corridor", -1});
    m.rooms.push_back({"corr0", 0});
    m.rooms.push_back({"corr1", 0});
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    const int32_t h = m.addCharacterType("harek", heroType);
    m.addCharacter("hero", h, 18, 0, 0, 1);
    return m;
  }
  // A rat (character type 29) at the point; answers its character index.
  static int32_t addRat(MissionWriter& m, float x, float z, int32_t room = 0) {
    toollib::CharTypeSpec t;
    t.typeIndex = RAT_TYPE;
    const int32_t type = m.addCharacterType("rat", t);
    return m.addCharacter("rat" + std::to_string(m.characters.size()), type, x, 0, z, room);
  }
  // A route of the points (each in the room its x gives); answers its index.
  static int32_t addRoute(MissionWriter& m, const std::vector<xmathVector>& points) {
    MissionWriter::Route r;
    for (const xmathVector& p : points) {
      MissionWriter::RoutePoint q;
      q.position[0] = p.x, q.position[1] = p.y, q.position[2] = p.z;
      q.room = p.x < 10 ? 0 : 1;
      r.points.push_back(q);
    }
    m.routes.push_back(r);
    return int32_t(m.routes.size() - 1);
  }
  // Loads the mission and makes the hero (standing still) and every other character from it.
  void start(const MissionWriter& m) {
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    hero->ai->currentState = &game_frame_test::kStill;
    heroMade();
    for (uint32_t i = 1; i < gMissionRoot->tables[MT_CHARACTER].count; ++i) {
      LEVEL_OBJECT* c = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, int32_t(i)), -1, nullptr, nullptr);
      ASSERT_NE(c, nullptr);
      characters.push_back(c);
    }
    frames(1);  // the frame timer's first reading
  }
  // The placed items of every room of the loaded mission, made as the level group's build makes
  // them.
  static void buildPlacedItems() {
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_ROOM].count; ++i) {
      const uint32_t rec = uint32_t(missionRecord(gMissionRoot, MT_ROOM, i));
      const int32_t count = missionI32(gMissionRoot, rec + 60 + 4);
      if (count > 0)
        Mission_CreateGPIs(roomGet(int32_t(i)), missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec + 60)), count);
    }
  }
  // Called once the hero (and with him the game camera) is made, before the other characters.
  virtual void heroMade() {}
  static const void* route(int32_t index) { return test_support::missionRecordAddress(MT_ROUTE, index); }
  static const void* object(int32_t index) { return test_support::missionRecordAddress(MT_OBJECT, index); }

  // ---- frames ----
  // Passes of the main loop 1/60 s apart; the states the watched characters enter are traced.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (pinned) place(hero, pin.x, pin.z);
      test_support::TestClock::now += 16666667ull;
      if (backEnd) d3d8host::clear_trace();
      mainRunPass();
      for (size_t k = 0; k < watched.size(); ++k) {
        const std::string now = name(watched[k]);
        if (now != lastState[k]) {
          trace.push_back(watchedName[k] + ": " + now);
          lastState[k] = now;
        }
      }
    }
  }
  void watch(LEVEL_OBJECT* c, const std::string& label) {
    watched.push_back(c);
    watchedName.push_back(label);
    lastState.push_back(name(c));
  }
  // The hero held at a point of the corridor (he stands still; the frames put him back).
  void pinHero(float x, float z) {
    pinned = true;
    pin = {x, 0, z};
    place(hero, x, z);
  }
  static void place(LEVEL_OBJECT* o, float x, float z, float heading = -1) {
    put(o, x, z, int16_t(x < 10 ? 0 : 1));
    if (heading >= 0) {
      o->ai->heading = heading;
      xmathMatrix r;
      xmathRotationMatrixY(&r, heading);
      for (xmathMatrix& m : o->sceneObject->placement)
        for (int k = 0; k < 12; ++k) m.m[k] = r.m[k];
    }
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    o->fallSpeed = 0;
  }
  static xmathVector where(const LEVEL_OBJECT* o) {
    const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
    return {m[12], m[13], m[14]};
  }

  // ---- the random draws ----
  static std::deque<uint32_t>& forced() {
    static std::deque<uint32_t> q;
    return q;
  }
  // The next draws of the machine: below 307 takes a CSCOND_RANDOM(307) row, 1023 skips it.
  static void force(std::initializer_list<uint32_t> values) { forced().insert(forced().end(), values); }
  static constexpr uint32_t TAKE = 0, SKIP = 1023;
  static uint32_t draw() {
    if (!forced().empty()) {
      const uint32_t v = forced().front();
      forced().pop_front();
      return v;
    }
    return uint32_t(ranrot_int(0, 0x7FFF));
  }

  // ---- the trace of the seam ----
  static inline std::vector<std::string>* sTrace = nullptr;
  static void line(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    if (!sTrace) return;
    char text[160];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    sTrace->push_back(text);
  }
  static void wrapServices() {
    gBossServices.effect = [](const char* n, LEVEL_OBJECT* on, const xmathVector* at) {
      line("effect %s", n ? n : "(none)");
      return bossGameServices().effect(n, on, at);
    };
    gBossServices.sound = [](LEVEL_OBJECT* on, const char* s) {
      line("sound %s", s ? s : "(none)");
      bossGameServices().sound(on, s);
    };
    gBossServices.headAnim = [](int32_t i) {
      line("head %d", int(i));
      bossGameServices().headAnim(i);
    };
    gBossServices.trigger = [](LEVEL_OBJECT* o, int32_t t) {
      line("trigger %d", int(t));
      bossGameServices().trigger(o, t);
    };
    gBossServices.damage = [](LEVEL_OBJECT* a, LEVEL_OBJECT* v, int32_t z, float s, SOLDIER_HIT_RECORD* out,
                              const CONTROL_STATE* r, const CONTROL_STATE* ret) {
      const float d = bossGameServices().damage(a, v, z, s, out, r, ret);
      line("damage %.1f", double(d));
      return d;
    };
    gBossServices.shake = [](const xmathVector* f, float s, uint32_t t) {
      line("shake %.2f", double(s));
      bossGameServices().shake(f, s, t);
    };
    gBossServices.text = [](int32_t id) {
      line("text %d", int(id));
      bossGameServices().text(id);
    };
    gBossServices.dogTags = [](LEVEL_OBJECT* b, float h, int32_t c) {
      line("dog tags %.1f %d", double(h), int(c));
      bossGameServices().dogTags(b, h, c);
    };
  }
  // The lines of the trace that start with the text.
  std::vector<std::string> traced(const std::string& start) const {
    std::vector<std::string> out;
    for (const std::string& l : trace)
      if (l.rfind(start, 0) == 0) out.push_back(l);
    return out;
  }

  std::unique_ptr<scene_test::OwnedModel> rat;
  std::vector<LEVEL_OBJECT*> characters;
  std::vector<std::string> trace;
  std::vector<LEVEL_OBJECT*> watched;
  std::vector<std::string> watchedName, lastState;
  bool pinned = false;
  xmathVector pin{0, 0, 0};
  test_support::TestClock clock{startMs(), 0};
  static uint64_t startMs() {
    static uint64_t next = 0;
    return next += 100000;
  }
};

}  // namespace boss_world
