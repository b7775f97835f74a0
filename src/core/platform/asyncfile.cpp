// The asynchronous file reader, the synchronous file functions and the disc-error screen.
#include "core/platform/asyncfile.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/d3dlog.h"

std::atomic<uint32_t> gDiscError{0};

namespace {

CAsyncFile* gAsync = nullptr;
std::atomic<uint32_t> gAsyncRunning{0};
std::atomic<uint32_t> gAsyncError{0};

// The worker's pause: a short wait that a queued request ends at once. Every wake is counted,
// so a pause ends only for a wake that came after the pass before it began.
std::mutex gWakeLock;
std::condition_variable gWake;
uint64_t gWakes = 0;  // guarded by gWakeLock
std::atomic<uint32_t> gIdleWaitMs{2};

// The names handed to the file layer pass through these copies (one for the reader, one for
// the synchronous functions), cut to the file layer's 255 characters.
char gAsyncName[256];
char gPlatName[256];

std::mutex gFailedLock;
char gFailedFile[256];
PlatDiscErrorHook gDiscErrorHook = nullptr;
AsyncChunkParser gChunkParser = nullptr;

const char* translate(char* buffer, const char* name) {
  std::strncpy(buffer, name ? name : "", 255);
  buffer[255] = '\0';
  return buffer;
}

void fail() { gAsyncError.store(1, std::memory_order_release); }

// The request steps, each run under the reader's lock.
bool openRequest(CAsyncFile& a, const char* name, uint32_t mode) {
  if (a.request.file.load(std::memory_order_relaxed) || mode != PLAT_FILE_READ) {
    fail();
    return false;
  }
  PCFILE_LAZY* file = pcfile_open_lazy(translate(gAsyncName, name));
  if (!file || pcfile_lazy_size(file) == 0) {
    pcfile_lazy_close(file);
    plat_note_failed_file(gAsyncName);
    d3d_log_printf("async: cannot open %s\r\n", gAsyncName);
    fail();
    return false;
  }
  a.request.size = pcfile_lazy_size(file);
  a.request.done = 0;
  a.request.state.store(ASYNC_STATE_OPEN, std::memory_order_relaxed);
  a.request.file.store(file, std::memory_order_release);
  return true;
}

bool setRead(CAsyncFile& a, void* destination, uint32_t length) {
  if (!a.request.file.load(std::memory_order_relaxed) ||
      a.request.state.load(std::memory_order_relaxed) == ASYNC_STATE_READING) {
    fail();
    return false;
  }
  a.request.done = 0;
  a.request.destination = destination;
  a.request.length = length;
  a.request.state.store(ASYNC_STATE_READING, std::memory_order_relaxed);
  return true;
}

void closeFile(CAsyncFile& a) {
  PCFILE_LAZY* file = a.request.file.exchange(nullptr, std::memory_order_acq_rel);
  pcfile_lazy_close(file);
}

void clearRequest(CAsyncFile& a) {
  closeFile(a);
  a.request.state.store(ASYNC_STATE_OPEN, std::memory_order_relaxed);
  a.request.size = a.request.done = a.request.length = 0;
  a.request.destination = nullptr;
}

// Reads the queued length; 0 when nothing could be read.
uint32_t doRead(CAsyncFile& a) {
  if (a.request.state.load(std::memory_order_relaxed) != ASYNC_STATE_READING) return 0;
  PCFILE_LAZY* file = a.request.file.load(std::memory_order_relaxed);
  if (!file) return 0;
  uint32_t got = pcfile_lazy_read(file, a.request.destination, a.request.length);
  if (got == 0) return 0;
  a.request.done = got;
  a.request.length = 0;
  a.request.state.store(ASYNC_STATE_FINISHED, std::memory_order_relaxed);
  return got;
}

uint32_t workerMain(void* argument) {
  auto* a = static_cast<CAsyncFile*>(argument);
  while (!a->stop.load(std::memory_order_acquire) && !host_thread_stop_requested()) {
    uint64_t seen = a->wakeCount();
    if (!a->pass()) a->idleWait(seen);
  }
  return 0;
}

struct Lock {
  explicit Lock(CRITICAL_SECTION* s) : s_(s) { EnterCriticalSection(s_); }
  ~Lock() { LeaveCriticalSection(s_); }
  CRITICAL_SECTION* s_;
};

}  // namespace

CAsyncFile::CAsyncFile() {
  request.state.store(ASYNC_STATE_OPEN);
  request.file.store(nullptr);
  request.size = request.done = request.length = 0;
  request.destination = nullptr;
  InitializeCriticalSection(&lock);
  thread = CreateThread(workerMain, this, &threadId);
}

CAsyncFile::~CAsyncFile() {
  {
    Lock hold(&lock);
    clearRequest(*this);
    command.store(ASYNC_DONE, std::memory_order_release);
  }
  stop.store(true, std::memory_order_release);
  wake();
  TerminateThread(thread, 0);  // asks the worker to stop and waits for it
  CloseHandle(thread);
  DeleteCriticalSection(&lock);
  thread = nullptr;
  threadId = 0;
}

void CAsyncFile::wake() {
  {
    std::lock_guard<std::mutex> hold(gWakeLock);
    ++gWakes;
  }
  gWake.notify_all();
}

uint64_t CAsyncFile::wakeCount() {
  std::lock_guard<std::mutex> hold(gWakeLock);
  return gWakes;
}

// A command the pass could not act on (an unknown one, or a read command without a queued
// read) does not end the pause: it is looked at again after the wait, so the worker yields
// its core instead of spinning on it.
void CAsyncFile::idleWait(uint64_t seenWakes) {
  std::unique_lock<std::mutex> hold(gWakeLock);
  gWake.wait_for(hold, std::chrono::milliseconds(gIdleWaitMs.load(std::memory_order_relaxed)),
                 [this, seenWakes] { return stop.load(std::memory_order_acquire) || gWakes != seenWakes; });
}

bool CAsyncFile::pass() {
  bool worked = step();
  passes.fetch_add(1, std::memory_order_release);  // after the pass: its results are in place
  return worked;
}

bool CAsyncFile::step() {
  Lock hold(&lock);
  uint32_t c = command.load(std::memory_order_relaxed);
  if ((c & ASYNC_DONE) || c == 0) return false;
  if (c > 3) {
    fail();
    return false;
  }
  if (request.state.load(std::memory_order_relaxed) != ASYNC_STATE_READING) return false;
  if (doRead(*this) == 0) {
    // The entry cannot be read or decoded: report it once and give the request up, rather
    // than reading and decoding it again on every pass.
    PCFILE_LAZY* file = request.file.load(std::memory_order_relaxed);
    char name[600] = "";
    if (file) std::snprintf(name, sizeof name, "%s%s%s", file->directory, file->directory[0] ? "\\" : "", file->name);
    plat_note_failed_file(name);
    d3d_log_printf("async: cannot read %s\r\n", name);
    clearRequest(*this);
    fail();
    command.store(c | ASYNC_DONE, std::memory_order_release);
    return true;
  }
  if (c != 3) closeFile(*this);
  if (c == 2 && gChunkParser) gChunkParser();
  // Last: everything the read wrote is in place before the done bit can be seen.
  command.store(c | ASYNC_DONE, std::memory_order_release);
  return true;
}

void async_set_chunk_parser(AsyncChunkParser parser) { gChunkParser = parser; }

void async_startup() {
  if (!gAsync) gAsync = new CAsyncFile;
}

void async_shutdown() {
  gAsyncRunning.store(0, std::memory_order_release);
  delete gAsync;
  gAsync = nullptr;
  plat_async_destroyed();
}

void async_set_running(uint32_t running) { gAsyncRunning.store(running, std::memory_order_release); }
uint32_t async_get_running() { return gAsyncRunning.load(std::memory_order_acquire); }
uint32_t async_is_running() { return async_get_running(); }

void async_open_and_read(const char* name, void* destination, bool parseChunks) {
  if (!gAsync) return fail();
  {
    Lock hold(&gAsync->lock);
    if (gAsync->request.state.load(std::memory_order_relaxed) == ASYNC_STATE_READING) return fail();
    if (!openRequest(*gAsync, name, PLAT_FILE_READ)) return;
    if (!setRead(*gAsync, destination, gAsync->request.size)) return;
    gAsync->command.store(parseChunks ? 2 : 1, std::memory_order_release);
  }
  gAsync->wake();
}

void async_open(const char* name) {
  if (!gAsync) return fail();
  Lock hold(&gAsync->lock);
  if (gAsync->request.state.load(std::memory_order_relaxed) == ASYNC_STATE_READING) return fail();
  openRequest(*gAsync, name, PLAT_FILE_READ);
}

void async_queue_read(void* destination, uint32_t length) {
  if (!gAsync) return fail();
  {
    Lock hold(&gAsync->lock);
    if (!setRead(*gAsync, destination, length)) return;
    gAsync->command.store(3, std::memory_order_release);
  }
  gAsync->wake();
}

void async_close() {
  if (!gAsync) return;
  Lock hold(&gAsync->lock);
  closeFile(*gAsync);
}

void async_reset() {
  if (!gAsync) return;
  Lock hold(&gAsync->lock);
  clearRequest(*gAsync);
  gAsync->command.store(ASYNC_DONE, std::memory_order_release);
}

bool async_is_file_closed() {
  return !gAsync || gAsync->request.file.load(std::memory_order_acquire) == nullptr;
}

bool async_is_read_complete() {
  if (!gAsync) return false;
  uint32_t c = gAsync->command.load(std::memory_order_acquire);
  return (c & ASYNC_DONE) && gAsync->request.state.load(std::memory_order_relaxed) == ASYNC_STATE_FINISHED;
}

uint32_t async_get_size() {
  if (!gAsync) return 0;
  Lock hold(&gAsync->lock);
  return gAsync->request.size;
}

uint32_t async_get_done() {
  if (!gAsync) return 0;
  Lock hold(&gAsync->lock);
  return gAsync->request.done;
}

void async_set_error() { fail(); }
uint32_t async_get_error() { return gAsyncError.load(std::memory_order_acquire); }
void async_clear_error() { gAsyncError.store(0, std::memory_order_release); }

void async_set_command(uint32_t command) {
  if (!gAsync) return;
  {
    Lock hold(&gAsync->lock);
    gAsync->command.store(command, std::memory_order_release);
  }
  gAsync->wake();
}

CAsyncFile* async_instance() { return gAsync; }

void async_set_idle_wait_ms(uint32_t ms) { gIdleWaitMs.store(ms, std::memory_order_relaxed); }

uint32_t async_raw_read(void*, uint32_t, uint32_t) {
  ASSERT(0, "async_raw_read() called!");
  return 0;
}

// ---------------------------------------------------------------- synchronous functions

namespace {
void discErrorScreen();
// Shows the screen for a named file. Returns only to a test whose hook returned.
void discErrorFor(const char* name) {
  plat_note_failed_file(name);
  discErrorScreen();
}
}  // namespace

PCFILE* plat_file_open(const char* name, uint32_t mode) {
  const char* path = translate(gPlatName, name);
  if (mode == PLAT_FILE_WRITE) return nullptr;
  if (mode != PLAT_FILE_READ) {
    discErrorFor(path);
    return nullptr;
  }
  PCFILE* file = pcfile_open(path);
  if (!file) discErrorFor(path);
  return file;
}

void plat_file_close(PCFILE* file) { pcfile_close(file); }

uint32_t plat_file_exists(const char* name) {
  PCFILE* file = pcfile_open(translate(gPlatName, name));
  if (!file) return 0;
  pcfile_close(file);
  return 1;
}

uint32_t plat_file_read(void* buffer, uint32_t length, PCFILE* file) {
  if (!file) {
    discErrorFor("");
    return 0;
  }
  // A read past the end of the content cannot deliver what the caller needs.
  if (file->size == 0 || file->size == 0xFFFFFFFF || length == 0 || file->position > file->size ||
      length > file->size - file->position) {
    discErrorFor(file->path);
    return 0;
  }
  pcfile_read(buffer, length, file);
  return length;
}

uint32_t plat_file_size(const char* name) {
  PCFILE_LAZY* file = pcfile_open_lazy(translate(gPlatName, name));
  if (!file) return 0;
  uint32_t size = pcfile_lazy_size(file);
  pcfile_lazy_close(file);
  return size;
}

void* plat_file_load(const char* name) {
  PCFILE* file = pcfile_open(translate(gPlatName, name));
  if (!file || file->size == 0) {
    pcfile_close(file);
    discErrorFor(gPlatName);
    return nullptr;
  }
  void* buffer = std::malloc(file->size);
  if (!buffer) {
    pcfile_close(file);
    discErrorFor(gPlatName);
    return nullptr;
  }
  pcfile_read(buffer, file->size, file);
  pcfile_close(file);
  return buffer;
}

uint32_t plat_file_load_into(const char* name, void* buffer, uint32_t maximum) {
  PCFILE* file = pcfile_open(translate(gPlatName, name));
  if (!file) {
    discErrorFor(gPlatName);
    return 0;
  }
  uint32_t size = file->size;
  if (size == 0 || size == 0xFFFFFFFF || (maximum != 0 && size > maximum)) {
    pcfile_close(file);
    discErrorFor(gPlatName);
    return 0;
  }
  pcfile_read(buffer, size, file);
  bool whole = file->position == size;
  pcfile_close(file);
  if (!whole) {
    discErrorFor(gPlatName);
    return 0;
  }
  return size;
}

// ---------------------------------------------------------------- disc-error screen

const char* plat_disc_error_file() { return gFailedFile; }

void plat_note_failed_file(const char* name) {
  std::lock_guard<std::mutex> hold(gFailedLock);
  std::strncpy(gFailedFile, name ? name : "", sizeof gFailedFile - 1);
  gFailedFile[sizeof gFailedFile - 1] = '\0';
}

void plat_set_disc_error_hook(PlatDiscErrorHook hook) { gDiscErrorHook = hook; }

void plat_disc_error() { discErrorScreen(); }

namespace {
void discErrorScreen() {
  gDiscError.store(1, std::memory_order_release);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  EnterCriticalSection(&gPlatformLock);
  {
    std::lock_guard<std::mutex> hold(gFailedLock);
    d3d_log_printf("Disc error: cannot read %s\r\n", gFailedFile[0] ? gFailedFile : "(unknown file)");
  }
  // The two lines of the language's text table, or their English words before the tables
  // are chosen.
  static const PLAT_TEXT_LINE lines[2] = {
      {30, 80, 485, "There's a problem with the disc you're using.", 207, 207, 207, 207},
      {30, 100, 486, "It may be dirty or damaged.", 207, 207, 207, 207},
  };
  plat_draw_text_page(PLAT_TEXT_PAGE{0xFF000000u, 0, {255, 255, 255, 255}, 0.75f, lines, 2});
  if (gDiscErrorHook) {
    // Tests: a hook that throws leaves here; one that returns lets the caller go on.
    gDiscErrorHook();
    return;
  }
  // The game stays stopped. A quit request from outside ends the process, and on the main
  // thread the window's messages still flow, so closing the window ends it too.
  for (;;) {
    Sleep(100);
    if (host_quit_signal_pending()) gameHalt();
    if (gMainThread && GetCurrentThread() == gMainThread) {
      pc_pump_messages();
      if (!gMainWindow) gameHalt();
    }
  }
}
}  // namespace

void plat_async_destroyed() {}
void plat_noop() {}
void plat_unused() {}
