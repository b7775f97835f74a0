// Vorsaad's arena battle: his rest points and curves, his flights, attacks and barrel tosses,
// the magnet drain, his hurts, the hero's leap onto him and their fall, his defeat and his cape.
#include "bosses/vorsaad.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/curve.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/harekseqneeds.h"
#include "ai/AIOBJECT.h"
#include "ai/soldierFight.h"
#include "ai/weapons.h"
#include "bosses/bosses.h"
#include "bosses/bossservices.h"
#include "bosses/setpieces.h"
#include "camera/dcam.h"
#include "camera/gamecam.h"
#include "collision/navineeds.h"
#include "collision/physicsmesh.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "level/destruct.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/effects.h"
#include "psys/screenfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/xblight.h"

// Runs a boss battle as a state machine: the transition tables and CONTROL_STATE rows near the end
// choose what he does next, and their enter, update and exit callbacks do the work. Those
// callbacks hand data to one another through gVorsaadBattle, reached as B(), and a few globals for
// flight and magnetism. vorsaadInit resets that block and reads the arena's curves and zones
// before anything flies or attacks, and vorsaadDestroy undoes it. The per-frame hooks around the
// states record the hero's motion, run a second barrel toss beside the current state and step the
// cape. Until vorsaadStartBattle has run, the hooks serve the scripted scenes instead and hits are
// ignored.
VORSAAD_BATTLE gVorsaadBattle;
LEVEL_OBJECT* gVorsaad = nullptr;
// Set together with B().battle, but read by the operations offered to others: while it is 0,
// bossesVorsaadObject gives null and the magnetic strength stays at its base of 150.
int32_t gVorsaadFightActive = 0;
// Nonzero while he is airborne. It picks the hurt reaction, lets vbTakeOff be skipped and sends a
// dying boss through vbDeathLanding first, so a state that lifts or lands him has to keep it
// right.
uint32_t gVorsaadFlying = 0;
// The hero's remaining charge, 100 at the start of the battle and drained to 0 at the magnet.
// Losing it weakens the bolt and quickens the throws.
float gVorsaadMagnetism = 0.0f;
VORSAAD_CAPE gVorsaadCape;
int32_t gVorsaadBallHitHero = 0;

// Each row is a curve's name and the rest points it leaves from and arrives at. In every row the
// arrival is the departure plus one, which pickNextRestPoint and vorsaadFlyUpdate count on when
// they work out rest point numbers, so a row can't be renumbered alone.
const VORSAAD_CURVE_ROW kVorsaadCurves[VORSAAD_CURVES] = {
    {"start", 43, 44},        {"start_to_magnet", 0, 1}, {"magnet_to_2", 2, 3},   {"2_to_magnet", 4, 5},
    {"magnet_to_3", 6, 7},    {"3_to_magnet", 8, 9},     {"magnet_to_4", 10, 11}, {"4_to_magnet", 12, 13},
    {"magnet_to_5", 14, 15},  {"5_to_magnet", 16, 17},   {"magnet_to_6", 18, 19}, {"6_to_magnet", 20, 21},
    {"magnet_to_7", 22, 23},  {"7_to_magnet", 24, 25},   {"start_to_2", 26, 27},  {"2_to_3", 28, 29},
    {"3_to_4", 30, 31},       {"4_to_5", 32, 33},        {"5_to_6", 34, 35},      {"6_to_7", 36, 37},
    {"7_to_1", 38, 39},
};

namespace {
VORSAAD_BATTLE& B() { return gVorsaadBattle; }
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
// Where he faces while draining. His hovering place for the drain is a different point, set in
// readArenaCurves.
const xmathVector kMagnet{11.92f, 6.25f, 14.8f};
constexpr float kCapeColour[3] = {28, 44, 76};
// One mount per cape column, in column order: neighbours here become neighbours in the cloth, and
// the gaps between them set its width.
constexpr const char* kMounts[VORSAAD_CAPE_COLUMNS] = {"POINT1", "POINT3", "POINT5", "POINT7", "POINT9"};

xmathVector add(xmathVector a, xmathVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector sub(xmathVector a, xmathVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector mul(xmathVector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(xmathVector a, xmathVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float len(xmathVector a) { return std::sqrt(dot(a, a)); }
xmathVector cross(xmathVector a, xmathVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector too short to have a direction gives zero, so callers get no motion or a dot product of
// 0 instead of a division by nearly nothing.
xmathVector unit(xmathVector a) {
  const float l = len(a);
  return l > 1e-6f ? mul(a, 1.0f / l) : xmathVector{0, 0, 0};
}
// The object's position in one of its two placement copies, the current one unless a buffer is
// given. A missing object gives the origin, so callers that must tell the two apart have to test
// the pointer themselves.
xmathVector at(const LEVEL_OBJECT* o, int32_t buffer = -1) {
  if (!o || !o->sceneObject) return {0, 0, 0};
  const float* m = o->sceneObject->placement[(buffer < 0 ? gMatrixBuffer : buffer) & 1].m;
  return {m[12], m[13], m[14]};
}
// The placement's Z axis, or plain +Z for a missing object so that the result is still a
// direction.
xmathVector facing(const LEVEL_OBJECT* o) {
  if (!o || !o->sceneObject) return {0, 0, 1};
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[8], m[9], m[10]};
}
LEVEL_OBJECT* hero() { return gPlayerLevelObject; }
void sound(LEVEL_OBJECT* on, const char* script) {
  if (gBossServices.sound) gBossServices.sound(on, script);
}
// Adds to the frame's motion instead of writing the placement, so several moves in one frame add
// up. Props without an ai block are moved through raise and moveObject instead.
void moveBy(LEVEL_OBJECT* o, xmathVector d) {
  if (!o->ai) return;
  o->ai->frameMotion[0] += d.x;
  o->ai->frameMotion[1] += d.y;
  o->ai->frameMotion[2] += d.z;
  if (o->sceneObject) o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
// fmod keeps the sign of its input, so a negative remainder gets a full turn added: -0.5 becomes
// about 5.78.
float wrapAngle(float a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}
// The heading written into this frame's placement.
void setHeading(LEVEL_OBJECT* o, float heading) {
  if (!o->ai || !o->sceneObject) return;
  o->ai->heading = wrapAngle(heading);
  xmathMatrix r;
  xmathRotationMatrixY(&r, o->ai->heading);
  // Only the first twelve numbers are replaced, which leaves the position in 12 to 14 as it was.
  // The axes come from a pure rotation, so a scale in the old ones is not kept.
  xmathMatrix& built = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  for (int k = 0; k < 12; ++k) built.m[k] = r.m[k];
}
// A smoothed turn towards the point (maximum speed and acceleration per frame).
void turnTo(LEVEL_OBJECT* o, xmathVector point, float maxSpeed = 0.15f, float accel = 0.025f) {
  if (!o || !o->ai || !o->sceneObject) return;
  const xmathVector d = sub(point, at(o));
  // A point straight above or below gives no heading to turn to.
  if (std::fabs(d.x) + std::fabs(d.z) < 1e-6f) return;
  // The shorter way round. From heading 6.0 to 0.2 the raw difference is -5.8, which wraps to
  // about 0.48: a small turn onwards instead of nearly a full one back.
  float diff = wrapAngle(std::atan2(d.x, d.z) - o->ai->heading);
  if (diff > kPi) diff -= kTwoPi;
  // The turn speed lives in the battle block and carries over from frame to frame and from state
  // to state. At 0.025 a frame it takes six frames to reach the default limit of 0.15.
  float& v = B().turnSpeed;
  const float wanted = std::fmax(-maxSpeed, std::fmin(maxSpeed, diff));
  if (v < wanted) v = std::fmin(wanted, v + accel);
  else v = std::fmax(wanted, v - accel);
  // The last step is cut to what is left, so he stops on the heading instead of swinging past it.
  if (std::fabs(v) > std::fabs(diff)) v = diff;
  setHeading(o, o->ai->heading + v);
}
bool stateHasA(const LEVEL_OBJECT* o, uint64_t bits) {
  return o && o->ai && o->ai->currentState && (o->ai->currentState->stateFlags & bits);
}
bool inState(const LEVEL_OBJECT* o, const CONTROL_STATE* s) { return o && o->ai && o->ai->currentState == s; }

// ---- mission data ----
CURVE_NODE* curveNamed(const char* name) {
  const MISSION_ROOT* r = gMissionRoot;
  if (!r || !name) return nullptr;
  for (uint32_t i = 0; i < r->tables[MT_DCAM].count; ++i) {
    const uint32_t rec = r->tables[MT_DCAM].offset + i * kMissionTables[MT_DCAM].stride;
    const char* own = missionText(r, rec + dcam_curve::NAME);
    if (own && strcasecmp(own, name) == 0) return Mission_CurveNodes(rec);
  }
  return nullptr;
}
xmathVector curvePoint(const CURVE_NODE* c, float t) {
  float p[3];
  hermiteCurveGetPoint(c, t, p);
  return {p[0], p[1], p[2]};
}
void readArenaCurves() {
  VORSAAD_BATTLE& b = B();
  // Set before the curves are read: the "start" curve, if the mission has it, replaces 43 and 44
  // below, and otherwise these stand.
  b.restPoints[41] = kMagnet;
  b.restPoints[43] = {-57.0f, 10.36f, 15.2f};
  b.restPoints[44] = {-14.3f, 1.5f, 12.21f};
  for (int32_t k = 0; k < VORSAAD_CURVES; ++k) {
    CURVE_NODE* c = curveNamed(kVorsaadCurves[k].name);
    b.curves[k] = c;
    // A missing curve leaves its rest points as they were. findNavCurve skips it too, so that leg
    // is flown without a curve.
    if (!c) continue;
    // A flight runs a curve from its end back to its start: the chain's last point is the
    // departure, its first the arrival.
    const CURVE_NODE* last = c;
    // The limit ends the walk even on a chain that closes on itself.
    for (int32_t n = 0; last->next && n < 127; ++n) last = last->next;
    b.restPoints[kVorsaadCurves[k].from] = curvePoint(last, 1.0f);
    b.restPoints[kVorsaadCurves[k].to] = curvePoint(c, 0.0f);
    const size_t l = std::strlen(kVorsaadCurves[k].name);
    // The suffix is ten characters long. For legs to the magnet the rest point keeps the curve's
    // height but gets a fixed x and z, so it need not lie on the curve's end; after the curve he
    // flies straight on to it.
    if (l > 10 && std::strcmp(kVorsaadCurves[k].name + l - 10, "_to_magnet") == 0) {
      b.restPoints[kVorsaadCurves[k].to].x = 40.05f;
      b.restPoints[kVorsaadCurves[k].to].z = 7.87f;
    }
  }
}
void readAttackZones() {
  for (int32_t i = 0; i < VORSAAD_ZONES; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "attack%d", int(i + 1));
    // The boxes are named from "attack1" up. One that isn't found stays null, and
    // vorsaadCanBeGrabbed passes over it.
    B().zones[i] = suppFindBoxByName(name);
  }
}
// Finds the loaded curve joining the two rest points in either direction, the first in table
// order. The caller has to work out which way it runs; -1 means the leg has no curve.
int32_t findNavCurve(int32_t from, int32_t to) {
  for (int32_t k = 0; k < VORSAAD_CURVES; ++k) {
    if (!B().curves[k]) continue;
    const VORSAAD_CURVE_ROW& r = kVorsaadCurves[k];
    if ((r.from == from && r.to == to) || (r.from == to && r.to == from)) {
      plat_debug_printf("got curve (%d,%d,%d)\n", int(k), int(r.from), int(r.to));
      return k;
    }
  }
  return -1;
}
// The point at parameter u of the whole chain (u 0 the departure, 1 the arrival).
xmathVector chainPoint(const CURVE_NODE* c, float u) {
  int32_t n = 0;
  for (const CURVE_NODE* k = c; k && n < 127; k = k->next) ++n;
  if (n <= 0) return {0, 0, 0};
  // Each node of the chain gets an equal share of u, however long it is. With three nodes, u 0.5
  // gives s 1.5: the second node, halfway along.
  const float s = std::fmax(0.0f, std::fmin(1.0f, u)) * float(n);
  int32_t i = int32_t(s);
  // At u 1 the index would be one past the last node. Holding it back leaves s - i at 1, the end
  // of the last node.
  if (i >= n) i = n - 1;
  const CURVE_NODE* k = c;
  for (int32_t j = 0; j < i && k->next; ++j) k = k->next;
  return curvePoint(k, s - float(i));
}

// ---- the sphere and the tube ----
int32_t sphereHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event != OBJECT_EVENT_FRAME || !gVorsaad || !gVorsaad->sceneObject) return 1;
  // Both the position read and the one written are of the gPrevMatrixBuffer copy, so the sphere
  // stays level with the boss instead of trailing him by a frame.
  const xmathVector root = at(gVorsaad, gPrevMatrixBuffer);
  xmathMatrix& m = o->placement[gPrevMatrixBuffer & 1];
  m.m[12] = root.x, m.m[13] = root.y, m.m[14] = root.z;
  return 1;
}
// Alpha follows tubeVisible frame by frame, so the states just set or clear that flag and don't
// touch the object.
int32_t tubeHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event != OBJECT_EVENT_FRAME) return 1;
  o->alpha = B().tubeVisible ? 255 : 0;
  o->poseDirty[0] = o->poseDirty[1] = 1;
  return 1;
}
// Makes the object invisible, in the boss's room and with its placement copies at his position.
// Null comes back when the model or the scene is missing, which is why users of the result test it
// first.
SCENE_OBJECT* makeShown(MODEL* model, SCENE_OBJECT_HANDLER handler, LEVEL_OBJECT* boss) {
  if (!model || !gMissionScene) return nullptr;
  SCENE_OBJECT* o = objectCreate(gMissionScene, model, handler);
  if (!o) return nullptr;
  o->alpha = 0;
  o->room = boss->sceneObject ? boss->sceneObject->room : -1;
  const xmathVector p = at(boss);
  for (xmathMatrix& m : o->placement) m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  return o;
}

// ---- the field link, the glow and the stun ----
void stunPlayer(LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  if (!h) return;
  effectsStartSeeingStars(h);
  if (gBossServices.damage) gBossServices.damage(boss, h, 0, 1.0f, nullptr, &harekKnockedDown, nullptr);
  sound(boss, "vorsaad_stun");
  B().glow = 0.0f;
}
// Ends a drain, whether it ran its course or a hit broke it off. Clearing toMagnet sends him back
// to the ring of rest points, and with legs at 0 he has to fly two more before another magnet run.
void endDrain(LEVEL_OBJECT* boss) {
  VORSAAD_BATTLE& b = B();
  b.tubeVisible = 0;
  b.toMagnet = 0;
  b.legs = 0;
  // The stop is played only if the loop was started, so a second call stays silent.
  if (b.drainSound) sound(boss, "vorsaad_drain_stop");
  b.drainSound = 0;
}
void heroKnockDown(LEVEL_OBJECT* h) {
  // A hero without health is left in whatever state his death put him.
  if (h && h->ai && h->health > 0) controlStateSet(h, &harekKnockedDown, 0);
}
// Drops the mark that lift and vorsaadIsHeroFree read as "the beam still has him".
void clearHeld() {
  if (hero()) hero()->worldFlags &= ~VORSAAD_HERO_HELD;
}

// The bolt: a charge ball of the boss's bolt weapon held at his hand until released.
void spawnBolt(LEVEL_OBJECT* boss) {
  PROJECTILE_SLOT* s = WepTypes_CreateChargeBall(boss, VORSAAD_RIGHT_HAND, 0);
  B().bolt = s;
  if (s && s->record) s->record->target = hero();
}
void launchBolt(LEVEL_OBJECT* boss) {
  PROJECTILE_SLOT* s = B().bolt;
  // The ball can be gone by the time the animation ends. The stale slot is then forgotten without
  // a launch or its sound.
  if (!s || !s->record || !(s->flags & PROJECTILE_LIVE)) {
    B().bolt = nullptr;
    return;
  }
  // Has to come before the slot is cleared, since the aiming falls back on B().bolt when it is
  // given no ball.
  Vorsaad_AimChargeBall();
  B().bolt = nullptr;
  sound(boss, "vorsaad_bolt_launch");
}
// Gives the ball's own data only for a live slot whose low flag byte says it is a charge ball.
// Another kind of projectile may keep something else in extra, so the cast depends on this test.
CHARGE_BALL_BLOCK* ballOf(PROJECTILE_SLOT* s) {
  return s && s->record && (s->flags & PROJECTILE_LIVE) && (s->flags & 0xFF) == PK_CHARGE_BALL
             ? static_cast<CHARGE_BALL_BLOCK*>(s->record->extra)
             : nullptr;
}
// Lets go of what he has in hand when he is hit or grabbed. Both branches ask for his current
// state, so it must be called before that state is changed.
void releaseHeld(LEVEL_OBJECT* boss) {
  VORSAAD_BATTLE& b = B();
  if (inState(boss, &vbBoltFire) && b.bolt) {
    if (CHARGE_BALL_BLOCK* ball = ballOf(b.bolt)) ball->state = CHARGE_BALL_FINISHED;  // the held bolt drops
    // With the slot cleared, the launch in vbBoltFire's exit callback finds no bolt to throw.
    b.bolt = nullptr;
  }
  if (inState(boss, &vbThrowHold) && b.thrown && b.throwStage < VORSAAD_DONE) {
    const xmathVector h = at(hero());
    // The object is flung wide: each axis is off by up to 5 units either way (500 times 0.01).
    const xmathVector aim{h.x + float(random_int_between(-500, 500)) * 0.01f, h.y + float(random_int_between(-500, 500)) * 0.01f,
                          h.z + float(random_int_between(-500, 500)) * 0.01f};
    CreateThrowCrateObjectWithGravity(boss, b.thrown, &aim, 300, 27.0f, -1.0f);
    b.thrown = nullptr;
    b.throwStage = VORSAAD_DONE;
  }
}
// Asked before an object being lifted is used again, because it can be destroyed between one frame
// and the next.
bool objectGone(const LEVEL_OBJECT* o) { return !o || !o->sceneObject || (o->linkWord & 0x100) || (o->flags & 0x400); }
// The weaker the hero's magnetism, the faster the throw: 27 at 100, 40.5 at 50 and 54 at 0. The
// barrel toss uses half of that.
float throwSpeed() { return 27.0f + 27.0f * (100.0f - gVorsaadMagnetism) * 0.01f; }
void throwAtHero(LEVEL_OBJECT* boss, LEVEL_OBJECT* object, float speed) {
  const float d = len(sub(at(hero()), at(object)));
  // The time of flight decides how far ahead to aim. An object 27 units away thrown at 27 takes 1
  // second, so it goes where the hero should be a second from now.
  const float t = d / speed;
  const xmathVector aim = vorsaadPredictPlayer(t);
  // The throw is fixed by its time or by its speed, with -1 for the one not used. An object
  // already at the hero has a time of 0, so there the speed is given.
  if (t > 0) CreateThrowCrateObjectWithGravity(boss, object, &aim, 300, -1.0f, t);
  else CreateThrowCrateObjectWithGravity(boss, object, &aim, 300, speed, -1.0f);
}
void raise(LEVEL_OBJECT* o, float by) {
  if (!o || !o->sceneObject) return;
  // Both placement copies are shifted alike, so the rise isn't lost when the buffers change over.
  // Besides props, this lifts the hero in the beam.
  for (xmathMatrix& m : o->sceneObject->placement) m.m[13] += by;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
void moveObject(LEVEL_OBJECT* o, xmathVector d) {
  if (!o || !o->sceneObject) return;
  for (xmathMatrix& m : o->sceneObject->placement) m.m[12] += d.x, m.m[13] += d.y, m.m[14] += d.z;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
xmathVector handOf(LEVEL_OBJECT* boss) {
  const xmathVector origin{0, 0, 0};
  // The fallback, one unit above his root, stands when the model has no pose yet or too few bones.
  xmathVector hand = add(at(boss), {0, 1.0f, 0});
  if (boss->sceneObject && boss->sceneObject->model && boss->sceneObject->boneMatrices[0] &&
      boss->sceneObject->model->boneCount() > uint32_t(VORSAAD_RIGHT_HAND))
    suppTransformBonePoint(boss, VORSAAD_RIGHT_HAND, &origin, &hand);
  return hand;
}
}  // namespace

// ---- the operations offered to the others ----
bool vorsaadIsBattleRoom(const LEVEL_OBJECT* boss) {
  if (!boss || !boss->sceneObject || !gMissionRoot) return false;
  const int32_t room = boss->sceneObject->room;
  if (room < 0) return false;
  const int64_t rec = missionRecord(gMissionRoot, MT_ROOM, room);
  if (rec < 0) return false;
  // The room's model name (the record's first word names it).
  const char* name = missionText(gMissionRoot, uint32_t(rec));
  if (!name) return false;
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  // Compares the first six letters of the file name, without its folders and ignoring case, so
  // "rooms/L2_001b.mdl" counts too.
  return strncasecmp(base, "l2_001", 6) == 0;
}

void vorsaadStartBattle(LEVEL_OBJECT* boss) {
  if (!boss || !boss->ai) {
    stateAiRefuse(__FILE__, __LINE__, "vorsaad: no boss");
    return;
  }
  VORSAAD_BATTLE& b = B();
  b.battle = 1;
  gVorsaadFightActive = 1;
  // The battle runs on a copy of his definition in the overlay, because only the default state
  // differs and gVorsaadDef itself is constant. vorsaadInit and vorsaadDestroy put him back on the
  // original before they blank the copy.
  CONTROL_STATE_DEF& overlay = gControlStateDefOverlay[VORSAAD_TYPE];
  overlay = gVorsaadDef;
  overlay.defaultState = &vbTakeOff;
  // He runs the battle's definition from now on (its default state the take-off).
  if (boss->ai->stateDef == &gVorsaadDef) boss->ai->stateDef = &overlay;
  gVorsaadMagnetism = 100.0f;
  if (hero()) {
    // The fight camera turns towards him at most 0.06 a frame (the value goes as the float's bits).
    const float turn = 0.06f;
    uint32_t turnBits;
    std::memcpy(&turnBits, &turn, sizeof turnBits);
    harekSetBossOpponent(hero(), boss, 6, 0, turnBits);
  }
  gCameraFocalAngle = 120.0f;
  // Keeps the loop from being started twice; vorsaadDestroy stops it by the same flag.
  if (!b.arenaSound) {
    sound(nullptr, "vorsaad_arena_loop");
    b.arenaSound = 1;
  }
  // Kept aloft and out of the way: no gravity (0x40) and no collision push (0x400); the floor is
  // his again (bit 3).
  boss->flags |= 0x440;
  boss->flags &= ~0x8u;
  // The scripted hover kept him off the floor mesh; his bolts and his landings run over the
  // triangle beneath him, so he takes it now.
  const xmathVector p = at(boss);
  levelObjectFindFloor(boss, &p, 0);
  // A state flagged with bit 0, such as those of the grab and the fall, is left to finish. Other
  // states are cut short for the take-off.
  if (boss->ai->currentState && !(boss->ai->currentState->stateFlags & csBit(0))) controlStateSet(boss, &vbTakeOff, 0);
}

// Whether the hero may leap onto him now: the boss hovers at a rest point in an unguarded state,
// and the hero stands in one of the attack zones, within 14 units and facing him.
bool vorsaadCanBeGrabbed() {
  LEVEL_OBJECT* boss = gVorsaad;
  LEVEL_OBJECT* h = hero();
  const VORSAAD_BATTLE& b = B();
  if (!boss || !h || !b.battle || !b.arrived || stateHasA(boss, csBit(0))) return false;
  bool inZone = false;
  for (const void* z : b.zones)
    if (z && suppIsObjectInBox(z, h)) inZone = true;
  if (!inZone || suppApproxDistance(boss, h) >= 14.0f) return false;
  // The line from the boss to the hero against the hero's facing: -1 means he looks straight at
  // the boss, and -0.66 allows about 49 degrees to either side.
  const float d = dot(unit(sub(at(h), at(boss))), facing(h));
  return d >= -1.0f && d < -0.66f;
}
int32_t vorsaadHeroLeapReady(LEVEL_OBJECT*) { return vorsaadCanBeGrabbed() ? 1 : 0; }

// 300 at full magnetism, 225 at half and 150 when it is gone. Vorsaad_ChargeBallDamage passes this
// on as the bolt's damage.
float vorsaadMagneticStrength() { return gVorsaadFightActive ? 150.0f + 1.5f * gVorsaadMagnetism : 150.0f; }

void Vorsaad_PlayBossSound(int32_t remark) {
  if (!gVorsaad || remark < 0 || remark > 4) return;
  VORSAAD_BATTLE& b = B();
  // One clock serves all the remarks. One that comes too soon after another is dropped, not saved
  // for later, and a negative time means there is nothing to wait for.
  if (b.remarkTime >= 0 && gWorldTime - b.remarkTime < VORSAAD_REMARK_GAP) return;
  b.remarkTime = gWorldTime;
  char name[32];
  std::snprintf(name, sizeof name, "vorsaad_remark%d", int(remark));
  sound(gVorsaad, name);
}
// The hold variant depends on this: while the mark is set, vorsaadIsHeroFree keeps him in
// vbHoldRelease.
void Vorsaad_ClearHeroFlag() { clearHeld(); }

void Vorsaad_AimChargeBall(PROJECTILE_SLOT* ball) {
  if (!ball) ball = B().bolt;
  CHARGE_BALL_BLOCK* b = ballOf(ball);
  if (!b) return;
  PROJECTILE* p = ball->record;
  b->state = CHARGE_BALL_THROWN;
  // Aims above the root, which is at the hero's feet, and the ball then covers 1.2 units per step
  // along that line.
  const xmathVector chest = add(at(hero()), {0, 1.2f, 0});
  p->direction = unit(sub(chest, p->position));
  b->step = mul(p->direction, 1.2f);
}
// The bolt's damage is his magnetic strength.
float Vorsaad_ChargeBallDamage() { return vorsaadMagneticStrength(); }

LEVEL_OBJECT* bossesVorsaadObject() { return gVorsaadFightActive ? gVorsaad : nullptr; }
bool bossVorsaadHoldsHero() {
  LEVEL_OBJECT* v = gVorsaad;
  return v && (inState(v, &vbHold) || inState(v, &vbHoldAim) || inState(v, &vbHoldBolt) || inState(v, &vbHoldRelease) ||
               inState(v, &vbLiftHold));
}
// The hero's struggle gives up once a lift has ended; in the hold variant the hold lasts until his
// bolt has let go of the hero (the hold release waits for it).
bool bossVorsaadReleasesHero() { return gVorsaad && inState(gVorsaad, &vbLiftEnd); }
int32_t vorsaadArenaHolds(const LEVEL_OBJECT* o) { return o == gVorsaad && gVorsaadFlying ? 1 : 0; }

// Guesses where the hero will be in t seconds. The speed comes from the two positions
// vorsaadPreUpdate last recorded, but the direction is the way he faces. A hero who moved 0.1 in
// 1/60 of a second does 6 units a second, so for t 0.5 the aim is 3 units in front of him.
xmathVector vorsaadPredictPlayer(float t) {
  const VORSAAD_BATTLE& b = B();
  const xmathVector p = at(hero());
  // Without a frame time no speed can be worked out, so his present position has to do.
  if (!(gFrameTime > 0.0f)) return p;
  const float speed = len(sub(b.player, b.playerPrevious)) / gFrameTime;
  return add(p, mul(facing(hero()), speed * t));
}

LEVEL_OBJECT* vorsaadFindThrowObject(int32_t slot, int32_t mode) {
  LEVEL_OBJECT* boss = gVorsaad;
  VORSAAD_BATTLE& b = B();
  LEVEL_OBJECT*& mine = slot == 0 ? b.thrown : b.barrel;
  // The object held by the other throw is left out, so the two can't fight over the same one.
  const LEVEL_OBJECT* other = slot == 0 ? b.barrel : b.thrown;
  // Cleared before the search, so a failed one leaves null and not the previous object.
  mine = nullptr;
  const MISSION_ROOT* r = gMissionRoot;
  if (!boss || !r) return nullptr;
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 0;
  int32_t candidates = 0;
  for (uint32_t i = 0; i < r->tables[MT_PLACED].count && candidates < 100; ++i) {
    const uint32_t rec = r->tables[MT_PLACED].offset + i * kMissionTables[MT_PLACED].stride;
    const int64_t object = missionPointer(r, rec + 8);
    // Placements that point at something other than an object record are passed over before the
    // pointer is used as one.
    if (missionIndexOf(r, MT_OBJECT, object) < 0) continue;
    LEVEL_OBJECT** slotOf = Mission_CreatedSlot(missionAddress(r, object));
    LEVEL_OBJECT* o = slotOf ? *slotOf : nullptr;
    if (!o || o == boss || o == other || o == hero() || !o->sceneObject || objectGone(o)) continue;
    if (missionU32(r, uint32_t(object) + 76) & 1) continue;  // not magnetic
    const float d = suppApproxDistance(boss, o);
    if (d >= 100.0f || !boss->sceneObject || o->sceneObject->room != boss->sceneObject->room) continue;
    if (mode & 2) {
      const xmathVector off = sub(at(o), at(hero()));
      const float dh = len(off);
      // Between 2 and 15 units from the hero and within 45 degrees of his facing (0.7071 is the
      // cosine).
      if (dh < 2.0f || dh > 15.0f || dot(unit(off), facing(hero())) < 0.7071f) continue;
    }
    ++candidates;
    if (!best || d < bestDistance) best = o, bestDistance = d;
  }
  mine = best;
  return best;
}

// ---- init and destroy ----
void vorsaadInit(LEVEL_OBJECT* boss) {
  // What an earlier battle left has to be freed before the block is overwritten. The cape lives
  // outside the block, so it needs its own test.
  vorsaadScriptFree();
  if (gVorsaadCape.mesh.particleCount) physicsMeshDestroy(&gVorsaadCape.mesh);
  gVorsaadBattle = VORSAAD_BATTLE{};
  VORSAAD_BATTLE& b = B();
  b.barrelTime = gWorldTime + VORSAAD_BARREL_GAP;
  gVorsaadFightActive = 0;
  // He must be back on his own definition before the next line blanks the overlay, or he would run
  // on an empty one.
  if (boss && boss->ai && boss->ai->stateDef == &gControlStateDefOverlay[VORSAAD_TYPE]) boss->ai->stateDef = &gVorsaadDef;
  gControlStateDefOverlay[VORSAAD_TYPE] = CONTROL_STATE_DEF{};
  vorsaadScriptInit(boss);
  gMissionCounter &= ~VORSAAD_REGEN_STOP;
  b.restPoint = VORSAAD_START_POINT;
  gVorsaadFlying = 1;
  gLockCancelDistance = 5.0f;
  BOSS_SETUP setup;
  setup.global = &gVorsaad;
  setup.hudModel = "VorsaadHUD_homepose.mdl";
  setup.hudKind = 6;
  miscbossInitMark(boss, setup);
  boss->kind = 32;
  gVorsaad = boss;
  hudSetBoss(boss, "VorsaadHUD_homepose.mdl", 6, 1);
  if (hero()) soldierFightEnterTargetFoe(boss, nullptr);
  b.sphereModel = Mission_GetModel("vorsaad_sphere.mdl", 2, 0);
  if (!b.sphereModel) plat_debug_printf("vorsaad_sphere model\n");
  b.tubeModel = Mission_GetModel("vorsaad_tube.mdl", 2, 0);
  if (!b.tubeModel) plat_debug_printf("vorsaad_tube model\n");
  b.sphere = makeShown(b.sphereModel, sphereHandler, boss);
  b.tube = makeShown(b.tubeModel, tubeHandler, boss);
  readArenaCurves();
  readAttackZones();
  // Made in the arena itself, he starts fighting at once. Anywhere else he stays with the scripted
  // scenes until vorsaadStartBattle is called.
  if (vorsaadIsBattleRoom(boss)) vorsaadStartBattle(boss);
  vorsaadBuildCape(boss);
  // The cloth is built as a flat grid. These 100 steps of 1/60 second let it fall into shape
  // before it is first seen.
  for (int32_t i = 0; i < 100; ++i) physicsMeshUpdate(&gVorsaadCape.mesh, 1.0f / 60.0f, nullptr);
  b.fieldRequest = 0;
}

void vorsaadDestroy(LEVEL_OBJECT* boss) {
  VORSAAD_BATTLE& b = B();
  gMissionCounter &= ~VORSAAD_REGEN_STOP;
  b.bolt = nullptr;
  physicsMeshDestroy(&gVorsaadCape.mesh);
  gVorsaadFightActive = 0;
  // Cleared only if it still names this boss, so destroying an old one doesn't lose a newer one.
  if (gVorsaad == boss) gVorsaad = nullptr;
  vorsaadScriptFree();
  if (b.sphere) objectDestroy(b.sphere);
  if (b.tube) objectDestroy(b.tube);
  b.sphere = b.tube = nullptr;
  if (b.arenaSound) sound(nullptr, "vorsaad_arena_stop");
  b.arenaSound = 0;
  b.battle = 0;
  if (boss && boss->ai && boss->ai->stateDef == &gControlStateDefOverlay[VORSAAD_TYPE]) boss->ai->stateDef = &gVorsaadDef;
  gControlStateDefOverlay[VORSAAD_TYPE] = CONTROL_STATE_DEF{};
}

// ---- every frame ----
int32_t vorsaadPreUpdate(LEVEL_OBJECT* boss) {
  VORSAAD_BATTLE& b = B();
  stateAiUpdateFallState(boss);
  // The old position is put aside before the new one is read below. In the other order both would
  // be equal, and vorsaadPredictPlayer would see a hero standing still.
  b.playerPrevious = b.player;
  vorsaadUpdateFieldSound(boss);
  b.player = at(hero());
  // Before the battle just the scripted scene advances; the barrel toss, the field link and the
  // glow wait.
  if (!b.battle) {
    vorsaadScriptUpdate(boss);
    return 1;
  }
  if (b.tube)
    for (xmathMatrix& m : b.tube->placement) m.m[13] = -0.5f;
  if (b.glow < 7.0f) b.glow = std::fmin(7.0f, b.glow + 0.05f);
  LEVEL_OBJECT* h = hero();
  if (h && h->sceneObject) {
    const xmathVector hp = at(h);
    // Below floor level, or while the two fall together, whatever breakable lies within 2 units of
    // the hero is smashed. The metal effect belongs to the fall alone.
    if (hp.y < 0.0f || b.grabActive) {
      const int32_t broke = destructBlowUpInRadius(h->sceneObject->room, &hp, 2.0f);
      if (broke && b.grabActive && gBossServices.effect) gBossServices.effect("metalshatter", boss, &hp);
    }
  }
  b.fieldRequest = 0;
  // The link hangs on the hero while he is being pulled. Otherwise it hangs on the boss, provided
  // the hero is more than 10 units away and no beam, grab or defeat is going on.
  if (b.pullingHero) {
    b.fieldRequest = 1;
    if (h && h->sceneObject && gCurrentCamera && gCurrentCamera->object)
      screenfxAddFieldLink(h->sceneObject, gCurrentCamera->object, 10.0f, 1.0f);
  } else if (!b.grabActive && b.playerDistance > 10.0f && !b.beamOn && !inState(boss, &vbDefeated)) {
    b.fieldRequest = 1;
    if (boss->sceneObject && gCurrentCamera && gCurrentCamera->object)
      screenfxAddFieldLink(boss->sceneObject, gCurrentCamera->object, 10.0f, 1.0f);
  }
  // Taken after the field link test, which therefore works with the previous frame's distance.
  // Without a hero, 999 keeps vorsaadFlyUpdate from turning towards one.
  b.playerDistance = h ? suppApproxDistance(boss, h) : 999.0f;
  // The barrel toss.
  if (b.barrelStage == VORSAAD_IDLE) {
    if (gWorldTime > b.barrelTime) {
      LEVEL_OBJECT* o = vorsaadFindThrowObject(1, 2);
      if (o) {
        b.barrelStage = 1;
        b.barrelLiftHeight = at(o).y + 4.5f;
        magneticObjectStop(o);  // a circling object stops circling to be lifted
        o->flags |= 0x4000;
        // raise adds the same step to both placement copies, so they have to start out equal or
        // the object would jump between two heights.
        o->sceneObject->placement[gPrevMatrixBuffer & 1] = o->sceneObject->placement[gMatrixBuffer & 1];
        plat_debug_printf("barreltoss object lobj %p obj %p\n", static_cast<void*>(o), static_cast<void*>(o->sceneObject));
      } else {
        // With nothing to throw, the full gap is waited out again instead of searching the mission
        // on each frame.
        b.barrelTime = gWorldTime + VORSAAD_BARREL_GAP;
      }
    }
  } else {
    LEVEL_OBJECT* o = b.barrel;
    bool done = false;
    if (objectGone(o)) {
      plat_debug_printf("finished barreltoss because object died or was deleted\n");
      done = true;
    } else if (b.barrelStage == 1) {
      if (at(o).y < b.barrelLiftHeight) raise(o, std::fmin(0.15f, b.barrelLiftHeight - at(o).y));
      else b.barrelStage = 2;
    } else {
      throwAtHero(boss, o, 0.5f * throwSpeed());
      plat_debug_printf("finished barreltoss\n");
      done = true;
    }
    if (done) {
      b.barrelTime = gWorldTime + VORSAAD_BARREL_GAP;
      b.barrelStage = VORSAAD_IDLE;
      b.barrel = nullptr;
    }
  }
  return 1;
}

void vorsaadPostUpdate(LEVEL_OBJECT* boss) {
  if (!B().battle) vorsaadScriptDrawBeam(boss);
  // A cape whose owner is another object is left alone here; vorsaadCapeUpdate steps that one.
  if (gVorsaadCape.mesh.particleCount && gVorsaadCape.mesh.owner == boss)
    physicsMeshUpdate(&gVorsaadCape.mesh, gFrameTime, nullptr);
}

void vorsaadCapeDraw() {
  if (gVorsaad && gCurrentCamera && gVorsaadCape.mesh.owner == gVorsaad) vorsaadDrawCape(gVorsaad, gCurrentCamera);
}

// ---- the cape ----
void vorsaadBuildCape(LEVEL_OBJECT* boss) {
  PHYSICS_MESH& mesh = gVorsaadCape.mesh;
  physicsMeshDestroy(&mesh);
  physicsMeshCreate(&mesh, VORSAAD_CAPE_PARTICLES, VORSAAD_CAPE_CONSTRAINTS, boss, nullptr);
  const SCENE_OBJECT* so = boss ? boss->sceneObject : nullptr;
  const MODEL* model = so ? so->model : nullptr;
  xmathVector mountAt[VORSAAD_CAPE_COLUMNS] = {};
  bool found[VORSAAD_CAPE_COLUMNS] = {};
  for (int32_t c = 0; c < VORSAAD_CAPE_COLUMNS; ++c) {
    // Stands in for a mount the model lacks, so that the gaps measured below still have two ends.
    mountAt[c] = {0.05f * float(c), 0, 0};
    int32_t bone = 0;
    const uint32_t n = model ? modelMountCount(model) : 0;
    for (uint32_t i = 0; i < n; ++i) {
      const MODEL_MOUNT m = modelMount(model, i);
      if (m.name && std::strcmp(m.name, kMounts[c]) == 0) {
        bone = m.bone;
        // Bone 0 counts as not found, because a particle with bone 0 is a free one.
        found[c] = bone > 0 && uint32_t(bone) < model->boneCount();
        break;
      }
    }
    if (!found[c]) {
      plat_debug_printf("Warning: vorsaad couldn't find mount point called %s\n", kMounts[c]);
      continue;
    }
    mesh.particles[c].bone = bone;
    const xmathVector origin{0, 0, 0};
    if (so->boneMatrices[0]) suppTransformBonePoint(boss, bone, &origin, &mountAt[c]);
  }
  float g[4];
  for (int32_t k = 0; k < 4; ++k) {
    g[k] = len(sub(mountAt[k + 1], mountAt[k]));
    // Mounts that coincide would give links of no length; such a gap becomes 0.05. The test is
    // written this way round so that an invalid number is caught as well.
    if (!(g[k] > 1e-4f)) g[k] = 0.05f;
  }
  const xmathVector base = at(boss);
  for (int32_t i = 0; i < VORSAAD_CAPE_PARTICLES; ++i) {
    const int32_t row = i / VORSAAD_CAPE_COLUMNS, column = i % VORSAAD_CAPE_COLUMNS;
    PHYSICS_PARTICLE& p = mesh.particles[i];
    if (row == 0 && found[column]) p.position = mountAt[column];
    else p.position = add(base, {0.05f * float(column), -0.15f * float(row), 0});
    p.previous = p.position;
    p.acceleration = {0, 0, 0};
    if (row != 0) p.bone = 0;
  }
  // Along the rows: each to the next, the last of a row to the one before it.
  for (int32_t i = 0; i < VORSAAD_CAPE_PARTICLES; ++i) {
    const int32_t row = i / VORSAAD_CAPE_COLUMNS, column = i % VORSAAD_CAPE_COLUMNS;
    PHYSICS_CONSTRAINT& c = mesh.constraints[i];
    c.a = i;
    // The last particle of a row has no right-hand neighbour and links back. In the top row both 3
    // and 4 join the pair 3-4, which keeps one link per particle and the indices equal.
    c.b = column == VORSAAD_CAPE_COLUMNS - 1 ? i - 1 : i + 1;
    // The last two columns share the fourth gap. From row 4 down the cloth widens: 0.02 more per
    // link in row 4, 0.025 in row 5.
    c.restLength = g[column < 3 ? column : 3] + (row >= 4 ? 0.005f * float(row) : 0.0f);
  }
  // Down the columns.
  for (int32_t i = VORSAAD_CAPE_COLUMNS; i < VORSAAD_CAPE_PARTICLES; ++i) {
    // These follow the row links in the same array. With one link per particle across and one per
    // particle below the top row, VORSAAD_CAPE_CONSTRAINTS has to be at least twice the particles
    // less one row.
    PHYSICS_CONSTRAINT& c = mesh.constraints[VORSAAD_CAPE_PARTICLES + i - VORSAAD_CAPE_COLUMNS];
    c.a = i;
    c.b = i - VORSAAD_CAPE_COLUMNS;
    c.restLength = 0.15f;
  }
  physicsMeshUpdate(&mesh, 0, &gVorsaadCape.wind);  // an offset of nothing: no motion is kept
}

void vorsaadCapeCreate() { vorsaadBuildCape(gVorsaad); }
// Steps and draws the cape for whichever object is passed and makes it the owner, which stops
// vorsaadPostUpdate and vorsaadCapeDraw from handling it a second time unless that object is the
// boss.
void vorsaadCapeUpdate(LEVEL_OBJECT* object) {
  if (!gVorsaadCape.mesh.particleCount) return;
  gVorsaadCape.mesh.owner = object;
  // The force is shared by other physics meshes, so the wind is added for this one step and then
  // taken out again.
  const xmathVector saved = gPhysicsMeshForce;
  gPhysicsMeshForce = add(gPhysicsMeshForce, gVorsaadCape.wind);
  physicsMeshUpdate(&gVorsaadCape.mesh, 1.0f / 60.0f, nullptr);
  gPhysicsMeshForce = saved;
  if (gCurrentCamera) vorsaadDrawCape(object, gCurrentCamera);
}
void vorsaadCapeDestroy() { physicsMeshDestroy(&gVorsaadCape.mesh); }
void vorsaadMoveCape(const xmathVector* d) {
  if (d && gVorsaadCape.mesh.particleCount) physicsMeshUpdate(&gVorsaadCape.mesh, 0, d);
}

void vorsaadDrawCape(LEVEL_OBJECT* boss, CAMERA* camera) {
  PHYSICS_MESH& mesh = gVorsaadCape.mesh;
  if (mesh.particleCount != uint32_t(VORSAAD_CAPE_PARTICLES) || !camera) return;
  const PHYSICS_PARTICLE* p = mesh.particles;
  // Indices past the edge are held at the edge. The normals below can thus ask for neighbours on
  // all four sides, and a border point uses itself for the missing one.
  auto P = [&](int32_t r, int32_t c) {
    r = r < 0 ? 0 : r >= VORSAAD_CAPE_ROWS ? VORSAAD_CAPE_ROWS - 1 : r;
    c = c < 0 ? 0 : c >= VORSAAD_CAPE_COLUMNS ? VORSAAD_CAPE_COLUMNS - 1 : c;
    return p[r * VORSAAD_CAPE_COLUMNS + c].position;
  };
  xmathMatrix identity;
  xmathIdentityMatrix(&identity);
  // His own light set lights the cloth; a cape without its boss shows its plain colour.
  xmathMatrix directions{}, colours{};
  uint8_t ambient[3] = {255, 255, 255};
  const SCENE_OBJECT* so = boss ? boss->sceneObject : nullptr;
  if (so) {
    lightGetObjectLightMatrices(const_cast<SCENE_OBJECT*>(so), &directions, &colours);
    for (int i = 0; i < 3; ++i) ambient[i] = so->ambient[i];
  }
  for (int32_t strip = 0; strip < VORSAAD_CAPE_ROWS - 1; ++strip) {
    const xmathVector c = P(strip, 2);
    const xmathVector4 where{c.x, c.y, c.z, 1.0f};
    // A block needs room for its ten vertices in the frame's buffer.
    PRIM_BLOCK* block = primsVertexRoom() >= 10 ? primsOpen(camera, &where, PRIMORDER_OT) : nullptr;
    if (!block) {
      plat_debug_printf("unable to open prims block for cape row %d\n", int(strip));
      // The strips still to come would find the buffer just as full, so the cape is cut short for
      // this frame.
      return;
    }
    primsSetBlend(block, 0);
    primsSetZWriteEnable(block, 1);
    primsSetTextureWrap(block, 1, 1);
    primsSetTextureFromVRAMTGA(block, 54);
    primsSetMatrix(block, &identity, 1);
    float positions[30];
    uint32_t vertexColours[10];
    for (int32_t column = 0; column < VORSAAD_CAPE_COLUMNS; ++column)
      for (int32_t k = 0; k < 2; ++k) {
        // The vertices alternate between the upper and lower row: column 0 gives 0 and 1, column 1
        // gives 2 and 3, up to 9. That is the order a triangle strip needs.
        const int32_t row = strip + k, v = column * 2 + k;
        const xmathVector q = P(row, column);
        // The normal is the cross product of the line between the left and right neighbours and
        // the line between those below and above, so it follows the folds. Swapping the two would
        // light the cloth from behind.
        const xmathVector n = unit(cross(sub(P(row, column + 1), P(row, column - 1)), sub(P(row + 1, column), P(row - 1, column))));
        const float normal[3] = {n.x, n.y, n.z};
        uint8_t lit[4];
        lightGetColourAtPoint(ambient, normal, &directions, &colours, kCapeColour, lit, nullptr);
        positions[v * 3] = q.x, positions[v * 3 + 1] = q.y, positions[v * 3 + 2] = q.z;
        vertexColours[v] = uint32_t(lit[0]) | (uint32_t(lit[1]) << 8) | (uint32_t(lit[2]) << 16) | (uint32_t(lit[3]) << 24);
      }
    primsAddStripCopyUntextured(block, 10, positions, vertexColours, 1);
    primsClose(block);
  }
}

// ---- the hit and the strikes ----
int32_t vorsaadHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  if (!B().battle) return 0;
  if (stateHasA(boss, BOSS_STATE_INVULNERABLE)) return 0;
  VORSAAD_BATTLE& b = B();
  b.beamOn = 0;
  b.pullingHero = 0;
  plat_debug_printf("pulse wave\n");
  stunPlayer(boss);
  // A hit breaks off a drain in progress. If he was still on his way to the magnet, toMagnet stays
  // set and he carries on after the hurt.
  if (b.toMagnet && b.arrived) endDrain(boss);
  b.tubeVisible = 0;
  if (gBossServices.headAnim) gBossServices.headAnim(2);
  releaseHeld(boss);
  const CONTROL_STATE* reaction = gVorsaadFlying ? &vbHurtAir : &vbHurtGround;
  if (gBossServices.damage) gBossServices.damage(attacker, boss, zone, 0.25f, nullptr, reaction, nullptr);
  // Makes sure of the reaction if the damage call didn't start it. A boss without health is left
  // alone.
  if (boss->ai && boss->ai->currentState != reaction && boss->health > 0) controlStateSet(boss, reaction, 0);
  sound(boss, "vorsaad_hurt");
  // Below a fifth of his health he makes a different remark.
  Vorsaad_PlayBossSound(boss->health < 0.2f * boss->maxHealth ? 2 : 1);
  return 1;
}
void vorsaadStrikeCheck(LEVEL_OBJECT*) {
  gStrikeTargetFront = gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
}
const CONTROL_STATE* vorsaadStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  if (gStrikeTargetFront || gStrikeTargetPosSide || gStrikeTargetNegSide) return &harekVorsaadSeq11000;
  return nullptr;
}

// ---- the hero's grab and the fall ----
int32_t vorsaadHeroStateCallback(int32_t step, LEVEL_OBJECT* h, const CONTROL_STATE* state) {
  LEVEL_OBJECT* boss = gVorsaad;
  if (!boss || !h) return 1;
  if (state == &harekVorsaadSeq11000 && step == HAREK_SEQ_ENTER) {
    VORSAAD_BATTLE& b = B();
    // The same pair of flags changes for both of them while they are locked together;
    // vorsaadLandedExit sets both back.
    h->flags = (h->flags & ~0x40u) | 0x400u;
    boss->flags = (boss->flags & ~0x40u) | 0x400u;
    // Before the grab, which puts him into vbGrabbed: what he holds is recognised by the state he
    // is still in.
    releaseHeld(boss);
    suppGrabCharacterInPlace(h, boss, &vbGrabbed, 0, 0, 0);
    ++b.grabCount;
    b.grabActive = 1;
    // On the third, sixth, ninth grab and so on, the circling objects get one per cent faster.
    if (b.grabCount % 3 == 0) magneticObjectsSpeedUp(1.01f);
    if (h->ai) h->ai->steerMode = 2;
    return 1;
  }
  if (state == &harekVorsaadSeq11001) {
    if (step == HAREK_SEQ_ENTER) return vorsaadFallHurt(h, state);
    if (step == HAREK_SEQ_UPDATE) return vorsaadFallUpdate(h, state);
  }
  if (state == &harekVorsaadSeq11002 && step == HAREK_SEQ_EXIT) return harekReleaseGrabBothWays(h, state);
  return 1;
}

int32_t vorsaadFallHurt(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->fallSpeed = 0;
  // The fall costs the boss a tenth of his full health and never takes him below 0. The hero, who
  // runs this callback too, just has his speed cleared.
  if (o == gVorsaad) o->health = std::fmax(0.0f, o->health - 0.1f * o->maxHealth);
  return 1;
}
int32_t vorsaadFallUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  const xmathVector p = at(o);
  if (gBossServices.shake) gBossServices.shake(&p, 0.25f, 10);
  o->fallSpeed -= 9.8f * gFrameTime;
  const float height = p.y - o->floorHeight;
  // The hero isn't moved here; what this callback moves is the boss.
  if (o != hero()) moveBy(o, {0, o->fallSpeed * gFrameTime, 0});
  // The hero's height above his floor decides for both, so their falls end together. The result 1
  // is what takes vbFalling on to vbLanded.
  const float heroHeight = hero() ? at(hero()).y - hero()->floorHeight : height;
  if (heroHeight < 1.0f) {
    if (o == gVorsaad) gVorsaadFlying = 0;
    return 1;
  }
  return 0;
}
int32_t vorsaadGrabbedEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  sound(boss, "vorsaad_landing_hit");
  if (gBossServices.headAnim) gBossServices.headAnim(2);
  b.legs = 0;
  b.pullingHero = 0;
  // A bolt still in his hand would be left hanging in the air as he drops, so a live one is
  // killed. In either case the slot is forgotten.
  if (ballOf(b.bolt)) {
    plat_debug_printf("killed weapon during dive attack\n");
    WepControl_Kill(b.bolt);
  }
  b.bolt = nullptr;
  return 1;
}
int32_t vorsaadLandedEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  sound(boss, "vorsaad_landing");
  return 1;
}
// Undoes what the leap set up: the lock between the two, grabActive and the flags. He counts as
// grounded afterwards, so the take-off that follows is played in full.
int32_t vorsaadLandedExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  if (hero()) suppReleaseGrabbed(hero(), boss);
  b.grabActive = 0;
  b.beamOn = 0;
  gVorsaadFlying = 0;
  if (hero()) hero()->flags = (hero()->flags | 0x40u) & ~0x400u;
  boss->flags = (boss->flags | 0x40u) & ~0x400u;
  return 1;
}
int32_t vorsaadDefeatUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  gVorsaadFlying = 0;
  b.beamOn = 0;
  b.pullingHero = 0;
  // vbDefeated goes back into itself whenever its animation ends, so the flag sees to it that the
  // defeat is reported once.
  if (!b.defeated && boss->ai && boss->ai->timeInState > 0.95f * 1.0f) {
    b.defeated = 1;
    miscbossBossDefeated(boss);
  }
  return 1;
}

// ---- flights ----
int32_t vorsaadTakeOffEnter(LEVEL_OBJECT*, const CONTROL_STATE*) { return gVorsaadFlying ? 0 : 1; }
// He counts as grounded until the lift-off ends, so a hit during it picks vbHurtGround.
int32_t vorsaadLiftOffEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gVorsaadFlying = 0;
  return 1;
}
int32_t vorsaadLiftOffExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gVorsaadFlying = 1;
  return 1;
}
int32_t vorsaadNotFlying(LEVEL_OBJECT*, const CONTROL_STATE*) {
  gVorsaadFlying = 0;
  return 1;
}
int32_t vorsaadReturnOne(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }

namespace {
// Chooses the next leg by its arrival point. b.ring counts the seven places of the ring, and the
// numbers follow the rows of kVorsaadCurves.
void pickNextRestPoint() {
  VORSAAD_BATTLE& b = B();
  const int32_t from = b.restPoint;
  bool advance = true;
  if (b.nextRestPending) {
    b.nextRestPending = 0;
    // From one place to the next: ring 0 gives 27 (start_to_2), ring 1 gives 29 (2_to_3) and ring
    // 6 gives 39 (7_to_1).
    b.restPoint = 27 + 2 * b.ring;
    plat_debug_printf("%d> going to next rest point (%d to %d) wp: %d\n", int(b.ring), int(from), int(b.restPoint - 1), int(b.restPoint));
  } else if (b.toMagnet) {
    b.restPoint = 1 + 4 * b.ring;
    // The ring stays put on the way to the magnet, so that the leg back leads to the following
    // place. With ring 2 he goes to 9 (3_to_magnet) and returns by 11 (magnet_to_4).
    advance = false;
    plat_debug_printf("%d> going to magnet (%d to %d) wp: %d\n", int(b.ring), int(from), int(b.restPoint - 1), int(b.restPoint));
  } else {
    // There is no leg from the magnet to place 1. Without this, ring 6 would give 27, which
    // belongs to start_to_2; with it he returns to place 2.
    if (b.ring == 6) b.ring = 0;
    b.restPoint = 3 + 4 * b.ring;
    plat_debug_printf("%d> from magnet to next ap (%d to %d) wp: %d\n", int(b.ring), int(from), int(b.restPoint - 1), int(b.restPoint));
  }
  if (b.restPoint < 0 || b.restPoint >= VORSAAD_REST_POINTS) b.restPoint = VORSAAD_START_POINT;
  b.arrived = 0;
  if (advance) b.ring = (b.ring + 1) % 7;
}
}  // namespace

int32_t vorsaadHoverEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  // A flight cut short by a hit keeps its curve and goes on from there. In other cases a status of
  // 0 makes vorsaadFlyUpdate look for a curve afresh.
  if (b.navStatus != 1) {
    b.curve = nullptr;
    b.curveIndex = -1;
    b.navStatus = 0;
  }
  // For a magnet run the leg was chosen by vorsaadCondMagnetBranch already; choosing here would
  // replace it.
  if (!b.toMagnet) {
    // The first hover of a battle has to bring him to the start point before the ring begins.
    const bool atStart = b.restPoint == VORSAAD_START_POINT && !b.nextRestPending;
    const bool underWay = !b.arrived && b.navStatus == 1;
    if (!atStart && !underWay) pickNextRestPoint();
  }
  return 1;
}

// Flies him to the current rest point. navStatus 0 looks for a curve, 1 follows it and 2 heads
// straight for the rest point. He chases a point that runs ahead along the curve and moves on when
// he has nearly caught it, so his pace doesn't depend on the curve's parameter.
int32_t vorsaadFlyUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  const xmathVector p = at(boss);
  const xmathVector rest = b.restPoints[b.restPoint];
  xmathVector ahead = rest;
  if (b.navStatus == 0) {
    const int32_t from = b.restPoint == VORSAAD_START_POINT ? 43 : b.restPoint - 1;
    const int32_t k = findNavCurve(from, b.restPoint);
    if (k < 0) {
      plat_debug_printf("No nav curve %d to %d\n", int(from), int(b.restPoint));
      b.navStatus = 2;
    } else {
      b.curveIndex = k;
      b.curve = b.curves[k];
      b.navStatus = 1;
      b.curvePosition = 0.0f;
      // Twenty steps of 0.05 make up the whole curve.
      b.curveStep = 0.05f;
    }
    return 1;
  }
  // The point ahead runs from the curve's "from" end at parameter 1 to its "to" end at 0; a
  // curve joined the other way round is flown forwards.
  auto curveAhead = [&]() {
    const bool reversed = kVorsaadCurves[b.curveIndex].to != b.restPoint;
    const float u = reversed ? b.curvePosition : 1.0f - b.curvePosition;
    return chainPoint(b.curve, u);
  };
  if (b.navStatus == 1) {
    if (!b.curve || b.curveIndex < 0) {
      plat_debug_printf("No nav curve in during stage\n");
      b.navStatus = 2;
    } else {
      ahead = curveAhead();
      if (len(sub(ahead, p)) < 0.15f + 1e-3f) {
        b.curvePosition += b.curveStep;
        // Said once per battle, since the flag is cleared by the reset in vorsaadInit alone. The
        // halfway remark below can come on each flight, as far as the gap between remarks allows.
        if (b.curvePosition > 0.25f && !b.quarterSaid) {
          b.quarterSaid = 1;
          Vorsaad_PlayBossSound(4);
        } else if (b.curvePosition >= 0.5f && b.curvePosition <= b.curveStep + 0.501f) {
          Vorsaad_PlayBossSound(3);
        }
        if (b.curvePosition >= 1.0f) {
          b.curvePosition = 1.0f;
          ++b.legs;
          b.navStatus = 2;
          // Marks the curve's end and counts the leg. vorsaadIsArrived still waits for the rest
          // point itself but, seeing the flag, doesn't count the leg again.
          b.arrived = 1;
        }
        // Looked up again after the step, or he would spend a frame flying to the point he has
        // just reached.
        ahead = b.navStatus == 1 ? curveAhead() : rest;
      }
    }
  }
  if (b.navStatus == 2) ahead = rest;
  // Where he looks is separate from where he flies: with the hero within 20 units he faces him,
  // even if that means flying backwards.
  b.target = b.playerDistance < 20.0f && hero() ? at(hero()) : ahead;
  turnTo(boss, b.target);
  // A long leg without a curve is flown at height 12 by aiming 3 units ahead over the ground.
  // Within 10 units of the rest point he comes down to it directly.
  if (!b.curve && len(sub(ahead, p)) > 10.0f) {
    const xmathVector flat = unit({ahead.x - p.x, 0, ahead.z - p.z});
    ahead = add(p, mul(flat, 3.0f));
    ahead.y = 12.0f;
  }
  const xmathVector d = sub(ahead, p);
  const float l = len(d);
  // 0.14 a frame at 60 frames a second, or 8.4 units a second. Closer than 0.15 he takes the whole
  // remaining way at once and so lands exactly on the point.
  if (l > 0.15f) moveBy(boss, mul(unit(d), std::fmin(l, 0.14f) * gFrameTime * 60.0f));
  else if (l > 1e-4f) moveBy(boss, d);
  return 1;
}

int32_t vorsaadIsArrived(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  VORSAAD_BATTLE& b = B();
  if (len(sub(at(boss), b.restPoints[b.restPoint])) >= 0.15f + 1e-3f) return 0;
  // Legs flown without a curve are counted here; those with one were counted at the curve's end.
  if (!b.arrived) {
    b.arrived = 1;
    ++b.legs;
  }
  return 1;
}
int32_t vorsaadIsGoingToMagnet(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().toMagnet ? 1 : 0; }
// A condition with a side effect: when it holds, it also uses up the counts. It takes two attacks,
// two legs and a hero at height 3 or more.
int32_t vorsaadCondMagnetRun(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  VORSAAD_BATTLE& b = B();
  if (b.attacks > 1 && b.legs > 1 && hero() && at(hero()).y >= 3.0f) {
    b.attacks = b.legs = 0;
    return 1;
  }
  return 0;
}
// After two attacks he moves to the next place in the ring. It clears the attack count, so tChoose
// has to ask vorsaadCondMagnetRun first or the magnet run would never see two attacks.
int32_t vorsaadCondMoveOn(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  VORSAAD_BATTLE& b = B();
  if (b.attacks > 1) {
    b.attacks = 0;
    b.nextRestPending = 1;
    return 1;
  }
  return 0;
}
// Returns 1 either way, so vbMagnetBranch goes on to the taunt whether or not a new leg was set.
int32_t vorsaadCondMagnetBranch(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  VORSAAD_BATTLE& b = B();
  if (b.arrived) {
    // Has to be set before the pick, which chooses the magnet leg by it.
    b.toMagnet = 1;
    b.arrived = 0;
    pickNextRestPoint();
  } else {
    plat_debug_printf("not setting magnet waypoint because was on the way\n");
  }
  return 1;
}
int32_t vorsaadTargetHero(LEVEL_OBJECT*, const CONTROL_STATE*) {
  B().target = at(hero());
  return 1;
}
int32_t vorsaadTurnToHero(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  turnTo(boss, at(hero()));
  return 1;
}
int32_t vorsaadIsFlying(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gVorsaadFlying ? 1 : 0; }
int32_t vorsaadIsDead(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return boss->health <= 0 ? 1 : 0; }

// ---- the magnet drain ----
int32_t vorsaadDrainStartEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  B().drainSound = 1;
  sound(boss, "vorsaad_drain_loop");
  return 1;
}
int32_t vorsaadFaceMagnet(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  turnTo(boss, kMagnet);
  return 1;
}
int32_t vorsaadTubeOn(LEVEL_OBJECT*, const CONTROL_STATE*) {
  B().tubeVisible = 1;
  return 1;
}
// One frame of draining the hero's magnetism, run in vbDrain3 and vbDrain4; the latter goes on
// until nothing is left.
int32_t vorsaadDrainUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  turnTo(boss, kMagnet);
  if (!b.textShown) {
    b.textShown = 1;
    if (gBossServices.text) gBossServices.text(268);
  }
  if (gVorsaadMagnetism > 0.0f) {
    const float before = gVorsaadMagnetism;
    // A sixth per call: draining the full 100 takes about 600 calls, or 10 seconds at 60 a second.
    gVorsaadMagnetism -= 1.0f / 6.0f;
    if (gVorsaadMagnetism <= 0.0f) {
      gVorsaadMagnetism = 0.0f;
      // Losing all his magnetism costs the hero 10000 damage, so the drain has to be broken off
      // before that.
      if (hero()) pickupApplyDamage(hero(), boss, 10000.0f, 0.0f);
    }
    if (!b.collarSoundPlayed && gVorsaadMagnetism < 75.0f && gVorsaadMagnetism >= 50.0f) {
      b.collarSoundPlayed = 1;
      sound(boss, "vorsaad_collar");
    }
    // Acts in the frame that crosses 50, and the mission counter's bit keeps a later drain from
    // repeating it. vorsaadInit and vorsaadDestroy clear the bit.
    if (before >= 50.0f && gVorsaadMagnetism < 50.0f && !(gMissionCounter & VORSAAD_REGEN_STOP)) {
      gMissionCounter |= VORSAAD_REGEN_STOP;
      stunPlayer(boss);
      if (gBossServices.text) gBossServices.text(472);
    }
  }
  if (at(boss).y < 1.0f) moveBy(boss, {0, 0.28f * gFrameTime * 60.0f * gFrameTime, 0});
  return 1;
}
int32_t vorsaadIsMagnetismGone(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gVorsaadMagnetism <= 0.0f ? 1 : 0; }
int32_t vorsaadDrainEndExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  endDrain(boss);
  return 1;
}

// ---- the bolt ----
int32_t vorsaadBoltSpawn(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Counted when the ball appears, so an attack that is interrupted still brings the next move
  // closer. vbHoldBolt uses this as well.
  ++B().attacks;
  spawnBolt(boss);
  return 1;
}
int32_t vorsaadBoltLaunch(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  launchBolt(boss);
  return 1;
}

// ---- pull and throw ----
int32_t vorsaadThrowStartEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  LEVEL_OBJECT* o = vorsaadFindThrowObject(0, 1);
  if (!o) {
    b.throwStage = VORSAAD_DONE;
    // With nothing to throw, the result 0 sends vbThrowStart back to vbChoose, and no attack is
    // counted.
    return 0;
  }
  b.throwStage = VORSAAD_PULL;
  b.pull = 0;
  magneticObjectStop(o);  // a circling object stops circling to be lifted
  o->flags |= 0x4000;
  ++b.attacks;
  return 1;
}
int32_t vorsaadThrowStartUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (B().thrown) turnTo(boss, at(B().thrown));
  return 1;
}
// Carries the object through its stages, one step a frame: the beam reaches it, it rises, comes to
// a place before him, waits there and is thrown.
int32_t vorsaadThrowUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  LEVEL_OBJECT* o = b.thrown;
  // The object may be destroyed at any stage. The throw then counts as done, which keeps the cases
  // below from using a null object.
  if (b.throwStage < VORSAAD_DONE && objectGone(o)) {
    b.thrown = nullptr;
    b.throwStage = VORSAAD_DONE;
  }
  switch (b.throwStage) {
    case VORSAAD_PULL:
      b.pull = std::fmin(1.0f, b.pull + 1.0f / 60.0f);
      b.beamOn = 1;
      b.beamStart = handOf(boss);
      // The beam's end runs from his hand to the object, and pull is the share of the way covered.
      // It arrives after 60 updates.
      b.beamEnd = add(b.beamStart, mul(sub(at(o), b.beamStart), b.pull));
      if (b.pull >= 1.0f) {
        b.throwStage = VORSAAD_LIFT;
        b.liftHeight = at(o).y + 4.5f;
      }
      break;
    case VORSAAD_LIFT:
      if (at(o).y < b.liftHeight) raise(o, std::fmin(0.15f, b.liftHeight - at(o).y));
      else b.throwStage = VORSAAD_CARRY;
      break;
    case VORSAAD_CARRY: {
      // The holding place is 2 units before him and 1 above his root. It is worked out anew each
      // frame, as he may have turned.
      const xmathVector hold = add(add(at(boss), mul(facing(boss), 2.0f)), {0, 1.0f, 0});
      const xmathVector d = sub(hold, at(o));
      const float l = len(d);
      if (l < 0.15f) {
        b.throwStage = VORSAAD_SPIN;
        b.spinUntil = gWorldTime + 2.0f;
      } else {
        moveObject(o, mul(unit(d), std::fmin(l, 0.375f)));
      }
      break;
    }
    case VORSAAD_SPIN:
      if (gWorldTime >= b.spinUntil) b.throwStage = VORSAAD_THROW;
      break;
    case VORSAAD_THROW:
      throwAtHero(boss, o, throwSpeed());
      b.thrown = nullptr;
      b.throwStage = VORSAAD_DONE;
      b.beamOn = 0;
      break;
    case VORSAAD_DONE:
      b.beamOn = 0;
      break;
    default: break;
  }
  return 1;
}
int32_t vorsaadIsStageDone(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  VORSAAD_BATTLE& b = B();
  if (b.throwStage != VORSAAD_DONE) return 0;
  plat_debug_printf("finished throw object\n");
  // Reporting the end also resets the stage, so a throw or lift is reported once.
  b.throwStage = VORSAAD_IDLE;
  return 1;
}
// VORSAAD_DROP is reached only in the hold variant, with the hero at the top; it starts the aiming
// of the bolt.
int32_t vorsaadIsStageHold(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().throwStage == VORSAAD_DROP ? 1 : 0; }

// ---- the magnetic lifts ----
int32_t vorsaadLiftStartEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  VORSAAD_BATTLE& b = B();
  b.throwStage = VORSAAD_PULL;
  b.pull = 0;
  ++b.attacks;
  b.pullingHero = 1;
  return 1;
}
namespace {
// One frame of a lift; hold: the hold variant.
int32_t lift(LEVEL_OBJECT* boss, const CONTROL_STATE*, bool hold) {
  VORSAAD_BATTLE& b = B();
  LEVEL_OBJECT* h = hero();
  if (!h) {
    b.throwStage = VORSAAD_DONE;
    // The hold reports its end by returning 0, which tHold takes to vbLiftEnd; the plain lift is
    // ended through vorsaadIsStageDone.
    return hold ? 0 : 1;
  }
  switch (b.throwStage) {
    case VORSAAD_PULL:
      b.pull = std::fmin(1.0f, b.pull + 1.0f / 60.0f);
      b.beamOn = 1;
      b.beamStart = handOf(boss);
      b.beamEnd = add(b.beamStart, mul(sub(at(h), b.beamStart), b.pull));
      if (b.pull >= 1.0f) {
        b.throwStage = VORSAAD_LIFT;
        b.liftFrames = 0;
        b.pullingHero = 0;
        // 8 units at 0.15 a frame take about 54 frames, which is the hero's time to struggle free.
        b.liftHeight = at(h).y + 8.0f;
        // The struggle state and the held mark go together: the next stage takes him as held only
        // while both are there.
        harekEnterStruggleState(h);
        h->worldFlags |= VORSAAD_HERO_HELD;
        if (!hold && !b.liftSoundPlayed) {
          b.liftSoundPlayed = 1;
          sound(h, "vorsaad_lift");
        }
      }
      break;
    case VORSAAD_LIFT: {
      // Held: he struggles in the beam (and nothing has let him go).
      const bool held = (h->worldFlags & VORSAAD_HERO_HELD) && h->ai && h->ai->currentState == &harekStruggle;
      const float y = at(h).y;
      // A hero who stopped rising is let go; the first frame's raise shows only in the next.
      const bool rising = b.liftFrames++ > 0;
      // Something such as a ceiling may stop him short of the full height. After a second in the
      // state, less than 0.001 of movement in a frame lets him go, or the lift would never end.
      if (rising && boss->ai && boss->ai->timeInState > 1.0f && std::fabs(y - b.playerPrevious.y) < 0.001f &&
          y < b.liftHeight) {
        b.throwStage = VORSAAD_DONE;
        clearHeld();
        break;
      }
      if (held && y < b.liftHeight) {
        raise(h, std::fmin(0.15f, b.liftHeight - y));
      } else if (held && !gPad.waggleDone) {
        b.throwStage = hold ? VORSAAD_DROP : VORSAAD_THROW;
      } else {
        b.throwStage = VORSAAD_DONE;
        clearHeld();
      }
      break;
    }
    case VORSAAD_THROW:
      clearHeld();
      // A tenth of his full health in whole points: 1255 gives 125. It comes before the
      // knock-down, which is skipped if this was his last.
      pickupApplyDamage(h, boss, std::trunc(h->maxHealth * 0.1f), 0.0f);
      heroKnockDown(h);
      b.beamOn = 0;
      b.pullingHero = 0;
      b.throwStage = VORSAAD_DONE;
      break;
    case VORSAAD_DROP:
      turnTo(boss, at(h));
      break;
    default:
      b.beamOn = 0;
      break;
  }
  return hold && b.throwStage == VORSAAD_DONE ? 0 : 1;
}
}  // namespace
int32_t vorsaadLiftUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE* s) { return lift(boss, s, false); }
int32_t vorsaadHoldUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE* s) { return lift(boss, s, true); }
// However the lift ends, the pull must end with it, or the field link would stay on the hero.
int32_t vorsaadPullOff(LEVEL_OBJECT*, const CONTROL_STATE*) {
  B().pullingHero = 0;
  return 1;
}
int32_t vorsaadKeepHero(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  turnTo(boss, at(hero()));
  return 1;
}
// Runs on leaving vbHoldRelease, which ends once the held mark is gone. Clearing it here doesn't
// end that state; it covers an exit by another way, such as a hit.
int32_t vorsaadReleaseHero(LEVEL_OBJECT*, const CONTROL_STATE*) {
  clearHeld();
  heroKnockDown(hero());
  B().beamOn = 0;
  return 1;
}
int32_t vorsaadIsHeroFree(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  if (hero() && (hero()->worldFlags & VORSAAD_HERO_HELD)) return 0;
  B().pullingHero = 0;
  return 1;
}

// ---- the states ----
namespace {
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
constexpr uint32_t cb(uint16_t i) { return csCond(CSCOND_CALLBACK, i); }
// The last argument turns the test round: the row is taken when the callback returned 0, which is
// how an enter callback turns its own state down.
constexpr uint32_t enterZero() { return csCond(CSCOND_ENTER_RESULT, 0, true); }
constexpr uint32_t updateZero() { return csCond(CSCOND_UPDATE_RESULT, 0, true); }
constexpr uint32_t chance(uint32_t n) { return csCond(CSCOND_RANDOM, n); }
// kGuarded marks the states in which the hero can't grab him and vorsaadStartBattle doesn't
// interrupt him.
constexpr uint64_t kFree = csBit(11), kGuarded = csBit(0), kBranch = csBit(13);
// A row's target and the conditions that must hold together. The tables count on being tried from
// the top, so the narrower row comes first and one without conditions last.
#define T(target, ...) {&target, CS_TARGET_STATE, 0, 0, {__VA_ARGS__}}
#define N(t) int32_t(sizeof(t) / sizeof(t[0]))
const CONTROL_TRANSITION tTakeOff[] = {T(vbHover, enterZero()), T(vbLiftOff, ended())};
const CONTROL_TRANSITION tLiftOff[] = {T(vbHover, ended())};
// Both rows want him arrived; the magnet row comes first because the second would hold there as
// well.
const CONTROL_TRANSITION tHover[] = {T(vbMagnetLanding, looped(), cb(C_vorsaadIsArrived), cb(C_vorsaadIsGoingToMagnet)),
                                     T(vbChoose, looped(), cb(C_vorsaadIsArrived))};
// His choice at a rest point. Leaving comes before attacking, then each attack gets its chance in
// turn, and the hold is what remains when none was drawn.
const CONTROL_TRANSITION tChoose[] = {T(vbMagnetBranch, cb(C_vorsaadCondMagnetRun)), T(vbTakeOff, cb(C_vorsaadCondMoveOn)),
                                      T(vbBoltAim, chance(409)), T(vbThrowStart, chance(340)),
                                      T(vbLiftStart, chance(512)), T(vbHoldStart)};
const CONTROL_TRANSITION tMagnetBranch[] = {T(vbTaunt, cb(C_vorsaadCondMagnetBranch))};
const CONTROL_TRANSITION tTaunt[] = {T(vbTakeOff, looped())};
const CONTROL_TRANSITION tMagnetLanding[] = {T(vbDrainStart, ended(), cb(C_vorsaadIsGoingToMagnet)), T(vbRest, ended())};
const CONTROL_TRANSITION tRest[] = {T(vbTakeOff, looped())};
const CONTROL_TRANSITION tDrainStart[] = {T(vbDrain1, ended())};
const CONTROL_TRANSITION tDrain1[] = {T(vbDrain2, looped())};
const CONTROL_TRANSITION tDrain2[] = {T(vbDrain3, ended())};
const CONTROL_TRANSITION tDrain3[] = {T(vbDrain4, ended())};
// Loops for as long as magnetism is left. Apart from that, a hit gets him out of it.
const CONTROL_TRANSITION tDrain4[] = {T(vbDrain5, looped(), cb(C_vorsaadIsMagnetismGone))};
const CONTROL_TRANSITION tDrain5[] = {T(vbDrainEnd, ended())};
const CONTROL_TRANSITION tDrainEnd[] = {T(vbHover, ended())};
const CONTROL_TRANSITION tBoltAim[] = {T(vbBoltFire, ended())};
const CONTROL_TRANSITION tBoltFire[] = {T(vbBoltRecover, ended())};
const CONTROL_TRANSITION tBoltRecover[] = {T(vbChoose, ended())};
const CONTROL_TRANSITION tThrowStart[] = {T(vbChoose, enterZero()), T(vbThrowHold, ended())};
const CONTROL_TRANSITION tThrowHold[] = {T(vbThrowEnd, looped(), cb(C_vorsaadIsStageDone))};
const CONTROL_TRANSITION tThrowEnd[] = {T(vbChoose, ended())};
const CONTROL_TRANSITION tLiftStart[] = {T(vbChoose, enterZero()), T(vbLiftHold, ended())};
const CONTROL_TRANSITION tLiftHold[] = {T(vbLiftEnd, looped(), cb(C_vorsaadIsStageDone))};
const CONTROL_TRANSITION tLiftEnd[] = {T(vbChoose, ended())};
const CONTROL_TRANSITION tHoldStart[] = {T(vbChoose, enterZero()), T(vbHold, ended())};
// Either the hold has failed or ended, or the hero is up and the bolt can be aimed.
const CONTROL_TRANSITION tHold[] = {T(vbLiftEnd, updateZero()), T(vbHoldAim, cb(C_vorsaadIsStageHold))};
const CONTROL_TRANSITION tHoldAim[] = {T(vbHoldBolt, ended())};
const CONTROL_TRANSITION tHoldBolt[] = {T(vbHoldRelease, ended())};
const CONTROL_TRANSITION tHoldRelease[] = {T(vbLiftEnd, cb(C_vorsaadIsHeroFree))};
const CONTROL_TRANSITION tHurtAir[] = {T(vbDeath, ended(), cb(C_vorsaadIsDead)), T(vbTakeOff, ended())};
// If he was bound for the magnet he lifts off again to get there; the death row stands first so
// that a dead boss doesn't fly away.
const CONTROL_TRANSITION tHurtGround[] = {T(vbDeath, ended(), cb(C_vorsaadIsDead)),
                                          T(vbLiftOff, ended(), cb(C_vorsaadIsGoingToMagnet)), T(vbTakeOff, ended())};
const CONTROL_TRANSITION tGrabbed[] = {T(vbFalling, ended())};
const CONTROL_TRANSITION tFalling[] = {T(vbLanded, csCond(CSCOND_UPDATE_RESULT))};
const CONTROL_TRANSITION tLanded[] = {T(vbDeath, ended(), cb(C_vorsaadIsDead)), T(vbTakeOff, ended())};
// An airborne boss lands before he collapses; one on the ground collapses at once.
const CONTROL_TRANSITION tDeath[] = {T(vbDeathLanding, cb(C_vorsaadIsFlying)), T(vbDefeated)};
const CONTROL_TRANSITION tDeathLanding[] = {T(vbDefeated, ended())};
const CONTROL_TRANSITION tDefeated[] = {T(vbDefeated, ended())};
// Takes the name's text and the row count from the arguments themselves, so neither can fall out
// of step with the table. A 0 for a callback means none.
#define S(name, anim, speed, tr, en, up, ex, fl) \
  const CONTROL_STATE name = {#name, anim, 0, speed, 1.0f, tr, N(tr), en, up, ex, nullptr, fl};
#define B_(name, tr) const CONTROL_STATE name = {#name, CS_BRANCH, CS_BRANCH, 1.0f, 1.0f, tr, N(tr), 0, 0, 0, nullptr, kBranch};
}  // namespace

// States may share an animation and differ in callbacks and transitions: vbThrowStart, vbLiftStart
// and vbHoldStart look alike, so the hero can't tell from the opening which attack is coming.
S(vbTakeOff, 10001, 1.0f, tTakeOff, C_vorsaadTakeOffEnter, 0, 0, kFree)
S(vbLiftOff, 11008, 1.3f, tLiftOff, C_vorsaadLiftOffEnter, 0, C_vorsaadLiftOffExit, kFree)
S(vbHover, 10002, 1.0f, tHover, C_vorsaadHoverEnter, C_vorsaadFlyUpdate, C_vorsaadReturnOne, kFree)
B_(vbChoose, tChoose)
B_(vbMagnetBranch, tMagnetBranch)
S(vbTaunt, 10005, 3.0f, tTaunt, C_vorsaadTargetHero, C_vorsaadTurnToHero, 0, kFree)
S(vbMagnetLanding, 10003, 1.0f, tMagnetLanding, C_vorsaadNotFlying, 0, C_vorsaadNotFlying, kFree)
S(vbRest, 10005, 1.0f, tRest, 0, 0, 0, kFree)
S(vbDrainStart, 10007, 1.0f, tDrainStart, C_vorsaadDrainStartEnter, C_vorsaadFaceMagnet, 0, kFree)
S(vbDrain1, 10008, 1.0f, tDrain1, C_vorsaadTubeOn, 0, 0, kFree)
S(vbDrain2, 10009, 1.0f, tDrain2, 0, 0, 0, kFree)
S(vbDrain3, 10125, 1.0f, tDrain3, 0, C_vorsaadDrainUpdate, 0, kFree)
S(vbDrain4, 10126, 1.0f, tDrain4, 0, C_vorsaadDrainUpdate, 0, kFree)
S(vbDrain5, 10127, 1.0f, tDrain5, 0, 0, 0, kFree)
S(vbDrainEnd, 10128, 1.0f, tDrainEnd, 0, 0, C_vorsaadDrainEndExit, kFree)
S(vbBoltAim, 10109, 1.0f, tBoltAim, C_vorsaadTargetHero, C_vorsaadTurnToHero, 0, kFree)
S(vbBoltFire, 10110, 1.0f, tBoltFire, C_vorsaadBoltSpawn, C_vorsaadTurnToHero, C_vorsaadBoltLaunch, kFree)
S(vbBoltRecover, 10111, 1.0f, tBoltRecover, 0, C_vorsaadTurnToHero, 0, kFree)
S(vbThrowStart, 10101, 1.7f, tThrowStart, C_vorsaadThrowStartEnter, C_vorsaadThrowStartUpdate, 0, kFree)
S(vbThrowHold, 10103, 1.7f, tThrowHold, 0, C_vorsaadThrowUpdate, C_vorsaadReturnOne, kFree)
S(vbThrowEnd, 10102, 1.7f, tThrowEnd, 0, 0, 0, kFree)
S(vbLiftStart, 10101, 1.7f, tLiftStart, C_vorsaadLiftStartEnter, 0, 0, kFree)
S(vbLiftHold, 10103, 1.7f, tLiftHold, 0, C_vorsaadLiftUpdate, C_vorsaadPullOff, kFree)
S(vbLiftEnd, 10102, 1.7f, tLiftEnd, 0, 0, 0, kFree)
S(vbHoldStart, 10101, 1.7f, tHoldStart, C_vorsaadLiftStartEnter, 0, 0, kFree)
S(vbHold, 10103, 1.7f, tHold, 0, C_vorsaadHoldUpdate, C_vorsaadPullOff, kFree)
S(vbHoldAim, 10109, 1.7f, tHoldAim, 0, C_vorsaadKeepHero, 0, kFree)
S(vbHoldBolt, 10110, 1.7f, tHoldBolt, C_vorsaadBoltSpawn, C_vorsaadKeepHero, C_vorsaadBoltLaunch, kFree)
S(vbHoldRelease, 10103, 1.7f, tHoldRelease, 0, C_vorsaadKeepHero, C_vorsaadReleaseHero, kFree)
S(vbHurtAir, 10105, 1.0f, tHurtAir, 0, 0, 0, kBranch)
S(vbHurtGround, 10106, 1.0f, tHurtGround, 0, 0, 0, kBranch)
S(vbGrabbed, 11000, 1.0f, tGrabbed, C_vorsaadGrabbedEnter, 0, 0, kGuarded)
S(vbFalling, 11001, 1.0f, tFalling, C_vorsaadFallHurt, C_vorsaadFallUpdate, 0, kGuarded)
S(vbLanded, 11002, 1.0f, tLanded, C_vorsaadLandedEnter, 0, C_vorsaadLandedExit, kGuarded)
const CONTROL_STATE vbDeath = {"vbDeath", CS_BRANCH, CS_BRANCH, 1.0f, 1.0f, tDeath, N(tDeath), 0, 0, 0, nullptr, kGuarded | kBranch};
// He counts as grounded from here on, even though the landing animation is still playing.
S(vbDeathLanding, 10003, 1.0f, tDeathLanding, 0, C_vorsaadNotFlying, 0, kGuarded)
S(vbDefeated, 10130, 1.7f, tDefeated, 0, C_vorsaadDefeatUpdate, 0, kGuarded)
#undef S
#undef B_
#undef T
#undef N

const CONTROL_STATE_DEF gVorsaadDef = {"vorsaad", &vsHover, 1.0f, 0, ~uint64_t(0), C_vorsaadInit, C_vorsaadPreUpdate,
                                       C_vorsaadPostUpdate, 0, nullptr, nullptr, nullptr, 0, C_vorsaadDestroy,
                                       C_vorsaadHit, 0, 0, C_vorsaadStrikeCheck, C_vorsaadStrikeState};
