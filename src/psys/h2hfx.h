#pragma once
// Hand-to-hand hit effects: what a blow shows where it lands or is blocked. The contact point is
// the striking bone, named by the first hit channel the attack raises; from it come a particle
// burst, the impact ring pair (two flat rings, one spreading and one closing), a blood spurt, a
// short effect light, or the block flash with the block sound. Main thread only.
#include <cstdint>

struct LEVEL_OBJECT;
struct SNDSCRIPT_INSTRUCTION;

// Hit kinds in bits 28-31 of the hit flags: a hit on the hero, a landed blow, a block by the
// attacker's victim (sound on the victim) and a block (sound on the attacker). Bit 29 (kinds 2
// and 3) takes the striking bone from the attacker, else from the victim.
constexpr uint32_t H2H_HIT_ON_HERO = 0x10000000u;
constexpr uint32_t H2H_HIT_LANDED = 0x20000000u;
constexpr uint32_t H2H_HIT_BLOCKED_BY_VICTIM = 0x30000000u;
constexpr uint32_t H2H_HIT_BLOCKED = 0x40000000u;

// The effect of a blow between two characters by the hit kind of the flags.
void h2h_hit_fx(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim, uint32_t flags);
// The impact of a strike animation that carries the hit-effect flag, at the bone of the last hit
// channel its first per-bone state word raises.
void h2h_strike_fx(LEVEL_OBJECT* character);
// The bone id a hit-channel word names (the first channel in table order), 0 for none.
uint32_t h2hChannelBone(uint32_t word);

// The block sound (null plays nothing).
extern SNDSCRIPT_INSTRUCTION* gRavvikBlockSFX;
// The effect light colours: A for landed blows, B for hits on the hero.
extern const float kH2hLightA[3];
extern const float kH2hLightB[3];
