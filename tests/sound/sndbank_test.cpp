// Sound banks: loading the files, sample types and instances, the script fix-up.
#include "sound_fixture.h"

namespace sound_test {
namespace {

using sndbank_writer::FixRef;

// A small master table: two groups, the second with an empty slot.
struct Scripts {
  // Zeroed, so an instruction that no fix-up reaches keeps bank 0 and sample 0.
  SNDSCRIPT_INSTRUCTION a[3]{}, b[2]{}, c[4]{};
  SNDSCRIPT_ENTRY group0[3]{};
  SNDSCRIPT_ENTRY group1[4]{};
  SNDSCRIPT_TABLE master[3]{};
  SNDSCRIPT_TABLE* saved;
  Scripts() {
    // The END! of each script marks the last index a fix-up may name: a has it at 2, so an
    // instruction index of 3 lies beyond the script.
    for (auto* s : {&a[2], &b[1], &c[3]}) s->opcode = SNDSCRIPT_OP_END;
    for (auto* s : {&a[0], &a[1], &b[0], &c[0], &c[1], &c[2]}) s->opcode = sndscript_opcode("PLAY");
    group0[0] = {a, "a"};
    group0[1] = {b, "b"};
    group0[2] = {nullptr, nullptr};
    // A hole in the list: it has a name but no script. The list itself ends only at the entry
    // whose name is null too, so c keeps script index 1.
    group1[0] = {nullptr, "empty"};
    group1[1] = {c, "c"};
    group1[2] = {nullptr, nullptr};
    master[0] = {group0, "frontend_sndscripts"};
    master[1] = {group1, "global_sndscripts"};
    master[2] = {nullptr, "NULL"};
    // The global points into this object from here on, so the destructor must put the old table
    // back before the scripts go away.
    saved = gSoundScriptGroups;
    gSoundScriptGroups = master;
  }
  ~Scripts() { gSoundScriptGroups = saved; }
};

// The patched pair as one number, bank slot in the high half: slot 1, sample 2 gives 0x10002.
uint32_t id(const SNDSCRIPT_INSTRUCTION& i) { return uint32_t(i.bank) << 16 | i.sample; }

class Banks : public SoundTest {
 protected:
  // Built with the fixture, before SetUp and the test body, so the master table is in place by the
  // time a bank is loaded and its fix-ups look for their scripts.
  Scripts scripts;
};

TEST_F(Banks, ABankLoadsAndItsFixupsLandOnTheirInstructions) {
  // The third argument holds one list per sample, and each reference is group, script,
  // instruction: {1, 1, 2} is group1, its entry 1 (c), instruction 2.
  add_bank("global", {"bang", "hum", "drip"},
           {{{0, 0, 1}, {1, 1, 2}},  // sample 0: a[1] and c[2]
            {{0, 1, 0}},             // sample 1: b[0]
            {{1, 0, 0}, {0, 0, 0}}});  // sample 2: the empty slot (skipped) and a[0]
  // A front-end bank that patches a script of the global group: the group comes from the
  // reference, not from the bank's name.
  add_bank("frontend", {"click"}, {{{1, 1, 0}}});
  // Loaded first so that "global" lands in slot 1; with slot 0 the bank half of its ids would be
  // zero and look the same as an unpatched instruction.
  ASSERT_EQ(sndbank_load("frontend", 0), 0);
  ASSERT_EQ(sndbank_load("global", 0), 1);
  EXPECT_EQ(gSndBanksLoaded, 2);
  const SNDBANK& g = gSndBanks[1];
  EXPECT_STREQ(g.name, "global");
  EXPECT_EQ(g.in_use, 1u);
  EXPECT_EQ(g.sample_count, 3u);
  // The header image is kept at 28 bytes a sample, 84 here.
  EXPECT_EQ(g.headers.size(), 3u * 28);
  for (SOUNDAPI_HANDLE h : g.sample_handles) EXPECT_NE(h, SOUNDAPI_BAD_HANDLE);
  EXPECT_EQ(id(scripts.a[1]), 1u << 16 | 0);
  EXPECT_EQ(id(scripts.c[2]), 1u << 16 | 0);
  EXPECT_EQ(id(scripts.b[0]), 1u << 16 | 1);
  EXPECT_EQ(id(scripts.a[0]), 1u << 16 | 2);
  EXPECT_EQ(id(scripts.c[0]), 0u << 16 | 0);  // the front end's sample 0 in slot 0
  EXPECT_EQ(id(scripts.a[2]), 0u);            // untouched
  EXPECT_FALSE(printed("sndbank:"));
  // The samples play: a channel on slot 1 sample 1 starts the "hum" buffer.
  const uint32_t emitter = make_emitter(40);
  const float pos[3] = {1, 1, 1};
  // Bank and sample are read from the patched b[0], so this follows the id from the fix-up to the
  // buffer that sounds.
  sndsys_play_sound(uint16_t(scripts.b[0].bank), scripts.b[0].sample, 0, 100, 1.0f, pos, 2, 0, emitter);
  run(1);
  EXPECT_EQ(SoundAPI_GetStatus(g.sample_handles[1]), SOUNDAPI_STATUS_PLAYING);
}

// A level's scripts hold slot numbers, so a bank that is freed and loaded again must come back
// under the same ones.
TEST_F(Banks, ReloadingAFreedBankTakesItsSlotAndTheSameIds) {
  add_bank("frontend", {"click"});
  add_bank("ravvik", {"claw", "growl"}, {{{0, 1, 0}}, {{0, 0, 1}}});
  add_bank("global", {"bang"});
  ASSERT_EQ(sndbank_load("frontend"), 0);
  ASSERT_EQ(sndbank_load("ravvik"), 1);
  ASSERT_EQ(sndbank_load("global"), 2);
  const uint32_t b0 = id(scripts.b[0]), a1 = id(scripts.a[1]);
  EXPECT_EQ(b0, 1u << 16 | 0);
  EXPECT_EQ(a1, 1u << 16 | 1);
  // Slot 1 is the middle one of three: the reload has to fill the hole rather than go on to slot
  // 3.
  sndbank_free(1);
  EXPECT_EQ(gSndBanks[1].in_use, 0u);
  EXPECT_TRUE(gSndBanks[1].sample_handles.empty());
  // Counts the banks in use, not the highest slot: slot 2 is still taken.
  EXPECT_EQ(gSndBanksLoaded, 2);
  // The freed buffers are gone: the next load reuses their indices.
  ASSERT_EQ(sndbank_load("ravvik"), 1);
  EXPECT_EQ(id(scripts.b[0]), b0);
  EXPECT_EQ(id(scripts.a[1]), a1);
}

TEST_F(Banks, SampleTypesAndInstances) {
  // Lower and upper case pairs are deliberate: "footstepsnow" gets two instances, "FOOTSTEPSNOW"
  // only the default one.
  const std::vector<std::string> names = {"stepL", "step", "grenadehitfloor", "new_cycle2", "footstepsnow",
                                          "FOOTSTEPSNOW"};
  add_bank("m3sbk", names);
  ASSERT_EQ(sndbank_load("m3sbk"), 0);
  // Type 1 is 2D and 2 is 3D. A final capital L makes a sample 2D, as in "stepL" against "step",
  // but "grenadehitfloor" is 2D without one.
  struct Case {
    uint32_t type;
    int32_t instances;
  } expect[] = {{1, 1}, {2, 1}, {1, 2}, {2, 3}, {2, 2}, {2, 1}};
  for (size_t i = 0; i < names.size(); ++i) {
    uint32_t index, type;
    // The handle gives back the sound, whose count is the number of instances made at load. It
    // must be non-null before the checks below read it.
    SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(gSndBanks[0].sample_handles[i], &index, &type, nullptr);
    ASSERT_NE(s, nullptr) << names[i];
    EXPECT_EQ(type, expect[i].type) << names[i];
    EXPECT_EQ(s->count, expect[i].instances) << names[i];
    EXPECT_EQ(s->flags & (SOUNDAPI_SINGLE | SOUNDAPI_MULTI), expect[i].instances == 1 ? SOUNDAPI_SINGLE : SOUNDAPI_MULTI);
  }
  // The rule by itself, with no files loaded. Case counts here too ("AutoGunSingle" 3,
  // "autogunsingle" 1), and an empty name falls to the default of 1.
  struct Count {
    const char* name;
    int32_t n;
  } counts[] = {{"new_select2", 3}, {"AutoGunSingle", 3}, {"autogunsingle", 1}, {"footstepmetal", 2},
                {"footstepconcreteb", 2}, {"footstepconcretea", 2}, {"barefoota", 2}, {"barefootmetal", 2},
                {"Bullet_Hit_Flesh_02", 2}, {"", 1}};
  for (const Count& c : counts) EXPECT_EQ(sndbank_instance_count(c.name), c.n) << c.name;
}

TEST_F(Banks, ThreeDSoundOffMakesEverySample2D) {
  // Has to be set before the load: the type is fixed then and kept in bits 16 to 23 of the handle.
  gSound3D = 0;
  add_bank("global", {"step", "hum"});
  ASSERT_EQ(sndbank_load("global"), 0);
  for (SOUNDAPI_HANDLE h : gSndBanks[0].sample_handles) EXPECT_EQ((h >> 16) & 0xFF, SOUNDAPI_TYPE_2D);
}

TEST_F(Banks, ListLinesAreCutAndTrimmed) {
  std::string text;
  // The list starts with eight lines that name no sample; the names are read from the ninth on.
  for (int i = 0; i < 8; ++i) text += "header\n";
  text += "   \tlead_blanks trailing words\r\n";
  text += std::string(300, 'x') + "\n";  // cut at 256; the rest is not a line of its own
  text += "after_long\n";
  text += "last";  // no line feed at the end
  std::vector<uint8_t> image(text.begin(), text.end());
  // Five names are asked of a list that holds four. The result still has five, so that names and
  // sample indices stay in step.
  std::vector<std::string> names = sndbank_sample_names(image, 5);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "lead_blanks");
  EXPECT_EQ(names[1], std::string(256, 'x'));
  EXPECT_EQ(names[2], "after_long");
  EXPECT_EQ(names[3], "last");
  EXPECT_EQ(names[4], "");  // past the end
}

// How each missing piece ends: no header or no list returns -1, an empty header or no fix-up file
// is fatal, and a missing sample costs only that sample.
TEST_F(Banks, MissingFiles) {
  EXPECT_EQ(sndbank_load("nothing"), -1);
  EXPECT_TRUE(printed("Problem loading soundbank header sfx\\nothing.hdr"));
  EXPECT_EQ(gSndBanks[0].in_use, 0u);
  // A header for two samples without its list: the load fails after the slot has been taken, so
  // the slot must be given back.
  files()["sfx\\headonly.hdr"] = sndbank_writer::header_file(2);
  EXPECT_EQ(sndbank_load("headonly"), 0 - 1);
  EXPECT_EQ(gSndBanks[0].in_use, 0u);  // the header read is given back with the slot
  EXPECT_EQ(gSndBanksLoaded, 0);       // failed loads keep no count
  // Twice as many tries as there are slots: a slot or a count kept by each failure would run into
  // the fatal limit.
  for (int i = 0; i < 2 * MAX_SNDBANKS; ++i) EXPECT_EQ(sndbank_load("headonly"), -1);
  EXPECT_EQ(gSndBanksLoaded, 0) << "failed loads never reach the bank limit";
  // Present but zero bytes long, which is fatal, unlike the absent header above that returns -1.
  files()["sfx\\empty.hdr"] = {};
  EXPECT_FATAL(sndbank_load("empty"), "Problem loading soundbank header");
  add_bank("nofix", {"a"});
  files().erase("sfx\\nofix.fix");
  EXPECT_FATAL(sndbank_load("nofix"), "sndbank_fixup_sndscripts failed");
  // A sample whose file is missing keeps the bad handle; the rest load.
  add_bank("partial", {"here", "gone"});
  // Erased after add_bank, so the list still names "gone" while its file is missing.
  wavs().erase("sfx\\wavs\\gone.wav");
  int32_t slot = sndbank_load("partial");
  ASSERT_GE(slot, 0);
  EXPECT_NE(gSndBanks[slot].sample_handles[0], SOUNDAPI_BAD_HANDLE);
  EXPECT_EQ(gSndBanks[slot].sample_handles[1], SOUNDAPI_BAD_HANDLE);
  EXPECT_EQ(sndbank_load(nullptr), -1);
  EXPECT_TRUE(printed("NULL filename for soundbank"));
}

TEST_F(Banks, SlotLimits) {
  add_bank("b", {"a"});
  // The same bank may be loaded many times over; each load takes the next slot.
  for (int i = 0; i < MAX_SNDBANKS; ++i) ASSERT_EQ(sndbank_load("b"), i);
  EXPECT_FATAL(sndbank_load("b"), "MAX_SNDBANKS exceeded");
  testing::internal::CaptureStderr();
  sndbank_free(16);
  sndbank_free(-1);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "sndbank_free failed\nsndbank_free failed\n");  // the graphics log echoes to the debug output
  // With the table full, one freed slot is enough for another load, which lands in it: the limit
  // is on slots in use, not on loads made.
  sndbank_free(4);
  EXPECT_EQ(sndbank_load("b"), 4);
}

TEST_F(Banks, DamagedFixupsAreReportedAndSkipped) {
  add_bank("global", {"a", "b"});
  ASSERT_EQ(sndbank_load("global"), 0);
  // The flag whole is the expected return: true if the image could be read to its end, even when a
  // reference in it was skipped, and false if the data ran out or a count was negative.
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    bool whole;
    const char* message;
  } cases[] = {
      {"too short", {1, 0}, false, "too short"},
      {"ends inside a sample", sndbank_writer::fix_file({{{0, 0, 0}, {0, 1, 0}}}), false, nullptr},
      {"no such group", sndbank_writer::fix_file({{{5, 0, 0}}}), true, "names no script"},
      {"negative group", sndbank_writer::fix_file({{{-1, 0, 0}}}), true, "names no script"},
      {"no such script", sndbank_writer::fix_file({{{0, 7, 0}}}), true, "names no script"},
      {"beyond the END!", sndbank_writer::fix_file({{{0, 0, 3}}}), true, "beyond script a"},
      {"negative count", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, false, "ends inside sample 0"},
      {"more samples than data", {9, 0, 0, 0}, false, "ends inside sample 0"},
  };
  // Two bytes short, so the data runs out within sample 0. No message is expected by text, only
  // the false return.
  cases[1].image.resize(cases[1].image.size() - 2);
  for (Case& c : cases) {
    // Emptied for each case, or a message left by an earlier one would satisfy the check.
    debug_lines().clear();
    EXPECT_EQ(sndbank_apply_fixups(0, c.image), c.whole) << c.what;
    if (c.message) {
      EXPECT_TRUE(printed(c.message)) << c.what;
    }
    EXPECT_EQ(id(scripts.a[2]), 0u) << c.what;  // the END! is never written
  }
}

}  // namespace
}  // namespace sound_test

namespace sound_test {
namespace {

// Needs no fixture: both functions build their strings from the arguments alone. Language 1 gives
// the "fr_" stem and the "wavs_fr" folder; 0 and 3 give the plain ones.
TEST(BankNames, FrenchUsesItsOwnStemAndSampleFolder) {
  struct Case {
    const char* bank;
    int32_t language;
    const char* stem;
    const char* sample;
  } cases[] = {{"global", 1, "fr_global", "sfx\\wavs_fr\\bang.wav"},
               {"global", 0, "global", "sfx\\wavs\\bang.wav"},
               {"m3sbk", 3, "m3sbk", "sfx\\wavs\\bang.wav"}};  // 3 is German: not French
  for (const Case& c : cases) {
    EXPECT_EQ(sndbank_file_stem(c.bank, c.language), c.stem);
    EXPECT_EQ(sndbank_sample_path("bang", c.language), c.sample);
  }
}

}  // namespace
}  // namespace sound_test
