#pragma once
// Failed checks inside a fuzz run become exceptions, so a refused input ends the run quietly.
#include <stdexcept>

#include "core/platform/vyx/plat.h"

namespace fuzz_support {
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] inline void refuse(const char* message) { throw Refused(message); }
inline void install() {
  static bool done = false;
  if (!done) plat_set_fatal_hook(refuse);
  done = true;
}
}  // namespace fuzz_support
