#pragma once
// The bytes fuzz_physicsmesh reads and seeds_physicsmesh writes: a cloth, its collision mesh and
// the step's settings, every value a little-endian i16 in fixed units, so every input is a mesh
// of bounded size and bounded numbers. Missing bytes read as 0.
//   u8 particles (up to 64), u8 constraints (up to 128), u8 vertices, u8 faces (up to 24 each,
//   so the refusals at 20 are reached), u8 relaxation passes (mod 8),
//   i16 dt (1/10000 s, taken into 0..0.1), 3 x i16 shared force (1/100),
//   per particle: 3 x i16 position (1/1000), 3 x i16 velocity (1/10000 per step), i16 bone,
//   per constraint: i16 a, i16 b, i16 rest length (1/1000),
//   per vertex: i16 bone, i16 back, i16 side (1/1000), per face: 3 x u8 vertex indices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/physicsmesh.h"

namespace cloth_bytes {

struct Cloth {
  std::vector<PHYSICS_PARTICLE> particles;
  std::vector<PHYSICS_CONSTRAINT> constraints;
  std::vector<COLL_MESH_VERTEX> vertices;
  std::vector<COLL_MESH_FACE> faces;
  int32_t loops = 3;
  float dt = 1.0f / 60.0f;
  xmathVector force{0, 0, 0};
};

class Reader {
 public:
  Reader(const uint8_t* d, size_t n) : data_(d), size_(n) {}
  uint8_t u8() { return at_ < size_ ? data_[at_++] : (at_++, 0); }
  int16_t i16() {
    const uint8_t lo = u8(), hi = u8();
    return int16_t(uint16_t(lo | (hi << 8)));
  }
  float scaled(float unit) { return float(i16()) * unit; }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

inline Cloth read(const uint8_t* data, size_t size) {
  Reader r(data, size);
  Cloth c;
  const uint32_t particles = r.u8() % 65, constraints = r.u8() % 129, vertices = r.u8() % 25, faces = r.u8() % 25;
  c.loops = r.u8() % 8;
  const float dt = r.scaled(1e-4f);
  c.dt = dt < 0 ? 0 : dt > 0.1f ? 0.1f : dt;
  c.force = {r.scaled(0.01f), r.scaled(0.01f), r.scaled(0.01f)};
  for (uint32_t i = 0; i < particles; ++i) {
    PHYSICS_PARTICLE p{};
    p.position = {r.scaled(1e-3f), r.scaled(1e-3f), r.scaled(1e-3f)};
    const xmathVector v{r.scaled(1e-4f), r.scaled(1e-4f), r.scaled(1e-4f)};
    p.previous = {p.position.x - v.x, p.position.y - v.y, p.position.z - v.z};
    p.bone = r.i16();
    c.particles.push_back(p);
  }
  for (uint32_t i = 0; i < constraints; ++i) {
    const int32_t a = r.i16(), b = r.i16();
    c.constraints.push_back({a, b, r.scaled(1e-3f)});
  }
  for (uint32_t i = 0; i < vertices; ++i) {
    const int32_t bone = r.i16();
    const float back = r.scaled(1e-3f);
    c.vertices.push_back({bone, back, r.scaled(1e-3f)});
  }
  for (uint32_t i = 0; i < faces; ++i) {
    COLL_MESH_FACE f;
    for (uint8_t& v : f.v) v = r.u8();
    c.faces.push_back(f);
  }
  return c;
}

inline void put16(std::vector<uint8_t>& out, float value, float unit) {
  const float q = value / unit;
  const int32_t v = q > 32767 ? 32767 : q < -32768 ? -32768 : int32_t(q < 0 ? q - 0.5f : q + 0.5f);
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

inline std::vector<uint8_t> write(const Cloth& c) {
  std::vector<uint8_t> out;
  out.push_back(uint8_t(c.particles.size()));
  out.push_back(uint8_t(c.constraints.size()));
  out.push_back(uint8_t(c.vertices.size()));
  out.push_back(uint8_t(c.faces.size()));
  out.push_back(uint8_t(c.loops));
  put16(out, c.dt, 1e-4f);
  put16(out, c.force.x, 0.01f), put16(out, c.force.y, 0.01f), put16(out, c.force.z, 0.01f);
  for (const PHYSICS_PARTICLE& p : c.particles) {
    put16(out, p.position.x, 1e-3f), put16(out, p.position.y, 1e-3f), put16(out, p.position.z, 1e-3f);
    put16(out, p.position.x - p.previous.x, 1e-4f), put16(out, p.position.y - p.previous.y, 1e-4f);
    put16(out, p.position.z - p.previous.z, 1e-4f);
    put16(out, float(p.bone), 1.0f);
  }
  for (const PHYSICS_CONSTRAINT& k : c.constraints) {
    put16(out, float(k.a), 1.0f), put16(out, float(k.b), 1.0f), put16(out, k.restLength, 1e-3f);
  }
  for (const COLL_MESH_VERTEX& v : c.vertices) {
    put16(out, float(v.bone), 1.0f), put16(out, v.back, 1e-3f), put16(out, v.side, 1e-3f);
  }
  for (const COLL_MESH_FACE& f : c.faces)
    for (uint8_t v : f.v) out.push_back(v);
  return out;
}

}  // namespace cloth_bytes
