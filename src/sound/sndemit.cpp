// Sound emitters: creation, the play entry points with the FLAG header's rules, the per-frame
// follow and range test, and the debug drawing.
#include "sound/sndemit.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "core/handle.h"
#include "core/platform/vyx/plat.h"
#include "sound/sndneeds.h"
#include "sound/sndsys.h"

// Ties running sound scripts to places in the world. The play functions find or create an emitter,
// apply the limits in the script's header and store the new script instance in a free slot;
// sndemit_remove_script empties a slot again. sndemit_update_all then moves followed emitters,
// suspends or restarts their scripts as the listener crosses the range, and frees emitters whose
// script count is 0. Emitters live on a linked list and are named outside by handles, so
// sndemit_init must run before one can be created.
handle_table* sndemit_handles = nullptr;

namespace {

SNDEMITTER* gEmitters = nullptr;  // newest first
uint32_t gGlobalEmitter = 0;
constexpr float kDefaultRange = 40.0f;

// The plain object hooks: no scene object, the default range, the emitter field kept here.
std::map<LEVEL_OBJECT*, uint32_t>& plain_fields() {
  static std::map<LEVEL_OBJECT*, uint32_t> m;
  return m;
}
bool plain_position(LEVEL_OBJECT*, bool, float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  return false;
}
float plain_range(LEVEL_OBJECT*) { return kDefaultRange; }
// Looking up an unknown object adds an entry of 0, meaning no emitter yet. The returned pointer
// stays valid while other objects are added, since map entries do not move, but not after the
// object's own entry is erased.
uint32_t* plain_field(LEVEL_OBJECT* object) { return &plain_fields()[object]; }
const SNDEMIT_OBJECT_HOOKS kPlainHooks{plain_position, plain_range, plain_field};
SNDEMIT_OBJECT_HOOKS gHooks = kPlainHooks;
SNDEMIT_ANIM_EVENTS_HOOK gAnimEventsHook = nullptr;

void object_position(LEVEL_OBJECT* object, bool previous, float* out) {
  if (!gHooks.position(object, previous, out)) out[0] = out[1] = out[2] = 0.0f;
}

void camera_position(float* out) {
  const float* m = snd_camera_prev_matrix();
  out[0] = m ? m[12] : 0.0f;
  out[1] = m ? m[13] : 0.0f;
  out[2] = m ? m[14] : 0.0f;
}

float distance_squared(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

bool is_3d_type(uint32_t t) { return t >= 4 && t <= 22; }

void unlink(SNDEMITTER* e) {
  if (e->prev) e->prev->next = e->next;
  if (e->next) e->next->prev = e->prev;
  if (gEmitters == e) gEmitters = e->next;
  e->prev = e->next = nullptr;
}

// Gives back an instance of a limited header.
void give_back(SNDSCRIPT_INSTRUCTION* header);

// Its scripts still running give back what their headers counted and go on without it.
void release_scripts(SNDEMITTER* e) {
  for (int32_t i = 0; i < SNDEMIT_MAX_SCRIPTS; ++i) {
    if (!e->scripts[i]) continue;
    auto* data = const_cast<SNDSCRIPT_INSTRUCTION*>(e->script_data[i]);
    // The header is read from the script's own data, so that data must still be loaded when this
    // runs.
    if (data && sndscript_has_header(data)) give_back(data);
    sndscript_detach(e->scripts[i]);
    e->scripts[i] = 0;
    e->script_data[i] = nullptr;
  }
  e->count = 0;
}

// Neither stops nor detaches scripts and gives back no instance counts; a caller whose emitter
// still has scripts must see to that first. Dropping the global handle here makes the next global
// play create a new emitter.
void free_emitter(SNDEMITTER* e) {
  unlink(e);
  if (sndemit_handles) free_handle(sndemit_handles, e->handle);
  if (gGlobalEmitter == e->handle) gGlobalEmitter = 0;
  delete e;
}

void give_back(SNDSCRIPT_INSTRUCTION* header) {
  if (sndscript_header_limit(header) && sndscript_header_live(header) > 0) --sndscript_header_live(header);
}

void take_position(SNDEMITTER* e) {
  switch (e->type) {
    case SNDEMIT_OBJECT_ONCE:
    // Uses the previous frame's matrix, which matches the previous-frame camera used by the range
    // test for one-shot sounds. sndemit_update_all later switches followed objects to the current
    // matrix.
    case SNDEMIT_OBJECT: object_position(static_cast<LEVEL_OBJECT*>(const_cast<void*>(e->source)), true, e->position); break;
    case SNDEMIT_POSITION:
    case SNDEMIT_FOLLOW:
      if (e->source) std::memcpy(e->position, e->source, sizeof e->position);
      break;
    case SNDEMIT_MATRIX:
      if (e->source) std::memcpy(e->position, static_cast<const float*>(e->source) + 12, sizeof e->position);
      break;
    default: e->position[0] = e->position[1] = e->position[2] = 0.0f; break;
  }
}

}  // namespace

void sndemit_set_object_hooks(const SNDEMIT_OBJECT_HOOKS* hooks) { gHooks = hooks ? *hooks : kPlainHooks; }
void sndemit_set_anim_events_hook(SNDEMIT_ANIM_EVENTS_HOOK hook) { gAnimEventsHook = hook; }

void sndemit_init() {
  if (!sndemit_handles) sndemit_handles = create_handle_table(256, "sndemit_handles");
}

// Destroys only the handle table. Emitters still on the list are freed by sndemit_free_all, which
// works with or without the table.
void sndemit_shutdown() {
  if (sndemit_handles) destroy_handle_table(sndemit_handles);
  sndemit_handles = nullptr;
}

// Returns 0 when no handle can be had, after taking the emitter off the list again. The source
// pointer is kept, not copied, so for the followed kinds it must stay valid as long as the emitter
// lives. A new emitter has a count of 0, so one that gets no script is freed by the next
// sndemit_update_all.
uint32_t sndemit_create(const void* source, int32_t type, uint8_t channel_type, float volume, float radius) {
  auto* e = new (std::nothrow) SNDEMITTER{};
  ASSERT(e != nullptr, "No memory for sound script");
  e->next = gEmitters;
  if (gEmitters) gEmitters->prev = e;
  gEmitters = e;
  e->handle = sndemit_handles ? alloc_handle(sndemit_handles, e) : 0;
  if (e->handle == 0) {
    unlink(e);
    delete e;
    return 0;
  }
  e->channel_type = channel_type;
  e->volume = volume;
  e->source = source;
  e->type = type;
  e->radius = radius;
  e->count = 0;
  e->flags = 0;
  e->exclusive_slot = -1;
  take_position(e);
  return e->handle;
}

// Checks the header in order: repeat delay, exclusivity, instance limit. It then looks for a slot
// and creates the instance, returning its handle or 0 when the play is refused. Data without a
// header skips the checks and needs only a free slot.
uint32_t sndemit_play_soundscript(uint32_t emitter, SNDSCRIPT_INSTRUCTION* data, float volume, const char* file,
                                  int32_t line) {
  ASSERT(emitter != 0, "sndemit_play_soundscript: dodgy emitter_handle");
  SNDEMITTER* e = sndemit_from_handle(emitter);
  if (!e || !data) return 0;
  uint32_t flags = 0;
  SNDSCRIPT_INSTRUCTION* header = sndscript_has_header(data) ? data : nullptr;
  bool exclusive = false;
  bool counted = false;
  if (header) {
    const uint32_t hf = sndscript_header_flags(header);
    if (gTotalFrameCount < sndscript_header_next_frame(header)) return 0;
    if (hf & SNDSCRIPT_FLAG_UNSCALED) flags |= SNDSCRIPT_UNSCALED;
    exclusive = hf & SNDSCRIPT_FLAG_EXCLUSIVE;
    if (exclusive && (e->flags & SNDEMIT_EXCLUSIVE)) {
      // A protected exclusive sound refuses the newcomer; an unprotected one is stopped and
      // replaced.
      if (e->exclusive_slot == -1 || (e->flags & SNDEMIT_PROTECTED)) return 0;
      const int32_t slot = e->exclusive_slot;
      sndscript_stop(e->scripts[slot], 2);
      SNDSCRIPT_INSTRUCTION* old = const_cast<SNDSCRIPT_INSTRUCTION*>(e->script_data[slot]);
      e->scripts[slot] = 0;
      e->script_data[slot] = nullptr;
      // The replaced sound gives back its count before the limit is tested below, so a script
      // limited to one instance can replace itself: live goes from 1 to 0, passes the test and
      // returns to 1.
      if (old && sndscript_has_header(old)) give_back(old);
      if (e->count > 0) --e->count;
      if (e->count == 0) {
        e->exclusive_slot = -1;
        e->flags &= ~(SNDEMIT_EXCLUSIVE | SNDEMIT_PROTECTED);
      }
    }
    if (sndscript_header_limit(header)) {
      if (sndscript_header_live(header) >= sndscript_header_limit(header)) return 0;
      ++sndscript_header_live(header);
      counted = true;
    }
    if (exclusive) {
      e->flags |= SNDEMIT_EXCLUSIVE;
      if (hf & SNDSCRIPT_FLAG_PROTECTED) e->flags |= SNDEMIT_PROTECTED;
    }
    // The current frame counts as part of the delay. With the default of 6, a play at frame 100
    // sets the next frame to 105, so frames 101 to 104 are refused.
    const uint32_t delay = sndscript_header_repeat_delay(header) ? sndscript_header_repeat_delay(header) : 6;
    sndscript_header_set_next_frame(header, gTotalFrameCount - 1 + delay);
  }
  // A play refused from here on gives back what the header counted and the exclusive marks it
  // set, so the script's limit and the emitter's exclusivity are not held by a sound that never
  // started.
  auto refuse = [&]() -> uint32_t {
    if (counted) give_back(header);
    if (exclusive) {
      e->flags &= ~(SNDEMIT_EXCLUSIVE | SNDEMIT_PROTECTED);
      e->exclusive_slot = -1;
    }
    return 0;
  };
  int32_t slot = 0;
  while (slot < SNDEMIT_MAX_SCRIPTS && sndscript_is_playing(e->scripts[slot])) ++slot;
  if (slot == SNDEMIT_MAX_SCRIPTS) return refuse();
  if (exclusive) e->exclusive_slot = int16_t(slot);
  uint32_t h = sndscript_create(data, emitter, flags, volume, file, line);
  if (!h) return refuse();
  e->scripts[slot] = h;
  e->script_data[slot] = data;
  ++e->count;
  return h;
}

uint32_t sndemit_play_object_soundscript(LEVEL_OBJECT* object, SNDSCRIPT_INSTRUCTION* data, float radius,
                                         const char* file, int32_t line) {
  if (!object || !data) return 0;
  float range = radius > 0.0f ? radius : gHooks.range(object);
  // A one-shot sound that starts out of range is dropped for good, while a looping one is created
  // anyway because sndemit_update_all can suspend it and restart it when the listener comes near.
  // Squared distances save a root: at range 40, a distance of 41 gives 1681 against 1600 and is
  // dropped.
  if (!sndscript_data_loops(data)) {
    float at[3], cam[3];
    object_position(object, true, at);
    camera_position(cam);
    if (distance_squared(at, cam) > range * range) return 0;
  }
  uint32_t* field = gHooks.emitter_field(object);
  if (!field) return 0;
  // An object's sounds share one emitter. The range is stored only on creation, so a different
  // radius passed later affects the one-shot test above but not the living emitter.
  if (!sndemit_from_handle(*field)) *field = sndemit_create(object, SNDEMIT_OBJECT, 0x14, 1.0f, range);
  if (!*field) return 0;
  return sndemit_play_soundscript(*field, data, 1.0f, file, line);
}

uint32_t sndemit_play_position_soundscript(const float* position, SNDSCRIPT_INSTRUCTION* data, float radius,
                                           int32_t type, const char* file, int32_t line) {
  if (!position || !data) return 0;
  float range = radius > 0.0f ? radius : kDefaultRange;
  if (!sndscript_data_loops(data)) {
    float cam[3];
    camera_position(cam);
    if (distance_squared(position, cam) > range * range) return 0;
  }
  // Each call makes an emitter of its own, which frees itself in an update after its script is
  // gone. With SNDEMIT_FOLLOW the caller's position must outlive it, because it is read again on
  // every update.
  uint32_t e = sndemit_create(position, type, 0x14, 1.0f, range);
  if (!e) return 0;
  return sndemit_play_soundscript(e, data, 1.0f, file, line);
}

uint32_t sndemit_play_global_soundscript(const float* position, SNDSCRIPT_INSTRUCTION* data, float volume,
                                         const char* file, int32_t line) {
  ASSERT(data != nullptr, "sndemit_play_global_soundscript: no sound script");
  if (!sndemit_from_handle(gGlobalEmitter)) {
    static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    // The position matters only when the emitter is created; later plays on the living emitter
    // ignore it. Channel type 2 keeps it out of the range test, so the radius of 0 never silences
    // it.
    gGlobalEmitter = sndemit_create(position ? position : kOrigin, SNDEMIT_POSITION, 2, 0.0f, 0.0f);
  }
  return gGlobalEmitter ? sndemit_play_soundscript(gGlobalEmitter, data, volume, file, line) : 0;
}

// The script handle must not be 0, since empty slots hold 0 and would match. The emitter itself
// stays allocated at a count of 0 until sndemit_update_all frees it.
void sndemit_remove_script(uint32_t emitter, uint32_t script) {
  SNDEMITTER* e = sndemit_from_handle(emitter);
  if (!e || e->count == 0) return;
  int32_t slot = 0;
  while (slot < SNDEMIT_MAX_SCRIPTS && e->scripts[slot] != script) ++slot;
  if (slot == SNDEMIT_MAX_SCRIPTS) return;
  SNDSCRIPT_INSTRUCTION* data = const_cast<SNDSCRIPT_INSTRUCTION*>(e->script_data[slot]);
  e->scripts[slot] = 0;
  e->script_data[slot] = nullptr;
  if (data && sndscript_has_header(data)) {
    give_back(data);
    if (sndscript_header_flags(data) & SNDSCRIPT_FLAG_EXCLUSIVE) {
      e->exclusive_slot = -1;
      e->flags &= ~(SNDEMIT_EXCLUSIVE | SNDEMIT_PROTECTED);
    }
  }
  if (--e->count == 0) {
    e->exclusive_slot = -1;
    e->flags &= ~SNDEMIT_EXCLUSIVE;
  }
}

void sndemit_update_all() {
  SNDEMITTER* e = gEmitters;
  while (e) {
    // Taken before any work because free_emitter below may delete this emitter.
    SNDEMITTER* next = e->next;
    float before[3];
    std::memcpy(before, e->position, sizeof before);
    if (e->type == SNDEMIT_OBJECT)
      object_position(static_cast<LEVEL_OBJECT*>(const_cast<void*>(e->source)), false, e->position);
    else if (e->type == SNDEMIT_FOLLOW && e->source)
      std::memcpy(e->position, e->source, sizeof e->position);
    if (is_3d_type(e->channel_type)) {
      const float* m = sndsys_listener_matrix();
      float rel[3];
      for (int c = 0; c < 3; ++c)
        rel[c] = e->position[0] * m[c] + e->position[1] * m[4 + c] + e->position[2] * m[8 + c] + m[12 + c];
      const float d2 = rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2];
      const float r2 = e->radius * e->radius;
      // State changes only on a crossing, so scripts are not suspended or restarted every frame. A
      // distance exactly equal to the radius keeps the present state.
      if (!(e->flags & SNDEMIT_OUT_OF_RANGE) && d2 > r2) {
        e->flags |= SNDEMIT_OUT_OF_RANGE;
        for (uint32_t s : e->scripts) sndscript_suspend(s);
      } else if ((e->flags & SNDEMIT_OUT_OF_RANGE) && d2 < r2) {
        e->flags &= ~SNDEMIT_OUT_OF_RANGE;
        for (uint32_t s : e->scripts) sndscript_restart_looped(s, e);
      }
    }
    // Only emitters that moved pass a new position to their scripts.
    if (std::memcmp(before, e->position, sizeof before) != 0)
      for (uint32_t s : e->scripts) sndscript_set_position(s, e->position);
    if (e->count == 0) free_emitter(e);
    e = next;
  }
  if (gShowSoundEmitters) sndemit_draw_debug();
}

void sndemit_free_object_emitter(LEVEL_OBJECT* object) {
  if (!object) return;
  uint32_t* field = gHooks.emitter_field(object);
  if (!field) return;
  SNDEMITTER* e = sndemit_from_handle(*field);
  if (e) {
    // Scripts are stopped first because release_scripts clears the handles needed to reach them.
    for (uint32_t s : e->scripts) sndscript_stop(s, 0);
    release_scripts(e);
    free_emitter(e);
  }
  *field = 0;
  // Must follow the write of 0 above, as the field lies inside the entry being erased.
  if (gHooks.emitter_field == plain_field) plain_fields().erase(object);
}

void sndemit_release_all_scripts() {
  for (SNDEMITTER* e = gEmitters; e; e = e->next) release_scripts(e);
}

// Frees emitters without giving back what their scripts' headers counted, so
// sndemit_release_all_scripts has to run first when scripts are still attached.
void sndemit_free_all() {
  while (gEmitters) free_emitter(gEmitters);
  gGlobalEmitter = 0;
  plain_fields().clear();
}

void snd_set_anim_sound_events(LEVEL_OBJECT* character, const void* events) {
  if (gAnimEventsHook && character) gAnimEventsHook(character, events);
}

void sndemit_draw_debug() {
  // A sixteenth of a turn, 22.5 degrees: steps 1 to 16 close the range circle and step 17 retraces
  // the first segment.
  constexpr float kStep = 3.14159265358979f / 8.0f;
  for (SNDEMITTER* e = gEmitters; e; e = e->next) {
    const uint32_t colour = (e->flags & SNDEMIT_OUT_OF_RANGE) ? 0x2000007Fu : 0x20007F00u;
    float from[3] = {e->position[0] + e->radius, e->position[1], e->position[2]};
    for (int i = 1; i <= 17; ++i) {
      float to[3] = {e->position[0] + e->radius * std::cos(kStep * float(i)), e->position[1],
                     e->position[2] + e->radius * std::sin(kStep * float(i))};
      add_prim_3d_line(from, to, colour);
      std::memcpy(from, to, sizeof from);
    }
    float top[3] = {e->position[0], e->position[1] + 1.5f, e->position[2]};
    add_prim_3d_line(e->position, top, colour);
  }
}

SNDEMITTER* sndemit_from_handle(uint32_t handle) {
  if (!sndemit_handles || handle == 0) return nullptr;
  return static_cast<SNDEMITTER*>(get_handle_data(sndemit_handles, handle));
}

int32_t sndemit_in_use() { return sndemit_handles ? int32_t(sndemit_handles->used) : 0; }

uint32_t sndemit_global_handle() { return gGlobalEmitter; }
