#pragma once
// Device loss and reset: the per-frame device check, the release and recreate of every
// default-pool resource, the captures of render targets and the render-state dump.
#include <cstdint>

struct RENDER_TARGET;

extern int32_t gFailedResetCount;
extern uint8_t gMovieRecreate;
extern uint8_t gCaptureSwitches[4];

// How the program ends after the last failed reset; tests replace it to see the end happen.
using RendExitHook = void (*)(int code);
void rend_set_exit_hook(RendExitHook hook);
constexpr int kResetGiveUpExitCode = 3;

void rend_release_device_resources();
void rend_reset_device_resources();
void rend_save_texture(RENDER_TARGET* rt, const char* prefix);
void rend_save_alpha_buffer(RENDER_TARGET* rt, const char* prefix);
// Forgets every capture prefix and its counter, as at program start.
void rend_forget_capture_prefixes();
void rend_dump_render_states();
void rend_capture_back_buffer();
