#pragma once
// Per-object effects that last and the small drawing operations of the game effects: body fire
// (five flames along a limb chain, with its sound, burning out or put out), catching fire from
// burning particles, flickering and blank monitors, green and red blinking lights,
// self-illumination, the search light's projector, camera-facing beams, flat ground sprites, the
// markers under chosen characters and the view of a collected pickup. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;
struct LEVEL_OBJECT;
struct MODEL;
struct ROOM;
struct SCENE;
struct SCENE_OBJECT;
struct SHADOW;
struct SNDSCRIPT_INSTRUCTION;

extern SNDSCRIPT_INSTRUCTION* gOnFireSFX;  // null plays nothing

// The limb chains a body fire burns along (bone ids, in order).
extern const uint32_t kBodyFireChains[6][4];
// The character's count of body-fire objects, bits 25 to 28 of its collision word.
int32_t effectsBodyFireCount(const LEVEL_OBJECT* character);

void effectsSetOnFire(LEVEL_OBJECT* character, float intensity);
int32_t effectsCatchFireFromParticles(LEVEL_OBJECT* character);
void effectsExtinguishBodyFires(LEVEL_OBJECT* character);
// The body-fire objects of the character in its scene (not dying): their count, and up to max
// of their flames' handles and timers written out (five per object) when given.
int32_t effectsListBodyFires(const LEVEL_OBJECT* character, uint32_t* handles, float* timers, int32_t max);
// Whether the effects on a lying body keep its twitch going: it has a burning fire object or
// a running electrocution timer.
int32_t effectsBodyTwitchCondition(LEVEL_OBJECT* character);
// A character's own effects each frame: none (fires and electrocution run in their own passes).
void effectsUpdateCharacter(LEVEL_OBJECT* character);

void effectsStartMonitorFlicker(LEVEL_OBJECT* monitor);
void effectsStopMonitorFlicker(LEVEL_OBJECT* monitor);
void effectsSelfIllumOn(SCENE_OBJECT* object);
void effectsSelfIllumOff(SCENE_OBJECT* object);
void effectsSetSelfIllumIntensity(SCENE_OBJECT* object, int32_t grey);
void effectsSetGreenBlink(LEVEL_OBJECT* object, int32_t on);
void effectsSetRedBlink(LEVEL_OBJECT* object, int32_t on);

SHADOW* effectsCreateSpotlight(SCENE* scene, int32_t room);
void effectsDestroySpotlight(SHADOW* projector);
void effectsSetSpotlightPosition(SHADOW* projector, const xmathVector* position);
void effectsSetSpotlightDirection(SHADOW* projector, const xmathVector* direction);

// A beam in every view drawn this frame; colour is RGBA.
void effectsDrawBeam(const xmathVector* from, const xmathVector* to, float width, const uint8_t colour[4],
                     int32_t overlay);
// The weapons' form: the beam in the ordered table of every drawn view (the camera they name is
// one of those).
void effectsDrawBeam(CAMERA* camera, const xmathVector* from, const xmathVector* to, float width, uint8_t r,
                     uint8_t g, uint8_t b, uint8_t a);
void effectsDrawLaserBeam(const xmathVector* from, const xmathVector* to, float alpha);
// The eight strip vertices of a beam in a view (view-space ends a and b): false when it is not
// drawn there (an end behind the camera or too near its plane, or the ends on one line of sight).
bool effectsBeamStrip(const xmathVector* a, const xmathVector* b, float width, float out[24]);
void effectsDrawGroundSprite(const xmathMatrix* placement, float height, const uint8_t colour[4], CAMERA* camera,
                             int32_t sprite, float halfSize, float angle, int32_t blend);
void effectsDrawPointSprite(CAMERA* camera, const xmathVector* point, float halfSize, const uint8_t colour[4]);
// Up to eight characters that get a marker on the ground.
constexpr int32_t GROUND_MARKER_CHARS = 8;
extern LEVEL_OBJECT* gGroundMarkerChars[GROUND_MARKER_CHARS];
void effectsDrawGroundMarkers();
// Takes the object off the markers (its destruction).
void effectsRemoveGroundMarker(LEVEL_OBJECT* object);

// The pickup view: the model spinning in a small view in the middle of the screen for 5 s.
struct PICKUP_VIEW {
  SCENE* scene = nullptr;
  CAMERA* camera = nullptr;
  SCENE_OBJECT* object = nullptr;
  MODEL* model = nullptr;
  float timer = 0.0f;
  xmathVector centre{0, 0, 0};
};
extern PICKUP_VIEW gPickupView;
void effectsShowPickupModel(MODEL* model);
void effectsResetPickupView();
void effectsFreePickupView();
// The height factor f of the view's model at a timer value.
float effectsPickupRise(float timer);
