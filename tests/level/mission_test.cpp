// The mission file: chunks, fix-ups as checked offsets, the root's tables and the record checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "chunkwriter.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "render/chunkfile.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "support/mission_fixture.h"

using toollib::ChunkBody;
using toollib::ChunkStream;
using toollib::MissionWriter;
using toollib::ScriptAsm;

namespace {
// The callers pass temporaries such as m.file(), which die at the end of the statement while the
// root is read afterwards, so the root must not point into these bytes. A refused stream gives
// null and leaves its reason in why.
std::unique_ptr<MISSION_ROOT> read(const std::vector<uint8_t>& bytes, const char** why) {
  return missionReadStream(bytes.data(), bytes.size(), why);
}

// Wraps each body, in the order given, in a DSMW chunk with its own fix-up list. The defaults give
// a stream the reader accepts; a test overrides the version to get one that is refused.
std::vector<uint8_t> withChunks(const std::vector<ChunkBody>& bodies, uint16_t version = 106, bool term = true) {
  ChunkStream s;
  for (const ChunkBody& b : bodies) s.relocChunk("DSMW", b, version, 1);
  if (term) s.term();
  return s.bytes();
}

// The smallest mission these tests load. Each call returns a fresh writer, so a test may add to
// its copy or empty its tables without touching another's. Weapons and model names come in pairs
// so that a lookup that always answers the first entry would show.
MissionWriter oneRoom() {
  MissionWriter m;
  m.groups.push_back({"g0", -1});
  m.rooms.push_back({"r0", 0});
  m.types.push_back({"hero_model", 1, 100, 250.0f, 0, -1});
  // addObject runs inside the initializer and creates object 0 in room 0; its index becomes the
  // character's object. Later checks rely on that record being first and on its height of 2.
  m.characters.push_back({"hero", 0, m.addObject(1, 2, 3, 0), 0});
  m.weapons.push_back({"pistol"});
  m.weapons.push_back({"rifle"});
  m.modelNames = {"crate", "barrel"};
  return m;
}
}  // namespace

TEST(MissionFile, ChallengeMissionsHaveOneFilePerLanguage) {
  struct Case {
    const char* name;
    int32_t language;
    const char* expected;
  } cases[] = {
      {"data\\levels\\m3_challenge.dsm", 3, "data\\levels\\m3_challengeG.dsm"},
      {"data\\levels\\m3_challenge.dsm", 0, "data\\levels\\m3_challenge.dsm"},
      {"data\\levels\\m3_challenge.dsm", 1, "data\\levels\\m3_challengeF.dsm"},
      {"data\\levels\\m3_challenge.dsm", 2, "data\\levels\\m3_challengeS.dsm"},
      {"data\\levels\\m3_challenge.dsm", 4, "data\\levels\\m3_challengeI.dsm"},
      {"data\\levels\\m3_challenge.dsm", 9, "data\\levels\\m3_challengeE.dsm"},
      {"data\\levels\\m3.dsm", 3, "data\\levels\\m3.dsm"},
  };
  // The letter goes in before the extension: language 3 turns m3_challenge.dsm into
  // m3_challengeG.dsm, language 0 adds none and the unlisted 9 gets E. The last row repeats
  // language 3 with an ordinary mission, whose name must come back unchanged.
  for (const Case& c : cases) {
    char out[256];
    missionLanguageName(c.name, c.language, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.language;
  }
}

TEST(MissionFile, ReadsInPlaceWithPointerWordsAsCheckedOffsets) {
  MissionWriter m = oneRoom();
  const char* why = nullptr;
  auto root = read(m.file(), &why);
  ASSERT_NE(root, nullptr) << why;
  EXPECT_EQ(root->tables[MT_ROOM].count, 1u);
  EXPECT_EQ(root->tables[MT_CHARACTER].count, 1u);
  EXPECT_EQ(root->tables[MT_LEVELGROUP].count, 1u) << "the group table is bounded by the block";
  EXPECT_EQ(root->playerCharacter, 0);
  EXPECT_EQ(root->modelNameCount, 2u);
  // Offsets count from the root at the start of the body. The record's first word leads to the
  // name, the word at 8 to the object record.
  uint32_t ch = m.recordOffset(MT_CHARACTER, 0);
  EXPECT_STREQ(missionText(root.get(), ch), "hero");
  EXPECT_EQ(missionPointer(root.get(), ch + 8), int64_t(m.recordOffset(MT_OBJECT, 0)));
  EXPECT_EQ(missionPointer(root.get(), ch + 20), -1) << "a zero word that is not listed is null";
  EXPECT_FLOAT_EQ(missionF32(root.get(), m.recordOffset(MT_OBJECT, 0) + 52), 2.0f);
}

TEST(MissionFile, OffsetZeroIsARealTarget) {
  // A fixed-up word holding 0 names the root itself, not null.
  ChunkBody b = oneRoom().body();
  // Taken before the word is appended, so it is the offset of the new word itself. At the end of
  // the body it disturbs no record written before it.
  uint32_t at = b.size();
  b.w.u32(0);
  b.fixups.push_back(at);
  const char* why = nullptr;
  auto root = read(withChunks({b}), &why);
  ASSERT_NE(root, nullptr) << why;
  // Null is told by the fix-up list, not by the value: this listed 0 answers offset 0, while an
  // unlisted 0 answers -1.
  EXPECT_EQ(missionPointer(root.get(), at), 0);
  EXPECT_TRUE(missionIsFixedUp(root.get(), at));
}

TEST(MissionFile, TheLastOfTwoRootChunksIsTheMission) {
  MissionWriter a = oneRoom();
  MissionWriter b = oneRoom();
  b.rooms.push_back({"r1", 0});
  const char* why = nullptr;
  auto root = read(withChunks({a.body(), b.body()}), &why);
  ASSERT_NE(root, nullptr) << why;
  // Two rooms means the second chunk replaced the first; a merge would give three, and keeping the
  // first would give one.
  EXPECT_EQ(root->tables[MT_ROOM].count, 2u);
}

TEST(MissionFile, DamagedFilesAreRefusedWithTheirMessages) {
  ChunkBody good = oneRoom().body();
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases;
  {
    // A well-formed stream that ends before it has delivered a root.
    ChunkStream s;
    s.term();
    cases.push_back({"TERM first", s.bytes(), "Level Load error"});
  }
  {
    ChunkStream s;
    // The body is the good one, so only the chunk's tag can cause the refusal.
    s.relocChunk("ANIM", good, 106, 1);
    s.term();
    cases.push_back({"unknown chunk", s.bytes(), "Unknown chunk type...\n"});
  }
  cases.push_back({"old editor", withChunks({good}, 105), "NEWCPE ID:106  EDITOR Mission ID:105 out of date"});
  {
    std::vector<uint8_t> cut = withChunks({good});
    cut.resize(cut.size() - 40);
    cases.push_back({"cut short", cut, "Level Load error"});
  }
  {
    ChunkBody twice = good;
    // The word stays valid and only the list is wrong. An entry applied twice would relocate its
    // word twice, so a repeat refuses the whole file.
    twice.fixups.push_back(twice.fixups.front());
    cases.push_back({"fix-up listed twice", withChunks({twice}), "twice"});
  }
  {
    ChunkBody outside = good;
    outside.fixups.push_back(outside.size() + 8);
    cases.push_back({"fix-up outside", withChunks({outside}), "outside"});
  }
  {
    ChunkBody small;
    small.zeros(100);
    cases.push_back({"short root", withChunks({small}), "shorter than its root"});
  }
  for (const Case& c : cases) {
    // Reset for each case, so a message left by the one before cannot pass for this one's.
    const char* why = nullptr;
    EXPECT_EQ(read(c.bytes, &why), nullptr) << c.label;
    // Must stop the test here, since building a std::string from null is undefined.
    ASSERT_NE(why, nullptr) << c.label;
    EXPECT_NE(std::string(why).find(c.message), std::string::npos) << c.label << ": " << why;
  }
}

TEST(MissionFile, TableAndRecordChecks) {
  MissionWriter m = oneRoom();
  // The script, trigger and character group exist so that the pokes below have a record 0 of each
  // kind to damage. The trigger starts with the accepted type 8.
  ScriptAsm code;
  code.ret();
  m.addScript(code);
  m.triggers.push_back({{MT_OBJECT, 0}, 0, 8, {0}, 0, 0, -1});
  m.charGroups.push_back({{0}});
  // Each poke damages one thing in an otherwise good body. The huge count 0x40000000 times any
  // record size divisible by four is 0 in 32 bits, so a bounds check on a wrapped product would
  // let it through. The character's word at 12 becomes 8 without a fix-up entry: unlisted words
  // may only be zero.
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas can capture nothing and get the body and the writer
    // as arguments.
    void (*poke)(ChunkBody& b, const MissionWriter& m);
  } cases[] = {
      {"negative count", [](ChunkBody& b, const MissionWriter&) { b.put32(12, 0xFFFFFFFFu); }},
      {"count past the block", [](ChunkBody& b, const MissionWriter&) { b.put32(12, 0x7FFFFFFFu); }},
      {"huge count", [](ChunkBody& b, const MissionWriter&) { b.put32(4, 0x40000000u); }},
      {"table off its word", [](ChunkBody& b, const MissionWriter&) { b.put32(8, le::u32(b.w.bytes.data() + 8) + 1u); }},
      {"room id past the rooms",
       [](ChunkBody& b, const MissionWriter& m) { b.put32(m.recordOffset(MT_OBJECT, 0) + 64, 1); }},
      {"room id below -1",
       [](ChunkBody& b, const MissionWriter& m) { b.put32(m.recordOffset(MT_OBJECT, 0) + 64, uint32_t(-2)); }},
      {"trigger type 61", [](ChunkBody& b, const MissionWriter& m) { b.put32(m.recordOffset(MT_TRIGGER, 0) + 12, 61); }},
      {"trigger type -1",
       [](ChunkBody& b, const MissionWriter& m) { b.put32(m.recordOffset(MT_TRIGGER, 0) + 12, uint32_t(-1)); }},
      {"pointer not fixed up", [](ChunkBody& b, const MissionWriter& m) { b.put32(m.recordOffset(MT_CHARACTER, 0) + 12, 8); }},
      {"character's object off a record",
       [](ChunkBody& b, const MissionWriter& m) {
         // Four bytes further still lies inside the block but no longer at the start of an object
         // record, so a bounds check alone would not catch it.
         uint32_t at = m.recordOffset(MT_CHARACTER, 0) + 8;
         b.put32(at, le::u32(b.w.bytes.data() + at) + 4);
       }},
      {"member count past the block",
       [](ChunkBody& b, const MissionWriter& m) { b.put32(m.recordOffset(MT_CHARGROUP, 0) + 8, 100000); }},
      {"text without its end",
       [](ChunkBody& b, const MissionWriter& m) {
         uint32_t at = m.recordOffset(MT_ROOM, 0);
         // Follows the room's name and overwrites everything from there to the end of the block,
         // leaving no zero byte to end the text.
         uint32_t text = le::u32(b.w.bytes.data() + at);
         std::memset(b.w.bytes.data() + text, 'x', b.size() - text);
       }},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so damage does not add up; the offsets fit because they come from
    // the same writer.
    ChunkBody b = m.body();
    c.poke(b, m);
    const char* why = nullptr;
    EXPECT_EQ(read(withChunks({b}), &why), nullptr) << c.label;
    EXPECT_NE(why, nullptr) << c.label;
  }
}

TEST(MissionFile, RecordsTheOtherModulesRead) {
  MissionWriter m = oneRoom();
  ASSERT_TRUE(test_support::loadMission(m));
  EXPECT_STREQ(Mission_GetModelName(1), "barrel");
  EXPECT_EQ(Mission_GetModelName(2), nullptr);
  EXPECT_EQ(Mission_GetModelName(-1), nullptr);
  void* room = test_support::missionRecordAddress(MT_ROOM, 0);
  EXPECT_EQ(Mission_GetRoomIndex(room), 0);
  // An address inside a record is no room: only a record's start has an index.
  EXPECT_EQ(Mission_GetRoomIndex(static_cast<uint8_t*>(room) + 4), -1);
  EXPECT_EQ(Mission_GetRoomLevelGroup(-1), nullptr);
  EXPECT_EQ(static_cast<void*>(Mission_GetRoomLevelGroup(0)), test_support::missionRecordAddress(MT_LEVELGROUP, 0));
  EXPECT_EQ(Mission_IsRoomLoaded(0), 0);
  const uint8_t* rifle = Mission_FindWeaponRecord("rifle");
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(static_cast<const void*>(rifle), test_support::missionRecordAddress(MT_WEAPON, 1));
  // An unknown name falls back to the first weapon, so a non-null answer does not prove that the
  // name was found.
  EXPECT_EQ(static_cast<const void*>(Mission_FindWeaponRecord("cannon")),
            test_support::missionRecordAddress(MT_WEAPON, 0));
  test_support::unloadMission();

  MissionWriter none = oneRoom();
  none.weapons.clear();
  ASSERT_TRUE(test_support::loadMission(none));
  EXPECT_EQ(Mission_FindWeaponRecord("pistol"), nullptr) << "no records: null, not the table's address";
  test_support::unloadMission();
}

TEST(MissionFile, AMissingFileIsALoadErrorThatDoesNotStopTheProgram) {
  EXPECT_EQ(Mission_ReadDsm("data\\levels\\no_such_mission.dsm"), nullptr);
  EXPECT_NE(std::string(gDebugText).find("Level Load error"), std::string::npos);
  EXPECT_EQ(gMissionRoot, nullptr);
}

TEST(MissionFile, ReadsTheNamedFileAndPublishesIt) {
  const std::vector<uint8_t> bytes = oneRoom().file();
  FILE* f = std::fopen("mission_read.dsm", "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Closed before the read, as buffered bytes may not have reached the file until then.
  std::fclose(f);
  MISSION_ROOT* root = Mission_ReadDsm("mission_read.dsm");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(gMissionRoot, root);
  EXPECT_EQ(gRoomLevelData, root);
  Mission_FreeRoot();
  EXPECT_EQ(gRoomLevelData, nullptr);
  std::remove("mission_read.dsm");
}

TEST(MissionFile, ABlockABundleDeliveredIsCheckedWithItsFixUps) {
  ChunkBody b = oneRoom().body();
  // The list is packed as little-endian 32-bit words, so offset 0x1234 becomes 34 12 00 00. The
  // count passed with it is in entries, not bytes.
  std::vector<uint8_t> list;
  for (uint32_t f : b.fixups)
    for (int k = 0; k < 4; ++k) list.push_back(uint8_t(f >> (8 * k)));
  const char* why = nullptr;
  // The root reads the caller's block in place and does not own it, so b has to outlive root.
  auto root = missionAdoptBlock(b.w.bytes.data(), b.size(), list.data(), uint32_t(b.fixups.size()), &why);
  ASSERT_NE(root, nullptr) << why;
  EXPECT_EQ(root->owned, nullptr) << "the bundle's bin keeps the memory";
  EXPECT_EQ(root->data, b.w.bytes.data()) << "read in place";
  EXPECT_EQ(root->tables[MT_CHARACTER].count, 1u);
  list.insert(list.end(), list.begin(), list.begin() + 4);  // the first slot again
  EXPECT_EQ(missionAdoptBlock(b.w.bytes.data(), b.size(), list.data(), uint32_t(b.fixups.size() + 1), &why), nullptr);
  EXPECT_EQ(std::string(why), kChunkFixupTwice);
}
