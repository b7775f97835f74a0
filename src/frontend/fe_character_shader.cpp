// The active list of character shaders and the band and squash shaders.
#include "frontend/fe_character_shader.h"

namespace {
// Keeps a linked list of glyph shaders and supplies two of them, a fade towards the side edges and
// a vertical fold. Creating a shader fills its record; adding it links the record at the head, and
// the list stores pointers to records that it does not allocate or free. For a glyph, the enabled
// shaders run from the head on and edit the same quad and colour, so the one added last runs first
// and the others work on its result. A squash shader needs its path set first and then its
// progress, which places the band.
FE_CHARACTER_SHADER* gShaderList = nullptr;

uint32_t alphaOf(uint32_t colour) { return colour >> 24; }
uint32_t withAlpha(uint32_t colour, float alpha) {
  // Truncated to a byte; the ramps keep it inside 0..255 for alphas inside it.
  int32_t a = int32_t(alpha);
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  return (colour & 0x00FFFFFFu) | uint32_t(a) << 24;
}
}  // namespace

void FE_CharShader_Init() { gShaderList = nullptr; }

void FE_CharShader_Shutdown() {
  while (gShaderList) FE_CharShader_Remove(gShaderList);
}

// The links are cleared without unlinking, so the shader must be off the list here: on a listed
// one this would cut off the shaders after it.
void FE_CharShader_InitBase(FE_CHARACTER_SHADER* shader, FE_CHARACTER_SHADER_APPLY apply) {
  shader->apply = apply;
  shader->point = nullptr;
  shader->enabled = 1;
  shader->next = shader->previous = nullptr;
}

void FE_CharShader_Add(FE_CHARACTER_SHADER* shader) {
  // Taking it off first makes a second add move the shader to the head instead of linking it to
  // itself.
  FE_CharShader_Remove(shader);
  shader->previous = nullptr;
  shader->next = gShaderList;
  if (gShaderList) gShaderList->previous = shader;
  gShaderList = shader;
}

void FE_CharShader_Remove(FE_CHARACTER_SHADER* shader) {
  // Only a shader on the list is unlinked: one that is not there keeps the list as it is.
  bool listed = false;
  // The links alone cannot tell whether a shader is listed: a lone head has two null links, just
  // like a shader that was never added.
  for (FE_CHARACTER_SHADER* s = gShaderList; s && !listed; s = s->next) listed = s == shader;
  if (listed) {
    if (shader->previous) shader->previous->next = shader->next;
    if (shader->next) shader->next->previous = shader->previous;
    if (gShaderList == shader) gShaderList = shader->next;
  }
  shader->next = shader->previous = nullptr;
}

void FE_CharShader_SetEnabled(FE_CHARACTER_SHADER* shader, int32_t value) { shader->enabled = value; }

FE_CHARACTER_SHADER* FE_CharShader_GetList() { return gShaderList; }

void FE_CharShader_ApplyAll(float x, float y, int32_t index, float quad[12], const float uvs[8], uint32_t* colour) {
  // The next link is read after the callback returns, so a callback that removes its own shader
  // ends the walk early.
  for (FE_CHARACTER_SHADER* s = gShaderList; s; s = s->next)
    if (s->enabled == 1 && s->apply) s->apply(s, x, y, index, quad, uvs, colour);
}

// --- band ---

void FE_CharShader_CreateBand(FE_CHARACTER_SHADER* shader, uint32_t colourA, uint32_t colourB, float width) {
  FE_CharShader_InitBase(shader, FE_CharShader_BandApply);
  FE_CharShader_SetBand(shader, colourA, colourB, width);
}

void FE_CharShader_SetBand(FE_CHARACTER_SHADER* shader, uint32_t colourA, uint32_t colourB, float width) {
  FE_BAND_SHADER_DATA& b = shader->band;
  b.colourA = colourA;
  b.colourB = colourB;
  b.width = width;
  // For a width of 400 the inner edges are 56 and 456, and both ramps are 56 wide.
  b.innerLeft = (512.0f - width) / 2.0f;
  b.innerRight = (512.0f + width) / 2.0f;
  b.outerLeft = 0.0f;
  b.outerRight = 512.0f;
  b.leftRamp = b.innerLeft;
  b.rightRamp = 512.0f - b.innerRight;
}

void FE_CharShader_BandApply(FE_CHARACTER_SHADER* shader, float, float, int32_t, float quad[12], const float*,
                             uint32_t* colour) {
  const FE_BAND_SHADER_DATA& b = shader->band;
  // The middle of the glyph's top edge picks the zone. With width 400, a clear colourB and a glyph
  // alpha of 128, a middle at 28 gives 128 * 28 / 56 = 64.
  const float c = (quad[0] + quad[3]) * 0.5f;
  const float bAlpha = float(alphaOf(b.colourB)), alpha = float(alphaOf(*colour));
  // Off the screen the whole colour is replaced; the ramps change the alpha alone.
  if (c < 0.0f || c >= 512.0f) {
    *colour = b.colourB;
  } else if (c < b.innerLeft) {
    // A band as wide as the screen leaves no ramp: the glyph keeps its own alpha there.
    if (b.leftRamp > 0.0f) *colour = withAlpha(*colour, bAlpha + (alpha - bAlpha) * c / b.leftRamp);
  } else if (c >= b.innerRight) {
    if (b.rightRamp > 0.0f)
      *colour = withAlpha(*colour, bAlpha + (alpha - bAlpha) * (1.0f - (c - b.innerRight) / b.rightRamp));
  }
}

// --- squash ---

void FE_CharShader_CreateSquash(FE_CHARACTER_SHADER* shader) {
  FE_CharShader_InitBase(shader, FE_CharShader_SquashApply);
  FE_SQUASH_SHADER_DATA& q = shader->squash;
  q.pathStart = 0.0f;
  q.pathEnd = q.span = 10.0f;
  q.bandTop = q.bandBottom = 0.0f;
  q.bandHeight = FE_SQUASH_BAND_HEIGHT;
  q.progress = 0;
  q.direction = 1;
}

void FE_CharShader_SetSquash(FE_CHARACTER_SHADER* shader, float top, float bottom, int32_t direction) {
  FE_SQUASH_SHADER_DATA& q = shader->squash;
  q.bandHeight = FE_SQUASH_BAND_HEIGHT;
  q.pathEnd = bottom;
  // The path starts one band height higher, so at progress 0 the band ends exactly at top. From
  // 100 to 400, progress 0.5 puts the band at 225 to 275.
  q.pathStart = top - FE_SQUASH_BAND_HEIGHT;
  q.span = top - bottom;
  q.direction = direction;
}

void FE_CharShader_SetSquashProgress(FE_CHARACTER_SHADER* shader, float progress) {
  FE_SQUASH_SHADER_DATA& q = shader->squash;
  q.bandTop = q.pathStart + (q.pathEnd - q.pathStart) * progress;
  q.bandBottom = q.bandTop + FE_SQUASH_BAND_HEIGHT;
}

void FE_CharShader_SquashApply(FE_CHARACTER_SHADER* shader, float, float, int32_t, float quad[12], const float*,
                               uint32_t* colour) {
  const FE_SQUASH_SHADER_DATA& q = shader->squash;
  const float top = quad[1], bottom = quad[7];
  float f;
  if (q.direction == 0) {
    if (top < q.bandTop) {
      *colour &= 0x00FFFFFFu;
      return;
    }
    if (top >= q.bandBottom) return;
    f = q.bandBottom - top;
  } else {
    if (top < q.bandTop) return;
    if (top >= q.bandBottom) {
      *colour &= 0x00FFFFFFu;
      return;
    }
    f = top - q.bandTop;
  }
  // Both edges move towards the glyph's middle and meet when f is the full band height. A glyph
  // from 240 to 260 in a band from 225 to 275, folding away, has f = 35 and d = 7, which leaves
  // 247 to 253.
  const float d = (bottom - top) * 0.5f * f / q.bandHeight;
  quad[1] += d;
  quad[4] += d;
  quad[7] -= d;
  quad[10] -= d;
}

float FE_CharShader_GetSquashRamp(float y) {
  for (FE_CHARACTER_SHADER* s = gShaderList; s; s = s->next) {
    // The callback pointer tells which member of the union is in use, so band data is not read as
    // squash data.
    if (s->enabled != 1 || s->apply != FE_CharShader_SquashApply) continue;
    const FE_SQUASH_SHADER_DATA& q = s->squash;
    if (q.direction == 0) {
      if (y < q.bandTop) return 0.0f;
      if (y < q.bandBottom) return (y - q.bandTop) / FE_SQUASH_BAND_HEIGHT;
      return (q.bandBottom - y) / FE_SQUASH_BAND_HEIGHT;
    }
    if (y < q.bandBottom) return (q.bandBottom - y) / FE_SQUASH_BAND_HEIGHT;
    return 0.0f;
  }
  return FE_SQUASH_NO_RAMP;
}
