// Save-slot and high-score images laid out field by field.
#include "savewriter.h"

#include "host/le.h"

namespace toollib {
namespace {
// Writes exactly three bytes whatever the length: "AB" becomes 'A', 'B' and a space, "ABCD" loses
// its 'D', and an empty string gives three spaces. The fixed width keeps the fields after it at
// their offsets.
void put3(le::Writer& w, const std::string& s) {
  for (size_t i = 0; i < 3; ++i) w.u8(i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
}
}  // namespace

// Stops at 140, ahead of the checksum's own four bytes. The int8_t cast makes bytes from 0x80 up
// subtract: a lone 0xFF gives -1, returned as 0xFFFFFFFF.
uint32_t saveSlotChecksum(const std::vector<uint8_t>& image) {
  int32_t sum = 0;
  for (size_t off = 0; off < 140 && off < image.size(); off += 2) sum += int8_t(image[off]);
  return uint32_t(sum);
}

std::vector<uint8_t> saveSlotImage(const SaveSlotFields& f) {
  le::Writer w;
  w.u16(f.version);
  w.u16(0);
  w.u16(f.mission);
  w.u16(0);
  w.u16(uint16_t(f.startPoint));
  w.u16(uint16_t(f.strikeLevel));
  w.u32(f.infoDialogsShown);
  w.raw(f.unlockFlags, 4);
  w.u32(0);
  w.u32(f.movieUnlocks);
  w.f32(f.health);
  w.f32(f.rage);
  w.u16(uint16_t(f.dogTagTotal));
  w.u16(uint16_t(f.dossierFileCount));
  w.u16(uint16_t(f.comicCoverCount));
  w.u16(f.movieUnlockCount);
  w.u32(f.comicCoverBits);
  w.u32(f.dossierFileBits);
  w.i32(f.actPart);
  w.i32(f.totalScore);
  w.i32(f.gameNumber);
  w.u8(0);
  w.u8(f.seconds);
  w.u8(f.minutes);
  w.u8(f.hours);
  w.u8(0);
  w.u8(f.day);
  w.u8(f.month);
  w.u8(f.year);
  w.i32(f.costume);
  for (int i = 0; i < 32; ++i) w.u8(0);
  w.u32(f.movieVolume);
  w.u32(f.sfxVolume);
  w.u32(f.musicVolume);
  w.u32(f.vibration);
  w.u32(f.keptWords[0]);
  w.u32(f.keptWords[1]);
  w.u32(f.evadeControls);
  put3(w, f.initials);
  w.u8(f.initialsFourthByte);
  // Applied once the first 140 bytes stand and before the sum, so the checksum covers the patched
  // bytes. Offsets of 140 and above are ignored, and a later pair for the same offset wins.
  for (const auto& [offset, value] : f.reserved)
    if (offset < w.bytes.size()) w.bytes[offset] = value;
  w.u32(f.sumIt ? saveSlotChecksum(w.bytes) : f.checksum);
  return w.bytes;
}

std::vector<uint8_t> hiscoreImage(const HiscoreFields& f) {
  le::Writer w;
  for (uint32_t s : f.score) w.u32(s);
  for (const std::string& s : f.initials) put3(w, s);
  // Brings the 35 bytes of scores and initials to 36, so the game numbers start on a multiple of
  // four.
  w.u8(f.pad);
  for (int32_t n : f.gameNumber) w.i32(n);
  return w.bytes;
}

}  // namespace toollib
