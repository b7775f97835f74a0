#pragma once
// The particle manager.
#include <cstdint>

void particlemgr_init();
void particlemgr_update();
void particlemgr_shutdown();
void load_particle_set(int32_t set);

struct PSYSDEF;
// Registers a particle-system definition of a loaded bundle.
void register_particle_system_def(PSYSDEF* definition);

struct SCENE;
// Kills the scene's particle systems and effect primitives.
void particlemgr_clear_scene(SCENE* scene);
void unload_particle_set_defs();

struct CAMERA;
// Draws the visible particle systems of the camera's view.
void particlemgr_render(CAMERA* camera);
