// Fuzzes character types as mission data: the input is a mission body holding a character type at
// offset 16 and a mission character after it. The type and character checks run first; a sound
// pair creates a character through aiCreateCharacter on a scene object of the hero model and runs
// 60 frames of its senses against the hero, who moves by the input's last bytes. A crash, a hang
// or a failed check is a finding.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/stateaineeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "support/empty_bundles.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "modelwriter.h"
#include "render/all.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

namespace {
struct Model {
  std::vector<uint8_t> body;
  MODEL model;
  Model() {
    body = toollib::modelBodyFrom(toollib::heroModelSpec()).w.bytes;
    model.body = body.data();
    model.size = uint32_t(body.size());
    chunkSlotText(model.body, model.size, MODEL_OFF_NAME, model.name);
  }
};
Model* gModel = nullptr;
SCENE gScene;
LEVEL_OBJECT gCreated;
AI_DATA gCreatedAi;
const uint8_t* gBody = nullptr;
LEVEL_OBJECT* create(void* mc, const char*) {
  gCreated = LEVEL_OBJECT{};
  gCreatedAi = AI_DATA{};
  gCreated.ai = &gCreatedAi;
  gCreated.objClass = 0;
  gCreated.health = 100;
  gCreated.classDef = const_cast<uint8_t*>(gBody + 16);
  gCreated.missionEntry = mc;
  gCreated.sceneObject = objectCreate(&gScene, &gModel->model, nullptr);
  if (gCreated.sceneObject) gCreated.sceneObject->levelObject = &gCreated;
  return &gCreated;
}
void place(LEVEL_OBJECT* o, float x, float z) {
  if (!o->sceneObject) return;
  for (int i = 0; i < 2; ++i) {
    float* m = o->sceneObject->placement[i].m;
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    m[12] = x, m[14] = z;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!gModel) {
    gModel = new Model;
    // A type whose init loads a bundle (the squad leader's knife) gets an empty one at once.
    allSetStreamIo(&test_support::kEmptyBundles);
  }
  constexpr size_t kType = 16, kChar = 16 + CHARACTER_TYPE_SIZE;
  if (!aiAcceptCharacterType(data, size, kType)) return 0;
  if (aiCheckMissionCharacter(data, size, kChar)) return 0;
  pending::clear();
  controlStateClearList();
  gFrameTime = 1.0f / 60;
  gMatrixBuffer = 0;
  gPrevMatrixBuffer = 1;
  std::vector<uint8_t> copy(data, data + size);  // the body is written in place by the machine
  gBody = copy.data();
  // A record outside a mission keeps its name as a pointer in its first word (as the mission
  // start's own records do): the fuzzed bytes there would be read as one, so it names itself.
  static const char* const kName = "fuzzed character";
  std::memcpy(copy.data() + kChar, &kName, sizeof kName);
  gStateAiCreateStandIn = create;
  gStateAiTrigger = nullptr;
  LEVEL_OBJECT hero;
  AI_DATA heroAi;
  hero.ai = &heroAi;
  hero.objClass = 0;
  hero.flags |= 1;
  hero.sceneObject = objectCreate(&gScene, &gModel->model, nullptr);
  const CONTROL_STATE noisy = {"noisy", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1u << 17};
  heroAi.currentState = &noisy;
  gPlayerLevelObject = &hero;
  LEVEL_OBJECT* c = aiCreateCharacter(copy.data() + kChar, -1, "soldier", nullptr);
  if (c && hero.sceneObject) {
    place(c, 0, 0);
    const uint8_t* tail = data + kChar + MISSION_CHARACTER_MIN_SIZE;
    const size_t tailSize = size - (kChar + MISSION_CHARACTER_MIN_SIZE);
    for (int frame = 0; frame < 60; ++frame) {
      const size_t i = tailSize ? size_t(frame) % tailSize : 0;
      const float x = tailSize ? float(int8_t(tail[i])) * 0.25f : 3.0f;
      place(&hero, x, float(frame) * 0.3f - 6.0f);
      gSuppSliceCounter = uint32_t(frame);
      float d = 0;
      stateAiCanSeeCharacter(c, 1.0f, &hero, 1, &d);
      stateAiHearsCharacter(c, &hero, d);
      stateAiIsAware(c, &hero, d);
      stateAiTargetLost(c);
      stateAiGetAwarenessRadius(c);
      if (!std::isfinite(c->ai->alertTimer)) std::abort();
      if (c->ai->currentState) controlStateUpdate(c);
    }
  }
  gPlayerLevelObject = nullptr;
  gStateAiCreateStandIn = nullptr;
  if (hero.sceneObject) objectDestroy(hero.sceneObject);
  if (c && c->sceneObject) objectDestroy(c->sceneObject);
  for (int i = 0; i < 2; ++i)
    for (SCENE_OBJECT* so = gScene.objects; so;) so = objectReap(so);
  stateAiForget(c);
  controlStateClearList();
  // What a type's init loaded for the level (the squad leader's knife bundle) goes as a level's
  // end takes it, so the runs never fill the bin.
  allUnloadBin(0);
  return 0;
}
