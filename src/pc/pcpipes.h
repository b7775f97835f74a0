#pragma once
// Binds the two pipelines and the shader library to a Direct3D device: the device calls of the
// fixed-function pipeline and the shader library go to it, and the pipeline's light and colour
// inputs are read from the renderer's state before each slot that uses them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/pcshadertables.h"

class IDirect3DDevice8;

// Null unbinds. The device's shader creation answers "not available" where the device offers
// none, so the library's shaders stay unmade and their draws are skipped.
void pcpipes_bind_device(IDirect3DDevice8* device);
// The device declaration a vertex layout of the library is created with: stream 0, then each
// input's register and data type in layout order, then the end token (empty for an unknown layout).
std::vector<uint32_t> pcpipes_declaration_tokens(VsDecl decl);
// Copies the renderer's light and colour state into the fixed-function pipeline's inputs.
void pcpipes_sync_inputs();

struct ConvertedTexture;
class IDirect3DTexture8;
// Makes a managed texture on the device from a converted image, every level filled row by row
// at the lock's pitch. Null when the device refuses it.
IDirect3DTexture8* pcpipes_make_texture(IDirect3DDevice8* device, const ConvertedTexture& image);
// The console texture of a packed resource as a device texture on the current device: the out
// pointer is left untouched when the header is refused or the device fails (the reason goes to
// the render log).
void CreateTexture(const uint32_t header[5], const uint8_t* video, size_t videoBytes, IDirect3DTexture8** out);
