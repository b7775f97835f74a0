#pragma once
// Shader files for tests: the files the shader library reads, held in memory by name (with a
// count of reads), and token streams assembled from shader text by our assembler.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/pcshadertables.h"
#include "shaderasm.h"
#include "shaderlib_writer.h"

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

// A library whose vertex shaders all place the position by the matrix in c2 and pass the vertex
// colour, and whose pixel shaders pass the colour: what pixel tests draw with.
inline void passColourLibrary() {
  std::vector<toollib::LibraryShader> shaders;
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id)
    shaders.push_back({id, tokensOf("vs.1.1\nm4x4 oPos, v0, c2\nmov oD0, v11\n")});
  files()["shaders\\shaders.bin"] = toollib::shaderLibraryFile(shaders);
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
    files()[std::string("shaders\\") + gPixelShaderTable[id].file] = toollib::shaderBytes(tokensOf("ps.1.1\nmov r0, v0\n"));
}

}  // namespace shader_files
