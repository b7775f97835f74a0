// Writes seed WAV files for fuzz_wav into the folder argv[1]: PCM files of several formats,
// an 18-byte format block, an odd chunk with its pad byte, a lying "data" size and a non-PCM tag.
#include <string>
#include <vector>

#include "riffwriter.h"
#include "support/seeds.h"

namespace {
std::vector<uint8_t> tone(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(128 + ((i * 37) % 64) - 32);
  return v;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  using namespace toollib;
  bool ok = fuzz_seeds::write(dir, "mono8.wav", pcmWav(1, 11025, 8, tone(101))) &&
            fuzz_seeds::write(dir, "stereo16.wav", pcmWav(2, 44100, 16, tone(256))) &&
            fuzz_seeds::write(dir, "fmt18.wav", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 16, true)}, {"data", tone(64)}})) &&
            fuzz_seeds::write(dir, "padded.wav",
                riffImage("WAVE", {{"LIST", tone(7)}, {"fmt ", wavFormatBlock(1, 1, 22050, 8)}, {"data", tone(9)}})) &&
            fuzz_seeds::write(dir, "lying.wav", riffImage("WAVE", {{"fmt ", wavFormatBlock(1, 1, 22050, 8)}, {"data", tone(16), 4096}}, 99)) &&
            fuzz_seeds::write(dir, "adpcm.wav", riffImage("WAVE", {{"fmt ", wavFormatBlock(2, 1, 22050, 4, true, 32)}, {"data", tone(32)}}));
  return ok ? 0 : 1;
}
