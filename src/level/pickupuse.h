#pragma once
// The activate button's use of what lies in reach, as doors and lifts ask it.
#include <cstdint>

struct LEVEL_OBJECT;
struct ROOM;

// The per-room part of the activate press: 1 when something in the room was used (or, with
// the use flag clear, is in reach).
int32_t pickupUseInRoom(ROOM* room, int32_t unused, int32_t use, int32_t unused2);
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
void pickupClearCarriedBlocks();
// An item of that pickup kind in the first free slot of the block of a placed entry's object (a
// block is given when it has none); a full block takes nothing.
void pickupAddCarriedItem(const void* placedEntry, int32_t pickupKind);
