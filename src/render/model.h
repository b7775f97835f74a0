#pragma once
// The run-time records that stand beside model, level-of-detail and animation bodies of a
// bundle. The bodies stay as the file lays them out (32-bit slots holding offsets within the
// body); the links the loader and the registry make at run time live here instead.
#include <cstdint>
#include <string>

struct LOD;
struct ANIMATION;
struct ANIM_SHARE;
class CXBPackedResource;

// Offsets inside a model body that the loader reads.
constexpr uint32_t MODEL_BODY_MIN = 0xAC;
constexpr uint32_t MODEL_OFF_NAME = 0x00;
constexpr uint32_t MODEL_OFF_FLAGS = 0x04;
constexpr uint32_t MODEL_OFF_SHARE_NAME = 0x90;
constexpr uint32_t MODEL_FLAG_LINKED = 0x8;
constexpr uint32_t MODEL_FLAG_SHARED_ANIMS = 0x800;

struct MODEL {
  uint8_t* body = nullptr;   // the MODE chunk's body, in its bin's bundle buffer
  uint32_t size = 0;
  const char* name = "";     // inside the body
  uint32_t flags = 0;
  uint16_t cutsceneSlot = 0xFFFF;  // slot of the last cutscene header before it in its bundle
  uint16_t drawOrder = 0;
  uint8_t bin = 0;
  float boundingRadius = 0.0f;
  uint32_t effectData = 0;   // owned by the renderer, cleared at registration
  LOD* lods = nullptr;       // ascending switch distance
  LOD* shadow = nullptr;
  ANIMATION* anims = nullptr;  // own animations, newest first
  MODEL* linked = nullptr;   // the model of the next MODE chunk flagged 0x8
  MODEL* next = nullptr;     // registry links
  MODEL* prev = nullptr;
  const char* shareName = nullptr;  // inside the body; null when none or once the share is gone
  ANIM_SHARE* share = nullptr;      // the bound share, null when none
  uint16_t userCount = 0;           // scene objects using the model
  CXBPackedResource* resource = nullptr;  // its texture-set resource once fixed up
};

// Offsets inside a level-of-detail body.
constexpr uint32_t LOD_RECORD_SIZE = 1912;
constexpr uint32_t LOD_OFF_OPAQUE_COUNT = 0x04;
constexpr uint32_t LOD_OFF_TRANSPARENT_COUNT = 0x06;
constexpr uint32_t LOD_OFF_OPAQUE = 0x08;
constexpr uint32_t LOD_OFF_TRANSPARENT = 0x0C;
constexpr uint32_t PRIM_SECTION_SIZE = 104;
constexpr uint32_t PRIM_SECTION_OFF_FLAGS = 0x20;

struct LOD {
  uint8_t* base = nullptr;     // the LODY (or SHAD) body its offsets are relative to
  uint32_t size = 0;
  uint8_t* record = nullptr;   // the 1912-byte record: base itself, or the bin's copy
  float switchDistance = 0.0f;
  LOD* next = nullptr;
  CXBPackedResource* resource = nullptr;  // its mesh resource once fixed up
  uint8_t bin = 0;                        // the bin that owns this record
};

constexpr uint32_t ANIM_BODY_MIN = 0x50;
constexpr uint32_t ANIM_OFF_NAME = 0x00;
constexpr uint32_t ANIM_OFF_SHARE_NAME = 0x04;
constexpr uint32_t ANIM_OFF_FLAGS = 0x08;
constexpr uint16_t ANIM_FLAG_BUNDLE = 0x2;
constexpr uint16_t ANIM_FLAG_SHARED = 0x40;

struct ANIMATION {
  uint8_t* body = nullptr;
  uint32_t size = 0;
  const char* name = "";
  const char* shareName = nullptr;
  uint16_t flags = 0;
  uint8_t userCount = 0;  // objects playing it
  uint8_t bin = 0;        // the bin that owns this record
  ANIMATION* next = nullptr;
  ANIMATION* prev = nullptr;
};

struct ANIM_SHARE {
  std::string name;
  uint32_t bin = 0;
  ANIMATION* head = nullptr;
};

// Offsets used for the bounding radius.
constexpr uint32_t MODEL_OFF_BONE_COUNT = 0x0C;
constexpr uint32_t MODEL_OFF_COLLISION = 0x28;
constexpr uint32_t COLLISION_OFF_BOXES = 0x24;

// The registry of loaded models, newest first.
extern MODEL* gModelHead;
void modelRegistryAdd(MODEL* model);
void modelRegistryRemove(MODEL* model);
// 0.5 without per-bone boxes, else the longest of the bones' farthest box corners from the
// origin. False when the collision data does not lie inside the model's body.
bool modelBoundingRadius(const MODEL* model, float& radius);
// Discards a model: its linked model first, the resources of its levels of detail, shadow and
// texture set, then (unless it is itself a linked model) its own animations and its registry
// place. Returns the next model of the registry.
MODEL* modelDiscard(MODEL* model);
// Unlinks an animation from the model's own list; returns the next one.
ANIMATION* modelDiscardAnimation(MODEL* model, ANIMATION* animation);
