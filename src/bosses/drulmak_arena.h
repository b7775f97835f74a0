#pragma once
// The creature's ice cavern: its controller (a general object) drops stalactites from four groups
// of ceiling points while a pound lasts, and the climb-out shockwave shatters those that stand in
// its ring. The same module keeps the two zone slots of the levels around the cavern: a
// temperature zone (whose scanner finds a hero who has not cooled) and a cleansing zone (where
// the hero must stand by a point for a while); both come from placed items of kinds 4 and 5 and
// are drawn as flickering translucent quads.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct SHOCKWAVE;
struct ROOM;
struct gobj;

constexpr int32_t DRULMAK_STALAG_GROUPS = 4;
constexpr int32_t DRULMAK_STALAG_MEMBERS = 10;
constexpr int32_t DRULMAK_STALAG_MAX_STANDING = 42;
constexpr int8_t DRULMAK_ARENA_GOBJ = 21;  // the controller's general-object type

struct DRULMAK_STALAG_MEMBER {
  xmathMatrix placement{};
  LEVEL_OBJECT* stalactite = nullptr;  // the one dropped for it, null when none stands
  uint32_t dropped = 0;
  int32_t group = 0;  // 0..3
};
struct DRULMAK_STALAG_GROUP {
  int32_t count = 0;  // at most ten
  int32_t index = 0;  // 1..4
  DRULMAK_STALAG_MEMBER members[DRULMAK_STALAG_MEMBERS];
};
struct DRULMAK_ARENA {
  int32_t room = -1;
  uint32_t poundActive = 0;
  int32_t standing = 0;
  float poundTime = 0, poundElapsed = 0;
  int32_t stage = 0;  // 0 start, 1 running, 2 finished
  DRULMAK_STALAG_GROUP groups[DRULMAK_STALAG_GROUPS];
};
// The arena while its controller lives, else null.
DRULMAK_ARENA* drulmakArena();

// Makes the controller once per level (the creature's init).
void drulmakArenaCreate(int32_t room);
// Stalactites fall for that many seconds.
void drulmakArenaPound(float seconds);
// The climb-out shockwave's collide: shatters the stuck stalactites its ring touches; answers 0.
int32_t drulmakShockwaveShatter(SHOCKWAVE* wave);
// A dropped stalactite was destroyed: its member may drop again, one fewer stands.
void drulmakArenaStalactiteGone(DRULMAK_STALAG_MEMBER* member);
void drulmakArenaSetStage(int32_t stage);

// ---- zones ----
constexpr int32_t ZONE_SLOTS = 2;
enum : uint32_t {
  ZONE_ACTIVE = 0x1,
  ZONE_HIDDEN = 0x2,
  ZONE_HERO_IN = 0x4,       // the cleansing pulse runs
  ZONE_HERO_INSIDE = 0x8,   // inside the scanner's box
};
struct ZONE {
  xmathVector centre{0, 0, 0};
  xmathVector corners[4] = {};
  uint32_t flags = 0;
  int32_t flicker = 0;
  int32_t kind = 0;  // 4 temperature, 5 cleansing
  int32_t room = -1;
  float brightness = 0;
  const void* placed = nullptr;
  xmathMatrix matrix{};
  float box[6] = {};  // minimum x, y, z, maximum x, y, z in the placement's space
  uint32_t colour = 0;
  xmathVector point{0, 0, 0};
  float duration = 0, spent = 0;
  int32_t targetRoom = -1;
};
extern ZONE gZones[ZONE_SLOTS];
extern int32_t gZoneCount;
extern float gBodyTemperature;  // 0..100
// The temperature text the last zone update printed (245, 246), 0 for none.
extern int32_t gZoneTemperatureText;

// Takes the first free slot; a third zone while both are taken is logged and refused (null).
ZONE* zoneCreate(const void* placed, const xmathMatrix* matrix, const float box[6], int32_t kind, int32_t room);
void zoneSetCleansing(int32_t room, const xmathVector* point, float duration);
void zoneUpdate();
// Frees the zones of the group's rooms.
void zoneFreeGroup(LEVEL_GROUP* group);
void zoneReset();
