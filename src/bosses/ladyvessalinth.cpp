// The Vessalinth battle: her states, her blows and strikes, and her arena of pylons, fence
// generators, rake lines, ascent points, throwables and the ledge.
#include "bosses/ladyvessalinth.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "bosses/setpieces.h"
#include "camera/gamecam.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "frontend/hud.h"
#include "level/door.h"
#include "level/levelobj.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/glass.h"
#include "core/platform/vyx/d3dlog.h"
#include "collision/los.h"
#include "ai/harekseqneeds.h"
#include "psys/lightning.h"
#include "psys/shockwave.h"
#include "psys/swipetrail.h"
#include "psys/weather.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"

// Runs a four-stage boss fight as a state machine around one shared record, gVessalinth. The
// pre-update refreshes the hero's distance, the timers, the arena objects and the signal count;
// the hub states then ask a decide function for the current stage (0 roof, 1 yard, 2 hall, 3
// ledge) and queue the move it returns. The moves' enter, update and exit callbacks shift her,
// change the stage and set strikeKind, which opens a special strike to the hero. Init must build
// the arena before the updates run, and destroy releases the particle systems, trails and pylon
// array that the record holds.
VESSALINTH_BATTLE gVessalinth;
LEVEL_OBJECT* gLadyVessalinth = nullptr;

// She is put here when the jump to the hall ends, in the same step that switches her to stage 2.
const xmathVector kVessalinthHallEntry{28.9f, 0, 7.1f};
// The ledge leap ends here, still with the hall as her room, and stage 3 begins.
const xmathVector kVessalinthLedgeStart{28.9f, 0, 6.8f};
// A character counts as teetering only while he faces this point to within a quarter turn; see
// vessalinthOnTeeterEdge.
const xmathVector kVessalinthLookAt{42.4f, 4.8f, 20.4f};
// The roof landing point: the hero starts the battle on the roof before her.
const xmathVector kVessalinthArenaStart{7.2f, 3.0f, -1.2f};
// The landing point of the ledge chase. She waits here, below the hero, while his heading stays
// locked.
const xmathVector kVessalinthYardPoint{-5.2f, -2.0f, -2.5f};

namespace {
constexpr float kPi = 3.141592653589793f;
constexpr float kTwoPi = 6.283185307179586f;
constexpr uint32_t kBlend = CST_BLEND_01;
// Packs a callback index into a condition word, so that a transition table can name one of the
// condition functions further down.
constexpr uint32_t cb(uint16_t index) { return csCond(CSCOND_CALLBACK, index); }
constexpr uint32_t kEnded = csCond(CSCOND_BACKGROUND_ANIM_ENDED);
constexpr uint64_t kInvulnerable = csBit(5);

VESSALINTH_BATTLE& B() { return gVessalinth; }

// ---- small geometry ----
xmathVector pos(const LEVEL_OBJECT* o) {
  // An object keeps two placement matrices, and the low bit of gMatrixBuffer picks the one read
  // here; elements 12 to 14 are the translation. Neither the object nor its scene object is
  // checked, so both must exist before the call.
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
xmathVector forward(const LEVEL_OBJECT* o) {
  // Elements 8 to 10 are the object's z axis, which matches the convention that heading 0 looks
  // along +z.
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[8], m[9], m[10]};
}
float dist(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}
float flatDist(const xmathVector& a, const xmathVector& b) { return std::hypot(a.x - b.x, a.z - b.z); }
xmathVector lerp(const xmathVector& a, const xmathVector& b, float t) {
  // The factor is not clamped: a t outside 0 to 1 gives a point beyond the ends, so callers limit
  // it themselves.
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// Accepts null, so lookups and stored pointers can be passed straight in. The scene object is
// tested too, because pos() and forward() read through it.
bool live(const LEVEL_OBJECT* o) { return o && o->sceneObject && !(o->linkWord & LOBJ_LINK_DESTROYED); }
// Gives -1 for a missing object, which lets the decide functions compare rooms without testing the
// hero first.
int32_t roomOf(const LEVEL_OBJECT* o) { return o && o->sceneObject ? o->sceneObject->room : -1; }
// Returns null when the player's object is missing or destroyed; callers treat that as having no
// hero.
LEVEL_OBJECT* hero() { return live(gPlayerLevelObject) ? gPlayerLevelObject : nullptr; }
// Puts the object at the point of the room facing the heading (both matrix copies).
void teleport(LEVEL_OBJECT* o, const xmathVector& p, int32_t room, float heading = -1) {
  if (!live(o)) return;
  for (xmathMatrix& m : o->sceneObject->placement) {
    // A negative heading, the default, means that the present rotation stays. A real facing must
    // therefore be passed as 0 or more: -pi has to become pi first, as the ascent does.
    if (heading >= 0) {
      xmathMatrix r;
      xmathRotationMatrixY(&r, heading);
      // The first twelve elements hold the three rotation axes; the translation row is written
      // separately below.
      for (int k = 0; k < 12; ++k) m.m[k] = r.m[k];
    }
    m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  }
  // The AI's heading has to match the matrix, since turnTowards starts from this number and would
  // otherwise swing her back from the old one.
  if (heading >= 0 && o->ai) o->ai->heading = heading;
  o->sceneObject->room = int16_t(room);
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  // A fall in progress must not carry its speed over to the new place.
  o->fallSpeed = 0;
}
// The heading from a to b (0 along +z).
float headingTo(const xmathVector& a, const xmathVector& b) {
  // With x as the first argument the angle is 0 along +z and grows towards +x. A point straight
  // along -x gives -pi/2, which the next line turns into 3pi/2, so the result runs from 0 to 2pi.
  float h = std::atan2(b.x - a.x, b.z - a.z);
  if (h < 0) h += kTwoPi;
  return h;
}
// The character faces the point within the angle (flattened).
bool faces(const LEVEL_OBJECT* o, const xmathVector& p, float angle) {
  const xmathVector f = forward(o), at = pos(o);
  const float dx = p.x - at.x, dz = p.z - at.z;
  const float l = std::hypot(dx, dz), fl = std::hypot(f.x, f.z);
  // When the point is right on top of the character, or his facing is vertical, there is no flat
  // direction to compare, and he counts as facing it. This also avoids a division by zero.
  if (l < 1e-5f || fl < 1e-5f) return true;
  // Cosines are compared instead of angles, and the angle counts to each side: pi/4 accepts 45
  // degrees left or right, a cosine of about 0.707 or more.
  return (dx * f.x + dz * f.z) / (l * fl) >= std::cos(angle);
}
// Turns the boss towards the point at the rate (radians a second).
void turnTowards(LEVEL_OBJECT* o, const xmathVector& p, float rate) {
  AI_DATA* a = o->ai;
  const xmathVector at = pos(o);
  // Directly above or below the target there is no heading to turn to, so she keeps hers.
  if (flatDist(at, p) < 1e-4f) return;
  const float want = headingTo(at, p);
  // Brings the difference into 0 to 2pi so that the shorter way can be picked. From heading 6.0 to
  // 0.2 it is 0.2 - 6.0 + 6.283 = 0.483, a small turn forward and not 5.8 back.
  float diff = std::fmod(want - a->heading + kTwoPi, kTwoPi);
  const float step = rate * gFrameTime;
  // Below pi the turn goes up, otherwise down. The fmin stops it at the wanted heading, so a long
  // frame cannot overshoot.
  if (diff < kPi) a->heading += std::fmin(diff, step);
  else a->heading -= std::fmin(kTwoPi - diff, step);
  a->heading = std::fmod(a->heading + kTwoPi, kTwoPi);
  xmathMatrix r;
  xmathRotationMatrixY(&r, a->heading);
  // The rotation goes into the copy picked by gPrevMatrixBuffer, while pos() and forward() read
  // the one picked by gMatrixBuffer. The translation in it is left alone.
  xmathMatrix& built = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  for (int k = 0; k < 12; ++k) built.m[k] = r.m[k];
}
void say(LEVEL_OBJECT* o, const char* script) { gBossServices.sound(o, script); }

// ---- the voice ----
const char* const kVoiceLines[VESSALINTH_VOICE_LINES] = {
    "vessalinth_line01", "vessalinth_line02", "vessalinth_line03", "vessalinth_line04",
    "vessalinth_line05", "vessalinth_line06", "vessalinth_line07", "vessalinth_line08",
    "vessalinth_line09", "vessalinth_line10", "vessalinth_line11", "vessalinth_line12"};
void nextVoiceLine(LEVEL_OBJECT* o) {
  VESSALINTH_BATTLE& b = B();
  // The twelve lines play in order, one for each call. After the last the index stays at its
  // limit, so further calls play the closing line and never read past the table.
  say(o, b.voiceLine < VESSALINTH_VOICE_LINES ? kVoiceLines[b.voiceLine] : "vessalinth_closing");
  if (b.voiceLine < VESSALINTH_VOICE_LINES) ++b.voiceLine;
}

// ---- the arena's fixed tables ----
struct RakeRow {
  xmathVector start, end;
  int32_t followOn;
  // Heights of the ground line under the two ends of the rake; buildRakeLines interpolates between
  // them to aim the samples.
  float groundFrom, groundTo;
};
// The order of the rows is the order of play, since rakeIndex steps through them: two lines at z
// -7.6, then two at z 7.6. In each pair the rakes start at the outer ends and run towards the
// middle.
const RakeRow kRakes[VESSALINTH_RAKE_LINES] = {
    {{18.4f, 3, -7.6f}, {14.4f, 3, -7.6f}, 0, -0.453125f, -0.55f},
    {{-2.4f, 3, -7.6f}, {1.4f, 3, -7.6f}, 1, -0.453125f, -0.55f},
    {{-2.4f, 3, 7.6f}, {1.4f, 3, 7.6f}, 0, 9.5f, 7.6f},
    {{18.4f, 3, 7.6f}, {14.4f, 3, 7.6f}, 1, 9.5f, 7.6f},
};
// Three points on each side of the roof. The facing of -pi is not ready for teleport, which reads
// a negative heading as "keep", so vessalinthAscentEnter adds a full turn first.
const VESSALINTH_ASCENT kAscents[VESSALINTH_ASCENTS] = {
    {{8, 3, -7}, -kPi, 1, 0}, {{0.25f, 3, -7}, -kPi, 0, 0}, {{15.25f, 3, -7}, -kPi, 0, 0},
    {{8, 3, 7}, 0, 1, 0},     {{0.25f, 3, 7}, 0, 0, 0},     {{15.25f, 3, 7}, 0, 0, 0},
};
const char* const kClawNames[2] = {"LEFTCLAW%d", "RIGHTCLAW%d"};

void buildRakeLines() {
  for (int32_t i = 0; i < VESSALINTH_RAKE_LINES; ++i) {
    VESSALINTH_RAKE_LINE& l = B().rakes[i];
    const RakeRow& r = kRakes[i];
    l.start = r.start, l.end = r.end, l.followOn = r.followOn, l.sampleCount = VESSALINTH_RAKE_SAMPLES;
    for (int32_t k = 0; k < VESSALINTH_RAKE_SAMPLES; ++k) {
      // Dividing by one less than the count puts the first sample exactly on the start and the
      // last exactly on the end. It needs at least two samples.
      const float t = float(k) / float(VESSALINTH_RAKE_SAMPLES - 1);
      xmathVector p = lerp(r.start, r.end, t);
      // Samples lie 1.0 above the line she travels, and vessalinthRakeUpdate places its flames
      // between the first and the last of them.
      p.y += 1.0f;
      // The matching point of the ground line below the pipe.
      const xmathVector g{p.x, r.groundFrom + (r.groundTo - r.groundFrom) * t, p.z};
      xmathVector d{g.x - p.x, g.y - p.y, g.z - p.z};
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (len > 1e-6f) d = {d.x / len, d.y / len, d.z / len};
      l.samples[k] = {p, d};
    }
  }
}

LEVEL_OBJECT* findNamed(const char* name) {
  // Walks the whole level list and returns the first live object whose placed name matches,
  // whatever its letter case.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (live(o) && strcasecmp(levelObjectPlacedName(o), name) == 0) return o;
  return nullptr;
}
bool isGenerator(const LEVEL_OBJECT* o) {
  for (int32_t i = 0; i < B().generatorCount; ++i)
    if (B().generators[i].object == o) return true;
  return false;
}
bool isPylon(const LEVEL_OBJECT* o) {
  for (int32_t i = 0; i < B().pylonCount; ++i)
    if (B().pylons[i].object == o) return true;
  return false;
}
bool isPlacedObject(const LEVEL_OBJECT* o) {
  const MISSION_ROOT* r = gMissionRoot;
  if (!r || !o->missionEntry) return false;
  // True for objects that come from the mission's table of placed things. Objects without a
  // mission entry, such as ones made during play, are refused before the lookup.
  return missionIndexOf(r, MT_PLACED, missionOffsetOf(r, o->missionEntry)) >= 0;
}
// The door of the heli-gate by its name in any room of the mission.
LEVEL_OBJECT* findDoor(const char* name) {
  const MISSION_ROOT* r = gMissionRoot;
  if (!r) return nullptr;
  for (uint32_t i = 0; i < r->tables[MT_ROOM].count; ++i) {
    const void* room = missionAddress(r, missionRecord(r, MT_ROOM, i));
    // A negative record means that this room has no such door. A record whose door has no object
    // yet does not end the search either; the next room is tried.
    const int64_t rec = room ? doorFindRecordByName(room, name, 0) : -1;
    if (rec >= 0)
      if (LEVEL_OBJECT* d = doorRecordObject(uint32_t(rec))) return d;
  }
  return nullptr;
}
// This is a function and not a macro, so the file and line it reports are always its own. The text
// alone has to tell one failure from another.
void refuse(const char* text) { stateAiRefuse(__FILE__, __LINE__, text); }

void setUpPylons() {
  VESSALINTH_BATTLE& b = B();
  // The pylons are the members of this AI group. Without the group the cycle stays switched off
  // and the rest of the arena is still built.
  const void* group = suppFindGroupByName("Pylons");
  if (!group) {
    refuse("No pylon AI group in mission!");
    return;
  }
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t g = missionOffsetOf(r, group);
  // The group record holds a pointer to its member array at offset 4 and the number of members at
  // offset 8.
  const int64_t members = missionPointer(r, uint32_t(g) + 4);
  const int32_t n = missionI32(r, uint32_t(g) + 8);
  // The count comes from mission data, so it must lie in 1 to 64, and its 8-byte entries must fit
  // inside the data, before anything is allocated or read.
  if (members < 0 || n <= 0 || n > 64 || !missionFits(r, uint64_t(members), uint64_t(n) * 8)) return;
  // The array has room for all members, but pylonCount grows just for those with a live object, so
  // loops must stop at pylonCount. vessalinthArenaDestroy owns the release.
  b.pylons = new VESSALINTH_PYLON[size_t(n)];
  for (int32_t k = 0; k < n; ++k) {
    const int64_t c = missionPointer(r, uint32_t(members + 8 * k));
    LEVEL_OBJECT* o = c >= 0 ? Mission_CharacterObject(missionAddress(r, c)) : nullptr;
    if (!live(o)) continue;
    VESSALINTH_PYLON& p = b.pylons[b.pylonCount++];
    p = VESSALINTH_PYLON{};
    p.object = o;
    p.healthSnapshot = o->health;
    // Gives a speed from 1.0 to 1 + 999 * 0.0015 = 2.4985, so the pylons do not idle in step.
    p.idleSpeed = 1.0f + float(effectsRandom() % 1000) * 0.0015f;
    // Its idle starts at its own speed.
    if (objectFindAnimation(o->sceneObject, 0))
      objectSetAnimationSpeed(o->sceneObject, objectStartAnimation(o->sceneObject, 0, 0), p.idleSpeed);
  }
  // vessalinthPylonCycle returns at once while this is 0, which covers a group whose members are
  // all dead or absent.
  b.pylonsRunning = b.pylonCount > 0;
}

void setUpGenerators() {
  VESSALINTH_BATTLE& b = B();
  // The list stays packed: a generator that is not found is reported and skipped, and the next one
  // takes its slot. An index is thus no proof of which number in the name it belongs to.
  b.generatorCount = 0;
  for (int32_t n = 1; n <= VESSALINTH_GENERATORS; ++n) {
    char name[40];
    std::snprintf(name, sizeof name, "M8 Fence Generator 0%d", int(n));
    LEVEL_OBJECT* o = findNamed(name);
    if (!o) {
      char text[80];
      std::snprintf(text, sizeof text, "Couldn't find fusebox %s in level!", name);
      refuse(text);
      continue;
    }
    VESSALINTH_GENERATOR& g = b.generators[b.generatorCount++];
    // The health at this moment is the reference. vessalinthArenaUpdate marks the generator as
    // struck once its health differs.
    g = VESSALINTH_GENERATOR{o, o->health, 0};
    // Never a target: the hero's lock and strikes pass it by.
    o->typeFlags |= VESSALINTH_UNTARGETABLE;
  }
}

void setUpClaws(LEVEL_OBJECT* boss) {
  for (int32_t side = 0; side < 2; ++side)
    for (int32_t n = 1; n <= VESSALINTH_CLAWS; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, kClawNames[side], int(n));
      // The value kept for a claw that the model does not have.
      int32_t at = -1;
      const SCENE_OBJECT* so = boss->sceneObject;
      if (so && so->model) {
        // A missing mount point is a failed check of the lookup; absent claws are left out.
        bool present = false;
        for (uint32_t m = 0; m < modelMountCount(so->model) && !present; ++m)
          present = modelCompareNames(modelMount(so->model, m).name, name) == 0;
        // Looked up only after the name was found among the model's mounts. Names count from 1 and
        // the stored slots from 0.
        if (present) at = objectFindMountPoint(so, name);
      }
      B().clawMounts[side][n - 1] = at;
    }
}

void setUpTeeterEdges() {
  int32_t count = 0;
  // Relies on the roof to ledge room numbers being consecutive. Rooms without a navigation mesh
  // are passed over.
  for (int32_t room = VROOM_ROOF; room <= VROOM_LEDGE; ++room) {
    const ROOM* r = roomGet(room);
    const NAVI_MESH* mesh = r ? naviRoomMesh(r) : nullptr;
    if (!mesh) continue;
    for (const NAVI_TRIANGLE& t : mesh->triangles)
      if (t.flags & NAVI_TEETER_EDGE) ++count;
  }
  // The number serves as a check on the level data. Whether somebody stands on an edge is looked
  // up afresh in vessalinthOnTeeterEdge.
  B().teeterTriangles = count;
  if (count == 0) refuse("Unable to generate teeter edge list!");
}

void setUpDoors() {
  VESSALINTH_BATTLE& b = B();
  b.leftDoor = findDoor("DOOR_DDL_T_O_HELIGATE");
  if (!b.leftDoor) refuse("Unable to get pointer to left door!");
  b.rightDoor = findDoor("DOOR_DDR_T_O_HELIGATE");
  if (!b.rightDoor) refuse("Unable to get pointer to right door!");
  for (LEVEL_OBJECT* d : {b.leftDoor, b.rightDoor})
    if (DOOR* door = d ? doorOf(d) : nullptr) {
      // The door gets its command first and the lock after it. pylonBolt reverses this at the end
      // of the hall, unlocking before it sends command 0.
      doorCommand(door->record, 1, 0);
      doorLock(door);
    }
}

void setUpDebris() {
  for (int32_t n = 1; n <= 3; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "m8_debris%02d.mdl", int(n));
    // A model that fails to load leaves a null slot; vessalinthRandomDebris picks among the
    // others.
    B().debris[n - 1] = Mission_GetModel(name, 2, 0);
    if (!B().debris[n - 1]) {
      char text[80];
      std::snprintf(text, sizeof text, "Couldn't find model %s in ALL file!", name);
      refuse(text);
    }
  }
}

// ---- the pylons ----
void stopPylonEffects(VESSALINTH_PYLON& p) {
  // The handle is zeroed after the kill, so the ending state and the arena's destroy can both call
  // this without stopping the same effect twice.
  if (p.chargedEffect) kill_particle_system(p.chargedEffect, 0), p.chargedEffect = 0;
}
void pylonBolt(VESSALINTH_PYLON& p) {
  // Called when a charged pylon has been struck. Where the hero looks decides the outcome: facing
  // the target sends the bolt there, anything else sends it into the ground.
  VESSALINTH_BATTLE& b = B();
  LEVEL_OBJECT* h = hero();
  p.boltStart = p.columnPoint;
  ++p.bolts;
  xmathVector target{0, 0, 0};
  bool toGate = b.gateMode && b.leftDoor && b.rightDoor;
  bool haveTarget = false;
  if (toGate) {
    // After her defeat in the hall gateMode is set, and the target becomes the midpoint between
    // the two doors instead of her.
    target = lerp(pos(b.leftDoor), pos(b.rightDoor), 0.5f);
    haveTarget = true;
  } else if (live(b.boss)) {
    target = pos(b.boss);
    target.y += 1.0f;
    haveTarget = true;
  }
  // The hero has to face the target to within 45 degrees. Before the hall and without gateMode a
  // bolt never counts as aimed, so it cannot electrify her on the roof or in the yard.
  const bool aimed = h && haveTarget && faces(h, target, kPi / 4) && (b.stage == 2 || toGate);
  if (aimed) {
    p.boltEnd = target;
    const float colour[3] = {128, 128, 128};
    // The light sits a fifth of the way back from the target towards the pylon.
    const xmathVector light = lerp(target, p.boltStart, 0.2f);
    fxlight_create(&light, colour, 5.0f, 4.0f, 2.0f, gMissionScene, roomOf(b.boss));
    if (toGate) {
      // A latch: later bolts at the gate still draw their light and arc, but the doors are
      // released and the burst is played once.
      if (!b.gateOpened) {
        b.gateOpened = 1;
        for (LEVEL_OBJECT* d : {b.leftDoor, b.rightDoor})
          if (DOOR* door = doorOf(d)) {
            doorUnlock(door);
            doorCommand(door->record, 0, 0);
          }
        xmathVector burst = target;
        burst.y += 1.5f;
        gBossServices.effect("oilbarrelexplo", nullptr, &burst);
        say(b.boss ? b.boss : h, "explosion");
      }
    } else {
      // Starts the chain in the hall: decideHall answers with the shock states, which drain her
      // until the pylon's ending state clears this again.
      b.electrified = 1;
    }
  } else {
    // Into the ground ahead of the hero: 10.0 along his facing and 4.08 down, stopping where it
    // meets the floor he stands on; one that meets nothing is tried again 10.0 lower.
    xmathVector f = h ? forward(h) : xmathVector{0, 0, 1};
    const float fl = std::hypot(f.x, f.z);
    f = fl > 1e-5f ? xmathVector{f.x / fl, 0, f.z / fl} : xmathVector{0, 0, 1};
    p.boltDirection = f;
    // Without a hero the floor is taken as 14.08 below the start, which is the first drop of 4.08
    // plus the retry of 10.0.
    const float floorY = h ? pos(h).y : p.boltStart.y - 14.08f;
    float drop = 4.08f;
    if (p.boltStart.y - drop > floorY) drop += 10.0f;
    // The share of the path above the floor. From a start at 6.0 over a floor at 3.0, the drop of
    // 4.08 gives 3.0 / 4.08 = 0.735, so the bolt ends 7.35 ahead at height 3.0. From 10.0 the drop
    // becomes 14.08, and 7.0 / 14.08 ends it about 4.97 ahead.
    const float t = drop > 0 && p.boltStart.y - drop <= floorY ? (p.boltStart.y - floorY) / drop : 1.0f;
    p.boltEnd = {p.boltStart.x + f.x * 10.0f * t, p.boltStart.y - drop * t, p.boltStart.z + f.z * 10.0f * t};
  }
  // Both outcomes spend the charge and show the arc for two seconds.
  p.state = PYLON_DISCHARGING;
  p.timer = 2.0f;
}
}  // namespace

void vessalinthPylonCycle() {
  VESSALINTH_BATTLE& b = B();
  // One pylon at a time runs through start, rising, charged, discharging, ending and sinking; the
  // others just stand with full health.
  if (!b.pylonsRunning || b.pylonCount <= 0) return;
  if (b.activePylon < 0) {
    // A random pylon other than the last; a lone pylon runs again.
    int32_t next = 0;
    if (b.pylonCount > 1) {
      // Draws from one place fewer and steps over the last one used. With four pylons and the last
      // being 1, draws of 0, 1 and 2 give pylons 0, 2 and 3.
      next = int32_t(effectsRandom() % uint32_t(b.pylonCount - 1));
      if (b.lastPylon >= 0 && next >= b.lastPylon) ++next;
    }
    b.activePylon = next;
    b.pylons[next].state = PYLON_START;
  }
  VESSALINTH_PYLON& p = b.pylons[b.activePylon];
  // Losing the active pylon, or its collision, stops the whole cycle for good; nothing here turns
  // it back on.
  if (!live(p.object) || p.object->withoutCollision) {
    b.pylonsRunning = 0;
    return;
  }
  p.timer -= gFrameTime;
  switch (p.state) {
    case PYLON_START:
      p.timer = 2.0f;
      p.state = PYLON_RISING;
      p.columnPoint = pos(p.object);
      if (!p.columnStarted) p.columnEffect = gBossServices.effect("m8column", nullptr, &p.columnPoint), p.columnStarted = 1;
      say(p.object, "m8generatorhum");
      p.humSound = 1;
      // The comparison value for strikes has to be renewed here and again on charging, so that a
      // blow from an earlier state does not set off the bolt.
      p.healthSnapshot = p.object->health;
      break;
    case PYLON_RISING:
      // Two seconds at 2.175 lift the column 4.35. The sinking state takes it down at 4.35 for one
      // second, so it ends where it began, give or take a frame.
      p.columnPoint.y += 2.175f * gFrameTime;
      if (p.timer <= 0) {
        p.state = PYLON_CHARGED;
        p.timer = 3.0f;
        p.chargedEffect = gBossServices.effect("m8columncharged", nullptr, &p.columnPoint);
        say(p.object, "m8generatorcharged");
        p.chargeSound = 1;
        p.healthSnapshot = p.object->health;
      }
      break;
    case PYLON_CHARGED:
      // There is no time limit in this state: the pylon stays charged until its health differs
      // from the snapshot.
      if (p.object->health != p.healthSnapshot) pylonBolt(p);
      break;
    case PYLON_DISCHARGING:
      // The arc is drawn anew on each call, for as long as the timer runs and there is a camera to
      // draw it for.
      if (gCurrentCamera) lightningDrawArc(gCurrentCamera, &p.boltStart, &p.boltEnd, 0.05f, 2, 16, p.bolts, 2);
      if (p.timer <= 0) p.state = PYLON_ENDING;
      break;
    case PYLON_ENDING:
      p.state = PYLON_SINKING;
      p.timer = 1.0f;
      stopPylonEffects(p);
      // This is what frees her: vessalinthShockEnded waits for it, and the drain stops with it.
      b.electrified = 0;
      p.chargeSound = 0;
      break;
    case PYLON_SINKING:
      p.columnPoint.y -= 4.35f * gFrameTime;
      if (p.timer <= 0) {
        p.state = PYLON_START;
        p.humSound = 0;
        // Remembered so that the next choice avoids this pylon. The -1 below makes the next call
        // choose.
        b.lastPylon = b.activePylon;
        b.activePylon = -1;
      }
      break;
    default:
      ASSERT(false, "Unknown state in Vessalinth generator!");
      p.state = PYLON_START;
      break;
  }
  // Pylons cannot be destroyed (the strike is read above, before this restore).
  if (live(p.object)) p.object->health = p.object->maxHealth;
  // Blows on the idle pylons are undone as well, so none of them can run out of health before its
  // turn comes.
  for (int32_t i = 0; i < b.pylonCount; ++i)
    if (live(b.pylons[i].object)) b.pylons[i].object->health = b.pylons[i].object->maxHealth;
}

void vessalinthArenaSetUp(LEVEL_OBJECT* boss) {
  // Must come before the record is reset: that would drop the effect handles, the trails and the
  // pylon array without releasing them.
  vessalinthArenaDestroy();
  VESSALINTH_BATTLE& b = B();
  // Puts all battle values back to their defaults. Anything that should last has to be set after
  // this, as vessalinthInit does with the slam and tower timers.
  b = VESSALINTH_BATTLE{};
  b.boss = boss;
  buildRakeLines();
  for (int32_t i = 0; i < VESSALINTH_ASCENTS; ++i) b.ascents[i] = kAscents[i];
  setUpClaws(boss);
  setUpGenerators();
  setUpPylons();
  setUpDebris();
  // On the roof and in the yard she heals 12 a second up to 500. The hall switches this off and
  // the ledge starts it again at other values.
  b.regenRate = 12.0f, b.regenCeiling = 500.0f, b.regenOn = 1;
  const uint32_t white16 = 0x10FFFFFFu, white128 = 0x80FFFFFFu;
  for (uint32_t& t : b.trails) {
    // A trail may fail to be created and stay 0; the code that updates, fades or destroys trails
    // tests for that.
    t = swipeTrailCreate(0);
    if (t) {
      swipeTrailSetColours(t, white16, white128);
      swipeTrailFadeIn(t);
    }
  }
  setUpTeeterEdges();
  setUpDoors();
  for (VESSALINTH_ASCENT& a : b.ascents) a.used = 0;
}

void vessalinthArenaDestroy() {
  VESSALINTH_BATTLE& b = B();
  while (b.flameCount > 0) {
    // The counter goes down together with the kills, so a second call finds nothing left to stop.
    --b.flameCount;
    if (b.flames[b.flameCount]) kill_particle_system(b.flames[b.flameCount], 0), b.flames[b.flameCount] = 0;
  }
  b.boss = nullptr;
  for (uint32_t& t : b.trails)
    if (t) swipeTrailDestroy(t), t = 0;
  for (int32_t i = 0; i < b.pylonCount; ++i) {
    VESSALINTH_PYLON& p = b.pylons[i];
    // The column effect lasts through the whole battle and is stopped here, while the charged
    // effect already ends with each discharge.
    if (p.columnEffect) kill_particle_system(p.columnEffect, 0), p.columnEffect = 0;
    stopPylonEffects(p);
  }
  // The pylon array is allocated with new[] in setUpPylons, and this is its release. The count is
  // zeroed with it, so loops over the pylons run no rounds afterwards.
  delete[] b.pylons;
  b.pylons = nullptr;
  b.pylonCount = 0;
  b.pylonsRunning = 0;
}

void vessalinthArenaUpdate(LEVEL_OBJECT* boss) {
  VESSALINTH_BATTLE& b = B();
  // The claw points follow her placement; the trails run along the outer claws.
  const SCENE_OBJECT* so = boss->sceneObject;
  const xmathMatrix& m = so->placement[gMatrixBuffer & 1];
  for (int32_t side = 0; side < 2; ++side) {
    for (int32_t n = 0; n < VESSALINTH_CLAWS; ++n) {
      // The points are worked out from her body matrix: 0.3 to the side along her x axis, and 1.0
      // plus 0.1 for each claw along her y axis. The third claw on the right is thus 0.3 across
      // and 1.2 up. Slot [1][0] is also where a held object is kept.
      const float sx = side == 0 ? -0.3f : 0.3f, up = 1.0f + 0.1f * float(n);
      b.claws[side][n] = {m.m[12] + m.m[0] * sx + m.m[4] * up, m.m[13] + m.m[1] * sx + m.m[5] * up,
                          m.m[14] + m.m[2] * sx + m.m[6] * up};
    }
    if (b.trails[side]) swipeTrailUpdate(b.trails[side], &b.claws[side][0], &b.claws[side][VESSALINTH_CLAWS - 1]);
  }
  if (b.stage <= 1) {
    // The generator watch: struck ones are marked, destroyed ones leave the list.
    for (int32_t i = 0; i < b.generatorCount;) {
      VESSALINTH_GENERATOR& g = b.generators[i];
      if (!live(g.object) || g.object->withoutCollision || g.object->health <= 0) {
        // The last entry moves into the gap and the index does not advance, so the moved generator
        // is examined next. Order in the list is not kept.
        b.generators[i] = b.generators[--b.generatorCount];
        continue;
      }
      // The mark stays set until a rake ends, even if the health does not change again.
      if (!g.struck && g.object->health != g.healthSnapshot) g.struck = 1;
      ++i;
    }
  }
  vessalinthPylonCycle();
}

VESSALINTH_GENERATOR* vessalinthStruckGenerator() {
  // Returns a pointer into the packed list. It must not be kept over an update, as a destroyed
  // generator's slot is filled by another.
  for (int32_t i = 0; i < B().generatorCount; ++i)
    if (B().generators[i].struck && live(B().generators[i].object)) return &B().generators[i];
  return nullptr;
}
int32_t vessalinthNearestRakeLine(const xmathVector& p) {
  int32_t best = 0;
  float bd = 3.4e38f;
  for (int32_t i = 0; i < VESSALINTH_RAKE_LINES; ++i) {
    // Distance is measured to the middle of the line, so the nearest end does not matter.
    const float d = dist(lerp(B().rakes[i].start, B().rakes[i].end, 0.5f), p);
    if (d < bd) bd = d, best = i;
  }
  return best;
}
// Also true when none was found at set-up; the yard then leads straight on to the hall.
bool vessalinthGeneratorsGone() { return B().generatorCount == 0; }
int32_t vessalinthTakeAscent(const xmathVector& from) {
  int32_t best = -1;
  float bd = 3.4e38f;
  for (int32_t i = 0; i < VESSALINTH_ASCENTS; ++i) {
    // A point is taken once in a battle, because the mark is cleared only by the arena's set-up.
    if (B().ascents[i].used) continue;
    const float d = dist(B().ascents[i].point, from);
    if (d < bd) bd = d, best = i;
  }
  // Choosing and marking happen in one call, so a caller that asks must also use the point. The
  // result is -1 when none is left.
  if (best >= 0) B().ascents[best].used = 1;
  return best;
}
LEVEL_OBJECT* vessalinthThrowable(const xmathVector& from, bool farthest, int32_t room) {
  LEVEL_OBJECT* best = nullptr;
  // The starting bound lies beyond any real distance in the wanted direction, so the first fitting
  // object is accepted.
  float bd = farthest ? -1.0f : 3.4e38f;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    // Characters, objects without collision and things not placed by the mission are left out. So
    // are the generators and pylons: the fight depends on them, and both calls here could
    // otherwise throw or blow up one.
    if (!live(o) || o->ai || o->withoutCollision || !isPlacedObject(o) || isGenerator(o) || isPylon(o)) continue;
    // An object in somebody's hands, in hers or already in flight is not free to take.
    if ((o->flags & LOBJ_CARRIED) || o == B().held || o->throwMotion) continue;
    // A room of -1 accepts objects in any room.
    if (room >= 0 && roomOf(o) != room) continue;
    const float d = dist(pos(o), from);
    if (farthest ? d > bd : d < bd) bd = d, best = o;
  }
  return best;
}
void* vessalinthRandomDebris() {
  void* found[3];
  int32_t n = 0;
  // Packs the loaded models together first, so the draw is even among them. With none loaded the
  // result is null.
  for (void* d : B().debris)
    if (d) found[n++] = d;
  return n ? found[effectsRandom() % uint32_t(n)] : nullptr;
}
bool vessalinthOnTeeterEdge(const LEVEL_OBJECT* c) {
  if (!live(c)) return false;
  const xmathVector at = pos(c);
  // The triangle under the character decides, so a spot off the mesh is never an edge.
  const NAVI_TRIANGLE* t = suppFindNaviTriangle(&at, roomOf(c));
  if (!t || !(t->flags & NAVI_TEETER_EDGE)) return false;
  // Standing on the edge is not enough: with his back to the look-at point, more than 90 degrees
  // off, he does not teeter.
  return faces(c, kVessalinthLookAt, kPi / 2);
}
uint32_t vessalinthReactionFor(uint32_t zone) {
  static const uint32_t rows[8][2] = {{0x9, 1110}, {0x21, 1120}, {0x41, 1100}, {0x81, 1090},
                                      {0xe, 1260}, {0x26, 1270}, {0x46, 1250}, {0x86, 1240}};
  for (const auto& r : rows)
    if (zone & r[0]) return r[1];
  // No row shares a bit with the zone. vessalinthHit reports this and plays reaction 1110.
  return 0;
}

// ---- the states ----

namespace {
// Her moves are three states each, prepare, act and land; the states a move passes through are
// declared ahead of the tables that lead to them.
extern const CONTROL_STATE vJumpYardLand, vJumpHallLand, vJumpRoofLand, vAscentLand, vRakeJump, vRakeJumpLand,
    vRakeTurn, vDazeEnd, vStruggleEnd, vSpinEnd, vThrowRelease, vTowerNear, vTowerFar, vLunge, vA1162, vA1180,
    vChaseJump, vChaseLand, vChaseWait, vChaseGrab, vLedgeHold, vLedgeLost, vLedgeWon, vLedgeDefeat, vThrownFly,
    vThrownLand, vThrownFlyB, vThrownLandB;
// Makes a table of one row: go to the target state when the animation has ended.
#define VNEXT(name, target) const CONTROL_TRANSITION name[] = {{&target, CS_TARGET_STATE, 0, kBlend, {kEnded}}}
// Leaves for her return state as soon as she is released and the hero is in the fight. The taunt
// uses the same table, so it ends when he is back.
const CONTROL_TRANSITION tIdle[] = {{nullptr, CS_TARGET_RETURN, 0, kBlend, {cb(C_vessalinthIsReleased)}}};
// The condition does the work here: it queues the next move itself and then answers 1, and the row
// goes to what was queued. It must not answer 1 without a queued state.
const CONTROL_TRANSITION tHub[] = {{nullptr, CS_TARGET_QUEUED, 0, kBlend, {cb(C_vessalinthHubDecides)}}};
// Goes to ai->returnState, which enterStage sets to the stage's hub. That is how a landing state
// reaches the new stage without naming it.
const CONTROL_TRANSITION tReturn[] = {{nullptr, CS_TARGET_RETURN, 0, kBlend, {kEnded}}};
// The daze row comes first because the plain row below would fit any reaction that has ended.
const CONTROL_TRANSITION tReaction[] = {
    {&vDazeStagger, CS_TARGET_STATE, 0, kBlend, {kEnded, cb(C_vessalinthEndsInDaze)}},
    {nullptr, CS_TARGET_RETURN, 0, kBlend, {kEnded}},
};
// The address of this table also marks a state as a combo step, since isAttack compares it. When
// the condition answers 0 at the end of the animation, the second row takes her back to the hub.
const CONTROL_TRANSITION tAttack[] = {
    {nullptr, CS_TARGET_QUEUED, 0, kBlend, {kEnded, cb(C_vessalinthHubDecides)}},
    {nullptr, CS_TARGET_RETURN, 0, kBlend, {kEnded}},
};
const CONTROL_TRANSITION tShock[] = {{nullptr, CS_TARGET_QUEUED, 0, kBlend, {cb(C_vessalinthShockEnded)}}};
const CONTROL_TRANSITION tSpin[] = {{&vSpinEnd, CS_TARGET_STATE, 0, kBlend, {cb(C_vessalinthSpinDone)}}};
const CONTROL_TRANSITION tDefeat[] = {{&vLedgeLeap, CS_TARGET_STATE, 0, kBlend, {kEnded}}};
const CONTROL_TRANSITION tLedgeEnd[] = {{&vOver, CS_TARGET_STATE, 0, kBlend, {kEnded}}};
const CONTROL_TRANSITION tRake[] = {{&vRakeEnd, CS_TARGET_STATE, 0, kBlend, {kEnded}}};
// The limit is in 1/1024 of a second: 0.3 * 1024 is cut to 307. She runs in short stretches and
// asks the hub again after each.
const CONTROL_TRANSITION tRun[] = {
    {nullptr, CS_TARGET_RETURN, 0, kBlend, {csCond(CSCOND_TIME_IN_STATE_ABOVE, uint32_t(0.3f * 1024))}}};
VNEXT(tToJumpYard, vJumpYard);
VNEXT(tToJumpYardLand, vJumpYardLand);
VNEXT(tToJumpHall, vJumpHall);
VNEXT(tToJumpHallLand, vJumpHallLand);
VNEXT(tToJumpRoof, vJumpRoof);
VNEXT(tToJumpRoofLand, vJumpRoofLand);
VNEXT(tToAscent, vAscent);
VNEXT(tToAscentLand, vAscentLand);
VNEXT(tToRakeJump, vRakeJump);
VNEXT(tToRakeJumpLand, vRakeJumpLand);
VNEXT(tToRakeTurn, vRakeTurn);
VNEXT(tToRake, vRake);
VNEXT(tToDaze, vDaze);
VNEXT(tToStruggle, vStruggle);
VNEXT(tToStruggleEnd, vStruggleEnd);
VNEXT(tToSpin, vSpin);
VNEXT(tToThrow, vThrow);
VNEXT(tToThrowRelease, vThrowRelease);
VNEXT(tToShock, vShock);
VNEXT(tToLunge, vLunge);
VNEXT(tToLungeEnd, vA1162);
VNEXT(tToCounter, vA1180);
VNEXT(tToChaseJump, vChaseJump);
VNEXT(tToChaseLand, vChaseLand);
VNEXT(tToChaseWait, vChaseWait);
VNEXT(tToLedgeHold, vLedgeHold);
VNEXT(tToThrownFly, vThrownFly);
VNEXT(tToThrownFlyB, vThrownFlyB);
#undef VNEXT
// The daze's middle loop ends at its end, or earlier on the roof when the hero stands over her
// with his heading locked.
const CONTROL_TRANSITION tDaze[] = {{&vDazeEnd, CS_TARGET_STATE, 0, kBlend, {kEnded}},
                                    {&vDazeEnd, CS_TARGET_STATE, 0, kBlend, {cb(C_vessalinthDazeCutShort)}}};
const CONTROL_TRANSITION tTower[] = {{&vTowerNear, CS_TARGET_STATE, 0, kBlend, {kEnded, cb(C_vessalinthTowerInRoom)}},
                                     {&vTowerFar, CS_TARGET_STATE, 0, kBlend, {kEnded}}};
// The ledge chase waits at the yard point until the hero comes near (she grabs him) or frees his
// heading (she goes back to her hub).
const CONTROL_TRANSITION tChaseWait[] = {{&vChaseGrab, CS_TARGET_STATE, 0, kBlend, {cb(C_vessalinthChaseGrabDue)}},
                                         {nullptr, CS_TARGET_RETURN, 0, kBlend, {cb(C_vessalinthChaseOver)}}};
// The ledge grab holds the hero while he struggles; his result picks her end.
const CONTROL_TRANSITION tLedgeHold[] = {{nullptr, CS_TARGET_QUEUED, 0, kBlend, {cb(C_vessalinthStruggleOver)}}};
// If the strike took the last of her health she falls in defeat; otherwise the fight on the ledge
// goes on.
const CONTROL_TRANSITION tLedgeWon[] = {{&vLedgeDefeat, CS_TARGET_STATE, 0, kBlend, {kEnded, cb(C_vessalinthBeaten)}},
                                        {nullptr, CS_TARGET_RETURN, 0, kBlend, {kEnded}}};
// A thrown flight ends at its impact or after its second.
const CONTROL_TRANSITION tThrownFly[] = {{&vThrownLand, CS_TARGET_STATE, 0, kBlend, {cb(C_vessalinthFlightOver)}}};
const CONTROL_TRANSITION tThrownFlyB[] = {{&vThrownLandB, CS_TARGET_STATE, 0, kBlend, {cb(C_vessalinthFlightOver)}}};
constexpr uint64_t kNoHurt = kInvulnerable;
}  // namespace

// Counts the rows with sizeof, so the table must be a real array visible at this point. A callback
// of 0 stands for none.
#define VSTATE(var, label, anim, tr, en, up, ex, flags) \
  const CONTROL_STATE var = {label, anim, 0, 1.0f, 1.0f, tr, int32_t(sizeof(tr) / sizeof(tr[0])), en, up, ex, nullptr, flags}
// She waits in this state from the start until VESSALINTH_WAIT_FLAG is cleared.
VSTATE(vIdle, "vessalinthIdle", 1000, tIdle, 0, 0, 0, 0);
// The four hubs share an animation and a table. They are separate states because the return state
// names one for each stage and because vessalinthTurnToHero gives the roof and the yard a faster
// turn.
VSTATE(vRoofHub, "vessalinthRoofHub", 1000, tHub, C_vessalinthHubEnter, C_vessalinthTurnToHero, 0, 0);
VSTATE(vYardHub, "vessalinthYardHub", 1000, tHub, C_vessalinthHubEnter, C_vessalinthTurnToHero, 0, 0);
VSTATE(vHallHub, "vessalinthHallHub", 1000, tHub, C_vessalinthHubEnter, C_vessalinthTurnToHero, 0, 0);
VSTATE(vLedgeHub, "vessalinthLedgeHub", 1000, tHub, C_vessalinthHubEnter, C_vessalinthTurnToHero, 0, 0);
VSTATE(vTaunt, "vessalinthTaunt", 1000, tIdle, C_vessalinthTauntEnter, 0, 0, 0);
// The stagger leads to the loop 1421, which opens the hero's strike on entry and closes it on
// exit, and then to 1422 and the hub.
VSTATE(vDazeStagger, "vessalinthDazeStart", 1420, tToDaze, 0, 0, 0, 0);
VSTATE(vDaze, "vessalinthDaze", 1421, tDaze, C_vessalinthDazeEnter, 0, C_vessalinthDazeExit, 0);
VSTATE(vBlockLow, "vessalinthBlock1041", 1041, tReaction, 0, 0, 0, kNoHurt);
VSTATE(vBlockHigh, "vessalinthBlock1040", 1040, tReaction, 0, 0, 0, kNoHurt);
VSTATE(vSidestep, "vessalinthSidestep", 1390, tReaction, 0, 0, 0, kNoHurt);
VSTATE(vLedgeDuck, "vessalinthDuck", 1390, tReturn, 0, 0, 0, kNoHurt);
VSTATE(vJumpYardPrep, "vessalinthJumpToYardStart", 1370, tToJumpYard, 0, 0, 0, kNoHurt);
// The change of place and stage sits in the exit callback, so it happens between the leap and the
// landing animation, and the landing then returns to the new hub.
VSTATE(vJumpYard, "vessalinthJumpToYard", 1371, tToJumpYardLand, 0, 0, C_vessalinthStage1Exit, kNoHurt);
VSTATE(vJumpHallPrep, "vessalinthJumpToHallStart", 1380, tToJumpHall, 0, 0, 0, kNoHurt);
VSTATE(vJumpHall, "vessalinthJumpToHall", 1381, tToJumpHallLand, 0, 0, C_vessalinthStage2Exit, kNoHurt);
VSTATE(vJumpRoofPrep, "vessalinthJumpToRoofStart", 1490, tToJumpRoof, 0, 0, 0, kNoHurt);
VSTATE(vJumpRoof, "vessalinthJumpToRoof", 1491, tToJumpRoofLand, 0, 0, C_vessalinthRoofExit, kNoHurt);
VSTATE(vAscentPrep, "vessalinthAscentStart", 1060, tToAscent, 0, 0, 0, kNoHurt);
VSTATE(vAscent, "vessalinthAscent", 1061, tToAscentLand, C_vessalinthAscentEnter, 0, 0, kNoHurt);
// The rake chain is 1190, 1191, 1192, 1200, 1201 and 1202. All but the last carry kNoHurt, and its
// exit callback does the clean-up.
VSTATE(vRakeJumpPrep, "vessalinthRakeJumpStart", 1190, tToRakeJump, C_vessalinthRakePointEnter, 0, 0, kNoHurt);
VSTATE(vRake, "vessalinthPipeRake", 1201, tRake, C_vessalinthRakeEnter, C_vessalinthRakeUpdate, 0, kNoHurt);
VSTATE(vRakeEnd, "vessalinthRakeEnd", 1202, tReturn, 0, 0, C_vessalinthRakeExit, 0);
VSTATE(vSpinPrep, "vessalinthSpinStart", 1610, tToSpin, C_vessalinthSpinEnter, 0, 0, 0);
VSTATE(vSpin, "vessalinthSpin", 1611, tSpin, 0, C_vessalinthSpinUpdate, 0, 0);
VSTATE(vRun, "vessalinthRun", 1000, tRun, 0, C_vessalinthRunUpdate, 0, 0);
VSTATE(vThrowTurn, "vessalinthThrowStart", 1310, tToThrow, C_vessalinthThrowEnter, C_vessalinthThrowTurn, 0, 0);
VSTATE(vThrow, "vessalinthThrow", 1311, tToThrowRelease, C_vessalinthThrowPickUp, C_vessalinthTurnToHero, 0, 0);
VSTATE(vTower, "vessalinthTowerBlast", 1020, tTower, C_vessalinthTowerEnter, C_vessalinthTowerTurn, 0, 0);
VSTATE(vSlam, "vessalinthSlam", 1500, tReturn, C_vessalinthSlamEnter, 0, 0, 0);
VSTATE(vHover, "vessalinthHover", 1611, tReturn, 0, C_vessalinthHoverUpdate, 0, 0);
VSTATE(vShockStart, "vessalinthShockStart", 1660, tToShock, C_vessalinthShockEnter, C_vessalinthShockUpdate, 0, kNoHurt);
VSTATE(vShock, "vessalinthShock", 1661, tShock, C_vessalinthShockChargeEnter, C_vessalinthShockUpdate, 0, kNoHurt);
VSTATE(vRecover, "vessalinthRecover", 1662, tReturn, C_vessalinthRecoverEnter, 0, 0, kNoHurt);
// Her defeat in the hall does not end the battle: it leads to the ledge leap, whose exit opens
// stage 3.
VSTATE(vDefeat, "vessalinthDefeat", 1663, tDefeat, C_vessalinthDefeatEnter, 0, 0, kNoHurt);
VSTATE(vLedgeLeap, "vessalinthLedgeLeap", 1590, tReturn, 0, 0, C_vessalinthLedgeLeapExit, kNoHurt);
VSTATE(vStrugglePrep, "vessalinthLedgeStruggleStart", 1480, tToStruggle, C_vessalinthStruggleEnter, 0, 0, 0);
VSTATE(vStruggle, "vessalinthLedgeStruggle", 1481, tToStruggleEnd, 0, 0, C_vessalinthDazeExit, 0);
VSTATE(vLedgeEnd, "vessalinthLedgeEnd", 1510, tLedgeEnd, C_vessalinthLedgeEndEnter, C_vessalinthLedgeEndUpdate,
       C_vessalinthLedgeEndExit, kNoHurt);
VSTATE(vCounter, "vessalinthCounter", 1401, tToCounter, C_vessalinthCounterEnter, C_vessalinthTurnToHero, 0, 0);
VSTATE(vChasePrep, "vessalinthLedgeChaseStart", 1470, tToChaseJump, 0, 0, 0, kNoHurt);
VSTATE(vLedgeGrab, "vessalinthLedgeGrab", 1650, tToLedgeHold, C_vessalinthLedgeGrabEnter, 0, 0, kNoHurt);
// The final state has no transitions, so nothing in the tables takes her out of it.
const CONTROL_STATE vOver = {"vessalinthOver", 1000, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, kNoHurt};
VSTATE(vPartner, "vessalinthStruck", 1410, tReturn, C_vessalinthPartnerEnter, 0, 0, kNoHurt);
// Being thrown runs through three states: the grab 1330, the flight 1331 that moves her, and the
// landing 1332. The hard throw has the same shape with 1640 to 1642.
VSTATE(vThrown, "vessalinthThrown", 1330, tToThrownFly, C_vessalinthGrabbedEnter, 0, 0, kNoHurt);
VSTATE(vThrownB, "vessalinthThrownHard", 1640, tToThrownFlyB, C_vessalinthGrabbedEnter, 0, 0, kNoHurt);

namespace {
VSTATE(vJumpYardLand, "vessalinthJumpToYardLand", 1372, tReturn, 0, 0, 0, kNoHurt);
VSTATE(vJumpHallLand, "vessalinthJumpToHallLand", 1382, tReturn, 0, 0, 0, kNoHurt);
VSTATE(vJumpRoofLand, "vessalinthJumpToRoofLand", 1492, tReturn, 0, 0, 0, kNoHurt);
VSTATE(vAscentLand, "vessalinthAscentLand", 1062, tReturn, 0, 0, 0, kNoHurt);
VSTATE(vRakeJump, "vessalinthRakeJump", 1191, tToRakeJumpLand, 0, 0, C_vessalinthRakeJumpExit, kNoHurt);
VSTATE(vRakeJumpLand, "vessalinthRakeJumpLand", 1192, tToRakeTurn, 0, 0, 0, kNoHurt);
VSTATE(vRakeTurn, "vessalinthRakeTurn", 1200, tToRake, 0, C_vessalinthRakeTurn, 0, kNoHurt);
VSTATE(vDazeEnd, "vessalinthDazeEnd", 1422, tReturn, 0, 0, 0, 0);
VSTATE(vStruggleEnd, "vessalinthLedgeStruggleEnd", 1482, tReturn, 0, 0, 0, 0);
VSTATE(vSpinEnd, "vessalinthSpinEnd", 1612, tReturn, 0, 0, 0, 0);
VSTATE(vThrowRelease, "vessalinthThrowRelease", 1312, tReturn, C_vessalinthThrowRelease, 0, 0, 0);
VSTATE(vTowerNear, "vessalinthTowerBlastNear", 1620, tReturn, 0, C_vessalinthTowerUpdate, 0, 0);
VSTATE(vTowerFar, "vessalinthTowerBlastFar", 1630, tReturn, 0, C_vessalinthTowerUpdate, 0, 0);
VSTATE(vChaseJump, "vessalinthLedgeChaseJump", 1471, tToChaseLand, 0, 0, C_vessalinthChaseJumpExit, kNoHurt);
VSTATE(vChaseLand, "vessalinthLedgeChaseLand", 1472, tToChaseWait, 0, 0, 0, kNoHurt);
VSTATE(vChaseWait, "vessalinthLedgeChaseWait", 1000, tChaseWait, 0, C_vessalinthTurnToHero, 0, 0);
VSTATE(vChaseGrab, "vessalinthLedgeChaseGrab", 1430, tReturn, C_vessalinthChaseGrabEnter, 0, C_vessalinthReleaseHero, kNoHurt);
VSTATE(vLedgeHold, "vessalinthLedgeGrabHold", 1651, tLedgeHold, 0, 0, 0, kNoHurt);
VSTATE(vLedgeLost, "vessalinthLedgeGrabThrow", 1652, tReturn, 0, 0, C_vessalinthReleaseHero, kNoHurt);
VSTATE(vLedgeWon, "vessalinthLedgeGrabStruck", 1653, tLedgeWon, C_vessalinthLedgeStruckEnter, 0, C_vessalinthReleaseHero,
       kNoHurt);
VSTATE(vLedgeDefeat, "vessalinthLedgeDefeat", 1450, tLedgeEnd, C_vessalinthLedgeDefeatEnter, 0, 0, kNoHurt);
VSTATE(vThrownFly, "vessalinthThrownFlight", 1331, tThrownFly, C_vessalinthFlightEnter, C_vessalinthFlightUpdate, 0, kNoHurt);
VSTATE(vThrownLand, "vessalinthThrownLand", 1332, tReturn, C_vessalinthFlightLand, 0, 0, kNoHurt);
VSTATE(vThrownFlyB, "vessalinthThrownHardFlight", 1641, tThrownFlyB, C_vessalinthFlightEnter, C_vessalinthFlightUpdate, 0,
       kNoHurt);
VSTATE(vThrownLandB, "vessalinthThrownHardLand", 1642, tReturn, C_vessalinthFlightLand, 0, 0, kNoHurt);

// The reactions by animation.
#define VREACT(var, anim) const CONTROL_STATE var = {"vessalinthReaction" #anim, anim, 0, 1, 1, tReaction, 2, 0, 0, 0, nullptr, 0}
VREACT(vReact1110, 1110);
VREACT(vReact1120, 1120);
VREACT(vReact1100, 1100);
VREACT(vReact1090, 1090);
VREACT(vReact1260, 1260);
VREACT(vReact1270, 1270);
VREACT(vReact1250, 1250);
VREACT(vReact1240, 1240);
// An animation without a row of its own falls back to 1110, so the caller always gets a state.
const CONTROL_STATE* reactionState(uint32_t anim) {
  switch (anim) {
    case 1120: return &vReact1120;
    case 1100: return &vReact1100;
    case 1090: return &vReact1090;
    case 1260: return &vReact1260;
    case 1270: return &vReact1270;
    case 1250: return &vReact1250;
    case 1240: return &vReact1240;
    default: return &vReact1110;
  }
}
// The combo attacks by kind and step; each counts a step of the combo when it ends.
#define VATTACK(var, anim) \
  const CONTROL_STATE var = {"vessalinthAttack" #anim, anim, 0, 1, 1, tAttack, 2, C_vessalinthAttackEnter, C_vessalinthTurnToHero, 0, nullptr, 0}
VATTACK(vA1220, 1220);
VATTACK(vA1520, 1520);
VATTACK(vA1560, 1560);
VATTACK(vA1230, 1230);
VATTACK(vA1530, 1530);
VATTACK(vA1571, 1571);
VATTACK(vA1080, 1080);
VATTACK(vA1162, 1162);
VATTACK(vA1521, 1521);
VATTACK(vA1531, 1531);
VATTACK(vA1180, 1180);
VATTACK(vA1050, 1050);
VATTACK(vA1130, 1130);
VATTACK(vA1550, 1550);
// The lunge: its start and its leap lead to the strike that counts.
VSTATE(vLungePrep, "vessalinthLungeStart", 1160, tToLunge, C_vessalinthAttackEnter, C_vessalinthTurnToHero, 0, 0);
// The lunge's first two states do not use tAttack, so the combo is not asked for its next step
// until 1162 ends.
VSTATE(vLunge, "vessalinthLunge", 1161, tToLungeEnd, 0, C_vessalinthLungeUpdate, 0, 0);
// The first index is the combo kind and the second the step. Kind 0 is forced while the hero is on
// the ledge; elsewhere each hub entry draws the kind.
const CONTROL_STATE* const kCombos[2][6] = {{&vA1220, &vA1520, &vA1560, &vA1230, &vA1530, &vA1571},
                                           {&vA1080, &vLungePrep, &vA1521, &vA1560, &vA1531, &vA1180}};
// The states whose end counts a step of the combo.
bool isAttack(const CONTROL_STATE* s) { return s && s->transitions == tAttack; }

void queue(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // An older queued move is dropped, so the transition that follows can only find this one.
  controlStateClearQueue(o);
  controlStateQueueMove(o, s);
}
const CONTROL_STATE* hubOf(int32_t stage) {
  switch (stage) {
    case 1: return &vYardHub;
    case 2: return &vHallHub;
    case 3: return &vLedgeHub;
    default: return &vRoofHub;
  }
}
void enterStage(LEVEL_OBJECT* boss, int32_t stage) {
  VESSALINTH_BATTLE& b = B();
  b.stage = stage;
  // Later states that end with CS_TARGET_RETURN go to this hub, so it must be set before the
  // landing state ends.
  if (boss->ai) boss->ai->returnState = hubOf(stage);
  // Also raised by each special strike. Above 1, the daze offers strike 4 in place of strike 2.
  ++b.stageChanges;
  switch (stage) {
    case 1: weather_morph(0.3f, 10, 0.4f, 10); break;
    case 2: weather_morph(1, 1, 1, 10); break;
    default: break;
  }
}
// The hero is out of the fight (his level object's highest flag bit, or he is dead): she taunts.
bool taunting() {
  const LEVEL_OBJECT* h = hero();
  return !h || (h->flags & 0x80000000u) || h->health <= 0;
}
bool heroLocked() { return hero() && harekIsHeadingLocked(gPlayerLevelObject); }

// Her attack reaches the hero: he is within 1.5 and ahead of her within a quarter turn.
bool inReach(const LEVEL_OBJECT* boss) {
  const LEVEL_OBJECT* h = hero();
  // The hero must be both near and within 45 degrees of her facing. Without a hero this is false.
  return h && B().heroDistance <= 1.5f && faces(boss, pos(h), kPi / 4);
}
// Nothing stands between her and the hero at knee height, where her lunge skims the ground:
// neither the room's walls nor another object.
bool clearLineToHero(LEVEL_OBJECT* boss) {
  const LEVEL_OBJECT* h = hero();
  if (!h) return false;
  const xmathVector at = pos(boss), there = pos(h);
  const xmathVector from{at.x, at.y + 0.4f, at.z}, to{there.x, there.y + 0.4f, there.z};
  const int32_t room = roomOf(boss);
  // The walls of her own room are tested first; the walk through the rooms for objects follows
  // only if they leave the line free.
  if (losTestRoomGeometry(&from, room, &to, nullptr, 0.0f, 0)->code != LOS_CLEAR) return false;
  const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 1, 1, 1);
  const LOS_OBJECT_HIT* hit = walk->count ? losFindNearestObjectHit(boss, walk, room, &from, &to, 0, 0.3f) : nullptr;
  // The line ends at the hero, so meeting him is expected and does not count as blocked.
  return !(hit && hit->hit && hit->object && hit->object != h);
}
// The lunge's reach test and its path.
bool lungeOpen(LEVEL_OBJECT* boss) { return inReach(boss) && clearLineToHero(boss); }
// The low ten bits give 0 to 1023, so the chance is 307 in 1024, close to 30 percent.
bool draw307() { return (controlStateRandom() & 1023) < 307; }

// The counter after four signals without a blow, the combo, the run and the single attacks, as
// on the roof and in the yard. A combo opens the close fight; once it has ended and the hero is
// still close, a single attack follows: 1130 when he is close but not ahead of her; else the lunge
// 1160 (with a free path), 1220 or 1230 with 307/1024 each, or 1050. The next close decision
// opens a combo again.
const CONTROL_STATE* closeAttack(LEVEL_OBJECT* boss) {
  VESSALINTH_BATTLE& b = B();
  // The signals are counted in the pre-update and reset by a landed blow, by the counter itself
  // and by a spin cut short.
  if (b.heroDistance < 1.5f && b.signals >= 4) {
    b.singleAttack = 1;
    return &vCounter;
  }
  if (b.heroDistance > 1.5f) {
    // Once he gets away, the next close fight opens with a combo and not with the single attack.
    b.comboDone = 0;
    return &vRun;
  }
  if (!b.comboDone) {
    b.comboStep = 0;
    b.singleAttack = 0;
    // Only step 0 is started here. vessalinthHubDecides queues the later ones as each attack ends.
    return kCombos[roomOf(hero()) == VROOM_LEDGE ? 0 : b.comboKind][0];
  }
  b.comboDone = 0;
  b.singleAttack = 1;
  if (!inReach(boss)) return &vA1130;
  // Each draw is new, so the later choices share what is left: with a free path the lunge gets
  // about 30 percent, 1220 21, 1230 15 and 1050 34. The path is traced only after the draw has
  // succeeded.
  if (draw307() && clearLineToHero(boss)) return &vLungePrep;
  if (draw307()) return &vA1220;
  if (draw307()) return &vA1230;
  return &vA1050;
}

const CONTROL_STATE* decideRoof(LEVEL_OBJECT* boss) {
  VESSALINTH_BATTLE& b = B();
  const LEVEL_OBJECT* h = hero();
  // Following the hero comes before all attacks, as none of them would reach him in the yard.
  if (roomOf(h) == VROOM_YARD && roomOf(boss) == VROOM_ROOF) return &vJumpYardPrep;
  if (heroLocked()) return &vChasePrep;
  if (b.heroDistance >= 6.0f) return &vSpinPrep;
  return closeAttack(boss);
}
const CONTROL_STATE* decideRake(LEVEL_OBJECT* boss) {
  VESSALINTH_BATTLE& b = B();
  // Rakes answer a struck generator. With none struck, null lets the yard go on to its close
  // attacks.
  if (!vessalinthStruckGenerator()) return nullptr;
  // While the toggle is set she first ascends. The ascent clears it, and as the generator is still
  // marked, the next decision goes on to the rake.
  if (b.ascentToggle) {
    for (const VESSALINTH_ASCENT& a : b.ascents)
      if (!a.used) return &vAscentPrep;
    refuse("No valid ascent point to jump to!");
    // With all six points used she does without the ascent and rakes directly.
    b.ascentToggle = 0;
  }
  (void)boss;
  return &vRakeJumpPrep;
}
const CONTROL_STATE* decideYard(LEVEL_OBJECT* boss) {
  const LEVEL_OBJECT* h = hero();
  // Leaving for the hall has priority over everything else, either because the generators are gone
  // or because the hero is already there.
  if (vessalinthGeneratorsGone() || (roomOf(h) == VROOM_HALL && roomOf(boss) == VROOM_YARD)) return &vJumpHallPrep;
  if (roomOf(boss) == VROOM_YARD && roomOf(h) == VROOM_ROOF && !heroLocked()) return &vJumpRoofPrep;
  if (const CONTROL_STATE* r = decideRake(boss)) return r;
  return closeAttack(boss);
}
const CONTROL_STATE* decideHall(LEVEL_OBJECT* boss) {
  VESSALINTH_BATTLE& b = B();
  const LEVEL_OBJECT* h = hero();
  // Comes first, so a bolt breaks in before any attack the hub would choose.
  if (b.electrified) return &vShockStart;
  if (b.heroDistance < 1.25f) return &vHover;
  // The slam is for a hero in the hall. The lines below serve one outside it, and also the tower
  // blast once its longer timer has run out.
  if (b.slamTimer <= 0 && roomOf(h) == VROOM_HALL) return &vSlam;
  if (b.slamTimer <= 0 && b.towerTimer <= 0) return &vTower;
  if (b.slamTimer <= 0 && roomOf(h) != VROOM_HALL) return &vThrowTurn;
  (void)boss;
  // Null keeps her in the hub, turning to the hero, until a timer runs out.
  return nullptr;
}
const CONTROL_STATE* decideLedge(LEVEL_OBJECT* boss) {
  VESSALINTH_BATTLE& b = B();
  const LEVEL_OBJECT* h = hero();
  const bool heroOnEdge = vessalinthOnTeeterEdge(h);
  // The grab is tested before the attacks, and it needs the hero on an edge triangle, facing the
  // look-at point and within 3.0.
  if (heroOnEdge && b.heroDistance <= 3.0f) return &vLedgeGrab;
  // Off the ledge's room he has fallen from it.
  const bool fallen = roomOf(h) != VROOM_LEDGE;
  // The spin is for a far hero who shares the ledge room with her and is not teetering.
  if (b.heroDistance >= 6.0f && roomOf(h) == VROOM_LEDGE && roomOf(boss) == VROOM_LEDGE && !heroOnEdge && !fallen)
    return &vSpinPrep;
  if (b.heroDistance < 1.5f) {
    // Resets the combo so that it starts from the first step; on the ledge there is no single
    // attack in between.
    b.comboStep = 0;
    b.singleAttack = 0;
    return kCombos[0][0];
  }
  // She does not run after a hero who has left the ledge room; she stays in the hub.
  return fallen ? nullptr : &vRun;
}
}  // namespace

const CONTROL_STATE_DEF gVessalinthDef = [] {
  // She starts in vIdle. The hooks assigned below tie in the clean-up, the blows on her, the check
  // for a special strike and the state the hero takes for it.
  CONTROL_STATE_DEF d{"vessalinth", &vIdle, 1.0f, 0x67fc79e, ~uint64_t(0), C_vessalinthInit, C_vessalinthPreUpdate,
                      0, 0, nullptr, &vRoofHub, nullptr};
  d.destroy = C_vessalinthDestroy;
  d.hit = C_vessalinthHit;
  d.override = C_vessalinthStrikeCheck;
  d.heroQuery = C_vessalinthStrikeState;
  return d;
}();

const CONTROL_STATE* vessalinthHeroStrike(int32_t kind) {
  switch (kind) {
    case 0: return &harekVessalinthSeq8210;
    // These numbers are the values of strikeKind: 1 is 8130, 2 is 8150 from the first dazes, 3 is
    // 8190 on the ledge and 4 is 8200 from later dazes.
    case 1: return &harekVessalinthSeq8130;
    case 2: return &harekVessalinthSeq8150;
    case 3: return &harekVessalinthSeq8190;
    case 4: return &harekVessalinthSeq8200;
    default: return nullptr;
  }
}
const CONTROL_STATE* vessalinthHeroGrabState(int32_t which) {
  // The hero's strikes grab her into her part of them: 8130 (after a rake) and 8200 (dazed later)
  // throw her, 8150 (dazed) strikes her where she stands, 8190 (the ledge) is her end.
  switch (which) {
    case 0: return &vThrown;
    case 1: return &vPartner;
    case 2: return &vLedgeEnd;
    case 3: return &vThrownB;
    default: return nullptr;
  }
}

// ---- the definition's callbacks ----
namespace {
// Filled by miscbossInitSettings and handed to miscbossDestroy, so it has to live as long as the
// battle.
BOSS_SAVED_SETTINGS gSaved;
}
void vessalinthInit(LEVEL_OBJECT* boss) {
  if (!boss || !boss->ai) return;
  BOSS_SETUP s;
  s.sceneFlags = 0x1;  // always animated
  s.global = &gLadyVessalinth;
  s.hudModel = "VessalinthHUD_homepose.mdl";
  s.hudKind = 7;
  s.targetsPlayer = false;
  s.framing = 0;
  s.phases = 4;
  s.changes = BOSS_SAVED_SETTINGS::RELEASE_MODE;
  s.releaseMode = gameCamGetFocusReleaseMode();
  s.turnSpeed = 0.2f, s.turnAcceleration = 0.02f, s.fastTurn = 24.0f;
  miscbossInitMark(boss, s);
  miscbossInitGlobal(boss, s);
  miscbossInitHud(boss, s);
  vessalinthArenaSetUp(boss);
  miscbossInitPhases(s);
  miscbossInitSettings(s, &gSaved);
  miscbossInitTurning(boss, s);
  // vIdle ends by going to the return state, so this is the first state she fights from.
  boss->ai->returnState = &vRoofHub;
  weather_set(1, gMissionScene);
  weather_morph(0.05f, 30, 0.1f, 1.0f / 30);
  // Holds her in the idle and keeps the hub from deciding. Nothing in the battle's own states
  // clears it.
  boss->flags |= VESSALINTH_WAIT_FLAG;
  miscbossInitOpponent(boss, s);
  // Set after the arena's set-up, which resets the whole record.
  B().slamTimer = 4.0f;
  B().towerTimer = 8.0f;
}

int32_t vessalinthPreUpdate(LEVEL_OBJECT* boss) {
  VESSALINTH_BATTLE& b = B();
  // Does nothing for any object but the one the arena was built for, which also covers calls after
  // the arena is destroyed, when b.boss is null.
  if (!boss || !boss->ai || !boss->sceneObject || b.boss != boss) return 1;
  boss->sceneObject->flags |= 0x1;
  // The fmin keeps the last step from passing the ceiling, and health that is already above it is
  // left alone.
  if (b.regenOn && boss->health < b.regenCeiling)
    boss->health = std::fmin(boss->health + b.regenRate * gFrameTime, b.regenCeiling);
  LEVEL_OBJECT* h = hero();
  // A missing hero counts as very far away, so the tests for closeness fail without a check of
  // their own.
  b.heroDistance = h ? dist(pos(h), pos(boss)) : 3.4e38f;
  // While heldFlag is set the object is carried along to the first claw of her right hand.
  if (b.held && b.heldFlag && live(b.held)) teleport(b.held, b.claws[1][0], roomOf(boss));
  if (b.gateTimer > 0) b.gateTimer -= gFrameTime;
  // The streak lapses when its time is up. The timer runs on the roof and in the yard only.
  if (b.stage <= 1 && b.streakHits > 0) {
    b.streakTimer -= gFrameTime;
    if (b.streakTimer <= 0) b.streakHits = 0, b.streakTimer = 0;
  }
  if (b.stage == 2) {
    // These run down in the hall alone, so they still hold their starting 4 and 8 seconds when she
    // arrives there.
    b.slamTimer -= gFrameTime;
    b.towerTimer -= gFrameTime;
    if (b.electrified && gCurrentCamera) lightningDrawBodyArcs(gCurrentCamera, boss->sceneObject, 0x1fc61f, 0.01f);
  }
  vessalinthArenaUpdate(boss);
  const int32_t signal = (boss->ai->aiFlags & CS_AI_SIGNAL) ? 1 : 0;
  // Counts the moment the signal appears, not the frames it lasts.
  if (signal && !b.signalWasSet) ++b.signals;
  b.signalWasSet = signal;
  return 1;
}

void vessalinthDestroy(LEVEL_OBJECT* boss) {
  // If she is removed during the slowed ledge ending, its exit callback may not run, and the game
  // would stay slow without this.
  if (gVessalinth.slowMotion) gTimeScale = gVessalinth.slowMotionSaved, gVessalinth.slowMotion = 0;
  vessalinthArenaDestroy();
  miscbossDestroy(&gSaved, nullptr, 0, nullptr, 0, &gLadyVessalinth);
  (void)boss;
}

int32_t vessalinthHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone16, uint32_t) {
  VESSALINTH_BATTLE& b = B();
  if (!live(boss) || !boss->ai) return 0;
  // The cast through 16 bits keeps a negative value from filling the upper bits of the mask.
  const uint32_t zone = uint16_t(zone16);
  if (miscbossRefusesBlow(boss) || (boss->ai->aiFlags & CS_AI_SIGNAL)) return 0;
  // Puts her in the given state and answers 0, which is this function's answer for a blow that
  // does no damage.
  auto bounce = [&](const CONTROL_STATE* s) {
    controlStateSet(boss, s, kBlend);
    return 0;
  };
  if (b.stage == 2) return 0;  // only the pylons' bolts hurt her in the hall
  // Blocking needs strength: an exhausted boss, one without health or a blow with zone bit 0x80
  // goes straight on to the damage.
  if (!b.exhausted && boss->health > 0 && !(zone & 0x80)) {
    // On the ledge such a blow never lands. With her on the edge and the attacker in the ledge
    // room it starts the struggle that opens strike 3; otherwise she ducks.
    if (b.stage == 3) {
      if (roomOf(attacker) == VROOM_LEDGE && vessalinthOnTeeterEdge(boss)) {
        controlStateSet(boss, &vStrugglePrep, kBlend);
        return 0;
      }
      return bounce(&vLedgeDuck);
    }
    // One blow in five is blocked.
    if ((controlStateRandom() & 1023) < 205) {
      // 205 of 1024 values is 20 percent. Zone bit 0x1 then chooses between the sidestep and the
      // block 1041.
      if (!(zone & 0x1)) return bounce(&vBlockLow);
      return bounce(&vSidestep);
    }
  }
  // The blow lands.
  if (b.streakHits == 0) b.streakTimer = VESSALINTH_STREAK_TIME;
  // Only the first blow starts the timer, so later ones do not extend it.
  ++b.streakHits;
  // Five within that time exhaust her, and vessalinthEndsInDaze then sends the running reaction
  // into the stagger.
  if (b.stage <= 1 && b.streakHits >= 5) b.exhausted = 1;
  // A landed blow takes back her progress towards the counter, which needs four signals.
  b.signals = 0;
  const uint32_t anim = vessalinthReactionFor(zone);
  if (!anim) refuse("NULL hit reaction pointer!");
  SOLDIER_HIT_RECORD out;
  // The reaction state goes along with the damage, so she reacts through the service and not by a
  // state change here.
  gBossServices.damage(attacker, boss, int32_t(zone), 0.0f, &out, reactionState(anim ? anim : 1110), nullptr);
  gBossServices.headAnim(3);
  say(boss, "vessalinthhurt");
  controlStateUpdate(boss);
  return 1;
}

void vessalinthStrikeCheck(LEVEL_OBJECT* boss) {
  // The targets are cleared before any test, so an early return leaves no strike on offer from the
  // last check.
  gStrikeTargetFrontObject = gStrikeTargetPosSideObject = gStrikeTargetNegSideObject = nullptr;
  gStrikeTargetFront = gStrikeTargetPosSide = gStrikeTargetNegSide = 0;
  VESSALINTH_BATTLE& b = B();
  LEVEL_OBJECT* h = hero();
  if (!live(boss) || !boss->ai || !boss->ai->currentState || boss->health <= 0 || !h || !b.strikeKind) return;
  if (boss->sceneObject->flags & 0x80000u) return;  // hidden
  // Strike 3, the one on the ledge, has no range test. The others need the hero within 2.0 and no
  // different target in front of him.
  if (b.strikeKind != 3) {
    if (b.heroDistance > 2.0f) return;
    LEVEL_OBJECT* found = UniState_FindTargetInDirection(h, 1, 7, -1, 0.0f, 2.0f);
    if (found && found != boss) return;
  }
  gStrikeTargetFrontObject = boss;
  gStrikeTargetFront = 1;
  hudSetButtonPromptBit('A');
  ++gStrikeTargetCount;
}

const CONTROL_STATE* vessalinthStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  const int32_t k = B().strikeKind;
  // Only 1 to 4 are strikes the hero can start himself; kind 0 means none is open.
  return k >= 1 && k <= 4 ? vessalinthHeroStrike(k) : nullptr;
}

// ---- conditions ----
int32_t vessalinthIsReleased(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  return !(boss->flags & VESSALINTH_WAIT_FLAG) && !taunting();
}
int32_t vessalinthHubDecides(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  VESSALINTH_BATTLE& b = B();
  const CONTROL_STATE* cur = boss->ai->currentState;
  // Used from two places: at the end of an attack it picks the next step, and in a hub it picks
  // the next move. The answer 1 means that a move is queued.
  if (isAttack(cur)) {
    // The taunting idle and the ledge chase break in; else the combo's next step, or back to the
    // hub.
    if (taunting() || (b.stage == 0 && heroLocked())) {
      b.singleAttack = 0;
      queue(boss, taunting() ? &vTaunt : &vChasePrep);
      return 1;
    }
    // A single attack goes back to the hub.
    if (b.singleAttack) {
      b.singleAttack = 0;
      return 0;
    }
    // The step is raised only when he is nearer than 3.0, because of the short circuit. Step 6
    // lies past the table, so the combo ends there.
    if (b.heroDistance >= 3.0f || ++b.comboStep >= 6) {
      b.comboDone = 1;
      return 0;
    }
    if (b.heroDistance > 1.5f) {
      queue(boss, &vA1550);
      // Between 1.5 and 3.0 she closes with 1550. Setting the step to 6 makes this the last
      // attack, since the next raise ends the combo.
      b.comboStep = 6;
      return 1;
    }
    const int32_t kind = roomOf(hero()) == VROOM_LEDGE ? 0 : b.comboKind;
    const CONTROL_STATE* step = kCombos[kind][b.comboStep];
    // The lunge needs its reach and a free path; else she returns instead.
    if (step == &vLungePrep && !lungeOpen(boss)) {
      // Marks the combo as done, so the hub goes on with a single attack instead of opening it
      // again.
      b.comboDone = 1;
      return 0;
    }
    queue(boss, step);
    return 1;
  }
  if (boss->flags & VESSALINTH_WAIT_FLAG) return 0;
  const CONTROL_STATE* next = nullptr;
  if (taunting()) next = &vTaunt;
  else if (b.stage == 1 && gDirectorCamActive) next = nullptr;
  else switch (b.stage) {
      case 0: next = decideRoof(boss); break;
      case 1: next = decideYard(boss); break;
      case 2: next = decideHall(boss); break;
      default: next = decideLedge(boss); break;
    }
  // A state does not queue itself, so a taunt or idle that is already running is not started over.
  if (!next || next == cur) return 0;
  queue(boss, next);
  return 1;
}
// Exhaustion has no effect in the hall, where blows do not reach her anyway.
int32_t vessalinthEndsInDaze(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return B().exhausted && B().stage != 2; }
int32_t vessalinthShockEnded(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // She stays in the shock until the pylon's cycle has ended its discharge.
  if (B().electrified) return 0;
  // At the drain floor she is defeated; above it she recovers and the pylons have to be used
  // again.
  queue(boss, boss->health <= VESSALINTH_DRAIN_FLOOR ? &vDefeat : &vRecover);
  return 1;
}
int32_t vessalinthSpinDone(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  // More than three signals cut the spin short, and the count starts afresh. Otherwise it lasts
  // for its travel time.
  if (B().signals > 3) {
    B().signals = 0;
    return 1;
  }
  return B().spinTime <= 0;
}

// ---- state callbacks ----
int32_t vessalinthHubEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // Drawn on each entry to a hub, and it stays fixed while the combo runs, since the attacks
  // follow one another without passing the hub.
  B().comboKind = int32_t(effectsRandom() % 2);
  B().comboStep = 0;
  return 1;
}
int32_t vessalinthTurnToHero(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  // 18 radians a second in the roof and yard hubs, and 6 in the other states that use this
  // callback, attacks included.
  if (LEVEL_OBJECT* h = hero()) turnTowards(boss, pos(h), s == &vRoofHub || s == &vYardHub ? 0.3f * 60 : 0.1f * 60);
  return 1;
}
int32_t vessalinthTauntEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  say(boss, "vessalinthtaunt");
  return 1;
}
namespace {
// The moves with a sound script of their own ("vessalinth<anim>").
void moveSound(LEVEL_OBJECT* boss, uint32_t anim) {
  static const uint32_t kVoiced[] = {1220, 1230, 1180, 1050, 1080, 1570, 1571, 1572, 1430, 1460, 1640};
  for (uint32_t v : kVoiced)
    if (v == anim) {
      char script[32];
      // Animation 1220 plays "vessalinth1220". Numbers missing from the list make no sound here.
      std::snprintf(script, sizeof script, "vessalinth%u", unsigned(anim));
      say(boss, script);
    }
}
}  // namespace
int32_t vessalinthAttackEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  moveSound(boss, s->backgroundAnimId);
  return 1;
}
int32_t vessalinthDazeEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  // Cleared so that the next reaction does not end in a daze again, and the streak starts from
  // nothing.
  b.exhausted = 0;
  b.streakHits = 0;
  // Counts stage entries and strikes together: after one jump to the yard the value is 1 and
  // strike 2 is offered, and after a strike it is 2 and strike 4 follows.
  b.strikeKind = b.stageChanges > 1 ? 4 : 2;
  gBossServices.effect("seeingstars", boss, nullptr);
  return 1;
}
int32_t vessalinthDazeExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // The strike is open only while the loop lasts. The ledge struggle ends through this callback
  // too.
  B().strikeKind = 0;
  return 1;
}
int32_t vessalinthStage1Exit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // She lands in the yard after the hero.
  if (LEVEL_OBJECT* h = hero()) {
    xmathVector p = pos(h);
    // She lands at the hero's height, 2.0 to one side along x. Without a hero she is not moved,
    // though the stage still changes.
    p.x += 2.0f;
    teleport(boss, p, VROOM_YARD);
  }
  gBossServices.effect("dustslam", boss, nullptr);
  enterStage(boss, 1);
  return 1;
}
int32_t vessalinthStage2Exit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  teleport(boss, kVessalinthHallEntry, VROOM_HALL);
  // No healing in the hall, so what the bolts take stays taken.
  B().regenOn = 0;
  enterStage(boss, 2);
  return 1;
}
int32_t vessalinthRoofExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  teleport(boss, {6.55f, 3.0f, -0.03f}, VROOM_ROOF);
  enterStage(boss, 0);
  return 1;
}
int32_t vessalinthAscentEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const int32_t i = vessalinthTakeAscent(pos(boss));
  if (i < 0) {
    refuse("No valid ascent pos!");
    return 1;
  }
  const VESSALINTH_ASCENT& a = B().ascents[i];
  // The table's -pi becomes pi here. Passed as it is, it would be read as "keep the present
  // heading".
  teleport(boss, a.point, roomOf(boss), a.facing < 0 ? a.facing + kTwoPi : a.facing);
  // With the toggle off, the next decision on a struck generator is the rake itself.
  B().ascentToggle = 0;
  return 1;
}
int32_t vessalinthRakeEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  b.rakeIndex %= VESSALINTH_RAKE_LINES;
  b.rakeLine = b.rakeIndex;
  const VESSALINTH_RAKE_LINE& l = b.rakes[b.rakeLine];
  // She starts exactly on the line and facing along it, so the rake does not depend on where the
  // jump ended.
  teleport(boss, l.start, roomOf(boss), headingTo(l.start, l.end));
  b.flameIndex = 0;
  b.moveTimer = 0;
  return 1;
}
int32_t vessalinthRakeUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  const VESSALINTH_RAKE_LINE& l = b.rakes[b.rakeLine % VESSALINTH_RAKE_LINES];
  b.moveTimer += gFrameTime;
  // The rake runs its length over the animation's two seconds; a flame every 0.08 s while the
  // pool of twenty lasts.
  const float t = std::fmin(b.moveTimer / 2.0f, 1.0f);
  // The place comes from the time and not from the last position, so frame length does not change
  // the path.
  teleport(boss, lerp(l.start, l.end, t), roomOf(boss));
  // The number of flames that should exist by now: at 0.5 s it is 6. The loop makes up for several
  // after a long frame.
  const int32_t due = int32_t(b.moveTimer / 0.08f);
  while (b.flameIndex < due && b.flameCount < VESSALINTH_MAX_FLAMES) {
    // Flames are spaced by their number, not by her place: flame 10 lies halfway. The twentieth is
    // due at 1.6 s, before she reaches the end at 2.0 s.
    const float s = std::fmin(float(b.flameIndex) / 20.0f, 1.0f);
    const xmathVector at = lerp(l.samples[0].point, l.samples[VESSALINTH_RAKE_SAMPLES - 1].point, s);
    b.flames[b.flameCount++] = gBossServices.effect("QZFLAMETHROW", nullptr, &at);
    say(boss, "m8pipeslash");
    ++b.flameIndex;
  }
  return 1;
}
int32_t vessalinthRakeExit(LEVEL_OBJECT*, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  // The next rake takes the following line, and after the fourth comes the first again.
  b.rakeIndex = (b.rakeIndex + 1) % VESSALINTH_RAKE_LINES;
  b.strikeKind = 0;
  // The strike has been answered. Without clearing the mark and renewing the health she would rake
  // again at once.
  for (int32_t i = 0; i < b.generatorCount; ++i)
    if (live(b.generators[i].object)) b.generators[i].healthSnapshot = b.generators[i].object->health, b.generators[i].struck = 0;
  // Set after a rake that began without it, so the next struck generator brings an ascent first.
  b.ascentToggle = !b.ascentToggle;
  // The rake's flames burn out with it.
  while (b.flameCount > 0) {
    --b.flameCount;
    if (b.flames[b.flameCount]) kill_particle_system(b.flames[b.flameCount], 0), b.flames[b.flameCount] = 0;
  }
  return 1;
}
int32_t vessalinthSpinEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  LEVEL_OBJECT* h = hero();
  if (!h) return 1;
  // Taken once at the start. The spin does not follow him, so he can step aside.
  b.target = pos(h);
  const xmathVector at = pos(boss);
  // In the same room the path is kept level; in another room the height difference is part of it.
  xmathVector d{b.target.x - at.x, roomOf(h) == roomOf(boss) ? 0.0f : b.target.y - at.y, b.target.z - at.z};
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  b.spinDirection = l > 1e-5f ? xmathVector{d.x / l, d.y / l, d.z / l} : xmathVector{0, 0, 0};
  // 0.0625 is one over the speed of 16 used in the update, so a distance of 8.0 gives 0.5 s and
  // the spin ends where he stood.
  b.spinTime = l * 0.0625f;
  b.moveTimer = 0;
  return 1;
}
int32_t vessalinthSpinUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  b.spinTime -= gFrameTime;
  xmathVector p = pos(boss);
  p = {p.x + b.spinDirection.x * 16.0f * gFrameTime, p.y + b.spinDirection.y * 16.0f * gFrameTime,
       p.z + b.spinDirection.z * 16.0f * gFrameTime};
  teleport(boss, p, roomOf(boss));
  b.moveTimer -= gFrameTime;
  if (b.moveTimer <= 0) {
    say(boss, "whoosh");
    // One sound every quarter of a second. The timer was set to 0 on entry, so the first plays at
    // once.
    b.moveTimer = 0.25f;
  }
  return 1;
}
int32_t vessalinthRunUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!h) return 1;
  turnTowards(boss, pos(h), 12.0f);
  // She stops at 1.4, inside the 1.5 that closeAttack needs for an attack.
  if (B().heroDistance > 1.4f) {
    // Adds to the frame's motion instead of placing her, at 5.0 a second along her heading.
    boss->ai->frameMotion[0] += std::sin(boss->ai->heading) * 5.0f * gFrameTime;
    boss->ai->frameMotion[2] += std::cos(boss->ai->heading) * 5.0f * gFrameTime;
  }
  return 1;
}
int32_t vessalinthHoverUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  if (LEVEL_OBJECT* h = hero()) turnTowards(boss, pos(h), 6.0f);
  b.moveTimer -= gFrameTime;
  if (b.moveTimer <= 0) {
    say(boss, "whoosh");
    b.moveTimer = 0.25f;
  }
  return 1;
}
int32_t vessalinthThrowEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  b.held = vessalinthThrowable(pos(boss), false, -1);
  // She has chosen the object but not yet picked it up, so it must stay where it is.
  b.heldFlag = 0;
  b.slamTimer = 4.0f;
  if (!b.held) {
    // With nothing to throw she goes back to her hub. The timer is already renewed, so she does
    // not try again at once.
    refuse("LadyVessalinth_Enter_RecordNextThrowableObjectPos(): No objects are near!!");
    controlStateSet(boss, hubOf(b.stage), kBlend);
  }
  return 1;
}
int32_t vessalinthThrowTurn(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (live(B().held)) turnTowards(boss, pos(B().held), 6.0f);
  return 1;
}
int32_t vessalinthThrowPickUp(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // From here it follows her hand.
  B().heldFlag = live(B().held) ? 1 : 0;
  return 1;
}
int32_t vessalinthThrowRelease(LEVEL_OBJECT*, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  LEVEL_OBJECT* o = b.held;
  // Cleared before the object is moved, so that the pre-update does not pull it back to her claw.
  b.held = nullptr;
  b.heldFlag = 0;
  // Thrown at the hero: it lands at his feet.
  if (LEVEL_OBJECT* h = hero(); h && live(o)) teleport(o, pos(h), roomOf(h));
  return 1;
}
int32_t vessalinthTowerEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  // The nearest free object in any room is the one to blow up. Both timers start again, even when
  // none is found.
  b.tower = vessalinthThrowable(pos(boss), false, -1);
  b.towerFired = 0;
  b.towerTimer = 8.0f;
  b.slamTimer = 4.0f;
  if (!b.tower) {
    refuse("LadyVessalinth_Enter_RotateToGenerator(): No objects are near!!");
    controlStateSet(boss, hubOf(b.stage), kBlend);
  }
  return 1;
}
int32_t vessalinthTowerTurn(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (live(B().tower)) turnTowards(boss, pos(B().tower), 6.0f);
  return 1;
}
int32_t vessalinthTowerUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  // The blast comes 0.4 s into the state and once only. The near and the far animation share this
  // callback.
  if (b.towerFired || !boss->ai || boss->ai->timeInState < 0.4f) return 1;
  b.towerFired = 1;
  LEVEL_OBJECT* h = hero();
  if (live(b.tower)) {
    const xmathVector at = pos(b.tower);
    gBossServices.effect("m8towerexplo", nullptr, &at);
    say(boss, "tripleexplosion");
    levelObjectKill(b.tower, boss, boss, 1000.0f, 0);
  }
  // The object has just been destroyed, so the pointer must not stay for later calls.
  b.tower = nullptr;
  if (!h) return 1;
  xmathVector start = pos(boss);
  start.y += 3.0f;
  // Eight pieces fall from 3.0 above her. The first is passed 0.0 and the rest 4.0, and each gets
  // its own model drawn from the loaded ones.
  for (int32_t i = 0; i < 8; ++i) Weapon_DropDebris(boss, &start, h, i == 0 ? 0.0f : 4.0f, vessalinthRandomDebris());
  return 1;
}

namespace {
int32_t waveCollide(SHOCKWAVE* w) { return shockwavePlayerCollide(w); }
void waveHit(LEVEL_OBJECT* c, SHOCKWAVE* w) {
  VESSALINTH_BATTLE& b = B();
  // Reacts only to the latest wave, and only to its first contact.
  if (!c || w != b.wave || b.waveHit) return;
  b.waveHit = 1;
  // Already blown up, or held by a boss: the wave passes.
  if (c->ai && c->ai->currentState && (c->ai->currentState->stateFlags & csBit(3))) return;
  // The strength is a percentage of the victim's full health: strength 10 takes a tenth.
  c->health -= c->maxHealth * 0.01f * w->strength;
}
}  // namespace
int32_t vessalinthSlamEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  SHOCKWAVE_CALLBACKS c;
  c.innerMargin = 0.5f, c.outerMargin = 0.5f, c.bandBottom = -0.5f, c.bandTop = 2.0f;
  c.collide = waveCollide;
  c.hit = waveHit;
  const xmathMatrix& m = boss->sceneObject->placement[gMatrixBuffer & 1];
  b.wave = shockwaveCreate(&m, 2.5f, 0.1f, 2, 10.0f, nullptr, &c);
  // A new wave may hit again, whatever the one before it did.
  b.waveHit = 0;
  say(boss, "energyweapon");
  // Slams owed from the last recovery follow after 1.0 s each; then the pause is 4.0 s again.
  if (b.extraSlams > 0) {
    --b.extraSlams;
    b.slamTimer = 1.0f;
  } else {
    b.slamTimer = 4.0f;
  }
  return 1;
}
int32_t vessalinthShockEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  say(boss, "vessalinthhurt");
  return 1;
}
int32_t vessalinthShockChargeEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  say(boss, "m8generatorcharged");
  return 1;
}
int32_t vessalinthShockUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // Drains 40 a second while the bolt lasts, so one of two seconds takes at most about 80. It
  // stops at the floor, where vessalinthShockEnded reads it as defeat.
  if (B().electrified && boss->health > VESSALINTH_DRAIN_FLOOR)
    boss->health = std::fmax(boss->health - 40.0f * gFrameTime, VESSALINTH_DRAIN_FLOOR);
  return 1;
}
int32_t vessalinthRecoverEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  // The weaker she is, the more quick slams follow: at 250 health one, at 150 two and at 50 three.
  b.extraSlams = boss->health >= 200 ? 1 : boss->health >= 100 ? 2 : 3;
  // Shortens the wait to half a second at most, but never lengthens a timer that is already lower.
  b.slamTimer = std::fmin(b.slamTimer, 0.5f);
  for (int32_t i = 0; i < b.generatorCount; ++i)
    if (live(b.generators[i].object)) b.generators[i].healthSnapshot = b.generators[i].object->health;
  nextVoiceLine(boss);
  return 1;
}
int32_t vessalinthDefeatEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  nextVoiceLine(boss);
  boss->stateFlags |= 0x1 | 0x2;
  if (LEVEL_OBJECT* h = hero()) h->ai->bossOpponent = nullptr;
  // From now on pylonBolt aims at the gate between the doors, and a bolt there opens them.
  b.gateMode = 1;
  b.defeated = 1;
  b.electrified = 0;
  miscbossBossDefeated(boss);
  return 1;
}
int32_t vessalinthLedgeLeapExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  teleport(boss, kVessalinthLedgeStart, VROOM_HALL, 0.77f);
  // On the ledge she heals 15 a second, but only up to 100.
  b.regenRate = 15.0f, b.regenCeiling = 100.0f, b.regenOn = 1;
  for (uint32_t t : b.trails)
    if (t) swipeTrailFadeOut(t);
  if (LEVEL_OBJECT* h = hero()) h->extraFlags |= 0x1;
  enterStage(boss, 3);
  gameCamSetFocusReleaseMode(1);
  for (uint32_t t : b.trails)
    if (t) swipeTrailFadeIn(t);
  return 1;
}
int32_t vessalinthStruggleEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // Opens the ledge strike, which vessalinthStrikeCheck offers without a range test.
  B().strikeKind = 3;
  return 1;
}
int32_t vessalinthLedgeEndEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  b.strikeKind = 0;
  // The speed is saved only if it is not already slowed; otherwise a second entry would save 0.25
  // as the normal speed.
  if (!b.slowMotion) b.slowMotionSaved = gTimeScale;
  b.slowMotion = 1;
  gTimeScale = 0.25f;
  gCameraZoneHold = 1;
  nextVoiceLine(boss);
  // The tower blast's latch is used again here, to let the damage in the update fall once.
  b.towerFired = 0;
  return 1;
}
int32_t vessalinthLedgeEndUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  if (!b.towerFired && boss->ai->timeInState >= 0.5f) {
    b.towerFired = 1;
    boss->health -= 60.0f;
    gBossServices.headAnim(3);
  }
  return 1;
}
int32_t vessalinthLedgeEndExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  // Gives back the saved speed and clears the flag, so that vessalinthDestroy does not restore it
  // a second time.
  if (b.slowMotion) gTimeScale = b.slowMotionSaved, b.slowMotion = 0;
  gCameraZoneHold = 0;
  // The value 2 marks the end of the battle, while the defeat in the hall sets 1.
  b.defeated = 2;
  gBossPhase = gBossPhaseCount;
  gBossServices.trigger(boss, BOSS_DEFEATED_TRIGGER);
  if (LEVEL_OBJECT* h = hero()) {
    harekSetTarget(h, nullptr);
    h->ai->bossOpponent = nullptr;
  }
  hudRemoveBossModel();
  return 1;
}
namespace {
void renewSnapshots() {
  VESSALINTH_BATTLE& b = B();
  // Brings the reference health up to date without touching the struck marks, so what happened to
  // a generator during a strike is not taken for a new one.
  for (int32_t i = 0; i < b.generatorCount; ++i)
    if (live(b.generators[i].object)) b.generators[i].healthSnapshot = b.generators[i].object->health;
}
// A strike's 60 damage with the panel's hurt head.
void strikeDamage(LEVEL_OBJECT* boss) {
  boss->health -= 60.0f;
  gBossServices.headAnim(3);
}
// The grab is hers only if the hero's partner is this boss.
bool holds(const LEVEL_OBJECT* boss, const LEVEL_OBJECT* h) { return h && h->ai && h->ai->grabPartner == boss; }
// A strike adds to the streak as a blow does (the first starts its timer).
void strikeCounts() {
  VESSALINTH_BATTLE& b = B();
  if (b.streakHits == 0) b.streakTimer = VESSALINTH_STREAK_TIME;
  ++b.streakHits;
  ++b.stageChanges;
  // Closes the offer at once, so the same daze cannot be struck twice.
  b.strikeKind = 0;
}
}  // namespace
int32_t vessalinthPartnerEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  strikeCounts();
  strikeDamage(boss);
  renewSnapshots();
  return 1;
}
// Grabbed for a throw: the strike counts now, its damage comes with the impact.
int32_t vessalinthGrabbedEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  VESSALINTH_BATTLE& b = B();
  strikeCounts();
  // Tells the impact which throw this was; only the hard one breaks glass.
  b.flightHard = s == &vThrownB;
  b.flightImpact = 0;
  renewSnapshots();
  moveSound(boss, s->backgroundAnimId);
  return 1;
}
int32_t vessalinthFlightEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  LEVEL_OBJECT* h = hero();
  // Let go by the hero, she flies away from him along the flattened line from him to her.
  if (h) {
    // Released from both sides, since either of them may be recorded as the holder.
    suppReleaseGrabbed(h, boss);
    suppReleaseGrabbed(boss, h);
  }
  const xmathVector at = pos(boss), from = h ? pos(h) : at;
  xmathVector d{at.x - from.x, 0, at.z - from.z};
  const float l = std::hypot(d.x, d.z);
  // If the two stand on the same spot there is no line between them, and she flies backwards from
  // her own facing.
  b.flightDirection = l > 1e-4f ? xmathVector{d.x / l, 0, d.z / l} : xmathVector{-forward(boss).x, 0, -forward(boss).z};
  b.flightImpact = 0;
  return 1;
}
int32_t vessalinthFlightUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  // After the impact she stays where she is until the transition to the landing is taken.
  if (b.flightImpact) return 1;
  const float step = b.dashSpeed * gFrameTime;
  const xmathVector at = pos(boss), dir = b.flightDirection;
  // Her body's reach ahead of her, at her chest.
  const xmathVector from{at.x, at.y + 1.0f, at.z};
  // Looks 0.4 beyond the step of this frame, so she stops before a wall and not inside it.
  const xmathVector to{from.x + dir.x * (step + 0.4f), from.y, from.z + dir.z * (step + 0.4f)};
  const int32_t room = roomOf(boss);
  // Three tests in turn: the room's walls, the room's bounds, and objects on the way. Each runs
  // only if those before it found nothing, and the hero himself does not stop her.
  bool met = losTestRoomGeometry(&from, room, &to, nullptr, 0.0f, 0)->code != LOS_CLEAR;
  // Past her room's bounds is its outer wall.
  if (!met) {
    const ROOM* r = roomGet(room);
    met = r && r->sceneObject && !roomMeshBoxHolds(r, &to);
  }
  if (!met) {
    const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 1, 1, 1);
    const LOS_OBJECT_HIT* hit = walk->count ? losFindNearestObjectHit(boss, walk, room, &from, &to, 0, 0.3f) : nullptr;
    met = hit && hit->hit && hit->object && hit->object != hero();
  }
  if (!met) {
    // She flies level: the height is kept for the whole flight.
    teleport(boss, {at.x + dir.x * step, at.y, at.z + dir.z * step}, room);
    return 1;
  }
  // The impact.
  b.flightImpact = 1;
  // Everything from here on uses the place before the step, where she comes to rest.
  gBossServices.shake(&at, 1.0f, 10);
  say(boss, "vessalinthhurt");
  gBossServices.effect("oilbarrelexplo", nullptr, &at);
  levelObjectApplyBlast(room, boss, &at, 2.0f, 10.0f);
  strikeDamage(boss);
  if (b.flightHard) glassSmashInRadius(room, &at, 5.0f);
  return 1;
}
int32_t vessalinthFlightOver(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // The one-second limit ends a flight over open ground.
  return B().flightImpact || boss->ai->timeInState >= 1.0f;
}
// A flight that met nothing ends on the ground: the strike's damage comes there.
int32_t vessalinthFlightLand(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // The flag tells whether the impact has already taken its 60, so each throw costs her that
  // amount exactly once.
  if (!B().flightImpact) strikeDamage(boss);
  B().flightImpact = 0;
  return 1;
}

int32_t vessalinthRakePointEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  VESSALINTH_BATTLE& b = B();
  b.rakeIndex %= VESSALINTH_RAKE_LINES;
  // Chosen before the jump, so the jump, the turn and the rake all use the same line; the index
  // moves on only when the rake ends.
  b.rakeLine = b.rakeIndex;
  const VESSALINTH_RAKE_LINE& l = b.rakes[b.rakeLine];
  d3d_log_printf("Vessalinth rake jump %.2f\n", double(dist(pos(boss), l.start)));
  return 1;
}
int32_t vessalinthRakeJumpExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const VESSALINTH_RAKE_LINE& l = B().rakes[B().rakeLine % VESSALINTH_RAKE_LINES];
  teleport(boss, l.start, roomOf(boss), headingTo(l.start, l.end));
  return 1;
}
int32_t vessalinthRakeTurn(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  // She is already set along the line by the jump's exit; this corrects what is left before the
  // rake.
  turnTowards(boss, B().rakes[B().rakeLine % VESSALINTH_RAKE_LINES].end, 6.0f);
  return 1;
}
int32_t vessalinthCounterEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // The next counter needs four new signals.
  B().signals = 0;
  return 1;
}
int32_t vessalinthLungeUpdate(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  if (!h) return 1;
  turnTowards(boss, pos(h), 12.0f);
  // The lunge moves at 6.0 a second and goes in to 1.0, nearer than the run does.
  if (B().heroDistance > 1.0f) {
    boss->ai->frameMotion[0] += std::sin(boss->ai->heading) * 6.0f * gFrameTime;
    boss->ai->frameMotion[2] += std::cos(boss->ai->heading) * 6.0f * gFrameTime;
  }
  return 1;
}

// ---- the ledge chase and the ledge grab ----
int32_t vessalinthChaseJumpExit(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  const xmathVector at = pos(boss);
  d3d_log_printf("Vessalinth chase jump %.2f\n", double(dist(at, kVessalinthYardPoint)));
  // The stage is not changed, so she goes back to the roof hub afterwards, though she now stands
  // in the yard.
  teleport(boss, kVessalinthYardPoint, VROOM_YARD);
  return 1;
}
int32_t vessalinthChaseGrabDue(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  const LEVEL_OBJECT* h = hero();
  // Besides the distance, the hero must be no more than 1.3 above her, which keeps her from
  // grabbing one who is still out of reach up there.
  return h && B().heroDistance <= 3.0f && pos(h).y - pos(boss).y <= 1.3f;
}
int32_t vessalinthChaseOver(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return taunting() || !heroLocked(); }
int32_t vessalinthChaseGrabEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  // The grab puts the hero in his own state 8180; the exit callback lets him go.
  if (LEVEL_OBJECT* h = hero()) suppGrabCharacterInPlace(boss, h, &harekVessalinthSeq8180, 19, 0, 1);
  moveSound(boss, s->backgroundAnimId);
  return 1;
}
int32_t vessalinthReleaseHero(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  LEVEL_OBJECT* h = hero();
  // Tested first, so a hero who has already freed himself, or is held by another, is left alone.
  if (holds(boss, h)) suppReleaseGrabbed(boss, h);
  return 1;
}
int32_t vessalinthLedgeGrabEnter(LEVEL_OBJECT* boss, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* h = hero()) suppGrabCharacterInPlace(boss, h, &harekVessalinthSeq8210, 19, 0, 1);
  return 1;
}
// The hero's struggle in her grab is over once he has left its states: won, she is struck.
int32_t vessalinthStruggleOver(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  const LEVEL_OBJECT* h = hero();
  // A missing hero gives null here, which counts as having left the struggle and as her win.
  const CONTROL_STATE* hs = h && h->ai ? h->ai->currentState : nullptr;
  if (hs == &harekVessalinthSeq8210 || hs == &harekVessalinthSeq8211) return 0;
  // Only 8213 means that he won; any other state he went to makes her throw him.
  queue(boss, hs == &harekVessalinthSeq8213 ? &vLedgeWon : &vLedgeLost);
  return 1;
}
int32_t vessalinthLedgeStruckEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) { return vessalinthPartnerEnter(boss, s); }
int32_t vessalinthBeaten(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) { return boss->health <= 0; }
int32_t vessalinthLedgeDefeatEnter(LEVEL_OBJECT* boss, const CONTROL_STATE* s) {
  // Runs first because it sets defeated to 1, which the line for the ledge must then raise to 2.
  vessalinthDefeatEnter(boss, s);
  // Stops the healing, which would otherwise lift her health above zero again.
  B().regenOn = 0;
  B().defeated = 2;
  return 1;
}
int32_t vessalinthDazeCutShort(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  const LEVEL_OBJECT* h = hero();
  // The difference of 0.1 in height tells a hero above her from one standing on the same level.
  return B().stage == 0 && h && heroLocked() && pos(h).y - pos(boss).y > 0.1f;
}
int32_t vessalinthTowerInRoom(LEVEL_OBJECT* boss, const CONTROL_TRANSITION*) {
  // A lost target counts as near, so she always has a blast animation to go to.
  return !live(B().tower) || roomOf(B().tower) == roomOf(boss);
}

// The hero's jump attack meets her while she waits for him below the ledge: he is knocked down.
int32_t vessalinthHeroReady() {
  const LEVEL_OBJECT* boss = gLadyVessalinth;
  // True only in the waiting state of the chase, not during the jump there or the grab.
  return live(boss) && boss->ai && boss->ai->currentState == &vChaseWait ? 1 : 0;
}
// The hero's strikes 8150 and 8200 play their sound scripts on him.
int32_t vessalinthHeroStateCallback(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state) {
  if (step == HAREK_SEQ_ENTER && hero && state) {
    char script[32];
    // The mask takes the plain animation number out of the id, as the id can carry other bits.
    std::snprintf(script, sizeof script, "vessalinth%u", unsigned(state->backgroundAnimId & CS_ANIM_ID_MASK));
    say(hero, script);
  }
  return 1;
}
// ---- row 272 ----
void vessalinthArenaPlacePlayer() {
  // The heading of pi turns him towards -z. Does nothing when there is no live hero.
  if (LEVEL_OBJECT* h = hero()) teleport(h, kVessalinthArenaStart, VROOM_ROOF, kPi);
}
