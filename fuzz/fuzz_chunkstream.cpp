// Parses and dispatches arbitrary bytes as a bundle's chunk stream.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "render/all.h"
#include "render/appresource.h"

// Parses a heap copy of the input and loads it under bin 5, catching refusals so that every parsed
// input reaches the cleanup.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size > (1u << 24)) return 0;
  // An empty input still asks for one byte, because malloc(0) may return null.
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(buf, data, size);
  try {
    allAddToBin(5, buf);
    allParseBuffer(buf, uint32_t(size));
    allLoad(nullptr, ALL_FLAG_NO_FILE, 5);
  } catch (const fuzz_support::Refused&) {
  }
  allUnloadBin(5);
  resman_clear_all();
  return 0;
}
