// Render lists: the two buffer sets, the recorders' heaps, the executor, the depth-ordered lists
// and the frame flush.
#include "render/xbrendlist.h"

#include <cstdio>

#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "pc/pcdraw.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/Print.h"
#include "render/world.h"
#include "render/xbprim.h"

// Holds two sets of command lists and heaps, so one frame can be recorded while the other is
// drawn. Recorders append commands at gRenderListPtr or gPrimCommandPtr and take matrices, vectors
// and data blocks from the set's heaps; render_list_reset_set starts a set and frees all of that
// at once. Transparent sections go into per-camera lists sorted by key, which
// render_list_draw_ordered_list walks. render_list_render_frame checks for overflow, unlocks the
// vertex buffers, executes the main list of gRenderList and then draws lines and text on top.
uint32_t gRenderList = 0;
uint32_t gOtherRenderList = 1;
RENDER_LIST gRenderLists[2];
// Both write pointers start in set 1, matching gOtherRenderList and gRecordSet;
// render_list_reset_set moves all but gOtherRenderList together.
RL_WORD* gRenderListPtr = gRenderLists[1].main;
RL_WORD* gPrimCommandPtr = gRenderLists[1].sub;

namespace {
// The set the last xbprim_begin_frame started: the one the write pointers and heaps are in.
uint32_t gRecordSet = 1;
RENDER_LIST& recording() { return gRenderLists[gRecordSet]; }

// The lists of the visible cameras, one record per visible slot.
CAMERA_RENDER_LISTS gCameraLists[8];
}  // namespace

const xmathMatrix* render_list_camera_world_to_screen(const CAMERA* camera, uint32_t buffer) {
  return camera ? &camera->frame[buffer & 1].worldToScreen : nullptr;
}

// The record belongs to the visible slot, not to the camera, so look it up again after the visible
// cameras change. A camera that is not visible gets null.
CAMERA_RENDER_LISTS* render_list_camera_lists(const CAMERA* camera) {
  if (!camera) return nullptr;
  for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i)
    if (gVisibleCameras[i] == camera) return &gCameraLists[i];
  return nullptr;
}

bool render_list_main_room(uint32_t slots) {
  const ptrdiff_t used = gRenderListPtr - recording().main;
  // The extra word is for the zero that ends the list. The test only measures the set begun last,
  // so the write pointer has to lie in that set.
  return ASSERT(used >= 0 && uint64_t(used) + slots + 1 <= RL_MAIN_WORDS, "Main Render List has overflowed!") != 0;
}
bool render_list_sub_room(uint32_t slots) {
  const ptrdiff_t used = gPrimCommandPtr - recording().sub;
  return ASSERT(used >= 0 && uint64_t(used) + slots + 1 <= RL_SUB_WORDS, "Sub-routine Render List has overflowed!") !=
         0;
}

void render_list_end(RL_WORD* position) {
  // Writes the end mark without moving the write position, so the next command recorded there
  // replaces it and the list continues.
  if (position) *position = 0;
}

// Each command is a function word, a control word, the arguments and optional inline data. The low
// byte of the control word counts the arguments and the rest is the data size in bytes: 0x1002
// means 2 arguments and 16 bytes, a step of 6 words when a word is 8 bytes. Returns the word after
// the end mark, or the offending command when its argument count is too large.
const RL_WORD* execute_render_list(const RL_WORD* w) {
  if (!w) return w;
  while (w[0] != 0) {
    const uint32_t control = uint32_t(w[1]);
    const uint32_t count = control & 0xFF;
    if (!ASSERT(count <= RL_MAX_ARGS, "execute_render_list() - invalid number of function arguments")) return w;
    rl_from_word<RL_FN>(w[0])(w + 2);
    w += 2 + count + (control >> 8) / sizeof(RL_WORD);
  }
  return w + 1;
}

// Memory lasts until the set is reset; there is no single free. A null source leaves the block
// unfilled, and an overflow returns null without changing the heap.
void* render_list_heap_alloc(uint32_t size, uint32_t alignment, const void* source) {
  RENDER_LIST& set = recording();
  if (alignment == 0) alignment = 4;
  // Rounds up to the next multiple, also for alignments that are not powers of two: 13 used with
  // alignment 8 starts at 16. The 64-bit sum keeps a huge size from wrapping past the check. The
  // alignment is relative to the start of the heap.
  const uint64_t start = (uint64_t(set.heapUsed) + alignment - 1) / alignment * alignment;
  if (!ASSERT(start + size <= RL_HEAP_BYTES, "Render List Heap has overflowed")) return nullptr;
  uint8_t* p = set.heap + start;
  set.heapUsed = uint32_t(start + size);
  if (source && size) std::memcpy(p, source, size);
  return p;
}

xmathMatrix* render_list_add_matrix(const xmathMatrix* m) {
  RENDER_LIST& set = recording();
  if (!ASSERT(set.matrixCount < RL_MATRICES, "render_list_add_matrix() - Matrix heap has overflowed")) return nullptr;
  xmathMatrix* slot = &set.matrices[set.matrixCount++];
  // Without a source the slot keeps whatever an earlier frame left there, so the caller has to
  // fill it.
  if (m) *slot = *m;
  return slot;
}

xmathVector4* render_list_add_vec4(const xmathVector4* v) {
  RENDER_LIST& set = recording();
  if (!ASSERT(set.vectorCount < RL_VECTORS, "render_list_add_vec4() - Vec4 heap has overflowed")) return nullptr;
  xmathVector4* slot = &set.vectors[set.vectorCount++];
  if (v) *slot = *v;
  // w is forced to 1 even when the source holds something else.
  slot->w = 1.0f;
  return slot;
}

ORDERED_PRIM* render_list_alloc_ordered() {
  RENDER_LIST& set = recording();
  // A full pool returns null without an assertion, and the section is then simply not drawn.
  if (set.orderedCount >= RL_ORDERED) return nullptr;
  ORDERED_PRIM* r = &set.ordered[set.orderedCount++];
  *r = ORDERED_PRIM{};
  return r;
}

void render_list_reset_set(int32_t index) {
  gRecordSet = uint32_t(index & 1);
  RENDER_LIST& set = gRenderLists[gRecordSet];
  // A zero first word makes an empty list end at once if it is executed. The camera list heads are
  // not touched here and still point into the reused records until render_list_clear_camera_lists
  // clears them.
  set.main[0] = 0;
  set.sub[0] = 0;
  set.matrixCount = set.vectorCount = set.heapUsed = set.orderedCount = 0;
  gRenderListPtr = set.main;
  gPrimCommandPtr = set.sub;
}

void render_list_clear_camera_lists(const CAMERA* camera) {
  if (CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera)) {
    // Only the side being recorded is cleared; the other may still be waiting to be drawn.
    lists->ordered[gOtherRenderList & 1] = nullptr;
    lists->overlay[gOtherRenderList & 1] = nullptr;
  }
}

// Keeps the list in descending key order, and a record with an equal key goes behind those already
// there: adding 5 to 9, 5, 2 gives 9, 5, 5, 2. A record already in the list is ignored, because
// linking it twice would make the list loop.
void render_list_insert_ordered(ORDERED_HEADS* heads, ORDERED_PRIM* record) {
  if (!heads || !record || gVisibleCameraCount == 0) return;
  ORDERED_PRIM** link = &(*heads)[gOtherRenderList & 1];
  for (ORDERED_PRIM* e = *link; e; e = e->next)
    if (e == record) return;
  while (*link && (*link)->key >= record->key) link = &(*link)->next;
  record->next = *link;
  *link = record;
}

float render_list_depth_key(const CAMERA* camera, const xmathVector* p) {
  const xmathMatrix* m = render_list_camera_world_to_screen(camera, gPrevMatrixBuffer);
  float z = p->z, w = 1.0f;
  if (m) {
    // Row vectors: the point times the matrix, translation in the last row.
    z = p->x * m->m[2] + p->y * m->m[6] + p->z * m->m[10] + m->m[14];
    w = p->x * m->m[3] + p->y * m->m[7] + p->z * m->m[11] + m->m[15];
  }
  // Negated because lists run from the largest key down, so a smaller z / w is drawn earlier: z =
  // 3 with w = 6 gives -0.5. A zero w falls back to -z and avoids the division.
  return w != 0.0f ? -z / w : -z;
}

namespace {
// The bytes of transparent section `index` of a level of detail, or null when they do not lie
// inside its body.
const uint8_t* transparentSection(const LOD* lod, uint32_t index) {
  if (!lod || !lod->record || !lod->base) return nullptr;
  if (index >= le::u16(lod->record + LOD_OFF_TRANSPARENT_COUNT)) return nullptr;
  // The sum is done in 64 bits so that a large offset from the file cannot wrap and pass the size
  // check.
  const uint64_t at = uint64_t(le::u32(lod->record + LOD_OFF_TRANSPARENT)) + uint64_t(index) * PRIM_SECTION_SIZE;
  if (at + PRIM_SECTION_SIZE > lod->size) return nullptr;
  return lod->base + at;
}
}  // namespace

ORDERED_PRIM* render_list_add_ordered_section(ORDERED_HEADS* heads, SCENE_OBJECT* object, LOD* lod,
                                              uint32_t section, const xmathVector4* colour,
                                              const xmathVector4* lightColour, const CAMERA* camera, uint32_t fog,
                                              int32_t matrixArg, int32_t instance) {
  const uint8_t* bytes = transparentSection(lod, section);
  if (!bytes) return nullptr;
  ORDERED_PRIM* r = render_list_alloc_ordered();
  if (!r) return nullptr;
  const uint8_t bias = bytes[0x1F];
  const uint32_t drawFlags = le::u32(bytes + PRIM_SECTION_OFF_DRAW_FLAGS);
  if (bias != 0 || (drawFlags & 0x8)) {
    // A bias or draw flag 0x8 replaces the depth with a fixed large key, placing the section ahead
    // of ordinary depth keys. Bias 1 gives 499999 and is drawn before bias 2 at 499998.
    r->key = 500000.0f - float(bias);
  } else {
    const xmathVector centre{le::f32(bytes), le::f32(bytes + 4), le::f32(bytes + 8)};
    r->key = render_list_depth_key(camera, &centre);
  }
  auto* block = static_cast<SECTION_DRAW_RECORD*>(render_list_heap_alloc(sizeof(SECTION_DRAW_RECORD), 8, nullptr));
  // The ordered record taken above stays used until the set is reset, but it was never linked, so
  // no list can reach it.
  if (!block) return nullptr;
  *block = SECTION_DRAW_RECORD{object, lod, section, const_cast<xmathVector4*>(colour),
                               const_cast<xmathVector4*>(lightColour), matrixArg, instance};
  r->type = PRIM_DRAW_SECTION;
  r->fog = fog;
  r->data = block;
  render_list_insert_ordered(heads, r);
  return r;
}

namespace {
// Tells which of an object's two models a level of detail came from; the drawing falls back to
// secondModel when it is not in the first.
bool modelHasLod(const MODEL* model, const LOD* lod) {
  for (const LOD* l = model ? model->lods : nullptr; l; l = l->next)
    if (l == lod) return true;
  return false;
}
}  // namespace

void render_list_draw_ordered_list(ORDERED_HEADS* heads, uint32_t noDepthTest) {
  if (!heads) return;
  const ORDERED_PRIM* e = (*heads)[gRenderList & 1];
  if (!e || !gPrimVertexBuffer) return;
  rend_set_color_write_enable_flags(7);
  rend_set_stream(0, gPrimVertexBuffer);
  rend_calc_and_set_view_proj_transform();
  rend_set_cull_mode(1);
  const SCENE_OBJECT* lastObject = nullptr;
  const MODEL* lastModel = nullptr;
  bool cached = false;  // lastObject and lastModel name the entry before
  uint32_t lastType = 0xFFFFFFFF;
  for (; e; e = e->next) {
    rend_set_fog_enable(e->fog);
    if (e->type == PRIM_DRAW_SECTION) {
      rend_set_z_enable_and_write(noDepthTest ? 0 : 1, 0);
      // A sub-list may have changed matrices, lights or colours, so the first section after one
      // sets them again.
      if (lastType != e->type) cached = false;
      const auto* d = static_cast<const SECTION_DRAW_RECORD*>(e->data);
      SCENE_OBJECT* object = d->object;
      MODEL* model = object ? (modelHasLod(object->model, d->lod) ? object->model : object->secondModel) : nullptr;
      // Matrices, colours and lights are set only when the object or model changes. Neighbouring
      // entries of one object therefore share the first entry's colours and matrix argument and
      // have to agree on them.
      if (!cached || object != lastObject || model != lastModel) {
        rend_set_object_matrices(object, model, d->lod, d->matrixArg);
        if (d->colour) {
          d->colour->w = 1.0f;
          rend_set_material_colour(&d->colour->x);
        }
        const uint32_t flags = object ? object->flags : 0;
        if ((flags & 0x100) && d->lightColour) rend_set_light_colour_override(&d->lightColour->x);
        rend_set_lights(0, 0, flags & 0x100, flags & 0x10);
        lastObject = object;
        lastModel = model;
        cached = true;
      }
      // Models here carry no per-instance section tables, so every section draws as itself.
      rend_draw_sec(d->lod, true, d->section);
    } else if (e->type == PRIM_DRAW_SUB_LIST) {
      rend_set_z_enable_and_write(noDepthTest ? 0 : 1, 0);
      // Gives the sub-list a fixed cull mode and constant 10, whatever the entries before it left
      // behind.
      rend_set_cull_mode(1);
      static const float c10[4] = {0, 0, 0, 1};
      if (IDirect3DDevice8* dev = rend_get_device()) dev->SetVertexShaderConstant(10, c10, 1);
      execute_render_list(static_cast<const RL_WORD*>(e->data));
    } else {
      ASSERT(0, "render_list_draw_ordered_list() - Unknown Prim_Draw_Type");
      // An unknown type abandons the rest of the list, but the state below is still restored.
      break;
    }
    lastType = e->type;
  }
  rend_set_z_enable_and_write(1, 1);
  rend_set_color_write_enable_flags(RL_DEFAULT_COLOUR_WRITE);
  rend_set_view_proj_transform();
}

// Called every frame before the main list runs, since drawing may overwrite constants such as 10
// and the ambient colour may have changed.
void set_default_vertex_shader_constants() {
  IDirect3DDevice8* dev = rend_get_device();
  if (!dev) return;
  const float c10[4] = {0, 0, 0, 1}, c33[4] = {0, 0, 0, 20}, c0[4] = {0, 0.5f, 1, 255},
              c1[4] = {256, 1.0f / 512.0f, 1, 1};
  dev->SetVertexShaderConstant(10, c10, 1);
  dev->SetVertexShaderConstant(36, c10, 1);
  dev->SetVertexShaderConstant(33, c33, 1);
  dev->SetVertexShaderConstant(0, c0, 1);
  dev->SetVertexShaderConstant(1, c1, 1);
  dev->SetVertexShaderConstant(35, gAmbientColour, 1);
}

void render_list_check_usage() {
  for (VERTEX_BUFFER* vb : {gPrimVertexBuffer, gPrimVertexBuffer2}) {
    if (!vb) continue;
    // A vertex buffer may be exactly full, but the lists below must stay under their size to leave
    // a word for the end mark.
    ASSERT(vb->writeCount <= vb->vertexCount, vb == gPrimVertexBuffer ? "Dynamic Vertex Buffer ( t1 ) has overflowed!"
                                                                       : "Dynamic Vertex Buffer ( t2 ) has overflowed!");
  }
  const RENDER_LIST& set = recording();
  ASSERT(gRenderListPtr - set.main < ptrdiff_t(RL_MAIN_WORDS), "Main Render List has overflowed!");
  ASSERT(gPrimCommandPtr - set.sub < ptrdiff_t(RL_SUB_WORDS), "Sub-routine Render List has overflowed!");
  // The vertices have to be released before the frame draws from these buffers.
  xbprim_unlock_dynamic_VBs();
}

// The usage check comes first because it also unlocks the vertex buffers that the commands draw
// from. Lines follow the main list while depth testing is on; text comes later, over the full
// screen with depth off, so the scene cannot hide it.
void render_list_render_frame() {
  render_list_check_usage();
  rend_begin_scene();
  rend_update_gamma_ramp();
  set_default_vertex_shader_constants();
  execute_render_list(gRenderLists[gRenderList & 1].main);
  rend_reset_draw_state();
  xbox_draw_line3d_container(int32_t(gRenderList & 1));
  rend_set_viewport(&gScreenViewport);
  rend_set_z_enable_and_write(0, 0);
  rend_set_view_proj_transform();
  rend_set_z_enable_and_write(0, 0);
  xbox_draw_text_container(int32_t(gRenderList & 1));
  xbox_shadow_full_screen_pass();
  plat_update_frame_rate();
  rend_mark_frame_recorded();
}

void render_list_draw_frame_rate() {
  if (!gDisplayStats) return;
  char text[64];
  std::snprintf(text, sizeof text, "%0.02f fps\n", double(gMeasuredFrameRate));
  PrintSetFont(253);
  PrintSetColour(0x80, 0x80, 0x80, 0x80);
  PrintSetScale(0.5f, 0.5f);
  // Debug text takes sixteenths of a unit, hence the factor 16. The text is only recorded here and
  // appears when the recorded set is drawn.
  add_prim_debug_text(text, 24 * 16, (gInspectorOpen ? 80 : 300) * 16);
}
