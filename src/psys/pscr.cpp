// Particle scripts: timed ramps of a system's user parameters, then the end of its emission.
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"

namespace {
const ParticleScriptOp kScript0[] = {
    {0.0f, PSCR_OP_RAMP, PSCR_PARAM_SIZE, 1.0f, 0.4f, 1.0f},
    {0.0f, PSCR_OP_RAMP, PSCR_PARAM_SPEED, 1.0f, 0.1f, 1.0f},
    {1.0f, PSCR_OP_STOP_EMITTING, 0, 0, 0, 0},
};
const ParticleScriptOp kScript1[] = {
    {0.0f, PSCR_OP_RAMP, PSCR_PARAM_SPEED, 1.0f, 0.1f, 1.0f},
    {1.0f, PSCR_OP_STOP_EMITTING, 0, 0, 0, 0},
};
const ParticleScriptOp kScript2[] = {
    {0.0f, PSCR_OP_RAMP, PSCR_PARAM_ALPHA, 1.0f, 0.0f, 1.0f},
    {1.0f, PSCR_OP_STOP_AND_FINISH, 0, 0, 0, 0},
};
const ParticleScriptOp* const kScripts[PSCR_SCRIPTS] = {kScript0, kScript1, kScript2};

float* paramOf(ParticleSystem* s, uint8_t param) {
  switch (param) {
    case PSCR_PARAM_SPEED: return &s->params[PSYS_PARAM_SPEED];
    case PSCR_PARAM_INTERVAL: return &s->params[PSYS_PARAM_INTERVAL];
    case PSCR_PARAM_SIZE: return &s->params[PSYS_PARAM_SIZE];
    case PSCR_PARAM_ALPHA: return &s->params[PSYS_PARAM_ALPHA];
    default: return nullptr;
  }
}
}  // namespace

void pscr_run(ParticleSystem* s, int32_t id, float duration) {
  if (!s) return;
  if (!ASSERT(id >= 0 && id < PSCR_SCRIPTS, "pscr_run pscr_id %d out of range\n", int(id))) return;
  ParticleScriptRunner& r = s->script;
  if (r.op) return;
  r = ParticleScriptRunner{};
  r.first = r.op = kScripts[id];
  r.startTime = gWorldTime;
  // A script of no duration would divide its ramps by 0: its ops all fall due at once and each
  // ramp reaches its end at the first step.
  r.rate = duration > 0 ? 1.0f / duration : 0.0f;
}

void pscr_add_op(ParticleScriptRunner* r, ParticleSystem* s) {
  const ParticleScriptOp* op = r->op;
  if (op->param == PSCR_PARAM_NONE) return;
  float* value = paramOf(s, op->param);
  if (!ASSERT(value != nullptr, "Unknown PSCR_PARAM")) return;
  if (!ASSERT(r->numOps < uint32_t(PSCR_MAX_OPS), "pscr->num_ops >= PSCR_MAX_OPS")) return;
  int32_t i = 0;
  while (i < PSCR_MAX_OPS && r->slots[i].op) ++i;
  if (!ASSERT(i < PSCR_MAX_OPS, "i >= PSCR_MAX_OPS")) return;
  ParticleScriptRunner::Slot& slot = r->slots[i];
  slot.op = op;
  slot.value = value;
  // A ramp of no time, or in a script of no duration, would divide by 0: it lands on its end
  // value at once and takes no slot.
  if (!(op->rampTime > 0) || !(r->rate > 0)) {
    *value = op->end;
    slot = {};
    return;
  }
  slot.rate = (op->end * *value - op->start * *value) / op->rampTime;
  ++r->numOps;
}

void pscr_do_ops(ParticleScriptRunner* r) {
  for (ParticleScriptRunner::Slot& slot : r->slots) {
    if (!slot.op) continue;
    if (!ASSERT(slot.op->opcode == PSCR_OP_RAMP, "Unknown op in pscr_do_ops\n")) {
      slot = {};
      if (r->numOps) --r->numOps;
      continue;
    }
    *slot.value += r->rate * slot.rate * gFrameTime;
    const float end = slot.op->end;
    const bool reached = slot.rate >= 0 ? *slot.value >= end : *slot.value <= end;
    if (reached) {
      *slot.value = end;
      slot = {};
      if (r->numOps) --r->numOps;
    }
  }
}

void pscr_update(ParticleSystem* s) {
  ParticleScriptRunner& r = s->script;
  pscr_do_ops(&r);
  while (r.op) {
    const float due = r.rate > 0 ? r.startTime + r.op->time / r.rate : r.startTime;
    if (due > gWorldTime) break;
    const uint8_t code = r.op->opcode;
    if (code == PSCR_OP_RAMP) {
      pscr_add_op(&r, s);
      ++r.op;
      continue;
    }
    if (code == PSCR_OP_STOP_EMITTING || code == PSCR_OP_STOP_AND_FINISH) {
      if (r.numOps > 0) break;
      s->emissionTime = 0;
      s->flags &= ~PSYS_STATE_CONTINUOUS;
      if (code == PSCR_OP_STOP_AND_FINISH) s->flags |= PSYS_FINISHED;
      r.op = nullptr;
      break;
    }
    // No built-in script holds another opcode: it ends the script.
    r.op = nullptr;
  }
  s->update_derived();
}

void run_particle_system_script(uint32_t handle, int32_t scriptId, float duration) {
  if (ParticleSystem* s = particlemgr_get(handle)) pscr_run(s, scriptId, duration);
}
