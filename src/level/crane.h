#pragma once
// Cranes: a gantry level object that travels along its rail, a runner that travels along the
// gantry and a magnet hanging from the runner on a cable. Scripts send a crane to a point to pick
// up the object under the magnet, put it down, drop it or just go there. The runner and the
// magnet are plain scene objects placed by the crane each frame; the cable is a 3-D line.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct ROOM;
struct SCENE;
struct SCENE_OBJECT;
struct SNDSCRIPT_INSTRUCTION;

constexpr uint32_t CRANE_RECORD_SIZE = 72;
constexpr uint32_t CRANE_RECORD_MODEL = 64;

struct CRANE_TYPE {
  char name[16];
  uint32_t value;
};

enum : uint16_t { CRANE_PICK_UP = 0, CRANE_PUT_DOWN = 1, CRANE_GO = 2, CRANE_DROP = 3 };
enum : uint16_t {
  CRANE_ACT_NONE = 0,
  CRANE_ACT_TRAVEL = 1,
  CRANE_ACT_LOWER_PICK = 2,
  CRANE_ACT_RAISE = 3,
  CRANE_ACT_LOWER_PUT = 4,
  CRANE_ACT_DROP = 5,
  CRANE_ACT_STOP = 6,
};

struct CRANE {
  const CRANE_TYPE* craneType = nullptr;
  LEVEL_OBJECT* body = nullptr;
  uint32_t record = 0;
  uint16_t pending = 0, order = 0;
  xmathVector target{0, 0, 0};
  uint16_t busy = 0, stopFrames = 0;
  xmathVector bodyGoal{0, 0, 0};
  float bodySpeed = 1.2f;
  uint16_t bodyArrived = 0;
  SCENE_OBJECT* runnerObject = nullptr;
  SCENE_OBJECT* magnetModel = nullptr;
  xmathVector runnerGoal{0, 0, 0};
  float runnerSpeed = 1.1f;
  uint16_t runnerArrived = 0;
  xmathVector runnerLocal{0, -1.25f, 0};
  xmathVector runnerWorld{0, 0, 0};
  float magnetRest = -1.25f, magnetDrop = -1.25f;
  float loadHeight = 0;
  LEVEL_OBJECT* load = nullptr;
  uint16_t loadAttached = 0;
  uint16_t action = 0, nextAction = 0;
};

// The moving crane's sound is the lifts' loop (level/lift.cpp), its stop the lifts' stop.
// The room build's step for a room's crane records. A model that is not a crane type ("Cant
// setup Crane") or not found is logged and skipped.
void craneCreate(ROOM* room, const void* records, int32_t count);
LEVEL_OBJECT* craneCreateOne(SCENE* scene, uint32_t record, ROOM* room);
// A script's order for the crane of a record (its offset in the mission block). A record whose
// crane does not exist is logged ("crane not created"). Order 0 with a runner speed of 0
// releases the load held.
void craneCommand(uint32_t record, const xmathVector* target, int32_t order, float speed, float runnerSpeed);
void craneRelease(CRANE* crane, int32_t fireTrigger);
CRANE* craneOf(const LEVEL_OBJECT* object);
LEVEL_OBJECT* craneRecordObject(uint32_t record);
