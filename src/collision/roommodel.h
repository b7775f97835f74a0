#pragma once
// The world-space data a room model carries: its portal records (64 bytes each), the box of its
// navigation mesh, its collision kind, its hazard and its trigger boxes. The bytes are read once
// through bounds-checked little-endian reads into the native record below, kept beside the
// model; non-finite corners, normals or boxes are refused.
//
// Layout of the body (all little-endian):
//   0   u32 magic "ROOM"     4  u32 model flags (0x1000: special rooms)
//   8   u8 collision kind (0, 1 room geometry)   9 u8 portal records   10 u8 trigger boxes
//   11  u8 hazard kind (4 none)                  12 f32 hazard percent per second
//   16  f32[3] mesh box min   28 f32[3] mesh box max   (max below min on an axis: no mesh)
//   40  the portal records, then the trigger boxes (TRIGGER_BOX_RECORD_SIZE bytes each)
// Portal record: 0 four corners of 3 f32; 48 normal (3 f32); 60 i16 type; 62 u8 extra test.
// Trigger box: 0 placement (16 f32); 64 min (3 f32); 76 max (3 f32); 88 f32 radius;
//   92 u32 flags; 96 f32 damage rate; 100 f32 second rate.
// After the trigger boxes, optionally: u32 tag "NAVI", u32 size, then the navigation mesh body
// of that size (collision/navi.h). A mesh that fails its checks is refused with a logged
// message and the room is built without it. Sections follow one another, each a u32 tag, a u32
// size and its body: "NAVI" as above, "CDEF" the model's collision definition with its volumes
// (collision/volume.h), kept beside the model when it is attached; a definition that fails its
// checks is refused with a logged message and the model keeps no volume collision.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/xmath.h"

struct MODEL;
struct NAVI_MESH;
constexpr uint32_t NAVI_SECTION_TAG = 0x4956414E;  // "NAVI"

constexpr uint32_t ROOM_MODEL_MAGIC = 0x4D4F4F52;  // "ROOM"
constexpr uint32_t ROOM_MODEL_HEADER_SIZE = 40;
constexpr uint32_t PORTAL_RECORD_SIZE = 64;
constexpr uint32_t TRIGGER_BOX_RECORD_SIZE = 104;
constexpr uint32_t ROOM_MODEL_FLAG_SPECIAL = 0x1000;

struct PORTAL_RECORD {
  xmathVector corners[4];
  xmathVector normal;
  int16_t type = 0;
  uint8_t extraTest = 0;
};

struct TRIGGER_BOX_RECORD {
  xmathMatrix placement;
  xmathVector min, max;
  float radius = 0;
  uint32_t flags = 0;
  float damageRate = 0;
  float secondRate = 0;
};

struct ROOM_MODEL {
  uint32_t modelFlags = 0;
  uint8_t collisionKind = 0;
  uint8_t hazardKind = 4;
  float hazardPercent = 0;
  bool hasMesh = false;
  xmathVector meshMin{0, 0, 0}, meshMax{0, 0, 0};
  std::vector<PORTAL_RECORD> portals;  // every record of the body, even more than a room takes
  std::vector<TRIGGER_BOX_RECORD> triggerBoxes;
  std::shared_ptr<NAVI_MESH> navi;  // null without a mesh, or when the mesh was refused
  std::string naviError;            // why the mesh was refused
  std::vector<uint8_t> collisionBytes;  // the collision definition section's body, when present
  std::string collisionError;           // why the definition was refused
};

// Reads a body; on failure answers false with a message in error and leaves out untouched.
bool roomModelParse(const uint8_t* bytes, size_t size, ROOM_MODEL* out, std::string* error);

// The room data kept beside a registered model: attach parses and keeps it (false on bad bytes,
// logged), find answers it or null, detach and clear forget it.
bool roomModelAttach(const MODEL* model, const uint8_t* bytes, size_t size);
const ROOM_MODEL* roomModelFind(const MODEL* model);
void roomModelDetach(const MODEL* model);
void roomModelClearAll();
