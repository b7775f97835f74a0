// The device core of the Direct3D 8 stand-in: objects, the value store with a fresh device's start
// values, the call trace, scripted failures and device loss, and the adapter answers.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/d3d8_internal.h"

// Drops one reference and deletes the object when the count reaches zero. The count is kept in a
// local because refs_ is gone after the delete. The object must have been made with new, and a
// caller that gets 0 back must not touch it again.
uint32_t D3D8Object::Release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

namespace d3d8impl {

// Matters for a GL device alone: record() stores the calls of the other device kind whether this
// is set or not.
bool gRecording = false;
bool gPacing = true;
bool gPersistentStreaming = true;
uint64_t gGlCalls = 0;
// Counts each call that reaches record(), including those that are not stored in the trace.
uint64_t gDeviceCalls = 0;
d3d8host::WindowLookup gWindowLookup = nullptr;
bool gGammaAtPresent = false;
SDL_Window* gGlDeviceWindow = nullptr;

namespace {
// A function-local static, so the list is built at first use, starting with the one adapter of
// gl_adapter(). It is handed out by reference, which is how set_adapters replaces the contents.
std::vector<d3d8host::AdapterSpec>& adapter_store() {
  static std::vector<d3d8host::AdapterSpec> specs{d3d8host::gl_adapter()};
  return specs;
}
// Read when CreateDevice picks the class to build, so a change affects later devices and leaves a
// living one as it is.
d3d8host::DeviceKind gKind = d3d8host::DeviceKind::Gl;
std::vector<d3d8host::Call> gTrace;
bool gFailCreate = false;
// One scripted failure. The first skip calls pass, then count calls return result, and then the
// entry is removed. A count of 0 or less never runs out. Example: count 2 and skip 1 let the first
// call through, fail the second and third, and let the fourth through.
struct Failure {
  HRESULT result;
  int count;
  int skip;
};
// Keyed by the name given to fault(), which can differ from the name in the trace: a surface lock
// is traced as "Surface::LockRect" but fails under "LockRect", and vertex and index buffers share
// the key "Lock".
std::map<std::string, Failure> gFailures;

// Gives the bit pattern of a float, so that it fits the integer arguments of the trace without
// rounding: 1.0f becomes 0x3F800000. memcpy avoids reading a float through an integer pointer,
// which the language does not allow.
uint64_t fbits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
// Pointers enter the trace as plain addresses, so these arguments can differ between two runs that
// make the same calls.
uint64_t pbits(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// Every resource's GetDevice: the owning device, with a reference for the caller.
HRESULT give_device(Device* device, IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  // The reference belongs to the caller, who has to release it; without it that release would take
  // away a reference somebody else holds.
  device->AddRef();
  *out = device;
  return D3D_OK;
}

// A vertex or index buffer's Lock after the call is traced: hands out the memory from offset
// (size 0 means to the end), once at a time.
HRESULT lock_bytes(Device* device, std::vector<uint8_t>& mem, bool& locked, UINT offset, UINT size,
                   BYTE** data) {
  // D3D_OK is zero, so the condition is true just for a scripted failure. The same pattern is used
  // throughout, and it comes before the state changes so that a failed call leaves the object as
  // it was.
  if (HRESULT f = device->fault("Lock")) return f;
  // The offset is compared first, so the subtraction after it cannot wrap below zero. With 100
  // bytes, offset 60 and size 50 are refused because only 40 bytes remain, while offset 60 with
  // size 0 is accepted and means those 40.
  if (!data || locked || offset > mem.size() || (size && size > mem.size() - offset)) return D3DERR_INVALIDCALL;
  *data = mem.data() + offset;
  // Set once all checks have passed, so a refused Lock needs no Unlock.
  locked = true;
  return D3D_OK;
}

// A buffer's Unlock: the memory is newer than the GL copy from here on.
HRESULT unlock_bytes(bool& locked, bool& dirty) {
  // An Unlock without a Lock is an error and leaves the dirty mark alone, so it causes no needless
  // upload.
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  dirty = true;
  return D3D_OK;
}
// Render states are stored as DWORDs, so a state that holds a float is kept as its bit pattern,
// not converted to a whole number.
DWORD fdw(float f) { return DWORD(fbits(f)); }
}  // namespace

// One script for the whole process: device loss applies to whichever device asks, and it stays in
// force across devices until a Reset succeeds or clear_faults runs.
LossScript& loss() {
  static LossScript script;
  return script;
}

// Bytes of one pixel, or of one index for the index formats. The block-compressed formats and
// unknown ones give 0, and callers such as CreateRenderTarget and CopyRects use that 0 to refuse
// them.
uint32_t format_bytes(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_G16R16:
    case D3DFMT_X8L8V8U8: case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10: case D3DFMT_D32: case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8:
    case D3DFMT_L6V5U5: case D3DFMT_D16_LOCKABLE: case D3DFMT_D16: case D3DFMT_D15S1:
    case D3DFMT_INDEX16: case D3DFMT_UYVY: case D3DFMT_YUY2:
      return 2;
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4:
      return 1;
    default:
      return 0;
  }
}
bool format_is_block(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}
bool format_is_depth(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D32: case D3DFMT_D15S1: case D3DFMT_D24S8: case D3DFMT_D16:
    case D3DFMT_D24X8: case D3DFMT_D24X4S4:
      return true;
    default:
      return false;
  }
}
// Bytes from one row to the next, without padding. Block formats store 4 x 4 pixels in 8 bytes
// (DXT1) or 16, so the width is rounded up to whole blocks: 10 pixels make 3 blocks, 24 bytes in
// DXT1 and 48 in DXT5. An unknown format counts as one byte a pixel, so the pitch does not become
// zero.
uint32_t level_pitch(D3DFORMAT f, uint32_t width) {
  if (format_is_block(f)) return std::max(1u, (width + 3) / 4) * (f == D3DFMT_DXT1 ? 8u : 16u);
  return width * std::max(1u, format_bytes(f));
}
// Counts rows of blocks for the compressed formats, to match level_pitch: a height of 10 gives 3
// rows. Pitch times rows is the size of the level in memory.
uint32_t level_rows(D3DFORMAT f, uint32_t height) {
  return format_is_block(f) ? std::max(1u, (height + 3) / 4) : height;
}

// --- surfaces -------------------------------------------------------------------------------

Surface::Surface(Device* device, Texture* parent, uint32_t level, const D3DSURFACE_DESC& d, bool ownsRef)
    : device(device), parent(parent), level(level), desc(d), ownsDeviceRef(ownsRef) {
  // The pitch has to be known before the size. A 64 x 64 DXT1 surface has a pitch of 16 * 8 = 128
  // and 16 block rows, so 2048 bytes.
  pitch = level_pitch(desc.Format, desc.Width);
  desc.Size = pitch * level_rows(desc.Format, desc.Height);
  // A level of a texture is not reported, because the texture reports itself once for all its
  // levels.
  if (!parent) device->resource_born(desc.Pool);
  // Separately created surfaces keep the device alive. Texture levels rely on the texture's
  // reference, and the device's own buffers must not hold one, or the device would keep itself
  // alive and its count could never reach zero.
  if (ownsDeviceRef) device->AddRef();
}
Surface::~Surface() {
  device->gl_forget_surface(this);
  // The device keeps no reference to its targets: a target that goes away leaves the back buffer.
  if (device->colourTarget == this) device->colourTarget = device->backBuffer != this ? device->backBuffer : nullptr;
  // Unlike the colour target there is no fallback here: a null depth target simply means that no
  // depth buffer is bound.
  if (device->depthTarget == this) device->depthTarget = nullptr;
  if (!parent) device->resource_died(desc.Pool);
  // Must stay last, since this may be the final reference and delete the device that the lines
  // above still use.
  if (ownsDeviceRef) device->Release();
}
// References to a level are counted on its texture, so holding one level keeps the whole texture
// alive. The level itself is deleted by the texture's destructor, not by its own count.
uint32_t Surface::AddRef() { return parent ? parent->AddRef() : D3D8Object::AddRef(); }
uint32_t Surface::Release() { return parent ? parent->Release() : D3D8Object::Release(); }
HRESULT Surface::GetDesc(D3DSURFACE_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = desc;
  return D3D_OK;
}
// Hands out a pointer into the memory copy, fetching the rendered picture first where that is
// needed. One lock at a time is allowed, and UnlockRect decides what happens with the changes.
HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  device->record("Surface::LockRect", {pbits(this), flags});
  if (HRESULT f = device->fault("LockRect")) return f;
  if (!out || locked) return D3DERR_INVALIDCALL;
  // Of the depth formats, D16_LOCKABLE is the one whose memory a caller may touch.
  if (format_is_depth(desc.Format) && desc.Format != D3DFMT_D16_LOCKABLE) return D3DERR_INVALIDCALL;
  // Memory is allocated on first use and starts as zeros, so surfaces that are never locked or
  // copied cost none.
  if (mem.size() < desc.Size) mem.assign(desc.Size, 0);
  // When memNewer is set, the memory copy already holds the latest picture, and reading the
  // rendered one back would overwrite it.
  if (isRenderable() && !memNewer) device->gl_read_surface(this);
  uint32_t x = 0, y = 0;
  if (rect) {
    // The signs of left and top are tested before they are used as unsigned numbers. A negative
    // right or bottom turns into a huge value in the cast and fails the size test. An empty
    // rectangle, with left equal to right, is accepted.
    if (rect->left < 0 || rect->top < 0 || uint32_t(rect->right) > desc.Width || uint32_t(rect->bottom) > desc.Height ||
        rect->left > rect->right || rect->top > rect->bottom)
      return D3DERR_INVALIDCALL;
    x = uint32_t(rect->left);
    y = uint32_t(rect->top);
  }
  // A block format has no whole number of bytes per pixel, so this is 0 for it and the block
  // branch below does not use it.
  uint32_t bpp = format_is_block(desc.Format) ? 0 : format_bytes(desc.Format);
  // For block formats the position is rounded down to its 4 x 4 block. In DXT1 with a pitch of
  // 128, x = 8 and y = 4 give 1 * 128 + 2 * 8 = 144.
  size_t offset = format_is_block(desc.Format) ? size_t(y / 4) * pitch + size_t(x / 4) * (desc.Format == D3DFMT_DXT1 ? 8 : 16)
                                               : size_t(y) * pitch + size_t(x) * bpp;
  out->pBits = mem.data() + offset;
  // The pitch is that of the whole surface even when a small rectangle is locked, so the caller
  // steps by it and not by the rectangle's width.
  out->Pitch = int32_t(pitch);
  locked = true;
  // Kept because UnlockRect takes no flags but has to know whether the lock was for reading.
  lockFlags = flags;
  return D3D_OK;
}
// Ends the lock and passes the changes on. A read-only lock marks nothing and uploads nothing.
HRESULT Surface::UnlockRect() {
  device->record("Surface::UnlockRect", {pbits(this)});
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  if (!(lockFlags & D3DLOCK_READONLY)) {
    if (isRenderable()) {
      // A renderable surface is pushed back at once, so that drawing after the unlock adds to the
      // new picture.
      device->gl_write_surface(this);
    } else {
      // Other surfaces are only marked. For a texture level the parent is marked too, since the
      // texture is what gets bound to a stage.
      memNewer = true;
      if (parent) parent->dirty = true;
    }
  }
  return D3D_OK;
}
HRESULT Surface::GetDevice(IDirect3DDevice8** out) { return give_device(device, out); }

// --- textures -------------------------------------------------------------------------------

Texture::Texture(Device* dev, uint32_t w, uint32_t h, uint32_t count, DWORD use, D3DFORMAT f, D3DPOOL p)
    : device(dev), format(f), usage(use), pool(p) {
  // This one reference stands for the texture and all its levels, which are built with ownsRef
  // false.
  device->AddRef();
  device->resource_born(pool);
  // Length of the full mip chain: one level plus one for each halving until both sides are 1. For
  // 256 x 64 the longer side needs 8 halvings, so 9 levels.
  uint32_t most = 1;
  for (uint32_t a = w, b = h; a > 1 || b > 1; a >>= 1, b >>= 1) ++most;
  // A count of 0 asks for the full chain, and a larger count than the chain has is cut down to it.
  if (count == 0 || count > most) count = most;
  for (uint32_t i = 0; i < count; ++i) {
    D3DSURFACE_DESC d{};
    d.Format = f;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = use;
    d.Pool = p;
    // The shorter side reaches zero before the longer one is done, and a level is at least one
    // pixel wide and high: level 8 of 256 x 64 is 1 x 1, not 1 x 0.
    d.Width = std::max(1u, w >> i);
    d.Height = std::max(1u, h >> i);
    levels.push_back(new Surface(device, this, i, d, false));
  }
}
// The stages hold plain pointers without a reference, so each stage that still shows this texture
// is emptied here. Otherwise a later draw or GetTexture would follow a dangling pointer.
Texture::~Texture() {
  for (uint32_t s = 0; s < D3D8_STAGE_COUNT; ++s)
    if (device->textures[s] == this) device->textures[s] = nullptr;
  // Deleted directly: Release on a level would pass the call to this texture, which is already
  // being destroyed.
  for (Surface* s : levels) delete s;
  device->gl_forget_texture(this);
  device->resource_died(pool);
  // Last, because it may delete the device that the steps above work on.
  device->Release();
}
HRESULT Texture::GetDevice(IDirect3DDevice8** out) { return give_device(device, out); }
HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* out) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->GetDesc(out);
}
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** out) {
  device->record("GetSurfaceLevel", {pbits(this), level});
  if (HRESULT f = device->fault("GetSurfaceLevel")) return f;
  if (!out || level >= levels.size()) return D3DERR_INVALIDCALL;
  // Counts on the texture, which is where the level's own Release will take the reference away
  // again, so the two balance.
  AddRef();
  *out = levels[level];
  return D3D_OK;
}
// Tracing and scripted failures are left to the surface's LockRect, so a call with a bad level
// returns without leaving a trace entry.
HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->LockRect(out, rect, flags);
}
HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->UnlockRect();
}

// --- buffers --------------------------------------------------------------------------------

VertexBuffer::VertexBuffer(Device* dev, uint32_t length, DWORD use, DWORD f, D3DPOOL p)
    : device(dev), mem(length, 0), usage(use), fvf(f), pool(p) {
  // Keeps the device alive as long as the buffer is, so the destructor can still reach it.
  device->AddRef();
  device->resource_born(pool);
}
// A buffer can be bound to several streams at once, so all of them are searched. The strides stay
// as they are; the draw checks test the buffer pointer first.
VertexBuffer::~VertexBuffer() {
  for (auto& s : device->streams)
    if (s == this) s = nullptr;
  device->gl_forget_buffer(glBuffer);
  device->resource_died(pool);
  device->Release();
}
HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** out) { return give_device(device, out); }
// The flags are traced and otherwise not used: a discarding lock returns the same memory with its
// old contents as a plain one.
HRESULT VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  device->record("VertexBuffer::Lock", {pbits(this), offset, size, flags});
  return lock_bytes(device, mem, locked, offset, size, data);
}
HRESULT VertexBuffer::Unlock() {
  device->record("VertexBuffer::Unlock", {pbits(this)});
  return unlock_bytes(locked, dirty);
}
HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, UINT(mem.size()), fvf};
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* dev, uint32_t length, DWORD use, D3DFORMAT f, D3DPOOL p)
    : device(dev), mem(length, 0), usage(use), format(f), pool(p) {
  device->AddRef();
  device->resource_born(pool);
}
// The device's index binding holds no reference, so it is cleared here as the streams are for a
// vertex buffer. The release of the device comes last for the same reason as there.
IndexBuffer::~IndexBuffer() {
  if (device->indices == this) device->indices = nullptr;
  device->gl_forget_buffer(glBuffer);
  device->resource_died(pool);
  device->Release();
}
HRESULT IndexBuffer::GetDevice(IDirect3DDevice8** out) { return give_device(device, out); }
HRESULT IndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  device->record("IndexBuffer::Lock", {pbits(this), offset, size, flags});
  return lock_bytes(device, mem, locked, offset, size, data);
}
HRESULT IndexBuffer::Unlock() {
  device->record("IndexBuffer::Unlock", {pbits(this)});
  return unlock_bytes(locked, dirty);
}
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = {format, D3DRTYPE_INDEXBUFFER, usage, pool, UINT(mem.size())};
  return D3D_OK;
}

// --- the device -----------------------------------------------------------------------------

Device::Device(Direct3D* owner, UINT adapterIndex, const D3DPRESENT_PARAMETERS& p)
    : d3d(owner), adapter(adapterIndex), params(p) {
  // The device asks the Direct3D object for formats, capabilities and texture memory throughout
  // its life, so it holds a reference until its destructor ends.
  d3d->AddRef();
  // Reads params, which the initialiser list has already filled in.
  reset_value_store();
  // The identity ramp. Multiplying by 257 spreads 0..255 evenly over the full 16 bits: 0 stays 0,
  // 128 becomes 32896 and 255 becomes 65535.
  for (int i = 0; i < 256; ++i) gamma.red[i] = gamma.green[i] = gamma.blue[i] = WORD(i * 257);
}

// Textures, buffers and separately created surfaces each hold a device reference, so when the
// count brings the device here none of them is left. What remains are its own back buffer and
// depth surface.
Device::~Device() {
  for (auto& s : streams) s = nullptr;
  drop_back_buffers();
  // Last, since it may delete the Direct3D object.
  d3d->Release();
}

// The second half of construction, apart from the constructor because it can fail. If gl_start
// fails, no back buffer has been made yet, and CreateDevice releases the device.
HRESULT Device::start() {
  if (HRESULT hr = gl_start()) return hr;
  return make_back_buffers();
}

// Builds the device's own surfaces from params and makes them the current targets. It is called at
// the start and after each accepted Reset, with the old surfaces already dropped.
HRESULT Device::make_back_buffers() {
  D3DSURFACE_DESC d{};
  d.Format = params.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : params.BackBufferFormat;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = params.BackBufferWidth;
  d.Height = params.BackBufferHeight;
  // Built without a reference to the device, since the device owns it. Its single reference is the
  // device's, which is why Reset reads a count above 1 as a surface still in use by the caller.
  backBuffer = new Surface(this, nullptr, 0, d, false);
  backBuffer->desc.Pool = D3DPOOL_DEFAULT;
  // Takes back the birth that the Surface constructor has just reported. drop_back_buffers does
  // the opposite before deleting, so that the destructor's report balances too.
  resource_died(D3DPOOL_DEFAULT);  // the device's own surfaces do not block a reset
  if (params.EnableAutoDepthStencil) {
    d.Format = params.AutoDepthStencilFormat;
    d.Usage = D3DUSAGE_DEPTHSTENCIL;
    autoDepth = new Surface(this, nullptr, 0, d, false);
    resource_died(D3DPOOL_DEFAULT);
  }
  gl_resize_back_buffer();
  colourTarget = backBuffer;
  // Null when no automatic depth surface was asked for, and then depth clears are refused.
  depthTarget = autoDepth;
  viewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0.0f, 1.0f};
  return D3D_OK;
}

// The counterpart of make_back_buffers. It deletes the surfaces whatever their reference count is,
// so Reset checks for outside references before it calls this.
void Device::drop_back_buffers() {
  // Clears both targets first, even when they point at a surface the game made, so neither can
  // outlast the buffers.
  colourTarget = depthTarget = nullptr;
  if (backBuffer) {
    // Reported as born again so that the death reported by the destructor does not push the count
    // of default-pool objects below its true value.
    resource_born(D3DPOOL_DEFAULT);
    delete backBuffer;
    backBuffer = nullptr;
  }
  if (autoDepth) {
    resource_born(D3DPOOL_DEFAULT);
    delete autoDepth;
    autoDepth = nullptr;
  }
}

// Puts every stored value back to its start. params must hold the new settings before the call, as
// the depth test depends on them. The viewport is not touched here, because it follows the back
// buffer's size.
void Device::reset_value_store() {
  renderStates.fill(0);
  auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) { renderStates[s] = v; };
  // The depth test starts switched on just when the device comes with its own depth surface.
  rs(D3DRS_ZENABLE, params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  rs(D3DRS_ZWRITEENABLE, 1);
  rs(D3DRS_LASTPIXEL, 1);
  rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
  rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_FOGSTART, fdw(0.0f));
  rs(D3DRS_FOGEND, fdw(1.0f));
  rs(D3DRS_FOGDENSITY, fdw(1.0f));
  rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
  rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  rs(D3DRS_CLIPPING, 1);
  rs(D3DRS_LIGHTING, 1);
  rs(D3DRS_COLORVERTEX, 1);
  rs(D3DRS_LOCALVIEWER, 1);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  rs(D3DRS_POINTSIZE, fdw(1.0f));
  rs(D3DRS_POINTSIZE_MIN, fdw(1.0f));
  rs(D3DRS_POINTSCALE_A, fdw(1.0f));
  rs(D3DRS_MULTISAMPLEANTIALIAS, 1);
  rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
  rs(D3DRS_PATCHSEGMENTS, fdw(1.0f));
  rs(D3DRS_POINTSIZE_MAX, fdw(64.0f));
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  rs(D3DRS_POSITIONORDER, D3DORDER_CUBIC);
  rs(D3DRS_NORMALORDER, D3DORDER_LINEAR);
  for (uint32_t s = 0; s < D3D8_STAGE_COUNT; ++s) {
    auto& t = stageStates[s];
    t.fill(0);
    // The first stage starts by multiplying texture and current colour, and the others start
    // disabled, so a fresh device uses a single texture.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts by reading the texture coordinate set with its own number.
    t[D3DTSS_TEXCOORDINDEX] = s;
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  // The bindings are simply forgotten, here and for the streams and indices below: they hold no
  // references, so there is nothing to release.
  textures.fill(nullptr);
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  world = view = projection = identity;
  textureTransforms.fill(identity);
  material = {};
  lights.clear();
  lightEnabled.clear();
  streams.fill(nullptr);
  strides.fill(0);
  indices = nullptr;
  baseVertex = 0;
  vertexShader = pixelShader = 0;
  // 96 registers of four floats each. The constant calls take their upper limit from the length of
  // this vector.
  vsConstants.assign(96 * 4, 0.0f);
  psConstants.assign(8 * 4, 0.0f);
}

// Counts the call, then stores it if recording is on or the device is not a GL one. Methods call
// this before their argument checks, so refused calls appear in the trace as well.
void Device::record(const char* method, std::initializer_list<uint64_t> args) {
  ++gDeviceCalls;
  if (!gRecording && is_gl()) return;
  // Limits memory on long runs. At two million entries the older million is thrown away in one go,
  // so the cost of moving the rest falls on one call in a million.
  if (gTrace.size() >= 2000000) gTrace.erase(gTrace.begin(), gTrace.begin() + 1000000);
  gTrace.push_back({method, std::vector<uint64_t>(args)});
}

// Asks whether a scripted failure applies to this call and uses up one step of it. The returned
// value is what the caller must hand back; D3D_OK means carry on.
HRESULT Device::fault(const char* method) {
  // With nothing scripted, the usual case, this spares building a string and searching the map on
  // each device call.
  if (gFailures.empty()) return D3D_OK;
  auto it = gFailures.find(method);
  if (it == gFailures.end()) return D3D_OK;
  Failure& f = it->second;
  if (f.skip > 0) {
    --f.skip;
    return D3D_OK;
  }
  // Copied out before the erase below, which destroys the entry that f refers to.
  HRESULT hr = f.result;
  // Only a positive count is lowered, so an entry made with count 0 stays and fails until
  // clear_faults removes it or fail_call replaces it.
  if (f.count > 0 && --f.count == 0) gFailures.erase(it);
  return hr;
}

// Plays the scripted loss. With lostChecks 2 and failedResets 1, two calls report the device lost,
// later ones report that it can be reset, the first Reset then fails and the second one works.
HRESULT Device::TestCooperativeLevel() {
  record("TestCooperativeLevel", {});
  LossScript& l = loss();
  if (!l.active) return D3D_OK;
  if (l.lostChecks > 0) {
    --l.lostChecks;
    return D3DERR_DEVICELOST;
  }
  return D3DERR_DEVICENOTRESET;
}

UINT Device::GetAvailableTextureMem() {
  record("GetAvailableTextureMem", {});
  return adapter < d3d->specs.size() ? d3d->specs[adapter].textureMemoryBytes : 0;
}

HRESULT Device::GetDirect3D(IDirect3D8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  d3d->AddRef();
  *out = d3d;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) { return d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, caps); }

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  *mode = {params.BackBufferWidth, params.BackBufferHeight, 60, params.BackBufferFormat};
  return D3D_OK;
}

// Rebuilds the back buffers for new parameters and returns all stored state to its start.
// Everything that can refuse the call comes before the first change, so a refused Reset leaves the
// device as it was.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* p) {
  record("Reset", {p ? p->BackBufferWidth : 0, p ? p->BackBufferHeight : 0, p ? uint64_t(p->BackBufferFormat) : 0});
  if (!p) return D3DERR_INVALIDCALL;
  LossScript& l = loss();
  // Reset does not count these checks down. Only TestCooperativeLevel does, so a caller that never
  // polls stays in the lost state.
  if (l.active && l.lostChecks > 0) return D3DERR_DEVICELOST;
  if (l.active && l.failedResets > 0) {
    --l.failedResets;
    return D3DERR_DEVICELOST;
  }
  if (HRESULT f = fault("Reset")) return f;
  // As on the real device: every default-pool object, and every extra reference to the back
  // buffer or the depth surface, must be gone first.
  if (defaultPoolAlive > 0 || (backBuffer && backBuffer->ref_count() > 1) || (autoDepth && autoDepth->ref_count() > 1))
    return D3DERR_INVALIDCALL;
  // From here the loss is over, and Present works again.
  l.active = false;
  // The old surfaces go before params changes and before new ones are made, since
  // make_back_buffers overwrites the pointers without freeing anything.
  drop_back_buffers();
  params = *p;
  reset_value_store();
  inScene = false;
  return make_back_buffers();
}

// Shows the finished picture. Without GL, the back buffer's memory is converted into front, so
// that GetFrontBuffer has something to return.
HRESULT Device::Present(const RECT* source, const RECT* dest, void* window, const void* dirty) {
  record("Present", {pbits(source), pbits(dest), pbits(window), pbits(dirty)});
  if (loss().active) return D3DERR_DEVICELOST;
  if (HRESULT f = fault("Present")) return f;
  // A frame can be shown only after EndScene.
  if (inScene) return D3DERR_INVALIDCALL;
  if (is_gl()) {
    gl_present();
  } else if (backBuffer) {
    // Keep what the window would show, in the front buffer's layout.
    Surface* b = backBuffer;
    // Memory that was never written is filled with zeros, so presenting an untouched back buffer
    // gives black.
    if (b->mem.size() < b->desc.Size) b->mem.assign(b->desc.Size, 0);
    // Four bytes a pixel and no padding between rows, unlike the surface, whose rows are pitch
    // bytes apart.
    front.assign(size_t(b->desc.Width) * b->desc.Height * 4, 0);
    for (uint32_t y = 0; y < b->desc.Height; ++y)
      for (uint32_t x = 0; x < b->desc.Width; ++x) {
        uint8_t* d = front.data() + (size_t(y) * b->desc.Width + x) * 4;
        const uint8_t* s = b->mem.data() + size_t(y) * b->pitch + size_t(x) * format_bytes(b->desc.Format);
        if (format_bytes(b->desc.Format) == 4) {
          std::memcpy(d, s, 4);
        } else {
          // Sixteen-bit pixels are read as 5-6-5 and each part is stretched to 0..255. The value
          // 0xF800 has red 31, which gives 31 * 255 / 31 = 255, with green and blue 0. The bytes
          // go out as blue, green, red.
          uint16_t w;
          std::memcpy(&w, s, 2);
          d[0] = uint8_t((w & 31) * 255 / 31), d[1] = uint8_t(((w >> 5) & 63) * 255 / 63), d[2] = uint8_t((w >> 11) * 255 / 31);
        }
        // The front picture is opaque whatever the fourth byte of the back buffer held.
        d[3] = 0xFF;
      }
  }
  // Remembered so that GetFrontBuffer can tell a picture of the present size from one shown before
  // a Reset changed it.
  if (backBuffer) presentedWidth = backBuffer->desc.Width, presentedHeight = backBuffer->desc.Height;
  return D3D_OK;
}

// Copies the last presented picture into a surface of the caller. The destination must be A8R8G8B8
// and at least as large as the back buffer; what lies beyond the picture keeps its contents.
HRESULT Device::GetFrontBuffer(IDirect3DSurface8* dest) {
  record("GetFrontBuffer", {pbits(dest)});
  if (HRESULT f = fault("GetFrontBuffer")) return f;
  auto* d = static_cast<Surface*>(dest);
  if (!d || !backBuffer || d->desc.Format != D3DFMT_A8R8G8B8 || d->desc.Width < backBuffer->desc.Width ||
      d->desc.Height < backBuffer->desc.Height)
    return D3DERR_INVALIDCALL;
  std::vector<uint8_t> picture;
  if (is_gl()) gl_read_front(picture);
  else picture = front;
  uint32_t w = backBuffer->desc.Width, h = backBuffer->desc.Height;
  // Nothing presented yet, or only at another size before a reset: black.
  if (presentedWidth != w || presentedHeight != h || picture.size() < size_t(w) * h * 4) picture.assign(size_t(w) * h * 4, 0);
  if (d->mem.size() < d->desc.Size) d->mem.assign(d->desc.Size, 0);
  // Copied row by row because the destination may be wider, which makes its pitch larger than the
  // w * 4 bytes of a picture row.
  for (uint32_t y = 0; y < h; ++y) std::memcpy(d->mem.data() + size_t(y) * d->pitch, picture.data() + size_t(y) * w * 4, size_t(w) * 4);
  // Sets alpha to opaque in a separate pass, which also covers the black picture, whose bytes are
  // all zero.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) d->mem[size_t(y) * d->pitch + x * 4 + 3] = 0xFF;
  // Marks the memory as the latest contents, so a later lock or copy does not replace it with an
  // older rendered picture.
  d->memNewer = true;
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) {
  record("GetBackBuffer", {index, type});
  if (HRESULT f = fault("GetBackBuffer")) return f;
  if (!out || index != 0 || !backBuffer) return D3DERR_INVALIDCALL;
  // The caller's reference. Reset is refused until it has been released.
  backBuffer->AddRef();
  *out = backBuffer;
  return D3D_OK;
}

// Stores the ramp for GetGammaRamp and later use; a null pointer is traced and leaves the old ramp
// in place.
void Device::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
  record("SetGammaRamp", {flags, pbits(ramp)});
  if (ramp) gamma = *ramp;
}
void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  record("GetGammaRamp", {pbits(ramp)});
  if (ramp) *ramp = gamma;
}

// Checks size, pool and format, then builds the texture with its levels. The out pointer is
// cleared before the first scripted failure, so the caller finds null there on each later error.
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** out) {
  record("CreateTexture", {width, height, levels, usage, format, pool});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT f = fault("CreateTexture")) return f;
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return D3DERR_INVALIDCALL;
  // Something the device renders into has to live in the default pool, whose objects must be
  // released before a Reset.
  if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // The back buffer's format stands for the display mode. It matters for depth textures, which an
  // adapter can rule out in particular modes.
  D3DFORMAT adapterFormat = params.BackBufferFormat;
  // Only the two target bits choose which list of formats is consulted; other usage bits have no
  // say in the check.
  DWORD check = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
  if (d3d->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, adapterFormat, check, D3DRTYPE_TEXTURE, format) != D3D_OK)
    return D3DERR_INVALIDCALL;
  *out = new Texture(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out) {
  record("CreateVertexBuffer", {length, usage, fvf, pool});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT f = fault("CreateVertexBuffer")) return f;
  // 256u << 20 is 268435456 bytes, or 256 MiB. Empty buffers are refused too.
  if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
  *out = new VertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8** out) {
  record("CreateIndexBuffer", {length, usage, format, pool});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT f = fault("CreateIndexBuffer")) return f;
  if (length == 0 || length > (256u << 20) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  *out = new IndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, BOOL lockable,
                                   IDirect3DSurface8** out) {
  record("CreateRenderTarget", {width, height, format, ms, uint64_t(lockable)});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT f = fault("CreateRenderTarget")) return f;
  // format_bytes is 0 for compressed and unknown formats, so neither can become a render target.
  if (width == 0 || height == 0 || width > 8192 || height > 8192 || format_bytes(format) == 0) return D3DERR_INVALIDCALL;
  // The size is left at 0 here because the Surface constructor works it out from the format and
  // the measurements.
  D3DSURFACE_DESC d{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 0, ms, width, height};
  *out = new Surface(this, nullptr, 0, d, true);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          IDirect3DSurface8** out) {
  record("CreateDepthStencilSurface", {width, height, format, ms});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT f = fault("CreateDepthStencilSurface")) return f;
  if (width == 0 || height == 0 || width > 8192 || height > 8192 || !format_is_depth(format)) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC d{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 0, ms, width, height};
  *out = new Surface(this, nullptr, 0, d, true);
  return D3D_OK;
}

// Makes a surface in system memory, which no draw can target. Compressed formats are allowed here,
// though CopyRects will not take them.
HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) {
  record("CreateImageSurface", {width, height, format});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT f = fault("CreateImageSurface")) return f;
  if (width == 0 || height == 0 || width > 8192 || height > 8192 || (format_bytes(format) == 0 && !format_is_block(format)))
    return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC d{format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, 0, D3DMULTISAMPLE_NONE, width, height};
  auto* s = new Surface(this, nullptr, 0, d, true);
  // Allocated at once rather than at the first lock.
  s->mem.assign(s->desc.Size, 0);
  *out = s;
  return D3D_OK;
}

// Copies rectangles between two surfaces of the same uncompressed format, without scaling or
// conversion. Each rectangle is checked just before it is copied, so when a later one is refused
// the earlier ones have already been written.
HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count, IDirect3DSurface8* dest,
                          const POINT* points) {
  record("CopyRects", {pbits(source), pbits(rects), count, pbits(dest), pbits(points)});
  if (HRESULT f = fault("CopyRects")) return f;
  auto* src = static_cast<Surface*>(source);
  auto* dst = static_cast<Surface*>(dest);
  if (!src || !dst || src->desc.Format != dst->desc.Format || format_is_block(src->desc.Format) ||
      format_bytes(src->desc.Format) == 0)
    return D3DERR_INVALIDCALL;
  RECT whole{0, 0, int32_t(src->desc.Width), int32_t(src->desc.Height)};
  // Without a list, the whole source is copied once and count is ignored.
  UINT n = rects ? count : 1;
  for (UINT i = 0; i < n; ++i) {
    RECT r = rects ? rects[i] : whole;
    // Without points, each rectangle lands at the position it had in the source.
    POINT at = points ? points[i] : POINT{r.left, r.top};
    // The far edges at the destination are added up in 64 bits, so a large position cannot
    // overflow and slip past the test.
    if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom || r.left > r.right || r.top > r.bottom ||
        at.x < 0 || at.y < 0 || int64_t(at.x) + (r.right - r.left) > int64_t(dst->desc.Width) ||
        int64_t(at.y) + (r.bottom - r.top) > int64_t(dst->desc.Height))
      return D3DERR_INVALIDCALL;
    // When both pictures are on the GL side the copy stays there and skips the way through memory.
    if (src->isRenderable() && dst->isRenderable() && is_gl()) {
      gl_copy(src, r, dst, at);
      continue;
    }
    // Through memory: bring the source's picture into its copy, write the rows, push back.
    if (src->mem.size() < src->desc.Size) src->mem.assign(src->desc.Size, 0);
    if (dst->mem.size() < dst->desc.Size) dst->mem.assign(dst->desc.Size, 0);
    if (src->isRenderable() && !src->memNewer) gl_read_surface(src);
    // The destination has to be read as well. The rectangle may cover just part of it, and pushing
    // back a stale copy would wipe out what was drawn around it.
    if (dst->isRenderable() && !dst->memNewer) gl_read_surface(dst);
    uint32_t bpp = format_bytes(src->desc.Format);
    // Each row is placed by the pitch of its own surface, so the two may differ in width. For a
    // rectangle from (8, 2) to (16, 4) at 4 bytes a pixel, two rows of 32 bytes are copied.
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::memcpy(dst->mem.data() + size_t(at.y + (y - r.top)) * dst->pitch + size_t(at.x) * bpp,
                  src->mem.data() + size_t(y) * src->pitch + size_t(r.left) * bpp, size_t(r.right - r.left) * bpp);
    if (dst->isRenderable()) gl_write_surface(dst);
    else {
      dst->memNewer = true;
      if (dst->parent) dst->parent->dirty = true;
    }
  }
  return D3D_OK;
}

// Binds the targets for later drawing and clearing. No references are taken; the Surface
// destructor unbinds a target that is destroyed while in use.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth) {
  record("SetRenderTarget", {pbits(colour), pbits(depth)});
  if (HRESULT f = fault("SetRenderTarget")) return f;
  auto* c = static_cast<Surface*>(colour);
  auto* d = static_cast<Surface*>(depth);
  if (c && !(c->desc.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  if (d && !(d->desc.Usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  if (c) colourTarget = c;  // a null colour keeps the current one, as the device does
  // A null depth unbinds the depth buffer, in contrast to a null colour.
  depthTarget = d;
  // A new target resets the viewport to its full area, so a caller that wants a smaller one has to
  // set it after this call.
  viewport = {0, 0, colourTarget ? colourTarget->desc.Width : 0, colourTarget ? colourTarget->desc.Height : 0, 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** out) {
  record("GetRenderTarget", {});
  if (HRESULT f = fault("GetRenderTarget")) return f;
  if (!out || !colourTarget) return D3DERR_INVALIDCALL;
  colourTarget->AddRef();
  *out = colourTarget;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** out) {
  record("GetDepthStencilSurface", {});
  if (HRESULT f = fault("GetDepthStencilSurface")) return f;
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Having no depth buffer is a normal state with its own result code, so the caller can tell it
  // from a bad argument.
  if (!depthTarget) return D3DERR_NOTFOUND;
  depthTarget->AddRef();
  *out = depthTarget;
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  record("BeginScene", {});
  if (HRESULT f = fault("BeginScene")) return f;
  if (inScene) return D3DERR_INVALIDCALL;
  // Pairs with EndScene: a second BeginScene or a Present before it is refused.
  inScene = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  record("EndScene", {});
  if (HRESULT f = fault("EndScene")) return f;
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  return D3D_OK;
}

// Fills the viewport's part of a surface in memory, for devices without GL. Pixel sizes other than
// 4 and 2 bytes are left untouched.
void Device::soft_clear(Surface* s, DWORD colour) {
  uint32_t bpp = format_bytes(s->desc.Format);
  if (bpp != 4 && bpp != 2) return;
  if (s->mem.size() < s->desc.Size) s->mem.assign(s->desc.Size, 0);
  // Both corners are limited to the surface, so a viewport reaching beyond it, such as one kept
  // from a larger target, writes nothing outside. If nothing overlaps, the loops do not run.
  uint32_t x0 = std::min(viewport.X, s->desc.Width), y0 = std::min(viewport.Y, s->desc.Height);
  uint32_t x1 = std::min(viewport.X + viewport.Width, s->desc.Width);
  uint32_t y1 = std::min(viewport.Y + viewport.Height, s->desc.Height);
  // Packs an 8-8-8 colour into 5-6-5 by keeping the top bits of each part. 0x00FF8040 gives 0xF800
  // for red, 0x0400 for green and 0x0008 for blue, together 0xFC08.
  uint16_t c16 = uint16_t(((colour >> 8) & 0xF800) | ((colour >> 5) & 0x07E0) | ((colour >> 3) & 0x001F));
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      uint8_t* p = s->mem.data() + size_t(y) * s->pitch + size_t(x) * bpp;
      if (bpp == 4) std::memcpy(p, &colour, 4);
      else std::memcpy(p, &c16, 2);
    }
  s->memNewer = true;
}

HRESULT Device::Clear(DWORD count, const void* rects, DWORD flags, DWORD colour, float z, DWORD stencil) {
  record("Clear", {count, pbits(rects), flags, colour, fbits(z), stencil});
  if (HRESULT f = fault("Clear")) return f;
  // 7 covers the three clear flags: target, depth and stencil.
  if (flags & ~7u) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthTarget) return D3DERR_INVALIDCALL;
  // The stencil can be cleared only in a depth format that has stencil bits.
  if ((flags & D3DCLEAR_STENCIL) && depthTarget && depthTarget->desc.Format != D3DFMT_D24S8 &&
      depthTarget->desc.Format != D3DFMT_D15S1 && depthTarget->desc.Format != D3DFMT_D24X4S4)
    return D3DERR_INVALIDCALL;
  // The rectangles go no further than the trace: neither way of clearing receives them.
  if (is_gl()) gl_clear(flags, colour, z, stencil);
  else if ((flags & D3DCLEAR_TARGET) && colourTarget) soft_clear(colourTarget, colour);
  return D3D_OK;
}

// Stores a copy of the matrix, so the caller may change or free its own afterwards. The texture
// states are consecutive, so D3DTS_TEXTURE0 + 3 lands in slot 3.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  record("SetTransform", {state, pbits(m)});
  if (!m) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD) world = *m;
  else if (state == D3DTS_VIEW) view = *m;
  else if (state == D3DTS_PROJECTION) projection = *m;
  else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8) textureTransforms[state - D3DTS_TEXTURE0] = *m;
  else return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD) *m = world;
  else if (state == D3DTS_VIEW) *m = view;
  else if (state == D3DTS_PROJECTION) *m = projection;
  else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8) *m = textureTransforms[state - D3DTS_TEXTURE0];
  else return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* vp) {
  record("SetViewport", {vp ? vp->X : 0, vp ? vp->Y : 0, vp ? vp->Width : 0, vp ? vp->Height : 0,
                         vp ? fbits(vp->MinZ) : 0, vp ? fbits(vp->MaxZ) : 0});
  if (HRESULT f = fault("SetViewport")) return f;
  if (!vp || !colourTarget) return D3DERR_INVALIDCALL;
  // The sums are made in 64 bits so that a huge X plus Width cannot wrap around. The depth range
  // is tested for being right and then negated, so a NaN, for which each comparison is false, is
  // refused as well.
  if (uint64_t(vp->X) + vp->Width > colourTarget->desc.Width || uint64_t(vp->Y) + vp->Height > colourTarget->desc.Height ||
      !(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ))
    return D3DERR_INVALIDCALL;
  viewport = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* m) {
  record("SetMaterial", {pbits(m)});
  if (!m) return D3DERR_INVALIDCALL;
  material = *m;
  return D3D_OK;
}
HRESULT Device::GetMaterial(D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  *m = material;
  return D3D_OK;
}
// Stores a copy of the light without switching it on; LightEnable does that.
HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  record("SetLight", {index, pbits(light)});
  if (!light || index > 4096) return D3DERR_INVALIDCALL;
  // The two vectors grow together and stay the same length. Setting light 5 first also creates
  // lights 0 to 4, zeroed and disabled. The limit on the index keeps a wild value from allocating
  // a huge list.
  if (lights.size() <= index) {
    lights.resize(index + 1, D3DLIGHT8{});
    lightEnabled.resize(index + 1, 0);
  }
  lights[index] = *light;
  return D3D_OK;
}
HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  if (!light || index >= lights.size()) return D3DERR_INVALIDCALL;
  *light = lights[index];
  return D3D_OK;
}
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  record("LightEnable", {index, uint64_t(enable)});
  if (index > 4096) return D3DERR_INVALIDCALL;
  if (lights.size() <= index) {
    // Enabling a light never set gives it the default directional light.
    D3DLIGHT8 def{};
    def.Type = 3;
    def.Diffuse = {1, 1, 1, 0};
    def.Direction = {0, 0, 1};
    // Any lower lights that did not exist yet get the same default, but stay disabled.
    lights.resize(index + 1, def);
    lightEnabled.resize(index + 1, 0);
  }
  lightEnabled[index] = enable ? 1 : 0;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  record("SetRenderState", {state, value});
  if (HRESULT f = fault("SetRenderState")) return f;
  if (state >= D3D8_RENDER_STATE_COUNT) return D3DERR_INVALIDCALL;
  renderStates[state] = value;
  return D3D_OK;
}
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || state >= D3D8_RENDER_STATE_COUNT) return D3DERR_INVALIDCALL;
  *value = renderStates[state];
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  record("SetTexture", {stage, pbits(texture)});
  if (HRESULT f = fault("SetTexture")) return f;
  if (stage >= D3D8_STAGE_COUNT) return D3DERR_INVALIDCALL;
  textures[stage] = texture;  // the device holds no reference, so the game's release frees it
  return D3D_OK;
}
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (!texture || stage >= D3D8_STAGE_COUNT) return D3DERR_INVALIDCALL;
  *texture = textures[stage];
  // A reference for the caller, even though the stage itself holds none. An empty stage returns
  // null with D3D_OK.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}
HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  record("SetTextureStageState", {stage, type, value});
  if (HRESULT f = fault("SetTextureStageState")) return f;
  if (stage >= D3D8_STAGE_COUNT || type >= D3D8_STAGE_STATE_COUNT) return D3DERR_INVALIDCALL;
  stageStates[stage][type] = value;
  return D3D_OK;
}
HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= D3D8_STAGE_COUNT || type >= D3D8_STAGE_STATE_COUNT) return D3DERR_INVALIDCALL;
  *value = stageStates[stage][type];
  return D3D_OK;
}

namespace {
// Number of vertices, or of indices, that a draw of count primitives reads: 4 triangles take 12 as
// a list and 6 as a strip. An unknown type gives 0, which the draw calls refuse.
uint32_t vertices_for(D3DPRIMITIVETYPE type, uint32_t count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
  }
}
}  // namespace

// Finds the vertex inputs behind the current handle: from the shader's declaration for an odd
// handle, or worked out from the vertex format code for an even one. Null means an odd handle that
// names no known shader.
const std::vector<DeclInput>* Device::current_inputs() const {
  if (vertexShader & 1) {
    auto it = vertexShaders.find(vertexShader);
    return it == vertexShaders.end() ? nullptr : &it->second.inputs;
  }
  // Remembers the last layout, so repeated draws with one format skip the map search. The pointer
  // into the map stays valid when further layouts are added, because std::map does not move its
  // elements.
  if (layoutFvf != vertexShader || !layoutInputs) {
    auto it = fvfLayouts.find(vertexShader);
    if (it == fvfLayouts.end()) it = fvfLayouts.emplace(vertexShader, fvf_inputs(vertexShader)).first;
    layoutInputs = &it->second;
    layoutFvf = vertexShader;
  }
  return layoutInputs;
}

// Checks that the last vertex of a draw has all its inputs inside the data, so that vertices
// before it fit as well. last is counted from first; a non-zero upStride means the data comes from
// a user pointer instead of the bound streams.
bool Device::inputs_fit(uint64_t first, uint64_t last, uint32_t upStride) const {
  const std::vector<DeclInput>* inputs = current_inputs();
  if (!inputs) return true;  // nothing is drawn
  for (const DeclInput& in : *inputs) {
    uint64_t stride, size;
    if (upStride) {
      if (in.stream != 0) continue;  // no buffer behind it: the input reads a constant
      stride = upStride;
      // The caller vouches for the length of user data. With this size the test below comes down
      // to whether each input ends within one stride.
      size = (last + 1) * upStride;
    } else {
      const VertexBuffer* vb = streams[in.stream];
      // A stream without a buffer or with stride 0 has no memory to overrun.
      if (!vb || strides[in.stream] == 0) continue;
      stride = strides[in.stream];
      size = vb->mem.size();
    }
    // With stride 32 and last vertex 3, an 8-byte input at offset 24 ends at 96 + 24 + 8 = 128,
    // which just fits a buffer of 128 bytes. The 64-bit numbers keep large values from wrapping.
    if ((first + last) * stride + in.offset + decl_type_bytes(in.type) > size) return false;
  }
  return true;
}

HRESULT Device::draw_common(const DrawCall& call) {
  // The count needs its own test because a strip or fan of 0 primitives still gives 2 vertices,
  // which passes the callers' checks for zero.
  if (call.primitiveCount == 0 || vertices_for(call.type, call.primitiveCount) == 0) return D3DERR_INVALIDCALL;
  gl_draw(call);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  record("DrawPrimitive", {type, start, count});
  if (HRESULT f = fault("DrawPrimitive")) return f;
  uint32_t n = vertices_for(type, count);
  VertexBuffer* vb = streams[0];
  // Checks whole vertices in stream 0. A triangle list from vertex 2 with one triangle and stride
  // 32 needs (2 + 3) * 32 = 160 bytes. A zero n is caught here, before n - 1 is formed below.
  if (!vb || strides[0] == 0 || n == 0 || (uint64_t(start) + n) * strides[0] > vb->mem.size()) return D3DERR_INVALIDCALL;
  // The last vertex must hold every input, in every stream the shader reads.
  if (!inputs_fit(start, n - 1, 0)) return D3DERR_INVALIDCALL;
  return draw_common({type, count, n, nullptr, strides[0], start, nullptr, D3DFMT_INDEX16, 0, 0});
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT count) {
  record("DrawIndexedPrimitive", {type, minIndex, numVertices, startIndex, count});
  if (HRESULT f = fault("DrawIndexedPrimitive")) return f;
  uint32_t n = vertices_for(type, count);
  VertexBuffer* vb = streams[0];
  if (!vb || !indices || strides[0] == 0 || n == 0) return D3DERR_INVALIDCALL;
  uint32_t isize = indices->format == D3DFMT_INDEX32 ? 4 : 2;
  // The index range is checked first, because the loop below reads all n indices from memory.
  if ((uint64_t(startIndex) + n) * isize > indices->mem.size()) return D3DERR_INVALIDCALL;
  // Every index must name a vertex inside the bound buffer.
  uint64_t vcount = vb->mem.size() / strides[0];
  uint32_t highest = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t ix;
    if (isize == 2) {
      uint16_t v;
      // The index memory is a byte array, so the value is copied out instead of being read through
      // a cast pointer.
      std::memcpy(&v, indices->mem.data() + (size_t(startIndex) + i) * 2, 2);
      ix = v;
    } else {
      std::memcpy(&ix, indices->mem.data() + (size_t(startIndex) + i) * 4, 4);
    }
    // The base vertex is added to each index, so the sum is what has to lie within the buffer. It
    // is made in 64 bits, as a 32-bit sum could wrap to a small number and pass.
    if (uint64_t(ix) + baseVertex >= vcount) return D3DERR_INVALIDCALL;
    highest = std::max(highest, ix);
  }
  // Testing the highest index once covers all the lower ones.
  if (!inputs_fit(0, uint64_t(highest) + baseVertex, 0)) return D3DERR_INVALIDCALL;
  return draw_common({type, count, numVertices, nullptr, strides[0], 0, nullptr, indices->format, startIndex, baseVertex, true});
}

// Draws from memory the caller supplies. A refused call returns before the bindings are cleared,
// so stream 0 and the indices survive it.
HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  record("DrawPrimitiveUP", {type, count, pbits(data), stride});
  if (HRESULT f = fault("DrawPrimitiveUP")) return f;
  uint32_t n = vertices_for(type, count);
  // n is tested for zero before n - 1 is used, since the tests run from left to right.
  if (!data || stride == 0 || n == 0 || !inputs_fit(0, n - 1, stride)) return D3DERR_INVALIDCALL;
  // As on the device, a user-pointer draw unbinds stream 0 and the indices.
  streams[0] = nullptr;
  strides[0] = 0;
  indices = nullptr;
  return draw_common({type, count, n, static_cast<const uint8_t*>(data), stride, 0, nullptr, D3DFMT_INDEX16, 0, 0});
}

// Like DrawPrimitiveUP, but with the caller's own indices. They count from the start of data, not
// from minIndex, so data must reach up to minIndex + numVertices vertices.
HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* ix, D3DFORMAT indexFormat, const void* data, UINT stride) {
  record("DrawIndexedPrimitiveUP", {type, minIndex, numVertices, count, pbits(ix), indexFormat, pbits(data), stride});
  if (HRESULT f = fault("DrawIndexedPrimitiveUP")) return f;
  uint32_t n = vertices_for(type, count);
  if (!data || !ix || stride == 0 || n == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v = indexFormat == D3DFMT_INDEX16 ? static_cast<const uint16_t*>(ix)[i] : static_cast<const uint32_t*>(ix)[i];
    // An index beyond the announced range would read past the vertex data the caller promised.
    if (v >= minIndex + numVertices) return D3DERR_INVALIDCALL;
  }
  if (!inputs_fit(0, uint64_t(minIndex) + numVertices - 1, stride)) return D3DERR_INVALIDCALL;
  // After this the game has to bind stream 0 and the indices again before a draw from buffers.
  streams[0] = nullptr;
  strides[0] = 0;
  indices = nullptr;
  // The vertex count includes those below minIndex, because the indices start from vertex 0 of
  // data.
  return draw_common({type, count, minIndex + numVertices, static_cast<const uint8_t*>(data), stride, 0, ix, indexFormat, 0, 0});
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  record("SetStreamSource", {stream, pbits(buffer), stride});
  if (HRESULT f = fault("SetStreamSource")) return f;
  if (stream >= streams.size()) return D3DERR_INVALIDCALL;
  // Takes no reference, and null unbinds the stream. The VertexBuffer destructor clears the slot
  // if the buffer goes away while bound.
  streams[stream] = static_cast<VertexBuffer*>(buffer);
  strides[stream] = stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT base) {
  record("SetIndices", {pbits(buffer), base});
  if (HRESULT f = fault("SetIndices")) return f;
  indices = static_cast<IndexBuffer*>(buffer);
  // Kept with the indices and added to each index at draw time, so one index list can serve
  // several places in a vertex buffer.
  baseVertex = base;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  record("SetVertexShader", {handle});
  if (HRESULT f = fault("SetVertexShader")) return f;
  // Any handle is accepted here. An odd one that names no shader shows up at draw time, where
  // current_inputs finds nothing.
  vertexShader = handle;
  return D3D_OK;
}
HRESULT Device::GetVertexShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = vertexShader;
  return D3D_OK;
}
HRESULT Device::SetPixelShader(DWORD handle) {
  record("SetPixelShader", {handle});
  if (HRESULT f = fault("SetPixelShader")) return f;
  pixelShader = handle;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  record("SetVertexShaderConstant", {reg, pbits(data), count});
  if (HRESULT f = fault("SetVertexShaderConstant")) return f;
  // A register is four floats or 16 bytes, so the vector holds 96 of them. Writing 2 registers
  // from 95 on would end at 97 and is refused; the 64-bit sum keeps a huge reg from wrapping.
  if (!data || uint64_t(reg) + count > vsConstants.size() / 4) return D3DERR_INVALIDCALL;
  std::memcpy(vsConstants.data() + size_t(reg) * 4, data, size_t(count) * 16);
  return D3D_OK;
}
HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || uint64_t(reg) + count > vsConstants.size() / 4) return D3DERR_INVALIDCALL;
  std::memcpy(data, vsConstants.data() + size_t(reg) * 4, size_t(count) * 16);
  return D3D_OK;
}
HRESULT Device::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
  record("SetPixelShaderConstant", {reg, pbits(data), count});
  if (HRESULT f = fault("SetPixelShaderConstant")) return f;
  // The same check against the 8 pixel shader registers.
  if (!data || uint64_t(reg) + count > psConstants.size() / 4) return D3DERR_INVALIDCALL;
  std::memcpy(psConstants.data() + size_t(reg) * 4, data, size_t(count) * 16);
  return D3D_OK;
}
HRESULT Device::GetPixelShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || uint64_t(reg) + count > psConstants.size() / 4) return D3DERR_INVALIDCALL;
  std::memcpy(data, psConstants.data() + size_t(reg) * 4, size_t(count) * 16);
  return D3D_OK;
}

// --- the Direct3D object --------------------------------------------------------------------

UINT Direct3D::GetAdapterCount() { return UINT(specs.size()); }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (HRESULT f = fault_direct("GetAdapterIdentifier")) return f;
  if (!id || adapter >= specs.size()) return D3DERR_INVALIDCALL;
  *id = {};
  std::snprintf(id->Driver, sizeof id->Driver, "%s", "ravvik-gl");
  // snprintf cuts a long description to the field and still ends it with a zero.
  std::snprintf(id->Description, sizeof id->Description, "%s", specs[adapter].description.c_str());
  return D3D_OK;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) {
  // An unknown adapter has 0 modes, so a loop that lists modes ends without an error code.
  return adapter < specs.size() ? UINT(specs[adapter].modes.size()) : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  if (HRESULT f = fault_direct("EnumAdapterModes")) return f;
  if (!out || adapter >= specs.size() || mode >= specs[adapter].modes.size()) return D3DERR_INVALIDCALL;
  *out = specs[adapter].modes[mode];
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (HRESULT f = fault_direct("GetAdapterDisplayMode")) return f;
  if (!out || adapter >= specs.size()) return D3DERR_INVALIDCALL;
  *out = specs[adapter].desktop;
  return D3D_OK;
}

// Answers from the adapter's lists. Depth use is looked at first, then render target use, and
// anything else counts as a plain texture. Depth textures have their own list and can also be
// ruled out for a display mode.
HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT format) {
  if (adapter >= specs.size()) return D3DERR_INVALIDCALL;
  const auto& s = specs[adapter];
  bool ok;
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    ok = rtype == D3DRTYPE_TEXTURE
             ? s.depthTextureFormats.count(format) > 0 && s.noDepthTextureModes.count(adapterFormat) == 0
             : s.depthFormats.count(format) > 0;
  else if (usage & D3DUSAGE_RENDERTARGET)
    ok = s.renderTargetFormats.count(format) > 0;
  else
    ok = s.textureFormats.count(format) > 0;
  return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depthFormat) {
  if (adapter >= specs.size()) return D3DERR_INVALIDCALL;
  // The depth format alone decides; the adapter and target formats are accepted without a look.
  return specs[adapter].depthFormats.count(depthFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE ms) {
  if (adapter >= specs.size()) return D3DERR_INVALIDCALL;
  if (ms == D3DMULTISAMPLE_NONE) return D3D_OK;
  return specs[adapter].multiSampleTypes.count(ms) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (HRESULT f = fault_direct("GetDeviceCaps")) return f;
  if (!caps || adapter >= specs.size()) return D3DERR_INVALIDCALL;
  *caps = specs[adapter].caps;
  caps->DeviceType = type;
  caps->AdapterOrdinal = adapter;
  return D3D_OK;
}

// Checks the parameters, builds the device of the chosen kind and starts it. The out pointer stays
// null unless all of that succeeds.
HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE, void* focusWindow, DWORD behaviour,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (HRESULT f = fault_direct("CreateDevice")) return f;
  if (!params || adapter >= specs.size() || params->BackBufferWidth == 0 || params->BackBufferHeight == 0 ||
      params->BackBufferWidth > 8192 || params->BackBufferHeight > 8192)
    return D3DERR_INVALIDCALL;
  if (params->EnableAutoDepthStencil && !specs[adapter].depthFormats.count(params->AutoDepthStencilFormat))
    return D3DERR_INVALIDCALL;
  // Written straight into the trace, since there is no device yet whose record() could do it.
  if (gKind == d3d8host::DeviceKind::Trace)
    gTrace.push_back({"CreateDevice", {adapter, pbits(focusWindow), behaviour, params->BackBufferWidth,
                                        params->BackBufferHeight, uint64_t(params->BackBufferFormat)}});
  Device* device = gKind == d3d8host::DeviceKind::Gl ? make_gl_device(this, adapter, *params)
                                                    : new Device(this, adapter, *params);
  if (HRESULT hr = device->start()) {
    // A device that fails to start is given up here, together with whatever it had already set up,
    // and the reason goes to the caller.
    device->Release();
    return hr;
  }
  *out = device;
  return D3D_OK;
}

// Device::fault for the Direct3D object. Both use the same table, so a failure set for
// "GetDeviceCaps" also hits the device's method of that name, which forwards here.
HRESULT Direct3D::fault_direct(const char* method) {
  auto it = gFailures.find(method);
  if (it == gFailures.end()) return D3D_OK;
  Failure& f = it->second;
  if (f.skip > 0) {
    --f.skip;
    return D3D_OK;
  }
  HRESULT hr = f.result;
  if (f.count > 0 && --f.count == 0) gFailures.erase(it);
  return hr;
}

}  // namespace d3d8impl

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  // A null result is the one way to report failure here: either a scripted one or an SDK version
  // other than the expected one.
  if (d3d8impl::gFailCreate || sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new d3d8impl::Direct3D(d3d8impl::adapter_store());
}

// --- host controls --------------------------------------------------------------------------

namespace d3d8host {
using namespace d3d8impl;

// Describes the default adapter: its modes, capabilities and format lists. The Direct3D queries
// and CreateTexture answer from such a description, so a test can pass an altered copy to
// set_adapters.
AdapterSpec gl_adapter() {
  AdapterSpec s;
  const D3DFORMAT colour[] = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
  // Four sizes in two formats make 8 modes, listed size by size: mode 0 is 640 x 480 in 16 bits,
  // mode 1 the same in 32 bits and mode 2 is 800 x 600 in 16 bits.
  for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 1024u}})
    for (D3DFORMAT f : colour) s.modes.push_back({w, h, 60, f});
  D3DCAPS8& c = s.caps;
  c.DeviceType = D3DDEVTYPE_HAL;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  c.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS;
  c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  c.MaxTextureWidth = c.MaxTextureHeight = 4096;
  c.MaxAnisotropy = 16;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 4;
  c.MaxActiveLights = 8;
  c.MaxVertexBlendMatrices = 4;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 16;
  c.MaxStreamStride = 255;
  c.VertexShaderVersion = d3d_vs_version(1, 1);
  // Has to agree with the 96 registers that reset_value_store allocates.
  c.MaxVertexShaderConst = 96;
  c.PixelShaderVersion = d3d_ps_version(1, 1);
  c.MaxPixelShaderValue = 1.0f;
  s.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                      D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8,
                      D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
  s.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  s.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  // D32 is missing here although it is a depth format above, so it works as a depth surface but is
  // refused as a depth texture.
  s.depthTextureFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
  return s;
}

void set_adapters(const std::vector<AdapterSpec>& specs) { adapter_store() = specs; }
const std::vector<AdapterSpec>& adapters() { return adapter_store(); }
void set_device_kind(DeviceKind kind) { gKind = kind; }
DeviceKind device_kind() { return gKind; }

// Sets the rule for one method, replacing an earlier rule for it along with what was left of its
// counts. The name must match the string the method passes to fault() or fault_direct().
void fail_call(const std::string& method, HRESULT result, int count, int skip) {
  gFailures[method] = {result, count, skip};
}
void fail_create(bool on) { gFailCreate = on; }
// Starts a loss at once: Present fails from the next call on, until a Reset gets through. Both
// counts may be 0, and then the device can be reset right away.
void script_device_loss(int lostChecks, int failedResets) {
  LossScript& l = loss();
  l.lostChecks = lostChecks;
  l.failedResets = failedResets;
  l.active = true;
}
// Also ends a scripted device loss without a Reset, so the device keeps its state and surfaces.
void clear_faults() {
  gFailures.clear();
  gFailCreate = false;
  loss() = {};
}

// Writes the call as name and decimal arguments, such as "DrawPrimitive(4, 0, 2)". Floats appear
// as the number of their bit pattern and pointers as addresses.
std::string Call::text() const {
  std::string out = method + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    // Room enough: a separator of 2 characters, at most 20 digits and the closing zero make 23.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%" PRIu64, i ? ", " : "", args[i]);
    out += buf;
  }
  return out + ")";
}
// Refers to the live list, which grows and may drop its older half as calls are recorded, so
// references to entries must not be kept across device calls.
const std::vector<Call>& trace() { return gTrace; }
void clear_trace() { gTrace.clear(); }
void set_recording(bool on) { gRecording = on; }
// Returns copies in the order of the calls, so the result stays usable after clear_trace. The name
// has to match in full, including a prefix such as "VertexBuffer::".
std::vector<Call> calls_of(const std::string& method) {
  std::vector<Call> out;
  for (const Call& c : gTrace)
    if (c.method == method) out.push_back(c);
  return out;
}

uint64_t gl_calls() { return gGlCalls; }
void reset_gl_calls() { gGlCalls = 0; }
uint64_t device_calls() { return gDeviceCalls; }
void reset_device_calls() { gDeviceCalls = 0; }
void set_window_lookup(WindowLookup lookup) { gWindowLookup = lookup; }
void set_present_pacing(bool on) { gPacing = on; }
void set_persistent_streaming(bool on) { gPersistentStreaming = on; }
bool gamma_applied_at_present() { return gGammaAtPresent; }
SDL_Window* gl_device_window() { return gGlDeviceWindow; }

}  // namespace d3d8host
