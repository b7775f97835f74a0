#pragma once
// Writer of packed-resource files ("YPR0"): header, system part of descriptors, video part.
#include <cstdint>
#include <vector>

namespace toollib {

struct XprTexture {
  uint32_t format = 0x12;  // pixel format code (bits 8-15 of the fourth word)
  uint32_t levels = 1;
  uint32_t log2Width = 2, log2Height = 2;
  std::vector<uint8_t> data;
};
struct XprBuffer {
  std::vector<uint8_t> data;
};
struct XprContents {
  std::vector<XprTexture> textures;
  std::vector<XprBuffer> vertexBuffers;
  std::vector<XprBuffer> indexBuffers;
  uint32_t extraSystemBytes = 0;  // unread bytes after the descriptors
  uint32_t fourthCount = 0;
};

std::vector<uint8_t> writeXpr(const XprContents& contents);

}  // namespace toollib
