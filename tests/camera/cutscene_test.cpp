// In-engine cutscenes played through the main loop's own pass at 1/60 s, on cutscene files of
// our writer served by name, in the level of the game frame's corridor mission.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "camera/cutscene.h"
#include "core/inputxb.h"
#include "cutscenewriter.h"
#include "demoset.h"
#include "game/game_frame.h"
#include "level/Executor.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "render/shadow.h"
#include "sound/music.h"
#include "support/fatal.h"
#include "support/memory_bundles.h"
#include "support/particle_defs.h"

using namespace toollib;

namespace {

// One pass of the main loop lasts this long, so pass counts and seconds convert directly: 150
// passes are 2.5 s.
constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kFile = "data\\cutscene12.cut";
constexpr float kDegreesPerRadian = 180.0f / 3.14159265f;

// Slot 0 is special to the loader: its models join the cutscene of the slots that play, as the
// shared prop's test shows.
CutsceneSlotSpec slot(uint8_t n, std::vector<CutsceneModelSpec> models, uint8_t flags = 0) {
  CutsceneSlotSpec s;
  s.header.slot = n;
  s.header.flags = flags;
  s.models = std::move(models);
  return s;
}
// A single bone with no camera, effects or animations. Such a model alone cannot make a playable
// slot, because playing needs a camera.
CutsceneModelSpec prop(const std::string& name) {
  CutsceneModelSpec p;
  p.model = boneChain(name.c_str(), 1);
  return p;
}

// Each test serves a file, loads it, starts a chain of slots and steps the main loop with run(),
// then reads the cutscene globals and the scene's object list. Destroyed objects and finished
// chains take a few passes to clear, so tests run on a little before checking that something has
// gone.
class Cutscene : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    // No characters play here: the fixture's hand-made models (without bodies) leave the
    // registry, whose models a load fixes up.
    for (MODEL* m : soldier_test::SoldierRoom::listed) {
      // The neighbours are joined before the model's own links are cleared, since both joins read
      // those links. The registry's head moves only when the model leaving is the head.
      if (m->prev) m->prev->next = m->next;
      else if (gModelHead == m) gModelHead = m->next;
      if (m->next) m->next->prev = m->prev;
      m->next = m->prev = nullptr;
    }
    soldier_test::SoldierRoom::listed.clear();
    test_support::MemoryBundles::install(false, true);
    gFrameTime = kDt;
    // The pad state is static and would carry a press from one test into the next without this.
    sHeld = sPrevious = 0;
    // The handler captures nothing, so it reaches the pad through statics. It replaces the game's
    // own pre-update and must therefore call it last, once the pad and the frame time are set.
    handler.preUpdate = [] {
      gPad.held = sHeld;
      gPad.previous = sPrevious;
      // Saved after gPad.previous is filled, so a press of one pass is seen as held without
      // previous on that pass, and as previous without held on the next.
      sPrevious = sHeld;
      gFrameTime = kDt;
      gGameHandler.preUpdate();
    };
    gCutsceneOrigin = nullptr;
  }
  void TearDown() override {
    // Whatever still plays ends, its objects go, then the file.
    for (CUTSCENE_SLOT& s : gCutsceneSlots)
      if (s.player) {
        // With a count of one this is the chain's last slot, so destroying its player ends the
        // chain instead of starting the next slot.
        s.remaining = 1;
        objectDestroy(s.player);
      }
    // Destroying only starts an object's removal. These passes complete it before cutsceneFinish
    // takes the file's models away.
    for (int i = 0; i < 5; ++i) mainRunPass();
    cutsceneFinish();
    gCutsceneActive = 0;
    gCutsceneHoldsGame = 0;
    gCutsceneOrigin = nullptr;
    // The level's scene is the fixture's own: its projectors go here.
    for (SHADOW* sh = scene.shadows; sh;) sh = shadowDestroy(sh);
    // Left to the destructor, the definitions would outlive GameFrame::TearDown, because gtest
    // destroys the fixture after TearDown.
    defs.reset();
    test_support::MemoryBundles::uninstall();
    GameFrame::TearDown();
  }
  // Serving a name again replaces its bytes, which lets a loop of cases use kFile for each one.
  // The new bytes count from the next cutsceneLoad.
  void serve(const std::vector<CutsceneSlotSpec>& slots, const char* name = kFile) {
    test_support::MemoryBundles::files[name] = cutsceneFile(slots);
  }
  void particles(const std::vector<std::string>& names) { defs = std::make_unique<test_support::ParticleDefs>(names, false); }
  // Passes of the main loop; `press` names the passes (from 0) on which the skip button goes down.
  void run(int n, const std::vector<int>& press = {}) {
    // Presses are compared with the running count in frame, not with this loop's f, so a press can
    // be placed in a later call: after 300 passes, {frame + 1} means pass 301.
    for (int f = 0; f < n; ++f) {
      // Released at the start of each pass, so a named press lasts exactly one pass.
      sHeld = 0;
      for (int p : press)
        if (p == frame) sHeld = 1ull << 26;  // the menu-accept button (start would pause)
      mainRunPass();
      ++frame;
    }
  }
  // The live objects of the model name in the level's scene.
  size_t objectsOf(const char* model) const {
    // Destroyed objects stay listed with a dying or dead flag for a while, so they are left out of
    // the count.
    size_t n = 0;
    for (const SCENE_OBJECT* o = scene.objects; o; o = o->next)
      if (o->model && std::strcmp(o->model->name, model) == 0 && !(o->flags & (OBJECT_DYING | OBJECT_DEAD))) ++n;
    return n;
  }
  // Answers the first live match, or null when there is none, under the same rule for dying
  // objects as objectsOf.
  SCENE_OBJECT* objectOf(const char* model) const {
    for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
      if (o->model && std::strcmp(o->model->name, model) == 0 && !(o->flags & (OBJECT_DYING | OBJECT_DEAD))) return o;
    return nullptr;
  }
  // Searches the global registry rather than the scene, so it finds a loaded model before anything
  // plays. Null when no model has the name.
  static MODEL* model(const char* name) {
    for (MODEL* m = gModelHead; m; m = m->next)
      if (std::strcmp(m->name, name) == 0) return m;
    return nullptr;
  }
  static inline uint64_t sHeld = 0, sPrevious = 0;
  // Counts only the passes made through run(). It starts at 0 in each test, and a test that loops
  // over timed cases sets it back itself.
  int frame = 0;
  std::unique_ptr<test_support::ParticleDefs> defs;
};

// Two slots of a camera each, the first 1 s, the second 1.5 s long.
std::vector<CutsceneSlotSpec> twoSlots(float first = 1.0f, float second = 1.5f, uint8_t flags = 0) {
  // The models are named after their slot, so a test can tell from the scene's objects which slot
  // they came from. The flags go to both slots.
  return {slot(1, {cutsceneCamera("cam1", 2, {0.5f}, first, 1), prop("prop1")}, flags),
          slot(2, {cutsceneCamera("cam2", 2, {0.5f}, second, 1), prop("prop2")}, flags)};
}

TEST_F(Cutscene, TwoSlotsPlayInOrderWithOneTrackAndTheElapsedTimeCarriesOver) {
  serve(twoSlots());
  cutsceneLoad(kFile);
  ASSERT_EQ(cutsceneIsLoaded(), 1u);
  ASSERT_EQ(cutsceneCountRegistered(), 2);
  // Starts at slot 1 for a chain of two slots, with music track 17.
  ASSERT_NE(cutscenePlay(1, 2, 17, 0.0f, 1, 0), nullptr);
  EXPECT_EQ(gMusicTrack, 17);
  EXPECT_EQ(gCutsceneActive, 1u);
  gMusicTrack = -5;  // any later track would show here
  std::vector<int32_t> slots;
  float slot1End = -1;
  // The limit of 400 passes, about 6.7 s, turns a chain that does not end into a failed check
  // instead of a hang.
  while (frame < 400 && gCutsceneActive) {
    const int32_t before = gCutsceneSlot;
    // Read before the pass, because the change of slot happens inside it and slot 1's last time is
    // wanted afterwards.
    const float elapsed = gCutsceneSlots[1].elapsed;
    run(1);
    if (gCutsceneSlot != before && gCutsceneSlot == 2) {
      // The tolerance allows from zero to four frames beyond the first slot's end, about 1.0 to
      // 1.07 s. A second slot that counted from zero would fall far outside it.
      slot1End = elapsed;
      // The second slot starts with the time the first one reached.
      EXPECT_NEAR(gCutsceneSlots[2].elapsed, slot1End + 2 * kDt, 2 * kDt);
    }
    // Only changes are recorded, so the list holds the order of the slots and not how long each
    // one took.
    if (slots.empty() || slots.back() != gCutsceneSlot) slots.push_back(gCutsceneSlot);
  }
  EXPECT_EQ(slots, (std::vector<int32_t>{1, 2}));
  EXPECT_NEAR(slot1End, 1.0f, 0.1f);
  EXPECT_EQ(gMusicTrack, -5) << "the chain's second slot started no track";
  EXPECT_EQ(gCutsceneActive, 0u);
  // 1 s and 1.5 s make 150 passes, and the tolerance allows nine either way.
  EXPECT_NEAR(frame * kDt, 2.5f, 0.15f);
  // The finish comes a few passes later and unloads the file.
  EXPECT_EQ(cutsceneIsLoaded(), 1u);
  run(4);
  EXPECT_EQ(cutsceneIsLoaded(), 0u);
  EXPECT_EQ(objectsOf("prop2"), 0u);
  EXPECT_EQ(cutsceneCountRegistered(), 0);
}

TEST_F(Cutscene, TheSkipWorksOnlyAfterThreeSecondsAndEndsTheWholeChain) {
  // The press passes at 60 a second: 150 / 60 = 2.5 s and 210 / 60 = 3.5 s, one on each side of
  // the three-second limit.
  struct Case {
    const char* what;
    int pressFrame;
    bool skipped;
  } cases[] = {{"at 2.5 s", 150, false}, {"at 3.5 s", 210, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Slots of 5 s keep the first one playing past both presses, so only the skip can end the
    // chain within the case.
    serve(twoSlots(5.0f, 5.0f));
    cutsceneLoad(kFile);
    // Presses are matched against this count, so each case has to start it again at 0.
    frame = 0;
    ASSERT_NE(cutscenePlay(1, 2, -1, 0.0f, 1, 0), nullptr);
    // Two passes beyond the press number means the pass with the press and one after it.
    run(c.pressFrame + 2, {c.pressFrame});
    EXPECT_EQ(gCutsceneActive, c.skipped ? 0u : 1u);
    EXPECT_EQ(gCutsceneSlot, 1) << "the second slot never started";
    run(5);
    EXPECT_EQ(cutsceneIsLoaded(), c.skipped ? 0u : 1u);
    EXPECT_EQ(objectsOf("cam1"), c.skipped ? 0u : 1u);
    // The case whose skip was refused is still playing here and is ended by hand, so that the next
    // case can load its own file.
    for (CUTSCENE_SLOT& s : gCutsceneSlots)
      if (s.player) {
        s.remaining = 1;
        objectDestroy(s.player);
      }
    run(5);
    cutsceneFinish();
  }
}

TEST_F(Cutscene, WithTheLoopBitTheChainNeverEndsAloneOnlyBySkipping) {
  serve({slot(1, {cutsceneCamera("cam1", 2, {0.5f}, 0.5f, 1)}, CUTSCENE_LOOP)});
  cutsceneLoad(kFile);
  ASSERT_NE(cutscenePlay(1, 1, -1, 0.0f, 1, 0), nullptr);
  run(300);
  EXPECT_EQ(gCutsceneActive, 1u) << "five seconds of a half-second loop";
  EXPECT_EQ(objectsOf("cam1"), 1u);
  // The press falls on the second of these passes, just past 5 s. One turn lasts only 0.5 s, so
  // the skip's three seconds must be counted across turns for this to work.
  run(3, {frame + 1});
  EXPECT_EQ(gCutsceneActive, 0u);
}

// A slot 0 model gets one object per playing slot. The first slot's copy leaves with that slot and
// the second slot brings its own, so the count is one in both.
TEST_F(Cutscene, ASlotZeroModelIsInEverySlotsCutscene) {
  std::vector<CutsceneSlotSpec> slots = {slot(0, {prop("shared")})};
  for (const CutsceneSlotSpec& s : twoSlots()) slots.push_back(s);
  serve(slots);
  cutsceneLoad(kFile);
  ASSERT_NE(cutscenePlay(1, 2, -1, 0.0f, 1, 0), nullptr);
  run(10);
  EXPECT_EQ(objectsOf("shared"), 1u);
  EXPECT_EQ(objectsOf("prop1"), 1u);
  while (gCutsceneSlot == 1 && frame < 200) run(1);
  run(10);  // past the first slot's removal
  ASSERT_EQ(gCutsceneSlot, 2);
  EXPECT_EQ(objectsOf("shared"), 1u) << "the second slot's own copy stays";
  EXPECT_EQ(objectsOf("prop1"), 0u);
  EXPECT_EQ(objectsOf("prop2"), 1u);
}

// The three cases pick the third, second and first half angle of the same list by the active bone.
TEST_F(Cutscene, TheActiveCameraBoneGivesTwiceItsHalfFieldOfView) {
  struct Case {
    uint32_t bones, active;
    float expected;  // half field of view
  } cases[] = {{3, 2, 0.5f}, {3, 1, 0.4f}, {1, 0, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    serve({slot(1, {cutsceneCamera("cam", c.bones, {0.3f, 0.4f, 0.5f}, 2.0f, c.active)})});
    cutsceneLoad(kFile);
    ASSERT_NE(cutscenePlay(1, 1, -1, 0.0f, 1, 0), nullptr);
    run(5);
    CAMERA* cam = gCutsceneSlots[1].camera;
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(gCutsceneCamera, cam);
    EXPECT_EQ(cam->attachBone, int8_t(c.active));
    // Half angles are in radians and the camera answers a full angle in degrees: for 0.4 that is
    // 0.8 rad, about 45.84 degrees.
    EXPECT_NEAR(cameraGetFieldOfView(cam), 2 * c.expected * kDegreesPerRadian, 0.01f);
    EXPECT_TRUE(cam->flags & CAMERA_ACTIVE);
    EXPECT_EQ(cam->viewportWidth, 512);
    EXPECT_FLOAT_EQ(cam->nearDistance, 0.075f);
    // Only five passes of the 2 s have run, so the slot is ended by hand before the next case
    // serves its file.
    gCutsceneSlots[1].remaining = 1;
    objectDestroy(gCutsceneSlots[1].player);
    run(5);
    EXPECT_EQ(gCutsceneCamera, nullptr);
    cutsceneFinish();
  }
}

// The effect names go to bones 1 to 4 in order. A name in the file need not be the system that
// starts: BUBBLES starts TANKBUBBLE, and GUNFLARE makes a scene object instead of a particle
// system.
TEST_F(Cutscene, BoneEffectsStartByTheirRemapRowAndContinuousOnesStopWithTheirBone) {
  particles({"SPARKLE", "GUNSMOKE", "GUNFLARE", "TANKBUBBLE", "BUBBLES"});
  serve({slot(1, {cutsceneCamera("cam", 2, {0.5f}, 3.0f, 1),
                  cutsceneEffectCarrier("props", {"SPARKLE", "GUNSMOKE", "GUNFLARE", "BUBBLES"}, 3.0f, 6, 45)})});
  cutsceneLoad(kFile);
  ASSERT_NE(cutscenePlay(1, 1, -1, 0.0f, 1, 0), nullptr);
  // The flare is a muzzle-flash object of the carrier's scene, shown for two frames.
  size_t flashes = 0;
  // The scene is searched after each pass because the flash is too short-lived to be there at the
  // end. A flash seen in two passes counts twice, hence the check for at least one.
  for (int f = 0; f < 20; ++f) {
    run(1);
    for (const SCENE_OBJECT* o = scene.objects; o; o = o->next)
      if ((o->userData == 1 || o->userData == 2) && (o->flags & OBJECT_COLOURED) &&
          !(o->flags & (OBJECT_DYING | OBJECT_DEAD)))
        ++flashes;
  }
  EXPECT_GE(flashes, 1u);
  SCENE_OBJECT* carrier = objectOf("props");
  ASSERT_NE(carrier, nullptr);
  using test_support::ParticleDefs;
  EXPECT_EQ(ParticleDefs::live("SPARKLE"), 1u);
  EXPECT_EQ(ParticleDefs::live("GUNSMOKE"), 0u);
  EXPECT_EQ(ParticleDefs::live("GUNFLARE"), 0u);
  EXPECT_EQ(ParticleDefs::live("BUBBLES"), 0u);
  EXPECT_EQ(ParticleDefs::live("TANKBUBBLE"), 1u);
  // The two continuous effects differ in how they are placed: one is hosted by the carrier's bone,
  // the other only takes its starting position from the bone.
  for (const ParticleSystem* s = gParticleManager.live; s; s = s->next) {
    if (s->def->name == "SPARKLE") {
      EXPECT_EQ(s->host, carrier) << "on the bone, following it";
      EXPECT_EQ(s->hostBone, 1);
    }
    if (s->def->name == "TANKBUBBLE") {
      EXPECT_EQ(s->host, nullptr) << "at the bone's position, staying there";
      EXPECT_NEAR(s->position().y, 4.0f, 0.01f) << "bone 4 of the chain stands 4 up";
    }
  }
  EXPECT_EQ(carrier->model->cutsceneEffects.size(), 4u);
  // Index 2 is the flare. Its record is active because its bone is on, yet the handle is 0 because
  // no particle system was made.
  EXPECT_EQ(carrier->model->cutsceneEffects[2].active, 1u);
  EXPECT_EQ(carrier->model->cutsceneEffects[2].handle, 0u);
  // Frame 45 turns the bones off: the continuous systems go at once.
  run(80);
  // 100 passes are about 1.7 s of a 3 s cutscene, so the carrier is still playing and it is the
  // bones, not the chain's end, that stopped the systems.
  EXPECT_EQ(ParticleDefs::live("SPARKLE"), 0u);
  EXPECT_EQ(ParticleDefs::live("TANKBUBBLE"), 0u);
  for (const auto& st : carrier->model->cutsceneEffects) EXPECT_EQ(st.active, 0u);
}

// The play command holds its script, and with it the game, until the chain has ended and the
// finish has unloaded the file; the load after it then runs.
TEST_F(Cutscene, ThePlayCommandHoldsItsScriptUntilTheFinishHasUnloadedTheFile) {
  // The chain lasts about 60 passes, which leaves the other half of the 120 below for the finish
  // and the script's second load.
  serve(twoSlots(0.5f, 0.5f));
  MissionWriter m = twoRooms();
  const int32_t script =
      m.addScript(ScriptAsm().imm(0).cs("CS_load_cutscene").imm(0).cs("CS_play_cutscene").imm(0).cs("CS_load_cutscene").ret());
  load(m);
  ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
  struct Seen {
    uint32_t active, hold, loaded;
    bool operator==(const Seen& o) const { return active == o.active && hold == o.hold && loaded == o.loaded; }
  };
  std::vector<Seen> seen;
  for (int f = 0; f < 120; ++f) {
    run(1);
    // Sampled after a whole pass. The script's load and play both happen within the first one, so
    // the first entry already has all three values set.
    const Seen now{gCutsceneActive, gCutsceneHoldsGame, gCutsceneLoaded};
    // Keeping only changes makes the test depend on the order of the states, not on the pass in
    // which each appears.
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
  }
  // Playing and held; the chain ends (still held, still loaded); the finish unloads and lets go;
  // the script goes on and loads again.
  const std::vector<Seen> expected = {{1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}};
  // Checked with an assertion because the loop below indexes both lists by the same number.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == expected[i]) << i;
  EXPECT_EQ(gMusicTrack, 17) << "the table's track of cutscene 0";
}

TEST_F(Cutscene, AFileThatFailsToLoadOrABadIndexFinishesAtOnce) {
  serve(twoSlots());  // only "cutscene12": the table's cutscene 1 has no file
  // Marks the name as absent, so that the load of cutscene 1 fails in a controlled way.
  test_support::MemoryBundles::missing.insert("data\\cutscene17.cut");
  struct Case {
    const char* what;
    uint32_t index;
  } cases[] = {{"no file", 1}, {"index outside the table", 7}};
  // Each script loads and plays its bad index, then loads cutscene 0. Reaching that last load
  // proves that the failed play did not hold the script.
  MissionWriter m = twoRooms();
  std::vector<int32_t> scripts;
  for (const Case& c : cases)
    scripts.push_back(m.addScript(ScriptAsm()
                                      .imm(c.index).cs("CS_load_cutscene")
                                      .imm(c.index).cs("CS_play_cutscene")
                                      .imm(0).cs("CS_load_cutscene")
                                      .ret()));
  load(m);
  for (size_t k = 0; k < scripts.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    ASSERT_NE(scriptStart(&gScriptExecutor, scripts[k], scripts[k], nullptr, 1, 0), nullptr);
    bool played = false;
    // Three passes are enough for the script to run through, since nothing plays. A held script
    // would still be waiting at its play command.
    for (int f = 0; f < 3; ++f) {
      run(1);
      played = played || gCutsceneActive;
    }
    EXPECT_FALSE(played);
    EXPECT_EQ(gCutsceneHoldsGame, 0u);
    EXPECT_EQ(gCutsceneLoaded, 1u) << "the script went on to its last load";
    // No chain ran, so no finish unloads the file. Without this the second case would find the
    // loaded flag already set by the first.
    cutsceneUnload();
  }
}

TEST_F(Cutscene, TheWaitCommandAnswersWhetherAFileIsLoaded) {
  serve(twoSlots());
  SCRIPT_STEP step{};
  SCRIPT_WORD none{};
  const int32_t wait = ScriptAsm::commandIndex("CS_wait_cutscene");
  // The index is used on the command table next, so a negative answer for an unknown name must
  // stop the test here.
  ASSERT_GE(wait, 0);
  // The handler is called directly with an empty step and an empty word, so the answers 0 and 1
  // differ only by the load in between.
  EXPECT_EQ(gGameCommands[wait].handler(&gScriptExecutor, &step, &none), 0);
  cutsceneLoad(kFile);
  EXPECT_EQ(gGameCommands[wait].handler(&gScriptExecutor, &step, &none), 1);
}

// The checks a cutscene file meets on the way in, and at play.
TEST_F(Cutscene, BadHeadersAndCutscenesWithoutACameraFailTheirChecks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* message;
    int32_t registered;  // slots registered before the check failed
  };
  // Wraps raw bytes in a header chunk with a terminator, bypassing the spec type so that a slot
  // number or length can be wrong.
  auto header = [](std::vector<uint8_t> bytes) {
    ChunkStream s;
    s.chunk("CUTS", bytesBody(bytes), 1);
    s.term();
    return s.bytes();
  };
  // Both headers use the default spec and therefore claim the same slot, which the second one
  // finds taken.
  ChunkStream twice;
  twice.chunk("CUTS", cutsceneHeaderBody(CutsceneHeaderSpec{}), 1);
  twice.chunk("CUTS", cutsceneHeaderBody(CutsceneHeaderSpec{}), 1);
  twice.term();
  // The second chunk has no body of its own and refers to the first one by its id.
  ChunkStream reference;
  reference.chunk("CUTS", cutsceneHeaderBody(CutsceneHeaderSpec{}), 1);
  reference.reference("CUTS", 1, 1);
  reference.term();
  // In the first case the leading byte is the slot, 40. The short header names slot 3 and is
  // refused with the same message for its length.
  const Case cases[] = {
      {"slot 40", header({40, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "Bad slot (cutsceneRegister)", 0},
      {"a short header", header({3, 0, 0, 0}), "Bad slot (cutsceneRegister)", 0},
      {"a second header for slot 1", twice.bytes(), "There is already a cutscene in this slot! (cutsceneRegister)", 1},
      {"a header standing for an earlier one", reference.bytes(), "Can't have duplicate of a CUTSCENE_HEADER!", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::MemoryBundles::files[kFile] = c.file;
    EXPECT_FATAL(cutsceneLoad(kFile), c.message);
    // A failed load does not undo what came before it: where the first header was good, its slot
    // stays registered until the unload below.
    EXPECT_EQ(cutsceneCountRegistered(), c.registered);
    EXPECT_EQ(cutsceneIsLoaded(), 0u);
    cutsceneUnload();
  }
  // A slot without a camera model starts nothing.
  serve({slot(1, {prop("lonely")})});
  cutsceneLoad(kFile);
  // The check comes before anything is created, so afterwards no chain is active and the prop has
  // no object.
  EXPECT_FATAL(cutscenePlay(1, 1, -1, 0.0f, 1, 0), "No camera in this cutscene!");
  EXPECT_EQ(gCutsceneActive, 0u);
  EXPECT_EQ(objectsOf("lonely"), 0u);
  run(3);
  // A camera without settings for its active bone.
  CutsceneModelSpec blind = cutsceneCamera("blind", 2, {}, 1.0f, 1);
  serve({slot(1, {blind})});
  cutsceneLoad(kFile);
  EXPECT_FATAL(cutscenePlay(1, 1, -1, 0.0f, 1, 0), "No camera settings provided for camera!");
}

TEST_F(Cutscene, ASlotThatIsNotRegisteredIsRefusedAndItsChainEndsAsAfterASkip) {
  serve(twoSlots(0.5f, 0.5f));
  cutsceneLoad(kFile);
  // Slot 5 is not in the file. The refusal answers null at once and leaves no chain active.
  EXPECT_EQ(cutscenePlay(5, 1, -1, 0.0f, 0, 0), nullptr);
  EXPECT_EQ(gCutsceneActive, 0u);
  // A chain of three over two registered slots ends after the second.
  ASSERT_NE(cutscenePlay(1, 3, -1, 0.0f, 1, 0), nullptr);
  while (gCutsceneActive && frame < 200) run(1);
  // Slot 3 is refused when its turn comes, so the current slot stays at 2.
  EXPECT_EQ(gCutsceneSlot, 2);
  EXPECT_NEAR(frame * kDt, 1.0f, 0.1f);
  run(4);
  EXPECT_EQ(cutsceneIsLoaded(), 0u) << "the chain's finish ran";
  EXPECT_EQ(objectsOf("cam2"), 0u);
}

TEST_F(Cutscene, EffectRecordsWithoutTheLastFlagAreWalkedNoFurtherThanTheBones) {
  particles({"SPARKLE"});
  // The two names go to bones 1 and 2. With the record for bone 0 put in front, the model has
  // three records for three bones.
  CutsceneModelSpec carrier = cutsceneEffectCarrier("props", {"SPARKLE", "SPARKLE"}, 2.0f, 3);
  carrier.effects.insert(carrier.effects.begin(), CutsceneEffectSpec{0, "SPARKLE"});
  // No record marks the end of the list now, so only the number of bones stops the walk.
  carrier.lastFlag = false;
  serve({slot(1, {cutsceneCamera("cam", 2, {0.5f}, 2.0f, 1), carrier})});
  cutsceneLoad(kFile);
  MODEL* m = model("props");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->cutsceneRefused);
  EXPECT_EQ(modelCutsceneEffects(m).size(), 3u) << "one a bone";
  ASSERT_NE(cutscenePlay(1, 1, -1, 0.0f, 1, 0), nullptr);
  run(20);
  // Three records are read but two systems start, because the effect on bone 0 has no bone turned
  // on.
  EXPECT_EQ(test_support::ParticleDefs::live("SPARKLE"), 2u) << "bones 1 and 2 are on";
}

// Each model's cutscene arrays are checked as it loads; a refused model plays without them.
TEST_F(Cutscene, CutsceneArraysThatFailTheirChecksAreRefused) {
  auto body = [](const CutsceneModelSpec& spec) { return cutsceneModelBody(spec); };
  // Three chained emitters, the good body that the damaged cases below are made from.
  CutsceneModelSpec emitters = prop("smoker");
  for (int i = 0; i < 3; ++i) emitters.emitters.push_back(CutsceneEmitterSpec{{1, 1, 1}, 0, 0, {0, 0, 0}, {0, 0, 0}, "SPARKLE"});
  struct Case {
    const char* what;
    ChunkBody body;
    const char* why;  // null: accepted
  };
  std::vector<Case> cases;
  cases.push_back({"good camera", body(cutsceneCamera("c", 2, {0.5f}, 1, 1)), nullptr});
  // The limits themselves are refused: neither 0 nor pi/2 is an acceptable half angle, and one bad
  // entry behind a good one is enough.
  cases.push_back({"half field of view 0", body(cutsceneCamera("c", 2, {0.5f, 0.0f}, 1, 1)), "half field of view"});
  cases.push_back({"half field of view pi/2", body(cutsceneCamera("c", 2, {1.5708f}, 1, 1)), "half field of view"});
  cases.push_back({"good emitters", body(emitters), nullptr});
  {
    CutsceneModelSpec e = cutsceneEffectCarrier("e", {"A"}, 1, 1);
    e.effects[0].bone = 9;
    cases.push_back({"an effect off the bones", body(e), "bone the model does not have"});
  }
  {
    ChunkBody b = body(emitters);
    // The model body holds the offset of its first emitter as a little-endian number, and the
    // patches below are placed relative to it.
    const uint32_t first = le::u32(b.w.bytes.data() + MODEL_OFF_CUTSCENE_EMITTERS);
    // Each record's link to the next one sits 48 bytes in. The third record's link is pointed back
    // at the first, giving 0, 1, 2, 0 and so on.
    b.put32(first + 2 * CUTSCENE_EMITTER_SIZE + 48, first);
    cases.push_back({"an emitter loop", b, "loops"});
  }
  {
    ChunkBody b = body(emitters);
    b.putf(le::u32(b.w.bytes.data() + MODEL_OFF_CUTSCENE_EMITTERS) + 16, std::nanf(""));
    cases.push_back({"an emitter NaN", b, "not finite"});
  }
  {
    CutsceneModelSpec many = prop("many");
    // The loop includes the limit itself, so the list is exactly one emitter too long.
    for (uint32_t i = 0; i <= CUTSCENE_EMITTER_MAX; ++i) many.emitters.push_back(emitters.emitters[0]);
    cases.push_back({"too many emitters", body(many), "longer"});
  }
  {
    ChunkBody b = body(emitters);
    // The first link leads to 8 bytes before the body's end. The offset is inside, but a record,
    // whose link alone lies 48 bytes in, does not fit there.
    b.put32(le::u32(b.w.bytes.data() + MODEL_OFF_CUTSCENE_EMITTERS) + 48, b.size() - 8);
    cases.push_back({"an emitter outside", b, "not inside"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChunkStream s;
    s.chunk("CUTS", cutsceneHeaderBody(CutsceneHeaderSpec{}), 1);
    s.chunk("MODE", c.body);
    s.term();
    test_support::MemoryBundles::files[kFile] = s.bytes();
    cutsceneLoad(kFile);
    ASSERT_NE(gModelHead, nullptr);
    // The model just loaded is at the head of the registry, which holds for every case because
    // each one unloads its file at the end.
    const MODEL* m = gModelHead;
    EXPECT_EQ(m->cutsceneSlot, 1);
    const char* why = nullptr;
    // The loaded model only keeps whether it was refused. Running the check again on a bare model
    // with the same body, size and flags gives the reason as text.
    MODEL probe;
    probe.body = m->body;
    probe.size = m->size;
    probe.flags = m->flags;
    why = modelCutsceneCheck(&probe);
    if (c.why) {
      ASSERT_NE(why, nullptr);
      EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
      EXPECT_TRUE(m->cutsceneRefused);
      // A refused model answers as if it had no cutscene data, so callers need no check of their
      // own.
      EXPECT_TRUE(modelCutsceneEmitters(m).empty());
      float half;
      EXPECT_FALSE(modelCutsceneCameraHalfFov(m, 1, &half));
    } else {
      EXPECT_EQ(why, nullptr) << why;
      EXPECT_FALSE(m->cutsceneRefused);
    }
    cutsceneUnload();
  }
}

TEST_F(Cutscene, EmittersStartInTheSceneAndTheSkyFollowsTheCamera) {
  particles({"SPARKLE"});
  CutsceneModelSpec smoker = prop("smoker");
  smoker.emitters.push_back(CutsceneEmitterSpec{{2, 1, 1}, 0.5f, 3.0f, {1, 2, 3}, {0, 0, 0}, "SPARKLE"});
  // The letters SKY in the name make this a sky model, the kind that is placed at the camera.
  CutsceneModelSpec sky = prop("nightSKY");
  serve({slot(1, {cutsceneCamera("cam", 2, {0.5f}, 2.0f, 1), smoker, sky})});
  cutsceneLoad(kFile);
  const xmathVector origin{5, 6, 7};
  gCutsceneOrigin = &origin;
  ASSERT_NE(cutscenePlay(1, 1, -1, 0.0f, 1, 0), nullptr);
  run(3);
  ASSERT_EQ(test_support::ParticleDefs::live("SPARKLE"), 1u);
  const ParticleSystem* p = gParticleManager.live;
  while (p && p->def->name != "SPARKLE") p = p->next;
  ASSERT_NE(p, nullptr);
  // The emitter keeps the position from its record. Had the origin been taken off, x would be 1 -
  // 5 = -4 and z would be 3 - 7 = -4.
  EXPECT_NEAR(p->position().x, 1, 1e-4);
  EXPECT_NEAR(p->position().z, 3, 1e-4);
  EXPECT_FLOAT_EQ(p->params[PSYS_PARAM_SCALE], 0.5f);
  EXPECT_FLOAT_EQ(p->params[5], 3.0f);
  // The camera (animated) moved by minus the origin; the sky stands where the camera stands.
  const SCENE_OBJECT* cam = objectOf("cam");
  const SCENE_OBJECT* s = objectOf("nightSKY");
  ASSERT_TRUE(cam && s);
  // Both placement buffers are checked, since the current and the previous one swap roles from
  // pass to pass.
  for (int b = 0; b < 2; ++b) {
    EXPECT_FLOAT_EQ(cam->placement[b].m[12], -5);
    EXPECT_FLOAT_EQ(s->placement[b].m[12], -5);
    EXPECT_FLOAT_EQ(s->placement[b].m[14], -7);
  }
  EXPECT_FLOAT_EQ(objectOf("smoker")->placement[0].m[12], 0) << "without animations it stays";
  // The chain's end takes the emitter's system with it: it is continuous no more.
  const uint32_t handle = p->handle;
  // The handle was copied first because the system may be freed in the passes below, while a
  // handle can still be asked about.
  gCutsceneSlots[1].remaining = 1;
  objectDestroy(gCutsceneSlots[1].player);
  run(3);
  // Either outcome is accepted: the system has gone, or it still exists but is no longer
  // continuous.
  EXPECT_FALSE(particle_system_exists(handle) && (get_particle_system_flags(handle) & PSYS_STATE_CONTINUOUS));
}

// The writer's file read back by the loader the game uses.
TEST_F(Cutscene, TheWritersFileReadsBackSlotByModel) {
  const std::vector<uint8_t> bytes = demoCutsceneFile();
  // Stays false when the demo set has no such file, so a missing file and one with different bytes
  // both fail the check.
  bool inSet = false;
  for (const DemoFile& f : demoFiles())
    if (f.archive == "data.pkr" && f.name == "cutscene12.cut") inSet = f.content == bytes;
  EXPECT_TRUE(inSet) << "the demo set carries it as the script table's cutscene 0";
  test_support::MemoryBundles::files[kFile] = bytes;
  cutsceneLoad(kFile);
  // The two are slots 1 and 2. The ground model under slot 0 adds nothing to the count.
  EXPECT_EQ(cutsceneCountRegistered(), 2);
  struct Want {
    const char* name;
    uint16_t slot;
    size_t effects;
  } wants[] = {{"cut_ground", 0, 0}, {"cut1_camera", 1, 0}, {"cut1_props", 1, 2}, {"cut1_SKY", 1, 0},
               {"cut2_camera", 2, 0}, {"cut2_props", 2, 2}, {"cut2_SKY", 2, 0}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const MODEL* m = model(w.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->cutsceneSlot, w.slot);
    EXPECT_FALSE(m->cutsceneRefused);
    EXPECT_EQ(modelCutsceneEffects(m).size(), w.effects);
  }
  float half = 0;
  EXPECT_TRUE(modelCutsceneCameraHalfFov(model("cut2_camera"), 2, &half));
  EXPECT_FLOAT_EQ(half, 0.5f);
  EXPECT_STREQ(modelCutsceneEffects(model("cut1_props"))[1].name, "BUBBLES");
  EXPECT_TRUE(cutsceneIsSkyModel(model("cut1_SKY")));
  EXPECT_FALSE(cutsceneIsSkyModel(model("cut1_props")));
}

}  // namespace
