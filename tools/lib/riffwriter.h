#pragma once
// Writes RIFF files chunk by chunk for tests and fuzz seeds, including files that lie about
// their sizes, and the format blocks of WAV files.
#include <cstdint>
#include <string>
#include <vector>

namespace toollib {

struct RiffChunkSpec {
  std::string id;              // four characters
  std::vector<uint8_t> body;
  int64_t declaredSize = -1;   // the size written in the header; -1 for the body's size
  bool pad = true;             // a pad byte after an odd-sized body
};

// "RIFF", its size (declaredRiffSize, or what follows the size field), the form type, then the
// chunks in order.
std::vector<uint8_t> riffImage(const std::string& form, const std::vector<RiffChunkSpec>& chunks,
                               int64_t declaredRiffSize = -1);

// A WAV format block: tag, channels, rate, bytes per second, block align, bits; with extra
// (an 18-byte block) the extra size follows.
std::vector<uint8_t> wavFormatBlock(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                    bool extra = false, uint16_t extraSize = 0);

// A PCM WAV file of those samples with a 16-byte format block.
std::vector<uint8_t> pcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples);

}  // namespace toollib
