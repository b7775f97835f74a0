#pragma once
// The third mission's manned turret for fuzz_bossbattle, driven by the hero: the turret at
// (0, 0, -3) facing +z with the hero 3.6 in front of it, where the mount press reaches it, and the
// floor guns beside it. The arena's bytes: the turrets (0, 1 or 2), the floor guns (0, 1 or 2) and
// whether the turret may be mounted (the third byte's bit 0, else it only scans and tracks).
#include <cstdint>

#include "bosses/m3_player_turret.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "frontend/hud.h"
#include "level/guns.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "m3writer.h"
#include "missionwriter.h"
#include "ownedmodel.h"

namespace bossbattle_turret {
inline void models() {
  static bool made = false;
  if (made) return;
  made = true;
  for (const toollib::ModelSpec& s :
       {toollib::m3TurretModelSpec(), toollib::m3FloorGunModelSpec(), toollib::gunViewModelSpec("m3_gun_muzzle")}) {
    auto* o = new toollib::OwnedModel(s);
    for (const toollib::AnimSpec& a : toollib::gunViewAnimSpecs()) o->add(a);
    bossBattleListModel(&o->model);
  }
}
// The room's placed items, made as the level group's build makes them.
inline void placeItems() {
  const uint32_t rec = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
  const int32_t count = missionI32(gMissionRoot, rec + 60 + 4);
  if (count > 0) Mission_CreateGPIs(roomGet(0), missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec + 60)), count);
}
// The mount and the view the manned gun took go with the run.
inline void releaseMount() {
  gMountFlags = 0;
  gMount = MOUNT_RECORD{};
  gMountCamera = 0;
  gWorldFlags &= ~0x400F0000u;
  hudSetMode(0);
  gunRestoreGameCamera();
  gDirectorCamActive = 0;
  gHarekControlTaken = 0;
}
inline void makeObjects(BossBattle& b) {
  placeItems();
  gM3TurretUsable = b.bytes[2] & 1;
}
inline void takeDown(BossBattle&) {
  releaseMount();
  gM3PlayerTurret = nullptr;
  gM3TurretUsable = 0;
  gAlarmLevel = 0;
}
}  // namespace bossbattle_turret

inline void bossBattleTurret(BossBattle& b) {
  bossbattle_turret::models();
  toollib::MissionWriter& m = *b.mission;
  toollib::addM3GunRecords(m);
  for (int i = 0; i < b.counts[0]; ++i) toollib::addPlacedGun(m, 11, "m3_turret", 0, 0, -3, 0);
  for (int i = 0; i < b.counts[1]; ++i) toollib::addPlacedGun(m, 12, "m3_floor_gun", -4.0f + 8.0f * float(i), 0, 3, 0);
  b.heroDriven = true;
  b.makeObjects = bossbattle_turret::makeObjects;
  b.takeDown = bossbattle_turret::takeDown;
}
