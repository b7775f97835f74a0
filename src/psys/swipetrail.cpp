// Swipe trails: a ring of Bezier rows fed by the blade's two points, drawn as textured strips.
#include "psys/swipetrail.h"

#include "core/main.h"
#include "render/camera.h"
#include "render/primbuff.h"

// Keeps ribbons that trail behind two moving points, each in a slot of a fixed table, and draws
// them as strips whose opacity is stored row by row. An update moves the overall alpha, extends
// one cubic curve per edge to the new points, then samples five rows of those curves over the
// oldest slot of the ring. Drawing walks the linked list of live trails and reads each ring from
// its oldest slot onward. Creating a trail also builds the shared weight and texture tables, so
// updates and drawing rely on it having come first.
float gSwipeBezierWeights[6][6];
float gSwipeTrailUVs[SWIPE_PAIRS][2][2];
SWIPE_TRAIL* gSwipeTrailList = nullptr;

namespace {

struct Slot {
  SWIPE_TRAIL trail;
  // Survives the trail's destruction, so the next trail in this slot gets a different handle and
  // the old one no longer matches.
  uint32_t uses = 0;
  bool live = false;
};
Slot gSlots[SWIPE_TRAIL_MAX];
bool gTablesBuilt = false;

void buildTables() {
  if (gTablesBuilt) return;
  gTablesBuilt = true;
  for (int row = 0; row < 6; ++row) {
    const float t = float(row) * 0.2f, u = 1.0f - t;
    float* w = gSwipeBezierWeights[row];
    // Cubic weights of the four curve points; row 2 has t = 0.4 and gives 0.216, 0.432, 0.288 and
    // 0.064, which sum to 1.
    w[0] = u * u * u;
    w[1] = 3.0f * u * u * t;
    w[2] = 3.0f * u * t * t;
    w[3] = t * t * t;
    w[4] = u;
    w[5] = t;
  }
  for (int i = 0; i < SWIPE_PAIRS; ++i) {
    const float u = 1.0f - 0.025f * float(i);
    gSwipeTrailUVs[i][0][0] = u, gSwipeTrailUVs[i][0][1] = 1.0f;
    gSwipeTrailUVs[i][1][0] = u, gSwipeTrailUVs[i][1][1] = 0.0f;
  }
}

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector mul(const xmathVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
xmathVector unit(const xmathVector& v) {
  xmathVector out;
  xmathNormalizeVector(&v, &out);
  return out;
}
xmathVector cross(const xmathVector& a, const xmathVector& b) {
  xmathVector out;
  xmathCrossProduct(&a, &b, &out);
  return out;
}

// The new movement of one edge to p: the old end and its tangent carried on, and a second
// control point that pulls the segment's end along the circle through the last three points.
void advanceEdge(SWIPE_TRAIL* t, int edge, const xmathVector& p) {
  xmathVector& a = t->curve[0][edge];
  xmathVector& b = t->curve[1][edge];
  xmathVector& c = t->curve[2][edge];
  xmathVector& d = t->curve[3][edge];
  // The old chord must be taken before a is overwritten, and b needs the old c and d, so the order
  // of these assignments matters.
  xmathVector uPrev = sub(d, a);
  a = d;
  // Mirrors the old second control point through the joint, so the new segment sets off just as
  // the last one arrived and the ribbon has no kink.
  b = add(d, sub(d, c));
  d = p;
  xmathVector u = sub(d, a);
  const float length = xmathVectorLength(&u);
  u = unit(u);
  uPrev = unit(uPrev);
  // Mirrors the old chord in the plane square to the new one; the tangent then lies in the plane
  // of the turn, at right angles to the bisector s. For an old chord along +x and a new one along
  // +y, r is (1, 0, 0), s is (0.71, 0.71, 0) and the tangent is (-0.71, 0.71, 0), 45 degrees past
  // the new chord.
  const xmathVector r = sub(uPrev, mul(u, 2.0f * xmathDotProduct(&uPrev, &u)));
  const xmathVector s = unit(add(u, r));
  const xmathVector tangent = unit(cross(cross(r, u), s));
  c = sub(d, mul(tangent, length * 0.33333f));
}

uint32_t withAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

void buildSample(SWIPE_TRAIL* t) {
  t->previousMovement = t->currentMovement;
  const xmathVector moved = sub(t->curve[3][0], t->curve[0][0]);
  t->currentMovement = xmathVectorLength(&moved);
  const int32_t slot = t->nextSlot;
  // Row 0 is skipped because t = 0 is where the previous movement ended, and that point is already
  // stored as its last row. Slot 2 fills pairs 10 to 14.
  for (int k = 1; k <= 5; ++k) {
    const float* w = gSwipeBezierWeights[k];
    const int32_t pair = slot * SWIPE_ROWS + k - 1;
    for (int edge = 0; edge < 2; ++edge) {
      const xmathVector& a = t->curve[0][edge];
      const xmathVector& b = t->curve[1][edge];
      const xmathVector& c = t->curve[2][edge];
      const xmathVector& d = t->curve[3][edge];
      t->positions[pair][edge] = {w[0] * a.x + w[1] * b.x + w[2] * c.x + w[3] * d.x,
                                  w[0] * a.y + w[1] * b.y + w[2] * c.y + w[3] * d.y,
                                  w[0] * a.z + w[1] * b.z + w[2] * c.z + w[3] * d.z};
    }
    // Blends from the previous travel to the current one so that opacity does not jump between
    // movements. At alpha 1 a steady travel of 0.1 gives 200, and 0.1275 or more saturates. The
    // fade is baked in here, so rows already in the ring keep the alpha they were written with.
    const float a = (w[5] * t->currentMovement + w[4] * t->previousMovement) * 2000.0f * t->alpha;
    const uint32_t byte = a >= 255.0f ? 255u : a <= 0.0f ? 0u : uint32_t(a);
    t->colours[pair][0] = withAlpha(t->startColour, byte);
    t->colours[pair][1] = withAlpha(t->endColour, byte);
  }
  // Pair 40 repeats pair 0 so that the two strips of a wrapped ring meet without a gap; it must be
  // refreshed whenever slot 0 is rewritten.
  if (slot == 0) {
    for (int edge = 0; edge < 2; ++edge) {
      t->positions[SWIPE_PAIRS - 1][edge] = t->positions[0][edge];
      t->colours[SWIPE_PAIRS - 1][edge] = t->colours[0][edge];
    }
  }
  t->nextSlot = (slot + 1) % SWIPE_SAMPLES;
}

void init(SWIPE_TRAIL* t, int32_t sprite) {
  *t = SWIPE_TRAIL{};
  for (auto& pair : t->positions) pair[0] = pair[1] = {0, 0, 0};
  for (auto& pair : t->colours) pair[0] = pair[1] = 0;
  for (auto& point : t->curve) point[0] = point[1] = {0, 0, 0};
  t->sprite = sprite;
  t->startColour = t->endColour = 0x00FFFFFFu;
  t->lastVisibleFrame = gFrameCount;
}

// The prims' colour word (red in the low byte, 128 full) of a 0xAARRGGBB colour.
uint32_t primColour(uint32_t argb) {
  // Rounds up, so 255 becomes 128 and 1 stays 1 instead of vanishing.
  auto half = [](uint32_t v) { return (v + 1) >> 1; };
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return half(r) | (half(g) << 8) | (half(b) << 16) | (half(a) << 24);
}

// One strip of count pairs from the ring at pair first, with the UVs from pair uvFirst.
void addStrip(PRIM_BLOCK* block, const SWIPE_TRAIL* t, int32_t first, int32_t count, int32_t uvFirst) {
  uint32_t colours[SWIPE_PAIRS * 2];
  for (int32_t i = 0; i < count; ++i)
    for (int edge = 0; edge < 2; ++edge) colours[2 * i + edge] = primColour(t->colours[first + i][edge]);
  primsAddStripCopyTextured(block, 2 * count, &t->positions[first][0].x, &gSwipeTrailUVs[uvFirst][0][0], colours, 1);
}

void draw(CAMERA* camera, const SWIPE_TRAIL* t) {
  // A frame whose vertex buffer has no room for the whole ring leaves the trail out.
  if (primsVertexRoom() < uint32_t(2 * SWIPE_PAIRS)) return;
  const xmathVector4 origin{{0, 0, 0}, 1.0f};
  PRIM_BLOCK* block = primsOpen(camera, &origin, PRIMORDER_OT);
  if (!block) return;
  primsSetTextureFromVRAMTGA(block, t->sprite);
  primsSetBlend(block, 3);
  const int32_t s = t->nextSlot;
  // With s = 3 the first strip takes 26 pairs, 15 to 40, and the second takes pairs 0 to 14 with
  // texture pairs 26 to 40. With s = 0 the ring is already in order, and the repeated pair is left
  // out because it would join the newest row to the oldest.
  const int32_t n = (SWIPE_SAMPLES - s) * SWIPE_ROWS + (s != 0 ? 1 : 0);
  if (n > 0) addStrip(block, t, s * SWIPE_ROWS, n, 0);
  if (s > 0) addStrip(block, t, 0, s * SWIPE_ROWS, n);
  primsClose(block);
}

}  // namespace

SWIPE_TRAIL* swipeTrailGet(uint32_t trail) {
  // A low byte of 0 wraps to a huge unsigned index and fails the range check below. Handle 0x301
  // means slot 0 in its third use.
  const uint32_t index = (trail & 0xFF) - 1;
  if (!trail || index >= uint32_t(SWIPE_TRAIL_MAX)) return nullptr;
  Slot& slot = gSlots[index];
  return slot.live && (trail >> 8) == slot.uses ? &slot.trail : nullptr;
}

uint32_t swipeTrailCreate(int32_t sprite) {
  buildTables();
  for (int32_t i = 0; i < SWIPE_TRAIL_MAX; ++i) {
    Slot& slot = gSlots[i];
    if (slot.live) continue;
    slot.live = true;
    slot.uses = (slot.uses + 1) & 0xFFFFFFu;
    if (!slot.uses) slot.uses = 1;
    SWIPE_TRAIL* t = &slot.trail;
    init(t, sprite);
    t->next = gSwipeTrailList;
    if (gSwipeTrailList) gSwipeTrailList->prev = t;
    gSwipeTrailList = t;
    return (slot.uses << 8) | uint32_t(i + 1);
  }
  return 0;
}

void swipeTrailDestroy(uint32_t trail) {
  SWIPE_TRAIL* t = swipeTrailGet(trail);
  if (!t) return;
  if (t->prev) t->prev->next = t->next;
  else gSwipeTrailList = t->next;
  if (t->next) t->next->prev = t->prev;
  t->prev = t->next = nullptr;
  gSlots[(trail & 0xFF) - 1].live = false;
}

void swipeTrailSetColours(uint32_t trail, const uint32_t& startColour, const uint32_t& endColour) {
  if (SWIPE_TRAIL* t = swipeTrailGet(trail)) t->startColour = startColour, t->endColour = endColour;
}

void swipeTrailFadeIn(uint32_t trail) {
  if (SWIPE_TRAIL* t = swipeTrailGet(trail)) t->fadeSpeed = 0.33333f;
}

void swipeTrailFadeOut(uint32_t trail) {
  if (SWIPE_TRAIL* t = swipeTrailGet(trail)) t->fadeSpeed = -0.25f;
}

void swipeTrailUpdate(uint32_t trail, const xmathVector* root, const xmathVector* tip) {
  SWIPE_TRAIL* t = swipeTrailGet(trail);
  if (!t || !root || !tip) return;
  // Alpha is settled before buildSample, which multiplies it into the new rows. From 1 a fade-out
  // reaches 0 in four updates.
  t->alpha += t->fadeSpeed;
  if (t->alpha < 0.0f) t->alpha = 0.0f;
  if (t->alpha > 1.0f) t->alpha = 1.0f;
  if (t->alpha != 0.0f) t->lastVisibleFrame = gFrameCount;
  advanceEdge(t, 0, *root);
  advanceEdge(t, 1, *tip);
  buildSample(t);
}

bool swipeTrailIsIdle(uint32_t trail) {
  const SWIPE_TRAIL* t = swipeTrailGet(trail);
  // A handle that names nothing counts as idle. The wait is longer than the eight updates that
  // replace the whole ring, so a trail updated every frame has only transparent rows left by then.
  return !t || gFrameCount - t->lastVisibleFrame > 9u;
}

void swipeTrailSetActive(uint32_t trail, int32_t on, int32_t style, const xmathVector* root, const xmathVector* tip) {
  SWIPE_TRAIL* t = swipeTrailGet(trail);
  if (!t) return;
  t->sprite = style;
  if (on && root && tip) {
    // This test must come before the update, which can mark the trail visible again.
    if (swipeTrailIsIdle(trail))
      for (int k = 0; k < 4; ++k) t->curve[k][0] = *root, t->curve[k][1] = *tip;
    swipeTrailFadeIn(trail);
    swipeTrailUpdate(trail, root, tip);
    return;
  }
  // Also reached when on is set but a point is missing.
  swipeTrailFadeOut(trail);
  if (swipeTrailIsIdle(trail)) return;
  // Feeding the last points again gives a travel of 0, so the ring keeps advancing and the old
  // stroke is overwritten with transparent rows.
  const xmathVector lastRoot = t->curve[3][0], lastTip = t->curve[3][1];
  swipeTrailUpdate(trail, &lastRoot, &lastTip);
}

void swipeTrailDrawAll(CAMERA* camera) {
  if (!camera || !camera->viewBit) return;
  for (const SWIPE_TRAIL* t = gSwipeTrailList; t; t = t->next) draw(camera, t);
}
