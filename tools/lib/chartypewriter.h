#pragma once
// Writes character-type records (the 204-byte CHARACTER_TYPE of mission data) and mission-character
// records with their per-character overrides, little-endian, into a body the caller owns.
#include <cstdint>
#include <string>
#include <vector>

namespace toollib {

struct CharTypeSpec {
  int16_t skill = 5, toughness = 50, startHealth = 100;
  float viewCosine = 0.5f, sightRange = 20.0f, bodyRadius = 0.4f, awarenessBase = 1.0f, hearingRange = 10.0f;
  uint32_t modelName = 0;  // body offset of the name, 0 none
  uint32_t typeFlags = 0;
  int16_t aggression = 5, typeIndex = 0, styleSet = -1;
  float headYawOffset = 0, maxHealth = 100;
  float weight = 0;  // what the character weighs on a pressure pad (offset 64)
  // Level 3's last two values share their bytes with the alert bases, written after them.
  float levelValues[4][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  int16_t alertBase[4] = {10, 20, 30, 40};
  int16_t alertRange[4] = {0, 0, 0, 0};
  float meleeReach = 1.0f;
  uint16_t headModel = 0;
  int32_t combatLevel = 0;
  uint32_t killReward = 0;
  uint32_t weaponList = 0;
  int32_t weaponCount = 0;
  uint32_t rangeList = 0;
  int32_t rangeCount = 0;
};
// Appends the record to body and answers its offset.
size_t writeCharType(std::vector<uint8_t>& body, const CharTypeSpec& spec);

struct MissionCharSpec {
  uint32_t name = 0;  // body offset of the name, 0 none
  float hearingOverride = 0, sightOverride = 0, viewOverride = 0, damageMultiplier = 1.0f;
};
// Appends a 64-byte mission character and answers its offset.
size_t writeMissionChar(std::vector<uint8_t>& body, const MissionCharSpec& spec);
// Appends a text with its terminator and answers its offset.
size_t writeText(std::vector<uint8_t>& body, const std::string& text);

}  // namespace toollib
