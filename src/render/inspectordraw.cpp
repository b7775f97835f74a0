// The debug inspector's drawing calls on the renderer's text list, print state and prims.
#include "render/inspectordraw.h"

#include "core/inspector.h"
#include "render/Print.h"
#include "render/dof.h"
#include "render/sceneneeds.h"
#include "render/xbprim.h"

namespace {
void colourRGB(uint32_t rgb) { PrintSetColour(int32_t(rgb & 0xFF), int32_t(rgb >> 8 & 0xFF), int32_t(rgb >> 16 & 0xFF), 128); }
void colourRGBA(uint32_t rgba) {
  PrintSetColour(int32_t(rgba & 0xFF), int32_t(rgba >> 8 & 0xFF), int32_t(rgba >> 16 & 0xFF), int32_t(rgba >> 24));
}
int32_t screenHeight() { return gScreenHeight; }
void line3d(const float* from, const float* to, uint32_t colour) { add_prim_3d_line(from, to, colour); }
// The body-part selector's records are the joint limits' body parts.
bool bodyPart(uint32_t value, uint32_t flag, const char** name, uint32_t* otherSide) {
  const DOF_BODYPART_DETAILS* record = dofGetBodyPartDetails(value, flag);
  if (!record) return false;
  *name = record->displayName;
  *otherSide = record->otherSideBoneId;
  return true;
}
}  // namespace

void rendInstallInspectorDrawHooks() {
  INSPECTOR_DRAW_HOOKS hooks{};
  hooks.debugText = add_prim_debug_text;
  hooks.printSetFont = PrintSetFont;
  hooks.printSetColourRGB = colourRGB;
  hooks.printSetColour = colourRGBA;
  hooks.printSetScale = PrintSetScale;
  hooks.screenHeight = screenHeight;
  hooks.line3d = line3d;
  inspectorSetDrawHooks(hooks);
  // The joint-limit page fills the "Inverse Kinematics" menu.
  inspectorSetPageBuilder(INSPECTOR_PAGE_INVERSE_KINEMATICS, dofRegisterDebugPage);
  inspectorSetBodyPartLookup(bodyPart);
}
