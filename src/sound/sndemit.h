#pragma once
// Sound emitters: the places sounds come from (a level object, a fixed point, a followed point,
// or nowhere for the one global emitter). An emitter runs up to 12 script instances, follows its
// source, suspends its scripts' looped sounds while the listener is out of its range, applies
// each script's FLAG header, and frees itself once its last script has ended. Handles come from
// "sndemit_handles" (256). Main thread only.
#include <cstdint>

#include "sound/sndscript.h"

struct LEVEL_OBJECT;
struct handle_table;

constexpr int32_t SNDEMIT_MAX_SCRIPTS = 12;

// Source kinds.
constexpr int32_t SNDEMIT_NOTHING = 0;         // position 0, 0, 0
constexpr int32_t SNDEMIT_OBJECT_ONCE = 1;     // a level object, position taken once
constexpr int32_t SNDEMIT_OBJECT = 2;          // a level object, followed every frame
constexpr int32_t SNDEMIT_POSITION = 3;        // a position, copied once
constexpr int32_t SNDEMIT_FOLLOW = 4;          // a position followed every frame through the pointer
constexpr int32_t SNDEMIT_MATRIX = 5;          // a 4 x 4 matrix (row vectors), translation taken once

// Emitter flags.
constexpr uint32_t SNDEMIT_OUT_OF_RANGE = 1;
constexpr uint32_t SNDEMIT_EXCLUSIVE = 4;
constexpr uint32_t SNDEMIT_PROTECTED = 8;

struct SNDEMITTER {
  uint32_t handle;
  const void* source;
  int32_t type;
  float position[3];
  float volume;
  float radius;  // hearing range
  uint32_t scripts[SNDEMIT_MAX_SCRIPTS];
  const SNDSCRIPT_INSTRUCTION* script_data[SNDEMIT_MAX_SCRIPTS];
  uint8_t count;
  uint8_t channel_type;  // 0x14 positional, 2 for the global emitter
  int16_t exclusive_slot;
  uint32_t flags;
  SNDEMITTER* prev;
  SNDEMITTER* next;
};

// What the emitters read of level objects, installed by the level code. Before it is installed
// an object has no scene object (position 0, 0, 0), the range of other classes (40), and its
// emitter handle is kept here.
struct SNDEMIT_OBJECT_HOOKS {
  // The object's position from its scene object's matrix of the previous frame (previous true)
  // or the current one; false when it has no scene object.
  bool (*position)(LEVEL_OBJECT* object, bool previous, float* out);
  // The sound range of the object's class (its type record's), 40 for other classes.
  float (*range)(LEVEL_OBJECT* object);
  // The object's sound-emitter field.
  uint32_t* (*emitter_field)(LEVEL_OBJECT* object);
};
void sndemit_set_object_hooks(const SNDEMIT_OBJECT_HOOKS* hooks);  // null: the plain ones

extern handle_table* sndemit_handles;

void sndemit_init();
void sndemit_shutdown();
uint32_t sndemit_create(const void* source, int32_t type, uint8_t channel_type, float volume, float radius);
uint32_t sndemit_play_soundscript(uint32_t emitter, SNDSCRIPT_INSTRUCTION* data, float volume, const char* file,
                                  int32_t line);
uint32_t sndemit_play_object_soundscript(LEVEL_OBJECT* object, SNDSCRIPT_INSTRUCTION* data, float radius,
                                         const char* file, int32_t line);
uint32_t sndemit_play_position_soundscript(const float* position, SNDSCRIPT_INSTRUCTION* data, float radius,
                                           int32_t type, const char* file, int32_t line);
// Plays on the shared emitter; answers the script instance (0 when nothing played).
uint32_t sndemit_play_global_soundscript(const float* position, SNDSCRIPT_INSTRUCTION* data, float volume,
                                         const char* file, int32_t line);
void sndemit_remove_script(uint32_t emitter, uint32_t script);
void sndemit_update_all();
void sndemit_free_object_emitter(LEVEL_OBJECT* object);
void sndemit_free_all();
// Every emitter lets go of its scripts: what limited scripts counted is given back (the level
// shutdown, before scripts and emitters are freed wholesale, while the scripts' data is loaded).
void sndemit_release_all_scripts();
// Sets the start and the cursor of a character's animation sound-event list (records of
// {time, flags, sound script}) in its AI data, through the hook the character code installs.
void snd_set_anim_sound_events(LEVEL_OBJECT* character, const void* events);
using SNDEMIT_ANIM_EVENTS_HOOK = void (*)(LEVEL_OBJECT* character, const void* events);
void sndemit_set_anim_events_hook(SNDEMIT_ANIM_EVENTS_HOOK hook);
// The "Show Sound Emitters" drawing: each emitter's range circle and a post above it.
void sndemit_draw_debug();

// The emitter a handle names, or null when the handle is stale.
SNDEMITTER* sndemit_from_handle(uint32_t handle);
// Emitters in use (the statistics page).
int32_t sndemit_in_use();
// The shared global emitter's handle (0 before the first global play).
uint32_t sndemit_global_handle();
