// Fuzzes the door-name token parser: any bytes (up to the first zero) as a door model's name. A
// taken name has three to seven tokens and a kind of the door kinds; a refused one has fewer
// than three tokens or more than six underscores.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "level/door.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const char* text = name.c_str();
  size_t underscores = 0;
  for (const char* c = text; *c; ++c) underscores += *c == '_';
  DOOR_NAME_INFO info;
  const bool taken = doorParseName(text, &info);
  if (taken != (underscores >= 2 && underscores <= 6)) std::abort();
  if (taken && info.kind != DOOR_SWING && info.kind != DOOR_SLIDING && info.kind != DOOR_CLAW &&
      info.kind != DOOR_TRAPDOOR)
    std::abort();
  if (taken && info.liftDoor && info.kind != DOOR_SLIDING) std::abort();
  return 0;
}
