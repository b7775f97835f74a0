// frontfiles: the files of a scripted run through the front end. Checks the save files the game
// wrote against the save writer's images, and writes the damaged files the damaged runs start
// from.
//   frontfiles slot FILE MISSION START INITIALS GAME "YYYY-MM-DD HH:MM:SS"
//       FILE is the 144-byte image of a game saved at the save point with these fields (the
//       hero healed there to 250, nothing collected, the default options) at that local time; its
//       checksum is summed again from the file's own bytes
//   frontfiles hiscores FILE       FILE is the 56-byte image of the default high-score table
//   frontfiles short-slot FILE     writes a slot one byte short of a record (143 bytes)
//   frontfiles bad-sum-slot FILE   writes a whole slot whose checksum is one off its sum
//   frontfiles long-hiscores FILE  writes the default table with one byte more (57 bytes)
//   frontfiles unmarked-mission FILE  writes a mission file without its DSMW chunk (its end mark alone)
// Exit status 0 when the check holds or the file was written, 1 when a check fails, 2 on bad
// arguments or a file that cannot be read or written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chunkwriter.h"
#include "savewriter.h"

namespace {

bool readFile(const char* path, std::vector<uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

int writeFile(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) || !f.flush()) {
    std::fprintf(stderr, "frontfiles: %s cannot be written\n", path);
    return 2;
  }
  std::printf("frontfiles: wrote %s (%zu bytes)\n", path, bytes.size());
  return 0;
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Names the first byte where the two images differ, or their sizes.
int compare(const char* what, const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  if (got.size() != want.size()) {
    std::printf("frontfiles: %s is %zu bytes, not %zu\n", what, got.size(), want.size());
    return 1;
  }
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      std::printf("frontfiles: %s differs at byte 0x%02zx: %u, not %u\n", what, i, got[i], want[i]);
      return 1;
    }
  std::printf("frontfiles: %s holds the expected %zu bytes\n", what, got.size());
  return 0;
}

// "YYYY-MM-DD HH:MM:SS" into the stamp's fields.
bool parseStamp(const char* text, toollib::SaveSlotFields* f) {
  int year, month, day, hours, minutes, seconds;
  char tail;
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hours, &minutes, &seconds, &tail) != 6) return false;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hours < 0 || hours > 23 || minutes < 0 ||
      minutes > 59 || seconds < 0 || seconds > 59)
    return false;
  f->year = uint8_t((year - 1900) % 100), f->month = uint8_t(month), f->day = uint8_t(day);
  f->hours = uint8_t(hours), f->minutes = uint8_t(minutes), f->seconds = uint8_t(seconds);
  return true;
}

int checkSlot(char** argv) {
  toollib::SaveSlotFields f;
  f.health = 250.0f;  // the save point heals the hero to his full health at strike level 0
  f.mission = uint16_t(std::strtoul(argv[3], nullptr, 10));
  f.startPoint = int16_t(std::strtol(argv[4], nullptr, 10));
  f.initials = argv[5];
  f.gameNumber = int32_t(std::strtol(argv[6], nullptr, 10));
  if (f.initials.size() != 3 || !parseStamp(argv[7], &f)) {
    std::fprintf(stderr, "frontfiles: want three initials and a stamp \"YYYY-MM-DD HH:MM:SS\"\n");
    return 2;
  }
  std::vector<uint8_t> got;
  if (!readFile(argv[2], &got)) {
    std::fprintf(stderr, "frontfiles: %s cannot be read\n", argv[2]);
    return 2;
  }
  if (got.size() == 144) {
    const uint32_t sum = toollib::saveSlotChecksum(got), stored = u32At(got, 0x8c);
    if (sum != stored) {
      std::printf("frontfiles: %s holds checksum %u, its bytes sum to %u\n", argv[2], stored, sum);
      return 1;
    }
  }
  return compare(argv[2], got, toollib::saveSlotImage(f));
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc >= 3 ? argv[1] : "";
  if (mode == "slot" && argc == 8) return checkSlot(argv);
  if (argc != 3) mode.clear();
  if (mode == "hiscores") {
    std::vector<uint8_t> got;
    if (!readFile(argv[2], &got)) {
      std::fprintf(stderr, "frontfiles: %s cannot be read\n", argv[2]);
      return 2;
    }
    return compare(argv[2], got, toollib::hiscoreImage(toollib::HiscoreFields{}));
  }
  if (mode == "short-slot") {
    std::vector<uint8_t> image = toollib::saveSlotImage(toollib::SaveSlotFields{});
    image.pop_back();
    return writeFile(argv[2], image);
  }
  if (mode == "bad-sum-slot") {
    toollib::SaveSlotFields f;
    f.sumIt = false;
    f.checksum = toollib::saveSlotChecksum(toollib::saveSlotImage(toollib::SaveSlotFields{})) + 1;
    return writeFile(argv[2], toollib::saveSlotImage(f));
  }
  if (mode == "long-hiscores") {
    std::vector<uint8_t> image = toollib::hiscoreImage(toollib::HiscoreFields{});
    image.push_back(0);
    return writeFile(argv[2], image);
  }
  if (mode == "unmarked-mission") {
    // The demo mission's stream without its one DSMW chunk: the end mark alone.
    toollib::ChunkStream s;
    s.term();
    return writeFile(argv[2], s.bytes());
  }
  std::fprintf(stderr,
               "usage: frontfiles slot FILE MISSION START INITIALS GAME \"YYYY-MM-DD HH:MM:SS\" | frontfiles hiscores FILE"
               " | frontfiles short-slot|bad-sum-slot|long-hiscores|unmarked-mission FILE\n");
  return 2;
}
