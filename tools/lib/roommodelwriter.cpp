// Room-model world data writer.
#include "roommodelwriter.h"

#include <algorithm>

#include "host/le.h"

namespace toollib {
namespace {
// Writes 12 bytes at a byte offset; the buffer must already reach that far.
void putVector(std::vector<uint8_t>& b, size_t at, const xmathVector& v) {
  le::putf(&b[at], v.x);
  le::putf(&b[at + 4], v.y);
  le::putf(&b[at + 8], v.z);
}
}  // namespace

// The header, portals and trigger boxes have sizes known beforehand, so they are filled in place
// by offset. The navigation and collision sections are then appended, each behind an 8-byte head
// of tag and length, and left out altogether when they have no bytes.
std::vector<uint8_t> roomModelBytes(const RoomModelSpec& spec) {
  std::vector<uint8_t> b(ROOM_MODEL_HEADER_SIZE + spec.portals.size() * PORTAL_RECORD_SIZE +
                         spec.triggerBoxes.size() * TRIGGER_BOX_RECORD_SIZE);
  le::put32(&b[0], ROOM_MODEL_MAGIC);
  le::put32(&b[4], spec.modelFlags);
  b[8] = spec.collisionKind;
  // Each count is a single byte, so a room can hold at most 255 portals and 255 trigger boxes.
  b[9] = uint8_t(spec.portals.size());
  b[10] = uint8_t(spec.triggerBoxes.size());
  b[11] = spec.hazardKind;
  le::putf(&b[12], spec.hazardPercent);
  putVector(b, 16, spec.meshMin);
  putVector(b, 28, spec.meshMax);
  size_t at = ROOM_MODEL_HEADER_SIZE;
  for (const PORTAL_RECORD& r : spec.portals) {
    // The four corners take bytes 0 to 47 of the record, the normal 48 to 59, then the type and
    // the extra test.
    for (int c = 0; c < 4; ++c) putVector(b, at + 12 * c, r.corners[c]);
    putVector(b, at + 48, r.normal);
    le::put16(&b[at + 60], uint16_t(r.type));
    b[at + 62] = r.extraTest;
    at += PORTAL_RECORD_SIZE;
  }
  for (const TRIGGER_BOX_RECORD& t : spec.triggerBoxes) {
    for (int k = 0; k < 16; ++k) le::putf(&b[at + 4 * k], t.placement.m[k]);
    putVector(b, at + 64, t.min);
    putVector(b, at + 76, t.max);
    le::putf(&b[at + 88], t.radius);
    le::put32(&b[at + 92], t.flags);
    le::putf(&b[at + 96], t.damageRate);
    le::putf(&b[at + 100], t.secondRate);
    at += TRIGGER_BOX_RECORD_SIZE;
  }
  // Ready-made bytes win over the spec, which lets a caller put in a section that naviMeshBytes
  // would not write.
  std::vector<uint8_t> mesh = spec.naviBytes;
  if (mesh.empty() && spec.navi) mesh = naviMeshBytes(*spec.navi);
  if (!mesh.empty()) {
    b.resize(at + 8);
    le::put32(&b[at], NAVI_SECTION_TAG);
    le::put32(&b[at + 4], uint32_t(mesh.size()));
    b.insert(b.end(), mesh.begin(), mesh.end());
  }
  std::vector<uint8_t> collision = spec.collisionBytes;
  if (collision.empty() && spec.collision) collision = collisionDefBytes(*spec.collision);
  if (!collision.empty()) {
    // Taken afresh from the buffer's end, because the navigation section may have moved it past
    // the outer offset.
    const size_t at = b.size();
    b.resize(at + 8);
    le::put32(&b[at], COLLISION_DEF_SECTION_TAG);
    le::put32(&b[at + 4], uint32_t(collision.size()));
    b.insert(b.end(), collision.begin(), collision.end());
  }
  return b;
}

PORTAL_RECORD portalQuad(xmathVector a, xmathVector b, xmathVector c, xmathVector d, xmathVector normal, int16_t type) {
  PORTAL_RECORD r;
  r.corners[0] = a, r.corners[1] = b, r.corners[2] = c, r.corners[3] = d;
  r.normal = normal;
  r.type = type;
  return r;
}

PORTAL_RECORD portalWallX(float x0, float z0, float z1, float y0, float y1, float normalX) {
  return portalQuad({x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {normalX, 0, 0});
}
}  // namespace toollib

namespace toollib {
// Every opening is written twice, once by each room it joins, with opposite normals. In a 2 x 1
// grid both rooms have a portal at x = 10: room 0 with normal -x, room 1 with +x. Outer walls get
// none.
std::vector<RoomModelSpec> roomGrid(int cols, int rows) {
  std::vector<RoomModelSpec> out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      RoomModelSpec s;
      const float x = 10.0f * c, z = 10.0f * r;
      s.meshMin = {x, 0, z};
      s.meshMax = {x + 10, 5, z + 10};
      if (c > 0) s.portals.push_back(portalWallX(x, z + 3, z + 7, 0, 3, 1));
      if (c + 1 < cols) s.portals.push_back(portalWallX(x + 10, z + 3, z + 7, 0, 3, -1));
      if (r > 0)
        s.portals.push_back(portalQuad({x + 3, 0, z}, {x + 3, 3, z}, {x + 7, 3, z}, {x + 7, 0, z}, {0, 0, 1}));
      if (r + 1 < rows)
        s.portals.push_back(
            portalQuad({x + 3, 0, z + 10}, {x + 3, 3, z + 10}, {x + 7, 3, z + 10}, {x + 7, 0, z + 10}, {0, 0, -1}));
      out.push_back(s);
    }
  return out;
}
}  // namespace toollib

namespace toollib {
// The lower faces are stored turned round to keep the rule normal . p <= d: for x from 2 to 5 the
// planes are x <= 5 and -x <= -2.
VolumePieceSpec boxPiece(xmathVector lo, xmathVector hi) {
  VolumePieceSpec p;
  auto plane = [](float x, float y, float z, float d) {
    xmathVector4 v;
    v.x = x, v.y = y, v.z = z, v.w = d;
    return v;
  };
  p.planes = {plane(1, 0, 0, hi.x),  plane(-1, 0, 0, -lo.x), plane(0, 1, 0, hi.y),
              plane(0, -1, 0, -lo.y), plane(0, 0, 1, hi.z),  plane(0, 0, -1, -lo.z)};
  p.min = lo, p.max = hi;
  return p;
}

CollisionDefSpec boxVolumes(const std::vector<std::pair<xmathVector, xmathVector>>& boxes, int16_t type) {
  CollisionDefSpec d;
  d.type = type;
  VolumeSpec v;
  for (const auto& [lo, hi] : boxes) v.pieces.push_back(boxPiece(lo, hi));
  d.volumes.push_back(v);
  if (!boxes.empty()) {
    // Starts from the first box rather than the default zeros, which would stretch the bounds to
    // the origin: boxes between 10 and 20 must not give 0 to 20. Without boxes the zeros stay.
    d.min = boxes[0].first, d.max = boxes[0].second;
    for (const auto& [lo, hi] : boxes) {
      d.min = {std::min(d.min.x, lo.x), std::min(d.min.y, lo.y), std::min(d.min.z, lo.z)};
      d.max = {std::max(d.max.x, hi.x), std::max(d.max.y, hi.y), std::max(d.max.z, hi.z)};
    }
  }
  return d;
}

namespace {
// Compares exactly, with no tolerance, so planes that differ by rounding get separate entries.
bool samePlane(const xmathVector4& a, const xmathVector4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
xmathVector4 turned(const xmathVector4& a) {
  xmathVector4 v;
  v.x = -a.x, v.y = -a.y, v.z = -a.z, v.w = -a.w;
  return v;
}
// Works out the outside masks for piece i. A point outside plane p has normal . p above p.w, so it
// is also outside a later piece with the same normal and a d no larger. Bit n stands for piece i +
// 1 + n: if piece 0 has x <= 5 and piece 2 has x <= 3, bit 1 is set for that plane of piece 0.
// Only the next 60 pieces are looked at.
std::vector<VOLUME_SKIP> workedSkips(const std::vector<VolumePieceSpec>& pieces, size_t i) {
  std::vector<VOLUME_SKIP> out(pieces[i].planes.size());
  for (size_t k = 0; k < pieces[i].planes.size(); ++k) {
    const xmathVector4& p = pieces[i].planes[k];
    for (size_t j = i + 1; j < pieces.size() && j - i - 1 < 60; ++j)
      for (const xmathVector4& q : pieces[j].planes)
        if (q.x == p.x && q.y == p.y && q.z == p.z && q.w <= p.w) {
          out[k].outside |= uint64_t(1) << (j - i - 1);
          break;
        }
  }
  return out;
}
}  // namespace

// Works in two passes: first it adds up where each table starts, then it fills the records through
// those offsets. The plane table comes last because its length is known only after the shared
// planes have been found.
std::vector<uint8_t> collisionDefBytes(const CollisionDefSpec& spec, CollisionDefLayout* layout) {
  CollisionDefLayout l;
  std::vector<const VolumeSpec*> all;
  for (const VolumeSpec& v : spec.volumes) all.push_back(&v);
  if (spec.hull) all.push_back(&*spec.hull);
  // The plane table, entry 0 unused.
  std::vector<xmathVector4> planes(1, xmathVector4{});
  // Finds or adds a plane and returns its signed id. Ids start at 1 since 0 has no negative to
  // mark a turned plane. If x <= 5 is entry 1, a neighbouring box's -x <= -5 gets -1. Ids are 16
  // bits, which limits the table to entries up to 32767.
  auto idOf = [&](const xmathVector4& p) -> int16_t {
    for (size_t i = 1; i < planes.size(); ++i) {
      if (samePlane(planes[i], p)) return int16_t(i);
      if (samePlane(planes[i], turned(p))) return int16_t(-int32_t(i));
    }
    planes.push_back(p);
    return int16_t(planes.size() - 1);
  };
  size_t pieceTotal = 0, planeTotal = 0;
  for (const VolumeSpec* v : all) {
    pieceTotal += v->pieces.size();
    for (const VolumePieceSpec& p : v->pieces) planeTotal += p.planes.size();
  }
  const size_t bones = spec.boneEnable.size();
  uint32_t at = COLLISION_DEF_HEADER_SIZE;
  l.volumesAt = at;
  at += uint32_t(spec.volumes.size() * VOLUME_RECORD_SIZE);
  l.hullAt = spec.hull ? at : VOLUME_NONE;
  if (spec.hull) at += VOLUME_RECORD_SIZE;
  const uint32_t piecesStart = at;
  at += uint32_t(pieceTotal * VOLUME_PIECE_SIZE);
  const uint32_t idsStart = at;
  at += uint32_t(planeTotal * 2);
  // Plane ids take 2 bytes each, so an odd number of them would leave the skip records off a
  // 4-byte boundary: 3 ids end 6 bytes on and are rounded up to 8.
  at = (at + 3) & ~3u;
  const uint32_t skipsStart = at;
  at += uint32_t(planeTotal * VOLUME_SKIP_SIZE);
  l.boxesAt = bones ? at : VOLUME_NONE;
  at += uint32_t(bones * BONE_BOX_SIZE);
  l.switchesAt = bones ? at : VOLUME_NONE;
  at += uint32_t(bones);
  // The switches are single bytes, so the offset is rounded up again before the capsules and
  // planes.
  at = (at + 3) & ~3u;
  l.capsulesAt = spec.capsules.empty() ? VOLUME_NONE : at;
  at += uint32_t(spec.capsules.size() * COLLISION_CAPSULE_SIZE);
  l.planesAt = at;
  // Zero-filled, so padding and fields not written below read as 0.
  std::vector<uint8_t> b(at);
  le::put16(&b[0], uint16_t(spec.type));
  le::put16(&b[2], uint16_t(bones));
  putVector(b, 4, spec.min);
  putVector(b, 16, spec.max);
  putVector(b, 28, spec.sphereCentre);
  le::putf(&b[40], spec.sphereRadius);
  // The hull is not counted here; it is found only through its own offset.
  le::put16(&b[44], uint16_t(spec.volumes.size()));
  // Offsets count from the start of the definition, so roomModelBytes can append it anywhere
  // unchanged.
  le::put32(&b[48], l.volumesAt);
  le::put32(&b[52], l.hullAt);
  le::put32(&b[56], l.planesAt);
  le::put32(&b[60], l.boxesAt);
  le::put32(&b[64], l.switchesAt);
  le::put32(&b[68], l.capsulesAt);
  le::put32(&b[72], uint32_t(spec.capsules.size()));
  for (size_t i = 0; i < spec.capsules.size(); ++i) {
    const uint32_t c = l.capsulesAt + uint32_t(i * COLLISION_CAPSULE_SIZE);
    putVector(b, c, spec.capsules[i].end);
    le::putf(&b[c + 12], spec.capsules[i].radius);
  }
  // Three cursors run through the piece, id and skip tables across all volumes. They must advance
  // in the same order and by the same amounts as the totals above, or records would overlap.
  uint32_t pieceAt = piecesStart, idAt = idsStart, skipAt = skipsStart;
  for (size_t vi = 0; vi < all.size(); ++vi) {
    const VolumeSpec& v = *all[vi];
    // The hull was added last, so an index past the volumes means the hull's record.
    const uint32_t rec = vi < spec.volumes.size() ? l.volumesAt + uint32_t(vi * VOLUME_RECORD_SIZE) : l.hullAt;
    xmathVector lo = v.min, hi = v.max;
    // Only x is tested to tell that no box was given. Pieces without a box are passed over, and if
    // none has one the inverted box is written as it is.
    if (hi.x < lo.x) {
      bool first = true;
      for (const VolumePieceSpec& p : v.pieces) {
        if (p.max.x < p.min.x) continue;
        if (first) lo = p.min, hi = p.max, first = false;
        lo = {std::min(lo.x, p.min.x), std::min(lo.y, p.min.y), std::min(lo.z, p.min.z)};
        hi = {std::max(hi.x, p.max.x), std::max(hi.y, p.max.y), std::max(hi.z, p.max.z)};
      }
    }
    le::put16(&b[rec], uint16_t(v.pieces.size()));
    le::put16(&b[rec + 2], v.bone);
    le::put32(&b[rec + 4], pieceAt);
    putVector(b, rec + 16, lo);
    putVector(b, rec + 32, hi);
    l.piecesAt.push_back(pieceAt);
    for (size_t pi = 0; pi < v.pieces.size(); ++pi) {
      const VolumePieceSpec& p = v.pieces[pi];
      // Worked out per volume, since a mask's bits name pieces of the same volume.
      const std::vector<VOLUME_SKIP> skips = p.skips.empty() ? workedSkips(v.pieces, pi) : p.skips;
      le::put16(&b[pieceAt], uint16_t(p.planes.size()));
      le::put32(&b[pieceAt + 4], idAt);
      le::put32(&b[pieceAt + 8], skipAt);
      l.idsAt.push_back(idAt);
      l.skipsAt.push_back(skipAt);
      for (size_t k = 0; k < p.planes.size(); ++k) {
        // A negative id is stored in two's complement: -1 becomes 0xFFFF.
        le::put16(&b[idAt], uint16_t(idOf(p.planes[k])));
        // Given skips may be fewer than the planes; the rest get a default record.
        const VOLUME_SKIP s = k < skips.size() ? skips[k] : VOLUME_SKIP{};
        // Each 64-bit mask goes out as two 32-bit words, the low one first.
        le::put32(&b[skipAt], uint32_t(s.outside));
        le::put32(&b[skipAt + 4], uint32_t(s.outside >> 32));
        le::put32(&b[skipAt + 8], uint32_t(s.inside));
        le::put32(&b[skipAt + 12], uint32_t(s.inside >> 32));
        idAt += 2;
        skipAt += VOLUME_SKIP_SIZE;
      }
      pieceAt += VOLUME_PIECE_SIZE;
    }
  }
  for (size_t i = 0; i < bones; ++i) {
    // Boxes lie in pairs, so bone i needs entries 2i and 2i + 1; without both its box stays zero.
    if (2 * i + 1 < spec.boneBoxes.size()) {
      putVector(b, l.boxesAt + i * BONE_BOX_SIZE, spec.boneBoxes[2 * i]);
      putVector(b, l.boxesAt + i * BONE_BOX_SIZE + 12, spec.boneBoxes[2 * i + 1]);
    }
    b[l.switchesAt + i] = spec.boneEnable[i];
  }
  // By now idOf has seen every plane, so the table's final length can be added.
  b.resize(size_t(l.planesAt) + planes.size() * VOLUME_PLANE_SIZE);
  for (size_t i = 0; i < planes.size(); ++i) {
    putVector(b, l.planesAt + i * VOLUME_PLANE_SIZE, planes[i]);
    le::putf(&b[l.planesAt + i * VOLUME_PLANE_SIZE + 12], planes[i].w);
  }
  l.planeCount = uint32_t(planes.size());
  if (layout) *layout = l;
  return b;
}
}  // namespace toollib
