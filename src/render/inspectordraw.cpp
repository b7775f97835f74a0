// The debug inspector's drawing calls on the renderer's text list, print state and prims.
#include "render/inspectordraw.h"

#include "core/inspector.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/dof.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/world.h"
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
// The performance graphs: an immediate block on the 2D screen with depth and alpha tests off.
PRIM_BLOCK* gGraphBlock = nullptr;
void graphOpen() {
  gGraphBlock = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!gGraphBlock) return;
  primsSetScreen2DTransform(gGraphBlock, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(gGraphBlock, 8, 0, 0, 0);
}
void graphLineStrip(const float* xy, int32_t points, uint32_t colour) {
  if (gGraphBlock && points >= 2) primsAdd2DLine(gGraphBlock, points, xy, &colour, 0);
}
void graphClose() {
  if (gGraphBlock) primsClose(gGraphBlock);
  gGraphBlock = nullptr;
}
bool gouraudQuad(const xmathVector*, const uint32_t*) {
  gouraud3DQuad();  // not on this platform: reports it
  return false;
}

int32_t visibleCameraCount() { return gVisibleCameraCount; }
CAMERA* visibleCamera(int32_t index) { return index >= 0 && index < 8 ? gVisibleCameras[index] : nullptr; }
// The axes of every bone of every object with a model in the camera's scene (kind 0).
int32_t sceneAxes(CAMERA* camera, int32_t kind, xmathMatrix* out, int32_t max) {
  if (kind != 0 || !camera || !camera->scene) return 0;
  int32_t n = 0;
  for (SCENE_OBJECT* o = camera->scene->objects; o && n < max; o = o->next) {
    const xmathMatrix* bones = o->boneMatrices[gMatrixBuffer & 1];
    if (!o->model || !bones) continue;
    for (uint32_t b = 0; b < o->model->boneCount() && n < max; ++b) out[n++] = bones[b];
  }
  return n;
}
// The animation tweakables take over their "Animation" items.
void takeOverAnimationItems() {
  INSPECTOR_MENU* menu = inspectorFindMenu("Animation");
  inspectorSetItemTarget(inspectorFindItem(menu, "Default Speed"), &gAnimDefaultSpeed);
  inspectorSetItemTarget(inspectorFindItem(menu, "Animation Curves"), &gAnimCurves);
  inspectorSetItemTarget(inspectorFindItem(menu, "Animation Optimisation"), &gAnimOptimisation);
}
}  // namespace

void rendInstallInspectorDrawHooks() {
  INSPECTOR_DRAW_HOOKS hooks{};
  hooks.debugText = add_prim_debug_text;
  hooks.printSetFont = [](int32_t font) { PrintSetFont(font); };
  hooks.printSetColourRGB = colourRGB;
  hooks.printSetColour = colourRGBA;
  hooks.printSetScale = PrintSetScale;
  hooks.screenHeight = screenHeight;
  hooks.line3d = line3d;
  hooks.graphOpen = graphOpen;
  hooks.graphLineStrip = graphLineStrip;
  hooks.graphClose = graphClose;
  inspectorSetDrawHooks(hooks);
  DEBUG_SCENE_HOOKS scene = debugSceneHooks();
  scene.visibleCameraCount = visibleCameraCount;
  scene.visibleCamera = visibleCamera;
  scene.sceneAxes = sceneAxes;
  scene.gouraudQuad3D = gouraudQuad;
  debugSetSceneHooks(scene);
  // The joint-limit page fills the "Inverse Kinematics" menu.
  inspectorSetPageBuilder(INSPECTOR_PAGE_INVERSE_KINEMATICS, dofRegisterDebugPage);
  inspectorSetBodyPartLookup(bodyPart);
  inspectorAddRegistrar(takeOverAnimationItems);
}
