#pragma once
// Bullet decals: small bullet-hole sprites where shots strike walls, kept in one ring of 350
// records for the level (at most 60 ever made in a room), sparks with a ricochet sound now and
// then, and a puff of snow in place of both on a snow floor. Drawn as textured quads in the game
// frame's, the pause menu's and the hint box's draw passes. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_GROUP;
struct SNDSCRIPT_INSTRUCTION;

constexpr int16_t BULLET_DECAL_CAPACITY = 350;
constexpr int16_t BULLET_DECALS_PER_ROOM = 60;
constexpr uint16_t ROOM_NO_DECALS = 0x2000;  // room flag: no decals

struct BULLET_DECAL {
  float corners[4][3];  // world space, strip order
  xmathVector centre;
  xmathVector normal;  // normalised
  int16_t alpha;
  int16_t sprite;  // VRAM sprite 390..393
  int16_t room;    // the room it lies in; -1 once dropped
};

struct BULLET_DECAL_RING {
  BULLET_DECAL* decals = nullptr;  // capacity records from bulletImpactInit to bulletImpactFree
  int16_t capacity = 0;
  int16_t next = 0;
  int16_t used = 0;
};
extern BULLET_DECAL_RING gBulletDecals;
// Decals made in each room (by room id) this level; nothing lowers them.
constexpr int32_t BULLET_DECAL_ROOMS = 256;
extern int16_t gBulletDecalRoomCounts[BULLET_DECAL_ROOMS];
int16_t bulletImpactRoomCount(int32_t room);
extern uint32_t gBulletWallSpark;  // the shared "bulletwallspark" system, 0 until first use
extern SNDSCRIPT_INSTRUCTION* gRiccochetSFX;
extern const float kBulletDecalHalfWidths[6];

void bulletImpactInit();
void bulletImpactFree();
// A bullet striking room geometry: the snow puff, or a spark by chance and a hole; the new
// decal or null. room is a room id.
BULLET_DECAL* bulletImpactHit(int32_t room, const xmathVector* point, const xmathVector* normal, int32_t sparkChance,
                              const xmathVector* direction);
void bulletImpactWallSpark(const xmathVector* point, const xmathVector* direction, int32_t room);
void bulletImpactDraw();
void bulletImpactForgetLevelGroup(LEVEL_GROUP* group);
// The steps of a hit.
BULLET_DECAL* bulletImpactAddDecal(int32_t room, const xmathVector* point, const xmathVector* normal, int16_t alpha,
                                   float halfWidth);
BULLET_DECAL* bulletImpactNextSlot();
bool bulletImpactDecalNear(int32_t room, const xmathVector* point, float distance);
// Whether a hit sparks: the roll is a random integer in [0, 100].
inline bool bulletImpactSparks(int32_t roll, int32_t chance) { return roll < chance; }
// The alpha a decal is drawn with at the screen matrix's depth d (z / w), -1 when it is not drawn.
int32_t bulletImpactFadeAlpha(float d, int16_t alpha);
