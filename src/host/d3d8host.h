#pragma once
// Controls of the Direct3D 8 stand-in that the real platform does not have: which device sits
// behind CreateDevice, the adapters it reports, scripted failures and device loss, the trace of
// calls, and the window the GL device draws into. Tests and tools use these; the game sets only
// the device kind and the window lookup.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/d3d8.h"

struct SDL_Window;

namespace d3d8host {

enum class DeviceKind { Gl, Trace };

// One adapter as the stand-in reports it.
struct AdapterSpec {
  std::string description = "GL 3.3 device";
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;        // in the order EnumAdapterModes reports them
  D3DCAPS8 caps{};
  std::set<uint32_t> textureFormats;       // CheckDeviceFormat(usage 0, texture)
  std::set<uint32_t> renderTargetFormats;  // ... with D3DUSAGE_RENDERTARGET
  std::set<uint32_t> depthFormats;         // ... with D3DUSAGE_DEPTHSTENCIL, surface
  std::set<uint32_t> depthTextureFormats;  // ... with D3DUSAGE_DEPTHSTENCIL, texture
  std::set<uint32_t> noDepthTextureModes;  // display formats in whose modes no depth texture is offered
  std::set<uint32_t> multiSampleTypes;     // CheckDeviceMultiSampleType
  uint32_t textureMemoryBytes = 256u << 20;
};

// What the GL device can do: 640x480, 800x600, 1024x768 and 1280x1024 in 16 and 32 bits, vertex
// shaders 1.1 and pixel shaders 1.1, depth textures, no multisampling.
AdapterSpec gl_adapter();

// Replaces the adapters every later Direct3DCreate8 reports (default: one gl_adapter()).
void set_adapters(const std::vector<AdapterSpec>& adapters);
const std::vector<AdapterSpec>& adapters();

void set_device_kind(DeviceKind kind);
DeviceKind device_kind();

// Scripted failures. Each call named here fails with the result given, after `skip` successful
// calls, `count` times (count < 0: for ever). Names are the method names ("CreateTexture").
void fail_call(const std::string& method, HRESULT result, int count = 1, int skip = 0);
// Direct3DCreate8 returns null while set.
void fail_create(bool on);
// Device loss: TestCooperativeLevel answers DEVICELOST for `lostChecks` calls, then NOTRESET
// until a Reset works; the next `failedResets` Reset calls fail with DEVICELOST.
void script_device_loss(int lostChecks, int failedResets);
// Clears every scripted failure and loss.
void clear_faults();

// One recorded call: the method name and its arguments as numbers (floats as their bits,
// pointers as addresses).
struct Call {
  std::string method;
  std::vector<uint64_t> args;
  std::string text() const;  // "SetRenderState(22, 2)"
};
// Calls recorded by the trace device, and by the GL device while recording is switched on.
const std::vector<Call>& trace();
void clear_trace();
void set_recording(bool on);  // the trace device always records
// The recorded calls of one method, in order.
std::vector<Call> calls_of(const std::string& method);

// GL calls issued by the GL device since the last reset_gl_calls().
uint64_t gl_calls();
void reset_gl_calls();
// Calls of the device's methods (either device) since the last reset_device_calls().
uint64_t device_calls();
void reset_device_calls();

// The window lookup: turns the presented window handle into an SDL window. Without one (or when
// it answers null) the GL device makes its own hidden window.
using WindowLookup = SDL_Window* (*)(void* hwnd);
void set_window_lookup(WindowLookup lookup);
// The window the newest GL device draws into (null when none exists).
SDL_Window* gl_device_window();

// Code drawing on the GL device's context behind its back (a benchmark's hand-written frame)
// calls this afterwards: the newest GL device forgets the GL state it keeps track of and sets
// again whatever its next calls need.
void forget_gl_state();

// Presents are paced to 60 per second when the display gives no vsync; tests switch it off.
void set_present_pacing(bool on);

// GL devices made after this stream the vertices and indices of user-pointer draws through one
// persistently mapped buffer when the driver offers it (on, the default), or through a mapping
// for each draw of a buffer orphaned when full (off, as on drivers without it).
void set_persistent_streaming(bool on);

// Gamma lookup applied to the window at present (the ramp last set on the device).
bool gamma_applied_at_present();

}  // namespace d3d8host
