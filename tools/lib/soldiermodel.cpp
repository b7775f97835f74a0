// The soldier-model generator: the grunt's skeleton, capsules and animations.
#include "soldiermodel.h"

#include <cmath>
#include <string>

#include "ai/strikes.h"
#include "chunkwriter.h"
#include "render/model.h"

namespace toollib {

ModelSpec soldierModelSpec(const char* name) {
  ModelSpec m;
  m.name = name;
  m.flags = MODEL_FLAG_GROUND;
  m.restMatrices = true;
  for (uint32_t b = 0; b < SOLDIER_BONES; ++b) {
    BoneSpec s;
    // The root's parent comes out as -1, and every other bone hangs from the one before it. One id
    // bit per bone limits such a chain to 32 bones.
    s.parent = int16_t(b) - 1;
    s.id = 1u << b;
    if (b) s.restTranslation = {0, 1.0f, 0};
    m.bones.push_back(s);
  }
  return m;
}

CollisionDefSpec soldierCollisionDef() {
  CollisionDefSpec d;
  d.type = 2;
  d.min = {-0.5f, 0, -0.5f};
  d.max = {0.5f, float(SOLDIER_BONES), 0.5f};
  d.sphereCentre = {0, float(SOLDIER_BONES) / 2, 0};
  d.sphereRadius = float(SOLDIER_BONES) / 2;
  // Each bone adds one capsule, two box corners (low, then high) and one enable flag, so the lists
  // stay in step. The root keeps its entries, with radius 0 and the flag off, so that index b
  // still means bone b.
  for (uint32_t b = 0; b < SOLDIER_BONES; ++b) {
    COLLISION_CAPSULE c;
    c.end = {0, 1.0f, 0};
    c.radius = b == 0 ? 0.0f : 0.15f;
    d.capsules.push_back(c);
    d.boneBoxes.push_back({-0.2f, 0, -0.2f});
    d.boneBoxes.push_back({0.2f, 1.0f, 0.2f});
    d.boneEnable.push_back(b == 0 ? 0 : 1);
  }
  return d;
}

AnimSpec soldierAnimSpec(const SoldierAnim& s) {
  AnimSpec a;
  a.id = s.id;
  a.name = "grunt_" + std::to_string(s.id);
  a.duration = s.seconds;
  a.flags = s.loops ? ANIM_FLAG_LOOPS : 0;
  // The keys are start, raise, clear and end, counted in frames of a.frameTime and rounded down:
  // with n = 16 the channels go up at 3 and down at 9. With no channels the animation gets no such
  // track.
  if (s.channels) {
    const uint16_t n = uint16_t(std::lround(s.seconds / a.frameTime));
    a.channels.push_back({{0, 0, 0}, {0, uint16_t(n / 5), s.channels}, {0, uint16_t(3 * n / 5), 0}, {0, n, 0}});
  }
  return a;
}

std::vector<SoldierAnim> soldierDemoAnims() {
  return {{1, 1.0f, true, 0}, {2, 1.0f, true, 0}, {3, 0.5f, false, 0x20000}, {4, 0.6f, false, 0x80000}};
}

std::vector<SoldierAnim> soldierStrikeAnims() {
  std::vector<SoldierAnim> out;
  // Keeps each id once, since several rows may name the same victim animation. Zero and ids too
  // large for the uint16_t field are skipped; the cast would otherwise cut them to another id.
  auto add = [&](uint32_t id) {
    if (id == 0 || id > 0xFFFF) return;
    for (const SoldierAnim& a : out)
      if (a.id == id) return;
    out.push_back({uint16_t(id), 0.5f, false, 0});
  };
  for (const STRIKE_CANDIDATE& r : gStealthStrikes) add(r.victimAnim);
  for (const STRIKE_CANDIDATE& r : gDoubleStrikes) add(r.victimAnim);
  for (const STRIKE_CANDIDATE& r : gTripleStrikes) add(r.victimAnim);
  for (const STRIKE_MOVE* t : gStrikeMoves)
    for (int32_t i = 0; i < STRIKE_MOVE_RECORDS; ++i)
      for (const STRIKE_MOVE_VICTIM& v : t[i].victims) add(v.anim);
  // Passes through add as well, so it is not doubled if a table already names it.
  add(9600);
  return out;
}

// The first list plays once and the second loops. 9600 is also in soldierStrikeAnims, so joining
// the two lists as they are would put that animation in a bundle twice.
std::vector<SoldierAnim> soldierHeldAnims() {
  std::vector<SoldierAnim> out;
  for (uint16_t id : {11300, 11302, 11303, 11304, 11305, 11306, 11351, 11381, 11210, 11211, 9600, 9700})
    out.push_back({id, 0.5f, false, 0});
  for (uint16_t id : {11301, 11361, 11363, 11370, 11371}) out.push_back({id, 0.5f, true, 0});
  return out;
}

// Writes the chunks in a fixed order with the terminator last. An empty list still gives a bundle
// with the model and its collision definition.
std::vector<uint8_t> soldierModelBundle(const std::vector<SoldierAnim>& anims) {
  ChunkStream s;
  s.chunk("MODE", modelBodyFrom(soldierModelSpec()));
  s.chunk("CDEF", bytesBody(collisionDefBytes(soldierCollisionDef())));
  for (const SoldierAnim& a : anims) s.chunk("ANIM", animBodyFrom(soldierAnimSpec(a)));
  s.term();
  return s.bytes();
}

}  // namespace toollib
