// Scene objects: creation with the per-bone blocks that follow the record in one allocation,
// the list order, two-stage destruction, placement and its two copies, the second model, model
// unloading, the model fade and texture modifiers.
#include "render/object.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/platform/vyx/plat.h"
#include "pc/pcresourcevb.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/sceneneeds.h"
#include "render/world.h"

// Creates scene objects, links them into their scene's list, moves them, and tears them down. One
// allocation holds the record and its per-bone blocks, so objectBlockBytes and objectLayoutBlocks
// must agree on the layout. Destruction is staged: objectDestroy only marks the object, the next
// objectReap marks it dead, and the one after that frees it. Placements and bone matrices exist in
// two copies, picked by the low bit of the two indices below. Fade state sits in the model and not
// in the object, so a fade started through one object shows on all objects of that model.
uint32_t gMatrixBuffer = 0;
uint32_t gPrevMatrixBuffer = 1;
SCENE_OBJECT* gPlayerSceneObject = nullptr;
xmathVector gPlayerPosition{0, 0, 0};

namespace {
constexpr uint32_t kCreateFlags = 0x1042301;
// Rounds the record up to a multiple of 16 so the blocks after it start on a 16-byte step from the
// allocation's start; 1000 bytes would become 1008.
constexpr size_t kRecordBytes = (sizeof(SCENE_OBJECT) + 15) & ~size_t(15);
constexpr uint32_t kTextureModBytes = 48;

bool skinned(const MODEL* m) { return m->flags & MODEL_FLAG_SKINNED; }
// A skinned model has bounds even without MODEL_FLAG_BOUNDS; sizing and layout both ask here,
// which keeps them in step.
bool hasBounds(const MODEL* m) { return m->flags & (MODEL_FLAG_SKINNED | MODEL_FLAG_BOUNDS); }

// Where the new object goes in the scene's list: objects of one model stay together, the newest
// first, and the list runs in draw order.
void insertIntoScene(SCENE* s, SCENE_OBJECT* o) {
  // An object without a model gets the highest 16-bit order, so the walk below takes it past the
  // objects that have models.
  const uint32_t k = o->model ? o->model->drawOrder : 0xFFFF;
  SCENE_OBJECT* head = s->objects;
  if (!head) {
    s->objects = o;
    return;
  }
  if (head->model && (head->model->drawOrder >= k || head->model == o->model)) {
    o->next = head;
    head->prev = o;
    s->objects = o;
    return;
  }
  SCENE_OBJECT* at = head;
  while (at->next && at->next->model && at->next->model->drawOrder <= k && at->next->model != o->model) at = at->next;
  o->next = at->next;
  o->prev = at;
  if (at->next) at->next->prev = o;
  at->next = o;
}
}  // namespace

// Bytes needed after the record, 0 without a model. The terms mirror the take calls in
// objectLayoutBlocks: a block added to one must be added to the other. A skinned model of 20 bones
// without ground data needs 2560 + 2560 + 32 + 960 + 80 = 6192 bytes.
uint32_t objectBlockBytes(const MODEL* m) {
  if (!m) return 0;
  const uint32_t b = m->boneCount();
  uint32_t n = 128 * b;
  if (skinned(m)) n += 128 * b;
  if (hasBounds(m)) n += 32;
  n += BONE_POSE_SIZE * b;
  if (m->flags & MODEL_FLAG_GROUND) n += 16;
  n += 4 * b;
  return n;
}

// Carves the raw memory after the record into blocks and fills each one, as malloc leaves them
// undefined. The blocks before the event words are multiples of 16 bytes long, so the matrices and
// poses keep the alignment of the start; the 4-byte words come last because their total may not be
// such a multiple.
void objectLayoutBlocks(SCENE_OBJECT* o, uint8_t* blocks, size_t bytes) {
  const MODEL* model = o->model;
  const uint32_t b = model->boneCount();
  uint8_t* p = blocks;
  auto take = [&](size_t n) {
    uint8_t* r = p;
    p += n;
    return r;
  };
  xmathMatrix* bones0 = reinterpret_cast<xmathMatrix*>(take(64 * size_t(b)));
  xmathMatrix* bones1 = reinterpret_cast<xmathMatrix*>(take(64 * size_t(b)));
  xmathMatrix* skin0 = skinned(model) ? reinterpret_cast<xmathMatrix*>(take(64 * size_t(b))) : nullptr;
  xmathMatrix* skin1 = skinned(model) ? reinterpret_cast<xmathMatrix*>(take(64 * size_t(b))) : nullptr;
  float* bounds = hasBounds(model) ? reinterpret_cast<float*>(take(32)) : nullptr;
  BONE_POSE* pose = reinterpret_cast<BONE_POSE*>(take(BONE_POSE_SIZE * size_t(b)));
  float* ground = (model->flags & MODEL_FLAG_GROUND) ? reinterpret_cast<float*>(take(16)) : nullptr;
  uint32_t* words = reinterpret_cast<uint32_t*>(take(4 * size_t(b)));
  // The blocks must fill the allocation exactly; checked before anything is written into them.
  if (!ASSERT(p == blocks + bytes, "Bad object initialisation")) return;
  o->boneMatrices[0] = bones0, o->boneMatrices[1] = bones1;
  o->skinMatrices[0] = skin0, o->skinMatrices[1] = skin1;
  o->bounds = bounds;
  o->basePose = pose;
  o->ground = ground;
  o->boneWords = words;
  for (uint32_t i = 0; i < b; ++i) {
    xmathIdentityMatrix(&bones0[i]);
    xmathIdentityMatrix(&bones1[i]);
    if (skin0) {
      xmathIdentityMatrix(&skin0[i]);
      xmathIdentityMatrix(&skin1[i]);
    }
    // The pose memory is raw, so the object is constructed in place before modelRestPose writes to
    // it.
    new (&pose[i]) BONE_POSE();
    modelRestPose(model, i, &pose[i]);
    words[i] = modelInitialEventWord(model, i);
  }
  if (bounds) std::memset(bounds, 0, 32);
  if (ground) std::memset(ground, 0, 16);
}

// Returns null when memory runs out or when the handler answers 0 to the create event. The model's
// use is counted here and given back by objectFree or objectUnloadModel.
SCENE_OBJECT* objectCreate(SCENE* scene, MODEL* model, SCENE_OBJECT_HANDLER handler) {
  ASSERT(scene, "NULL scene in objectCreate!");
  if (model)
    ASSERT(model->boneCount() <= uint32_t(ANIM_MAX_BONES), "Model %s has %u bones, more than a pose can hold (%d)",
           model->name, model->boneCount(), ANIM_MAX_BONES);
  const size_t total = kRecordBytes + objectBlockBytes(model);
  uint8_t* mem = static_cast<uint8_t*>(std::malloc(total));
  if (!ASSERT(mem, "Out of memory creating a scene object")) return nullptr;
  SCENE_OBJECT* o = new (mem) SCENE_OBJECT();
  if (!model) {
    o->flags = OBJECT_LIVE;
  } else {
    const uint32_t b = model->boneCount();
    ++model->userCount;
    o->model = model;
    o->flags = kCreateFlags;
    if (model->shadow) o->flags |= OBJECT_SHADOW;
    if (model->usageMark == 1 || model->usageMark == 2) o->flags |= OBJECT_RECEIVES_SHADOWS;
    if (model->flags & MODEL_FLAG_UNLIT) o->flags |= OBJECT_UNLIT;
    objectLayoutBlocks(o, mem + kRecordBytes, total - kRecordBytes);
    o->glass = nullptr;
    if (modelGlassCount(model)) scenehooks::glassCreateObjectPanes(o);
    // This also clears the handler, so it has to run before the caller's handler is stored below.
    // It puts the shared fade level back to 1 for the model's other objects too.
    objectFadeReset(o);
    if (b > 1) o->skinOutput = pcresource_create_output_vb(o, model);
  }
  // One behind the current count, so the new object does not look as if it was already stamped in
  // this frame.
  o->frameStamp = gFrameCount - 1;
  insertIntoScene(scene, o);
  ++scene->objectCount;
  o->scene = scene;
  o->userData = 0;
  o->secondSkinOutput = nullptr;
  o->handler = handler;
  // The object is already linked and counted when the handler hears of it, so a refusal can take
  // the normal destroy path. The caller gets null, but the memory stays in the list until
  // objectReap has passed over it twice.
  if (handler && handler(o, OBJECT_EVENT_CREATE, 0) == 0) {
    objectDestroy(o);
    return nullptr;
  }
  scene->flags |= SCENE_OBJECTS_CHANGED;
  o->levelObject = nullptr;
  o->secondModel = nullptr;
  return o;
}

// Returns the next object so that a caller can destroy while walking the list. A second call does
// nothing: the dying flag is set before the handler runs, so a handler that destroys its own
// object again returns at once.
SCENE_OBJECT* objectDestroy(SCENE_OBJECT* o) {
  if (o->flags & (OBJECT_DYING | OBJECT_DEAD)) return o->next;
  o->flags |= OBJECT_DYING;
  if (o->scene) {
    o->scene->flags |= SCENE_OBJECTS_CHANGED;
    if (o->scene->cameras) cameraStopAnimationsOfObject(o->scene->cameras, o);
  }
  objectStopAllAnimations(o, 0);
  if (o->handler) o->handler(o, OBJECT_EVENT_DESTROY, 0);
  // No further event reaches the handler after the destroy event.
  o->handler = nullptr;
  return o->next;
}

// Releases what the object owns, unlinks it and returns its successor, which is read first because
// the record is gone by the end.
SCENE_OBJECT* objectFree(SCENE_OBJECT* o) {
  SCENE_OBJECT* next = o->next;
  // The player's object destroyed mid-level: nothing may follow it past its free (the camera's
  // room tracking, the visibility pass and the AI read it every frame).
  if (o == gPlayerSceneObject) gPlayerSceneObject = nullptr;
  while (o->animations) objectRemoveAnimInstance(o, o->animations->id);
  if (o->levelObject) {
    // The level object points back at its scene object; that link is cleared only if it still
    // names this one, so a replacement set meanwhile survives.
    SCENE_OBJECT** ref = scenehooks::levelObjectSceneObject(o->levelObject);
    if (ref && *ref == o) *ref = nullptr;
  }
  pcresource_free_output_vb(o->skinOutput);
  pcresource_free_output_vb(o->secondSkinOutput);
  o->skinOutput = o->secondSkinOutput = nullptr;
  // objectUnloadModel has already given back the use of the primary model, so the count must not
  // drop twice.
  if (!(o->flags & OBJECT_MODEL_UNLOADED)) {
    if (o->model && o->model->userCount) --o->model->userCount;
    if (o->secondModel && o->secondModel->userCount) --o->secondModel->userCount;
  }
  if (o->glass) scenehooks::glassFreeObjectPanes(o);
  std::free(o->textureModifiers);
  if (SCENE* s = o->scene) {
    if (o->prev) o->prev->next = o->next;
    else if (s->objects == o) s->objects = o->next;
    if (o->next) o->next->prev = o->prev;
    --s->objectCount;
  }
  // The record was built with placement new in malloc memory, so it is destroyed by hand; the
  // single free then releases the per-bone blocks with it.
  o->~SCENE_OBJECT();
  std::free(o);
  return next;
}

// Advances one object by one stage; callers must go on from the returned pointer, since the object
// may have been freed. A destroyed object thus stays readable for one whole stage between being
// marked dead and being freed.
SCENE_OBJECT* objectReap(SCENE_OBJECT* o) {
  if (o->flags & OBJECT_DEAD) return objectFree(o);
  if (o->flags & OBJECT_DYING) o->flags |= OBJECT_DEAD;
  o->flags &= ~OBJECT_NEW;
  // A move lasts two reaps: after objectSetPosition only OBJECT_MOVED is set, the first reap adds
  // OBJECT_MOVED_LAST, and the second clears both. Testing the later bit first keeps both steps
  // from happening in one call.
  if (o->flags & OBJECT_MOVED_LAST) o->flags &= ~(OBJECT_MOVED | OBJECT_MOVED_LAST);
  else if (o->flags & OBJECT_MOVED) o->flags |= OBJECT_MOVED_LAST;
  return o->next;
}

void objectSetPosition(SCENE_OBJECT* o, const xmathVector* p) {
  o->poseDirty[0] = o->poseDirty[1] = 1;
  // Moving again during the second stage restarts the two-reap sequence.
  o->flags &= ~OBJECT_MOVED_LAST;
  o->flags |= OBJECT_POSITION_SET | OBJECT_RELIGHT | OBJECT_MOVED;
  if (o->scene) o->scene->flags |= SCENE_OBJECTS_CHANGED;
  // Both copies get the new translation, so neither buffer index can bring back the old place; the
  // rotation part is left alone.
  for (xmathMatrix& m : o->placement) {
    m.m[12] = p->x;
    m.m[13] = p->y;
    m.m[14] = p->z;
  }
  if (o == gPlayerSceneObject) gPlayerPosition = *p;
  if (o->levelObject) scenehooks::levelObjectClearCollisionClearance(o->levelObject);
}

namespace {
// Which copy objectGetPosition reads: the finished one (gMatrixBuffer) or the building one.
bool readsBuildingCopy(uint32_t flags, int32_t previous, int32_t alternative) {
  // OBJECT_MOVED_LAST is tested before OBJECT_MOVED because both are set in the second stage,
  // where the caller's alternative decides.
  if (previous && alternative) return true;
  if (flags & OBJECT_MOVED_LAST) return alternative != 0;
  if (flags & OBJECT_MOVED) return true;
  return false;
}
}  // namespace

void objectGetPosition(const SCENE_OBJECT* o, xmathVector* out, int32_t previous, int32_t alternative) {
  // With the indices at 0 and 1, an object moved since the last reap reads placement[1] and an
  // unmoved one placement[0]. The mask keeps the index within the two copies.
  const uint32_t b = readsBuildingCopy(o->flags, previous, alternative) ? gPrevMatrixBuffer & 1 : gMatrixBuffer & 1;
  const xmathMatrix& m = o->placement[b];
  *out = {m.m[12], m.m[13], m.m[14]};
}

void objectGetBonePosition(const SCENE_OBJECT* o, xmathVector* out, uint32_t boneId, int32_t previous,
                           int32_t alternative) {
  // Starts from the object's position, which is also what the caller is left with when the bone is
  // not found.
  objectGetPosition(o, out, previous, alternative);
  const int32_t bone = o->model ? modelFindBoneIndex(o->model, boneId) : -1;
  if (!ASSERT(bone >= 0 && o->boneMatrices[0], "No bone of id %x on this object", unsigned(boneId))) return;
  const uint32_t f = gMatrixBuffer & 1;
  const xmathMatrix& bm = o->boneMatrices[f][bone];
  const xmathMatrix& pm = o->placement[f];
  // Adds the bone's offset from the placement, both taken from the same copy, to a position that
  // may come from the other. If that copy has the object at x 10 and the bone at 12, and the
  // chosen position is 15, the result is 17.
  out->x += bm.m[12] - pm.m[12];
  out->y += bm.m[13] - pm.m[13];
  out->z += bm.m[14] - pm.m[14];
}

// A null position or null angles mean zero, not "keep the current value". Both copies are replaced
// whole, then objectSetPosition sets the flags and the player's position.
void objectSetPlacement(SCENE_OBJECT* o, const xmathVector* position, const xmathVector* angles) {
  const xmathVector zero{0, 0, 0};
  const xmathVector* p = position ? position : &zero;
  xmathMatrix m;
  xmathEulerToMatrix(&m, angles ? angles : &zero, p);
  o->placement[0] = o->placement[1] = m;
  objectSetPosition(o, p);
}

void objectSetModel2(SCENE_OBJECT* o, MODEL* m) {
  ASSERT(o->model, "Can't have model2 on an object without a primary model!");
  ASSERT(o->model->bodyBoneCount() == m->bodyBoneCount(), "Different number of bones on model2, to model! %s -> %s",
         o->model->name, m->name);
  o->secondModel = m;
  ++m->userCount;
  if (m->boneCount() > 1) o->secondSkinOutput = pcresource_create_output_vb(o, m);
}

// The model pointer stays set; OBJECT_MODEL_UNLOADED tells objectFree that the use is already
// given back, and objectReloadModel takes it again.
void objectUnloadModel(SCENE_OBJECT* o) {
  if (o->levelObject) scenehooks::collisionFreeLevelObject(o->levelObject);
  if (o->model && o->model->userCount) --o->model->userCount;
  if (o->flags & OBJECT_ENVIRONMENT) {
    lightDestroyRoomLights(o->room);
    shadowDestroyRoomShadows(o->room);
  }
  o->flags |= OBJECT_MODEL_UNLOADED;
}

void objectReloadModel(SCENE_OBJECT* o, intptr_t distance) {
  ASSERT(o->flags & OBJECT_MODEL_UNLOADED, "Object does not have unloaded model!");
  // The model's data came back at another address: the key cursors follow it. The model's own
  // record is native and stays where it is.
  for (ANIM_INSTANCE* i = o->animations; i; i = i->next) {
    // Only instances of kind 0 that have cursors hold pointers into the animation data.
    if (i->kind != 0 || !i->cursors) continue;
    for (uint32_t t = 0; t < animTrackCount(i->animation); ++t)
      if (i->cursors[t].track) {
        // Cursors are shifted, not looked up again, so the data must come back with the same
        // layout. Null keys stay null, as a shifted null would pass for a real pointer.
        i->cursors[t].track += distance;
        if (i->cursors[t].keys) i->cursors[t].keys += distance;
      }
  }
  // So do the definitions of its glass panes.
  scenehooks::glassReloadModel(o, distance);
  if (o->model) ++o->model->userCount;
  o->flags &= ~OBJECT_MODEL_UNLOADED;
}

void objectCreateTextureMods(SCENE_OBJECT* o, uint32_t count) {
  ASSERT(o->textureModifierCount == 0 && !o->textureModifiers, "Object already has texture MODs!");
  // The count is kept in 8 bits, so it must not exceed 255.
  o->textureModifierCount = uint8_t(count);
  // Every record starts cleared, the u16 at its start and the u32 at its byte 4 among them.
  o->textureModifiers = std::calloc(count ? count : 1, kTextureModBytes);
}

float modelFadeLevel(const MODEL* m) { return m->fadeLevel; }

// Shows the model fully at once: level 1, with the fading-in flag left set but no handler to step
// it.
void objectFadeReset(SCENE_OBJECT* o) {
  MODEL* m = o->model;
  if (m) {
    m->flags = (m->flags | MODEL_FLAG_FADING_IN) & ~(MODEL_FLAG_FADING_OUT | MODEL_FLAG_FADE_HOLD);
    m->fadeLevel = 1;
  }
  o->handler = nullptr;
}

namespace {
void startFade(SCENE_OBJECT* o, uint32_t set, uint32_t clear) {
  // A fade occupies the object's only handler slot, so an object with a handler of its own cannot
  // fade. Restarting or reversing a running fade is allowed and goes on from the current level.
  ASSERT(!o->handler || o->handler == objectFadeHandler, "Handler already used");
  if (MODEL* m = o->model) m->flags = (m->flags | set) & ~clear;
  o->handler = objectFadeHandler;
}
}  // namespace

void objectFadeIn(SCENE_OBJECT* o) {
  startFade(o, MODEL_FLAG_FADING_IN, MODEL_FLAG_FADING_OUT | MODEL_FLAG_FADE_HOLD);
}

void objectFadeOut(SCENE_OBJECT* o) {
  startFade(o, MODEL_FLAG_FADING_OUT, MODEL_FLAG_FADING_IN | MODEL_FLAG_FADE_HOLD);
}

void objectHide(SCENE_OBJECT* o) {
  if (MODEL* m = o->model) {
    m->flags = (m->flags | MODEL_FLAG_FADING_OUT) & ~(MODEL_FLAG_FADING_IN | MODEL_FLAG_FADE_HOLD);
    m->fadeLevel = 0;
  }
  o->handler = nullptr;
}

// Steps the fade on frame events, whose argument points to the elapsed time as a float. Other
// events are answered with 1 and change nothing.
int32_t objectFadeHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event != OBJECT_EVENT_FRAME || !o->model || !argument) return 1;
  const float dt = *reinterpret_cast<const float*>(argument);
  MODEL* m = o->model;
  if (m->flags & MODEL_FLAG_FADING_IN) {
    // The level moves by twice the elapsed time, so a full fade takes 0.5 of its unit. From 0.95 a
    // step of 0.1 gives 1.15, which is cut to 1.
    m->fadeLevel += 2 * dt;
    if (m->fadeLevel > 1) m->fadeLevel = 1;
  } else if (m->flags & MODEL_FLAG_FADING_OUT) {
    m->fadeLevel -= 2 * dt;
    if (m->fadeLevel < 0) m->fadeLevel = 0;
  }
  // The exact comparison works because the clamps above store exactly 1 or 0. Reaching either end
  // frees the handler slot.
  if (m->fadeLevel == 1 || m->fadeLevel == 0) o->handler = nullptr;
  return 1;
}

// Prints four consecutive floats a line, so the translation, elements 12 to 14, is on the last
// one.
void objectPrintMatrix(const xmathMatrix* m) {
  plat_debug_printf("\nMatrix--- \n");
  for (int r = 0; r < 4; ++r)
    plat_debug_printf("%3.3f %3.3f, %3.3f %3.3f\n", double(m->m[4 * r]), double(m->m[4 * r + 1]),
                      double(m->m[4 * r + 2]), double(m->m[4 * r + 3]));
}

// The rooms of our data carry no animation of their own for a handler to drive (a room's render
// object is posed once where it stands), so the scripts' four settings change nothing.
void objectSetRoomAnimHandler(SCENE_OBJECT*, int32_t, int32_t) {}
