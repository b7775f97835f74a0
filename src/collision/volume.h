#pragma once
// Collision volumes: convex pieces (each an intersection of half-spaces named by signed plane
// ids into a shared plane table), grouped into volumes that stand still in the world or ride on
// a bone. A segment widened by a radius is cut at the first piece it enters (mode 0) or
// collected as a list of contact planes (modes 1 and 2). Also the reader of the collision
// definition section of room models ("CDEF"), which carries the volumes.
//
// Collision definition body (all little-endian; offsets count from the body's start):
//   0  i16 type            2  u16 bone count (entries of the per-bone arrays; 0 for none)
//   4  f32[3] box min      16 f32[3] box max     28 f32[3] sphere centre   40 f32 sphere radius
//   44 u16 volume count    46 u16 unused
//   48 u32 volumes offset  52 u32 hull volume offset (0xFFFFFFFF: none)
//   56 u32 plane table offset: the table has no count, it runs to the end of the body
//   60 u32 bone boxes offset (bone count x 24 bytes: min, max)
//   64 u32 bone switches offset (bone count bytes)
// Volume (48): u16 piece count; u16 bone; u32 pieces offset; 8 bytes unused; f32[4] min;
//   f32[4] max.
// Piece (12): u16 plane count; 2 bytes unused; u32 plane ids offset (i16 each); u32 skip
//   records offset (16 bytes per plane: outside mask low, high; inside mask low, high).
// Plane (16): f32[3] normal, f32 d (inside where normal . p <= d). Entry 0 is never named; id k
//   names entry k, id -k entry k turned round.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/xmath.h"

struct SCENE_OBJECT;
struct LEVEL_OBJECT;
struct COLLISION_DEF;

constexpr uint32_t COLLISION_DEF_SECTION_TAG = 0x46454443;  // "CDEF"
// The header ends with the character capsules' offset (68, VOLUME_NONE for none) and count (72).
constexpr uint32_t COLLISION_DEF_HEADER_SIZE = 76;
constexpr uint32_t COLLISION_CAPSULE_SIZE = 32;
constexpr uint32_t VOLUME_RECORD_SIZE = 48;
constexpr uint32_t VOLUME_PIECE_SIZE = 12;
constexpr uint32_t VOLUME_SKIP_SIZE = 16;
constexpr uint32_t VOLUME_PLANE_SIZE = 16;
constexpr uint32_t VOLUME_NONE = 0xFFFFFFFFu;
constexpr uint32_t BONE_BOX_SIZE = 24;
// A scene object whose volumes stand still in the world.
constexpr uint32_t VOLUME_STILL_FLAG = 0x4000;

struct VOLUME_SKIP {
  uint64_t outside = 0;  // following pieces out of reach when the segment lies wholly outside
  uint64_t inside = 0;   // likewise wholly inside
};
struct VOLUME_PIECE {
  std::vector<int16_t> planeIds;
  std::vector<VOLUME_SKIP> skips;  // one per plane
};
struct VOLUME {
  uint16_t bone = 0;
  std::vector<VOLUME_PIECE> pieces;
  xmathVector4 min{}, max{};
  // The plane table of the set holding the volume.
  const xmathVector4* planes = nullptr;
  size_t planeCount = 0;
};
struct VOLUME_SET {
  std::vector<VOLUME> volumes;
  bool hasHull = false;
  VOLUME hull;
  std::vector<xmathVector4> planes;  // entry 0 included, never named
};

// Reads a collision definition body. boneCount is the model's bone count, or -1 when the model
// is not known yet (the body's own count then stands). False with the reason on bad bytes; a
// plane id of 0 gives "Plane ID 0!".
bool collisionDefParse(const uint8_t* bytes, size_t size, int32_t boneCount, COLLISION_DEF* out,
                       std::string* error);

// ---- the contact list ----
constexpr int32_t VOLUME_MAX_CONTACTS = 19;
struct VOLUME_CONTACT {
  xmathVector4 point;  // w: the parameter along the segment (1 at its start, 0 at its end)
  xmathVector4 normal;
};
struct VOLUME_CONTACT_LIST {
  int32_t count = 0;
  VOLUME_CONTACT contacts[VOLUME_MAX_CONTACTS];
};
extern VOLUME_CONTACT_LIST gVolumeContacts;
// Calls and entries of the model and hull tests.
struct VOLUME_PROFILE {
  uint32_t modelCalls = 0, hullCalls = 0;
};
extern VOLUME_PROFILE gVolumeProfile;
// The skip masks' switch (on).
extern int32_t gVolumeSkipMasks;

// ---- tests ----
int32_t volumeTestVolume(const xmathVector* start, xmathVector* end, const VOLUME* volume, SCENE_OBJECT* object, xmathVector4* outPlane, float radius, int32_t mode);
int32_t volumeTestModel(const xmathVector* start, xmathVector* end, SCENE_OBJECT* object, xmathVector* outNormal,
                        float radius, int32_t mode);
int32_t volumeTestHull(const xmathVector* start, xmathVector* end, SCENE_OBJECT* object, xmathVector* outNormal,
                       float radius, int32_t mode);
bool volumeClipSegmentToBox(xmathVector* start, xmathVector* end, const xmathVector* min, const xmathVector* max,
                            float radius);
// The contact with the largest parameter; false when the list is empty.
bool volumePickFirstContact(xmathVector* outPoint, xmathVector* outNormal);
void volumeInit();
// Whether the point lies inside some piece of the scene object's volumes.
bool volumeObjectHoldsPoint(SCENE_OBJECT* object, const xmathVector& point);
