#pragma once
// The particle manager.
#include <cstdint>

void particlemgr_init();
void particlemgr_update();
void particlemgr_shutdown();
// Loads the definitions of one set ("data\effects\m%dparticle.all", bundle bin 0 for set 0,
// else 51), recording the set number for its registrations; a set the data lacks is left out.
// unload_particle_set_defs unlinks the definitions of every set but 0. The definitions
// themselves: psys/psysdef.h.
void load_particle_set(int32_t set);

struct SCENE;
// Kills the scene's particle systems and effect primitives.
void particlemgr_clear_scene(SCENE* scene);
void unload_particle_set_defs();

struct CAMERA;
// Draws the visible particle systems of the camera's view.
void particlemgr_render(CAMERA* camera);
