// The render log's header and append rule, result texts, format names and bit counts.
#include "rend_fixture.h"

namespace {
using namespace rend_test;
using RendLog = RendTest;

TEST_F(RendLog, FirstLineOfARunWritesTheHeaderThenLinesAppendUnchanged) {
  {
    // The inner scope closes the old file, so its text is really on disk before the logger starts
    // its own run.
    std::ofstream old("d3d.log");
    old << "left from an earlier run\r\n";
  }
  d3d_log_printf("first %u\r\n", 1u);
  // The text goes in as an argument to "%s". It must not be used as a format a second time, or "%
  // o" would be read as a conversion.
  d3d_log_printf("%s", "100% of the adapter\r\n");  // a percent sign in the text stays
  std::string text = log();
  EXPECT_EQ(text.find("left from an earlier run"), std::string::npos);
  // rfind with position 0 can match only at the very start, so this is a "begins with" test.
  EXPECT_EQ(text.rfind("Ravvikorn's Vendrok - PC Version\r\nCompile Time: ", 0), 0u);
  EXPECT_NE(text.find("\r\nRun Time: "), std::string::npos);
  const std::string rule = "----------------------------------------\r\n\r\nfirst 1\r\n100% of the adapter\r\n";
  ASSERT_GE(text.size(), rule.size());
  // The header holds times that change from run to run, so the fixed part is compared as the tail
  // of the log.
  EXPECT_EQ(text.substr(text.size() - rule.size()), rule);
  EXPECT_EQ(count_of(text, "Compile Time:"), 1u);
}

TEST_F(RendLog, LongTextIsCutTo511Characters) {
  std::string line(700, 'x');
  d3d_log_printf("%s", line.c_str());
  std::string text = log();
  // The count runs over the whole log, header included, so it works because the header has no "x"
  // in it.
  EXPECT_EQ(count_of(text, "x"), 511u);
}

TEST_F(RendLog, CheckResultLogsOnlyFailures) {
  EXPECT_FALSE(d3d_check_result(D3D_OK));
  // A successful result leaves the log empty, without even the header, because the header comes
  // with the first line written.
  EXPECT_EQ(log(), "");
  struct Case {
    HRESULT code;
    const char* text;
  } cases[] = {
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST: The device is lost and cannot be restored at the current time, so rendering is not possible.\r\n"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY: Direct3D could not allocate sufficient memory to complete the call.\r\n"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL: The method call is invalid. For example, a method's parameter may have an invalid value.\r\n"},
      {hr_code(0x88760999u), "???: Unknown Direct3D Error!!!\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(d3d_check_result(c.code));
    std::string text = log();
    ASSERT_GE(text.size(), std::strlen(c.text));
    // The log grows from case to case, so the newest message is checked at its end.
    EXPECT_EQ(text.substr(text.size() - std::strlen(c.text)), c.text);
  }
}

TEST_F(RendLog, FormatFacts) {
  struct Case {
    D3DFORMAT f;
    const char* name;
    uint8_t colour, alpha, depth, stencil;
  } cases[] = {
      {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8", 24, 8, 0, 0}, {D3DFMT_R8G8B8, "D3DFMT_R8G8B8", 24, 0, 0, 0},
      {D3DFMT_R5G6B5, "D3DFMT_R5G6B5", 16, 0, 0, 0},     {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5", 15, 1, 0, 0},
      {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4", 12, 4, 0, 0}, {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10", 30, 2, 0, 0},
      {D3DFMT_DXT3, "D3DFMT_DXT3", 8, 8, 0, 0},          {D3DFMT_P8, "D3DFMT_P8", 0, 0, 0, 0},
      {D3DFMT_D15S1, "D3DFMT_D15S1", 0, 0, 15, 1},       {D3DFMT_D24X4S4, "D3DFMT_D24X4S4", 0, 0, 24, 4},
      {D3DFMT_D24S8, "D3DFMT_D24S8", 0, 0, 24, 8},       {D3DFMT_D32, "D3DFMT_D32", 0, 0, 32, 0},
      {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE", 0, 0, 16, 0}, {D3DFMT_UYVY, "D3DFMT_UYVY", 0, 0, 0, 0},
      {D3DFMT_UNKNOWN, "???", 0, 0, 0, 0},               {D3DFORMAT(99), "???", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetD3DFormatName(c.f), c.name);
    EXPECT_EQ(GetColorBits(c.f), c.colour) << c.name;
    EXPECT_EQ(GetAlphaBits(c.f), c.alpha) << c.name;
    EXPECT_EQ(GetDepthBits(c.f), c.depth) << c.name;
    EXPECT_EQ(GetStencilBits(c.f), c.stencil) << c.name;
  }
}

}  // namespace
