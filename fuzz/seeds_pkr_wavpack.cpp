// Seeds for fuzz_pkr_wavpack: stored entries of archives our writer builds.
#include "pkr_seeds.h"

int main(int argc, char** argv) { return writeDecoderSeeds(argc, argv, PKR_WAVPACK); }
