#pragma once
// Reading a rendered tone back: its frequency from the rising zero crossings and its peak level
// from the mean square, over one side of interleaved stereo float.
#include <cmath>
#include <cstddef>
#include <vector>

namespace test_support {

struct ToneReading {
  double frequency = 0.0;  // Hz
  double peak = 0.0;       // the peak of a sine with the same mean square
};

inline ToneReading read_tone(const std::vector<float>& stereo, int rate, int side = 0, size_t skip = 0) {
  ToneReading r;
  size_t frames = stereo.size() / 2;
  if (frames <= skip + 2) return r;
  double sum = 0.0;
  size_t crossings = 0, first = 0, last = 0;
  for (size_t i = skip; i < frames; ++i) {
    double v = stereo[2 * i + side];
    sum += v * v;
    if (i > skip && stereo[2 * (i - 1) + side] < 0.0f && v >= 0.0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  r.peak = std::sqrt(sum / double(frames - skip)) * std::sqrt(2.0);
  if (crossings > 1) r.frequency = double(crossings - 1) * rate / double(last - first);
  return r;
}

}  // namespace test_support
