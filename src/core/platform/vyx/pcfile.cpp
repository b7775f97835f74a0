// The file layer: which archive, directory and name a game path means; whole-file and lazy
// handles; line reading; and the player's language from the registry.
#include "core/platform/vyx/pcfile.h"

#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/platform/vyx/plat.h"
#include "host/win32.h"
#include "core/platform/vyx/d3dlog.h"

namespace {

// Turns game paths into bytes, taken from one of two packed archives or, when the archive does not
// give the file, from a loose file on disk. Two kinds of handle share the same helpers:
// pcfile_open loads the whole content at once, while pcfile_open_lazy only settles where the file
// is and how long it is, and the first pcfile_lazy_read loads it. The archives must be opened
// before packed files can be found; lazy opens and reads also need gPcfileReady, which is set last
// at opening and cleared first at closing. The registry language at the end stands apart from the
// handles.
PKR_HANDLE* gDataPkr = nullptr;
PKR_HANDLE* gWavsPkr = nullptr;
// Written at start-up and shutdown, read by the reader's worker as well.
std::atomic<uint8_t> gPcfileReady{0};

// The directory stays empty for a path without a backslash, and archive is null while that archive
// is not open, so callers test it before reading.
struct MappedPath {
  PKR_HANDLE* archive = nullptr;
  std::string directory;
  std::string name;
};

// Splits a game path at its last backslash and picks the archive by its first eight
// characters, compared exactly or without regard to case.
MappedPath mapPath(const char* path, bool foldCase) {
  // For "sfx\wavs\a.wav" the first eight characters match, giving the wavs archive, directory
  // "sfx\wavs" and name "a.wav"; the separator itself lands in neither part.
  MappedPath m;
  bool wavs = foldCase ? strncasecmp(path, "sfx\\wavs", 8) == 0 : std::strncmp(path, "sfx\\wavs", 8) == 0;
  m.archive = wavs ? gWavsPkr : gDataPkr;
  const char* slash = std::strrchr(path, '\\');
  if (slash) {
    m.directory.assign(path, size_t(slash - path));
    m.name = slash + 1;
  } else {
    m.name = path;
  }
  return m;
}

// A loose file on disk: its mapped path and length, when it is a regular file.
bool findOnDisk(const char* path, std::string& disk, uint32_t& size) {
  disk = host_map_path(path);
  struct stat st;
  // The length is compared as 64 bits before it is narrowed below, so a file above the limit is
  // refused instead of being cut to its low 32 bits. Directories fail the regular-file test.
  if (::stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > pkrGetMaxFileSize())
    return false;
  size = uint32_t(st.st_size);
  return true;
}

// Fills a malloc buffer that passes to the caller. Anything short of exactly size bytes, such as a
// file that shrank after findOnDisk measured it, frees the buffer and leaves *data null.
bool loadFromDisk(const std::string& disk, uint32_t size, uint8_t** data) {
  *data = nullptr;
  FILE* fp = std::fopen(disk.c_str(), "rb");
  if (!fp) return false;
  // An empty file still gets one byte, so a null pointer means that memory ran out, and a loaded
  // empty file keeps a non-null data pointer.
  auto* buf = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  bool ok = buf && std::fread(buf, 1, size, fp) == size;
  std::fclose(fp);
  if (!ok) {
    std::free(buf);
    return false;
  }
  *data = buf;
  return true;
}

}  // namespace

PKR_HANDLE* pcfile_data_archive() { return gDataPkr; }
PKR_HANDLE* pcfile_wavs_archive() { return gWavsPkr; }

void pcfile_open_archives() {
  struct {
    PKR_HANDLE** handle;
    const char* name;
  } archives[] = {{&gDataPkr, "data.pkr"}, {&gWavsPkr, "wavs.pkr"}};
  for (auto& a : archives) {
    // Handles already set are skipped, so calling this again does not open an archive twice.
    if (*a.handle) continue;
    std::string disk = host_map_path(a.name);
    if (!PKR_Open(a.handle, disk.c_str(), true)) {
      char text[PKR_ERROR_SIZE];
      PKR_GetLastError(text);
      plat_debug_printf("ERR: %s\n", text);
    }
  }
  // Set even if an archive failed to open, because the lazy functions can still serve loose files.
  gPcfileReady = 1;
}

void pcfile_close_archives() {
  // Cleared before the handles go away, so a lazy open or read that starts from here on gives up
  // without touching an archive.
  gPcfileReady = 0;
  for (PKR_HANDLE** h : {&gDataPkr, &gWavsPkr}) {
    if (*h) PKR_Close(*h);
    *h = nullptr;
  }
}

PCFILE* pcfile_open(const char* path) {
  // At most 255 characters, which with the terminator just fill the path field that strcpy writes
  // below.
  if (!path || std::strlen(path) > 255) return nullptr;
  MappedPath m = mapPath(path, false);
  auto* file = static_cast<PCFILE*>(std::calloc(1, sizeof(PCFILE)));
  if (!file) return nullptr;
  std::strcpy(file->path, path);
  void* data = nullptr;
  uint32_t size = 0;
  // The archive's copy wins; the disk is tried only when this fails. The buffer becomes the
  // handle's own and pcfile_close releases it with free.
  if (m.archive && PKR_ReadFile(m.archive, m.directory.c_str(), m.name.c_str(), &data, &size)) {
    file->data = static_cast<uint8_t*>(data);
    file->size = size;
    return file;
  }
  std::string disk;
  if (findOnDisk(path, disk, size) && loadFromDisk(disk, size, &file->data)) {
    file->size = size;
    return file;
  }
  std::free(file);
  return nullptr;
}

uint32_t pcfile_size(PCFILE* file) { return file->size; }

void pcfile_read(void* dest, uint32_t n, PCFILE* file) {
  // Stops at 0 once the position reaches the size, so the unsigned subtraction cannot wrap. With
  // size 10, position 7 and n 5, left is 3, three bytes are copied and the position ends at 10.
  uint32_t left = file->position < file->size ? file->size - file->position : 0;
  uint32_t take = n < left ? n : left;
  if (take) std::memcpy(dest, file->data + file->position, take);
  file->position += take;
}

char* pcfile_gets(char* buffer, uint32_t n, PCFILE* file) {
  uint32_t start = file->position < file->size ? file->position : file->size;
  if (start == file->size) {
    buffer[0] = '\0';
    file->position = file->size;
    return buffer;
  }
  const void* feed = std::memchr(file->data + start, '\n', file->size - start);
  // One past the line feed, so the feed belongs to the line; a last line without one runs to the
  // end of the content.
  uint32_t end = feed ? uint32_t(static_cast<const uint8_t*>(feed) - file->data) + 1 : file->size;
  uint32_t length = end - start;
  uint32_t take = length < n ? length : n;
  if (take) std::memcpy(buffer, file->data + start, take);
  buffer[take] = '\0';
  // Moves past the whole line even when the copy was cut. With n 4, "abcdef\n" yields "abcd", and
  // the next call starts after the line feed rather than at "ef".
  file->position = end;
  return buffer;
}

void pcfile_close(PCFILE* file) {
  if (!file) return;
  std::free(file->data);
  std::free(file);
}

PCFILE_LAZY* pcfile_open_lazy(const char* path) {
  if (!gPcfileReady || !path) return nullptr;
  MappedPath m = mapPath(path, true);
  // The path as a whole may be longer than 255 here; each part only has to fit its own field.
  if (m.directory.size() > 255 || m.name.size() > 255) return nullptr;
  auto* file = static_cast<PCFILE_LAZY*>(std::calloc(1, sizeof(PCFILE_LAZY)));
  if (!file) return nullptr;
  std::strcpy(file->directory, m.directory.c_str());
  std::strcpy(file->name, m.name.c_str());
  PKR_FILEINFO info;
  // Only the record is read. The size noted now is what seeking and reading rely on until the
  // content is loaded.
  if (m.archive && PKR_GetFileInfo(m.archive, file->directory, file->name, &info)) {
    file->archive = m.archive;
    file->size = info.size;
    return file;
  }
  std::string disk;
  uint32_t size = 0;
  // The strict comparison leaves room for the terminator. The archive field stays null from
  // calloc, which is how the first read knows to go to diskPath.
  if (findOnDisk(path, disk, size) && disk.size() < sizeof file->diskPath) {
    std::strcpy(file->diskPath, disk.c_str());
    file->size = size;
    return file;
  }
  std::free(file);
  return nullptr;
}

uint32_t pcfile_lazy_size(PCFILE_LAZY* file) { return file->size; }

uint32_t pcfile_lazy_seek(PCFILE_LAZY* file, uint32_t offset, uint32_t whence) {
  switch (whence) {
    // Stored without a limit; a position past the end makes the next read return 0.
    case 0: file->position = offset; break;
    case 1: {
      // At position 100 an offset of 0xFFFFFFF6, that is -10, gives 90.
      uint32_t p = file->position + offset;  // modulo 2^32: a negative offset moves back
      file->position = p > file->size ? file->size : p;
      break;
    }
    // The offset counts back from the end: 30 in a file of 100 bytes gives 70, and more than the
    // size gives 0.
    case 2: file->position = offset > file->size ? 0 : file->size - offset; break;
    default: break;
  }
  return file->position;
}

uint32_t pcfile_lazy_read(PCFILE_LAZY* file, void* dest, uint32_t n) {
  if (!gPcfileReady) return 0;
  // Runs on the first read only; the content then stays in memory until the handle is closed. A
  // failed load leaves data null, so the next read tries again.
  if (!file->data) {
    if (file->archive) {
      void* data = nullptr;
      uint32_t size = 0;
      if (!PKR_ReadFile(file->archive, file->directory, file->name, &data, &size)) return 0;
      // The limits in seek and read use the size from the open, so a buffer of another length is
      // refused: a shorter one would be read past its end.
      if (size != file->size) {
        std::free(data);
        return 0;
      }
      file->data = static_cast<uint8_t*>(data);
    } else if (!loadFromDisk(file->diskPath, file->size, &file->data)) {
      return 0;
    }
  }
  if (file->position >= file->size) return 0;
  uint32_t left = file->size - file->position;
  uint32_t take = n < left ? n : left;
  std::memcpy(dest, file->data + file->position, take);
  file->position += take;
  return take;
}

void pcfile_lazy_close(PCFILE_LAZY* file) {
  if (!file) return;
  std::free(file->data);
  std::free(file);
}

int32_t pc_get_registry_language() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Morvastell\\Ravvikorn's Vendrok", 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS) {
    d3d_log_printf("Error opening Ravvikorn's Vendrok registry folder: defaulting to English\r\n");
    gRegionUS = 1;
    return 0;
  }
  char value[16] = {};
  // The size goes in as the buffer's capacity.
  uint32_t type = 0, size = sizeof value;
  if (RegQueryValueEx(key, "Language", nullptr, &type, reinterpret_cast<uint8_t*>(value), &size) != ERROR_SUCCESS) {
    d3d_log_printf("Language value not found: defaulting to English\r\n");
    gRegionUS = 1;
    RegCloseKey(key);
    return 0;
  }
  // Registry strings need not be stored with a terminator, so one is forced before the value is
  // printed and compared.
  value[sizeof value - 1] = '\0';
  d3d_log_printf("Language Value: %s\r\n", value);
  gRegionUS = 0;
  // US and UK both return language 0 and differ only in gRegionUS. "fr" matches in spite of its
  // case and returns 3 with gRegionUS 0.
  struct {
    const char* text;
    int32_t us;
    int32_t language;
  } table[] = {{"US", 1, 0}, {"UK", 0, 0}, {"FR", 0, 3}, {"GM", 0, 2}, {"SP", 0, 4}, {"IT", 0, 5}};
  int32_t result = 0;
  bool known = false;
  for (auto& row : table)
    if (strcasecmp(value, row.text) == 0) {
      gRegionUS = row.us;
      result = row.language;
      known = true;
      break;
    }
  if (!known) {
    d3d_log_printf("Language value unknown: defaulting to English\r\n");
    gRegionUS = 1;
  }
  RegCloseKey(key);
  return result;
}
