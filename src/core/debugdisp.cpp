// Debug displays and profiling graphs.
#include "core/debugdisp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/platform/vyx/plat.h"
#include "core/profile.h"

// Turns profiler counters, scene data and pad input into on-screen debugging aids. Scene data
// arrives through the installed gScene hooks, and results leave through the inspector's drawing
// hooks or gouraudQuad3D. For the graphs, profileGraphsInit takes the cycle baselines and
// profileDrawDisplay then runs once a frame, sampling before it prints or plots. The animation
// path is recorded first and drawn later from file-level state, while the free camera keeps its
// state in the caller's rates and matrices. Several displays use static buffers, so they are not
// re-entrant.
int32_t gProfileHistory[41][128] = {};
int32_t gProfileHistoryCursor = 0;
int32_t gProfileBarValues[41] = {};

namespace {
DEBUG_SCENE_HOOKS gScene{};

// The recorded path animation of the player.
xmathMatrix gAnimPathPlacement{};
// Only the pointer is kept, unlike the placement, which is copied; the animation must stay alive
// until another one or null is recorded.
const ANIMATION* gAnimPathAnimation = nullptr;

// Cycle counts at the last frame's display, so each frame's value is what it added.
uint32_t gLastCycles[PROFILE_SLOT_COUNT] = {};

constexpr int32_t kGraphHeight = 262;  // pixels of 100 percent

void line3d(const xmathVector& a, const xmathVector& b, uint32_t colour) {
  // The hooks are fetched on each call, so a hook installed later takes effect at once. The hook
  // gets bare float pointers, which needs x, y and z to lie next to each other in xmathVector.
  const INSPECTOR_DRAW_HOOKS& d = inspectorDrawHooks();
  if (d.line3d) d.line3d(&a.x, &b.x, colour);
}

int32_t screenHeight() {
  const INSPECTOR_DRAW_HOOKS& d = inspectorDrawHooks();
  return d.screenHeight ? d.screenHeight() : 448;
}

// Value, maximum, average, history and bar value of every slot from the cycles its code added
// since the last frame: the history and bar value are the share of the frame's "Total CPU"
// (slot 0) in graph pixels. A slot inside an open timed section keeps last frame's value.
void updateSlots() {
  for (int i = 0; i < PROFILE_SLOT_COUNT; ++i) {
    PROFILE_SLOT& s = gProfileSlots[i];
    // The baseline moves only when the section is closed, so cycles gathered while it was open all
    // count in the first frame that finds it closed. With cycles at 5000 and a baseline of 4200
    // the value is 800.
    if (s.depth == 0) {
      s.value = s.cycles - gLastCycles[i];
      gLastCycles[i] = s.cycles;
    }
    if (s.value > s.maximum) s.maximum = s.value;
    // An exponential average: each frame adds 5 percent of the new value. From 0, a steady 1000
    // gives 50, then 97.5.
    s.average = s.average * 0.95f + float(s.value) * 0.05f;
  }
  // The ring moves on by one and the newest value lands where the graph's right end reads it.
  gProfileHistoryCursor = (gProfileHistoryCursor + 1) & 127;
  // The graph reads 127 of the 128 entries, from the cursor on, so its last is cursor + 126. With
  // the cursor moved from 0 to 1, the newest value goes to entry 127; the undrawn entry 0 is the
  // next to be overwritten.
  int32_t newest = (gProfileHistoryCursor + 126) & 127;
  uint32_t total = gProfileSlots[0].value;
  for (int i = 0; i < PROFILE_SLOT_COUNT; ++i) {
    int32_t px = 0;
    if (total) {
      double share = double(gProfileSlots[i].value) / double(total);
      // Clamped because a slot that closes after several frames can hold more cycles than slot 0
      // shows for this one. A share of 0.5 gives 131 pixels.
      px = int32_t(std::fmin(share, 1.0) * kGraphHeight);
    }
    // The history and bar arrays have 41 rows, so PROFILE_SLOT_COUNT must not go above 41.
    gProfileHistory[i][newest] = px;
    gProfileBarValues[i] = px;
  }
}
}  // namespace

void debugSetSceneHooks(const DEBUG_SCENE_HOOKS& hooks) { gScene = hooks; }
const DEBUG_SCENE_HOOKS& debugSceneHooks() { return gScene; }

void profileGraphsInit(INSPECTOR_MENU* menu) {
  profileResetSlots(gProfileSlots, PROFILE_SLOT_COUNT);
  INSPECTOR_MENU* graphs = inspectorAddMenu(menu, "Performance Graphs", "Performance Graphs");
  // The menu item holds the address of the slot's own graph word, so switching it there is what
  // profileDrawDisplay later tests.
  for (PROFILE_SLOT& s : gProfileSlots) inspectorAddItemNoHelp(graphs, s.name, &s.graph, INSPECTOR_SWITCH);
  profileResetSlots(gProfileSlots2, PROFILE_SLOT2_COUNT);
  INSPECTOR_MENU* graphs2 = inspectorAddMenu(menu, "Performance Graphs 2", "Performance Graphs 2");
  for (PROFILE_SLOT& s : gProfileSlots2) inspectorAddItemNoHelp(graphs2, s.name, &s.graph, INSPECTOR_SWITCH);
  std::memset(gLastCycles, 0, sizeof gLastCycles);
  // Baselines come from the counters as the reset left them, so the first frame measures only what
  // was added since.
  for (int i = 0; i < PROFILE_SLOT_COUNT; ++i) gLastCycles[i] = gProfileSlots[i].cycles;
}

void profileDrawDisplay() {
  const INSPECTOR_DRAW_HOOKS& d = inspectorDrawHooks();
  if (gResetPerformance) {
    profileResetSlots(gProfileSlots, PROFILE_SLOT_COUNT);
    // The baselines must follow the reset: a counter below its old baseline would wrap to a huge
    // unsigned difference and spoil the maximum.
    for (int i = 0; i < PROFILE_SLOT_COUNT; ++i) gLastCycles[i] = gProfileSlots[i].cycles;
    gResetPerformance = 0;
  }
  // Sampling comes before the display switches are tested, so the history keeps filling while
  // nothing is shown and a graph switched on later starts with its past.
  updateSlots();

  if (d.printSetFont) d.printSetFont(253);
  if (d.printSetColour) d.printSetColour(63u | 63u << 8 | 63u << 16 | 64u << 24);
  if (d.printSetScale) d.printSetScale(0.5f, 0.5f);
  char text[96];
  if (gShowPerformance) {
    for (int i = 0; i < PROFILE_SLOT_COUNT; ++i) {
      const PROFILE_SLOT& s = gProfileSlots[i];
      // Text positions count 16 units to a pixel, so rows 160 apart are 10 pixels apart.
      inspectorPrint(s.name, 1280, 416 + 160 * i);
      std::snprintf(text, sizeof text, "%d   (max %d) (avg %.2f)", int(s.value), int(s.maximum), double(s.average));
      inspectorPrint(text, 4000, 416 + 160 * i);
    }
  }

  bool any = false;
  for (const PROFILE_SLOT& s : gProfileSlots) any = any || s.graph;
  if (!any) return;
  const float h = float(screenHeight());
  if (d.graphOpen) d.graphOpen();
  if (d.graphLineStrip) {
    // Five points close the rectangle: 256 pixels wide and 262 high, matching kGraphHeight, with
    // its base 40 pixels above the bottom of the screen.
    const float frame[10] = {30, h - 40, 286, h - 40, 286, h - 302, 30, h - 302, 30, h - 40};
    d.graphLineStrip(frame, 5, 0xFFFFFFFFu);
    for (int i = 0; i < PROFILE_SLOT_COUNT; ++i) {
      const PROFILE_SLOT& s = gProfileSlots[i];
      if (!s.graph) continue;
      uint32_t colour = s.colour | 0xFF000000u;
      float strip[127 * 2];
      for (int k = 0; k < 127; ++k) {
        strip[2 * k] = float(30 + 2 * k);
        // Screen y grows downwards, so the height is subtracted from the base line.
        strip[2 * k + 1] = h - 40 - float(gProfileHistory[i][(gProfileHistoryCursor + k) & 127]);
      }
      d.graphLineStrip(strip, 127, colour);
      const float average[4] = {30, h - 40 - float(int32_t(s.average)), 288, h - 40 - float(int32_t(s.average))};
      d.graphLineStrip(average, 2, colour);
      const float maximum[4] = {30, h - 40 - float(s.maximum), 288, h - 40 - float(s.maximum)};
      d.graphLineStrip(maximum, 2, colour);
    }
  }
  if (d.graphClose) d.graphClose();
  if (d.printSetFont) d.printSetFont(253);
  if (d.printSetScale) d.printSetScale(0.5f, 0.5f);
  for (int i = 0; i < PROFILE_SLOT_COUNT; ++i) {
    const PROFILE_SLOT& s = gProfileSlots[i];
    if (!s.graph) continue;
    if (d.printSetColour) d.printSetColour(s.colour | 0xFF000000u);
    // The factor is 100 / 262, turning graph pixels back into percent: 131 pixels print as 50.0.
    std::snprintf(text, sizeof text, "%s ( %3.1f %% )", s.name, double(gProfileBarValues[i]) * 0.3816794);
    // The label sits level with the newest point of its graph, converted to 16 units per pixel.
    inspectorPrint(text, 4736, 16 * (int32_t(h) - gProfileBarValues[i] - 40));
  }
}

void debugDrawAxes(const xmathVector* position, const xmathMatrix* matrix) {
  if (!position) return;
  static const xmathMatrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  // Only the matrix's first three rows are used, as the axis directions; its translation is
  // ignored in favour of position. An axis is drawn as long as its row, so a scaled matrix shows
  // scaled axes.
  const xmathMatrix& m = matrix ? *matrix : kIdentity;
  static const uint32_t kColours[3] = {0x000000FFu, 0x0000FF00u, 0x00FF0000u};
  for (int axis = 0; axis < 3; ++axis) {
    xmathVector end{position->x + m.m[4 * axis], position->y + m.m[4 * axis + 1], position->z + m.m[4 * axis + 2]};
    line3d(*position, end, kColours[axis]);
  }
}

namespace {
void drawSceneAxes(CAMERA* camera, int32_t kind) {
  if (!camera || !gScene.sceneAxes) return;
  // Static because 2048 matrices of 64 bytes are 128 KB, a heavy load for the stack.
  static xmathMatrix frames[2048];
  int32_t n = gScene.sceneAxes(camera, kind, frames, 2048);
  for (int32_t k = 0; k < n && k < 2048; ++k) {
    xmathVector at{frames[k].m[12], frames[k].m[13], frames[k].m[14]};
    debugDrawAxes(&at, &frames[k]);
  }
}
}  // namespace

void debugDrawSceneSkeletons(CAMERA* camera, int32_t) { drawSceneAxes(camera, 0); }
void debugDrawSceneIKAxes(CAMERA* camera, int32_t) { drawSceneAxes(camera, 1); }
void debugDrawSceneMountPoints(CAMERA* camera, int32_t) { drawSceneAxes(camera, 2); }

void debugShowNearestLight() {
  if (!gScene.playerRoomLights) return;
  static DEBUG_LIGHT lights[256];
  int32_t count = 0;
  xmathVector player{};
  if (!gScene.playerRoomLights(lights, 256, &count, &player)) return;
  const DEBUG_LIGHT* best = nullptr;
  float bestDistance = 99999.0f;
  for (int32_t k = 0; k < count && k < 256; ++k) {
    const DEBUG_LIGHT& l = lights[k];
    // Only lights strictly above the player compete, and the distance below leaves height out: a
    // lamp 3 away in x and 4 in z counts as 5, however high it hangs.
    if (!(l.position.y > player.y)) continue;
    float dx = l.position.x - player.x, dz = l.position.z - player.z;
    float distance = std::sqrt(dx * dx + dz * dz);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &l;
    }
  }
  if (!best) return;
  // The lines sit in the screen frame of the other debug texts: 30 units from the left edge,
  // from 134 units down.
  int32_t y = 2156;
  char text[128];
  // Moves y on after each print, so lines left out for a light leave no gap.
  auto line = [&](const char* t) {
    inspectorPrint(t, 480, y);
    y += 160;
  };
  std::snprintf(text, sizeof text, "LIGHT            %f %f %f", double(best->position.x), double(best->position.y),
                double(best->position.z));
  line(text);
  line(best->type == 0 ? "TYPE             point" : best->type == 1 ? "TYPE             spot" : "TYPE             invalid");
  static const char* const kDecay[4] = {"NONE", "LINEAR", "QUADRATIC", "CUBIC"};
  // The range test keeps an unknown decay rate from indexing past the four names.
  std::snprintf(text, sizeof text, "MAYAdecayrate    %s",
                best->decayRate >= 0 && best->decayRate < 4 ? kDecay[best->decayRate] : "");
  line(text);
  std::snprintf(text, sizeof text, "MAYAintensity    %f", double(best->intensity));
  line(text);
  std::snprintf(text, sizeof text, "COLOUR           %f %f %f", double(best->colour.x), double(best->colour.y),
                double(best->colour.z));
  line(text);
  if (best->type == 1) {
    std::snprintf(text, sizeof text, "MAYAconeangle    %f", double(best->coneHalfAngle));
    line(text);
    std::snprintf(text, sizeof text, "MAYAdropoff      %f", double(best->dropoff));
    line(text);
  }
  if (best->flags & DEBUG_LIGHT_NO_DYNAMIC) line("NOT DYNAMIC");
  if (best->flags & DEBUG_LIGHT_DYNAMIC_ONLY) line("DYNAMIC ONLY");
  line3d(best->position, player, 0x00FFFFFFu);
}

void debugDrawLastCameraPath() {
  if (!gScene.lastCameraPath) return;
  static xmathVector points[256];
  int32_t count = 0;
  xmathMatrix origin{};
  bool clear = false;
  if (!gScene.lastCameraPath(points, 256, &count, &origin, &clear) || count <= 0) return;
  // The count may exceed what fits in the buffer, so it is cut to the 256 points there is room
  // for.
  if (count > 256) count = 256;
  // The path starts half a unit above the origin along world y, and the leg from there to the
  // first check point has its own colour whether or not the path is clear.
  xmathVector start{origin.m[12], origin.m[13] + 0.5f, origin.m[14]};
  xmathVector prev;
  xmathTransformPoint(&origin, &points[0], &prev);
  line3d(start, prev, 0x000000FFu);
  uint32_t colour = clear ? 0x0000FFFFu : 0x00FF0000u;
  for (int32_t k = 1; k < count; ++k) {
    xmathVector next;
    xmathTransformPoint(&origin, &points[k], &next);
    line3d(prev, next, colour);
    prev = next;
  }
}

void debugRecordAnimPath(const xmathMatrix* placement, const ANIMATION* animation) {
  // A null placement keeps the previous one, while a null animation is stored and switches the
  // path display off.
  if (placement) gAnimPathPlacement = *placement;
  gAnimPathAnimation = animation;
}

void debugDrawLastAnimationPath() {
  if (!gAnimPathAnimation || !gScene.animationRootPath) return;
  uint32_t flags = 0;
  const float* points = nullptr;
  int32_t count = 0;
  if (!gScene.animationRootPath(gAnimPathAnimation, &flags, &points, &count) || !(flags & 0x80) || !points) return;
  for (int32_t k = 1; k < count; ++k) {
    // Points are four floats apart; the fourth, the time, is skipped.
    xmathVector a{points[4 * (k - 1)], points[4 * (k - 1) + 1], points[4 * (k - 1) + 2]};
    xmathVector b{points[4 * k], points[4 * k + 1], points[4 * k + 2]};
    xmathVector wa, wb;
    xmathTransformPoint(&gAnimPathPlacement, &a, &wa);
    xmathTransformPoint(&gAnimPathPlacement, &b, &wb);
    line3d(wa, wb, 0x0000FFFFu);
  }
}

void debugFreeCameraUpdate(const xmathMatrix* source, xmathMatrix* out, float* rates, float radius, int32_t move,
                           int32_t invert, int32_t noTurn, int32_t* room) {
  *out = *source;
  float lx = gPad.leftX, ly = gPad.leftY, rx = gPad.rightX, ry = gPad.rightY;
  if (!noTurn) {
    rates[0] += ry * 0.00004f;
    if (gPadHeld & 0x40000000u) rates[2] += rx * 0.00004f;
    else rates[1] -= (invert ? -rx : rx) * 0.00004f;
  }
  // Damping runs on every call, also with noTurn set, so a spin dies away by itself. Under a
  // steady stick the rate settles at nine times the amount added: 0.004 a call ends at 0.036. Both
  // steps are per call, not per second.
  for (int k = 0; k < 3; ++k) rates[k] -= rates[k] * 0.1f;
  for (int k = 0; k < 3; ++k) xmathRotateMatrixAboutOwnAxis(out, rates[k], k);
  xmathVector movement{0, 0, 0};
  if (move && !noTurn) {
    if (invert) lx = -lx;
    float mx = -lx * 0.0008888889f, mz = ly * 0.0008888889f;
    // Movement follows the axes of the matrix just turned, so the camera travels along its new
    // heading: rows 0 and 2 are its local x and z.
    const float* m = out->m;
    movement = {mx * m[0] + mz * m[8], mx * m[1] + mz * m[9], mx * m[2] + mz * m[10]};
  }
  xmathVector start{source->m[12], source->m[13], source->m[14]};
  // Without a room or a sweep hook this unchecked end stands, and the camera passes through walls.
  xmathVector end{start.x + movement.x, start.y + movement.y, start.z + movement.z};
  if (room && gScene.sweepEllipsoid) {
    bool slid = false;
    xmathVector remaining{};
    gScene.sweepEllipsoid(&start, &movement, radius, room, &end, &slid, &remaining);
    // One slide is followed by a second sweep from where the first ended, with the movement left
    // over. What remains after that is dropped, so the camera can stop short in a corner.
    if (slid) {
      xmathVector from = end;
      bool again = false;
      xmathVector rest{};
      gScene.sweepEllipsoid(&from, &remaining, radius, room, &end, &again, &rest);
    }
  }
  out->m[12] = end.x;
  out->m[13] = end.y;
  out->m[14] = end.z;
}

void debugLerpColour(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t bytes, float t) {
  // Each byte is blended by itself and truncated: 100 to 200 at t 0.25 gives 125. Nothing clamps
  // t, so callers must keep it within 0..1 for the result to fit a byte.
  for (int32_t i = 0; i < bytes; ++i) out[i] = uint8_t(float(a[i]) + (float(b[i]) - float(a[i])) * t);
}

void debugDrawJointCone(const xmathMatrix* frame, float minX, float maxX, float minY, float maxY, float length,
                        uint32_t apex, uint32_t rim1, uint32_t rim2, int32_t segments) {
  if (!frame || segments < 1) return;
  // The points array holds 64 entries, so finer requests are cut to that.
  if (segments > 64) segments = 64;
  xmathVector points[64];
  for (int32_t k = 0; k < segments; ++k) {
    float a = 6.2831855f * float(k) / float(segments);
    // Runs round an ellipse centred between the limits: k = 0 gives the middle x with maxY, a
    // quarter turn gives minX with the middle y. The z part stays 0, as the cone shows swing
    // without twist.
    xmathVector swing{(minX + maxX) * 0.5f - std::sin(a) * (maxX - minX) * 0.5f,
                      (minY + maxY) * 0.5f + std::cos(a) * (maxY - minY) * 0.5f, 0.0f};
    xmathQuaternion q;
    xmathQuaternionFromRotationVector(&swing, &q);
    xmathMatrix r;
    xmathVector zero{0, 0, 0};
    xmathQuaternionToMatrix(&q, &zero, &r);
    // The rim point is the swung z axis, scaled to the cone's length and still in the joint's
    // frame.
    xmathVector local{r.m[8] * length, r.m[9] * length, r.m[10] * length};
    xmathTransformPoint(frame, &local, &points[k]);
  }
  if (!gScene.gouraudQuad3D) return;
  xmathVector origin{frame->m[12], frame->m[13], frame->m[14]};
  for (int32_t k = 0; k < segments; ++k) {
    uint32_t colours[4];
    auto rim = [&](int32_t i) {
      // Falls from 1 at the first point to 0 halfway round and rises again, so the colours meet
      // without a seam. With 8 segments, points 0, 2, 4 and 6 give 1, 0.5, 0 and 0.5; 1 is rim2
      // and 0 is rim1.
      float t = std::fabs(1.0f - std::fabs(2.0f * float(i) / float(segments)));
      uint32_t c;
      debugLerpColour(reinterpret_cast<const uint8_t*>(&rim1), reinterpret_cast<const uint8_t*>(&rim2),
                      reinterpret_cast<uint8_t*>(&c), 4, t);
      return c;
    };
    int32_t next = (k + 1) % segments;
    colours[0] = apex;
    colours[1] = rim(k);
    colours[2] = colours[3] = rim(next);
    // The last corner is repeated, which folds the quad into a triangle from the apex to one rim
    // edge.
    const xmathVector corners[4] = {origin, points[k], points[next], points[next]};
    if (!gScene.gouraudQuad3D(corners, colours)) return;
  }
}

void debugShowControlstateProfile() { plat_not_implemented("debugShowControlstateProfile"); }
void debugDrawPoint(const xmathVector*, uint32_t) {}
void debugDrawCollisionVolumes() {}
