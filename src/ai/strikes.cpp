// The hero's one-blow kills. A strike plays a pair of animations in which the hero and his
// victim move together; which pair fits is found by testing where the victim stands against the
// pair's start poses. The hero's crouching and sneaking states start the stealth strike; the
// victim follows the hero through its reaction, is counted and lies still.
#include "ai/strikes.h"

#include <cmath>
#include <cstring>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harek_tablewords.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "ai/AISTRUCT.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "psys/h2hfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

uint8_t& gCheatFlag4 = gUnlockFlags[3];

namespace {
constexpr float kPi = 3.14159265f, kQuarter = 0.7853982f, kHalf = 1.5707964f, kFull = 6.2831855f;
const STRIKE_POSE_LIMITS kStealth = {kQuarter, kHalf, 0.6f, 0.5f, 1};
const STRIKE_POSE_LIMITS kStealthClose = {kQuarter, kHalf, 0.6f, 0.5f, 0};
const STRIKE_POSE_LIMITS kStealthNarrow = {kQuarter, kQuarter, 0.6f, 0.5f, 1};
const STRIKE_POSE_LIMITS kStealthTall = {kQuarter, kFull, 3.0f, 0.5f, 1};
// The double and triple rows share one record; the path test knows its rows by it.
const STRIKE_POSE_LIMITS kWallEnd = {kQuarter, kFull, 0.5f, 1.5f, 1};
constexpr const char* kSwish = "stealthstrike";

xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
bool rageRunning() {
  const LEVEL_OBJECT* h = gPlayerLevelObject;
  return h && h->ai && h->ai->rageActive;
}
uint32_t missionNumber() { return gMission & 0xFFFF; }
uint32_t poseParameter(const STRIKE_CANDIDATE* r) { return (r->options >> 1) & 0xF; }
int32_t alertLimit(const STRIKE_CANDIDATE* r) { return int32_t((r->options >> 5) & 0x7); }
// The bone of the hero's model that a grabbed victim hangs from (the model's byte 19; one past
// its bones holds him on the root).
uint32_t heroMount(const LEVEL_OBJECT* hero) {
  const MODEL* m = hero->sceneObject ? hero->sceneObject->model : nullptr;
  uint32_t mount = m && m->body && m->size > 19 ? m->body[19] : 0;
  if (!m || mount >= m->boneCount()) mount = 0;
  return mount;
}
void playScript(LEVEL_OBJECT* o, const char* name) {
  if (!name) return;
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(name)) sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__);
}
// The character's floor triangle found again in his room, in a window about his feet.
void refindFloor(LEVEL_OBJECT* o, float below, float above) {
  if (!o || !o->sceneObject) return;
  const xmathVector p = pos(o);
  if (NAVI_TRIANGLE* t = naviFindTriangleAtPoint(roomGet(levelObjectRoom(o)), &p, p.y - below, p.y + above, 0))
    o->floor = t;
}
bool stateFlag(const LEVEL_OBJECT* o, int bit) {
  return o && o->ai && o->ai->currentState && (o->ai->currentState->stateFlags >> bit) & 1;
}
}  // namespace

const STRIKE_CANDIDATE gStealthStrikes[STRIKE_STEALTH_ROWS] = {
    {0, 5496, 11481, 0.8f, &kStealth, kSwish, 0x16E},
    {1, 10010, 11480, 1.0f, &kStealth, kSwish, 0x6C},
    {2, 10019, 11485, 1.0f, &kStealthClose, kSwish, 0x16E},
    {3, 10021, 11486, 1.0f, &kStealth, kSwish, 0x16C},
    {4, 10022, 11487, 1.0f, &kStealth, kSwish, 0x168},
    {5, 10030, 12001, 1.0f, &kStealth, kSwish, 0x16E},
    {6, 10050, 11510, 1.0f, &kStealthNarrow, kSwish, 0x2C},
    {7, 10055, 11515, 1.0f, &kStealth, kSwish, 0x16C},
    {8, 10065, 11520, 1.0f, &kStealth, kSwish, 0x12E},
    {9, 10041, 11502, 1.0f, &kStealthTall, nullptr, 0x69},
    {10, 10070, 11539, 1.0f, &kStealth, kSwish, 0x6D},
};
const STRIKE_CANDIDATE gDoubleStrikes[STRIKE_DOUBLE_ROWS] = {
    {0, 9835, 11482, 0.8f, &kWallEnd, nullptr, 0x66},
    {1, 10040, 11500, 1.0f, &kWallEnd, kSwish, 0x69},
};
const STRIKE_CANDIDATE gTripleStrikes[STRIKE_TRIPLE_ROWS] = {
    {0, 9836, 11484, 0.8f, &kWallEnd, nullptr, 0x66},
};

const STRIKE_CANDIDATE* gCurrentStrikeCandidate = nullptr;
// What the strike-target scan found this frame: the count of offers and the front and side words.
int32_t gStrikeTargetCount = 0;
uint32_t gStrikeTargetFront = 0, gStrikeTargetPosSide = 0, gStrikeTargetNegSide = 0;
uint32_t gStrikeGrabPose = 0;
int32_t gStatStrikeKills = 0;

float strikeFoldAngle(float x) {
  float a = std::fmod(x, kFull);
  if (a < 0) a += kFull;
  return std::fmin(a, kFull - a);
}

bool strikeEngagedOk(LEVEL_OBJECT* c) {
  // A guard with only a melee weapon turns to face any blow; one with a gun, or in a state that
  // leaves him open, can still be taken. The weapons do not yet tell a melee-only weapon from a
  // gun, so every engaged guard counts as armed with a gun.
  return c && c->ai;
}

bool strikeIsCandidate(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (rageRunning() || !c || !h || c == h || !c->ai || !c->sceneObject || !h->sceneObject) return false;
  if (c->linkWord & LOBJ_LINK_DESTROYED) return false;
  const xmathVector a = pos(h), b = pos(c);
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  if (!(dx * dx + dy * dy + dz * dz < 225.0f)) return false;
  if ((c->flags & (1u << 24)) || stateFlag(c, 1) || c->objClass != 0 || (c->typeFlags & (1u << 17))) return false;
  if (stateAiIsEngaged(c) && !((h->ai->charFlags & HF_WALL) && strikeEngagedOk(c))) return false;
  if (!stateAiIsSoldier(c) && !(c->typeFlags & (1u << 31))) return false;
  return !(c->stateFlags & (1u << 19));
}

int32_t strikeVictimReactionKind(LEVEL_OBJECT* v, int32_t kind) {
  int32_t r = v && v->ai ? (kind == 0 ? v->ai->stealthStrikeReaction : v->ai->doubleStrikeReaction) : -1;
  if (r == STRIKE_KIND_FROM_ABOVE) {
    plat_debug_printf("Don't set strike reaction of soldier to STEALTHSTRIKE_VERTICAL!");
    r = 0;
  }
  return r < 0 ? 0 : r;
}

bool strikeCanStrikeFromAbove(LEVEL_OBJECT* v) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  const uint32_t mission = missionNumber();
  if (mission == 7 || mission == 8 || !strikeIsCandidate(v)) return false;
  const xmathVector a = pos(h), b = pos(v);
  const float dx = b.x - a.x, dz = b.z - a.z, rise = a.y - b.y;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d > 7.5f || rise < 2.5f || rise > 10.0f) return false;
  const float* f = h->sceneObject->placement[gMatrixBuffer & 1].m;
  if (d > 0 && (f[8] * dx + f[10] * dz) / d < 0.8f) return false;
  // The way down must be open: to the point halfway at the hero's height, then to the victim.
  const xmathVector from{a.x, a.y + 1.0f, a.z}, mid{(a.x + b.x) * 0.5f, a.y + 1.0f, (a.z + b.z) * 0.5f},
      to{b.x, b.y + 1.0f, b.z};
  xmathVector hit;
  if (losTestRoomGeometry(levelObjectRoom(h), &from, &mid, &hit)) return false;
  if (losTestRoomGeometry(levelObjectRoom(h), &mid, &to, &hit)) return false;
  effectsShowStrikeGhost(nullptr, nullptr, 0);
  return true;
}

bool strikePathClear(const STRIKE_CANDIDATE* row, LEVEL_OBJECT* v) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!row || !h || !v || rageRunning() || !objectFindAnimation(h->sceneObject, row->heroAnim)) return false;
  if (row->options & 0x100) {
    const xmathVector a = pos(h), b = pos(v);
    const xmathVector from{a.x, a.y + 0.5f, a.z}, to{b.x, b.y + 0.5f, b.z};
    xmathVector hit;
    if (losTestRoomGeometry(levelObjectRoom(h), &from, &to, &hit)) return false;
  }
  // The strikes from a wall end need the wall to hide the hero from their victims: only from a
  // wall end's pose.
  if (row->poseLimits == &kWallEnd && !(h->ai && (h->ai->charFlags & HF_WALL_END))) return false;
  return true;
}

const STRIKE_CANDIDATE* strikeSelect(LEVEL_OBJECT* v, int32_t kind, xmathMatrix* matrix,
                                     const STRIKE_CANDIDATE** out) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (out) *out = nullptr;
  if (!v || !v->ai || !h || !h->ai || (v->stateFlags & (1u << 19)) || rageRunning()) return nullptr;
  const STRIKE_CANDIDATE* table = gStealthStrikes;
  int32_t rows = STRIKE_STEALTH_ROWS, reaction;
  if (kind == 0) {
    if (h->ai->charFlags & HF_STRIKE_ABOVE) {
      reaction = STRIKE_KIND_FROM_ABOVE;
    } else {
      reaction = strikeVictimReactionKind(v, 0);
      if (reaction == 0 && stateFlag(h, 49)) reaction = 2;
    }
  } else {
    table = kind == 1 ? gDoubleStrikes : gTripleStrikes;
    rows = kind == 1 ? STRIKE_DOUBLE_ROWS : STRIKE_TRIPLE_ROWS;
    reaction = strikeVictimReactionKind(v, kind);
  }
  for (int32_t i = 0; i < rows; ++i) {
    const STRIKE_CANDIDATE* r = &table[i];
    if (r->reactionKind != reaction || alertLimit(r) < v->ai->alertLevel) continue;
    if (kind == 0 && reaction == STRIKE_KIND_FROM_ABOVE) {
      if (strikeCanStrikeFromAbove(v)) return r;
      continue;
    }
    xmathMatrix m;
    objectPairedAnimPlacement(h->sceneObject, heroMount(h), r->heroAnim, v->sceneObject, 0, r->victimAnim, &m);
    if (matrix) *matrix = m;
    float a, b, d, ht;
    objectPairedAnimOffset(h->sceneObject, r->heroAnim, v->sceneObject, &m, poseParameter(r), &a, &b, &d, &ht);
    if (out) *out = r;
    const STRIKE_POSE_LIMITS* l = r->poseLimits;
    const bool near = std::fabs(d) <= l->maxDistance || (d < 0 && (l->poseFlags & 1));
    if (near && strikeFoldAngle(a) <= l->maxYawA && strikeFoldAngle(b) <= l->maxYawB &&
        std::fabs(ht) <= l->maxHeight && strikePathClear(r, v))
      return r;
  }
  return nullptr;
}

LEVEL_OBJECT* strikeChooseVictim(int32_t kind) {
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (rageRunning() || !h || !h->sceneObject) return nullptr;
  LEVEL_OBJECT *best = nullptr, *nearest = nullptr;
  const STRIKE_CANDIDATE *bestRow = nullptr, *nearestRow = nullptr;
  xmathMatrix nearestWanted;
  float bestD = 1e30f, nearestD = 1e30f;
  const xmathVector hp = pos(h);
  for (LEVEL_OBJECT* c = gLevelObjectList; c; c = c->next) {
    if (!strikeIsCandidate(c)) continue;
    const xmathVector cp = pos(c);
    const float dx = cp.x - hp.x, dy = cp.y - hp.y, dz = cp.z - hp.z;
    const float d = dx * dx + dy * dy + dz * dz;
    xmathMatrix wanted;
    const STRIKE_CANDIDATE* tested = nullptr;
    const STRIKE_CANDIDATE* row = strikeSelect(c, kind, &wanted, &tested);
    if (d < nearestD) {
      nearestD = d;
      nearest = c;
      nearestRow = tested;
      nearestWanted = wanted;
    }
    if (row && d < bestD) {
      bestD = d;
      best = c;
      bestRow = row;
    }
  }
  if (best) {
    effectsShowStrikeGhost(nullptr, nullptr, 0);
    Strikes_SetupStealthStrike(bestRow, kind);
    return best;
  }
  if (nearest && nearestRow && controlStateIsStill(nearest)) {
    // Where the hero would stand for the pair to line up with the candidate where it stands:
    // his placement times the inverse of (the candidate's inverse times the wanted placement).
    const xmathMatrix& hm = h->sceneObject->placement[gMatrixBuffer & 1];
    xmathMatrix inv, rel, relInv, ghost;
    xmathInverseMatrixQuick(&nearest->sceneObject->placement[gMatrixBuffer & 1], &inv);
    xmathMultiplyMatrix(&inv, &nearestWanted, &rel);
    xmathInverseMatrixQuick(&rel, &relInv);
    xmathMultiplyMatrix(&hm, &relInv, &ghost);
    effectsShowStrikeGhost(nearest, &ghost, nearestRow->heroAnim);
  }
  return nullptr;
}

void Strikes_SetupStealthStrike(const STRIKE_CANDIDATE* row, int32_t kind) {
  ASSERT(row != nullptr, "Couldn't select strike for target in \"Strikes_SetupStealthStrike\"");
  if (!row) return;
  CONTROL_STATE& hero = kind == 0 ? harekStealthStrike : harekDoubleStrike;
  CONTROL_STATE& victim = kind == 0 ? strikeVictimReaction : strikeVictimDoubleReaction;
  hero.backgroundAnimId = row->heroAnim;
  hero.backgroundSpeed = row->speed;
  victim.backgroundAnimId = row->victimAnim;
  victim.backgroundSpeed = row->speed;
  gCurrentStrikeCandidate = row;
}

int32_t strikeSelectAndSetup(LEVEL_OBJECT* v, int32_t kind) {
  xmathMatrix m;
  Strikes_SetupStealthStrike(strikeSelect(v, kind, &m, nullptr), kind);
  return 1;
}

LEVEL_OBJECT* strikesFindVictim(LEVEL_OBJECT* h) {
  if (!h || !h->ai) return nullptr;
  // Two targets about the hero call for a finishing move instead.
  if ((gStrikeTargetFront != 0) + (gStrikeTargetNegSide != 0) + (gStrikeTargetPosSide != 0) >= 2) return nullptr;
  AI_DATA* a = h->ai;
  LEVEL_OBJECT* v = strikeChooseVictim(0);
  if (v) {
    a->strikeVictim = v;
    return v;
  }
  a->charFlags |= HF_STRIKE_ABOVE;
  LEVEL_OBJECT* below = nullptr;
  harekFindNearestCharacter(h, &below, 7.5f, false);
  a->charFlags &= ~HF_STRIKE_ABOVE;
  if (below && strikeCanStrikeFromAbove(below)) {
    a->charFlags |= HF_STRIKE_ABOVE;
    a->strikeVictim = below;
    return below;
  }
  return nullptr;
}

// The pre-update's search: while a strike runs its victim stays; otherwise the victim of this
// frame, if any, replaces the last one.
void harekStrikesFindVictim(LEVEL_OBJECT* h) {
  if (!h || !h->ai || h->ai->currentState == &harekStealthStrike || h->ai->currentState == &harekDoubleStrike) return;
  h->ai->strikeVictim = nullptr;
  h->ai->charFlags &= ~HF_STRIKE_ABOVE;
  strikesFindVictim(h);
}

bool harekInStrikeReadyState(LEVEL_OBJECT* c) { return stateFlag(c, 21); }

bool strikesHeroInStealthStrike() {
  const LEVEL_OBJECT* h = gPlayerLevelObject;
  return h && h->ai && h->ai->currentState == &harekStealthStrike;
}

void strikeCountKill(LEVEL_OBJECT* v) {
  if (!v) return;
  if (v->missionObject) {
    // The mission object remembers that its character fell to a strike.
    uint32_t flags;
    std::memcpy(&flags, v->missionObject, 4);
    flags |= 0x100000u;
    std::memcpy(v->missionObject, &flags, 4);
  }
  Mission_FireObjectTrigger(v, 0x2C);
  ++gStatStrikeKills;
}

int32_t strikeRewardId(LEVEL_OBJECT* c) {
  switch (c ? c->typeId : -1) {
    case 4: return 0x1B7;
    case 8: return 0x1B3;
    case 18: return 0x1AD;
    case 20: return 0x1B5;
    case 24: return 0x1B6;
    case 27: return 0x1AC;
    default: return -1;
  }
}

namespace {
// The dog tags round the centre, each turned its share of the circle and, more than one, pushed
// out along its facing by the radius, with their sparkle and one drop sound.
void dropDogTags(LEVEL_OBJECT* c, const xmathMatrix& centre, float radius, int32_t count) {
  const int32_t room = levelObjectRoom(c);
  if (count > STRIKE_MAX_DOG_TAGS) count = STRIKE_MAX_DOG_TAGS;
  if (!gCheatFlag4 && count > 0) {
    for (int32_t k = 0; k < count; ++k) {
      // Round the middle, each turned its share of the circle, pushed out along its facing.
      xmathMatrix turn, at;
      xmathRotationMatrixY(&turn, kFull * float(k) / float(count));
      xmathMultiplyMatrix(&turn, &centre, &at);
      for (int i : {12, 13, 14}) at.m[i] = centre.m[i];
      if (count > 1)
        for (int i = 0; i < 3; ++i) at.m[12 + i] += radius * at.m[8 + i];
      LEVEL_OBJECT* tag = Mission_CreateModelObject(STRIKE_DOG_TAG_MODEL, room, nullptr, &at);
      if (!tag) continue;
      tag->behaviourFlags |= STRIKE_REWARD_MARK;
      const xmathVector p{at.m[12], at.m[13], at.m[14]};
      create_particle_system("dogtagsparkle", &p, 0.0f);
    }
    playScript(c, "dogtagdrop");
  }
}
}  // namespace

void strikeDropRewards(LEVEL_OBJECT* c, float radius, int32_t count) {
  if (!c || !c->sceneObject) return;
  const xmathMatrix centre = c->sceneObject->placement[gMatrixBuffer & 1];
  const int32_t room = levelObjectRoom(c);
  dropDogTags(c, centre, radius, count);
  const int32_t id = strikeRewardId(c);
  if (id < 0) return;
  xmathMatrix at = centre;
  at.m[13] += id == 0x1AD ? 1.0f : 0.5f;
  LEVEL_OBJECT* reward = Mission_CreateModelObject(STRIKE_REWARD_MODEL, room, nullptr, &at);
  if (!reward) return;
  reward->behaviourFlags |= STRIKE_REWARD_MARK;
  // The item code keeps its low eleven bits and names the reward in the next eight.
  uint32_t code;
  std::memcpy(&code, &reward->kindFloats[4], 4);
  code = (code & 0x7FFu) | (uint32_t((id + 0x55) & 0xFF) << 11);
  std::memcpy(&reward->kindFloats[4], &code, 4);
}

// A beaten boss's dog tags, at the height given above it, a metre apart round it.
void strikesDropDogTags(LEVEL_OBJECT* boss, float height, int32_t count) {
  if (!boss || !boss->sceneObject || count <= 0) return;
  xmathMatrix centre = boss->sceneObject->placement[gMatrixBuffer & 1];
  centre.m[13] += height;
  dropDogTags(boss, centre, 1.0f, count);
}

int32_t strikesCountRewardPickups() {
  int32_t n = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if ((o->behaviourFlags & STRIKE_REWARD_MARK) && !(o->linkWord & LOBJ_LINK_DESTROYED)) ++n;
  return n;
}

// ---- the hero's conditions ----
int32_t harekCondStrikeVictim(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) {
  if (!h || !h->ai) return 0;
  h->ai->strikeVictim = nullptr;
  return strikesFindVictim(h) != nullptr;
}

int32_t harekCondStealthStrike(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) {
  if (!harekInStrikeReadyState(h)) return 0;
  AI_DATA* a = h->ai;
  a->strikeFromAbove = stateFlag(h, 49);
  LEVEL_OBJECT* v = a->strikeVictim ? a->strikeVictim : strikesFindVictim(h);
  if (!v) return 0;
  // The guard dies only when a strike is there to kill him: a victim no row fits any longer is
  // left standing rather than set up without one.
  xmathMatrix m;
  if (!strikeSelect(v, 0, &m, nullptr)) return 0;
  harekSetTarget(h, v);
  v->health = 0;
  soldierFightDropWeapon(v, nullptr);
  if (a->charFlags & HF_WALL) a->charFlags &= ~HF_WALL;
  strikeSelectAndSetup(v, 0);
  return 1;
}

int32_t strikeCondFromAbove(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) {
  return h && h->ai && h->ai->strikeFromAbove;
}
int32_t strikesHeroInStrike(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return stateFlag(gPlayerLevelObject, 57); }
bool harekIsInStrikeState(LEVEL_OBJECT* c) { return stateFlag(c, 57); }

// ---- the hero's stealth strike ----
int32_t strikeStealthEnter(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = h->ai;
  const STRIKE_CANDIDATE* row = gCurrentStrikeCandidate;
  if (row && (row->options & 1)) gCameraZoneHold = -1;
  a->steerMode = 3;
  harekExtendClaws(h, s);
  if (LEVEL_OBJECT* v = a->strikeVictim) {
    gStrikeGrabPose = row ? poseParameter(row) : 0;
    suppGrabCharacter(h, v, &strikeVictimReaction, heroMount(h), 0);
    gStrikeGrabPose = 0;
  }
  if (row) playScript(h, row->soundScript);
  Mission_FireObjectTrigger(h, 0x3A);
  if (a->charFlags & HF_STRIKE_ABOVE) h->flags |= 0x1408;
  return 1;
}

// ---- the strikes' impacts and the effect object of the seventh row ----
namespace {
constexpr uint32_t kRow7HeroAnim = 10055;
constexpr float kRow7From = 3.2f, kRow7To = 3.5f;
int32_t sStrikeFxObjects = 0;
// The effect object rides two units ahead of the hero, 1.5 up, for as long as his strike lasts.
int32_t strikeFxHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_CREATE) {
    ++sStrikeFxObjects;
    return 1;
  }
  if (event == OBJECT_EVENT_DESTROY) {
    --sStrikeFxObjects;
    return 1;
  }
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (!h || !h->ai || h->ai->currentState != &harekStealthStrike || !h->sceneObject) return 0;
  const xmathMatrix& m = h->sceneObject->placement[gMatrixBuffer & 1];
  for (xmathMatrix& p : o->placement) {
    p = m;
    for (int i = 0; i < 3; ++i) p.m[12 + i] = m.m[12 + i] + 2.0f * m.m[8 + i];
    p.m[13] += 1.5f;
  }
  o->room = h->sceneObject->room;
  return 1;
}
// A strike's animation shows its impact where a key of it says so.
void strikeImpacts(LEVEL_OBJECT* h) {
  if (h && h->sceneObject && (h->sceneObject->eventsSet & ANIM_KEY_HIT_FX)) h2h_strike_fx(h);
}
}  // namespace
int32_t strikesEffectObjectCount() { return sStrikeFxObjects; }

int32_t strikeStealthUpdate(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  strikeImpacts(h);
  const uint32_t anim = s ? s->backgroundAnimId & CS_ANIM_ID_MASK : 0;
  const float t = h->ai->timeInState * (s ? s->backgroundSpeed : 1.0f);
  if (anim == kRow7HeroAnim && t >= kRow7From && t <= kRow7To && sStrikeFxObjects == 0 && h->sceneObject &&
      h->sceneObject->scene)
    objectCreate(h->sceneObject->scene, nullptr, strikeFxHandler);
  return 1;
}
int32_t strikeDoubleUpdate(LEVEL_OBJECT* h, const CONTROL_STATE*) {
  strikeImpacts(h);
  return 1;
}

int32_t strikeStealthExit(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = h->ai;
  gCameraZoneHold = 0;
  h->flags &= ~(1u << 13);
  a->steerMode = 0;
  harekUnlockClaws(h, s);
  if (LEVEL_OBJECT* v = a->strikeVictim) {
    h->flags &= ~(1u << 10);
    suppReleaseGrabbed(h, v);
    suppReleaseGrabbed(v, h);
  }
  refindFloor(h, 3.0f, 1.0f);
  h->flags &= ~0x1408u;
  a->charFlags &= ~HF_STRIKE_ABOVE;
  a->strikeVictim = nullptr;
  harekSetTarget(h, nullptr);
  return 1;
}

// ---- the double and triple strikes from a wall end ----
namespace {
int32_t findAtWallEnd(LEVEL_OBJECT* h, int32_t kind) {
  if (!h || !h->ai) return 0;
  LEVEL_OBJECT* v = strikeChooseVictim(kind);
  h->ai->strikeVictim = v;
  return v != nullptr;
}
}  // namespace
int32_t strikeCondFindDouble(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) { return findAtWallEnd(h, 1); }
int32_t strikeCondFindTriple(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) { return findAtWallEnd(h, 2); }

int32_t strikeDoubleEnter(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = h->ai;
  const STRIKE_CANDIDATE* row = gCurrentStrikeCandidate;
  gCameraZoneHold = row && (row->options & 1) ? -1 : 0;
  h->behaviourFlags |= 1u << 1;
  // He keeps the facing he had against the wall; the paired animation steers him.
  a->fixedHeading = a->heading;
  a->steerMode = 3;
  if (LEVEL_OBJECT* v = a->strikeVictim) {
    if (v->sceneObject)
      for (xmathMatrix& m : v->sceneObject->placement) m.m[13] = v->floorHeight;
    gStrikeGrabPose = row ? poseParameter(row) : 0;
    suppGrabCharacter(h, v, &strikeVictimDoubleReaction, heroMount(h), 0);
    gStrikeGrabPose = 0;
  }
  h->flags |= 0x408u;
  playScript(h, "doublestrike");
  harekExtendClaws(h, s);
  return 1;
}

int32_t strikeDoubleExit(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = h->ai;
  gCameraZoneHold = 0;
  a->steerMode = 2;
  a->charFlags &= ~(HF_WALL | HF_STEALTH_IDLE);
  a->wallHugRequest = 0;
  a->wallHeading = 0;
  gHarekWallMode = 0;
  if (LEVEL_OBJECT* v = a->strikeVictim) {
    h->flags &= ~(1u << 10);
    suppReleaseGrabbed(h, v);
    suppReleaseGrabbed(v, h);
  }
  refindFloor(h, 2.0f, 2.0f);
  h->flags &= ~0x408u;
  h->behaviourFlags &= ~(1u << 1);
  harekUnlockClaws(h, s);
  a->strikeVictim = nullptr;
  return 1;
}

// ---- the victim ----
int32_t strikeVictimReactionEnter(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  strikeCountKill(v);
  v->health = 0;
  Mission_FireObjectTrigger(v, 0x39);
  return 1;
}
int32_t strikeVictimDoubleEnter(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  strikeCountKill(v);
  v->health = 0;
  v->flags |= 1u << 3;
  Mission_FireObjectTrigger(v, 0x39);
  return 1;
}
// The victim leaves his dog tag where he lies.
int32_t strikeVictimReactionExit(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  Mission_DropDogTag(v);
  return 1;
}

int32_t strikeVictimWaitUpdate(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  v->typeFlags |= 1u << 17;
  v->flags = (v->flags & ~(1u << 6)) | (1u << 10);
  const float t = v->ai->timeInState;
  if (t > 0.5f && v->sceneObject) {
    const float y0 = v->sceneObject->placement[0].m[13], y1 = v->sceneObject->placement[1].m[13];
    if (y0 == y1 || t > 5.0f) UniState_BodyFreeze(v);
  }
  return 1;
}

namespace {
using namespace harek_tables;
#define H(fn) HAREK_CB_##fn
const CONTROL_TRANSITION tStealthStrike[] = {
    to(&harekCrouch, 0, ended(), cb(C_strikeCondFromAbove)),
    to(&harekStealthIdle, 0, ended()),
};
const CONTROL_TRANSITION tVictimReaction[] = {to(&strikeVictimWait, 0, ended())};
const CONTROL_TRANSITION tDoubleStrike[] = {to(&harekIdle, 0, ended())};
const CONTROL_TRANSITION tVictimWait[] = {to(&strikeVictimWait, 0, ended())};
#define N(a) int32_t(sizeof(a) / sizeof((a)[0]))
}  // namespace

CONTROL_STATE harekStealthStrike = {"harekStealthStrike", 0, 0, 1, 1, tStealthStrike, N(tStealthStrike),
                                    C_strikeStealthEnter, C_strikeStealthUpdate, C_strikeStealthExit, nullptr,
                                    0x80200001u | hi(0x4000)};
CONTROL_STATE strikeVictimReaction = {"strikeVictimReaction", 0, 0, 1, 1, tVictimReaction, N(tVictimReaction),
                                      C_strikeVictimReactionEnter, C_stateAiFollowGrabber,
                                      C_strikeVictimReactionExit, nullptr,
                                      0x80004001u | hi(0x4000)};
CONTROL_STATE harekDoubleStrike = {"harekDoubleStrike", 0, 0, 0.7f, 1, tDoubleStrike, N(tDoubleStrike),
                                   C_strikeDoubleEnter, C_strikeDoubleUpdate, C_strikeDoubleExit, nullptr, 0x200001u | hi(0x4000)};
CONTROL_STATE strikeVictimDoubleReaction = {"strikeVictimDoubleReaction", 11482, 0, 0.7f, 1, tVictimReaction,
                                            N(tVictimReaction), C_strikeVictimDoubleEnter, UNI_CB_uniStateCameraCue,
                                            C_strikeVictimReactionExit, nullptr, 0x1u | hi(0x4000)};
const CONTROL_STATE strikeVictimWait = {"strikeVictimWait", 0, 0, 1, 1, tVictimWait, N(tVictimWait),
                                        C_soldierFightKilledByStrike, C_strikeVictimWaitUpdate, 0, nullptr,
                                        0x4000001u};
const CONTROL_STATE* const gStrikeStates[] = {&harekStealthStrike, &strikeVictimReaction, &harekDoubleStrike,
                                              &strikeVictimDoubleReaction, &strikeVictimWait};
const int32_t gStrikeStateCount = N(gStrikeStates);
