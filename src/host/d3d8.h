/*
 * Gives a renderer the constants, records and abstract interfaces of a Direct3D 8 style graphics
 * API. Control starts at Direct3DCreate8, whose IDirect3D8 answers questions about adapters, modes
 * and formats and then creates an IDirect3DDevice8. The device makes textures, buffers and
 * surfaces, holds the current state and bindings, and draws with whatever is set at the time of
 * the call, so state has to be set before the draw that needs it. Objects share one reference
 * count scheme through D3D8Object, and most calls report their outcome as an HRESULT. Enum values
 * and record layouts form a contract with callers and stored data, so renumbering or reordering
 * them changes meaning without a compile error.
 */
#pragma once
// Direct3D 8 stand-in: the subset of the device interfaces the renderer calls, under the names it
// uses, written from what the renderer expects of them. Promises: the constants keep the numbers
// the game's data and render lists hold; every device keeps the full value store of render,
// texture-stage and transform state with the start values a fresh device has; two devices sit
// behind it (GL 3.3 core through SDL, and a trace device that records every call). Differs: no
// COM (no QueryInterface, objects are plain classes with AddRef/Release); adapters, modes, caps
// and format answers come from a configurable description (d3d8host::AdapterSpec) rather than
// a driver; device loss never happens by itself and is scripted through d3d8host::faults().
#include <cstddef>
#include <cstdint>

using HRESULT = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;

constexpr HRESULT D3D_OK = 0;
// The codes below have the top bit set, so the conversion to the signed HRESULT makes them
// negative. That is what lets a caller test for failure with a plain less-than-zero check, while
// D3D_OK stays at zero.
constexpr HRESULT hr_code(uint32_t v) { return HRESULT(v); }
constexpr HRESULT E_FAIL = hr_code(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = hr_code(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = hr_code(0x80070057u);
// Joins the fixed upper half 0x8876 with a decimal code in the lower 16 bits, so the code must
// stay below 65536. For example 2156 is 0x86C, which makes D3DERR_INVALIDCALL 0x8876086C.
constexpr HRESULT d3derr(uint32_t code) { return hr_code(0x88760000u | code); }
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = d3derr(380);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = d3derr(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = d3derr(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = d3derr(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = d3derr(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = d3derr(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = d3derr(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = d3derr(2078);
constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = d3derr(2079);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = d3derr(2081);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = d3derr(2082);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = d3derr(2086);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = d3derr(2087);
constexpr HRESULT D3DERR_NOTFOUND = d3derr(2150);
constexpr HRESULT D3DERR_MOREDATA = d3derr(2151);
// Lost and not-reset are two steps of one recovery. In Direct3D a lost device cannot be reset yet
// and the caller keeps polling TestCooperativeLevel; once that returns D3DERR_DEVICENOTRESET the
// caller may call Reset.
constexpr HRESULT D3DERR_DEVICELOST = d3derr(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = d3derr(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = d3derr(2154);
constexpr HRESULT D3DERR_INVALIDDEVICE = d3derr(2155);
constexpr HRESULT D3DERR_INVALIDCALL = d3derr(2156);

constexpr UINT D3D_SDK_VERSION = 220;

// Packs four characters with the first in the lowest byte, so on a little-endian machine the value
// lies in memory in reading order. DXT1 becomes 0x31545844. The uint8_t casts come first because a
// plain char may be signed, and a negative one would otherwise spread its sign over the upper
// bytes.
constexpr uint32_t make_fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Small numbers and four-character codes share one value space, which is why the underlying type
// is fixed at 32 bits. Tables cannot be indexed directly by format, since the DXT and YUV values
// are far above the numbered ones.
enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20, D3DFMT_A8R8G8B8 = 21, D3DFMT_X8R8G8B8 = 22, D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24, D3DFMT_A1R5G5B5 = 25, D3DFMT_A4R4G4B4 = 26, D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28, D3DFMT_A8R3G3B2 = 29, D3DFMT_X4R4G4B4 = 30, D3DFMT_A2B10G10R10 = 31,
  D3DFMT_G16R16 = 34,
  D3DFMT_A8P8 = 40, D3DFMT_P8 = 41,
  D3DFMT_L8 = 50, D3DFMT_A8L8 = 51, D3DFMT_A4L4 = 52,
  D3DFMT_V8U8 = 60, D3DFMT_L6V5U5 = 61, D3DFMT_X8L8V8U8 = 62, D3DFMT_Q8W8V8U8 = 63,
  D3DFMT_V16U16 = 64, D3DFMT_W11V11U10 = 65, D3DFMT_A2W10V10U10 = 67,
  D3DFMT_UYVY = make_fourcc('U', 'Y', 'V', 'Y'), D3DFMT_YUY2 = make_fourcc('Y', 'U', 'Y', '2'),
  D3DFMT_DXT1 = make_fourcc('D', 'X', 'T', '1'), D3DFMT_DXT2 = make_fourcc('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = make_fourcc('D', 'X', 'T', '3'), D3DFMT_DXT4 = make_fourcc('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = make_fourcc('D', 'X', 'T', '5'),
  D3DFMT_D16_LOCKABLE = 70, D3DFMT_D32 = 71, D3DFMT_D15S1 = 73, D3DFMT_D24S8 = 75,
  D3DFMT_D16 = 80, D3DFMT_D24X8 = 77, D3DFMT_D24X4S4 = 79,
  D3DFMT_VERTEXDATA = 100, D3DFMT_INDEX16 = 101, D3DFMT_INDEX32 = 102,
};

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DRESOURCETYPE : uint32_t {
  D3DRTYPE_SURFACE = 1, D3DRTYPE_VOLUME = 2, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5, D3DRTYPE_VERTEXBUFFER = 6, D3DRTYPE_INDEXBUFFER = 7,
};
// The pool decides what survives a Reset. In Direct3D, resources in the default pool must be
// released before Reset and created again afterwards, while managed and system memory ones are
// kept.
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3, D3DSWAPEFFECT_COPY_VSYNC = 4 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DPRIMITIVETYPE : uint32_t {
  D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3, D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};
// Matrix slots, not a dense range. Texture stage n uses 16 + n, so stage 3 is 19, and the world
// matrix sits far above at 256, which a store indexed by this value has to allow for.
enum D3DTRANSFORMSTATETYPE : uint32_t {
  D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_TEXTURE0 = 16, D3DTS_WORLD = 256,
};

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1, D3DUSAGE_DEPTHSTENCIL = 0x2, D3DUSAGE_WRITEONLY = 0x8,
                D3DUSAGE_DYNAMIC = 0x200;
constexpr DWORD D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;
// Hints for dynamic buffers. Discard gives up the old contents so the caller need not wait for
// draws still using them; no-overwrite is the caller's promise to leave alone the data that
// earlier draws may still read. Breaking that promise corrupts those draws.
constexpr DWORD D3DLOCK_READONLY = 0x10, D3DLOCK_DISCARD = 0x2000, D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DSGR_NO_CALIBRATION = 0, D3DSGR_CALIBRATE = 1;
constexpr DWORD D3DENUM_NO_WHQL_LEVEL = 2;
// Direct3D expects one vertex processing mode to be chosen, software or hardware, and allows the
// pure device flag only together with hardware processing.
constexpr DWORD D3DCREATE_PUREDEVICE = 0x10, D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
                D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x00100000, D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DPRASTERCAPS_MIPMAPLODBIAS = 0x00002000;
// Each group follows the D3DTEXF values: the bit for filter f is the group's point bit shifted
// left by f - 1. For magnification, D3DTEXF_FLATCUBIC is 4, so 0x1000000 shifted by 3 gives
// 0x8000000.
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x100, D3DPTFILTERCAPS_MINFLINEAR = 0x200,
                D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400, D3DPTFILTERCAPS_MIPFPOINT = 0x10000,
                D3DPTFILTERCAPS_MIPFLINEAR = 0x20000, D3DPTFILTERCAPS_MAGFPOINT = 0x1000000,
                D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000, D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000,
                D3DPTFILTERCAPS_MAGFAFLATCUBIC = 0x8000000, D3DPTFILTERCAPS_MAGFGAUSSIANCUBIC = 0x10000000;
// The major number sits above the minor, so two vertex shader versions can be compared with
// ordinary less and greater tests. Version 1.1 is 0xFFFE0101. The minor must stay below 256 or it
// runs into the major.
constexpr DWORD d3d_vs_version(int major, int minor) { return 0xFFFE0000u | DWORD(major) << 8 | DWORD(minor); }
// Same layout with a different upper half, so 1.4 is 0xFFFF0104. A pixel shader version is
// numerically above each vertex shader version, so compare versions only within one kind.
constexpr DWORD d3d_ps_version(int major, int minor) { return 0xFFFF0000u | DWORD(major) << 8 | DWORD(minor); }

// Fixed-function vertex format bits of SetVertexShader handles (always even: the handles of
// created vertex shaders are odd).
constexpr DWORD D3DFVF_XYZ = 0x002, D3DFVF_XYZRHW = 0x004, D3DFVF_XYZB1 = 0x006, D3DFVF_XYZB2 = 0x008,
                D3DFVF_XYZB3 = 0x00A, D3DFVF_XYZB4 = 0x00C, D3DFVF_POSITION_MASK = 0x00E,
                D3DFVF_NORMAL = 0x010, D3DFVF_PSIZE = 0x020, D3DFVF_DIFFUSE = 0x040,
                D3DFVF_SPECULAR = 0x080, D3DFVF_TEXCOUNT_MASK = 0xF00, D3DFVF_TEXCOUNT_SHIFT = 8,
                D3DFVF_TEX1 = 0x100, D3DFVF_TEX2 = 0x200, D3DFVF_TEX3 = 0x300, D3DFVF_TEX4 = 0x400;
// Size of texture coordinate set i in a vertex format (two floats when none is given).
constexpr DWORD D3DFVF_TEXCOORDSIZE1(int i) { return 3u << (16 + 2 * i); }
// The two-bit size codes do not follow the number of floats: 0 means two, 1 means three, 2 means
// four and 3 means one. Set i has its field at bit 16 + 2 * i, so three floats in set 1 give
// 0x40000. Sets 0 to 7 fill the word up to bit 31; a higher index shifts out of range.
constexpr DWORD D3DFVF_TEXCOORDSIZE3(int i) { return 1u << (16 + 2 * i); }
constexpr DWORD D3DFVF_TEXCOORDSIZE4(int i) { return 2u << (16 + 2 * i); }

// Vertex declarations of CreateVertexShader: a stream token, then per input a register token (the
// v register it feeds and its data type) or a skip over some DWORDs, more streams, the end token.
constexpr DWORD D3DVSDT_FLOAT1 = 0, D3DVSDT_FLOAT2 = 1, D3DVSDT_FLOAT3 = 2, D3DVSDT_FLOAT4 = 3,
                D3DVSDT_D3DCOLOR = 4, D3DVSDT_UBYTE4 = 5, D3DVSDT_SHORT2 = 6, D3DVSDT_SHORT4 = 7;
// The top three bits of a token tell its kind, and 1 there selects a stream. Register tokens that
// follow read from this stream, with offsets counted from the start of its vertex.
constexpr DWORD D3DVSD_STREAM(DWORD stream) { return 0x20000000u | stream; }
// Puts the data type at bit 16 and the register in the low bits. A D3DVSDT_D3DCOLOR input for
// register 5 is 0x40040005.
constexpr DWORD D3DVSD_REG(DWORD reg, DWORD type) { return 0x40000000u | type << 16 | reg; }
// A skip has the same top three bits as a register token and differs by bit 28, so a decoder must
// test that bit before reading bits 16 upwards as a data type. Skipping two DWORDs, eight bytes,
// gives 0x50020000.
constexpr DWORD D3DVSD_SKIP(DWORD dwords) { return 0x50000000u | dwords << 16; }
// With all bits set, the end token also passes a test for bit 28 or bit 30 alone, so a decoder
// should compare the whole word before it takes a token apart.
constexpr DWORD D3DVSD_END() { return 0xFFFFFFFFu; }

// Render states, numbered as the device numbers them.
enum D3DRENDERSTATETYPE : uint32_t {
  // The numbering has gaps, and values travel as raw DWORDs. States that are floating point in
  // Direct3D, such as fog start, fog end, fog density and the point sizes, take the bit pattern of
  // the float: 1.0 is passed as 0x3F800000, not as 1.
  D3DRS_ZENABLE = 7, D3DRS_FILLMODE = 8, D3DRS_SHADEMODE = 9, D3DRS_LINEPATTERN = 10,
  D3DRS_ZWRITEENABLE = 14, D3DRS_ALPHATESTENABLE = 15, D3DRS_LASTPIXEL = 16, D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20, D3DRS_CULLMODE = 22, D3DRS_ZFUNC = 23, D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25, D3DRS_DITHERENABLE = 26, D3DRS_ALPHABLENDENABLE = 27, D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29, D3DRS_ZVISIBLE = 30, D3DRS_FOGCOLOR = 34, D3DRS_FOGTABLEMODE = 35,
  D3DRS_FOGSTART = 36, D3DRS_FOGEND = 37, D3DRS_FOGDENSITY = 38, D3DRS_EDGEANTIALIAS = 40,
  D3DRS_ZBIAS = 47, D3DRS_RANGEFOGENABLE = 48, D3DRS_STENCILENABLE = 52, D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54, D3DRS_STENCILPASS = 55, D3DRS_STENCILFUNC = 56, D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58, D3DRS_STENCILWRITEMASK = 59, D3DRS_TEXTUREFACTOR = 60,
  // WRAP1 to WRAP7 count up from 128 to 135, one for each texture coordinate set, and CLIPPING
  // follows directly at 136. Nothing can be inserted into this run without shifting the ones after
  // it.
  D3DRS_WRAP0 = 128, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6,
  D3DRS_WRAP7, D3DRS_CLIPPING = 136, D3DRS_LIGHTING = 137, D3DRS_AMBIENT = 139,
  D3DRS_FOGVERTEXMODE = 140, D3DRS_COLORVERTEX = 141, D3DRS_LOCALVIEWER = 142,
  D3DRS_NORMALIZENORMALS = 143, D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_SPECULARMATERIALSOURCE = 146, D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_EMISSIVEMATERIALSOURCE = 148, D3DRS_VERTEXBLEND = 151, D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_SOFTWAREVERTEXPROCESSING = 153, D3DRS_POINTSIZE = 154, D3DRS_POINTSIZE_MIN = 155,
  D3DRS_POINTSPRITEENABLE = 156, D3DRS_POINTSCALEENABLE = 157, D3DRS_POINTSCALE_A = 158,
  D3DRS_POINTSCALE_B = 159, D3DRS_POINTSCALE_C = 160, D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162, D3DRS_PATCHEDGESTYLE = 163, D3DRS_PATCHSEGMENTS = 164,
  D3DRS_DEBUGMONITORTOKEN = 165, D3DRS_POINTSIZE_MAX = 166, D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
  D3DRS_COLORWRITEENABLE = 168, D3DRS_TWEENFACTOR = 170, D3DRS_BLENDOP = 171,
  D3DRS_POSITIONORDER = 172, D3DRS_NORMALORDER = 173,
};
// Array length for a store indexed by render state number. The highest state above is 173, so it
// fits with room to spare; a new state numbered 176 or more needs this raised.
constexpr uint32_t D3D8_RENDER_STATE_COUNT = 176;

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  // As with render states, the fractional ones here, the bump matrix entries, the bump luminance
  // values and the mip bias, carry float bit patterns in a DWORD. ADDRESSW stands apart from
  // ADDRESSU and ADDRESSV at 25, so the three cannot be reached by counting up.
  D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_BUMPENVMAT00 = 7, D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9, D3DTSS_BUMPENVMAT11 = 10, D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_ADDRESSU = 13, D3DTSS_ADDRESSV = 14, D3DTSS_BORDERCOLOR = 15, D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17, D3DTSS_MIPFILTER = 18, D3DTSS_MIPMAPLODBIAS = 19, D3DTSS_MAXMIPLEVEL = 20,
  D3DTSS_MAXANISOTROPY = 21, D3DTSS_BUMPENVLSCALE = 22, D3DTSS_BUMPENVLOFFSET = 23,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24, D3DTSS_ADDRESSW = 25, D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27, D3DTSS_RESULTARG = 28,
};
// One past the highest stage state, D3DTSS_RESULTARG at 28, so an array of this length can be
// indexed by the state number directly. Adding a higher state means raising this as well.
constexpr uint32_t D3D8_STAGE_STATE_COUNT = 29;
constexpr uint32_t D3D8_STAGE_COUNT = 8;

// Values of the states above.
enum : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
// Counted implicitly from 1, so order is value: D3DBLEND_SRCALPHA is 5 and D3DBLEND_INVSRCALPHA is
// 6. Zero is no blend factor here, which sets these apart from OpenGL, where zero is GL_ZERO.
enum : DWORD {
  D3DBLEND_ZERO = 1, D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA,
  D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTCOLOR,
  D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHASAT, D3DBLEND_BOTHSRCALPHA, D3DBLEND_BOTHINVSRCALPHA,
};
enum : DWORD { D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN, D3DBLENDOP_MAX };
enum : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// Value minus one is a set of three bits: 1 passes on less, 2 on equal, 4 on greater.
// D3DCMP_LESSEQUAL is 4, and 3 is less plus equal. OpenGL's comparison constants run in the same
// order from GL_NEVER, so a translation can be a simple offset.
enum : DWORD {
  D3DCMP_NEVER = 1, D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_LESSEQUAL, D3DCMP_GREATER, D3DCMP_NOTEQUAL,
  D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS,
};
enum : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP, D3DFOG_EXP2, D3DFOG_LINEAR };
// The SAT forms clamp at the ends of the stencil range while INCR and DECR wrap round. OpenGL
// names them the other way: its GL_INCR clamps, so D3DSTENCILOP_INCR corresponds to GL_INCR_WRAP.
enum : DWORD {
  D3DSTENCILOP_KEEP = 1, D3DSTENCILOP_ZERO, D3DSTENCILOP_REPLACE, D3DSTENCILOP_INCRSAT,
  D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR,
};
enum : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1, D3DMCS_COLOR2 };
// Not a count of weights throughout: 1 to 3 are, but blending with zero weights is 256 because 0
// already means disabled.
enum : DWORD { D3DVBF_DISABLE = 0, D3DVBF_1WEIGHTS, D3DVBF_2WEIGHTS, D3DVBF_3WEIGHTS, D3DVBF_TWEENING = 255, D3DVBF_0WEIGHTS = 256 };
enum : DWORD { D3DPATCHEDGE_DISCRETE = 0, D3DPATCHEDGE_CONTINUOUS };
// Reads backwards from a usual boolean: zero is enable and one is disable.
enum : DWORD { D3DDMT_ENABLE = 0, D3DDMT_DISABLE };
// The value is the degree of the curve, so 4 is left out and the quintic order is 5.
enum : DWORD { D3DORDER_LINEAR = 1, D3DORDER_QUADRATIC = 2, D3DORDER_CUBIC = 3, D3DORDER_QUINTIC = 5 };
enum : DWORD {
  D3DCOLORWRITEENABLE_RED = 1, D3DCOLORWRITEENABLE_GREEN = 2, D3DCOLORWRITEENABLE_BLUE = 4,
  D3DCOLORWRITEENABLE_ALPHA = 8,
};
enum : DWORD { D3DWRAP_U = 1, D3DWRAP_V = 2, D3DWRAP_W = 4 };
// Numbered from 1 to 16 by position. In Direct3D a colour operation of D3DTOP_DISABLE ends the
// cascade, so that stage and the later ones contribute nothing.
enum : DWORD {
  D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_MODULATE2X,
  D3DTOP_MODULATE4X, D3DTOP_ADD, D3DTOP_ADDSIGNED, D3DTOP_ADDSIGNED2X, D3DTOP_SUBTRACT,
  D3DTOP_ADDSMOOTH, D3DTOP_BLENDDIFFUSEALPHA, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_BLENDFACTORALPHA,
  D3DTOP_BLENDTEXTUREALPHAPM, D3DTOP_BLENDCURRENTALPHA,
};
enum : DWORD { D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3, D3DTA_SPECULAR = 4 };
enum : DWORD { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, D3DTADDRESS_MIRRORONCE };
enum : DWORD {
  D3DTEXF_NONE = 0, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_FLATCUBIC,
  D3DTEXF_GAUSSIANCUBIC,
};

// Right and bottom lie just outside the area, as in Windows, so the width is right minus left. A
// rectangle from 0 to 64 covers columns 0 to 63.
struct RECT {
  int32_t left, top, right, bottom;
};
struct POINT {
  int32_t x, y;
};

struct D3DDISPLAYMODE {
  UINT Width, Height, RefreshRate;
  D3DFORMAT Format;
};

struct D3DADAPTER_IDENTIFIER8 {
  char Driver[512];
  char Description[512];
  uint64_t DriverVersion;
  DWORD VendorId, DeviceId, SubSysId, Revision;
  uint8_t DeviceIdentifier[16];
  DWORD WHQLLevel;
};

// The capabilities the renderer and the settings read; the rest of the record is not kept.
struct D3DCAPS8 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps, Caps2, Caps3, PresentationIntervals, CursorCaps, DevCaps;
  DWORD PrimitiveMiscCaps, RasterCaps, ZCmpCaps, SrcBlendCaps, DestBlendCaps, AlphaCmpCaps;
  // The filter fields hold the D3DPTFILTERCAPS bits, separately for flat, cube and volume
  // textures, so support for one kind says nothing about the others.
  DWORD ShadeCaps, TextureCaps, TextureFilterCaps, CubeTextureFilterCaps, VolumeTextureFilterCaps;
  DWORD TextureAddressCaps, VolumeTextureAddressCaps, LineCaps;
  DWORD MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent, MaxTextureRepeat, MaxTextureAspectRatio;
  DWORD MaxAnisotropy;
  float MaxVertexW;
  DWORD StencilCaps, FVFCaps, TextureOpCaps, MaxTextureBlendStages, MaxSimultaneousTextures;
  DWORD VertexProcessingCaps, MaxActiveLights, MaxUserClipPlanes, MaxVertexBlendMatrices;
  DWORD MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  DWORD MaxPrimitiveCount, MaxVertexIndex, MaxStreams, MaxStreamStride;
  // The two versions are in the packed forms of d3d_vs_version and d3d_ps_version, so a check
  // reads as at least d3d_vs_version(1, 1).
  DWORD VertexShaderVersion, MaxVertexShaderConst, PixelShaderVersion;
  float MaxPixelShaderValue;
};

// CreateDevice and Reset both take this record through a non-const pointer, so the callee may
// write to it. Callers should not count on the fields being unchanged afterwards.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth, BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  D3DSWAPEFFECT SwapEffect;
  void* hDeviceWindow;  // the game window handle (whatever the window layer hands out)
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT FullScreen_PresentationInterval;
};

// Direct3D counts Y down from the top of the target, OpenGL up from the bottom. A viewport with Y
// 0 and height 100 on a target 480 high starts at 380 in OpenGL window coordinates.
struct D3DVIEWPORT8 {
  DWORD X, Y, Width, Height;
  float MinZ, MaxZ;
};

// One 16-bit output level for each 8-bit input level. A ramp that changes nothing holds i * 257 at
// entry i, which reaches exactly 65535 at entry 255.
struct D3DGAMMARAMP {
  WORD red[256], green[256], blue[256];
};

// Shared with the D3DX matrix helpers, which define the same record under the same guard.
#ifndef RAVVIK_D3DMATRIX_DEFINED
#define RAVVIK_D3DMATRIX_DEFINED
// Direct3D treats vectors as rows multiplied from the left, so m is indexed by row then column and
// a translation sits in m[3][0] to m[3][2].
struct D3DMATRIX {
  float m[4][4];
};
#endif

struct D3DCOLORVALUE {
  float r, g, b, a;
};
struct D3DMATERIAL8 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power;
};
struct D3DLIGHT8 {
  DWORD Type;
  D3DCOLORVALUE Diffuse, Specular, Ambient;
  struct Vector {  // three floats, laid out as D3DVECTOR (which the sound stand-in defines)
    float x, y, z;
  } Position, Direction;
  // In the Direct3D light model the strength at distance d is divided by Attenuation0 +
  // Attenuation1 * d + Attenuation2 * d * d, so the three must not all be zero for a light with a
  // position. With 1, 0 and 0.25, a distance of 2 halves the light. Theta and Phi are the inner
  // and outer cone angles in radians.
  float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};

// Pitch is the distance in bytes between rows and may be more than the width needs, so step by it
// rather than by width. With a pitch of 1024 and four bytes per pixel, pixel (5, 3) is at 3 * 1024
// + 5 * 4 = 3092. For the DXT formats a row is a row of 4x4 blocks. The pointer is good until the
// matching unlock.
struct D3DLOCKED_RECT {
  int32_t Pitch;
  void* pBits;
};
struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  UINT Width, Height;
};
struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  DWORD FVF;
};
struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
};

class IDirect3DDevice8;
class IDirect3DTexture8;

// Reference-counted object of the stand-in; Release deletes at zero and returns the new count.
class D3D8Object {
 public:
  // Virtual because Release deletes through this base, and the derived object's own destructor has
  // to run.
  virtual ~D3D8Object() = default;
  // A plain increment with no atomic or lock, so threads that share an object need their own
  // synchronisation around the count.
  virtual uint32_t AddRef() { return ++refs_; }
  virtual uint32_t Release();
  uint32_t ref_count() const { return refs_; }

 protected:
  // Starts at one, so whoever creates the object already owns a reference and must balance it with
  // one Release. An extra AddRef after creation would keep the object alive.
  uint32_t refs_ = 1;
};

class IDirect3DResource8 : public D3D8Object {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

// Derives straight from D3D8Object rather than from IDirect3DResource8, so it has no GetType and
// cannot be passed where a resource is expected. That is why it declares GetDevice itself.
class IDirect3DSurface8 : public D3D8Object {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
};

class IDirect3DBaseTexture8 : public IDirect3DResource8 {
 public:
  virtual DWORD GetLevelCount() = 0;
};

// Mip levels are described, locked and unlocked one by one, each with its own pitch. In Direct3D
// each level halves both sides down to a minimum of 1, so level 3 of a 64 by 4 texture is 8 by 1.
class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DVertexBuffer8 : public IDirect3DResource8 {
 public:
  // Offset and size are in bytes, not vertices. In Direct3D, passing zero for both locks the whole
  // buffer.
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer8 : public IDirect3DResource8 {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class IDirect3D8;

// Works as a state machine: targets, transforms, states, textures, streams and shaders stay set
// until changed, and draw calls carry just the range to draw. A frame goes through BeginScene,
// clears and draws, EndScene and then Present. After a loss, TestCooperativeLevel steers the
// caller to Reset, after which default pool resources and device state have to be set up again.
class IDirect3DDevice8 : public D3D8Object {
 public:
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT GetDirect3D(IDirect3D8** d3d) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, void* window, const void* dirty) = 0;
  virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
  // Copies the picture last presented into an A8R8G8B8 surface of the back buffer's size or more.
  virtual HRESULT GetFrontBuffer(IDirect3DSurface8* dest) = 0;
  // Returns nothing, unlike most setters here, so a caller cannot learn from the call whether the
  // ramp took effect.
  virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) = 0;
  virtual void GetGammaRamp(D3DGAMMARAMP* ramp) = 0;
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture8** texture) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) = 0;
  virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                     BOOL lockable, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE ms, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                            IDirect3DSurface8* dest, const POINT* points) = 0;
  // Direct3D 8 reads the two null cases differently: a null colour surface keeps the current one,
  // while a null depth surface leaves the device without a depth buffer.
  virtual HRESULT SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth) = 0;
  virtual HRESULT GetRenderTarget(IDirect3DSurface8** surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(DWORD count, const void* rects, DWORD flags, DWORD colour, float z, DWORD stencil) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  // The count is of primitives, not vertices. Twelve triangles read 36 vertices as a list but 14
  // as a strip or fan.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) = 0;
  // There is no base vertex argument, because Direct3D 8 takes it from SetIndices and adds it to
  // each index. With a base of 100, index 5 fetches vertex 105. minIndex and numVertices describe
  // the range of index values used, before that base is added.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT count) = 0;
  // Reads vertices straight from the caller's memory instead of a bound buffer. In Direct3D this
  // leaves stream 0 unset, so SetStreamSource has to be called again before the next
  // DrawPrimitive; the indexed form also unsets the index buffer.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT count, const void* indices, D3DFORMAT indexFormat,
                                         const void* data, UINT stride) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) = 0;
  // Shaders: token streams ending in their end token. The stand-in translates them to GLSL on
  // creation and refuses (D3DERR_INVALIDCALL, with a log line) what it cannot translate.
  virtual HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                     DWORD usage) = 0;
  virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) = 0;
  virtual HRESULT DeletePixelShader(DWORD handle) = 0;
  // Takes either a vertex format or a handle from CreateVertexShader through the same argument.
  // The lowest bit tells them apart: 0x142, position with diffuse colour and one texture set, is
  // even and so a format.
  virtual HRESULT SetVertexShader(DWORD handle) = 0;
  virtual HRESULT GetVertexShader(DWORD* handle) = 0;
  // In Direct3D a handle of zero turns pixel shading off and brings back the texture stage
  // operations.
  virtual HRESULT SetPixelShader(DWORD handle) = 0;
  // Counts registers of four floats each, not floats or bytes. A 4x4 matrix is a count of 4 and
  // reads 64 bytes from data, filling reg to reg + 3.
  virtual HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
  virtual HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) = 0;
  virtual HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
  virtual HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) = 0;
};

// Used before a device exists: count the adapters, list the modes of one, check the wanted target,
// depth and texture formats against a mode's format, read the capabilities, then call CreateDevice
// with the choices. Adapter and mode arguments are zero-based indices below the matching count.
class IDirect3D8 : public D3D8Object {
 public:
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) = 0;
  virtual UINT GetAdapterModeCount(UINT adapter) = 0;
  virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT format) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT targetFormat, D3DFORMAT depthFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE ms) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
  // The behaviour argument takes the D3DCREATE flags. The device arrives through the last
  // argument, so use it only after the returned HRESULT shows success.
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, void* focusWindow, DWORD behaviour,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) = 0;
};

// Null when the stand-in cannot start (d3d8host::fail_create scripts that).
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
