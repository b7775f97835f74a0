// The camera's routing rings: probing a ring (a quarter of its probes a frame), its free and
// blocked sections, the situation table and its proposals, the free-distance reads on one ring
// and over the rings, the section queries and the widening of blocked sections, and the follow
// camera's set-up of its two rings.
#include "camera/camroute.h"

#include <algorithm>
#include <cmath>

#include "camera/gamecam.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/object.h"

// The one routing state that the probing, search and read functions share. A set-up (follow or
// fight) must run first: it gives the rings their kind and threshold and has camrouteProbeRing
// sweep them, sum them, cut them into sections and name their situation. The reads then
// interpolate between the stored probes without sweeping. Both set-ups reuse the same rings, so
// what a read means depends on which set-up ran last.
CAMROUTE_STATE gCamrouteState;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.5707963267949f;
// Pi minus and plus 0.75: two directions count as opposite when they are within 0.75 rad of facing
// away from each other. angleDistance returns at most pi, so in practice the lower bound decides.
constexpr float kOppositeLow = 2.3915927f, kOppositeHigh = 3.8915927f;
// About the sine of 45 degrees: a normal with a y beyond this leans less than 45 degrees from the
// vertical and counts as roof or floor.
constexpr float kNormalY = 0.707f;
constexpr float kStableTime = 0.25f;
// A grid probe whose direction moved farther than this is swept again out of its turn.
constexpr float kMovedAngle = 0.05f;

// The weight ranks situations against each other. A ring needs at least 0 to become stable, and
// the fight search lets a neighbouring ring of greater weight supply the heading.
struct Situation {
  int32_t id;
  int32_t weight;
  const char* name;
};
// The table in the order it is examined.
const Situation kSituations[] = {
    {CAMROUTE_WELL_SMART, 3, "Well Smart"}, {CAMROUTE_ROOF, -2, "Roof"},   {CAMROUTE_FLOOR, -2, "Floor"},
    {CAMROUTE_CORRIDOR, 2, "Corridor"},     {CAMROUTE_ONE_WALL, 1, "One Wall"}, {CAMROUTE_HELL, -3, "Hell"},
    {CAMROUTE_DOORWAY, 0, "Doorway"},       {CAMROUTE_BIZARRE, 0, "Bizarre"},
};
int32_t weightOf(int32_t id) {
  for (const Situation& s : kSituations)
    if (s.id == id) return s.weight;
  // An id outside the table ranks below each listed situation and can't pass the stability test.
  return -100;
}

float wrap2pi(float a) {
  // fmod keeps the sign of its argument, so a negative remainder gets one turn added: -0.5 becomes
  // 5.783.
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}
// Shifts by pi, wraps and shifts back: 4.0 becomes 7.142, then 0.858, then -2.283. An input of pi
// itself comes out as -pi.
float wrapPi(float a) {  // into [-pi, pi)
  a = std::fmod(a + kPi, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a - kPi;
}
// Directed angle from a to b in the positive direction, in [0, 2 pi).
float positive(float a, float b) { return wrap2pi(b - a); }
float angleDistance(float a, float b) { return std::fabs(wrapPi(b - a)); }

bool probeFree(const CAMROUTE_RING&, const CAMROUTE_PROBE& p, float threshold) {
  // A negative threshold means that the probe must have reached its own wanted distance.
  const float t = threshold < 0 ? p.wanted : threshold;
  return p.free >= t;
}

int32_t probeCount(const CAMROUTE_REQUEST* q) {
  // The low six bits of the sector count give up to 63 probes; the ring holds 32 and the extra.
  return std::clamp(int32_t((q->flags >> 18) & 0x3F), 1, CAMROUTE_MAX_PROBES - 1);
}

// The two probes around an angle and the fraction between them.
bool around(const CAMROUTE_RING& r, float angle, int32_t* a, int32_t* b, float* t) {
  const int32_t n = r.count;
  // The outputs stay unset here, so a caller must test the result or rule out an empty ring
  // beforehand.
  if (n <= 0) return false;
  // A single probe pairs with itself at fraction 0, so interpolation gives back its own value.
  if (n == 1) return *a = *b = 0, *t = 0, true;
  if (!r.elevationRing()) {
    // The last probe pairs with the first over the wrap. With 8 probes, angle 6.0 lies between
    // probe 7 at 5.498 and probe 0: the span is 0.785, the part 0.502 and the fraction 0.64. The
    // search relies on the probes being in rising order.
    angle = wrap2pi(angle);
    int32_t i = 0;
    while (i + 1 < n && r.probes[i + 1].heading <= angle) ++i;
    if (r.probes[0].heading > angle) i = n - 1;
    const int32_t j = (i + 1) % n;
    const float span = positive(r.probes[i].heading, r.probes[j].heading);
    const float part = positive(r.probes[i].heading, angle);
    *a = i, *b = j;
    *t = span > 0 ? std::clamp(part / span, 0.0f, 1.0f) : 0.0f;
    return true;
  }
  // The index stops at n - 2 so that i + 1 stays a probe. Angles outside the range clamp to the
  // first or last probe, as an elevation ring has no wrap.
  int32_t i = 0;
  while (i + 2 < n && r.probes[i + 1].elevation <= angle) ++i;
  const float span = r.probes[i + 1].elevation - r.probes[i].elevation;
  *a = i, *b = i + 1;
  *t = span > 0 ? std::clamp((angle - r.probes[i].elevation) / span, 0.0f, 1.0f) : 0.0f;
  return true;
}

// Inclusive probe indices. On a heading ring last can be smaller than first, when the run crosses
// the wrap.
struct Run {
  int32_t first, last;
  bool free;
};
// The runs of equal kind: cyclic on a heading ring (the run holding probe 0 reaches back over
// the wrap), linear on an elevation ring. At most CAMROUTE_MAX_PROBES runs.
int32_t findRuns(const CAMROUTE_RING& r, float threshold, Run* out) {
  const int32_t n = r.count;
  if (n <= 0) return 0;
  int32_t start = 0;
  const bool kind0 = probeFree(r, r.probes[0], threshold);
  if (!r.elevationRing()) {
    // Walks back from the last probe to the nearest one of the other kind; the run holding probe 0
    // starts just after it. With five probes free, free, blocked, blocked, free, k stops at 3 and
    // start is 4, giving the runs 4 to 1 (free) and 2 to 3 (blocked).
    int32_t k = n - 1;
    while (k > 0 && probeFree(r, r.probes[k], threshold) == kind0) --k;
    // No probe of the other kind exists, so the whole ring is one run.
    if (k == 0) {
      out[0] = {0, n - 1, kind0};
      return 1;
    }
    start = (k + 1) % n;
  }
  int32_t runs = 0;
  int32_t i = start;
  // Counting the probes seen ends the walk after one lap, since the start may lie anywhere on the
  // ring.
  for (int32_t seen = 0; seen < n;) {
    const bool kind = probeFree(r, r.probes[i], threshold);
    Run run{i, i, kind};
    ++seen;
    int32_t j = (i + 1) % n;
    while (seen < n && probeFree(r, r.probes[j], threshold) == kind && !(r.elevationRing() && j == 0)) {
      run.last = j;
      j = (j + 1) % n;
      ++seen;
    }
    out[runs++] = run;
    i = j;
  }
  return runs;
}

// A section reaches from its first probe to its last, not halfway to the neighbours, so a run of
// one probe has width 0 and gaps remain between sections. A wrapped section from 5.5 to 0.8 has
// width 1.583 and its centre at 0.008.
void setSection(CAMROUTE_RING& r, int32_t slot, const Run& run) {
  CAMROUTE_SECTION& s = r.sections[slot];
  s.first = uint8_t(run.first), s.last = uint8_t(run.last);
  // Assigning the flags, rather than adding to them, drops whatever the slot held before.
  s.flags = CRS_IN_USE | (run.free ? CRS_FREE : 0);
  const CAMROUTE_PROBE &a = r.probes[run.first], &b = r.probes[run.last];
  s.headingStart = a.heading, s.headingEnd = b.heading;
  s.elevationStart = a.elevation, s.elevationEnd = b.elevation;
  s.headingWidth = positive(s.headingStart, s.headingEnd);
  s.headingCentre = wrap2pi(s.headingStart + 0.5f * s.headingWidth);
  s.elevationWidth = s.elevationEnd - s.elevationStart;
  s.elevationCentre = wrapPi(s.elevationStart + 0.5f * s.elevationWidth);
}
void wholeRing(CAMROUTE_RING& r, bool free) {
  setSection(r, 0, {0, std::max(0, r.count - 1), free});
  CAMROUTE_SECTION& s = r.sections[0];
  // Measured from probe to probe, a full heading ring would come out one spacing short of a turn.
  // The exact values 0 and 2 pi matter: camrouteWidenSections compares against them to recognise
  // the full circle.
  if (!r.elevationRing()) s.headingStart = 0, s.headingEnd = kTwoPi, s.headingWidth = kTwoPi, s.headingCentre = kPi;
}

float sectionCentre(const CAMROUTE_RING& r, const CAMROUTE_SECTION& s) {
  return r.elevationRing() ? s.elevationCentre : s.headingCentre;
}
// The mean hit normal of the two probes around the section's centre, or the one that hit.
bool sectionNormal(const CAMROUTE_RING& r, const CAMROUTE_SECTION& s, xmathVector* n) {
  // Object hits give their normal as well here, and the two normals are averaged without regard to
  // where the centre lies between the probes.
  return camrouteHitNormalAt(&r, sectionCentre(r, s), n, 1, 0);
}

// Sections the ring with the threshold and gives its situation; ring 'request' may be null.
int32_t classify(CAMROUTE_RING& r, float threshold) {
  // Slots of the last pass must be released first, as this pass may fill fewer and the queries go
  // by the in-use flag.
  for (CAMROUTE_SECTION& s : r.sections) s.flags &= ~CRS_IN_USE;
  Run runs[CAMROUTE_MAX_PROBES];
  const int32_t n = findRuns(r, threshold, runs);
  int32_t freeRuns = 0;
  for (int32_t i = 0; i < n; ++i) freeRuns += runs[i].free ? 1 : 0;
  const bool allFree = n == 1 && runs[0].free;
  // The totals measure free against wanted distance, so they can stand in for the run test only
  // while the threshold is that same wanted distance. The test for totalWanted above 0 keeps out
  // an empty ring, whose sums are both 0.
  const bool sumsFree = threshold == r.wantedDistance && r.totalWanted > 0 && r.totalFree == r.totalWanted;
  if (allFree || sumsFree) {
    wholeRing(r, true);
    return CAMROUTE_WELL_SMART;
  }
  // An empty ring has no runs and also ends here, as Hell.
  if (freeRuns == 0) {
    wholeRing(r, false);
    return CAMROUTE_HELL;
  }
  // The heading ring's patterns start at a blocked run.
  Run ordered[CAMROUTE_MAX_PROBES];
  // At least one run of each kind exists by now, so the search stops at a blocked run. On a
  // heading ring, even slots are then blocked and odd ones free. An elevation ring keeps its order
  // from low to high.
  int32_t offset = 0;
  if (!r.elevationRing())
    while (offset < n && runs[offset].free) ++offset;
  for (int32_t i = 0; i < n; ++i) ordered[i] = runs[(i + offset) % n];
  const bool oneWall = r.elevationRing() ? n == 2 : n == 2;
  // Round a circle the kinds alternate, so four runs are two blocked and two free stretches. On an
  // elevation ring three runs or more are enough for a corridor.
  const bool corridorPattern = r.elevationRing() ? n >= 3 : n == 4;
  auto record = [&](int32_t count) {
    for (int32_t i = 0; i < count && i < CAMROUTE_MAX_SECTIONS; ++i) setSection(r, i, ordered[i]);
  };
  if (oneWall) {
    record(2);
    // On an elevation ring the blocked stretch can be in either slot, since its runs were not
    // rotated.
    const CAMROUTE_SECTION& blocked = r.sections[0].free() ? r.sections[1] : r.sections[0];
    xmathVector normal;
    // The surface at the middle of the blocked stretch tells what it is: a normal pointing down is
    // a roof, one pointing up a floor. Without a hit there, or with a steeper surface, the ring
    // goes on to One Wall.
    if (sectionNormal(r, blocked, &normal)) {
      if (normal.y < -kNormalY) return CAMROUTE_ROOF;
      if (normal.y > kNormalY) return CAMROUTE_FLOOR;
    }
  }
  if (corridorPattern) {
    record(std::min(n, 4));
    // Stays true only if each blocked section has a normal that points down; a section without a
    // hit normal denies it.
    bool roof = true;
    int32_t blockedSeen = 0;
    for (int32_t i = 0; i < std::min(n, 4); ++i) {
      if (r.sections[i].free()) continue;
      ++blockedSeen;
      xmathVector normal;
      if (!sectionNormal(r, r.sections[i], &normal) || !(normal.y < -kNormalY)) roof = false;
    }
    if (!r.elevationRing() && roof && blockedSeen == 2) return CAMROUTE_ROOF;
    bool corridor = r.elevationRing();
    if (!corridor) {
      // Slots 1 and 3 are free and 0 and 2 blocked, thanks to the rotation above. With 8 probes of
      // which 0 and 4 are blocked, the blocked centres lie at 0 and 3.14 and the free ones at 1.57
      // and 4.71, so both distances are pi.
      const float free = angleDistance(r.sections[1].headingCentre, r.sections[3].headingCentre);
      const float blocked = angleDistance(r.sections[0].headingCentre, r.sections[2].headingCentre);
      auto opposite = [](float d) { return d >= kOppositeLow && d <= kOppositeHigh; };
      // Either pair facing each other is enough: two openings opposite, or two walls opposite.
      corridor = !ordered[0].free && ordered[1].free && opposite(free > 0 ? free : 0) ? true : opposite(blocked);
      corridor = corridor && !ordered[0].free && ordered[1].free && !ordered[2].free && ordered[3].free;
    }
    if (corridor) return CAMROUTE_CORRIDOR;
    // The corridor pattern failed after its sections were recorded, so they are released before
    // the next pattern fills the slots.
    for (CAMROUTE_SECTION& s : r.sections) s.flags &= ~CRS_IN_USE;
  }
  if (oneWall) {
    record(2);
    return CAMROUTE_ONE_WALL;
  }
  // Bizarre: the runs in turn from the first free one, at most eight.
  for (CAMROUTE_SECTION& s : r.sections) s.flags &= ~CRS_IN_USE;
  int32_t firstFree = 0;
  while (firstFree < n && !runs[firstFree].free) ++firstFree;
  // Runs beyond the section capacity get no section, so later queries at their angles answer with
  // a section that was kept.
  for (int32_t i = 0; i < n && i < CAMROUTE_MAX_SECTIONS; ++i) setSection(r, i, runs[(firstFree + i) % n]);
  return CAMROUTE_BIZARRE;
}

// The best free section for the request heading (k 1.0 "Corridor", 0.333 "Bizarre").
const CAMROUTE_SECTION* bestFree(const CAMROUTE_RING& r, float heading, float k) {
  // Stays null when no free section is in use; the caller then keeps the preferred angle it had.
  const CAMROUTE_SECTION* best = nullptr;
  float bestScore = 0;
  for (const CAMROUTE_SECTION& s : r.sections) {
    if (!s.inUse() || !s.free()) continue;
    const float d = angleDistance(heading, s.headingCentre);
    // Up to k extra radians of width for lying near the request heading, falling to nothing a
    // quarter turn away. With k 1.0, a section 1.0 wide at 0.785 from the heading scores 1.5 and
    // beats one 1.4 wide behind it.
    const float bonus = d < kHalfPi ? (kHalfPi - d) * k * 2.0f / kPi : 0.0f;
    const float score = s.headingWidth + bonus;
    if (!best || score > bestScore) best = &s, bestScore = score;
  }
  return best;
}

// Writes preferredAngle from the sections that classify has just made. A case that finds no
// answer, and the situations without a case such as Roof and Floor, leave the earlier angle
// standing.
void propose(CAMROUTE_RING& r, const CAMROUTE_REQUEST* q) {
  if (!q) return;
  switch (r.situation) {
    case CAMROUTE_WELL_SMART: {
      float d = 0, t = 0;
      const LEVEL_OBJECT* a = q->characters[0];
      const LEVEL_OBJECT* b = q->characters[1];
      if (a && b && a->sceneObject && b->sceneObject) {
        const float* now0 = a->sceneObject->placement[gPrevMatrixBuffer & 1].m;
        const float* now1 = b->sceneObject->placement[gPrevMatrixBuffer & 1].m;
        const float* was0 = a->sceneObject->placement[gMatrixBuffer & 1].m;
        const float* was1 = b->sceneObject->placement[gMatrixBuffer & 1].m;
        const float before = std::atan2(was1[12] - was0[12], was1[14] - was0[14]);
        const float after = std::atan2(now1[12] - now0[12], now1[14] - now0[14]);
        // Wrapping keeps the turn small when the line between the two characters crosses the step
        // from pi to -pi.
        d = wrapPi(after - before);
        // Weighs that turn by the pair's distance on the ground: 0 up to 1.0, full from 1.5, and
        // 0.4 at 1.2. The line between characters standing close swings widely with small steps,
        // and this damps it.
        t = std::clamp((std::hypot(now1[12] - now0[12], now1[14] - now0[14]) - 1.0f) / 0.5f, 0.0f, 1.0f);
      }
      // A deceleration of 0 or less would break the division below, so 1.0 takes its place.
      const float decel = q->railDecel > 0 ? q->railDecel : 1.0f;
      // The angle covered while braking to a stop, with the sign of the speed kept: -2 at a
      // deceleration of 4 gives -0.5.
      auto stopping = [decel](float v) { return v * std::fabs(v) / (2 * decel); };
      const float s1 = stopping(t * d), s2 = stopping(q->headingSpeed);
      // The larger lead by magnitude wins; the two are not added.
      r.preferredAngle = wrapPi(q->targetHeading + (std::fabs(s1) > std::fabs(s2) ? s1 : s2));
      break;
    }
    case CAMROUTE_CORRIDOR:
    case CAMROUTE_BIZARRE:
      if (r.valid())
        if (const CAMROUTE_SECTION* s = bestFree(r, q->heading, r.situation == CAMROUTE_CORRIDOR ? 1.0f : 0.333f))
          r.preferredAngle = s->headingCentre;
      break;
    case CAMROUTE_ONE_WALL:
      // Exactly two sections are in use here, one of them free, so this picks the free one's
      // centre.
      r.preferredAngle = r.sections[1].free() ? r.sections[1].headingCentre : r.sections[0].headingCentre;
      break;
    case CAMROUTE_HELL: r.preferredAngle = q->heading; break;
    case CAMROUTE_DOORWAY: {
      // The free runs at the doorway distance; of the two widest, on opposite sides, the one
      // nearer the request heading.
      Run runs[CAMROUTE_MAX_PROBES];
      const int32_t n = findRuns(r, q->doorwayDistance, runs);
      // The doorway's runs are cut at another distance than the ring's threshold, so they go into
      // a copy and the ring's own sections stay as classify made them.
      CAMROUTE_RING scratch = r;
      const CAMROUTE_SECTION* w1 = nullptr;
      const CAMROUTE_SECTION* w2 = nullptr;
      int32_t slot = 0;
      for (int32_t i = 0; i < n && slot < CAMROUTE_MAX_SECTIONS; ++i)
        if (runs[i].free) setSection(scratch, slot++, runs[i]);
      for (int32_t i = 0; i < slot; ++i) {
        const CAMROUTE_SECTION* s = &scratch.sections[i];
        if (!w1 || s->headingWidth > w1->headingWidth) w2 = w1, w1 = s;
        else if (!w2 || s->headingWidth > w2->headingWidth) w2 = s;
      }
      if (!w1 || !w2) break;
      const float apart = angleDistance(w1->headingCentre, w2->headingCentre);
      // Two gaps that do not face each other are no doorway to line up with, so the preferred
      // angle stays as it was.
      if (apart < kOppositeLow || apart > kOppositeHigh) break;
      const float d1 = angleDistance(q->heading, w1->headingCentre), d2 = angleDistance(q->heading, w2->headingCentre);
      r.preferredAngle = d1 < d2 ? w1->headingCentre : w2->headingCentre;
      break;
    }
    default: break;
  }
}

// Stores the index of the probe nearest heading 0, or nearest straight down (-pi/2) on an
// elevation ring. It shares the flags word, hence the mask. It must run after the probes are
// merged, as the extra probe shifts the indices.
void setReference(CAMROUTE_RING& r) {
  int32_t best = 0;
  float bestDistance = 1e30f;
  for (int32_t i = 0; i < r.count; ++i) {
    const float d = r.elevationRing() ? std::fabs(r.probes[i].elevation + kHalfPi) : angleDistance(r.probes[i].heading, 0);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  r.flags = (r.flags & ~CRR_REFERENCE_MASK) | uint32_t(best);
}

// Expects the probe's wanted distance and both angles to be filled in, and writes the result of
// the sweep into the same probe.
void sweepProbe(CAMROUTE_PROBE& p, bool objects) {
  xmathVector normal, offset, end;
  int32_t room = -1, objectRoom = -1;
  float roomFree = 0, objectFree = 0;
  gameCamProbe(p.wanted, p.elevation, p.heading, &normal, &offset, &end, &room, &objectRoom, 1, objects ? 1 : 0,
               &roomFree, &objectFree, &p.object);
  p.normal = normal, p.offset = offset;
  p.roomFree = roomFree;
  // With objects left out, their distance takes the room's value, so the minimum below comes from
  // the room alone.
  p.objectFree = objects ? objectFree : roomFree;
  p.free = std::min(p.roomFree, p.objectFree);
  p.endRoom = room, p.objectRoom = objectRoom;
  // The object is kept only where it stopped the sweep before the room did. Both distances remain
  // stored, so a read can look past a small object to the room behind it.
  if (p.free < p.wanted && objects && p.objectFree < p.roomFree && p.object) {
    p.flags |= CRP_OBJECT;
    const COLLISION_DEF* d = p.object->sceneObject && p.object->sceneObject->model
                                 ? collisionDefFind(p.object->sceneObject->model)
                                 : nullptr;
    p.box = d ? COLLISION_BOX{d->min, d->max} : COLLISION_BOX{};
    // camrouteRingFreeDistance compares this volume with its limit to decide whether the object
    // counts.
    p.boxVolume = (p.box.max.x - p.box.min.x) * (p.box.max.y - p.box.min.y) * (p.box.max.z - p.box.min.z);
  } else {
    // Grid probes are reused from frame to frame, so an object from an earlier sweep must be
    // cleared.
    p.flags &= ~CRP_OBJECT;
    p.object = nullptr;
  }
}
}  // namespace

const char* camrouteSituationName(int32_t situation) {
  for (const Situation& s : kSituations)
    if (s.id == situation) return s.name;
  return "None";
}

float camrouteProbeAngle(const CAMROUTE_RING* r, int32_t i) {
  // A bad index gives 0, which can't be told from a real angle of 0.
  if (!r || i < 0 || i >= r->count) return 0;
  return r->elevationRing() ? r->probes[i].elevation : r->probes[i].heading;
}

// An elevation ring stands at one heading, kept in headingStart; the assertion fails for a heading
// ring. A null ring passes it and gives 0.
float camrouteHeadingAt(const CAMROUTE_RING* r, float) {
  ASSERT(r && !r->elevationRing() ? false : true, "There's two headings per elevation if ring is in heading");
  return r ? r->headingStart : 0;
}
// The mirror case: a heading ring stands at one elevation, so here the assertion fails for an
// elevation ring.
float camrouteElevationAt(const CAMROUTE_RING* r, float) {
  ASSERT(r && r->elevationRing() ? false : true, "There's two elevations per heading if ring is in elevation");
  return r ? r->elevationStart : 0;
}

// Makes the rings heading rings at -10, 0, 30 and 50 degrees. Clearing the valid flag makes
// distance reads return 0 until the next sweep. The scales slow the heading turn toward the two
// upper rings.
void camrouteReset(GAME_CAMERA*) {
  CAMROUTE_STATE& s = gCamrouteState;
  static const float kElevations[4] = {-0.1745329f, 0, 0.5235988f, 0.8726646f};
  static const float kScales[4] = {1.0f, 1.0f, 0.7f, 0.3f};
  for (int32_t i = 0; i < CAMROUTE_RINGS; ++i) {
    CAMROUTE_RING& r = s.rings[i];
    r.previousSituation = CAMROUTE_NO_SITUATION;
    r.stableTime = 0;
    r.headingStart = 0, r.headingEnd = kTwoPi;
    r.elevationStart = r.elevationEnd = kElevations[i];
    r.speedScale = kScales[i];
    r.flags &= ~(CRR_VALID | CRR_ELEVATION | CRR_HEADING_FIRST);
  }
  // On the top ring camrouteRailStep turns the heading before it lets the elevation move.
  s.rings[3].flags |= CRR_HEADING_FIRST;
  // Equal to the hold's length, so a hold counts as run out from the start.
  s.requestTimer = 6.0f;
  s.flags &= ~CRST_HELD;
  // Makes the next fight search sweep all four probe groups and accept its first elevation without
  // a hold.
  s.flags |= CRST_FIRST_SEARCH;
  s.holdTimer = 0;
}

// The caller must have set the ring's kind, its fixed angle or range, and its threshold. Bit g of
// the group mask sweeps the grid probes whose index leaves g when divided by 4, so a mask that
// moves one bit a frame renews the grid in four frames. The order inside matters: sweeps, merged
// probes, totals, sections and situation, stability, then the proposal.
void camrouteProbeRing(CAMROUTE_STATE* state, int32_t index, const CAMROUTE_REQUEST* q, uint32_t groupMask,
                       int32_t proposeToo) {
  if (!state || !q || index < 0 || index >= CAMROUTE_RINGS) return;
  CAMROUTE_RING& r = state->rings[index];
  r.wantedDistance = q->wantedDistance;
  r.flags |= CRR_VALID;
  const int32_t n = probeCount(q);
  const bool elevationRing = r.elevationRing();
  // The plain grid's angles; a grid probe whose angle moved is swept again whatever its group.
  for (int32_t i = 0; i < n; ++i) {
    CAMROUTE_PROBE& g = r.grid[i];
    float heading = r.headingStart, elevation = r.elevationStart;
    if (elevationRing) {
      // One probe takes the range start (the spacing would divide by n - 1 = 0).
      elevation = n > 1 ? r.elevationStart + float(i) * (r.elevationEnd - r.elevationStart) / float(n - 1)
                        : r.elevationStart;
      // Pins the last probe to the exact range end, free of rounding in the spacing.
      if (n > 1 && i == n - 1) elevation = r.elevationEnd;
    } else {
      // Divides by n because the circle closes: 8 probes stand 0.785 apart and the last is at
      // 5.498, not on top of the first. The elevation range has two real ends, hence n - 1 there.
      heading = float(i) * kTwoPi / float(n);
    }
    // The probe keeps the angles of its last sweep, not of the last frame, so slow drift adds up
    // until it passes the limit and forces a sweep.
    const bool moved = std::fabs(g.heading - heading) > kMovedAngle || std::fabs(g.elevation - elevation) > kMovedAngle ||
                       std::fabs(g.wanted - q->wantedDistance) > 0.01f;
    if (moved || (groupMask & (1u << (i % 4)))) {
      // Stored before the sweep, since sweepProbe reads direction and length from the probe.
      g.heading = heading, g.elevation = elevation, g.wanted = q->wantedDistance;
      // During the search hold the sweeps leave objects out and meet the room alone.
      sweepProbe(g, !(state->flags & CRST_HELD));
    }
  }
  // The probes in angle order, with the extra one at the target direction.
  r.count = 0;
  r.extra = -1;
  // The extra probe is swept on each call, whatever the group mask, so the direction of interest
  // is never frames old.
  const float extraAngle = elevationRing ? q->targetElevation : wrap2pi(q->targetHeading);
  for (int32_t i = 0; i < n; ++i) {
    const float angle = elevationRing ? r.grid[i].elevation : r.grid[i].heading;
    // Goes in before the first grid probe with a greater angle: with 8 grid probes and a target of
    // 1.0 it takes slot 2, between 0.785 and 1.571. around and findRuns need this rising order.
    if ((q->flags & CRQ_EXTRA_PROBE) && r.extra < 0 && angle > extraAngle) r.extra = r.count++;
    // A copy: the grid keeps its own indices, so the groups stay the same probes however the extra
    // one shifts the merged list.
    r.probes[r.count++] = r.grid[i];
  }
  // No grid angle was greater, so the extra probe goes last.
  if ((q->flags & CRQ_EXTRA_PROBE) && r.extra < 0) r.extra = r.count++;
  if (r.extra >= 0) {
    CAMROUTE_PROBE& e = r.probes[r.extra];
    // Starts from a blank probe, so nothing of the one that held this slot before remains.
    e = CAMROUTE_PROBE{};
    e.heading = elevationRing ? r.headingStart : extraAngle;
    e.elevation = elevationRing ? extraAngle : r.elevationStart;
    e.wanted = q->wantedDistance;
    sweepProbe(e, !(state->flags & CRST_HELD));
  }
  for (float& v : r.groupWanted) v = 0;
  for (float& v : r.groupFree) v = 0;
  r.totalFree = r.totalWanted = 0;
  for (int32_t i = 0; i < r.count; ++i) {
    const CAMROUTE_PROBE& p = r.probes[i];
    if (i == r.extra) {
      r.totalFree += p.free, r.totalWanted += p.wanted;
    } else {
      r.groupFree[i % 4] += p.free, r.groupWanted[i % 4] += p.wanted;
    }
  }
  setReference(r);
  // The extra probe was added to the totals directly and the others come in through their groups,
  // so each counts once. classify reads the totals, so they must be complete before it runs.
  for (int32_t g = 0; g < 4; ++g) r.totalFree += r.groupFree[g], r.totalWanted += r.groupWanted[g];
  r.previousSituation = r.situation;
  // A doorway comes from the request, not from the probes: classify runs for its sections and its
  // answer is dropped.
  if (q->flags & CRQ_DOORWAY) {
    r.situation = CAMROUTE_DOORWAY;
    classify(r, r.threshold);
    r.situation = CAMROUTE_DOORWAY;
  } else {
    r.situation = classify(r, r.threshold);
  }
  // Stability: a valid ring whose situation weighs at least 0 and has lasted 0.25 s.
  r.stableTime = r.situation == r.previousSituation ? r.stableTime + gFrameTime : 0.0f;
  // The weight test shuts out Roof, Floor and Hell however long they last.
  if (weightOf(r.situation) >= 0 && r.stableTime >= kStableTime) r.flags |= CRR_STABLE;
  else r.flags &= ~CRR_STABLE;
  r.flags &= ~CRR_FULLY_BLOCKED;
  // Needed beside the Hell test because a doorway ring keeps its own situation even when its one
  // section is blocked all round.
  bool fullCircle = false;
  for (const CAMROUTE_SECTION& s : r.sections)
    if (s.inUse() && !s.free() && !elevationRing && s.headingWidth >= kTwoPi - 1e-4f) fullCircle = true;
  if (r.situation == CAMROUTE_HELL || fullCircle) r.flags |= CRR_FULLY_BLOCKED;
  // Comes last, as the proposal reads the situation and sections made above.
  if (proposeToo) propose(r, q);
}

// Cuts the stored probes anew at another threshold, without sweeping. The stability time and the
// preferred angle are left alone, so the angle may still stem from the earlier sections.
void camrouteClassify(CAMROUTE_RING* r, float threshold, const CAMROUTE_REQUEST* q) {
  if (!r) return;
  r->threshold = threshold;
  r->situation = (q && (q->flags & CRQ_DOORWAY)) ? CAMROUTE_DOORWAY : classify(*r, threshold);
  if (r->situation == CAMROUTE_DOORWAY) classify(*r, threshold);
  r->flags &= ~CRR_FULLY_BLOCKED;
  if (r->situation == CAMROUTE_HELL) r->flags |= CRR_FULLY_BLOCKED;
}

// Ring 0 becomes a circle of headings at the request's elevation, ring 1 an arc of elevations at
// its heading. Both are cut at the ideal distance, while the sweeps reach to the wanted distance.
// A null request returns the state untouched.
CAMROUTE_STATE* camrouteSetupFollow(const CAMROUTE_REQUEST* q, const xmathVector*, const xmathVector*,
                                    float idealDistance) {
  CAMROUTE_STATE& s = gCamrouteState;
  if (!q) return &s;
  CAMROUTE_RING& heading = s.rings[0];
  CAMROUTE_RING& elevation = s.rings[1];
  heading.flags &= ~CRR_ELEVATION;
  heading.elevationStart = heading.elevationEnd = q->elevation;
  heading.headingStart = 0, heading.headingEnd = kTwoPi;
  elevation.flags |= CRR_ELEVATION;
  elevation.elevationStart = q->rangeStart, elevation.elevationEnd = q->rangeEnd;
  elevation.headingStart = elevation.headingEnd = q->heading;
  heading.threshold = elevation.threshold = idealDistance;
  // Without the refresh flag one of the four groups is due, chosen by the mission's frame count.
  const uint32_t group = (q->flags & CRQ_REFRESH_ALL) ? 0xFu : (1u << (gMissionFrameCount & 3));
  CAMROUTE_REQUEST hq = *q, eq = *q;
  // The extra probes go along the request's present heading and elevation, not its targets, so the
  // reads there rest on a fresh sweep.
  hq.targetHeading = q->heading, eq.targetElevation = q->elevation;
  camrouteProbeRing(&s, 0, &hq, group, 0);
  camrouteProbeRing(&s, 1, &eq, group, 0);
  const int32_t n = probeCount(q) + ((q->flags & CRQ_EXTRA_PROBE) ? 1 : 0);
  // One probe leaves no spacing to widen by.
  camrouteWidenSections(&heading, n > 1 ? kTwoPi / float(n - 1) : 0.0f);
  camrouteWidenSections(&elevation, n > 1 ? (q->rangeEnd - q->rangeStart) / float(n - 1) : 0.0f);
  return &s;
}

namespace {
constexpr float kObjectVolumeLimit = 3.0f;
constexpr float kHoldSeconds = 6.0f;
constexpr float kElevationChange = 0.1f;  // squared radians: a change above sqrt(0.1) starts the hold
// During the hold the limit takes in any ordinary volume, so reads look past all objects. The
// sweeps leave objects out then too, but only a quarter of the grid is renewed a frame, and the
// rest may still carry object hits from before.
float limitFor(const CAMROUTE_STATE& s) { return (s.flags & CRST_HELD) ? 3.4e38f : kObjectVolumeLimit; }
int32_t nearestRing(const CAMROUTE_STATE& s, float elevation) {
  int32_t best = 0;
  for (int32_t i = 1; i < CAMROUTE_RINGS; ++i)
    if (angleDistance(s.rings[i].elevationStart, elevation) < angleDistance(s.rings[best].elevationStart, elevation))
      best = i;
  return best;
}
bool stable(const CAMROUTE_RING& r) { return (r.flags & CRR_STABLE) && r.valid(); }
}  // namespace

// Sweeps all rings, chooses one of them, and stores its elevation, a heading and the free distance
// there in the state. The request is changed on the way: its heading or elevation is snapped to
// the sectors, and its forced heading may be overwritten.
CAMROUTE_STATE* camrouteSearchFight(CAMROUTE_REQUEST* q, const xmathVector*, const xmathVector*, int32_t fighters) {
  CAMROUTE_STATE& s = gCamrouteState;
  if (!q) return &s;
  const int32_t sectors = int32_t((q->flags >> 18) & 0xFF);
  if (sectors > 0) {
    if (q->elevationRequest) q->elevation = xmathSnapAngle(q->elevation, sectors);
    else q->heading = xmathSnapAngle(q->heading, sectors);
  }
  s.requestElevationCopy = q->targetElevation, s.requestHeadingCopy = q->targetHeading;
  const bool first = (s.flags & CRST_FIRST_SEARCH) != 0;
  const uint32_t group = first ? 0xFu : (1u << (gMissionFrameCount & 3));
  // The search hold: asked for, it runs until 6 s after the last request that asked.
  if (q->flags & CRQ_HOLD) {
    s.requestTimer = 0;
    s.flags |= CRST_HELD;
  } else {
    s.requestTimer += gFrameTime;
    if (s.requestTimer >= kHoldSeconds) s.flags &= ~CRST_HELD;
  }
  for (int32_t i = 0; i < CAMROUTE_RINGS; ++i) {
    CAMROUTE_RING& r = s.rings[i];
    // The follow set-up turns ring 1 into an elevation ring, so the kind and heading bounds are
    // set again here. The elevations are not: they stay as camrouteReset or the follow set-up last
    // stored them.
    r.flags &= ~CRR_ELEVATION;
    r.headingStart = 0, r.headingEnd = 6.2831853f;
    r.threshold = q->wantedDistance;
    CAMROUTE_REQUEST rq = *q;
    rq.flags &= ~CRQ_EXTRA_PROBE;
    camrouteProbeRing(&s, i, &rq, group, 1);
  }
  // Marking the two lower rings as Hell acts mostly from the next search on: their stable flag is
  // already set for this one, but the next sweep sees either a changed situation, which restarts
  // the stability time, or Hell again, whose weight is below 0.
  if (fighters > 1 && (s.rings[2].situation == CAMROUTE_WELL_SMART || s.rings[3].situation == CAMROUTE_WELL_SMART))
    s.rings[0].situation = s.rings[1].situation = CAMROUTE_HELL;
  const int32_t minimum = (q->flags & CRQ_MINIMUM_RING_1) ? 1 : 0;
  int32_t chosen = -1;
  float heading = q->heading;
  if (q->flags & CRQ_FORCED) {
    chosen = nearestRing(s, q->forcedElevation);
    // An all-free ring hands its proposal back to the caller through the request.
    if (s.rings[chosen].situation == CAMROUTE_WELL_SMART) q->forcedHeading = s.rings[chosen].preferredAngle;
    heading = s.rings[chosen].preferredAngle;
  } else {
    int32_t hitObject = 0;
    // Called for the object flag alone; the distance is not used.
    camrouteFreeDistance(&s, q->heading, q->elevation, kObjectVolumeLimit, &hitObject);
    // With the hold on or an object in the way, the rings are tried from the top down. Otherwise
    // they are tried from the lowest allowed one up to ring 2, and the top ring can come in only
    // as the nearest to the requested elevation.
    if ((s.flags & CRST_HELD) || hitObject) {
      for (int32_t i = 3; i >= minimum && chosen < 0; --i)
        if (stable(s.rings[i])) chosen = i;
      if (chosen < 0) chosen = minimum == 1 ? 0 : 3;
      // The ring below, or the one above when the chosen ring is the lowest.
      const int32_t neighbour = (chosen == minimum || chosen == 0) ? chosen + 1 : chosen - 1;
      const CAMROUTE_RING& c = s.rings[chosen];
      heading = c.preferredAngle;
      if (neighbour >= 0 && neighbour < CAMROUTE_RINGS && stable(s.rings[neighbour])) {
        const CAMROUTE_RING& n = s.rings[neighbour];
        // Well Smart has the greatest weight in the table, so the weight comparison could never
        // let a neighbour win over it. This exception does, for the top ring beside one wall or a
        // corridor.
        const bool special = chosen == 3 && c.situation == CAMROUTE_WELL_SMART &&
                             (n.situation == CAMROUTE_ONE_WALL || n.situation == CAMROUTE_CORRIDOR);
        // The neighbour lends its heading only; the elevation stays that of the chosen ring.
        if (special || weightOf(n.situation) > weightOf(c.situation)) heading = n.preferredAngle;
      }
    } else {
      for (int32_t i = minimum; i < 3 && chosen < 0; ++i)
        if (stable(s.rings[i])) chosen = i;
      if (chosen < 0) chosen = nearestRing(s, q->elevation);
      heading = s.rings[chosen].preferredAngle;
    }
  }
  s.flags |= CRST_CHOSEN;
  const float candidate = s.rings[chosen].elevationStart;
  // The chosen elevation's hold: a change above sqrt(0.1) rad holds the new one for 6 s.
  if (first) s.chosenElevation = candidate;
  const float change = wrapPi(candidate - s.chosenElevation);
  // With the elevations of camrouteReset, a step from 0 to 0.524 squares to 0.274 and starts the
  // hold, while one from 0 to -0.175 squares to 0.030 and is taken at once. Later candidates are
  // ignored until the hold runs out.
  if (change * change > kElevationChange && s.holdTimer <= 0) s.holdTimer = kHoldSeconds, s.heldElevation = candidate;
  s.chosenElevation = s.holdTimer > 0 ? s.heldElevation : candidate;
  s.holdTimer = std::max(0.0f, s.holdTimer - gFrameTime);
  s.chosenHeading = sectors > 0 ? xmathSnapAngle(heading, sectors) : heading;
  // Read after snapping and holding, so it belongs to the direction really chosen.
  s.chosenFreeDistance = camrouteFreeDistance(&s, s.chosenHeading, s.chosenElevation, limitFor(s), nullptr);
  s.flags &= ~CRST_FIRST_SEARCH;
  return &s;
}

// Moves heading and elevation one step toward their targets and returns the free distance at the
// new place, read from the rings as last swept. With a null pointer nothing moves and 0 comes
// back.
float camrouteRailStep(float* headingSpeed, float* elevationSpeed, float* heading, float* elevation, float targetHeading,
                       float targetElevation, float maximumSpeed, float acceleration, float deceleration, float dt60) {
  const CAMROUTE_STATE& s = gCamrouteState;
  if (!headingSpeed || !elevationSpeed || !heading || !elevation) return 0;
  const CAMROUTE_RING& here = s.rings[nearestRing(s, *elevation)];
  const CAMROUTE_RING& there = s.rings[nearestRing(s, targetElevation)];
  // The ring being moved to sets the scale: after camrouteReset, heading for the top ring turns at
  // 0.3 of the maximum.
  const float headingMax = maximumSpeed * there.speedScale;
  const float limit = limitFor(s);
  auto turnHeading = [&] {
    *heading = xmathTurnAngleTowards(headingSpeed, targetHeading, *heading, headingMax, acceleration, deceleration, dt60,
                                     2, nullptr, nullptr);
  };
  auto turnElevation = [&] {
    *elevation = xmathTurnAngleTowards(elevationSpeed, targetElevation, *elevation, maximumSpeed, 3 * acceleration,
                                       3 * deceleration, dt60, 2, nullptr, nullptr);
  };
  if (here.flags & CRR_HEADING_FIRST) {
    turnHeading();
    const float atCurrent = camrouteFreeDistance(&s, *heading, *elevation, limit, nullptr);
    const float atTarget = camrouteFreeDistance(&s, *heading, there.elevationStart, limit, nullptr);
    // The elevation waits until the target ring has at least as much room at the new heading, or
    // the heading is within 0.1 rad of its target. This keeps the camera from changing height into
    // a tighter spot.
    if (atCurrent <= atTarget || angleDistance(*heading, targetHeading) < 0.1f) turnElevation();
  } else {
    turnElevation();
    turnHeading();
  }
  return camrouteFreeDistance(&s, *heading, *elevation, limit, nullptr);
}

// A limit of 0 or more makes objects up to that volume invisible to the read, which then takes the
// room's distance. A negative limit counts all objects. An unprobed ring reads as 0, the same as
// fully blocked.
float camrouteRingFreeDistance(const CAMROUTE_RING* r, float angle, float volumeLimit, int32_t* hitObject) {
  if (hitObject) *hitObject = 0;
  if (!r || !r->valid()) return 0;
  int32_t a, b;
  float t;
  if (!around(*r, angle, &a, &b, &t)) return 0;
  auto distance = [&](const CAMROUTE_PROBE& p) {
    if (volumeLimit >= 0 && (p.flags & CRP_OBJECT) && p.boxVolume <= volumeLimit) return p.roomFree;
    return p.free;
  };
  const CAMROUTE_PROBE &pa = r->probes[a], &pb = r->probes[b];
  // Taken from the nearer of the two probes, and set even for an object small enough for the
  // distance to ignore.
  if (hitObject) *hitObject = ((t > 0.5f ? pb : pa).flags & CRP_OBJECT) ? 1 : 0;
  // Linear between the probes: 4.0 and 2.0 at a fraction of 0.25 give 3.5.
  return distance(pa) + (distance(pb) - distance(pa)) * t;
}

float camrouteFreeDistance(const CAMROUTE_STATE* s, float heading, float elevation, float volumeLimit,
                           int32_t* hitObject) {
  if (hitObject) *hitObject = 0;
  if (!s) return 0;
  // Brings an elevation given as 0 to 2 pi into the signed form that the rings' elevations use.
  if (elevation > kPi) elevation -= kTwoPi;
  const CAMROUTE_RING* upper = nullptr;
  const CAMROUTE_RING* lower = nullptr;
  for (const CAMROUTE_RING& r : s->rings) {
    if (!r.valid() || r.elevationRing()) continue;
    const float d = wrapPi(r.elevationStart - elevation);
    // Finds the nearest ring at or above the elevation and, below, the nearest one under it. A
    // ring exactly at the elevation counts as the upper one.
    if (d >= 0 && (!upper || d < wrapPi(upper->elevationStart - elevation))) upper = &r;
    if (d < 0 && (!lower || d > wrapPi(lower->elevationStart - elevation))) lower = &r;
  }
  heading = wrap2pi(heading);
  if (upper && lower && upper != lower) {
    const float span = upper->elevationStart - lower->elevationStart;
    // Between rings at 0 and 0.524, an elevation of 0.131 blends a quarter of the way to the upper
    // one.
    const float t = span != 0 ? std::clamp((elevation - lower->elevationStart) / span, 0.0f, 1.0f) : 0.0f;
    const float lo = camrouteRingFreeDistance(lower, heading, volumeLimit, nullptr);
    // The object flag comes from the upper ring alone when two rings are blended.
    const float hi = camrouteRingFreeDistance(upper, heading, volumeLimit, hitObject);
    return lo + (hi - lo) * t;
  }
  // Above the highest ring or below the lowest there is one neighbour, read as it stands. With no
  // valid heading ring the answer is 0.
  const CAMROUTE_RING* one = lower ? lower : upper;
  return one ? camrouteRingFreeDistance(one, heading, volumeLimit, hitObject) : 0.0f;
}

// Where widened sections overlap, a blocked one wins over a free one. If none contains the angle,
// the section with the nearest end is returned, so null means a null ring or no section in use.
const CAMROUTE_SECTION* camrouteFindSection(const CAMROUTE_RING* r, float angle) {
  if (!r) return nullptr;
  if (!r->elevationRing()) angle = wrap2pi(angle);
  const CAMROUTE_SECTION* found = nullptr;
  for (const CAMROUTE_SECTION& s : r->sections) {
    if (!s.inUse()) continue;
    bool inside;
    if (r->elevationRing()) {
      // The start is excluded and the end included, so a section of a single probe contains
      // nothing and can be found only by its distance below.
      inside = s.elevationStart < angle && angle <= s.elevationEnd && s.elevationStart < s.elevationEnd;
    } else if (s.headingWidth >= kTwoPi - 1e-4f) {
      inside = true;
    } else if (s.headingEnd < s.headingStart) {
      // The section crosses 0, so an angle is inside when it lies past the start or before the
      // end.
      inside = angle > s.headingStart || angle <= s.headingEnd;
    } else {
      inside = s.headingStart < angle && angle <= s.headingEnd;
    }
    if (!inside) continue;
    if (!s.free()) return &s;
    if (!found) found = &s;
  }
  if (found) return found;
  const CAMROUTE_SECTION* nearest = nullptr;
  float best = 0;
  for (const CAMROUTE_SECTION& s : r->sections) {
    if (!s.inUse()) continue;
    const float a = r->elevationRing() ? s.elevationStart : s.headingStart;
    const float b = r->elevationRing() ? s.elevationEnd : s.headingEnd;
    // Elevations are compared plainly, as their range has no wrap; headings go the shorter way
    // round.
    const float d = r->elevationRing() ? std::min(std::fabs(angle - a), std::fabs(angle - b))
                                       : std::min(angleDistance(angle, a), angleDistance(angle, b));
    if (!nearest || d < best) nearest = &s, best = d;
  }
  return nearest;
}

// A negative kind accepts any section, 1 asks for free ones and other values for blocked ones.
// Distance is measured to a section's ends, so an angle deep inside a wide section can be nearer
// to its neighbour.
const CAMROUTE_SECTION* camrouteNearestSection(const CAMROUTE_RING* r, const CAMROUTE_SECTION* excluded, int32_t kind,
                                               float angle) {
  if (!r) return nullptr;
  const CAMROUTE_SECTION* nearest = nullptr;
  // Greater than any angle distance, which is at most pi, so the first section that qualifies is
  // taken.
  float best = 30.0f;
  for (const CAMROUTE_SECTION& s : r->sections) {
    if (!s.inUse() || &s == excluded) continue;
    if (kind >= 0 && s.free() != (kind == 1)) continue;
    const float a = r->elevationRing() ? s.elevationStart : s.headingStart;
    const float b = r->elevationRing() ? s.elevationEnd : s.headingEnd;
    const float d = std::min(angleDistance(angle, a), angleDistance(angle, b));
    if (d < best) nearest = &s, best = d;
  }
  return nearest;
}

float camrouteBlockedAverage(const CAMROUTE_RING* r, float from, float to, int32_t direction) {
  if (!r || r->count <= 0) return 0;
  if (direction == 0) direction = wrapPi(to - from) >= 0 ? 1 : -1;
  const float angle = direction > 0 ? positive(from, to) : positive(to, from);
  // Also guards the division at the end.
  if (angle == 0) return 0;
  int32_t a, b, c, d;
  float t;
  around(*r, from, &a, &b, &t);
  around(*r, to, &c, &d, &t);
  float sum = 0;
  const int32_t n = r->count;
  // The probe at the far end is left out, so two angles above the same probe sum to 0. The step
  // count stops the walk after one lap.
  for (int32_t i = a, steps = 0; i != c && steps < n; i = (i + (direction > 0 ? 1 : n - 1)) % n, ++steps)
    sum += r->probes[i].wanted - r->probes[i].free;
  return sum / angle;
}

// The output must not be null: it is zeroed first, also when the result is false. True means that
// at least one of the two probes around the angle hit something.
bool camrouteHitNormalAt(const CAMROUTE_RING* r, float angle, xmathVector* out, int32_t normalsOnly, int32_t blend) {
  *out = {0, 0, 0};
  int32_t a, b;
  float t;
  if (!r || !around(*r, angle, &a, &b, &t)) return false;
  auto normalOf = [&](const CAMROUTE_PROBE& p, xmathVector* n) {
    // A probe that reached its wanted distance hit nothing and has no normal to give.
    if (!(p.free < p.wanted)) return false;
    *n = (!normalsOnly && (p.flags & CRP_OBJECT)) ? xmathVector{0, 0, 0} : p.normal;
    return true;
  };
  xmathVector na, nb;
  // On a ring of one probe both indices are the same, and it must not count twice.
  const bool ha = normalOf(r->probes[a], &na), hb = a != b && normalOf(r->probes[b], &nb);
  if (ha && hb) {
    // The plain mean is not brought back to unit length. A normal straight down and one level
    // average to a y of -0.5, which no longer passes the roof test in classify.
    if (blend) xmathSlerpVector(&na, &nb, t, out);
    else *out = {0.5f * (na.x + nb.x), 0.5f * (na.y + nb.y), 0.5f * (na.z + nb.z)};
  } else if (ha) {
    *out = na;
  } else if (hb) {
    *out = nb;
  } else {
    return false;
  }
  return true;
}

// Grows blocked sections into the unprobed gaps beside them; free ones keep their size, so the two
// may overlap. It works on the sections in place, so a second call without new probing would widen
// them again.
void camrouteWidenSections(CAMROUTE_RING* r, float margin) {
  if (!r) return;
  const float e = margin - 0.01f;
  for (CAMROUTE_SECTION& s : r->sections) {
    if (!s.inUse() || s.free()) continue;
    if (r->elevationRing()) {
      // Nothing was probed beyond the range, so a section that touches its end is taken to go on
      // to straight down or straight up. Those exact ends are then left out of the widening.
      if (s.elevationStart <= r->elevationStart) s.elevationStart = -kHalfPi;
      if (s.elevationEnd >= r->elevationEnd) s.elevationEnd = kHalfPi;
      if (s.elevationStart != -kHalfPi) s.elevationStart -= e;
      if (s.elevationEnd != kHalfPi) s.elevationEnd += e;
      s.elevationWidth = s.elevationEnd - s.elevationStart;
      s.elevationCentre = wrapPi(s.elevationStart + 0.5f * s.elevationWidth);
      continue;
    }
    if (s.headingStart == 0 && s.headingEnd == kTwoPi) continue;  // the full circle
    const bool wrapped = s.headingEnd < s.headingStart;
    const float start = wrap2pi(s.headingStart - e), end = wrap2pi(s.headingEnd + e);
    // Whether the widened ends reach past each other round the circle.
    const bool overlaps = positive(s.headingStart, s.headingEnd) + 2 * e >= kTwoPi;
    if (wrapped && overlaps) {
      // A wrapped section whose ends passed each other: all but a sliver round the centre.
      s.headingStart = wrap2pi(s.headingCentre + 0.01f);
      s.headingEnd = wrap2pi(s.headingCentre - 0.01f);
    } else if (!wrapped && overlaps) {
      // One that did not wrap and now reaches round over 0 onto itself: the full circle.
      s.headingStart = 0, s.headingEnd = kTwoPi;
    } else {
      // A section may start to wrap here. With a margin of 0.898, 0.785 to 1.571 becomes 6.181 to
      // 2.458: the width grows to 2.561 and the centre stays at 1.178.
      s.headingStart = start, s.headingEnd = end;
    }
    s.headingWidth = (s.headingStart == 0 && s.headingEnd == kTwoPi) ? kTwoPi : positive(s.headingStart, s.headingEnd);
    if (s.headingWidth != kTwoPi) s.headingCentre = wrap2pi(s.headingStart + 0.5f * s.headingWidth);
  }
}

void camrouteDebugDump() {
  for (int32_t i = 0; i < CAMROUTE_RINGS; ++i) {
    const CAMROUTE_RING& r = gCamrouteState.rings[i];
    if (!r.valid()) continue;
    plat_debug_printf("camroute ring %d: %s\n", int(i), camrouteSituationName(r.situation));
  }
}

// The least room over up to four directions, on the rings as camrouteSetupFollow lays them out:
// headings on ring 0, elevations on ring 1. An angle of exactly -1 means not asked for; with all
// four at -1 the answer is 1000. Objects of any size count.
float camrouteFollowFreeDistance(const CAMROUTE_STATE* s, float headingA, float elevationA, float headingB,
                                 float elevationB) {
  float d = 1000.0f;
  if (!s) return 0;
  for (float h : {headingA, headingB})
    if (h != -1) d = std::min(d, camrouteRingFreeDistance(&s->rings[0], h, -1, nullptr));
  for (float e : {elevationA, elevationB})
    if (e != -1) d = std::min(d, camrouteRingFreeDistance(&s->rings[1], e, -1, nullptr));
  return d;
}

// Needs the same ring layout, and takes the elevation before the heading, unlike
// camrouteFreeDistance. The tighter of the two rings decides.
float camrouteRouteFreeDistance(const CAMROUTE_STATE* s, float elevation, float heading) {
  if (!s) return 0;
  return std::min(camrouteRingFreeDistance(&s->rings[0], heading, -1, nullptr),
                  camrouteRingFreeDistance(&s->rings[1], elevation, -1, nullptr));
}
