// Joint limits: the table of body-part ranges, widening and clamping poses, cones, the table dump
// and the inspector page.
#include "render/dof.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "render/ik.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "render/world.h"

// Keeps a table of swing and twist ranges per body part, which a debug page can edit, widen from a
// live pose, clamp a pose to, draw as cones or print as source text. Lookups by bone id and hero
// flag return writable pointers into the table, so an edit takes effect at once. Poses are
// measured as a bone's rotation relative to its parent, split into swing x, swing y and twist z.
// dofUpdateDebugPage does nothing until dofRegisterDebugPage has run; then each update applies the
// settings in gDofPage in a fixed order.
DOF_BODYPART_DETAILS sDOFArray[BONEDESCRIPTION_NUMBER_TOTAL] = {
    {0, "BONEDESCRIPTION_UNKNOWN", 0, "Unknown", 1, {-0.9106430f, -0.2248857f, -1.2366531f},
     {1.0289589f, 1.0480528f, 1.2636009f}, {0, 0, 0}},
};
DOF_PAGE gDofPage;

namespace {
constexpr uint32_t kClampedBone = 0x80000;
// Filled by dofRegisterDebugPage and pointed at the selected record by dofUpdateDebugPage, in
// angleField order.
INSPECTOR_ITEM* sValueItems[9] = {};

bool isNumber(float v) { return !std::isnan(v); }
// Index i must be 0 to 8. Minimum and maximum alternate per axis, then the rest values follow, in
// step with the labels in dofRegisterDebugPage: index 3 is maximum[1], labelled Swing Max Y.
float* angleField(DOF_BODYPART_DETAILS* r, int i) {
  float* fields[9] = {&r->minimum[0], &r->maximum[0], &r->minimum[1], &r->maximum[1], &r->minimum[2],
                      &r->maximum[2], &r->rest[0],    &r->rest[1],    &r->rest[2]};
  return fields[i];
}
}  // namespace

float dofNoLimit() {
  // An exponent of all ones with a non-zero fraction is a NaN. Tests with < or > against it are
  // false, so code that must tell a missing limit apart asks isNumber.
  const uint32_t bits = 0x7FE00000u;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

DOF_BODYPART_DETAILS* dofGetBodyPartDetails(uint32_t boneId, uint32_t hero) {
  for (DOF_BODYPART_DETAILS& r : sDOFArray)
    if (r.hero == hero && r.boneId == boneId) return &r;
  return nullptr;
}

DOF_BODYPART_DETAILS* dofGetBodyPartDetailsForBone(const SCENE_OBJECT* o, int32_t bone, uint32_t hero) {
  return dofGetBodyPartDetails(modelGetBoneId(o->model, bone), hero);
}

std::string dofFormatFloat(float v, bool more) {
  char buf[64];
  const char* sep = more ? ", " : "";
  if (!isNumber(v)) {
    // A missing limit is written as 0.f because the text printf gives for NaN would not be a valid
    // literal.
    std::snprintf(buf, sizeof buf, "0.f%s", sep);
  } else {
    const float wrapped = xmathWrapAngle(v + XMATH_PI) - XMATH_PI;  // [-pi, pi)
    // The table holds radians but the text is in degrees: pi/2 with more set gives "90.000f, ".
    // The second f in the format is the literal's suffix.
    std::snprintf(buf, sizeof buf, "%0.3ff%s", double(wrapped * 360.0f / XMATH_2PI), sep);
  }
  return buf;
}

void dofPrintFloat(float v, bool more) { plat_debug_printf("%s", dofFormatFloat(v, more).c_str()); }

std::string dofFormatRecord(const DOF_BODYPART_DETAILS* r) {
  const DOF_BODYPART_DETAILS* other = dofGetBodyPartDetails(r->otherSideBoneId, r->hero);
  char head[256];
  std::snprintf(head, sizeof head, "\tMAKE_DOF_BODYPART_DETAILS(%s, %s, %s, \"%s\", ", r->boneName,
                other ? other->boneName : "BONEDESCRIPTION_UNKNOWN", r->hero ? "TRUE" : "FALSE", r->displayName);
  std::string s = head;
  const float values[9] = {r->minimum[0], r->minimum[1], r->minimum[2], r->maximum[0], r->maximum[1],
                           r->maximum[2], r->rest[0],    r->rest[1],    r->rest[2]};
  for (int i = 0; i < 9; ++i) s += dofFormatFloat(values[i], i < 8);
  s += "),\n";
  return s;
}

void dofPrintRecord(const DOF_BODYPART_DETAILS* r) { plat_debug_printf("%s", dofFormatRecord(r).c_str()); }

void dofPrintTable() {
  plat_debug_printf("DOF_BODYPART_DETAILS sDOFArray[BONEDESCRIPTION_NUMBER_TOTAL]=\n{");
  for (const DOF_BODYPART_DETAILS& r : sDOFArray) dofPrintRecord(&r);
  plat_debug_printf("};\n");
}

// Measures the bone's rotation relative to its parent and stretches the hero record to include it.
// The range never shrinks, and a bone without a parent is skipped.
void dofExpandRangesFromBone(const SCENE_OBJECT* o, int32_t bone) {
  if (bone == 0) return;
  const int32_t parent = modelParent(o->model, uint32_t(bone));
  if (parent < 0) return;
  // A bone without a record has no range to widen.
  DOF_BODYPART_DETAILS* r = dofGetBodyPartDetailsForBone(o, bone, 1);
  if (!r) return;
  xmathQuaternion B, P, L;
  objectGetIKBoneOrientationAbsolute(o, nullptr, bone, &B);
  objectGetIKBoneOrientationAbsolute(o, nullptr, parent, &P);
  xmathQuaternionDifference(&P, &B, &L);
  xmathVector st;
  xmathQuaternionToSwingTwist(&L, &st);
  const float sample[3] = {st.x, st.y, st.z};
  for (int k = 0; k < 3; ++k) {
    // The first sample replaces a NaN at both ends: 0.4 gives 0.4 to 0.4, and a later 0.1 gives
    // 0.1 to 0.4.
    if (!isNumber(r->minimum[k]) || sample[k] < r->minimum[k]) r->minimum[k] = sample[k];
    if (!isNumber(r->maximum[k]) || sample[k] > r->maximum[k]) r->maximum[k] = sample[k];
  }
}

void dofExpandRangesFromPose(const SCENE_OBJECT* o) {
  for (uint32_t b = 0; b < o->model->boneCount(); ++b) dofExpandRangesFromBone(o, int32_t(b));
}

// Limits one bone in the matrix buffer picked by gPrevMatrixBuffer: takes its rotation relative to
// the parent, clamps swing and twist, then writes the world and skin matrices again. A null record
// or one for another bone id changes nothing.
void dofClampBone(SCENE_OBJECT* o, int32_t bone, int32_t parent, const DOF_BODYPART_DETAILS* r) {
  if (!r || r->boneId != kClampedBone) return;
  const uint32_t b = gPrevMatrixBuffer & 1;
  xmathMatrix& world = o->boneMatrices[b][bone];
  xmathQuaternion B, P, L;
  xmathMatrixToQuaternion(&world, &B, nullptr);
  xmathMatrixToQuaternion(&o->boneMatrices[b][parent], &P, nullptr);
  xmathQuaternionDifference(&P, &B, &L);
  const xmathQuaternion f[4] = {modelBoneFrame(o->model, uint32_t(bone), 0), modelBoneFrame(o->model, uint32_t(bone), 1),
                                modelBoneFrame(o->model, uint32_t(bone), 2), modelBoneFrame(o->model, uint32_t(bone), 3)};
  // The limits apply to the rotation after bone frames 1 and 2 are multiplied in; frames 0 and 3
  // follow on the same two sides once it is rebuilt. Quaternion products depend on order, so each
  // frame must keep its side.
  xmathMultiplyQuaternion(&f[1], &L, &L);
  xmathMultiplyQuaternion(&L, &f[2], &L);
  xmathVector st;
  xmathQuaternionToSwingTwist(&L, &st);
  float v[3] = {st.x, st.y, st.z};
  for (int k = 0; k < 3; ++k) {
    // NaN ends are left open. The maximum is tested last and wins if the range is inverted: 0.5 to
    // 0.2 turns 0.1 into 0.5, then 0.2.
    if (isNumber(r->minimum[k]) && v[k] < r->minimum[k]) v[k] = r->minimum[k];
    if (isNumber(r->maximum[k]) && v[k] > r->maximum[k]) v[k] = r->maximum[k];
  }
  const xmathVector clamped{v[0], v[1], v[2]};
  xmathSwingTwistToQuaternion(&clamped, &L);
  xmathMultiplyQuaternion(&f[0], &L, &L);
  xmathMultiplyQuaternion(&L, &f[3], &L);
  xmathQuaternion W;
  xmathMultiplyQuaternion(&L, &P, &W);
  // The translation is copied out before world is overwritten, so the bone turns without moving.
  const xmathVector t{world.m[12], world.m[13], world.m[14]};
  xmathQuaternionToMatrix(&W, &t, &world);
  xmathMatrix skin;
  // The skin matrix derives from the world matrix and would keep the old pose unless computed
  // again.
  if (o->skinMatrices[b] && modelSkinMatrix(o->model, uint32_t(bone), &skin))
    xmathMultiplyMatrix(&skin, &world, &o->skinMatrices[b][bone]);
}

void dofClampPose(SCENE_OBJECT* o) {
  for (uint32_t b = 0; b < o->model->boneCount(); ++b) {
    const int32_t parent = modelParent(o->model, b);
    if (parent < 0) continue;
    dofClampBone(o, int32_t(b), parent, dofGetBodyPartDetailsForBone(o, int32_t(b), 1));
  }
}

void dofDrawCone(const SCENE_OBJECT* o, const DOF_BODYPART_DETAILS* r, const float* block) {
  const int32_t bone = modelFindBoneIndex(o->model, r->boneId);
  if (bone < 0) return;
  const int32_t parent = modelParent(o->model, uint32_t(bone));
  if (parent < 0) return;
  xmathQuaternion P;
  objectGetIKBoneOrientationAbsolute(o, nullptr, parent, &P);
  const xmathMatrix& own = o->boneMatrices[gPrevMatrixBuffer & 1][bone];
  const xmathVector at{own.m[12], own.m[13], own.m[14]};
  xmathMatrix frame;
  // The cone stands at the bone's own position but is oriented by the parent, which the limits are
  // relative to.
  xmathQuaternionToMatrix(&P, &at, &frame);
  // block holds three minima, then three maxima, so 0 and 3 are swing x, 1 and 4 swing y; the
  // twist at 2 and 5 is not drawn.
  const float minX = block ? block[0] : r->minimum[0], maxX = block ? block[3] : r->maximum[0];
  const float minY = block ? block[1] : r->minimum[1], maxY = block ? block[4] : r->maximum[1];
  debugDrawJointCone(&frame, minX, maxX, minY, maxY, 1.0f, 0xFFFFFFFFu, 0x40FF0000u, 0x400000FFu, 48);
}

ANIMATION* dofFindIkAnimation(const SCENE_OBJECT* o) {
  for (ANIM_INSTANCE* i = o->animations; i; i = i->next)
    if (i->kind == 0 && (i->animation->flags & ANIM_FLAG_RANGES)) return i->animation;
  return nullptr;
}

int32_t dofFindAnimBoneTrack(const MODEL* m, const ANIMATION* a, uint32_t boneId) {
  const int32_t bone = modelFindBoneIndex(m, boneId);
  if (bone < 0) return -1;
  for (uint32_t t = 0; t < animTrackCount(a); ++t) {
    const uint8_t* tr = animTrack(a, t);
    // A track starts with the bone's index in the model, not its id, hence the conversion above.
    if (tr && le::u16(tr) == uint32_t(bone)) return int32_t(t);
  }
  return -1;
}

void dofRegisterDebugPage(INSPECTOR_MENU* parent) {
  DOF_PAGE& p = gDofPage;
  INSPECTOR_MENU* menu = inspectorAddMenu(parent, "Change DOF Ranges", "DOF Ranges");
  inspectorAddFlaggedItem(menu, "Body Part", &p.bodyPart, 1,
                          "To change how much a part of the body can swing or\ntwist change this option to that body "
                          "part and edit\nthe values below.");
  const char* labels[9] = {"Swing Min X", "Swing Max X", "Swing Min Y", "Swing Max Y", "Twist Min Z",
                           "Twist Max Z", "Swing Rest X", "Swing Rest Y", "Twist Rest Z"};
  for (int i = 0; i < 9; ++i) sValueItems[i] = inspectorAddItemNoHelp(menu, labels[i], nullptr, 3);
  inspectorAddItem(menu, "Reset this bone's DOF Ranges", &p.resetBone, 1, "Resets limb DOF ranges to nothing. Use with caution.");
  inspectorAddItem(menu, "Reset All DOF Ranges", &p.resetAll, 1, "Resets all DOF ranges to nothing. Use with extreme\ncaution.");
  inspectorAddItem(menu, "Auto Alter from Ravvik!", &p.widen, 1,
                   "Sample limb DOF ranges from ravvikorn, as he moves.\nThis will never contract the range; only expand it.");
  inspectorAddItemNoHelp(menu, "Apply DOF Limits always", &p.clamp, 1);
  inspectorAddItem(menu, "Draw All DOF cones", &p.drawAll, 1, "Draws the DOF cones for every limb on Ravvikorn.");
  inspectorAddItem(menu, "Draw cones from Anim", &p.animationCones, 1, "Draws the DOF cones stored with the IK animation.");
  inspectorAddItem(menu, "Print Out DOF Vecs", &p.print, 1, "This option is for programmers only.");
  inspectorAddItem(menu, "Copy to other side", &p.copy, 1,
                   "Whichever bone is being editted, it's values get\ncopied to the same bone on the other side of the body");
  inspectorAddItemNoHelp(parent, "No DOF Restrictions", &gIkNoDofRestrictions, 1);
  inspectorAddItemNoHelp(parent, "Targetted Hinge Matrices", &gIkTargettedHinge, 1);
  inspectorAddItemNoHelp(parent, "Targetted Ball Matrices", &gIkTargettedBall, 1);
  inspectorAddItemNoHelp(parent, "Deal with Relatives", &gIkDealWithRelatives, 1);
  inspectorAddItemNoHelp(parent, "Max Iterations per Bone", &gIkMaxIterations, 0x8002);
  inspectorAddItemNoHelp(parent, "Pretend to get there", &gIkPretend, 1);
  inspectorAddItemNoHelp(parent, "Use test Eulers", &gIkUseTestEulers, 1);
  inspectorAddItemNoHelp(parent, "    test Euler.x", &gIkTestEuler.x, 3);
  inspectorAddItemNoHelp(parent, "    test Euler.y", &gIkTestEuler.y, 3);
  inspectorAddItemNoHelp(parent, "    test Euler.z", &gIkTestEuler.z, 3);
  // Must be set before the call below, which returns at once while it is 0.
  p.registered = 1;
  dofUpdateDebugPage(1);
}

// Resets run first, then binding, range repair, copying and work on the player's pose, with
// printing last so that the dump includes this call's changes. enable gates only the player part.
// resetAll, resetBone and print are cleared once served; widen, clamp, copy and the cone options
// stay in force until switched off.
void dofUpdateDebugPage(int32_t enable) {
  DOF_PAGE& p = gDofPage;
  if (!p.registered || gFrameCount < 2) return;
  if (p.resetAll) {
    p.resetAll = 0;
    for (DOF_BODYPART_DETAILS& r : sDOFArray)
      for (int k = 0; k < 3; ++k) r.minimum[k] = r.maximum[k] = dofNoLimit();
  }
  // The body-part item carries flag 1: the hero's records.
  DOF_BODYPART_DETAILS* r = dofGetBodyPartDetails(p.bodyPart, 1);
  // boundId starts at -1, which no unsigned body part equals, so the first pass binds the items.
  if (int64_t(p.bodyPart) != p.boundId) {
    p.boundId = p.bodyPart;
    if (r)
      for (int i = 0; i < 9; ++i) inspectorSetItemTarget(sValueItems[i], angleField(r, i));
  }
  if (r) {
    if (p.resetBone) {
      p.resetBone = 0;
      for (int k = 0; k < 3; ++k) r->minimum[k] = r->maximum[k] = dofNoLimit();
    }
    // Lifts a maximum that lies below its minimum: 0.5 to 0.2 becomes 0.5 to 0.5. NaN ends are
    // skipped.
    for (int k = 0; k < 3; ++k)
      if (isNumber(r->minimum[k]) && isNumber(r->maximum[k]) && r->maximum[k] < r->minimum[k]) r->maximum[k] = r->minimum[k];
    if (p.copy) {
      if (DOF_BODYPART_DETAILS* other = dofGetBodyPartDetails(r->otherSideBoneId, r->hero))
        for (int i = 0; i < 9; ++i) *angleField(other, i) = *angleField(r, i);
    }
    if (gPlayerSceneObject && scenehooks::gameScene() && enable) {
      SCENE_OBJECT* player = gPlayerSceneObject;
      // Widening takes precedence, so the pose is not clamped in the call that samples it.
      if (p.widen) dofExpandRangesFromPose(player);
      else if (p.clamp) dofClampPose(player);
      const float* block = nullptr;
      if (p.animationCones) {
        if (ANIMATION* a = dofFindIkAnimation(player)) {
          const int32_t t = dofFindAnimBoneTrack(player->model, a, r->boneId);
          const uint8_t* ranges = animRanges(a);
          // Static, since block still points here when the cones are drawn after this scope has
          // closed.
          static float sBlock[6];
          if (t >= 0 && ranges) {
            for (int k = 0; k < 6; ++k) sBlock[k] = le::f32(ranges + size_t(t) * ANIM_RANGE_SIZE + 4 * k);
            block = sBlock;
          }
        }
      }
      if (!p.drawAll) {
        dofDrawCone(player, r, block);
        // While copying is on, the other side is drawn too, unless the part is its own other side.
        if (p.copy && r->otherSideBoneId != r->boneId)
          if (DOF_BODYPART_DETAILS* other = dofGetBodyPartDetails(r->otherSideBoneId, r->hero))
            dofDrawCone(player, other, block);
      } else {
        for (DOF_BODYPART_DETAILS& each : sDOFArray)
          if (each.hero) dofDrawCone(player, &each, block);
      }
    }
  }
  if (p.print) {
    p.print = 0;
    dofPrintTable();
  }
}
