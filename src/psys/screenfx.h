#pragma once
// Screen effects: the one-frame list of field effects (links of travelling rings and single
// rings that bend the finished picture through the effects buffer, or dim blue bands without
// it), the senses view's film grain and the sparkles registered in the camera's view space, the
// portal quads of the world pass, the kind of rooms a camera sees (for the weather), and the
// full-screen blur's two parameters. Immediate-mode geometry only; main thread only.
#include <cstdint>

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
