#pragma once
// The mission file (".dsm"): its data block read in place, the root's tables, and checked reads
// of the records that missions, scripts and triggers use.
//
// The block keeps its 32-bit words as the file lays them out. A pointer word that the file lists
// for fix-up holds the offset of its target from the block's start (0 is the root itself, a real
// target); the fix-up bitmap says which words those are, so a pointer word is null exactly when
// it is 0 and not listed. Everything the game writes at run time that is a link (the level
// object made for a mission object, the verdict on each script) lives in native records beside
// the block; plain flag words are written in place.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ai/curve.h"

struct LEVEL_OBJECT;

// The tables of the root, in the order of their pointer words.
enum MISSION_TABLE_ID : uint8_t {
  MT_OBJECT,      // MISSION_OBJECT, 84 bytes
  MT_ROOM,        // MISSION_ROOM, 88 bytes, indexed by room id
  MT_CHARACTER,   // MISSION_CHARACTER, 64 bytes
  MT_PLACED,      // placed-object entries, 20 bytes
  MT_RECORD12,    // script-addressable 12-byte records
  MT_MODELCLASS,  // model classes, 104 bytes
  MT_SCRIPT,      // MISSION_SCRIPT, 12 bytes
  MT_TRIGGER,     // TRIGGER, 36 bytes
  MT_DCAM,        // director cameras, 204 bytes
  MT_ROUTE,       // routes, 28 bytes
  MT_SECCAM,      // security cameras, 48 bytes
  MT_CAMREC,      // camera records, 32 bytes
  MT_WEAPON,      // weapon records, 56 bytes
  MT_LEVELGROUP,  // LEVEL_GROUP, 16 bytes (no count: bounded by the block)
  MT_ITEMKIND,    // item kinds, 8 bytes
  MT_OBJPOINT,    // object points, 44 bytes
  MT_WORD,        // one-word records (no count: bounded by the block)
  MT_CHARGROUP,   // character groups, 20 bytes
  MT_DCAMBOX,     // director-camera boxes, 128 bytes
  MT_PSYS,        // particle-system placements, 24 bytes
  MT_ACTION1,     // first action-point list, 8 bytes
  MT_BBOX,        // bounding boxes, 60 bytes
  MT_ACTION2,     // second action-point list, 8 bytes
  MT_EMITTER,     // sound-emitter placements, 24 bytes
  MT_OBJECTIVE,   // objectives, 20 bytes
  MT_COUNT
};

struct MISSION_TABLE_SPEC {
  uint32_t pointerAt;
  int32_t countAt;  // -1: the table has no count and is bounded by the block
  uint32_t stride;
  const char* name;
};
extern const MISSION_TABLE_SPEC kMissionTables[MT_COUNT];

constexpr uint32_t MISSION_ROOT_SIZE = 240;
constexpr uint16_t MISSION_EDITOR_VERSION = 106;
constexpr int32_t TRIGGER_TYPE_COUNT = 61;

struct MISSION_TABLE {
  uint32_t offset = 0;  // of the first record
  uint32_t count = 0;   // records (0 for a missing table)
};

// One loaded mission block with its side records.
struct MISSION_ROOT {
  std::unique_ptr<uint8_t[]> owned;  // null when a bundle delivered the block
  uint8_t* data = nullptr;
  uint32_t size = 0;
  std::vector<uint64_t> fixed;  // bit per 32-bit word: listed for fix-up
  MISSION_TABLE tables[MT_COUNT];
  int64_t ambient = -1;          // offset of the ambient light record, -1 none
  uint32_t modelNameCount = 0;   // model-name pointer words after the root
  int32_t playerCharacter = -1;  // MISSION_CHARACTER whose type marks the player
  std::vector<LEVEL_OBJECT*> created;  // per MISSION_OBJECT: the level object made for it
  std::vector<uint8_t> scriptOk;       // per MISSION_SCRIPT: its code passed the verifier
  std::vector<uint8_t> weaponRefused;  // per weapon record: refused by the reader, never found
  std::vector<uint8_t> scriptNet;      // per MISSION_SCRIPT: words its code leaves pushed at return
  std::vector<uint8_t> scriptPeak;     // per MISSION_SCRIPT: deepest stack its run reaches
  std::vector<uint8_t> routeRefused;   // per route: refused at load (logged), never followed
  // Per camera curve, camera point and camera zone: refused at load (logged), never used.
  std::vector<uint8_t> curveRefused, cameraPointRefused, zoneRefused;
  // Per camera curve: its segment as the curve followers run it, linked along its next chain
  // (null at a refused record). The lengths are read from the block when a chain is asked for.
  std::vector<CURVE_NODE> curveNodes;
  std::vector<struct NAVI_TRIANGLE*> characterTriangle;  // per MISSION_CHARACTER: where it was made
  std::vector<struct NAVI_TRIANGLE*> routeTriangle;  // per route: the triangle under its first point, once its room is built
  // Door, lift and destructible records of the rooms' tables, by their offset: the level object
  // each made (cleared when it goes), and each door record's kept flag word.
  std::unordered_map<uint32_t, LEVEL_OBJECT*> recordObjects;
  std::unordered_map<uint32_t, uint32_t> doorFlags;
};

// ---- checked reads of the block ----
bool missionFits(const MISSION_ROOT* root, uint64_t offset, uint64_t bytes);
uint32_t missionU32(const MISSION_ROOT* root, uint32_t offset);  // 0 outside the block
int32_t missionI32(const MISSION_ROOT* root, uint32_t offset);
uint16_t missionU16(const MISSION_ROOT* root, uint32_t offset);
int16_t missionI16(const MISSION_ROOT* root, uint32_t offset);
uint8_t missionU8(const MISSION_ROOT* root, uint32_t offset);
float missionF32(const MISSION_ROOT* root, uint32_t offset);
void missionPut32(MISSION_ROOT* root, uint32_t offset, uint32_t value);  // nothing outside the block
bool missionIsFixedUp(const MISSION_ROOT* root, uint32_t offset);
// A pointer word: the target's offset, or -1 for null (0 and not listed) and for a word outside.
int64_t missionPointer(const MISSION_ROOT* root, uint32_t offset);
// The text a pointer word names (ending inside the block), or null.
const char* missionText(const MISSION_ROOT* root, uint32_t offset);
// The address of an offset inside the block, or null.
uint8_t* missionAddress(const MISSION_ROOT* root, int64_t offset);
// The offset of an address inside the block, or -1.
int64_t missionOffsetOf(const MISSION_ROOT* root, const void* address);
// The level object a door, lift or destructible record made (null for none), and keeping or,
// with null, forgetting it.
inline LEVEL_OBJECT* missionRecordObject(const MISSION_ROOT* root, uint32_t record) {
  if (!root) return nullptr;
  auto it = root->recordObjects.find(record);
  return it == root->recordObjects.end() ? nullptr : it->second;
}
inline void missionSetRecordObject(MISSION_ROOT* root, uint32_t record, LEVEL_OBJECT* object) {
  if (!root) return;
  if (object) root->recordObjects[record] = object;
  else root->recordObjects.erase(record);
}
// Calls make(offset) for each of count records of size bytes from records on, stopping at the
// first that does not lie wholly inside the block.
template <typename Make>
void missionForEachRecord(const MISSION_ROOT* root, const void* records, int32_t count, uint32_t size, Make make) {
  const int64_t first = missionOffsetOf(root, records);
  if (!root || first < 0 || count <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t rec = uint64_t(first) + uint64_t(i) * size;
    if (!missionFits(root, rec, size)) break;
    make(uint32_t(rec));
  }
}
// Offset of record index of a table, or -1 when the index is not below the count.
int64_t missionRecord(const MISSION_ROOT* root, MISSION_TABLE_ID table, int64_t index);
// The index of the record that starts at offset, or -1 when it is not a record boundary.
int32_t missionIndexOf(const MISSION_ROOT* root, MISSION_TABLE_ID table, int64_t offset);

// ---- reading ----
// Checks a block: tables inside and on record boundaries, counts checked in 64 bits, strings
// ending inside, room ids -1..count-1, references landing on their tables' records, trigger
// types 0..60. Null when sound, else the reason. Fills the root's tables.
const char* missionValidate(MISSION_ROOT* root);
// Reads a ".dsm" stream held in memory. On failure null, with the message in *why.
std::unique_ptr<MISSION_ROOT> missionReadStream(const uint8_t* data, size_t size, const char** why);
// Wraps a block a bundle delivered (with its fix-up list) as a mission root; null when damaged.
std::unique_ptr<MISSION_ROOT> missionAdoptBlock(uint8_t* body, uint32_t size, const uint8_t* fixups,
                                                uint32_t fixupCount, const char** why);
// The file name with the language letter of a challenge mission ("_challenge" in the name and a
// language other than English): everything from the last '.' becomes letter + ".dsm".
void missionLanguageName(const char* name, int32_t language, char* out, size_t outSize);

// Reads the named ".dsm" file (or takes the block a bundle delivered) and publishes it in
// gMissionRoot and gRoomLevelData. A damaged or missing file answers null with its message logged.
MISSION_ROOT* Mission_ReadDsm(const char* name);
// Frees the loaded mission (the full unload's part).
void Mission_FreeRoot();

// ---- records the other Parts read ----
struct LEVEL_GROUP;
LEVEL_GROUP* Mission_GetRoomLevelGroup(int32_t roomId);  // null for -1 and unknown rooms
int32_t Mission_GetRoomIndex(const void* room);          // -1 when not a MISSION_ROOM
int32_t Mission_IsRoomLoaded(int32_t roomId);            // the loaded byte of the room's group
// The curve followers' chain of a camera curve (its offset in the block), its lengths those the
// mission start measured; null for a refused curve or an offset that is none.
CURVE_NODE* Mission_CurveNodes(int64_t curveOffset);
const char* Mission_GetModelName(int32_t n);             // null outside the table
// The weapon record with that name, else the first record; null without records. Records the
// reader refused are passed over.
const uint8_t* Mission_FindWeaponRecord(const char* name);
// The level object made for a MISSION_OBJECT (by address), as a slot that can be written.
LEVEL_OBJECT** Mission_CreatedSlot(const void* missionObject);

extern std::unique_ptr<MISSION_ROOT> gMissionRootOwner;
