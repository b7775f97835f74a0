// The registry file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "host/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto values = host_registry_parse(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, value] : values) {
    // An entry must have a name, while its value may be empty; a newline inside either one traps.
    if (name.empty() || name.find('\n') != std::string::npos || value.find('\n') != std::string::npos) __builtin_trap();
  }
  return 0;
}
