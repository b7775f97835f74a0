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

// Calls of the bundle and packed-resource loaders into modules of this subsystem.
#include "render/neighbours.h"

// placeholder until asyncfile lands
PCFILE* plat_file_open(const char*, uint32_t) { PENDING_CALL(); return nullptr; }
// placeholder until asyncfile lands
void plat_file_close(PCFILE*) { PENDING_CALL(); }
// placeholder until asyncfile lands
uint32_t plat_file_read(void*, uint32_t, PCFILE*) { PENDING_CALL(); return 0; }
// placeholder until asyncfile lands
uint32_t plat_file_size(const char*) { PENDING_CALL(); return 0; }
// placeholder until asyncfile lands
void plat_disc_error() { PENDING_CALL(); }
// placeholder until asyncfile lands
void async_open_and_read(const char*, void*, bool) { PENDING_CALL(); }
// placeholder until asyncfile lands
void async_open(const char*) { PENDING_CALL(); }
// placeholder until asyncfile lands
void async_queue_read(void*, uint32_t) { PENDING_CALL(); }
// placeholder until asyncfile lands
void async_close() { PENDING_CALL(); }
// placeholder until asyncfile lands
bool async_is_file_closed() { PENDING_CALL(); return false; }
// placeholder until asyncfile lands
bool async_is_read_complete() { PENDING_CALL(); return false; }
// placeholder until asyncfile lands
void async_set_error() { PENDING_CALL(); }
// placeholder until asyncfile lands
uint32_t async_get_error() { return 0; }
// placeholder until asyncfile lands
uint32_t async_is_running() { PENDING_CALL(); return 0; }
// placeholder until main lands
void mainUpdateFrameTimer() { PENDING_CALL(); }
// placeholder until main lands
uint32_t gTickCount60 = 0;
// placeholder until the small services land
int32_t pc_load_texture_file(const char*, IDirect3DTexture8**) { PENDING_CALL(); return -1; }
