// The hero-model generator: skeleton, mount points and the synthetic animations of every id the
// hero's tables name.
#include "heromodel.h"

#include <cmath>
#include <string>

#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/strikes.h"
#include "chunkwriter.h"

namespace toollib {

namespace {
struct BoneDef {
  int16_t parent;
  uint32_t id;
  std::array<float, 3> offset;
};
// Root, pelvis, spine, chest, neck, head; the legs; the arms (from the shoulders 0x8000 and
// 0x10000, where the claw segments start) with hands and claws.
const BoneDef kBones[] = {
    {-1, HERO_BONE_ROOT, {0, 0, 0}},        {0, 0x2, {0, 1.0f, 0}},      {1, 0x4, {0, 0.2f, 0}},
    {2, 0x8, {0, 0.3f, 0}},                 {3, 0x10, {0, 0.2f, 0}},     {4, HERO_BONE_HEAD, {0, 0.15f, 0}},
    {1, 0x20, {-0.15f, -0.1f, 0}},          {6, HERO_BONE_LEFT_FOOT, {0, -0.85f, 0}},
    {1, 0x40, {0.15f, -0.1f, 0}},           {8, HERO_BONE_RIGHT_FOOT, {0, -0.85f, 0}},
    {3, 0x8000, {-0.25f, 0.1f, 0}},        {10, HERO_BONE_LEFT_HAND, {0, -0.55f, 0}},
    {11, HERO_BONE_LEFT_CLAW, {0, -0.1f, 0.05f}},
    {3, 0x10000, {0.25f, 0.1f, 0}},         {13, HERO_BONE_RIGHT_HAND, {0, -0.55f, 0}},
    {14, HERO_BONE_RIGHT_CLAW, {0, -0.1f, 0.05f}},
};
constexpr int16_t kLeftClaw = 12, kRightClaw = 15, kHead = 5;
constexpr float kFrame = 1.0f / 30.0f;
constexpr uint32_t kBoneShown = 0x20000000;  // the bone word's visible bit

struct HelmetPieceDef {
  const char* model;
  const char* mount;
  std::array<float, 3> offset;
};
const HelmetPieceDef kHelmetPieces[] = {
    {"mount_helm_left.mdl", "HELM_LEFT", {-0.12f, 0.1f, 0}},
    {"mount_helm_right.mdl", "HELM_RIGHT", {0.12f, 0.1f, 0}},
    {"mount_helm_back.mdl", "HELM_BACK", {0, 0.1f, -0.12f}},
};

bool inRange(uint32_t id, uint32_t a, uint32_t b) { return id >= a && id <= b; }
bool loops(uint32_t id) {
  return id == 8946 || inRange(id, 8949, 8952) || inRange(id, 8954, 8957) || inRange(id, 803, 806) || id == 110 ||
         id == 111 || id == 265 || id == 921 || id == 5511 || id == 5512 || id == 503 || id == 502 || id == 532 ||
         id == 507 || id == 527 || id == 1010 || id == 8141 || id == 10061 || id == 8501;
}
bool isRise(uint32_t id) { return id == 1201 || id == 1203 || id == 1101 || id == 1105; }
float durationOf(uint32_t id) {
  switch (id) {
    case 8946: case 8947: case 8948: return 2.0f;
    case 1200: case 1100: return 0.3f;
    case 1201: case 1203: case 1101: case 1105: return 2.0f;
    case 1205: return 0.8f;
    case 1103: case 1107: case 2600: case 2770: return 0.6f;
    case 1700: case 1800: case 1900: case 2000: return 0.2f;
    case 9924: return 3.0f;  // the Drulmak finale: the spike comes 2.1 s in
    case 11020: return 2.0f;  // the scripted death
    case 8160: case 8180: return 1.0f;
    case 10055: return 4.0f;  // the seventh stealth strike: its effect object comes 3.2 s in
    default: return loops(id) ? 1.0f : 0.4f;
  }
}
uint16_t frames(float seconds) { return uint16_t(std::lround(seconds / kFrame)); }
bool isStrike(uint32_t id) {
  for (const STRIKE_CANDIDATE& r : gStealthStrikes)
    if (r.heroAnim == id) return true;
  for (const STRIKE_CANDIDATE& r : gDoubleStrikes)
    if (r.heroAnim == id) return true;
  for (const STRIKE_CANDIDATE& r : gTripleStrikes)
    if (r.heroAnim == id) return true;
  return false;
}
}  // namespace

ModelSpec heroModelSpec(const char* name) {
  ModelSpec m;
  m.name = name;
  m.flags = 0x4;  // ground motion
  m.restMatrices = true;
  m.arcs = true;
  for (const BoneDef& b : kBones) {
    BoneSpec s;
    s.parent = b.parent;
    s.id = b.id;
    s.restTranslation = b.offset;
    // Each bone carries body arcs of its own type, a short arc up the bone.
    s.arcTypes = b.id;
    s.arcDirection = {0, 0.3f, 0};
    s.arcRadius = 0.1f;
    // The head is shown until the helmet's pieces take its place.
    if (b.id == HERO_BONE_HEAD) s.eventWord = kBoneShown;
    m.bones.push_back(s);
  }
  m.mounts.push_back({"LCLAWTIP_B", kLeftClaw, {0, -0.2f, 0.05f}, {0, 0, 0, 1}});
  m.mounts.push_back({"RCLAWTIP_B", kRightClaw, {0, -0.2f, 0.05f}, {0, 0, 0, 1}});
  // The helmet's three pieces sit on the head: either side and behind.
  for (const HelmetPieceDef& h : kHelmetPieces) m.mounts.push_back({h.mount, kHead, h.offset, {0, 0, 0, 1}});
  m.sphereRadius = 1.2f;
  m.sphereCentre[1] = 1.0f;
  return m;
}

float heroAnimForwardSpeed(uint32_t id) {
  if (inRange(id, 8954, 8957)) return 1.5f + 1.75f * float(id - 8954);  // 1.5 .. 6.75
  if (inRange(id, 8949, 8952)) return 1.5f + 1.75f * float(id - 8949);
  if (id == 805 || id == 806) return 1.0f;
  if (id == 803) return -1.0f;
  if (id == 111) return 1.2f;
  if (id == 2600) return 6.0f;
  if (id == 2770) return 5.0f;
  if (id == 1103 || id == 1107) return 2.0f;
  if (id == 8123) return 5.0f;  // the leap onto a strike target: its take-off
  if (id == 502 || id == 532) return 0.8f;  // the shuffles along a wall (he faces the way he goes)
  return 0.0f;
}

AnimSpec heroAnimSpec(uint32_t id) {
  AnimSpec a;
  a.id = uint16_t(id);
  a.name = "harek_" + std::to_string(id);
  a.duration = durationOf(id);
  a.frameTime = kFrame;
  a.flags = loops(id) ? HERO_ANIM_LOOPS : 0;
  const float v = heroAnimForwardSpeed(id);
  if (v != 0) {
    a.groundKeys.push_back({a.duration, 0, 0, v, 0});
    a.totalMotion = {0, 0, v * a.duration, 0};
  }
  if (id == 1010) {
    // Climbing: a metre up a second, played forwards and backwards by the stick.
    a.groundKeys.push_back({a.duration, 0, 1.0f, 0, 0});
    a.totalMotion = {0, 1.0f * a.duration, 0, 0};
  }
  if (id == 1060 || id == 1070 || id == 1071) {
    // Climbing off the top: up and forwards onto the floor.
    a.groundKeys.push_back({a.duration, 0, 1.0f, 1.0f, 0});
    a.totalMotion = {0, 1.0f * a.duration, 1.0f * a.duration, 0};
  }
  if (id == 265) {
    a.groundKeys.push_back({a.duration, 0, 0, 0, 1.5f});  // turning on the spot
    a.totalMotion = {0, 0, 0, 1.5f * a.duration};
  }
  if (id == 1200 || id == 1100) {
    // The take-off: still, then the push-off whose velocity launches the leap.
    const float up = 5.0f, ahead = id == 1100 ? 6.0f : 0.5f;
    a.groundKeys.push_back({a.duration - 2 * kFrame, 0, 0, 0, 0});
    a.groundKeys.push_back({a.duration, 0, up, ahead, 0});
    a.totalMotion = {0, up * 2 * kFrame, ahead * 2 * kFrame, 0};
  }
  if (isRise(id)) {
    // The leap's last animation: airborne from its start to its landing key.
    a.flags |= HERO_ANIM_LEAP_MARK;
    a.channels.push_back({{0, 0, HERO_KEY_AIRBORNE}, {0, uint16_t(frames(a.duration) - 3), 0}});
  }
  if (id == 1202 || id == 1204 || id == 1102 || id == 1106) {
    // A landing: its feet touch the floor at its landing key, a fifth of a second in.
    a.channels.push_back({{0, 0, HERO_KEY_AIRBORNE}, {0, 6, 0}});
  }
  if (id == 8160 || id == 8180) {
    // The Vessalinth knock-downs: the slam (event 0x100) at a fifth; the throw's lightning stops
    // (0x200) at two fifths and the dust of his landing rises (0x400) at three fifths.
    const uint16_t n = frames(a.duration);
    if (id == 8160) {
      a.channels.push_back({{0, 0, 0}, {0, uint16_t(n / 5), 0x100}, {0, uint16_t(n / 5 + 2), 0}});
    } else {
      a.channels.push_back({{0, 0, 0}, {0, uint16_t(n / 5), 0x100}, {0, uint16_t(n / 5 + 2), 0},
                            {0, uint16_t(2 * n / 5), 0x200}, {0, uint16_t(2 * n / 5 + 2), 0},
                            {0, uint16_t(3 * n / 5), 0x400}, {0, uint16_t(3 * n / 5 + 2), 0}});
    }
  }
  if (const uint32_t ch = heroAttackChannels(id)) {
    // The strike: the channel raised over the middle, event 1 (the next move may follow) from half way.
    const uint16_t n = frames(a.duration);
    a.channels.push_back({{0, 0, 0},
                          {0, uint16_t(n / 5), ch},
                          {0, uint16_t(n / 2), ch | 0x100},
                          {0, uint16_t(3 * n / 5), 0x100},
                          {0, n, 0x100}});
  }
  if (isStrike(id)) {
    // A strike lands half way through, its impact at the right hand.
    const uint16_t n = frames(a.duration);
    a.channels.push_back({{0, 0, 0}, {0, uint16_t(n / 2), 0x20000 | ANIM_KEY_HIT_FX}, {0, uint16_t(n / 2 + 2), 0}});
  }
  if (id == 1700 || id == 1800 || id == 1900 || id == 2000) {
    // The claws: the claw bone's scale, 0.1 in, 1.0 out.
    const int16_t bone = (id == 1700 || id == 1900) ? kLeftClaw : kRightClaw;
    const int16_t from = id >= 1900 ? 102 : 1024, to = id >= 1900 ? 1024 : 102;
    TrackSpec t;
    t.bone = uint16_t(bone);
    t.channels = 0x2;
    KeySpec k0, k1;
    k0.frame = 0, k0.scale = {from, from, from}, k0.linearity = 255;
    k1.frame = frames(a.duration), k1.scale = {to, to, to}, k1.linearity = 255;
    t.keys = {k0, k1};
    a.tracks.push_back(t);
  }
  return a;
}

std::vector<AnimSpec> heroAnimSpecs() {
  uint32_t ids[512];
  const int32_t n = harekAnimationIds(ids, 512);
  std::vector<AnimSpec> out;
  for (int32_t i = 0; i < n && i < 512; ++i) out.push_back(heroAnimSpec(ids[i]));
  return out;
}

uint32_t heroAttackChannels(uint32_t id) {
  switch (id) {
    case 2150: case 2151: case 4200: case 4300: case 4400: case 5471: case 5472: return 0x20000;
    case 2160: case 2161: case 5410: case 5411: case 5412: case 5413: case 5055: case 5057: case 5450: case 5460:
    case 5470: case 5700: case 5701: case 4700: case 4712: case 4723: return 0x80000;
    case 4710: case 4715: case 4716: case 4717: return 0x30000;
    default: return 0;
  }
}

CollisionDefSpec heroCollisionDef() {
  CollisionDefSpec d;
  d.type = 2;
  d.min = {-0.6f, 0, -0.6f};
  d.max = {0.6f, 2.0f, 0.6f};
  d.sphereCentre = {0, 1.0f, 0};
  d.sphereRadius = 1.2f;
  const size_t n = sizeof(kBones) / sizeof(kBones[0]);
  for (size_t i = 0; i < n; ++i) {
    COLLISION_CAPSULE c;
    c.end = {0, -0.1f, 0};
    for (size_t j = i + 1; j < n; ++j)
      if (kBones[j].parent == int16_t(i)) {
        c.end = {kBones[j].offset[0], kBones[j].offset[1], kBones[j].offset[2]};
        break;
      }
    c.radius = i == 0 ? 0.0f : kBones[i].id == HERO_BONE_HEAD ? 0.15f : 0.1f;
    d.capsules.push_back(c);
    d.boneBoxes.push_back({-0.15f, -0.15f, -0.15f});
    d.boneBoxes.push_back({0.15f, 0.15f, 0.15f});
    d.boneEnable.push_back(i == 0 ? 0 : 1);
  }
  return d;
}

std::vector<ModelSpec> helmetModelSpecs() {
  std::vector<ModelSpec> out;
  for (const HelmetPieceDef& h : kHelmetPieces) {
    ModelSpec m = boneChain(h.model, 1, 0.1f);
    m.bones[0].eventWord = kBoneShown;
    m.sphereRadius = 0.12f;
    out.push_back(m);
  }
  return out;
}

const char* helmetMountName(int32_t piece) {
  return piece >= 0 && piece < 3 ? kHelmetPieces[piece].mount : nullptr;
}

std::vector<uint8_t> helmetModelBundle(int32_t piece) {
  const std::vector<ModelSpec> specs = helmetModelSpecs();
  ChunkStream s;
  if (piece >= 0 && piece < int32_t(specs.size())) s.chunk("MODE", modelBodyFrom(specs[size_t(piece)]));
  s.term();
  return s.bytes();
}

std::vector<uint8_t> heroModelBundle() {
  ChunkStream s;
  ChunkBody model = modelBodyFrom(heroModelSpec());
  s.chunk("MODE", model);
  s.chunk("CDEF", bytesBody(collisionDefBytes(heroCollisionDef())));
  for (const AnimSpec& a : heroAnimSpecs()) s.chunk("ANIM", animBodyFrom(a));
  s.term();
  return s.bytes();
}

}  // namespace toollib
