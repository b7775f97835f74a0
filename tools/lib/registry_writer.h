#pragma once
// Writes registry files ("Name=value" lines) for tests, fuzz seeds and the demo data.
#include <string>
#include <utility>
#include <vector>

namespace toollib {
std::string registryText(const std::vector<std::pair<std::string, std::string>>& values);
// Writes beside the path and renames over it; false when it cannot.
bool writeRegistryFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values);
}  // namespace toollib
