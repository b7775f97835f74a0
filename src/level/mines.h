#pragma once
// Mines: buried charges placed by script, kept in up to 6 banks of 10 records (not level
// objects). A mine blinks a yellow flare that quickens as something nears it, beeps through a
// positional sound source in the missions that have mine sounds, warns the hero's senses, and
// explodes under a character that steps onto it, unless the one passing carries the
// mine-clearing pickup, which disarms it.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct SNDSENSE;
struct SNDSCRIPT_INSTRUCTION;

constexpr int32_t MINE_BANKS = 6;
constexpr int32_t MINES_PER_BANK = 10;

struct MINE {
  uint32_t word = 0;  // 0-3 state (0 free, 1 live), 4-7 arming (1 armed), 8-19 room id, 20-31 random phase
  const void* record = nullptr;  // the placing record: its name first, its mission object at 8
  xmathVector position{0, 0, 0};
  float phase = 0, phaseStep = 0;
  LEVEL_OBJECT* disarmer = nullptr;
  uint16_t disarmerSerial = 0;
  float checkTimer = 0;
  float gap = 10.0f;
  int16_t dim = 0;
  uint8_t spare[2] = {};
  SNDSENSE* sound = nullptr;
};

inline int32_t mineState(const MINE* m) { return int32_t(m->word & 0xF); }
inline int32_t mineArmed(const MINE* m) { return int32_t((m->word >> 4) & 0xF); }
inline int32_t mineRoom(const MINE* m) { return int32_t(int16_t(uint16_t((m->word >> 8) & 0xFFF) << 4) >> 4); }

extern SNDSCRIPT_INSTRUCTION* gm1sensemineSFX;
extern SNDSCRIPT_INSTRUCTION* gm3sensemineSFX;

void mineInit();
void mineFreeAll();
// A mine at the record's mission object, lowered onto the floor below. A 61st live mine ("Run
// out of Mine banks") and a room that is not built ("Mine: %s,  Room not created") are logged
// and nothing is placed.
void mineCreate(const void* record);
void mineUpdateAll();
void mineDrawAll();
void mineRemoveForGroup(LEVEL_GROUP* group);
void mineSetDrawDistance(float distance);
// For checks: the live mines, in bank order (null past the end), the banks allocated, the draw
// distance and the flash value of the last update.
MINE* mineAt(int32_t index);
int32_t mineBankCount();
float mineDrawDistance();
