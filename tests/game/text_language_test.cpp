// The start-up's choice of the text tables: the registry's "Language" value selects each of the
// five languages' tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform/vyx/pcfile.h"
#include "game/mainloop.h"
#include "render/text.h"

namespace {
// Follows the whole chain: the value in the file, the registry's number for it, the text language
// for that number, and the table that is then selected.
TEST(TextLanguage, EachLanguageIsSelectedThroughTheRegistryValue) {
  const char* base = std::getenv("RAVVIK_TEST_TMP");
  const std::filesystem::path dir = std::filesystem::path(base ? base : "tmp") / "TextLanguage";
  std::filesystem::create_directories(dir);
  const std::string reg = (dir / "registry").string();
  ::setenv("RAVVIK_REGISTRY", reg.c_str(), 1);
  // The French literal is split after its second \xE9 because a hex escape takes in every hex
  // digit that follows, and the c of "couvert" is one.
  struct Case {
    const char* value;
    int16_t language;
    const char* disguise;  // the language's text 34
  } cases[] = {
      {"UK", 0, "Disguise Compromised"}, {"FR", 1, "D\xE9guisement d\xE9" "couvert"},
      {"SP", 2, "Disfraz descubierto"},  {"GM", 3, "Tarnung aufgeflogen"},
      {"IT", 4, "Travestimento scoperto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The temporary stream empties the old file on opening and closes at the end of the statement,
    // so the value is written out before the next line reads it.
    std::ofstream(reg) << "Language=" << c.value << "\n";
    textSelectLanguage(mainTextLanguageForRegistry(pc_get_registry_language()));
    EXPECT_EQ(textGetLanguage(), c.language);
    ASSERT_NE(gTextTable, nullptr);
    EXPECT_STREQ(gTextTable[TEXT_DISGUISE_COMPROMISED], c.disguise);
  }
  ::unsetenv("RAVVIK_REGISTRY");
  textSelectLanguage(0);
}
}  // namespace
