#pragma once
// Tripwires: invisible beams stretched across a room between two walls, made by script commands
// from the placement of a record's mission object. Any level object that breaks one raises the
// full alarm, is hurt and electrocuted, and fires "Player detected" for the owner's mission
// object. They show in the senses view (or always), blink for a second after a break, and can
// sweep up and down. A pool of 40, allocated on the first creation of a level.
#include <cstdint>

#include "core/xmath.h"

struct ROOM;
struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct SNDSCRIPT_INSTRUCTION;

constexpr int32_t TRIPWIRE_POOL_SIZE = 40;
constexpr uint32_t TRIPWIRE_USED = 0x1;
constexpr uint32_t TRIPWIRE_SHOWN = 0x2;
constexpr uint32_t TRIPWIRE_SWEEPING = 1u << 18;

struct TRIPWIRE {
  uint32_t flags = 0;  // bit 0 in use, bit 1 always visible, bits 2-17 rooms (1 or 2), bit 18 sweeping
  ROOM* rooms[2] = {};
  const void* owner = nullptr;  // the script record; its word at 8 is its mission object
  xmathVector start{0, 0, 0}, end{0, 0, 0}, centre{0, 0, 0};
  float sweepTarget = 0, sweepHeight = 0;
  uint32_t sweepPeriod = 0;
  float sweepRate = 0;
  float sweepSpeed = 0;  // the damped step's speed
  float sweepLow = 0, sweepHigh = 0;
  float halfLength = 0;
  float recheckDelay = 0;  // seconds before the beam tests objects again
  float lastHit = -1.0f;   // world time of the last break
  float drawnIntensity = 0;  // the beam's intensity in the last draw (0: not drawn)
};

inline int32_t tripwireRoomCount(const TRIPWIRE* t) { return int32_t((t->flags >> 2) & 0xFFFF); }

// Sounds of the module (null: silent).
extern SNDSCRIPT_INSTRUCTION* gTripwireAlarmSFX;
extern SNDSCRIPT_INSTRUCTION* gTripwireSwitchSFX;

// Beams whose owner's placement finds no wall within 30 either way, and a forty-first, are
// logged ("Tripwire: %s,  Can't setup ray", "Too many trip w") and not made.
void tripwireCreate(const void* owner, float insetStart, float insetEnd);  // insets move the ends in
TRIPWIRE* tripwireFindByOwner(const void* owner);
void tripwireRemoveOwned(const void* owner);
void tripwireSetShown(const void* owner, int32_t shown);
void tripwiresShow(const void* owner);
void tripwiresHide(const void* owner);
// 0 when the owner has no tripwire.
int32_t tripwireSetSweep(const void* owner, float height, float period);
// Tests the beams of the object's room against it.
void tripwireTestObject(LEVEL_OBJECT* object, ROOM* room);
// The world update's test of the player (room by id).
void tripwireTestPlayer(LEVEL_OBJECT* object, int32_t room);
// Per frame: delays, sweeps and drawing.
void tripwireUpdateAll();
// The draw pass's call: the per-frame update.
void tripwireDraw();
void tripwireRemoveForGroup(LEVEL_GROUP* group);
void tripwireClearPool();
void tripwireFreePool();
// The pool (null before the first creation), for checks.
TRIPWIRE* tripwirePool();
int32_t tripwireCount();

// ---- laser columns ----
// A placed object whose beam spins about it at a height over its base and burns the characters
// it meets. Its record is the object's kind record.
struct LASER_COLUMN {
  uint32_t on = 0;
  float height = 0, heightTarget = 0;  // the beam over the base (the object's placement)
  float speed = 0, speedTarget = 0;    // the beam's turn, radians a second
  float spin = 0, spinTarget = 0;      // the column's own turn, radians a second
  float angle = 0, spinAngle = 0;
  float damage = 5.0f, rage = 1.75f, values[2] = {1.0f, 1.0f};
  float beamLength = 0, angleStep = 1.193f, extra[2] = {4.0f, 3.0f};
  xmathVector origin{0, 0, 0};  // the beam's mount point from the object
  xmathVector beamFrom{0, 0, 0}, beamTo{0, 0, 0};
  float pause = 0;  // seconds the beam burns nothing after a hit
  uint32_t hum = 0;
  uint32_t hits = 0;
  float retest = 0;     // seconds before the beam next looks for characters
  uint32_t animId = 0;  // the custom animation that turns the model by the spin
};
extern SNDSCRIPT_INSTRUCTION* gLaserColumnStartSFX;
extern SNDSCRIPT_INSTRUCTION* gLaserColumnHumSFX;
// Makes the object a laser column (off); an object with a kind record of its own is refused
// (false, logged).
bool laserColumnInit(LEVEL_OBJECT* object);
LASER_COLUMN* laserColumnOf(const LEVEL_OBJECT* object);
// Command 9: the column of the object (made on its first set-up): the height over the base (set
// at once with setHeight), the beam's speed (at once with setSpeed), the column's spin, on, and a
// damage (kept when 0 or below).
void laserColumnSetUp(LEVEL_OBJECT* object, int32_t setHeight, float height, float speed, int32_t setSpeed,
                      float spin, int32_t on, float damage);
// Command 162.
void laserColumnSwitch(LEVEL_OBJECT* object, int32_t on);
