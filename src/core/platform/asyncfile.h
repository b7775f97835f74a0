#pragma once
// The asynchronous file reader, the synchronous file functions and the disc-error screen.
//
// One worker thread serves one request at a time: the main thread queues a read under the
// reader's lock and polls the completion flags without it; the worker reads, decodes (and for
// bundles parses) under the lock and publishes the result with release order, so a poll that
// sees the done bit (acquire) sees everything the read wrote. A failed read fails once: it
// sets the error flag, names the file in the graphics log and is not retried.
#include <atomic>
#include <cstdint>

#include "core/platform/vyx/pcfile.h"
#include "host/win32.h"

constexpr uint32_t ASYNC_DONE = 0x80000000;       // bit 31 of the command word
constexpr uint32_t PLAT_FILE_READ = 0x80000000;   // open modes of plat_file_open
constexpr uint32_t PLAT_FILE_WRITE = 0x40000000;

enum : uint32_t { ASYNC_STATE_OPEN = 0, ASYNC_STATE_READING = 1, ASYNC_STATE_FINISHED = 2 };

struct ASYNC_REQUEST {
  std::atomic<uint32_t> state;
  std::atomic<PCFILE_LAZY*> file;
  uint32_t size;
  uint32_t done;
  uint32_t length;
  void* destination;
};

class CAsyncFile {
 public:
  CAsyncFile();
  ~CAsyncFile();
  CAsyncFile(const CAsyncFile&) = delete;
  CAsyncFile& operator=(const CAsyncFile&) = delete;

  CRITICAL_SECTION lock;
  ASYNC_REQUEST request;
  HANDLE thread = nullptr;
  std::atomic<uint32_t> command{ASYNC_DONE};
  uint32_t threadId = 0;
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> passes{0};  // worker passes so far (tests count them)

  bool pass();  // one worker pass; true when it did some work
  bool step();  // the pass itself, under the reader's lock
  // The worker's pause after a pass that did no work (nothing queued, an unknown command, a
  // read command without a queued read): it lasts the idle wait, or until a wake newer than
  // the given count.
  void idleWait(uint64_t seenWakes);
  uint64_t wakeCount();  // wakes so far; read before a pass, handed to idleWait after it
  void wake();           // ends the worker's pause early
};

void async_startup();
void async_shutdown();
// The reader's running word; the start-up sets it to 1 before the first frame.
void async_set_running(uint32_t running);
uint32_t async_get_running();
uint32_t async_is_running();  // the same word: frames are being drawn

void async_open_and_read(const char* name, void* destination, bool parseChunks);
// A read that asks to parse chunks runs this on the worker after the read, under the lock: the
// bundle loader's chunk parse, installed at start-up. Without it such a read only reads.
using AsyncChunkParser = void (*)();
void async_set_chunk_parser(AsyncChunkParser parser);
void async_open(const char* name);
void async_queue_read(void* destination, uint32_t length);
void async_close();
void async_reset();
bool async_is_file_closed();
bool async_is_read_complete();
// The open (or last opened) file's size, and the length of the last finished read.
uint32_t async_get_size();
uint32_t async_get_done();
void async_set_error();
uint32_t async_get_error();
// Only tests start over: the game never clears the error flag.
void async_clear_error();
uint32_t async_raw_read(void* buffer, uint32_t length, uint32_t offset);
// The command word as it stands (tests use it to give the worker an unknown command).
void async_set_command(uint32_t command);
// The reader itself (null before async_startup); tests hold its lock to pause the worker.
CAsyncFile* async_instance();
// The longest pause of the worker between passes that find nothing to do (2 ms); tests
// lengthen it so that every pass they see follows a wake.
void async_set_idle_wait_ms(uint32_t ms);

// Synchronous file functions (main thread). A file that should exist and cannot be read shows
// the disc-error screen.
PCFILE* plat_file_open(const char* name, uint32_t mode);
void plat_file_close(PCFILE* file);
uint32_t plat_file_exists(const char* name);
uint32_t plat_file_read(void* buffer, uint32_t length, PCFILE* file);
uint32_t plat_file_size(const char* name);
void* plat_file_load(const char* name);
uint32_t plat_file_load_into(const char* name, void* buffer, uint32_t maximum);

// The disc-error screen: names the file that failed in the graphics log, draws the message
// and stops the game for good (a quit signal still ends the process). Never returns; the
// attribute stays off the declaration so modules that declared it earlier still agree.
void plat_disc_error();
extern std::atomic<uint32_t> gDiscError;  // set once the disc-error screen starts
// The last file that could not be read (""), and a test hook run after the screen is drawn:
// with a hook installed the endless wait is skipped, so a test sees the screen and goes on
// (or throws to leave the caller at once). The game installs none.
const char* plat_disc_error_file();
void plat_note_failed_file(const char* name);
using PlatDiscErrorHook = void (*)();
void plat_set_disc_error_hook(PlatDiscErrorHook hook);


// Empty platform hooks.
void plat_async_destroyed();
void plat_noop();
void plat_unused();
