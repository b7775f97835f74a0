// Room-model world data writer.
#include "roommodelwriter.h"

#include "host/le.h"

namespace toollib {
namespace {
void putVector(std::vector<uint8_t>& b, size_t at, const xmathVector& v) {
  le::putf(&b[at], v.x);
  le::putf(&b[at + 4], v.y);
  le::putf(&b[at + 8], v.z);
}
}  // namespace

std::vector<uint8_t> roomModelBytes(const RoomModelSpec& spec) {
  std::vector<uint8_t> b(ROOM_MODEL_HEADER_SIZE + spec.portals.size() * PORTAL_RECORD_SIZE +
                         spec.triggerBoxes.size() * TRIGGER_BOX_RECORD_SIZE);
  le::put32(&b[0], ROOM_MODEL_MAGIC);
  le::put32(&b[4], spec.modelFlags);
  b[8] = spec.collisionKind;
  b[9] = uint8_t(spec.portals.size());
  b[10] = uint8_t(spec.triggerBoxes.size());
  b[11] = spec.hazardKind;
  le::putf(&b[12], spec.hazardPercent);
  putVector(b, 16, spec.meshMin);
  putVector(b, 28, spec.meshMax);
  size_t at = ROOM_MODEL_HEADER_SIZE;
  for (const PORTAL_RECORD& r : spec.portals) {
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
  std::vector<uint8_t> mesh = spec.naviBytes;
  if (mesh.empty() && spec.navi) mesh = naviMeshBytes(*spec.navi);
  if (!mesh.empty()) {
    b.resize(at + 8);
    le::put32(&b[at], NAVI_SECTION_TAG);
    le::put32(&b[at + 4], uint32_t(mesh.size()));
    b.insert(b.end(), mesh.begin(), mesh.end());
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
