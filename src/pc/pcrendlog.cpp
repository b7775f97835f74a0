// The texts of Direct3D results and formats that the back end's log lines use, and the facts
// about formats. The log writer itself is core's (core/platform/vyx/d3dlog.h).
#include "pc/pcrendlog.h"

#include "host/win32.h"
#include "pc/pcrend.h"

namespace {
// Turns Direct3D result codes and surface formats into text and bit counts. Two constant tables
// are searched from the top, one by result code and one by format, and a value that is not listed
// gets a fixed fallback string, so the lookups never return null. The result check builds on the
// text lookup and passes the line to the graphics log, while the bit counts come from switches
// that give 0 for a format they don't list. Nothing here keeps state between calls, so they can
// come in any order.
struct ResultText {
  HRESULT code;
  const char* text;
};
const ResultText kResults[] = {
    {E_FAIL, "E_FAIL: An undetermined error occurred inside the Direct3D subsystem."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY: Direct3D could not allocate sufficient memory to complete the call."},
    {E_INVALIDARG, "E_INVALIDARG: An invalid parameter was passed to the returning function"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY: Direct3D does not have enough display memory to perform the operation."},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT: The pixel format of the texture surface is not valid."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION: The device does not support a specified texture-blending operation for color values."},
    {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG: The device does not support a specified texture-blending argument for color values."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION: The device does not support a specified texture-blending operation for the alpha channel."},
    {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG: The device does not support a specified texture-blending argument for the alpha channel."},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS: The application is requesting more texture-filtering operations than the device supports."},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER: The current texture filters cannot be used together."},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE: The device does not support the specified texture factor value."},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE: The currently set render states cannot be used together."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER: The device does not support the specified texture filter."},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE: The current textures cannot be used simultaneously. This generally occurs when a multitexture device requires that all palletized textures simultaneously enabled also share the same palette."},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR: Internal driver error."},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND: The requested item was not found."},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA: There is more data available than the specified buffer size can hold."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST: The device is lost and cannot be restored at the current time, so rendering is not possible."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET: The device cannot be reset."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE: This device does not support the queried technique."},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE: The requested device type is not valid."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL: The method call is invalid. For example, a method's parameter may have an invalid value."},
};

struct FormatName {
  D3DFORMAT format;
  const char* name;
};
// Builds the enumerator and its spelling from one token, so the two can't drift apart: NAME(D16)
// becomes {D3DFMT_D16, "D3DFMT_D16"}.
#define NAME(f) {D3DFMT_##f, "D3DFMT_" #f}
const FormatName kFormatNames[] = {
    NAME(R8G8B8), NAME(A8R8G8B8), NAME(X8R8G8B8), NAME(R5G6B5), NAME(X1R5G5B5), NAME(A1R5G5B5), NAME(A4R4G4B4),
    NAME(R3G3B2), NAME(A8), NAME(A8R3G3B2), NAME(X4R4G4B4), NAME(A2B10G10R10), NAME(G16R16), NAME(A8P8), NAME(P8),
    NAME(L8), NAME(A8L8), NAME(A4L4), NAME(V8U8), NAME(L6V5U5), NAME(X8L8V8U8), NAME(Q8W8V8U8), NAME(V16U16),
    NAME(W11V11U10), NAME(A2W10V10U10), NAME(D16_LOCKABLE), NAME(D32), NAME(D15S1), NAME(D24S8), NAME(D24X8),
    NAME(D24X4S4), NAME(D16), NAME(VERTEXDATA), NAME(INDEX16), NAME(INDEX32), NAME(DXT1), NAME(DXT2), NAME(DXT3),
    NAME(DXT4), NAME(DXT5), NAME(YUY2), NAME(UYVY),
};
#undef NAME

}  // namespace



// The text is a string literal, so it stays valid for the whole run and must not be freed. Success
// codes have no entry either: passing 0 gives the unknown-error text, which is why
// d3d_check_result tests for 0 first.
const char* d3d_result_text(HRESULT result) {
  for (const ResultText& r : kResults)
    if (r.code == result) return r.text;
  return "???: Unknown Direct3D Error!!!";
}

// The test is against 0, not the sign, so a positive success code such as S_FALSE (1) is also
// logged and returns true.
bool d3d_check_result(HRESULT result) {
  if (result == 0) return false;
  d3d_log_printf("%s\r\n", d3d_result_text(result));
  return true;
}

// Compares the whole enumerator value, so formats that differ only in unused bits, such as D24S8
// and D24X8, keep separate names. The result is a literal that the caller doesn't own.
const char* GetD3DFormatName(D3DFORMAT format) {
  for (const FormatName& n : kFormatNames)
    if (n.format == format) return n.name;
  return "???";
}

// Adds up red, green and blue and leaves alpha or padding out: A8R8G8B8 gives 8 + 8 + 8 = 24 and
// R5G6B5 gives 5 + 6 + 5 = 16. Depth formats fall to the default, so 0 means that no colour size
// is known here.
uint8_t GetColorBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8: case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 24;
    case D3DFMT_R5G6B5: return 16;
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: return 15;
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: return 12;
    case D3DFMT_R3G3B2: case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_A2B10G10R10: return 30;
    case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: return 8;
    default: return 0;
  }
}

// Complements GetColorBits: for A2B10G10R10 this gives 2 and that gives 30, together the 32 bits
// of a pixel. A format with no alpha channel, such as R5G6B5, falls to the default.
uint8_t GetAlphaBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: return 1;
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_A2B10G10R10: return 2;
    case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: return 8;
    default: return 0;
  }
}

// Counts depth alone, so D24S8, D24X8 and D24X4S4 all give 24 although each pixel takes 32 bits. A
// colour format gives 0.
uint8_t GetDepthBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D16: return 16;
    case D3DFMT_D32: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: return 24;
    default: return 0;
  }
}

// Only the S part of a format counts. D15S1 gives 1, which with its 15 depth bits fills 16; D24X8
// gives 0 because its last 8 bits are unused.
uint8_t GetStencilBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
  }
}
