// A hostile archive opened from memory, every directory listed and every file read.
#include <cstdint>
#include <cstdlib>

#include "core/platform/PKR/pkr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Set before the archive is opened: 8 << 20 is 8388608 bytes, 8 MiB.
  pkrSetMaxFileSize(8u << 20);
  PKR_HANDLE* h = nullptr;
  if (!PKR_OpenMemory(&h, data, size, "fuzz.pkr")) return 0;
  char* dirs = nullptr;
  uint32_t dirCount = 0;
  if (PKR_GetDirList(h, &dirs, &dirCount)) {
    for (uint32_t d = 0; d < dirCount; ++d) {
      // The list is one block of fixed-width slots, so directory 2 starts at 2 * PKR_PATH_SIZE;
      // size_t keeps the product out of 32-bit arithmetic.
      const char* dir = dirs + size_t(d) * PKR_PATH_SIZE;
      char* names = nullptr;
      uint32_t count = 0;
      if (!PKR_GetFileList(h, dir, &names, &count)) continue;
      for (uint32_t i = 0; i < count; ++i) {
        const char* name = names + size_t(i) * PKR_PATH_SIZE;
        PKR_FILEINFO info;
        PKR_GetFileInfo(h, dir, name, &info);
        void* content = nullptr;
        uint32_t bytes = 0;
        // A successful read leaves the buffer to the caller to free. A failed one is no finding,
        // and the loop goes on.
        if (PKR_ReadFile(h, dir, name, &content, &bytes)) std::free(content);
        PKR_VerifyFile(h, dir, name);
      }
      std::free(names);
    }
    std::free(dirs);
  }
  PKR_Close(h);
  return 0;
}
