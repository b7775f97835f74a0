#pragma once
// Character types: the CHARACTER_TYPE record of the mission data as the AI reads it in place,
// and the check of its bytes that the mission load runs before any character uses it.
//
// The record lies in the loaded mission body. Its pointer slots (the model name, the weapon list,
// the range list) hold offsets from the body's start; every read goes through the little-endian
// helpers below, so the record is never cast to a native struct.
#include <cstddef>
#include <cstdint>

// The record: its bytes in the mission body (the address is its identity).
struct CHARACTER_TYPE {
  uint8_t bytes[1];
};
constexpr size_t CHARACTER_TYPE_SIZE = 204;
// Field offsets.
enum : uint32_t {
  CT_SKILL = 4, CT_TOUGHNESS = 6, CT_START_HEALTH = 8, CT_VIEW_COSINE = 12, CT_SIGHT_RANGE = 16,
  CT_BODY_RADIUS = 20, CT_AWARENESS_BASE = 24, CT_HEARING_RANGE = 32, CT_MODEL_NAME = 36,
  CT_TYPE_FLAGS = 44, CT_AGGRESSION = 50, CT_TYPE_INDEX = 52, CT_STYLE_SET = 54,
  CT_HEAD_YAW_OFFSET = 56, CT_MAX_HEALTH = 60, CT_LEVEL_VALUES = 72, CT_ALERT_BASE = 128,
  CT_ALERT_RANGE = 136, CT_MELEE_REACH = 148, CT_HEAD_MODEL = 160, CT_COMBAT_LEVEL = 172,
  CT_KILL_REWARD = 176, CT_WEAPON_LIST = 180, CT_WEAPON_COUNT = 184, CT_RANGE_LIST = 196,
  CT_RANGE_COUNT = 200,
};
constexpr uint32_t CT_WEAPON_ENTRY_SIZE = 16;
constexpr uint32_t CT_RANGE_ENTRY_SIZE = 8;
// The fighting-style sets a type may name.
constexpr int32_t CT_STYLE_SETS = 6;
// The control-state definitions a type index may name.
constexpr int32_t CT_TYPE_INDEXES = 32;

// Per-character overrides in the mission character record.
enum : uint32_t {
  MC_HEARING_OVERRIDE = 44, MC_SIGHT_OVERRIDE = 48, MC_VIEW_OVERRIDE = 52, MC_DAMAGE_MULTIPLIER = 60,
  // i16 each: the strike reactions the rows of the stealth and of the wall-end strikes answer
  // (-1 the first kind).
  MC_STEALTH_STRIKE_REACTION = 40, MC_DOUBLE_STRIKE_REACTION = 42,
};
constexpr size_t MISSION_CHARACTER_MIN_SIZE = 64;

// Reads of a record's fields (little-endian, unaligned).
int16_t charTypeI16(const CHARACTER_TYPE* type, uint32_t offset);
uint16_t charTypeU16(const CHARACTER_TYPE* type, uint32_t offset);
int32_t charTypeI32(const CHARACTER_TYPE* type, uint32_t offset);
uint32_t charTypeU32(const CHARACTER_TYPE* type, uint32_t offset);
float charTypeF32(const CHARACTER_TYPE* type, uint32_t offset);
float charTypeLevelValue(const CHARACTER_TYPE* type, int32_t level, int32_t index);  // level 0..3, index 0..3
int16_t charTypeAlertBase(const CHARACTER_TYPE* type, int32_t level);
int16_t charTypeAlertRange(const CHARACTER_TYPE* type, int32_t level);
// Reads of any record in place (mission characters).
float recordF32(const void* record, uint32_t offset);

// Checks a character type at offset in a mission body of size bytes: the full record inside the
// body, its type and style indexes in range or -1, finite perception values, its model name, weapon
// list and range list inside the body. Null when sound, else the fault (a static text).
const char* aiCheckCharacterType(const uint8_t* body, size_t size, size_t offset);
// Checks a mission character record at offset: the record inside the body and finite overrides.
const char* aiCheckMissionCharacter(const uint8_t* body, size_t size, size_t offset);
// The check the mission load calls: logs "character type at %zu refused: %s" on a fault and
// answers whether the type may be used (a refused type refuses its characters; the mission goes on).
bool aiAcceptCharacterType(const uint8_t* body, size_t size, size_t offset);
