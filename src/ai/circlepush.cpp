// The circle push over the navigation mesh. Each pass takes a fresh stamp: a triangle whose
// pushMark holds it was visited by this pass, so the mesh body is never written.
#include "ai/circlepush.h"

#include <cmath>

#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/navineeds.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {

constexpr int32_t kVisitListSize = 150;
constexpr int32_t kPasses = 8;
NAVI_TRIANGLE* gVisits[kVisitListSize];
int32_t gVisitCount = 0;
int32_t gMoved = 0;
uint32_t gPushStamp = 0;

uint32_t nextStamp() {
  if (++gPushStamp == 0) gPushStamp = 1;
  return gPushStamp;
}

bool stepBlocks(const NAVI_TRIANGLE* beyond, float d, float nx, float nz) {
  if (!(beyond->flags & NAVI_STEP) || !(d > 0) || !beyond->mesh) return false;
  if (beyond->normalIndex >= beyond->mesh->normals.size()) return false;
  const xmathVector& n = beyond->mesh->normal(beyond);
  return nx * n.x + nz * n.z > 0.7f;
}

int32_t runPasses(LEVEL_OBJECT* object, NAVI_TRIANGLE* floor, float radius, xmathVector* p) {
  int32_t movedAny = 0;
  gMoved = 1;
  for (int32_t pass = 0; pass < kPasses && gMoved; ++pass) {
    gVisitCount = 0;
    gMoved = 0;
    nextStamp();
    circle_push(object, floor, radius, p);
    movedAny |= gMoved;
  }
  return movedAny;
}

xmathVector* buildingPosition(LEVEL_OBJECT* o) {
  return reinterpret_cast<xmathVector*>(&o->sceneObject->placement[gPrevMatrixBuffer & 1].m[12]);
}

}  // namespace

int32_t circlePushLastVisits() { return gVisitCount; }

void circle_push(LEVEL_OBJECT* object, NAVI_TRIANGLE* t, float r, xmathVector* p) {
  const NAVI_MESH* mesh = t->mesh;
  t->pushMark = gPushStamp;
  if (gVisitCount >= CIRCLE_PUSH_MAX_VISITS) {
    plat_debug_printf("circle_push: Too many visits\n");
    return;
  }
  gVisits[gVisitCount++] = t;
  if (!mesh) return;
  for (int e = 0; e < 3; ++e) {
    const uint16_t ia = t->vertexIndex[e], ib = t->vertexIndex[(e + 1) % 3], io = t->vertexIndex[(e + 2) % 3];
    if (ia >= mesh->vertices.size() || ib >= mesh->vertices.size() || io >= mesh->vertices.size()) continue;
    const xmathVector& A = mesh->vertices[ia];
    const xmathVector& B = mesh->vertices[ib];
    const xmathVector& O = mesh->vertices[io];
    const float ux = B.x - A.x, uz = B.z - A.z, len2 = ux * ux + uz * uz;
    if (!(len2 > 0)) continue;
    const float len = std::sqrt(len2);
    // The edge's normal into the triangle, whichever way the triangle is wound.
    float nx = uz / len, nz = -ux / len;
    if ((O.x - A.x) * nx + (O.z - A.z) * nz < 0) nx = -nx, nz = -nz;
    const float d = (p->x - A.x) * nx + (p->z - A.z) * nz;
    if (!(d < r)) continue;
    // The push: straight off the edge when the foot of the centre lies on it, else off the
    // nearer end point the circle covers.
    const float cx = p->x - nx * d, cz = p->z - nz * d;
    const float s = ((cx - A.x) * ux + (cz - A.z) * uz) / len2;
    float px, pz;
    if (s >= 0 && s < 1) {
      px = nx * (r - d), pz = nz * (r - d);
    } else {
      const xmathVector* end = nullptr;
      const float ax = p->x - A.x, az = p->z - A.z, bx = p->x - B.x, bz = p->z - B.z;
      if (ax * ax + az * az < r * r) end = &A;
      else if (bx * bx + bz * bz < r * r) end = &B;
      if (!end) continue;
      const float ex = p->x - end->x, ez = p->z - end->z, l = std::sqrt(ex * ex + ez * ez);
      // A centre right on the corner has no direction of its own: off the edge instead.
      if (l > 0) px = ex / l * (r - l), pz = ez / l * (r - l);
      else px = nx * r, pz = nz * r;
    }
    // Whether the edge blocks.
    const int32_t code = naviEdgeCode(t, e);
    NAVI_TRIANGLE* beyond = t->next[e];
    bool blocks = false;
    if (code == NAVI_EDGE_CUT || code == NAVI_EDGE_WALL) {
      blocks = true;
    } else if (code == NAVI_EDGE_OPEN_PORTAL || code == NAVI_EDGE_OPEN) {
      const xmathVector q{p->x - nx * r, p->y, p->z - nz * r};
      beyond = naviFindTriangleBeyondOpenEdge(object, p, &q, t);
      blocks = beyond == nullptr;
    }
    if (!blocks && beyond && stepBlocks(beyond, d, nx, nz)) blocks = true;
    if (blocks) {
      p->x += px * 1.01f;
      p->z += pz * 1.01f;
      gMoved = 1;
    } else if (beyond && beyond->pushMark != gPushStamp) {
      circle_push(object, beyond, r, p);
    }
  }
}

int32_t circlePushPoint(LEVEL_OBJECT* object, NAVI_TRIANGLE* floor, float radius, xmathVector* point) {
  if (!floor || !point) return 0;
  return runPasses(object, floor, radius, point);
}

void circlePushObject(LEVEL_OBJECT* object, int32_t) {
  if (!object || !object->sceneObject || !object->floor) return;
  xmathVector* p = buildingPosition(object);
  if (!(p->y - naviGetTriangleHeight(object->floor, p->x, p->z) <= 1.0f)) return;
  if (stateAiFollowsFloor(object)) return;
  runPasses(object, object->floor, 2.0f * object->radius, p);
}

int32_t circlePushQuery(LEVEL_OBJECT* object, float radius, float* distance) {
  if (distance) *distance = 0;
  if (!object || !object->sceneObject || !object->floor) return 0;
  xmathVector* p = buildingPosition(object);
  const xmathVector before = *p;
  const int32_t moved = runPasses(object, object->floor, radius, p);
  const float dx = p->x - before.x, dy = p->y - before.y, dz = p->z - before.z;
  if (distance) *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  *p = before;
  return moved;
}

// The navigation's call for the objects that keep clear of walls.
void aiCirclePushStep(LEVEL_OBJECT* object) { circlePushObject(object, 0); }
