#pragma once
// What the floors, lifts and walls call of modules not built yet. Each is declared with just the
// signature used; the recording placeholders stand in the owners' pending.cpp. A test may stand in
// for a placeholder's answer through the pointer beside it.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct CONTROL_STATE;

// Collision volumes (collision): the contact list that the collecting tests fill (at most 19
// counted; each point's w is the contact's parameter along the segment), and the segment tests
// against a model's volumes and against its hull volume alone. Mode 0 cuts the segment at the first
// piece entered (end and normal then name the entry); mode 1 empties the list and collects; mode 2
// appends. Answers non-zero when a piece was entered.
constexpr int32_t VOLUME_MAX_CONTACTS = 19;
struct VOLUME_CONTACT {
  xmathVector4 point;  // w: the parameter along the segment (1 at its start, 0 at its end)
  xmathVector4 normal;
};
struct VOLUME_CONTACT_LIST {
  int32_t count = 0;
  VOLUME_CONTACT contacts[VOLUME_MAX_CONTACTS];
};
extern VOLUME_CONTACT_LIST gVolumeContacts;
int32_t volumeTestModel(const xmathVector* start, xmathVector* end, SCENE_OBJECT* object, xmathVector* normal,
                        float radius, int32_t mode);
int32_t volumeTestHull(const xmathVector* start, xmathVector* end, SCENE_OBJECT* object, xmathVector* normal,
                       float radius, int32_t mode);
using VolumeTestFn = int32_t (*)(const xmathVector* start, xmathVector* end, SCENE_OBJECT* object,
                                 xmathVector* normal, float radius, int32_t mode);
extern VolumeTestFn gVolumeTestModelStandIn;
extern VolumeTestFn gVolumeTestHullStandIn;

// Lifts (level): whether a lift is moving down with a type whose crush word is set.
int32_t liftIsCrushingDown(const LEVEL_OBJECT* lift);
using LiftTestFn = int32_t (*)(const LEVEL_OBJECT* lift);
extern LiftTestFn gLiftCrushStandIn;

// The hero (ai): his struggle state; null until it lands.
extern const CONTROL_STATE* gHarekStruggleState;
