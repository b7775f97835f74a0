// Line reads over hostile text: the first byte picks the line length, the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/platform/vyx/pcfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  uint32_t n = data[0];
  PCFILE file{};
  file.size = uint32_t(size - 1);
  file.data = static_cast<uint8_t*>(std::malloc(file.size ? file.size : 1));
  if (file.size) std::memcpy(file.data, data + 1, file.size);
  char* line = static_cast<char*>(std::malloc(n + 1));
  for (uint32_t guard = 0; guard <= file.size + 1; ++guard) {
    pcfile_gets(line, n, &file);
    if (std::strlen(line) > n) std::abort();
    if (file.position >= file.size) break;
  }
  pcfile_gets(line, n, &file);
  if (line[0] != '\0') std::abort();  // nothing after the end
  std::free(line);
  std::free(file.data);
  return 0;
}
