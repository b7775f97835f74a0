#pragma once
// Sound emitters.
#include <cstdint>

void sndemit_init();
void sndemit_update_all();
void sndemit_shutdown();
