#pragma once
// The run harness: the run of the run mission (mission_runner.h) as a test fixture.
#include <gtest/gtest.h>

#include "mission_runner.h"

namespace mission_run {

class MissionRun : public testing::Test, public Runner {
 protected:
  void SetUp() override { ASSERT_TRUE(setUp()) << "no window"; }
  void TearDown() override { tearDown(); }
};

}  // namespace mission_run
