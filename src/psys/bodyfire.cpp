// Body fire, monitors and lights, the search light, beams, sprites, ground markers and the
// pickup view.
#include "psys/bodyfire.h"

#include <cmath>

#include "ai/ai.h"
#include "ai/Stateai.h"
#include "bosses/bosses.h"
#include "collision/collision.h"
#include "collision/portal.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/shadow.h"
#include "render/world.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Sets characters alight and keeps them burning, and drives or draws a set of small effects:
// blinking objects, a spotlight, camera-facing beams and sprites, and a rotating pickup model.
// Each fire is a scene object with a block from a fixed pool, holding five particle systems by
// handle; its handler counts the flames down and gives the block back on the destroy event. Fires
// are found again by walking the scene's object list, while the character's linkWord carries their
// count. The pickup view is a scene of its own whose callback and show function share gPickupView.
SNDSCRIPT_INSTRUCTION* gOnFireSFX = nullptr;
LEVEL_OBJECT* gGroundMarkerChars[GROUND_MARKER_CHARS] = {};
PICKUP_VIEW gPickupView;

// Each row holds the four bone ids of one chain, in order along it. Rows can share bones (2 and 3
// both begin 0x400, 0x800), so two fires on different chains may still burn on the same bone.
const uint32_t kBodyFireChains[6][4] = {{0x200000, 0x80000, 0x20000, 0x8000}, {0x400000, 0x100000, 0x40000, 0x10000},
                                        {0x400, 0x800, 0x8000, 0x20000},      {0x400, 0x800, 0x10000, 0x40000},
                                        {0x1, 0x2, 0x8, 0x20},                {0x1, 0x4, 0x10, 0x40}};

namespace {

// The number of fires sits in bits 25 to 28 of the character's linkWord, beside unrelated flags,
// so writes must go through the mask.
constexpr uint32_t kFireCountShift = 25;
constexpr uint32_t kFireCountMask = 0xFu << kFireCountShift;
constexpr int32_t kFlames = 5;

// The block of a body-fire object, named from its user data by index plus one.
struct BODY_FIRE {
  bool used = false;
  // Not owned; null makes the frame event answer 0.
  LEVEL_OBJECT* character = nullptr;
  // Time left for each flame, in the units of gFrameTime; 0 once it has run out.
  float timers[kFlames] = {};
  // Particle system handles, 0 for a flame without a system.
  uint32_t systems[kFlames] = {};
  // Flames not yet ended; effectsBodyTwitchCondition reads it.
  uint8_t burning = 0;
  // Handle of the burning sound script, 0 when none plays or it is already fading.
  uint32_t sound = 0;
};
constexpr int32_t kFireBlocks = 48;
BODY_FIRE gFires[kFireBlocks];

// User data 0 means no block, so slot 0 is named by 1 and slot 47 by 48. Anything out of range, or
// naming an unused slot, gives null.
BODY_FIRE* fireOf(const SCENE_OBJECT* o) {
  const uint32_t i = o ? o->userData : 0;
  return i >= 1 && i <= uint32_t(kFireBlocks) && gFires[i - 1].used ? &gFires[i - 1] : nullptr;
}

// A nonzero event argument is the address of a float frame time; zero falls back on the global
// one.
float frameTimeOf(uintptr_t argument) { return argument ? *reinterpret_cast<const float*>(argument) : gFrameTime; }

// With r from 0 to 999, the player burns for 3 to just under 6 and others for 40 to just under 80,
// before intensity scales it. At intensity 0.3 that is about 0.9 to 1.8 and 12 to 24.
float flameTime(const LEVEL_OBJECT* c, float intensity) {
  const float r = float(effectsRandom() % 1000);
  return (c == gPlayerLevelObject ? 3.0f + r * 0.003f : 40.0f + r * 0.04f) * intensity;
}

// The clamp to 0..15 keeps the count inside its four bits; a larger value would spill into the
// flags above.
void setCount(LEVEL_OBJECT* c, int32_t n) {
  if (n < 0) n = 0;
  if (n > 15) n = 15;
  c->linkWord = (c->linkWord & ~kFireCountMask) | (uint32_t(n) << kFireCountShift);
}

// The timers are left as they are. Zeroing the handles makes a second call harmless, which happens
// when a fire is extinguished and its destroy event then arrives.
void endFlames(BODY_FIRE* f) {
  for (uint32_t& h : f->systems) {
    if (h) kill_particle_system(h, 1);
    h = 0;
  }
  f->burning = 0;
}

// Declared ahead because isFireOf recognises a fire by this handler's address.
int32_t bodyFireHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument);

// The handler is compared before the user data is read, since other objects may use that field
// differently. Dying and dead fires are left out, so they are neither rekindled nor listed.
bool isFireOf(const SCENE_OBJECT* o, const LEVEL_OBJECT* c) {
  const BODY_FIRE* f = o->handler == bodyFireHandler ? fireOf(o) : nullptr;
  return f && f->character == c && !(o->flags & (OBJECT_DYING | OBJECT_DEAD));
}

// On a frame event 1 means the fire still burns and 0 that it is over. Destruction is where the
// block, the sound and the character's count are released.
int32_t bodyFireHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t argument) {
  BODY_FIRE* f = fireOf(o);
  if (event == OBJECT_EVENT_DESTROY) {
    if (f) {
      // The count drops by one for this fire only; the character may carry others.
      if (f->character && effectsBodyFireCount(f->character) > 0)
        setCount(f->character, effectsBodyFireCount(f->character) - 1);
      endFlames(f);
      if (f->sound) sndscript_fade_out(f->sound, 0.9f);
      *f = BODY_FIRE{};
    }
    // Cleared so that a later lookup through this object cannot reach the block, which the next
    // fire may already have taken.
    o->userData = 0;
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME) return 1;
  if (!f || !f->character) return 0;
  const float dt = frameTimeOf(argument);
  float longest = 0.0f;
  for (int i = 0; i < kFlames; ++i) {
    // The flames belong to no room, as their object: they are not left behind in the room they
    // started in.
    if (f->systems[i]) set_particle_system_room(f->systems[i], o->room);
    // Testing for a positive timer makes each flame expire once: later frames find it at 0 and
    // skip it.
    if (f->timers[i] > 0.0f) {
      f->timers[i] -= dt;
      if (f->timers[i] <= 0.0f) {
        f->timers[i] = 0.0f;
        if (f->systems[i]) kill_particle_system(f->systems[i], 1);
        f->systems[i] = 0;
        // The test keeps the unsigned byte from wrapping to 255 when timers outlast the count, as
        // after endFlames has zeroed it.
        if (f->burning) --f->burning;
      }
    }
    // Taken after the countdown, so a flame that ended this frame adds 0.
    longest = std::fmax(longest, f->timers[i]);
  }
  // The sound begins to fade once less than one unit of burning is left; clearing the handle keeps
  // the fade from being asked for again each frame.
  if (longest < 1.0f && f->sound) {
    sndscript_fade_out(f->sound, 0.9f);
    f->sound = 0;
  }
  // A destroyed character puts its flames out at once, whatever time they had left.
  if (f->character->linkWord & LOBJ_LINK_DESTROYED) {
    endFlames(f);
    return 0;
  }
  return longest > 0.0f ? 1 : 0;
}

// The bone indices of a chain; a missing bone is a random one of the model.
void chainBones(const SCENE_OBJECT* body, int32_t chain, int32_t out[4]) {
  // With no model or no bones all four entries become -1, and lightFire then places the flames
  // without a bone.
  const int32_t count = body->model ? int32_t(body->model->boneCount()) : 0;
  for (int k = 0; k < 4; ++k) {
    out[k] = count > 0 ? modelFindBoneIndex(body->model, kBodyFireChains[chain][k]) : -1;
    if (out[k] < 0 && count > 0) out[k] = int32_t(effectsRandom() % uint32_t(count));
  }
}

// Takes the first free block and makes the object that owns it. With all 48 blocks in use, or no
// object made, it returns before anything is changed.
void lightFire(LEVEL_OBJECT* c, int32_t chain, float intensity) {
  SCENE_OBJECT* body = c->sceneObject;
  int32_t slot = -1;
  for (int32_t i = 0; i < kFireBlocks && slot < 0; ++i)
    if (!gFires[i].used) slot = i;
  if (slot < 0) return;
  SCENE_OBJECT* o = objectCreate(body->scene, nullptr, bodyFireHandler);
  if (!o) return;
  BODY_FIRE& f = gFires[slot];
  // Resetting the block first clears any timers and handles of its previous fire.
  f = BODY_FIRE{};
  f.used = true;
  f.character = c;
  o->userData = uint32_t(slot + 1);
  int32_t b[4];
  chainBones(body, chain, b);
  // Five flames, each between two bones of the chain and worn on the second.
  static const int kPairs[kFlames][2] = {{0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}};
  const xmathMatrix* pose = body->boneMatrices[gMatrixBuffer & 1];
  for (int i = 0; i < kFlames; ++i) {
    const int32_t a = b[kPairs[i][0]], host = b[kPairs[i][1]];
    xmathVector local{0, 0, 0};
    int8_t bone = -1;
    // The flame starts midway between the two bones, expressed in the second bone's own space so
    // that it follows that bone. With unrotated bones at x = 0 and x = 2, the midpoint 1 becomes a
    // local offset of -1. A pair naming one bone twice gives a zero offset. Without a pose or a
    // valid bone, offset zero and bone -1 are used.
    if (pose && a >= 0 && host >= 0) {
      const xmathVector mid{(pose[a].m[12] + pose[host].m[12]) * 0.5f, (pose[a].m[13] + pose[host].m[13]) * 0.5f,
                            (pose[a].m[14] + pose[host].m[14]) * 0.5f};
      xmathMatrix inverse;
      xmathInverseMatrix(&pose[host], &inverse);
      xmathTransformPoint(&inverse, &mid, &local);
      bone = int8_t(host);
    }
    f.systems[i] = create_particle_system("BODYFIRE", &local, nullptr, body, bone, 1.0f, body->scene, body->room, 0);
    // The timer is set even when no particle system could be made, so the fire's length does not
    // depend on free handles.
    f.timers[i] = flameTime(c, intensity);
  }
  f.burning = kFlames;
  setCount(c, effectsBodyFireCount(c) + 1);
  if (gOnFireSFX) f.sound = sndemit_play_object_soundscript(c, gOnFireSFX, 0.0f, __FILE__, __LINE__);
}

}  // namespace

int32_t effectsBodyFireCount(const LEVEL_OBJECT* c) {
  return c ? int32_t((c->linkWord & kFireCountMask) >> kFireCountShift) : 0;
}

// Returns the number of fires, not of entries written. Each fire gives up to five entries, and
// ended flames show handle 0. With two fires and max 7, seven entries are written and 2 is
// returned. Either array may be null.
int32_t effectsListBodyFires(const LEVEL_OBJECT* c, uint32_t* handles, float* timers, int32_t max) {
  if (!c || !c->sceneObject || !c->sceneObject->scene) return 0;
  int32_t n = 0, written = 0;
  for (SCENE_OBJECT* o = c->sceneObject->scene->objects; o; o = o->next) {
    if (!isFireOf(o, c)) continue;
    const BODY_FIRE* f = fireOf(o);
    for (int i = 0; i < kFlames && written < max; ++i, ++written) {
      if (handles) handles[written] = f->systems[i];
      if (timers) timers[written] = f->timers[i];
    }
    ++n;
  }
  return n;
}

// Restarts the timers of the fires already on the character, then lights new ones until the wanted
// number is reached.
void effectsSetOnFire(LEVEL_OBJECT* c, float intensity) {
  SCENE_OBJECT* body = c ? c->sceneObject : nullptr;
  if (!body || !body->scene) return;
  // Rekindle what burns already.
  int32_t count = intensity >= 10000.0f ? -2 : 0;
  for (SCENE_OBJECT* o = body->scene->objects; o; o = o->next) {
    if (!isFireOf(o, c)) continue;
    BODY_FIRE* f = fireOf(o);
    for (float& t : f->timers) t = flameTime(c, intensity);
    ++count;
  }
  // The target is two fires, or four from intensity 10000 up, because count then starts at -2.
  // With one fire burning, count ends at 1 and one is added; at the high intensity it ends at -1
  // and three are added.
  const int32_t fresh = 2 - count;
  if (fresh <= 0) return;
  // Distinct chains, one for each new fire object.
  int32_t chains[4];
  for (int32_t k = 0; k < fresh && k < 4; ++k) {
    bool taken;
    // Draws again until the chain differs from those picked in this call. At most four of six are
    // needed, so a free one always remains. Chains of fires already burning are not compared.
    do {
      chains[k] = int32_t(effectsRandom() % 6);
      taken = false;
      for (int32_t j = 0; j < k; ++j) taken = taken || chains[j] == chains[k];
    } while (taken);
  }
  for (int32_t k = 0; k < fresh && k < 4; ++k) lightFire(c, chains[k], intensity);
}

void effectsExtinguishBodyFires(LEVEL_OBJECT* c) {
  if (!c || !c->sceneObject || !c->sceneObject->scene) return;
  for (SCENE_OBJECT* o = c->sceneObject->scene->objects; o; o = o->next) {
    if (!isFireOf(o, c)) continue;
    endFlames(fireOf(o));
    // The loop reads o->next after this call, so objectDestroy must leave the object and its link
    // in place until the walk has moved on.
    objectDestroy(o);
  }
}

// Returns 1 when particles touched the character's box and it was set alight, 0 otherwise. It also
// returns 1 for a character already burning, whose timers are then renewed.
int32_t effectsCatchFireFromParticles(LEVEL_OBJECT* c) {
  SCENE_OBJECT* body = c ? c->sceneObject : nullptr;
  if (!body || !body->scene || (bossesKelvamorr() && c == bossesKelvamorr())) return 0;
  // The player burns, and the soldiers.
  if (c != gPlayerLevelObject && !stateAiIsSoldier(c)) return 0;
  if (!body->bounds) return 0;
  // The box corners are stored four floats apart: the low one at 0 to 2, the high one at 4 to 6,
  // with index 3 skipped.
  const xmathVector lo{body->bounds[0], body->bounds[1], body->bounds[2]};
  const xmathVector hi{body->bounds[4], body->bounds[5], body->bounds[6]};
  if (!particles_touch_box(&lo, &hi, body->scene, body->room, body)) return 0;
  effectsSetOnFire(c, (c->extraFlags & 0x100) ? 0.3f : 1.0f);
  return 1;
}

// True while the arc timer runs or at least one fire has a flame left; a fire object whose flames
// have all ended does not count.
int32_t effectsBodyTwitchCondition(LEVEL_OBJECT* c) {
  if (!c) return 0;
  if (c->ai && c->ai->arcTimer > 0.0f) return 1;
  if (!c->sceneObject || !c->sceneObject->scene) return 0;
  for (SCENE_OBJECT* o = c->sceneObject->scene->objects; o; o = o->next)
    if (isFireOf(o, c) && fireOf(o)->burning > 0) return 1;
  return 0;
}

void effectsUpdateCharacter(LEVEL_OBJECT*) {}

// ---------------------------------------------------------------- monitors and lights

namespace {
void setGrey(SCENE_OBJECT* o, float g) { o->colour[0] = o->colour[1] = o->colour[2] = g; }

// The grey level flips between 110 and 150 on every frame, so the flicker's speed follows the
// frame rate.
int32_t monitorFlickerHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_FRAME) setGrey(o, (gFrameCount & 1) ? 110.0f : 150.0f);
  return 1;
}

int32_t blink(SCENE_OBJECT* o, uint32_t event, bool green) {
  if (event != OBJECT_EVENT_FRAME) return 1;
  const float serial = o->levelObject ? float(o->levelObject->serial) : 0.0f;
  // Lit for the first half of each unit of world time, shifted by the serial so that lights do not
  // blink together. At time 0.1, serial 0 gives 0.1 and is lit; serial 5 gives 0.585 and is dark.
  const bool lit = std::fmod(gWorldTime + 0.097f * serial, 1.0f) < 0.5f;
  o->colour[0] = lit && !green ? 255.0f : 0.0f;
  o->colour[1] = lit && green ? 255.0f : 0.0f;
  o->colour[2] = 0.0f;
  return 1;
}
int32_t greenBlinkHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) { return blink(o, event, true); }
int32_t redBlinkHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) { return blink(o, event, false); }

// Switching on may replace the other blink colour. Switching off removes the handler only if it is
// the one named, so turning green off leaves a red blink running, which sets the colour again on
// its next frame.
void setBlink(LEVEL_OBJECT* l, int32_t on, SCENE_OBJECT_HANDLER handler) {
  SCENE_OBJECT* o = l ? l->sceneObject : nullptr;
  if (!o) return;
  o->flags |= OBJECT_COLOURED | 0x40000000u;
  if (on) {
    // Another effect's handler stays: the light then keeps its colour.
    if (!o->handler || o->handler == greenBlinkHandler || o->handler == redBlinkHandler) o->handler = handler;
  } else {
    setGrey(o, 0.0f);
    if (o->handler == handler) o->handler = nullptr;
  }
}
}  // namespace

void effectsStartMonitorFlicker(LEVEL_OBJECT* monitor) {
  SCENE_OBJECT* o = monitor ? monitor->sceneObject : nullptr;
  if (!o) return;
  // One handler fits an object, so a monitor that already has one is left unchanged.
  if (!ASSERT(o->handler == nullptr, "Object already has a handler! (effectsStartMonitorFlicker)")) return;
  o->handler = monitorFlickerHandler;
  effectsSelfIllumOn(o);
}

void effectsStopMonitorFlicker(LEVEL_OBJECT* monitor) {
  SCENE_OBJECT* o = monitor ? monitor->sceneObject : nullptr;
  if (!o) return;
  if (o->handler == monitorFlickerHandler) o->handler = nullptr;
  // The colour flag stays on so that the grey of 0 takes effect and the screen goes dark;
  // effectsSelfIllumOff is what drops the flag.
  effectsSelfIllumOn(o);
  setGrey(o, 0.0f);
}

void effectsSelfIllumOn(SCENE_OBJECT* o) {
  if (o) o->flags |= OBJECT_COLOURED;
}
void effectsSelfIllumOff(SCENE_OBJECT* o) {
  if (o) o->flags &= ~OBJECT_COLOURED;
}
void effectsSetSelfIllumIntensity(SCENE_OBJECT* o, int32_t grey) {
  if (o) setGrey(o, float(grey));
}

void effectsSetGreenBlink(LEVEL_OBJECT* l, int32_t on) { setBlink(l, on, greenBlinkHandler); }
void effectsSetRedBlink(LEVEL_OBJECT* l, int32_t on) { setBlink(l, on, redBlinkHandler); }

// ---------------------------------------------------------------- the search light

SHADOW* effectsCreateSpotlight(SCENE* scene, int32_t room) {
  SHADOW* s = scene ? shadowCreate(scene, 8, 0, room) : nullptr;
  if (!s) return nullptr;
  s->flags |= SHADOW_SEARCH_LIGHT;
  shadowSetRange(s, 50.0f);
  shadowSetField8(s, 0.2f);
  shadowSetFieldOfView(s, 40.0f);
  // The newest spotlight becomes the global one; an earlier one is not destroyed here and remains
  // its holder's to free.
  gSpotlight = s;
  return s;
}

void effectsDestroySpotlight(SHADOW* s) {
  if (!s) return;
  shadowDestroy(s);
  // The global is cleared only if it named this light, so destroying an older one leaves the
  // current one in place.
  if (gSpotlight == s) gSpotlight = nullptr;
}

void effectsSetSpotlightPosition(SHADOW* s, const xmathVector* p) {
  if (s && p) shadowSetPosition(s, p->x, p->y, p->z);
}
void effectsSetSpotlightDirection(SHADOW* s, const xmathVector* d) {
  if (s && d) shadowSetDirection(s, d->x, d->y, d->z);
}

// ---------------------------------------------------------------- beams and sprites

namespace {
// Packs the first byte lowest: {255, 0, 0, 128} becomes 0x800000FF.
uint32_t word(const uint8_t c[4]) { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24; }
const float kQuadUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
}  // namespace

// Builds an eight-point strip in view space that faces the camera, in four pairs: start cap edge,
// start, end, end cap edge. Returns false, with out untouched, when the beam cannot be drawn.
bool effectsBeamStrip(const xmathVector* a, const xmathVector* b, float width, float out[24]) {
  // Both ends in front, clear of the camera plane: the scale below divides by each depth.
  if (!(a->z > 1e-4f) || !(b->z > 1e-4f)) return false;
  // Both ends move to their mean depth along their own lines of sight, so they keep their places
  // on screen. An end at x = 1, z = 2 with the other at z = 4 gives depth 3 and x = 1.5.
  const float zm = (a->z + b->z) * 0.5f;
  const float ax = a->x * zm / a->z, ay = a->y * zm / a->z, bx = b->x * zm / b->z, by = b->y * zm / b->z;
  float dx = bx - ax, dy = by - ay;
  const float l = std::sqrt(dx * dx + dy * dy);
  if (!(l > 1e-6f)) return false;  // the two ends lie on one line of sight
  // The direction is scaled to width and then turned a quarter for the sides, so width is half the
  // beam's thickness and also the length of each cap. Ends at (0,0) and (1,0) with width 0.1 cover
  // x from -0.1 to 1.1 and y from -0.1 to 0.1.
  dx = dx / l * width, dy = dy / l * width;
  const float px = -dy, py = dx;
  const float pts[8][2] = {{ax - dx - px, ay - dy - py}, {ax - dx + px, ay - dy + py}, {ax - px, ay - py},
                           {ax + px, ay + py},           {bx - px, by - py},           {bx + px, by + py},
                           {bx + dx - px, by + dy - py}, {bx + dx + px, by + dy + py}};
  for (int i = 0; i < 8; ++i) out[i * 3] = pts[i][0], out[i * 3 + 1] = pts[i][1], out[i * 3 + 2] = zm;
  return true;
}

void effectsDrawBeam(const xmathVector* from, const xmathVector* to, float width, const uint8_t colour[4],
                     int32_t overlay) {
  if (!from || !to || !colour) return;
  // The caps take the left and right halves of the texture, while the body between them repeats
  // its middle column, so a long beam does not stretch the rounded part.
  static const float kUv[16] = {0, 0, 0, 1, 0.5f, 0, 0.5f, 1, 0.5f, 0, 0.5f, 1, 1, 0, 1, 1};
  const uint32_t c = word(colour);
  // At most eight cameras are drawn for, however many are visible.
  const int32_t cameras = gVisibleCameraCount < 8 ? gVisibleCameraCount : 8;
  for (int32_t i = 0; i < cameras; ++i) {
    CAMERA* camera = gVisibleCameras[i];
    if (!camera || !(camera->flags & 1) || (camera->flags & 0x21840u)) continue;
    const xmathMatrix& view = camera->view[gPrevMatrixBuffer & 1];
    xmathVector a, b;
    xmathTransformPoint(&view, from, &a);
    xmathTransformPoint(&view, to, &b);
    float strip[24];
    // Checked before a block is opened, so a skipped camera leaves nothing to close.
    if (!effectsBeamStrip(&a, &b, width, strip) || primsVertexRoom() < 8) continue;
    xmathVector4 mid;
    mid.x = (from->x + to->x) * 0.5f, mid.y = (from->y + to->y) * 0.5f, mid.z = (from->z + to->z) * 0.5f, mid.w = 1.0f;
    PRIM_BLOCK* block = primsOpen(camera, &mid, overlay ? PRIMORDER_OVERLAY : PRIMORDER_OT);
    if (!block) continue;
    if (overlay) primsSetDepthAndAlphaTest(block, 0, 0, 0, 1);
    // No matrix is set because the strip is already in view space; effectsDrawGroundSprite passes
    // world-space corners and leaves this call out.
    primsSetMatrix(block, nullptr, 0);
    primsSetBlend(block, 1);
    primsSetTextureFromVRAMTGA(block, 56);
    primsAddStripCopyTextured(block, 8, strip, kUv, &c, 0);
    primsClose(block);
  }
}

// The camera argument is ignored: the beam goes to each eligible visible camera, as in the
// overload it calls.
void effectsDrawBeam(CAMERA*, const xmathVector* from, const xmathVector* to, float width, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a) {
  const uint8_t colour[4] = {r, g, b, a};
  effectsDrawBeam(from, to, width, colour, 0);
}

void effectsDrawLaserBeam(const xmathVector* from, const xmathVector* to, float alpha) {
  // Clamped before the conversion to a byte, which would otherwise wrap; 0.5 becomes 127.
  const float a = std::fmin(std::fmax(alpha, 0.0f), 1.0f);
  const uint8_t colour[4] = {255, 0, 0, uint8_t(int32_t(a * 255.0f))};
  effectsDrawBeam(from, to, 0.1f, colour, 1);
}

void effectsDrawGroundSprite(const xmathMatrix* placement, float height, const uint8_t colour[4], CAMERA* camera,
                             int32_t sprite, float halfSize, float angle, int32_t blend) {
  if (!placement || !colour || !camera) return;
  // Only x and z come from the placement; height replaces its y, and its rotation is not used.
  const float x = placement->m[12], z = placement->m[14];
  const xmathVector point{x, height, z};
  xmathVector inView;
  xmathTransformPoint(&camera->view[gPrevMatrixBuffer & 1], &point, &inView);
  // Only the centre is tested, so the whole sprite disappears when its centre leaves the view,
  // even if a corner would still show.
  if (!portalPointInsidePlanes(&inView, 0.0f, &camera->frustum, camera)) return;
  // halfSize is the distance from centre to corner, not half a side. At angle 0 the corners lie on
  // the axes, and 0.3 gives a side of about 0.42. The angle is in radians.
  const float s = std::sin(angle) * halfSize, c = std::cos(angle) * halfSize;
  const float corners[4][2] = {{x + s, z + c}, {x - c, z + s}, {x + c, z - s}, {x - s, z - c}};
  const xmathMatrix& eye = camera->placement[gPrevMatrixBuffer & 1];
  float q[12];
  for (int i = 0; i < 4; ++i) {
    const float p[3] = {corners[i][0], height, corners[i][1]};
    // Each corner moves 3% of the way to the eye, which lifts the sprite off the ground against
    // depth fighting while keeping its place on screen. With the eye 2 above the ground, the lift
    // is 0.06.
    for (int k = 0; k < 3; ++k) q[i * 3 + k] = p[k] + (eye.m[12 + k] - p[k]) * 0.03f;
  }
  if (primsVertexRoom() < 4) return;
  xmathVector4 at;
  at.x = x, at.y = height, at.z = z, at.w = 1.0f;
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetBlend(b, blend);
  primsSetTextureFromVRAMTGA(b, sprite);
  const uint32_t w = word(colour);
  primsAddStripCopyTextured(b, 4, q, kQuadUv, &w, 0);
  primsClose(b);
}

void effectsDrawPointSprite(CAMERA* camera, const xmathVector* point, float h, const uint8_t colour[4]) {
  if (!camera || !point || !colour || primsVertexRoom() < 4) return;
  xmathVector v;
  xmathTransformPoint(&camera->view[gPrevMatrixBuffer & 1], point, &v);
  xmathVector4 at;
  at.x = point->x, at.y = point->y, at.z = point->z, at.w = 1.0f;
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetMatrix(b, nullptr, 0);
  primsSetBlend(b, 1);
  primsSetTextureFromVRAMTGA(b, 56);
  // The corners are offset in view space at one depth, so the square faces the camera; h is half
  // its side.
  const float q[12] = {v.x - h, v.y - h, v.z, v.x + h, v.y - h, v.z, v.x - h, v.y + h, v.z, v.x + h, v.y + h, v.z};
  const uint32_t w = word(colour);
  primsAddStripCopyTextured(b, 4, q, kQuadUv, &w, 0);
  primsClose(b);
}

void effectsDrawGroundMarkers() {
  CAMERA* camera = gCurrentCamera;
  if (!camera) return;
  static const uint8_t kGreen[4] = {0, 128, 0, 128};
  for (LEVEL_OBJECT* c : gGroundMarkerChars) {
    SCENE_OBJECT* o = c ? c->sceneObject : nullptr;
    // Characters the current camera has not seen are skipped, as are empty entries.
    if (!o || !(o->seenByCameras & camera->viewBit)) continue;
    const xmathMatrix& m = o->placement[gMatrixBuffer & 1];
    effectsDrawGroundSprite(&m, m.m[13], kGreen, camera, 6, 0.3f, 2.0f, 1);
  }
}

// The table holds bare pointers that effectsDrawGroundMarkers follows, so an object must be taken
// out before it is freed. Every matching entry is cleared.
void effectsRemoveGroundMarker(LEVEL_OBJECT* object) {
  for (LEVEL_OBJECT*& c : gGroundMarkerChars)
    if (c == object) c = nullptr;
}

// ---------------------------------------------------------------- the pickup view

float effectsPickupRise(float timer) {
  // Over a timer running from 5 to 0 the result falls from 1 to 0 in the first half unit, stays 0,
  // and climbs back to 1 in the last: 4.75 and 0.25 both give 0.5.
  if (timer > 4.5f) return (timer - 4.5f) * 2.0f;
  if (timer < 0.5f) return (0.5f - timer) * 2.0f;
  return 0.0f;
}

namespace {

void placePickup() {
  PICKUP_VIEW& v = gPickupView;
  if (!v.object || !v.model) return;
  const float f = effectsPickupRise(v.timer), r = v.model->boundingRadius;
  xmathMatrix t0, ry, rx, t1, a, b, m;
  // The model's centre is moved to the origin first, so that the spin and tilt turn it about its
  // middle; the last translation then sets it in front of the eye.
  xmathTranslationMatrix(&t0, -v.centre.x, -v.centre.y, -v.centre.z);
  xmathRotationMatrixY(&ry, std::fmod(gWorldTime * 3.0f, 6.2831855f));
  xmathRotationMatrixX(&rx, -0.4f);
  // Squaring the rise eases the motion. At f = 1 the model sits two radii down, at 0.5 half a
  // radius, and the distance of 2.5 radii fits the view to any model size.
  xmathTranslationMatrix(&t1, 0.0f, -2.0f * f * f * r, 2.5f * r);
  xmathMultiplyMatrix(&t0, &ry, &a);
  xmathMultiplyMatrix(&a, &rx, &b);
  xmathMultiplyMatrix(&b, &t1, &m);
  // Both matrix buffers get the same placement, so whichever is read shows the model in this
  // position.
  v.object->placement[0] = v.object->placement[1] = m;
}

int32_t pickupViewCallback(SCENE* scene, uint32_t event, uint32_t) {
  PICKUP_VIEW& v = gPickupView;
  switch (event) {
    case 0: {
      // effectsShowPickupModel reads this right after worldCreateScene to learn whether the scene
      // was made.
      v.scene = scene;
      SCENE_OBJECT* eye = objectCreate(scene, nullptr, nullptr);
      CAMERA* c = eye ? cameraCreate(eye) : nullptr;
      v.camera = c;
      if (c) {
        c->flags = (c->flags & ~2u) | 0x4du;
        cameraSetViewportOffset(c, 2204, gScreenHeight - gScreenHeight / 2 + 1948);
        cameraSetViewportSize(c, 200, 200);
        cameraMoveToBack(c);
      }
      worldMoveSceneToBack(scene);
      lightSetAmbient(scene, 50.0f, 50.0f, 50.0f);
      break;
    }
    case 1:
      v.timer -= gFrameTime;
      placePickup();
      return v.timer < 0.0f ? 0 : 1;  // the view ends itself
    // Forgetting the scene here lets the next pickup create a new one.
    case 2: effectsResetPickupView(); break;
    default: break;
  }
  return 1;
}

}  // namespace

namespace {
// The view's scene is still one the world runs (a scene list cleared without its destruction
// event leaves nothing to show in).
bool pickupSceneLive(const SCENE* scene) {
  // Compares addresses along the world's list and reads flags only from a listed scene, so a
  // pointer to a freed scene is never followed.
  for (const SCENE* s = gSceneList; s; s = s->next)
    if (s == scene) return !(s->flags & (SCENE_DYING | SCENE_DEAD));
  return false;
}
}  // namespace

void effectsShowPickupModel(MODEL* model) {
  PICKUP_VIEW& v = gPickupView;
  // Must come before the timer and model are stored, since the reset clears the whole view.
  if (v.scene && !pickupSceneLive(v.scene)) effectsResetPickupView();
  v.timer = 5.0f;
  v.model = model;
  if (!v.scene) {
    worldCreateScene(pickupViewCallback);
  } else if (ASSERT(v.object != nullptr, "Scene but no object? Wierd")) {
    // Only an object that is there is destroyed.
    objectDestroy(v.object);
    v.object = nullptr;
  }
  if (!v.scene || !model) return;
  // A repeated pickup keeps the running scene and camera, and swaps only the object.
  v.object = objectCreate(v.scene, model, nullptr);
  if (v.object) v.object->flags |= 0x8400u;
  v.centre = {0, 0, 0};
  float box[6];
  // This box has its high corner at 3 to 5, unlike an object's bounds. Without a box the centre
  // stays at the origin of the model.
  if (v.object && losGetObjectBox(v.object, 0.0f, box, 0))
    v.centre = {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
  // Placed at once instead of waiting for the scene's next frame event.
  placePickup();
}

// Only forgets the pointers; destroying the scene is left to effectsFreePickupView or to the
// callback's end.
void effectsResetPickupView() { gPickupView = PICKUP_VIEW{}; }

void effectsFreePickupView() {
  // The scene is destroyed only while the world still runs it; the reset that follows also covers
  // a pointer gone stale.
  if (gPickupView.scene && pickupSceneLive(gPickupView.scene)) worldDestroyScene(gPickupView.scene);
  effectsResetPickupView();
}
