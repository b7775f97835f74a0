// Placeholders of subsystem 1 modules that are not built yet, and the recorder every
// subsystem's placeholders share.
#include "core/inspector.h"
#include "core/pending.h"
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

// placeholder until the inspector lands
uint32_t gShowNearestLight = 0;
uint32_t gShowLastFightCameraPath = 0;
uint32_t gShowLastAnimationPath = 0;
void inspectorBuildDebugMenus() { PENDING_CALL(); }
void inspectorFreeAll() { PENDING_CALL(); }
void inspectorUpdate() { PENDING_CALL(); }
void inspectorDraw() { PENDING_CALL(); }
void inspectorDebugPass() { PENDING_CALL(); }
void debugShowNearestLight() { PENDING_CALL(); }
void profileDrawDisplay() { PENDING_CALL(); }
void debugDrawLastCameraPath() { PENDING_CALL(); }
void debugDrawLastAnimationPath() { PENDING_CALL(); }
uint32_t gInspectorOpen = 0;
void inspectorPrint(const char*, float, float) { PENDING_CALL(); }
// placeholder until the debug inspector lands: nothing is registered yet
INSPECTOR_MENU* inspectorAddMenu(INSPECTOR_MENU*, const char*, const char*) {
  PENDING_CALL();
  return nullptr;
}
INSPECTOR_ITEM* inspectorAddItem(INSPECTOR_MENU*, const char*, void*, uint32_t, const char*) {
  PENDING_CALL();
  return nullptr;
}
INSPECTOR_ITEM* inspectorAddItemNoHelp(INSPECTOR_MENU*, const char*, void*, uint32_t) {
  PENDING_CALL();
  return nullptr;
}
INSPECTOR_ITEM* inspectorAddFlaggedItem(INSPECTOR_MENU*, const char*, void*, uint32_t, const char*) {
  PENDING_CALL();
  return nullptr;
}
void inspectorSetItemTarget(INSPECTOR_ITEM*, void*) { PENDING_CALL(); }
// placeholder until the debug displays land
void debugDrawAxes(const xmathVector*, const xmathMatrix*) { PENDING_CALL(); }
void debugDrawJointCone(const xmathMatrix*, float, float, float, float, float, uint32_t, uint32_t, uint32_t, int32_t) {
  PENDING_CALL();
}
