// TGA, BMP, PNG and JPEG files for tests and fuzz seeds.
#include "imagewriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "host/le.h"

namespace toollib {

// Pixels are 0xAARRGGBB, row by row from the top, and must number at least width x height, as
// nothing here checks it. Both sizes must fit the header's 16-bit fields.
std::vector<uint8_t> tgaImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool alpha,
                              bool topDown) {
  le::Writer w;
  w.u8(0);  // no image id
  w.u8(0);  // no colour map
  w.u8(2);  // uncompressed true colour
  for (int i = 0; i < 5; ++i) w.u8(0);
  w.u16(0);
  w.u16(0);
  w.u16(uint16_t(width));
  w.u16(uint16_t(height));
  w.u8(alpha ? 32 : 24);
  // The low bits give the number of alpha bits per pixel; 0x20 marks the first stored row as the
  // top one and must agree with the row order used below.
  w.u8(uint8_t((alpha ? 8 : 0) | (topDown ? 0x20 : 0)));
  for (uint32_t r = 0; r < height; ++r) {
    uint32_t y = topDown ? r : height - 1 - r;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * width + x];
      w.u8(uint8_t(p));
      w.u8(uint8_t(p >> 8));
      w.u8(uint8_t(p >> 16));
      if (alpha) w.u8(uint8_t(p >> 24));
    }
  }
  return w.bytes;
}

std::vector<uint8_t> bmpImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, stored as 16.
  uint32_t row = (width * 3 + 3) & ~3u;
  le::Writer w;
  w.raw("BM", 2);
  // Pixel data starts after the 14-byte file header and the 40-byte information header, 54 bytes
  // in all.
  w.u32(54 + row * height);
  w.u32(0);
  w.u32(54);
  w.u32(40);
  w.u32(width);
  w.u32(height);  // positive: rows bottom up
  w.u16(1);
  w.u16(24);
  w.u32(0);
  w.u32(row * height);
  w.u32(2835);
  w.u32(2835);
  w.u32(0);
  w.u32(0);
  for (uint32_t r = 0; r < height; ++r) {
    uint32_t y = height - 1 - r;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * width + x];
      w.u8(uint8_t(p));
      w.u8(uint8_t(p >> 8));
      w.u8(uint8_t(p >> 16));
    }
    for (uint32_t i = width * 3; i < row; ++i) w.u8(0);
  }
  return w.bytes;
}

namespace {

void be32(std::vector<uint8_t>* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(uint8_t(v >> s));
}

// The length counts the body alone, while the checksum covers the type and the body, so the start
// is noted after the length is written.
void pngChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& body) {
  be32(out, uint32_t(body.size()));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), body.begin(), body.end());
  be32(out, uint32_t(crc32(0, out->data() + start, uInt(out->size() - start))));
}

// Picks the neighbour nearest to a + b - c. The order of the tests matters, since the format
// settles ties as left, above, then above left.
uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

std::vector<uint8_t> pngImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool alpha) {
  const uint32_t bpp = alpha ? 4 : 3, stride = width * bpp;
  std::vector<uint8_t> raw(size_t(stride) * height), filtered;
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const uint32_t p = pixels[i];
    const uint8_t px[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
    for (uint32_t c = 0; c < bpp; ++c) raw[i * bpp + c] = px[c];
  }
  for (uint32_t y = 0; y < height; ++y) {
    // The filter changes with each row, so an image of five or more rows uses all five.
    const uint8_t filter = uint8_t(y % 5);  // none, sub, up, average, Paeth
    filtered.push_back(filter);
    const uint8_t* row = raw.data() + size_t(y) * stride;
    const uint8_t* up = y ? row - stride : nullptr;
    for (uint32_t x = 0; x < stride; ++x) {
      // Left, above and above left, taken from the unfiltered bytes one whole pixel away;
      // neighbours outside the image count as 0.
      const int a = x >= bpp ? row[x - bpp] : 0, b = up ? up[x] : 0, c = up && x >= bpp ? up[x - bpp] : 0;
      const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
      // The difference wraps modulo 256: a byte of 5 predicted as 10 is stored as 251, and the
      // reader's addition wraps back.
      filtered.push_back(uint8_t(row[x] - predicted));
    }
  }
  uLongf packedSize = compressBound(uLong(filtered.size()));
  std::vector<uint8_t> packed(packedSize);
  // packedSize goes in as the buffer's capacity and comes back as the length used, hence the
  // resize after it.
  compress(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()));
  packed.resize(packedSize);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  be32(&header, width);
  be32(&header, height);
  header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
  pngChunk(&out, "IHDR", header);
  pngChunk(&out, "IDAT", packed);
  pngChunk(&out, "IEND", {});
  return out;
}

namespace {

// Entropy-coded bits, with a zero byte stuffed after every 0xFF and the last byte filled with ones.
struct BitWriter {
  std::vector<uint8_t>* out;
  uint32_t acc = 0;
  int count = 0;
  // Writes the low n bits, highest first; n = 0 writes nothing, which a zero DC difference relies
  // on.
  void put(uint32_t bits, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc = (acc << 1) | ((bits >> i) & 1);
      if (++count == 8) flush();
    }
  }
  void flush() {
    out->push_back(uint8_t(acc));
    // Without the stuffed zero a decoder would take the 0xFF for the start of a marker.
    if (acc == 0xFF) out->push_back(0);
    acc = 0;
    count = 0;
  }
  void finish() {
    while (count) put(1, 1);
  }
};

// The number of bits of |v| and the bits a coefficient is written with.
int magnitude(int v) {
  int n = 0;
  for (int a = std::abs(v); a; a >>= 1) ++n;
  return n;
}

// The big-endian length counts its own two bytes, so a body may hold at most 65533.
void segment(std::vector<uint8_t>* out, uint8_t marker, const std::vector<uint8_t>& body) {
  out->insert(out->end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
  out->insert(out->end(), body.begin(), body.end());
}

}  // namespace

// Writes a baseline JPEG with every component at full resolution. One step divides all 64
// coefficients, so it must not be 0; larger steps lose more detail.
std::vector<uint8_t> jpegImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool grey,
                               uint8_t step) {
  const int comps = grey ? 1 : 3;
  // The AC symbols in code order: end of block, the sixteen-zero run, then every run and size.
  std::vector<uint8_t> acSymbols = {0x00, 0xF0};
  for (int run = 0; run < 16; ++run)
    for (int size = 1; size <= 10; ++size) acSymbols.push_back(uint8_t(run << 4 | size));
  uint8_t acCode[256] = {};
  // All 162 AC codes are 8 bits long, and JPEG hands out codes of equal length in sequence from 0,
  // so a symbol's code is its index in the list.
  for (size_t i = 0; i < acSymbols.size(); ++i) acCode[acSymbols[i]] = uint8_t(i);
  // The zigzag order: the diagonals of the block, walked up and down in turn.
  int zigzag[64], n = 0;
  for (int d = 0; d < 15; ++d)
    for (int i = 0; i <= d; ++i) {
      // Odd diagonals run downwards and even ones upwards, giving 0, 1, 8, 16, 9, 2 and so on;
      // cells beyond the 8 x 8 block are skipped.
      const int r = d % 2 ? i : d - i, c = d - r;
      if (r < 8 && c < 8) zigzag[n++] = r * 8 + c;
    }
  double basis[8][8];
  for (int u = 0; u < 8; ++u)
    for (int x = 0; x < 8; ++x)
      basis[u][x] = (u ? 0.5 : 0.5 / std::sqrt(2.0)) * std::cos((2 * x + 1) * u * std::numbers::pi / 16);

  std::vector<uint8_t> out = {0xFF, 0xD8};
  segment(&out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  std::vector<uint8_t> dqt = {0};
  // The table is stored in zigzag order, but with equal entries no reordering is needed.
  dqt.insert(dqt.end(), 64, step);
  segment(&out, 0xDB, dqt);
  std::vector<uint8_t> sof = {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), uint8_t(comps)};
  for (int c = 0; c < comps; ++c) sof.insert(sof.end(), {uint8_t(c + 1), 0x11, 0});
  segment(&out, 0xC0, sof);
  // After the table id come sixteen counts, one for each code length from 1 to 16 bits, so the 12
  // here stands at length 4.
  std::vector<uint8_t> dht = {0x00, 0, 0, 0, 12};  // DC table 0: twelve 4-bit codes
  dht.insert(dht.end(), 12, 0);
  for (uint8_t s = 0; s < 12; ++s) dht.push_back(s);
  dht.insert(dht.end(), {0x10, 0, 0, 0, 0, 0, 0, 0, uint8_t(acSymbols.size())});  // AC table 0: 8-bit codes
  dht.insert(dht.end(), 8, 0);
  dht.insert(dht.end(), acSymbols.begin(), acSymbols.end());
  segment(&out, 0xC4, dht);
  std::vector<uint8_t> sos = {uint8_t(comps)};
  for (int c = 0; c < comps; ++c) sos.insert(sos.end(), {uint8_t(c + 1), 0x00});
  sos.insert(sos.end(), {0, 63, 0});
  segment(&out, 0xDA, sos);

  BitWriter bits{&out};
  auto code = [&](int v) {
    const int size = magnitude(v);
    // Negative values are written as v + 2^size - 1: 5 becomes 101 and -5 becomes 010, so a
    // leading 0 tells the reader the sign.
    bits.put(uint32_t(v < 0 ? v + (1 << size) - 1 : v), size);
  };
  int previous[3] = {0, 0, 0};
  for (uint32_t by = 0; by < (height + 7) / 8; ++by)
    for (uint32_t bx = 0; bx < (width + 7) / 8; ++bx)
      for (int c = 0; c < comps; ++c) {
        double block[64];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            // Blocks that overhang the right or bottom edge repeat the last column or row.
            const uint32_t px = std::min(bx * 8 + x, width - 1), py = std::min(by * 8 + y, height - 1);
            const uint32_t p = pixels[size_t(py) * width + px];
            const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            double v = grey ? (r + g + b) / 3
                       : c == 0 ? 0.299 * r + 0.587 * g + 0.114 * b
                       : c == 1 ? -0.168736 * r - 0.331264 * g + 0.5 * b + 128
                                : 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
            block[y * 8 + x] = v - 128;
          }
        int coef[64];
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
              for (int x = 0; x < 8; ++x) sum += basis[u][x] * basis[v][y] * block[y * 8 + x];
            coef[v * 8 + u] = int(std::lround(sum / step));
          }
        // DC values are coded as differences from the same component's previous block. At step 1,
        // black to white is -1024 to 1016, a difference of 2040 in 11 bits, the largest size in
        // the DC table.
        const int dc = coef[0] - previous[c];
        previous[c] = coef[0];
        // The twelve DC codes also run from 0 in sequence, so the 4-bit code equals the size
        // itself.
        bits.put(uint32_t(magnitude(dc)), 4);
        code(dc);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
          const int v = coef[zigzag[k]];
          if (v == 0) {
            ++run;
            continue;
          }
          // A symbol holds a run of at most 15, so longer ones are split: 20 zeros before a 3 give
          // one 0xF0, then 0x42 for a run of 4 and a size of 2.
          for (; run >= 16; run -= 16) bits.put(acCode[0xF0], 8);
          bits.put(acCode[run << 4 | magnitude(v)], 8);
          code(v);
          run = 0;
        }
        // Trailing zeros collapse into one end-of-block code; a block whose last coefficient is
        // not zero needs none.
        if (run) bits.put(acCode[0x00], 8);
      }
  // The partial last byte must be out before the end marker, which has to start on a byte
  // boundary.
  bits.finish();
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace toollib
