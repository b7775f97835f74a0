// Reads arbitrary bytes as a mission file: the chunk walk, the fix-up bitmap, every table and
// record check and the script verifier. A crash, a read outside the block or a failed check is
// a finding; a refusal is the expected answer to most inputs.
#include <cstddef>
#include <cstdint>

#include "ai/ai.h"
#include "fuzz_support.h"
#include "level/Executor.h"
#include "level/door.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/mission.h"
#include "camera/dcam.h"
#include "camera/dcamzone.h"
#include <cstdlib>
#include "ai/AIMOVE.h"
#include "ai/weapons.h"
#include "core/gamestate.h"
#include "level/missionalarm.h"
#include "level/missionplace.h"
#include "level/security.h"
#include "level/vehicle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root = missionReadStream(data, size, &why);
  if (!root) return 0;
  // What the game reads of an accepted mission through its checked accessors.
  for (uint32_t t = 0; t < MT_COUNT; ++t)
    for (uint32_t i = 0; i < root->tables[t].count && i < 64; ++i) {
      int64_t at = missionRecord(root.get(), MISSION_TABLE_ID(t), i);
      (void)missionIndexOf(root.get(), MISSION_TABLE_ID(t), at);
      (void)missionText(root.get(), uint32_t(at));
    }
  // Route following's reads of every route: its points, rooms, objects and waits, and the verdict
  // of the load's check.
  MISSION_ROOT* was = gMissionRoot;
  gMissionRoot = root.get();
  for (uint32_t i = 0; i < root->tables[MT_ROUTE].count && i < 64; ++i) {
    const uint8_t* route = missionAddress(root.get(), missionRecord(root.get(), MT_ROUTE, i));
    (void)aiRouteIsRefused(route);
    const int32_t n = aiRouteCount(route);
    for (int32_t k = 0; k < n && k < 64; ++k) {
      xmathVector p;
      (void)aiRoutePoint(route, k, &p);
      (void)aiRoutePointRoom(route, k);
      (void)aiRoutePointObject(route, k);
      (void)aiRoutePointWait(route, k);
    }
  }
  // The weapon types filled from what the mission's records hold, and each character type's gun.
  WepTypes_Init();
  for (uint32_t i = 0; i < root->tables[MT_WEAPON].count && i < 64; ++i)
    (void)Weapon_ReadRecord(Weapon_FindRecord(WepTypes_RowName(int32_t(i % WEAPON_TYPE_COUNT))));
  // The alarm's zones, the cameras' records and the placed items of every room as their
  // creators are handed them (a room record of its own stands for the built room).
  for (uint32_t i = 0; i < root->tables[MT_ROOM].count && i < 64; ++i) (void)Mission_GetRoomZoneName(int32_t(i));
  (void)Mission_AlertZoneByName("east");
  for (uint32_t i = 0; i < root->tables[MT_SECCAM].count && i < 64; ++i) (void)securityCameraState(int32_t(i));
  Mission_ResetPlacedRecords();
  for (uint32_t i = 0; i < root->tables[MT_ROOM].count && i < 16; ++i) {
    const uint32_t rec = uint32_t(missionRecord(root.get(), MT_ROOM, i));
    ROOM room;
    room.id = int16_t(i);
    Mission_CreateGPIs(&room, missionAddress(root.get(), missionPointer(root.get(), rec + 60)),
                       missionI32(root.get(), rec + 64));
  }
  // The door records of every room: each name through the token parser, a look-up by name.
  for (uint32_t i = 0; i < root->tables[MT_ROOM].count && i < 16; ++i) {
    const uint32_t rec = uint32_t(missionRecord(root.get(), MT_ROOM, i));
    const int64_t doors = missionPointer(root.get(), rec + 4);
    for (int32_t k = 0; doors >= 0 && k < missionI32(root.get(), rec + 8) && k < 64; ++k) {
      DOOR_NAME_INFO info;
      (void)doorParseName(missionText(root.get(), uint32_t(doors) + DOOR_RECORD_SIZE * uint32_t(k) + DOOR_RECORD_MODEL),
                          &info);
    }
    (void)doorFindRecordByName(missionAddress(root.get(), rec), "door", 0);
  }
  // The force fields and guns of every room as the group build makes them (a room record of its
  // own stands for the built room), each field switched off, on and flickered by its record.
  static ROOM fieldRooms[16];
  ffieldInit();
  for (uint32_t i = 0; i < root->tables[MT_ROOM].count && i < 16; ++i) {
    const uint32_t rec = uint32_t(missionRecord(root.get(), MT_ROOM, i));
    fieldRooms[i] = ROOM{};
    fieldRooms[i].id = int16_t(i);
    ffieldCreateFromMission(&fieldRooms[i], missionAddress(root.get(), missionPointer(root.get(), rec + 36)),
                            missionI32(root.get(), rec + 40));
    gunCreateFromMission(&fieldRooms[i], missionAddress(root.get(), missionPointer(root.get(), rec + 52)),
                         missionI32(root.get(), rec + 56));
    const int64_t fields = missionPointer(root.get(), rec + 36);
    for (int32_t k = 0; fields >= 0 && k < missionI32(root.get(), rec + 40) && k < 8; ++k) {
      const uint32_t f = uint32_t(fields) + 96 * uint32_t(k);
      ffieldCommand(f, 0, 1);
      ffieldCommand(f, 1, 0);
      ffieldSetColours(f, 1, 2, 3, 4, 5, 6);
    }
  }
  ffieldInit();
  // The vehicle records' types as the vehicle creation checks them.
  for (uint32_t i = 0; i < root->tables[MT_RECORD12].count && i < 64; ++i)
    (void)vehicleCheckRecord(missionAddress(root.get(), missionRecord(root.get(), MT_RECORD12, i)), 1);
  const xmathVector origin{0, 0, 0};
  (void)Mission_FindGPIObject(nullptr, &origin, 11, 5.0f);
  // The camera curves measured and chained, and every camera zone the reader kept built as a
  // fixed and as a rail camera, the rail asked for its point.
  dcamMeasureAllCurves();
  for (uint32_t i = 0; i < root->tables[MT_DCAM].count && i < 64; ++i)
    (void)dcamGetCurveLength(missionAddress(root.get(), missionRecord(root.get(), MT_DCAM, i)));
  // The curves the reader kept as the followers run them: along each and snapped past its end.
  for (uint32_t i = 0; i < root->tables[MT_DCAM].count && i < 64; ++i) {
    CURVE_NODE* nodes = Mission_CurveNodes(missionRecord(root.get(), MT_DCAM, i));
    if (!nodes) continue;
    CURVE_FOLLOWER follower;
    if (!aiCurveFollowerInit(nodes, &follower, 0.5f, int32_t(i & 1), 0, 0)) continue;
    for (int step = 0; step < 4; ++step) aiCurveFollowerUpdate(&follower);
    aiCurveFollowerSnap(&follower, 0.5f);
    aiCurveFollowerSnap(&follower, 1.5f);
  }
  for (uint32_t i = 0; i < root->tables[MT_DCAMBOX].count && i < 32; ++i) {
    if (root->zoneRefused[i]) continue;
    const void* zone = missionAddress(root.get(), missionRecord(root.get(), MT_DCAMBOX, i));
    ZONE_FIXED_CAMERA fixed;
    dcamInitFixedCamera(zone, &fixed);
    ZONE_RAIL_CAMERA rail;
    dcamInitRailCamera(zone, &rail);
    (void)dcamRailPosition(&rail, origin);
    std::free(rail.samples);
  }
  Mission_ResetPlacedRecords();
  securityCamerasForget();
  gMissionRoot = was;
  return 0;
}
