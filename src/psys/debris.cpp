// Debris: the debris table, exploding objects, flying pieces, falling objects and the
// delayed-destroy table.
#include "psys/debris.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "ai/height.h"
#include "bosses/miscboss.h"
#include "collision/roomneeds.h"
#include "level/RUNPARSE.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/effectsneeds.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "render/world.h"
#include "sound/sndemit.h"

// Makes and moves the solid pieces that explosions, ceilings and falling objects leave, and
// destroys level objects after a delay. effectsExplodeObject queues its object for destruction,
// sets off the blast and spawns pieces from the models in the debris table, which must be loaded
// first. A piece is a scene object whose userData is a slot number in a fixed pool, and
// effectsFlyingPieceHandler moves it frame by frame until it rests, runs out of life or vanishes.
// Counts of the pieces nearby thin out new ones. The delayed-destroy table is separate and runs
// down in effectsUpdateDelayedDestroy.
EFFECTS_DEBRIS_ENTRY gEffectsDebrisTable[DEBRIS_MATERIALS];
DELAYED_DESTROY gEffectsDelayedDestroy[DELAYED_DESTROYS];
// Counts the pieces made from debris models, not falling objects; vanishes takes its remainder to
// choose which pieces go away.
uint32_t gEffectsPiecesMade = 0;
SNDSCRIPT_INSTRUCTION* gCrateBlowupSFX = nullptr;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kPieceBlocks = 128;
// The used mark is what reserves a slot; it is cleared when the object is destroyed or the piece
// comes to rest.
struct PieceSlot {
  bool used = false;
  EFFECTS_PIECE piece;
};
PieceSlot gPieces[kPieceBlocks];

// Answers the slot index plus one, so that 0 in userData can mean no piece. The slot is reset
// first, so nothing is carried over from its last user. With all 128 taken it answers 0, and the
// callers have to give up on the piece.
uint32_t takePiece() {
  for (int32_t i = 0; i < kPieceBlocks; ++i)
    if (!gPieces[i].used) {
      gPieces[i] = PieceSlot{};
      gPieces[i].used = true;
      return uint32_t(i + 1);
    }
  return 0;
}

// Brings an angle into the range above -pi up to and including pi by whole turns.
float wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}
// Moves by at most step and lands exactly on the target when close enough, so a settling piece
// does not swing around it. It goes straight along the number line and does not look for a shorter
// way round the circle.
float toward(float a, float target, float step) {
  const float d = target - a;
  return std::fabs(d) <= step ? target : a + (d > 0 ? step : -step);
}

// The centre is in model space; without a model it is the origin.
xmathVector modelCentre(const SCENE_OBJECT* o) { return o && o->model ? modelSphereCentre(o->model) : xmathVector{0, 0, 0}; }

// The piece's matrix from its angles, placed so the model's centre is at its position.
void placePiece(SCENE_OBJECT* o, const EFFECTS_PIECE& p, bool both) {
  xmathMatrix m;
  xmathEulerToRotationMatrix(&m, p.angles.x, p.angles.y, p.angles.z);
  const xmathVector c = modelCentre(o);
  xmathVector turned;
  // The model turns about its own origin, so the turned centre is subtracted to keep the centre on
  // the piece's position. With the centre at (0, 1, 0) and no rotation, the origin lands 1 below
  // the position.
  xmathTransformDirection(&m, &c, &turned);
  m.m[12] = p.position.x - turned.x, m.m[13] = p.position.y - turned.y, m.m[14] = p.position.z - turned.z;
  m.m[15] = 1.0f;
  o->placement[gPrevMatrixBuffer & 1] = m;
  // Used at creation and at final rest, when both buffers have to agree; the frame update writes
  // just the one.
  if (both) o->placement[gMatrixBuffer & 1] = m;
}

MODEL* loadDebrisModel(const char* name) {
  // A model already in memory is taken even while a level group is streaming, since it needs no
  // reading.
  if (MODEL* m = modelFind(name, 0, false, 2)) return m;
  // A level group still streaming in holds the reader: the model stays out for this level.
  if (gAllReady.load(std::memory_order_acquire) == 0) return nullptr;
  char path[64];
  std::snprintf(path, sizeof path, "data\\%s", name);
  // Asking for the size first means a bundle that is absent is not loaded at all.
  return allBundleSize(path) ? allLoad(path, 0, 2) : nullptr;
}

SCENE* gameScene() { return scenehooks::gameScene(); }

}  // namespace

// Share of speed kept at a bounce: a piece of material 5 that lands at 10 leaves at 2, while
// materials 8 and 9 stop dead.
float effectsDebrisBounce(int32_t material) {
  if (material == 5) return 0.2f;
  if (material == 8 || material == 9) return 0.0f;
  return 0.5f;
}

void effectsClearDebrisTable() {
  // Forgets the model pointers and counts without freeing the models.
  for (EFFECTS_DEBRIS_ENTRY& e : gEffectsDebrisTable) e = EFFECTS_DEBRIS_ENTRY{};
}

// Appends one model to the material's list. A model named several times takes several entries and
// so is picked more often.
void effectsLoadDebrisModel(const char* name, int32_t material) {
  if (!name || material < 0 || material >= DEBRIS_MATERIALS) return;
  MODEL* m = loadDebrisModel(name);
  if (!m) return;
  EFFECTS_DEBRIS_ENTRY& e = gEffectsDebrisTable[material];
  // A full list refuses the model instead of writing past the array.
  if (!ASSERT(e.count < DEBRIS_MODELS, "Too many debris models loaded")) return;
  m->flags |= MODEL_FLAG_EFFECT;
  e.models[e.count++] = m;
}

// Gives models to materials 0, 2, 5 and 9; explodePieces makes no pieces for a material whose list
// is empty. The repeated board takes three of the six entries of material 2, so it comes up about
// half the time there.
const DEBRIS_MODEL_FILE kDebrisModelFiles[DEBRIS_MODEL_FILES] = {
    {"particle_wood_01.mdl", 0},     {"particle_wood_02.mdl", 0},     {"particle_wood_03.mdl", 0},
    {"particle_wood_04.mdl", 0},     {"particle_wood_05.mdl", 0},     {"particle_wood_06.mdl", 0},
    {"particle_wood_07.mdl", 0},     {"particle_wood_08.mdl", 0},     {"particle_wood_09.mdl", 0},
    {"particle_wood_10.mdl", 0},     {"particle_wood_11.mdl", 0},     {"particle_wood_12.mdl", 0},
    {"debristech_frame_01.mdl", 2},  {"debristech_pcb_01.mdl", 2},    {"debristech_pcb_01.mdl", 2},
    {"debristech_pcb_01.mdl", 2},    {"debristech_plate_01.mdl", 2},  {"debristech_plate_02.mdl", 2},
    {"particle_masonry_01.mdl", 5},  {"particle_masonry_03.mdl", 5},  {"particle_masonry_04.mdl", 5},
    {"particle_masonry_05.mdl", 5},  {"particle_masonry_07.mdl", 5},  {"particle_masonry_08.mdl", 5},
    {"particle_masonry_10.mdl", 5},  {"particle_masonry_11.mdl", 5},  {"particle_masonry_13.mdl", 5},
    {"particle_metal_01.mdl", 9},    {"particle_metal_02.mdl", 9},    {"particle_metal_03.mdl", 9},
    {"particle_metal_04.mdl", 9},    {"particle_metal_05.mdl", 9},    {"particle_metal_06.mdl", 9}};

void effectsLoadDebrisModels() {
  // A bundle the data lacks is not asked for again at the next level's start.
  static bool missing[DEBRIS_MODEL_FILES] = {};
  for (int32_t i = 0; i < DEBRIS_MODEL_FILES; ++i) {
    if (missing[i]) continue;
    char path[64];
    std::snprintf(path, sizeof path, "data\\%s", kDebrisModelFiles[i].file);
    // A file is marked missing only if it is neither in memory nor in the data, so one held back
    // by streaming is tried again on the next call.
    if (!modelFind(kDebrisModelFiles[i].file, 0, false, 2) && !allBundleSize(path)) {
      missing[i] = true;
      continue;
    }
    effectsLoadDebrisModel(kDebrisModelFiles[i].file, kDebrisModelFiles[i].material);
  }
}

// Checks the handler before reading userData, because in other objects that field can mean
// something else. The range and the used mark then guard against a number whose slot has been
// released.
EFFECTS_PIECE* effectsPieceOf(const SCENE_OBJECT* o) {
  if (!o || o->handler != effectsFlyingPieceHandler) return nullptr;
  const uint32_t i = o->userData;
  return i >= 1 && i <= uint32_t(kPieceBlocks) && gPieces[i - 1].used ? &gPieces[i - 1].piece : nullptr;
}

// On a frame event, 1 keeps the object and 0 gives it up. The steps run in order: the wait, the
// end of life, the turning, the move, the floor contact, gravity and then the new placement.
int32_t effectsFlyingPieceHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  if (event == OBJECT_EVENT_CREATE) {
    // When the pool is full this stores 0, and the maker finds out by calling effectsPieceOf after
    // creation.
    o->userData = takePiece();
    // Hidden until its delay has run out, which also keeps a waiting piece out of
    // effectsCountFlyingPieces.
    o->flags &= ~OBJECT_FORCED_VISIBLE;
    return 1;
  }
  if (event == OBJECT_EVENT_DESTROY) {
    // The lookup makes sure the number is valid and still in use before it serves as an index.
    if (effectsPieceOf(o)) gPieces[o->userData - 1].used = false;
    o->userData = 0;
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  EFFECTS_PIECE* p = effectsPieceOf(o);
  if (!p) return 0;
  // The time step comes through the argument when there is one, otherwise from the global frame
  // time.
  const float dt = argument ? *reinterpret_cast<const float*>(argument) : gFrameTime;
  // Takes over the room's visibility, which the vanishing test below relies on.
  if (ROOM* r = roomGet(o->room); r && r->sceneObject) o->seenByCameras = r->sceneObject->seenByCameras;
  // A delay of exactly 0 still waits one frame; makers that want no wait set -1.
  if (p->delay >= 0.0f) {
    p->delay -= dt;
    return 1;
  }
  o->flags |= OBJECT_FORCED_VISIBLE;
  if (p->life <= 0.0f) {
    // A piece that is not to vanish simply stops where it is when its life is over and keeps its
    // pool slot.
    if (!(p->flags & 1)) return 1;
    // A vanishing piece goes once nobody near looks at it.
    bool watched = false;
    if (gCurrentCamera && o->seenByCameras) {
      const xmathMatrix& c = gCurrentCamera->placement[gMatrixBuffer & 1];
      const xmathVector d{p->position.x - c.m[12], p->position.y - c.m[13], p->position.z - c.m[14]};
      // Watched means seen and less than 10 units from the current camera, compared as squares.
      watched = xmathVectorLengthSquared(&d) < 100.0f;
    }
    return watched ? 1 : 0;
  }
  p->life -= dt;
  // The centre's height in model space serves as the resting height above the floor, whatever the
  // piece's rotation is.
  const float centreHeight = modelCentre(o).y;
  if (!p->settled) {
    p->angles = {wrap(p->angles.x + p->spin.x * dt), wrap(p->angles.y + p->spin.y * dt), wrap(p->angles.z + p->spin.z * dt)};
  } else {
    // A settled piece turns flat at one full turn a second at most, while it may keep spinning
    // about the one axis left free.
    const float step = 2 * kPi * dt;
    bool still;
    // Flag 2 picks the other resting pose: rolled a quarter turn about z and spinning about x,
    // instead of level and spinning about y.
    if (!(p->flags & 2)) {
      p->angles.x = toward(p->angles.x, 0, step), p->angles.z = toward(p->angles.z, 0, step);
      p->angles.y = wrap(p->angles.y + p->spin.y * dt);
      still = std::fabs(p->angles.x) < 0.001f && std::fabs(p->angles.z) < 0.001f;
    } else {
      p->angles.y = toward(p->angles.y, 0, step), p->angles.z = toward(p->angles.z, kPi / 2, step);
      p->angles.x = wrap(p->angles.x + p->spin.x * dt);
      still = std::fabs(p->angles.y) < 0.001f && std::fabs(p->angles.z - kPi / 2) < 0.001f;
    }
    // Vanishing pieces are kept out of this because they need the handler to remove themselves
    // later. The height test stops a piece from freezing in the middle of a hop.
    if (still && !(p->flags & 1) && std::fabs(p->position.y - p->floor - centreHeight) < 0.01f) {
      // At rest for good: a still object without handler.
      placePiece(o, *p, true);
      gPieces[o->userData - 1].used = false;
      // Slot, number and handler are given up together; the object stays in the scene, and its
      // slot can serve a new piece.
      o->userData = 0;
      o->handler = nullptr;
      return 1;
    }
  }
  p->position = {p->position.x + p->velocity.x * dt, p->position.y + p->velocity.y * dt,
                 p->position.z + p->velocity.z * dt};
  // The test for downward speed keeps a piece already on its way up from being turned back again.
  if (p->position.y - centreHeight < p->floor && p->velocity.y < 0.0f) {
    p->position.y = p->floor + centreHeight;
    p->velocity.y = -p->bounce * p->velocity.y;
    // The spin axes change places at each contact, so the tumbling changes its look; the right
    // side is read in full before it is stored.
    p->spin = {p->bounce * p->spin.y, p->bounce * p->spin.z, p->bounce * p->spin.x};
    p->velocity.x *= p->bounce, p->velocity.z *= p->bounce;
    // With a bounce of 0.5, landing at 10 leaves at 5, landing at 5 leaves at 2.5, and landing at
    // 2.5 leaves at 1.25, which is below 2 and settles it. The mark is not taken back.
    if (p->velocity.y < 2.0f) p->settled = 1;
  }
  // Gravity comes after the move, so it takes effect on the position in the next frame.
  p->velocity.y -= 9.81f * dt;
  placePiece(o, *p, false);
  return 1;
}

// Walks the scene's objects and counts shown pieces within 10 units of the point. Pieces at rest
// for good have lost their handler and pieces still waiting are hidden, so neither kind thins out
// new debris.
int32_t effectsCountFlyingPieces(const xmathVector* point) {
  SCENE* scene = gameScene();
  if (!scene || !point) return 0;
  int32_t n = 0;
  for (SCENE_OBJECT* o = scene->objects; o; o = o->next) {
    if (!(o->flags & OBJECT_FORCED_VISIBLE) || (o->flags & (OBJECT_DYING | OBJECT_DEAD))) continue;
    if (o->handler != effectsFlyingPieceHandler && !effectsPieceOf(o)) continue;
    const xmathMatrix& m = o->placement[gMatrixBuffer & 1];
    const xmathVector d{m.m[12] - point->x, m.m[13] - point->y, m.m[14] - point->z};
    n += xmathVectorLengthSquared(&d) < 100.0f;
  }
  return n;
}

// Turns an existing scene object into a flying piece that carries on with the motion it had in the
// last frame. It does not get the vanishing flag, so it comes to rest or stops when its life ends.
void effectsStartFallingObject(SCENE_OBJECT* o, int32_t material, NAVI_TRIANGLE* floor, int32_t otherAxis) {
  if (!o) return;
  // The handler has to be set before the create event and the lookup, since effectsPieceOf refuses
  // objects with another handler.
  o->handler = effectsFlyingPieceHandler;
  effectsFlyingPieceHandler(o, OBJECT_EVENT_CREATE, 0);
  EFFECTS_PIECE* p = effectsPieceOf(o);
  if (!p) {
    // No slot was free: the object is left in place without a handler.
    o->handler = nullptr;
    return;
  }
  o->flags &= ~0x200000u;
  const xmathMatrix& now = o->placement[gMatrixBuffer & 1];
  const xmathMatrix& then = o->placement[gPrevMatrixBuffer & 1];
  const xmathVector c = modelCentre(o);
  xmathVector pos, prev;
  xmathTransformPoint(&now, &c, &pos);
  xmathTransformPoint(&then, &c, &prev);
  xmathQuaternion q;
  xmathVector t;
  xmathMatrixToQuaternion(&now, &q, &t);
  xmathQuaternionToEuler(&q, &p->angles);
  xmathVector before;
  xmathMatrixToQuaternion(&then, &q, &t);
  xmathQuaternionToEuler(&q, &before);
  p->position = pos;
  // A frozen frame has no motion to take: the object starts still.
  if (gFrameTime > 0.0f) {
    // Speed is the centre's change between the two placements over the frame time, then limited to
    // 20: moving 0.5 in 1/60 s would be 30 and is scaled down to 20 in the same direction.
    p->velocity = {(pos.x - prev.x) / gFrameTime, (pos.y - prev.y) / gFrameTime, (pos.z - prev.z) / gFrameTime};
    if (const float l = xmathVectorLength(&p->velocity); l > 20.0f)
      p->velocity = {p->velocity.x * 20.0f / l, p->velocity.y * 20.0f / l, p->velocity.z * 20.0f / l};
    // The differences are wrapped because an angle may cross the end of its range: from 3.1 to
    // -3.1 is a turn of about 0.08, not -6.2.
    p->spin = {wrap(p->angles.x - before.x) / gFrameTime, wrap(p->angles.y - before.y) / gFrameTime,
               wrap(p->angles.z - before.z) / gFrameTime};
    if (const float l = xmathVectorLength(&p->spin); l > 10.0f)
      p->spin = {p->spin.x * 10.0f / l, p->spin.y * 10.0f / l, p->spin.z * 10.0f / l};
  }
  p->delay = -1.0f;  // no wait: it moves from this frame on
  p->life = 8.0f;
  // Without a level object the floor is the object's own height, so it stays about where it is
  // instead of falling out of the world.
  p->floor = pos.y - c.y;
  if (o->levelObject) p->floor = o->levelObject->floorHeight;
  p->material = int16_t(material);
  p->bounce = effectsDebrisBounce(material);
  p->floorTriangle = floor;
  p->flags = otherAxis ? 2 : 0;
}

namespace {
// Pieces that vanish after their life: a share of them by the count made so far, and every one in
// the boss battles of the seventh mission.
bool vanishes(uint32_t madeSoFar, uint32_t every) {
  // The first three of each run of pieces vanish: with a run of 6, counts 6 to 8 go and 9 to 11
  // stay, which is half; with 5 it is three in five.
  return (madeSoFar % every) < 3 || ((gMission & 0xFFFF) == 7 && miscbossIsBossStartPoint());
}
// The exploded object's material, shatter and debris pieces (everything after its blast).
void explodePieces(LEVEL_OBJECT* object, SCENE_OBJECT* so, MODEL* model, int32_t room, const xmathVector& centre,
                   const xmathVector& at, int32_t explosion, int32_t debris, float size) {
  // State bit 0x1000 makes an object count as class 1, whatever its own class is.
  const int32_t cls = (object->stateFlags & 0x1000) ? 1 : object->objClass;
  int32_t material = levelObjectDebrisMaterial(object);
  // Objects of material 2 whose model name starts with "barr", in either case, change to material
  // 9: other models, no bounce and no shatter effect. A shorter name fails at its terminator, so
  // nothing past it is read.
  if (material == 2 && model->name && std::tolower(model->name[0]) == 'b' && std::tolower(model->name[1]) == 'a' &&
      std::tolower(model->name[2]) == 'r' && std::tolower(model->name[3]) == 'r')
    material = 9;
  const float sound[3] = {at.x, at.y, at.z};
  auto play = [&](SNDSCRIPT_INSTRUCTION* s) {
    if (s) sndemit_play_position_soundscript(sound, s, 0.0f, 3, __FILE__, __LINE__);
  };
  if (cls == 1) {
    // The shatter effect belongs to objects that break without an explosion.
    if (debris && !explosion) {
      const char* shatter = material == 0 ? "woodshatter" : material == 2 ? "metalshatter" : nullptr;
      if (shatter) {
        const uint32_t h = create_particle_system(shatter, &at, nullptr, nullptr, -1, 1.0f, gameScene(), room, 0);
        float params[PSYS_PARAMS];
        // The parameters are read, one is changed and the set is written back, so the others keep
        // their values.
        if (get_particle_system_params(h, params)) {
          params[PSYS_PARAM_SCALE] = size;
          set_particle_system_params(h, params);
        }
      }
      play(material == 0 ? gCrateBlowupSFX : gExplosionSFX);
    }
    if (material < 0) return;
  } else if (cls == 2) {
    material = 2;
    play(gExplosionSFX);
  } else {
    play(gExplosionSFX);
    return;
  }
  // An empty list has to be turned away here, because its count is the divisor of the random
  // choice below.
  if (!debris || material < 0 || material >= DEBRIS_MATERIALS || !gEffectsDebrisTable[material].count) return;
  const int32_t near = effectsCountFlyingPieces(&centre);
  // Up to 20 pieces nearby give 8 new ones, 21 to 30 give 4 and more give none, which holds down
  // the crowd after a chain of explosions.
  const int32_t pieces = near <= 20 ? 8 : near <= 30 ? 4 : 0;
  SCENE* scene = so->scene;
  const EFFECTS_DEBRIS_ENTRY& entry = gEffectsDebrisTable[material];
  const float reach = model->boundingRadius;
  const xmathMatrix& placed = so->placement[gMatrixBuffer & 1];
  for (int32_t i = 0; i < pieces; ++i) {
    MODEL* m = entry.models[useful_rand() % entry.count];
    SCENE_OBJECT* o = objectCreate(scene, m, effectsFlyingPieceHandler);
    if (!o) return;
    EFFECTS_PIECE* p = effectsPieceOf(o);
    if (!p) {
      // The pool is full, so the object just made is removed again and the rest are not tried.
      objectDestroy(o);
      return;
    }
    o->room = int16_t(room);
    p->material = int16_t(material);
    ++gEffectsPiecesMade;
    p->flags = vanishes(gEffectsPiecesMade, 6) ? 1 : 0;
    // Angles run from -pi to just under pi in a thousand steps.
    p->angles = {float(effectsRandom() % 1000) * 0.006283186f - kPi, float(effectsRandom() % 1000) * 0.006283186f - kPi,
                 float(effectsRandom() % 1000) * 0.006283186f - kPi};
    p->spin = {float(effectsRandom() % 1000) * 0.001f * 4 * kPi - 2 * kPi,
               float(effectsRandom() % 1000) * 0.001f * 4 * kPi - 2 * kPi,
               float(effectsRandom() % 1000) * 0.001f * 4 * kPi - 2 * kPi};
    xmathVector d{float(effectsRandom() % 1000) * 0.002f - 1, float(effectsRandom() % 1000) * 0.002f - 1,
                  float(effectsRandom() % 1000) * 0.002f - 1};
    if (scene && scene->cameras) {
      const xmathMatrix& c = scene->cameras->placement[gMatrixBuffer & 1];
      const xmathVector toCamera{c.m[12] - centre.x, c.m[13] - centre.y, c.m[14] - centre.z};
      // Turns the direction round when it points away from the scene's first camera, so the pieces
      // fly to the viewer's side.
      if (xmathDotProduct(&d, &toCamera) < 0.0f) d = {-d.x, -d.y, -d.z};
    }
    const xmathVector offset{0.6f * d.x * reach, 0.6f * d.y * reach, 0.6f * d.z * reach};
    xmathVector turned;
    xmathTransformDirection(&placed, &offset, &turned);
    // The start height is raised to the object's floor where needed, so a piece does not begin
    // below it.
    p->position = {centre.x + turned.x, std::fmax(centre.y + turned.y, object->floorHeight), centre.z + turned.z};
    xmathVector n;
    // All three random values can come out as zero; the piece then flies straight up.
    if (xmathNormalizeVector(&d, &n) == 0.0f) n = {0, 1, 0};
    const float speed = 4.0f + 2.0f * float(effectsRandom() % 1000) * 0.001f;
    p->velocity = {n.x * speed, n.y * speed, n.z * speed};
    p->delay = -1.0f;
    p->life = 8.0f;
    p->floor = placed.m[13];
    p->bounce = effectsDebrisBounce(material);
    // Fills both buffers because a new object has no earlier placement to show.
    placePiece(o, *p, true);
  }
}

// Two to five points about the exploded object whose ceiling lies above it drop a piece of masonry
// each, half the time, while the first camera does not look steeply up.
void dropCeilingDebrisAbout(SCENE_OBJECT* so, int32_t room) {
  if (useful_rand() % 100 >= 50) return;
  SCENE* scene = so->scene;
  // Skips the debris when the y component of the camera's z axis is 0.7 or more, about 44 degrees
  // up.
  if (scene && scene->cameras && scene->cameras->placement[gMatrixBuffer & 1].m[9] >= 0.7f) return;
  if (room == gMarkedRoom && !gMarkedRoomFlag) return;
  const xmathMatrix& placed = so->placement[gMatrixBuffer & 1];
  const int32_t points = int32_t(useful_rand() & 3) + 2;
  for (int32_t i = 0; i < points; ++i) {
    const xmathVector p{placed.m[12] + float(useful_rand() % 1000) * 0.004f - 2.0f, placed.m[13],
                        placed.m[14] + float(useful_rand() % 1000) * 0.004f - 2.0f};
    const float ceiling = heightGetCeilingHeight(&p, room);
    // A ceiling equal to the asked height is taken as no ceiling above that point.
    if (ceiling == p.y) continue;
    const xmathVector at{p.x, ceiling, p.z};
    effectsDropCeilingDebris(scene, &at, room, 1);
  }
}

// Masonry pieces from a point: a random masonry model each, turned at random, leaving along a
// horizontal direction; a piece is made only over a floor of the navigation mesh. Answers the
// pieces made.
int32_t masonryPieces(SCENE* scene, const xmathVector* point, int32_t room, int32_t count, bool thrown,
                      float floorHeight) {
  const EFFECTS_DEBRIS_ENTRY& entry = gEffectsDebrisTable[5];
  // An empty list must stop here, since the random choice divides by its count.
  if (!scene || !point || !entry.count) return 0;
  int32_t made = 0;
  for (int32_t i = 0; i < count; ++i) {
    xmathVector d{float(effectsRandom() % 1000) * 0.0006f - 0.3f, 0, float(effectsRandom() % 1000) * 0.0006f - 0.3f};
    xmathVector n;
    // Normalising removes the random length, so pieces start one unit from the point and just the
    // direction varies.
    if (xmathNormalizeVector(&d, &n) == 0.0f) n = {1, 0, 0};
    const xmathVector position{point->x + n.x, point->y + n.y, point->z + n.z};
    // A start without a navigation triangle uses up its turn, so fewer pieces than count may be
    // made.
    if (!naviFindTriangleAtPoint(room, &position, 50.0f, -0.5f)) continue;
    MODEL* m = entry.models[useful_rand() % entry.count];
    SCENE_OBJECT* o = objectCreate(scene, m, effectsFlyingPieceHandler);
    if (!o) break;
    EFFECTS_PIECE* p = effectsPieceOf(o);
    if (!p) {
      objectDestroy(o);
      break;
    }
    o->room = int16_t(room);
    p->material = 5;
    ++gEffectsPiecesMade;
    p->flags = vanishes(gEffectsPiecesMade, 5) ? 1 : 0;
    p->angles = {float(effectsRandom() % 1000) * 0.006283186f - kPi, float(effectsRandom() % 1000) * 0.006283186f - kPi,
                 float(effectsRandom() % 1000) * 0.006283186f - kPi};
    p->spin = {0, 0, 0};
    p->position = position;
    if (thrown) {
      // Thrown pieces leave mainly towards negative z, at 3 to 16, with up to 4 to either side and
      // up or down.
      p->velocity = {float(effectsRandom() % 1000) * 0.008f - 4.0f, float(effectsRandom() % 1000) * 0.008f - 4.0f,
                     -3.0f - float(effectsRandom() % 1000) * 0.013f};
      p->delay = float(effectsRandom() % 1000) * 0.0001f;
      p->floor = floorHeight;
    } else {
      const float speed = 2.0f + float(effectsRandom() % 1000) * 0.001f;
      p->velocity = {n.x * speed, 0, n.z * speed};
      // Spreads the start of the fall over up to 1.5 s, so the pieces do not drop as one lump.
      p->delay = float(effectsRandom() % 1000) * 0.0015f;
      // The landing height is a fixed 5 units below the start, not the height of the triangle
      // found.
      p->floor = position.y - 5.0f;
    }
    p->life = 8.0f;
    p->bounce = effectsDebrisBounce(5);
    placePiece(o, *p, true);
    ++made;
  }
  return made;
}
// Only the room model's flag 0x1000 refuses masonry; a room without a scene object or model
// accepts it.
bool roomTakesMasonry(int32_t room) {
  ROOM* r = roomGet(room);
  return !(r && r->sceneObject && r->sceneObject->model && (r->sceneObject->model->flags & 0x1000));
}
}  // namespace

void effectsExplodeObject(LEVEL_OBJECT* object, LEVEL_OBJECT* source, int32_t explosion, int32_t debris, float size,
                          float radius, float damage) {
  SCENE_OBJECT* so = object ? object->sceneObject : nullptr;
  // An object without a model has nothing to blow apart: refused in the log, the game goes on.
  if (!so || !so->model) {
    plat_debug_printf("No model for explosion give object\n");
    return;
  }
  MODEL* model = so->model;
  // A size of 0 asks for one taken from the model: a bounding radius of 2 gives 3.4.
  if (size == 0.0f) size = model->boundingRadius * 1.7f;
  const xmathVector local = modelSphereCentre(model);
  xmathVector centre;
  xmathTransformPoint(&so->placement[gMatrixBuffer & 1], &local, &centre);
  xmathVector at = centre;
  // Pulls the effect's point towards the camera by 0.4 of the size, so the blast is not hidden
  // inside the object; at size 5 that is 2 units. The pieces still start about the true centre.
  if (gCurrentCamera) {
    const xmathMatrix& c = gCurrentCamera->placement[gMatrixBuffer & 1];
    const xmathVector toObject{centre.x - c.m[12], centre.y - c.m[13], centre.z - c.m[14]};
    xmathVector n;
    if (xmathNormalizeVector(&toObject, &n) > 0.0f)
      at = {centre.x - n.x * size * 0.4f, centre.y - n.y * size * 0.4f, centre.z - n.z * size * 0.4f};
  }
  const int32_t room = so->room;
  // Queued rather than destroyed at once, because the steps below still read the object, its model
  // and its placement.
  effectsDestroyLevelObjectLater(object, 0.001f);
  if (explosion) effectsExplosion(&at, size, 0);
  // Damage is dealt with or without a visible explosion; the flag is passed on.
  effectsBlast(&at, room, size, radius, source, damage, explosion);
  explodePieces(object, so, model, room, centre, at, explosion, debris, size);
  if (explosion) dropCeilingDebrisAbout(so, room);
}

// The sound plays whatever the number of pieces, while the dust needs at least one piece made.
void effectsDropCeilingDebris(SCENE* scene, const xmathVector* point, int32_t room, int32_t count) {
  if (!point || !roomTakesMasonry(room)) return;
  const float at[3] = {point->x, point->y, point->z};
  if (gCrateBlowupSFX) sndemit_play_position_soundscript(at, gCrateBlowupSFX, 0.0f, 3, __FILE__, __LINE__);
  const int32_t near = effectsCountFlyingPieces(point);
  if (near >= 31) count = 0;
  else if (near > 20) count /= 2;
  if (masonryPieces(scene, point, room, count, false, 0.0f) > 0) {
    const xmathVector down{0, -1, 0};
    effectsMasonryDust(point, &down, room);
  }
}

// Unlike the ceiling form, this makes no sound or dust and does not cut the count for pieces
// nearby.
void effectsThrowDebris(SCENE* scene, const xmathVector* point, int32_t room, int32_t count, float floorHeight) {
  if (!point || !roomTakesMasonry(room)) return;
  masonryPieces(scene, point, room, count, true, floorHeight);
}

void effectsDestroyLevelObjectLater(LEVEL_OBJECT* object, float seconds) {
  if (!object) return;
  for (DELAYED_DESTROY& e : gEffectsDelayedDestroy)
    if (e.object == object) {
      // An object holds a single entry, and the earlier of the two times wins; a second entry
      // could destroy it twice.
      e.seconds = std::fmin(e.seconds, seconds);
      return;
    }
  for (DELAYED_DESTROY& e : gEffectsDelayedDestroy)
    if (!e.object) {
      e = {object, seconds};
      return;
    }
  // A full table destroys its first object now rather than dropping the request.
  LEVEL_OBJECT* first = gEffectsDelayedDestroy[0].object;
  // The new request is stored before the old object is destroyed, so the table is already in order
  // if the destruction comes back to it.
  gEffectsDelayedDestroy[0] = {object, seconds};
  levelObjectDestroy(first);
}

// For an object that goes away by another route, so that the table does not keep a pointer to it.
// Null matches nothing, which leaves the free entries alone.
void effectsForgetDelayedDestroy(LEVEL_OBJECT* object) {
  for (DELAYED_DESTROY& e : gEffectsDelayedDestroy)
    if (object && e.object == object) e = DELAYED_DESTROY{};
}

void effectsUpdateDelayedDestroy(float dt) {
  for (DELAYED_DESTROY& e : gEffectsDelayedDestroy) {
    if (!e.object) continue;
    // An object already marked destroyed just leaves the table and is not destroyed a second time.
    if (e.object->linkWord & LOBJ_LINK_DESTROYED) {
      e = DELAYED_DESTROY{};
      continue;
    }
    e.seconds -= dt;
    // Due once the time falls below zero: the 0.001 s of an exploded object runs out at the first
    // update with a longer step, while a step of 0 destroys nothing new.
    if (e.seconds < 0.0f) {
      LEVEL_OBJECT* o = e.object;
      // Cleared before the call, so that the destruction finds no entry for this object if it
      // looks in the table.
      e = DELAYED_DESTROY{};
      levelObjectDestroy(o);
    }
  }
}
