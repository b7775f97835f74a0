// Walks arbitrary bytes as a relocatable data file, and checks each chunk's slots as readers do.
#include "fuzz_support.h"
#include "render/chunkfile.h"

namespace {
bool visit(void*, const CHUNK_HEADER& h, const uint8_t* body) {
  const char* text;
  for (uint32_t slot = 0; slot + 4 <= h.size && slot < 64; slot += 4) {
    chunkSlotText(body, h.size, slot, text);
    chunkSlotSpan(body, h.size, slot, 16);
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  chunkWalkRelocatable(le::View(data, size), visit, nullptr);
  return 0;
}
