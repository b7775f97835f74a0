// Installs the hooks through which the lower layers reach the subsystems above them.
#include "game/hooks.h"

#include "ai/ai.h"
#include "render/renderxbox.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/strikes.h"
#include "camera/cutscene.h"
#include "camera/dcamzone.h"
#include "camera/gamecam.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "collision/roommodel.h"
#include "collision/volume.h"
#include "core/inputneeds.h"
#include "core/inspector.h"
#include "game/mainloop.h"
#include "pc/pcinspector.h"
#include "core/useful.h"
#include "level/door.h"
#include "level/levelobj.h"
#include "level/missionalarm.h"
#include "level/security.h"
#include "camera/camera.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "render/world.h"
#include "render/xbworld.h"
#include "frontend/frontend.h"
#include "frontend/fe_options.h"
#include "frontend/pause.h"
#include "game/game.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/shockwave.h"
#include "psys/glass.h"
#include "psys/psysdef.h"
#include "render/all.h"
#include "render/inspectordraw.h"
#include "render/neighbours.h"
#include "render/sceneneeds.h"
#include "render/world.h"
#include "core/platform/asyncfile.h"
#include "sound/sndemit.h"
#include "sound/sndinspector.h"
#include "sound/sndneeds.h"
#include "sound/sndsense.h"
#include "sound/sndsys.h"

namespace {
// The inspector items whose variables live in the effects and the start-up.
void inspectorTakeOverGameItems() {
  inspectorSetItemTarget(inspectorFindItem(inspectorFindMenu("Renderer Switching"), "Effects"), &gEffectsSwitch);
  INSPECTOR_MENU* particles = inspectorFindMenu("Particle System");
  inspectorSetItemTarget(inspectorFindItem(particles, "Stats Screen"), &gShowParticleStats);
  inspectorSetItemTarget(inspectorFindItem(particles, "Draw Wireframe"), &gParticleWireframe);
  inspectorSetItemTarget(inspectorFindItem(particles, "Test Func"), reinterpret_cast<void*>(&particlemgr_test_func));
  inspectorSetItemTarget(inspectorFindItem(inspectorFindMenu("Rage Mode"), "Rage Heal Speed"), &gRageHealSpeed);
  INSPECTOR_MENU* health = inspectorFindMenu("Ravvik Health");
  inspectorSetItemTarget(inspectorFindItem(health, "Health Heal Speed"), &gHealthHealSpeed);
  inspectorSetItemTarget(inspectorFindItem(health, "Health SEGMENT1 HEALING SLOWDOWN"), &gHealthSegment1Slowdown);
  inspectorSetItemTarget(inspectorFindItem(health, "Health SEGMENT2 HEALING SLOWDOWN"), &gHealthSegment2Slowdown);
  INSPECTOR_MENU* debug = inspectorFindMenu("Debug Info");
  inspectorSetItemTarget(inspectorFindItem(debug, "Show NPC View Cones"), &gShowNpcViewCones);
  inspectorSetItemTarget(inspectorFindItem(debug, "Show Character Collision Volumes"), &gShowCharacterCollisionVolumes);
  inspectorSetItemTarget(inspectorFindItem(debug, "Show Camera Bounding Boxes"), &gShowCameraBoxes);
  inspectorSetItemTarget(inspectorFindItem(nullptr, "Disable Rail & Fixed Cameras"), &gDisableZoneCameras);
  INSPECTOR_MENU* cheats = inspectorFindMenu("Cheats");
  inspectorSetItemTarget(inspectorFindItem(cheats, "Freeze Objects"), &gFreezeObjects);
  inspectorSetItemTarget(inspectorFindItem(cheats, "Unlock all doors"), &gUnlockAllDoors);
  inspectorSetItemTarget(inspectorFindItem(cheats, "Gravity"), &gGravity);
  inspectorSetItemTarget(inspectorFindItem(inspectorFindMenu("Renderer Switching"), "Fog Far Distance"), &gFogFarDistance);
  // The hero's tuning.
  inspectorSetItemTarget(inspectorFindItem(nullptr, "Steering in mid-air in running jump"), &gMidAirSteering);
  INSPECTOR_MENU* gameplay = inspectorFindMenu("Gameplay Options");
  inspectorSetItemTarget(inspectorFindItem(gameplay, "Smooth Motion MaxVel"), &gSmoothMotionMaxVel);
  inspectorSetItemTarget(inspectorFindItem(gameplay, "Smooth Motion Accel"), &gSmoothMotionAccel);
  inspectorSetItemTarget(inspectorFindItem(gameplay, "Smooth Motion Decel"), &gSmoothMotionDecel);
  inspectorSetItemTarget(inspectorFindItem(gameplay, "Run Speed Threshold"), &gRunSpeedThreshold);
  INSPECTOR_MENU* fighting = inspectorFindMenu("Fighting Options");
  const char* const speeds[6] = {"Speed (Motion)", "Speed (Punch)", "Speed (Kick)",
                                 "Speed (Slash)",  "Speed (Dodge)", "Speed (Other)"};
  for (int i = 0; i < 6; ++i) inspectorSetItemTarget(inspectorFindItem(fighting, speeds[i]), &gSpeedFactors[i]);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Number of Lock Buttons"), &gLockButtonCount);
  inspectorSetItemTarget(inspectorFindItem(fighting, " ..lock is a toggle"), &gLockIsToggle);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Force Ravvik to Fight"), &gForceFight);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Always AutoLock Closest"), &gAlwaysAutoLockClosest);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Lock initiate max distance"), &gLockInitiateDistance);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Lock cancel distance"), &gLockCancelDistance);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Lock initiate max Y distance"), &gLockInitiateHeight);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Lock cancel min distance"), &gLockCancelHeight);
  inspectorSetItemTarget(inspectorFindItem(fighting, "Safe Strikes Always on"), &gSafeStrikesAlways);
}
// What the sound emitters read of level objects: the scene object's position (the copy this
// frame builds, or the one before it), the sound range (40, the same for every class) and the
// object's emitter.
bool levelObjectSoundPosition(LEVEL_OBJECT* object, bool previous, float* out) {
  const SCENE_OBJECT* so = object ? object->sceneObject : nullptr;
  if (!so) return false;
  const xmathMatrix& m = so->placement[(previous ? gPrevMatrixBuffer : gMatrixBuffer) & 1];
  out[0] = m.m[12], out[1] = m.m[13], out[2] = m.m[14];
  return true;
}
float levelObjectSoundRange(LEVEL_OBJECT*) { return 40.0f; }
uint32_t* levelObjectSoundEmitter(LEVEL_OBJECT* object) { return &object->soundEmitter; }
const SNDEMIT_OBJECT_HOOKS kLevelObjectSoundHooks{levelObjectSoundPosition, levelObjectSoundRange,
                                                   levelObjectSoundEmitter};
bool sceneObjectSoundPosition(SCENE_OBJECT* object, float* out) {
  if (!object) return false;
  const xmathMatrix& m = object->placement[gPrevMatrixBuffer & 1];
  out[0] = m.m[12], out[1] = m.m[13], out[2] = m.m[14];
  return true;
}
// The world render pass's view cones of characters: every active character with an AI block and
// collision.
void drawNpcViewCones() {
  for (LEVEL_OBJECT* l = gLevelObjectList; l; l = l->next)
    if (l->objClass == 0 && l->ai && (l->collideClass & 0xF)) aiDrawViewCone(l);
}
// A segment through the room geometry for the blob shadows: a hit is a floor facing up.
int32_t losTestRoomGeometryCode(int32_t room, const xmathVector* start, const xmathVector* end, xmathVector* hit,
                                xmathVector* normal) {
  if (!losTestRoomGeometry(room, start, end, hit)) return 0;
  *normal = {0.0f, 1.0f, 0.0f};
  return 1;
}
// What the general utilities read of the scene objects, level objects and render cameras.
const xmathMatrix* objectPlacement(const SCENE_OBJECT* object, int32_t building) {
  return &object->placement[building ? gPrevMatrixBuffer : gMatrixBuffer];
}
const xmathMatrix* objectBoneMatrix(const SCENE_OBJECT* object, int32_t bone) {
  const xmathMatrix* bones = object->boneMatrices[gMatrixBuffer];
  if (!bones || bone < 0 || uint32_t(bone) >= (object->model ? object->model->boneCount() : 0)) return nullptr;
  return &bones[bone];
}
// The box of the model's collision definition.
bool objectModelBox(const SCENE_OBJECT* object, float box[6]) {
  xmathVector lo, hi;
  if (!object->model || !modelCollisionBox(object->model, &lo, &hi)) return false;
  box[0] = lo.x, box[1] = lo.y, box[2] = lo.z, box[3] = hi.x, box[4] = hi.y, box[5] = hi.z;
  return true;
}
// The model's bounding sphere, in model space.
bool objectModelSphere(const SCENE_OBJECT* object, xmathVector* centre, float* radius) {
  if (!object->model) return false;
  *centre = modelSphereCentre(object->model);
  *radius = modelSphereRadius(object->model);
  return true;
}
uint8_t* objectSeenMask(SCENE_OBJECT* object) { return &object->seenByCameras; }
int32_t objectRoom(const SCENE_OBJECT* object) { return object->room; }
SCENE_OBJECT* levelObjectScene(LEVEL_OBJECT* object) { return object->sceneObject; }
int32_t levelObjectPickupKind(const LEVEL_OBJECT* object) { return object->pickupKind; }
CAMERA* currentCamera() { return gCurrentCamera; }
uint8_t cameraViewBit(CAMERA* camera) { return camera->viewBit; }
const void* cameraFrustumPlanes(CAMERA* camera) { return &camera->frustum; }
// The frame block of the copy this frame builds.
bool cameraProjections(CAMERA* camera, const xmathMatrix** worldToVolume, const xmathMatrix** worldToScreen) {
  const CAMERA_FRAME& frame = camera->frame[gPrevMatrixBuffer];
  *worldToVolume = &frame.worldToVolume;
  *worldToScreen = &frame.worldToScreenBias;
  return true;
}
int32_t screenHeight() { return gScreenHeight; }
SCENE_OBJECT* createBareObject(SCENE* scene) { return objectCreate(scene, nullptr, nullptr); }
void prepareViewCamera(CAMERA* camera, float fieldOfView) {
  camera->screenEffect = 0;
  cameraSetFieldOfView(camera, fieldOfView);
  camera->flags |= 0x80044;
  cameraSetViewportOffset(camera, 2048, 2048);
  cameraSetViewportSize(camera, 512, 512);
}
// The rooms the last visibility pass listed, as ids.
int32_t drawnRooms(const int16_t** rooms) {
  static int16_t ids[ROOM_VISIBLE_MAX];
  int32_t n = 0;
  for (int32_t i = 0; i < roomVisibleCount && i < ROOM_VISIBLE_MAX; ++i)
    if (roomVisibleList[i]) ids[n++] = roomVisibleList[i]->id;
  *rooms = ids;
  return n;
}
}  // namespace

void gameInstallHooks() {
  // The front end names its language files through the start-up's language path.
  gFeLanguageFilePath = [](const char* name) -> const char* { return mainLanguageFilePath(name); };
  // The title screen starts play with the game's handler.
  gFeGameHandler = &gGameHandler;
  // The settings screen's Restore Default runs the start-up defaults again.
  gFeSetDefaultOptions = gameSetDefaultOptions;
  // The modal screens refresh what the frozen world shows.
  gModalRefreshVisibility = gameRefreshVisibility;
  gModalLeaveLevel = gameLeaveLevel;
  // The game over's restart is the mission's, which shuts the level down and starts it again.
  gMissionRestartLevelHook = gameRestartLevel;
  gModalRestartLevel = Mission_RestartLevel;
  // The general utilities: the scene objects, level objects, collision and cameras they read.
  useful_set_world_hooks(USEFUL_WORLD_HOOKS{
      objectPlacement, objectBoneMatrix, objectModelBox, objectModelSphere, objectSeenMask, objectRoom,
      levelObjectScene, levelObjectPickupKind, collisionBoxOverlapsSphere, losGetObjectBox,
      portalFindNearestToPoints, portalPointInsidePlanes, currentCamera, cameraViewBit, cameraFrustumPlanes,
      cameraProjections, screenHeight, worldCreateScene, worldMoveSceneToBack, createBareObject, cameraCreate,
      prepareViewCamera});
  // The pads: the waggle's triggers and its end, and the front end's attract countdown.
  inputSetGameHooks(INPUT_GAME_HOOKS{Mission_FireObjectTrigger, lightningStopElectrocution, FE_MAIN_ResetAttractTimer});
  // The bundle loader: cutscene descriptors to the cameras, particle definitions to the effects.
  // A model's room data and collision definition to the rooms and the collision system, as
  // their chunks arrive; a bin's models are forgotten there before the bin goes.
  allSetChunkRegistrars(ALL_CHUNK_REGISTRARS{
      cutsceneRegister,
      [](const uint8_t* body, uint32_t size, const uint8_t* fixups, uint32_t count) {
        particlemgr_register_def(body, size, fixups, count);
      },
      [](const MODEL* model, const uint8_t* body, uint32_t size) { roomModelAttach(model, body, size); },
      collisionDefRegister,
      [](const MODEL* model) {
        roomModelDetach(model);
        collisionDefDetach(model);
      }});
  // The asynchronous reader: a read that asks for it parses the bundle's chunks on the worker.
  async_set_chunk_parser(allParseChunks);
  // The sound listener: the player's position.
  sndsys_set_player_position_source(snd_player_position);
  // Scene objects, animation and the render cameras: rooms and collision, characters, level
  // objects, the game camera and the effects.
  sceneSetGameHooks(SCENE_GAME_HOOKS{portalBuildFrustumPlanes, losRayCast, collisionFreeLevelObject,
                                     collisionUpdateObjectRoom, collisionGetPushOut, levelObjectClearCollisionClearance,
                                     levelObjectAiBlock, levelObjectSceneObject, levelObjectFlags, levelObjectAddFlags,
                                     levelObjectClearFlags, levelObjectClass, levelObjectSetRoom,
                                     gameCamOnCameraAnimationEnd, noise_channel_init, noise_channel_sample,
                                     glassCreateObjectPanes, glassDestroyObjectPanes, glassReloadModel,
                                     [] { return gGameScene; }});
  // The world: the effects of a scene and its flash, and the worn objects' level-object flags.
  worldSetGameHooks(WORLD_GAME_HOOKS{
      [] { return gGameScene; }, particlemgr_clear_scene, effectsDrawSceneFlash,
      [](LEVEL_OBJECT* l) { return l->typeFlags; }, [](LEVEL_OBJECT* l, uint32_t f) { l->typeFlags = f; }});
  // The world render pass: the effects it draws and reads, the view cones, the room geometry.
  xbworldSetGameHooks(XBWORLD_GAME_HOOKS{
      [] { return gSensesState; }, [] { return gSensesForced; }, [] { return gScreenBlurStrength; },
      [](LEVEL_OBJECT* l) { return (l->worldFlags & LEVEL_OBJECT_OUT_OF_WORLD) != 0; }, effectsDrawSnow,
      glassDrawObject, [](CAMERA* c, int32_t, int32_t) { screenfxDrawPortalQuads(c); }, particlemgr_render,
      hemisphere_draw_all, torus_draw_all, [](CAMERA* c) { screenfxDrawFieldEffects(c, 0); },
      [](CAMERA* c) { screenfxDrawIceShards(c, 0); }, [](CAMERA* c, float vision) { screenfxDrawOverlays(c, nullptr, vision); },
      aiObjectDrawSecurityCameras,
      roomDrawViewCones, drawNpcViewCones, losTestRoomGeometryCode, [] { return gShowSoundStats != 0; },
      sndsysDrawStats});
  // The scene lights: the game scene, no move between lists while a cut-scene plays, the rooms
  // the visibility pass listed (their animated lights), the colour pulses and the flag that keeps
  // an object out of shadow casting, and a door's portal and partner.
  lightSetGameHooks(LIGHT_GAME_HOOKS{[] { return gGameScene; }, [] { return int32_t(gCutsceneActive != 0); },
                                     drawnRooms, doorLightPortal, doorLinkedSceneObject, levelObjectColourPulse,
                                     [](LEVEL_OBJECT* l) { return l->stateFlags; }});
  // The positional messages: the rooms, the cameras that saw them and how soon a distant one is
  // looked at again.
  textSetWorldHooks(TEXT_WORLD_HOOKS{
      [](int16_t room) { return room >= 0 && room < gRoomCount && gRoomTable && gRoomTable[room] != nullptr; },
      [](int16_t room) {
        const ROOM* r = room >= 0 && room < gRoomCount && gRoomTable ? gRoomTable[room] : nullptr;
        return r && r->sceneObject ? uint32_t(r->sceneObject->seenByCameras) : 0u;
      },
      collisionGetRecheckDelay, nullptr, nullptr,
      // The finishing move's points: its level (the chain steps taken) and its points per level.
      [] { return gStrikeTargetsSaved.steps; },
      [] { return gCurrentStrike ? int32_t(gCurrentStrike->points) : 0; }, nullptr});
  // The sound emitters and sources: where level objects and scene objects are, and the level
  // object's own emitter field.
  sndemit_set_object_hooks(&kLevelObjectSoundHooks);
  sndsense_set_object_position_hook(sceneObjectSoundPosition);
  // The debug inspector: its drawing, and the pages of the renderer, the sound and the game.
  rendInstallInspectorDrawHooks();
  rendInstallInspectorPage();
  sndInstallInspectorPage();
  inspectorAddRegistrar(inspectorTakeOverGameItems);
  inspectorSetPageBuilder(INSPECTOR_PAGE_CAMERA, gameCamBuildTweakMenu);
}
