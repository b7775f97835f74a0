// The HUD's head models and their facial animations, made for the demo set and the tests.
#include "hudhead.h"

#include "chunkwriter.h"

namespace toollib {

ModelSpec hudHeadModelSpec(const std::string& name) {
  ModelSpec m;
  m.name = name;
  BoneSpec head;
  head.id = 0x1;
  m.bones.push_back(head);
  m.sphereRadius = 0.3f;
  return m;
}

// These animations carry only an id, a name, a length and the loop flag; no bone tracks or keys
// are added, so the timing is what a user of them can rely on.
std::vector<AnimSpec> hudHeadAnimSpecs() {
  struct Def {
    uint16_t id;
    float seconds;
    bool loops;
  };
  // Each looped animation is a run of three ids, such as 10200, 10210, 10220, of which only the
  // middle one loops; the table's order is also the order of the chunks in the bundle.
  static const Def kDefs[] = {
      {10100, 2.0f, true},  {10110, 2.0f, true},  {10120, 2.0f, true},  {10130, 2.0f, true},
      {10140, 2.0f, true},  {10500, 0.5f, false}, {10520, 0.2f, false}, {10400, 0.5f, false},
      {10410, 0.5f, false}, {10420, 0.5f, false}, {10430, 0.5f, false}, {10540, 0.5f, false},
      {10550, 0.5f, false}, {10600, 0.4f, false}, {10200, 0.3f, false}, {10210, 0.5f, true},
      {10220, 0.3f, false}, {10300, 0.3f, false}, {10310, 0.5f, true},  {10320, 0.3f, false},
  };
  std::vector<AnimSpec> out;
  for (const Def& d : kDefs) {
    AnimSpec a;
    a.id = d.id;
    a.name = "head_" + std::to_string(d.id);
    a.duration = d.seconds;
    a.flags = d.loops ? 0x1 : 0;
    out.push_back(a);
  }
  return out;
}

// The model chunk goes first, then its level of detail, then the animations; the terminator has to
// be written last, before the bytes are taken.
std::vector<uint8_t> hudHeadBundle(const std::string& name) {
  ChunkStream s;
  s.chunk("MODE", modelBodyFrom(hudHeadModelSpec(name)));
  s.chunk("LODY", lodBody(100.0f));
  for (const AnimSpec& a : hudHeadAnimSpecs()) s.chunk("ANIM", animBodyFrom(a));
  s.term();
  return s.bytes();
}

}  // namespace toollib
