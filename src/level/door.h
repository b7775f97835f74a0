#pragma once
// Doors and pressure pads: doors made from the mission rooms' door records, their kinds from the
// tokens of their model names, opening for whoever comes near and closing again, locks and keys,
// claw damage and breaking, the portal flags and blocked navigation triangles they keep up to
// date, script commands, and the pressure pads in front of some sliding doors.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_GROUP;
struct LEVEL_OBJECT;
struct MISSION_ROOT;
struct ROOM;
struct SCENE;

// Door kinds (the level object's kind code).
constexpr uint8_t DOOR_SWING = 11;
constexpr uint8_t DOOR_SLIDING = 12;
constexpr uint8_t DOOR_CLAW = 26;
constexpr uint8_t DOOR_TRAPDOOR = 33;

// The mission's door record: 84 bytes in a MISSION_ROOM's table (pointer at 4, count at 8).
constexpr uint32_t DOOR_RECORD_SIZE = 84;
constexpr uint32_t DOOR_RECORD_MODEL = 64;  // the model's name, without extension
constexpr uint32_t DOOR_RECORD_NAME = 68;   // the name scripts find the door by
constexpr uint32_t DOOR_RECORD_SOUND = 80;  // u8 sound kind, 0 the kind's default

// The character type's weight (f32 at this offset of CHARACTER_TYPE), what a pressure pad weighs.
constexpr uint32_t DOOR_TYPE_WEIGHT = 64;

// What a door's model name says of it.
struct DOOR_NAME_INFO {
  uint8_t kind = DOOR_SLIDING;
  uint8_t opensLeft = 0;
  uint8_t liftDoor = 0;
  uint8_t seeThrough = 0;
};
// False (logged "BAD DOOR NAME") for a null name, one of fewer than three tokens split at '_' or
// one of more than six underscores.
bool doorParseName(const char* modelName, DOOR_NAME_INFO* out);

struct PAD_CELL {
  xmathVector v[3];
  int32_t room = -1;
  uint32_t frame = 0;
};
constexpr int32_t DOOR_PAD_CELLS_MAX = 100;
constexpr int32_t DOOR_PADS_MAX = 255;

// doorFlags bits.
constexpr uint32_t DOORF_PAD_INDEX = 0xFF;
constexpr uint32_t DOORF_HAS_PAD = 0x100;
constexpr uint32_t DOORF_HELD_OPEN = 0xE00;
constexpr uint32_t DOORF_COMMAND8 = 0x1000;
constexpr uint32_t DOORF_ALT_ANIMS = 0x2000;
constexpr uint32_t DOORF_CLAW_BREAKABLE = 0x4000;
constexpr uint32_t DOORF_CLAW_HITS = 0xF8000;
constexpr uint32_t DOORF_TWO_GROUPS = 0x100000;
constexpr uint32_t DOORF_CLAWED = 0x200000;
constexpr uint32_t DOORF_SECOND_HINT = 0x400000;
constexpr uint32_t DOORF_NEVER_CLOSES = 0x800000;
// The bits a restart of the mission clears in each record's kept word.
constexpr uint32_t DOORF_RESTART_CLEARS = 0x7u | (1u << 14) | (1u << 15) | (1u << 20) | (1u << 22);

// The door's own record (the level object's kindData, allocated with malloc). The pool frees the
// block named by the record's word LOBJ_KIND_RECORD_BLOCK_WORD of an object with stateFlags bit
// 10, as doors have: that word is the pad cells.
struct DOOR {
  xmathMatrix closed;  // the placement at creation
  LEVEL_OBJECT* owner;
  DOOR* partner;       // the other door of a double door
  LEVEL_OBJECT* lift;  // the lift the door belongs to
  uint32_t doorFlags;
  uint32_t animation;  // the animation running on the scene object
  uint32_t record;     // the DOOR_RECORD's offset in the mission block
  float angle, targetAngle;  // swing doors, radians
  float openSpeed, closeSpeed;
  float reach;      // proximity distance
  float padWeight;  // the weight that opens the pad
  float padGlow;    // seconds the pad keeps glowing
  uint16_t keyKind;  // 0xFFFF none
  uint16_t seeThrough;
  uint16_t scanWait;  // frames until the next proximity scan
  uint16_t fullyOpen;
  int16_t padCellCount;
  int16_t padGlowRoom;
  uint8_t doorKind;
  uint8_t locked;
  uint8_t isOpen;  // the state the door is in or moving to
  uint8_t opensLeft;
  uint8_t pending;  // a command waits for the current animation to end
  uint8_t pendingReason;
  uint8_t pendingOpen;
  uint8_t swingOtherWay;
  uint8_t soundKind;
  uint8_t shownClawHint;
  uint8_t spare[106];
  PAD_CELL* padCells;  // DOOR_PAD_CELLS_MAX, allocated at the first cell
};

extern LEVEL_OBJECT* gExclusiveDoor;
extern int32_t gPressurePadCount;

// The door of a level object (kinds 11, 12, 26, 33 with a door record), else null.
DOOR* doorOf(const LEVEL_OBJECT* object);
// Creates the door of one record (by its offset in the loaded mission) in the room; null when
// the record is refused (logged).
LEVEL_OBJECT* doorCreateOne(SCENE* scene, uint32_t record, ROOM* room);
// The record of that name among the room's door records (its offset), -1 when none; with
// mustExist a miss is logged "BAD DOOR: %s  %s".
int64_t doorFindRecordByName(const void* missionRoom, const char* name, int32_t mustExist);
// The door a record made, null when none.
LEVEL_OBJECT* doorRecordObject(uint32_t record);
// The script interface: commands 0-13.
void doorCommand(uint32_t record, int32_t command, int32_t argument);
void doorSetSpeed(uint32_t record, int32_t all, float factor);
// Locks the record's door (and its partner) with the pickup kind of the key that unlocks it.
void doorLockWithKey(uint32_t record, int32_t pickupKind);
void doorSetKeyUses(int32_t pickupKind, int32_t uses, int32_t mode);
void doorSetExclusive(LEVEL_OBJECT* door);
void doorClearExclusive();
// The door's use callback: unlocking it with a key (answers 0, 1 or 2 when the key is used up).
int32_t doorUseItem(LEVEL_OBJECT* door, LEVEL_OBJECT* item, int32_t force);
void doorClawHit(LEVEL_OBJECT* door, int32_t hits, int32_t struck);
void doorBlastAt(int32_t roomId, const xmathVector* point, float radius);
int32_t doorIsFacing(const LEVEL_OBJECT* object, const LEVEL_OBJECT* door);
LEVEL_OBJECT* doorFindNearest(const ROOM* room, const xmathVector* point);
void doorClearPadFlags();
void doorLock(DOOR* door);
void doorUnlock(DOOR* door);
void doorBreak(DOOR* door, int32_t unlock);
// The kept word of a record (loaded into doorFlags at creation, written back while the door
// lives); a restart clears DOORF_RESTART_CLEARS in every word.
uint32_t doorRecordFlags(const MISSION_ROOT* root, uint32_t record);
void doorRestartRecords(MISSION_ROOT* root);
// The scene lights' view of a door: its portal, and its partner's scene object (null when none).
struct PORTAL;
struct SCENE_OBJECT;
const PORTAL* doorLightPortal(LEVEL_OBJECT* object);
SCENE_OBJECT* doorLinkedSceneObject(LEVEL_OBJECT* object);
