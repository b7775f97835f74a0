// Textures from image files and the WAV reader.
#include "core/platform/vyx/pcservices.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/riff.h"
#include "host/d3d8.h"
#include "host/d3dx8tex.h"

// Makes textures from image files and extracts PCM samples from WAV files. Both paths first copy
// the complete file into a vector through pcfile and close the handle, then pass the bytes to the
// Direct3D image loader or to pc_read_wav_memory. The vector lives only for the call, so the WAV
// reader returns samples in a buffer of their own.
IDirect3DTexture8* gCursorTexture = nullptr;

namespace {
PcDeviceSource gDeviceSource = nullptr;

// The whole file through the file layer; false when it cannot be opened.
bool read_whole(const char* path, std::vector<uint8_t>* out) {
  PCFILE* f = pcfile_open(path);
  if (!f) return false;
  out->resize(pcfile_size(f));
  // An empty file copies nothing yet still counts as read; the image loader or WAV parser then
  // deals with having no bytes.
  if (!out->empty()) pcfile_read(out->data(), uint32_t(out->size()), f);
  pcfile_close(f);
  return true;
}

}  // namespace

void pc_set_texture_device_source(PcDeviceSource source) { gDeviceSource = source; }

int32_t pc_load_texture_file(const char* path, IDirect3DTexture8** out) {
  std::vector<uint8_t> bytes;
  if (!read_whole(path, &bytes)) return kD3DXErrNotFound;
  // The device is asked for at each load, so a source that starts to return another device takes
  // effect at once.
  return D3DXCreateTextureFromFileInMemory(gDeviceSource ? gDeviceSource() : nullptr, bytes.data(),
                                           uint32_t(bytes.size()), out);
}

int32_t pc_load_cursor_texture() { return pc_load_texture_file("cursor.tga", &gCursorTexture); }

void pc_release_cursor_texture() {
  // The pointer is cleared after the release, so a second call does nothing.
  if (!gCursorTexture) return;
  gCursorTexture->Release();
  gCursorTexture = nullptr;
}

uint8_t* pc_read_wav_file(const char* path, WAVEFORMATEX* format, uint32_t* size) {
  // Set before anything can fail, so each early return leaves 0 behind.
  if (size) *size = 0;
  std::vector<uint8_t> bytes;
  if (!read_whole(path, &bytes)) return nullptr;
  return pc_read_wav_memory(bytes.data(), bytes.size(), format, size);
}

uint8_t* pc_read_wav_memory(const uint8_t* data, size_t bytes, WAVEFORMATEX* format, uint32_t* size) {
  if (size) *size = 0;
  if (!data || !format) return nullptr;
  le::View file(data, bytes);
  riff::Chunk wave, fmt, samples;
  if (!riff::find_form(file, riff::fourcc("WAVE"), &wave)) return nullptr;
  // Chunk offsets found from here on count from the start of this body, not of the file.
  le::View body = file.sub(wave.offset, wave.size);
  // The format block: 18 bytes where the chunk has them; a 16-byte block has no extra size.
  if (!riff::find_chunk(body, riff::fourcc("fmt "), &fmt) || fmt.size < 16) return nullptr;
  // The zeros make cbSize 0 when the chunk ends after 16 bytes; a chunk longer than 18 is cut.
  uint8_t block[18] = {};
  std::memcpy(block, body.data() + fmt.offset, fmt.size < 18 ? fmt.size : 18);
  format->wFormatTag = le::u16(block);
  format->nChannels = le::u16(block + 2);
  format->nSamplesPerSec = le::u32(block + 4);
  format->nAvgBytesPerSec = le::u32(block + 8);
  format->nBlockAlign = le::u16(block + 12);
  format->wBitsPerSample = le::u16(block + 14);
  format->cbSize = le::u16(block + 16);
  if (format->wFormatTag != 1) return nullptr;
  // The samples: a "data" chunk that claims more than the file holds keeps what is there.
  if (!riff::find_chunk(body, riff::fourcc("data"), &samples) || samples.size == 0) return nullptr;
  // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The calloc below leaves the added
  // bytes zero, which is silence for signed samples.
  size_t rounded = (samples.size + 3) & ~size_t(3);
  // The caller receives the size as 32 bits, so a larger one is refused.
  if (rounded > UINT32_MAX) return nullptr;
  auto* out = static_cast<uint8_t*>(std::calloc(rounded, 1));
  if (!out) return nullptr;
  std::memcpy(out, body.data() + samples.offset, samples.size);
  if (size) *size = uint32_t(rounded);
  return out;
}
