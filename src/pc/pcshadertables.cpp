// The shader library's tables, built once at start-up from their groups, and the lookups on them.
#include "pc/pcshadertables.h"

#include "core/platform/vyx/plat.h"

namespace {

// Builds the tables that say which vertex shader, pixel shader and pre-draw routine a shader type
// uses, and answers lookups on them. Rows are appended in order and a row's index is its id, so
// inserting or moving one renumbers those after it and breaks the ids written out in the type rows
// and in the library file. A type names its descriptor and its vertex shader separately: the
// descriptor identifies the type in a search, while the vertex shader is what gets bound and what
// the flag lookups read. Only the pre-draw routines change after start-up.
const VsDeclaration kDecls[VSDECL_COUNT] = {
    {"standard", {{0, DECL_FLOAT3}, {1, DECL_FLOAT3}, {11, DECL_COLOUR}, {4, DECL_FLOAT2}, {5, DECL_FLOAT2}}, 5, 44},
    {"bump",
     {{0, DECL_FLOAT3}, {1, DECL_FLOAT3}, {11, DECL_COLOUR}, {4, DECL_FLOAT2}, {5, DECL_FLOAT2}, {8, DECL_FLOAT3},
      {9, DECL_FLOAT3}, {10, DECL_FLOAT3}},
     8, 80},
    {"animated light",
     {{0, DECL_FLOAT3}, {11, DECL_COLOUR}, {6, DECL_COLOUR}, {7, DECL_COLOUR}, {8, DECL_COLOUR}, {9, DECL_COLOUR}}, 6, 32},
    {"animated light, textured",
     {{0, DECL_FLOAT3}, {11, DECL_COLOUR}, {4, DECL_FLOAT2}, {6, DECL_COLOUR}, {7, DECL_COLOUR}, {8, DECL_COLOUR},
      {9, DECL_COLOUR}},
     7, 40},
    {"animated light, skinned input",
     {{0, DECL_FLOAT3}, {2, DECL_COLOUR}, {11, DECL_COLOUR}, {6, DECL_COLOUR}, {7, DECL_COLOUR}, {8, DECL_COLOUR},
      {9, DECL_COLOUR}},
     7, 36},
    {"animated light, textured, skinned input",
     {{0, DECL_FLOAT3}, {2, DECL_COLOUR}, {11, DECL_COLOUR}, {4, DECL_FLOAT2}, {6, DECL_COLOUR}, {7, DECL_COLOUR},
      {8, DECL_COLOUR}, {9, DECL_COLOUR}},
     8, 44},
};

VS_DESCRIPTOR row(VsDecl decl, uint32_t format, uint32_t adaption, uint32_t role, uint32_t bitfield,
                  ShaderConstFn fn = nullptr) {
  return {0, decl, format, adaption, role, bitfield, fn};
}

// No bound is checked when a row is added, so the rows added in build must not exceed
// VS_DESCRIPTOR_COUNT.
struct Descriptors {
  VS_DESCRIPTOR rows[VS_DESCRIPTOR_COUNT];
  uint32_t n = 0;
  void add(const VS_DESCRIPTOR& d) { rows[n++] = d; }
  // A group of six: plain, one and two lights, then the three shadow-receiving variants.
  void six(uint32_t format, const uint32_t bf[6]) {
    // Only the first row of the six carries adaption 5, and the last three take role 4. The group
    // starting at row 6 thus has adaption 5 at row 6 and role 4 at rows 9 to 11.
    for (int i = 0; i < 6; ++i) add(row(VSDECL_STANDARD, format, i == 0 ? 5 : 0, i < 3 ? 1 : 4, bf[i]));
  }
  void three(VsDecl decl, uint32_t format, uint32_t adaption, const uint32_t bf[3]) {
    for (int i = 0; i < 3; ++i) add(row(decl, format, i == 0 ? adaption : 0, 1, bf[i]));
  }
};

Descriptors build() {
  Descriptors d;
  const uint32_t g0[6] = {0xe38, 0xe58, 0xe78, 0x190e38, 0x190e58, 0x190e78};
  const uint32_t g1[6] = {0xe28, 0xe48, 0xe68, 0x190e28, 0x190e48, 0x190e68};
  const uint32_t g2[6] = {0x638, 0x658, 0x678, 0x19638, 0x19658, 0x19678};
  const uint32_t g3[6] = {0x628, 0x648, 0x668, 0x19628, 0x19648, 0x19668};
  d.six(0x123, g0);
  d.six(0x23, g1);
  d.six(0x103, g2);
  d.six(0x3, g3);
  for (uint32_t i = 0; i < 24; ++i) {  // 24-47: the same with one bone
    // Copied before it is changed, so rows 0 to 23 stay as they are. Row 0 with format 0x123 and
    // bitfield 0xe38 gives row 24 with 0x127 and 0xe39.
    VS_DESCRIPTOR r = d.rows[i];
    r.format |= 0x4;
    r.bitfield += 1;
    d.add(r);
  }
  const uint32_t t48[3] = {0xe3a, 0xe5a, 0xe7a}, t51[3] = {0xe2a, 0xe4a, 0xe6a}, t54[3] = {0x62a, 0x64a, 0x66a};
  const uint32_t t57[3] = {0xe3b, 0xe5b, 0xe7b}, t60[3] = {0xe2b, 0xe4b, 0xe6b};
  const uint32_t t63[3] = {0xe3c, 0xe5c, 0xe7c}, t66[3] = {0xe2c, 0xe4c, 0xe6c};
  d.three(VSDECL_STANDARD, 0x12f, 1, t48);
  d.three(VSDECL_STANDARD, 0x2f, 1, t51);
  d.three(VSDECL_STANDARD, 0xf, 1, t54);
  d.three(VSDECL_STANDARD, 0x137, 1, t57);
  d.three(VSDECL_STANDARD, 0x37, 1, t60);
  d.three(VSDECL_STANDARD, 0x13f, 1, t63);
  d.three(VSDECL_STANDARD, 0x3f, 1, t66);
  const uint32_t t69[3] = {0x8ee8, 0x8f08, 0x8f28};
  d.three(VSDECL_BUMP, 0xc3, 8, t69);
  const uint32_t g72[6] = {0xe98, 0xeb8, 0xed8, 0x190e98, 0x190eb8, 0x190ed8};
  const uint32_t g78[6] = {0xe88, 0xea8, 0xec8, 0x190e88, 0x190ea8, 0x190ec8};
  d.six(0x123, g72);
  d.six(0x23, g78);
  const uint32_t t84[3] = {0xe99, 0xeb9, 0xed9}, t87[3] = {0xe89, 0xea9, 0xec9};
  const uint32_t t90[3] = {0xe9a, 0xeba, 0xeda}, t93[3] = {0xe8a, 0xeaa, 0xeca};
  const uint32_t t96[3] = {0xe9b, 0xebb, 0xedb}, t99[3] = {0xe8b, 0xeab, 0xecb};
  const uint32_t t102[3] = {0xe9c, 0xebc, 0xedc}, t105[3] = {0xe8c, 0xeac, 0xecc};
  d.three(VSDECL_STANDARD, 0x127, 1, t84);
  d.three(VSDECL_STANDARD, 0x27, 1, t87);
  d.three(VSDECL_STANDARD, 0x12f, 1, t90);
  d.three(VSDECL_STANDARD, 0x2f, 1, t93);
  d.three(VSDECL_STANDARD, 0x137, 1, t96);
  d.three(VSDECL_STANDARD, 0x37, 1, t99);
  d.three(VSDECL_STANDARD, 0x13f, 1, t102);
  d.three(VSDECL_STANDARD, 0x3f, 1, t105);
  const uint32_t f108[5] = {0x23, 0x27, 0x2f, 0x37, 0x3f};
  // Rows 108 to 112; the bitfield rises by one with each format, from 0xe10 for 0x23 to 0xe14 for
  // 0x3f.
  for (uint32_t i = 0; i < 5; ++i) d.add(row(VSDECL_STANDARD, f108[i], 0, 1, 0xe10 + i));
  d.add(row(VSDECL_STANDARD, 0x3, 0, 1, 0x610));
  d.add(row(VSDECL_STANDARD, 0x7, 0, 1, 0x611));
  const uint32_t f115[5] = {0x1, 0x5, 0xd, 0x15, 0x1d};
  for (uint32_t i = 0; i < 5; ++i) d.add(row(VSDECL_STANDARD, f115[i], 0, 2, 0x200 + i));
  // Rows 120 to 127 come in pairs, the first with adaption 4 and role 1, the second with adaption
  // 0 and role 4. Rows 124 to 127 repeat the first four with declarations that add register 2.
  d.add(row(VSDECL_ANIM, 0x301, 4, 1, 0x798));
  d.add(row(VSDECL_ANIM, 0x301, 0, 4, 0x19798));
  d.add(row(VSDECL_ANIM_TEX, 0x321, 4, 1, 0xf98));
  d.add(row(VSDECL_ANIM_TEX, 0x321, 0, 4, 0x190f98));
  d.add(row(VSDECL_ANIM_SKIN, 0x305, 4, 1, 0x799));
  d.add(row(VSDECL_ANIM_SKIN, 0x305, 0, 4, 0x19799));
  d.add(row(VSDECL_ANIM_TEX_SKIN, 0x325, 4, 1, 0xf99));
  d.add(row(VSDECL_ANIM_TEX_SKIN, 0x325, 0, 4, 0x190f99));
  d.add(row(VSDECL_STANDARD, 0x123, 0, 1, 0x8004618, shaders_set_effect_uv_constants));
  d.add(row(VSDECL_STANDARD, 0x23, 0, 1, 0x8004610, shaders_set_effect_uv_constants));
  const uint32_t f130[7] = {0x101, 0x121, 0x141, 0x121, 0x121, 0x121, 0x121};
  const uint32_t b130[7] = {0x41e, 0xc1e, 0x8c1e, 0x841e, 0x81f, 0x3b2a01d, 0x81d};
  for (uint32_t i = 0; i < 7; ++i) d.add(row(VSDECL_STANDARD, f130[i], 0, 1, b130[i]));
  return d;
}

// One row more than there are types, to hold the terminator that ends the walk in
// shaders_init_tables.
struct Types {
  SHADER_TYPE rows[SHADER_TYPE_COUNT + 1];
  uint32_t n = 0;
  void add(uint32_t desc, uint32_t vs, uint32_t ps, PreDrawFn fn) { rows[n++] = {desc, vs, ps, fn}; }
};

Types buildTypes() {
  Types t;
  auto ps0 = [](uint32_t r) {  // default pixel shaders of types 0-23 by group of three
    // Every second group is a shadow-receiving one (role 4) and takes 9 or 10, the shadow1 files;
    // the others take 1 or 3. Type 4 is in group 1 and gets 10, type 13 is in group 4 and gets 1.
    static const uint32_t byGroup[8] = {3, 10, 3, 10, 1, 9, 1, 9};
    return byGroup[r / 3];
  };
  for (uint32_t i = 0; i < 24; ++i) t.add(i, i, ps0(i), nullptr);
  // A bone type keeps its own descriptor but binds the vertex shader of the matching plain row and
  // adds a pre-draw routine: type 28 has descriptor 28, vertex shader 4 and pixel shader 10.
  for (uint32_t i = 24; i < 48; ++i) t.add(i, i - 24, ps0(i - 24), shaders_skin_1bone);
  // The plain rows without the shadow-receiving ones, so there are no such variants with two or
  // more bones. The last three entries are used only with two bones, where they take pixel shader
  // 1.
  const uint32_t vs48[9] = {0, 1, 2, 6, 7, 8, 18, 19, 20};
  for (uint32_t i = 0; i < 9; ++i) t.add(48 + i, vs48[i], i < 6 ? 3 : 1, shaders_skin_2bone);
  for (uint32_t i = 0; i < 6; ++i) t.add(57 + i, vs48[i], 3, shaders_skin_3bone);
  for (uint32_t i = 0; i < 6; ++i) t.add(63 + i, vs48[i], 3, shaders_skin_4bone);
  for (uint32_t i = 0; i < 3; ++i) t.add(69 + i, 69 + i, 11 + i, nullptr);
  const uint32_t ps72[4] = {3, 10, 3, 10};
  for (uint32_t i = 0; i < 12; ++i) t.add(72 + i, 72 + i, ps72[i / 3], nullptr);
  // Types 84 to 107 are four blocks of six, one block for each bone count. With b = 2 and i = 4
  // the type is 100, which binds vertex shader 79 and uses shaders_skin_3bone.
  const uint32_t vs84[6] = {72, 73, 74, 78, 79, 80};
  const PreDrawFn skin[4] = {shaders_skin_1bone, shaders_skin_2bone, shaders_skin_3bone, shaders_skin_4bone};
  const PreDrawFn skinPos[4] = {shaders_skin_1bone_pos, shaders_skin_2bone_pos, shaders_skin_3bone_pos,
                                shaders_skin_4bone_pos};
  for (uint32_t b = 0; b < 4; ++b)
    for (uint32_t i = 0; i < 6; ++i) t.add(84 + 6 * b + i, vs84[i], 3, skin[b]);
  t.add(108, 108, 3, nullptr);
  for (uint32_t b = 0; b < 4; ++b) t.add(109 + b, 108, 3, skin[b]);
  t.add(113, 113, 1, nullptr);
  t.add(114, 113, 1, shaders_skin_1bone);
  t.add(115, 115, 8, nullptr);
  for (uint32_t b = 0; b < 4; ++b) t.add(116 + b, 115, 8, skinPos[b]);
  const uint32_t ps120[4] = {1, 9, 3, 10};
  for (uint32_t i = 0; i < 4; ++i) t.add(120 + i, 120 + i, ps120[i], nullptr);
  // These bind vertex shaders 120 to 123, whose declarations have no register 2 and are 32 bytes
  // long for the first two and 40 for the textured pair. The pre-draw routine must suit that
  // length.
  for (uint32_t i = 0; i < 4; ++i)
    t.add(124 + i, 120 + i, ps120[i], i < 2 ? shaders_skin_1bone_pos32 : shaders_skin_1bone_pos40);
  t.add(128, 128, 18, nullptr);
  t.add(129, 129, 18, nullptr);
  const uint32_t ps130[5] = {1, 3, 22, 3, 3};
  for (uint32_t i = 0; i < 5; ++i) t.add(130 + i, 130 + i, ps130[i], nullptr);
  const uint32_t ps135[3] = {2, 4, 14};
  // Types 135 to 137 differ from type 134 only in their pixel shader. A search by bitfield
  // therefore finds 134, and these must be asked for by number.
  for (uint32_t i = 0; i < 3; ++i) t.add(134, 134, ps135[i], nullptr);
  t.add(135, 135, 15, nullptr);
  const uint32_t ps139[6] = {3, 4, 14, 16, 3, 21};
  // Types 139 to 144 share descriptor 136 but bind vertex shader 134, so their adaption and role
  // come from row 134.
  for (uint32_t i = 0; i < 6; ++i) t.add(136, 134, ps139[i], nullptr);
  t.rows[t.n] = {SHADER_TERMINATOR, SHADER_TERMINATOR, SHADER_TERMINATOR, nullptr};
  return t;
}

const Descriptors kDescriptors = build();

}  // namespace

// The index is the pixel shader id used by the type rows and the blend lookup. Entry 0 has no
// file, so its slot is never given code and cannot be bound.
const PS_ENTRY gPixelShaderTable[PIXEL_SHADER_COUNT] = {
    {nullptr, nullptr, 0},
    {"tex0.pso", nullptr, 0},
    {"tex0_diff.pso", nullptr, 0},
    {"tex1.pso", nullptr, 1},
    {"tex1_vmodt_va.pso", nullptr, 1},
    {"tex1_add.pso", nullptr, 1},
    {"tex1_add_mod.pso", nullptr, 1},
    {"tex1_mod.pso", nullptr, 1},
    {"shadow_cast.pso", nullptr, 0},
    {"shadow1_tex0.pso", shaders_set_shadow_ps_constants, 2},
    {"shadow1_tex1.pso", shaders_set_shadow_ps_constants, 3},
    {"bumpdiff.pso", nullptr, 1},
    {"bumpdiff_dir1.pso", shaders_set_bump_ps_constants, 1},
    {"bumpdiff_dir2.pso", shaders_set_bump_ps_constants, 1},
    {"luminance.pso", nullptr, 1},
    {"filter_edge.pso", shaders_set_luminance_ps_constants, 0},
    {"filter_stealth.pso", nullptr, 0},
    {"filter_quad.pso", nullptr, 0},
    {"security_cam.pso", nullptr, 1},
    {"searchlight_tex0.pso", nullptr, 0},
    {"searchlight_tex1.pso", nullptr, 0},
    {"fog.pso", nullptr, 0},
    {"firefont.pso", nullptr, 2},
    {"vorsaad_ring.pso", nullptr, 1},
};

namespace {
// Objects in one source file are initialised in the order they are defined, so this must stay
// above gShaderTypeRows, which copies the finished row count.
Types gTypes = buildTypes();
}  // namespace

const VS_DESCRIPTOR* const gVsDescriptors = kDescriptors.rows;
SHADER_TYPE* const gShaderTypes = gTypes.rows;
uint32_t gShaderTypeRows = gTypes.n;

// An unknown declaration falls back to the standard one, so the reference is valid for values past
// the table.
const VsDeclaration& shaders_declaration(VsDecl d) { return kDecls[d < VSDECL_COUNT ? d : VSDECL_STANDARD]; }

// Compares the bitfield of the descriptor column and returns the lowest matching type, or -1 after
// a failed check. For 0x81d, the bitfield of descriptor 136, the answer is 139 although five later
// types share it.
int32_t shaders_find_in_library(const uint32_t* bitfield) {
  for (uint32_t t = 0; t < SHADER_TYPE_COUNT; ++t)
    if (gVsDescriptors[gShaderTypes[t].descriptor].bitfield == *bitfield) return int32_t(t);
  ASSERT(0, "shaders_find_in_library() - Failed to find shader using shader bitfield descriptor");
  return -1;
}

// Types past the table (and the terminator) have no descriptor; they answer 0 / null.
uint32_t shaders_get_adaption_flags(uint32_t type) {
  // Reads the row of the vertex shader that is bound, not the type's own descriptor: type 48 binds
  // vertex shader 0 and answers 5, while descriptor 48 holds 1.
  return type < SHADER_TYPE_COUNT ? gVsDescriptors[gShaderTypes[type].vertexShader].adaption : 0;
}
uint32_t shaders_get_shadow_role(uint32_t type) {
  return type < SHADER_TYPE_COUNT ? gVsDescriptors[gShaderTypes[type].vertexShader].role : 0;
}
PreDrawFn shaders_get_pre_draw(uint32_t type) { return type < SHADER_TYPE_COUNT ? gShaderTypes[type].preDraw : nullptr; }

// The results are ids in gPixelShaderTable: kind 1 gives tex1_add.pso, 3 gives tex1_mod.pso and 4
// gives tex1_add_mod.pso. The value for other kinds is no id; it lies past PS_SLOT_COUNT, so
// shaders_set_adapt_ps would refuse to bind it.
uint32_t shaders_adapt_ps_for_blend(uint32_t kind) {
  switch (kind) {
    case 1: return 5;
    case 3: return 7;
    case 4: return 6;
    default: return 0x7fffffff;
  }
}

// Changes the shared type rows in place. shaders_set fetches the routine on each call, so a new
// choice takes effect at the next one even if the type is already current.
void shaders_install_pre_draw(bool fixedFunction) {
  for (uint32_t t = 124; t < 128; ++t) {
    bool textured = t >= 126;
    gShaderTypes[t].preDraw = fixedFunction ? (textured ? shaders_skin_1bone : shaders_skin_1bone_pos)
                                            : (textured ? shaders_skin_1bone_pos40 : shaders_skin_1bone_pos32);
  }
}
