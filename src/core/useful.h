#pragma once
// Small shared routines that gameplay code all over the program calls: file names, random
// ranges, interpolation, distances, angles, colours, boxes, points in an object's box, screen
// projection, object handlers for per-camera visibility, room lists around a point or a box,
// and the nearest pickup of a kind. Failed checks report with the source name "game\useful".
// Main thread only; nothing here allocates.
//
// Boxes are six floats: minimum x, y, z, then maximum x, y, z. Colour words hold red in the low
// byte, then green, blue and alpha. Room lists are i16 room ids written from index 0.
//
// What the routines need of the scene objects, the level objects, the render cameras and the
// collision code above core is reached through the hooks the game installs
// (useful_set_world_hooks); the rooms and portals are the shared records of core/gamestate.h.
#include <cstdint>

#include "core/gamestate.h"
#include "core/xmath.h"

struct SCENE;
struct SCENE_OBJECT;
struct CAMERA;
struct LEVEL_OBJECT;

// ---- text and numbers ----
// Copies name up to, not including, its first "."; out is terminated after every character
// copied. An empty name leaves out untouched.
void strip_extension(const char* name, char* out);
// The generator behind random_int_between: state = state * 214013 + 2531011, the result bits 16
// to 30 of the new state (0..32767). Its seed is 1 until useful_seed_random sets another.
int32_t useful_rand();
// Seeds that generator (the effects code's seed call does it); returns nothing.
void useful_seed_random(uint32_t seed);
// A random integer from the lower to the higher bound, both included. A range of more than
// 32768 values reaches only its lowest 32768.
int32_t random_int_between(int32_t a, int32_t b);
float lerp_float(float a, float b, float t);
// The largest absolute component plus a quarter of the other two.
float approx_vector_length(const xmathVector& v);
float vector_distance(const xmathVector& a, const xmathVector& b);
// True when b is strictly nearer to ref than a.
bool is_second_point_closer(const xmathVector& a, const xmathVector& b, const xmathVector& ref);
// More than 2 pi: minus 2 pi; then less than -2 pi: plus 2 pi; each at most once.
void wrap_angle_2pi(float* angle);
// Heading of the object's latest movement relative to its own axes, in [0, 2 pi).
float relative_movement_heading(const SCENE_OBJECT* object);
struct DISTANCE_AND_FACING {
  float distance;
  float facing;  // cosine between the matrix's Z row and the direction to the point
};
// Overwritten by each call.
const DISTANCE_AND_FACING* distance_and_facing_to_point(const xmathMatrix& m, const xmathVector& p);
// The translation row of a matrix.
xmathVector useful_translation(const xmathMatrix& m);

// ---- colours ----
uint32_t scale_colour_int(uint32_t colour, int32_t k);
uint32_t scale_colour_float(uint32_t colour, float f);
uint32_t lerp_colour(uint32_t a, uint32_t b, float t);

// ---- boxes and points ----
float bbox_max_abs_extent(const float box[6]);
void box_corners(xmathVector out[8], const float box[6]);
void box_mid_plane_quad(const xmathMatrix* m, const float box[6], xmathVector out[4], bool swapLast);
void box_ensure_min_size(float box[6], float minimum);
void expand_box(const float in[6], float out[6], float margin);
void triangle_bbox(float out[6], const xmathVector& p0, const xmathVector& p1, const xmathVector& p2, float margin);
bool point_in_object_box(const xmathMatrix& m, const float box[6], float radius, const xmathVector& p,
                         float tolerance);
bool point_near_object_box(const xmathVector& p, LEVEL_OBJECT* object, float r);
void bone_point_to_world(const SCENE_OBJECT* object, int32_t bone, const xmathVector& in, xmathVector* out);

// ---- screen ----
bool point_to_screen_fixed(const xmathVector4& p, int32_t out[4]);
bool world_to_screen(const xmathVector& p, int32_t* x, int32_t* y);

// ---- object handlers and visibility (event 0 created, 1 frame, 2 destroyed) ----
int32_t object_room_visibility_handler(SCENE_OBJECT* object, uint32_t event, uint32_t argument);
int32_t camera_visibility_callback(SCENE_OBJECT* object, uint32_t event, uint32_t argument);
bool object_room_seen(const SCENE_OBJECT* object);

// ---- rooms ----
int32_t build_list_of_room_local_indexes(int32_t room, int16_t* out, int32_t capacity);
int32_t build_list_of_rooms_intersecting_bb(const xmathMatrix* m, const float box[6], int16_t* out, int32_t capacity);
int32_t build_list_of_rooms_touching_sphere(int32_t room, const xmathVector& p, float radius, int32_t maximum,
                                            int16_t* out);
void add_room_beyond_portal(const PORTAL* portal, const xmathVector& p, int32_t room, float radius, int16_t* list,
                            int32_t* count);
int32_t room_beyond_nearest_portal(int32_t room, const xmathVector& p, float maximumDistance);
struct NEAREST_PICKUP {
  LEVEL_OBJECT* object;  // null when nothing matched
  int32_t room;
  float distance;
};
// Overwritten by each call.
const NEAREST_PICKUP* find_nearest_pickup_of_kind(int32_t room, const xmathVector& p, uint8_t kind);

// ---- others ----
struct SCENE_VIEW {
  SCENE* scene;
  SCENE_OBJECT* object;
  CAMERA* camera;
};
using SceneCallback = int32_t (*)(SCENE* scene, uint32_t event, uint32_t argument);
void create_scene_view(SCENE_VIEW* view, SceneCallback callback, float fieldOfView);
// Does nothing on this platform.
void draw_debug_line(const xmathVector& from, const xmathVector& to, uint32_t colour);

// ---- what the routines use of the layers above core ----
struct USEFUL_WORLD_HOOKS {
  // Scene objects: a placement copy (building 0: the finished gMatrixBuffer copy, 1: the
  // gPrevMatrixBuffer copy this frame builds), a bone's world matrix of the finished copy, the
  // model's collision box and bounding sphere, the seen-by-cameras mask and the room.
  const xmathMatrix* (*placement)(const SCENE_OBJECT* object, int32_t building);
  const xmathMatrix* (*boneMatrix)(const SCENE_OBJECT* object, int32_t bone);
  bool (*modelBox)(const SCENE_OBJECT* object, float box[6]);  // min x, y, z, max x, y, z
  bool (*modelSphere)(const SCENE_OBJECT* object, xmathVector* centre, float* radius);
  uint8_t* (*seenMask)(SCENE_OBJECT* object);
  int32_t (*objectRoom)(const SCENE_OBJECT* object);
  // Level objects: the scene object and the pickup kind.
  SCENE_OBJECT* (*levelObjectSceneObject)(LEVEL_OBJECT* object);
  int32_t (*pickupKind)(const LEVEL_OBJECT* object);
  // World space.
  bool (*boxOverlapsSphere)(const float box[6], const xmathVector& point, float r);
  int32_t (*objectBox)(SCENE_OBJECT* object, float margin, float box[6], int32_t world);
  const PORTAL* (*nearestPortal)(const ROOM* room, const xmathVector* points, int32_t count, float maximumDistance);
  bool (*pointInsidePlanes)(const xmathVector4& point, float tolerance, const void* planes, CAMERA* camera);
  // Render cameras: the current camera, its view bit and frustum planes, its projections of the
  // gPrevMatrixBuffer frame block (world to volume, world to screen with depth bias), and the
  // height of the virtual screen.
  CAMERA* (*currentCamera)();
  uint8_t (*cameraViewBit)(CAMERA* camera);
  const void* (*cameraFrustumPlanes)(CAMERA* camera);
  bool (*cameraProjections)(CAMERA* camera, const xmathMatrix** worldToVolume, const xmathMatrix** worldToScreen);
  int32_t (*screenHeight)();
  // Scenes and cameras for create_scene_view.
  SCENE* (*createScene)(SceneCallback callback);
  void (*moveSceneToBack)(SCENE* scene);
  SCENE_OBJECT* (*createBareObject)(SCENE* scene);
  CAMERA* (*createCamera)(SCENE_OBJECT* object);
  // Screen effect 0, the field of view, flags 0x80044, the four bytes after the viewport size
  // cleared, viewport offset 2048, 2048 and size 512 by 512.
  void (*prepareViewCamera)(CAMERA* camera, float fieldOfView);
};
void useful_set_world_hooks(const USEFUL_WORLD_HOOKS& hooks);
const USEFUL_WORLD_HOOKS& useful_world_hooks();
