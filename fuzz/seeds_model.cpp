// Writes seeds for fuzz_model: bundles of models with bones, levels of detail, a shadow,
// animations and their resources, each followed by an animation file.
#include <string>

#include "chunkwriter.h"
#include "modelwriter.h"
#include "render/model.h"
#include "support/seeds.h"

using namespace toollib;

// A seed is the bundle's length, the bundle, then the animation file.
static bool save(const std::string& dir, const char* name, const std::vector<uint8_t>& bundle,
                 const std::vector<uint8_t>& file) {
  le::Writer w;
  // The length goes first because the two parts are joined with nothing between them: with a
  // bundle of 300 bytes, the animation file starts at byte 304.
  w.u32(uint32_t(bundle.size()));
  std::vector<uint8_t> bytes = w.bytes;
  bytes.insert(bytes.end(), bundle.begin(), bundle.end());
  bytes.insert(bytes.end(), file.begin(), file.end());
  return fuzz_seeds::write(dir, name, bytes);
}

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ModelSpec hero;
  hero.name = "hero";
  hero.textureSet = "hero_set";
  // The first number is the parent's index, -1 for the root. Bones 1 and 2 hang from bone 0 and
  // carry each other's index as their third number; bone 3 hangs from bone 2.
  hero.bones = {{-1, 1}, {0, 2, 2}, {0, 3, 1}, {2, 4}};
  hero.boxes = true;
  hero.mounts = {{"hand", 3}};
  LodSpec lod;
  lod.distance = 10;
  lod.mesh = "hero_mesh";
  // The order differs from the texture set's list on purpose of coverage: "cloth" is 0 here and 2
  // in the set, so an index into one list does not fit the other.
  lod.materials = {"cloth", "skin"};
  lod.opaque = {{0x10, 0, 1, 0, 5}, {0, 1, 0, 1, 6}};
  lod.transparent = {{0, 1, 1, 1, 7}};
  LodSpec plain;
  plain.mesh = "hero_mesh";
  plain.opaque = {{0, 2, 0, 0, 3}};
  AnimSpec walk;
  walk.name = "walk";
  walk.flags = ANIM_FLAG_RANGES;
  walk.ranges = true;
  walk.tracks = {{1, 7, 0, {{0, 0, 0, packRotation(1024, 1024, 512)}, {5, 1, 128, packRotation(512, 1000, 300)}}},
                 {3, CHANNEL_SCALE | CHANNEL_TRANSLATION, 0, {{0}, {2}}}};
  walk.channels = {{{0, 0, 0x10000}, {0, 4, 0x20000}}};
  walk.groundKeys = {{0, 1, 0, 0, 0}, {1, 0, 0, 2, 0.5f}};
  // Copied once walk is complete, so both animations hold the same tracks, channels and ground
  // keys and differ in their names and the share name, which the twin model also carries.
  AnimSpec shared = walk;
  shared.name = "run";
  shared.shareName = "biped";
  ChunkStream s;
  s.chunk("MATL", textureSetBody("hero_set", "set.xpr", 0, {"skin", "metal", "cloth"}));
  s.chunk("GEOM", meshBody("hero_mesh", "mesh.xpr", {{3, 0x143}, {3, 0x143}}, {6, 6}));
  s.chunk("MODE", modelBodyFrom(hero));
  // The returned value is kept so that the twin can refer to this level below instead of writing
  // its body again; it belongs to this stream alone.
  int32_t first = s.chunk("LODY", lodBodyFrom(lod));
  s.chunk("LODY", lodBodyFrom(plain));
  s.chunk("SHAD", lodBodyFrom(plain));
  s.chunk("ANIM", animBodyFrom(walk));
  s.chunk("ANIM", animBodyFrom(shared));
  ModelSpec twin = hero;
  twin.name = "twin";
  twin.shareName = "biped";
  s.chunk("MODE", modelBodyFrom(twin));
  s.reference("LODY", first);
  s.term();
  ok = save(dir, "model", s.bytes(), animationFile({walk, shared})) && ok;
  // The same bundle as the seed before, followed by a shadow file instead of an animation file.
  // Calling save before testing ok writes this seed even if an earlier one failed.
  ok = save(dir, "shadow", s.bytes(), shadowFile({lod, plain})) && ok;
  ChunkStream bare;
  bare.chunk("MODE", modelBody("bare"));
  bare.chunk("ANIM", animBody("idle"));
  bare.term();
  // The file's animation is "walk" while the bundle's is "idle", so the names do not match.
  ok = save(dir, "bare", bare.bytes(), animationFile({walk})) && ok;
  // A window of a glass pane, a wire fence and a pane in object space.
  ModelSpec window = boneChain("window", 2);
  window.texturesNeeded = 1;
  window.glass = {glassPane(2, 2, 0, 1, 0), glassPane(1, 2, 2, 1, 0, 1, 1), glassPane(1, 1, 0, 2, 1, -1, 0, 0.5f)};
  ChunkStream panes;
  panes.chunk("MODE", modelBodyFrom(window));
  panes.term();
  // Three raw bytes stand where the other seeds have an animation or shadow file.
  ok = save(dir, "glass", panes.bytes(), {0x40, 0xC0, 0x01}) && ok;
  return ok ? 0 : 1;
}
