#pragma once
// The physics mesh: a small cloth of particles joined by distance constraints, moved by Verlet
// steps under gravity and a shared force. Some particles hang from bones of the owner's model;
// an optional skinned collision mesh keeps the free ones out of the owner's body.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

struct PHYSICS_PARTICLE {
  xmathVector position;
  xmathVector previous;      // the position one step ago
  xmathVector acceleration;
  int32_t bone;              // 0 free; otherwise fixed to that bone of the owner's model
};

struct PHYSICS_CONSTRAINT {
  int32_t a, b;  // particle indices
  float restLength;
};

constexpr int32_t MAX_VERTS_IN_COLL_MESH = 20;
constexpr int32_t MAX_FACES_IN_COLL_MESH = 20;

struct COLL_MESH_VERTEX {
  int32_t bone;
  float back;  // along the owner's z axis, backwards
  float side;  // along the owner's x axis
};
struct COLL_MESH_FACE {
  uint8_t v[3];
};
// The user's table of a skinned collision mesh: fewer than 20 vertices and 20 faces.
struct COLL_MESH {
  int16_t vertexCount;
  int16_t faceCount;
  const COLL_MESH_VERTEX* vertices;
  const COLL_MESH_FACE* faces;
};

struct PHYSICS_MESH {
  uint32_t particleCount = 0;
  uint32_t constraintCount = 0;
  PHYSICS_PARTICLE* particles = nullptr;      // owned
  PHYSICS_CONSTRAINT* constraints = nullptr;  // owned
  LEVEL_OBJECT* owner = nullptr;              // its model gives the bones and the placement
  const COLL_MESH* collisionMesh = nullptr;   // not owned; null for none
};

// Added to every particle's acceleration; the boss code sets and clears it.
extern xmathVector gPhysicsMeshForce;

// Allocates the two arrays (the caller fills every particle and constraint) and stores the fields.
void physicsMeshCreate(PHYSICS_MESH* mesh, uint32_t particleCount, uint32_t constraintCount, LEVEL_OBJECT* owner,
                       const COLL_MESH* collisionMesh);
// Frees each array whose count is not 0 and zeroes that count and pointer.
void physicsMeshDestroy(PHYSICS_MESH* mesh);
PHYSICS_PARTICLE* physicsMeshGetParticles(PHYSICS_MESH* mesh);
uint32_t physicsMeshGetParticleCount(const PHYSICS_MESH* mesh);
PHYSICS_CONSTRAINT* physicsMeshGetConstraints(PHYSICS_MESH* mesh);
uint32_t physicsMeshGetConstraintCount(const PHYSICS_MESH* mesh);
// With an offset, moves every particle (position and previous) by it, keeping the motion they
// carry; without, steps the cloth by dt seconds.
void physicsMeshUpdate(PHYSICS_MESH* mesh, float dt, const xmathVector* offset);
// Moves the mesh by to - from.
void physicsMeshMove(PHYSICS_MESH* mesh, const xmathVector* to, const xmathVector* from);
void physicsMeshDraw(PHYSICS_MESH* mesh);
