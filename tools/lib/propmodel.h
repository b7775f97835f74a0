#pragma once
// Models of props: a soldier's gun whose shots leave from its "MUZZLE" mount point, and a crate
// whose collision definition is a box (the kind that stacks and is shot to pieces).
#include <string>
#include <cstdint>
#include <vector>

#include "core/xmath.h"
#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {
// One bone; its mount point (named "MUZZLE" unless given) on it at (0, 0.07, 0.45), 0.5 long on z.
ModelSpec gunModelSpec(const std::string& name, const std::string& mount = "MUZZLE");
// One bone whose box runs from min to max (model space), with the bounding sphere around it.
ModelSpec crateModelSpec(const std::string& name, xmathVector min, xmathVector max);
// The crate's collision definition: a box (type 2) of the same size with its sphere.
CollisionDefSpec crateCollisionDef(xmathVector min, xmathVector max);
// A rat: a chain of three bones 0.3 long on the ground.
ModelSpec ratModelSpec(const std::string& name = "rat");
// Its animations: 0 standing, 1 running, 2 resting (loops).
std::vector<AnimSpec> ratAnimSpecs();
// The rat's character collision definition: a capsule of the radius up each bone of its chain
// (the last one as long as the others), a box per bone, every bone collidable.
CollisionDefSpec ratCollisionDef(float radius = 0.15f);
// A bundle image of the rat ("MODE", the "ANIM" chunks, then "TERM").
std::vector<uint8_t> ratModelBundle();
}  // namespace toollib
namespace toollib {
// The caped boss: a chain of 67 bones (the hands 63 and 66) 0.03 long, with the cape's mount
// points "POINT1" to "POINT9" on bones 10 to 18, 0.1 apart across the back.
ModelSpec vorsaadModelSpec(const std::string& name = "vorsaad");
// His animations: every id his states play, 0.25 s long; the looping ones loop.
std::vector<AnimSpec> vorsaadAnimSpecs();
// The void arena's column: one bone, its "EMIT" mount point 3.0 up.
ModelSpec arenaPostModelSpec(const std::string& name = "arenapost");
// The Brontavex: a chain of three bones 0.8 long, the first of bone type 0x80 (the sparks' bone).
ModelSpec brontavexModelSpec(const std::string& name = "brontavex");
// Its animations, each 0.5 s long (the idle, turns, charge, stun and gunner loops loop), with
// those of the ally, the arena soldier and the soldier variants, which the tests give them too.
std::vector<AnimSpec> brontavexAnimSpecs();
}  // namespace toollib
