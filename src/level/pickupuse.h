#pragma once
// The activate button's use of what lies in reach, as doors and lifts ask it.
#include <cstdint>

struct LEVEL_OBJECT;
struct ROOM;

// The per-room part of the activate press: 1 when something in the room was used (or, with
// the use flag clear, is in reach).
int32_t pickupUseInRoom(ROOM* room, int32_t unused, int32_t use, int32_t unused2);
// The activate press (the hero's states call it through pickupHeroActivate): 1 when it was used.
// With the hint flag a press that found nothing says so.
int32_t pickupActivatePress(int32_t hint);
// What the last press was taken by: a strike's or a grab's victim in reach (null for none).
extern LEVEL_OBJECT* gPickupUseTarget;
// Forgets the frame of the last press used (the frame count starts again with a level).
void pickupForgetPress();
// Reach: in front of the hero (within 1.2 radians), nearer than 1.2 x the two models' radii (2.2
// for an object without a model), from 0.45 below his height to 1.5 above; facing: the two
// facing axes opposed; whether the hero can use it (a door by its own facing test).
int32_t pickupInReach(LEVEL_OBJECT* hero, LEVEL_OBJECT* object);
int32_t pickupIsFacing(LEVEL_OBJECT* hero, LEVEL_OBJECT* object);
int32_t pickupCanUse(LEVEL_OBJECT* hero, LEVEL_OBJECT* object, int32_t busyCheck);
// The object was used: its mission object is marked, the triggers of the type fire for it; when
// one fired it counts a use and, with stop, an object of one trigger that does not repeat stops
// being usable.
void pickupActivateObject(LEVEL_OBJECT* object, int32_t triggerType, int32_t stop);
// The scripts' commands on the collected list: 0 hands the first item of the kind back, 1
// collects the nearest pickup of the kind, 2 destroys the first item of the kind.
void pickupCollectedCommand(int32_t command, int32_t pickupKind);
// A fragile object answers any use, or with a required item only that item (used up: 2).
void pickupSetupFragileObject(LEVEL_OBJECT* object);
void pickupSetRequiredItem(LEVEL_OBJECT* object, LEVEL_OBJECT* item);
extern int32_t gPickupForceUse;
// A text of the text tables as a message, "_" shown as blanks.
void pickupShowText(int32_t textId, float seconds);
// Hands a key's use count to the pickups (the door's key-uses command with a mode other than 0).
void pickupSetKeyUses(int32_t pickupKind, int32_t uses);

// The collected list: at most PICKUP_COLLECTED_MAX items, out of the world while listed.
constexpr int32_t PICKUP_COLLECTED_MAX = 5;
int32_t pickupCollectedCount();
LEVEL_OBJECT* pickupCollectedItem(int32_t index);
// Empties the list (mission start).
void pickupInit(int32_t fullLoad);
// The hero takes a pickup (an instant one by its instant rule); a sixth item is logged "Too many
// pickups" and left in the world.
void pickupCollect(LEVEL_OBJECT* item);
// Every entry of the item (of the first item of that kind) leaves the list, destroyed when asked.
void pickupRemoveCollected(LEVEL_OBJECT* item, int32_t destroy);
void pickupRemoveCollectedKind(int32_t pickupKind, int32_t destroy);
// An instant pickup's appear and vanish times (world time), and its per-frame function.
void pickupSetTimes(LEVEL_OBJECT* object, float appear, float vanish);
void pickupUpdateInstant(LEVEL_OBJECT* object);

// Carried-item blocks (a static pool of 30, pointed at by level objects' `carried`): a cleared
// block, or null logged "Too many CB" when none is free; all freed at mission start.
struct CARRIED_BLOCK;
CARRIED_BLOCK* pickupAllocCarriedBlock();
// An item of that pickup kind in the first free slot of the object's carried block (made when it
// has none); nothing when every slot is taken.
void pickupCarryKind(LEVEL_OBJECT* o, int32_t pickupKind);
void pickupClearCarriedBlocks();
// An item of that pickup kind in the first free slot of the block of a placed entry's object (a
// block is given when it has none); a full block takes nothing.
void pickupAddCarriedItem(const void* placedEntry, int32_t pickupKind);

// Floating numbers at the screen point of a world position (nothing off screen): a number that
// rings and swells for 1 s, and a score "+value" over "/total" that rises for its duration and
// fades (its general object, null off screen).
struct gobj;
void pickupShowNumber(float x, float y, float z, int32_t value);
gobj* pickupShowScore(const float* position, int32_t value, int32_t total, float duration);
