// Streams a level-group bundle made of the input bytes (the seeds are our writer's group
// bundles) through the level-group state machine for 300 frames: once read at once while a
// mission starts, then streamed, activated and built while the level runs, unloaded and asked
// for again. Whatever the bytes, nothing may stop the program or read out of bounds.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "fuzz_support.h"
#include "game/hooks.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/loadpart.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "missionwriter.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/object.h"
#include "render/world.h"

namespace {
constexpr int kFrames = 300;
std::vector<uint8_t> gInput;

uint32_t inputSize(const char* name) { return name ? uint32_t(gInput.size()) : 0; }
void inputRead(const char*, void* destination, bool parse) {
  if (destination && !gInput.empty()) std::memcpy(destination, gInput.data(), gInput.size());
  if (parse) allParseChunks();
}
uint32_t noError() { return 0; }
const AllStreamIo kInputBundles = {inputSize, inputRead, noError, noError};

SCENE gScene;
std::vector<uint8_t> gMissionBytes;

void start() {
  static bool done = false;
  if (done) return;
  done = true;
  fuzz_support::install();
  gameInstallHooks();
  // Two groups whose rooms the bundle may or may not hold.
  toollib::MissionWriter m = toollib::tinyMission(0, "lg0");
  m.addRoom("lg1", m.addGroup("lg1"));
  gMissionBytes = m.file();
  allSetStreamIo(&kInputBundles);
  gSceneList = &gScene;
}

LEVEL_GROUP* group(int k) {
  return reinterpret_cast<LEVEL_GROUP*>(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_LEVELGROUP, k)));
}

void cleanUp() {
  Mission_CancelLevelGroupStream();
  levelObjectDestroyAll();
  for (int32_t id = 0; id < gRoomCount; ++id)
    if (ROOM* r = roomGet(id); r && r->sceneObject) objectDestroy(r->sceneObject);
  roomDestroyAll();
  for (SCENE_OBJECT* o = gScene.objects; o; o = o->next) objectDestroy(o);
  for (int i = 0; i < 5; ++i) worldReapDestroyed();
  for (uint32_t b = LEVEL_GROUP_FIRST_BIN; b <= LEVEL_GROUP_LAST_BIN; ++b) allUnloadBin(b);
  resman_clear_all();
  allStreamCancel();
  Mission_ResetLevelGroups(1);
  executorFree(&gScriptExecutor);
  Mission_FreeRoot();
  gMissionLoading = 0;
  gLevelRunning = 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  if (size > (1u << 22)) return 0;
  gInput.assign(data, data + size);
  try {
    const char* why = nullptr;
    gMissionRootOwner = missionReadStream(gMissionBytes.data(), gMissionBytes.size(), &why);
    gMissionRoot = gMissionRootOwner.get();
    gRoomLevelData = gMissionRoot;
    executorAlloc(&gScriptExecutor);
    executorReset(&gScriptExecutor);
    gMissionScene = &gScene;
    roomInit();
    Mission_ResetLevelGroups(1);
    // The mission start: read at once.
    gMissionLoading = 1;
    Mission_LoadLevelGroup(group(0), nullptr);
    gMissionLoading = 0;
    gLevelRunning = 1;
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame == 5) Mission_LoadLevelGroup(group(1), nullptr);
      if (frame == 120) {
        Mission_UnloadLevelGroup(group(1));
        Mission_LoadLevelGroup(group(1), nullptr);
        Mission_LoadLevelGroup(group(0), nullptr);
      }
      if (frame == 220) Mission_UnloadLevelGroup(group(0));
      ++gFrameCount;
      Mission_UpdateLevelGroups();
      worldReapDestroyed();
    }
  } catch (const fuzz_support::Refused&) {
  }
  cleanUp();
  return 0;
}
