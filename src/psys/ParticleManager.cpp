// The particle manager (see ParticleManager.h).
#include "psys/ParticleManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "collision/room.h"
#include "core/handle.h"
#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "level/loadneeds.h"
#include "level/missiondata.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/psysdef.h"
#include "psys/shockwave.h"
#include "render/object.h"
#include "render/world.h"
#include "sound/sndsense.h"

// Owns the fixed pool of particle blocks and the list of live particle systems, and gives the rest
// of the game access to those systems by handle. A block moves from the free list to a system,
// then to the deferred list when it empties, and after two ageings to its definition's cache
// (recycling on) or back to the free list. The block counters are adjusted by hand at each move,
// so a new path between lists must adjust both sides. particlemgr_init has to run first: until
// then creation returns 0 and the update does nothing. particlemgr_update walks the live systems
// once, then ages the deferred blocks.
PARTICLE_MANAGER gParticleManager;
int32_t gShowParticleStats = 0;
uint32_t gParticleWireframe = 0;

namespace {
PARTICLE_MANAGER& M = gParticleManager;

// Returns a reference to the definition's own field, so unlinkBlock and pushFront can move the
// cache head in place.
ParticleBlock*& cacheOf(PSYSDEF* d) { return reinterpret_cast<ParticleBlock*&>(d->blockCache); }

void pushFront(ParticleBlock* b, ParticleBlock*& head) {
  b->prev = nullptr;
  b->next = head;
  if (head) head->prev = b;
  head = b;
}
// The head passed must belong to the list b is in, since it moves only when b is first. b's own
// links are cleared, so a walk has to save b->next before calling this.
void unlinkBlock(ParticleBlock* b, ParticleBlock*& head) {
  if (b->prev) b->prev->next = b->next;
  else if (head == b) head = b->next;
  if (b->next) b->next->prev = b->prev;
  b->next = b->prev = nullptr;
}
// Wipes the whole flag byte, including PARTICLE_HELD_BEFORE, so nothing of the former user shows.
// The slots keep their draw pointers.
void clearSlots(ParticleBlock* b) {
  b->live = 0;
  for (Particle& p : b->slots) {
    p.flags = 0;
    p.child = nullptr;
  }
}

// Every cached block of a definition tree back to the free list, all slots free.
void releaseTreeCaches(PSYSDEF* root) {
  // Siblings are followed by the loop, death and child definitions by recursion, so nested
  // definitions give up their blocks too.
  for (PSYSDEF* d = root; d; d = d->sibling) {
    // The head is read again on each pass because unlinkBlock has just moved it.
    while (ParticleBlock* b = cacheOf(d)) {
      unlinkBlock(b, cacheOf(d));
      clearSlots(b);
      pushFront(b, M.freeList);
      --M.cachedBlocks;
      ++M.freeBlocks;
    }
    if (d->death) releaseTreeCaches(d->death);
    if (d->child) releaseTreeCaches(d->child);
  }
}
void releaseAllCaches(bool (*which)(const PSYSDEF*)) {
  for (PSYSDEF* d = particlemgr_first_def(); d; d = d->next)
    if (!which || which(d)) releaseTreeCaches(d);
}
// The first definition in the tree holding a cached block, or null.
PSYSDEF* treeWithCache(PSYSDEF* root) {
  // A definition is tested before its death and child branches, and those before its next sibling;
  // the first cache found ends the search.
  for (PSYSDEF* d = root; d; d = d->sibling) {
    if (cacheOf(d)) return d;
    if (d->death)
      if (PSYSDEF* f = treeWithCache(d->death)) return f;
    if (d->child)
      if (PSYSDEF* f = treeWithCache(d->child)) return f;
  }
  return nullptr;
}

// Tries the definition's own cache, then, if the free list is empty, another definition's cache,
// then the free list. Deferred blocks are not raided, so the result can be null while some are
// still ageing. The caller links the block into the system.
ParticleBlock* allocBlock(ParticleSystem* s) {
  PSYSDEF* def = s->def;
  if (M.recycling && def && cacheOf(def)) {
    // A block from the system's own cache is handed over uncleared: b->def already fits and the
    // slots keep their PARTICLE_HELD_BEFORE marks.
    ParticleBlock* b = cacheOf(def);
    unlinkBlock(b, cacheOf(def));
    --M.cachedBlocks;
    ++M.heldBlocks;
    return b;
  }
  if (M.recycling && !M.freeList)
    for (PSYSDEF* d = particlemgr_first_def(); d; d = d->next)
      if (PSYSDEF* owner = treeWithCache(d)) {
        ParticleBlock* b = cacheOf(owner);
        unlinkBlock(b, cacheOf(owner));
        // This block last served a different definition, so its slot marks and its owner are
        // replaced before use.
        clearSlots(b);
        b->def = def;
        --M.cachedBlocks;
        ++M.heldBlocks;
        return b;
      }
  ParticleBlock* b = M.freeList;
  if (!b) return nullptr;
  unlinkBlock(b, M.freeList);
  --M.freeBlocks;
  ++M.heldBlocks;
  b->def = def;
  return b;
}

// In a deferred block, live is a countdown and not a particle count. A block put in with 2 drops
// to 1 at the first call and leaves at the second. With recycle it goes to its definition's cache
// with its slot marks kept; otherwise, or without a definition, it is wiped and goes to the free
// list.
void ageDeferred(bool recycle) {
  for (ParticleBlock* b = M.deferred; b;) {
    // Saved first, because unlinking and pushing b elsewhere rewrites b->next.
    ParticleBlock* next = b->next;
    if (b->live > 0) --b->live;
    if (b->live == 0) {
      unlinkBlock(b, M.deferred);
      --M.deferredBlocks;
      if (recycle && b->def) {
        pushFront(b, cacheOf(b->def));
        ++M.cachedBlocks;
      } else {
        clearSlots(b);
        pushFront(b, M.freeList);
        ++M.freeBlocks;
      }
    }
    b = next;
  }
}

void unlinkLive(ParticleSystem* s) {
  if (s->prev) s->prev->next = s->next;
  else if (M.live == s) M.live = s->next;
  if (s->next) s->next->prev = s->prev;
  s->next = s->prev = nullptr;
}
// New systems go to the head, so one linked while particlemgr_update is walking the list lies
// behind the walk and waits for the next update.
void linkLive(ParticleSystem* s) {
  s->prev = nullptr;
  s->next = M.live;
  if (M.live) M.live->prev = s;
  M.live = s;
}

bool hostDying(const SCENE_OBJECT* o) { return o && (o->flags & (OBJECT_DYING | OBJECT_DEAD)); }

// A room that is unknown or has no scene object counts as out of view.
bool roomInView(int32_t room) {
  ROOM* r = roomGet(room);
  return r && r->sceneObject && r->sceneObject->seenByCameras != 0;
}

int32_t blockCount(const ParticleSystem* s) {
  int32_t n = 0;
  for (const ParticleBlock* b = s->blocks; b; b = b->next) ++n;
  return n;
}

// Ends emission without touching particles already out, for the system and, by recursion, its
// sibling and death systems. Nothing is unlinked or deleted here.
void softKill(ParticleSystem* s) {
  if (!s) return;
  s->emissionTime = 0;
  s->flags &= ~PSYS_STATE_CONTINUOUS;
  if (s->sibling) softKill(s->sibling);
  if (s->death) softKill(s->death);
}

// Turns a text position into the inspector's units: a row is 8 high and both axes are scaled by
// 16. Row 3 at x 16 gives (256, 384).
void print(int32_t row, const char* text, int32_t x = 16) { inspectorPrint(text, x * 16, row * 8 * 16); }

void drawStats() {
  char t[128];
  const int32_t used = M.particlesUsed;
  std::snprintf(t, sizeof t, "Particles Used:%4d  %2.2f%%Free        Max Particles:%4d", int(used),
                100.0 * (1.0 - double(used) / PARTICLE_DRAW_RECORDS), PARTICLE_DRAW_RECORDS);
  print(1, t);
  const int32_t freeHandles = M.handles ? int32_t(M.handles->capacity - M.handles->used) : 0;
  std::snprintf(t, sizeof t, "Handles Free:%4d     Max Blocks:%4d", int(freeHandles), PARTICLE_BLOCKS);
  print(2, t);
  // Share of the slots in held blocks that carry no particle: held blocks with half their slots
  // used show 50%. With no held blocks it is 0, which avoids dividing by zero.
  const double wasted =
      M.heldBlocks > 0 ? 100.0 * (1.0 - double(used) / (PARTICLE_BLOCK_SLOTS * double(M.heldBlocks))) : 0.0;
  std::snprintf(t, sizeof t, "Defrd Blocks:%4d   %1.1f%% Wasted", int(M.deferredBlocks), wasted);
  print(3, t);
  print(5, M.recycling ? "RECYCLING ON" : "RECYCLING OFF");
  std::snprintf(t, sizeof t, "BLOCKS FREE:       %d", int(M.freeBlocks));
  print(6, t);
  std::snprintf(t, sizeof t, "BLOCKS IN PSYSDEFS:%d", int(M.cachedBlocks));
  print(7, t);
  std::snprintf(t, sizeof t, "BLOCKS IN PSYSTEMS:%d", int(M.heldBlocks));
  print(8, t);
  std::snprintf(t, sizeof t, "BLOCKS DEFERRED:   %d", int(M.deferredBlocks));
  print(9, t);
  // The four counts cover each place a block can be, so the total should stay at PARTICLE_BLOCKS.
  // Another number means a move between lists missed a counter.
  std::snprintf(t, sizeof t, "BLOCKS TOTAL:      %d",
                int(M.freeBlocks + M.cachedBlocks + M.heldBlocks + M.deferredBlocks));
  print(10, t);
  int32_t row = 11, listed = 0, sum = 0;
  for (PSYSDEF* d = particlemgr_first_def(); d; d = d->next) {
    int32_t n = 0;
    struct Walk {
      // Counts through the whole tree, so blocks cached by nested definitions are reported under
      // the name of the top one.
      static int32_t count(PSYSDEF* r) {
        int32_t c = 0;
        for (PSYSDEF* x = r; x; x = x->sibling) {
          for (ParticleBlock* b = reinterpret_cast<ParticleBlock*>(x->blockCache); b; b = b->next) ++c;
          if (x->death) c += count(x->death);
          if (x->child) c += count(x->child);
        }
        return c;
      }
    };
    n = Walk::count(d);
    if (n == 0) continue;
    std::snprintf(t, sizeof t, "%16s holding %d blocks", d->name.c_str(), int(n));
    print(row++, t);
    ++listed;
    sum += n;
  }
  ++row;
  if (listed) {
    std::snprintf(t, sizeof t, "%16s using %d blocks", "Total", int(sum));
    print(row++, t);
  }
  ++row;
  int32_t column = 0;
  static const int32_t xs[3] = {16, 176, 336};
  for (ParticleSystem* s = M.live; s; s = s->next) {
    const int32_t n = blockCount(s);
    if (n == 0) continue;
    std::snprintf(t, sizeof t, "%10s%d %d %s", s->def ? s->def->name.c_str() : "", int(s->handle), int(n),
                  (s->flags & PSYS_UPDATED_THIS_FRAME) ? "*" : " ");
    // The mark is cleared as it is shown, so a star on the next drawing means the system was
    // updated again in between.
    s->flags &= ~PSYS_UPDATED_THIS_FRAME;
    print(row, t, xs[column]);
    if (++column == 3) {
      column = 0;
      ++row;
    }
  }
}
}  // namespace

// ---------------------------------------------------------------- life of the manager

void particlemgr_init() {
  // A second call without a shutdown would leak the arrays and the handle table, so the old state
  // is taken down first.
  if (M.blockArray) particlemgr_shutdown();
  M = PARTICLE_MANAGER{};
  M.blockArray = new ParticleBlock[PARTICLE_BLOCKS];
  M.drawRecords = new ParticleDrawRecord[PARTICLE_DRAW_RECORDS];
  for (int32_t i = 0; i < PARTICLE_BLOCKS; ++i) {
    ParticleBlock& b = M.blockArray[i];
    b.index = i;
    // Draw records are tied to slots by position: slot s of block i has record i *
    // PARTICLE_BLOCK_SLOTS + s. PARTICLE_DRAW_RECORDS must therefore cover blocks times slots.
    for (int32_t s = 0; s < PARTICLE_BLOCK_SLOTS; ++s) b.slots[s].draw = &M.drawRecords[i * PARTICLE_BLOCK_SLOTS + s];
    b.prev = i > 0 ? &M.blockArray[i - 1] : nullptr;
    b.next = i + 1 < PARTICLE_BLOCKS ? &M.blockArray[i + 1] : nullptr;
  }
  M.freeList = &M.blockArray[0];
  M.freeBlocks = PARTICLE_BLOCKS;
  static const char* const kBanner = "===============================================================\n";
  plat_debug_printf("%s", kBanner);
  plat_debug_printf("ParticleManager allocating %d blocks of %d particles\n", PARTICLE_BLOCKS, PARTICLE_BLOCK_SLOTS);
  plat_debug_printf("block(%d bytes) * %d = %d\n", int(sizeof(ParticleBlock)), PARTICLE_BLOCKS,
                    int(sizeof(ParticleBlock) * PARTICLE_BLOCKS));
  plat_debug_printf("%s", kBanner);
  // A fixed seed, so the effects' random sequence starts from the same point after each
  // initialisation.
  effectsSeedRandom(0);
  M.handles = create_handle_table(PSYS_HANDLES, "psys_handles");
  fxlight_init();
  hemisphere_init();
  torus_init();
}

void particlemgr_shutdown() {
  // Systems are deleted while the blocks and the handle table still exist, so anything their
  // destructor does with either finds it in place.
  if (M.blockArray) {
    while (ParticleSystem* s = M.live) {
      unlinkLive(s);
      delete s;
    }
    for (PSYSDEF* d = particlemgr_first_def(); d; d = d->next) {
      struct Walk {
        static void clear(PSYSDEF* r) {
          for (PSYSDEF* x = r; x; x = x->sibling) {
            // The cached blocks are not moved back, since the array is about to be freed whole.
            // The definitions outlive it, so a head left set would dangle.
            x->blockCache = nullptr;
            if (x->death) clear(x->death);
            if (x->child) clear(x->child);
          }
        }
      };
      Walk::clear(d);
    }
  }
  delete[] M.blockArray;
  delete[] M.drawRecords;
  if (M.handles) destroy_handle_table(M.handles);
  M = PARTICLE_MANAGER{};
  fxlight_shutdown();
  hemisphere_shutdown();
  torus_shutdown();
}

void particlemgr_test_func() { particlemgr_toggle_recycling(); }

// ---------------------------------------------------------------- the pool

Particle* particlemgr_alloc_particle(ParticleSystem* s) {
  // Looks for a free slot in the system's own blocks first and takes a new block from the pool
  // only when they are full. Null means the pool has nothing to give, so emitters must cope with
  // it.
  if (!s || !M.blockArray) return nullptr;
  ParticleBlock* b = s->blocks;
  while (b && b->live >= PARTICLE_BLOCK_SLOTS) b = b->next;
  if (!b) {
    b = allocBlock(s);
    if (!b) {
      plat_debug_printf("WARNING: NO FREE PARTICLES FOR %s\n", s->def ? s->def->name.c_str() : "?");
      return nullptr;
    }
    // live may have been used as a countdown since the block last held particles, so it is counted
    // afresh from the slot flags.
    b->live = 0;
    for (const Particle& p : b->slots) b->live = uint8_t(b->live + ((p.flags & PARTICLE_IN_USE) ? 1 : 0));
    pushFront(b, s->blocks);
    // The block is already linked to the system, so the retry steps over it as full and asks for
    // another.
    if (b->live >= PARTICLE_BLOCK_SLOTS) return particlemgr_alloc_particle(s);
  }
  for (int32_t i = 0; i < PARTICLE_BLOCK_SLOTS; ++i) {
    Particle& p = b->slots[i];
    if (p.flags & PARTICLE_IN_USE) continue;
    p.flags |= PARTICLE_IN_USE;
    p.draw = &M.drawRecords[b->index * PARTICLE_BLOCK_SLOTS + i];
    ++b->live;
    ++M.particlesUsed;
    return &p;
  }
  return nullptr;
}

// Frees the particle the update cursor has just passed: with cursorSlot at 5, slot 4 is freed. The
// cursor's block must belong to s, because it is unlinked from s->blocks when it empties.
void particlemgr_free_particle(ParticleSystem* s) {
  ParticleBlock* b = M.cursorBlock;
  if (!s || !b) return;
  const int32_t slot = M.cursorSlot - 1;
  if (slot >= 0 && slot < PARTICLE_BLOCK_SLOTS) {
    Particle& p = b->slots[slot];
    // A slot that is already free returns here, so freeing twice does not lower the counts twice.
    if (!(p.flags & PARTICLE_IN_USE)) return;
    p.flags = uint8_t((p.flags & ~PARTICLE_IN_USE) | PARTICLE_HELD_BEFORE);
    p.child = nullptr;
  }
  if (b->live > 0) --b->live;
  if (M.particlesUsed > 0) --M.particlesUsed;
  if (b->live == 0) {
    // Taken before unlinkBlock clears the link. The cursor then moves to the start of the
    // following block, or to null at the end, so the running update does not step into the
    // deferred list.
    ParticleBlock* next = b->next;
    unlinkBlock(b, s->blocks);
    // From here live is the deferred countdown; ageDeferred releases the block at its second call.
    b->live = 2;
    pushFront(b, M.deferred);
    ++M.deferredBlocks;
    --M.heldBlocks;
    M.cursorBlock = next;
    M.cursorSlot = 0;
  }
}

// Takes over a whole chain from its owner and defers it block by block. The owner's head pointer
// is not touched and must not be used afterwards, since the links now belong to the deferred list.
void particlemgr_release_blocks(ParticleBlock* first) {
  for (ParticleBlock* b = first; b;) {
    ParticleBlock* next = b->next;
    for (Particle& p : b->slots) {
      if (p.flags & PARTICLE_IN_USE) p.flags |= PARTICLE_HELD_BEFORE;
      p.flags &= uint8_t(~PARTICLE_IN_USE);
      p.child = nullptr;
    }
    b->live = 2;
    b->prev = b->next = nullptr;
    pushFront(b, M.deferred);
    ++M.deferredBlocks;
    --M.heldBlocks;
    b = next;
  }
}

void particlemgr_age_deferred() { ageDeferred(M.recycling); }

void particlemgr_flush_deferred() {
  // A countdown of 1 makes the single ageing below release every deferred block, and passing false
  // sends them to the free list even while recycling is on.
  for (ParticleBlock* b = M.deferred; b; b = b->next) b->live = 1;
  ageDeferred(false);
}

void particlemgr_toggle_recycling() { particlemgr_set_recycling(!M.recycling); }

void particlemgr_link_system(ParticleSystem* s) {
  if (s) linkLive(s);
}

void emit_particle_system_burst(uint32_t handle, const xmathVector* position, const xmathMatrix* matrix) {
  if (ParticleSystem* s = particlemgr_get(handle)) s->manual_emit(position, matrix);
}

void set_particle_system_collide_callback(uint32_t handle, PSYS_COLLIDE_CALLBACK callback) {
  if (ParticleSystem* s = particlemgr_get(handle)) s->collide = callback;
}

void set_particle_system_emit_callback(uint32_t handle, PSYS_EMIT_CALLBACK callback) {
  if (ParticleSystem* s = particlemgr_get(handle)) s->emitCallback = callback;
}

void particlemgr_set_recycling(bool on) {
  // allocBlock looks into the caches only while recycling is on, so blocks left there would be out
  // of reach. They are returned before the switch changes.
  if (!on && M.recycling) releaseAllCaches(nullptr);
  M.recycling = on;
}

// Before the definitions of the mission sets go with their bin, their cached blocks come back,
// and the deferred blocks (which may name those definitions) go straight to the free list.
void particlemgr_release_set_caches(bool everySet) {
  if (!M.blockArray) return;
  // A system still running on one of those definitions would outlive it: it goes first.
  for (ParticleSystem* s = M.live; s;) {
    ParticleSystem* next = s->next;
    // With everySet all live systems go; otherwise those whose definition has a nonzero set
    // number, the same test that picks the caches below.
    if (everySet || (s->def && s->def->setNumber != 0)) {
      unlinkLive(s);
      // The carrier points back at this system; the pointer is cleared before the delete so that
      // it does not dangle.
      if (s->carrier) s->carrier->child = nullptr;
      delete s;
    }
    s = next;
  }
  particlemgr_flush_deferred();
  bool (*missionSet)(const PSYSDEF*) = [](const PSYSDEF* d) { return d->setNumber != 0; };
  releaseAllCaches(everySet ? nullptr : missionSet);
}

// ---------------------------------------------------------------- systems

ParticleSystem* particlemgr_get(uint32_t handle) {
  // Handle 0 stands for no system: creation returns it on failure, and passing it on to the handle
  // functions here does nothing.
  if (!M.handles || !handle) return nullptr;
  return static_cast<ParticleSystem*>(get_handle_data(M.handles, handle));
}

uint32_t create_particle_system(const char* name, const xmathVector* position, const xmathMatrix* matrix,
                                SCENE_OBJECT* host, int8_t bone, float scale, SCENE* scene, int32_t room,
                                uint32_t flags) {
  if (!name || !M.blockArray) return 0;
  // Elements 12 to 14 of the matrix hold its translation, which gives the place of the sound when
  // there is no position.
  const float* soundAt = position ? &position->x : (matrix ? &matrix->m[12] : nullptr);
  // Runs before the definition is looked up and before the view test, so the sound side hears of
  // the name even when no system results.
  sndsense_particle_sound(name, soundAt, host);
  PSYSDEF* def = particlemgr_find_def(name);
  if (!def) {
    // The name comes from the data (missions, surfaces, control states): a missing definition
    // makes no system and the game goes on.
    plat_debug_printf("create_particle_system - %s: Unknown particle system\n", name);
    return 0;
  }
  // A definition without the continuous flag is not started in a room no camera sees, so 0 is an
  // ordinary result and not just an error. Room -1 skips the test.
  if (room != -1 && !(def->flags & PSYS_FLAG_CONTINUOUS) && !roomInView(room)) return 0;
  if (!host && !matrix && !position) {
    ASSERT(false, "create_particle_system - %s: No POS, MTX or LOBJ\n", name);
    return 0;
  }
  if (matrix && !host && (flags & PSYS_OFFSET_ON_MATRIX) && !position)
    ASSERT(false, "create_particle_system - %s: No ref vector\n", name);
  // Checked before the constructor runs, because the new system already has its handle when
  // construction ends, as the test below shows.
  if (!ASSERT(M.handles->used < M.handles->capacity, "Max Particle System Handles Exceeded\n")) return 0;
  // Held until it is linked, so a failed check during its set-up leaves nothing behind.
  std::unique_ptr<ParticleSystem> held(new ParticleSystem());
  ParticleSystem* s = held.get();
  if (!s->handle) return 0;
  // Scale, scene and room are set before the set-up, so it can read them, and again after it, so
  // whatever it writes there is overruled.
  s->params[PSYS_PARAM_SCALE] = scale;
  s->scene = scene;
  s->room = room;
  // A host wins over a matrix, and a matrix over a point. With a host the position becomes an
  // offset; with a matrix it is used for placing only under PSYS_OFFSET_ON_MATRIX.
  if (host) {
    s->host = host;
    s->hostBone = bone;
    if (position) s->refOffset = *position;
    s->setup_host(def, flags);
  } else if (matrix) {
    if ((flags & PSYS_OFFSET_ON_MATRIX) && position) s->refOffset = *position;
    s->setup_at_matrix(def, matrix, flags);
  } else {
    s->setup_at_point(def, position, flags);
  }
  // For these definitions the emitter placement made by the set-up is thrown away and replaced by
  // the identity.
  if (def->flags & (PSYS_DEF_VIEW_ATTACHED | PSYS_DEF_WEATHER)) xmathIdentityMatrix(&s->emitter);
  s->scene = scene;
  s->room = room;
  s->params[PSYS_PARAM_SCALE] = scale;
  // Has to follow the scale, as in set_particle_system_scale, or the derived values would belong
  // to the old one.
  s->update_derived();
  linkLive(held.release());
  return s->handle;
}

// A hard kill removes the system at once and its handle must not be used again. A soft kill stops
// emission and leaves the system in the live list until particlemgr_update finds it finished.
// Returns 0 for an unknown handle, else 1.
int32_t kill_particle_system(uint32_t handle, int32_t soft) {
  ParticleSystem* s = particlemgr_get(handle);
  if (!s) return 0;
  if (!soft) {
    if (s->carrier) {
      s->carrier->child = nullptr;
      s->carrier = nullptr;
    }
    unlinkLive(s);
    delete s;
    return 1;
  }
  softKill(s);
  return 1;
}

bool particle_system_exists(uint32_t handle) { return particlemgr_get(handle) != nullptr; }

uint32_t get_particle_system_flags(uint32_t handle) {
  ParticleSystem* s = particlemgr_get(handle);
  return s ? s->flags : 0;
}

void set_particle_system_params(uint32_t handle, const float params[7]) {
  if (ParticleSystem* s = particlemgr_get(handle); s && params) s->set_params(params);
}
bool get_particle_system_params(uint32_t handle, float params[7]) {
  ParticleSystem* s = particlemgr_get(handle);
  if (!s || !params) return false;
  // The size copied is that of the system's own array, so the caller's buffer must be at least as
  // large.
  std::memcpy(params, s->params, sizeof s->params);
  return true;
}
void set_particle_system_scale(uint32_t handle, float scale) {
  if (ParticleSystem* s = particlemgr_get(handle)) {
    s->params[PSYS_PARAM_SCALE] = scale;
    s->update_derived();
  }
}
void set_particle_system_room(uint32_t handle, int32_t room) {
  if (ParticleSystem* s = particlemgr_get(handle)) s->room = room;
}
void move_particle_system(uint32_t handle, const xmathVector* delta) {
  if (ParticleSystem* s = particlemgr_get(handle); s && delta) s->translate(delta);
}

void particlemgr_update() {
  if (!M.blockArray) return;
  for (ParticleSystem* s = M.live; s;) {
    ParticleSystem* next = s->next;
    if (s->flags & PSYS_FINISHED) {
      if ((s->flags & PSYS_LOOPING) && s->def) {
        // Name, place, scene and room are copied out because the delete below destroys them. The
        // restart has no host and scale 1; other parameters are not carried over.
        const std::string name = s->def->name;
        const xmathMatrix frame = s->emitter;
        SCENE* scene = s->scene;
        const int32_t room = s->room;
        unlinkLive(s);
        if (s->carrier) s->carrier->child = nullptr;
        delete s;
        // The new system goes to the head of the list, behind the walk.
        create_particle_system(name.c_str(), nullptr, &frame, nullptr, -1, 1.0f, scene, room,
                               PSYS_LOOPING | PSYS_EMITTER_LAYOUT);
      } else {
        unlinkLive(s);
        if (s->carrier) s->carrier->child = nullptr;
        delete s;
      }
      s = next;
      continue;
    }
    const PSYSDEF* d = s->def;
    bool runs = true;
    if (d && (d->flags & PSYS_DEF_UPDATE_WHEN_DRAWN) && !(s->flags & PSYS_DRAWN)) runs = false;
    // A cull distance of 0 or less means no limit, and weather is exempt. With 50, a system at
    // exactly 50 still runs and one at 51 stands still until the camera is nearer.
    if (d && !(d->flags & PSYS_DEF_WEATHER) && d->cullDistance > 0 && s->cameraDistance > d->cullDistance)
      runs = false;
    // Done even when the system does not run this frame, so a hidden or distant system does not
    // keep a pointer to an object being removed. Particles already out are left to finish.
    if (hostDying(s->host)) {
      s->host = nullptr;
      s->emissionTime = 0;
      s->flags &= ~PSYS_EMITTING;
    }
    if (runs) {
      s->flags |= PSYS_UPDATED_THIS_FRAME;
      s->update();
      // Cleared after the update, so a definition that updates only when drawn needs a new drawing
      // before its next step.
      s->flags &= ~PSYS_DRAWN;
    }
    s = next;
  }
  // Comes after the walk, so a block emptied in this update goes from 2 to 1 now and is released
  // by the next update.
  particlemgr_age_deferred();
  if (gShowParticleStats) drawStats();
}

void particlemgr_clear_scene(SCENE* scene) {
  if (M.blockArray) {
    for (ParticleSystem* s = M.live; s;) {
      ParticleSystem* next = s->next;
      // A null scene matches every system.
      if (!scene || s->scene == scene) {
        unlinkLive(s);
        if (s->carrier) s->carrier->child = nullptr;
        delete s;
      }
      s = next;
    }
    if (M.recycling) releaseAllCaches(nullptr);
    particlemgr_flush_deferred();
  }
  // Outside the pool check, so these effects are cleared even when no particle pool exists.
  torus_clear_scene(scene);
  hemisphere_clear_scene(scene);
  fxlight_clear_scene(scene);
  shockwaveClearScene(scene);
}

// A level group going: the systems standing in its rooms go at once (the rooms go with the group,
// so nothing would draw or wake them again); systems without a room stay.
void psysRemoveInGroup(LEVEL_GROUP* group) {
  if (!group || !M.blockArray) return;
  for (ParticleSystem* s = M.live; s;) {
    ParticleSystem* next = s->next;
    // Rooms below 0 mean no room and are skipped before the group lookup.
    if (s->room >= 0 && Mission_GetRoomLevelGroup(s->room) == group) {
      unlinkLive(s);
      if (s->carrier) s->carrier->child = nullptr;
      delete s;
    }
    s = next;
  }
}

// Compares names without regard to case, over the whole name or, with prefix set, over the first
// characters of it. Returns 0 when nothing matches; a null level group accepts systems from
// anywhere.
uint32_t find_nearest_particle_system(const xmathVector* position, const char* name, int32_t prefix,
                                      LEVEL_GROUP* levelGroup) {
  if (!position || !name) return 0;
  const size_t length = std::strlen(name);
  uint32_t best = 0;
  float bestDistance = 0;
  for (ParticleSystem* s = M.live; s; s = s->next) {
    if (!s->def) continue;
    if (levelGroup && Mission_GetRoomLevelGroup(s->room) != levelGroup) continue;
    const char* n = s->def->name.c_str();
    if (prefix ? strncasecmp(n, name, length) != 0 : strcasecmp(n, name) != 0) continue;
    const xmathVector p = s->position();
    const float d = xmathDistanceSquared(&p, position);
    // Squared distances give the same order as real ones: 3 and 4 compare as 9 and 16. best also
    // serves as the found mark, since handles are not 0. On a tie the system nearer the head of
    // the list stays.
    if (!best || d < bestDistance) {
      best = s->handle;
      bestDistance = d;
    }
  }
  return best;
}

// A room of -1 counts as linked to everything. Otherwise only a's list is searched, so a link
// stored just on b's side is not seen, and an unknown a gives false.
bool particle_rooms_linked(int32_t a, int32_t b) {
  if (a == b || a == -1 || b == -1) return true;
  const ROOM* r = roomGet(a);
  if (!r) return false;
  for (int32_t i = 0; i < r->linkedCount && i < ROOM_MAX_LINKED; ++i)
    if (r->linked[i] == b) return true;
  return false;
}

bool particles_touch_box(const xmathVector* min, const xmathVector* max, SCENE* scene, int32_t room,
                         SCENE_OBJECT* ignored) {
  if (!min || !max) return false;
  const float lo[3] = {min->x, min->y, min->z}, hi[3] = {max->x, max->y, max->z};
  for (ParticleSystem* s = M.live; s; s = s->next) {
    // Only burning systems of the same scene count, and those hosted by the ignored object are
    // passed over, so an object can leave out its own fire.
    if (s->scene != scene || !(s->flags & PSYS_BURNING) || (ignored && s->host == ignored)) continue;
    if (!particle_rooms_linked(s->room, room)) continue;
    if (!s->def || (s->def->flags & PSYS_DEF_LOCAL_SPACE)) continue;
    bool overlap = true;
    // The system's bounds are tested first, so the walk over its slots is done only for systems
    // whose bounds overlap the box.
    for (int k = 0; k < 3; ++k) overlap = overlap && s->boundsMin[k] < hi[k] && s->boundsMax[k] > lo[k];
    if (!overlap) continue;
    for (ParticleBlock* b = s->blocks; b; b = b->next)
      for (const Particle& p : b->slots) {
        if (!(p.flags & PARTICLE_IN_USE)) continue;
        // Each particle is taken as a cube reaching 0.75 of its size to either side. Size 2 at x =
        // 10 spans 8.5 to 11.5: it touches a box starting at 11, but not one starting at 11.5, as
        // the comparisons are strict.
        const float h = 0.75f * p.draw->size;
        const float c[3] = {p.draw->x, p.draw->y, p.draw->z};
        bool touch = true;
        for (int k = 0; k < 3; ++k) touch = touch && c[k] - h < hi[k] && c[k] + h > lo[k];
        if (touch) return true;
      }
  }
  return false;
}

void attach_particle_system(PLACED_PSYS_MARKER* marker, uint32_t handle) {
  if (!marker) return;
  // Flag and handle are written together, whatever the handle is, including 0.
  marker->flags |= 0x8000u;
  marker->handle = handle;
}

// The control states' form: at the point, turned to the heading, in the game scene and the
// room holding the point.
void create_particle_system(const char* name, const xmathVector* position, float heading) {
  if (!position) return;
  xmathMatrix m;
  xmathRotationMatrixY(&m, heading);
  // The translation goes in after the rotation call, which fills the matrix.
  m.m[12] = position->x, m.m[13] = position->y, m.m[14] = position->z;
  SCENE* scene = worldGameHooks().gameScene ? worldGameHooks().gameScene() : nullptr;
  // Without a room table the room is -1, which also skips the view test in the full form. The new
  // handle is dropped, so callers of this form cannot move or kill the system later.
  const int32_t room = gRoomTable ? roomFindRoomContainingPoint(position, 0) : -1;
  create_particle_system(name, nullptr, &m, nullptr, -1, 1.0f, scene, room, 0);
}
