// The soldiers' fighting styles and moves: the compiled move and style tables, the style choice,
// the stepping through a combo, the choice between attacking, approaching and side-stepping, the
// melee damage, the hero's repeated-attack counters, the strike-target scan and the fight states.
#include "bosses/miscboss.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "ai/AISTRUCT.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/soldierFightWords.h"
#include "ai/soldier_tablewords.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"
#include "ai/strikes.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
using namespace soldier_tables;
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0); }
constexpr uint32_t chance(uint32_t n) { return csCond(CSCOND_RANDOM, n); }
// Builds a row with no named state: the null target goes with CS_TARGET_QUEUED, so the row leads
// to whatever state has been queued. Lists t48 and t49 rest on it.
constexpr CONTROL_TRANSITION queued(uint32_t mode, std::initializer_list<uint32_t> conds) {
  return make(nullptr, CS_TARGET_QUEUED, mode, 0, conds);
}
// Packs the two flag words into the single 64-bit stateFlags, flagsA low and flagsB high. For
// fightState01, 0x400200 and 0x8 give 0x800400200, so its flagsB bit 3 is bit 35 of the whole. The
// cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
constexpr CONTROL_STATE state(const char* name, uint32_t bg, const CONTROL_TRANSITION* t, int32_t n, uint16_t en,
                              uint16_t up, uint16_t ex, uint32_t flagsA, uint32_t flagsB = 0, float bs = 1.0f,
                              float as = 1.0f) {
  return {name, bg, 0, bs, as, t, n, en, up, ex, nullptr, uint64_t(flagsA) | uint64_t(flagsB) << 32};
}

using namespace soldier_fight_words;
LEVEL_OBJECT* target(LEVEL_OBJECT* c) { return suppGetCurrentTarget(c); }
// The absolute difference, so a target above and one below count alike.
float heightTo(LEVEL_OBJECT* c, LEVEL_OBJECT* t) { return std::fabs(pos(t).y - pos(c).y); }

uint32_t defaultRandom() { return uint32_t(ranrot_int(0, 0x7FFF)); }
SoldierFightRandomFn sRandom = defaultRandom;
// The mask holds the result to 0..32767 whatever source soldierFightSetRandomSource has installed.
// soldierFightChooseMove scales by exactly that range, and soldierFightPickStyle needs a value
// that isn't negative.
uint32_t draw() { return sRandom() & 0x7FFF; }

// The repeat counters of the hero attack table's rows (the table itself is constant program).
constexpr int32_t kMaxAttackRows = 128;
// Runs parallel to gHeroAttacks: entry n counts the repeats of row n. Static storage starts it at
// zero.
int32_t sRepeats[kMaxAttackRows];
// Turns a pointer into a row number by subtracting the table's start, so the argument has to point
// into gHeroAttacks itself and not at a copy of a record. Null and rows outside 0..127 give -1,
// which soldierFightRepeatCount reports as no repeats.
int32_t attackRow(const HERO_ATTACK* a) {
  if (!a) return -1;
  const int32_t row = int32_t(a - gHeroAttacks);
  return row >= 0 && row < kMaxAttackRows ? row : -1;
}
}  // namespace

// ---- the move and style tables ----
const SOLDIER_MOVE gSoldierMoves[SOLDIER_MOVES] = {
    {&fightState37, 0, nullptr, 12, -1, 0, 1.8f}, {&fightState38, 0, nullptr, 20, -1, 0, 1.2f},
    {&fightState50, 0, nullptr, 20, -1, 0, 1.3f}, {&fightState40, 0, nullptr, 27, -1, 0, 1.5f},
    {&fightState39, 0, nullptr, 20, -1, 0, 1.0f}, {&fightState39, 0, nullptr, 20, -1, 0, 1.0f},
    {&fightState41, 0, nullptr, 15, -1, 0, 1.5f}, {&fightState42, 0, nullptr, 15, -1, 0, 1.4f},
    {&fightState43, 0, nullptr, 15, -1, 0, 1.3f},
    // Moves 9 to 12 are a boss's own attacks: the boss definitions answer them.
    {nullptr, 0, nullptr, 15, -1, 0, 0.0f}, {nullptr, 0, nullptr, 15, -1, 0, 0.0f},
    {nullptr, 0, nullptr, 15, -1, 1, 0.0f}, {nullptr, 0, nullptr, 15, -1, 1, 0.0f},
    {&fightState44, 0, nullptr, 12, -1, 0, 1.5f}, {&fightState45, 0, nullptr, 12, -1, 0, 1.5f},
    {&fightState37, 0, nullptr, 12, -1, 0, 1.5f}, {&fightState38, 0, nullptr, 12, -1, 0, 1.2f},
    {&fightState40, 0, nullptr, 12, -1, 0, 1.5f}, {&fightState41, 0, nullptr, 12, -1, 0, 1.5f},
    {&fightState42, 0, nullptr, 12, -1, 0, 1.5f}, {&fightState43, 0, nullptr, 12, -1, 0, 1.5f},
};

namespace {
// Each move list holds indices into gSoldierMoves and closes with -1. That closing entry is what
// tells soldierFightNextComboMove that the combo is over, so a list without it would be read past
// its end.
const int32_t kMoves12[] = {1, 2, -1};
const int32_t kMoves5[] = {5, -1};
const int32_t kMoves0313[] = {0, 3, 13, -1};
// Repeats one move eight times. All eight lead to fightState39, so this list depends on
// soldierFightNextComboMove keeping a move back while its state is still the current one.
const int32_t kMoves4x8[] = {4, 4, 4, 4, 4, 4, 4, 4, -1};
const int32_t kMoves6[] = {6, 1, 1, 1, 6, 2, 2, 2, -1};
const int32_t kMoves707[] = {7, 0, 7, -1};
const int32_t kMoves838[] = {8, 3, 8, -1};
const int32_t kMovesLong[] = {14, 15, 17, 18, 19, 20, -1};
// Records that share a group have to stand next to each other, because soldierFightPickStyle draws
// from the first unbroken run of a group and stops at its end. The record with null moves closes
// the set.
const SOLDIER_STYLE kSetPlain[] = {
    {kMoves12, 0, 3, 0, 0, -25, -1},
    {kMoves5, 0, 3, 0, 0, -25, -1},
    {kMoves0313, 3, 0, 0, 0, -25, -1},
    {nullptr, 0, 0, 0, 0, 0, -1},
};
const SOLDIER_STYLE kSetTwo[] = {
    {kMoves4x8, 0, 3, 0, 0, 2, -1},
    {kMoves6, 0, 3, 0, 0, 2, -1},
    {kMoves707, 3, 0, 0, 0, 3, -1},
    {kMoves838, 3, 0, 0, 0, 3, -1},
    {nullptr, 0, 0, 0, 0, 0, -1},
};
const SOLDIER_STYLE kSetFive[] = {
    {kMovesLong, 0, 3, 0, 0, 6, -1},
    {kMovesLong, 3, 0, 0, 0, 6, -1},
    {nullptr, 0, 0, 0, 0, 0, -1},
};
}  // namespace
// Indexed by the character type's CT_STYLE_SET, 0 to 5. Sets 0, 1, 3 and 4 share the same records,
// so a change to kSetPlain reaches all four.
const SOLDIER_STYLE* const gSoldierStyleSets[SOLDIER_STYLE_SETS] = {kSetPlain, kSetPlain, kSetTwo,
                                                                     kSetPlain, kSetPlain, kSetFive};
// Indexed by a hero attack's attackIndex. The number is how many counted repeats it takes before
// soldierFightCannotCounter stops refusing a styled foe outright: 4 for index 7, 2 for the rest.
const int32_t gSoldierAttackLimits[12] = {2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2};

// Checks the style tables and returns the number of faults, 0 when none is found. The text buffer
// is optional: with null or size 0 the faults are still counted, just not described.
int32_t soldierFightCheckStyles(char* text, size_t size) {
  int32_t faults = 0;
  if (text && size) text[0] = 0;
  auto fault = [&](int32_t set, const char* what, int32_t value) {
    ++faults;
    if (!text || !size) return;
    const size_t used = std::strlen(text);
    // Appends behind what is already there. A message that doesn't fit is cut short by snprintf,
    // and once the buffer is full later faults raise the count alone.
    if (used + 1 < size) std::snprintf(text + used, size - used, "style set %d: %s %d\n", set, what, value);
  };
  for (int32_t s = 0; s < SOLDIER_STYLE_SETS; ++s) {
    const SOLDIER_STYLE* list = gSoldierStyleSets[s];
    if (!list) continue;
    // A record with a null move list ends the set; one with a group but no moves would end it early.
    int32_t count = 0;
    while (list[count].moves) ++count;
    // Looks through the counted records alone, so the closing record's group of 0 can't pass for a
    // real group 0.
    auto hasGroup = [&](int32_t g) {
      for (int32_t i = 0; i < count; ++i)
        if (list[i].group == g) return true;
      return false;
    };
    for (int32_t i = 0; i < count; ++i) {
      const int32_t* m = list[i].moves;
      int32_t n = 0;
      for (; m[n] != -1 && n < 64; ++n)
        if (m[n] < 0 || m[n] >= SOLDIER_MOVES) fault(s, "move out of range in style", i);
      // An empty list is a fault because a combo would begin on its closing -1 and have no move to
      // play.
      if (n == 0) fault(s, "Combat has no move to select: style", i);
      // The group a style names as its successor has to exist in the same set, since
      // soldierFightPickStyle searches one set and refuses a group it can't find.
      if (!hasGroup(list[i].nextGroup)) fault(s, "Fighting style non-existant: group", list[i].nextGroup);
    }
    // A set needs a record in group 0 or group 3, and either one will do. An empty set fails here,
    // as the loop above has nothing to look at.
    if (!hasGroup(0) && !hasGroup(3)) fault(s, "Fighting style non-existant: no group", 0);
  }
  return faults;
}

// ---- the fight fields ----
namespace {
// Built on first use, so it is ready even if another file's static initialisation asks for it. The
// key is the character's address, and the fields live here rather than in the level object.
std::unordered_map<const LEVEL_OBJECT*, SOLDIER_FIGHT>& fightTable() {
  static std::unordered_map<const LEVEL_OBJECT*, SOLDIER_FIGHT> table;
  return table;
}
}  // namespace
// Looking a character up creates a default record when he has none, so null comes back for a null
// character alone. Pointers into an unordered_map survive later insertions, which lets a caller
// keep its record while other calls add characters. Erasing the character ends that pointer's
// life.
SOLDIER_FIGHT* soldierFightData(LEVEL_OBJECT* c) {
  if (!c) return nullptr;
  return &fightTable()[c];
}
// Drops the record, and does nothing when there is none. Needed when a character goes away, or
// another one placed at the same address would take over his fields. Pointers from
// soldierFightData for him are dead afterwards.
void soldierFightForget(LEVEL_OBJECT* c) { fightTable().erase(c); }

// Replaces the source behind the style choice and the attack-or-approach draw. Null puts the
// default back, so sRandom can be called without a check.
void soldierFightSetRandomSource(SoldierFightRandomFn fn) { sRandom = fn ? fn : defaultRandom; }

// ---- styles ----
const SOLDIER_STYLE* soldierFightGetStyles(LEVEL_OBJECT* c) {
  // A character without a type has no styles, and the callers treat the null as a character who
  // fights without combos.
  const CHARACTER_TYPE* t = stateAiType(c);
  if (!t) return nullptr;
  const int16_t set = charTypeI16(t, CT_STYLE_SET);
  // The set comes from mission data: one outside the table fights with no style.
  if (set < 0 || set >= SOLDIER_STYLE_SETS) return nullptr;
  return gSoldierStyleSets[set];
}

// Answers null for a character with no style set, no style picked or an index beyond his set. The
// pointer goes into the shared constant tables, so it stays good after the character has changed
// style.
const SOLDIER_STYLE* soldierFightCurrentStyle(LEVEL_OBJECT* c) {
  const SOLDIER_STYLE* list = soldierFightGetStyles(c);
  SOLDIER_FIGHT* f = soldierFightData(c);
  if (!list || !f || f->styleIndex < 0) return nullptr;
  // Walks up to and including the chosen index, so an index on or behind the closing record is
  // caught. In kSetPlain, index 2 passes and index 3 meets the null moves and gives null.
  for (int32_t i = 0; i <= f->styleIndex; ++i)
    if (!list[i].moves) return nullptr;
  return &list[f->styleIndex];
}

// Chooses at random among the neighbouring records whose group equals the AI block's fightStyle,
// then starts that style from its first move with a fresh hit allowance. A non-zero setState also
// puts the character into his definition's stance state at once; the callers in this file pass 0.
void soldierFightPickStyle(LEVEL_OBJECT* c, int32_t setState) {
  const SOLDIER_STYLE* list = soldierFightGetStyles(c);
  SOLDIER_FIGHT* f = soldierFightData(c);
  if (!list || !f || !c->ai) return;
  const int32_t group = c->ai->fightStyle;
  // First is where the group begins and run is how many records follow without a gap. A group
  // found at records 0 and 1 gives first 0 and run 2.
  int32_t first = -1, run = 0;
  for (int32_t i = 0; list[i].moves; ++i) {
    if (list[i].group == group) {
      if (first < 0) first = i;
      if (first + run == i) ++run;
    } else if (first >= 0) {
      break;
    }
  }
  // Nothing is changed when the group is missing, so the old style and move index stand. A combo
  // that was at its end is still at its end on the next call and asks again.
  if (first < 0) {
    stateAiRefuse(__FILE__, __LINE__, "Fighting style non-existant");
    return;
  }
  // A lone candidate uses up no random number. With first 0, run 2 and a draw of 7, the choice is
  // 0 + 7 % 2 = 1.
  const int32_t choice = run > 1 ? first + int32_t(draw() % uint32_t(run)) : first;
  f->styleIndex = int8_t(choice);
  f->moveIndex = 0;
  f->hitsLeft = list[choice].hitAllowance;
  if (setState && c->ai->stateDef && c->ai->stateDef->stanceState)
    controlStateSet(c, c->ai->stateDef->stanceState, 0);
}

// Resolves style, then move index, then the move table. With the list {1, 2, -1} and moveIndex 1
// it gives gSoldierMoves[2], which leads to fightState50; with moveIndex 2 it meets the -1 and
// gives null.
const SOLDIER_MOVE* soldierFightCurrentMove(LEVEL_OBJECT* c) {
  const SOLDIER_STYLE* s = soldierFightCurrentStyle(c);
  SOLDIER_FIGHT* f = soldierFightData(c);
  if (!s || !s->moves || !f || f->moveIndex < 0) return nullptr;
  // Looks for the closing -1 before the wanted position, so an index that lies behind the end of
  // the list gives null rather than a read outside it.
  for (int32_t i = 0; i < f->moveIndex; ++i)
    if (s->moves[i] == -1) return nullptr;
  const int32_t m = s->moves[f->moveIndex];
  // At the list's end (-1) there is no move: the record past the table is never read.
  if (m < 0 || m >= SOLDIER_MOVES) return nullptr;
  return &gSoldierMoves[m];
}

// Answers -1 for no limit: no attack, a foe without styles, or an attackIndex outside the table.
// Both callers test for a negative value, so 0 would mean something else, a limit reached before
// the first repeat.
int32_t soldierFightGetAttackLimit(LEVEL_OBJECT* c, const HERO_ATTACK* attack) {
  if (!attack || !soldierFightGetStyles(c)) return -1;
  if (attack->attackIndex < 0 || attack->attackIndex >= N(gSoldierAttackLimits)) return -1;
  return gSoldierAttackLimits[attack->attackIndex];
}

// Measures against the reach of the move that is up next, so the answer changes as a combo goes
// on. At the end of a combo, or with no style, the character type's CT_MELEE_REACH stands in, and
// without a type the reach is 0. The bound itself counts as in reach.
bool soldierFightTargetInReach(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* t = target(c);
  if (!t) return false;
  const float d = suppApproxDistance(c, t);
  if (const SOLDIER_MOVE* m = soldierFightCurrentMove(c)) return d <= m->reach;
  const CHARACTER_TYPE* type = stateAiType(c);
  return d <= (type ? charTypeF32(type, CT_MELEE_REACH) : 0.0f);
}
// The same question in the form a transition's callback needs.
int32_t soldierFightTargetInReach(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return soldierFightTargetInReach(c); }

// ---- the combo and the move choice ----
const CONTROL_STATE* soldierFightNextComboMove(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // The boss battles' soldier variants pick their own attacks.
  if (const CONTROL_STATE* own = miscbossPickSoldierMove(c)) return own;
  // Takes the move at moveIndex, steps the index on and answers with the move's state, or null
  // when the target is missing, out of reach or out of view. soldierStance asks this each time an
  // attack hands back to it, which is how a combo goes from one move to the next.
  SOLDIER_FIGHT* f = soldierFightData(c);
  const SOLDIER_STYLE* s = soldierFightCurrentStyle(c);
  const CONTROL_STATE* answer = nullptr;
  bool advanced = false;
  if (f && s) {
    if (!s->moves) {
      stateAiRefuse(__FILE__, __LINE__, "Combat has no move to select");
    } else {
      const SOLDIER_MOVE* move = nullptr;
      if (s->moves[f->moveIndex] == -1) {
        // The combo is over: a new style, and move 0 of the move table.
        soldierFightPickStyle(c, 0);
        // The advanced flag stays false here, so the step back further down can't disturb the
        // index of the style just picked.
        move = &gSoldierMoves[0];
      } else {
        // The move has to be read before the index goes up, because soldierFightCurrentMove looks
        // at the same moveIndex.
        move = soldierFightCurrentMove(c);
        ++f->moveIndex;
        advanced = true;
      }
      LEVEL_OBJECT* t = target(c);
      // The index has already gone up by now, so a move that fails the reach or view test is
      // passed over, not held for later.
      if (move && t && suppApproxDistance(c, t) <= move->reach && suppIsInFieldOfView(c, t)) answer = move->state;
    }
  }
  // A state cannot be entered again from itself: the move is kept for the next call (the soldier
  // takes another way round to his stance first), so that a combo plays each of its moves.
  if (answer && c->ai && answer == c->ai->currentState) {
    // Worked through on the list of eight 4s: the first 4 leaves moveIndex at 1 and plays
    // fightState39. If the next call comes while that state is current, the index goes to 2, the
    // answer equals the current state, and the index returns to 1, so the second 4 is still to
    // come.
    if (advanced && f->moveIndex > 0) --f->moveIndex;
    answer = nullptr;
  }
  // While the hero has this flag no attack is started, whatever the combo had ready.
  if (answer && (flagsB(hero()) & (1u << 25))) answer = nullptr;
  // Bit 7 is set on leaving fightState01 and shuts the character out of
  // soldierFightIsMultiStrikeTarget. Clearing it here lets him be taken as such a target again
  // once he is back to choosing moves. The early return for the boss variants comes before this
  // and leaves the bit as it is.
  c->behaviourFlags &= ~(1u << 7);
  return answer;
}

const CONTROL_STATE* soldierFightChooseMove(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Decides in order: make room for a crowding fighter, stay put to attack, or close in. A null
  // answer means no state was chosen here; fightState08 and fightState09 are the two sides and
  // fightState15 is the approach.
  LEVEL_OBJECT* t = target(c);
  stateAiSetAlertLevel(c, HUNTING, 0);
  if (SOLDIER_FIGHT* f = soldierFightData(c)) f->foe = t;
  if (LEVEL_OBJECT* other = soldierFightCrowdingFighter(c))
    return suppIsOnNegSide(c, other) ? &fightState08 : &fightState09;
  // Scales the draw by 1/32767, giving a value from 0 to 1.
  const float r = float(draw()) * 3.051851e-5f;
  const CHARACTER_TYPE* type = stateAiType(c);
  const int16_t aggression = type ? charTypeI16(type, CT_AGGRESSION) : 5;
  // The higher the aggression, the lower the bar. Aggression 8 sets it at 0.2, so about four draws
  // in five return here; the default of 5 sets it at 0.5. The remaining draws still return null if
  // the target is already in reach and in view.
  if (r > float(10 - aggression) * 0.1f) return nullptr;
  if (t && soldierFightTargetInReach(c) && suppIsInFieldOfView(c, t)) return nullptr;
  return &fightState15;
}

// ---- melee damage ----
float soldierFightDealMeleeDamage(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim, int32_t zone, float scale,
                                  SOLDIER_HIT_RECORD* out, const CONTROL_STATE* reaction,
                                  const CONTROL_STATE* returnState) {
  // This value stands for an attacker who is null or whose objClass is neither 0 nor 3. The other
  // cases replace it below.
  float damage = 50.0f;
  SOLDIER_HIT_RECORD record;
  record.zone = zone;
  record.reaction = reaction;
  const bool byHero = attacker && attacker == hero();
  // Attackers of objClass 3, and the hero while any of world flag bits 16 to 19 is set, do no
  // damage and earn no rage. The hit is still applied with 0, so its reaction can play.
  if ((attacker && attacker->objClass == 3) || (byHero && (gWorldFlags & 0xF0000u))) {
    damage = 0.0f;
  } else {
    // An attacker of this type overrides the caller's reaction in the record with a knock-down.
    if (attacker && (attacker->typeFlags & (1u << 6))) record.reaction = &uniKnockDown;
    if (byHero) {
      const CHARACTER_TYPE* vt = stateAiType(victim);
      // The hero's blows hurt characters in melee and those of type index 26. Anyone else takes 0
      // from him, though the rest of the hit still runs.
      const bool melee = stateAiIsMelee(victim, nullptr) != 0;
      if (melee || (vt && charTypeI16(vt, CT_TYPE_INDEX) == 26)) {
        const HERO_ATTACK* a = harekFindAttackByState(attacker->ai ? attacker->ai->currentState : nullptr);
        damage = 50.0f;
        // Flag 0x10 is tested before 0x4, so an attack with both does 100. With 0x4 alone it does
        // 75, and with neither, or for a state that is no listed attack, 50.
        if (a) damage = (a->attackFlags & 0x10) ? 100.0f : (a->attackFlags & 0x4) ? 75.0f : 50.0f;
      } else {
        damage = 0.0f;
      }
    } else if (attacker && attacker->objClass == 0) {
      // Grows by 13.2 for each combat level: 40 at level 0, 66.4 at level 2.
      damage = float(strikesGetCombatLevel(attacker)) * 0.33f * 40.0f + 40.0f;
    }
    if (attacker && attacker->missionEntry) {
      // The multiplier comes from mission data. Zero, negative, infinite and NaN values are passed
      // over and leave the damage as it was.
      const float multiplier = recordF32(attacker->missionEntry, MC_DAMAGE_MULTIPLIER);
      if (multiplier > 0.0f && std::isfinite(multiplier)) damage *= multiplier;
    }
    // Rage comes to 5 times scale for a blow by someone else and 2 times scale for the hero's own.
    // The scale parameter enters here and nowhere else, so it doesn't change the damage.
    float rage = 0.05f;
    if (byHero) {
      rage = 0.02f;
      // A victim with state bit 19 takes a fifth from the hero: 100 becomes 20. The victim is read
      // without a check, so a hit by the hero needs one.
      if (victim->stateFlags & (1u << 19)) damage *= 0.2f;
    }
    pickupAddRage(rage * 100.0f * scale);
  }
  // Copied out before the damage is applied, so the caller gets the zone and the reaction as this
  // function settled them.
  if (out) *out = record;
  if (reaction || returnState) {
    // Handed over by address from the stack, so the pair lasts for the length of the call below
    // and no longer.
    const DAMAGE_REACTION states{record.reaction, returnState, nullptr};
    pickupApplyDamage(victim, attacker, damage, 1.0f, &record, &states);
  } else {
    pickupApplyDamage(victim, attacker, damage, 1.0f);
  }
  // The hero's own hit sound is his hit callback's; everyone else grunts here.
  if (victim && victim != hero() && !(flagsA(victim) & (1u << 31))) soldierFightPlayHitSound(victim);
  // The amount handed to pickupApplyDamage, after the multiplier and the cut.
  return damage;
}

// The hit grunt: our own sound script on the character, silent while the bank lacks it.
void soldierFightPlayHitSound(LEVEL_OBJECT* c) {
  if (!c) return;
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find("soldier_hit_grunt"))
    sndemit_play_object_soundscript(c, s, 0.0f, __FILE__, __LINE__);
}

// ---- the hero's repeated attacks ----
int32_t soldierFightGetAttackId(LEVEL_OBJECT* c) {
  // Gives the attackIndex of the attack the character's current state belongs to, or -1 when he
  // isn't in one.
  if (!c || !c->ai) return -1;
  const HERO_ATTACK* a = harekFindAttackByState(c->ai->currentState);
  return a ? a->attackIndex : -1;
}
void soldierFightResetRepeats() { std::memset(sRepeats, 0, sizeof sRepeats); }
int32_t soldierFightRepeatCount(const HERO_ATTACK* a) {
  const int32_t row = attackRow(a);
  return row < 0 ? 0 : sRepeats[row];
}
// Called on the hero's state changes. It raises the rows of the attack he begins and lowers the
// others by one, so varied attacks bring the counts back down. A change to a state that is no
// attack leaves every count alone.
void soldierFightCountRepeat(LEVEL_OBJECT* h, const CONTROL_STATE* previous, const CONTROL_STATE* next) {
  const HERO_ATTACK* was = harekFindAttackByState(previous);
  const HERO_ATTACK* now = harekFindAttackByState(next);
  if (!now) return;
  // Going from one attack to another of the same group is one attack carried on, so it isn't
  // counted again. Group -1 means no group, and two such attacks are not related.
  if (was && was->attackGroup != -1 && was->attackGroup == now->attackGroup) return;
  LEVEL_OBJECT* foe = h && h->ai ? h->ai->target : nullptr;
  for (int32_t row = 0; gHeroAttacks[row].state && row < kMaxAttackRows; ++row) {
    const HERO_ATTACK* r = &gHeroAttacks[row];
    // A grouped attack raises all the rows of its group together; an ungrouped one raises its own
    // row alone.
    const bool counts = now->attackGroup == -1 ? r == now : r->attackGroup == now->attackGroup;
    if (counts) {
      const int32_t limit = foe ? soldierFightGetAttackLimit(foe, r) : -1;
      // The count stops at the foe's limit, so one different attack is enough to drop below it.
      // With limit 2, three uses leave the row at 2 and another attack brings it to 1. A limit of
      // -1 lets it grow freely.
      if (limit < 0 || sRepeats[row] < limit) ++sRepeats[row];
    } else if (sRepeats[row] > 0) {
      // Rows at 0 stay there, so the counts don't go negative.
      --sRepeats[row];
    }
  }
}
// The hero's change from one state to another: his attacks against his foe count their repeats.
void soldierFightStateChange(LEVEL_OBJECT* h, const CONTROL_STATE* oldState, const CONTROL_STATE* newState) {
  // Attacks made without a target are not counted, neither up nor down.
  if (!h || !h->ai || !h->ai->target) return;
  soldierFightCountRepeat(h, oldState, newState);
}

// Non-zero means the character can't counter. The tests run from strongest to weakest, and the
// number that comes out at the end can be 2, so it is to be read as zero or not zero. The
// character must not be null.
int32_t soldierFightCannotCounter(LEVEL_OBJECT* s, const HERO_ATTACK* attack) {
  const CS_CALLBACK* reaction =
      s && s->ai && s->ai->stateDef ? controlStateCallback(s->ai->stateDef->hitReaction, CS_CB_DEF_REACTION) : nullptr;
  // A character with state bit 19 whose definition has a hit reaction can counter, before health,
  // target or limits are asked about.
  if ((s->stateFlags & (1u << 19)) && reaction) return 0;
  LEVEL_OBJECT* h = hero();
  const bool foeOfHero = h && h->ai && h->ai->target == s;
  // The dead can't counter, and neither can anyone but the hero and his present target. Past this
  // point the hero is known to exist, which the flag test near the end relies on.
  if (!(s->health > 0) || !(s == h || foeOfHero)) return 1;
  // Either of attack flag bits 7 and 9 makes the attack one that can't be countered; both together
  // still give 1.
  int32_t value = attack ? int32_t((attack->attackFlags >> 7) & 1) | int32_t((attack->attackFlags >> 9) & 1) : 0;
  if (!(flagsA(s) & 0x2000001u) && h && h->ai && h->ai->holding) value = 1;
  if (s->ai && s->ai->carriedWeapon) value += 1;
  const int32_t limit = soldierFightGetAttackLimit(s, attack);
  const bool styled = soldierFightCurrentStyle(s) != nullptr;
  // A foe with a style gets past this test once the attack has been repeated up to its limit.
  // Below the limit, or with no limit, the answer is 1. With limit 2, counts 0 and 1 refuse and
  // count 2 goes on. A foe without a style goes straight on.
  if (!styled || (attack && limit >= 0 && soldierFightRepeatCount(attack) >= limit)) {
    LEVEL_OBJECT* foe = h && h->ai ? h->ai->target : nullptr;
    const int32_t level = foe ? strikesGetCombatLevel(foe) : -1;
    // Combat level 0 can't counter at all, and level 1 can't counter the attacks with flag 0x10.
    if (level == 0 || (level == 1 && attack && (attack->attackFlags & 0x10))) return 1;
  } else {
    return 1;
  }
  // While the hero has this flag, bit 3 of the character's own flags decides and the value
  // gathered above is dropped.
  if (flagsA(h) & (1u << 24)) return int32_t((flagsA(s) >> 3) & 1);
  return value;
}

// ---- strike targets ----
LEVEL_OBJECT* gStrikeTargetFrontObject = nullptr;
// The side pointers and the front one are filled by the search and cleared at the start of each
// scan. They are plain pointers that own nothing.
LEVEL_OBJECT* gStrikeTargetPosSideObject = nullptr;
LEVEL_OBJECT* gStrikeTargetNegSideObject = nullptr;
namespace {
// Copies the three pointers into the 0 or 1 words. It has to run after the pointers change, or the
// words would tell of the scan before.
void setWords() {
  gStrikeTargetFront = gStrikeTargetFrontObject ? 1u : 0u;
  gStrikeTargetPosSide = gStrikeTargetPosSideObject ? 1u : 0u;
  gStrikeTargetNegSide = gStrikeTargetNegSideObject ? 1u : 0u;
}
}  // namespace

// Sorts the characters near the hero into front and sides, then decides whether their number is
// published. It doesn't clear earlier results, so soldierFightScanStrikeTargets does that first,
// and the early returns here then leave everything empty.
void soldierFightFindStrikeTargets(LEVEL_OBJECT*) {
  LEVEL_OBJECT* h = hero();
  if (!h || !h->ai || !h->sceneObject) return;
  if (((flagsB(h) >> 17) & 1) && harekIsInFightMode()) return;
  if (h->ai->holding) return;
  const xmathVector hp = pos(h);
  // Heading 0 looks along +z, as sin 0 = 0 and cos 0 = 1.
  const float facingX = std::sin(h->ai->heading), facingZ = std::cos(h->ai->heading);
  float frontDistance = 3.4e38f, negDistance = 3.4e38f;
  int32_t found = 0;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    // Lets through characters of objClass 0 with a current state, in a room that a camera saw this
    // frame: the low four bits of linkWord are the ones stateAiRoomHidden tests.
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c == h || c->objClass != 0 || (c->flags & 0x1000004u) || (c->linkWord & 0x100) || !c->ai ||
        !c->ai->currentState || !(c->linkWord & 0xF))
      continue;
    const uint32_t f = flagsA(c);
    if (f & (1u << 26)) continue;
    // A character with flag bit 0 is passed over unless he is in a fight state as well.
    if ((f & 1u) && !soldierFightIsInFightState(c)) continue;
    // Leaves out bodies resting in strikeVictimWait and characters whose state has no background
    // animation.
    if (c->ai->currentState == &strikeVictimWait || !c->ai->currentState->backgroundAnimId) continue;
    const float d = suppApproxDistance(h, c);
    if (d > 2.0f) continue;
    const xmathVector cp = pos(c);
    float dx = cp.x - hp.x, dz = cp.z - hp.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // A character on the hero's very spot has no direction, and going on would divide by zero.
    if (len <= 0) continue;
    dx /= len, dz /= len;
    // The cosine of the angle between the hero's facing and the character, with height left out.
    // From 0.9 up, about 26 degrees either way, is in front; from -0.5 to 0.5, 60 to 120 degrees
    // off, is at the side. The ranges don't meet, so one character can't be both.
    const float dot = dx * facingX + dz * facingZ;
    if (std::fabs(dot) <= 0.5f && stateAiIsActive(c) &&
        (stateAiIsSoldier(c) || (c->typeFlags & (1u << 31))) && h->ai->target) {
      // In the hero's frame: x to his right.
      const float localX = dx * facingZ - dz * facingX;
      // With heading 0 the facing is (0, 1) and localX comes to dx, so a character at greater x
      // lands on the positive side.
      if (harekHasClearLine(h, c)) {
        if (localX >= 0) {
          gStrikeTargetPosSideObject = c;
          ++found;
        } else if (d < negDistance) {
          negDistance = d;
          if (!gStrikeTargetNegSideObject) ++found;
          gStrikeTargetNegSideObject = c;
        }
      }
    }
    // The distance is compared before the line test, so the line is checked just for someone
    // nearer than the front target found so far.
    if (dot >= 0.9f && d < frontDistance && harekHasClearLine(h, c)) {
      if (!gStrikeTargetFrontObject) ++found;
      frontDistance = d;
      gStrikeTargetFrontObject = c;
    }
  }
  // With this hero flag, characters who are already engaged are taken out again after the search,
  // before the words are set and the cases below are told apart.
  if (flagsA(h) & (1u << 21)) {
    for (LEVEL_OBJECT** t : {&gStrikeTargetFrontObject, &gStrikeTargetPosSideObject, &gStrikeTargetNegSideObject})
      if (*t && stateAiIsEngaged(*t)) *t = nullptr;
  }
  setWords();
  // From here on the question is whether to publish a count. The three cases are front alone,
  // sides alone, and both; with nobody found none of them applies and there is no prompt.
  const bool sides = gStrikeTargetPosSideObject || gStrikeTargetNegSideObject;
  bool prompt = false;
  if (gStrikeTargetFrontObject && !sides) {
    // A front target alone counts while he is in fightState51, unless his type index is 17. With
    // the hero's flag bit 21, being more than 0.9 away is enough.
    prompt = gStrikeTargetFrontObject->ai->currentState == &fightState51 &&
             !(stateAiType(gStrikeTargetFrontObject) && charTypeI16(stateAiType(gStrikeTargetFrontObject), CT_TYPE_INDEX) == 17);
    if (flagsA(h) & (1u << 21)) prompt = prompt || frontDistance > 0.9f;
  } else if (!gStrikeTargetFrontObject && sides) {
    // Sides alone: with the flag both have to be filled, without it exactly one, and he must have
    // state bit 19.
    if (flagsA(h) & (1u << 21)) {
      prompt = gStrikeTargetPosSideObject && gStrikeTargetNegSideObject;
    } else {
      LEVEL_OBJECT* alone = gStrikeTargetPosSideObject ? gStrikeTargetPosSideObject : gStrikeTargetNegSideObject;
      prompt = !(gStrikeTargetPosSideObject && gStrikeTargetNegSideObject) && (alone->stateFlags & (1u << 19));
    }
  } else if (gStrikeTargetFrontObject && sides) {
    // Front and side together prompt at once without the flag; with it the front target has to be
    // more than 0.9 away.
    prompt = !(flagsA(h) & (1u << 21)) || frontDistance > 0.9f;
  }
  // Leaves the count at the 0 the scan gave it, though the pointers and words stay set.
  // soldierFightGetStrikeTarget can therefore still name someone while
  // soldierFightIsMultiStrikeTarget says no.
  if (!prompt) return;
  int32_t count = 0;
  for (LEVEL_OBJECT* t : {gStrikeTargetFrontObject, gStrikeTargetPosSideObject, gStrikeTargetNegSideObject})
    if (t) ++count;
  (void)found;
  gStrikeTargetCount = count;
}

// Clears the results before anything else, so a search that gives up early can't leave last time's
// targets standing.
void soldierFightScanStrikeTargets() {
  gStrikeTargetFrontObject = gStrikeTargetPosSideObject = gStrikeTargetNegSideObject = nullptr;
  gStrikeTargetCount = 0;
  setWords();
  LEVEL_OBJECT* h = hero();
  LEVEL_OBJECT* foe = h && h->ai ? h->ai->target : nullptr;
  const CONTROL_STATE_DEF* d = foe && foe->ai ? foe->ai->stateDef : nullptr;
  // The foe's definition can take the search over: when its override has a destroy entry, that is
  // called with the foe and the usual search doesn't run.
  const CS_CALLBACK* o = d ? controlStateCallback(d->override, CS_CB_DEF_OVERRIDE) : nullptr;
  if (o && o->destroy) o->destroy(foe);
  else soldierFightFindStrikeTargets(nullptr);
}

// Prefers the hero's own target, then the front one, then the positive side and last the negative
// side. A non-zero frontOnly stops before the sides, and null means nobody was found.
LEVEL_OBJECT* soldierFightGetStrikeTarget(int32_t frontOnly) {
  LEVEL_OBJECT* h = hero();
  LEVEL_OBJECT* foe = h && h->ai ? h->ai->target : nullptr;
  if (foe && foe->ai) return foe;
  if (gStrikeTargetFrontObject) return gStrikeTargetFrontObject;
  if (frontOnly) return nullptr;
  return gStrikeTargetPosSideObject ? gStrikeTargetPosSideObject : gStrikeTargetNegSideObject;
}

bool soldierFightIsMultiStrikeTarget(LEVEL_OBJECT* c) {
  // Bit 7 marks someone who has just been through fightState01. It keeps him from being taken
  // straight back there.
  if (!c || (c->behaviourFlags & (1u << 7))) return false;
  // Means a character at the hero's side while another stands in front. The front target himself
  // doesn't qualify, nor does a side target whose count wasn't published.
  return gStrikeTargetCount >= 2 && gStrikeTargetFrontObject &&
         (c == gStrikeTargetNegSideObject || c == gStrikeTargetPosSideObject);
}
int32_t soldierFightIsMultiStrikeTarget(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return soldierFightIsMultiStrikeTarget(c) ? 1 : 0;
}
int32_t soldierFightNotMultiStrikeTarget(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return soldierFightIsMultiStrikeTarget(c) ? 0 : 1;
}
// Wider than the multi-strike test: neither the count nor a front target matters. In t07 it comes
// after that test and catches the side targets it let go.
int32_t soldierFightIsSideStrikeTarget(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return c && (c == gStrikeTargetNegSideObject || c == gStrikeTargetPosSideObject) ? 1 : 0;
}

// ---- blocking, crowding and fight states ----
bool soldierFightIsBlockedAhead(LEVEL_OBJECT* c, float distance, float, int32_t) {
  // State bit 20 means blocked whatever the way ahead looks like. Otherwise a straight step of the
  // given distance along the heading is tried. The last two parameters have no effect.
  if (c->stateFlags & (1u << 20)) return true;
  const float heading = c->ai ? c->ai->heading : 0.0f;
  const xmathVector move{std::sin(heading) * distance, 0.0f, std::cos(heading) * distance};
  return !aiMoveCanWalkStraight(c, &move);
}

// The mask is made of bits 3, 5, 8, 9, 10, 13, 14, 23 and 27. Each state in gSoldierFightStates is
// built with at least one of them, such as 0x100 for fightState37 and 0x8 for fightState51, and a
// state added there needs one too.
bool soldierFightIsInFightState(const LEVEL_OBJECT* c) { return (flagsA(c) & 0x8806728u) != 0; }
bool soldierFightInFightState(const LEVEL_OBJECT* c) { return soldierFightIsInFightState(c); }

// Finds the nearest other fighter within 1.25. The bound shrinks with each find, and of two at the
// same distance the later in the list wins.
LEVEL_OBJECT* soldierFightCrowdingFighter(LEVEL_OBJECT* c) {
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 1.25f;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* o = gCharacterList[i];
    if (!o || o == c || !o->ai || (o->linkWord & 0x100) || !soldierFightIsInFightState(o)) continue;
    // Someone this character was the last to attack doesn't count as crowding him.
    if (o->ai->lastAttacker == c) continue;
    const float d = suppApproxDistance(c, o);
    if (d <= bestDistance) {
      bestDistance = d;
      best = o;
    }
  }
  return best;
}

float soldierFightGetWeaponRange(LEVEL_OBJECT* c, int32_t key) {
  const CHARACTER_TYPE* t = stateAiType(c);
  // 40 is the answer when there is no type, no mission data or no entry for the key.
  if (!t || !gMissionRoot) return 40.0f;
  const uint32_t list = charTypeU32(t, CT_RANGE_LIST);
  const int32_t count = charTypeI32(t, CT_RANGE_COUNT);
  // The list was checked inside the mission body at load.
  for (int32_t i = 0; list && i < count; ++i) {
    // The list is an offset into the mission body, with 0 for no list. An entry starts with an
    // integer key and then a float. Both are copied out bytewise, so the entry needn't be aligned,
    // and the first matching key wins.
    const uint8_t* e = gMissionRoot->data + list + uint32_t(i) * CT_RANGE_ENTRY_SIZE;
    int32_t k;
    float v;
    std::memcpy(&k, e, 4);
    std::memcpy(&v, e + 4, 4);
    if (k == key) return v;
  }
  return 40.0f;
}

// ---- the callbacks of the fight states ----
int32_t soldierFightAlwaysTrue(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return 1; }
int32_t soldierFightBlockedAhead(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return soldierFightIsBlockedAhead(c, 1.0f, 1.0f, 1) ? 1 : 0;
}
int32_t soldierFightNotBlockedAhead(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return soldierFightIsBlockedAhead(c, 1.0f, 1.0f, 1) ? 0 : 1;
}
int32_t soldierFightCannotStepBack(LEVEL_OBJECT* c, const CONTROL_TRANSITION* t) {
  return stateAiCanStepBack2(c, t) ? 0 : 1;
}
int32_t soldierFightCrowded(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return soldierFightCrowdingFighter(c) ? 1 : 0; }
int32_t soldierFightCrowdedOnNegSide(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* o = soldierFightCrowdingFighter(c);
  return o && suppIsOnNegSide(c, o) ? 1 : 0;
}
// With no target this answers 0, and so does soldierFightSameHeight, so the two are not opposites:
// a row that needs either one won't fire without a target.
int32_t soldierFightHeightDiffers(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  return t && heightTo(c, t) > 2.5f ? 1 : 0;
}
int32_t soldierFightSameHeight(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  return t && heightTo(c, t) <= 2.5f ? 1 : 0;
}
// Aggression 0 to 2 and below counts as timid. A character without a type doesn't.
int32_t soldierFightIsTimid(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  const CHARACTER_TYPE* t = stateAiType(c);
  return t && charTypeI16(t, CT_AGGRESSION) < 3 ? 1 : 0;
}
// Stricter than soldierFightTargetInReach: it takes the exact distance and has no melee reach to
// fall back on, so it is 0 when no move is up.
int32_t soldierFightMoveInReach(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  const SOLDIER_MOVE* m = soldierFightCurrentMove(c);
  return t && m && suppExactDistance(c, t) <= m->reach ? 1 : 0;
}
int32_t soldierFightTargetBeyond7(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  return t && suppApproxDistance(c, t) >= 7.0f ? 1 : 0;
}
// No target counts as far, unlike in soldierFightTargetBeyond7, so the states that wait on this
// are left when the target goes. Object flag bits 11 and 15 on the target count as far at any
// distance.
int32_t soldierFightTargetFar(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  if (!t) return 1;
  return suppApproxDistance(c, t) >= 3.0f || (t->flags & ((1u << 11) | (1u << 15))) ? 1 : 0;
}
int32_t soldierFightTargetInLungeRange(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  return t && suppApproxDistance(c, t) <= 4.6666665f && heightTo(c, t) <= 2.5f ? 1 : 0;
}
// Asking this changes the character: when he shares the hero's room it flips state bit 17 and
// answers 1. Moving it to another row, or asking it twice, changes how often the bit flips.
int32_t soldierFightToggleRoomMark(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  if (!h || !h->sceneObject || !c->sceneObject || h->sceneObject->room != c->sceneObject->room) return 0;
  c->stateFlags ^= 1u << 17;
  return 1;
}
int32_t stateAiHeroInFront(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* h = hero();
  return h && suppIsWithinViewAngle(c, h, 0.9f) ? 1 : 0;
}
// The range is compared first, so the line of sight is traced just for a target near enough to be
// seen.
int32_t stateAiTargetInSightLine(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  LEVEL_OBJECT* t = target(c);
  return t && suppApproxDistance(c, t) <= stateAiGetSightRange(c) && aiLineOfSightTest(c, t) ? 1 : 0;
}

// Used on entry, so the answer becomes the enter result that the first row of tStep looks at.
int32_t soldierFightCheckStepBack(LEVEL_OBJECT* c, const CONTROL_STATE*) { return stateAiCanStepBack2(c, nullptr); }
int32_t soldierFightCheckStepForward(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  return stateAiCanStepForward2(c, nullptr);
}
// The animation's own root motion moves the soldier; nothing more is added while he drifts.
int32_t soldierFightDrift(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t soldierFightEngage(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  headLookRelease(c);
  // A character who isn't in melee gives up his weapon here, which is why fightState47 waits for
  // its animation's event before it goes on to this.
  if (!stateAiIsMelee(c, nullptr)) soldierFightDropWeapon(c, nullptr);
  if (SOLDIER_FIGHT* f = soldierFightData(c)) f->foe = target(c);
  return 1;
}
int32_t soldierFightEnterHuntFoe(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  stateAiSetAlertLevel(c, HUNTING, 0);
  if (SOLDIER_FIGHT* f = soldierFightData(c)) f->foe = target(c);
  return 1;
}
int32_t soldierFightEnterTargetFoe(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  headLookRelease(c);
  if (SOLDIER_FIGHT* f = soldierFightData(c)) f->foe = target(c);
  return 1;
}
// Runs while a state lasts: turns towards the target, and when that is the hero also refreshes the
// last sighting. The path states 11 and 12 start from that sighting.
int32_t soldierFightFaceFoe(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (target(c)) suppTurnTowardsTarget(c);
  if (target(c) == hero()) stateAiRememberHeroSighting(c);
  return 1;
}
int32_t soldierFightFaceFoeDrift(LEVEL_OBJECT* c, const CONTROL_STATE* s) { return soldierFightFaceFoe(c, s); }
// The grunts of the attack's animation are its own sound events.
int32_t soldierFightGruntEvents(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
// Shrinks both fighters' push radius so they can stand closer together. It belongs with
// soldierFightRestoreRadius as enter and exit of one state, as in fightState24 and fightState32.
int32_t soldierFightNarrowRadius(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->ai->pushRadius = 0.2f;
  if (LEVEL_OBJECT* t = target(c); t && t->ai) t->ai->pushRadius = 0.2f;
  return 1;
}
int32_t soldierFightRestoreRadius(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Sets the fixed value 0.4 and not a remembered one, for the character and for whoever is his
  // target on leaving.
  c->ai->pushRadius = 0.4f;
  if (LEVEL_OBJECT* t = target(c); t && t->ai) t->ai->pushRadius = 0.4f;
  return 1;
}
int32_t soldierFightSetBehaviour7(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->behaviourFlags |= 1u << 7;
  return 1;
}
// The seeing-stars effect and the finisher prompt belong to the effects and the HUD.
int32_t stateAiSeeingStars(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t stateAiOfferFinisher(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t stateAiTrueG(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }

int32_t soldierFightCatchingFire(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return effectsCatchFireFromParticles(c) ? 1 : 0;
}
int32_t soldierFightPathToLastSighting(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return stateAiPathToLastSighting(c, nullptr) ? 1 : 0;
}

// ---- the fight states ----
extern const CONTROL_STATE aiState029, aiState227;
namespace {
constexpr uint16_t kIn = C_stateAiBridgeIn, kOut = C_stateAiBridgeOut;
// Two ways out at a loop of the animation: the character is no longer a multi-strike target, or
// his time in the state has passed 1024. The second keeps him from waiting there without end.
const CONTROL_TRANSITION t01[] = {
    to(&soldierStance, 0, 0, {looped(), cb(C_soldierFightNotMultiStrikeTarget)}),
    to(&soldierStance, 0, 0, {looped(), csCond(CSCOND_TIME_IN_STATE_ABOVE, 1024)}),
};
const CONTROL_TRANSITION tToStance[] = {to(&soldierStance, 0, 0, {ended()})};
const CONTROL_TRANSITION t03[] = {
    to(&fightState13, 0, 0, {looped(), cb(C_soldierFightBlockedAhead)}),
    to(&fightState02, 2, 0, {looped(), cb(C_soldierFightTargetInLungeRange), chance(256)}),
    to(&fightState15, 2, kOut, {looped(), cb(C_soldierFightTargetInLungeRange)}),
    to(&fightState05, 2, 0, {looped(), cb(C_soldierFightToggleRoomMark)}),
};
const CONTROL_TRANSITION t04[] = {
    to(&fightState13, 0, 0, {looped(), cb(C_soldierFightBlockedAhead)}),
    to(&fightState02, 2, 0, {looped(), cb(C_soldierFightTargetInLungeRange), chance(256)}),
    to(&fightState15, 2, kOut, {looped(), cb(C_soldierFightTargetInLungeRange)}),
    to(&fightState04, 2, 0, {looped(), cb(C_soldierFightToggleRoomMark)}),
};
// Picks one of the two states 03 and 04, which share this branch as their way back. The row
// without conditions has to stay last, as it takes whatever is left over.
const CONTROL_TRANSITION t05[] = {to(&fightState03, 0, 0, {chance(512)}), to(&fightState04, 0, 0, {})};
// The state for a target at another height: both ways out need him back within 2.5, and then a
// path to the last sighting or a clear view.
const CONTROL_TRANSITION t06[] = {
    to(&fightState13, 0, kIn, {looped(), cb(C_soldierFightSameHeight), cb(C_soldierFightPathToLastSighting)}),
    to(&fightState05, 0, kIn, {looped(), cb(C_soldierFightSameHeight), cb(C_stateAiTargetInSightLine)}),
};
const CONTROL_TRANSITION t07[] = {
    to(&fightState01, 2, 0, {cb(C_soldierFightIsMultiStrikeTarget)}),
    to(&soldierReturnBranch, 2, 0, {cb(C_soldierFightIsSideStrikeTarget)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightTargetFar)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightCannotStepBack)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightTargetInReach)}),
    to(&soldierReturnBranch, 2, 0, {cb(C_soldierFightMoveInReach)}),
};
const CONTROL_TRANSITION tSide[] = {
    to(&fightState01, 2, 0, {cb(C_soldierFightIsMultiStrikeTarget)}),
    to(&soldierReturnBranch, 0, 0, {looped()}),
};
// The height test stands first, so the three random picks are made for a target on the level. The
// approach takes what remains.
const CONTROL_TRANSITION t10[] = {
    to(&fightState06, 0, 0, {cb(C_soldierFightHeightDiffers)}), to(&fightState07, 0, 0, {chance(256)}),
    to(&fightState08, 0, 0, {chance(256)}), to(&fightState09, 0, 0, {chance(256)}),
    to(&fightState15, 0, 0, {}),
};
// Shared by both path states. The enter result comes from stateAiPathToLastSighting and the update
// result from stateAiFollowPath. The three rows on the enter result go from the narrowest
// condition to none, so their order matters.
const CONTROL_TRANSITION tPath[] = {
    to(&fightState10, 0, kOut, {looped(), cb(C_soldierFightBlockedAhead)}),
    to(&fightState15, 2, kOut, {csCond(CSCOND_ENTER_RESULT, 0, true), cb(C_soldierFightNotBlockedAhead)}),
    to(&fightState06, 2, kOut, {csCond(CSCOND_ENTER_RESULT, 0, true), cb(C_soldierFightHeightDiffers)}),
    to(&fightState10, 2, kOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&fightState15, 2, kOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&fightState15, 0, kOut,
       {looped(), cb(C_soldierFightTargetInLungeRange), cb(C_soldierFightNotBlockedAhead), cb(C_stateAiHeroInFront)}),
};
const CONTROL_TRANSITION t13[] = {to(&fightState11, 0, 0, {chance(512)}), to(&fightState12, 0, 0, {})};
// Pairs the negative side with 08 and the other with 09, as soldierFightChooseMove does, so both
// step the same way from a crowding fighter.
const CONTROL_TRANSITION t14[] = {to(&fightState08, 0, 0, {cb(C_soldierFightCrowdedOnNegSide)}),
                                  to(&fightState09, 0, 0, {})};
// The ways out of the approach. The row for a far target at another height has to stand before the
// one for any far target, or the second would take its cases and no path would be sought.
const CONTROL_TRANSITION t15[] = {
    to(&fightState01, 2, 0, {cb(C_soldierFightIsMultiStrikeTarget)}),
    to(&soldierStance, 1, 0, {cb(C_soldierFightTargetInReach), cb(C_stateAiTargetInView)}),
    to(&fightState13, 0, kIn, {looped(), cb(C_soldierFightBlockedAhead)}),
    to(&fightState13, 0, kIn, {looped(), cb(C_soldierFightTargetBeyond7), cb(C_soldierFightHeightDiffers)}),
    to(&fightState05, 0, kIn, {looped(), cb(C_soldierFightTargetBeyond7)}),
    to(&fightState14, 0, 0, {looped(), cb(C_soldierFightCrowded)}),
    to(&soldierReturnBranch, 2, 0, {cb(C_soldierFightMoveInReach)}),
    to(&aiState029, 2, 0, {cb(C_stateAiTakeSignal17)}),
};
const CONTROL_TRANSITION t16[] = {to(&soldierStance, 0, C_soldierFightChooseMove, {looped()})};
const CONTROL_TRANSITION t17[] = {
    to(&fightState15, 0, 0, {cb(C_soldierFightIsTimid), cb(C_soldierFightAlwaysTrue)}),
    to(&fightState08, 0, 0, {cb(C_soldierFightAlwaysTrue), cb(C_stateAiCanStepForward2)}),
    to(&fightState09, 0, 0, {cb(C_soldierFightAlwaysTrue), chance(102), cb(C_stateAiCanStepBack2)}),
    to(&fightState15, 0, 0, {cb(C_soldierFightAlwaysTrue)}),
    to(&fightState16, 0, 0, {}),
};
// The stance's single row carries soldierFightNextComboMove, so passing through the stance is what
// fetches the next move.
const CONTROL_TRANSITION tStance[] = {to(&fightState17, 0, C_soldierFightNextComboMove, {})};
// The freak is sent to his own idle and a soldier catching fire to aiState227 before any fighting
// choice is made. The last row has no conditions and brings in soldierFightChooseMove.
const CONTROL_TRANSITION tReturn[] = {
    to(&freakIdle, 0, 0, {cb(C_freakIsFreak)}),
    to(&aiState227, 0, 0, {cb(C_soldierFightCatchingFire)}),
    to(&soldierStance, 0, C_soldierFightChooseMove, {}),
};
const CONTROL_TRANSITION tToReturn[] = {to(&soldierReturnBranch, 0, 0, {ended()})};
const CONTROL_TRANSITION tToReturn2[] = {to(&soldierReturnBranch, 2, 0, {ended()})};
const CONTROL_TRANSITION t47[] = {to(&fightState46, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1)})};
const CONTROL_TRANSITION t48[] = {queued(2, {ended()})};
const CONTROL_TRANSITION t49[] = {queued(0, {ended()})};
// Held until the hero is out of his strike, so the state can't end under a blow in progress.
const CONTROL_TRANSITION t51[] = {to(&soldierReturnBranch, 2, 0, {looped(), cb(C_strikesHeroNotInStrike)})};
const CONTROL_TRANSITION t52[] = {
    to(&fightState01, 2, 0, {cb(C_soldierFightIsMultiStrikeTarget)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightTargetFar)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightCannotStepBack)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightTargetInReach)}),
};
// The same ways out as t52 without the multi-strike row, so fightState53 isn't left for
// fightState01.
const CONTROL_TRANSITION t53[] = {
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightTargetFar)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightCannotStepBack)}),
    to(&soldierReturnBranch, 0, 0, {looped(), cb(C_soldierFightTargetInReach)}),
};
const CONTROL_TRANSITION tStep[] = {
    to(&fightState34, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&soldierReturnBranch, 0, 0, {ended()}),
};
constexpr uint16_t kFace = C_soldierFightFaceFoe, kDrift = C_soldierFightFaceFoeDrift, kTrue = C_stateAiTrueG;
}  // namespace

// The exit callback sets behaviour bit 7, which closes the way back into this state until
// soldierFightNextComboMove clears it.
const CONTROL_STATE fightState01 =
    state("fightState01", 11000 | M, t01, N(t01), 0, kFace, C_soldierFightSetBehaviour7, 0x400200, 0x8);
const CONTROL_STATE fightState02 =
    state("fightState02", 11118 | M, tToStance, 1, C_soldierFightGruntEvents, 0, 0, 0x100);
const CONTROL_STATE fightState03 = state("fightState03", 11002 | M, t03, N(t03), C_stateAiOrdinalAnimSpeedB, kFace, 0, 0xa00);
const CONTROL_STATE fightState04 = state("fightState04", 11017 | M, t04, N(t04), C_stateAiOrdinalAnimSpeedB, kFace, 0, 0xa00);
const CONTROL_STATE fightState05 = state("fightState05", 0, t05, N(t05), 0, 0, 0, 0x2000);
const CONTROL_STATE fightState06 = state("fightState06", 11000 | M, t06, N(t06), 0, 0, 0, 0x2000);
const CONTROL_STATE fightState07 = state("fightState07", 11021 | M, t07, N(t07), 0, kFace, 0, 0x400200);
const CONTROL_STATE fightState08 = state("fightState08", 11023 | M, tSide, N(tSide), 0, kFace, 0, 0x400200);
const CONTROL_STATE fightState09 = state("fightState09", 11024 | M, tSide, N(tSide), 0, kFace, 0, 0x400200);
const CONTROL_STATE fightState10 = state("fightState10", 0, t10, N(t10), 0, kFace, 0, 0x2000);
const CONTROL_STATE fightState11 = state("fightState11", 11002 | M, tPath, N(tPath), C_stateAiPathToLastSighting,
                                         C_stateAiFollowPath, C_stateAiExitFreePathB, 0x12800);
const CONTROL_STATE fightState12 = state("fightState12", 11017 | M, tPath, N(tPath), C_stateAiPathToLastSighting,
                                         C_stateAiFollowPath, C_stateAiExitFreePathB, 0x12800);
const CONTROL_STATE fightState13 = state("fightState13", 0, t13, N(t13), 0, 0, 0, 0x2000);
const CONTROL_STATE fightState14 = state("fightState14", 0, t14, N(t14), 0, 0, 0, 0x2000);
const CONTROL_STATE fightState15 = state("fightState15", 11006 | M, t15, N(t15), 0, kFace, 0, 0x400200, 0x8);
const CONTROL_STATE fightState16 =
    state("fightState16", 11000 | M, t16, N(t16), C_soldierFightEnterHuntFoe, kFace, 0, 0x2000);
const CONTROL_STATE fightState17 = {"fightState17", CS_BRANCH, CS_BRANCH, 1, 1, t17, N(t17), 0, 0, 0, nullptr,
                                    uint64_t(0x20000100) | uint64_t(0x8) << 32};
// The hub of a combo: the attack states 37 to 43 end in tToStance, which leads here, and the row
// here asks for the next move.
const CONTROL_STATE soldierStance = {"soldierStance", CS_BRANCH, CS_BRANCH, 1, 1, tStance, N(tStance), 0, 0, 0,
                                     nullptr, uint64_t(0x20000100) | uint64_t(0x8) << 32};
// Where a large share of the other states end. It differs from the stance in that the choice
// between attacking, side-stepping and approaching is made afresh.
const CONTROL_STATE soldierReturnBranch = {"soldierReturnBranch", CS_BRANCH, CS_BRANCH, 1, 1, tReturn, N(tReturn),
                                           0, 0, 0, nullptr, 0x2000};
const CONTROL_STATE fightState20 = state("fightState20", 11201 | M, tToReturn, 1, kTrue, kDrift, 0, 0x800000);
const CONTROL_STATE fightState21 = state("fightState21", 11203 | M, tToReturn2, 1, 0, 0, 0, 0x401, 0, 1.4f, 1.0f);
const CONTROL_STATE fightState22 = state("fightState22", 11204 | M, tToReturn, 1, kTrue, kDrift, 0, 0x400);
const CONTROL_STATE fightState23 = state("fightState23", 11212 | M, tToReturn, 1, kTrue, kDrift, 0, 0x400);
const CONTROL_STATE fightState24 = state("fightState24", 11220 | M, tToReturn, 1, C_soldierFightNarrowRadius, kFace,
                                         C_soldierFightRestoreRadius, 0x400);
const CONTROL_STATE fightState25 = state("fightState25", 11202, tToReturn, 1, kTrue, kDrift, 0, 0x20);
const CONTROL_STATE fightState26 = state("fightState26", 11213 | M, tToReturn, 1, kTrue, kDrift, 0, 0x20);
const CONTROL_STATE fightState27 = state("fightState27", 11214 | M, tToReturn, 1, kTrue, kFace, 0, 0x20);
const CONTROL_STATE fightState28 = state("fightState28", 11218 | M, tToReturn, 1, kTrue, kFace, 0, 0x20);
const CONTROL_STATE fightState29 = state("fightState29", 11205, tToReturn, 1, kTrue, kDrift, 0, 0x8000000);
const CONTROL_STATE fightState30 = state("fightState30", 11215 | M, tToReturn, 1, kTrue, kDrift, 0, 0x8000000);
const CONTROL_STATE fightState31 = state("fightState31", 11216 | M, tToReturn, 1, kTrue, kDrift, 0, 0x8000000);
const CONTROL_STATE fightState32 = state("fightState32", 11219 | M, tToReturn, 1, C_soldierFightNarrowRadius, kDrift,
                                         C_soldierFightRestoreRadius, 0x8000000);
const CONTROL_STATE fightState33 = state("fightState33", 11206, tToReturn, 1, kTrue, kDrift, 0, 0x400, 0, 0.75f, 1.0f);
const CONTROL_STATE fightState34 = state("fightState34", 11119 | M, tToStance, 1, 0, 0, 0, 0x500);
const CONTROL_STATE fightState35 = state("fightState35", 11217 | M, tToReturn, 1, kTrue, kDrift, 0, 0x800400);
const CONTROL_STATE fightState36 = state("fightState36", 11207, tToReturn, 1, 0, 0, 0, 0x800000);
const CONTROL_STATE fightState37 = state("fightState37", 11110 | M, tToStance, 1, 0, 0, 0, 0x100);
const CONTROL_STATE fightState38 = state("fightState38", 11111 | M, tToStance, 1, 0, 0, 0, 0x100);
const CONTROL_STATE fightState39 = state("fightState39", 11114 | M, tToStance, 1, 0, 0, 0, 0x100, 0, 1.4f, 1.0f);
const CONTROL_STATE fightState40 = state("fightState40", 11113 | M, tToStance, 1, 0, 0, 0, 0x100);
const CONTROL_STATE fightState41 = state("fightState41", 11115 | M, tToStance, 1, 0, 0, 0, 0x100, 0, 1.5f, 1.5f);
const CONTROL_STATE fightState42 = state("fightState42", 11116 | M, tToStance, 1, 0, 0, 0, 0x100, 0, 1.5f, 1.5f);
const CONTROL_STATE fightState43 = state("fightState43", 11117 | M, tToStance, 1, 0, 0, 0, 0x100, 0, 1.5f, 1.5f);
namespace {
// Left by time and not by the end of the animation, unlike the other attacks here.
const CONTROL_TRANSITION t44[] = {to(&soldierStance, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 1228)})};
}
const CONTROL_STATE fightState44 = state("fightState44", 11134 | M, t44, 1, 0, kFace, 0, 0x100);
const CONTROL_STATE fightState45 = state("fightState45", 11135 | M, tToStance, 1, 0, kFace, 0, 0x100);
const CONTROL_STATE fightState46 = state("fightState46", 11009, tToReturn, 1, C_soldierFightEngage, 0, 0, 0x2000);
// Uses the same animation as fightState46 and passes to it on the animation's event, at which
// point the weapon is dropped.
const CONTROL_STATE fightState47 = state("fightState47", 11009, t47, 1, C_soldierFightEnterTargetFoe, 0, 0, 0x2000);
const CONTROL_STATE fightState48 = state("fightState48", 11010 | M, t48, 1, 0, 0, 0, 0x200);
const CONTROL_STATE fightState49 = state("fightState49", 11001 | M, t49, 1, 0, 0, 0, 0x200);
const CONTROL_STATE fightState50 = state("fightState50", 11112 | M, tToStance, 1, 0, 0, 0, 0x100);
const CONTROL_STATE fightState51 =
    state("fightState51", 11308, t51, 1, C_stateAiSeeingStars, C_stateAiOfferFinisher, 0, 0x8);
const CONTROL_STATE fightState52 = state("fightState52", 11021 | M, t52, N(t52), 0, kFace, 0, 0x800000, 0, 2.0f, 1.0f);
const CONTROL_STATE fightState53 = state("fightState53", 11013 | M, t53, N(t53), 0, kFace, 0, 0x800000, 0, 2.0f, 1.0f);
const CONTROL_STATE fightState54 = state("fightState54", 11209, tToReturn, 1, kTrue, kDrift, 0, 0x400);
// This state and the next use the same animations and callbacks as fightState65 and fightState66,
// but with this file's tStep, so they return through soldierReturnBranch with no melee test.
const CONTROL_STATE fightState55 =
    state("fightState55", 11210, tStep, N(tStep), C_soldierFightCheckStepForward, C_soldierFightDrift, 0, 0x400);
const CONTROL_STATE fightState56 =
    state("fightState56", 11211, tStep, N(tStep), C_soldierFightCheckStepBack, C_soldierFightDrift, 0, 0x400);

const CONTROL_STATE* const gSoldierFightStates[] = {
    &fightState01, &fightState02, &fightState03, &fightState04, &fightState05, &fightState06, &fightState07,
    &fightState08, &fightState09, &fightState10, &fightState11, &fightState12, &fightState13, &fightState14,
    &fightState15, &fightState16, &fightState17, &soldierStance, &soldierReturnBranch, &fightState20,
    &fightState21, &fightState22, &fightState23, &fightState24, &fightState25, &fightState26, &fightState27,
    &fightState28, &fightState29, &fightState30, &fightState31, &fightState32, &fightState33, &fightState34,
    &fightState35, &fightState36, &fightState37, &fightState38, &fightState39, &fightState40, &fightState41,
    &fightState42, &fightState43, &fightState44, &fightState45, &fightState46, &fightState47, &fightState48,
    &fightState49, &fightState50, &fightState51, &fightState52, &fightState53, &fightState54, &fightState55,
    &fightState56,
};
// Taken from the array, so adding a state to the list is enough.
const int32_t gSoldierFightStateCount = N(gSoldierFightStates);

// The AI block's first style: the group its ordinal gave it.
void soldierChooseFirstCombo(LEVEL_OBJECT* c) {
  // Wipes the whole record first, so nothing from an earlier life is left in it, and then picks by
  // the AI block's fightStyle. The 0 leaves the character's current state alone.
  if (SOLDIER_FIGHT* f = soldierFightData(c)) *f = SOLDIER_FIGHT{};
  soldierFightPickStyle(c, 0);
}
