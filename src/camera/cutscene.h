#pragma once
// In-engine cutscenes.

struct CUTSCENE_HEADER;
// Registers a cutscene descriptor of a loaded bundle.
void cutsceneRegister(CUTSCENE_HEADER* descriptor);
