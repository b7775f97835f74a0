#pragma once
// Bundles (".all" files): chunk streams parsed into the chunk table on the asynchronous reader's
// worker, then dispatched chunk by chunk to the handler of each kind. Everything a load allocates
// belongs to one of 52 bins, released together by allUnloadBin.
#include <atomic>
#include <cstdint>

#include "render/chunkfile.h"

struct MODEL;
struct ANIM_SHARE;

constexpr uint32_t ALL_BIN_COUNT = 52;
constexpr uint32_t ALL_BIN_ENTRIES = 300;
constexpr uint32_t ALL_CHUNK_ROWS = 2048;
constexpr uint32_t MAX_CHUNKS = 2000;
constexpr uint32_t ALL_MAX_SHARES = 10;

constexpr uint32_t ALL_FLAG_NO_FILE = 0x2;       // dispatch what a stream started earlier parsed
constexpr uint32_t ALL_FLAG_NO_SHARES = 0x8;     // every animation belongs to its model

struct CHUNK_ENTRY {
  uint32_t id;
  int32_t number;
  uint8_t* body;  // right after the fix-up list, also for a chunk without body
  uint32_t size;
  uint16_t fixupCount;  // the fix-up list lies right before the body
};

struct ALL_BIN {
  uint32_t count;
  void* entries[ALL_BIN_ENTRIES];
};

// The chunk table and the stream it was parsed from.
extern CHUNK_ENTRY gChunkTable[ALL_CHUNK_ROWS];
extern int32_t gChunkFirst;
extern int32_t gChunkLast;
// 1 while no stream is being read; the parser sets it last (release), pollers load it (acquire).
extern std::atomic<uint32_t> gAllReady;
extern ALL_BIN gAllBins[ALL_BIN_COUNT];

// The body of the one mission-data chunk loaded, null before.
extern uint8_t* gMissionData;
extern uint32_t gMissionDataSize;
extern const uint8_t* gMissionFixups;  // its fix-up list (4 bytes an entry), in the same bin
extern uint32_t gMissionFixupCount;

MODEL* allLoad(const char* name, uint32_t flags, uint32_t bin);
int32_t allStreamOpen(const char* name, void** buffer);
// Starts reading a bundle through the asynchronous reader (parsed on its worker): -1 while a
// stream runs, 0 for a missing or empty file, else 1 with the buffer in *handle (the caller puts
// it into a bin with allAddToBin). mode: the loader's flag bit 0, kept for the finishing load.
int32_t allStreamStart(const char* name, void** handle, uint32_t mode);
// Whether the stream started last has been read and parsed.
bool allStreamFinished();
// Marks the stream finished after the reader was reset (its parse is dropped).
void allStreamCancel();
// The checks the chunk handlers make, run over the parsed stream before anything is registered:
// null when the stream would load, else the message a handler's failed check would give.
const char* allCheckParsed(uint32_t bin);
void allParseChunks();
void allCheckDiscError();
void allUnloadBin(uint32_t bin);
void allStreamInit();
void allResetBins();

// Parses a stream held in memory into the chunk table at once, as the reader's worker would
// after reading it (the ready flag is cleared first and set when done). The buffer stays the
// caller's; put it into a bin with allAddToBin to hand it over.
void allParseBuffer(uint8_t* buffer, uint32_t size);
// Records memory (from malloc) as owned by the bin; the bin's limit is a failed check.
void allAddToBin(uint32_t bin, void* memory);
// Why the last parse refused its stream, or null.
const char* allStreamError();

// How a named load reaches the asynchronous reader. The default is the reader itself; tests
// install their own (a worker thread over memory, say). Installing one also forgets a disc
// error seen before, as a fresh reader would.
struct AllStreamIo {
  uint32_t (*size)(const char* name);
  void (*openAndRead)(const char* name, void* destination, bool parseChunks);
  uint32_t (*error)();
  uint32_t (*running)();
};
void allSetStreamIo(const AllStreamIo* io);  // null restores the default
// The size of a named bundle as the reader sees it; 0 when it is missing.
uint32_t allBundleSize(const char* name);
// Reads the model bundle at path into the bin and waits for it, checked before anything of it is
// registered: the model, or null for a missing file, a bundle without a model or one that fails
// its checks (then *why, if given, holds the check's message; else it is null). Nothing of a
// refused bundle stays in the bin.
MODEL* allLoadModelBundleNow(const char* path, uint32_t bin, const char** why);

// The animation shares of the loaded bundles.
extern ANIM_SHARE* gAnimShares[ALL_MAX_SHARES];
extern uint32_t gAnimShareCount;

// The start-up's name for allResetBins.
inline void allInitBins() { allResetBins(); }
