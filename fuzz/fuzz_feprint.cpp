// Fuzzes the front-end printer with a caption from data: the input's bytes after a six-byte
// header are clipped to 99 characters, as the readers of captions clip them, and printed with
// FE_Print and FE_PrintWrapped under an enabled squash shader (and the band of flag 0x800), on
// the trace device. A crash, a hang or a failed check is a finding.
// Input: u16 wrap width, u16 print flags, byte 4 the squash band's progress (0..255 over the
// path), byte 5 bit 0 the squash direction, bit 1 the title font (else the menu font), bits 2-3
// the spacing mode, bits 4-7 the x scale in tenths (0 is 1.0); then the caption.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "feprint_backend.h"
#include "frontend/fe_character_shader.h"
#include "frontend/fe_main.h"
#include "frontend/fe_print.h"
#include "fuzz_support.h"
#include "render/Print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < 6 || !feprint::startBackend()) return 0;
  const int32_t width = int32_t(data[0] | data[1] << 8);
  const uint32_t flags = uint32_t(data[2] | data[3] << 8);
  const float progress = float(data[4]) / 255.0f;
  const uint8_t mode = data[5];
  std::string caption(reinterpret_cast<const char*>(data + 6), size - 6);
  caption = caption.substr(0, caption.find('\0'));
  if (caption.size() > 99) caption.resize(99);

  FE_CharShader_Init();
  FE_CHARACTER_SHADER squash;
  FE_CharShader_CreateSquash(&squash);
  FE_CharShader_SetSquash(&squash, 120.0f, 420.0f, mode & 1);
  FE_CharShader_SetSquashProgress(&squash, progress);
  FE_CharShader_Add(&squash);
  if (mode & 2)
    FE_MAIN_SetTitleFont(gFeMenuTextColour);
  else
    FE_MAIN_SetMenuFont(gFeMenuTextColour);
  PrintSetSpacingMode((mode >> 2) & 3);
  if (mode >> 4) PrintSetScale(float(mode >> 4) / 10.0f, 0.75f);
  FE_SetGradient(gFeGradientTopColour, gFeGradientBottomColour, float(width % 600));
  try {
    FE_Print(caption.c_str(), float(width % 700) - 100.0f, 200.0f, nullptr, flags);
    FE_PrintWrapped(caption.c_str(), 10.0f, 100.0f, 20.0f, nullptr, width, flags);
  } catch (const fuzz_support::Refused& e) {
    std::fprintf(stderr, "failed check: %s\n", e.what());
    std::abort();  // no check may fail on a caption of at most 99 characters
  }
  FE_CharShader_Shutdown();
  PrintSetBlur(0, 0.0f);
  feprint::endPass();
  return 0;
}
