// The debug inspector's drawing calls on the renderer's text list, print state and prims.
#include "render/inspectordraw.h"

#include <cstring>

#include "core/inspector.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/dof.h"
#include "render/light.h"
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
// The frames the axis displays draw for a camera's scene, objects with a model only: kind 0
// every bone, kind 1 the IK axes of skinned objects (the bone's second rotation frame turned by
// the bone matrix, at the bone; with a custom animation playing only the bones its first custom
// instance gives a rotation), kind 2 the mount points of the objects the camera sees.
int32_t sceneAxes(CAMERA* camera, int32_t kind, xmathMatrix* out, int32_t max) {
  if (!camera || !camera->scene || kind < 0 || kind > 2) return 0;
  int32_t n = 0;
  for (SCENE_OBJECT* o = camera->scene->objects; o && n < max; o = o->next) {
    const xmathMatrix* bones = o->boneMatrices[gMatrixBuffer & 1];
    if (!o->model || !bones) continue;
    const uint32_t boneCount = o->model->boneCount();
    if (kind == 0) {
      for (uint32_t b = 0; b < boneCount && n < max; ++b) out[n++] = bones[b];
    } else if (kind == 1) {
      if (!(o->model->flags & MODEL_FLAG_SKINNED)) continue;
      const ANIM_CUSTOM* custom = nullptr;
      for (const ANIM_INSTANCE* i = o->animations; i; i = i->next)
        if (i->kind == 1 && i->custom) {
          custom = i->custom;
          break;
        }
      for (uint32_t b = 0; b < boneCount && n < max; ++b) {
        if (custom && (b >= custom->boneCount || !custom->bones || !(custom->bones[b].flags & 0x1))) continue;
        const xmathQuaternion frame = modelBoneFrame(o->model, b, 1);
        const xmathVector origin{0, 0, 0};
        xmathMatrix rotation;
        xmathQuaternionToMatrix(&frame, &origin, &rotation);
        xmathMultiplyMatrix(&rotation, &bones[b], &out[n]);
        out[n].m[12] = bones[b].m[12];
        out[n].m[13] = bones[b].m[13];
        out[n].m[14] = bones[b].m[14];
        ++n;
      }
    } else {
      if (!(o->seenByCameras & camera->viewBit)) continue;
      const uint32_t mounts = modelMountCount(o->model);
      for (uint32_t k = 0; k < mounts && n < max; ++k) {
        const MODEL_MOUNT mount = modelMount(o->model, k);
        if (mount.bone < 0 || uint32_t(mount.bone) >= boneCount) continue;
        xmathMatrix local;
        xmathQuaternionToMatrix(&mount.rotation, &mount.offset, &local);
        xmathMultiplyMatrix(&local, &bones[mount.bone], &out[n++]);
      }
    }
  }
  return n;
}

DEBUG_LIGHT debugLight(const LIGHT* light) {
  DEBUG_LIGHT d{};
  const MODEL_LIGHT* r = light->modelLight;
  if (!r) return d;
  d.position = {r->position[0], r->position[1], r->position[2]};
  d.type = r->type;
  d.decayRate = r->decayRate;
  d.intensity = r->intensity;
  d.colour = {r->colour[0], r->colour[1], r->colour[2]};
  d.coneHalfAngle = r->coneHalfAngle;
  d.dropoff = r->spotDropoff;
  d.flags = light->flags & (LIGHT_NO_DYNAMIC | LIGHT_DYNAMIC_ONLY);
  return d;
}
// Copies the lights of a list that have parameters, at most max; returns how many.
int32_t copyLights(const LIGHT* list, DEBUG_LIGHT* out, int32_t max) {
  int32_t n = 0;
  for (const LIGHT* l = list; l && n < max; l = l->next)
    if (l->modelLight) out[n++] = debugLight(l);
  return n;
}
// The light list of the player's room, null without a player or outside the lists.
const LIGHT* playerRoomList() {
  if (!gPlayerSceneObject) return nullptr;
  const int32_t room = gPlayerSceneObject->room;
  return room >= 0 && room < LIGHT_ROOM_LISTS ? gRoomLightLists[room] : nullptr;
}
// The lights of the camera's scene: the player's room for the game scene, else the scene's list.
int32_t cameraLights(CAMERA* camera, DEBUG_LIGHT* out, int32_t max) {
  if (!camera || !camera->scene) return 0;
  if (camera->scene == lighthooks::gameScene()) return copyLights(playerRoomList(), out, max);
  return copyLights(camera->scene->lights, out, max);
}
bool cameraShadowView(CAMERA* camera, xmathMatrix* view) {
  if (!camera || !camera->shadow) return false;
  *view = camera->shadowView;
  return true;
}
bool playerRoomLights(DEBUG_LIGHT* out, int32_t max, int32_t* count, xmathVector* player) {
  if (!gPlayerSceneObject) return false;
  *count = copyLights(playerRoomList(), out, max);
  objectGetPosition(gPlayerSceneObject, player, 0, 0);
  return true;
}
// The camera track the camera chooser tested last, its check points and whether its path is clear.
bool lastCameraPath(xmathVector* points, int32_t max, int32_t* count, xmathMatrix* origin, bool* clear) {
  const CAMERA_TRACK* track = gCameraZoneCurrent;
  if (!track || !track->checkPoints) return false;
  int32_t n = 0;
  for (; n < track->checkPointCount && n < max; ++n) points[n] = track->checkPoints[n].point;
  *count = n;
  *origin = gCameraZoneOrigin.matrix;
  *clear = cameraAnimPathClear(&gCameraZoneOrigin.matrix, gCameraZoneOrigin.room, track) != 0;
  return true;
}
// The root path's points copied out of the body (which need not be aligned for floats).
bool animationRootPath(const ANIMATION* animation, uint32_t* flags, const float** points, int32_t* count) {
  static float copy[256 * 4];
  uint32_t n = 0;
  const uint8_t* p = animRootPath(animation, &n);
  if (!p) return false;
  std::memcpy(copy, p, size_t(n) * ROOT_PATH_POINT_SIZE);
  *flags = animation->flags;
  *points = copy;
  *count = int32_t(n);
  return true;
}

// The animation, camera, light and world tweakables take over their items.
void takeOverAnimationItems() {
  INSPECTOR_MENU* menu = inspectorFindMenu("Animation");
  inspectorSetItemTarget(inspectorFindItem(menu, "Camera Animation Number"), &gCameraAnimNumber);
  inspectorSetItemTarget(inspectorFindItem(menu, "Default Speed"), &gAnimDefaultSpeed);
  inspectorSetItemTarget(inspectorFindItem(menu, "Animation Curves"), &gAnimCurves);
  inspectorSetItemTarget(inspectorFindItem(menu, "Animation Optimisation"), &gAnimOptimisation);
  INSPECTOR_MENU* lights = inspectorFindMenu("Lights");
  inspectorSetItemTarget(inspectorFindItem(lights, "Realtime Lighting"), &gLightRealtime);
  inspectorSetItemTarget(inspectorFindItem(lights, "Convert dim lights to ambient"), &gLightDimToAmbient);
  inspectorSetItemTarget(inspectorFindItem(inspectorFindMenu("Renderer Switching"), "Animated lights"), &gLightAnimated);
  inspectorSetItemTarget(inspectorFindItem(inspectorFindMenu("Screen Effects"), "TRC Visible Screen area"),
                         &gTrcVisibleScreenArea);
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
  scene.cameraLights = cameraLights;
  scene.cameraShadowView = cameraShadowView;
  scene.playerRoomLights = playerRoomLights;
  scene.lastCameraPath = lastCameraPath;
  scene.animationRootPath = animationRootPath;
  scene.gouraudQuad3D = gouraudQuad;
  debugSetSceneHooks(scene);
  // The joint-limit page fills the "Inverse Kinematics" menu.
  inspectorSetPageBuilder(INSPECTOR_PAGE_INVERSE_KINEMATICS, dofRegisterDebugPage);
  inspectorSetBodyPartLookup(bodyPart);
  inspectorAddRegistrar(takeOverAnimationItems);
}
