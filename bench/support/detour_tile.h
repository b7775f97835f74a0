#pragma once
// The triangles of a prepared navigation mesh as one Detour tile, for the benchmarks that run
// beside Detour: vertices quantised on a 0.5 grid, three-vertex polygons with their neighbours.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <vector>

#include "collision/navi.h"
#include "naviwriter.h"

namespace bench_support {

struct DetourTile {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;

  // side: the extent of the mesh on x and z, from 0.
  DetourTile(const toollib::NaviMeshSpec& spec, const NAVI_MESH& navi, float side) {
    const float cs = 0.5f, ch = 0.1f;
    std::vector<unsigned short> verts;
    for (const xmathVector& v : spec.vertices) {
      verts.push_back((unsigned short)std::lround(v.x / cs));
      verts.push_back((unsigned short)std::lround((v.y + 10.0f) / ch));
      verts.push_back((unsigned short)std::lround(v.z / cs));
    }
    std::vector<unsigned short> polys;
    for (const NAVI_TRIANGLE& t : navi.triangles) {
      for (int k = 0; k < 3; ++k) polys.push_back(t.vertexIndex[k]);
      for (int k = 0; k < 3; ++k) polys.push_back(t.next[k] ? (unsigned short)t.next[k]->index : 0xffff);
    }
    std::vector<unsigned short> flags(navi.triangles.size(), 1);
    std::vector<unsigned char> areas(navi.triangles.size(), 0);
    dtNavMeshCreateParams p{};
    p.verts = verts.data();
    p.vertCount = int(spec.vertices.size());
    p.polys = polys.data();
    p.polyFlags = flags.data();
    p.polyAreas = areas.data();
    p.polyCount = int(navi.triangles.size());
    p.nvp = 3;
    p.bmin[0] = 0, p.bmin[1] = -10.0f, p.bmin[2] = 0;
    p.bmax[0] = side, p.bmax[1] = 10.0f, p.bmax[2] = side;
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.3f;
    p.walkableClimb = 0.4f;
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return;
    mesh = dtAllocNavMesh();
    if (dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) return;
    query = dtAllocNavMeshQuery();
    query->init(mesh, 2048);
  }
  ~DetourTile() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
  DetourTile(const DetourTile&) = delete;
  DetourTile& operator=(const DetourTile&) = delete;
};

}  // namespace bench_support
