#pragma once
// What route following calls of other subsystems: path search (its result records and the
// query), floor height's wide walk, line of sight's nearest-object test, vehicles and doors.
// Until their modules land the recording placeholders stand in the owning subsystem's
// pending.cpp; each can be answered by a stand-in that tests set.
#include <cstdint>

#include "collision/los.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct FLOOR_WALK_RESULT;

// ---- path search (its records and the query), floor height's wide walk, line of sight's
// nearest-object test ----
#include "collision/pathfind.h"
#include "collision/pathfindneeds.h"


// ---- vehicles and doors ----
// Whether the object is a door that is not fully open.
bool doorIsNotFullyOpen(const LEVEL_OBJECT* object);
