// The key script reader of scripted runs on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "game/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KEY_SCRIPT script;
  keyScriptParse(reinterpret_cast<const char*>(data), size, &script);
  uint32_t last = 0;
  for (const KEY_SCRIPT_EVENT& e : script.events) {
    if (e.frame < last) __builtin_trap();
    last = e.frame;
    if (e.kind == KEY_SCRIPT_PAD) {
      // A pad row: the 16 buttons and a stick within its travel.
      if (e.buttons > 0xFFFF || e.stickX < -32767 || e.stickY < -32767) __builtin_trap();
      continue;
    }
    if (e.kind == KEY_SCRIPT_SHOT ? e.name.empty() || e.name.find('/') != std::string::npos : e.scancode < 0)
      __builtin_trap();
  }
  return 0;
}
