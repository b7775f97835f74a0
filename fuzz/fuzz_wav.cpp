// Fuzzes the WAV reader: any bytes as a WAV file; a buffer that comes back holds the "data"
// chunk's bytes, zero-padded to a multiple of 4.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/platform/vyx/pcservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WAVEFORMATEX format{};
  uint32_t bytes = 1;
  uint8_t* samples = pc_read_wav_memory(data, size, &format, &bytes);
  if (samples) {
    if (bytes == 0 || bytes % 4 != 0 || bytes > size + 3 || format.wFormatTag != 1) std::abort();
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) sum = uint8_t(sum + samples[i]);  // every byte is ours to read
    std::free(samples);
  } else if (bytes != 0) {
    std::abort();
  }
  return 0;
}
