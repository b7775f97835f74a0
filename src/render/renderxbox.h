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
struct xmathVector4;
struct SCENE;
struct RENDER_TARGET;
// Records the object colour (r, g, b in 0..255 times the "Ambient Light scale", the alpha with
// 127.5 as full), each component at most 4.
void xbox_set_object_colour(const xmathVector4* colour);
// Records the light-colour override: three floats (128 = full) times the back end's light-colour
// scales, each at most 4, w 1.
void xbox_set_light_colour(const float* colour);
// The material-colour and light-colour-override records the last two calls above made (slots of
// the frame's vector heap), or none since xbox_forget_colour_records. The world pass forgets them
// at every object and hands them on with the object's transparent sections, which are drawn later
// from the camera's ordered list.
xmathVector4* xbox_last_object_colour();
xmathVector4* xbox_last_light_colour();
void xbox_forget_colour_records();
// Records the scene's world ambient colour as the ambient light.
void xbox_set_scene_ambient(const SCENE* scene);
// The renderer's default light colour (three floats, 128 = full).
extern const float gDefaultLightColour[3];
// The camera's viewport in pixels of a W by H target (x, y, width, height, depth 0 to 1).
void xbox_camera_viewport(const CAMERA* camera, uint32_t width, uint32_t height, uint32_t out[6]);
// The fog the camera's set-up records: colour, start, end and density.
void xbox_camera_fog(const CAMERA* camera, uint32_t* colour, float* start, float* end, float* density);
// The renderer's "Fog Far Distance" debug value.
extern float gFogFarDistance;

// Shows a packed picture (".xpr"; a ".tga" name is read as the ".xpr" of the same name) full
// screen at once: recorded, executed and presented outside the frame's recording.
void xbox_show_quickie_image(const char* fileName);
// Draws and presents one frame of the loading indicator (the bundle loader calls it while it
// waits); x and y are not used.
void xbox_show_loading_progress(float x, float y);
// Draws the indicator on the device at once (the end of a frame while a level group streams in).
void xbox_draw_streaming_icon(float x, float y);
// Set by front-end screens while they run: neither indicator draws.
extern uint8_t gLoadingIndicatorSuppressed;
// The indicator's animation step (0 to 3), shared by both indicators; 0 at start.
extern uint32_t gLoadingIconCounter;
// Writes a quad of the target's texture size into t1 (colour 0 is white) and records the screen
// effects' marker into the sub-routine list (toSubList) or the main list; returns t1's count.
uint32_t xbox_add_fullscreen_quad(RENDER_TARGET* target, uint32_t unused, uint32_t colour, uint32_t toSubList);
// Writes a screen quad whose effects-buffer coordinates turn by angle and records its copy to
// the back buffer.
void xbox_add_rotated_fullscreen_quad(float xScale, float yScale, uint32_t alpha, uint32_t rgb, float angle);

struct PLAT_TEXT_PAGE;
// Draws a full-screen page of text on the device at once and presents it: the hook the failure
// pages of core draw through (core/platform/vyx/plat.h), installed when the device starts.
void xbox_draw_text_page(const PLAT_TEXT_PAGE& page);
