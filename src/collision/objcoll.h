#pragma once
// Characters against objects: a character's cylinder against the bone boxes of a non-character
// object (the witness test of kind 1), and the destructive body sweep of a charging character
// through the room's volumes and objects. Also the small contact rules of falling objects,
// stalactites and beam probes, the hero's last wall contact and the horizontal overlap tests.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SHOCKWAVE;

// Added to a character's radius against objects.
constexpr float COLLISION_EXTRA_OBJECT_RADIUS = 0.05f;
// The separation answered for a character standing on a box.
constexpr float COLLISION_STANDING_GAP = 1e-06f;
// Contacts collected for the hero against one object; more are dropped.
constexpr int32_t COLLISION_MAX_OBJECT_CONTACTS = 20;

// The separation of the character from the object's bone boxes (at most maxClearance); may record
// a floor contact and push the character.
float collisionCharacterVsObjectBoxes(LEVEL_OBJECT* character, LEVEL_OBJECT* object);
// The range [min(a, b), max(a, b)] against [base, top]: where 2 above, 0 below, 1 overlapping.
float collisionVerticalGap(float a, float b, float base, float top, float* signedGap, int32_t* where);
// A circle moving from the old point to the now point against a rectangle: the 2-D separation
// (negative when overlapping) and the penetration to undo; the contact is noted (see below).
float collisionCircleVsRect(float minU, float maxU, float minV, float maxV, float nowU, float nowV, float oldU,
                            float oldV, float r, float* pushU, float* pushV);
// The contact of the last collisionCircleVsRect: point and (unnormalised) normal in its plane.
struct COLLISION_RECT_CONTACT {
  float u = 0, v = 0, nu = 0, nv = 0;
};
extern COLLISION_RECT_CONTACT gCollisionRectContact;
int32_t collisionPushOutOfContacts(LEVEL_OBJECT* character, LEVEL_OBJECT* object, const xmathVector* points,
                                   const xmathVector* normals, const xmathVector* direction, float radius, int32_t count);
// For the hero only: how far his 0.6 circle would be pushed by the mesh's walls (once a frame).
float collisionHeroStepRadius(LEVEL_OBJECT* character);
int32_t collisionSegmentAgainstObjects(LEVEL_OBJECT* character, const xmathVector* from, const xmathVector* to,
                                       int32_t roomId, xmathVector* push, int32_t breakMode, float raise);
void collisionPushBodyFromObjects(LEVEL_OBJECT* character);
// Contacts the last character-against-object test counted (for checks).
int32_t collisionObjectContactCount();

// ---- falling objects, stalactites, beam probes ----
struct COLLISION_BEAM_PROBE {
  float timer = 0;
  uint32_t kindMask = 0;
  LEVEL_OBJECT* ignore = nullptr;
  int32_t hitCount = 0;
  LEVEL_OBJECT* hitObjects[4] = {};
  xmathVector hitPoints[4] = {};
  xmathVector hitNormals[4] = {};
};
void collisionBeamProbeInit(LEVEL_OBJECT* ignore, COLLISION_BEAM_PROBE* record, uint32_t kindMask);
void collisionBeamProbe(const xmathVector* start, const xmathVector* end, int32_t roomId, float radius,
                        COLLISION_BEAM_PROBE* record);
void collisionHitByFallingObject(LEVEL_OBJECT* character, LEVEL_OBJECT* object, const xmathVector* normal);
// The kind of a stalactite, and its states (the first word of its kind record).
constexpr uint16_t STALACTITE_KIND = 36;
enum : int32_t { STALACTITE_HANGING = 0, STALACTITE_FALLING = 2, STALACTITE_FALLEN = 3, STALACTITE_SHATTERED = 4 };
void collisionStalactiteContact(LEVEL_OBJECT* stalactite, LEVEL_OBJECT* other);
void collisionShatterStalactite(LEVEL_OBJECT* stalactite);
void collisionRecordHeroWallNormal(LEVEL_OBJECT* object, const xmathVector* normal);
bool collisionCirclesOverlap(const xmathVector* a, float ra, const xmathVector* b, float rb);
bool collisionCylindersOverlap(const xmathVector* a, float ra, float aBottom, float aTop, const xmathVector* b,
                               float rb, float bBottom, float bTop);
