#pragma once
// What the character and object commands call in the script tasks, the mission module and the
// level objects that are not built yet (tripwires, laser columns, vehicles, cranes, mines, force
// fields, guns); each is a recording placeholder in level/pending.cpp until its module lands.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

// ---- script tasks ----
#include "level/tasks.h"  // following, animation tasks, damage, attachments
#include "level/tripwire.h"
#include "level/mines.h"
#include "level/crane.h"
#include "level/vehicle.h"
void taskKnockHelmetOff(LEVEL_OBJECT* hero);
// ---- the mission module ----
#include "level/missionstates.h"
// A placed-object entry (or another record) keeps the record it carries.
void Mission_SetCarriedRecord(void* holder, void* carried);

// ---- level objects not built yet, pickups' script values, the script tasks' special object and
// attachments, the security cameras' watch bits (the command index beside each) ----
void pickupSetValues(LEVEL_OBJECT*, int32_t, float);  // 73
void pickupSetValueFrom(LEVEL_OBJECT*, LEVEL_OBJECT*);  // 89
void pickupGiveItemModel(LEVEL_OBJECT*, int32_t);  // 111
// Command 144: the first other pickup of the kind (kind -1: the source's own kind) takes the
// source pickup's state: its appear and vanish times, rage amount, health fraction and item code.
void pickupSetKindState(LEVEL_OBJECT* source, int32_t kind);
void pickupSetCostume(LEVEL_OBJECT*, int32_t);  // 278
void pickupSetDossierEntry(LEVEL_OBJECT*, int32_t);  // 281
void securityCameraAddWatch(LEVEL_OBJECT* camera, const char* entry, int32_t bit, int32_t hook);
