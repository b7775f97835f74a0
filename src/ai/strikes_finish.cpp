// The fight's finishing moves: a chain of up to four hero moves on the action and kick buttons,
// each raising the level of the move it ends in, which takes one to three of the soldiers about
// the hero (the strike targets the soldiers' scan keeps) or one finishable character, and pays
// points. Also the leap onto a strike target.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harek_tablewords.h"
#include "ai/soldierFight.h"
#include "ai/statehooks.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "render/textids.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
// An animation number of all ones marks an empty victim entry, which strikeMultiFinisherEnter
// skips.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr STRIKE_MOVE_VICTIM kNoVictim = {kNone, 0, 0};
// The middle value is an index into STRIKE_TARGETS_SAVED::targets: 0 is the front target here, 1
// the negative side in neg, 3 the positive side in posSide. Slot 2 is not used, because
// liveTargets leaves it null. A nonzero twitch sets behaviour flag 9 on the victim, which picks
// the state he goes to if he lives.
constexpr STRIKE_MOVE_VICTIM front(uint32_t anim, int16_t twitch = 0) { return {anim, 0, twitch}; }
constexpr STRIKE_MOVE_VICTIM neg(uint32_t anim) { return {anim, 1, 0}; }
constexpr STRIKE_MOVE_VICTIM posSide(uint32_t anim) { return {anim, 3, 0}; }
// The title and line of -1 keep strikeFinisherExit from showing a reward banner for a one-victim
// move.
constexpr STRIKE_MOVE single(uint32_t hero, const char* sound, uint32_t victim, float delay) {
  return {hero, sound, {front(victim), kNoVictim, kNoVictim}, delay, -1, -1, 0};
}
constexpr STRIKE_MOVE multi(uint32_t hero, const char* sound, STRIKE_MOVE_VICTIM a, STRIKE_MOVE_VICTIM b,
                            STRIKE_MOVE_VICTIM c, float delay, int16_t title, int16_t line, uint32_t points) {
  return {hero, sound, {a, b, c}, delay, title, line, points};
}
constexpr int16_t kLine3 = TEXT_ATTACK_BONUS_1, kLine4 = TEXT_ATTACK_BONUS_2, kLine5 = TEXT_ATTACK_BONUS_3,
                  kLine6 = TEXT_ATTACK_BONUS_4;

// The place in the table carries meaning. Records 0 to 2 are the one-victim moves
// strikeCondChooseFinisher draws from; 3 is for the positive side and front, 4 for the negative
// side and front, 5 for both sides, 6 for all three. The slots in a record must match that
// pairing, or the victim is looked up in a slot that holds nobody and is left out.
const STRIKE_MOVE kMoves0[STRIKE_MOVE_RECORDS] = {
    single(5370, "finisher0a", 9711, 3.25f),
    single(5371, "finisher0b", 9709, 1.8f),
    single(5372, "finisher0c", 9710, 2.5f),
    multi(5385, "finisher0d", front(9792), posSide(9793), kNoVictim, 6.5f, 394, kLine3, 20000),
    multi(5391, "finisher0e", front(9807, 1), neg(9808), kNoVictim, 4.5f, 393, kLine4, 20000),
    multi(5392, "finisher0f", posSide(9809), neg(9810), kNoVictim, 3.25f, 395, kLine5, 20000),
    multi(5386, "finisher0g", front(9795), neg(9796), posSide(9794), 5.5f, 396, kLine6, 50000),
};
const STRIKE_MOVE kMoves1[STRIKE_MOVE_RECORDS] = {
    single(5475, "finisher1a", 9708, 3.25f),
    single(5476, "finisher1b", 9706, 1.8f),
    single(5477, "finisher1c", 9707, 2.5f),
    multi(5390, "finisher1d", front(9805), posSide(9806), kNoVictim, 3.0f, 398, kLine3, 20000),
    multi(5384, "finisher1e", front(9790), neg(9791), kNoVictim, 4.5f, 397, kLine4, 20000),
    multi(5389, "finisher1f", neg(9804), posSide(9803), kNoVictim, 3.25f, 399, kLine5, 20000),
    multi(5388, "finisher1g", front(9801), neg(9802), posSide(9800), 5.5f, 400, kLine6, 50000),
};
// The order of victims within a record may differ from table to table. Record 3 here lists the
// positive side first, so that soldier gets strikeVictimMulti1 and model byte 19, while in the
// other tables the front one does.
const STRIKE_MOVE kMoves2[STRIKE_MOVE_RECORDS] = {
    single(5397, "finisher2a", 9817, 3.25f),
    single(5395, "finisher2b", 9815, 1.8f),
    single(5396, "finisher2c", 9816, 2.5f),
    multi(5380, "finisher2d", posSide(9761), front(9760), kNoVictim, 6.5f, 402, kLine3, 20000),
    multi(5381, "finisher2e", front(9765), neg(9766), kNoVictim, 4.5f, 401, kLine4, 20000),
    multi(5382, "finisher2f", neg(9771), posSide(9770), kNoVictim, 3.25f, 403, kLine5, 20000),
    multi(5387, "finisher2g", front(9798), neg(9799), posSide(9797), 5.5f, 404, kLine6, 50000),
};
const STRIKE_MOVE kMoves3[STRIKE_MOVE_RECORDS] = {
    single(5400, "finisher3a", 9820, 3.25f),
    single(5398, "finisher3b", 9818, 1.8f),
    single(5399, "finisher3c", 9819, 2.5f),
    multi(5393, "finisher3d", front(9811), posSide(9812), kNoVictim, 3.0f, 406, kLine3, 20000),
    multi(5394, "finisher3e", front(9813), neg(9814), kNoVictim, 4.5f, 405, kLine4, 20000),
    multi(5402, "finisher3f", posSide(9821), neg(9822), kNoVictim, 3.25f, 407, kLine5, 20000),
    multi(5383, "finisher3g", front(9776), neg(9777), posSide(9775), 5.5f, 408, kLine6, 50000),
};

AI_DATA* ai(LEVEL_OBJECT* o) { return o->ai; }
// A missing object, AI block or current state reads as a clear bit, so callers can pass a target
// they have not checked.
bool stateFlag(const LEVEL_OBJECT* o, int bit) {
  return o && o->ai && o->ai->currentState && (o->ai->currentState->stateFlags >> bit) & 1;
}
bool rageRunning() {
  const LEVEL_OBJECT* h = gPlayerLevelObject;
  return h && h->ai && h->ai->rageActive;
}
// A null name, or one that sndscript_find does not know, plays nothing.
void playScript(LEVEL_OBJECT* o, const char* name) {
  if (!name) return;
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(name)) sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__);
}
// The bone of the hero's model that a victim hangs from: byte 19, 20 or 21 of the model (one past
// its bones holds him on the root).
uint32_t heroMount(const LEVEL_OBJECT* hero, int byte = 19) {
  const MODEL* m = hero && hero->sceneObject ? hero->sceneObject->model : nullptr;
  // The size test keeps the read inside the model's data; a model too short for the byte gives the
  // root.
  uint32_t mount = m && m->body && m->size > uint32_t(byte) ? m->body[byte] : 0;
  if (!m || mount >= m->boneCount()) mount = 0;
  return mount;
}
// Reads the placement of the current matrix buffer, whose elements 12 to 14 are the translation.
// The object must have a scene object.
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
// Height is left out: offsets of 3 along x and 4 along z give 5 whatever the difference in y.
float flatDistance(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  const xmathVector p = pos(a), q = pos(b);
  return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z));
}
// The live strike-target words in the layout of the saved record.
void liveTargets(LEVEL_OBJECT* out[4]) {
  out[0] = gStrikeTargetFrontObject;
  out[1] = gStrikeTargetNegSideObject;
  out[2] = nullptr;
  out[3] = gStrikeTargetPosSideObject;
}
// The three presence words are rebuilt from the pointers so the two cannot disagree, while the
// count is taken as it was saved.
void restoreTargets(const STRIKE_TARGETS_SAVED& s) {
  gStrikeTargetFrontObject = s.targets[0];
  gStrikeTargetNegSideObject = s.targets[1];
  gStrikeTargetPosSideObject = s.targets[3];
  gStrikeTargetFront = s.targets[0] ? 1u : 0u;
  gStrikeTargetNegSide = s.targets[1] ? 1u : 0u;
  gStrikeTargetPosSide = s.targets[3] ? 1u : 0u;
  gStrikeTargetCount = s.count;
}
// A missing object is not dead, so a test on an empty target slot fails.
bool dead(const LEVEL_OBJECT* o) { return o && !(o->health > 0); }
char gBannerLine[96];
// The frame on which the shake timer last counted down; all ones means it has not counted yet.
uint32_t gShakeFrame = ~0u;
}  // namespace

// Indexed first by the chain steps, 0 to 3, then by the record within the table.
const STRIKE_MOVE* const gStrikeMoves[4] = {kMoves0, kMoves1, kMoves2, kMoves3};
// Set by the two choosers and read by the enter, exit and victim callbacks. It is null after
// strikeChooseMultiFinisher finds no fitting move, so readers test it.
const STRIKE_MOVE* gCurrentStrike = nullptr;
// The targets as they stood when the chain began. The multi-victim move takes its victims and its
// statistics from here, not from the live words.
STRIKE_TARGETS_SAVED gStrikeTargetsSaved = {};
// Presses that carried the chain on, 0 to 3. It picks the move table and, in strikeDamageVictim,
// multiplies the damage.
int32_t gFinishSteps = 0;
int32_t gAutoFinish = 0;
float gStrikeShakeTimer = 0;
// Multiplied by the steps plus one, so a multi-victim move takes 250, 500, 750 or 1000 from each
// victim.
float gStrikeDamagePerStep = 250.0f;
int32_t gStatDoubleFinishers = 0, gStatTripleFinishers = 0, gStatDoublePoints = 0, gStatTriplePoints = 0,
        gLastFinisherPoints = 0;

void strikesResetFinishers() {
  gCurrentStrike = nullptr;
  gStrikeTargetsSaved = {};
  gFinishSteps = gAutoFinish = 0;
  gStrikeShakeTimer = 0;
  gStatDoubleFinishers = gStatTripleFinishers = gStatDoublePoints = gStatTriplePoints = gLastFinisherPoints = 0;
  gShakeFrame = ~0u;
}

// ---- starting the chain ----
int32_t harekCondFinisherAvailable(LEVEL_OBJECT* h, const CONTROL_TRANSITION* t) {
  if (!h || !h->ai) return 0;
  // Noted before the target is looked at, so it is refreshed even when the answer is no. Later it
  // decides whether the victim's death is counted and whether two side victims are enough for a
  // dog tag.
  h->ai->strikeKind = stateFlag(h, 21) ? 1 : 0;
  LEVEL_OBJECT* target = soldierFightGetStrikeTarget(0);
  if (!target || !target->ai || gStrikeTargetCount <= 0) return 0;
  const CONTROL_STATE_DEF* d = target->ai->stateDef;
  // The target's own definition decides which move the hero may use on him; any state it returns
  // means yes. The query can have effects of its own: harekMultiFinisherQuery, for one, picks the
  // move and sets a character flag.
  const CS_CALLBACK* q = d ? controlStateCallback(d->heroQuery, CS_CB_DEF_HERO_QUERY) : nullptr;
  return q && q->heroQuery && q->heroQuery(h, t) ? 1 : 0;
}
int32_t strikeClearAutoFinish(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  gAutoFinish = 0;
  return 1;
}
// Written as a condition that passes every time, so tLeapBranch can raise the flag as part of
// taking its transition into the chain.
int32_t strikeSetAutoFinish(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  gAutoFinish = 1;
  return 1;
}
int32_t strikeCondAutoFinish(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gAutoFinish ? 1 : 0; }

int32_t harekCondAutoFinishTarget(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) {
  if (!h || !h->ai || rageRunning()) return 0;
  AI_DATA* a = ai(h);
  // Candidates in order of preference: the present target, the one last turned towards, then a
  // character straight ahead between 0.2 and 2.5 away.
  LEVEL_OBJECT* c = a->target ? a->target : a->headingSource;
  if (!c) c = UniState_FindTargetInDirection(h, 0, -1, -1, 0.2f, 2.5f);
  if (!c || !c->ai || !c->sceneObject || !stateFlag(c, 3)) return 0;
  // Not on one far below him.
  if (pos(h).y - pos(c).y >= 4.0f) return 0;
  if (!harekIsInReach(h, c, 0, -1, -1, 0.2f, 2.5f)) return 0;
  // Remembering the choice makes it the heading source that the bridge of the transition turns to,
  // and a candidate for the next test.
  a->headingSource = c;
  a->headingSourceTime = 5.0f;
  return 1;
}

// Each link of the chain asks for one more level: with gStrikeLevel at 2 the chain reaches
// harekFinishChain3 and stops there, which leaves two steps and so the moves of kMoves2.
int32_t harekCondStrikeLevel1(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gStrikeLevel > 0; }
int32_t harekCondStrikeLevel2(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gStrikeLevel > 1; }
int32_t harekCondStrikeLevel3(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gStrikeLevel > 2; }
int32_t harekCondFinishTargetDown(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return gStrikeTargetFrontObject && (gStrikeTargetFrontObject->stateFlags & (1u << 19)) ? 1 : 0;
}
int32_t harekCondStrikeTargetIsType19(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  return gStrikeTargetFrontObject && gStrikeTargetFrontObject->typeId == 19 ? 1 : 0;
}

// ---- the chain ----
int32_t harekFinishChainStartEnter(LEVEL_OBJECT* h, const CONTROL_STATE*) {
  // Cleared ahead of the early return below, so every chain starts from level zero whatever its
  // target.
  gFinishSteps = 0;
  const LEVEL_OBJECT* f = gStrikeTargetFrontObject;
  // For a front target of these two types the snapshot, the glow and the sound are all passed
  // over.
  if (f && (f->typeId == 8 || f->typeId == 18)) return 1;
  liveTargets(gStrikeTargetsSaved.targets);
  gStrikeTargetsSaved.count = gStrikeTargetCount;
  gStrikeTargetsSaved.autoFinish = gAutoFinish;
  ai(h)->steerMode = 2;
  // The charge glows on both claws.
  for (uint32_t bone : {0x800000u, 0x1000000u}) {
    // Starts from the hero's own position, which stays in use when the model lacks the claw bone
    // or has no bone matrices.
    xmathVector p = pos(h);
    const SCENE_OBJECT* so = h->sceneObject;
    if (so->model && modelFindBoneIndex(so->model, bone) >= 0 && so->boneMatrices[0])
      objectGetBonePosition(so, &p, bone, 0, 0);
    create_particle_system("ravvikcharge", &p, ai(h)->heading);
  }
  playScript(h, "ravvikcharge");
  return 1;
}
int32_t harekFinishChainStepEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // Stops at 3 because there are four move tables. The second, third and fourth chain states leave
  // it at 1, 2 and 3.
  if (gFinishSteps < 3) ++gFinishSteps;
  return 1;
}

int32_t harekFinishChainEndEnter(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  gStrikeTargetsSaved.steps = gFinishSteps;
  // Puts the snapshot back into the live words before the query runs. strikeChooseMultiFinisher
  // chooses from the live words while strikeMultiFinisherEnter takes victims from the snapshot, so
  // the two must agree or the move would not fit its victims.
  restoreTargets(gStrikeTargetsSaved);
  LEVEL_OBJECT* target = soldierFightGetStrikeTarget(0);
  const CONTROL_STATE_DEF* d = target && target->ai ? target->ai->stateDef : nullptr;
  const CS_CALLBACK* q = d ? controlStateCallback(d->heroQuery, CS_CB_DEF_HERO_QUERY) : nullptr;
  const CONTROL_STATE* next = q && q->heroQuery ? q->heroQuery(h, nullptr) : nullptr;
  // Without a state from the query the hero is not moved here, and tChainEnd takes him to
  // harekGrabBranch.
  if (next) {
    harekExtendClaws(h, s);
    controlStateSet(h, next, 0);
  }
  return 1;
}

int32_t strikeCondChooseFinisher(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) {
  // The remainder runs from 0 to 32766, so r lies from 0 to just under 1. A draw of 16384 gives
  // about 0.5 and record 0; after two steps that is kMoves2[0], hero animation 5397 with victim
  // animation 9817.
  const float r = float(ranrot_int(0, 0x7FFF) % 32767) * 3.051851e-05f;
  const int32_t record = r <= 0.33f ? 1 : r <= 0.66f ? 0 : 2;
  const int32_t steps = gFinishSteps < 0 ? 0 : gFinishSteps > 3 ? 3 : gFinishSteps;
  gCurrentStrike = &gStrikeMoves[steps][record];
  // The finisher states are shared, writable records, so the animations have to be in place before
  // hero and victim enter them. One such move can run at a time.
  harekFinisher.backgroundAnimId = gCurrentStrike->heroAnim;
  strikeVictimFinisherReaction.backgroundAnimId = gCurrentStrike->victims[0].anim;
  // Lock onto the one finished.
  AI_DATA* a = ai(h);
  a->steerMode = 2;
  // Kept apart from the target, so that strikeFinisherEnter and strikeFinisherExit act on the same
  // character even if the target changes meanwhile.
  a->strikeVictim = a->target;
  // Stays set until strikeFinisherExit clears it.
  h->typeFlags |= 1u << 4;
  harekExtendClaws(h, nullptr);
  a->steerMode = 3;
  return 1;
}

const STRIKE_MOVE* strikeChooseMultiFinisher() {
  // Cleared first, so that a failed choice does not leave the previous move in force.
  gCurrentStrike = nullptr;
  if (!gSafeStrikesAlways) return nullptr;
  int32_t record = -1;
  const bool p = gStrikeTargetPosSideObject, n = gStrikeTargetNegSideObject, f = gStrikeTargetFrontObject;
  // A pair is named by which two pointers are set. If the count says two but the pointers do not
  // form a pair, no record is chosen. Positive side and front after one step give kMoves1[3], hero
  // animation 5390.
  if (gStrikeTargetCount == 2) {
    if (p && n) record = 5;
    else if (p && f) record = 3;
    else if (n && f) record = 4;
  } else if (gStrikeTargetCount == 3) {
    record = 6;
  }
  if (record < 0) return nullptr;
  const int32_t steps = gFinishSteps < 0 ? 0 : gFinishSteps > 3 ? 3 : gFinishSteps;
  gCurrentStrike = &gStrikeMoves[steps][record];
  harekMultiFinisher.backgroundAnimId = gCurrentStrike->heroAnim;
  return gCurrentStrike;
}

const CONTROL_STATE* harekMultiFinisherQuery(LEVEL_OBJECT* h, const CONTROL_TRANSITION*) {
  // The flag is set whether or not a move is found.
  if (h && h->ai) h->ai->charFlags |= HF_FINISHER;
  return strikeChooseMultiFinisher() ? &harekMultiFinisher : nullptr;
}

// ---- the single finisher ----
int32_t strikeFinisherEnter(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = ai(h);
  LEVEL_OBJECT* v = a->strikeVictim ? a->strikeVictim : a->target;
  // A result of 0 makes the negated enter-result condition in tFinisher true, which sends the hero
  // to harekIdle instead of leaving him in a finisher without a victim.
  if (!v || !v->ai || !gCurrentStrike) return 0;
  a->steerMode = 2;
  harekExtendClaws(h, s);
  suppGrabCharacter(h, v, &strikeVictimFinisherReaction, heroMount(h), 0);
  h->flags |= 0x8002000u;
  playScript(h, gCurrentStrike->soundScript);
  Mission_FireObjectTrigger(h, 0x3A);
  return 1;
}

int32_t strikeFinisherExit(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = ai(h);
  harekUnlockClaws(h, s);
  // The lock on the one finished is let go.
  a->steerMode = 0;
  if (LEVEL_OBJECT* v = a->strikeVictim) {
    // The grab is released from both ends before the link and the victim pointer are cleared,
    // since the pointer is needed for both calls.
    suppReleaseGrabbed(h, v);
    suppReleaseGrabbed(v, h);
  }
  h->grabLink = nullptr;
  h->typeFlags &= ~(1u << 4);
  a->strikeVictim = nullptr;
  // Clears the two bits the enter callbacks set, 13 and 27, and bit 10 with them.
  h->flags &= ~0x8002400u;
  const STRIKE_MOVE* m = gCurrentStrike;
  // Passes for the multi-victim records alone, as the one-victim records carry -1.
  if (m && m->titleText >= 0) {
    // The points are the move's per level times its level, written the language's way.
    char number[24];
    const int32_t points = textFormatPoints(number);
    const char* const* t = gTextTable;
    const char* title = t ? t[m->titleText] : "";
    const char* line = t ? t[m->lineText] : "";
    std::snprintf(gBannerLine, sizeof gBannerLine, "%s - %s", line ? line : "", number);
    textShowSkillReward(title ? title : "", gBannerLine, 2.0f, points, -1, -1);
    // strikeMultiFinisherExit adds this to its totals right after calling here.
    gLastFinisherPoints = points;
  }
  a->steerMode = 0;
  return 1;
}

// ---- the multi-victim finisher ----
bool strikeDamageVictim(LEVEL_OBJECT* v) {
  if (!v) return false;
  // After one step the loss is 2 * 250 = 500: a soldier with 600 keeps 100 and lives, one with 400
  // ends at exactly 0.
  v->health -= float(gFinishSteps + 1) * gStrikeDamagePerStep;
  if (v->health > 0) return false;
  v->health = 0;
  return true;
}

int32_t strikeMultiFinisherEnter(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = ai(h);
  a->steerMode = 2;
  harekExtendClaws(h, s);
  a->steerMode = 3;
  const STRIKE_MOVE* m = gCurrentStrike;
  if (!m) return 1;
  // Victim i gets state i and the mount from model byte 19 + i, so up to three can hang from
  // different bones and play different animations at once.
  CONTROL_STATE* const states[3] = {&strikeVictimMulti1, &strikeVictimMulti2, &strikeVictimMulti3};
  for (int i = 0; i < 3; ++i) {
    const STRIKE_MOVE_VICTIM& w = m->victims[i];
    if (w.anim == kNone || w.slot < 0 || w.slot > 3) continue;
    LEVEL_OBJECT* v = gStrikeTargetsSaved.targets[w.slot];
    if (!v || !v->ai) continue;
    // The damage must come before the grab: strikeVictimMultiEnter looks at the health to tell the
    // dead from those who will be let go.
    strikeDamageVictim(v);
    states[i]->backgroundAnimId = w.anim;
    suppGrabCharacter(h, v, states[i], heroMount(h, 19 + i), 0);
    if (w.twitch) v->behaviourFlags |= 1u << 9;
    else v->behaviourFlags &= ~(1u << 9);
  }
  h->flags = (h->flags & ~0x400u) | 0x8002000u;
  playScript(h, m->soundScript);
  return 1;
}

int32_t strikeMultiFinisherExit(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  // Runs first because it works out gLastFinisherPoints, which the totals below add up.
  strikeFinisherExit(h, s);
  const STRIKE_TARGETS_SAVED& t = gStrikeTargetsSaved;
  if (t.count == 2) {
    ++gStatDoubleFinishers;
    gStatDoublePoints += gLastFinisherPoints;
  } else if (t.count == 3) {
    ++gStatTripleFinishers;
    gStatTriplePoints += gLastFinisherPoints;
  }
  // With both sides down, the front one's tag (the positive side's without a front target).
  if ((h->ai->strikeKind || t.count > 2) && dead(t.targets[3]) && dead(t.targets[1])) {
    if (t.targets[0]) {
      if (dead(t.targets[0])) Mission_DropDogTag(t.targets[0]);
    } else {
      Mission_DropDogTag(t.targets[3]);
    }
  }
  return 1;
}

// ---- the victims ----
int32_t strikeVictimFinisherEnter(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  // The one-victim finisher kills outright, whatever health was left.
  v->health = 0;
  LEVEL_OBJECT* h = gPlayerLevelObject;
  if (h && h->ai && h->ai->strikeKind) strikeCountKill(v);
  // With several dead victims each entry loads the same delay.
  if (gCurrentStrike) gStrikeShakeTimer = gCurrentStrike->shakeDelay;
  Mission_FireObjectTrigger(v, 0x39);
  v->flags |= 0x8002000u;
  return 1;
}

int32_t strikeVictimMultiEnter(LEVEL_OBJECT* v, const CONTROL_STATE* s) {
  // A survivor answers 0 and is not counted as a kill. That result is what the first two
  // transitions of tMultiVictim look for when the animation ends.
  if (v->health > 0) return 0;
  v->flags &= ~(1u << 24);
  headLookRelease(v);
  strikeVictimFinisherEnter(v, s);
  return 1;
}

int32_t strikeVictimMultiUpdate(LEVEL_OBJECT* v, const CONTROL_STATE* s) {
  // The shake's timer is the move's, so it counts down once a frame however many victims it has.
  if (!(v->health > 0) && gStrikeShakeTimer > 0 && gShakeFrame != gFrameCount) {
    gShakeFrame = gFrameCount;
    gStrikeShakeTimer -= gFrameTime;
    if (gStrikeShakeTimer <= 0) {
      // Held at zero so that the thud and the camera shake come once per move.
      gStrikeShakeTimer = 0;
      if (gCurrentCamera) cameraShake(gCurrentCamera, nullptr, 2.0f, 9);
      playScript(v, "finisherthud");
    }
  }
  return stateAiFollowGrabber(v, s);
}

// The dead lose the two flag bits their entry set; a survivor instead gets his default state to
// return to.
int32_t strikeVictimMultiExit(LEVEL_OBJECT* v, const CONTROL_STATE*) {
  if (!(v->health > 0)) v->flags &= ~((1u << 13) | (1u << 27));
  else stateAiSetDefaultReturn(v, nullptr);
  return 1;
}

int32_t strikeCondVictimFlag9(LEVEL_OBJECT* v, const CONTROL_TRANSITION*) {
  return v && (v->behaviourFlags & (1u << 9)) ? 1 : 0;
}
// One who lived through the move is let go, and fights on unless he only has a melee weapon.
int32_t strikeVictimRelease(LEVEL_OBJECT* v, const CONTROL_TRANSITION*) {
  if (!stateAiIsMelee(v, nullptr)) soldierFightEngage(v, nullptr);
  stateAiReleaseGrabbed(v, nullptr);
  return 1;
}

// ---- the leap onto a strike target ----
namespace {
// The root motion is scaled so that the animation's travel along z covers the distance; an
// animation without such travel keeps its own scale.
float leapScale(LEVEL_OBJECT* h, uint32_t anim, float distance) {
  xmathVector travel{0, 0, 0};
  if (h->sceneObject) objectGetAnimationTotalMotion(h->sceneObject, anim, &travel);
  const float z = std::fabs(travel.z);
  // A distance of 6 over an animation that travels 4 gives 1.5. The threshold keeps a motionless
  // animation from dividing by almost zero.
  return z > 1e-6f ? distance / z : 1.0f;
}
}  // namespace

int32_t harekLeapStartEnter(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = ai(h);
  a->steerMode = 2;
  harekExtendClaws(h, s);
  LEVEL_OBJECT* t = gStrikeTargetFrontObject;
  if (t && t->sceneObject && h->sceneObject) {
    const float d = flatDistance(h, t);
    plat_debug_printf("Jump distance = %.2f\n", d);
    a->rootScaleH = leapScale(h, s ? s->backgroundAnimId & 0xFFFF : 0, d);
    plat_debug_printf("Anim scale = %.2f\n", a->rootScaleH);
    const xmathVector p = pos(h);
    // The take-off point is kept in three blend fields until the landing: x, y and z in that
    // order. harekLeapLandEnter reads x and z back, so they must not be overwritten during the
    // flight.
    a->uniBlend = p.x;
    a->uniBlendSpeed = p.y;
    a->uniPhase = p.z;
  }
  return 1;
}

int32_t harekLeapLandEnter(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  AI_DATA* a = ai(h);
  LEVEL_OBJECT* t = gStrikeTargetFrontObject;
  if (!t || !t->sceneObject || !h->sceneObject) return 1;
  // What is left of the way from where the leap began.
  const xmathVector p = pos(t);
  const float dx = p.x - a->uniBlend, dz = p.z - a->uniPhase;
  const xmathVector q = pos(h);
  const float done = std::sqrt((q.x - a->uniBlend) * (q.x - a->uniBlend) + (q.z - a->uniPhase) * (q.z - a->uniPhase));
  // The target's present position is used, so his movement during the leap is allowed for. If he
  // is 6 from the take-off point and the hero has covered 4, the landing covers 2; a hero who has
  // gone past gets 0 and lands in place.
  const float left = std::fmax(0.0f, std::sqrt(dx * dx + dz * dz) - done);
  a->rootScaleH = leapScale(h, s ? s->backgroundAnimId & 0xFFFF : 0, left);
  return 1;
}
int32_t harekResetRootScale(LEVEL_OBJECT* h, const CONTROL_STATE*) {
  ai(h)->rootScaleH = 1.0f;
  return 1;
}
// The claws put out by harekLeapStartEnter stay out through the flight and are let go here.
int32_t harekLeapLandExit(LEVEL_OBJECT* h, const CONTROL_STATE* s) {
  harekUnlockClaws(h, s);
  return harekResetRootScale(h, s);
}

// ---- the states ----
namespace {
using namespace harek_tables;
constexpr uint32_t M = CS_ANIM_MIRRORABLE;
#define H(fn) HAREK_CB_##fn
// Counts the elements of a true array; given a pointer it would yield a wrong number.
#define N(x) int32_t(sizeof(x) / sizeof((x)[0]))
// Negated, it holds when the state's enter callback returned 0.
constexpr uint32_t enterResult(bool negate = false) { return csCond(CSCOND_ENTER_RESULT, 0, negate); }
constexpr CONTROL_TRANSITION via(const CONTROL_STATE* s, uint16_t bridge, uint32_t flags, uint32_t c0, uint32_t c1,
                                 uint32_t c2 = 0) {
  return {s, CS_TARGET_STATE, bridge, flags, {c0, c1, c2, 0, 0, 0, 0}};
}
// The shared tail of every chain table. The automatic one-victim finisher stands ahead of the
// plain ending, as both can hold when the animation ends. A front target who is down moves the
// hero on without waiting for the end.
#define CHAIN_ENDS                                                                                        \
  to(&harekFinisher, 0, ended(), cb(C_strikeCondAutoFinish), cb(C_strikeCondChooseFinisher)),             \
      to(&harekFinishChainEnd, CST_OR, cb(C_harekCondFinishTargetDown), ended())
// Kick, action, kick: the button alternates from link to link, and each press must come before one
// of the endings applies.
const CONTROL_TRANSITION tChain1[] = {to(&harekFinishChain2, 0, pressed(BTN_KICK), cb(C_harekCondStrikeLevel1)),
                                      CHAIN_ENDS};
const CONTROL_TRANSITION tChain2[] = {to(&harekFinishChain3, 0, pressed(BTN_ACTION), cb(C_harekCondStrikeLevel2)),
                                      CHAIN_ENDS};
const CONTROL_TRANSITION tChain3[] = {to(&harekFinishChain4, 0, pressed(BTN_KICK), cb(C_harekCondStrikeLevel3)),
                                      CHAIN_ENDS};
const CONTROL_TRANSITION tChain4[] = {CHAIN_ENDS};
#undef CHAIN_ENDS
const CONTROL_TRANSITION tChainEnd[] = {to(&harekGrabBranch, 0, always())};
const CONTROL_TRANSITION tFinisher[] = {to(&harekIdle, CST_OR, enterResult(true), ended())};
const CONTROL_TRANSITION tToWait[] = {to(&strikeVictimWait, 0, ended())};
const CONTROL_TRANSITION tMultiFinisher[] = {to(&harekIdle, 0, ended())};
// Survivors come first, split by flag 9, and are let go by strikeVictimRelease as the last
// condition of the row. The final row has no test on health, so it must stay last to catch just
// the dead.
const CONTROL_TRANSITION tMultiVictim[] = {
    to(&uniTwitch, 0x1, ended(), enterResult(true), cb(C_strikeCondVictimFlag9), cb(C_strikeVictimRelease)),
    to(&uniTwitchB, 0x1, ended(), enterResult(true), cb(C_strikeVictimRelease)),
    to(&strikeVictimWait, 0, ended()),
};
// Both rows answer the action button, so the narrower one, for a front target of type 19, stands
// first.
const CONTROL_TRANSITION tLeapBranch[] = {
    via(&harekLeapStart, H(harekBridgeTargetHeadingSource), 0x12, pressed(BTN_ACTION),
        cb(C_harekCondStrikeTargetIsType19)),
    via(&harekFinishChain1, H(harekBridgeTargetHeadingSource), 0x30, pressed(BTN_ACTION),
        cb(H(harekCondAutoFinishTarget)), cb(H(strikeSetAutoFinish))),
};
const CONTROL_TRANSITION tLeapStart[] = {to(&harekLeapFlight, 0, ended())};
const CONTROL_TRANSITION tLeapFlight[] = {to(&harekLeapLand, 0, ended())};
const CONTROL_TRANSITION tLeapLand[] = {via(&harekIdle, H(harekBridgeFlipMirror), 0, ended(), 0)};
constexpr uint64_t kChainFlags = 0x1u | hi(0x2084000);
constexpr CONTROL_STATE state(const char* name, uint32_t bg, float bs, const CONTROL_TRANSITION* t, int32_t n,
                              uint16_t en, uint16_t up, uint16_t ex, uint64_t flags) {
  return {name, bg, 0, bs, 1, t, n, en, up, ex, nullptr, flags};
}
}  // namespace

// The first argument is const, or empty for the states whose background animation is written when
// a move is chosen.
#define S(q, name, bg, bs, t, en, up, ex, flags) q CONTROL_STATE name = state(#name, bg, bs, t, N(t), en, up, ex, flags);
// The four links play the same animation and differ in their transitions and in the enter
// callback: the first resets the step count, the others raise it.
S(const, harekFinishChain1, 10080 | M, 1.75f, tChain1, C_harekFinishChainStartEnter, 0, 0, kChainFlags)
S(const, harekFinishChain2, 10080 | M, 1.75f, tChain2, C_harekFinishChainStepEnter, 0, 0, kChainFlags)
S(const, harekFinishChain3, 10080 | M, 1.75f, tChain3, C_harekFinishChainStepEnter, 0, 0, kChainFlags)
S(const, harekFinishChain4, 10080 | M, 1.75f, tChain4, C_harekFinishChainStepEnter, 0, 0, kChainFlags)
S(const, harekFinishChainEnd, 0, 1, tChainEnd, C_harekFinishChainEndEnter, 0, 0, 0x20000000u)
S(, harekFinisher, 0, 1, tFinisher, C_strikeFinisherEnter, 0, C_strikeFinisherExit, 0x80000001u | hi(0x4000))
S(, strikeVictimFinisherReaction, 0, 1, tToWait, C_strikeVictimFinisherEnter, C_strikeVictimMultiUpdate,
  C_strikeVictimMultiExit, 0x4003u | hi(0x4000))
S(, harekMultiFinisher, 0, 1, tMultiFinisher, C_strikeMultiFinisherEnter, 0, C_strikeMultiFinisherExit,
  0x80000001u | hi(0x4000))
S(, strikeVictimMulti1, 0, 1, tMultiVictim, C_strikeVictimMultiEnter, C_strikeVictimMultiUpdate,
  C_strikeVictimMultiExit, 0x4003u | hi(0x4000))
S(, strikeVictimMulti2, 0, 1, tMultiVictim, C_strikeVictimMultiEnter, C_strikeVictimMultiUpdate,
  C_strikeVictimMultiExit, 0x4003u | hi(0x4000))
S(, strikeVictimMulti3, 0, 1, tMultiVictim, C_strikeVictimMultiEnter, C_strikeVictimMultiUpdate,
  C_strikeVictimMultiExit, 0x4003u | hi(0x4000))
S(const, harekLeapStart, 8123 | M, 1, tLeapStart, C_harekLeapStartEnter, 0, C_harekResetRootScale, 0x1)
S(const, harekLeapFlight, 8124 | M, 1, tLeapFlight, H(harekSetSteerNone), 0, C_harekResetRootScale, 0x1)
S(const, harekLeapLand, 8125 | M, 1, tLeapLand, C_harekLeapLandEnter, 0, C_harekLeapLandExit, 0x1)
#undef S
const CONTROL_STATE harekLeapBranch = {"harekLeapBranch", CS_BRANCH, CS_BRANCH, 1, 1, tLeapBranch, N(tLeapBranch),
                                       0, 0, 0, nullptr, 0x20000};

// Holds each state defined above. One added there has to be added here too if it is to be found
// through this list.
const CONTROL_STATE* const gFinishStates[] = {
    &harekFinishChain1, &harekFinishChain2, &harekFinishChain3, &harekFinishChain4, &harekFinishChainEnd,
    &harekFinisher, &strikeVictimFinisherReaction, &harekMultiFinisher, &strikeVictimMulti1, &strikeVictimMulti2,
    &strikeVictimMulti3, &harekLeapBranch, &harekLeapStart, &harekLeapFlight, &harekLeapLand,
};
const int32_t gFinishStateCount = N(gFinishStates);
