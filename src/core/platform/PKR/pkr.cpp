// Archive reader: opening, lookups, reads with decoding and the CRC test, and the name lists.
// Reads are positioned (no shared stream position), so the worker thread and the main thread
// may read through one handle at once; the last-error text is kept per thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/le.h"
#include "core/platform/PKR/pkr_internal.h"
#include "core/platform/vyx/plat.h"

namespace pkr {
namespace {

// Functions that fail leave their text here and return only false or null; each thread reads back
// its own failures.
thread_local char tLastError[PKR_ERROR_SIZE];

// Upper limit for the stored and for the unpacked size of a file, 512 MiB at the start; readStored
// applies it.
uint32_t gMaxFileSize = 512u << 20;

int gFailAt = 0;     // the write step that fails; 0 for none
int gStepsRun = 0;

// Repeats a positioned transfer (pread or pwrite) until all count bytes have moved, through
// interruptions and partial transfers; false on an error or at the end of the file.
template <class Byte, class Transfer>
bool transferAll(int fd, uint64_t offset, Byte* p, size_t count, Transfer transfer) {
  // A count of zero succeeds without calling transfer at all.
  while (count) {
    ssize_t n = transfer(fd, p, count, off_t(offset));
    // An interrupted call has moved nothing, so the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    // Zero from pread means the end of the file, so a read that comes up short fails even though
    // part of the buffer is already filled.
    if (n <= 0) return false;
    // After a partial transfer the rest is asked for: if 60 of 100 bytes moved, the next call
    // wants 40 bytes at offset + 60.
    p += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

// Owns its descriptor. Reads go straight to the file, while each writeAt and sync first counts as
// a write step, so failWriteStepAfter can make it fail.
class DiskStream final : public Stream {
 public:
  explicit DiskStream(int fd) : fd_(fd) {}
  // The result of close is lost here; a caller that needs it calls close() first, as PKR_Close
  // does.
  ~DiskStream() override { close(); }
  bool readAt(uint64_t offset, void* buffer, size_t count) override {
    return transferAll(fd_, offset, static_cast<uint8_t*>(buffer), count, ::pread);
  }
  bool writeAt(uint64_t offset, const void* buffer, size_t count) override {
    // The step is counted before the file is touched, so a step chosen to fail writes nothing.
    if (!writeStep()) return false;
    return transferAll(fd_, offset, static_cast<const uint8_t*>(buffer), count, ::pwrite);
  }
  uint64_t length() override {
    struct stat st;
    // A failed fstat gives length 0, which makes loadRecords refuse the footer offset.
    return ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
  }
  bool sync() override { return writeStep() && ::fsync(fd_) == 0; }
  bool close() override {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    // Cleared even when ::close fails: the number may soon belong to another open file, and a
    // second close must not hit that one. Later calls return true.
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

// Keeps its own copy of the bytes, so the caller's buffer may go away after construction. Writes
// are refused.
class MemoryStream final : public Stream {
 public:
  MemoryStream(const void* data, size_t size)
      : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}
  bool readAt(uint64_t offset, void* buffer, size_t count) override {
    // Subtracting avoids the wrap that offset + count could have. With 100 bytes held, offset 90
    // and count 20, 20 is more than the 10 left and the read fails as a whole, with nothing
    // copied.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    if (count) std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
  }
  bool writeAt(uint64_t, const void*, size_t) override { return false; }
  uint64_t length() override { return bytes_.size(); }
  bool sync() override { return true; }
  bool close() override { return true; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

// Text that does not fit is cut to PKR_ERROR_SIZE - 1 characters and stays terminated.
void setError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(tLastError, sizeof tLastError, format, args);
  va_end(args);
}

// Arms the failure of the nth write step from now and returns how many steps ran since the last
// call. Calling it with 0 disarms it, so a run can first be counted and then repeated with each
// step failing in turn.
int failWriteStepAfter(int n) {
  int ran = gStepsRun;
  gFailAt = n;
  gStepsRun = 0;
  return ran;
}

// The test is for equality, so with n = 3 steps one and two pass, the third fails and the fourth
// passes again.
bool writeStep() {
  ++gStepsRun;
  return !(gFailAt > 0 && gStepsRun == gFailAt);
}

// Returns null without setting an error text; the caller words the message. A mode other than "r+"
// or "w+" opens for reading only, and "w+" empties an existing file.
Stream* openDiskStream(const char* path, const char* mode) {
  int flags = O_RDONLY;
  if (std::strcmp(mode, "r+") == 0) flags = O_RDWR;
  if (std::strcmp(mode, "w+") == 0) flags = O_RDWR | O_CREAT | O_TRUNC;
  int fd = ::open(path, flags | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  // open also succeeds on a directory when reading, so anything but a regular file is turned away
  // here, before positioned reads and length() are relied on.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return new DiskStream(fd);
}

// Folds only ASCII letters, whatever the locale, and folds them to lower case. That fixes the sort
// order of characters between the two cases: '_' (95) comes before 'b' (98), though it is above
// 'B' (66).
int foldCompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = uint8_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = uint8_t(y + 32);
    // The terminator takes part in the comparison, so a prefix is smaller: "ab" against "abc"
    // compares 0 with 'c' and gives -1.
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// The comparison is strict because the field must also hold the terminator.
bool nameFits(const char* name) { return std::strlen(name) < PKR_NAME_SIZE; }

// Zeroes the whole field first, so an overlong name is cut but still terminated, and recordBytes,
// which writes full fields, puts out no stray bytes.
void copyName(char* field, const char* name, size_t size) {
  std::memset(field, 0, size);
  std::strncpy(field, name, size - 1);
}

// Copies info into a new node at the end of the list. The duplicate test respects case, unlike
// findDir. info.fileCount should come in as 0 when files follow, since appendFile counts it up.
PKR_DIRNODE* appendDir(PKR_HANDLE* h, const PKR_DIRINFO& info) {
  for (PKR_DIRNODE* d = h->dirs; d; d = d->next)
    if (std::strcmp(d->info.name, info.name) == 0) {
      setError("dirAddToPKR: Dir already added.");
      return nullptr;
    }
  auto* node = static_cast<PKR_DIRNODE*>(std::calloc(1, sizeof(PKR_DIRNODE)));
  if (!node) {
    setError("dirAddToPKR: Cannot allocate new dir node.");
    return nullptr;
  }
  node->info = info;
  // link points at the pointer to be filled, h->dirs or the last node's next, so an empty list
  // needs no case of its own.
  PKR_DIRNODE** link = &h->dirs;
  PKR_DIRNODE* prev = nullptr;
  while (*link) {
    prev = *link;
    link = &(*link)->next;
  }
  node->prev = prev;
  *link = node;
  ++h->footer.dirCount;
  return node;
}

// Appends at the end of the whole file list, not of the directory's run. Lookups need the files
// grouped in the order of the directories, so callers either add them directory by directory, as
// loadRecords does, or sort afterwards.
PKR_FILENODE* appendFile(PKR_HANDLE* h, const PKR_FILEINFO& info, PKR_DIRNODE* dir) {
  PKR_FILENODE* prev = nullptr;
  PKR_FILENODE** link = &h->files;
  // One walk does both jobs: it looks for the same name in the same directory and ends with prev
  // and link at the tail.
  for (; *link; link = &(*link)->next) {
    prev = *link;
    if (prev->dir == dir && std::strcmp(prev->info.name, info.name) == 0) {
      setError("fileAddToPKR: File Already added.");
      return nullptr;
    }
  }
  auto* node = static_cast<PKR_FILENODE*>(std::calloc(1, sizeof(PKR_FILENODE)));
  if (!node) {
    setError("fileAddToPKR: Cannot allocate new file node.");
    return nullptr;
  }
  node->info = info;
  node->dir = dir;
  node->prevCompression = info.compression;
  node->prev = prev;
  *link = node;
  // The footer's count and the directory's count rise together; firstFileOf checks one against the
  // other.
  ++h->footer.fileCount;
  ++dir->info.fileCount;
  return node;
}

// The nodes and their data are released with free, so data must be null or come from malloc.
void freeNodes(PKR_HANDLE* h) {
  for (PKR_FILENODE* f = h->files; f;) {
    PKR_FILENODE* next = f->next;
    std::free(f->data);
    std::free(f);
    f = next;
  }
  for (PKR_DIRNODE* d = h->dirs; d;) {
    PKR_DIRNODE* next = d->next;
    std::free(d);
    d = next;
  }
  h->files = nullptr;
  h->dirs = nullptr;
  h->footer.dirCount = h->footer.fileCount = 0;
}

// Drops the handle without writing anything back; deleting the stream closes its descriptor. Null
// is accepted.
void releaseHandle(PKR_HANDLE* h) {
  if (!h) return;
  freeNodes(h);
  delete h->file;
  delete h;
}

// The braces zero the handle, so list heads, counts and the stream pointer start out empty and
// releaseHandle works at any later stage.
PKR_HANDLE* newHandle(const char* path) {
  auto* h = new (std::nothrow) PKR_HANDLE{};
  if (!h) {
    setError("PKR_Open: Cannot allocate handle");
    return nullptr;
  }
  copyName(h->path, path, PKR_PATH_SIZE);
  return h;
}

// Ignores case and returns the first match. Sets no error text, so each caller can report in its
// own name.
PKR_DIRNODE* findDir(PKR_HANDLE* h, const char* dir) {
  uint32_t n = 0;
  for (PKR_DIRNODE* d = h->dirs; d && n < h->footer.dirCount; d = d->next, ++n)
    if (foldCompare(d->info.name, dir) == 0) return d;
  return nullptr;
}

// Finds the directory's run by adding up the file counts before it. With counts 3, 2 and 4, the
// third directory skips 5 nodes and needs a footer count of at least 9; otherwise the result is
// null.
PKR_FILENODE* firstFileOf(PKR_HANDLE* h, PKR_DIRNODE* d) {
  uint64_t skip = 0;
  for (PKR_DIRNODE* x = h->dirs; x && x != d; x = x->next) skip += x->info.fileCount;
  if (skip + d->info.fileCount > h->footer.fileCount) return nullptr;
  PKR_FILENODE* f = h->files;
  for (uint64_t i = 0; f && i < skip; ++i) f = f->next;
  return f;
}

// Shared lookup for info and reading; prefix puts the calling function's name into the message. A
// null handle is reported like an archive without files.
PKR_FILENODE* lookupFile(PKR_HANDLE* h, const char* prefix, const char* dir, const char* name) {
  if (!h || h->footer.fileCount == 0 || !h->files) {
    setError("%sThere are no files", prefix);
    return nullptr;
  }
  PKR_DIRNODE* d = findDir(h, dir);
  if (!d) {
    setError("%sThe directory %s is not found", prefix, dir);
    return nullptr;
  }
  if (d->info.fileCount == 0) {
    setError("%sThere are no files in %s", prefix, dir);
    return nullptr;
  }
  PKR_FILENODE* f = firstFileOf(h, d);
  if (!f) {
    setError("%sNumber of files in dir %s, %i, is too many", prefix, dir, int(d->info.fileCount));
    return nullptr;
  }
  for (uint32_t i = 0; f && i < d->info.fileCount; ++i, f = f->next) {
    // A node of another directory ends the search, so a list that is not grouped gives "not found"
    // rather than a file from the wrong directory.
    if (f->dir != d) break;
    // Removed files are passed over but still use up a place in the count, because they stay in
    // the list.
    if (!(f->flags & PKR_FILE_REMOVED) && foldCompare(f->info.name, name) == 0) return f;
  }
  setError("%sFile %s not found in dir %s", prefix, name, dir);
  return nullptr;
}

// Fetches the bytes as they lie in the archive, with no decoding or CRC test. On success the
// caller owns the malloc buffer; on failure *data is null.
bool readStored(PKR_HANDLE* h, const PKR_FILENODE* f, const char* prefix, void** data) {
  *data = nullptr;
  const PKR_FILEINFO& info = f->info;
  if (info.storedSize == 0) {
    setError("%sFile has no size, cannot verify", prefix);
    return false;
  }
  // The stored bytes lie inside the data area; the size is capped before anything is allocated.
  uint64_t end = uint64_t(info.offset) + info.storedSize;
  // end is 64 bits wide: offset 0xFFFFFFF0 plus 0x20 bytes gives 0x100000010, where 32 bits would
  // wrap to 0x10 and pass.
  if (info.offset < PKR_HEADER_BYTES || end > h->header.footerOffset) {
    setError("%sFile %s\\%s lies outside the data area (offset %u, %u bytes)", prefix, f->dir->info.name,
             info.name, info.offset, info.storedSize);
    return false;
  }
  // Only storedSize is allocated here; info.size is tested as well because readContent goes on to
  // decode to it.
  if (info.size > gMaxFileSize || info.storedSize > gMaxFileSize) {
    setError("%sFile %s\\%s is too large (%u bytes)", prefix, f->dir->info.name, info.name, info.size);
    return false;
  }
  void* buf = std::malloc(info.storedSize);
  if (!buf) {
    setError("%sNot enough memory", prefix);
    return false;
  }
  if (!h->file || !h->file->readAt(info.offset, buf, info.storedSize)) {
    std::free(buf);
    setError("%sError reading file %s\\%s", prefix, f->dir->info.name, info.name);
    return false;
  }
  *data = buf;
  return true;
}

// Reads, decodes and checks one file. *data is set only after the CRC matches, so a caller never
// receives damaged content.
bool readContent(PKR_HANDLE* h, const PKR_FILENODE* f, const char* prefix, void** data) {
  *data = nullptr;
  const PKR_FILEINFO& info = f->info;
  // PKR_OPTIMAL is refused by name, since the range test alone would not exclude it.
  if (info.compression < PKR_STORED || info.compression == PKR_OPTIMAL || info.compression > PKR_WAVPACK) {
    // An empty file gets the same message as from readStored, whatever its compression field says.
    if (info.storedSize == 0) {
      setError("%sFile has no size, cannot verify", prefix);
      return false;
    }
    setError("%sFile %s\\%s has unknown compression %i", prefix, f->dir->info.name, info.name, int(info.compression));
    return false;
  }
  void* stored = nullptr;
  if (!readStored(h, f, prefix, &stored)) return false;
  uint32_t crc = 0;
  // stored is handed over here: no path below uses or frees it.
  void* out = decodeWithCrc(&info, stored, &crc);
  if (!out) {
    setError("%sFile %s\\%s could not be decoded", prefix, f->dir->info.name, info.name);
    return false;
  }
  if (crc != info.crc32) {
    setError("fileCRCCheck: Bad CRC. %08X bad. %08X correct. File is Damaged.", crc, info.crc32);
    std::free(out);
    return false;
  }
  *data = out;
  return true;
}

// Writes the footer and then all records, in the layout loadRecords reads. A file record does not
// name its directory; only its position tells, so the file list must be grouped in directory order
// before this runs.
std::vector<uint8_t> recordBytes(PKR_HANDLE* h) {
  le::Writer w;
  w.u32(h->footer.alignment);
  w.u32(h->footer.dirCount);
  w.u32(h->footer.fileCount);
  // The first-file index is worked out afresh from the counts: 3, 2 and 4 files give 0, 3 and 5.
  uint32_t first = 0;
  for (PKR_DIRNODE* d = h->dirs; d; d = d->next) {
    w.raw(d->info.name, PKR_NAME_SIZE);
    w.u32(first);
    w.u32(d->info.fileCount);
    first += d->info.fileCount;
  }
  for (PKR_FILENODE* f = h->files; f; f = f->next) {
    const PKR_FILEINFO& info = f->info;
    w.raw(info.name, PKR_NAME_SIZE);
    w.u32(info.crc32);
    w.i32(info.compression);
    w.u32(info.offset);
    w.u32(info.size);
    w.u32(info.storedSize);
  }
  return w.bytes;
}

}  // namespace pkr

using namespace pkr;

// One limit for all handles; it takes effect at the next read.
void pkrSetMaxFileSize(uint32_t bytes) { gMaxFileSize = bytes; }
uint32_t pkrGetMaxFileSize() { return gMaxFileSize; }

// out must have room for PKR_ERROR_SIZE bytes. The functions here do not clear the text when they
// succeed, so true means that something failed earlier on this thread, not that the last call did.
bool PKR_GetLastError(char* out) {
  std::memcpy(out, tLastError, PKR_ERROR_SIZE);
  return tLastError[0] != 0;
}

namespace {

// Reads the header, the footer and every record; on failure the handle is released.
bool loadRecords(PKR_HANDLE* h, PKR_HANDLE** out) {
  // path points into the handle, so the handle must outlive the messages below; PKR_Open and
  // PKR_OpenMemory release it once this has returned false.
  const char* path = h->path;
  uint8_t head[PKR_HEADER_BYTES];
  if (!h->file->readAt(0, head, sizeof head)) {
    setError("PKR_Open: Error reading PKR_HEADER from %s", path);
    return false;
  }
  h->header.magic = le::u32(head);
  h->header.footerOffset = le::u32(head + 4);
  if (h->header.magic != PKR_MAGIC) {
    setError("PKR_Open: %s is not a valid PKR. Magic code %08X isn't correct, should be %08X", path, h->header.magic,
             PKR_MAGIC);
    return false;
  }
  uint64_t length = h->file->length();
  // An offset equal to the length passes here and then fails when the footer is read.
  if (h->header.footerOffset < PKR_HEADER_BYTES || h->header.footerOffset > length) {
    setError("PKR_Open: Could not seek to offset %li", long(h->header.footerOffset));
    return false;
  }
  uint8_t foot[PKR_FOOTER_BYTES];
  if (!h->file->readAt(h->header.footerOffset, foot, sizeof foot)) {
    setError("PKR_Open: Error reading PKR_FOOTER from %s", path);
    return false;
  }
  uint32_t alignment = le::u32(foot), dirCount = le::u32(foot + 4), fileCount = le::u32(foot + 8);
  uint64_t recordsAt = uint64_t(h->header.footerOffset) + PKR_FOOTER_BYTES;
  // The products need 64 bits: the file fields read below span 148 bytes, and 30,000,000 such
  // records already exceed 4 GiB.
  uint64_t dirBytes = uint64_t(dirCount) * PKR_DIRINFO_BYTES, fileBytes = uint64_t(fileCount) * PKR_FILEINFO_BYTES;
  // Counts are checked against the file's length before anything is allocated for them.
  if (recordsAt + dirBytes > length) {
    // The number reported is that of the first directory record that no longer fits.
    setError("PKR_Open: Error reading PKR_DIRINFO %i from %s", int((length - recordsAt) / PKR_DIRINFO_BYTES), path);
    return false;
  }
  if (recordsAt + dirBytes + fileBytes > length) {
    setError("PKR_Open: Error reading PKR_FILEINFO %i from %s", 0, path);
    return false;
  }
  std::vector<uint8_t> records(size_t(dirBytes + fileBytes));
  if (!records.empty() && !h->file->readAt(recordsAt, records.data(), records.size())) {
    setError("PKR_Open: Error reading PKR_DIRINFO %i from %s", 0, path);
    return false;
  }
  h->footer.alignment = alignment;
  // Starts at zero because appendDir and appendFile count up as they add nodes; the values from
  // the file stay in dirCount and fileCount for comparison.
  h->footer.dirCount = h->footer.fileCount = 0;
  le::View v(records);
  std::vector<uint32_t> counts;
  uint64_t total = 0;
  for (uint32_t i = 0; i < dirCount; ++i) {
    size_t at = size_t(i) * PKR_DIRINFO_BYTES;
    std::string name;
    if (!v.cstr(at, PKR_NAME_SIZE, name)) {
      setError("PKR_Open: Name of PKR_DIRINFO %i in %s is not terminated", int(i), path);
      return false;
    }
    PKR_DIRINFO info{};
    copyName(info.name, name.c_str(), PKR_NAME_SIZE);
    // Taken from the running total, not from the index stored in the record. info.fileCount stays
    // 0 here, and the record's count waits in counts for the second pass.
    info.firstFileIndex = uint32_t(total);
    counts.push_back(v.u32(at + 132));
    total += counts.back();
    if (!appendDir(h, info)) return false;
  }
  // Must hold before the next loop, which trusts counts: counts of 3 and 2 with a footer of 5
  // pass, while a footer of 4 would send it past the end of the records.
  if (total != fileCount) {
    setError("PKR_Open: Error reading PKR_FILEINFO %i from %s: the directories hold %llu files, the footer %u",
             int(dirCount ? dirCount - 1 : 0), path, (unsigned long long)total, fileCount);
    return false;
  }
  // File records follow the directory records directly, and at runs on across directories: each
  // takes the next counts[di] records.
  size_t at = size_t(dirBytes);
  uint32_t di = 0;
  for (PKR_DIRNODE* d = h->dirs; d; d = d->next, ++di) {
    for (uint32_t k = 0; k < counts[di]; ++k, at += PKR_FILEINFO_BYTES) {
      std::string name;
      if (!v.cstr(at, PKR_NAME_SIZE, name)) {
        setError("PKR_Open: Name of a PKR_FILEINFO of directory %i in %s is not terminated", int(di), path);
        return false;
      }
      PKR_FILEINFO info{};
      copyName(info.name, name.c_str(), PKR_NAME_SIZE);
      info.crc32 = v.u32(at + 128);
      info.compression = v.i32(at + 132);
      info.offset = v.u32(at + 136);
      info.size = v.u32(at + 140);
      info.storedSize = v.u32(at + 144);
      if (!appendFile(h, info, d)) return false;
    }
  }
  h->defaultCompression = PKR_STORED;
  *out = h;
  return true;
}

}  // namespace

// Opens for reading first even when writing is wanted, so that a missing file and one that cannot
// be written give different messages.
bool PKR_Open(PKR_HANDLE** out, const char* path, bool readOnly) {
  *out = nullptr;
  PKR_HANDLE* h = newHandle(path);
  if (!h) return false;
  if (readOnly) h->flags |= PKR_READONLY;
  h->file = openDiskStream(path, "r");
  if (!h->file) {
    setError("PKR_Open: PKR file is not found at %s", path);
    releaseHandle(h);
    return false;
  }
  if (!readOnly) {
    // Closes the read-only stream. The pointer is overwritten at once, with null on failure, so
    // releaseHandle does not delete it twice.
    delete h->file;
    h->file = openDiskStream(path, "r+");
    if (!h->file) {
      plat_debug_printf("FOPEN ERROR: \n");
      setError("PKR_Open: Cannot open %s for Read and Write", path);
      releaseHandle(h);
      return false;
    }
  }
  if (!loadRecords(h, out)) {
    releaseHandle(h);
    return false;
  }
  return true;
}

// The handle is read-only, so PKR_Close will not try to flush it. name serves as the path in
// messages, and data may be released after the call.
bool PKR_OpenMemory(PKR_HANDLE** out, const void* data, size_t size, const char* name) {
  *out = nullptr;
  PKR_HANDLE* h = newHandle(name);
  if (!h) return false;
  h->flags = PKR_READONLY;
  h->file = new MemoryStream(data, size);
  if (!loadRecords(h, out)) {
    releaseHandle(h);
    return false;
  }
  return true;
}

// The handle is gone afterwards even when false is returned, so it must not be used or closed
// again.
bool PKR_Close(PKR_HANDLE* h) {
  if (!h) return true;
  bool ok = true;
  // flushPKR gets the address of h and may change it; the lines below work with whatever handle it
  // leaves.
  if (!(h->flags & PKR_READONLY)) ok = flushPKR(&h);
  // Closed explicitly because the stream's destructor would swallow a failure.
  if (h->file && !h->file->close()) {
    setError("PKR_Close: Could not close %s", h->path);
    ok = false;
  }
  releaseHandle(h);
  return ok;
}

// On failure out is zeroed except for a size of 0xFFFFFFFF, which tells a missing file from an
// empty one.
bool PKR_GetFileInfo(PKR_HANDLE* h, const char* dir, const char* name, PKR_FILEINFO* out) {
  std::memset(out, 0, sizeof *out);
  out->size = 0xFFFFFFFF;
  PKR_FILENODE* f = lookupFile(h, "PKR_GetFileInfo: ", dir, name);
  if (!f) return false;
  *out = f->info;
  return true;
}

// On success the caller owns the buffer and releases it with free. On failure *data is null and
// *size is 0.
bool PKR_ReadFile(PKR_HANDLE* h, const char* dir, const char* name, void** data, uint32_t* size) {
  *data = nullptr;
  *size = 0;
  PKR_FILENODE* f = lookupFile(h, "PKR_ReadFile: ", dir, name);
  if (!f) return false;
  // The content of such a file still waits outside the archive, so there are no stored bytes to
  // read.
  if (f->flags & (PKR_FILE_FROM_DISK | PKR_FILE_FROM_MEMORY)) {
    setError("PKR_ReadFile: File %s\\%s has not been written yet", dir, name);
    return false;
  }
  void* content = nullptr;
  if (!readContent(h, f, "PKR_ReadFile: ", &content)) return false;
  *data = content;
  *size = f->info.size;
  return true;
}

// Returns one block that the caller frees in one go; name i starts at i * PKR_PATH_SIZE. Unlike
// the lookups, it needs a handle that is not null.
bool PKR_GetDirList(PKR_HANDLE* h, char** names, uint32_t* count) {
  *names = nullptr;
  *count = 0;
  if (!h->dirs || h->footer.dirCount == 0) {
    setError("PKR_GetDirList: There are no directories");
    return false;
  }
  auto* list = static_cast<char*>(std::calloc(h->footer.dirCount, PKR_PATH_SIZE));
  if (!list) {
    setError("PKR_GetDirList: Not enough Memory");
    return false;
  }
  uint32_t n = 0;
  // The count bounds the walk as well, because the block was sized from it.
  for (PKR_DIRNODE* d = h->dirs; d && n < h->footer.dirCount; d = d->next, ++n)
    std::memcpy(list + size_t(n) * PKR_PATH_SIZE, d->info.name, PKR_NAME_SIZE);
  *names = list;
  *count = n;
  return true;
}

bool PKR_GetFileList(PKR_HANDLE* h, const char* dir, char** names, uint32_t* count) {
  *names = nullptr;
  *count = 0;
  if (!h->files || h->footer.fileCount == 0) {
    setError("PKR_GetFileList: There are no files");
    return false;
  }
  PKR_DIRNODE* d = findDir(h, dir);
  if (!d) {
    setError("PKR_GetFileList: The directory %s is not found", dir);
    return false;
  }
  if (d->info.fileCount == 0) {
    setError("PKR_GetFileList: The directory %s has no files", dir);
    return false;
  }
  auto* list = static_cast<char*>(std::calloc(d->info.fileCount, PKR_PATH_SIZE));
  if (!list) {
    setError("PKR_GetFileList: Not enough Memory");
    return false;
  }
  PKR_FILENODE* f = firstFileOf(h, d);
  uint32_t n = 0;
  for (; f && n < d->info.fileCount && f->dir == d; f = f->next, ++n)
    std::memcpy(list + size_t(n) * PKR_PATH_SIZE, f->info.name, PKR_NAME_SIZE);
  // The list is all or nothing: if the directory's run ends early or is missing, the partial block
  // is freed.
  if (n != d->info.fileCount) {
    std::free(list);
    setError("PKR_GetFileList: Number of files in dir %s, %i, is too many", dir, int(d->info.fileCount));
    return false;
  }
  *names = list;
  *count = n;
  return true;
}

// ---------------------------------------------------------------- record order

namespace {

// Text after the last dot: "a.tga" gives "tga". A name without a dot gives a space, which sorts
// ahead of letters and digits.
const char* extensionOf(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? dot + 1 : " ";
}

template <class Node, class Less>
Node* listMergeSort(Node* head, Less less) {
  // Ends the recursion; each level halves the list, so 1000 nodes go about 10 levels deep.
  if (!head || !head->next) return head;
  // Split into the nodes at even and at odd positions.
  Node* even = nullptr;
  Node* odd = nullptr;
  Node** e = &even;
  Node** o = &odd;
  bool toEven = true;
  // Dealing nodes out in turn needs no length: 1 2 3 4 5 becomes 1 3 5 and 2 4. next is saved
  // first because the node's link is cut.
  for (Node* n = head; n;) {
    Node* next = n->next;
    n->next = nullptr;
    if (toEven) { *e = n; e = &n->next; } else { *o = n; o = &n->next; }
    toEven = !toEven;
    n = next;
  }
  even = listMergeSort(even, less);
  odd = listMergeSort(odd, less);
  // Take from the first list only while it is strictly smaller: on equal keys the odd node
  // goes first.
  Node* out = nullptr;
  Node** tail = &out;
  while (even && odd) {
    // Two nodes a, b with equal keys therefore come out as b, a, and sorting that pair again turns
    // them back.
    if (less(even, odd)) { *tail = even; even = even->next; } else { *tail = odd; odd = odd->next; }
    tail = &(*tail)->next;
  }
  *tail = even ? even : odd;
  return out;
}

// The merge sort relinks next only, so prev is stale until this has run; the remove functions
// depend on prev.
template <class Node>
void listRebuildPrevLinks(Node* head) {
  Node* prev = nullptr;
  for (Node* n = head; n; n = n->next) {
    n->prev = prev;
    prev = n;
  }
}

}  // namespace

int dirCompareNodes(const PKR_DIRNODE* a, const PKR_DIRNODE* b) { return foldCompare(a->info.name, b->info.name); }

// Orders by directory, then extension, then name, so within a directory "b.tga" comes before
// "a.wav". Every node must have its directory set.
int fileCompareNodes(const PKR_FILENODE* a, const PKR_FILENODE* b) {
  int c = foldCompare(a->dir->info.name, b->dir->info.name);
  if (c == 0) c = foldCompare(extensionOf(a->info.name), extensionOf(b->info.name));
  if (c == 0) c = foldCompare(a->info.name, b->info.name);
  return c;
}

// Moves only the directories. The files must be sorted too before the next lookup or recordBytes,
// as both match runs of files to directories by order.
bool dirSortNodes(PKR_HANDLE* h) {
  if (!h->dirs) {
    setError("dirSortNodes: No directories to be sorted.");
    return false;
  }
  h->dirs = listMergeSort(h->dirs, [](const PKR_DIRNODE* a, const PKR_DIRNODE* b) { return dirCompareNodes(a, b) < 0; });
  listRebuildPrevLinks(h->dirs);
  return true;
}

// Groups the files by directory name, which lines up with the directory list once that is sorted
// as well.
bool fileSortNodes(PKR_HANDLE* h) {
  if (!h->files) {
    setError("fileSortNodes: No files to be sorted.");
    return false;
  }
  h->files =
      listMergeSort(h->files, [](const PKR_FILENODE* a, const PKR_FILENODE* b) { return fileCompareNodes(a, b) < 0; });
  listRebuildPrevLinks(h->files);
  return true;
}

// Frees the directory node alone. Its files keep pointers to it and must be removed first.
void dirRemoveNode(PKR_HANDLE* h, PKR_DIRNODE* node) {
  if (node->prev) node->prev->next = node->next; else h->dirs = node->next;
  if (node->next) node->next->prev = node->prev;
  if (h->footer.dirCount) --h->footer.dirCount;
  std::free(node);
}

// Needs the directory node still alive, since its count drops along with the footer's. The tests
// for zero keep the unsigned counts from wrapping.
void fileRemoveNode(PKR_HANDLE* h, PKR_FILENODE* node) {
  if (node->prev) node->prev->next = node->next; else h->files = node->next;
  if (node->next) node->next->prev = node->prev;
  if (h->footer.fileCount) --h->footer.fileCount;
  if (node->dir && node->dir->info.fileCount) --node->dir->info.fileCount;
  std::free(node->data);
  std::free(node);
}
