// The run mission played through the game's own frame from recorded pad input.
#include "mission_run.h"

#include <algorithm>
#include <cmath>

using mission_run::MissionRun;
using mission_run::PadRow;
using mission_run::PadTable;

namespace {

TEST_F(MissionRun, Probe) {
  ASSERT_TRUE(start(1)) << (gMissionRefusal ? gMissionRefusal : "");
  PadTable input = {{10, 0, 0, -32000}};
  if (const char* e = std::getenv("RUN_TABLE")) input = mission_run::padTableParse(e);
  const int n = std::getenv("RUN_FRAMES") ? std::atoi(std::getenv("RUN_FRAMES")) : 600;
  std::string last;
  uint64_t held = 0;
  for (int i = 0; i < n && !ended(); ++i) {
    pass(input);
    const std::string s = mission_run::stateName(gPlayerLevelObject);
    if (s != last || gPad.held != held) {
      const xmathMatrix& m = gPlayerLevelObject->sceneObject->placement[gMatrixBuffer];
      std::printf("  %u hero %s held %llx at %.2f %.2f\n", frame_, s.c_str(), (unsigned long long)gPad.held, m.m[12], m.m[14]);
    }
    last = s, held = gPad.held;
  }
  for (size_t i = 0; i < trace.size(); ++i) std::printf("%u %s\n", traceFrames[i], trace[i].c_str());
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (hero && hero->sceneObject) {
    const xmathMatrix& m = hero->sceneObject->placement[gMatrixBuffer];
    std::printf("frame %u hero %s at %.3f %.3f %.3f room %d health %.1f alarm %d\n", frame_,
                mission_run::stateName(hero).c_str(), m.m[12], m.m[13], m.m[14], hero->sceneObject->room,
                hero->health, gAlarmLevel);
  }
  LEVEL_OBJECT* s = character(1);
  if (s && s->sceneObject) {
    const xmathMatrix& m = s->sceneObject->placement[gMatrixBuffer];
    std::printf("soldier %s at %.3f %.3f %.3f health %.1f\n", mission_run::stateName(s).c_str(), m.m[12], m.m[13], m.m[14], s->health);
  }
  std::printf("camera %p door %p\n", (void*)character(2), (void*)door());
  for (const std::string& c : pending::calls()) std::printf("pending %s\n", c.c_str());
  std::printf("LOG:\n%s\n", log().substr(0, 4000).c_str());
}

}  // namespace
