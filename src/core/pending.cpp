// Placeholders of subsystem 1 modules that are not built yet, and the recorder every
// subsystem's placeholders share.
#include "core/game.h"
#include "core/inspector.h"
#include "core/pending.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/settings.h"
#include "core/inputneeds.h"
#include "core/main.h"
#include <mutex>

namespace pending {
namespace {
std::mutex gLock;
std::vector<std::string>& log() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

void record(const char* name) {
  std::lock_guard<std::mutex> hold(gLock);
  // Bounded so a long run with placeholders in the frame loop does not grow without end.
  if (log().size() > 100000) log().erase(log().begin(), log().begin() + 50000);
  log().emplace_back(name);
}
std::vector<std::string> calls() {
  std::lock_guard<std::mutex> hold(gLock);
  return log();
}
void clear() {
  std::lock_guard<std::mutex> hold(gLock);
  log().clear();
}
}  // namespace pending

// Calls of the bundle and packed-resource loaders into modules of this subsystem.
#include "render/neighbours.h"



// placeholder until game flow lands
MAIN_HANDLER gGameHandler = {2, nullptr, nullptr, nullptr, nullptr, nullptr};
uint32_t gLevelRunning = 0;
uint32_t gGameFlags = 0;
uint32_t gMission = 0;
int32_t gStartPoint = 0;
int32_t gScore = 0;
int32_t gScoreShown = 0;
int32_t gScoreExtra = 0;
int32_t gPlayerInvulnerable = 0;
int32_t gUnlockAllDoors = 0;
void gameBeginFrame() { PENDING_CALL(); }
void gameResetCheats() { PENDING_CALL(); }

// placeholder until the inspector lands
uint32_t gShowNearestLight = 0;
uint32_t gShowProfileGraphs = 0;
uint32_t gShowLastFightCameraPath = 0;
uint32_t gShowLastAnimationPath = 0;
void inspectorBuildDebugMenus() { PENDING_CALL(); }
void inspectorFreeAll() { PENDING_CALL(); }
void inspectorUpdate() { PENDING_CALL(); }
void inspectorDraw() { PENDING_CALL(); }
void inspectorDebugPass() { PENDING_CALL(); }
void debugShowNearestLight() { PENDING_CALL(); }
void profileGraphsDraw() { PENDING_CALL(); }
void debugShowLastFightCameraPath() { PENDING_CALL(); }
void debugShowLastAnimationPath() { PENDING_CALL(); }

// ---- what the device layer and the pads need (core/inputneeds.h) ----


// placeholder until the game flow and the debug inspector land.
float gWorldTime = 0.0f;
uint32_t gInspectorOpen = 0;

// --- called by the Direct3D back end before their modules land ---
#include "pc/pcneeds.h"

// placeholder until the window and message pump land
bool MoveWindow(HostWindow*, int, int, int, int, bool) {
  PENDING_CALL();
  return true;
}
// ---- What the sound code reads of the inspector (sound/sndneeds.h).
#include "sound/sndneeds.h"

// placeholder until the debug inspector lands
void inspectorPrint(const char*, float, float) { PENDING_CALL(); }
// placeholder until the controller pads' copies land
void inputCopyMasterPad() { PENDING_CALL(); }
