// Fuzzes the boss battles: random pad input through 1,200 frames of each battle, with the
// arena's pieces dropped or doubled at random. The input's first byte picks the arena of the
// table; the next eight are the arena's own (its builder reads them; most take each as the count
// of one of its objects, 0, 1 or 2); the rest is the pad, two bytes a frame and repeated to the
// end of the run: the held buttons (a held attack button, 0x80 of the first byte, lands a blow on
// the boss in the zone of the second byte), and the random rows' draws come from it too.
// Each arena's builder (fuzz/bossbattle_<boss>.h) writes its boss into the mission (the hero is
// its character 0, a record only: he is not made) and makes its objects; the harness makes the
// characters, runs the frames through the scene's animations, their control-state updates, the
// melee hit test's calls of the boss's hit callback, the general objects and the zones, and takes
// it all down again. A crash, a read outside a block, a hang or a failed check is a finding: an
// arena that lacks a piece is logged and its boss fights plainly. An arena whose set piece the
// hero drives (a manned gun, the piloted droid) asks for the hero: he is made from the harness's
// "hero" character, the frame's two bytes become his buttons and sticks, and the level objects'
// updates, his control state and the projectiles run as the game's world update runs them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/weapons.h"
#include "camera/dcam.h"
#include "camera/gamecam.h"
#include "bosses/bosses.h"
#include "bosses/drulmak_arena.h"
#include "chunkwriter.h"
#include "support/empty_bundles.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "psys/fxprims.h"
#include "psys/gobj.h"
#include "psys/shockwave.h"
#include "render/all.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"
#include "boss_room.h"

// Lists a model with the game's models, and takes it out again.
inline void bossBattleListModel(MODEL* m) { fuzz_support::listModel(m); }
inline void bossBattleUnlistModel(MODEL* m) {
  if (m->prev) m->prev->next = m->next;
  else gModelHead = m->next;
  if (m->next) m->next->prev = m->prev;
  m->next = m->prev = nullptr;
}
// What a builder is given: the mission to write its boss into, the scene its objects stand in,
// the arena's eight bytes and their counts (each byte mod 3), and what the run lists of models.
struct BossBattle {
  toollib::MissionWriter* mission = nullptr;
  SCENE* scene = nullptr;
  uint8_t bytes[8] = {};
  uint8_t counts[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // Called once the mission is loaded, before the characters are made: the arena's objects.
  void (*makeObjects)(BossBattle& battle) = nullptr;
  // Called once the hero and the characters are made, with the first character made (or null):
  // what the arena starts on them.
  void (*started)(BossBattle& battle, LEVEL_OBJECT* first) = nullptr;
  // Called after the objects are destroyed: what else the arena made (its rooms).
  void (*takeDown)(BossBattle& battle) = nullptr;
  std::vector<LEVEL_OBJECT*> objects;
  // The arena's first made character stands in for the hero: the boss's target, not updated, put
  // at one of sixteen points over the arena's rooms by the pad's second byte (16 and above: where
  // it stands).
  bool standInHero = false;
  // The hero made from the harness's "hero" (character 1, at (2, 0, 0)) on the generated hero
  // model and driven by the pad, not made again as a character: the frame's first byte holds
  // eight of his buttons (kHeroButtons), the second byte his sticks (two bits an axis: still,
  // inside the dead zone, full back, full forward). The level objects' updates (the characters'
  // among them), his control state and the projectiles then run each frame; the arenas without
  // him run as before.
  bool heroDriven = false;
  // The eight buttons of the frame's first byte for a driven hero, bit by bit (null: the set
  // pieces' buttons, kHeroButtons).
  const uint64_t* heroButtons = nullptr;
  // Models listed for this run only (an arena whose models differ from run to run).
  std::vector<std::unique_ptr<toollib::OwnedModel>> owned;
  toollib::OwnedModel* addModel(const toollib::ModelSpec& spec, const std::vector<toollib::AnimSpec>& anims) {
    owned.push_back(std::make_unique<toollib::OwnedModel>(spec));
    for (const toollib::AnimSpec& a : anims) owned.back()->add(a);
    bossBattleListModel(&owned.back()->model);
    return owned.back().get();
  }
  ~BossBattle() {
    for (auto& o : owned) bossBattleUnlistModel(&o->model);
  }
};
struct BossArena {
  const char* name;
  void (*builder)(BossBattle& battle);
};

// Takes a room of the run down with its scene object.
inline void bossBattleTakeDownRoom(int32_t id) {
  ROOM* r = roomGet(id);
  if (!r) return;
  if (r->sceneObject) objectDestroy(r->sceneObject), r->sceneObject = nullptr;
  roomDestroy(id);
}

#include "bossbattle_brontavex.h"
#include "bossbattle_droid.h"
#include "bossbattle_drulmak.h"
#include "bossbattle_kelvamorr.h"
#include "bossbattle_riggun.h"
#include "bossbattle_tolvoleader.h"
#include "bossbattle_turret.h"
#include "bossbattle_vessalinth.h"

namespace {
// The hero's buttons of a hero-driven arena, bit by bit of the frame's first byte: the action
// (mount, climb in), the guns' trigger, the droid's charge and fire, the zoom and the turret's
// stepped aim buttons.
constexpr uint64_t kHeroButtons[8] = {1ull << 0, 1ull << 23, 1ull << 28, 1ull << 29,
                                      0x200, 0x400, 0x800, 0x1000};
int8_t heroAxis(uint8_t bits) {
  static const int8_t kValues[4] = {0, 40, -127, 127};
  return kValues[bits & 3];
}
void heroPad(uint8_t held, uint8_t second, const uint64_t* table = nullptr) {
  if (!table) table = kHeroButtons;
  uint64_t buttons = 0;
  for (int b = 0; b < 8; ++b)
    if (held & (1u << b)) buttons |= table[b];
  gPadHeld = buttons;
  gPad.leftX = gPad.leftProcX = heroAxis(second);
  gPad.leftY = gPad.leftProcY = heroAxis(second >> 2);
  gPad.rightX = gPad.rightProcX = heroAxis(second >> 4);
  gPad.rightY = gPad.rightProcY = heroAxis(second >> 6);
}
// The generated hero model with its animations, made once and listed for a hero-driven run only:
// the other arenas' "hero" has no model and is not made.
MODEL* heroModel() {
  static toollib::OwnedModel* model = [] {
    auto* o = new toollib::OwnedModel(toollib::heroModelSpec("harek.mdl"));
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) o->add(a);
    return o;
  }();
  return &model->model;
}
[[noreturn]] void unlisted(const char* message) {
  std::fprintf(stderr, "failed check: %s\n", message);
  std::abort();
}
void putStandIn(LEVEL_OBJECT* o, uint8_t where) {
  if (!o || !o->sceneObject || where >= 16) return;
  const float x = -5.0f + 3.0f * float(where), z = float(int(where % 5) - 2) * 3.0f;
  for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = x, m.m[13] = 0, m.m[14] = z;
  o->sceneObject->room = int16_t(x < 0 ? 0 : x < 20 ? 1 : x < 40 ? 2 : 3);
}

const BossArena kArenas[] = {
    {"kelvamorr", bossBattleKelvamorr},
    {"kelvamorr68", bossBattleKelvamorr68},
    {"drulmak", bossBattleDrulmak},
    {"squad leader", bossBattleSquadLeader},
    {"freak", bossBattleFreak},
    {"vessalinth", bossBattleVessalinth},
    {"brontavex", bossBattleBrontavex},
    {"manned turret", bossBattleTurret},
    {"rig gun", bossBattleRigGun},
    {"piloted droid", bossBattleDroid},
};
constexpr size_t kHeader = 9;  // the arena byte and the arena's eight
constexpr int kFrames = 1200;

// The random rows draw from the pad's bytes.
const uint8_t* sDraws = nullptr;
size_t sDrawCount = 0, sDrawAt = 0;
uint32_t draw() { return sDrawCount ? uint32_t(sDraws[sDrawAt++ % sDrawCount]) * 4u : 0u; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool hooked = false;
  if (!hooked) {
    plat_set_fatal_hook(unlisted);
    levelObjectInitPool();
    allSetStreamIo(&test_support::kEmptyBundles);  // the squad leader's knife and the like
  }
  hooked = true;
  if (size < kHeader) return 0;
  const BossArena& arena = kArenas[data[0] % (sizeof kArenas / sizeof kArenas[0])];
  toollib::MissionWriter m = toollib::tinyMission(0, "room0");
  toollib::CharTypeSpec heroType;
  heroType.typeFlags = 1;
  heroType.typeIndex = -1;
  m.addCharacter("hero", m.addCharacterType("harek", heroType), 2, 0, 0, 0);
  SCENE scene{};
  BossBattle battle;
  battle.mission = &m;
  battle.scene = &scene;
  for (int i = 0; i < 8; ++i) battle.bytes[i] = data[1 + i], battle.counts[i] = data[1 + i] % 3;
  arena.builder(battle);
  const std::vector<uint8_t> file = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  gMissionScene = &scene;
  // The mission's level group stands loaded.
  if (gMissionRoot->tables[MT_LEVELGROUP].count > 0) gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
  gFrameTime = 1.0f / 60;
  controlStateClearList();
  gobjInit();
  zoneReset();
  fuzz_support::makeBossRoom(&scene);
  if (battle.heroDriven) {
    // As the mission start does: the weapon rows take their records, the pool starts empty.
    WepControl_Init();
    WepTypes_Init();
    bossBattleListModel(heroModel());
  }
  if (battle.makeObjects) battle.makeObjects(battle);
  // The models listed so far are kept for the run; what the characters list of their own goes
  // with them.
  MODEL* const modelsKept = gModelHead;
  LEVEL_OBJECT* driven = nullptr;
  if (battle.heroDriven) {
    driven = Mission_CreateCharacter(&scene, missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, 1)),
                                     1, nullptr);
    // His first state, as the mission start gives every character its own.
    if (driven) Mission_SetCharacterStartState(driven);
  }
  const uint8_t* pad = data + kHeader;
  const size_t padSize = (size - kHeader) & ~size_t(1);
  sDraws = pad, sDrawCount = padSize, sDrawAt = 0;
  controlStateSetRandomSource(draw);
  std::vector<LEVEL_OBJECT*> characters;
  // Character 0, the hero, stays a record; so do the arenas' marker characters (the ceiling
  // points and the like).
  for (uint32_t i = 1; i < gMissionRoot->tables[MT_CHARACTER].count; ++i) {
    const int32_t rec = missionRecord(gMissionRoot, MT_CHARACTER, int32_t(i));
    const char* own = missionText(gMissionRoot, uint32_t(rec));
    if (own && std::strncmp(own, "stalag", 6) == 0) continue;
    if (driven && i == 1) continue;
    if (LEVEL_OBJECT* c = aiCreateCharacter(missionAddress(gMissionRoot, rec), -1, nullptr, nullptr)) characters.push_back(c);
  }
  LEVEL_OBJECT* const standIn = battle.standInHero && !characters.empty() ? characters.front() : nullptr;
  gPlayerLevelObject = driven ? driven : standIn;
  if (battle.started) battle.started(battle, characters.empty() ? nullptr : characters.front());
  for (int frame = 0; frame < kFrames; ++frame) {
    const size_t at = padSize ? (2 * size_t(frame)) % padSize : 0;
    const uint8_t held = padSize ? pad[at] : 0, second = padSize ? pad[at + 1] : 0xFF;
    gPadPrev = gPadHeld;
    gPadHeld = uint64_t(held) | uint64_t(second) << 8;
    if (battle.heroDriven) {
      heroPad(held, second, battle.heroButtons);
      // A director camera's shot (the rig gun's climb-in) runs first, as the game's pre-update
      // runs it.
      if (gDirectorCamActive) dcamUpdate();
    }
    putStandIn(standIn, second);
    ++gFrameCount;
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    for (SCENE_OBJECT* o = scene.objects; o; o = o->next) objectFrameUpdate(o, gFrameTime);
    if (battle.heroDriven) {
      projectileSpawnStep();
      levelObjectUpdateAll();
    }
    for (LEVEL_OBJECT* c : characters) {
      if (c == standIn || !c->ai || !c->ai->currentState) continue;
      // A hero-driven arena's characters were updated with the level objects.
      if (!battle.heroDriven) controlStateUpdate(c);
      // A held attack button lands a blow as the melee hit test would.
      if ((held & 0x80) && c->ai && c->ai->stateDef && c->ai->stateDef->hit)
        if (const CS_CALLBACK* h = controlStateCallback(c->ai->stateDef->hit, CS_CB_DEF_HIT))
          h->hit(c, gPlayerLevelObject, int16_t(second & 0x6F), 0);
    }
    gobjUpdateAll();
    if (battle.heroDriven) {
      if (gPlayerLevelObject && gPlayerLevelObject->ai && gPlayerLevelObject->ai->currentState)
        controlStatePlayerStep(&gPlayerLevelObject);
      projectileUpdateAll();
    }
    gobjFlushKilled();
    zoneUpdate();
    gWorldTime += gFrameTime;
  }
  controlStateSetRandomSource(nullptr);
  gPadHeld = gPadPrev = 0;
  if (battle.heroDriven) {
    heroPad(0, 0);
    projectileReleaseAll();
  }
  gPlayerLevelObject = nullptr;
  for (LEVEL_OBJECT* c : characters) levelObjectDestroy(c);
  // What the run made besides (thrown crates, debris, attachments) goes too, as at a level's end.
  levelObjectDestroyAll();
  levelObjectReleaseAll();
  for (LEVEL_OBJECT* o : battle.objects) levelObjectDestroy(o);
  gobjKillAll();
  gobjFlushKilled();
  zoneReset();
  hemisphere_clear_scene(nullptr);
  shockwaveClearScene(nullptr);
  if (battle.takeDown) battle.takeDown(battle);
  if (driven) {
    gameCamDestroy();
    gPlayerSceneObject = nullptr;
  }
  bossBattleTakeDownRoom(0);
  controlStateClearList();
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  // Scene objects are reaped over two passes (their double-buffered matrices).
  for (int pass = 0; pass < 2; ++pass)
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  Mission_FreeRoot();
  // The bundles the run loaded (the squad leader's knife, empty here) go with the level; the
  // arena's models, which no bundle made, stay listed.
  gModelHead = nullptr;
  allUnloadBin(0);
  gModelHead = modelsKept;
  if (gModelHead) gModelHead->prev = nullptr;
  if (battle.heroDriven) bossBattleUnlistModel(heroModel());
  gMissionScene = nullptr;
  gTimeScale = 1.0f;
  gStartPoint = 0;
  return 0;
}
