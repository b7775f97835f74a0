#include "tolvomodel.h"

#include "render/model.h"

namespace toollib {
namespace {
AnimSpec anim(uint16_t id, float duration, bool loops) {
  AnimSpec a;
  a.name = "anim" + std::to_string(id);
  a.id = id;
  a.duration = duration;
  a.flags = loops ? 0x1 : 0;
  return a;
}
uint16_t frameAt(float seconds) { return uint16_t(seconds * 30.0f + 0.5f); }
// The knife's detach event on bone 0 from one time to another.
void detach(AnimSpec& a, float from, float to) {
  a.channels.push_back({{0, frameAt(from), 1u << 29}, {0, frameAt(to), 0}});
}
}  // namespace

ModelSpec squadLeaderModelSpec(const std::string& name) { return boneChain(name.c_str(), 28, 0.1f, MODEL_FLAG_GROUND); }

std::vector<AnimSpec> squadLeaderAnimSpecs(bool withLeap) {
  std::vector<AnimSpec> out;
  for (uint16_t id : {10000, 10001, 20001, 20011, 10010}) out.push_back(anim(id, 1.0f, true));
  for (uint16_t id : {10005, 10006, 10007, 20000, 20010, 20020, 30003, 30007, 30009, 30010, 30012, 30013, 30025, 30001,
                      30015, 30016, 30017, 30018, 30020, 10009, 10011, 30101, 30102, 30103, 30104, 30107, 30108, 30109,
                      30110, 30200, 30105})
    out.push_back(anim(id, id == 30001 ? 2.0f : 1.0f, false));
  if (withLeap) {
    // 2.0 over its second: the state scales it backwards to the free distance behind.
    AnimSpec a = anim(30019, 1.0f, false);
    a.groundKeys = {{1.0f, 0, 0, 2.0f, 0}};
    a.totalMotion = {0, 0, 2.0f, 0};
    out.push_back(a);
  }
  return out;
}

ModelSpec tolvoKnifeModelSpec(uint32_t bones) { return boneChain("tolvo_knife.mdl", bones, 0.3f, MODEL_FLAG_GROUND); }

std::vector<AnimSpec> tolvoKnifeAnimSpecs() {
  std::vector<AnimSpec> out;
  // The throw: out of the hand at 0.1 s, out along +z until the turn, back as fast, in the hand at 1.9 s.
  AnimSpec t = anim(30001, 2.0f, false);
  const float v = kTolvoThrowReach / (kTolvoThrowTurn - 0.1f);
  t.groundKeys = {{0.1f, 0, 0, 0, 0}, {kTolvoThrowTurn, 0, 0, v, 0}, {1.9f, 0, 0, -v, 0}, {2.0f, 0, 0, 0, 0}};
  detach(t, 0.1f, 1.9f);
  out.push_back(t);
  // The slash: a short reach out and back.
  AnimSpec s = anim(30015, 1.0f, false);
  s.groundKeys = {{0.1f, 0, 0, 0, 0}, {0.5f, 0, 0, 6.0f, 0}, {0.9f, 0, 0, -6.0f, 0}, {1.0f, 0, 0, 0, 0}};
  detach(s, 0.1f, 0.9f);
  out.push_back(s);
  AnimSpec g = anim(30017, 1.0f, false);
  detach(g, 0.2f, 0.8f);
  out.push_back(g);
  return out;
}

ModelSpec freakModelSpec(const std::string& name) { return boneChain(name.c_str(), 25, 0.1f, MODEL_FLAG_GROUND); }

std::vector<AnimSpec> freakAnimSpecs() {
  std::vector<AnimSpec> out;
  for (uint16_t id : {10010, 20000, 10021, 11002, 11017}) out.push_back(anim(id, 1.0f, true));
  for (uint16_t id : {20010, 10022, 11005, 11003, 11001, 5410, 5411, 5412, 5413, 20100, 11308}) out.push_back(anim(id, 1.0f, false));
  return out;
}
}  // namespace toollib
