// Collision volumes: the segment tests against convex pieces, the contact list, and the reader
// of the collision definition section that carries the volumes.
#include "collision/volume.h"

#include <algorithm>
#include <cmath>

#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "render/model.h"
#include "level/levelobj.h"
#include "render/object.h"

// Tests segments and points against volumes built of convex pieces, each piece being the space
// behind a set of planes. collisionDefParse checks a definition's bytes and builds volumes that
// share one plane table; the model and hull tests look that definition up and run volumeTestVolume
// on its volumes. Mode 0 cuts the segment's end back at each hit, while other modes gather
// contacts in gVolumeContacts and take the one nearest the start. Modes 0 and 1 empty that shared
// list first, so any other mode adds to what earlier calls left. The point tests use the same
// planes, and volumeStepLocked uses them to push an object out of a piece.
VOLUME_CONTACT_LIST gVolumeContacts;
VOLUME_PROFILE gVolumeProfile;
// Zero makes volumeTestVolume visit each piece in turn, whatever the skip masks say.
int32_t gVolumeSkipMasks = 1;

namespace {
bool finite3(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
xmathVector readVector(const uint8_t* p) { return {le::f32(p), le::f32(p + 4), le::f32(p + 8)}; }
xmathVector4 readVector4(const uint8_t* p) {
  xmathVector4 v;
  v.x = le::f32(p), v.y = le::f32(p + 4), v.z = le::f32(p + 8), v.w = le::f32(p + 12);
  return v;
}
// Whether [offset, offset + count * each) lies inside a body of size bytes.
bool inside(size_t size, uint32_t offset, size_t count, size_t each) {
  // Subtracting and dividing keeps a huge offset or count from wrapping round, as offset + count *
  // each could. With size 100, offset 90 and each 4, the 10 bytes left hold 2 entries, so a count
  // of 3 fails.
  if (offset > size) return false;
  return count <= (size - offset) / (each ? each : 1);
}

bool parseVolume(const uint8_t* b, size_t size, uint32_t at, uint32_t boneLimit, size_t planeCount, VOLUME* out,
                 std::string* why) {
  // The comma expression stores the reason and returns false; the caller turns the reason into its
  // own error.
  if (!inside(size, at, 1, VOLUME_RECORD_SIZE)) return *why = "volume record outside the body", false;
  const uint8_t* p = b + at;
  const uint32_t pieceCount = le::u16(p);
  out->bone = le::u16(p + 2);
  const uint32_t piecesAt = le::u32(p + 4);
  out->min = readVector4(p + 16);
  out->max = readVector4(p + 32);
  if (!finite3(out->min) || !finite3(out->max)) return *why = "volume box not finite", false;
  if (out->bone >= boneLimit) return *why = "volume bone beyond the model's bones", false;
  // With no pieces the offset is never followed, so it is not checked.
  if (pieceCount && !inside(size, piecesAt, pieceCount, VOLUME_PIECE_SIZE))
    return *why = "volume pieces outside the body", false;
  out->pieces.resize(pieceCount);
  for (uint32_t i = 0; i < pieceCount; ++i) {
    const uint8_t* q = b + piecesAt + size_t(i) * VOLUME_PIECE_SIZE;
    const uint32_t planes = le::u16(q);
    const uint32_t idsAt = le::u32(q + 4), skipsAt = le::u32(q + 8);
    if (planes && !inside(size, idsAt, planes, 2)) return *why = "piece plane ids outside the body", false;
    if (planes && !inside(size, skipsAt, planes, VOLUME_SKIP_SIZE))
      return *why = "piece skip records outside the body", false;
    VOLUME_PIECE& piece = out->pieces[i];
    piece.planeIds.resize(planes);
    piece.skips.resize(planes);
    for (uint32_t k = 0; k < planes; ++k) {
      // The sign of an id tells which side of the plane the piece lies on. Zero has no sign, so
      // table entry 0 cannot be named.
      const int16_t id = le::i16(b + idsAt + 2 * size_t(k));
      if (id == 0) return *why = "Plane ID 0!", false;
      // Widened before negating, because -(-32768) does not fit in 16 bits.
      const int32_t index = id < 0 ? -int32_t(id) : int32_t(id);
      if (size_t(index) >= planeCount) return *why = "plane id beyond the plane table", false;
      piece.planeIds[k] = id;
      const uint8_t* s = b + skipsAt + size_t(k) * VOLUME_SKIP_SIZE;
      // Only the low 28 bits of each mask's second word name pieces.
      piece.skips[k].outside = uint64_t(le::u32(s)) | (uint64_t(le::u32(s + 4) & 0x0FFFFFFFu) << 32);
      piece.skips[k].inside = uint64_t(le::u32(s + 8)) | (uint64_t(le::u32(s + 12) & 0x0FFFFFFFu) << 32);
    }
  }
  return true;
}

// A plane of the table by its signed id (the id was checked at load).
xmathVector4 planeById(const VOLUME* v, int16_t id) {
  const int32_t index = id < 0 ? -int32_t(id) : int32_t(id);
  // A piece keeps the points with dot(n, p) <= w. Negating all four numbers keeps the other side:
  // x <= 4 becomes -x <= -4, that is x >= 4. Two pieces that meet at a face can therefore share
  // one entry.
  xmathVector4 p = v->planes[index];
  if (id < 0) p.x = -p.x, p.y = -p.y, p.z = -p.z, p.w = -p.w;
  return p;
}

float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The volume's frame in the world for a carried volume: the bone's matrix of last frame's copy,
// moved by the object's movement this frame. A model without bones (its bone block is empty)
// and a bone beyond the model's carry the volume on the object's placement. False when the
// placement cannot be turned round.
bool carriedFrame(const SCENE_OBJECT* so, uint32_t bone, xmathMatrix* out) {
  // Going by use, gMatrixBuffer picks the copy that holds last frame's placement and bones, and
  // gPrevMatrixBuffer the placement of this frame.
  const int old = gMatrixBuffer & 1, now = gPrevMatrixBuffer & 1;
  const xmathMatrix* bones = so->boneMatrices[old];
  if (!bones || !so->model || bone >= so->model->boneCount()) {
    *out = so->placement[now];
    return true;
  }
  // The bone matrix is taken back through the old placement and then forward through the new one.
  // A bone at x = 5 on an object that moved from x = 2 to x = 3, without turning, ends up at x =
  // 6. The order of the two products matters.
  xmathMatrix inverseOld, t;
  if (!xmathInverseMatrix(&so->placement[old], &inverseOld)) return false;
  xmathMultiplyMatrix(&bones[bone], &inverseOld, &t);
  xmathMultiplyMatrix(&t, &so->placement[now], out);
  return true;
}

void appendContact(const xmathVector& p, const xmathVector& n, float t) {
  // The list is counted up to its storage; a contact past it is dropped.
  if (gVolumeContacts.count >= VOLUME_MAX_CONTACTS) return;
  VOLUME_CONTACT& c = gVolumeContacts.contacts[gVolumeContacts.count++];
  // The point's w carries t, the fraction of the way from the segment's end back to its start,
  // which volumePickFirstContact compares.
  c.point.x = p.x, c.point.y = p.y, c.point.z = p.z, c.point.w = t;
  c.normal.x = n.x, c.normal.y = n.y, c.normal.z = n.z, c.normal.w = 0;
}

int32_t testVolumes(const xmathVector* start, xmathVector* end, SCENE_OBJECT* so, const VOLUME* volumes, size_t count,
                    xmathVector* outNormal, float radius, int32_t mode) {
  int32_t any = 0;
  xmathVector4 plane{};
  for (size_t i = 0; i < count; ++i) {
    xmathVector4 entered{};
    // In mode 0 each hit shortens end before the next volume is tested, so a later hit is nearer
    // the start and its plane rightly replaces the earlier one.
    if (volumeTestVolume(start, end, &volumes[i], so, &entered, radius, mode)) {
      any = 1;
      plane = entered;
    }
  }
  if (!any) return 0;
  if (mode == 0) {
    if (outNormal) *outNormal = plane;
  } else {
    xmathVector p, n;
    // The pick runs over the whole list, including contacts kept from earlier calls when the mode
    // did not clear it. Only here is end moved in the list modes.
    if (volumePickFirstContact(&p, &n)) {
      *end = p;
      if (outNormal) *outNormal = n;
    }
  }
  return 1;
}
}  // namespace

// Everything is read into a local definition and moved to out at the very end, so a failed parse
// leaves out as it was. A negative modelBones means the bone count is not known: the match with
// the model is skipped and the definition's own count is used instead.
bool collisionDefParse(const uint8_t* b, size_t size, int32_t modelBones, COLLISION_DEF* out, std::string* error) {
  std::string why;
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  if (!b || size < COLLISION_DEF_HEADER_SIZE) return fail("collision definition too short");
  COLLISION_DEF d;
  d.type = le::i16(b);
  const uint32_t bones = le::u16(b + 2);
  d.min = readVector(b + 4);
  d.max = readVector(b + 16);
  d.sphereCentre = readVector(b + 28);
  d.sphereRadius = le::f32(b + 40);
  if (!finite3(d.min) || !finite3(d.max) || !finite3(d.sphereCentre) || !std::isfinite(d.sphereRadius))
    return fail("collision definition box not finite");
  const uint32_t volumeCount = le::u16(b + 44);
  const uint32_t volumesAt = le::u32(b + 48), hullAt = le::u32(b + 52), planesAt = le::u32(b + 56);
  const uint32_t boxesAt = le::u32(b + 60), switchesAt = le::u32(b + 64);
  // The per-bone arrays hold one entry per bone of the model.
  if (modelBones >= 0 && bones != 0 && bones != uint32_t(modelBones))
    return fail("per-bone arrays do not match the model's bones");
  if (bones) {
    if (!inside(size, boxesAt, bones, BONE_BOX_SIZE)) return fail("bone boxes outside the body");
    if (!inside(size, switchesAt, bones, 1)) return fail("bone switches outside the body");
    for (uint32_t i = 0; i < bones; ++i) {
      const xmathVector lo = readVector(b + boxesAt + size_t(i) * BONE_BOX_SIZE);
      const xmathVector hi = readVector(b + boxesAt + size_t(i) * BONE_BOX_SIZE + 12);
      if (!finite3(lo) || !finite3(hi)) return fail("bone box not finite");
      // Two entries per bone: the low corner at 2 * i and the high corner at 2 * i + 1.
      d.boneBoxes.push_back(lo);
      d.boneBoxes.push_back(hi);
      d.boneEnable.push_back(b[switchesAt + i]);
    }
  }
  const uint32_t capsulesAt = le::u32(b + 68), capsuleCount = le::u32(b + 72);
  if (capsulesAt != VOLUME_NONE && capsuleCount) {
    // One capsule per bone: a shorter array would be read past its end by the bone tests.
    const uint32_t need = modelBones >= 0 ? uint32_t(modelBones) : bones;
    // A longer array is accepted and kept whole.
    if (capsuleCount < need) return fail("capsule array shorter than the bone count");
    if (!inside(size, capsulesAt, capsuleCount, COLLISION_CAPSULE_SIZE)) return fail("capsules outside the body");
    d.capsules.resize(capsuleCount);
    for (uint32_t i = 0; i < capsuleCount; ++i) {
      const uint8_t* c = b + capsulesAt + size_t(i) * COLLISION_CAPSULE_SIZE;
      d.capsules[i].end = readVector(c);
      d.capsules[i].radius = le::f32(c + 12);
      if (!finite3(d.capsules[i].end) || !std::isfinite(d.capsules[i].radius)) return fail("capsule not finite");
    }
  }
  // A hull alone is enough to need the plane table, even with no volumes.
  if (volumeCount || hullAt != VOLUME_NONE) {
    // The plane table has no count: it runs from its offset to the end of the body.
    if (planesAt > size) return fail("plane table outside the body");
    // Bytes left over after the last whole plane are ignored. Anything else stored behind the
    // planes would be read as planes too, and could fail the finite check below, so the table has
    // to come last.
    const size_t planeCount = (size - planesAt) / VOLUME_PLANE_SIZE;
    auto set = std::make_shared<VOLUME_SET>();
    set->planes.resize(planeCount);
    for (size_t i = 0; i < planeCount; ++i) {
      set->planes[i] = readVector4(b + planesAt + i * VOLUME_PLANE_SIZE);
      // Entry 0 is never named; every named plane must be a number.
      if (i && (!finite3(set->planes[i]) || !std::isfinite(set->planes[i].w))) return fail("plane not finite");
    }
    // At least 1, so that a volume on bone 0 passes for a model without bones; carriedFrame then
    // puts it on the object's placement.
    const uint32_t boneLimit = std::max<uint32_t>(modelBones >= 0 ? uint32_t(modelBones) : bones, 1);
    if (volumeCount && !inside(size, volumesAt, volumeCount, VOLUME_RECORD_SIZE))
      return fail("volumes outside the body");
    set->volumes.resize(volumeCount);
    for (uint32_t i = 0; i < volumeCount; ++i)
      if (!parseVolume(b, size, volumesAt + i * VOLUME_RECORD_SIZE, boneLimit, planeCount, &set->volumes[i], &why))
        return fail(why.c_str());
    if (hullAt != VOLUME_NONE) {
      if (!parseVolume(b, size, hullAt, boneLimit, planeCount, &set->hull, &why)) return fail(why.c_str());
      set->hasHull = true;
    }
    // The volumes only borrow the table's storage, so set->planes must not be resized after this.
    // The shared set keeps table and volumes alive together.
    for (VOLUME& v : set->volumes) v.planes = set->planes.data(), v.planeCount = planeCount;
    set->hull.planes = set->planes.data(), set->hull.planeCount = planeCount;
    d.volumes = std::move(set);
  }
  *out = std::move(d);
  return true;
}

bool volumeClipSegmentToBox(xmathVector* start, xmathVector* end, const xmathVector* min, const xmathVector* max,
                            float radius) {
  // The box is grown by the radius and a little more, so that rounding does not reject a segment
  // that just touches a piece at the box's edge.
  const float g = radius + 0.05f;
  float a[3] = {start->x, start->y, start->z}, e[3] = {end->x, end->y, end->z};
  const float lo[3] = {min->x - g, min->y - g, min->z - g}, hi[3] = {max->x + g, max->y + g, max->z + g};
  for (int k = 0; k < 3; ++k)
    for (int side = 0; side < 2; ++side) {
      const float face = side == 0 ? lo[k] : hi[k];
      auto beyond = [&](const float* p) { return side == 0 ? p[k] < face : p[k] > face; };
      const bool ba = beyond(a), be = beyond(e);
      // Both ends beyond one face means the segment misses the box. The ends are written back even
      // so, with the cuts made up to then.
      if (ba && be) {
        *start = {a[0], a[1], a[2]}, *end = {e[0], e[1], e[2]};
        return false;
      }
      if (ba == be) continue;
      float* moved = ba ? a : e;
      const float* other = ba ? e : a;
      // The ends lie on different sides of the face, so the divisor is not zero. An end at 10, the
      // other at 0 and a face at 5 give t = (5 - 10) / (0 - 10) = 0.5.
      const float t = (face - moved[k]) / (other[k] - moved[k]);
      // The coordinate on the cut axis is set to the face itself, so rounding cannot leave the end
      // slightly beyond it.
      for (int j = 0; j < 3; ++j) moved[j] = j == k ? face : moved[j] + (other[j] - moved[j]) * t;
    }
  *start = {a[0], a[1], a[2]}, *end = {e[0], e[1], e[2]};
  return true;
}

int32_t volumeTestVolume(const xmathVector* start, xmathVector* end, const VOLUME* volume, SCENE_OBJECT* so,
                         xmathVector4* outPlane, float r, int32_t mode) {
  if (!start || !end || !volume || !volume->planes) return 0;
  // Still volumes have their planes in world coordinates. For the others the segment is brought
  // into the volume's frame and the results are turned back.
  const bool still = !so || (so->flags & VOLUME_STILL_FLAG);
  xmathMatrix frame, inverse;
  xmathVector S = *start, E = *end;
  if (!still) {
    if (!carriedFrame(so, volume->bone, &frame) || !xmathInverseMatrix(&frame, &inverse)) return 0;
    xmathTransformPoint(&inverse, start, &S);
    xmathTransformPoint(&inverse, end, &E);
  }
  xmathVector cs = S, ce = E;
  // The clipped copies only serve to reject. The pieces are tested with the whole S and E, so in
  // the list modes t is a fraction of the same segment for all volumes of a call and the contacts
  // can be compared.
  if (!volumeClipSegmentToBox(&cs, &ce, &volume->min, &volume->max, r)) return 0;
  // Bit 0 stands for piece i, bit 1 for the one after it, and so on. Each step of i must shift the
  // mask by as much.
  uint64_t skip = 0;
  int32_t hit = 0;
  xmathVector4 hitPlane{};
  const size_t n = volume->pieces.size();
  for (size_t i = 0; i < n;) {
    // Eight set bits allow a jump of seven pieces; the eighth bit stays at the bottom and is dealt
    // with on the next round.
    if (gVolumeSkipMasks && (skip & 0xFF) == 0xFF) {
      skip >>= 7;
      i += 7;
      continue;
    }
    if (gVolumeSkipMasks && (skip & 1)) {
      skip >>= 1;
      ++i;
      continue;
    }
    const VOLUME_PIECE& piece = volume->pieces[i];
    uint64_t next = 0;  // bit 0 names the following piece
    // 2 means that no plane was entered, since a real t lies within 0..1.
    float best = 2.0f;
    xmathVector4 bestPlane{};
    bool outside = false;
    for (size_t k = 0; k < piece.planeIds.size(); ++k) {
      ASSERT(piece.planeIds[k] != 0, "Plane ID 0!");
      const xmathVector4 pl = planeById(volume, piece.planeIds[k]);
      // Adding r to w moves each plane outwards, so the segment can be tested as a thin line
      // against a grown piece.
      const float dS = dot(pl, S) - (pl.w + r), dE = dot(pl, E) - (pl.w + r);
      // One plane with both ends outside it is enough to clear a convex piece, so the remaining
      // planes are not looked at. Masks gathered from the planes before it still count.
      if (dS > 0.0001f && dE > 0.0001f) {
        next |= piece.skips[k].outside;
        outside = true;
        break;
      }
      if (dS <= 0.0001f && dE <= 0.0001f) {
        next |= piece.skips[k].inside;
        continue;
      }
      const xmathVector se{S.x - E.x, S.y - E.y, S.z - E.z};
      const float along = dot(pl, se);
      // Positive means the segment goes in through this plane on its way from S to E. Planes it
      // leaves through are passed over here and only matter in the check of the point below.
      if (along > 0) {
        // t runs from E to S. With S at x = 10, E at 0, a plane x <= 4 and r = 1, dE is -5 and
        // along is 10, so t = 0.5 and the hit is at x = 5.
        const float t = -dE / along;
        // The smallest t is the plane entered last, and only there can the segment be inside all
        // the planes.
        if (t < best) best = t, bestPlane = pl;
      }
    }
    // A segment that starts inside the piece enters no plane, so best stays 2 and there is no hit.
    if (!outside && best != 2.0f) {
      const xmathVector p{E.x + (S.x - E.x) * best, E.y + (S.y - E.y) * best, E.z + (S.z - E.z) * best};
      bool within = true;
      for (int16_t id : piece.planeIds) {
        const xmathVector4 pl = planeById(volume, id);
        // The point lies on the plane it entered through, so a small allowance keeps rounding from
        // rejecting it.
        if (dot(pl, p) - (pl.w + r + 0.0001f) > 0) {
          within = false;
          break;
        }
      }
      if (within) {
        hit = 1;
        if (mode == 0) {
          // Later pieces are tested against the shortened segment and can only hit nearer the
          // start. The masks gathered so far still hold, because a shorter part of the segment
          // stays on the same side of those planes.
          E = p;
          hitPlane = bestPlane;
        } else {
          xmathVector wp = p, wn = bestPlane;
          if (!still) {
            xmathTransformPoint(&frame, &p, &wp);
            xmathTransformDirection(&frame, &bestPlane, &wn);
          }
          appendContact(wp, wn, best);
        }
      }
    }
    // The masks of this piece begin at the following one, so they are joined in after the shift.
    skip = (skip >> 1) | next;
    ++i;
  }
  if (hit && mode == 0) {
    xmathVector4 plane = hitPlane;
    if (!still) {
      xmathVector wn;
      xmathTransformPoint(&frame, &E, end);
      xmathTransformDirection(&frame, &hitPlane, &wn);
      plane.x = wn.x, plane.y = wn.y, plane.z = wn.z;
      // The carried plane gets a new w that puts it through the hit point, radius included. A
      // still volume's plane is handed out with the table's own w.
      plane.w = dot(wn, *end);
    } else {
      *end = E;
    }
    if (outPlane) *outPlane = plane;
  }
  return hit;
}

bool volumePickFirstContact(xmathVector* outPoint, xmathVector* outNormal) {
  if (gVolumeContacts.count <= 0) return false;
  int32_t best = 0;
  // The largest t is nearest the segment's start; among equal ones the contact added first wins.
  for (int32_t i = 1; i < gVolumeContacts.count; ++i)
    if (gVolumeContacts.contacts[i].point.w > gVolumeContacts.contacts[best].point.w) best = i;
  if (outPoint) *outPoint = gVolumeContacts.contacts[best].point;
  if (outNormal) *outNormal = gVolumeContacts.contacts[best].normal;
  return true;
}

int32_t volumeTestModel(const xmathVector* start, xmathVector* end, SCENE_OBJECT* so, xmathVector* outNormal,
                        float radius, int32_t mode) {
  ++gVolumeProfile.modelCalls;
  // Cleared before the definition is looked up, so a model without volumes also leaves an empty
  // list.
  if (mode == 0 || mode == 1) gVolumeContacts.count = 0;
  const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
  if (!d || !d->volumes) return 0;
  return testVolumes(start, end, so, d->volumes->volumes.data(), d->volumes->volumes.size(), outNormal, radius, mode);
}

int32_t volumeTestHull(const xmathVector* start, xmathVector* end, SCENE_OBJECT* so, xmathVector* outNormal,
                       float radius, int32_t mode) {
  ++gVolumeProfile.hullCalls;
  if (mode == 0 || mode == 1) gVolumeContacts.count = 0;
  const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
  if (!d || !d->volumes || !d->volumes->hasHull) return 0;
  return testVolumes(start, end, so, &d->volumes->hull, 1, outNormal, radius, mode);
}

// Whether the point lies inside every plane of some piece of the object's volumes, each in its
// frame (still volumes in the world, carried ones on their bone).
bool volumeObjectHoldsPoint(SCENE_OBJECT* so, const xmathVector& point) {
  const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
  if (!d || !d->volumes) return false;
  const bool still = (so->flags & VOLUME_STILL_FLAG) != 0;
  for (const VOLUME& volume : d->volumes->volumes) {
    if (!volume.planes) continue;
    xmathVector p = point;
    if (!still) {
      xmathMatrix frame, inverse;
      if (!carriedFrame(so, volume.bone, &frame) || !xmathInverseMatrix(&frame, &inverse)) continue;
      xmathTransformPoint(&inverse, &point, &p);
    }
    for (const VOLUME_PIECE& piece : volume.pieces) {
      // A piece without planes holds nothing; without this the loop below would find no plane
      // against it and accept every point.
      bool inside = !piece.planeIds.empty();
      for (int16_t id : piece.planeIds) {
        const xmathVector4 pl = planeById(&volume, id);
        // A point exactly on a plane still counts as inside.
        if (dot(pl, p) > pl.w) {
          inside = false;
          break;
        }
      }
      if (inside) return true;
    }
  }
  return false;
}

namespace {
// Added to each push because a point left exactly on the plane would still be held.
constexpr float kStepOutMargin = 0.005f;
// About 44 degrees: planes whose normal rises or falls more steeply are treated as floor or
// ceiling and never pushed through.
constexpr float kSideNormalY = 0.7f;

// The shortest way out through a side (a plane not facing mostly up or down) of a piece of the
// object's volumes holding the point: the push in the world, false when no piece holds it.
bool nearestSideExit(SCENE_OBJECT* so, const xmathVector& point, xmathVector* push) {
  const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
  if (!d || !d->volumes) return false;
  const bool still = (so->flags & VOLUME_STILL_FLAG) != 0;
  bool found = false;
  float best = 0;
  for (const VOLUME& volume : d->volumes->volumes) {
    if (!volume.planes) continue;
    xmathMatrix frame;
    xmathVector p = point;
    if (!still) {
      xmathMatrix inverse;
      if (!carriedFrame(so, volume.bone, &frame) || !xmathInverseMatrix(&frame, &inverse)) continue;
      xmathTransformPoint(&inverse, &point, &p);
    }
    for (const VOLUME_PIECE& piece : volume.pieces) {
      bool inside = !piece.planeIds.empty();
      float nearest = 0;
      xmathVector out{0, 0, 0};
      bool side = false;
      for (int16_t id : piece.planeIds) {
        const xmathVector4 pl = planeById(&volume, id);
        const float depth = pl.w - dot(pl, p);
        // One plane with the point outside it rules the piece out, including planes that are too
        // level to be a way out.
        if (depth < 0) {
          inside = false;
          break;
        }
        const float len = std::sqrt(pl.x * pl.x + pl.y * pl.y + pl.z * pl.z);
        // Normals need not have length 1, so both the slope and the depth are measured against
        // len. The slope is judged in the volume's own frame, before any turn into the world.
        if (!(len > 0) || std::fabs(pl.y) > kSideNormalY * len) continue;
        // Sides at depths 0.3 and 0.1 choose the second, giving a push of 0.105 with the margin.
        if (!side || depth / len < nearest) side = true, nearest = depth / len, out = {pl.x / len, pl.y / len, pl.z / len};
      }
      // A piece bounded only by level planes gives no push. Of several pieces holding the point,
      // the one with the shortest way out wins.
      if (!inside || !side || (found && nearest >= best)) continue;
      xmathVector n = out;
      if (!still) xmathTransformDirection(&frame, &out, &n);
      found = true, best = nearest;
      *push = {n.x * (nearest + kStepOutMargin), n.y * (nearest + kStepOutMargin), n.z * (nearest + kStepOutMargin)};
    }
  }
  return found;
}
}  // namespace

void volumeStepLocked(LEVEL_OBJECT* object) {
  SCENE_OBJECT* so = object ? object->sceneObject : nullptr;
  ROOM* room = so ? roomGet(levelObjectRoom(object)) : nullptr;
  if (!room) return;
  xmathMatrix& m = so->placement[gPrevMatrixBuffer & 1];
  xmathVector p{m.m[12], m.m[13], m.m[14]};
  bool moved = false;
  // A piece left may stand inside another; a few passes leave a cluster of them.
  for (int pass = 0; pass < 4; ++pass) {
    xmathVector push{0, 0, 0};
    // The room's own geometry comes first, and the objects are asked only when it does not hold
    // the point. One push is made per pass, then all are asked again from the new place.
    bool held = nearestSideExit(room->sceneObject, p, &push);
    for (int32_t i = 0; !held && i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      held = o && o != object && nearestSideExit(o->sceneObject, p, &push);
    }
    if (!held) break;
    p = {p.x + push.x, p.y + push.y, p.z + push.z};
    moved = true;
  }
  if (!moved) return;
  // Each placement copy gets the new position, so whichever one the buffer index selects next does
  // not bring the old place back. The rotation is left alone.
  for (xmathMatrix& copy : so->placement) copy.m[12] = p.x, copy.m[13] = p.y, copy.m[14] = p.z;
  // The push may have carried the object across a room border.
  collisionUpdateObjectRoom(object, &p);
}

bool volumeTestPoint(LEVEL_OBJECT* object, const xmathVector& point) {
  // Only the object's own room is searched, even if the point lies beyond it, and the object
  // itself is left out.
  ROOM* room = object ? roomGet(levelObjectRoom(object)) : nullptr;
  if (!room) return false;
  if (volumeObjectHoldsPoint(room->sceneObject, point)) return true;
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (o && o != object && volumeObjectHoldsPoint(o->sceneObject, point)) return true;
  }
  return false;
}

void volumeInit() {}

// The collision pass's form: the segment cut at the first piece entered, its point and normal.
int32_t volumeTestModel(SCENE_OBJECT* so, const xmathVector* start, const xmathVector* end, xmathVector* point,
                        xmathVector* normal, float radius) {
  if (!start || !end) return 0;
  // The test moves the end it is given, so it works on a copy and the caller's segment stays
  // whole. On a miss point and normal are not written.
  xmathVector e = *end, n{0, 0, 0};
  if (!volumeTestModel(start, &e, so, &n, radius, 0)) return 0;
  if (point) *point = e;
  if (normal) *normal = n;
  return 1;
}
