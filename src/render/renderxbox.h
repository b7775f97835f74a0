#pragma once
// Camera set-up, loading screens and screen quads.
#include <cstdint>

struct CAMERA;
// Records a camera's set-up at the start of its pass: targets, view, viewport, projection, fog.
void xbox_begin_camera_render(CAMERA* camera);
// Records the letterbox bars of the camera.
void xbox_draw_letterbox(CAMERA* camera);
// Records the ambient light as white.
void xbox_set_ambient_white();
// The camera's viewport in pixels of a W by H target (x, y, width, height, depth 0 to 1).
void xbox_camera_viewport(const CAMERA* camera, uint32_t width, uint32_t height, uint32_t out[6]);
// The fog the camera's set-up records: colour, start, end and density.
void xbox_camera_fog(const CAMERA* camera, uint32_t* colour, float* start, float* end, float* density);
// The renderer's "Fog Far Distance" debug value.
extern float gFogFarDistance;

// Shows an image file full screen at once.
void xbox_show_quickie_image(const char* fileName);

struct PLAT_TEXT_PAGE;
// Draws a full-screen page of text on the device at once and presents it: the hook the failure
// pages of core draw through (core/platform/vyx/plat.h), installed when the device starts.
void xbox_draw_text_page(const PLAT_TEXT_PAGE& page);
