// Sense sources and particle-effect sounds.
#include "sound/sndsense.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "core/platform/vyx/plat.h"
#include "sound/sndemit.h"
#include "sound/sndneeds.h"

namespace {

// Keeps a doubly linked list of positional sources that are started and faded as a group, and
// separately places sounds for fire and steam particles. Starting walks the list and stores the
// script instance each source got, which the later fade and stop calls act on. Fire sounds sit in
// a fixed pool where instance 0 marks a free slot, while steam sounds are started and not tracked.
SNDSENSE* gSources = nullptr;
// Far in the past, so the first start is not mistaken for one that follows a recent fade.
float gLastFade = -1.0e9f;

constexpr int32_t kFirePool = 256;
struct FirePool {
  bool cleared = false;
  uint32_t instance[kFirePool];
  float position[kFirePool][3];
  int32_t count = 0;
};
FirePool gFire;

SNDSENSE_OBJECT_POSITION gObjectPosition = nullptr;

// An explicit position wins over the object. Without one, the object and the hook must both be
// present, or the caller gets false and plays nothing.
bool place(const float* position, SCENE_OBJECT* object, float* out) {
  if (position) {
    std::memcpy(out, position, 3 * sizeof(float));
    return true;
  }
  return object && gObjectPosition && gObjectPosition(object, out);
}

}  // namespace

void sndsense_set_object_position_hook(SNDSENSE_OBJECT_POSITION hook) { gObjectPosition = hook; }

SNDSENSE* sndsense_create(SNDSCRIPT_INSTRUCTION* script, const float* position, float range) {
  ASSERT(position != nullptr, "No pos");
  ASSERT(script != nullptr, "No sndscript");
  auto* s = new (std::nothrow) SNDSENSE{};
  ASSERT(s != nullptr, "No memory for SNDSENSE");
  std::memcpy(s->position, position, sizeof s->position);
  s->script_data = script;
  s->radius = range;
  s->next = gSources;
  if (gSources) gSources->prev = s;
  gSources = s;
  return s;
}

void sndsense_destroy(SNDSENSE* s) {
  if (!s) return;
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (gSources == s) gSources = s->next;
  sndscript_stop(s->instance, 1);
  delete s;
}

void sndsense_start_all() {
  // Instances fading for under a second may still sound, and the next loop overwrites their
  // handles, so they are stopped while still reachable.
  if (gWorldTime - gLastFade < 1.0f)
    for (SNDSENSE* s = gSources; s; s = s->next) sndscript_stop(s->instance, 1);
  for (SNDSENSE* s = gSources; s; s = s->next) {
    s->instance = sndemit_play_position_soundscript(s->position, s->script_data, s->radius, SNDEMIT_POSITION,
                                                    __FILE__, __LINE__);
    sndscript_fade_in(s->instance, 1.0f);
  }
}

void sndsense_fade_all() {
  gLastFade = gWorldTime;
  for (SNDSENSE* s = gSources; s; s = s->next) sndscript_fade_out(s->instance, 1.0f);
}

void sndsense_free_all() {
  // The fade belongs to the script instance and not to the source, so the sources can be deleted
  // at once. sndsense_destroy instead stops its sound outright.
  sndsense_fade_all();
  while (gSources) {
    SNDSENSE* s = gSources;
    gSources = s->next;
    delete s;
  }
}

void sndsense_stop_all() { sndsense_free_all(); }

void sndsense_fire_sound(const float* position, SCENE_OBJECT* object) {
  if (!gFire.cleared) {
    std::memset(gFire.instance, 0, sizeof gFire.instance);
    gFire.count = 0;
    gFire.cleared = true;
  }
  if (gFire.count >= kFirePool) return;
  float at[3];
  if (!place(position, object, at)) return;
  // Finished fires are swept out before the distance test, so a fire that has ended cannot block a
  // new one nearby.
  for (int32_t i = 0; i < kFirePool; ++i) {
    if (gFire.instance[i] && !sndscript_is_playing(gFire.instance[i])) {
      gFire.instance[i] = 0;
      --gFire.count;
    }
  }
  for (int32_t i = 0; i < kFirePool; ++i) {
    if (!gFire.instance[i]) continue;
    const float* p = gFire.position[i];
    float dx = p[0] - at[0], dy = p[1] - at[1], dz = p[2] - at[2];
    // Compares squared distances: an offset of (6, 7, 0) gives 85 and is refused, (6, 8, 0) gives
    // exactly 100 and is accepted.
    if (dx * dx + dy * dy + dz * dz < 100.0f) return;
  }
  for (int32_t i = 0; i < kFirePool; ++i) {
    if (gFire.instance[i]) continue;
    uint32_t h = sndemit_play_position_soundscript(at, sndscript_find("gOnFireSFXN"), 20.0f, SNDEMIT_POSITION,
                                                   __FILE__, __LINE__);
    gFire.instance[i] = h;
    std::memcpy(gFire.position[i], at, sizeof at);
    // A failed start returns 0, which leaves the slot free and uncounted.
    if (h) ++gFire.count;
    return;
  }
}

void sndsense_steam_sound(const float* position, SCENE_OBJECT* object) {
  float at[3];
  if (!place(position, object, at)) return;
  sndemit_play_position_soundscript(at, sndscript_find("gSteamLoopSFXN"), 15.0f, SNDEMIT_POSITION, __FILE__, __LINE__);
}

void sndsense_particle_sound(const char* name, const float* position, SCENE_OBJECT* object) {
  if (!name) return;
  // The whole name must match here, so "firedrop2" gets no fire sound. The steam test accepts a
  // substring but not mixed case such as "Steam".
  if (strcasecmp(name, "firedrop") == 0)
    sndsense_fire_sound(position, object);
  else if (std::strstr(name, "STEAM") || std::strstr(name, "steam"))
    sndsense_steam_sound(position, object);
}

SNDSENSE* sndsense_first() { return gSources; }
int32_t sndsense_fire_count() { return gFire.count; }
