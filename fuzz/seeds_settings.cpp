// Writes seed settings files for fuzz_settings into the folder argv[1]: a fresh file, its LF
// form, one with every value out of range, and one with comments and unknown lines.
#include <string>
#include <vector>

#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/settings.h"
#include "support/seeds.h"

namespace {
// Saves settings text as raw bytes, so the line endings reach the file unchanged. main gets its
// text in three ways: from the settings readers through fresh, from keys set one by one, and from
// a parsed literal. The four saves are chained with &&, so the first failure skips the rest.
bool put(const std::string& dir, const char* name, const std::string& text) {
  return fuzz_seeds::write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// The ini calls share one open document, so the order matters: open it empty, let the readers run,
// and take the text before ini_forget drops it.
std::string fresh() {
  ini_open_memory("", 0);
  ini_read_control_settings();
  ini_read_sound_settings();
  rend_read_render_settings();
  ini_read_int("Sound", "MusicOn", 1);
  std::string text = ini_text();
  ini_forget();
  return text;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  std::string crlf = fresh();

  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;

  IniDocument bad;
  const char* rows[][3] = {
      {"Controller", "Type", "9"},     {"Controller", "CAMLR", "4"},   {"Controller", "CAMUD", "4"},
      {"Controller", "Punch", "99"},   {"Keyboard", "UP", "300"},      {"Keyboard", "Jump", "x"},
      {"Mouse", "Punch", "7"},         {"Mouse", "Sensitivity", "90"}, {"Render", "GammaLevel", "10"},
      {"Render", "FeralLayers", "12"}, {"Render", "MagFilter", "9"},   {"Settings", "MusicVolume", "-1"},
  };
  for (auto& r : rows) bad.set(r[0], r[1], r[2]);

  IniDocument notes;
  // The section and key are in lower case here, with spaces around the key and value, unlike the
  // "Controller" and "Type" used above.
  notes.parse("; notes\n[Custom]\nA=1\nplain text\n\n[controller]\n type = 3 \n");
  notes.set("Sound", "MusicOn", "0");

  bool ok = put(dir, "fresh_crlf.ini", crlf) && put(dir, "fresh_lf.ini", lf) &&
            put(dir, "bad_values.ini", bad.text()) && put(dir, "notes.ini", notes.text());
  return ok ? 0 : 1;
}
