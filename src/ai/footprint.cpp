// Footprints: one per stride and foot as the foot passes behind the body, or every 30 frames to
// either side while no camera sees the character; the trail they make.
#include "ai/footprint.h"

#include <cmath>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/navi.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "psys/misceffects.h"
#include "render/model.h"
#include "render/object.h"

namespace {
constexpr uint64_t kWalkingStates = 0x18A00;
constexpr uint64_t kPlaceAtOnce = 1ull << 22;
constexpr uint32_t kNoFootprints = 0x228;
constexpr float kSideOffset = 0.15f;

// The scene object holds two placements; the low bit of gMatrixBuffer picks the current one.
const xmathMatrix& placement(const LEVEL_OBJECT* c) { return c->sceneObject->placement[gMatrixBuffer & 1]; }
xmathVector positionOf(const LEVEL_OBJECT* c) {
  const xmathMatrix& m = placement(c);
  return {m.m[12], m.m[13], m.m[14]};
}
// A zero vector comes back as zero instead of being divided by its length.
xmathVector unit(xmathVector v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? xmathVector{v.x / l, v.y / l, v.z / l} : xmathVector{0, 0, 0};
}
xmathVector cross(const xmathVector& a, const xmathVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
uint64_t currentStateFlags(const LEVEL_OBJECT* c) {
  return c->ai && c->ai->currentState ? c->ai->currentState->stateFlags : 0;
}
// The world position of the foot's bone, or of its fallback; null when the model has neither.
const xmathVector* footPosition(const LEVEL_OBJECT* c, uint32_t bone, uint32_t fallback) {
  const SCENE_OBJECT* so = c->sceneObject;
  if (!so->model || !so->boneMatrices[0] || !so->boneMatrices[1]) return nullptr;
  int32_t i = modelFindBoneIndex(so->model, bone);
  if (i < 0) i = modelFindBoneIndex(so->model, fallback);
  return i < 0 ? nullptr : objectGetIKBonePos(so, nullptr, i);
}
// The serial is checked as well as the pointer, so a print does not count for another character
// that now sits at the same address.
bool ownedBy(const FOOTPRINT& f, const LEVEL_OBJECT* c) {
  return (f.flags & FOOTPRINT_IN_USE) && f.character == c && f.characterId == int32_t(c->serial);
}
template <typename Fn>
void eachFootprint(Fn fn) {
  for (FOOTPRINT* bank : gFootprintBanks)
    if (bank)
      for (int32_t i = 0; i < FOOTPRINTS_PER_BANK; ++i)
        if (bank[i].flags & FOOTPRINT_IN_USE) fn(bank[i]);
}
}  // namespace

float footprintTrailLength(const LEVEL_OBJECT* c) {
  if (c->stateFlags & 0x10000000u) return 30.0f;
  return c == gPlayerLevelObject ? 16.0f : 8.0f;
}

void footprintBuildQuad(const xmathVector* centre, const xmathVector* normal, const xmathVector* facing, int32_t side,
                        float corners[4][3]) {
  // a runs across the foot and b along the facing, laid into the floor's plane. On level floor
  // with facing +z, a is -x and b is +z, so corner 0 of side 0 lies at (-0.09, 0.05, -0.18) from
  // the centre. A facing parallel to the normal gives zero for both, and the quad shrinks to a
  // point.
  xmathVector a = unit(cross(*facing, *normal));
  xmathVector b = unit(cross(*normal, a));
  a = {a.x * 0.09f, a.y * 0.09f, a.z * 0.09f};
  b = {b.x * 0.18f, b.y * 0.18f, b.z * 0.18f};
  const float sa[2][4] = {{1, -1, -1, 1}, {-1, 1, 1, -1}};  // side 0, side 1
  const float sb[2][4] = {{-1, -1, 1, 1}, {-1, -1, 1, 1}};
  const int s = side ? 1 : 0;
  for (int i = 0; i < 4; ++i) {
    corners[i][0] = centre->x + sa[s][i] * a.x + sb[s][i] * b.x;
    corners[i][1] = centre->y + sa[s][i] * a.y + sb[s][i] * b.y + 0.05f;
    corners[i][2] = centre->z + sa[s][i] * a.z + sb[s][i] * b.z;
  }
}

void footprintPlace(LEVEL_OBJECT* c, const xmathVector* position, int32_t side) {
  const xmathVector at = positionOf(c);
  // A foot 0.3 or more above or below the character's origin leaves nothing; the negated test also
  // turns away a NaN height.
  if (!(std::fabs(position->y - at.y) < 0.3f) || !c->floor || (c->flags & kNoFootprints)) return;
  bool near = false;
  eachFootprint([&](const FOOTPRINT& f) {
    // eachFootprint cannot be stopped early, so once a near print is found the remaining calls
    // return at once.
    if (near || !ownedBy(f, c)) return;
    const xmathVector p{f.foot[0], f.foot[1], f.foot[2]};
    near = suppApproxPointDistance(&p, position) < FOOTPRINT_MIN_GAP;
  });
  if (near) return;
  FOOTPRINT* f = footprintAlloc();
  if (!f) return;
  const int16_t roomId = c->sceneObject->room;
  // A room id outside the table stores null, and footprintsRemoveInGroup passes over such a print.
  f->room = roomId >= 0 && roomId < gRoomCount && gRoomTable ? gRoomTable[roomId] : nullptr;
  f->character = c;
  f->characterId = int32_t(c->serial);
  f->flags = (f->flags & ~(FOOTPRINT_STATE_MASK | FOOTPRINT_FOOT)) | (side ? FOOTPRINT_FOOT : 0);
  // Life starts at the full trail length; footprintFindTrailPoint takes the length minus the life
  // as the print's age.
  f->life = footprintTrailLength(c);
  f->foot[0] = position->x, f->foot[1] = position->y, f->foot[2] = position->z;
  const NAVI_TRIANGLE* t = c->floor;
  // The quad sits at the floor triangle's height, while foot keeps the given position, which the
  // gap test and the trail search use.
  xmathVector centre = *position;
  centre.y = naviGetTriangleHeight(t, position->x, position->z);
  xmathVector normal{0, 1, 0};
  if (t->mesh && t->normalIndex < t->mesh->normals.size()) normal = t->mesh->normal(t);
  const xmathMatrix& m = placement(c);
  const xmathVector facing{m.m[8], m.m[9], m.m[10]};
  footprintBuildQuad(&centre, &normal, &facing, side, f->corners);
}

void footprintStep(LEVEL_OBJECT* c, uint32_t footBone, uint8_t* timer, uint32_t markBit) {
  AI_DATA* a = c->ai;
  const bool first = footBone == FOOT_FIRST_BONE;
  const int32_t side = first ? 1 : 0;
  // Unseen, the print goes 0.15 to one side of the origin and no bone is read. Both timers are
  // set, 60 for this foot and 30 for the other, so the feet take turns about 30 updates apart.
  if (!c->sceneObject->seenByCameras) {
    const xmathMatrix& m = placement(c);
    const float off = first ? -kSideOffset : kSideOffset;
    const xmathVector p{m.m[12] + m.m[0] * off, m.m[13], m.m[14] + m.m[2] * off};
    a->secondFootTimer = first ? 30 : 60;
    a->firstFootTimer = first ? 60 : 30;
    footprintPlace(c, &p, side);
    return;
  }
  const xmathVector* foot = footPosition(c, footBone, first ? FOOT_FIRST_FALLBACK : FOOT_SECOND_FALLBACK);
  if (!foot) return;
  const xmathVector p = *foot;
  // These states place a print without waiting for the foot to pass behind, and the timers of 30
  // and 15 alternate the feet at twice the unseen pace.
  if (currentStateFlags(c) & kPlaceAtOnce) {
    a->firstFootTimer = first ? 30 : 15;
    a->secondFootTimer = first ? 15 : 30;
    footprintPlace(c, &p, side);
    return;
  }
  const xmathMatrix& m = placement(c);
  const xmathVector v = unit({p.x - m.m[12], m.m[9], p.z - m.m[14]});
  // The sign of k tells on which side of the body the foot is: facing +z on the level, a foot
  // straight behind gives -1 and one straight ahead gives 1.
  const float k = v.x * m.m[8] + v.y * m.m[9] + v.z * m.m[10];
  // The mark allows one print for each pass behind the body and is cleared once the foot is level
  // or ahead again. The timer of 5 also holds off this test for the next five updates.
  if (!(c->stateFlags & markBit) && k < 0) {
    footprintPlace(c, &p, side);
    *timer = 5;
    c->stateFlags |= markBit;
  } else if ((c->stateFlags & markBit) && k >= 0) {
    c->stateFlags &= ~markBit;
  }
}

void footprintUpdate(LEVEL_OBJECT* c) {
  if (!c || !c->ai || !c->sceneObject) return;
  AI_DATA* a = c->ai;
  // A running timer just counts down, and the foot is looked at when it has reached 0. The first
  // foot's step may set the second timer, which then loses one in this same call.
  if (a->firstFootTimer > 0) --a->firstFootTimer;
  else footprintStep(c, FOOT_FIRST_BONE, &a->firstFootTimer, FOOT_FIRST_MARK);
  if (a->secondFootTimer > 0) --a->secondFootTimer;
  else footprintStep(c, FOOT_SECOND_BONE, &a->secondFootTimer, FOOT_SECOND_MARK);
}

void footprintUpdateIfWalking(LEVEL_OBJECT* c) {
  if (c && (currentStateFlags(c) & kWalkingStates)) footprintUpdate(c);
}

void footprintFindTrailPoint(const LEVEL_OBJECT* c, float distance, xmathVector* out) {
  *out = positionOf(c);
  const float length = footprintTrailLength(c);
  float best = 999999.9f;
  eachFootprint([&](const FOOTPRINT& f) {
    if (f.character != c) return;
    // For the player's length of 16, a print with life 12 has age 4; asked for distance 5 it
    // scores 1, and the lowest score wins.
    const float v = std::fabs(std::fabs(length - f.life) - distance);
    if (v < best) {
      best = v;
      *out = {f.foot[0], f.foot[1], f.foot[2]};
    }
  });
}

int32_t footprintCountOf(const LEVEL_OBJECT* c) {
  int32_t n = 0;
  eachFootprint([&](const FOOTPRINT& f) { n += int32_t(ownedBy(f, c)); });
  return n;
}

void footprintsRemoveInGroup(LEVEL_GROUP* group) {
  if (!group) return;
  for (FOOTPRINT* bank : gFootprintBanks)
    if (bank)
      for (int32_t i = 0; i < FOOTPRINTS_PER_BANK; ++i)
        if ((bank[i].flags & FOOTPRINT_IN_USE) && bank[i].room && bank[i].room->levelGroup == group)
          bank[i].flags &= ~FOOTPRINT_IN_USE;
}
