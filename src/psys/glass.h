#pragma once
// Breakable glass.
#include <cstdint>

void glassInit();
void glassUpdate(float frameTime);
void glassUpdateCharacters();
void glassDrawFencePieces();
