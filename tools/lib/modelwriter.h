#pragma once
// Writers of model, level-of-detail, shadow and animation bodies with their bones, sections,
// tracks, keys and events, and of the animation and shadow files that hold them. Every pointer
// slot holds an offset within its body and is listed for fix-up.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chunkwriter.h"

namespace toollib {

struct BoneSpec {
  int16_t parent = -1;
  uint32_t id = 0;
  int32_t mirror = -1;  // -1: the bone mirrors itself
  std::array<float, 3> boxMin{-0.5f, -0.5f, -0.5f};
  std::array<float, 3> boxMax{0.5f, 0.5f, 0.5f};
  // Rotation frames F1 and F2 (x, y, z, w); identity unless given.
  std::array<float, 4> f1{0, 0, 0, 1};
  std::array<float, 4> f2{0, 0, 0, 1};
  // The rest pose: rotation (x, y, z, w) and translation from the parent; the initial event word.
  std::array<float, 4> restRotation{0, 0, 0, 1};
  std::array<float, 3> restTranslation{0, 0, 0};
  uint32_t eventWord = 0;
  // Body arcs: the type bits, and the arc's direction (bone space) and radius.
  uint32_t arcTypes = 0;
  std::array<float, 3> arcDirection{0, 0, 0};
  float arcRadius = 0;
};
struct MountSpec {
  std::string name;
  int16_t bone = 0;
  std::array<float, 3> offset{0, 0, 0};
  std::array<float, 4> rotation{0, 0, 0, 1};
  uint32_t kind = 0;  // the word at 0x24 (vehicles' wheels and guns)
};
// A light record of a model (72 bytes in the body).
struct LightRecordSpec {
  float position[3] = {0, 0, 0};
  int32_t decayRate = 0;
  float colour[3] = {1, 1, 1};
  float intensity = 1;
  float direction[3] = {0, 1, 0};
  float coneHalfAngle = 0;
  float dropoff = 0;
  int32_t type = 0;
  uint32_t flags = 0;
  float period = 1;
  float phase = 0;
};

// A glass definition of a model (288 bytes in the body): a pane or a wire fence on a bone (or
// bone -1: in object space). glassPane fills one for a rectangle in the plane of its matrix.
struct GlassDefSpec {
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float corners[4][2] = {};  // top-left, top-right, bottom-right, bottom-left
  float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  float colourA[3] = {128, 128, 128};
  float colourB[3] = {128, 128, 128};
  float plane[4] = {0, 0, 1, 0};     // unit normal and distance, in the bone's space
  float edges[4][4] = {};            // bottom, left, right, top: inward normals and distances
  int16_t texture = 0;
  int8_t bone = 0;
  uint8_t fence = 0;
};
// An upright w x h pane centred at (x, y, z) of its bone, facing +z (or turned about y by yaw).
GlassDefSpec glassPane(float w, float h, float x, float y, float z, int8_t bone = 0, uint8_t fence = 0,
                       float yaw = 0);

struct ModelSpec {
  std::string name;
  uint32_t flags = 0;
  std::string shareName;
  std::string textureSet;  // the texture-set resource; empty for none
  uint8_t texturesNeeded = 0;
  std::vector<BoneSpec> bones;
  bool boxes = false;  // writes a collision record with per-bone boxes
  std::vector<MountSpec> mounts;
  float skeletonSize = 1.0f;
  // Writes the rest local matrices (from the rest poses) and the skin matrices (the inverse of
  // each bone's rest world matrix, so a skinned vertex at rest stays where the mesh has it).
  bool restMatrices = false;
  // The bounding sphere (model space), the light records and the reach of lights made from them.
  float sphereCentre[3] = {0, 0, 0};
  float sphereRadius = 0;
  std::vector<LightRecordSpec> lights;
  float pointRange = 7.5f;
  float spotRange = 1000000.0f;
  std::vector<GlassDefSpec> glass;
  // Writes the per-bone arc types and records from the bones.
  bool arcs = false;
};
ChunkBody modelBodyFrom(const ModelSpec& spec);
// A model of 'bones' bones (ids 1, 2, 4, ...), each 'length' above its parent, with rest matrices.
ModelSpec boneChain(const char* name, uint32_t bones, float length = 1.0f, uint32_t flags = 0);

// A material of a texture set: its texture stages (a texture by its number in the set's packed
// resource, with its U and V addressing), its final-blend kind and its flags.
struct MaterialSpec {
  struct Stage {
    uint32_t texture = 0;
    uint32_t addressU = 1;  // wrap
    uint32_t addressV = 1;
  };
  std::string name;
  std::vector<Stage> stages;
  uint32_t blend = 0;
  uint32_t flags = 0;
};
// A texture set ("MATL" body) whose materials carry their stages; the stage array of each
// material is a pointer slot into the body.
ChunkBody textureSetBodyFrom(const std::string& name, const std::string& file, uint32_t textureCount,
                             const std::vector<MaterialSpec>& materials);

struct PrimSpec {
  uint16_t flags = 0;
  uint32_t material = 0;
  uint32_t vertexBuffer = 0;
  uint32_t indexBuffer = 0;
  int32_t shaderId = 0;
  uint32_t shaderDescriptor[2] = {0, 0};
  // The rest of the draw part.
  uint32_t startVertex = 0;
  uint32_t vertexCount = 0;
  uint32_t startIndex = 0;
  uint32_t bonePalette = 0;
  uint32_t primType = 0;  // 1-6 drawn from the stream, 7-12 indexed
  uint32_t primCount = 0;
  uint32_t drawFlags = 0;  // bit 0 two-sided, bit 3 z-bias
};
struct LodSpec {
  float distance = 0.0f;
  std::string mesh;                    // the mesh resource; empty for none
  std::vector<std::string> materials;  // the LOD's material names; empty to index the model's
  std::vector<PrimSpec> opaque;
  std::vector<PrimSpec> transparent;
  uint32_t materialCountOverride = 0;  // when not 0, the count written in place of the names'
  // Bone palettes (at most 12 of at most 38 bone indices each): the model's bones a section of
  // that palette index sees as its palette rows 0, 1, ...
  std::vector<std::vector<uint32_t>> palettes;
};
// A level of detail; a shadow is the same record.
ChunkBody lodBodyFrom(const LodSpec& spec);

struct KeySpec {
  uint16_t frame = 0;
  uint8_t curveMode = 0;
  uint8_t linearity = 0;
  uint32_t rotation = 0;  // packed
  std::array<int16_t, 3> scale{1024, 1024, 1024};
  std::array<float, 3> translation{0, 0, 0};
};
struct TrackSpec {
  uint16_t bone = 0;
  uint16_t channels = 0;  // 0x1 rotation, 0x2 scale, 0x4 translation
  uint16_t stride = 0;    // 0: the size the channels need
  std::vector<KeySpec> keys;
};
struct EventSpec {
  uint16_t bone = 0;
  uint16_t frame = 0;
  uint32_t word = 0;  // the last key of each channel gets its end bit
};
struct AnimSpec {
  std::string name;
  std::string shareName;
  uint16_t flags = 0;
  uint16_t id = 0;
  float duration = 1.0f;
  float frameTime = 1.0f / 30.0f;
  std::vector<TrackSpec> tracks;
  std::vector<std::vector<EventSpec>> channels;
  std::vector<std::array<float, 5>> groundKeys;  // end time, velocity x, y, z, turn rate
  bool ranges = false;                           // writes range records (NaN) for the tracks
  float skeletonSize = 1.0f;
  std::array<float, 4> totalMotion{0, 0, 0, 0};  // ground motion x, y, z and turn over the whole
  std::vector<std::array<float, 4>> rootPath;    // root path points: x, y, z, time (at most 255)
};
ChunkBody animBodyFrom(const AnimSpec& spec);

// The packed rotation of indices a (11 bits), b (11 bits) and c (10 bits).
constexpr uint32_t packRotation(uint32_t a, uint32_t b, uint32_t c) {
  return ((a & 0x7FF) << 21) | ((b & 0x7FF) << 10) | (c & 0x3FF);
}

// Relocatable files: every chunk with its fix-ups and body, then "TERM".
std::vector<uint8_t> animationFile(const std::vector<AnimSpec>& anims, uint16_t version = 62);
std::vector<uint8_t> shadowFile(const std::vector<LodSpec>& shadows, uint16_t version = 62);

}  // namespace toollib
