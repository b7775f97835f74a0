#pragma once
// The piloted void droid for fuzz_bossbattle, flown by the hero: row 133's droid made at a rat
// that stands as its placeholder at (-2, 0, 0), among void droids that sense it. The arena's
// bytes: the placeholders (0: the droid is refused for want of one; 2: a second droid is asked
// for and refused), the void droids (0, 1 or 2, at (6, 0, -2) and (6, 0, 2)), the gun record's
// clip (the third byte, 1 to 64: small clips reload often) and, with the fourth byte's bit 7, the
// droid's end (row 134) after its low bits' seconds.
#include <cstdint>

#include "bosses/VoidDroid.h"
#include "bosses/miscboss.h"
#include "bosses/rat.h"
#include "bossbattle_turret.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "voiddroidmodels.h"

namespace bossbattle_droid {
inline void models() {
  static bool made = false;
  if (made) return;
  made = true;
  auto* droid = new toollib::OwnedModel(toollib::voidDroidModelSpec());
  for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) droid->add(a);
  bossBattleListModel(&droid->model);
  auto* rat = new toollib::OwnedModel(toollib::ratModelSpec("rat.mdl"));
  for (const toollib::AnimSpec& a : toollib::ratAnimSpecs()) rat->add(a);
  bossBattleListModel(&rat->model);
}
inline void started(BossBattle& b, LEVEL_OBJECT* first) {
  LEVEL_OBJECT* placeholder = b.counts[0] > 0 ? first : nullptr;
  miscbossCreateRemoteDroid(placeholder ? placeholder->sceneObject : nullptr, placeholder ? levelObjectRoom(placeholder) : 0);
  if (b.counts[0] == 2) miscbossCreateRemoteDroid(placeholder ? placeholder->sceneObject : nullptr, 0);
  if (b.bytes[3] & 0x80) miscbossRemoteDroidStartDying(float(b.bytes[3] & 7));
}
inline void takeDown(BossBattle&) {
  miscbossRemoteDroidFree();
  bossbattle_turret::releaseMount();
  voidDroidResetModule();
}
}  // namespace bossbattle_droid

inline void bossBattleDroid(BossBattle& b) {
  bossbattle_droid::models();
  toollib::MissionWriter& m = *b.mission;
  toollib::MissionWriter::Weapon gun("VOID_DROID_MACHINE_GUN", 5.0f);
  gun.shotsPerBurst = int16_t(1 + b.bytes[2] % 64);
  gun.rateOfFire = 30.0f;
  m.weapons.push_back(gun);
  m.weapons.push_back(toollib::MissionWriter::Weapon("VOID_DROID_MISSILE_LAUNCHER", 20.0f));
  if (b.counts[0] > 0) {
    toollib::CharTypeSpec rat;
    rat.typeIndex = RAT_TYPE;
    m.addCharacter("placeholder", m.addCharacterType("rat", rat), -2, 0, 0, 0);
  }
  toollib::CharTypeSpec droid;
  droid.typeIndex = VOID_DROID_TYPE;
  droid.sightRange = 15.0f;
  droid.viewCosine = 0.2f;
  const int32_t type = m.addCharacterType("droid_homepose.mdl", droid);
  for (int i = 0; i < b.counts[1]; ++i) m.addCharacter("droid" + std::to_string(i), type, 6, 0, i ? 2.0f : -2.0f, 0);
  b.heroDriven = true;
  b.started = bossbattle_droid::started;
  b.takeDown = bossbattle_droid::takeDown;
}
