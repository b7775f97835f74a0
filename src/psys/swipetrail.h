#pragma once
// Swipe trails: the bright ribbon a blade leaves in the air. The owner feeds a trail the root and
// the tip of the blade once a frame; the trail keeps the last eight movements as cubic Bezier
// segments of five rows each in a ring and draws them as one textured strip (two when the ring
// wraps) whose opacity follows the blade's speed, so a fast stroke flares and a still hand
// leaves nothing. The owner fades the whole trail in and out, and creates and destroys it:
// nothing here ends a trail. Trails are named by 32-bit handles (an index into the trail table
// plus one in the low byte, a use count above it so that a handle kept after its trail went
// names nothing; 0 is none). Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;

constexpr int32_t SWIPE_TRAIL_MAX = 16;     // the trail table
constexpr int32_t SWIPE_SAMPLES = 8;        // movements kept
constexpr int32_t SWIPE_ROWS = 5;           // rows a movement
constexpr int32_t SWIPE_PAIRS = SWIPE_SAMPLES * SWIPE_ROWS + 1;  // with the wrap pair

struct SWIPE_TRAIL {
  xmathVector positions[SWIPE_PAIRS][2];  // root and tip vertex of each row
  uint32_t startColour = 0;               // 0xAARRGGBB of the root edge (its alpha is never shown)
  uint32_t endColour = 0;                 // of the tip edge
  uint32_t colours[SWIPE_PAIRS][2];
  int32_t sprite = 0;
  int32_t nextSlot = 0;                   // the slot the next movement writes: the oldest sample
  xmathVector curve[4][2];                // start A, controls B and C, end D; root and tip
  float previousMovement = 0, currentMovement = 0;  // the root edge's travel in the last two updates
  float alpha = 0;                        // overall opacity, 0..1
  float fadeSpeed = 0;                    // added to alpha at each update
  uint32_t lastVisibleFrame = 0;          // gFrameCount of the last update with alpha above 0
  SWIPE_TRAIL* prev = nullptr;
  SWIPE_TRAIL* next = nullptr;
};

// Bezier weights of the rows t = 0, 0.2 .. 1: b0..b3, then 1 - t and t.
extern float gSwipeBezierWeights[6][6];
// Texture coordinates of the 41 pairs: u falls from 1 by 0.025 a pair, v is 1 at the root.
extern float gSwipeTrailUVs[SWIPE_PAIRS][2][2];
extern SWIPE_TRAIL* gSwipeTrailList;  // newest first

// A new invisible trail with the sprite (the hero's claws pass 74); 0 when the table is full.
uint32_t swipeTrailCreate(int32_t sprite);
// Unlinks and frees the trail; 0 or a stale handle is ignored.
void swipeTrailDestroy(uint32_t trail);
SWIPE_TRAIL* swipeTrailGet(uint32_t trail);  // null for 0 or a stale handle
void swipeTrailSetColours(uint32_t trail, const uint32_t& startColour, const uint32_t& endColour);
void swipeTrailFadeIn(uint32_t trail);   // alpha rises by a third an update
void swipeTrailFadeOut(uint32_t trail);  // alpha falls by a quarter an update
// The owner's call once a frame with the blade's root and tip in world space.
void swipeTrailUpdate(uint32_t trail, const xmathVector* root, const xmathVector* tip);
// True once more than nine frames have passed since the last update with a visible alpha.
bool swipeTrailIsIdle(uint32_t trail);
// The hero's claw call each frame: on fades the trail in and feeds it the two points (an idle
// trail first settles on them, so that the first stroke does not leap from where the blade last
// was); off fades it out and keeps it running on its last points until it is idle. The sprite is
// set from style either way.
void swipeTrailSetActive(uint32_t trail, int32_t on, int32_t style, const xmathVector* root, const xmathVector* tip);
// Draws every trail for a camera that draws the world (one with a view bit); null draws nothing.
void swipeTrailDrawAll(CAMERA* camera);
