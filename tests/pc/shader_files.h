#pragma once
// Shader files for tests: the files the shader library reads, held in memory by name (with a
// count of reads), and token streams assembled from shader text by our assembler.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shaderasm.h"

namespace shader_files {

inline std::map<std::string, std::vector<uint8_t>>& files() {
  static std::map<std::string, std::vector<uint8_t>> held;
  return held;
}
inline int& reads() {
  static int n = 0;
  return n;
}
// The reader to install as gShaderFileReader.
inline bool read(const char* name, std::vector<uint8_t>& out) {
  ++reads();
  auto it = files().find(name);
  if (it == files().end()) return false;
  out = it->second;
  return true;
}
inline std::vector<uint32_t> tokensOf(const std::string& text) {
  auto r = toollib::assembleShader(text);
  EXPECT_TRUE(r.ok) << r.error << "\n" << text;
  return r.tokens;
}
inline std::vector<uint8_t> bytesOf(const std::string& text) { return toollib::shaderBytes(tokensOf(text)); }

}  // namespace shader_files
