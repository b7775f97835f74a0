#pragma once
// The PC settings file "Ravvik.INI" in the working directory: controls, sound and graphics
// settings kept in globals, the keyboard's key names in the five text languages, joystick
// model recognition, the texture settings fitted to the adapter and the rendering pipeline.
//
// The file is held in memory from the first read on; each change is written to a temporary
// file beside it and renamed over it, so a crash or a full disk keeps the old file whole. The
// readers of a group ([Controller], [Keyboard] and [Mouse]; [Settings]; [Render]) read every key
// with its default, correct the values and write the group back with one save.
#include <cstddef>
#include <cstdint>
#include <string>

// --- base directory and file ---
extern char gBaseDir[256];      // the working directory at start-up, no trailing separator
extern char gSettingsPath[280];  // gBaseDir + "\Ravvik.INI"

// --- [Controller] ---
extern int32_t gControllerType;       // 0..5, 5 generic (chosen by the player)
extern int32_t gControllerButton[9];  // joystick buttons 0..31 (or -1 for none), Punch .. Camera
extern int32_t gControllerCamLR;      // CAMLR: 1 Z, 2 Rz, 3 slider 0, 4 slider 1
extern int32_t gControllerCamUD;      // CAMUD, kept different from CAMLR
extern int32_t gControllerFlags;      // bit 0/1 invert camera x/y, bit 2/3 invert mouse x/y, bit 7 rumble
// --- [Keyboard] ---
// Scan codes 0..255: UP DOWN LEFT RIGHT CAMUP CAMDOWN CAMLEFT CAMRIGHT, then Punch .. Camera.
extern int32_t gKeyboardBinding[17];
// --- [Mouse] ---
extern int32_t gMouseBindings[9];  // 0 none, 1 left, 2 right, 3 middle; Punch .. Camera
extern float gMouseSensitivity;    // Sensitivity x 0.01 (0.15 .. 0.85)
// The reader rebuilds the input layer's mouse-button map (gMouseButtonAction) from these.

// The same control values under the names the option screens use.
extern int32_t (&gPadBindings)[9];
extern int32_t (&gKeyBindings)[17];
extern int32_t& gCameraAxisLR;
extern int32_t& gCameraAxisUD;
extern int32_t& gControlFlags;

// --- [Settings] ---
extern int32_t gSfxVolume;    // 0..100
extern int32_t gMusicVolume;  // 0..100; 0 for the run under the NOMUSIC option
extern int32_t gMovieVolume;  // 0..100
extern uint8_t gSound3D;
extern uint8_t gInfoDialogs;

// --- [Render] ---
extern int32_t gAdapterSetting;
extern int32_t gScreenWidthSetting;
extern int32_t gScreenHeightSetting;
extern int32_t gScreenDepthSetting;
extern double gGamma;         // GammaLevel x 0.01
extern double& gGammaLevel;   // the same value
extern uint8_t gUseEffectsBuffers;
extern int32_t gFeralLayers;  // 0..8
extern int32_t gShadowDetail;
extern int32_t gAnimSmoothness;
extern int32_t gMipBiasSetting;  // MipBias as chosen
extern int32_t gMipBias;         // the bias in use (0 when the adapter has no LOD bias)
extern int32_t gMipFilter;       // Direct3D 8 filter types: 0 none, 1 point, 2 linear,
extern int32_t gMagFilter;       // 3 anisotropic, 4 flat cubic, 5 Gaussian cubic
extern int32_t gMinFilter;
// Limits set by rend_clamp_texture_settings_to for the video options screen.
extern int32_t gMipBiasMin, gMipBiasMax;
extern int32_t gMipFilterMax, gMagFilterMax, gMinFilterMax;

// --- joystick model ---
extern int32_t gJoystickModel;             // 0..4 recognised, -1 unknown or none
extern int32_t& gDetectedControllerType;   // the same value

// --- start-up and shutdown ---
void pc_startup_config();   // base dir, the control and sound groups, then the archives
void pc_shutdown_config();  // closes the archives
const char* pc_get_base_dir();

// --- single keys ---
// The value of the key, or default when the key is missing or its value is not a whole
// number; the value is written back. Outside a group the file is saved at once.
int32_t ini_read_int(const char* section, const char* key, int32_t defaultValue);
void ini_write_int(const char* section, const char* key, int32_t value);

// --- groups ---
void ini_read_control_settings();
void ini_write_control_settings();
void ini_read_sound_settings();
void ini_write_sound_settings();
void rend_read_render_settings();
void ini_write_render_settings();
inline void ini_read_render_settings() { rend_read_render_settings(); }

// The NOMUSIC option: the music is silent for this run (gMusicVolume 0) while the file keeps
// the volume it holds. A volume the player sets later during the run is saved as usual.
void pc_settings_set_no_music();

// Holds the saves of the settings calls made while it lives and saves once at its end (an
// option screen that writes several groups can use it too). Groups nest.
class IniWriteGroup {
 public:
  IniWriteGroup();
  ~IniWriteGroup();
  IniWriteGroup(const IniWriteGroup&) = delete;
  IniWriteGroup& operator=(const IniWriteGroup&) = delete;
};

// Saves pending changes now; false when the save failed (the old file is then kept and the
// changes stay pending for the next save).
bool ini_flush();
// Drops the document in memory; the next settings call reads the file again.
void ini_forget();
// Works on the given text in place of the file until ini_forget: saves only update the text
// that ini_text returns (for fuzzing and for tools that produce a settings file).
void ini_open_memory(const char* text, size_t size);
std::string ini_text();

// --- texture settings ---
// What the settings code needs of an adapter's Direct3D 8 capabilities.
struct RendAdapterCaps {
  bool mipLodBias = false;
  bool mipPoint = false, mipLinear = false;
  bool magPoint = false, magLinear = false, magAnisotropic = false, magFlatCubic = false,
       magGaussianCubic = false;
  bool minPoint = false, minLinear = false, minAnisotropic = false;
  uint32_t vertexShaderVersion = 0;  // (major << 8) | minor
  uint32_t pixelShaderVersion = 0;
};

// Clamps the filter and bias settings to what the adapter offers.
void rend_clamp_texture_settings_to(const RendAdapterCaps& caps);
// Reading the render settings clamps them to the chosen adapter's capabilities, which the back
// end answers through the source it installs before it reads them. Without a source the
// settings are kept as read.
using RendAdapterCapsSource = RendAdapterCaps (*)(int32_t adapter);
void rend_set_adapter_caps_source(RendAdapterCapsSource source);

// --- names ---
const char* pc_get_key_name(int32_t scanCode);  // current text language; never null
const char* pc_get_key_name_in(int32_t language, int32_t scanCode);
// Recognises the joystick model from its product name into gJoystickModel and, unless the
// player chose the generic type 5, sets gControllerType to it (5 for an unknown model).
void pc_joystick_type_from_name(const char* productName);
