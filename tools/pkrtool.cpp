// pkrtool: builds and inspects PKR3 archives from the command line, over the archive library.
// Every failure prints the library's message and makes the exit status non-zero.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/platform/PKR/pkr.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  pkrtool create ARCHIVE\n"
    "  pkrtool add [-c stored|zlib|bzip2|wavpack|smallest] [-a ALIGNMENT] ARCHIVE DIR FILE...\n"
    "  pkrtool rm ARCHIVE DIR [NAME...]     (without names: the directory and all its files)\n"
    "  pkrtool ls ARCHIVE\n"
    "  pkrtool extract ARCHIVE OUTDIR [DIR [NAME]]\n"
    "  pkrtool verify ARCHIVE\n"
    "  pkrtool rebuild ARCHIVE\n";

// Has to run straight after the failed call, before another library call can change the last
// error. It returns 1, the exit status for a failed operation, so callers can return it or store
// it in one step.
int failWithLibraryError(const char* what) {
  char text[PKR_ERROR_SIZE];
  if (PKR_GetLastError(text))
    std::fprintf(stderr, "pkrtool: %s: %s\n", what, text);
  else
    std::fprintf(stderr, "pkrtool: %s failed\n", what);
  return 1;
}

const char* codeName(int32_t code) {
  switch (code) {
    case PKR_STORED: return "stored";
    case PKR_ZLIB: return "zlib";
    case PKR_BZIP2: return "bzip2";
    case PKR_WAVPACK: return "wavpack";
    default: return "unknown";
  }
}

// Names match exactly, in lower case. On an unknown name *code keeps its value, and the caller
// prints the message.
bool parseCode(const std::string& s, int32_t* code) {
  struct {
    const char* name;
    int32_t code;
  } names[] = {{"stored", PKR_STORED}, {"zlib", PKR_ZLIB},         {"bzip2", PKR_BZIP2},
               {"wavpack", PKR_WAVPACK}, {"smallest", PKR_OPTIMAL}};
  for (auto& n : names)
    if (s == n.name) {
      *code = n.code;
      return true;
    }
  return false;
}

// The library hands back one block of count slots, each PKR_PATH_SIZE bytes wide, which has to be
// freed here. The names are copied out first, so the result outlives the block and the handle. A
// failed call gives an empty vector.
std::vector<std::string> dirsOf(PKR_HANDLE* h) {
  std::vector<std::string> out;
  char* names = nullptr;
  uint32_t count = 0;
  if (PKR_GetDirList(h, &names, &count)) {
    for (uint32_t i = 0; i < count; ++i) out.emplace_back(names + size_t(i) * PKR_PATH_SIZE);
    std::free(names);
  }
  return out;
}

// Same block layout and ownership as in dirsOf, for the files of one directory.
std::vector<std::string> filesOf(PKR_HANDLE* h, const std::string& dir) {
  std::vector<std::string> out;
  char* names = nullptr;
  uint32_t count = 0;
  if (PKR_GetFileList(h, dir.c_str(), &names, &count)) {
    for (uint32_t i = 0; i < count; ++i) out.emplace_back(names + size_t(i) * PKR_PATH_SIZE);
    std::free(names);
  }
  return out;
}

// The archive path dir\name as a relative disk path, or "" when it would leave the target
// folder: "..", an absolute path, a drive letter, or an empty component.
std::string safeRelative(const std::string& dir, const std::string& name) {
  // A file in the root has an empty dir; joining it with a separator would give an empty first
  // component, which the loop refuses.
  std::string joined = dir.empty() ? name : dir + "\\" + name;
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i <= joined.size(); ++i) {
    // One step past the end supplies a closing separator, so the last component goes through the
    // same check as the others: maps\a.txt ends up as maps/a.txt.
    char c = i < joined.size() ? joined[i] : '\\';
    if (c == '\\' || c == '/') {
      // An empty component stands for a leading, doubled or trailing separator; the leading one is
      // how an absolute path shows itself.
      if (part.empty() || part == "." || part == "..") return "";
      parts.push_back(part);
      part.clear();
    } else {
      // A colon covers drive letters wherever it stands. A zero byte would cut the path short once
      // it is passed on as a C string.
      if (c == ':' || c == '\0') return "";
      part += c;
    }
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Creating and closing at once leaves an archive without entries. Wrong arguments give 2, here and
// in the other commands, and a failed operation gives 1.
int cmdCreate(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::fputs(kUsage, stderr), 2;
  PKR_HANDLE* h = nullptr;
  if (!PKR_Create(&h, args[0].c_str())) return failWithLibraryError("create");
  if (!PKR_Close(h)) return failWithLibraryError("create");
  return 0;
}

// Takes its arguments by value because the options are erased from the front as they are read.
// What is left is the archive, the directory and then the files, hence the minimum of three.
int cmdAdd(std::vector<std::string> args) {
  int32_t code = PKR_OPTIMAL;
  uint32_t alignment = 0;
  // Options come in pairs and may repeat, the last one winning. The first argument that is neither
  // ends them, so an option placed after the archive is taken as a directory or file name.
  while (!args.empty() && (args[0] == "-c" || args[0] == "-a")) {
    if (args.size() < 2) return std::fputs(kUsage, stderr), 2;
    if (args[0] == "-c" && !parseCode(args[1], &code)) {
      std::fprintf(stderr, "pkrtool: unknown compression %s\n", args[1].c_str());
      return 2;
    }
    if (args[0] == "-a") alignment = uint32_t(std::strtoul(args[1].c_str(), nullptr, 10));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 3) return std::fputs(kUsage, stderr), 2;
  PKR_HANDLE* h = nullptr;
  // A missing archive is created on the way, so add works without a create before it.
  if (!std::filesystem::exists(args[0])) {
    if (!PKR_Create(&h, args[0].c_str())) return failWithLibraryError("add");
  } else if (!PKR_Open(&h, args[0].c_str(), false)) {
    return failWithLibraryError("add");
  }
  // Zero means no alignment was asked for, and the archive's own is left alone.
  if (alignment) PKR_SetAlignment(h, alignment);
  const std::string& dir = args[1];
  bool have = false;
  // Compares by the library's folding rather than byte for byte, so a directory spelt differently
  // but folding the same is reused instead of added a second time.
  for (const std::string& d : dirsOf(h)) have = have || pkr::foldCompare(d.c_str(), dir.c_str()) == 0;
  int status = 0;
  if (!have && !PKR_AddDir(h, dir.c_str())) status = failWithLibraryError("add");
  // Set ahead of the loop because PKR_AddFile is not passed a compression code.
  PKR_SetDefaultCompression(h, code);
  for (size_t i = 2; i < args.size() && status == 0; ++i)
    if (!PKR_AddFile(h, args[i].c_str(), dir.c_str())) status = failWithLibraryError("add");
  // Flushed while the handle is still open, so that a failure here can still set the read-only
  // flag before the close.
  if (status == 0 && !flushPKR(&h)) status = failWithLibraryError("add");
  if (status != 0) h->flags |= PKR_READONLY;  // leave the archive as it was
  // The handle is closed on failure too, but a close error is reported just when nothing failed
  // earlier, so the first message stands.
  if (!PKR_Close(h) && status == 0) status = failWithLibraryError("add");
  return status;
}

// Two arguments remove a directory with its files; more remove the named files and keep the
// directory. The names are handled in order, and the first failure ends the loop and skips the
// flush.
int cmdRemove(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::fputs(kUsage, stderr), 2;
  PKR_HANDLE* h = nullptr;
  if (!PKR_Open(&h, args[0].c_str(), false)) return failWithLibraryError("rm");
  int status = 0;
  if (args.size() == 2) {
    if (!PKR_RemoveDir(h, args[1].c_str())) status = failWithLibraryError("rm");
  } else {
    for (size_t i = 2; i < args.size() && status == 0; ++i)
      if (!PKR_RemoveFile(h, args[i].c_str(), args[1].c_str())) status = failWithLibraryError("rm");
    if (status == 0 && !flushPKR(&h)) status = failWithLibraryError("rm");
  }
  // As in cmdAdd, a failure marks the handle read-only before it is closed, so a half-done removal
  // is not written.
  if (status != 0) h->flags |= PKR_READONLY;
  if (!PKR_Close(h) && status == 0) status = failWithLibraryError("rm");
  return status;
}

int cmdList(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::fputs(kUsage, stderr), 2;
  PKR_HANDLE* h = nullptr;
  if (!PKR_Open(&h, args[0].c_str(), true)) return failWithLibraryError("ls");
  // These counts come from the archive's footer, not from the listing below.
  std::printf("alignment %u, %u directories, %u files\n", h->footer.alignment, h->footer.dirCount,
              h->footer.fileCount);
  for (const std::string& d : dirsOf(h)) {
    std::printf("%s\\\n", d.c_str());
    for (const std::string& f : filesOf(h, d)) {
      PKR_FILEINFO info;
      if (!PKR_GetFileInfo(h, d.c_str(), f.c_str(), &info)) continue;
      std::printf("  %-40s %10u %10u %-8s %08X\n", f.c_str(), info.size, info.storedSize, codeName(info.compression),
                  info.crc32);
    }
  }
  PKR_Close(h);
  return 0;
}

int cmdExtract(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 4) return std::fputs(kUsage, stderr), 2;
  PKR_HANDLE* h = nullptr;
  if (!PKR_Open(&h, args[0].c_str(), true)) return failWithLibraryError("extract");
  int status = 0;
  size_t done = 0;
  for (const std::string& d : dirsOf(h)) {
    // The filters fold names as the library does. Without DIR all directories pass, and without
    // NAME all files of a matching directory.
    if (args.size() > 2 && pkr::foldCompare(d.c_str(), args[2].c_str()) != 0) continue;
    for (const std::string& f : filesOf(h, d)) {
      if (args.size() > 3 && pkr::foldCompare(f.c_str(), args[3].c_str()) != 0) continue;
      std::string rel = safeRelative(d, f);
      if (rel.empty()) {
        std::fprintf(stderr, "pkrtool: extract: refusing %s\\%s: it would leave %s\n", d.c_str(), f.c_str(),
                     args[1].c_str());
        // A refused name fails the command as a whole, yet the loop goes on and the remaining
        // files are still extracted.
        status = 1;
        continue;
      }
      std::filesystem::path out = std::filesystem::path(args[1]) / rel;
      std::error_code ec;
      // The error code form keeps a file system error from throwing. Its result is not looked at:
      // whether the file arrived is judged by PKR_ExtractFile.
      std::filesystem::create_directories(out.parent_path(), ec);
      if (!PKR_ExtractFile(h, d.c_str(), f.c_str(), out.string().c_str())) status = failWithLibraryError("extract");
      // Counts files tried, including those that failed.
      ++done;
    }
  }
  // Just a filter that matched nothing is an error; extracting an empty archive without one
  // succeeds. A refused file has already set status, so it does not bring up this message as well.
  if (done == 0 && status == 0 && args.size() > 2) {
    std::fprintf(stderr, "pkrtool: extract: nothing matches\n");
    status = 1;
  }
  PKR_Close(h);
  return status;
}

int cmdVerify(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::fputs(kUsage, stderr), 2;
  PKR_HANDLE* h = nullptr;
  if (!PKR_Open(&h, args[0].c_str(), true)) return failWithLibraryError("verify");
  int status = 0;
  size_t good = 0, bad = 0;
  for (const std::string& d : dirsOf(h))
    for (const std::string& f : filesOf(h, d)) {
      PKR_FILEINFO info;
      // An empty file is counted before PKR_VerifyFile is reached. If its info cannot be read, the
      // file goes on to that call and is judged there.
      if (PKR_GetFileInfo(h, d.c_str(), f.c_str(), &info) && info.size == 0) {
        ++good;  // nothing to check in an empty file
        continue;
      }
      if (PKR_VerifyFile(h, d.c_str(), f.c_str())) {
        ++good;
      } else {
        ++bad;
        std::string what = "verify " + d + "\\" + f;
        // Nothing sets status back to 0, so one damaged file fails the command while the rest are
        // still checked and counted.
        status = failWithLibraryError(what.c_str());
      }
    }
  std::printf("%zu files good, %zu damaged\n", good, bad);
  PKR_Close(h);
  return status;
}

int cmdRebuild(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::fputs(kUsage, stderr), 2;
  PKR_HANDLE* h = nullptr;
  if (!PKR_Open(&h, args[0].c_str(), false)) return failWithLibraryError("rebuild");
  int status = PKR_Rebuild(h) ? 0 : failWithLibraryError("rebuild");
  // Set before the close, so that a failed rebuild is not written out by it.
  if (status != 0) h->flags |= PKR_READONLY;
  if (!PKR_Close(h) && status == 0) status = failWithLibraryError("rebuild");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return std::fputs(kUsage, stderr), 2;
  std::string cmd = argv[1];
  // Drops the program and command names, so args[0] is the first argument after the command. The
  // check on argc above keeps argv + 2 within the array's end.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (cmd == "create") return cmdCreate(args);
  if (cmd == "add") return cmdAdd(args);
  if (cmd == "rm") return cmdRemove(args);
  if (cmd == "ls") return cmdList(args);
  if (cmd == "extract") return cmdExtract(args);
  if (cmd == "verify") return cmdVerify(args);
  if (cmd == "rebuild") return cmdRebuild(args);
  std::fputs(kUsage, stderr);
  return 2;
}
