// Fuzzes the save-slot reader: any bytes as a slot file, parsed and checked; a taken record is
// applied to a scratch game state with a player, and the record built again from that state
// must be the same bytes (its stamp taken from the record itself, the year modulo 100). Any
// record image, taken or not, gets its slot caption and stamp in every language: each a
// terminated text within its 32 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/gamestate.h"
#include "frontend/fe_memory.h"
#include "frontend/savegame.h"
#include "level/levelobj.h"

namespace {
SAVE_RECORD gTaken;
std::tm takenTime() {
  std::tm t{};
  t.tm_sec = gTaken.seconds;
  t.tm_min = gTaken.minutes;
  t.tm_hour = gTaken.hours;
  t.tm_mday = gTaken.day;
  t.tm_mon = int(gTaken.month) - 1;
  t.tm_year = gTaken.year;
  return t;
}

void captionEveryLanguage(const SAVE_RECORD& record) {
  for (int32_t language = -1; language <= 5; ++language) {
    char caption[FE_MEMORY_TEXT + 1], stamp[FE_MEMORY_TEXT + 1];
    caption[FE_MEMORY_TEXT] = stamp[FE_MEMORY_TEXT] = 0x5A;  // a guard byte past each buffer
    FE_MEMORY_SlotCaption(&record, language, caption, stamp);
    if (caption[FE_MEMORY_TEXT] != 0x5A || stamp[FE_MEMORY_TEXT] != 0x5A) std::abort();
    if (!std::memchr(caption, 0, FE_MEMORY_TEXT) || !std::memchr(stamp, 0, FE_MEMORY_TEXT)) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= SAVE_RECORD_BYTES) {
    SAVE_RECORD any{};
    SAVE_DecodeRecord(data, &any);
    captionEveryLanguage(any);
  }
  SAVE_RECORD read{};
  if (SAVE_ParseSlot(data, size, &read)) return 0;
  if (size != SAVE_RECORD_BYTES || SAVE_CheckRecord(read)) std::abort();
  gTaken = read;
  captionEveryLanguage(read);
  LEVEL_OBJECT player;
  gPlayerLevelObject = &player;
  gMission = 0;
  SAVE_ApplyRecord(&read);
  gGameNumber = read.gameNumber;  // the mission start takes it from the record
  SAVE_SetTimeSource(takenTime);
  SAVE_RECORD rebuilt = read;  // reserved bytes stay as the file held them
  SAVE_BuildRecord(&rebuilt);
  SAVE_SetTimeSource(nullptr);
  gPlayerLevelObject = nullptr;
  uint8_t image[SAVE_RECORD_BYTES];
  SAVE_EncodeRecord(rebuilt, image);
  // The stamp's year is kept modulo 100; a file may hold any byte there (an odd offset, outside
  // the checksum).
  if (rebuilt.year != read.year && rebuilt.year == read.year % 100) image[0x47] = data[0x47];
  if (std::memcmp(image, data, SAVE_RECORD_BYTES) != 0) std::abort();
  return 0;
}
