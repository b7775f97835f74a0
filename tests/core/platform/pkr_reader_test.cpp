// The archive format and reader: known values, round trips of every codec, record order,
// lookups, and every refusal of a damaged or hostile archive.
#include <atomic>
#include <cstring>
#include <thread>

#include "host/le.h"
#include "core/platform/pkr_fixture.h"

using namespace pkrtest;
using toollib::PkrEntry;

namespace {

class PkrReader : public Scratch {};

// Offsets inside an archive image written by our writer, found through its records.
struct Layout {
  // Both record tables follow the footer directly, directories first and files after them, so a
  // file record can be located only once dirCount is known.
  uint32_t footer = 0, dirCount = 0, fileCount = 0;
  size_t dirRecord(uint32_t i) const { return footer + PKR_FOOTER_BYTES + size_t(i) * PKR_DIRINFO_BYTES; }
  size_t fileRecord(uint32_t i) const {
    return footer + PKR_FOOTER_BYTES + size_t(dirCount) * PKR_DIRINFO_BYTES + size_t(i) * PKR_FILEINFO_BYTES;
  }
};
// Bytes 4 to 7 of the header hold the footer's offset, and the second and third words of the
// footer hold the two counts. Nothing is bounds-checked here, so pass only complete images that
// the writer produced, not the patched ones.
Layout layoutOf(const std::vector<uint8_t>& image) {
  Layout l;
  l.footer = le::u32(image.data() + 4);
  l.dirCount = le::u32(image.data() + l.footer + 4);
  l.fileCount = le::u32(image.data() + l.footer + 8);
  return l;
}

// The fixed name shows up in the expected messages, as in the bad magic row below, so a change
// here must be made there too.
bool openImage(const std::vector<uint8_t>& image, PKR_HANDLE** h) {
  return PKR_OpenMemory(h, image.data(), image.size(), "image.pkr");
}

}  // namespace

TEST_F(PkrReader, KnownValues) {
  EXPECT_EQ(bufferCRC32("abc", 3), 0x352441C2u);
  EXPECT_EQ(bufferCRC32("", 0), 0u);

  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Create(&h, path("empty.pkr").c_str())) << lastError();
  ASSERT_TRUE(PKR_Close(h));
  std::vector<uint8_t> bytes = toollib::readFile(path("empty.pkr"));
  // The whole format at its smallest: the magic, then the footer offset 8, which is just past the
  // header, then the footer itself with alignment 4, no directories and no files. Numbers are
  // little-endian.
  const uint8_t expected[20] = {'P', 'K', 'R', '3', 8, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(std::memcmp(bytes.data(), expected, 20), 0);

  ASSERT_TRUE(PKR_Open(&h, path("empty.pkr").c_str(), true));
  EXPECT_TRUE(dirList(h).empty());
  // An empty listing is not silent. The archive opened without trouble, yet asking for its
  // directories leaves an error text behind.
  EXPECT_EQ(lastError(), "PKR_GetDirList: There are no directories");
  PKR_Close(h);
}

TEST_F(PkrReader, EveryCodecRoundTrips) {
  struct Case {
    const char* name;
    std::vector<uint8_t> content;
    // The code handed to the writer, which may differ from the one in the finished record: a
    // WavPack request for plain text, or a zlib request for empty content, ends as PKR_STORED.
    int32_t requested;
    int32_t recorded;  // -3: whichever the choice rule picks, checked below
  };
  std::vector<uint8_t> text = toollib::textBytes(40000);
  std::vector<uint8_t> noise = toollib::noiseBytes(5000);
  std::vector<Case> cases = {
      {"stored.txt", text, PKR_STORED, PKR_STORED},
      {"zlib.txt", text, PKR_ZLIB, PKR_ZLIB},
      {"bzip.txt", text, PKR_BZIP2, PKR_BZIP2},
      {"noise.zlib", noise, PKR_ZLIB, PKR_ZLIB},  // written as asked even though it grows
      {"noise.best", noise, PKR_OPTIMAL, PKR_STORED},
      {"text.best", text, PKR_OPTIMAL, -3},
      {"m16.wav", toollib::wavImage(1, 16, 6000), PKR_WAVPACK, PKR_WAVPACK},
      {"s16.wav", toollib::wavImage(2, 16, 5000, 44100, 3, true), PKR_WAVPACK, PKR_WAVPACK},
      {"s24.wav", toollib::wavImage(2, 24, 3000, 48000, 4), PKR_WAVPACK, PKR_WAVPACK},
      {"m20.wav", toollib::wavImage(1, 20, 3000, 22050, 5), PKR_WAVPACK, PKR_WAVPACK},
      {"best.wav", toollib::wavImage(1, 16, 8000, 22050, 6), PKR_OPTIMAL, PKR_WAVPACK},
      {"text.wave", text, PKR_WAVPACK, PKR_STORED},  // not a WAVE image: stored instead
      {"empty.bin", {}, PKR_ZLIB, PKR_STORED},
  };
  std::vector<PkrEntry> entries;
  // All cases share one directory of one archive, so each read also depends on the record sort and
  // on the offsets of its neighbours being right.
  for (const Case& c : cases) entries.push_back({"data\\test", c.name, c.content, c.requested});
  std::string error;
  ASSERT_TRUE(toollib::writePkr(path("all.pkr"), entries, &error)) << error;

  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, path("all.pkr").c_str(), true)) << lastError();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PKR_FILEINFO info;
    ASSERT_TRUE(PKR_GetFileInfo(h, "data\\test", c.name, &info)) << lastError();
    EXPECT_EQ(info.size, c.content.size());
    EXPECT_EQ(info.crc32, bufferCRC32(c.content.data(), uint32_t(c.content.size())));
    if (c.recorded == -3) {
      // Only text.best carries -3, which is why text is measured here. The comparison is strict,
      // so equal sizes would select zlib, as the writer's own choice does.
      int32_t z = pkrCompressWithKind(text.data(), uint32_t(text.size()), PKR_ZLIB);
      int32_t b = pkrCompressWithKind(text.data(), uint32_t(text.size()), PKR_BZIP2);
      EXPECT_EQ(info.compression, b < z ? PKR_BZIP2 : PKR_ZLIB);
      EXPECT_EQ(info.storedSize, uint32_t(b < z ? b : z));
    } else {
      EXPECT_EQ(info.compression, c.recorded);
    }
    // Stored content takes exactly its own length, also when the writer fell back to it from
    // another request.
    if (info.compression == PKR_STORED) {
      EXPECT_EQ(info.storedSize, info.size);
    }
    // Reading a file of size zero yields no bytes and sets an error text, so an empty result from
    // readAll does not by itself tell an empty file from a failed read. The last-error text has to
    // be checked as well.
    if (c.content.empty()) {
      EXPECT_TRUE(readAll(h, "data\\test", c.name).empty());
      EXPECT_EQ(lastError(), "PKR_ReadFile: File has no size, cannot verify");
    } else {
      EXPECT_EQ(readAll(h, "data\\test", c.name), c.content);
      EXPECT_TRUE(PKR_VerifyFile(h, "data\\test", c.name)) << lastError();
    }
  }
  PKR_Close(h);
}

TEST_F(PkrReader, ChoiceOfTheSmallestAndItsTies) {
  std::vector<uint8_t> text = toollib::textBytes(20000, 9);
  uint32_t best = 0;
  // Zero length is answered as stored with a best size of 0.
  EXPECT_EQ(pkrChooseBestCompression(text.data(), 0, &best), PKR_STORED);
  EXPECT_EQ(best, 0u);
  // Noise: every compressed form is at least as large, so the content stays stored.
  std::vector<uint8_t> noise = toollib::noiseBytes(3000, 2);
  EXPECT_EQ(pkrChooseBestCompression(noise.data(), 3000, &best), PKR_STORED);
  EXPECT_EQ(best, 3000u);
  // Text never ends up with WavPack, and the choice is the strictly smallest.
  int32_t code = pkrChooseBestCompression(text.data(), uint32_t(text.size()), &best);
  int32_t z = pkrCompressWithKind(text.data(), uint32_t(text.size()), PKR_ZLIB);
  int32_t b = pkrCompressWithKind(text.data(), uint32_t(text.size()), PKR_BZIP2);
  // A result of -1 means that the method cannot encode this input at all. It must not be taken for
  // a size, or it would win every comparison for the smallest.
  EXPECT_EQ(pkrCompressWithKind(text.data(), uint32_t(text.size()), PKR_WAVPACK), -1);
  EXPECT_EQ(code, b < z ? PKR_BZIP2 : PKR_ZLIB);
  EXPECT_EQ(best, uint32_t(b < z ? b : z));
  // A single byte: every method grows it, so it stays stored.
  EXPECT_EQ(pkrChooseBestCompression(text.data(), 1, &best), PKR_STORED);
  // For PKR_STORED the compressed size is the input length, so 7 bytes give 7. A code that names
  // no usable method gives -1, like the text offered to WavPack above.
  EXPECT_EQ(pkrCompressWithKind(text.data(), 7, PKR_STORED), 7);
  EXPECT_EQ(pkrCompressWithKind(text.data(), 7, -3), -1);
}

TEST_F(PkrReader, ATieBetweenZlibAndBzip2KeepsZlib) {
  // Find, deterministically, a content that both compress to the same size.
  std::vector<uint8_t> tie;
  // The search covers seeds 1 to 399 and lengths 40, 43 and so on up to 598, and both loops stop
  // at the first hit. The seeds are fixed, so each run settles on the same content.
  for (uint32_t seed = 1; seed < 400 && tie.empty(); ++seed)
    for (size_t n = 40; n < 600 && tie.empty(); n += 3) {
      std::vector<uint8_t> t = toollib::textBytes(n, seed);
      int32_t z = pkrCompressWithKind(t.data(), uint32_t(n), PKR_ZLIB);
      int32_t b = pkrCompressWithKind(t.data(), uint32_t(n), PKR_BZIP2);
      // Equal sizes alone are not enough. The result must also be smaller than the input, since
      // otherwise the chooser would keep the content stored and the tie would never be decided.
      if (z == b && z < int32_t(n)) tie = t;
    }
  // Without a hit the checks below would have nothing to examine. If a changed generator or codec
  // makes this fail, widen the search rather than drop the assertion.
  ASSERT_FALSE(tie.empty());
  uint32_t best = 0;
  EXPECT_EQ(pkrChooseBestCompression(tie.data(), uint32_t(tie.size()), &best), PKR_ZLIB);
  // Comparing the winning size with the bzip2 size, although zlib was chosen, proves that this
  // really was a tie.
  EXPECT_EQ(int32_t(best), pkrCompressWithKind(tie.data(), uint32_t(tie.size()), PKR_BZIP2));
}

TEST_F(PkrReader, RecordOrderAndCaseRules) {
  std::vector<uint8_t> one = {1}, two = {2, 2}, three = {3, 3, 3};
  // The entries are out of order on purpose. Those that share a directory have different lengths
  // where a mix-up matters, such as a.txt with three bytes and A.TXT with one.
  std::vector<PkrEntry> entries = {
      {"Sfx\\b", "b", one, PKR_STORED},         {"Sfx\\b", "C.TXT", two, PKR_STORED},
      {"Sfx\\b", "a.txt", three, PKR_STORED},   {"sfx", "Z.dat", one, PKR_STORED},
      {"", "root.bin", two, PKR_STORED},        {"Sfx\\b", "A.TXT", one, PKR_STORED},
      {"alpha", "x.y", three, PKR_STORED},
  };
  std::string error;
  ASSERT_TRUE(toollib::writePkr(path("order.pkr"), entries, &error)) << error;
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, path("order.pkr").c_str(), true)) << lastError();
  // The sort ignores case: by plain byte values "Sfx\\b" would come before "alpha", because
  // capitals are lower than small letters. The name "sfx" precedes "Sfx\\b" as its shorter prefix,
  // and the empty name comes first.
  EXPECT_EQ(dirList(h), (std::vector<std::string>{"", "alpha", "sfx", "Sfx\\b"}));
  // No extension sorts as " ", before any letter; then by extension, then by whole name.
  std::vector<std::string> files = fileList(h, "sfx\\B");
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], "b");
  // a.txt and A.TXT are equal ignoring case: both are recorded and the lookup takes the first.
  EXPECT_EQ(pkr::foldCompare(files[1].c_str(), "a.txt"), 0);
  EXPECT_EQ(pkr::foldCompare(files[2].c_str(), "a.txt"), 0);
  // C.TXT has the same extension as the two before it, ignoring case, so the whole name decides
  // and puts it last.
  EXPECT_EQ(files[3], "C.TXT");
  PKR_FILEINFO info;
  // The spelling a.TxT matches neither record exactly. The test compares with files[1] instead of
  // a fixed name because it leaves open which of the two equal names is recorded first.
  ASSERT_TRUE(PKR_GetFileInfo(h, "SFX\\B", "a.TxT", &info));
  EXPECT_STREQ(info.name, files[1].c_str());
  // Case-insensitive lookups; forward slashes are ordinary characters.
  EXPECT_EQ(readAll(h, "SFX\\b", "c.txt"), two);
  // The empty string is a real directory name here, not a missing argument, so root.bin is found
  // under it.
  EXPECT_EQ(readAll(h, "", "ROOT.BIN"), two);
  EXPECT_TRUE(readAll(h, "sfx/b", "c.txt").empty());
  EXPECT_EQ(lastError(), "PKR_ReadFile: The directory sfx/b is not found");
  PKR_Close(h);
}

TEST_F(PkrReader, LookupMessagesAndTheLastErrorText) {
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Create(&h, path("m.pkr").c_str()));
  ASSERT_TRUE(PKR_AddDir(h, "empty"));
  ASSERT_TRUE(PKR_AddDir(h, "full"));
  PKR_FILEINFO info;
  EXPECT_FALSE(PKR_GetFileInfo(h, "full", "x", &info));
  EXPECT_EQ(lastError(), "PKR_GetFileInfo: There are no files");
  // A failed query still writes to the caller's struct: size becomes 0xFFFFFFFF, which keeps a
  // leftover value from passing for a result.
  EXPECT_EQ(info.size, 0xFFFFFFFFu);
  void* data = std::malloc(4);
  std::memcpy(data, "abcd", 4);
  ASSERT_TRUE(PKR_AddMemFile(h, "x.bin", "full", data, 4));
  ASSERT_TRUE(PKR_Close(h));
  // Closing and opening again makes the lookups below run on records loaded from disk instead of
  // those built up in memory.
  ASSERT_TRUE(PKR_Open(&h, path("m.pkr").c_str(), true));
  // The rows follow the order of a lookup: directory missing, directory present but without files,
  // file missing. The messages quote the caller's spelling, so a query for EMPTY reports EMPTY
  // although the record says "empty".
  struct Case {
    const char *dir, *name, *message;
  } cases[] = {
      {"nothere", "x.bin", "PKR_ReadFile: The directory nothere is not found"},
      {"EMPTY", "x.bin", "PKR_ReadFile: There are no files in EMPTY"},
      {"full", "y.bin", "PKR_ReadFile: File y.bin not found in dir full"},
  };
  for (const Case& c : cases) {
    // Both outputs start with values other than null and zero, so the checks below prove that a
    // failed read clears them.
    void* out = reinterpret_cast<void*>(1);
    uint32_t size = 7;
    EXPECT_FALSE(PKR_ReadFile(h, c.dir, c.name, &out, &size));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(lastError(), c.message);
  }
  // A later success leaves the text alone.
  EXPECT_EQ(readAll(h, "FULL", "X.BIN"), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(lastError(), "PKR_ReadFile: File y.bin not found in dir full");
  char text[PKR_ERROR_SIZE];
  // True because this thread already has failed calls behind it. The new thread below has none, so
  // the same call returns false there.
  EXPECT_TRUE(PKR_GetLastError(text));
  PKR_Close(h);

  // The text belongs to the thread that failed.
  std::thread([&] { EXPECT_FALSE(PKR_GetLastError(text)); }).join();
}

TEST_F(PkrReader, RefusesDamagedAndHostileArchives) {
  std::vector<uint8_t> text = toollib::textBytes(3000, 4);
  std::vector<PkrEntry> entries = {{"d", "a.txt", text, PKR_ZLIB}, {"d", "b.txt", text, PKR_BZIP2},
                                   {"d", "c.txt", text, PKR_STORED},
                                   {"d", "w.wav", toollib::wavImage(1, 16, 2000), PKR_WAVPACK}};
  // Kept const because each case damages its own copy. The records come out in the order a.txt,
  // b.txt, c.txt, w.wav, since "txt" sorts before "wav", and the record indexes used below rely on
  // that.
  const std::vector<uint8_t> good = toollib::pkrImage(entries, dir);
  ASSERT_FALSE(good.empty());
  const Layout l = layoutOf(good);
  ASSERT_EQ(l.fileCount, 4u);

  struct Patch {
    const char* what;
    // Byte position in the image of the little-endian 32-bit word that value replaces.
    size_t at;
    uint32_t value;
    bool opens;            // the open still succeeds; the read of file `name` fails
    const char* name;
    const char* message;   // the start of the last-error text
  };
  // After the 128-byte name, a file record holds the CRC at 128, the compression code at 132, the
  // data offset at 136, the size at 140 and the stored size at 144.
  const size_t a = l.fileRecord(0), b = l.fileRecord(1), c = l.fileRecord(2), w = l.fileRecord(3);
  // Damage to the header, counts or tables is refused at open, while a bad data field is noticed
  // only when that file is read. The limits must hold without 32-bit wrap: for c.txt, offset
  // 0xFFFFFFF0 plus 3000 stored bytes would wrap to 2984 and seem to lie inside the data area,
  // which ends at the footer.
  std::vector<Patch> patches = {
      {"magic", 0, 0x33524B51, false, nullptr,
       "PKR_Open: image.pkr is not a valid PKR. Magic code 33524B51 isn't correct, should be 33524B50"},
      {"footer past the end", 4, uint32_t(good.size() + 1), false, nullptr, "PKR_Open: Could not seek to offset"},
      {"footer inside the header", 4, 3, false, nullptr, "PKR_Open: Could not seek to offset"},
      {"huge directory count", l.footer + 4, 0x10000000, false, nullptr, "PKR_Open: Error reading PKR_DIRINFO"},
      {"huge file count", l.footer + 8, 0x10000000, false, nullptr, "PKR_Open: Error reading PKR_FILEINFO"},
      {"directory count beyond the footer's", l.dirRecord(0) + 132, 5, false, nullptr,
       "PKR_Open: Error reading PKR_FILEINFO"},
      {"bad crc", a + 128, 0x12345678, true, "a.txt", "fileCRCCheck: Bad CRC. "},
      {"unknown code", a + 132, 7, true, "a.txt", "PKR_ReadFile: File d\\a.txt has unknown compression 7"},
      {"code -1 in a record", a + 132, uint32_t(-1), true, "a.txt", "PKR_ReadFile: File d\\a.txt has unknown"},
      {"offset in the header", a + 136, 4, true, "a.txt", "PKR_ReadFile: File d\\a.txt lies outside the data area"},
      {"stored bytes past the data area", b + 144, l.footer, true, "b.txt", "PKR_ReadFile: File d\\b.txt lies outside"},
      {"offset past the end", c + 136, 0xFFFFFFF0, true, "c.txt", "PKR_ReadFile: File d\\c.txt lies outside"},
      {"huge size", a + 140, 0xFFFFFFF0, true, "a.txt", "PKR_ReadFile: File d\\a.txt is too large"},
      {"zlib size too small", a + 140, 100, true, "a.txt", "PKR_ReadFile: File d\\a.txt could not be decoded"},
      {"bzip2 size too large", b + 140, 3001, true, "b.txt", "PKR_ReadFile: File d\\b.txt could not be decoded"},
      {"stored sizes disagree", c + 140, 2999, true, "c.txt", "PKR_ReadFile: File d\\c.txt could not be decoded"},
      {"WavPack size too large", w + 140, 0, true, "w.wav", "PKR_ReadFile: File d\\w.wav could not be decoded"},
      {"WavPack stream cut short", w + 144, 0, true, "w.wav", "PKR_ReadFile: File d\\w.wav could not be decoded"},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    std::vector<uint8_t> bad = good;
    uint32_t value = p.value;
    // These two rows need values derived from the good image: a size two bytes more than the
    // stream decodes to, and a stored size cut to half.
    if (std::string(p.what) == "WavPack size too large") value = le::u32(good.data() + w + 140) + 2;
    if (std::string(p.what) == "WavPack stream cut short") value = le::u32(good.data() + w + 144) / 2;
    le::put32(bad.data() + p.at, value);
    PKR_HANDLE* h = nullptr;
    if (!p.opens) {
      EXPECT_FALSE(openImage(bad, &h));
      EXPECT_EQ(h, nullptr);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The rest of a message may vary.
      EXPECT_EQ(lastError().rfind(p.message, 0), 0u) << lastError();
      continue;
    }
    ASSERT_TRUE(openImage(bad, &h)) << lastError();
    EXPECT_TRUE(readAll(h, "d", p.name).empty());
    EXPECT_EQ(lastError().rfind(p.message, 0), 0u) << lastError();
    // Verification has to refuse whatever the read refused. It comes after the message check
    // because it can set an error text of its own.
    EXPECT_FALSE(PKR_VerifyFile(h, "d", p.name));
    PKR_Close(h);
  }

  // Cut short anywhere: the open fails cleanly or the reads fail cleanly.
  for (size_t cut : {size_t(0), size_t(5), size_t(l.footer + 3), size_t(l.footer + 20), good.size() - 1}) {
    // The lengths fall on different parts: nothing at all, inside the 8-byte header, inside the
    // footer, inside the first directory record, and one byte short of the last file record. All
    // five must already fail at open.
    std::vector<uint8_t> bad(good.begin(), good.begin() + long(cut));
    PKR_HANDLE* h = nullptr;
    EXPECT_FALSE(openImage(bad, &h)) << cut;
  }
  // Names without their terminator, in a directory record and in a file record.
  for (size_t field : {l.dirRecord(0), a}) {
    std::vector<uint8_t> bad = good;
    // The whole name field is filled, so no zero byte is left in it and a plain string read would
    // run on into the fields behind.
    std::memset(bad.data() + field, 'n', PKR_NAME_SIZE);
    PKR_HANDLE* h = nullptr;
    EXPECT_FALSE(openImage(bad, &h));
    EXPECT_NE(lastError().find("is not terminated"), std::string::npos) << lastError();
  }
  // Two directories of the same name.
  {
    // The writer refuses duplicate names, so the image is built with two different one-letter
    // names and the single letter of the second is then overwritten. The file case below works the
    // same way.
    std::vector<PkrEntry> two = {{"d", "a", text, PKR_STORED}, {"e", "a", text, PKR_STORED}};
    std::vector<uint8_t> bad = toollib::pkrImage(two, dir);
    Layout t = layoutOf(bad);
    bad[t.dirRecord(1)] = 'd';
    PKR_HANDLE* h = nullptr;
    EXPECT_FALSE(openImage(bad, &h));
    EXPECT_EQ(lastError(), "dirAddToPKR: Dir already added.");
    bad = toollib::pkrImage({{"d", "a", text, PKR_STORED}, {"d", "b", text, PKR_STORED}}, dir);
    t = layoutOf(bad);
    bad[t.fileRecord(1)] = 'a';
    EXPECT_FALSE(openImage(bad, &h));
    EXPECT_EQ(lastError(), "fileAddToPKR: File Already added.");
  }
  // The directory's stored first-file index is not trusted: the run is found by the counts.
  {
    std::vector<uint8_t> odd = good;
    le::put32(odd.data() + l.dirRecord(0) + 128, 0xFFFFFFF0);
    PKR_HANDLE* h = nullptr;
    ASSERT_TRUE(openImage(odd, &h));
    // c.txt is the third record of the run, so it is found only if the run starts at the right
    // place.
    EXPECT_EQ(readAll(h, "d", "c.txt"), text);
    PKR_Close(h);
  }
}

TEST_F(PkrReader, OpenMessagesOnDisk) {
  // Starting from a pointer that is not null shows that a failed open resets the handle.
  PKR_HANDLE* h = reinterpret_cast<PKR_HANDLE*>(1);
  std::string missing = path("missing.pkr");
  EXPECT_FALSE(PKR_Open(&h, missing.c_str(), true));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(lastError(), "PKR_Open: PKR file is not found at " + missing);
  // Three bytes are fewer than the header needs, so the failure is reported as a header read
  // error, before the magic is ever compared.
  toollib::writeFile(path("short.pkr"), {'P', 'K', 'R'});
  EXPECT_FALSE(PKR_Open(&h, path("short.pkr").c_str(), true));
  EXPECT_EQ(lastError(), "PKR_Open: Error reading PKR_HEADER from " + path("short.pkr"));
}

TEST_F(PkrReader, ReadsFromTwoThreadsAtOnce) {
  std::vector<PkrEntry> entries;
  for (int i = 0; i < 6; ++i)
    entries.push_back({"t", "f" + std::to_string(i) + ".txt", toollib::textBytes(20000 + size_t(i) * 999, uint32_t(i)),
                       i % 2 ? PKR_BZIP2 : PKR_ZLIB});
  std::string error;
  ASSERT_TRUE(toollib::writePkr(path("t.pkr"), entries, &error)) << error;
  PKR_HANDLE* h = nullptr;
  ASSERT_TRUE(PKR_Open(&h, path("t.pkr").c_str(), true));
  // Both threads count mismatches here and the total is checked once, after the join.
  std::atomic<int> bad{0};
  // Both threads use the same handle, so a file position shared without protection would show up
  // as wrong bytes. With starts 0 and 1 they ask for neighbouring entries, which use different
  // codecs, and 30 rounds over 6 entries read each file five times per thread.
  auto reader = [&](int start) {
    for (int round = 0; round < 30; ++round) {
      const PkrEntry& e = entries[size_t(start + round) % entries.size()];
      if (readAll(h, "t", e.name.c_str()) != e.content) ++bad;
    }
  };
  std::thread worker(reader, 1);
  reader(0);
  // The join must come before the close, because the worker still reads through h until it ends.
  worker.join();
  EXPECT_EQ(bad.load(), 0);
  PKR_Close(h);
}
