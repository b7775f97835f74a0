#pragma once
// The oil-rig gun for fuzz_bossbattle, driven by the hero: the gun at (2, 0, -2) with its
// climb-in mark beside it and the hero 2.0 in front, where the mount press reaches it. The
// arena's bytes: the guns (0, 1 or 2), the climb-in marks (0, 1 or 2), whether the view model
// and the arms are listed (the third byte's bits 0 and 1: one left out is logged and the gun is
// manned without it) and the tower pieces (the fourth byte's count: a tower with its spinner,
// target and dish, "DISHA" made as "DICHC").
#include <cstdint>

#include "bosses/riggun.h"
#include "bossbattle_turret.h"
#include "m3writer.h"
#include "missionwriter.h"
#include "ownedmodel.h"

namespace bossbattle_riggun {
inline void models(BossBattle& b) {
  static bool made = false;
  if (!made) {
    made = true;
    for (const char* n : {"riggun", "rigtower", "rigspinner", "rigtarget", "DICHC"})
      bossBattleListModel(&(new toollib::OwnedModel(toollib::rigPieceModelSpec(n, 0.5f)))->model);
    bossBattleListModel(&(new toollib::OwnedModel(toollib::rigHeliModelSpec()))->model);
  }
  // The view model and the arms are listed for this run only, as its byte says.
  if (b.bytes[2] & 1) b.addModel(toollib::gunViewModelSpec("oilriggun_barrell"), toollib::gunViewAnimSpecs());
  if (b.bytes[2] & 2) b.addModel(toollib::rigArmsModelSpec(), toollib::rigArmsAnimSpecs());
}
inline void takeDown(BossBattle&) {
  bossbattle_turret::releaseMount();
  gRigGun = nullptr;
  gRigGunRecord = nullptr;
  gRigPlatform = nullptr;
  gRigClimbAnchor = nullptr;
  gRigHeliFlags = 0;
  gRigTargetsDestroyed = 0;
}
}  // namespace bossbattle_riggun

inline void bossBattleRigGun(BossBattle& b) {
  bossbattle_riggun::models(b);
  toollib::MissionWriter& m = *b.mission;
  toollib::addRigGunRecords(m);
  for (int i = 0; i < b.counts[0]; ++i) toollib::addPlacedGun(m, 1, "riggun", 2, 0, -2, 0);
  for (int i = 0; i < b.counts[1]; ++i) toollib::addPlacedGun(m, 7, "", 1, 0, -2, 0);
  for (int i = 0; i < b.counts[3]; ++i) {
    const float x = -10.0f + 4.0f * float(i);
    toollib::addPlacedGun(m, 6, "rigtower", x, 0, 12, 0);
    toollib::addPlacedGun(m, 8, "DISHA", x - 1, 2, 12, 0);
    toollib::addPlacedGun(m, 9, "rigspinner", x, 2, 12, 0);
    toollib::addPlacedGun(m, 10, "rigtarget", x + 1, 2, 12, 0);
  }
  b.heroDriven = true;
  b.makeObjects = [](BossBattle&) { bossbattle_turret::placeItems(); };
  b.takeDown = bossbattle_riggun::takeDown;
}
