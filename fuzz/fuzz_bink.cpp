// Fuzzes the movie and music decoder stand-in: any bytes as a movie image, opened with either
// track choice, its first frames decoded, advanced (looping at the end) and copied into a small
// buffer with a guard after it. No sound object lives, so the sound is decoded and dropped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/bink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (bink_host::set_quiet(true), true);
  (void)quiet;
  const uint32_t track = size ? data[0] % 3 : 0;
  BinkSetSoundTrack(1, &track);
  HBINK b = bink_host::open_memory(data, size, size && (data[0] & 4) ? BINKSNDTRACK : 0);
  if (!b) return 0;
  if (b->FrameNum != 1 || b->Frames == 0 || b->Width > 4096 || b->Height > 4096) std::abort();
  constexpr int kPitch = 64 * 4, kRows = 48;
  std::vector<uint8_t> buf(size_t(kPitch) * kRows + 16, 0);
  for (int i = 0; i < 12; ++i) {
    BinkDoFrame(b);
    BinkCopyToBuffer(b, buf.data(), kPitch, kRows, uint32_t(i), uint32_t(i), i % 2 ? BINKSURFACE565 : BINKSURFACE32);
    if (b->FrameNum == 0 || b->FrameNum > b->Frames) std::abort();
    BinkNextFrame(b);
  }
  for (size_t i = size_t(kPitch) * kRows; i < buf.size(); ++i)
    if (buf[i] != 0) std::abort();
  BinkClose(b);
  return 0;
}
