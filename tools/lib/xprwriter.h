#pragma once
// Writer of packed-resource files ("YPR0"): header, system part of descriptors, video part.
#include <cstdint>
#include <vector>

namespace toollib {

struct XprTextureSpec {
  uint32_t format = 0x12;  // pixel format code (bits 8-15 of the fourth word)
  uint32_t levels = 1;
  uint32_t log2Width = 2, log2Height = 2;
  std::vector<uint8_t> data;
};
struct XprBufferSpec {
  std::vector<uint8_t> data;
};
struct XprSpec {
  std::vector<XprTextureSpec> textures;
  std::vector<XprBufferSpec> vertexBuffers;
  std::vector<XprBufferSpec> indexBuffers;
  uint32_t extraSystemBytes = 0;  // unread bytes after the descriptors
  uint32_t fourthCount = 0;
};

std::vector<uint8_t> writeXpr(const XprSpec& spec);

}  // namespace toollib
