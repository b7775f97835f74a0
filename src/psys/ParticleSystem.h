#pragma once
// A live particle effect made from a definition: its handle, its emitter frame and what that
// frame follows (a point, a matrix, a scene object or one of its bones), seven user parameters
// that scale it, the clocks of its emission, its particles (a chain of the manager's pool
// blocks), its sibling and death systems, its flares and a running particle script. The manager
// (psys/ParticleManager.h) makes, updates and deletes them. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct PSYSDEF;
struct ParticleFlareDef;
struct SCENE;
struct SCENE_OBJECT;
struct ParticleSystem;
struct CAMERA;
struct PRIM_BLOCK;

// One draw record a slot: slot s of block b owns record b x 32 + s.
struct ParticleDrawRecord {
  float x = 0, y = 0, z = 0;
  float size = 0;
  uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  float rotation[3] = {};  // rotation (first float) or the previous position (streak kinds)
  int32_t frame = 0;
};

constexpr uint8_t PARTICLE_IN_USE = 0x01;
constexpr uint8_t PARTICLE_MIRRORED = 0x02;
constexpr uint8_t PARTICLE_HELD_BEFORE = 0x08;

struct Particle {
  ParticleDrawRecord* draw = nullptr;
  ParticleSystem* child = nullptr;
  float vx = 0, vy = 0, vz = 0;  // metres per tick
  float life = 0, timeLeft = 0;  // ticks
  float timeOffset = 0;
  float frame = 0;
  float spin = 0;
  uint8_t flags = 0;
  uint8_t phase = 0;      // the update, modulo the action interval, on which its actions run
  uint8_t user[16] = {};  // the collision plane (normal x, y, z, offset) or the caller's bytes
};

constexpr int32_t PARTICLE_BLOCK_SLOTS = 32;
constexpr int32_t PARTICLE_BLOCKS = 128;
constexpr int32_t PARTICLE_DRAW_RECORDS = PARTICLE_BLOCKS * PARTICLE_BLOCK_SLOTS;

struct ParticleBlock {
  uint8_t live = 0;  // live particles; on the deferred list the updates left before reuse
  PSYSDEF* def = nullptr;
  int32_t index = 0;
  Particle slots[PARTICLE_BLOCK_SLOTS];
  ParticleBlock* next = nullptr;
  ParticleBlock* prev = nullptr;
};

// Particle scripts: a run of timed ops ramping user parameters and ending the emission.
constexpr int32_t PSCR_MAX_OPS = 4;
constexpr int32_t PSCR_SCRIPTS = 3;
enum : uint8_t { PSCR_OP_RAMP = 1, PSCR_OP_STOP_EMITTING = 254, PSCR_OP_STOP_AND_FINISH = 255 };
enum : uint8_t { PSCR_PARAM_SPEED = 1, PSCR_PARAM_INTERVAL = 2, PSCR_PARAM_NONE = 3, PSCR_PARAM_SIZE = 4,
                 PSCR_PARAM_ALPHA = 5 };
struct ParticleScriptOp {
  float time;  // a fraction of the duration
  uint8_t opcode;
  uint8_t param;
  float start, end;
  float rampTime;  // a fraction of the duration
};
struct ParticleScriptRunner {
  float startTime = 0;
  float rate = 0;  // 1 / duration
  const ParticleScriptOp* op = nullptr;  // null: no script runs
  const ParticleScriptOp* first = nullptr;
  uint32_t numOps = 0;
  struct Slot {
    const ParticleScriptOp* op = nullptr;
    float* value = nullptr;
    float rate = 0;
  } slots[PSCR_MAX_OPS];
};

struct ParticleFlare {
  ParticleSystem* owner = nullptr;
  const ParticleFlareDef* def = nullptr;
  uint32_t flags = 0;  // bit 0 mirrored
  float timeLeft = 0, life = 0;
  float frame = 0, rotation = 0, spin = 0, stretch = 0, size = 0;
  float x = 0, y = 0, z = 0;
  const float* ownerTranslation = nullptr;
  uint8_t colour[4] = {};
  ParticleFlare* prev = nullptr;
  ParticleFlare* next = nullptr;
  void update(float ticks);
};

// State flags (the creation flags of the manager plus these).
constexpr uint32_t PSYS_EMITTING = 0x00001;
constexpr uint32_t PSYS_DRAWN = 0x00002;
constexpr uint32_t PSYS_PREWARM_PENDING = 0x00004;
constexpr uint32_t PSYS_FINISHED = 0x00008;
constexpr uint32_t PSYS_STATE_CONTINUOUS = 0x00010;
constexpr uint32_t PSYS_FOLLOW_MATRIX = 0x00020;
constexpr uint32_t PSYS_FOLLOW_BUFFERED_MATRIX = 0x00040;
constexpr uint32_t PSYS_INHERIT_VELOCITY = 0x00080;
constexpr uint32_t PSYS_FOLLOW_POINT = 0x00100;
constexpr uint32_t PSYS_BURNING = 0x00200;
constexpr uint32_t PSYS_OFFSET_ON_MATRIX = 0x00400;
constexpr uint32_t PSYS_MANUAL_BURSTS = 0x00800;
constexpr uint32_t PSYS_ROOM_SEEN = 0x01000;
constexpr uint32_t PSYS_LOOPING = 0x02000;
constexpr uint32_t PSYS_EMITTER_LAYOUT = 0x04000;
constexpr uint32_t PSYS_UPDATED_ONCE = 0x08000;
constexpr uint32_t PSYS_CLIP_SHRUNK = 0x10000;
constexpr uint32_t PSYS_CLIP_GROWN = 0x20000;
constexpr uint32_t PSYS_PARAMS_CHANGED = 0x40000;
constexpr uint32_t PSYS_UPDATED_THIS_FRAME = 0x80000;

// Definition flags read here (beside those of psys/psysdef.h).
constexpr uint32_t PSYS_DEF_UPDATE_WHEN_DRAWN = 0x00001000;
constexpr uint32_t PSYS_DEF_SHARED_DEATH = 0x00020000;
constexpr uint32_t PSYS_DEF_DORMANT = 0x00100000;
constexpr uint32_t PSYS_DEF_WEATHER = 0x01000000;
constexpr uint32_t PSYS_DEF_LOCAL_SPACE = 0x00000002;
constexpr uint32_t PSYS_DEF_GRAVITY = 0x00000200;
constexpr uint32_t PSYS_DEF_VIEW_ATTACHED = 0x08000000;
constexpr uint32_t PSYS_DEF_NO_AGEING = 0x00000800;
constexpr uint32_t PSYS_DEF_RANDOM_ROTATION = 0x00000004;
constexpr uint32_t PSYS_DEF_RANDOM_MIRROR = 0x00000008;
constexpr uint32_t PSYS_DEF_RANDOM_OFFSET = 0x00000010;
constexpr uint32_t PSYS_DEF_FRAME_BY_LIFE = 0x00000040;
constexpr uint32_t PSYS_DEF_LOWER = 0x00000080;
constexpr uint32_t PSYS_DEF_RAISE = 0x00000100;
constexpr uint32_t PSYS_DEF_COLLIDE = 0x00000400;
constexpr uint32_t PSYS_DEF_LIGHT_REUSE = 0x00004000;
constexpr uint32_t PSYS_DEF_OVERLAY = 0x00010000;
constexpr uint32_t PSYS_DEF_EVEN_SPACING = 0x00200000;
constexpr uint32_t PSYS_DEF_FLARES_FIRST = 0x00400000;
constexpr uint32_t PSYS_DEF_KEEP_TAIL = 0x02000000;
constexpr uint32_t PSYS_DEF_RANDOM_FRAME = 0x04000000;

// The render kinds of a definition.
enum : uint32_t { PSYS_RENDER_NONE, PSYS_RENDER_SQUARE, PSYS_RENDER_ROTATED, PSYS_RENDER_SQUARE3, PSYS_RENDER_SQUARE4,
                  PSYS_RENDER_STREAK, PSYS_RENDER_STREAK_STRIP };
// The action types.
enum : uint32_t { PA_SCALE_VELOCITY = 3, PA_DAMP_VELOCITY = 4, PA_ATTRACT = 11, PA_WIND_WEATHER = 13,
                  PA_TURBULENCE = 17, PA_SWIRL = 18, PA_WEATHER = 19 };

// Bounds of what one definition can ask of a frame: the reduced steps of a pre-warm and the
// bursts of one emission.
constexpr int32_t PSYS_PREWARM_MAX_STEPS = 1024;
constexpr int32_t PSYS_MAX_BURSTS_A_FRAME = 4096;

enum { PSYS_PARAM_SPEED, PSYS_PARAM_EMITTER, PSYS_PARAM_SIZE, PSYS_PARAM_SCALE, PSYS_PARAM_INTERVAL,
       PSYS_PARAM_TIME, PSYS_PARAM_ALPHA, PSYS_PARAMS };

// Called for each moving particle in place of the built-in plane: it may change the new position
// and the velocity; a nonzero answer kills the particle.
using PSYS_COLLIDE_CALLBACK = int32_t (*)(ParticleDrawRecord* draw, xmathVector* newPosition, float* velocity,
                                          float life, float timeLeft, uint8_t* user);
using PSYS_EMIT_CALLBACK = void (*)(ParticleDrawRecord* draw, float* velocity, float life, uint8_t* user);

struct ParticleSystem {
  float emitTimer = 0;
  int32_t burstsLeft = 1;
  float ticks = 0;
  const uint8_t (*palette)[4] = nullptr;
  xmathMatrix clip{};
  xmathMatrix emitter{};  // emitter layout: rows 0-2 turn a local offset, row 3 the translation
  Particle* carrier = nullptr;
  ParticleSystem* parent = nullptr;
  float emissionTime = 0;  // ticks left; continuous: updates since the start
  float emissionFraction = 0;
  SCENE_OBJECT* host = nullptr;
  int32_t hostBone = -1;
  int32_t room = -1;
  SCENE* scene = nullptr;
  float clipBox[6] = {};
  float params[PSYS_PARAMS] = {1, 1, 1, 1, 1, 1, 1};
  float curveScales[5] = {1, 1, 1, 1, 1};
  float emitterSizeX = 0, emitterSizeZ = 0, radiusSpread = 0, speed = 0, speedSpread = 0, gravity = 0,
        timeScale = 0;
  ParticleScriptRunner script;
  int32_t liveParticles = 0;
  xmathVector inheritedVelocity{0, 0, 0};
  uint32_t flags = PSYS_EMITTING | PSYS_DRAWN;
  float cameraDistance = 0;
  int16_t sprite = 0;
  uint16_t frameCount = 0;
  float boundsMin[3] = {}, boundsMax[3] = {}, centre[3] = {}, largestSize = 0;
  const xmathMatrix* followMatrix = nullptr;
  xmathVector refOffset{0, 0, 0};
  const xmathVector* followPoint = nullptr;
  xmathVector lastTranslation{0, 0, 0};
  xmathVector prevPosition{0, 0, 0};
  uint32_t handle = 0;
  uint32_t updates = 0;
  PSYSDEF* def = nullptr;
  ParticleSystem* death = nullptr;
  ParticleSystem* sibling = nullptr;
  ParticleBlock* blocks = nullptr;
  ParticleFlare* flares = nullptr;
  ParticleSystem* next = nullptr;
  ParticleSystem* prev = nullptr;
  PSYS_COLLIDE_CALLBACK collide = nullptr;
  PSYS_EMIT_CALLBACK emitCallback = nullptr;
  // The step's switches, derived from the definition at each update and requested burst.
  struct Switches {
    bool streak = false, keepTail = false, alphaEvery = false, sizeEvery = false, noAgeing = false,
         rotating = false, collide = false, animate = false;
    float lastFrame = 0;
  } sw;
  float emitRadius = 0;   // the emission radius of the burst being placed
  float alphaFactor = 1;  // the distance fade times user parameter 6, for this step

  // Takes a handle (handle 0 when the table is full: the failed check "Max Particle System
  // Handles Exceeded\n"; the maker then gives the system up).
  ParticleSystem();
  // Frees the handle, the particles and blocks, the flares, and destroys the sibling and death
  // systems with it.
  ~ParticleSystem();
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  void setup_host(PSYSDEF* definition, uint32_t creationFlags);
  void setup_at_point(PSYSDEF* definition, const xmathVector* point, uint32_t creationFlags);
  void setup_at_matrix(PSYSDEF* definition, const xmathMatrix* matrix, uint32_t creationFlags);
  void setup_common();
  // One frame; 0 once the system has finished.
  int32_t update();
  void update_derived();
  void set_params(const float values[PSYS_PARAMS]);
  void translate(const xmathVector* delta);
  void prewarm();
  void maintain_matrix();
  void release_particles();
  // Emission and the particle step (psys/psysstep.cpp).
  void emit();
  int32_t emit_shape(int32_t count);
  void init_particle(Particle* particle, const xmathVector* local, const xmathVector* velocity);
  void reinit_particle(Particle* particle, const xmathVector* local, const xmathVector* velocity);
  void init_collision_plane(Particle* particle);
  void derive_switches();
  // One burst now at the matrix (made the emitter frame) or else the point; false when neither.
  bool manual_emit(const xmathVector* position, const xmathMatrix* matrix);
  void step();
  void step_simple();
  void kill_particle(Particle* particle);
  void do_actions(Particle* particle);
  void collide_plane(Particle* particle, const xmathVector* newPosition);
  void update_alpha(Particle* particle, bool everyStep, float lifeFraction);
  // Drawing (psys/psysrender.cpp).
  void render(CAMERA* camera);
  // The emitter's world position (its translation row).
  xmathVector position() const { return {emitter.m[12], emitter.m[13], emitter.m[14]}; }
};

// The actions, each run on one particle of the system.
struct ParticleAction;
namespace PAScaleVelocity { void Execute(const ParticleAction* action, ParticleSystem* system, Particle* particle); }
namespace PADampVelocity { void Execute(const ParticleAction* action, ParticleSystem* system, Particle* particle); }
namespace PAAttract { void Execute(const ParticleAction* action, ParticleSystem* system, Particle* particle); }
namespace PAWindWeather { void Execute(const ParticleAction* action, ParticleSystem* system, Particle* particle); }
namespace PATurbulence { void Execute(const ParticleAction* action, ParticleSystem* system, Particle* particle); }
namespace PASwirl { void Execute(const ParticleAction* action, ParticleSystem* system, Particle* particle); }
namespace PAWeather { void Execute(const ParticleAction* action, ParticleSystem* system, Particle* particle); }

// A caller's matrix (row vectors, translation last) in emitter layout: row i of the result is
// (m[0][i], m[2][i], m[1][i]), the translation copied.
void psysToEmitterLayout(const xmathMatrix* m, xmathMatrix* out);
// The local offset carried by an emitter-layout frame: (E0.p, E1.p, E2.p) + T.
xmathVector psysEmitterPoint(const xmathMatrix* e, const xmathVector* p);

// Particle scripts.
void pscr_run(ParticleSystem* system, int32_t scriptId, float duration);
void pscr_update(ParticleSystem* system);
void pscr_do_ops(ParticleScriptRunner* runner);
void pscr_add_op(ParticleScriptRunner* runner, ParticleSystem* system);
// Nothing for a stale handle.
void run_particle_system_script(uint32_t handle, int32_t scriptId, float duration);
