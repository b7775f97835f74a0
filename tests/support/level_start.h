#pragma once
// The start of a level in a test process: the bundles served from memory without the effect and
// debris models (their load at the level's start would wait on the stopped clock), still
// pictures for the loading screen, mission 1 from its first start point with no flags, and no
// hint box over the level's frames. Answers the hint-box setting it replaced, for the teardown.
#include <string>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "psys/debris.h"
#include "psys/effects.h"
#include "support/memory_bundles.h"
#include "support/still_pictures.h"

namespace test_support {
inline uint8_t prepareLevelStart() {
  MemoryBundles::install(false, true);
  for (const char* name : kEffectModelFiles) MemoryBundles::missing.insert(std::string("data\\") + name);
  for (const DEBRIS_MODEL_FILE& f : kDebrisModelFiles) MemoryBundles::missing.insert(std::string("data\\") + f.file);
  xpr_set_io(&kStillPictures);
  gMission = 1;
  const uint8_t infoDialogs = gInfoDialogs;
  gInfoDialogs = 0;
  gStartPoint = 0;
  gGameFlags = 0;
  gMissionRestartFlag = 0;
  return infoDialogs;
}
}  // namespace test_support
