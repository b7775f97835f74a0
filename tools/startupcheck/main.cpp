// startupcheck: checks the screenshots a run of the game with RAVVIK_SCREENSHOTS=1 saved on the
// demo set against what the demo set encoded and packed. In DIR, Screen001.bmp to Screen005.bmp
// are picture 10 of each start-up movie in the order they play, and Screen006.bmp the last frame
// of the front end: the title screen with the logo at the top and the main menu below it. Every movie sample point whose neighbourhood in the source picture is even (so
// filtering cannot move it) must match within a small tolerance. Prints one line per screenshot; exit 1 on a mismatch.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "demomedia.h"
#include "demoset.h"

namespace {

constexpr uint32_t kShotPicture = 10;  // the picture the game's screenshot option saves
constexpr int kTolerance = 8;
constexpr uint32_t kStep = 8;  // sample grid in screen pixels

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, rows top to bottom
  uint32_t at(uint32_t x, uint32_t y) const { return rgb[size_t(y) * width + x]; }
};

uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An uncompressed 24- or 32-bit BMP, bottom-up or top-down.
bool readBmp(const std::string& path, Picture* out, std::string* why) {
  const std::vector<uint8_t> b = readFile(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return *why = "not a BMP file", false;
  const uint32_t offset = u32(b, 10), width = u32(b, 18), bpp = u16(b, 28), compression = u32(b, 30);
  const int32_t height = int32_t(u32(b, 22));
  if ((bpp != 24 && bpp != 32) || (compression != 0 && compression != 3) || width == 0 || width > 8192 || height == 0 ||
      height > 8192 || height < -8192)
    return *why = "an unexpected BMP layout", false;
  const uint32_t h = uint32_t(height < 0 ? -height : height), row = (width * (bpp / 8) + 3) & ~3u;
  if (size_t(offset) + size_t(row) * h > b.size()) return *why = "a short BMP file", false;
  out->width = width;
  out->height = h;
  out->rgb.assign(size_t(width) * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const size_t src = offset + size_t(height < 0 ? y : h - 1 - y) * row;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t p = src + size_t(x) * (bpp / 8);
      out->rgb[size_t(y) * width + x] = uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 1]) << 8 | b[p];
    }
  }
  return true;
}

int channelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return worst;
}

struct Result {
  uint32_t compared = 0, failed = 0;
  std::string first;
};

// Compares every grid point of the shot inside the area [x0, x1) x [y0, y1) with the source
// pixel the mapping gives, where the source's 3 x 3 neighbourhood is even.
void compare(const Picture& shot, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
             const std::function<bool(uint32_t sx, uint32_t sy, uint32_t* expected)>& source, Result* r) {
  for (uint32_t y = y0 + kStep / 2; y < y1 && y < shot.height; y += kStep)
    for (uint32_t x = x0 + kStep / 2; x < x1 && x < shot.width; x += kStep) {
      uint32_t expected = 0;
      if (!source(x, y, &expected)) continue;
      ++r->compared;
      const uint32_t got = shot.at(x, y);
      if (channelDistance(got, expected) > kTolerance) {
        if (!r->failed) {
          char line[160];
          std::snprintf(line, sizeof line, "at (%u, %u) %06X where %06X was encoded", x, y, got, expected);
          r->first = line;
        }
        ++r->failed;
      }
    }
}

// The even-neighbourhood test over a source picture given by a pixel function.
bool even(const std::function<uint32_t(int32_t, int32_t)>& pixel, int32_t x, int32_t y) {
  const uint32_t centre = pixel(x, y);
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if (channelDistance(pixel(x + dx, y + dy), centre) > 2) return false;
  return true;
}

bool report(const std::string& name, const Result& r, uint32_t atLeast) {
  if (r.compared < atLeast) {
    std::printf("startupcheck: %s: only %u points could be compared\n", name.c_str(), r.compared);
    return false;
  }
  if (r.failed) {
    std::printf("startupcheck: %s: %u of %u points differ, first %s\n", name.c_str(), r.failed, r.compared, r.first.c_str());
    return false;
  }
  std::printf("startupcheck: %s matches at %u points\n", name.c_str(), r.compared);
  return true;
}

bool checkMovie(const Picture& shot, const toollib::DemoMovie& m, const std::string& name) {
  // The player copies the picture to the left edge of its 640 x 480 area, centred vertically,
  // and draws that area over the whole screen.
  const uint32_t top = (480 - m.height) / 2;
  auto pixel = [&](int32_t x, int32_t y) {
    x = std::clamp(x, 0, int32_t(m.width) - 1);
    y = std::clamp(y, 0, int32_t(m.height) - 1);
    uint8_t bgr[3];
    toollib::demoMoviePixel(m, kShotPicture, uint32_t(x), uint32_t(y), bgr);
    return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
  };
  const double sx = 640.0 / shot.width, sy = 480.0 / shot.height;
  Result r;
  compare(shot, 0, uint32_t(top / sy), shot.width, uint32_t((top + m.height) / sy),
          [&](uint32_t x, uint32_t y, uint32_t* expected) {
            const int32_t mx = int32_t((x + 0.5) * sx), my = int32_t((y + 0.5) * sy) - int32_t(top);
            if (mx >= int32_t(m.width) || my < 0 || my >= int32_t(m.height) || !even(pixel, mx, my)) return false;
            *expected = pixel(mx, my);
            return true;
          },
          &r);
  return report(name + " (" + m.name + ", picture " + std::to_string(kShotPicture) + ")", r, 400);
}

// The count of bright pixels (every channel above 150) of the shot inside a box of the 512 x 448
// virtual screen.
uint32_t brightIn(const Picture& shot, double x0, double y0, double x1, double y1) {
  const double kx = shot.width / 512.0, ky = shot.height / 448.0;
  uint32_t n = 0;
  for (uint32_t y = uint32_t(y0 * ky); y < uint32_t(y1 * ky) && y < shot.height; ++y)
    for (uint32_t x = uint32_t(x0 * kx); x < uint32_t(x1 * kx) && x < shot.width; ++x) {
      const uint32_t c = shot.at(x, y);
      if (((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150) ++n;
    }
  return n;
}

bool checkDoor(const Picture& shot, const std::string& name) {
  // The title screen: the language's logo centred at (256, 100) at one and a half times its
  // 200 x 64, the main menu's rows from line 240 down by 38 (Options and Bonus in the grey that
  // reads bright), and the band between them clear.
  struct Band {
    const char* what;
    double x0, y0, x1, y1;
    bool text;
  } bands[] = {{"the logo", 106, 52, 406, 148, true},
               {"the main menu's Options and Bonus", 150, 290, 362, 372, true},
               {"the band between them", 0, 160, 512, 225, false}};
  bool ok = true;
  for (const Band& b : bands) {
    const uint32_t n = brightIn(shot, b.x0, b.y0, b.x1, b.y1);
    const bool shows = n >= 40;
    if (shows != b.text) {
      std::printf("startupcheck: %s: %s %s (%u bright pixels)\n", name.c_str(), b.what,
                  b.text ? "is missing" : "holds text", n);
      ok = false;
    } else {
      std::printf("startupcheck: %s: %s %s (%u bright pixels)\n", name.c_str(), b.what, b.text ? "shows" : "is clear", n);
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: startupcheck DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  uint32_t number = 0;
  auto shot = [&](Picture* p) {
    char name[32];
    std::snprintf(name, sizeof name, "Screen%03u.bmp", ++number);
    std::string why;
    if (!readBmp(dir + "/" + name, p, &why)) {
      std::printf("startupcheck: %s: %s\n", name, why.c_str());
      ok = false;
      return std::string();
    }
    return std::string(name);
  };
  for (const toollib::DemoMovie& m : toollib::demoMovies()) {
    Picture p;
    const std::string name = shot(&p);
    if (!name.empty()) ok = checkMovie(p, m, name) && ok;
  }
  Picture p;
  const std::string name = shot(&p);
  if (!name.empty()) ok = checkDoor(p, name) && ok;
  return ok ? 0 : 1;
}
