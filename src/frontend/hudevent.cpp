// The STRIKE prompt: its word with one to three exclamation marks, the arrows laid on the ground
// toward the enemies that can be struck, and the pointer toward a console or a ladder zone with
// its one-time hints.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "collision/navi.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/useful.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "render/Print.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/vramtex.h"
#include "render/text.h"

namespace {
constexpr float kArrowGrow = 0.25f;
constexpr float kArrowDistance = 1.5f;
constexpr float kGroundLift = 0.075f;
constexpr uint32_t kActive = 0x100;
// Indexed by how many sides the mask names, so one, two or three sides each have their own entry.
// Entry 0 is never drawn, since an empty mask lays no arrow.
constexpr uint32_t kArrowColours[4] = {0, 100u | 100u << 8 | 128u << 16 | 40u << 24, 64u | 128u << 8 | 64u << 16 | 40u << 24,
                                       128u | 128u << 8 | 64u << 16 | 40u << 24};
constexpr uint32_t kPointerColour = 64u | 128u << 8 | 64u << 16 | 40u << 24;

// The low byte is sign-extended, so a stored 0xFF reads back as -1, which matches none of the
// drawn kinds.
int32_t kind() { return int32_t(int8_t(gHudEvent.state & 0xFF)); }
bool active() { return (gHudEvent.state & kActive) != 0; }
uint32_t style() { return (gHudEvent.state >> 18) & 0xF; }

LEVEL_OBJECT* hero() { return gPlayerLevelObject; }
const xmathMatrix* heroPlacement() {
  LEVEL_OBJECT* h = hero();
  return h && h->sceneObject ? &h->sceneObject->placement[gMatrixBuffer] : nullptr;
}
// Freezes where the arrows lie. Without a hero matrix the previous placement stays, but the height
// is always rewritten: the floor height plus a small lift that keeps the flat squares out of the
// floor's own plane.
void capture() {
  const xmathMatrix* m = heroPlacement();
  if (m) gHudEvent.placement = *m;
  gHudEvent.placement.m[13] = (hero() ? hero()->floorHeight : 0.0f) + kGroundLift;
}

// One flat square of half-size s centred at (cx, cz) in the block's matrix, with the sprite's
// texture turned so that its arrow points along the direction (dx, dz).
void flatSquare(const xmathMatrix* m, int32_t spriteId, uint32_t colour, float cx, float cz, float s, float dx,
                float dz) {
  const CAMERA* camera = gCurrentCamera;
  if (!camera || primsVertexRoom() < 4) return;  // nothing records this frame
  xmathVector4 at{m->m[12] + cx, m->m[13], m->m[14] + cz, 1.0f};
  PRIM_BLOCK* b = primsOpen(camera, &at, PRIMORDER_OT);
  if (!b) return;
  primsSetMatrix(b, m, 1);
  primsSetBlend(b, 4);
  primsSetTextureFromVRAMTGA(b, spriteId);
  // Corners: the far edge (along the direction) first, so the arrow's tip points outward.
  const float px = -dz, pz = dx;  // the perpendicular on the ground
  // For direction (0, 1), centre (0, 0) and s = 1 the corners are (-1, 1), (1, 1), (-1, -1), (1,
  // -1): far pair, then near pair, the order a four-vertex strip needs to fill the square. The
  // direction must be of unit length or the square changes size.
  const float positions[12] = {cx + (dx + px) * s, 0, cz + (dz + pz) * s, cx + (dx - px) * s, 0, cz + (dz - pz) * s,
                               cx + (-dx + px) * s, 0, cz + (-dz + pz) * s, cx + (-dx - px) * s, 0, cz + (-dz - pz) * s};
  const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

int32_t bitCount(uint32_t mask) { return int32_t((mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1)); }

// A fraction of a fade; a fade of no length counts as done.
float fadeFraction(float part, float length) {
  // The negated test also catches a NaN length, and it keeps the division below from ever seeing
  // zero.
  if (!(length > 0.0f)) return 1.0f;
  const float f = part / length;
  return f < 1.0f ? f : 1.0f;
}
}  // namespace

void hudEventStart(int32_t k, float duration, uint32_t mask, int32_t fadeInTicks, int32_t fadeOutTicks) {
  if (gGameFlags & 0x8) return;
  HUD_EVENT& e = gHudEvent;
  // Kinds 0, 1 and 2 print one, two and three exclamation marks; the requested kinds 3 to 5 print
  // one.
  const uint32_t st = k == 1 ? 2 : k == 2 ? 3 : 1;
  e.state = (uint32_t(k) & 0xFF) | kActive | st << 18;
  e.duration = duration;
  e.elapsed = 0;
  e.mask = mask;
  // Ticks become time once, with the frame time of this moment. At 1/60 a frame, 20 ticks give a
  // third of a second.
  e.fadeIn = float(fadeInTicks) * gRealFrameTime;
  e.fadeOut = float(fadeOutTicks) * gRealFrameTime;
  capture();
  e.arrowTimer = 0;
}

// Only the active bit goes; kind, style, alpha and mask keep their last values.
void hudEventStop() { gHudEvent.state &= ~kActive; }

bool hudEventActive() { return (gHudEvent.state & kActive) != 0; }

void hudEventClear() { gHudEvent = HUD_EVENT{}; }

// Chooses the prompt from the hero's request first and the strike targets second. It starts a
// prompt only when kind or mask differs from the running one, because hudEventStart resets the
// elapsed time and would otherwise hold the prompt at the start of its fade-in.
void hudEventRequest() {
  HUD_EVENT& e = gHudEvent;
  e.request = uint32_t(gHudPromptWord);
  LEVEL_OBJECT* h = hero();
  if (e.request >= 1 && e.request <= 3) {
    const int32_t k = int32_t(e.request) + 2;
    if (!(active() && kind() == k)) hudEventStart(k, 10000.0f, 2, 20, 15);
  } else if (gStrikeTargetCount > 0) {
    const bool busy = h && h->ai && (h->ai->busyWord != 0 || h->ai->holding);
    if (!busy) {
      uint32_t mask = 0;
      if (gStrikeTargetFront) mask |= 2;
      if (gStrikeTargetPosSide) mask |= 1;
      if (gStrikeTargetNegSide) mask |= 4;
      // Two targets with one in front and one on the positive-x side give kind 1 and mask 3, hence
      // two marks and two arrows.
      const int32_t k = gStrikeTargetCount - 1;
      if (!(active() && e.mask == mask && kind() == k)) hudEventStart(k, 10000.0f, mask, 10, 8);
    } else {
      hudEventStop();
    }
  } else if (active()) {
    hudEventStop();
  }
}

void hudEventText(char* out, int32_t size, int32_t st) {
  const char* word = gTextTable && gTextTable[TEXT_STRIKE] ? gTextTable[TEXT_STRIKE] : "";
  const int32_t marks = st == 2 ? 2 : st == 3 ? 3 : 1;
  char framed[96];
  const int16_t language = textGetLanguage();
  if (language == 1) {
    std::snprintf(framed, sizeof framed, "%s%s%s", " ", word, " ");
  } else if (language == 2) {
    char before[4] = "", after[4] = "";
    // At most three marks are written, which with the terminator fills the four-byte buffers. 0xA1
    // is the inverted exclamation mark in Latin-1.
    for (int i = 0; i < marks; ++i) before[i] = char(0xA1), after[i] = '!';
    std::snprintf(out, size_t(size), "%s%s%s", before, word, after);
    return;
  } else {
    std::snprintf(framed, sizeof framed, "%s", word);
  }
  char bangs[4] = "";
  for (int i = 0; i < marks; ++i) bangs[i] = '!';
  std::snprintf(out, size_t(size), "%s%s", framed, bangs);
}

// Advances and prints the prompt without testing the active bit, so callers should check
// hudEventActive first.
void hudEventDrawText() {
  HUD_EVENT& e = gHudEvent;
  e.elapsed += gFrameTime;
  if (e.elapsed >= e.duration) {
    hudEventStop();
    return;
  }
  // Comes after the clock step, so a paused frame still adds gFrameTime and can end the prompt;
  // only the alpha update and the printing are skipped.
  if (gPauseState & 2) return;
  float f = 1.0f;
  bool fading = false;
  if (e.elapsed < e.fadeIn) {
    f = fadeFraction(e.elapsed, e.fadeIn);
    fading = true;
  } else if (e.duration - e.elapsed <= e.fadeOut) {
    f = fadeFraction(e.duration - e.elapsed, e.fadeOut);
    fading = true;
  }
  if (!(f >= 0.0f)) f = 0.0f;
  // Full strength is 128 and half a fade gives 64, well inside the nine-bit field.
  const uint32_t alpha = uint32_t(f * 128.0f) & 0x1FF;
  e.state = (e.state & ~(0x1FFu << 9)) | alpha << 9;
  float scale = 1.3f, dx = 0.0f, dy = 0.0f;
  // Kind 0 shrinks from scale 4.3 to 1.3, kind 1 slides in from 200 units to the left and kind 2
  // moves in from a y offset of 150. The fade-out runs the same motion backwards; other kinds only
  // change alpha.
  if (fading) {
    if (kind() == 0) scale = (1.0f - f) * 3.0f + 1.3f;
    else if (kind() == 1) dx = (1.0f - f) * -200.0f;
    else if (kind() == 2) dy = (1.0f - f) * 150.0f;
  }
  char text[64];
  hudEventText(text, sizeof text, int32_t(style()));
  const VRAM_SPRITE* glyph = PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(scale, scale);
  PrintSetColour(128, 128, 128, int32_t(alpha));
  PrintSetGlowMode(1);
  const int32_t glyphHeight = glyph ? glyph->height : 0;
  // Centres the text on x = 116: a width of 100 starts it at 66.
  const int32_t x = int32_t(116.0f + dx - float(PrintGetStringWidth(text)) / 2.0f);
  const int32_t y = int32_t(float((448 - glyphHeight + 349) / 4) + dy);
  PrintX(text, x, y, 0, nullptr);
  PrintSetGlowMode(0);
}

void hudEventDrawMarkers() {
  HUD_EVENT& e = gHudEvent;
  LEVEL_OBJECT* h = hero();
  // A hero who is missing, has no AI, has a target or is busy also takes this branch, so the
  // pointer code below can use h->ai unchecked.
  const bool strike = active() || !h || !h->ai || h->ai->target || h->ai->busyWord != 0;
  if (strike) {
    e.arrowTimer += gFrameTime;
    const int32_t k = kind();
    // Halfway, at 0.125, the arrow has half-size 0.25 and sits 0.75 out. Kinds 4 and 5 fail this
    // test and show no arrows.
    if (e.arrowTimer <= kArrowGrow && k >= 0 && k <= 3) {
      const float u = e.arrowTimer / kArrowGrow;
      const float s = 0.1f + 0.3f * u, d = kArrowDistance * u;
      static const float kDirs[3][2] = {{1, 0}, {0, 1}, {-1, 0}};
      const uint32_t colour = kArrowColours[bitCount(e.mask)];
      for (int i = 0; i < 3; ++i)
        if (e.mask & (1u << i))
          flatSquare(&e.placement, 440, colour, kDirs[i][0] * d, kDirs[i][1] * d, s, kDirs[i][0], kDirs[i][1]);
    } else if (active()) {
      // The cycle is over: the next one grows from where the hero stands now. This frame draws no
      // arrow. A stopped prompt doesn't get here, so its arrows finish growing and don't repeat.
      capture();
      e.arrowTimer = 0;
    }
    return;
  }
  e.arrowTimer = 0;
  const xmathMatrix* placement = heroPlacement();
  if (!placement) return;
  ROOM* room = gRoomTable && gPlayerRoom >= 0 && gPlayerRoom < gRoomCount ? gRoomTable[gPlayerRoom] : nullptr;
  // The first operable object in the room's list wins, not the nearest, and the return below means
  // a zone is considered only when there is none.
  if (gSensesVision <= 0.0f && room) {
    for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (!o || !o->update || !o->sceneObject || !levelObjectHeroCanOperate(o, h)) continue;
      const xmathVector p = useful_translation(o->sceneObject->placement[gMatrixBuffer]);
      hudDrawGroundPointer(&e, placement, h->floorHeight, &p);
      if (!(gInfoDialogsShown & 0x80) && !h->ai->target) {
        dialogueBoxShow(383);
        // The bit in gInfoDialogsShown makes this hint appear once; the zone hint uses its own
        // bit, 0x100.
        gInfoDialogsShown |= 0x80;
      }
      return;
    }
  }
  if (!room || (h->ai->heroFlags & 0x20000)) return;
  NAVI_ZONE* zone = aiFindRoomZoneAtObject(h, room);
  if (!zone) return;
  if (!(gInfoDialogsShown & 0x100) && !h->ai->target) {
    dialogueBoxShow(384);
    gInfoDialogsShown |= 0x100;
  }
  // The zero y is harmless, as the pointer reads only x and z and takes its height from the hero's
  // floor.
  const xmathVector centre{(zone->min.x + zone->max.x) / 2.0f, 0.0f, (zone->min.z + zone->max.z) / 2.0f};
  hudDrawGroundPointer(&e, placement, h->floorHeight, &centre);
}

// Overwrites the record's placement, which the strike arrows also use; hudEventStart captures it
// afresh.
void hudDrawGroundPointer(HUD_EVENT* record, const xmathMatrix* heroMatrix, float groundHeight,
                          const xmathVector* target) {
  if (!record || !heroMatrix || !target) return;
  const float hx = heroMatrix->m[12], hz = heroMatrix->m[14];
  float dx = target->x - hx, dz = target->z - hz;
  const float length = std::sqrt(dx * dx + dz * dz);
  // A target straight under the hero has no direction to point in.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  dx /= length, dz /= length;
  xmathMatrix& m = record->placement;
  m = xmathMatrix{};
  // z axis the direction, y up, x = y cross z.
  m.m[0] = dz, m.m[1] = 0, m.m[2] = -dx, m.m[3] = 0;
  // Direction (0, 1) leaves the axes unrotated; direction (1, 0) gives x = (0, 0, -1) and z = (1,
  // 0, 0).
  m.m[4] = 0, m.m[5] = 1, m.m[6] = 0, m.m[7] = 0;
  m.m[8] = dx, m.m[9] = 0, m.m[10] = dz, m.m[11] = 0;
  m.m[12] = hx, m.m[13] = groundHeight + kGroundLift, m.m[14] = hz, m.m[15] = 1;
  // The phase comes from the world clock, so the pointer loops without touching arrowTimer.
  const float t = std::fmod(gWorldTime, kArrowGrow);
  const float u = t / kArrowGrow;
  const float s = 0.1f + 0.3f * u;
  const float nearEdge = kArrowDistance * u - s;
  // Local z already faces the target, so the arrow simply points along (0, 1). At u = 0.5 the near
  // edge is 0.5 out and the centre 0.75.
  flatSquare(&m, 448, kPointerColour, 0.0f, nearEdge + s, s, 0.0f, 1.0f);
}

// The action-prompt billboard a mission object asks for over the hero (the manned turret's post
// draw): the HUD's prompts are its STRIKE text and ground markers, and no billboard image or size
// is given, so nothing is drawn over him.
void hudDrawActionPromptBillboard(LEVEL_OBJECT*) {}
