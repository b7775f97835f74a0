// Profile slots: the tables, timing under a slot and clearing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/profile.h"

// Checks the slot tables through lookup by name, timing scopes and the reset call. The tests share
// the global slots, so one clears its slot before timing and the other puts back by hand the
// fields that a reset leaves alone. Lookups are compared by address, which ties a name to a fixed
// place in its table.
TEST(ProfileSlots, TablesHoldTheNamedSlotsPaddedWithBlanks) {
  struct Case {
    const char* name;
    const PROFILE_SLOT* expected;
    uint32_t colour;
  } cases[] = {
      {"Total CPU", &gProfileSlots[0], 0xFFFFFF},
      {"Shadow proces", &gProfileSlots[9], 0x000000},
      {"->->FnCurve\t", &gProfileSlots[36], 0xABCDEF},
      {"Animate Lights", &gProfileSlots[40], 0x732947},
      {"Malloc and Free", &gProfileSlots2[0], 0x0000FF},
      {"PFind: Static Check", &gProfileSlots2[9], 0x00FFFF},  // 19 characters: no padding
      {"GOBJ Process", &gProfileSlots2[25], 0x30EEEE},
  };
  for (const Case& c : cases) {
    PROFILE_SLOT* s = profileFindSlot(c.name);
    ASSERT_EQ(s, c.expected) << c.name;
    EXPECT_EQ(s->colour, c.colour);
    EXPECT_EQ(std::strlen(s->name), 19u) << c.name;
    // The stored name must be the given one plus blanks up to 19 characters: "Total CPU" has 9, so
    // 10 blanks follow.
    EXPECT_EQ(std::string(s->name).substr(std::strlen(c.name)), std::string(19 - std::strlen(c.name), ' '));
  }
  EXPECT_EQ(profileFindSlot("Total"), nullptr);  // a prefix is not a name
  EXPECT_EQ(profileFindSlot("No such slot"), nullptr);
  EXPECT_EQ(profileFindSlot(nullptr), nullptr);
}

TEST(ProfileSlots, TimedSectionsAddTheirCyclesAndCountNesting) {
  PROFILE_SLOT* s = profileFindSlot("Glass");
  ASSERT_NE(s, nullptr);
  // The slot is global, so it is cleared first; otherwise cycles from earlier use could satisfy
  // the check for a non-zero count.
  profileResetSlots(s, 1);
  // Volatile keeps the compiler from dropping the loops, which would leave next to nothing to
  // time.
  volatile uint64_t work = 0;
  {
    ProfileScope outer(s);
    EXPECT_EQ(s->depth, 1u);
    {
      ProfileScope inner(s);  // the same slot again from inside: its cycles count twice
      EXPECT_EQ(s->depth, 2u);
      for (int i = 0; i < 100000; ++i) work = work + uint64_t(i);
    }
    EXPECT_EQ(s->depth, 1u);
  }
  EXPECT_EQ(s->depth, 0u);
  uint32_t once = s->cycles;
  EXPECT_GT(once, 0u);
  {
    ProfileScope again(s);
    for (int i = 0; i < 100000; ++i) work = work + uint64_t(i);
  }
  EXPECT_GT(s->cycles, once);  // counts add up across sections
}

TEST(ProfileSlots, ResetClearsTheCountersAndKeepsTheRest) {
  PROFILE_SLOT* s = &gProfileSlots2[3];
  s->cycles = 5;
  s->value = 6;
  s->maximum = 7;
  s->cleared[0] = s->cleared[1] = 8;
  s->average = 9.5f;
  // Non-zero values here let the checks after the reset tell a kept field from a cleared one.
  s->graph = 1;
  s->depth = 2;
  profileResetSlots(gProfileSlots2, PROFILE_SLOT2_COUNT);
  EXPECT_EQ(s->cycles, 0u);
  EXPECT_EQ(s->value, 0u);
  EXPECT_EQ(s->maximum, 0u);
  EXPECT_EQ(s->cleared[0] + s->cleared[1], 0u);
  EXPECT_EQ(s->average, 0.0f);
  EXPECT_EQ(s->graph, 1u);
  EXPECT_EQ(s->depth, 2u);
  EXPECT_EQ(s->colour, 0x333333u);
  EXPECT_STREQ(s->name, "Portal Rendering   ");
  s->graph = 0;
  s->depth = 0;
}
