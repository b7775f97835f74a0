// The physics mesh's Verlet step: gravity and the shared force, the skinned collision faces
// rebuilt from the owner's bones, fixed particles pinned to their bones, and the constraints
// relaxed without square roots.
#include "collision/physicsmesh.h"

#include <cmath>

#include "ai/SUPP.h"
#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

xmathVector gPhysicsMeshForce{0, 0, 0};

namespace {
struct Plane {
  xmathVector n;
  float d;
};
// A face of the collision statics: its own plane and the planes through its three edges along
// the owner's z axis. A face that cannot push (degenerate, or edge-on to the z axis) is off.
struct Face {
  Plane face, edges[3];
  float along;  // n . Z
  bool on;
};
xmathVector sVertices[MAX_VERTS_IN_COLL_MESH];
Face sFaces[MAX_FACES_IN_COLL_MESH];
int32_t sFaceCount = 0;

xmathVector add(xmathVector a, xmathVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector sub(xmathVector a, xmathVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector scale(xmathVector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(xmathVector a, xmathVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xmathVector cross(xmathVector a, xmathVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit plane through the point with the normal's direction; false for a zero normal.
bool plane(xmathVector n, xmathVector through, Plane* out) {
  const float l = std::sqrt(dot(n, n));
  if (!(l > 0) || !std::isfinite(l)) return false;
  out->n = scale(n, 1.0f / l);
  out->d = dot(through, out->n);
  return true;
}

const xmathMatrix* ownerPlacement(const LEVEL_OBJECT* o) {
  return o && o->sceneObject ? &o->sceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
}

// The collision mesh, when it is one the statics can hold; a mesh past its limits is refused with
// its message, and the cloth hangs without it.
bool usableCollisionMesh(const COLL_MESH* c) {
  if (!c) return false;
  if (c->vertexCount < 0 || c->vertexCount >= MAX_VERTS_IN_COLL_MESH) {
    plat_debug_printf("Please increase MAX_VERTS_IN_COLL_MESH\n");
    return false;
  }
  if (c->faceCount < 0 || c->faceCount >= MAX_FACES_IN_COLL_MESH) {
    plat_debug_printf("Please increase MAX_FACES_IN_COLL_MESH\n");
    return false;
  }
  return (c->vertexCount == 0 || c->vertices) && (c->faceCount == 0 || c->faces);
}

// Skins the collision mesh onto the owner's previous-frame bones and builds each face's planes.
void buildStatics(const PHYSICS_MESH* mesh, const xmathVector& z) {
  const COLL_MESH* c = mesh->collisionMesh;
  const SCENE_OBJECT* so = mesh->owner ? mesh->owner->sceneObject : nullptr;
  const xmathMatrix* m = ownerPlacement(mesh->owner);
  const xmathMatrix* bones = so ? so->boneMatrices[gPrevMatrixBuffer & 1] : nullptr;
  const uint32_t boneCount = so && so->model ? so->model->bodyBoneCount() : 0;
  const xmathVector x{m->m[0], m->m[1], m->m[2]};
  for (int32_t i = 0; i < c->vertexCount; ++i) {
    const COLL_MESH_VERTEX& v = c->vertices[i];
    xmathVector at{m->m[12], m->m[13], m->m[14]};
    if (bones && v.bone >= 0 && uint32_t(v.bone) < boneCount) {
      const xmathMatrix& b = bones[v.bone];
      at = {b.m[12], b.m[13], b.m[14]};
    }
    sVertices[i] = add(sub(at, scale(z, v.back)), scale(x, v.side));
  }
  sFaceCount = c->faceCount;
  for (int32_t f = 0; f < c->faceCount; ++f) {
    Face& out = sFaces[f];
    out.on = false;
    const COLL_MESH_FACE& face = c->faces[f];
    // A face naming a vertex the mesh does not have is left out.
    if (face.v[0] >= c->vertexCount || face.v[1] >= c->vertexCount || face.v[2] >= c->vertexCount) continue;
    const xmathVector p = sVertices[face.v[0]], q = sVertices[face.v[1]], r = sVertices[face.v[2]];
    const xmathVector e1 = sub(p, q), e2 = sub(q, r), e3 = sub(r, p);
    if (!plane(cross(e2, e1), p, &out.face) || !plane(cross(e1, z), p, &out.edges[0]) ||
        !plane(cross(e2, z), q, &out.edges[1]) || !plane(cross(e3, z), r, &out.edges[2]))
      continue;
    out.along = dot(out.face.n, z);
    // The push runs along z and divides by n . Z: a face edge-on to z (to float precision)
    // cannot push.
    out.on = std::fabs(out.along) >= 1e-6f;
  }
}

void collide(PHYSICS_PARTICLE& p, const xmathVector& z) {
  for (int32_t f = 0; f < sFaceCount; ++f) {
    const Face& face = sFaces[f];
    if (!face.on) continue;
    const float s = dot(p.position, face.face.n) - face.face.d;
    if (!(s < 0)) continue;
    bool inside = true;
    for (const Plane& e : face.edges) inside = inside && dot(p.position, e.n) > e.d;
    if (!inside) continue;
    p.position = sub(p.position, scale(z, s / face.along));
    p.previous = scale(add(p.previous, p.position), 0.5f);
  }
}

void step(PHYSICS_MESH* mesh, float dt) {
  const xmathVector acceleration{gPhysicsMeshForce.x, gPhysicsMeshForce.y + gPhysicsMeshGravity, gPhysicsMeshForce.z};
  const float drag = gPhysicsMeshDragCoef;
  for (uint32_t i = 0; i < mesh->particleCount; ++i) {
    PHYSICS_PARTICLE& p = mesh->particles[i];
    p.acceleration = acceleration;
    const xmathVector old = p.position;
    p.position = add(p.position, scale(add(sub(p.position, p.previous), scale(p.acceleration, dt * dt)), drag));
    p.previous = old;
  }
  const xmathMatrix* m = ownerPlacement(mesh->owner);
  const bool colliding = m && usableCollisionMesh(mesh->collisionMesh);
  xmathVector z{0, 0, 1};
  if (colliding) {
    z = {m->m[8], m->m[9], m->m[10]};
    buildStatics(mesh, z);
  }
  const xmathVector origin{0, 0, 0};
  for (int32_t loop = 0; loop < gPhysicsMeshConstrainLoops; ++loop) {
    if (colliding)
      for (uint32_t i = 0; i < mesh->particleCount; ++i)
        if (mesh->particles[i].bone == 0) collide(mesh->particles[i], z);
    for (uint32_t i = 0; i < mesh->particleCount; ++i) {
      PHYSICS_PARTICLE& p = mesh->particles[i];
      if (p.bone == 0) continue;
      suppTransformBonePoint(mesh->owner, p.bone, &origin, &p.position);
      p.previous = p.position;
    }
    for (uint32_t k = 0; k < mesh->constraintCount; ++k) {
      const PHYSICS_CONSTRAINT& c = mesh->constraints[k];
      // A constraint naming a particle the mesh does not have is left out.
      if (c.a < 0 || c.b < 0 || uint32_t(c.a) >= mesh->particleCount || uint32_t(c.b) >= mesh->particleCount) continue;
      PHYSICS_PARTICLE& pa = mesh->particles[c.a];
      PHYSICS_PARTICLE& pb = mesh->particles[c.b];
      xmathVector delta = sub(pb.position, pa.position);
      const float r2 = c.restLength * c.restLength;
      const float sum = dot(delta, delta) + r2;
      if (!(sum > 0)) continue;  // both ends on one point with no rest length: nothing to push
      delta = scale(delta, r2 / sum - 0.5f);
      if (pa.bone == 0) pa.position = sub(pa.position, delta);
      if (pb.bone == 0) pb.position = add(pb.position, delta);
    }
  }
}
}  // namespace

void physicsMeshCreate(PHYSICS_MESH* mesh, uint32_t particleCount, uint32_t constraintCount, LEVEL_OBJECT* owner,
                       const COLL_MESH* collisionMesh) {
  if (!mesh) return;
  mesh->particleCount = particleCount;
  mesh->constraintCount = constraintCount;
  mesh->particles = particleCount ? new PHYSICS_PARTICLE[particleCount]() : nullptr;
  mesh->constraints = constraintCount ? new PHYSICS_CONSTRAINT[constraintCount]() : nullptr;
  mesh->owner = owner;
  mesh->collisionMesh = collisionMesh;
}

void physicsMeshDestroy(PHYSICS_MESH* mesh) {
  if (!mesh) return;
  if (mesh->particleCount) {
    delete[] mesh->particles;
    mesh->particles = nullptr;
    mesh->particleCount = 0;
  }
  if (mesh->constraintCount) {
    delete[] mesh->constraints;
    mesh->constraints = nullptr;
    mesh->constraintCount = 0;
  }
}

PHYSICS_PARTICLE* physicsMeshGetParticles(PHYSICS_MESH* mesh) { return mesh ? mesh->particles : nullptr; }
uint32_t physicsMeshGetParticleCount(const PHYSICS_MESH* mesh) { return mesh ? mesh->particleCount : 0; }
PHYSICS_CONSTRAINT* physicsMeshGetConstraints(PHYSICS_MESH* mesh) { return mesh ? mesh->constraints : nullptr; }
uint32_t physicsMeshGetConstraintCount(const PHYSICS_MESH* mesh) { return mesh ? mesh->constraintCount : 0; }

void physicsMeshUpdate(PHYSICS_MESH* mesh, float dt, const xmathVector* offset) {
  if (!mesh) return;
  if (offset) {
    for (uint32_t i = 0; i < mesh->particleCount; ++i) {
      mesh->particles[i].position = add(mesh->particles[i].position, *offset);
      mesh->particles[i].previous = add(mesh->particles[i].previous, *offset);
    }
    return;
  }
  step(mesh, dt);
}

void physicsMeshMove(PHYSICS_MESH* mesh, const xmathVector* to, const xmathVector* from) {
  if (!to || !from) return;
  const xmathVector offset = sub(*to, *from);
  physicsMeshUpdate(mesh, gFrameTime, &offset);
}

void physicsMeshDraw(PHYSICS_MESH*) {}
