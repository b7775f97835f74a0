// Writes level-group bundles made by our writer as seeds for fuzz_levelgroup: a walled room of
// each group name, rooms with collision definitions and textures, and an empty bundle.
#include <string>

#include "chunkwriter.h"
#include "groupbundle.h"
#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  toollib::GroupBundleSpec first, both, models;
  first.rooms.push_back(toollib::walledRoom("lg0", 0, false, true));
  both.rooms = first.rooms;
  both.rooms.push_back(toollib::walledRoom("lg1", 10, true, false));
  both.textures.push_back({16, 16, 3});
  models.rooms.push_back(toollib::walledRoom("lg1", 10, true, false));
  models.models.push_back({"crate", toollib::boxVolumes({{{-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}}}, 4)});
  toollib::ChunkStream empty;
  empty.term();
  bool ok = fuzz_seeds::write(dir, "first", toollib::groupBundleBytes(first)) &&
            fuzz_seeds::write(dir, "both", toollib::groupBundleBytes(both)) &&
            fuzz_seeds::write(dir, "models", toollib::groupBundleBytes(models)) &&
            fuzz_seeds::write(dir, "empty", empty.bytes());
  return ok ? 0 : 1;
}
