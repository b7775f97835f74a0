// Seeds for fuzz_pkr_bzip2: entries our codecs write, whole and damaged.
#include "pkr_seeds.h"

int main(int argc, char** argv) { return writeDecoderSeeds(argc, argv, PKR_BZIP2); }
