// The zlib decoder of the archives on entries damaged inside their streams.
#include "pkr_decoder_fuzz.h"

PKR_DECODER_FUZZ_TARGET(PKR_ZLIB)
