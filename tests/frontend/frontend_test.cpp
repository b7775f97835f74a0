// The mission loader: the file it names by row, language and held playthrough, the number and
// start point it takes from mission files of the writer, and the files it refuses with the
// game state left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chunkwriter.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "frontend/frontend.h"
#include "frontend/savegame.h"
#include "level/mission.h"
#include "render/chunkfile.h"
#include "render/text.h"
#include "missionwriter.h"
#include "support/mission_files.h"

namespace {
using test_support::MissionFolder;
using toollib::ChunkBody;
using toollib::ChunkStream;
using toollib::MissionWriter;

// Only the mission number differs from the writer's tiny mission, so a test that feeds these bytes
// to the loader sees the effect of that field alone. The parameter is signed 8 bits, hence -1 and
// 127 can be written.
std::vector<uint8_t> missionBytes(int8_t number) {
  MissionWriter m = toollib::tinyMission();
  m.missionNumber = number;
  return m.file();
}

// The loader works on globals, so each test starts from a known state and TearDown clears what a
// test left for those that run after it.
class FeLoadMission : public testing::Test {
 protected:
  void SetUp() override {
    gGameFlags = 0;
    gMission = 0;
    // 7 is no case's expected start point after a successful load, so finding it afterwards means
    // the loader did not write one.
    gStartPoint = 7;
    gTextLanguage = 0;
    gSaveRecord = SAVE_RECORD{};
    gMissionFileName[0] = 0;
  }
  void TearDown() override {
    gGameFlags = 0;
    gMission = 0;
    // The table test switches language through this same call, so it is undone the same way rather
    // than by writing gTextLanguage.
    textSelectLanguage(0);
    gSaveRecord = SAVE_RECORD{};
    gMissionFileName[0] = 0;
  }
};

TEST_F(FeLoadMission, NamesTheFileAndTakesItsNumberAndDefaultStartPoint) {
  MissionFolder folder("names");
  struct Case {
    const char* label;
    // With flag 0x10 set and useList 0 the held record picks the file and the row is ignored: row
    // 5 with record mission 3 opens mission3.dsm. A nonzero useList makes the row count again.
    int32_t row, useList;
    uint32_t flags;        // gGameFlags before
    int16_t recordMission; // the held record's mission
    int32_t costume;       // the held record's costume
    int32_t language;
    int32_t file;
    const char* suffix;
    // Kept apart from the file's number because the two may differ: mission16.dsm holds 4, and 4
    // is what must be returned and stored.
    int8_t number;  // the number the file holds
    const char* path;
    int32_t startPoint;
    uint32_t costumeBits;  // bits 18-25 of gMission after
  } cases[] = {
      {"first row, English", 0, 0, 0, 0, 0, 0, 1, "", 1, "data\\levels\\mission1.dsm", 29, 0},
      {"row 2 in German", 2, 0, 0, 0, 0, 3, 3, "G", 3, "data\\levels\\mission3G.dsm", 0, 0},
      {"Italian file 5", 4, 0, 0, 0, 0, 4, 5, "I", 5, "data\\levels\\mission5I.dsm", 46, 0},
      {"French and Spanish suffixes", 1, 0, 0, 0, 0, 1, 2, "F", 2, "data\\levels\\mission2F.dsm", 55, 0},
      {"Spanish", 6, 0, 0, 0, 0, 2, 7, "S", 7, "data\\levels\\mission7S.dsm", 67, 0},
      {"a continue of mission 6 opens file 4", 0, 0, 0x10, 6, 3, 0, 4, "", 6, "data\\levels\\mission4.dsm", 0, 3},
      {"a continue of mission 3 opens file 3", 5, 0, 0x10, 3, 0, 0, 3, "", 3, "data\\levels\\mission3.dsm", 0, 0},
      {"the next mission takes the row though a playthrough is held", 7, 1, 0x10, 3, 2, 0, 8, "", 8,
       "data\\levels\\mission8.dsm", 79, 0},
      {"challenge mode keeps start point 0", 1, 0, 0x20, 0, 0, 0, 2, "", 2, "data\\levels\\mission2.dsm", 0, 0},
      {"number 9 starts at 89", 8, 0, 0, 0, 0, 0, 9, "", 9, "data\\levels\\mission9.dsm", 89, 0},
      {"the last two test rows share file 16", 16, 0, 0, 0, 0, 0, 16, "", 4, "data\\levels\\mission16.dsm", 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    folder.writeMission(c.file, c.number, c.suffix);
    gGameFlags = c.flags;
    // The low 0x55 is a stale number that must be gone afterwards, as the low 16 bits are compared
    // with the file's number.
    gMission = 0x80000000u | (0x7Fu << 18) | 0x55u;  // a high bit and costume bits kept or replaced
    gStartPoint = 7;
    textSelectLanguage(c.language);
    gSaveRecord.mission = uint16_t(c.recordMission);
    gSaveRecord.costume = c.costume;
    EXPECT_EQ(FE_LoadMission(c.row, c.useList), uint32_t(c.number));
    EXPECT_STREQ(gMissionFileName, c.path);
    EXPECT_EQ(gMission & 0xFFFFu, uint32_t(c.number));
    EXPECT_EQ(gMission & 0x80000000u, 0x80000000u);
    const uint32_t costume = (gMission >> 18) & 0xFFu;
    // The costumeBits column counts only when a playthrough is continued, as with record costume 3
    // giving 3. In the other cases the 0x7F set above must survive.
    EXPECT_EQ(costume, (c.flags & 0x10) && !c.useList ? c.costumeBits : 0x7Fu);
    EXPECT_EQ(gStartPoint, c.startPoint);
    // Success adds bit 0 and keeps the flags already there, so 0x10 becomes 0x11.
    EXPECT_EQ(gGameFlags, c.flags | 1u);
    // Without this a later case that built the wrong name could still open a file left by an
    // earlier one.
    folder.remove(std::string("mission") + std::to_string(c.file) + c.suffix + ".dsm");
  }
}

// Calls the parser directly on bytes in memory, so neither file names nor the game state play a
// part.
TEST_F(FeLoadMission, ReadsTheNumberOfTheFirstMissionChunk) {
  MissionWriter a = toollib::tinyMission(), b = toollib::tinyMission();
  a.missionNumber = 2;
  b.missionNumber = 5;
  struct Case {
    const char* label;
    std::vector<const MissionWriter*> chunks;
    bool term;
    int32_t number;
  } cases[] = {
      {"one block, then TERM", {&a}, true, 2},
      {"of two blocks the first", {&a, &b}, true, 2},
      {"the other order", {&b, &a}, true, 5},
      {"no TERM: the file's end ends the walk", {&b}, false, 5},
      {"no mission block", {}, true, 0},
      {"nothing at all", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ChunkStream s;
    for (const MissionWriter* m : c.chunks) s.relocChunk("DSMW", m->body(), MISSION_EDITOR_VERSION, 1);
    if (c.term) s.term();
    // No case expects -5, so a result of 0 proves the parser wrote it even when there was no
    // mission block.
    int32_t number = -5;
    // Null is expected for streams without a mission block too. The parser just reports 0, and it
    // is FE_LoadMission that turns 0 away, as the next test shows.
    EXPECT_EQ(FE_ParseMissionNumber(s.bytes().data(), s.bytes().size(), &number), nullptr);
    EXPECT_EQ(number, c.number);
  }
}

// A file the loader refuses changes nothing and says why.
TEST_F(FeLoadMission, RefusesDamagedFilesAndLeavesTheStateAlone) {
  MissionFolder folder("refusals");
  const std::vector<uint8_t> good = missionBytes(3);
  // Builds a file that is whole except for the offset stored at byte 76 of the mission body, so
  // each bad target is tried alone.
  auto withRecordAt = [](uint32_t at) {
    ChunkBody body = toollib::tinyMission().body();
    body.put32(76, at);  // the slot stays listed once
    ChunkStream s;
    s.relocChunk("DSMW", body, MISSION_EDITOR_VERSION, 1);
    s.term();
    return s.bytes();
  };
  // Bad offsets are measured from here: 20 bytes before the end the record starts inside the block
  // but runs out of it, while 4 bytes past the end even its start is outside.
  const uint32_t bodySize = toollib::tinyMission().body().size();
  std::vector<uint8_t> unknown;
  {
    ChunkStream s;
    s.chunk("JUNK", toollib::bytesBody({1, 2, 3, 4}));
    s.term();
    unknown = s.bytes();
  }
  std::vector<uint8_t> unknownAfter = good;
  unknownAfter.resize(good.size() - 16);  // without TERM
  {
    ChunkStream s;
    s.chunk("JUNK", toollib::bytesBody({1, 2, 3, 4}));
    unknownAfter.insert(unknownAfter.end(), s.bytes().begin(), s.bytes().end());
  }
  std::vector<uint8_t> cut = good;
  cut.resize(good.size() / 2);
  std::vector<uint8_t> bigSize = good;
  // The value is 15 below the largest signed 32-bit number, so adding a header of 16 bytes to it
  // in signed arithmetic would overflow.
  le::put32(bigSize.data() + 4, 0x7FFFFFF0u);
  std::vector<uint8_t> onlyTerm;
  {
    ChunkStream s;
    s.term();
    onlyTerm = s.bytes();
  }
  struct Case {
    const char* label;
    bool present;
    std::vector<uint8_t> bytes;
    const char* message;  // null: taken
  } cases[] = {
      {"a missing file", false, {}, "Level err"},
      {"an empty file", true, {}, "Mission Number not set in Editor!"},
      {"a mission number of 0", true, missionBytes(0), "Mission Number not set in Editor!"},
      {"no mission block", true, onlyTerm, "Mission Number not set in Editor!"},
      {"an unknown chunk", true, unknown, "Unknown chunk type...\n"},
      {"an unknown chunk after the mission's: the mission's counts", true, unknownAfter, nullptr},
      {"a negative mission number", true, missionBytes(-1), "Mission number -1 is not one of 0..9"},
      {"a number past the start-point table", true, missionBytes(10), "Mission number 10 is not one of 0..9"},
      {"the largest byte", true, missionBytes(127), "Mission number 127 is not one of 0..9"},
      {"a chunk cut short", true, cut, "Level err"},
      {"a chunk size past the end", true, bigSize, "Level err"},
      {"the record past the block's end", true, withRecordAt(bodySize - 20), "Level err"},
      {"the record slot beyond the block", true, withRecordAt(bodySize + 4), kChunkFixupBadTarget},
      {"a null record slot", true, withRecordAt(0), "Level err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.present)
      folder.write("mission3.dsm", c.bytes);
    else
      folder.remove("mission3.dsm");
    // Mission 4 with bit 18 set differs from the 3 in the good file, so a partial update of either
    // the number or the costume would show.
    gMission = 0x40000u | 4u;
    gStartPoint = 7;
    gGameFlags = 0;
    std::strcpy(gMissionFileName, "data\\levels\\mission4.dsm");
    // Cleared for each case, or a message left by the case before could satisfy the search below.
    gDebugText[0] = 0;
    const uint32_t answer = FE_LoadMission(2, 0);
    // An accepted file does change the state, so the checks for untouched globals are skipped.
    if (!c.message) {
      EXPECT_EQ(answer, 3u);
      continue;
    }
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(gMission, 0x40000u | 4u);
    EXPECT_EQ(gStartPoint, 7);
    EXPECT_EQ(gGameFlags, 0u);
    EXPECT_STREQ(gMissionFileName, "data\\levels\\mission4.dsm");
    EXPECT_NE(std::strstr(gDebugText, c.message), nullptr) << gDebugText;
  }
}

// FE_LEVEL_LIST_ROWS itself is the first row past the end. useList is 1 so that the row is really
// what selects the file.
TEST_F(FeLoadMission, RefusesRowsOutsideTheList) {
  for (int32_t row : {-1, FE_LEVEL_LIST_ROWS, 1000}) {
    SCOPED_TRACE(row);
    gMission = 2;
    EXPECT_EQ(FE_LoadMission(row, 1), 0u);
    EXPECT_EQ(gMission, 2u);
    EXPECT_EQ(gGameFlags, 0u);
  }
}

}  // namespace
