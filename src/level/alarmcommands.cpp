// The game commands of the security view, the alarm points, the spawner, the scripted fire and
// the rise.
#include "level/alarmcommands.h"

#include "ai/AIOBJECT.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/security.h"
#include "level/mission.h"
#include "level/missiondata.h"

// Script commands that turn argument words into calls on the security and AI modules. Handlers
// that take arguments read them first and test the step's refused flag once before acting, so a
// bad word leaves the game state untouched. They return -1 for a refused script and 1 to carry on,
// even where a null reference left nothing to do.
#define CMD(name) int32_t name(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a)

CMD(CS_security_camera) {
  (void)e;
  LEVEL_OBJECT* o = taskGetOperandObject(s, a[0], 1, "SECURITY CAMERA");
  // With mustExist set, a null operand or an object not yet made has already refused the script,
  // so securityAdd isn't reached with that null.
  if (s->refused) return -1;
  securityAdd(o);
  return 1;
}

CMD(CS_security_camera_off) {
  (void)e, (void)s, (void)a;
  securityFree();
  return 1;
}

namespace {
// Offset 0 is a valid record; only negative offsets, such as the -1 of a null reference, become a
// null pointer.
void* recordAddress(int64_t at) { return at < 0 ? nullptr : missionAddress(gMissionRoot, at); }
// The character an order goes to: made and in play (the state tests are the order's own).
LEVEL_OBJECT* orderedCharacter(SCRIPT_STEP* s, const SCRIPT_WORD& w, const char* label) {
  return taskGetOperandObject(s, w, 1, label);
}
}  // namespace

CMD(CS_camera_alarm_light) {
  (void)e;
  const int64_t spawn = executorRefArg(s, a[0], MT_CHARACTER);
  const int64_t group = executorRefArg(s, a[1], MT_CHARGROUP);
  const int32_t count = executorIntArg(s, a[2]), immediate = executorIntArg(s, a[3]),
                unlimited = executorIntArg(s, a[4]);
  if (s->refused) return -1;
  // This must precede the flag write below: a group of -1 cast to uint32_t plus 12 wraps to offset
  // 11.
  if (spawn < 0 || group < 0) return 1;
  aiObjectStartSpawner(recordAddress(spawn), recordAddress(group), count, immediate, unlimited);
  // Clears only bit 1 of the group's word at offset 12, so 7 becomes 5.
  missionPut32(gMissionRoot, uint32_t(group) + 12, missionU32(gMissionRoot, uint32_t(group) + 12) & ~2u);
  return 1;
}

CMD(CS_alarm_sound_point) {
  (void)e;
  const int64_t mo = executorOperandMissionObject(a[0]);
  const uint32_t v1 = uint32_t(executorIntArg(s, a[1])), v2 = uint32_t(executorIntArg(s, a[2])),
                 v3 = uint32_t(executorIntArg(s, a[3]));
  if (s->refused) return -1;
  // The operand lookup takes no step and cannot refuse by itself, so a missing object is refused
  // here.
  if (mo < 0) return scriptRefuse(s, "CS_alarm_sound_point: no object to sound the alarm at"), -1;
  aiObjectAlarmSoundPoint(recordAddress(mo), v1, v2, v3);
  return 1;
}

CMD(CS_ai_object_attach) {
  (void)e;
  LEVEL_OBJECT* c = orderedCharacter(s, a[0], "fire at group");
  const int64_t group = executorRefArg(s, a[1], MT_CHARGROUP);
  const float interval = executorFloatArg(s, a[2]), limit = executorFloatArg(s, a[3]),
              accuracy = executorFloatArg(s, a[4]);
  if (s->refused) return -1;
  // A null group skips the order but still counts as done.
  if (c && group >= 0) aiObjectFireAtGroup(c, recordAddress(group), interval, limit, accuracy);
  return 1;
}

CMD(CS_ai_shield) {
  (void)e;
  LEVEL_OBJECT* c = orderedCharacter(s, a[0], "fire into box");
  const int64_t box = executorRefArg(s, a[1], MT_BBOX);
  const float duration = executorFloatArg(s, a[2]), accuracy = executorFloatArg(s, a[3]),
              second = executorFloatArg(s, a[4]);
  if (s->refused) return -1;
  // Unlike the group above, a null box doesn't skip the order; it is passed on as a null pointer.
  if (c) aiObjectStartBoxFire(c, recordAddress(box), duration, accuracy, second);
  return 1;
}

CMD(CS_raise_shield) {
  (void)e;
  LEVEL_OBJECT* o = taskGetOperandObject(s, a[0], 1, "raise shield");
  if (s->refused) return -1;
  aiObjectStartRaise(o);
  return 1;
}
