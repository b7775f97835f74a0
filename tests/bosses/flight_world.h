#pragma once
// The boss world with the flying machines: models of our writers for the helicopter, the gunship
// and the troop transport, vehicle types and records of our mission writer that name them, made
// by the script's vehicle command (row 28) as a mission makes them, then run by the game's own
// frames.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bosses/boss_world.h"
#include "collision/collide.h"
#include "collision/room.h"
#include "level/missiondata.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "helimodels.h"
#include "kindmodels.h"
#include "level/Executor.h"
#include "level/mission.h"

namespace flight_world {

using toollib::MissionWriter;
using toollib::ScriptAsm;

class FlightWorld : public boss_world::BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    add(toollib::helicopterModel("heli"));
    add(toollib::gunshipModel("gunship"));
    add(toollib::troopcoopModel("troopcoop"));
    gFrameTime = 1.0f / 60.0f;
  }
  void TearDown() override {
    gMission = 0;
    BossWorld::TearDown();
  }
  void add(const toollib::KindModelSpec& spec) {
    models.push_back(std::make_unique<scene_test::OwnedModel>(spec.model));
    scene_test::OwnedModel& k = *models.back();
    k.model.boundingRadius = spec.collision.sphereRadius;
    list(&k.model);
    collisionDefAttach(&k.model, toollib::kindCollisionDef(spec));
  }
  // A machine of the model with the control-state type at (x, y, z) in room 0, its nose turned by
  // the yaw; answers its record's index (the record is named as the type).
  static int32_t addMachine(MissionWriter& m, const std::string& name, const std::string& model, int16_t stateType,
                            float x, float y, float z, float yaw = 0, float sight = 20.0f) {
    m.vehicleTypes.push_back({name, model, 0, 60.0f, sight, stateType});
    const int32_t o = m.addObject(x, y, z, 0);
    m.objects[size_t(o)].yaw = yaw;
    return m.addRecord12(name, o, int32_t(m.vehicleTypes.size() - 1));
  }
  // The script that makes the vehicle of the record.
  static int32_t addMaker(MissionWriter& m, int32_t record) {
    return m.addScript(ScriptAsm().record12(record).cs("CS_vehicle_create").ret());
  }
  void runScript(int32_t script) {
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
  }
  static LEVEL_OBJECT* made(int32_t record) {
    const uint32_t at = uint32_t(missionRecord(gMissionRoot, MT_RECORD12, uint32_t(record)));
    LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(gMissionRoot, missionPointer(gMissionRoot, at + 8)));
    return slot ? *slot : nullptr;
  }
  // The room models' outdoor mark, as the data would set it.
  static void setOutdoors(int32_t room, bool on) {
    ROOM* r = roomGet(room);
    if (!r || !r->sceneObject || !r->sceneObject->model) return;
    if (on) r->sceneObject->model->flags |= 0x1000u;
    else r->sceneObject->model->flags &= ~0x1000u;
  }
  static bool logged(const char* text) { return std::strstr(gDebugText, text) != nullptr; }

  std::vector<std::unique_ptr<scene_test::OwnedModel>> models;
};

}  // namespace flight_world
