// Writes the seeds of fuzz_doorname: the door names of our writers' rooms (each kind and side, a
// see-through third token, the one sliding door that is not see-through), a name of two tokens,
// one of seven underscores, one of empty tokens and an empty name.
#include <string>
#include <vector>

#include "kindmodels.h"
#include "support/seeds.h"

namespace {
bool put(const std::string& dir, const std::string& file, const std::string& text) {
  return fuzz_seeds::write(dir, file, std::vector<uint8_t>(text.begin(), text.end()));
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  int n = 0;
  for (const char* name : {"DOOR_SW_A", "DOOR_SWR_A", "DOOR_SWL_T1", "DOOR_CLAW_A", "DOOR_LIFTDDL_A", "DOOR_LIFTDDR_A",
                           "DOOR_LIFTANI_A", "DOOR_TRAPANI_t", "DOOR_ANI_O_A", "DOOR_ANI_T_O_VSLIDE1"}) {
    // The model writer's own name for it, without the extension.
    std::string model = toollib::doorModel(name).model.name;
    model.resize(model.size() - 4);
    ok &= put(dir, "door_" + std::to_string(n++), model);
  }
  ok &= put(dir, "two_tokens", "DOOR_SW");
  ok &= put(dir, "seven_underscores", "A_B_C_D_E_F_G_H");
  ok &= put(dir, "empty_tokens", "__T");
  ok &= put(dir, "empty", "");
  return ok ? 0 : 1;
}
