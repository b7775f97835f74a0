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
