// The per-frame control-state update and what it runs after the states: animation sound events,
// footsteps, floor effects, landing dust; and the attack warnings.
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/statehooks.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/effects.h"
#include "bosses/bosses.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {
// Advances one character by a frame and, as a separate entry point, tells nearby characters of an
// attack. controlStateUpdate gathers the frame's motion first, then runs sound events and state
// passes if the definition's pre-update allows, then applies the motion and adds the
// floor-dependent effects. evaluationPasses repeats until no transition is taken, so a character
// can cross several states in one frame. The globals gStatePass, gStateFrameTime and
// gStatePassCount describe the pass in progress and are set again for each character. The sound
// cursor, the move queue and the state itself persist in AI_DATA between frames.
constexpr uint32_t LO_FROZEN = 1u << 24;
constexpr uint32_t LO_OFFSCREEN_SKIP = 1u << 23;
constexpr uint32_t LO_NO_FLOOR = 1u << 3;
// Covers two bits; the tests below pass when either is set.
constexpr uint32_t SO_SEEN = 0x30000;
constexpr uint32_t EV_FOOT1 = 0x400000, EV_FOOT2 = 0x800000;
constexpr uint32_t SND_SHAKE = 2, SND_ACTION = 4, SND_SILENT = 8;

bool isPlayer(const LEVEL_OBJECT* o) { return o && o == gPlayerLevelObject; }
// A state is allowed when each of its flags is also in the definition's mask: flags 0x5 against
// mask 0x4 leave 0x1, so it is refused. Without a definition nothing is refused.
bool withinMask(const CONTROL_STATE* s, const AI_DATA* a) {
  const uint64_t mask = a->stateDef ? a->stateDef->capabilityMask : ~uint64_t(0);
  return (s->stateFlags & ~mask) == 0;
}
// Marker pointers compared by address. Test for them before reading a target's flags, as
// evaluationPasses does ahead of withinMask.
bool special(const CONTROL_STATE* s) { return s == CS_STATE_QUEUED || s == CS_STATE_RETURN; }

void playScript(LEVEL_OBJECT* o, SNDSCRIPT_INSTRUCTION* script) {
  if (script) sndemit_play_object_soundscript(o, script, 0.0f, __FILE__, __LINE__);
}

// One sound event a frame at most: the cursor's entry, once its instance's time has come.
void animSoundEvents(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  if (!a->animSoundEvents || !so) return;
  // The rewind on a loop makes the sounds repeat; without it the cursor would rest on the end
  // entry after the first run through.
  if (a->backgroundAnim >= 0 && controlStateHasBackgroundAnimJustLooped(so, uint32_t(a->backgroundAnim)))
    a->animSoundCursor = a->animSoundEvents;
  if (!a->animSoundCursor) a->animSoundCursor = a->animSoundEvents;
  const auto* e = static_cast<const CS_ANIM_SOUND_EVENT*>(a->animSoundCursor);
  if (!e->script && !(e->flags & SND_SILENT)) return;  // the list's end
  const int32_t id = (e->flags & SND_ACTION) ? a->actionAnim : a->backgroundAnim;
  const ANIM_INSTANCE* i = id >= 0 ? objectFindAnimationInstance(so, uint32_t(id)) : nullptr;
  // The cursor waits here until its entry is due, so entries must be in time order: a later one is
  // not looked at while an earlier one is pending.
  if (!i || i->kind != 0 || i->time < e->time) return;
  if (!(e->flags & SND_SILENT)) playScript(o, e->script);
  if ((e->flags & SND_SHAKE) && gCurrentCamera) {
    xmathVector p;
    objectGetPosition(so, &p, 0, 0);
    cameraShake(gCurrentCamera, &p, 2.0f, 9);
  }
  // Moves one entry per call, so two entries with the same time play on successive frames.
  a->animSoundCursor = e + 1;
}

void evaluationPasses(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  // 1 for the first pass of the frame and 0 for the rest. It keeps the combo step to once a frame
  // and is handed to evaluateTransition.
  gStatePass = 1;
  for (int32_t passes = 0;; ++passes) {
    ASSERT(a->currentState != nullptr, "No control state pointer for this level object!");
    if (!a->currentState) return;
    if (passes == CS_MAX_PASSES) {
      // A cycle of transitions that all hold would walk for ever: the frame ends here.
      plat_debug_printf("**** WARNING: %d control state passes in one frame, stopped in state %s ****\n",
                        CS_MAX_PASSES, a->currentState->name ? a->currentState->name : "?");
      break;
    }
    const CONTROL_STATE* s = a->currentState;
    ++gStatePassCount;
    a->timeInState += gFrameTime;
    if ((a->aiFlags & CS_AI_COMBO) && a->comboNode && gStatePass == 1) controlStateComboStep(o, &gPad);
    const CS_CALLBACK* up = controlStateCallback(s->update, CS_CB_STATE);
    // The update callback runs only while CS_AI_ENTER_RESULT is set. If it is clear, or the state
    // has no callback, the update result is taken as true.
    if (up && (a->aiFlags & CS_AI_ENTER_RESULT)) {
      a->aiFlags = up->state(o, s) ? (a->aiFlags | CS_AI_UPDATE_RESULT) : (a->aiFlags & ~CS_AI_UPDATE_RESULT);
    } else {
      a->aiFlags |= CS_AI_UPDATE_RESULT;
    }
    bool changed = false;
    // An update callback that changed the state ends the pass as changed.
    if (a->currentState != s) changed = true;
    // Table order is priority: the first transition that is taken ends the pass. One that
    // controlStateSet refuses lets the search go on to the next.
    for (int32_t i = 0; !changed && i < s->transitionCount; ++i) {
      const CONTROL_TRANSITION* t = &s->transitions[i];
      const CONTROL_STATE* target = controlStateTransitionTarget(t);
      if (t->targetKind == CS_TARGET_STATE && !target) continue;  // inert
      if (target && !special(target) && !withinMask(target, a)) continue;
      // The conditions are evaluated even for a frozen object; only the change of state is held
      // back.
      if (!evaluateTransition(o, t, gStatePass) || (o->flags & LO_FROZEN)) continue;
      const CS_CALLBACK* b = controlStateCallback(t->bridge, CS_CB_BRIDGE);
      const CONTROL_STATE* bridge = b ? b->bridge(o, target) : nullptr;
      ASSERT(target != nullptr, "No next state in transition!");
      if (!target) continue;
      if (bridge) {
        // The bridge is entered first and the real target becomes the only queued move, so moves
        // queued earlier are dropped.
        a->queueCount = a->queueRead = 0;
        a->moveQueue[a->queueCount++] = target;
        controlStateSet(o, bridge, t->transitionFlags);
        changed = true;
      } else if (controlStateSet(o, target, t->transitionFlags)) {
        // The frame's time belongs to the state just left, so later passes of this frame see zero.
        // controlStateUpdate restores it for the next character.
        gStateFrameTime = 0;
        changed = true;
      }
    }
    gStatePass = 0;
    if (!changed) break;
  }
}

void footsteps(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  SCENE_OBJECT* so = o->sceneObject;
  if (!so || !(so->flags & SO_SEEN) || !o->floor || (o->flags & LO_NO_FLOOR) || o->objClass != 0) return;
  if (!a->currentState || (a->currentState->stateFlags & CSF_NO_FOOTSTEPS)) return;
  const uint32_t events = so->eventWord | so->eventsSet;
  const uint32_t now = so->eventsSet & (EV_FOOT1 | EV_FOOT2);
  // Normally a foot event is needed to go on. With the director camera active it is not, because
  // the steps of other characters are then timed from the animation below.
  if (!gDirectorCamActive && !(events & (EV_FOOT1 | EV_FOOT2))) return;
  const bool player = isPlayer(o);
  const CS_FOOTSTEP* entry = controlStateFootstep(player && (gMission & 0xFFFF) == 1, o->floorSurface);
  if (!entry) return;
  if (entry->effect) {
    xmathVector p;
    if (now & EV_FOOT1) {
      objectGetBonePosition(so, &p, player ? 0x80 : 0x20, 0, 0);
      create_particle_system(entry->effect, &p, a->motionYaw);
    }
    if (now & EV_FOOT2) {
      objectGetBonePosition(so, &p, player ? 0x100 : 0x40, 0, 0);
      create_particle_system(entry->effect, &p, a->motionYaw);
    }
  }
  bool play = false;
  // The player's sound follows newly set foot events. Other characters get one here only under the
  // director camera, from a looping background animation.
  if (player) {
    play = now != 0;
  } else if (gDirectorCamActive && !(o->objStateFlags & (1u << 19)) && a->backgroundAnim >= 0) {
    const ANIM_INSTANCE* i = objectFindAnimationInstance(so, uint32_t(a->backgroundAnim));
    if (i && i->kind == 0 && i->animation && (i->flags & ANIM_LOOP)) {
      const float len = animDuration(i->animation);
      xmathVector motion;
      float turn = 0;
      animTotalMotion(i->animation, &motion, &turn);
      const float travel = std::sqrt(motion.x * motion.x + motion.z * motion.z);
      const float step = gFrameTime * gAnimDefaultSpeed * i->speed;
      // Only loops covering at least 1 unit per second count as walking. A motion of 0.9 and 1.2
      // travels 1.5; over 1.2 seconds that is 1.25, so steps fall at 0.3 and 0.9. The window is
      // one frame of animation time wide, so a mark is normally hit once per loop.
      if (len > 0 && travel / len >= 1.0f)
        for (float at : {0.25f * len, 0.75f * len})
          if (i->time >= at && i->time < at + step) play = true;
    }
  }
  if (play) playScript(o, sndscript_find(entry->script));
}

void floorEffects(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  // Leaving here keeps the previous floorEffect; it is updated only while the object has a usable
  // floor.
  if (!o->floor || (o->flags & LO_NO_FLOOR)) return;
  if (o->floorSurface == 5) {
    a->floorEffect = effectsUpdateSnowTrough(o);
  } else if (o->floorSurface == 15) {
    a->floorEffect = 0;
    if (gVorsaadFightActive && (o->flags & 1) && o->sceneObject) {
      xmathVector p;
      objectGetPosition(o->sceneObject, &p, 0, 0);
      // Height decides contact: 0.25 above or below the floor burns, 0.5 does not. Fire and damage
      // are applied again on each update while this holds.
      if (std::fabs(p.y - o->floorHeight) <= 0.3f) {
        effectsSetOnFire(o, 1.0f);
        pickupApplyDamage(o, nullptr, 2.0f, 2.0f);
      }
    }
  } else {
    a->floorEffect = 0;
  }
}

void landingDust(LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = o->ai->currentState;
  SCENE_OBJECT* so = o->sceneObject;
  if (!s || !so || !(s->stateFlags & CSF_LANDING) || !(so->eventWord & ANIM_AIRBORNE_BITS)) return;
  // Landing on a lift, or without a floor, raises no dust even when the state and its airborne
  // event ask for it.
  if ((o->behaviourFlags & (1u << 27)) || !o->floor || liftIsStandingOn(o)) return;
  if (const char* name = controlStateLandingDust(o->floorSurface)) {
    xmathVector p;
    objectGetPosition(so, &p, 0, 0);
    create_particle_system(name, &p, o->ai->motionYaw);
  }
}
}  // namespace

void controlStateUpdate(LEVEL_OBJECT* o) {
  AI_DATA* a = o->ai;
  gStatePassCount = 0;
  if (!a) return;
  a->frameMotion[0] = a->frameMotion[2] = 0;
  if (a->heightCorrectionTime > 0) {
    // Spreads the correction evenly over the time left. With 1.0 to go in 0.2 seconds, a 0.05
    // frame moves 0.25 and leaves 0.75 for 0.15, which gives 0.25 again. The fmin lets the last
    // frame take exactly what remains.
    const float step = std::fmin(gFrameTime, a->heightCorrectionTime) / a->heightCorrectionTime * a->heightCorrection;
    a->frameMotion[1] = step;
    a->heightCorrection -= step;
    a->heightCorrectionTime = std::fmax(0.0f, a->heightCorrectionTime - gFrameTime);
  } else {
    a->frameMotion[1] = 0;
  }
  for (int i = 0; i < 3; ++i) {
    // Pending motion is added on top of the height correction and cleared at once, so a request
    // counts for one frame.
    a->frameMotion[i] += a->pendingMotion[i];
    a->pendingMotion[i] = 0;
  }
  controlStateRootMotion(o);
  if ((o->flags & LO_OFFSCREEN_SKIP) && o->sceneObject && !(o->sceneObject->flags & SO_SEEN)) return;
  // The type flag is cleared only on the frame the timer runs out; set without a timer, it is left
  // alone here.
  if (a->alertTimer > 0) {
    a->alertTimer -= gFrameTime;
    if (a->alertTimer <= 0) o->typeFlags &= ~(1u << 18);
  }
  gStateFrameTime = gFrameTime;
  const CS_CALLBACK* pre = a->stateDef ? controlStateCallback(a->stateDef->preUpdate, CS_CB_DEF_PRE) : nullptr;
  // A pre-update returning 0 holds back the sound events and the states, except for a grabbed
  // player under the director camera. Motion, the post-update and the floor effects below run
  // either way.
  const bool run = !pre || pre->pre(o) != 0 ||
                   (isPlayer(o) && gDirectorCamActive && !(o->worldFlags & (1u << 12)) && o->grabLink);
  if (run) {
    // Comes before the passes so that the sounds follow the animations the character began the
    // frame with.
    animSoundEvents(o);
    evaluationPasses(o);
  }
  controlStateApplyMotion(o);
  o->objStateFlags &= ~(1u << 20);
  if (a->stateDef)
    if (const CS_CALLBACK* post = controlStateCallback(a->stateDef->postUpdate, CS_CB_DEF_POST)) post->post(o);
  footsteps(o);
  floorEffects(o);
  landingDust(o);
}

// ---- attack warnings ----
uint32_t controlStateWarningHeight(uint32_t cls, float rel) {
  // Bands, open at both bounds: below -0.6, -0.6..-0.3, -0.3..0.3, 0.3..0.6, above 0.6.
  int band;
  // A value exactly on a bound, such as 0.3, fits no band and gives 0, which means no warning.
  if (rel < -0.6f) band = 0;
  else if (rel > -0.6f && rel < -0.3f) band = 1;
  else if (rel > -0.3f && rel < 0.3f) band = 2;
  else if (rel > 0.3f && rel < 0.6f) band = 3;
  else if (rel > 0.6f) band = 4;
  else return 0;
  // Rows are the attack's class, columns the band, and each row is the one above moved a column
  // right. Class 0x80 at 0.4 is row 1, band 3, so 0x40. Class 0 has no row and gives 0.
  static const uint32_t table[3][5] = {{0xC0, 0x80, 0x40, 0, 0}, {0, 0xC0, 0x80, 0x40, 0}, {0, 0, 0xC0, 0x80, 0x40}};
  const int c = cls == 0x40 ? 0 : cls == 0x80 ? 1 : cls == 0xC0 ? 2 : -1;
  return c < 0 ? 0 : table[c][band];
}

void controlStateWarnNearbyOfAttack(LEVEL_OBJECT* attacker) {
  if (!attacker || !attacker->ai || !attacker->ai->currentState || !attacker->sceneObject) return;
  const int32_t attackId = soldierFightGetAttackId(attacker);
  if (attackId == -1) return;
  const uint32_t cls = uint32_t(attacker->ai->currentState->stateFlags) & 0xC0;
  xmathVector ap;
  objectGetPosition(attacker->sceneObject, &ap, 0, 0);
  const float aBottom = attacker->sceneObject->bounds ? attacker->sceneObject->bounds[1] : ap.y;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (c == attacker || !c->ai || !c->ai->stateDef || !c->sceneObject) continue;
    const CS_CALLBACK* w = controlStateCallback(c->ai->stateDef->attackWarning, CS_CB_DEF_WARNING);
    if (!w) continue;
    xmathVector cp;
    objectGetPosition(c->sceneObject, &cp, 0, 0);
    const float dx = cp.x - ap.x, dz = cp.z - ap.z;
    // Reach is under 3.2 units on the ground and under 2.0 in height, compared squared to avoid a
    // root: offsets 2.0 and 2.4 give 9.76 against 10.24 and are in reach.
    if (std::fabs(cp.y - ap.y) >= 2.0f || dx * dx + dz * dz >= 3.2f * 3.2f) continue;
    const float cBottom = c->sceneObject->bounds ? c->sceneObject->bounds[1] : cp.y;
    // Positive when the attacker's lower edge is above this character's. A result of 0 means the
    // attack does not concern them, and their callback is not run.
    const uint32_t height = controlStateWarningHeight(cls, aBottom - cBottom);
    if (height) w->warning(c, attacker, attackId, height);
  }
}
