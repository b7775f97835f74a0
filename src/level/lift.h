#pragma once
// Lifts and consoles: level objects of kind 14 moving straight up and down between their stops,
// by type from the lift model's name; scripted lifts with their own doors, platform lifts the
// hero drives with the pad, and consoles that call or send them.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct ROOM;
struct SCENE;

constexpr uint16_t LIFT_KIND = 14;
// The mission's lift record: 72 bytes in a MISSION_ROOM's table (pointer at 12, count at 16).
constexpr uint32_t LIFT_RECORD_SIZE = 72;
constexpr uint32_t LIFT_RECORD_MODEL = 64;

struct LIFT_TYPE {
  char name[16];
  uint16_t mode;  // 0 scripted, 1 platform, other: no per-frame function
  uint16_t levelCount;
  float levelHeights[5];  // relative to the base height; level 0 first, numbers grow downwards
  uint16_t typeFlag;
  uint16_t spare;
  uint32_t unused;
  uint32_t crushes;  // a rider's head under it going down is crushed
};
static_assert(sizeof(LIFT_TYPE) == 52, "a lift type row is 52 bytes");
extern const LIFT_TYPE gLiftTypes[9];

// command word bits.
constexpr uint32_t LIFTC_PENDING = 0x1;
constexpr uint32_t LIFTC_COMMAND = 0x1FE;  // bits 1-8: the command (signed byte)
constexpr uint32_t LIFTC_LOCKED = 0x200;
constexpr uint32_t LIFTC_PAD = 0x400;      // the hero may drive it with the pad
constexpr uint32_t LIFTC_RIDING_CONSOLE = 0x800;

// direction values.
constexpr uint32_t LIFT_UP = 0, LIFT_DOWN = 1, LIFT_STOP = 4, LIFT_RESET = 5;

struct LIFT {
  uint32_t command;
  uint32_t direction;
  uint16_t moving;
  uint16_t level;  // the level it stands at
  uint16_t targetLevel;
  uint16_t requestedLevel;
  uint32_t doorsOpen;  // scripted lifts
  uint32_t doorAnimation;
  float baseHeight;
  float speed, maxSpeed, travelSpeed;
  const LIFT_TYPE* type;
  LEVEL_OBJECT* console;
  uint32_t loopSound, doorSound;
  uint32_t record;  // the lift record's offset in the mission block
  LEVEL_OBJECT* owner;
};

// The lift record of a level object of kind 14, else null.
LIFT* liftOf(const LEVEL_OBJECT* object);
// Makes a level object a lift of the type named (the model name without extension): its record,
// its level from its height, its per-frame function. False (logged "Cant setup lift") when no
// type has that name.
bool liftSetUp(LEVEL_OBJECT* object, const char* typeName, float baseHeight);
// Creates the lift of one record (its offset in the loaded mission) in the room; null when refused.
LEVEL_OBJECT* liftCreateOne(SCENE* scene, uint32_t record, ROOM* room);
// The lift a record made, null when none.
LEVEL_OBJECT* liftRecordObject(uint32_t record);
// The script interface: commands 0-8 (a record without a lift is logged "Cant find lift").
void liftCommand(uint32_t record, int32_t command, float speed);
// The room's lift record of that model name (its offset); -1 logged "BAD Lift: %s  %s".
int64_t liftFindRecordByName(const void* missionRoom, const char* name);
// Asks for a level (clamped to the lift's levels): 0 when it stands there, 2 down, 1 up.
int32_t liftRequestLevel(LEVEL_OBJECT* lift, int32_t level);
void liftAttachConsole(LEVEL_OBJECT* lift, LEVEL_OBJECT* console);
int32_t liftConsoleUse(LEVEL_OBJECT* console, LEVEL_OBJECT* user, int32_t force);
// The nearest live lift to a point, at any distance; null when there is none.
LEVEL_OBJECT* liftFindAt(const xmathVector* point);
// Moving and travelling up or down.
bool liftIsMoving(const LEVEL_OBJECT* lift);
// The lift under the hero (null: the first lift of his room), or null.
LEVEL_OBJECT* liftHeroOnLift(LEVEL_OBJECT* hero, LEVEL_OBJECT* lift);
// The first lift of the object's room that it stands in (the lift's box grown by 0.5).
LEVEL_OBJECT* liftStandingOn(LEVEL_OBJECT* object);
// 1 for anything that is not a lift, else the type's flag.
int32_t liftGetTypeFlag(const LEVEL_OBJECT* object);
void liftSetLocked(LEVEL_OBJECT* lift, int32_t locked);
void liftSetPadControl(LEVEL_OBJECT* lift, int32_t on);
// The stop height of a level (base height plus the type's height).
float liftLevelHeight(const LIFT* lift, int32_t level);
