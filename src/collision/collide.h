#pragma once
// The collision system: collision definitions of models, the witness pool and its pair tests,
// the pushes between objects, room changes through portals and the per-frame collision pass;
// under them the geometric queries: segments against face sets, boxes and bone boxes, the
// handrail checks, the climb-target search and the small box and sphere tests.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct MODEL;
struct ROOM;
struct FACE;
struct FACE_SET;
struct NAVI_MESH;
struct VOLUME_SET;

// ---- collision definitions ----

// A character bone's capsule: a segment from the bone's origin to end (in the bone's frame),
// widened by radius; a radius not above 0 takes part in nothing. 32 bytes in the definition
// body, of which these 16 are read.
struct COLLISION_CAPSULE {
  xmathVector end{0, 0, 0};
  float radius = 0;
};
// The collision definition of a model, kept beside it. Type 0 and 1 room geometry, 2 animated,
// 3 faces, 4 volumes; any other type is a plain box (refused when an object is created).
struct COLLISION_DEF {
  int16_t type = 2;
  xmathVector min{0, 0, 0}, max{0, 0, 0};
  xmathVector sphereCentre{0, 0, 0};  // the bounding sphere's centre in model space
  float sphereRadius = 0;
  const FACE_SET* faces = nullptr;  // a face-mesh object's faces (type 3)
  std::vector<xmathVector> boneBoxes;  // min, max per bone (type 2)
  std::vector<uint8_t> boneEnable;
  std::shared_ptr<const VOLUME_SET> volumes;  // a volume model's volumes (collision/volume.h)
  std::vector<COLLISION_CAPSULE> capsules;     // a character model's, one per bone; empty for others
};
// Keeps a definition for a model (replacing an earlier one), finds it, forgets it.
void collisionDefAttach(const MODEL* model, const COLLISION_DEF& def);
const COLLISION_DEF* collisionDefFind(const MODEL* model);
void collisionDefDetach(const MODEL* model);
// A collision-definition chunk of a bundle (the layout of collision/volume.h) for the model before
// it: checked against the model's bones and kept, replacing an earlier one; a definition that
// fails its checks is refused with a logged message and the model keeps none from it.
void collisionDefRegister(const MODEL* model, const uint8_t* body, uint32_t size);
// Whether a model may stand as a level object: false (logged) for a plain-box type.
bool collisionDefAcceptable(const MODEL* model);
// Whether the model's definition is one the pair tests know (types 2 to 4).
bool collisionDefUsable(const MODEL* model);

// ---- the last hit of every segment query: members of the world-space query context
// (collision/worldquery.h) under the names the queries' users read ----
extern xmathVector& gCollisionHitPoint;
extern xmathVector& gCollisionHitNormal;
extern int32_t& gCollisionHitRoom;
extern const FACE*& gCollisionHitFace;
// The axis (0 x, 1 y, 2 z) of the box face the last box test hit.
extern int32_t& gCollisionBoxAxis;

// ---- segments ----
int32_t collisionSegmentVsFaces(const xmathMatrix* matrix, int32_t transform, const FACE_SET* set, int32_t roomId,
                                const xmathVector* start, const xmathVector* end, int32_t doubleSided, int32_t nearest);
int32_t collisionSegmentVsBox(const xmathVector* start, const xmathVector* end, const xmathVector* min,
                              const xmathVector* max, const xmathMatrix* matrix, xmathVector* point, xmathVector* normal);
int32_t collisionSegmentVsObject(const xmathVector* start, const xmathVector* end, LEVEL_OBJECT* object,
                                 xmathVector* point, xmathVector* normal, float radius);

// ---- the swept ellipsoid ----
// What the last sweep found; the next sweep overwrites it.
struct COLLISION_SWEEP {
  uint8_t collided = 0;
  xmathVector finalPosition{0, 0, 0};  // the start plus the movement, or just short of the contact
  int32_t gSweepRoom = -1;             // the room of the final position
  xmathVector contactPoint{0, 0, 0};
  xmathVector slideVelocity{0, 0, 0};  // the rest of the movement along the sliding plane
  const xmathVector* contactNormal = nullptr;  // the face's own normal, in the mesh's frame
  float contactDistance = 0;                   // along the movement, in ellipsoid space
};
extern COLLISION_SWEEP gCollisionSweep;
// Sweeps an ellipsoid of the radii from the position along the movement through the rooms the
// movement passes, against their collision faces met from the side their normals face.
const COLLISION_SWEEP* collisionSweepEllipsoid(int32_t roomId, const xmathVector* position,
                                               const xmathVector* movement, const xmathVector* radii);

// ---- handrails and climbing ----
void collisionHandrailChecks(LEVEL_OBJECT* object, ROOM* room, const FACE_SET* handrails, int32_t count);
constexpr int32_t COLLISION_MAX_HANDRAIL_CHECKS = 20;
LEVEL_OBJECT* collisionFindClimbTarget(LEVEL_OBJECT* object);
extern LEVEL_OBJECT* gHeroClimbTarget;
int32_t collisionGetRecheckDelay(float squaredDistance);

// ---- small tests ----
struct COLLISION_BOX {
  xmathVector min{0, 0, 0}, max{0, 0, 0};
};
struct COLLISION_SPHERE_RESULT {
  int32_t inside = 0;
  float distanceSquared = 0;
  float beyondSquared = 0;  // squared distance minus squared radius
};
const COLLISION_SPHERE_RESULT* collisionPointInSphere(const LEVEL_OBJECT* object, const xmathVector* point, float extra);
bool collisionPointInBox(const COLLISION_BOX* box, const xmathVector* point);
bool collisionBoxOverlapsSphere(const COLLISION_BOX* box, const xmathVector* centre, float radius);
uint32_t collisionBoxOutcode(const COLLISION_BOX* a, const COLLISION_BOX* b);
bool collisionBoxOverlapsRoom(const COLLISION_BOX* box, const ROOM* room);
bool collisionBoxNearRoom(const COLLISION_BOX* box, const ROOM* room, float radius);
bool collisionBoxesOverlap(const COLLISION_BOX* a, const COLLISION_BOX* b);
void collisionSegmentBox(const xmathVector* a, const xmathVector* b, COLLISION_BOX* out, float margin);
// The centre of an object's bounding sphere in the world (this frame's placement) and its radius.
xmathVector collisionSphereCentre(const LEVEL_OBJECT* object);
float collisionSphereRadius(const LEVEL_OBJECT* object);

// ---- the witness pool ----
constexpr int32_t COLLISION_WITNESS_POOL = 450;
struct witness {
  LEVEL_OBJECT* lobj1 = nullptr;
  LEVEL_OBJECT* lobj2 = nullptr;
  float clearance = 0;
  int16_t next1 = -1;
  int16_t next2 = -1;
  int16_t next = -1;
  uint8_t marker = 0;
  uint8_t kind = 0;
};
struct COLL_SYSTEM {
  witness pool[COLLISION_WITNESS_POOL];
  int16_t freeWitness = -1;
  int16_t activeWitness = -1;
  int16_t witnessCount = 0;
  float maxClearance = 6.0f;
  xmathVector push{0, 0, 0};
  float objectCheckTime = -10.0f;
  float nearestObjectGap = 0;
  xmathVector clawSegments[4][2]{};
  // The hero's claws: the hit channels open this frame (scene-object event bits 16-19), the world
  // times of the last object strike and of the last spark-surface look-up, that surface, and the
  // surface of the last spark struck on the room.
  uint32_t clawChannels = 0;
  float clawStrikeTime = -10.0f;
  float clawSurfaceTime = -10.0f;
  uint32_t clawSurface = 0;
  uint32_t clawSparkSurface = 0;
  int32_t inWitnessLoop = 0;
  LEVEL_OBJECT* lastFloorObject = nullptr;
  float timeOffFloorObject = 0;
  int32_t floorPassHit = 0;
  int32_t heroFixedRadiusFrames = 0;
  int32_t heroWasHidden = 0;
  int32_t disabled = 0;
  float extraCharacterRadius = 0;
  // The hero's handrail slide: its direction (y 0), the world time of the last search and the
  // slide time left.
  xmathVector handrailSlideDirection{0, 0, 0};
  float handrailSearchTime = 0;
  float handrailSlideTime = 0;
};
extern COLL_SYSTEM collSystem;

// collisionInitWitnesses is declared in collision/collision.h.
witness* collisionCreateWitness(LEVEL_OBJECT* lobj1, LEVEL_OBJECT* lobj2, float clearance);
void collisionFreeWitness(int32_t index);
void collisionRefreshObject(LEVEL_OBJECT* object, float stagger);
int32_t collisionFindWitnessesInRoom(LEVEL_OBJECT* object, int32_t roomId, int32_t mode);
struct PORTAL;
PORTAL* collisionFindPortalBetweenRooms(const ROOM* a, const ROOM* b);
float collisionEstimatePair(int32_t kind, LEVEL_OBJECT* lobj1, LEVEL_OBJECT* lobj2);
float collisionTestPair(int32_t kind, LEVEL_OBJECT* lobj1, LEVEL_OBJECT* lobj2);
void collisionOnContact(LEVEL_OBJECT* object, LEVEL_OBJECT* other, const xmathVector* push, const xmathVector* normal);
void collisionReduceClearance(LEVEL_OBJECT* object, float distance);
void collisionReduceClearanceScaled(LEVEL_OBJECT* object, float distance, float factor);
int32_t collisionGetRoomAfterMove(const xmathVector* from, const xmathVector* to, int32_t roomId);
// Raised by the game camera while it traces its sight lines: line tests then pass through glass
// and characters kick no shards.
extern int32_t gGameCamSightTestActive;
int32_t collisionFindRoomBeyondPortal(int32_t roomId, const xmathVector* position, float tolerance);
bool collisionObjectsClose(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b);
// Whether a vertical segment (a point, its radius, and its bottom and top offsets from the
// point's height) touches a shockwave's ring: the horizontal distance d from the wave's centre
// (frame translation plus offset) lies within R + inner margin - radius .. R + outer margin +
// radius (everything within R counts while the solid radius is greater than R), and the segment
// overlaps the wave's band [centre y + band bottom, centre y + band top], ends included.
struct SHOCKWAVE;
int32_t collisionShockwaveRingContact(const xmathVector* point, float radius, float bottom, float top,
                                      const SHOCKWAVE* wave);
// The collision pass of a frame.
void collisionUpdate();
// The witness kind for a pair, from lobj2's definition.
int32_t collisionWitnessKind(const LEVEL_OBJECT* lobj2);
// An object's first witness (linkWord bits 9-18, -1 for none) and its setter.
int32_t collisionFirstWitness(const LEVEL_OBJECT* object);
void collisionSetFirstWitness(LEVEL_OBJECT* object, int32_t index);

// ---- the hero's claw contacts (collideclaws.cpp) ----
// Segments 1 and 2 run from the shoulders to the claw tips (reaching half as far again with the
// claws out), 3 and 4 are the legs; each is active while its hit channel (0x10000 << n) is open.
void collisionUpdateClawPoints();
// Whether the segment touches the room's collision (volumes for type 1, faces for type 0); on a
// hit end becomes the hit point. Another type logs "Unknown collision type" and answers 0.
int32_t collisionSegmentVsRoom(const xmathVector* start, xmathVector* end, ROOM* room, xmathVector* normal,
                               float radius);
// The surface for a spark: a floor's navigation triangle's (held for a second), 11 on a wall.
uint32_t collisionGetClawSurface(const xmathVector* point, const xmathVector* normal, int32_t roomId);
void collisionClawStrikeObjects(int32_t roomId);
void collisionClawStrikeObject(LEVEL_OBJECT* hero, LEVEL_OBJECT* object, const xmathVector* point, int32_t hands);
void collisionClawHitVehicleParts(LEVEL_OBJECT* hero, LEVEL_OBJECT* object);
// Whether the tip of segment 1 (box grown by radius) or 2 lies in the box (in the matrix's frame
// when given); point gets that tip.
int32_t collisionClawSegmentsHitBox(const COLLISION_BOX* box, const xmathMatrix* matrix, float radius,
                                    xmathVector* point);

// ---- floors, lifts and walls ----
struct SCENE_OBJECT;
// A character against one collision mesh (a room's render object, with the room beyond a nearby
// portal, or a lift or other mesh object): floorMode 0 walls only, 1 walls, floor and head, 2 the
// snap's deep floor search; singleProbe 1 the one-probe form of every character's pass. Answers 0,
// or 1e-07 when the mesh has no test of the kind required.
float collisionFloorAndWalls(LEVEL_OBJECT* object, SCENE_OBJECT* mesh, SCENE_OBJECT* beyond, int32_t floorMode,
                             int32_t singleProbe);
void collisionSnapCharacterToFloorOrLift(LEVEL_OBJECT* object, float maxDistance);
void collisionPushAwayFromWalls(LEVEL_OBJECT* object, float radius);
// Pushes out of the contact planes of two probes (the first count1 contacts belong to the first
// probe, whose end is probeEnds[0]; the rest to the second); answers whether it pushed.
int32_t collisionPushOutOfPlanes(LEVEL_OBJECT* object, const xmathVector4* points, const xmathVector4* normals,
                                 xmathVector probeEnds[2], float radius, int32_t count1, int32_t count2);
// Right after a face hit: pushes the object out along the hit face; answers the push over this
// frame's movement length (0 for no push).
float collisionPushAlongFace(SCENE_OBJECT* object, const xmathVector* start, const xmathVector* end, int32_t withHeight);
bool collisionGetAnimMoveDirection(LEVEL_OBJECT* object, xmathVector* out);
void collisionStartHandrailSlide(LEVEL_OBJECT* hero);
void collisionApplyHandrailSlide(LEVEL_OBJECT* hero);
// The switches of the two methods of collisionFloorAndWalls (both on).
extern int32_t gCollisionFaceMethodOn;
extern int32_t gCollisionVolumeMethodOn;

// ---- the hero's wall hug (collidewall.cpp) ----
// The walls are the navigation mesh's borders met by floor walks; a climb target's collision box
// counts as a wall. The state is gVolumeContact (collision/collision.h).
struct FLOOR_WALK_RESULT;
struct NAVI_TRIANGLE;
struct SCENE_OBJECT;
// The floor walk from from to to (to's x and z become the walk's end), then the climb target's
// box test from the end back to the start: a hit replaces the block field and writes the point
// and the box face's normal. Without a triangle, or through a flagged triangle, reached is 0.
void collisionWallWalk(LEVEL_OBJECT* lobj, FLOOR_WALK_RESULT* result, ROOM* room, NAVI_TRIANGLE* triangle,
                       const xmathVector* from, xmathVector* to, const xmathVector* direction, int32_t plainMode,
                       int32_t trackHeights);
FLOOR_WALK_RESULT* collisionWallWalkPoint(LEVEL_OBJECT* lobj, SCENE_OBJECT* sceneObject, const xmathVector* point,
                                          NAVI_TRIANGLE* triangle);
bool collisionWallHugStart(LEVEL_OBJECT* hero);
bool collisionWallHugUpdate(LEVEL_OBJECT* hero);
// Answers false (and leaves the tangent) for a normal without a horizontal part.
bool collisionWallHugSetTangent(const xmathVector* normal);
bool collisionWallHugCheck(LEVEL_OBJECT* hero, const xmathVector* normal, float depth, xmathVector* out);
void collisionWallHugSides(LEVEL_OBJECT* hero, float reach);
