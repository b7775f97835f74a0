#pragma once
// Snow furrows: on the snow missions every character wading through deep snow ploughs a furrow
// behind it, a chain of small mesh segments (two rings of eight vertices from side to side)
// closed by rounded caps, lit by a fixed light set and drawn straight into the render list.
// Walking over an old furrow fills it in again. The control-state update asks for the depth
// under each character every frame, which also drives the furrows; the game frame ages and
// recycles them; the render pass draws them. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;
struct LEVEL_OBJECT;

constexpr int32_t SNOW_TRAIL_COUNT = 60;
constexpr int32_t SNOW_SEGMENT_COUNT = 300;
constexpr int32_t SNOW_RECYCLE_ABOVE = 150;
// A cap: the left half of the section (points 0..3) swept about the vertical through 0, 60, 120
// and 180 degrees; drawn as strips of 4 (its floor: the inner bottom points), 8, 8 and 8.
constexpr int32_t SNOW_CAP_SLICES = 4;

// The snow surface under a point: its room, record and plane (n . p + distance = 0), copied so
// that nothing points into a mesh that may be unloaded.
struct SNOW_SURFACE {
  int16_t room = -1;
  int32_t record = -1;
  xmathVector normal{0, 1, 0};
  float distance = 0;
};

struct SNOW_CAP {
  float positions[SNOW_CAP_SLICES][4][3];
  float uvs[SNOW_CAP_SLICES][4][2];
  uint32_t colours[SNOW_CAP_SLICES][4];
};

struct SNOW_SEGMENT {
  float rings[2][8][3];      // the near ring (shared with the older neighbour's far ring), the far ring
  uint32_t colours[2][8];    // lit, RGBA words
  float floor[4][3];         // the floor quad: the outer points of both rings, strip order
  xmathVector direction;     // horizontal, back toward the previous position
  float directionDot;
  float age;
  SNOW_SURFACE surface;
  float depth;
  xmathVector position;
  SNOW_SEGMENT* newer;
  SNOW_SEGMENT* older;
  int16_t room;
  uint8_t inUse, shown, refill, variant;
};

struct SNOW_TRAIL {
  LEVEL_OBJECT* owner;  // none once released
  uint32_t lastFrame;
  xmathVector lastPosition;
  SNOW_SURFACE surface;
  xmathVector direction;
  float directionDot;
  xmathVector boxMin, boxMax;
  float depth;
  SNOW_SEGMENT* newest;
  SNOW_SEGMENT* oldest;
  uint8_t capFlips[2];
  SNOW_CAP caps[2][2];  // start cap, end cap; two buffers each
};

struct SNOW_SYSTEM {
  SNOW_TRAIL* trails = nullptr;      // SNOW_TRAIL_COUNT, allocated at the first set-up
  SNOW_SEGMENT* segments = nullptr;  // SNOW_SEGMENT_COUNT
  int32_t used = 0;                  // segments in use
  bool setUp = false;
  uint32_t trough = 0;  // the shared "m1snowtrough" system
};
extern SNOW_SYSTEM gSnow;

void effectsInitSnow();
void effectsFreeSnowSystem();
// The snow depth (0..1) at the character's ahead point; the point on the surface and the surface.
float effectsDoSnowCollision(LEVEL_OBJECT* character, xmathVector* point, SNOW_SURFACE* surface);
float effectsUpdateSnowTrough(LEVEL_OBJECT* character);
void effectsUpdateSnow();
void effectsDrawSnow(CAMERA* camera);

// The steps.
void effectsSnowAddSegment(SNOW_TRAIL* trail, LEVEL_OBJECT* character, const xmathVector* p, const xmathVector* q,
                           float depth, const SNOW_SURFACE* surface);
void effectsSnowFreeSegment(SNOW_SEGMENT* segment, bool rebuildCaps);
SNOW_SEGMENT* effectsSnowAllocSegment();
SNOW_TRAIL* effectsSnowFreeTrail();
SNOW_TRAIL* effectsSnowTrailOfSegment(const SNOW_SEGMENT* segment);
void effectsSnowMarkRefill(const xmathVector* point, const SNOW_TRAIL* own);
void effectsSnowTroughBurst(LEVEL_OBJECT* character, const xmathVector* point);
void effectsSnowBuildRing(float out[8][3], uint32_t colours[8], const xmathVector* position,
                          const xmathVector* direction, const SNOW_SURFACE* surface, float depth);
void effectsSnowBuildCap(SNOW_TRAIL* trail, int32_t end, const xmathVector* position, const xmathVector* direction,
                         const SNOW_SURFACE* surface, float depth);
void effectsSnowLinkCap(SNOW_TRAIL* trail, int32_t end);
bool effectsSnowSegmentVisible(const SNOW_SEGMENT* segment);
// The width factor of a section built at the position on the surface: 0.7 + fmod(K, 0.6).
float effectsSnowWidth(const xmathVector* position, const xmathVector* normal);
// A lit colour (RGBA word) of the mission's light set for a world normal.
uint32_t effectsSnowLight(const xmathVector* normal);
bool effectsSnowTrailInUse(const SNOW_TRAIL* trail);
