// The compiled master script table: its lists, its scripts' shapes and the names the code plays.
#include <cstring>
#include <map>

#include "sound_fixture.h"

namespace sound_test {
namespace {

// Counts the instructions up to and including the END!. The bound comes before the read, so a
// script with no END! stops the scan and returns SNDSCRIPT_MAX_INSTRUCTIONS + 2, one more than the
// caller's ASSERT_LE accepts.
int32_t length(const SNDSCRIPT_INSTRUCTION* s) {
  int32_t n = 0;
  while (n <= SNDSCRIPT_MAX_INSTRUCTIONS && s[n].opcode != SNDSCRIPT_OP_END) ++n;
  return n + 1;
}

TEST(CompiledScripts, MasterTableHasTheListsAndShapes) {
  ASSERT_NE(gSoundScriptGroups, nullptr);
  const char* const owners[] = {"frontend", "ravvik", "global", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"};
  int32_t lists = 0, entries = 0, scripts = 0, headers = 0, longest = 0, loops = 0;
  std::map<uint32_t, int32_t> header_kinds;  // flag word -> scripts (limits and delays aside)
  int32_t limited = 0;
  // A null list ends the table. lists then indexes that closing row, which is why its name can
  // still be checked after the loop.
  for (; gSoundScriptGroups[lists].list; ++lists) {
    const char* name = gSoundScriptGroups[lists].name;
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::strstr(name, "_sndscripts"), nullptr) << name;
    // The guard keeps the index inside owners; later groups need just the suffix.
    if (lists < 11) {
      EXPECT_EQ(std::string(name), std::string(owners[lists]) + "_sndscripts");
    }
    // A row ends the list when both fields are null. A name without a script is a valid entry: it
    // is counted and then skipped, which accounts for 640 - 616 = 24 rows.
    for (const SNDSCRIPT_ENTRY* e = gSoundScriptGroups[lists].list; e->script || e->name; ++e) {
      ++entries;
      ASSERT_NE(e->name, nullptr);
      if (!e->script) continue;
      ++scripts;
      const int32_t n = length(e->script);
      ASSERT_LE(n, SNDSCRIPT_MAX_INSTRUCTIONS + 1) << e->name;
      longest = std::max(longest, n);
      const SNDSCRIPT_INSTRUCTION* s = e->script;
      if (s[0].opcode == SNDSCRIPT_OP_FLAG) {
        ++headers;
        // Headers with a limit or a repeat delay are kept out of header_kinds. The totals below
        // therefore close: 375 + 21 + 5 + 14 = 415 headers, leaving no room for another flag
        // combination.
        if (sndscript_header_limit(s) || sndscript_header_repeat_delay(s))
          ++limited;
        else
          ++header_kinds[sndscript_header_flags(s)];
      }
      for (int32_t i = 0; i < n; ++i) {
        if (s[i].opcode == SNDSCRIPT_OP_LOOP) {
          ++loops;
          EXPECT_EQ(s[i].pitch_spread, 0) << e->name;  // the ambience beds repeat without end
        }
        if (s[i].opcode == SNDSCRIPT_OP_RAND) {
          // For RAND this field is the number of choices, and the choices must follow it directly:
          // with 3, s[i + 1] to s[i + 3] are checked.
          EXPECT_GE(s[i].pitch_spread, 2) << e->name;
          EXPECT_LE(s[i].pitch_spread, 10) << e->name;
          for (int32_t k = 1; k <= s[i].pitch_spread; ++k)
            EXPECT_TRUE(s[i + k].opcode == SNDSCRIPT_OP_RPLY || s[i + k].opcode == SNDSCRIPT_OP_RSTR) << e->name;
        }
      }
    }
  }
  EXPECT_STREQ(gSoundScriptGroups[lists].name, "NULL");
  EXPECT_EQ(lists, 21);
  EXPECT_STREQ(gSoundScriptGroups[20].name, "truck_sndscripts");
  EXPECT_EQ(entries, 640);
  EXPECT_EQ(scripts, 616);
  EXPECT_EQ(headers, 415);
  EXPECT_EQ(header_kinds[SNDSCRIPT_FLAG_EXCLUSIVE], 375);
  EXPECT_EQ(header_kinds[SNDSCRIPT_FLAG_EXCLUSIVE | SNDSCRIPT_FLAG_PROTECTED], 21);
  EXPECT_EQ(header_kinds[SNDSCRIPT_FLAG_UNSCALED], 5);
  EXPECT_EQ(limited, 14);
  EXPECT_EQ(longest, 23);
  EXPECT_EQ(loops, 3);
}

TEST(CompiledScripts, NamedScriptsAreFoundWithTheirIndices) {
  for (const char* name : {"new_cycle2", "new_select2", "new_cancel2", "gOnFireSFXN", "gSteamLoopSFXN"}) {
    SCOPED_TRACE(name);
    int32_t t = -1, s = -1;
    // The indices and the pointer come from separate lookups and must lead to the same script.
    ASSERT_TRUE(sndscript_find_index(name, &t, &s));
    EXPECT_EQ(gSoundScriptGroups[t].list[s].script, sndscript_find(name));
  }
  int32_t t = -1;
  // Either index may be left out by passing null. Group 0 is the frontend list.
  sndscript_find_index("new_select2", &t, nullptr);
  EXPECT_EQ(t, 0);
  EXPECT_TRUE(sndscript_data_loops(sndscript_find("gOnFireSFXN")));
  EXPECT_EQ(sndscript_header_flags(sndscript_find("new_cycle2")), SNDSCRIPT_FLAG_UNSCALED);
  EXPECT_EQ(sndscript_find("no_such_script"), nullptr);
}

}  // namespace
}  // namespace sound_test
