#pragma once
// The lowest sound layer: owns the sound object, the primary buffer, the 3-D listener and every
// static secondary buffer made from a WAV file. A sound may own several identical buffers (its
// instances) so that it can overlap itself. Main thread only.
#include <cstdint>

#include "host/dsound8.h"

// bits 0-15 index in its table, bits 16-23 table type, bits 24-31 instance.
using SOUNDAPI_HANDLE = uint32_t;

constexpr uint32_t SOUNDAPI_TYPE_2D = 1;
constexpr uint32_t SOUNDAPI_TYPE_3D = 2;
constexpr uint32_t SOUNDAPI_ANY_INSTANCE = 255;
constexpr int32_t SOUNDAPI_MAX_SOUNDS = 256;
constexpr SOUNDAPI_HANDLE SOUNDAPI_BAD_HANDLE = 0xFFFFFFFFu;  // a failed load

// Sound flags.
constexpr uint32_t SOUNDAPI_LOADED_2D = 1, SOUNDAPI_LOADED_3D = 2, SOUNDAPI_SINGLE = 4, SOUNDAPI_MULTI = 8;
// Load modes.
constexpr uint32_t SOUNDAPI_LOAD_SINGLE = 4, SOUNDAPI_LOAD_MULTI = 8;
// SoundAPI_Set parameters.
constexpr uint32_t SOUNDAPI_VOLUME = 1, SOUNDAPI_PAN = 2, SOUNDAPI_FREQUENCY = 3;
// SoundAPI_Set3DParam parameters.
constexpr uint32_t SOUNDAPI_3D_POSITION = 4, SOUNDAPI_3D_VELOCITY = 5, SOUNDAPI_3D_INSIDE_CONE = 6,
                   SOUNDAPI_3D_OUTSIDE_CONE = 7, SOUNDAPI_3D_CONE_ORIENTATION = 8,
                   SOUNDAPI_3D_CONE_OUTSIDE_VOLUME = 9, SOUNDAPI_3D_MIN_DISTANCE = 10,
                   SOUNDAPI_3D_MAX_DISTANCE = 11;
// SoundAPI_GetStatus codes; the bits 0x20 and 0x40 mean the buffer still sounds.
constexpr uint32_t SOUNDAPI_STATUS_NONE = 0, SOUNDAPI_STATUS_NO_BUFFER = 0x10, SOUNDAPI_STATUS_PLAYING = 0x30,
                   SOUNDAPI_STATUS_LOOPING = 0x70, SOUNDAPI_STATUS_STOPPED = 0x90;

struct SOUNDAPI_SOUND {
  IDirectSoundBuffer8** buffers;  // count buffers; null while the entry is free
  uint32_t flags;
  int32_t count;
};

void SoundAPI_Init(void* window, int32_t exclusive);
void SoundAPI_Release();
IDirectSound8* SoundAPI_GetDirectSound();
SOUNDAPI_HANDLE SoundAPI_LoadWav(const char* file, uint32_t type, uint32_t mode, int32_t instances);
void SoundAPI_Free(SOUNDAPI_HANDLE handle);
SOUNDAPI_HANDLE SoundAPI_Play(SOUNDAPI_HANDLE handle, int32_t loop);
void SoundAPI_Stop(SOUNDAPI_HANDLE handle);
void SoundAPI_Set(SOUNDAPI_HANDLE handle, uint32_t parameter, int32_t value);
uint32_t SoundAPI_GetStatus(SOUNDAPI_HANDLE handle);
void SoundAPI_Set3DDistances(SOUNDAPI_HANDLE handle, float min_distance, float max_distance);
void SoundAPI_Set3DParam(SOUNDAPI_HANDLE handle, uint32_t parameter, float x, float y, float z, uint32_t value);
void SoundAPI_Update();
void SoundAPI_EmptyHook(int32_t argument);
void SoundAPI_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SoundAPI_CheckResult(HRESULT result, const char* file, int32_t line);

SOUNDAPI_HANDLE SoundAPI_MakeHandle(uint32_t index, uint32_t type, uint32_t instance);
// The handle's parts and its table entry (null for a type other than 1 and 2, or an index
// beyond the table).
SOUNDAPI_SOUND* SoundAPI_DecodeHandle(SOUNDAPI_HANDLE handle, uint32_t* index, uint32_t* type, uint32_t* instance);
// The text of a result code ("Unknown" for codes it does not know).
const char* SoundAPI_ResultText(HRESULT result);

// Where debugger output goes (the host's debugger output unless a sink is set; tests capture it), and what
// a failed call does instead of ending the program (tests throw).
using SoundApiSink = void (*)(const char* text);
void SoundAPI_SetDebugSink(SoundApiSink sink);
using SoundApiExit = void (*)(int32_t code);
void SoundAPI_SetExitHook(SoundApiExit hook);
