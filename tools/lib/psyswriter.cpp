// Writer of PSYS chunk bodies.
#include "psyswriter.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace toollib {

PsysCurveDesc psysGraph(std::vector<std::pair<float, float>> points, float minimum, float maximum, float period) {
  PsysCurveDesc c;
  c.mode = 0;
  // The count keeps its default, so the stored count follows the number of points.
  c.points = std::move(points);
  c.minimum = minimum;
  c.maximum = maximum;
  c.period = period;
  return c;
}

PsysCurveDesc psysConstant(float value) {
  PsysCurveDesc c;
  c.mode = 2;
  // Both bounds get the value, so the range has no width.
  c.minimum = c.maximum = value;
  return c;
}

PsysActionDesc& PsysActionDesc::f32(uint32_t offset, float value) {
  // A record is 68 bytes and its first 4 are the type, so offset 4 is params[0] and 64 is the last
  // that fits. Offset 0 would be the type and is ignored.
  if (offset >= 4 && offset + 4 <= 68) le::putf(params.data() + offset - 4, value);
  return *this;
}

PsysActionDesc& PsysActionDesc::channel(uint32_t offset, const PsysChannelDesc& c) {
  // A channel takes 16 bytes, so 52 is the last offset that fits.
  if (offset < 4 || offset + 16 > 68) return *this;
  uint8_t* p = params.data() + offset - 4;
  le::putf(p, c.phase);
  le::put32(p + 4, c.octaves);
  le::putf(p + 8, c.frequency);
  le::putf(p + 12, c.scale);
  return *this;
}

namespace {

// Appends records to one growing body. Each record is first reserved as zeros and then filled in
// by offset, so a field not written reads as zero. Places are kept as offsets because growth can
// move the bytes, and links between records go through setSlot.
class Writer {
 public:
  PsysChunk out;

  uint32_t def(const PsysDefDesc& d) {
    // Descriptions are told apart by address, so one shared by two parents is written once and
    // both link to the same record.
    auto known = written_.find(&d);
    if (known != written_.end()) return known->second;
    ChunkBody& b = out.body;
    const uint32_t o = reserve(2184);
    // The offset is noted before the linked definitions are written, so a tree that leads back
    // here finds it and the recursion ends.
    written_[&d] = o;
    // An index is kept, not a reference, since the recursion below adds to out.defs and may move
    // its elements.
    const size_t place = out.defs.size();
    out.defs.push_back({});
    out.defs[place].at = o;
    name(o + 0x000, d.name, 32);
    b.put32(o + 0x020, d.flags);
    b.putf(o + 0x024, d.emissionTime);
    b.put16(o + 0x028, d.minBursts);
    b.put16(o + 0x02a, d.maxBursts);
    b.put32(o + 0x02c, d.shape);
    b.putf(o + 0x030, d.sizeX);
    b.putf(o + 0x034, d.sizeZ);
    b.put32(o + 0x038, d.radiusMode);
    b.putf(o + 0x03c, d.radiusSpread);
    b.put32(o + 0x040, d.velocityMode);
    b.putf(o + 0x044, d.speed);
    b.putf(o + 0x048, d.speedSpread);
    b.putf(o + 0x04c, d.pitch);
    b.putf(o + 0x050, d.yaw);
    b.putf(o + 0x054, d.angleSpread);
    b.put32(o + 0x058, uint32_t(d.life));
    b.put32(o + 0x05c, uint32_t(d.lifeSpread));
    b.put16(o + 0x060, d.minInterval);
    b.put16(o + 0x062, d.maxInterval);
    b.put16(o + 0x064, d.minBurst);
    b.put16(o + 0x066, d.maxBurst);
    b.putf(o + 0x068, d.gravity);
    b.putf(o + 0x08c, d.cullDistance);
    b.putf(o + 0x090, d.fadeRange);
    b.put32(o + 0x094, uint32_t(d.maxParticles));
    b.put32(o + 0x0ac, d.renderKind);
    b.put32(o + 0x0b0, d.colourMode);
    b.put32(o + 0x0b4, d.blend);
    palette(o + 0x0b8, d.palette);
    name(o + 0x4b8, d.sprite, 64);
    b.putf(o + 0x4f8, d.widthFactor);
    b.putf(o + 0x4fc, d.timeScale);
    b.putf(o + 0x500, d.velocityInheritance);
    b.putf(o + 0x504, d.probability);
    const PsysCurveDesc* curves[5] = {&d.size, &d.alpha, &d.spin, &d.animRate, &d.radius};
    // A curve is 148 bytes, so the five end at 0x7ec, where the action count stands.
    for (uint32_t i = 0; i < 5; ++i) curve(o + 0x508 + 148 * i, *curves[i]);
    for (uint32_t i = 0; i < 5; ++i) channel(o + 0x808 + 16 * i, d.wobble[i]);
    b.put16(o + 0x858, d.rows);
    b.put16(o + 0x85a, uint16_t(d.cols));
    b.put32(o + 0x860, d.flares.empty() ? 0 : 1);
    b.put32(o + 0x870, uint32_t(d.actionInterval));
    b.putf(o + 0x874, d.prewarmStep);

    b.put32(o + 0x7ec, uint32_t(d.actions.size()));
    if (!d.actions.empty()) {
      const uint32_t at = reserve(68 * uint32_t(d.actions.size()));
      for (size_t i = 0; i < d.actions.size(); ++i) {
        b.put32(at + 68 * uint32_t(i), d.actions[i].type);
        // The byte pointer is taken after the reserve, which may have moved the buffer. The
        // parameters follow the 4-byte type.
        std::memcpy(b.w.bytes.data() + at + 68 * i + 4, d.actions[i].params.data(), 64);
      }
      b.setSlot(o + 0x7f0, at);
      out.defs[place].actions = at;
    }
    b.put32(o + 0x7f4, uint32_t(d.systemCurves.size()));
    if (!d.systemCurves.empty()) {
      // Each record is a 148-byte curve followed by its 4-byte target.
      const uint32_t at = reserve(152 * uint32_t(d.systemCurves.size()));
      for (size_t i = 0; i < d.systemCurves.size(); ++i) {
        curve(at + 152 * uint32_t(i), d.systemCurves[i].curve);
        b.put32(at + 152 * uint32_t(i) + 148, d.systemCurves[i].target);
      }
      b.setSlot(o + 0x7f8, at);
      out.defs[place].systemCurves = at;
    }
    // cols is signed, and a negative product counts as no frames. Two rows of four columns give 8
    // frames: 256 bytes at four 8-byte pairs each, or 384 at the six of render kind 6. The block
    // stays zeroed, and its slot is set even when it is empty.
    const uint32_t frames = uint32_t(std::max<int32_t>(0, d.rows * int32_t(d.cols)));
    const uint32_t uvs = reserve(frames * (d.renderKind == 6 ? 6 : 4) * 8);
    b.setSlot(o + 0x85c, uvs);
    out.defs[place].uvs = uvs;
    // The flares form a chain in list order: the definition's slot points to the first, and the
    // slot at 0x738 of each flare to the next. The last flare's slot is left unset.
    uint32_t link = o + 0x864;
    for (const PsysFlareDesc& f : d.flares) {
      const uint32_t at = flare(f, out.defs[place]);
      b.setSlot(link, at);
      link = at + 0x738;
    }
    const std::shared_ptr<PsysDefDesc>* next[3] = {&d.death, &d.child, &d.sibling};
    // The three links are neighbouring slots from 0x7fc. An absent definition leaves its slot
    // unset.
    for (uint32_t k = 0; k < 3; ++k)
      if (*next[k]) b.setSlot(o + 0x7fc + 4 * k, def(**next[k]));
    return o;
  }

 private:
  std::map<const PsysDefDesc*, uint32_t> written_;

  uint32_t reserve(uint32_t n) {
    const uint32_t at = out.body.size();
    out.body.zeros(n);
    return at;
  }
  void name(uint32_t at, const std::string& s, uint32_t field) {
    // One byte of the field is held back for the closing zero: a 40-character name in a 32-byte
    // field keeps 31.
    std::memcpy(out.body.w.bytes.data() + at, s.data(), std::min<size_t>(s.size(), field - 1));
  }
  void palette(uint32_t at, const std::vector<uint32_t>& colours) {
    for (size_t i = 0; i < colours.size() && i < 256; ++i) {
      uint8_t* p = out.body.w.bytes.data() + at + 4 * i;
      // Bytes go in as red, green, blue, so 0x112233 is stored as 11 22 33 and the fourth byte
      // stays zero. Entries past 256 are dropped.
      p[0] = uint8_t(colours[i] >> 16);
      p[1] = uint8_t(colours[i] >> 8);
      p[2] = uint8_t(colours[i]);
    }
  }
  void curve(uint32_t at, const PsysCurveDesc& c) {
    ChunkBody& b = out.body;
    b.put32(at, c.mode);
    // A count set by hand is stored as it is, even when it differs from the points written; the
    // default gives the number of points, at most 16.
    b.put32(at + 4, c.count == ~0u ? uint32_t(std::min<size_t>(c.points.size(), 16)) : c.count);
    for (size_t i = 0; i < c.points.size() && i < 16; ++i) {
      b.putf(at + 8 + 8 * uint32_t(i), c.points[i].first);
      b.putf(at + 12 + 8 * uint32_t(i), c.points[i].second);
    }
    b.putf(at + 0x88, c.period);
    b.putf(at + 0x8c, c.minimum);
    b.putf(at + 0x90, c.maximum);
  }
  void channel(uint32_t at, const PsysChannelDesc& c) {
    ChunkBody& b = out.body;
    b.putf(at, c.phase);
    b.put32(at + 4, c.octaves);
    b.putf(at + 8, c.frequency);
    b.putf(at + 12, c.scale);
  }
  // Writes one flare and its zeroed UV block, and notes both offsets in place, so flares and
  // flareUvs run in parallel. The caller links the flare into the chain.
  uint32_t flare(const PsysFlareDesc& f, PsysDefPlace& place) {
    ChunkBody& b = out.body;
    const uint32_t at = reserve(1852);
    const PsysCurveDesc* curves[5] = {&f.size, &f.stretch, &f.alpha, &f.animRate, &f.spin};
    for (uint32_t i = 0; i < 5; ++i) curve(at + 0x10 + 148 * i, *curves[i]);
    palette(at + 0x2f4, f.palette);
    b.put32(at + 0x6f4, f.colourMode);
    b.put32(at + 0x6f8, f.blend);
    name(at + 0x6fc, f.sprite, 32);
    b.put16(at + 0x71c, f.rows);
    b.put16(at + 0x71e, f.cols);
    b.put32(at + 0x720, f.flags);
    b.put32(at + 0x724, f.life);
    b.put32(at + 0x728, f.lifeSpread);
    const uint32_t uvs = reserve(uint32_t(f.rows) * f.cols * 4 * 8);
    b.setSlot(at + 0x72c, uvs);
    place.flares.push_back(at);
    place.flareUvs.push_back(uvs);
    return at;
  }
};

}  // namespace

PsysChunk writePsys(const PsysDefDesc& root) {
  Writer w;
  // The root is written first, so it is defs[0].
  w.def(root);
  return std::move(w.out);
}

}  // namespace toollib
