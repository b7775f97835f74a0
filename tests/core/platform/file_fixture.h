/*
 * Relative names must reach the archives, so SetUp writes them, damages one entry and changes
 * directory before it opens the file layer. TearDown runs the other way: it stops the async
 * reader, closes the archives, and leaves the folder before the base class may delete it. The
 * disc-error hook throws instead of returning, which unwinds to the test that caused it. Tests
 * compare what they read with the text and big members, and count messages in the log written to
 * the same folder.
 */
#pragma once
// The game's two archives built in a scratch folder that becomes the working directory, the
// file layer opened over them, and a disc-error screen that a test can get out of.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/le.h"
#include "core/pending.h"
#include "core/platform/asyncfile.h"
#include "core/platform/pkr_fixture.h"

namespace filetest {

struct DiscErrorShown {};
inline void throwDiscError() { throw DiscErrorShown{}; }

class GameFiles : public pkrtest::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    text = toollib::textBytes(5000, 3);
    big = toollib::textBytes(3u << 20, 4);
    std::string error;
    ASSERT_TRUE(toollib::writePkr(path("data.pkr"),
                                  {{"data", "a.txt", {'a', '\n', 'b', 'c'}, PKR_STORED},
                                   {"data", "text.txt", text, PKR_ZLIB},
                                   {"data", "big.bin", big, PKR_ZLIB},
                                   {"data", "dmg.bin", text, PKR_BZIP2},
                                   {"data", "zero.bin", {}, PKR_STORED},
                                   {"data", "b101.bin", toollib::noiseBytes(101), PKR_STORED},
                                   {"", "root.bin", {9, 8, 7}, PKR_STORED}},
                                  &error))
        << error;
    ASSERT_TRUE(toollib::writePkr(path("wavs.pkr"),
                                  {{"sfx\\wavs", "hit.wav", toollib::wavImage(1, 16, 500), PKR_WAVPACK},
                                   {"sfx\\wavs\\loud", "boom.bin", {1, 2, 3, 4}, PKR_STORED}},
                                  &error))
        << error;
    damage("data.pkr", "data", "dmg.bin");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    pcfile_open_archives();
    plat_set_disc_error_hook(throwDiscError);
    // The error and call records outlive a single test, so they are emptied here, after the open,
    // to drop what the open itself recorded as well.
    plat_note_failed_file("");
    async_clear_error();
    gDiscError.store(0);
    pending::clear();
  }
  void TearDown() override {
    async_shutdown();
    pcfile_close_archives();
    plat_set_disc_error_hook(nullptr);
    async_clear_error();
    // Stays empty when SetUp stopped at a failed assertion before the directory was saved;
    // TearDown still runs then, and there is nothing to go back to.
    if (!oldCwd.empty()) {
      EXPECT_EQ(::chdir(oldCwd.c_str()), 0);
    }
    Scratch::TearDown();
  }
  // Flips the recorded CRC of an entry, so it opens but never reads.
  void damage(const char* archive, const char* d, const char* name) {
    PKR_HANDLE* h = nullptr;
    ASSERT_TRUE(PKR_Open(&h, path(archive).c_str(), true));
    std::vector<uint8_t> bytes = toollib::readFile(path(archive));
    uint32_t footer = le::u32(bytes.data() + 4);
    uint32_t dirs = le::u32(bytes.data() + footer + 4);
    // File records lie after the footer and its directory records, so node i has its record at
    // this offset plus i times PKR_FILEINFO_BYTES. That holds only while the handle's file list
    // keeps the order of the records.
    size_t at = footer + PKR_FOOTER_BYTES + size_t(dirs) * PKR_DIRINFO_BYTES, i = 0;
    for (PKR_FILENODE* f = h->files; f; f = f->next, ++i)
      if (std::string(f->dir->info.name) == d && std::string(f->info.name) == name) {
        bytes[at + i * PKR_FILEINFO_BYTES + 128] ^= 0x5A;
      }
    PKR_Close(h);
    ASSERT_TRUE(toollib::writeFile(path(archive), bytes));
  }
  // The graphics log of the working directory, and how often a text stands in it.
  std::string logText() {
    std::vector<uint8_t> bytes = toollib::readFile(path("d3d.log"));
    return std::string(bytes.begin(), bytes.end());
  }
  size_t countInLog(const std::string& text) {
    std::string log = logText();
    size_t n = 0;
    // Advancing by one character counts overlapping matches too: "aa" stands twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  size_t countCalls(const std::string& name) {
    size_t n = 0;
    for (const std::string& c : pending::calls()) n += c == name;
    return n;
  }
  std::vector<uint8_t> text, big;
  std::string oldCwd;
};

}  // namespace filetest
