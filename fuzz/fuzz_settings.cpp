// Fuzzes the settings reader: any bytes as the settings file, read by every group, written
// back, and read again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/pending.h"
#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"

namespace {
void read_all() {
  ini_read_control_settings();
  ini_read_sound_settings();
  rend_read_render_settings();
  ini_read_int("Sound", "MusicOn", 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each key is a scan of the file, so very large inputs only cost time; a settings file is
  // a few hundred bytes.
  if (size > 65536) return 0;
  ini_open_memory(reinterpret_cast<const char*>(data), size);
  read_all();
  const std::string once = ini_text();
  int32_t keys[17];
  for (int i = 0; i < 17; ++i) keys[i] = gKeyBindings[i];
  int32_t type = gControllerType, gamma = int32_t(gGamma * 100 + 0.5);

  // What was written reads back to the same values and the same text.
  ini_open_memory(once.data(), once.size());
  read_all();
  if (ini_text() != once) std::abort();
  for (int i = 0; i < 17; ++i)
    if (keys[i] != gKeyBindings[i] || keys[i] < 0 || keys[i] > 255) std::abort();
  if (type != gControllerType || gamma != int32_t(gGamma * 100 + 0.5)) std::abort();
  for (int b = 1; b < 4; ++b)
    if (gMouseButtonAction[b] < -1 || gMouseButtonAction[b] > 8) std::abort();

  // The document alone: parse, edit, print, parse again.
  IniDocument doc;
  doc.parse(std::string(reinterpret_cast<const char*>(data), size));
  doc.set("Render", "GammaLevel", "80");
  std::string v;
  if (!doc.get("render", "gammalevel", &v) || v != "80") std::abort();
  IniDocument again;
  again.parse(doc.text());
  if (again.text() != doc.text()) std::abort();
  ini_forget();
  pending::clear();  // the Direct3D placeholders record their calls
  return 0;
}
