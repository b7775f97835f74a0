#pragma once
// What the sound code uses of the other subsystems, declared under their own names. Each lives
// with its owner; those not built yet are recording placeholders in the owner's pending.cpp.
#include <cstdint>

#include "core/game.h"
#include "core/main.h"
#include "core/platform/vyx/settings.h"
#include "core/ranrot.h"
#include "host/win32.h"
#include "host/dsound8.h"
#include "pc/pcrend.h"

// The window and the inspector (core). The effects volume and the 3-D sound switch come from
// the settings, time, random numbers and the start point from core/main.h, core/ranrot.h and
// core/game.h, the graphics log from pc/pcrend.h.
extern HWND gMainWindow;    // the game window
void inspectorPrint(const char* text, float x, float y);

// File layer (core): whole-file handles over the archives.
struct PCFILE;
PCFILE* pcfile_open(const char* path);
uint32_t pcfile_size(PCFILE* file);
void pcfile_read(void* dest, uint32_t n, PCFILE* file);
void pcfile_close(PCFILE* file);
// The WAV reader (core): the PCM data of a WAV file of the archives, from the C heap, or null.
uint8_t* pc_read_wav_file(const char* path, WAVEFORMATEX* format, uint32_t* size);

// Texts (render): 1 is French.
int32_t textGetLanguage();
// The current camera's view matrix of the previous frame (16 floats, row vectors, translation
// in the last row), or null when there is no current camera (render).
const float* snd_camera_prev_matrix();
// The player's position (3 floats), refreshed every frame (collision).
const float* snd_player_position();
// The senses view's strength 0..1 (psys).
extern float gSensesVision;

// The music track asked for last (sound: music tracks); -1 none.
extern int32_t gMusicTrack;
