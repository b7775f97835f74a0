// The settings document: where set() puts keys, which duplicate get() answers, whole-number
// parsing, and the safe save.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/platform/vyx/inifile.h"

namespace {

// Feeds small settings texts to IniDocument and compares the whole text after a change byte for
// byte, so line endings, blank lines and comments count as much as values. Section and key names
// match without regard to case, and sections that repeat are searched as one. The integer parser
// is tested by itself.
TEST(IniDocument, SetPlacesKeysInTheirSection) {
  // An existing key is rewritten on its own line with the document's spelling, while a new key
  // goes after the section's last line that isn't blank: z lands between x=1 and the gap.
  struct {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"", "A", "k", "1", "[A]\r\nk=1\r\n"},
      {"[A]\nx=1\n\n[B]\ny=2\n", "a", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
      {"[A]\n  X = 1 ; note\n", "A", "x", "4", "[A]\nX=4\n"},
      {"[A]\n[B]\n", "A", "k", "1", "[A]\nk=1\n[B]\n"},
      {"top=1\n[B]\nk=2\n", "B", "top", "5", "top=1\n[B]\nk=2\ntop=5\n"},
      {"; a=1\n[A]\n;k=2\n", "A", "k", "3", "; a=1\n[A]\n;k=2\nk=3\n"},
      {"[A]\nk=1\n[A]\nk=2\nj=3\n", "A", "j", "4", "[A]\nk=1\n[A]\nk=2\nj=4\n"},
      {"[A]\nk=1\n[A]\nk=2\n", "A", "k", "9", "[A]\nk=9\n[A]\nk=2\n"},
      {"[B]\nk=1", "C", "k", "1", "[B]\nk=1\n\n[C]\nk=1\n"},
  };
  for (const auto& c : cases) {
    IniDocument doc;
    doc.parse(c.before);
    doc.set(c.section, c.key, c.value);
    EXPECT_EQ(doc.text(), c.after) << c.before;
    std::string v;
    ASSERT_TRUE(doc.get(c.section, c.key, &v)) << c.before;
    EXPECT_EQ(v, c.value);
  }
}

TEST(IniDocument, SetReportsOnlyRealChangesAndGetFindsTheFirstKey) {
  IniDocument doc;
  doc.parse("[A]\r\nk=1\r\n[a]\r\nk=2\r\nm=3\r\n");
  // Same value as the first k, with the key in another case: no change to report.
  EXPECT_FALSE(doc.set("A", "K", "1"));
  EXPECT_TRUE(doc.set("A", "K", "2"));
  std::string v;
  ASSERT_TRUE(doc.get("a", "m", &v));
  EXPECT_EQ(v, "3");
  ASSERT_TRUE(doc.get("A", "k", &v));
  EXPECT_EQ(v, "2");
  EXPECT_FALSE(doc.get("B", "k", &v));
  EXPECT_EQ(doc.line_ending(), "\r\n");
}

TEST(IniParseInt, WholeNumbersOnly) {
  struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},           {"  42\t", true, 42},         {"-7", true, -7},
      {"+8", true, 8},          {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"-2147483649", false, 0},    {"", false, 0},
      {"-", false, 0},          {"12abc", false, 0},          {"0x10", false, 0},
      {"1e3", false, 0},        {"1 2", false, 0},            {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    // A marker value: a rejected text must leave the output as it was, and 2147483648 is rejected,
    // not clamped.
    int32_t v = -12345;
    EXPECT_EQ(ini_parse_int(c.text, &v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    else EXPECT_EQ(v, -12345) << c.text;
  }
}

}  // namespace
