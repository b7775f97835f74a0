#pragma once
// Bundles: the bins they load into and the disc-error check.
#include <cstdint>

// Empties every bundle bin.
void allInitBins();
void allUnloadBin(int32_t bin);
// Shows the disc-error screen (no return) once the asynchronous reader has failed.
void allCheckDiscError();
// Parses the stream buffer into the chunk table (run on the reader's worker thread).
void allParseChunks();
