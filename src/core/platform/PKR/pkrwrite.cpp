// Archive writer and maintenance: creating, adding, removing, changing records, flushing,
// verifying and extracting.
//
// A flush never leaves a damaged archive behind. An append writes the new data, the footer
// and the records past the old end and rewrites the header's footer offset last, so until
// that 8-byte write the old records stay in force. A rebuild writes a whole new archive to a
// unique temporary file beside the old one, syncs it and renames it over the old one. The
// handle's lists change only after the disk has the new state.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/platform/PKR/pkr_internal.h"

using namespace pkr;

namespace {

// Rounds up with integer division, so the alignment need not be a power of two. With alignment 4,
// 10 becomes (10 + 3) / 4 * 4 = 12 and 12 stays 12; an alignment of 0 or 1 leaves the value alone
// and avoids dividing by zero.
uint64_t alignUp(uint64_t v, uint32_t alignment) {
  if (alignment <= 1) return v;
  return (v + alignment - 1) / alignment * alignment;
}

// True while the content still lies in the source file or the memory block. Such a record has no
// bytes in the archive yet, so verifying and extracting refuse it.
bool isPending(const PKR_FILENODE* f) { return f->flags & (PKR_FILE_FROM_DISK | PKR_FILE_FROM_MEMORY); }

// Reads a disk file whole; fails when it is missing or its length is not what was recorded.
bool readSource(const char* path, uint32_t size, void** out) {
  *out = nullptr;
  FILE* fp = std::fopen(path, "rb");
  if (!fp) {
    std::printf("FOPEN ERR: %s %s\n", path, std::strerror(errno));
    setError("flushPKR: Could not find added file %s", path);
    return false;
  }
  // Asking for one byte when size is 0 keeps a null result meaning that memory ran out, not that
  // the file is empty.
  void* buf = std::malloc(size ? size : 1);
  size_t got = buf ? std::fread(buf, 1, size, fp) : 0;
  // One read past the recorded size finds a file that has grown since it was added; a shrunken one
  // shows up as a short fread.
  bool longer = std::fgetc(fp) != EOF;
  bool closed = std::fclose(fp) == 0;
  if (!buf || got != size || longer || !closed) {
    std::free(buf);
    setError("flushPKR: %s changed since it was added (%u bytes expected)", path, size);
    return false;
  }
  *out = buf;
  return true;
}

// A copy of the handle's lists that a flush fills in; it replaces the handle's lists only
// once the disk holds it.
struct Plan {
  PKR_HANDLE next{};                  // lists and footer of the archive being written
  // Runs parallel to next.files: writePlan walks both with one index, so makePlan must push
  // exactly one entry for each file it copies.
  std::vector<PKR_FILENODE*> source;  // the original node of each planned file, list order
};

// Runs on success as well as failure. After adoptPlan has nulled the plan's list heads, the nodes
// handed to the handle are out of its reach.
void clearPlan(Plan& p) { freeNodes(&p.next); }

// Copies the surviving directories and files (all of them for an append).
bool makePlan(PKR_HANDLE* h, bool dropRemoved, Plan& p) {
  p.next.footer.alignment = h->footer.alignment;
  std::vector<std::pair<PKR_DIRNODE*, PKR_DIRNODE*>> dirMap;
  for (PKR_DIRNODE* d = h->dirs; d; d = d->next) {
    uint32_t alive = 0;
    for (PKR_FILENODE* f = h->files; f; f = f->next)
      if (f->dir == d && !(f->flags & PKR_FILE_REMOVED)) ++alive;
    // A rebuild also drops directories without a surviving file, even those never marked removed.
    // An append keeps them, so a directory that was just added lasts until a rebuild finds it
    // still empty.
    if (dropRemoved && ((d->flags & PKR_DIR_REMOVED) || alive == 0)) continue;
    PKR_DIRINFO info = d->info;
    // The old count may include removed files, so it is not carried over to the copy.
    info.fileCount = 0;
    PKR_DIRNODE* copy = appendDir(&p.next, info);
    if (!copy) return false;
    // Files point at the handle's directory nodes, so this map is needed to attach their copies to
    // the copied directories.
    dirMap.emplace_back(d, copy);
  }
  for (PKR_FILENODE* f = h->files; f; f = f->next) {
    if (dropRemoved && (f->flags & PKR_FILE_REMOVED)) continue;
    PKR_DIRNODE* owner = nullptr;
    for (auto& m : dirMap)
      if (m.first == f->dir) owner = m.second;
    // The file's directory was dropped from the plan, so the file goes with it.
    if (!owner) continue;
    PKR_FILENODE* copy = appendFile(&p.next, f->info, owner);
    if (!copy) return false;
    // The copy describes the state after the flush, when the content is in the archive under its
    // current code. The original keeps its flags, because contentFor reads them from there and a
    // failed flush must be repeatable.
    copy->flags = f->flags & ~(PKR_FILE_FROM_DISK | PKR_FILE_FROM_MEMORY | PKR_FILE_RECOMPRESS);
    copy->prevCompression = f->info.compression;
    p.source.push_back(f);
  }
  return true;
}

// The bytes to store for one file, settling its record (crc32, compression, stored size).
// keep is set when the file's bytes already stand in the archive and need not move.
bool contentFor(PKR_HANDLE* h, PKR_FILENODE* src, PKR_FILEINFO& info, bool copyAll, void** out, bool* keep) {
  *out = nullptr;
  *keep = false;
  const char* dir = src->dir->info.name;
  if (src->flags & PKR_FILE_FROM_DISK) {
    void* raw = nullptr;
    if (!readSource(src->sourcePath, info.size, &raw)) return false;
    info.crc32 = bufferCRC32(raw, info.size);
    void* stored = PKRCOMP_CompressFile(&info, raw, false);
    // With false as the last argument the input buffer stays ours, and the result may be that same
    // buffer. Freeing it without the comparison could free the bytes about to be written.
    if (stored != raw) std::free(raw);
    *out = stored;
    return true;
  }
  if (src->flags & PKR_FILE_FROM_MEMORY) {
    info.crc32 = bufferCRC32(src->data, info.size);
    // The compressor takes over the buffer it is given here, so it gets a copy. The node's own
    // data must survive in case a later step of the flush fails.
    void* copy = std::malloc(info.size ? info.size : 1);
    if (!copy) {
      setError("flushPKR: Not enough memory for %s\\%s", dir, info.name);
      return false;
    }
    if (info.size) std::memcpy(copy, src->data, info.size);
    void* stored = PKRCOMP_CompressFile(&info, copy, true);
    *out = stored;
    return true;
  }
  if (src->flags & PKR_FILE_RECOMPRESS) {
    // Decode with the code the bytes were written with, encode with the new one.
    PKR_FILENODE old = *src;
    // The record already carries the new code while the stored bytes still use the previous one,
    // so decoding goes through a temporary node with the old code put back.
    old.info.compression = src->prevCompression;
    void* content = nullptr;
    if (info.size == 0) {
      info.compression = PKR_STORED;
      info.storedSize = 0;
      return true;
    }
    if (!readContent(h, &old, "flushPKR: ", &content)) {
      // The reason is copied out first, since setError replaces the last message with the longer
      // one built from it.
      char why[PKR_ERROR_SIZE];
      PKR_GetLastError(why);
      setError("flushPKR: %s\\%s is damaged: %s", dir, info.name, why);
      return false;
    }
    *out = PKRCOMP_CompressFile(&info, content, true);
    return true;
  }
  // An append leaves existing bytes where they are. In a rebuild only a file without stored bytes
  // comes this way, and writePlan then gives it a fresh offset.
  if (!copyAll || info.storedSize == 0) {
    *keep = true;
    return true;
  }
  // A surviving file of a rebuild: its stored bytes are copied as they are, once they have
  // been shown to decode to the recorded content.
  void* content = nullptr;
  if (!readContent(h, src, "flushPKR: ", &content)) {
    char why[PKR_ERROR_SIZE];
    PKR_GetLastError(why);
    setError("flushPKR: %s\\%s is damaged: %s", dir, info.name, why);
    return false;
  }
  // The decoded content served only as proof. The stored form is read separately, so the file is
  // not encoded again.
  std::free(content);
  return readStored(h, src, "flushPKR: ", out);
}

// Writes the planned files from start on, then the footer and the records; returns the footer
// offset through footerAt.
bool writePlan(PKR_HANDLE* h, Plan& p, Stream* target, uint64_t start, bool copyAll, uint64_t* footerAt) {
  uint32_t alignment = p.next.footer.alignment;
  // An archive of 1001 bytes with alignment 4 gets its first new data at 1004. Nothing before
  // start is touched, which keeps the old footer and records intact during an append.
  uint64_t pos = alignUp(start, alignment);
  size_t i = 0;
  for (PKR_FILENODE* f = p.next.files; f; f = f->next, ++i) {
    PKR_FILENODE* src = p.source[i];
    void* bytes = nullptr;
    bool keep = false;
    // The crc32, code and stored size are settled in the plan's copy of the record, so a failure
    // further on leaves the handle's own record unchanged.
    if (!contentFor(h, src, f->info, copyAll, &bytes, &keep)) return false;
    if (keep) {
      if (copyAll) f->info.offset = uint32_t(pos);
      continue;
    }
    uint32_t stored = f->info.storedSize;
    // The aligned end is where the next file or the footer will begin, so that is the value that
    // has to fit the 32-bit offsets, not just the start of this file.
    uint64_t end = alignUp(pos + stored, alignment);
    if (end > 0xFFFFFFFFull) {
      std::free(bytes);
      setError("flushPKR: The archive would grow past 4 GB at %s\\%s", src->dir->info.name, f->info.name);
      return false;
    }
    bool ok = stored == 0 || target->writeAt(pos, bytes, stored);
    std::free(bytes);
    // Fills the gap up to the next aligned position. With pos 1004, 10 stored bytes and alignment
    // 4, end is 1016 and two zero bytes are written at 1014.
    if (ok && end > pos + stored) {
      std::vector<uint8_t> zeros(size_t(end - pos - stored), 0);
      ok = target->writeAt(pos + stored, zeros.data(), zeros.size());
    }
    if (!ok) {
      setError("flushPKR: Could not write %s\\%s to %s", src->dir->info.name, f->info.name, h->path);
      return false;
    }
    f->info.offset = uint32_t(pos);
    pos = end;
  }
  // Must follow the loop, because the offsets, stored sizes and checksums that go into the records
  // are settled there.
  std::vector<uint8_t> records = recordBytes(&p.next);
  if (pos + records.size() > 0xFFFFFFFFull || !target->writeAt(pos, records.data(), records.size())) {
    setError("flushPKR: Could not write the records of %s", h->path);
    return false;
  }
  *footerAt = pos;
  return true;
}

// Stores the magic and then the footer offset, low byte first: 0x00012345 becomes 45 23 01 00.
// Just four bytes of footerAt are kept, so callers pass an offset that writePlan has already
// checked against the 32-bit limit.
bool writeHeader(Stream* target, uint64_t footerAt) {
  uint8_t head[PKR_HEADER_BYTES];
  std::memcpy(head, "PKR3", 4);
  head[4] = uint8_t(footerAt);
  head[5] = uint8_t(footerAt >> 8);
  head[6] = uint8_t(footerAt >> 16);
  head[7] = uint8_t(footerAt >> 24);
  return target->writeAt(0, head, sizeof head);
}

// Moves the plan's lists into the handle; the content now stands in the archive.
void adoptPlan(PKR_HANDLE* h, Plan& p, uint64_t footerAt) {
  // This frees the handle's old nodes, so a directory or file node pointer obtained before a flush
  // must not be used after a successful one. Look the node up again instead.
  freeNodes(h);
  h->dirs = p.next.dirs;
  h->files = p.next.files;
  h->footer.dirCount = p.next.footer.dirCount;
  h->footer.fileCount = p.next.footer.fileCount;
  h->header.magic = PKR_MAGIC;
  h->header.footerOffset = uint32_t(footerAt);
  p.next.dirs = nullptr;
  p.next.files = nullptr;
}

// Adds to the archive in place. Unchanged files keep their offsets, while superseded data and
// records stay behind as unused space until a rebuild.
bool flushAppend(PKR_HANDLE* h) {
  Plan p;
  if (!makePlan(h, false, p)) {
    clearPlan(p);
    return false;
  }
  uint64_t start = h->file->length();
  // A newly created file is empty, so room is left for the header that is written last.
  if (start < PKR_HEADER_BYTES) start = PKR_HEADER_BYTES;
  uint64_t footerAt = 0;
  bool ok = writePlan(h, p, h->file, start, false, &footerAt);
  // This sync must come before the header write. Otherwise the disk could receive a header
  // pointing at records that have not reached it, and a crash between the two would lose the
  // archive.
  if (ok && !h->file->sync()) {
    setError("flushPKR: Could not flush %s to disk", h->path);
    ok = false;
  }
  if (ok && (!writeHeader(h->file, footerAt) || !h->file->sync())) {
    setError("flushPKR: Could not write the header of %s", h->path);
    ok = false;
  }
  if (ok) adoptPlan(h, p, footerAt);
  clearPlan(p);
  return ok;
}

// Writes the surviving files into a fresh archive and switches the handle to it. Pending and
// recompressed files are handled in the same pass, so no append is needed beforehand.
bool flushRebuild(PKR_HANDLE* h) {
  Plan p;
  if (!makePlan(h, true, p)) {
    clearPlan(p);
    return false;
  }
  // The temporary file has to be in the archive's own folder, because rename replaces a file
  // atomically only within one file system. mkstemp writes the unique ending into this string.
  std::string temp = std::string(h->path) + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    setError("flushPKR: Could not create a temporary file beside %s", h->path);
    clearPlan(p);
    return false;
  }
  struct stat st;
  // mkstemp creates a file that only its owner can access, so the old archive's permission bits
  // are carried over before the new file takes its place.
  if (::stat(h->path, &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  ::close(fd);
  Stream* out = openDiskStream(temp.c_str(), "r+");
  uint64_t footerAt = 0;
  bool ok = out != nullptr;
  if (!ok) setError("flushPKR: Could not open %s", temp.c_str());
  ok = ok && writePlan(h, p, out, PKR_HEADER_BYTES, true, &footerAt);
  if (ok && (!writeHeader(out, footerAt) || !out->sync())) {
    setError("flushPKR: Could not write %s to disk", temp.c_str());
    ok = false;
  }
  if (ok && (!writeStep() || std::rename(temp.c_str(), h->path) != 0)) {
    setError("flushPKR: Could not rename %s to %s", temp.c_str(), h->path);
    ok = false;
  }
  if (!ok) {
    delete out;
    ::unlink(temp.c_str());
    clearPlan(p);
    return false;
  }
  // The directory entry of the rename reaches the disk as well.
  std::string folder = h->path;
  size_t slash = folder.rfind('/');
  // "data/a.pkr" gives "data", "a.pkr" gives "." and "/a.pkr" gives "/", where the slash at index
  // 0 is kept as the folder itself.
  folder = slash == std::string::npos ? "." : folder.substr(0, slash ? slash : 1);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened does not fail the flush: the new archive already stands under
  // its name, so the handle has to move on to it.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // The old stream still refers to the file that was replaced. The new one stays valid across the
  // rename, since renaming changes the name and not the open file.
  delete h->file;
  h->file = out;
  adoptPlan(h, p, footerAt);
  clearPlan(p);
  return true;
}

// True means the caller must stop. It covers a null handle too, and it sets no error message of
// its own.
bool refuseReadOnly(PKR_HANDLE* h) { return !h || (h->flags & PKR_READONLY); }

// Accepts both separators, so "a/b\c.txt" gives "c.txt". A path that ends in a separator gives an
// empty name.
const char* baseName(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') name = c + 1;
  return name;
}

bool validCode(int32_t code) { return code >= PKR_STORED && code <= PKR_WAVPACK; }

}  // namespace

// Brings the disk up to the handle's state by one of two routes. A rebuild takes precedence and
// settles pending additions too, hence it clears both flags. Flags are cleared only after success,
// so a failed flush leaves the work marked for the next call. A null or read-only handle counts as
// success because there is nothing to write.
bool flushPKR(PKR_HANDLE** hp) {
  PKR_HANDLE* h = *hp;
  if (!h || (h->flags & PKR_READONLY)) return true;
  if (!h->file) {
    setError("flushPKR: %s is not open", h->path);
    return false;
  }
  if (h->flags & PKR_REBUILD) {
    if (!flushRebuild(h)) return false;
    h->flags &= ~(PKR_REBUILD | PKR_CHANGED);
    return true;
  }
  if (h->flags & PKR_CHANGED) {
    if (!flushAppend(h)) return false;
    h->flags &= ~PKR_CHANGED;
  }
  return true;
}

bool PKR_Create(PKR_HANDLE** out, const char* path) {
  *out = nullptr;
  PKR_HANDLE* h = newHandle(path);
  if (!h) return false;
  h->file = openDiskStream(path, "w+");
  if (!h->file) {
    setError("PKR_Create: Could not create the pkr file %s", path);
    releaseHandle(h);
    return false;
  }
  h->header = {PKR_MAGIC, PKR_HEADER_BYTES};
  h->footer = {4, 0, 0};
  h->defaultCompression = PKR_STORED;
  // Marking the new handle changed sends the flush through the append route, which writes an empty
  // set of records and the header. The file is therefore a complete archive before the caller gets
  // the handle.
  h->flags = PKR_CHANGED;
  if (!flushPKR(&h)) {
    releaseHandle(h);
    return false;
  }
  *out = h;
  return true;
}

// Applies to files added from now on, since addPending copies the code into each new record.
// Records already in the list keep theirs.
bool PKR_SetDefaultCompression(PKR_HANDLE* h, int32_t code) {
  h->defaultCompression = code;
  return true;
}

// Zero is stored as 1, meaning no padding. Nothing is marked changed, so the value reaches the
// disk with the next flush that has other work; files already stored move to the new alignment
// only in a rebuild.
bool PKR_SetAlignment(PKR_HANDLE* h, uint32_t alignment) {
  h->footer.alignment = alignment ? alignment : 1;
  return true;
}

bool PKR_AddDir(PKR_HANDLE* h, const char* name) {
  if (refuseReadOnly(h)) return false;
  if (!nameFits(name)) {
    setError("PKR_AddDir: The name %s is longer than 127 characters", name);
    return false;
  }
  // Directories are found and sorted ignoring case, so two whose names differ only in case
  // would share their lookups and interleave their files in the sorted list, and the records
  // written would no longer match the directories' file counts. An exact duplicate keeps its
  // own message below.
  for (PKR_DIRNODE* d = h->dirs; d; d = d->next)
    if (foldCompare(d->info.name, name) == 0 && std::strcmp(d->info.name, name) != 0) {
      setError("PKR_AddDir: Dir %s differs only in case from dir %s already added", name, d->info.name);
      return false;
    }
  PKR_DIRINFO info{};
  copyName(info.name, name, PKR_NAME_SIZE);
  if (!appendDir(h, info)) return false;
  dirSortNodes(h);
  // The file list is grouped by directory, so a change in the directory order requires the files
  // to be sorted again.
  if (h->files) fileSortNodes(h);
  h->flags |= PKR_CHANGED;
  // Files queued earlier by PKR_AddFile or PKR_AddMemFile are written by this flush as well.
  return flushPKR(&h);
}

namespace {
// Queues a record without any content. The caller must set the source flag and the path or data
// before the next flush; without a flag, contentFor would take the record for a file already
// stored.
bool addPending(PKR_HANDLE* h, const char* prefix, const char* name, const char* dir, uint32_t size,
                PKR_FILENODE** node) {
  if (!nameFits(name)) {
    setError("%sThe name %s is longer than 127 characters", prefix, name);
    return false;
  }
  PKR_DIRNODE* d = nullptr;
  for (PKR_DIRNODE* x = h->dirs; x && !d; x = x->next)
    if (foldCompare(x->info.name, dir) == 0) d = x;
  if (!d) {
    setError("%sDir %s is not found", prefix, dir);
    return false;
  }
  PKR_FILEINFO info{};
  copyName(info.name, name, PKR_NAME_SIZE);
  info.compression = h->defaultCompression;
  info.size = size;
  *node = appendFile(h, info, d);
  if (!*node) return false;
  fileSortNodes(h);
  h->flags |= PKR_CHANGED;
  return true;
}
}  // namespace

// Records just the path and the size; the content is read at the next flush. The file must stay in
// place with the same length until then, or readSource fails the flush.
bool PKR_AddFile(PKR_HANDLE* h, const char* path, const char* dir) {
  if (refuseReadOnly(h)) return false;
  std::printf("PKR_AddFile: %s\n", path);
  struct stat st;
  FILE* fp = std::fopen(path, "rb");
  // Opening a directory for reading can succeed, so the file type is checked as well.
  if (!fp || ::fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fp) std::fclose(fp);
    setError("PKR_AddFile: Cannot open file %s", path);
    return false;
  }
  std::fclose(fp);
  if (uint64_t(st.st_size) > 0xFFFFFFFFull) {
    setError("PKR_AddFile: File %s is larger than 4 GB", path);
    return false;
  }
  // The path is needed again at flush time, so one that would be cut in sourcePath is refused.
  if (std::strlen(path) >= PKR_PATH_SIZE) {
    setError("PKR_AddFile: The path %s is longer than %u characters", path, PKR_PATH_SIZE - 1);
    return false;
  }
  PKR_FILENODE* node = nullptr;
  if (!addPending(h, "PKR_AddFile: ", baseName(path), dir, uint32_t(st.st_size), &node)) return false;
  node->flags |= PKR_FILE_FROM_DISK;
  copyName(node->sourcePath, path, PKR_PATH_SIZE);
  return true;
}

// Takes ownership of data whatever the outcome: it is freed on failure and kept by the node on
// success. It must come from malloc, and the caller must not free it afterwards. The content is
// written at the next flush.
bool PKR_AddMemFile(PKR_HANDLE* h, const char* name, const char* dir, void* data, uint32_t size) {
  if (refuseReadOnly(h)) {
    std::free(data);
    return false;
  }
  std::printf("PKR_AddMemFile: %s\\%s\n", dir, name);
  PKR_FILENODE* node = nullptr;
  if (!addPending(h, "PKR_AddMemFile: ", name, dir, size, &node)) {
    std::free(data);
    return false;
  }
  node->flags |= PKR_FILE_FROM_MEMORY;
  node->data = data;
  return true;
}

bool PKR_AddFileList(PKR_HANDLE* h, const char* paths, uint32_t count, const char* dir) {
  if (refuseReadOnly(h)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    char path[PKR_PATH_SIZE];
    // The list is a table of fixed-width entries, so entry 2 starts at 2 * PKR_PATH_SIZE. Widening
    // the index first keeps the product from wrapping at 32 bits.
    copyName(path, paths + size_t(i) * PKR_PATH_SIZE, PKR_PATH_SIZE);
    if (PKR_AddFile(h, path, dir)) continue;
    char why[PKR_ERROR_SIZE];
    PKR_GetLastError(why);
    // Files already present are skipped, which lets the same list be added twice. The match is on
    // the exact message text, so rewording that message would turn a duplicate into a failure
    // here.
    if (std::strcmp(why, "fileAddToPKR: File Already added.") == 0) continue;
    // Files queued before the failing one are still written. The reason was saved first because
    // this flush can replace the last error.
    flushPKR(&h);
    setError("%s", why);
    return false;
  }
  return flushPKR(&h);
}

// Marks the file but leaves the archive alone until the next flush, so several removals can share
// one rebuild.
bool PKR_RemoveFile(PKR_HANDLE* h, const char* name, const char* dir) {
  if (refuseReadOnly(h)) return false;
  // Pending additions are written first, and the lookup has to come after that, because a flush
  // replaces the nodes. An earlier removal sets only the rebuild flag and so does not trigger a
  // flush here.
  if ((h->flags & PKR_CHANGED) && !flushPKR(&h)) return false;
  PKR_FILENODE* f = lookupFile(h, "PKR_RemoveFile: ", dir, name);
  if (!f) return false;
  f->flags |= PKR_FILE_REMOVED;
  h->flags |= PKR_REBUILD;
  return true;
}

bool PKR_RemoveFileList(PKR_HANDLE* h, const char* names, uint32_t count, const char* dir) {
  if (refuseReadOnly(h)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    char name[PKR_PATH_SIZE];
    copyName(name, names + size_t(i) * PKR_PATH_SIZE, PKR_PATH_SIZE);
    if (!PKR_RemoveFile(h, name, dir)) {
      char why[PKR_ERROR_SIZE];
      PKR_GetLastError(why);
      // Removals made before the failing name still take effect, so a false result does not mean
      // the archive is unchanged.
      flushPKR(&h);
      setError("%s", why);
      return false;
    }
  }
  return flushPKR(&h);
}

bool PKR_RemoveDir(PKR_HANDLE* h, const char* dir) {
  if (refuseReadOnly(h)) return false;
  if ((h->flags & PKR_CHANGED) && !flushPKR(&h)) return false;
  PKR_DIRNODE* d = findDir(h, dir);
  if (!d) {
    setError("PKR_RemoveDir: The directory %s is not found", dir);
    return false;
  }
  PKR_FILENODE* f = d->info.fileCount ? firstFileOf(h, d) : nullptr;
  if (d->info.fileCount && !f) {
    setError("PKR_RemoveDir: Number of files in dir %s, %i, is too many", dir, int(d->info.fileCount));
    return false;
  }
  // Sorting keeps a directory's files next to each other, so the walk starts at the first and
  // covers fileCount nodes. The check on dir stops it from marking another directory's files if
  // the count is too high.
  for (uint32_t i = 0; f && i < d->info.fileCount && f->dir == d; ++i, f = f->next) f->flags |= PKR_FILE_REMOVED;
  d->flags |= PKR_DIR_REMOVED;
  h->flags |= PKR_REBUILD;
  return flushPKR(&h);
}

namespace {
bool changeRecord(PKR_HANDLE* h, const char* prefix, const char* dir, const char* name, const char* newName,
                  int32_t code) {
  if (refuseReadOnly(h)) return false;
  PKR_FILENODE* f = lookupFile(h, prefix, dir, name);
  if (!f) return false;
  if (!validCode(code)) {
    setError("%sUnknown compression %i", prefix, int(code));
    return false;
  }
  // A null newName means keep the name. One that differs only in case also counts as unchanged, so
  // "A.TXT" does not replace "a.txt".
  if (newName && foldCompare(newName, f->info.name) != 0) {
    if (!nameFits(newName)) {
      setError("%sThe name %s is longer than 127 characters", prefix, newName);
      return false;
    }
    for (PKR_FILENODE* x = h->files; x; x = x->next)
      if (x != f && x->dir == f->dir && !(x->flags & PKR_FILE_REMOVED) && std::strcmp(x->info.name, newName) == 0) {
        setError("fileAddToPKR: File Already added.");
        return false;
      }
    copyName(f->info.name, newName, PKR_NAME_SIZE);
    fileSortNodes(h);
  }
  if (code != f->info.compression) {
    // The previous code is noted only on the first change, because it must describe the bytes in
    // the archive. If a flush fails after A to B and the code is then set to C, those bytes are
    // still in A. A pending file needs no note, as it is encoded from its source.
    if (!isPending(f) && !(f->flags & PKR_FILE_RECOMPRESS)) {
      f->prevCompression = f->info.compression;
      f->flags |= PKR_FILE_RECOMPRESS;
    }
    f->info.compression = code;
  }
  // After a rename alone, the append writes new records and no file data, since contentFor keeps
  // the stored bytes.
  h->flags |= PKR_CHANGED;
  return flushPKR(&h);
}
}  // namespace

bool PKR_SetFileInfo(PKR_HANDLE* h, const char* dir, const char* name, const PKR_FILEINFO* info) {
  // The record's name may fill its whole field without a terminator, so the extra zero byte ends
  // the string. Of the passed record, only the name and the compression code are used.
  char newName[PKR_NAME_SIZE + 1] = {};
  std::memcpy(newName, info->name, PKR_NAME_SIZE);
  return changeRecord(h, "PKR_SetFileInfo: ", dir, name, newName, info->compression);
}

bool PKR_SetFileCompression(PKR_HANDLE* h, const char* dir, const char* name, int32_t code) {
  return changeRecord(h, "PKR_SetFileCompression: ", dir, name, nullptr, code);
}

bool PKR_VerifyFile(PKR_HANDLE* h, const char* dir, const char* name) {
  PKR_FILENODE* f = lookupFile(h, "PKR_VerifyFile: ", dir, name);
  if (!f) return false;
  if (isPending(f)) {
    setError("PKR_VerifyFile: This file has not been added, cannot be verified.");
    return false;
  }
  void* content = nullptr;
  // The check is the decoding itself; the content is discarded afterwards.
  if (!readContent(h, f, "PKR_VerifyFile: ", &content)) return false;
  std::free(content);
  return true;
}

bool PKR_ExtractFile(PKR_HANDLE* h, const char* dir, const char* name, const char* outPath) {
  PKR_FILENODE* f = lookupFile(h, "PKR_ExtractFile: ", dir, name);
  if (!f) return false;
  if (isPending(f)) {
    setError("PKR_ExtractFile: This file has not been added, cannot be extracted.");
    return false;
  }
  // This message does not stop the extraction. With no stored bytes, reading is skipped, an empty
  // output file is created and the call returns true.
  if (f->info.storedSize == 0) setError("PKR_ExtractFile: File has no size, cannot verify");
  std::printf("PKR_ExtractFile: %s\n", outPath);
  void* content = nullptr;
  if (f->info.storedSize != 0 && !readContent(h, f, "PKR_ExtractFile: ", &content)) return false;
  FILE* fp = std::fopen(outPath, "wb+");
  if (!fp) {
    std::free(content);
    setError("PKR_ExtractFile: Could not open file %s", outPath);
    return false;
  }
  uint32_t size = content ? f->info.size : 0;
  bool ok = size == 0 || std::fwrite(content, 1, size, fp) == size;
  // fclose writes out what is still buffered, so its failure counts as a failed write. It stands
  // first in the expression so that the file is closed even when fwrite fell short.
  ok = (std::fclose(fp) == 0) && ok;
  std::free(content);
  if (!ok) {
    setError("PKR_ExtractFile: Could not write %i bytes to %s", int(size), outPath);
    return false;
  }
  return true;
}

namespace {
bool loadDiskFile(const char* path, std::vector<uint8_t>& bytes) {
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return false;
  bytes.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    // Sizes in a record are 32 bits wide, so reading stops once the content exceeds that and the
    // final check turns it into a failure.
    if (bytes.size() > 0xFFFFFFFFull) break;
  }
  // fread returns 0 both at the end of the file and on an error, so the two are told apart here.
  bool ok = !std::ferror(fp) && bytes.size() <= 0xFFFFFFFFull;
  std::fclose(fp);
  return ok;
}
}  // namespace

// Fills in only the size and checksum of the content; the other fields keep what the caller put
// there.
bool PKR_MakeFileInfo(const char* path, PKR_FILEINFO* info) {
  std::vector<uint8_t> bytes;
  if (!loadDiskFile(path, bytes)) {
    setError("PKR_MakeFileInfo: Couldn't open file %s", path);
    return false;
  }
  info->size = uint32_t(bytes.size());
  info->crc32 = bufferCRC32(bytes.data(), info->size);
  return true;
}

// Here info->size is an input: that many bytes from the start of the file are used, and a shorter
// file is refused.
bool PKR_MakeFileInfoCompressed(const char* path, PKR_FILEINFO* info) {
  std::vector<uint8_t> bytes;
  if (!loadDiskFile(path, bytes) || bytes.size() < info->size) {
    setError("PKR_MakeFileInfoCompressed: Couldn't open file %s", path);
    return false;
  }
  void* copy = std::malloc(info->size ? info->size : 1);
  if (!copy) return false;
  if (info->size) std::memcpy(copy, bytes.data(), info->size);
  // The encoded bytes are thrown away, since the caller wants just the record that the compressor
  // fills in.
  std::free(PKRCOMP_CompressFile(info, copy, true));
  return true;
}

// Opens the stream again after pkrCloseFilePointer. It does nothing when the stream is already
// open, and it does not reload the lists.
bool PKR_UnlockFile(PKR_HANDLE* h) {
  if (h->file) return true;
  h->file = openDiskStream(h->path, "r+");
  if (!h->file) {
    setError("PKR_UnlockFile: Error cannot open %s", h->path);
    return false;
  }
  return true;
}

// Gives up the stream but keeps the lists and pending changes. Until the file is opened again,
// flushPKR fails on a writable handle. The stream is deleted even when closing reports an error,
// and a second call returns false.
bool pkrCloseFilePointer(PKR_HANDLE* h) {
  if (!h->file) return false;
  bool ok = h->file->close();
  delete h->file;
  h->file = nullptr;
  return ok;
}

// Forces a full rewrite even when nothing has changed, which reclaims the space that earlier
// appends left to superseded data and records.
bool PKR_Rebuild(PKR_HANDLE* h) {
  if (refuseReadOnly(h)) return false;
  h->flags |= PKR_REBUILD;
  return flushPKR(&h);
}
