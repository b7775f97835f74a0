/*
 * Builds the text from name and value pairs, then puts it on disk through a temporary file, so a
 * failed write leaves what stood at the path untouched.
 */
#include "registry_writer.h"

#include <cstdio>
#include <filesystem>

namespace toollib {
std::string registryText(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text;
  for (const auto& [name, value] : values) text += name + "=" + value + "\n";
  return text;
}

bool writeRegistryFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values) {
  std::error_code ec;
  std::filesystem::path target(path);
  // The error code goes unread: a directory that could not be made shows as a failed open below.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  std::string text = registryText(values);
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The call stands left of && so that it runs even after a short write.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
}  // namespace toollib
