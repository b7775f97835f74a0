// Fuzzes the high-score reader: any bytes as "hiscores.dat". A taken table holds only initials
// the font shows and no game number that has no next; written out and read again it is the same
// table; scores entered into it keep one entry per game number and the next game number fits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/gamestate.h"
#include "frontend/savegame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HISCORE_TABLE table{};
  if (SAVE_ParseHiscores(data, size, &table)) return 0;
  for (const auto& initials : table.initials)
    for (char c : initials)
      if (!SAVE_InitialInFont(uint8_t(c))) std::abort();
  uint8_t image[HISCORE_FILE_BYTES];
  SAVE_EncodeHiscores(table, image);
  HISCORE_TABLE again{};
  if (SAVE_ParseHiscores(image, sizeof image, &again) || std::memcmp(&again, &table, sizeof table) != 0) std::abort();
  gHiscoreTable = table;
  std::memcpy(gEnteredInitials, "FZZ", 3);
  const int32_t next = FE_PLAYERPOINTS_MaxGameNumber();
  if (next == INT32_MAX) std::abort();
  // Scores from the input's own words for a new game number and the table's first.
  for (int32_t key : {next + 1, table.gameNumber[0]}) {
    gGameNumber = key;
    for (size_t i = 0; i + 4 <= size && i < 24; i += 4) {
      SAVEGAME_InsertHiscore(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                             uint32_t(data[i + 3]) << 24);
      int32_t own = 0;
      for (int32_t n : gHiscoreTable.gameNumber) own += n == key;
      // A game number the file already held twice may keep both; a new one gets at most one.
      if (key == next + 1 && own > 1) std::abort();
    }
  }
  return 0;
}
