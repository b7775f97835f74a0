// screencheck: checks a screenshot of the game (a binary PPM, as ImageMagick's import writes it)
// against what the demo data set shows.
//   screencheck picture SHOT.ppm N   the screen shows demo screen picture N (0 legal, 1 title)
//                                    full screen: sampled pixels match the picture's texels
//   screencheck words SHOT.ppm TEXT  a line of light text on the screen has TEXT's words: as
//                                    many glyphs per word, in the same order
//   screencheck room SHOT.ppm PERCENT  the game's view of a demo room: its floor's colour fills
//                                    most of the lower third, a wall's the middle of the screen
//                                    a little above its centre (three eighths down, above the
//                                    horizon of a view that looks at the hero's feet), and at
//                                    most PERCENT of the screen shows anything else (the clear
//                                    colour, the HUD)
//   screencheck hall SHOT.ppm PERCENT  the demo's room B (the hall beyond the door) is in view:
//                                    its floor's and walls' colours cover at least PERCENT of
//                                    the screen
//   screencheck doorway SHOT.ppm PERCENT  room B seen from room A through the open door: room
//                                    A's floor and wall colours and room B's floor and wall
//                                    colours each cover at least PERCENT of the screen
//   screencheck dim SHOT.ppm TEXT OTHER  lines showing TEXT and OTHER are among the screen's
//                                    lines, TEXT's drawn at most seven tenths as bright as
//                                    OTHER's (a disabled menu entry beside an enabled one)
//   screencheck bright SHOT.ppm TEXT OTHER  both lines shown, TEXT's at least four fifths as
//                                    bright as OTHER's
//   screencheck logo SHOT.ppm        the title door: the logo's box at the top bright, the band
//                                    between it and the menu without a line (the mouse
//                                    pointer's arrow may stand there)
// Any line of the screen may show the text named; the first that does is the one compared.
// Exit status 0 when the check holds, 1 when it does not, 2 on bad arguments or input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "demoset.h"

namespace {

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
  uint32_t at(uint32_t x, uint32_t y) const { return rgb[size_t(y) * width + x]; }
};

// Reads "P6 W H 255" and the pixels; false for anything else.
bool readPpm(const char* path, Image& out) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  uint32_t maxValue = 0;
  if (!(f >> magic >> out.width >> out.height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  if (out.width == 0 || out.height == 0 || out.width > 8192 || out.height > 8192) return false;
  f.get();  // the single white-space character before the pixels
  std::vector<unsigned char> bytes(size_t(out.width) * out.height * 3);
  if (!f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return false;
  out.rgb.resize(size_t(out.width) * out.height);
  for (size_t i = 0; i < out.rgb.size(); ++i)
    out.rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return true;
}

int distance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return worst;
}

// Texel centres of the picture whose neighbours share their colour (so scaling and filtering
// cannot move them), away from the loading indicator's strip, compared with the shot.
int checkPicture(const Image& shot, size_t index) {
  const std::vector<toollib::DemoPicture> pictures = toollib::demoScreenPictures();
  if (index >= pictures.size()) return 2;
  const toollib::DemoPicture& p = pictures[index];
  int checked = 0, wrong = 0;
  for (uint32_t sy = 6; sy < shot.height; sy += 12)
    for (uint32_t sx = 6; sx < shot.width; sx += 12) {
      if (sy >= 360 * shot.height / 480 && sy < 420 * shot.height / 480 && sx >= 250 * shot.width / 640)
        continue;
      const uint32_t tx = uint32_t((sx + 0.5) * p.width / shot.width), ty = uint32_t((sy + 0.5) * p.height / shot.height);
      const uint32_t want = p.pixels[size_t(ty) * p.width + tx] & 0xFFFFFF;
      bool flat = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = int(tx) + dx, y = int(ty) + dy;
          if (x >= 0 && y >= 0 && x < int(p.width) && y < int(p.height))
            flat &= distance(p.pixels[size_t(y) * p.width + size_t(x)], want) <= 4;
        }
      if (!flat) continue;
      ++checked;
      if (distance(shot.at(sx, sy), want) > 12) ++wrong;
    }
  std::printf("screencheck: %d of %d sampled pixels differ from picture %zu\n", wrong, checked, index);
  return checked >= 200 && wrong == 0 ? 0 : 1;
}

// A line of light text: a band of rows holding light pixels, and which of its columns are lit.
struct TextLine {
  uint32_t top, bottom;
  std::vector<bool> column;  // any light pixel
  std::vector<bool> core;    // a pixel at three tenths of the line's peak or more
  std::vector<bool> heart;   // a pixel at half the line's peak or more
};
std::vector<TextLine> textLines(const Image& shot) {
  // Light: text is drawn light grey to white, on the dark screens and over the level's view; its
  // filtered edges still count. The flat colours of the demo rooms are neither grey nor blue
  // enough: over them an edge counts by the blue the text brings.
  auto light = [&](uint32_t x, uint32_t y) {
    const uint32_t c = shot.at(x, y);
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return g > 24 && (std::max({r, g, b}) - std::min({r, g, b}) < 40 || b >= 85);
  };
  auto rowLit = [&](uint32_t r) {
    for (uint32_t x = 0; x < shot.width; ++x)
      if (light(x, r)) return true;
    return false;
  };
  std::vector<TextLine> lines;
  for (uint32_t y = 0; y < shot.height;) {
    if (!rowLit(y)) {
      ++y;
      continue;
    }
    TextLine line{y, y, std::vector<bool>(shot.width, false), std::vector<bool>(shot.width, false),
                  std::vector<bool>(shot.width, false)};
    while (y < shot.height && rowLit(y)) ++y;
    line.bottom = y;
    for (uint32_t x = 0; x < shot.width; ++x)
      for (uint32_t r = line.top; r < line.bottom; ++r) line.column[x] = line.column[x] || light(x, r);
    // The glyphs' cores: a glow round them joins neighbouring glyphs, where a column counts
    // only when it reaches three tenths of the line's peak.
    auto value = [&](uint32_t x, uint32_t r) {
      const uint32_t c = shot.at(x, r);
      return std::max({int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)});
    };
    int peak = 0;
    for (uint32_t r = line.top; r < line.bottom; ++r)
      for (uint32_t x = 0; x < shot.width; ++x)
        if (light(x, r)) peak = std::max(peak, value(x, r));
    for (uint32_t x = 0; x < shot.width; ++x)
      for (uint32_t r = line.top; r < line.bottom && !line.core[x]; ++r)
        line.core[x] = light(x, r) && 10 * value(x, r) >= 3 * peak;
    // A selected row's brighter glow still joins them at three tenths: its glyphs part at half.
    for (uint32_t x = 0; x < shot.width; ++x)
      for (uint32_t r = line.top; r < line.bottom && !line.heart[x]; ++r)
        line.heart[x] = light(x, r) && 2 * value(x, r) >= peak;
    lines.push_back(line);
  }
  return lines;
}

// True when the line holds the text laid out at an even advance. Gaps of at least two thirds
// of the widest gap part the line into words (the gaps inside a word are a glyph's margins); the
// words' starts against their first characters' places give the advance; then each word must
// start at its place and be as many advances long as it has characters (give or take the same
// margin for every word).
bool lineShowsBy(const TextLine& line, const std::vector<bool>& column, const std::string& text, std::string* seen) {
  const uint32_t width = uint32_t(column.size());
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (uint32_t x = 0; x < width; ++x) {
    if (!column[x]) continue;
    uint32_t e = x;
    while (e + 1 < width && column[e + 1]) ++e;
    runs.push_back({x, e});
    x = e;
  }
  if (runs.empty()) return false;
  uint32_t widest = 0;
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < runs.size(); ++i) {
    gaps.push_back(runs[i].first - runs[i - 1].second - 1);
    widest = std::max(widest, gaps.back());
  }
  // A line of one word has only its glyphs' margins: no gap half again as wide as the middle gap
  // parts it.
  if (!gaps.empty()) {
    std::sort(gaps.begin(), gaps.end());
    if (5 * widest < 8 * gaps[gaps.size() / 2] + 5) widest = width;
  }
  std::vector<std::pair<uint32_t, uint32_t>> words;
  std::vector<size_t> glyphs;  // the runs of lit columns of each word
  for (const auto& r : runs) {
    if (!words.empty() && 20 * (r.first - words.back().second - 1) < 13 * widest) {
      words.back().second = r.second;
      ++glyphs.back();
    } else {
      words.push_back(r);
      glyphs.push_back(1);
    }
  }
  std::vector<std::pair<size_t, size_t>> want;  // first character and length of each word
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    want.push_back({i, j - i});
    i = j;
  }
  char note[96];
  std::snprintf(note, sizeof note, "rows %u-%u: %zu words", line.top, line.bottom, words.size());
  *seen = note;
  if (words.size() != want.size() || want.empty()) return false;
  // Glyphs stand apart: a word of n characters has about n runs of lit columns (a few touch or
  // break), so a picture or a bar is no word.
  // A line of one word has no spaces to place it by: its glyphs are counted one by one.
  for (size_t w = 0; w < want.size(); ++w) {
    if (4 * glyphs[w] < 3 * want[w].second || 4 * glyphs[w] > 5 * want[w].second) return false;
    if (want.size() == 1 && 10 * (std::max(glyphs[w], want[w].second) - std::min(glyphs[w], want[w].second)) > want[w].second)
      return false;
  }
  // Least squares of the starts against the characters' places.
  const size_t n = words.size();
  double meanC = 0, meanS = 0;
  for (size_t w = 0; w < n; ++w) {
    meanC += double(want[w].first) / double(n);
    meanS += double(words[w].first) / double(n);
  }
  double num = 0, den = 0;
  for (size_t w = 0; w < n; ++w) {
    num += (double(want[w].first) - meanC) * (double(words[w].first) - meanS);
    den += (double(want[w].first) - meanC) * (double(want[w].first) - meanC);
  }
  // One word alone: its glyphs are about seven tenths of an advance apart from its width.
  const double advance =
      den > 0 ? num / den : double(words[0].second - words[0].first + 1) / (double(want[0].second) - 0.3);
  std::snprintf(note, sizeof note, "rows %u-%u: %zu words, advance %.2f", line.top, line.bottom, n, advance);
  *seen = note;
  if (!(advance > 1.0)) return false;
  // Glyphs are about as wide as they are tall: a bar as wide as a few letters is no letter.
  if (n == 1 && advance > 2.0 * double(line.bottom - line.top)) return false;
  double margin = 0;
  for (size_t w = 0; w < n; ++w)
    margin += (double(words[w].second - words[w].first + 1) - advance * double(want[w].second)) / double(n);
  for (size_t w = 0; w < n; ++w) {
    const double start = meanS + (double(want[w].first) - meanC) * advance;
    const double span = double(words[w].second - words[w].first + 1);
    if (std::abs(double(words[w].first) - start) > 0.5 * advance) return false;
    if (std::abs(span - advance * double(want[w].second) - margin) > 0.5 * advance) return false;
  }
  return true;
}

// The text by the light columns, else by the cores (glowing glyphs), else by their hearts.
bool lineShows(const TextLine& line, const std::string& text, std::string* seen) {
  return lineShowsBy(line, line.column, text, seen) || lineShowsBy(line, line.core, text, seen) ||
         lineShowsBy(line, line.heart, text, seen);
}

int checkWords(const Image& shot, const std::string& text) {
  std::vector<std::string> notes;
  for (const TextLine& line : textLines(shot)) {
    std::string seen;
    if (lineShows(line, text, &seen)) {
      std::printf("screencheck: %s shows \"%s\"\n", seen.c_str(), text.c_str());
      return 0;
    }
    notes.push_back(seen);
  }
  std::printf("screencheck: no line shows \"%s\"; lines seen:\n", text.c_str());
  for (const std::string& n : notes) std::printf("  %s\n", n.c_str());
  return 1;
}

// The brightness of a line: the ninetieth percentile of the brightest channel of its light
// pixels (the glyphs' cores, not their filtered edges).
int lineBrightness(const Image& shot, const TextLine& line) {
  std::vector<int> values;
  for (uint32_t y = line.top; y < line.bottom; ++y)
    for (uint32_t x = 0; x < shot.width; ++x) {
      if (!line.column[x]) continue;
      const uint32_t c = shot.at(x, y);
      const int v = std::max({int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)});
      if (v > 24) values.push_back(v);
    }
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() * 9 / 10];
}

// The brightness of the first line that shows the text, -1 when none does.
int brightnessOf(const Image& shot, const std::vector<TextLine>& lines, const std::string& text) {
  for (const TextLine& line : lines) {
    std::string seen;
    if (lineShows(line, text, &seen)) return lineBrightness(shot, line);
  }
  return -1;
}

// Two lines among the screen's lines compared: with `dim` the first is drawn at most seven
// tenths as bright as the second (a disabled entry beside an enabled one); without, the first
// is at least four fifths as bright as the second (both enabled; the list's fade and the
// glyphs' edges leave a little between them).
int checkDim(const Image& shot, const std::string& first, const std::string& second, bool dim) {
  const std::vector<TextLine> lines = textLines(shot);
  const int a = brightnessOf(shot, lines, first), b = brightnessOf(shot, lines, second);
  if (a < 0 || b < 0) {
    std::printf("screencheck: no line shows \"%s\"\n", (a < 0 ? first : second).c_str());
    return 1;
  }
  std::printf("screencheck: \"%s\" at brightness %d, \"%s\" at %d\n", first.c_str(), a, second.c_str(), b);
  const bool holds = dim ? 10 * a <= 7 * b : 5 * a >= 4 * b;
  return holds ? 0 : 1;
}

// The title door: the logo, centred at (256, 100) of the 512 x 448 virtual screen at one and a
// half times its 200 x 64, fills at least a fifth of its box with bright pixels (every channel
// above 150), and the band between it and the menu's first row (from line 240) holds no line:
// its bright pixels, if any, lie within 20 virtual pixels across (the mouse pointer's arrow).
int checkLogo(const Image& shot) {
  const double kx = shot.width / 512.0, ky = shot.height / 448.0;
  auto bright = [&](uint32_t x, uint32_t y) {
    const uint32_t c = shot.at(x, y);
    return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150;
  };
  size_t logo = 0, logoAll = 0;
  for (uint32_t y = uint32_t(52 * ky); y < uint32_t(148 * ky) && y < shot.height; ++y)
    for (uint32_t x = uint32_t(106 * kx); x < uint32_t(406 * kx) && x < shot.width; ++x) ++logoAll, logo += bright(x, y);
  uint32_t left = shot.width, right = 0;
  for (uint32_t y = uint32_t(160 * ky); y < uint32_t(225 * ky) && y < shot.height; ++y)
    for (uint32_t x = 0; x < shot.width; ++x)
      if (bright(x, y)) left = std::min(left, x), right = std::max(right, x);
  const uint32_t across = right >= left ? right - left + 1 : 0;
  std::printf("screencheck: the logo's box %.1f%% bright, the band below it bright across %u pixels\n",
              100.0 * double(logo) / double(std::max<size_t>(logoAll, 1)), across);
  return 5 * logo >= logoAll && double(across) <= 20 * kx ? 0 : 1;
}

// Samples every fourth pixel: the share of the lower third in the floor's colour, of a patch
// three eighths down the middle in the wall's, and of the whole screen in neither.
int checkRoom(const Image& shot, double otherPercent) {
  const uint32_t floorColour = toollib::kDemoRoomFloorColour & 0xFFFFFF, wallColour = toollib::kDemoRoomWallColour & 0xFFFFFF;
  auto is = [&](uint32_t x, uint32_t y, uint32_t colour) { return distance(shot.at(x, y), colour) <= 24; };
  size_t lower = 0, lowerFloor = 0, all = 0, other = 0, centre = 0, centreWall = 0;
  for (uint32_t y = 0; y < shot.height; y += 4)
    for (uint32_t x = 0; x < shot.width; x += 4) {
      const bool f = is(x, y, floorColour), w = is(x, y, wallColour);
      ++all;
      other += !f && !w;
      if (3 * y >= 2 * shot.height) ++lower, lowerFloor += f;
    }
  const uint32_t cx = shot.width / 2, cy = 3 * shot.height / 8, r = std::max(2u, shot.height / 80);
  for (uint32_t y = cy - r; y <= cy + r; ++y)
    for (uint32_t x = cx - r; x <= cx + r; ++x) ++centre, centreWall += is(x, y, wallColour);
  const double floorShare = 100.0 * double(lowerFloor) / double(lower), wallShare = 100.0 * double(centreWall) / double(centre),
               otherShare = 100.0 * double(other) / double(all);
  std::printf("screencheck: floor %.1f%% of the lower third, wall %.1f%% of the middle, other %.1f%% of the screen\n",
              floorShare, wallShare, otherShare);
  return floorShare >= 50 && wallShare >= 90 && otherShare <= otherPercent ? 0 : 1;
}

// Samples every fourth pixel: the share of the screen in room B's floor or wall colour.
int checkHall(const Image& shot, double hallPercent) {
  const uint32_t floorColour = toollib::kDemoHallFloorColour & 0xFFFFFF, wallColour = toollib::kDemoHallWallColour & 0xFFFFFF;
  size_t all = 0, floor = 0, wall = 0;
  for (uint32_t y = 0; y < shot.height; y += 4)
    for (uint32_t x = 0; x < shot.width; x += 4) {
      ++all;
      floor += distance(shot.at(x, y), floorColour) <= 24;
      wall += distance(shot.at(x, y), wallColour) <= 24;
    }
  const double floorShare = 100.0 * double(floor) / double(std::max<size_t>(all, 1)),
               wallShare = 100.0 * double(wall) / double(std::max<size_t>(all, 1));
  std::printf("screencheck: the hall's floor %.1f%% and walls %.1f%% of the screen\n", floorShare, wallShare);
  return floorShare + wallShare >= hallPercent && floor > 0 && wall > 0 ? 0 : 1;
}

// Samples every fourth pixel: the shares of the screen in room A's floor and wall colours and in
// room B's; each of the four must reach the share given.
int checkDoorway(const Image& shot, double eachPercent) {
  const uint32_t colours[4] = {toollib::kDemoRoomFloorColour & 0xFFFFFF, toollib::kDemoRoomWallColour & 0xFFFFFF,
                               toollib::kDemoHallFloorColour & 0xFFFFFF, toollib::kDemoHallWallColour & 0xFFFFFF};
  size_t all = 0, counts[4] = {};
  for (uint32_t y = 0; y < shot.height; y += 4)
    for (uint32_t x = 0; x < shot.width; x += 4) {
      ++all;
      for (int i = 0; i < 4; ++i) counts[i] += distance(shot.at(x, y), colours[i]) <= 24;
    }
  double shares[4];
  bool holds = true;
  for (int i = 0; i < 4; ++i) {
    shares[i] = 100.0 * double(counts[i]) / double(std::max<size_t>(all, 1));
    holds = holds && counts[i] > 0 && shares[i] >= eachPercent;
  }
  std::printf("screencheck: room A's floor %.1f%% and walls %.1f%%, room B's floor %.1f%% and walls %.1f%% of the screen\n",
              shares[0], shares[1], shares[2], shares[3]);
  return holds ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  const bool pair = mode == "dim" || mode == "bright";
  if (argc != (pair ? 5 : mode == "logo" ? 3 : 4)) {
    std::fprintf(stderr,
                 "usage: screencheck picture SHOT.ppm N | screencheck words SHOT.ppm TEXT | screencheck room|hall|doorway "
                 "SHOT.ppm PERCENT | screencheck dim|bright SHOT.ppm TEXT OTHER | screencheck logo SHOT.ppm\n");
    return 2;
  }
  Image shot;
  if (!readPpm(argv[2], shot)) {
    std::fprintf(stderr, "screencheck: %s is not a binary PPM picture\n", argv[2]);
    return 2;
  }
  if (mode == "picture") return checkPicture(shot, size_t(std::strtoul(argv[3], nullptr, 10)));
  if (mode == "words") return checkWords(shot, argv[3]);
  if (mode == "room") return checkRoom(shot, std::strtod(argv[3], nullptr));
  if (mode == "hall") return checkHall(shot, std::strtod(argv[3], nullptr));
  if (mode == "doorway") return checkDoorway(shot, std::strtod(argv[3], nullptr));
  if (mode == "logo") return checkLogo(shot);
  if (pair) return checkDim(shot, argv[3], argv[4], mode == "dim");
  std::fprintf(stderr, "screencheck: unknown check %s\n", argv[1]);
  return 2;
}
