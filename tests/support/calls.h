#pragma once
// Checks on the calls that recording placeholders saw (core/pending.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_support {
using Names = std::vector<std::string>;

// The calls of `names` that were recorded, in this order. A name that is no longer recorded
// at all (its module has landed and records nothing) is skipped; one that is recorded must
// appear in its place, each after the one before it. At least one must have been recorded.
inline ::testing::AssertionResult inOrder(const Names& calls, const Names& names) {
  size_t at = 0;
  size_t matched = 0;
  for (const std::string& n : names) {
    if (std::find(calls.begin(), calls.end(), n) == calls.end()) continue;
    auto it = std::find(calls.begin() + long(at), calls.end(), n);
    if (it == calls.end()) return ::testing::AssertionFailure() << n << " out of order";
    at = size_t(it - calls.begin()) + 1;
    ++matched;
  }
  if (matched == 0) return ::testing::AssertionFailure() << "none of the calls was recorded";
  return ::testing::AssertionSuccess();
}

// The recorded calls of the names listed, taken in the order recorded, are exactly `steps`:
// every step there, each as many times as listed and in that order, and none of them
// elsewhere. Calls of names not listed (what the steps call in turn) are left aside.
inline ::testing::AssertionResult exactSteps(const Names& calls, const Names& steps) {
  Names seen;
  for (const std::string& c : calls)
    if (std::find(steps.begin(), steps.end(), c) != steps.end()) seen.push_back(c);
  if (seen == steps) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "steps recorded:";
  for (const std::string& c : seen) failure << " " << c;
  return failure;
}

inline size_t count(const Names& calls, const std::string& n) {
  return size_t(std::count(calls.begin(), calls.end(), n));
}
}  // namespace test_support
