// The placed-object kind table: the initialiser a placed mission object's kind selects, run once
// after the object is made. Most kinds are pickups, fragile objects or solid props.
#include <cstdlib>
#include <cstring>

#include "ai/kindneeds.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/missionplace.h"
#include "level/vehicle.h"
#include "level/placeneeds.h"
#include "render/object.h"

namespace {

using KIND_INIT = void (*)(LEVEL_OBJECT* object, int32_t kind);

// counterHit raises hits as the object is struck, and counterUpdate later reads the total and sets
// done, so the action runs from the update and not inside the hit test. Both fields start at zero
// because counter allocates the record with calloc.
struct COUNTER_RECORD {
  uint32_t done;
  uint32_t hits;
};

void solid(LEVEL_OBJECT* o, int32_t) {
  o->collideClass = 64;
  o->flags |= 1u << 29;
}
// The object's own kind is a different numbering from the table's: table kinds 1 and 2 become
// object kind 18, the striker that counterHit accepts, while table row 18 selects fragileA.
void solid18(LEVEL_OBJECT* o, int32_t k) {
  solid(o, k);
  o->kind = 18;
}

void counterUpdate(LEVEL_OBJECT* o) {
  COUNTER_RECORD* c = static_cast<COUNTER_RECORD*>(o->kindData);
  // With one hit nothing happens; at two the action runs and done is set. A third hit still raises
  // hits to 3, but done keeps the action from running again.
  if (!c || c->done || c->hits < 2) return;
  placedKindAction(o, 7, 1);
  c->done = 1;
}
int32_t counterHit(LEVEL_OBJECT* o, LEVEL_OBJECT* by, int32_t force) {
  COUNTER_RECORD* c = static_cast<COUNTER_RECORD*>(o->kindData);
  // An unforced hit counts only from an object of kind 18; a forced one skips that test, so its
  // striker may be null.
  if (!c || (!force && (!by || by->kind != 18))) return 0;
  placedHeroHitEffect(2.0f);
  ++c->hits;
  return force ? 1 : 3;
}
void counter(LEVEL_OBJECT* o, int32_t) {
  o->kind = 17;
  o->flags |= 1u << 30;
  // Freeing the old record first lets the initialiser run again on the same object without a leak,
  // with the count back at zero. kindData must therefore be null or come from the C allocator.
  std::free(o->kindData);
  o->kindData = std::calloc(1, sizeof(COUNTER_RECORD));
  levelObjectSetUpdateFunction(o, counterUpdate);
  o->hitTest = counterHit;
}

// The default use of a usable placed object: used by the hero (or forced).
int32_t defaultUse(LEVEL_OBJECT*, LEVEL_OBJECT* by, int32_t force) { return force || (by && by == gPlayerLevelObject); }

void fragileFlags(LEVEL_OBJECT* o) {
  o->stateFlags |= 0x40002;
  o->typeFlags |= 1u << 1;
  o->behaviourFlags |= 1u << 14;
}
void fragileA(LEVEL_OBJECT* o, int32_t) {
  o->hitTest = defaultUse;
  fragileFlags(o);
}
void fragileB(LEVEL_OBJECT* o, int32_t) {
  fragileFlags(o);
  pickupSetupFragileObject(o);
}
// Sets the same bits as fragileFlags plus bit 16 of typeFlags, and adds to collideClass where
// solid replaces it.
void fragileC(LEVEL_OBJECT* o, int32_t) {
  o->collideClass |= 0x10;
  o->stateFlags |= 0x40002;
  o->typeFlags |= 0x10002;
  o->behaviourFlags |= 1u << 14;
  pickupSetupFragileObject(o);
}
void fragileD(LEVEL_OBJECT* o, int32_t) {
  o->flags |= 0x408;
  o->stateFlags |= 0x40080;
  o->typeFlags |= 1u << 1;
  o->behaviourFlags |= 1u << 14;
  pickupSetupFragileObject(o);
}

void pickup(LEVEL_OBJECT* o, int32_t kind) {
  solid(o, kind);
  o->kindFloats[0] = o->kindFloats[2] = o->kindFloats[3] = 0;
  o->kindFloats[1] = 172800.0f;
  // The draw is made for each pickup, but 0x40 (72 is 0x40 + 8) survives only for kinds 9 to 12,
  // whose rows leave noHold false.
  uint32_t animFlags = random_int_between(0, 99) < 50 ? 72u : 8u;
  struct ROW {
    int32_t kind;
    int32_t slot;  // the kindFloats slot of the amount, -1 none
    float amount;
    uint32_t word;
    bool noHold;  // animation flag 0x40 cleared
  };
  static const ROW kRows[] = {
      {5, 3, 0.3f, 27, true},     {6, 3, 0.13f, 27, true},  {7, 3, 0.1f, 27, true},   {8, 3, 0.13f, 27, true},
      {9, 2, 25.0f, 28, false},   {10, 2, 50.0f, 28, false}, {11, 2, 100.0f, 28, false}, {12, 3, 1.0f, 29, false},
      {13, 3, 0.2f, 29, true},    {14, 3, 0.6f, 29, true},  {36, -1, 0, 0x10d, true}, {37, -1, 0, 0x14a, true},
      {38, -1, 0, 0x14b, true},
  };
  for (const ROW& r : kRows) {
    if (r.kind != kind) continue;
    if (r.slot >= 0) o->kindFloats[r.slot] = r.amount;
    uint32_t word;
    // Slot 4 holds raw bits, not a number, hence the copies through memcpy. Only the low 11 bits
    // change: with row word 27, 0xFFFFFFFF becomes 0xFFFFF81B.
    std::memcpy(&word, &o->kindFloats[4], 4);
    word = (word & ~0x7FFu) | (r.word & 0x7FF);
    std::memcpy(&o->kindFloats[4], &word, 4);
    if (r.noHold) animFlags &= ~0x40u;
  }
  o->kind = 30;
  if (o->sceneObject) {
    const uint32_t a = objectStartAnimation(o->sceneObject, 0, animFlags);
    // The speed runs from 0.4 to about 1.3; a remainder of 500 gives 0.85. A zero handle means
    // there is no animation to set it on.
    if (a) objectSetAnimationSpeed(o->sceneObject, a, 0.4f + 0.0009f * float(std::rand() % 1000));
    o->sceneObject->flags |= 0x2;
  }
  levelObjectSetUpdateFunction(o, pickupUpdateInstant);
}

void setPiece(LEVEL_OBJECT* o, int32_t) {
  missionObjectSetUp(o);
  if (o->sceneObject) o->sceneObject->flags |= 0x200000;
  // Written after missionObjectSetUp, so 28 stands whatever that call left in kind.
  o->kind = 28;
}
void vehicle(LEVEL_OBJECT* o, int32_t) { vehicleSetUp(o); }
void setPieceOther(LEVEL_OBJECT* o, int32_t kind) { setPieceSetUp(o, kind); }

struct KIND_ROW {
  int32_t kind;
  KIND_INIT init;
};
// The scan stops at the -1 row, so new rows belong before it. A kind without a row, such as 4,
// leaves the object uninitialised by this table.
const KIND_ROW kKindTable[] = {
    {0, counter},     {1, solid18},     {2, solid18},     {3, solid},       {15, solid},     {16, solid},
    {17, solid},      {22, solid},      {23, solid},      {24, solid},      {28, solid},     {33, solid},
    {5, pickup},      {6, pickup},      {7, pickup},      {8, pickup},      {9, pickup},     {10, pickup},
    {11, pickup},     {12, pickup},     {13, pickup},     {14, pickup},     {36, pickup},    {37, pickup},
    {38, pickup},     {18, fragileA},   {19, fragileB},   {20, fragileC},   {25, fragileC},  {26, fragileC},
    {27, fragileC},   {29, fragileC},   {35, fragileC},   {21, fragileD},   {30, setPiece},  {31, vehicle},
    {32, setPieceOther}, {34, setPieceOther}, {-1, nullptr},
};

}  // namespace

// pickupKind is read after Mission_ApplyItemKind has run. When that call answers nonzero, even 255
// is returned unchanged; it matches no row, so the outcome is the same as for -1.
int32_t placedObjectKindOf(LEVEL_OBJECT* o) {
  if (!o) return -1;
  // A character is made from no placed entry: its pickup kind (255, none) stands.
  if (o->objClass != 0 && Mission_ApplyItemKind(o)) return o->pickupKind;
  return o->pickupKind == 255 ? -1 : o->pickupKind;
}

void placedObjectInitKind(LEVEL_OBJECT* o) {
  const int32_t kind = placedObjectKindOf(o);
  if (kind < 0) return;
  for (const KIND_ROW* r = kKindTable; r->kind != -1; ++r)
    if (r->kind == kind) {
      r->init(o, kind);
      return;
    }
}
