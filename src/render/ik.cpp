// The inverse-kinematics chain solver and its debug displays.
#include "render/ik.h"

#include <cmath>

#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "render/Print.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"

// Bends a chain of bones toward a target and offers debug displays for chains and rotations.
// ikSolveChain lays the chain out in the shared gIkChain, with the root's parent at entry 0, the
// root at 1 and the end bone last. It turns joints with ikRotateJoint, limits them with
// ikApplyJointLimits and moves what lies below with ikForwardKinematics, then hands accepted
// rotations to the custom animation instance through writeBack. The array is global, so a second
// solve overwrites the first.
IK_CHAIN_ENTRY gIkChain[IK_MAX_ENTRIES];
uint32_t gIkNoDofRestrictions = 1;
uint32_t gIkTargettedHinge = 1;
uint32_t gIkTargettedBall = 1;
uint32_t gIkDealWithRelatives = 0;
int32_t gIkMaxIterations = 1;
// While set, ikSolveChain writes its pose and returns 1 even when the end bone misses the target,
// provided the chain is long enough to solve.
uint32_t gIkPretend = 1;
uint32_t gIkUseTestEulers = 1;
xmathVector gIkTestEuler{0, 0, 0};

namespace {
constexpr int32_t kBallBone = 18;
constexpr int32_t kHingeBone = 20;
// Compared with a squared distance, so it accepts a gap of about 0.032 units.
constexpr float kReached = 0.001f;
// Cosine of about 0.26 degrees; a joint whose aim is closer than that is left alone.
constexpr float kAligned = 0.99999f;

xmathVector pos(const IK_CHAIN_ENTRY& e) { return {e.position[0], e.position[1], e.position[2]}; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void writeBack(SCENE_OBJECT* o, ANIM_INSTANCE* custom, int32_t n) {
  if (n <= 2) return;
  // Entry 0 (the base) and the end bone are left out: with n = 4, entries 1 and 2 are written.
  for (int32_t k = 1; k <= n - 2; ++k) {
    if (gIkDealWithRelatives) objectSetIKBoneOrientationRelative(o, custom, gIkChain[k].bone, &gIkChain[k].local);
    else objectSetIKBoneOrientationAbsolute(o, custom, gIkChain[k].bone, &gIkChain[k].absolute);
  }
}
}  // namespace

float ikChainLength(const SCENE_OBJECT* o, int32_t root, int32_t end) {
  float length = 0;
  for (int32_t b = end; b >= 0 && b != root; b = modelParent(o->model, uint32_t(b))) {
    xmathVector v;
    objectGetIKBoneVec(o, b, &v);
    length += xmathVectorLength(&v);
  }
  return length;
}

// k must be at least 1, as entry k - 1 supplies the parent rotation. Entry k keeps its position;
// each later one is placed using its predecessor's new rotation, so the loop must run upward.
void ikForwardKinematics(IK_CHAIN_ENTRY* e, int32_t k, int32_t n) {
  xmathMultiplyQuaternion(&e[k].local, &e[k - 1].absolute, &e[k].absolute);
  for (int32_t j = k + 1; j < n; ++j) {
    xmathMatrix r;
    xmathQuaternionToMatrix(&e[j - 1].absolute, nullptr, &r);
    const xmathVector v{e[j - 1].vectorToNext[0], e[j - 1].vectorToNext[1], e[j - 1].vectorToNext[2]};
    xmathVector d;
    xmathTransformDirection(&r, &v, &d);
    e[j].position[0] = e[j - 1].position[0] + d.x;
    e[j].position[1] = e[j - 1].position[1] + d.y;
    e[j].position[2] = e[j - 1].position[2] + d.z;
    xmathMultiplyQuaternion(&e[j].local, &e[j - 1].absolute, &e[j].absolute);
  }
}

// Turns e->absolute, from which the solver then derives local. a and b are unit directions from
// the joint to the end bone and to the target, c their dot product. Test Eulers take precedence
// over the hinge and ball cases, and a plain axis-angle turn comes last. e must not be entry 0,
// since e[-1] is read.
void ikRotateJoint(const xmathVector* a, const xmathVector* b, float c, IK_CHAIN_ENTRY* e) {
  const IK_CHAIN_ENTRY& prev = e[-1];
  if (gIkUseTestEulers) {
    xmathQuaternion q{0, 0, 0, 1};
    if (e->bone == kBallBone) xmathEulerToQuaternion(&gIkTestEuler, &q);
    xmathMultiplyQuaternion(&q, &prev.absolute, &e->absolute);
    if (e->bone == kBallBone) {
      xmathQuaternionDifference(&prev.absolute, &e->absolute, &e->local);
      xmathMultiplyQuaternion(&e->local, &prev.absolute, &e->absolute);
    }
    return;
  }
  if (e->bone == kHingeBone && gIkTargettedHinge) {
    xmathMatrix m;
    xmathQuaternionToMatrix(&e->absolute, nullptr, &m);
    // Keeps the joint's Y axis and turns about it so that Z faces the target as nearly as it can:
    // Y = (0,1,0) and b = (0,0,1) give X = (1,0,0) and Z = (0,0,1).
    const xmathVector Y{m.m[4], m.m[5], m.m[6]};
    xmathVector X, Z;
    xmathCrossProduct(&Y, b, &X);
    xmathCrossProduct(&X, &Y, &Z);
    xmathIdentityMatrix(&m);
    m.m[0] = X.x, m.m[1] = X.y, m.m[2] = X.z;
    m.m[4] = Y.x, m.m[5] = Y.y, m.m[6] = Y.z;
    m.m[8] = Z.x, m.m[9] = Z.y, m.m[10] = Z.z;
    xmathMatrixToQuaternion(&m, &e->absolute, nullptr);
    return;
  }
  if (e->bone == kBallBone && gIkTargettedBall) {
    xmathVector v;
    xmathRotateVectorByInverseQuaternion(&e->absolute, b, &v);
    // alpha turns the joint-space aim about Y into the plane x = 0, and beta is the elevation left
    // over. An aim along +x gives alpha = -pi/2, hence +pi/2 for y in angles.
    const float alpha = std::atan2(-v.x, v.z);
    xmathMatrix ry;
    xmathRotationMatrixY(&ry, alpha);
    xmathVector w;
    xmathTransformDirection(&ry, &v, &w);
    const float beta = std::atan2(w.y, w.z);
    const xmathVector angles{-beta, -alpha, 0};
    xmathQuaternion q;
    xmathEulerToQuaternion(&angles, &q);
    xmathMultiplyQuaternion(&q, &e->absolute, &e->absolute);
    return;
  }
  xmathVector axis;
  xmathCrossProduct(a, b, &axis);
  xmathNormalizeVector(&axis, &axis);
  const float cc = c < -kAligned ? -kAligned : (c > kAligned ? kAligned : c);
  xmathQuaternion q;
  xmathQuaternionFromAxisAngle(&axis, std::acos(cc), &q);
  xmathMultiplyQuaternion(&e->absolute, &q, &e->absolute);
}

void ikApplyJointLimits(const SCENE_OBJECT*, IK_CHAIN_ENTRY* e, int32_t bone) {
  if (gIkNoDofRestrictions) return;
  // Bones other than the ball bone may only swing about y, from 0 to about 142 degrees; swing x
  // and twist are held at 0.
  xmathVector mn{0, 0, 0}, mx{0, 2.4783676f, 0};
  if (bone == kBallBone) {
    mn = {-XMATH_PI / 3, -XMATH_PI / 4, -XMATH_PI / 2};
    mx = {XMATH_PI / 2, 3 * XMATH_PI / 4, XMATH_PI / 2};
  }
  if (gPadHeld & (uint64_t(1) << 30)) mn.x = mx.x = 0;
  if (gPadHeld & (uint64_t(1) << 31)) mn.y = mx.y = mn.z = mx.z = 0;
  xmathClampSwingTwist(&e->local, &mn, &mx);
}

// Returns 1 when a pose was written to custom and 0 when nothing was.
int32_t ikSolveChain(SCENE_OBJECT* o, const xmathVector* target, ANIM_INSTANCE* custom, int32_t root, int32_t end) {
  ASSERT(custom && custom->kind == 1 && custom->custom, "ikSolveChain needs a custom animation instance");
  const CUSTOM_BONE_STATE* states = custom->custom->bones;
  const int32_t bones = custom->custom->boneCount;
  ASSERT(end >= 0 && end < bones && root >= 0 && root < bones, "IK chain bones outside the object's bones");
  // n counts entries, the base included. For end, middle, root the climb takes two steps and gives
  // n = 4, the shortest chain accepted.
  int32_t n = 2;
  for (int32_t b = end; b != root; ++n) {
    b = states[b].parent;
    ASSERT(b != -1, "Bone -1 is in the IK chain");
    ASSERT(n < IK_MAX_ENTRIES, "IK chain is too long (more than %d bones)", IK_MAX_ENTRIES - 1);
  }
  if (n < 4) {
    plat_debug_printf("ikSolveChain: a chain of %d bones is shorter than the solver needs (3)\n", int(n - 1));
    return 0;
  }
  IK_CHAIN_ENTRY* e = gIkChain;
  // Base: the root's parent, or the object itself for a root without one.
  const int32_t parent = modelParent(o->model, uint32_t(root));
  objectGetIKBoneOrientationAbsolute(o, custom, parent, &e[0].absolute);
  const xmathMatrix& place = o->placement[gMatrixBuffer & 1];
  const xmathVector basePos = parent >= 0 ? *objectGetIKBonePos(o, custom, parent) : xmathVector{place.m[12], place.m[13], place.m[14]};
  e[0].position[0] = basePos.x, e[0].position[1] = basePos.y, e[0].position[2] = basePos.z;
  e[0].local = {0, 0, 0, 1};
  e[0].bone = parent;
  // Reach: a target beyond the chain's length is pulled onto its sphere.
  xmathVector t = *target;
  const float L = ikChainLength(o, root, end);
  const xmathVector toTarget = sub(t, basePos);
  if (xmathVectorLengthSquared(&toTarget) > L * L) {
    xmathVector d;
    xmathNormalizeVector(&toTarget, &d);
    t = {basePos.x + d.x * L, basePos.y + d.y * L, basePos.z + d.z * L};
  }
  int32_t b = end;
  for (int32_t k = n - 1; k >= 1; --k) {
    ASSERT(b != -1, "Bone -1 is in the IK chain");
    e[k].bone = b;
    e[k].local = {0, 0, 0, 1};
    // The joints start in the base's rotation, so their current rotations do not influence the
    // solve.
    e[k].absolute = e[0].absolute;
    if (k >= 2) {
      xmathVector v;
      objectGetIKBoneVec(o, b, &v);
      e[k - 1].vectorToNext[0] = v.x, e[k - 1].vectorToNext[1] = v.y, e[k - 1].vectorToNext[2] = v.z;
    }
    b = states[b].parent;
  }
  const xmathVector* rp = objectGetIKBonePos(o, custom, root);
  e[1].position[0] = rp->x, e[1].position[1] = rp->y, e[1].position[2] = rp->z;
  ikForwardKinematics(e, 1, n);
  // Two joint steps of cyclic coordinate descent.
  int32_t j = n - 3, changed = 0, reached = 0;
  // With n = 5 the steps turn entry 2, then entry 1. With n = 4 they turn entry 1, then j wraps to
  // n - 2 and entry 2 follows, provided the first step changed something.
  for (int32_t step = 0; step < 2; ++step) {
    const xmathVector effector = pos(e[n - 1]);
    const xmathVector gap = sub(effector, t);
    if (xmathVectorLengthSquared(&gap) <= kReached) {
      reached = 1;
      break;
    }
    const xmathVector from = sub(effector, pos(e[j])), to = sub(t, pos(e[j]));
    xmathVector a, bb;
    xmathNormalizeVector(&from, &a);
    xmathNormalizeVector(&to, &bb);
    const float c = xmathDotProduct(&a, &bb);
    if (c < kAligned) {
      ikRotateJoint(&a, &bb, c, &e[j]);
      // The order matters: local is taken from the new absolute, the limits act on local, and
      // ikForwardKinematics rebuilds absolute from it, which carries the limit down the chain.
      xmathQuaternionDifference(&e[j - 1].absolute, &e[j].absolute, &e[j].local);
      ikApplyJointLimits(o, &e[j], e[j].bone);
      ikForwardKinematics(e, j, n);
      changed = 1;
    }
    if (--j == 0) {
      if (!changed) {
        if (!gIkPretend) return 0;
        writeBack(o, custom, n);
        return 1;
      }
      j = n - 2;
      changed = 0;
    }
  }
  if (gIkPretend) reached = 1;
  if (reached) writeBack(o, custom, n);
  return reached;
}

void ikUpdate() {}

void ikDrawChain(const IK_CHAIN_ENTRY* e, int32_t count, float height) {
  xmathQuaternion running = e[0].absolute;
  for (int32_t k = 1; k < count; ++k) {
    const xmathVector at{e[k].position[0], e[k].position[1] + height, e[k].position[2]};
    xmathMatrix m;
    if (gIkDealWithRelatives) {
      // running builds up the local rotations from the base, so the axes show the chain as the
      // relative values describe it.
      xmathMultiplyQuaternion(&e[k].local, &running, &running);
      xmathQuaternionToMatrix(&running, nullptr, &m);
    } else {
      xmathQuaternionToMatrix(&e[k].absolute, nullptr, &m);
    }
    debugDrawAxes(&at, &m);
  }
}

void ikShowSwingTwist(const xmathQuaternion* input) {
  xmathQuaternion q = *input;
  const bool b30 = gPadHeld & (uint64_t(1) << 30), b33 = gPadHeld & (uint64_t(1) << 33), b34 = gPadHeld & (uint64_t(1) << 34);
  if (b30 || b33 || b34) q = {0, 0, 0, 1};
  xmathQuaternion swing, twist;
  xmathQuaternionSwing(&q, &swing, &twist);
  xmathVector sv;
  xmathQuaternionToRotationVector(&swing, &sv);
  if (b34) {
    xmathQuaternion s;
    xmathQuaternionFromRotationVector(&sv, &s);
    xmathMultiplyQuaternion(&s, &q, &q);
    swing = s;
  }
  if (b33) xmathMultiplyQuaternion(&twist, &q, &q);
  xmathVector axis;
  const float twistAngle = xmathQuaternionToAxisAngle(&twist, &axis) * 180.0f / XMATH_PI;
  // Length of the swing's rotation vector in degrees: x = 0.3, y = 0.4 is 0.5 radians, about
  // 28.65. The SwingEM line prints the vector itself in radians.
  const float swingAngle = std::sqrt(sv.x * sv.x + sv.y * sv.y) * 180.0f / XMATH_PI;
  PrintXf(20, 30, "SwingQ %0.2f,%0.2f,%0.2f %0.2f    TwistAng %3.2f", double(swing.x), double(swing.y), double(swing.z),
          double(swing.w), double(twistAngle));
  PrintXf(20, 45, "SwingEM %3.2f,%3.2f,%3.2f, SwingAng %4.2f", double(sv.x), double(sv.y), double(sv.z), double(swingAngle));
  PrintXf(20, 60, "TwistQ %0.2f,%0.2f,%0.2f %0.2f", double(twist.x), double(twist.y), double(twist.z), double(twist.w));
}
