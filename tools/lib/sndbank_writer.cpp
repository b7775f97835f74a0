/*
 * Builds the sound-bank images and a test tone in memory, each function independent of the others.
 * The three bank files are tied by position: entry i of the records, the names and the references
 * is sample i, so their counts and order should agree.
 */
#include "sndbank_writer.h"

#include "host/le.h"

namespace sndbank_writer {

std::vector<uint8_t> header_file(uint32_t count) {
  le::Writer w;
  for (uint32_t i = 0; i < count; ++i) {
    w.u32(i);
    for (int k = 0; k < 6; ++k) w.u32(0);
  }
  return w.bytes;
}

std::vector<uint8_t> list_file(const std::vector<std::string>& names) {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "; bank list header line " + std::to_string(i) + "\r\n";
  for (size_t i = 0; i < names.size(); ++i) text += names[i] + "\t" + std::to_string(i) + "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> fix_file(const std::vector<std::vector<FixRef>>& refs) {
  le::Writer w;
  w.i32(int32_t(refs.size()));
  for (const auto& sample : refs) {
    w.i32(int32_t(sample.size()));
    for (const FixRef& r : sample) {
      w.u8(uint8_t(r.table));
      w.u8(uint8_t(r.script));
      w.u8(uint8_t(r.instruction));
      // Fills the reference to four bytes.
      w.u8(0);
    }
  }
  return w.bytes;
}

std::vector<uint8_t> square_pcm16(uint32_t frames, int16_t level, uint32_t period) {
  le::Writer w;
  // Half is kept at 1 or more, as a period of 0 or 1 would otherwise divide by zero below. An odd
  // period is shortened: 5 gives halves of 2 frames, so the wave repeats every 4.
  const uint32_t half = period / 2 ? period / 2 : 1;
  for (uint32_t i = 0; i < frames; ++i) w.u16(uint16_t((i / half) % 2 ? int16_t(-level) : level));
  return w.bytes;
}

}  // namespace sndbank_writer
