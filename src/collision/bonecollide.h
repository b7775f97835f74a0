#pragma once
// Bone collision between characters: capsules per bone, the capsule-capsule test, the shared
// list of bone contacts and the queries on it (two characters' bones, a capsule against a
// character's bones, a shot through a character), and the knock-down of the nearest character.
#include <cstdint>

#include "collision/collide.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;

// The contact list: at most 19 counted; a twentieth slot takes the overflow, never counted.
constexpr int32_t BONE_CONTACT_MAX = 19;
struct BONE_CONTACT {
  SCENE_OBJECT* sceneA = nullptr;
  SCENE_OBJECT* sceneB = nullptr;  // null for a plain capsule
  uint16_t roleA = 0;              // 1: the first bone is one of the first mask's, else 2
  uint16_t roleB = 0;
  uint16_t boneA = 0;
  uint16_t boneB = 0;
  xmathVector pointA{0, 0, 0};     // nearest points on the two segments
  xmathVector pointB{0, 0, 0};
  float t = 0;                     // pointB's parameter along the second segment
};
struct BONE_CONTACT_LIST {
  int32_t count = 0;
  BONE_CONTACT contacts[BONE_CONTACT_MAX + 1];
};
extern BONE_CONTACT_LIST gBoneContacts;

// Whether the capsules overlap (closer than the sum of the radii); on overlap the nearest points
// and their parameters (s along A, t along B; either may be null).
bool collisionCapsulesTouch(const COLLISION_CAPSULE* a, const xmathMatrix* matrixA, const COLLISION_CAPSULE* b,
                            const xmathMatrix* matrixB, xmathVector* pointA, xmathVector* pointB, float* s, float* t);
// The contact count after appending the touching bone pairs of the two characters (the caller
// clears the count). A bone of a takes part when its id is in a's collidable bones and in maskA,
// or when maskB is not 0; the same for b.
int32_t collisionBonesTouch(SCENE_OBJECT* a, SCENE_OBJECT* b, uint32_t maskA, uint32_t maskB);
// The count after appending every bone of the object that touches the capsule.
int32_t collisionCapsuleVsBones(SCENE_OBJECT* object, const COLLISION_CAPSULE* capsule, const xmathMatrix* matrix);
struct BONE_SEGMENT_HIT {
  int32_t bone = -1;
  xmathVector point{0, 0, 0};      // the nearest point on that bone's segment
  xmathVector direction{0, 0, 0};  // start to end, normalised
};
// Whether the segment widened by the radius touches a bone of the object: the bone nearest the
// segment's end.
int32_t collisionSegmentVsBones(const xmathVector* start, const xmathVector* end, LEVEL_OBJECT* object, float radius,
                                BONE_SEGMENT_HIT* hit);
int32_t collisionSegmentVsBones(const xmathVector* start, const xmathVector* end, LEVEL_OBJECT* object, float radius,
                                int32_t* outBone);
// Knocks over the nearest free soldier or the hero within 2.0 of the object; whether one fell.
bool collisionKnockDownNearest(LEVEL_OBJECT* object);
// Why a scene object's model cannot join the bone tests ("No model!", "No collision def for this
// model!", "No character collision def for this model!"), null when it can.
const char* collisionBonesModelFault(const SCENE_OBJECT* object);
// Logs the fault of a character's model at its creation; whether the model can join.
bool collisionBonesCheckCharacter(const LEVEL_OBJECT* character);
// The bone ids of the model that are in the mask: a bone's id, 0 when the model has none.
uint32_t collisionBoneId(const MODEL* model, uint32_t bone);
