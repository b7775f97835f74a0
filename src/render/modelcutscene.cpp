// The cutscene arrays of a model body: camera settings or effect records per bone, and the
// particle-emitter list. Checked once when the model arrives; read through the accessors below.
#include <cmath>
#include <vector>

#include "host/le.h"
#include "render/chunkfile.h"
#include "render/model.h"

namespace {
constexpr float kHalfPi = 1.5707963267948966f;

// Where the per-bone records start, 0 when the model has none.
uint32_t recordsAt(const MODEL* m) { return m->body && m->size >= MODEL_BODY_MIN ? le::u32(m->body + MODEL_OFF_CUTSCENE_RECORDS) : 0; }

// The caller must first have checked that 4 * floats bytes from p lie inside the body, since
// nothing here knows the body's size. One NaN or infinity is enough to answer false.
bool finite(const uint8_t* p, uint32_t floats) {
  for (uint32_t i = 0; i < floats; ++i)
    if (!std::isfinite(le::f32(p + 4 * i))) return false;
  return true;
}

// Walks the effect records up to the one flagged last, at most one a bone; calls visit with each
// record's offset and answers false when one does not lie inside the body.
template <typename Visit>
bool walkEffects(const MODEL* m, Visit visit) {
  const uint32_t at = recordsAt(m);
  if (!at) return true;
  const uint32_t bones = m->boneCount();
  for (uint32_t i = 0; i < bones; ++i) {
    // The sum is taken in 64 bits so that a large file offset cannot wrap past the size test:
    // 0xFFFFFFF8 + 12 would come to 4 in 32 bits.
    const uint64_t r = uint64_t(at) + uint64_t(i) * CUTSCENE_RECORD_SIZE;
    if (r + CUTSCENE_RECORD_SIZE > m->size) return false;
    // A visitor that refuses a record ends the walk with the same false as a record outside the
    // body; a caller that needs to tell them apart must keep its own reason.
    if (!visit(uint32_t(r))) return false;
    // Tested after the visit, so the record flagged last is itself visited. Without a flag the
    // walk ends at the bone count.
    if (m->body[r + 1]) break;
  }
  return true;
}
}  // namespace

const char* modelCutsceneCheck(const MODEL* m) {
  if (!m || !m->body) return nullptr;
  const uint32_t at = recordsAt(m);
  const uint32_t bones = m->boneCount();
  // The same slot holds either kind of record, and the camera flag wins when both flags are set.
  if (at && (m->flags & MODEL_FLAG_CUTSCENE_CAMERA)) {
    if (uint64_t(at) + uint64_t(bones) * CUTSCENE_RECORD_SIZE > m->size) return "camera settings not inside the body";
    for (uint32_t i = 0; i < bones; ++i) {
      const float half = le::f32(m->body + at + i * CUTSCENE_RECORD_SIZE + 4);
      // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
      if (!(half > 0.0f && half < kHalfPi)) return "camera settings with a half field of view outside (0, pi/2)";
    }
  } else if (at && (m->flags & MODEL_FLAG_EFFECT_CARRIER)) {
    const char* why = nullptr;
    const bool inside = walkEffects(m, [&](uint32_t r) {
      const char* name = nullptr;
      if (m->body[r] >= bones) why = "an effect record on a bone the model does not have";
      else if (!chunkSlotText(m->body, m->size, r + 4, name)) why = "an effect name not inside the body";
      return why == nullptr;
    });
    // Looked at before inside, because a refusal by the visitor also makes the walk answer false.
    if (why) return why;
    if (!inside) return "effect records not inside the body";
  }
  std::vector<uint32_t> seen;
  for (uint32_t e = le::u32(m->body + MODEL_OFF_CUTSCENE_EMITTERS); e;) {
    // With A linking to B and B back to A, seen holds A and B when A comes up again, and the list
    // is refused.
    for (uint32_t s : seen)
      if (s == e) return "an emitter list that loops";
    if (seen.size() >= CUTSCENE_EMITTER_MAX) return "an emitter list longer than the most a model may carry";
    seen.push_back(e);
    if (uint64_t(e) + CUTSCENE_EMITTER_SIZE > m->size) return "an emitter not inside the body";
    // The 11 floats fill bytes 0 to 43; the name slot at 44 and the next slot at 48 complete the
    // 52-byte record.
    if (!finite(m->body + e, 11)) return "an emitter with a value that is not finite";
    const char* name = nullptr;
    if (!chunkSlotText(m->body, m->size, e + 44, name)) return "an emitter name not inside the body";
    e = le::u32(m->body + e + 48);
  }
  return nullptr;
}

bool modelCutsceneCameraHalfFov(const MODEL* m, uint32_t bone, float* halfFov) {
  // A null or refused model gives offset 0, so the next line returns before m is used. halfFov is
  // written only when the answer is true.
  const uint32_t at = m && !m->cutsceneRefused ? recordsAt(m) : 0;
  if (!at || bone >= m->boneCount()) return false;
  const uint64_t r = uint64_t(at) + uint64_t(bone) * CUTSCENE_RECORD_SIZE;
  if (r + CUTSCENE_RECORD_SIZE > m->size) return false;
  *halfFov = le::f32(m->body + r + 4);
  return true;
}

std::vector<MODEL_CUTSCENE_EFFECT> modelCutsceneEffects(const MODEL* m) {
  std::vector<MODEL_CUTSCENE_EFFECT> out;
  if (!m || m->cutsceneRefused || !(m->flags & MODEL_FLAG_EFFECT_CARRIER)) return out;
  const uint32_t bones = m->boneCount();
  walkEffects(m, [&](uint32_t r) {
    const char* name = nullptr;
    // Stops at the first bad record; those already collected are still returned.
    if (m->body[r] >= bones || !chunkSlotText(m->body, m->size, r + 4, name)) return false;
    out.push_back({m->body[r], name});
    return true;
  });
  return out;
}

std::vector<MODEL_CUTSCENE_EMITTER> modelCutsceneEmitters(const MODEL* m) {
  std::vector<MODEL_CUTSCENE_EMITTER> out;
  if (!m || !m->body || m->cutsceneRefused || m->size < MODEL_BODY_MIN) return out;
  // No visited offsets are kept here: the cap on out is what ends a list that loops, after 32
  // entries.
  for (uint32_t e = le::u32(m->body + MODEL_OFF_CUTSCENE_EMITTERS); e && out.size() < CUTSCENE_EMITTER_MAX;) {
    if (uint64_t(e) + CUTSCENE_EMITTER_SIZE > m->size) break;
    const uint8_t* p = m->body + e;
    const char* name = nullptr;
    if (!finite(p, 11) || !chunkSlotText(m->body, m->size, e + 44, name)) break;
    auto v = [&](uint32_t k) { return xmathVector{le::f32(p + k), le::f32(p + k + 4), le::f32(p + k + 8)}; };
    out.push_back({v(0), le::f32(p + 12), le::f32(p + 16), v(20), v(32), name});
    e = le::u32(p + 48);
  }
  return out;
}
