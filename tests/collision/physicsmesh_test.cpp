// The physics mesh: the Verlet step with drag and gravity, moving by an offset, the constraint
// relaxation, particles pinned to bones, the skinned collision faces, and the meshes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "clothbuilder.h"
#include "collision/physicsmesh.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"

namespace {

// False if a component is NaN or infinite, the trace a division by zero leaves in a position.
bool finite(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float distance(const xmathVector& a, const xmathVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The mesh under test and the globals its step reads. A test fills the particle and constraint
// arrays directly after physicsMeshCreate, runs physicsMeshUpdate and compares positions with
// values worked out by hand.
class PhysicsMeshTest : public ::testing::Test {
 protected:
  // These globals outlive a test, and several tests change gravity or the shared force, so they
  // are all set again before each one.
  void SetUp() override {
    pending::clear();
    gMatrixBuffer = 0;
    gPrevMatrixBuffer = 1;
    gFrameTime = 1.0f / 60.0f;
    gPhysicsMeshConstrainLoops = 3;
    gPhysicsMeshGravity = -16.6f;
    gPhysicsMeshDragCoef = 0.89f;
    gPhysicsMeshForce = {0, 0, 0};
    gDebugText[0] = 0;
  }
  void TearDown() override { physicsMeshDestroy(&mesh); }
  // Free particles at the points, each moving by v (its previous one v behind), no constraints.
  void freeParticles(std::vector<xmathVector> at, xmathVector v = {0, 0, 0}, const COLL_MESH* collision = nullptr) {
    physicsMeshCreate(&mesh, uint32_t(at.size()), 0, &owner.level, collision);
    // The fields are position, previous, acceleration and bone. Velocity isn't stored: it is
    // position minus previous, so previous starts v behind. Bone 0 marks the particle as free.
    for (size_t i = 0; i < at.size(); ++i)
      mesh.particles[i] = {at[i], {at[i].x - v.x, at[i].y - v.y, at[i].z - v.z}, {0, 0, 0}, 0};
  }
  // The tests rely on bone n standing at y = n: bone 1 at y 1, bone 2 at y 2, bone 3 at y 3. Each
  // test gets its own fixture, so a shift of the owner doesn't reach the next test.
  toollib::ClothOwner owner{4, {0, 0, 0}};
  PHYSICS_MESH mesh;
};

TEST_F(PhysicsMeshTest, AStepMovesByDragTimesVelocityAndAccelerationWithGravityAndTheSharedForce) {
  // The expected move is drag * (v + (force + gravity) * dt * dt). For the last case, y is 0.89 *
  // (1 + 0.25 * -16.6) = -2.8035, while z has no acceleration and moves 0.89. Drag scales the
  // acceleration term as well as the velocity.
  struct Case {
    const char* what;
    float dt;
    xmathVector force, v, expected;
  } cases[] = {
      {"dt 0 moves by drag x velocity only", 0.0f, {0, 0, 0}, {1, 0, 0}, {0.89f, 0, 0}},
      {"at rest, gravity pulls", 0.1f, {0, 0, 0}, {0, 0, 0}, {0, 0.89f * 0.01f * -16.6f, 0}},
      {"the shared force adds", 0.1f, {2, 1, -3}, {0, 0, 0}, {0.89f * 0.02f, 0.89f * 0.01f * -15.6f, 0.89f * -0.03f}},
      {"velocity and gravity", 0.5f, {0, 0, 0}, {0, 1, 1}, {0, 0.89f * (1 + 0.25f * -16.6f), 0.89f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    physicsMeshDestroy(&mesh);
    gPhysicsMeshForce = c.force;
    freeParticles({{0, 0, 0}}, c.v);
    physicsMeshUpdate(&mesh, c.dt, nullptr);
    const PHYSICS_PARTICLE& p = mesh.particles[0];
    EXPECT_NEAR(p.position.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.position.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(p.position.z, c.expected.z, 1e-5f);
    EXPECT_FLOAT_EQ(p.previous.x, 0.0f) << "previous is the old position";
    // The acceleration used for the step stays readable in the particle afterwards. With the
    // shared force at y 1 it is 1 - 16.6 = -15.6.
    EXPECT_FLOAT_EQ(p.acceleration.y, c.force.y + gPhysicsMeshGravity);
  }
}

TEST_F(PhysicsMeshTest, MovingByAnOffsetKeepsEveryParticlesVelocity) {
  freeParticles({{0, 0, 0}, {1, 2, 3}}, {0.1f, -0.2f, 0.3f});
  // The offset is to minus from, (4, 0, -3), so the particle at (1, 2, 3) ends with x 5 and z 0.
  // Previous has to shift by the same amount, or the next step would take the jump for velocity.
  const xmathVector to{5, 1, -2}, from{1, 1, 1};
  physicsMeshMove(&mesh, &to, &from);
  for (uint32_t i = 0; i < 2; ++i) {
    const PHYSICS_PARTICLE& p = mesh.particles[i];
    EXPECT_NEAR(p.position.x - p.previous.x, 0.1f, 1e-6f);
    EXPECT_NEAR(p.position.y - p.previous.y, -0.2f, 1e-6f);
    EXPECT_NEAR(p.position.z - p.previous.z, 0.3f, 1e-6f);
  }
  EXPECT_FLOAT_EQ(mesh.particles[1].position.x, 5.0f);
  EXPECT_FLOAT_EQ(mesh.particles[1].position.z, 0.0f);
}

TEST_F(PhysicsMeshTest, ConstraintsPullAndPushTowardsTheirRestLengthAndFixedEndsStay) {
  // With no gravity, no velocity and dt 0, only the constraints and the bones can move a particle.
  gPhysicsMeshGravity = 0;
  struct Case {
    const char* what;
    float rest;
    int32_t boneA, boneB;
    // A negative value isn't a distance: it selects the looser check below, since a few passes
    // approach the rest length without having to reach it.
    float gap;  // expected after one step
  } cases[] = {
      {"at rest length nothing moves", 0.5f, 0, 0, 0.5f},
      {"stretched pulls in", 0.25f, 0, 0, -1},
      {"squashed pushes out", 1.0f, 0, 0, -2},
      {"both ends fixed stay on their bones", 0.25f, 1, 2, 1.0f},
  };
  // Both particles start 0.5 apart at y 1. In the fixed case they go to bones 1 and 2, at y 1 and
  // y 2, so the gap becomes 1.0 and the rest length of 0.25 has no effect.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    physicsMeshDestroy(&mesh);
    physicsMeshCreate(&mesh, 2, 1, &owner.level, nullptr);
    mesh.particles[0] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}, c.boneA};
    mesh.particles[1] = {{0.5f, 1, 0}, {0.5f, 1, 0}, {0, 0, 0}, c.boneB};
    mesh.constraints[0] = {0, 1, c.rest};
    physicsMeshUpdate(&mesh, 0.0f, nullptr);
    const float gap = distance(mesh.particles[0].position, mesh.particles[1].position);
    if (c.gap >= 0) {
      EXPECT_NEAR(gap, c.gap, 1e-6f);
    } else {
      // Each pass takes the gap part way to the rest length, both ends alike.
      EXPECT_LT(std::fabs(gap - c.rest), std::fabs(0.5f - c.rest));
      // The x values started as 0 and 0.5. Equal and opposite corrections keep their sum at 0.5,
      // whichever way the pair moves.
      EXPECT_NEAR(mesh.particles[0].position.x + mesh.particles[1].position.x, 0.5f, 1e-6f);
    }
    if (c.boneA) {
      EXPECT_FLOAT_EQ(mesh.particles[0].position.y, 1.0f) << "bone 1 stands at y 1";
    }
    if (c.boneB) {
      EXPECT_FLOAT_EQ(mesh.particles[1].position.y, 2.0f);
    }
  }
}

TEST_F(PhysicsMeshTest, WithoutACollisionMeshTheClothHangsFromItsBoneAndFollowsIt) {
  toollib::ClothSpec spec;
  spec.origin = {0, 3, 0};
  spec.fixedBone = 3;
  toollib::buildCloth(&mesh, &owner.level, nullptr, spec);
  // 600 steps of 1/60 second make ten seconds, enough for the swinging to die down.
  for (int f = 0; f < 600; ++f) physicsMeshUpdate(&mesh, gFrameTime, nullptr);
  for (uint32_t i = 0; i < mesh.particleCount; ++i) {
    const PHYSICS_PARTICLE& p = mesh.particles[i];
    ASSERT_TRUE(finite(p.position)) << i;
    if (p.bone) {
      EXPECT_NEAR(distance(p.position, {0, 3, 0}), 0.0f, 1e-6f) << "pinned to the bone's origin";
    } else {
      EXPECT_LT(p.position.y, 3.0f) << i;
      // Position minus previous is the distance covered in the last step alone, so this bounds the
      // remaining speed.
      EXPECT_LT(distance(p.position, p.previous), 0.01f) << "settled after ten seconds";
    }
  }
  // The owner moves; the pinned row goes with its bone and the rest follows.
  owner.shift({2, 0, 0});
  for (int f = 0; f < 600; ++f) physicsMeshUpdate(&mesh, gFrameTime, nullptr);
  float meanX = 0;
  // The pinned row comes first in the particle array, so starting at spec.columns averages the
  // free particles only.
  for (uint32_t i = spec.columns; i < mesh.particleCount; ++i) meanX += mesh.particles[i].position.x;
  meanX /= float(mesh.particleCount - spec.columns);
  EXPECT_NEAR(mesh.particles[0].position.x, 2.0f, 1e-6f);
  EXPECT_NEAR(meanX, 2.0f, 0.1f) << "the hanging part is under the bone again";
  EXPECT_LT(mesh.particles[mesh.particleCount - 1].position.y, 3.0f);
}

// One face in the owner's z = 0 plane, facing -z, skinned on bones 0 and 2: (1, 0), (0, 2), (-1, 0).
const COLL_MESH_VERTEX kPanelVertices[] = {{0, 0, 1}, {2, 0, 0}, {0, 0, -1}};
// Corners are indexes into the vertex array. A vertex names its bone first, and there bone 0 is a
// real bone, unlike in a particle, where 0 means free.
const COLL_MESH_FACE kPanelFace[] = {{{0, 1, 2}}};
// Vertex count, then face count, then the two arrays, which the struct only points to.
const COLL_MESH kPanel = {3, 1, kPanelVertices, kPanelFace};

TEST_F(PhysicsMeshTest, AFreeParticleBehindAFaceIsPushedOutAlongTheOwnersZAxis) {
  gPhysicsMeshGravity = 0;
  struct Case {
    const char* what;
    xmathVector at;
    // A pushed particle lands on the face, and its previous z ends halfway between the old
    // position and the face: (0.3 + 0) / 2 = 0.15. A particle that isn't pushed keeps both values.
    float z, previousZ;
  } cases[] = {
      {"behind the face, inside its edges", {0, 0.5f, 0.3f}, 0.0f, 0.15f},
      {"in front of it", {0, 0.5f, -0.3f}, -0.3f, -0.3f},
      {"behind, but past an edge", {0, 3.0f, 0.3f}, 0.3f, 0.3f},
      {"behind, beside the face", {1.5f, 0.2f, 0.3f}, 0.3f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    physicsMeshDestroy(&mesh);
    freeParticles({c.at}, {0, 0, 0}, &kPanel);
    physicsMeshUpdate(&mesh, 0.0f, nullptr);
    EXPECT_NEAR(mesh.particles[0].position.z, c.z, 1e-6f);
    EXPECT_NEAR(mesh.particles[0].previous.z, c.previousZ, 1e-6f);
  }
  // The face is skinned anew each step: with the owner moved 1 back, the particle is in front.
  physicsMeshDestroy(&mesh);
  // The panel now lies at z 1, so z 0.3 is on its -z side, the side it faces.
  owner.shift({0, 0, 1});
  freeParticles({{0, 0.5f, 0.3f}}, {0, 0, 0}, &kPanel);
  physicsMeshUpdate(&mesh, 0.0f, nullptr);
  EXPECT_NEAR(mesh.particles[0].position.z, 0.3f, 1e-6f);
}

TEST_F(PhysicsMeshTest, MeshesItCannotUseAreLeftOutAndTheClothHangsWithoutThem) {
  gPhysicsMeshGravity = 0;
  std::vector<COLL_MESH_VERTEX> many(20, COLL_MESH_VERTEX{0, 0, 0});
  // The first three vertices form the panel that pushes in the previous test, so the count is the
  // only reason for this mesh to be refused.
  many[0] = kPanelVertices[0], many[1] = kPanelVertices[1], many[2] = kPanelVertices[2];
  const std::vector<COLL_MESH_FACE> faces(20, kPanelFace[0]);
  const COLL_MESH_VERTEX flat[] = {{0, 1, 0}, {2, 0, 0}, {0, -1, 0}};  // in the y-z plane: edge-on to z
  const COLL_MESH_VERTEX doubled[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}};
  const COLL_MESH_FACE outside[] = {{{0, 1, 7}}};
  struct Case {
    const char* what;
    COLL_MESH mesh;
    // Null where the case checks no debug text, only that nothing is pushed.
    const char* message;
  } cases[] = {
      {"twenty vertices", {20, 1, many.data(), kPanelFace}, "Please increase MAX_VERTS_IN_COLL_MESH"},
      {"twenty faces", {3, 20, kPanelVertices, faces.data()}, "Please increase MAX_FACES_IN_COLL_MESH"},
      {"negative count", {-1, 1, kPanelVertices, kPanelFace}, "Please increase MAX_VERTS_IN_COLL_MESH"},
      {"a face naming a vertex the mesh lacks", {3, 1, kPanelVertices, outside}, nullptr},
      {"a face edge-on to the z axis", {3, 1, flat, kPanelFace}, nullptr},
      {"a face of two corners", {3, 1, doubled, kPanelFace}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that a message left by an earlier one can't satisfy the check.
    gDebugText[0] = 0;
    physicsMeshDestroy(&mesh);
    // The first particle stands where the valid panel would push it to z 0, so staying at 0.3
    // shows the mesh had no effect. The second lies almost in the plane of the edge-on face, where
    // solving for z would divide by zero or nearly so.
    freeParticles({{0, 0.5f, 0.3f}, {0.001f, 0.5f, 0.0f}}, {0, 0, 0}, &c.mesh);
    physicsMeshUpdate(&mesh, 0.0f, nullptr);
    EXPECT_NEAR(mesh.particles[0].position.z, 0.3f, 1e-6f) << "no push";
    EXPECT_TRUE(finite(mesh.particles[1].position));
    if (c.message) {
      EXPECT_NE(std::strstr(gDebugText, c.message), nullptr) << gDebugText;
    }
  }
  // A constraint naming a particle the mesh lacks is left out; the others still hold.
  physicsMeshDestroy(&mesh);
  physicsMeshCreate(&mesh, 2, 2, &owner.level, nullptr);
  mesh.particles[0] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}, 0};
  mesh.particles[1] = {{1, 1, 0}, {1, 1, 0}, {0, 0, 0}, 0};
  // Index 99 is past the end and -1 is before the start. The particles are 1 apart and the rest
  // length is 0.5, so applying either constraint could pull its valid end away from x 0 or x 1.
  mesh.constraints[0] = {0, 99, 0.5f};
  mesh.constraints[1] = {-1, 1, 0.5f};
  physicsMeshUpdate(&mesh, 0.0f, nullptr);
  EXPECT_FLOAT_EQ(mesh.particles[0].position.x, 0.0f);
  EXPECT_FLOAT_EQ(mesh.particles[1].position.x, 1.0f);
}

TEST_F(PhysicsMeshTest, DestroyFreesEachArrayAndZeroesItsFields) {
  physicsMeshCreate(&mesh, 3, 2, &owner.level, &kPanel);
  EXPECT_EQ(physicsMeshGetParticleCount(&mesh), 3u);
  EXPECT_EQ(physicsMeshGetConstraintCount(&mesh), 2u);
  // The getters hand out the mesh's own arrays, not copies, so writing through them changes the
  // mesh.
  EXPECT_EQ(physicsMeshGetParticles(&mesh), mesh.particles);
  EXPECT_EQ(physicsMeshGetConstraints(&mesh), mesh.constraints);
  physicsMeshDestroy(&mesh);
  // The tests that loop over cases depend on this: they destroy and create the same mesh again for
  // each case, and TearDown destroys it once more.
  EXPECT_EQ(mesh.particles, nullptr);
  EXPECT_EQ(mesh.constraints, nullptr);
  EXPECT_EQ(physicsMeshGetParticleCount(&mesh), 0u);
  physicsMeshDestroy(&mesh);  // twice is harmless
}

}  // namespace
