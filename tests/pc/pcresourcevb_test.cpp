// Skinned packed vertex buffers: kept in system memory beside their record.
#include <gtest/gtest.h>

#include "host/le.h"
#include "pc/pcresourcevb.h"
#include "rend_fixture.h"

namespace {

std::vector<uint8_t> packedOneBone(uint32_t count) {
  // 0x127: position, normal, one bone, one pair, colour: 40 bytes each.
  le::Writer w;
  for (uint32_t i = 0; i < count; ++i) {
    w.f32(float(i)), w.f32(0), w.f32(0);
    w.f32(0), w.f32(0), w.f32(1);
    w.u32(4 * (i + 1));
    w.f32(0.5f), w.f32(0.25f);
    w.u32(0xFF000000u | i);
  }
  return w.bytes;
}

TEST(PackedVertexBuffers, SkinnedBuffersKeepTheirFirstVertices) {
  std::vector<uint8_t> data(16, 0);
  std::vector<uint8_t> v = packedOneBone(3);
  data.insert(data.end(), v.begin(), v.end());
  MeshVertexBuffer record{3, 0, 0x127, 0x127, 40, nullptr};
  uint32_t desc[3] = {0u << 16 | 1, 16, 0};
  IDirect3DVertexBuffer8* out = reinterpret_cast<IDirect3DVertexBuffer8*>(1);
  pcresource_vb_create(desc, data.data(), &out, &record);
  EXPECT_EQ(out, nullptr);
  const SkinBuffer* sb = pcresource_skin_buffer(&record);
  ASSERT_NE(sb, nullptr);
  ASSERT_EQ(sb->vertices.size(), 3u);
  EXPECT_EQ(sb->vertices[2].pos[0], 2.0f);
  EXPECT_EQ(sb->vertices[2].bones[0], 3);
  EXPECT_EQ(sb->vertices[1].normal[2], -1.0f);
  EXPECT_EQ(sb->vertices[0].tex[0][1], 0.25f);
  EXPECT_EQ(sb->vertices[2].colour, 0xFF000002u);
  EXPECT_EQ(sb->desc.format, 0x123u);
  EXPECT_EQ(sb->desc.stride, 36u);
  // A second activation without a release (the caller cleared the record's word) keeps them.
  record.skinWord = 0;
  std::fill(data.begin() + 16, data.end(), 0);
  pcresource_vb_create(desc, data.data(), &out, &record);
  EXPECT_EQ(pcresource_skin_buffer(&record), sb);
  EXPECT_EQ(sb->vertices[2].pos[0], 2.0f);
  EXPECT_EQ(record.skinWord, 1u);
  pcresource_vb_release(&record);
  EXPECT_EQ(pcresource_skin_buffer(&record), nullptr);
  EXPECT_EQ(record.skinWord, 0u);
}

TEST(PackedVertexBuffers, WrongDescriptorKindsMakeNothing) {
  std::vector<uint8_t> data = packedOneBone(1);
  MeshVertexBuffer record{1, 0, 0x127, 0x127, 40, nullptr};
  uint32_t indexDesc[3] = {1u << 16 | 1, 0, 0};
  pcresource_vb_create(indexDesc, data.data(), nullptr, &record);
  EXPECT_EQ(pcresource_skin_buffer(&record), nullptr);
  MeshIndexBuffer ib{3, nullptr};
  uint32_t vertexDesc[3] = {0u << 16 | 1, 0, 0};
  pcresource_ib_create(vertexDesc, data.data(), nullptr, &ib);
  EXPECT_EQ(ib.buffer, nullptr);
  // No section: no output record.
  EXPECT_EQ(pcresource_create_output_buffers({}), nullptr);
}

// A record whose stride is shorter than its format's components (the four further words of an
// animated-light vertex not counted) would be read past each vertex and written past the buffer
// made for it: it makes nothing and says so. The same vertices at their whole stride are made.
using PackedBuffersOnDevice = rend_test::RendTest;

TEST_F(PackedBuffersOnDevice, StridesShorterThanTheVertexMakeNothing) {
  start();
  gPipelineKind = 2;  // animated-light buffers keep their own layout in the shader pipeline
  struct Case {
    uint32_t format, whole;
    bool skinned;
  } const cases[] = {
      {0x301, 32, false},  // position, colour, four further words
      {0x325, 44, true},   // position, one bone, one pair, colour, four further words
  };
  for (const Case& c : cases) {
    for (uint32_t stride : {c.whole - 16, c.whole}) {
      std::vector<uint8_t> data(size_t(stride) * 3, 0);  // exactly the record's vertices
      MeshVertexBuffer record{3, 0, c.format, c.format, stride, nullptr};
      uint32_t desc[3] = {0, 0, 0};
      IDirect3DVertexBuffer8* out = nullptr;
      pcresource_vb_create(desc, data.data(), &out, &record);
      bool made = c.skinned ? pcresource_skin_buffer(&record) != nullptr : record.buffer != nullptr;
      EXPECT_EQ(made, stride == c.whole) << std::hex << c.format << " stride " << std::dec << stride;
      if (stride != c.whole) {
        EXPECT_NE(log().find("shorter than its"), std::string::npos) << std::hex << c.format;
      }
      pcresource_vb_release(&record);
    }
  }
}

}  // namespace
