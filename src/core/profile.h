#pragma once
// Profile slots: named records in two static tables. Code timed under a slot adds the
// processor cycles it spends to the slot's count (nesting is counted, so a section may be
// entered again from inside itself). The debug displays show them.
#include <cstdint>

struct PROFILE_SLOT {
  char name[20];     // shown name, padded with blanks
  uint32_t cycles;   // time-stamp cycles added up by the code timed under the slot
  uint32_t value;    // shown value
  uint32_t maximum;  // shown maximum
  uint32_t cleared[2];
  float average;     // shown average
  uint32_t spare;
  uint32_t colour;   // colour of the slot's graph lines (alpha added when drawn)
  uint32_t graph;    // graph switch (an inspector item)
  uint32_t depth;    // nesting count of the timed code
};
static_assert(sizeof(PROFILE_SLOT) == 60, "a profile slot is twenty name bytes and ten words");

enum { PROFILE_SLOT_COUNT = 41, PROFILE_SLOT2_COUNT = 26 };
extern PROFILE_SLOT gProfileSlots[PROFILE_SLOT_COUNT];
extern PROFILE_SLOT gProfileSlots2[PROFILE_SLOT2_COUNT];

// Entering a timed section takes the counter off the slot's cycles; leaving adds it back, so
// the slot gains the cycles in between.
void profileSlotBegin(PROFILE_SLOT* slot);
void profileSlotEnd(PROFILE_SLOT* slot);
// Clears cycles, value, maximum, the two words after them and the average of each slot.
void profileResetSlots(PROFILE_SLOT* table, int32_t count);
// The slot of either table whose name, without its padding, is the given one; null when none.
PROFILE_SLOT* profileFindSlot(const char* name);

// Times the enclosing block under a slot.
struct ProfileScope {
  explicit ProfileScope(PROFILE_SLOT* s) : slot(s) { profileSlotBegin(slot); }
  ~ProfileScope() { profileSlotEnd(slot); }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;
  PROFILE_SLOT* slot;
};
