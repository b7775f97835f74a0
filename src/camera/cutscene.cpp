// In-engine cutscenes: the 40 slots a cutscene file registers, the player object that plays a
// chain of them, the effect carriers, the script table and the finishing of a chain.
#include "camera/cutscene.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "camera/camera.h"
#include "collision/portal.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/weather.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadow.h"
#include "render/world.h"
#include "sound/music.h"

// Plays cutscenes as chains of slots, each driven by an invisible player object whose handler gets
// create, frame and destroy events. cutscenePlay checks a slot, picks the game scene or an own
// one, and creates the player, whose create event builds the objects, lights and camera. The frame
// event starts the animations, follows rooms and the camera bone, and answers 0 when the slot is
// over, having first started the next slot if the chain goes on. The destroy event schedules the
// removal of the objects one step later and, for the last slot, gives the cameras back. A serial
// given to each play tags its objects, so the late removal of one play leaves a newer play alone.
// The slots must be registered from a loaded file before they can play.
uint32_t gCutsceneActive = 0;
CUTSCENE_SLOT gCutsceneSlots[CUTSCENE_SLOTS];
CAMERA* gCutsceneCamera = nullptr;
// Read in playerCreate only: animated objects are shifted by minus this point. Null leaves them
// where they are.
const xmathVector* gCutsceneOrigin = nullptr;
uint32_t gCutsceneLoaded = 0;
// The slot number handed to playerCreate. The create event carries no slot, so cutscenePlay must
// set this before it creates the player object.
int32_t gCutsceneSlot = 0;
// Overwritten by each cutscenePlay and read when the chain ends, so a following slot has to be
// given the same value again; playerFrame does that.
uint32_t gCutsceneFinishWhenDone = 0;

namespace {
const CUTSCENE_SCRIPT_ENTRY kScriptEntries[CUTSCENE_SCRIPT_ENTRIES] = {
    {"cutscene12", 17}, {"cutscene17", 18}, {"cutscene5", 19}};

// Columns: the effect's name in the file, the name to start instead, and how to start it: 0
// follows the bone, 1 stays where the bone was at the start, 2 is a muzzle flash, 3 starts
// nothing. So METALIMPACT is silenced, and GUNFLARE becomes a flash and needs no name.
const CUTSCENE_EFFECT_REMAP kRemap[] = {
    {"FIREDROP1", "HALF_FIREDROP", 0}, {"FIREDROP", "HALF_FIREDROP", 0}, {"BUBBLES", "TANKBUBBLE", 1},
    {"M1SNOWSLAM", "M1SNOWSLAM", 1},   {"DUSTSLAM", "DUSTSLAM", 1},      {"GUNFLARE", "", 2},
    {"METALIMPACT", "", 3},            {"MASONRYDUST", "MASONRYDUST", 3}, {"GUNSMOKE", "", 3}};

// Object flags the player sets on the cutscene's objects.
constexpr uint32_t kNotMoved = 0x80000;
constexpr uint32_t kCutsceneShown = 0x8400;
// Bone state words: the active camera bone, an effect on its bone.
constexpr uint32_t kCameraBoneBit = 0x20000000u;
constexpr uint32_t kEffectBoneBit = 0x2000u;
// The camera's flags from its creation on (and 0x80 for a cutscene at the front).
constexpr uint32_t kCameraFlags = 0x482010u;
constexpr uint32_t kCameraColourFilter = 0x100000u;
constexpr uint32_t kCameraOwnScene = 0x40u;
constexpr uint32_t kCameraFront = 0x80u;
// Logical buttons that skip.
constexpr uint64_t kSkipButtons = (1ull << 15) | (1ull << 26);
// Compared with the sum of gFrameTime over the whole chain, not over one slot.
constexpr float kSkipAfter = 3.0f;
// The animation runs once and holds its last pose; playerFrame sees its ended flag and decides
// whether to loop, go on or stop.
constexpr uint32_t kStartFlags = ANIM_ONCE | FREEZE_AT_END;

// The objects of one play carry its tag in their user word: the slot and the play's serial.
constexpr uint32_t kObjectTag = 0xC5000000u, kPlayerTag = 0xC6000000u, kTagMask = 0xFF000000u;
// The slot sits in the low 8 bits and the serial's low 16 bits above it: serial 3 in slot 18 gives
// 0xC5000312.
uint32_t tagOf(uint32_t serial, int32_t slot) { return kObjectTag | ((serial & 0xFFFFu) << 8) | uint32_t(slot & 0xFF); }
uint32_t gSerial = 0;
// The own scenes of plays whose removal has not run yet, and the systems their emitters started.
std::vector<std::pair<uint32_t, SCENE*>> gOwnScenes;
// Pairs of play serial and particle system handle. The serial is the key rather than the slot,
// because the same slot can be played again before the old play is removed.
std::vector<std::pair<uint32_t, uint32_t>> gEmitterSystems;

// Null when the hook is not installed, so callers have to test the result.
SCENE* gameScene() {
  const WORLD_GAME_HOOKS& h = worldGameHooks();
  return h.gameScene ? h.gameScene() : nullptr;
}
// Compares addresses along the scene list before it reads any flags, so a pointer to a scene that
// has left the list is never followed.
bool sceneLive(const SCENE* scene) {
  for (const SCENE* s = gSceneList; s; s = s->next)
    if (s == scene) return !(s->flags & (SCENE_DYING | SCENE_DEAD));
  return false;
}
// Models marked with slot 0 are shared: they belong to whichever slot is playing.
bool belongs(const MODEL* m, int32_t slot) {
  return m && m->bin == CUTSCENE_BIN && (m->cutsceneSlot == uint32_t(slot) || m->cutsceneSlot == 0);
}
bool hasAnimations(const MODEL* m) { return m->anims || (m->share && m->share->head); }
bool ofPlay(const SCENE_OBJECT* o, const CUTSCENE_SLOT& s) {
  return o->userData == tagOf(s.serial, s.index) && !(o->flags & (OBJECT_DYING | OBJECT_DEAD));
}
// The keyframed instance an object plays (stopped ones linger until the update removes them).
ANIM_INSTANCE* playingInstance(const SCENE_OBJECT* o) {
  for (ANIM_INSTANCE* i = o->animations; i; i = i->next)
    if (i->kind == 0 && !(i->flags & ANIM_STOPPED)) return i;
  return nullptr;
}
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
// Linked models are searched too, since one of them can have users while its top model has none.
// cutsceneLoad and cutsceneUnload refuse while this is true.
bool binInUse() {
  for (const MODEL* top = gModelHead; top; top = top->next)
    for (const MODEL* m = top; m; m = m->linked)
      if (m->bin == CUTSCENE_BIN && m->userCount) return true;
  return false;
}
// This also clears the registered marks, so nothing can play until a file registers its slots
// again.
void zeroSlots() {
  for (CUTSCENE_SLOT& s : gCutsceneSlots) s = CUTSCENE_SLOT{};
}
void cameraOn(CAMERA* c) {
  if (c) c->flags |= CAMERA_ACTIVE;
}
void cameraOff(CAMERA* c) {
  if (c) c->flags &= ~CAMERA_ACTIVE;
}

// Adapts cutsceneFinish to the two arguments of a scheduled call; both are ignored.
void finishCall(uint32_t, uint32_t) { cutsceneFinish(); }

// The end of a chain: the scheduled finish, the game's cameras back, nothing plays.
void chainEnds(bool camerasWereOff) {
  // The 3 steps are longer than the 1 step of removeObjects, so the objects go first. Run earlier,
  // cutsceneUnload could find the models still in use and refuse.
  if (gCutsceneFinishWhenDone) worldScheduleCall(finishCall, 0, 0, 3);
  if (camerasWereOff) {
    cameraOn(gCurrentCamera);
    cameraOn(gHudCamera);
  }
  gCutsceneActive = 0;
}

// One step after a slot's player ends: its own scene goes whole; in the game scene its camera
// and objects go, and the systems its emitters started end.
void removeObjects(uint32_t slot, uint32_t serial) {
  if (slot >= uint32_t(CUTSCENE_SLOTS)) return;
  for (auto it = gOwnScenes.begin(); it != gOwnScenes.end();) {
    if (it->first != serial) {
      ++it;
      continue;
    }
    // The scene may have been destroyed by someone else since the player ended, so it is looked up
    // first.
    if (sceneLive(it->second)) worldDestroyScene(it->second);
    it = gOwnScenes.erase(it);
  }
  const uint32_t tag = tagOf(serial, int32_t(slot));
  if (SCENE* scene = gameScene()) {
    // Cameras go before objects, because the test reads the tag through the camera's object. In
    // both loops the next link is read before the destroy call.
    for (CAMERA* c = scene->cameras; c;) {
      CAMERA* next = c->next;
      if (c->object && c->object->userData == tag && !(c->flags & CAMERA_DYING)) cameraDestroy(c);
      c = next;
    }
    for (SCENE_OBJECT* o = scene->objects; o;) {
      SCENE_OBJECT* next = o->next;
      if (o->userData == tag) objectDestroy(o);
      o = next;
    }
  }
  for (auto it = gEmitterSystems.begin(); it != gEmitterSystems.end();) {
    if (it->first == serial) {
      kill_particle_system(it->second, 1);
      it = gEmitterSystems.erase(it);
    } else {
      ++it;
    }
  }
  CUTSCENE_SLOT& s = gCutsceneSlots[slot];
  // The slot may have been played again since this call was scheduled. Its serial then differs,
  // and the camera fields belong to the new play and must stay.
  if (s.serial == serial) {
    s.started = 0;
    s.camera = nullptr;
    s.cameraObject = nullptr;
  }
}

// A player counts only while its slot still points back at it. After zeroSlots or a new play of
// the slot the answer is null: playerFrame then ends the old player and playerDestroy leaves the
// slot alone.
CUTSCENE_SLOT* slotOfPlayer(const SCENE_OBJECT* player) {
  if ((player->userData & kTagMask) != kPlayerTag) return nullptr;
  const uint32_t index = player->userData & 0xFF;
  if (index >= uint32_t(CUTSCENE_SLOTS) || gCutsceneSlots[index].player != player) return nullptr;
  return &gCutsceneSlots[index];
}

void startEmitters(const MODEL* m, SCENE* scene, uint32_t serial) {
  for (const MODEL_CUTSCENE_EMITTER& e : modelCutsceneEmitters(m)) {
    xmathMatrix mx;
    xmathEulerToMatrix(&mx, &e.angles, &e.translation);
    // Each scale multiplies the first three values of its matrix row; the translation in elements
    // 12 to 14 is left as it is.
    const float rows[3] = {e.rowScale.x, e.rowScale.y, e.rowScale.z};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) mx.m[r * 4 + k] *= rows[r];
    const uint32_t h = create_particle_system(e.name, nullptr, &mx, nullptr, -1, 1.0f, scene, -1, 0);
    if (!h) continue;
    if (e.particleScale != 0) set_particle_system_scale(h, e.particleScale);
    float params[PSYS_PARAMS];
    // The emitter's own parameter replaces only params[5], and only when positive; the other
    // values are read back and kept.
    if (e.userParameter > 0 && get_particle_system_params(h, params)) {
      params[5] = e.userParameter;
      set_particle_system_params(h, params);
    }
    // Remembered so that removeObjects can end the system, which has no host object to end with.
    gEmitterSystems.push_back({serial, h});
  }
}

void setupModelLights(SCENE* scene, MODEL* m) {
  lightSetAmbient(scene, 15, 15, 15);
  lightCreateModelLights(scene, m, -1);
  // shadowDestroy hands back the next shadow, so this empties the scene's list. As the function
  // runs once for each model, the scene ends up with at most one shadow, from the last call.
  for (SHADOW* s = scene->shadows; s;) s = shadowDestroy(s);
  if (SHADOW* s = shadowCreate(scene, 8, 0, -1)) {
    shadowSetFollowPlayer(s);
    shadowSetDirection(s, 0.42f, -0.8f, 0.42f);
    shadowSetRange(s, 50.0f);
  }
}

// Runs while the objects are being created, so the bone and field of view are not known yet;
// playerFrame sets them. With several camera models the last one set up is the one the slot keeps.
void setupCamera(CUTSCENE_SLOT& s, SCENE_OBJECT* o, bool own) {
  const CUTSCENE_HEADER& h = s.header;
  const bool front = h.flags & CUTSCENE_FRONT;
  CAMERA* c = cameraCreate(o);
  gCutsceneCamera = s.camera = c;
  s.cameraObject = o;
  c->nearDistance = 0.075f;
  if (front) cameraMoveToFront(c);
  else cameraMoveToBack(c);
  c->flags |= kCameraFlags | (front ? kCameraFront : 0);
  // A zero in the header stands for effect 5.
  c->screenEffect = h.screenEffect ? h.screenEffect : 5;
  if (own) c->flags |= kCameraOwnScene;
  else effectsSetCamera(c);
  c->flags &= ~CAMERA_ACTIVE;  // on from the first frame
  c->attachBone = 0;
  // The vertical offset falls by half the screen height: a height of 448 gives 2272 - 224 = 2048.
  cameraSetViewportOffset(c, 2048, 2272 - gScreenHeight / 2);
  if (h.flags & CUTSCENE_COLOUR_FILTER) {
    c->flags |= kCameraColourFilter;
    for (int k = 0; k < 5; ++k) c->fogCurrent[k] = float(h.filter[k]);
    c->fogCurrent[5] = 0;
    // Start, target and current are made equal and the blend is complete, so the filter applies at
    // once instead of fading in.
    for (int k = 0; k < FOG_VALUES; ++k) c->fogStart[k] = c->fogTarget[k] = c->fogCurrent[k];
    c->fogBlend = 1.0f;
  }
  SCENE* scene = o->scene;
  weather_set(0, scene);
  if (h.weather & CUTSCENE_WEATHER_SNOW_EFFECTS) {
    const xmathVector at{0, 0, 0};
    create_particle_system("m1turbsnow", &at, nullptr, nullptr, -1, 1.0f, scene, -1, 0);
    create_particle_system("m3windscreensnow", &at, nullptr, nullptr, -1, 1.0f, scene, -1, 0);
  }
  if (h.weather & CUTSCENE_WEATHER_SNOW) weather_set(2, scene);
  if (h.weather & CUTSCENE_WEATHER_RAIN) weather_set(1, scene);
}

// Answers 0 when the pending slot number is out of range. The slot's serial must already be set,
// because the objects made here are tagged with it.
int32_t playerCreate(SCENE_OBJECT* player) {
  if (gCutsceneSlot < 0 || gCutsceneSlot >= CUTSCENE_SLOTS) return 0;
  CUTSCENE_SLOT& s = gCutsceneSlots[gCutsceneSlot];
  s.index = gCutsceneSlot;
  player->userData = kPlayerTag | uint32_t(s.index);
  s.player = player;
  s.scene = player->scene;
  s.endTime = 0;
  s.started = 0;
  s.frameCount = 0;
  s.camera = nullptr;
  s.cameraObject = nullptr;
  SCENE* scene = player->scene;
  // An own scene is any scene but the game's. Its objects stay in room 0 and are never followed
  // from room to room.
  const bool own = scene != gameScene();
  for (MODEL* m = gModelHead; m; m = m->next) {
    if (!belongs(m, s.index)) continue;
    SCENE_OBJECT* o = objectCreate(scene, m, (m->flags & MODEL_FLAG_EFFECT_CARRIER) ? cutsceneEffectCarrierHandler : nullptr);
    if (!o) continue;
    o->userData = tagOf(s.serial, s.index);
    // A model with a linked model plays the linked model's animations when it has none itself.
    if (m->linked && m->linked->anims && !m->anims) m->anims = m->linked->anims;
    startEmitters(m, scene, s.serial);
    const bool anims = hasAnimations(m);
    // Both matrix copies get the shift, so the two buffers agree: an origin of (100, 5, -20) gives
    // a translation of (-100, -5, 20). Models without animations are not shifted.
    if (gCutsceneOrigin && anims) {
      for (xmathMatrix& p : o->placement)
        p.m[12] = -gCutsceneOrigin->x, p.m[13] = -gCutsceneOrigin->y, p.m[14] = -gCutsceneOrigin->z;
    } else {
      o->flags |= kNotMoved;
    }
    o->flags = (o->flags & ~OBJECT_UNWORN) | kCutsceneShown;
    // Still models receive shadows but cast none. Animated ones receive none, and cast one only
    // when they have shared model data.
    if (!anims) o->flags = (o->flags | OBJECT_RECEIVES_SHADOWS) & ~OBJECT_SHADOW;
    else o->flags = (o->flags & ~OBJECT_RECEIVES_SHADOWS) | (m->share ? OBJECT_SHADOW : 0);
    if (!own) {
      // The room that holds the model's reference point (the centre of its bounding sphere).
      const xmathVector centre{le::f32(m->body + 0x40), le::f32(m->body + 0x44), le::f32(m->body + 0x48)};
      xmathVector at;
      xmathTransformPoint(&o->placement[gMatrixBuffer & 1], &centre, &at);
      // Start and end are the same point and the room is -1, so this is a search with no room
      // known beforehand.
      o->room = int16_t(roomFindRoomAfterMove(&at, &at, -1));
    } else {
      o->room = 0;
    }
    setupModelLights(scene, m);
    if (m->flags & MODEL_FLAG_CUTSCENE_CAMERA) setupCamera(s, o, own);
  }
  return 1;
}

// Answers 1 while the slot goes on and 0 when it is over; cutscenePlay destroys the player on a 0
// from the first frame.
int32_t playerFrame(SCENE_OBJECT* player) {
  CUTSCENE_SLOT* sp = slotOfPlayer(player);
  if (!sp) return 0;
  CUTSCENE_SLOT& s = *sp;
  SCENE* scene = player->scene;
  const bool own = scene != gameScene();
  // The skip ends the whole chain.
  if (s.elapsed > kSkipAfter && gameScene() && (gPadHeld & ~gPadPrev & kSkipButtons)) {
    musicStopStream();
    // With 1 left, playerDestroy takes this slot for the last and ends the chain, so the slots
    // still to come are dropped.
    s.remaining = 1;
    return 0;
  }
  // Done on the first frame rather than at creation, so the cutscene's camera goes on together
  // with the start of its animation and the game's cameras go off in the same step.
  if (!s.started) {
    if ((s.header.flags & CUTSCENE_CAMERAS_OFF) && gCurrentCamera) {
      cameraOff(gCurrentCamera);
      cameraOff(gHudCamera);
    }
    for (SCENE_OBJECT* o = scene->objects; o; o = o->next) {
      if (!ofPlay(o, s)) continue;
      if (o->model && hasAnimations(o->model)) objectStartAnimation(o, 0, kStartFlags);
      if (const ANIM_INSTANCE* i = playingInstance(o); i && i->animation) s.endTime = animDuration(i->animation);
      if (o == s.cameraObject) cameraOn(s.camera);
    }
    s.started = 1;
  }
  ++s.frameCount;
  s.elapsed += gFrameTime;
  // Room tracking compares the two matrix copies, so it waits until two frames of this play have
  // gone by and neither copy predates it.
  const bool tracking = !own && s.frameCount >= 3;
  const uint32_t done = gMatrixBuffer & 1, older = gPrevMatrixBuffer & 1;
  bool playing = false;
  for (SCENE_OBJECT* o = scene->objects; o; o = o->next) {
    if (!ofPlay(o, s)) continue;
    if (o != s.cameraObject) {
      o->flags |= OBJECT_RELIGHT;
      if (tracking) {
        const xmathVector from = translation(o->placement[older]), to = translation(o->placement[done]);
        o->room = int16_t(roomFindRoomAfterMove(&from, &to, o->room));
      }
      // The sky takes the camera object's translation in both copies, so the camera never gets
      // nearer to it; its own rotation is kept.
      if (cutsceneIsSkyModel(o->model) && s.cameraObject)
        for (int b = 0; b < 2; ++b)
          for (int k = 12; k < 15; ++k) o->placement[b].m[k] = s.cameraObject->placement[b].m[k];
      continue;
    }
    CAMERA* c = s.camera;
    const uint32_t bones = o->model ? o->model->boneCount() : 0;
    // Bone 0 is skipped unless it is the only one. The loop does not stop at a match, so with
    // several marked bones the last one carries the camera.
    for (uint32_t b = bones == 1 ? 0 : 1; b < bones && o->boneWords; ++b) {
      if (!(o->boneWords[b] & kCameraBoneBit)) continue;
      if (c) c->attachBone = int8_t(b);
      if (tracking && o->boneMatrices[0] && o->boneMatrices[1]) {
        const xmathVector from = translation(o->boneMatrices[older][b]), to = translation(o->boneMatrices[done][b]);
        o->room = int16_t(roomFindRoomAfterMove(&from, &to, o->room));
      }
    }
    float half = 0;
    const bool settings = c && modelCutsceneCameraHalfFov(o->model, uint32_t(c->attachBone < 0 ? 0 : c->attachBone), &half);
    ASSERT(settings, "No camera settings provided for camera!");
    if (settings) {
      cameraSetViewportSize(c, 512, gScreenHeight);
      // The model stores half the angle in radians, the camera takes the full angle in degrees:
      // 0.5 becomes about 57.3.
      cameraSetFieldOfView(c, 2.0f * half * 180.0f / float(M_PI));
    }
    const ANIM_INSTANCE* i = playingInstance(o);
    // Only the camera object's animation decides how long the slot lasts. Without a running one
    // the slot ends in this frame, even if other objects are still moving.
    playing = i && !(i->flags & ANIM_ENDED);
  }
  if (playing) return 1;
  // A looping slot returns here and never reaches the chain step below, so the remaining count
  // does not end it; the skip does.
  if (s.header.flags & CUTSCENE_LOOP) {
    for (SCENE_OBJECT* o = scene->objects; o; o = o->next) {
      if (!ofPlay(o, s)) continue;
      objectStopAllAnimations(o, 0);
      if (o->model && hasAnimations(o->model)) objectStartAnimation(o, 0, kStartFlags);
    }
    return 1;
  }
  if (s.remaining > 1) {
    // A next slot that is refused ends the chain here, as a skip would.
    const int32_t remaining = s.remaining;
    // Lowered first, so that a refusal leaves 1 and playerDestroy ends the chain. When the next
    // slot plays, the old count comes back and playerDestroy leaves the chain running. From slot
    // 17 with 3 remaining, slot 18 plays with 2 and slot 19 with 1. Track -1 leaves the music
    // alone.
    s.remaining = 1;
    if (cutscenePlay(s.index + 1, remaining - 1, -1, s.elapsed, gCutsceneFinishWhenDone, 0)) s.remaining = remaining;
  }
  return 0;
}

void playerDestroy(SCENE_OBJECT* player) {
  CUTSCENE_SLOT* sp = slotOfPlayer(player);
  if (!sp) return;
  CUTSCENE_SLOT& s = *sp;
  // The serial goes along with the slot, since the slot may hold another play by the time the call
  // runs.
  worldScheduleCall(removeObjects, uint32_t(s.index), s.serial, 1);
  if (s.remaining <= 1) {
    chainEnds(s.header.flags & CUTSCENE_CAMERAS_OFF);
    // The weather and the camera it follows stop with the chain; a next slot keeps its own.
    weather_set(0, s.scene);
  }
  // In a chain the next slot has already put its own camera here, which must not be cleared.
  if (gCutsceneCamera == s.camera) gCutsceneCamera = nullptr;
  s.player = nullptr;
}
}  // namespace

const CUTSCENE_SCRIPT_ENTRY* cutsceneGetScriptEntry(int32_t index) {
  return index >= 0 && index < CUTSCENE_SCRIPT_ENTRIES ? &kScriptEntries[index] : nullptr;
}

// The whole name must match, ignoring case. Null means no remap, and the caller then starts the
// effect under its own name as kind 0.
const CUTSCENE_EFFECT_REMAP* cutsceneRemapEffect(const char* name) {
  if (!name) return nullptr;
  for (const CUTSCENE_EFFECT_REMAP& r : kRemap)
    if (strcasecmp(r.source, name) == 0) return &r;
  return nullptr;
}

// The match is on capitals anywhere in the name, so SKYDOME and M1_SKY both count, but Sky does
// not.
bool cutsceneIsSkyModel(const MODEL* model) { return model && model->name && std::strstr(model->name, "SKY"); }

// Refused while a cutscene model has users; the old file and its slots then stay usable.
void cutsceneLoad(const char* path) {
  if (binInUse()) {
    plat_debug_printf("cutsceneLoad(\"%s\"): the cutscene on screen still uses its file\n", path ? path : "");
    return;
  }
  allUnloadBin(CUTSCENE_BIN);
  // The slots point into the file's data, so they are cleared along with it. They must also be
  // empty before the load, because cutsceneRegister rejects a slot already taken.
  zeroSlots();
  gCutsceneLoaded = 0;
  // A missing file is no cutscene: the play command then finishes at once.
  if (!path || allBundleSize(path) == 0) {
    plat_debug_printf("cutsceneLoad: no file \"%s\"\n", path ? path : "");
    return;
  }
  allLoad(path, 0, CUTSCENE_BIN);
  gCutsceneLoaded = 1;
}

void cutsceneUnload() {
  if (binInUse()) {
    plat_debug_printf("cutsceneUnload: the cutscene on screen still uses its file\n");
    return;
  }
  allUnloadBin(CUTSCENE_BIN);
  zeroSlots();
  gCutsceneLoaded = 0;
}

// Answers the slot number, or -1 for a short header, a number out of range or a slot already
// taken. Slot 0 is accepted but not registered.
int32_t cutsceneRegister(const uint8_t* header, uint32_t size) {
  if (!header || size < CUTSCENE_HEADER_SIZE) {
    ASSERT(false, "Bad slot (cutsceneRegister): a header of %u bytes, fewer than %u", size, CUTSCENE_HEADER_SIZE);
    return -1;
  }
  const uint32_t slot = header[0];
  if (slot >= uint32_t(CUTSCENE_SLOTS)) {
    ASSERT(false, "Bad slot (cutsceneRegister)");
    return -1;
  }
  if (slot == 0) return 0;
  CUTSCENE_SLOT& s = gCutsceneSlots[slot];
  if (s.registered) {
    ASSERT(false, "There is already a cutscene in this slot! (cutsceneRegister)");
    return -1;
  }
  s.index = int32_t(slot);
  s.registered = 1;
  // Keeps a pointer to the caller's bytes, not a copy, so they must outlive the slot. The fields
  // below are copied, which lets cutscenePlay change the flags without touching the file.
  s.body = header;
  s.header = CUTSCENE_HEADER{header[0], header[1], header[2], header[3], header[4],
                             {header[5], header[6], header[7], header[8], header[9]}};
  return int32_t(slot);
}

// Counts the unbroken run from slot 1: with 1, 2 and 4 registered the answer is 2.
int32_t cutsceneCountRegistered() {
  int32_t n = 0;
  for (int32_t i = 1; i < CUTSCENE_SLOTS && gCutsceneSlots[i].registered; ++i) ++n;
  return n;
}

uint32_t cutsceneIsLoaded() { return gCutsceneLoaded; }

SCENE* cutscenePlay(int32_t slot, int32_t remaining, int32_t track, float elapsed, uint32_t finish,
                    uint32_t loopMusic) {
  // Taken before anything changes. Inside a chain a refusal must not end it here, because
  // playerFrame's count and playerDestroy do that.
  const bool inChain = gCutsceneActive != 0;
  gCutsceneFinishWhenDone = finish;
  auto refuse = [&](const char* why) -> SCENE* {
    plat_debug_printf("cutscenePlay(%d): %s\n", int(slot), why);
    if (!inChain) chainEnds(false);
    return nullptr;
  };
  if (slot < 0 || slot >= CUTSCENE_SLOTS || !gCutsceneSlots[slot].registered) return refuse("the slot is not registered");
  bool camera = false;
  // Looked for before the slot, music or scene is touched, so a slot without a camera is refused
  // with nothing to undo.
  for (const MODEL* m = gModelHead; m && !camera; m = m->next)
    camera = belongs(m, slot) && (m->flags & MODEL_FLAG_CUTSCENE_CAMERA);
  if (!camera) {
    ASSERT(false, "No camera in this cutscene!");
    return refuse("no camera");
  }
  CUTSCENE_SLOT& s = gCutsceneSlots[slot];
  const bool own = s.header.flags & CUTSCENE_OWN_SCENE;
  SCENE* scene = own ? nullptr : gameScene();
  if (!own && !scene) return refuse("no game scene");
  gCutsceneSlot = slot;
  s.remaining = remaining;
  s.musicTrack = track;
  s.elapsed = elapsed;
  // Forced on for each play, whatever the file says: the first frame then turns the game's cameras
  // off and the end of the chain turns them on again.
  s.header.flags |= CUTSCENE_CAMERAS_OFF;
  // A new serial must be set before the player is created, since playerCreate tags its objects
  // with it.
  s.serial = ++gSerial;
  if (track >= 0) musicPlayTrack(track, int32_t(loopMusic));
  if (own) {
    scene = worldCreateScene(nullptr);
    lightSetAmbient(scene, 0, 0, 0);
    if (s.header.flags & CUTSCENE_FRONT) worldMoveSceneToFront(scene);
    else worldMoveSceneToBack(scene);
    gOwnScenes.push_back({s.serial, scene});
  }
  SCENE_OBJECT* player = objectCreate(scene, nullptr, cutscenePlayerHandler);
  if (!player) return refuse("no player object");
  if (CAMERA* first = scene->cameras; first && first->shadow && (first->shadow->flags & SHADOW_ENABLED) &&
                                      !(first->shadow->flags & 0x300)) {
    first->shadow = scene->shadows;
    first->shadowFade = 1.0f;
  }
  // Playing before the first frame, so that a chain ending at once ends for good.
  gCutsceneActive = 1;
  cameraOff(gCurrentCamera);
  float dt = gFrameTime;
  // The first frame runs at once, so the cutscene's camera is on before this returns. If the slot
  // is already over, the player is destroyed here, yet the scene is still returned.
  if (!cutscenePlayerHandler(player, OBJECT_EVENT_FRAME, reinterpret_cast<uintptr_t>(&dt))) objectDestroy(player);
  return scene;
}

void cutsceneFinish() {
  cutsceneUnload();
  gCutsceneHoldsGame = 0;
  // Clears the slots even when cutsceneUnload has refused because the file is in use.
  zeroSlots();
  cameraOn(gCurrentCamera);
}

int32_t cutscenePlayerHandler(SCENE_OBJECT* object, uint32_t event, uintptr_t) {
  switch (event) {
    case OBJECT_EVENT_CREATE: return playerCreate(object);
    case OBJECT_EVENT_FRAME: return playerFrame(object);
    case OBJECT_EVENT_DESTROY: playerDestroy(object); return 1;
    default: return 1;
  }
}

int32_t cutsceneEffectCarrierHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  MODEL* m = o->model;
  if (!m) return 1;
  const std::vector<MODEL_CUTSCENE_EFFECT> records = modelCutsceneEffects(m);
  // The states live in the model and run parallel to its effect records, so they are rebuilt
  // whenever the counts differ; the indexing below relies on equal sizes.
  if (event == OBJECT_EVENT_CREATE || m->cutsceneEffects.size() != records.size())
    m->cutsceneEffects.assign(records.size(), MODEL::CUTSCENE_EFFECT_STATE{});
  if (event == OBJECT_EVENT_CREATE) return 1;
  if (event == OBJECT_EVENT_DESTROY) {
    for (MODEL::CUTSCENE_EFFECT_STATE& st : m->cutsceneEffects) {
      if (st.active && st.handle) kill_particle_system(st.handle, 0);
      st = {};
    }
    return 1;
  }
  const uint32_t copy = gMatrixBuffer & 1;
  for (size_t i = 0; i < records.size(); ++i) {
    MODEL::CUTSCENE_EFFECT_STATE& st = m->cutsceneEffects[i];
    const uint8_t bone = records[i].bone;
    // The animation switches an effect through a bit in the bone's word. Only a change of that bit
    // acts: setting it starts the effect once, clearing it ends the effect.
    const bool on = o->boneWords && (o->boneWords[bone] & kEffectBoneBit);
    if (!st.active && on) {
      const CUTSCENE_EFFECT_REMAP* r = cutsceneRemapEffect(records[i].name);
      const char* name = r ? r->replacement : records[i].name;
      const uint8_t kind = r ? r->kind : 0;
      uint32_t handle = 0;
      // Without bone matrices the object's own placement stands in for the bone.
      const xmathMatrix* boneMatrix = o->boneMatrices[copy] ? &o->boneMatrices[copy][bone] : &o->placement[copy];
      if (kind == 0) {
        // On the bone: the system follows it through its host, which it lets go when the host ends.
        handle = create_particle_system(name, nullptr, nullptr, o, int8_t(bone), 1.0f, o->scene, -1, PSYS_FOLLOW_MATRIX);
      } else if (kind == 1) {
        const xmathVector at = translation(*boneMatrix);
        handle = create_particle_system(name, &at, nullptr, nullptr, -1, 1.0f, o->scene, -1, 0);
      } else if (kind == 2) {
        effectsMuzzleFlash(o, nullptr, boneMatrix, -1.2f);
      }
      st.handle = handle;
      // Marked active even when no system was started (kinds 2 and 3, or a failed creation), so
      // nothing is tried again until the bit has been cleared.
      st.active = 1;
    } else if (st.active && !on) {
      // Only a continuous system has to be stopped; any other is left to run out and its handle is
      // forgotten.
      if (st.handle && (get_particle_system_flags(st.handle) & PSYS_STATE_CONTINUOUS)) kill_particle_system(st.handle, 0);
      st = {};
    }
  }
  return 1;
}
