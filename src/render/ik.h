#pragma once
// Inverse kinematics: a cyclic-coordinate-descent solver that turns the joints of a bone chain
// of a scene object so that the chain's end moves towards a target, and writes the orientations
// into a custom animation instance. One call takes at most two joint steps and keeps nothing.
#include <cstdint>

#include "core/xmath.h"

struct SCENE_OBJECT;
struct ANIM_INSTANCE;

struct IK_CHAIN_ENTRY {
  xmathQuaternion local{0, 0, 0, 1};     // relative to the previous entry's absolute rotation
  xmathQuaternion absolute{0, 0, 0, 1};  // world orientation of the joint
  float position[3] = {};                // world position of the joint
  float vectorToNext[3] = {};            // the next entry's joint in this entry's frame
  int32_t bone = -1;
};
// The work array: entry 0 is the base (the root's parent), then the chain from root to end.
constexpr int32_t IK_MAX_ENTRIES = 6;
extern IK_CHAIN_ENTRY gIkChain[IK_MAX_ENTRIES];

// The solver's options ("No DOF Restrictions", "Targetted Hinge Matrices", "Targetted Ball
// Matrices", "Deal with Relatives", "Max Iterations per Bone", "Pretend to get there", "Use test
// Eulers" and the three test angles).
extern uint32_t gIkNoDofRestrictions;
extern uint32_t gIkTargettedHinge;
extern uint32_t gIkTargettedBall;
extern uint32_t gIkDealWithRelatives;
extern int32_t gIkMaxIterations;
extern uint32_t gIkPretend;
extern uint32_t gIkUseTestEulers;
extern xmathVector gIkTestEuler;

// 1 when the effector reached the target (or "Pretend to get there" is set), else 0. A chain
// of fewer than three bones is refused (0, nothing written): the first sweep needs a joint
// between the root and the bone before the end.
int32_t ikSolveChain(SCENE_OBJECT* object, const xmathVector* target, ANIM_INSTANCE* custom, int32_t root, int32_t end);
float ikChainLength(const SCENE_OBJECT* object, int32_t root, int32_t end);
void ikForwardKinematics(IK_CHAIN_ENTRY* entries, int32_t first, int32_t count);
// Turns the entry (entries[-1] is the one before it) from the effector towards the target.
void ikRotateJoint(const xmathVector* effectorDir, const xmathVector* targetDir, float cosine, IK_CHAIN_ENTRY* entry);
void ikApplyJointLimits(const SCENE_OBJECT* object, IK_CHAIN_ENTRY* entry, int32_t bone);
void ikUpdate();
void ikDrawChain(const IK_CHAIN_ENTRY* entries, int32_t count, float height);
void ikShowSwingTwist(const xmathQuaternion* q);
