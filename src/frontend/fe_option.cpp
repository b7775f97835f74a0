// Menu option accessors and the handler call.
#include "frontend/fe_option.h"

#include "core/platform/vyx/plat.h"
#include "render/text.h"

namespace {
// Null-guarded access to a menu option: each public function first passes the pointer through the
// assertion here, after which a null option makes the setters do nothing and the readers answer 0,
// false or null. Only the caption lookup reaches outside the option, into the UI text tables.
bool check(const FE_MENU_OPTION* option) {
  return ASSERT(option != nullptr, "passed NULL menu_option pointer") != 0;
}
}  // namespace

void FE_MENU_OPTION_SetFlags(FE_MENU_OPTION* option, uint32_t bits) {
  if (check(option)) option->flags |= bits;
}
void FE_MENU_OPTION_ClearFlags(FE_MENU_OPTION* option, uint32_t bits) {
  if (check(option)) option->flags &= ~bits;
}
bool FE_MENU_OPTION_TestFlags(const FE_MENU_OPTION* option, uint32_t bits) {
  // One shared bit is enough: flags 0x103 tested with 0x6 answer true through bit 2 alone.
  return check(option) && (option->flags & bits) != 0;
}
int32_t FE_MENU_OPTION_GetValue(const FE_MENU_OPTION* option) { return check(option) ? option->value : 0; }
void FE_MENU_OPTION_SetValue(FE_MENU_OPTION* option, int32_t value) {
  if (check(option)) option->value = value;
}
int32_t FE_MENU_OPTION_GetKind(const FE_MENU_OPTION* option) { return check(option) ? option->kind : 0; }

const char* FE_MENU_OPTION_GetCaption(const FE_MENU_OPTION* option) {
  if (!check(option)) return nullptr;
  if (option->caption) return option->caption;
  // An id of -1 fails the lower bound, so an option with neither string nor text gives null.
  if (option->text < 0 || option->text >= TEXT_UI_COUNT) return nullptr;
  // Before a language is chosen the texts are the current language's table.
  const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
  return table[option->text];
}

intptr_t FE_MENU_OPTION_CallHandler(FE_SCREEN* screen, FE_MENU_OPTION* option, int32_t event) {
  if (!check(option) || !option->handler) return 0;
  return option->handler(screen, option, event);
}
