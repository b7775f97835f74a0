// The registry stand-in: one small text file of "Name=value" lines.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/win32.h"

// Answers registry calls from a text file. RegOpenKeyEx locates the file through
// host_registry_path, parses it with host_registry_parse and hands out a heap-allocated snapshot
// of its values; RegQueryValueEx looks names up in that snapshot, and RegCloseKey frees it. Later
// edits to the file show only in keys opened afterwards.
struct HostRegKey {
  std::map<std::string, std::string> values;  // names compared without regard to case
  bool root = false;
};

namespace {
HostRegKey gRoot{{}, true};

std::string lower(std::string s) {
  // The cast keeps bytes above 127 from reaching tolower as negative numbers, which it does not
  // accept.
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}
}  // namespace

const HKEY HKEY_LOCAL_MACHINE = &gRoot;

std::vector<std::pair<std::string, std::string>> host_registry_parse(const char* data, size_t size) {
  std::vector<std::pair<std::string, std::string>> values;
  if (!data) return values;
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && data[end] != '\n') ++end;
    std::string line(data + at, end - at);
    // Steps over the line feed; a last line without one leaves at past size, which ends the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    // Comments, lines without a name and values holding a NUL are not values.
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    if (line.find('\0') != std::string::npos) continue;
    // Splits at the first '=' and trims no blanks: "a=b=c" gives the name "a" and the value "b=c".
    values.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return values;
}

std::string host_registry_path() {
  if (const char* p = std::getenv("RAVVIK_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/ravvik/registry";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/ravvik/registry";
  return ".config/ravvik/registry";
}

int32_t RegOpenKeyEx(HKEY parent, const char* subKey, uint32_t, uint32_t, HKEY* result) {
  if (!result) return ERROR_FILE_NOT_FOUND;
  *result = nullptr;
  if (!parent || !subKey) return ERROR_FILE_NOT_FOUND;
  std::ifstream in(host_registry_path(), std::ios::binary);
  if (!in) return ERROR_FILE_NOT_FOUND;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto* key = new HostRegKey;
  // Lowercased names make later duplicates win: after "Vol=1" and "VOL=2", "vol" holds "2".
  for (auto& [name, value] : host_registry_parse(text.data(), text.size())) key->values[lower(name)] = value;
  *result = key;
  return ERROR_SUCCESS;
}

int32_t RegQueryValueEx(HKEY key, const char* name, uint32_t*, uint32_t* type, uint8_t* data, uint32_t* size) {
  if (!key || key->root || !name) return ERROR_FILE_NOT_FOUND;
  auto it = key->values.find(lower(name));
  if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
  // Counts the NUL: "abc" needs 4, so a 3-byte buffer gets ERROR_MORE_DATA and *size becomes 4.
  // With null data the call only reports the size.
  uint32_t need = uint32_t(it->second.size() + 1);
  if (type) *type = REG_SZ;
  if (!size) return ERROR_SUCCESS;
  if (data && *size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, it->second.c_str(), need);
  *size = need;
  return ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key) {
  // The root is a static object, so it must not reach delete.
  if (!key || key->root) return ERROR_FILE_NOT_FOUND;
  delete key;
  return ERROR_SUCCESS;
}
