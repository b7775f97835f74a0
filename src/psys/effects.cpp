// The game's shared pseudo-random generator.
#include "psys/effects.h"

#include "core/useful.h"

namespace {
// Starts at zero, which the generator can leave: the first step gives 0 * 1664525 + 1013904223.
// Until a seed is set, the sequence is therefore the same on each run.
uint32_t gEffectsRandomState = 0;
}

// A linear congruential step modulo 2^32. Its low bits are weak on their own (the lowest simply
// alternates), so the state shifted down by 10 is folded over them. Callers such as the slime drip
// take & 3 and % 3 of the result and depend on that mixing.
uint32_t effectsRandom() {
  gEffectsRandomState = gEffectsRandomState * 1664525u + 1013904223u;
  return (gEffectsRandomState >> 10) ^ gEffectsRandomState;
}

uint32_t effectsSeedRandom(uint32_t seed) {
  const uint32_t previous = gEffectsRandomState;
  gEffectsRandomState = seed;
  useful_seed_random(seed);
  return previous;
}


// ---------------------------------------------------------------- the named game effects

#include <cmath>
#include <cstdio>

#include "ai/ai.h"
#include "bosses/bosses.h"
#include "camera/camera.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/securityneeds.h"
#include "ai/meleeneeds.h"
#include "psys/ParticleManager.h"
#include "psys/debris.h"
#include "psys/ParticleSystem.h"
#include "psys/effectsneeds.h"
#include "psys/fxprims.h"
#include "psys/misceffects.h"
#include "psys/scriptfx.h"
#include "level/loadneeds.h"
#include "render/all.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "render/world.h"
#include "sound/sndemit.h"
#include "ai/weapons.h"
#include "core/ranrot.h"

MODEL* gEffectModels[EFFECT_MODEL_COUNT] = {};
const char* const kEffectModelFiles[EFFECT_MODEL_COUNT] = {"muzzle_flash.mdl", "impact1.mdl", "exit_fire.mdl",
                                                           "slash_impact.mdl", "seeing_stars.mdl"};
uint32_t gEffectsDustCloud = 0, gEffectsBloodMist = 0, gEffectsClawSparks = 0, gEffectsClawSound = 0;
CAMERA* gEffectsCamera = nullptr;
uint32_t gEffectsSwitch = 1;
// These scripts may be null, which means silence: each place that plays one tests it first.
SNDSCRIPT_INSTRUCTION* gClawHitSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gExplosionSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gExploGrenadeSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gRavvikShotImpactSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gRavvikShotReactionSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gRavvikMetalThumpSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gElectricSFX = nullptr;
// The number of live plasma burst objects, raised by effectsStartPlasmaBursts and lowered by the
// handler's destroy event. While it is above zero no new pair can start.
int32_t gEffectsPlasmaBursts = 0;

namespace {

constexpr uint32_t kManualBursts = 0x800;
constexpr uint32_t kStunFlag = 0x4000000;  // in the level object's state flags
// A bone id to be looked up with modelFindBoneIndex, not an index into the bone matrices.
constexpr uint32_t kHeadBone = 0x4000;

SCENE* gameScene() { return scenehooks::gameScene(); }

// An effect model from what is loaded, else from the data; null when the data has none. A bundle
// that held no model is not read again at the next level's start (the resident bin would fill).
bool gEffectModelMissing[EFFECT_MODEL_COUNT] = {};
MODEL* loadEffectModel(int32_t slot) {
  const char* name = kEffectModelFiles[slot];
  // Asking for a loaded model comes before the missing mark, so a model that something else has
  // loaded since is still found.
  if (MODEL* m = modelFind(name, 0, false, 2)) return m;
  if (gEffectModelMissing[slot]) return nullptr;
  // A level group still streaming in holds the reader: the load would wait on it for good. The
  // slot stays empty for this level and the next level's start tries again.
  if (gAllReady.load(std::memory_order_acquire) == 0) return nullptr;
  char path[64];
  std::snprintf(path, sizeof path, "data\\%s", name);
  // The slot is marked missing both when there is no bundle and when the load yields nothing. The
  // return for a busy reader comes earlier, so a temporary wait leaves no lasting mark.
  MODEL* m = allBundleSize(path) ? allLoad(path, 0, 2) : nullptr;
  gEffectModelMissing[slot] = m == nullptr;
  return m;
}

// Builds a placement whose orientation comes from the direction and whose fourth row holds the
// point. The translation is written last because the direction call is given no position.
xmathMatrix frameAlong(const xmathVector& point, const xmathVector& z) {
  xmathMatrix m;
  xmathMatrixFromDirection(&z, &m);
  m.m[12] = point.x, m.m[13] = point.y, m.m[14] = point.z, m.m[15] = 1.0f;
  return m;
}

// A shared manual-burst system: made when its handle is missing or stale, then one burst.
void sharedBurst(uint32_t& handle, const char* name, const xmathVector* point, const xmathMatrix* matrix,
                 int32_t room) {
  // The room, name and flags count only when the system is made. Later bursts through the same
  // handle pass just the point and matrix, so a different room given then has no effect.
  if (!handle || !particle_system_exists(handle))
    handle = create_particle_system(name, point, matrix, nullptr, -1, 1.0f, gameScene(), room, kManualBursts);
  // Tested separately from the creation above so that a newly made system also bursts in the same
  // call. If creation gave 0, nothing is emitted and the next call tries again.
  if (handle) emit_particle_system_burst(handle, point, matrix);
}

// The per-object blocks of the effect objects, named from the object's 32-bit user data by their
// index plus one.
struct EFFECT_BLOCK {
  bool used = false;
  // For the fading effects both are in seconds, and the effect ends once elapsed reaches life.
  // They divide by life, so it must be above zero there; drips and plasma bursts pass 0 because
  // they end by other rules.
  float elapsed = 0, life = 0;
  LEVEL_OBJECT* character = nullptr;
  // Shot impacts: size, the pose relative to the worn bone and the hit direction. Slime drips:
  // the next drip's world time in elapsed, the shortest and longest interval in size and spare.
  // Plasma bursts: the bursts left in size and the aimed point in direction.
  float size = 0, spare = 0;
  xmathQuaternion rotation{0, 0, 0, 1};
  xmathVector translation{0, 0, 0};
  xmathVector direction{0, 0, 1};
};
constexpr int32_t kBlocks = 64;
EFFECT_BLOCK gBlocks[kBlocks];

// Claims the first free block and returns its index plus one, so block 0 is named 1 and a return
// of 0 means the pool is full. The block is reset first so nothing of its last owner shows
// through. The caller must store the name in the object's user data, or clear used itself if no
// object gets made.
uint32_t takeBlock(float life, LEVEL_OBJECT* character) {
  for (int32_t i = 0; i < kBlocks; ++i)
    if (!gBlocks[i].used) {
      gBlocks[i] = EFFECT_BLOCK{};
      gBlocks[i].used = true;
      gBlocks[i].life = life;
      gBlocks[i].character = character;
      return uint32_t(i + 1);
    }
  return 0;
}
// The range test comes before the array access, so user data of 0 or above 64 gives null instead
// of reading outside the pool. A block already given back gives null too.
EFFECT_BLOCK* blockOf(const SCENE_OBJECT* o) {
  const uint32_t i = o->userData;
  return i >= 1 && i <= uint32_t(kBlocks) && gBlocks[i - 1].used ? &gBlocks[i - 1] : nullptr;
}
// Clearing the user data as well makes a second call harmless: the object can no longer name a
// block that another effect may have taken meanwhile.
void freeBlock(SCENE_OBJECT* o) {
  if (EFFECT_BLOCK* b = blockOf(o)) b->used = false;
  o->userData = 0;
}
// The argument of a frame event is a pointer to the frame time, not the time itself. Null falls
// back to the global frame time, so a caller wanting a zero step must pass the address of a zero.
float frameTimeOf(uintptr_t argument) { return argument ? *reinterpret_cast<const float*>(argument) : gFrameTime; }
void setGrey(SCENE_OBJECT* o, float level) { o->colour[0] = o->colour[1] = o->colour[2] = level; }

// Writes both matrix buffers, so the object has the same pose whichever one is current and no
// stale pose shows in the first frame.
void placeBoth(SCENE_OBJECT* o, const xmathMatrix& m) { o->placement[0] = o->placement[1] = m; }

// The muzzle flash: two world frames with time in them, seen as its room is seen.
int32_t muzzleFlashHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event != OBJECT_EVENT_FRAME) return 1;
  // Here the user data is a plain countdown, not a block name, so blockOf and freeBlock must not
  // be used on this object. It starts at 2: the first frame with time leaves 1 and goes on, the
  // second reaches 0 and ends the flash. Frames of zero length do not count.
  if (frameTimeOf(argument) > 0.0f && o->userData > 0) --o->userData;
  if (o->userData == 0) return 0;
  // A cutscene sets all eight camera bits. If the room or its scene object is missing, the
  // visibility copied from the firing object at creation stays.
  if (gCutsceneActive) o->seenByCameras = 0xFF;
  else if (o->room >= 0 && o->room < gRoomCount && gRoomTable[o->room] && gRoomTable[o->room]->sceneObject)
    o->seenByCameras = gRoomTable[o->room]->sceneObject->seenByCameras;
  return 1;
}

// The slash marks fade from a grey of 16 over their 0.7 s.
int32_t slashHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event == OBJECT_EVENT_DESTROY) {
    // The block is given back on the destroy event, not when the handler returns 0, so it is also
    // released when something else destroys the object.
    freeBlock(o);
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  EFFECT_BLOCK* b = blockOf(o);
  if (!b) return 0;
  b->elapsed += frameTimeOf(argument);
  // Halfway, at 0.35 s of 0.7, the grey is 8. The last step can overshoot the life, and the clamp
  // keeps the colour from turning negative.
  setGrey(o, std::fmax(0.0f, 16.0f * (b->life - b->elapsed) / b->life));
  return b->elapsed < b->life ? 1 : 0;
}

// The stars stay over the head while the stun lasts, then fade out over 0.3 s.
void starsAtHead(SCENE_OBJECT* o, LEVEL_OBJECT* c) {
  if (!c || !c->sceneObject) return;
  xmathVector head;
  // A model without the head bone gets the stars at the object's own position, with the same lift
  // of 0.2.
  if (c->sceneObject->model && modelFindBoneIndex(c->sceneObject->model, kHeadBone) >= 0)
    objectGetBonePosition(c->sceneObject, &head, kHeadBone, 0, 0);
  else
    objectGetPosition(c->sceneObject, &head, 0, 0);
  head.y += 0.2f;
  xmathMatrix m;
  xmathTranslationMatrix(&m, head.x, head.y, head.z);
  placeBoth(o, m);
}
int32_t starsHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event == OBJECT_EVENT_DESTROY) {
    freeBlock(o);
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  EFFECT_BLOCK* b = blockOf(o);
  if (!b || !b->character) return 0;
  const float dt = frameTimeOf(argument);
  starsAtHead(o, b->character);
  if (b->character->stateFlags & kStunFlag) {
    b->elapsed = 0.0f;
    // The life is renewed in each stunned frame, with that frame's time added because the first
    // frame after the stun counts its own time before fading. With steps of 0.1 s the life is 0.4,
    // so that frame leaves the full 0.3 s and a grey of 12.
    b->life = 0.3f + dt;
    return 1;
  }
  b->elapsed += dt;
  setGrey(o, std::fmax(0.0f, 16.0f * (b->life - b->elapsed) / b->life));
  return b->elapsed < b->life ? 1 : 0;
}


// A shot's impact and its exit fire, worn on the struck bone at the pose stored in their block.
// The impact shrinks and darkens over its life; the exit fire stretches along the hit direction.
// Once the wearer has no collision any more they come off the bone, keeping their world place.
int32_t woundHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument, bool exitFire) {
  if (event == OBJECT_EVENT_DESTROY) {
    freeBlock(o);
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  EFFECT_BLOCK* b = blockOf(o);
  if (!b) return 0;
  // Done before the pose is updated: once off the bone, the block below for worn objects is
  // skipped, since the stored pose is relative to the bone and would be wrong as a world
  // placement.
  if (o->wearer && (!b->character || (b->character->linkWord & LOBJ_LINK_DESTROYED))) objectUnwear(o);
  b->elapsed += frameTimeOf(argument);
  const float left = std::fmax(0.0f, b->life - b->elapsed);
  setGrey(o, left * 128.0f / b->life);
  if (o->wearer) {
    // Rebuilt from the stored rotation and translation each frame, so the scale is applied to a
    // fresh matrix and does not build up from frame to frame.
    xmathMatrix m;
    xmathQuaternionToMatrix(&b->rotation, &b->translation, &m);
    if (exitFire) {
      // Scales the z row alone, which lies along the hit direction. With a size of 4, the fire has
      // no length at first and a factor of 2 at 0.15 s of its 0.3.
      const float k = b->size * b->elapsed / b->life;
      for (int i = 8; i < 11; ++i) m.m[i] *= k;
    } else {
      // Scales all three axes by the share of life left, so a size of 4 is down to 2 at half life.
      // The translation row is untouched and the impact stays on its spot.
      const float k = b->size * left / b->life;
      for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) m.m[r * 4 + i] *= k;
    }
    placeBoth(o, m);
  }
  return b->elapsed < b->life ? 1 : 0;
}
int32_t impactHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  return woundHandler(o, event, argument, false);
}
int32_t exitFireHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  return woundHandler(o, event, argument, true);
}

// The limb chains the slime drips from (bone ids, hand to shoulder and foot to hip).
constexpr uint32_t kSlimeChains[4][4] = {{0x200000, 0x80000, 0x20000, 0x8000},
                                         {0x400000, 0x100000, 0x40000, 0x10000},
                                         {0x400, 0x800, 0x8000, 0x20000},
                                         {0x400, 0x800, 0x10000, 0x40000}};

// Slime drips from a random joint of a random limb while the character is seen, at random
// intervals; it ends with the character's collision or when the character is frozen.
int32_t slimeDripHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_DESTROY) {
    freeBlock(o);
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  EFFECT_BLOCK* b = blockOf(o);
  LEVEL_OBJECT* c = b ? b->character : nullptr;
  if (!c || (c->linkWord & LOBJ_LINK_DESTROYED) || (c->flags & LOBJ_FROZEN) || !c->sceneObject) return 0;
  // For this effect elapsed is a moment in world time, not a running sum, so it is compared
  // directly with the clock.
  if (gWorldTime < b->elapsed) return 1;
  SCENE_OBJECT* body = c->sceneObject;
  const int32_t bones = body->model ? int32_t(body->model->boneCount()) : 0;
  if (body->seenByCameras && bones > 0 && body->boneMatrices[0] && body->boneMatrices[1]) {
    const uint32_t* chain = kSlimeChains[effectsRandom() & 3];
    // At most 2, so the pair chain[k] and chain[k + 1] stays within the four ids of a limb.
    const int32_t k = int32_t(effectsRandom() % 3);
    int32_t at[2];
    for (int j = 0; j < 2; ++j) {
      at[j] = modelFindBoneIndex(body->model, chain[k + j]);
      // A skeleton lacking this id gets a random bone instead, which keeps the index valid for the
      // pose array.
      if (at[j] < 0) at[j] = int32_t(effectsRandom() % uint32_t(bones));
    }
    const xmathMatrix* pose = body->boneMatrices[gMatrixBuffer & 1];
    const xmathVector mid{(pose[at[0]].m[12] + pose[at[1]].m[12]) * 0.5f,
                          (pose[at[0]].m[13] + pose[at[1]].m[13]) * 0.5f,
                          (pose[at[0]].m[14] + pose[at[1]].m[14]) * 0.5f};
    xmathMatrix inverse;
    // The system is attached to the first bone, so the midpoint of the two joints has to be
    // expressed in that bone's space.
    xmathInverseMatrix(&pose[at[0]], &inverse);
    xmathVector local;
    xmathTransformPoint(&inverse, &mid, &local);
    create_particle_system("m1slimedrip2", &local, nullptr, body, int8_t(at[0]), 1.0f, body->scene, body->room, 0);
  }
  // The next time is set even when the body was unseen and nothing dripped, so visibility is
  // tested again after an interval and missed drips do not pile up.
  b->elapsed = gWorldTime + float(ranrot_float(b->size, b->spare));
  return 1;
}

// Two plasma bursts 0.7 s apart in front of the player, each jittered about the aimed point.
int32_t plasmaBurstHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event == OBJECT_EVENT_DESTROY) {
    freeBlock(o);
    // Counted down on the destroy event, so an early end also lets a new pair start and reports
    // the end to the level object code.
    if (gEffectsPlasmaBursts > 0) --gEffectsPlasmaBursts;
    levelObjectPlasmaBurstsEnded();
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  EFFECT_BLOCK* b = blockOf(o);
  if (!b) return 0;
  // Here elapsed is the wait until the next burst. It starts at 0, so the first frame fires at
  // once; size then drops from 2 to 1 and the wait becomes 0.7 s. The second burst brings size to
  // 0 and ends the object.
  b->elapsed -= frameTimeOf(argument);
  if (b->elapsed > 0.0f) return 1;
  LEVEL_OBJECT* player = b->character;
  const int32_t room = player && player->sceneObject ? player->sceneObject->room : -1;
  const xmathVector at{b->direction.x + float(ranrot_spread(0.0f, 0.6f)), b->direction.y,
                       b->direction.z + float(ranrot_spread(0.0f, 0.7f))};
  create_particle_system("plasmaexplo", &at, nullptr, nullptr, -1, 1.0f, o->scene, room, 0);
  // The sound plays from the object in the player's grabLink when there is one, otherwise from the
  // player.
  LEVEL_OBJECT* hears = player && player->grabLink ? player->grabLink : player;
  if (gElectricSFX && hears) sndemit_play_object_soundscript(hears, gElectricSFX, 0.0f, __FILE__, __LINE__);
  b->size -= 1.0f;
  b->elapsed = 0.7f;
  return b->size > 0.0f ? 1 : 0;
}
}  // namespace

// Prepares the effects for a level. Models and debris are touched only when asked for, while the
// remaining resets run on each call. The debris table is cleared before loading so entries of an
// earlier level are not kept.
void effectsInit(int32_t loadModels) {
  if (loadModels) {
    for (int32_t i = 0; i < EFFECT_MODEL_COUNT; ++i) {
      gEffectModels[i] = loadEffectModel(i);
      if (gEffectModels[i]) gEffectModels[i]->flags |= MODEL_FLAG_EFFECT;
    }
    effectsClearDebrisTable();
    effectsLoadDebrisModels();
  }
  // The mission number is taken from the low 16 bits; the upper ones must be masked off or the
  // range test for snow would fail.
  const uint32_t mission = gMission & 0xFFFF;
  if (mission >= 1 && mission <= 3) effectsInitSnow();
  effectsInitStrikeGhost();
  effectsResetPickupView();
  screenfxClearBlur();
}

// Drops the model pointers without freeing the models, so effectsInit has to run with loading on
// before they can be used again. Blocks and burst handles are left alone: blocks go back with
// their objects' destroy events, and sharedBurst notices stale handles.
void effectsShutdown() {
  for (MODEL*& m : gEffectModels) m = nullptr;
  effectsClearDebrisTable();
  effectsFreePickupView();
}

void effectsSetCamera(CAMERA* camera) { gEffectsCamera = camera; }

float gEffectsScreenTimer = 0.0f;
SIGHTING_DISPLAY gSightingDisplay;

void effectsShowCameraSighting(const void* cameraRecord, const void* cameraState, uint32_t frame) {
  gSightingDisplay = SIGHTING_DISPLAY{frame, cameraRecord, cameraState};
}

// What the layer keeps from one level to the next goes: the timed destructions still pending
// (their objects were the last level's), the hit screen effect's time and the last sighting.
void effectsResetState() {
  for (DELAYED_DESTROY& e : gEffectsDelayedDestroy) e = DELAYED_DESTROY{};
  gEffectsScreenTimer = 0.0f;
  gSightingDisplay = SIGHTING_DISPLAY{};
}

// Makes a new system per call, unlike the dust cloud and blood mist, which reuse one shared
// system.
void effectsMasonryDust(const xmathVector* point, const xmathVector* direction, int32_t room) {
  if (!point || !direction) return;
  const xmathMatrix m = frameAlong(*point, *direction);
  create_particle_system("masonrydust", point, &m, nullptr, -1, 1.0f, gameScene(), room, 0);
}

void effectsDustCloud(const xmathVector* point) {
  if (point) sharedBurst(gEffectsDustCloud, "dustcloud", point, nullptr, -1);
}
// The second argument is ignored; the shared cloud is made with room -1.
void effectsDustCloud(const xmathVector* point, int32_t) { effectsDustCloud(point); }

void effectsBloodMist(const xmathVector* point, int32_t room) {
  if (point) sharedBurst(gEffectsBloodMist, "bloodmist", point, nullptr, room);
}

void effectsClawSparks(const xmathVector* point, const xmathVector* normal) {
  if (!point || !normal) return;
  const xmathMatrix m = frameAlong(*point, *normal);
  sharedBurst(gEffectsClawSparks, "clawspark", point, &m, -1);
  if (gClawHitSFX && gPlayerLevelObject)
    gEffectsClawSound = sndemit_play_object_soundscript(gPlayerLevelObject, gClawHitSFX, 0.0f, __FILE__, __LINE__);
  static const float kColour[3] = {0.75f, 1.0f, 1.0f};
  fxlight_create(point, kColour, 1.0f, 2.0f, 0.5f, gameScene(), gPlayerRoom);
}

// A claw meeting a character in a melee hit: the claw sparks at the contact, flying back along
// the hero's facing as they do where his claws strike an object. The spark bone names the hand;
// the sparks are one shared system, so both hands make the same effect.
void effectsStartClawContact(LEVEL_OBJECT* hero, const xmathVector* point, uint32_t) {
  if (!hero || !point || !hero->sceneObject) return;
  const xmathMatrix& m = hero->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathVector back{-m.m[8], -m.m[9], -m.m[10]};
  effectsClawSparks(point, &back);
}

// Where a falling object first touches the floor: one burst of the shared dust cloud at its
// position raised by the given height.
void effectsObjectLandingPuff(LEVEL_OBJECT* object, float fraction) {
  if (!object || !object->sceneObject) return;
  const xmathMatrix& m = object->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector at{m.m[12], m.m[13] + fraction, m.m[14]};
  effectsDustCloud(&at);
}

// A level group going keeps nothing of the layer's own: its particle systems went with the
// group's rooms (psysRemoveInGroup) and the shared burst systems have no room. Nothing to free.
void effectsReleaseGroupEffect(LEVEL_GROUP*) {}

// The script's sparks at a placement: a burst of the given number of orange sparks 1.5 above it
// (none for a count of 0 or less; the spark ring holds 200).
void effectsSparkAt(const xmathVector* point, int32_t count) {
  if (!point || count <= 0) return;
  const xmathVector at{point->x, point->y + 1.5f, point->z};
  miscEffectsSparkBurst(&at, count < 200 ? count : 200, 0.04f, 1, 0.6f);
}

// Kind 0 is the scaled explosion with sound and kind 2 the same without it. Kind 1 is a different
// system raised by 0.5 with its own sound, and it ignores the size. Other kinds do nothing.
void effectsExplosion(const xmathVector* point, float size, int32_t kind) {
  if (!point || kind < 0 || kind > 2) return;
  const float at[3] = {point->x, point->y, point->z};
  if (kind == 1) {
    const xmathVector raised{point->x, point->y + 0.5f, point->z};
    create_particle_system("oilbarrelexplo", &raised, nullptr, nullptr, -1, 1.0f, gameScene(), -1, 0);
    if (gExploGrenadeSFX) sndemit_play_position_soundscript(at, gExploGrenadeSFX, 400.0f, 3, __FILE__, __LINE__);
    return;
  }
  const uint32_t h = create_particle_system("quenbyexplo", point, nullptr, nullptr, -1, 1.0f, gameScene(), -1, 0);
  if (kind == 0 && gExplosionSFX) sndemit_play_position_soundscript(at, gExplosionSFX, 400.0f, 3, __FILE__, __LINE__);
  float params[PSYS_PARAMS];
  // The parameters are read first so that changing the scale keeps the other values; if they
  // cannot be read, nothing is written. The factor is 2/15, so a size of 7.5 gives a scale of 1.
  if (get_particle_system_params(h, params)) {
    params[PSYS_PARAM_SCALE] = size * 0.13333334f;
    set_particle_system_params(h, params);
  }
}
void effectsExplosion(const xmathVector* point, float size) { effectsExplosion(point, size, 0); }

void effectsExplode(const xmathVector* point, int32_t room, float size, float radius, int32_t noBlast, float damage,
                    LEVEL_OBJECT* source, int32_t kind) {
  if (!point) return;
  // The final 0 leaves out the blast's extra player damage, so on this path the player can still
  // get the rumble but not that fixed hit.
  if (!noBlast) effectsBlast(point, room, size, radius, source, damage, 0);
  effectsExplosion(point, size, kind);
}

void effectsBlast(const xmathVector* point, int32_t room, float size, float radius, LEVEL_OBJECT* source, float damage,
                  int32_t playerDamage) {
  if (!point) return;
  // A radius of 0 asks for the default, so a size of 2 gives 4.4. The cap below comes afterwards
  // and therefore limits the default too. A negative radius skips both the blast damage and the
  // glass.
  if (radius == 0.0f) radius = size * 2.2f;
  if (gVorsaadFightActive && gVorsaadMagnetism > 0.0f && radius > 1.0f) radius = 1.0f;
  if (radius > 0.0f) {
    levelObjectApplyBlast(room, source, point, radius, damage);
    glassSmashInRadius(room, point, radius * 1.4f);
  }
  // Outside the radius test, so the push happens even without damage. Its reach is four times the
  // size, stopping at 10 from a size of 2.5 upward.
  levelObjectShockwavePush(source, point, room, std::fmin(size * 4.0f, 10.0f));
  LEVEL_OBJECT* player = gPlayerLevelObject;
  if (gDirectorCamActive || (gGameFlags & GAME_FLAG_MISSION_FAILED) || !player || !player->sceneObject) return;
  xmathVector at;
  objectGetPosition(player->sceneObject, &at, 0, 0);
  const xmathVector d{at.x - point->x, at.y - point->y, at.z - point->z};
  const float distance = xmathVectorLength(&d);
  if (distance >= 12.0f) return;
  // Full strength within 2, then a linear fall: a distance of 7 gives 0.5. At 10 the formula would
  // give 0.2, so the floor of 0.3 applies until the cut at 12.
  const float strength = distance < 2.0f ? 1.0f : std::fmax((12.0f - distance) / 10.0f, 0.3f);
  pickupStartHurtRumble(player, strength, 2.0f);
  // Depends on the 12 unit range above, not on the blast radius, and the amount is the same at any
  // distance within it.
  if (!(gMountFlags & 1) && playerDamage) pickupApplyDamage(player, nullptr, 15.0f, 5.0f);
}

void effectsMuzzleFlash(SCENE_OBJECT* object, const xmathVector* offset, const xmathMatrix* weaponMatrix,
                        float baseScale) {
  if (!object || !object->scene || !weaponMatrix) return;
  SCENE_OBJECT* o = objectCreate(object->scene, gEffectModels[EFFECT_MODEL_MUZZLE_FLASH], muzzleFlashHandler);
  if (!o) return;
  xmathMatrix m = *weaponMatrix;
  const xmathVector local = offset ? *offset : xmathVector{0, 0, 0};
  xmathVector at;
  xmathTransformPoint(weaponMatrix, &local, &at);
  for (int axis = 0; axis < 3; ++axis) {
    // Each axis gets its own random stretch, so flashes differ in shape. The random part runs from
    // 0 to 254/255; a base of 0.5 gives factors from 0.5 to just under 1.5.
    const float k = float(useful_rand() % 255) / 255.0f + baseScale;
    for (int i = 0; i < 3; ++i) m.m[axis * 4 + i] *= k;
  }
  m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
  static const float kColour[3] = {1.0f, 0.8f, 0.2f};
  fxlight_create(&at, kColour, 5.0f, 5.0f, 0.06666667f, object->scene, object->room);
  placeBoth(o, m);
  o->room = object->room;
  o->seenByCameras = object->seenByCameras;
  o->flags |= OBJECT_COLOURED;
  o->userData = 2;
}
void effectsMuzzleFlash(SCENE_OBJECT* weapon, const xmathVector* offset, float baseScale) {
  if (weapon) effectsMuzzleFlash(weapon, offset, &weapon->placement[gPrevMatrixBuffer & 1], baseScale);
}

void effectsSlashImpact(LEVEL_OBJECT* striker, LEVEL_OBJECT* struck, const xmathVector* point, int32_t bone) {
  SCENE* scene = gameScene();
  SCENE_OBJECT* s = striker ? striker->sceneObject : nullptr;
  if (!s || !point || !scene) return;
  xmathVector v{0, 1, 0};
  const int32_t bones = s->model ? int32_t(s->model->boneCount()) : 0;
  if (bone >= 0 && bone < bones && s->boneMatrices[0] && s->boneMatrices[1]) {
    // The slash runs along the striking bone's movement between the previous and current pose.
    // Without a valid bone or pose the upward default stands.
    const xmathMatrix& now = s->boneMatrices[gMatrixBuffer & 1][bone];
    const xmathMatrix& then = s->boneMatrices[gPrevMatrixBuffer & 1][bone];
    const xmathVector moved{now.m[12] - then.m[12], now.m[13] - then.m[13], now.m[14] - then.m[14]};
    xmathNormalizeVector(&moved, &v);
  }
  const xmathMatrix& placed = s->placement[gPrevMatrixBuffer & 1];
  const xmathVector z{-placed.m[8], -placed.m[9], -placed.m[10]};
  xmathVector y;
  // The third axis is built across the slash and the striker's reversed z axis. The mark is then
  // enlarged seven times on each axis.
  xmathCrossProduct(&v, &z, &y);
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  const xmathVector axes[3] = {v, y, z};
  for (int a = 0; a < 3; ++a) m.m[a * 4] = axes[a].x * 7, m.m[a * 4 + 1] = axes[a].y * 7, m.m[a * 4 + 2] = axes[a].z * 7;
  for (float rise : {0.0f, 0.2f, 0.4f}) {
    const uint32_t block = takeBlock(0.7f, nullptr);
    // A full pool ends the loop but not the function: marks already made stay and the blood mist
    // still follows.
    if (!block) break;
    SCENE_OBJECT* o = objectCreate(scene, gEffectModels[EFFECT_MODEL_SLASH_IMPACT], slashHandler);
    if (!o) {
      // No object holds this block yet, so no destroy event would return it; it has to be released
      // here.
      gBlocks[block - 1].used = false;
      break;
    }
    o->userData = block;
    m.m[12] = point->x, m.m[13] = point->y + rise, m.m[14] = point->z;
    placeBoth(o, m);
    o->room = s->room;
    o->flags |= OBJECT_FORCED_VISIBLE | OBJECT_COLOURED;
    setGrey(o, 16.0f);
  }
  effectsBloodMist(point, struck && struck->sceneObject ? struck->sceneObject->room : -1);
}

void effectsStartSeeingStars(LEVEL_OBJECT* character) {
  SCENE* scene = gameScene();
  if (!character || !character->sceneObject || !scene) return;
  const uint32_t block = takeBlock(0.3f, character);
  if (!block) return;
  MODEL* model = gEffectModels[EFFECT_MODEL_SEEING_STARS];
  SCENE_OBJECT* o = objectCreate(scene, model, starsHandler);
  if (!o) {
    gBlocks[block - 1].used = false;
    return;
  }
  o->userData = block;
  o->room = character->sceneObject->room;
  o->flags |= OBJECT_COLOURED;
  setGrey(o, 16.0f);
  // Places the stars at once, so they do not wait for the first frame event to reach the head.
  starsAtHead(o, character);
  // The model's first animation: its own list is newest first.
  const ANIMATION* first = model ? model->anims : nullptr;
  while (first && first->next) first = first->next;
  if (first && first->body) objectStartAnimation(o, first->id(), 0);
}

void effectsSetSceneParams(SCENE* scene, float a, uint32_t b, uint32_t c, uint32_t d, float duration, uint16_t mode) {
  if (!scene) return;
  scene->flash = a;
  scene->flashParameters[0] = b, scene->flashParameters[1] = c, scene->flashParameters[2] = d;
  // Both are set to the full duration so the countdown starts from the top; a new call replaces
  // one still running.
  scene->flashDuration = scene->flashRemaining = duration;
  scene->flashArgument = mode;
}

// The world draw's tint hook: the tint is counted down by the world draw and shows nothing on
// this platform.
void effectsDrawSceneFlash(const uint32_t*, float, float, uint16_t) {}

void effectsCharacterImpact(LEVEL_OBJECT* character, const xmathVector* point, const xmathVector* direction,
                            int32_t bone) {
  SCENE_OBJECT* body = character ? character->sceneObject : nullptr;
  if (!body || !point || !body->scene || !body->model || !body->boneMatrices[0] || !body->boneMatrices[1]) return;
  if (bone < 0 || bone >= int32_t(body->model->boneCount())) return;
  xmathMatrix inverse;
  xmathInverseMatrix(&body->boneMatrices[gMatrixBuffer & 1][bone], &inverse);
  // A shot without a direction of its own is taken as coming along the character's facing.
  xmathVector along{0, 0, 1};
  // A zero result means the vector had no length, so a null direction and a zero one both fall
  // back to the facing, and that in turn to the z axis.
  if (!direction || xmathNormalizeVector(direction, &along) == 0.0f) {
    const xmathMatrix& placed = body->placement[gMatrixBuffer & 1];
    const xmathVector facing{placed.m[8], placed.m[9], placed.m[10]};
    if (xmathNormalizeVector(&facing, &along) == 0.0f) along = {0, 0, 1};
  }
  const xmathMatrix world = frameAlong(*point, along);
  xmathMatrix local;
  // World times inverse bone gives the pose in bone space; multiplying it by the bone's matrix
  // later gives the world pose again, so the wound follows the moving bone.
  xmathMultiplyMatrix(&world, &inverse, &local);
  xmathQuaternion rotation;
  xmathVector translation;
  xmathMatrixToQuaternion(&local, &rotation, &translation);
  effectsBloodMist(point, body->room);
  if (character == gPlayerLevelObject) {
    if (gRavvikShotImpactSFX) sndemit_play_object_soundscript(character, gRavvikShotImpactSFX, 0.0f, __FILE__, __LINE__);
    if (gRavvikShotReactionSFX)
      sndemit_play_object_soundscript(character, gRavvikShotReactionSFX, 0.0f, __FILE__, __LINE__);
    if ((useful_rand() & 7) == 0 && gRavvikMetalThumpSFX)
      sndemit_play_object_soundscript(character, gRavvikMetalThumpSFX, 0.0f, __FILE__, __LINE__);
  }
  struct Piece {
    int32_t slot;
    SCENE_OBJECT_HANDLER handler;
    float life, sizeStep;
  } pieces[2] = {{EFFECT_MODEL_IMPACT, impactHandler, 0.5f, 0.005f}, {EFFECT_MODEL_EXIT_FIRE, exitFireHandler, 0.3f, 0.008f}};
  for (const Piece& piece : pieces) {
    const uint32_t block = takeBlock(piece.life, character);
    // Leaves whatever was already made, so with one block free the impact appears without its exit
    // fire.
    if (!block) return;
    SCENE_OBJECT* o = objectCreate(body->scene, gEffectModels[piece.slot], piece.handler);
    if (!o) {
      gBlocks[block - 1].used = false;
      return;
    }
    EFFECT_BLOCK& b = gBlocks[block - 1];
    // A random size from 0 to 4.995 for the impact and 0 to 7.992 for the exit fire, used by
    // woundHandler as the peak of its scaling.
    b.size = float(effectsRandom() % 1000) * piece.sizeStep;
    b.rotation = rotation;
    b.translation = translation;
    b.direction = along;
    o->userData = block;
    objectWearOnBone(body, uint32_t(bone), o);
    placeBoth(o, world);
    o->room = body->room;
    o->flags |= OBJECT_COLOURED;
    setGrey(o, 128.0f);
    const float none = 0.0f;
    // Runs the handler once with a zero step to turn the world pose into the scaled bone pose
    // before the first real frame. The user data and the wearer must be set before this, as the
    // handler finds the block and chooses the pose through them.
    piece.handler(o, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&none));
  }
}

void effectsStartMissileTrail(PROJECTILE* projectile) {
  SCENE_OBJECT* host = projectile ? projectile->model : nullptr;
  if (!host) return;
  projectile->effect =
      create_particle_system("missiletrail", nullptr, nullptr, host, -1, 1.0f, gameScene(), host->room, 0);
}

void effectsStopMissileTrail(PROJECTILE* projectile) {
  if (!projectile || !projectile->effect) return;
  kill_particle_system(projectile->effect, 1);
  // Cleared so that a second stop does nothing and the old handle is not killed again.
  projectile->effect = 0;
}

void effectsStartSlimeDrip(LEVEL_OBJECT* character) {
  SCENE_OBJECT* body = character ? character->sceneObject : nullptr;
  if (!body || !body->scene) return;
  const uint32_t block = takeBlock(0.0f, character);
  if (!block) return;
  // The object has no model; it serves to receive frame events and carry the block while the drips
  // themselves are separate particle systems.
  SCENE_OBJECT* o = objectCreate(body->scene, nullptr, slimeDripHandler);
  if (!o) {
    gBlocks[block - 1].used = false;
    return;
  }
  EFFECT_BLOCK& b = gBlocks[block - 1];
  b.elapsed = gWorldTime;  // the first drip at once
  b.size = 0.2f, b.spare = 0.75f;
  o->userData = block;
  o->room = body->room;
}

int32_t effectsStartPlasmaBursts(LEVEL_OBJECT* player) {
  SCENE_OBJECT* body = player ? player->sceneObject : nullptr;
  // Refuses a second pair while one is running; the return of 0 tells the caller that nothing
  // started.
  if (gEffectsPlasmaBursts > 0 || !body || !body->scene) return 0;
  const uint32_t block = takeBlock(0.0f, player);
  if (!block) return 0;
  SCENE_OBJECT* o = objectCreate(body->scene, nullptr, plasmaBurstHandler);
  if (!o) {
    gBlocks[block - 1].used = false;
    return 0;
  }
  ++gEffectsPlasmaBursts;
  EFFECT_BLOCK& b = gBlocks[block - 1];
  const xmathMatrix& placed = body->placement[gMatrixBuffer & 1];
  // A point 2 units along the player's z axis, taken horizontally, and 1.5 above the player's
  // origin. It is fixed here, so both bursts keep to this place even if the player moves.
  b.direction = {placed.m[12] + 2.0f * placed.m[8], placed.m[13] + 1.5f, placed.m[14] + 2.0f * placed.m[10]};
  b.size = 2.0f;
  b.elapsed = 0.0f;
  o->userData = block;
  o->room = body->room;
  return 1;
}
