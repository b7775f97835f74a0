#pragma once
// The facts about Direct3D formats and results that every part of the back end uses, and the
// graphics log they are written to.
#include <cstdint>

#include "core/platform/vyx/d3dlog.h"
#include "host/d3d8.h"

// False for 0 without logging; otherwise logs the result's text and returns true.
bool d3d_check_result(HRESULT result);
const char* d3d_result_text(HRESULT result);  // the logged text without its line end
const char* GetD3DFormatName(D3DFORMAT format);  // "???" for a format without a name
uint8_t GetColorBits(D3DFORMAT format);
uint8_t GetAlphaBits(D3DFORMAT format);
uint8_t GetDepthBits(D3DFORMAT format);
uint8_t GetStencilBits(D3DFORMAT format);
