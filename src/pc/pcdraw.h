#pragma once
// Drawing of immediate primitives and sections: stream binding (with software skinning of
// skinned buffers), the shader adaption of a section's type to the lights and shadow mode, the
// draw calls themselves and their statistics.
#include <cstdint>

struct MeshVertexBuffer;
class IDirect3DVertexBuffer8;

constexpr uint32_t PRIM_QUADLIST = 0x7FFFFFFF;
constexpr uint32_t PRIM_TYPE_CODES = 13;  // 0..12: 1-6 drawn from the stream, 7-12 indexed
extern uint32_t gDrawPrimitives[PRIM_TYPE_CODES];
extern uint32_t gDrawCalls[PRIM_TYPE_CODES];
extern int32_t gAdaptedPixelShader;
void rend_clear_draw_stats();

// The shader type for a section's type under the current lights and shadow mode (skinned: the
// model is skinned, which drops the shadow-receiving steps).
int32_t rend_shader_adaption(int32_t type, bool skinnedModel);

// Binds a packed vertex buffer to stream s; a skinned one is first skinned by the bound type's
// pre-draw routine into the current object's output buffer, which is bound in its place.
void rend_set_stream(uint32_t stream, MeshVertexBuffer* vb);

// Draws count primitives of a type code from start. Codes outside 1-12 are refused before they
// reach the device (the quad list with its own line); indexed codes draw from the bound indices.
// Returns false when nothing was drawn.
bool rend_execute_draw_prim(uint32_t type, uint32_t start, uint32_t count, MeshVertexBuffer* vb);
bool rend_execute_draw_indexed(uint32_t type, uint32_t vertexCount, uint32_t startIndex, uint32_t count,
                               uint32_t startVertex);
