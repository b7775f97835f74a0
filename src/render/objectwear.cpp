// Worn objects: wearing on bones and mount points, unwearing, grabs with their synchronisation
// methods, and the bone access that inverse kinematics and gameplay use.
#include <cmath>

#include "core/platform/vyx/plat.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"

namespace {
// Wearing adds both bits of 0x404, while unwearing clears just the 0x4 bit, so 0x400 is left as it
// is when an object comes off.
constexpr uint32_t kLevelObjectWornFlags = 0x404;
constexpr uint32_t kLevelObjectWorn = 0x4;

xmathQuaternion rotationOf(const xmathMatrix& m) {
  xmathQuaternion q;
  xmathMatrixToQuaternion(&m, &q, nullptr);
  return q;
}
// Translation sits in elements 12 to 14, which goes with products that apply the left matrix
// first: local * parent gives the placement in the parent's space.
xmathVector positionOf(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }

// Both wear paths call this before they write any field, so an object has to be unworn before it
// can go onto another wearer.
void checkWear(SCENE_OBJECT* wearer, SCENE_OBJECT* worn) {
  ASSERT(!worn->wearer, "Object is already being worn by something else!");
  ASSERT(wearer->model, "Wearer object has no model!");
}

// The level hooks run only when the level object really changes room; the scene object's own room
// and its OBJECT_UNWORN flag are updated every time.
void takeWearersRoom(SCENE_OBJECT* wearer, SCENE_OBJECT* worn) {
  if (worn->levelObject && worn->room != wearer->room) {
    scenehooks::levelObjectSetRoom(worn->levelObject, wearer->room);
    scenehooks::levelObjectAddFlags(worn->levelObject, kLevelObjectWornFlags);
  }
  worn->room = wearer->room;
  worn->flags &= ~OBJECT_UNWORN;
}

// Returns the first mount whose name compares equal, so a later duplicate is never reached, and -1
// when none matches. The model is used unchecked; callers make sure that it exists.
int32_t findMount(const SCENE_OBJECT* o, const char* name) {
  const uint32_t n = modelMountCount(o->model);
  for (uint32_t i = 0; i < n; ++i)
    if (modelCompareNames(modelMount(o->model, i).name, name) == 0) return int32_t(i);
  return -1;
}

// Bone matrices are double buffered, and the low bit of gMatrixBuffer picks the copy. Nothing is
// checked here, so callers run checkBone or an equivalent assertion on the bone first.
const xmathMatrix& finishedBone(const SCENE_OBJECT* o, int32_t bone) { return o->boneMatrices[gMatrixBuffer & 1][bone]; }

void checkBone(const SCENE_OBJECT* o, int32_t bone, const char* message) {
  ASSERT(o->model && o->boneMatrices[0] && bone >= 0 && uint32_t(bone) < o->model->boneCount(), "%s", message);
}

// The unsigned cast makes a negative bone fail the same range test as one that is too large. The
// result is a reference into the instance, so callers edit its state in place.
CUSTOM_BONE_STATE& customState(ANIM_INSTANCE* custom, int32_t bone) {
  ASSERT(custom && custom->kind == 1 && custom->custom && uint32_t(bone) < custom->custom->boneCount,
         "Bone access needs a custom animation instance of the object");
  return custom->custom->bones[bone];
}

float yawOf(const xmathMatrix& m) { return xmathMatrixYaw(&m); }
}  // namespace

// The worn object's placement isn't touched, because from now on it is read as an offset relative
// to the bone. The index is narrowed to 8 bits, so it has to stay within 0 to 255.
void objectWearOnBone(SCENE_OBJECT* wearer, uint32_t bone, SCENE_OBJECT* worn) {
  checkWear(wearer, worn);
  ASSERT(bone < wearer->model->boneCount(), "Invalid BoneIndex for this wearer object!");
  worn->wearer = wearer;
  worn->wearBone = uint8_t(bone);
  worn->wearKind = WEAR_ON_BONE;
  takeWearersRoom(wearer, worn);
}

int32_t objectFindMountPoint(const SCENE_OBJECT* o, const char* name) {
  const int32_t i = o->model ? findMount(o, name) : -1;
  ASSERT(i >= 0, "%s:  Search for a given mount point has failed", o->model ? o->model->name : "");
  return i;
}

// Bakes the mount's rotation and offset into the placement, after which the object is worn like
// any other on a bone. The mount isn't looked up again, and the object's former placement is lost.
void objectWearOnMountPoint(SCENE_OBJECT* wearer, const char* name, SCENE_OBJECT* worn) {
  checkWear(wearer, worn);
  const int32_t i = findMount(wearer, name);
  ASSERT(i >= 0, "Couldn't find mount point");
  const MODEL_MOUNT mp = modelMount(wearer->model, uint32_t(i));
  xmathMatrix m;
  xmathQuaternionToMatrix(&mp.rotation, &mp.offset, &m);
  // Both buffers get the offset because objectWornRootMatrix reads whichever one is current in a
  // given frame.
  worn->placement[0] = worn->placement[1] = m;
  takeWearersRoom(wearer, worn);
  worn->wearBone = uint8_t(mp.bone);
  worn->wearer = wearer;
  worn->wearKind = WEAR_ON_BONE;
}

// Here wearBone holds the mount's index, not a bone. objectWornRootMatrix resolves the mount on
// each call, so the kind must be checked before wearBone is used as a bone index.
void objectWearOnMountPointIndex(SCENE_OBJECT* wearer, const char* name, SCENE_OBJECT* worn) {
  checkWear(wearer, worn);
  const int32_t i = findMount(wearer, name);
  ASSERT(i >= 0, "Couldn't find mount point");
  takeWearersRoom(wearer, worn);
  worn->wearBone = uint8_t(i);
  worn->wearer = wearer;
  worn->wearKind = WEAR_ON_MOUNT_INDEX;
}

void objectUnwear(SCENE_OBJECT* worn) {
  SCENE_OBJECT* w = worn->wearer;
  if (!w) return;
  // For this kind the placement is relative to the bone, so each buffer is multiplied by the
  // matching bone matrix to leave the object where it was seen. The other kinds already keep a
  // world placement, and multiplying them would move them twice.
  if (worn->wearKind == WEAR_ON_BONE && w->boneMatrices[0])
    for (int c = 0; c < 2; ++c)
      xmathMultiplyMatrix(&worn->placement[c], &w->boneMatrices[c][worn->wearBone], &worn->placement[c]);
  worn->wearer = nullptr;
  if (worn->levelObject) scenehooks::levelObjectClearFlags(worn->levelObject, kLevelObjectWorn);
  worn->flags &= ~OBJECT_OVERLAY;
}

// Works out the world matrix of a worn object from the wearer's bones in the previous buffer, so
// those matrices must already exist. The wearer must be set for the bone and mount kinds.
void objectWornRootMatrix(SCENE_OBJECT* o, xmathMatrix* out) {
  const uint32_t b = gPrevMatrixBuffer & 1;
  SCENE_OBJECT* w = o->wearer;
  switch (o->wearKind) {
    case WEAR_ON_BONE:
      ASSERT(w->boneMatrices[b] && o->wearBone < w->model->boneCount(), "Invalid BoneIndex for this wearer object!");
      // The offset comes from the current buffer, but the bone comes from the previous one.
      xmathMultiplyMatrix(&o->placement[gMatrixBuffer & 1], &w->boneMatrices[b][o->wearBone], out);
      return;
    case WEAR_GRABBED:
      *out = o->placement[b];
      return;
    case WEAR_ON_MOUNT_INDEX: {
      ASSERT(o->wearBone < modelMountCount(w->model), "Couldn't find mount point");
      const MODEL_MOUNT mp = modelMount(w->model, o->wearBone);
      ASSERT(w->boneMatrices[b] && mp.bone >= 0 && uint32_t(mp.bone) < w->model->boneCount(),
             "Invalid BoneIndex for this wearer object!");
      xmathMatrix m;
      xmathQuaternionToMatrix(&mp.rotation, &mp.offset, &m);
      xmathMultiplyMatrix(&m, &w->boneMatrices[b][mp.bone], out);
      // Writing the result back keeps a world placement in the object, which is what objectUnwear
      // relies on when it leaves this kind unconverted.
      o->placement[b] = *out;
      return;
    }
    default:
      ASSERT(false, "Bad wearer type");
  }
}

// Gives the world vector from the first object's bone to the second's. Note the parameter order:
// toBone comes before fromBone. With from at (1,0,0) and to at (4,2,0) the result is (3,2,0).
void objectGetBoneToBoneVector(const SCENE_OBJECT* from, const SCENE_OBJECT* to, uint32_t toBone, uint32_t fromBone,
                               xmathVector* out) {
  checkBone(to, int32_t(toBone), "Invalid BoneIndex for this wearer object!");
  checkBone(from, int32_t(fromBone), "Invalid BoneIndex for this wearer object!");
  const xmathMatrix& t = finishedBone(to, int32_t(toBone));
  const xmathMatrix& f = finishedBone(from, int32_t(fromBone));
  *out = {t.m[12] - f.m[12], t.m[13] - f.m[13], t.m[14] - f.m[14]};
}

// ---- grabs ----

void objectGetGrabMatrix(SCENE_OBJECT* A, uint32_t boneA, int32_t animA, SCENE_OBJECT* B, uint32_t boneB, int32_t animB,
                         xmathMatrix* out) {
  ASSERT(objectFindAnimation(A, uint32_t(animA)), "ANIMATION NOT FOUND for grab");
  xmathMatrix a, root, X;
  objectGetAnimationBoneMatrix(A, uint32_t(animA), int32_t(boneA), 0, 0, &a);
  objectGetAnimationBoneMatrix(A, uint32_t(animA), 0, 0, 0, &root);
  // Chains the animated bone, the animation's bone 0 and A's current placement, which puts the
  // grabbing bone in world space.
  xmathMultiplyMatrix(&a, &root, &X);
  xmathMultiplyMatrix(&X, &A->placement[gMatrixBuffer & 1], &X);
  xmathVector t{0, 0, 0};
  // With animB at -1 the offset stays zero, so B's origin itself lands on A's bone.
  if (animB != -1) {
    xmathMatrix bm;
    objectGetAnimationBoneMatrix(B, uint32_t(animB), int32_t(boneB), 0, 0, &bm);
    t = positionOf(bm);
  }
  xmathVector rt;
  // B's bone offset is turned into world directions before it is subtracted. If A's bone is at
  // (5,1,0) and the turned offset is (0,1,0), B's root goes to (5,0,0).
  xmathTransformDirection(&X, &t, &rt);
  *out = X;
  out->m[12] -= rt.x, out->m[13] -= rt.y, out->m[14] -= rt.z;
}

// Compares where B is with M, where the animation expects it, and returns the scales and turns
// that close the gap without moving B. B's AI heading must be up to date, as turnB is measured
// against it.
void objectGetGrabMotionScale(SCENE_OBJECT* A, int32_t animA, SCENE_OBJECT* B, const xmathMatrix* M, int32_t method,
                              GRAB_MOTION_SCALE* out) {
  const ANIMATION* a = objectFindAnimation(A, uint32_t(animA));
  ASSERT(a, "ANIMATION %d NOT FOUND for grab", int(animA));
  const xmathVector pa = positionOf(A->placement[gMatrixBuffer & 1]);
  const xmathVector pb = positionOf(B->placement[gMatrixBuffer & 1]);
  const xmathVector pm = positionOf(*M);
  // d1 is the real horizontal distance from A to B, d2 the distance from A to the expected spot.
  const float d1 = std::hypot(pa.x - pb.x, pa.z - pb.z), d2 = std::hypot(pa.x - pm.x, pa.z - pm.z);
  const float dy1 = pa.y - pb.y, dy2 = pa.y - pm.y;
  xmathVector total;
  float turn;
  animTotalMotion(a, &total, &turn);
  const float L = std::hypot(total.x, total.z), Y = total.y;
  *out = GRAB_MOTION_SCALE{};
  // Normally the animation's travel L is stretched by the distance error: d1 = 3, d2 = 2 and L = 4
  // give 5/4 = 1.25. Methods 4 and 7 use the ratio of the distances less 0.25 instead, here
  // 2.75/1.75, about 1.57. Without horizontal travel the default value stays.
  if (L > 0) out->horizontal = (method == 4 || method == 7) ? (d1 - 0.25f) / (d2 - 0.25f) : (d1 - d2 + L) / L;
  // Without vertical travel there is nothing to scale, so the factor is 1 and the caller has to
  // use verticalOffset. That offset equals B's height minus M's.
  out->vertical = Y == 0 ? 1.0f : (dy1 - dy2 + std::fabs(Y)) / std::fabs(Y);
  out->verticalOffset = dy2 - dy1;
  // The turn about A that swings the line to M onto the line to B. B gets the same turn on top of
  // M's yaw, so the pair keeps its relative facing.
  out->turnA = std::atan2(pa.x - pb.x, pa.z - pb.z) - std::atan2(pa.x - pm.x, pa.z - pm.z);
  const AI_GRAB_FIELDS ai = B->levelObject ? scenehooks::levelObjectAiBlock(B->levelObject) : AI_GRAB_FIELDS{};
  out->turnB = yawOf(*M) + out->turnA - (ai ? *ai.heading : 0.0f);
  out->distanceDifference = d1 - d2;
}

// A remaining time of zero means that no correction is pending, so the values are stored directly.
// Otherwise both are averaged with the pending ones: 0.2 over 0.5 followed by 0.4 over 0.3 becomes
// 0.3 over 0.4.
void objectAddAIVerticalCorrection(SCENE_OBJECT* o, float value, float time) {
  if (value == 0 || !o->levelObject) return;
  const AI_GRAB_FIELDS ai = scenehooks::levelObjectAiBlock(o->levelObject);
  if (!ai) return;
  if (*ai.verticalCorrectionTime == 0) {
    *ai.verticalCorrection = value;
    *ai.verticalCorrectionTime = time;
  } else {
    *ai.verticalCorrection = (*ai.verticalCorrection + value) / 2;
    *ai.verticalCorrectionTime = (*ai.verticalCorrectionTime + time) / 2;
  }
}

// Makes A the wearer of B and lines the two up by the chosen method: 0 and 1 move B to the grab
// matrix, 3, 4 and 7 turn both and scale A's motion, 5 keeps B in place, and 6 moves A. Other
// values change no placement. A grabbed object keeps a world placement, unlike one worn on a bone.
void objectGrabObject(SCENE_OBJECT* A, uint32_t boneA, int32_t animA, SCENE_OBJECT* B, uint32_t boneB, int32_t animB,
                      int32_t method) {
  ASSERT(!B->wearer, "Object is already being worn by something else!");
  ASSERT(A->model && B->model, "Wearer object has no model!");
  ASSERT(boneA < A->model->boneCount() && boneB < B->model->boneCount(), "Invalid BoneIndex for this wearer object!");
  B->wearer = A;
  B->wearBone = uint8_t(boneA);
  B->wearKind = WEAR_GRABBED;
  B->secondWearBone = uint8_t(boneB);
  const uint32_t f = gMatrixBuffer & 1, p = gPrevMatrixBuffer & 1;
  AI_GRAB_FIELDS aiA = A->levelObject ? scenehooks::levelObjectAiBlock(A->levelObject) : AI_GRAB_FIELDS{};
  AI_GRAB_FIELDS aiB = B->levelObject ? scenehooks::levelObjectAiBlock(B->levelObject) : AI_GRAB_FIELDS{};
  // Headings are taken from the placements first, because the motion scale and the turns below
  // start from them.
  if (aiA) *aiA.heading = yawOf(A->placement[f]);
  if (aiB) *aiB.heading = yawOf(B->placement[f]);
  xmathMatrix M;
  objectGetGrabMatrix(A, boneA, animA, B, boneB, animB, &M);
  const ANIMATION* a = objectFindAnimation(A, uint32_t(animA));
  const float quarter = a ? animDuration(a) / 4 : 0;
  switch (method) {
    case 0:
    case 1: {
      const xmathVector from = positionOf(B->placement[f]), to = positionOf(M);
      xmathVector push{0, 0, 0};
      const int32_t pushed = B->levelObject ? scenehooks::collisionGetPushOut(B->levelObject, &from, &to, B->room, &push, 1, 0.5f) : 0;
      // B takes M's rotation and horizontal position but keeps its own height for now; the
      // difference is dealt with after the push.
      const float by = B->placement[f].m[13];
      B->placement[f] = M;
      B->placement[f].m[13] = by;
      B->placement[p] = B->placement[f];
      // Both objects shift by the same horizontal push, in both buffers, so that the alignment
      // just made between them survives.
      if (pushed)
        for (SCENE_OBJECT* o : {B, A})
          for (xmathMatrix& m : o->placement) m.m[12] += push.x, m.m[14] += push.z;
      // For the player with method 0, B keeps its height and the player gets the difference as a
      // gradual correction: B at 2 and M at 1.5 give 0.5 over a quarter of the animation. In other
      // cases B jumps to M's height.
      if (A == gPlayerSceneObject && method == 0) objectAddAIVerticalCorrection(A, by - M.m[13], quarter);
      else B->placement[0].m[13] = B->placement[1].m[13] = M.m[13];
      if (!aiB) B->placement[f] = B->placement[p];
      else *aiB.heading = yawOf(M);
      break;
    }
    case 3:
    case 4:
    case 7: {
      ASSERT(aiA && aiB, "Need lobj and ai structure to do SYNCMETHOD_USEMOTIONSCALE");
      GRAB_MOTION_SCALE s;
      objectGetGrabMotionScale(A, animA, B, &M, method, &s);
      // A scale of 1 with an offset left over arises when the animation has no vertical travel to
      // stretch, so the height is made up by a correction instead.
      if (s.vertical == 1 && s.verticalOffset != 0) objectAddAIVerticalCorrection(A, s.verticalOffset, quarter);
      *aiA.heading += s.turnA;
      *aiB.heading += s.turnB;
      *aiA.horizontalScale = s.horizontal;
      if (method == 4) *aiA.verticalScale = *aiB.verticalScale = s.vertical;
      // Building the Y rotation overwrites the matrix, so the position is saved and put back. B
      // keeps only its yaw; pitch and roll are dropped.
      const xmathVector t = positionOf(B->placement[f]);
      xmathRotationMatrixY(&B->placement[f], *aiB.heading);
      B->placement[f].m[12] = t.x, B->placement[f].m[13] = t.y, B->placement[f].m[14] = t.z;
      B->placement[p] = B->placement[f];
      break;
    }
    case 5:
      B->placement[p] = B->placement[f];
      break;
    case 6: {
      ASSERT(aiA, "Need lobj and ai structure to move the grabber");
      // The inverse of methods 0 and 1: B stays, and A is moved and turned so that its grab matrix
      // falls on B. With equal yaws, A at (0,0,0), M at (2,0,0) and B at (5,0,1), the offset is
      // (-2,0,0) and A ends at (3,0,1).
      const float dy = yawOf(M) - yawOf(B->placement[f]);
      const xmathVector pa = positionOf(A->placement[f]), pm = positionOf(M), pb = positionOf(B->placement[f]);
      const xmathVector off{pa.x - pm.x, pa.y - pm.y, pa.z - pm.z};
      xmathMatrix turn;
      xmathRotationMatrixY(&turn, -dy);
      xmathVector r;
      xmathTransformDirection(&turn, &off, &r);
      xmathMatrix np;
      xmathRotationMatrixY(&np, *aiA.heading - dy);
      np.m[12] = pb.x + r.x, np.m[13] = pb.y + r.y, np.m[14] = pb.z + r.z;
      A->placement[0] = A->placement[1] = np;
      *aiA.heading = yawOf(np);
      break;
    }
    default:
      break;
  }
  // These methods may have changed A's heading, so the player's second heading is brought along to
  // match.
  if ((method == 3 || method == 4 || method == 7 || method == 6) && A == gPlayerSceneObject && aiA)
    *aiA.secondHeading = *aiA.heading;
  // Either object may have moved or turned, so both pose buffers are marked for rebuilding and the
  // collision room is refreshed from the final position.
  for (SCENE_OBJECT* o : {A, B}) {
    o->poseDirty[0] = o->poseDirty[1] = 1;
    if (o->levelObject) {
      const xmathVector pos = positionOf(o->placement[gMatrixBuffer & 1]);
      scenehooks::collisionUpdateObjectRoom(o->levelObject, &pos);
    }
  }
}

// ---- bone access ----

void objectSetIKBoneOrientationRelative(SCENE_OBJECT* o, ANIM_INSTANCE* custom, int32_t bone, const xmathQuaternion* q) {
  ASSERT(o->model && bone >= 0 && uint32_t(bone) < o->model->boneCount(),
         "boneId out of range in objectSetIKBoneOrientationRelative");
  CUSTOM_BONE_STATE& s = customState(custom, bone);
  s.rotation = *q;
  s.flags |= 0x1;
}

// Converts a world orientation to the parent-relative form that the custom state stores, by way of
// the parent's finished matrix. A value from objectGetIKBoneOrientationAbsolute turns into the one
// that the relative getter would return for the same pose.
void objectSetIKBoneOrientationAbsolute(SCENE_OBJECT* o, ANIM_INSTANCE* custom, int32_t bone, const xmathQuaternion* q) {
  ASSERT(o->model && o->boneMatrices[0] && bone >= 0 && uint32_t(bone) < o->model->boneCount(),
         "boneId out of range in objectSetIKBoneOrientationAbsolute");
  CUSTOM_BONE_STATE& s = customState(custom, bone);
  // A bone without a parent is measured against the object's own placement.
  const xmathMatrix& parent = s.parent >= 0 ? finishedBone(o, s.parent) : o->placement[gMatrixBuffer & 1];
  xmathMatrix inv;
  xmathInverseMatrixQuick(&parent, &inv);
  const xmathQuaternion rp = rotationOf(inv), f2 = modelBoneFrame(o->model, uint32_t(bone), 2);
  xmathQuaternion r;
  xmathMultiplyQuaternion(q, &rp, &r);
  xmathMultiplyQuaternion(&r, &f2, &s.rotation);
  s.flags |= 0x1;
}

// The position is stored unconverted under its own flag bit, 0x4, so it can be set alongside a
// rotation, which uses 0x1.
void objectSetIKBonePos(SCENE_OBJECT* o, ANIM_INSTANCE* custom, int32_t bone, const xmathVector* position) {
  ASSERT(o->model && bone >= 0 && uint32_t(bone) < o->model->boneCount(), "boneId out of range in objectSetIKBonePos");
  CUSTOM_BONE_STATE& s = customState(custom, bone);
  s.position = *position;
  s.flags |= 0x4;
}

// Reads the finished pose rather than the stored custom rotation: the parent is divided out of the
// bone's matrix, then the model's frames 1 and 2 are applied on either side.
void objectGetIKBoneOrientationRelative(const SCENE_OBJECT* o, const ANIM_INSTANCE* custom, int32_t bone,
                                        xmathQuaternion* out) {
  checkBone(o, bone, "boneId out of range in objectGetIKBoneOrientationRelative");
  const CUSTOM_BONE_STATE& s = customState(const_cast<ANIM_INSTANCE*>(custom), bone);
  const xmathMatrix& parent = s.parent >= 0 ? finishedBone(o, s.parent) : o->placement[gMatrixBuffer & 1];
  xmathMatrix inv, L;
  xmathInverseMatrixQuick(&parent, &inv);
  xmathMultiplyMatrix(&finishedBone(o, bone), &inv, &L);
  const xmathQuaternion f1 = modelBoneFrame(o->model, uint32_t(bone), 1), f2 = modelBoneFrame(o->model, uint32_t(bone), 2);
  const xmathQuaternion rl = rotationOf(L);
  xmathQuaternion r;
  xmathMultiplyQuaternion(&f1, &rl, &r);
  xmathMultiplyQuaternion(&r, &f2, out);
}

// Bone -1 stands for the object itself and returns its placement without the frame correction. The
// unnamed pointer is ignored.
void objectGetIKBoneOrientationAbsolute(const SCENE_OBJECT* o, const void*, int32_t bone, xmathQuaternion* out) {
  if (bone == -1) {
    *out = rotationOf(o->placement[gMatrixBuffer & 1]);
    return;
  }
  checkBone(o, bone, "boneId out of range in objectGetIKBoneOrientationAbsolute");
  const xmathQuaternion f1 = modelBoneFrame(o->model, uint32_t(bone), 1), r = rotationOf(finishedBone(o, bone));
  xmathMultiplyQuaternion(&f1, &r, out);
}

void objectGetIKBoneLocalMat(const SCENE_OBJECT* o, const void*, int32_t bone, xmathMatrix* out) {
  if (bone == -1) {
    *out = o->placement[gMatrixBuffer & 1];
    return;
  }
  checkBone(o, bone, "boneId out of range in objectGetIKBoneLocalMat");
  const xmathQuaternion f1 = modelBoneFrame(o->model, uint32_t(bone), 1);
  xmathMatrix r;
  xmathQuaternionToMatrix(&f1, nullptr, &r);
  xmathMultiplyMatrix(&r, &finishedBone(o, bone), out);
}

// Returns a pointer into the current bone buffer, not a copy, so the value changes when that
// matrix is rewritten. Unlike the getters above, it doesn't accept -1.
const xmathVector* objectGetIKBonePos(const SCENE_OBJECT* o, const void*, int32_t bone) {
  checkBone(o, bone, "boneId out of range in objectGetIKBonePos");
  return reinterpret_cast<const xmathVector*>(&finishedBone(o, bone).m[12]);
}

// Uses the base pose translation, turned by frame 2, so the result doesn't follow the current
// animation, although checkBone still requires bone matrices to exist.
void objectGetIKBoneVec(const SCENE_OBJECT* o, int32_t bone, xmathVector* out) {
  checkBone(o, bone, "boneId out of range in objectGetIKBoneVec");
  const xmathQuaternion f2 = modelBoneFrame(o->model, uint32_t(bone), 2);
  xmathRotateVectorByQuaternion(&f2, &o->basePose[bone].translation, out);
}
