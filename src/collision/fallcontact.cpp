// Small contact rules: objects falling onto characters, the boss arena's stalactites, the beam
// probe's throttled object test, the hero's last wall contact and the horizontal overlap tests.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/los.h"
#include "collision/objcoll.h"
#include "collision/objcollneeds.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/tasks.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/object.h"
#include "render/text.h"
#include "sound/sndemit.h"

// The shatter's sound (our own content; null plays nothing).
SNDSCRIPT_INSTRUCTION* gm2DrulmakShardExplodeSFX = nullptr;

namespace {
// Each scene object keeps two placements. The falling test below compares the two heights to learn
// which way an object moves, so swapping these two indices would turn falling into rising.
const xmathMatrix& finished(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gMatrixBuffer & 1]; }
const xmathMatrix& building(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1]; }
float horizontalDistance(const xmathVector* a, const xmathVector* b) {
  const float dx = a->x - b->x, dz = a->z - b->z;
  return std::sqrt(dx * dx + dz * dz);
}
// Ends that just touch count as overlapping, and each low end must not exceed its high end. 0 to
// 1.8 against 1.8 to 3 overlaps; against 1.9 to 3 it doesn't.
bool rangesOverlap(float aLo, float aHi, float bLo, float bHi) { return aLo <= bHi && bLo <= aHi; }
// A stalactite's kind record: its state, then the handle of its shatter animation.
ICE_STALACTITE* stalactiteOf(LEVEL_OBJECT* s) { return static_cast<ICE_STALACTITE*>(s->kindData); }
}  // namespace

// ---- beam probes ----

void collisionBeamProbeInit(LEVEL_OBJECT* ignore, COLLISION_BEAM_PROBE* record, uint32_t kindMask) {
  *record = COLLISION_BEAM_PROBE{};
  // Set after the reset above, which would otherwise wipe the mask and the ignored object.
  record->kindMask = kindMask;
  record->ignore = ignore;
}

// Runs the object test only when something may be in reach. While the timer runs, a call just
// counts it down and reports no hits, so hitCount is 0 on throttled frames too.
void collisionBeamProbe(const xmathVector* start, const xmathVector* end, int32_t roomId, float radius,
                        COLLISION_BEAM_PROBE* record) {
  record->hitCount = 0;
  if (record->timer > 0) {
    record->timer = std::max(0.0f, record->timer - gFrameTime);
    return;
  }
  const float dx = end->x - start->x, dy = end->y - start->y, dz = end->z - start->z;
  // The search radius is twice the segment's length, measured from its start: a segment of 5
  // gathers objects whose origins lie within 10.
  const float reach = 2.0f * std::sqrt(dx * dx + dy * dy + dz * dz);
  LOS_OBJECT_LIST near;
  losGatherObjectsNearPoint(start, reach, record->ignore, roomId, record->kindMask, &near, 1);
  if (near.count == 0) {
    // The wait is the time the nearest object would need to come into reach at 11 units a second,
    // capped at a random 1.2 to about 1.5 seconds. With reach 10 and the nearest at 21 it is 11 /
    // 11 = 1 second.
    const float limit = 1.2f + 0.0003f * float(effectsRandom() % 1000);
    const float surplus = std::max(0.0f, near.nearest - reach);
    record->timer = std::min(surplus / 11.0f, limit);
    return;
  }
  for (int32_t i = 0; i < near.count && record->hitCount < 4; ++i) {
    LEVEL_OBJECT* o = near.objects[i];
    const LOS_OBJECT_HIT* hit = o ? losTestSegmentAgainstObject(o, start, end, radius, 0, 0, nullptr, 0.0f) : nullptr;
    if (!hit || !hit->hit) continue;
    // The hit must be copied now, since the next segment test overwrites the same record. Hits
    // keep the gathered order, nearest object origin first, and stop at four.
    record->hitObjects[record->hitCount] = o;
    record->hitPoints[record->hitCount] = hit->point;
    record->hitNormals[record->hitCount] = hit->normal;
    ++record->hitCount;
  }
}

// ---- falling objects ----

void collisionHitByFallingObject(LEVEL_OBJECT* c, LEVEL_OBJECT* o, const xmathVector* n) {
  if (!c || !o || !n || !c->sceneObject || !o->sceneObject || !(n->y < 0)) return;
  // Only an object moving down counts: its height in one placement buffer must be below its height
  // in the other.
  if (!(building(o).m[13] < finished(o).m[13])) return;
  float box[6];
  losGetObjectBox(o->sceneObject, 0.0f, box, 0);
  const float bottom = finished(o).m[13] + box[1];
  // An object whose underside is within 0.3 of its floor height is treated as landed and does no
  // harm. With the floor at 0, an origin at 2 and a box bottom of -0.5, the underside is at 1.5
  // and the hit counts.
  if (!(bottom > o->floorHeight + 0.3f)) return;
  const xmathVector from{finished(o).m[12], finished(o).m[13], finished(o).m[14]};
  if (!taskCharacterAttackedAt(c, &from)) return;
  const bool hero = c == gPlayerLevelObject;
  // The hero takes a fixed 500, while another character takes its full maximum health.
  const float damage = hero ? 500.0f : c->maxHealth;
  const LEVEL_OBJECT* player = gPlayerLevelObject;
  if (player && player->ai && player->ai->target == c && gTextTable)
    textShowSkillReward(gTextTable[252], gTextTable[70], 3.0f, 5000, 0, 0);
  pickupApplyDamage(c, nullptr, damage, 0.0f);
}

// ---- stalactites ----

void collisionShatterStalactite(LEVEL_OBJECT* s) {
  if (!s || !s->sceneObject || !s->kindData) return;
  ICE_STALACTITE* record = stalactiteOf(s);
  // Kept because replacing the model can give the level object a new scene object, and the screen
  // effects need both the old and the new one.
  SCENE_OBJECT* old = s->sceneObject;
  const xmathMatrix& m = finished(s);
  const xmathVector above{m.m[12], m.m[13] + 1.0f, m.m[14]};
  create_particle_system("drulmstalagshatter", &above, nullptr, nullptr, -1, 1.0f, old->scene, old->room, 0);
  if (gm2DrulmakShardExplodeSFX) sndemit_play_object_soundscript(s, gm2DrulmakShardExplodeSFX, 0.0f, __FILE__, __LINE__);
  if (gExplosionSFX) sndemit_play_object_soundscript(s, gExplosionSFX, 0.0f, __FILE__, __LINE__);
  if (MODEL* broken = drulmakBrokenStalactiteModel(record->state == STALACTITE_FALLEN ? 1 : 0)) {
    levelObjectReplaceModel(old->scene, s, broken);
    screenfxReplaceObject(old, s->sceneObject);
  }
  s->sceneObject->flags |= 0x8000;
  s->flags |= LOBJ_OUT_OF_PLAY;
  // Started after the model swap so that it plays on the scene object now in place. The state
  // changes last, because the choice of broken model above still reads the earlier one.
  record->shatterAnimation = int32_t(objectStartAnimation(s->sceneObject, 0, 0x21));
  record->state = STALACTITE_SHATTERED;
}

// The hero and other objects follow different rules. States 0 and 1 ignore the hero, but any other
// object shatters the stalactite in every state except the shattered one.
void collisionStalactiteContact(LEVEL_OBJECT* s, LEVEL_OBJECT* other) {
  if (!s || s->kind != STALACTITE_KIND || !s->kindData || !other) return;
  const int32_t state = stalactiteOf(s)->state;
  if (other == gPlayerLevelObject) {
    if (state == 0 || state == 1 || state == STALACTITE_SHATTERED) return;
    if ((state == STALACTITE_FALLING || state == STALACTITE_FALLEN) && !(other->typeFlags & 0x20000000u)) return;
    collisionShatterStalactite(s);
    return;
  }
  if (state == STALACTITE_SHATTERED) return;
  if (gDrulmak && gDrulmak->ai) {
    for (int32_t k = 0; k < 2; ++k) {
      CONTROL_STATE* charge = drulmakChargeState(k);
      if (charge && gDrulmak->ai->currentState == charge) {
        // The speed loses 0.05 for each phase still to come after the current one: with 3 phases,
        // phase 0 gives 1 - 2 x 0.05 = 0.9 and phase 2 gives 1.
        charge->backgroundSpeed = 1.0f - (float(gBossPhaseCount - gBossPhase) - 1.0f) * 0.05f;
        break;
      }
    }
  }
  collisionShatterStalactite(s);
}

// ---- the hero's wall contact ----

void collisionRecordHeroWallNormal(LEVEL_OBJECT* o, const xmathVector* n) {
  if (!o || o != gPlayerLevelObject || !o->ai || !n) return;
  o->ai->wallContactNormal = *n;
  // The frame count stored with the normal lets a reader tell a fresh contact from an old one.
  o->ai->wallContactFrame = gMissionFrameCount;
}

// ---- overlap tests ----

bool collisionCirclesOverlap(const xmathVector* a, float ra, const xmathVector* b, float rb) {
  return horizontalDistance(a, b) <= ra + rb;
}

// The bottoms and tops are offsets from each position's height, not world heights.
bool collisionCylindersOverlap(const xmathVector* a, float ra, float aBottom, float aTop, const xmathVector* b, float rb,
                               float bBottom, float bTop) {
  return collisionCirclesOverlap(a, ra, b, rb) && rangesOverlap(a->y + aBottom, a->y + aTop, b->y + bBottom, b->y + bTop);
}
