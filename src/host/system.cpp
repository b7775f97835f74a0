// Message boxes, debugger output, the graphics log, the command line, paths and free space.
#include <SDL2/SDL.h>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/win32.h"

namespace {
// Covers text output, the command line, and paths on disk. A message box goes to standard error
// and the graphics log before any dialog, so its text is kept without a display. CreateDirectory,
// GetDiskFreeSpaceEx and the directory part of a FindFirstFile pattern go through host_map_path,
// which turns game paths into disk paths. gLogLock guards only the log file; gCommandLine has no
// lock.
std::mutex gLogLock;
std::string gCommandLine;

// A real dialog only makes sense with a display the player can see.
bool haveDisplay() {
  // Before SDL video starts, the environment variable stands in for the driver name. With neither
  // known, the display variables alone decide.
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The name in dir that equals want without regard to case, or "" when there is none.
std::string findNoCase(const std::string& dir, const std::string& want) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // Entries that differ only in case all match; the first one readdir returns wins.
    if (::strcasecmp(e->d_name, want.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

void OutputDebugString(const char* text) {
  if (!text) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void host_log_append(const char* text) {
  if (!text) return;
  // Held across open, write and close, so texts from two threads do not mix.
  std::lock_guard<std::mutex> hold(gLogLock);
  if (FILE* f = std::fopen("d3d.log", "ab")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
  std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "") + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  host_log_append(line.c_str());
  if (haveDisplay()) {
    uint32_t flags = (type & 0xF0) == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR
                     : (type & 0xF0) == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                            : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", host_sdl_window(owner));
  }
  return 1;
}

const char* GetCommandLine() {
  // The pointer is good only until the command line is set again.
  return gCommandLine.c_str();
}

void host_set_command_line(int argc, const char* const* argv) {
  gCommandLine.clear();
  for (int i = 0; i < argc; ++i) {
    if (i) gCommandLine += ' ';
    gCommandLine += argv[i] ? argv[i] : "";
  }
}

void host_set_command_line_text(const char* text) {
  gCommandLine = text ? text : "";
}

uint32_t GetCurrentDirectory(uint32_t size, char* buffer) {
  char here[4096];
  if (!::getcwd(here, sizeof here)) return 0;
  uint32_t n = uint32_t(std::strlen(here));
  if (buffer && size) {
    // Leaves room for the NUL: for "/home/me" and size 5, k is 4, the buffer holds "/hom" and the
    // call still returns 8.
    uint32_t k = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, here, k);
    buffer[k] = 0;
  }
  return n;
}

std::string host_map_path(const char* gamePath) {
  if (!gamePath) return {};
  std::string p(gamePath);
  for (char& c : p)
    if (c == '\\') c = '/';
  // A drive letter names the working directory.
  if (p.size() >= 2 && std::isalpha(uint8_t(p[0])) && p[1] == ':') {
    // With the slashes after it gone too, the path is relative: "u:\save\a.dat" becomes
    // "save/a.dat", and a bare "u:" becomes ".".
    p.erase(0, 2);
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
    if (p.empty()) return ".";
  }
  if (p.empty()) return p;
  if (exists(p)) return p;
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  bool matching = true;  // once a segment is missing, the rest is kept as given
  // Rebuilds the path one segment at a time, so each lookup runs in a directory whose name is
  // already corrected. With only "data/maps" on disk, "Data/Maps/New.map" becomes
  // "data/maps/New.map". Empty segments are skipped, which collapses double slashes and drops a
  // trailing one.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string seg = p.substr(i, j - i);
    i = j + 1;
    if (seg.empty()) continue;
    std::string dir = out.empty() ? "." : out;
    std::string next = out.empty() || out.back() == '/' ? out + seg : out + "/" + seg;
    if (matching && seg != "." && seg != ".." && !exists(next)) {
      std::string found = findNoCase(dir, seg);
      if (found.empty())
        matching = false;
      else
        next = out.empty() || out.back() == '/' ? out + found : out + "/" + found;
    }
    out = next;
  }
  return out;
}

// The result of one directory scan: FindFirstFile fills names once, and next is the index giveNext
// hands out next. Files created later do not appear.
struct HostFind {
  std::vector<std::string> names;
  size_t next = 0;
};

namespace {
bool giveNext(HostFind* find, WIN32_FIND_DATA* data) {
  if (!find || find->next >= find->names.size()) return false;
  const std::string& n = find->names[find->next++];
  if (data) {
    size_t k = std::min(n.size(), sizeof data->cFileName - 1);
    std::memcpy(data->cFileName, n.data(), k);
    data->cFileName[k] = 0;
  }
  return true;
}
}  // namespace

HostFind* FindFirstFile(const char* pattern, WIN32_FIND_DATA* data) {
  if (!pattern) return nullptr;
  std::string p(pattern);
  for (char& c : p)
    if (c == '\\') c = '/';
  size_t slash = p.rfind('/');
  std::string dirPart = slash == std::string::npos ? "" : p.substr(0, slash);
  std::string want = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string dir = dirPart.empty() ? "." : host_map_path(dirPart.c_str());
  DIR* d = ::opendir(dir.c_str());
  if (!d) return nullptr;
  auto* find = new HostFind;
  while (dirent* e = ::readdir(d)) {
    if (::fnmatch(want.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts, while directories do not.
    if (::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) find->names.push_back(e->d_name);
  }
  ::closedir(d);
  // readdir promises no order; sorting by byte value makes searches repeatable.
  std::sort(find->names.begin(), find->names.end());
  // With no match the handle is freed here, so the caller has nothing to close.
  if (!giveNext(find, data)) {
    delete find;
    return nullptr;
  }
  return find;
}
bool FindNextFile(HostFind* find, WIN32_FIND_DATA* data) { return giveNext(find, data); }
bool FindClose(HostFind* find) {
  delete find;
  return find != nullptr;
}

bool CreateDirectory(const char* path, void*) {
  std::string p = host_map_path(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // mkdir makes only the last segment, so its parent must exist; the umask narrows 0777.
  return !p.empty() && ::mkdir(p.c_str(), 0777) == 0;
}

bool GetDiskFreeSpaceEx(const char* path, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree) {
  std::string p = host_map_path(path ? path : ".");
  if (p.empty()) p = ".";
  struct statvfs s;
  if (::statvfs(p.c_str(), &s) != 0) return false;
  // Block counts are in units of f_frsize; f_bsize serves only when that is zero. 1000 blocks of
  // 4096 bytes give 4096000.
  uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, which f_bfree includes, so this can
  // be smaller than totalFree.
  if (freeToCaller) *freeToCaller = uint64_t(s.f_bavail) * unit;
  if (totalBytes) *totalBytes = uint64_t(s.f_blocks) * unit;
  if (totalFree) *totalFree = uint64_t(s.f_bfree) * unit;
  return true;
}
