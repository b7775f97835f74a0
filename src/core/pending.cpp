// Placeholders of subsystem 1 that others call before it is built (none yet), and the
// recorder every subsystem's placeholders share.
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

// ---- What the sound code reads of settings, time, random numbers, the inspector and files.
#include "sound/sndneeds.h"

// placeholder until settings land
int32_t gSfxVolume = 100;
// placeholder until settings land
uint8_t gSound3D = 1;
// placeholder until the window lands
void* gMainWindow = nullptr;
// placeholder until the main loop lands
uint32_t gFrameCount = 0;
// placeholder until the main loop lands
float gTimeScale = 1.0f;
// placeholder until random numbers land
void ranrot_seed(uint32_t) { PENDING_CALL(); }
// placeholder until the debug inspector lands
void inspectorPrint(const char*, float, float) { PENDING_CALL(); }
// placeholder until the file layer lands
PCFILE* pcfile_open(const char*) {
  PENDING_CALL();
  return nullptr;
}
// placeholder until the file layer lands
uint32_t pcfile_size(PCFILE*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the file layer lands
void pcfile_read(void*, uint32_t, PCFILE*) { PENDING_CALL(); }
// placeholder until the file layer lands
void pcfile_close(PCFILE*) { PENDING_CALL(); }
// placeholder until the small services land
uint8_t* pc_read_wav_file(const char*, WAVEFORMATEX*, uint32_t* size) {
  PENDING_CALL();
  if (size) *size = 0;
  return nullptr;
}
