// The game commands of the security view, the alarm points, the spawner, the scripted fire and
// the rise.
#include "level/alarmcommands.h"

#include "ai/AIOBJECT.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/levelobj.h"
#include "level/missiondata.h"
#include "level/security.h"

#define CMD(name) int32_t name(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a)

CMD(CS_security_camera) {
  (void)e;
  LEVEL_OBJECT* o = taskGetOperandObject(s, a[0], 1, "SECURITY CAMERA");
  if (s->refused) return -1;
  securityAdd(o);
  return 1;
}

CMD(CS_security_camera_off) {
  (void)e, (void)s, (void)a;
  securityFree();
  return 1;
}
