// Particle-system definitions: decoding and checking PSYS chunks, the definition list, sprite
// fix-up and UV tables, curve sampling and the definition sets.
#include "psys/psysdef.h"
#include "psys/ParticleManager.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "host/le.h"
#include "psys/ParticleManager.h"
#include "render/all.h"
#include "render/vramtex.h"

// Turns stored particle-system chunks into checked definition trees, keeps their roots on one list
// and samples their curves. A decoder walks the raw bytes from the root, tests pointers against
// the fix-up list and the chunk's size, and yields either a whole tree or a reason for refusal.
// Registration links the root, stores the tree with its owner and resolves sprites. The set number
// last loaded is shared state: fix-up stamps it on definitions, and unloading drops trees whose
// root carries a number other than 0. Cached blocks must be released before their definitions go.
int32_t gPsysLoadingSet = 0;

float ParticleAction::param(uint32_t offset) const {
  // Offsets count from the start of the record, whose first 4 bytes are the type, so offset 4 is
  // params[0]. An offset that fails this test reads as 0.
  if (offset < 4 || offset + 4 > PARTICLE_ACTION_SIZE) return 0.0f;
  return le::f32(params + offset - 4);
}

NOISE_CHANNEL ParticleAction::channel(uint32_t offset) const {
  NOISE_CHANNEL c;
  if (offset < 4 || offset + 16 > PARTICLE_ACTION_SIZE) return c;
  const uint8_t* p = params + offset - 4;
  c.phase = le::f32(p);
  c.octaves = le::u32(p + 4);
  c.frequency = le::f32(p + 8);
  c.scale = le::f32(p + 12);
  return c;
}

namespace {

// Offsets of the stored definition.
namespace off {
// Neighbouring offsets check each other: a curve takes 0x94 bytes, so size at 0x508 puts alpha at
// 0x59c, and the radius curve at 0x758 ends at the action count, 0x7ec. The palette's 0x400 bytes
// likewise run up to the sprite name at 0x4b8.
constexpr uint32_t name = 0x000, flags = 0x020, emissionTime = 0x024, minBursts = 0x028, maxBursts = 0x02a,
                   shape = 0x02c, sizeX = 0x030, sizeZ = 0x034, radiusMode = 0x038, radiusSpread = 0x03c,
                   velocityMode = 0x040, speed = 0x044, speedSpread = 0x048, pitch = 0x04c, yaw = 0x050,
                   angleSpread = 0x054, life = 0x058, lifeSpread = 0x05c, minInterval = 0x060,
                   maxInterval = 0x062, minBurst = 0x064, maxBurst = 0x066, gravity = 0x068, cull = 0x08c,
                   fade = 0x090, maxParticles = 0x094, renderKind = 0x0ac, colourMode = 0x0b0, blend = 0x0b4,
                   palette = 0x0b8, sprite = 0x4b8, widthFactor = 0x4f8, timeScale = 0x4fc, inherit = 0x500,
                   probability = 0x504, size = 0x508, alpha = 0x59c, spin = 0x630, animRate = 0x6c4,
                   radius = 0x758, actionCount = 0x7ec, actions = 0x7f0, curveCount = 0x7f4, curves = 0x7f8,
                   death = 0x7fc, child = 0x800, sibling = 0x804, wobble = 0x808, rows = 0x858, cols = 0x85a,
                   uvs = 0x85c, hasFlares = 0x860, flares = 0x864, actionInterval = 0x870, prewarm = 0x874;
}  // namespace off
namespace flareoff {
constexpr uint32_t size = 0x010, stretch = 0x0a4, alpha = 0x138, animRate = 0x1cc, spin = 0x260, palette = 0x2f4,
                   colourMode = 0x6f4, blend = 0x6f8, sprite = 0x6fc, rows = 0x71c, cols = 0x71e, flags = 0x720,
                   life = 0x724, lifeSpread = 0x728, uvs = 0x72c, next = 0x738;
}  // namespace flareoff

// The float parameters of each known action type (record offsets), and its noise channels.
struct ActionShape {
  uint32_t type;
  std::vector<uint32_t> floats;
  std::vector<uint32_t> channels;
};
const std::vector<ActionShape>& actionShapes() {
  // A type absent from this table is still decoded, with its parameters copied unchecked. In type
  // 13 the three 16-byte channels fill 0x0c to 0x3b, which is why its last float sits at 0x3c.
  static const std::vector<ActionShape> shapes = {
      {3, {0x04, 0x08, 0x0c}, {}},
      {4, {0x04, 0x08, 0x0c, 0x10}, {}},
      {11, {0x04, 0x08, 0x0c, 0x10, 0x14, 0x18}, {}},
      {13, {0x04, 0x08, 0x3c}, {0x0c, 0x1c, 0x2c}},
      {17, {0x04, 0x08, 0x0c, 0x10, 0x14, 0x18, 0x1c, 0x20}, {}},
      {18, {0x04}, {}},
      {19, {0x04}, {}},
  };
  return shapes;
}

// Decodes one chunk into one tree. The first failure is kept in why_, which doubles as the failure
// flag that later steps test before going on. Maps keyed by chunk offset let a definition or flare
// reached through two pointers be decoded once and shared.
class Decoder {
 public:
  Decoder(const uint8_t* body, uint32_t size, const uint8_t* fixups, uint32_t count) : body_(body), size_(size) {
    // The list names the chunk offsets of the pointer fields, not their targets; an entry of all
    // ones is passed over.
    for (uint32_t i = 0; fixups && i < count; ++i) {
      const uint32_t slot = le::u32(fixups + 4 * size_t(i));
      if (slot != 0xFFFFFFFFu) listed_.insert(slot);
    }
  }

  // A refused chunk leaves nothing behind, as the partly built tree is freed with the local
  // pointer. The size test comes before def reads the root, because the plain field readers do no
  // bounds checks of their own.
  std::unique_ptr<PsysDefTree> run(std::string* why) {
    auto tree = std::make_unique<PsysDefTree>();
    tree_ = tree.get();
    if (!body_ || size_ < PSYSDEF_SIZE) {
      fail("the chunk holds %u bytes, fewer than the %u of a definition", body_ ? size_ : 0, PSYSDEF_SIZE);
    } else {
      uint32_t height = 0;
      def(0, 1, height);
    }
    if (!why_.empty()) {
      if (why) *why = why_;
      return nullptr;
    }
    // The root is decoded first and so is defs[0].
    return tree;
  }

  // The root's name when it ends inside its field, else "?".
  static std::string rootName(const uint8_t* body, uint32_t size) {
    // This runs ahead of the decoder's checks, so it makes its own size test; a refused chunk then
    // still has a name to report.
    if (!body || size < 32) return "?";
    const void* end = std::memchr(body, 0, 32);
    if (!end) return "?";
    return std::string(reinterpret_cast<const char*>(body), static_cast<const uint8_t*>(end) - body);
  }

 private:
  const uint8_t* body_;
  uint32_t size_;
  std::set<uint32_t> listed_;
  std::string why_;
  PsysDefTree* tree_ = nullptr;
  std::map<uint32_t, PSYSDEF*> defs_;
  std::map<uint32_t, uint32_t> heights_;  // decoded definitions: the longest path from them
  std::set<uint32_t> open_;               // definitions on the path being decoded
  std::map<uint32_t, ParticleFlareDef*> flares_;

  bool failed() const { return !why_.empty(); }
  __attribute__((format(printf, 2, 3))) void fail(const char* format, ...) {
    // Only the first message is kept, so the original cause is not replaced by errors that follow
    // from it.
    if (failed()) return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    why_ = text;
  }

  uint32_t u32(uint32_t at) const { return le::u32(body_ + at); }
  int32_t i32(uint32_t at) const { return le::i32(body_ + at); }
  uint16_t u16(uint32_t at) const { return le::u16(body_ + at); }
  float f32(uint32_t at) {
    const float v = le::f32(body_ + at);
    if (!std::isfinite(v)) fail("the float at 0x%x is not finite", at);
    return v;
  }
  std::string text(uint32_t at, uint32_t field, const char* what) {
    const void* end = std::memchr(body_ + at, 0, field);
    if (!end) {
      fail("the %s at 0x%x does not end within its %u bytes", what, at, field);
      return {};
    }
    return std::string(reinterpret_cast<const char*>(body_ + at), static_cast<const uint8_t*>(end) - (body_ + at));
  }

  // A pointer field: false when it is null. A set field must be named by the fix-up list, be
  // 4-aligned and leave room for count records of recordSize bytes.
  bool pointer(uint32_t field, uint64_t count, uint32_t recordSize, uint32_t& target) {
    // The list decides whether the field is null, not the value: 0 in a listed field is a real
    // target, the chunk's start. False covers both null and refusal, so callers tell them apart
    // with failed().
    target = u32(field);
    if (!listed_.count(field)) {
      if (target != 0) fail("the pointer at 0x%x holds 0x%x but the fix-up list does not name it", field, target);
      return false;
    }
    if (target % 4 != 0) {
      fail("the pointer at 0x%x points at 0x%x, not 4-aligned", field, target);
      return false;
    }
    // The sum is done in 64 bits, so a huge count cannot wrap round and pass.
    if (uint64_t(target) + count * recordSize > size_) {
      fail("the record of the pointer at 0x%x runs past the chunk's %u bytes", field, size_);
      return false;
    }
    return true;
  }

  // The mode and count come first, then 16 points of 8 bytes from offset 8, ending at 8 + 128 =
  // 0x88, where the period starts.
  void curve(uint32_t at, ParticleCurve& c) {
    c.mode = u32(at);
    c.count = u32(at + 4);
    c.period = f32(at + 0x88);
    c.minimum = f32(at + 0x8c);
    c.maximum = f32(at + 0x90);
    if (c.mode > 3) fail("the curve at 0x%x has mode %u, past 3", at, c.mode);
    if (c.count > PARTICLE_CURVE_POINTS) fail("the curve at 0x%x has %u points, more than 16", at, c.count);
    if (c.period < 0) fail("the curve at 0x%x has a negative period", at);
    float last = 0.0f;
    // curve_sample needs t values that do not fall, since it stops at the first point past t.
    // Equal neighbours are allowed.
    for (uint32_t i = 0; i < PARTICLE_CURVE_POINTS && !failed(); ++i) {
      const uint32_t p = at + 8 + 8 * i;
      if (i >= c.count) {
        c.points[i] = {le::f32(body_ + p), le::f32(body_ + p + 4)};
        continue;  // past the points the curve uses: not read
      }
      c.points[i] = {f32(p), f32(p + 4)};
      const float t = c.points[i].t;
      if (t < 0.0f || t > 1.0f) fail("point %u of the curve at 0x%x has t outside 0 to 1", i, at);
      else if (i > 0 && t < last) fail("point %u of the curve at 0x%x goes back in t", i, at);
      last = t;
    }
  }

  void channel(uint32_t at, NOISE_CHANNEL& c) {
    c.phase = f32(at);
    c.octaves = u32(at + 4);
    c.frequency = f32(at + 8);
    c.scale = f32(at + 12);
    // noise_channel_sample loops once per octave, so this bound also limits the cost of a sample.
    if (c.octaves > PSYSDEF_MAX_OCTAVES) fail("the noise channel at 0x%x has %u octaves, more than 16", at, c.octaves);
  }

  void grid(uint32_t at, uint32_t rows, int32_t cols) {
    if (rows < 1 || cols < 1) fail("the animation grid at 0x%x has %u rows and %d columns", at, rows, cols);
    else if (uint64_t(rows) * uint32_t(cols) > PSYSDEF_MAX_FRAMES)
      fail("the animation grid at 0x%x has %u frames, more than 256", at, rows * uint32_t(cols));
  }

  ParticleFlareDef* flare(uint32_t o) {
    // A list that reaches an offset already decoded gets the same object, next pointer included,
    // so lists can share a tail. The caller must have checked that the whole record fits in the
    // chunk.
    auto known = flares_.find(o);
    if (known != flares_.end()) return known->second;
    tree_->flares.push_back(std::make_unique<ParticleFlareDef>());
    ParticleFlareDef* f = tree_->flares.back().get();
    flares_[o] = f;
    curve(o + flareoff::size, f->size);
    curve(o + flareoff::stretch, f->stretch);
    curve(o + flareoff::alpha, f->alpha);
    curve(o + flareoff::animRate, f->animRate);
    curve(o + flareoff::spin, f->spin);
    std::memcpy(f->palette, body_ + o + flareoff::palette, sizeof f->palette);
    f->colourMode = u32(o + flareoff::colourMode);
    if (f->colourMode > 2) fail("the flare at 0x%x has colour mode %u, past 2", o, f->colourMode);
    f->blend = u32(o + flareoff::blend);
    f->spriteName = text(o + flareoff::sprite, 32, "flare's sprite name");
    f->rows = u16(o + flareoff::rows);
    f->cols = u16(o + flareoff::cols);
    grid(o + flareoff::rows, f->rows, f->cols);
    f->flags = u32(o + flareoff::flags);
    f->life = u32(o + flareoff::life);
    f->lifeSpread = u32(o + flareoff::lifeSpread);
    uint32_t uv;
    // The target is checked for room but not read: fixupOne computes the UVs from the sprite's
    // size instead.
    if (!failed()) pointer(o + flareoff::uvs, uint64_t(f->rows) * f->cols * 4, 8, uv);
    return f;
  }

  ParticleFlareDef* flareList(uint32_t field) {
    ParticleFlareDef* first = nullptr;
    ParticleFlareDef* previous = nullptr;
    std::set<uint32_t> seen;
    uint32_t at = field;
    // The field offset moves from the definition's own pointer to the next field of each record,
    // so one loop serves the head and the links. A null link ends the list, and the set of visited
    // offsets stops one that loops.
    for (uint32_t o; !failed() && pointer(at, 1, PARTICLE_FLARE_SIZE, o);) {
      if (!seen.insert(o).second) {
        fail("the flare list from 0x%x comes back to 0x%x", field, o);
        break;
      }
      if (seen.size() > PSYSDEF_MAX_FLARES) {
        fail("the flare list from 0x%x holds more than %u records", field, PSYSDEF_MAX_FLARES);
        break;
      }
      ParticleFlareDef* f = flare(o);
      if (previous) previous->next = f;
      else first = f;
      previous = f;
      at = o + flareoff::next;
    }
    if (previous && !failed()) previous->next = nullptr;
    return first;
  }

  void actions(uint32_t o, PSYSDEF* d) {
    const int32_t count = i32(o + off::actionCount);
    if (count < 0) return fail("the definition at 0x%x has %d actions", o, count);
    uint32_t at = 0;
    // Checking the array against the chunk before resizing also bounds the allocation: a count
    // that cannot fit fails here.
    const bool present = pointer(o + off::actions, uint32_t(count), PARTICLE_ACTION_SIZE, at);
    if (failed()) return;
    if (count > 0 && !present) return fail("the definition at 0x%x has %d actions but no action array", o, count);
    d->actions.resize(size_t(count));
    for (int32_t i = 0; i < count && !failed(); ++i) {
      const uint32_t a = at + uint32_t(i) * PARTICLE_ACTION_SIZE;
      ParticleAction& act = d->actions[size_t(i)];
      act.type = u32(a);
      std::memcpy(act.params, body_ + a + 4, sizeof act.params);
      for (const ActionShape& s : actionShapes()) {
        if (s.type != act.type) continue;
        for (uint32_t f : s.floats) f32(a + f);
        // The values go to a scratch channel because only the checks matter here;
        // ParticleAction::channel decodes them again from the copied bytes.
        NOISE_CHANNEL scratch;
        for (uint32_t c : s.channels) channel(a + c, scratch);
      }
    }
  }

  void systemCurves(uint32_t o, PSYSDEF* d) {
    const int32_t count = i32(o + off::curveCount);
    if (count < 0) return fail("the definition at 0x%x has %d system curves", o, count);
    uint32_t at = 0;
    const bool present = pointer(o + off::curves, uint32_t(count), PARTICLE_SYSTEM_CURVE_SIZE, at);
    if (failed()) return;
    if (count > 0 && !present)
      return fail("the definition at 0x%x has %d system curves but no curve array", o, count);
    d->systemCurves.resize(size_t(count));
    for (int32_t i = 0; i < count && !failed(); ++i) {
      const uint32_t c = at + uint32_t(i) * PARTICLE_SYSTEM_CURVE_SIZE;
      ParticleSystemCurve& sc = d->systemCurves[size_t(i)];
      curve(c, sc.curve);
      sc.target = u32(c + PARTICLE_CURVE_SIZE);
      if (sc.target < 1 || sc.target > 5) fail("the system curve at 0x%x has target %u, not 1 to 5", c, sc.target);
    }
  }

  // Reads the fields first and judges most ranges afterwards, once the readers' own checks have
  // passed. The caller must know that the whole record lies inside the chunk.
  void fields(uint32_t o, PSYSDEF* d) {
    d->name = text(o + off::name, 32, "name");
    d->flags = u32(o + off::flags);
    d->emissionTime = f32(o + off::emissionTime);
    d->minBursts = u16(o + off::minBursts);
    d->maxBursts = u16(o + off::maxBursts);
    d->shape = u32(o + off::shape);
    d->sizeX = f32(o + off::sizeX);
    d->sizeZ = f32(o + off::sizeZ);
    d->radiusMode = u32(o + off::radiusMode);
    d->radiusSpread = f32(o + off::radiusSpread);
    d->velocityMode = u32(o + off::velocityMode);
    d->speed = f32(o + off::speed);
    d->speedSpread = f32(o + off::speedSpread);
    d->pitch = f32(o + off::pitch);
    d->yaw = f32(o + off::yaw);
    d->angleSpread = f32(o + off::angleSpread);
    d->life = i32(o + off::life);
    d->lifeSpread = i32(o + off::lifeSpread);
    d->minInterval = u16(o + off::minInterval);
    d->maxInterval = u16(o + off::maxInterval);
    d->minBurst = u16(o + off::minBurst);
    d->maxBurst = u16(o + off::maxBurst);
    d->gravity = f32(o + off::gravity);
    d->cullDistance = f32(o + off::cull);
    d->fadeRange = f32(o + off::fade);
    d->maxParticles = i32(o + off::maxParticles);
    d->renderKind = u32(o + off::renderKind);
    d->colourMode = u32(o + off::colourMode);
    d->blend = u32(o + off::blend);
    std::memcpy(d->palette, body_ + o + off::palette, sizeof d->palette);
    d->spriteName = text(o + off::sprite, 64, "sprite name");
    d->widthFactor = f32(o + off::widthFactor);
    d->timeScale = f32(o + off::timeScale);
    d->velocityInheritance = f32(o + off::inherit);
    d->probability = f32(o + off::probability);
    curve(o + off::size, d->size);
    curve(o + off::alpha, d->alpha);
    curve(o + off::spin, d->spin);
    curve(o + off::animRate, d->animRate);
    curve(o + off::radius, d->radius);
    // The stored order is X, Z, Y, vertical, speed: five channels of 16 bytes from 0x808, ending
    // at rows, 0x858.
    NOISE_CHANNEL* wobble[5] = {&d->wobbleX, &d->wobbleZ, &d->wobbleY, &d->wobbleVertical, &d->speedWobble};
    for (uint32_t i = 0; i < 5; ++i) channel(o + off::wobble + 16 * i, *wobble[i]);
    d->rows = u16(o + off::rows);
    // Read as signed, so a stored 0xFFFF arrives as -1 and grid refuses it.
    d->cols = le::i16(body_ + o + off::cols);
    d->hasFlares = i32(o + off::hasFlares);
    d->actionInterval = i32(o + off::actionInterval);
    d->prewarmStep = f32(o + off::prewarm);
    if (failed()) return;
    if (d->shape > 7) return fail("the definition at 0x%x has emitter shape %u, past 7", o, d->shape);
    if (d->renderKind > 6) return fail("the definition at 0x%x has render kind %u, past 6", o, d->renderKind);
    if (d->colourMode > 2) return fail("the definition at 0x%x has colour mode %u, past 2", o, d->colourMode);
    if (d->actionInterval < 0 || d->actionInterval > 15)
      return fail("the definition at 0x%x has action interval %d, not 0 to 15", o, d->actionInterval);
    if (d->maxParticles < 0 || d->maxParticles > PSYSDEF_MAX_PARTICLES)
      return fail("the definition at 0x%x allows %d particles, not 0 to 4096", o, d->maxParticles);
    if (d->emissionTime < 0 || d->life < 0 || d->lifeSpread < 0)
      return fail("the definition at 0x%x has a negative emission time or life", o);
    if ((d->flags & PSYS_FLAG_PREWARM) && !(d->prewarmStep > 0))
      return fail("the definition at 0x%x is pre-warmed with a step of %g ticks", o, double(d->prewarmStep));
    grid(o + off::rows, d->rows, d->cols);
    uint32_t uv;
    // A strip has six UV pairs a frame, the other kinds four: a 2 x 4 grid needs 8 x 6 x 8 = 384
    // bytes for a strip and 256 otherwise. The product is formed only after grid has ruled out
    // columns below 1.
    if (!failed())
      pointer(o + off::uvs, uint64_t(d->rows) * uint32_t(d->cols) * (d->renderKind == PSYS_RENDER_STRIP ? 6 : 4), 8,
              uv);
  }

  // Decodes the definition at o, depth definitions down from the root (the root is 1); height
  // is the longest path of definitions from it.
  PSYSDEF* def(uint32_t o, uint32_t depth, uint32_t& height) {
    // This test must come before the lookup in defs_: a definition still being decoded is already
    // in that map, so a cycle would otherwise pass for a finished, shared record.
    if (open_.count(o)) {
      fail("the definition at 0x%x leads back to itself", o);
      return nullptr;
    }
    if (depth > PSYSDEF_MAX_DEPTH) {
      fail("definitions nest more than %u deep", PSYSDEF_MAX_DEPTH);
      return nullptr;
    }
    auto known = defs_.find(o);
    // A shared definition is not decoded again, but this path to it may be longer than the first
    // one. With a stored height of 3 met at depth 4, the path is 4 - 1 + 3 = 6 definitions long.
    if (known != defs_.end()) {
      height = heights_[o];
      if (depth - 1 + height > PSYSDEF_MAX_DEPTH) fail("definitions nest more than %u deep", PSYSDEF_MAX_DEPTH);
      return known->second;
    }
    tree_->defs.push_back(std::make_unique<PSYSDEF>());
    PSYSDEF* d = tree_->defs.back().get();
    defs_[o] = d;
    fields(o, d);
    if (!failed()) actions(o, d);
    if (!failed()) systemCurves(o, d);
    if (!failed()) d->flares = flareList(o + off::flares);
    // The offset stays in open_ only while its links are followed, so two branches may share a
    // definition but none may contain itself.
    open_.insert(o);
    uint32_t below = 0;
    // A sibling counts as a level just as a death or child does, so a long row of siblings uses up
    // the depth limit too.
    PSYSDEF** links[3] = {&d->death, &d->child, &d->sibling};
    const uint32_t fieldsAt[3] = {off::death, off::child, off::sibling};
    for (uint32_t k = 0; k < 3 && !failed(); ++k) {
      uint32_t target;
      if (!pointer(o + fieldsAt[k], 1, PSYSDEF_SIZE, target)) continue;
      uint32_t h = 0;
      *links[k] = def(target, depth + 1, h);
      below = std::max(below, h);
    }
    open_.erase(o);
    height = below + 1;
    heights_[o] = height;
    return d;
  }
};

// The definition list and the trees its roots came from.
PSYSDEF* gDefHead = nullptr;
// The trees own the definitions and flares, while gDefHead threads bare pointers through their
// roots. Erasing a tree whose root is still linked would leave the list dangling.
std::vector<std::unique_ptr<PsysDefTree>> gTrees;

// Half a texel in from each edge of every frame of a rows x cols grid on the sprite. kind 0:
// (uL, vT), (uR, vT), (uR, vB), (uL, vB); 1: the strip's six pairs; 2: a flare's strip order.
void fillUvs(std::vector<float>& out, uint32_t rows, uint32_t cols, const VRAM_SPRITE* s, int kind) {
  out.clear();
  if (!s || rows == 0 || cols == 0) return;
  // On a sprite 128 texels wide with 4 columns, du is 0.25 and hu is 0.5 / 128 = 0.00390625. Frame
  // 5 falls in column 1 of row 1, so its uL is 0.25390625 and its uR 0.49609375.
  const float du = 1.0f / float(cols), dv = 1.0f / float(rows);
  const float hu = s->width > 0 ? 0.5f / float(s->width) : 0.0f;
  const float hv = s->height > 0 ? 0.5f / float(s->height) : 0.0f;
  for (uint32_t i = 0; i < rows * cols; ++i) {
    const float uL = float(i % cols) * du + hu, vT = float(i / cols) * dv + hv;
    const float uR = uL + du - 2 * hu, vB = vT + dv - 2 * hv;
    if (kind == 0) out.insert(out.end(), {uL, vT, uR, vT, uR, vB, uL, vB});
    else if (kind == 1) {
      const float uM = (uL + uR) * 0.5f;
      out.insert(out.end(), {uL, vT, uL, vB, uM, vT, uM, vB, uR, vT, uR, vB});
    } else {
      out.insert(out.end(), {uL, vT, uR, vT, uL, vB, uR, vB});
    }
  }
}

// This can run again on the same definition, as the UVs are cleared and rebuilt. Each run also
// stamps the current gPsysLoadingSet, so a later fix-up under another set moves the definition to
// that set.
void fixupOne(PSYSDEF* d) {
  d->spriteIndex = find_vram_sprite(d->spriteName.c_str());
  d->frameCount = uint16_t(d->rows * uint32_t(std::max<int16_t>(d->cols, 0)));
  d->setNumber = uint16_t(gPsysLoadingSet);
  d->uvs.clear();
  if (d->spriteIndex != PSYS_SPRITE_NONE)
    fillUvs(d->uvs, d->rows, uint32_t(std::max<int16_t>(d->cols, 0)), vramtexPeekSprite(d->spriteIndex),
            d->renderKind == PSYS_RENDER_STRIP ? 1 : 0);
  for (ParticleFlareDef* f = d->flares; f; f = f->next) {
    f->spriteIndex = find_vram_sprite(f->spriteName.c_str());
    f->uvs.clear();
    if (f->spriteIndex != PSYS_SPRITE_NONE) fillUvs(f->uvs, f->rows, f->cols, vramtexPeekSprite(f->spriteIndex), 2);
  }
}
}  // namespace

std::unique_ptr<PsysDefTree> psysdefDecode(const uint8_t* body, uint32_t size, const uint8_t* fixups,
                                           uint32_t fixupCount, std::string* why, std::string* name) {
  if (name) *name = Decoder::rootName(body, size);
  return Decoder(body, size, fixups, fixupCount).run(why);
}

uint16_t find_vram_sprite(const char* name) { return vramtexFindByName(name); }

// The loop walks siblings and recursion takes deaths and children; both end because decoding
// refuses definitions that lead back to themselves. It does not follow next, so other roots are
// left alone.
void particlemgr_fixup_def(PSYSDEF* def) {
  for (PSYSDEF* d = def; d; d = d->sibling) {
    fixupOne(d);
    if (d->death) particlemgr_fixup_def(d->death);
    if (d->child) particlemgr_fixup_def(d->child);
  }
}

PSYSDEF* particlemgr_register_def(const uint8_t* body, uint32_t size, const uint8_t* fixups, uint32_t fixupCount) {
  std::string why, name;
  std::unique_ptr<PsysDefTree> tree = psysdefDecode(body, size, fixups, fixupCount, &why, &name);
  if (!tree) {
    plat_debug_printf("Psys %s refused: %s\n", name.c_str(), why.c_str());
    return nullptr;
  }
  PSYSDEF* def = tree->root();
  def->prev = nullptr;
  def->blockCache = nullptr;
  def->runtimeWord = 0;
  // New roots go in front, so a search by name meets the latest registration first.
  def->next = gDefHead;
  if (gDefHead) gDefHead->prev = def;
  gDefHead = def;
  gTrees.push_back(std::move(tree));
  particlemgr_fixup_def(def);
  return def;
}

PSYSDEF* particlemgr_first_def() { return gDefHead; }

// Case is ignored and only the listed roots are compared; a definition held just as a death, child
// or sibling is not found by its name.
PSYSDEF* particlemgr_find_def(const char* name) {
  if (!name) return nullptr;
  for (PSYSDEF* d = gDefHead; d; d = d->next)
    if (strcasecmp(d->name.c_str(), name) == 0) return d;
  return nullptr;
}

bool psysdefCheckSprite(const PSYSDEF* def) {
  if (!def || def->spriteIndex != PSYS_SPRITE_NONE) return def != nullptr;
  const char* tail = def->spriteName.size() > 4 ? def->spriteName.c_str() + 4 : "";
  ASSERT(false, "Psys %s references unknown sprite ????%s", def->name.c_str(), tail);
  return false;
}

namespace {
// Unlinks first and erases second, because erasing frees the roots that the list walk reads. The
// predicate is asked about a root in both passes and must give the same answer, so it must not
// depend on the links cleared here.
void unlinkWhere(bool (*drop)(const PSYSDEF*)) {
  for (PSYSDEF* d = gDefHead; d;) {
    PSYSDEF* next = d->next;
    if (drop(d)) {
      if (d->prev) d->prev->next = d->next;
      else gDefHead = d->next;
      if (d->next) d->next->prev = d->prev;
      d->next = d->prev = nullptr;
    }
    d = next;
  }
  std::erase_if(gTrees, [drop](const std::unique_ptr<PsysDefTree>& t) { return drop(t->root()); });
}
}  // namespace

void unload_particle_set_defs() {
  // Blocks cached on the mission sets' definitions would outlive them.
  particlemgr_release_set_caches(false);
  unlinkWhere([](const PSYSDEF* d) { return d->setNumber != 0; });
}

void particlemgr_forget_defs() {
  particlemgr_release_set_caches(true);
  unlinkWhere([](const PSYSDEF*) { return true; });
}

void load_particle_set(int32_t set) {
  // This must be set before loading, since fixupOne copies it into the definitions registered from
  // then on. It is not put back afterwards, not even when the set is missing.
  gPsysLoadingSet = set;
  char path[64];
  std::snprintf(path, sizeof path, "data\\effects\\m%dparticle.all", int(set));
  if (allBundleSize(path) == 0) {
    // A set the data does not hold is left out rather than stopping at the disc-error screen.
    plat_debug_printf("load_particle_set: \"%s\" not found, set %d left out\n", path, int(set));
    return;
  }
  allLoad(path, 0, set == 0 ? 0 : 51);
}

// Mode 0 interpolates between the points, 2 gives the constant maximum and 3 makes a new random
// draw on each call. Mode 1 passes the decoder's check but yields 0 here.
float curve_sample(const ParticleCurve* c, float time, float t) {
  if (!c) return 0.0f;
  if (c->mode == 2) return c->maximum;
  if (c->mode == 3) {
    if (!(c->maximum > c->minimum)) return c->minimum;
    const float r = float(ranrot_float(c->minimum, c->maximum));
    // Keeps the result below the maximum even when the draw comes out equal to it as a float.
    return r < c->maximum ? r : std::nextafter(c->maximum, c->minimum);
  }
  if (c->mode != 0) return 0.0f;
  if (c->period > 0) {
    const float q = time / c->period;
    // A positive period replaces the caller's t with one that counts down: at time 5 with a period
    // of 4, q is 1.25 and t becomes 0.75.
    t = 1.0f - (q - std::trunc(q));
  }
  const uint32_t n = std::min(c->count, PARTICLE_CURVE_POINTS);
  // With points (0, 0), (0.5, 1), (1, 0) and a range of 2 to 10, t = 0.75 stops at i = 2: v = 1 -
  // 0.25 / 0.5 = 0.5, and the result is 2 + 8 x 0.5 = 6.
  for (uint32_t i = 1; i < n; ++i) {
    const ParticleCurve::Point& b = c->points[i];
    if (!(b.t > t)) continue;
    const ParticleCurve::Point& a = c->points[i - 1];
    const float span = b.t - a.t;
    // Two points at one t: the later point's value (no division by a zero span).
    const float v = span > 0 ? a.v + (b.v - a.v) * (t - a.t) / span : b.v;
    return c->minimum + (c->maximum - c->minimum) * v;
  }
  // Reached with fewer than two points, or with t at or past the last one; the result is then 0,
  // whatever the minimum.
  return 0.0f;
}
