// The archive decoders on entries damaged inside their streams, as the decoder fuzz targets feed
// them (content size, CRC, stored bytes): each codec's data-error path, the exact-size checks
// and the CRC test, with the message each failure prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/le.h"
#include "core/platform/PKR/pkr.h"
#include "core/platform/PKR/pkr_internal.h"
#include "pkrbuild.h"
#include "pkr_fixture.h"

namespace {

using toollib::EntryDamage;

// Decoding and the CRC are kept apart because an entry can decode to its full size and still carry
// the wrong checksum.
struct Outcome {
  bool decoded = false;
  bool crcOk = false;
  std::string printed;  // what the decoder wrote to standard output
};

// Decodes an entry as the reader does once the record checks have passed.
Outcome replay(int32_t code, const std::vector<uint8_t>& entry) {
  Outcome o;
  PKR_FILEINFO info{};
  info.compression = code;
  info.size = le::u32(entry.data());
  info.crc32 = le::u32(entry.data() + 4);
  // The first eight bytes are the content size and the CRC, and the rest is the stream. An entry
  // must be longer than that, or the subtraction leaves nothing to decode or wraps around.
  info.storedSize = uint32_t(entry.size() - 8);
  void* stored = std::malloc(info.storedSize);
  std::memcpy(stored, entry.data() + 8, info.storedSize);
  uint32_t crc = 0;
  testing::internal::CaptureStdout();
  void* out = pkr::decodeWithCrc(&info, stored, &crc);
  // Text still held in the C buffer has to reach the capture before it is taken.
  std::fflush(stdout);
  o.printed = testing::internal::GetCapturedStdout();
  o.decoded = out != nullptr;
  // A null result skips the check, so crcOk also stays false for each entry that fails to decode.
  o.crcOk = out && fileCRCCheck(out, info.size, info.crc32);
  std::free(out);
  return o;
}

// Each codec meets the same six states, from intact to a wrong CRC. The printed text is compared
// in full, line feed included, so a second message or one from another check fails the case as
// well.
TEST(PkrDecoders, DamagedEntriesFailAtTheirOwnCheck) {
  const std::vector<uint8_t> text = toollib::textBytes(6000, 9);
  const std::vector<uint8_t> wave = toollib::wavImage(2, 16, 3000, 22050, 3);
  const std::string zlibInvalid = "decompressZLIB(): ZLIB uncompress() routine says data is invalid!\n";
  const std::string zlibSmall = "decompressZLIB(): Decompressed data buffer is too small!\n";
  const std::string bzipEnds = "decompressBZIP(): Data ends unexpectedly in BZIP decompress() routine!\n";
  const std::string bzipSmall = "decompressBZIP(): Insufficient dest buffer in BZIP decompress() routine!\n";
  const std::string bzipIntegrity = "decompressBZIP(): Data integrity error in BZIP decompress() routine!\n";
  const std::string wavIntegrity = "decompressWAVE(): Data integrity error in WAVPACK decompress() routine!\n";
  // A declared size that is too long has no message of its own. ZLIB calls the data invalid, BZIP
  // reports an unexpected end, and WAVPACK gives its integrity error, as it does for the other
  // stream and size damage.
  struct {
    int32_t code;
    EntryDamage damage;
    bool decoded;  // the stream decodes to the declared size (only the CRC can fail)
    std::string printed;
  } cases[] = {
      {PKR_ZLIB, EntryDamage::None, true, ""},
      {PKR_ZLIB, EntryDamage::StreamBytes, false, zlibInvalid},
      {PKR_ZLIB, EntryDamage::StreamCut, false, zlibInvalid},
      {PKR_ZLIB, EntryDamage::SizeShort, false, zlibSmall},
      {PKR_ZLIB, EntryDamage::SizeLong, false, zlibInvalid},
      {PKR_ZLIB, EntryDamage::Crc, true, ""},
      {PKR_BZIP2, EntryDamage::None, true, ""},
      {PKR_BZIP2, EntryDamage::StreamBytes, false, bzipIntegrity},
      {PKR_BZIP2, EntryDamage::StreamCut, false, bzipEnds},
      {PKR_BZIP2, EntryDamage::SizeShort, false, bzipSmall},
      {PKR_BZIP2, EntryDamage::SizeLong, false, bzipEnds},
      {PKR_BZIP2, EntryDamage::Crc, true, ""},
      {PKR_WAVPACK, EntryDamage::None, true, ""},
      {PKR_WAVPACK, EntryDamage::StreamBytes, false, wavIntegrity},
      {PKR_WAVPACK, EntryDamage::StreamCut, false, wavIntegrity},
      {PKR_WAVPACK, EntryDamage::SizeShort, false, wavIntegrity},
      {PKR_WAVPACK, EntryDamage::SizeLong, false, wavIntegrity},
      {PKR_WAVPACK, EntryDamage::Crc, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " damage " + std::to_string(int(c.damage)));
    // The WAVPACK entries are built from a WAV image because that codec packs audio; the others
    // share the text.
    const std::vector<uint8_t> entry = toollib::decoderEntry(c.code, c.code == PKR_WAVPACK ? wave : text, c.damage);
    ASSERT_GT(entry.size(), 8u);
    const Outcome o = replay(c.code, entry);
    EXPECT_EQ(o.decoded, c.decoded);
    EXPECT_EQ(o.printed, c.printed);
    // Only the intact entry may pass: stream and size damage give no buffer to check, and Crc
    // damage gives a full buffer that does not match the recorded value.
    EXPECT_EQ(o.crcOk, c.damage == EntryDamage::None);
    if (c.damage == EntryDamage::Crc) {
      // A search limited to position 0 asks whether the error starts with this text; what follows
      // it is not compared.
      EXPECT_EQ(pkrtest::lastError().rfind("fileCRCCheck: Bad CRC. ", 0), 0u);
    }
  }
}

// The content is 4,198,400 bytes, 4,096 above the 4 MB mark of 4,194,304. Each kind of damage has
// to give the same outcome and message as in the small ZLIB entries, so callers cannot tell which
// path decoded an entry.
TEST(PkrDecoders, LargeZlibEntriesKeepTheirChecksOnTheSecondThread) {
  // From 4 MB the zlib entry is inflated in steps with its CRC taken beside the decode.
  const std::vector<uint8_t> big = toollib::textBytes((4u << 20) + 4096, 2);
  const std::string invalid = "decompressZLIB(): ZLIB uncompress() routine says data is invalid!\n";
  struct {
    EntryDamage damage;
    bool decoded;
    std::string printed;
  } cases[] = {
      {EntryDamage::None, true, ""},
      {EntryDamage::StreamBytes, false, invalid},
      {EntryDamage::StreamCut, false, invalid},
      {EntryDamage::SizeShort, false, "decompressZLIB(): Decompressed data buffer is too small!\n"},
      {EntryDamage::SizeLong, false, invalid},
      {EntryDamage::Crc, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.damage));
    // The entry is built inside the call, so just one large damaged copy is alive at a time beside
    // the source text.
    const Outcome o = replay(PKR_ZLIB, toollib::decoderEntry(PKR_ZLIB, big, c.damage));
    EXPECT_EQ(o.decoded, c.decoded);
    EXPECT_EQ(o.printed, c.printed);
    EXPECT_EQ(o.crcOk, c.damage == EntryDamage::None);
  }
}

}  // namespace
