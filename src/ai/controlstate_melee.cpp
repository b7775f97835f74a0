// The melee hit test: while an attack raises a hit channel (event bits of the scene object), the
// bones of that channel are tested against the other characters' bones; each contact becomes a
// hit through the struck character's hit callback, once per limb and victim per activation.
#include <cmath>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "ai/harek.h"
#include "ai/meleeneeds.h"
#include "collision/bonecollide.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

uint32_t gControlStateFrameSignals = 0;

namespace {
constexpr uint32_t LO_NO_COLLISION = 1u << 13;
constexpr uint32_t CHANNEL_WORD = 0xF00C0;
struct Channel {
  uint32_t bit, bones, limb;
};
// In table order: the slot of lastHitBy is the index.
constexpr Channel kChannels[6] = {{0x10000, 0x2AA80000, 0x80000}, {0x20000, 0x55500000, 0x100000},
                                  {0x40000, 0xA8, 0x8},           {0x80000, 0x150, 0x10},
                                  {0x40, 0x4000, 0x4000},         {0x80, 0x1BE01, 0x400}};
// The order in which a striking bone's channel is looked for.
constexpr int kStrikeOrder[6] = {0, 1, 2, 3, 5, 4};
constexpr uint32_t kClawsA = 0x80000 | 0x200000 | 0x800000 | 0x2000000 | 0x8000000 | 0x20000000;
constexpr uint32_t kClawsB = 0x100000 | 0x400000 | 0x1000000 | 0x4000000 | 0x10000000 | 0x40000000;

uint32_t raised(const LEVEL_OBJECT* o) { return o->sceneObject ? (o->sceneObject->eventWord & CHANNEL_WORD) : 0; }
bool destroyed(const LEVEL_OBJECT* o) { return (o->linkWord & 0x100) != 0; }
int channelOfBone(uint32_t id) {
  for (int k : kStrikeOrder)
    if (kChannels[k].bones & id) return k;
  return -1;
}
const CS_CALLBACK* hitCallback(const LEVEL_OBJECT* victim) {
  const CONTROL_STATE_DEF* d = victim->ai ? victim->ai->stateDef : nullptr;
  return d ? controlStateCallback(d->hit, CS_CB_DEF_HIT) : nullptr;
}
bool contactAllowed(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim) {
  const COMBO_NODE* n = attacker->ai ? attacker->ai->comboNode : nullptr;
  return !n || !n->onContact || n->onContact(attacker, victim) != 0;
}
void clawEffect(LEVEL_OBJECT* hero, uint32_t heroBoneId, const xmathVector& point) {
  if (!hero || hero != gPlayerLevelObject || !hero->ai || !(hero->ai->charFlags & HF_CLAWS_OUT)) return;
  if (heroBoneId & kClawsA) effectsStartClawContact(hero, &point, 0x800000);
  else if (heroBoneId & kClawsB) effectsStartClawContact(hero, &point, 0x1000000);
}

// One direction of a pair: attacker's bone struck victim. Answers whether the attacker's hits on
// the victim are done for this test.
struct Direction {
  bool accepted = false;  // a hit was accepted: no further one this test
  bool stored = false;    // a new hit was stored in this test
};
void strike(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim, uint16_t attackerBone, uint16_t victimBone,
            const xmathVector& attackerPoint, Direction& dir, bool attackerIsTested) {
  if (dir.accepted) return;
  attacker->ai->aiFlags |= CS_AI_SIGNAL;
  gControlStateFrameSignals |= attackerIsTested ? 1u : 2u;
  const bool allowed = contactAllowed(attacker, victim);
  if (attackerIsTested && attacker == gPlayerLevelObject) gEffectsScreenTimer = 3.0f;
  const uint32_t id = collisionBoneId(attacker->sceneObject->model, attackerBone);
  const int ch = channelOfBone(id);
  bool fresh = false;
  if (ch >= 0 && attacker->ai->lastHitBy[ch] != victim) {
    attacker->ai->lastHitBy[ch] = victim;
    fresh = true;
    dir.stored = true;
  }
  if (!fresh && !dir.stored) return;
  const CS_CALLBACK* hit = hitCallback(victim);
  if (!allowed || !hit) return;
  const uint32_t info = controlStateHitInfo(&attackerPoint, victim->sceneObject, attacker->sceneObject, attackerBone);
  if (!hit->hit(victim, attacker, int16_t(victimBone), info)) return;
  dir.accepted = true;
  // The effect takes the pair in the test's order: the tested character first.
  if (attackerIsTested) {
    h2h_hit_fx(attacker, victim, 0x20000000);
    if (attacker == gPlayerLevelObject) harekSetStruckObject(attacker, victim);
    clawEffect(attacker, id, attackerPoint);
  } else {
    h2h_hit_fx(victim, attacker, 0x10000000);
    clawEffect(victim, collisionBoneId(victim->sceneObject->model, victimBone), attackerPoint);
  }
}

bool boxesOverlap(const float* a, const float* b) {
  for (int k = 0; k < 3; ++k)
    if (!(a[k] < b[4 + k] && b[k] < a[4 + k])) return false;
  return true;
}

void testCharacter(LEVEL_OBJECT* t, LEVEL_OBJECT* creature) {
  controlStateClearLimbHits(t);
  if ((t->flags & LO_NO_COLLISION) || !t->sceneObject->bounds) return;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c == t || destroyed(c) || !c->sceneObject || !c->ai) continue;
    if (t == creature && c == gPlayerLevelObject) continue;
    controlStateClearLimbHits(c);
    if ((c->flags & LO_NO_COLLISION) || !c->sceneObject->bounds) continue;
    const uint32_t rt = raised(t), rc = raised(c);
    if (!rt && !rc) continue;
    if (!boxesOverlap(t->sceneObject->bounds, c->sceneObject->bounds)) continue;
    gBoneContacts.count = 0;
    if (!collisionBonesTouch(t->sceneObject, c->sceneObject, controlStateChannelBones(rt), controlStateChannelBones(rc)))
      continue;
    // The list is the next query's: copy what this pair found.
    BONE_CONTACT found[BONE_CONTACT_MAX];
    const int32_t n = gBoneContacts.count;
    for (int32_t k = 0; k < n; ++k) found[k] = gBoneContacts.contacts[k];
    Direction cOnT, tOnC;
    for (int32_t k = 0; k < n; ++k) {
      const BONE_CONTACT& x = found[k];
      if (x.roleB == 1) strike(c, t, x.boneB, x.boneA, x.pointB, cOnT, false);
      if (x.roleA == 1) strike(t, c, x.boneA, x.boneB, x.pointA, tOnC, true);
    }
  }
}
}  // namespace

uint32_t controlStateChannelBones(uint32_t channels) {
  uint32_t bones = 0;
  for (const Channel& c : kChannels)
    if (channels & c.bit) bones |= c.bones;
  return bones;
}

void controlStateClearLimbHits(LEVEL_OBJECT* o) {
  if (!o || !o->ai || !o->sceneObject) return;
  if (o->ai->backgroundAnim < 0 && o->ai->actionAnim < 0) return;
  const uint32_t started = o->sceneObject->eventsSet;
  for (int k = 0; k < 6; ++k)
    if (started & kChannels[k].bit) o->ai->lastHitBy[k] = nullptr;
}

uint32_t controlStateLimbThatHit(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker) {
  if (!attacker || !attacker->ai || !attacker->sceneObject) return 0;
  const uint32_t up = raised(attacker);
  for (int k = 0; k < 6; ++k)
    if (attacker->ai->lastHitBy[k] == victim && (up & kChannels[k].bit)) return kChannels[k].limb;
  return 0;
}

uint32_t controlStateHitInfo(const xmathVector* point, SCENE_OBJECT* victim, SCENE_OBJECT* attacker, uint32_t bone) {
  uint32_t info = 0;
  // Height within the victim's box.
  const float* b = victim->bounds;
  const float h = b ? b[5] - b[1] : 0.0f;
  const float rel = h > 0 ? (point->y - b[1]) / h : 0.5f;
  info |= rel >= 0.6f ? 0x1 : rel >= 0.3f ? 0x2 : 0x4;
  // The attacking bone's sideways motion over the last frame, in the victim's frame.
  const xmathMatrix& vm = victim->placement[gMatrixBuffer & 1];
  float side = 0;
  const xmathMatrix* now = attacker->boneMatrices[gMatrixBuffer & 1];
  const xmathMatrix* before = attacker->boneMatrices[(gMatrixBuffer & 1) ^ 1];
  if (now && before && attacker->model && bone < attacker->model->boneCount()) {
    xmathVector move{now[bone].m[12] - before[bone].m[12], 0, now[bone].m[14] - before[bone].m[14]};
    const float len = std::sqrt(move.x * move.x + move.z * move.z);
    if (len > 0) {
      move.x /= len, move.z /= len;
      side = move.x * vm.m[0] + move.z * vm.m[2];  // along the victim's x axis
    }
  }
  info |= side < -0.7f ? 0x8 : side > 0.7f ? 0x20 : 0x10;
  // In front of the victim or behind.
  const xmathMatrix& am = attacker->placement[gMatrixBuffer & 1];
  const float dx = am.m[12] - vm.m[12], dy = am.m[13] - vm.m[13], dz = am.m[14] - vm.m[14];
  info |= dx * vm.m[8] + dy * vm.m[9] + dz * vm.m[10] >= 0 ? 0x40 : 0x80;
  return info;
}

void controlStateMeleeHitTest(LEVEL_OBJECT** p) {
  if (gMissionFrameCount <= 4 || !p) return;
  LEVEL_OBJECT* creature = gDrulmak;
  LEVEL_OBJECT* tested[2] = {*p, creature && creature != *p ? creature : nullptr};
  for (LEVEL_OBJECT* t : tested)
    if (t && t->ai && !destroyed(t) && t->sceneObject) testCharacter(t, creature);
}

// The player's step of a frame: the soldiers' strike targets around the hero, the melee test,
// then the hero's wall hug and climbing flag.
void controlStatePlayerStep(LEVEL_OBJECT** p) {
  soldierFightScanStrikeTargets();
  controlStateMeleeHitTest(p);
  if (p && *p && *p == gPlayerLevelObject) harekWallAndClimbStep(*p);
}
void controlStateFrameReset() { gControlStateFrameSignals = 0; }
