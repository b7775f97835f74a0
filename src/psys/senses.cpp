// The hero's senses view, the strike ghost and the awareness markers.
#include "psys/senses.h"

#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "collision/room.h"
#include "core/platform/vyx/plat.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "psys/screenfx.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/sceneneeds.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsense.h"
#include "sound/sndsys.h"

// Runs the senses view as one blend value that climbs to 1 on entry and falls to 0 on exit, with
// sounds, pitch and music following it. The regular update moves the blend and derives the phase
// and vision from it. Two other displays read those results: a ghost with the player's model that
// acts out an offered strike while vision is exactly 1, and markers on other characters that fade
// with vision. The ghost is started by one call and from then on driven by its own object handler.
int32_t gSensesState = SENSES_OFF;
float gSensesBlend = 0.0f;
float gSensesFirstHalf = 0.0f;
float gSensesRoomFx = -1.0f;
int32_t gSensesForced = 0;
SNDSCRIPT_INSTRUCTION* gRavvikSensesInSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gRavvikSensesLoopSFX = nullptr;
SNDSCRIPT_INSTRUCTION* gRavvikSensesOutSFX = nullptr;
SENSES_VIEW gSensesView;
STRIKE_GHOST_VIEW gStrikeGhostView;
STRIKE_GHOST gStrikeGhost;
// The grey view of the vitals while the view is in its second half; the heartbeat and the flash
// have no writer in the effects layer.
int32_t gEffectsViewMode = 0;
float gEffectsHeartbeat = 0.0f;
uint32_t gEffectsFlashState = 0;

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The step is cut short at the target, so the value cannot overshoot: 0.8 towards 1 with a step of
// 0.5 gives 1.
float moveTowards(float value, float target, float step) {
  if (value < target) return std::fmin(value + step, target);
  return std::fmax(value - step, target);
}

void stopScript(uint32_t& handle) {
  if (handle) sndscript_stop(handle, 1);
  handle = 0;
}

uint32_t playShared(SNDSCRIPT_INSTRUCTION* script) {
  return script ? sndemit_play_global_soundscript(nullptr, script, 1.0f, __FILE__, __LINE__) : 0;
}

bool playerCanSense() {
  LEVEL_OBJECT* p = gPlayerLevelObject;
  const AI_DATA* a = p ? p->ai : nullptr;
  // The hero's own reading of the senses button already drops the flag while rage runs, in the
  // last mission and while the toxic meter weakens him: nothing else blocks the view.
  return a && (a->charFlags & HF_SENSES) && a->currentState;
}

void setMusicFromBlend() { musicApplyVolume((1.0f - gSensesBlend) * gMusicLevel); }

// The small shakes and rumble of carried-item holders near the player in the full view.
void shakeNearbyObjects() {
  // The exact comparison works because the blend is clamped to 1, and (1 - 0.5) x 2 is exactly 1.
  if (gSensesVision != 1.0f || gSensesPhase != 2 || !gPlayerLevelObject) return;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    const CARRIED_BLOCK* carried = static_cast<const CARRIED_BLOCK*>(o->carried);
    if (!carried || !carried->slots[0].used || (o->worldFlags & LEVEL_OBJECT_OUT_OF_WORLD) || !o->sceneObject) continue;
    xmathVector at;
    objectGetPosition(o->sceneObject, &at, 0, 0);
    const float d = xmathDistance(&at, &gPlayerPosition);
    if (d >= 4.0f) continue;
    // At distance 3 this is 0.125 times a random factor from 0.9 to just under 1.1, so about 0.11
    // to 0.14. At distance 0 it would be at least 0.45 and is capped at 0.25, which makes a rumble
    // of 128.
    const float strength =
        std::fmin((4.0f - d) * 0.25f * 0.5f * (0.9f + float(effectsRandom() % 1000) * 0.0002f), 0.25f);
    // The timer is shared by all holders, so at most one object shakes in a pass, the first in
    // list order. The rumble below is requested for each holder in range.
    if (gWorldTime > gSensesView.nextShakeTime) {
      levelObjectShake(o, strength * 1.5f);
      gSensesView.nextShakeTime = gWorldTime + float(effectsRandom() % 1000) * 0.0005f;
    }
    inputRequestRumble(&gPad, 0, uint32_t(strength * 512.0f));
  }
}

}  // namespace

// Reads a float stored in the room model's raw data. A missing room or model, data too short to
// hold it, or a value that is not finite gives 0.
float effectsRoomScreenFxValue(int32_t roomId) {
  const ROOM* room = roomId >= 0 ? roomGet(roomId) : nullptr;
  const MODEL* model = room && room->sceneObject ? room->sceneObject->model : nullptr;
  if (!model || !model->body || model->size < MODEL_SCREEN_EFFECT_OFFSET + 4) return 0.0f;
  const uint8_t* p = model->body + MODEL_SCREEN_EFFECT_OFFSET;
  const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return std::isfinite(value) ? value : 0.0f;
}

void effectsInitSenses() {
  gSensesState = SENSES_OFF;
  gSensesBlend = 0.0f;
  gSensesFirstHalf = 0.0f;
  gSensesPhase = 0;
  gSensesVision = 0.0f;
  gEffectsViewMode = 0;
  gSensesForced = 0;
  gSensesRoomFx = -1.0f;
  gSensesView = SENSES_VIEW{};
  gSensesView.nextShakeTime = gWorldTime;
}

bool effectsSensesRequested() { return playerCanSense(); }

void effectsSensesOn(int32_t force) {
  // A forced start gets past the director camera, but not past an entry already under way. The
  // blend is left as it is, so a start during the fade-out climbs from the current value.
  if (gSensesState == SENSES_SWITCHING_ON || (!force && gDirectorCamActive)) return;
  gSensesForced = force;
  plat_debug_printf("Stopping ENTER sound\n");
  stopScript(gSensesView.enterSound);
  gSensesState = SENSES_SWITCHING_ON;
  sndsense_start_all();
  gSensesView.enterStarted = 0;
}

void effectsSensesOff() {
  if (gSensesState == SENSES_SWITCHING_OFF) return;
  if (gSensesView.enterSound) {
    plat_debug_printf("Fading out ENTER sound\n");
    sndscript_fade_out(gSensesView.enterSound, 0.5f);
  }
  // The loop begins when the view is fully on, so the exit sound is played just for a completed
  // entry; one broken off early simply fades its enter sound.
  if (gSensesView.loopSound) {
    plat_debug_printf("Stopping LOOPED sound\n");
    stopScript(gSensesView.loopSound);
    plat_debug_printf("Starting EXIT sound\n");
    playShared(gRavvikSensesOutSFX);
  }
  sndsys_set_global_pitch(1.0f);
  sndsense_fade_all();
  musicApplyVolume(gMusicLevel);
  gSensesState = SENSES_SWITCHING_OFF;
}

void effectsCancelSenses() {
  // The check matters because effectsSensesOff does not test for SENSES_OFF itself and would start
  // a fade-out from a view that is already off.
  if (gSensesState != SENSES_OFF) effectsSensesOff();
}

void effectsSnapRoomScreenFx(CAMERA* camera) {
  gSensesRoomFx = effectsRoomScreenFxValue(gPlayerRoom);
  if (camera) camera->flags |= 0x40000;
}

void effectsUpdateSenses(float dt) {
  // The blur follows the hero's rage.
  const AI_DATA* a = gPlayerLevelObject ? gPlayerLevelObject->ai : nullptr;
  gScreenBlurStrength = clamp01(moveTowards(gScreenBlurStrength, a && a->rageActive ? 1.0f : 0.0f, dt));
  // The room value eases toward the player's room's.
  const float target = effectsRoomScreenFxValue(gPlayerRoom);
  // Exactly -1 marks a value not yet set, so the first update after the reset takes the room's
  // value at once instead of easing to it.
  gSensesRoomFx = gSensesRoomFx == -1.0f ? target : moveTowards(gSensesRoomFx, target, gSensesView.roomRate * dt);

  const bool can = playerCanSense();
  // A start refused because of the director camera leaves the state off, so it is tried again on
  // the next update. During a fade-out a new request waits until the state is off.
  if (gSensesState == SENSES_OFF) {
    if (can) effectsSensesOn(0);
  } else if (!can) {
    effectsSensesOff();
  }
  shakeNearbyObjects();

  switch (gSensesState) {
    case SENSES_SWITCHING_ON:
      gSensesBlend = clamp01(gSensesBlend + dt / gSensesView.enterTime);
      setMusicFromBlend();
      // The sound waits until the blend reaches 0.3; enterStarted keeps it from being played again
      // on the following updates.
      if (gSensesBlend >= 0.3f && !gSensesView.enterStarted) {
        plat_debug_printf("Starting ENTER sound\n");
        gSensesView.enterSound = playShared(gRavvikSensesInSFX);
        gSensesView.enterStarted = 1;
      }
      if (gSensesBlend >= 1.0f) {
        // This update still goes on to the phase code below, which sets phase 2 and vision 1. From
        // the next one the SENSES_ON case returns early, so those values have to be right by then.
        gSensesState = SENSES_ON;
        plat_debug_printf("Starting looped sound\n");
        gSensesView.loopSound = playShared(gRavvikSensesLoopSFX);
        sndsys_set_global_pitch(gSensesView.pitch);
        plat_debug_printf("Senses Entered(ON)\n");
      }
      break;
    case SENSES_SWITCHING_OFF:
      gSensesBlend -= dt / gSensesView.exitTime;
      if (gSensesBlend <= 0.0f) {
        gSensesBlend = 0.0f;
        gSensesState = SENSES_OFF;
      }
      setMusicFromBlend();
      break;
    case SENSES_ON:
      musicApplyVolume(0.0f);
      return;  // the phase keeps its last values: the second half, full vision
    default: break;
  }

  if (gSensesState == SENSES_OFF) {
    gSensesPhase = 0;
    gSensesVision = 0.0f;
    gSensesFirstHalf = 0.0f;
  } else if (gSensesBlend >= 0.5f) {
    // The blend is split into two ramps: 0.25 gives phase 1 with a first half of 0.5, and 0.75
    // gives phase 2 with vision 0.5. At 0.5 phase 2 begins with vision still 0.
    gSensesPhase = 2;
    gSensesFirstHalf = 0.0f;
    gSensesVision = (gSensesBlend - 0.5f) * 2.0f;
  } else {
    gSensesPhase = 1;
    gSensesFirstHalf = gSensesBlend * 2.0f;
    gSensesVision = 0.0f;
  }
  gEffectsViewMode = gSensesPhase == 2 ? 2 : 0;
}

// ---------------------------------------------------------------- the strike ghost

namespace {

constexpr uint32_t kGhostHidden = 0x40 | 0x200000 | OBJECT_FORCED_VISIBLE;

const ANIM_INSTANCE* ghostAnimation(const SCENE_OBJECT* o) {
  for (const ANIM_INSTANCE* i = o ? o->animations : nullptr; i; i = i->next)
    if (i->id == gStrikeGhostView.animation && !(i->flags & ANIM_STOPPED)) return i;
  return nullptr;
}

void startFadingOut() {
  // State 1 is fading in, 2 fully shown, 3 fading out and 0 none. Repeated calls do no harm, since
  // 3 and 0 are left alone, and a ghost stopped while fading in shrinks from the size it had
  // reached.
  if (gStrikeGhostView.state == 1 || gStrikeGhostView.state == 2) {
    gStrikeGhostView.state = 3;
    if (gStrikeGhostView.fade > 1.0f) gStrikeGhostView.fade = 1.0f;
  }
}

int32_t strikeGhostHandler(SCENE_OBJECT* o, uint32_t event, uintptr_t) {
  if (event == OBJECT_EVENT_DESTROY) {
    if (gStrikeGhostView.object == o) gStrikeGhostView = STRIKE_GHOST_VIEW{};
    return 1;
  }
  if (event != OBJECT_EVENT_FRAME || gStrikeGhostView.state == 0) return 1;
  STRIKE_GHOST_VIEW& g = gStrikeGhostView;
  const ANIM_INSTANCE* anim = ghostAnimation(o);
  if (!anim || gSensesState == SENSES_OFF || !g.target || !g.target->sceneObject) {
    effectsEndStrikeGhost();
    return 1;
  }
  const float length = anim->animation ? animDuration(anim->animation) : 0.0f;
  xmathVector target;
  objectGetPosition(g.target->sceneObject, &target, 0, 0);
  xmathMatrix& placed = g.placement[gPrevMatrixBuffer & 1];
  // Measured from the stored placement before this frame's motion is applied, and without height.
  // Offsets of 0.3 and 0.2 give 0.13, below the limit of 0.16, so the ghost fades out when it gets
  // that close to the target.
  const float dx = placed.m[12] - target.x, dz = placed.m[14] - target.z;
  if ((length > 0.0f && anim->time > length * 0.5f) || gSensesVision != 1.0f || dx * dx + dz * dz < 0.4f * 0.4f)
    startFadingOut();
  // The stored placement follows the animation's root motion.
  placed = g.placement[gMatrixBuffer & 1];
  if (o->ground) {
    if (o->ground[3] != 0.0f) {
      xmathMatrix turned;
      xmathRotateMatrixWorldY(&placed, &turned, o->ground[3]);
      // The position is put back so that the turn changes just the axes; the root motion's own
      // offset is added afterwards.
      turned.m[12] = placed.m[12], turned.m[13] = placed.m[13], turned.m[14] = placed.m[14];
      placed = turned;
    }
    placed.m[12] += o->ground[0], placed.m[13] += o->ground[1], placed.m[14] += o->ground[2];
  }
  if (g.state == 1) {
    // The step is per frame event and not scaled by time: seven steps take the fade from 0 to 1.
    g.fade += 0.15f;
    if (g.fade >= 1.0f) g.fade = 1.0f, g.state = 2;
  } else if (g.state == 3) {
    g.fade -= 0.15f;
    if (g.fade <= 0.0f) {
      effectsEndStrikeGhost();
      return 1;
    }
  }
  xmathMatrix m = placed;
  // Scales the x and z axes but not y, so the ghost grows from a thin upright sliver to full
  // width. The scaling goes into a copy, because scaling the stored placement would add up from
  // frame to frame.
  if (g.state != 2)
    for (int i = 0; i < 3; ++i) m.m[i] *= g.fade, m.m[8 + i] *= g.fade;
  o->placement[gPrevMatrixBuffer & 1] = m;
  o->flags |= OBJECT_FORCED_VISIBLE;
  return 1;
}

}  // namespace

void effectsInitStrikeGhost() {
  gStrikeGhostView = STRIKE_GHOST_VIEW{};
  gStrikeGhost = STRIKE_GHOST{};
}

// The object is kept for the next ghost and merely loses its forced visibility. Setting lastTime
// starts the pause of 1.0 that effectsShowStrikeGhost checks.
void effectsEndStrikeGhost() {
  STRIKE_GHOST_VIEW& g = gStrikeGhostView;
  g.state = 0;
  g.target = nullptr;
  if (g.object) g.object->flags &= ~OBJECT_FORCED_VISIBLE;
  g.lastTime = gWorldTime;
}

void effectsFadeStrikeGhost() { startFadingOut(); }

void effectsShowStrikeGhost(LEVEL_OBJECT* character, const xmathMatrix* placement, uint32_t animation) {
  // What the strike selection offers this frame.
  gStrikeGhost.character = placement ? character : nullptr;
  // The offer is published before the senses are tested, so gStrikeGhost is up to date even while
  // no ghost may be shown.
  gStrikeGhost.animation = gStrikeGhost.character ? animation : 0;
  if (gStrikeGhost.character) gStrikeGhost.placement = *placement;

  STRIKE_GHOST_VIEW& g = gStrikeGhostView;
  if (gSensesState == SENSES_OFF || gSensesVision != 1.0f) return;
  if (!gStrikeGhost.character) {
    // Renewed on each call without an offer, so a strike has to stay on offer for 1.0 of world
    // time before its ghost appears.
    g.lastTime = gWorldTime;
    startFadingOut();
    return;
  }
  // A character who already has the ghost does not restart it. Another one can take it over
  // without a pause, as lastTime is not renewed when a ghost starts.
  if (character == g.target || gWorldTime < g.lastTime + 1.0f || !character->sceneObject) return;
  SCENE* scene = scenehooks::gameScene();
  SCENE_OBJECT* player = gPlayerSceneObject;
  if (!scene || !player || !player->model) return;
  xmathVector at;
  objectGetPosition(character->sceneObject, &at, 0, 0);
  const xmathVector from{at.x, at.y + 1.0f, at.z};
  const xmathVector to{placement->m[12], placement->m[13] + 1.0f, placement->m[14]};
  // The ray starts in the room of the raised point, found by the move up from the target.
  const int32_t room = collisionGetRoomAfterMove(&at, &from, character->sceneObject->room);
  LOS_RAY_RESULT ray;
  // The refusal also restarts the pause, so the ray is not cast again on every call.
  if (losRayCast(room, &from, &to, 0.3f, 0x86u, &ray, 0)) {
    g.lastTime = gWorldTime;  // a wall between them: refused
    return;
  }
  if (!g.object) {
    g.object = objectCreate(scene, player->model, strikeGhostHandler);
    if (!g.object) return;
    g.object->flags = (g.object->flags | OBJECT_POSE_UNSEEN) & ~kGhostHidden;
  }
  // Both buffers are filled because the handler reads one and copies from the other; a leftover
  // placement would throw the new ghost back to its old spot.
  g.object->placement[0] = g.object->placement[1] = *placement;
  g.placement[0] = g.placement[1] = *placement;
  g.object->room = character->sceneObject->room;
  g.target = character;
  g.animation = animation;
  g.state = 1;
  g.fade = 0.0f;
  objectStopAllAnimations(g.object, 0);
  objectStartAnimation(g.object, animation, 0x4000);
  objectSetAnimationSpeed(g.object, animation, 0.5f);
}

// ---------------------------------------------------------------- awareness markers

namespace {
float gMarkerTimers[CS_MAX_CHARACTERS] = {};

// The character code's senses display: a character with a control state of its own and a scene
// object that is not drawn in the overlay.
bool showsInSenses(const LEVEL_OBJECT* c) {
  return c->ai && c->ai->currentState && c->sceneObject && !(c->sceneObject->flags & OBJECT_OVERLAY);
}
}  // namespace

bool effectsSensesMarkerLook(float d, float r, float worldTime, SENSES_MARKER_LOOK* out) {
  // Distances from 1.5 times r give no marker and leave out untouched. With r = 0 this returns
  // too, so the division below cannot be by zero.
  if (!(d < 1.5f * r)) return false;
  if (d < r) {
    out->green = 0;
    out->wobble = std::sin(worldTime * 15.0f) * 0.1f;
  } else {
    // Green rises from 0 at r to nearly 128 at the outer limit: with r = 20 and d = 25 it is 5 x
    // 128 / 10 = 64.
    const float g = (d - r) * 128.0f / (0.5f * r);
    out->green = uint8_t(g < 0.0f ? 0 : (g > 255.0f ? 255 : int32_t(g)));
    out->wobble = 0.0f;
  }
  // The size grows with distance to offset perspective: 0.6 at distance 10 and 1.5 at distance 40.
  out->halfSize = 0.3f + (1.5f - 0.3f) * d * 0.025f;
  return true;
}

void effectsDrawSensesAwareness(CAMERA* camera) {
  if (!camera || gDirectorCamActive || (camera->flags & 0x40000000u) || !gPlayerLevelObject) return;
  const uint8_t alpha = uint8_t(int32_t(gSensesVision * 128.0f));
  // The tilt toward the camera about its horizontal axis.
  const xmathMatrix& attach = camera->placement[gMatrixBuffer & 1];
  // Into the camera's axes, a turn about x, and back again: the product tilts about the camera's
  // sideways axis instead of the world's. The translation is cleared first so that only rotation
  // takes part.
  xmathMatrix attachRotation = attach, inverse, rx, step, tilt;
  attachRotation.m[12] = attachRotation.m[13] = attachRotation.m[14] = 0.0f;
  xmathTransposeRotation(&attachRotation, &inverse);
  inverse.m[12] = inverse.m[13] = inverse.m[14] = 0.0f, inverse.m[15] = 1.0f;
  xmathRotationMatrixX(&rx, -0.4f);
  xmathMultiplyMatrix(&inverse, &rx, &step);
  xmathMultiplyMatrix(&step, &attachRotation, &tilt);
  const int32_t count = gCharacterCount < CS_MAX_CHARACTERS ? gCharacterCount : CS_MAX_CHARACTERS;
  for (int32_t i = 0; i < count; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c == gPlayerLevelObject || c->objClass != 0 || c->health <= 0.0f) {
      gMarkerTimers[i] = 0.0f;
      continue;
    }
    if ((c->stateFlags & 0x80000u) || (c->flags & 0x1000000u) || (c->behaviourFlags & 0x20000u) || !showsInSenses(c))
      continue;
    if (c->ai->currentState->stateFlags & 0x4002u) continue;
    SCENE_OBJECT* body = c->sceneObject;
    xmathVector at;
    objectGetPosition(body, &at, 0, 0);
    const float d = xmathDistance(&at, &gPlayerPosition);
    const float r = stateAiGetSightRange(c);
    // Runs for characters out of sight as well. After 1.5 of unbroken engagement the marker
    // disappears, and it can return once the character is no longer engaged and the timer is back
    // at 0.
    if (stateAiIsEngaged(c)) gMarkerTimers[i] += gFrameTime;
    else gMarkerTimers[i] = 0.0f;
    SENSES_MARKER_LOOK look;
    if (!(body->seenByCameras & camera->viewBit) || alpha == 0 || gMarkerTimers[i] >= 1.5f) continue;
    // While the timer runs the marker is drawn on even frames only, which makes it flicker.
    if (gMarkerTimers[i] != 0.0f && (gFrameCount & 1)) continue;
    if (!effectsSensesMarkerLook(d, r, gWorldTime, &look)) continue;
    // The marker's frame: the character's (through its wearer's bone when worn), tilted.
    xmathMatrix own = body->placement[gMatrixBuffer & 1];
    if (body->wearer && body->wearer->boneMatrices[gMatrixBuffer & 1] && body->wearer->model &&
        body->wearBone < body->wearer->model->boneCount()) {
      xmathMatrix worn;
      xmathMultiplyMatrix(&own, &body->wearer->boneMatrices[gMatrixBuffer & 1][body->wearBone], &worn);
      own = worn;
    }
    xmathMatrix m;
    xmathMultiplyMatrix(&own, &tilt, &m);
    xmathVector root = at;
    // Bone 0 follows the animated pose, so its position is preferred to the object's own.
    if (body->boneMatrices[gMatrixBuffer & 1] && body->model && body->model->boneCount() > 0) {
      const xmathMatrix& b0 = body->boneMatrices[gMatrixBuffer & 1][0];
      root = {b0.m[12], b0.m[13], b0.m[14]};
    }
    const float s = look.halfSize;
    // The square is spanned by the tilted x and z axes, so it lies flat apart from the tilt. The
    // wobble moves its centre along x.
    const xmathVector X{m.m[0], m.m[1], m.m[2]}, Z{m.m[8], m.m[9], m.m[10]};
    const xmathVector c0{root.x + X.x * look.wobble, root.y + 1.0f + X.y * look.wobble, root.z + X.z * look.wobble};
    float q[12];
    const float sx[4] = {-1, 1, -1, 1}, sz[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      q[k * 3 + 0] = c0.x + (sx[k] * X.x + sz[k] * Z.x) * s;
      q[k * 3 + 1] = c0.y + (sx[k] * X.y + sz[k] * Z.y) * s;
      q[k * 3 + 2] = c0.z + (sx[k] * X.z + sz[k] * Z.z) * s;
    }
    static const float kUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const uint32_t colour = 0u | uint32_t(look.green) << 8 | 128u << 16 | uint32_t(alpha) << 24;
    xmathVector4 p;
    p.x = c0.x, p.y = c0.y, p.z = c0.z, p.w = 1.0f;
    if (primsVertexRoom() < 4) return;
    PRIM_BLOCK* b = primsOpen(camera, &p, PRIMORDER_OVERLAY);
    if (!b) return;
    primsSetDepthAndAlphaTest(b, 0, 0, 0, 1);
    primsSetTextureFromVRAMTGA(b, 454);
    primsAddStripCopyTextured(b, 4, q, kUv, &colour, 0);
    primsClose(b);
  }
}
