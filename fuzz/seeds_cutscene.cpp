// Writes seeds for fuzz_cutscene: cutscene files of our writer with cameras, effect carriers,
// emitters, sky models, a slot-0 model, a loop and an own scene.
#include <string>

#include "cutscenewriter.h"
#include "support/seeds.h"

using namespace toollib;

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = fuzz_seeds::write(dir, "demo", demoCutsceneFile());
  CutsceneModelSpec smoker;
  smoker.model = boneChain("smoker", 2);
  smoker.emitters.push_back(CutsceneEmitterSpec{{1, 2, 1}, 0.5f, 2.0f, {0, 1, 0}, {0.1f, 0.2f, 0.3f}, "dustcloud"});
  smoker.emitters.push_back(CutsceneEmitterSpec{{1, 1, 1}, 0, 0, {1, 0, 0}, {0, 0, 0}, "clawspark"});
  for (uint8_t flags : {uint8_t(0x2), uint8_t(0x4 | 0x8 | 0x1)}) {
    CutsceneSlotSpec s;
    s.header.slot = 1;
    s.header.flags = flags;
    s.header.weather = 0x7;
    s.header.filter[0] = 200;
    s.models.push_back(cutsceneCamera("cam", 3, {0.3f, 0.4f, 0.5f}, 0.5f, 2));
    s.models.push_back(cutsceneEffectCarrier("fx", {"GUNFLARE", "BUBBLES", "clawspark"}, 0.5f, 3, 9));
    s.models.push_back(smoker);
    ok = fuzz_seeds::write(dir, flags == 0x2 ? "loop" : "own_scene", cutsceneFile({s})) && ok;
  }
  return ok ? 0 : 1;
}
