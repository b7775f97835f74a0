#pragma once
// Inside of the Direct3D 8 stand-in: the objects, the device core (value store, trace, scripted
// failures) and the hooks through which the GL device does the real work. Only src/host uses it.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "host/d3d8shader.h"

namespace d3d8impl {

class Device;
class Texture;

// Bytes per pixel of a plain format, 0 for block-compressed and unknown ones.
uint32_t format_bytes(D3DFORMAT f);
bool format_is_block(D3DFORMAT f);
bool format_is_depth(D3DFORMAT f);
// Row pitch and total size of one level in the device's memory layout.
uint32_t level_pitch(D3DFORMAT f, uint32_t width);
uint32_t level_rows(D3DFORMAT f, uint32_t height);

class Surface : public IDirect3DSurface8 {
 public:
  Surface(Device* device, Texture* parent, uint32_t level, const D3DSURFACE_DESC& desc, bool ownsDeviceRef);
  ~Surface() override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;

  Device* device;
  Texture* parent;  // null for stand-alone surfaces
  uint32_t level;
  D3DSURFACE_DESC desc;
  std::vector<uint8_t> mem;  // the device-layout copy that locks hand out
  uint32_t pitch = 0;
  bool locked = false;
  DWORD lockFlags = 0;
  bool ownsDeviceRef;
  // GL side (0 on the trace device): the texture holding the picture, and whether mem is newer.
  uint32_t glTexture = 0;
  bool memNewer = false;
  bool isRenderable() const { return desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL); }
};

class Texture : public IDirect3DTexture8 {
 public:
  Texture(Device* device, uint32_t w, uint32_t h, uint32_t levels, DWORD usage, D3DFORMAT f, D3DPOOL pool);
  ~Texture() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return DWORD(levels.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  Device* device;
  std::vector<Surface*> levels;
  D3DFORMAT format;
  DWORD usage;
  D3DPOOL pool;
  uint32_t glTexture = 0;
  bool dirty = true;  // some level's memory is newer than the GL copy
  // The sampling the GL texture was last given (GL filter, wrap and border values; 0 not yet).
  struct GlSampling {
    int32_t mag = 0, min = 0, wrapS = 0, wrapT = 0;
    int32_t compare = 0;  // the depth comparison mode (GL_NONE or compare to the reference)
    uint32_t border = 0;
    bool borderSet = false;
  } glSampling;
};

class VertexBuffer : public IDirect3DVertexBuffer8 {
 public:
  VertexBuffer(Device* device, uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~VertexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  Device* device;
  std::vector<uint8_t> mem;
  DWORD usage, fvf;
  D3DPOOL pool;
  bool locked = false;
  bool dirty = true;
  uint32_t glBuffer = 0;
};

class IndexBuffer : public IDirect3DIndexBuffer8 {
 public:
  IndexBuffer(Device* device, uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~IndexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  Device* device;
  std::vector<uint8_t> mem;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  bool locked = false;
  bool dirty = true;
  uint32_t glBuffer = 0;
};

class Direct3D;

// One input of a vertex declaration: where it is read and the v register it feeds.
struct DeclInput {
  uint32_t stream, offset, reg, type;
};
// A created shader: its tokens, its translation and (vertex shaders) its declaration.
struct ShaderObject {
  bool pixel = false;
  std::vector<DWORD> function;
  std::vector<DeclInput> inputs;
  d3d8shader::Result translated;
};
// Token counts of a declaration and of a shader function up to and including their end tokens;
// 0 when no end is found within the limits (or an instruction is unknown).
size_t declaration_length(const DWORD* tokens);
size_t function_length(const DWORD* tokens);
// Reads a declaration into inputs; false with why when it names a bad register, type or stream.
bool parse_declaration(const DWORD* tokens, size_t count, std::vector<DeclInput>& inputs, std::string& why);
uint32_t decl_type_bytes(uint32_t type);
// The inputs a draw reads for a fixed-function vertex format, as declaration inputs of stream 0
// (reg: 0 position, 1 diffuse, 2 specular, 3 normal, 4-7 the first four coordinate sets).
std::vector<DeclInput> fvf_inputs(DWORD fvf);

// Everything a draw needs, gathered by the core for the GL device.
struct DrawCall {
  D3DPRIMITIVETYPE type;
  uint32_t primitiveCount;
  uint32_t vertexCount;   // vertices the primitives use
  const uint8_t* vertices;  // user pointer (UP draws) or null
  uint32_t stride;
  uint32_t firstVertex;     // into the stream-0 buffer
  const void* indices;      // user pointer (UP draws) or null
  D3DFORMAT indexFormat;
  uint32_t firstIndex;      // into the index buffer
  uint32_t baseVertex;
  bool indexed = false;     // draws through the bound index buffer (DrawIndexedPrimitive)
};

class Device : public IDirect3DDevice8 {
 public:
  Device(Direct3D* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& params);
  ~Device() override;
  // Creates the back buffer and the automatic depth surface; false on failure.
  virtual HRESULT start();

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, void* window, const void* dirty) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* dest) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, BOOL lockable,
                             IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                    IDirect3DSurface8** surface) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count, IDirect3DSurface8* dest,
                    const POINT* points) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const void* rects, DWORD flags, DWORD colour, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT count) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                 const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override;

  // Bookkeeping used by the objects.
  void resource_born(D3DPOOL pool) { if (pool == D3DPOOL_DEFAULT) ++defaultPoolAlive; }
  void resource_died(D3DPOOL pool) { if (pool == D3DPOOL_DEFAULT) --defaultPoolAlive; }
  void record(const char* method, std::initializer_list<uint64_t> args);
  HRESULT fault(const char* method);

  // Hooks of the GL device; the trace device keeps the defaults.
  virtual HRESULT gl_start() { return D3D_OK; }
  virtual void gl_resize_back_buffer() {}
  virtual void gl_clear(DWORD, DWORD, float, DWORD) {}
  virtual void gl_present() {}
  virtual void gl_draw(const DrawCall&) {}
  virtual void gl_read_surface(Surface*) {}    // GL picture -> mem
  virtual void gl_write_surface(Surface*) {}   // mem -> GL picture (render surfaces)
  virtual void gl_forget_texture(Texture*) {}
  virtual void gl_forget_surface(Surface*) {}
  virtual void gl_forget_buffer(uint32_t&) {}
  virtual void gl_copy(Surface*, const RECT&, Surface*, POINT) {}
  virtual void gl_read_front(std::vector<uint8_t>&) {}  // the presented picture as B, G, R, A rows
  virtual bool is_gl() const { return false; }
  // A translated shader is compiled on the GL device; a failure refuses the creation.
  virtual bool gl_create_shader(DWORD, ShaderObject&) { return true; }
  virtual void gl_delete_shader(DWORD, bool) {}

  Direct3D* d3d;
  UINT adapter;
  D3DPRESENT_PARAMETERS params;
  Surface* backBuffer = nullptr;
  Surface* autoDepth = nullptr;
  Surface* colourTarget = nullptr;  // held references
  Surface* depthTarget = nullptr;
  bool inScene = false;
  int defaultPoolAlive = 0;

  // The value store.
  std::array<DWORD, D3D8_RENDER_STATE_COUNT> renderStates{};
  std::array<std::array<DWORD, D3D8_STAGE_STATE_COUNT>, D3D8_STAGE_COUNT> stageStates{};
  std::array<IDirect3DBaseTexture8*, D3D8_STAGE_COUNT> textures{};
  D3DMATRIX world{}, view{}, projection{};
  std::array<D3DMATRIX, 8> textureTransforms{};
  D3DVIEWPORT8 viewport{};
  D3DMATERIAL8 material{};
  std::vector<D3DLIGHT8> lights;
  std::vector<uint8_t> lightEnabled;
  D3DGAMMARAMP gamma{};
  std::array<VertexBuffer*, 16> streams{};
  std::array<uint32_t, 16> strides{};
  IndexBuffer* indices = nullptr;
  uint32_t baseVertex = 0;
  DWORD vertexShader = 0;
  DWORD pixelShader = 0;
  std::vector<float> vsConstants, psConstants;
  std::map<DWORD, ShaderObject> vertexShaders, pixelShaders;
  DWORD nextVertexShader = 0x10001, nextPixelShader = 1;  // vertex shader handles stay odd
  std::vector<uint8_t> front;  // the trace device's presented picture (B, G, R, A rows)
  uint32_t presentedWidth = 0, presentedHeight = 0;  // the size of the last presented picture, 0 before any

 protected:
  void reset_value_store();
  HRESULT make_back_buffers();
  void drop_back_buffers();
  void soft_clear(Surface* s, DWORD colour);
  HRESULT draw_common(const DrawCall& call);
  // True when every input the current vertex shader or format reads lies inside its stream for
  // vertices 0..last (from the draw's first vertex); a user-pointer draw (upStride non-zero) has
  // only stream 0, last + 1 vertices of upStride bytes.
  bool inputs_fit(uint64_t first, uint64_t last, uint32_t upStride) const;
  // The inputs the current vertex shader or vertex format reads; null for a deleted or unknown
  // shader handle. Each format's layout is built once, when it is first drawn with.
  const std::vector<DeclInput>* current_inputs() const;

 private:
  mutable DWORD layoutFvf = ~0u;
  mutable const std::vector<DeclInput>* layoutInputs = nullptr;
  mutable std::map<DWORD, std::vector<DeclInput>> fvfLayouts;  // each format's, made on first use
};

// The Direct3D object: adapters and their answers from d3d8host::adapters().
class Direct3D : public IDirect3D8 {
 public:
  explicit Direct3D(const std::vector<d3d8host::AdapterSpec>& specs) : specs(specs) {}
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE rtype, D3DFORMAT format) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT targetFormat,
                                 D3DFORMAT depthFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE ms) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, void* focusWindow, DWORD behaviour,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

  HRESULT fault_direct(const char* method);
  std::vector<d3d8host::AdapterSpec> specs;
};

// The GL device (d3d8_gl.cpp).
Device* make_gl_device(Direct3D* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& params);

// Shared switches of the host controls.
extern bool gRecording;
extern bool gPacing;
extern bool gPersistentStreaming;
extern uint64_t gGlCalls;
extern uint64_t gDeviceCalls;
extern d3d8host::WindowLookup gWindowLookup;
extern bool gGammaAtPresent;
extern SDL_Window* gGlDeviceWindow;

// Device-loss script state, read by TestCooperativeLevel, Present and Reset.
struct LossScript {
  int lostChecks = 0;
  int failedResets = 0;
  bool active = false;  // lost or waiting for a reset
};
LossScript& loss();

}  // namespace d3d8impl
