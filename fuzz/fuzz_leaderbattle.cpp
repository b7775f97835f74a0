// Fuzzes boss battles: the input picks an arena and its flags (arena objects dropped or doubled),
// then each byte pair after them is the pad's buttons for a frame of 1,200 frames in which every
// character of the battle runs its animations and its control-state update (the random rows
// drawn from the input too). A crash, a read outside a block, a hang or a failed check is a
// finding: missing or wrong arena data is logged and the battle goes on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bossbattle_tolvoleader.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "fuzz_support.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/object.h"
#include "render/world.h"

namespace {
struct BossArena {
  const char* name;
  void (*build)(toollib::MissionWriter& m, bossbattle::ArenaModels& models, uint8_t flags);
};
const BossArena kArenas[] = {
    {"squad leader", bossbattle::tolvoArena},
    {"freak", bossbattle::freakArena},
};
const uint8_t* sBytes = nullptr;
size_t sSize = 0, sAt = 0;
uint32_t draw() { return sSize ? uint32_t(sBytes[sAt++ % sSize]) * 4u : 0u; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < 2) return 0;
  const BossArena& arena = kArenas[data[0] % (sizeof kArenas / sizeof kArenas[0])];
  bossbattle::ArenaModels models;
  toollib::MissionWriter m = toollib::tinyMission(0, "room0");
  arena.build(m, models, data[1]);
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
  sBytes = data + 2, sSize = size - 2, sAt = 0;
  controlStateSetRandomSource(draw);
  std::vector<LEVEL_OBJECT*> made;
  try {
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_CHARACTER].count; ++i)
      if (LEVEL_OBJECT* c = aiCreateCharacter(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, int32_t(i))),
                                              -1, nullptr, nullptr))
        made.push_back(c);
    for (int frame = 0; frame < 1200; ++frame) {
      const size_t at = 2 + 2 * size_t(frame);
      gPadHeld = at + 1 < size ? uint64_t(data[at]) | uint64_t(data[at + 1]) << 8 : 0;
      ++gFrameCount;
      gMatrixBuffer ^= 1;
      gPrevMatrixBuffer ^= 1;
      for (SCENE_OBJECT* o = scene.objects; o; o = o->next) objectFrameUpdate(o, gFrameTime);
      for (LEVEL_OBJECT* c : made) controlStateUpdate(c);
      gWorldTime += gFrameTime;
    }
  } catch (const fuzz_support::Refused&) {
  }
  controlStateSetRandomSource(nullptr);
  for (LEVEL_OBJECT* c : made) levelObjectDestroy(c);
  controlStateClearList();
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  Mission_FreeRoot();
  gMissionScene = nullptr;
  return 0;
}
