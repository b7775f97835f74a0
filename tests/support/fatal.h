#pragma once
// A failed check inside a test throws FatalError with the check's message.
#include <stdexcept>
#include <string>

#include "core/platform/vyx/plat.h"

namespace test_support {
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] inline void throw_fatal(const char* message) { throw FatalError(message); }
}  // namespace test_support

// Expects the statement to fail a check whose message contains text.
#define EXPECT_FATAL(statement, text)                                                     \
  do {                                                                                    \
    try {                                                                                 \
      statement;                                                                          \
      ADD_FAILURE() << "expected a failed check containing \"" << (text) << "\"";       \
    } catch (const test_support::FatalError& e) {                                         \
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();         \
    }                                                                                     \
  } while (0)
