#pragma once
// Loaders of the PC platform layer: a texture from an image file of the archives, the mouse
// cursor's texture, and the samples and format of a PCM WAV file. Main thread, load time.
#include <cstddef>
#include <cstdint>

#include "host/dsound8.h"

class IDirect3DDevice8;
class IDirect3DTexture8;

extern IDirect3DTexture8* gCursorTexture;  // "cursor.tga"; null when none is loaded

// Reads the whole file through the file layer and makes a texture of it on the renderer's
// device. Negative on failure; out is set only on success.
int32_t pc_load_texture_file(const char* path, IDirect3DTexture8** out);
// The renderer's device, which the back end names by installing this source when it starts
// (null, or no source: the texture loaders fail as the image library does without a device).
using PcDeviceSource = IDirect3DDevice8* (*)();
void pc_set_texture_device_source(PcDeviceSource source);
int32_t pc_load_cursor_texture();
void pc_release_cursor_texture();  // releases it once and clears gCursorTexture

// The sample data of a PCM WAV file of the archives in a buffer from the C heap (the caller
// frees it), zero-padded to a multiple of 4 bytes whose size goes to *size; the format block
// goes to *format. Null with *size 0 for a missing file, a file without a RIFF "WAVE" chunk or
// a usable "fmt " chunk, a format other than PCM (tag 1; the block is still read into
// *format), or no or an empty "data" chunk.
uint8_t* pc_read_wav_file(const char* path, WAVEFORMATEX* format, uint32_t* size);
// The same over a WAV file already in memory.
uint8_t* pc_read_wav_memory(const uint8_t* data, size_t bytes, WAVEFORMATEX* format, uint32_t* size);
