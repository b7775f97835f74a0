#pragma once
// Positional sound sources without a level object: the sense sources heard only in the hero's
// senses view (started with a one-second fade-in when the view switches on, faded out over a
// second when it switches off), and the sounds placed at fire and steam particle effects (fire
// sounds pooled: at most 256, none within 10 units of another). Main thread only.
#include <cstdint>

#include "sound/sndscript.h"

struct SCENE_OBJECT;

struct SNDSENSE {
  float position[3];
  SNDSCRIPT_INSTRUCTION* script_data;
  float radius;
  uint32_t instance;  // the script instance now playing, 0 none
  SNDSENSE* next;
  SNDSENSE* prev;
};

SNDSENSE* sndsense_create(SNDSCRIPT_INSTRUCTION* script, const float* position, float range);
void sndsense_destroy(SNDSENSE* source);
void sndsense_start_all();
void sndsense_fade_all();
void sndsense_free_all();
// The level shutdown's stop of every source: as sndsense_free_all.
void sndsense_stop_all();
// Places a pooled fire sound at the position, or at the scene object's when it is null.
void sndsense_fire_sound(const float* position, SCENE_OBJECT* object);
void sndsense_steam_sound(const float* position, SCENE_OBJECT* object);
// The sound a new particle system gets by its name: "firedrop" (any case) a fire sound, a name
// containing "STEAM" or "steam" a steam sound.
void sndsense_particle_sound(const char* name, const float* position, SCENE_OBJECT* object);

// Read-outs for the statistics and tests.
SNDSENSE* sndsense_first();
int32_t sndsense_fire_count();
// The translation of a scene object's matrix (render); false when it has none.
using SNDSENSE_OBJECT_POSITION = bool (*)(SCENE_OBJECT* object, float* out);
void sndsense_set_object_position_hook(SNDSENSE_OBJECT_POSITION hook);
