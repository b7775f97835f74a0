#pragma once
// PKR3 archives: named directories of named files, each stored as is or compressed with zlib,
// bzip2 or WavPack, with a CRC-32 of its content. The reader serves the game (thread safe for
// reads: positioned reads, and the last-error text is kept per thread); the writer and the
// maintenance calls serve the tools and are meant for one thread at a time.
#include <cstddef>
#include <cstdint>

constexpr uint32_t PKR_MAGIC = 0x33524B50;  // "PKR3"
constexpr uint32_t PKR_NAME_SIZE = 128;
constexpr uint32_t PKR_PATH_SIZE = 260;
constexpr uint32_t PKR_ERROR_SIZE = 512;

constexpr int32_t PKR_STORED = -2;
constexpr int32_t PKR_OPTIMAL = -1;
constexpr int32_t PKR_ZLIB = 0;
constexpr int32_t PKR_BZIP2 = 1;
constexpr int32_t PKR_WAVPACK = 2;

// Handle flags.
constexpr uint32_t PKR_READONLY = 1;
constexpr uint32_t PKR_CHANGED = 2;
constexpr uint32_t PKR_REBUILD = 4;

// File-node flags.
constexpr uint32_t PKR_FILE_FROM_DISK = 1;
constexpr uint32_t PKR_FILE_FROM_MEMORY = 2;
constexpr uint32_t PKR_FILE_REMOVED = 4;
constexpr uint32_t PKR_FILE_RECOMPRESS = 8;

// Directory-node flag.
constexpr uint32_t PKR_DIR_REMOVED = 1;

// On-disk record sizes.
constexpr uint32_t PKR_HEADER_BYTES = 8;
constexpr uint32_t PKR_FOOTER_BYTES = 12;
constexpr uint32_t PKR_DIRINFO_BYTES = 136;
constexpr uint32_t PKR_FILEINFO_BYTES = 148;

struct PKR_HEADER {
  uint32_t magic;
  uint32_t footerOffset;
};

struct PKR_FOOTER {
  uint32_t alignment;
  uint32_t dirCount;
  uint32_t fileCount;
};

struct PKR_DIRINFO {
  char name[PKR_NAME_SIZE];
  uint32_t firstFileIndex;
  uint32_t fileCount;
};

struct PKR_FILEINFO {
  char name[PKR_NAME_SIZE];
  uint32_t crc32;
  int32_t compression;
  uint32_t offset;
  uint32_t size;
  uint32_t storedSize;
};

struct PKR_DIRNODE {
  PKR_DIRINFO info;
  uint32_t flags;
  PKR_DIRNODE* next;
  PKR_DIRNODE* prev;
};

struct PKR_FILENODE {
  PKR_FILEINFO info;
  PKR_DIRNODE* dir;
  char sourcePath[PKR_PATH_SIZE];
  uint32_t flags;
  int32_t prevCompression;
  void* data;  // pending content from memory, owned by the archive (malloc'd)
  PKR_FILENODE* next;
  PKR_FILENODE* prev;
};

namespace pkr {
class Stream;
}

struct PKR_HANDLE {
  pkr::Stream* file;
  char path[PKR_PATH_SIZE];
  int32_t defaultCompression;
  PKR_HEADER header;
  PKR_FOOTER footer;
  PKR_DIRNODE* dirs;
  PKR_FILENODE* files;
  uint32_t flags;
};

// --- reading ---
bool PKR_Open(PKR_HANDLE** out, const char* path, bool readOnly);
// Opens a read-only archive from a copy of a memory image (fuzzing, tests, embedded data).
bool PKR_OpenMemory(PKR_HANDLE** out, const void* data, size_t size, const char* name);
// Flushes pending changes (unless read-only), closes the stream and releases everything.
// False when the flush or the close failed; the handle is released either way.
bool PKR_Close(PKR_HANDLE* h);
bool PKR_GetFileInfo(PKR_HANDLE* h, const char* dir, const char* name, PKR_FILEINFO* out);
// The decoded content in a new buffer that the caller releases with free().
bool PKR_ReadFile(PKR_HANDLE* h, const char* dir, const char* name, void** data, uint32_t* size);
// count slots of PKR_PATH_SIZE characters each, released by the caller with free().
bool PKR_GetDirList(PKR_HANDLE* h, char** names, uint32_t* count);
bool PKR_GetFileList(PKR_HANDLE* h, const char* dir, char** names, uint32_t* count);
// Copies this thread's last failure text (at least PKR_ERROR_SIZE bytes); false when empty.
bool PKR_GetLastError(char* out);

// Decodes stored bytes into a new buffer of exactly info->size bytes; stored files return the
// input itself. Null on failure (unknown code, decoder error, wrong size).
void* pkrDecompressFile(const PKR_FILEINFO* info, void* stored, bool releaseInput);
bool fileCRCCheck(const void* data, uint32_t size, uint32_t crc);
uint32_t bufferCRC32(const void* data, uint32_t size);

// The largest content size a reader allocates for one file (a hostile record cannot make it
// allocate more); 512 MB unless changed.
void pkrSetMaxFileSize(uint32_t bytes);
uint32_t pkrGetMaxFileSize();

// --- writing and maintenance ---
bool PKR_Create(PKR_HANDLE** out, const char* path);
bool PKR_SetDefaultCompression(PKR_HANDLE* h, int32_t code);
bool PKR_SetAlignment(PKR_HANDLE* h, uint32_t alignment);
bool PKR_AddDir(PKR_HANDLE* h, const char* name);
bool PKR_AddFile(PKR_HANDLE* h, const char* path, const char* dir);
// The archive owns data (malloc'd) from then on, also when the call fails.
bool PKR_AddMemFile(PKR_HANDLE* h, const char* name, const char* dir, void* data, uint32_t size);
bool PKR_AddFileList(PKR_HANDLE* h, const char* paths, uint32_t count, const char* dir);
bool PKR_RemoveFile(PKR_HANDLE* h, const char* name, const char* dir);
bool PKR_RemoveFileList(PKR_HANDLE* h, const char* names, uint32_t count, const char* dir);
bool PKR_RemoveDir(PKR_HANDLE* h, const char* dir);
bool PKR_SetFileInfo(PKR_HANDLE* h, const char* dir, const char* name, const PKR_FILEINFO* info);
bool PKR_SetFileCompression(PKR_HANDLE* h, const char* dir, const char* name, int32_t code);
bool PKR_VerifyFile(PKR_HANDLE* h, const char* dir, const char* name);
bool PKR_ExtractFile(PKR_HANDLE* h, const char* dir, const char* name, const char* outPath);
bool PKR_MakeFileInfo(const char* path, PKR_FILEINFO* info);
bool PKR_MakeFileInfoCompressed(const char* path, PKR_FILEINFO* info);
bool PKR_UnlockFile(PKR_HANDLE* h);
bool pkrCloseFilePointer(PKR_HANDLE* h);
// Rewrites the whole archive without removed entries and dead space at the next flush, and
// flushes.
bool PKR_Rebuild(PKR_HANDLE* h);
bool flushPKR(PKR_HANDLE** h);

// --- compression ---
void* PKRCOMP_CompressFile(PKR_FILEINFO* info, void* data, bool releaseInput);
int32_t pkrChooseBestCompression(void* data, uint32_t size, uint32_t* bestSize);
int32_t pkrCompressWithKind(void* data, uint32_t size, int32_t code);
void* compressZLIB(const void* data, uint32_t size, uint32_t* outSize);
void* compressBZIP(const void* data, uint32_t size, uint32_t* outSize);
void* compressWAVE(const void* data, uint32_t size, uint32_t* outSize);
void* decompressZLIB(const void* stored, uint32_t storedSize, uint32_t size);
void* decompressBZIP(const void* stored, uint32_t storedSize, uint32_t size);
void* decompressWAVE(const void* stored, uint32_t storedSize, uint32_t size);

// --- record order ---
bool dirSortNodes(PKR_HANDLE* h);
bool fileSortNodes(PKR_HANDLE* h);
int dirCompareNodes(const PKR_DIRNODE* a, const PKR_DIRNODE* b);
int fileCompareNodes(const PKR_FILENODE* a, const PKR_FILENODE* b);
void dirRemoveNode(PKR_HANDLE* h, PKR_DIRNODE* node);
void fileRemoveNode(PKR_HANDLE* h, PKR_FILENODE* node);

namespace pkr {
// Positioned byte access to an archive: a disk file or a memory image.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual bool readAt(uint64_t offset, void* buffer, size_t count) = 0;
  virtual bool writeAt(uint64_t offset, const void* buffer, size_t count) = 0;
  virtual uint64_t length() = 0;
  virtual bool sync() = 0;
  virtual bool close() = 0;
};

// Compares case-insensitively, folding only "A" to "Z"; strcmp's sign convention.
int foldCompare(const char* a, const char* b);

// Sets this thread's last failure text (cut at PKR_ERROR_SIZE - 1 characters).
void setError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Fault injection for tests of the writer: the n-th write step from now (a write, a sync, a
// rename) fails; 0 turns it off. Returns how many steps ran since the last call.
int failWriteStepAfter(int n);
bool writeStep();  // false when the injected fault fires
}  // namespace pkr
