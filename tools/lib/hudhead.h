#pragma once
// The HUD's head models: a one-bone head with every facial animation id the HUD asks for (the
// five idles, the one-shots, and the intro, body and outro of the two looped animations).
#include <cstdint>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace toollib {

ModelSpec hudHeadModelSpec(const std::string& name = "lod_model.mdl");
// The animation ids of a head and their lengths (seconds): idles and loop bodies loop.
std::vector<AnimSpec> hudHeadAnimSpecs();
// A bundle image: the head ("MODE", a level of detail), its animations, then "TERM".
std::vector<uint8_t> hudHeadBundle(const std::string& name = "lod_model.mdl");

}  // namespace toollib
