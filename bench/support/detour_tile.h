#pragma once
// The triangles of a prepared navigation mesh as one Detour tile, for the benchmarks that run
// beside Detour: vertices quantised on a 0.5 grid, three-vertex polygons with their neighbours,
// polygon i being triangle i. A tile links at most 32767 polygons (a link's top bit marks an
// edge towards another tile); a room's mesh holds no more than 32768 triangles.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/navi.h"
#include "naviwriter.h"

namespace bench_support {

struct DetourTile {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;  // 2048 nodes
  std::vector<dtPolyRef> refOf;     // the polygon of every triangle; empty when not built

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
    query = newQuery(2048);
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTileAt(0, 0, 0);
    if (!tile) return;
    const dtPolyRef base = mesh->getPolyRefBase(tile);
    for (size_t i = 0; i < navi.triangles.size(); ++i) refOf.push_back(base | dtPolyRef(i));
  }
  ~DetourTile() {
    for (dtNavMeshQuery* q : queries_) dtFreeNavMeshQuery(q);
    dtFreeNavMesh(mesh);
  }
  DetourTile(const DetourTile&) = delete;
  DetourTile& operator=(const DetourTile&) = delete;

  // A query over the mesh with a node pool of maxNodes, freed with the tile; null when the
  // mesh was not built.
  dtNavMeshQuery* newQuery(int maxNodes) {
    if (!mesh) return nullptr;
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    if (dtStatusFailed(q->init(mesh, maxNodes))) {
      dtFreeNavMeshQuery(q);
      return nullptr;
    }
    queries_.push_back(q);
    return q;
  }

  // The triangle of a polygon reference, -1 when it names none of ours.
  int32_t triangle(dtPolyRef ref) const {
    if (!mesh || refOf.empty()) return -1;
    const unsigned int ip = mesh->decodePolyIdPoly(ref);
    if (ip >= refOf.size() || refOf[ip] != ref) return -1;
    return int32_t(ip);
  }

 private:
  std::vector<dtNavMeshQuery*> queries_;
};

}  // namespace bench_support
