#pragma once
// The fixed-function pipeline: the pipeline slots for devices without shaders. A shader type
// becomes a flexible vertex format and material sources, a pixel-shader id texture-stage
// states, the transforms go to SetTransform and the directional lights become device lights.
#include <cstdint>

// What the pipeline asks of the device (numbers as the device numbers its states).
class TnlDevice {
 public:
  virtual ~TnlDevice() = default;
  virtual void setRenderState(uint32_t state, uint32_t value) = 0;
  virtual void setTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual void setMaterial(const float diffuse[4], const float ambient[4], const float specular[4],
                           const float emissive[4], float power) = 0;
  // A directional light: diffuse colour and direction; specular and ambient are zero.
  virtual void setLight(uint32_t index, const float diffuse[4], const float direction[3]) = 0;
  virtual void lightEnable(uint32_t index, bool on) = 0;
  virtual void setTransform(uint32_t kind, const float* m) = 0;
};
extern TnlDevice* gTnlDevice;

// The light and colour inputs the renderer's state functions keep.
struct TnlInputs {
  int32_t dirLightCount = 0;
  const float* dirLightDirections = nullptr;  // 12 floats: four x, four y, four z
  const float* dirLightColours = nullptr;     // four RGBA colours in 0-255 units
  const float* lightColourScale = nullptr;    // four floats
  const float* materialColour = nullptr;      // null: the default colour (1, 1, 1, 1)
  const float* lightColourOverride = nullptr;
  uint32_t modulateColour = 0;
  const float* identity = nullptr;
};
extern TnlInputs gTnlInputs;

constexpr uint32_t TS_WORLD = 256, TS_VIEW = 2, TS_PROJECTION = 3;
constexpr uint32_t RS_SPECULARENABLE = 29, RS_TEXTUREFACTOR = 60, RS_LIGHTING = 137, RS_AMBIENT = 139,
                   RS_COLORVERTEX = 141, RS_DIFFUSEMATERIALSOURCE = 145, RS_SPECULARMATERIALSOURCE = 146,
                   RS_AMBIENTMATERIALSOURCE = 147, RS_EMISSIVEMATERIALSOURCE = 148;
constexpr uint32_t MCS_MATERIAL = 0, MCS_COLOR1 = 1;
constexpr uint32_t TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5,
                   TSS_ALPHAARG2 = 6;
constexpr uint32_t TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4;
constexpr uint32_t TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3;

void tnlrend_create();
void tnlrend_release();
void tnlrend_set_default_states();
uint8_t tnlrend_set_pixel_shader(uint32_t id);
// The texture stages of pixel-shader id as tnlrend_set_pixel_shader sets them, whichever pipeline
// is installed (the shader pipeline draws so a pixel shader its device cannot run); 0 for an id
// the stages cannot draw. Leaves the pixel-shader cache alone.
uint8_t tnlrend_stage_pixel_shader(uint32_t id);
uint8_t tnlrend_set_shader(uint32_t type);
void tnlrend_set_world(const float* m);
void tnlrend_set_view(const float* m);
void tnlrend_set_proj(const float* m);
void tnlrend_set_world_view_proj(const float* m);
void tnlrend_set_view_proj(const float* m);
void tnlrend_set_lights(uint32_t flag, uint32_t secondFlag);
void tnlrend_load_identity_transforms();
