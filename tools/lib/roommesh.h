#pragma once
// The drawable faces of a room model: flat-coloured quads in world space (the room's placement is
// the identity), written as a mesh of packed two-bone vertices (its "GEOM" chunk and packed-
// resource file), a texture set of one white texture (its "MATL" chunk and file, so a drawn pixel
// shows the vertex colour) and the room model's level of detail ("LODY") with one section.
#include <cstdint>
#include <string>
#include <vector>

#include "chunkwriter.h"
#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {

struct RoomQuad {
  xmathVector corners[4];  // in order round the quad
  uint32_t colour = 0xFFFFFFFFu;  // ARGB
};
struct RoomMeshSpec {
  std::string setName, setFile;    // the texture set and its packed-resource file
  std::string meshName, meshFile;  // the mesh and its packed-resource file
  std::vector<RoomQuad> quads;
};

// The vertex format of the mesh (position, normal, two bone bytes, two weights, one texture
// coordinate pair, colour) and its stride.
constexpr uint32_t kRoomMeshFormat = 0x12F;
constexpr uint32_t kRoomMeshStride = 48;

// The packed vertices, four a quad.
std::vector<uint8_t> roomMeshVertices(const RoomMeshSpec& spec);
// The mesh file: one vertex buffer and one index buffer (two triangles a quad).
std::vector<uint8_t> roomMeshFile(const RoomMeshSpec& spec);
// The texture set's file: one white 2 x 2 texture.
std::vector<uint8_t> roomTextureFile();
ChunkBody roomTextureSetChunk(const RoomMeshSpec& spec);
ChunkBody roomMeshChunk(const RoomMeshSpec& spec);
ChunkBody roomLodChunk(const RoomMeshSpec& spec);
// Gives the room's model what the level of detail draws with: the texture set and two bones,
// both visible.
void roomMeshModel(ModelSpec& model, const RoomMeshSpec& spec);

}  // namespace toollib
