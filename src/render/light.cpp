// Scene lights: creation from models and rooms, the lists, the relight marks, two-stage
// destruction, animated records and the contribution rule that object lighting evaluates.
#include "render/light.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "host/le.h"
#include "render/model.h"
#include "render/object.h"
#include "render/shadow.h"
#include "render/world.h"

// Keeps lights in doubly linked lists, one per room and one per scene, and works out how strongly
// a light reaches an object. A light is created into its scene's list and can then move to a
// room's list; a negative room field means it is in the scene's. The setters mark the room or
// scene for relighting, lightIsRoomDirty reads those marks and lightResetFrame clears them.
// Destruction takes two steps: lightDestroy flags the light and drops the parameters it owns, and
// lightFree later unlinks and deletes it. A separate pass animates the brightness in the models'
// records, which lights made from a model share.
LIGHT* gRoomLightLists[LIGHT_ROOM_LISTS] = {};
// One bit per room, in word room >> 5 at bit room & 31, so six words cover rooms 0 to 191. Room 70
// is bit 6 of word 2.
uint32_t gLightDirtyRooms[6] = {};
int32_t gLightFlickerSeed = 0;
int32_t gLightRealtime = 1;
int32_t gLightDimToAmbient = 1;
int32_t gLightAnimated = 1;

namespace {
LIGHT_GAME_HOOKS gHooks{};

// Scene flags: its own lights or its ambient colour changed; a light of the scene was destroyed.
constexpr uint32_t kSceneLightingChanged = 0x2000;
constexpr uint32_t kSceneLightsDestroyed = 0x0080;

constexpr float kTwoPi = 6.283185307f;
constexpr float kPi = 3.141592654f;
// The smallest angle from a spot light's axis its dropoff divides by: on the axis itself the
// dropoff term would be a division by zero.
constexpr float kMinSpotAngle = 0.01f;

// The setters test this first: after lightDestroy a light is still linked, but its parameters may
// already be deleted.
bool gone(const LIGHT* l) { return l->flags & (LIGHT_DYING | LIGHT_DEAD); }
bool validListRoom(int32_t room) { return room >= 0 && room < LIGHT_ROOM_LISTS; }

bool hasParameters(const LIGHT* l) { return ASSERT(l->modelLight != nullptr, "No ->modelLight in this light!"); }

LIGHT** listHead(LIGHT* l) { return l->room < 0 ? &l->scene->lights : &gRoomLightLists[l->room]; }

// Harmless on a light that is in no list: both links are null and the head is another light, so
// nothing changes.
void unlink(LIGHT* l) {
  LIGHT** head = listHead(l);
  if (l->prev) l->prev->next = l->next;
  else if (*head == l) *head = l->next;
  if (l->next) l->next->prev = l->prev;
  l->next = l->prev = nullptr;
}
void linkAtHead(LIGHT* l, LIGHT** head) {
  l->prev = nullptr;
  l->next = *head;
  if (*head) (*head)->prev = l;
  *head = l;
}

void markRoom(int32_t room) {
  if (room >= 0 && room < 192) gLightDirtyRooms[room >> 5] |= 1u << (room & 31);
}

// The room record of a room id, or null when it is outside the table or does not exist.
const ROOM* roomRecord(int32_t room) {
  if (room < 0 || room >= gRoomCount || !gRoomTable) return nullptr;
  return gRoomTable[room];
}
const MODEL* roomModel(int32_t room) {
  const ROOM* r = roomRecord(room);
  return r && r->sceneObject ? r->sceneObject->model : nullptr;
}

// The angle in radians that a record's animation has reached, with the period stretched by the
// divisor. With period 2, phase 0.25 and world time 1 it is pi plus pi / 2, so three quarters of
// the cycle have passed.
float theta(const MODEL_LIGHT* r, float divisor) {
  const float period = r->period * divisor;
  // A record without a period stands at its phase.
  const float t = period != 0.0f ? gWorldTime * kTwoPi / period : 0.0f;
  return std::fmod(t + r->phase * kTwoPi, kTwoPi);
}
}  // namespace

void lightSetGameHooks(const LIGHT_GAME_HOOKS& hooks) { gHooks = hooks; }
const LIGHT_GAME_HOOKS& lightGameHooks() { return gHooks; }

namespace lighthooks {
SCENE* gameScene() {
  if (gHooks.gameScene) return gHooks.gameScene();
  // The world's own hook names the game scene once the game installs it.
  return worldGameHooks().gameScene ? worldGameHooks().gameScene() : nullptr;
}
int32_t cutsceneActive() { return gHooks.cutsceneActive ? gHooks.cutsceneActive() : 0; }
int32_t drawnRooms(const int16_t** rooms) {
  *rooms = nullptr;
  // Without a hook the caller gets a null list and a count of 0.
  return gHooks.drawnRooms ? gHooks.drawnRooms(rooms) : 0;
}
const PORTAL* doorPortal(LEVEL_OBJECT* o) { return gHooks.doorPortal && o ? gHooks.doorPortal(o) : nullptr; }
SCENE_OBJECT* linkedDoor(LEVEL_OBJECT* o) { return gHooks.linkedDoor && o ? gHooks.linkedDoor(o) : nullptr; }
bool pulseColour(LEVEL_OBJECT* o, uint8_t colour[3], float* elapsed, float* total) {
  return gHooks.pulseColour && o ? gHooks.pulseColour(o, colour, elapsed, total) : false;
}
uint32_t levelObjectFlags2(LEVEL_OBJECT* o) { return gHooks.levelObjectFlags2 && o ? gHooks.levelObjectFlags2(o) : 0; }
}  // namespace lighthooks

// ---- model data ----

MODEL_LIGHT* modelLightRecords(MODEL* m, uint32_t* count) {
  *count = 0;
  if (!m || !m->body || m->size < MODEL_BODY_MIN) return nullptr;
  const uint32_t n = m->body[MODEL_OFF_LIGHT_COUNT];
  if (!n) return nullptr;
  // Decoding happens once per model. Later calls return the same array, so changes to colour,
  // flags and brightness last, and lights can point straight at its records.
  if (!m->lightRecords) {
    // The body was validated on arrival: the records lie inside it.
    const uint32_t at = le::u32(m->body + MODEL_OFF_LIGHTS);
    // The sum is made in 64 bits because a large offset could wrap in 32 bits and pass the size
    // check.
    if (uint64_t(at) + uint64_t(n) * MODEL_LIGHT_SIZE > m->size) return nullptr;
    std::shared_ptr<MODEL_LIGHT[]> records(new MODEL_LIGHT[n]);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* p = m->body + at + i * MODEL_LIGHT_SIZE;
      MODEL_LIGHT& r = records[i];
      for (int k = 0; k < 3; ++k) {
        r.position[k] = le::f32(p + 0x00 + 4 * k);
        r.colour[k] = le::f32(p + 0x10 + 4 * k);
        r.direction[k] = le::f32(p + 0x20 + 4 * k);
      }
      r.decayRate = le::i32(p + 0x0C);
      r.intensity = le::f32(p + 0x1C);
      r.coneHalfAngle = le::f32(p + 0x2C);
      r.spotDropoff = le::f32(p + 0x30);
      r.type = le::i32(p + 0x34);
      r.flags = le::u32(p + 0x38);
      r.period = le::f32(p + 0x3C);
      r.phase = le::f32(p + 0x40);
      r.brightness = le::f32(p + 0x44);
    }
    // The model holds the array. The raw pointers given to callers and lights are valid only while
    // it lives.
    m->lightRecords = records;
    m->lightRecordCount = n;
  }
  *count = m->lightRecordCount;
  return m->lightRecords.get();
}

float modelPointLightRange(const MODEL* m) { return m && m->body && m->size >= MODEL_BODY_MIN ? le::f32(m->body + 0x6C) : 0; }
float modelSpotLightRange(const MODEL* m) { return m && m->body && m->size >= MODEL_BODY_MIN ? le::f32(m->body + 0x70) : 0; }
xmathVector modelSphereCentre(const MODEL* m) {
  if (!m || !m->body || m->size < MODEL_BODY_MIN) return {0, 0, 0};
  return {le::f32(m->body + 0x40), le::f32(m->body + 0x44), le::f32(m->body + 0x48)};
}
float modelSphereRadius(const MODEL* m) { return m && m->body && m->size >= MODEL_BODY_MIN ? le::f32(m->body + 0x4C) : 0; }

// ---- module ----

void lightInit() {
  for (LIGHT*& head : gRoomLightLists) head = nullptr;
  lightResetFrame(nullptr);
}

void lightShutdown() {}

LIGHT* lightCreate(SCENE* scene, uint16_t flags, MODEL_LIGHT* parameters) {
  if (!ASSERT(flags & LIGHT_TYPES, "Light type not specified!")) return nullptr;
  if (!scene) return nullptr;
  LIGHT* l = new LIGHT();
  l->flags = uint16_t(flags | LIGHT_ENABLED);
  l->scene = scene;
  // Given parameters stay the caller's: LIGHT_SHARED keeps lightDestroy and lightFree from
  // deleting them. Without parameters the light allocates and owns a zeroed set.
  if (parameters) {
    l->modelLight = parameters;
    l->flags |= LIGHT_SHARED;
  } else {
    l->modelLight = new MODEL_LIGHT();
    l->flags &= uint16_t(~LIGHT_SHARED);
  }
  linkAtHead(l, &scene->lights);
  return l;
}

// The light stays in its list, so a loop can continue with the returned next light. A second call
// on the same light changes nothing.
LIGHT* lightDestroy(LIGHT* l) {
  if (!l) return nullptr;
  LIGHT* next = l->next;
  if (gone(l)) return next;
  // This must come before LIGHT_DYING is set, since lightMarkAffectedDirty ignores lights that are
  // already going.
  if (!(l->flags & LIGHT_MOVING)) lightMarkAffectedDirty(l);
  l->flags |= LIGHT_DYING;
  if (l->scene) l->scene->flags |= kSceneLightsDestroyed;
  if (!(l->flags & LIGHT_SHARED)) {
    delete l->modelLight;
    // lightFree deletes this pointer again, which is harmless only because it is null by then.
    l->modelLight = nullptr;
  }
  return next;
}

// A light with a negative room is unlinked through its scene, so the scene must still exist here.
LIGHT* lightFree(LIGHT* l) {
  if (!l) return nullptr;
  LIGHT* next = l->next;
  unlink(l);
  if (!(l->flags & LIGHT_SHARED)) delete l->modelLight;
  delete l;
  return next;
}

void lightDestroyRoomLights(int32_t room) {
  if (!validListRoom(room)) return;
  for (LIGHT* l = gRoomLightLists[room]; l;) l = lightDestroy(l);
  // Only this room's mark goes: the marks other changes of this frame made stand.
  gLightDirtyRooms[room >> 5] &= ~(1u << (room & 31));
}

void lightDestroyAllRoomLights() {
  for (LIGHT* head : gRoomLightLists)
    for (LIGHT* l = head; l;) l = lightDestroy(l);
  lightResetFrame(nullptr);
}

void lightSetMoving(LIGHT* l) { l->flags |= LIGHT_MOVING; }

void lightSetPosition(LIGHT* l, float x, float y, float z) {
  if (gone(l) || !hasParameters(l)) return;
  l->modelLight->position[0] = x;
  l->modelLight->position[1] = y;
  l->modelLight->position[2] = z;
  if (!(l->flags & LIGHT_MOVING)) lightMarkAffectedDirty(l);
}

void lightSetColour(LIGHT* l, float r, float g, float b) {
  if (gone(l) || !hasParameters(l)) return;
  MODEL_LIGHT* p = l->modelLight;
  // A shared record takes a colour only once. lightCreateModelLights passes 128 times the record's
  // own colour, so without the flag a second light on the same record would turn 0.5 into 64 and
  // then 8192. Private parameters don't get the flag here and accept each new colour.
  if (!(p->flags & MODEL_LIGHT_COLOUR_SCALED)) {
    p->colour[0] = r;
    p->colour[1] = g;
    p->colour[2] = b;
    if (l->flags & LIGHT_SHARED) p->flags |= MODEL_LIGHT_COLOUR_SCALED;
  }
  if (!(l->flags & LIGHT_MOVING)) lightMarkAffectedDirty(l);
}

void lightSetSpotParameters(LIGHT* l, int32_t decayRate, float intensity, float coneAngle, float dropoff,
                            const xmathVector* direction) {
  if (gone(l) || !hasParameters(l)) return;
  MODEL_LIGHT* p = l->modelLight;
  p->decayRate = decayRate;
  p->intensity = intensity;
  // The argument is the full cone angle, while the light keeps half of it. The inverse is stored
  // for the edge fade in lightEvaluate, with 0 standing in for a cone of no width.
  l->coneHalfAngle = coneAngle * 0.5f;
  l->coneHalfAngleInverse = l->coneHalfAngle != 0.0f ? 1.0f / l->coneHalfAngle : 0.0f;
  // The dropoff is capped at the intensity: 5 with an intensity of 3 becomes 3.
  l->spotDropoff = dropoff < intensity ? dropoff : intensity;
  if (direction) {
    xmathVector d = *direction;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // lightEvaluate takes the dot product with this direction as a cosine, which needs unit
    // length. A zero vector is stored unchanged.
    if (len > 0.0f) d = {d.x / len, d.y / len, d.z / len};
    p->direction[0] = d.x;
    p->direction[1] = d.y;
    p->direction[2] = d.z;
  }
  if (!(l->flags & LIGHT_MOVING)) lightMarkAffectedDirty(l);
}

void lightSetRoom(LIGHT* l, int32_t room) {
  if (lighthooks::cutsceneActive()) return;
  // No list exists for any other id.
  if (!validListRoom(room)) return;
  // Unlinking has to come before the room changes, because the old room decides which list head is
  // corrected.
  unlink(l);
  l->room = int16_t(room);
  linkAtHead(l, &gRoomLightLists[room]);
  if (!(l->flags & LIGHT_MOVING)) lightMarkAffectedDirty(l);
}

void lightSetAmbient(SCENE* scene, float r, float g, float b) {
  if (!scene) return;
  scene->lightAmbient[0] = r;
  scene->lightAmbient[1] = g;
  scene->lightAmbient[2] = b;
  scene->flags |= kSceneLightingChanged;
}

void lightMarkAffectedDirty(LIGHT* l) {
  if (!l || gone(l)) return;
  if (!hasParameters(l)) return;
  // A light that stands still marks its whole room, or the scene if it has no room. A moving one
  // marks just the objects of its own room that it reaches.
  if (!(l->flags & LIGHT_MOVING)) {
    if (l->room >= 0) markRoom(l->room);
    else if (l->scene) l->scene->flags |= kSceneLightingChanged;
    return;
  }
  if (!l->scene) return;
  const float* p = l->modelLight->position;
  const float r2 = l->range * l->range;
  for (SCENE_OBJECT* o = l->scene->objects; o; o = o->next) {
    if (!o->model || (o->flags & (OBJECT_RELIGHT | OBJECT_UNLIT)) || o->room != l->room) continue;
    const xmathVector c = lightObjectCentre(o);
    const float dx = p[0] - c.x, dy = p[1] - c.y, dz = p[2] - c.z;
    // Comparing squares saves the root. With a range of 5, an object offset by 3 and 4 gives 25 <
    // 25 and is not marked.
    if (dx * dx + dy * dy + dz * dz < r2) o->flags |= OBJECT_RELIGHT;
  }
}

int32_t lightIsRoomDirty(SCENE* scene, int32_t room) {
  // Room -1 asks about the scene itself, and a null scene counts as changed.
  if (room == -1) return scene ? (scene->flags & kSceneLightingChanged) != 0 : 1;
  // A room outside the table has no lights and nothing to relight.
  if (room < 0 || room >= 192) return 0;
  const MODEL* m = roomModel(room);
  // Animated records change brightness without setting a mark, so such a room always counts as
  // dirty.
  if (m && (m->flags & MODEL_FLAG_ANIMATED_LIGHTS)) return 1;
  return (gLightDirtyRooms[room >> 5] >> (room & 31)) & 1;
}

void lightResetFrame(SCENE* scene) {
  // A null scene clears the room marks alone; scene flags stay as they are.
  if (scene) scene->flags &= ~kSceneLightingChanged;
  for (uint32_t& w : gLightDirtyRooms) w = 0;
}

void lightCreateModelLights(SCENE* scene, MODEL* model, int32_t room) {
  uint32_t n = 0;
  MODEL_LIGHT* records = modelLightRecords(model, &n);
  for (uint32_t i = 0; i < n; ++i) {
    MODEL_LIGHT* r = &records[i];
    if (room == -1 && scene) {
      bool found = false;
      for (LIGHT* l = scene->lights; l && !found; l = l->next) {
        const MODEL_LIGHT* p = l->modelLight;
        if (!p) continue;
        // Colours are compared after scaling, so a record with 0.5 matches a light holding 64. The
        // mask leaves the top two flag bits out of the comparison.
        found = std::memcmp(p->position, r->position, sizeof p->position) == 0 && p->colour[0] == 128.0f * r->colour[0] &&
                p->colour[1] == 128.0f * r->colour[1] && p->colour[2] == 128.0f * r->colour[2] &&
                ((p->flags ^ r->flags) & 0x3FFFFFFFu) == 0 && p->type == r->type;
      }
      if (found) continue;
    }
    // A record without intensity makes no light, but can still create a shadow below.
    if (r->intensity > 0.0f) {
      static const uint16_t kTypes[4] = {LIGHT_POINT, LIGHT_SPOT, LIGHT_DIRECTIONAL, LIGHT_AMBIENT};
      // A type outside 0 to 3 yields no type bit, and lightCreate then refuses the record.
      uint16_t flags = r->type >= 0 && r->type < 4 ? kTypes[r->type] : 0;
      if (r->flags & MODEL_LIGHT_NO_DYNAMIC) flags |= LIGHT_NO_DYNAMIC;
      if (r->flags & MODEL_LIGHT_NO_PRELIGHT) flags |= LIGHT_DYNAMIC_ONLY;
      if (LIGHT* l = lightCreate(scene, flags, r)) {
        // The room is set before the other values so that their relight marks go to the room and
        // not to the scene.
        if (room != -1) lightSetRoom(l, room);
        lightSetPosition(l, r->position[0], r->position[1], r->position[2]);
        lightSetColour(l, 128.0f * r->colour[0], 128.0f * r->colour[1], 128.0f * r->colour[2]);
        const xmathVector dir{r->direction[0], r->direction[1], r->direction[2]};
        // The half angle is doubled because lightSetSpotParameters expects the full cone and
        // halves it again.
        lightSetSpotParameters(l, r->decayRate, r->intensity, 2.0f * r->coneHalfAngle, r->spotDropoff, &dir);
        l->range = modelPointLightRange(model);
        l->spotRange = modelSpotLightRange(model);
      }
    }
    if (r->flags & MODEL_LIGHT_CASTS_SHADOWS) {
      if (SHADOW* s = shadowCreate(scene, 8, 0, room)) {
        shadowSetDirection(s, -r->direction[0], -r->direction[1], -r->direction[2]);
        shadowSetPosition(s, r->position[0], r->position[1], r->position[2]);
        // The factor is 2 * 180 / pi, turning a half angle in radians into a full angle in
        // degrees: 0.5 becomes about 57.3.
        shadowSetFieldOfView(s, r->type == 1 ? r->coneHalfAngle * 114.59155f : 145.0f);
        shadowSetRange(s, 40.0f);
        shadowSetField8(s, 0.4f);
        if (r->type == 2) shadowSetFollowPlayer(s);
        else if (r->type == 0) shadowSetAimAtPlayer(s);
      }
    }
  }
}

// ---- animated records ----

float lightGetAnimationFactor(MODEL_LIGHT* r) {
  const uint32_t kind = r->flags & MODEL_LIGHT_ANIMATION;
  // With animation switched off, records with any animation bits go dark, steady ones included;
  // plain records keep 1.
  if (!gLightAnimated && kind != 0) return 0.0f;
  switch (kind) {
    case 0x000:
    case MODEL_LIGHT_STEADY:
      return 1.0f;
    case MODEL_LIGHT_PULSE:
      return (std::sin(theta(r, 1)) + 1.0f) * 0.5f;
    case MODEL_LIGHT_SQUARE:
      return theta(r, 1) > kPi ? 1.0f : 0.0f;
    case MODEL_LIGHT_BLINK:
      // The threshold is 7/4 pi, so the light is on for the last eighth of each cycle.
      return theta(r, 1) > 5.4977875f ? 1.0f : 0.0f;
    case MODEL_LIGHT_RANDOM_FLICKER: {
      // No toggling while frame time stands still, so a stopped frame keeps its state.
      if (gFrameTime > 0.0f) {
        const int32_t n = int32_t(r->phase * 9457.0f);
        int32_t m = int32_t(gFieldsPerSecond * r->period);
        // A period shorter than one field toggles every frame rather than dividing by zero.
        if (m < 1) m = 1;
        // The state lives in the record and flips when the mixed seed divides evenly by m. At 60
        // fields and a period of 0.5, m is 30, so about one pass in 30 toggles. The phase keeps
        // records from flipping together.
        if ((n ^ gLightFlickerSeed) % m == 0) r->flags ^= MODEL_LIGHT_FLICKER_ON;
      }
      return (r->flags & MODEL_LIGHT_FLICKER_ON) ? 1.0f : 0.0f;
    }
    case MODEL_LIGHT_FLICKER: {
      const float t = theta(r, 1);
      // The amplitudes add up to 0.5, which keeps the result between 0 and 1. The slower waves
      // stop the pattern from visibly repeating.
      return 0.5f + 0.2f * std::sin(t) + 0.1f * (std::sin(theta(r, 3.7f)) + std::sin(theta(r, 2.9f)) + std::sin(theta(r, 1.67f)));
    }
    default:
      ASSERT(0, "Bad animated light flags");
      return 0.0f;
  }
}

void lightAnimateModelLights(MODEL* model) {
  for (MODEL* m = model; m; m = m->linked) {
    if (!(m->flags & MODEL_FLAG_ANIMATED_LIGHTS)) continue;
    uint32_t n = 0;
    MODEL_LIGHT* records = modelLightRecords(m, &n);
    for (uint32_t i = 0; i < n; ++i)
      if (records[i].flags & MODEL_LIGHT_ANIMATION) records[i].brightness = lightGetAnimationFactor(&records[i]) * m->fadeLevel;
  }
}

// The world's draw times this pass under "Animate Lights".
void lightAnimateAll() {
  if (!gSceneList) return;
  // Drawn once per pass, before any record is evaluated, so all random flicker in the pass uses
  // the same seed.
  gLightFlickerSeed = useful_rand() % 32768;
  if (lighthooks::gameScene()) {
    const int16_t* rooms = nullptr;
    const int32_t n = lighthooks::drawnRooms(&rooms);
    for (int32_t i = 0; i < n && rooms; ++i) {
      const ROOM* r = roomRecord(rooms[i]);
      MODEL* m = r && r->sceneObject ? r->sceneObject->model : nullptr;
      if (m && (m->flags & MODEL_FLAG_ANIMATED_LIGHTS)) lightAnimateModelLights(m);
    }
    return;
  }
  for (SCENE_OBJECT* o = gSceneList->objects; o; o = o->next)
    if (o->model && (o->model->flags & MODEL_FLAG_ANIMATED_LIGHTS)) lightAnimateModelLights(o->model);
}

// ---- the contribution rule ----

xmathVector lightObjectCentre(const SCENE_OBJECT* o) {
  const uint32_t b = gMatrixBuffer & 1;
  // Objects with this flag are lit at a bone: bone 2, or the last one in a shorter skeleton.
  // Others use the model's sphere centre moved by the current placement.
  if ((o->flags & 0x80000) && o->boneMatrices[b] && o->model && o->model->boneCount() > 0) {
    uint32_t bone = o->model->boneCount() - 1;
    if (bone > 2) bone = 2;
    const float* m = o->boneMatrices[b][bone].m;
    return {m[12], m[13], m[14]};
  }
  const xmathVector c = modelSphereCentre(o->model);
  xmathVector out{};
  xmathTransformPoint(&o->placement[b], &c, &out);
  return out;
}

// Adds to the ambient array without clearing it, so the caller sets its starting value. The direct
// strength is returned and also kept in the light; the early exits leave it at 0.
float lightEvaluate(LIGHT* l, const xmathVector& c, float radius, float ambient[3]) {
  l->flags |= LIGHT_EVALUATED;
  l->intensity = 0.0f;
  if (!hasParameters(l)) return 0.0f;
  const MODEL_LIGHT* p = l->modelLight;
  const uint16_t type = l->flags;
  float d = 1.0f;
  xmathVector v{0, 0, 0};
  if (!(type & LIGHT_DIRECTIONAL)) {
    v = {p->position[0] - c.x, p->position[1] - c.y, p->position[2] - c.z};
    d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The floor keeps the divisions by distance below away from zero.
    if (d < 0.5f) d = 0.5f;
  }
  float fade = 1.0f;
  if (type & (LIGHT_POINT | LIGHT_SPOT)) {
    const float reach = (type & LIGHT_POINT) ? l->range : l->spotRange;
    if (d > 0.9f * reach) {
      // Fades out over the last tenth of the reach: with a reach of 10, a distance of 9.5 gives
      // 0.5. The negated test also rejects a NaN, and a reach of 0 ends here too.
      fade = (reach - d) / (0.1f * reach);
      if (!(fade > 0.0f)) return 0.0f;
    }
  }
  float value = 0.0f;
  if (type & (LIGHT_POINT | LIGHT_SPOT)) {
    // For intensity 10 at distance 2, the three rates give 10, 7 and about 2.98.
    switch (p->decayRate) {
      case 0: value = p->intensity; break;
      case 1: value = 1.4f * p->intensity / d; break;
      case 2: value = p->intensity / ((0.8f * d + 0.08f) * d); break;
      default: return 0.0f;
    }
    // Inside half the object's radius the decaying rates are scaled down linearly so that a very
    // close light does not flare. With radius 4 and distance 1 the value is halved.
    if ((p->decayRate == 1 || p->decayRate == 2) && d < radius * 0.5f) value *= d / (radius * 0.5f);
  } else if (type & LIGHT_DIRECTIONAL) {
    value = p->intensity;
  } else if (type & LIGHT_AMBIENT) {
    for (int k = 0; k < 3; ++k) ambient[k] += 0.4f * p->intensity * p->colour[k];
    return 0.0f;
  }
  if (type & LIGHT_SPOT) {
    // The vector runs from the object to the light, so the stored direction points against the
    // beam: parallel vectors mean the object is on the axis.
    float cosine = (p->direction[0] * v.x + p->direction[1] * v.y + p->direction[2] * v.z) / d;
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    float a = xmathAcosQuick(cosine);
    if (a > 0.9f * l->coneHalfAngle) {
      // The outer tenth of the cone fades to its edge: with a half angle of 1, an angle of 0.95
      // gives 0.5.
      fade *= (l->coneHalfAngle - a) * l->coneHalfAngleInverse * 10.0f;
      if (!(fade > 0.0f)) return 0.0f;
    }
    if (l->spotDropoff > 0.0f) value *= 0.3f / (l->spotDropoff * (a > kMinSpotAngle ? a : kMinSpotAngle));
  }
  float f = value * fade;
  if (!std::isfinite(f)) f = 0.0f;
  if (gLightDimToAmbient && f < 1.0f) {
    // Maps 0.05 to 1 onto 0 to 1, and a quarter of what is taken off goes to ambient. A value of
    // 0.525 becomes 0.5 and leaves 0.00625 times the colour; at 1 there is no jump.
    float g = (f - 0.05f) * 1.0526316f;
    if (g < 0.0f) g = 0.0f;
    for (int k = 0; k < 3; ++k) ambient[k] += 0.25f * (f - g) * p->colour[k];
    f = g;
  }
  l->intensity = f;
  return f;
}
