// Reading the world-space data of room models.
#include "collision/roommodel.h"

#include <cmath>
#include <map>

#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/volume.h"
#include "render/model.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"

namespace {
// Parses the binary body of a room model into a ROOM_MODEL and keeps it in a map keyed by model
// address. roomModelAttach parses, checks the collision definition against the model's bones,
// registers it and stores the result, which roomModelFind then hands out by pointer. Non-empty
// collisionBytes in an entry marks a definition that was registered with it, and re-attaching,
// detaching and clearing use that mark to decide whether to call collisionDefDetach.
// collisionDefRegister registers a definition without touching the map.
std::map<const MODEL*, ROOM_MODEL>& attached() {
  static std::map<const MODEL*, ROOM_MODEL> table;
  return table;
}

// Reads 12 bytes without a bounds check, so the caller must have tested the size first. The output
// is written even when the answer is false.
bool readVector(const uint8_t* p, xmathVector* out) {
  out->x = le::f32(p);
  out->y = le::f32(p + 4);
  out->z = le::f32(p + 8);
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
}
}  // namespace

bool roomModelParse(const uint8_t* bytes, size_t size, ROOM_MODEL* out, std::string* error) {
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  if (!bytes || size < ROOM_MODEL_HEADER_SIZE) return fail("room model too short");
  if (le::u32(bytes) != ROOM_MODEL_MAGIC) return fail("room model without its tag");
  // Everything is built in a local record and moved to out at the end, so a failure part-way
  // leaves the caller's record untouched.
  ROOM_MODEL m;
  m.modelFlags = le::u32(bytes + 4);
  m.collisionKind = bytes[8];
  const uint32_t portalCount = bytes[9];
  const uint32_t boxCount = bytes[10];
  m.hazardKind = bytes[11];
  m.hazardPercent = le::f32(bytes + 12);
  if (!std::isfinite(m.hazardPercent)) return fail("room model hazard not finite");
  if (!readVector(bytes + 16, &m.meshMin) || !readVector(bytes + 28, &m.meshMax))
    return fail("room model mesh box not finite");
  // Equal bounds still count as a mesh, so a flat box is accepted; one axis with its maximum below
  // its minimum means there is none.
  m.hasMesh = m.meshMin.x <= m.meshMax.x && m.meshMin.y <= m.meshMax.y && m.meshMin.z <= m.meshMax.z;
  // Both counts are single bytes, so the sum stays small and cannot overflow. Two portals and one
  // trigger box need 40 + 128 + 104 = 272 bytes. This one test covers all reads in the two record
  // loops.
  const size_t need = ROOM_MODEL_HEADER_SIZE + size_t(portalCount) * PORTAL_RECORD_SIZE +
                      size_t(boxCount) * TRIGGER_BOX_RECORD_SIZE;
  if (size < need) return fail("room model records run past its end");
  const uint8_t* p = bytes + ROOM_MODEL_HEADER_SIZE;
  for (uint32_t i = 0; i < portalCount; ++i, p += PORTAL_RECORD_SIZE) {
    PORTAL_RECORD r;
    for (int c = 0; c < 4; ++c)
      if (!readVector(p + 12 * c, &r.corners[c])) return fail("portal corner not finite");
    if (!readVector(p + 48, &r.normal)) return fail("portal normal not finite");
    r.type = le::i16(p + 60);
    r.extraTest = p[62];
    m.portals.push_back(r);
  }
  for (uint32_t i = 0; i < boxCount; ++i, p += TRIGGER_BOX_RECORD_SIZE) {
    TRIGGER_BOX_RECORD t;
    for (int k = 0; k < 16; ++k) {
      t.placement.m[k] = le::f32(p + 4 * k);
      if (!std::isfinite(t.placement.m[k])) return fail("trigger box placement not finite");
    }
    if (!readVector(p + 64, &t.min) || !readVector(p + 76, &t.max)) return fail("trigger box not finite");
    t.radius = le::f32(p + 88);
    t.flags = le::u32(p + 92);
    t.damageRate = le::f32(p + 96);
    t.secondRate = le::f32(p + 100);
    if (!std::isfinite(t.radius) || !std::isfinite(t.damageRate) || !std::isfinite(t.secondRate))
      return fail("trigger box rate not finite");
    m.triggerBoxes.push_back(t);
  }
  // Here at is at most size, so the unsigned subtraction cannot wrap. Fewer than 8 bytes left
  // cannot hold a section header and end the loop.
  for (size_t at = size_t(p - bytes); size - at >= 8;) {
    const uint32_t tag = le::u32(bytes + at), length = le::u32(bytes + at + 4);
    // Comparing with the space left avoids adding a length from the file to an offset, which could
    // overflow. With size 300 and at 272, a length up to 20 fits.
    const bool fits = length <= size - at - 8;
    // The first mesh section decides: once one was accepted, or refused with a message, later ones
    // are stepped over. A refused mesh does not fail the room model.
    if (tag == NAVI_SECTION_TAG && !m.navi && m.naviError.empty()) {
      auto mesh = std::make_shared<NAVI_MESH>();
      std::string why;
      if (!fits) why = "navigation mesh runs past the room model";
      else if (naviMeshParse(bytes + at + 8, length, mesh.get(), &why)) m.navi = std::move(mesh);
      if (!m.navi) {
        m.naviError = why;
        plat_debug_printf("Navigation mesh refused: %s\n", why.c_str());
      }
    } else if (tag == COLLISION_DEF_SECTION_TAG && m.collisionBytes.empty() && m.collisionError.empty()) {
      COLLISION_DEF def;
      std::string why = "collision definition runs past the room model";
      // The model is not known here, so -1 is passed in place of a bone count. The parsed
      // definition is thrown away and just the bytes are kept, to be parsed again in
      // roomModelAttach.
      if (fits && collisionDefParse(bytes + at + 8, length, -1, &def, &why))
        m.collisionBytes.assign(bytes + at + 8, bytes + at + 8 + length);
      else {
        m.collisionError = why;
        plat_debug_printf("Collision definition refused: %s\n", why.c_str());
      }
    } else if (tag != NAVI_SECTION_TAG && tag != COLLISION_DEF_SECTION_TAG) {
      break;  // not a section: trailing bytes are left alone
    }
    // A section that runs past the end gives no place to look for the next one.
    if (!fits) break;
    at += 8 + size_t(length);
  }
  *out = std::move(m);
  return true;
}

bool roomModelAttach(const MODEL* model, const uint8_t* bytes, size_t size) {
  ROOM_MODEL m;
  std::string error;
  // Parsing comes first, so a refused body leaves the data and definition of an earlier attach in
  // place.
  if (!roomModelParse(bytes, size, &m, &error)) {
    plat_debug_printf("Room model refused: %s\n", error.c_str());
    return false;
  }
  // A definition read with an earlier body goes with it.
  if (auto it = attached().find(model); it != attached().end() && !it->second.collisionBytes.empty())
    collisionDefDetach(model);
  // The collision definition is checked again against the model's own bones.
  if (!m.collisionBytes.empty()) {
    COLLISION_DEF def;
    std::string why;
    const int32_t bones = model && model->body ? int32_t(model->boneCount()) : -1;
    if (collisionDefParse(m.collisionBytes.data(), m.collisionBytes.size(), bones, &def, &why)) {
      collisionDefAttach(model, def);
    } else {
      m.collisionError = why;
      // Emptying the bytes records that nothing was registered, so a later detach does not try to
      // remove this definition.
      m.collisionBytes.clear();
      plat_debug_printf("Collision definition refused: %s\n", why.c_str());
    }
  }
  // Attaching again overwrites the entry in place. Pointers from roomModelFind keep their address
  // but see the new contents.
  attached()[model] = std::move(m);
  return true;
}

// The pointer is into the map and lasts until the model is detached or the map is cleared. Rooms
// keep it in their data field, so they must be gone, or stop using it, before then.
const ROOM_MODEL* roomModelFind(const MODEL* model) {
  auto it = attached().find(model);
  return it == attached().end() ? nullptr : &it->second;
}

// The definition is detached before the entry is erased, because the entry holds the mark that
// says there is one.
void roomModelDetach(const MODEL* model) {
  if (auto it = attached().find(model); it != attached().end() && !it->second.collisionBytes.empty())
    collisionDefDetach(model);
  attached().erase(model);
}
void roomModelClearAll() {
  for (auto& [model, data] : attached())
    if (!data.collisionBytes.empty()) collisionDefDetach(model);
  attached().clear();
}

void collisionDefRegister(const MODEL* model, const uint8_t* body, uint32_t size) {
  COLLISION_DEF def;
  std::string why;
  // Without a model or a body there is no bone count to check against, and -1 is passed instead.
  const int32_t bones = model && model->body ? int32_t(model->boneCount()) : -1;
  if (!collisionDefParse(body, size, bones, &def, &why)) {
    plat_debug_printf("Collision definition refused: %s\n", why.c_str());
    return;
  }
  // No map entry is made, so roomModelDetach and roomModelClearAll do not learn of this definition
  // from here.
  collisionDefAttach(model, def);
}
