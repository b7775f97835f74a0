#include "demoset.h"

#include "miscaiwriter.h"
#include "propmodel.h"
#include "cutscenewriter.h"
#include "frontend/fe_gallery.h"
#include "groupbundle.h"
#include "level/missiondata.h"
#include "heromodel.h"
#include "soldiermodel.h"
#include "hudhead.h"
#include "missionwriter.h"
#include "kindmodels.h"
#include "runmission.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "chunkwriter.h"
#include "demomedia.h"
#include "core/platform/PKR/pkr.h"
#include "imagewriter.h"
#include "pc/pcresource.h"
#include "pc/pcshadertables.h"
#include "shaderasm.h"
#include "shaderlib_writer.h"
#include "pkrbuild.h"
#include "psyswriter.h"
#include "registry_writer.h"
#include "sndbank_writer.h"
#include "sound/sndscript.h"
#include "vramwriter.h"
#include "xprwriter.h"

namespace toollib {

namespace {

constexpr uint32_t kSampleRate = 22050;

// A short tone for each sample, told apart by its seed; a fifth of a second keeps the set small.
std::vector<uint8_t> sampleWav(uint32_t seed) { return wavImage(1, 16, kSampleRate / 5, kSampleRate, seed); }

// The compiled scripts that play each demo sample: the fix-up writes the sample into the first
// instruction after the script's header.
const std::map<std::string, std::vector<const char*>>& demoScripts() {
  static const std::map<std::string, std::vector<const char*>> m = {
      {"menu_moveL", {"new_cycle2", "new_slide2"}},
      {"menu_selectL", {"new_select2"}},
      {"menu_backL", {"new_cancel2"}},
      {"menu_errorL", {"new_error2"}},
      {"claw_swipe", {"harek_claw_swipe"}},
      {"claw_hit", {"harek_claw_hit"}},
      {"hero_step", {"harek_step"}},
      {"hero_jump", {"harek_jump"}},
      {"door_open", {"gDoorOpenSFX"}},
      {"glass_break", {"gGlassBreakSFX"}},
      {"alarm_loop", {"gAlarmLoopSFXN", "gOnFireSFXN", "gSteamLoopSFXN"}},
      {"pickup_chimeL", {"gPickupSFX"}},
  };
  return m;
}

std::vector<sndbank_writer::FixRef> demoRefs(const std::string& sample) {
  std::vector<sndbank_writer::FixRef> refs;
  auto it = demoScripts().find(sample);
  if (it == demoScripts().end()) return refs;
  for (const char* name : it->second) {
    int32_t t = 0, s = 0;
    if (!sndscript_find_index(name, &t, &s)) continue;
    const SNDSCRIPT_INSTRUCTION* script = gSoundScriptGroups[t].list[s].script;
    const int8_t at = script && script[0].opcode == SNDSCRIPT_OP_FLAG ? 1 : 0;
    refs.push_back({int8_t(t), int8_t(s), at});
  }
  return refs;
}

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Pixels are 0xAARRGGBB, rows top to bottom.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// The mouse pointer: a white arrow with a dark rim on a clear ground.
std::vector<uint8_t> cursorImage() {
  const uint32_t n = 32;
  std::vector<uint32_t> px(n * n, 0);
  auto inside = [](int x, int y) { return y < 24 && x >= 0 && 3 * x <= 2 * y; };
  for (int y = 0; y < int(n); ++y)
    for (int x = 0; x < int(n); ++x)
      if (inside(x, y)) {
        bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y + 1);
        px[size_t(y) * n + size_t(x)] = rim ? argb(255, 16, 16, 16) : argb(255, 240, 240, 240);
      }
  return tgaImage(n, n, px, true);
}

// The dossier device's frame pieces: a 64 x 64 frame of a bright rim on a dark ground.
std::vector<uint8_t> dossierFrameImage() {
  constexpr uint32_t kSide = 64;
  std::vector<uint32_t> px(kSide * kSide, argb(255, 10, 30, 40));
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      if (x < 4 || y < 4 || x >= kSide - 4 || y >= kSide - 4) px[y * kSide + x] = argb(255, 80, 220, 240);
  return tgaImage(kSide, kSide, px, true);
}

// A picture of cells, each a flat colour of its own with a dark rim; cell 0 (the locked one) is
// dark grey. Rows are top row first.
std::vector<uint32_t> cellPixels(uint32_t columns, uint32_t rows, uint32_t cell) {
  std::vector<uint32_t> px(size_t(columns) * rows * cell * cell);
  const uint32_t width = columns * cell;
  for (uint32_t y = 0; y < rows * cell; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t n = (y / cell) * columns + x / cell;
      const bool rim = x % cell < 2 || y % cell < 2 || x % cell >= cell - 2 || y % cell >= cell - 2;
      const uint32_t r = n == 0 ? 60 : 40 + (n * 53) % 200, g = n == 0 ? 60 : 40 + (n * 97) % 200,
                     b = n == 0 ? 60 : 40 + (n * 151) % 200;
      px[size_t(y) * width + x] = rim ? argb(255, 20, 20, 20) : argb(255, r, g, b);
    }
  return px;
}

// The dossier's portraits "bio.tga": an 8 x 4 atlas of 16-pixel cells.
std::vector<uint8_t> portraitAtlasImage() { return tgaImage(128, 64, cellPixels(8, 4, 16), true); }

// A soft round shadow: black, fully covering at the centre and fading to clear at the rim.
std::vector<uint8_t> shadowImage() {
  const uint32_t n = 64;
  std::vector<uint32_t> px(n * n);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      double dx = (double(x) + 0.5 - n / 2.0) / (n / 2.0), dy = (double(y) + 0.5 - n / 2.0) / (n / 2.0);
      double r = dx * dx + dy * dy;
      px[y * n + x] = argb(r >= 1.0 ? 0 : uint32_t(255.0 * (1.0 - r)), 0, 0, 0);
    }
  return tgaImage(n, n, px, true);
}

constexpr uint32_t kScreenSide = 256;

// A full-screen picture: a vertical gradient between two colours crossed by three slanted
// bands, so the start-up screens are told apart at a glance.
std::vector<uint32_t> screenPixels(uint32_t top, uint32_t bottom, uint32_t band) {
  const uint32_t w = kScreenSide, h = kScreenSide;
  std::vector<uint32_t> px(w * h);
  auto mix = [](uint32_t a, uint32_t b, uint32_t shift, uint32_t t, uint32_t span) {
    uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    return (ca * (span - t) + cb * t) / span;
  };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = argb(255, mix(top, bottom, 16, y, h - 1), mix(top, bottom, 8, y, h - 1), mix(top, bottom, 0, y, h - 1));
      uint32_t d = (x + 2 * (h - y)) % 96;
      if (x > 64 && x < 192 && y > 48 && y < 208 && d < 12) c = band;
      px[y * w + x] = c;
    }
  return px;
}

std::vector<uint32_t> assembled(const std::string& text) {
  ShaderAsmResult r = assembleShader(text);
  return r.ok ? r.tokens : std::vector<uint32_t>{};
}

constexpr uint32_t kScreenSpaceVertexShader = 134;

bool hasTexture(VsDecl d) {
  return d == VSDECL_STANDARD || d == VSDECL_BUMP || d == VSDECL_ANIM_TEX || d == VSDECL_ANIM_TEX_SKIN;
}

// A square 32-bit texture of the packed-resource format: its texels in the swizzled order the
// renderer reads, one level.
XprTexture packedTexture(uint32_t log2Side, const std::vector<uint32_t>& argbRows) {
  const uint32_t side = 1u << log2Side;
  XprTexture t;
  t.format = 0x06;  // A8R8G8B8
  t.levels = 1;
  t.log2Width = t.log2Height = log2Side;
  t.data.resize(size_t(side) * side * 4);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      uint32_t at = pcresource_swizzle_index(x, y, side, side) * 4, v = argbRows[size_t(y) * side + x];
      for (int b = 0; b < 4; ++b) t.data[at + uint32_t(b)] = uint8_t(v >> (8 * b));
    }
  return t;
}

XprTexture whiteTexture() { return packedTexture(2, std::vector<uint32_t>(16, 0xFFFFFFFFu)); }

// Frame f of the loading icon: a ring of eight dots, the lit one moving a step each frame.
XprTexture loadingIconFrame(uint32_t f) {
  const uint32_t side = 32;
  std::vector<uint32_t> px(side * side, 0);
  for (uint32_t k = 0; k < 8; ++k) {
    double a = 6.283185307179586 * double(k) / 8.0;
    double cx = 16 + 10 * std::cos(a), cy = 16 + 10 * std::sin(a);
    uint32_t level = (k == f * 2 || k == f * 2 + 1) ? 255 : 96;
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x)
        if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) < 9.0)
          px[y * side + x] = argb(level, 255, 255, 255);
  }
  return packedTexture(5, px);
}

// The loading word: a row of letter-like blocks on a clear ground.
XprTexture loadingWord() {
  const uint32_t side = 64;
  std::vector<uint32_t> px(side * side, 0);
  for (uint32_t y = 26; y < 38; ++y)
    for (uint32_t x = 4; x < 60; ++x)
      if ((x - 4) % 8 < 6 && !((x - 4) / 8 % 2 == 1 && y > 31 && y < 34)) px[y * side + x] = argb(255, 230, 230, 230);
  return packedTexture(6, px);
}

// The 5 x 7 shapes of the demo set's glyphs, rows top to bottom, '#' lit.
struct GlyphShape {
  char code;
  const char* rows;  // 35 characters
};
constexpr GlyphShape kGlyphShapes[] = {
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...##...###..##.#.##..###...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "####.....#....#.###.....#....#####."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
    {'!', "..#....#....#....#....#.........#.."}, {'"', ".#.#..#.#.........................."},
    {'\'', "..#....#..........................."}, {'(', "...#...#...#....#....#.....#.....#."},
    {')', ".#.....#.....#....#....#...#...#..."}, {',', "...........................#...#..."},
    {'-', "...............#####..............."}, {'.', "................................#.."},
    {'/', "....#....#...#...#...#...#....#...."}, {':', ".......#...............#..........."},
    {'?', ".###.#...#....#...#...#.........#.."}, {'+', ".......#....#..#####..#....#......."},
    {'=', "..........#####.....#####.........."},
};

// The glyph's pattern in an 8 x 8 cell (bit y * 8 + x), its shape one texel in from the left;
// 0 for a code without a shape.
uint64_t glyphPattern(uint32_t code) {
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  for (const GlyphShape& g : kGlyphShapes) {
    if (uint8_t(g.code) != code) continue;
    uint64_t p = 0;
    for (uint32_t y = 0; y < 7; ++y)
      for (uint32_t x = 0; x < 5; ++x)
        if (g.rows[y * 5 + x] == '#') p |= uint64_t(1) << (y * 8 + x + 1);
    return p;
  }
  return 0;
}

// The pattern grown by one texel in every direction, inside the cell.
uint64_t grown(uint64_t p) {
  uint64_t out = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t sx = x + dx, sy = y + dy;
          if (sx >= 0 && sx < 8 && sy >= 0 && sy < 8 && (p >> (sy * 8 + sx) & 1)) out |= uint64_t(1) << (y * 8 + x);
        }
  return out;
}

}  // namespace

std::vector<DemoBundle> demoTexturePacks() {
  XprContents system;
  // Texture 1 is the white texture, 2 to 5 the loading icon's frames, 6 the English loading
  // word; texture 0 is white as well.
  system.textures = {whiteTexture(), whiteTexture()};
  for (uint32_t f = 0; f < 4; ++f) system.textures.push_back(loadingIconFrame(f));
  system.textures.push_back(loadingWord());
  XprContents english;
  english.textures = {loadingWord()};
  return {{"data\\rend_system_textures.xpr", writeXpr(system)}, {"data\\loading_E.xpr", writeXpr(english)}};
}

std::vector<DemoShaderFile> demoShaderFiles() {
  // Every vertex shader but 134 transforms the position by the world-view-projection (c2-c5,
  // loaded as the matrix's rows: the position is a row vector, so it weighs the rows) and passes
  // the diffuse colour on, and the first texture coordinates where its declaration
  // has them. Every pixel shader modulates its first texture by the colour, or passes the
  // colour alone where its material uses no texture stage.
  std::vector<LibraryShader> library;
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) {
    std::string text = "vs.1.1\nmul r0, v0.x, c2\nmad r0, v0.y, c3, r0\nmad r0, v0.z, c4, r0\nadd oPos, r0, c5\nmov oD0, v11\n";
    // The screen-space shader's positions are clip-space coordinates already (movie frames, still
    // images, the loading indicator and the screen effects' quads).
    if (id == kScreenSpaceVertexShader) text = "vs.1.1\nmov oPos, v0\nmov oD0, v11\n";
    if (hasTexture(gVsDescriptors[id].decl)) text += "mov oT0.xy, v4\n";
    library.push_back({id, assembled(text)});
  }
  std::vector<DemoShaderFile> files = {{"shaders\\shaders.bin", shaderLibraryFile(library)}};
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id) {
    const PS_ENTRY& ps = gPixelShaderTable[id];
    if (!ps.file) continue;
    const char* text = ps.stages ? "ps.1.1\ntex t0\nmul r0, t0, v0\n" : "ps.1.1\nmov r0, v0\n";
    files.push_back({std::string("shaders\\") + ps.file, shaderBytes(assembled(text))});
  }
  return files;
}

std::vector<DemoImage> demoImages() {
  return {
      {"cursor.tga", cursorImage()},
      {"lshadow.tga", shadowImage()},
      {"qx_extras.tga", dossierFrameImage()},
      {"bio.tga", portraitAtlasImage()},
      {"cs.tga", portraitAtlasImage()},
  };
}

std::vector<DemoPicture> demoScreenPictures() {
  return {
      {"data\\lang\\English_PAL\\UK_Legal_screen_XBOX.xpr", kScreenSide, kScreenSide,
       screenPixels(argb(255, 30, 60, 160), argb(255, 0, 0, 0), argb(255, 240, 200, 60))},
      {"data\\lang\\English_PAL\\UK_TITLESCREEN.xpr", kScreenSide, kScreenSide,
       screenPixels(argb(255, 90, 20, 10), argb(255, 10, 4, 2), argb(255, 230, 200, 150))},
      // The save point's background, "sp_back".
      {"data\\savepoint.xpr", kScreenSide, kScreenSide,
       screenPixels(argb(255, 20, 50, 40), argb(255, 2, 6, 4), argb(255, 150, 190, 160))},
      // The demo mission's act: its loading still and the front end's act pictures.
      {"data\\lang\\English_PAL\\UK_act1.xpr", kScreenSide, kScreenSide,
       screenPixels(argb(255, 20, 70, 40), argb(255, 4, 10, 6), argb(255, 200, 230, 160))},
  };
}

std::vector<DemoBundle> demoScreenPacks() {
  std::vector<DemoBundle> out;
  for (const DemoPicture& p : demoScreenPictures()) {
    // The still image is drawn with its last row at the top of the screen: the rows go in
    // bottom row first.
    std::vector<uint32_t> rows(p.pixels.size());
    for (uint32_t y = 0; y < p.height; ++y)
      std::copy_n(p.pixels.begin() + size_t(p.height - 1 - y) * p.width, p.width, rows.begin() + size_t(y) * p.width);
    XprContents pack;
    pack.textures = {packedTexture(8, rows)};
    out.push_back({p.path, writeXpr(pack)});
  }
  return out;
}

std::vector<DemoBundle> demoGalleryPacks() {
  // The costume pictures "data\\comics.xpr": a vertical strip of eight 16-pixel cells (cell 0
  // locked, k + 1 costume k) on a 128-pixel square texture, rows bottom first as the packs keep
  // them.
  std::vector<uint32_t> strip = cellPixels(1, 8, 16), rows(128 * 128);
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x) rows[size_t(127 - y) * 128 + x] = strip[size_t(y) * 16 + x / 8];
  XprContents pack;
  pack.textures = {packedTexture(7, rows)};
  std::vector<DemoBundle> out = {{"data\\comics.xpr", writeXpr(pack)}};
  // The production art: a small picture of a colour of its own for each name of both tables.
  std::set<std::string> seen;
  for (int32_t us = 0; us < 2; ++us)
    for (int32_t n = 0; n < FE_ART_PICTURES; ++n) {
      const std::string name = FE_PRODUCTIONART_TableName(us, n);
      if (!seen.insert(name).second) continue;
      const uint32_t c = uint32_t(seen.size());
      XprContents art;
      art.textures = {packedTexture(4, std::vector<uint32_t>(256, argb(255, 40 + (c * 37) % 200, 40 + (c * 71) % 200,
                                                                          40 + (c * 113) % 200)))};
      out.push_back({"data\\artwork\\" + name + ".xpr", writeXpr(art)});
    }
  return out;
}

std::vector<DemoBundle> demoViewerBundles() {
  std::vector<DemoBundle> out;
  // Two characters shared by the dossier's rows, each a small bone chain with a slow idle, and
  // two logo models; the ids lie where the rows' animation searches start.
  struct Viewer {
    const char* file;
    const char* model;
    uint32_t bones;
    std::vector<uint16_t> anims;
  };
  const Viewer viewers[] = {{"VIEWER_ALLY.ALL", "viewer_ally", 4, {1000, 10000}},
                            {"VIEWER_BRUTE.ALL", "viewer_brute", 5, {1000, 10005, 10010}},
                            {"VIEWER_LOGO_A.MDL", "viewer_logo_a", 1, {9000}},
                            {"VIEWER_LOGO_B.MDL", "viewer_logo_b", 1, {9000}}};
  for (const Viewer& v : viewers) {
    ChunkStream s;
    s.chunk("MODE", modelBodyFrom(boneChain(v.model, v.bones, 0.5f)));
    s.chunk("LODY", lodBody(100.0f));
    for (const uint16_t id : v.anims) {
      AnimSpec a;
      a.id = id;
      a.name = std::string(v.model) + "_" + std::to_string(id);
      a.duration = 2.0f;
      s.chunk("ANIM", animBodyFrom(a));
    }
    s.term();
    out.push_back({std::string("data\\") + v.file, s.bytes()});
  }
  // The six costumes after the first: the hero's skeleton under the costume's name, with his
  // idle.
  for (const char* file : {"BLUE_AND_GOLD_COSTUME.MDL", "INGAMEHOMEPOSE_TAN_BROWN.MDL", "INGAMEHOMEPOSE_TOVPRELL.MDL",
                           "INGAMEHOMEPOSE_Q7MOVIE.MDL", "INGAMEHOMEPOSE_VESTREL.MDL", "INGAMEHOMEPOSE_CASUAL.MDL"}) {
    std::string name(file);
    name = name.substr(0, name.size() - 4);
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    ChunkStream s;
    s.chunk("MODE", modelBodyFrom(heroModelSpec(name.c_str())));
    s.chunk("ANIM", animBodyFrom(heroAnimSpec(8946)));
    s.term();
    out.push_back({std::string("data\\") + file, s.bytes()});
  }
  return out;
}

std::vector<DemoBundle> demoChallengeBundles() {
  // The three medals and the padlock: a one-bone model each with a slow animation 0.
  std::vector<DemoBundle> out;
  for (const char* file : {"DOGTAG_BRON.MDL", "DOGTAG_SILV.MDL", "DOGTAG_GOLD.MDL", "LOCKED.MDL"}) {
    std::string name(file);
    name = name.substr(0, name.size() - 4);
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    ChunkStream s;
    s.chunk("MODE", modelBodyFrom(boneChain(name.c_str(), 1, 0.5f)));
    s.chunk("LODY", lodBody(100.0f));
    AnimSpec a;
    a.id = 0;
    a.name = name + "_0";
    a.duration = 2.0f;
    s.chunk("ANIM", animBodyFrom(a));
    s.term();
    out.push_back({std::string("data\\") + file, s.bytes()});
  }
  return out;
}

std::vector<DemoBundle> demoChallengeLevels() {
  // The writer's one-room mission under each medal's name, entered at the challenge's start
  // point ('R' + c), mission number 1.
  std::vector<DemoBundle> out;
  const char* const words[3] = {"bronze", "silver", "gold"};
  for (int32_t c = 0; c < 3; ++c) {
    MissionWriter m = tinyMission('R' + c, "demo_room");
    m.missionNumber = 1;
    out.push_back({std::string("data\\levels\\") + words[c] + "_challenge.dsm", m.file()});
  }
  return out;
}

std::vector<uint8_t> demoPreviewModel(bool linkedWorldModel) {
  ChunkStream s;
  s.chunk("MODE", modelBodyFrom(heroModelSpec("pre_model")));
  s.chunk("CDEF", bytesBody(collisionDefBytes(heroCollisionDef())));
  if (linkedWorldModel) s.chunk("MODE", modelBodyFrom(boneChain("pre_world", 1, 1.0f, 0x8)));
  s.term();
  return s.bytes();
}

std::vector<DemoBundle> demoPreviewFiles() {
  std::vector<DemoBundle> out = {{"preview\\pre_model.mdl", demoPreviewModel(false)}};
  const uint32_t ids[4] = {8946, 265, 8949, 2150};
  for (int32_t i = 0; i < 4; ++i) {
    AnimSpec a = heroAnimSpec(ids[i]);
    if (ids[i] == 2150) {
      // One channel of bone 0 (a later channel would overwrite an earlier one's word): the right
      // arm's hit over the middle, a hit effect from a third, keypoint 1 from half way.
      const uint16_t n = uint16_t(std::lround(a.duration / a.frameTime));
      a.channels = {{{0, 0, 0},
                     {0, uint16_t(n / 5), 0x20000},
                     {0, uint16_t(n / 3), 0x20000 | 0x1},
                     {0, uint16_t(n / 2), 0x20000 | 0x100},
                     {0, uint16_t(3 * n / 5), 0x100},
                     {0, n, 0x100}}};
    }
    out.push_back({"preview\\pre_ani" + std::to_string(i + 1) + ".ani", animationFile({a})});
  }
  return out;
}

const std::vector<DemoBank>& demoBanks() {
  // Menu sounds end in L so they load as 2-D buffers; the hero's and the shared sounds are 3-D
  // except the pick-up chime.
  static const std::vector<DemoBank> banks = {
      {"frontend", {"menu_moveL", "menu_selectL", "menu_backL", "menu_errorL"}},
      {"ravvik", {"claw_swipe", "claw_hit", "hero_step", "hero_jump"}},
      {"global", {"door_open", "glass_break", "alarm_loop", "pickup_chimeL"}},
  };
  return banks;
}

std::vector<DemoBundle> demoSpriteSet() {
  constexpr uint32_t kSide = 256, kCell = 8, kCells = kSide / kCell;
  std::vector<uint32_t> px(kSide * kSide, 0);
  VramSetDesc set;
  set.pageCount = 1;
  set.sprites.resize(745);
  uint32_t cell = 0;
  // Places a picture in the next 8 x 8 cell; bit (y * 8 + x) of the pattern lights that texel.
  auto place = [&](uint32_t id, const std::string& name, uint64_t pattern, int16_t w, int16_t h, uint32_t advance) {
    const uint32_t cx = (cell % kCells) * kCell, cy = (cell / kCells) * kCell;
    ++cell;
    for (uint32_t y = 0; y < kCell; ++y)
      for (uint32_t x = 0; x < kCell; ++x)
        if (pattern >> (y * kCell + x) & 1) px[(cy + y) * kSide + cx + x] = argb(255, 255, 255, 255);
    VramSpriteDesc& d = set.sprites[id];
    d.page = 0;
    d.width = w;
    d.height = h;
    d.advance = advance;
    d.nameIndex = uint32_t(set.names.size());
    d.uMin = float(cx) / kSide;
    d.vMin = float(cy) / kSide;
    d.uMax = float(cx + kCell) / kSide;
    d.vMax = float(cy + kCell) / kSide;
    set.names.push_back(name);
  };
  place(0, "badge", 0x3C7EFFFFFFFF7E3Cull, 16, 16, 0);
  place(112, "ripple", 0xAA55AA55AA55AA55ull, 8, 8, 0);
  place(100, "puff", 0x183C7EFFFF7E3C18ull, 8, 8, 0);
  // The HUD's pictures: the objective marker, the hero's and two bosses' panels, the dog tag,
  // the turret's sight, the strike and pointer arrows, and the rig gun's gauge, heat and ring.
  place(27, "hud_objective", 0x183C7EFF7E3C1800ull, 16, 16, 0);
  place(37, "hud_panel", 0xFF818181818181FFull, 184, 73, 0);
  place(38, "hud_boss_panel", 0xFFC3A59999A5C3FFull, 156, 62, 0);
  place(39, "hud_boss_panel2", 0xFF8199A5A59981FFull, 156, 62, 0);
  place(68, "hud_dogtag", 0x3C4281818181423Cull, 12, 16, 0);
  place(418, "hud_sight", 0x1818187EE7181818ull, 28, 28, 0);
  place(440, "hud_strike_arrow", 0x183C7EFF18181818ull, 16, 16, 0);
  place(448, "hud_pointer_arrow", 0x80C0E0F0F0E0C080ull, 16, 16, 0);
  place(457, "hud_gun_gauge", 0xFF818181818181FFull, 100, 120, 0);
  place(458, "hud_gun_ring", 0x3C4281818181423Cull, 64, 64, 0);
  place(459, "hud_gun_heat", 0xFFFFC3C3C3C3FFFFull, 100, 120, 0);
  // The modal screens' panel texture (a soft check that scrolls) and the strike list's two
  // figures, the striker and the one struck.
  place(455, "pause_panel", 0xCC33CC33CC33CC33ull, 64, 64, 0);
  place(14, "strike_figure", 0x18183C5A18242442ull, 16, 16, 0);
  place(15, "strike_target", 0x3C3C18FF183C6642ull, 16, 16, 0);
  // Glyph of code c: the letter, digit or sign in 5 x 7 texels (lower case as upper case) in the
  // outline font 253, which the printer draws in the print colour, over the same shape grown by a
  // texel in the start-up font 117, which it draws black first, so text keeps a dark rim on any
  // ground. Codes without a shape keep a frame with a pattern of the code's bits inside.
  for (uint32_t code = 33; code <= 168; ++code) {
    uint64_t p = glyphPattern(code);
    if (!p) p = 0x7E4242424242427Eull | (uint64_t(code) * 0x9E3779B97F4A7C15ull & 0x00003C3C3C3C0000ull);
    place(253 + (code - 33), "font253_" + std::to_string(code), p, 8, 16, 8);
  }
  for (uint32_t code = 33; code <= 168; ++code) {
    uint64_t p = glyphPattern(code);
    p = p ? grown(p) : 0x3C4242424242423Cull | (uint64_t(code) * 0x9E3779B97F4A7C15ull & 0x00003C3C3C3C0000ull);
    place(117 + (code - 33), "font117_" + std::to_string(code), p, 8, 16, 7);
  }
  // The front end's menu font 461 and its taller title font 597: the same shapes, one texel
  // narrower an advance.
  for (uint32_t code = 33; code <= 168; ++code) {
    uint64_t p = glyphPattern(code);
    if (!p) p = 0x7E4242424242427Eull;
    place(461 + (code - 33), "font461_" + std::to_string(code), p, 8, 16, 7);
    place(597 + (code - 33), "font597_" + std::to_string(code), p, 8, 22, 7);
  }
  // The title screen's logo in each language's set: a framed plate, 200 x 64.
  const std::pair<uint32_t, const char*> logos[] = {
      {49, "logo_us"}, {101, "logo_fr"}, {102, "logo_it"}, {103, "logo_es"}, {104, "logo_uk"}};
  for (const auto& [id, name] : logos) place(id, name, 0xFF81BDA5A5BD81FFull, 200, 64, 0);
  for (uint32_t b = 0; b < 12; ++b)
    place(733 + b, "button_" + std::to_string(b), 0x3C7EFFFFFFFF7E3Cull ^ (uint64_t(b + 1) << 27), 16, 16, 16);
  // The hero's claw trails: a streak of light across the cell, placed last so the cells before
  // it stay where they were.
  place(74, "claw_trail", 0x0000FFFFFFFF0000ull, 8, 8, 0);
  XprContents page;
  page.textures = {packedTexture(8, px)};  // the whole 256 x 256 page the cells are laid out on
  return {{"DATA\\VRAM\\VRAMTGA_0.INF", writeVramInf(set)},
          {"DATA\\VRAM\\VRAMTGA_0.TPS", writeVramTps(set.pageCount)},
          {"DATA\\VRAM\\VRAMTGA_0.xpr", writeXpr(page)}};
}

std::vector<DemoBundle> demoBundles() {
  std::vector<DemoBundle> out;
  {
    // The hero's on-screen display: one model with a single level of detail, and the hero's
    // head in the HUD with its facial animations.
    ChunkStream s;
    s.chunk("MODE", modelBodyFrom(hudHeadModelSpec("lod_model.mdl")));
    s.chunk("LODY", lodBody(100.0f));
    for (const AnimSpec& a : hudHeadAnimSpecs()) s.chunk("ANIM", animBodyFrom(a));
    // The bundle's last model is the one its load answers.
    s.chunk("MODE", modelBody("harek_hud"));
    s.chunk("LODY", lodBody(100.0f));
    s.term();
    out.push_back({"data\\harek_hud.all", s.bytes()});
  }
  // The hero's and the soldiers' animations, each set in its own share.
  struct Share {
    const char* path;
    const char* share;
    std::vector<const char*> anims;
  };
  const Share shares[] = {{"data\\harshare.all", "harek", {"idle", "walk", "run"}},
                          {"data\\soldanims.all", "soldier", {"idle", "patrol"}}};
  for (const Share& sh : shares) {
    ChunkStream s;
    for (const char* a : sh.anims) s.chunk("ANIM", animBody(a, sh.share));
    s.term();
    out.push_back({sh.path, s.bytes()});
  }
  return out;
}

std::vector<DemoBundle> demoEffectModelBundles() {
  std::vector<DemoBundle> out;
  // The effects layer's five models, each a bundle of its own; the circling stars play their
  // first animation.
  for (const char* name : {"muzzle_flash.mdl", "impact1.mdl", "exit_fire.mdl", "slash_impact.mdl", "seeing_stars.mdl"}) {
    ChunkStream s;
    s.chunk("MODE", modelBody(name));
    s.chunk("LODY", lodBody(100.0f));
    if (std::string(name) == "seeing_stars.mdl") {
      AnimSpec a;
      a.id = 1;
      a.name = "seeing_stars_spin";
      a.duration = 1.0f;
      s.chunk("ANIM", animBodyFrom(a));
    }
    s.term();
    out.push_back({std::string("data\\") + name, s.bytes()});
  }
  return out;
}

std::vector<DemoBundle> demoFrontEndBundles() {
  std::vector<DemoBundle> out;
  {
    // The front end's bundles: the back sphere the screens turn in front of, and the title
    // screen's door, a dark and a bright model, each with its opening (0), closing (1) and
    // start-of-play (33) animations, each shorter than the door's waits.
    ChunkStream s;
    s.chunk("MODE", modelBody("back_sphere"));
    s.chunk("LODY", lodBody(100.0f));
    s.term();
    out.push_back({"data\\frontend.all", s.bytes()});
    ChunkStream door;
    for (const char* model : {"frontdoor_dark.mdl", "frontdoor_bright.mdl"}) {
      door.chunk("MODE", modelBody(model));
      door.chunk("LODY", lodBody(100.0f));
      for (const uint16_t id : {uint16_t(0), uint16_t(1), uint16_t(33)}) {
        AnimSpec a;
        a.id = id;
        a.name = std::string(model).substr(0, std::string(model).size() - 4) + "_" + std::to_string(id);
        a.duration = kDemoDoorAnimationSeconds;
        door.chunk("ANIM", animBodyFrom(a));
      }
    }
    door.term();
    out.push_back({"data\\frontdoor_dark.all", door.bytes()});
  }
  return out;
}

DemoBundle demoParticleSet() {
  // Dust kicked up where a body lands: a burst of grey puffs that grow and fade.
  PsysDefDesc dust;
  dust.name = "dustcloud";
  dust.flags = 0x00000004 | 0x00000200;
  dust.shape = 1;
  dust.sizeX = 0.3f;
  dust.speed = 0.02f;
  dust.speedSpread = 0.01f;
  dust.angleSpread = 60;
  dust.life = 45;
  dust.lifeSpread = 10;
  dust.minBurst = 8;
  dust.maxBurst = 12;
  dust.gravity = 0.0005f;
  dust.maxParticles = 48;
  dust.palette = {0x9A9080, 0x8A8478, 0x7A766E};
  dust.colourMode = 2;
  dust.sprite = "puff";
  dust.size = psysGraph({{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 1.0f}}, 0.1f, 0.6f);
  dust.alpha = psysGraph({{0.0f, 1.0f}, {0.7f, 0.6f}, {1.0f, 0.0f}}, 0, 160);
  dust.spin = psysConstant(0.01f);
  // A fine red spray with gravity; each drop leaves a small splash where it dies.
  auto splash = std::make_shared<PsysDefDesc>();
  splash->name = "bloodsplash";
  splash->flags = 0x10000000;  // kind 1: a death definition
  splash->life = 12;
  splash->maxBurst = 2;
  splash->maxParticles = 16;
  splash->palette = {0x700000};
  splash->sprite = "puff";
  splash->probability = 0.5f;
  splash->size = psysGraph({{0.0f, 0.5f}, {1.0f, 1.0f}}, 0.02f, 0.06f);
  splash->alpha = psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 200);
  PsysDefDesc blood;
  blood.name = "bloodmist";
  blood.flags = 0x00000200 | 0x00000008;
  blood.shape = 2;
  blood.sizeX = 0.05f;
  blood.speed = 0.04f;
  blood.speedSpread = 0.02f;
  blood.angleSpread = 40;
  blood.velocityMode = 1;
  blood.life = 30;
  blood.lifeSpread = 8;
  blood.minBurst = 10;
  blood.maxBurst = 16;
  blood.gravity = -0.002f;
  blood.maxParticles = 64;
  blood.palette = {0xA00000, 0x800000, 0x600000};
  blood.colourMode = 0;
  blood.sprite = "puff";
  blood.size = psysGraph({{0.0f, 0.3f}, {1.0f, 1.0f}}, 0.03f, 0.12f);
  blood.alpha = psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 220);
  blood.death = splash;
  // Bright sparks off a claw strike, with a short flash beside them.
  PsysDefDesc spark;
  spark.name = "clawspark";
  spark.flags = 0x00000200 | 0x00400000;
  spark.speed = 0.08f;
  spark.speedSpread = 0.04f;
  spark.angleSpread = 90;
  spark.life = 14;
  spark.lifeSpread = 4;
  spark.minBurst = 6;
  spark.maxBurst = 10;
  spark.gravity = -0.004f;
  spark.maxParticles = 40;
  spark.palette = {0xFFF0C0, 0xFFD080, 0xFF9040};
  spark.sprite = "puff";
  spark.widthFactor = 0.2f;
  spark.size = psysConstant(0.04f);
  spark.alpha = psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 255);
  PsysFlareDesc flash;
  flash.sprite = "puff";
  flash.life = 6;
  flash.palette = {0xFFFFE0};
  flash.size = psysGraph({{0.0f, 1.0f}, {1.0f, 0.2f}}, 0.1f, 0.4f);
  flash.stretch = psysConstant(1.0f);
  flash.alpha = psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 255);
  spark.flares = {flash};
  // The hand-to-hand hit bursts and the explosions: one burst of puffs each, in their colours.
  auto burst = [](const char* name, std::vector<uint32_t> palette, uint16_t count, int32_t life, float speed,
                  float size) {
    PsysDefDesc d;
    d.name = name;
    d.flags = 0x00000200;
    d.speed = speed;
    d.speedSpread = speed * 0.5f;
    d.angleSpread = 180;
    d.life = life;
    d.lifeSpread = life / 4;
    d.minBurst = d.maxBurst = count;
    d.maxParticles = uint16_t(count * 2);
    d.palette = std::move(palette);
    d.sprite = "puff";
    d.size = psysGraph({{0.0f, 0.4f}, {1.0f, 1.0f}}, size * 0.5f, size);
    d.alpha = psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 220);
    return d;
  };
  const PsysDefDesc hits[] = {
      burst("alphablock", {0xC0E0FF, 0xFFFFFF}, 6, 10, 0.03f, 0.15f),
      burst("ravvikimpact", {0xFF6040, 0xFFC080}, 8, 12, 0.05f, 0.12f),
      burst("bangbangimpact3", {0xFFF0A0, 0xFFFFFF}, 10, 12, 0.06f, 0.14f),
      burst("bangbangimpact4", {0xFFE0A0}, 6, 10, 0.04f, 0.1f),
      burst("bloodspurt", {0xA00000, 0x700000}, 12, 24, 0.05f, 0.06f),
      burst("quenbyexplo", {0xFFD040, 0xFF8020, 0x603020}, 24, 40, 0.08f, 0.8f),
      burst("oilbarrelexplo", {0xFFA020, 0xC04010, 0x302020}, 28, 50, 0.1f, 1.0f),
      burst("masonrydust", {0xB0A890, 0x908878}, 10, 40, 0.02f, 0.3f),
  };
  // The shots' and the snow's effects: sparks off a wall, snow thrown up by a shot, by a furrow
  // and by a landing, and the vortex's debris.
  const PsysDefDesc gameEffects[] = {
      burst("bulletwallspark", {0xFFF0C0, 0xFFB060}, 6, 12, 0.08f, 0.04f),
      burst("m1bullethitsnow", {0xFFFFFF, 0xE8F0F8}, 10, 30, 0.03f, 0.2f),
      burst("m1snowtrough", {0xFFFFFF, 0xE8F0F8}, 4, 30, 0.02f, 0.15f),
      burst("m1snowslam", {0xFFFFFF, 0xE8F0F8}, 12, 40, 0.03f, 0.3f),
      burst("tornadodebris", {0x806040, 0x605040, 0x404040}, 16, 60, 0.06f, 0.2f),
  };
  // The weather: camera-locked rain and snow wrapped into a cube round the camera, and the
  // windscreen's drops, flakes and noise on the lens.
  auto weatherDef = [](const char* name, uint32_t flags, std::vector<uint32_t> palette, float speed,
                       uint16_t burst, int32_t life, float size, bool wrap) {
    PsysDefDesc d;
    d.name = name;
    d.flags = 0x00000001 | flags;
    d.speed = speed;
    d.pitch = 4.712389f;
    d.angleSpread = 5;
    d.life = life;
    d.minInterval = d.maxInterval = 1;
    d.minBurst = d.maxBurst = burst;
    d.maxParticles = int32_t(burst) * life;
    d.cullDistance = 12.0f;
    d.palette = std::move(palette);
    d.sprite = "puff";
    d.size = psysConstant(size);
    d.alpha = psysGraph({{0.0f, 0.0f}, {0.2f, 1.0f}, {1.0f, 1.0f}}, 0, 160);
    if (wrap) {
      PsysActionDesc a;
      a.type = 19;  // wrapped into the cube round the camera
      a.f32(0x04, 8.0f);
      d.actions.push_back(a);
    }
    return d;
  };
  const PsysDefDesc weather[] = {
      weatherDef("m7rain", 0x01000000, {0xA0B0C0, 0xC0D0E0}, 0.25f, 8, 40, 0.02f, true),
      weatherDef("m7windscreenrain", 0x08000000, {0xC0D0E0}, 0.001f, 1, 60, 0.06f, false),
      weatherDef("m7windscreennoise", 0x08000000, {0x808890}, 0.0f, 1, 20, 0.1f, false),
      weatherDef("m1turbsnow", 0x01000000, {0xFFFFFF, 0xE0E8F0}, 0.05f, 6, 120, 0.03f, true),
      weatherDef("m3windscreensnow", 0x08000000, {0xFFFFFF}, 0.001f, 1, 90, 0.05f, false),
  };
  ChunkStream s;
  for (const PsysDefDesc* d : {&dust, &blood, &spark}) s.chunk("PSYS", writePsys(*d).body);
  for (const PsysDefDesc& d : hits) s.chunk("PSYS", writePsys(d).body);
  for (const PsysDefDesc& d : gameEffects) s.chunk("PSYS", writePsys(d).body);
  for (const PsysDefDesc& d : weather) s.chunk("PSYS", writePsys(d).body);
  for (const PsysDefDesc& d : demoNamedEffectDefs()) s.chunk("PSYS", writePsys(d).body);
  s.term();
  return {"data\\effects\\m0particle.all", s.bytes()};
}

std::vector<PsysDefDesc> demoNamedEffectDefs() {
  // A grey puff every frame for as long as its host flies, left behind to spread and fade.
  PsysDefDesc trail;
  trail.name = "missiletrail";
  trail.flags = 0x00000001;  // continuous
  trail.speed = 0.004f;
  trail.speedSpread = 0.002f;
  trail.angleSpread = 180;
  trail.life = 45;
  trail.lifeSpread = 10;
  trail.minInterval = trail.maxInterval = 1;
  trail.minBurst = trail.maxBurst = 2;
  trail.maxParticles = 128;
  trail.palette = {0xC0C0C0, 0x909090};
  trail.sprite = "puff";
  trail.size = psysGraph({{0.0f, 0.2f}, {1.0f, 1.0f}}, 0.1f, 0.6f);
  trail.alpha = psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 180);
  // A few green drops that fall from the limb they leave.
  PsysDefDesc drip;
  drip.name = "m1slimedrip2";
  drip.flags = 0x00000200;
  drip.speed = 0.005f;
  drip.speedSpread = 0.003f;
  drip.angleSpread = 40;
  drip.pitch = 4.712389f;
  drip.gravity = 0.004f;
  drip.life = 40;
  drip.lifeSpread = 10;
  drip.minBurst = 2, drip.maxBurst = 4;
  drip.maxParticles = 8;
  drip.palette = {0x60C020, 0x80E040};
  drip.sprite = "puff";
  drip.size = psysConstant(0.04f);
  drip.alpha = psysGraph({{0.0f, 1.0f}, {0.8f, 1.0f}, {1.0f, 0.0f}}, 0, 220);
  // A bright blue-white burst.
  PsysDefDesc plasma;
  plasma.name = "plasmaexplo";
  plasma.flags = 0x00000200;
  plasma.speed = 0.07f;
  plasma.speedSpread = 0.035f;
  plasma.angleSpread = 180;
  plasma.life = 20;
  plasma.lifeSpread = 5;
  plasma.minBurst = plasma.maxBurst = 16;
  plasma.maxParticles = 32;
  plasma.palette = {0x80C0FF, 0xE0F0FF, 0x4060FF};
  plasma.sprite = "puff";
  plasma.size = psysGraph({{0.0f, 0.4f}, {1.0f, 1.0f}}, 0.15f, 0.4f);
  plasma.alpha = psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 230);
  return {trail, drip, plasma};
}

DemoBundle demoFrontEndParticleSet() {
  // The glow drifting up below the front end's back sphere: a slow stream of faint puffs.
  PsysDefDesc glow;
  glow.name = "FEPSBOT";
  glow.flags = 0x00000004;
  glow.shape = 1;
  glow.sizeX = 0.5f;
  glow.speed = 0.005f;
  glow.angleSpread = 30;
  glow.life = 90;
  glow.lifeSpread = 20;
  glow.minBurst = 1;
  glow.maxBurst = 2;
  glow.maxParticles = 30;
  glow.palette = {0x406080};
  glow.sprite = "puff";
  glow.size = psysConstant(0.2f);
  glow.alpha = psysGraph({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, 0, 96);
  ChunkStream s;
  s.chunk("PSYS", writePsys(glow).body);
  s.term();
  return {"data\\effects\\m9particle.all", s.bytes()};
}

namespace {
constexpr const char* kDemoDoorModel = kRunDoorModel;
constexpr const char* kDemoDoorName = kRunDoorName;
}  // namespace

DemoBundle demoMission() {
  using Ids = DemoMissionIds;
  // Mission 1, entered at its default start point.
  MissionWriter m = tinyMission(29, "demo_room");
  m.missionNumber = 1;
  // Start point 29 enters the level and, half a second into it, reaches the save point of start
  // point 30; a game saved there comes back at start point 30, whose script only enters the level.
  const int32_t enterToSave = m.addScript(ScriptAsm().group(0).imm(0).cmd(60).immf(0.5f).cmd(8).imm(30).cmd(101).ret());
  m.scripts[1].code = ScriptAsm().imm(29).character(0).script(enterToSave).cmd(27).imm(30).character(0).script(0).cmd(27).ret().words;
  // The hero starts in the middle of room A, 5 m from each wall, so the game camera behind him
  // has room.
  m.objects[size_t(m.characters[Ids::kHero].object)].position[0] = Ids::kHeroStart[0];
  // The hero's type names his model, "data\\harek.all".
  m.types[0].model = "harek";
  // Room B beyond the doorway is group 1's; once group 0 stands, a script streams it in.
  const int32_t hall = m.addGroup("demo_hall");
  const int32_t roomB = m.addRoom("demo_hall", hall);

  // The soldier (type 0, carrying an MP5K) in room B, made once it stands, and the security
  // camera placed there.
  const RunGuardRoom guard = runMissionGuardRoom(m, roomB, "soldier", 12);
  const int32_t soldier = guard.soldier;

  // The sliding door in the doorway between A and B, in A's table, turned to span the doorway.
  MissionWriter::RoomRecord door;
  door.room = 0;
  door.model = kDemoDoorModel;
  door.position[0] = Ids::kDoorX;
  door.yaw = 1.5707964f;
  door.name = kDemoDoorName;
  m.doors.push_back(door);

  // Group 0 stands: the door is locked until the hero comes near it, and the objective is done.
  m.scripts[2].code =
      ScriptAsm().room(0).text(kDemoDoorName).imm(2).imm(0).cs("door_cmd").objective(0).cmd(263).ret().words;
  // The marker of the room's proximity trigger stands 1 m before the door; the hero within 4 m of
  // it, the door is unlocked and opened.
  m.objects[1].position[0] = Ids::kDoorX - 1.0f;
  m.objects[1].position[2] = 0;
  const int32_t openScript = m.addScript(ScriptAsm()
                                             .room(0)
                                             .text(kDemoDoorName)
                                             .imm(3)
                                             .imm(0)
                                             .cs("door_cmd")
                                             .room(0)
                                             .text(kDemoDoorName)
                                             .imm(0)
                                             .imm(0)
                                             .cs("door_cmd")
                                             .ret());
  const int32_t complete = m.triggers[Ids::kNearDoor].script;  // the mission is complete
  m.triggers[Ids::kNearDoor].script = openScript;
  // Proximity is measured every 30 to 37 frames: within 4 m of the marker it fires before the
  // running hero reaches the door (within 1 m he could pass it between two measures).
  m.triggers[Ids::kNearDoor].params = {runFloatWord(4.0f)};

  // A spinning light on the far wall (a placed pickup of kind 34), switched on by a start-up script
  // with row 23 once its room has had a second to stand: orange, 0.15 rad a frame.
  const int32_t light = toollib::miscAiPickup(m, 34, "spin_light.mdl", {9.5f, 2.5f, -4.5f}, 0);
  m.addScript(ScriptAsm().immf(1.0f).cmd(8).placed(light).immf(0.15f).imm(0).imm(4).imm(0).imm(1).cmd(23).ret(), 1);
  // A troop transport hovering under the ceiling, made by a start-up script (row 28) and sent
  // along a route of three points (row 150).
  m.vehicleTypes.push_back({"TROOPCOOP", "troopcoop.mdl", 0, 60.0f, 20.0f, 3});
  const int32_t transport = m.addRecord12("troopcoop", m.addObject(2.0f, 0, 2.0f, 0), int32_t(m.vehicleTypes.size() - 1));
  const int32_t flight = m.addFlightPath({{2.0f, 2.5f, 2.0f}, {8.0f, 2.5f, 2.0f}, {8.0f, 2.5f, -2.0f}});
  m.addScript(ScriptAsm().record12(transport).cmd(28).record12(transport).route(flight).imm(1).cmd(150).ret(), 1);

  // Group 0's trigger streams group 1 in a quarter of a second after it stands; once group 1
  // stands, the soldier is made.
  const int32_t streamScript = m.addScript(ScriptAsm().immf(0.25f).cmd(8).group(hall).imm(0).cmd(60).ret());
  m.triggers.push_back({MissionRef{MT_LEVELGROUP, 0}, streamScript, 8, {0xFFFFFFFFu}, 0, 0, -1});
  const int32_t made =
      m.addScript(ScriptAsm().character(soldier).cs("create_char").ret());
  m.triggers.push_back({MissionRef{MT_LEVELGROUP, hall}, made, 8, {0xFFFFFFFFu}, 0, 0, -1});

  // The watched events: the route's points (counted three times), the end of the soldier's path,
  // the camera seeing the hero, the red alert, the soldier sighting and detecting him; the
  // soldier's death completes the mission.
  const int32_t nothing = m.addScript(ScriptAsm().nop().ret());
  const int32_t soldierObject = m.characters[size_t(soldier)].object;
  const int32_t heroObject = m.characters[Ids::kHero].object;
  m.triggers.push_back({MissionRef{MT_OBJECT, guard.routeMarker}, nothing, 27, {}, 2, 3, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, nothing, 3, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, guard.cameraObject}, nothing, 5, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, heroObject}, nothing, 30, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, nothing, 39, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, nothing, 17, {}, 0, 0, -1});
  m.triggers.push_back({MissionRef{MT_OBJECT, soldierObject}, complete, 12, {}, 0, 0, -1});
  return {"data\\levels\\mission1.dsm", m.file()};
}

std::vector<DemoBundle> demoMissionCharacterBundles() {
  std::vector<DemoBundle> out;
  // The hero (with feet whose capsules reach a soldier beside him), the soldier (with his gun's
  // mount), his gun and the security camera: the run mission's own models.
  for (const auto& [path, bytes] : runMissionBundles()) {
    if (path == "data\\harek.all") out.push_back({path, bytes});
    if (path == "data\\grunt.all") out.push_back({"data\\soldier.all", bytes});
    if (path == "data\\seccam.all" || path == "data\\mp5k.mdl") out.push_back({path, bytes});
  }
  return out;
}

std::string demoCredits() {
  static const char* const kLines[] = {
      "RAVVIK",        "a demo data set",       "",
      "Programming",   "the project's helpers", "Pictures and models",
      "made by code",  "Sound",                 "tones from the writers",
      "Testing",       "every frame, headless", "Thank you for playing"};
  std::string text;
  for (const char* line : kLines) text += std::string(line) + "\n";
  return text;
}

namespace {
// The demo room's breakable window: a pane 2 wide and 2 high of the room's own glass, standing
// half a metre before the north wall between x 2 and 4, facing into the room.
void addDemoRoomPane(GroupRoomSpec& room) { room.glass.push_back(demoRoomPane()); }

// The demo's two level groups: the room the hero starts in (a green floor, orange walls) and the
// hall beyond its doorway (a purple floor, mustard walls).
std::vector<GroupBundleSpec> demoGroups(bool drawn) {
  GroupBundleSpec room, hall;
  room.rooms.push_back(walledRoom("demo_room", 0, false, true, kDemoRoomFloorColour, kDemoRoomWallColour));
  addDemoRoomPane(room.rooms.back());
  room.models.push_back({"spin_light.mdl", std::nullopt});  // the spinning light's model (one bone)
  room.models.push_back({"troopcoop.mdl", std::nullopt});   // the troop transport's
  room.textures.push_back({64, 64, 1});
  // The sliding door of the doorway, with its opening and closing, goes with room A.
  room.kindModels.push_back(doorModel(kDemoDoorModel));
  hall.rooms.push_back(walledRoom("demo_hall", 10, true, false, kDemoHallFloorColour, kDemoHallWallColour));
  // Room B's climb zone: a ladder up the far wall at x 18..19, z -4.5..-3.5, climbed facing -z.
  NaviZoneSpec climb;
  climb.min = {18, 0, -4.5f};
  climb.max = {19, 3, -3.5f};
  climb.words[1] = 2;
  hall.rooms[0].room.navi->zones.push_back(climb);
  hall.textures.push_back({64, 64, 2});
  if (!drawn) room.rooms[0].drawn.reset(), hall.rooms[0].drawn.reset();
  return {room, hall};
}
}  // namespace

GlassDefSpec demoRoomPane() { return glassPane(2, 1, 3, 0.7f, 4.5f, -1, 0, 3.14159265f); }

std::vector<DemoBundle> demoGroupBundles(bool drawn) {
  const std::vector<GroupBundleSpec> groups = demoGroups(drawn);
  return {{"data\\demo_room.all", groupBundleBytes(groups[0])}, {"data\\demo_hall.all", groupBundleBytes(groups[1])}};
}

std::vector<DemoBundle> demoGroupFiles() {
  std::vector<DemoBundle> files;
  for (const GroupBundleSpec& g : demoGroups(true))
    for (auto& [path, bytes] : groupBundleFiles(g)) files.push_back({path, bytes});
  return files;
}

std::vector<DemoFile> demoFiles() {
  std::vector<DemoFile> files;
  uint32_t seed = 1;
  for (const DemoBank& bank : demoBanks()) {
    const uint32_t count = uint32_t(bank.samples.size());
    std::vector<std::vector<sndbank_writer::FixRef>> refs;
    for (const std::string& sample : bank.samples) refs.push_back(demoRefs(sample));
    files.push_back({"data.pkr", "sfx", bank.name + ".hdr", sndbank_writer::header_file(count), PKR_STORED});
    files.push_back({"data.pkr", "sfx", bank.name + ".txt", sndbank_writer::list_file(bank.samples), PKR_ZLIB});
    files.push_back({"data.pkr", "sfx", bank.name + ".fix", sndbank_writer::fix_file(refs), PKR_STORED});
    for (const std::string& sample : bank.samples)
      files.push_back({"wavs.pkr", "sfx\\wavs", sample + ".wav", sampleWav(seed++), PKR_WAVPACK});
  }
  auto add = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    size_t slash = path.rfind('\\');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
    files.push_back({"data.pkr", dir, path.substr(slash == std::string::npos ? 0 : slash + 1), bytes, PKR_ZLIB});
  };
  for (const DemoBundle& b : demoBundles()) add(b.path, b.bytes);
  for (const DemoBundle& b : demoFrontEndBundles()) add(b.path, b.bytes);
  for (const DemoBundle& b : demoEffectModelBundles()) add(b.path, b.bytes);
  for (const DemoBundle& b : demoViewerBundles()) add(b.path, b.bytes);
  for (const DemoBundle& p : demoGalleryPacks()) add(p.path, p.bytes);
  for (const DemoBundle& b : demoChallengeBundles()) add(b.path, b.bytes);
  for (const DemoBundle& l : demoChallengeLevels()) add(l.path, l.bytes);
  // The grunt's generated model with its bone capsules and striking animations.
  add("data\\grunt.all", soldierModelBundle());
  // The rat's generated model with its three animations.
  add("data\\rat.all", ratModelBundle());
  // The three pieces of the helmet the hero wears in the first act, worn on his head mounts.
  add("data\\mount_helm_left.all", helmetModelBundle(0));
  add("data\\mount_helm_right.all", helmetModelBundle(1));
  add("data\\mount_helm_back.all", helmetModelBundle(2));
  // The mission's characters: the hero's generated model with every animation his state tables
  // name, the soldier, his gun and the camera.
  for (const DemoBundle& b : demoMissionCharacterBundles()) add(b.path, b.bytes);
  for (const DemoImage& i : demoImages()) add(i.path, i.bytes);
  for (const DemoBundle& p : demoTexturePacks()) add(p.path, p.bytes);
  for (const DemoBundle& p : demoScreenPacks()) add(p.path, p.bytes);
  for (const DemoBundle& p : demoSpriteSet()) add(p.path, p.bytes);
  const DemoBundle particles = demoParticleSet();
  add(particles.path, particles.bytes);
  const DemoBundle frontEndParticles = demoFrontEndParticleSet();
  add(frontEndParticles.path, frontEndParticles.bytes);
  const DemoBundle mission = demoMission();
  add(mission.path, mission.bytes);
  const std::string credits = demoCredits();
  add("data\\credits.txt", std::vector<uint8_t>(credits.begin(), credits.end()));
  for (const DemoBundle& g : demoGroupBundles()) add(g.path, g.bytes);
  for (const DemoBundle& g : demoGroupFiles()) add(g.path, g.bytes);
  // The script table's cutscene 0: two slots played in a chain.
  add("data\\cutscene12.cut", demoCutsceneFile());
  return files;
}

bool writeDemoSet(const std::string& outDir, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) return fail(error, "cannot make " + outDir + ": " + ec.message());
  const std::vector<DemoFile> files = demoFiles();
  for (const char* archive : {"data.pkr", "wavs.pkr"}) {
    std::vector<PkrEntry> entries;
    for (const DemoFile& f : files)
      if (f.archive == archive) entries.push_back({f.dir, f.name, f.content, f.compression});
    const std::string target = outDir + "/" + archive;
    const std::string temp = target + ".tmp";
    fs::remove(temp, ec);
    std::string why;
    if (!writePkr(temp, entries, &why)) {
      fs::remove(temp, ec);
      return fail(error, std::string(archive) + ": " + why);
    }
    fs::rename(temp, target, ec);
    if (ec) {
      fs::remove(temp, ec);
      return fail(error, "cannot rename " + temp + " over " + target);
    }
  }
  // A loose file beside the archives, at its game path, written beside and renamed over.
  auto writeLoose = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string rel = path;
    for (char& c : rel)
      if (c == '\\') c = '/';
    const fs::path target = fs::path(outDir) / rel;
    fs::create_directories(target.parent_path(), ec);
    const std::string temp = target.string() + ".tmp";
    if (!writeFile(temp, bytes)) {
      fs::remove(temp, ec);
      return fail(error, "cannot write " + temp);
    }
    fs::rename(temp, target, ec);
    if (ec) {
      fs::remove(temp, ec);
      return fail(error, "cannot rename " + temp + " over " + target.string());
    }
    return true;
  };
  // The renderer reads its shaders as loose files beside the archives.
  for (const DemoShaderFile& f : demoShaderFiles())
    if (!writeLoose(f.path, f.bytes)) return false;
  // The model previewer's files, loose under "preview".
  for (const DemoBundle& f : demoPreviewFiles())
    if (!writeLoose(f.path, f.bytes)) return false;
  // The start-up movies and the front end's music track, loose under "movies" and "music".
  if (!writeDemoMedia(outDir, error)) return false;
  const std::string registry = outDir + "/" + kDemoRegistryPath;
  if (!writeRegistryFile(registry, {{"Language", kDemoLanguage}}))
    return fail(error, "cannot write " + registry);
  return true;
}

}  // namespace toollib
