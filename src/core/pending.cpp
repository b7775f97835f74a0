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

// --- called by the settings file before their modules land ---
#include <string>

// placeholder until the host path mapping lands: turns backslashes into slashes only.
std::string host_disk_path(const char* windowsPath) {
  PENDING_CALL();
  std::string path = windowsPath ? windowsPath : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}
// placeholder until the file layer lands
void pcfile_open_archives() { PENDING_CALL(); }
// placeholder until the file layer lands
void pcfile_close_archives() { PENDING_CALL(); }
