// Room models' drawable faces: flat-coloured quads as a mesh, a white texture set and a level of
// detail.
#include "roommesh.h"

#include <cmath>

#include "host/le.h"
#include "xprwriter.h"

namespace toollib {

namespace {
constexpr uint32_t kBoneVisible = 0x20000000;
constexpr uint32_t kShader = 48;
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The cross product of the edges from corner 0 to corners 1 and 2. Corner 3 is not looked at, so
// the quad should be flat. Corners (0,0,0), (1,0,0), (1,1,0) give (0,0,1). A quad whose first
// three corners lie on one line has no normal and gets straight up, which avoids a division by
// zero.
xmathVector normalOf(const RoomQuad& q) {
  const xmathVector u = sub(q.corners[1], q.corners[0]), v = sub(q.corners[2], q.corners[0]);
  xmathVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return l > 0 ? xmathVector{n.x / l, n.y / l, n.z / l} : xmathVector{0, 1, 0};
}
}  // namespace

std::vector<uint8_t> roomMeshVertices(const RoomMeshSpec& spec) {
  le::Writer w;
  constexpr float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const RoomQuad& q : spec.quads) {
    const xmathVector n = normalOf(q);
    for (int i = 0; i < 4; ++i) {
      w.f32(q.corners[i].x), w.f32(q.corners[i].y), w.f32(q.corners[i].z);
      w.f32(n.x), w.f32(n.y), w.f32(n.z);
      // A vertex is 12 + 12 + 4 + 8 + 8 + 4 = 48 bytes, which has to stay equal to
      // kRoomMeshStride.
      w.u32(0);              // both bone bytes on palette row 0
      w.f32(1), w.f32(0);    // all of the weight on the first
      w.f32(uv[i][0]), w.f32(uv[i][1]);
      w.u32(q.colour);
    }
  }
  return w.bytes;
}

std::vector<uint8_t> roomMeshFile(const RoomMeshSpec& spec) {
  XprContents mesh;
  mesh.vertexBuffers.push_back({roomMeshVertices(spec)});
  le::Writer ib;
  // Both triangles start at the quad's first corner: quad 1 gives 4, 5, 6 and 4, 6, 7. Indices are
  // 16 bits, so 16384 quads are the most that can be addressed.
  for (uint32_t q = 0; q < uint32_t(spec.quads.size()); ++q)
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) ib.u16(uint16_t(4 * q + i));
  mesh.indexBuffers.push_back({ib.bytes});
  return writeXpr(mesh);
}

std::vector<uint8_t> roomTextureFile() {
  XprTexture white;
  white.format = 0x06;
  white.log2Width = white.log2Height = 1;
  le::Writer texels;
  for (int i = 0; i < 4; ++i) texels.u32(0xFFFFFFFFu);
  white.data = texels.bytes;
  XprContents set;
  set.textures.push_back(white);
  return writeXpr(set);
}

ChunkBody roomTextureSetChunk(const RoomMeshSpec& spec) {
  MaterialSpec flat;
  flat.name = spec.setName + "_flat";
  flat.stages = {{0, 1, 1}};
  return textureSetBodyFrom(spec.setName, spec.setFile, 1, {flat});
}

ChunkBody roomMeshChunk(const RoomMeshSpec& spec) {
  const uint32_t quads = uint32_t(spec.quads.size());
  // These counts must match what roomMeshFile writes: four vertices and six indices a quad.
  return meshBody(spec.meshName, spec.meshFile, {{4 * quads, kRoomMeshFormat}}, {6 * quads});
}

ChunkBody roomLodChunk(const RoomMeshSpec& spec) {
  const uint32_t quads = uint32_t(spec.quads.size());
  LodSpec lod;
  lod.mesh = spec.meshName;
  PrimSpec all;
  all.flags = 0x1;
  all.shaderId = int32_t(kShader);
  all.vertexCount = 4 * quads;
  // Counted in triangles, not indices: 3 quads are 12 vertices and 6 triangles.
  all.primCount = 2 * quads;
  all.drawFlags = 0x1;  // two-sided: the room is seen from inside whatever the winding
  lod.opaque = {all};
  // Names the two bones roomMeshModel makes; the vertices put their whole weight on row 0.
  lod.palettes = {{0, 1}};
  return lodBodyFrom(lod);
}

// Replaces any bones the model had: bone 0 is the root with id 100, bone 1 its child with id 101.
void roomMeshModel(ModelSpec& model, const RoomMeshSpec& spec) {
  model.textureSet = spec.setName;
  model.texturesNeeded = 1;
  model.bones.clear();
  for (uint32_t b = 0; b < 2; ++b) {
    BoneSpec bone;
    bone.parent = int16_t(b == 0 ? -1 : 0);
    bone.id = 100 + b;
    bone.eventWord = kBoneVisible;
    model.bones.push_back(bone);
  }
}

}  // namespace toollib
