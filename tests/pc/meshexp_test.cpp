// The model exporter over bundles written by our writers and loaded as the game loads them: the
// dump's lines, every offset of the model image, the texture records, the skip-if-newer rule, the
// failed checks, and the export of every bundle of the data folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "pc/meshexp.h"
#include "skinned_fixture.h"
#include "support/fatal.h"

namespace {

using namespace skinned_test;
using namespace toollib;
using rend_test::count_of;
namespace o = meshexp_off;

// An unskinned console vertex of format 0x143: position, normal, two texture pairs, colour.
struct PlainVertex {
  // The members are 12, 12, 16 and 4 bytes, 44 in all, which is the vertex size of the mesh.
  float pos[3];
  float normal[3];
  float uv[4];
  uint32_t colour;
};
// Writes field by field in little-endian order, so the bytes do not depend on the compiler's
// layout of the struct. The colour ends each vertex, at byte 40.
std::vector<uint8_t> packPlain(const std::vector<PlainVertex>& vs) {
  le::Writer w;
  for (const PlainVertex& v : vs) {
    for (float f : v.pos) w.f32(f);
    for (float f : v.normal) w.f32(f);
    for (float f : v.uv) w.f32(f);
    w.u32(v.colour);
  }
  return w.bytes;
}
// Vertex i of the mesh: a position, uv pairs and colour that say its number.
PlainVertex plain(uint32_t i) {
  // For i = 3: position (3, 6, -3), texture pairs (0.75, 0.5) and (0.125, 3.75), colour
  // 0xFF030303. These fractions are exact in a float, so the tests can compare with equality. The
  // colour pattern holds for i up to 255.
  const float f = float(i);
  return {{f, 2 * f, -f}, {0, 0, 1}, {0.25f * f, 0.5f, 0.125f, 0.75f + f}, 0xFF000000u | (i * 0x010101u)};
}
// Three sections of three vertices each: 0 to 2, 3 to 5 and 6 to 8.
constexpr uint32_t kVertices = 9;
// The first nine indices count up and the last three run backwards, so a section that starts at
// index 9 cannot be confused with one that starts at 0.
const std::vector<uint16_t> kIndices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 1, 0};

// first and count choose the vertices, firstIndex and prims the indices. The ranges are not
// checked, and the failed-check test uses this to build sections that run past their buffers.
PrimSpec plainSection(uint32_t first, uint32_t count, uint32_t firstIndex, uint32_t prims, uint16_t flags) {
  PrimSpec p;
  p.flags = flags;
  p.shaderId = 48;
  // An easily found pattern, which the dump must show as 00C0FFEE.
  p.shaderDescriptor[0] = 0x00C0FFEEu;
  p.startVertex = first;
  p.vertexCount = count;
  p.startIndex = firstIndex;
  // Type 4 takes three indices a primitive, so one primitive needs 3 of the 12 indices.
  p.primType = 4;
  p.primCount = prims;
  p.bonePalette = 0;
  return p;
}

// Reads the file the exporter wrote.
std::vector<uint8_t> bytesOf(const std::string& path) {
  // Opened as binary to keep the carriage returns. A file that cannot be opened gives an empty
  // vector, so callers check the size before they read fields.
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}
std::string textOf(const std::string& path) {
  std::vector<uint8_t> b = bytesOf(path);
  return std::string(b.begin(), b.end());
}
// Replaces whatever the file held; the folder must exist already.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class Exporter : public SkinnedModelTest {
 protected:
  void SetUp() override {
    SkinnedModelTest::SetUp();
    start();
    // The texture set: one 2 x 2 A8R8G8B8 texture.
    XprTexture tex;
    tex.format = 0x06;
    // Sizes are given as powers of two: 1 means 2 texels a side.
    tex.log2Width = tex.log2Height = 1;
    le::Writer w;
    // Four different values, so a swapped row or column shows up as a wrong texel.
    for (uint32_t t : {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu}) w.u32(t);
    tex.data = w.bytes;
    XprContents set;
    set.textures.push_back(tex);
    // Stored under the name the MATL chunk gives, from where the loader fetches it in place of a
    // disk file.
    xprmem::files()["crate_set.xpr"] = writeXpr(set);
    XprContents mesh;
    std::vector<PlainVertex> vs;
    for (uint32_t i = 0; i < kVertices; ++i) vs.push_back(plain(i));
    mesh.vertexBuffers.push_back({packPlain(vs)});
    le::Writer ib;
    for (uint16_t i : kIndices) ib.u16(i);
    mesh.indexBuffers.push_back({ib.bytes});
    xprmem::files()["crate_mesh.xpr"] = writeXpr(mesh);
  }

  // The crate: two levels of detail (the first with an opaque and a transparent section, the
  // second with one section), a shadow without sections, and a linked lid model of its own.
  ChunkStream crateStream(const std::string& name = "crate", bool lid = true) {
    // Chunk order matters: the texture set and mesh come before the models that name them, and the
    // levels follow the MODE chunk they belong to. The lid's single level therefore comes after
    // the lid's own MODE.
    ChunkStream s;
    MaterialSpec wood;
    wood.name = "wood";
    wood.stages = {{0, 1, 1}};
    s.chunk("MATL", textureSetBodyFrom("crate_set", "crate_set.xpr", 1, {wood}));
    s.chunk("GEOM", meshBody("crate_mesh", "crate_mesh.xpr", {{kVertices, 0x143}}, {uint32_t(kIndices.size())}));
    ModelSpec spec;
    spec.name = name;
    spec.textureSet = "crate_set";
    // Shown by the dump as num_textures: 1; the lid leaves its own at the default and shows 0.
    spec.texturesNeeded = 1;
    spec.bones.push_back({-1, 100});
    s.chunk("MODE", modelBodyFrom(spec));
    LodSpec near;
    near.distance = 10.0f;
    near.mesh = "crate_mesh";
    near.materials = {"wood"};
    near.opaque.push_back(plainSection(0, 3, 0, 1, 0x1));
    near.transparent.push_back(plainSection(3, 3, 3, 1, 0x11));
    s.chunk("LODY", lodBodyFrom(near));
    LodSpec far;
    far.distance = 50.0f;
    far.mesh = "crate_mesh";
    // Vertices 6 to 8 with the indices from 9, whose values are 2, 1, 0: the two ranges are chosen
    // independently of each other.
    far.opaque.push_back(plainSection(6, 3, 9, 1, 0x1));
    s.chunk("LODY", lodBodyFrom(far));
    // Left at its defaults: distance 0, no mesh name and no sections. ImageWalk::lod tells the
    // shadow from the other levels by that distance of 0.
    LodSpec shadow;
    s.chunk("SHAD", lodBodyFrom(shadow));
    if (lid) {
      ModelSpec lidSpec;
      lidSpec.name = "crate_lid";
      // This flag makes the loader hang the lid on the crate as m->linked instead of leaving it a
      // model of its own.
      lidSpec.flags = MODEL_FLAG_LINKED;
      lidSpec.textureSet = "crate_set";
      lidSpec.bones.push_back({-1, 200});
      s.chunk("MODE", modelBodyFrom(lidSpec));
      LodSpec l;
      l.distance = 5.0f;
      l.mesh = "crate_mesh";
      l.opaque.push_back(plainSection(6, 3, 9, 1, 0x1));
      s.chunk("LODY", lodBodyFrom(l));
    }
    return s;
  }
  MODEL* loadCrate(const std::string& name = "crate", bool lid = true) {
    ChunkStream s = crateStream(name, lid);
    return loadStream(s, 0);
  }
  // Relative to the working directory, so the tests read the files where the exporter put them.
  static std::string out(const std::string& model, const char* suffix) {
    return std::string("vyx_models/") + model + suffix;
  }
};

// ---- the dump ----

std::string vertLine(uint32_t n, uint32_t i) {
  // n is the number within the section and i the number in the mesh: the transparent section
  // starts with vert[0] made from plain(3).
  const PlainVertex v = plain(i);
  char line[256];
  // The colour is printed between the normal and the texture pairs, though the mesh stores it
  // last.
  std::snprintf(line, sizeof line, "      vert[%u]:  (%f,%f,%f), (%f,%f,%f), %08X, (%f,%f), (%f,%f)\r\n", n,
                double(v.pos[0]), double(v.pos[1]), double(v.pos[2]), double(v.normal[0]), double(v.normal[1]),
                double(v.normal[2]), v.colour, double(v.uv[0]), double(v.uv[1]), double(v.uv[2]), double(v.uv[3]));
  return line;
}
// The lines of a section drawing vertices first..first+2 with the indices from firstIndex.
// A section of a model the fix-up did not reach (a linked model) has no buffers to read: no box,
// no type code, no vertex or index lines.
std::string sectionLines(uint32_t first, uint32_t firstIndex, uint32_t flags, bool fixed = true) {
  char head[1024];
  // x and y grow with the vertex number while z falls, so the smallest z comes from the last
  // vertex. For first = 3 the box runs from (3, 6, -5) to (5, 10, -3).
  PlainVertex a = plain(first), c = plain(first + 2);
  // With no buffer read the box stays at zero.
  if (!fixed) a = c = PlainVertex{};
  std::snprintf(head, sizeof head,
                "    sphere: (0.000000,0.000000,0.000000) 0.000000\r\n"
                "    minBB: (%f,%f,%f)\r\n"
                "    maxBB: (%f,%f,%f)\r\n"
                "    boneIndex: 0\r\n"
                "    bonePalette: 0\r\n"
                "    renderLayer: %u\r\n"
                "    renderType: %u\r\n"
                "    shader_type: 48\r\n"
                "    shader_bitfield_desc: 00C0FFEE\r\n"
                "    first_vertex: %u\r\n"
                "    num_verts: 3\r\n"
                "    first_index: %u\r\n"
                "    num_indices: 3\r\n"
                "    prim_type: 4\r\n"
                "    prim_count: 1\r\n"
                "    draw_flags: %08X\r\n"
                "    section_flags: %04X\r\n",
                double(a.pos[0]), double(a.pos[1]), double(c.pos[2]), double(c.pos[0]), double(c.pos[1]),
                double(a.pos[2]), (flags >> 5) & 3, fixed ? 10u : 0u, first, firstIndex, fixed ? 0x0A000000u : 0u, flags);
  std::string s = head;
  if (!fixed) return s;
  // Vertex numbers restart at 0 in each section, but the index values are printed as the buffer
  // holds them, not made relative to the section.
  for (uint32_t i = 0; i < 3; ++i) s += vertLine(i, first + i);
  for (uint32_t i = 0; i < 3; ++i)
    s += "      index[" + std::to_string(i) + "]: " + std::to_string(kIndices[firstIndex + i]) + "\r\n";
  return s;
}

TEST_F(Exporter, TheDumpListsTheModelItsLevelsSectionsVerticesAndIndices) {
  MODEL* m = loadCrate();
  ASSERT_NE(m, nullptr);
  ASSERT_STREQ(m->name, "crate");
  // Shows that the lid was joined to the crate; otherwise the second half of the expected text
  // could not appear.
  ASSERT_NE(m->linked, nullptr);
  // One call covers the linked lid too, whose part follows the crate's in the same file. The flags
  // given as 0x1 and 0x11 appear as 0x41 and 0x51, and bits 5 and 6 of both give render layer 2.
  MESHEXP_ExportModel(m);
  // The loader marks every section without 0x20 with 0x40.
  const std::string expected =
      "Dumping Model: crate\r\n"
      "  material_resource_name: crate_set\r\n"
      "  num_bones: 1\r\n"
      "  num_textures: 1\r\n"
      "  num_lods: 2\r\n"
      "  num_shadow_lods: 1\r\n"
      "  --- LOD 0 ---\r\n"
      "    distance: 10.000000\r\n"
      "    geom_resource_name: crate_mesh\r\n"
      "    num_sections: 1\r\n"
      "    num_sections_transparent: 1\r\n"
      "    num_material_names: 1\r\n"
      "      material_name[0]: wood\r\n"
      "    --- Section 0 ---\r\n" +
      sectionLines(0, 0, 0x41) + "    --- Transparent Section 0 ---\r\n" + sectionLines(3, 3, 0x51) +
      "  --- LOD 1 ---\r\n"
      "    distance: 50.000000\r\n"
      "    geom_resource_name: crate_mesh\r\n"
      "    num_sections: 1\r\n"
      "    num_sections_transparent: 0\r\n"
      "    num_material_names: 0\r\n"
      "    --- Section 0 ---\r\n" +
      sectionLines(6, 9, 0x41) +
      "  --- SHADOW 0 ---\r\n"
      "    distance: 0.000000\r\n"
      "    geom_resource_name: \r\n"
      "    num_sections: 0\r\n"
      "    num_sections_transparent: 0\r\n"
      "    num_material_names: 0\r\n"
      "  sub_model = crate_lid\r\n"
      "\r\n"
      "Dumping Model: crate_lid\r\n"
      "  material_resource_name: crate_set\r\n"
      "  num_bones: 1\r\n"
      "  num_textures: 0\r\n"
      "  num_lods: 1\r\n"
      "  num_shadow_lods: 0\r\n"
      "  --- LOD 0 ---\r\n"
      "    distance: 5.000000\r\n"
      "    geom_resource_name: crate_mesh\r\n"
      "    num_sections: 1\r\n"
      "    num_sections_transparent: 0\r\n"
      "    num_material_names: 0\r\n"
      "    --- Section 0 ---\r\n" +
      sectionLines(6, 9, 0x41, false) +
      "  sub_model = NULL\r\n"
      "\r\n";
  // Compares the whole file, so an extra line or a bare line feed fails as well.
  EXPECT_EQ(textOf(out("crate", "_dump.txt")), expected);
  EXPECT_NE(log().find("Exporting Model: crate\r\n"), std::string::npos);
}

// ---- the model image ----

// Walks an image as a reader of it would, checking that every offset lies inside the file,
// after the header, 4-aligned, with room for what it points at, and that no two records share
// bytes. Collects what it read for the caller to check.
struct ImageWalk {
  // Keeps a reference, so the bytes must outlive the walk.
  explicit ImageWalk(const std::vector<uint8_t>& bytes) : b(bytes) {}
  const std::vector<uint8_t>& b;
  std::vector<std::pair<uint32_t, uint32_t>> spans;  // every record and array the offsets name
  std::vector<std::string> models;
  std::vector<float> distances;
  std::vector<std::vector<uint16_t>> indices;
  std::vector<std::vector<uint8_t>> vertices;
  std::vector<std::string> materialNames;
  // Sections whose vertex and index offsets are both 0.
  uint32_t unread = 0;

  // Reads without a range check: the position has to lie in a record that follow has already
  // accepted, or in the part whose size the test checked.
  uint32_t u32(uint32_t at) const { return le::u32(b.data() + at); }
  // The offset in the field at `field`, which must name `bytes` bytes inside the file.
  uint32_t follow(uint32_t field, uint32_t bytes) {
    // The EXPECT checks do not stop the test, so a bad offset returns 0 and the callers skip what
    // it names. A misaligned offset that still lies inside the file is reported but followed.
    const uint32_t at = u32(field);
    EXPECT_GE(at, 8u) << "field " << field;
    EXPECT_EQ(at % 4, 0u) << "field " << field;
    // Summed in 64 bits, because an offset near the top of the 32-bit range would wrap around and
    // seem to fit.
    EXPECT_LE(uint64_t(at) + bytes, b.size()) << "field " << field;
    if (at < 8 || uint64_t(at) + bytes > b.size()) return 0;
    spans.push_back({at, bytes});
    return at;
  }
  std::string name(uint32_t at) const {
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    // The terminator must lie within the fixed name field; strnlen keeps the read inside the field
    // even when it does not.
    EXPECT_NE(std::memchr(p, 0, MESHEXP_NAME_BYTES), nullptr);
    return std::string(p, strnlen(p, MESHEXP_NAME_BYTES));
  }
  void sections(uint32_t field, uint32_t count) {
    if (count == 0) {
      // An empty array has to be written as offset 0, not as a pointer to nothing.
      EXPECT_EQ(u32(field), 0u);
      return;
    }
    const uint32_t at = follow(field, count * MESHEXP_SECTION_SIZE);
    for (uint32_t i = 0; at && i < count; ++i) {
      const uint32_t s = at + i * MESHEXP_SECTION_SIZE;
      // Both counts come from the section record and set how many bytes the two offsets must have
      // room for.
      const uint32_t verts = u32(s + o::SEC_VERTEX_COUNT), idx = u32(s + o::SEC_INDEX_COUNT);
      // 0: nothing was read back for the section.
      if (u32(s + o::SEC_VERTICES) == 0 && u32(s + o::SEC_INDICES) == 0) {
        // Counted rather than failed, since a section the fix-up did not reach is written this
        // way; the caller checks how many there were.
        unread++;
        continue;
      }
      if (const uint32_t v = follow(s + o::SEC_VERTICES, verts * MESHEXP_VERTEX_SIZE))
        vertices.emplace_back(b.begin() + v, b.begin() + v + verts * MESHEXP_VERTEX_SIZE);
      // Indices take 2 bytes each, so three of them fill 6 bytes and padding has to follow before
      // the next aligned record.
      if (const uint32_t x = follow(s + o::SEC_INDICES, idx * 2)) {
        std::vector<uint16_t> list;
        for (uint32_t k = 0; k < idx; ++k) list.push_back(le::u16(b.data() + x + 2 * k));
        indices.push_back(list);
      }
    }
  }
  void lod(uint32_t at) {
    distances.push_back(le::f32(b.data() + at + o::LOD_DISTANCE));
    // In the crate, distance 0 marks the shadow, which has no mesh; the other levels all use
    // crate_mesh.
    EXPECT_EQ(name(at + o::LOD_GEOMETRY), distances.back() == 0 ? "" : "crate_mesh");
    const uint32_t names = u32(at + o::LOD_MATERIAL_COUNT);
    if (names) {
      // A list of offsets, one for each name, not the text itself.
      const uint32_t list = follow(at + o::LOD_MATERIALS, names * 4);
      for (uint32_t i = 0; list && i < names; ++i) {
        // Names are checked by hand instead of through follow, which would demand 4-byte alignment
        // and a length known beforehand.
        const uint32_t text = u32(list + 4 * i);
        EXPECT_LT(text, b.size());
        const void* end = text < b.size() ? std::memchr(b.data() + text, 0, b.size() - text) : nullptr;
        EXPECT_NE(end, nullptr);
        if (end) materialNames.emplace_back(reinterpret_cast<const char*>(b.data() + text));
        // The terminator counts as part of the record: "wood" takes 5 bytes.
        spans.push_back({text, uint32_t(materialNames.back().size() + 1)});
      }
    } else {
      EXPECT_EQ(u32(at + o::LOD_MATERIALS), 0u);
    }
    // The section counts are 16-bit fields, unlike the 32-bit counts of levels and materials.
    sections(at + o::LOD_SECTIONS, le::u16(b.data() + at + o::LOD_SECTION_COUNT));
    sections(at + o::LOD_TRANSPARENT, le::u16(b.data() + at + o::LOD_TRANSPARENT_COUNT));
  }
  void lodList(uint32_t field, uint32_t count) {
    if (count == 0) {
      EXPECT_EQ(u32(field), 0u);
      return;
    }
    // Two steps: the field names a list of offsets, and each of those names a level record.
    const uint32_t list = follow(field, count * 4);
    for (uint32_t i = 0; list && i < count; ++i)
      if (const uint32_t at = follow(list + 4 * i, MESHEXP_LOD_SIZE)) lod(at);
  }
  void model(uint32_t at) {
    // Visits the levels, then the shadows, then the linked model, so the collected lists come in
    // that order. The caller adds the span of the first model; those of linked models are added by
    // follow.
    models.push_back(name(at + o::MODEL_NAME));
    lodList(at + o::MODEL_LODS, u32(at + o::MODEL_LOD_COUNT));
    lodList(at + o::MODEL_SHADOWS, u32(at + o::MODEL_SHADOW_COUNT));
    if (u32(at + o::MODEL_SUB_MODEL))
      if (const uint32_t sub = follow(at + o::MODEL_SUB_MODEL, MESHEXP_MODEL_SIZE)) model(sub);
  }
  void checkNoOverlap() {
    // Once the spans are sorted by offset, an overlap must show between two neighbours. Records
    // may touch, and gaps left by padding are allowed.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
      EXPECT_LE(spans[i - 1].first + spans[i - 1].second, spans[i].first) << "records overlap at " << spans[i].first;
  }
};

TEST_F(Exporter, EveryOffsetOfTheImageLiesInsideItAndNamesWhatTheModelHolds) {
  MODEL* m = loadCrate();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(MESHEXP_WriteModelImage(m));
  const std::vector<uint8_t> b = bytesOf(out("crate", ".exp"));
  // An ASSERT, because the header and the first model record are read next without further checks.
  ASSERT_GE(b.size(), 8u + MESHEXP_MODEL_SIZE);
  EXPECT_EQ(le::u32(b.data()), MESHEXP_IMAGE_MAGIC);
  EXPECT_EQ(le::u32(b.data() + 4), MESHEXP_IMAGE_VERSION);
  ImageWalk w(b);
  // No offset field names the header or the first model, so their spans are entered by hand;
  // without them an array written over either would go unnoticed.
  w.spans.push_back({0, 8});
  w.spans.push_back({8, MESHEXP_MODEL_SIZE});
  w.model(8);
  w.checkNoOverlap();
  EXPECT_EQ(w.models, (std::vector<std::string>{"crate", "crate_lid"}));
  // The crate's two levels, its shadow, then the lid's level: the order of the walk.
  EXPECT_EQ(w.distances, (std::vector<float>{10.0f, 50.0f, 0.0f, 5.0f}));
  EXPECT_EQ(w.materialNames, (std::vector<std::string>{"wood"}));
  // The bone and texture counts are single bytes in the image.
  EXPECT_EQ(b[8 + o::MODEL_BONES], 1);
  EXPECT_EQ(b[8 + o::MODEL_TEXTURES], 1);
  EXPECT_EQ(w.u32(8 + o::MODEL_LOD_COUNT), 2u);
  EXPECT_EQ(w.u32(8 + o::MODEL_SHADOW_COUNT), 1u);
  EXPECT_EQ(w.name(8 + o::MODEL_MATERIAL), "crate_set");
  // The sections in walk order: crate near opaque, near transparent, far. The lid's section was
  // not fixed up (a linked model is reached through its owner only), so nothing was read for it.
  const uint32_t firsts[3] = {0, 3, 6}, firstIndices[3] = {0, 3, 9};
  // Stops here on a wrong count, as the loop below indexes three entries of each list.
  ASSERT_EQ(w.vertices.size(), 3u);
  ASSERT_EQ(w.indices.size(), 3u);
  // The lid's one section.
  EXPECT_EQ(w.unread, 1u);
  for (uint32_t s = 0; s < 3; ++s) {
    for (uint32_t i = 0; i < 3; ++i) {
      const PlainVertex v = plain(firsts[s] + i);
      // The image orders a vertex as position at 0, normal at 12, colour at 24 and texture pairs
      // at 28, so the exporter has to move the colour forward from the end of the mesh's vertex.
      const uint8_t* got = w.vertices[s].data() + i * MESHEXP_VERTEX_SIZE;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(le::f32(got + 4 * k), v.pos[k]) << s << " " << i;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(le::f32(got + 12 + 4 * k), v.normal[k]);
      EXPECT_EQ(le::u32(got + 24), v.colour);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(le::f32(got + 28 + 4 * k), v.uv[k]);
      EXPECT_EQ(w.indices[s][i], kIndices[firstIndices[s] + i]);
    }
  }
  // Nothing follows the last record.
  uint32_t end = 0;
  // Each end is rounded up to 4: a record at 100 with 6 bytes ends at 106 and its padding at 108.
  // The largest must equal the file size.
  for (const auto& [at, n] : w.spans) end = std::max(end, (at + n + 3) & ~3u);
  EXPECT_EQ(end, b.size());
}

TEST_F(Exporter, TextureRecordsHoldEachTexturesLevelZeroAsTheDeviceHasIt) {
  MODEL* m = loadCrate();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->resource, nullptr);
  ASSERT_EQ(m->resource->textureCount, 1u);
  ASSERT_TRUE(MESHEXP_WriteTextureExport(m));
  const std::vector<uint8_t> b = bytesOf(out("crate", ".hdr"));
  // Header, one record and 16 bytes of texels, four of 4 bytes each.
  ASSERT_GE(b.size(), size_t(MESHEXP_HDR_HEADER_SIZE + MESHEXP_HDR_RECORD_SIZE + 16));
  EXPECT_EQ(le::u32(b.data()), MESHEXP_HDR_MAGIC);
  EXPECT_EQ(le::u32(b.data() + 4), MESHEXP_HDR_VERSION);
  EXPECT_EQ(le::u32(b.data() + 8), 1u);
  // The word at 16 says where the texture records start, here directly after the header.
  const uint32_t r = le::u32(b.data() + 16);
  ASSERT_EQ(r, MESHEXP_HDR_HEADER_SIZE);
  EXPECT_EQ(le::u32(b.data() + r + 4), 2u);
  EXPECT_EQ(le::u32(b.data() + r + 8), 2u);
  EXPECT_EQ(le::u32(b.data() + r + 12), uint32_t(D3DFMT_A8R8G8B8));
  // Two texels of 4 bytes.
  EXPECT_EQ(le::u32(b.data() + r + 20), 8u);  // the row pitch of the texels written
  const uint32_t data = le::u32(b.data() + r + 24), bytes = le::u32(b.data() + r + 28);
  ASSERT_EQ(bytes, 16u);
  ASSERT_LE(uint64_t(data) + bytes, b.size());
  // With a single texture, the header's word at 20 equals that record's byte count.
  EXPECT_EQ(le::u32(b.data() + 20), bytes);
  // The four texels, as the device's level 0 holds them.
  IDirect3DTexture8* t = m->resource->textures[0];
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::set<uint32_t> seen;
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 2; ++x) {
      // The device's rows are stepped by its own pitch, which may be wider than the 8 bytes a row
      // takes in the file.
      const uint32_t want = le::u32(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + 4 * x);
      EXPECT_EQ(le::u32(b.data() + data + y * 8 + 4 * x), want) << x << "," << y;
      seen.insert(want);
    }
  t->UnlockRect(0);
  // Proves the device really held the four source texels, so the comparison above did not merely
  // match two blank images.
  EXPECT_EQ(seen, (std::set<uint32_t>{0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu}));
}

TEST_F(Exporter, TextureSurfaceFailuresAreLoggedAndTheRecordKeepsNoTexels) {
  MODEL* m = loadCrate();
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* method;
    const char* line;
  } cases[] = {{"GetSurfaceLevel", "Error Getting Texture Surface: "}, {"LockRect", "Error Locking Texture Surface: "}};
  for (const Case& c : cases) {
    // The exporter keeps a file of its own making, so the last pass's output would otherwise stop
    // the second case from writing.
    std::filesystem::remove(out("crate", ".hdr"));
    d3d8host::fail_call(c.method, D3DERR_INVALIDCALL);
    // A surface that cannot be read does not fail the export: the file is still written and the
    // call returns true.
    ASSERT_TRUE(MESHEXP_WriteTextureExport(m)) << c.method;
    d3d8host::clear_faults();
    const std::vector<uint8_t> b = bytesOf(out("crate", ".hdr"));
    // Header and record alone; the record's data offset and byte count are both 0.
    ASSERT_EQ(b.size(), size_t(MESHEXP_HDR_HEADER_SIZE + MESHEXP_HDR_RECORD_SIZE)) << c.method;
    EXPECT_EQ(le::u32(b.data() + MESHEXP_HDR_HEADER_SIZE + 24), 0u);
    EXPECT_EQ(le::u32(b.data() + MESHEXP_HDR_HEADER_SIZE + 28), 0u);
    EXPECT_EQ(count_of(log(), c.line), 1u) << c.method;
  }
}

TEST_F(Exporter, ABufferThatCannotBeLockedIsLoggedAndItsDataLeftOut) {
  // Left without its lid, so each section in the dump has buffers to lock.
  MODEL* m = loadCrate("crate", false);
  ASSERT_NE(m, nullptr);
  // The -1 keeps the fault in force for each lock until clear_faults(), as the counts below need
  // six failures.
  d3d8host::fail_call("Lock", D3DERR_INVALIDCALL, -1);
  ASSERT_TRUE(MESHEXP_WriteDump(m));
  d3d8host::clear_faults();
  const std::string dump = textOf(out("crate", "_dump.txt"));
  EXPECT_EQ(dump.find("vert["), std::string::npos);
  EXPECT_EQ(dump.find("index["), std::string::npos);
  // One message for each section: near opaque, near transparent and far. The shadow has no
  // sections.
  EXPECT_EQ(count_of(log(), "Error locking vertex buffer during model dump!"), 3u);
  EXPECT_EQ(count_of(log(), "Error locking index buffer during model dump!"), 3u);
}

// ---- skip if newer ----

TEST_F(Exporter, AnExistingFileOfANewerVersionIsKeptAndAnyOtherRewritten) {
  MODEL* m = loadCrate("crate", false);
  ASSERT_NE(m, nullptr);
  // The test writes files into this folder itself, before any export has run.
  MESHEXP_OutputFolder();
  // A file is kept when its first word is the right magic and its version is high enough: 0x10003
  // or more for .exp, 0x10001 or more for .hdr. The versions just below those, and the magic of
  // the other kind, lead to a rewrite.
  struct Case {
    const char* suffix;
    uint32_t magic, version;
    bool kept;
  } cases[] = {
      {".exp", MESHEXP_IMAGE_MAGIC, 0x10003, true},  {".exp", MESHEXP_IMAGE_MAGIC, 0x20000, true},
      {".exp", MESHEXP_IMAGE_MAGIC, 0x10002, false}, {".exp", MESHEXP_IMAGE_MAGIC, 0x00001, false},
      {".exp", MESHEXP_HDR_MAGIC, 0x10003, false},   {".hdr", MESHEXP_HDR_MAGIC, 0x10001, true},
      {".hdr", MESHEXP_HDR_MAGIC, 0x10000, false},   {".hdr", MESHEXP_IMAGE_MAGIC, 0x10003, false},
  };
  for (const Case& c : cases) {
    le::Writer w;
    w.u32(c.magic);
    w.u32(c.version);
    // A third word of known content, so the comparison below can tell a kept file from a rewritten
    // one.
    w.u32(0x5EED5EED);
    writeBytes(out("crate", c.suffix), w.bytes);
    const bool wrote = std::string(c.suffix) == ".exp" ? MESHEXP_WriteModelImage(m) : MESHEXP_WriteTextureExport(m);
    const std::vector<uint8_t> now = bytesOf(out("crate", c.suffix));
    // The return value tells whether a file was written, not whether one exists.
    EXPECT_EQ(wrote, !c.kept) << c.suffix << " " << std::hex << c.magic << " " << c.version;
    EXPECT_EQ(now == w.bytes, c.kept) << c.suffix << " " << std::hex << c.magic << " " << c.version;
    if (!c.kept) {
      ASSERT_GE(now.size(), 8u);
      EXPECT_EQ(le::u32(now.data()), std::string(c.suffix) == ".exp" ? MESHEXP_IMAGE_MAGIC : MESHEXP_HDR_MAGIC);
    }
  }
  // A file shorter than the two words is no export of either kind.
  writeBytes(out("crate", ".exp"), {0x89, 0x45, 0x46, 0x03, 0x03});
  EXPECT_TRUE(MESHEXP_WriteModelImage(m));
  // What this exporter writes is itself newer than the rule's bound: a second run keeps it, and
  // the dump, which has no version, is written again.
  EXPECT_FALSE(MESHEXP_WriteModelImage(m));
  // The last case left an export of this program here, which would be kept, so it has to go before
  // a write can be expected.
  std::filesystem::remove(out("crate", ".hdr"));
  EXPECT_TRUE(MESHEXP_WriteTextureExport(m));
  EXPECT_FALSE(MESHEXP_WriteTextureExport(m));
  EXPECT_TRUE(MESHEXP_WriteDump(m));
  EXPECT_TRUE(MESHEXP_WriteDump(m));
}

// ---- failed checks and long names ----

TEST_F(Exporter, SkinnedSectionsAndRangesOutsideTheBuffersAreFailedChecks) {
  // A skinned model's section: its buffer holds no device vertices to read back.
  meshFile({numbered(4)});
  ChunkStream s = resources({4});
  s.chunk("MODE", modelBodyFrom(model("hero", 2)));
  LodSpec l;
  l.mesh = "skin_mesh";
  l.opaque.push_back(section(0, 0, 3));
  s.chunk("LODY", lodBodyFrom(l));
  MODEL* hero = loadStream(s, 0);
  ASSERT_NE(hero, nullptr);
  // The vertices are refused when the section is copied, so the failure comes from the export and
  // not from loading the model.
  EXPECT_FATAL(MESHEXP_WriteModelImage(hero), "copyVertsToHdr() called for skinned verts!");
  // Empties the bin before the next models are loaded into it.
  allUnloadBin(0);

  // Sections naming vertices or indices past the end of their buffers.
  struct Case {
    // In turn: vertices 7 to 9 of a buffer of 9, indices 10 to 12 of a buffer of 12, and five
    // triangles that need 15 of those 12 indices. Each case breaks one limit and keeps within the
    // other.
    uint32_t first, count, firstIndex, prims;
  } cases[] = {{7, 3, 0, 1}, {0, 3, 10, 1}, {0, 3, 0, 5}};
  for (const Case& c : cases) {
    ChunkStream t;
    MaterialSpec wood;
    wood.name = "wood";
    t.chunk("MATL", textureSetBodyFrom("crate_set", "crate_set.xpr", 1, {wood}));
    t.chunk("GEOM", meshBody("crate_mesh", "crate_mesh.xpr", {{kVertices, 0x143}}, {uint32_t(kIndices.size())}));
    ModelSpec spec;
    spec.name = "crate";
    spec.textureSet = "crate_set";
    t.chunk("MODE", modelBodyFrom(spec));
    LodSpec bad;
    bad.mesh = "crate_mesh";
    bad.opaque.push_back(plainSection(c.first, c.count, c.firstIndex, c.prims, 1));
    t.chunk("LODY", lodBodyFrom(bad));
    MODEL* m = loadStream(t, 0);
    // The loader accepts these sections; the range check belongs to the exporter.
    ASSERT_NE(m, nullptr);
    EXPECT_FATAL(MESHEXP_WriteDump(m), "Draw list size doesn't match!");
    // Each pass loads another model named crate, so the last one is unloaded first.
    allUnloadBin(0);
  }
}

TEST_F(Exporter, LongNamesAreLoggedAndCutTo63Characters) {
  const std::string longName(70, 'k');
  MODEL* m = loadCrate(longName, false);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(MESHEXP_WriteModelImage(m));
  // The log has the full name, once, though the image holds a cut one.
  EXPECT_EQ(count_of(log(), "Model Name Too Long: " + longName + "\r\n"), 1u);
  // The file itself is named with all 70 characters; the cut applies to the name field in the
  // image.
  const std::vector<uint8_t> b = bytesOf(out(longName, ".exp"));
  ASSERT_GE(b.size(), 8u + MESHEXP_MODEL_SIZE);
  // The 63 characters are followed by the terminator, which ends the string built here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 8)), std::string(63, 'k'));
}

TEST_F(Exporter, SeparatorsInAModelNameKeepItsFilesInsideTheOutputFolder) {
  struct Case {
    // Backslash, slash and colon each become an underscore, while dots stay. A name of just two
    // dots gets an underscore in front, and an empty one becomes a single underscore.
    const char *name, *file;
  } cases[] = {{"crate", "crate"}, {"..\\..\\boot", ".._.._boot"}, {"a/b:c", "a_b_c"}, {"..", "_.."}, {"", "_"}};
  for (const Case& c : cases) {
    const std::string path = MESHEXP_OutputPath(c.name, ".exp");
    const std::string tail = std::string("vyx_models\\") + c.file + ".exp";
    // Keeps the subtraction below from wrapping around. Just the tail is compared, so whatever
    // folder comes before it does not matter.
    ASSERT_GE(path.size(), tail.size()) << c.name;
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail) << c.name;
  }
}

// ---- every bundle of the data folder ----

std::map<std::string, std::vector<uint8_t>> gBundles;
// An unknown name gives size 0 instead of an error.
uint32_t bundleSize(const char* name) {
  auto it = gBundles.find(name);
  return it == gBundles.end() ? 0 : uint32_t(it->second.size());
}
// Copies the whole bundle, so the target must have room for bundleSize bytes. A name not in the
// map throws from at().
void bundleRead(const char* name, void* to, bool parse) {
  std::memcpy(to, gBundles.at(name).data(), gBundles.at(name).size());
  // The chunks are parsed within the call, once the bytes are in place, so there is no later read
  // to wait for.
  if (parse) allParseChunks();
}
uint32_t noError() { return 0; }
uint32_t running() { return 1; }
// The order of these entries must match the members of AllStreamIo, as they are set by position.
const AllStreamIo kBundleIo = {bundleSize, bundleRead, noError, running};

TEST_F(Exporter, ExportAllLoadsEveryBundleOfTheDataFolderIntoBinZeroAndUnloadsIt) {
  gBundles.clear();
  ChunkStream a = crateStream("crate", false);
  // Ends the stream, since these bytes go through the chunk parser directly and not through
  // loadStream.
  a.term();
  ChunkStream b = crateStream("barrel", false);
  b.term();
  // The files on disk are what the search finds; their bytes come through the stream seam.
  std::filesystem::create_directories("data");
  // One byte is enough, as the search needs just the names. The capital extension must be found
  // too, and the text file must be passed over.
  for (const char* f : {"data/crate.all", "data/Barrel.ALL", "data/notes.txt"}) writeBytes(f, {0});
  // The keys are spelled as the exporter asks for them, with a backslash and the case of the file
  // on disk, because the map's lookup is exact.
  gBundles["data\\crate.all"] = a.bytes();
  gBundles["data\\Barrel.ALL"] = b.bytes();
  allSetStreamIo(&kBundleIo);
  MESHEXP_ExportAll();
  // Drops the test's stream functions before the checks, so that a failed ASSERT cannot leave them
  // set for later tests.
  allSetStreamIo(nullptr);
  const std::string text = log();
  const size_t start = text.find("\r\n\r\n-------------- MESHEXP_ExportAll() ------------------\r\n\r\n");
  const size_t barrel = text.find("Exporting Model: barrel\r\n");
  const size_t crate = text.find("Exporting Model: crate\r\n");
  const size_t end = text.find("\r\n\r\n------------ End MESHEXP_ExportAll() ----------------\r\n\r\n");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // Also fixes the order: barrel is exported before crate, and both lie between the opening and
  // closing lines.
  EXPECT_TRUE(start < barrel && barrel < crate && crate < end) << text;
  for (const char* name : {"crate", "barrel"})
    for (const char* suffix : {".exp", ".hdr", "_dump.txt"})
      EXPECT_TRUE(std::filesystem::exists(out(name, suffix))) << name << suffix;
  // The bin is empty again, and below no model still in the list may belong to it. Models in other
  // bins are left alone.
  EXPECT_EQ(gAllBins[0].count, 0u);
  for (MODEL* m = gModelHead; m; m = m->next) EXPECT_NE(m->bin, 0) << m->name;
}

TEST(ExporterCounts, IndexCountsOfEachPrimitiveType) {
  // For n primitives, types 1 to 6 need n, 2n, n + 1, 3n, n + 2 and n + 2 indices; types 0 and 7
  // give 0.
  const uint32_t expect[8] = {0, 5, 10, 6, 15, 7, 7, 0};  // five primitives of types 0..7
  for (uint32_t t = 0; t < 8; ++t) EXPECT_EQ(MESHEXP_IndexCount(t, 5), expect[t]) << t;
  // No primitives need no indices.
  EXPECT_EQ(MESHEXP_IndexCount(4, 0), 0u);
}

}  // namespace
