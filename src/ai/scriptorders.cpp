// What scripts set on a character beside his AI block.
#include "ai/scriptorders.h"

#include <unordered_map>

#include "level/levelobj.h"

namespace {
struct SCRIPT_WORDS {
  uint16_t serial = 0;
  const void* target = nullptr;
  uint8_t ready = 0;
};
std::unordered_map<const LEVEL_OBJECT*, SCRIPT_WORDS>& words() {
  static std::unordered_map<const LEVEL_OBJECT*, SCRIPT_WORDS> table;
  return table;
}
// The character's entry, made afresh when the record now holds another character.
SCRIPT_WORDS& entry(LEVEL_OBJECT* c) {
  SCRIPT_WORDS& w = words()[c];
  if (w.serial != c->serial) w = SCRIPT_WORDS{c->serial, nullptr, 0};
  return w;
}
const SCRIPT_WORDS* find(const LEVEL_OBJECT* c) {
  auto it = c ? words().find(c) : words().end();
  return it == words().end() || it->second.serial != c->serial ? nullptr : &it->second;
}
}  // namespace

void aiSetScriptTarget(LEVEL_OBJECT* c, const void* target) {
  if (c) entry(c).target = target;
}
const void* aiScriptTarget(const LEVEL_OBJECT* c) {
  const SCRIPT_WORDS* w = find(c);
  return w ? w->target : nullptr;
}
void aiSetScriptReady(LEVEL_OBJECT* c, uint8_t ready) {
  if (c) entry(c).ready = ready;
}
uint8_t aiScriptReady(const LEVEL_OBJECT* c) {
  const SCRIPT_WORDS* w = find(c);
  return w ? w->ready : 0;
}
