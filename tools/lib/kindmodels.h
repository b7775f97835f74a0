#pragma once
// Models of level-object kinds written by our writers: doors named by their tokens with an
// opening (animation 0) and a closing (animation 1) animation and the alternative pair (2, 3),
// a lift platform with its doors' opening and closing (0, 1), a console, and a breakable wall
// with its collapse (0). Each comes with the collision definition of its box.
#include <string>
#include <vector>

#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {

struct KindModelSpec {
  ModelSpec model;
  std::vector<AnimSpec> anims;
  CollisionDefSpec collision;  // type 2: the box and the bounding sphere
};

// The collision definition of a kind model's box and bounding sphere, ready for
// collisionDefAttach.
COLLISION_DEF kindCollisionDef(const KindModelSpec& spec);

// A one-bone model of that name (without extension) with the box as its collision and a bounding
// sphere 1.2 times the box's largest half size about its centre.
KindModelSpec boxModel(const std::string& name, xmathVector min, xmathVector max);
// A door of that model name (without extension) standing in a doorway: width 3 along x, height
// 3, depth 0.2 along z about its placement; its animations last `seconds` each.
KindModelSpec doorModel(const std::string& name, float seconds = 0.5f);
// A lift platform of that name: 3 x 3 along x and z, 0.3 thick, its top at the placement.
KindModelSpec liftPlatformModel(const std::string& name, float doorSeconds = 0.5f);
// A console a little over a metre high.
KindModelSpec consoleModel(const std::string& name);
// A laser column: the console's box with a second bone above the base that turns with its spin.
KindModelSpec laserColumnModel(const std::string& name);
// A breakable wall filling a doorway (3 wide along x, 3 high, 0.5 deep along z), with its collapse.
KindModelSpec breakableWallModel(const std::string& name, float seconds = 1.0f);
// A sentry gun: a 1-unit box on its root bone and, as bone 1, the turning head (the head-look
// bone) that carries the muzzle.
KindModelSpec sentryGunModel(const std::string& name);
// A floor gun: a low mount on its root bone and the barrel as bone 1, 0.7 above the mount.
KindModelSpec floorGunModel(const std::string& name);
// The frame of a force field: a thin post 3 high (drawn only; the field is the mission's box).
KindModelSpec fieldFrameModel(const std::string& name);
// The gantry of a crane (6 along x, 0.5 high, 1 deep, its underside at the placement), and its
// runner ("NAME_runner") and magnet ("NAME_magnet"), small boxes hanging below it.
KindModelSpec craneModel(const std::string& name = "CRANE_M3L2");
KindModelSpec craneRunnerModel(const std::string& name = "CRANE_M3L2");
KindModelSpec craneMagnetModel(const std::string& name = "CRANE_M3L2");
// A crate of 1 x 1 x 1 standing on its placement.
KindModelSpec crateModel(const std::string& name);
// A vehicle of 4 x 2 x 2 with two steering and two fixed wheels, `guns` rotating-gun mounts on
// its roof, 2.5 above its base and its turret mount as mount 11 (the mounts in between unnamed).
KindModelSpec vehicleModel(const std::string& name, int guns = 1);

}  // namespace toollib
