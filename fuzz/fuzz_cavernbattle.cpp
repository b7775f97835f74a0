// Fuzzes the boss battles that run on general objects and zones (the ice cavern's): each input
// picks an arena of the table, whose builder adds its boss
// and its arena objects (some left out or doubled, as the input's first bytes say) to a mission
// of our writer with the hero; the rest of the input is the pad, one byte of held buttons a frame,
// through 1,200 frames of the characters' control-state updates, the general objects and the
// zones. A crash, a read outside a table, a hang or a failed check is a finding: an arena that
// misses its objects is logged and the battle goes on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/bosses.h"
#include "bosses/drulmak_arena.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "missionwriter.h"
#include "psys/gobj.h"
#include "render/object.h"
#include "render/world.h"
#include "bossbattle_drulmak.h"

namespace {
[[noreturn]] void unlisted(const char*) { std::abort(); }

struct BossArena {
  const char* name;
  size_t (*build)(toollib::MissionWriter& m, const uint8_t* data, size_t size);
};
const BossArena kArenas[] = {
    {"drulmak", bossbattle::drulmakArena},
};
constexpr int kFrames = 1200;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool hooked = false;
  if (!hooked) plat_set_fatal_hook(unlisted);
  hooked = true;
  if (size < 1) return 0;
  const BossArena& arena = kArenas[data[0] % (sizeof kArenas / sizeof kArenas[0])];
  ++data, --size;
  toollib::MissionWriter m = toollib::tinyMission(0, "room0");
  const size_t used = arena.build(m, data, size);
  data += used < size ? used : size, size -= used < size ? used : size;
  const std::vector<uint8_t> file = m.file();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(file.data(), file.size(), &why);
  if (!root) return 0;
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  SCENE scene{};
  gMissionScene = &scene;
  gFrameTime = 1.0f / 60;
  gobjInit();
  zoneReset();
  controlStateClearList();
  std::vector<LEVEL_OBJECT*> made;
  for (uint32_t i = 0; i < gMissionRoot->tables[MT_CHARACTER].count; ++i) {
    void* record = missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, i));
    // The arenas' marker characters (ceiling points and the like) stay records.
    const char* own = missionText(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_CHARACTER, i)));
    if (i > 0 && own && std::strncmp(own, "stalag", 6) == 0) continue;
    LEVEL_OBJECT* c = i == 0 ? Mission_CreateCharacter(&scene, record, 1, nullptr)
                             : aiCreateCharacter(record, -1, nullptr, nullptr);
    if (c) made.push_back(c);
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    gPad.previous = gPad.held;
    gPad.held = size > 0 ? uint64_t(data[size_t(frame) % size]) : 0;
    for (LEVEL_OBJECT* c : made) controlStateUpdate(c);
    gobjUpdateAll();
    gobjFlushKilled();
    zoneUpdate();
    gWorldTime += gFrameTime;
  }
  gPad.held = gPad.previous = 0;
  for (LEVEL_OBJECT* c : made) levelObjectDestroy(c);
  controlStateClearList();
  gobjKillAll();
  gobjFlushKilled();
  zoneReset();
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  Mission_FreeRoot();
  gMissionScene = nullptr;
  gStartPoint = 0;
  return 0;
}
