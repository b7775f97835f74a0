#pragma once
// The hero's senses view: its fade in and out with the sounds and the music, the room's
// screen-effect value and the full-screen blur it eases, the small shakes of nearby objects, the
// strike ghost that plays a strike out on a target, and the awareness markers over the
// characters. Main thread only; the globals are read later in the same frame by the AI, the
// screen effects and the renderers.
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;
struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct SNDSCRIPT_INSTRUCTION;

// 0 off, 1 switching on, 2 switching off, 3 on.
enum : int32_t { SENSES_OFF = 0, SENSES_SWITCHING_ON = 1, SENSES_SWITCHING_OFF = 2, SENSES_ON = 3 };
extern int32_t gSensesState;
extern float gSensesBlend;      // 0..1
extern float gSensesFirstHalf;  // blend x 2 in the first half of the fade, else 0
extern float gSensesRoomFx;     // the eased room screen-effect value; -1 unset
// gSensesPhase and gSensesVision are core's (core/gamestate.h): every layer reads them.
extern int32_t gSensesForced;   // the force flag of the last switch on (the script's command)

// The senses view's sounds (null plays nothing).
extern SNDSCRIPT_INSTRUCTION* gRavvikSensesInSFX;
extern SNDSCRIPT_INSTRUCTION* gRavvikSensesLoopSFX;
extern SNDSCRIPT_INSTRUCTION* gRavvikSensesOutSFX;

// The view's tuning and sound state (effectsInitSenses sets it).
struct SENSES_VIEW {
  float enterTime = 1.5f, exitTime = 1.0f;
  float roomRate = 0.05f;  // room value per second
  float pitch = 1.0f;
  uint32_t enterSound = 0, loopSound = 0;
  int32_t enterStarted = 0;
  float nextShakeTime = 0.0f;
};
extern SENSES_VIEW gSensesView;

void effectsInitSenses();
void effectsUpdateSenses(float frameTime);
void effectsSensesOn(int32_t force);
void effectsSensesOff();
void effectsCancelSenses();
bool effectsSensesRequested();
void effectsSnapRoomScreenFx(CAMERA* camera);
// The screen-effect value of a room's model: an f32 at MODEL_SCREEN_EFFECT_OFFSET of its body, 0
// for a room without a model or a body too short to hold it.
constexpr uint32_t MODEL_SCREEN_EFFECT_OFFSET = 0xA4;
float effectsRoomScreenFxValue(int32_t roomId);

// The strike ghost: 0 idle, 1 fading in, 2 shown, 3 fading out.
struct STRIKE_GHOST_VIEW {
  int32_t state = 0;
  float fade = 0.0f;
  LEVEL_OBJECT* target = nullptr;
  SCENE_OBJECT* object = nullptr;  // made once a level, hidden while idle
  uint32_t animation = 0;
  float lastTime = -1000.0f;       // world time it was last ended or refused
  xmathMatrix placement[2];        // one per matrix buffer, following the root motion
};
extern STRIKE_GHOST_VIEW gStrikeGhostView;
void effectsInitStrikeGhost();
void effectsEndStrikeGhost();
void effectsFadeStrikeGhost();

// The awareness markers over the characters, in the game frame's and the pause menu's draws.
void effectsDrawSensesAwareness(CAMERA* camera);
// The green level and wobble of a marker for a character at distance d with sight range r;
// false when none is drawn at that distance.
struct SENSES_MARKER_LOOK {
  uint8_t green;
  float wobble;  // along the marker's x axis
  float halfSize;
};
bool effectsSensesMarkerLook(float d, float r, float worldTime, SENSES_MARKER_LOOK* out);
