// The dynamic vertex buffers on the Direct3D stand-in's trace device.
#include <gtest/gtest.h>

#include "pc/rend_fixture.h"
#include "render/appresource.h"
#include "support/fatal.h"

namespace {
class DeviceBuffers : public rend_test::RendTest {};
}  // namespace

TEST_F(DeviceBuffers, DynamicBufferOnTheDevice) {
  start();
  d3d8host::clear_trace();
  VERTEX_BUFFER vb;
  setup_dynamic_VB(&vb, 300, FORMAT_IMMEDIATE);
  auto creates = d3d8host::calls_of("CreateVertexBuffer");
  ASSERT_EQ(creates.size(), 1u);
  // 300 vertices of 44 bytes, write-only, no FVF code, default pool.
  EXPECT_EQ(creates[0].args[0], 300u * 44);
  EXPECT_EQ(creates[0].args[1], uint32_t(D3DUSAGE_WRITEONLY));
  EXPECT_EQ(creates[0].args[2], 0u);
  EXPECT_EQ(creates[0].args[3], uint32_t(D3DPOOL_DEFAULT));
  ASSERT_NE(vb.buffer, nullptr);
  uint8_t* p = lock_VB(&vb);
  ASSERT_NE(p, nullptr);
  p[300 * 44 - 1] = 7;  // the whole buffer is writable
  EXPECT_EQ(lock_VB(&vb), p);
  unlock_VB(&vb);
  release_VB(&vb);
  EXPECT_EQ(vb.buffer, nullptr);
  // A device that refuses the buffer, or its lock, is a failed check.
  d3d8host::fail_call("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_FATAL(setup_dynamic_VB(&vb, 10, FORMAT_IMMEDIATE), "create_dynamic_VB() failed");
  VERTEX_BUFFER fixed;
  fixed.vertexCount = 2;
  fixed.vertexSize = 12;
  create_VB(&fixed);
  d3d8host::fail_call("Lock", D3DERR_INVALIDCALL);
  uint8_t src[24] = {};
  EXPECT_FATAL(fill_VB(&fixed, src), "fill_VB() - failed to lock buffer");
  d3d8host::clear_faults();
  release_VB(&fixed);
}
