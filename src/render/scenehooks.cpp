// The scene code's calls into the subsystems above it, through the hooks the game installs;
// each does the plain thing while its hook is missing.
#include "render/sceneneeds.h"

namespace {
// Every wrapper below reads this one table on each call, tests its own entry and either forwards
// the arguments unchanged or falls back. Value-initialisation leaves all the pointers null, so the
// wrappers can be called before anything is installed.
SCENE_GAME_HOOKS sHooks{};
}  // namespace

// Copies the whole table, so a second install replaces every entry rather than merging: an entry
// left null in the new table puts its call back on the fallback.
void sceneSetGameHooks(const SCENE_GAME_HOOKS& hooks) { sHooks = hooks; }
// The reference is to the live table, so a later install shows through it.
const SCENE_GAME_HOOKS& sceneGameHooks() { return sHooks; }

namespace scenehooks {

// The fallback leaves out untouched; the set is empty only if the caller passes one whose count is
// still 0.
void portalBuildFrustumPlanes(float fov, float aspect, float farDistance, FRUSTUM_PLANES* out, int32_t withNear) {
  if (sHooks.portalBuildFrustumPlanes) sHooks.portalBuildFrustumPlanes(fov, aspect, farDistance, out, withNear);
}
// Without the hook, out is not written either: a fresh result keeps room -1, while a reused one
// keeps its previous cast.
int32_t losRayCast(int32_t room, const xmathVector* start, const xmathVector* end, uint32_t word, uint32_t mask,
                   LOS_RAY_RESULT* out, int32_t flags) {
  return sHooks.losRayCast ? sHooks.losRayCast(room, start, end, word, mask, out, flags) : 0;
}
void collisionFreeLevelObject(LEVEL_OBJECT* lo) {
  if (sHooks.collisionFreeLevelObject) sHooks.collisionFreeLevelObject(lo);
}
void collisionUpdateObjectRoom(LEVEL_OBJECT* lo, const xmathVector* position) {
  if (sHooks.collisionUpdateObjectRoom) sHooks.collisionUpdateObjectRoom(lo, position);
}
// On the fallback push keeps the caller's value, so it has meaning only as far as the caller set
// it.
int32_t collisionGetPushOut(LEVEL_OBJECT* lo, const xmathVector* start, const xmathVector* target, int32_t room,
                            xmathVector* push, int32_t objects, float height) {
  return sHooks.collisionGetPushOut ? sHooks.collisionGetPushOut(lo, start, target, room, push, objects, height) : 0;
}
void levelObjectClearCollisionClearance(LEVEL_OBJECT* lo) {
  if (sHooks.levelObjectClearCollisionClearance) sHooks.levelObjectClearCollisionClearance(lo);
}
// The fallback block has all null pointers and so tests false; test it before writing through a
// field.
AI_GRAB_FIELDS levelObjectAiBlock(LEVEL_OBJECT* lo) {
  return sHooks.levelObjectAiBlock ? sHooks.levelObjectAiBlock(lo) : AI_GRAB_FIELDS{};
}
// The result is the address of a slot, so the slot pointer needs its own null check before the
// object in it is read.
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* lo) {
  return sHooks.levelObjectSceneObject ? sHooks.levelObjectSceneObject(lo) : nullptr;
}
uint32_t levelObjectFlags(LEVEL_OBJECT* lo) { return sHooks.levelObjectFlags ? sHooks.levelObjectFlags(lo) : 0; }
void levelObjectAddFlags(LEVEL_OBJECT* lo, uint32_t flags) {
  if (sHooks.levelObjectAddFlags) sHooks.levelObjectAddFlags(lo, flags);
}
void levelObjectClearFlags(LEVEL_OBJECT* lo, uint32_t flags) {
  if (sHooks.levelObjectClearFlags) sHooks.levelObjectClearFlags(lo, flags);
}
// 0 would mean a character, hence 0xFF as the fallback.
uint8_t levelObjectClass(LEVEL_OBJECT* lo) { return sHooks.levelObjectClass ? sHooks.levelObjectClass(lo) : 0xFF; }
void levelObjectSetRoom(LEVEL_OBJECT* lo, int32_t room) {
  if (sHooks.levelObjectSetRoom) sHooks.levelObjectSetRoom(lo, room);
}
void gameCamCameraAnimationEnded(CAMERA* camera, CAMERA_ANIM_TRACK* track) {
  if (sHooks.gameCamCameraAnimationEnded) sHooks.gameCamCameraAnimationEnded(camera, track);
}
void noise_channel_init(NOISE_CHANNEL* c, uint32_t octaves, float frequency) {
  if (sHooks.noise_channel_init) {
    sHooks.noise_channel_init(c, octaves, frequency);
    // Returning here keeps the defaults below from overwriting what the hook set up.
    return;
  }
  c->octaves = octaves;
  c->frequency = frequency;
  c->phase = 0;
  c->scale = 1.0f;
}
float noise_channel_sample(NOISE_CHANNEL* c) { return sHooks.noise_channel_sample ? sHooks.noise_channel_sample(c) : 0.0f; }
void glassCreateObjectPanes(SCENE_OBJECT* o) {
  if (sHooks.glassCreateObjectPanes) sHooks.glassCreateObjectPanes(o);
}
void glassFreeObjectPanes(SCENE_OBJECT* o) {
  if (sHooks.glassFreeObjectPanes) sHooks.glassFreeObjectPanes(o);
}

void glassReloadModel(SCENE_OBJECT* o, intptr_t distance) {
  if (sHooks.glassReloadModel) sHooks.glassReloadModel(o, distance);
}

SCENE* gameScene() { return sHooks.gameScene ? sHooks.gameScene() : nullptr; }

}  // namespace scenehooks
