#pragma once
// The Direct3D back end: device start-up, the frame, and the graphics log.
#include <cstdint>

// 0 on success, 1 to 4 when no usable device could be made.
int32_t rend_init();
void rend_shutdown();
void rend_set_default_states();
// 1 when the device can draw this pass.
uint8_t rend_check_device();
void rend_clear_viewport(uint32_t flags, uint32_t colour);
void rend_begin_scene();
// Marks the renderer as inside its scene (1) or outside it (0).
void rend_set_scene_flag(int32_t flag);
void rend_end_scene();
void rend_set_viewport(const uint32_t viewport[6]);
void rend_set_z_enable_and_write(bool enable, bool write);
// Presents the back buffer of the device with no rectangles.
void rend_present();
// Marks that a frame has been recorded, so the next end of scene presents it.
void rend_mark_frame_recorded();
// Copies the front buffer into an image surface and saves it as a BMP file.
void rend_save_front_buffer(const char* fileName);
// The Direct3D device the movie player draws with.
void* rend_get_device();
// Appends a formatted line to the graphics log "d3d.log" and the debugger output.
void d3d_log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern uint8_t gSkipRender;
extern uint32_t gPresentCount;
extern uint32_t gScreenWidthPixels;
extern uint32_t gScreenHeightPixels;
extern uint32_t gFramesBehind;
extern float gGammaScale;  // the gamma ramp's scale factor
