// Device loss and reset from the per-frame check, the release and recreate list, captures of
// render targets as bitmaps and the text dump of every render state and the gamma ramp.
#include "pc/pcdevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "host/d3d8_xtex.h"
#include "host/win32.h"
#include "core/platform/vyx/pcwin.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcrendutil.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshaders.h"
#include "render/appresource.h"

// Carries the renderer through a lost Direct3D device and writes render targets and device state
// to files. The per-frame check asks the device for its state, frees what blocks a reset, then
// resets and rebuilds. gDeviceReady links these steps: the release clears it, a completed rebuild
// sets it, and the check reads it to avoid releasing twice and to learn whether the reset worked.
// The capture functions number their files through small per-prefix tables, and the state dump is
// driven by a table with one row per render state.
int32_t gFailedResetCount = 0;
// Set by the release when a movie surface existed, and cleared once the reset has made it again;
// without it the reset couldn't tell that one is needed.
uint8_t gMovieRecreate = 0;
uint8_t gCaptureSwitches[4] = {0, 0, 0, 0};

namespace {
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }

[[noreturn]] void default_exit(int code) { std::exit(code); }
RendExitHook gExitHook = nullptr;

// A row is known by the address of its text, not by its characters; the counter is the number the
// next file gets.
struct Prefix {
  const char* text;
  uint32_t counter;
};
struct PrefixTable {
  Prefix rows[16];
  int count = 0;
};
// Textures and alpha buffers count separately, so the same prefix given to both kinds of capture
// yields the same file names, and the later file replaces the earlier.
PrefixTable gTexturePrefixes, gAlphaPrefixes;

// The row of a prefix by the identity of its text; a new one takes the next row.
Prefix* prefix_row(PrefixTable& table, const char* prefix, const char* tooMany) {
  // Pointers are compared, not strings: a caller must pass the same pointer each time to continue
  // its numbering. Equal text at another address takes a new row and starts again at 000.
  for (int i = 0; i < table.count; ++i)
    if (table.rows[i].text == prefix) return &table.rows[i];
  // Sixteen distinct prefixes fit. A seventeenth gets null, and the callers then write no file.
  if (!ASSERT(table.count < 16, "%s", tooMany)) return nullptr;
  table.rows[table.count] = {prefix, 0};
  return &table.rows[table.count++];
}
}  // namespace

void rend_set_exit_hook(RendExitHook hook) { gExitHook = hook; }

// Only the counts are cleared; the old rows become unreachable because the search stops at count.
// Numbering starts again at 000, so later captures overwrite earlier files of the same name.
void rend_forget_capture_prefixes() { gTexturePrefixes.count = gAlphaPrefixes.count = 0; }

// Returns 1 when the frame may go on and 0 when the device can't be used yet. Meant to be called
// repeatedly: a lost device is polled until it reports that it can be reset, and each later call
// then makes one reset attempt.
uint8_t rend_check_device() {
  IDirect3DDevice8* dev = device();
  if (!dev) return 1;  // no device yet: nothing is lost
  HRESULT level = dev->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) {
    // A device can stay lost for many frames; gDeviceReady lets the resources be released on the
    // first of them only.
    if (gDeviceReady) rend_release_device_resources();
    gFailedResetCount = 0;
    return 0;
  }
  // Results other than lost or not-reset, other errors included, count as usable here.
  if (level != D3DERR_DEVICENOTRESET) return 1;
  // Covers a loss first seen in the not-reset state, with no lost frame before it. Resources must
  // go before the reset, and the failure count starts afresh. On a retry gDeviceReady is already
  // 0, so the count is kept.
  if (gDeviceReady) {
    rend_release_device_resources();
    gFailedResetCount = 0;
  }
  // The window is brought forward before the reset, with messages pumped after each step so that
  // the activation is handled first.
  SetForegroundWindow(gMainWindow);
  pc_pump_messages();
  SetActiveWindow(gMainWindow);
  pc_pump_messages();
  rend_reset_device_resources();
  pc_pump_messages();
  // The reset function returns nothing; this flag is its result, still 0 when the device refused.
  if (gDeviceReady) return 1;
  // Failures one to eight return 0 and leave the next call to try again; the ninth brings the
  // count to 9 and falls through to the shutdown.
  if (++gFailedResetCount < 9) return 0;
  rend_shutdown();
  MessageBox(nullptr,
             "I'm sorry, but DirectX apparently doesn't allow the D3D device to be reset anymore.  Please direct all "
             "complaints to Microsoft and refrain from using ALT+TAB to minimize the chances of this problem reoccuring.",
             "DirectX Sucks The Big One!", MB_ICONHAND);
  // The game could not go on: the exit code says so.
  if (gExitHook) gExitHook(kResetGiveUpExitCode);
  else default_exit(kResetGiveUpExitCode);
  return 0;
}

// Direct3D 8 refuses a Reset while default-pool resources, such as render targets and dynamic
// buffers, are still held. A new resource of that kind needs a release here and a matching
// creation in rend_reset_device_resources.
void rend_release_device_resources() {
  rend_release_prim_vbs();
  xbprim_release_dynamic_VBs();
  xbox_shadow_release_resources();
  rend_release_render_target(&gMainTarget);
  // These two are set from the main target's surfaces, so they are cleared along with it rather
  // than left pointing at released objects.
  gCurrentColourSurface = gCurrentDepthSurface = nullptr;
  pcscreenfx_release_buffers();
  // The movie surface is optional, so its existence is noted before it goes.
  if (rend_movie_frame_exists()) {
    rend_release_movie_surface();
    gMovieRecreate = 1;
  }
  xbresource_release_device_objects();
  pcresource_release_output_vbs();
  rend_pipeline_call(PIPE_RELEASE);
  rend_release_system_textures();
  // Cleared at the end; from here until a completed rebuild the check will not release again.
  gDeviceReady = 0;
  gInScene = 0;
}

// The counterpart of the release. It is complete only when it reaches the line that sets
// gDeviceReady.
void rend_reset_device_resources() {
  gGamma = -1.0;
  // A refused reset leaves at once with gDeviceReady still 0, so nothing is created on an unusable
  // device and the check counts a failure.
  if (gCurrentAdapter && !gCurrentAdapter->ResetD3DDevice()) return;
  rend_clear_viewport(1, 0);
  rend_load_system_textures();
  rend_create_prim_vbs();
  xbprim_create_dynamic_VBs();
  rend_create_main_target(&gMainTarget);
  // The main target has to exist by now: its new surfaces become the current ones, replacing the
  // nulls left by the release.
  gCurrentColourSurface = gMainTarget.colourSurface;
  gCurrentDepthSurface = gMainTarget.depthSurface;
  xbox_shadow_restore_resources();
  pcscreenfx_create_buffers();
  if (gMovieRecreate) {
    rend_create_movie_surface();
    gMovieRecreate = 0;
  }
  xbresource_restore_device_objects();
  pcresource_refixup_models();
  pcresource_recreate_output_vbs();
  rend_pipeline_call(PIPE_CREATE);
  shaders_set_lshadow_texture(gLShadowTexture);
  gSkipRender = 1;
  // Set after the creation calls, so a ready device also means a rebuilt set of resources.
  gDeviceReady = 1;
  gColourConstantsDirty = 1;
}

// Writes the target as a numbered bitmap: prefix "a" gives a000.bmp, then a001.bmp. The surface is
// preferred and the texture is the fallback.
void rend_save_texture(RENDER_TARGET* rt, const char* prefix) {
  Prefix* row = prefix_row(gTexturePrefixes, prefix, "Too many prefixes used in rend_save_texture()!");
  if (!row) return;
  char name[512];
  std::snprintf(name, sizeof name, "%s%03i.bmp", prefix, int(row->counter));
  // The number is used up before the save, so a failed save, or a target with neither surface nor
  // texture, leaves a gap in the sequence.
  ++row->counter;
  if (rt->colourSurface) {
    RECT r{0, 0, int32_t(rt->width), int32_t(rt->height)};
    D3DXSaveSurfaceToFile(name, D3DXIFF_BMP, rt->colourSurface, nullptr, &r);
  } else if (rt->colourTexture) {
    D3DXSaveTextureToFile(name, D3DXIFF_BMP, rt->colourTexture, nullptr);
  }
}

// Saves the alpha channel as a grey picture. The work is done on a system-memory copy, so the
// target itself is unchanged. A target without a colour surface is skipped, even if it has a
// texture.
void rend_save_alpha_buffer(RENDER_TARGET* rt, const char* prefix) {
  IDirect3DDevice8* dev = device();
  if (!dev || !rt->colourSurface) return;
  IDirect3DSurface8* image = nullptr;
  HRESULT hr = dev->CreateImageSurface(rt->width, rt->height, D3DFMT_A8R8G8B8, &image);
  if (hr != 0) {
    d3d_log_printf("SaveAlphaBuf(): Error creating system memory surface!\r\n");
    d3d_check_result(hr);
    return;
  }
  RECT r{0, 0, int32_t(rt->width), int32_t(rt->height)};
  POINT at{0, 0};
  // CopyRects does not convert formats, so a target that isn't A8R8G8B8 ends in the error branch
  // below.
  hr = dev->CopyRects(rt->colourSurface, &r, 1, image, &at);
  if (hr != 0) {
    d3d_log_printf("SaveAlphaBuf(): Error copying image to system memory!\r\n");
    d3d_check_result(hr);
    image->Release();
    return;
  }
  D3DLOCKED_RECT locked;
  if (image->LockRect(&locked, nullptr, 0) != 0) {
    d3d_log_printf("SaveAlphaBuf(): Error locking system memory surface!\r\n");
    image->Release();
    return;
  }
  for (uint32_t y = 0; y < rt->height; ++y) {
    // Rows are stepped by the pitch, which may be larger than width * 4.
    auto* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
    for (uint32_t x = 0; x < rt->width; ++x) {
      // A8R8G8B8 lies in memory as blue, green, red, alpha, so alpha is byte 3. A pixel 10 20 30
      // 80 becomes 80 80 80 80.
      uint8_t a = row[x * 4 + 3];
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = row[x * 4 + 3] = a;
    }
  }
  // Unlocked before the save, which needs to read the surface itself.
  image->UnlockRect();
  Prefix* p = prefix_row(gAlphaPrefixes, prefix, "Too many prefixes used in rend_save_alpha_buffer()!");
  if (p) {
    char name[512];
    std::snprintf(name, sizeof name, "%s%03i.bmp", prefix, int(p->counter));
    ++p->counter;
    D3DXSaveSurfaceToFile(name, D3DXIFF_BMP, image, nullptr, nullptr);
  }
  // Reached with or without a free prefix row, so the copy is freed even when no file was written.
  image->Release();
}

void rend_capture_back_buffer() {
  static int counter = 0;
  IDirect3DDevice8* dev = device();
  if (!dev) return;
  IDirect3DSurface8* back = nullptr;
  if (dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "d:\\shot%04d.bmp", counter++);
  back->Release();
}

namespace {
// How one state's value is written.
enum class Show { Bool, Name, Hex, Float, Unsigned, Ref, LinePattern, Wrap, ColourWrite };

// One line of the dump: the printed name, the state to query and how to write its value. Names,
// first and count matter for Show::Name only; other rows leave them null and 0.
struct StateLine {
  const char* name;
  D3DRENDERSTATETYPE state;
  Show show;
  const char* const* names;  // Show::Name: names by value from `first`
  uint32_t first;
  uint32_t count;
};

// The order of this and the following name lists is the numeric order of the Direct3D constants,
// since a name is found by index. An entry put in the middle would mislabel those after it.
const char* const kZb[] = {"FALSE", "TRUE", "USEW"};
const char* const kFill[] = {"POINT", "WIREFRAME", "SOLID"};
const char* const kShade[] = {"FLAT", "GOURAUD", "PHONG"};
const char* const kBlend[] = {"ZERO", "ONE", "SRCCOLOR", "INVSRCCOLOR", "SRCALPHA", "INVSRCALPHA", "DESTALPHA",
                              "INVDESTALPHA", "DESTCOLOR", "INVDESTCOLOR", "SRCALPHASAT", "BOTHSRCALPHA",
                              "BOTHINVSRCALPHA"};
const char* const kCull[] = {"NONE", "CLOCKWISE", "COUNTER-CLOCKWISE"};
const char* const kCmp[] = {"NEVER", "LESS", "EQUAL", "LESSEQUAL", "GREATER", "NOTEQUAL", "GREATEREQUAL", "ALWAYS"};
const char* const kFog[] = {"NONE", "EXP", "EXP2", "LINEAR"};
const char* const kStencil[] = {"KEEP", "ZERO", "REPLACE", "INCRSAT", "DECRSAT", "INVERT", "INCR", "DECR"};
const char* const kMcs[] = {"MATERIAL", "COLOR1", "COLOR2"};
const char* const kBlendMode[] = {"DISABLE", "1WEIGHTS", "2WEIGHTS", "3WEIGHTS"};
const char* const kPatch[] = {"DISCRETE", "CONTINUOUS"};
const char* const kDmt[] = {"ENABLE", "DISABLE"};
const char* const kBlendOp[] = {"ADD", "SUBTRACT", "REVSUBTRACT", "MIN", "MAX"};
// The placeholder fills the unused value 4, so that QUINTIC, value 5 with a first of 1, lands on
// index 4.
const char* const kOrder[] = {"LINEAR", "QUADRATIC", "CUBIC", "???", "QUINTIC"};

// Fills the last three fields of a row. It takes the size of the list, so it must be given a real
// array, not a pointer.
#define N(list, first) list, first, uint32_t(sizeof list / sizeof list[0])
// Rows are printed in this order. A new state needs a row here, and a case in format_value only if
// no existing Show fits.
const StateLine kStateLines[] = {
    {"ZENABLE", D3DRS_ZENABLE, Show::Name, N(kZb, 0)},
    {"FILLMODE", D3DRS_FILLMODE, Show::Name, N(kFill, 1)},
    {"SHADEMODE", D3DRS_SHADEMODE, Show::Name, N(kShade, 1)},
    {"LINEPATTERN", D3DRS_LINEPATTERN, Show::LinePattern, nullptr, 0, 0},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, Show::Bool, nullptr, 0, 0},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, Show::Bool, nullptr, 0, 0},
    {"LASTPIXEL", D3DRS_LASTPIXEL, Show::Bool, nullptr, 0, 0},
    {"SRCBLEND", D3DRS_SRCBLEND, Show::Name, N(kBlend, 1)},
    {"DESTBLEND", D3DRS_DESTBLEND, Show::Name, N(kBlend, 1)},
    {"CULLMODE", D3DRS_CULLMODE, Show::Name, N(kCull, 1)},
    {"ZFUNC", D3DRS_ZFUNC, Show::Name, N(kCmp, 1)},
    {"ALPHAREF", D3DRS_ALPHAREF, Show::Ref, nullptr, 0, 0},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC, Show::Name, N(kCmp, 1)},
    {"DITHERENABLE", D3DRS_DITHERENABLE, Show::Bool, nullptr, 0, 0},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, Show::Bool, nullptr, 0, 0},
    {"FOGENABLE", D3DRS_FOGENABLE, Show::Bool, nullptr, 0, 0},
    {"SPECULARENABLE", D3DRS_SPECULARENABLE, Show::Bool, nullptr, 0, 0},
    {"ZVISIBLE", D3DRS_ZVISIBLE, Show::Hex, nullptr, 0, 0},
    {"FOGCOLOR", D3DRS_FOGCOLOR, Show::Hex, nullptr, 0, 0},
    {"FOGTABLEMODE", D3DRS_FOGTABLEMODE, Show::Name, N(kFog, 0)},
    {"FOGSTART", D3DRS_FOGSTART, Show::Float, nullptr, 0, 0},
    {"FOGEND", D3DRS_FOGEND, Show::Float, nullptr, 0, 0},
    {"FOGDENSITY", D3DRS_FOGDENSITY, Show::Float, nullptr, 0, 0},
    {"EDGEANTIALIAS", D3DRS_EDGEANTIALIAS, Show::Bool, nullptr, 0, 0},
    {"ZBIAS", D3DRS_ZBIAS, Show::Unsigned, nullptr, 0, 0},
    {"RANGEFOGENABLE", D3DRS_RANGEFOGENABLE, Show::Bool, nullptr, 0, 0},
    {"STENCILENABLE", D3DRS_STENCILENABLE, Show::Bool, nullptr, 0, 0},
    {"STENCILFAIL", D3DRS_STENCILFAIL, Show::Name, N(kStencil, 1)},
    {"STENCILZFAIL", D3DRS_STENCILZFAIL, Show::Name, N(kStencil, 1)},
    {"STENCILPASS", D3DRS_STENCILPASS, Show::Name, N(kStencil, 1)},
    {"STENCILFUNC", D3DRS_STENCILFUNC, Show::Name, N(kCmp, 1)},
    {"STENCILREF", D3DRS_STENCILREF, Show::Unsigned, nullptr, 0, 0},
    {"STENCILMASK", D3DRS_STENCILMASK, Show::Hex, nullptr, 0, 0},
    {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, Show::Hex, nullptr, 0, 0},
    {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR, Show::Hex, nullptr, 0, 0},
    {"WRAP0", D3DRS_WRAP0, Show::Wrap, nullptr, 0, 0},
    {"WRAP1", D3DRS_WRAP1, Show::Wrap, nullptr, 0, 0},
    {"WRAP2", D3DRS_WRAP2, Show::Wrap, nullptr, 0, 0},
    {"WRAP3", D3DRS_WRAP3, Show::Wrap, nullptr, 0, 0},
    {"WRAP4", D3DRS_WRAP4, Show::Wrap, nullptr, 0, 0},
    {"WRAP5", D3DRS_WRAP5, Show::Wrap, nullptr, 0, 0},
    {"WRAP6", D3DRS_WRAP6, Show::Wrap, nullptr, 0, 0},
    {"WRAP7", D3DRS_WRAP7, Show::Wrap, nullptr, 0, 0},
    {"CLIPPING", D3DRS_CLIPPING, Show::Bool, nullptr, 0, 0},
    {"LIGHTING", D3DRS_LIGHTING, Show::Bool, nullptr, 0, 0},
    {"AMBIENT", D3DRS_AMBIENT, Show::Hex, nullptr, 0, 0},
    {"FOGVERTEXMODE", D3DRS_FOGVERTEXMODE, Show::Name, N(kFog, 0)},
    {"COLORVERTEX", D3DRS_COLORVERTEX, Show::Bool, nullptr, 0, 0},
    {"LOCALVIEWER", D3DRS_LOCALVIEWER, Show::Bool, nullptr, 0, 0},
    {"NORMALIZENORMALS", D3DRS_NORMALIZENORMALS, Show::Bool, nullptr, 0, 0},
    {"DIFFUSEMATERIALSOURCE", D3DRS_DIFFUSEMATERIALSOURCE, Show::Name, N(kMcs, 0)},
    {"SPECULARMATERIALSOURCE", D3DRS_SPECULARMATERIALSOURCE, Show::Name, N(kMcs, 0)},
    {"AMBIENTMATERIALSOURCE", D3DRS_AMBIENTMATERIALSOURCE, Show::Name, N(kMcs, 0)},
    {"EMISSIVEMATERIALSOURCE", D3DRS_EMISSIVEMATERIALSOURCE, Show::Name, N(kMcs, 0)},
    {"VERTEXBLEND", D3DRS_VERTEXBLEND, Show::Name, N(kBlendMode, 0)},
    {"CLIPPLANEENABLE", D3DRS_CLIPPLANEENABLE, Show::Hex, nullptr, 0, 0},
    {"SOFTWAREVERTEXPROCESSING", D3DRS_SOFTWAREVERTEXPROCESSING, Show::Bool, nullptr, 0, 0},
    {"POINTSIZE", D3DRS_POINTSIZE, Show::Float, nullptr, 0, 0},
    {"POINTSIZE_MIN", D3DRS_POINTSIZE_MIN, Show::Float, nullptr, 0, 0},
    {"POINTSPRITEENABLE", D3DRS_POINTSPRITEENABLE, Show::Bool, nullptr, 0, 0},
    {"POINTSCALEENABLE", D3DRS_POINTSCALEENABLE, Show::Bool, nullptr, 0, 0},
    {"POINTSCALE_A", D3DRS_POINTSCALE_A, Show::Float, nullptr, 0, 0},
    {"POINTSCALE_B", D3DRS_POINTSCALE_B, Show::Float, nullptr, 0, 0},
    {"POINTSCALE_C", D3DRS_POINTSCALE_C, Show::Float, nullptr, 0, 0},
    {"MULTISAMPLEANTIALIAS", D3DRS_MULTISAMPLEANTIALIAS, Show::Bool, nullptr, 0, 0},
    {"MULTISAMPLEMASK", D3DRS_MULTISAMPLEMASK, Show::Hex, nullptr, 0, 0},
    {"PATCHEDGESTYLE", D3DRS_PATCHEDGESTYLE, Show::Name, N(kPatch, 0)},
    {"PATCHSEGMENTS", D3DRS_PATCHSEGMENTS, Show::Float, nullptr, 0, 0},
    {"DEBUGMONITORTOKEN", D3DRS_DEBUGMONITORTOKEN, Show::Name, N(kDmt, 0)},
    {"POINTSIZE_MAX", D3DRS_POINTSIZE_MAX, Show::Float, nullptr, 0, 0},
    {"INDEXEDVERTEXBLENDENABLE", D3DRS_INDEXEDVERTEXBLENDENABLE, Show::Bool, nullptr, 0, 0},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, Show::ColourWrite, nullptr, 0, 0},
    {"TWEENFACTOR", D3DRS_TWEENFACTOR, Show::Float, nullptr, 0, 0},
    {"BLENDOP", D3DRS_BLENDOP, Show::Name, N(kBlendOp, 1)},
    {"POSITIONORDER", D3DRS_POSITIONORDER, Show::Name, N(kOrder, 1)},
    {"NORMALORDER", D3DRS_NORMALORDER, Show::Name, N(kOrder, 1)},
};
#undef N

void format_value(const StateLine& line, DWORD v, char* out, size_t size) {
  float f;
  // Direct3D passes float states as raw bits in a DWORD. Copying the bytes reinterprets them
  // without a conversion: 0x3F800000 prints as 1.000000.
  std::memcpy(&f, &v, 4);
  switch (line.show) {
    case Show::Bool: std::snprintf(out, size, "%s", v ? "TRUE" : "FALSE"); break;
    case Show::Name: {
      const char* name = "???";
      if (v >= line.first && v - line.first < line.count) name = line.names[v - line.first];
      if (line.state == D3DRS_VERTEXBLEND && v == D3DVBF_TWEENING) name = "TWEENING";
      if (line.state == D3DRS_VERTEXBLEND && v == D3DVBF_0WEIGHTS) name = "0WEIGHTS";
      std::snprintf(out, size, "%s", name);
      break;
    }
    case Show::Hex: std::snprintf(out, size, "%08X", v); break;
    case Show::Float: std::snprintf(out, size, "%f", double(f)); break;
    case Show::Unsigned: std::snprintf(out, size, "%u", v); break;
    case Show::Ref: std::snprintf(out, size, "0x%02X", v); break;
    case Show::LinePattern: std::snprintf(out, size, "%04X, %u", v & 0xFFFF, v >> 16); break;
    case Show::Wrap:
      // A combination of bits, so names are joined: 3 prints "U V " with a trailing space. Zero
      // gets its own word, or the value would be blank.
      if (v == 0) std::snprintf(out, size, "NONE");
      else std::snprintf(out, size, "%s%s%s", v & 1 ? "U " : "", v & 2 ? "V " : "", v & 4 ? "W " : "");
      break;
    case Show::ColourWrite:
      // Bits are red 1, green 2, blue 4 and alpha 8, but alpha is printed first: 9 gives "ALPHA
      // RED ".
      if (v == 0) std::snprintf(out, size, "NONE");
      else
        std::snprintf(out, size, "%s%s%s%s", v & 8 ? "ALPHA " : "", v & 1 ? "RED " : "", v & 2 ? "GREEN " : "",
                      v & 4 ? "BLUE " : "");
      break;
  }
}
}  // namespace

void rend_dump_render_states() {
  IDirect3DDevice8* dev = device();
  // Binary mode, because the lines carry their own \r\n; text mode on Windows would turn that into
  // \r\r\n. An earlier dump is overwritten.
  std::FILE* f = std::fopen("rend_state_dump.txt", "wb");
  if (!f) return;
  for (const StateLine& line : kStateLines) {
    // Without a device the value stays 0 and is still formatted, so the file keeps its full list
    // of lines but does not show real state.
    DWORD v = 0;
    if (dev) dev->GetRenderState(line.state, &v);
    char value[128];
    format_value(line, v, value, sizeof value);
    std::fprintf(f, "D3DRS_%s = %s\r\n", line.name, value);
  }
  std::fputs("\r\n--- Gamma Ramp Dump ---\r\n", f);
  // Zeroed first, so the ramp prints as zeros when there is no device.
  D3DGAMMARAMP ramp{};
  if (dev) dev->GetGammaRamp(&ramp);
  // Ramp entries are 16-bit, so values can reach 65535; the three digits are a minimum width, not
  // a limit.
  for (unsigned i = 0; i < 256; ++i)
    std::fprintf(f, "Gamma[%03u] = (%03u, %03u, %03u)\r\n", i, unsigned(ramp.red[i]), unsigned(ramp.green[i]),
                 unsigned(ramp.blue[i]));
  std::fflush(f);
  std::fclose(f);
}
