// Lifts and consoles.
#include "level/lift.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/controlstate.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/los.h"
#include "collision/room.h"
#include "collision/wallneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/kindneeds.h"
#include "level/levelobj.h"
#include "level/loadneeds.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "sound/sndemit.h"

// The lift sounds (our own content; null plays nothing).
SNDSCRIPT_INSTRUCTION* gLiftLoopSFX = nullptr;
// Also marks the end of a door movement on scripted lifts; the loop sound likewise serves both
// travel and doors.
SNDSCRIPT_INSTRUCTION* gLiftStopSFX = nullptr;

// The heights are offsets from a lift's base height, and the unused places are 0. In every row
// level 0 is the upper stop and level 1 the lower: LIFT_HYDROL with a base of 20 stops at 20 and
// 10. A higher level number therefore means down, and a new row must keep that order, or the
// direction chosen from the level would point away from the stop and the lift would snap to it at
// once.
const LIFT_TYPE gLiftTypes[9] = {
    {"LIFT_ROUNDTUBE", 1, 2, {0, -6.999f, 0, 0, 0}, 0, 0, 0, 0},
    {"LIFT_PLAT", 1, 2, {10.65f, 0, 0, 0, 0}, 1, 0, 0, 1},
    {"LIFT_LOADINGBAY", 1, 2, {0, -44.0f, 0, 0, 0}, 1, 0, 0, 0},
    {"LIFT_WINCH", 1, 2, {0, -24.0f, 0, 0, 0}, 0, 0, 0, 0},
    {"LIFT_M3L2_O", 0, 2, {0, -45.5f, 0, 0, 0}, 1, 0, 0, 0},
    {"LIFT_BATTERY_O", 1, 2, {0, -55.0f, 0, 0, 0}, 0, 0, 0, 0},
    {"LIFT_CORE", 1, 2, {0, -8.0f, 0, 0, 0}, 0, 0, 0, 0},
    {"LIFT_HYDROL", 1, 2, {0, -10.0f, 0, 0, 0}, 0, 0, 0, 0},
    {"LIFT_VOID", 1, 2, {46.0f, 0, 0, 0, 0}, 0, 0, 0, 0},
};

namespace {

constexpr int32_t kTriggerLiftActivated = 11, kTriggerLiftReached = 38;
constexpr int32_t kTextLiftLocked = 61, kTextLiftCalled = 32, kTextLiftHere = 31;

// A null object counts as destroyed, so callers need no separate test.
bool destroyed(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
// The slot picked by gPrevMatrixBuffer is the one being written this frame, and the one picked by
// gMatrixBuffer holds the finished placement of the frame before. The names read the other way
// round, so go through these two helpers.
xmathMatrix& thisFrame(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrame(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }
xmathVector objectPos(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
MISSION_ROOT* root() { return gMissionRoot; }

void showText(int32_t id, float seconds) {
  const TEXT_TABLE& table = textGetTable(textGetLanguage());
  if (id >= 0 && id < TEXT_UI_COUNT && table.ui[id]) textAddMessage(table.ui[id], seconds, 1);
}
// A null script gives handle 0, which stopSound takes as nothing to stop.
void play(LEVEL_OBJECT* o, SNDSCRIPT_INSTRUCTION* s, uint32_t* handle) {
  const uint32_t h = s ? sndemit_play_object_soundscript(o, s, 0.0f, __FILE__, __LINE__) : 0;
  if (handle) *handle = h;
}
void stopSound(LEVEL_OBJECT* o, uint32_t* handle) {
  if (*handle && o->soundEmitter) sndemit_remove_script(o->soundEmitter, *handle);
  *handle = 0;
}

// The command shares its word with the flag bits and sits one bit up, so command 5 is held as 0xA.
int32_t commandOf(const LIFT* l) { return int32_t(int8_t((l->command & LIFTC_COMMAND) >> 1)); }
// Replaces the command and the pending bit together; the lock, pad and console flags keep their
// values.
void setCommand(LIFT* l, int32_t command, bool pending) {
  l->command = (l->command & ~(LIFTC_COMMAND | LIFTC_PENDING)) | ((uint32_t(uint8_t(command)) << 1) & LIFTC_COMMAND) |
               (pending ? LIFTC_PENDING : 0u);
}

bool isBattery(const LIFT* l) { return std::strcmp(l->type->name, "LIFT_BATTERY_O") == 0; }

// Missions may watch either the console or the hero, so both get the event.
void liftFireTrigger(LIFT* l, int32_t type) {
  if (l->console) Mission_FireObjectTrigger(l->console, type);
  if (gPlayerLevelObject) Mission_FireObjectTrigger(gPlayerLevelObject, type);
}

void liftSnapHero(LIFT* l) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!hero || !hero->sceneObject || isBattery(l)) return;
  controlStateSet(hero, &gPlayerDefaultState, 0);
  xmathMatrix& now = thisFrame(hero->sceneObject);
  xmathMatrix& before = lastFrame(hero->sceneObject);
  // The hero goes to the lower of his last height and the floor, but not below this frame's
  // height. With 4.8 now, 5.2 before and a floor at 5.0 he ends at 5.0. Writing both buffers
  // leaves no step between frames.
  const float h = std::max(now.m[13], std::min(before.m[13], hero->floorHeight));
  now.m[13] = before.m[13] = h;
  hero->clearance = 0;
}

// The clamp here lets callers store a request one past the last stop. Speed is not reset, so a
// trip restarted on the way keeps its pace.
void liftStart(LIFT* l) {
  l->moving = 1;
  l->targetLevel = uint16_t(std::clamp<int32_t>(l->requestedLevel, 0, l->type->levelCount - 1));
  l->maxSpeed = l->travelSpeed;
  // The old loop is stopped first, since play overwrites the handle and a loop still running could
  // not be stopped afterwards.
  stopSound(l->owner, &l->loopSound);
  play(l->owner, gLiftLoopSFX, &l->loopSound);
}

void liftStop(LIFT* l) {
  l->moving = 0;
  stopSound(l->owner, &l->loopSound);
  play(l->owner, gLiftStopSFX, nullptr);
}

// Both buffers get the exact stop height, so no movement is left over between frames. The trigger
// comes last, when the lift is already at rest with its new level.
void liftArrive(LIFT* l, float height, int32_t level) {
  SCENE_OBJECT* so = l->owner->sceneObject;
  so->placement[0].m[13] = so->placement[1].m[13] = height;
  levelObjectSetHeights(l->owner, height);
  l->speed = l->maxSpeed = 0;
  l->level = uint16_t(level);
  l->requestedLevel = uint16_t(level);
  liftStop(l);
  liftFireTrigger(l, kTriggerLiftReached);
}

// A jump without travel: no stop sound and no trigger. The doors are left as they are.
void liftReset(LIFT* l, bool toLast) {
  LEVEL_OBJECT* o = l->owner;
  const int32_t level = toLast ? l->type->levelCount - 1 : 0;
  const float height = liftLevelHeight(l, level);
  // The old position is taken before the teleport, because both the room trace and the shift of
  // the bones start from it.
  const xmathVector from = objectPos(o);
  const xmathVector to{from.x, height, from.z};
  int32_t room = levelObjectRoom(o);
  // The stop may lie in another room, so the rooms crossed on the way are traced and the last one
  // is used. Without a result the lift keeps its room.
  if (const LOS_ROOM_WALK* walk = losTraceRooms(room, &from, &to, 1, 0, 0); walk && walk->count > 0)
    room = walk->rooms[walk->count - 1]->id;
  // The posed bones go with it at once (both copies), so nothing drawn or tested against them
  // this frame is left at the old height.
  SCENE_OBJECT* so = o->sceneObject;
  const uint32_t bones = so->model ? so->model->boneCount() : 0;
  for (xmathMatrix* set : so->boneMatrices)
    for (uint32_t b = 0; set && b < bones; ++b) set[b].m[13] += height - from.y;
  levelObjectTeleport(o, room, &to);
  so->placement[0].m[13] = so->placement[1].m[13] = height;
  o->floor = nullptr;
  l->level = l->requestedLevel = uint16_t(level);
  l->direction = LIFT_RESET;
  setCommand(l, 5, false);
  l->moving = 0;
  l->speed = l->maxSpeed = 0;
}

// Asking for the state the doors already have does nothing, so a repeated command does not restart
// the animation. Animation 0 opens and 1 closes.
void liftDoors(LIFT* l, bool open) {
  if (bool(l->doorsOpen) == open) return;
  SCENE_OBJECT* so = l->owner->sceneObject;
  l->doorAnimation = objectStartAnimation(so, open ? 0 : 1, 0);
  if (l->doorAnimation) objectSetAnimationSpeed(so, l->doorAnimation, 3.0f);
  // Set as the animation starts, not when it ends, which is why move also asks doorsStill.
  l->doorsOpen = open ? 1 : 0;
  stopSound(l->owner, &l->doorSound);
  play(l->owner, gLiftLoopSFX, &l->doorSound);
}
// Lifts with no door animation count as still, so nothing holds them back.
bool doorsStill(const LIFT* l) {
  return !l->doorAnimation || !objectIsAnimationPlaying(l->owner->sceneObject, l->doorAnimation);
}

bool seen(const LEVEL_OBJECT* o) { return o->sceneObject && o->sceneObject->seenByCameras; }

void accelerate(LIFT* l) {
  // With a gFrameTime of 0.05 each call adds 0.144, so a speed of 3.0 is reached on the 21st call.
  // A speed already above the limit is not brought down.
  if (l->speed < l->maxSpeed) l->speed = std::min(l->speed + gFrameTime * 2.88f, l->maxSpeed);
}

// The move of a frame: towards the target's stop, only while its doors are shut and still.
void move(LIFT* l) {
  LEVEL_OBJECT* o = l->owner;
  SCENE_OBJECT* so = o->sceneObject;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  if (l->direction == LIFT_STOP) {
    liftStop(l);
    return;
  }
  if (!doorsStill(l) || l->doorsOpen) {
    // The lift is held in place by carrying the last placement forward. It still counts as moving,
    // so the trip begins by itself once the doors have shut.
    thisFrame(so) = lastFrame(so);
    return;
  }
  const float before = lastFrame(so).m[13];
  const float target = liftLevelHeight(l, l->targetLevel);
  float h = l->direction == LIFT_UP ? before + gFrameTime * l->speed : before - gFrameTime * l->speed;
  // The whole matrix is carried over so that rotation and sideways position survive; the height is
  // then replaced.
  thisFrame(so) = lastFrame(so);
  // An overshoot is cut back to the stop. Going down from 10.02 at speed 3 with a gFrameTime of
  // 0.05 gives 9.87, past a stop at 10, so the height becomes 10.
  const bool arrived = l->direction == LIFT_UP ? h >= target : h <= target;
  if (arrived) h = target;
  thisFrame(so).m[13] = h;
  levelObjectSetHeights(o, h);
  collisionReduceClearance(o, std::fabs(h - before));
  if (arrived) liftArrive(l, target, l->targetLevel);
}

// Drives lifts of mode 1. Pad and pending commands are looked at while the lift stands; during a
// trip it does nothing but move.
void platformUpdate(LEVEL_OBJECT* o) {
  LIFT* l = liftOf(o);
  if (!l) return;
  accelerate(l);
  if (!l->moving) {
    if (seen(o)) thisFrame(o->sceneObject) = lastFrame(o->sceneObject);
    // Just the bits that went down this frame, so holding the pad does not ask again and again.
    const uint64_t pressed = gPadHeld & ~gPadPrev;
    if ((l->command & LIFTC_PAD) && (gPadHeld & 1) && (pressed & 0x600) && liftHeroOnLift(gPlayerLevelObject, o)) {
      if (l->command & LIFTC_LOCKED) {
        showText(kTextLiftLocked, 2.0f);
      } else {
        // 0x200 asks for the level above and 0x400 for the one below; if both arrive together,
        // 0x200 wins. A request past either end is clamped to the current level and refused.
        liftRequestLevel(o, (pressed & 0x200) ? l->level - 1 : l->level + 1);
      }
    }
    // Placed after the pad test so that a request made there starts in the same call; the first
    // movement follows on the next one.
    if ((l->command & LIFTC_PENDING) && (commandOf(l) == 0 || commandOf(l) == 1)) {
      l->direction = uint32_t(commandOf(l));
      l->command &= ~LIFTC_PENDING;
      liftStart(l);
    }
    return;
  }
  move(l);
}

// Drives lifts of mode 0. Unlike platformUpdate it takes commands during a trip, so a lift can be
// turned round or stopped between its stops.
void scriptedUpdate(LEVEL_OBJECT* o) {
  LIFT* l = liftOf(o);
  if (!l) return;
  accelerate(l);
  if (l->command & LIFTC_PENDING) {
    const int32_t c = commandOf(l);
    switch (c) {
      case 0:
      case 1:
        // The doors start to shut before the trip is set up, and move waits for them.
        liftDoors(l, false);
        // Scripted lifts go straight to an end stop, whatever level the command had stored.
        l->requestedLevel = c == 0 ? 0 : uint16_t(l->type->levelCount - 1);
        liftStart(l);
        break;
      case 2:
      case 3:
        // Doors do not work during a trip: the command stays pending and is tried again each frame
        // until the lift stands.
        if (!l->moving) {
          liftDoors(l, c == 2);
          l->command &= ~LIFTC_PENDING;
        }
        break;
      case 4: liftStop(l); break;
      case 5: liftReset(l, true); break;
      default: l->command &= ~LIFTC_PENDING; break;
    }
    if (c == 0 || c == 1 || c == 4 || c == 5) {
      l->command &= ~LIFTC_PENDING;
      // Set before the call to move below, which chooses up or down by it.
      l->direction = uint32_t(c);
    }
  }
  if (l->moving) move(l);
  else if (seen(o)) thisFrame(o->sceneObject) = lastFrame(o->sceneObject);
  if (l->doorSound && doorsStill(l)) {
    stopSound(o, &l->doorSound);
    play(o, gLiftStopSFX, nullptr);
  }
}

void setRecordObject(uint32_t record, LEVEL_OBJECT* o) { missionSetRecordObject(root(), record, o); }

// Clears the record only if it still names this object, so a lift that has since taken the record
// is left alone. The lift block must still exist here, because liftOf reads it.
void liftDestroyed(LEVEL_OBJECT* o) {
  LIFT* l = liftOf(o);
  if (l && liftRecordObject(l->record) == o) setRecordObject(l->record, nullptr);
}

}  // namespace

// The gate that most functions here pass through: it gives null for a null object, another kind, a
// missing block, a block owned by a different object, or one without a type. Past it, owner and
// type can be used without a test.
LIFT* liftOf(const LEVEL_OBJECT* o) {
  if (!o || o->kind != LIFT_KIND || !o->kindData) return nullptr;
  LIFT* l = static_cast<LIFT*>(o->kindData);
  return l->owner == o && l->type ? l : nullptr;
}

// Levels out of range are clamped: with two stops, -1 gives the height of level 0 and 7 that of
// level 1.
float liftLevelHeight(const LIFT* l, int32_t level) {
  level = std::clamp<int32_t>(level, 0, l->type->levelCount - 1);
  return l->baseHeight + l->type->levelHeights[level];
}

// On an unknown type or a null object it returns false before anything on the object has changed.
bool liftSetUp(LEVEL_OBJECT* o, const char* typeName, float baseHeight) {
  const LIFT_TYPE* type = nullptr;
  std::string name = typeName ? typeName : "";
  // The ending is cut at the last dot, so "LIFT_CORE.mdl" finds LIFT_CORE.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  for (const LIFT_TYPE& t : gLiftTypes)
    if (name == t.name) type = &t;
  if (!o || !type) {
    plat_debug_printf("Cant setup lift %s\n", name.c_str());
    return false;
  }
  // The zeroed block leaves the lift standing, unlocked, with doors shut and no sounds. It comes
  // from calloc, so LIFT must stay a plain struct without constructors.
  LIFT* l = static_cast<LIFT*>(std::calloc(1, sizeof(LIFT)));
  std::free(o->kindData);
  o->kindData = l;
  l->owner = o;
  l->type = type;
  l->travelSpeed = 3.0f;
  l->baseHeight = baseHeight;
  l->command = LIFTC_PAD;
  o->kind = LIFT_KIND;
  if (type->mode == 0) levelObjectSetUpdateFunction(o, scriptedUpdate);
  else if (type->mode == 1) levelObjectSetUpdateFunction(o, platformUpdate);
  // The level whose stop is nearest the placement's height (ties keep the lower number).
  const float h = o->sceneObject ? objectPos(o).y : baseHeight;
  int32_t best = 0;
  // A LIFT_PLAT with base 5 has stops at 15.65 and 5, so one placed at 5 starts on level 1.
  for (int32_t k = 1; k < type->levelCount; ++k)
    if (std::fabs(liftLevelHeight(l, k) - h) < std::fabs(liftLevelHeight(l, best) - h)) best = k;
  l->level = l->requestedLevel = l->targetLevel = uint16_t(best);
  return true;
}

// Builds a lift from one mission record, or gives null with nothing left behind. The size of the
// record is checked before any field is read.
LEVEL_OBJECT* liftCreateOne(SCENE* scene, uint32_t rec, ROOM* room) {
  MISSION_ROOT* r = root();
  if (!r || !room || !missionFits(r, rec, LIFT_RECORD_SIZE)) return nullptr;
  const char* modelName = missionText(r, rec + LIFT_RECORD_MODEL);
  if (!modelName) {
    plat_debug_printf("Cant setup lift (no model name)\n");
    return nullptr;
  }
  const std::string file = std::string(modelName) + ".mdl";
  const uint32_t bin = room->sceneObject && room->sceneObject->model ? room->sceneObject->model->bin : 0;
  // The room's own bin is searched first; the wider search is the fallback.
  MODEL* model = modelFindInBin(file.c_str(), 0, bin, false);
  if (!model) model = modelFind(file.c_str(), 0, false, 0);
  if (!model) {
    plat_debug_printf("Cant find: %s within bin %d\n", file.c_str(), int(bin));
    return nullptr;
  }
  xmathMatrix m;
  // The record opens with the sixteen floats of the placement matrix; element 13, the height, also
  // becomes the lift's base height.
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, rec + 4 * k);
  LEVEL_OBJECT* o = levelObjectCreate(scene, model, &m, 0, room->id, 0x58);
  if (!o) return nullptr;
  if (!liftSetUp(o, modelName, m.m[13])) {
    levelObjectDestroy(o);
    return nullptr;
  }
  if (std::strcmp(modelName, "LIFT_M3L2_O") == 0) model->flags |= MODEL_FLAG_BOUNDS;
  levelObjectSetCameraCollidable(o, 0);
  o->collideClass |= 0x20;
  o->floor = nullptr;
  o->worldFlags |= 1u << 14;
  o->sceneObject->flags |= 0x8000;
  // Installed after the setup has succeeded, so the failure path above destroys the object without
  // touching the mission record.
  o->onDestroy = liftDestroyed;
  LIFT* l = liftOf(o);
  l->record = rec;
  setRecordObject(rec, o);
  return o;
}

// A record that gives no lift does not stop the ones after it.
void liftCreate(ROOM* room, const void* records, int32_t count) {
  missionForEachRecord(root(), records, count, LIFT_RECORD_SIZE,
                       [room](uint32_t rec) { liftCreateOne(gMissionScene, rec, room); });
}

// Gives null if the record's object is no longer a working lift, so callers do not act on
// something else.
LEVEL_OBJECT* liftRecordObject(uint32_t record) {
  LEVEL_OBJECT* o = missionRecordObject(root(), record);
  return o && liftOf(o) ? o : nullptr;
}

// Gives the record's offset in the mission block, the number liftCommand expects, or -1. The name
// must match exactly; no ending is cut off here.
int64_t liftFindRecordByName(const void* missionRoom, const char* name) {
  MISSION_ROOT* r = root();
  const int64_t room = missionOffsetOf(r, missionRoom);
  if (!r || room < 0 || !name) return -1;
  const int64_t first = missionPointer(r, uint32_t(room) + 12);
  const int32_t count = missionI32(r, uint32_t(room) + 16);
  for (int32_t i = 0; first >= 0 && i < count; ++i) {
    // Worked out in 64 bits, so a large count cannot wrap round to a small offset and pass the
    // size check.
    const uint64_t rec = uint64_t(first) + uint64_t(i) * LIFT_RECORD_SIZE;
    if (!missionFits(r, rec, LIFT_RECORD_SIZE)) break;
    const char* n = missionText(r, uint32_t(rec) + LIFT_RECORD_MODEL);
    if (n && std::strcmp(n, name) == 0) return int64_t(rec);
  }
  const char* roomName = missionText(r, uint32_t(room));
  plat_debug_printf("BAD Lift: %s  %s\n", roomName ? roomName : "?", name);
  return -1;
}

// Notes the command as pending and lets the update function carry it out; the branches below clear
// that bit for commands refused or finished here. The speed is stored for any valid command and
// counts from the next start.
void liftCommand(uint32_t record, int32_t command, float speed) {
  LEVEL_OBJECT* o = liftRecordObject(record);
  LIFT* l = liftOf(o);
  if (!l) {
    plat_debug_printf("Cant find lift\n");
    return;
  }
  if (command < 0 || command > 8) {
    plat_debug_printf("Bad lift command %d\n", int(command));
    return;
  }
  setCommand(l, command, true);
  l->travelSpeed = speed;
  const bool locked = l->command & LIFTC_LOCKED;
  auto refuse = [l] {
    l->command &= ~LIFTC_PENDING;
    showText(kTextLiftLocked, 2.0f);
  };
  switch (command) {
    case 0:
      if (locked) {
        refuse();
      } else if (l->requestedLevel > 0) {
        if (liftHeroOnLift(gPlayerLevelObject, o)) liftSnapHero(l);
        l->requestedLevel = uint16_t(l->requestedLevel - 1);
      }
      break;
    case 1:
      if (locked) {
        refuse();
      } else {
        liftSnapHero(l);
        // May go one past the last stop; with two levels, 1 becomes 2 and liftStart brings it back
        // to 1.
        l->requestedLevel = uint16_t(l->level + 1);
      }
      break;
    case 5: liftReset(l, true); break;
    // Locks and the pad switch take effect at once: nothing waits for them.
    case 6:
      l->command = (l->command | LIFTC_LOCKED) & ~LIFTC_PENDING;
      break;
    case 7:
      l->command &= ~(LIFTC_LOCKED | LIFTC_PENDING);
      break;
    case 8:
      l->command &= ~(LIFTC_PAD | LIFTC_PENDING);
      break;
    default: break;
  }
}

// Returns 0 if the lift is already at that level, 1 for a request up and 2 for one down. The
// trigger fires when the request is accepted, before the lift moves.
int32_t liftRequestLevel(LEVEL_OBJECT* o, int32_t level) {
  LIFT* l = liftOf(o);
  if (!l) return 0;
  level = std::clamp<int32_t>(level, 0, l->type->levelCount - 1);
  if (level == l->level) return 0;
  l->requestedLevel = uint16_t(level);
  const bool down = level > l->level;
  setCommand(l, down ? 1 : 0, true);
  liftFireTrigger(l, kTriggerLiftActivated);
  return down ? 2 : 1;
}

void liftAttachConsole(LEVEL_OBJECT* lift, LEVEL_OBJECT* console) {
  LIFT* l = liftOf(lift);
  if (!l || !console) return;
  taskAttach(console, lift, 0);
  l->console = console;
  // Marks the console as travelling with the lift, which changes what liftConsoleUse does with it.
  if (console->hitTest == liftConsoleUse) l->command |= LIFTC_RIDING_CONSOLE;
}

// The lift is looked up by distance, not by a stored link. A return of 1 means the console dealt
// with the use, even if the lift was already there.
int32_t liftConsoleUse(LEVEL_OBJECT* console, LEVEL_OBJECT*, int32_t) {
  if (!console || !console->sceneObject) return 0;
  const xmathVector at = objectPos(console);
  LEVEL_OBJECT* o = liftFindAt(&at);
  LIFT* l = liftOf(o);
  if (!l) {
    plat_debug_printf("Console with no lift\n");
    return 0;
  }
  if ((l->command & LIFTC_RIDING_CONSOLE) && l->console == console) {
    // A riding console is always level with its lift, so its height says nothing; it sends the
    // lift to the other end instead.
    liftRequestLevel(o, l->level == 0 ? 1 : 0);
    showText(kTextLiftCalled, 2.0f);
    return 1;
  }
  // A fixed console calls the lift to the stop nearest its own height: at 12, with stops at 20 and
  // 10, that is level 1.
  int32_t best = 0;
  for (int32_t k = 1; k < l->type->levelCount; ++k)
    if (std::fabs(liftLevelHeight(l, k) - at.y) < std::fabs(liftLevelHeight(l, best) - at.y)) best = k;
  showText(liftRequestLevel(o, best) ? kTextLiftCalled : kTextLiftHere, 2.0f);
  return 1;
}

// Picks the nearest lift in play with no limit on distance, so null means there is none at all.
// Squared distances are enough for comparing.
LEVEL_OBJECT* liftFindAt(const xmathVector* point) {
  if (!point) return nullptr;
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->kind != LIFT_KIND || destroyed(o) || !o->sceneObject) continue;
    if (o->flags & (LOBJ_CARRIED | LOBJ_OUT_OF_PLAY | LOBJ_FROZEN)) continue;
    const xmathVector p = objectPos(o);
    const float dx = p.x - point->x, dy = p.y - point->y, dz = p.z - point->z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (!best || d < bestDistance) best = o, bestDistance = d;
  }
  return best;
}

// Also true while a started trip waits for its doors.
bool liftIsMoving(const LEVEL_OBJECT* o) {
  const LIFT* l = liftOf(o);
  return l && l->moving && (l->direction == LIFT_UP || l->direction == LIFT_DOWN);
}

int32_t liftIsCrushingDown(const LEVEL_OBJECT* o) {
  const LIFT* l = liftOf(o);
  return l && l->moving && l->direction == LIFT_DOWN && l->type->crushes ? 1 : 0;
}

// Returns the lift itself, so it serves as a yes or no test too. Without a lift given, the first
// one in the hero's room is used.
LEVEL_OBJECT* liftHeroOnLift(LEVEL_OBJECT* hero, LEVEL_OBJECT* lift) {
  if (!hero || !hero->sceneObject) return nullptr;
  if (!lift) {
    ROOM* room = roomGet(levelObjectRoom(hero));
    for (int32_t i = 0; room && i < room->objectCount && !lift; ++i)
      if (room->objects[i] && room->objects[i]->kind == LIFT_KIND) lift = room->objects[i];
  }
  if (!liftOf(lift) || destroyed(lift)) return nullptr;
  const xmathVector p = objectPos(hero);
  // A vertical line from just above the head downwards: a topHeight of 11.8 is tested from 12.0 to
  // 9.8, which catches a platform under the feet.
  const xmathVector from{p.x, hero->topHeight + 0.2f, p.z}, to{p.x, hero->topHeight - 2.0f, p.z};
  const LOS_OBJECT_HIT* hit = losTestSegmentAgainstObject(lift, &from, &to, 0.1f, 0, 0, nullptr, 0.0f);
  return hit && hit->hit ? lift : nullptr;
}

LEVEL_OBJECT* liftStandingOn(LEVEL_OBJECT* object) {
  if (!object || !object->sceneObject) return nullptr;
  ROOM* room = roomGet(levelObjectRoom(object));
  for (int32_t i = 0; room && i < room->objectCount; ++i) {
    LEVEL_OBJECT* lift = room->objects[i];
    if (!liftOf(lift) || destroyed(lift)) continue;
    float box[6];
    losGetObjectBox(lift->sceneObject, 0.5f, box, 0);
    const xmathVector p = objectPos(object), at = objectPos(lift);
    const xmathVector rel{p.x - at.x, p.y - at.y, p.z - at.z};
    xmathVector local;
    // The offset is turned into the lift's own axes so that it can be compared with the box. Both
    // positions come from this frame's buffer, so the lift's travel does not separate them.
    xmathInverseRotateVector(&thisFrame(lift->sceneObject), &rel, &local);
    if (collisionBoxOverlapsSphere(box, local, 0.0f)) return lift;
    return nullptr;
  }
  return nullptr;
}

bool liftIsStandingOn(LEVEL_OBJECT* object) { return liftStandingOn(object) != nullptr; }

// Anything that is not a lift gives 1, the same as a type whose flag is 1.
int32_t liftGetTypeFlag(const LEVEL_OBJECT* o) {
  const LIFT* l = liftOf(o);
  return l ? l->type->typeFlag : 1;
}

// Differs from commands 6 and 7 in leaving a pending command and the travel speed alone.
void liftSetLocked(LEVEL_OBJECT* lift, int32_t locked) {
  if (LIFT* l = liftOf(lift)) l->command = locked ? (l->command | LIFTC_LOCKED) : (l->command & ~LIFTC_LOCKED);
}
// Can turn the pad back on, whereas command 8 just turns it off.
void liftSetPadControl(LEVEL_OBJECT* lift, int32_t on) {
  if (LIFT* l = liftOf(lift)) l->command = on ? (l->command | LIFTC_PAD) : (l->command & ~LIFTC_PAD);
}
