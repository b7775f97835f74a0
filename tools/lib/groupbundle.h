#pragma once
// Writes level-group bundles ("data\NAME.all"): for each room a model chunk named as the mission
// room names it, followed by its world data (a "RMDL" chunk: roomModelBytes, with the room's
// navigation mesh and collision sections) and, when given, its collision definition; models with a collision definition of their own (a
// "CDEF" chunk after the model); and the group's textures (TX32 chunks of generated pixels).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kindmodels.h"
#include "modelwriter.h"
#include "roommesh.h"
#include "roommodelwriter.h"

namespace toollib {

struct GroupRoomSpec {
  std::string name;  // the room's model name (the MISSION_ROOM's room name)
  RoomModelSpec room;
  std::vector<LightRecordSpec> lights;  // the room model's own lights
  std::optional<CollisionDefSpec> collision;  // the room model's collision definition, if any
  // The room's drawable faces, if any: their texture set and mesh chunks lead the bundle and their
  // level of detail follows the room's model (the two packed-resource files go beside the bundle).
  std::optional<RoomMeshSpec> drawn;
  // The room model's glass definitions (bone -1: in the room's space); a room with glass needs
  // the one texture its panes are drawn with.
  std::vector<GlassDefSpec> glass;
};
struct GroupModelSpec {
  std::string name;
  std::optional<CollisionDefSpec> collision;
};
struct GroupBundleSpec {
  std::vector<GroupRoomSpec> rooms;
  std::vector<GroupModelSpec> models;
  // Models of level-object kinds (doors and the like) with their animations and collision
  // definitions, written after the plain models.
  std::vector<KindModelSpec> kindModels;
  // Textures: width x height 32-bit pixels each, filled from the seed.
  struct Texture {
    uint32_t width = 64, height = 64;
    uint32_t seed = 1;
  };
  std::vector<Texture> textures;
  // Texture sets registered with the resource manager ("MATL" chunks): name, packed-resource
  // file and texture count; activated after the bundle arrives.
  struct TextureSet {
    std::string name, file;
    uint32_t textures = 1;
  };
  std::vector<TextureSet> textureSets;
};
std::vector<uint8_t> groupBundleBytes(const GroupBundleSpec& spec);

// A walled room of the demo's kind: floor x0..x0+10, z -5..5 as a navigation mesh of 1-unit
// cells, walls 4 high as its face set, and a doorway (z -1.5..1.5, 3 high) in each wall named
// (west at x0, east at x0 + 10), its floor edges open to the portal; lit by one light.
GroupRoomSpec walledRoom(const std::string& name, float x0, bool westDoor, bool eastDoor);
// The same room with its floor and walls drawn, each in one flat colour (ARGB), from the texture
// set and mesh named after the room ("data\\NAME_set.xpr", "data\\NAME_mesh.xpr").
GroupRoomSpec walledRoom(const std::string& name, float x0, bool westDoor, bool eastDoor, uint32_t floorColour,
                         uint32_t wallColour);
// The packed-resource files the rooms' drawable faces need: (path, bytes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> groupBundleFiles(const GroupBundleSpec& spec);

}  // namespace toollib
