#pragma once
// What doors, lifts, pickups and destructibles call of modules not built yet; each is a
// recording placeholder in level/pending.cpp.
#include <cstdint>

struct LEVEL_OBJECT;

// The script tasks' attachment pool: the object rides on the carrier (moves with it).
#include "level/tasks.h"
