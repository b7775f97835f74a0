// Fuzzes the boss battles: the input picks an arena (its first byte) and drops or doubles its
// pieces (the next bytes, read by the arena's builder), then drives 1,200 frames of the battle,
// two bytes a frame: the hero's place (one of sixteen points over the arena's rooms, or where he
// stands) and a blow on the boss (its zone, or none). Every character of the mission runs its
// control-state update each frame. A crash, a read outside a record, a hang or a failed check is
// a finding: a missing piece is logged and left out. Each arena's builder lives in its own
// header, bossbattle_<boss>.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bossbattle_vessalinth.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "render/object.h"
#include "render/world.h"

namespace {
[[noreturn]] void unlisted(const char*) { std::abort(); }

struct BossArena {
  const char* name;
  toollib::MissionWriter (*builder)(const uint8_t* data, size_t size);
  void (*models)();
};
const BossArena kArenas[] = {
    {"vessalinth", bossbattle::vessalinthMission, bossbattle::vessalinthModels},
};
constexpr size_t kArenaCount = sizeof kArenas / sizeof kArenas[0];
constexpr size_t kHeader = 8;  // the arena byte and the builder's bytes
constexpr int kFrames = 1200;

void putHero(LEVEL_OBJECT* hero, uint8_t where) {
  if (!hero || !hero->sceneObject || where >= 16) return;
  const float x = -5.0f + 3.0f * float(where), z = float(int(where % 5) - 2) * 3.0f;
  const int16_t room = int16_t(x < 0 ? 0 : x < 20 ? 1 : x < 40 ? 2 : 3);
  for (xmathMatrix& m : hero->sceneObject->placement) m.m[12] = x, m.m[13] = 0, m.m[14] = z;
  hero->sceneObject->room = room;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool hooked = false;
  if (!hooked) plat_set_fatal_hook(unlisted);
  hooked = true;
  if (size < 1) return 0;
  const BossArena& arena = kArenas[data[0] % kArenaCount];
  arena.models();
  toollib::MissionWriter m = arena.builder(data + 1, size - 1);
  const std::vector<uint8_t> file = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  SCENE scene{};
  gMissionScene = &scene;
  gFrameTime = 1.0f / 60;
  controlStateClearList();
  std::vector<LEVEL_OBJECT*> made;
  LEVEL_OBJECT* hero = nullptr;
  for (uint32_t i = 0; i < gMissionRoot->tables[MT_CHARACTER].count; ++i)
    if (LEVEL_OBJECT* c = aiCreateCharacter(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, i)), -1,
                                            nullptr, nullptr)) {
      made.push_back(c);
      if (i == 0) hero = c;
    }
  gPlayerLevelObject = hero;
  for (int frame = 0; frame < kFrames; ++frame) {
    const size_t at = kHeader + 2 * size_t(frame);
    const uint8_t where = at < size ? data[at] : 0xFF;
    const uint8_t blow = at + 1 < size ? data[at + 1] : 0;
    putHero(hero, where);
    for (LEVEL_OBJECT* c : made) {
      if (c == hero || !c->ai || !c->ai->stateDef) continue;
      if (blow & 1) {
        const CS_CALLBACK* h = controlStateCallback(c->ai->stateDef->hit, CS_CB_DEF_HIT);
        if (h && h->hit) h->hit(c, hero, int16_t(blow >> 1), 0);
      }
      controlStateUpdate(c);
    }
    gWorldTime += gFrameTime;
  }
  for (LEVEL_OBJECT* c : made) levelObjectDestroy(c);
  gPlayerLevelObject = nullptr;
  controlStateClearList();
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  Mission_FreeRoot();
  gMissionScene = nullptr;
  return 0;
}
