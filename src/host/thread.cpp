// Threads and critical sections over the standard library.
#include <atomic>
#include <mutex>
#include <thread>

#include "host/win32.h"

// Wraps std::thread in heap-allocated handles. CreateThread makes the handle, TerminateThread asks
// the thread to stop and joins it, and CloseHandle joins if still needed and frees it. A started
// thread finds its own handle through tCurrent; other threads get a thread-local pseudo-handle,
// which TerminateThread and CloseHandle refuse.
struct HostThread {
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  bool pseudo = false;
};

namespace {
std::atomic<uint32_t> gNextId{1};
thread_local HostThread* tCurrent = nullptr;  // set inside threads we started
thread_local HostThread tPseudo;  // the calling thread when we did not start it
}  // namespace

HANDLE CreateThread(ThreadStart start, void* argument, uint32_t* id) {
  if (!start) return nullptr;
  auto* t = new HostThread;
  uint32_t myId = gNextId.fetch_add(1);
  // Written before the thread starts, so its function can already read the id.
  if (id) *id = myId;
  t->thread = std::thread([t, start, argument] {
    tCurrent = t;
    start(argument);
  });
  return t;
}

HANDLE GetCurrentThread() {
  if (tCurrent) return tCurrent;
  tPseudo.pseudo = true;
  return &tPseudo;
}

bool SetThreadPriority(HANDLE thread, int priority) {
  if (!thread) return false;
  thread->priority.store(priority);
  return true;
}

int GetThreadPriority(HANDLE thread) { return thread ? thread->priority.load() : THREAD_PRIORITY_NORMAL; }

bool TerminateThread(HANDLE thread, uint32_t) {
  if (!thread || thread->pseudo) return false;
  thread->stop.store(true);
  // A thread that targets itself must not join, as it would wait for its own end. The handle stays
  // allocated until CloseHandle.
  if (thread->thread.joinable() && thread->thread.get_id() != std::this_thread::get_id()) thread->thread.join();
  return true;
}

bool host_thread_stop_requested() { return tCurrent && tCurrent->stop.load(); }

bool CloseHandle(HANDLE thread) {
  if (!thread || thread->pseudo) return false;
  // Destroying a joinable std::thread ends the process, so the join must come before delete. No
  // stop is requested here.
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
  return true;
}

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }
bool TryEnterCriticalSection(CRITICAL_SECTION* section) { return section->mutex.try_lock(); }
