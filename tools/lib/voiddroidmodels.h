#pragma once
// Models of the void levels: the void droid "droid_homepose.mdl" (a chain of 27 bones whose ids
// are the single bits 0x1 to 0x4000000, so its 24 part bones answer the part masks; bone 15 is the
// gun, and its "FLAME" mount point the plasma launcher) with every animation its states play, and
// the camera drone "VOID_CAMERA.MDL" (one bone).
#include <string>
#include <vector>

#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {
ModelSpec voidDroidModelSpec(const std::string& name = "droid_homepose.mdl");
// The droid as the piloted droid's view needs it: the same chain grown to 40 bones, so the eleven
// bones the pilot never sees (up to bone 38) are there.
ModelSpec pilotedDroidModelSpec(const std::string& name = "droid_homepose.mdl");
// A body for the droid's chain: a capsule of radius 0.3 along each bone, so the droid takes part
// in collision (and can be offered to the hero's strikes).
CollisionDefSpec voidDroidCollisionDef(uint32_t bones = 27);
// The droid's animations, each 1 s long unless given (the hover and the flights loop).
std::vector<AnimSpec> voidDroidAnimSpecs();
ModelSpec voidCameraModelSpec(const std::string& name = "VOID_CAMERA.MDL");
}  // namespace toollib
