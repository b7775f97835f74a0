// The settings file: its groups of keys, their corrections, the texture limits of the
// adapter and the rendering pipeline.
#include "core/platform/vyx/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/platform/vyx/inifile.h"
#include "core/xbinput.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/plat.h"
#include "host/win32.h"


// Keeps the game's options in globals and mirrors them in one INI document held in memory. A read
// goes through ini_read_int, which loads the file on first use, falls back to the default and puts
// the value back into the document. Writes change the document and mark it dirty, and a flush
// carries it to the disk. The control and render readers correct the globals after reading and
// then call the matching writer, all inside an IniWriteGroup, so the disk is touched once, when
// the outermost group ends.
char gBaseDir[256];
char gSettingsPath[280];

int32_t gControllerType = 0;
int32_t gControllerButton[9] = {0, 3, 1, 2, 4, 6, 5, 7, 9};
int32_t gControllerCamLR = 1;
int32_t gControllerCamUD = 2;
int32_t gControllerFlags = 0;
int32_t gKeyboardBinding[17] = {0x11, 0x1F, 0x1E, 0x20, 0xC8, 0xD0, 0xCB, 0xCD, 0x4B,
                                0x48, 0x39, 0x4D, 0x47, 0x52, 0x2A, 0x9C, 0x4C};
int32_t gMouseBindings[9] = {1, 0, 0, 0, 0, 0, 0, 2, 3};
float gMouseSensitivity = 0.3f;
int32_t (&gPadBindings)[9] = gControllerButton;
int32_t (&gKeyBindings)[17] = gKeyboardBinding;
int32_t& gCameraAxisLR = gControllerCamLR;
int32_t& gCameraAxisUD = gControllerCamUD;
int32_t& gControlFlags = gControllerFlags;

int32_t gSfxVolume = 100;
int32_t gMusicVolume = 100;
int32_t gMovieVolume = 100;
uint8_t gSound3D = 1;
uint8_t gInfoDialogs = 1;

int32_t gAdapterSetting = 0;
int32_t gScreenWidthSetting = 640;
int32_t gScreenHeightSetting = 480;
int32_t gScreenDepthSetting = 32;
double gGamma = 0.8;
double& gGammaLevel = gGamma;
uint8_t gUseEffectsBuffers = 1;
int32_t gFeralLayers = 8;
int32_t gShadowDetail = 2;
int32_t gAnimSmoothness = 1;
int32_t gMipBiasSetting = 0;
int32_t gMipBias = 0;
int32_t gMipFilter = 2;
int32_t gMagFilter = 2;
int32_t gMinFilter = 2;
int32_t gMipBiasMin = 0, gMipBiasMax = 0;
int32_t gMipFilterMax = 2, gMagFilterMax = 2, gMinFilterMax = 2;

int32_t gJoystickModel = -1;
int32_t& gDetectedControllerType = gJoystickModel;


namespace {

struct KeyDefault {
  const char* key;
  int32_t value;
};

// The order of these names is the action index shared by the pad and mouse tables and by entries 8
// to 16 of the keyboard table. An action added here needs a default in all three tables, and the
// globals and the loops of nine and seventeen must grow with it.
const char* const kActionKeys[9] = {"Punch", "Kick", "Jump", "Action", "Claws",
                                    "Crouch", "Stealth", "Senses", "Camera"};
const int32_t kPadDefaults[9] = {0, 3, 1, 2, 4, 6, 5, 7, 9};
// Entry i belongs to gKeyBindings[i]: eight directions first, then the nine actions in the order
// of kActionKeys. The initialiser of gKeyboardBinding repeats these values, so change both
// together.
const KeyDefault kKeyboard[17] = {
    {"UP", 0x11},     {"DOWN", 0x1F},    {"LEFT", 0x1E},    {"RIGHT", 0x20},    {"CAMUP", 0xC8},
    {"CAMDOWN", 0xD0}, {"CAMLEFT", 0xCB}, {"CAMRIGHT", 0xCD}, {"Punch", 0x4B},   {"Kick", 0x48},
    {"Jump", 0x39},   {"Action", 0x4D},  {"Claws", 0x47},   {"Crouch", 0x52},   {"Stealth", 0x2A},
    {"Senses", 0x9C}, {"Camera", 0x4C}};
const int32_t kMouseDefaults[9] = {1, 0, 0, 0, 0, 0, 0, 2, 3};

// The document and where it came from.
IniDocument gDoc;
std::string gLoadedPath;  // on the disk
std::string gLoadedFrom;  // gSettingsPath it was mapped from
bool gLoaded = false;
// Set while the document holds changes that are not yet saved. A failed save leaves it set, so the
// next flush tries again.
bool gDirty = false;
// The number of IniWriteGroup objects alive. While it is above zero, ini_write_int leaves the
// saving to the outermost group.
int gGroupDepth = 0;
// While this is set, ensure_loaded leaves the document alone and ini_flush drops the dirty mark
// without touching the disk.
bool gMemoryOnly = false;

// NOMUSIC: the volume the file holds while the run is silenced.
bool gNoMusic = false;
int32_t gMusicVolumeKept = 100;

void set_base_dir() {
  GetCurrentDirectory(sizeof gBaseDir, gBaseDir);
  // The directory takes at most 255 characters and the suffix 11, so 280 bytes also leave room for
  // the terminator.
  std::snprintf(gSettingsPath, sizeof gSettingsPath, "%s\\Ravvik.INI", gBaseDir);
}

void ensure_loaded() {
  if (gMemoryOnly) return;
  if (!gSettingsPath[0]) set_base_dir();
  // The path is compared as well as the flag, so a changed gSettingsPath makes the next call load
  // the file it names.
  if (gLoaded && gLoadedFrom == gSettingsPath) return;
  std::string path = host_map_path(gSettingsPath);
  std::string text;
  // A file that cannot be loaded counts as an empty document, so the reads that follow give their
  // defaults.
  if (ini_load_file(path, &text)) gDoc.parse(text);
  else gDoc.clear();
  gLoadedPath = path;
  gLoadedFrom = gSettingsPath;
  gLoaded = true;
  gDirty = false;
}

// An out-of-range value gives the default, not the nearest bound. ini_read_int has by then put the
// raw value back into the document: with UP=300 this returns 0x11 while the document still says
// 300, until the group's writer stores 17.
int32_t read_in_range(const char* section, const char* key, int32_t def, int32_t lo, int32_t hi) {
  int32_t v = ini_read_int(section, key, def);
  return (v < lo || v > hi) ? def : v;
}

// GammaLevel as the integer the player chose: the hundredths of gGamma, truncated as the
// options screen does, without losing a whole value to the rounding of the product.
int32_t gGammaLevelKept = 80;  // the GammaLevel last read or written

int32_t gamma_level_of(double gamma) {
  if (gamma < 0) return gGammaLevelKept;  // the renderer's "keep the last gamma" marker
  // A gamma of 0.29 gives a product just under 29; it lies within 1e-4 of 29, so the result is 29
  // where plain truncation would give 28. A gamma of 0.807 gives 80.7, which is not near a whole
  // number and is cut to 80.
  double x = gamma * 100.0;
  double r = std::round(x);
  return int32_t(std::fabs(x - r) < 1e-4 ? r : std::floor(x));
}

RendAdapterCapsSource gAdapterCapsSource = nullptr;

}  // namespace

IniWriteGroup::IniWriteGroup() { ++gGroupDepth; }
IniWriteGroup::~IniWriteGroup() {
  // An inner group just lowers the count. The result of the flush is dropped here, so a caller
  // that must know whether the save worked calls ini_flush itself.
  if (--gGroupDepth == 0) ini_flush();
}

bool ini_flush() {
  if (!gLoaded || !gDirty) return true;
  if (gMemoryOnly) {
    gDirty = false;
    return true;
  }
  // The target is the path the document was loaded from, not the present gSettingsPath, so a path
  // changed in between does not send these settings to another file.
  if (!ini_save_file(gLoadedPath, gDoc.text())) {
    plat_debug_printf("Could not save the settings file %s\n", gLoadedPath.c_str());
    return false;
  }
  gDirty = false;
  return true;
}

void ini_forget() {
  gDoc.clear();
  gLoaded = false;
  gDirty = false;
  gLoadedPath.clear();
  gLoadedFrom.clear();
  gMemoryOnly = false;
}

void ini_open_memory(const char* text, size_t size) {
  ini_forget();
  gDoc.parse(std::string_view(text, size));
  // Both flags are set after ini_forget, which clears them. Without gMemoryOnly the next settings
  // call would load the file over this text.
  gLoaded = true;
  gMemoryOnly = true;
}

std::string ini_text() {
  ensure_loaded();
  return gDoc.text();
}

const char* pc_get_base_dir() { return gBaseDir; }

void pc_startup_config() {
  set_base_dir();
  // Forgetting the document makes the reads below take the file afresh. The NOMUSIC flag is
  // cleared before the sound group is read, so the file's volume lands in gMusicVolume;
  // pc_settings_set_no_music has to come after this call to take effect.
  ini_forget();
  gNoMusic = false;
  ini_read_control_settings();
  ini_read_sound_settings();
  pcfile_open_archives();
}

void pc_shutdown_config() { pcfile_close_archives(); }

int32_t ini_read_int(const char* section, const char* key, int32_t defaultValue) {
  ensure_loaded();
  std::string text;
  int32_t value = defaultValue;
  // The default is assigned again on failure, so nothing a failed parse may have left in value is
  // used.
  if (!gDoc.get(section, key, &text) || !ini_parse_int(text, &value)) value = defaultValue;
  ini_write_int(section, key, value);
  return value;
}

void ini_write_int(const char* section, const char* key, int32_t value) {
  ensure_loaded();
  // The longest 32-bit value, -2147483648, takes 11 characters and a terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  if (gDoc.set(section, key, text)) gDirty = true;
  if (gGroupDepth == 0) ini_flush();
}

void ini_read_control_settings() {
  IniWriteGroup group;
  const char* c = "Controller";
  gControllerType = ini_read_int(c, "Type", 0);
  for (int i = 0; i < 9; ++i) {
    // Buttons index the controller's 32 buttons; -1 leaves the action unbound.
    int32_t v = ini_read_int(c, kActionKeys[i], kPadDefaults[i]);
    gPadBindings[i] = (v < -1 || v > 31) ? kPadDefaults[i] : v;
  }
  gCameraAxisLR = ini_read_int(c, "CAMLR", 1);
  gCameraAxisUD = ini_read_int(c, "CAMUD", 2);
  gControlFlags = ini_read_int(c, "Flags", 0);
  // The two camera directions may not share an axis. With CAMLR and CAMUD both 2, CAMUD becomes 3;
  // with both 4, it would become 5 and wraps to 1.
  if (gCameraAxisUD == gCameraAxisLR) {
    gCameraAxisUD = gCameraAxisLR + 1;
    if (gCameraAxisUD > 4) gCameraAxisUD = 1;
  }
  if (gControllerType < 0 || gControllerType > 5) gControllerType = 0;

  for (int i = 0; i < 17; ++i)
    gKeyBindings[i] = read_in_range("Keyboard", kKeyboard[i].key, kKeyboard[i].value, 0, 255);
  for (int i = 0; i < 9; ++i) gMouseBindings[i] = read_in_range("Mouse", kActionKeys[i], kMouseDefaults[i], 0, 3);
  int32_t sensitivity = ini_read_int("Mouse", "Sensitivity", 30);
  if (sensitivity > 85 || sensitivity < 15) sensitivity = 30;
  gMouseSensitivity = float(sensitivity) * 0.01f;

  // This runs after the range check above, so the bindings handed over are all within 0 to 3.
  inputBuildMouseButtonActions(gMouseBindings);

  // Puts the corrected values over the raw ones that the reads wrote back. The writer's own group
  // nests inside this one, so there is still one save.
  ini_write_control_settings();
}

void ini_write_control_settings() {
  IniWriteGroup group;
  const char* c = "Controller";
  ini_write_int(c, "Type", gControllerType);
  for (int i = 0; i < 9; ++i) ini_write_int(c, kActionKeys[i], gPadBindings[i]);
  ini_write_int(c, "CAMLR", gCameraAxisLR);
  ini_write_int(c, "CAMUD", gCameraAxisUD);
  ini_write_int(c, "Flags", gControlFlags);
  for (int i = 0; i < 17; ++i) ini_write_int("Keyboard", kKeyboard[i].key, gKeyBindings[i]);
  for (int i = 0; i < 9; ++i) ini_write_int("Mouse", kActionKeys[i], gMouseBindings[i]);
  // The float product can fall slightly below the whole number it came from, so it is rounded;
  // truncating could lower the setting by one on each save.
  ini_write_int("Mouse", "Sensitivity", int32_t(std::lround(double(gMouseSensitivity) * 100.0)));
}

void ini_read_sound_settings() {
  IniWriteGroup group;
  const char* s = "Settings";
  gSfxVolume = ini_read_int(s, "SFXVolume", 100);
  int32_t music = ini_read_int(s, "MusicVolume", 100);
  // While the run is silenced, the file's volume goes to the kept copy and gMusicVolume stays 0.
  if (gNoMusic) gMusicVolumeKept = music;
  else gMusicVolume = music;
  gMovieVolume = ini_read_int(s, "MovieVolume", 100);
  gSound3D = ini_read_int(s, "Sound3D", 1) != 0;
  gInfoDialogs = ini_read_int(s, "InfoDialogs", 1) != 0;
}

void ini_write_sound_settings() {
  IniWriteGroup group;
  const char* s = "Settings";
  // Under NOMUSIC the file keeps its volume until the player sets one.
  if (gNoMusic && gMusicVolume != 0) gNoMusic = false;
  ini_write_int(s, "SFXVolume", gSfxVolume);
  // With 70 in the file and the run silenced, 70 is written again. Once the player picks 40, the
  // test above ends the silence and 40 is written.
  ini_write_int(s, "MusicVolume", gNoMusic ? gMusicVolumeKept : gMusicVolume);
  ini_write_int(s, "MovieVolume", gMovieVolume);
  ini_write_int(s, "Sound3D", gSound3D ? 1 : 0);
  ini_write_int(s, "InfoDialogs", gInfoDialogs ? 1 : 0);
}

void pc_settings_set_no_music() {
  // A second call must not take the silenced 0 for the volume to keep.
  if (!gNoMusic) gMusicVolumeKept = gMusicVolume;
  gNoMusic = true;
  gMusicVolume = 0;
}

void rend_read_render_settings() {
  IniWriteGroup group;
  const char* r = "Render";
  gAdapterSetting = ini_read_int(r, "Adapter", 0);
  gScreenWidthSetting = ini_read_int(r, "ScreenWidth", 640);
  gScreenHeightSetting = ini_read_int(r, "ScreenHeight", 480);
  gScreenDepthSetting = ini_read_int(r, "ScreenDepth", 32);
  int32_t gamma = ini_read_int(r, "GammaLevel", 80);
  gUseEffectsBuffers = ini_read_int(r, "UseEffectsBuffers", 1) != 0;
  gFeralLayers = ini_read_int(r, "FeralLayers", 8);
  gShadowDetail = ini_read_int(r, "ShadowDetail", 2);
  gAnimSmoothness = ini_read_int(r, "AnimSmoothness", 1);
  gMipBiasSetting = ini_read_int(r, "MipBias", 0);
  gMipFilter = ini_read_int(r, "MipFilter", 2);
  gMagFilter = ini_read_int(r, "MagFilter", 2);
  gMinFilter = ini_read_int(r, "MinFilter", 2);

  // A gamma outside 20 to 200 goes back to 80, while the layer count below is moved to the nearer
  // end of its range.
  if (gamma > 200 || gamma < 20) gamma = 80;
  gGamma = gamma * 0.01;
  gGammaLevelKept = gamma;
  if (gFeralLayers < 0) gFeralLayers = 0;
  if (gFeralLayers > 8) gFeralLayers = 8;
  // The bias in use starts from the chosen one and has to be set before the clamp, which may force
  // it to 0.
  gMipBias = gMipBiasSetting;
  // The source is asked about gAdapterSetting, so the adapter has to be read before this point.
  if (gAdapterCapsSource) rend_clamp_texture_settings_to(gAdapterCapsSource(gAdapterSetting));
  ini_write_render_settings();
}

void ini_write_render_settings() {
  IniWriteGroup group;
  const char* r = "Render";
  ini_write_int(r, "Adapter", gAdapterSetting);
  ini_write_int(r, "ScreenWidth", gScreenWidthSetting);
  ini_write_int(r, "ScreenHeight", gScreenHeightSetting);
  ini_write_int(r, "ScreenDepth", gScreenDepthSetting);
  // A negative gGamma yields the kept level, so the file's GammaLevel survives a save made while
  // the marker is in place.
  gGammaLevelKept = gamma_level_of(gGamma);
  ini_write_int(r, "GammaLevel", gGammaLevelKept);
  ini_write_int(r, "UseEffectsBuffers", gUseEffectsBuffers ? 1 : 0);
  ini_write_int(r, "FeralLayers", gFeralLayers);
  ini_write_int(r, "ShadowDetail", gShadowDetail);
  ini_write_int(r, "AnimSmoothness", gAnimSmoothness);
  ini_write_int(r, "MipBias", gMipBiasSetting);
  ini_write_int(r, "MipFilter", gMipFilter);
  ini_write_int(r, "MagFilter", gMagFilter);
  ini_write_int(r, "MinFilter", gMinFilter);
}

void rend_set_adapter_caps_source(RendAdapterCapsSource source) { gAdapterCapsSource = source; }

void rend_clamp_texture_settings_to(const RendAdapterCaps& caps) {
  // Without LOD bias just the bias in use is zeroed. gMipBiasSetting is left alone, so the file
  // keeps the player's choice for an adapter that has it.
  if (caps.mipLodBias) {
    gMipBiasMin = -4;
    gMipBiasMax = 4;
  } else {
    gMipBias = 0;
    gMipBiasMax = 0;
  }
  // Each limit is the highest filter type offered, tested from the top down. An adapter with point
  // mip filtering alone gets a limit of 1, and a setting of 2 is lowered to 1 below. Unlike the
  // bias, the lowered filter is what the render writer saves.
  gMipFilterMax = caps.mipLinear ? 2 : caps.mipPoint ? 1 : 0;
  gMagFilterMax = caps.magGaussianCubic ? 5
                  : caps.magFlatCubic   ? 4
                  : caps.magAnisotropic ? 3
                  : caps.magLinear      ? 2
                  : caps.magPoint       ? 1
                                        : 0;
  gMinFilterMax = caps.minAnisotropic ? 3 : caps.minLinear ? 2 : caps.minPoint ? 1 : 0;
  if (gMipFilter > gMipFilterMax) gMipFilter = gMipFilterMax;
  if (gMagFilter > gMagFilterMax) gMagFilter = gMagFilterMax;
  if (gMinFilter > gMinFilterMax) gMinFilter = gMinFilterMax;
}

void pc_joystick_type_from_name(const char* productName) {
  std::string name = productName ? productName : "";
  // The names compared below are in lower case, so the product name is lowered first. A null name
  // becomes an empty one and matches none of them. The first three tests look for a part of the
  // name, the last two want the whole name.
  for (char& ch : name)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  int32_t model = -1;
  if (name.find("sidewinder") != std::string::npos) model = 0;
  else if (name.find("firestorm(tm) dual power") != std::string::npos) model = 1;
  else if (name.find("wingman rumblepad") != std::string::npos) model = 2;
  else if (name == "4 axis 13 button gamepad with hat switch") model = 3;
  else if (name == "gravis eliminator aftershock") model = 4;
  gJoystickModel = model;
  if (gControllerType != 5) gControllerType = model < 0 ? 5 : model;
}
