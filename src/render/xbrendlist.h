#pragma once
// Render lists: every draw of a frame is recorded as deferred calls into one of two per-frame
// buffer sets and executed one frame later. A recorded call is a run of 64-bit slots: the
// operation (a thunk that unpacks its arguments), a control word (bits 0-7 the argument count,
// bits 8-31 a count of inline bytes after the arguments that the executor skips, in whole slots),
// then the arguments. Pointers, integers and floats (by their bits) each fill one slot.
//
// The set recorded this pass is gOtherRenderList, the one executed this pass gRenderList; the
// main loop flips both at the start of every pass. Every append checks its capacity first and
// fails the check with the list's message instead of writing past the end.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/xmath.h"

struct CAMERA;
struct SCENE_OBJECT;
struct LOD;

extern uint32_t gRenderList;       // the buffer set executed this pass
extern uint32_t gOtherRenderList;  // the buffer set recorded this pass

using RL_WORD = uint64_t;
using RL_FN = void (*)(const RL_WORD* args);

// Capacities per set, in slots, records or bytes; terminators count in the lists'.
constexpr uint32_t RL_MAIN_WORDS = 16384;
constexpr uint32_t RL_SUB_WORDS = 65536;
constexpr uint32_t RL_MATRICES = 1000;
constexpr uint32_t RL_VECTORS = 1000;
constexpr uint32_t RL_HEAP_BYTES = 30000;
constexpr uint32_t RL_ORDERED = 500;
constexpr uint32_t RL_MAX_ARGS = 6;

// Entry types of a depth-ordered list.
enum Prim_Draw_Type : uint32_t { PRIM_DRAW_SECTION = 0, PRIM_DRAW_SUB_LIST = 2 };

struct ORDERED_PRIM {
  ORDERED_PRIM* next = nullptr;
  float key = 0;  // the list is kept in descending key order
  uint32_t type = 0;
  uint32_t fog = 0;
  const char* name = nullptr;
  const void* data = nullptr;  // type 0: a SECTION_DRAW_RECORD; type 2: the first slot of a sub-routine run
};
// One head per list index.
using ORDERED_HEADS = ORDERED_PRIM* [2];

// A transparent model section queued by render_list_add_ordered_section (in the set's heap).
struct SECTION_DRAW_RECORD {
  SCENE_OBJECT* object;
  LOD* lod;
  uint32_t section;  // index into the level of detail's transparent sections
  xmathVector4* colour;
  xmathVector4* lightColour;
  int32_t matrixArg;
  int32_t instance;
};

struct RENDER_LIST {
  RL_WORD main[RL_MAIN_WORDS];
  RL_WORD sub[RL_SUB_WORDS];
  xmathMatrix matrices[RL_MATRICES];
  xmathVector4 vectors[RL_VECTORS];
  alignas(16) uint8_t heap[RL_HEAP_BYTES];
  ORDERED_PRIM ordered[RL_ORDERED];
  uint32_t matrixCount;
  uint32_t vectorCount;
  uint32_t heapUsed;
  uint32_t orderedCount;
};
extern RENDER_LIST gRenderLists[2];
extern RL_WORD* gRenderListPtr;   // next slot of the main list being recorded
extern RL_WORD* gPrimCommandPtr;  // next slot of the sub-routine list being recorded

// Each camera's ordered-table heads (depth tested) and overlay heads (no depth test). Only the
// visible cameras of the frame have lists; null for any other camera.
struct CAMERA_RENDER_LISTS {
  ORDERED_HEADS ordered;
  ORDERED_HEADS overlay;
};
CAMERA_RENDER_LISTS* render_list_camera_lists(const CAMERA* camera);
// The camera's world-to-screen matrix of a matrix buffer; null without a camera.
const xmathMatrix* render_list_camera_world_to_screen(const CAMERA* camera, uint32_t buffer);

// --- argument slots ---
template <typename T>
RL_WORD rl_to_word(T v) {
  if constexpr (std::is_pointer_v<T>) return RL_WORD(reinterpret_cast<uintptr_t>(v));
  else if constexpr (std::is_same_v<T, float>) return RL_WORD(std::bit_cast<uint32_t>(v));
  else if constexpr (std::is_same_v<T, bool>) return v ? 1 : 0;
  else if constexpr (std::is_enum_v<T>) return RL_WORD(static_cast<std::underlying_type_t<T>>(v));
  else {
    static_assert(std::is_integral_v<T>, "a render-list argument is a pointer, an integer or a float");
    return RL_WORD(static_cast<std::make_unsigned_t<T>>(v));
  }
}
template <typename T>
T rl_from_word(RL_WORD w) {
  if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(uintptr_t(w));
  else if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(uint32_t(w));
  else if constexpr (std::is_same_v<T, bool>) return w != 0;
  else if constexpr (std::is_enum_v<T>) return static_cast<T>(w);
  else return static_cast<T>(w);
}

// The thunk recorded for an operation F: calls F with its arguments taken from the slots.
template <auto F>
struct rl_op;
template <typename R, typename... A, R (*F)(A...)>
struct rl_op<F> {
  static constexpr uint32_t arity = sizeof...(A);
  static_assert(arity <= RL_MAX_ARGS, "a recorded operation takes at most six arguments");
  static void call(const RL_WORD* w) { invoke(w, std::index_sequence_for<A...>{}); }
  template <size_t... I>
  static void invoke([[maybe_unused]] const RL_WORD* w, std::index_sequence<I...>) {
    F(rl_from_word<std::remove_cv_t<A>>(w[I])...);
  }
  template <typename... B>
  static void store(RL_WORD* at, B... args) {
    static_assert(sizeof...(B) == arity, "argument count differs from the operation's");
    at[0] = rl_to_word(reinterpret_cast<RL_FN>(&call));
    at[1] = arity;
    size_t i = 2;
    ((at[i++] = rl_to_word(static_cast<std::remove_cv_t<A>>(args))), ...);
  }
};

// Room for n more slots plus a terminator in the list being recorded; false (after the failed
// check with the list's message) when there is none.
bool render_list_main_room(uint32_t slots);
bool render_list_sub_room(uint32_t slots);

// Appends F(args...) to the main list or to the sub-routine list of the set being recorded.
template <auto F, typename... B>
void render_list_add(B... args) {
  if (!render_list_main_room(2 + rl_op<F>::arity)) return;
  rl_op<F>::store(gRenderListPtr, args...);
  gRenderListPtr += 2 + rl_op<F>::arity;
}
template <auto F, typename... B>
void render_list_add_sub(B... args) {
  if (!render_list_sub_room(2 + rl_op<F>::arity)) return;
  rl_op<F>::store(gPrimCommandPtr, args...);
  gPrimCommandPtr += 2 + rl_op<F>::arity;
}

// Writes a 0 function slot at the position without moving any pointer.
void render_list_end(RL_WORD* position);
// Runs a list up to its 0 slot; returns the position just after it.
const RL_WORD* execute_render_list(const RL_WORD* list);

// Heaps of the set being recorded.
void* render_list_heap_alloc(uint32_t size, uint32_t alignment, const void* source);
xmathMatrix* render_list_add_matrix(const xmathMatrix* m);
xmathVector4* render_list_add_vec4(const xmathVector4* v);
ORDERED_PRIM* render_list_alloc_ordered();

// Points both write pointers at the start of the set's lists (terminated) and empties its heaps;
// the part of xbprim_begin_frame (render/xbprim.h) that belongs to the lists.
void render_list_reset_set(int32_t index);

// Depth-ordered lists.
void render_list_clear_camera_lists(const CAMERA* camera);
void render_list_insert_ordered(ORDERED_HEADS* heads, ORDERED_PRIM* record);
ORDERED_PRIM* render_list_add_ordered_section(ORDERED_HEADS* heads, SCENE_OBJECT* object, LOD* lod,
                                              uint32_t section, const xmathVector4* colour,
                                              const xmathVector4* lightColour, const CAMERA* camera, uint32_t fog,
                                              int32_t matrixArg, int32_t instance);
// The key of a point under the camera's world-to-screen matrix: -z/w, or -z when w is 0.
float render_list_depth_key(const CAMERA* camera, const xmathVector* point);
// Executed from the main list: draws heads[gRenderList].
void render_list_draw_ordered_list(ORDERED_HEADS* heads, uint32_t noDepthTest);

// The colour-write mask restored after an ordered list and after shadow casting: all channels.
constexpr uint32_t RL_DEFAULT_COLOUR_WRITE = 15;

// The frame flush of the set gRenderList, and its usage check.
void render_list_check_usage();
void render_list_render_frame();
void set_default_vertex_shader_constants();
void render_list_draw_frame_rate();

// The shadow buffer's full-screen shadow pass, the flush's last drawing step.
void xbox_shadow_full_screen_pass();
