// Sound scripts: instances, their per-frame step and the instructions.
#include "sound/sndscript.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/handle.h"
#include "core/platform/vyx/plat.h"
#include "sound/sndemit.h"
#include "sound/sndneeds.h"
#include "sound/sndsys.h"

namespace {

// Maps the handles that callers hold to instances. It is null before sndscript_init and after
// sndscript_shutdown; lookups then give null and sndscript_create returns 0.
handle_table* gScriptHandles = nullptr;
SNDSCRIPT* gScripts = nullptr;  // newest first

constexpr int32_t kFrench = 1;
constexpr uint32_t kSubtitleSpeed = 100;

// The fallback also keeps the division in due() away from zero.
float field_rate() { return gFieldsPerSecond > 0.0f ? gFieldsPerSecond : 59.82f; }

// Takes the instance out of the list only; its handle and memory stay the caller's to free.
void unlink(SNDSCRIPT* s) {
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (gScripts == s) gScripts = s->next;
  s->prev = s->next = nullptr;
}

// Starts a sound of the instruction for the instance; counts it when a channel was obtained.
void start_sound(SNDSCRIPT* s, const SNDEMITTER* e, const SNDSCRIPT_INSTRUCTION* in, bool stream, uint32_t flags) {
  // The byte is in hundreds of cents: 2 gives a pitch between -200 and 200 cents, drawn anew for
  // each start.
  const int32_t spread = 100 * int32_t(in->pitch_spread);
  const int32_t pitch = ranrot_int(-spread, spread);
  int32_t h = stream ? sndsys_play_stream(in->bank, in->sample, in->stream_arg, pitch, in->volume, s->volume,
                                          e->position, flags, s->handle, s->emitter)
                     : sndsys_play_sound(in->bank, in->sample, pitch, in->volume, s->volume, e->position, flags,
                                         s->handle, s->emitter);
  // The END! instruction waits for this count to return to zero, so a start that got no channel
  // (-1) must not be counted.
  if (h != -1) ++s->sounding;
}

uint32_t play_flags(const SNDSCRIPT* s, const SNDEMITTER* e, bool looped) {
  return e->channel_type | ((s->flags & SNDSCRIPT_UNSCALED) ? SNDSYS_UNSCALED : 0) | (looped ? SNDSYS_LOOPED : 0);
}

// A detached instance skips the emitter call, because its emitter has already given back the slot.
// The fields of s are read up to that call, so the delete comes last.
void destroy(SNDSCRIPT* s) {
  unlink(s);
  free_handle(gScriptHandles, s->handle);
  if (!(s->flags & SNDSCRIPT_DETACHED)) sndemit_remove_script(s->emitter, s->handle);
  delete s;
}

// Ticks count from the time base, not from the previous instruction. At 60 fields per second, a
// time of 30 with a base of 10.0 is due once the world time reaches 10.5.
bool due(const SNDSCRIPT* s, int32_t ticks, float now) { return s->time_base + float(ticks) / field_rate() <= now; }

// Runs the instance's due instructions; false when the instance has ended and is gone.
bool step(SNDSCRIPT* s) {
  SNDEMITTER* e = sndemit_from_handle(s->emitter);
  // A missing or out-of-range emitter only silences the script: its instructions still run on
  // time. Since e may be null, it is used only behind this gate.
  const bool gate = e && !(e->flags & SNDEMIT_OUT_OF_RANGE);
  const float now = gWorldTime;
  bool jumped = false;
  while (true) {
    if (s->flags & (SNDSCRIPT_FADING_OUT | SNDSCRIPT_FADING_IN)) {
      // A duration of zero or less completes the fade at once.
      float t = s->fade_duration > 0.0f ? (now - s->fade_start) / s->fade_duration : 1.0f;
      if (t > 1.0f) t = 1.0f;
      if (t < 0.0f) t = 0.0f;
      if (s->flags & SNDSCRIPT_FADING_OUT) {
        // Fading out from 0.8 over 2 seconds, after half a second t is 0.25 and the volume 0.6.
        sndscript_set_volume(s, (1.0f - t) * s->fade_from);
        if (t >= 1.0f) {
          s->flags &= ~SNDSCRIPT_FADING_OUT;
          // This only moves the script to END!; the instance still exists, hence the true. A later
          // step frees it.
          sndscript_stop(s->handle, 1);
          return true;
        }
      } else {
        // The rise ends at full volume: from 0.4, halfway through gives 0.7.
        sndscript_set_volume(s, s->fade_from + (1.0f - s->fade_from) * t);
        if (t >= 1.0f) s->flags &= ~SNDSCRIPT_FADING_IN;
      }
    }
    // Zero means no wait is pending. When a wait ends, the time base restarts, so the times of the
    // following instructions count from that moment.
    if (s->delay_until != 0.0f) {
      if (s->delay_until > now) return true;
      s->delay_until = 0.0f;
      s->time_base = now;
    }
    const int64_t at = s->ip - s->start;
    if (at < 0 || at >= s->count) return true;
    SNDSCRIPT_INSTRUCTION* in = s->ip;
    const uint32_t op = in->opcode;
    if (op == SNDSCRIPT_OP_PLAY || op == SNDSCRIPT_OP_PLLP || op == SNDSCRIPT_OP_STRM || op == SNDSCRIPT_OP_STOP) {
      if (!due(s, in->time, now)) return true;
    }
    if (op == SNDSCRIPT_OP_PLAY) {
      if (gate) start_sound(s, e, in, false, play_flags(s, e, false));
      ++s->ip;
    } else if (op == SNDSCRIPT_OP_PLLP) {
      // The instruction is recorded below even when the gate kept it silent, so that
      // sndscript_restart_looped can start it later.
      if (gate) start_sound(s, e, in, false, play_flags(s, e, true));
      ASSERT(s->looped_count < SNDSCRIPT_MAX_LOOPED, "Max looped samples per sound script exceeded");
      s->looped[s->looped_count++] = in;
      ++s->ip;
    } else if (op == SNDSCRIPT_OP_STRM) {
      if (in->text_id >= 1040 && in->text_id <= 1078 && textGetLanguage() == kFrench) {
        // These lines have only their subtitles in French: the line stops the script's sounds.
        subtitlesStartSpeech(in->text_id, kSubtitleSpeed);
        sndscript_stop_channels(s);
        ++s->ip;
      } else {
        // The subtitles do not depend on the gate: they start even if the emitter is out of range.
        if (in->text_id >= 250) subtitlesStartSpeech(in->text_id, kSubtitleSpeed);
        if (gate) start_sound(s, e, in, true, play_flags(s, e, false));
        ++s->ip;
      }
    } else if (op == SNDSCRIPT_OP_RAND) {
      // RAND keeps its wait in the volume byte, not in the time field.
      if (!due(s, in->volume, now)) return true;
      const int32_t n = in->pitch_spread;
      const int32_t k = n > 0 ? ranrot_int(0, n - 1) : 0;
      ASSERT(at + k + 1 < s->count, "SSI_RANDOM didn't find SSI_RNDPLAY or SSI_RNDSTREAM");
      // The choices follow RAND directly. With RAND at index 1 and three choices, k is 0 to 2 and
      // picks index 2 to 4; the jump of n + 1 below then lands on index 5, past all of them.
      const SNDSCRIPT_INSTRUCTION* choice = in + k + 1;
      ASSERT(choice->opcode == SNDSCRIPT_OP_RPLY || choice->opcode == SNDSCRIPT_OP_RSTR,
             "SSI_RANDOM didn't find SSI_RNDPLAY or SSI_RNDSTREAM");
      if (choice->text_id > 250) subtitlesStartSpeech(choice->text_id, kSubtitleSpeed);
      if (gate) start_sound(s, e, choice, choice->opcode == SNDSCRIPT_OP_RSTR, play_flags(s, e, false));
      s->ip += n + 1;
    } else if (op == SNDSCRIPT_OP_RDLY) {
      // Both limits are 16-bit values, high byte first, in sixtieths of a second whatever the
      // field rate. Bytes 0, 120 and 0, 240 give a wait of two to four seconds.
      const int32_t lo = int32_t(in->volume) << 8 | in->pitch_spread;
      const int32_t hi = int32_t(in->extra[0]) << 8 | in->extra[1];
      s->delay_until = now + float(ranrot_int(lo, hi)) / 60.0f;
      ++s->ip;
      return true;
    } else if (op == SNDSCRIPT_OP_LOOP) {
      // The first arrival loads the counter and jumps back; later ones count down. With a count of
      // 3 the body runs four times: once before LOOP is reached, then three repeats. A count of 0
      // drops to -1 and below, so it repeats without a practical end. The target index counts from
      // start, FLAG header included.
      if (!(s->flags & SNDSCRIPT_IN_LOOP)) {
        s->loop_counter = in->pitch_spread;
        s->flags |= SNDSCRIPT_IN_LOOP;
        s->ip = s->start + in->volume;
        // The body's times are measured from the jump; with the old base they would already be
        // due.
        s->time_base = now;
      } else if (--s->loop_counter == 0) {
        s->flags &= ~SNDSCRIPT_IN_LOOP;
        ++s->ip;
      } else {
        s->ip = s->start + in->volume;
        s->time_base = now;
      }
      // A body that takes no time would otherwise run without end inside one frame: a second
      // jump in the same step waits for the next frame.
      if (s->flags & SNDSCRIPT_IN_LOOP) {
        if (jumped) return true;
        jumped = true;
      }
    } else if (op == SNDSCRIPT_OP_STOP) {
      sndscript_stop_channels(s);
      ++s->ip;
    } else if (op == SNDSCRIPT_OP_END) {
      // The script rests here, checked again every frame, until its channels are freed. Recorded
      // loops hold it until sndscript_stop clears them, and a suspended script stays although its
      // channels were stopped.
      if (s->sounding == 0 && s->looped_count == 0 && !(s->flags & SNDSCRIPT_SUSPENDED)) {
        destroy(s);
        return false;
      }
      return true;
    } else {
      // Other opcodes are stepped over, including an RPLY or RSTR reached without its RAND.
      ++s->ip;
    }
  }
}

}  // namespace

// A second call keeps the existing table and its handles.
void sndscript_init() {
  if (!gScriptHandles) gScriptHandles = create_handle_table(256, "sndscript_handles");
}

// Running instances are not freed here; that is the work of sndscript_free_all.
void sndscript_shutdown() {
  if (gScriptHandles) destroy_handle_table(gScriptHandles);
  gScriptHandles = nullptr;
}

// Returns 0 on failure. The instance runs the caller's instructions in place, and keeps the file
// pointer too, so both must outlive it.
uint32_t sndscript_create(SNDSCRIPT_INSTRUCTION* data, uint32_t emitter, uint32_t flags, float volume, const char* file,
                          int32_t line) {
  ASSERT(sndemit_from_handle(emitter) != nullptr, "sndscript_create: stale emitter_handle. %s line %d",
         file ? file : "", int(line));
  ASSERT(data != nullptr, "sndscript_create: no script_data_p. %s line %d", file ? file : "", int(line));
  if (volume < 0.0f) volume = 0.0f;
  if (volume > 1.0f) volume = 1.0f;
  auto* s = new (std::nothrow) SNDSCRIPT{};
  ASSERT(s != nullptr, "No memory for sound script");
  // The instance is linked before it has a handle, so each failure path below must unlink it
  // before the delete.
  s->next = gScripts;
  if (gScripts) gScripts->prev = s;
  gScripts = s;
  s->handle = gScriptHandles ? alloc_handle(gScriptHandles, s) : 0;
  if (s->handle == 0) {
    unlink(s);
    delete s;
    return 0;
  }
  s->flags = flags;
  s->start = s->ip = data;
  s->time_base = gWorldTime;
  s->volume = volume;
  s->emitter = emitter;
  s->file = file;
  s->line = line;
  // Only ip skips the header; start stays on it, so LOOP targets and count include it.
  if (data->opcode == SNDSCRIPT_OP_FLAG) s->ip = data + 1;
  int32_t n = 0;
  // END! may sit at index 64 at the latest. FLAG, PLAY, END! gives n = 2 and a count of 3.
  while (data[n].opcode != SNDSCRIPT_OP_END) {
    ++n;
    if (n > SNDSCRIPT_MAX_INSTRUCTIONS) {
      uint32_t h = s->handle;
      unlink(s);
      free_handle(gScriptHandles, h);
      delete s;
      ASSERT(false, "sndscript_create: Max instructions with sound script exceeded");
      return 0;
    }
  }
  s->count = n + 1;
  return s->handle;
}

void sndscript_update_all() {
  SNDSCRIPT* s = gScripts;
  while (s) {
    // The step may delete s, so its successor is read first. A script created during the walk goes
    // in at the head and waits for the next call.
    SNDSCRIPT* next = s->next;
    step(s);
    s = next;
  }
}

// Mode 0 lets one-shot sounds ring out, 1 cuts them, and 2 cuts them and detaches the instance
// from its emitter. Each mode ends the loops and moves to END!, where a later step frees the
// instance. The suspended flag is cleared because END! would wait on it.
void sndscript_stop(uint32_t handle, int32_t mode) {
  SNDSCRIPT* s = sndscript_from_handle(handle);
  if (!s) return;
  s->flags &= ~(SNDSCRIPT_FADING_OUT | SNDSCRIPT_FADING_IN | SNDSCRIPT_SUSPENDED);
  switch (mode) {
    case 0: break;
    case 1: sndscript_stop_channels(s); break;
    case 2:
      s->flags |= SNDSCRIPT_DETACHED;
      sndscript_stop_channels(s);
      break;
    default: ASSERT(false, "Unknown sndscript_stop mode"); return;
  }
  s->ip = s->start + (s->count - 1);
  sndsys_stop_script_looped_sounds(s->handle);
  // Left non-zero, this would hold the instance at END! for good.
  s->looped_count = 0;
}

// A fade-out in progress turns round at its current volume, say 0.3, to avoid a jump; otherwise
// the script starts from silence.
void sndscript_fade_in(uint32_t handle, float seconds) {
  SNDSCRIPT* s = sndscript_from_handle(handle);
  if (!s) return;
  s->fade_start = gWorldTime;
  s->fade_duration = seconds;
  if (s->flags & SNDSCRIPT_FADING_OUT) {
    s->flags &= ~SNDSCRIPT_FADING_OUT;
    s->fade_from = s->volume;
  } else {
    s->volume = 0.0f;
    s->fade_from = 0.0f;
  }
  s->flags |= SNDSCRIPT_FADING_IN;
}

void sndscript_fade_out(uint32_t handle, float seconds) {
  SNDSCRIPT* s = sndscript_from_handle(handle);
  if (!s) return;
  s->fade_start = gWorldTime;
  s->fade_duration = seconds;
  s->flags = (s->flags & ~SNDSCRIPT_FADING_IN) | SNDSCRIPT_FADING_OUT;
  // Taken from the current volume, so a fade-out that interrupts a fade-in continues smoothly.
  s->fade_from = s->volume;
}

// True as long as the instance exists, even if it is suspended, waiting or silent.
bool sndscript_is_playing(uint32_t handle) { return handle != 0 && sndscript_from_handle(handle) != nullptr; }

void sndscript_set_volume(SNDSCRIPT* s, float volume) {
  if (!s) return;
  if (volume < 0.0f) volume = 0.0f;
  if (volume > 1.0f) volume = 1.0f;
  // Kept for sounds started later; the loop below updates those already playing, which carry the
  // script's handle as owner.
  s->volume = volume;
  for (SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && ch.owner == s->handle) sndsys_modify_sound_volume_factor(ch.handle, volume);
}

// The pitch is not stored in the instance: only channels playing now change, and later sounds draw
// their own.
void sndsys_set_script_pitch(uint32_t handle, int32_t cents) {
  if (!handle) return;
  for (SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && ch.owner == handle) sndsys_set_sound_pitch(ch.handle, cents);
}

// Moves the channels playing now; later sounds start at the emitter's position.
void sndscript_set_position(uint32_t handle, const float* position) {
  if (!handle || !position) return;
  for (SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && ch.owner == handle) sndsys_modify_sound_position(ch.handle, position);
}

// The recorded loops are kept for sndscript_restart_looped, and the flag stops END! from freeing
// the instance meanwhile. Instructions go on being stepped.
void sndscript_suspend(uint32_t handle) {
  SNDSCRIPT* s = sndscript_from_handle(handle);
  if (!s) return;
  s->flags |= SNDSCRIPT_SUSPENDED;
  sndscript_stop_channels(s);
}

void sndscript_restart_looped(uint32_t handle, SNDEMITTER* e) {
  SNDSCRIPT* s = sndscript_from_handle(handle);
  if (!s || !e) return;
  s->flags &= ~SNDSCRIPT_SUSPENDED;
  // Only loops come back; one-shot sounds cut by the suspension are lost.
  for (int32_t i = 0; i < s->looped_count; ++i)
    start_sound(s, e, s->looped[i], false, uint32_t(e->channel_type) | SNDSYS_LOOPED);
}

// Silences the script without touching its position or its recorded loops, which sndscript_suspend
// relies on.
void sndscript_stop_channels(SNDSCRIPT* s) {
  if (s) sndsys_stop_script_sounds(s->handle);
}

// Looks for a looped sample (PLLP), not a LOOP instruction: a script that repeats a PLAY through
// LOOP gives false. The scan has the same bound as sndscript_create.
bool sndscript_data_loops(const SNDSCRIPT_INSTRUCTION* data) {
  if (!data) return false;
  for (int32_t i = 0; i <= SNDSCRIPT_MAX_INSTRUCTIONS && data[i].opcode != SNDSCRIPT_OP_END; ++i)
    if (data[i].opcode == SNDSCRIPT_OP_PLLP) return true;
  return false;
}

void sndscript_detach(uint32_t handle) {
  if (SNDSCRIPT* s = sndscript_from_handle(handle)) s->flags |= SNDSCRIPT_DETACHED;
}

// Unlike destroy, this neither waits for sounds to finish nor tells the emitters. It also works
// once the handle table is gone.
void sndscript_free_all() {
  while (gScripts) {
    SNDSCRIPT* s = gScripts;
    unlink(s);
    if (gScriptHandles) free_handle(gScriptHandles, s->handle);
    delete s;
  }
}

SNDSCRIPT* sndscript_from_handle(uint32_t handle) {
  if (!gScriptHandles || handle == 0) return nullptr;
  return static_cast<SNDSCRIPT*>(get_handle_data(gScriptHandles, handle));
}

int32_t sndscript_instances_in_use() { return gScriptHandles ? int32_t(gScriptHandles->used) : 0; }
