// Test entry: failed checks become exceptions, so a test can expect one by its message.
#include <gtest/gtest.h>

#include "support/fatal.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  plat_set_fatal_hook(test_support::throw_fatal);
  return RUN_ALL_TESTS();
}
