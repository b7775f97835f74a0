// The fixed-function pipeline's slots.
#include "pc/tnlrend.h"

#include <algorithm>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "pc/pcrendstate.h"
#include "pc/pcresource.h"
#include "pc/pcshaders.h"

// Stands in for shaders by turning shader types, pixel-shader ids, matrices and lights into calls
// on gTnlDevice, which are skipped while it is null. tnlrend_set_shader looks up the type's
// descriptor, sets the vertex format and keeps the bitfield in gBitfield; materialSourceUpdate
// derives the material from it and from gTnlInputs, and tnlrend_set_lights runs that step again. A
// pixel-shader id becomes its own texture stages followed by a common tail. tnlrend_create resets
// the material and the cached state, so it belongs before the other calls.
TnlDevice* gTnlDevice = nullptr;
TnlInputs gTnlInputs;

namespace {

struct Material {
  float diffuse[4], ambient[4], specular[4], emissive[4];
  float power;
};
// The whole material is kept because setMaterial takes all of it at once. Only ambient and
// emissive change; diffuse, specular and power stay zero.
Material gTnlMaterial{};

// Bitfield of the last shader type set, kept so that tnlrend_set_lights can update the material
// without knowing the type.
uint32_t gBitfield = 0;
// The material sources last copied, by value: a source whose address is reused for other
// colours is still seen as changed.
bool gHaveAmbient = false, gHaveEmissive = false;
float gAmbientCopy[4] = {}, gEmissiveCopy[4] = {};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void sendMaterial() {
  const Material& m = gTnlMaterial;
  if (gTnlDevice) gTnlDevice->setMaterial(m.diffuse, m.ambient, m.specular, m.emissive, m.power);
}
void rs(uint32_t s, uint32_t v) {
  if (gTnlDevice) gTnlDevice->setRenderState(s, v);
}
void tss(uint32_t stage, uint32_t type, uint32_t v) {
  if (gTnlDevice) gTnlDevice->setTextureStageState(stage, type, v);
}

// Chooses by two bits of gBitfield. With 0x18 ambient comes from the vertex colour and emissive is
// zero; with 0x10 ambient comes from the material and emissive from the override; otherwise
// ambient comes from the material and emissive is zero. The material is sent only when a value
// changed.
void materialSourceUpdate() {
  uint32_t bits = gBitfield & 0x18;
  if (bits == 0x18) {
    rs(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
    // The flag means the emissive colour came from the override, so it is cleared and sent once,
    // not on each call.
    if (gHaveEmissive) {
      gHaveEmissive = false;
      std::memset(gTnlMaterial.emissive, 0, sizeof gTnlMaterial.emissive);
      sendMaterial();
    }
    return;
  }
  rs(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
  bool copiedAmbient = false;
  const float* colour = gTnlInputs.materialColour ? gTnlInputs.materialColour : gDefaultMaterialColour;
  // The flag forces the first copy after tnlrend_create, when gAmbientCopy may hold a colour the
  // reset material no longer has.
  if (!gHaveAmbient || std::memcmp(colour, gAmbientCopy, sizeof gAmbientCopy) != 0) {
    gHaveAmbient = true;
    std::memcpy(gAmbientCopy, colour, sizeof gAmbientCopy);
    std::memcpy(gTnlMaterial.ambient, colour, sizeof gTnlMaterial.ambient);
    copiedAmbient = true;
  }
  bool sent = false;
  if (bits == 0x10) {
    float e[4] = {0, 0, 0, 0};
    // Without an override the emissive colour is black.
    if (gTnlInputs.lightColourOverride) std::memcpy(e, gTnlInputs.lightColourOverride, sizeof e);
    if (!gHaveEmissive || std::memcmp(e, gEmissiveCopy, sizeof e) != 0) {
      gHaveEmissive = true;
      std::memcpy(gEmissiveCopy, e, sizeof e);
      std::memcpy(gTnlMaterial.emissive, e, sizeof e);
      sendMaterial();
      sent = true;
    }
  } else if (gHaveEmissive) {
    gHaveEmissive = false;
    std::memset(gTnlMaterial.emissive, 0, sizeof gTnlMaterial.emissive);
    sendMaterial();
    sent = true;
  }
  // A send for the emissive colour already carried the new ambient one, so this covers the case
  // where ambient alone changed.
  if (!sent && copiedAmbient) sendMaterial();
}

struct StageOp {
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};
// Marks an argument the chosen operation does not read; the stage keeps its former value for it.
constexpr uint32_t NONE = 0xFFFFFFFF;
const StageOp kModulate = {TOP_MODULATE, TA_DIFFUSE, TA_TEXTURE, TOP_MODULATE, TA_DIFFUSE, TA_TEXTURE};

void applyStage(uint32_t stage, const StageOp& op) {
  tss(stage, TSS_COLOROP, op.colorOp);
  if (op.colorArg1 != NONE) tss(stage, TSS_COLORARG1, op.colorArg1);
  if (op.colorArg2 != NONE) tss(stage, TSS_COLORARG2, op.colorArg2);
  tss(stage, TSS_ALPHAOP, op.alphaOp);
  if (op.alphaArg1 != NONE) tss(stage, TSS_ALPHAARG1, op.alphaArg1);
  if (op.alphaArg2 != NONE) tss(stage, TSS_ALPHAARG2, op.alphaArg2);
}

}  // namespace

void tnlrend_load_identity_transforms() {
  const float* m = gTnlInputs.identity ? gTnlInputs.identity : kIdentity;
  if (!gTnlDevice) return;
  gTnlDevice->setTransform(TS_WORLD, m);
  gTnlDevice->setTransform(TS_VIEW, m);
  gTnlDevice->setTransform(TS_PROJECTION, m);
}

void tnlrend_create() {
  gTnlMaterial = Material{};
  sendMaterial();
  for (uint32_t i = 0; i < 4; ++i)
    if (gTnlDevice) gTnlDevice->lightEnable(i, false);
  gBitfield = 0;
  gHaveAmbient = gHaveEmissive = false;
}

void tnlrend_release() {}

void tnlrend_set_default_states() {
  rs(RS_LIGHTING, 1);
  // Full white ambient light lets the ambient material colour through unscaled.
  rs(RS_AMBIENT, 0xFFFFFFFFu);
  rs(RS_COLORVERTEX, 1);
  rs(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
  rs(RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1);
  rs(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
  rs(RS_EMISSIVEMATERIALSOURCE, MCS_MATERIAL);
}

uint8_t tnlrend_set_shader(uint32_t type) {
  if (type >= SHADER_TYPE_COUNT) return 0;
  uint32_t vs = gShaderTypes[type].vertexShader;
  // This shader's positions must pass through untransformed. The former matrices are lost, so they
  // have to be set again for the next shader.
  if (vs == 134) tnlrend_load_identity_transforms();
  const VS_DESCRIPTOR& d = gVsDescriptors[vs];
  // Only bump formats have their vertex format worked out from the flags; the rest share one fixed
  // value.
  shaders_set_vs_handle((d.format & VIS_BUMP) ? VisFlagsToFVF(d.format) : 0x252);
  gBitfield = d.bitfield;
  // Must follow the assignment of gBitfield, which it reads.
  materialSourceUpdate();
  return 1;
}

namespace {
// Pixel-shader ids the texture stages cannot draw.
bool noStageForm(uint32_t id) { return (id >= 15 && id <= 17) || (id >= 19 && id <= 21); }

// The texture stages that draw pixel-shader id (a known id with a stage form).
void pixelShaderStages(uint32_t id) {
  const StageOp sel1Diffuse = {TOP_SELECTARG1, TA_DIFFUSE, NONE, TOP_SELECTARG1, TA_DIFFUSE, NONE};
  const StageOp sel1Current = {TOP_SELECTARG1, TA_CURRENT, NONE, TOP_SELECTARG1, TA_CURRENT, NONE};
  switch (id) {
    case 3: case 6: case 7: case 23: applyStage(0, kModulate); break;
    // Colour is texture times diffuse, but alpha is the diffuse alpha alone; case 5 takes alpha
    // from the texture instead.
    case 4: case 18: applyStage(0, {TOP_MODULATE, TA_DIFFUSE, TA_TEXTURE, TOP_SELECTARG1, TA_DIFFUSE, NONE}); break;
    case 5: applyStage(0, {TOP_MODULATE, TA_DIFFUSE, TA_TEXTURE, TOP_SELECTARG2, NONE, TA_TEXTURE}); break;
    case 9: applyStage(0, sel1Diffuse); applyStage(1, sel1Diffuse); break;
    case 10: applyStage(0, kModulate); applyStage(1, sel1Current); applyStage(2, sel1Current); break;
    case 11: case 12: case 13:
      applyStage(0, {TOP_SELECTARG2, TA_DIFFUSE, TA_TEXTURE, TOP_SELECTARG1, TA_DIFFUSE, TA_TEXTURE});
      break;
    case 14: applyStage(0, {TOP_SELECTARG2, NONE, TA_TEXTURE, TOP_SELECTARG2, NONE, TA_TEXTURE}); break;
    case 22:
      applyStage(0, kModulate);
      applyStage(1, {TOP_MODULATE, TA_CURRENT, TA_TEXTURE, TOP_MODULATE, TA_CURRENT, TA_TEXTURE});
      break;
    default: break;  // 1, 2, 8: no stage
  }
}

// After the id's own stages: the modulate colour's stage when there is one, then the end of the
// stage chain.
void pixelShaderTail(uint32_t id) {
  // The table's stage count is also the index of the first stage after the id's own. With 1 stage
  // and a modulate colour, stage 1 multiplies by the colour and stage 2 is disabled.
  uint32_t s = gPixelShaderTable[id].stages;
  // Zero means no modulation.
  if (gTnlInputs.modulateColour) {
    rs(RS_TEXTUREFACTOR, gTnlInputs.modulateColour);
    // Alpha passes through unchanged, so the factor's alpha has no effect.
    applyStage(s, {TOP_MODULATE, TA_CURRENT, TA_TFACTOR, TOP_SELECTARG1, TA_CURRENT, NONE});
    ++s;
  }
  // With all 8 stages in use there is none left to disable.
  if (s < 8) {
    tss(s, TSS_COLOROP, TOP_DISABLE);
    tss(s, TSS_ALPHAOP, TOP_DISABLE);
  }
}
}  // namespace

uint8_t tnlrend_set_pixel_shader(uint32_t id) {
  // An id already current keeps its stages. A refused id returns before the cache is changed.
  if (id != gCurrentPixelShader) {
    if (noStageForm(id)) return 0;
    if (!ASSERT(id >= 1 && id <= 23, "Unknown pixel shader id!")) return 0;
    pixelShaderStages(id);
    gCurrentPixelShader = id;
  }
  // Runs even for a cached id, because modulateColour may have changed since; if it went to zero,
  // this disables the stage that applied it.
  pixelShaderTail(id);
  return 1;
}

uint8_t tnlrend_stage_pixel_shader(uint32_t id) {
  if (id < 1 || id > 23 || noStageForm(id)) return 0;
  pixelShaderStages(id);
  pixelShaderTail(id);
  return 1;
}

void tnlrend_set_world(const float* m) {
  if (gTnlDevice) gTnlDevice->setTransform(TS_WORLD, m);
}
void tnlrend_set_view(const float* m) {
  if (gTnlDevice) gTnlDevice->setTransform(TS_VIEW, m);
}
void tnlrend_set_proj(const float* m) {
  if (gTnlDevice) gTnlDevice->setTransform(TS_PROJECTION, m);
}
// The combined matrix goes in as world with identity for the other two, so the device's product is
// m itself.
void tnlrend_set_world_view_proj(const float* m) {
  const float* id = gTnlInputs.identity ? gTnlInputs.identity : kIdentity;
  if (!gTnlDevice) return;
  gTnlDevice->setTransform(TS_WORLD, m);
  gTnlDevice->setTransform(TS_VIEW, id);
  gTnlDevice->setTransform(TS_PROJECTION, id);
}
// Leaves the world matrix as last set, so the device's product is world times m.
void tnlrend_set_view_proj(const float* m) {
  const float* id = gTnlInputs.identity ? gTnlInputs.identity : kIdentity;
  if (!gTnlDevice) return;
  gTnlDevice->setTransform(TS_VIEW, id);
  gTnlDevice->setTransform(TS_PROJECTION, m);
}

void tnlrend_set_lights(uint32_t, uint32_t) {
  int32_t n = gTnlInputs.dirLightCount;
  if (!ASSERT(n >= 0 && n < 5, "Too many active lights!")) return;
  // With a count but no arrays, all lights are switched off.
  if (n > 0 && (!gTnlInputs.dirLightDirections || !gTnlInputs.dirLightColours)) n = 0;
  const float one[4] = {2.0f / 255, 2.0f / 255, 2.0f / 255, 2.0f / 255};
  const float* scale = gTnlInputs.lightColourScale ? gTnlInputs.lightColourScale : one;
  for (int32_t i = 0; i < n; ++i) {
    const float* c = gTnlInputs.dirLightColours + 4 * i;
    const float* d = gTnlInputs.dirLightDirections;
    // Colours are in 0-255 units: the default scale turns 255 into 2.0. The cap matters for larger
    // scales, as 255 times 0.02 is 5.1 and becomes 4.
    float diffuse[4] = {std::min(c[0] * scale[0], 4.0f), std::min(c[1] * scale[1], 4.0f),
                        std::min(c[2] * scale[2], 4.0f), 1.0f};
    // Directions are stored by axis, so light 2 reads entries 2, 6 and 10.
    float direction[3] = {d[i], d[4 + i], d[8 + i]};
    if (gTnlDevice) {
      gTnlDevice->setLight(uint32_t(i), diffuse, direction);
      gTnlDevice->lightEnable(uint32_t(i), true);
    }
  }
  // Switches off lights left on by an earlier call with a higher count.
  for (int32_t i = n; i < 4; ++i)
    if (gTnlDevice) gTnlDevice->lightEnable(uint32_t(i), false);
  rs(RS_SPECULARENABLE, 0);
  // The colours in gTnlInputs may have changed since the shader was set.
  materialSourceUpdate();
}
