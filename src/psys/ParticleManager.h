#pragma once
// The particle manager: the one owner of every live particle system (psys/ParticleSystem.h), the
// fixed pool of 128 blocks of 32 particles from which systems take their particles, the handle
// table "psys_handles" of 256 through which game code names systems, and the statistics page.
// Every operation that takes a handle does nothing, or answers 0, for a stale one. Main thread
// only.
#include <cstdint>

#include "core/xmath.h"

struct SCENE;
struct SCENE_OBJECT;
struct PSYSDEF;
struct ParticleSystem;
struct ParticleBlock;
struct Particle;
struct ParticleDrawRecord;
struct handle_table;

constexpr uint32_t PSYS_HANDLES = 256;

void particlemgr_init();
void particlemgr_update();
void particlemgr_shutdown();
// Loads the definitions of one set ("data\effects\m%dparticle.all", bundle bin 0 for set 0,
// else 51), recording the set number for its registrations; a set the data lacks is left out.
// unload_particle_set_defs unlinks the definitions of every set but 0. The definitions
// themselves: psys/psysdef.h.
void load_particle_set(int32_t set);

// Kills the scene's particle systems (every one for null), then its effect primitives and
// shockwaves.
void particlemgr_clear_scene(SCENE* scene);
// Hands the block caches of every set but 0 back to the free list and unlinks their definitions.
void unload_particle_set_defs();

struct CAMERA;
struct PRIM_BLOCK;
struct ParticleFlare;
// Draws the visible particle systems of the camera's view (nothing while the debug switch
// "Particles" is off or "Draw Wireframe" is on) and counts them.
void particlemgr_render(CAMERA* camera);
// Whether the camera sees the system: view-attached systems always; camera-locked weather only
// the current camera, through the weather's clip; else by distance, scene, room (waking and
// emptying dormant systems as their room comes into and goes out of view) and the merged
// bounds against the view. A visible system is marked drawn.
bool particle_system_visible(ParticleSystem* system, CAMERA* camera);
// Sets the clip box of a camera-locked weather system from the weather's strategy and clip
// room; false when the weather hides it.
bool weather_clip_particle_system(ParticleSystem* system, CAMERA* camera);
// The bounds of a system merged with those of its sibling and death systems.
void particle_system_get_bounds(const ParticleSystem* system, float minimum[3], float maximum[3]);
// The matrix that carries the system's particle positions into the camera's view space.
void particle_render_set_matrix(const ParticleSystem* system, const CAMERA* camera, xmathMatrix* out);
// One flare as a four-vertex strip into the open block.
void render_particle_flare(ParticleFlare* flare, PRIM_BLOCK* block, const CAMERA* camera);

// Starts the named effect; answers its handle, 0 when refused. position, matrix or host places
// it (host first, then matrix, then position); bone < 0 is the host's own placement; scale is
// the overall scale; room -1 for none (else a room out of view refuses a definition that is not
// continuous); flags are the creation flags of psys/ParticleSystem.h.
uint32_t create_particle_system(const char* name, const xmathVector* position, const xmathMatrix* matrix,
                                SCENE_OBJECT* host, int8_t bone, float scale, SCENE* scene, int32_t room,
                                uint32_t flags);
// Soft: the emission ends and the particles live out; hard: the system goes at once. 1 done, 0
// for a stale handle.
int32_t kill_particle_system(uint32_t handle, int32_t soft);
bool particle_system_exists(uint32_t handle);
uint32_t get_particle_system_flags(uint32_t handle);
ParticleSystem* particlemgr_get(uint32_t handle);
void set_particle_system_params(uint32_t handle, const float params[7]);
bool get_particle_system_params(uint32_t handle, float params[7]);
void set_particle_system_scale(uint32_t handle, float scale);
void set_particle_system_room(uint32_t handle, int32_t room);
void move_particle_system(uint32_t handle, const xmathVector* delta);

// One burst of the system now at the matrix (made its emitter frame) or else the point: a count
// of its burst size, made only while the live particles plus the count stay below its limit.
void emit_particle_system_burst(uint32_t handle, const xmathVector* position, const xmathMatrix* matrix);
// The caller's collision test in place of the built-in plane, and the call made at each birth
// (psys/ParticleSystem.h gives their forms); null removes them.
void set_particle_system_collide_callback(uint32_t handle, int32_t (*callback)(ParticleDrawRecord*, xmathVector*,
                                                                                float*, float, float, uint8_t*));
void set_particle_system_emit_callback(uint32_t handle, void (*callback)(ParticleDrawRecord*, float*, float, uint8_t*));
// Links a system made by another at the head of the live list.
void particlemgr_link_system(ParticleSystem* system);

void particlemgr_toggle_recycling();
void particlemgr_set_recycling(bool on);
// Among the live systems of the name (prefix nonzero: names beginning with it), any case, whose
// room lies in the level group (any for null), the one nearest the position; 0 when none.
struct LEVEL_GROUP;
uint32_t find_nearest_particle_system(const xmathVector* position, const char* name, int32_t prefix,
                                      LEVEL_GROUP* levelGroup);
bool particles_touch_box(const xmathVector* min, const xmathVector* max, SCENE* scene, int32_t room,
                         SCENE_OBJECT* ignored);
bool particle_rooms_linked(int32_t a, int32_t b);
// Marks the placed object's record (bit 0x8000 of its flags word) and keeps the handle beside it.
struct PLACED_PSYS_MARKER {
  uint32_t flags;
  uint32_t handle;
};
void attach_particle_system(PLACED_PSYS_MARKER* marker, uint32_t handle);

// The pool.
Particle* particlemgr_alloc_particle(ParticleSystem* system);
void particlemgr_free_particle(ParticleSystem* system);
void particlemgr_release_blocks(ParticleBlock* first);
void particlemgr_age_deferred();
void particlemgr_flush_deferred();
// Before the definitions of every set but 0 (every set: all) are unloaded: kills the systems
// still running on them and hands their block caches, and the deferred blocks, back to the
// free list.
void particlemgr_release_set_caches(bool everySet);

// What the page and the tests read.
struct PARTICLE_MANAGER {
  ParticleSystem* live = nullptr;
  handle_table* handles = nullptr;
  int32_t systems = 0;
  int32_t particlesUsed = 0;
  int32_t freeBlocks = 0, deferredBlocks = 0, heldBlocks = 0, cachedBlocks = 0;
  ParticleBlock* freeList = nullptr;
  ParticleBlock* blockArray = nullptr;
  ParticleDrawRecord* drawRecords = nullptr;
  ParticleBlock* deferred = nullptr;
  ParticleBlock* cursorBlock = nullptr;
  int32_t cursorSlot = 0;
  bool recycling = false;
  int32_t drawnSystems = 0, drawnLastPass = 0;  // systems drawn by this and the previous render
};
extern PARTICLE_MANAGER gParticleManager;
// The statistics page switch (the start-up option SHOW_PARTICLE_STATS and the inspector's
// "Stats Screen"); "Draw Wireframe" makes the particle render draw nothing.
extern int32_t gShowParticleStats;
extern uint32_t gParticleWireframe;
// The inspector's "Test Func": toggles recycling.
void particlemgr_test_func();
