#pragma once
// Sound emitters as the channels see them: a handle names an emitter with a hearing radius.
#include <cstdint>

struct SNDEMITTER {
  float radius;  // hearing range
};
void sndemit_init();
void sndemit_update_all();
void sndemit_shutdown();

// The emitter a handle names, or null when the handle is stale.
SNDEMITTER* sndemit_from_handle(uint32_t handle);
// Emitters in use (the statistics page).
int32_t sndemit_in_use();
// Frees every sound emitter (level shutdown).
void sndemit_free_all();
