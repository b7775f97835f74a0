#pragma once
// The hero-model generator: a skeleton with head, foot, hand and claw bones, the claw-tip mount
// points, and a synthetic animation for every animation id the hero's state tables name (loops
// for the idles and walks, ground motion for the walks, runs and take-offs, the leap marks and
// airborne keys of the jumps, the claws' scale tracks).
#include <cstdint>
#include <vector>

#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {

// Bone ids of the hero's skeleton.
enum : uint32_t {
  HERO_BONE_ROOT = 0x1, HERO_BONE_LEFT_FOOT = 0x80, HERO_BONE_RIGHT_FOOT = 0x100, HERO_BONE_HEAD = 0x4000,
  HERO_BONE_LEFT_HAND = 0x200000, HERO_BONE_RIGHT_HAND = 0x400000, HERO_BONE_LEFT_CLAW = 0x800000,
  HERO_BONE_RIGHT_CLAW = 0x1000000,
};
// Animation record flags and key words the generator writes.
constexpr uint16_t HERO_ANIM_LOOPS = 0x1;
constexpr uint16_t HERO_ANIM_LEAP_MARK = 0x200;
constexpr uint32_t HERO_KEY_AIRBORNE = 0x8000;

ModelSpec heroModelSpec(const char* name = "harek");
// The animation of an id as the generator makes it.
AnimSpec heroAnimSpec(uint32_t id);
// Every animation the hero's tables name.
std::vector<AnimSpec> heroAnimSpecs();
// The walk speed (m/s, forward) the generator gives a locomotion animation; 0 for others.
float heroAnimForwardSpeed(uint32_t id);
// The hero's character collision definition: a bone box and a capsule per bone (bone to its
// first child, or a short stub for the ends; the root takes part in nothing).
CollisionDefSpec heroCollisionDef();
// Hit channels the generated attack animations raise from a fifth to three fifths of their
// length (event 1 from half way): punches the right hand, kicks the right foot, slashes both hands.
uint32_t heroAttackChannels(uint32_t id);
// A bundle image ("MODE", its collision definition "CDEF", the "ANIM" chunks, then "TERM").
std::vector<uint8_t> heroModelBundle();
// The helmet the hero wears at the start of the first act: three one-bone pieces,
// "mount_helm_left.mdl", "mount_helm_right.mdl" and "mount_helm_back.mdl" in that order, worn on
// the hero model's head mounts "HELM_LEFT", "HELM_RIGHT" and "HELM_BACK".
std::vector<ModelSpec> helmetModelSpecs();
const char* helmetMountName(int32_t piece);
// A bundle image of one piece's model ("MODE", then "TERM"), for "data\mount_helm_*.all".
std::vector<uint8_t> helmetModelBundle(int32_t piece);

}  // namespace toollib
