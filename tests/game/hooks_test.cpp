// What the game hands the renderer's lights and texts through the hooks it installs: the rooms
// the visibility pass listed, the colour pulses and the shadow flag of level objects, and the
// rooms (and the cameras that saw them) of positional messages.
#include <gtest/gtest.h>

#include "ai/controlstate.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/inspector.h"
#include "core/gamestate.h"
#include "game/hooks.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/light.h"
#include "render/object.h"
#include "render/renderxbox.h"
#include "render/text.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsense.h"

namespace {

class GameHooks : public ::testing::Test {
 protected:
  ROOM rooms_[3];
  SCENE_OBJECT objects_[3];
  ROOM* table_[3] = {};
  ROOM** savedTable_ = nullptr;
  int16_t savedCount_ = 0;
  void SetUp() override {
    gameInstallHooks();
    savedTable_ = gRoomTable;
    savedCount_ = gRoomCount;
    for (int i = 0; i < 3; ++i) {
      rooms_[i] = ROOM{};
      objects_[i] = SCENE_OBJECT{};
      rooms_[i].id = int16_t(i);
      rooms_[i].sceneObject = &objects_[i];
      table_[i] = &rooms_[i];
    }
    table_[1] = nullptr;  // room 1 is not built
    gRoomTable = table_;
    gRoomCount = 3;
    textClearMessages();
  }
  void TearDown() override {
    roomVisibleCount = 0;
    gRoomTable = savedTable_;
    gRoomCount = savedCount_;
    textClearMessages();
    while (textPositionalMessageCount() > 0) {
      gRoomCount = 0;  // records of rooms that are gone are dropped
      textUpdatePositionalMessages();
    }
    gRoomCount = savedCount_;
  }
};

TEST_F(GameHooks, LightsReadTheListedRoomsAndTheLevelObjectsWords) {
  roomVisibleList[0] = &rooms_[2];
  roomVisibleList[1] = &rooms_[0];
  roomVisibleCount = 2;
  const int16_t* ids = nullptr;
  ASSERT_EQ(lighthooks::drawnRooms(&ids), 2);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], 0);

  LEVEL_OBJECT l;
  l.stateFlags = 0x80;
  EXPECT_EQ(lighthooks::levelObjectFlags2(&l) & 0x80, 0x80u) << "kept out of shadow casting";
  uint8_t colour[3];
  float elapsed, total;
  EXPECT_FALSE(lighthooks::pulseColour(&l, colour, &elapsed, &total)) << "no scene object, no pulse";
}

TEST_F(GameHooks, PositionalMessagesNeedABuiltRoomThatACameraSaw) {
  gPlayerPosition = {0, 0, 0};
  const float here[3] = {1, 0, 0};
  textAddPositionalMessage(1, here, 5.0f, "unbuilt", 0, 1.0f);
  textAddPositionalMessage(0, here, 5.0f, "here", 0, 1.0f);
  textUpdatePositionalMessages();
  EXPECT_EQ(textPositionalMessageCount(), 1) << "the record of the unbuilt room is dropped";
  EXPECT_EQ(textQueuedMessages(), 0) << "no camera saw room 0";
  objects_[0].seenByCameras = 1;
  textUpdatePositionalMessages();
  EXPECT_EQ(textPositionalMessageCount(), 0);
  EXPECT_EQ(textQueuedMessages(), 1);
}

// A sound played on a level object follows the object's scene object and is kept in the
// object's own emitter field.
TEST(GameSoundHooks, EmittersOfLevelObjectsAreWhereTheirSceneObjectsAre) {
  gameInstallHooks();
  sndscript_init();
  sndemit_init();
  SCENE_OBJECT so{};
  for (xmathMatrix& m : so.placement) {
    m = xmathMatrix{};
    for (int i = 0; i < 4; ++i) m.m[i * 5] = 1.0f;
    m.m[12] = 10.0f, m.m[13] = 2.0f, m.m[14] = -3.0f;
  }
  LEVEL_OBJECT object{};
  object.sceneObject = &so;
  SNDSCRIPT_INSTRUCTION script[1]{};
  script[0].opcode = sndscript_opcode("END!");
  ASSERT_NE(sndemit_play_object_soundscript(&object, script, 0, __FILE__, __LINE__), 0u);
  SNDEMITTER* e = sndemit_from_handle(object.soundEmitter);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->position[0], 10.0f);
  EXPECT_EQ(e->position[1], 2.0f);
  EXPECT_EQ(e->position[2], -3.0f);
  sndemit_free_object_emitter(&object);
  EXPECT_EQ(object.soundEmitter, 0u);
  sndscript_free_all();
  sndemit_free_all();
  sndscript_shutdown();
  sndemit_shutdown();
}

TEST(GameInspectorItems, TheLandedModulesVariablesAreEdited) {
  inspectorBuildDebugMenus();
  struct Case {
    const char* menu;
    const char* item;
    void* variable;
  };
  for (const Case& c : {Case{"Cheats", "Freeze Objects", &gFreezeObjects}, Case{"Cheats", "Unlock all doors", &gUnlockAllDoors},
                        Case{"Cheats", "Gravity", &gGravity},
                        Case{"Debug Info", "Show Camera Bounding Boxes", &gShowCameraBoxes},
                        Case{"Renderer Switching", "Fog Far Distance", &gFogFarDistance}}) {
    INSPECTOR_ITEM* item = inspectorFindItem(inspectorFindMenu(c.menu), c.item);
    ASSERT_NE(item, nullptr) << c.item;
    EXPECT_EQ(item->target, c.variable) << c.item;
  }
  inspectorFreeAll();
}

}  // namespace

// A particle's sound at a scene object takes the object's position through the hook the game
// installs: two fires closer than 10 units share one sound, a third far off gets its own.
TEST(GameSoundHooks, ParticleSoundsAtSceneObjectsAreWhereTheObjectsAre) {
  gameInstallHooks();
  sndscript_init();
  sndemit_init();
  SCENE_OBJECT fires[3]{};
  const float xs[3] = {10.0f, 15.0f, 60.0f};
  for (int f = 0; f < 3; ++f)
    for (xmathMatrix& m : fires[f].placement) {
      m = xmathMatrix{};
      for (int i = 0; i < 4; ++i) m.m[i * 5] = 1.0f;
      m.m[12] = xs[f], m.m[13] = 2.0f, m.m[14] = -3.0f;
    }
  const int32_t before = sndemit_in_use();
  sndsense_particle_sound("firedrop", nullptr, &fires[0]);
  EXPECT_EQ(sndemit_in_use(), before + 1);
  sndsense_particle_sound("firedrop", nullptr, &fires[1]);
  EXPECT_EQ(sndemit_in_use(), before + 1) << "5 units from the first fire";
  sndsense_particle_sound("firedrop", nullptr, &fires[2]);
  EXPECT_EQ(sndemit_in_use(), before + 2) << "50 units from the first fire";
  sndsense_free_all();
  sndscript_free_all();
  sndemit_free_all();
  sndscript_shutdown();
  sndemit_shutdown();
}
