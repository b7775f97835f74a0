// What a hit, a death, an attack warning or a bump does to a soldier: the block test, the damage,
// the reaction state, the style-group switch after hits, the weapon drop, and marking a character
// dead or alive.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/meleeneeds.h"
#include "ai/soldierFight.h"
#include "ai/soldierFightWords.h"
#include "ai/harekneeds.h"
#include "ai/stateaineeds.h"
#include "ai/strikes.h"
#include "ai/statehooks.h"
#include "ai/unistate.h"
#include "collision/navineeds.h"
#include "collision/room.h"
#include "level/pickupuse.h"
#include "level/missionneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/model.h"
#include "render/object.h"

// Turns blows, warnings, bumps and deaths into damage, a new control state and changed flags on
// the character they befall. A hit goes through soldierFightOnHit in a fixed order: refusal and
// block tests, damage, the weapon drop, the special reactions, and last the count that may switch
// the fight style. The reaction helpers set a state through controlStateSet, and enterNow also
// runs its update in the same frame. The body functions at the end set or clear the dead flags,
// freeze the pose and release what the character carried or held.
extern const CONTROL_STATE aiState013, aiState019, aiState149, aiState197, aiState239;

// Sixteen-bit counts, so they wrap from 65535 to 0. gSoldierHitCount also rises when the hero
// throws a soldier he holds.
uint16_t gSoldierHitCount = 0, gSoldierBumpCount = 0, gKillCount = 0;
float gLastKillTime = 0.0f;
void soldierFightResetCounters() { gSoldierHitCount = gSoldierBumpCount = gKillCount = 0, gLastKillTime = 0.0f; }

namespace {
using namespace soldier_fight_words;
// A character without a type gives -1, so the tests against 26 simply fail for him.
int16_t typeIndex(const LEVEL_OBJECT* o) {
  const CHARACTER_TYPE* t = stateAiType(o);
  return t ? charTypeI16(t, CT_TYPE_INDEX) : -1;
}
bool armed(LEVEL_OBJECT* c) { return !stateAiIsMelee(c, nullptr); }
// Null when the hero is absent, has no AI, or his current state matches no attack; callers take
// null as no attack under way.
const HERO_ATTACK* heroAttack() {
  LEVEL_OBJECT* h = hero();
  return h && h->ai ? harekFindAttackByState(h->ai->currentState) : nullptr;
}
// Enters a state and runs its update at once, so that the reaction starts in the same frame.
void enterNow(LEVEL_OBJECT* c, const CONTROL_STATE* s, uint32_t mode) {
  if (!c || !c->ai || !s) return;
  controlStateSet(c, s, mode);
  // The update runs only if s really is the current state after the set; if another state stands
  // there, its update is left alone.
  if (c->ai->currentState == s) {
    const CS_CALLBACK* up = controlStateCallback(s->update, CS_CB_STATE);
    if (up) up->state(c, s);
  }
}
void faceBlow(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker) {
  if (!victim->ai || !attacker->ai) return;
  const xmathVector v = pos(victim), a = pos(attacker);
  // The angle is measured from +z towards +x. Adding a full turn before fmod keeps it from going
  // negative: an attacker straight along -x gives -pi/2, which becomes 3pi/2, while one along +x
  // stays pi/2.
  victim->ai->heading = std::fmod(std::atan2(a.x - v.x, a.z - v.z) + 2.0f * float(M_PI), 2.0f * float(M_PI));
}
// The hero's running moves: the running action and the slide.
constexpr uint32_t kRunningActionAnim = 2770, kSlideAnim = 2600;
// Each list ends in nullptr, which the picker counts up to, and the place of a list in kReactions
// is the reactionIndex an attack carries. Reordering the lists changes which attacks cause which
// reactions.
const CONTROL_STATE* const kReaction0[] = {&fightState20, nullptr};
const CONTROL_STATE* const kReaction1[] = {&fightState21, &fightState22, &fightState23, &fightState24, nullptr};
const CONTROL_STATE* const kReaction2[] = {&fightState25, &fightState26, &fightState27, &fightState28, nullptr};
const CONTROL_STATE* const kReaction3[] = {&fightState29, &fightState30, &fightState31, &fightState32, nullptr};
const CONTROL_STATE* const kReaction4[] = {&fightState33, &fightState34, &fightState35, nullptr};
const CONTROL_STATE* const kReaction5[] = {&fightState36, &fightState34, nullptr};
const CONTROL_STATE* const* const kReactions[6] = {kReaction0, kReaction1, kReaction2,
                                                   kReaction3, kReaction4, kReaction5};
// One memory shared by all characters and all lists, so a reaction one soldier played also steers
// the next soldier's draw.
const CONTROL_STATE* sLastReaction = nullptr;
uint32_t draw() { return uint32_t(ranrot_int(0, 0x7FFF)); }
}  // namespace

// Draws a random state from one list, avoiding the last one played when the list has more than two
// entries. An index outside 0 to 5 gives null.
const CONTROL_STATE* soldierFightPickReaction(int32_t index) {
  if (index < 0 || index >= 6) return nullptr;
  const CONTROL_STATE* const* list = kReactions[index];
  int32_t count = 0, last = -1;
  for (; list[count]; ++count)
    if (list[count] == sLastReaction) last = count;
  if (count == 0) return nullptr;
  int32_t pick;
  if (last >= 0 && count > 2) {
    // Draws among one entry fewer and steps over the last one. With four entries and last = 1, a
    // draw of 0, 1 or 2 becomes entry 0, 2 or 3, each equally reachable.
    pick = int32_t(draw() % uint32_t(count - 1));
    if (pick >= last) ++pick;
  } else {
    // Lists of one or two entries may repeat; with two, avoiding the last would make them
    // alternate strictly.
    pick = int32_t(draw() % uint32_t(count));
  }
  sLastReaction = list[pick];
  return sLastReaction;
}

// Only bits 6 and 7 of the zone count: 0xC0 gives fightState25, 0x80 fightState20, 0x40
// fightState22, and anything without them null. The double case must be tested first.
const CONTROL_STATE* soldierFightHitReactionState(LEVEL_OBJECT*, int32_t zone) {
  const bool b6 = (zone >> 6) & 1, b7 = (zone >> 7) & 1;
  if (b6 && b7) return &fightState25;
  if (b7) return &fightState20;
  if (b6) return &fightState22;
  return nullptr;
}

int32_t soldierFightBlocksHit(const HERO_ATTACK* attack, LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker,
                              int32_t strikeFlags) {
  LEVEL_OBJECT* h = hero();
  if (!(victim->health > 0) || attacker != h || !h) return 0;
  // Only the hero's blows can be blocked, and a victim other than the hero blocks only while he is
  // the hero's current target.
  if (victim != h && !(h->ai && h->ai->target == victim)) return 0;
  const uint32_t f = flagsA(victim);
  bool b = false;
  // Bit 10 blocks any strike, bit 5 only strikes with bit 0, bit 27 only those with bit 1 or 4. So
  // strike flags of 0x02 are stopped by bit 27 but not by bit 5. Negative flags skip this test
  // altogether.
  if ((f & 0x8000420u) && strikeFlags >= 0)
    b = ((f >> 10) & 1) || (((f >> 5) & 1) && (strikeFlags & 1)) || (((f >> 27) & 1) && (strikeFlags & 0x12));
  const int32_t result = b || (victim->stateFlags & (1u << 4)) || (f & 1u) ? 1 : 0;
  // An attack whose attackFlags are zero counts as blocked by any victim who carries no weapon;
  // one who carries a weapon falls back on the state test above.
  if (!attack || attack->attackFlags != 0) return result;
  return !(victim->ai && victim->ai->carriedWeapon) ? 1 : result;
}

// Shows a block or counter without dealing damage. The definition's own reaction wins while state
// flag bit 19 is set, even if it then returns null; otherwise the attack's reactionIndex picks a
// list, and -1 means no state change.
void stateAiPlayHitReaction(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, const HERO_ATTACK* attack,
                            int32_t withEffect) {
  LEVEL_OBJECT* h = hero();
  if (withEffect && victim->sceneObject && attacker && attacker->sceneObject &&
      (victim->sceneObject->flags & 0x10000000u) && (attacker->sceneObject->flags & 0x10000000u)) {
    const bool heroVictim = victim == h;
    // The hero is passed first whichever side he is on, and the last argument tells whether he was
    // the victim.
    h2h_hit_fx(heroVictim ? victim : attacker, heroVictim ? attacker : victim,
               heroVictim ? 0x40000000u : 0x30000000u);
  }
  const CS_CALLBACK* reaction = victim->ai && victim->ai->stateDef
                                    ? controlStateCallback(victim->ai->stateDef->hitReaction, CS_CB_DEF_REACTION)
                                    : nullptr;
  if ((victim->stateFlags & (1u << 19)) && reaction) {
    if (const CONTROL_STATE* s = reaction->reaction(victim, 0)) controlStateSet(victim, s, 2);
  } else if (attack && attack->reactionIndex != -1) {
    if (const CONTROL_STATE* s = soldierFightPickReaction(attack->reactionIndex)) controlStateSet(victim, s, 2);
  }
  if (attacker == h && h && h->ai && !h->ai->timedFlag) h->ai->timedFlag = 1;
}

void stateAiChooseHitReaction(LEVEL_OBJECT* victim, LEVEL_OBJECT*) {
  // The attacker's combo reaction words are not carried by this system's combo records: every
  // hit takes the universal default reaction.
  controlStateSet(victim, &uniHitReaction, 0);
}

void stateAiKnockDown(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker) {
  if (victim->ai && attacker && attacker->ai) faceBlow(victim, attacker);
  // The return state is set before the knock-down is entered, so that it is in place when the
  // knock-down ends.
  stateAiSetDefaultReturn(victim, nullptr);
  controlStateSet(victim, &uniKnockDown, 0);
}

namespace {
// The reaction branch of a hit: the held victim's count of hits, else a knock-down.
int32_t reactionBranch(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, const HERO_ATTACK* attack) {
  LEVEL_OBJECT* h = hero();
  if (typeIndex(victim) == 26) {
    enterNow(victim, &aiState239, 0);
    return 1;
  }
  // A soldier in the hero's arms is not knocked down, since that would pull him out of the hold;
  // his hits are counted instead.
  if (attacker == h && h && h->ai && (stateAiIsSoldier(victim) || (victim->typeFlags & (1u << 31))) &&
      h->ai->holding == victim) {
    SOLDIER_FIGHT* f = soldierFightData(victim);
    const bool finishing = attack && (attack->attackFlags & 0x10);
    if (!finishing && f) {
      // grabHits goes 0 to 1 and 1 to 2 on the first two hits, which put him in fightState51, or
      // leave him at 0.1 health if he is already there. The third makes it 3 and falls through to
      // zero health, and from 3 on soldierFightRecoverHealth no longer brings him back.
      const int8_t old = f->grabHits++;
      if (old < 2) {
        if (victim->ai->currentState != &fightState51) enterNow(victim, &fightState51, 0);
        else victim->health = 0.1f;
        return 1;
      }
    }
    victim->health = 0;
    return 1;
  }
  headLookRelease(victim);
  stateAiKnockDown(victim, attacker);
  // The knock-down only sets the state; passing the state now current to enterNow gets its update
  // run in this frame too.
  enterNow(victim, victim->ai->currentState, 0);
  return 1;
}
}  // namespace

// Returns 1 when the hit was taken and 0 when it was refused or blocked. Damage is dealt before a
// reaction is chosen, so the health tests below come after it.
int32_t soldierFightOnHit(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, int16_t zone, uint32_t hitInfo) {
  if (!victim || !victim->ai) return 0;
  LEVEL_OBJECT* h = hero();
  // The low byte is read as signed: 0x02 stays 2, while 0x81 becomes -127. A negative value skips
  // the strike-flag block test and is remembered in world flag bit 7.
  const int32_t strikeFlags = int8_t(hitInfo & 0xFF);
  if ((victim->stateFlags & (1u << 4)) || (flagsA(victim) & 1u) || (victim->worldFlags & (1u << 6))) return 0;
  if (attacker == h && h && (!h->ai || !h->ai->currentState)) {
    // Once bit 6 is set, the test above refuses every further hit for as long as it stays set.
    victim->worldFlags |= 1u << 6;
    return 0;
  }
  const HERO_ATTACK* attack = heroAttack();
  const bool byHero = attacker && attacker == h;
  // Someone other than the hero can hit a non-hero only with type flag bit 6, or from a state with
  // bit 5 in flagsB. A missing attacker passes.
  if (!byHero && attacker && !(attacker->typeFlags & (1u << 6)) && victim != h) {
    if (!attacker->ai || !(flagsB(attacker) & (1u << 5))) return 0;
  }
  // An attack with zero attackFlags lands here even when the block test says 1.
  if (soldierFightBlocksHit(attack, victim, attacker, strikeFlags) && (!attack || attack->attackFlags != 0)) {
    stateAiPlayHitReaction(victim, attacker, attack, 1);
    return 0;
  }
  ++gSoldierHitCount;
  SOLDIER_HIT_RECORD record;
  soldierFightDealMeleeDamage(attacker, victim, zone, 1.0f, &record, 0, 0);
  const SOLDIER_STYLE* style = byHero ? soldierFightCurrentStyle(victim) : nullptr;
  SOLDIER_FIGHT* f = soldierFightData(victim);
  bool dropped = false;
  // The weapon goes before any reaction state is entered, so every path below starts with it
  // already released. The drop gets its own reaction only if none of the earlier branches returns.
  if (armed(victim) && typeIndex(victim) != 26) {
    headLookRelease(victim);
    soldierFightDropWeapon(victim, nullptr);
    if (f) f->foe = attacker;
    dropped = true;
  }
  if (attacker && attacker->ai) {
    gStateAiTrigger(victim, 43);
    if (flagsB(attacker) & (1u << 5)) victim->ai->lastAttacker = attacker;
    if (flagsA(victim) & (1u << 20)) {
      enterNow(victim, &aiState013, 2);
      return 1;
    }
    // h->ai needs no test here, because a hero without AI or a current state has already left
    // above.
    if (byHero && h->ai->holding && !(victim->health > 0) && stateAiIsSoldier(victim))
      return reactionBranch(victim, attacker, attack);
    // The hero's running action turns the victim to the blow and knocks him down; his slide
    // sweeps him into the stagger.
    const uint32_t heroAnim = byHero && h->ai->currentState ? h->ai->currentState->backgroundAnimId & CS_ANIM_ID_MASK : 0;
    if (heroAnim == kRunningActionAnim) {
      faceBlow(victim, attacker);
      return reactionBranch(victim, attacker, attack);
    }
    if (heroAnim == kSlideAnim) {
      stateAiSetDefaultReturn(victim, nullptr);
      enterNow(victim, &uniStagger, 2);
      return 1;
    }
    // The grab approach's claws take the character the hero holds.
    if (byHero && stateAiIsSoldier(victim) && h->ai->currentState && h->grabLink == victim) {
      const uint32_t anim = h->ai->currentState->backgroundAnimId & CS_ANIM_ID_MASK;
      if (anim == 4730 || anim == 4731) {
        enterNow(victim, &aiState197, 0);
        return 1;
      }
    }
    bool react = false;
    // A living victim outside a bit 19 state takes the reaction branch only if his style blocks
    // this kind of attack or answers this very one, the latter only while gMission is 2 or less.
    // Any other victim always takes it.
    if (victim->health > 0 && !(victim->stateFlags & (1u << 19))) {
      if (attack && style && (style->blockMask & attack->attackFlags)) react = true;
      if (attack && style && style->answeredAttack == attack->attackIndex && gMission <= 2 &&
          typeIndex(victim) != 26)
        react = true;
    } else {
      react = true;
    }
    if (react) return reactionBranch(victim, attacker, attack);
  }
  // Counting the hit.
  if (f) --f->hitsLeft;
  if (byHero && h->ai) h->ai->hitLanded = 1;
  if (strikeFlags < 0) victim->worldFlags |= 1u << 7;
  else victim->worldFlags &= ~(1u << 7);
  // At zero the style group moves on: with hitsLeft at 1, this hit brings it to 0 and the next
  // group's style is picked at once.
  if (const SOLDIER_STYLE* s = soldierFightCurrentStyle(victim); s && f && f->hitsLeft <= 0) {
    victim->ai->fightStyle = s->nextGroup;
    soldierFightPickStyle(victim, 0);
  }
  if ((Mission_ObjectFlags(victim) & (1u << 19)) && !(flagsA(victim) & (1u << 20)) && victim->ai->stateDef &&
      (victim->ai->stateDef->capabilityMask & (1u << 20))) {
    // One draw in four sets bit 1; otherwise the bit keeps whatever value it had.
    if ((draw() & 3) == 0) victim->worldFlags |= 1u << 1;
    victim->worldFlags &= ~1u;
    enterNow(victim, &aiState019, 0);
    return 1;
  }
  if (dropped) {
    enterNow(victim, &fightState47, 0);
    return 1;
  }
  stateAiSetDefaultReturn(victim, nullptr);
  // A reaction supplied by the damage record goes ahead of the universal one.
  if (record.reaction) controlStateSet(victim, record.reaction, 0);
  else stateAiChooseHitReaction(victim, attacker);
  headLookRelease(victim);
  enterNow(victim, victim->ai->currentState, 0);
  return 1;
}

// A soldier who still carries a weapon outside the fight states gets aiState149 as his return
// state, anyone else the default. This is set before uniDeath is entered.
void soldierFightOnDeath(LEVEL_OBJECT* c, LEVEL_OBJECT*) {
  if (!c || !c->ai || (flagsA(c) & 1u)) return;
  if (stateAiIsSoldier(c)) {
    headLookRelease(c);
    if (!soldierFightIsInFightState(c) && c->ai->carriedWeapon) c->ai->returnState = &aiState149;
    else stateAiSetDefaultReturn(c, nullptr);
  } else {
    stateAiSetDefaultReturn(c, nullptr);
  }
  controlStateSet(c, &uniDeath, 0);
}

void soldierFightOnAttackWarning(LEVEL_OBJECT* c, LEVEL_OBJECT* attacker, int32_t, uint32_t) {
  if (!c || !c->ai || !attacker) return;
  if (c->ai->currentState == &uniDeath) return;
  const HERO_ATTACK* attack = attacker == hero() ? heroAttack() : nullptr;
  if (flagsA(c) & 1u) return;
  // A soldier already in a state with bit 5, 10, 23 or 27 of flagsA does not answer the warning.
  if ((flagsA(c) & 0x8800420u) || !attack || !soldierFightCurrentStyle(c)) return;
  if (soldierFightCannotCounter(c, attack)) return;
  const CHARACTER_TYPE* at = stateAiType(attacker);
  // With the default reach of 1.0, an ordinary attack is answered within 1.5 units and one with
  // attack flag 0x10 within 2.0.
  const float reach = (at ? charTypeF32(at, CT_MELEE_REACH) : 1.0f) * ((attack->attackFlags & 0x10) ? 2.0f : 1.5f);
  if (suppApproxDistance(c, attacker) < reach) stateAiPlayHitReaction(c, attacker, attack, 0);
}

void aiBumpCharacters(LEVEL_OBJECT* a, LEVEL_OBJECT* b) {
  if (!a || !b) return;
  // The pair is skipped only when both already carry the mark; if one is new, both are marked and
  // the bump counts again.
  if ((a->typeFlags & (1u << 29)) && (b->typeFlags & (1u << 29))) return;
  a->typeFlags |= 1u << 29;
  b->typeFlags |= 1u << 29;
  if (a->sceneObject && b->sceneObject) {
    // The number shows between the two bodies' middles.
    const xmathMatrix& pa = a->sceneObject->placement[gMatrixBuffer & 1];
    const xmathMatrix& pb = b->sceneObject->placement[gMatrixBuffer & 1];
    // Middle heights are averaged: bodies from 0 to 2 and from 1 to 3 have middles 1 and 2, so the
    // number shows at 1.5.
    const float ya = a->baseHeight + (a->topHeight - a->baseHeight) * 0.5f;
    const float yb = b->baseHeight + (b->topHeight - b->baseHeight) * 0.5f;
    pickupShowNumber((pa.m[12] + pb.m[12]) * 0.5f, (ya + yb) * 0.5f, (pa.m[14] + pb.m[14]) * 0.5f, 1000);
  }
  ++gSoldierBumpCount;
}

void aiOnCharacterCollision(LEVEL_OBJECT* other, LEVEL_OBJECT* c) {
  LEVEL_OBJECT* h = hero();
  if (!other || !c || other == h || (flagsA(c) & 0x800001u)) return;
  if (!stateAiIsSoldier(c) && c != h) return;
  const HERO_ATTACK* attack = heroAttack();
  if (attack && attack->attackFlags == 0 && soldierFightBlocksHit(attack, c, other, 2)) {
    stateAiPlayHitReaction(c, other, attack, 1);
    return;
  }
  // A character with world flag bit 9 costs the one he touches 5 percent of maximum health, 10 out
  // of 200; others only bump.
  if (other->worldFlags & (1u << 9)) pickupApplyDamage(c, other, c->maxHealth * 0.05f, 1.0f);
  else aiBumpCharacters(other, c);
}

// There is no guard against a second call, and each call adds a kill, so stateAiBodyBookkeeping
// checks LOBJ_FROZEN first. aiReviveCharacter clears the same flag mask, so the two must change
// together.
void aiSetCharacterDead(LEVEL_OBJECT* c) {
  if (!c) return;
  ++gKillCount;
  gLastKillTime = gWorldTime;
  c->flags |= 0x1000448u;
  c->worldFlags &= ~((1u << 13) | (1u << 15));
  c->health = 0;
  if (c->ai) {
    // A body stays for as long as the player sits on a mission turret.
    if (gPlayerControlFlags & (1u << 10)) c->ai->bodyTimer = 3600.0f;
    else c->ai->bodyTimer = (c->typeFlags & (1u << 14)) ? 0.5f : 2.0f;
  }
  if (SCENE_OBJECT* so = c->sceneObject) {
    so->flags &= ~0x200000u;
    // The body keeps the pose of its second copy in both.
    so->placement[0] = so->placement[1];
    const uint32_t bones = so->model ? so->model->bodyBoneCount() : 0;
    // The pose buffer in use is picked by gMatrixBuffer, so both copies must match or the still
    // body would flicker between two poses.
    if (so->boneMatrices[0] && so->boneMatrices[1])
      for (uint32_t b = 0; b < bones; ++b) so->boneMatrices[0][b] = so->boneMatrices[1][b];
  }
}

// Only the dead flags and the health are restored; the kill count, the body timer and the world
// flags cleared at death stay as they are.
void aiReviveCharacter(LEVEL_OBJECT* c) {
  if (!c) return;
  c->flags &= ~0x1000448u;
  c->health = c->maxHealth;
}

// A soldier bumped by the hero's run or slide reels back and returns to what he was doing: he
// turns to the hero and staggers (the universal stagger, through his default return state).
void stateAiKnockBack(LEVEL_OBJECT* soldier, LEVEL_OBJECT* hero, int32_t) {
  if (!soldier || !soldier->ai || !soldier->ai->stateDef) return;
  faceBlow(soldier, hero);
  headLookRelease(soldier);
  stateAiSetDefaultReturn(soldier, nullptr);
  enterNow(soldier, &uniStagger, 0);
}

void aiDropOnDeath(LEVEL_OBJECT* c) {
  if (!c) return;
  if (c->missionObject) {
    uint32_t flags;
    // The first four bytes of the mission object are its flag word, copied out and back because
    // the object is handled here as raw memory.
    std::memcpy(&flags, c->missionObject, 4);
    flags |= 1u << 1;
    std::memcpy(c->missionObject, &flags, 4);
  }
  // carried is tested again before each slot, so the loop stops as soon as nothing is left.
  for (int32_t slot = 0; slot < 3 && c->carried; ++slot) aiDropCarriedItem(c, slot);
  gStateAiTrigger(c, 43);
  gStateAiTrigger(c, 12);
}

// A soldier struck down leaves his reward: the dog tags of his type and its reward pickup.
int32_t soldierFightKilledByStrike(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c || !c->ai) return 1;
  if (!(c->stateFlags & (1u << 19))) {
    const CHARACTER_TYPE* t = stateAiType(c);
    strikeDropRewards(c, 1.5f, t ? charTypeI32(t, CT_KILL_REWARD) : 0);
  }
  // Both directions are released, since either of the two may hold the link; held is read once so
  // that both calls name the same character.
  if (LEVEL_OBJECT* held = c->ai->holding) {
    suppReleaseGrabbed(c, held);
    suppReleaseGrabbed(held, c);
  }
  headLookRelease(c);
  aiDropOnDeath(c);
  return 1;
}

// The carried firearm falls free (the weapons give it its fall and its own update).
int32_t soldierFightDropWeapon(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!c || !c->ai || !c->ai->carriedWeapon || stateAiIsMelee(c, nullptr) || typeIndex(c) == 26) return 1;
  weaponDropFalling(c, c->ai->carriedWeapon);
  // Cleared only after the weapon has been handed over to fall, and a second call then finds
  // nothing to drop.
  c->ai->carriedWeapon = nullptr;
  headLookRelease(c);
  if (c->missionObject) {
    uint32_t flags;
    std::memcpy(&flags, c->missionObject, 4);
    flags |= 1u << 22;
    std::memcpy(c->missionObject, &flags, 4);
  }
  gStateAiTrigger(c, 60);
  return 1;
}
