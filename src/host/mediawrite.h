#pragma once
// Writes small movie and music files for tests and fuzz seeds with FFmpeg's own encoders (FFV1
// pictures, FLAC or 16-bit PCM sound) in a Matroska container, which the decoder stand-in
// (bink.h) reads whatever the file is called. Not used by the game.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media_writer {

struct Tone {
  double frequency = 440.0;  // Hz
  double level = 0.5;        // peak, 0..1 of full scale
};

struct Spec {
  // Video: frames pictures of width x height at fps; none when frames is 0. Picture i holds at
  // (x, y) the bytes blue = picture_blue(i), green = x & 255, red = y & 255.
  uint32_t width = 0, height = 0, frames = 0, fps = 30;
  // When set, paints picture i instead: called for every pixel with the bytes blue, green, red.
  std::function<void(uint32_t i, uint32_t x, uint32_t y, uint8_t bgr[3])> picture;
  // Sound: one track per tone, each a sine of seconds at rate; none when tones is empty.
  std::vector<Tone> tones;
  double seconds = 0.0;
  int rate = 44100;
  int channels = 1;
  bool pcm = false;  // 16-bit PCM; FLAC otherwise
};

// The blue byte of picture i.
inline uint8_t picture_blue(uint32_t i) { return uint8_t(i * 8 + 16); }

// The file's bytes depend only on what is asked for (the muxer and encoders run bit-exact: no random
// identifiers, no dates). Writes the file; false (with the reason in error) when it could not be made.
bool write(const std::string& path, const Spec& spec, std::string* error = nullptr);
// The file's bytes (written through a temporary file beside dir); empty on failure.
std::vector<uint8_t> bytes(const Spec& spec, const std::string& dir);

}  // namespace media_writer
