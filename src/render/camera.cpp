// Render cameras: creation and the two-stage destruction, the per-frame update of their matrices,
// the projections, fades, fog, captions and security-camera links; shake and camera animations.
#include "render/camera.h"

#include <cmath>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

// Keeps a scene's cameras in a doubly linked list and turns the placement of a camera's object
// into view and projection matrices. cameraUpdate is the hub: it steps the fade, lets a camera
// animation replace the attach matrix, builds the projections, places and shakes the camera, then
// derives the view and combined matrices. Setters mostly store settings that a later update reads;
// cameraUpdateFog steps the fog blend separately. cameraUpdate fills the copy gPrevMatrixBuffer
// picks, while an animation writes its object's placement in the gMatrixBuffer copy. cameraDestroy
// marks a camera, and cameraFree unlinks and deletes it.
CAMERA* gCurrentCamera = nullptr;
CAMERA* gHudCamera = nullptr;
CAMERA_ANIM_SNAPSHOT gCameraAnimSnapshot;
int32_t gCameraAnimNumber = -1;
// Nonzero makes cameraChooseAnimation take the first track of the list without testing its path.
int32_t gCameraZoneHold = 0;
// The track cameraChooseAnimation tried last, set before its path is tested, so it can name a
// track that was then rejected.
CAMERA_TRACK* gCameraZoneCurrent = nullptr;
CAMERA_ZONE_ORIGIN gCameraZoneOrigin{};

namespace {
constexpr uint32_t SCENE_SOMETHING_DYING = 1u << 9;
constexpr float kFocalScale = 409.6f;
// Turns a fog distance into the depth scale of the screen projection: the default distance of 70
// gives about 2,000,000.
constexpr float kDepthPerFogDistance = 28571.428f;  // 100000 / 3.5

xmathMatrix identity() {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  return m;
}
// Scales one axis row to unit length; the fourth element of the row is left alone.
void normaliseRow(xmathMatrix& m, int row) {
  xmathVector v{m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]};
  xmathNormalizeVector(&v, &v);
  m.m[4 * row] = v.x;
  m.m[4 * row + 1] = v.y;
  m.m[4 * row + 2] = v.z;
}

// The shake presets: duration (s), noise frequency, noise scale.
struct ShakePreset {
  float duration, frequency, scale;
};
// Indexed by shake type. Type 0 is the empty preset, which goes with the use of 0 as "no shake" in
// CAMERA_SHAKE.
constexpr ShakePreset kShakePresets[11] = {
    {0, 0, 0},       {1.0f, 0.09f, 0.05f}, {0.5f, 30, 0.02f},   {2.0f, 0.02f, 1.0f},
    {0.25f, 0.1f, 1.0f}, {3.0f, 30, 0.02f}, {0.25f, 20, 2.0f},   {0.5f, 0.2f, 0.2f},
    {0.2f, 1.0f, 1.0f},  {0.5f, 2.0f, 0.25f}, {1.0f, 8.0f, 2.0f},
};

void initChannels(NOISE_CHANNEL channels[2]) {
  scenehooks::noise_channel_init(&channels[0], 2, 0);
  scenehooks::noise_channel_init(&channels[1], 2, 0);
}

// One shake layer's share of the rotation vector.
void sampleLayer(NOISE_CHANNEL channels[2], float t, float s, float d, uint32_t type, xmathVector& v) {
  const float nx = scenehooks::noise_channel_sample(&channels[0]);
  const float ny = scenehooks::noise_channel_sample(&channels[1]);
  // Types above 5 weaken as their remaining time t runs out and with the distance factor d; the
  // others keep the plain scale until they end. A one-shot of type 6 with 0.1 s left, scale 1 and
  // a source 4 units away gives 0.1 * 1 * 0.25 = 0.025.
  const float k = type > 5 ? t * s * d : s;
  v.x += nx * k;
  v.y += ny * k;
}

// Steps the playing track and, if one is active afterwards, points source at its evaluated matrix.
// Otherwise source keeps the attach matrix the caller put there.
void advanceAnimation(CAMERA* c, float dt, const xmathMatrix*& source) {
  // This is a reference to slot 0, so after a promotion it names the promoted track and the code
  // below evaluates that one.
  CAMERA_ANIM_TRACK& playing = c->anim[0];
  if (playing.flags & CAMERA_TRACK_ACTIVE) {
    // Playback stops one frame short of the length: a track of 2 s with 1/30 s frames ends at
    // about 1.967 s.
    const float end = playing.track->length - playing.track->frameTime;
    if (c->animTime < end) c->animTime += gAnimDefaultSpeed * playing.speed * dt;
    if (c->animTime >= end) {
      if (c->anim[1].flags & CAMERA_TRACK_ACTIVE) {
        cameraPromoteQueuedAnimation(c);
      } else {
        playing.flags &= ~CAMERA_TRACK_ACTIVE;
        scenehooks::gameCamCameraAnimationEnded(c, &playing);
      }
    }
  }
  // Starts a track that was queued while nothing played, including one queued during the end hook
  // above, in this same update.
  if (!(playing.flags & CAMERA_TRACK_ACTIVE) && (c->anim[1].flags & CAMERA_TRACK_ACTIVE))
    cameraPromoteQueuedAnimation(c);
  if (playing.flags & CAMERA_TRACK_ACTIVE) {
    const float end = playing.track->length - playing.track->frameTime;
    // The matrix is written into the object's own placement, in the gMatrixBuffer copy, so the
    // object itself moves along the track.
    xmathMatrix* out = &c->object->placement[gMatrixBuffer & 1];
    // The clamp matters for a newly promoted track shorter than one frame, whose end lies below
    // its start time of 0.
    cameraEvaluateAnimation(&playing, std::fmin(c->animTime, end), out);
    source = out;
  }
}
}  // namespace

CAMERA::CAMERA() {
  for (int b = 0; b < 2; ++b) {
    placement[b] = identity();
    view[b] = identity();
    // Maps the unit square onto the viewport. Its corner (1792, 1824) plus half of 512 x 448 gives
    // the centre (2048, 2048), the same centre cameraUpdate passes to the projections.
    frame[b].screenMapping = identity();
    frame[b].screenMapping.m[0] = 512;
    frame[b].screenMapping.m[5] = 448;
    frame[b].screenMapping.m[12] = 1792;
    frame[b].screenMapping.m[13] = 1824;
    frame[b].doubleW = identity();
    frame[b].doubleW.m[15] = 2;
  }
}

// Appends the new camera to its scene's list, so list order is creation order until a camera is
// moved. The object must already belong to a scene, since the camera takes its scene from there.
CAMERA* cameraCreate(SCENE_OBJECT* object) {
  ASSERT(object, "NULL object in cameraCreate!");
  ASSERT(object->scene, "NULL scene in cameraCreate!");
  CAMERA* c = new CAMERA();
  initChannels(c->shake.shared);
  initChannels(c->shake.oneShot);
  SCENE* scene = object->scene;
  c->scene = scene;
  c->object = object;
  c->next = nullptr;
  c->prev = nullptr;
  if (!scene->cameras) {
    scene->cameras = c;
  } else {
    CAMERA* last = scene->cameras;
    while (last->next) last = last->next;
    last->next = c;
    c->prev = last;
  }
  // The field of view starts at 0, so this call passes the setter's equality test and builds the
  // frustum planes. A default of 90 in the struct would make the setter return early and leave the
  // planes unbuilt.
  cameraSetFieldOfView(c, 90);
  return c;
}

// First stage: marks the camera and its security camera as dying and flags the scene, but frees
// nothing. The camera stays linked, so the returned next pointer lets a caller destroy cameras
// while walking the list.
CAMERA* cameraDestroy(CAMERA* c) {
  if (c->securityCamera) cameraDestroy(c->securityCamera);
  // A camera already in either dying state keeps it; setting the bit again could take it back a
  // stage.
  if (!(c->flags & CAMERA_DYING)) {
    c->flags |= 1u << 11;
    if (c->scene) c->scene->flags |= SCENE_SOMETHING_DYING;
  }
  return c->next;
}

// Second stage: removes the pointers to the camera from the visible list, the scene and the two
// globals, then deletes it. Any other pointer to it is invalid afterwards.
void cameraFree(CAMERA* c) {
  for (int32_t i = 0; i < gVisibleCameraCount; ++i) {
    if (gVisibleCameras[i] != c) continue;
    // The last entry fills the gap, which keeps the array dense but does not preserve its order.
    // When the camera is itself the last entry, the copy is harmless and the slot is cleared next.
    gVisibleCameras[i] = gVisibleCameras[gVisibleCameraCount - 1];
    gVisibleCameras[--gVisibleCameraCount] = nullptr;
    break;
  }
  if (c->scene) {
    // Views that show this camera on a monitor must drop their link before the memory goes.
    for (CAMERA* o = c->scene->cameras; o; o = o->next)
      if (o->securityCamera == c) o->securityCamera = nullptr;
    if (c->prev) c->prev->next = c->next;
    else if (c->scene->cameras == c) c->scene->cameras = c->next;
    if (c->next) c->next->prev = c->prev;
  }
  if (gCurrentCamera == c) gCurrentCamera = nullptr;
  if (gHudCamera == c) gHudCamera = nullptr;
  delete c;
}

namespace {
// Takes the camera out of its scene's list. It must have a scene and be in that scene's list,
// because a camera without a predecessor is taken to be the head.
void unlink(CAMERA* c) {
  SCENE* s = c->scene;
  if (c->prev) c->prev->next = c->next;
  else s->cameras = c->next;
  if (c->next) c->next->prev = c->prev;
  // Both links must be cleared: an append relies on next being null to end the list, and an insert
  // at the front relies on prev being null.
  c->next = c->prev = nullptr;
}
}  // namespace

// Unlinking first also covers a camera that is alone in the list: the list is then empty and the
// camera becomes its head again.
void cameraMoveToBack(CAMERA* c) {
  unlink(c);
  SCENE* s = c->scene;
  if (!s->cameras) {
    s->cameras = c;
    return;
  }
  CAMERA* last = s->cameras;
  while (last->next) last = last->next;
  last->next = c;
  c->prev = last;
}

void cameraMoveToFront(CAMERA* c) {
  unlink(c);
  SCENE* s = c->scene;
  c->next = s->cameras;
  if (s->cameras) s->cameras->prev = c;
  s->cameras = c;
}

// Matrices act on row vectors, with the translation in elements 12 to 14. The screen matrix is a
// projection P followed by the scale and offset T. F must differ from n in the perspective case,
// and F must not be 0 in the parallel one.
void cameraBuildProjections(xmathMatrix* screen, xmathMatrix* clip, xmathMatrix* volume, float f, float sx, float sy,
                            float cx, float cy, float D, float n, float F, float gw, float gh, int32_t parallel) {
  xmathMatrix P{}, T{};
  std::memset(&P, 0, sizeof P);
  std::memset(&T, 0, sizeof T);
  T.m[0] = sx;
  T.m[5] = sy;
  T.m[12] = cx;
  T.m[13] = cy;
  T.m[15] = 1;
  if (!parallel) {
    // P turns (x, y, z, 1) into (f*x, f*y, 1, z), so the later divide by w is a divide by the view
    // depth z.
    P.m[0] = f;
    P.m[5] = f;
    P.m[11] = 1;
    P.m[14] = 1;
    // After the divide, screen depth is T10 / z + T14, which is D at z = n and 1 at z = F. Nearer
    // points therefore have the larger depth value.
    T.m[10] = (D - 1) * n * F / (F - n);
    T.m[14] = (F - D * n) / (F - n);
    xmathMultiplyMatrix(&P, &T, screen);
    std::memset(clip, 0, sizeof *clip);
    clip->m[0] = f / 2040;
    clip->m[5] = f / 1020;
    // Clip depth runs the other way from screen depth: -1 at z = n and +1 at z = F.
    clip->m[10] = (n + F) / (F - n);
    clip->m[11] = 1;
    clip->m[14] = -2 * n * F / (F - n);
    std::memset(volume, 0, sizeof *volume);
    volume->m[0] = sx * f / gw;
    volume->m[5] = sx * f / gh;
    volume->m[10] = clip->m[10];
    volume->m[11] = 1;
    volume->m[14] = clip->m[14];
    return;
  }
  // In the parallel case w stays 1, so size does not change with distance, and the near distance n
  // is not used.
  P = identity();
  P.m[0] = f;
  P.m[5] = f;
  T.m[10] = -D / F;
  T.m[14] = (D - 1) / 2;
  xmathMultiplyMatrix(&P, &T, screen);
  *clip = identity();
  clip->m[0] = clip->m[5] = f / 2040;
  clip->m[10] = -2 / F;
  clip->m[14] = 1;
  *volume = identity();
  volume->m[0] = f * sx / gw;
  volume->m[5] = f * sx / gh;
  volume->m[10] = -2 / F;
  volume->m[14] = 15 / F + 1;
}

// Returns the bone matrix when a bone is chosen and the object has bone matrices in this buffer,
// else the object's placement. The pointer refers to the object's own storage, so it must not
// outlive the object.
const xmathMatrix* cameraGetAttachMatrix(const CAMERA* c, uint32_t b) {
  const SCENE_OBJECT* o = c->object;
  b &= 1;
  if (c->attachBone >= 0 && o->boneMatrices[b]) {
    ASSERT(o->model && uint32_t(c->attachBone) < o->model->boneCount(), "Camera attach bone %d outside its object's bones",
           int(c->attachBone));
    return &o->boneMatrices[b][c->attachBone];
  }
  return &o->placement[b];
}

// Order matters here: the animation may replace the source, the placement needs the final source,
// shake alters the placement, and the view is the inverse of the result. The fog distance read
// here is whatever cameraUpdateFog last left.
void cameraUpdate(CAMERA* c, float dt) {
  const uint32_t b = gPrevMatrixBuffer & 1;
  // 1. The screen fade.
  if (c->fadeDirection == 0) c->fadeLevel = std::fmin(1.0f, c->fadeLevel + dt * c->fadeRate);
  else if (c->fadeDirection == 1) c->fadeLevel = std::fmax(0.0f, c->fadeLevel - dt * c->fadeRate);
  ASSERT(c->object, "No object assigned to camera!");
  // A projection whose near and far planes meet divides by zero: these are the program's values.
  ASSERT(c->farDistance != c->nearDistance, "Camera near and far distances are both %f", double(c->nearDistance));
  // 3. Camera animation, else the attach matrix.
  const xmathMatrix* source = cameraGetAttachMatrix(c, b);
  // May redirect source to the object's gMatrixBuffer copy, which the animation has just written.
  advanceAnimation(c, dt, source);
  // 4-6. Zoom, depth scale, scales.
  float zoom = c->zoom;
  if (c->flags & CAMERA_ZOOM_FROM_VIEWPORT)
    zoom = std::fmax(float(c->viewportWidth) / 512.0f, float(c->viewportHeight) / float(gScreenHeight));
  // With either fog bit set the depth scale follows the blended fog distance, so it changes
  // gradually while the fog does.
  float depth = (c->flags & CAMERA_FOG) ? c->fogCurrent[FOG_DISTANCE] * kDepthPerFogDistance : c->depthScale;
  if (c == gCurrentCamera && gSensesPhase == 2 && !gDirectorCamActive) depth *= 3;
  // The vertical scale follows the screen height: at zoom 1 and a height of 448 it is 448 * 4 /
  // 1536, about 1.167.
  float sx = zoom, sy = zoom * float(gScreenHeight) * 4.0f / 1536.0f;
  // Either bit of the flag is enough. With the default projectionShift of 9, 512 / 512 leaves both
  // scales equal to zoom.
  if (c->flags & CAMERA_SQUARE_PIXELS) sx = sy = zoom * float(1u << c->projectionShift) / 512.0f;
  // 7. Projections.
  cameraBuildProjections(&c->screenProjection[b], &c->clipProjection[b], &c->volumeProjection[b],
                         c->focalCotangent * kFocalScale, sx, sy, 2048, 2048, depth, c->nearDistance, c->farDistance,
                         264, 240, 0);
  // 8. Placement.
  xmathMatrix& place = c->placement[b];
  place = *source;
  if (c->flags & CAMERA_REVERSED) {
    // Negating the X and Z rows is a half turn about the camera's Y axis; the position is
    // untouched and the axes keep their handedness.
    for (int k : {0, 1, 2, 8, 9, 10}) place.m[k] = -place.m[k];
  }
  // Removes scale inherited from the attach matrix before the shake and the view are computed.
  if (c->flags & CAMERA_NORMALISE) {
    for (int r = 0; r < 3; ++r) normaliseRow(place, r);
  }
  // 9. Shake turns the camera about its own axes.
  xmathQuaternion q;
  cameraShakeRotation(c, &q, dt);
  // An identity turn is skipped, so without shake the placement is not rebuilt from a quaternion
  // and position, a form that holds no scale.
  if (q.x != 0 || q.y != 0 || q.z != 0 || q.w != 1) {
    xmathQuaternion pq;
    xmathVector t;
    xmathMatrixToQuaternion(&place, &pq, &t);
    xmathQuaternion r;
    xmathMultiplyQuaternion(&q, &pq, &r);
    xmathQuaternionToMatrix(&r, &t, &place);
  }
  // 10-11. View and the frame block.
  xmathInverseMatrixQuick(&place, &c->view[b]);
  // The frame block is derived data: change a projection or the view above, not here, or the
  // combined matrices will disagree with their parts.
  CAMERA_FRAME& fb = c->frame[b];
  fb.screenProjection = c->screenProjection[b];
  fb.clipProjection = c->clipProjection[b];
  fb.volumeProjection = c->volumeProjection[b];
  xmathMultiplyMatrix(&c->view[b], &fb.clipProjection, &fb.worldToClip);
  xmathMultiplyMatrix(&c->view[b], &fb.volumeProjection, &fb.worldToVolume);
  xmathMultiplyMatrix(&c->view[b], &fb.screenProjection, &fb.worldToScreen);
  xmathMatrix bias;
  // The offset is multiplied by w, so after the divide it adds a constant 20 to the screen depth.
  // As larger depth means nearer, this draws slightly in front.
  xmathTranslationMatrix(&bias, 0, 0, 20);
  xmathMultiplyMatrix(&fb.worldToScreen, &bias, &fb.worldToScreenBias);
  fb.worldToClipCopy = fb.worldToClip;
  fb.worldToVolumeCopy = fb.worldToVolume;
  xmathInverseMatrix(&fb.worldToScreen, &c->screenToWorld[b]);
  fb.nearView = c->view[b];
  fb.nearView.m[14] -= 0.15f;
  const float ct = c->focalCotangent, h = float(gScreenHeight);
  fb.spriteScale[0] = ct * -408.0f;
  fb.spriteScale[1] = h * ct * -1.0714285f;
  fb.spriteScale[2] = ct * 577.0f;
  fb.spriteScale[3] = h * ct * 1.5152233f;
  // 12.
  c->flags &= ~CAMERA_UPDATED;
}

void cameraSetViewportOffset(CAMERA* c, int32_t x, int32_t y) {
  c->viewportX = x;
  c->viewportY = y;
}

// The size feeds the zoom under CAMERA_ZOOM_FROM_VIEWPORT, where a zero in both dimensions would
// collapse the projection.
void cameraSetViewportSize(CAMERA* c, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) {
    plat_debug_printf("cameraSetViewportSize: refused an empty viewport of %d x %d\n", int(w), int(h));
    return;
  }
  c->viewportWidth = w;
  c->viewportHeight = h;
}

namespace {
void buildPlanes(CAMERA* c) {
  // Both plane sets depend on the angle and fixed distances, not on the camera's near and far
  // distances, so changing those needs no rebuild here.
  const float radians = c->fieldOfView * XMATH_PI / 180.0f;
  scenehooks::portalBuildFrustumPlanes(radians, 1.5f, 100000.0f, &c->frustum, 0);
  scenehooks::portalBuildFrustumPlanes(radians, 1.5f, 100000.0f, &c->frustumWithNear, 1);
}
}  // namespace

// Keeps the angle, its cotangent and the frustum planes in step; writing the field directly would
// leave the other two stale. The angle must lie strictly between 0 and 180.
void cameraSetFieldOfView(CAMERA* c, float degrees) {
  if (degrees == c->fieldOfView) return;
  c->fieldOfView = degrees;
  // Dividing by 360 rather than 180 takes the half angle: 90 degrees gives 1 / tan(45) = 1, and 60
  // gives about 1.732.
  c->focalCotangent = 1.0f / std::tan(degrees * XMATH_PI / 360.0f);
  buildPlanes(c);
}

// The inverse of the angle setter: a cotangent of 1 gives atan2(1, 1) = 45 degrees, doubled to 90.
// The angle must be stored before buildPlanes, which reads it.
void cameraSetFieldOfViewCotangent(CAMERA* c, float cot) {
  if (cot == c->focalCotangent) return;
  c->focalCotangent = cot;
  c->fieldOfView = std::atan2(1.0f, cot) * 360.0f / XMATH_PI;
  buildPlanes(c);
}

float cameraGetFieldOfView(const CAMERA* c) { return c->fieldOfView; }

// During an animation the position comes from the camera's placement, which includes the track;
// otherwise directly from the object, so an attach bone is not reflected. The pointer looks into a
// live matrix whose contents change with later updates.
const xmathVector* cameraGetPosition(const CAMERA* c) {
  const uint32_t b = gPrevMatrixBuffer & 1;
  const xmathMatrix& m = (c->anim[0].flags & CAMERA_TRACK_ACTIVE) ? c->placement[b] : c->object->placement[b];
  return reinterpret_cast<const xmathVector*>(&m.m[12]);
}

// The cosine is 1 when the object's Z axis points straight at the camera's object, 0 side on and
// -1 facing away. It assumes the object's Z row has unit length.
float cameraFacingCosine(const xmathMatrix placement[2], const CAMERA* c) {
  const uint32_t b = gMatrixBuffer & 1;
  const xmathMatrix& cam = c->object->placement[b];
  const xmathMatrix& obj = placement[b];
  xmathVector d{cam.m[12] - obj.m[12], cam.m[13] - obj.m[13], cam.m[14] - obj.m[14]};
  xmathNormalizeVector(&d, &d);
  const xmathVector z{obj.m[8], obj.m[9], obj.m[10]};
  return xmathDotProduct(&d, &z);
}

// Level 1 is fully faded and 0 is clear. A timed fade starts from the present level, so its time
// is for the whole range: reversing a fade at level 0.5 takes half of it. The colour is kept, so
// the screen returns from whatever colour it went to.
void cameraFadeIn(CAMERA* c, float time) {
  c->fadeDirection = 1;
  if (time == 0) {
    c->fadeLevel = 0;
    c->fadeRate = 1.0f;
  } else {
    c->fadeRate = 1.0f / time;
  }
}

void cameraFadeOut(CAMERA* c, float time) {
  c->fadeColour = 0;  // a plain fade is black
  c->fadeDirection = 0;
  if (time == 0) {
    c->fadeLevel = 1;
    c->fadeRate = 1.0f;
  } else {
    c->fadeRate = 1.0f / time;
  }
}

// The scripts' fade to a colour: mode 0 fades the screen out to the colour over the time, any
// other mode fades it in from the colour (a time that is not above 0: at once). Channels are
// clamped to 0..255.
void cameraFadeToColour(CAMERA* c, int32_t r, int32_t g, int32_t b, float time, int32_t mode) {
  if (!c) return;
  // Kept at the primitive layer's half scale (128 full), as the fade's quad is drawn.
  auto channel = [](int32_t v) { return (uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) + 1) >> 1; };
  const float t = time > 0.0f && std::isfinite(time) ? time : 0.0f;
  if (mode == 0) cameraFadeOut(c, t);
  else cameraFadeIn(c, t);
  // The colour must be stored after the calls above, because cameraFadeOut resets it to black.
  c->fadeColour = channel(r) | channel(g) << 8 | channel(b) << 16;
}

// The render camera has no mode parameters of its own: the game camera's modes are set through
// its own commands, so the scripts' eight values change nothing here.
void cameraSetModeParams(CAMERA*, const float*) {}

// The scripts' fog: fog on, blending over two seconds to the distance and intensity given (the
// colour and the two further values stay). A value that is not a number, or a distance that is
// not above 0, changes nothing.
void cameraSetFogValues(CAMERA* c, float distance, float intensity) {
  // The negated comparison also rejects a distance that is not a number, as every comparison with
  // one is false.
  if (!c || !(distance > 0.0f) || !std::isfinite(distance) || !std::isfinite(intensity)) return;
  cameraEnableFog(c);
  // The colour comes from the target rather than the current values, so a call in the middle of a
  // blend keeps the colour being blended to.
  float colour[4] = {c->fogTarget[FOG_RED], c->fogTarget[FOG_GREEN], c->fogTarget[FOG_BLUE],
                     std::fmin(std::fmax(intensity, 0.0f), 128.0f)};
  cameraSetFog(c, distance, colour, c->fogTarget[FOG_VALUE6], c->fogTarget[FOG_VALUE5], 0);
}

// The scripts' fog colours: the first colour with the first value as its intensity becomes the
// fog's, blended over two seconds; the camera has one fog colour, so the second value and
// colour are not kept.
void cameraSetFogColours(CAMERA* c, float intensity, float, const uint8_t colours[6]) {
  if (!c || !colours || !std::isfinite(intensity)) return;
  float colour[4] = {float(colours[0]), float(colours[1]), float(colours[2]),
                     std::fmin(std::fmax(intensity, 0.0f), 128.0f)};
  // Unlike cameraSetFogValues this does not switch fog on, so the new colour is stored and blended
  // even while fog is disabled.
  cameraSetFog(c, c->fogTarget[FOG_DISTANCE], colour, c->fogTarget[FOG_VALUE6], c->fogTarget[FOG_VALUE5], 0);
}

// Replaces all earlier captions. The text is copied and cut to 99 characters, so the caller may
// release its strings.
void cameraSetCaptions(CAMERA* c, const char* l1, const char* l2, const char* l3, float duration, float fade) {
  c->captionCount = 0;
  c->captionStart = gWorldTime;
  c->captionEnd = gWorldTime + duration;
  c->captionFade = fade;
  for (const char* line : {l1, l2, l3}) {
    // The first null line ends the list, so a third line after a null second is dropped, and a
    // null first line leaves no captions.
    if (!line) break;
    char* buf = c->captions[c->captionCount++];
    std::strncpy(buf, line, 99);
    buf[99] = '\0';
  }
}

void cameraSetFog(CAMERA* c, float distance, const float colour[4], float value6, float value5, int32_t immediate) {
  // A camera still flagged new takes its fog at once instead of blending from the defaults.
  if (c->flags & CAMERA_NEW) immediate = 1;
  if (gStartPoint == 3) distance = 10;
  // The blend starts from the values in force now, so a change made halfway through another blend
  // does not jump.
  std::memcpy(c->fogStart, c->fogCurrent, sizeof c->fogStart);
  for (int k = 0; k < 4; ++k) c->fogTarget[k] = colour[k];
  c->fogTarget[FOG_VALUE5] = value5;
  c->fogTarget[FOG_VALUE6] = value6;
  c->fogTarget[FOG_DISTANCE] = distance;
  if (immediate) {
    // All three sets and the blend are brought into agreement, so cameraUpdateFog has nothing left
    // to do.
    std::memcpy(c->fogStart, c->fogTarget, sizeof c->fogStart);
    std::memcpy(c->fogCurrent, c->fogTarget, sizeof c->fogCurrent);
    c->fogBlend = 1.0f;
  } else {
    c->fogBlend = 0.0f;
  }
}

void cameraUpdateFog(CAMERA* c) {
  // The exact comparison works because the fmin below ends the blend on precisely 1.
  if (c->fogBlend == 1.0f) return;
  // Half a unit a second makes a two-second blend: from distance 70 towards 100, one second gives
  // blend 0.5 and distance 85.
  c->fogBlend = std::fmin(1.0f, c->fogBlend + gFrameTime * 0.5f);
  for (int k = 0; k < FOG_VALUES; ++k)
    c->fogCurrent[k] = c->fogBlend * c->fogTarget[k] + (1 - c->fogBlend) * c->fogStart[k];
}

// The two fog bits are alternatives, so both are cleared before one is set; tests against
// CAMERA_FOG accept either.
void cameraEnableFog(CAMERA* c) { c->flags = (c->flags & ~CAMERA_FOG) | (1u << 20); }
void cameraEnableFogAlt(CAMERA* c) { c->flags = (c->flags & ~CAMERA_FOG) | (1u << 21); }
void cameraDisableFog(CAMERA* c) { c->flags &= ~CAMERA_FOG; }

// A link to a dying security camera counts as free and may be replaced. The link does not make the
// view the sole holder, but cameraDestroy on the view destroys the linked camera as well.
void cameraSetSecurityCamera(CAMERA* view, CAMERA* security) {
  ASSERT(!(view->securityCamera && !(view->securityCamera->flags & CAMERA_DYING)),
         "This view already has a security camera!");
  ASSERT(!(security->flags & CAMERA_IS_SECURITY), "This camera is already a security camera!");
  // The nested pass that draws a monitor runs one level deep: a security camera showing another
  // monitor, or a view that is itself a monitor's camera, would nest deeper than its clip stack.
  ASSERT(!(view->flags & CAMERA_IS_SECURITY) && !(security->securityCamera && !(security->securityCamera->flags & CAMERA_DYING)),
         "Security cameras link one level deep only!");
  view->securityCamera = security;
  security->flags |= CAMERA_IS_SECURITY;
}

// Counts blocks for up to two buffers, rounding partial blocks up; -1 means no buffer. At 512 x
// 448 the first takes 8 * 14 = 112 blocks of 64 x 32 and the second 8 * 7 = 56 of 64 x 64,
// together 168.
int32_t cameraCalculateNumTpages(int32_t w, int32_t h, int32_t f1, int32_t f2) {
  int32_t n = 0;
  if (f1 != -1) {
    if (!ASSERT(f1 == 0, "cameraCalculateNumTpages doesn't know about this PSM")) return n;
    n = ((w + 63) / 64) * ((h + 31) / 32);
  }
  if (f2 != -1) {
    if (!ASSERT(f2 == 50 || f2 == 58, "cameraCalculateNumTpages doesn't know about this PSM")) return n;
    n += ((w + 63) / 64) * ((h + 63) / 64);
  }
  return n;
}

// The current camera's view as the previous frame built it (the sound listener's ear); null
// without a current camera.
const float* snd_camera_prev_matrix() {
  return gCurrentCamera ? gCurrentCamera->placement[gPrevMatrixBuffer & 1].m : nullptr;
}

// ---- shake ----

void cameraShakePreset(float* duration, NOISE_CHANNEL channels[2], uint32_t type) {
  if (type > 10) {
    ASSERT(type <= 10, "Shake type %d not recognised", int(type));
    return;
  }
  const ShakePreset& p = kShakePresets[type];
  for (int k = 0; k < 2; ++k) {
    channels[k].frequency = p.frequency;
    channels[k].scale = p.scale;
  }
  if (duration) *duration = p.duration;
}

// Advances the shake timers as well as sampling, so it must run once per update; a second call
// would shorten the shakes.
void cameraShakeRotation(CAMERA* c, xmathQuaternion* q, float dt) {
  CAMERA_SHAKE& s = c->shake;
  *q = {0, 0, 0, 1};
  if (s.ambientType() == 0 && s.timedType() == 0 && s.oneShotType() == 0) return;
  xmathVector v{0, 0, 0};
  if (s.timedType() == 0) {
    s.timedTime = 0;
  } else {
    s.timedTime = std::fmax(0.0f, s.timedTime - dt);
    if (s.timedTime == 0) {
      // The ambient and timed layers share these channels, so when the timed shake ends the
      // ambient preset has to be put back.
      cameraShakePreset(nullptr, s.shared, s.ambientType());
      s.setTimedType(0);
    }
  }
  if (s.oneShotType() != 0) {
    s.oneShotTime = std::fmax(0.0f, s.oneShotTime - dt);
    if (s.oneShotTime == 0) s.setOneShotType(0);
  }
  // A running timed shake replaces the ambient one, while the one-shot below adds to whichever was
  // sampled.
  if (s.timedTime > 0) sampleLayer(s.shared, s.timedTime, s.timedScale, 0, s.timedType(), v);
  else if (s.ambientType() != 0) sampleLayer(s.shared, 1, s.ambientScale, 0, s.ambientType(), v);
  if (s.oneShotType() != 0)
    sampleLayer(s.oneShot, s.oneShotTime, s.oneShotScale, s.oneShotDistanceFactor, s.oneShotType(), v);
  v.z = 0;
  xmathQuaternionFromRotationVector(&v, q);
}

// Starts a one-shot shake. A lower type than the one running is ignored, while an equal or higher
// one restarts the layer. With no source the distance counts as 1.
void cameraShake(CAMERA* c, const xmathVector* source, float scale, uint32_t type) {
  ASSERT(c, "cameraShake needs a camera to shake.");
  CAMERA_SHAKE& s = c->shake;
  if (type < s.oneShotType()) return;
  float d = 1;
  if (source) {
    const xmathMatrix& m = c->placement[gMatrixBuffer & 1];
    const xmathVector eye{m.m[12], m.m[13], m.m[14]};
    d = xmathDistance(&eye, source);
    if (d == 0) d = 1;
  }
  if (type == 6 && d > 16) return;
  initChannels(s.oneShot);
  // Limits the distance factor to 10 for sources closer than 0.1.
  d = std::fmax(d, 0.1f);
  s.oneShotScale = scale;
  s.setOneShotType(type);
  s.oneShotDistanceFactor = 1.0f / d;
  cameraShakePreset(&s.oneShotTime, s.oneShot, type);
}

void cameraSetLoopingShake(CAMERA* c, float scale, uint32_t type) {
  CAMERA_SHAKE& s = c->shake;
  s.timedScale = scale;
  s.setTimedType(type);
  if (s.oneShotType() > type) return;
  // A call during a running shake keeps the noise going and just refreshes its time, so repeated
  // calls sustain a shake without a visible restart.
  if (type == 0 || s.timedTime == 0 || scale == 0) initChannels(s.shared);
  cameraShakePreset(&s.timedTime, s.shared, type);
}

void cameraSetAmbientShake(CAMERA* c, float scale, uint32_t type) {
  CAMERA_SHAKE& s = c->shake;
  s.ambientScale = scale;
  s.setAmbientType(type);
  // While a timed shake owns the shared channels the new type is merely recorded;
  // cameraShakeRotation loads its preset when the timed one ends.
  if (s.timedType() == 0) cameraShakePreset(nullptr, s.shared, type);
}

// ---- camera animations ----

void cameraStartAnimation(CAMERA* c, float speed, CAMERA_TRACK* track, int32_t instance, int32_t mirrored,
                          SCENE_OBJECT* object) {
  ASSERT(track, "Passed NULL animation to cameraStartAnimation");
  CAMERA_ANIM_TRACK& q = c->anim[1];
  q.speed = speed;
  q.track = track;
  q.instance = instance;
  q.object = object;
  q.flags = CAMERA_TRACK_ACTIVE | (mirrored ? CAMERA_TRACK_MIRRORED : 0);
  // A relative track is anchored where the object stands now, so later movement of the object does
  // not drag the camera along. A pending snapshot is dropped, as it would pull this new anchor
  // elsewhere.
  if (track->relative && object) {
    gCameraAnimSnapshot.flag = 0;
    xmathMatrixToQuaternion(&object->placement[gMatrixBuffer & 1], &q.originRotation, &q.originPosition);
  }
}

// The queued record keeps its contents but loses its active bit, otherwise it would be promoted
// again when this track ends.
void cameraPromoteQueuedAnimation(CAMERA* c) {
  c->anim[0] = c->anim[1];
  c->animTime = 0;
  c->anim[1].flags &= ~CAMERA_TRACK_ACTIVE;
}

void cameraEvaluateAnimation(CAMERA_ANIM_TRACK* r, float time, xmathMatrix* out) {
  xmathQuaternion rot = r->originRotation;
  xmathVector pos = r->originPosition;
  if (gCameraAnimSnapshot.flag) {
    if (gWorldTime <= gCameraAnimSnapshot.time + 0.25f) {
      // Moves the anchor to the snapshot over a quarter of a second: 0.1 s after the snapshot k is
      // 0.4.
      const float k = (gWorldTime - gCameraAnimSnapshot.time) * 4;
      xmathSlerpQuaternion(&r->originRotation, &gCameraAnimSnapshot.rotation, k, &rot);
      xmathLerpVector(&r->originPosition, &gCameraAnimSnapshot.position, k, &pos);
    } else {
      // Once the blend is over the snapshot becomes the track's own anchor, so clearing the flag
      // causes no jump.
      r->originRotation = rot = gCameraAnimSnapshot.rotation;
      r->originPosition = pos = gCameraAnimSnapshot.position;
      gCameraAnimSnapshot.flag = 0;
    }
  }
  // out may be the object's own matrix, which places a track that is not relative: read it first.
  xmathMatrix base;
  if (r->object) {
    if (r->track->relative) xmathQuaternionToMatrix(&rot, &pos, &base);
    else base = r->object->placement[gMatrixBuffer & 1];
  }
  animEvaluateTrack(r->track->trackRecord, r->track->keyData, (r->flags & CAMERA_TRACK_MIRRORED) != 0, time,
                    r->track->frameTime, out);
  // Without an object the track is already in its final space, and base was never filled in.
  if (!r->object) return;
  // The height is scaled while still relative to the object, before base is applied; afterwards it
  // would scale the world height.
  if (r->object->levelObject) {
    if (const AI_GRAB_FIELDS ai = scenehooks::levelObjectAiBlock(r->object->levelObject)) out->m[13] *= *ai.animScaleY;
  }
  xmathMultiplyMatrix(out, &base, out);
}

void cameraStopAnimations(CAMERA* c) {
  c->anim[0].flags &= ~CAMERA_TRACK_ACTIVE;
  c->anim[1].flags &= ~CAMERA_TRACK_ACTIVE;
}

// Checks both slots, so neither a playing nor a queued track goes on using this object. Slots keep
// their object pointer, but the cleared active bit stops them being evaluated.
void cameraStopAnimationsOfObject(CAMERA* c, const SCENE_OBJECT* object) {
  for (CAMERA_ANIM_TRACK& t : c->anim)
    if (t.object == object) t.flags &= ~CAMERA_TRACK_ACTIVE;
}

int32_t cameraIsAnimating(const CAMERA* c) { return (c->anim[0].flags & CAMERA_TRACK_ACTIVE) ? 1 : 0; }

int32_t cameraSetTrackSpeedIfInstance(CAMERA_ANIM_TRACK* t, int32_t instance, float speed) {
  if (!(t->flags & CAMERA_TRACK_ACTIVE) || !t->track || !t->track->relative || t->instance != instance) return 0;
  t->speed = speed;
  return 1;
}

// The queued slot is tried when the playing one does not match, so at most one track changes
// speed.
int32_t cameraSetAnimationSpeedForInstance(int32_t instance, float speed) {
  if (!gCurrentCamera) return 0;
  return cameraSetTrackSpeedIfInstance(&gCurrentCamera->anim[0], instance, speed) ||
         cameraSetTrackSpeedIfInstance(&gCurrentCamera->anim[1], instance, speed);
}

// Captures the object's placement from the gPrevMatrixBuffer copy as the new anchor of the
// relative track it is playing. cameraEvaluateAnimation then blends over to it; returns 0 and
// changes nothing if the current camera is not playing such a track.
int32_t cameraSnapshotAnimObjectMatrix(const SCENE_OBJECT* object) {
  if (!gCurrentCamera) return 0;
  const CAMERA_ANIM_TRACK& t = gCurrentCamera->anim[0];
  if (!(t.flags & CAMERA_TRACK_ACTIVE) || !t.track->relative || t.object != object) return 0;
  gCameraAnimSnapshot.flag = 1;
  gCameraAnimSnapshot.time = gWorldTime;
  xmathMatrixToQuaternion(&object->placement[gPrevMatrixBuffer & 1], &gCameraAnimSnapshot.rotation,
                          &gCameraAnimSnapshot.position);
  return 1;
}

// The bounds are in the track's own space. Without check points min stays above max, so the box
// comes out inverted.
void cameraAnimBounds(const CAMERA_TRACK* t, xmathVector* min, xmathVector* max) {
  *min = {XMATH_FLOAT_MAX, XMATH_FLOAT_MAX, XMATH_FLOAT_MAX};
  *max = {-XMATH_FLOAT_MAX, -XMATH_FLOAT_MAX, -XMATH_FLOAT_MAX};
  for (uint32_t i = 0; i < t->checkPointCount; ++i) {
    const xmathVector& p = t->checkPoints[i].point;
    min->x = std::fmin(min->x, p.x), min->y = std::fmin(min->y, p.y), min->z = std::fmin(min->z, p.z);
    max->x = std::fmax(max->x, p.x), max->y = std::fmax(max->y, p.y), max->z = std::fmax(max->z, p.z);
  }
}

// Casts rays along the check points, placed by m, starting half a unit above its origin, and
// returns 0 at the first blocked one. A track without check points counts as clear.
int32_t cameraAnimPathClear(const xmathMatrix* m, int32_t room, const CAMERA_TRACK* t) {
  const xmathVector start{m->m[12], m->m[13] + 0.5f, m->m[14]};
  xmathVector from = start, last = start;
  int32_t current = room;
  for (uint32_t i = 0; i < t->checkPointCount; ++i) {
    xmathTransformPoint(m, &t->checkPoints[i].point, &last);
    LOS_RAY_RESULT r;
    // The ray result carries the room in and out: the next leg must start in the room where this
    // one ended.
    r.room = int16_t(current);
    if (scenehooks::losRayCast(current, &from, &last, t->checkPoints[i].word, 0x186, &r, 0)) return 0;
    current = r.room;
    from = last;
  }
  if (t->checkPointCount) {
    LOS_RAY_RESULT r;
    r.room = int16_t(room);
    // The legs may bend round an obstacle, so the direct line from the start to the last point is
    // tested too.
    if (scenehooks::losRayCast(room, &start, &last, 0, 0x186, &r, 0)) return 0;
  }
  return 1;
}

CAMERA_TRACK* cameraChooseAnimation(SCENE_OBJECT* object, ANIMATION* animation) {
  if (gCameraAnimNumber == -2 || !animation) return nullptr;
  CAMERA_TRACK* head = animation->cameraTracks;
  if ((gStartPoint == 55 || gStartPoint == 56) && animation->id() == 10022) {
    CAMERA_TRACK* best = nullptr;
    float bestY = 0;
    for (CAMERA_TRACK* t = head; t; t = t->next) {
      xmathVector mn, mx;
      cameraAnimBounds(t, &mn, &mx);
      // Picks the track whose lowest check point is highest; on a tie the earlier one stays. Use
      // counts are neither read nor changed on this path.
      if (!best || mn.y > bestY) best = t, bestY = mn.y;
    }
    return best;
  }
  gCameraZoneOrigin.matrix = object->placement[gMatrixBuffer & 1];
  gCameraZoneOrigin.room = object->room;
  if (gCameraAnimNumber >= 0) {
    CAMERA_TRACK* t = head;
    // An index past the end settles on the last track, and an empty list gives null.
    for (int32_t i = 0; t && t->next && i < gCameraAnimNumber; ++i) t = t->next;
    return t;
  }
  CAMERA_TRACK* chosen = nullptr;
  for (CAMERA_TRACK* t = head; t; t = t->next) {
    gCameraZoneCurrent = t;
    // The list is kept in ascending use order, so the first track with a clear path is also the
    // least used of the clear ones.
    if (gCameraZoneHold || cameraAnimPathClear(&gCameraZoneOrigin.matrix, object->room, t)) {
      chosen = t;
      break;
    }
  }
  if (!chosen) return nullptr;
  ++chosen->useCount;
  // Stable bubble sort of the list by ascending use count: the next choice prefers tracks used
  // less often.
  for (bool swapped = true; swapped;) {
    // The strict comparison keeps equal counts in order, so tracks take turns: with A, B and C all
    // at 0, choosing A raises it to 1 and leaves B, C, A. The sort may change the animation's list
    // head, so the local head is stale from here on.
    swapped = false;
    CAMERA_TRACK** link = &animation->cameraTracks;
    while (*link && (*link)->next) {
      CAMERA_TRACK* a = *link;
      CAMERA_TRACK* b = a->next;
      if (b->useCount < a->useCount) {
        a->next = b->next;
        b->next = a;
        *link = b;
        swapped = true;
      }
      link = &(*link)->next;
    }
  }
  return chosen;
}
