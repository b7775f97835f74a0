#pragma once
// The camera's routing rings: up to four rings of probe directions around the focus, each probe a
// camera sweep outward to the wanted distance telling how far the camera could stand that way.
// A ring's probes fall into free and blocked sections, whose pattern is classified into a named
// situation proposing a direction. The follow camera builds a heading ring through its current
// elevation and an elevation ring through its current heading and reads free distances and
// sections from them.
#include <cstdint>

#include "collision/collide.h"
#include "core/xmath.h"

struct GAME_CAMERA;
struct LEVEL_OBJECT;

constexpr int32_t CAMROUTE_RINGS = 4;
constexpr int32_t CAMROUTE_MAX_PROBES = 33;
constexpr int32_t CAMROUTE_MAX_SECTIONS = 8;
constexpr int32_t CAMROUTE_NO_SITUATION = 8;

// Situation ids.
enum : int32_t {
  CAMROUTE_WELL_SMART = 0,
  CAMROUTE_ONE_WALL = 1,
  CAMROUTE_CORRIDOR = 2,
  CAMROUTE_HELL = 3,
  CAMROUTE_BIZARRE = 4,
  CAMROUTE_DOORWAY = 5,
  CAMROUTE_ROOF = 6,
  CAMROUTE_FLOOR = 7,
};

// Ring flag bits.
constexpr uint32_t CRR_REFERENCE_MASK = 0x1FFFF;
constexpr uint32_t CRR_FULLY_BLOCKED = 1u << 17;
constexpr uint32_t CRR_ELEVATION = 1u << 18;
constexpr uint32_t CRR_STABLE = 1u << 19;
constexpr uint32_t CRR_VALID = 1u << 20;
constexpr uint32_t CRR_HEADING_FIRST = 1u << 31;
// Probe flag: the nearer hit was a level object.
constexpr uint32_t CRP_OBJECT = 1u << 31;
// Section flags.
constexpr uint32_t CRS_IN_USE = 1u << 29;
constexpr uint32_t CRS_FREE = 1u << 30;
// State flags.
constexpr uint32_t CRST_HELD = 1u << 31;
constexpr uint32_t CRST_FIRST_SEARCH = 1u << 29;
constexpr uint32_t CRST_CHOSEN = 1u << 28;
// Request flag bits.
constexpr uint32_t CRQ_FORCED = 1u << 15;
constexpr uint32_t CRQ_EXTRA_PROBE = 1u << 16;
constexpr uint32_t CRQ_REFRESH_ALL = 1u << 17;
constexpr uint32_t CRQ_HOLD = 1u << 26;
constexpr uint32_t CRQ_MINIMUM_RING_1 = 1u << 27;
constexpr uint32_t CRQ_DOORWAY = 1u << 28;
constexpr uint32_t crqSectors(uint32_t count) { return (count & 0xFFu) << 18; }

struct CAMROUTE_PROBE {
  xmathVector normal{0, 0, 0};
  xmathVector offset{0, 0, 0};
  float roomFree = 0, objectFree = 0, free = 0, wanted = 0;
  float elevation = 0, heading = 0;
  int32_t objectRoom = -1, endRoom = -1;
  uint32_t flags = 0;
  COLLISION_BOX box;
  float boxVolume = 0;
  LEVEL_OBJECT* object = nullptr;
};
struct CAMROUTE_SECTION {
  uint8_t first = 0, last = 0;
  uint32_t flags = 0;
  float headingStart = 0, headingEnd = 0, headingCentre = 0, headingWidth = 0;
  float elevationStart = 0, elevationEnd = 0, elevationCentre = 0, elevationWidth = 0;
  bool inUse() const { return (flags & CRS_IN_USE) != 0; }
  bool free() const { return (flags & CRS_FREE) != 0; }
};
struct CAMROUTE_RING {
  uint32_t flags = 0;
  float speedScale = 1;
  float wantedDistance = 0;
  float threshold = 0;
  int32_t situation = CAMROUTE_NO_SITUATION;
  float stableTime = 0;
  int32_t previousSituation = CAMROUTE_NO_SITUATION;
  float elevationStart = 0, elevationEnd = 0;
  float headingStart = 0, headingEnd = 6.2831853f;
  int32_t count = 0;  // probes in use, the extra one included
  int32_t extra = -1;  // the index of the extra probe, -1 for none
  CAMROUTE_PROBE probes[CAMROUTE_MAX_PROBES];
  CAMROUTE_SECTION sections[CAMROUTE_MAX_SECTIONS];
  float groupWanted[4] = {}, groupFree[4] = {};
  float totalFree = 0, totalWanted = 0;
  float preferredAngle = 0;
  // The probes of the plain grid as last swept, kept between frames for the time slicing.
  CAMROUTE_PROBE grid[CAMROUTE_MAX_PROBES - 1];
  bool elevationRing() const { return (flags & CRR_ELEVATION) != 0; }
  bool valid() const { return (flags & CRR_VALID) != 0; }
  bool fullyBlocked() const { return (flags & CRR_FULLY_BLOCKED) != 0; }
};
struct CAMROUTE_STATE {
  uint32_t flags = 0;
  float requestTimer = 6.0f;
  CAMROUTE_RING rings[CAMROUTE_RINGS];
  float requestElevationCopy = 0, requestHeadingCopy = 0;
  float chosenElevation = 0, chosenHeading = 0, chosenFreeDistance = 0;
  float holdTimer = 0, heldElevation = 0;
};
struct CAMROUTE_REQUEST {
  float elevation = 0, elevation2 = 0;
  float heading = 0, heading2 = 0;
  float rangeStart = -0.6f, rangeEnd = 1.45f;
  float railMax = 0, railAccel = 0, railDecel = 0;
  float targetElevation = 0, targetHeading = 0;
  float wantedDistance = 0;
  float doorwayDistance = 0;
  float elevationSpeed = 0, headingSpeed = 0;
  float forcedHeading = 0, forcedElevation = 0;
  uint32_t flags = 0;
  int32_t elevationRequest = 0;
  LEVEL_OBJECT* characters[2] = {};
};

extern CAMROUTE_STATE gCamrouteState;

// The situation table's names, by id.
const char* camrouteSituationName(int32_t situation);

void camrouteReset(GAME_CAMERA* camera);
CAMROUTE_STATE* camrouteSetupFollow(const CAMROUTE_REQUEST* request, const xmathVector* cameraPosition,
                                    const xmathVector* focus, float idealDistance);
// Sweeps a ring's probes (all when refreshAll, else this frame's quarter) and classifies it.
void camrouteProbeRing(CAMROUTE_STATE* state, int32_t ring, const CAMROUTE_REQUEST* request, uint32_t groupMask,
                       int32_t propose);
// Sections the ring again with the threshold and classifies it.
void camrouteClassify(CAMROUTE_RING* ring, float threshold, const CAMROUTE_REQUEST* request);

// The fight camera's search: the four heading rings probed at the request's wanted distance,
// a ring chosen (with its 6 s hold of the search and of the chosen elevation) and its direction.
// The request's forced heading is written in the forced mode.
CAMROUTE_STATE* camrouteSearchFight(CAMROUTE_REQUEST* request, const xmathVector* cameraPosition,
                                    const xmathVector* focus, int32_t fighters);
// The fight camera's move along the rings; answers the free distance where it ends.
float camrouteRailStep(float* headingSpeed, float* elevationSpeed, float* heading, float* elevation, float targetHeading,
                       float targetElevation, float maximumSpeed, float acceleration, float deceleration, float dt60);

// ---- queries ----
float camrouteRingFreeDistance(const CAMROUTE_RING* ring, float angle, float volumeLimit, int32_t* hitObject);
float camrouteFreeDistance(const CAMROUTE_STATE* state, float heading, float elevation, float volumeLimit,
                           int32_t* hitObject);
const CAMROUTE_SECTION* camrouteFindSection(const CAMROUTE_RING* ring, float angle);
// kind: 1 free, 0 blocked, -1 any.
const CAMROUTE_SECTION* camrouteNearestSection(const CAMROUTE_RING* ring, const CAMROUTE_SECTION* excluded,
                                               int32_t kind, float angle);
float camrouteBlockedAverage(const CAMROUTE_RING* ring, float from, float to, int32_t direction);
bool camrouteHitNormalAt(const CAMROUTE_RING* ring, float angle, xmathVector* out, int32_t normalsOnly, int32_t blend);
void camrouteWidenSections(CAMROUTE_RING* ring, float margin);
// The angle of probe i of the ring (its heading, or its elevation on an elevation ring).
float camrouteProbeAngle(const CAMROUTE_RING* ring, int32_t i);
// A heading ring asked for a heading at an elevation, or an elevation ring for an elevation at a
// heading: both are a caller's fault (failed checks).
float camrouteHeadingAt(const CAMROUTE_RING* ring, float elevation);
float camrouteElevationAt(const CAMROUTE_RING* ring, float heading);
// The debug dump: each valid ring's situation by name.
void camrouteDebugDump();

// ---- the follow camera's reads ----
float camrouteFollowFreeDistance(const CAMROUTE_STATE* state, float headingA, float elevationA, float headingB,
                                 float elevationB);
float camrouteRouteFreeDistance(const CAMROUTE_STATE* state, float elevation, float heading);
