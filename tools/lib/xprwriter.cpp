// Writer of packed-resource files.
#include "xprwriter.h"

#include "host/le.h"
#include "render/xbresource.h"

namespace toollib {

std::vector<uint8_t> writeXpr(const XprContents& contents) {
  // The two parts grow side by side because a descriptor needs the offset of its data. That offset
  // counts from the start of the video part, not of the file.
  le::Writer sys, video;
  auto place = [&](const std::vector<uint8_t>& data) {
    // Padding comes before the offset is read: after 20 bytes of data the next block starts at 32.
    video.pad_to(16);
    uint32_t at = uint32_t(video.size());
    video.raw(data.data(), data.size());
    return at;
  };
  for (const auto& t : contents.textures) {
    sys.u32(4u << 16 | 1);
    sys.u32(place(t.data));
    sys.u32(0);
    // The default texture, format 0x12 with one level and both logs 2, packs to 0x02211200.
    sys.u32((t.format & 0xFF) << 8 | (t.levels & 0xF) << 16 | (t.log2Width & 0xF) << 20 | (t.log2Height & 0xF) << 24);
    sys.u32(0);
  }
  for (const auto& v : contents.vertexBuffers) {
    sys.u32(0u << 16 | 1);
    sys.u32(place(v.data));
    sys.u32(0);
  }
  for (const auto& i : contents.indexBuffers) {
    sys.u32(1u << 16 | 1);
    sys.u32(place(i.data));
    sys.u32(0);
  }
  for (uint32_t i = 0; i < contents.extraSystemBytes; ++i) sys.u8(0);
  le::Writer out;
  // Measured after the extra bytes are in, so they push the video part back and count in both
  // sizes.
  uint32_t headerSize = XPR_HEADER_FIXED + uint32_t(sys.size());
  out.u32(XPR_MAGIC);
  out.u32(headerSize + uint32_t(video.size()));
  out.u32(headerSize);
  out.u32(uint32_t(contents.textures.size()));
  out.u32(uint32_t(contents.vertexBuffers.size()));
  out.u32(uint32_t(contents.indexBuffers.size()));
  out.u32(contents.fourthCount);
  out.raw(sys.bytes.data(), sys.size());
  out.raw(video.bytes.data(), video.size());
  return out.bytes;
}

}  // namespace toollib
