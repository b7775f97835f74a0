#pragma once
// Scene objects: the double-buffered matrices.
#include <cstdint>

extern uint32_t gMatrixBuffer;      // the finished copy, drawn and read this frame
extern uint32_t gPrevMatrixBuffer;  // the copy this frame builds
