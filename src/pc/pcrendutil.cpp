// Adapters and display modes as Direct3D reports them, filtered to the modes the game offers,
// with the formats each mode accepts; the present parameters and the device itself.
#include "pc/pcrendutil.h"

#include "core/platform/vyx/plat.h"
#include "host/d3d8host.h"
#include "core/platform/vyx/pcwin.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"

// Asks Direct3D what every adapter can do and turns the answer into linked lists that the rest of
// the renderer picks from. EnumerateAdapters() builds one AdapterInfo per adapter, whose
// constructor builds a DisplayModeInfo for the modes it keeps, and that in turn probes the
// formats. gBuildAdapterOrdinal and gBuildAdapter carry the adapter under construction down to the
// mode constructor. Later a full-screen or windowed mode is written into presentParams, and
// creating or resetting the device puts it into effect. gD3D must be set before an AdapterInfo is
// built.
IDirect3D8* gD3D = nullptr;
AdapterInfo* gAdapterList = nullptr;
uint32_t gAdapterCount = 0;
AdapterInfo* gCurrentAdapter = nullptr;
// Result of the latest checked device or enumeration call. CreateD3DDevice() returns the device
// even after a failed reset, so this is where such a failure shows.
HRESULT gD3DResult = 0;
// Must name the adapter before a DisplayModeInfo is built, since the format checks in its
// constructor use it.
uint32_t gBuildAdapterOrdinal = 0;
// Set while an AdapterInfo constructor runs and null afterwards. A mode built with it null skips
// the pipeline and texture-size checks.
AdapterInfo* gBuildAdapter = nullptr;

namespace {

struct SupportedMode {
  uint32_t width, height, bpp;
};
// A row's position becomes the mode's tableIndex, and the mode list is sorted by it; reordering
// the rows reorders the modes.
const SupportedMode kSupportedModes[9] = {{640, 480, 16},  {640, 480, 24},  {640, 480, 32},
                                          {800, 600, 16},  {800, 600, 24},  {800, 600, 32},
                                          {1024, 768, 16}, {1024, 768, 24}, {1024, 768, 32}};
// Order is preference: the "last" queries take the latest accepted entry. D24S8 therefore wins
// among the stencil formats, and D32 is reached when no stencil format is accepted.
const D3DFORMAT kDepthFormats[7] = {D3DFMT_D15S1, D3DFMT_D16_LOCKABLE, D3DFMT_D16,   D3DFMT_D24X8,
                                    D3DFMT_D24X4S4, D3DFMT_D24S8,      D3DFMT_D32};
// The list built from this table is reversed, so the "last" queries return the earliest accepted
// entry here. The order also settles ties for the effects format.
const D3DFORMAT kTextureFormats[18] = {D3DFMT_A2B10G10R10, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,
                                       D3DFMT_R5G6B5,      D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4,
                                       D3DFMT_X4R4G4B4,    D3DFMT_A8R3G3B2, D3DFMT_R3G3B2,   D3DFMT_P8,
                                       D3DFMT_YUY2,        D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,
                                       D3DFMT_DXT4,        D3DFMT_DXT5};

// Counts colour and alpha bits together; the bpp column of kSupportedModes is compared with this
// sum.
uint32_t bits_per_pixel(D3DFORMAT f) { return uint32_t(GetColorBits(f)) + GetAlphaBits(f); }

// Rounds up to a power of two: 800 gives 1024 and 1024 stays as it is.
uint32_t next_pow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Walks a doubly linked list from cur for the next (or previous) node with all of `flag`.
FormatInfo* walk(FormatInfo* head, FormatInfo* cur, bool wrap, bool forward, uint32_t flag, const char* name) {
  // A name turns a null cur into an assertion failure; without one, null quietly gives null.
  if (name && !ASSERT(cur != nullptr, "%s(): cur must not be NULL!", name)) return nullptr;
  if (!cur) return nullptr;
  FormatInfo* last = head;
  while (last && last->next) last = last->next;
  FormatInfo* n = forward ? cur->next : cur->prev;
  // With wrap the search may run full circle and hand back cur itself, even if cur lacks the flag.
  // Without wrap it ends in null at the end of the list. cur must belong to head's list, or the
  // circle has no end.
  for (;;) {
    if (!n) {
      if (!wrap) return nullptr;
      n = forward ? head : last;
    }
    if (n == cur) return cur;
    // All bits of flag must be set, so a flag of 0 accepts any node.
    if ((n->flags & flag) == flag) return n;
    n = forward ? n->next : n->prev;
  }
}

FormatInfo* first_with(FormatInfo* head, uint32_t flag) {
  for (FormatInfo* n = head; n; n = n->next)
    if ((n->flags & flag) == flag) return n;
  return nullptr;
}
// Runs through to the end and keeps the latest match; a flag of 0 gives the tail, and an empty
// list gives null.
FormatInfo* last_with(FormatInfo* head, uint32_t flag) {
  FormatInfo* found = nullptr;
  for (FormatInfo* n = head; n; n = n->next)
    if ((n->flags & flag) == flag) found = n;
  return found;
}
uint32_t count_with(FormatInfo* head, uint32_t flag) {
  uint32_t c = 0;
  for (FormatInfo* n = head; n; n = n->next)
    if ((n->flags & flag) == flag) ++c;
  return c;
}
// Takes the head by reference, so the owner's pointer is null afterwards.
void free_list(FormatInfo*& head) {
  while (head) {
    FormatInfo* n = head->next;
    delete head;
    head = n;
  }
}

}  // namespace

// --- display modes ------------------------------------------------------------------------------

DisplayModeInfo::DisplayModeInfo(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t index)
    : width(w), height(h), format(f), bitsPerPixel(bits_per_pixel(f)), tableIndex(index) {
  // Depth formats, appended so the list keeps the table's order.
  FormatInfo* tail = nullptr;
  for (D3DFORMAT d : kDepthFormats) {
    if (!gD3D) break;
    // A format must be usable as a depth surface in this mode and also pair with a colour target
    // of format f. Both calls return 0 for success.
    if (gD3D->CheckDeviceFormat(gBuildAdapterOrdinal, D3DDEVTYPE_HAL, f, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, d) != 0 ||
        gD3D->CheckDepthStencilMatch(gBuildAdapterOrdinal, D3DDEVTYPE_HAL, f, f, d) != 0)
      continue;
    auto* n = new FormatInfo;
    n->format = d;
    n->depthBits = GetDepthBits(d);
    n->stencilBits = GetStencilBits(d);
    n->flags = 0x204;
    if (n->stencilBits) n->flags |= FORMAT_HAS_STENCIL;
    // Asked separately because a format accepted as a depth surface need not be accepted as a
    // texture. Shadow buffers depend on this flag.
    if (gD3D->CheckDeviceFormat(gBuildAdapterOrdinal, D3DDEVTYPE_HAL, f, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, d) == 0)
      n->flags |= FORMAT_DEPTH_TEXTURE;
    n->prev = tail;
    if (tail) tail->next = n;
    else depthFormats = n;
    tail = n;
    ++depthCount;
  }
  // Texture formats, pushed at the front: the list runs in reverse table order.
  for (D3DFORMAT t : kTextureFormats) {
    if (!gD3D) break;
    if (gD3D->CheckDeviceFormat(gBuildAdapterOrdinal, D3DDEVTYPE_HAL, f, 0, D3DRTYPE_TEXTURE, t) != 0) continue;
    auto* n = new FormatInfo;
    n->format = t;
    n->colourBits = GetColorBits(t);
    n->alphaBits = GetAlphaBits(t);
    n->flags = 0x403;
    // Being usable as a texture does not imply being usable as a render target, so that is a
    // second question.
    if (gD3D->CheckDeviceFormat(gBuildAdapterOrdinal, D3DDEVTYPE_HAL, f, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, t) == 0) {
      n->flags |= FORMAT_RENDERABLE;
      // Picks the renderable format with the most alpha bits, needing at least two. The comparison
      // is strict, so the earlier table entry wins a tie: A8R8G8B8 replaces A2B10G10R10 (8 against
      // 2), and A8R3G3B2 does not replace it. The pointer refers to a node of texFormats and is
      // not owned separately.
      if (n->alphaBits > 1 && (!effectsFormat || n->alphaBits > effectsFormat->alphaBits)) effectsFormat = n;
    }
    n->next = texFormats;
    if (texFormats) texFormats->prev = n;
    texFormats = n;
    ++texCount;
  }
  if (gBuildAdapter && gBuildAdapter->pipelineKind == 1) {
    d3d_log_printf("  Mode %ux%ux%u: Effects Disabled (shaders not supported)\r\n", width, height, bitsPerPixel);
    effectsFormat = nullptr;
  }
  // An effects target is a power-of-two texture as large as the screen, so the rounded size is
  // what must fit the adapter's limits. A mode of 800x600 needs 1024x1024.
  uint32_t rw = next_pow2(width), rh = next_pow2(height);
  if (effectsFormat && gBuildAdapter &&
      (rw > gBuildAdapter->caps.MaxTextureWidth || rh > gBuildAdapter->caps.MaxTextureHeight)) {
    d3d_log_printf("  Mode %ux%ux%u: Effects Disabled (%ux%u > %ux%u)\r\n", width, height, bitsPerPixel, rw, rh,
                   gBuildAdapter->caps.MaxTextureWidth, gBuildAdapter->caps.MaxTextureHeight);
    effectsFormat = nullptr;
  }
  // Tells the AdapterInfo constructor that effects are possible; from then on it skips modes
  // without them.
  if (effectsFormat && gBuildAdapter) gBuildAdapter->effectsSupported = 1;
  // Multisample types from 16 down to 2, each pushed at the front, then NONE at the front.
  for (uint32_t t = 16; t >= 2 && gD3D; --t) {
    if (gD3D->CheckDeviceMultiSampleType(gBuildAdapterOrdinal, D3DDEVTYPE_HAL, f, 0, D3DMULTISAMPLE_TYPE(t)) != 0) continue;
    // Pushing from 16 downwards leaves the list in rising order, and the NONE entry added last
    // comes first.
    multiSamples = new MultiSampleInfo{multiSamples, D3DMULTISAMPLE_TYPE(t)};
    ++multiSampleCount;
  }
  // Added without asking the device, so the list has an entry even when gD3D is null.
  multiSamples = new MultiSampleInfo{multiSamples, D3DMULTISAMPLE_NONE};
  ++multiSampleCount;
}

// Unlinking comes first, so the owner's list is whole again before the memory goes. effectsFormat
// is just cleared because its node was freed with texFormats.
DisplayModeInfo::~DisplayModeInfo() {
  unlink();
  free_list(depthFormats);
  free_list(texFormats);
  while (multiSamples) {
    MultiSampleInfo* n = multiSamples->next;
    delete multiSamples;
    multiSamples = n;
  }
  effectsFormat = nullptr;
}

// A null owner means the mode is in no list, as with the desktop mode or a mode that was skipped
// or replaced. Without a prev the mode is the head, so the owner's head pointer moves on.
void DisplayModeInfo::unlink() {
  if (!owner) return;
  if (prev) prev->next = next;
  else *owner = next;
  if (next) next->prev = prev;
  owner = nullptr;
  next = prev = nullptr;
}

// Wrapping needs owner to find the head, so a mode outside any list gives null. A lone listed mode
// wraps to itself.
DisplayModeInfo* DisplayModeInfo::GetNextMode(bool wrap) {
  if (next) return next;
  return wrap && owner ? *owner : nullptr;
}
// Wrapping walks forward to the tail and needs no owner; a lone mode gives itself.
DisplayModeInfo* DisplayModeInfo::GetPrevMode(bool wrap) {
  if (prev) return prev;
  if (!wrap) return nullptr;
  DisplayModeInfo* last = this;
  while (last->next) last = last->next;
  return last;
}

// The format was settled when the mode was built, but gPipelineKind is read now, so the answer can
// change with the pipeline in use.
bool DisplayModeInfo::SupportsEffects() const { return effectsFormat != nullptr && gPipelineKind > 1; }
bool DisplayModeInfo::SupportsDepthTextures() const {
  for (FormatInfo* n = depthFormats; n; n = n->next)
    if (n->flags & FORMAT_DEPTH_TEXTURE) return true;
  return false;
}

MultiSampleInfo* DisplayModeInfo::GetNextMultiSampleType(MultiSampleInfo* cur, bool wrap) {
  if (!cur) return nullptr;
  if (cur->next) return cur->next;
  return wrap ? multiSamples : nullptr;
}
// These nodes have no back pointer, so the predecessor is found by scanning from the head. A null
// cur matches the tail's next and so gives the last entry.
MultiSampleInfo* DisplayModeInfo::GetPrevMultiSampleType(MultiSampleInfo* cur, bool wrap) {
  if (cur == multiSamples) {
    if (!wrap) return nullptr;
    MultiSampleInfo* last = multiSamples;
    while (last && last->next) last = last->next;
    return last;
  }
  for (MultiSampleInfo* n = multiSamples; n; n = n->next)
    if (n->next == cur) return n;
  ASSERT(false, "GetPrevMultiSampleType(): cur is not in the list!");
  return nullptr;
}

// Wrapping goes through GetFirstTexFormat(), so it obeys the same format test as a fresh walk. A
// null cur gives null.
FormatInfo* DisplayModeInfo::GetNextTexFormat(FormatInfo* cur, bool wrap) {
  if (!cur) return nullptr;
  if (cur->next) return cur->next;
  return wrap ? GetFirstTexFormat() : nullptr;
}
// Scans for the predecessor; the head wraps to the tail. On a non-empty list a null cur gives the
// tail.
FormatInfo* DisplayModeInfo::GetPrevTexFormat(FormatInfo* cur, bool wrap) {
  if (cur == texFormats) {
    if (!wrap) return nullptr;
    return GetLastTexFormat();
  }
  for (FormatInfo* n = texFormats; n; n = n->next)
    if (n->next == cur) return n;
  ASSERT(false, "GetPrevTexFormat(): cur is not in the list!");
  return nullptr;
}
// The flagged walkers from here on share walk(). They pass their own name, so a null cur raises an
// assertion and then gives null.
FormatInfo* DisplayModeInfo::GetNextDepthTexture(FormatInfo* cur, bool wrap) {
  return walk(depthFormats, cur, wrap, true, FORMAT_DEPTH_TEXTURE, "GetNextDepthTexture");
}
FormatInfo* DisplayModeInfo::GetPrevDepthTexture(FormatInfo* cur, bool wrap) {
  return walk(depthFormats, cur, wrap, false, FORMAT_DEPTH_TEXTURE, "GetPrevDepthTexture");
}
FormatInfo* DisplayModeInfo::GetNextTexRender(FormatInfo* cur, bool wrap) {
  return walk(texFormats, cur, wrap, true, FORMAT_RENDERABLE, "GetNextTexRender");
}
FormatInfo* DisplayModeInfo::GetPrevTexRender(FormatInfo* cur, bool wrap) {
  return walk(texFormats, cur, wrap, false, FORMAT_RENDERABLE, "GetPrevTexRender");
}
// A flag of 0 lets every node pass, so this steps through all depth formats.
FormatInfo* DisplayModeInfo::GetNextDepthFormat(FormatInfo* cur, bool wrap) {
  return walk(depthFormats, cur, wrap, true, 0, "GetNextDepthFormat");
}
FormatInfo* DisplayModeInfo::GetPrevDepthFormat(FormatInfo* cur, bool wrap) {
  return walk(depthFormats, cur, wrap, false, 0, "GetPrevDepthFormat");
}
FormatInfo* DisplayModeInfo::GetNextStencilFormat(FormatInfo* cur, bool wrap) {
  return walk(depthFormats, cur, wrap, true, FORMAT_HAS_STENCIL, "GetNextStencilFormat");
}
FormatInfo* DisplayModeInfo::GetPrevStencilFormat(FormatInfo* cur, bool wrap) {
  return walk(depthFormats, cur, wrap, false, FORMAT_HAS_STENCIL, "GetPrevStencilFormat");
}

FormatInfo* DisplayModeInfo::GetFirstTexFormat() {
  for (FormatInfo* n = texFormats; n; n = n->next)
    if (int32_t(n->format) < int32_t(D3DFMT_UYVY)) return n;
  return nullptr;
}
// A flag of 0 matches any node, so this is the tail, the first accepted entry of kTextureFormats.
FormatInfo* DisplayModeInfo::GetLastTexFormat() { return last_with(texFormats, 0); }
FormatInfo* DisplayModeInfo::GetFirstDepthFormat() { return depthFormats; }
FormatInfo* DisplayModeInfo::GetLastDepthFormat() { return last_with(depthFormats, 0); }
FormatInfo* DisplayModeInfo::GetFirstDepthTexture() { return first_with(depthFormats, FORMAT_DEPTH_TEXTURE); }
FormatInfo* DisplayModeInfo::GetLastDepthTexture() { return last_with(depthFormats, FORMAT_DEPTH_TEXTURE); }
uint32_t DisplayModeInfo::GetDepthTextureCount() { return count_with(depthFormats, FORMAT_DEPTH_TEXTURE); }
FormatInfo* DisplayModeInfo::GetFirstTexRender() { return first_with(texFormats, FORMAT_RENDERABLE); }
// Gives the renderable format that stands earliest in kTextureFormats, because the list is
// reversed. Shadow buffers take their colour format from here.
FormatInfo* DisplayModeInfo::GetLastTexRender() { return last_with(texFormats, FORMAT_RENDERABLE); }
uint32_t DisplayModeInfo::GetTexRenderCount() { return count_with(texFormats, FORMAT_RENDERABLE); }
FormatInfo* DisplayModeInfo::GetLastStencilFormat() { return last_with(depthFormats, FORMAT_HAS_STENCIL); }
// Stencil outranks depth precision: with D16, D24S8 and D32 accepted the answer is D24S8. Without
// a stencil format the last depth format is taken, and null comes back if there is none.
FormatInfo* DisplayModeInfo::GetBestDepthFormat() {
  FormatInfo* s = GetLastStencilFormat();
  return s ? s : GetLastDepthFormat();
}

// --- adapters -----------------------------------------------------------------------------------

RendAdapterCaps rend_caps_of(const D3DCAPS8& c) {
  // The filter and bias fields are masked capability bits, so a supported feature is nonzero but
  // not necessarily 1.
  RendAdapterCaps r;
  r.mipLodBias = c.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS;
  r.mipPoint = c.TextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT;
  r.mipLinear = c.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR;
  r.magPoint = c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFPOINT;
  r.magLinear = c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR;
  r.magAnisotropic = c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC;
  r.magFlatCubic = c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFAFLATCUBIC;
  r.magGaussianCubic = c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFGAUSSIANCUBIC;
  r.minPoint = c.TextureFilterCaps & D3DPTFILTERCAPS_MINFPOINT;
  r.minLinear = c.TextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR;
  r.minAnisotropic = c.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC;
  // The low word holds the version as major and minor bytes, so pixel shader 1.4 (0xFFFF0104)
  // becomes 0x0104.
  r.vertexShaderVersion = c.VertexShaderVersion & 0xFFFF;
  r.pixelShaderVersion = c.PixelShaderVersion & 0xFFFF;
  return r;
}

AdapterInfo::AdapterInfo(uint32_t ord) : ordinal(ord) {
  gBuildAdapter = this;
  if (d3d_check_result(gD3DResult = gD3D->GetAdapterIdentifier(ordinal, D3DENUM_NO_WHQL_LEVEL, &identifier)))
    d3d_log_printf("  GetAdapaterIdentifier() fails!\r\n");
  if (d3d_check_result(gD3DResult = gD3D->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &caps)))
    d3d_log_printf("  GetDeviceCaps() fails!\r\n");
  // Must be settled before the first mode is built, because the mode constructor turns effects off
  // for pipeline kind 1.
  pipelineKind = uint32_t(rend_choose_pipeline(rend_caps_of(caps)));
  effectsSupported = 0;
  if (d3d_check_result(gD3DResult = gD3D->GetAdapterDisplayMode(ordinal, &desktopMode)))
    d3d_log_printf("  GetAdapterDisplayMode() fails!\r\n");
  // The window's frame would be taken off the desktop size here; the stand-in window has none.
  desktopModeInfo = new DisplayModeInfo(desktopMode.Width, desktopMode.Height, desktopMode.Format, 0);
  // Building the desktop mode may have set this. It is cleared again so that just the enumerated
  // modes decide whether modes without effects are skipped.
  effectsSupported = 0;

  uint32_t count = gD3D->GetAdapterModeCount(ordinal);
  for (uint32_t i = 0; i < count; ++i) {
    // Zeroed for each pass; after a failed call a zero width and height match no table row, and
    // the entry is dropped.
    D3DDISPLAYMODE m{};
    if (d3d_check_result(gD3DResult = gD3D->EnumAdapterModes(ordinal, i, &m)))
      d3d_log_printf("  EnumAdapterModes() fails!  mode [%u]\r\n", i);
    uint32_t bpp = bits_per_pixel(m.Format);
    int row = -1;
    for (int r = 0; r < 9; ++r)
      if (kSupportedModes[r].width == m.Width && kSupportedModes[r].height == m.Height && kSupportedModes[r].bpp == bpp)
        row = r;
    if (row < 0) continue;
    DisplayModeInfo* replaced = nullptr;
    bool drop = false;
    // The list holds at most one mode per size and depth, so the first match settles it. At equal
    // depth more colour bits win: A2B10G10R10 (30+2) replaces A8R8G8B8 (24+8). A repeat of the
    // same format, such as another refresh rate, is dropped.
    for (DisplayModeInfo* d = modes; d; d = d->next) {
      if (d->width != m.Width || d->height != m.Height || d->bitsPerPixel != bpp) continue;
      uint8_t nc = GetColorBits(m.Format), oc = GetColorBits(d->format);
      if (nc > oc || (nc == oc && GetAlphaBits(m.Format) < GetAlphaBits(d->format))) replaced = d;
      else drop = true;
      break;
    }
    if (drop) continue;
    auto* mode = new DisplayModeInfo(m.Width, m.Height, m.Format, uint32_t(row));
    // Once any mode built so far has effects, a new one must have them too. The rejected mode was
    // not linked yet, so deleting it leaves the list alone, and a mode it would have replaced
    // stays.
    if (effectsSupported && !mode->effectsFormat) {
      d3d_log_printf("  --- Skipping This Mode ---\r\n");
      delete mode;
      continue;
    }
    if (replaced) {
      // The new mode takes over the old one's place; size and depth are equal, so the table index
      // and modeCount stay right.
      mode->owner = replaced->owner;
      mode->prev = replaced->prev;
      mode->next = replaced->next;
      if (mode->prev) mode->prev->next = mode;
      else *mode->owner = mode;
      if (mode->next) mode->next->prev = mode;
      // Cleared before the delete, or the destructor's unlink() would splice the neighbours past
      // the new mode.
      replaced->owner = nullptr;
      replaced->next = replaced->prev = nullptr;
      delete replaced;
    } else {
      // After every mode with the same or a lower table index.
      DisplayModeInfo* after = nullptr;
      // Keeps the list in rising table order: between indices 0 and 5, a new mode with index 2
      // goes after the 0.
      for (DisplayModeInfo* d = modes; d && d->tableIndex <= mode->tableIndex; d = d->next) after = d;
      mode->owner = &modes;
      mode->prev = after;
      mode->next = after ? after->next : modes;
      if (mode->next) mode->next->prev = mode;
      if (after) after->next = mode;
      else modes = mode;
      ++modeCount;
    }
  }

  // Size, formats and depth are left at zero here. SetFullScreenMode() or SetWindowedMode() must
  // fill them before the device is created.
  presentParams = {};
  presentParams.BackBufferCount = 1;
  presentParams.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
  presentParams.hDeviceWindow = gMainWindow;
  presentParams.EnableAutoDepthStencil = 1;
  presentParams.Windowed = 0;
  presentParams.Flags = 0;
  presentParams.FullScreen_RefreshRateInHz = 0;
  presentParams.FullScreen_PresentationInterval = 0;
  currentMode = nullptr;
  device = nullptr;
  flags = 0;
  owner = nullptr;
  next = nullptr;
  // Modes built after this point must not read or mark this adapter.
  gBuildAdapter = nullptr;
}

AdapterInfo::~AdapterInfo() {
  // The device reference is dropped before the mode records it was created from.
  ReleaseD3DDevice(true);
  while (modes) delete modes;  // each unlinks itself from the head
  delete desktopModeInfo;
  desktopModeInfo = nullptr;
  if (owner) {
    // Walks the link pointers themselves, so removing the head needs no special case.
    for (AdapterInfo** p = owner; *p; p = &(*p)->next)
      if (*p == this) {
        *p = next;
        break;
      }
  }
  owner = nullptr;
}

void AdapterInfo::AppendAdapterInfo(AdapterInfo** listHead) {
  // Appending at the tail keeps enumeration order, which rend_get_adapter_caps() relies on when it
  // counts nodes to reach an adapter number.
  owner = listHead;
  next = nullptr;
  AdapterInfo** p = listHead;
  while (*p) p = &(*p)->next;
  *p = this;
}

// All three values must match exactly; null means the adapter does not offer the mode.
DisplayModeInfo* AdapterInfo::FindDisplayMode(uint32_t width, uint32_t height, uint32_t bpp) {
  for (DisplayModeInfo* m = modes; m; m = m->next)
    if (m->width == width && m->height == height && m->bitsPerPixel == bpp) return m;
  return nullptr;
}

// Fills in currentMode and presentParams without touching the device; the change takes effect at
// the next create or reset. A null mode changes nothing.
void AdapterInfo::SetFullScreenMode(DisplayModeInfo* mode) {
  if (!mode) return;
  currentMode = mode;
  presentParams.BackBufferWidth = mode->width;
  presentParams.BackBufferHeight = mode->height;
  presentParams.BackBufferFormat = mode->format;
  // A mode that accepted no depth format leaves D3DFMT_UNKNOWN here.
  FormatInfo* depth = mode->GetBestDepthFormat();
  presentParams.AutoDepthStencilFormat = depth ? depth->format : D3DFMT_UNKNOWN;
  presentParams.FullScreen_PresentationInterval = 0;
  d3d_log_printf("  Setting FullScreen Mode: %ux%ux%sx%s\r\n", mode->width, mode->height, GetD3DFormatName(mode->format),
                 GetD3DFormatName(presentParams.AutoDepthStencilFormat));
}

void AdapterInfo::SetWindowedMode(uint32_t width, uint32_t height) {
  // The window is cut down to the desktop size. This also keeps the effects size check of
  // desktopModeInfo valid, since it was made for the full desktop.
  if (width > desktopMode.Width) width = desktopMode.Width;
  if (height > desktopMode.Height) height = desktopMode.Height;
  presentParams.BackBufferWidth = width;
  presentParams.BackBufferHeight = height;
  // A windowed back buffer has to use the desktop's format in Direct3D 8.
  presentParams.BackBufferFormat = desktopMode.Format;
  presentParams.Windowed = 1;
  presentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
  presentParams.FullScreen_PresentationInterval = 0;
  // The stand-in window has no frame, so the window takes the client size as it is.
  MoveWindow(gMainWindow, 0, 0, int(width), int(height), true);
  // The desktop record takes the window size because the main render target reads its size from
  // currentMode. Its format lists depend on the desktop format alone and still apply.
  if (desktopModeInfo) {
    desktopModeInfo->width = width;
    desktopModeInfo->height = height;
    currentMode = desktopModeInfo;
  }
  d3d_log_printf("  Setting Windowed Mode: %ux%ux%s\r\n", width, height, GetD3DFormatName(desktopMode.Format));
}

// An existing device is reset with the current presentParams instead of being made anew, and it is
// returned whether or not the reset succeeds. Null means that creation failed.
IDirect3DDevice8* AdapterInfo::CreateD3DDevice() {
  if (device) {
    ResetD3DDevice();
    return device;
  }
  DWORD behaviour;
  // This flag forces vertex processing onto the CPU. The pure-device option is added on the
  // hardware path alone, as Direct3D does not combine it with software processing.
  if (flags & 0x10) {
    behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  } else {
    behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) behaviour |= D3DCREATE_PUREDEVICE;
  }
  gD3DResult = gD3D->CreateDevice(ordinal, D3DDEVTYPE_HAL, gMainWindow, behaviour, &presentParams, &device);
  if (d3d_check_result(gD3DResult)) {
    d3d_log_printf("  Error creating D3D device for adapter %u!\r\n  ", ordinal);
    device = nullptr;
    return nullptr;
  }
  // The shift turns bytes into megabytes: 268435456 becomes 256.
  d3d_log_printf("  Created HAL Device.  Texture Mem = %uMB\r\n", device->GetAvailableTextureMem() >> 20);
  return device;
}

// Direct3D refuses a reset while D3DPOOL_DEFAULT resources exist, so render targets must be
// released first and built again afterwards. Returns false without a device.
bool AdapterInfo::ResetD3DDevice() {
  if (!device) return false;
  gD3DResult = device->Reset(&presentParams);
  return !d3d_check_result(gD3DResult);
}

// With release false this does nothing and the device stays.
void AdapterInfo::ReleaseD3DDevice(bool release) {
  if (device && release) {
    device->Release();
    device = nullptr;
  }
}

void AdapterInfo::LogAdapterInfo() {
  d3d_log_printf("Adapter: %s\r\n", identifier.Description);
  d3d_log_printf("Found %u display modes:\r\n", modeCount);
  for (DisplayModeInfo* m = modes; m; m = m->next) {
    d3d_log_printf("  %u x %u x %u ( %s )\r\n", m->width, m->height, m->bitsPerPixel, GetD3DFormatName(m->format));
    d3d_log_printf("    [ %u Texture Formats ]\r\n", m->texCount);
    // The list walks here pass wrap as false; with wrapping they would circle without end.
    for (FormatInfo* f = m->GetFirstTexFormat(); f; f = m->GetNextTexFormat(f, false))
      d3d_log_printf("      %s\r\n", GetD3DFormatName(f->format));
    d3d_log_printf("    [ %u Depth Texture Formats ]\r\n", m->GetDepthTextureCount());
    for (FormatInfo* f = m->GetFirstDepthTexture(); f; f = m->GetNextDepthTexture(f, false))
      d3d_log_printf("      %s\r\n", GetD3DFormatName(f->format));
    d3d_log_printf("    [ %u Renderable Texture Formats ]\r\n", m->GetTexRenderCount());
    for (FormatInfo* f = m->GetFirstTexRender(); f; f = m->GetNextTexRender(f, false))
      d3d_log_printf("      %s\r\n", GetD3DFormatName(f->format));
    d3d_log_printf("    [ %u Depth Formats ]\r\n", m->depthCount);
    for (FormatInfo* f = m->GetFirstDepthFormat(); f; f = m->GetNextDepthFormat(f, false))
      d3d_log_printf("      %s\r\n", GetD3DFormatName(f->format));
  }
}

// Returns the number of adapters found, 0 without gD3D, and leaves gAdapterCount to the caller.
// Adapters are added behind any already in the list, and the whole list is logged.
uint32_t EnumerateAdapters(AdapterInfo** listHead) {
  uint32_t count = gD3D ? gD3D->GetAdapterCount() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Set before the constructor runs, because the format checks for the adapter's modes read this
    // global rather than the ordinal argument.
    gBuildAdapterOrdinal = i;
    auto* a = new AdapterInfo(i);
    a->AppendAdapterInfo(listHead);
  }
  gBuildAdapterOrdinal = 0;
  d3d_log_printf("\r\n----------------------------------\r\n");
  d3d_log_printf("Found %u Adapters.\r\n\r\n", count);
  for (AdapterInfo* a = *listHead; a; a = a->next) a->LogAdapterInfo();
  d3d_log_printf("\r\n----------------------------------\r\n");
  return count;
}

RendAdapterCaps rend_get_adapter_caps(int32_t adapter) {
  AdapterInfo* a = gAdapterList;
  // Stops with null when the number runs past the list; a negative number does not enter the loop
  // and is caught by the test below.
  for (int32_t i = 0; a && i < adapter; ++i) a = a->next;
  // The settings are read before the adapter number is checked: a number past the list takes
  // the first adapter's limits, and before any adapter is known the GL device's own.
  if (!a || adapter < 0) a = gAdapterList;
  return rend_caps_of(a ? a->caps : d3d8host::gl_adapter().caps);
}

// Gives 0 while no adapter is selected.
int32_t rend_current_adapter_kind() { return gCurrentAdapter ? int32_t(gCurrentAdapter->pipelineKind) : 0; }
