// Weather: the record, its start and stop, the per-draw step (morph, sounds, exposure, wind, the
// rain and snow rules that bend their particle definitions to the wind) and the two full-screen
// windscreen layers.
#include "psys/weather.h"

#include <cmath>

#include "camera/camera.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roomneeds.h"  // gSensesState
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effectsneeds.h"
#include "psys/noise.h"
#include "psys/psysdef.h"
#include "psys/screenfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/world.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {

// Each running step flows one way: weather_update advances the morph, picks sounds and clip room,
// eases exposure and wind, and lets the rain or snow rule write weather.wind and answer a count.
// That count becomes layerAlpha, and both go to drawLayers. The global record keeps the last wind
// and alpha, so a draw with no frame time repeats the picture without advancing anything.
// weather_set has to run first, since it makes the particle systems and wind channels the step
// reads. The precipitation itself is drawn elsewhere; only the two layers are drawn here.
constexpr float kPi = 3.14159265f;
constexpr float kDown = 4.712389f;  // three quarters of a turn: straight down
constexpr int32_t kLayerSprite = 112;
constexpr uint32_t kRoomOutdoor = 0x1000;  // the room model's outdoor flag
constexpr float kSoundFade = 2.0f;

// The channel draws its phase afresh at its first sample.
void quietChannel(NOISE_CHANNEL* c) {
  c->phase = -1.0f;
  c->octaves = 3;
  c->frequency = 1.0f;
  c->scale = 0.0f;
}
void setChannel(NOISE_CHANNEL* c, uint32_t octaves, float frequency, float scale) {
  noise_channel_init(c, octaves, frequency);
  c->scale = scale;
}

// Subtracting the floor from a tiny negative number can round up to exactly 1.0, which is folded
// back to 0 so that the result stays in [0, 1).
float frac(float x) {
  if (!std::isfinite(x)) return 0.0f;
  const float f = x - std::floor(x);
  return f >= 1.0f ? 0.0f : f;
}
// Brings a difference of two angles to the short way round: 3.1 - (-3.1) = 6.2 becomes about
// -0.083, so turning past the half turn does not jerk the layers.
float wrapAngle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a + kPi, 2.0f * kPi);
  if (a < 0) a += 2.0f * kPi;
  return a - kPi;
}
float clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }
// A definition's 16-bit count from a value that may be out of range (a morphed parameter).
uint16_t count16(float x) {
  // Written as a negated test so that NaN also gives 0; converting NaN or an out-of-range float to
  // an integer is undefined.
  if (!(x > 0.0f)) return 0;
  return x >= 65535.0f ? uint16_t(65535) : uint16_t(x);
}

void newJitters(WEATHER_LAYER* l) {
  l->jitterU = float(ranrot_float(0.0f, 0.99f));
  l->jitterV = float(ranrot_float(0.0f, 0.99f));
}
void resetLayers() {
  weather.layers[0] = WEATHER_LAYER{};
  weather.layers[1] = WEATHER_LAYER{};
  // Half a cycle apart from the first layer. Both layers are moved by the same depth step, so one
  // is near its strongest while the other fades through zero.
  weather.layers[1].u = weather.layers[1].v = weather.layers[1].depth = 0.5f;
  newJitters(&weather.layers[0]);
  newJitters(&weather.layers[1]);
}

bool roomOutdoors(int32_t id) {
  // A room with no scene object or no model counts as indoors.
  const ROOM* r = roomGet(id);
  return r && r->sceneObject && r->sceneObject->model && (r->sceneObject->model->flags & kRoomOutdoor);
}
// An outdoor room among the rooms the camera's pass saw through its portals.
bool seesOutdoorRoom() {
  for (int32_t i = 0; i < roomVisibleCount && i < ROOM_VISIBLE_MAX; ++i)
    if (roomVisibleList[i] && roomOutdoors(roomVisibleList[i]->id)) return true;
  return false;
}

ParticleSystem* live(int i) { return weather.handles[i] ? particlemgr_get(weather.handles[i]) : nullptr; }
void setEmitting(ParticleSystem* s, bool on) {
  // Callers pass the result of live() straight in; snow outside mission 2 has no noise system, for
  // instance.
  if (!s) return;
  if (on) s->flags |= PSYS_EMITTING;
  else s->flags &= ~PSYS_EMITTING;
}

void fadeOutSounds() {
  // The handles are kept, so a loop that is still fading when the camera comes back outdoors can
  // be faded in again instead of being started twice.
  for (uint32_t h : weather.sound.handles)
    if (h && sndscript_is_playing(h)) sndscript_fade_out(h, kSoundFade);
}

void updateSounds(CAMERA* camera) {
  WEATHER::Sound& s = weather.sound;
  // Seeing an outdoor room through a portal is enough to keep the loops going, but a non-zero
  // gSensesState silences them even outdoors.
  const bool indoors = (!roomOutdoors(roomGetCameraRoom(camera)) && !seesOutdoorRoom()) || gSensesState != 0;
  s.outdoorsBefore = s.outdoors;
  s.outdoors = indoors ? 0 : 1;
  if (indoors) {
    // Acts on the change only: the fade is asked for on the first indoor step, and fadedOut holds
    // off a second one until the camera has been outdoors again.
    if (s.outdoorsBefore && !s.fadedOut) {
      fadeOutSounds();
      s.fadedOut = 1;
    }
    return;
  }
  if (s.outdoorsBefore) return;
  s.fadedOut = 0;
  const xmathVector* at = cameraGetPosition(camera);
  for (int i = 0; i < 2; ++i) {
    SNDSCRIPT_INSTRUCTION* script = s.scripts[i];
    if (!script) continue;
    script->volume = 50;
    // Only a loop that has ended or was never started gets a new instance; one caught in its
    // fade-out keeps its handle.
    if (!(s.handles[i] && sndscript_is_playing(s.handles[i])))
      s.handles[i] = sndemit_play_global_soundscript(at ? &at->x : nullptr, script, 1.0f, __FILE__, __LINE__);
    if (s.handles[i]) sndscript_fade_in(s.handles[i], kSoundFade);
  }
}

void stepMorph() {
  WEATHER::Morph& m = weather.morph;
  if (!m.active) return;
  const float f = (gWorldTime - m.start) / m.duration;
  // The flag drops before the values are written, so the closing step still lands on the targets
  // through the clamp. Example: start 10, duration 2, time 11 gives f = 0.5, and a density going
  // from 1 to 3 stands at 2.
  if (f > 1.0f) m.active = 0;
  const float k = clamp01(f);
  float* values[3] = {&weather.density, &weather.windscreenDelay, &weather.intensity};
  for (int i = 0; i < 3; ++i) *values[i] = m.from[i] + (m.to[i] - m.from[i]) * k;
}

void drawLayer(CAMERA* camera, WEATHER_LAYER* l, const xmathVector& wind, float alpha, float exposure) {
  if (alpha == 0.0f || !camera || !camera->object) return;
  const xmathMatrix* A = cameraGetAttachMatrix(camera, gPrevMatrixBuffer);
  const xmathMatrix* B = cameraGetAttachMatrix(camera, gMatrixBuffer);
  const bool moving = gFrameTime > 0.0f;
  xmathVector world{0, 0, 0};
  // Previous position minus present one: the layers move against the camera. With no frame time
  // the step stays zero and the layer is redrawn where it was.
  if (moving) world = {A->m[12] - B->m[12], A->m[13] - B->m[13], A->m[14] - B->m[14]};
  // The wind is a distance per sixtieth of a second, so a frame of 1/30 s counts it twice.
  const float w = gFrameTime * 60.0f;
  world.x -= wind.x * w, world.y -= wind.y * w, world.z -= wind.z * w;
  xmathVector m;
  xmathTransformDirection(&camera->view[gMatrixBuffer & 1], &world, &m);

  l->depth = frac(l->depth + m.z * 0.07f);
  l->prevT = l->t;
  l->t = 1.0f - l->depth;
  // A jump of more than half means the depth wrapped round. The texture is moved to a new random
  // place then, while the sine in the opacity is close to zero and the change cannot be seen.
  if (std::fabs(l->t - l->prevT) > 0.5f) newJitters(l);
  const float t = l->t;
  l->u = frac(l->u + m.x * t * 0.07f);
  l->v = frac(l->v + m.y * t * 0.07f);

  auto yawPitch = [](const xmathMatrix* x, float* yaw, float* pitch) {
    // Rounding can push a matrix element slightly past 1, where asin would answer NaN and spoil
    // the scroll.
    const float y = x->m[9] < -0.99999f ? -0.99999f : x->m[9] > 0.99999f ? 0.99999f : x->m[9];
    *pitch = -std::asin(y);
    *yaw = -std::atan2(x->m[8], x->m[10]);
  };
  if (moving) {
    float yawA, pitchA, yawB, pitchB;
    yawPitch(A, &yawA, &pitchA);
    yawPitch(B, &yawB, &pitchB);
    l->turnYaw = frac(l->turnYaw + wrapAngle(yawA - yawB) * t * 0.8f);
    l->turnPitch = frac(l->turnPitch + wrapAngle(pitchA - pitchB) * t);
  }

  // The window's width in texture units, 0.1 to 1.1. The (1 - s) / 2 terms keep it centred: t =
  // 0.5 gives s = 0.6 and an offset of 0.2, so it spans 0.2 to 0.8 before scroll and jitter. A
  // shrinking window magnifies the texture, as if it came nearer.
  const float s = t + 0.1f;
  const float u0 = frac(l->turnYaw + l->u) + l->jitterU + (1.0f - s) * 0.5f;
  const float v0 = frac(l->turnPitch + l->v) + l->jitterV + (1.0f - s) * 0.5f;
  float a = std::sin(t * kPi) * alpha * exposure;
  // By this point the scroll has already advanced, so a layer too faint to draw keeps moving. NaN
  // stops here too.
  if (!(a > 0.0f)) return;
  if (a > 510.0f) a = 510.0f;
  // Halves the opacity to fit a byte: 201.7 becomes 200, then 100, and the cap of 510 gives 255.
  const uint32_t alphaByte = (uint32_t(a) & ~1u) / 2;
  if (alphaByte == 0 || primsVertexRoom() < 4) return;
  PRIM_BLOCK* b = primsOpen(camera, nullptr, PRIMORDER_OVERLAY);
  if (!b) return;
  primsSetMatrix(b, nullptr, 0);
  primsSetUnitScreenTransform(b, 0.0f, 0.0f);
  primsSetBlend(b, 3);
  primsSetTextureWrap(b, 1, 1);
  primsSetTextureFromVRAMTGA(b, kLayerSprite);
  const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  const float uvs[8] = {u0, v0, u0 + s, v0, u0, v0 + s, u0 + s, v0 + s};
  const uint32_t colour = 127u | 127u << 8 | 127u << 16 | alphaByte << 24;
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

void drawLayers(CAMERA* camera, const xmathVector& wind, float alpha) {
  for (WEATHER_LAYER& l : weather.layers) drawLayer(camera, &l, wind, alpha, weather.exposure);
}

// Both steps answer the precipitation count that sets the layers' strength.
float stepRain(CAMERA* camera, bool outdoors) {
  // Reaches full at a strength of 0.6. Strength 0.3 gives f = 0.5 and a count of 30; the range is
  // 15 to 45.
  const float f = std::fmin(weather.strength * 1.6666666f, 1.0f);
  const float count = f * 30.0f + 15.0f;
  ParticleSystem* rain = live(0);
  ParticleSystem* screen = live(1);
  ParticleSystem* noise = live(2);
  // With a system missing the rule leaves the definitions and weather.wind as they were, but the
  // layers still get their count.
  if (!rain || !screen || !noise || !camera) return count;
  noise->def->alpha.maximum = weather.intensity * 5.0f;
  PSYSDEF* d = rain->def;
  d->minBurst = d->maxBurst = count16(weather.density * 128.0f);
  d->yaw = weather.windAngle;
  d->angleSpread = 5.0f;
  // Slants the rain off the vertical. Strength 0.3 at intensity 1 adds 0.72 radians, so D is about
  // 0.66 sideways and 0.75 down.
  d->pitch = weather.strength * weather.intensity * 2.4f + kDown;
  const float yaw = d->yaw, pitch = d->pitch;
  const xmathVector D{std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
  xmathVector c;
  xmathTransformDirection(&camera->view[gMatrixBuffer & 1], &D, &c);
  c.x = -c.x;
  const float len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
  const float nz = c.z / len;
  // An interval from how the fall lies to the camera's z axis: nz = 1 gives 10, nz = 0 gives 5,
  // and nz = -1 gives 0, raised to 1. A fall with no length leaves r as NaN, which the tests below
  // allow for.
  float r = 10.0f - (1.0f - nz) * 0.5f * 10.0f;
  if (r < 1.0f) r = 1.0f;
  if (outdoors) {
    setEmitting(screen, std::isnan(r) || r <= 7.0f);
    setEmitting(noise, true);
  } else {
    setEmitting(screen, false);
    setEmitting(noise, false);
  }
  PSYSDEF* w = screen->def;
  const float flat = std::sqrt(c.x * c.x + c.y * c.y);
  if (flat > 0.0f && std::isfinite(flat)) w->yaw = std::atan2(c.x / flat, c.y / flat);
  // A direction with no length (a view matrix gone flat) keeps the last interval.
  if (std::isfinite(r)) w->minInterval = w->maxInterval = count16(weather.windscreenDelay + r);
  w->speed = (std::fabs(c.x) + c.y * c.y) * 0.0004f;
  float params[7];
  if (get_particle_system_params(screen->handle, params)) set_particle_system_params(screen->handle, params);
  // The constant -0.2 keeps the layers streaming down even in a weak wind.
  weather.wind = {D.x * weather.strength, weather.strength * 0.4f * D.y - 0.2f, D.z * weather.strength};
  return count;
}

float stepSnow(bool outdoors) {
  ParticleSystem* snow = live(0);
  ParticleSystem* screen = live(1);
  ParticleSystem* noise = live(2);
  setEmitting(screen, outdoors);
  setEmitting(noise, outdoors);
  const bool mission2 = (gMission & 0xFFFF) == 2;
  float f, pitch, count;
  PSYSDEF* d;
  // Mission 2 scales for a much stronger wind: strength 1.5 gives f = 0.5 and a count of 55, where
  // elsewhere f is already full at 0.6.
  if (mission2 && snow && screen && noise) {
    f = clamp01(weather.strength / 3.0f);
    count = f * 30.0f + 40.0f;
    d = snow->def;
    d->speed = 0.5f;
    d->widthFactor = 5.0f;
    pitch = f + kDown;
  } else if (!mission2 && snow && screen) {
    f = clamp01(weather.strength * 1.6666666f);
    count = f * 30.0f + 15.0f;
    d = snow->def;
    d->speed = f * 0.4f;
    d->widthFactor = 2.0f;
    pitch = weather.strength * 2.4f + kDown;
  } else {
    // A count of 0 makes the layers' opacity 0, so they are neither drawn nor scrolled until the
    // systems exist.
    return 0.0f;
  }
  d->pitch = pitch;
  d->yaw = 2.0f * weather.windAngle;
  d->angleSpread = 20.0f;
  snow->update_derived();
  const float yaw = d->yaw;
  const float k = mission2 ? 1.0f : 0.3f;
  // The fall has no vertical part here; snow moves the layers sideways only, and outside mission 2
  // at 0.3 of the force.
  weather.wind = {std::cos(pitch) * std::cos(yaw) * f * k, 0.0f, std::cos(pitch) * std::sin(yaw) * f * k};
  return count;
}

}  // namespace

WEATHER weather;

WEATHER::WEATHER() {
  quietChannel(&windDirection);
  quietChannel(&windStrength);
}

CAMERA* weather_camera() {
  if (gCurrentCamera) return gCurrentCamera;
  if (gCutsceneCamera) return gCutsceneCamera;
  return gSceneList ? gSceneList->cameras : nullptr;
}

void weather_set(int32_t kind, SCENE* scene) {
  // The loops of the last weather fade out rather than play on with nobody holding their handles.
  fadeOutSounds();
  weather.kind = kind;
  gWeatherStrategy = 0;
  gWeatherClipRoom = -1;
  // Forgets the loop handles, which is why the fade-out comes before it. With outdoors back at 0,
  // the next outdoor step starts the new loops.
  weather.sound = WEATHER::Sound{};
  weather.morph.active = 0;
  weather.density = weather.windscreenDelay = weather.intensity = 1.0f;
  // A cutscene shows the layers at full from the first frame, and the zero rate holds them there
  // indoors as well. In play they need 30 outdoor steps to come up from 0.
  if (gCutsceneActive) {
    weather.exposure = 1.0f;
    weather.exposureRate = 0.0f;
  } else {
    weather.exposure = 0.0f;
    weather.exposureRate = 0.033333335f;
  }
  switch (kind) {
    case WEATHER_NONE:
      for (uint32_t& h : weather.handles) {
        if (h) kill_particle_system(h, 0);
        h = 0;
      }
      return;
    case WEATHER_RAIN:
    case WEATHER_SNOW: {
      const bool mission2 = (gMission & 0xFFFF) == 2;
      setChannel(&weather.windDirection, 2, 0.06f, kPi);
      setChannel(&weather.windStrength, 2, kind == WEATHER_SNOW && mission2 ? 2.0f : 0.35f, 1.0f);
      weather.windAngle = 0.0f;
      weather.strength = 0.0f;
      weather.baseStrength = kind == WEATHER_SNOW && mission2 ? 5.0f : 0.3f;
      const xmathVector origin{0, 0, 0};
      auto make = [&](const char* name) {
        return create_particle_system(name, &origin, nullptr, nullptr, -1, 1.0f, scene, -1, 0);
      };
      if (kind == WEATHER_RAIN) {
        weather.handles[0] = make("m7rain");
        weather.handles[1] = make("m7windscreenrain");
        weather.handles[2] = make("m7windscreennoise");
        weather.sound.scripts[0] = sndscript_find("Rain_L");
        weather.sound.scripts[1] = sndscript_find("m1wind_L");
      } else {
        weather.handles[0] = make("m1turbsnow");
        weather.handles[1] = make("m3windscreensnow");
        weather.handles[2] = mission2 ? make("m7windscreennoise") : 0;
        weather.sound.scripts[0] = sndscript_find("m1wind_L");
      }
      weather.handles[3] = 0;
      resetLayers();
      return;
    }
    case WEATHER_LAYERS_ONLY:
      weather.exposure = 1.0f;
      resetLayers();
      // Nothing shows until weather_morph raises the intensity; at 1.0 the layers get an opacity
      // of 20.
      weather.intensity = 0.0f;
      return;
    default:
      return;
  }
}

void weather_morph(float density, float windscreenDelay, float intensity, float seconds) {
  if (!ASSERT(seconds > 0.0f, "Invalid morph you muppet")) return;
  WEATHER::Morph& m = weather.morph;
  // Starting from the present values lets a new morph replace a running one without a jump.
  m.from[0] = weather.density, m.from[1] = weather.windscreenDelay, m.from[2] = weather.intensity;
  m.to[0] = density, m.to[1] = windscreenDelay, m.to[2] = intensity;
  m.start = gWorldTime;
  m.duration = seconds;
  m.active = 1;
}

void weather_update() {
  CAMERA* camera = weather_camera();
  if (weather.kind == WEATHER_NONE) return;
  if (weather.kind == WEATHER_LAYERS_ONLY) {
    if (gFrameTime > 0.0f) stepMorph();
    drawLayers(camera, xmathVector{0, 0, 0}, weather.intensity * 20.0f);
    return;
  }
  if (!(gFrameTime > 0.0f)) {
    drawLayers(camera, weather.wind, weather.layerAlpha);
    return;
  }
  stepMorph();
  if (camera) {
    updateSounds(camera);
    ROOM* room = nullptr;
    int32_t flag = 0;
    gWeatherStrategy = screenfxRoomKind(camera, &room, &flag);
    gWeatherClipRoom = room ? room->id : -1;
  } else {
    gWeatherStrategy = 0;
    gWeatherClipRoom = -1;
  }
  // With no camera the weather counts as outdoors, so exposure keeps rising.
  const bool outdoors = !camera || roomOutdoors(roomGetCameraRoom(camera));
  weather.exposure = clamp01(weather.exposure + (outdoors ? weather.exposureRate : -weather.exposureRate));

  // Each step closes 1% of the gap to the sampled direction, and 2% for the strength below,
  // whatever the frame time.
  weather.windAngle += (noise_channel_sample(&weather.windDirection) - weather.windAngle) * 0.01f;
  weather.strength +=
      (noise_channel_sample(&weather.windStrength) + weather.baseStrength - weather.strength) * 0.02f;
  // The floor is written as a negated test so that NaN is replaced as well.
  if (!(weather.strength >= 0.15f)) weather.strength = 0.15f;

  const float count = weather.kind == WEATHER_RAIN   ? stepRain(camera, outdoors)
                      : weather.kind == WEATHER_SNOW ? stepSnow(outdoors)
                                                     : 0.0f;
  // Kept in the record for draws while time stands still. Rain at strength 0.6 gives 45 * 0.6 = 27
  // with gSensesVision at 0 and intensity 1.
  weather.layerAlpha = count * 0.6f * (1.0f - gSensesVision) * weather.intensity;
  drawLayers(camera, weather.wind, weather.layerAlpha);
}
