#pragma once
// Camera set-up, loading screens and screen quads.
#include <cstdint>

// Shows an image file full screen at once.
void xbox_show_quickie_image(const char* fileName);

struct PLAT_TEXT_PAGE;
// Draws a full-screen page of text on the device at once and presents it: the hook the failure
// pages of core draw through (core/platform/vyx/plat.h), installed when the device starts.
void xbox_draw_text_page(const PLAT_TEXT_PAGE& page);
