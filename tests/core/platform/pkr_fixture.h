/*
 * Each test works in an emptied folder of its own, and the helpers turn the C results of the
 * archive calls into standard containers. They copy the returned buffer and free it, so callers
 * own nothing. A failed call gives an empty container, which looks the same as an empty entry or
 * list.
 */
#pragma once
// A private scratch folder per test, and small helpers over archives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/platform/PKR/pkr.h"
#include "pkrbuild.h"

namespace pkrtest {

inline std::string scratchDir() {
  const char* base = std::getenv("RAVVIK_TEST_TMP");
  std::filesystem::path root = base ? base : std::filesystem::temp_directory_path() / "ravvik-tests";
  // There is a current test only while one runs, so this must not be called from static setup.
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would nest folders: "All/Suite.Reads/0"
  // becomes "All_Suite.Reads_0".
  for (char& c : name)
    if (c == '/') c = '_';
  std::filesystem::path dir = root / (name + "." + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline std::string lastError() {
  char text[PKR_ERROR_SIZE];
  PKR_GetLastError(text);
  return text;
}

inline std::vector<uint8_t> readAll(PKR_HANDLE* h, const char* dir, const char* name) {
  void* data = nullptr;
  uint32_t size = 0;
  std::vector<uint8_t> out;
  if (PKR_ReadFile(h, dir, name, &data, &size)) {
    out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::free(data);
  }
  return out;
}

inline std::vector<std::string> fileList(PKR_HANDLE* h, const char* dir) {
  char* names = nullptr;
  uint32_t count = 0;
  std::vector<std::string> out;
  if (PKR_GetFileList(h, dir, &names, &count)) {
    // Names sit in slots of PKR_PATH_SIZE bytes, so name 2 starts at twice that size.
    for (uint32_t i = 0; i < count; ++i) out.emplace_back(names + size_t(i) * PKR_PATH_SIZE);
    std::free(names);
  }
  return out;
}

inline std::vector<std::string> dirList(PKR_HANDLE* h) {
  char* names = nullptr;
  uint32_t count = 0;
  std::vector<std::string> out;
  if (PKR_GetDirList(h, &names, &count)) {
    for (uint32_t i = 0; i < count; ++i) out.emplace_back(names + size_t(i) * PKR_PATH_SIZE);
    std::free(names);
  }
  return out;
}

class Scratch : public testing::Test {
 protected:
  void SetUp() override { dir = scratchDir(); }
  void TearDown() override {
    // Puts the setting back to 0 so that it does not carry over into the next test.
    pkr::failWriteStepAfter(0);
    // A failed test keeps its folder for inspection.
    if (!HasFailure()) std::filesystem::remove_all(dir);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

}  // namespace pkrtest
