// Writes script code made by our assembler as seeds for fuzz_script: the split byte, then words.
#include <cstring>
#include <string>
#include <vector>

#include "missionwriter.h"
#include "support/seeds.h"

namespace {
std::vector<uint8_t> seed(const toollib::ScriptAsm& a, const toollib::ScriptAsm& b) {
  std::vector<uint8_t> out(1 + 4 * (a.words.size() + b.words.size()));
  out[0] = uint8_t(a.words.size());
  std::memcpy(out.data() + 1, a.words.data(), 4 * a.words.size());
  std::memcpy(out.data() + 1 + 4 * a.words.size(), b.words.data(), 4 * b.words.size());
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  toollib::ScriptAsm caller, callee, waits, flags;
  caller.imm(1).cmd(279).script(5).cmd(34).imm(2).cmd(279).ret();
  callee.cmd(79).imm(42).ret();
  waits.immf(0.5f).cmd(8).trigger(2).imm(1).cmd(35).imm(0).cmd(98).ret();
  flags.imm(3).cmd(101).trigger(1).cmd(291).room(0).imm(1).imm(0).imm(0).cmd(61).text("room").cmd(119).ret();
  bool ok = fuzz_seeds::write(dir, "call", seed(caller, callee)) && fuzz_seeds::write(dir, "wait", seed(waits, flags));
  return ok ? 0 : 1;
}
