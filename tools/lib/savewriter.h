#pragma once
// Writes save-slot images from named fields and high-score images, for tests, fuzz seeds and
// the demo data. The writer lays the bytes out and sums them itself, apart from the game's
// encoder, so a test compares the game's bytes with an image made another way.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace toollib {

// The fields of a slot, each at its offset in the 144-byte image.
struct SaveSlotFields {
  uint16_t version = 10;           // 0x00
  uint16_t mission = 1;            // 0x04
  int16_t startPoint = 0;          // 0x08
  int16_t strikeLevel = 0;         // 0x0a
  uint32_t infoDialogsShown = 0;   // 0x0c
  uint8_t unlockFlags[4] = {};     // 0x10
  uint32_t movieUnlocks = 1;       // 0x18
  float health = 100.0f;           // 0x1c
  float rage = 0.0f;               // 0x20
  int16_t dogTagTotal = 0;         // 0x24
  int16_t dossierFileCount = 0;    // 0x26
  int16_t comicCoverCount = 0;     // 0x28
  uint16_t movieUnlockCount = 1;   // 0x2a
  uint32_t comicCoverBits = 0;     // 0x2c
  uint32_t dossierFileBits = 0;    // 0x30
  int32_t actPart = 1;             // 0x34
  int32_t totalScore = 0;          // 0x38
  int32_t gameNumber = 5;          // 0x3c
  uint8_t seconds = 0, minutes = 0, hours = 12;  // 0x41..0x43
  uint8_t day = 1, month = 1, year = 0;          // 0x45..0x47
  int32_t costume = 0;             // 0x48
  uint32_t movieVolume = 100, sfxVolume = 100, musicVolume = 100;  // 0x6c..0x74
  uint32_t vibration = 1;          // 0x78
  uint32_t keptWords[2] = {0, 0};  // 0x7c, 0x80
  uint32_t evadeControls = 0;      // 0x84
  std::string initials = "AAA";    // 0x88, three bytes
  uint8_t initialsFourthByte = 0;  // 0x8b
  // Bytes placed at reserved offsets (0x02, 0x06, 0x14.., 0x40, 0x44, 0x4c..0x6b).
  std::vector<std::pair<uint32_t, uint8_t>> reserved;
  // The checksum the image holds: its own sum unless set.
  bool sumIt = true;
  uint32_t checksum = 0;
};

// The 144-byte slot image.
std::vector<uint8_t> saveSlotImage(const SaveSlotFields& fields);
// The sum of the signed bytes at the even offsets 0..138 of an image of at least 140 bytes.
uint32_t saveSlotChecksum(const std::vector<uint8_t>& image);

// A high-score table: five entries, best first.
struct HiscoreFields {
  uint32_t score[5] = {2000000, 1000000, 500000, 250000, 200000};
  std::string initials[5] = {"PLW", "GHZ", "ZEK", "UQA", "JYX"};  // three bytes each
  int32_t gameNumber[5] = {0, 1, 2, 3, 4};
  uint8_t pad = 0;
};
// The 56-byte image of "hiscores.dat".
std::vector<uint8_t> hiscoreImage(const HiscoreFields& fields);

}  // namespace toollib
