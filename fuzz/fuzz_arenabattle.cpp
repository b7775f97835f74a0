// Fuzzes the boss battles: random pad input through 1,200 frames of each battle, with the
// arena's objects dropped or doubled at random. The input's first byte picks the arena of the
// table, the next eight say how many of each of the arena's objects stand (0, 1 or 2), and the
// rest is the pad: one byte a frame of held buttons, the hero's blows on the boss among them.
// Each arena's builder (fuzz/bossbattle_<boss>.h) writes its boss into the mission and makes its
// objects; the harness makes the characters, runs the frames through their control-state updates,
// the general objects (the arenas that run as one) and the melee hit test's calls of the boss's
// hit callback, and takes it all down again. A crash, a read outside a block, a hang or a failed
// check is a finding: an arena that lacks a piece is logged and its boss fights plainly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/inputxb.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "psys/fxprims.h"
#include "psys/gobj.h"
#include "psys/shockwave.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

// What a builder is given: the mission to write its boss into, the scene its objects stand in,
// and the counts of its objects (0, 1 or 2 each, by the order the builder lists them).
struct BossBattle {
  toollib::MissionWriter* mission = nullptr;
  SCENE* scene = nullptr;
  uint8_t counts[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // Called once the mission is loaded, before the characters are made: the arena's objects.
  void (*makeObjects)(BossBattle& battle) = nullptr;
  std::vector<LEVEL_OBJECT*> objects;
};
struct BossArena {
  const char* name;
  void (*builder)(BossBattle& battle);
};

#include "bossbattle_brontavex.h"

namespace {
[[noreturn]] void unlisted(const char*) { std::abort(); }
const BossArena kArenas[] = {
    {"brontavex", bossBattleBrontavex},
};
constexpr int kFrames = 1200;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool hooked = false;
  if (!hooked) plat_set_fatal_hook(unlisted);
  hooked = true;
  if (size < 9) return 0;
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
  for (int i = 0; i < 8; ++i) battle.counts[i] = data[1 + i] % 3;
  arena.builder(battle);
  const std::vector<uint8_t> file = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  gMissionScene = &scene;
  gFrameTime = 1.0f / 60;
  controlStateClearList();
  gobjInit();
  if (battle.makeObjects) battle.makeObjects(battle);
  std::vector<LEVEL_OBJECT*> characters;
  for (uint32_t i = 1; i < gMissionRoot->tables[MT_CHARACTER].count; ++i)
    if (LEVEL_OBJECT* c = aiCreateCharacter(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, int32_t(i))),
                                            -1, nullptr, nullptr))
      characters.push_back(c);
  const uint8_t* pad = data + 9;
  const size_t padSize = size - 9;
  for (int frame = 0; frame < kFrames; ++frame) {
    const uint8_t held = padSize ? pad[size_t(frame) % padSize] : 0;
    gPadPrev = gPadHeld;
    gPadHeld = held;
    for (LEVEL_OBJECT* c : characters) {
      controlStateUpdate(c);
      // A held attack button lands a blow as the melee hit test would.
      if ((held & 0x80) && c->ai && c->ai->stateDef && c->ai->stateDef->hit)
        if (const CS_CALLBACK* h = controlStateCallback(c->ai->stateDef->hit, CS_CB_DEF_HIT))
          h->hit(c, gPlayerLevelObject, int16_t(held & 0x6F), 0);
    }
    gobjUpdateAll();
    gobjFlushKilled();
    gWorldTime += gFrameTime;
    ++gFrameCount;
  }
  for (LEVEL_OBJECT* c : characters) levelObjectDestroy(c);
  for (LEVEL_OBJECT* o : battle.objects) levelObjectDestroy(o);
  gobjKillAll();
  gobjFlushKilled();
  hemisphere_clear_scene(nullptr);
  shockwaveClearScene(nullptr);
  controlStateClearList();
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  Mission_FreeRoot();
  gMissionScene = nullptr;
  gTimeScale = 1.0f;
  return 0;
}
