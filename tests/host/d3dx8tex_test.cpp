// Textures from image files: decoding, the alpha rule, row order and the mip chain; JPEG files
// of two encoders, and damaged or hostile ones refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/le.h"
#include "core/pending.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "host/d3dx8tex.h"
#include "imagewriter.h"

namespace {

// Pixels are packed as alpha, red, green, blue from the top byte down, three to a row with the top
// row first. The mixed alpha values show whether a decoder keeps that byte.
const std::vector<uint32_t> kPixels = {0x80FF0000, 0xFF00FF00, 0x400000FF,   // red, green, blue
                                       0xFFFFFFFF, 0x00000000, 0xFF102030};  // white, clear, grey-blue

// All the files hold the same picture, so the two TGA row orders must decode to the same top-down
// pixels.
TEST(TextureFromFile, DecodesTgaAndBmpFiles) {
  struct {
    const char* name;
    std::vector<uint8_t> file;
    bool alpha;
  } cases[] = {
      {"32-bit TGA bottom up", toollib::tgaImage(3, 2, kPixels, true), true},
      {"32-bit TGA top down", toollib::tgaImage(3, 2, kPixels, true, true), true},
      {"24-bit TGA", toollib::tgaImage(3, 2, kPixels, false), false},
      {"24-bit BMP", toollib::bmpImage(3, 2, kPixels), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    ASSERT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), kD3DXOk);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.alpha, c.alpha);
    ASSERT_EQ(image.levels.size(), 2u) << "3x2, then 1x1";
    ASSERT_EQ(image.levels[0].size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      // Files without alpha must decode as opaque, whatever alpha the source pixels had.
      uint32_t want = c.alpha ? kPixels[i] : (kPixels[i] | 0xFF000000u);
      EXPECT_EQ(image.levels[0][i], want) << "pixel " << i;
    }
    ASSERT_EQ(image.levels[1].size(), 1u);
  }
}

TEST(TextureFromFile, MipLevelsAverageTheLevelAbove) {
  // 4x2: the left 2x2 block red and blue halves, the right block all grey.
  std::vector<uint32_t> px = {0xFFFF0000, 0xFF0000FF, 0xFF808080, 0xFF808080,
                              0xFFFF0000, 0xFF0000FF, 0xFF808080, 0xFF808080};
  std::vector<uint8_t> file = toollib::tgaImage(4, 2, px, true);
  D3DXImage image;
  ASSERT_EQ(d3dx_decode_image(file.data(), uint32_t(file.size()), &image), kD3DXOk);
  ASSERT_EQ(image.levels.size(), 3u);  // 4x2, 2x1, 1x1
  ASSERT_EQ(image.levels[1].size(), 2u);
  // Half of 0xFF is 127.5 and is rounded up to 0x80.
  EXPECT_EQ(image.levels[1][0], 0xFF800080u);
  EXPECT_EQ(image.levels[1][1], 0xFF808080u);
  ASSERT_EQ(image.levels[2].size(), 1u);
  // Green is the mean of 0x00 and 0x80, which is 0x40; red and blue are 0x80 on both sides. The
  // level above is one row high, so two pixels are averaged here instead of four.
  EXPECT_EQ(image.levels[2][0], 0xFF804080u);  // the mean of the two above it
}

TEST(TextureFromFile, RefusesWhatIsNoImage) {
  std::vector<uint8_t> tga = toollib::tgaImage(3, 2, kPixels, true);
  // Twelve bytes end inside the 18-byte TGA header, before the width.
  std::vector<uint8_t> cut(tga.begin(), tga.begin() + 12);
  std::vector<uint8_t> huge = toollib::tgaImage(1, 1, {0xFFFFFFFF}, true);
  // The width is stored low byte first, so 0x88 and 0x13 make 0x1388, which is 5000.
  huge[12] = 0x88;  // width 5000
  huge[13] = 0x13;
  std::vector<uint8_t> dds = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
  dds.resize(128, 0);
  struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"empty", {}}, {"text", {'h', 'e', 'l', 'l', 'o'}}, {"cut header", cut}, {"too wide", huge}, {"DDS", dds}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    // A value that no file here has, so any write to the image before the refusal would show. The
    // later tests use it the same way.
    image.width = 99;
    EXPECT_LT(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), 0);
    EXPECT_EQ(image.width, 99u) << "untouched on failure";
  }
}

// A run-length TGA (type 10, 32-bit) of width x height pixels, all in packets of up to 128 copies
// of one pixel; `packets` of them written (all that the pixels take when 0).
std::vector<uint8_t> rleTga(uint32_t width, uint32_t height, size_t packets = 0) {
  // Takes a valid header from the writer and drops the pixel data, then changes the fields that
  // differ.
  std::vector<uint8_t> f = toollib::tgaImage(1, 1, {0xFF000000u}, true);
  f.resize(18);
  f[2] = 10;
  le::put16(&f[12], uint16_t(width));
  le::put16(&f[14], uint16_t(height));
  // Computed in 64 bits, so large sides cannot overflow the product.
  const uint64_t pixels = uint64_t(width) * height;
  // Rounds up, so a last partial run gets its own packet: 8 x 4 is 32 pixels, and (32 + 127) / 128
  // is 1.
  if (packets == 0) packets = size_t((pixels + 127) / 128);
  // A packet count passed in must not exceed what the pixels need: with nothing left the run would
  // be 0, and run - 1 would wrap around.
  for (uint64_t left = pixels; packets > 0; --packets) {
    const uint32_t run = uint32_t(left < 128 ? left : 128);
    left -= run;
    // The top bit marks a repeated pixel, and the lower seven bits hold the run less one: 128
    // copies give 0xFF, 32 give 0x9F.
    f.push_back(uint8_t(0x80 | (run - 1)));
    // The pixel is stored blue, green, red, alpha, which reads back as 0xFF302010.
    for (uint8_t b : {0x10, 0x20, 0x30, 0xFF}) f.push_back(b);
  }
  return f;
}

// What the header promises is compared with the bytes at hand. Each damaged file differs from a
// good one in a single field or in its length, and cases that must still decode mark where the
// limits lie.
TEST(TextureFromFile, HeadersThatPromiseMoreThanTheFileHoldsAreRefusedBeforeDecoding) {
  // 18 bytes declaring a 4096 x 4096 uncompressed 32-bit image: 64 MB of pixels not there.
  std::vector<uint8_t> bigTga = toollib::tgaImage(1, 1, {0xFFFFFFFF}, true);
  bigTga.resize(18);
  le::put16(&bigTga[12], 4096);
  le::put16(&bigTga[14], 4096);
  const std::vector<uint8_t> tga = toollib::tgaImage(3, 2, kPixels, true);
  const std::vector<uint8_t> bmp = toollib::bmpImage(3, 2, kPixels);
  std::vector<uint8_t> tallBmp = bmp;
  // The BMP height field is at offset 22; the rows it announces are not in the file.
  le::put32(&tallBmp[22], 4000);
  std::vector<uint8_t> farBmp = bmp;
  // The field at offset 10 says where the pixels begin.
  le::put32(&farBmp[10], uint32_t(bmp.size()) + 1);  // pixels said to start past the end
  std::vector<uint8_t> idTga = tga;
  idTga[0] = 200;  // an image id longer than what follows the header
  // A BMP row of three pixels takes 9 bytes and is padded to 12. Cutting 3 bytes removes just the
  // padding of the last row in the file and still decodes; cutting 4 takes a pixel byte too. The
  // pixel limit lies at 2048 x 2048 = 4194304, which passes, while 4096 x 1025 = 4198400 does not.
  // The 4096 x 4096 file in one packet is over that limit as well, yet it must be reported as
  // short data.
  struct {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result;
  } cases[] = {
      {"TGA of 18 bytes declaring 4096 x 4096", bigTga, kD3DXErrShortData},
      {"TGA one byte short", std::vector<uint8_t>(tga.begin(), tga.end() - 1), kD3DXErrShortData},
      {"TGA whose id swallows the pixels", idTga, kD3DXErrShortData},
      {"BMP short of its last pixel byte", std::vector<uint8_t>(bmp.begin(), bmp.end() - 4), kD3DXErrShortData},
      {"BMP 4000 rows tall", tallBmp, kD3DXErrShortData},
      {"BMP pixels past its end", farBmp, kD3DXErrShortData},
      {"BMP without the last row's padding", std::vector<uint8_t>(bmp.begin(), bmp.end() - 3), kD3DXOk},
      {"run-length TGA 4096 x 4096 in one packet", rleTga(4096, 4096, 1), kD3DXErrShortData},
      {"run-length TGA of 4096 x 1025 pixels", rleTga(4096, 1025), kD3DXErrTooManyPixels},
      {"run-length TGA of the most pixels", rleTga(2048, 2048), kD3DXOk},
      {"run-length TGA of 8 x 4", rleTga(8, 4), kD3DXOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    image.width = 99;
    // The second decode belongs to the failure message and runs just when the comparison fails.
    EXPECT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), c.result)
        << d3dx_error_text(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image));
    if (c.result != kD3DXOk) {
      EXPECT_EQ(image.width, 99u) << "untouched on failure";
    }
  }
  EXPECT_STREQ(d3dx_error_text(kD3DXErrShortData), "the image's header declares more pixels than its data holds");
  // The decoded run-length image holds its packets' pixel.
  const std::vector<uint8_t> small = rleTga(8, 4);
  D3DXImage image;
  ASSERT_EQ(d3dx_decode_image(small.data(), uint32_t(small.size()), &image), kD3DXOk);
  // Index 31 is the last of the 32 pixels, so the run has reached the end of the image.
  EXPECT_EQ(image.levels[0][31], 0xFF302010u);
}

// A trace device, enough to make textures on.
struct TraceDevice {
  // Both pointers stay null if creation fails. The tests check dev before they use it, and the
  // destructor releases what exists.
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  TraceDevice() {
    // The device kind is chosen before the interface and the device are created.
    d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 48;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev);
  }
  ~TraceDevice() {
    // The device goes first, then the interface that created it.
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
};

// Reads one pixel of a 32-bit format through a read-only lock; the 4 * x below assumes four bytes
// per pixel.
uint32_t texel(IDirect3DTexture8* t, UINT level, UINT x, UINT y) {
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Rows are stepped by Pitch, which may be larger than the width times four.
  const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + 4 * x;
  // Built byte by byte, so the value does not depend on the byte order of the host.
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  t->UnlockRect(level);
  return v;
}

// Goes one step further than the decoding tests: the decoded levels must arrive in a managed
// texture whose format follows the alpha rule.
TEST(TextureFromFile, TexturesHoldEveryLevelInTheirFormat) {
  TraceDevice d;
  ASSERT_NE(d.dev, nullptr);
  struct {
    std::vector<uint8_t> file;
    D3DFORMAT format;
    // OR-ed into the expected pixels: the BMP has no alpha, so the top byte of each texel is 0xFF
    // even though its format ignores it.
    uint32_t alphaOr;
  } cases[] = {{toollib::tgaImage(3, 2, kPixels, true), D3DFMT_A8R8G8B8, 0},
               {toollib::bmpImage(3, 2, kPixels), D3DFMT_X8R8G8B8, 0xFF000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(d.dev, c.file.data(), uint32_t(c.file.size()), &t), D3D_OK);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLevelCount(), 2u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(t->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, c.format);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 2u);
    for (UINT i = 0; i < 6; ++i) EXPECT_EQ(texel(t, 0, i % 3, i / 3), kPixels[i] | c.alphaOr) << i;
    D3DXImage image;
    ASSERT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), kD3DXOk);
    // The small level is compared with the decoder's own output, since the averages are checked by
    // value in another test.
    EXPECT_EQ(texel(t, 1, 0, 0), image.levels[1][0]);
    t->Release();
  }
}

TEST(TextureFromFile, FailuresLeaveTheSlotAlone) {
  std::vector<uint8_t> tga = toollib::tgaImage(3, 2, kPixels, true);
  // Its address serves as a recognisable non-null pointer. It must still be in the output slot at
  // the end and is not dereferenced here.
  int marker = 0;
  IDirect3DTexture8* out = reinterpret_cast<IDirect3DTexture8*>(&marker);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, tga.data(), uint32_t(tga.size()), &out), D3DERR_INVALIDCALL);
  // The device is null here too, but the bad data is what gets reported: the file is decoded
  // before the device is looked at.
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, tga.data(), 5, &out), kD3DXErrInvalidData);
  TraceDevice d;
  ASSERT_NE(d.dev, nullptr);
  // Makes texture creation fail after a successful decode, the latest point at which the slot
  // could be touched by mistake.
  d3d8host::fail_call("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(d.dev, tga.data(), uint32_t(tga.size()), &out), D3DERR_OUTOFVIDEOMEMORY);
  // The injected fault would otherwise stay in force for the tests that run after this one.
  d3d8host::clear_faults();
  EXPECT_EQ(out, reinterpret_cast<IDirect3DTexture8*>(&marker));
}

// A picture with smooth ramps, hard edges and every colour channel busy.
std::vector<uint32_t> testPicture(uint32_t w, uint32_t h) {
  // Red rises from left to right and green from top to bottom, each from 0 to 255, while blue
  // jumps between 0x20 and 0xE0 in cells of 4 x 4 pixels. Width and height must be at least 2,
  // because the ramps divide by the size less one.
  std::vector<uint32_t> px(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      px[size_t(y) * w + x] = 0xFF000000u | (x * 255 / (w - 1)) << 16 | (y * 255 / (h - 1)) << 8 |
                              ((x / 4 + y / 4) % 2 ? 0xE0u : 0x20u);
  return px;
}

// The largest difference of one channel between two pictures.
int largestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int most = 0;
  // The shifts run 0, 8, 16 and 24, so alpha is compared along with the colours.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int s = 0; s < 32; s += 8) most = std::max(most, std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF)));
  return most;
}

// The plain mean of the three channels; the added 1 rounds to the nearest value, so a sum of 5
// gives 2 and a sum of 4 gives 1.
uint32_t greyOf(uint32_t p) {
  const uint32_t g = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) + 1) / 3;
  return 0xFF000000u | g << 16 | g << 8 | g;
}

// Debian's encoder (cjpeg, installed by scripts/setup.sh) run on a PPM of the pixels.
std::vector<uint8_t> cjpeg(uint32_t w, uint32_t h, const std::vector<uint32_t>& px, const std::string& options) {
  const char* base = std::getenv("RAVVIK_TEST_TMP");
  // The process id in the directory name keeps test processes that run at the same time from
  // overwriting each other's files.
  const std::filesystem::path dir =
      std::filesystem::path(base ? base : "/tmp") / ("d3dx8tex_jpeg." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "in.ppm").string(), out = (dir / "out.jpg").string();
  {
    // The stream lives in a scope of its own, so the file is flushed and closed before cjpeg opens
    // it.
    std::ofstream f(in, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    // PPM has three bytes per pixel in the order red, green, blue; alpha is dropped.
    for (uint32_t p : px) f << char(p >> 16) << char(p >> 8) << char(p);
  }
  const std::string cmd = "cjpeg " + options + " -outfile " + out + " " + in;
  // The return value is a wait status, not an exit code, so it has to be taken apart with the
  // macros below.
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << ": cjpeg comes with libjpeg-turbo-progs";
  std::ifstream f(out, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Without an output file the vector comes out empty, which the caller asserts
  // against.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return bytes;
}

// JPEG loses detail, so each file has its own largest permitted difference per channel: 3 for
// colour at fine quantisation, 1 for grey, which needs no colour conversion, and 24 for the
// deliberately coarse steps. The cjpeg files are written with -sample 1x1, which keeps colour at
// full resolution; otherwise the hard blue edges would be smeared far beyond those limits.
TEST(TextureFromFile, JpegFilesOfBothEncodersDecodeToTheirPixels) {
  const uint32_t w = 21, h = 13;  // not whole blocks either way
  const std::vector<uint32_t> px = testPicture(w, h);
  std::vector<uint32_t> grey(px.size());
  for (size_t i = 0; i < px.size(); ++i) grey[i] = greyOf(px[i]);
  struct {
    const char* name;
    std::vector<uint8_t> file;
    // A reference, so px and grey must outlive the table.
    const std::vector<uint32_t>& want;
    int tolerance;
  } cases[] = {
      {"our writer, colour", toollib::jpegImage(w, h, px), px, 3},
      {"our writer, grey", toollib::jpegImage(w, h, px, true), grey, 1},
      {"our writer, coarse steps", toollib::jpegImage(w, h, px, false, 8), px, 24},
      {"cjpeg baseline", cjpeg(w, h, px, "-quality 100 -sample 1x1"), px, 3},
      {"cjpeg progressive", cjpeg(w, h, px, "-quality 100 -sample 1x1 -progressive"), px, 3},
      {"cjpeg optimised tables, restart markers", cjpeg(w, h, px, "-quality 100 -sample 1x1 -optimize -restart 1"), px, 3},
      {"cjpeg grey", cjpeg(w, h, grey, "-quality 100 -grayscale"), grey, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    D3DXImage image;
    ASSERT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), kD3DXOk);
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_FALSE(image.alpha);
    // Each side is halved and rounded down but not below 1: 13 goes to 6, 3, 1 and stays 1.
    ASSERT_EQ(image.levels.size(), 5u) << "21x13, 10x6, 5x3, 2x1, 1x1";
    EXPECT_LE(largestDifference(image.levels[0], c.want), c.tolerance);
    EXPECT_EQ(image.levels[0][0] >> 24, 0xFFu);
  }
}

// The marker segments of a JPEG file up to its scan: the offset just past each.
std::vector<size_t> segmentEnds(const std::vector<uint8_t>& f) {
  // The first entry lies past the two-byte start marker, which has no length field. Entry i is
  // therefore also where the next segment starts, and the tests use it that way.
  std::vector<size_t> ends = {2};
  for (size_t at = 2; at + 4 <= f.size() && f[at] == 0xFF;) {
    const uint8_t marker = f[at + 1];
    // The length is stored high byte first and counts its own two bytes but not the two of the
    // marker, hence the added 2.
    at += 2 + (size_t(f[at + 2]) << 8 | f[at + 3]);
    ends.push_back(at);
    // After the start-of-scan segment comes entropy-coded data, which has no segment lengths to
    // follow.
    if (marker == 0xDA) break;
  }
  return ends;
}

// The file without the marker segments of the given kinds.
std::vector<uint8_t> withoutSegments(const std::vector<uint8_t>& f, std::initializer_list<uint8_t> markers) {
  // The start marker is kept in any case; the walk begins behind it.
  std::vector<uint8_t> out(f.begin(), f.begin() + 2);
  size_t at = 2;
  for (; at + 4 <= f.size() && f[at] == 0xFF;) {
    const uint8_t marker = f[at + 1];
    const size_t end = at + 2 + (size_t(f[at + 2]) << 8 | f[at + 3]);
    if (std::find(markers.begin(), markers.end(), marker) == markers.end()) out.insert(out.end(), f.begin() + at, f.begin() + end);
    at = end;
    if (marker == 0xDA) break;
  }
  // The scan data and the end marker are copied even when the start-of-scan segment itself was
  // among those removed.
  out.insert(out.end(), f.begin() + at, f.end());
  return out;
}

std::vector<uint8_t> fromHex(const char* hex) {
  std::vector<uint8_t> out;
  // Takes two digits at a time and stops at the terminator; a single digit left over is ignored.
  for (const char* p = hex; p[0] && p[1]; p += 2) out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

// Runs the same bytes through the decoder and through texture creation: both must give the same
// error, and neither may touch its output.
TEST(TextureFromFile, HostileJpegIsRefusedAndNoTextureIsMade) {
  // Fill bytes, then a Huffman table whose code counts add up to more than a table holds.
  const std::vector<uint8_t> file =
      fromHex("ffd8ffffffffffffffffffffffc4ff0100000001000000000001737500027d90737373737373ffffffff90");
  ASSERT_EQ(file.size(), 43u);
  D3DXImage image;
  image.width = 99;
  EXPECT_EQ(d3dx_decode_image(file.data(), uint32_t(file.size()), &image), kD3DXErrDamaged);
  EXPECT_EQ(image.width, 99u);
  EXPECT_TRUE(image.levels.empty());
  EXPECT_STREQ(d3dx_error_text(kD3DXErrDamaged), "the image file's data is damaged");
  TraceDevice d;
  ASSERT_NE(d.dev, nullptr);
  int marker = 0;
  IDirect3DTexture8* out = reinterpret_cast<IDirect3DTexture8*>(&marker);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(d.dev, file.data(), uint32_t(file.size()), &out), kD3DXErrDamaged);
  EXPECT_EQ(out, reinterpret_cast<IDirect3DTexture8*>(&marker));
}

// Each case makes one change to a file that is known to decode, then checks for the exact error,
// so that damage, an oversized side and too many pixels stay distinct.
TEST(TextureFromFile, DamagedJpegFilesAreRefused) {
  const std::vector<uint32_t> px = testPicture(16, 16);
  const std::vector<uint8_t> good = toollib::jpegImage(16, 16, px);
  {
    D3DXImage image;
    // Establishes that the unchanged file is good, so the refusals below come from the changes
    // made to it.
    ASSERT_EQ(d3dx_decode_image(good.data(), uint32_t(good.size()), &image), kD3DXOk);
  }
  struct Case {
    std::string name;
    std::vector<uint8_t> file;
    int32_t result;
  };
  std::vector<Case> cases;
  // Cut after the start marker and after each segment (APP0, DQT, SOF0, DHT, SOS), halfway through
  // the entropy-coded data and just before the end marker.
  const std::vector<size_t> ends = segmentEnds(good);
  // The start marker and five segments. The indices used below rely on this layout: ends[2] is
  // where SOF0 begins and ends[4] where SOS begins.
  ASSERT_EQ(ends.size(), 6u);
  for (size_t end : ends) cases.push_back({"cut at " + std::to_string(end), {good.begin(), good.begin() + end}, kD3DXErrDamaged});
  // The midpoint between the end of the SOS segment and the end of the file.
  cases.push_back({"cut in the scan", {good.begin(), good.begin() + (ends.back() + good.size()) / 2}, kD3DXErrDamaged});
  cases.push_back({"no end marker", {good.begin(), good.end() - 2}, kD3DXErrDamaged});
  // A Huffman table of 300 codes, its segment as long as they are.
  std::vector<uint8_t> bigTable = withoutSegments(good, {0xDA, 0xC4});
  // What follows the scan header in the good file has the same length here, so cutting that many
  // bytes leaves just the headers.
  bigTable.resize(bigTable.size() - (good.size() - ends.back()));  // the scan data goes too
  // The segment length is 2 + 17 + 300 = 319, or 0x013F, split into the bytes 0x01 and 0x3F.
  std::vector<uint8_t> dht = {0xFF, 0xC4, uint8_t((2 + 17 + 300) >> 8), uint8_t(2 + 17 + 300), 0x10};
  // 200 codes of 8 bits and 100 of 9 bits. These lengths still fit a prefix code, as 200/256 +
  // 100/512 is below 1, so it is the total of 300 that is wrong.
  for (int i = 0; i < 16; ++i) dht.push_back(i == 7 ? 200 : i == 8 ? 100 : 0);
  // The symbols wrap to 0 after 255; there have to be 300 of them so that the segment is not
  // merely short.
  for (int i = 0; i < 300; ++i) dht.push_back(uint8_t(i));
  bigTable.insert(bigTable.end(), dht.begin(), dht.end());
  bigTable.insert(bigTable.end(), good.begin() + ends[4], good.end());  // the scan and what follows
  cases.push_back({"Huffman counts past 256", bigTable, kD3DXErrDamaged});
  // Takes out APP0, the quantisation table and the Huffman table, which leaves the frame and the
  // scan without the tables they refer to.
  cases.push_back({"scan before any table", withoutSegments(good, {0xE0, 0xDB, 0xC4}), kD3DXErrDamaged});
  // The frame's size: its height and width sit 5 and 7 bytes into the SOF0 segment.
  auto sized = [&](uint32_t w, uint32_t h) {
    std::vector<uint8_t> f = good;
    const size_t sof = ends[2];
    // Confirms that the segment about to be patched really is the SOF0 frame header.
    EXPECT_EQ(f[sof + 1], 0xC0);
    f[sof + 5] = uint8_t(h >> 8);
    f[sof + 6] = uint8_t(h);
    f[sof + 7] = uint8_t(w >> 8);
    f[sof + 8] = uint8_t(w);
    return f;
  };
  cases.push_back({"0 x 0 frame", sized(0, 0), kD3DXErrDamaged});
  cases.push_back({"16 x 0 frame", sized(16, 0), kD3DXErrDamaged});
  // A side beyond the limit is reported as invalid data, not as damage.
  cases.push_back({"5000 wide", sized(5000, 16), kD3DXErrInvalidData});
  // Each side is within its limit, but the product is above the most pixels allowed. This must be
  // noticed from the frame header, ahead of the missing scan data.
  cases.push_back({"4096 x 1025 from a few hundred bytes", sized(4096, 1025), kD3DXErrTooManyPixels});
  // The frame now needs half as many blocks again as the 16 x 16 scan holds.
  cases.push_back({"the scan's data for a larger frame", sized(16, 24), kD3DXErrDamaged});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    image.width = 99;
    EXPECT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), c.result);
    EXPECT_EQ(image.width, 99u) << "untouched on failure";
  }
}

TEST(TextureFromFile, PngFilesDecodeWithEveryRowFilter) {
  const uint32_t w = 7, h = 10;  // two rows of each of the five filters
  std::vector<uint32_t> px = testPicture(w, h);
  // Gives each of the 70 pixels its own alpha; the largest, 69 * 3 = 207, still fits in a byte.
  for (size_t i = 0; i < px.size(); ++i) px[i] = (px[i] & 0x00FFFFFFu) | uint32_t(i * 3) << 24;
  // The same pixels are written with and without an alpha channel; without one they must decode as
  // opaque. PNG is lossless, so the comparison is exact.
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha);
    const std::vector<uint8_t> file = toollib::pngImage(w, h, px, alpha);
    D3DXImage image;
    ASSERT_EQ(d3dx_decode_image(file.data(), uint32_t(file.size()), &image), kD3DXOk);
    EXPECT_EQ(image.alpha, alpha);
    ASSERT_EQ(image.levels[0].size(), px.size());
    for (size_t i = 0; i < px.size(); ++i)
      EXPECT_EQ(image.levels[0][i], alpha ? px[i] : px[i] | 0xFF000000u) << "pixel " << i;
  }
}

// The chunks of a PNG file as offsets: each chunk's start.
std::vector<size_t> pngChunks(const std::vector<uint8_t>& f) {
  std::vector<size_t> at;
  // Starts behind the 8-byte signature. A chunk takes at least 12 bytes: length, type and checksum
  // of four bytes each.
  for (size_t p = 8; p + 12 <= f.size();) {
    at.push_back(p);
    // The length is stored high byte first and counts the data alone, so the 12 bytes around it
    // are added.
    p += 12 + (size_t(f[p]) << 24 | size_t(f[p + 1]) << 16 | size_t(f[p + 2]) << 8 | f[p + 3]);
  }
  return at;
}

TEST(TextureFromFile, DamagedPngFilesAreRefused) {
  const std::vector<uint32_t> px = testPicture(9, 6);
  const std::vector<uint8_t> good = toollib::pngImage(9, 6, px, true);
  const std::vector<size_t> chunks = pngChunks(good);  // IHDR, IDAT, IEND
  ASSERT_EQ(chunks.size(), 3u);
  std::vector<uint8_t> badCrc = good;
  // The last byte before the second chunk belongs to the checksum of the first.
  badCrc[chunks[1] - 1] ^= 1;  // the header's checksum
  // Builds the file again with a data chunk of length zero between the header and the real data.
  // The format allows the data to be split over several chunks, so this one has to decode.
  std::vector<uint8_t> emptyIdat(good.begin(), good.begin() + chunks[1]);
  emptyIdat.insert(emptyIdat.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});  // its CRC last
  emptyIdat.insert(emptyIdat.end(), good.begin() + chunks[1], good.end());
  // One row of 4873 pixels: the width alone is over the limit, while the file is otherwise well
  // formed.
  const std::vector<uint8_t> wide = toollib::pngImage(4873, 1, std::vector<uint32_t>(4873, 0xFF00FF00u), false);
  struct {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result;
  } cases[] = {
      {"cut after the header", {good.begin(), good.begin() + chunks[1]}, kD3DXErrDamaged},
      {"cut in the pixel data", {good.begin(), good.begin() + (chunks[1] + chunks[2]) / 2}, kD3DXErrDamaged},
      {"no end chunk", {good.begin(), good.begin() + chunks[2]}, kD3DXErrDamaged},
      {"header checksum wrong", badCrc, kD3DXErrDamaged},
      {"wider than 4096", wide, kD3DXErrInvalidData},
      {"an empty data chunk before the real one", emptyIdat, kD3DXOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXImage image;
    image.width = 99;
    EXPECT_EQ(d3dx_decode_image(c.file.data(), uint32_t(c.file.size()), &image), c.result);
    if (c.result != kD3DXOk) {
      EXPECT_EQ(image.width, 99u) << "untouched on failure";
    } else {
      // The levels are 9x6, 4x3, 2x1 and 1x1.
      ASSERT_EQ(image.levels.size(), 4u);
      EXPECT_EQ(image.levels[0], px);
    }
  }
}

}  // namespace
