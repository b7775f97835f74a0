// The generic and soldier state tables, compiled in: one constant record per state with its
// transitions in the order the machine tests them, the bridge table, and the soldier definitions.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ai/Stateai.h"
#include "ai/soldier_tablewords.h"
#include "ai/stateaineeds.h"
#include "ai/unistate.h"
#include "ai/strikes.h"
#include "level/missionstates.h"
#include "bosses/freak.h"  // where the path home hands a freak back

namespace {
using namespace soldier_tables;
// Gives the universal-state callback id the same C_ spelling as the other callback ids used here.
// aiState013, aiState198 and aiState201 carry it in their second callback slot, and the type
// matches the uint16_t slots of a state record.
constexpr uint16_t C_uniStateCameraCue = UNI_CB_uniStateCameraCue;
// A transition whose destination is not known when the table is written: the state pointer is null
// and CS_TARGET_QUEUED stands in its place. The lead-in and lead-out states need this, since one
// such state serves whichever destination was asked for.
constexpr CONTROL_TRANSITION queued(uint32_t mode, uint16_t bridge, std::initializer_list<uint32_t> conds) {
  return make(nullptr, CS_TARGET_QUEUED, mode, bridge, conds);
}
// The same idea with CS_TARGET_RETURN. States that can be entered from several places use it to
// leave again without naming a caller. aiState045, for example, is reached through aiState046 from
// both aiState058 and aiState204, so a fixed destination would be wrong for one of them.
constexpr CONTROL_TRANSITION back(uint32_t mode, uint16_t bridge, std::initializer_list<uint32_t> conds) {
  return make(nullptr, CS_TARGET_RETURN, mode, bridge, conds);
}
// Fills a record by position, so the argument order has to follow the field order of
// CONTROL_STATE. The three uint16_t ids go in as en, up and ex, followed by a null pointer that no
// state in this table overrides.
constexpr CONTROL_STATE state(const char* name, uint32_t bg, uint32_t act, float bs, float as,
                              const CONTROL_TRANSITION* t, int32_t n, uint16_t en, uint16_t up, uint16_t ex,
                              uint32_t flagsA, uint32_t flagsB) {
  // The two flag words become one 64-bit value, flagsB in the upper half. The cast comes before
  // the shift because shifting a 32-bit value by 32 is undefined. For aiState177 the words 0x41000
  // and 0x80 give 0x8000041000, so bit 7 of flagsB is bit 39 of the result.
  return {name, bg, act, bs, as, t, n, en, up, ex, nullptr, uint64_t(flagsA) | uint64_t(flagsB) << 32};
}
}  // namespace

// The records, declared first so that transitions may name states further down.
extern const CONTROL_STATE aiState001;
// The extern matters beyond forward naming: a const at namespace scope has internal linkage unless
// an earlier declaration says otherwise, and the definitions further down inherit their linkage
// from here. A new state needs four entries kept in step: this declaration, a transition array,
// the record itself and a line in gStateAiTableStates.
extern const CONTROL_STATE aiState002;
extern const CONTROL_STATE aiState003;
extern const CONTROL_STATE aiState004;
extern const CONTROL_STATE aiState005;
extern const CONTROL_STATE aiState006;
extern const CONTROL_STATE aiState007;
extern const CONTROL_STATE aiState008;
extern const CONTROL_STATE aiState009;
extern const CONTROL_STATE aiState010;
extern const CONTROL_STATE aiState011;
extern const CONTROL_STATE aiState012;
extern const CONTROL_STATE aiState013;
extern const CONTROL_STATE aiState014;
extern const CONTROL_STATE aiState015;
extern const CONTROL_STATE aiState016;
extern const CONTROL_STATE aiState017;
extern const CONTROL_STATE aiState018;
extern const CONTROL_STATE aiState019;
extern const CONTROL_STATE aiState020;
extern const CONTROL_STATE aiState021;
extern const CONTROL_STATE aiState022;
extern const CONTROL_STATE aiState023;
extern const CONTROL_STATE aiState024;
extern const CONTROL_STATE aiState025;
extern const CONTROL_STATE aiState026;
extern const CONTROL_STATE aiState027;
extern const CONTROL_STATE aiState028;
extern const CONTROL_STATE aiState029;
extern const CONTROL_STATE aiState030;
extern const CONTROL_STATE aiState031;
extern const CONTROL_STATE aiState032;
extern const CONTROL_STATE aiState033;
extern const CONTROL_STATE aiState034;
extern const CONTROL_STATE aiState035;
extern const CONTROL_STATE aiState036;
extern const CONTROL_STATE aiState037;
extern const CONTROL_STATE aiState038;
extern const CONTROL_STATE aiState039;
extern const CONTROL_STATE aiState040;
extern const CONTROL_STATE aiState041;
extern const CONTROL_STATE aiState042;
extern const CONTROL_STATE aiState043;
extern const CONTROL_STATE aiState044;
extern const CONTROL_STATE aiState045;
extern const CONTROL_STATE aiState046;
extern const CONTROL_STATE aiState047;
extern const CONTROL_STATE aiState048;
extern const CONTROL_STATE aiState049;
extern const CONTROL_STATE aiState050;
extern const CONTROL_STATE aiState051;
extern const CONTROL_STATE aiState052;
extern const CONTROL_STATE aiState053;
extern const CONTROL_STATE aiState054;
extern const CONTROL_STATE aiState055;
extern const CONTROL_STATE aiState056;
extern const CONTROL_STATE aiState057;
extern const CONTROL_STATE aiState058;
extern const CONTROL_STATE aiState059;
extern const CONTROL_STATE aiState060;
extern const CONTROL_STATE aiState061;
extern const CONTROL_STATE aiState062;
extern const CONTROL_STATE aiState063;
extern const CONTROL_STATE aiState064;
extern const CONTROL_STATE aiState065;
extern const CONTROL_STATE aiState066;
extern const CONTROL_STATE aiState067;
extern const CONTROL_STATE aiState068;
extern const CONTROL_STATE aiState069;
extern const CONTROL_STATE aiState070;
extern const CONTROL_STATE aiState071;
extern const CONTROL_STATE aiState072;
extern const CONTROL_STATE aiState073;
extern const CONTROL_STATE aiState074;
extern const CONTROL_STATE aiState075;
extern const CONTROL_STATE aiState076;
extern const CONTROL_STATE aiState077;
extern const CONTROL_STATE aiState078;
extern const CONTROL_STATE aiState079;
extern const CONTROL_STATE aiState080;
extern const CONTROL_STATE aiState081;
extern const CONTROL_STATE aiState082;
extern const CONTROL_STATE aiState083;
extern const CONTROL_STATE aiState084;
extern const CONTROL_STATE aiState085;
extern const CONTROL_STATE aiState086;
extern const CONTROL_STATE aiState087;
extern const CONTROL_STATE aiState088;
extern const CONTROL_STATE aiState089;
extern const CONTROL_STATE aiState090;
extern const CONTROL_STATE aiState091;
extern const CONTROL_STATE aiState092;
extern const CONTROL_STATE aiState093;
extern const CONTROL_STATE aiState094;
extern const CONTROL_STATE aiState095;
extern const CONTROL_STATE aiState096;
extern const CONTROL_STATE aiState097;
extern const CONTROL_STATE aiState098;
extern const CONTROL_STATE aiState099;
extern const CONTROL_STATE aiState100;
extern const CONTROL_STATE aiState101;
extern const CONTROL_STATE aiState102;
extern const CONTROL_STATE aiState103;
extern const CONTROL_STATE aiState104;
extern const CONTROL_STATE aiState105;
extern const CONTROL_STATE aiState106;
extern const CONTROL_STATE aiState107;
// A named state takes the place of its number: this one is the 108th, between aiState107 and
// aiState109. The soldierStart states do the same at 159, 164, 166, 175, 176 and 182, so those
// numbers have no aiState record.
extern const CONTROL_STATE soldierGuardIdle;
extern const CONTROL_STATE aiState109;
extern const CONTROL_STATE aiState110;
extern const CONTROL_STATE aiState111;
extern const CONTROL_STATE aiState112;
extern const CONTROL_STATE aiState113;
extern const CONTROL_STATE aiState114;
extern const CONTROL_STATE aiState115;
extern const CONTROL_STATE aiState116;
extern const CONTROL_STATE aiState117;
extern const CONTROL_STATE aiState118;
extern const CONTROL_STATE aiState119;
extern const CONTROL_STATE aiState120;
extern const CONTROL_STATE aiState121;
extern const CONTROL_STATE aiState122;
extern const CONTROL_STATE aiState123;
extern const CONTROL_STATE aiState124;
extern const CONTROL_STATE aiState125;
extern const CONTROL_STATE aiState126;
extern const CONTROL_STATE aiState127;
extern const CONTROL_STATE aiState128;
extern const CONTROL_STATE aiState129;
extern const CONTROL_STATE aiState130;
extern const CONTROL_STATE aiState131;
extern const CONTROL_STATE aiState132;
extern const CONTROL_STATE aiState133;
extern const CONTROL_STATE aiState134;
extern const CONTROL_STATE aiState135;
extern const CONTROL_STATE aiState136;
extern const CONTROL_STATE aiState137;
extern const CONTROL_STATE aiState138;
extern const CONTROL_STATE aiState139;
extern const CONTROL_STATE aiState140;
extern const CONTROL_STATE aiState141;
extern const CONTROL_STATE aiState142;
extern const CONTROL_STATE aiState143;
extern const CONTROL_STATE aiState144;
extern const CONTROL_STATE aiState145;
extern const CONTROL_STATE aiState146;
extern const CONTROL_STATE aiState147;
extern const CONTROL_STATE aiState148;
extern const CONTROL_STATE aiState149;
extern const CONTROL_STATE aiState150;
extern const CONTROL_STATE aiState151;
extern const CONTROL_STATE aiState152;
extern const CONTROL_STATE aiState153;
extern const CONTROL_STATE aiState154;
extern const CONTROL_STATE aiState155;
extern const CONTROL_STATE aiState156;
extern const CONTROL_STATE aiState157;
extern const CONTROL_STATE aiState158;
extern const CONTROL_STATE soldierStart;
extern const CONTROL_STATE aiState160;
extern const CONTROL_STATE aiState161;
extern const CONTROL_STATE aiState162;
extern const CONTROL_STATE aiState163;
extern const CONTROL_STATE soldierStartB;
extern const CONTROL_STATE aiState165;
extern const CONTROL_STATE soldierStartE;
extern const CONTROL_STATE aiState167;
extern const CONTROL_STATE aiState168;
extern const CONTROL_STATE aiState169;
extern const CONTROL_STATE aiState170;
extern const CONTROL_STATE aiState171;
extern const CONTROL_STATE aiState172;
extern const CONTROL_STATE aiState173;
extern const CONTROL_STATE aiState174;
extern const CONTROL_STATE soldierStartC;
extern const CONTROL_STATE soldierStartD;
extern const CONTROL_STATE aiState177;
extern const CONTROL_STATE aiState178;
extern const CONTROL_STATE aiState179;
extern const CONTROL_STATE aiState180;
extern const CONTROL_STATE aiState181;
extern const CONTROL_STATE soldierStartF;
extern const CONTROL_STATE aiState183;
extern const CONTROL_STATE aiState184;
extern const CONTROL_STATE aiState185;
extern const CONTROL_STATE aiState186;
extern const CONTROL_STATE aiState187;
extern const CONTROL_STATE aiState188;
extern const CONTROL_STATE aiState189;
extern const CONTROL_STATE aiState190;
extern const CONTROL_STATE aiState191;
extern const CONTROL_STATE aiState192;
extern const CONTROL_STATE aiState193;
extern const CONTROL_STATE aiState194;
extern const CONTROL_STATE aiState195;
extern const CONTROL_STATE aiState196;
extern const CONTROL_STATE aiState197;
extern const CONTROL_STATE aiState198;
extern const CONTROL_STATE aiState199;
extern const CONTROL_STATE aiState200;
extern const CONTROL_STATE aiState201;
extern const CONTROL_STATE aiState202;
extern const CONTROL_STATE aiState203;
extern const CONTROL_STATE aiState204;
extern const CONTROL_STATE aiState205;
extern const CONTROL_STATE aiState206;
extern const CONTROL_STATE aiState207;
extern const CONTROL_STATE aiState208;
extern const CONTROL_STATE aiState209;
extern const CONTROL_STATE aiState210;
extern const CONTROL_STATE aiState211;
extern const CONTROL_STATE aiState212;
extern const CONTROL_STATE aiState213;
extern const CONTROL_STATE aiState214;
extern const CONTROL_STATE aiState215;
extern const CONTROL_STATE aiState216;
extern const CONTROL_STATE aiState217;
extern const CONTROL_STATE aiState218;
extern const CONTROL_STATE aiState219;
extern const CONTROL_STATE aiState220;
extern const CONTROL_STATE aiState221;
extern const CONTROL_STATE aiState222;
extern const CONTROL_STATE aiState223;
extern const CONTROL_STATE aiState224;
extern const CONTROL_STATE aiState225;
extern const CONTROL_STATE aiState226;
extern const CONTROL_STATE aiState227;
extern const CONTROL_STATE aiState228;
extern const CONTROL_STATE aiState229;
extern const CONTROL_STATE aiState230;
extern const CONTROL_STATE aiState231;
extern const CONTROL_STATE aiState232;
extern const CONTROL_STATE aiState233;
extern const CONTROL_STATE aiState234;
extern const CONTROL_STATE aiState235;
extern const CONTROL_STATE aiState236;
extern const CONTROL_STATE aiState237;
extern const CONTROL_STATE aiState238;
extern const CONTROL_STATE aiState239;
extern const CONTROL_STATE aiState240;
extern const CONTROL_STATE aiState241;
extern const CONTROL_STATE aiState242;
extern const CONTROL_STATE aiState243;
extern const CONTROL_STATE aiState244;
extern const CONTROL_STATE aiState245;
extern const CONTROL_STATE aiState246;
extern const CONTROL_STATE aiState247;
extern const CONTROL_STATE aiState248;
extern const CONTROL_STATE aiState249;
extern const CONTROL_STATE aiState250;
extern const CONTROL_STATE aiState251;
extern const CONTROL_STATE aiState252;
extern const CONTROL_STATE aiState253;
extern const CONTROL_STATE aiState254;
extern const CONTROL_STATE aiState255;
extern const CONTROL_STATE aiState256;
extern const CONTROL_STATE aiState257;
extern const CONTROL_STATE aiState258;
extern const CONTROL_STATE aiState259;
extern const CONTROL_STATE aiState260;
extern const CONTROL_STATE aiState261;
extern const CONTROL_STATE aiState262;
extern const CONTROL_STATE aiState263;
extern const CONTROL_STATE aiState264;
extern const CONTROL_STATE aiState265;
extern const CONTROL_STATE aiState266;
extern const CONTROL_STATE aiState267;
extern const CONTROL_STATE aiState268;
extern const CONTROL_STATE aiState269;
extern const CONTROL_STATE aiState270;
extern const CONTROL_STATE aiState271;
extern const CONTROL_STATE aiState272;
extern const CONTROL_STATE aiState273;
namespace {
// aiState001 to aiState012 are the connecting states that the bridge table names. Each has one row
// to the queued destination, and apart from aiState007 each waits for its own animation to end, so
// the connecting movement plays in full before the real target starts.
const CONTROL_TRANSITION t_aiState001[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState002[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState003[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState004[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState005[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState006[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The exception among the connecting states: with no condition in the list there is nothing to
// wait for, so the machine passes on to the queued state without letting animation 10130 run to
// its end.
const CONTROL_TRANSITION t_aiState007[] = {
    queued(2, 0, {}),
};
const CONTROL_TRANSITION t_aiState008[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState009[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState010[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState011[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState012[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The end of the 103xx group. aiState014, aiState018, aiState185 and aiState227 all lead here, and
// after animation 10305 control passes to strikeVictimWait, outside the soldier's own states.
const CONTROL_TRANSITION t_aiState013[] = {
    to(&strikeVictimWait, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// This is also the lead-out state of the bridge row for loop 10301, yet it names aiState013
// instead of the queued state. A bridge that goes through it therefore ends in aiState013,
// whatever destination was asked for.
const CONTROL_TRANSITION t_aiState014[] = {
    to(&aiState013, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// A decision state with no animation of its own. C_stateAiInvestigate runs on entry and its result
// picks the way: the entry-result row goes to aiState014, and the row without conditions catches
// the rest. That second row has to stay last or the first would never be tried.
const CONTROL_TRANSITION t_aiState015[] = {
    to(&aiState014, 2, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState018, 2, 0, {}),
};
// A variation on aiState018 with animation 10303, after which the walk resumes. The way back
// carries C_stateAiNoBridge because 10301, the animation of aiState018, is a loop in the bridge
// table with a lead-in of its own. aiState017 is the same with 10304.
const CONTROL_TRANSITION t_aiState016[] = {
    to(&aiState015, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState018, 0, C_stateAiNoBridge, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState017[] = {
    to(&aiState015, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState018, 0, C_stateAiNoBridge, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The walking state of this group. An update result sends it to aiState015 to ask
// C_stateAiInvestigate again, so aiState015 and aiState018 alternate. The row to aiState013 is not
// tied to the animation's loop point and can cut the walk short.
const CONTROL_TRANSITION t_aiState018[] = {
    to(&aiState015, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState018, 0, C_stateAiNoBridge, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState016, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 256)}),
    to(&aiState013, 2, 0, {cb(C_stateAiWorldFlags3, false), cb(C_stateAiLowCombatLevel, false)}),
    to(&aiState017, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 256)}),
};
// Doubles as the lead-in state of the bridge row for 10301, but goes on to aiState018 by name and
// not to a queued state. It starts and follows the path itself, so both an entry result and an
// update result are tested for the way out to aiState014.
const CONTROL_TRANSITION t_aiState019[] = {
    to(&aiState018, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
    to(&aiState014, 10, 0, {csCond(CSCOND_UPDATE_RESULT, 0), csCond(CSCOND_ENTER_RESULT, 0, true)}),
};
const CONTROL_TRANSITION t_aiState020[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState021[] = {
    queued(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Plays the same animation 10020 as aiState001 but leads to aiState156 by name, and steps the
// route while it plays. It is the way back from aiState152 to the ordinary patrol once
// C_stateAiAlertTimerExpired passes there.
const CONTROL_TRANSITION t_aiState022[] = {
    to(&aiState156, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Last of the chain aiState026, 025, 024, 023, which plays 10160, 10161 and 10162. It ends in
// soldierReturnBranch, so the place the soldier resumes from is decided there and not here.
const CONTROL_TRANSITION t_aiState023[] = {
    to(&soldierReturnBranch, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Holds animation 10161 until the alert timer has expired, and tests this at the loop point so
// that 10162 follows on from a completed cycle.
const CONTROL_TRANSITION t_aiState024[] = {
    to(&aiState023, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false)}),
};
const CONTROL_TRANSITION t_aiState025[] = {
    to(&aiState024, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Splits animation 10160 in two: this state plays it up to event 1, then aiState025 names the same
// animation and runs C_soldierFightDropWeapon on entry. That is how the drop falls at the marked
// moment of the clip. Changing the animation in one record means changing it in both.
const CONTROL_TRANSITION t_aiState026[] = {
    to(&aiState025, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1)}),
};
// Both rows wait for the end of animation 10172, and the melee test sits on the first. With the
// rows swapped, the plain row would always win and a melee soldier would end up in aiState135.
const CONTROL_TRANSITION t_aiState027[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), cb(C_stateAiIsMelee, false)}),
    to(&aiState135, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Leaves on the animation's loop or, without waiting for it, as soon as C_stateAiSpotsTarget
// passes. Either way aiState027 plays the closing clip 10172.
const CONTROL_TRANSITION t_aiState028[] = {
    to(&aiState027, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState027, 2, 0, {cb(C_stateAiSpotsTarget, false)}),
};
// Opens the chain aiState029, 028, 027 with animations 10170, 10171 and 10172. The rows testing
// C_stateAiTakeSignal17 lead here from aiState050, 065, 066, 077 and 135. aiState058 tests the
// same signal but steps back through aiState038.
const CONTROL_TRANSITION t_aiState029[] = {
    to(&aiState028, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState030[] = {
    to(&aiState135, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The wait of the second action-point chain: the soldier stays on animation 10181 until
// C_stateAiSpotsTarget passes, then aiState030 plays 10182 and aiState135 takes over. There is no
// time limit or other way out in these rows.
const CONTROL_TRANSITION t_aiState031[] = {
    to(&aiState030, 10, 0, {cb(C_stateAiSpotsTarget, false)}),
};
const CONTROL_TRANSITION t_aiState032[] = {
    to(&aiState031, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState033[] = {
    to(&aiState032, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState034[] = {
    to(&aiState032, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Chooses the turning direction once, from C_stateAiActionPointBehind: aiState033 plays 10156 and
// aiState034 plays 10155. Both run C_stateAiTurnToActionPoint as update and leave on its result,
// so neither needs to change direction on the way.
const CONTROL_TRANSITION t_aiState035[] = {
    to(&aiState033, 2, 0, {cb(C_stateAiActionPointBehind, false)}),
    to(&aiState034, 2, 0, {}),
};
const CONTROL_TRANSITION t_aiState036[] = {
    to(&aiState035, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The run to the action point. The entry-result row skips straight to the turn in aiState035,
// while a run that finishes goes through aiState036, which plays the stopping animation 10132
// first. The chain then goes 035, 033 or 034, 032, 031, 030 and ends in aiState135.
const CONTROL_TRANSITION t_aiState037[] = {
    to(&aiState035, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState036, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// One step away from a target that is too near, firing meanwhile, then back to aiState058. The
// tests that guarded the step are not repeated here: aiState058 checks them again before it allows
// another.
const CONTROL_TRANSITION t_aiState038[] = {
    to(&aiState058, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState039[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState040[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Turns on the spot with animation 10244 and changes places with aiState042 when the hero is on
// the other side. The exchange waits for the loop point, but the way out through
// C_stateAiFacingTarget5 does not, so the turn stops as soon as the soldier faces the target.
const CONTROL_TRANSITION t_aiState041[] = {
    to(&aiState039, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithin2p5, false), cb(C_stateAiHeroOnPosSide, false), cb(C_stateAiCanStepBack2, false)}),
    to(&aiState040, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithin2p5, false), cb(C_stateAiHeroOnNegSide, false), cb(C_stateAiCanStepForward2, false)}),
    to(&aiState042, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHeroOnNegSide, false)}),
    to(&aiState058, 2, 0, {cb(C_stateAiFacingTarget5, false)}),
};
// Mirror of aiState041 with animation 10245. Apart from the row that swaps the two, the lists are
// the same, so a change to one belongs in the other.
const CONTROL_TRANSITION t_aiState042[] = {
    to(&aiState039, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithin2p5, false), cb(C_stateAiHeroOnPosSide, false), cb(C_stateAiCanStepBack2, false)}),
    to(&aiState040, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithin2p5, false), cb(C_stateAiHeroOnNegSide, false), cb(C_stateAiCanStepForward2, false)}),
    to(&aiState041, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState058, 2, 0, {cb(C_stateAiFacingTarget5, false)}),
};
// Picks the first turning direction: the negative side goes to aiState042 and anything else to
// aiState041. Its record names animation 10244, the same as aiState041, so in that case only the
// transitions change.
const CONTROL_TRANSITION t_aiState043[] = {
    to(&aiState042, 0, 0, {cb(C_stateAiHeroOnNegSide, false)}),
    to(&aiState041, 0, 0, {}),
};
// The reload for this posture goes back to aiState058. aiState049 runs the same
// C_stateAiReloadAmmo but with animation 10154 and goes to aiState078, which is why there are two
// records.
const CONTROL_TRANSITION t_aiState044[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Second half of a throw begun in aiState046: C_stateAiThrowGrenade runs on entry and the rest of
// animation 10280 plays out. It leaves through the return target because aiState058 and aiState204
// both send soldiers this way.
const CONTROL_TRANSITION t_aiState045[] = {
    back(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState046[] = {
    to(&aiState045, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1)}),
};
const CONTROL_TRANSITION t_aiState047[] = {
    back(0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Here the split is by time and not by an animation event: after more than 10 in this state,
// aiState047 repeats animation 10243 with C_bossFireAtHero as its entry call. Like the grenade
// pair it ends at the return target.
const CONTROL_TRANSITION t_aiState048[] = {
    to(&aiState047, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 10)}),
};
const CONTROL_TRANSITION t_aiState049[] = {
    to(&aiState078, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Advances with animation 10211 while firing. The two signal rows come first so that they win over
// the tactical ones. Ways out to aiState079 and aiState049 carry C_stateAiBridgeOut, as 10211 has
// the lead-out 10213 in the bridge table.
const CONTROL_TRANSITION t_aiState050[] = {
    to(&aiState026, 2, 0, {cb(C_stateAiTakeSignal16, false)}),
    to(&aiState029, 2, 0, {cb(C_stateAiTakeSignal17, false)}),
    to(&aiState079, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetLostOrBlocked, false)}),
    to(&aiState049, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiOutOfAmmo, false)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiTargetWithin3, false)}),
};
// Plays 10210, which the bridge table gives as the lead-in of 10211, so the last row can enter
// aiState050 without a bridge. Before that, a held action list diverts the soldier to aiState063
// or aiState037, whose run 10131 does have a lead-in.
const CONTROL_TRANSITION t_aiState051[] = {
    to(&aiState063, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList1, false)}),
    to(&aiState037, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList2, false)}),
    to(&aiState050, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Searches towards the last sighting. The entry-result row covers a path that did not work out and
// gives up through aiState124. Rows that notice the hero come before the timed row, so a soldier
// who sees him at that moment turns to aiState079 and not to aiState125.
const CONTROL_TRANSITION t_aiState052[] = {
    to(&aiState124, 0, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiHeroWithin4, false)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiSpotsTarget, false)}),
    to(&aiState125, 2, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 1024), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState053[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Middle of three clips, 10260, 10261 and 10262, played as aiState055, 054 and 053 with
// C_stateAiFireAtTarget updating throughout. This one leaves when its animation loops, the other
// two when theirs end.
const CONTROL_TRANSITION t_aiState054[] = {
    to(&aiState053, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState055[] = {
    to(&aiState054, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState056[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Holds animation 10243 until the time in state is above 10, then aiState056 repeats the animation
// and runs C_stateAiFireAtHeroIfSeen. Putting the shot in a separate entry call makes it happen
// once for each pass.
const CONTROL_TRANSITION t_aiState057[] = {
    to(&aiState056, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 10)}),
};
// The centre of the 1024x posture, to which its steps, turns, reload and shots return. Order is
// priority: melee first, then making room, turning, reloading and grenades, then moving off, and
// the plain shot of aiState057 last. A row placed above another takes its chance away whenever
// both would pass.
const CONTROL_TRANSITION t_aiState058[] = {
    to(&uniIdleBranch, 0, C_stateAiBridgeOut, {cb(C_stateAiIsMelee, false)}),
    to(&aiState038, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithin2p5, false), cb(C_stateAiCanStepBackQuarter, false)}),
    to(&aiState038, 2, 0, {cb(C_stateAiTakeSignal17, false), cb(C_stateAiCanStepBackQuarter, false)}),
    to(&aiState043, 2, 0, {cb(C_stateAiNotFacingTarget5, false)}),
    to(&aiState044, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiOutOfAmmo, false)}),
    to(&aiState046, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiShouldThrowGrenade, false)}),
    to(&aiState048, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiShouldThrowGrenadeB, false)}),
    to(&aiState039, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithin2p5, false), cb(C_stateAiHeroOnPosSide, false), cb(C_stateAiCanStepBack2, false)}),
    to(&aiState040, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithin2p5, false), cb(C_stateAiHeroOnNegSide, false), cb(C_stateAiCanStepForward2, false)}),
    to(&aiState051, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiMayRaiseAlarm, false), cb(C_stateAiNotCloseOrBlocked, false), cb(C_stateAiPitchSmall, false), cb(C_stateAiFewOthersHunting, false)}),
    to(&aiState052, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiMayRaiseAlarm, false), cb(C_stateAiAlertTimerExpired, false)}),
    to(&aiState055, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiIsScriptTarget, false)}),
    to(&aiState057, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCanSeeTarget, false)}),
};
// Turns to the action point with 10156, then enters aiState058 with C_stateAiBridgeIn, because its
// animation 10241 has the lead-in 10240. This is where the two action-point chains part: the other
// one continues to aiState032.
const CONTROL_TRANSITION t_aiState059[] = {
    to(&aiState058, 2, C_stateAiBridgeIn, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState060[] = {
    to(&aiState058, 2, C_stateAiBridgeIn, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState061[] = {
    to(&aiState059, 2, 0, {cb(C_stateAiActionPointBehind, false)}),
    to(&aiState060, 2, 0, {}),
};
const CONTROL_TRANSITION t_aiState062[] = {
    to(&aiState061, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The run for the first action list. It has the same callbacks and animations as aiState037, and
// differs in where it ends: aiState061, then 059 or 060, then aiState058. An entry result skips
// the stop in aiState062 because no run took place.
const CONTROL_TRANSITION t_aiState063[] = {
    to(&aiState061, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState062, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Decides between the two action-point runs by C_stateAiWorldFlag19. Both destinations play 10131,
// so both rows ask for its lead-in. aiState065, 066, 077 and 078 share this choice through the one
// state.
const CONTROL_TRANSITION t_aiState064[] = {
    to(&aiState037, 0, C_stateAiBridgeIn, {cb(C_stateAiWorldFlag19, false)}),
    to(&aiState063, 0, C_stateAiBridgeIn, {}),
};
// Turning pair in the standing posture: aiState065 plays 10156 and aiState066 plays 10155. Their
// first rows test opposite sides, so a soldier changes direction when the hero crosses over, and
// both stop in aiState078 once C_stateAiFacingTarget5 passes.
const CONTROL_TRANSITION t_aiState065[] = {
    to(&aiState066, 2, 0, {cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState026, 2, 0, {cb(C_stateAiTakeSignal16, false)}),
    to(&aiState029, 2, 0, {cb(C_stateAiTakeSignal17, false)}),
    to(&aiState064, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiManyOthersHunting, false), cb(C_stateAiHasActionPoint, false)}),
    to(&aiState078, 2, 0, {cb(C_stateAiFacingTarget5, false)}),
};
const CONTROL_TRANSITION t_aiState066[] = {
    to(&aiState065, 2, 0, {cb(C_stateAiHeroOnNegSide, false)}),
    to(&aiState026, 2, 0, {cb(C_stateAiTakeSignal16, false)}),
    to(&aiState029, 2, 0, {cb(C_stateAiTakeSignal17, false)}),
    to(&aiState064, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiManyOthersHunting, false), cb(C_stateAiHasActionPoint, false)}),
    to(&aiState078, 2, 0, {cb(C_stateAiFacingTarget5, false)}),
};
// Plays 10242, the animation that the bridge table lists as the lead-out of 10241. The strafing
// states can therefore come here without a bridge word and still rise properly before aiState135.
const CONTROL_TRANSITION t_aiState067[] = {
    to(&aiState135, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Strafes with 10264 while looking for a line to the target. Two different tests lead to
// aiState067, the third gives up the direction when C_stateAiCannotStepBack2 passes and returns to
// aiState070 to try the other way.
const CONTROL_TRANSITION t_aiState068[] = {
    to(&aiState067, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCanSeeTarget, false)}),
    to(&aiState067, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithinSightX15, false)}),
    to(&aiState070, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCannotStepBack2, false)}),
};
const CONTROL_TRANSITION t_aiState069[] = {
    to(&aiState067, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCanSeeTarget, false)}),
    to(&aiState067, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithinSightX15, false)}),
    to(&aiState070, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCannotStepForward2, false)}),
};
// Tries the back step before the forward step and, if neither is possible, leaves for aiState135
// with the lead-out. That last row has no test beyond the loop point and has to stay last, or the
// two strafes would never start.
const CONTROL_TRANSITION t_aiState070[] = {
    to(&aiState068, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCanStepBack2, false)}),
    to(&aiState069, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCanStepForward2, false)}),
    to(&aiState135, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Plays 10111 at 0.75 speed and then hands over to aiState051, so the advance that starts from
// aiState077 goes through three states: 071, 051 and then 050.
const CONTROL_TRANSITION t_aiState071[] = {
    to(&aiState051, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Steps forward while firing. The random row ends the walk by chance and the second row ends it
// when there is no more room. aiState073 is the mirrored back step with C_stateAiCannotStepBack2.
const CONTROL_TRANSITION t_aiState072[] = {
    to(&aiState077, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 768)}),
    to(&aiState077, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCannotStepForward2, false)}),
};
const CONTROL_TRANSITION t_aiState073[] = {
    to(&aiState077, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 768)}),
    to(&aiState077, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCannotStepBack2, false)}),
};
const CONTROL_TRANSITION t_aiState074[] = {
    to(&aiState077, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Middle of the retreat 11470, 11471, 11472. The random row closes it properly through aiState074,
// but when C_stateAiCannotStepBackQuarter passes the soldier goes straight to aiState077 without
// the closing clip.
const CONTROL_TRANSITION t_aiState075[] = {
    to(&aiState074, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState077, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCannotStepBackQuarter, false)}),
};
const CONTROL_TRANSITION t_aiState076[] = {
    to(&aiState075, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The centre of the standing fire. Rows above the random ones deal with ammunition, signals, a
// lost target and range. After them come optional moves, and the retreat through aiState076 is the
// last resort. Each random row is tried only if those above it failed, so moving one changes the
// share of the rest.
const CONTROL_TRANSITION t_aiState077[] = {
    to(&uniIdleBranch, 0, 0, {cb(C_stateAiIsMelee, false)}),
    to(&aiState128, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState049, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiOutOfAmmo, false)}),
    to(&aiState026, 2, 0, {cb(C_stateAiTakeSignal16, false)}),
    to(&aiState029, 2, 0, {cb(C_stateAiTakeSignal17, false)}),
    to(&aiState070, 2, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetLostOrBlocked, false)}),
    to(&aiState066, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiPlacedFlag2AndSeen, false)}),
    to(&aiState128, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiPitchTooSteep, false)}),
    to(&aiState135, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 675), cb(C_stateAiLowCombatLevel, false)}),
    to(&aiState128, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithinSightX15, false)}),
    to(&aiState064, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiManyOthersHunting, false), cb(C_stateAiHasActionPoint, false)}),
    to(&aiState071, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiNotCloseOrBlocked, false), csCond(CSCOND_RANDOM, 512), cb(C_stateAiPitchSmall, false)}),
    to(&aiState072, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 768), cb(C_stateAiCanStepForward2, false)}),
    to(&aiState073, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 768), cb(C_stateAiCanStepBack2, false)}),
    to(&aiState076, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCanStepBackQuarter, false)}),
};
// A short decision point with animation 10141: turn, fire, or run to an action point. The tests of
// the flag pair, C_stateAiPlacedFlag2AndSeen and C_stateAiPlacedFlag8OrUnseen, are not held to the
// loop point, so it is usually passed through quickly when one of them is set.
const CONTROL_TRANSITION t_aiState078[] = {
    to(&uniIdleBranch, 0, 0, {cb(C_stateAiIsMelee, false)}),
    to(&aiState064, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiManyOthersHunting, false), cb(C_stateAiHasActionPoint, false)}),
    to(&aiState066, 2, 0, {cb(C_stateAiPlacedFlag2AndSeen, false)}),
    to(&aiState077, 2, 0, {cb(C_stateAiPlacedFlag8OrUnseen, false)}),
    to(&aiState063, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHoldsActionList1, false)}),
    to(&aiState037, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHoldsActionList2, false)}),
};
// Plays 10201 and goes to aiState078. aiState080 plays the same clip but goes to the buddy run in
// aiState143, and since a record holds one list of transitions, the shared animation needs two
// states.
const CONTROL_TRANSITION t_aiState079[] = {
    to(&aiState078, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState080[] = {
    to(&aiState143, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Follows the path that aiState082 or aiState160 built. When the path is done, C_stateAiInHeroRoom
// decides between building a new one in aiState082 and searching by room in aiState123. The more
// specific row stands first, since the second tests the same update result alone.
const CONTROL_TRANSITION t_aiState081[] = {
    to(&aiState082, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState123, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiTargetWithin10, false), cb(C_stateAiSpotsTarget, false)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiHearsHero, false)}),
    to(&aiState080, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHasBuddy, false)}),
};
// Builds the path to the last sighting on entry. Its entry-result row goes to aiState125, anything
// else goes on to follow the path in aiState081. The unconditional row leaves at once, and its
// bridge supplies the lead-in for 10221.
const CONTROL_TRANSITION t_aiState082[] = {
    to(&aiState125, 8, C_stateAiBridgeIn, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState081, 0, C_stateAiBridgeIn, {}),
};
const CONTROL_TRANSITION t_aiState083[] = {
    to(&aiState123, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// After the alarm clip 11483 a melee soldier goes to fightState05 and the others to aiState083.
// Both rows test the animation's end, so the melee row has to come first.
const CONTROL_TRANSITION t_aiState084[] = {
    to(&fightState05, 1, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), cb(C_stateAiIsMelee, false)}),
    to(&aiState083, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The melee version of the run to the alarm point, with animation 11002 in place of 10131. It runs
// the path entry call again but has no entry-result row of its own: that case was dealt with in
// aiState086 before coming here.
const CONTROL_TRANSITION t_aiState085[] = {
    to(&aiState084, 0, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Runs to the alarm point. An entry result sends the soldier back to his route through aiState119,
// and the update result leads to aiState084, where C_stateAiPressAlarm runs on entry. A melee
// soldier changes to aiState085, for the same run with another animation.
const CONTROL_TRANSITION t_aiState086[] = {
    to(&aiState119, 0, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState084, 0, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState085, 0, 0, {cb(C_stateAiIsMelee, false)}),
};
// Order decides what an alerted soldier does: raise the alarm if a point is available, then the
// melee branch, then a held action list. Only the fallback to aiState078 waits for animation
// 10140, so the other reactions can interrupt it.
const CONTROL_TRANSITION t_aiState087[] = {
    to(&aiState086, 0, C_stateAiBridgeIn, {cb(C_stateAiAlarmPointAvailable, false)}),
    to(&soldierReturnBranch, 0, 0, {cb(C_stateAiIsMelee, false)}),
    to(&aiState063, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList1, false)}),
    to(&aiState037, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList2, false)}),
    to(&aiState078, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Decides without an animation whether there is a target to go after. aiState082 plays 10220,
// itself the lead-in of 10221, and so needs no bridge word. aiState123 plays 10221 directly and
// asks for one.
const CONTROL_TRANSITION t_aiState088[] = {
    to(&aiState082, 0, 0, {cb(C_stateAiWatchTarget, false)}),
    to(&aiState123, 0, C_stateAiBridgeIn, {}),
};
const CONTROL_TRANSITION t_aiState089[] = {
    to(&aiState088, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Checks the action lists before the clip plays: aiState089 names the same animation 10118 and
// plays it to its end. Kept in one state, the unconditional choice and the wait for the end could
// not both be rows of the same list. aiState106 and 105 repeat the pattern with 10011.
const CONTROL_TRANSITION t_aiState090[] = {
    to(&aiState063, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList1, false)}),
    to(&aiState037, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList2, false)}),
    to(&aiState089, 0, 0, {}),
};
// Looks to one side with 10252 and returns to aiState094 at the loop. Spotting the target breaks
// it off at once for the advance in aiState051. aiState092 does the same with 10253.
const CONTROL_TRANSITION t_aiState091[] = {
    to(&aiState094, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState051, 2, 0, {cb(C_stateAiSpotsTarget, false)}),
};
const CONTROL_TRANSITION t_aiState092[] = {
    to(&aiState094, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState051, 2, 0, {cb(C_stateAiSpotsTarget, false)}),
};
// Reached when C_stateAiHearsHero passes in aiState094: the positive side looks with aiState091,
// the rest with aiState092, so here the direction comes from the hero and not from the ordinal as
// in the ordinary look-around.
const CONTROL_TRANSITION t_aiState093[] = {
    to(&aiState091, 2, 0, {cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState092, 2, 0, {}),
};
// Looks about in turns with aiState091 and aiState092. Without a sound to follow,
// C_stateAiOddOrdinal picks the side, so an odd soldier takes 091 and the others take 092. The
// timer row stands above both, otherwise the plain loop row would always be taken first and the
// search would never end.
const CONTROL_TRANSITION t_aiState094[] = {
    to(&aiState093, 2, 0, {cb(C_stateAiHearsHero, false)}),
    to(&aiState121, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false)}),
    to(&aiState091, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiOddOrdinal, false)}),
    to(&aiState092, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState051, 2, 0, {cb(C_stateAiSpotsTarget, false)}),
};
const CONTROL_TRANSITION t_aiState095[] = {
    to(&aiState094, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Turns towards the last sighting and changes over to aiState097 when it is
// C_stateAiLastSightingAhead. aiState097 tests C_stateAiLastSightingBehind for the way back, so
// the two do not both ask for a change in the same position. Both finish through the update result
// of C_stateAiFacingLastSighting.
const CONTROL_TRANSITION t_aiState096[] = {
    to(&aiState097, 2, 0, {cb(C_stateAiLastSightingAhead, false)}),
    to(&aiState095, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState097[] = {
    to(&aiState096, 2, 0, {cb(C_stateAiLastSightingBehind, false)}),
    to(&aiState095, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState098[] = {
    to(&aiState097, 0, 0, {}),
};
// The suspicious wait. Its rows go from strongest to weakest: seeing or hearing the hero leads to
// aiState087, an alarm to aiState090, a suspicion to the turn in aiState098. When the timer runs
// out the soldier turns home through aiState112.
const CONTROL_TRANSITION t_aiState099[] = {
    to(&aiState099, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiRandomAnimSpeed, false)}),
    to(&aiState087, 9, 0, {cb(C_stateAiSpotsTarget, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState090, 2, 0, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState098, 2, 0, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
    to(&aiState112, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false)}),
};
const CONTROL_TRANSITION t_aiState100[] = {
    to(&aiState099, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState101[] = {
    to(&aiState099, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// C_stateAiRememberHeroSpot runs on entry and the position it keeps is what the turns in
// aiState100 and aiState101 work towards. The direction is chosen once here, and both end in
// aiState099 when the update reports that the turn is done.
const CONTROL_TRANSITION t_aiState102[] = {
    to(&aiState100, 2, 0, {cb(C_stateAiRememberedSpotBehind, false)}),
    to(&aiState101, 2, 0, {}),
};
const CONTROL_TRANSITION t_aiState103[] = {
    to(&aiState102, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// First reaction of a guard: animation 10012 here, 10140 in aiState103, then the turn through
// aiState102. soldierGuardIdle and aiState158 lead here.
const CONTROL_TRANSITION t_aiState104[] = {
    to(&aiState103, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState105[] = {
    to(&aiState088, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Asks for the action lists first and then passes on at once to aiState105, which names the same
// animation 10011 and waits for its end before the choice in aiState088.
const CONTROL_TRANSITION t_aiState106[] = {
    to(&aiState063, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList1, false)}),
    to(&aiState037, 2, C_stateAiBridgeIn, {cb(C_stateAiHoldsActionList2, false)}),
    to(&aiState105, 0, 0, {}),
};
// Like aiState098 this leads to the turn in aiState097, but it plays 10012 to its end first. The
// idle and patrol states use this one, while aiState099 and the alerted patrol use aiState098 and
// turn at once.
const CONTROL_TRANSITION t_aiState107[] = {
    to(&aiState097, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// A guard without a route stays here. The row back to itself at the loop point carries
// C_stateAiRandomAnimSpeed among its conditions. The ways out ask for the hero first, then the
// alarm, then a mere suspicion, so the strongest reason decides when several hold.
const CONTROL_TRANSITION t_soldierGuardIdle[] = {
    to(&uniIdleBranch, 0, 0, {cb(C_stateAiIsMelee, false)}),
    to(&soldierGuardIdle, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiRandomAnimSpeed, false)}),
    to(&aiState104, 8, 0, {cb(C_stateAiNoticesHeroForced, false), cb(C_stateAiSpotsTarget, false)}),
    to(&aiState106, 2, 0, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState107, 2, 0, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
};
const CONTROL_TRANSITION t_aiState109[] = {
    to(&soldierGuardIdle, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState110[] = {
    to(&aiState109, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState111[] = {
    to(&aiState109, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Turns the soldier back to his home direction. C_stateAiHomeDirectionBehind picks aiState110 with
// 10156, the rest use aiState111 with 10155, and both pass through aiState109 into
// soldierGuardIdle. Paths that end at home come here.
const CONTROL_TRANSITION t_aiState112[] = {
    to(&aiState110, 2, 0, {cb(C_stateAiHomeDirectionBehind, false)}),
    to(&aiState111, 2, 0, {}),
};
const CONTROL_TRANSITION t_aiState113[] = {
    to(&aiState078, 8, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// The walk home at normal pace. Both the entry result and the finished path end in the turn of
// aiState112, so a soldier for whom no walk begins still takes up his home direction.
const CONTROL_TRANSITION t_aiState114[] = {
    to(&aiState112, 0, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState112, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState149, 10, C_stateAiBridgeOut, {cb(C_stateAiNoticesHero, false), cb(C_stateAiSpotsTarget, false)}),
};
// Returns to the start of the route. Reaching the end of the path is tested twice: with
// C_stateAiNearRouteStart it joins the route in aiState157, otherwise the soldier goes home
// through aiState114. The narrower row has to come first, because the other passes on the same
// update result.
const CONTROL_TRANSITION t_aiState115[] = {
    to(&aiState114, 8, 0, {cb(C_stateAiHasNoRoutes, false), cb(C_stateAiStateFlag8, false)}),
    to(&aiState157, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState157, 0, 0, {csCond(CSCOND_UPDATE_RESULT, 0), cb(C_stateAiNearRouteStart, false)}),
    to(&aiState114, 0, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState149, 10, C_stateAiBridgeOut, {cb(C_stateAiNoticesHero, false), cb(C_stateAiSpotsTarget, false)}),
};
// A last check before a path is built: a soldier already near the route start joins it at once,
// and only the others go on at the loop to aiState115, where C_stateAiPathToFirstRoutePoint runs.
const CONTROL_TRANSITION t_aiState116[] = {
    to(&aiState157, 0, 0, {cb(C_stateAiNearRouteStart, false)}),
    to(&aiState115, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Calms the soldier down with 10112 and then enters aiState116 with the lead-in for 10021. It is
// the step from the alerted walk 10121 to the normal one.
const CONTROL_TRANSITION t_aiState117[] = {
    to(&aiState116, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The alerted walk home, the counterpart of aiState114 with animation 10121. Finishing it leads to
// aiState112, but if the alert timer runs out on the way the soldier goes to aiState117 and covers
// the rest at normal pace.
const CONTROL_TRANSITION t_aiState118[] = {
    to(&aiState112, 0, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState112, 1, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState113, 9, 0, {cb(C_stateAiSpotsTarget, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState117, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false)}),
};
// The alerted walk to the first route point. A soldier without routes goes to aiState118 and walks
// home, and this is tested first so that the entry result of the route path does not decide for
// him.
const CONTROL_TRANSITION t_aiState119[] = {
    to(&aiState118, 0, 0, {cb(C_stateAiHasNoRoutes, false)}),
    to(&aiState117, 0, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState117, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState113, 9, 0, {cb(C_stateAiSpotsTarget, false), cb(C_stateAiHeroNoiseHeard, false)}),
};
const CONTROL_TRANSITION t_aiState120[] = {
    to(&aiState119, 2, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The end of a search. Seeing or hearing the hero here starts the chase again through aiState082,
// otherwise the soldier lowers his guard through aiState120 at the loop point and walks back by
// aiState119.
const CONTROL_TRANSITION t_aiState121[] = {
    to(&aiState082, 10, 0, {cb(C_stateAiSpotsTargetNear, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState120, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Walks through the rooms by the path that aiState123 built. When the path is done it returns
// there for a new one, so the two alternate until the hero is noticed, a buddy is found, or the
// timer ends the search in aiState121.
const CONTROL_TRANSITION t_aiState122[] = {
    to(&aiState122, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiOrdinalAnimSpeed, false)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiTargetWithin10, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState079, 10, C_stateAiBridgeOut, {cb(C_stateAiHearsHero, false), cb(C_stateAiSpotsTarget, false)}),
    to(&aiState123, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState080, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHasBuddy, false)}),
    to(&aiState121, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false)}),
};
// C_stateAiPathToHeroRoom runs on entry. The first row continues into aiState122 on its result,
// and the unconditional one gives up the search with the lead-out. Both states play 10221, so
// going on needs no bridge.
const CONTROL_TRANSITION t_aiState123[] = {
    to(&aiState122, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0)}),
    to(&aiState121, 0, C_stateAiBridgeOut, {}),
};
const CONTROL_TRANSITION t_aiState124[] = {
    to(&aiState123, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The slower approach to the last sighting, paired with aiState052: both build the path with
// C_stateAiPathToLastSightingB and play 10212. This one follows the path and changes to aiState052
// when it is done. That one stands for a time above 1024 and comes back.
const CONTROL_TRANSITION t_aiState125[] = {
    to(&aiState124, 0, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState052, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState079, 2, C_stateAiBridgeOut, {cb(C_stateAiSpotsTarget, false)}),
    to(&aiState080, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHasBuddy, false)}),
    to(&aiState121, 0, C_stateAiBridgeOut, {cb(C_stateAiAlertTimerExpired, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// All three rows wait for the end of 10111, so their order sorts the cases: near the target or in
// the hero's room the careful approach of aiState125, otherwise the chase in aiState082. The chase
// has no bridge word because its animation 10220 is a lead-in already.
const CONTROL_TRANSITION t_aiState126[] = {
    to(&aiState125, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), cb(C_stateAiTargetWithin10, false)}),
    to(&aiState125, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState082, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState127[] = {
    to(&aiState126, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Separates soldiers who may raise the alarm, who go on searching through aiState127 and
// aiState126, from those who may not and return to normal in aiState158. It has no row for
// staying, so it is left as soon as it is tested.
const CONTROL_TRANSITION t_aiState128[] = {
    to(&aiState127, 0, 0, {cb(C_stateAiMayRaiseAlarm, false)}),
    to(&aiState158, 0, 0, {}),
};
const CONTROL_TRANSITION t_aiState129[] = {
    to(&aiState135, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Plays 10143 up to event 2. aiState129 then carries on with the same animation and runs
// C_stateAiThrowGrenade on entry, so the grenade leaves at the marked point of the clip.
const CONTROL_TRANSITION t_aiState130[] = {
    to(&aiState129, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_EVENT, 2)}),
};
const CONTROL_TRANSITION t_aiState131[] = {
    to(&aiState135, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Chosen after the soldier has turned. C_stateAiGrenadeFlag5 selects the thrown grenade, the
// second flag selects aiState131 with C_bossFireAtHero, and if neither holds the soldier returns
// to aiState135 without doing anything.
const CONTROL_TRANSITION t_aiState132[] = {
    to(&aiState130, 0, 0, {cb(C_stateAiGrenadeFlag5, false)}),
    to(&aiState131, 0, 0, {cb(C_stateAiMayThrowGrenadeFlagB, false)}),
    to(&aiState135, 0, 0, {}),
};
// Turns the soldier before he throws. The facing test comes first, so one who already faces the
// target goes straight to aiState132. The row after it changes direction if the hero is on the
// other side, and aiState134 does the reverse.
const CONTROL_TRANSITION t_aiState133[] = {
    to(&aiState132, 2, 0, {cb(C_stateAiFacingTarget5, false)}),
    to(&aiState134, 2, 0, {cb(C_stateAiHeroOnPosSide, false)}),
};
const CONTROL_TRANSITION t_aiState134[] = {
    to(&aiState132, 2, 0, {cb(C_stateAiFacingTarget5, false)}),
    to(&aiState133, 2, 0, {cb(C_stateAiHeroOnNegSide, false)}),
};
// The general waiting state of a soldier in a fight, to which grenades, the buddy meeting and the
// closing clips return. The signals and the flag test can act at any time, while range, grenades
// and the timer are judged at the loop point.
const CONTROL_TRANSITION t_aiState135[] = {
    to(&uniIdleBranch, 0, 0, {cb(C_stateAiIsMelee, false)}),
    to(&aiState158, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false), cb(C_stateAiMayNotRaiseAlarm, false)}),
    to(&aiState026, 2, 0, {cb(C_stateAiTakeSignal16, false)}),
    to(&aiState029, 2, 0, {cb(C_stateAiTakeSignal17, false)}),
    to(&aiState128, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiTargetWithinSightX15, false)}),
    to(&aiState066, 2, 0, {cb(C_stateAiPlacedFlag2AndSeen, false)}),
    to(&aiState134, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiShouldThrowGrenade, false)}),
    to(&aiState134, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiShouldThrowGrenadeB, false)}),
    to(&aiState077, 8, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHighCombatLevel, false)}),
};
// After the meeting with a buddy the soldier goes for the alarm if a point is available, otherwise
// he joins the wait in aiState135. The three forms of the meeting all end here, which keeps this
// choice in one place.
const CONTROL_TRANSITION t_aiState136[] = {
    to(&aiState086, 0, C_stateAiBridgeIn, {cb(C_stateAiAlarmPointAvailable, false)}),
    to(&aiState135, 0, 0, {}),
};
// Plays 10250 for one loop before the choice in aiState136. This form of the meeting, aiState138
// and then 137, runs no C_stateAiMeetBuddy, unlike the two with 10190 and 10191.
const CONTROL_TRANSITION t_aiState137[] = {
    to(&aiState136, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState138[] = {
    to(&aiState137, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Second half of animation 10190. C_stateAiMeetBuddy runs on entry, and besides the end of the
// clip its entry result is among the conditions for going on to aiState136.
const CONTROL_TRANSITION t_aiState139[] = {
    to(&aiState136, 8, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), csCond(CSCOND_ENTER_RESULT, 0, true)}),
};
const CONTROL_TRANSITION t_aiState140[] = {
    to(&aiState139, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1)}),
};
const CONTROL_TRANSITION t_aiState141[] = {
    to(&aiState136, 8, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), csCond(CSCOND_ENTER_RESULT, 0, true)}),
};
const CONTROL_TRANSITION t_aiState142[] = {
    to(&aiState141, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1)}),
};
// Runs to a buddy. The three rows on the update result share it out: the first random test leads
// to aiState138, the second, tried only when the first failed, to aiState140, and what remains to
// aiState142. The plain row must stay below the random ones.
const CONTROL_TRANSITION t_aiState143[] = {
    to(&aiState135, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState138, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0), csCond(CSCOND_RANDOM, 337)}),
    to(&aiState140, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0), csCond(CSCOND_RANDOM, 337)}),
    to(&aiState142, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState078, 2, C_stateAiBridgeOut, {cb(C_stateAiSpotsTarget, false)}),
};
// The stop at a route point in the alerted patrol. C_stateAiRouteAdvance sits in the ex slot of
// the record and not on a row, so it belongs to leaving the state whatever the reason for leaving
// was.
const CONTROL_TRANSITION t_aiState144[] = {
    to(&aiState113, 9, 0, {cb(C_stateAiSpotsTarget, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState090, 2, 0, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState098, 2, 0, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
    to(&aiState146, 0, C_stateAiBridgeIn, {cb(C_stateAiRouteWaitOver, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Turns to the next route point. It is entered when C_stateAiRouteFlagA2 passes in aiState146, and
// C_stateAiClearRouteFlagA2 in its ex slot takes the flag back. With the flag still set,
// aiState146 would come straight here again.
const CONTROL_TRANSITION t_aiState145[] = {
    to(&aiState146, 0, 0, {cb(C_stateAiTurnToRoutePoint, false)}),
};
// The alerted patrol. Reactions to the hero, a buddy and an alarm stand above the route rows, so a
// soldier who notices something leaves before he starts a wait. The timer row takes him down to
// the normal walk through aiState117.
const CONTROL_TRANSITION t_aiState146[] = {
    to(&aiState113, 9, 0, {cb(C_stateAiSpotsTarget, false), cb(C_stateAiHeroNoiseHeard, false), cb(C_stateAiHearsHero, false)}),
    to(&aiState143, 2, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHasBuddy, false)}),
    to(&aiState090, 2, C_stateAiBridgeOut, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState098, 2, C_stateAiBridgeOut, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
    to(&aiState117, 0, C_stateAiBridgeOut, {cb(C_stateAiAlertTimerExpired, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState144, 2, C_stateAiBridgeOut, {cb(C_stateAiRouteWaitStart, false)}),
    to(&aiState144, 0, C_stateAiBridgeOut, {cb(C_stateAiRouteCountDown, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState145, 2, 0, {cb(C_stateAiRouteFlagA2, false)}),
};
const CONTROL_TRANSITION t_aiState147[] = {
    to(&aiState146, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Decides what a soldier does after a sighting: fetch a buddy, raise the alarm, or take up his
// patrol at the alerted pace. On the route he joins it through aiState147, off it he first walks
// there by aiState119.
const CONTROL_TRANSITION t_aiState148[] = {
    to(&aiState143, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHasBuddy, false)}),
    to(&aiState086, 2, C_stateAiBridgeIn, {cb(C_stateAiAlarmPointAvailable, false)}),
    to(&aiState147, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiOnRoute, false)}),
    to(&aiState119, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHasRoutes, false)}),
    to(&aiState119, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAwayFromHome, false)}),
    to(&aiState087, 10, 0, {cb(C_stateAiSpotsTargetNear, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&soldierGuardIdle, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false)}),
};
const CONTROL_TRANSITION t_aiState149[] = {
    to(&aiState148, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The three patrols have the same shape of wait, turn and walk: 144 to 146 with animation 10121,
// 150 to 152 with 10031, and 154 to 156 with 10021. A change in how route points are handled has
// to be made in all three.
const CONTROL_TRANSITION t_aiState150[] = {
    to(&aiState149, 10, 0, {cb(C_stateAiNoticesHero, false), cb(C_stateAiSpotsTarget, false)}),
    to(&aiState106, 2, 0, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState107, 2, 0, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
    to(&aiState152, 0, C_stateAiBridgeIn, {cb(C_stateAiRouteWaitOver, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState151[] = {
    to(&aiState152, 0, 0, {cb(C_stateAiTurnToRoutePoint, false)}),
};
// The bored patrol. When the alert timer expires it goes back to the normal patrol through
// aiState022, and aiState156 comes here the same way through aiState153. The lead-out 10032 plays
// first because of the bridge word.
const CONTROL_TRANSITION t_aiState152[] = {
    to(&aiState022, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlertTimerExpired, false)}),
    to(&aiState149, 10, C_stateAiBridgeOut, {cb(C_stateAiNoticesHero, false), cb(C_stateAiSpotsTarget, false), cb(C_stateAiHasBuddy, false)}),
    to(&aiState106, 2, C_stateAiBridgeOut, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState107, 2, C_stateAiBridgeOut, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
    to(&aiState150, 2, C_stateAiBridgeOut, {cb(C_stateAiRouteWaitStart, false)}),
    to(&aiState150, 0, C_stateAiBridgeOut, {cb(C_stateAiRouteCountDown, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState151, 2, 0, {cb(C_stateAiRouteFlagA2, false)}),
};
// Plays 10030 itself and then enters aiState152 by name. That animation is the bridge's lead-in
// for 10031, which is why the row needs no bridge word.
const CONTROL_TRANSITION t_aiState153[] = {
    to(&aiState152, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState154[] = {
    to(&aiState149, 10, 0, {cb(C_stateAiNoticesHero, false), cb(C_stateAiSpotsTarget, false)}),
    to(&aiState106, 2, 0, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState107, 2, 0, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
    to(&aiState156, 0, C_stateAiBridgeIn, {cb(C_stateAiRouteWaitOver, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState155[] = {
    to(&aiState156, 0, 0, {cb(C_stateAiTurnToRoutePoint, false)}),
};
// The normal patrol. It adds C_stateAiCanBeBored to the timer test, so only a soldier for whom
// that passes changes to the bored walk. The ways out for waiting and for alarms carry the
// lead-out 10022 by the bridge word, the turn in aiState155 does not because it keeps animation
// 10021.
const CONTROL_TRANSITION t_aiState156[] = {
    to(&aiState153, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiCanBeBored, false), cb(C_stateAiAlertTimerExpired, false)}),
    to(&aiState149, 10, C_stateAiBridgeOut, {cb(C_stateAiNoticesHero, false), cb(C_stateAiSpotsTarget, false), cb(C_stateAiHasBuddy, false)}),
    to(&aiState106, 2, C_stateAiBridgeOut, {cb(C_stateAiReactToAlarm, false)}),
    to(&aiState107, 2, C_stateAiBridgeOut, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
    to(&aiState154, 2, C_stateAiBridgeOut, {cb(C_stateAiRouteWaitStart, false)}),
    to(&aiState154, 0, C_stateAiBridgeOut, {cb(C_stateAiRouteCountDown, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState155, 2, 0, {cb(C_stateAiRouteFlagA2, false)}),
};
// Starts the first route. If C_stateAiInBridgeLoop passes along with the entry result, the soldier
// goes straight to the patrol. Otherwise 10020, the starting clip, plays to its end.
const CONTROL_TRANSITION t_aiState157[] = {
    to(&aiState156, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0), cb(C_stateAiInBridgeLoop, false)}),
    to(&aiState156, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Return to normal. Near the route start the soldier joins it directly; aiState157 plays the
// lead-in 10020 itself. Otherwise aiState115 takes him there with a bridge, but only at the loop
// point, after the test for a visible target.
const CONTROL_TRANSITION t_aiState158[] = {
    to(&aiState157, 0, 0, {cb(C_stateAiNearRouteStart, false)}),
    to(&aiState104, 0, 0, {cb(C_stateAiSpotsTarget, false)}),
    to(&aiState115, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// The first decision of an ordinary soldier. Melee is tested first because it leaves the soldier's
// table altogether. A route leads to aiState158, and everyone else becomes a guard in
// soldierGuardIdle.
const CONTROL_TRANSITION t_soldierStart[] = {
    to(&uniIdleBranch, 0, 0, {cb(C_stateAiIsMelee, false)}),
    to(&aiState158, 2, 0, {cb(C_stateAiHasRoutes, false)}),
    to(&soldierGuardIdle, 2, 0, {}),
};
// Builds the path to the last sighting like aiState082, but plays 10221 and so enters aiState081
// without a bridge. Its entry result leads to the room search in aiState123.
const CONTROL_TRANSITION t_aiState160[] = {
    to(&aiState123, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState081, 0, 0, {}),
};
// Plays 10011 and then enters the room search with the lead-in 10220. It goes to aiState122 and
// not to aiState123, since the path was already built on entering aiState162.
const CONTROL_TRANSITION t_aiState161[] = {
    to(&aiState122, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The path to the hero's room is built on entry and its result decides: a soldier who gets one
// sets off through aiState161, the others settle as guards. No path is freed in this record,
// because aiState161 and aiState122 still follow it.
const CONTROL_TRANSITION t_aiState162[] = {
    to(&aiState161, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0)}),
    to(&soldierGuardIdle, 0, 0, {}),
};
// Runs the route in the hunting animation 10221. Any of the signs of the hero leads to the chase
// through aiState160, and when the route reports its end the soldier goes over to the room search
// through aiState162.
const CONTROL_TRANSITION t_aiState163[] = {
    to(&aiState160, 8, 0, {cb(C_stateAiHearsHero, false), cb(C_stateAiSpotsTarget, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState162, 0, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Start of a soldier who hunts from the beginning: near a route he runs it first in aiState163,
// otherwise he looks for the hero's room at once.
const CONTROL_TRANSITION t_soldierStartB[] = {
    to(&aiState163, 0, 0, {cb(C_stateAiNearRouteStart, false)}),
    to(&aiState162, 0, 0, {}),
};
// Stays in the same state for good: the single row leads back to itself each time animation 10010
// ends.
const CONTROL_TRANSITION t_aiState165[] = {
    to(&aiState165, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Holds the soldier until C_stateAiNoDirectorCam passes. The record sets a flag with
// C_stateAiSetFlag21 on entry and has C_stateAiClearFlag21 in its ex slot, so the flag covers the
// wait and not the idle state that follows.
const CONTROL_TRANSITION t_soldierStartE[] = {
    to(&aiState165, 0, 0, {cb(C_stateAiNoDirectorCam, false)}),
};
const CONTROL_TRANSITION t_aiState167[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Reached from the idle group around soldierStartC when C_stateAiMissionFlag9 passes. Being in the
// hero's room is required for both ways of waking. A noise acts at once, a raised alarm at the
// loop point.
const CONTROL_TRANSITION t_aiState168[] = {
    to(&aiState168, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiRandomSpeedGrumble, false)}),
    to(&aiState167, 2, 0, {cb(C_stateAiHeroNoiseRaisesAlarm, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState167, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlarmRaised, false), cb(C_stateAiInHeroRoom, false)}),
};
const CONTROL_TRANSITION t_aiState169[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The idle animations of this group start with the same three rows: the mission flag, a noise in
// the room, the alarm in the room. Below them comes chance: the arguments 204, 163 and 122 are
// tried in turn and the last row takes what is left to soldierStartC.
const CONTROL_TRANSITION t_aiState170[] = {
    to(&aiState168, 0, 0, {cb(C_stateAiMissionFlag9, false)}),
    to(&aiState169, 0, 0, {cb(C_stateAiHeroNoiseRaisesAlarm, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState169, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlarmRaised, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState174, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 204)}),
    to(&aiState173, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 163)}),
    to(&aiState172, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 122)}),
    to(&soldierStartC, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Can be entered from aiState172 alone within the group, and goes on to aiState170 by chance. If
// the random row fails, animation 11414 goes round again, as there is no plain row below it.
const CONTROL_TRANSITION t_aiState171[] = {
    to(&aiState168, 0, 0, {cb(C_stateAiMissionFlag9, false)}),
    to(&aiState169, 0, 0, {cb(C_stateAiHeroNoiseRaisesAlarm, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState169, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlarmRaised, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState170, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 256)}),
};
// Leads either to aiState171 or, by the plain loop row, to aiState170, so this clip is played for
// one round before the group moves on.
const CONTROL_TRANSITION t_aiState172[] = {
    to(&aiState168, 0, 0, {cb(C_stateAiMissionFlag9, false)}),
    to(&aiState169, 0, 0, {cb(C_stateAiHeroNoiseRaisesAlarm, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState169, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlarmRaised, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState171, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 682)}),
    to(&aiState170, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Shares its shape with aiState174: back to soldierStartC, over to the other of the two, or on to
// aiState172. The second random test applies only after the first has failed, so its argument 512
// is a share of the remainder and not of all cases.
const CONTROL_TRANSITION t_aiState173[] = {
    to(&aiState168, 0, 0, {cb(C_stateAiMissionFlag9, false)}),
    to(&aiState169, 0, 0, {cb(C_stateAiHeroNoiseRaisesAlarm, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState169, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlarmRaised, false), cb(C_stateAiInHeroRoom, false)}),
    to(&soldierStartC, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 341)}),
    to(&aiState174, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState172, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState174[] = {
    to(&aiState168, 0, 0, {cb(C_stateAiMissionFlag9, false)}),
    to(&aiState169, 0, 0, {cb(C_stateAiHeroNoiseRaisesAlarm, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState169, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlarmRaised, false), cb(C_stateAiInHeroRoom, false)}),
    to(&soldierStartC, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 341)}),
    to(&aiState173, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState172, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// The resting animation of the group. Unlike aiState170, aiState172, aiState173 and aiState174 it
// has no plain loop row, so when all three random rows fail the soldier simply stays with 11413.
const CONTROL_TRANSITION t_soldierStartC[] = {
    to(&aiState168, 0, 0, {cb(C_stateAiMissionFlag9, false)}),
    to(&aiState169, 0, 0, {cb(C_stateAiHeroNoiseRaisesAlarm, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState169, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiAlarmRaised, false), cb(C_stateAiInHeroRoom, false)}),
    to(&aiState174, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 204)}),
    to(&aiState173, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 256)}),
    to(&aiState172, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 341)}),
};
// After the descent animation 10050 the soldier goes straight into the chase: aiState082 builds a
// path to the last sighting and sorts out the case where that does not succeed.
const CONTROL_TRANSITION t_soldierStartD[] = {
    to(&aiState082, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Plays 10110 slowly, at 0.4, for one loop and then starts over in soldierStartF. Both
// soldierStartF and aiState181 come here when C_stateAiHeroInStruggleState passes.
const CONTROL_TRANSITION t_aiState177[] = {
    to(&soldierStartF, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Turns until the update reports success and then goes back to the return target. aiState180 and
// aiState181 both send the soldier here, so naming one of them would lose the other. The second
// row hands over to aiState179 when the hero changes sides.
const CONTROL_TRANSITION t_aiState178[] = {
    back(2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState179, 2, 0, {cb(C_stateAiHeroOnPosSide, false)}),
};
const CONTROL_TRANSITION t_aiState179[] = {
    back(2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState178, 2, 0, {cb(C_stateAiHeroOnNegSide, false)}),
};
// The attack of this soldier, with C_stateAiStruggleDrain as its update. The two turning rows
// share one update test and the side test separates them, so the row with the side has to be
// first. A lost target ends the attack, as does a time above 1024 when C_stateAiHeroNotMarked
// passes.
const CONTROL_TRANSITION t_aiState180[] = {
    to(&aiState179, 0, 0, {csCond(CSCOND_UPDATE_RESULT, 0, true), cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState178, 0, 0, {csCond(CSCOND_UPDATE_RESULT, 0, true)}),
    to(&soldierStartF, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 1024), cb(C_stateAiHeroNotMarked, false)}),
    to(&soldierStartF, 0, 0, {cb(C_stateAiTargetLost, false)}),
};
// The watch before the attack. The row to aiState180 also requires that C_strikesHeroNotInStrike
// and C_stateAiSpotsTarget pass, and it stands above the turns, so a soldier who can attack does
// not turn first.
const CONTROL_TRANSITION t_aiState181[] = {
    to(&aiState177, 2, 0, {cb(C_stateAiHeroInStruggleState, false)}),
    to(&aiState180, 0, 0, {cb(C_stateAiStruggleOver, false), cb(C_strikesHeroNotInStrike, false), cb(C_stateAiSpotsTarget, false)}),
    to(&aiState179, 0, 0, {csCond(CSCOND_UPDATE_RESULT, 0, true), cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState178, 0, 0, {csCond(CSCOND_UPDATE_RESULT, 0, true)}),
};
// Home of the soldierF definition, which also names it as stance and return state. Seeing, hearing
// or suspecting the hero all lead to aiState181, in three separate rows, so any one of them is
// enough.
const CONTROL_TRANSITION t_soldierStartF[] = {
    to(&aiState177, 2, 0, {cb(C_stateAiHeroInStruggleState, false)}),
    to(&aiState181, 2, 0, {cb(C_stateAiSpotsTarget, false)}),
    to(&aiState181, 2, 0, {cb(C_stateAiHearsHero, false)}),
    to(&aiState181, 2, 0, {cb(C_stateAiSuspicionRaisesAlarm, false)}),
};
const CONTROL_TRANSITION t_aiState183[] = {
    to(&soldierGuardIdle, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// A run to the alarm point with the hunting animation 10221. Unlike aiState086 it leads on to the
// room search in aiState123 and not to pressing the alarm. An entry result sends the soldier back
// to his route.
const CONTROL_TRANSITION t_aiState184[] = {
    to(&aiState119, 0, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState123, 0, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState160, 8, 0, {cb(C_stateAiHearsHero, false), cb(C_stateAiSpotsTarget, false)}),
};
const CONTROL_TRANSITION t_aiState185[] = {
    to(&aiState013, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState186[] = {
    to(&aiState078, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Enters the slow approach in aiState125 after animation 10117, with the bridge for 10212. It runs
// C_stateAiReleaseLookHuntingB as aiState126 does, but has no other destinations.
const CONTROL_TRANSITION t_aiState187[] = {
    to(&aiState125, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState188[] = {
    to(&aiState135, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The throw of aiState130 for scripted use: the clip 10143 and event 2 are the same, but
// aiState188 runs C_stateAiThrowScriptedGrenade instead of the ordinary throw.
const CONTROL_TRANSITION t_aiState189[] = {
    to(&aiState188, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_EVENT, 2)}),
};
const CONTROL_TRANSITION t_aiState190[] = {
    to(&aiState160, 8, 0, {cb(C_stateAiHearsHero, false), cb(C_stateAiSpotsTarget, false), cb(C_stateAiHeroNoiseHeard, false)}),
    to(&aiState162, 0, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Plays 10220 as its own lead-in and then runs the route in aiState190, which has the same rows as
// aiState163. The route is started here, so aiState190 has C_stateAiOrdinalAnimSpeedB on entry and
// not C_stateAiStartRouteHunting.
const CONTROL_TRANSITION t_aiState191[] = {
    to(&aiState190, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState192[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState193[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState194[] = {
    to(&aiState063, 0, C_stateAiBridgeIn, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Starts itself again at the end of 10192. aiState196 plays the same animation but passes to
// strikeVictimWait once the time is above 102.
const CONTROL_TRANSITION t_aiState195[] = {
    to(&aiState195, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState196[] = {
    to(&strikeVictimWait, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 102)}),
};
const CONTROL_TRANSITION t_aiState197[] = {
    to(&aiState197, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState198[] = {
    to(&strikeVictimWait, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The middle of a collapse: aiState200 opens it with 10040, this one goes round with 10041, and
// aiState198 closes it with 10042. The time limit of 5120 is judged at the loop point, so the real
// stay runs on to the end of the round in progress.
const CONTROL_TRANSITION t_aiState199[] = {
    to(&aiState199, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiRandomAnimSpeed, false)}),
    to(&aiState198, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_TIME_IN_STATE_ABOVE, 5120)}),
};
const CONTROL_TRANSITION t_aiState200[] = {
    to(&aiState199, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState201[] = {
    to(&strikeVictimWait, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Same structure with 10045, 10046 and 10047, and a shorter limit of 3072. Here too the limit is
// tested together with the loop, so the closing clip starts from the end of a cycle.
const CONTROL_TRANSITION t_aiState202[] = {
    to(&aiState201, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_TIME_IN_STATE_ABOVE, 3072)}),
};
const CONTROL_TRANSITION t_aiState203[] = {
    to(&aiState202, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Chooses the kind of throw for the states that fire at a chosen character. Both throws leave
// through the return target, and that is what brings the soldier back to the state he was firing
// from.
const CONTROL_TRANSITION t_aiState204[] = {
    to(&aiState046, 0, 0, {cb(C_stateAiGrenadeFlag5, false)}),
    to(&aiState048, 0, 0, {}),
};
// Fires at the chosen character for as long as C_stateAiTypeFlag22 holds, then leaves for
// aiState052. The throw through aiState204 comes second, so a soldier whose flag has gone does not
// start another grenade.
const CONTROL_TRANSITION t_aiState205[] = {
    to(&aiState052, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiNotTypeFlag22, false)}),
    to(&aiState204, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiGrenadeChance, false)}),
};
// The version without the type flag. It ends when there is no chosen character left or when the
// time in state is above 10240, both at the loop point, and it has no grenade row.
const CONTROL_TRANSITION t_aiState206[] = {
    to(&aiState052, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiNoChosenChar, false)}),
    to(&aiState052, 0, C_stateAiBridgeOut, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_TIME_IN_STATE_ABOVE, 10240)}),
};
// Turns towards the chosen character and changes over to aiState208 when he is behind. Two rows
// test the finished turn: the one with the type flag leads to aiState205 and has to come before
// the plain one to aiState206.
const CONTROL_TRANSITION t_aiState207[] = {
    to(&aiState208, 0, 0, {cb(C_stateAiChosenCharBehind, false)}),
    to(&aiState205, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0), cb(C_stateAiTypeFlag22, false)}),
    to(&aiState206, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
const CONTROL_TRANSITION t_aiState208[] = {
    to(&aiState207, 0, 0, {cb(C_stateAiChosenCharAhead, false)}),
    to(&aiState205, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0), cb(C_stateAiTypeFlag22, false)}),
    to(&aiState206, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Picks the first turning direction once animation 10240 has ended. aiState207 and aiState208 can
// still change places afterwards, so this choice saves a wrong start but does not bind the turn.
const CONTROL_TRANSITION t_aiState209[] = {
    to(&aiState208, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), cb(C_stateAiChosenCharBehind, false)}),
    to(&aiState207, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The move without a curve box. A throw is tried at the loop point, and the finished update leads
// to aiState052. aiState212 and aiState213 are the versions that have a box to keep to.
const CONTROL_TRANSITION t_aiState210[] = {
    to(&aiState204, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiGrenadeChance, false)}),
    to(&aiState052, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Goes back to whatever state the return target holds after one round of 10255. aiState212 and
// aiState213 use it as their way out when none of their other rows passes.
const CONTROL_TRANSITION t_aiState211[] = {
    back(2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Rolls with 10256 and changes to aiState213, with 10257, when C_aiCurveBoxNotAhead passes. All
// rows are tied to the loop point, so a round is finished before the direction changes, and the
// last one makes sure the state lasts a single round.
const CONTROL_TRANSITION t_aiState212[] = {
    to(&aiState213, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_aiCurveBoxNotAhead, false)}),
    to(&aiState204, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiGrenadeChance, false)}),
    to(&aiState052, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState211, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState213[] = {
    to(&aiState212, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_aiCurveBoxNotAhead, false)}),
    to(&aiState204, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiGrenadeChance, false)}),
    to(&aiState052, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState211, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// Sorts the soldiers after animation 10240: without a curve box into aiState210, the others into
// aiState213. Both rows wait for the same end, so the test for the box has to come first.
const CONTROL_TRANSITION t_aiState214[] = {
    to(&aiState210, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), cb(C_aiHasNoCurveBox, false)}),
    to(&aiState213, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Follows a character's route for more than one kind of owner, and the first rows sort them. A
// soldier who notices the hero breaks off. C_stateAiStateFlag19 and security devices go back to
// the return target, melee to the return branch, and the rest turn home through aiState112.
const CONTROL_TRANSITION t_aiState215[] = {
    to(&aiState113, 1, 0, {cb(C_stateAiIsSoldier, false), cb(C_stateAiSpotsTarget, false)}),
    to(&aiState113, 1, 0, {cb(C_stateAiIsSoldier, false), cb(C_stateAiHearsHero, false)}),
    back(2, 0, {cb(C_stateAiStateFlag19, false), csCond(CSCOND_UPDATE_RESULT, 0)}),
    back(2, C_stateAiBridgeOut, {cb(C_securityIsSecurityDevice, false), csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&soldierReturnBranch, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0), cb(C_stateAiIsMelee, false)}),
    to(&aiState112, 2, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    back(0, 0, {cb(C_stateAiStateFlag19, false), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiType30Voices, false)}),
};
// Walks along a path to the chosen character. The rows for C_stateAiStateFlag19 and for type 25
// leave through the return target. After them come the melee rows, and the last row sends the
// remaining soldiers home whether it was the entry or the update that gave the result.
const CONTROL_TRANSITION t_aiState216[] = {
    to(&aiState216, 0, C_stateAiBridgeOut, {cb(C_stateAiOrdinalAnimSpeed, false)}),
    back(2, C_stateAiBridgeOut, {cb(C_stateAiStateFlag19, false), csCond(CSCOND_ENTER_RESULT, 0, true)}),
    back(2, C_stateAiBridgeOut, {cb(C_stateAiStateFlag19, false), csCond(CSCOND_UPDATE_RESULT, 0)}),
    back(2, C_stateAiBridgeOut, {cb(C_miscbossIsType25, false), csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true), cb(C_stateAiIsMelee, false)}),
    to(&soldierReturnBranch, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0), cb(C_stateAiIsMelee, false)}),
    to(&aiState112, 10, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true), csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// The same way with the faster animation 10121. Its first row leads to aiState216 and carries
// C_stateAiOrdinalAnimSpeed as a condition. The others match the rows there, and changes to the
// owners' order belong in both arrays.
const CONTROL_TRANSITION t_aiState217[] = {
    to(&aiState216, 0, C_stateAiBridgeOut, {cb(C_stateAiOrdinalAnimSpeed, false)}),
    back(2, C_stateAiBridgeOut, {cb(C_stateAiStateFlag19, false), csCond(CSCOND_ENTER_RESULT, 0, true)}),
    back(2, C_stateAiBridgeOut, {cb(C_stateAiStateFlag19, false), csCond(CSCOND_UPDATE_RESULT, 0)}),
    back(2, C_stateAiBridgeOut, {cb(C_miscbossIsType25, false), csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true), cb(C_stateAiIsMelee, false)}),
    to(&soldierReturnBranch, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0), cb(C_stateAiIsMelee, false)}),
    to(&aiState112, 10, C_stateAiBridgeOut, {csCond(CSCOND_ENTER_RESULT, 0, true), csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Passes straight on to aiState058. Its purpose lies in its entry call,
// C_stateAiEnterHuntingResetTimer, which the ordinary way into aiState058 does not run.
const CONTROL_TRANSITION t_aiState218[] = {
    to(&aiState058, 0, 0, {}),
};
const CONTROL_TRANSITION t_aiState219[] = {
    to(&aiState218, 2, C_stateAiBridgeIn, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState219, 2, 0, {cb(C_stateAiActionPointBehind, false)}),
};
const CONTROL_TRANSITION t_aiState220[] = {
    to(&aiState218, 2, C_stateAiBridgeIn, {csCond(CSCOND_UPDATE_RESULT, 0)}),
    to(&aiState219, 2, 0, {cb(C_stateAiActionPointBehind, false)}),
};
const CONTROL_TRANSITION t_aiState221[] = {
    to(&aiState220, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Third version of the run to an action point, ending in aiState220 and then aiState218. An entry
// result skips the stop in aiState221 and begins with the turn.
const CONTROL_TRANSITION t_aiState222[] = {
    to(&aiState220, 0, 0, {csCond(CSCOND_ENTER_RESULT, 0, true)}),
    to(&aiState221, 2, 0, {csCond(CSCOND_UPDATE_RESULT, 0)}),
};
// Turns while it listens: the way out names C_stateAiHearsNoHero as well as the facing test, and
// leads through aiState218 so that the timer is reset before aiState058. The opposite side hands
// over to aiState224.
const CONTROL_TRANSITION t_aiState223[] = {
    to(&aiState224, 0, 0, {cb(C_stateAiHeroOnNegSide, false)}),
    to(&aiState218, 10, 0, {cb(C_stateAiHearsNoHero, false), cb(C_stateAiFacingTarget5, false)}),
};
const CONTROL_TRANSITION t_aiState224[] = {
    to(&aiState223, 0, 0, {cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState218, 10, 0, {cb(C_stateAiHearsNoHero, false), cb(C_stateAiFacingTarget5, false)}),
};
const CONTROL_TRANSITION t_aiState225[] = {
    to(&aiState135, 2, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Has no animation of its own and waits for the one playing, then goes to the queued state. It is
// used like a connecting state without a clip, and its record carries 0x20080000 and 0x100 as
// flags.
const CONTROL_TRANSITION t_aiState226[] = {
    queued(8, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
// A path home with animation 11431. A freak is handed to freakHandBack before the path result is
// looked at, otherwise it would end in aiState013 like the others. 11431 is a loop of the bridge
// table, so the second row asks for its lead-out.
const CONTROL_TRANSITION t_aiState227[] = {
    to(&freakHandBack, 0, 0, {cb(C_freakIsFreak, false)}),
    to(&aiState013, 8, C_stateAiBridgeOut, {csCond(CSCOND_UPDATE_RESULT, 0), csCond(CSCOND_ENTER_RESULT, 0, true)}),
};
const CONTROL_TRANSITION t_aiState228[] = {
    to(&aiState058, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState229[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState230[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// The calm state of the 1145x group. A hero in the front half leads to aiState229 and one close
// behind to aiState230. The last row moves to aiState236, which plays the same animation 11451 but
// has the throw rows.
const CONTROL_TRANSITION t_aiState231[] = {
    to(&aiState229, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHeroInFrontHalf, false), cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState229, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHeroNoiseHeard, false), cb(C_stateAiHeroInFrontHalf, false)}),
    to(&aiState230, 2, 0, {cb(C_stateAiTargetWithin5, false), cb(C_stateAiHearsHero, false), cb(C_stateAiHeroBehindHalf, false)}),
    to(&aiState232, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512), cb(C_stateAiHeroBehindHalf, false)}),
    to(&aiState236, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiInHeroRoomB, false), cb(C_stateAiTargetInView, false), cb(C_stateAiHeroInFrontHalf, false)}),
};
// A glance behind, 11452 at 0.33 speed, and back to aiState231. aiState233 plays it as well but
// returns to aiState236, so the soldier keeps the alertness he had.
const CONTROL_TRANSITION t_aiState232[] = {
    to(&aiState231, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState233[] = {
    to(&aiState236, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState234[] = {
    to(&aiState231, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Plays the start of 11453 until the time is above 256, then aiState234 continues the same
// animation and runs C_stateAiThrowGrenadeMarked on entry. Afterwards the soldier falls back to
// the calm aiState231.
const CONTROL_TRANSITION t_aiState235[] = {
    to(&aiState234, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 256)}),
};
// The alert counterpart of aiState231. The first four rows are the same apart from their way back.
// The two for the throw differ in their tests and in chance, 256 with C_stateAiTypeFlag30 and 512
// with C_stateAiTargetInView.
const CONTROL_TRANSITION t_aiState236[] = {
    to(&aiState229, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHeroInFrontHalf, false), cb(C_stateAiHeroOnPosSide, false)}),
    to(&aiState229, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), cb(C_stateAiHeroNoiseHeard, false), cb(C_stateAiHeroInFrontHalf, false)}),
    to(&aiState230, 2, 0, {cb(C_stateAiTargetWithin5, false), cb(C_stateAiHearsHero, false), cb(C_stateAiHeroBehindHalf, false)}),
    to(&aiState233, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512), cb(C_stateAiHeroBehindHalf, false)}),
    to(&aiState235, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 256), cb(C_stateAiInHeroRoomB, false), cb(C_stateAiTargetInHearing, false), cb(C_stateAiHeroInFrontHalf, false), cb(C_stateAiTypeFlag30, false)}),
    to(&aiState235, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512), cb(C_stateAiInHeroRoomB, false), cb(C_stateAiTargetInHearing, false), cb(C_stateAiTargetInView, false), cb(C_stateAiHeroInFrontHalf, false)}),
};
const CONTROL_TRANSITION t_aiState237[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Waits until the hero comes within 10 and is heard, or within 0.9 whether heard or not. The
// second row covers a hero who creeps up without a sound.
const CONTROL_TRANSITION t_aiState238[] = {
    to(&aiState237, 2, 0, {cb(C_stateAiTargetWithin10, false), cb(C_stateAiHearsHero, false)}),
    to(&aiState237, 2, 0, {cb(C_stateAiTargetWithin0p9, false)}),
};
const CONTROL_TRANSITION t_aiState239[] = {
    to(&strikeVictimWait, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Last step of the 978x attack: aiState241 lunges, this state runs C_stateAiGrabHero on entry with
// 9788, and soldierReturnBranch takes over when the clip ends.
const CONTROL_TRANSITION t_aiState240[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState241[] = {
    to(&aiState240, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Waits for two tests together, C_harekBehaviourFlag1Clear and C_stateAiCanSeeTarget. There is no
// timer, so the soldier stays with 9785 until the hero is in sight.
const CONTROL_TRANSITION t_aiState242[] = {
    to(&aiState241, 2, 0, {cb(C_harekBehaviourFlag1Clear, false), cb(C_stateAiCanSeeTarget, false)}),
};
const CONTROL_TRANSITION t_aiState243[] = {
    to(&aiState242, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState244[] = {
    to(&aiState243, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState245[] = {
    to(&aiState244, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Keeps the long wait of the chain 247, 246, 245, 244, 243, 242, in which each state plays the
// next animation from 9780 to 9785. The time limit of 2048 is judged at the loop, so 9782 does not
// cut into a round.
const CONTROL_TRANSITION t_aiState246[] = {
    to(&aiState245, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_TIME_IN_STATE_ABOVE, 2048)}),
};
const CONTROL_TRANSITION t_aiState247[] = {
    to(&aiState246, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState248[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Takes the route up again where aiState157 would start it anew: the same clip 10020, but with
// C_stateAiResumeRoute as the entry call. aiState250 does the same for the alerted patrol with
// 10120.
const CONTROL_TRANSITION t_aiState249[] = {
    to(&aiState156, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState250[] = {
    to(&aiState146, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// One of five idle clips with the same rows. At the loop point it goes to the chooser aiState255
// or to aiState256, and the remaining rows react to the hero in the room. A change here has to be
// repeated in aiState252, 253, 254 and 256.
const CONTROL_TRANSITION t_aiState251[] = {
    to(&aiState255, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState256, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false)}),
    to(&aiState258, 2, 0, {cb(C_stateAiAlarmOnHeroFighting, false)}),
};
const CONTROL_TRANSITION t_aiState252[] = {
    to(&aiState255, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState256, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false)}),
    to(&aiState258, 2, 0, {cb(C_stateAiAlarmOnHeroFighting, false)}),
};
const CONTROL_TRANSITION t_aiState253[] = {
    to(&aiState255, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState256, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false)}),
    to(&aiState258, 2, 0, {cb(C_stateAiAlarmOnHeroFighting, false)}),
};
const CONTROL_TRANSITION t_aiState254[] = {
    to(&aiState255, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState256, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false)}),
    to(&aiState258, 2, 0, {cb(C_stateAiAlarmOnHeroFighting, false)}),
};
// The chooser of the idle clips. Its rows use arguments 102, 337 and 337, and the plain last one
// takes the remainder. They are drawn one after another, so the second 337 applies only to cases
// that the first two rows left over.
const CONTROL_TRANSITION t_aiState255[] = {
    to(&aiState251, 0, 0, {csCond(CSCOND_RANDOM, 102)}),
    to(&aiState252, 0, 0, {csCond(CSCOND_RANDOM, 337)}),
    to(&aiState253, 0, 0, {csCond(CSCOND_RANDOM, 337)}),
    to(&aiState254, 0, 0, {}),
};
const CONTROL_TRANSITION t_aiState256[] = {
    to(&aiState255, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState256, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiAlarmRaised, false)}),
    to(&aiState257, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState258, 2, 0, {cb(C_stateAiInHeroRoom, false), cb(C_stateAiTypeFlag18, false)}),
    to(&aiState258, 2, 0, {cb(C_stateAiAlarmOnHeroFighting, false)}),
};
const CONTROL_TRANSITION t_aiState257[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState258[] = {
    to(&soldierReturnBranch, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Plays 11532 for one round and returns to aiState260, the longer-lasting state. There the random
// row with 204 decides at each loop whether the clip is shown again.
const CONTROL_TRANSITION t_aiState259[] = {
    to(&aiState260, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
};
const CONTROL_TRANSITION t_aiState260[] = {
    to(&aiState259, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 204)}),
};
const CONTROL_TRANSITION t_aiState261[] = {
    to(&aiState260, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Changes by chance between 11535 and 11534, played here and in aiState266, until
// C_stateAiLingered5s passes. That row is not tied to the loop, so it may end a clip in mid-round.
// The time it measures is reset on entering aiState267.
const CONTROL_TRANSITION t_aiState262[] = {
    to(&aiState266, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState262, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState265, 0, 0, {cb(C_stateAiLingered5s, false)}),
};
// Names a null state through the plain helper, without the queued or return word that the other
// null destinations in this table carry. aiState273 does the same, but waits for its animation to
// end.
const CONTROL_TRANSITION t_aiState263[] = {
    to(nullptr, 0, 0, {}),
};
// Plays 11537, and C_stateAiVoiceShout runs on entry. The way on is tested with C_stateAiTrueD and
// not with the animation, so nothing in this row waits for the clip.
const CONTROL_TRANSITION t_aiState264[] = {
    to(&aiState263, 0, 0, {cb(C_stateAiTrueD, false)}),
};
const CONTROL_TRANSITION t_aiState265[] = {
    to(&aiState264, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState266[] = {
    to(&aiState266, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState262, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_LOOPED, 0)}),
    to(&aiState265, 0, 0, {cb(C_stateAiLingered5s, false)}),
};
// Opens the group with 11533 and then draws between its two clips. Both rows wait for the same
// end, and the plain one takes whatever the random test leaves.
const CONTROL_TRANSITION t_aiState267[] = {
    to(&aiState266, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0), csCond(CSCOND_RANDOM, 512)}),
    to(&aiState262, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
// Waits with the hero in view. The row to aiState270 comes before the throw in aiState271, so a
// marked hero, or one for whom the two harek tests pass, holds the attack back.
const CONTROL_TRANSITION t_aiState268[] = {
    to(&soldierReturnBranch, 0, 0, {cb(C_stateAiIsMelee, false)}),
    to(&aiState270, 8, 0, {cb(C_stateAiHeroMarked, false), cb(C_harekInStateFlag14, false), cb(C_harekIsInFightMode, false)}),
    to(&aiState271, 0, 0, {cb(C_stateAiSpotsTarget, false)}),
};
// A pause between a held-back attack and the next: only when the time is above 1536 does the
// soldier return to aiState268, where the tests are made again.
const CONTROL_TRANSITION t_aiState269[] = {
    to(&aiState268, 0, 0, {csCond(CSCOND_TIME_IN_STATE_ABOVE, 1536)}),
};
// Its three tests are the counterparts of those that led here from aiState268: not marked, not in
// state flag 14, not in fight mode. Adding a reason to one list means adding its opposite to the
// other.
const CONTROL_TRANSITION t_aiState270[] = {
    to(&aiState269, 0, 0, {cb(C_stateAiHeroNotMarked, false), cb(C_harekNotInStateFlag14, false), cb(C_harekNotInFightMode, false)}),
};
const CONTROL_TRANSITION t_aiState271[] = {
    to(&aiState268, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState272[] = {
    to(&aiState082, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
const CONTROL_TRANSITION t_aiState273[] = {
    to(nullptr, 0, 0, {csCond(CSCOND_BACKGROUND_ANIM_ENDED, 0)}),
};
}  // namespace
// The definitions have no extern of their own and rely on the declarations above. The arguments
// after the name are two animation ids and two speeds, and throughout this table, aiState255
// excepted, the second animation id is 0.
const CONTROL_STATE aiState001 = state("aiState001", 10020, 0, 1.0f, 1.0f, t_aiState001, N(t_aiState001), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState002 = state("aiState002", 10022, 0, 1.0f, 1.0f, t_aiState002, N(t_aiState002), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState003 = state("aiState003", 10030, 0, 1.0f, 1.0f, t_aiState003, N(t_aiState003), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState004 = state("aiState004", 10032, 0, 1.0f, 1.0f, t_aiState004, N(t_aiState004), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState005 = state("aiState005", 10120, 0, 1.0f, 1.0f, t_aiState005, N(t_aiState005), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState006 = state("aiState006", 10123, 0, 1.0f, 1.0f, t_aiState006, N(t_aiState006), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState007 = state("aiState007", 10130, 0, 1.0f, 1.0f, t_aiState007, N(t_aiState007), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState008 = state("aiState008", 10133, 0, 1.0f, 1.0f, t_aiState008, N(t_aiState008), 0, 0, 0, 0x80000, 0);
const CONTROL_STATE aiState009 = state("aiState009", 10210, 0, 1.0f, 1.0f, t_aiState009, N(t_aiState009), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState010 = state("aiState010", 10213, 0, 1.0f, 1.0f, t_aiState010, N(t_aiState010), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState011 = state("aiState011", 10220, 0, 1.0f, 1.0f, t_aiState011, N(t_aiState011), 0, 0, 0, 0x40000, 0);
// The flags combine two that the neighbouring records carry singly: 0xc0000 is 0x40000 from
// aiState011 and 0x80000 from aiState008.
const CONTROL_STATE aiState012 = state("aiState012", 10222, 0, 1.0f, 1.0f, t_aiState012, N(t_aiState012), 0, 0, 0, 0xc0000, 0);
const CONTROL_STATE aiState013 = state("aiState013", 10305, 0, 1.0f, 1.0f, t_aiState013, N(t_aiState013), C_stateAiDieQuietly, C_uniStateCameraCue, 0, 0x100002, 0);
// The entry call is C_stateAiTrueC and C_stateAiExitFreePath sits in the ex slot. aiState016 to
// aiState019 follow a path but have no ex call, as they pass it from one to the other, so the path
// is given back here on the way to aiState013.
const CONTROL_STATE aiState014 = state("aiState014", 10302, 0, 1.0f, 1.0f, t_aiState014, N(t_aiState014), C_stateAiTrueC, 0, C_stateAiExitFreePath, 0x180000, 0);
const CONTROL_STATE aiState015 = state("aiState015", 0, 0, 1.0f, 1.0f, t_aiState015, N(t_aiState015), C_stateAiInvestigate, 0, 0, 0, 0);
const CONTROL_STATE aiState016 = state("aiState016", 10303, 0, 1.0f, 1.0f, t_aiState016, N(t_aiState016), 0, C_stateAiFollowPath, 0, 0x110800, 0);
const CONTROL_STATE aiState017 = state("aiState017", 10304, 0, 1.0f, 1.0f, t_aiState017, N(t_aiState017), 0, C_stateAiFollowPath, 0, 0x110800, 0);
const CONTROL_STATE aiState018 = state("aiState018", 10301, 0, 1.0f, 1.0f, t_aiState018, N(t_aiState018), 0, C_stateAiFollowPath, 0, 0x110800, 0);
const CONTROL_STATE aiState019 = state("aiState019", 10300, 0, 1.0f, 1.0f, t_aiState019, N(t_aiState019), C_stateAiInvestigate, C_stateAiFollowPath, 0, 0x110801, 0);
const CONTROL_STATE aiState020 = state("aiState020", 10240, 0, 1.0f, 1.0f, t_aiState020, N(t_aiState020), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState021 = state("aiState021", 10242, 0, 1.0f, 1.0f, t_aiState021, N(t_aiState021), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState022 = state("aiState022", 10020, 0, 1.0f, 1.0f, t_aiState022, N(t_aiState022), C_stateAiEnterNormal, C_stateAiStepRoute, 0, 0, 0);
const CONTROL_STATE aiState023 = state("aiState023", 10162, 0, 1.0f, 1.0f, t_aiState023, N(t_aiState023), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState024 = state("aiState024", 10161, 0, 1.0f, 1.0f, t_aiState024, N(t_aiState024), 0, 0, 0, 0x40000, 0);
// The weapon is dropped by the entry call of this second half of the clip, not by aiState026.
// Moving the call there would drop it at the start of the animation.
const CONTROL_STATE aiState025 = state("aiState025", 10160, 0, 1.0f, 1.0f, t_aiState025, N(t_aiState025), C_soldierFightDropWeapon, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState026 = state("aiState026", 10160, 0, 1.0f, 1.0f, t_aiState026, N(t_aiState026), C_stateAiEnterAgitatedC, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState027 = state("aiState027", 10172, 0, 1.0f, 1.0f, t_aiState027, N(t_aiState027), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState028 = state("aiState028", 10171, 0, 1.5f, 1.0f, t_aiState028, N(t_aiState028), C_stateAiRandomAnimSpeedB, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState029 = state("aiState029", 10170, 0, 1.0f, 1.0f, t_aiState029, N(t_aiState029), C_stateAiReleaseLookC, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState030 = state("aiState030", 10182, 0, 1.0f, 1.0f, t_aiState030, N(t_aiState030), 0, 0, 0, 0x10000000, 0);
const CONTROL_STATE aiState031 = state("aiState031", 10181, 0, 1.0f, 1.0f, t_aiState031, N(t_aiState031), C_stateAiEnterAgitated, 0, 0, 0x10000000, 0);
const CONTROL_STATE aiState032 = state("aiState032", 10180, 0, 1.0f, 1.0f, t_aiState032, N(t_aiState032), C_stateAiSetWorldFlag18, 0, 0, 0x10000000, 0);
const CONTROL_STATE aiState033 = state("aiState033", 10156, 0, 1.0f, 1.0f, t_aiState033, N(t_aiState033), 0, C_stateAiTurnToActionPoint, 0, 0x10000000, 0);
const CONTROL_STATE aiState034 = state("aiState034", 10155, 0, 1.0f, 1.0f, t_aiState034, N(t_aiState034), 0, C_stateAiTurnToActionPoint, 0, 0x10000000, 0);
const CONTROL_STATE aiState035 = state("aiState035", 10155, 0, 1.0f, 1.0f, t_aiState035, N(t_aiState035), C_stateAiReleaseLook, 0, 0, 0x10000000, 0);
const CONTROL_STATE aiState036 = state("aiState036", 10132, 0, 1.0f, 1.0f, t_aiState036, N(t_aiState036), 0, 0, 0, 0x10080000, 0);
const CONTROL_STATE aiState037 = state("aiState037", 10131, 0, 1.0f, 1.0f, t_aiState037, N(t_aiState037), C_stateAiGoToActionPoint, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10010800, 0);
// The flag word for the upper half is 0x2 here, which becomes bit 33. aiState054 plays the same
// animation 10261 with the same callbacks but without that bit, so the two records are not
// interchangeable.
const CONTROL_STATE aiState038 = state("aiState038", 10261, 0, 1.0f, 1.0f, t_aiState038, N(t_aiState038), 0, C_stateAiFireAtTarget, C_stateAiTrueF, 0x10040000, 0x2);
const CONTROL_STATE aiState039 = state("aiState039", 10264, 0, 1.0f, 1.0f, t_aiState039, N(t_aiState039), 0, C_stateAiFireAtTarget, C_stateAiTrueF, 0x10040000, 0);
const CONTROL_STATE aiState040 = state("aiState040", 10263, 0, 1.0f, 1.0f, t_aiState040, N(t_aiState040), 0, C_stateAiFireAtTarget, C_stateAiTrueF, 0x10040000, 0);
const CONTROL_STATE aiState041 = state("aiState041", 10244, 0, 1.0f, 1.0f, t_aiState041, N(t_aiState041), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState042 = state("aiState042", 10245, 0, 1.0f, 1.0f, t_aiState042, N(t_aiState042), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState043 = state("aiState043", 10244, 0, 1.0f, 1.0f, t_aiState043, N(t_aiState043), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState044 = state("aiState044", 10281, 0, 1.0f, 1.0f, t_aiState044, N(t_aiState044), C_stateAiReloadAmmo, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState045 = state("aiState045", 10280, 0, 1.0f, 1.0f, t_aiState045, N(t_aiState045), C_stateAiThrowGrenade, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState046 = state("aiState046", 10280, 0, 1.0f, 1.0f, t_aiState046, N(t_aiState046), C_stateAiRandomAnimSpeedC, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState047 = state("aiState047", 10243, 0, 1.0f, 1.0f, t_aiState047, N(t_aiState047), C_bossFireAtHero, 0, 0, 0x50040000, 0);
const CONTROL_STATE aiState048 = state("aiState048", 10243, 0, 1.0f, 1.0f, t_aiState048, N(t_aiState048), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState049 = state("aiState049", 10154, 0, 1.0f, 1.0f, t_aiState049, N(t_aiState049), C_stateAiReloadAmmo, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState050 = state("aiState050", 10211, 0, 0.75f, 1.0f, t_aiState050, N(t_aiState050), C_stateAiReleaseLookHunting, C_stateAiFireAtTarget, C_stateAiTrueF, 0x40200, 0);
const CONTROL_STATE aiState051 = state("aiState051", 10210, 0, 0.75f, 1.0f, t_aiState051, N(t_aiState051), 0, 0, 0, 0x40200, 0);
const CONTROL_STATE aiState052 = state("aiState052", 10212, 0, 1.0f, 1.0f, t_aiState052, N(t_aiState052), C_stateAiPathToLastSightingB, 0, 0, 0x50000, 0);
const CONTROL_STATE aiState053 = state("aiState053", 10262, 0, 1.0f, 1.0f, t_aiState053, N(t_aiState053), 0, C_stateAiFireAtTarget, C_stateAiTrueF, 0x10040000, 0);
const CONTROL_STATE aiState054 = state("aiState054", 10261, 0, 1.0f, 1.0f, t_aiState054, N(t_aiState054), 0, C_stateAiFireAtTarget, C_stateAiTrueF, 0x10040000, 0);
const CONTROL_STATE aiState055 = state("aiState055", 10260, 0, 1.0f, 1.0f, t_aiState055, N(t_aiState055), 0, C_stateAiFireAtTarget, C_stateAiTrueF, 0x10040000, 0);
const CONTROL_STATE aiState056 = state("aiState056", 10243, 0, 1.0f, 1.0f, t_aiState056, N(t_aiState056), C_stateAiFireAtHeroIfSeen, 0, 0, 0x50040000, 0);
const CONTROL_STATE aiState057 = state("aiState057", 10243, 0, 1.0f, 1.0f, t_aiState057, N(t_aiState057), 0, 0, 0, 0x10040000, 0);
// The entry call is C_stateAiSeeTargetKeepState, and as the throws and shots come back to this
// record, it runs on each return and not only at the start of the fight.
const CONTROL_STATE aiState058 = state("aiState058", 10241, 0, 1.0f, 1.0f, t_aiState058, N(t_aiState058), C_stateAiSeeTargetKeepState, C_stateAiFireAtHeroIfSeenB, 0, 0x50040000, 0);
const CONTROL_STATE aiState059 = state("aiState059", 10156, 0, 1.0f, 1.0f, t_aiState059, N(t_aiState059), 0, C_stateAiTurnToActionPoint, 0, 0x10000000, 0);
const CONTROL_STATE aiState060 = state("aiState060", 10155, 0, 1.0f, 1.0f, t_aiState060, N(t_aiState060), 0, C_stateAiTurnToActionPoint, 0, 0x10000000, 0);
const CONTROL_STATE aiState061 = state("aiState061", 10155, 0, 1.0f, 1.0f, t_aiState061, N(t_aiState061), C_stateAiReleaseLook, 0, 0, 0x10000000, 0);
const CONTROL_STATE aiState062 = state("aiState062", 10132, 0, 1.0f, 1.0f, t_aiState062, N(t_aiState062), 0, 0, 0, 0x10080000, 0);
const CONTROL_STATE aiState063 = state("aiState063", 10131, 0, 1.0f, 1.0f, t_aiState063, N(t_aiState063), C_stateAiGoToActionPoint, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10010800, 0);
const CONTROL_STATE aiState064 = state("aiState064", 0, 0, 1.0f, 1.0f, t_aiState064, N(t_aiState064), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState065 = state("aiState065", 10156, 0, 1.0f, 1.0f, t_aiState065, N(t_aiState065), C_stateAiReleaseLook, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState066 = state("aiState066", 10155, 0, 1.0f, 1.0f, t_aiState066, N(t_aiState066), C_stateAiReleaseLook, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState067 = state("aiState067", 10242, 0, 1.0f, 1.0f, t_aiState067, N(t_aiState067), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState068 = state("aiState068", 10264, 0, 1.0f, 1.0f, t_aiState068, N(t_aiState068), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState069 = state("aiState069", 10263, 0, 1.0f, 1.0f, t_aiState069, N(t_aiState069), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState070 = state("aiState070", 10241, 0, 1.0f, 1.0f, t_aiState070, N(t_aiState070), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState071 = state("aiState071", 10111, 0, 0.75f, 1.0f, t_aiState071, N(t_aiState071), 0, 0, 0, 0x40200, 0);
const CONTROL_STATE aiState072 = state("aiState072", 11473, 0, 1.0f, 1.0f, t_aiState072, N(t_aiState072), 0, C_stateAiAimAndFire, C_stateAiTrueE, 0x40000, 0);
const CONTROL_STATE aiState073 = state("aiState073", 11474, 0, 1.0f, 1.0f, t_aiState073, N(t_aiState073), 0, C_stateAiAimAndFire, C_stateAiTrueE, 0x40000, 0);
const CONTROL_STATE aiState074 = state("aiState074", 11472, 0, 1.0f, 1.0f, t_aiState074, N(t_aiState074), 0, C_stateAiAimAndFire, C_stateAiTrueE, 0x40000, 0);
const CONTROL_STATE aiState075 = state("aiState075", 11471, 0, 1.0f, 1.0f, t_aiState075, N(t_aiState075), 0, C_stateAiAimAndFire, C_stateAiTrueE, 0x40000, 0);
const CONTROL_STATE aiState076 = state("aiState076", 11470, 0, 1.0f, 1.0f, t_aiState076, N(t_aiState076), 0, C_stateAiAimAndFire, C_stateAiTrueE, 0x40000, 0);
const CONTROL_STATE aiState077 = state("aiState077", 10142, 0, 1.0f, 1.0f, t_aiState077, N(t_aiState077), C_stateAiHuntIfSeen, C_stateAiAimAndFire, C_stateAiTrueE, 0x40000, 0);
const CONTROL_STATE aiState078 = state("aiState078", 10141, 0, 1.0f, 1.0f, t_aiState078, N(t_aiState078), C_stateAiLookAtTarget, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState079 = state("aiState079", 10201, 0, 1.0f, 1.0f, t_aiState079, N(t_aiState079), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState080 = state("aiState080", 10201, 0, 1.0f, 1.0f, t_aiState080, N(t_aiState080), 0, 0, 0, 0x10000000, 0);
const CONTROL_STATE aiState081 = state("aiState081", 10221, 0, 1.0f, 1.0f, t_aiState081, N(t_aiState081), C_stateAiOrdinalAnimSpeedB, C_stateAiFollowPathShoot, C_stateAiExitFreePathB, 0x50800, 0);
// Builds a path but has nothing in the ex slot. aiState081 is the state that follows it and gives
// it back through C_stateAiExitFreePathB. An exit call here would release the path before it was
// used. aiState123 and aiState122 share the work in the same way.
const CONTROL_STATE aiState082 = state("aiState082", 10220, 0, 1.0f, 1.0f, t_aiState082, N(t_aiState082), C_stateAiPathToLastSighting, 0, 0, 0x50800, 0);
const CONTROL_STATE aiState083 = state("aiState083", 10111, 0, 1.0f, 1.0f, t_aiState083, N(t_aiState083), C_stateAiEnterHunting, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState084 = state("aiState084", 11483, 0, 1.0f, 1.0f, t_aiState084, N(t_aiState084), C_stateAiPressAlarm, 0, 0, 0, 0);
// Differs from aiState086 only in its animation, 11002 for 10131, so that a melee soldier runs
// with a clip of his own. The path, the update and the clean-up have to stay the same in both.
const CONTROL_STATE aiState085 = state("aiState085", 11002, 0, 1.0f, 1.0f, t_aiState085, N(t_aiState085), C_stateAiPathToAlarmPoint, C_stateAiFollowPathC, C_stateAiExitFreePath, 0x10800, 0);
const CONTROL_STATE aiState086 = state("aiState086", 10131, 0, 1.0f, 1.0f, t_aiState086, N(t_aiState086), C_stateAiPathToAlarmPoint, C_stateAiFollowPathC, C_stateAiExitFreePath, 0x10800, 0);
const CONTROL_STATE aiState087 = state("aiState087", 10140, 0, 1.0f, 1.0f, t_aiState087, N(t_aiState087), C_stateAiEnterHuntingB, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState088 = state("aiState088", 0, 0, 1.0f, 1.0f, t_aiState088, N(t_aiState088), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState089 = state("aiState089", 10118, 0, 1.0f, 1.0f, t_aiState089, N(t_aiState089), C_stateAiEnterHunting, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState090 = state("aiState090", 10118, 0, 1.0f, 1.0f, t_aiState090, N(t_aiState090), C_stateAiEnterHunting, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState091 = state("aiState091", 10252, 0, 1.0f, 1.0f, t_aiState091, N(t_aiState091), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState092 = state("aiState092", 10253, 0, 1.0f, 1.0f, t_aiState092, N(t_aiState092), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState093 = state("aiState093", 10251, 0, 1.0f, 1.0f, t_aiState093, N(t_aiState093), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState094 = state("aiState094", 10251, 0, 1.0f, 1.0f, t_aiState094, N(t_aiState094), C_stateAiRandomAnimSpeedB, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState095 = state("aiState095", 10111, 0, 1.0f, 1.0f, t_aiState095, N(t_aiState095), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState096 = state("aiState096", 10156, 0, 1.0f, 1.0f, t_aiState096, N(t_aiState096), 0, C_stateAiFacingLastSighting, 0, 0x40000, 0);
const CONTROL_STATE aiState097 = state("aiState097", 10155, 0, 1.0f, 1.0f, t_aiState097, N(t_aiState097), C_stateAiReleaseLook, C_stateAiFacingLastSighting, 0, 0x40000, 0);
const CONTROL_STATE aiState098 = state("aiState098", 0, 0, 1.0f, 1.0f, t_aiState098, N(t_aiState098), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState099 = state("aiState099", 10110, 0, 1.0f, 1.0f, t_aiState099, N(t_aiState099), C_stateAiEnterAgitatedSlow, C_stateAiListen, 0, 0, 0);
const CONTROL_STATE aiState100 = state("aiState100", 10156, 0, 1.0f, 1.0f, t_aiState100, N(t_aiState100), 0, C_stateAiTurnToRememberedSpot, 0, 0, 0);
const CONTROL_STATE aiState101 = state("aiState101", 10155, 0, 1.0f, 1.0f, t_aiState101, N(t_aiState101), 0, C_stateAiTurnToRememberedSpot, 0, 0, 0);
const CONTROL_STATE aiState102 = state("aiState102", 0, 0, 1.0f, 1.0f, t_aiState102, N(t_aiState102), C_stateAiRememberHeroSpot, 0, 0, 0, 0);
const CONTROL_STATE aiState103 = state("aiState103", 10140, 0, 1.0f, 1.0f, t_aiState103, N(t_aiState103), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState104 = state("aiState104", 10012, 0, 1.0f, 1.0f, t_aiState104, N(t_aiState104), C_stateAiEnterAgitated, 0, 0, 0, 0);
const CONTROL_STATE aiState105 = state("aiState105", 10011, 0, 1.0f, 1.0f, t_aiState105, N(t_aiState105), C_stateAiEnterHunting, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState106 = state("aiState106", 10011, 0, 1.0f, 1.0f, t_aiState106, N(t_aiState106), C_stateAiEnterHunting, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState107 = state("aiState107", 10012, 0, 1.0f, 1.0f, t_aiState107, N(t_aiState107), C_stateAiEnterAgitated, 0, 0, 0x40000, 0);
const CONTROL_STATE soldierGuardIdle = state("soldierGuardIdle", 10010, 0, 1.0f, 1.0f, t_soldierGuardIdle, N(t_soldierGuardIdle), C_stateAiEnterNormalSlow, 0, 0, 0, 0);
const CONTROL_STATE aiState109 = state("aiState109", 10112, 0, 1.0f, 1.0f, t_aiState109, N(t_aiState109), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState110 = state("aiState110", 10156, 0, 1.0f, 1.0f, t_aiState110, N(t_aiState110), 0, C_stateAiTurnHomeDirection, 0, 0, 0);
const CONTROL_STATE aiState111 = state("aiState111", 10155, 0, 1.0f, 1.0f, t_aiState111, N(t_aiState111), 0, C_stateAiTurnHomeDirection, 0, 0, 0);
const CONTROL_STATE aiState112 = state("aiState112", 10155, 0, 1.0f, 1.0f, t_aiState112, N(t_aiState112), C_stateAiReleaseLook, 0, 0, 0, 0);
const CONTROL_STATE aiState113 = state("aiState113", 10123, 0, 1.0f, 1.0f, t_aiState113, N(t_aiState113), C_stateAiEnterHunting, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState114 = state("aiState114", 10021, 0, 1.0f, 1.0f, t_aiState114, N(t_aiState114), C_stateAiPathHome, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10000, 0);
const CONTROL_STATE aiState115 = state("aiState115", 10021, 0, 1.0f, 1.0f, t_aiState115, N(t_aiState115), C_stateAiPathToFirstRoutePoint, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10000, 0);
const CONTROL_STATE aiState116 = state("aiState116", 10021, 0, 1.0f, 1.0f, t_aiState116, N(t_aiState116), C_stateAiLeaveRouteNormal, 0, 0, 0, 0);
const CONTROL_STATE aiState117 = state("aiState117", 10112, 0, 1.0f, 1.0f, t_aiState117, N(t_aiState117), C_stateAiEnterNormal, 0, 0, 0, 0);
const CONTROL_STATE aiState118 = state("aiState118", 10121, 0, 1.0f, 1.0f, t_aiState118, N(t_aiState118), C_stateAiPathHome, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10000, 0);
const CONTROL_STATE aiState119 = state("aiState119", 10121, 0, 1.0f, 1.0f, t_aiState119, N(t_aiState119), C_stateAiPathToFirstRoutePoint, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10000, 0);
const CONTROL_STATE aiState120 = state("aiState120", 10113, 0, 1.0f, 1.0f, t_aiState120, N(t_aiState120), C_stateAiEnterAgitated, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState121 = state("aiState121", 10200, 0, 1.0f, 1.0f, t_aiState121, N(t_aiState121), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState122 = state("aiState122", 10221, 0, 1.0f, 1.0f, t_aiState122, N(t_aiState122), C_stateAiOrdinalAnimSpeedB, C_stateAiFollowPath, C_stateAiExitFreePath, 0x50800, 0);
const CONTROL_STATE aiState123 = state("aiState123", 10221, 0, 1.0f, 1.0f, t_aiState123, N(t_aiState123), C_stateAiPathToHeroRoom, 0, 0, 0x40800, 0);
const CONTROL_STATE aiState124 = state("aiState124", 10220, 0, 1.0f, 1.0f, t_aiState124, N(t_aiState124), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState125 = state("aiState125", 10212, 0, 1.0f, 1.0f, t_aiState125, N(t_aiState125), C_stateAiPathToLastSightingB, C_stateAiFollowPathB, C_stateAiExitFreePathB, 0x50000, 0);
const CONTROL_STATE aiState126 = state("aiState126", 10111, 0, 1.0f, 1.0f, t_aiState126, N(t_aiState126), C_stateAiReleaseLookHuntingB, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState127 = state("aiState127", 10114, 0, 1.0f, 1.0f, t_aiState127, N(t_aiState127), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState128 = state("aiState128", 10141, 0, 1.0f, 1.0f, t_aiState128, N(t_aiState128), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState129 = state("aiState129", 10143, 0, 1.0f, 1.0f, t_aiState129, N(t_aiState129), C_stateAiThrowGrenade, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState130 = state("aiState130", 10143, 0, 1.0f, 1.0f, t_aiState130, N(t_aiState130), C_stateAiRandomAnimSpeedC, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState131 = state("aiState131", 10141, 0, 1.0f, 1.0f, t_aiState131, N(t_aiState131), C_bossFireAtHero, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState132 = state("aiState132", 0, 0, 1.0f, 1.0f, t_aiState132, N(t_aiState132), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState133 = state("aiState133", 10156, 0, 1.0f, 1.0f, t_aiState133, N(t_aiState133), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState134 = state("aiState134", 10155, 0, 1.0f, 1.0f, t_aiState134, N(t_aiState134), C_stateAiReleaseLookB, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState135 = state("aiState135", 10141, 0, 1.0f, 1.0f, t_aiState135, N(t_aiState135), C_stateAiLookAtTarget, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState136 = state("aiState136", 0, 0, 1.0f, 1.0f, t_aiState136, N(t_aiState136), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState137 = state("aiState137", 10250, 0, 1.25f, 1.0f, t_aiState137, N(t_aiState137), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState138 = state("aiState138", 10111, 0, 1.0f, 1.0f, t_aiState138, N(t_aiState138), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState139 = state("aiState139", 10190, 0, 1.0f, 1.0f, t_aiState139, N(t_aiState139), C_stateAiMeetBuddy, 0, 0, 0, 0);
const CONTROL_STATE aiState140 = state("aiState140", 10190, 0, 1.0f, 1.0f, t_aiState140, N(t_aiState140), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState141 = state("aiState141", 10191, 0, 1.0f, 1.0f, t_aiState141, N(t_aiState141), C_stateAiMeetBuddy, 0, 0, 0, 0);
const CONTROL_STATE aiState142 = state("aiState142", 10191, 0, 1.0f, 1.0f, t_aiState142, N(t_aiState142), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState143 = state("aiState143", 10131, 0, 1.0f, 1.0f, t_aiState143, N(t_aiState143), C_stateAiPathToBuddy, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10010800, 0);
// C_stateAiRouteAdvance is in the ex slot of all three waiting states, aiState144, aiState150 and
// aiState154. An alarm that ends the wait therefore moves the route on as well, just as the end of
// the waiting time does.
const CONTROL_STATE aiState144 = state("aiState144", 10110, 0, 1.0f, 1.0f, t_aiState144, N(t_aiState144), 0, 0, C_stateAiRouteAdvance, 0, 0);
const CONTROL_STATE aiState145 = state("aiState145", 10121, 0, 1.0f, 1.0f, t_aiState145, N(t_aiState145), 0, 0, C_stateAiClearRouteFlagA2, 0x88000, 0);
const CONTROL_STATE aiState146 = state("aiState146", 10121, 0, 1.0f, 1.0f, t_aiState146, N(t_aiState146), C_stateAiEnterAgitated, C_stateAiStepRouteListen, 0, 0x8000, 0);
const CONTROL_STATE aiState147 = state("aiState147", 10120, 0, 1.0f, 1.0f, t_aiState147, N(t_aiState147), 0, C_stateAiStepRouteListen, 0, 0x8000, 0);
const CONTROL_STATE aiState148 = state("aiState148", 10110, 0, 1.0f, 1.0f, t_aiState148, N(t_aiState148), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState149 = state("aiState149", 10012, 0, 1.0f, 1.0f, t_aiState149, N(t_aiState149), C_stateAiEnterAgitated, 0, 0, 0, 0);
const CONTROL_STATE aiState150 = state("aiState150", 10010, 0, 1.0f, 1.0f, t_aiState150, N(t_aiState150), 0, 0, C_stateAiRouteAdvance, 0, 0);
const CONTROL_STATE aiState151 = state("aiState151", 10031, 0, 1.0f, 1.0f, t_aiState151, N(t_aiState151), 0, 0, C_stateAiClearRouteFlagA2, 0x88000, 0);
const CONTROL_STATE aiState152 = state("aiState152", 10031, 0, 1.0f, 1.0f, t_aiState152, N(t_aiState152), C_stateAiEnterBored, C_stateAiStepRouteDone, 0, 0x8000, 0);
const CONTROL_STATE aiState153 = state("aiState153", 10030, 0, 1.0f, 1.0f, t_aiState153, N(t_aiState153), 0, C_stateAiStepRouteDone, 0, 0, 0);
const CONTROL_STATE aiState154 = state("aiState154", 10010, 0, 1.0f, 1.0f, t_aiState154, N(t_aiState154), 0, 0, C_stateAiRouteAdvance, 0, 0);
const CONTROL_STATE aiState155 = state("aiState155", 10021, 0, 1.0f, 1.0f, t_aiState155, N(t_aiState155), 0, 0, C_stateAiClearRouteFlagA2, 0x88000, 0);
const CONTROL_STATE aiState156 = state("aiState156", 10021, 0, 1.0f, 1.0f, t_aiState156, N(t_aiState156), 0, C_stateAiStepRoute, 0, 0x8000, 0);
const CONTROL_STATE aiState157 = state("aiState157", 10020, 0, 1.0f, 1.0f, t_aiState157, N(t_aiState157), C_stateAiStartFirstRoute, C_stateAiStepRoute, 0, 0x8000, 0);
const CONTROL_STATE aiState158 = state("aiState158", 10010, 0, 1.0f, 1.0f, t_aiState158, N(t_aiState158), C_stateAiLeaveRouteNormal, 0, 0, 0, 0);
const CONTROL_STATE soldierStart = state("soldierStart", 10010, 0, 1.0f, 1.0f, t_soldierStart, N(t_soldierStart), C_stateAiEnterNormal, 0, 0, 0, 0);
const CONTROL_STATE aiState160 = state("aiState160", 10221, 0, 1.0f, 1.0f, t_aiState160, N(t_aiState160), C_stateAiPathToLastSighting, 0, 0, 0x50800, 0);
// Follows the path while 10011 still plays, and leaves the ex slot empty because aiState122 goes
// on with the same path and frees it in the end.
const CONTROL_STATE aiState161 = state("aiState161", 10011, 0, 1.0f, 1.0f, t_aiState161, N(t_aiState161), C_stateAiEnterHunting, C_stateAiFollowPath, 0, 0x40800, 0);
const CONTROL_STATE aiState162 = state("aiState162", 10010, 0, 1.0f, 1.0f, t_aiState162, N(t_aiState162), C_stateAiPathToHeroRoom, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState163 = state("aiState163", 10221, 0, 1.0f, 1.0f, t_aiState163, N(t_aiState163), C_stateAiStartRouteHunting, C_stateAiStepRouteB, 0, 0x48800, 0);
const CONTROL_STATE soldierStartB = state("soldierStartB", 0, 0, 1.0f, 1.0f, t_soldierStartB, N(t_soldierStartB), C_stateAiPathToHeroRoom, 0, 0, 0, 0);
const CONTROL_STATE aiState165 = state("aiState165", 10010, 0, 1.0f, 1.0f, t_aiState165, N(t_aiState165), 0, 0, 0, 0, 0);
const CONTROL_STATE soldierStartE = state("soldierStartE", 0, 0, 1.0f, 1.0f, t_soldierStartE, N(t_soldierStartE), C_stateAiSetFlag21, 0, C_stateAiClearFlag21, 0, 0);
const CONTROL_STATE aiState167 = state("aiState167", 11411, 0, 1.0f, 1.0f, t_aiState167, N(t_aiState167), C_stateAiTrue, 0, C_stateAiTrueB, 0x1, 0);
const CONTROL_STATE aiState168 = state("aiState168", 11410, 0, 1.0f, 1.0f, t_aiState168, N(t_aiState168), C_stateAiRandomAnimSpeedD, 0, 0, 0x4000000, 0);
const CONTROL_STATE aiState169 = state("aiState169", 11401, 0, 1.0f, 1.0f, t_aiState169, N(t_aiState169), C_stateAiTrue, 0, C_stateAiTrueB, 0x1, 0);
const CONTROL_STATE aiState170 = state("aiState170", 11416, 0, 1.0f, 1.0f, t_aiState170, N(t_aiState170), C_stateAiRandomAnimSpeedD, 0, 0, 0x4000000, 0);
const CONTROL_STATE aiState171 = state("aiState171", 11414, 0, 1.0f, 1.0f, t_aiState171, N(t_aiState171), C_stateAiRandomAnimSpeedD, 0, 0, 0x4000000, 0);
const CONTROL_STATE aiState172 = state("aiState172", 11417, 0, 1.0f, 1.0f, t_aiState172, N(t_aiState172), C_stateAiRandomAnimSpeedD, 0, 0, 0x4000000, 0);
const CONTROL_STATE aiState173 = state("aiState173", 11415, 0, 1.0f, 1.0f, t_aiState173, N(t_aiState173), C_stateAiRandomAnimSpeedD, 0, 0, 0x4000000, 0);
const CONTROL_STATE aiState174 = state("aiState174", 11412, 0, 1.0f, 1.0f, t_aiState174, N(t_aiState174), C_stateAiRandomAnimSpeedD, 0, 0, 0x4000000, 0);
const CONTROL_STATE soldierStartC = state("soldierStartC", 11413, 0, 1.0f, 1.0f, t_soldierStartC, N(t_soldierStartC), C_stateAiRandomAnimSpeedD, 0, 0, 0x4000000, 0);
const CONTROL_STATE soldierStartD = state("soldierStartD", 10050, 0, 1.0f, 1.0f, t_soldierStartD, N(t_soldierStartD), C_stateAiStartAbseil, 0, C_stateAiEndAbseil, 0x3, 0);
// The upper flag word 0x80 becomes bit 39. aiState177 to aiState181, soldierStartF and aiState239
// carry it, and no other record in the table does.
const CONTROL_STATE aiState177 = state("aiState177", 10110, 0, 0.4f, 1.0f, t_aiState177, N(t_aiState177), 0, C_stateAiStruggleUpdate, 0, 0x41000, 0x80);
const CONTROL_STATE aiState178 = state("aiState178", 10156, 0, 1.0f, 1.0f, t_aiState178, N(t_aiState178), C_stateAiReleaseLook, C_stateAiStruggleUpdate, 0, 0x40000, 0x80);
const CONTROL_STATE aiState179 = state("aiState179", 10155, 0, 1.0f, 1.0f, t_aiState179, N(t_aiState179), C_stateAiReleaseLook, C_stateAiStruggleUpdate, 0, 0x40000, 0x80);
// The entry call is C_stateAiSetReturnStruggle. The turns in aiState178 and aiState179 leave by
// the return target, so what that call sets up matters for where they end.
const CONTROL_STATE aiState180 = state("aiState180", 10142, 0, 1.0f, 1.0f, t_aiState180, N(t_aiState180), C_stateAiSetReturnStruggle, C_stateAiStruggleDrain, 0, 0x40000, 0x80);
const CONTROL_STATE aiState181 = state("aiState181", 10141, 0, 1.0f, 1.0f, t_aiState181, N(t_aiState181), 0, C_stateAiStruggleUpdate, C_stateAiRememberHeroB, 0x40000, 0x80);
const CONTROL_STATE soldierStartF = state("soldierStartF", 10141, 0, 1.0f, 1.0f, t_soldierStartF, N(t_soldierStartF), C_stateAiStartStruggle, C_stateAiStruggleUpdate, 0, 0, 0x80);
const CONTROL_STATE aiState183 = state("aiState183", 10112, 0, 1.0f, 1.0f, t_aiState183, N(t_aiState183), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState184 = state("aiState184", 10221, 0, 1.0f, 1.0f, t_aiState184, N(t_aiState184), C_stateAiPathToAlarmPoint, C_stateAiFollowPathC, C_stateAiExitFreePath, 0x10800, 0);
const CONTROL_STATE aiState185 = state("aiState185", 10303, 0, 1.0f, 1.0f, t_aiState185, N(t_aiState185), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState186 = state("aiState186", 10133, 0, 1.0f, 1.0f, t_aiState186, N(t_aiState186), 0, 0, 0, 0xc0000, 0);
const CONTROL_STATE aiState187 = state("aiState187", 10117, 0, 1.0f, 1.0f, t_aiState187, N(t_aiState187), C_stateAiReleaseLookHuntingB, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState188 = state("aiState188", 10143, 0, 1.0f, 1.0f, t_aiState188, N(t_aiState188), C_stateAiThrowScriptedGrenade, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState189 = state("aiState189", 10143, 0, 1.0f, 1.0f, t_aiState189, N(t_aiState189), C_stateAiRandomAnimSpeedC, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState190 = state("aiState190", 10221, 0, 1.0f, 1.0f, t_aiState190, N(t_aiState190), C_stateAiOrdinalAnimSpeedB, C_stateAiStepRouteB, 0, 0x48800, 0);
const CONTROL_STATE aiState191 = state("aiState191", 10220, 0, 1.0f, 1.0f, t_aiState191, N(t_aiState191), C_stateAiStartRouteHunting, C_stateAiStepRouteB, 0, 0x48800, 0);
const CONTROL_STATE aiState192 = state("aiState192", 10246, 0, 1.0f, 1.0f, t_aiState192, N(t_aiState192), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState193 = state("aiState193", 10247, 0, 1.0f, 1.0f, t_aiState193, N(t_aiState193), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState194 = state("aiState194", 10113, 0, 1.0f, 1.0f, t_aiState194, N(t_aiState194), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState195 = state("aiState195", 10192, 0, 1.0f, 1.0f, t_aiState195, N(t_aiState195), 0, 0, 0, 0x1, 0);
const CONTROL_STATE aiState196 = state("aiState196", 10192, 0, 1.0f, 1.0f, t_aiState196, N(t_aiState196), C_stateAiSetBehaviour23, 0, 0, 0x1, 0);
const CONTROL_STATE aiState197 = state("aiState197", 0, 0, 1.0f, 1.0f, t_aiState197, N(t_aiState197), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState198 = state("aiState198", 10042, 0, 1.0f, 1.0f, t_aiState198, N(t_aiState198), C_stateAiZeroHealth, C_uniStateCameraCue, 0, 0x1, 0);
const CONTROL_STATE aiState199 = state("aiState199", 10041, 0, 1.0f, 1.0f, t_aiState199, N(t_aiState199), C_stateAiRandomAnimSpeedB, 0, 0, 0x1, 0);
// C_stateAiMarkStruck runs at the very start of the collapse, and the health goes to zero only
// with C_stateAiZeroHealth in aiState198. During 10040 and 10041 the soldier has been marked but
// not yet finished off.
const CONTROL_STATE aiState200 = state("aiState200", 10040, 0, 1.0f, 1.0f, t_aiState200, N(t_aiState200), C_stateAiMarkStruck, 0, 0, 0x1, 0);
const CONTROL_STATE aiState201 = state("aiState201", 10047, 0, 1.0f, 1.0f, t_aiState201, N(t_aiState201), C_stateAiZeroHealth, C_uniStateCameraCue, 0, 0x1, 0);
const CONTROL_STATE aiState202 = state("aiState202", 10046, 0, 1.0f, 1.0f, t_aiState202, N(t_aiState202), 0, 0, 0, 0x1, 0);
const CONTROL_STATE aiState203 = state("aiState203", 10045, 0, 1.0f, 1.0f, t_aiState203, N(t_aiState203), C_stateAiMarkStruck, 0, 0, 0x1, 0);
const CONTROL_STATE aiState204 = state("aiState204", 10241, 0, 1.0f, 1.0f, t_aiState204, N(t_aiState204), 0, 0, 0, 0x40000, 0);
// The upper word 0x10 becomes bit 36, which aiState205 to aiState213 share.
// C_stateAiKeepStateAsReturn on entry is what lets the throw chosen in aiState204 end at the
// return target and bring the soldier back here.
const CONTROL_STATE aiState205 = state("aiState205", 10241, 0, 1.0f, 1.0f, t_aiState205, N(t_aiState205), C_stateAiKeepStateAsReturn, C_stateAiFireAtChosen, 0, 0x40040000, 0x10);
const CONTROL_STATE aiState206 = state("aiState206", 10241, 0, 1.0f, 1.0f, t_aiState206, N(t_aiState206), C_stateAiKeepStateAsReturn, C_stateAiFireAtChosen, 0, 0x40040000, 0x10);
const CONTROL_STATE aiState207 = state("aiState207", 10244, 0, 1.0f, 1.0f, t_aiState207, N(t_aiState207), 0, C_stateAiTurnToChosenChar, 0, 0x40000, 0x10);
const CONTROL_STATE aiState208 = state("aiState208", 10245, 0, 1.0f, 1.0f, t_aiState208, N(t_aiState208), 0, C_stateAiTurnToChosenChar, 0, 0x40000, 0x10);
const CONTROL_STATE aiState209 = state("aiState209", 10240, 0, 1.0f, 1.0f, t_aiState209, N(t_aiState209), C_stateAiReleaseLook, 0, 0, 0x40000, 0x10);
const CONTROL_STATE aiState210 = state("aiState210", 10255, 0, 1.0f, 1.0f, t_aiState210, N(t_aiState210), C_stateAiStartCurveMove, C_stateAiTimedFire, 0, 0x40000, 0x10);
const CONTROL_STATE aiState211 = state("aiState211", 10255, 0, 1.0f, 1.0f, t_aiState211, N(t_aiState211), 0, C_stateAiTimedFire, 0, 0x40000, 0x10);
const CONTROL_STATE aiState212 = state("aiState212", 10256, 0, 1.0f, 1.0f, t_aiState212, N(t_aiState212), C_stateAiStartCurveMove, C_stateAiTimedFire, 0, 0x40000, 0x10);
const CONTROL_STATE aiState213 = state("aiState213", 10257, 0, 1.0f, 1.0f, t_aiState213, N(t_aiState213), C_stateAiStartCurveMove, C_stateAiTimedFire, 0, 0x40000, 0x10);
const CONTROL_STATE aiState214 = state("aiState214", 10240, 0, 1.0f, 1.0f, t_aiState214, N(t_aiState214), C_stateAiReleaseLook, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState215 = state("aiState215", 10021, 0, 1.0f, 1.0f, t_aiState215, N(t_aiState215), C_stateAiFollowCharacterRoute, C_stateAiStepRoute, 0, 0x8000, 0);
const CONTROL_STATE aiState216 = state("aiState216", 10021, 0, 1.0f, 1.0f, t_aiState216, N(t_aiState216), C_stateAiPathToChosenCharacter, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10000, 0);
const CONTROL_STATE aiState217 = state("aiState217", 10121, 0, 1.0f, 1.0f, t_aiState217, N(t_aiState217), C_stateAiPathToChosenCharacter, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10000, 0);
const CONTROL_STATE aiState218 = state("aiState218", 10241, 0, 1.0f, 1.0f, t_aiState218, N(t_aiState218), C_stateAiEnterHuntingResetTimer, 0, 0, 0x50040000, 0);
const CONTROL_STATE aiState219 = state("aiState219", 10156, 0, 1.0f, 1.0f, t_aiState219, N(t_aiState219), 0, C_stateAiTurnToActionPoint, 0, 0x10000000, 0);
const CONTROL_STATE aiState220 = state("aiState220", 10155, 0, 1.0f, 1.0f, t_aiState220, N(t_aiState220), C_stateAiReleaseLook, C_stateAiTurnToActionPoint, 0, 0x10000000, 0);
const CONTROL_STATE aiState221 = state("aiState221", 10132, 0, 1.0f, 1.0f, t_aiState221, N(t_aiState221), 0, 0, 0, 0x10080000, 0);
const CONTROL_STATE aiState222 = state("aiState222", 10131, 0, 1.0f, 1.0f, t_aiState222, N(t_aiState222), C_stateAiGoToActionPoint, C_stateAiFollowPath, C_stateAiExitFreePath, 0x10010800, 0);
const CONTROL_STATE aiState223 = state("aiState223", 10244, 0, 1.0f, 1.0f, t_aiState223, N(t_aiState223), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState224 = state("aiState224", 10245, 0, 1.0f, 1.0f, t_aiState224, N(t_aiState224), 0, 0, 0, 0x10040000, 0);
const CONTROL_STATE aiState225 = state("aiState225", 11203 | M, 0, 1.4f, 1.0f, t_aiState225, N(t_aiState225), 0, 0, 0, 0x401, 0);
const CONTROL_STATE aiState226 = state("aiState226", 0, 0, 1.0f, 1.0f, t_aiState226, N(t_aiState226), 0, 0, 0, 0x20080000, 0x100);
const CONTROL_STATE aiState227 = state("aiState227", 11431, 0, 1.0f, 1.0f, t_aiState227, N(t_aiState227), C_stateAiPathHome, C_stateAiFollowPath, C_stateAiExitFreePath, 0x110800, 0);
const CONTROL_STATE aiState228 = state("aiState228", 10285, 0, 1.0f, 1.0f, t_aiState228, N(t_aiState228), 0, 0, 0, 0x1, 0);
const CONTROL_STATE aiState229 = state("aiState229", 11454, 0, 1.0f, 1.0f, t_aiState229, N(t_aiState229), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState230 = state("aiState230", 11455, 0, 0.75f, 1.0f, t_aiState230, N(t_aiState230), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState231 = state("aiState231", 11451, 0, 1.0f, 1.0f, t_aiState231, N(t_aiState231), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState232 = state("aiState232", 11452, 0, 0.33f, 1.0f, t_aiState232, N(t_aiState232), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState233 = state("aiState233", 11452, 0, 0.33f, 1.0f, t_aiState233, N(t_aiState233), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState234 = state("aiState234", 11453, 0, 1.0f, 1.0f, t_aiState234, N(t_aiState234), C_stateAiThrowGrenadeMarked, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState235 = state("aiState235", 11453, 0, 1.0f, 1.0f, t_aiState235, N(t_aiState235), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState236 = state("aiState236", 11451, 0, 1.0f, 1.0f, t_aiState236, N(t_aiState236), 0, 0, 0, 0x40000, 0);
// Clears in its ex slot the flag that aiState238 sets on entry with C_stateAiSetSceneFlag10. The
// pair spans two states, so a new way out of aiState238 has to lead through this one or clear the
// flag itself.
const CONTROL_STATE aiState237 = state("aiState237", 11462, 0, 1.0f, 1.0f, t_aiState237, N(t_aiState237), C_stateAiRememberHero, 0, C_stateAiClearSceneFlag10, 0x40000, 0);
const CONTROL_STATE aiState238 = state("aiState238", 11461, 0, 1.0f, 1.0f, t_aiState238, N(t_aiState238), C_stateAiSetSceneFlag10, 0, 0, 0x1, 0);
const CONTROL_STATE aiState239 = state("aiState239", 10042, 0, 1.0f, 1.0f, t_aiState239, N(t_aiState239), C_stateAiElectrocuteSelf, C_stateAiStopStruggle, 0, 0x1, 0x80);
const CONTROL_STATE aiState240 = state("aiState240", 9788, 0, 0.75f, 1.0f, t_aiState240, N(t_aiState240), C_stateAiGrabHero, 0, 0, 0x40001, 0);
const CONTROL_STATE aiState241 = state("aiState241", 9786, 0, 1.0f, 1.0f, t_aiState241, N(t_aiState241), C_stateAiLungeAtHero, C_suppTurnTowardsHero, 0, 0x40001, 0);
const CONTROL_STATE aiState242 = state("aiState242", 9785, 0, 1.0f, 1.0f, t_aiState242, N(t_aiState242), 0, 0, 0, 0x1, 0);
// The speed of 0.2 stretches clip 9784 to five times its length. The pause before the wait in
// aiState242 comes from this and not from a timer row.
const CONTROL_STATE aiState243 = state("aiState243", 9784, 0, 0.2f, 1.0f, t_aiState243, N(t_aiState243), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState244 = state("aiState244", 9783, 0, 1.0f, 1.0f, t_aiState244, N(t_aiState244), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState245 = state("aiState245", 9782, 0, 1.0f, 1.0f, t_aiState245, N(t_aiState245), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState246 = state("aiState246", 9781, 0, 1.0f, 1.0f, t_aiState246, N(t_aiState246), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState247 = state("aiState247", 9780, 0, 1.0f, 1.0f, t_aiState247, N(t_aiState247), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState248 = state("aiState248", 9787, 0, 1.0f, 1.0f, t_aiState248, N(t_aiState248), 0, 0, 0, 0x40001, 0);
const CONTROL_STATE aiState249 = state("aiState249", 10020, 0, 1.0f, 1.0f, t_aiState249, N(t_aiState249), C_stateAiResumeRoute, C_stateAiStepRoute, 0, 0x8000, 0);
const CONTROL_STATE aiState250 = state("aiState250", 10120, 0, 1.0f, 1.0f, t_aiState250, N(t_aiState250), C_stateAiResumeRouteAgitated, C_stateAiStepRouteListen, 0, 0x8000, 0);
const CONTROL_STATE aiState251 = state("aiState251", 11494, 0, 1.0f, 1.0f, t_aiState251, N(t_aiState251), C_stateAiSetFlag10, 0, C_stateAiClearFlag10, 0, 0);
const CONTROL_STATE aiState252 = state("aiState252", 11491, 0, 1.0f, 1.0f, t_aiState252, N(t_aiState252), C_stateAiSetFlag10, 0, C_stateAiClearFlag10, 0, 0);
const CONTROL_STATE aiState253 = state("aiState253", 11492, 0, 1.0f, 1.0f, t_aiState253, N(t_aiState253), C_stateAiSetFlag10, 0, C_stateAiClearFlag10, 0, 0);
const CONTROL_STATE aiState254 = state("aiState254", 11493, 0, 1.0f, 1.0f, t_aiState254, N(t_aiState254), C_stateAiSetFlag10, 0, C_stateAiClearFlag10, 0, 0);
// Has CS_BRANCH in both animation slots, where other records without a clip have 0. The
// transitions choose among the idle clips and the state itself shows nothing.
const CONTROL_STATE aiState255 = state("aiState255", CS_BRANCH, CS_BRANCH, 1.0f, 1.0f, t_aiState255, N(t_aiState255), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState256 = state("aiState256", 11490, 0, 1.0f, 1.0f, t_aiState256, N(t_aiState256), C_stateAiSetFlag10, 0, C_stateAiClearFlag10, 0, 0);
const CONTROL_STATE aiState257 = state("aiState257", 11495, 0, 1.0f, 1.0f, t_aiState257, N(t_aiState257), C_stateAiSetFlag10, 0, C_stateAiClearFlag10, 0x1, 0);
const CONTROL_STATE aiState258 = state("aiState258", 11496, 0, 1.0f, 1.0f, t_aiState258, N(t_aiState258), C_stateAiSetFlag10, 0, C_stateAiClearFlag10, 0x1, 0);
const CONTROL_STATE aiState259 = state("aiState259", 11532, 0, 1.0f, 1.0f, t_aiState259, N(t_aiState259), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState260 = state("aiState260", 11531, 0, 1.0f, 1.0f, t_aiState260, N(t_aiState260), 0, 0, 0, 0, 0);
const CONTROL_STATE aiState261 = state("aiState261", 11530, 0, 1.0f, 1.0f, t_aiState261, N(t_aiState261), C_stateAiPlaceAtScriptSpot, 0, 0, 0, 0);
const CONTROL_STATE aiState262 = state("aiState262", 11535, 0, 1.0f, 1.0f, t_aiState262, N(t_aiState262), 0, 0, 0, 0x1, 0);
const CONTROL_STATE aiState263 = state("aiState263", 11538, 0, 1.0f, 1.0f, t_aiState263, N(t_aiState263), 0, 0, 0, 0x1, 0);
const CONTROL_STATE aiState264 = state("aiState264", 11537, 0, 1.0f, 1.0f, t_aiState264, N(t_aiState264), C_stateAiVoiceShout, 0, 0, 0x1, 0);
const CONTROL_STATE aiState265 = state("aiState265", 11536, 0, 1.0f, 1.0f, t_aiState265, N(t_aiState265), 0, 0, 0, 0x1, 0);
const CONTROL_STATE aiState266 = state("aiState266", 11534, 0, 1.0f, 1.0f, t_aiState266, N(t_aiState266), 0, 0, 0, 0x1, 0);
const CONTROL_STATE aiState267 = state("aiState267", 11533, 0, 1.0f, 1.0f, t_aiState267, N(t_aiState267), C_stateAiResetStruggleTime, 0, 0, 0x1, 0);
const CONTROL_STATE aiState268 = state("aiState268", 10241, 0, 1.0f, 1.0f, t_aiState268, N(t_aiState268), 0, C_suppTurnTowardsHero, 0, 0x40000, 0);
const CONTROL_STATE aiState269 = state("aiState269", 10241, 0, 1.0f, 1.0f, t_aiState269, N(t_aiState269), 0, C_suppTurnTowardsHero, 0, 0x40000, 0);
const CONTROL_STATE aiState270 = state("aiState270", 10241, 0, 1.0f, 1.0f, t_aiState270, N(t_aiState270), 0, C_suppTurnTowardsHero, 0, 0x40000, 0);
const CONTROL_STATE aiState271 = state("aiState271", 10243, 0, 2.0f, 1.0f, t_aiState271, N(t_aiState271), C_stateAiThrowWeaponAtHero, C_suppTurnTowardsHero, 0, 0x40000, 0);
const CONTROL_STATE aiState272 = state("aiState272", 11521, 0, 1.0f, 1.0f, t_aiState272, N(t_aiState272), 0, 0, 0, 0x40000, 0);
const CONTROL_STATE aiState273 = state("aiState273", 10131, 0, 1.0f, 1.0f, t_aiState273, N(t_aiState273), 0, 0, 0, 0, 0);
// Every state of this table, in the order of its number: aiState001 is at index 0 and aiState273
// at index 272. The named states fill their own places, so soldierGuardIdle is at 107 and
// soldierStart at 158. Inserting a line in the middle shifts the index of each state after it.
const CONTROL_STATE* const gStateAiTableStates[] = {
    &aiState001,
    &aiState002,
    &aiState003,
    &aiState004,
    &aiState005,
    &aiState006,
    &aiState007,
    &aiState008,
    &aiState009,
    &aiState010,
    &aiState011,
    &aiState012,
    &aiState013,
    &aiState014,
    &aiState015,
    &aiState016,
    &aiState017,
    &aiState018,
    &aiState019,
    &aiState020,
    &aiState021,
    &aiState022,
    &aiState023,
    &aiState024,
    &aiState025,
    &aiState026,
    &aiState027,
    &aiState028,
    &aiState029,
    &aiState030,
    &aiState031,
    &aiState032,
    &aiState033,
    &aiState034,
    &aiState035,
    &aiState036,
    &aiState037,
    &aiState038,
    &aiState039,
    &aiState040,
    &aiState041,
    &aiState042,
    &aiState043,
    &aiState044,
    &aiState045,
    &aiState046,
    &aiState047,
    &aiState048,
    &aiState049,
    &aiState050,
    &aiState051,
    &aiState052,
    &aiState053,
    &aiState054,
    &aiState055,
    &aiState056,
    &aiState057,
    &aiState058,
    &aiState059,
    &aiState060,
    &aiState061,
    &aiState062,
    &aiState063,
    &aiState064,
    &aiState065,
    &aiState066,
    &aiState067,
    &aiState068,
    &aiState069,
    &aiState070,
    &aiState071,
    &aiState072,
    &aiState073,
    &aiState074,
    &aiState075,
    &aiState076,
    &aiState077,
    &aiState078,
    &aiState079,
    &aiState080,
    &aiState081,
    &aiState082,
    &aiState083,
    &aiState084,
    &aiState085,
    &aiState086,
    &aiState087,
    &aiState088,
    &aiState089,
    &aiState090,
    &aiState091,
    &aiState092,
    &aiState093,
    &aiState094,
    &aiState095,
    &aiState096,
    &aiState097,
    &aiState098,
    &aiState099,
    &aiState100,
    &aiState101,
    &aiState102,
    &aiState103,
    &aiState104,
    &aiState105,
    &aiState106,
    &aiState107,
    &soldierGuardIdle,
    &aiState109,
    &aiState110,
    &aiState111,
    &aiState112,
    &aiState113,
    &aiState114,
    &aiState115,
    &aiState116,
    &aiState117,
    &aiState118,
    &aiState119,
    &aiState120,
    &aiState121,
    &aiState122,
    &aiState123,
    &aiState124,
    &aiState125,
    &aiState126,
    &aiState127,
    &aiState128,
    &aiState129,
    &aiState130,
    &aiState131,
    &aiState132,
    &aiState133,
    &aiState134,
    &aiState135,
    &aiState136,
    &aiState137,
    &aiState138,
    &aiState139,
    &aiState140,
    &aiState141,
    &aiState142,
    &aiState143,
    &aiState144,
    &aiState145,
    &aiState146,
    &aiState147,
    &aiState148,
    &aiState149,
    &aiState150,
    &aiState151,
    &aiState152,
    &aiState153,
    &aiState154,
    &aiState155,
    &aiState156,
    &aiState157,
    &aiState158,
    &soldierStart,
    &aiState160,
    &aiState161,
    &aiState162,
    &aiState163,
    &soldierStartB,
    &aiState165,
    &soldierStartE,
    &aiState167,
    &aiState168,
    &aiState169,
    &aiState170,
    &aiState171,
    &aiState172,
    &aiState173,
    &aiState174,
    &soldierStartC,
    &soldierStartD,
    &aiState177,
    &aiState178,
    &aiState179,
    &aiState180,
    &aiState181,
    &soldierStartF,
    &aiState183,
    &aiState184,
    &aiState185,
    &aiState186,
    &aiState187,
    &aiState188,
    &aiState189,
    &aiState190,
    &aiState191,
    &aiState192,
    &aiState193,
    &aiState194,
    &aiState195,
    &aiState196,
    &aiState197,
    &aiState198,
    &aiState199,
    &aiState200,
    &aiState201,
    &aiState202,
    &aiState203,
    &aiState204,
    &aiState205,
    &aiState206,
    &aiState207,
    &aiState208,
    &aiState209,
    &aiState210,
    &aiState211,
    &aiState212,
    &aiState213,
    &aiState214,
    &aiState215,
    &aiState216,
    &aiState217,
    &aiState218,
    &aiState219,
    &aiState220,
    &aiState221,
    &aiState222,
    &aiState223,
    &aiState224,
    &aiState225,
    &aiState226,
    &aiState227,
    &aiState228,
    &aiState229,
    &aiState230,
    &aiState231,
    &aiState232,
    &aiState233,
    &aiState234,
    &aiState235,
    &aiState236,
    &aiState237,
    &aiState238,
    &aiState239,
    &aiState240,
    &aiState241,
    &aiState242,
    &aiState243,
    &aiState244,
    &aiState245,
    &aiState246,
    &aiState247,
    &aiState248,
    &aiState249,
    &aiState250,
    &aiState251,
    &aiState252,
    &aiState253,
    &aiState254,
    &aiState255,
    &aiState256,
    &aiState257,
    &aiState258,
    &aiState259,
    &aiState260,
    &aiState261,
    &aiState262,
    &aiState263,
    &aiState264,
    &aiState265,
    &aiState266,
    &aiState267,
    &aiState268,
    &aiState269,
    &aiState270,
    &aiState271,
    &aiState272,
    &aiState273,
};
// Follows the list above, which holds 273 states now, so an entry added there is counted without a
// change here.
const int32_t gStateAiTableStateCount = N(gStateAiTableStates);

// Rows in the order the bridges search them; the first row holding an animation wins.
const STATEAI_BRIDGE_ROW gStateAiBridgeTable[] = {
    {10020, &aiState001, 10021, 10022, &aiState002},
    {10030, &aiState003, 10031, 10032, &aiState004},
    {10120, &aiState005, 10121, 10123, &aiState006},
    {10130, &aiState007, 10131, 10133, &aiState008},
    {10210, &aiState009, 10212, 10213, &aiState010},
    {10210, &aiState009, 10211, 10213, &aiState010},
    {10220, &aiState011, 10221, 10222, &aiState012},
    {11001, &fightState49, 11002, 11010, &fightState48},
    {11001, &fightState49, 11017, 11010, &fightState48},
    {10130, &aiState007, 11004, 10133, &aiState008},
    {11430, &uniLeadIn1, 11431, 11432, &uniLeadIn2},
    {13102, &bossLeadIn13102, 13103, 13104, &bossLeadOut13104},
    {10300, &aiState019, 10301, 10302, &aiState014},
    {11001, &securityLeadIn11001, 11002, 11003, &securityLeadOut11003, true},
    {10240, &aiState020, 10241, 10242, &aiState021},
    {11001, &securityLeadIn11001, 11002, 11003, &securityLeadOut11003, true},
    {11442, &uniLeadIn3, 11443, 11444, &uniLeadOut3},
    {11435, &uniLeadOut1, 11436, 11437, &uniLeadOut2},
};
// Follows the table above, 18 rows now. The order matters more than the number: 11002 is listed
// first for the fight states and again for the devices, and the devices mark is what keeps those
// apart.
const int32_t gStateAiBridgeRowCount = N(gStateAiBridgeTable);

// Counts the rows that a search from the top would never reach because an earlier row has the same
// loop animation and the same devices mark. Three rows with one loop and mark give 2. The text is
// optional: without a buffer the count is the same, and a count of zero or less returns 0.
int32_t stateAiCheckBridgeTable(const STATEAI_BRIDGE_ROW* rows, int32_t count, char* text, size_t size) {
  int32_t shadowed = 0;
  // The report is built by appending, and each append measures what is already there with strlen.
  // The buffer therefore needs its terminator before the loop starts, and it reads as an empty
  // string when no row is shadowed.
  if (text && size) text[0] = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The ids are compared without the bits outside CS_ANIM_ID_MASK, so two rows that differ only
    // in those bits count as the same animation. The other side of the comparison is masked too.
    const uint32_t loop = rows[i].loopAnim & CS_ANIM_ID_MASK;
    // Stays at -1 while no earlier row matches. The inner loop stops as soon as it is set, so it
    // holds the lowest matching row, the one a search from the top would stop at.
    int32_t first = -1;
    // A devices' row shadows only the devices' rows before it, and the others only the others.
    for (int32_t j = 0; j < i && first < 0; ++j)
      if ((rows[j].loopAnim & CS_ANIM_ID_MASK) == loop && rows[j].devices == rows[i].devices) first = j;
    if (first < 0) continue;
    // Counted before the buffer is looked at, so a full or absent buffer cuts the report but never
    // the result.
    ++shadowed;
    if (text && size) {
      const size_t used = std::strlen(text);
      // Needs room for at least one character besides the terminator. With size 64 and 63
      // characters used, 63 + 1 is not below 64 and the line is left out. With less used, snprintf
      // cuts a line that is too long and still ends the string.
      if (used + 1 < size)
        std::snprintf(text + used, size - used, "bridge row %d: loop animation %u is found first in row %d\n", i,
                      unsigned(loop), first);
    }
  }
  return shadowed;
}

// The soldier definitions: the shared callbacks, each with its own default state.
namespace {
// Everything but bit 34, 0xFFFFFFFBFFFFFFFF. The 1 is widened before the shift, since bit 34 lies
// beyond a 32-bit int. In the state flags that bit would be 0x4 of the upper word.
constexpr uint64_t kWithoutBit34 = ~(uint64_t(1) << 34);
// Everything but bit 20, 0xFFFFFFFFFFEFFFFF. Bit 20 is 0x100000 in the lower flag word, a value
// that occurs in the flags of aiState013, aiState014, aiState016 to aiState019 and aiState227.
constexpr uint64_t kWithoutBit20 = ~(uint64_t(1) << 20);
// The bones of a soldier that the hero's limbs strike (and that strike him) bone against bone.
constexpr uint32_t kSoldierBoneMask = 0x67FC79E;
// The common base of the soldier definitions, which differ in name, start state and mask. A mask
// that is passed in replaces the default and is not combined with it, so a definition that wants
// both bits off has to pass both.
constexpr CONTROL_STATE_DEF soldierDef(const char* name, const CONTROL_STATE* start, uint64_t mask = kWithoutBit34) {
  // The first twelve members are set by position and have to match the order in CONTROL_STATE_DEF.
  // The remaining callbacks are assigned by name below, which makes them independent of that
  // order. soldierStance and soldierReturnBranch are the shared stance and return states.
  CONTROL_STATE_DEF d{name, start, 1.0f, kSoldierBoneMask, mask, C_stateAiSoldierInit, C_stateAiSoldierPreUpdate, 0,
                      C_soldierFightOnAttackWarning, &soldierStance, &soldierReturnBranch, nullptr};
  d.grab = C_stateAiStartUniversalAction;
  d.hit = C_soldierFightOnHit;
  d.death = C_soldierFightOnDeath;
  d.hitReaction = C_soldierFightHitReactionState;
  // The member is called override, which C++ allows: the word has a special meaning only in
  // certain places of a member function's declaration.
  d.override = C_soldierFightFindStrikeTargets;
  d.heroQuery = C_harekMultiFinisherQuery;
  return d;
}
// Starts from the common definition and changes what must not apply to this soldier. Stance and
// return both become soldierStartF, so control does not end up in soldierReturnBranch by that way.
// The grab and death callbacks are set to 0, while the hit callbacks stay.
constexpr CONTROL_STATE_DEF soldierDefF() {
  CONTROL_STATE_DEF d = soldierDef("soldierF", &soldierStartF);
  d.preUpdate = C_stateAiSoldierPreUpdateF;
  d.stanceState = &soldierStartF;
  d.returnState = &soldierStartF;
  d.grab = 0;
  d.death = 0;
  return d;
}
// Type 16: the soldiers' set with the mission module's initialiser of the overlay soldiers.
constexpr CONTROL_STATE_DEF soldierOverlayDef() {
  // Passes kWithoutBit20, which takes the place of the default. In this definition bit 20 is
  // therefore clear and bit 34 set, the reverse of the other soldiers built by soldierDef.
  CONTROL_STATE_DEF d = soldierDef("soldierStart16", &soldierStart, kWithoutBit20);
  d.init = C_Mission_StateSoldierOverlayInit;
  return d;
}
}  // namespace
// The position is the soldier's index: 0 soldier, 1 guard, 2 soldierB, 3 soldierC, 4 the overlay
// soldier, 5 soldierD, 6 soldierF. The size is fixed at 7, so an eighth entry fails to compile
// until the bound is raised. New entries belong at the end to keep the others in place.
const CONTROL_STATE_DEF gSoldierDefs[7] = {
    soldierDef("soldier", &soldierStart),         soldierDef("soldierGuard", &soldierGuardIdle),
    soldierDef("soldierB", &soldierStartB),       soldierDef("soldierC", &soldierStartC),
    soldierOverlayDef(),  soldierDef("soldierD", &soldierStartD),
    soldierDefF(),
};
// Built without soldierDef because it shares little with the others: the initialiser and the bone
// mask, but no pre-update, no attack warning and null stance and return states. Its mask has all
// 64 bits set, and the callbacks that soldierDef assigns by name keep their defaults.
const CONTROL_STATE_DEF gSoldierDefE = {"soldierE", &soldierStartE, 1.0f, kSoldierBoneMask, ~uint64_t(0), C_stateAiSoldierInit, 0, 0, 0,
                                        nullptr, nullptr, nullptr};
