// The WAV reader over RIFF data, and the loaders' use of the file layer and the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pending.h"
#include "core/platform/vyx/pcservices.h"
#include "core/platform/vyx/riff.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "riffwriter.h"

using toollib::pcmWav;
using toollib::riffImage;
using toollib::RiffChunkSpec;
using toollib::wavFormatBlock;

namespace {

// Checks the WAV reader, the RIFF chunk lookups and the release of the cursor texture. The reader
// tests build a whole file in memory with pcmWav or riffImage and hand it to Read, whose
// constructor runs pc_read_wav_memory; they then look at the samples, the size and the format
// block it left. Sample bytes come from a ramp that steps by 7, so a shifted copy shows up as a
// mismatch. Sample data comes back in whole groups of four bytes, which is why odd lengths are
// compared through padded.
std::vector<uint8_t> ramp(size_t n, uint8_t start = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(start + i * 7);
  return v;
}

// Owns the buffer the reader returns and frees it on destruction, so a Read must not be copied.
struct Read {
  uint8_t* samples = nullptr;
  // Starts non-zero, so the 0 expected for a refused file has to be written by the reader.
  uint32_t size = 0xDEAD;
  WAVEFORMATEX format{};
  explicit Read(const std::vector<uint8_t>& file) {
    // With 0xCC in the block, a field the reader leaves alone reads as 0xCCCC instead of a
    // believable 0. The cbSize check for 16-byte format blocks depends on this.
    std::memset(&format, 0xCC, sizeof format);
    samples = pc_read_wav_memory(file.data(), file.size(), &format, &size);
  }
  ~Read() { std::free(samples); }
  // A refused file gives an empty vector, so comparing with non-empty samples also catches a null
  // buffer.
  std::vector<uint8_t> bytes() const { return samples ? std::vector<uint8_t>(samples, samples + size) : std::vector<uint8_t>(); }
};

// Rounds up to a multiple of four with zeros: 37 bytes become 40, while 64 stay 64.
std::vector<uint8_t> padded(std::vector<uint8_t> v) {
  while (v.size() % 4) v.push_back(0);
  return v;
}

TEST(WavReader, PcmFormatsReadBackTheirSamples) {
  struct {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    size_t bytes;
  } cases[] = {{1, 11025, 8, 37}, {1, 22050, 16, 64}, {2, 44100, 16, 400}, {2, 48000, 24, 30}, {1, 8000, 8, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.bits << " bits " << c.bytes << " bytes");
    std::vector<uint8_t> samples = ramp(c.bytes);
    Read r(pcmWav(c.channels, c.rate, c.bits, samples));
    ASSERT_NE(r.samples, nullptr);
    // The rounding ignores the sample block size: 30 bytes of 24-bit stereo are five 6-byte
    // blocks, yet 32 bytes come back.
    EXPECT_EQ(r.bytes(), padded(samples));
    EXPECT_EQ(r.format.wFormatTag, 1);
    EXPECT_EQ(r.format.nChannels, c.channels);
    EXPECT_EQ(r.format.nSamplesPerSec, c.rate);
    EXPECT_EQ(r.format.nBlockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(r.format.nAvgBytesPerSec, c.rate * c.channels * c.bits / 8);
    EXPECT_EQ(r.format.wBitsPerSample, c.bits);
    EXPECT_EQ(r.format.cbSize, 0) << "a 16-byte block has no extra size";
  }
}

TEST(WavReader, TenDataBytesGiveTwelveWithZerosAtTheEnd) {
  Read r(pcmWav(1, 22050, 8, ramp(10)));
  ASSERT_NE(r.samples, nullptr);
  EXPECT_EQ(r.size, 12u);
  // The last real byte, 1 + 9 * 7 = 64, must survive next to the padding.
  EXPECT_EQ(r.samples[9], ramp(10)[9]);
  EXPECT_EQ(r.samples[10], 0);
  EXPECT_EQ(r.samples[11], 0);
}

TEST(WavReader, LayoutsItAccepts) {
  // Twenty bytes is already a multiple of four, so the results compare with s directly.
  std::vector<uint8_t> s = ramp(20);
  struct {
    const char* name;
    std::vector<uint8_t> file;
    // The extra size as the file states it. In the 22-byte case it is 4, although WAVEFORMATEX has
    // no field for those four bytes.
    uint16_t cbSize;
  } cases[] = {
      {"18-byte format block", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 16, true, 0)}, {"data", s}}), 0},
      {"22-byte format block", riffImage("WAVE", {{"fmt ", [] { auto b = wavFormatBlock(1, 1, 22050, 16, true, 4);
                                                              b.insert(b.end(), {9, 9, 9, 9});
                                                              return b; }()},
                                                  {"data", s}}),
       4},
      {"odd chunk with its pad byte first", riffImage("WAVE", {{"LIST", ramp(3)}, {"fmt ", wavFormatBlock(1, 1, 22050, 16)}, {"data", s}}), 0},
      {"data before fmt", riffImage("WAVE", {{"data", s}, {"fmt ", wavFormatBlock(1, 1, 22050, 16)}}), 0},
      {"RIFF size beyond the file", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 16)}, {"data", s}}, 1000000), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read r(c.file);
    ASSERT_NE(r.samples, nullptr);
    EXPECT_EQ(r.bytes(), s);
    EXPECT_EQ(r.format.cbSize, c.cbSize);
  }
  // A chunk before the RIFF chunk at the top level.
  std::vector<uint8_t> file = {'J', 'U', 'N', 'K', 2, 0, 0, 0, 0, 0};
  std::vector<uint8_t> wav = pcmWav(1, 22050, 8, s);
  // The leading chunk takes 8 header bytes and 2 data bytes, so the RIFF chunk starts at offset
  // 10, off any 4-byte boundary.
  file.insert(file.end(), wav.begin(), wav.end());
  Read r(file);
  EXPECT_EQ(r.bytes(), s);
}

TEST(WavReader, DataLongerThanTheFileKeepsWhatIsThere) {
  std::vector<uint8_t> s = ramp(9);
  // The third value replaces the declared size: the header claims 100000 bytes where 9 were given.
  // The reader shortens the chunk instead of refusing the file.
  Read r(riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 8)}, {"data", s, 100000}}));
  ASSERT_NE(r.samples, nullptr);
  EXPECT_EQ(r.size, 12u);
  EXPECT_EQ(r.bytes(), padded(s));
}

TEST(WavReader, RefusedFiles) {
  std::vector<uint8_t> s = ramp(8);
  std::vector<uint8_t> notRiff = pcmWav(1, 22050, 8, s);
  // Only the id changes, to RIFX, so nothing else in the file can cause the refusal.
  notRiff[3] = 'X';
  std::vector<uint8_t> short14 = wavFormatBlock(1, 1, 22050, 8);
  // Cuts the block just before the bits-per-sample field, which sits at bytes 14 and 15.
  short14.resize(14);
  struct {
    const char* name;
    std::vector<uint8_t> file;
    int32_t tag;  // the tag read into the format block, or -1 when none is read
  } cases[] = {
      {"empty", {}, -1},
      {"not RIFF", notRiff, -1},
      {"another form", riffImage("AVI ", {{"fmt ", wavFormatBlock(1, 1, 22050, 8)}, {"data", s}}), -1},
      {"no fmt", riffImage("WAVE", {{"data", s}}), -1},
      {"14-byte fmt", riffImage("WAVE", {{"fmt ", short14}, {"data", s}}), -1},
      {"ADPCM tag", riffImage("WAVE", {{"fmt ", wavFormatBlock(2, 1, 22050, 4, true, 32)}, {"data", s}}), 2},
      {"extensible tag", riffImage("WAVE", {{"fmt ", wavFormatBlock(0xFFFE, 2, 44100, 16, true, 22)}, {"data", s}}), 0xFFFE},
      {"no data", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 8)}}), 1},
      {"empty data", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 8)}, {"data", {}}}), 1},
      {"fmt claims the rest", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 8), 5000}, {"data", s}}), 1},
      {"RIFF size too small", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 8)}, {"data", s}}, 4), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read r(c.file);
    EXPECT_EQ(r.samples, nullptr);
    EXPECT_EQ(r.size, 0u);
    // A file refused after its format was read still leaves that format filled in: with no data
    // chunk the tag is 1. Success therefore shows in the returned pointer, not in the format
    // block.
    if (c.tag >= 0) {
      EXPECT_EQ(r.format.wFormatTag, c.tag);
    }
  }
}

TEST(WavReader, EveryCutOfAFileIsSafe) {
  std::vector<uint8_t> file = riffImage("WAVE", {{"LIST", ramp(5)}, {"fmt ", wavFormatBlock(1, 2, 22050, 16, true)}, {"data", ramp(33)}});
  for (size_t n = 0; n <= file.size(); ++n) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));  // its own allocation, so ASan sees overreads
    Read r(cut);
    // Either outcome is allowed, since a cut inside the data can still give samples. What must
    // hold is that pointer and size agree.
    if (r.samples) {
      EXPECT_EQ(r.size % 4, 0u);
      EXPECT_GT(r.size, 0u);
    } else {
      EXPECT_EQ(r.size, 0u);
    }
  }
}

TEST(RiffWalker, ChunksAndTheirCutSizes) {
  std::vector<uint8_t> file = riffImage("WAVE", {{"aaaa", ramp(3)}, {"bbbb", ramp(4)}, {"cccc", ramp(2), 50}});
  le::View v(file);
  riff::Chunk form, c;
  ASSERT_TRUE(riff::find_form(v, riff::fourcc("WAVE"), &form));
  EXPECT_EQ(form.offset, 12u);
  // Offsets from find_chunk count from the start of this view, not of the file: bbbb's data is at
  // 20 here and at 32 in the file.
  le::View body = v.sub(form.offset, form.size);
  ASSERT_TRUE(riff::find_chunk(body, riff::fourcc("bbbb"), &c));
  EXPECT_EQ(c.offset, 8u + 3 + 1 + 8) << "after the odd chunk's pad byte";
  EXPECT_EQ(c.size, 4u);
  EXPECT_FALSE(c.cut());
  ASSERT_TRUE(riff::find_chunk(body, riff::fourcc("cccc"), &c));
  // The declared size keeps the header's claim, while size is limited to the bytes present and is
  // the one to read by.
  EXPECT_EQ(c.declared, 50u);
  EXPECT_EQ(c.size, 2u);
  EXPECT_TRUE(c.cut());
  EXPECT_FALSE(riff::find_chunk(body, riff::fourcc("dddd"), &c));
  EXPECT_FALSE(riff::find_form(v, riff::fourcc("AVI "), &form));
}

TEST(SmallServices, CursorTextureIsReleasedOnce) {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 48;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  t->AddRef();  // the test's own reference
  // The global now stands for the reference CreateTexture gave. The test's extra one keeps the
  // texture alive, so its count can still be read after the release.
  gCursorTexture = t;
  pc_release_cursor_texture();
  // The second call must find the global already null; releasing again would take the test's own
  // reference.
  pc_release_cursor_texture();
  EXPECT_EQ(gCursorTexture, nullptr);
  EXPECT_EQ(t->ref_count(), 1u) << "released once";
  t->Release();
  dev->Release();
  d3d->Release();
}

}  // namespace
