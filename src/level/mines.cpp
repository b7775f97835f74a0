// Mines.
#include "level/mines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/weapons.h"
#include "collision/los.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "psys/effects.h"
#include "psys/misceffects.h"
#include "render/camera.h"
#include "sound/sndsense.h"

// Runs proximity mines from placement to explosion, in banks of slots that are allocated on
// demand. mineCreate turns a mission record into a live slot resting on the floor, mineUpdateAll
// tests each live mine against the nearest object in its room and advances its pulse, and
// mineDrawAll shows it as a flare. The update rolls one flash value that the drawing then shares
// among all mines. Slots are emptied by an explosion or by group removal, and the next update
// releases a bank left without live mines.
SNDSCRIPT_INSTRUCTION* gm1sensemineSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gm3sensemineSFX = nullptr;

namespace {
MINE* gBanks[MINE_BANKS] = {};
float gDrawDistance = 35.0f, gFadeDistance = 30.0f;
uint32_t gFlash = 0;

constexpr float kTwoPi = 6.2831853f;
constexpr int32_t kTriggerPlayerDetected = 17;
constexpr float kReach = 5.5f;

float frand(float lo, float hi) { return lo + (hi - lo) * float(effectsRandom() % 10000) / 10000.0f; }

const char* recordName(const void* record) {
  const int64_t at = missionOffsetOf(gMissionRoot, record);
  const char* n = at >= 0 ? missionText(gMissionRoot, uint32_t(at)) : nullptr;
  return n ? n : "?";
}
// Follows the pointer stored 8 bytes into the record and accepts it only if it lands on an
// MT_OBJECT entry; otherwise the result is -1, which callers must test before using it as an
// offset.
int64_t recordMissionObject(const void* record) {
  const int64_t at = missionOffsetOf(gMissionRoot, record);
  if (at < 0) return -1;
  const int64_t mo = missionPointer(gMissionRoot, uint32_t(at) + 8);
  return missionIndexOf(gMissionRoot, MT_OBJECT, mo) >= 0 ? mo : -1;
}

// The sound must go first, because resetting the slot loses the only handle kept here.
void freeMine(MINE& m) {
  if (m.sound) sndsense_destroy(m.sound);
  m = MINE{};
}

// The room takes bits 8 to 19 and the other fields of the word stay untouched: a word of 0x11 with
// room 5 becomes 0x511. Room numbers above 0xFFF would be cut.
void setRoom(MINE& m, int32_t room) { m.word = (m.word & ~(0xFFFu << 8)) | ((uint32_t(room) & 0xFFF) << 8); }
void renewPhase(MINE& m) { m.word = (m.word & 0xFFFFFu) | ((effectsRandom() & 0xFFF) << 20); }

void explode(LEVEL_OBJECT* victim, MINE& m) {
  // The damage is the float at byte 24 of the weapon record; 150 applies only when no such record
  // is found.
  const uint8_t* w = Weapon_FindRecord("MINE");
  float damage = 150.0f;
  if (w) {
    float d;
    std::memcpy(&d, w + 24, 4);
    damage = d;
  }
  effectsExplode(&m.position, mineRoom(&m), 6.0f, 0.0f, 1, 0.0f, nullptr, 0);
  pickupApplyDamage(victim, nullptr, damage, 20.0f, &m.position);
  Mission_SetAlarmLevel(victim, 3, nullptr, levelObjectRoom(victim));
  if (victim == gPlayerLevelObject)
    pickupStartHurtRumble(victim, 1.0f, 2.0f + 0.0005f * float(effectsRandom() % 1000));
  const int64_t mo = recordMissionObject(m.record);
  scriptFireTrigger(&gScriptExecutor, kTriggerPlayerDetected, mo >= 0 ? missionAddress(gMissionRoot, mo) : nullptr);
}

// Whether the object sets a mine off by standing on it.
bool setsOff(const LEVEL_OBJECT* o) {
  // The player counts in any state. Others count only while in a fight state, and not if their
  // current AI state has flag bit 11; having no current state does not exempt them.
  if (o == gPlayerLevelObject) return true;
  if (!soldierFightIsInFightState(o)) return false;
  const CONTROL_STATE* s = o->ai ? o->ai->currentState : nullptr;
  return !(s && (s->stateFlags & (1u << 11)));
}

void check(MINE& m) {
  m.checkTimer -= gFrameTime;
  // The timer is set again only when the nearest object is beyond kReach, so with an object close
  // by, or none found, the test runs on every update.
  if (m.checkTimer > 0.0f) return;
  LOS_NEAREST n;
  losFindNearestObjectInRoom(&m.position, nullptr, roomGet(mineRoom(&m)), 8, 0, &n);
  if (!n.object) {
    renewPhase(m);
    return;
  }
  LEVEL_OBJECT* o = n.object;
  // The gap is measured from the object's edge and never negative: distance 3 with radius 0.5
  // gives 2.5. It also drives the pulse in mineUpdateAll.
  m.gap = std::max(0.0f, n.distance - o->radius);
  if (m.gap > kReach) m.checkTimer = WepColl_ClampRatio(m.gap - kReach, 11.0f, 4.0f + frand(-1.0f, 1.0f));
  // The warning grows linearly as the player nears: 0.5 at a gap of 2.3375, 1 at contact.
  if (o == gPlayerLevelObject && m.gap < 4.675f) harekAddSensesWarning(1.0f - m.gap / 4.675f);
  // Disarming comes before the trigger test, so an object with this flag cannot set off the mine
  // in the same check.
  if (o->stateFlags & 1u) {
    m.disarmer = o;
    m.disarmerSerial = o->serial;
    m.word &= ~(0xFu << 4);
  }
  // The raw distance is used here, since the gap already reaches zero one radius away from the
  // mine.
  if (mineArmed(&m) && n.distance <= 0.01f && std::fabs(o->topHeight - o->floorHeight) < 0.3f &&
      !gDirectorCamActive && setsOff(o)) {
    // The explosion reads the mine's position, room and record, so the slot may be emptied only
    // afterwards.
    explode(o, m);
    freeMine(m);
  }
}
}  // namespace

void mineInit() {
  mineFreeAll();
  gDrawDistance = 35.0f;
  gFadeDistance = gDrawDistance - 5.0f;
  gFlash = 0;
}

void mineFreeAll() {
  for (MINE*& b : gBanks) {
    if (!b) continue;
    for (int32_t i = 0; i < MINES_PER_BANK; ++i)
      if (b[i].sound) sndsense_destroy(b[i].sound);
    delete[] b;
    b = nullptr;
  }
}

void mineSetDrawDistance(float distance) {
  gDrawDistance = distance;
  gFadeDistance = distance - 5.0f;
}

void mineCreate(const void* record) {
  const int64_t mo = recordMissionObject(record);
  if (mo < 0) {
    plat_debug_printf("Mine: %s,  Room not created\n", recordName(record));
    return;
  }
  const int32_t room = missionI32(gMissionRoot, uint32_t(mo) + 64);
  if (!roomGet(room)) {
    plat_debug_printf("Mine: %s,  Room not created\n", recordName(record));
    return;
  }
  MINE* m = nullptr;
  // Free slots in existing banks are reused first; a new bank is allocated only when there are
  // none.
  for (MINE* b : gBanks)
    for (int32_t i = 0; b && !m && i < MINES_PER_BANK; ++i)
      if (mineState(&b[i]) == 0) m = &b[i];
  for (int32_t k = 0; !m && k < MINE_BANKS; ++k)
    if (!gBanks[k]) {
      gBanks[k] = new MINE[MINES_PER_BANK];
      m = &gBanks[k][0];
    }
  if (!m) {
    plat_debug_printf("Run out of Mine banks\n");
    return;
  }
  *m = MINE{};
  m->word = 1u | (1u << 4);
  setRoom(*m, room);
  renewPhase(*m);
  m->phaseStep = 0.025f;
  // Starts beyond kReach so that the pulse is not quickened before a check has measured a real
  // gap.
  m->gap = 10.0f;
  m->record = record;
  const uint32_t o = uint32_t(mo);
  m->position = {missionF32(gMissionRoot, o + 48), missionF32(gMissionRoot, o + 52), missionF32(gMissionRoot, o + 56)};
  // Looks for a floor up to 3 units below and drops the mine onto it; with no hit the recorded
  // height stays. The sound is created afterwards, at the final position.
  const xmathVector below{m->position.x, m->position.y - 3.0f, m->position.z};
  const LOS_RESULT* g = losTestRoomGeometry(&m->position, room, &below, nullptr, 0.01f, 0);
  if (g->code != LOS_CLEAR && g->hitPoint) m->position.y = g->hitPoint->y;
  const float at[3] = {m->position.x, m->position.y, m->position.z};
  const int32_t mission = int32_t(gMission & 0xFFFF);
  if (mission == 1 && gm1sensemineSFX) m->sound = sndsense_create(gm1sensemineSFX, at, 8.0f);
  if (mission == 3 && gm3sensemineSFX) m->sound = sndsense_create(gm3sensemineSFX, at, 8.0f);
}

void mineUpdateAll() {
  // The flash is drawn while there are mines to flash (a level without mines leaves the random
  // sequence of the effects alone).
  bool any = false;
  for (MINE* b : gBanks) any |= b != nullptr;
  if (!any) return;
  gFlash = effectsRandom() & 0xFF;
  for (MINE*& b : gBanks) {
    if (!b) continue;
    bool live = false;
    for (int32_t i = 0; i < MINES_PER_BANK; ++i) {
      MINE& m = b[i];
      if (mineState(&m) != 1) continue;
      check(m);
      // The check may have blown up and emptied this slot, which must then not keep the bank
      // alive.
      if (mineState(&m) != 1) continue;
      live = true;
      const bool armed = mineArmed(&m) != 0;
      const float goal = armed ? 0.025f : 0.0f;
      // Disarmed, the step eases from 0.025 to 0 in about 84 updates, so the pulse slows to a stop
      // instead of freezing at once.
      m.phaseStep += std::clamp(goal - m.phaseStep, -0.0003f, 0.0003f);
      m.phase = std::fmod(m.phaseStep + m.phase, kTwoPi);
      // Nearness speeds up the pulse: a gap of 2.75 adds 0.25 per update, a gap of 0 adds 0.5.
      if (armed && m.gap < kReach) m.phase += (1.0f - m.gap / kReach) * 0.5f;
      const int16_t dimGoal = armed ? 0 : 112;
      m.dim = int16_t(m.dim + std::clamp<int32_t>(dimGoal - m.dim, -4, 4));
    }
    if (!live) {
      // Pointers into this bank, such as those from mineAt, dangle from here on.
      delete[] b;
      b = nullptr;
    }
  }
}

void mineDrawAll() {
  CAMERA* camera = gCurrentCamera;
  if (!camera || !camera->object || gFlash == 0) return;
  const xmathVector eye = useful_translation(camera->object->placement[gMatrixBuffer & 1]);
  for (MINE* b : gBanks)
    for (int32_t i = 0; b && i < MINES_PER_BANK; ++i) {
      MINE& m = b[i];
      if (mineState(&m) != 1) continue;
      ROOM* room = roomGet(mineRoom(&m));
      if (!room || !room->sceneObject || !(room->sceneObject->seenByCameras & camera->viewBit)) continue;
      // With dim at 112 a flash of 200 leaves 88, while one of 100 goes negative and is skipped,
      // so a disarmed mine flickers more faintly and less often.
      float alpha = std::min(float(gFlash), float(int32_t(gFlash) - m.dim));
      if (alpha <= 0.0f) continue;
      const float distance = xmathDistance(&eye, &m.position);
      if (distance >= gDrawDistance) continue;
      if (distance > gFadeDistance) alpha *= 1.0f - distance / gDrawDistance;
      const float size = 1.0f * (0.5f + 0.5f * std::sin(m.phase));
      const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 255.0f));
      miscEffectsDrawFlare(camera, &m.position, size, (a << 24) | 0xFFFF00u);
    }
}

void mineRemoveForGroup(LEVEL_GROUP* group) {
  for (MINE* b : gBanks)
    for (int32_t i = 0; b && i < MINES_PER_BANK; ++i) {
      MINE& m = b[i];
      if (mineState(&m) != 1) continue;
      ROOM* room = roomGet(mineRoom(&m));
      // Mines whose room no longer exists go as well. Emptied banks stay allocated until the next
      // mineUpdateAll or mineFreeAll.
      if (!room || room->levelGroup == group) freeMine(m);
    }
}

// The index counts live mines only, so it shifts when an earlier one is freed; past the last the
// result is null.
MINE* mineAt(int32_t index) {
  int32_t n = 0;
  for (MINE* b : gBanks)
    for (int32_t i = 0; b && i < MINES_PER_BANK; ++i)
      if (mineState(&b[i]) == 1 && n++ == index) return &b[i];
  return nullptr;
}
int32_t mineBankCount() {
  int32_t n = 0;
  for (MINE* b : gBanks) n += b ? 1 : 0;
  return n;
}
float mineDrawDistance() { return gDrawDistance; }
