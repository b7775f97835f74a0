// The world render pass. One pass records what one camera sees of one scene: the objects whose
// per-camera visibility bits (set by the room visibility pass) include the camera, each with its
// light set, fog and shadow, then the snow layer, halos, monitors, the sorted transparent
// sections, the overlay characters, the screen effect, the senses view, the camera's fade and
// its caption lines. A pass may run another, nested, for the security camera whose picture the
// monitors show; each pass keeps its state in its own record, so the outer pass goes on with its
// own scene, mode and flags once the nested one returns.
#include "render/xbworld.h"

#include <cmath>
#include <cstring>

#include "core/debugdisp.h"
#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "host/le.h"
#include "pc/pcdraw.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcscreenfx.h"
#include "pc/pcshaders.h"
#include "render/Print.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/lightneeds.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/renderxbox.h"
#include "render/shadow.h"
#include "render/shadowbuffer.h"
#include "render/world.h"
#include "render/xblight.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

uint32_t gShowNpcViewCones = 0;
// When set, a model with per-bone collision volumes shows those volumes instead of its sections,
// so it also adds no monitor sections and queues no transparent ones. Models without volumes still
// draw normally.
uint32_t gShowCharacterCollisionVolumes = 0;

namespace {
// Starts with null pointers. The query wrappers below answer 0 or false for a null hook and hook()
// does nothing, so a pass runs even before xbworldSetGameHooks is called.
XBWORLD_GAME_HOOKS gHooks{};

// The state of one running pass. Each pass keeps its own on its stack; gPass names the innermost.
struct PASS_STATE {
  SCENE* scene = nullptr;
  // Kept here rather than in a loop variable so that code called during the pass can move it
  // through xbworld_restart_object_cursor.
  SCENE_OBJECT* cursor = nullptr;
  MODEL* model = nullptr;
  int32_t grey = 0;
  int32_t senses = 0;
  int32_t mode = 0;
  // True when overlay characters are held back from the object loop and drawn after the sorted
  // transparent sections. The remaining objects are then drawn as pass 2 instead of 0.
  bool overlay = false;
  // Both colour records are cleared for each object in the loop and set by xbworld_draw_object,
  // which hands them to the transparent sections it queues.
  xmathVector4* materialColour = nullptr;
  xmathVector4* lightColour = nullptr;
};
// gPass points here while no pass runs, so it is never null and the cursor can be restarted
// outside a pass without a check.
PASS_STATE gIdleState;
PASS_STATE* gPass = &gIdleState;

// Texture corners in strip order, matching the order in which worldDrawHalos lays out its four
// positions.
constexpr float kQuadUVs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
constexpr uint32_t kSensesModulate = 0xFFDC9400u;
constexpr uint32_t kCharacterModulate = 0xFFFF0000u;
constexpr uint32_t kDeadFeedModulate = 0xFF000000u;

int32_t sensesState() { return gHooks.sensesState ? gHooks.sensesState() : 0; }
int32_t sensesForced() { return gHooks.sensesForced ? gHooks.sensesForced() : 0; }
float feralBlend() { return gHooks.feralBlend ? gHooks.feralBlend() : 0.0f; }
bool outOfWorld(LEVEL_OBJECT* l) { return l && gHooks.levelObjectOutOfWorld && gHooks.levelObjectOutOfWorld(l); }
template <typename F, typename... A>
void hook(F* fn, A... args) {
  if (fn) fn(args...);
}

SCENE* gameScene() { return worldGameHooks().gameScene ? worldGameHooks().gameScene() : nullptr; }

bool isSkinned(const MODEL* m) { return m->flags & MODEL_FLAG_SKINNED; }
bool isPlayerOrWornByPlayer(const SCENE_OBJECT* o) {
  // The player test must come first: with no player, an object without a wearer would match, null
  // being equal to null.
  return gPlayerSceneObject && (o == gPlayerSceneObject || o->wearer == gPlayerSceneObject);
}

// A list of the pass: a further entry replaces the last one.
template <typename T, int N>
struct CAPPED_LIST {
  T items[N] = {};
  int32_t count = 0;
  void add(T v) {
    if (count < N) items[count++] = v;
    else items[N - 1] = v;
  }
};

// These helpers set nothing at once. The state changes when the list is executed, so the order of
// recording relative to the draws decides which draws see it.
void recordModulate(uint32_t colour) { render_list_add<&rend_set_modulate_colour>(colour); }
void recordFog(bool on) { render_list_add<&rend_set_fog_enable>(uint32_t(on ? 1 : 0)); }
void recordColourWrites(uint32_t mask) { render_list_add<&rend_set_color_write_enable_flags>(mask); }
void recordDepth(uint32_t test, uint32_t write) { render_list_add<&rend_set_z_enable_and_write>(test, write); }
void recordDepthBias(uint32_t bias) { render_list_add<&rend_set_z_bias>(bias); }
void recordCull(uint32_t mode) { render_list_add<&rend_set_cull_mode>(mode); }

// The low 8 bits of a value as the colour bytes of halos take them; values beyond any colour's
// range (or not numbers) give 0 rather than an undefined conversion.
uint32_t lowByte(float v) {
  if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f) return 0;
  // Going through a signed integer keeps the low byte of negative values and wraps large ones:
  // 300.7 gives 44, -1 gives 255.
  return uint32_t(int64_t(v)) & 0xFF;
}

// The animated brightness of the model's first four animated light records (0 for missing ones)
// goes to vertex-shader constant 34 for the draws of this model. It is recorded with the model
// rather than set on the device now: the device is drawing the previous frame's list meanwhile.
void recordAnimatedLights(MODEL* m) {
  uint32_t n = 0;
  const MODEL_LIGHT* records = modelLightRecords(m, &n);
  float out[4] = {0, 0, 0, 0};
  // Slots fill in the order the animated records are found, not by record index. With records 1
  // and 4 animated, their brightness goes to out[0] and out[1], and the other two stay 0.
  int32_t found = 0;
  for (uint32_t i = 0; i < n && found < 4; ++i)
    if (records[i].flags & MODEL_LIGHT_ANIMATION) out[found++] = records[i].brightness;
  // The frame's heap keeps all four floats (its vector heap would set the fourth to 1).
  const void* v = render_list_heap_alloc(sizeof out, 16, out);
  // Without heap room nothing is recorded, and the draws use whatever constant 34 held before.
  if (!v) return;
  render_list_add<&rend_set_vertex_shader_constant>(int32_t(34), v, uint32_t(1));
}

// Whether the model's collision definition has per-bone collision volumes.
bool hasCollisionVolumes(const MODEL* m) {
  // The size test comes before the offset is read, since a shorter body may not contain that
  // field.
  if (!m->body || m->size < MODEL_BODY_MIN) return false;
  const uint32_t at = le::u32(m->body + MODEL_OFF_COLLISION);
  // An offset of 0 means the model has no collision definition. The sum is made in 64 bits because
  // an offset near the 32-bit limit would wrap to a small number and pass the test.
  if (at == 0 || uint64_t(at) + COLLISION_OFF_BOXES + 4 > m->size) return false;
  return le::u32(m->body + at + COLLISION_OFF_BOXES) != 0;
}

uint32_t lodSectionCount(const LOD* lod, uint32_t countOffset) {
  if (!lod->record) return 0;
  return le::u16(lod->record + countOffset);
}

// A blob shadow on the ground under a character, where the segment down from it meets a wall
// or floor.
void drawBlobShadow(const SCENE_OBJECT* o) {
  if (!gHooks.losTestRoomGeometry) return;
  // Elements 12 to 14 are the matrix's translation, here the character's position. With a height
  // of 2 the segment runs from 2.5 down to -7.5, starting a little above the origin so that a
  // floor level with it is still crossed.
  const float* p = &o->placement[gPrevMatrixBuffer & 1].m[12];
  const xmathVector start{p[0], p[1] + 0.5f, p[2]};
  const xmathVector end{p[0], p[1] - 9.5f, p[2]};
  xmathVector hit{0, 0, 0}, normal{0, 1, 0};
  if (gHooks.losTestRoomGeometry(o->room, &start, &end, &hit, &normal) == 1) add_prim_line_shadow(&hit, &normal, 0.5f);
}

// The full-screen fan that clears the destination alpha for the senses view.
void clearDestinationAlpha() {
  VERTEX_BUFFER* vb = gPrimVertexBuffer;
  if (!vb || !vb->writePtr) return;
  // The corners go round the edge of the screen, as a fan needs. Strip order would leave part of
  // the screen uncovered.
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  PRIM_VERTEX v[4] = {};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].z = 1.0f;
  }
  // Taken before the vertices are written, so it is the index of the first of them, which the
  // recorded draw needs when it runs later.
  const uint32_t first = vb->writeCount;
  xbprim_write_vertices(vb, v, 4);
  render_list_add<&rend_set_alpha_test>(0u);
  // With depth testing and writing off, the fan covers the whole screen whatever was drawn there
  // and leaves the depth buffer as it was.
  recordDepth(0, 0);
  render_list_add<&rend_set_texture_surface>(0u, static_cast<IDirect3DBaseTexture8*>(nullptr));
  render_list_add<&rend_set_final_blend>(int32_t(0));
  // The cast picks one overload, since a function used as a template argument must be unambiguous.
  render_list_add<static_cast<void (*)(int32_t, uint32_t)>(&shaders_set)>(int32_t(135), 0u);
  render_list_add<static_cast<bool (*)(uint32_t, uint32_t, uint32_t, const VERTEX_BUFFER*)>(&rend_execute_draw_prim)>(
      6u, first, 2u, static_cast<const VERTEX_BUFFER*>(vb));
}

// The camera's screen fade: a full-screen quad over its view, black unless a script chose the
// fade's colour.
void drawScreenFade(CAMERA* camera) {
  PrintTraceLabel("Cam Screen Fade");
  PRIM_BLOCK* b = primsOpen(camera, nullptr, PRIMORDER_OVERLAY);
  if (!b) return;
  primsSetMatrix(b, nullptr, 0);
  primsSetBlend(b, 3);
  primsSetUnitScreenTransform(b, 0.0f, 0.0f);
  const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  // The fade level becomes the top byte and the colour fills the lower three. A level of 0.5 gives
  // an alpha of 64 and 1.0 gives 128, the same value the captions use at full strength.
  const uint32_t colour = (lowByte(camera->fadeLevel * 128.0f)) << 24 | (camera->fadeColour & 0xFFFFFFu);
  primsAddStripCopyUntextured(b, 4, positions, &colour, 0);
  primsClose(b);
}

// The camera's caption lines, faded in and out, centred around the middle of the screen.
void drawCaptions(CAMERA* camera) {
  // The count is cleared on the camera itself, so expired captions stay off until new ones are
  // set.
  if (gWorldTime >= camera->captionEnd) camera->captionCount = 0;
  const int32_t n = camera->captionCount;
  if (n <= 0) return;
  const float start = camera->captionStart, end = camera->captionEnd, fade = camera->captionFade;
  // With a start of 10, an end of 20 and a fade of 2, the alpha is 32 at time 10.5, 128 in the
  // middle and 64 at time 19.
  float alpha = 128.0f;
  if (gWorldTime < start + fade) alpha = (gWorldTime - start) * 128.0f / fade;
  else if (gWorldTime > end - fade) alpha = (end - gWorldTime) * 128.0f / fade;
  // A fade time of 0 divides by zero while the start is still ahead. The result is replaced before
  // the conversion to an integer, which is undefined for such a value.
  if (!std::isfinite(alpha)) alpha = 128.0f;
  // Before the start time the ramp is negative, so clamping to 0 keeps the captions invisible
  // until then.
  const int32_t a = alpha < 0 ? 0 : alpha > 128 ? 128 : int32_t(alpha);
  for (int32_t i = 0; i < n && i < 3; ++i) {
    PrintSetFont(117);
    PrintSetColour(128, 128, 128, a);
    PrintSetGlowMode(0);
    PrintSetScale(0.8f, 0.8f);
    const int32_t y = gScreenHeight / 2 - 80 + 20 * i + (20 * n) / 2;
    PrintXCentred(camera->captions[i], y, 0, camera);
  }
}

// The security camera shown on this camera's monitors, when it can be drawn this frame.
CAMERA* liveSecurityCamera(const CAMERA* camera) {
  CAMERA* s = camera->securityCamera;
  if (!s || !s->object) return nullptr;
  if (s->flags & CAMERA_DYING) return nullptr;
  // A camera that is not visible this frame has no render lists, so a nested pass for it would
  // lose its transparent sections and overlays. Its monitors show the dead picture instead.
  bool visible = false;
  for (int32_t i = 0; i < gVisibleCameraCount; ++i) visible |= gVisibleCameras[i] == s;
  return visible ? s : nullptr;
}
}  // namespace

void xbworldSetGameHooks(const XBWORLD_GAME_HOOKS& hooks) { gHooks = hooks; }
const XBWORLD_GAME_HOOKS& xbworldGameHooks() { return gHooks; }

// The first matching case wins: the pass number, then the object's own alpha flag, the player, the
// half-transparent flag and last the default. An object flagged for its own alpha therefore keeps
// it even when the player wears it.
void xbworld_light_set_arguments(const SCENE_OBJECT* o, int32_t pass, int32_t greyFlag, int32_t sensesFlag,
                                 int32_t* alpha, int32_t* grey) {
  const int32_t g = greyFlag;
  // The senses view turns on grey just for objects with their own alpha and for the default case.
  // With senses on and the camera's grey flag off, an ordinary object gets grey 1 but the player
  // gets 0.
  const int32_t s = greyFlag || sensesFlag;
  if (pass == 1) {
    *alpha = gUseEffectsBuffers ? 127 : 64;
    *grey = g;
  } else if (pass == 2) {
    *alpha = 69;
    *grey = g;
  } else if (o->flags & XBWORLD_ALPHA_FROM_LIGHT_SET) {
    *alpha = o->alpha;
    *grey = s;
  } else if (isPlayerOrWornByPlayer(o)) {
    *alpha = 0;
    *grey = g;
  } else if (o->flags & XBWORLD_HALF_TRANSPARENT) {
    *alpha = 63;
    *grey = g;
  } else {
    *alpha = 127;
    *grey = s;
  }
}

// Moves the cursor of the innermost pass alone. A pass that is waiting for a nested one keeps its
// place.
void xbworld_restart_object_cursor(SCENE* scene) { gPass->cursor = scene ? scene->objects : nullptr; }

bool xbworld_camera_fogged(const CAMERA* camera) {
  return camera->flags & (XBWORLD_CAMERA_FOG_ROOM | XBWORLD_CAMERA_FOG_OTHER);
}

bool xbworld_object_fogged(const CAMERA* camera, const SCENE_OBJECT* object) {
  const int32_t room = object->room;
  // -1 is the ordinary value for an object in no room, so it is answered without a log line,
  // unlike the indices refused below.
  if (room == -1) return false;
  if (room < 0 || room >= gRoomCount || room >= ROOM_TABLE_SIZE || !gRoomTable) {
    static int32_t lastRefused = -1;
    // Logged when the refused index differs from the previous one, so an object with a bad room
    // drawn frame after frame does not flood the log.
    if (room != lastRefused) d3d_log_printf("xbworld_object_fogged(): room %d is not in the room table\r\n", room);
    lastRefused = room;
    return false;
  }
  const ROOM* r = gRoomTable[room];
  if (!r || !r->sceneObject || !r->sceneObject->model || !gFoggingPermitted) return false;
  // The flag on the room's model chooses which of the camera's two fog bits applies, so one camera
  // can fog objects in one kind of room and leave the others clear.
  const uint32_t kind = (r->sceneObject->model->flags & XBWORLD_MODEL_ROOM_FOG) ? XBWORLD_CAMERA_FOG_ROOM
                                                                               : XBWORLD_CAMERA_FOG_OTHER;
  return camera->flags & kind;
}

int32_t xbworld_screen_effect_mode(const CAMERA* camera) {
  // The senses, feral and override effects apply to the current camera alone; another camera, such
  // as a security camera, keeps its own effect.
  if (camera != gCurrentCamera) return camera->screenEffect;
  // Senses win over the feral effect, and both win over the override. An active director camera
  // suppresses the first two, but forced senses still give mode 6.
  if ((sensesState() != 0 && !gDirectorCamActive) || sensesForced()) return 6;
  if (feralBlend() > 0.0f && !gDirectorCamActive) return 2;
  if (gScreenEffectOverride != 0) return gScreenEffectOverride;
  return camera->screenEffect;
}

void worldDrawHalos(CAMERA* camera, SCENE_OBJECT* object, MODEL* model) {
  if (!model->body || model->size < MODEL_BODY_MIN) return;
  const uint32_t count = model->body[MODEL_OFF_HALO_COUNT];
  const uint32_t at = le::u32(model->body + MODEL_OFF_HALOS);
  // The body was validated on arrival; a record outside it is still never read.
  if (!count || uint64_t(at) + uint64_t(count) * HALO_SIZE > model->size) return;
  // The matrices come from the previous matrix buffer, as does the view below; mixing buffers
  // would shift the halos against their bones.
  const xmathMatrix* bones = object->boneMatrices[gPrevMatrixBuffer & 1];
  if (!bones) return;
  const xmathMatrix& view = camera->view[gPrevMatrixBuffer & 1];
  const bool tinted = object->flags & XBWORLD_HALOS_TINTED;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* h = model->body + at + i * HALO_SIZE;
    const uint32_t bone = h[0x20];
    // A halo with a bad bone index is skipped alone, and the remaining ones are still drawn.
    if (bone >= model->boneCount()) continue;
    const xmathVector local{le::f32(h), le::f32(h + 4), le::f32(h + 8)};
    const float r = le::f32(h + 12);
    xmathVector world{};
    xmathTransformPoint(&bones[bone], &local, &world);
    uint32_t rgba = 0;
    for (int k = 0; k < 4; ++k) {
      const float c = le::f32(h + 16 + 4 * k);
      const float v = tinted ? (k < 3 ? object->colour[k] * c * 256.0f : c * 256.0f) : c * 32768.0f;
      // Component k goes to byte k, so the first is the lowest byte and the fourth the highest.
      rgba |= lowByte(v) << (8 * k);
    }
    // Sorting uses the world position, while the quad is built from the view-space one. Offsetting
    // by r along the view's x and y axes makes it face the camera.
    const xmathVector4 sortAt{{world.x, world.y, world.z}, 1.0f};
    PRIM_BLOCK* b = primsOpen(camera, &sortAt, PRIMORDER_OT);
    // When no block can be opened, the model's remaining halos are dropped too.
    if (!b) return;
    primsSetMatrix(b, nullptr, 0);
    primsSetBlend(b, 4);
    primsSetTextureFromModel(b, model, le::u16(h + 0x22));
    xmathVector v{};
    xmathTransformPoint(&view, &world, &v);
    const float z = -v.z;
    const float positions[12] = {v.x - r, v.y - r, z, v.x + r, v.y - r, z, v.x - r, v.y + r, z, v.x + r, v.y + r, z};
    primsAddStripCopyTextured(b, 4, positions, kQuadUVs, &rgba, 0);
    primsClose(b);
  }
}

void xbworld_draw_object(SCENE_OBJECT* o, CAMERA* camera, int32_t* monitorCount, SCENE_OBJECT* monitorObjects[],
                         uint32_t monitorSections[], int32_t pass, uint32_t layerMask) {
  PASS_STATE& st = *gPass;
  // With effects buffers, overlay characters write just the destination alpha. The full mask is
  // recorded again at the end, or later draws would leave the colours untouched.
  const bool alphaOnly = pass == 1 && gUseEffectsBuffers;
  recordColourWrites(alphaOnly ? 8u : RL_DEFAULT_COLOUR_WRITE);
  const bool fogged = xbworld_object_fogged(camera, o);
  recordFog(fogged);
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera);

  // Declared outside the loop because a linked model skips the light setup and reuses the light
  // count and projector of the model before it.
  int32_t lightCount = 0;
  int32_t projector = 0;
  bool second = false;
  for (MODEL* m = o->model; m;) {
    st.model = m;
    if (m->flags & MODEL_FLAG_ANIMATED_LIGHTS) recordAnimatedLights(m);
    if (m->lods) {
      if (!(m->flags & MODEL_FLAG_LINKED)) {
        int32_t alpha = 127, grey = 0;
        xbworld_light_set_arguments(o, pass, st.grey, st.senses, &alpha, &grey);
        lightCount = (o->flags & OBJECT_UNLIT) ? 0 : lightSetupObject(st.scene, o, grey, alpha);
        projector = ((o->flags & OBJECT_RECEIVES_SHADOWS) && gShadowsSwitch) ? shadowReceive(st.scene, o, camera) : 0;
        // Unlit objects skip lightSetupObject, so their alpha reaches the draw through this black
        // colour record.
        if (o->flags & OBJECT_UNLIT) {
          const xmathVector4 black{{0, 0, 0}, float(alpha)};
          xbox_set_object_colour(&black);
        }
      }
      if (gShowCharacterCollisionVolumes && hasCollisionVolumes(m)) {
        debugDrawCollisionVolumes();
      } else {
        if (projector) render_list_add<&xbox_shadow_receive>(int32_t(2));
        LOD* lod = m->lods;
        int32_t index = 0;
        // A level is passed over while the one after it has a negative switch distance. If the
        // following levels have distances -1 and 40, the walk stops at index 1.
        while (lod->next && lod->next->switchDistance < 0.0f) {
          lod = lod->next;
          ++index;
        }
        if ((o->flags & XBWORLD_SECOND_LOD) && lod->next) {
          lod = lod->next;
          ++index;
        }
        const uint32_t opaque = lodSectionCount(lod, LOD_OFF_OPAQUE_COUNT);
        for (uint32_t i = 0; i < opaque && monitorCount; ++i) {
          DRAW_PART part;
          if (!rend_model_draw_part(m, lod, false, i, part) || !(part.sectionFlags & 0x10)) continue;
          // Once the arrays are full the count stays put, and each further section overwrites the
          // last slot.
          if (*monitorCount < XBWORLD_MONITOR_SECTIONS) ++*monitorCount;
          monitorObjects[*monitorCount - 1] = o;
          monitorSections[*monitorCount - 1] = i;
        }
        // Matrices, light colour and lights must be recorded before the draw, which uses the state
        // in force when the list reaches it.
        render_list_add<&rend_set_object_matrices>(o, m, lod, index);
        if (o->flags & OBJECT_COLOURED) xbox_set_light_colour(o->colour);
        render_list_add<&rend_set_lights>(lightCount, projector, o->flags & OBJECT_COLOURED, o->flags & OBJECT_UNLIT);
        render_list_add<&rend_draw_opaque_lod>(lod, layerMask);
        if (projector) render_list_add<&xbox_shadow_receive>(int32_t(0));
        const uint32_t transparent = lodSectionCount(lod, LOD_OFF_TRANSPARENT_COUNT);
        // The current colour records are captured here because the queued sections are drawn
        // later, after other objects have set their own.
        st.materialColour = xbox_last_object_colour();
        st.lightColour = xbox_last_light_colour();
        for (uint32_t i = 0; i < transparent && lists; ++i) {
          DRAW_PART part;
          // A section must carry a layer bit that the mask also has. One flagged 0x20 alone passes
          // with mask 0x60 or 0x20 but not with 0x40, which is how a snowy object's layers are
          // split over two calls.
          if (!rend_model_draw_part(m, lod, true, i, part) || !(part.sectionFlags & layerMask & 0x60)) continue;
          render_list_add_ordered_section(&lists->ordered, o, lod, i, st.materialColour, st.lightColour, camera,
                                          fogged ? 1u : 0u, index, 0);
        }
      }
      if (gShadowDetail == 1 && isSkinned(m) && m->shadow && gStartPoint != 58) drawBlobShadow(o);
    }
    // Each linked model in turn, then the object's second model.
    MODEL* next = m->linked;
    // The second model follows when the linked chain ends. The flag lets this happen once;
    // otherwise the end of the second model's own chain would start it again.
    if (!next && !second && o->secondModel && o->secondModel != m) {
      next = o->secondModel;
      second = true;
    }
    // A model linked to itself would otherwise loop forever.
    if (next == m) break;
    m = next;
  }
  if (alphaOnly) recordColourWrites(RL_DEFAULT_COLOUR_WRITE);
}

void xbworld_draw_camera(SCENE* scene, CAMERA* camera) {
  PASS_STATE st;
  // The pass state of the pass that runs this one (none, or the pass whose monitors show this
  // camera) comes back however this one ends.
  struct RESTORE {
    PASS_STATE* outer;
    ~RESTORE() { gPass = outer; }
  } restore{gPass};
  // Must come after restore has captured the outer pass, or the destructor would leave gPass
  // pointing at this function's dead stack frame.
  gPass = &st;
  const bool effects = gUseEffectsBuffers;
  SCENE* const game = gameScene();

  // 1. The pass state.
  st.grey = (camera->flags & XBWORLD_CAMERA_GREY) ? 1 : 0;
  st.senses = (sensesState() != 0 && gSensesPhase == 2 && scene == game) ? 1 : 0;
  st.scene = scene;
  st.cursor = scene->objects;
  st.mode = xbworld_screen_effect_mode(camera);
  st.overlay = camera == gCurrentCamera && (scene->flags & SCENE_HAS_OVERLAY) && st.mode != 6;
  CAPPED_LIST<SCENE_OBJECT*, XBWORLD_OVERLAY_OBJECTS> overlays;
  CAPPED_LIST<SCENE_OBJECT*, XBWORLD_HALO_OBJECTS> halos;
  SCENE_OBJECT* snow[XBWORLD_SNOW_OBJECTS] = {};
  int32_t snowCount = 0;
  SCENE_OBJECT* monitorObjects[XBWORLD_MONITOR_SECTIONS] = {};
  uint32_t monitorSections[XBWORLD_MONITOR_SECTIONS] = {};
  int32_t monitorCount = 0;
  if (gHooks.soundStatsShown && gHooks.soundStatsShown()) hook(gHooks.sndsysDrawStats);

  // 2-3. The camera's start, the scene's ambient light, the shadow flags.
  worldBeginCamera(camera);
  st.cursor = scene->objects;
  xbox_set_scene_ambient(scene);
  render_list_add<&rend_set_shadow_flags>(uint32_t(camera->shadow ? camera->shadow->flags : 0));
  recordModulate(0);

  // 4. The objects.
  const bool sensesTint = st.mode == 6 && !effects;
  for (; st.cursor; st.cursor = st.cursor->next) {
    SCENE_OBJECT* o = st.cursor;
    MODEL* m = o->model;
    if (!m || (m->flags & XBWORLD_MODEL_NOT_DRAWN)) continue;
    if (!(o->seenByCameras & camera->viewBit) && !(o->flags & OBJECT_FORCED_VISIBLE)) continue;
    if (o->flags & (OBJECT_DYING | OBJECT_DEAD | OBJECT_NEW | OBJECT_MODEL_UNLOADED)) continue;
    if (o->wearer && outOfWorld(o->wearer->levelObject)) continue;
    st.materialColour = st.lightColour = nullptr;
    // Without this, an object that sets no colours could queue its transparent sections with the
    // records of the object before it.
    xbox_forget_colour_records();
    const uint32_t classSwitch = (o->flags & OBJECT_ENVIRONMENT) ? gEnvironmentSwitch
                                 : isSkinned(m)                  ? gCharactersSwitch
                                                                 : gObjectsSwitch;
    if (!classSwitch) continue;
    const bool snowy = m->flags & XBWORLD_MODEL_SNOW;
    if (snowy) {
      // Unlike the capped lists, a snow object over the limit is skipped entirely, so even its
      // ordinary sections are not drawn.
      if (!ASSERT(snowCount < XBWORLD_SNOW_OBJECTS, "Too many snow objects")) continue;
      snow[snowCount++] = o;
    }
    // The object is held back for step 16, but its halos and glass are still handled below.
    if ((o->flags & OBJECT_OVERLAY) && st.overlay) {
      overlays.add(o);
    } else {
      if (sensesTint) {
        // Other characters get one tint and plain objects another, while the player, what the
        // player wears and the object wearing the player's get 0.
        uint32_t c = kCharacterModulate;
        if (!isSkinned(m)) c = kSensesModulate;
        else if (gPlayerSceneObject && (o == gPlayerSceneObject || o->wearer == gPlayerSceneObject ||
                                        gPlayerSceneObject->wearer == o))
          c = 0;
        recordModulate(c);
      }
      // A snowy object leaves its 0x20 sections out here; the snow layer draws them later with a
      // depth bias.
      xbworld_draw_object(o, camera, &monitorCount, monitorObjects, monitorSections, st.overlay ? 2 : 0,
                          snowy ? 0x40u : 0x60u);
    }
    if (m->body && m->size >= MODEL_BODY_MIN && m->body[MODEL_OFF_HALO_COUNT]) halos.add(o);
    if (o->glass) hook(gHooks.glassDrawObject, camera, o);
  }

  // 5-6. The snow layer.
  if (sensesTint) recordModulate(kSensesModulate);
  if (snowCount) {
    recordDepth(1, 1);
    recordDepthBias(12);
    recordCull(1);
    hook(gHooks.effectsDrawSnow, camera);
    for (int32_t i = 0; i < snowCount; ++i)
      xbworld_draw_object(snow[i], camera, &monitorCount, monitorObjects, monitorSections, 0, 0x20);
    recordDepthBias(0);
  }

  // 7-10. Shadows end, fog, halos, particles.
  render_list_add<&xbox_shadow_process_end>();
  if (xbworld_camera_fogged(camera)) {
    hook(gHooks.screenfxDrawPortalFog, camera, 0, 0);
    recordFog(true);
  } else {
    recordFog(false);
  }
  for (int32_t i = halos.count; i-- > 0;) worldDrawHalos(camera, halos.items[i], halos.items[i]->model);
  if (gParticlesSwitch) {
    hook(gHooks.particlemgr_render, camera);
    hook(gHooks.hemisphere_draw_all, camera);
    hook(gHooks.torus_draw_all, camera);
  }

  // 11. Monitors: the security camera's picture, live or dead.
  if (monitorCount && !(gCurrentCamera && camera == gCurrentCamera->securityCamera)) {
    CAMERA* security = liveSecurityCamera(camera);
    const bool live = security != nullptr;
    if (live) {
      xbworld_draw_camera(security->scene, security);
      render_list_add<&rend_set_scene_flag>(int32_t(0));
      if (!effects) recordModulate(st.mode == 6 ? kSensesModulate : 0u);
    } else {
      render_list_add<&rend_set_scene_flag>(int32_t(1));
      if (!effects) recordModulate(kDeadFeedModulate);
    }
    // A nested pass leaves its own camera set up, so this camera must begin again before the
    // monitor sections are drawn.
    xbox_begin_camera_render(camera);
    recordDepth(1, 1);
    for (int32_t i = 0; i < monitorCount; ++i) {
      SCENE_OBJECT* o = monitorObjects[i];
      render_list_add<&rend_set_object_matrices>(o, o->model, o->model->lods, int32_t(0));
      xbox_set_light_colour(live && (o->flags & OBJECT_COLOURED) ? o->colour : gDefaultLightColour);
      render_list_add<&rend_set_lights>(int32_t(0), int32_t(0), 1u, 1u);
      const xmathVector4 black{{0, 0, 0}, 127};
      xbox_set_object_colour(&black);
      render_list_add<static_cast<void (*)(const LOD*, bool, uint32_t)>(&rend_draw_sec)>(
          static_cast<const LOD*>(o->model->lods), false, monitorSections[i]);
    }
  }

  // 12-15. Transparent sections, screen-effect lists, the clip matrices.
  if (!effects) recordModulate(0);
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera);
  // Recorded here but run a frame later, when the list is complete. Sections queued after this
  // line, such as those of the overlay characters, are therefore drawn at this point too.
  if (gTransparenciesSwitch && lists) render_list_add<&render_list_draw_ordered_list>(&lists->ordered, 0u);
  recordModulate(0);
  hook(gHooks.screenfxDrawEffects, camera);
  if (game && camera == gCurrentCamera) hook(gHooks.screenfxDrawCharacterEffects, camera);
  recordFog(false);
  worldPopFrustrumClipMatrices();

  // 16. Overlay characters.
  if (overlays.count) {
    // The override must be switched off again after the characters, or it would also affect the
    // overlay list and what follows. With effects buffers the composite step takes its place.
    if (!effects && st.overlay) render_list_add<&rend_set_final_blend_override>(int32_t(1));
    for (int32_t i = 0; i < overlays.count; ++i)
      xbworld_draw_object(overlays.items[i], camera, &monitorCount, monitorObjects, monitorSections, 1, 0x40);
    if (st.overlay) {
      if (!effects) render_list_add<&rend_set_final_blend_override>(int32_t(0));
      else pcscreenfx_overlay_composite();
    }
  }

  // 17-18. The screen effect, the overlay list, the line shadows.
  if (!(camera->flags & (0x80u | 0x100u))) {
    if (st.mode == 2) pcscreenfx_feral_pass();
    else if (st.mode == 6) pcscreenfx_senses_view();
    else pcscreenfx_select_backbuffer();
  }
  if (lists) render_list_add<&render_list_draw_ordered_list>(&lists->overlay, 1u);
  recordDepthBias(0);
  render_list_add<&xbox_draw_line_shadow_container>();

  // 19. The senses view.
  if (camera == gCurrentCamera && st.mode == 6) {
    if (effects) {
      // Limits the clearing fan to the alpha channel. The mask stays in force for the view cones
      // and the senses hook, and the full one is recorded after them.
      recordColourWrites(8);
      clearDestinationAlpha();
    }
    hook(gHooks.securityDrawViewCones);
    hook(gHooks.roomDrawViewCones);
    if (gShowNpcViewCones) hook(gHooks.drawNpcViewCones);
    hook(gHooks.screenfxDrawSensesView, camera, gSensesVision);
    recordColourWrites(RL_DEFAULT_COLOUR_WRITE);
  }

  // 20-23. States back, the fade, the captions, the sprites.
  recordDepth(1, 1);
  recordDepthBias(0);
  recordCull(1);
  recordFog(false);
  if (camera->fadeLevel > 0.0f) drawScreenFade(camera);
  drawCaptions(camera);
  recordFog(false);
  render_list_add<static_cast<void (*)(const CAMERA*)>(&xbox_draw_sprite_container)>(
      static_cast<const CAMERA*>(camera));
}
