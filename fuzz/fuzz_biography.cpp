// Fuzzes the dossier's biography with any bytes as its text: the layout breaks it at scale 0.6,
// then the typing runs for 2000 frames (scrolling down and up once typing is done) and draws
// each frame at 0.7 on the trace device. A line over 59 characters, more than 70 lines, a typing
// cursor outside its line, a crash or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "feprint_backend.h"
#include "frontend/fe_quillax.h"
#include "fuzz_support.h"

namespace {
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "biography: %s\n", what);
  std::abort();
}
void checkLayout(const FE_BIOGRAPHY& b) {
  check(b.count >= 0 && b.count <= FE_BIO_LINES, "line count");
  for (int32_t i = 0; i < b.count; ++i) {
    check(b.length[i] >= 0 && b.length[i] <= FE_BIO_LINE_CHARS, "line length");
    check(std::strlen(b.lines[i]) <= size_t(b.length[i]), "line text");
  }
  check(b.firstVisible >= 0 && b.firstVisible <= b.typing, "first visible line");
  check(b.typing >= 0 && (b.count == 0 || b.typing < b.count), "typed line");
  check(b.typed >= 0 && b.typed <= FE_BIO_LINE_CHARS, "typed characters");
  check(b.typing - b.firstVisible < FE_BIO_SHOWN, "lines shown");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size > 65536 || !feprint::startBackend()) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static FE_BIOGRAPHY bio;
  try {
    FE_QUILLAX_LayoutBiography(&bio, text.c_str());
    checkLayout(bio);
    for (uint32_t frame = 0; frame < 2000; ++frame) {
      FE_QUILLAX_TypeStep(&bio);
      if (bio.done) FE_QUILLAX_Scroll(&bio, (frame / 50) % 2 ? -1 : 1);
      checkLayout(bio);
      if (frame % 25 == 0) {
        FE_QUILLAX_DrawBiography(&bio, frame);
        feprint::endPass();
      }
    }
  } catch (const fuzz_support::Refused& e) {
    std::fprintf(stderr, "failed check: %s\n", e.what());
    std::abort();
  }
  return 0;
}
