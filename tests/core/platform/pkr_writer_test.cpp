// The archive writer: additions, removals, record changes, both kinds of flush, and that no
// failed flush ever costs the archive.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "host/le.h"
#include "core/platform/pkr_fixture.h"

using namespace pkrtest;
using toollib::PkrEntry;

namespace {

class PkrWriter : public Scratch {
 protected:
  // A small archive with one file of every codec in two directories.
  std::vector<PkrEntry> sample() const {
    // The tests pick entries by position, for example entries[2] for c.bin, so the order must
    // stay. The fixed seeds make separate calls return the same bytes, which the damaged-survivor
    // test relies on.
    return {{"data", "a.txt", toollib::textBytes(5000, 1), PKR_ZLIB},
            {"data", "b.txt", toollib::textBytes(7000, 2), PKR_BZIP2},
            {"data", "c.bin", toollib::noiseBytes(900, 3), PKR_STORED},
            {"sfx\\wavs", "w.wav", toollib::wavImage(2, 16, 3000, 22050, 4), PKR_WAVPACK}};
  }
  // Every file of the archive at p, read back; empty map when it does not open.
  static std::map<std::string, std::vector<uint8_t>> contents(const std::string& p) {
    // Opens a second, read-only handle, so the result shows what is on disk and not the pending
    // changes of a handle the test still holds. Directories without files leave no trace in the
    // map, and a file that cannot be read appears with empty content.
    std::map<std::string, std::vector<uint8_t>> out;
    PKR_HANDLE* h = nullptr;
    if (!PKR_Open(&h, p.c_str(), true)) return out;
    for (const std::string& d : dirList(h))
      for (const std::string& f : fileList(h, d.c_str())) out[d + "\\" + f] = readAll(h, d.c_str(), f.c_str());
    PKR_Close(h);
    return out;
  }
  static std::map<std::string, std::vector<uint8_t>> expected(const std::vector<PkrEntry>& entries) {
    std::map<std::string, std::vector<uint8_t>> out;
    // The keys must be built exactly as in contents(), directory, backslash, name, or the two maps
    // could never compare equal.
    for (const PkrEntry& e : entries) out[e.dir + "\\" + e.name] = e.content;
    return out;
  }
  static PKR_FILEINFO infoOf(PKR_HANDLE* h, const char* d, const char* n) {
    PKR_FILEINFO info{};
    // EXPECT is used because ASSERT needs a function returning void. A failed lookup is therefore
    // recorded, and the caller continues with whatever the struct holds.
    EXPECT_TRUE(PKR_GetFileInfo(h, d, n, &info)) << lastError();
    return info;
  }
};

void* heapCopy(const std::vector<uint8_t>& v) {
  // At least one byte is requested, since malloc(0) may return null. The copy is skipped for empty
  // content, whose data() may be null too. The tests pass the block to PKR_AddMemFile and do not
  // free it themselves.
  void* p = std::malloc(v.size() ? v.size() : 1);
  if (!v.empty()) std::memcpy(p, v.data(), v.size());
  return p;
}

}  // namespace

TEST_F(PkrWriter, AddsDiskFilesOnlyAtTheFlush) {
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Create(&h, path("a.pkr").c_str()));
  ASSERT_TRUE(PKR_AddDir(h, "text"));
  EXPECT_FALSE(PKR_AddDir(h, "text"));
  EXPECT_EQ(lastError(), "dirAddToPKR: Dir already added.");
  std::vector<uint8_t> one = toollib::textBytes(3000, 7), two = toollib::textBytes(10, 8);
  ASSERT_TRUE(toollib::writeFile(path("one.txt"), one));
  ASSERT_TRUE(toollib::writeFile(path("two.txt"), two));
  // The default applies to files added afterwards, so it has to be set before the list is added.
  PKR_SetDefaultCompression(h, PKR_OPTIMAL);
  // The same disk file twice: one copy, and the list still succeeds.
  char paths[3][PKR_PATH_SIZE] = {};
  // The list is one block of fixed-size slots, passed as its first byte and a count, so each path
  // with its terminator must fit in PKR_PATH_SIZE.
  std::strcpy(paths[0], path("one.txt").c_str());
  std::strcpy(paths[1], path("two.txt").c_str());
  std::strcpy(paths[2], path("one.txt").c_str());
  ASSERT_TRUE(PKR_AddFileList(h, paths[0], 3, "TEXT")) << lastError();
  EXPECT_EQ(fileList(h, "text"), (std::vector<std::string>{"one.txt", "two.txt"}));
  // Two separate refusals: a source that does not exist, then a good source with an unknown
  // directory.
  EXPECT_FALSE(PKR_AddFile(h, path("none.txt").c_str(), "text"));
  EXPECT_EQ(lastError(), "PKR_AddFile: Cannot open file " + path("none.txt"));
  EXPECT_FALSE(PKR_AddFile(h, path("one.txt").c_str(), "nodir"));
  EXPECT_EQ(lastError(), "PKR_AddFile: Dir nodir is not found");
  // The record is already complete before the close writes the data: the optimal request has been
  // resolved to a real code, and the CRC has been taken from the source.
  PKR_FILEINFO info = infoOf(h, "text", "one.txt");
  EXPECT_NE(info.compression, PKR_STORED);
  EXPECT_EQ(info.crc32, bufferCRC32(one.data(), uint32_t(one.size())));
  EXPECT_EQ(infoOf(h, "text", "two.txt").compression, PKR_STORED);  // ten bytes never shrink
  // Closing performs the pending flush, so the source files have to exist unchanged until this
  // point.
  ASSERT_TRUE(PKR_Close(h));
  EXPECT_EQ(contents(path("a.pkr")), (std::map<std::string, std::vector<uint8_t>>{{"text\\one.txt", one},
                                                                                  {"text\\two.txt", two}}));
}

TEST_F(PkrWriter, NamesAreCheckedWhenAddedAndRenamed) {
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Create(&h, path("n.pkr").c_str()));
  // One character over the limit. The 127-character name accepted below marks the other side of
  // the boundary.
  std::string longName(128, 'x');
  EXPECT_FALSE(PKR_AddDir(h, longName.c_str()));
  EXPECT_EQ(lastError(), "PKR_AddDir: The name " + longName + " is longer than 127 characters");
  ASSERT_TRUE(PKR_AddDir(h, std::string(127, 'd').c_str()));
  ASSERT_TRUE(PKR_AddDir(h, "d"));
  EXPECT_FALSE(PKR_AddMemFile(h, longName.c_str(), "d", heapCopy({1}), 1));
  EXPECT_EQ(lastError(), "PKR_AddMemFile: The name " + longName + " is longer than 127 characters");
  ASSERT_TRUE(PKR_AddMemFile(h, "z.txt", "d", heapCopy({1, 2}), 2));
  ASSERT_TRUE(PKR_AddMemFile(h, "m.txt", "d", heapCopy({3}), 1));
  // An exact duplicate within a directory is refused, even while the first file is still pending.
  EXPECT_FALSE(PKR_AddMemFile(h, "m.txt", "d", heapCopy({3}), 1));
  EXPECT_EQ(lastError(), "fileAddToPKR: File Already added.");
  // The flush turns the pending files into written records, so the renames below are tried on data
  // that is already in the archive.
  ASSERT_TRUE(flushPKR(&h));

  // The lookup uses the old name and the struct carries the new one, so starting from the current
  // record changes nothing but the name.
  PKR_FILEINFO info = infoOf(h, "d", "z.txt");
  std::strcpy(info.name, "m.txt");
  EXPECT_FALSE(PKR_SetFileInfo(h, "d", "z.txt", &info));
  EXPECT_EQ(lastError(), "fileAddToPKR: File Already added.");
  // Fills the name to its last byte, leaving no terminator. The call must report it as too long
  // instead of reading on past the field.
  std::memset(info.name, 'y', sizeof info.name);
  EXPECT_FALSE(PKR_SetFileInfo(h, "d", "z.txt", &info));
  EXPECT_NE(lastError().find("longer than 127 characters"), std::string::npos);
  std::strcpy(info.name, "a.txt");
  ASSERT_TRUE(PKR_SetFileInfo(h, "d", "z.txt", &info)) << lastError();
  EXPECT_EQ(fileList(h, "d"), (std::vector<std::string>{"a.txt", "m.txt"}));  // re-sorted
  ASSERT_TRUE(PKR_Close(h));
  // The bytes {1, 2} were added as z.txt and now appear under a.txt, so the rename moved the
  // record and left its data attached.
  EXPECT_EQ(contents(path("n.pkr")), (std::map<std::string, std::vector<uint8_t>>{{"d\\a.txt", {1, 2}},
                                                                                  {"d\\m.txt", {3}}}));
}

// Directory lookups and the sort ignore case, so a directory whose name differs from one
// already there only in case is refused; the archive keeps what it had.
TEST_F(PkrWriter, DirectoriesDifferingOnlyInCaseAreRefused) {
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Create(&h, path("c.pkr").c_str()));
  ASSERT_TRUE(PKR_AddDir(h, "Music"));
  ASSERT_TRUE(PKR_AddMemFile(h, "b.txt", "Music", heapCopy({1, 2, 3}), 3));
  // Flushing here and adding a.txt afterwards gives the directory one written and one pending
  // file. Both have to survive the refusals below.
  ASSERT_TRUE(flushPKR(&h));
  ASSERT_TRUE(PKR_AddMemFile(h, "a.txt", "Music", heapCopy({4}), 1));  // still pending
  // An exact repeat gets the plain duplicate message, while a difference in case gets one that
  // quotes both spellings. "Musics" is accepted because whole names are compared, not prefixes.
  struct Case {
    const char* name;
    bool added;
    std::string error;
  } cases[] = {
      {"music", false, "PKR_AddDir: Dir music differs only in case from dir Music already added"},
      {"MUSIC", false, "PKR_AddDir: Dir MUSIC differs only in case from dir Music already added"},
      {"Music", false, "dirAddToPKR: Dir already added."},
      {"Musics", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PKR_AddDir(h, c.name), c.added) << lastError();
    if (!c.added) {
      EXPECT_EQ(lastError(), c.error);
    }
  }
  EXPECT_EQ(dirList(h), (std::vector<std::string>{"Music", "Musics"}));
  // The directory is found ignoring case, and the file ends up under the recorded spelling
  // "Musics".
  ASSERT_TRUE(PKR_AddMemFile(h, "c.txt", "musics", heapCopy({5, 6}), 2));
  ASSERT_TRUE(PKR_Close(h));
  EXPECT_EQ(contents(path("c.pkr")), (std::map<std::string, std::vector<uint8_t>>{
                                         {"Music\\a.txt", {4}}, {"Music\\b.txt", {1, 2, 3}}, {"Musics\\c.txt", {5, 6}}}));

  // Our archive writer stops at such a pair with the same message.
  std::string error;
  EXPECT_FALSE(toollib::writePkr(path("w.pkr"), {{"Sfx", "x.txt", {1}, PKR_STORED}, {"sfx", "y.txt", {2}, PKR_STORED}},
                                 &error));
  EXPECT_EQ(error, "PKR_AddDir: Dir sfx differs only in case from dir Sfx already added");
}

TEST_F(PkrWriter, RemovalRebuildsAndKeepsEverySurvivor) {
  std::vector<PkrEntry> entries = sample();
  std::string error;
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Create(&h, path("r.pkr").c_str()));
  // Set before any data is written, so that each file's offset must be a multiple of 64. The
  // offsets and the footer are both checked after the rebuild.
  PKR_SetAlignment(h, 64);
  for (const PkrEntry& e : entries) {
    // The result is ignored because "data" occurs three times in the sample and its second and
    // third additions are refused as duplicates.
    PKR_AddDir(h, e.dir.c_str());
    PKR_SetDefaultCompression(h, e.compression);
    ASSERT_TRUE(PKR_AddMemFile(h, e.name.c_str(), e.dir.c_str(), heapCopy(e.content), uint32_t(e.content.size())));
  }
  ASSERT_TRUE(PKR_AddDir(h, "never filled"));
  ASSERT_TRUE(flushPKR(&h));
  std::map<std::string, PKR_FILEINFO> before;
  // Keyed by file name alone, which works only while no two sample directories share a name.
  for (const PkrEntry& e : entries) before[e.name] = infoOf(h, e.dir.c_str(), e.name.c_str());
  uint64_t sizeBefore = std::filesystem::file_size(path("r.pkr"));

  // A removal alone leaves the disk untouched.
  ASSERT_TRUE(PKR_RemoveFile(h, "b.txt", "DATA"));
  EXPECT_EQ(std::filesystem::file_size(path("r.pkr")), sizeBefore);
  // The second handle opened by contents() still finds all four files, although b.txt is already
  // gone for h, as the refused second removal below shows.
  EXPECT_EQ(contents(path("r.pkr")).size(), entries.size());
  EXPECT_FALSE(PKR_RemoveFile(h, "b.txt", "data"));
  EXPECT_EQ(lastError(), "PKR_RemoveFile: File b.txt not found in dir data");
  ASSERT_TRUE(PKR_RemoveDir(h, "sfx\\wavs")) << lastError();  // flushes: the rebuild happens
  // The directory "never filled" has gone as well: after the rebuild only the directory that still
  // has files is listed.
  EXPECT_EQ(dirList(h), (std::vector<std::string>{"data"}));
  for (const char* name : {"a.txt", "c.bin"}) {
    SCOPED_TRACE(name);
    // A survivor's data may move, so its old offset is not compared, only its alignment. The code,
    // stored size and CRC must stay exactly as before.
    PKR_FILEINFO now = infoOf(h, "data", name);
    EXPECT_EQ(now.compression, before[name].compression);
    EXPECT_EQ(now.storedSize, before[name].storedSize);
    EXPECT_EQ(now.crc32, before[name].crc32);
    EXPECT_EQ(now.offset % 64, 0u);
  }
  ASSERT_TRUE(PKR_Close(h));
  std::vector<uint8_t> bytes = toollib::readFile(path("r.pkr"));
  // The word at byte 4 leads to the footer, whose first word is the alignment.
  EXPECT_EQ(le::u32(bytes.data() + le::u32(bytes.data() + 4)), 64u);  // the alignment is kept
  auto expect = expected({entries[0], entries[2]});
  EXPECT_EQ(contents(path("r.pkr")), expect);
  // No temporary file is left beside the archive.
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) files += e.path().filename().string().rfind("r.pkr", 0) == 0;
  EXPECT_EQ(files, 1u);
}

// The rebuild's temporary file is never the archive itself, whatever the archive is called:
// names whose extension a derived temporary name could map back onto (".ptr", ".pkr", none).
TEST_F(PkrWriter, RebuildOfAnyArchiveNameKeepsTheSurvivors) {
  const std::vector<PkrEntry> entries = sample();
  for (const char* name : {"x.ptr", "x.pkr", "x"}) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(toollib::writePkr(path(name), entries, &error)) << error;
    PKR_HANDLE* h = nullptr;
    ASSERT_TRUE(PKR_Open(&h, path(name).c_str(), false));
    ASSERT_TRUE(PKR_RemoveFile(h, "c.bin", "data"));
    ASSERT_TRUE(flushPKR(&h)) << lastError();
    ASSERT_TRUE(PKR_Close(h));
    EXPECT_EQ(contents(path(name)), expected({entries[0], entries[1], entries[3]}));
    size_t beside = 0;
    // Adds one for each name that starts with "x". The archive itself accounts for the expected 1.
    for (auto& e : std::filesystem::directory_iterator(dir)) beside += e.path().filename().string().rfind("x", 0) == 0;
    EXPECT_EQ(beside, 1u) << "a temporary file was left beside the archive";
    // The three names share the prefix that is counted, so an archive left here would spoil the
    // count in the next round.
    std::filesystem::remove(path(name));
  }
}

TEST_F(PkrWriter, RebuildRefusesADamagedSurvivorAndKeepsTheArchive) {
  std::string error;
  ASSERT_TRUE(toollib::writePkr(path("d.pkr"), sample(), &error)) << error;
  std::vector<uint8_t> bytes = toollib::readFile(path("d.pkr"));
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, path("d.pkr").c_str(), true));
  PKR_FILEINFO info = infoOf(h, "data", "c.bin");
  PKR_Close(h);
  // Inverts one byte in the data of c.bin. That file is stored without compression, so no decoder
  // can stumble over the change and only the CRC reveals it.
  bytes[info.offset + 10] ^= 0xFF;
  ASSERT_TRUE(toollib::writeFile(path("d.pkr"), bytes));

  ASSERT_TRUE(PKR_Open(&h, path("d.pkr").c_str(), false));
  // A different file is removed, which makes c.bin a survivor whose data the rebuild has to read
  // and check.
  ASSERT_TRUE(PKR_RemoveFile(h, "a.txt", "data"));
  EXPECT_FALSE(flushPKR(&h));
  EXPECT_EQ(lastError().rfind("flushPKR: data\\c.bin is damaged: fileCRCCheck: Bad CRC.", 0), 0u) << lastError();
  PKR_HANDLE* again = nullptr;
  ASSERT_TRUE(PKR_Open(&again, path("d.pkr").c_str(), true));
  // The removal existed only in h. On disk a.txt is still present, because the failed rebuild
  // replaced nothing.
  EXPECT_EQ(readAll(again, "data", "a.txt"), sample()[0].content);
  PKR_Close(again);
  EXPECT_EQ(toollib::readFile(path("d.pkr")), bytes);
  h->flags |= PKR_READONLY;  // the failed rebuild is not retried at close
  PKR_Close(h);
}

TEST_F(PkrWriter, ChangedCompressionRewritesTheData) {
  std::string error;
  std::vector<PkrEntry> entries = sample();
  ASSERT_TRUE(toollib::writePkr(path("c.pkr"), entries, &error)) << error;
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, path("c.pkr").c_str(), false));
  // An explicit code is obeyed even where it does not pay, as with the noise in c.bin that becomes
  // zlib. PKR_OPTIMAL is resolved when applied, so w.wav ends up as WavPack again.
  struct Case {
    const char *dir, *name;
    int32_t code;
  } cases[] = {{"data", "a.txt", PKR_BZIP2}, {"data", "b.txt", PKR_STORED}, {"data", "c.bin", PKR_ZLIB},
               {"sfx\\wavs", "w.wav", PKR_OPTIMAL}};
  for (const Case& c : cases) ASSERT_TRUE(PKR_SetFileCompression(h, c.dir, c.name, c.code)) << lastError();
  EXPECT_FALSE(PKR_SetFileCompression(h, "data", "a.txt", 9));
  EXPECT_EQ(lastError(), "PKR_SetFileCompression: Unknown compression 9");
  ASSERT_TRUE(PKR_Close(h));
  // Opened again so that the codes are read from the disk records and not from the state of the
  // old handle.
  ASSERT_TRUE(PKR_Open(&h, path("c.pkr").c_str(), true));
  EXPECT_EQ(infoOf(h, "data", "a.txt").compression, PKR_BZIP2);
  EXPECT_EQ(infoOf(h, "data", "b.txt").compression, PKR_STORED);
  EXPECT_EQ(infoOf(h, "data", "c.bin").compression, PKR_ZLIB);
  EXPECT_EQ(infoOf(h, "sfx\\wavs", "w.wav").compression, PKR_WAVPACK);
  PKR_Close(h);
  EXPECT_EQ(contents(path("c.pkr")), expected(entries));
}

TEST_F(PkrWriter, AFlushReportsSourcesThatVanishedOrChanged) {
  // One byte less or more than the original 500 is enough: a source that differs in length from
  // what was added must fail the flush.
  for (const char* change : {"vanished", "shrank", "grew"}) {
    SCOPED_TRACE(change);
    std::string src = path(std::string(change) + ".txt");
    ASSERT_TRUE(toollib::writeFile(src, toollib::textBytes(500)));
    PKR_HANDLE* h = nullptr;
    ASSERT_TRUE(PKR_Create(&h, path("v.pkr").c_str()));
    ASSERT_TRUE(PKR_AddDir(h, "d"));
    // The file is registered while it still has 500 bytes, and the source is altered only
    // afterwards, so the difference appears between the addition and the flush.
    ASSERT_TRUE(PKR_AddFile(h, src.c_str(), "d"));
    if (std::string(change) == "vanished") std::filesystem::remove(src);
    if (std::string(change) == "shrank") toollib::writeFile(src, toollib::textBytes(499));
    if (std::string(change) == "grew") toollib::writeFile(src, toollib::textBytes(501));
    EXPECT_FALSE(flushPKR(&h));
    EXPECT_NE(lastError().find(src), std::string::npos) << lastError();
    // The file is still pending after the failed flush, so closing reports failure as well.
    EXPECT_FALSE(PKR_Close(h));
    // The archive as it stood before the failed flush: one empty directory.
    PKR_HANDLE* again = nullptr;
    ASSERT_TRUE(PKR_Open(&again, path("v.pkr").c_str(), true)) << lastError();
    EXPECT_EQ(dirList(again), (std::vector<std::string>{"d"}));
    PKR_Close(again);
  }
}

TEST_F(PkrWriter, EveryFailedWriteStepLeavesTheOldArchive) {
  const std::vector<PkrEntry> entries = sample();
  const auto original = expected(entries);
  std::vector<uint8_t> extra = toollib::textBytes(4000, 11);
  // Three ways to change an archive: adding data, dropping a file, and rewriting one file with
  // another codec.
  enum Kind { kAppend, kRebuild, kRecompress };
  for (Kind kind : {kAppend, kRebuild, kRecompress}) {
    bool finished = false;
    // Each round lets a later write step fail, until the fault lies beyond the last one. If an
    // operation took 12 steps, rounds 1 to 12 would fail and round 13 would succeed with 12 steps
    // run. The limit of 50 only keeps the loop finite.
    for (int step = 1; step < 50 && !finished; ++step) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " step " << step);
      std::string error;
      // Written afresh each round, because the round before may have left the new state on disk.
      ASSERT_TRUE(toollib::writePkr(path("f.pkr"), entries, &error)) << error;
      PKR_HANDLE* h = nullptr;
      ASSERT_TRUE(PKR_Open(&h, path("f.pkr").c_str(), false));
      if (kind == kAppend) {
        // The additions go to both directories, so the file runs of both change.
        ASSERT_TRUE(PKR_AddMemFile(h, "x.txt", "data", heapCopy(extra), uint32_t(extra.size())));
        ASSERT_TRUE(PKR_AddMemFile(h, "y.txt", "sfx\\wavs", heapCopy(extra), uint32_t(extra.size())));
      } else if (kind == kRebuild) {
        ASSERT_TRUE(PKR_RemoveFile(h, "b.txt", "data"));
      }
      pkr::failWriteStepAfter(step);
      // PKR_SetFileCompression writes by itself and needs no flush after it. Its content stays the
      // same, so for this kind want remains equal to original.
      bool ok = kind == kRecompress ? PKR_SetFileCompression(h, "data", "a.txt", PKR_BZIP2) : flushPKR(&h);
      // Passing 0 switches the fault off and returns the number of steps that ran. This must
      // happen before the next round writes its archive, or that write could hit the fault.
      int ran = pkr::failWriteStepAfter(0);
      auto now = contents(path("f.pkr"));
      auto want = original;
      if (kind == kAppend) want["data\\x.txt"] = want["sfx\\wavs\\y.txt"] = extra;
      if (kind == kRebuild) want.erase("data\\b.txt");
      if (ok) {
        // The fault came after the last step: the flush is complete.
        EXPECT_LT(ran, step);
        EXPECT_EQ(now, want);
        finished = true;
      } else if (ran == step) {
        // Only the last sync, after the header already points at the new records, may
        // leave the new state in place; every earlier step leaves the old archive.
        EXPECT_TRUE(now == original || now == want) << lastError();
        // contents() returns an empty map when the archive does not open, so this catches an
        // archive that was lost altogether.
        ASSERT_FALSE(now.empty());
      } else {
        ADD_FAILURE() << "failed without the injected fault: " << lastError();
      }
      // If the call failed although the new state is on disk, the text must mention the header, so
      // that the caller can tell this outcome from an untouched archive.
      if (!ok && now != original) {
        std::string last = lastError();
        EXPECT_NE(last.find("header"), std::string::npos) << last;
      }
      h->flags |= PKR_READONLY;  // close without retrying the flush
      PKR_Close(h);
    }
    // Without this check an operation that never succeeded within the limit would pass unnoticed,
    // since each of its failures is acceptable on its own.
    EXPECT_TRUE(finished);
  }
}

TEST_F(PkrWriter, VerifyAndExtract) {
  std::vector<PkrEntry> entries = sample();
  entries.push_back({"data", "zero.bin", {}, PKR_STORED});
  std::string error;
  ASSERT_TRUE(toollib::writePkr(path("e.pkr"), entries, &error)) << error;
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, path("e.pkr").c_str(), false));
  // Left pending on purpose: verification refuses a file that has not been written yet, while the
  // extractions below still work on the same handle.
  ASSERT_TRUE(PKR_AddMemFile(h, "late.bin", "data", heapCopy({1}), 1));
  EXPECT_FALSE(PKR_VerifyFile(h, "data", "late.bin"));
  EXPECT_EQ(lastError(), "PKR_VerifyFile: This file has not been added, cannot be verified.");
  EXPECT_FALSE(PKR_VerifyFile(h, "data", "zero.bin"));
  EXPECT_EQ(lastError(), "PKR_VerifyFile: File has no size, cannot verify");
  for (const PkrEntry& e : entries) {
    std::string out = path("out_" + e.name);
    // This includes zero.bin: a file without content can be extracted, although verifying it is
    // refused above.
    ASSERT_TRUE(PKR_ExtractFile(h, e.dir.c_str(), e.name.c_str(), out.c_str())) << lastError();
    EXPECT_EQ(toollib::readFile(out), e.content);
  }
  // The parent folders do not exist. Extraction does not create them but fails, and the message
  // quotes the full target path.
  EXPECT_FALSE(PKR_ExtractFile(h, "data", "a.txt", path("no/such/folder/a.txt").c_str()));
  EXPECT_EQ(lastError(), "PKR_ExtractFile: Could not open file " + path("no/such/folder/a.txt"));
  PKR_FILEINFO made{};
  // Uses the copy of b.txt extracted above, so the size and CRC must equal those of the original
  // content.
  ASSERT_TRUE(PKR_MakeFileInfo(path("out_b.txt").c_str(), &made));
  EXPECT_EQ(made.size, entries[1].content.size());
  EXPECT_EQ(made.crc32, bufferCRC32(entries[1].content.data(), made.size));
  // The compression field is an input here: it carries the request, and the call fills in the code
  // it settled on along with the stored size.
  made.compression = PKR_OPTIMAL;
  ASSERT_TRUE(PKR_MakeFileInfoCompressed(path("out_b.txt").c_str(), &made));
  EXPECT_NE(made.compression, PKR_STORED);
  EXPECT_LT(made.storedSize, made.size);
  ASSERT_TRUE(PKR_Close(h));
}

TEST_F(PkrWriter, ReadOnlyHandlesNeverChange) {
  std::string error;
  ASSERT_TRUE(toollib::writePkr(path("ro.pkr"), sample(), &error)) << error;
  std::vector<uint8_t> before = toollib::readFile(path("ro.pkr"));
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, path("ro.pkr").c_str(), true));
  // Each change is refused at the call itself, so nothing is left pending and the close below
  // succeeds without writing.
  EXPECT_FALSE(PKR_AddDir(h, "x"));
  EXPECT_FALSE(PKR_RemoveFile(h, "a.txt", "data"));
  EXPECT_FALSE(PKR_SetFileCompression(h, "data", "a.txt", PKR_STORED));
  EXPECT_FALSE(PKR_Rebuild(h));
  EXPECT_TRUE(PKR_Close(h));
  EXPECT_EQ(toollib::readFile(path("ro.pkr")), before);
}
