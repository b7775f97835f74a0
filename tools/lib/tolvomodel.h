#pragma once
// Models of the squad leader's battle and of the freak: the boss (a chain of 28 bones on the
// ground with every animation his states play, the wall leap's 30019 moving 2.0), his
// knife "tolvo_knife.mdl" (one bone on the ground whose throw, slash and grab animations raise the
// detach event while the blade is out of the hand; the throw and the slash fly out along +z and
// back), and the freak (a chain of 25 bones with its idles, chases, claws and break-out).
#include <cstdint>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace toollib {
ModelSpec squadLeaderModelSpec(const std::string& name = "tolvo.mdl");
// Without the leap, animation 30019 is left out.
std::vector<AnimSpec> squadLeaderAnimSpecs(bool withLeap = true);
// The knife with the bones given (one is right).
ModelSpec tolvoKnifeModelSpec(uint32_t bones = 1);
std::vector<AnimSpec> tolvoKnifeAnimSpecs();
// How far out the thrown knife flies along +z before it turns back, and when (seconds).
constexpr float kTolvoThrowReach = 6.0f;
constexpr float kTolvoThrowTurn = 1.0f;
ModelSpec freakModelSpec(const std::string& name = "freak.mdl");
std::vector<AnimSpec> freakAnimSpecs();
}  // namespace toollib
