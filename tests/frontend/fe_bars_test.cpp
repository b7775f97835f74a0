// The bar drawing: the two background bands and a gradient quad, read back from the vertices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fe_fixture.h"
#include "frontend/fe_bars.h"
#include "render/world.h"

namespace {
using fe_test::FrontEndTest;

class FeBars : public FrontEndTest {};

TEST_F(FeBars, BandsSpanTheScreenFromTheTopOrToTheBottom) {
  struct Case {
    int32_t which, y;
    float top, height;  // the quad drawn
  };
  const float h = float(gScreenHeight);
  // In both modes y is the band's height, not its lower edge: with which 0 and y 100 the quad
  // starts at h - 100 and ends at h. A height of 0 must still draw one quad.
  const Case cases[] = {{1, 100, 0, 100}, {0, 100, h - 100, 100}, {0, int32_t(h), 0, h}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which * 1000 + c.y);
    watch();
    FE_DrawBackgroundBar(nullptr, c.which, c.y, 0x40000000u);
    const std::vector<std::string> bars = barsDrawn();
    // Stops the test here, since bars[0] below would read past an empty vector.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0], bar(0, c.top, 512, c.height, 0x40000000u, 0x40000000u));
  }
}

TEST_F(FeBars, AGenericBarTakesTheTopColourAboveAndTheBottomColourBelow) {
  watch();
  // The two colours differ so that swapping top and bottom fails the comparison.
  FE_DrawGenericBar(20.0f, 30.0f, 300.0f, 40.0f, 0x60808080u, 0x20102030u);
  const std::vector<std::string> bars = barsDrawn();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0], bar(20, 30, 300, 40, 0x60808080u, 0x20102030u));
}
}  // namespace
