/*
 * Declares linked records that describe the display hardware, and the calls that act on them.
 * EnumerateAdapters takes the head of a list of AdapterInfo; an adapter heads a list of
 * DisplayModeInfo, and a mode heads its own lists of depth formats, texture formats and
 * multisample types. The stepping methods of a mode take the current node and a wrap flag, so the
 * position in a list lives with the caller and not in the mode. An adapter also holds the present
 * parameters, current mode and device together, as state shared by its mode, device and reset
 * methods.
 */
#pragma once
// Adapters, their display modes with the formats each accepts, the present parameters and the
// device: built once at start-up from what Direct3D reports, written to the render log.
#include <cstdint>

#include "host/d3d8.h"

// One node type serves both the texture and the depth lists; the pair of bit counts that does not
// apply starts at zero.
struct FormatInfo {
  FormatInfo* prev = nullptr;
  FormatInfo* next = nullptr;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  uint8_t colourBits = 0, alphaBits = 0;   // texture nodes
  uint8_t depthBits = 0, stencilBits = 0;  // depth nodes
  uint32_t flags = 0;  // 0x800 renderable, 0x400 usable as depth texture, 0x8 has stencil
};
constexpr uint32_t FORMAT_HAS_STENCIL = 0x8, FORMAT_DEPTH_TEXTURE = 0x400, FORMAT_RENDERABLE = 0x800;

struct MultiSampleInfo {
  // There is no back link, so finding the previous type means walking from the head of the list to
  // the node before the current one.
  MultiSampleInfo* next = nullptr;
  D3DMULTISAMPLE_TYPE type = D3DMULTISAMPLE_NONE;
};

struct AdapterInfo;

struct DisplayModeInfo {
  DisplayModeInfo(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t tableIndex);
  ~DisplayModeInfo();
  // A copy would hold the same raw list pointers and claim a place between neighbours that do not
  // point to it, so copying is deleted.
  DisplayModeInfo(const DisplayModeInfo&) = delete;
  DisplayModeInfo& operator=(const DisplayModeInfo&) = delete;

  // The fields from here to tableIndex have no default, so the constructor must set them all;
  // bitsPerPixel is not among its arguments.
  uint32_t width, height;
  D3DFORMAT format;
  uint32_t bitsPerPixel;
  uint32_t tableIndex;
  FormatInfo* depthFormats = nullptr;
  uint32_t depthCount = 0;
  FormatInfo* texFormats = nullptr;
  uint32_t texCount = 0;
  MultiSampleInfo* multiSamples = nullptr;
  uint32_t multiSampleCount = 0;
  FormatInfo* effectsFormat = nullptr;
  // Taking out the first node means changing the list head itself, and this double pointer makes
  // the head reachable from the node.
  DisplayModeInfo** owner = nullptr;  // the list head of the adapter holding the mode
  DisplayModeInfo* next = nullptr;
  DisplayModeInfo* prev = nullptr;

  DisplayModeInfo* GetNextMode(bool wrap);
  DisplayModeInfo* GetPrevMode(bool wrap);
  bool SupportsEffects() const;
  bool SupportsDepthTextures() const;

  MultiSampleInfo* GetNextMultiSampleType(MultiSampleInfo* cur, bool wrap);
  MultiSampleInfo* GetPrevMultiSampleType(MultiSampleInfo* cur, bool wrap);
  FormatInfo* GetNextTexFormat(FormatInfo* cur, bool wrap);
  FormatInfo* GetPrevTexFormat(FormatInfo* cur, bool wrap);
  FormatInfo* GetNextDepthTexture(FormatInfo* cur, bool wrap);
  FormatInfo* GetPrevDepthTexture(FormatInfo* cur, bool wrap);
  FormatInfo* GetNextTexRender(FormatInfo* cur, bool wrap);
  FormatInfo* GetPrevTexRender(FormatInfo* cur, bool wrap);
  FormatInfo* GetNextDepthFormat(FormatInfo* cur, bool wrap);
  FormatInfo* GetPrevDepthFormat(FormatInfo* cur, bool wrap);
  FormatInfo* GetNextStencilFormat(FormatInfo* cur, bool wrap);
  FormatInfo* GetPrevStencilFormat(FormatInfo* cur, bool wrap);

  FormatInfo* GetFirstTexFormat();
  FormatInfo* GetLastTexFormat();
  FormatInfo* GetFirstDepthFormat();
  FormatInfo* GetLastDepthFormat();
  FormatInfo* GetFirstDepthTexture();
  FormatInfo* GetLastDepthTexture();
  uint32_t GetDepthTextureCount();
  FormatInfo* GetFirstTexRender();
  FormatInfo* GetLastTexRender();
  uint32_t GetTexRenderCount();
  FormatInfo* GetLastStencilFormat();
  FormatInfo* GetBestDepthFormat();

  void unlink();
};

struct AdapterInfo {
  explicit AdapterInfo(uint32_t ordinal);  // InitAdapterInfo
  ~AdapterInfo();
  AdapterInfo(const AdapterInfo&) = delete;
  AdapterInfo& operator=(const AdapterInfo&) = delete;

  AdapterInfo** owner = nullptr;
  AdapterInfo* next = nullptr;
  D3DDISPLAYMODE desktopMode{};
  DisplayModeInfo* desktopModeInfo = nullptr;
  DisplayModeInfo* modes = nullptr;
  uint32_t modeCount = 0;
  // The only field here without a default value; the constructor has to fill it.
  uint32_t ordinal;
  D3DADAPTER_IDENTIFIER8 identifier{};
  D3DCAPS8 caps{};
  D3DPRESENT_PARAMETERS presentParams{};
  uint32_t pipelineKind = 0;
  uint8_t effectsSupported = 0;
  DisplayModeInfo* currentMode = nullptr;
  IDirect3DDevice8* device = nullptr;
  uint32_t flags = 0;  // 0x10 asks for software vertex processing

  void AppendAdapterInfo(AdapterInfo** listHead);
  DisplayModeInfo* FindDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
  void SetFullScreenMode(DisplayModeInfo* mode);
  void SetWindowedMode(uint32_t width, uint32_t height);
  IDirect3DDevice8* CreateD3DDevice();
  bool ResetD3DDevice();
  void ReleaseD3DDevice(bool release);
  void LogAdapterInfo();
};

extern IDirect3D8* gD3D;
extern AdapterInfo* gAdapterList;
extern uint32_t gAdapterCount;
extern AdapterInfo* gCurrentAdapter;
extern HRESULT gD3DResult;
extern uint32_t gBuildAdapterOrdinal;
extern AdapterInfo* gBuildAdapter;

uint32_t EnumerateAdapters(AdapterInfo** listHead);

// The settings code's view of an adapter's capabilities (texture filters, LOD bias, shaders).
struct RendAdapterCaps;
// The return type is only declared here, which is enough for a prototype; a caller needs its full
// definition.
RendAdapterCaps rend_caps_of(const D3DCAPS8& caps);
