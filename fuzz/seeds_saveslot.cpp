// Writes the seeds of fuzz_saveslot from the save writer: the writer's defaults, every field
// set, the no-player markers, a record with reserved bytes, and records failing each kind of
// check (version, checksum, a field out of range, a short file).
#include <cmath>
#include <string>
#include <vector>

#include "savewriter.h"
#include "support/seeds.h"

// Fills one SaveSlotFields per case, turns it into bytes with saveSlotImage and writes it under
// the case's name. Each case starts from the writer's defaults and changes just the fields it is
// about, so a refused record can be traced to those fields.
int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  using toollib::SaveSlotFields;
  using toollib::saveSlotImage;
  SaveSlotFields full;
  full.mission = 8, full.startPoint = -5, full.strikeLevel = 3, full.infoDialogsShown = 0xFFFF0001u;
  // The bit sets agree with their counts: 26 movies fill bits 0 to 25, 16 dossier files give
  // 0xFFFF and 7 covers give 0x7F.
  full.unlockFlags[3] = 1, full.movieUnlocks = 0x3FFFFFF, full.movieUnlockCount = 26;
  full.dogTagTotal = 60, full.dossierFileCount = 16, full.comicCoverCount = 7;
  // The score is 647 below the largest signed 32-bit value.
  full.comicCoverBits = 0x7F, full.dossierFileBits = 0xFFFF, full.actPart = 4, full.totalScore = 2147483000;
  full.gameNumber = 99, full.costume = 6, full.initials = "Z 9", full.initialsFourthByte = 0xFF;
  full.keptWords[0] = 1, full.keptWords[1] = 0xFFFFFFFFu, full.evadeControls = 1, full.vibration = 0;
  SaveSlotFields markers;
  markers.health = 12345.0f, markers.rage = 54321.0f, markers.costume = -1;
  SaveSlotFields reserved;
  reserved.reserved = {{0x02, 0xFF}, {0x14, 0x80}, {0x40, 1}, {0x44, 2}, {0x4c, 0x7F}, {0x6b, 0x81}};
  SaveSlotFields version;
  version.version = 11;
  SaveSlotFields sum;
  sum.sumIt = false, sum.checksum = 12345;
  SaveSlotFields mission;
  mission.mission = 0;
  SaveSlotFields nan;
  // NaN compares false with every bound, so a range check that only asks whether a value is too
  // low or too high would accept it.
  nan.health = std::nanf("");
  // The 100 bytes kept are the same as in the defaults seed, so the length is the only difference
  // between the two.
  std::vector<uint8_t> shortFile = saveSlotImage(SaveSlotFields{});
  shortFile.resize(100);
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "defaults", saveSlotImage(SaveSlotFields{}));
  ok &= fuzz_seeds::write(dir, "every_field", saveSlotImage(full));
  ok &= fuzz_seeds::write(dir, "markers", saveSlotImage(markers));
  ok &= fuzz_seeds::write(dir, "reserved", saveSlotImage(reserved));
  ok &= fuzz_seeds::write(dir, "version_11", saveSlotImage(version));
  ok &= fuzz_seeds::write(dir, "bad_checksum", saveSlotImage(sum));
  ok &= fuzz_seeds::write(dir, "mission_0", saveSlotImage(mission));
  ok &= fuzz_seeds::write(dir, "health_nan", saveSlotImage(nan));
  ok &= fuzz_seeds::write(dir, "short", shortFile);
  return ok ? 0 : 1;
}
