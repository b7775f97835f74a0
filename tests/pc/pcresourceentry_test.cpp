// Packed resources loaded through the back end's own entry points make real device objects.
#include "xprwriter.h"
#include "pc/pcresourcevb.h"
#include "rend_fixture.h"
#include "render/neighbours.h"
#include "render/xbresource.h"

namespace {
using namespace rend_test;
using PackedEntry = RendTest;

// A 4x4 console texture of 32-bit texels (format code 0x06) holding dataBytes bytes.
std::vector<uint8_t> oneTexture(size_t dataBytes) {
  toollib::XprContents c;
  toollib::XprTexture t;
  t.format = 0x06;
  t.data.assign(dataBytes, 0x5A);
  c.textures.push_back(t);
  return toollib::writeXpr(c);
}

TEST_F(PackedEntry, TexturesBecomeDeviceTexturesAndShortOnesAreRefused) {
  start();
  xpr_set_device(nullptr);  // the back end's own functions
  struct Case {
    size_t bytes;
    bool made;
  } const cases[] = {{64, true}, {16, false}};  // the whole 4x4 image, a quarter of it
  for (const Case& c : cases) {
    std::vector<uint8_t> file = oneTexture(c.bytes);
    CXBPackedResource r;
    r.LoadEnhancedResourceFromMemory(file.data(), file.size(), "t.xpr");
    ASSERT_EQ(r.textureCount, 1u) << c.bytes;
    EXPECT_EQ(r.textures[0] != nullptr, c.made) << c.bytes;
    if (r.textures[0]) {
      D3DSURFACE_DESC desc{};
      ASSERT_EQ(r.textures[0]->GetLevelDesc(0, &desc), D3D_OK);
      EXPECT_EQ(desc.Width, 4u);
      EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
      // The release entry gives up exactly the resource's own reference.
      EXPECT_EQ(r.textures[0]->AddRef(), 2u);
      pcresource_release_texture(r.textures[0]);
      EXPECT_EQ(r.textures[0]->Release(), 0u);
      r.textures[0] = nullptr;
    }
  }
}

TEST_F(PackedEntry, BuffersAreMadeOnTheDeviceAndReleased) {
  start();
  std::vector<uint8_t> video(16 + 3 * 44 + 6, 0);
  uint32_t vbDesc[3] = {0u << 16 | 1, 16, 0};
  MeshVertexBuffer vb{3, 0, VIS_STANDARD, VIS_STANDARD, 44, nullptr};
  IDirect3DVertexBuffer8* vbSlot = nullptr;
  pcresource_create_vertex_buffer(vbDesc, video.data(), &vbSlot, &vb);
  ASSERT_NE(vb.buffer, nullptr);
  EXPECT_EQ(vbSlot, vb.buffer);
  EXPECT_EQ(pcresource_skin_buffer(&vb), nullptr);  // unskinned: a device buffer only

  uint32_t ibDesc[3] = {1u << 16 | 1, 16 + 3 * 44, 0};
  MeshIndexBuffer ib{3, nullptr};
  IDirect3DIndexBuffer8* ibSlot = nullptr;
  pcresource_create_index_buffer(ibDesc, video.data(), &ibSlot, &ib);
  ASSERT_NE(ib.buffer, nullptr);
  EXPECT_EQ(ibSlot, ib.buffer);

  pcresource_release_vertex_buffer(&vb);
  pcresource_release_index_buffer(&ib);
  EXPECT_EQ(vb.buffer, nullptr);
  EXPECT_EQ(ib.buffer, nullptr);
}

}  // namespace
