#pragma once
// Small shared effects: the full-screen colour fade, the footprints the hero sees in his senses
// view, the view cones of security cameras, the flickering glow sprite, the spinning screen
// sprite and its one-shot pulse, and the ring of screen sparks. Fixed storage, main thread only.
#include <cstdint>

#include "ai/ai.h"
#include "core/xmath.h"

struct CAMERA;
struct ROOM;
struct LEVEL_OBJECT;

// A colour fade over the whole screen; value 0..128 (128 opaque).
struct SCREEN_FADE {
  uint32_t colour = 0;  // 0xAARRGGBB; the alpha byte follows the value
  float value = 0.0f;
  float rate = 0.0f;    // value per second
  float secondsLeft = 0.0f;
  uint32_t active = 0;
};
void miscEffectsStartFade(SCREEN_FADE* fade, uint32_t colour, float seconds, int32_t fromOpaque);
// Steps and draws a fade (the game frame's draw runs it every frame for gGameFade).
void miscEffectsDrawFade(SCREEN_FADE* fade);

// Footprints.
constexpr uint32_t FOOTPRINT_IN_USE = 1u << 0;
constexpr uint32_t FOOTPRINT_STATE_SHIFT = 1;
constexpr uint32_t FOOTPRINT_STATE_MASK = 0x1Fu << 1;
constexpr uint32_t FOOTPRINT_FOOT = 1u << 6;
constexpr uint32_t FOOTPRINT_TAKEN_CLEAR = 0xFFu << 7;
enum : uint32_t { FOOTPRINT_STAMPED = 0, FOOTPRINT_FADING = 1, FOOTPRINT_DEAD = 2 };
struct FOOTPRINT {
  uint32_t flags = 0;
  float life = 0.0f;
  ROOM* room = nullptr;
  LEVEL_OBJECT* character = nullptr;
  int32_t characterId = 0;
  float foot[3] = {};
  float corners[4][3] = {};
};
constexpr int32_t FOOTPRINT_BANKS = 15;
constexpr int32_t FOOTPRINTS_PER_BANK = 75;
extern FOOTPRINT* gFootprintBanks[FOOTPRINT_BANKS];
constexpr int32_t FOOTPRINT_SPRITE_FIRST = 399;
constexpr int32_t FOOTPRINT_SPRITE_LAST = 414;

// A free record, marked in use (the maker fills the rest); null, with a logged refusal, when
// every bank is full.
FOOTPRINT* footprintAlloc();
void footprintUpdateAll();
void footprintStartFade(FOOTPRINT* footprint, float seconds);
void footprintDrawQuad(int32_t roomId, const float corners[4][3], int32_t sprite, float maxDistance, int32_t blink);
// Gives every bank back to the heap (the mission start runs it: the old banks are never reused).
void footprintFreeBanks();
void footprintForgetBanks();
uint32_t footprintState(const FOOTPRINT* footprint);
// The sprite a record in use shows: the stamp's, or the fade's from 399 up to 414.
int32_t footprintSprite(const FOOTPRINT* footprint);
// The blend of a floor quad: 1 on the blink's lit frames, else 0 with the effects buffers, else 6.
int32_t footprintQuadBlend(int32_t blink, uint32_t frameCount, int32_t effectsBuffers);

// A screen sparkle at a world point (the screen effects draw it).
void screenfxAddSparkle(const xmathVector* point);
void miscEffectsDrawViewCone(const xmathMatrix* matrix, float turnFraction, float length, float heightFactor);
// The flicker scale of a flare: the same for every flare of one world time.
float miscEffectsFlareScale();
void miscEffectsDrawFlare(CAMERA* camera, const xmathVector* point, float size, uint32_t colour);
void miscEffectsDrawSpinningSprite(int32_t x, int32_t y, float size, float intensity, float spinSpeed);
struct gobj;
gobj* miscEffectsPulseCreate(int32_t x, int32_t y, float sizeFactor, float speedFactor);
// The user data of a pulse object.
struct PULSE_DATA {
  int16_t x, y;
  int16_t done;
  int16_t pad;
  float size;
  float spinSpeed;
  float time;
};
static_assert(sizeof(PULSE_DATA) <= 36, "a pulse's data fits the object's user words");

// A particle system riding a mission curve (script game commands 196 and 203): a general object
// of type 2 whose buffer holds this.
constexpr int8_t GOBJ_TYPE_CURVE_EFFECT = 2;
constexpr uint32_t CURVE_EFFECT_END = 0x1;  // the effect ends at the curve's end
struct CURVE_EFFECT {
  CURVE_FOLLOWER follower;
  CURVE_NODE* curve;  // the curve it was started on
  float speed;
  uint32_t system;  // the particle system's handle
  uint32_t flags;   // CURVE_EFFECT_*
  char name[32];    // the particle definition's
};
// Starts the named system at the curve's start, riding it in speed seconds (scale 1.0 leaves the
// system's own); with the end flag the effect and its system end at the curve's end, else both
// stay there. Null when the curve is refused, no object is free or the system is not made.
gobj* miscEffectsCurveEffectStart(CURVE_NODE* curve, const char* name, float speed, float scale, int32_t endAtEnd);
// Puts the first curve effect of that name on that curve at the fraction of the curve's length;
// 0 when there is none ("psys snap prob" for the script row).
int32_t miscEffectsCurveEffectSnap(const char* name, CURVE_NODE* curve, float fraction);
constexpr int8_t GOBJ_TYPE_PULSE = 3;

// Sparks.
constexpr int32_t SPARK_COUNT = 200;
struct SPARK {
  float position[4] = {0, 0, 0, 1};
  float velocity[3] = {};
  uint32_t colour = 0;
  float life = 0.0f;
  uint16_t alive = 0;
  uint16_t seenLastFrame = 0;
  float previousScreen[4] = {};
};
extern SPARK gSparks[SPARK_COUNT];
extern int32_t gSparkWriteIndex;
extern int32_t gSparksLive;
SPARK* miscEffectsSparkAlloc();
void miscEffectsSparkBurst(const xmathVector* point, int32_t count, float speed, int32_t colourKind, float life);
void miscEffectsSparkSpray(const xmathVector* point, const xmathVector* direction, float spread, int32_t count,
                           float speed, int32_t colourKind, float life);
uint32_t miscEffectsSparkColour(int32_t kind);
void miscEffectsSparksStep();
