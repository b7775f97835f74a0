#pragma once
// Screen effects: the one-frame list of field effects (links of travelling rings and single
// rings that bend the finished picture through the effects buffer, or dim blue bands without
// it), the senses view's film grain and the sparkles registered in the camera's view space, the
// portal quads of the world pass, the kind of rooms a camera sees (for the weather), and the
// full-screen blur's two parameters. Immediate-mode geometry only; main thread only.
#include <cstdint>

#include "collision/objcoll.h"
#include "core/xmath.h"

struct CAMERA;
struct ROOM;
struct SCENE_OBJECT;

enum : int32_t { VORSAADFX_LINK = 0, VORSAADFX_RAISED_RING = 1, VORSAADFX_RING = 2 };
struct VorsaadFX {
  SCENE_OBJECT* objectA = nullptr;  // the link's start
  SCENE_OBJECT* object = nullptr;   // the link's end (none: 40 along A's z axis), or the ring's object
  float size = 0.0f;
  float strength = 0.0f;
  int32_t kind = 0;
};
constexpr int32_t VORSAADFX_MAX = 6;
extern VorsaadFX gVorsaadFX[VORSAADFX_MAX];
extern int32_t gVorsaadFXCount;

extern uint8_t gScreenfxTint[4];
extern float gScreenfxRingWidth;
extern float gScreenfxLinkRate;
extern float gScreenfxPhase;
extern float gScreenfxSpeed;

constexpr int32_t SCREENFX_MAX_SPARKLES = 10;
extern xmathVector gScreenfxSparkles[SCREENFX_MAX_SPARKLES];  // (x, y, -z) in the camera's view space
extern int32_t gScreenfxSparkleCount;

// The full-screen blur the back end draws: its strength (eased by the senses update) and its
// spread (kicked to 3 when the player is hit, lowered by the back end to no less than 1).
extern float gScreenBlurStrength;
extern float gScreenBlurSpread;

void screenfxReset();
void screenfxAddFieldLink(SCENE_OBJECT* a, SCENE_OBJECT* b, float size, float strength);
void screenfxAddRaisedRing(SCENE_OBJECT* object, float size, float strength);
void screenfxAddRing(SCENE_OBJECT* object, float size, float strength);
void screenfxDrawFieldEffects(CAMERA* camera, int32_t flag);
void screenfxAddSparkle(const xmathVector* point);
void screenfxDrawOverlays(CAMERA* camera, const void* unused, float sensesVision);
void screenfxDrawPortalQuads(CAMERA* camera);
// 0..3 as the weather reads it; room and flag get the chosen room (null none) and its flag.
int32_t screenfxRoomKind(CAMERA* camera, ROOM** room, int32_t* flag);
void screenfxClearBlur();
void screenfxKickBlur();
void screenfxNoopEnter();
void screenfxNoopLeave();

// ---- pieces of the ring drawing ----
// A ring's colour (RGBA word, red in the low byte) for a fade, with or without effects buffers.
uint32_t screenfxRingColour(float fade, bool effectsBuffers);
// The 16 points of a unit ring through the matrix into the camera's unit screen: x, y in 0..1,
// the thickness, and 0 unusable, 1 off-screen, 2 on-screen.
struct SCREENFX_RING_POINT {
  float x, y, thickness;
  int32_t use;
};
void screenfxRingPoints(const CAMERA* camera, const xmathMatrix* matrix, float width, SCREENFX_RING_POINT out[16]);
// The segments (i, i + 1 mod 16) a ring of those points draws: both ends usable, one on-screen.
int32_t screenfxRingSegments(const SCREENFX_RING_POINT points[16], bool drawn[16]);
// A link's two ends: A from its first object, B from its second object or, without one, 40
// along A's z axis (the given matrix buffer); false without a first object.
bool screenfxLinkEnds(const VorsaadFX* link, int32_t buffer, xmathVector* a, xmathVector* b);
// The five ring matrices and fades of a link from a to b at the current phase, far rings first
// when the link points away from the camera; false (nothing drawn) when a and b coincide.
bool screenfxLinkRings(const CAMERA* camera, const xmathVector* a, const xmathVector* b, float size, float strength,
                       xmathMatrix matrices[5], float fades[5]);

// ---- ice crystal shards ----
// The ice stalactites are drawn as procedural double pyramids that bend the picture behind them:
// a whole one as one large crystal, a shattered one as up to seven small crystals, one on each
// bone of its broken model. Each registered render object is drawn for the camera in four passes:
// refraction through the effects buffer, highlight, lit faces with their sprites, and for whole
// crystals a glow on the ice floor below.
constexpr int32_t CRYSTAL_SHAPE_COUNT = 7;
constexpr int32_t CRYSTAL_MAX_SIDES = 6;
struct CRYSTAL_SHAPE {
  int32_t sides = 0;  // 3..6
  float apex = 0, girdle = 0, radius = 0;
  float vertices[CRYSTAL_MAX_SIDES][4][3] = {};  // per side: upper tip, girdle at a_i, at a_i+1, lower tip
  float uvs[CRYSTAL_MAX_SIDES][6][2] = {};       // upper triangle, then lower
  float vertexNormals[CRYSTAL_MAX_SIDES][6][3] = {};
  float faceNormals[CRYSTAL_MAX_SIDES][2][3] = {};  // upper, lower
};
extern CRYSTAL_SHAPE gCrystalShapes[CRYSTAL_SHAPE_COUNT];
// Per colour type 0..3: refraction tint, highlight, lit face, floor glow (RGBA; the glow's alpha 64).
extern uint8_t gCrystalColours[4][4][4];

// What the shard drawing and the stalactites' contacts read of a stalactite: the head of the
// record the stalactite hangs on its level object's kindData (its states are collision's,
// STALACTITE_HANGING .. STALACTITE_SHATTERED).
constexpr int32_t STALACTITE_MAX_PARTS = 7;
struct ICE_STALACTITE {
  int32_t state = 0;       // 4: shattered, drawn part by part
  int32_t shape = 0;       // the whole crystal's shape, 0..3
  int32_t colourType = 0;  // 0..3
  int32_t partCount = 0;   // at most 7
  uint8_t partShapes[STALACTITE_MAX_PARTS] = {};  // 4..6
  uint8_t faceTextures[2 * CRYSTAL_MAX_SIDES] = {};  // 0..3: side i upper 2i, lower 2i + 1
  int32_t shatterAnimation = 0;  // the handle of the shatter animation once shattered
};

constexpr int32_t ICE_SHARD_MAX = 42;
struct ICE_SHARD_LIST {
  SCENE_OBJECT* objects[ICE_SHARD_MAX] = {};
  int32_t count = 0;
};
extern ICE_SHARD_LIST gIceShards;
// One byte per drawn triangle in drawing order, 1 when it faces away.
extern uint8_t gIceShardFaceFlags[ICE_SHARD_MAX * STALACTITE_MAX_PARTS * 2 * CRYSTAL_MAX_SIDES];
constexpr float ICE_FLOOR_HEIGHT = -96.99f;

void screenfxInitCrystalShapes();
void screenfxBuildCrystalShape(CRYSTAL_SHAPE* shape, int32_t sides, float apex, float girdle, float radius);
// A 43rd shard is the failed check "Too many shards\n" and is not added.
void screenfxAddIceShard(SCENE_OBJECT* object);
void screenfxRemoveIceShard(SCENE_OBJECT* object);
void screenfxReplaceIceShard(SCENE_OBJECT* old, SCENE_OBJECT* replacement);
void screenfxDrawIceShards(CAMERA* camera, int32_t flag);
// The stalactite a registered object draws (null when it has none).
const ICE_STALACTITE* screenfxShardStalactite(const SCENE_OBJECT* object);
// The screen cross product of a triangle in the 0..1 screen: 0 or more draws an upper triangle,
// below 0 a lower one.
float screenfxShardCross(const float a[2], const float b[2], const float c[2]);
