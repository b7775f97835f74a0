#pragma once
// The AI objects' room reach: whether one room lies within a number of portal crossings of
// another, and whether a route comes near a room. Dormancy and route following ask it.
#include <cstdint>

// Whether roomB is reached from roomA through fewer than maxSteps portal crossings (room ids -1
// give 0). A room id that is not built ends the search with "AI ROOM PROB" and answers 0.
int32_t aiObjectRoomsWithin(int32_t roomA, int32_t roomB, int32_t maxSteps);
// Whether any point of the mission route lies in a room within 4 crossings of the room.
int32_t aiObjectRouteNearRoom(const void* route, int32_t room);
