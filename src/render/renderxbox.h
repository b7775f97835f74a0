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

// Shows an image file full screen at once.
void xbox_show_quickie_image(const char* fileName);

struct PLAT_TEXT_PAGE;
// Draws a full-screen page of text on the device at once and presents it: the hook the failure
// pages of core draw through (core/platform/vyx/plat.h), installed when the device starts.
void xbox_draw_text_page(const PLAT_TEXT_PAGE& page);
