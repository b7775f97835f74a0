#pragma once
// A recording placeholder's line with the arguments it was given (core/pending.h keeps them).
namespace pending {
void recordf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace pending
