// Seeds for fuzz_pkr: whole archives our writer builds, with every codec.
#include "pkr_seeds.h"

int main(int argc, char** argv) { return writeArchiveSeeds(argc, argv); }
