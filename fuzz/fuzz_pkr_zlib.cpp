// The zlib decoder of the archives on hostile stored bytes.
#include "pkr_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzOneDecoder(PKR_ZLIB, data, size);
  return 0;
}
