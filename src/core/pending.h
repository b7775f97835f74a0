#pragma once
// Recording placeholders. A call into a subsystem that is not built yet lands in that
// subsystem's pending.cpp, which records its name here; tests read the record to check what
// was called and in which order. The issue that builds a subsystem empties its pending.cpp.
#include <string>
#include <vector>

namespace pending {
void record(const char* name);
std::vector<std::string> calls();  // names recorded since the last clear, oldest first
void clear();
}  // namespace pending

#define PENDING_CALL() ::pending::record(__func__)
