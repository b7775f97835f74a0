#pragma once
// How the sound code reads its files: whole bank files and WAV samples through the file layer.
// Tests replace the source with files built in memory.
#include <cstdint>
#include <vector>

#include "host/dsound8.h"

struct SNDFILE_SOURCE {
  // The whole file, or false when it cannot be opened.
  bool (*read)(const char* path, std::vector<uint8_t>& out);
  // The PCM data of a WAV file from the C heap (the caller frees it), or null.
  uint8_t* (*read_wav)(const char* path, WAVEFORMATEX* format, uint32_t* size);
};

// Null puts back the file layer; so does a null member, for that kind of file.
void sndfile_set_source(const SNDFILE_SOURCE* source);
bool sndfile_read(const char* path, std::vector<uint8_t>& out);
uint8_t* sndfile_read_wav(const char* path, WAVEFORMATEX* format, uint32_t* size);
