// Ten thousand frames of a level in play through the main loop's own pass with the game handler
// on the stack: the corridor of two floored rooms of our writers, the hero standing in the far
// room and twenty rats scuttling along routes in the near one, beside the same frames without
// the rats. The ratio is what the rats add to the world's frames. Beside them, ten thousand frames
// of Kelvamorr's final battle (the hero on his own states, played by a script of pad rows: he
// walks at the boss, locks on, punches, kicks and steps aside; the boss fighting round the hydro
// tank in its arena rooms) and the same frames, under the same script, with the boss absent.
// Beside them too, the magnetic vortex crossing the corridor the same way, the void arena's
// battle with the Brontavex beside the same arena without it, and three void droids hunting the
// hero with two camera drones sweeping along a route.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/rat.h"
#include "bosses/bosses.h"
#include "bosses/vorsaad.h"
#include "bosses/drulmak.h"
#include "bosses/drulmak_arena.h"
#include "collision/objcoll.h"
#include "drulmakwriter.h"
#include "psys/gobj.h"
#include "psys/screenfx.h"
#include "bosses/kelvamorr.h"
#include "level/destruct.h"
#include "kelvamorrmodels.h"
#include "bosses/m7_misc.h"
#include "bosses/brontavex.h"
#include "bosses/void_arena.h"
#include "collision/collide.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/pcwin.h"
#include "frontend/hud.h"
#include "game/game.h"
#include "game/hooks.h"
#include "game/mainloop.h"
#include "heromodel.h"
#include "core/inputxb.h"
#include "host/d3d8host.h"
#include "host/dinput8.h"
#include "host/win32.h"
#include "pc/pcrend.h"
#include "core/platform/vyx/settings.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "psys/gobj.h"
#include "m7writer.h"
#include "missionwriter.h"
#include "naviwriter.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "bosses/VoidDroid.h"
#include "bosses/void_arena.h"
#include "voiddroidmodels.h"
#include "../support/boss_bench.h"
#include "../support/ratio.h"

namespace {
constexpr int kRats = 20;
constexpr int kFrames = 10000;
const CONTROL_STATE kStill = {"still", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

// The clock that moves 1/60 s at every pass (the frame timer reads it once a pass).
using boss_bench::gNow;

struct World {
  SCENE scene;
  boss_bench::Rooms rooms;
  toollib::OwnedModel hero{toollib::heroModelSpec("harek.mdl")};
  toollib::OwnedModel rat{toollib::ratModelSpec("rat.mdl")};
  toollib::OwnedModel vorsaad{toollib::vorsaadModelSpec("vorsaad")};
  LEVEL_OBJECT* vorsaadObject = nullptr;
  // The vortex's crossing: the crates' model, the six debris models, what it takes.
  toollib::OwnedModel crate{toollib::crateModelSpec("magcrate.mdl", {-0.4f, 0, -0.4f}, {0.4f, 0.8f, 0.4f})};
  std::deque<toollib::OwnedModel> debris;
  int32_t vortexStart = -1, vortexRoute = -1, firstVortexCharacter = -1;
  std::vector<LEVEL_OBJECT*> crates, vortexCharacters;
  gobj* vortex = nullptr;
  // The void droids and camera drones: their models, the first droid's character, the drones'
  // mission objects and route, and what was made.
  toollib::OwnedModel voidDroid{toollib::voidDroidModelSpec()};
  toollib::OwnedModel voidCamera{toollib::voidCameraModelSpec()};
  int32_t firstVoidDroid = -1, droneObjects[2] = {-1, -1}, droneRoute = -1;
  std::vector<LEVEL_OBJECT*> voidDroids;
  MAIN_HANDLER handler{};
  LEVEL_OBJECT* heroObject = nullptr;
  std::vector<LEVEL_OBJECT*> rats;

  static void list(MODEL* m) { boss_bench::listModel(m); }
  World() {
    boss_bench::startUp();
    boss_bench::corridor(scene, rooms);
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) hero.add(a);
    for (const toollib::AnimSpec& a : toollib::ratAnimSpecs()) rat.add(a);
    for (const toollib::AnimSpec& a : toollib::vorsaadAnimSpecs()) vorsaad.add(a);
    list(&hero.model);
    list(&rat.model);
    list(&vorsaad.model);
    list(&crate.model);
    for (const toollib::ModelSpec& spec : toollib::vortexDebrisModelSpecs()) {
      debris.emplace_back(spec);
      list(&debris.back().model);
    }
    toollib::MissionWriter mw;
    mw.groups.push_back({"corridor", -1});
    mw.rooms.push_back({"corr0", 0});
    mw.rooms.push_back({"corr1", 0});
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    mw.addCharacter("hero", mw.addCharacterType("harek", heroType), 18, 0, 0, 1);
    toollib::CharTypeSpec ratType;
    ratType.typeIndex = RAT_TYPE;
    const int32_t t = mw.addCharacterType("rat", ratType);
    for (int i = 0; i < kRats; ++i) mw.addCharacter("rat" + std::to_string(i), t, 1.0f + 0.4f * float(i), 0, -4, 0);
    // Vorsaad hovering in the near room (character kRats + 1).
    toollib::CharTypeSpec vorsaadType;
    vorsaadType.typeIndex = VORSAAD_TYPE;
    mw.addCharacter("vorsaad", mw.addCharacterType("vorsaad", vorsaadType), 5, 2, 0, 0);
    toollib::MissionWriter::Route r;
    for (float x : {1.0f, 9.0f}) {
      for (float z : {-4.0f, 4.0f}) {
        toollib::MissionWriter::RoutePoint p;
        p.position[0] = x, p.position[2] = x < 5 ? z : -z;
        r.points.push_back(p);
      }
    }
    mw.routes.push_back(r);
    // Kelvamorr's final battle: his type and character after the rats and Vorsaad (kRats + 2).
    toollib::CharTypeSpec kelvaType;
    kelvaType.typeIndex = KELVAMORR68_TYPE;
    kelvaType.styleSet = 4;
    mw.addCharacter("Kelvamorr 1968", mw.addCharacterType("kelvamorr", kelvaType), 15, 0, 0, 1);
    // The vortex's crossing: 40 crates along the corridor's sides, its start at x 1, its route to
    // x 18, and three rats it may take standing at the far end (characters after the boss).
    mw.modelClasses.push_back({"magcrate.mdl", 10, 0, 0});
    for (int i = 0; i < 40; ++i) {
      const float x = 1.0f + 0.45f * float(i);
      mw.placed.push_back({0, mw.addObject(x, 0, (i % 2) ? 3.5f : -3.5f, x < 10 ? 0 : 1)});
    }
    vortexStart = mw.addRecord12("vortex start", mw.addObject(1, 0, 0, 0));
    vortexRoute = toollib::addPointGroup(mw, {{{9.5f, 0, 0}, 0}, {{18, 0, 0}, 1}});
    firstVortexCharacter = int32_t(mw.characters.size());
    for (float z : {-2.0f, 0.0f, 2.0f})
      toollib::addVortexSoldier(mw, "taken" + std::to_string(int(z)), t, 19.0f, z, 1);
    // Three void droids in the near room and two drones' posts on a route along the corridor.
    for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) voidDroid.add(a);
    list(&voidDroid.model);
    list(&voidCamera.model);
    {
      toollib::MissionWriter::Weapon gun("VOID_DROID_MACHINE_GUN", 5.0f);
      gun.shotsPerBurst = 30;
      gun.rateOfFire = 10.0f;
      mw.weapons.push_back(gun);
      toollib::CharTypeSpec droidType;
      droidType.typeIndex = VOID_DROID_TYPE;
      droidType.sightRange = 25.0f;
      const int32_t dt = mw.addCharacterType("droid_homepose.mdl", droidType);
      firstVoidDroid = int32_t(mw.characters.size());
      for (float z : {-3.0f, 0.0f, 3.0f}) mw.addCharacter("voiddroid" + std::to_string(int(z)), dt, 2, 0, z, 0);
      droneObjects[0] = mw.addObject(3, 2, -2, 0);
      droneObjects[1] = mw.addObject(15, 2, 2, 1);
      toollib::MissionWriter::Route dr;
      for (float x : {2.0f, 8.0f, 12.0f, 18.0f}) {
        toollib::MissionWriter::RoutePoint p;
        p.position[0] = x, p.position[1] = 2.0f, p.room = x < 10 ? 0 : 1;
        dr.points.push_back(p);
      }
      mw.routes.push_back(dr);
      droneRoute = int32_t(mw.routes.size()) - 1;
    }
    const std::vector<uint8_t> file = mw.file();
    const char* why = nullptr;
    gMissionRootOwner = missionReadStream(file.data(), file.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    executorAlloc(&gScriptExecutor);
    executorReset(&gScriptExecutor);
    gMissionScene = &scene;
    // The corridor's level group stands loaded.
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    scene.next = gSceneList;
    gSceneList = &scene;
    gGameScene = &scene;
    gMissionFrameCount = 1;
    gMission1HintsEnabled = 0;
    heroObject = Mission_CreateCharacter(&scene, record(MT_CHARACTER, 0), 1, nullptr);
    if (heroObject) heroObject->ai->currentState = &kStill;
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
    frames(2);
  }
  static void* record(MISSION_TABLE_ID table, int32_t index) {
    return missionAddress(gMissionRoot, missionRecord(gMissionRoot, table, index));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      gNow += 16'666'667;
      mainRunPass();
    }
    pending::clear();
  }
  void makeRats() {
    if (!rats.empty()) return;
    for (int i = 0; i < kRats; ++i) {
      LEVEL_OBJECT* r = aiCreateCharacter(record(MT_CHARACTER, i + 1), -1, nullptr, nullptr);
      if (!r) continue;
      ratCommand(r, RAT_ROUTE, record(MT_ROUTE, 0));
      rats.push_back(r);
    }
  }
  void dropRats() {
    for (LEVEL_OBJECT* r : rats) levelObjectDestroy(r);
    rats.clear();
    frames(2);  // the pool takes them back
  }
};
World& world() {
  static World w;
  return w;
}

// ---- Kelvamorr's final battle ----
struct KelvamorrArena {
  toollib::OwnedModel boss{toollib::kelvamorrModelSpec("kelvamorr")};
  std::deque<toollib::OwnedModel> props;
  std::deque<std::string> roomNames;
  std::deque<MODEL> roomModels;
  std::vector<LEVEL_OBJECT*> objects;
  LEVEL_OBJECT* kelvamorr = nullptr;
  explicit KelvamorrArena(World& w) {
    for (const toollib::AnimSpec& a : toollib::kelvamorrAnimSpecs(2.0f)) boss.add(a);
    World::list(&boss.model);
    for (const std::string& name : toollib::kelvamorr68RoomNames()) {
      toollib::RoomModelSpec s;
      s.meshMin = {120, -8, -15};
      s.meshMax = {140, 4, 15};
      roomNames.push_back(name);
      roomModels.emplace_back();
      MODEL& m = roomModels.back();
      m.name = roomNames.back().c_str();
      World::list(&m);
      const std::vector<uint8_t> bytes = toollib::roomModelBytes(s);
      roomModelAttach(&m, bytes.data(), bytes.size());
      roomCreate(&w.scene, m.name, 0, int32_t(1 + roomNames.size()));
    }
    for (const toollib::KelvamorrProp& p : toollib::kelvamorr68Arena()) {
      props.emplace_back(toollib::kelvamorrPropSpec(p.name));
      World::list(&props.back().model);
      xmathMatrix m;
      xmathTranslationMatrix(&m, p.x, p.y, p.z);
      // The freak tube is a destructible, as the mission's loader makes it.
      LEVEL_OBJECT* o = p.name == "blowup_freaktube" ? destructCreate(DESTRUCT_PIECE, &props.back().model, &m, 1, nullptr)
                                                     : levelObjectCreate(&w.scene, &props.back().model, &m, 0, 0, 0);
      if (o) objects.push_back(o);
    }
  }
  void start(World& w) {
    if (kelvamorr) return;
    kelvamorr = aiCreateCharacter(World::record(MT_CHARACTER, kRats + 2), -1, nullptr, nullptr);
    w.frames(2);
  }
  void stop(World& w) {
    if (!kelvamorr) return;
    levelObjectDestroy(kelvamorr);
    kelvamorr = nullptr;
    w.frames(2);
  }
};
KelvamorrArena& kelvamorrArena() {
  static KelvamorrArena a(world());
  return a;
}
// The scripted hero: a row holds from its frame on (the controller's buttons in its own
// numbering, its left stick, y down); the script plays again every kHeroCycle frames. Button 2 is
// his punch, 3 his kick, 0 his jump and 4 his lock-on.
struct HeroPadRow {
  int32_t frame;
  uint32_t buttons;
  int16_t x, y;
};
constexpr int32_t kHeroCycle = 300;
constexpr HeroPadRow kHeroScript[] = {
    {0, 0, 0, -32000},              {70, 1u << 4, 0, -12000},      {90, 1u << 4 | 1u << 2, 0, 0},
    {96, 1u << 4, 0, 0},            {110, 1u << 4 | 1u << 2, 0, 0}, {116, 1u << 4, 0, 0},
    {130, 1u << 4 | 1u << 3, 0, 0}, {136, 1u << 4, 0, 0},          {150, 0, 32000, 0},
    {180, 1u << 0, 0, 0},           {186, 0, 0, 32000},            {230, 0, -32000, -20000},
    {260, 1u << 3, 0, 0},           {266, 1u << 2, 0, 0},          {272, 0, 0, 0},
};
struct ScriptedHero {
  int pad = -1;
  uint32_t buttons = 0;
  int16_t x = 0, y = 0;
  // The hero back at his start on his own first state, the controller his pad reads.
  void begin(World& w) {
    if (pad < 0) {
      pad = dinput_test_attach_controller("Bench Pad", 0, 0, false);
      PadInit(&gPad, 0, 0);
      inputDefaultButtonMap(&gPad);
      inputSetGameMode();
    }
    set({0, 0, 0, 0});
    if (LEVEL_OBJECT* h = w.heroObject) {
      for (xmathMatrix& m : h->sceneObject->placement) m.m[12] = 18, m.m[13] = 0, m.m[14] = 0;
      h->sceneObject->room = 1;
      h->health = h->maxHealth;
      // His own first state, as the mission start gives it to a character that has none.
      h->ai->currentState = nullptr;
      Mission_SetCharacterStartState(h);
    }
  }
  void set(const HeroPadRow& r) {
    for (int b = 0; b < 16; ++b)
      if (((buttons ^ r.buttons) >> b) & 1) dinput_test_set_button(pad, b, (r.buttons >> b) & 1);
    if (r.x != x) dinput_test_set_axis(pad, 0, r.x);
    if (r.y != y) dinput_test_set_axis(pad, 1, r.y);
    buttons = r.buttons, x = r.x, y = r.y;
  }
  // The frames with the script's rows played into the controller as they fall due.
  void frames(World& w, int n) {
    for (int f = 0; f < n; ++f) {
      const int32_t at = f % kHeroCycle;
      for (const HeroPadRow& r : kHeroScript)
        if (r.frame == at) set(r);
      w.frames(1);
    }
  }
  // Standing again, as the other benchmarks have him.
  void end(World& w) {
    set({0, 0, 0, 0});
    w.frames(1);
    if (LEVEL_OBJECT* h = w.heroObject) {
      if (h->grabLink) suppReleaseGrabbed(h->grabLink, h);
      h->ai->currentState = &kStill;
      for (xmathMatrix& m : h->sceneObject->placement) m.m[12] = 18, m.m[13] = 0, m.m[14] = 0;
      h->sceneObject->room = 1;
      h->health = h->maxHealth;
    }
  }
};
ScriptedHero& scriptedHero() {
  static ScriptedHero h;
  return h;
}
int kelvamorrFrames() { return ratio_quick() ? 1500 : kFrames; }
void BM_KelvamorrFinalFrames(benchmark::State& state) {
  World& w = world();
  w.dropRats();
  KelvamorrArena& a = kelvamorrArena();
  ScriptedHero& hero = scriptedHero();
  hero.begin(w);
  a.start(w);
  state.counters["started"] = gKelva68.arena ? 1 : 0;
  for (auto _ : state) hero.frames(w, kelvamorrFrames());
  state.counters["battle"] = gKelva68.arena ? 1 : 0;
  // The script moved him (off his start along the corridor).
  state.counters["hero_moved"] = w.heroObject && std::fabs(w.heroObject->sceneObject->placement[0].m[12] - 18) > 0.5f;
  hero.end(w);
}
void BM_KelvamorrAbsentFrames(benchmark::State& state) {
  World& w = world();
  w.dropRats();
  kelvamorrArena().stop(w);
  ScriptedHero& hero = scriptedHero();
  hero.begin(w);
  for (auto _ : state) hero.frames(w, kelvamorrFrames());
  hero.end(w);
}
BENCHMARK(BM_KelvamorrFinalFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelvamorrAbsentFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RatsFrames(benchmark::State& state) {
  World& w = world();
  w.makeRats();
  for (auto _ : state) w.frames(kFrames);
  state.counters["rats"] = double(w.rats.size());
}
void BM_NoRatsFrames(benchmark::State& state) {
  World& w = world();
  w.dropRats();
  for (auto _ : state) w.frames(kFrames);
}
BENCHMARK(BM_RatsFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoRatsFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Vorsaad: the arena battle with his cape, beside the same frames without him ----
// Both run on the back end's trace device, as the game's start-up brings it up (an adapter
// without shaders, the screen from settings in memory), so that the frames draw his cape's
// strips into the frame's vertex buffer; each frame's calls are dropped as it ends. The back end
// goes down again after the pair, so the others run as before.
bool gTraceBackEnd = false;
void traceBackEndUp() {
  if (gTraceBackEnd) return;
  d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
  spec.caps.VertexShaderVersion = 0;
  spec.caps.PixelShaderVersion = 0;
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  d3d8host::set_adapters({spec});
  d3d8host::clear_trace();
  static const char kSettings[] = "[Render]\r\nScreenWidth=640\r\nScreenHeight=480\r\nScreenDepth=32\r\n";
  ini_forget();
  ini_open_memory(kSettings, sizeof kSettings - 1);
  gTraceBackEnd = rend_init() == 0;
  if (gTraceBackEnd) rend_init_resources();
}
void traceBackEndDown() {
  if (!gTraceBackEnd) return;
  rend_shutdown();
  d3d8host::clear_trace();
  ini_forget();
  gTraceBackEnd = false;
}
// The Vorsaad pair's frames: 10,000 as the other battles run; each draws his cape on the trace
// device, so a quick run (the check that the programs still run) takes 1,500 to stay within a
// minute under the sanitizers.
int vorsaadFrames() { return ratio_quick() ? 1500 : kFrames; }
// Frames on the trace device, each frame's calls dropped as it ends.
void tracedFrames(World& w, int n) {
  for (int i = 0; i < n; ++i) {
    w.frames(1);
    d3d8host::clear_trace();
  }
}
void BM_VorsaadFrames(benchmark::State& state) {
  World& w = world();
  w.dropRats();
  traceBackEndUp();
  if (!w.vorsaadObject) {
    w.vorsaadObject = aiCreateCharacter(World::record(MT_CHARACTER, kRats + 1), -1, nullptr, nullptr);
    if (w.vorsaadObject) vorsaadStartBattle(w.vorsaadObject);
  }
  for (auto _ : state) tracedFrames(w, vorsaadFrames());
  state.counters["cape"] = double(gVorsaadCape.mesh.particleCount);
}
void BM_NoVorsaadFrames(benchmark::State& state) {
  World& w = world();
  traceBackEndUp();
  if (w.vorsaadObject) {
    levelObjectDestroy(w.vorsaadObject);
    w.vorsaadObject = nullptr;
    w.frames(2);
  }
  for (auto _ : state) tracedFrames(w, vorsaadFrames());
  traceBackEndDown();
}
BENCHMARK(BM_VorsaadFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoVorsaadFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
// ---- the creature battle: ten thousand frames with 42 stalactites standing in the cavern ----
// The cavern is room 20 of its own mission; the creature stands at the arena's start point, its
// battle begun, and every frame its pre-update tests its body against the 42 stalactites (kind
// 36, set out of its reach so that all of them stand through the run); beside it the same frames
// with the creature destroyed.
constexpr int kStalactites = 42;
struct Cavern {
  SCENE scene;
  std::deque<std::string> roomNames;
  std::deque<MODEL> roomModels;
  toollib::OwnedModel hero{toollib::heroModelSpec("harek.mdl")};
  toollib::OwnedModel creatureModel{toollib::drulmakModelSpec("drulmak.mdl")};
  toollib::OwnedModel spike{toollib::crateModelSpec("spike_large", {-0.3f, 0, -0.3f}, {0.3f, 2.0f, 0.3f})};
  MAIN_HANDLER handler{};
  LEVEL_OBJECT* creature = nullptr;
  std::vector<ICE_STALACTITE> records = std::vector<ICE_STALACTITE>(kStalactites);
  std::unique_ptr<MISSION_ROOT> retired;
  Cavern() {
    // The corridor's world comes first (the window, the rooms' table, the hero standing in its
    // far room); its rats are taken back before the cavern's room and mission join it.
    World& corridor = world();
    corridor.dropRats();
    mainResetHandlers();
    gobjInit();
    zoneReset();
    toollib::RoomModelSpec spec;
    spec.meshMin = {0, -1, -10};
    spec.meshMax = {30, 8, 10};
    toollib::NaviFloorPlan plan;
    plan.rows.assign(20, std::string(30, '.'));
    plan.x0 = 0.0f;
    plan.z0 = -10.0f;
    spec.navi = toollib::naviFromFloorPlan(plan);
    roomNames.push_back("cavern");
    roomModels.emplace_back();
    MODEL& m = roomModels.back();
    m.name = roomNames.back().c_str();
    World::list(&m);
    const std::vector<uint8_t> bytes = toollib::roomModelBytes(spec);
    roomModelAttach(&m, bytes.data(), bytes.size());
    roomCreate(&scene, m.name, 0, DRULMAK_ARENA_ROOM);
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) hero.add(a);
    for (const toollib::AnimSpec& a : toollib::drulmakAnimSpecs()) creatureModel.add(a);
    World::list(&hero.model);
    World::list(&creatureModel.model);
    World::list(&spike.model);
    toollib::MissionWriter mw;
    mw.groups.push_back({"cavern", -1});
    for (int i = 0; i < DRULMAK_ARENA_ROOM; ++i) mw.rooms.push_back({"unbuilt" + std::to_string(i), 0});
    mw.rooms.push_back({"cavern", 0});
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    mw.addCharacter("hero", mw.addCharacterType("harek", heroType), 25, 0, 8, DRULMAK_ARENA_ROOM);
    toollib::DrulmakCavernSpec cavern;
    cavern.room = DRULMAK_ARENA_ROOM;
    cavern.x = 5, cavern.z = 0;
    toollib::drulmakCavern(mw, cavern);
    const std::vector<uint8_t> file = mw.file();
    const char* why = nullptr;
    // The corridor's hero still reads his type from the corridor's mission: it is kept.
    retired = std::move(gMissionRootOwner);
    gMissionRootOwner = missionReadStream(file.data(), file.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    executorReset(&gScriptExecutor);
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    scene.next = gSceneList;
    gSceneList->prev = &scene;
    gSceneList = &scene;
    gGameScene = &scene;
    gMissionFrameCount = 1;
    gMission1HintsEnabled = 0;
    gStartPoint = DRULMAK_START_POINT;
    if (LEVEL_OBJECT* h = Mission_CreateCharacter(&scene, World::record(MT_CHARACTER, 0), 1, nullptr))
      h->ai->currentState = &kStill;
    creature = aiCreateCharacter(World::record(MT_CHARACTER, 1), -1, nullptr, nullptr);
    gDrulmakBattleStarted = 1;
    // The stalactites stand in three rows along the far wall, stuck in the floor.
    for (int i = 0; i < kStalactites; ++i) {
      xmathMatrix at;
      xmathIdentityMatrix(&at);
      at.m[12] = 12.0f + 0.4f * float(i % 14), at.m[13] = 0, at.m[14] = -8.0f + 0.6f * float(i / 14);
      LEVEL_OBJECT* s = levelObjectCreate(&scene, &spike.model, &at, 0, DRULMAK_ARENA_ROOM, 0);
      if (!s) continue;
      s->kind = STALACTITE_KIND;
      records[size_t(i)].state = STALACTITE_FALLEN;
      s->kindData = &records[size_t(i)];
      s->withoutCollision = 0;
    }
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      gNow += 16'666'667;
      mainRunPass();
    }
    pending::clear();
  }
  void dropCreature() {
    if (!creature) return;
    levelObjectDestroy(creature);
    creature = nullptr;
    frames(2);
  }
};
Cavern& cavern() {
  static Cavern c;
  return c;
}
void BM_DrulmakStalactiteFrames(benchmark::State& state) {
  Cavern& c = cavern();
  for (auto _ : state) c.frames(kFrames);
  int32_t standing = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) standing += o->kind == STALACTITE_KIND && !(o->flags & LOBJ_OUT_OF_PLAY);
  state.counters["stalactites"] = double(standing);
}
void BM_DrulmakAbsentFrames(benchmark::State& state) {
  Cavern& c = cavern();
  c.dropCreature();
  for (auto _ : state) c.frames(kFrames);
}
BENCHMARK(BM_DrulmakStalactiteFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrulmakAbsentFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the vortex: crossing the corridor with six debris and three rats it takes, beside the same
// frames without it ----
void BM_VortexFrames(benchmark::State& state) {
  World& w = world();
  if (w.vorsaadObject) {
    levelObjectDestroy(w.vorsaadObject);
    w.vorsaadObject = nullptr;
    w.frames(2);
  }
  if (w.crates.empty())
    for (int32_t i = 0; i < 40; ++i) {
      void* entry = World::record(MT_PLACED, i);
      const uint32_t at = uint32_t(missionOffsetOf(gMissionRoot, entry));
      const int64_t mo = missionPointer(gMissionRoot, at + 8);
      void* cls = missionAddress(gMissionRoot, missionPointer(gMissionRoot, at + 4));
      if (LEVEL_OBJECT* o = Mission_CreatePlacedObject(entry, cls, missionI32(gMissionRoot, uint32_t(mo) + 64), &w.crate.model,
                                                       -1, missionAddress(gMissionRoot, mo)))
        w.crates.push_back(o);
    }
  // A vortex that has taken its three and collapsed is followed by the next crossing, with three
  // more, so every frame has one.
  int32_t crossings = 0;
  auto cross = [&w, &crossings] {
    for (LEVEL_OBJECT* c : w.vortexCharacters)
      if (c->serial && !(c->linkWord & LOBJ_LINK_DESTROYED)) levelObjectDestroy(c);
    w.vortexCharacters.clear();
    for (int32_t i = 0; i < 3; ++i)
      if (LEVEL_OBJECT* c = aiCreateCharacter(World::record(MT_CHARACTER, w.firstVortexCharacter + i), -1, nullptr, nullptr))
        w.vortexCharacters.push_back(c);
    w.vortex = vortexSetUp(World::record(MT_RECORD12, w.vortexStart), World::record(MT_ROUTE, w.vortexRoute), nullptr);
    vortexGo();
    ++crossings;
  };
  int32_t most = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      if (!vortexFirst()) cross();
      w.frames(1);
      if (VORTEX* v = vortexFirst()) most = std::max(most, v->debrisCount);
    }
  }
  state.counters["debris"] = double(most);
  state.counters["crossings"] = double(crossings);
}
void BM_NoVortexFrames(benchmark::State& state) {
  World& w = world();
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (g->alive && g->type == GOBJ_TYPE_VORTEX) gobjKill(g);
  w.vortex = nullptr;
  for (LEVEL_OBJECT* c : w.vortexCharacters)
    if (c->serial && !(c->linkWord & LOBJ_LINK_DESTROYED)) levelObjectDestroy(c);
  w.vortexCharacters.clear();
  w.frames(2);
  for (auto _ : state) w.frames(kFrames);
  // The other benchmarks' rounds run without the crates.
  for (LEVEL_OBJECT* c : w.crates)
    if (c->serial && !(c->linkWord & LOBJ_LINK_DESTROYED)) levelObjectDestroy(c);
  w.crates.clear();
  w.frames(2);
}
BENCHMARK(BM_VortexFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoVortexFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
// ---- the void arena's battle: ten thousand frames in a ring of eight columns with its 24 gas
// clouds and six arena soldiers, the Brontavex fighting the hero in it, beside the same frames
// with the boss absent (the arena then stands idle). Its own room (21) and mission, made as the
// cavern's are. ----
constexpr int32_t kRingRoom = 21;
constexpr int kArenaSoldiers = 6;
struct VoidRing {
  SCENE scene;
  std::deque<std::string> roomNames;
  std::deque<MODEL> roomModels;
  toollib::OwnedModel hero{toollib::heroModelSpec("harek.mdl")};
  toollib::OwnedModel boss{toollib::brontavexModelSpec("brontavex")};
  toollib::OwnedModel post{toollib::arenaPostModelSpec("arenapost")};
  MAIN_HANDLER handler{};
  LEVEL_OBJECT* bossObject = nullptr;
  std::vector<LEVEL_OBJECT*> soldiers;
  std::unique_ptr<MISSION_ROOT> retired;
  VoidRing() {
    world().dropRats();
    mainResetHandlers();
    gobjInit();
    toollib::RoomModelSpec spec;
    spec.meshMin = {5, -1, -10};
    spec.meshMax = {25, 8, 10};
    toollib::NaviFloorPlan plan;
    plan.rows.assign(20, std::string(20, '.'));
    plan.x0 = 5.0f;
    plan.z0 = -10.0f;
    spec.navi = toollib::naviFromFloorPlan(plan);
    roomNames.push_back("voidring");
    roomModels.emplace_back();
    MODEL& m = roomModels.back();
    m.name = roomNames.back().c_str();
    World::list(&m);
    const std::vector<uint8_t> bytes = toollib::roomModelBytes(spec);
    roomModelAttach(&m, bytes.data(), bytes.size());
    roomCreate(&scene, m.name, 0, kRingRoom);
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) hero.add(a);
    for (const toollib::AnimSpec& a : toollib::brontavexAnimSpecs()) boss.add(a);
    for (uint16_t id : {0, 1}) {
      toollib::AnimSpec a;
      a.name = "post" + std::to_string(id);
      a.id = id;
      post.add(a);
    }
    World::list(&hero.model);
    World::list(&boss.model);
    World::list(&post.model);
    toollib::MissionWriter mw;
    mw.groups.push_back({"voidring", -1});
    for (int i = 0; i < kRingRoom; ++i) mw.rooms.push_back({"unbuilt" + std::to_string(i), 0});
    mw.rooms.push_back({"voidring", 0});
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    mw.addCharacter("hero", mw.addCharacterType("harek", heroType), 17, 0, 1, kRingRoom);
    toollib::CharTypeSpec bossType;
    bossType.typeIndex = BRONTAVEX_TYPE;
    mw.addCharacter("brontavex", mw.addCharacterType("brontavex", bossType), 15, 0, 0, kRingRoom);
    toollib::CharTypeSpec soldierType;
    soldierType.typeIndex = VOID_ARENA_SOLDIER_TYPE;
    const int32_t st = mw.addCharacterType("brontavex", soldierType);
    for (int i = 0; i < kArenaSoldiers; ++i)
      mw.addCharacter("gunner" + std::to_string(i), st, 13.0f + 0.8f * float(i), 0, 2, kRingRoom);
    const std::vector<uint8_t> file = mw.file();
    const char* why = nullptr;
    retired = std::move(gMissionRootOwner);
    gMissionRootOwner = missionReadStream(file.data(), file.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    executorReset(&gScriptExecutor);
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
    scene.next = gSceneList;
    if (gSceneList) gSceneList->prev = &scene;
    gSceneList = &scene;
    gGameScene = &scene;
    gMissionFrameCount = 1;
    gMission1HintsEnabled = 0;
    if (LEVEL_OBJECT* h = Mission_CreateCharacter(&scene, World::record(MT_CHARACTER, 0), 1, nullptr))
      h->ai->currentState = &kStill;
    handler = gGameHandler;
    handler.enter = nullptr;
    handler.leave = nullptr;
    mainPushHandler(&handler);
    // The ring of eight posts around (15, 0), set up and switched on, its 24 clouds alive.
    for (int i = 0; i < 8; ++i) {
      const float a = 0.7853982f * float(i);
      xmathMatrix at;
      xmathTranslationMatrix(&at, 15.0f + 4.0f * std::cos(a), 0, 4.0f * std::sin(a));
      voidArenaAddPost(nullptr, &at, kRingRoom);
    }
    frames(2);
    for (VOID_ARENA_GAS_CLOUD& c : gVoidArenaGasClouds) c.active = 1, c.life = 1e9f, c.position = {15, 0.5f, 0};
    for (int i = 0; i < kArenaSoldiers; ++i)
      if (LEVEL_OBJECT* o = aiCreateCharacter(World::record(MT_CHARACTER, 2 + i), -1, nullptr, nullptr)) soldiers.push_back(o);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      gNow += 16'666'667;
      mainRunPass();
    }
    pending::clear();
  }
  void withBoss(bool on) {
    if (on && !bossObject) {
      bossObject = aiCreateCharacter(World::record(MT_CHARACTER, 1), -1, nullptr, nullptr);
      frames(2);
    }
    if (!on && bossObject) {
      levelObjectDestroy(bossObject);
      bossObject = nullptr;
      frames(2);
    }
  }
};
VoidRing& voidRing() {
  static VoidRing r;
  return r;
}
void BM_BrontavexArenaFrames(benchmark::State& state) {
  VoidRing& r = voidRing();
  r.withBoss(true);
  for (auto _ : state) r.frames(kFrames);
  state.counters["posts"] = gVoidArena ? double(gVoidArena->postCount) : 0;
  state.counters["soldiers"] = double(r.soldiers.size());
}
void BM_BrontavexAbsentFrames(benchmark::State& state) {
  VoidRing& r = voidRing();
  r.withBoss(false);
  for (auto _ : state) r.frames(kFrames);
}
BENCHMARK(BM_BrontavexArenaFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrontavexAbsentFrames)->Iterations(1)->Unit(benchmark::kMillisecond);


// ---- the void droids hunting and two camera drones sweeping, beside the same frames without ----
void BM_VoidDroidsFrames(benchmark::State& state) {
  World& w = world();
  w.dropRats();
  for (int i = 0; i < 3; ++i)
    if (LEVEL_OBJECT* d = aiCreateCharacter(World::record(MT_CHARACTER, w.firstVoidDroid + i), -1, nullptr, nullptr))
      w.voidDroids.push_back(d);
  for (int32_t o : w.droneObjects)
    if (LEVEL_OBJECT* d = voidCameraCreate(World::record(MT_OBJECT, o), World::record(MT_ROUTE, w.droneRoute), 2.0f, 0,
                                           0.0f, 8.0f, 2, 0))
      w.voidDroids.push_back(d);
  for (auto _ : state) w.frames(kFrames);
  state.counters["hunters"] = double(gVoidDroidHunters);
}
void BM_NoVoidDroidsFrames(benchmark::State& state) {
  World& w = world();
  for (LEVEL_OBJECT* d : w.voidDroids)
    if (d->serial && !(d->linkWord & LOBJ_LINK_DESTROYED)) levelObjectDestroy(d);
  w.voidDroids.clear();
  w.frames(2);
  for (auto _ : state) w.frames(kFrames);
}
BENCHMARK(BM_VoidDroidsFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoVoidDroidsFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

RATIO_BENCH_MAIN(reporter.printRatio("rats_10000_frames", "BM_RatsFrames", "BM_NoRatsFrames"),
                 reporter.printRatio("vorsaad_battle", "BM_VorsaadFrames", "BM_NoVorsaadFrames"),
                 reporter.printRatio("drulmak_stalactites", "BM_DrulmakStalactiteFrames", "BM_DrulmakAbsentFrames"),
                 reporter.printRatio("kelvamorr_final", "BM_KelvamorrFinalFrames", "BM_KelvamorrAbsentFrames"),
                 reporter.printRatio("vortex", "BM_VortexFrames", "BM_NoVortexFrames"),
                 reporter.printRatio("brontavex_arena", "BM_BrontavexArenaFrames", "BM_BrontavexAbsentFrames"),
                 reporter.printRatio("void_droids", "BM_VoidDroidsFrames", "BM_NoVoidDroidsFrames"))
