// The graphics start-up of the entry point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pending.h"
#include "game/winmain.h"
#include "host/d3d8host.h"
#include "pc/pcrend.h"

TEST(GraphicsStartup, StartsTheReaderAndRendererAndShowsBlack) {
  pending::clear();
  gGammaScale = 0.5f;
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  d3d8host::clear_trace();
  pc_graphics_startup();
  ASSERT_NE(rend_get_device(), nullptr);
  // The device's first work: the back buffer cleared to opaque black, then presented.
  std::vector<std::string> first;
  for (const auto& c : d3d8host::trace())
    if (c.method == "Clear" || c.method == "Present") first.push_back(c.text());
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], "Clear(0, 0, 7, 4278190080, 1065353216, 0)");
  EXPECT_EQ(first[1].rfind("Present(", 0), 0u);
  EXPECT_FLOAT_EQ(gGammaScale, 1.0f);
  rend_shutdown();
}
