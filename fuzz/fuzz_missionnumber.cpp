// Fuzzes the mission-number reader of the front end's loader: any bytes as a mission file. A
// taken number lies in 0..9 and is the signed byte the first mission chunk's record holds; a
// refused file answers 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frontend/frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t number = -1;
  const char* why = FE_ParseMissionNumber(data, size, &number);
  if (why && number != 0) std::abort();
  if (!why && (number < 0 || number >= FE_MISSION_NUMBERS)) std::abort();
  // The start point the number picks lies inside the table.
  if (!why) (void)gMissionStartPoints[number];
  return 0;
}
