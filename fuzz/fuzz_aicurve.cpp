// Fuzzes the curve followers over chains built from the input: up to 160 nodes whose links may
// skip, end early or loop back, with points, tangents and lengths taken raw from the bytes (so
// not-a-number, infinite, zero and negative values all come up). A follower is started forwards
// or backwards, with or without coasting and rooms, stepped for up to 200 frames and snapped
// now and then. A hang, a read outside the nodes or a failed check is a finding; a refused
// curve must leave the follower ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "core/main.h"
#include "core/pending.h"
#include "fuzz_support.h"

namespace {
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  float real() {
    uint8_t b[4] = {byte(), byte(), byte(), byte()};
    float f;
    std::memcpy(&f, b, 4);
    return f;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  pending::clear();
  Reader r{data, size};
  const uint8_t options = r.byte();
  const size_t count = 1 + r.byte() % 160;
  std::vector<CURVE_NODE> nodes(count);
  for (size_t i = 0; i < count; ++i) {
    CURVE_NODE& c = nodes[i];
    c = CURVE_NODE{};
    const uint8_t kind = r.byte();
    // Most nodes take plain values; some take raw bits.
    const bool raw = (kind & 7) == 7;
    for (int k = 0; k < 3; ++k) {
      c.start[k] = raw ? r.real() : float(int8_t(r.byte()));
      c.end[k] = raw ? r.real() : float(int8_t(r.byte()));
      c.startTangent[k] = raw ? r.real() : float(int8_t(r.byte())) * 0.1f;
      c.endTangent[k] = raw ? r.real() : float(int8_t(r.byte())) * 0.1f;
    }
    c.segmentLength = raw ? r.real() : float(r.byte()) * 0.25f;
    c.roomId = r.byte();
    const uint8_t link = r.byte();
    if (link == 255) c.next = nullptr;                          // ends here
    else if (link & 0x80) c.next = &nodes[link % count];        // anywhere, loops included
    else c.next = i + 1 < count ? &nodes[i + 1] : nullptr;       // the next one
  }
  gFrameTime = float(1 + (options & 3)) / 60.0f;
  const float seconds = float(r.byte()) * 0.05f;
  CURVE_FOLLOWER f;
  try {
    const bool started = aiCurveFollowerInit(&nodes[0], &f, seconds, options & 4, options & 8, options & 16);
    if (!started && !(f.followFlags & CF_ENDED)) std::abort();
    for (int frame = 0; frame < 200 && !(f.followFlags & CF_ENDED); ++frame) {
      aiCurveFollowerUpdate(&f);
      if (f.node && (f.node < nodes.data() || f.node >= nodes.data() + count)) std::abort();
      const uint8_t b = r.byte();
      if (b > 240) aiCurveFollowerSnap(&f, float(b - 240) / 8.0f - 0.5f);
    }
  } catch (const fuzz_support::Refused&) {
  }
  return 0;
}
