// Device start-up from the [Render] settings, the renderer's own resources, the frame brackets,
// viewports and clears, the gamma ramp, and the shutdown.
#include <cmath>
#include <cstring>

#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/xmath.h"
#include "host/d3d8_xtex.h"
#include "host/d3d8host.h"
#include "host/win32.h"
#include "pc/pcdevice.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcpipes.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcrendutil.h"
#include "pc/pcshaders.h"
#include "pc/tnlrend.h"
#include "render/appresource.h"
#include "render/neighbours.h"
#include "render/renderxbox.h"

// Brings the Direct3D device up from the settings, holds the renderer's global state, brackets the
// frames and takes everything down again. rend_init picks the adapter and display mode, creates
// the device and installs a pipeline; rend_init_resources comes after it, since it builds shaders,
// buffers, targets and textures on that device. A frame runs from rend_begin_scene, which resets
// the draw state, to rend_end_scene, which presents only once a frame has been marked as recorded.
// The frame, viewport and clear functions fetch the device through the current adapter and make no
// device call without one. rend_shutdown releases the resources before the adapters and Direct3D
// itself.
uint32_t gScreenDepth = 32;
uint32_t gScreenWidthCopy = 640, gScreenHeightCopy = 480;
// rend_set_screen_size changes only the width and height; the origin and the depth range of 0 to 1
// stay as set here.
D3DVIEWPORT8 gScreenViewport{0, 0, 640, 480, 0.0f, 1.0f};
float gScreenAspect = 640.0f / 480.0f, gAspectCorrection = 1.0f, gFovScale = 1.2f;
uint32_t gClearMask = 1;
uint32_t gPresentEnable = 0;
uint8_t gInScene = 0;
uint32_t gDeviceReady = 0;
uint8_t gSkipRender = 0;
uint32_t gFramesBehind = 0;
IDirect3DVertexBuffer8* gPlotTriVB = nullptr;
IDirect3DTexture8* gLShadowTexture = nullptr;
IDirect3DSurface8* gCurrentColourSurface = nullptr;
IDirect3DSurface8* gCurrentDepthSurface = nullptr;

// rend_init_resources writes the defaults from here to gLightColourScale again, so a new default
// has to be changed in both places.
float gScreenXScale = 1.0f, gScreenYScale = 1.0f;
uint32_t gDisplayStats = 0, gWireframe = 0, gFoggingPermitted = 1, gCorrectTexAddressing = 1, gToggleTexAddressing = 0;
float gMasterLightScale = 1.1f, gAmbientLightScale = 2.0f / 255.0f, gGammaPower = 1.35f, gGammaScale = 1.0f;
float gAmbientColour[4] = {1, 1, 1, 1};
// Light colours are multiplied by this, so a component of 255 becomes 2.0 and 127.5 becomes 1.0.
float gLightColourScale[4] = {2.0f / 255.0f, 2.0f / 255.0f, 2.0f / 255.0f, 2.0f / 255.0f};

const float gZeroVector[4] = {0, 0, 0, 0};
const float gOneVector[4] = {1, 1, 1, 1};
float gColourConstants[4][4];
// Holds zeros, not an identity, until rend_init_resources fills it.
xmathMatrix gIdentityMatrix{};
xmathMatrix gHiddenBoneMatrix{};

int32_t gShadowRole = 1;
GammaMemory gGammaMemory;

namespace {
// Looked up anew on each call, so no device pointer is kept here that could outlive its adapter.
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }
}  // namespace

// --- start-up ---------------------------------------------------------------------------------

void rend_install_core_hooks() {
  rend_set_adapter_caps_source(rend_get_adapter_caps);
  pc_set_texture_device_source(rend_get_device);
  pc_set_screenshot_writer(rend_save_front_buffer);
  plat_set_text_page_hook(xbox_draw_text_page);
}

int32_t rend_init() {
  d3d_log_printf("Initializing DirectX Graphics...\r\n");
  gD3D = nullptr;
  gAdapterList = nullptr;
  gAdapterCount = 0;
  gCurrentAdapter = nullptr;
  gPreDrawFunc = nullptr;
  gTickCount60 = 0;
  gFovScale = 1.2f;

  // Done before the first early return, so the hooks are in place even when start-up fails.
  rend_install_core_hooks();

  // The GL device draws into the game window's SDL window (its own hidden one without it).
  d3d8host::set_window_lookup([](void* window) { return host_sdl_window(static_cast<HWND>(window)); });
  gD3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!gD3D) {
    d3d_log_printf("  Direct3DCreate8() fails!  Try rebooting your machine.\r\n");
    return 1;
  }
  gAdapterCount = EnumerateAdapters(&gAdapterList);
  // From here on a failed start returns with gD3D still held; rend_shutdown is what releases it
  // and the adapter list.
  if (gAdapterCount == 0) {
    d3d_log_printf("  No 3D hardware found!\r\n");
    return 2;
  }
  rend_read_render_settings();
  d3d_log_printf("  Loaded Settings: Adapter[%u]: %ux%ux%u\r\n", uint32_t(gAdapterSetting), uint32_t(gScreenWidthSetting),
                 uint32_t(gScreenHeightSetting), uint32_t(gScreenDepthSetting));
  // With two adapters only 0 and 1 pass. The fallback is also written to the settings file, so the
  // next start reads a valid index.
  if (gAdapterSetting < 0 || uint32_t(gAdapterSetting) >= gAdapterCount) {
    d3d_log_printf("  Invalid adapter ID in settings file, using default adapter.\r\n");
    gAdapterSetting = 0;
    ini_write_int("Render", "Adapter", 0);
  }
  gCurrentAdapter = rend_get_adapter(gAdapterSetting);
  DisplayModeInfo* mode = gCurrentAdapter->FindDisplayMode(uint32_t(gScreenWidthSetting), uint32_t(gScreenHeightSetting),
                                                           uint32_t(gScreenDepthSetting));
  if (!mode) {
    d3d_log_printf("  Invalid display mode given in settings file.\r\n");
    // The fallback is looked up on the same adapter, and the settings are overwritten only once it
    // is known to exist.
    mode = gCurrentAdapter->FindDisplayMode(640, 480, 32);
    if (!mode) {
      d3d_log_printf("  Default mode not supported!  Aborting game.\r\n");
      return 3;
    }
    gScreenWidthSetting = 640;
    gScreenHeightSetting = 480;
    gScreenDepthSetting = 32;
    ini_write_int("Render", "ScreenWidth", 640);
    ini_write_int("Render", "ScreenHeight", 480);
    ini_write_int("Render", "ScreenDepth", 32);
  }
  gCurrentAdapter->SetFullScreenMode(mode);
  rend_set_screen_size(mode->width, mode->height, mode->bitsPerPixel);
  if (!gCurrentAdapter->CreateD3DDevice()) return 4;
  rend_install_pipeline();
  D3DFORMAT depth = gCurrentAdapter->presentParams.AutoDepthStencilFormat;
  // Bit 1 clears colour, 2 depth and 4 stencil. A format with depth and stencil gives 7, one with
  // depth alone 3; rend_clear_viewport masks its flags with this because Direct3D refuses to clear
  // a buffer that does not exist.
  gClearMask = 1;
  if (GetDepthBits(depth)) gClearMask |= 2;
  if (GetStencilBits(depth)) gClearMask |= 4;
  pc_load_cursor_texture();
  // Only loaded here; rend_init_resources hands it to the shader library at its end.
  pc_load_texture_file("lshadow.tga", &gLShadowTexture);
  return 0;
}

void rend_set_screen_size(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  gScreenWidthPixels = gScreenWidthCopy = width;
  gScreenHeightPixels = gScreenHeightCopy = height;
  gScreenDepth = bitsPerPixel;
  gScreenViewport.Width = width;
  gScreenViewport.Height = height;
  gScreenAspect = height ? float(width) / float(height) : 1.0f;
  // The screen's height to width ratio relative to that of 640 by 480: 1280 by 720 gives 460800 /
  // 614400 = 0.75, and 640 by 480 gives 1. A zero size falls back to 1 instead of dividing by
  // zero.
  gAspectCorrection = width ? (float(height) * 640.0f) / (float(width) * 480.0f) : 1.0f;
}

AdapterInfo* rend_get_adapter(int32_t index) {
  AdapterInfo* a = gAdapterList;
  // Walks the linked list, so an index past its end gives null; a negative one skips the loop and
  // is turned into null by the return.
  for (int32_t i = 0; a && i < index; ++i) a = a->next;
  return index < 0 ? nullptr : a;
}

void rend_init_resources() {
  // Both pipelines and the shader library send their device calls to the current device.
  pcpipes_bind_device(device());
  // Has to point at the record before rend_begin_scene, which resets and applies the states
  // through this pointer.
  gRenderStateCache = &gRenderStateCacheRecord;
  for (auto& t : gRenderStateCache->texture) t = nullptr;
  rend_reset_render_states(&gDefaultRenderStates);
  // Leaves gInScene at 1 when there is a device, so the next rend_begin_scene resets the state but
  // does not begin a second scene.
  rend_begin_scene();

  gScreenXScale = gScreenYScale = 1.0f;
  gDisplayStats = 0;
  gWireframe = 0;
  gFoggingPermitted = 1;
  gCorrectTexAddressing = 1;
  gToggleTexAddressing = 0;
  gMasterLightScale = 1.1f;
  gAmbientLightScale = 2.0f / 255.0f;
  gGammaPower = 1.35f;
  gGammaScale = 1.0f;
  for (float& c : gAmbientColour) c = 1.0f;
  for (float& c : gLightColourScale) c = 2.0f / 255.0f;
  // Comes after the gamma defaults above, because the ramp is computed from them.
  rend_update_gamma_ramp();

  shaders_init();
  gDeviceReady = 1;
  rend_create_prim_vbs();
  rend_create_main_target(&gMainTarget);
  // These two only borrow the main target's surfaces; rend_shutdown sets them to null without
  // releasing them.
  gCurrentColourSurface = gMainTarget.colourSurface;
  gCurrentDepthSurface = gMainTarget.depthSurface;

  xbox_shadow_create_resources();
  pcscreenfx_init();
  rend_load_system_textures();
  xbprim_create_dynamic_VBs();

  std::memset(gColourConstants, 0, sizeof gColourConstants);
  std::memset(&gHiddenBoneMatrix, 0, sizeof gHiddenBoneMatrix);
  // With the other rows zero, any position multiplied by this matrix lands on the single point
  // (-90000, -90000, -90000), so triangles wholly on such a bone shrink to nothing far away.
  gHiddenBoneMatrix.m[12] = gHiddenBoneMatrix.m[13] = gHiddenBoneMatrix.m[14] = -90000.0f;
  gHiddenBoneMatrix.m[15] = 1.0f;
  std::memset(&gIdentityMatrix, 0, sizeof gIdentityMatrix);
  gIdentityMatrix.m[0] = gIdentityMatrix.m[5] = gIdentityMatrix.m[10] = gIdentityMatrix.m[15] = 1.0f;

  IDirect3DDevice8* dev = device();
  // 72 bytes are three vertices of 24: 12 for the position, 4 for the colour and 8 for the texture
  // coordinates. Without a device the error code leads to the same assertion as a failed creation.
  HRESULT hr = dev ? dev->CreateVertexBuffer(72, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &gPlotTriVB) : D3DERR_INVALIDCALL;
  if (ASSERT(hr == 0 && gPlotTriVB, "Error creating gPlotTriVB!")) {
    BYTE* data = nullptr;
    if (gPlotTriVB->Lock(0, 0, &data, 0) == 0) {
      std::memset(data, 0, 72);
      struct PlotVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
      } const vertices[3] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {1, 0, 0, 0xFFFFFFFF, 0, 1}, {0.5f, 1, 0, 0xFFFFFFFF, 1, 1}};
      static_assert(sizeof(PlotVertex) == 24);
      std::memcpy(data, vertices, sizeof vertices);
      gPlotTriVB->Unlock();
    }
  }
  rend_movie_clear_frame_textures();
  // Needs the device bound at the top of this function; rend_shutdown makes the matching release
  // call.
  rend_pipeline_call(PIPE_CREATE);
  shaders_set_lshadow_texture(gLShadowTexture);
}

// --- the frame ------------------------------------------------------------------------------

void rend_reset_draw_state() {
  rend_forget_draw_state();
  xbox_forget_colour_records();
}

void rend_begin_scene() {
  rend_reset_draw_state();
  gShadowRole = 1;
  gPointLightCount = 1;
  gSceneFlag = 1;
  gCurrentShaderType = 0x7FFFFFFF;
  gPsAdapted = 0;
  gCurrentShader = SHADER_NONE;
  gAdaptedPixelShader = 0;
  gD3DResult = 0;
  gWorldMatrix = nullptr;
  // Lights do not carry over: the count is zeroed here and the direction and colour pointers are
  // cleared below, so they must be set again after each begin.
  gDirLightCount = 0;
  gShadowRenderMode = 0;
  gShadowFlags = 0;
  gDirLightDirections = nullptr;
  gDirLightColours = nullptr;
  gLightColourOverride = nullptr;
  gMaterialColour = gDefaultMaterialColour;
  rend_reset_render_states(gRenderStateCache);
  rend_apply_render_states(gRenderStateCache);
  rend_clear_draw_stats();
  shaders_forget_state();
  IDirect3DDevice8* dev = device();
  // Direct3D does not allow nested scenes, so a scene that is still open is carried on.
  if (!gInScene && dev) {
    if (d3d_check_result(gD3DResult = dev->BeginScene())) d3d_log_printf("  BeginScene() call fails!");
    gInScene = 1;
  }
}

void rend_end_scene() {
  // Returning here leaves the scene open and the present counter unchanged.
  if (!gPresentEnable) return;
  IDirect3DDevice8* dev = device();
  if (gInScene && dev) {
    // The icon has to be drawn before EndScene, as drawing belongs inside a scene.
    if (gLevelGroupBusy) {
      tnlrend_load_identity_transforms();
      xbox_draw_streaming_icon(350.0f, 350.0f);
    }
    if (d3d_check_result(gD3DResult = dev->EndScene())) d3d_log_printf("  EndScene() fails!\r\n");
    if (d3d_check_result(gD3DResult = dev->Present(nullptr, nullptr, nullptr, nullptr)))
      d3d_log_printf("  Present() fails!\r\n");
    gInScene = 0;
  }
  // Counted for every call that passes the first test, even when no scene was open and nothing was
  // presented.
  ++gPresentCount;
}

void rend_set_viewport(const D3DVIEWPORT8* vp) {
  rend_trace("rend_set_viewport(): %u, %u, %u, %u\r\n", vp->X, vp->Y, vp->Width, vp->Height);
  rend_reset_draw_state();
  static D3DVIEWPORT8 kept;
  kept = *vp;
  IDirect3DDevice8* dev = device();
  if (!dev) return;
  // d3d_check_result is true for a failure, so this is the normal way out; the rest only gathers
  // details for the log.
  if (!d3d_check_result(gD3DResult = dev->SetViewport(&kept))) return;
  d3d_log_printf("--- ERROR: SetViewport() failed! ---\r\n");
  d3d_log_printf("VP = { %u, %u, %u, %u, %f, %f }\r\n", kept.X, kept.Y, kept.Width, kept.Height, double(kept.MinZ),
                 double(kept.MaxZ));
  IDirect3DSurface8* target = nullptr;
  if (dev->GetRenderTarget(&target) == 0 && target) {
    D3DSURFACE_DESC d{};
    target->GetDesc(&d);
    d3d_log_printf("Render Surface Dimensions: %u x %u\r\n", d.Width, d.Height);
    // GetRenderTarget adds a reference, which must be given back.
    target->Release();
  } else {
    d3d_log_printf("Unable to get render target!\r\n");
  }
}

void rend_set_viewport(const uint32_t words[6]) {
  D3DVIEWPORT8 vp;
  // Six words of 4 bytes. The last two are copied as float bits, not converted, so 0x3F800000
  // arrives as a depth of 1.0.
  static_assert(sizeof vp == 24);
  std::memcpy(&vp, words, sizeof vp);
  rend_set_viewport(&vp);
}

void rend_clear_viewport(uint32_t flags, uint32_t colour) {
  rend_trace("rend_clear_viewport(): 0x%X, 0x%08X\r\n", flags, colour);
  // With a mask of 3, flags of 4 return here and flags of 7 clear only colour and depth.
  if (!(flags & gClearMask)) return;
  IDirect3DDevice8* dev = device();
  if (!dev) return;
  // No rectangles means the whole viewport; depth is cleared to 1.0, the far end, and stencil to
  // 0.
  if (d3d_check_result(gD3DResult = dev->Clear(0, nullptr, flags & gClearMask, colour, 1.0f, 0)))
    d3d_log_printf("  Clear() call fails!\r\n");
}

void rend_update_gamma_ramp() {
  GammaMemory& g = gGammaMemory;
  // Rebuilds the ramp only when one of its three inputs has changed; a remembered power of -1
  // means it was never built.
  if (g.power != -1.0 && double(gGammaPower) == g.power && double(gGammaScale) == g.scale && gGamma == g.gamma) return;
  g.power = gGammaPower;
  g.scale = gGammaScale;
  // A gGamma of -1 takes back the remembered value; any other value becomes the remembered one.
  if (gGamma == -1.0) gGamma = g.gamma;
  else g.gamma = gGamma;
  // The constant is 1 / 1.35, which cancels the default gGammaPower of 1.35 and leaves gGamma
  // alone as the exponent.
  double exponent = gGamma * 0.7407407407407407 * double(gGammaPower);
  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) {
    // With scale and exponent 1, entry 128 becomes 0.5 * 65536 = 32768. With scale 2 it reaches
    // 65536, one more than a WORD holds, hence the limit below.
    double v = std::pow(double(i) * (1.0 / 256.0) * double(gGammaScale), exponent) * 256.0 * 256.0;
    if (v > 65535.0) v = 65535.0;
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(v);
  }
  if (IDirect3DDevice8* dev = device()) dev->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

void rend_load_system_textures() {
  // A pack whose file is missing is left out with a line in the log, so that a run without the
  // game's data still starts; the textures it would hold are simply absent.
  auto load = [](int i, const char* resource, const char* file) {
    // An empty file counts as missing too.
    if (plat_file_size(file) == 0) {
      d3d_log_printf("  System texture pack \"%s\" not found.\r\n", file);
      return;
    }
    gSystemTextures[i].load_resource(resource, file);
    gSystemTexturesLoaded[i] = 1;
  };
  load(0, "render_system", "data\\rend_system_textures.xpr");
  int32_t language = textGetLanguage();
  if (language == 2 || language == 4) return;
  char name[32];
  // Language 1 gives data\loading_F.xpr, 3 gives the G file and any other value left here the E
  // file; the name takes 19 bytes with its terminator.
  std::snprintf(name, sizeof name, "data\\loading_%s.xpr", language == 1 ? "F" : language == 3 ? "G" : "E");
  load(1, "render_sys2", name);
}

// The renderer's two system texture packs.
Texture_Palette gSystemTextures[2];
uint8_t gSystemTexturesLoaded[2] = {0, 0};

void rend_release_system_textures() {
  // Only what is loaded: after a device loss the packs are already gone when the renderer
  // shuts down, and releasing a pack twice fails the resource manager's check.
  for (int i = 0; i < 2; ++i)
    if (gSystemTexturesLoaded[i]) {
      gSystemTextures[i].release_resource();
      gSystemTexturesLoaded[i] = 0;
    }
}

// The immediate-primitive buffers, one record per frame buffer.
VERTEX_BUFFER gTextVB[2], gPrimQuadVB[2], gLine3DVB[2];

void rend_create_prim_vbs() {
  for (int i = 0; i < 2; ++i) {
    setup_dynamic_VB(&gTextVB[i], 1024, 0x143);
    setup_dynamic_VB(&gPrimQuadVB[i], 3000, 0x143);
    setup_dynamic_VB(&gLine3DVB[i], 800, 0x143);
  }
}

void rend_release_prim_vbs() {
  for (int i = 0; i < 2; ++i) {
    release_VB(&gTextVB[i]);
    release_VB(&gPrimQuadVB[i]);
    release_VB(&gLine3DVB[i]);
    // Not made by rend_create_prim_vbs but by the shadow code, so the two functions do not mirror
    // each other.
    release_VB(&gLShadowVB[i]);
  }
}

int32_t rend_stub_true() { return 1; }
int32_t rend_present_stub() { return 1; }

// Unlike rend_end_scene it neither ends a scene nor raises the present counter.
void rend_present() {
  if (IDirect3DDevice8* dev = device())
    if (d3d_check_result(gD3DResult = dev->Present(nullptr, nullptr, nullptr, nullptr)))
      d3d_log_printf("  Present() fails!\r\n");
}

// rend_end_scene does not clear this flag, so one call also lets later frames through.
void rend_mark_frame_recorded() { gPresentEnable = 1; }

IDirect3DDevice8* rend_get_device() { return device(); }

void rend_save_front_buffer(const char* fileName) {
  IDirect3DDevice8* dev = device();
  if (!dev) return;
  IDirect3DSurface8* image = nullptr;
  // Direct3D 8 delivers the front buffer as A8R8G8B8 whatever the display format, so the surface
  // has to have that format.
  if (dev->CreateImageSurface(gScreenWidthPixels, gScreenHeightPixels, D3DFMT_A8R8G8B8, &image) != 0 || !image) return;
  dev->GetFrontBuffer(image);
  D3DXSaveSurfaceToFile(fileName, D3DXIFF_BMP, image, nullptr, nullptr);
  image->Release();
}

// --- shutdown -------------------------------------------------------------------------------

void rend_shutdown() {
  d3d_log_printf("Shutting down graphics system...\r\n");
  pc_release_cursor_texture();
  if (gLShadowTexture) {
    // Has to come before the release, while the texture pointer is still valid.
    rend_invalidate_texture_surface(gLShadowTexture);
    gLShadowTexture->Release();
    gLShadowTexture = nullptr;
  }
  // Runs before the unbinding below, because the pipeline's device calls go through the bound
  // adapters.
  rend_pipeline_call(PIPE_RELEASE);
  pcpipes_bind_device(nullptr);
  rend_release_system_textures();
  rend_release_prim_vbs();
  xbprim_release_dynamic_VBs();
  xbox_shadow_release_resources();
  rend_release_render_target(&gMainTarget);
  gCurrentColourSurface = gCurrentDepthSurface = nullptr;
  pcscreenfx_release_buffers();
  rend_release_movie_surface();
  if (gPlotTriVB) {
    gPlotTriVB->Release();
    gPlotTriVB = nullptr;
  }
  while (gAdapterList) delete gAdapterList;  // each unlinks itself and releases its device
  gAdapterCount = 0;
  // It pointed into the list just deleted; clearing it makes device() return null from here on.
  gCurrentAdapter = nullptr;
  // Released last, after the adapters have let go of the devices created from it.
  if (gD3D) {
    gD3D->Release();
    gD3D = nullptr;
  }
  gDeviceReady = 0;
  gInScene = 0;
  d3d_log_printf("Graphic System Shutdown Complete.\r\n");
}

// A scale value of the renderer that the game-state reset sets back to 1.0; no draw reads it.
float gRendObjectScale = 1.0f;
