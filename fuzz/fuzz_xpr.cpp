// Loads arbitrary bytes as a packed-resource file, once with no descriptor records and once
// with a mesh descriptor whose counts match the file's header.
#include <cstring>

#include "host/le.h"
#include "fuzz_support.h"
#include "render/xbresource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  ResourceDescriptor other;
  other.type = RESOURCE_OTHER;
  other.name = "f";
  other.fileName = "f.xpr";
  ResourceDescriptor mesh = other;
  mesh.type = RESOURCE_MESH;
  if (size >= XPR_HEADER_FIXED) {
    XprHeader h = xprDecodeHeader(data);
    if (h.vertexBufferCount < 64 && h.indexBufferCount < 64) {
      for (uint32_t i = 0; i < h.vertexBufferCount; ++i)
        mesh.vertexBuffers.push_back({uint32_t(i * 7), 0, 0x143, 0x143, 44, nullptr});
      for (uint32_t i = 0; i < h.indexBufferCount; ++i) mesh.indexBuffers.push_back({uint32_t(i * 3), nullptr});
    }
  }
  for (ResourceDescriptor* d : {&other, &mesh}) {
    CXBPackedResource r;
    try {
      r.register_resource(d);
      r.LoadEnhancedResourceFromMemory(data, size, "f.xpr");
    } catch (const fuzz_support::Refused&) {
    }
  }
  return 0;
}
