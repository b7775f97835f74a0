// Level-group bundles: room models with their world data, models with their collision
// definitions, textures.
#include "groupbundle.h"

#include <algorithm>

#include "chunkwriter.h"
#include "naviwriter.h"

namespace toollib {

// The drawn rooms' texture sets and meshes go ahead of every model; then each model is followed
// directly by the chunks written for it, such as its collision or animations. The spec's own
// texture sets and textures come last.
std::vector<uint8_t> groupBundleBytes(const GroupBundleSpec& spec) {
  ChunkStream s;
  for (const GroupRoomSpec& r : spec.rooms)
    if (r.drawn) {
      s.chunk("MATL", roomTextureSetChunk(*r.drawn));
      s.chunk("GEOM", roomMeshChunk(*r.drawn));
    }
  for (const GroupRoomSpec& r : spec.rooms) {
    ModelSpec m;
    m.name = r.name;
    m.lights = r.lights;
    m.sphereCentre[0] = (r.room.meshMin.x + r.room.meshMax.x) / 2;
    m.sphereCentre[1] = (r.room.meshMin.y + r.room.meshMax.y) / 2;
    m.sphereCentre[2] = (r.room.meshMin.z + r.room.meshMax.z) / 2;
    m.sphereRadius = 10;
    if (r.drawn) roomMeshModel(m, *r.drawn);
    // Comes after roomMeshModel, so that max can only raise the texture count the model has by
    // now; glass needs at least 1.
    if (!r.glass.empty()) m.glass = r.glass, m.texturesNeeded = std::max<uint8_t>(m.texturesNeeded, 1);
    s.chunk("MODE", modelBodyFrom(m));
    if (r.drawn) s.chunk("LODY", roomLodChunk(*r.drawn));
    s.chunk("RMDL", bytesBody(roomModelBytes(r.room)));
    if (r.collision) s.chunk("CDEF", bytesBody(collisionDefBytes(*r.collision)));
  }
  for (const GroupModelSpec& g : spec.models) {
    s.chunk("MODE", modelBody(g.name));
    if (g.collision) s.chunk("CDEF", bytesBody(collisionDefBytes(*g.collision)));
  }
  for (const KindModelSpec& k : spec.kindModels) {
    s.chunk("MODE", modelBodyFrom(k.model));
    s.chunk("CDEF", bytesBody(collisionDefBytes(k.collision)));
    for (const AnimSpec& a : k.anims) s.chunk("ANIM", animBodyFrom(a));
  }
  for (const GroupBundleSpec::TextureSet& t : spec.textureSets)
    s.chunk("MATL", textureSetBody(t.name, t.file, t.textures));
  for (const GroupBundleSpec::Texture& t : spec.textures) {
    std::vector<uint8_t> pixels(size_t(t.width) * t.height * 4);
    uint32_t x = t.seed * 2654435761u + 1;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      // One generator step per pixel, wrapping at 32 bits, so a seed gives the same picture on
      // every run. The low byte, whose bits repeat soonest, is left out. Seed 0 starts at x = 1
      // and gives the first pixel 3C 88 59 FF.
      x = x * 1664525u + 1013904223u;
      pixels[i] = uint8_t(x >> 24), pixels[i + 1] = uint8_t(x >> 16), pixels[i + 2] = uint8_t(x >> 8);
      pixels[i + 3] = 0xFF;
    }
    s.chunk("TX32", bytesBody(pixels));
  }
  s.term();
  return s.bytes();
}

// Takes the same spec as groupBundleBytes, so that paths and meshes agree with the bundle's
// chunks. Undrawn rooms add no files.
std::vector<std::pair<std::string, std::vector<uint8_t>>> groupBundleFiles(const GroupBundleSpec& spec) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const GroupRoomSpec& r : spec.rooms)
    if (r.drawn) {
      files.push_back({r.drawn->setFile, roomTextureFile()});
      files.push_back({r.drawn->meshFile, roomMeshFile(*r.drawn)});
    }
  return files;
}

// Builds the drawn room and then drops its drawing, so walls, navigation and portals are the same
// in both forms and the colours passed here have no effect.
GroupRoomSpec walledRoom(const std::string& name, float x0, bool westDoor, bool eastDoor) {
  GroupRoomSpec g = walledRoom(name, x0, westDoor, eastDoor, 0xFFFFFFFFu, 0xFFFFFFFFu);
  g.drawn.reset();
  return g;
}

GroupRoomSpec walledRoom(const std::string& name, float x0, bool westDoor, bool eastDoor, uint32_t floorColour,
                         uint32_t wallColour) {
  GroupRoomSpec g;
  RoomMeshSpec drawn;
  drawn.setName = name + "_set";
  drawn.setFile = "data\\" + name + "_set.xpr";
  drawn.meshName = name + "_mesh";
  drawn.meshFile = "data\\" + name + "_mesh.xpr";
  g.name = name;
  RoomModelSpec& r = g.room;
  r.meshMin = {x0, 0, -5};
  r.meshMax = {x0 + 10, 4, 5};
  NaviFloorPlan plan;
  plan.rows.assign(10, std::string(10, '.'));
  plan.x0 = x0;
  plan.z0 = -5;
  plan.side = 1.0f;
  NaviMeshSpec mesh = naviFromFloorPlan(plan);
  // The floor edges under a doorway open to its portal.
  auto open = [&](bool east) {
    const int32_t column = east ? mesh.planColumns - 1 : 0;
    for (int32_t row = 0; row < 10; ++row) {
      const float z = -5 + (float(row) + 0.5f);
      const int32_t t = mesh.planTriangle(column, row, east ? 0 : 1);
      // Row centres run from -4.5 in steps of 1, so rows 3 to 6 (-1.5 to 1.5, both ends included)
      // are opened.
      if (z < -1.5f || z > 1.5f || t < 0) continue;
      mesh.triangles[size_t(t)].neighbour[east ? 1 : 2] = NAVI_EDGE_PORTAL;
      mesh.triangles[size_t(t)].flags |= NAVI_PORTAL_SIDE;
    }
  };
  if (westDoor) open(false);
  if (eastDoor) open(true);
  // The walls as faces, facing into the room; a doorway leaves its opening.
  auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
    // The corners must go round the quad so that (b - a) x (c - a) points into the room; both
    // triangles and the drawn quad keep that order.
    mesh.faces.faces.push_back({a, b, c});
    mesh.faces.faces.push_back({a, c, d});
    drawn.quads.push_back({{a, b, c, d}, wallColour});
  };
  const float x1 = x0 + 10, h = 4;
  // Bypasses quad: the floor is only drawn here and adds no wall faces, as the navigation mesh
  // already covers it.
  drawn.quads.push_back({{{x0, 0, -5}, {x0, 0, 5}, {x1, 0, 5}, {x1, 0, -5}}, floorColour});
  quad({x0, 0, -5}, {x1, 0, -5}, {x1, h, -5}, {x0, h, -5});
  quad({x1, 0, 5}, {x0, 0, 5}, {x0, h, 5}, {x1, h, 5});
  auto wall = [&](float x, bool door, bool east) {
    auto span = [&](float z0, float z1, float y0, float y1) {
      // The end walls face opposite ways, so the west one swaps z0 and z1 to face into the room
      // too.
      if (east) quad({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0});
      else quad({x, y0, z1}, {x, y0, z0}, {x, y1, z0}, {x, y1, z1});
    };
    if (!door) {
      span(-5, 5, 0, h);
      return;
    }
    span(-5, -1.5f, 0, h);
    span(1.5f, 5, 0, h);
    // The piece above the door. The three spans leave an opening 3 wide and 3 high, the same
    // numbers as in the portals below; change them together.
    span(-1.5f, 1.5f, 3, h);
  };
  wall(x0, westDoor, false);
  wall(x1, eastDoor, true);
  // Copies mesh, as the next line copies drawn, so every call of open, quad and wall has to come
  // before this.
  r.navi = mesh;
  g.drawn = drawn;
  if (westDoor) r.portals.push_back(portalWallX(x0, -1.5f, 1.5f, 0, 3, 1));
  if (eastDoor) r.portals.push_back(portalWallX(x1, -1.5f, 1.5f, 0, 3, -1));
  LightRecordSpec light;
  light.position[0] = x0 + 5;
  light.position[1] = 3.5f;
  light.colour[0] = 1.0f, light.colour[1] = 0.9f, light.colour[2] = 0.8f;
  light.intensity = 1.0f;
  g.lights.push_back(light);
  return g;
}

}  // namespace toollib
