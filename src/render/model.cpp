// The registry of models: validation of the bodies as they arrive, finding and loading models by
// name, animation and shadow files, discarding, bone lookups and the packed key data.
#include "render/model.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/le.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/plat.h"
#include "render/all.h"
#include "render/chunkfile.h"
#include "render/object.h"
#include "render/xbresource.h"

// Model, level-of-detail and animation bodies stay as raw bytes: the code here checks them once,
// then decodes single fields at fixed offsets whenever they are asked for. A chunk from an
// animation or shadow file is copied, fixed up, validated and then attached to its model. Models
// hang on a doubly linked list from gModelHead, which the name searches, the loader and the
// discard loop all walk. Validation has to come before the readers, since several of them follow
// slots and key strides without checking them again. Discarding releases resources first, then
// frees what was read from files, and unlinks the model last.
MODEL* gModelHead = nullptr;
// When set, modelLoad and modelLoadShadowFile use the name as the whole path instead of looking
// under the data folder.
bool gPreviewMode = false;
uint64_t gModelMemory = 0;
uint64_t gAnimationMemory = 0;

namespace {
constexpr uint32_t ID_ANIM = chunkId("ANIM");
constexpr uint32_t ID_SHAD = chunkId("SHAD");
constexpr uint32_t ID_ERRO = chunkId("ERRO");
constexpr uint16_t FILE_VERSION = 62;

// The bytes at the slot's target when the slot is 0 or names count bytes inside the body.
bool spanOrNull(const uint8_t* body, uint32_t size, uint32_t slot, uint64_t count) {
  // The four bytes of the slot itself are read unchecked, so the caller must already know that the
  // slot lies inside the body.
  if (le::u32(body + slot) == 0) return true;
  uint32_t at;
  return chunkSlotOffset(body, size, slot, count, at);
}
// A counted array: nothing when the count is 0, else a non-null slot naming count records inside.
bool counted(const uint8_t* body, uint32_t size, uint32_t slot, uint32_t count, uint32_t bytes, uint32_t& at) {
  // With a count of 0 the slot is not looked at, and at comes back as 0. The product below is
  // formed in 64 bits, so a large count cannot wrap to a small length that would pass.
  at = 0;
  if (count == 0) return true;
  if (le::u32(body + slot) == 0) return false;
  return chunkSlotOffset(body, size, slot, uint64_t(count) * bytes, at);
}
bool textOrNull(const uint8_t* body, uint32_t size, uint32_t slot) {
  if (le::u32(body + slot) == 0) return true;
  const char* t;
  return chunkSlotText(body, size, slot, t);
}

// Cosine and sine of half angles from pi/2 downwards in 2048 steps of pi/2048. Entry 0 is pi/2,
// entry 1024 is 0 (cosine 1, sine 0), and the last entry stops one step short of -pi/2, so the
// full angles cover one turn without a repeated end.
struct HalfAngles {
  float t[2048][2];
  HalfAngles() {
    for (int i = 0; i < 2048; ++i) {
      double h = M_PI / 2 - i * M_PI / 2048;
      t[i][0] = float(std::cos(h));
      t[i][1] = float(std::sin(h));
    }
  }
};
const HalfAngles kHalfAngles;
}  // namespace

// The table is filled while this unit's statics are constructed, so static initialisers of other
// units must not read it through this reference.
const float (&gAnimHalfAngles)[2048][2] = kHalfAngles.t;

// Finds where each channel lies in a key, counted from the key's start; the first 4 bytes are in
// every key. With all three channels, rotation is at 4, scale at 8 and ends at 14, translation is
// aligned up to 16, and the size is 28. Rotation alone gives a size of 8. The order of the tests
// is the storage order, so it must not change.
ANIM_KEY_LAYOUT animKeyLayout(uint16_t channels) {
  ANIM_KEY_LAYOUT k;
  uint32_t at = 4;
  if (channels & CHANNEL_ROTATION) {
    k.rotation = at;
    at += 4;
  }
  if (channels & CHANNEL_SCALE) {
    k.scale = at;
    at += 6;
  }
  if (channels & CHANNEL_TRANSLATION) {
    at = (at + 3) & ~3u;  // from the key's start, whatever address the key lies at
    k.translation = at;
    at += 12;
  }
  k.size = at;
  return k;
}

// Three angles are packed as 11, 11 and 10 bits from the top. The 10-bit index is doubled, so the
// third angle uses the even table entries and has half the resolution. The products then compose
// the three half-angle rotations into one quaternion. For example, 0x80100200 holds 1024, 1024 and
// 512, which all select the zero angle and give (0, 0, 0, 1).
xmathQuaternion animUnpackRotation(uint32_t packed) {
  const float* a = kHalfAngles.t[packed >> 21];
  const float* b = kHalfAngles.t[(packed >> 10) & 0x7FF];
  const float* c = kHalfAngles.t[(packed & 0x3FF) * 2];
  const float ca = a[0], sa = a[1], cb = b[0], sb = b[1], cc = c[0], sc = c[1];
  return {sb * sc * ca - cc * sa * cb, sc * sa * cb + cc * ca * sb, cc * sa * sb - sc * ca * cb,
          cc * ca * cb + sc * sa * sb};
}

// Returns null when every check passes, else the message of the first check that fails. Later
// checks build on earlier ones: the size test covers the fixed fields, and the array test covers
// the contents read afterwards.
const char* modelValidateBody(const uint8_t* b, uint32_t size) {
  if (size < MODEL_BODY_MIN) return "Model body too small";
  const char* t;
  if (!chunkSlotText(b, size, MODEL_OFF_NAME, t)) return "Model name not inside its body";
  if (!textOrNull(b, size, MODEL_OFF_SHARE_NAME)) return "Model share name not inside its body";
  if (!textOrNull(b, size, MODEL_OFF_RESOURCE_NAME)) return "Model resource name not inside its body";
  // The bone count is a single byte, so n is at most 255; it sizes each per-bone array and bounds
  // each bone index below.
  const uint32_t n = b[MODEL_OFF_BONE_COUNT];
  if (b[MODEL_OFF_BODY_BONES] > n) return "Model body bone count above its bone count";
  struct PerBone {
    uint32_t slot, bytes;
  } arrays[] = {{MODEL_OFF_SKIN, 64},           {MODEL_OFF_REST_LOCAL, 64}, {MODEL_OFF_PARENTS, 2},
                {MODEL_OFF_REST_POSE, BONE_POSE_SIZE}, {MODEL_OFF_FRAMES, BONE_FRAME_SIZE},
                {MODEL_OFF_BONE_IDS, 4},        {MODEL_OFF_EVENT_WORDS, 4},  {MODEL_OFF_MIRRORS, 2},
                {MODEL_OFF_BONE_TYPES, 4},      {MODEL_OFF_BONE_ARCS, MODEL_ARC_RECORD_SIZE}};
  for (const PerBone& p : arrays)
    if (!spanOrNull(b, size, p.slot, uint64_t(n) * p.bytes)) return "Model bone array not inside its body";
  // Each bone has four floats here, and the fourth must not be negative. The span was checked in
  // the loop above, so the slot value can be used directly as an offset.
  if (uint32_t at = le::u32(b + MODEL_OFF_BONE_ARCS)) {
    for (uint32_t i = 0; i < n * 4; ++i) {
      const float v = le::f32(b + at + 4 * i);
      if (!std::isfinite(v) || (i % 4 == 3 && v < 0.0f)) return "Model bone arc record not finite";
    }
  }
  // A parent must have a lower index than its child, with -1 for none. Bone 0 can therefore only
  // have -1, no chain of parents can loop, and a pass in index order meets each parent before its
  // children.
  if (uint32_t at = le::u32(b + MODEL_OFF_PARENTS)) {
    for (uint32_t i = 0; i < n; ++i) {
      int16_t p = int16_t(le::u16(b + at + 2 * i));
      if (p < -1 || p >= int32_t(i)) return "Model bone parent does not come before its bone";
    }
  }
  if (uint32_t at = le::u32(b + MODEL_OFF_MIRRORS)) {
    for (uint32_t i = 0; i < n; ++i)
      if (le::u16(b + at + 2 * i) >= n) return "Model mirror bone outside its bones";
  }
  const uint32_t mounts = b[MODEL_OFF_MOUNT_COUNT];
  if (mounts) {
    uint32_t at;
    if (!counted(b, size, MODEL_OFF_MOUNTS, mounts, MOUNT_POINT_SIZE, at))
      return "Model mount points not inside its body";
    // The name slot of a mount is at byte 12 of its record and is addressed from the start of the
    // body. A mount needs a real bone, so a model with mounts but no bones is refused.
    for (uint32_t i = 0; i < mounts; ++i) {
      uint32_t m = at + i * MOUNT_POINT_SIZE;
      if (!textOrNull(b, size, m + 12)) return "Model mount name not inside its body";
      int16_t bone = int16_t(le::u16(b + m + 0x20));
      if (bone < 0 || uint32_t(bone) >= n) return "Model mount bone outside its bones";
    }
  }
  // c starts as the raw slot value and is then overwritten with the checked offset. The span asked
  // for reaches just past the box slot, so that slot can be read by the next check.
  if (uint32_t c = le::u32(b + MODEL_OFF_COLLISION)) {
    if (!chunkSlotOffset(b, size, MODEL_OFF_COLLISION, COLLISION_OFF_BOXES + 4, c))
      return "Model collision data not inside its body";
    // A bone box takes 24 bytes: two corners of three floats each, as modelBoundingRadius reads
    // them.
    if (!spanOrNull(b, size, c + COLLISION_OFF_BOXES, uint64_t(n) * 24))
      return "Model bone boxes not inside its body";
  }
  uint32_t at;
  if (!counted(b, size, MODEL_OFF_LIGHTS, b[MODEL_OFF_LIGHT_COUNT], MODEL_LIGHT_SIZE, at))
    return "Model light records not inside its body";
  if (!counted(b, size, MODEL_OFF_GLASS, b[MODEL_OFF_GLASS_COUNT], GLASS_PANE_SIZE, at))
    return "Model glass panes not inside its body";
  if (!counted(b, size, MODEL_OFF_HALOS, b[MODEL_OFF_HALO_COUNT], HALO_SIZE, at))
    return "Model halo records not inside its body";
  return nullptr;
}

// minimum lets the caller demand a larger fixed part than a shadow body has; LOD_SHADOW_MIN is the
// floor in either case. Returns null when the body passes, else a message.
const char* lodValidateBody(const uint8_t* b, uint32_t size, uint32_t minimum) {
  if (size < minimum || size < LOD_SHADOW_MIN) return "Level-of-detail body too small";
  // The two section lists have neighbouring 16-bit counts and neighbouring 4-byte slots, so k
  // steps through both pairs.
  for (uint32_t k = 0; k < 2; ++k) {
    uint32_t count = le::u16(b + LOD_OFF_OPAQUE_COUNT + 2 * k);
    if (count && !spanOrNull(b, size, LOD_OFF_OPAQUE + 4 * k, uint64_t(count) * PRIM_SECTION_SIZE))
      return "Level-of-detail sections not inside its body";
    // spanOrNull accepts an empty slot, so a list that has a count but no array must be caught
    // separately.
    if (count && le::u32(b + LOD_OFF_OPAQUE + 4 * k) == 0) return "Level-of-detail sections missing";
  }
  uint32_t materials = le::u32(b + LOD_OFF_MATERIAL_COUNT);
  // A count above the limit is the fix-up's own check; nothing reads the names before it.
  if (materials && materials <= LOD_MAX_MATERIALS) {
    uint32_t at;
    if (!chunkSlotOffset(b, size, LOD_OFF_MATERIAL_NAMES, uint64_t(materials) * 4, at))
      return "Level-of-detail material names not inside its body";
    for (uint32_t i = 0; i < materials; ++i) {
      const char* t;
      if (!chunkSlotText(b, size, at + 4 * i, t)) return "Level-of-detail material name not inside its body";
    }
  }
  if (!textOrNull(b, size, LOD_OFF_RESOURCE_NAME)) return "Level-of-detail resource name not inside its body";
  return nullptr;
}

// Returns null when the body passes, else the first failure. animComputeJointRanges and the track
// and channel readers depend on these checks for key extents and for event runs that end.
const char* animValidateBody(const uint8_t* b, uint32_t size) {
  if (size < ANIM_BODY_MIN) return "Animation body too small";
  const char* t;
  if (!chunkSlotText(b, size, ANIM_OFF_NAME, t)) return "Animation name not inside its body";
  if (!textOrNull(b, size, ANIM_OFF_SHARE_NAME)) return "Animation share name not inside its body";
  const uint32_t tracks = le::u16(b + ANIM_OFF_TRACK_COUNT);
  if (tracks) {
    uint32_t at;
    if (!counted(b, size, ANIM_OFF_TRACKS, tracks, ANIM_TRACK_SIZE, at))
      return "Animation tracks not inside its body";
    for (uint32_t i = 0; i < tracks; ++i) {
      const uint8_t* tr = b + at + i * ANIM_TRACK_SIZE;
      uint32_t keys = le::u16(tr + 4), stride = le::u16(tr + 6);
      if (keys == 0) continue;
      // A stride may be larger than the key's layout but not smaller, or the channels of one key
      // would run into the next.
      if (stride < animKeyLayout(le::u16(tr + 2)).size) return "Animation key stride too small for its channels";
      uint32_t first;
      // The last key needs only its own layout, not a full stride. Three rotation-only keys with a
      // stride of 12 need 2 * 12 + 8 = 32 bytes, not 36.
      if (!chunkSlotOffset(b, size, at + i * ANIM_TRACK_SIZE + ANIM_TRACK_OFF_KEYS,
                           uint64_t(keys - 1) * stride + animKeyLayout(le::u16(tr + 2)).size, first))
        return "Animation keys not inside its body";
    }
  }
  const uint32_t channels = le::u16(b + ANIM_OFF_CHANNEL_COUNT);
  if (channels) {
    uint32_t at;
    if (!counted(b, size, ANIM_OFF_CHANNELS, channels, 4, at))
      return "Animation event channels not inside its body";
    for (uint32_t i = 0; i < channels; ++i) {
      uint32_t run;
      if (!chunkSlotOffset(b, size, at + 4 * i, ANIM_EVENT_KEY_SIZE, run)) return "Animation events not inside its body";
      // An event run has no stored length; it ends at the first key whose second word has
      // ANIM_EVENT_LAST. Each key is bounds-checked before its flag is read, so a run without an
      // end mark stops at the end of the body and is refused.
      for (;; run += ANIM_EVENT_KEY_SIZE) {
        if (uint64_t(run) + ANIM_EVENT_KEY_SIZE > size) return "Animation event run not ended inside its body";
        if (le::u32(b + run + 4) & ANIM_EVENT_LAST) break;
      }
    }
  }
  const uint32_t ground = le::u16(b + ANIM_OFF_GROUND_COUNT);
  uint32_t at;
  if (!counted(b, size, ANIM_OFF_GROUND, ground, GROUND_KEY_SIZE, at))
    return "Animation ground keys not inside its body";
  if (tracks && !spanOrNull(b, size, ANIM_OFF_RANGES, uint64_t(tracks) * ANIM_RANGE_SIZE))
    return "Animation range records not inside its body";
  // An empty range slot passes the check above, but with the flag set animComputeJointRanges would
  // write through it, so here it is an error.
  if ((le::u16(b + ANIM_OFF_FLAGS) & ANIM_FLAG_RANGES) && tracks && le::u32(b + ANIM_OFF_RANGES) == 0)
    return "Animation range records missing";
  const uint32_t path = b[ANIM_OFF_PATH_COUNT];
  if (!counted(b, size, ANIM_OFF_PATH, path, ROOT_PATH_POINT_SIZE, at))
    return "Animation root path not inside its body";
  return nullptr;
}

// Adds at the head, so the newest model comes first and modelFind prefers it among equals. The
// model must not already be in the list, or its old neighbours would be left with stale links.
void modelRegistryAdd(MODEL* model) {
  model->prev = nullptr;
  model->next = gModelHead;
  if (gModelHead) gModelHead->prev = model;
  gModelHead = model;
}

// A model that is not in the list has no links and is not the head, so removing it changes
// nothing. Clearing both links at the end makes a second removal harmless too.
void modelRegistryRemove(MODEL* model) {
  if (model->prev) model->prev->next = model->next;
  else if (gModelHead == model) gModelHead = model->next;
  if (model->next) model->next->prev = model->prev;
  model->next = model->prev = nullptr;
}

// Gives the distance from the origin to the farthest box corner over all bones. Without collision
// data, boxes or bones the radius stays 0.5 and the call succeeds; it returns false, also with
// 0.5, when a slot points outside the body.
bool modelBoundingRadius(const MODEL* m, float& radius) {
  radius = 0.5f;
  uint32_t collision = le::u32(m->body + MODEL_OFF_COLLISION);
  if (collision == 0) return true;
  uint32_t bones = m->body[MODEL_OFF_BONE_COUNT];
  uint32_t boxesSlot;
  if (!chunkSlotOffset(m->body, m->size, MODEL_OFF_COLLISION, COLLISION_OFF_BOXES + 4, boxesSlot)) return false;
  uint32_t boxes = le::u32(m->body + boxesSlot + COLLISION_OFF_BOXES);
  if (boxes == 0 || bones == 0) return true;
  const uint8_t* b = chunkSlotSpan(m->body, m->size, boxesSlot + COLLISION_OFF_BOXES, uint64_t(bones) * 24);
  if (!b) return false;
  float best = 0.0f;
  for (uint32_t i = 0; i < bones; ++i, b += 24) {
    float v[3];
    // Taking the larger magnitude on each axis gives the farthest of the box's eight corners
    // without visiting them. Corners (-3, -1, 0) and (2, 4, 0) give (3, 4, 0), a distance of 5.
    for (int k = 0; k < 3; ++k) v[k] = std::fmax(std::fabs(le::f32(b + 4 * k)), std::fabs(le::f32(b + 12 + 4 * k)));
    best = std::fmax(best, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  }
  radius = best;
  return true;
}

// Compares without regard to case and returns 0 for equal names, 1 otherwise. The result gives no
// order, so it cannot be used for sorting.
int32_t modelCompareNames(const char* a, const char* b) {
  size_t n = std::strlen(a);
  if (n != std::strlen(b)) return 1;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return 1;
  // Characters were widened through uint8_t because toupper is undefined for negative char values.
  return 0;
}

// Restricted, the search keeps to the given bin; otherwise bin is ignored and every bin except 11
// is searched. The match in the highest bin wins, and among equal bins the one added last.
MODEL* modelFind(const char* name, uint8_t mark, bool restricted, uint32_t bin) {
  MODEL* best = nullptr;
  for (MODEL* m = gModelHead; m; m = m->next) {
    if (modelCompareNames(m->name, name) != 0) continue;
    if (restricted ? m->bin != bin : m->bin == 11) continue;
    // Every match gets the mark, not just the one returned, but the model of the player's object
    // keeps its own. modelLoad and modelFindInBin afterwards mark the model they return without
    // this exception.
    if (!gPlayerSceneObject || m != gPlayerSceneObject->model) m->usageMark = mark;
    if (!best || m->bin > best->bin) best = m;
  }
  return best;
}

MODEL* modelFindInBin(const char* name, uint8_t mark, uint32_t bin, bool mustExist) {
  MODEL* m = modelFind(name, mark, true, bin);
  if (m) {
    m->usageMark = mark;
    return m;
  }
  if (mustExist) {
    plat_debug_printf("Cant find: %s within bin %d", name, int(bin));
    gameHalt();
  }
  return nullptr;
}

// An already loaded model is returned whatever bin it is in (11 excepted); bin only decides where
// a newly loaded one goes.
MODEL* modelLoad(const char* name, uint8_t mark, uint32_t bin) {
  MODEL* m = modelFind(name, mark, false, bin);
  if (!m) {
    char path[300];
    std::snprintf(path, sizeof path, gPreviewMode ? "%s" : "data\\%s", name);
    m = allLoad(path, 0, bin);
    if (!ASSERT(m != nullptr, "modelLoad failed to load %s\n", name)) return nullptr;
  }
  m->usageMark = mark;
  return m;
}

namespace {
// Reads the chunks of a relocatable file held in memory: each header, its fix-up list and body.
struct ChunkReader {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos = 0;
  // The next header; its id stays "ERRO" when the file ends before one.
  CHUNK_HEADER header() {
    CHUNK_HEADER h;
    // The preset id makes a file that ends without a closing chunk look like a normal end to the
    // loops that read it.
    h.id = ID_ERRO;
    if (uint64_t(pos) + CHUNK_HEADER_SIZE <= size) {
      h = chunkDecodeHeader(data + pos);
      pos += CHUNK_HEADER_SIZE;
    } else {
      pos = size;
    }
    return h;
  }
  // The fix-up list and body of h, checked; the body is copied into out.
  void body(const CHUNK_HEADER& h, std::vector<uint8_t>& out, const char* path) {
    // The fix-up list comes directly before the body, four bytes an entry. Fix-ups are applied to
    // the copy in out, so the file's bytes stay unchanged, and pos ends up at the next header.
    uint64_t list = uint64_t(h.fixupCount) * 4;
    ASSERT(uint64_t(pos) + list + h.size <= size, "Chunk runs past the end of the file: %s", path);
    const uint8_t* offsets = data + pos;
    out.assign(data + pos + list, data + pos + list + h.size);
    pos += uint32_t(list + h.size);
    const char* why = chunkApplyFixups(h, out.data(), offsets);
    ASSERT(why == nullptr, "%s: %s", why, path);
  }
};

// opened tells a missing or unopenable file from an empty one, since both give no bytes. The
// vector is cut to the count actually read, so a short read leaves no zero padding to be parsed as
// chunks.
std::vector<uint8_t> readWholeFile(const char* path, bool& opened) {
  std::vector<uint8_t> bytes;
  opened = false;
  if (!plat_file_exists(path)) return bytes;
  PCFILE* f = chunkFileOpen(path);
  if (!f) return bytes;
  opened = true;
  bytes.resize(plat_file_size(path));
  if (!bytes.empty()) bytes.resize(chunkFileRead(f, uint32_t(bytes.size()), bytes.data()));
  chunkFileClose(f);
  return bytes;
}
}  // namespace

// Returns the last animation read, which is also the head of the model's list because each one is
// added in front. Returns null when there is no model, no complete header, or no animation before
// the closing chunk.
ANIMATION* modelReadAnimations(MODEL* model, const uint8_t* data, uint32_t size, int32_t id, const char* path) {
  if (!ASSERT(model != nullptr, "No model to read the animations of %s into", path)) return nullptr;
  ChunkReader r{data, size};
  CHUNK_HEADER h = r.header();
  // Without a complete header there is no version to compare, so this test comes before the
  // version check.
  if (h.id == ID_ERRO) return nullptr;
  ASSERT(h.version == FILE_VERSION, "Out of date file: %s", path);
  ANIMATION* last = nullptr;
  for (; h.id != ID_ERRO; h = r.header()) {
    if (h.id == CHUNK_TERM) break;
    ASSERT(h.id == ID_ANIM, "Non-Animation Chunk in Animation File!");
    ASSERT(h.version == FILE_VERSION, "Out of date file: %s", path);
    auto a = std::make_unique<ANIMATION>();
    r.body(h, a->fileBody, path);
    gAnimationMemory += h.size;
    uint8_t* b = a->fileBody.data();
    const char* why = animValidateBody(b, h.size);
    ASSERT(why == nullptr, "%s: %s", why, path);
    // body points into the storage of fileBody, so that vector must not be resized while the
    // animation exists.
    a->body = b;
    a->size = h.size;
    const char* name = "";
    chunkSlotText(b, h.size, ANIM_OFF_NAME, name);
    a->name = name;
    // The bundle flag is cleared because this record is allocated on its own;
    // modelDiscardAnimation deletes only records without it. The flag word in the body is left as
    // it was.
    a->flags = uint16_t(le::u16(b + ANIM_OFF_FLAGS) & ~ANIM_FLAG_BUNDLE);
    a->bin = model->bin;
    // An id of -1 keeps the one stored in the file. Any other id is written into every animation
    // of the file, so they all share it.
    if (id != -1) le::put16(b + ANIM_OFF_ID, uint16_t(id));
    a->prev = nullptr;
    a->next = model->anims;
    if (model->anims) model->anims->prev = a.get();
    model->anims = a.get();
    // From here the model's list owns the record, and modelDiscardAnimation frees it.
    last = a.release();
  }
  return last;
}

ANIMATION* modelLoadAnimationFile(MODEL* model, const char* path, int32_t id) {
  bool opened;
  std::vector<uint8_t> bytes = readWholeFile(path, opened);
  if (!opened) return nullptr;
  return modelReadAnimations(model, bytes.data(), uint32_t(bytes.size()), id, path);
}

namespace {
void dropFileShadow(MODEL* m) {
  if (!m->fileShadow) return;
  // The model may be using a shadow from elsewhere, so shadow is cleared only when it points at
  // the record about to be freed.
  if (m->shadow == m->fileShadow.get()) m->shadow = nullptr;
  if (m->fileShadow->resource) m->fileShadow->resource->release();
  m->fileShadow.reset();
}
}  // namespace

// With several shadow chunks the last one stays in use. A shadow that did not come from a file is
// only replaced in the pointer, not freed here.
void modelReadShadows(MODEL* model, const uint8_t* data, uint32_t size, const char* path) {
  ChunkReader r{data, size};
  for (CHUNK_HEADER h = r.header(); h.id != ID_ERRO && h.id != CHUNK_TERM; h = r.header()) {
    ASSERT(model != nullptr, "MODEL chunk must come before SHADOW chunk!!!");
    ASSERT(h.id == ID_SHAD, "Non-shadow Chunk in Shadow File!");
    ASSERT(h.version == FILE_VERSION, "Out of date file: %s", path);
    auto lod = std::make_unique<LOD>();
    r.body(h, lod->fileBody, path);
    gModelMemory += h.size;
    const char* why = lodValidateBody(lod->fileBody.data(), h.size, LOD_SHADOW_MIN);
    ASSERT(why == nullptr, "%s: %s", why, path);
    lod->base = lod->record = lod->fileBody.data();
    lod->size = h.size;
    // The switch distance is the first float of the body.
    lod->switchDistance = le::f32(lod->base);
    lod->bin = model->bin;
    // A later chunk replaces the shadow; the earlier one read from a file goes.
    dropFileShadow(model);
    model->fileShadow = std::move(lod);
    model->shadow = model->fileShadow.get();
  }
}

void modelLoadShadowFile(MODEL* model, const char* name) {
  char path[300];
  std::snprintf(path, sizeof path, gPreviewMode ? "%s" : "data\\%s", name);
  bool opened;
  std::vector<uint8_t> bytes = readWholeFile(path, opened);
  if (!opened) return;
  modelReadShadows(model, bytes.data(), uint32_t(bytes.size()), path);
}

// The successor is saved before unlinking and returned, so a caller can discard while walking the
// list. The animation must have no users, as they would keep a pointer to it.
ANIMATION* modelDiscardAnimation(MODEL* model, ANIMATION* a) {
  ASSERT(a->userCount == 0, "Can't discard animation! Still running on some objects!");
  ANIMATION* next = a->next;
  if (a->prev) a->prev->next = a->next;
  else if (model->anims == a) model->anims = a->next;
  if (a->next) a->next->prev = a->prev;
  a->next = a->prev = nullptr;
  // Records of a bundle stay in its bin; those read from animation files go here.
  if (!(a->flags & ANIM_FLAG_BUNDLE)) delete a;
  return next;
}

// Returns the next model in the registry, read before anything is unlinked. A linked model is
// discarded first, and must be unused as well.
MODEL* modelDiscard(MODEL* m) {
  // Scene objects would keep pointing into the freed model: a model in use is not discarded.
  ASSERT(m->userCount == 0, "Can't discard model %s  Still has objects referencing it - ref count %d", m->name,
         int(m->userCount));
  MODEL* next = m->next;
  if (m->linked) modelDiscard(m->linked);
  // Clearing the pointer after the release matters for a shadow read from a file: it is reached
  // here through shadow and again in dropFileShadow, which then finds no resource and does not
  // release it twice.
  auto releaseLod = [](LOD* l) {
    if (l && l->resource) {
      l->resource->release();
      l->resource = nullptr;
    }
  };
  for (LOD* l = m->lods; l; l = l->next) releaseLod(l);
  releaseLod(m->shadow);
  if (m->resource) {
    m->resource->release();
    m->resource = nullptr;
  }
  dropFileShadow(m);
  // A model flagged as linked gives up its resources and file shadow only; its animations and
  // registry links are not touched.
  if (m->flags & MODEL_FLAG_LINKED) return next;
  for (ANIMATION* a = m->anims; a;) a = modelDiscardAnimation(m, a);
  modelRegistryRemove(m);
  return next;
}

void modelDiscardUnused() {
  // The successor comes from modelDiscard's return value, because the discarded model's own next
  // link has been cleared by then.
  for (MODEL* m = gModelHead; m;) m = m->userCount == 0 ? modelDiscard(m) : m->next;
}

// Returns the first bone with this id, or -1 when there is none or the model has no bones or no id
// array.
int32_t modelFindBoneIndex(const MODEL* m, uint32_t boneId) {
  const uint32_t n = m->boneCount();
  const uint8_t* ids = n ? chunkSlotSpan(m->body, m->size, MODEL_OFF_BONE_IDS, uint64_t(n) * 4) : nullptr;
  if (!ids || le::u32(m->body + MODEL_OFF_BONE_IDS) == 0) return -1;
  for (uint32_t i = 0; i < n; ++i)
    if (le::u32(ids + 4 * i) == boneId) return int32_t(i);
  return -1;
}

uint32_t modelGetBoneId(const MODEL* m, int32_t index) {
  ASSERT(index >= 0 && uint32_t(index) < m->boneCount(), "Bone index %d outside the model's bones", int(index));
  const uint8_t* ids = chunkSlotSpan(m->body, m->size, MODEL_OFF_BONE_IDS, uint64_t(m->boneCount()) * 4);
  if (!ASSERT(ids && le::u32(m->body + MODEL_OFF_BONE_IDS) != 0, "Model %s has no bone ids", m->name)) return 0;
  return le::u32(ids + 4 * uint32_t(index));
}

namespace {
xmathQuaternion quatAt(const uint8_t* p) { return {le::f32(p), le::f32(p + 4), le::f32(p + 8), le::f32(p + 12)}; }
}  // namespace

// Widens the joint ranges stored in the animation's body to cover each rotation key, measured in
// the bone's own frames. It reads slots as plain offsets, so the body must have passed
// animValidateBody. Running it again changes nothing, since ranges only grow to include the same
// keys.
void animComputeJointRanges(const MODEL* m, ANIMATION* a) {
  if (!(a->flags & ANIM_FLAG_RANGES)) return;
  uint8_t* b = a->body;
  const uint32_t tracks = le::u16(b + ANIM_OFF_TRACK_COUNT);
  if (tracks == 0) return;
  const uint32_t trackAt = le::u32(b + ANIM_OFF_TRACKS), rangeAt = le::u32(b + ANIM_OFF_RANGES);
  const uint8_t* frames = chunkSlotSpan(m->body, m->size, MODEL_OFF_FRAMES, uint64_t(m->boneCount()) * BONE_FRAME_SIZE);
  if (!ASSERT(frames && le::u32(m->body + MODEL_OFF_FRAMES) != 0, "Model %s has no bone frames", m->name)) return;
  for (uint32_t t = 0; t < tracks; ++t) {
    const uint8_t* tr = b + trackAt + t * ANIM_TRACK_SIZE;
    const uint16_t channels = le::u16(tr + 2);
    if (!(channels & CHANNEL_ROTATION)) continue;
    const uint32_t bone = le::u16(tr);
    // Stopping here leaves the ranges of earlier tracks already widened and those of later tracks
    // as they were.
    if (!ASSERT(bone < m->boneCount(), "Animation %s names bone %u of a model with %u", a->name, bone,
                m->boneCount()))
      return;
    // These are the second and third of the bone's four frame quaternions. The key's rotation is
    // combined with f1 and then with f2, and this order matters because quaternion products do not
    // commute.
    const xmathQuaternion f1 = quatAt(frames + bone * BONE_FRAME_SIZE + 16);
    const xmathQuaternion f2 = quatAt(frames + bone * BONE_FRAME_SIZE + 32);
    const uint32_t keys = le::u16(tr + 4), stride = le::u16(tr + 6), first = le::u32(tr + ANIM_TRACK_OFF_KEYS);
    const uint32_t rot = animKeyLayout(channels).rotation;
    uint8_t* range = b + rangeAt + t * ANIM_RANGE_SIZE;
    for (uint32_t k = 0; k < keys; ++k) {
      xmathQuaternion q = animUnpackRotation(le::u32(b + first + k * stride + rot)), r1, r2;
      xmathMultiplyQuaternion(&q, &f1, &r1);
      xmathMultiplyQuaternion(&r1, &f2, &r2);
      xmathVector st;
      xmathQuaternionToSwingTwist(&r2, &st);
      const float v[3] = {st.x, st.y, st.z};
      for (int c = 0; c < 3; ++c) {
        // A range record holds three lows, then three highs. NaN marks a bound not set yet, so the
        // first key fills it. Starting from NaN, values 0.2, -0.5 and 0.1 leave a low of -0.5 and
        // a high of 0.2.
        float lo = le::f32(range + 4 * c), hi = le::f32(range + 12 + 4 * c);
        le::putf(range + 4 * c, std::isnan(lo) ? v[c] : std::fmin(lo, v[c]));
        le::putf(range + 12 + 4 * c, std::isnan(hi) ? v[c] : std::fmax(hi, v[c]));
      }
    }
  }
}

// ---- what scene objects and playback read of model and animation bodies ----

namespace {
// The array at the body slot, count bytes long; null when the slot is empty.
const uint8_t* bodyArray(const uint8_t* body, uint32_t size, uint32_t slot, uint64_t bytes) {
  // The slot's own four bytes are bounds-checked before they are read, so a body too short to hold
  // the slot counts as having no array.
  if (!body || uint64_t(slot) + 4 > size || le::u32(body + slot) == 0) return nullptr;
  return chunkSlotSpan(body, size, slot, bytes);
}
const uint8_t* modelArray(const MODEL* m, uint32_t slot, uint32_t perBone) {
  // The span is checked for all bones at once, so a caller only has to keep its bone index below
  // the bone count.
  return bodyArray(m->body, m->size, slot, uint64_t(m->boneCount()) * perBone);
}
}  // namespace

const uint8_t* modelBoneArray(const MODEL* m, uint32_t slot, uint32_t perBone) { return modelArray(m, slot, perBone); }

// -1 stands for a root, a bone out of range and a model without parent data alike.
int32_t modelParent(const MODEL* m, uint32_t bone) {
  const uint8_t* p = modelArray(m, MODEL_OFF_PARENTS, 2);
  return p && bone < m->boneCount() ? le::i16(p + 2 * bone) : -1;
}

// A bone without mirror data is its own mirror, so callers can use the result as an index without
// a special case.
uint32_t modelMirrorBone(const MODEL* m, uint32_t bone) {
  const uint8_t* p = modelArray(m, MODEL_OFF_MIRRORS, 2);
  return p && bone < m->boneCount() ? le::u16(p + 2 * bone) : bone;
}

// Rotation, scale and translation each start on a 16-byte boundary; the fourth float of scale and
// translation is not read. Without data, out keeps the defaults of an empty pose.
void modelRestPose(const MODEL* m, uint32_t bone, BONE_POSE* out) {
  const uint8_t* p = modelArray(m, MODEL_OFF_REST_POSE, BONE_POSE_SIZE);
  *out = BONE_POSE{};
  if (!p || bone >= m->boneCount()) return;
  p += size_t(bone) * BONE_POSE_SIZE;
  out->rotation = quatAt(p);
  out->scale = {le::f32(p + 16), le::f32(p + 20), le::f32(p + 24)};
  out->translation = {le::f32(p + 32), le::f32(p + 36), le::f32(p + 40)};
}

// which selects one of four quaternions, 0 to 3. Anything out of range, or a model without frames,
// gives the identity, which leaves a rotation unchanged.
xmathQuaternion modelBoneFrame(const MODEL* m, uint32_t bone, uint32_t which) {
  const uint8_t* p = modelArray(m, MODEL_OFF_FRAMES, BONE_FRAME_SIZE);
  if (!p || bone >= m->boneCount() || which > 3) return {0, 0, 0, 1};
  return quatAt(p + size_t(bone) * BONE_FRAME_SIZE + 16 * which);
}

namespace {
bool matrixAt(const uint8_t* p, uint32_t bone, xmathMatrix* out) {
  if (!p) return false;
  for (int k = 0; k < 16; ++k) out->m[k] = le::f32(p + size_t(bone) * 64 + 4 * k);
  return true;
}
}  // namespace

// On false, out is not written, so the caller must test the result before using the matrix.
bool modelRestLocal(const MODEL* m, uint32_t bone, xmathMatrix* out) {
  return bone < m->boneCount() && matrixAt(modelArray(m, MODEL_OFF_REST_LOCAL, 64), bone, out);
}

bool modelSkinMatrix(const MODEL* m, uint32_t bone, xmathMatrix* out) {
  return bone < m->boneCount() && matrixAt(modelArray(m, MODEL_OFF_SKIN, 64), bone, out);
}

uint32_t modelInitialEventWord(const MODEL* m, uint32_t bone) {
  const uint8_t* p = modelArray(m, MODEL_OFF_EVENT_WORDS, 4);
  return p && bone < m->boneCount() ? le::u32(p + 4 * bone) : 0;
}

uint32_t modelBoneTypeBits(const MODEL* m, uint32_t bone) {
  const uint8_t* p = modelArray(m, MODEL_OFF_BONE_TYPES, 4);
  return p && bone < m->boneCount() ? le::u32(p + 4 * bone) : 0;
}

MODEL_ARC_RECORD modelBoneArc(const MODEL* m, uint32_t bone) {
  const uint8_t* p = modelArray(m, MODEL_OFF_BONE_ARCS, MODEL_ARC_RECORD_SIZE);
  if (!p || bone >= m->boneCount()) return {{0, 0, 0}, 0};
  const uint8_t* r = p + MODEL_ARC_RECORD_SIZE * bone;
  return {{le::f32(r), le::f32(r + 4), le::f32(r + 8)}, le::f32(r + 12)};
}

float modelSkeletonSize(const MODEL* m) { return m->body && m->size >= MODEL_BODY_MIN ? le::f32(m->body + MODEL_OFF_SKELETON_SIZE) : 0; }

uint32_t modelMountCount(const MODEL* m) { return m->body ? m->body[MODEL_OFF_MOUNT_COUNT] : 0; }

// An index out of range gives an empty name, bone 0 and no rotation, which can look like a real
// mount; compare with modelMountCount first.
MODEL_MOUNT modelMount(const MODEL* m, uint32_t i) {
  MODEL_MOUNT r{"", 0, {0, 0, 0}, {0, 0, 0, 1}};
  const uint32_t n = modelMountCount(m);
  const uint8_t* p = i < n ? bodyArray(m->body, m->size, MODEL_OFF_MOUNTS, uint64_t(n) * MOUNT_POINT_SIZE) : nullptr;
  if (!p) return r;
  // The pointer is turned back into a body offset because chunkSlotText looks up the name by
  // offset.
  const uint32_t at = uint32_t(p - m->body) + i * MOUNT_POINT_SIZE;
  p = m->body + at;
  r.offset = {le::f32(p), le::f32(p + 4), le::f32(p + 8)};
  const char* name;
  if (le::u32(p + 12) && chunkSlotText(m->body, m->size, at + 12, name)) r.name = name;
  r.rotation = quatAt(p + 16);
  r.bone = le::i16(p + 0x20);
  r.kind = le::u32(p + 0x24);
  return r;
}

// A model whose glass was refused reports no panes, so loops over the count skip them although the
// body still holds the records.
uint32_t modelGlassCount(const MODEL* m) {
  return m->body && !m->glassRefused ? m->body[MODEL_OFF_GLASS_COUNT] : 0;
}

// Returns null when the panes are usable or there are none, else the reason. It reads the count
// from the body rather than from modelGlassCount, so an earlier refusal does not hide the panes
// from it.
const char* modelGlassCheck(const MODEL* m) {
  if (!m || !m->body) return nullptr;
  const uint32_t count = m->body[MODEL_OFF_GLASS_COUNT];
  if (!count) return nullptr;
  const uint8_t* b = m->body;
  uint32_t at;
  if (!counted(b, m->size, MODEL_OFF_GLASS, count, GLASS_PANE_SIZE, at)) return "glass definitions not inside the body";
  // Floats are copied out bytewise because a record need not be aligned for a float.
  auto f = [](const uint8_t* d, uint32_t o) {
    float v;
    std::memcpy(&v, d + o, 4);
    return v;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* d = b + at + i * GLASS_PANE_SIZE;
    // Every float before the texture index: matrix, corners, uvs, colours, planes.
    for (uint32_t o = 0; o < 0x110; o += 4)
      if (!std::isfinite(f(d, o))) return "a glass definition holds a number that is not finite";
    int16_t texture;
    std::memcpy(&texture, d + 0x110, 2);
    if (texture < 0 || texture >= int32_t(b[MODEL_OFF_TEXTURES_NEEDED])) return "a glass texture index beyond the model's";
    const int8_t bone = int8_t(d[0x112]);
    // Bone -1 marks a pane in object space.
    if (bone < -1 || (bone >= 0 && uint32_t(bone) >= m->boneCount())) return "a glass bone beyond the model's";
    if (d[0x114] > 1) return "a glass fence byte that is neither 0 nor 1";
    // Five planes follow each other 16 bytes apart, each starting with its normal. A length may
    // differ from 1 by 0.001: 1.0005 passes and 1.002 does not.
    for (uint32_t o : {0xC0u, 0xD0u, 0xE0u, 0xF0u, 0x100u}) {
      const float l = std::sqrt(f(d, o) * f(d, o) + f(d, o + 4) * f(d, o + 4) + f(d, o + 8) * f(d, o + 8));
      if (std::fabs(l - 1.0f) > 1e-3f) return "a glass plane normal that is not of unit length";
    }
    // The four corners must span an area: some three of them not on one line.
    float best = 0;
    // The four rounds cover every choice of three corners out of four. The cross product is twice
    // the triangle's area, so a unit square gives 1 and corners on one line give 0. Keeping the
    // largest value accepts a pane with two equal corners as long as some triangle remains.
    for (int k = 0; k < 4; ++k) {
      const int a = k, c = (k + 1) % 4, e = (k + 2) % 4;
      const float ax = f(d, 0x40 + 8 * c) - f(d, 0x40 + 8 * a), ay = f(d, 0x44 + 8 * c) - f(d, 0x44 + 8 * a);
      const float bx = f(d, 0x40 + 8 * e) - f(d, 0x40 + 8 * a), by = f(d, 0x44 + 8 * e) - f(d, 0x44 + 8 * a);
      best = std::fmax(best, std::fabs(ax * by - ay * bx));
    }
    if (!(best > 1e-6f)) return "glass corners on one line";
  }
  return nullptr;
}

// These four readers do no bounds checks; they rely on the minimum size that animValidateBody
// demands.
float animDuration(const ANIMATION* a) { return le::f32(a->body + ANIM_OFF_DURATION); }
float animFrameTime(const ANIMATION* a) { return le::f32(a->body + ANIM_OFF_FRAME_TIME); }
float animSkeletonSize(const ANIMATION* a) { return le::f32(a->body + ANIM_OFF_SKELETON_SIZE); }
uint32_t animTrackCount(const ANIMATION* a) { return le::u16(a->body + ANIM_OFF_TRACK_COUNT); }

const uint8_t* animTrack(const ANIMATION* a, uint32_t i) {
  const uint32_t n = animTrackCount(a);
  const uint8_t* p = i < n ? bodyArray(a->body, a->size, ANIM_OFF_TRACKS, uint64_t(n) * ANIM_TRACK_SIZE) : nullptr;
  return p ? p + size_t(i) * ANIM_TRACK_SIZE : nullptr;
}

// track must point into this animation's body, because its offset is found by subtraction. Only
// the start of the keys is looked up here; how far they reach was settled by animValidateBody. A
// track without keys gives null.
const uint8_t* animTrackKeys(const ANIMATION* a, const uint8_t* track) {
  if (le::u16(track + 4) == 0) return nullptr;
  return chunkSlotPtr(a->body, a->size, uint32_t(track - a->body) + ANIM_TRACK_OFF_KEYS);
}

uint32_t animChannelCount(const ANIMATION* a) { return le::u16(a->body + ANIM_OFF_CHANNEL_COUNT); }

// Returns the start of the channel's event run. The run has no count, so the caller reads on until
// a key with ANIM_EVENT_LAST.
const uint8_t* animChannel(const ANIMATION* a, uint32_t i) {
  const uint32_t n = animChannelCount(a);
  const uint8_t* list = i < n ? bodyArray(a->body, a->size, ANIM_OFF_CHANNELS, uint64_t(n) * 4) : nullptr;
  if (!list) return nullptr;
  return chunkSlotPtr(a->body, a->size, uint32_t(list - a->body) + 4 * i);
}

uint32_t animGroundCount(const ANIMATION* a) { return le::u16(a->body + ANIM_OFF_GROUND_COUNT); }

// An index out of range fills out with five zeros, so the array is always written.
void animGroundKey(const ANIMATION* a, uint32_t i, float out[5]) {
  const uint32_t n = animGroundCount(a);
  const uint8_t* p = i < n ? bodyArray(a->body, a->size, ANIM_OFF_GROUND, uint64_t(n) * GROUND_KEY_SIZE) : nullptr;
  for (int k = 0; k < 5; ++k) out[k] = p ? le::f32(p + size_t(i) * GROUND_KEY_SIZE + 4 * k) : 0.0f;
}

// motion is required, while turn may be null when the caller does not need it.
void animTotalMotion(const ANIMATION* a, xmathVector* motion, float* turn) {
  const uint8_t* p = a->body + ANIM_OFF_TOTAL_MOTION;
  *motion = {le::f32(p), le::f32(p + 4), le::f32(p + 8)};
  if (turn) *turn = le::f32(a->body + ANIM_OFF_TOTAL_TURN);
}

// Accepts a null animation. The count is set to 0 whenever the result is null, so a loop over the
// count never touches a missing path.
const uint8_t* animRootPath(const ANIMATION* a, uint32_t* count) {
  const uint32_t n = a && a->body && a->size > ANIM_OFF_PATH_COUNT ? a->body[ANIM_OFF_PATH_COUNT] : 0;
  const uint8_t* p = n ? bodyArray(a->body, a->size, ANIM_OFF_PATH, uint64_t(n) * ROOT_PATH_POINT_SIZE) : nullptr;
  *count = p ? n : 0;
  return p;
}

// Returned writable although the animation is const, because range records are data that gets
// updated in place. Null when there are no tracks or no records.
uint8_t* animRanges(const ANIMATION* a) {
  const uint32_t n = animTrackCount(a);
  const uint8_t* p = n ? bodyArray(a->body, a->size, ANIM_OFF_RANGES, uint64_t(n) * ANIM_RANGE_SIZE) : nullptr;
  return const_cast<uint8_t*>(p);
}
