#pragma once
// The game commands of the security view, the alarm points, the spawner, the scripted fire and
// the rise: each reads its operands and hands them to the security or AI-object module.
#include <cstdint>

struct EXECUTOR;
struct SCRIPT_STEP;
struct SCRIPT_WORD;

int32_t CS_camera_alarm_light(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a);   // 67: a spawner
int32_t CS_alarm_sound_point(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a);    // 71
int32_t CS_security_camera(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a);      // 86
int32_t CS_security_camera_off(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a);  // 87
int32_t CS_ai_object_attach(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a);     // 163: fire at a group
int32_t CS_ai_shield(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a);            // 165: fire into a box
int32_t CS_raise_shield(EXECUTOR* e, SCRIPT_STEP* s, const SCRIPT_WORD* a);         // 222
