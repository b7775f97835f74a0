#pragma once
// Particle-system definitions: the PSYS chunks of ".all" bundles, decoded and checked into native
// trees (the root definition, its death, child and sibling definitions, their actions, system
// curves and flares), registered by name in the manager's definition list (newest first), with
// their sprites resolved and UV tables built. The chunk body is only read: the sprite index,
// frame count, set number, list links, block cache and UV tables live in the native records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/sceneneeds.h"  // NOISE_CHANNEL

// Sizes of the stored records.
constexpr uint32_t PSYSDEF_SIZE = 2184;
constexpr uint32_t PARTICLE_CURVE_SIZE = 148;
constexpr uint32_t PARTICLE_SYSTEM_CURVE_SIZE = 152;
constexpr uint32_t PARTICLE_ACTION_SIZE = 68;
constexpr uint32_t PARTICLE_FLARE_SIZE = 1852;
constexpr uint32_t PARTICLE_CURVE_POINTS = 16;
// Limits of a definition the decoder accepts.
constexpr uint32_t PSYSDEF_MAX_DEPTH = 8;        // definitions along any death/child/sibling path
constexpr uint32_t PSYSDEF_MAX_FLARES = 8;       // records of one flare list
constexpr uint32_t PSYSDEF_MAX_FRAMES = 256;     // rows times columns of an animation grid
constexpr int32_t PSYSDEF_MAX_PARTICLES = 4096;  // live particles of one system
constexpr uint32_t PSYSDEF_MAX_OCTAVES = 16;     // of a stored noise channel
constexpr uint16_t PSYS_SPRITE_NONE = 0xFFFF;

// Definition flags (the word at 0x020).
constexpr uint32_t PSYS_FLAG_CONTINUOUS = 0x00000001;
constexpr uint32_t PSYS_FLAG_PREWARM = 0x00040000;
constexpr uint32_t PSYS_FLAG_WOBBLE = 0x00080000;
constexpr uint32_t PSYS_FLAG_BURSTS = 0x00800000;
constexpr uint32_t PSYS_RENDER_STRIP = 6;  // the render kind whose UV entries hold six pairs

// The value of one quantity over time: mode 0 graph, 1 zero, 2 constant (the maximum), 3 random
// between minimum and maximum.
struct ParticleCurve {
  uint32_t mode = 1;
  uint32_t count = 0;
  struct Point {
    float t, v;
  } points[PARTICLE_CURVE_POINTS] = {};
  float period = 0;  // ticks; 0: the graph is read by life fraction
  float minimum = 0, maximum = 0;
};

// A curve driving one scale of the system over its emission: 1 speed, 2 emitter size, 5 life.
struct ParticleSystemCurve {
  ParticleCurve curve;
  uint32_t target = 1;
};

// One action: its type and its 64 bytes of parameters as stored (little-endian words).
struct ParticleAction {
  uint32_t type = 0;
  uint8_t params[64] = {};
  // The f32 parameter at a record offset (0x04 is the first).
  float param(uint32_t offset) const;
  // The noise channel at a record offset (type 13: 0x0c, 0x1c, 0x2c).
  NOISE_CHANNEL channel(uint32_t offset) const;
};

// An animated sprite shown beside the system's particles.
struct ParticleFlareDef {
  ParticleCurve size, stretch, alpha, animRate, spin;
  uint8_t palette[256][4] = {};
  uint32_t colourMode = 0, blend = 0;
  std::string spriteName;
  uint16_t rows = 1, cols = 1;
  uint32_t flags = 0, life = 0, lifeSpread = 0;
  ParticleFlareDef* next = nullptr;
  // Run time: the sprite (PSYS_SPRITE_NONE when not found) and the UV table, 4 pairs a frame in
  // strip order (uL, vT), (uR, vT), (uL, vB), (uR, vB).
  uint16_t spriteIndex = PSYS_SPRITE_NONE;
  std::vector<float> uvs;
};

struct PSYSDEF {
  std::string name;
  uint32_t flags = 0;
  float emissionTime = 0;
  uint16_t minBursts = 0, maxBursts = 0;
  uint32_t shape = 0;
  float sizeX = 0, sizeZ = 0;
  uint32_t radiusMode = 0;
  float radiusSpread = 0;
  uint32_t velocityMode = 0;
  float speed = 0, speedSpread = 0, pitch = 0, yaw = 0, angleSpread = 0;
  int32_t life = 0, lifeSpread = 0;
  uint16_t minInterval = 0, maxInterval = 0, minBurst = 0, maxBurst = 0;
  float gravity = 0;
  float cullDistance = 0, fadeRange = 0;
  int32_t maxParticles = 0;
  uint32_t renderKind = 0, colourMode = 0, blend = 0;
  uint8_t palette[256][4] = {};
  std::string spriteName;  // kept whole
  float widthFactor = 0, timeScale = 0, velocityInheritance = 0, probability = 0;
  ParticleCurve size, alpha, spin, animRate, radius;
  std::vector<ParticleAction> actions;
  std::vector<ParticleSystemCurve> systemCurves;
  PSYSDEF* death = nullptr;
  PSYSDEF* child = nullptr;
  PSYSDEF* sibling = nullptr;
  NOISE_CHANNEL wobbleX, wobbleZ, wobbleY, wobbleVertical, speedWobble;
  uint16_t rows = 1;
  int16_t cols = 1;
  int32_t hasFlares = 0;
  ParticleFlareDef* flares = nullptr;
  int32_t actionInterval = 0;
  float prewarmStep = 0;
  // Run time: the sprite, the frame count, the set of the load that registered it, the list
  // links, the manager's block cache and its cleared word, and the UV table (4 pairs a frame, 6
  // for the strip kind).
  uint16_t spriteIndex = PSYS_SPRITE_NONE;
  uint16_t frameCount = 0;
  uint16_t setNumber = 0;
  PSYSDEF* next = nullptr;
  PSYSDEF* prev = nullptr;
  void* blockCache = nullptr;
  uint32_t runtimeWord = 0;
  std::vector<float> uvs;
};

// The native records decoded from one chunk; defs[0] is the root.
struct PsysDefTree {
  std::vector<std::unique_ptr<PSYSDEF>> defs;
  std::vector<std::unique_ptr<ParticleFlareDef>> flares;
  PSYSDEF* root() const { return defs.empty() ? nullptr : defs[0].get(); }
};

// Decodes and checks a PSYS chunk body. fixups is the chunk's fix-up list (fixupCount
// little-endian u32 slot offsets, 0xFFFFFFFF entries skipped): a pointer field holds an offset
// into the body and counts only when the list names it; a non-zero field the list does not name
// is refused. Null with the reason in why (and the root's name, or "?", in name) when refused.
std::unique_ptr<PsysDefTree> psysdefDecode(const uint8_t* body, uint32_t size, const uint8_t* fixups,
                                           uint32_t fixupCount, std::string* why, std::string* name = nullptr);

// The bundle loader's registrar for PSYS chunks: decodes the body, links its root at the head of
// the definition list and fixes it up. A refused chunk is logged with its name and reason and
// registers nothing. Answers the root, or null.
PSYSDEF* particlemgr_register_def(const uint8_t* body, uint32_t size, const uint8_t* fixups, uint32_t fixupCount);
// Resolves the sprites of a definition, its sibling chain, flares, death and child definitions,
// and builds their UV tables.
void particlemgr_fixup_def(PSYSDEF* def);
// The head of the definition list (the newest registration), and a lookup by name without
// regard to case, newest first.
PSYSDEF* particlemgr_first_def();
PSYSDEF* particlemgr_find_def(const char* name);
// True when the definition's sprite was found; otherwise the failed check "Psys %s references
// unknown sprite ????%s" (the sprite name from its fifth character) and false. Creating a system
// from a definition asks this first.
bool psysdefCheckSprite(const PSYSDEF* def);
// The sprite index of a name among the sprite set's records, or 65535.
uint16_t find_vram_sprite(const char* name);
// Unlinks and frees every registered definition whatever its set (a fresh start for tests and
// the program's end).
void particlemgr_forget_defs();

// The value of a curve at a time in ticks and a fraction t (graph curves with a period read the
// time, the others t).
float curve_sample(const ParticleCurve* curve, float time, float t);

// The set number the registrations of the load in progress record.
extern int32_t gPsysLoadingSet;
