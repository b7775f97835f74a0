#pragma once
// The soldier-model generator: the grunt (a chain of 25 bones, bone i carrying id 1 << i, each
// 1.0 above its parent) with its character collision definition (a capsule per bone) and its
// animations, the striking ones raising a hit channel over their middle.
#include <cstdint>
#include <vector>

#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {

constexpr uint32_t SOLDIER_BONES = 25;
ModelSpec soldierModelSpec(const char* name = "grunt.mdl");
// A capsule from each bone to the next (radius 0.15); the root takes part in nothing.
CollisionDefSpec soldierCollisionDef();
struct SoldierAnim {
  uint16_t id;
  float seconds;
  bool loops;
  uint32_t channels;  // hit channels raised from a fifth to three fifths of its length; 0 none
};
AnimSpec soldierAnimSpec(const SoldierAnim& a);
// The animations the demo soldier carries: a stand, a walk and two strikes (right hand, right foot).
std::vector<SoldierAnim> soldierDemoAnims();
// The soldier's halves of the hero's paired moves: the victim animation of every strike row and
// every finishing move (one-shot, 0.5 s; their start pose is the pair's own, ahead of the hero),
// and the twitch of a victim who lives through a move.
std::vector<SoldierAnim> soldierStrikeAnims();
// The soldier's animations of being held, thrown and choked: taken and held (the hold loops), the
// punch and the throw with their ends, the kills and carried poses in a holder's arms, the two
// steps away, the twitch and the fall (0.5 s each).
std::vector<SoldierAnim> soldierHeldAnims();
// A bundle image: "MODE", its collision definition "CDEF", the "ANIM" chunks, "TERM".
std::vector<uint8_t> soldierModelBundle(const std::vector<SoldierAnim>& anims = soldierDemoAnims());

}  // namespace toollib
