#pragma once
// The movie player.
#include <cstdint>

struct BinkMovie;
BinkMovie* binkMovieCreate();
// Initialises the player with the Direct3D device and the DirectSound object.
void binkMovieInit(BinkMovie* player, void* device, void* directSound);
// The per-frame update the main loop runs on odd passes.
void binkMovieUpdate(BinkMovie* player);
void binkMovieDelete(BinkMovie* player);
