#pragma once
// Writer of particle definitions: a definition tree (curves, actions, system curves, death,
// child and sibling definitions, flares) becomes one PSYS chunk body with its fix-up list, laid
// out as the bundle loader hands it to the particle manager. The layout it reports says where
// each record went, so fixtures can damage one field of one record.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chunkwriter.h"

namespace toollib {

struct PsysCurveDesc {
  uint32_t mode = 1;  // 0 graph, 1 zero, 2 constant (the maximum), 3 random
  std::vector<std::pair<float, float>> points;  // (t, v), at most 16 are stored
  uint32_t count = ~0u;                         // the stored point count; ~0: points.size()
  float period = 0, minimum = 0, maximum = 0;
};
// A graph curve through the points, scaled from minimum to maximum.
PsysCurveDesc psysGraph(std::vector<std::pair<float, float>> points, float minimum, float maximum, float period = 0);
PsysCurveDesc psysConstant(float value);

struct PsysChannelDesc {
  float phase = 0;
  uint32_t octaves = 0;
  float frequency = 0, scale = 0;
};

struct PsysActionDesc {
  uint32_t type = 0;
  std::array<uint8_t, 64> params{};  // the record's bytes from 0x04
  // Writes the f32 at a record offset (0x04 is the first parameter).
  PsysActionDesc& f32(uint32_t offset, float value);
  PsysActionDesc& channel(uint32_t offset, const PsysChannelDesc& c);
};

struct PsysSystemCurveDesc {
  PsysCurveDesc curve;
  uint32_t target = 1;
};

struct PsysFlareDesc {
  PsysCurveDesc size, stretch, alpha, animRate, spin;
  std::vector<uint32_t> palette;  // 0xRRGGBB entries from 0
  uint32_t colourMode = 0, blend = 0;
  std::string sprite;  // at most 31 characters are stored
  uint16_t rows = 1, cols = 1;
  uint32_t flags = 0, life = 30, lifeSpread = 0;
};

struct PsysDefDesc {
  std::string name;  // at most 31 characters are stored
  uint32_t flags = 0;
  float emissionTime = 0;
  uint16_t minBursts = 0, maxBursts = 0;
  uint32_t shape = 0;
  float sizeX = 0, sizeZ = 0;
  uint32_t radiusMode = 0;
  float radiusSpread = 0;
  uint32_t velocityMode = 0;
  float speed = 0, speedSpread = 0, pitch = 0, yaw = 0, angleSpread = 0;
  int32_t life = 30, lifeSpread = 0;
  uint16_t minInterval = 0, maxInterval = 0, minBurst = 1, maxBurst = 1;
  float gravity = 0;
  float cullDistance = 0, fadeRange = 0;
  int32_t maxParticles = 64;
  uint32_t renderKind = 0, colourMode = 0, blend = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB entries from 0
  std::string sprite;             // at most 63 characters are stored
  float widthFactor = 0, timeScale = 1, velocityInheritance = 0, probability = 1;
  PsysCurveDesc size, alpha, spin, animRate, radius;
  std::vector<PsysActionDesc> actions;
  std::vector<PsysSystemCurveDesc> systemCurves;
  // Further definitions of the tree; one description reached twice is written once.
  std::shared_ptr<PsysDefDesc> death, child, sibling;
  std::array<PsysChannelDesc, 5> wobble{};  // about x, z, y, the vertical; speed
  uint16_t rows = 1;
  int16_t cols = 1;
  std::vector<PsysFlareDesc> flares;
  int32_t actionInterval = 0;
  float prewarmStep = 0;
};

// Where the records of one definition went (offsets in the body; 0 for none).
struct PsysDefPlace {
  uint32_t at = 0, actions = 0, systemCurves = 0, uvs = 0;
  std::vector<uint32_t> flares, flareUvs;
};
struct PsysChunk {
  ChunkBody body;
  std::vector<PsysDefPlace> defs;  // in writing order: the root, then its death, child and sibling trees
};
PsysChunk writePsys(const PsysDefDesc& root);

// Offsets of the stored definition's fields that fixtures damage.
namespace psysoff {
constexpr uint32_t name = 0x000, flags = 0x020, emissionTime = 0x024, shape = 0x02c, speed = 0x044, life = 0x058,
                   maxParticles = 0x094, renderKind = 0x0ac, colourMode = 0x0b0, sprite = 0x4b8, size = 0x508,
                   actionCount = 0x7ec, actions = 0x7f0, curveCount = 0x7f4, curves = 0x7f8, death = 0x7fc,
                   child = 0x800, sibling = 0x804, wobble = 0x808, rows = 0x858, cols = 0x85a, uvs = 0x85c,
                   hasFlares = 0x860, flares = 0x864, actionInterval = 0x870, prewarm = 0x874;
constexpr uint32_t flareSprite = 0x6fc, flareNext = 0x738, flareColourMode = 0x6f4;
}  // namespace psysoff

}  // namespace toollib
