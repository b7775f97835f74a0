// Writes PSYS chunks made by our writer as seeds for fuzz_psys: the fix-up count in four bytes,
// the fix-up entries, then the body. The demo set's effects, a tree with every kind of record,
// and a chunk refused for a cycle.
#include <string>

#include "demoset.h"
#include "host/le.h"
#include "psyswriter.h"
#include "render/chunkfile.h"
#include "support/seeds.h"

using namespace toollib;

namespace {
std::vector<uint8_t> seed(const ChunkBody& body) {
  le::Writer w;
  w.u32(uint32_t(body.fixups.size()));
  for (uint32_t f : body.fixups) w.u32(f);
  w.raw(body.w.bytes.data(), body.w.bytes.size());
  return w.bytes;
}

PsysDefDesc everything() {
  PsysDefDesc d;
  d.name = "everything";
  d.flags = 0x00040000 | 0x00080000;
  d.prewarmStep = 2;
  d.sprite = "spark";
  d.rows = 2;
  d.cols = 3;
  d.renderKind = 6;
  d.size = psysGraph({{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}}, 0.1f, 0.4f, 30);
  d.alpha = psysConstant(128);
  d.spin.mode = 3;
  d.spin.minimum = -0.1f;
  d.spin.maximum = 0.1f;
  d.wobble[0] = {10, 3, 0.5f, 1};
  PsysActionDesc turbulence;
  turbulence.type = 17;
  turbulence.f32(0x04, 1).f32(0x08, 1).f32(0x0c, 1).f32(0x10, 0.1f).f32(0x20, 2);
  PsysActionDesc wind;
  wind.type = 13;
  wind.f32(0x04, 8).channel(0x0c, {0, 2, 0.2f, 1}).channel(0x1c, {0, 1, 0.1f, 1}).channel(0x2c, {0, 3, 1, 1});
  PsysActionDesc unknown;
  unknown.type = 42;
  d.actions = {turbulence, wind, unknown};
  d.systemCurves = {{psysGraph({{0.0f, 1.0f}, {1.0f, 0.2f}}, 0, 2), 1}, {psysConstant(1), 5}};
  PsysFlareDesc flare;
  flare.sprite = "puff";
  flare.rows = 1;
  flare.cols = 2;
  flare.size = psysConstant(0.5f);
  d.flares = {flare, flare};
  auto death = std::make_shared<PsysDefDesc>();
  death->name = "death";
  death->sprite = "puff";
  auto child = std::make_shared<PsysDefDesc>(*death);
  child->name = "child";
  child->death = death;
  d.death = death;
  d.child = child;
  d.sibling = std::make_shared<PsysDefDesc>();
  d.sibling->name = "sibling";
  d.sibling->sprite = "nothing";
  return d;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  // The demo bundle's chunks, one seed each.
  const DemoBundle demo = demoParticleSet();
  size_t pos = 0;
  for (int n = 0; pos + CHUNK_HEADER_SIZE <= demo.bytes.size(); ++n) {
    const CHUNK_HEADER h = chunkDecodeHeader(demo.bytes.data() + pos);
    if (h.id == CHUNK_TERM) break;
    pos += CHUNK_HEADER_SIZE;
    std::vector<uint8_t> out(4);
    le::put32(out.data(), h.fixupCount);
    out.insert(out.end(), demo.bytes.begin() + long(pos), demo.bytes.begin() + long(pos + 4 * h.fixupCount + h.size));
    pos += 4 * size_t(h.fixupCount) + h.size;
    ok = fuzz_seeds::write(dir, "demo" + std::to_string(n), out) && ok;
  }
  PsysChunk all = writePsys(everything());
  ok = fuzz_seeds::write(dir, "everything", seed(all.body)) && ok;
  all.body.setSlot(all.defs.back().at + 0x804, 0);  // the sibling leads back to the root
  ok = fuzz_seeds::write(dir, "cycle", seed(all.body)) && ok;
  return ok ? 0 : 1;
}
