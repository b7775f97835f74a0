// File access of the sound code: the file layer unless a test installed its own source.
#include "sound/sndfile.h"

#include "sound/sndneeds.h"

namespace {
const SNDFILE_SOURCE* gSource = nullptr;
}

void sndfile_set_source(const SNDFILE_SOURCE* source) { gSource = source; }

bool sndfile_read(const char* path, std::vector<uint8_t>& out) {
  if (gSource && gSource->read) return gSource->read(path, out);
  PCFILE* f = pcfile_open(path);
  if (!f) return false;
  out.resize(pcfile_size(f));
  if (!out.empty()) pcfile_read(out.data(), uint32_t(out.size()), f);
  pcfile_close(f);
  return true;
}

uint8_t* sndfile_read_wav(const char* path, WAVEFORMATEX* format, uint32_t* size) {
  if (gSource && gSource->read_wav) return gSource->read_wav(path, format, size);
  return pc_read_wav_file(path, format, size);
}
