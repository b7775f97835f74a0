// Console texture and vertex conversion. Texels are read and written byte by byte in
// little-endian order, so nothing depends on the alignment of the packed data.
#include "pc/pcresource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/le.h"
#include "core/platform/vyx/plat.h"

namespace {

// Each row gives the console code, the format it becomes, the bits per texel, whether it is stored
// as 4x4 blocks, and whether its 32-bit texels need rotating. Codes 0x3C and 0x06 become the same
// format and differ only in the rotation. The bit count is divided by 8 for the texel size of
// swizzled rows only; block rows are copied whole.
const ConsoleTexFormat kFormats[] = {
    {0x3C, TEXFMT_A8R8G8B8, 32, false, true}, {0x06, TEXFMT_A8R8G8B8, 32, false, false},
    {0x05, TEXFMT_R5G6B5, 16, false, false},  {0x02, TEXFMT_A1R5G5B5, 16, false, false},
    {0x04, TEXFMT_A4R4G4B4, 16, false, false}, {0x0C, TEXFMT_DXT1, 8, true, false},
    {0x0E, TEXFMT_DXT2, 8, true, false},       {0x0F, TEXFMT_DXT4, 8, true, false},
};

// v & (v - 1) clears the lowest set bit, so only a single-bit value leaves zero: 12 & 11 is 8, 16
// & 15 is 0. Zero would pass that test and is excluded first.
bool isPow2(uint32_t v) { return v && !(v & (v - 1)); }

// --- colour helpers ---
uint32_t expand(uint32_t v, int bits) {
  // Replicates the high bits into the low ones so that the largest value becomes 255.
  v <<= 8 - bits;
  // For 5 bits, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. One copy fills the gap only
  // for widths of 4 bits or more, and v must already fit in its width.
  return v | (v >> bits);
}
uint32_t argbFrom565(uint16_t c) {
  return 0xFF000000u | expand((c >> 11) & 31, 5) << 16 | expand((c >> 5) & 63, 6) << 8 | expand(c & 31, 5);
}
// Adding 127 before the division rounds to the nearest step: 128 gives (3968 + 127) / 255 = 16. A
// channel widened by expand returns to its old value, so unchanged 565 texels survive a decode and
// encode. Alpha is dropped.
uint16_t to565(uint32_t argb) {
  uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return uint16_t(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
}
uint32_t channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// The four colours of a block from its two end points.
void blockPalette(uint16_t c0, uint16_t c1, bool allowTransparent, uint32_t pal[4]) {
  // The end points are widened to 8 bits first, so the mixes below work on full channels; the mode
  // is still chosen from the packed 16-bit values.
  pal[0] = argbFrom565(c0);
  pal[1] = argbFrom565(c1);
  auto mix = [&](uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t d) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= ((channel(a, s) * wa + channel(b, s) * wb) / d) << s;
    return out;
  };
  // The order of the end points is the mode switch. Equal end points count as three-colour mode,
  // but only where transparency is allowed; otherwise there are always four colours. Mixing rounds
  // down: 255 and 0 give 170 and 85 in thirds, 127 in the middle.
  if (c0 > c1 || !allowTransparent) {
    pal[2] = mix(pal[0], pal[1], 2, 1, 3);
    pal[3] = mix(pal[0], pal[1], 1, 2, 3);
  } else {
    pal[2] = mix(pal[0], pal[1], 1, 1, 2);
    pal[3] = 0;  // transparent black
  }
}

void decodeColourBlock(const uint8_t* b, bool dxt1, uint32_t out[16]) {
  uint16_t c0 = le::u16(b), c1 = le::u16(b + 2);
  uint32_t pal[4];
  blockPalette(c0, c1, dxt1, pal);
  // Two bits per texel, the first texel in the lowest bits, then along each row of four.
  uint32_t idx = le::u32(b + 4);
  for (int i = 0; i < 16; ++i) out[i] = pal[(idx >> (2 * i)) & 3];
}

void alphaPalette(uint8_t a0, uint8_t a1, uint32_t pal[8]) {
  pal[0] = a0;
  pal[1] = a1;
  // A larger first value gives six steps between the ends: 255 and 0 start with 6 * 255 / 7 = 218.
  // Otherwise there are four steps, and the last two entries are fixed at 0 and 255. Equal values
  // take the second form.
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
}

uint64_t read48(const uint8_t* p) {
  uint64_t v = 0;
  // Sixteen 3-bit indices fill exactly six bytes, and reading just those keeps the following
  // colour data out. Each byte is widened before the shift because shifts reach 40.
  for (int i = 0; i < 6; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

// Encodes 16 colours as a colour block: the end points are the brightest and darkest texels,
// each texel takes the nearest of the palette. With transparent texels (DXT1 only) the
// three-colour mode is used and they take index 3.
void encodeColourBlock(const uint32_t px[16], bool dxt1, uint8_t* out) {
  bool transparent = false;
  int hi = 0, lo = 0;
  // The weights only have to rank texels, so the sum is left unscaled.
  auto lum = [](uint32_t c) { return channel(c, 16) * 2 + channel(c, 8) * 4 + channel(c, 0); };
  for (int i = 0; i < 16; ++i) {
    if (dxt1 && channel(px[i], 24) < 128) transparent = true;
    if (lum(px[i]) > lum(px[hi])) hi = i;
    if (lum(px[i]) < lum(px[lo])) lo = i;
  }
  uint16_t c0 = to565(px[hi]), c1 = to565(px[lo]);
  // The decoder reads the mode from the order of the end points, so they are swapped to suit: c0
  // <= c1 for transparency, c0 >= c1 without. This must come before the palette and the indices,
  // which depend on the order.
  if (transparent) {
    if (c0 > c1) std::swap(c0, c1);
  } else if (c0 < c1) {
    std::swap(c0, c1);
  }
  // The palette comes from the rounded end points, so distances are measured to the colours a
  // decoder will really produce.
  uint32_t pal[4];
  blockPalette(c0, c1, dxt1, pal);
  // An opaque DXT1 block of one colour has c0 == c1, which still selects three-colour mode. Index
  // 3 is transparent black there, so it is kept out of the search.
  int usable = (c0 > c1 || !dxt1) ? 4 : 3;
  uint32_t idx = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0, bestD = ~0u;
    if (transparent && channel(px[i], 24) < 128) {
      best = 3;
    } else {
      for (int k = 0; k < usable; ++k) {
        uint32_t d = 0;
        for (int s = 0; s < 24; s += 8) {
          int e = int(channel(px[i], s)) - int(channel(pal[k], s));
          d += uint32_t(e * e);
        }
        // The strict comparison keeps the lowest index on a tie, so a block of a single colour
        // gets index 0 throughout.
        if (d < bestD) bestD = d, best = uint32_t(k);
      }
    }
    idx |= best << (2 * i);
  }
  le::put16(out, c0);
  le::put16(out + 2, c1);
  le::put32(out + 4, idx);
}

// Runs fn(block bytes, texel indices of the block inside the image) for each 4x4 block.
template <class Fn>
void forBlocks(uint32_t width, uint32_t height, uint32_t blockBytes, Fn fn) {
  // Sizes round up to whole blocks: a width of 5 takes two blocks, and a 1x1 level still takes
  // one.
  uint32_t bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
  for (uint32_t by = 0; by < bh; ++by)
    for (uint32_t bx = 0; bx < bw; ++bx) {
      int texel[16];
      for (int i = 0; i < 16; ++i) {
        uint32_t x = bx * 4 + uint32_t(i % 4), y = by * 4 + uint32_t(i / 4);
        // Positions past the edge are marked -1. For a non-empty image texel[0] is always inside,
        // since a block starts only where the image still has texels; the encoder relies on this.
        texel[i] = (x < width && y < height) ? int(y * width + x) : -1;
      }
      fn((by * bw + bx) * blockBytes, texel);
    }
}

}  // namespace

// The result points into the static table and must not be freed; an unknown code gives null.
const ConsoleTexFormat* pcresource_find_format(uint32_t code) {
  for (const ConsoleTexFormat& f : kFormats)
    if (f.code == code) return &f;
  return nullptr;
}

bool pcresource_is_dxt(uint32_t f) {
  return f == TEXFMT_DXT1 || f == TEXFMT_DXT2 || f == TEXFMT_DXT3 || f == TEXFMT_DXT4 || f == TEXFMT_DXT5;
}

uint32_t pcresource_texel_bytes(uint32_t f) {
  switch (f) {
    case TEXFMT_A8R8G8B8:
    case TEXFMT_X8R8G8B8: return 4;
    case TEXFMT_R5G6B5:
    case TEXFMT_A1R5G5B5:
    case TEXFMT_A4R4G4B4: return 2;
    // Zero covers block formats as well as unknown ones, so callers must use
    // pcresource_level_bytes for the size of a block-compressed level.
    default: return 0;
  }
}

// The result is 64-bit because the largest header size, 32768 x 32768 at 4 bytes, is exactly 2^32
// and would wrap to 0 in 32 bits. An unknown format gives 0.
uint64_t pcresource_level_bytes(uint32_t f, uint32_t width, uint32_t height) {
  if (pcresource_is_dxt(f)) {
    uint64_t blocks = uint64_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4);
    return blocks * (f == TEXFMT_DXT1 ? 8 : 16);
  }
  return uint64_t(width) * height * pcresource_texel_bytes(f);
}

// The longer side sets the count: 256x64 goes 256, 128 and so on down to 1, giving 9 levels.
uint32_t pcresource_full_chain(uint32_t width, uint32_t height) {
  uint32_t n = 1, side = std::max(width, height);
  while (side > 1) side >>= 1, ++n;
  return n;
}

// Entry i has the bits of i spread to the even positions, leaving the odd ones free for the other
// coordinate: 5 (101) becomes 17 (10001). The table is built on the first call and then stays in
// place, so the pointer remains valid.
const uint32_t* pcresource_swizzle_table() {
  static const auto table = [] {
    std::vector<uint32_t> t(SWIZZLE_MAX_SIDE);
    for (uint32_t i = 0; i < SWIZZLE_MAX_SIDE; ++i) {
      uint32_t v = 0;
      for (int k = 0; k < 10; ++k) v |= ((i >> k) & 1) << (2 * k);
      t[i] = v;
    }
    return t;
  }();
  return table.data();
}

// Bits of x and y below the shorter side interleave, x in the odd places. Only the longer
// coordinate has bits above that, so OR-ing the two loses nothing, and those bits pick the square
// tile. For 8x4 at (5, 2), m is 3 and s is 2: 4 << 2 = 16, plus 1 << 1 = 2, plus 4, gives 22. Both
// sides must be non-zero powers of two and the point must lie inside.
uint32_t pcresource_swizzle_index(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  const uint32_t* spread = pcresource_swizzle_table();
  uint32_t m = std::min(width, height) - 1;
  uint32_t s = 0;
  while ((m >> s) & 1) ++s;
  return ((x | y) & ~m) << s | spread[x & m] << 1 | spread[y & m];
}

bool pcresource_unswizzle(const uint8_t* src, size_t srcBytes, uint8_t* dst, uint32_t width, uint32_t height,
                          uint32_t texelBytes, bool rotate) {
  // The zero test has to come before the mask is formed, because 0 - 1 would set every bit.
  if (!isPow2(width) || !isPow2(height) || (texelBytes != 2 && texelBytes != 4)) return false;
  // Only the shorter side limits the size, since the table is indexed with coordinates masked to
  // it.
  if (std::min(width, height) > SWIZZLE_MAX_SIDE) return false;
  if (uint64_t(width) * height * texelBytes > srcBytes) return false;
  const uint32_t* spread = pcresource_swizzle_table();
  uint32_t m = std::min(width, height) - 1, s = 0;
  while ((m >> s) & 1) ++s;
  for (uint32_t y = 0; y < height; ++y) {
    // The y part stays the same along a row, so it is looked up once; otherwise the sum is that of
    // pcresource_swizzle_index.
    uint32_t rowPart = spread[y & m];
    uint8_t* out = dst + size_t(y) * width * texelBytes;
    for (uint32_t x = 0; x < width; ++x, out += texelBytes) {
      size_t from = size_t(((x | y) & ~m) << s | spread[x & m] << 1 | rowPart) * texelBytes;
      if (texelBytes == 2) {
        out[0] = src[from];
        out[1] = src[from + 1];
      } else {
        uint32_t v = le::u32(src + from);
        // Moves the lowest byte to the top, turning 0x11223344 into 0x44112233, so alpha stored
        // last ends up in front. Two-byte texels ignore the flag.
        if (rotate) v = v >> 8 | v << 24;
        le::put32(out, v);
      }
    }
  }
  return true;
}

// Writes width * height values as 0xAARRGGBB, row by row. No source size is passed, so the caller
// must make sure that src holds pcresource_level_bytes bytes. False means an unhandled format,
// with argb left untouched.
bool pcresource_decode_level(uint32_t f, const uint8_t* src, uint32_t width, uint32_t height, uint32_t* argb) {
  size_t n = size_t(width) * height;
  switch (f) {
    case TEXFMT_A8R8G8B8:
      for (size_t i = 0; i < n; ++i) argb[i] = le::u32(src + 4 * i);
      return true;
    case TEXFMT_X8R8G8B8:
      // The top byte of this format carries no alpha, so it is forced to opaque.
      for (size_t i = 0; i < n; ++i) argb[i] = le::u32(src + 4 * i) | 0xFF000000u;
      return true;
    case TEXFMT_R5G6B5:
      for (size_t i = 0; i < n; ++i) argb[i] = argbFrom565(le::u16(src + 2 * i));
      return true;
    case TEXFMT_A1R5G5B5:
      for (size_t i = 0; i < n; ++i) {
        uint16_t c = le::u16(src + 2 * i);
        argb[i] = (c & 0x8000 ? 0xFF000000u : 0) | expand((c >> 10) & 31, 5) << 16 | expand((c >> 5) & 31, 5) << 8 |
                  expand(c & 31, 5);
      }
      return true;
    case TEXFMT_A4R4G4B4:
      for (size_t i = 0; i < n; ++i) {
        uint16_t c = le::u16(src + 2 * i);
        argb[i] = expand(c >> 12, 4) << 24 | expand((c >> 8) & 15, 4) << 16 | expand((c >> 4) & 15, 4) << 8 |
                  expand(c & 15, 4);
      }
      return true;
    case TEXFMT_DXT1:
      forBlocks(width, height, 8, [&](size_t at, const int* texel) {
        uint32_t px[16];
        // Only DXT1 may use the three-colour mode with its transparent entry.
        decodeColourBlock(src + at, true, px);
        for (int i = 0; i < 16; ++i)
          if (texel[i] >= 0) argb[texel[i]] = px[i];
      });
      return true;
    case TEXFMT_DXT2:
    case TEXFMT_DXT3:
      forBlocks(width, height, 16, [&](size_t at, const int* texel) {
        uint32_t px[16];
        // The alpha half comes first and the colours follow at byte 8. Passing false gives four
        // colours whatever the order of the end points. DXT2 and DXT3 share this layout and differ
        // in whether colour is premultiplied by alpha; it is passed on as stored.
        decodeColourBlock(src + at + 8, false, px);
        uint64_t alpha = le::u64(src + at);
        for (int i = 0; i < 16; ++i)
          if (texel[i] >= 0) argb[texel[i]] = (px[i] & 0xFFFFFF) | expand((alpha >> (4 * i)) & 15, 4) << 24;
      });
      return true;
    case TEXFMT_DXT4:
    case TEXFMT_DXT5:
      forBlocks(width, height, 16, [&](size_t at, const int* texel) {
        uint32_t px[16], apal[8];
        decodeColourBlock(src + at + 8, false, px);
        alphaPalette(src[at], src[at + 1], apal);
        // The first two bytes are the alpha end points; the 3-bit indices fill the other six.
        uint64_t bits = read48(src + at + 2);
        for (int i = 0; i < 16; ++i)
          if (texel[i] >= 0) argb[texel[i]] = (px[i] & 0xFFFFFF) | apal[(bits >> (3 * i)) & 7] << 24;
      });
      return true;
    default: return false;
  }
}

bool pcresource_encode_level(uint32_t f, const uint32_t* argb, uint32_t width, uint32_t height, uint8_t* dst) {
  size_t n = size_t(width) * height;
  auto take = [&](const int* texel, uint32_t px[16]) {
    // Texels outside the image repeat the first texel of the block, so padding brings in no new
    // colour that could widen the end points.
    for (int i = 0; i < 16; ++i) px[i] = argb[texel[i] >= 0 ? texel[i] : texel[0]];
  };
  switch (f) {
    case TEXFMT_A8R8G8B8:
    case TEXFMT_X8R8G8B8:
      for (size_t i = 0; i < n; ++i) le::put32(dst + 4 * i, argb[i]);
      return true;
    case TEXFMT_R5G6B5:
      for (size_t i = 0; i < n; ++i) le::put16(dst + 2 * i, to565(argb[i]));
      return true;
    case TEXFMT_A1R5G5B5:
      for (size_t i = 0; i < n; ++i) {
        uint32_t c = argb[i];
        // Alpha of 128 and above sets the single bit, the same threshold that encodeColourBlock
        // uses for DXT1.
        uint16_t v = uint16_t((channel(c, 24) >= 128 ? 0x8000 : 0) | ((channel(c, 16) * 31 + 127) / 255) << 10 |
                              ((channel(c, 8) * 31 + 127) / 255) << 5 | ((channel(c, 0) * 31 + 127) / 255));
        le::put16(dst + 2 * i, v);
      }
      return true;
    case TEXFMT_A4R4G4B4:
      for (size_t i = 0; i < n; ++i) {
        uint32_t c = argb[i], v = 0;
        // Halving the shift carries each 8-bit channel to its 4-bit place: alpha from 24 to 12,
        // red from 16 to 8.
        for (int s = 0; s < 32; s += 8) v |= ((channel(c, s) * 15 + 127) / 255) << (s / 2);
        le::put16(dst + 2 * i, uint16_t(v));
      }
      return true;
    case TEXFMT_DXT1:
      forBlocks(width, height, 8, [&](size_t at, const int* texel) {
        uint32_t px[16];
        take(texel, px);
        encodeColourBlock(px, true, dst + at);
      });
      return true;
    case TEXFMT_DXT2:
    case TEXFMT_DXT3:
      forBlocks(width, height, 16, [&](size_t at, const int* texel) {
        uint32_t px[16];
        take(texel, px);
        uint64_t alpha = 0;
        for (int i = 0; i < 16; ++i) alpha |= uint64_t((channel(px[i], 24) * 15 + 127) / 255) << (4 * i);
        for (int i = 0; i < 8; ++i) dst[at + i] = uint8_t(alpha >> (8 * i));
        encodeColourBlock(px, false, dst + at + 8);
      });
      return true;
    case TEXFMT_DXT4:
    case TEXFMT_DXT5:
      forBlocks(width, height, 16, [&](size_t at, const int* texel) {
        uint32_t px[16];
        take(texel, px);
        // The starting values are reversed so that the first texel replaces them; a0 ends as the
        // largest alpha and a1 as the smallest.
        uint8_t a0 = 0, a1 = 255;
        for (uint32_t c : px) a0 = std::max<uint8_t>(a0, uint8_t(channel(c, 24))), a1 = std::min<uint8_t>(a1, uint8_t(channel(c, 24)));
        uint32_t pal[8];
        // Equal ends are moved apart by one to keep a0 > a1, the mode with eight steps. 200
        // becomes 200 and 199; 0 becomes 1 and 0. The true alpha remains one of the ends, so it is
        // still matched exactly. a1 is set first because it needs the old a0.
        if (a0 == a1) a1 = a0 ? uint8_t(a0 - 1) : a0, a0 = a0 ? a0 : 1;
        alphaPalette(a0, a1, pal);
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) {
          uint32_t a = channel(px[i], 24), best = 0, bestD = ~0u;
          for (uint32_t k = 0; k < 8; ++k) {
            uint32_t d = a > pal[k] ? a - pal[k] : pal[k] - a;
            if (d < bestD) bestD = d, best = k;
          }
          bits |= uint64_t(best) << (3 * i);
        }
        dst[at] = a0;
        dst[at + 1] = a1;
        for (int i = 0; i < 6; ++i) dst[at + 2 + i] = uint8_t(bits >> (8 * i));
        encodeColourBlock(px, false, dst + at + 8);
      });
      return true;
    default: return false;
  }
}

// Halves a level by decoding it, averaging 2x2 texels and encoding the result in the same format.
// dst must hold the smaller level as sized by pcresource_level_bytes, and both sides must be
// non-zero. An unhandled format returns false before dst is written.
bool pcresource_box_filter_level(uint32_t f, const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst) {
  uint32_t w2 = std::max(1u, width / 2), h2 = std::max(1u, height / 2);
  std::vector<uint32_t> in(size_t(width) * height), out(size_t(w2) * h2);
  if (!pcresource_decode_level(f, src, width, height, in.data())) return false;
  for (uint32_t y = 0; y < h2; ++y)
    for (uint32_t x = 0; x < w2; ++x) {
      // The clamp matters when a side is 1: both samples then fall on the same texel, so 8x1
      // averages pairs along x only. For an odd side above 1 the last column or row is not
      // sampled.
      uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
      uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
      uint32_t a = in[y0 * width + x0], b = in[y0 * width + x1], c = in[y1 * width + x0], d = in[y1 * width + x1];
      uint32_t v = 0;
      for (int s = 0; s < 32; s += 8)
        v |= ((channel(a, s) + channel(b, s) + channel(c, s) + channel(d, s) + 2) / 4) << s;
      out[y * w2 + x] = v;
    }
  return pcresource_encode_level(f, out.data(), w2, h2, dst);
}

// Checks the header and the data range before out is touched, then makes level 0 from the resource
// and the smaller levels from level 0. header[1] is the offset of the texels in video, and
// header[3] packs format, level count and size. Success leaves the status at its default value.
TexConvertResult pcresource_convert_texture(const uint32_t header[5], const uint8_t* video, size_t videoBytes,
                                            ConvertedTexture& out) {
  TexConvertResult r;
  if ((header[0] & 0x70000) != 0x40000) {
    r.status = TexConvert::NotATexture;
    return r;
  }
  uint32_t word = header[3];
  const ConsoleTexFormat* fmt = pcresource_find_format((word >> 8) & 0xFF);
  char line[160];
  if (!fmt) {
    std::snprintf(line, sizeof line, "CreateTexture: XBox pixel format is unsupported: %08x\r\n", (word >> 8) & 0xFF);
    r.log = line;
    r.status = TexConvert::UnknownFormat;
    return r;
  }
  // Sides are stored as powers of two, so they are never zero. The word 0x08810600 gives code
  // 0x06, one level and 256x256.
  uint32_t width = 1u << ((word >> 20) & 15), height = 1u << ((word >> 24) & 15);
  uint32_t mipCount = (word >> 16) & 15;
  uint64_t bytes = pcresource_level_bytes(fmt->d3dFormat, width, height);
  // The unswizzle table serves sides up to 1024; past it the texels would be read from the
  // wrong places, so such a texture is refused rather than converted.
  if (!fmt->blocks && std::min(width, height) > SWIZZLE_MAX_SIDE) {
    std::snprintf(line, sizeof line, "CreateTexture: swizzled texture too large: %ux%u\r\n", width, height);
    r.log = line;
    r.status = TexConvert::TooLarge;
    return r;
  }
  // Testing the offset first keeps the subtraction from wrapping. Only level 0 is measured, as no
  // other level is read from the resource.
  if (header[1] > videoBytes || bytes > videoBytes - header[1]) {
    std::snprintf(line, sizeof line, "CreateTexture: texel data past the end of the resource (%ux%u at %08x)\r\n",
                  width, height, header[1]);
    r.log = line;
    r.status = TexConvert::Truncated;
    return r;
  }
  const uint8_t* src = video + header[1];
  out.d3dFormat = fmt->d3dFormat;
  out.width = width;
  out.height = height;
  out.levels.assign(1, std::vector<uint8_t>(size_t(bytes)));
  if (fmt->blocks) {
    // Block data is already in the row order of blocks that the target format uses, so it is
    // copied unchanged.
    std::memcpy(out.levels[0].data(), src, size_t(bytes));
  } else {
    // The shape is only reported; the swizzle index handles unequal sides, so conversion goes on.
    if (width != height) {
      r.nonSquare = true;
      r.log += "!!! NON-SQUARE SWIZZLED TEXTURE !!!\r\n";
    }
    // The result needs no test: the sides are powers of two, the shorter one was checked above,
    // non-block formats have 2 or 4 bytes per texel, and the source size is exact.
    pcresource_unswizzle(src, size_t(bytes), out.levels[0].data(), width, height, fmt->bits / 8, fmt->rotate);
  }
  // A count of 1 means one level. Any other count, zero included, produces the full chain down to
  // 1x1.
  uint32_t levels = mipCount == 1 ? 1 : pcresource_full_chain(width, height);
  for (uint32_t i = 1; i < levels; ++i) {
    // w and h are the size of the level above: for 256x64 and i = 3 they are 64x16, which yields a
    // level of 32x8.
    uint32_t w = std::max(1u, width >> (i - 1)), h = std::max(1u, height >> (i - 1));
    std::vector<uint8_t> next(size_t(pcresource_level_bytes(fmt->d3dFormat, std::max(1u, w / 2), std::max(1u, h / 2))));
    pcresource_box_filter_level(fmt->d3dFormat, out.levels[i - 1].data(), w, h, next.data());
    out.levels.push_back(std::move(next));
  }
  return r;
}

// --- vertices ---

uint32_t VisFlagsToFVF(uint32_t f) {
  // Diffuse is always set, whether or not the flags ask for it. The texture count goes in from bit
  // 8, so two pairs add 0x200.
  uint32_t fvf = FVF_DIFFUSE;
  if (f & VIS_XYZ) fvf |= FVF_XYZ;
  if (f & VIS_NORMAL) fvf |= FVF_NORMAL;
  return fvf | vis_tex_count(f) << 8;
}

// Index 14 is left out of the numbering, so later ones move down: byte 60 gives 15 and returns 14.
// Byte 56 gives 14 itself, returns 14 too, and is told apart only through gap, which may be null.
uint8_t pcresource_bone_index(uint8_t byte, bool* gap) {
  uint8_t i = uint8_t(byte / 4);
  if (gap) *gap = i == 14;
  return i > 14 ? uint8_t(i - 1) : i;
}

namespace {
struct Reader {
  const uint8_t* p;
  float f() { float v = le::f32(p); p += 4; return v; }
  uint32_t u() { uint32_t v = le::u32(p); p += 4; return v; }
};
struct Out {
  uint8_t* p;
  void f(float v) { le::putf(p, v); p += 4; }
  void u(uint32_t v) { le::put32(p, v); p += 4; }
};

// Bone data of a console vertex into expanded; advances the reader past it.
void readBones(Reader& in, uint32_t S, SKIN_VERTEX& v, bool* gap) {
  // The index word is always present. Weights follow only for two or more bones; a single bone
  // stores none and gets 1.0. Unused slots receive index 0xFF and weight 0.
  uint32_t n = vis_bone_count(S);
  uint32_t word = in.u();
  bool sawGap = false;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i < n) {
      bool g = false;
      v.bones[i] = pcresource_bone_index(uint8_t(word >> (8 * i)), &g);
      sawGap |= g;
    } else {
      v.bones[i] = 0xFF;
    }
    v.weights[i] = 0.0f;
  }
  if (n == 1) {
    v.weights[0] = 1.0f;
  } else {
    for (uint32_t i = 0; i < n; ++i) v.weights[i] = in.f();
  }
  if (gap) *gap = sawGap;
}
}  // namespace

// The source order is position, normal, bones, texture pairs, colour, extra words. A field that D
// does not want is still read, or everything after it would be taken from the wrong place. A
// failed check returns at once and leaves dst partly written.
void ConvertVertex(const uint8_t* src, uint8_t* dst, uint32_t S, uint32_t D, SKIN_VERTEX* expanded, float normalSign) {
  Reader in{src};
  Out out{dst};
  if (S & VIS_XYZ) {
    // Initialisers in braces run left to right, which the moving read position depends on.
    float p[3] = {in.f(), in.f(), in.f()};
    if (D & VIS_XYZ) out.f(p[0]), out.f(p[1]), out.f(p[2]);
    if (expanded) std::memcpy(expanded->pos, p, sizeof p);
  } else if (D & VIS_XYZ) {
    ASSERT(0, "Missing VIS_XYZ data from source vertex!");
    return;
  }
  if (S & VIS_NORMAL) {
    float n[3] = {in.f() * normalSign, in.f() * normalSign, in.f() * normalSign};
    if (D & VIS_NORMAL) out.f(n[0]), out.f(n[1]), out.f(n[2]);
    if (expanded) std::memcpy(expanded->normal, n, sizeof n);
  } else if (D & VIS_NORMAL) {
    ASSERT(0, "Missing VIS_NORMAL data from source vertex!");
    return;
  }
  if (D & (VIS_BONES | VIS_BONECOUNT)) {
    ASSERT(0, "ERROR: Dest vertex data includes bone info!");
    return;
  }
  if (S & VIS_BONES) {
    SKIN_VERTEX scratch;
    // Without an expanded vertex the bones go to a scratch one, because the reader still has to
    // pass them.
    readBones(in, S, expanded ? *expanded : scratch, nullptr);
  }
  if (vis_tex_count(S) != vis_tex_count(D)) {
    ASSERT(0, "Source and Dest vertices must have the same number of textures!");
    return;
  }
  // Colour precedes the texture pairs in the output but follows them in the source, so its four
  // bytes are reserved now and filled once the pairs are read. A source without colour gives
  // opaque white.
  uint8_t* colourSlot = nullptr;
  if (D & VIS_DIFFUSE) colourSlot = out.p, out.p += 4;
  for (uint32_t i = 0; i < vis_tex_count(S) * 2; ++i) out.f(in.f());
  if (colourSlot) le::put32(colourSlot, (S & VIS_DIFFUSE) ? in.u() : 0xFFFFFFFFu);
  else if (S & VIS_DIFFUSE) in.u();
  if (D & VIS_EXTRA)
    for (int i = 0; i < 4; ++i) out.u(in.u());
}

// The output always has one layout of 44 bytes: position, normal, colour and two texture pairs.
// Missing fields take defaults, and normalSign also applies to the default normal.
bool ExpandVertex(const uint8_t* src, uint8_t* dst, uint32_t S, float normalSign) {
  Reader in{src};
  float pos[3] = {0, 0, 0}, nrm[3] = {0, 0, 1.0f}, tex[4] = {0, 0, 0, 0};
  uint32_t colour = 0xFFFFFFFFu;
  if (S & VIS_XYZ)
    for (float& v : pos) v = in.f();
  if (S & VIS_NORMAL)
    for (float& v : nrm) v = in.f();
  for (float& v : nrm) v *= normalSign;
  if (S & VIS_BONES) {
    SKIN_VERTEX scratch;
    readBones(in, S, scratch, nullptr);
  }
  uint32_t pairs = vis_tex_count(S);
  // Pairs past the second are read but not kept, since the colour lies behind them. The vertex is
  // still written, and the return value false reports the loss.
  for (uint32_t i = 0; i < pairs; ++i) {
    float u = in.f(), v = in.f();
    if (i < 2) tex[2 * i] = u, tex[2 * i + 1] = v;
  }
  if (S & VIS_DIFFUSE) colour = in.u();
  Out out{dst};
  for (float v : pos) out.f(v);
  for (float v : nrm) out.f(v);
  out.u(colour);
  for (float v : tex) out.f(v);
  return pairs < 3;
}

// Matches the order and sizes the readers use. Position, normal, two bones and one texture pair
// take 12 + 12 + 4 + 8 + 8 = 44 bytes; a single bone would add just its index word.
uint32_t pcresource_vertex_bytes(uint32_t f) {
  uint32_t n = 0;
  if (f & VIS_XYZ) n += 12;
  if (f & VIS_NORMAL) n += 12;
  if (f & VIS_BONES) n += 4 + (vis_bone_count(f) > 1 ? 4 * vis_bone_count(f) : 0);
  n += 8 * vis_tex_count(f);
  if (f & VIS_DIFFUSE) n += 4;
  if (f & VIS_EXTRA) n += 16;
  return n;
}

// Writes the destination order of ConvertVertex, with colour before the texture pairs. Bones are
// not written.
void PackVertex(uint32_t flags, const SKIN_VERTEX& v, uint8_t* dst) {
  Out out{dst};
  if (flags & VIS_XYZ)
    for (float f : v.pos) out.f(f);
  if (flags & VIS_NORMAL)
    for (float f : v.normal) out.f(f);
  if (flags & VIS_DIFFUSE) out.u(v.colour);
  for (uint32_t i = 0; i < vis_tex_count(flags) && i < 2; ++i) out.f(v.tex[i][0]), out.f(v.tex[i][1]);
  // A third pair was stored as raw bits in extra by pcresource_unpack_skin_vertex, so it is
  // written as integers.
  if (vis_tex_count(flags) == 3) out.u(v.extra[0]), out.u(v.extra[1]);
  if (flags & VIS_EXTRA)
    for (uint32_t w : v.extra) out.u(w);
}

void pcresource_unpack_skin_vertex(const uint8_t* src, uint32_t S, SKIN_VERTEX& v, bool* gap) {
  Reader in{src};
  std::memset(&v, 0, sizeof v);
  if (S & VIS_XYZ)
    for (float& f : v.pos) f = in.f();
  if (S & VIS_NORMAL)
    for (float& f : v.normal) f = -in.f();
  // Bones are read without testing S, so this is only for formats that carry them.
  readBones(in, S, v, gap);
  uint32_t pairs = vis_tex_count(S);
  float tex[3][2] = {};
  for (uint32_t i = 0; i < pairs; ++i) tex[i][0] = in.f(), tex[i][1] = in.f();
  std::memcpy(v.tex, tex, sizeof v.tex);
  v.colour = (S & VIS_DIFFUSE) ? in.u() : 0xFFFFFFFFu;
  if (S & VIS_EXTRA) {
    // The extra words and a third texture pair share v.extra, so a vertex cannot have both.
    if (!ASSERT(pairs <= 2, "Animated light vertex with over 2 texture!")) return;
    for (uint32_t& w : v.extra) w = in.u();
  } else if (pairs == 3) {
    // A third pair sits where the four further words would be.
    std::memcpy(&v.extra[0], &tex[2][0], 4);
    std::memcpy(&v.extra[1], &tex[2][1], 4);
  }
}

// Gives the layout left after skinning. The 44-byte vertex with two bones and no colour loses 4 +
// 8 bytes, then gains 4 for colour, giving 36. The index word is always subtracted, so the input
// must have bones.
SKIN_OUTPUT_DESC pcresource_skin_output_layout(uint32_t packedFormat, uint32_t packedStride, bool fixedFunction) {
  SKIN_OUTPUT_DESC d;
  d.format = packedFormat & ~(VIS_BONES | VIS_BONECOUNT);
  uint32_t n = vis_bone_count(packedFormat);
  d.stride = packedStride - 4 - (n >= 2 ? 4 * n : 0);
  if (!(d.format & VIS_DIFFUSE)) d.format |= VIS_DIFFUSE, d.stride += 4;
  if (fixedFunction && (d.format & VIS_EXTRA)) d.format &= ~VIS_EXTRA, d.stride -= 16;
  return d;
}

// Rounds up, keeping exact powers: 5 gives 8, 8 stays 8, and 0 gives 1. The upper bound stops the
// shift from reaching zero, which would loop forever; larger inputs return 0x80000000.
uint32_t pcresource_next_pow2(uint32_t n) {
  if (n <= 1) return 1;
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}
