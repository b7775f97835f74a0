// Translates arbitrary bytes as a shader token stream; a translation that succeeds must have
// consumed no more tokens than it was given and produced a program with its entry point.
#include <cstdlib>

#include "host/d3d8shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d3d8shader::Result r = d3d8shader::translate_bytes(data, size);
  if (r.ok && (r.tokens > size / 4 || r.glsl.find("void main()") == std::string::npos)) std::abort();
  if (!r.ok && r.error.empty()) std::abort();
  return 0;
}
