// The save layer: checksums, slot names, high-score insertion, the no-player markers, the
// search for any save, a round trip of every field in the save writer's bytes, the checks a
// slot must pass, the high-score file's checks, and writes that fail part-way or at the rename.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/gamestate.h"
#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/settings.h"
#include "frontend/hud.h"
#include "frontend/savegame.h"
#include "level/levelobj.h"
#include "savewriter.h"
#include "sound/music.h"

namespace fs = std::filesystem;

namespace {
using toollib::HiscoreFields;
using toollib::SaveSlotFields;

// A file that can't be opened gives an empty vector rather than an error, so a comparison with
// expected bytes fails in the test instead of throwing.
std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Opening truncates, so a case can reuse the same file name and leave no tail of longer earlier
// content. The stream doesn't create folders and errors aren't reported, so the folder must exist
// before the call.
void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 2026-03-14 09:26:53, local time.
std::tm pinnedTime() {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 is 2026 and 2 is March. everyField()
  // holds the same moment as the save stores it: year 26, month 3.
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 9;
  t.tm_min = 26;
  t.tm_sec = 53;
  return t;
}

// Puts the global table back to the writer's defaults: scores 2000000, 1000000, 500000, 250000 and
// 200000 for games 0 to 4. The expected tables of the insertion test and the rejected-file cases
// rest on these values.
void defaultTable() {
  const HiscoreFields d;
  for (int i = 0; i < 5; ++i) {
    gHiscoreTable.score[i] = d.score[i];
    // Initials are three characters with no terminator, so they are copied and compared by length
    // and never as C strings.
    std::memcpy(gHiscoreTable.initials[i], d.initials[i].data(), 3);
    gHiscoreTable.gameNumber[i] = d.gameNumber[i];
  }
  gHiscoreTable.pad = 0;
}

// Each test has its own base directory; the layer makes "Save" inside it.
class SaveGame : public testing::Test {
 protected:
  // The save layer works on globals, so each test starts by resetting the ones that an earlier
  // test in the same process could have changed.
  void SetUp() override {
    const char* tmp = std::getenv("RAVVIK_TEST_TMP");
    fs::path base = tmp ? fs::path(tmp) : fs::temp_directory_path();
    // The test name keeps tests apart and the process id keeps parallel runs apart, so that none
    // deletes another's files.
    dir_ = base / ("savegame_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                   std::to_string(::getpid()));
    // A run that was killed before TearDown can leave a folder behind, and a process id can come
    // round again, so the directory is emptied first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::snprintf(gBaseDir, sizeof gBaseDir, "%s", dir_.string().c_str());
    // Records take their date from this source. Without a fixed time, the byte-for-byte comparison
    // with everyField() would fail on the date fields and on the checksum.
    SAVE_SetTimeSource(pinnedTime);
    ini_set_write_hook(nullptr);
    // Reserved bytes survive a rebuild of a record, so a record left over from another test would
    // carry them into this one's image.
    gSaveRecord = SAVE_RECORD{};
    gPlayerLevelObject = nullptr;
    gGameFlags = 0;
    gMission = 0;
    defaultTable();
    std::memcpy(gEnteredInitials, "AAA", 3);
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT, so a test that stops early can't leave its hook or
    // its clock to the next one.
    ini_set_write_hook(nullptr);
    SAVE_SetTimeSource(nullptr);
    // Tests point this at a LEVEL_OBJECT on their own stack. That object is gone by now, so the
    // pointer must be dropped before anything follows it.
    gPlayerLevelObject = nullptr;
    gBaseDir[0] = 0;
    fs::remove_all(dir_);
  }
  fs::path save() const { return dir_ / "Save"; }
  void makeSave() const { fs::create_directories(save()); }
  fs::path dir_;
};

// The game state that matches these writer fields (with a player of that health and rage).
SaveSlotFields everyField() {
  // The numbers are mostly different from one another, so that two swapped fields show up in the
  // image.
  SaveSlotFields f;
  f.mission = 7;
  // A negative value shows whether the sign survives being stored and read back.
  f.startPoint = -3;
  f.strikeLevel = 2;
  f.infoDialogsShown = 0x80402011u;
  f.unlockFlags[0] = 1, f.unlockFlags[1] = 0, f.unlockFlags[2] = 1, f.unlockFlags[3] = 1;
  f.movieUnlocks = 0x00ABCDEFu;
  // 37.5 and 81.25 are exact in binary floating point, so the tests can compare them with == after
  // a round trip.
  f.health = 37.5f;
  f.rage = 81.25f;
  f.dogTagTotal = 44;
  f.dossierFileCount = 9;
  f.comicCoverCount = 5;
  f.movieUnlockCount = 17;
  f.comicCoverBits = 0x5B;
  f.dossierFileBits = 0xBEEF;
  f.actPart = 3;
  f.totalScore = 1234567;
  f.gameNumber = 12;
  // These must agree with pinnedTime(): setState() doesn't set a date, and the built record gets
  // it from the time source.
  f.seconds = 53, f.minutes = 26, f.hours = 9, f.day = 14, f.month = 3, f.year = 26;
  f.costume = 5;
  f.movieVolume = 40, f.sfxVolume = 75, f.musicVolume = 0;
  f.vibration = 0;
  f.keptWords[0] = 0xDEADBEEFu, f.keptWords[1] = 7;
  f.evadeControls = 1;
  f.initials = "K9 ";
  f.initialsFourthByte = 0x5A;
  return f;
}
// Puts into the globals what SAVE_BuildRecord should gather, so that a record built afterwards
// encodes to the same bytes as the writer's image of f. A null player leaves health and rage
// unset.
void setState(const SaveSlotFields& f, LEVEL_OBJECT* player) {
  // The mission number sits in the low bits and the costume in bits 18 to 25; the rest is filler
  // that must not leak into the record. For mission 7 and costume 5 the word is 0xAC160007, as the
  // shift drops the top two bits of 0xAB. The cast to uint8_t keeps costume -1 to 0xFF, so its
  // sign bits don't run into bits 26 and up.
  gMission = (0xABu << 26) | (uint32_t(uint8_t(f.costume)) << 18) | 0x20000u | f.mission;
  gStartPoint = f.startPoint;
  gStrikeLevel = f.strikeLevel;
  gInfoDialogsShown = f.infoDialogsShown;
  std::memcpy(gUnlockFlags, f.unlockFlags, 4);
  gMovieUnlocks = f.movieUnlocks;
  gPlayerLevelObject = player;
  if (player) player->health = f.health, gRage = f.rage;
  gDogTagTotal = f.dogTagTotal;
  gDossierFileCount = f.dossierFileCount;
  gComicCoverCount = f.comicCoverCount;
  gMovieUnlockCount = f.movieUnlockCount;
  gComicCoverBits = f.comicCoverBits;
  gDossierFileBits = f.dossierFileBits;
  gActPart = f.actPart;
  gTotalScore = f.totalScore;
  gGameNumber = f.gameNumber;
  gMovieVolume = int32_t(f.movieVolume), gSfxVolume = int32_t(f.sfxVolume), gMusicVolume = int32_t(f.musicVolume);
  gVibrationOption = int32_t(f.vibration);
  gKeptOptionWords[0] = f.keptWords[0], gKeptOptionWords[1] = f.keptWords[1];
  gStickDirectionOption = int32_t(f.evadeControls);
  std::memcpy(gEnteredInitials, f.initials.data(), 3);
  gInitialsReservedByte = f.initialsFourthByte;
}
// Gives the globals values that differ from everyField(), so that a field the load forgets is
// noticed. Health, rage and the game number are not touched here; a test that needs them changed
// does so itself.
void scrambleState() {
  // All ones, so that a load which clears bits outside the mission and costume fields can be seen.
  gMission = 0xFFFFFFFFu;
  gStartPoint = 99;
  // An accepted slot has a strike level from 0 to 3, so -1 can later prove that a refused slot
  // changed nothing.
  gStrikeLevel = gDogTagTotal = gDossierFileCount = gComicCoverCount = gActPart = gTotalScore = -1;
  gComicCoverBits = gDossierFileBits = gInfoDialogsShown = gMovieUnlocks = 0;
  gMovieUnlockCount = 0;
  std::memset(gUnlockFlags, 9, 4);
  gMovieVolume = gSfxVolume = gMusicVolume = gVibrationOption = gStickDirectionOption = -1;
  gKeptOptionWords[0] = gKeptOptionWords[1] = 0;
  std::memcpy(gEnteredInitials, "ZZZ", 3);
  gInitialsReservedByte = 0;
}

TEST_F(SaveGame, ChecksumsSumTheSignedBytesAtEvenOffsets) {
  struct Case {
    std::vector<std::pair<uint32_t, uint8_t>> bytes;  // set on an all-zero image of version 10
    uint32_t sum;
  };
  // The version byte alone gives 10, and each case works from there. Offset 0x4c is even and 0xFF
  // is -1 as a signed byte, giving 9. At offset 138, 0x80 is -128, so the sum is -118, held as an
  // unsigned 32-bit value.
  const Case cases[] = {
      {{}, 10},
      {{{0x4c, 0xFF}}, 9},             // an even offset contributes -1
      {{{0x4d, 0xFF}, {0x8b, 0x7F}}, 10},  // odd offsets never count
      {{{138, 0x80}}, uint32_t(10 - 128)},
      {{{0, 0}, {2, 0x7F}}, 127},       // version byte 0 and a reserved byte
      {{{140, 0x55}, {142, 0x55}}, 10},  // the checksum's own bytes are not summed
  };
  for (const Case& c : cases) {
    // The first byte is 10 and the language fills the rest of the array with zeros.
    uint8_t image[SAVE_RECORD_BYTES] = {10};
    std::vector<uint8_t> v(image, image + SAVE_RECORD_BYTES);
    for (auto [off, b] : c.bytes) image[off] = b, v[off] = b;
    // Both functions are held to the worked number, since comparing them only with each other
    // would hide a mistake they share.
    EXPECT_EQ(SAVE_Checksum(image), c.sum);
    EXPECT_EQ(toollib::saveSlotChecksum(v), c.sum);
  }
  // The game's sum of an image is the writer's.
  const std::vector<uint8_t> written = toollib::saveSlotImage(everyField());
  SAVE_RECORD r;
  SAVE_DecodeRecord(written.data(), &r);
  // The record is decoded first, so this also shows that the sum worked out from the fields equals
  // the one stored in the bytes.
  EXPECT_EQ(SAVE_RecordChecksum(r), r.checksum);
}

TEST_F(SaveGame, SlotNamesHaveTwoDigits) {
  // SAVE_SlotName joins with backslashes whatever the host, whereas SAVE_SlotPath below returns a
  // path the host can open.
  const std::string folder = dir_.string() + "\\Save\\";
  const std::pair<int, const char*> rows[] = {{1, "Ravvik01.SAV"}, {3, "Ravvik03.SAV"}, {8, "Ravvik08.SAV"}};
  for (auto [slot, name] : rows) EXPECT_EQ(SAVE_SlotName(slot), folder + name);
  makeSave();
  EXPECT_EQ(SAVE_SlotPath(8), (save() / "Ravvik08.SAV").string());
  EXPECT_EQ(SAVE_HiscorePath(), (save() / "hiscores.dat").string());
  SAVE_RECORD r{};
  SAVE_BuildRecord(&r);
  // A write returns 0 for success and anything else for failure, the reverse of SAVE_ReadSlot,
  // which returns 1 when the slot was read and 0 when not.
  EXPECT_EQ(SAVE_WriteSlot(0, 0, &r, 8), 0);
  EXPECT_TRUE(fs::exists(save() / "Ravvik08.SAV"));
  // Slots run from 1 to 8, so the numbers just outside on both sides are refused.
  EXPECT_NE(SAVE_WriteSlot(0, 0, &r, 9), 0);
  EXPECT_NE(SAVE_WriteSlot(0, 0, &r, 0), 0);
  EXPECT_EQ(SAVE_ReadSlot(0, 0, &r, 9, 0), 0);
  EXPECT_EQ(SAVE_GetUnitStatus(0, 0), 0);
  EXPECT_EQ(SAVE_FormatUnit(1, 1), 0);
}

// The game number identifies a playthrough. A better total replaces that playthrough's entry
// instead of adding a second one, and the entries below a new one move down, with the fifth
// falling off.
TEST_F(SaveGame, HighScoreInsertionKeepsOneEntryPerPlaythrough) {
  struct Step {
    int32_t game;
    uint32_t score;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    uint32_t score[5];
    int32_t game[5];
    const char* initials;  // the five initials, 15 characters
  };
  // In the third case, 600000 for game 9 first goes third and pushes out game 4. Then 1500000
  // removes that entry and goes second, so 1000000 moves to third and 500000 and 250000 stay where
  // they were. Without the removal, game 9 would appear twice and game 3 would be lost.
  const Case cases[] = {
      {"600000 for a new game goes third",
       {{9, 600000}},
       {2000000, 1000000, 600000, 500000, 250000},
       {0, 1, 9, 2, 3},
       "PLWGHZABCZEKUQA"},
      {"the same total twice changes nothing the second time",
       {{9, 600000}, {9, 600000}},
       {2000000, 1000000, 600000, 500000, 250000},
       {0, 1, 9, 2, 3},
       "PLWGHZABCZEKUQA"},
      {"a higher total moves the single entry up",
       {{9, 600000}, {9, 1500000}},
       {2000000, 1500000, 1000000, 500000, 250000},
       {0, 9, 1, 2, 3},
       "PLWABCGHZZEKUQA"},
      {"an equal score goes below",
       {{9, 500000}},
       {2000000, 1000000, 500000, 500000, 250000},
       {0, 1, 2, 9, 3},
       "PLWGHZZEKABCUQA"},
      {"below all five changes nothing",
       {{9, 100}},
       {2000000, 1000000, 500000, 250000, 200000},
       {0, 1, 2, 3, 4},
       "PLWGHZZEKUQAJYX"},
      {"a lower total than the playthrough's entry changes nothing",
       {{9, 600000}, {9, 300000}},
       {2000000, 1000000, 600000, 500000, 250000},
       {0, 1, 9, 2, 3},
       "PLWGHZABCZEKUQA"},
      {"the last entry's own game replaces itself in place",
       {{4, 210000}},
       {2000000, 1000000, 500000, 250000, 210000},
       {0, 1, 2, 3, 4},
       "PLWGHZZEKUQAABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    defaultTable();
    // No default entry has these initials, so ABC in the joined string shows where the new entry
    // landed.
    std::memcpy(gEnteredInitials, "ABC", 3);
    for (const Step& s : c.steps) {
      // Only the score is an argument; the insertion takes the playthrough and the initials from
      // globals, so both must be set before the call.
      gGameNumber = s.game;
      SAVEGAME_InsertHiscore(s.score);
    }
    std::string initials;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(gHiscoreTable.score[i], c.score[i]) << i;
      EXPECT_EQ(gHiscoreTable.gameNumber[i], c.game[i]) << i;
      initials.append(gHiscoreTable.initials[i], 3);
    }
    EXPECT_EQ(initials, c.initials);
  }
}

TEST_F(SaveGame, MarkersStandForAMissingPlayerAndAreNotApplied) {
  // The writer's default fields give a mission the checks accept. The 0 that SetUp leaves would
  // make the check of the record below fail for another reason.
  setState(SaveSlotFields{}, nullptr);
  SAVE_RECORD r{};
  SAVE_BuildRecord(&r);
  EXPECT_EQ(r.health, 12345.0f);
  EXPECT_EQ(r.rage, 54321.0f);
  // SetUp cleared the flags and setState() doesn't touch them, so it is the build without a player
  // that sets this bit.
  EXPECT_EQ(gGameFlags & 0x10u, 0x10u);
  // A null result means the record is accepted.
  EXPECT_EQ(SAVE_CheckRecord(r), nullptr);  // the markers pass the checks
  // 3 is neither the marker nor a value in the record, so it still being there proves that the
  // apply left rage alone.
  gRage = 3.0f;
  SAVE_ApplyRecord(&r);
  EXPECT_EQ(gRage, 3.0f);
  LEVEL_OBJECT player;
  player.health = 10.0f;
  gPlayerLevelObject = &player;
  r.health = 55.0f, r.rage = 66.0f;
  SAVE_ApplyRecord(&r);
  EXPECT_EQ(player.health, 55.0f);
  EXPECT_EQ(gRage, 66.0f);
  // With a player present, the build reads the live values again rather than keeping what the
  // record held.
  SAVE_BuildRecord(&r);
  EXPECT_EQ(r.health, 55.0f);
  EXPECT_EQ(r.rage, 66.0f);
}

TEST_F(SaveGame, AnySaveExistsAnswersForAnyMatchingFile) {
  struct Case {
    const char* file;  // written into the folder; null for none
    bool exists;
  };
  // The name decides, not the content: case is ignored, the extension must end the name, and
  // neither the high-score file nor another prefix counts.
  const Case cases[] = {{nullptr, false},        {"hiscores.dat", false}, {"Ravvik03.SAV", true},
                        {"ravvik07.sav", true},  {"Ravvik.SAV.tmp", false}, {"Other01.SAV", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "empty");
    // The folder is emptied for each case, or a save from an earlier one would answer for the
    // next.
    fs::remove_all(save());
    makeSave();
    if (c.file) writeBytes(save() / c.file, {1, 2, 3});  // short: still a save file
    EXPECT_EQ(SAVE_AnySaveExists(), c.exists);
  }
  fs::remove_all(save());
  EXPECT_FALSE(SAVE_AnySaveExists());  // the folder is made and found empty
  EXPECT_TRUE(fs::is_directory(save()));
}

TEST_F(SaveGame, EveryFieldRoundTripsInTheWritersBytes) {
  const SaveSlotFields f = everyField();
  LEVEL_OBJECT player;
  setState(f, &player);
  // gSaveRecord was cleared in SetUp, so its reserved bytes are zero and don't disturb the
  // comparison with the writer's image.
  SAVE_BuildRecord(&gSaveRecord);
  uint8_t image[SAVE_RECORD_BYTES];
  SAVE_EncodeRecord(gSaveRecord, image);
  const std::vector<uint8_t> expected = toollib::saveSlotImage(f);
  EXPECT_EQ(std::vector<uint8_t>(image, image + SAVE_RECORD_BYTES), expected);
  ASSERT_EQ(SAVE_WriteSlot(0, 0, &gSaveRecord, 3), 0);
  EXPECT_EQ(readBytes(save() / "Ravvik03.SAV"), expected);
  // Writing a slot also writes the high-score table, but inserts nothing: the total of 1234567
  // would have gone second in the default table.
  EXPECT_EQ(readBytes(save() / "hiscores.dat"), toollib::hiscoreImage(HiscoreFields{}));

  scrambleState();
  // scrambleState() leaves these two alone, so they are changed here; otherwise the checks after
  // the load would pass on the old values.
  player.health = 1.0f;
  gRage = 2.0f;
  SAVE_RECORD read{};
  // The last argument is 1 because the checks below need the read to apply the record to the game
  // state as well as fill it in.
  ASSERT_EQ(SAVE_ReadSlot(0, 0, &read, 3, 1), 1);
  // This covers the reserved bytes too, which the checks of single fields below would miss.
  EXPECT_EQ(std::memcmp(&read, &gSaveRecord, sizeof read), 0);
  EXPECT_EQ(gMission & 0xFFFF, 7u);
  EXPECT_EQ((gMission >> 18) & 0xFF, 5u);
  // These six bits were all ones before the load, so they show that it replaced the mission and
  // costume without overwriting the whole word.
  EXPECT_EQ(gMission & 0xFC000000u, 0xFC000000u);  // the other bits are kept
  EXPECT_EQ(gStartPoint, -3);
  EXPECT_EQ(gStrikeLevel, 2);
  EXPECT_EQ(gInfoDialogsShown, f.infoDialogsShown);
  EXPECT_EQ(std::memcmp(gUnlockFlags, f.unlockFlags, 4), 0);
  EXPECT_EQ(gMovieUnlocks, f.movieUnlocks);
  EXPECT_EQ(player.health, 37.5f);
  EXPECT_EQ(gRage, 81.25f);
  EXPECT_EQ(gDogTagTotal, 44);
  EXPECT_EQ(gDossierFileCount, 9);
  EXPECT_EQ(gComicCoverCount, 5);
  EXPECT_EQ(gMovieUnlockCount, 17);
  EXPECT_EQ(gComicCoverBits, 0x5Bu);
  EXPECT_EQ(gDossierFileBits, 0xBEEFu);
  EXPECT_EQ(gActPart, 3);
  EXPECT_EQ(gTotalScore, 1234567);
  EXPECT_EQ(gMovieVolume, 40);
  EXPECT_EQ(gSfxVolume, 75);
  EXPECT_EQ(gMusicVolume, 0);
  EXPECT_EQ(gVibrationOption, 0);
  EXPECT_EQ(gKeptOptionWords[0], 0xDEADBEEFu);
  EXPECT_EQ(gKeptOptionWords[1], 7u);
  EXPECT_EQ(gStickDirectionOption, 1);
  EXPECT_EQ(std::string(gEnteredInitials, 3), "K9 ");
  EXPECT_EQ(gInitialsReservedByte, 0x5A);
  // The game number stays for the mission start to take from the record.
  gGameNumber = 0;
  SAVE_ApplyRecord(&read);
  EXPECT_EQ(gGameNumber, 0);
  EXPECT_EQ(read.gameNumber, 12);
  // A loaded record keeps reserved bytes through a rebuild.
  SaveSlotFields withReserved = f;
  // The three offsets are even, so the bytes count towards the checksum and raise it by 0x11 +
  // 0x22 + 0x33 = 102. The rebuild must therefore keep them and also include them in its new sum.
  withReserved.reserved = {{0x02, 0x11}, {0x44, 0x22}, {0x60, 0x33}};
  writeBytes(save() / "Ravvik04.SAV", toollib::saveSlotImage(withReserved));
  ASSERT_EQ(SAVE_ReadSlot(0, 0, &read, 4, 0), 1);
  // Restores the fields, so that the reserved bytes are the one thing that sets this image apart
  // from the first.
  setState(f, &player);
  SAVE_BuildRecord(&read);
  SAVE_EncodeRecord(read, image);
  EXPECT_EQ(std::vector<uint8_t>(image, image + SAVE_RECORD_BYTES), toollib::saveSlotImage(withReserved));
}

TEST_F(SaveGame, ASlotFailingACheckReadsAsUnread) {
  struct Case {
    const char* name;
    void (*edit)(SaveSlotFields&);
    bool taken;
  };
  // Each refused case breaks one rule, often just beyond an accepted limit: missions 1 to 9,
  // strike levels 0 to 3, at most 26 movies, a start point that fits a signed byte. The writer
  // sums the image after the edit, so the checksum is right and the refusal comes from the field
  // itself. Only the checksum case turns that off with sumIt.
  const Case cases[] = {
      {"the writer's defaults", [](SaveSlotFields&) {}, true},
      {"no-player markers", [](SaveSlotFields& f) { f.health = 12345.0f, f.rage = 54321.0f; }, true},
      {"mission 9, strike 3, costume -1, volumes 0", [](SaveSlotFields& f) {
         f.mission = 9, f.strikeLevel = 3, f.costume = -1, f.movieVolume = f.sfxVolume = f.musicVolume = 0;
       }, true},
      {"26 movies", [](SaveSlotFields& f) { f.movieUnlockCount = 26; }, true},
      {"version 9", [](SaveSlotFields& f) { f.version = 9; }, false},
      {"a wrong checksum", [](SaveSlotFields& f) { f.sumIt = false, f.checksum = 1; }, false},
      {"mission 0", [](SaveSlotFields& f) { f.mission = 0; }, false},
      {"mission 10", [](SaveSlotFields& f) { f.mission = 10; }, false},
      {"start point -128", [](SaveSlotFields& f) { f.startPoint = -128; }, true},
      {"start point 128, no signed byte", [](SaveSlotFields& f) { f.startPoint = 128; }, false},
      {"strike level -1", [](SaveSlotFields& f) { f.strikeLevel = -1; }, false},
      {"strike level 4", [](SaveSlotFields& f) { f.strikeLevel = 4; }, false},
      {"costume -2", [](SaveSlotFields& f) { f.costume = -2; }, false},
      {"costume 7", [](SaveSlotFields& f) { f.costume = 7; }, false},
      {"music volume 101", [](SaveSlotFields& f) { f.musicVolume = 101; }, false},
      {"vibration 2", [](SaveSlotFields& f) { f.vibration = 2; }, false},
      {"evades 2", [](SaveSlotFields& f) { f.evadeControls = 2; }, false},
      {"an initial outside the font", [](SaveSlotFields& f) { f.initials = "A\x01" "B"; }, false},
      {"health not a number", [](SaveSlotFields& f) { f.health = std::nanf(""); }, false},
      {"rage infinite", [](SaveSlotFields& f) { f.rage = INFINITY; }, false},
      {"27 movies", [](SaveSlotFields& f) { f.movieUnlockCount = 27; }, false},
      {"game number 2147483647", [](SaveSlotFields& f) { f.gameNumber = INT32_MAX; }, false},
  };
  makeSave();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveSlotFields f;
    c.edit(f);
    writeBytes(save() / "Ravvik02.SAV", toollib::saveSlotImage(f));
    // Done again for each case, since an accepted slot changes the game state.
    scrambleState();
    SAVE_RECORD read{};
    // 77 is a mark: an accepted slot overwrites it with 10, and a refused one must leave it.
    read.version = 77;
    EXPECT_EQ(SAVE_ReadSlot(0, 0, &read, 2, 1), c.taken ? 1 : 0);
    EXPECT_EQ(read.version, c.taken ? 10 : 77);         // an unread slot leaves the record
    EXPECT_EQ(gStrikeLevel, c.taken ? f.strikeLevel : -1);  // and the game state
  }
  // A short file, a long one, an empty one and none at all.
  const std::vector<uint8_t> whole = toollib::saveSlotImage(SaveSlotFields{});
  // One byte too few and one too many show that the size must match exactly. The long file begins
  // with a whole, valid slot and is still refused.
  const std::vector<std::vector<uint8_t>> sizes = {
      {}, std::vector<uint8_t>(whole.begin(), whole.end() - 1), [&] { auto v = whole; v.push_back(0); return v; }()};
  for (const auto& bytes : sizes) {
    writeBytes(save() / "Ravvik02.SAV", bytes);
    scrambleState();
    SAVE_RECORD read{};
    EXPECT_EQ(SAVE_ReadSlot(0, 0, &read, 2, 1), 0) << bytes.size();
    EXPECT_EQ(gStrikeLevel, -1);
  }
  SAVE_RECORD read{};
  // Nothing in this test writes slot 5, so this is the case of a file that doesn't exist.
  EXPECT_EQ(SAVE_ReadSlot(0, 0, &read, 5, 1), 0);
}

TEST_F(SaveGame, TheHighScoreFileIsTakenOnlyWholeAndSound) {
  HiscoreFields mine;
  // Above the largest signed 32-bit value, 2147483647, so a score handled as signed would come out
  // negative.
  mine.score[0] = 3000000000u;
  mine.initials[1] = "XYZ";
  // Initials with a character outside the font don't cause the file to be refused; the whole
  // entry's initials become AAA and the rest of the table is taken.
  mine.initials[2] = std::string("\x02QQ", 3);
  mine.gameNumber[4] = 40;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool taken;
  };
  const std::vector<uint8_t> image = toollib::hiscoreImage(mine);
  // Differs from the accepted table in one game number only, so the refusal can have no other
  // cause.
  HiscoreFields top = mine;
  top.gameNumber[2] = INT32_MAX;
  const Case cases[] = {
      {"56 bytes", image, true},
      {"55 bytes", std::vector<uint8_t>(image.begin(), image.end() - 1), false},
      {"57 bytes", [&] { auto v = image; v.push_back(1); return v; }(), false},
      {"empty", {}, false},
      {"game number 2147483647", toollib::hiscoreImage(top), false},
  };
  makeSave();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    defaultTable();
    writeBytes(save() / "hiscores.dat", c.bytes);
    // The result is 1 for a refused file too, so only the table shows whether the file was taken.
    EXPECT_EQ(SAVE_LoadHiscores(), 1);
    EXPECT_EQ(gHiscoreTable.score[0], c.taken ? 3000000000u : 2000000u);
    EXPECT_EQ(std::string(gHiscoreTable.initials[1], 3), c.taken ? "XYZ" : "GHZ");
    EXPECT_EQ(std::string(gHiscoreTable.initials[2], 3), c.taken ? "AAA" : "ZEK");  // outside the font
    EXPECT_EQ(gHiscoreTable.gameNumber[4], c.taken ? 40 : 4);
    // The largest game number follows the table: 40 from the accepted file, 4 from the defaults.
    EXPECT_EQ(FE_PLAYERPOINTS_MaxGameNumber(), c.taken ? 40 : 4);
  }
  fs::remove(save() / "hiscores.dat");
  defaultTable();
  // 7 is not the default score, so it also shows that the load doesn't put the defaults back.
  gHiscoreTable.score[0] = 7;
  SAVE_LoadHiscores();
  EXPECT_EQ(gHiscoreTable.score[0], 7u);  // a missing file keeps the table
  // Start-up removes what broken writes left behind, whatever its case.
  writeBytes(save() / "Ravvik01.SAV.tmp", {1});
  writeBytes(save() / "ravvik05.sav.tmp", {1});
  writeBytes(save() / "hiscores.dat.tmp", {1});
  // This name belongs to neither a slot nor the high-score file, so it must survive: the clean-up
  // can't go by the extension alone.
  writeBytes(save() / "notes.tmp", {1});
  SAVE_LoadHiscores();
  EXPECT_FALSE(fs::exists(save() / "Ravvik01.SAV.tmp"));
  EXPECT_FALSE(fs::exists(save() / "ravvik05.sav.tmp"));
  EXPECT_FALSE(fs::exists(save() / "hiscores.dat.tmp"));
  EXPECT_TRUE(fs::exists(save() / "notes.tmp"));
}

TEST_F(SaveGame, TheLargestGameNumberIsComparedSignedFromZero) {
  // In the last row, -2000000000 read as unsigned would be 2294967296 and would win over 100.
  const std::pair<std::vector<int32_t>, int32_t> rows[] = {
      {{0, 1, 2, 3, 4}, 4}, {{0, 1, 2, 3, 5}, 5}, {{-7, -1, -2, -3, -4}, 4}, {{100, 1, -2000000000, 3, 4}, 100}};
  for (const auto& [numbers, max] : rows) {
    for (int i = 0; i < 5; ++i) gHiscoreTable.gameNumber[i] = numbers[i];
    EXPECT_EQ(FE_PLAYERPOINTS_MaxGameNumber(), max);
  }
}

// Lets a write go on while the count is below 64 and stops it from there. A slot is longer than
// that, since its checksum starts at offset 140.
bool gFailFrom64(size_t written) { return written < 64; }

TEST_F(SaveGame, AFailedWriteKeepsTheOldSlotAndLeavesNoTemporaryFile) {
  makeSave();
  // The default fields differ from everyField(), so the old slot and the new record can be told
  // apart by their bytes.
  const std::vector<uint8_t> old = toollib::saveSlotImage(SaveSlotFields{});
  writeBytes(save() / "Ravvik03.SAV", old);
  setState(everyField(), nullptr);
  SAVE_BuildRecord(&gSaveRecord);
  // The disk fills part-way through the slot (the 56-byte high-score file fits).
  ini_set_write_hook(gFailFrom64);
  EXPECT_NE(SAVE_WriteSlot(0, 0, &gSaveRecord, 3), 0);
  // Cleared before the next part, so that the failure there comes from the rename and not from the
  // hook.
  ini_set_write_hook(nullptr);
  EXPECT_EQ(readBytes(save() / "Ravvik03.SAV"), old);
  EXPECT_TRUE(fs::exists(save() / "hiscores.dat"));
  // The rename fails: a folder stands in the target's place.
  fs::create_directories(save() / "Ravvik06.SAV" / "inside");
  EXPECT_NE(SAVE_WriteSlot(0, 0, &gSaveRecord, 6), 0);
  EXPECT_TRUE(fs::is_directory(save() / "Ravvik06.SAV"));
  EXPECT_EQ(readBytes(save() / "Ravvik03.SAV"), old);
  // One pass covers both failures above, the write that stopped part-way and the rename that
  // didn't go through.
  for (const auto& e : fs::directory_iterator(save()))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  // A failed high-score write is silent: the slot is still written.
  fs::remove(save() / "hiscores.dat");
  fs::create_directories(save() / "hiscores.dat" / "inside");
  EXPECT_EQ(SAVE_WriteSlot(0, 0, &gSaveRecord, 3), 0);
  // The bytes are compared as well, so that a returned 0 can't hide a slot that was left as it
  // was.
  EXPECT_NE(readBytes(save() / "Ravvik03.SAV"), old);
  // Without a folder to write into, the write fails too.
  std::snprintf(gBaseDir, sizeof gBaseDir, "%s", (dir_ / "missing" / "deeper").string().c_str());
  EXPECT_NE(SAVE_WriteSlot(0, 0, &gSaveRecord, 3), 0);
}
}  // namespace
