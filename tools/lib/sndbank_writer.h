#pragma once
// Writers of the sound-bank files: the ".hdr" records, the ".txt" sample list and the ".fix"
// script references; and generated 16-bit PCM tones for sample fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace sndbank_writer {

// count 28-byte records; each holds its sample index in its first four bytes, the rest zero.
std::vector<uint8_t> header_file(uint32_t count);
// Eight header lines, then one line per name ("NAME\t<index>\r\n").
std::vector<uint8_t> list_file(const std::vector<std::string>& names);

struct FixRef {
  int8_t table;
  int8_t script;
  int8_t instruction;
};
// Sample i's references are refs[i].
std::vector<uint8_t> fix_file(const std::vector<std::vector<FixRef>>& refs);

// frames of mono 16-bit square wave at the given peak level and period in frames.
std::vector<uint8_t> square_pcm16(uint32_t frames, int16_t level, uint32_t period = 50);

}  // namespace sndbank_writer
