// The mission file: reading the ".dsm" chunks, the fix-up bitmap, the root's tables and the
// checks every record passes before a mission may start.
#include "level/mission.h"
#include "level/Executor.h"
#include "ai/AIMOVE.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "bosses/bosses.h"
#include "collision/roomneeds.h"
#include "core/main.h"
#include "frontend/frontend.h"
#include "level/RUNPARSE.h"
#include "level/levelobj.h"
#include "level/missionneeds.h"
#include "render/Print.h"
#include "render/renderxbox.h"
#include "render/xbresource.h"
#include "render/text.h"
#include "sound/music.h"
#include "sound/sndemit.h"

#include "core/gamestate.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/plat.h"
#include "host/le.h"
#include "render/all.h"
#include "render/chunkfile.h"
#include "core/platform/vyx/pcfile.h"

// Reads a mission block, checks its tables and records, then serves lookups into it, along with
// the mission's titles, objectives, end and strike level. A file or an in-memory block passes
// through makeRoot, which notes the words that are pointers; missionValidate then locates the
// tables listed here and walks their records before Mission_ReadDsm publishes the root as
// gMissionRoot. Pointers stay offsets into the block, so later code goes through missionPointer
// and missionAddress. Damage to the block refuses the whole mission, while a bad weapon, curve,
// camera point or camera zone is only marked. The title, music and end code shares gFlowState.
const MISSION_TABLE_SPEC kMissionTables[MT_COUNT] = {
    {0, 4, 84, "objects"},          {8, 12, 88, "rooms"},
    {24, 36, 64, "characters"},     {28, 40, 20, "placed objects"},
    {32, 44, 12, "records"},        {52, 48, 104, "model classes"},
    {68, 64, 12, "scripts"},        {84, 80, 36, "triggers"},
    {92, 88, 204, "director cameras"}, {100, 96, 28, "routes"},
    {116, 112, 48, "security cameras"}, {124, 120, 32, "camera records"},
    {132, 128, 56, "weapon records"}, {140, -1, 16, "level groups"},
    {148, 144, 8, "item kinds"},    {156, 152, 44, "object points"},
    {164, -1, 4, "word records"},   {172, 168, 20, "character groups"},
    {180, 176, 128, "director-camera boxes"}, {188, 184, 24, "particle systems"},
    {196, 192, 8, "action points"}, {204, 200, 60, "bounding boxes"},
    {220, 216, 8, "action points 2"}, {228, 224, 24, "sound emitters"},
    {236, 232, 20, "objectives"},
};

// The owner frees the root, and with it the block copied by missionReadStream. A block taken in by
// missionAdoptBlock stays the caller's memory and must outlive the root.
std::unique_ptr<MISSION_ROOT> gMissionRootOwner;
MISSION_ROOT* gMissionRoot = nullptr;

// ---------------------------------------------------------------- checked reads

bool missionFits(const MISSION_ROOT* r, uint64_t offset, uint64_t bytes) {
  // The byte count is compared with the room left after the offset, so a huge count cannot wrap
  // round. In a block of 100 bytes, 4 bytes at offset 96 pass and 4 bytes at 97 fail; 0 bytes at
  // 100 still pass.
  return r && r->data && offset <= r->size && bytes <= r->size - offset;
}
// A read outside the block answers 0, here and in the readers below, so a caller that must tell a
// stored 0 from a missing word tests missionFits first.
uint32_t missionU32(const MISSION_ROOT* r, uint32_t o) { return missionFits(r, o, 4) ? le::u32(r->data + o) : 0; }
int32_t missionI32(const MISSION_ROOT* r, uint32_t o) { return int32_t(missionU32(r, o)); }
uint16_t missionU16(const MISSION_ROOT* r, uint32_t o) { return missionFits(r, o, 2) ? le::u16(r->data + o) : 0; }
int16_t missionI16(const MISSION_ROOT* r, uint32_t o) { return int16_t(missionU16(r, o)); }
uint8_t missionU8(const MISSION_ROOT* r, uint32_t o) { return missionFits(r, o, 1) ? r->data[o] : 0; }
float missionF32(const MISSION_ROOT* r, uint32_t o) { return missionFits(r, o, 4) ? le::f32(r->data + o) : 0.0f; }
// A write outside the block is dropped without a word. The fix-up bitmap is not touched, so this
// suits plain data words such as an objective's done mark, not pointers.
void missionPut32(MISSION_ROOT* r, uint32_t o, uint32_t v) {
  if (missionFits(r, o, 4)) le::put32(r->data + o, v);
}

// The bitmap holds one bit for each 32-bit word of the block: offset 264 is word 66, which is bit
// 2 of element 1. An offset that is not a multiple of 4 is never a pointer word.
bool missionIsFixedUp(const MISSION_ROOT* r, uint32_t o) {
  if (!r || (o & 3) || !missionFits(r, o, 4)) return false;
  uint32_t w = o >> 2;
  return (w >> 6) < r->fixed.size() && (r->fixed[w >> 6] >> (w & 63)) & 1;
}

// Answers the offset the word holds, not an address. A word that is not a listed fix-up gives -1
// whatever its value, and that is how null looks to callers; offset 0 is a real answer, so the
// test is for below 0. The offset itself is not yet compared with the block's size.
int64_t missionPointer(const MISSION_ROOT* r, uint32_t o) {
  if (!missionFits(r, o, 4)) return -1;
  if (!missionIsFixedUp(r, o)) return -1;
  return int64_t(le::u32(r->data + o));
}

// The closing zero must lie inside the block, otherwise the answer is null; a non-null result can
// therefore be handed to the string functions.
const char* missionText(const MISSION_ROOT* r, uint32_t o) {
  int64_t at = missionPointer(r, o);
  if (at < 0 || uint64_t(at) >= r->size) return nullptr;
  const void* end = std::memchr(r->data + at, 0, r->size - uint64_t(at));
  return end ? reinterpret_cast<const char*>(r->data + at) : nullptr;
}

uint8_t* missionAddress(const MISSION_ROOT* r, int64_t offset) {
  if (!r || offset < 0 || uint64_t(offset) >= r->size) return nullptr;
  return r->data + offset;
}

// The inverse of missionAddress. An address outside the block, or one just past its end, gives -1,
// which the index and record lookups in turn refuse.
int64_t missionOffsetOf(const MISSION_ROOT* r, const void* address) {
  if (!r || !address) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(address);
  if (p < r->data || p >= r->data + r->size) return -1;
  return int64_t(p - r->data);
}

// With rooms starting at offset 1000, room 3 lies at 1000 + 3 * 88 = 1264. An index at or past the
// table's count gives -1.
int64_t missionRecord(const MISSION_ROOT* r, MISSION_TABLE_ID t, int64_t index) {
  if (!r || index < 0 || uint64_t(index) >= r->tables[t].count) return -1;
  return int64_t(r->tables[t].offset) + index * int64_t(kMissionTables[t].stride);
}

// Only the exact start of a record counts. With rooms at 1000 and a stride of 88, offset 1264 is
// room 3, while 1268 leaves a remainder of 4 and gives -1.
int32_t missionIndexOf(const MISSION_ROOT* r, MISSION_TABLE_ID t, int64_t offset) {
  if (!r || offset < 0 || r->tables[t].count == 0 || uint64_t(offset) < r->tables[t].offset) return -1;
  uint64_t rel = uint64_t(offset) - r->tables[t].offset;
  uint32_t stride = kMissionTables[t].stride;
  if (rel % stride) return -1;
  uint64_t i = rel / stride;
  return i < r->tables[t].count ? int32_t(i) : -1;
}

// ---------------------------------------------------------------- validation

namespace {
// Why the last check refused its block; it outlives the check that wrote it.
char gWhy[160];

// The checks share one shape: true means go on, false means the block is refused and why holds the
// reason. Callers join them with || and return at the first false.
struct Checker {
  MISSION_ROOT* r;
  const char* why = nullptr;
  char* buf = gWhy;

  // The first failure keeps its message; later ones leave it alone. The format must take a string
  // and then an unsigned long long, in that order. The constant false lets a check end with
  // "return fail(...)".
  bool fail(const char* format, const char* what, uint64_t at) {
    if (!why) {
      std::snprintf(buf, sizeof gWhy, format, what, static_cast<unsigned long long>(at));
      why = buf;
    }
    return false;
  }
  // A pointer word that is null or a listed fix-up.
  bool pointerWord(uint32_t at, const char* what) {
    if (!missionFits(r, at, 4)) return fail("Mission %s at %llu lies outside the block", what, at);
    // missionPointer would read such a word as null and the link would vanish unnoticed, so a
    // non-zero word that is missing from the fix-up list refuses the block.
    if (!missionIsFixedUp(r, at) && le::u32(r->data + at) != 0)
      return fail("Mission %s at %llu is a pointer that is not fixed up", what, at);
    return true;
  }
  // A pointer word naming a record of table t (or null).
  bool ref(uint32_t at, MISSION_TABLE_ID t, const char* what) {
    if (!pointerWord(at, what)) return false;
    int64_t p = missionPointer(r, at);
    if (p < 0) return true;
    if (missionIndexOf(r, t, p) < 0) return fail("Mission %s at %llu does not name a record of its table", what, at);
    return true;
  }
  // A pointer word naming count records of stride bytes inside the block (or null with count 0).
  bool span(uint32_t at, int64_t count, uint32_t stride, const char* what) {
    if (!pointerWord(at, what)) return false;
    if (count < 0) return fail("Mission %s at %llu has a negative count", what, at);
    int64_t p = missionPointer(r, at);
    // Null is accepted only with a count of 0. Callers that pass a fixed count of 1 use this to
    // make the pointer mandatory.
    if (p < 0) return count == 0 ? true : fail("Mission %s at %llu is null with records", what, at);
    // The product is taken in 64 bits, so a count near the 32-bit limit cannot wrap to a small
    // size and pass.
    if ((p & 3) || !missionFits(r, uint64_t(p), uint64_t(count) * stride))
      return fail("Mission %s at %llu runs outside the block", what, at);
    return true;
  }
  bool text(uint32_t at, const char* what, bool nullable = true) {
    if (!pointerWord(at, what)) return false;
    if (missionPointer(r, at) < 0) return nullable ? true : fail("Mission %s at %llu is missing", what, at);
    if (!missionText(r, at)) return fail("Mission %s at %llu does not end inside the block", what, at);
    return true;
  }
  bool roomId(uint32_t at, const char* what) {
    int32_t id = missionI32(r, at);
    // -1 means no room. The count is widened to 64 bits so that the comparison with a signed id
    // stays signed.
    if (id < -1 || id >= int64_t(r->tables[MT_ROOM].count))
      return fail("Mission %s at %llu names a room that does not exist", what, at);
    return true;
  }
  // There is no bounds test here: i must be below the table's count, and tables() has already
  // shown that this many records fit the block.
  uint32_t rec(MISSION_TABLE_ID t, uint32_t i) { return r->tables[t].offset + i * kMissionTables[t].stride; }
};

// Has to run before records(), because ref, roomId and rec work from the offsets and counts set
// here. A table whose pointer is null stays empty, with offset and count 0.
bool tables(Checker& c) {
  MISSION_ROOT* r = c.r;
  for (int t = 0; t < MT_COUNT; ++t) {
    const MISSION_TABLE_SPEC& s = kMissionTables[t];
    r->tables[t] = MISSION_TABLE{};
    if (!c.pointerWord(s.pointerAt, s.name)) return false;
    int64_t p = missionPointer(r, s.pointerAt);
    int64_t count;
    if (s.countAt >= 0) {
      count = missionI32(r, uint32_t(s.countAt));
      if (count < 0) return c.fail("Mission table of %s has a negative count (%llu)", s.name, uint64_t(count));
      if (count > 0 && p < 0) return c.fail("Mission table of %s has records but no pointer (%llu)", s.name, 0);
    } else {
      // A table without a count word is taken to run to the end of the block: with 100 bytes left
      // and a stride of 16 that is 6 records. This is a ceiling, not a true count, and records()
      // cuts the level groups shorter where their data stops making sense.
      count = p < 0 ? 0 : int64_t((r->size - uint64_t(p)) / s.stride);
    }
    if (p < 0) continue;
    if (p & 3) return c.fail("Mission table of %s is not on a word boundary (%llu)", s.name, uint64_t(p));
    // Offset and count are stored only once the whole table is known to fit; a pointer beyond the
    // block also fails here, because its offset exceeds the size.
    if (!missionFits(r, uint64_t(p), uint64_t(count) * s.stride))
      return c.fail("Mission table of %s runs outside the block (%llu records)", s.name, uint64_t(count));
    r->tables[t].offset = uint32_t(p);
    r->tables[t].count = uint32_t(count);
  }
  // The ambient record and the model names after the root.
  if (!c.pointerWord(76, "ambient light")) return false;
  r->ambient = missionPointer(r, 76);
  if (r->ambient >= 0 && !missionFits(r, uint64_t(r->ambient), 16))
    return c.fail("Mission %s at %llu runs outside the block", "ambient light", 76);
  r->modelNameCount = 0;
  // The model names have no count either. The list ends at the first word that is not a fix-up
  // leading to a closed string, and Mission_GetModelName takes its limit from this.
  for (uint32_t at = MISSION_ROOT_SIZE; missionFits(r, at, 4) && missionIsFixedUp(r, at) && missionText(r, at); at += 4)
    ++r->modelNameCount;
  return true;
}

// A pointer word that is null, or names a record of the table (nullable) or, with the entry
// tables, a named entry whose word 8 is a MISSION_OBJECT.
bool nullOrRecord(const MISSION_ROOT* r, uint32_t at, MISSION_TABLE_ID t) {
  // An unlisted word passes only when it is 0. Unlike Checker::ref this leaves no message in why,
  // so the caller can refuse one record and carry on with the mission.
  if (!missionIsFixedUp(r, at)) return missionU32(r, at) == 0;
  return missionIndexOf(r, t, missionPointer(r, at)) >= 0;
}
bool nullOrEntry(const MISSION_ROOT* r, uint32_t at) {
  if (!missionIsFixedUp(r, at)) return missionU32(r, at) == 0;
  const int64_t e = missionPointer(r, at);
  bool named = false;
  for (MISSION_TABLE_ID t : {MT_CHARACTER, MT_PLACED, MT_RECORD12}) named = named || missionIndexOf(r, t, e) >= 0;
  // Word 8 is read only once the entry is known to be a record of one of the three tables, which
  // keep their object pointer at that offset. An entry without an object is refused.
  return named && missionIndexOf(r, MT_OBJECT, missionPointer(r, uint32_t(e) + 8)) >= 0;
}
// A word outside the block reads as 0 and so passes as finite; callers hand in offsets within
// records that are known to fit.
bool finite(const MISSION_ROOT* r, uint32_t at, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k)
    if (!std::isfinite(missionF32(r, at + 4 * k))) return false;
  return true;
}
// A matrix whose three rotation rows are of unit length within 1e-3.
bool unitRows(const MISSION_ROOT* r, uint32_t at) {
  if (!finite(r, at, 16)) return false;
  for (uint32_t row = 0; row < 3; ++row) {
    float sum = 0;
    for (uint32_t k = 0; k < 3; ++k) sum += missionF32(r, at + 16 * row + 4 * k) * missionF32(r, at + 16 * row + 4 * k);
    // The test is written as "not within" so that a value that is not a number fails too, and a
    // sum that overflowed to infinity also fails. A row of length 1.0005 passes and one of 1.002
    // does not. The fourth float of a row and the whole fourth row need only be finite.
    if (!(std::fabs(std::sqrt(sum) - 1.0f) <= 1e-3f)) return false;
  }
  return true;
}

// The curves the followers run (the curve effects): a curve whose room is neither -1 nor a mission
// room, or whose chain loops or meets such a curve or a refused one, is logged and never followed
// (the director cameras keep their own checks of it). Each curve is decoded for the followers; one
// not to be followed keeps kNotFollowed as its room.
constexpr int32_t kNotFollowed = INT32_MIN;
void curveChains(MISSION_ROOT* r) {
  const uint32_t n = r->tables[MT_DCAM].count;
  auto at = [r](uint32_t i) { return r->tables[MT_DCAM].offset + 204 * i; };
  auto next = [r, at](uint32_t i) { return missionIndexOf(r, MT_DCAM, missionPointer(r, at(i) + 188)); };
  // A copy: curves ruled out below for their room or their chain stay out of curveRefused, which
  // cameraRecords consults for the camera zones.
  std::vector<uint8_t> bad(r->curveRefused);
  for (uint32_t i = 0; i < n; ++i) {
    const int16_t room = missionI16(r, at(i) + 192);
    if (!bad[i] && (room < -1 || room >= int32_t(r->tables[MT_ROOM].count))) {
      plat_debug_printf("Mission curve %u not followed: room %d", i, int(room));
      bad[i] = 1;
    }
  }
  // Each chain walked once: a curve is good when its chain ends at null through good curves.
  enum : uint8_t { kUnknown, kWalking, kGood, kBad };
  // kWalking marks the curves on the path being walked now, so meeting one means the chain has
  // closed on itself. With links 0 to 1, 1 to 2 and 2 back to 1, the walk from 0 marks all three,
  // meets 1 again and turns all three bad. A later curve leading to 0 stops there at once with the
  // same verdict.
  std::vector<uint8_t> state(n, kUnknown);
  std::vector<uint32_t> path;
  for (uint32_t i = 0; i < n; ++i) {
    path.clear();
    int32_t j = int32_t(i);
    uint8_t verdict = kGood;
    while (j >= 0) {
      const uint8_t st = bad[size_t(j)] ? uint8_t(kBad) : state[size_t(j)];
      if (st == kGood || st == kBad) {
        verdict = st;
        break;
      }
      if (st == kWalking) {
        verdict = kBad;  // round again
        break;
      }
      state[size_t(j)] = kWalking;
      path.push_back(uint32_t(j));
      j = next(uint32_t(j));
    }
    // Whatever ended the walk holds for the whole path, since its curves all lead to that point.
    // No kWalking mark may survive this loop, or the next walk would take it for a loop in the
    // chain.
    for (uint32_t k : path) {
      state[k] = verdict;
      if (verdict == kBad && !bad[k]) {
        plat_debug_printf("Mission curve %u not followed: its chain loops or meets a curve not followed", k);
        bad[k] = 1;
      }
    }
  }
  // The nodes link to one another by address inside this vector, so it gets its full size before
  // any link is set and must not be resized afterwards.
  r->curveNodes.assign(n, CURVE_NODE{});
  for (uint32_t i = 0; i < n; ++i) {
    CURVE_NODE& c = r->curveNodes[i];
    if (bad[i]) {
      c.roomId = kNotFollowed;
      continue;
    }
    float* f = &c.start[0];
    for (uint32_t k = 0; k < 12; ++k) f[k] = missionF32(r, at(i) + 4 + 4 * k);
    c.roomId = missionI16(r, at(i) + 192);
    const int32_t j = next(i);
    // The next curve of a followed curve is itself followed, because a chain that meets a bad
    // curve was turned bad above. A follower therefore need not test for kNotFollowed on the way.
    c.next = j >= 0 ? &r->curveNodes[size_t(j)] : nullptr;
  }
}

// Camera curves (their name, points, orientations and next link), camera points (their object)
// and camera zones (their entries, modes, limit, lead and box): a bad record is logged and
// refused on its own, and the mission plays without it.
void cameraRecords(MISSION_ROOT* r) {
  r->curveRefused.assign(r->tables[MT_DCAM].count, 0);
  for (uint32_t i = 0; i < r->tables[MT_DCAM].count; ++i) {
    const uint32_t o = r->tables[MT_DCAM].offset + 204 * i;
    // A curve may have no name, but a name that is given must end inside the block.
    const bool name = !missionIsFixedUp(r, o) ? missionU32(r, o) == 0 : missionText(r, o) != nullptr;
    if (name && finite(r, o + 4, 12) && unitRows(r, o + 56) && unitRows(r, o + 120) && nullOrRecord(r, o + 188, MT_DCAM))
      continue;
    plat_debug_printf("Mission camera curve %u refused", i);
    r->curveRefused[i] = 1;
  }
  curveChains(r);
  r->cameraPointRefused.assign(r->tables[MT_CAMREC].count, 0);
  for (uint32_t i = 0; i < r->tables[MT_CAMREC].count; ++i) {
    const uint32_t o = r->tables[MT_CAMREC].offset + 32 * i;
    if (missionIsFixedUp(r, o) && missionIndexOf(r, MT_OBJECT, missionPointer(r, o)) >= 0) continue;
    plat_debug_printf("Mission camera point %u refused", i);
    r->cameraPointRefused[i] = 1;
  }
  // The zones come last because they look up cameraPointRefused and curveRefused: a zone that
  // leans on a refused point or curve is refused with it.
  r->zoneRefused.assign(r->tables[MT_DCAMBOX].count, 0);
  for (uint32_t i = 0; i < r->tables[MT_DCAMBOX].count; ++i) {
    const uint32_t o = r->tables[MT_DCAMBOX].offset + 128 * i;
    const int32_t fovMode = missionI32(r, o + 100);
    const float lead = missionF32(r, o + 84);
    // The entries, the camera point and the curve may each be null. The mode must be 0 to 2, the
    // limit at 68 not negative and the lead between 0 and 1; a lead that is not a number fails
    // both of its comparisons.
    bool good = nullOrEntry(r, o) && nullOrEntry(r, o + 56) && nullOrRecord(r, o + 64, MT_CAMREC) &&
                nullOrRecord(r, o + 80, MT_DCAM) && fovMode >= 0 && fovMode <= 2 && missionI32(r, o + 68) >= 0 &&
                lead >= 0.0f && lead <= 1.0f && finite(r, o + 4, 9) && finite(r, o + 40, 3) && finite(r, o + 72, 2);
    const int64_t point = missionPointer(r, o + 64);
    const int32_t pi = missionIndexOf(r, MT_CAMREC, point);
    if (pi >= 0 && r->cameraPointRefused[size_t(pi)]) good = false;
    const int32_t ci = missionIndexOf(r, MT_DCAM, missionPointer(r, o + 80));
    if (ci >= 0 && r->curveRefused[size_t(ci)]) good = false;
    if (good) continue;
    plat_debug_printf("Mission camera zone %u refused", i);
    r->zoneRefused[i] = 1;
  }
}

bool records(Checker& c) {
  MISSION_ROOT* r = c.r;
  static const uint32_t kRoomKinds[][2] = {{4, 84}, {12, 72}, {20, 68}, {28, 72}, {36, 96},
                                           {44, 100}, {52, 76}, {60, 108}, {68, 68}};
  for (uint32_t i = 0; i < r->tables[MT_ROOM].count; ++i) {
    uint32_t o = c.rec(MT_ROOM, i);
    if (!c.text(o, "room name") || !c.ref(o + 76, MT_LEVELGROUP, "room's level group") ||
        !c.text(o + 84, "alert zone"))
      return false;
    // Each pair gives the offset of a list's pointer word and the byte size of its records; the
    // count stands in the word after the pointer. {36, 96} thus reads a pointer at 36, a count at
    // 40 and records of 96 bytes.
    for (auto& k : kRoomKinds)
      if (!c.span(o + k[0], missionI32(r, o + k[0] + 4), k[1], "room's object records")) return false;
    // Force fields (96 bytes: placement, box at 68, name at 92), gun zones (100: box at 68) and
    // guns (76: placement, model name at 68) need finite numbers and names inside the block.
    struct Finite {
      uint32_t list, stride, first, count, nameAt;
      const char* what;
    };
    for (const Finite& f : {Finite{36, 96, 0, 23, 92, "force field"}, Finite{44, 100, 68, 6, 0, "gun zone"},
                            Finite{52, 76, 0, 16, 68, "gun"}}) {
      // The span checks above have shown that these lists lie inside the block, so the loop may
      // step through them by stride alone.
      const int64_t list = missionPointer(r, o + f.list);
      const int32_t n = missionI32(r, o + f.list + 4);
      for (int32_t k = 0; list >= 0 && k < n; ++k) {
        const uint32_t rec = uint32_t(list) + f.stride * uint32_t(k);
        for (uint32_t w = 0; w < f.count; ++w) {
          const uint32_t at = rec + f.first + 4 * w;
          // The 23 words of a force field cover bytes 0 to 91, and word 16 among them is left
          // untested.
          if (f.stride == 96 && at >= rec + 64 && at < rec + 68) continue;  // the field's slot
          if (!std::isfinite(missionF32(r, at))) return c.fail("Mission %s at %llu has a number that is not finite", f.what, rec);
        }
        // A nameAt of 0 means the record has no name to check. A force field may go without one,
        // while a gun must have its model name.
        if (f.nameAt && !c.text(rec + f.nameAt, f.what, f.stride == 76 ? false : true)) return false;
      }
    }
  }
  for (uint32_t i = 0; i < r->tables[MT_OBJECT].count; ++i)
    if (!c.roomId(c.rec(MT_OBJECT, i) + 64, "object room")) return false;
  r->playerCharacter = -1;
  for (uint32_t i = 0; i < r->tables[MT_CHARACTER].count; ++i) {
    uint32_t o = c.rec(MT_CHARACTER, i);
    // The count of 1 makes the type pointer mandatory, whereas the object and the action points
    // may be null.
    if (!c.text(o, "character name", false) || !c.span(o + 4, 1, 204, "character type") ||
        !c.ref(o + 8, MT_OBJECT, "character's object") ||
        !c.span(o + 12, missionI32(r, o + 16), 8, "character's routes") ||
        !c.ref(o + 28, MT_ACTION1, "character's action point") || !c.ref(o + 32, MT_ACTION2, "character's action point"))
      return false;
    int64_t type = missionPointer(r, o + 4);
    if (type >= 0) {
      if (!c.text(uint32_t(type) + 36, "character model name") ||
          !c.span(uint32_t(type) + 180, missionI32(r, uint32_t(type) + 184), 16, "character attachments"))
        return false;
      // The first character whose type has bit 0 set at offset 44 becomes the player; later ones
      // are passed over. Without such a character the index stays -1, and the block is not refused
      // for it.
      if ((missionU32(r, uint32_t(type) + 44) & 1) && r->playerCharacter < 0) r->playerCharacter = int32_t(i);
    }
    int64_t routes = missionPointer(r, o + 12);
    for (int32_t k = 0; routes >= 0 && k < missionI32(r, o + 16); ++k)
      if (!c.ref(uint32_t(routes) + 8 * k, MT_ROUTE, "character's route")) return false;
  }
  for (uint32_t i = 0; i < r->tables[MT_PLACED].count; ++i) {
    uint32_t o = c.rec(MT_PLACED, i);
    if (!c.ref(o + 4, MT_MODELCLASS, "placed object's class") || !c.ref(o + 8, MT_OBJECT, "placed object")) return false;
  }
  for (uint32_t i = 0; i < r->tables[MT_RECORD12].count; ++i)
    if (!c.ref(c.rec(MT_RECORD12, i) + 8, MT_OBJECT, "record's object")) return false;
  for (uint32_t i = 0; i < r->tables[MT_MODELCLASS].count; ++i)
    if (!c.text(c.rec(MT_MODELCLASS, i) + 4, "model class name")) return false;
  for (uint32_t i = 0; i < r->tables[MT_SCRIPT].count; ++i)
    if (!c.pointerWord(c.rec(MT_SCRIPT, i) + 4, "script code")) return false;
  for (uint32_t i = 0; i < r->tables[MT_TRIGGER].count; ++i) {
    uint32_t o = c.rec(MT_TRIGGER, i);
    int32_t type = missionI32(r, o + 12);
    // The type indexes kTriggerParamCount just below, so it has to be checked before the parameter
    // list is measured.
    if (type < 0 || type >= TRIGGER_TYPE_COUNT) return c.fail("Mission %s at %llu has an unknown type", "trigger", o);
    if (!c.pointerWord(o + 4, "trigger subject") || !c.ref(o + 8, MT_SCRIPT, "trigger script") ||
        !c.span(o + 20, kTriggerParamCount[type], 4, "trigger parameters") ||
        !c.ref(o + 32, MT_CHARGROUP, "trigger group"))
      return false;
    // The subject may point at any kind of data, so no table is tested; it is only required that
    // four bytes can be read there.
    if (missionPointer(r, o + 4) >= 0 && !missionFits(r, uint64_t(missionPointer(r, o + 4)), 4))
      return c.fail("Mission %s at %llu runs outside the block", "trigger subject", o);
  }
  // A route without points, with a count of 0 or below, or with a point in no room or not finite
  // is refused on its own when the block is read (aiRouteCheckAll); points that run outside the
  // block or name no object are damage to the block.
  for (uint32_t i = 0; i < r->tables[MT_ROUTE].count; ++i) {
    uint32_t o = c.rec(MT_ROUTE, i);
    int32_t n = missionI32(r, o + 8);
    if (!c.pointerWord(o + 4, "route points")) return false;
    int64_t p = missionPointer(r, o + 4);
    if (p < 0 || n <= 0) continue;
    if (!c.span(o + 4, n, 24, "route points")) return false;
    for (int32_t k = 0; k < n; ++k)
      if (!c.ref(uint32_t(p) + 24 * k + 16, MT_OBJECT, "route point object")) return false;
  }
  // A weapon record whose name does not end in the block, whose numbers are not finite or whose
  // rate of fire is below 0 is logged and refused on its own.
  r->weaponRefused.assign(r->tables[MT_WEAPON].count, 0);
  for (uint32_t i = 0; i < r->tables[MT_WEAPON].count; ++i) {
    const uint32_t o = c.rec(MT_WEAPON, i);
    if (!c.pointerWord(o, "weapon name") || !c.pointerWord(o + 4, "weapon model")) return false;
    // The name is required, the model may be null. Mission_FindWeaponRecord skips the records
    // marked here.
    bool good = missionText(r, o) != nullptr && (missionPointer(r, o + 4) < 0 || missionText(r, o + 4));
    for (uint32_t f : {20u, 24u, 28u, 36u, 44u}) good = good && std::isfinite(missionF32(r, o + f));
    good = good && missionF32(r, o + 20) >= 0;
    if (!good) {
      plat_debug_printf("Mission weapon record %u refused", i);
      r->weaponRefused[i] = 1;
    }
  }
  for (uint32_t i = 0; i < r->tables[MT_LEVELGROUP].count; ++i) {
    uint32_t o = c.rec(MT_LEVELGROUP, i);
    // The group table has no count: a damaged word past the last group stops the table there.
    if (!c.pointerWord(o + 4, "group") || !c.pointerWord(o + 12, "group")) {
      r->tables[MT_LEVELGROUP].count = i;
      // fail keeps the first message it gets, so this one has to be cleared: otherwise a later
      // real failure would report the end of the group table as its cause.
      c.why = nullptr;
      break;
    }
  }
  // A second pass, made once the count is final: a companion pointer to a record that has just
  // been cut off no longer names a group and refuses the block.
  for (uint32_t i = 0; i < r->tables[MT_LEVELGROUP].count; ++i) {
    uint32_t o = c.rec(MT_LEVELGROUP, i);
    if (!c.ref(o + 4, MT_LEVELGROUP, "companion group") || !c.text(o + 12, "group file name")) return false;
  }
  for (uint32_t i = 0; i < r->tables[MT_ITEMKIND].count; ++i) {
    uint32_t o = c.rec(MT_ITEMKIND, i);
    if (!c.span(o, 1, 12, "item kind record")) return false;
    int64_t p = missionPointer(r, o);
    if (p >= 0 && !c.ref(uint32_t(p) + 8, MT_OBJECT, "item kind object")) return false;
  }
  for (uint32_t i = 0; i < r->tables[MT_OBJPOINT].count; ++i)
    if (!c.ref(c.rec(MT_OBJPOINT, i), MT_OBJECT, "object point") ||
        !c.ref(c.rec(MT_OBJPOINT, i) + 40, MT_CHARGROUP, "alarm point group"))
      return false;
  for (uint32_t i = 0; i < r->tables[MT_PSYS].count; ++i)
    if (!c.text(c.rec(MT_PSYS, i), "particle placement name")) return false;
  for (uint32_t i = 0; i < r->tables[MT_SECCAM].count; ++i)
    if (!c.ref(c.rec(MT_SECCAM, i), MT_OBJECT, "security camera") ||
        !c.ref(c.rec(MT_SECCAM, i) + 28, MT_CHARGROUP, "security camera guards"))
      return false;
  for (uint32_t i = 0; i < r->tables[MT_CHARGROUP].count; ++i) {
    uint32_t o = c.rec(MT_CHARGROUP, i);
    int32_t n = missionI32(r, o + 8);
    if (!c.span(o + 4, n, 8, "group members")) return false;
    int64_t p = missionPointer(r, o + 4);
    for (int32_t k = 0; p >= 0 && k < n; ++k)
      if (!c.ref(uint32_t(p) + 8 * k, MT_CHARACTER, "group member")) return false;
  }
  for (MISSION_TABLE_ID t : {MT_ACTION1, MT_ACTION2})
    for (uint32_t i = 0; i < r->tables[t].count; ++i) {
      uint32_t o = c.rec(t, i);
      if (!c.span(o, 1, 16, "action point") || !c.ref(o + 4, MT_CHARACTER, "action point holder")) return false;
      int64_t p = missionPointer(r, o);
      if (p >= 0 && !c.ref(uint32_t(p) + 8, MT_OBJECT, "action point object")) return false;
    }
  for (uint32_t i = 0; i < r->tables[MT_BBOX].count; ++i) {
    uint32_t o = c.rec(MT_BBOX, i);
    if (!c.ref(o, MT_OBJECT, "box subject") || !c.text(o + 32, "box name")) return false;
  }
  cameraRecords(r);
  return true;
}
}  // namespace

// Answers null when the mission is good, otherwise the reason, which for a failed check lies in a
// static buffer that the next failing check overwrites. The size test comes first because the
// root's words are read at fixed offsets.
const char* missionValidate(MISSION_ROOT* root) {
  if (!root || !root->data || root->size < MISSION_ROOT_SIZE) return "Mission data is shorter than its root";
  Checker c{root, nullptr, gWhy};
  if (!tables(c) || !records(c)) return c.why;
  // These arrays run parallel to their tables and are indexed by record number, so they are sized
  // only after the counts have been settled. Every entry starts null.
  root->created.assign(root->tables[MT_OBJECT].count, nullptr);
  root->characterTriangle.assign(root->tables[MT_CHARACTER].count, nullptr);
  root->routeTriangle.assign(root->tables[MT_ROUTE].count, nullptr);
  // The scripts and routes are looked at last, with tables and arrays in place. Neither call can
  // refuse the mission here, since nothing it might answer is used.
  executorVerifyScripts(root);
  aiRouteCheckAll(root);
  return nullptr;
}

// ---------------------------------------------------------------- reading

namespace {
// The root refers to body without copying it, so body must stay in place as long as the root does.
// On failure the answer is null and why says what was wrong.
std::unique_ptr<MISSION_ROOT> makeRoot(uint8_t* body, uint32_t size, const uint8_t* fixups, uint32_t count,
                                       const char** why) {
  auto root = std::make_unique<MISSION_ROOT>();
  root->data = body;
  root->size = size;
  // One bit per word, rounded up to whole 64-bit elements: a block of 1000 bytes has 250 words and
  // needs 4 elements.
  root->fixed.assign((size_t(size) / 4 + 63) / 64, 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot = le::u32(fixups + 4 * i);
    if (slot == CHUNK_SKIP_FIXUP) continue;
    // The chunk layer has checked that every slot lies inside and is listed once; a slot that
    // is not word aligned cannot be read as a pointer word here.
    if (slot & 3) {
      *why = "Mission fix-up slot is not on a word boundary";
      return nullptr;
    }
    // slot >> 8 is the word number divided by 64, the same mapping that missionIsFixedUp reads;
    // the two must change together.
    root->fixed[slot >> 8] |= uint64_t(1) << ((slot >> 2) & 63);
  }
  // The assignment inside the condition is intended: on success why is left null.
  if ((*why = missionValidate(root.get()))) return nullptr;
  return root;
}
}  // namespace

std::unique_ptr<MISSION_ROOT> missionAdoptBlock(uint8_t* body, uint32_t size, const uint8_t* fixups,
                                                uint32_t fixupCount, const char** why) {
  *why = nullptr;
  CHUNK_HEADER h;
  h.size = size;
  h.fixupCount = uint16_t(fixupCount);
  // The header's fix-up count has 16 bits, so 65537 would have been stored as 1. The length test
  // stands first, and the shortened count is never used for a list that long.
  if (fixupCount > 0xFFFF || (*why = chunkApplyFixups(h, body, fixups))) {
    if (!*why) *why = "Mission fix-up list is too long";
    return nullptr;
  }
  return makeRoot(body, size, fixups, fixupCount, why);
}

// Works through the chunks until "TERM" or the end of the data. Unknown ids, another editor
// version, a chunk cut short or a block that fails its checks refuse the whole file, even if an
// earlier block was good.
std::unique_ptr<MISSION_ROOT> missionReadStream(const uint8_t* data, size_t size, const char** why) {
  static const char* const kLoadError = "Level Load error";
  static char versionText[96];
  *why = nullptr;
  std::unique_ptr<MISSION_ROOT> root;
  size_t pos = 0;
  for (;;) {
    // A header that cannot be read in full ends the file, as "TERM" does.
    if (pos > size || size - pos < CHUNK_HEADER_SIZE) break;
    CHUNK_HEADER h = chunkDecodeHeader(data + pos);
    pos += CHUNK_HEADER_SIZE;
    if (h.id == CHUNK_TERM) break;
    if (h.id != chunkId("DSMW")) {
      *why = "Unknown chunk type...\n";
      return nullptr;
    }
    if (h.version != MISSION_EDITOR_VERSION) {
      std::snprintf(versionText, sizeof versionText, "NEWCPE ID:%d  EDITOR Mission ID:%d out of date",
                    int(MISSION_EDITOR_VERSION), int(h.version));
      *why = versionText;
      return nullptr;
    }
    uint64_t list = uint64_t(h.fixupCount) * 4;
    // Room is measured by subtraction so that large sizes cannot wrap. The second comparison
    // relies on the first: only when the list fits is size - pos - list not negative.
    if (size - pos < list || size - pos - list < h.size) {
      *why = kLoadError;
      return nullptr;
    }
    const uint8_t* fixups = data + pos;
    const uint8_t* body = fixups + list;
    pos += list + h.size;
    if (const char* bad = chunkApplyFixups(h, body, fixups)) {
      *why = bad;
      return nullptr;
    }
    // The root needs memory of its own, because the caller's buffer goes away after reading. At
    // least one byte is allocated, so an empty body still has an address and is then refused as
    // shorter than its root.
    auto block = std::make_unique<uint8_t[]>(h.size ? h.size : 1);
    if (h.size) std::memcpy(block.get(), body, h.size);
    std::unique_ptr<MISSION_ROOT> next = makeRoot(block.get(), h.size, fixups, h.fixupCount, why);
    if (!next) return nullptr;
    // Ownership passes over only after the checks; when makeRoot refuses the block, the copy is
    // freed on return.
    next->owned = std::move(block);
    // An earlier block is freed here: only the last one is the mission.
    root = std::move(next);
  }
  // A file without a mission block has nothing to start.
  if (!root) *why = kLoadError;
  return root;
}

// Puts a language letter before the extension of challenge files: "data\a_challenge.dsm" becomes
// "data\a_challengeG.dsm" for language 3. Language 0, names without "_challenge" and names without
// a dot are copied unchanged; a language other than 0 to 4 gets E.
void missionLanguageName(const char* name, int32_t language, char* out, size_t outSize) {
  if (!outSize) return;
  std::snprintf(out, outSize, "%s", name ? name : "");
  if (language == 0 || !std::strstr(out, "_challenge")) return;
  char* dot = std::strrchr(out, '.');
  if (!dot) return;
  char letter = language == 1 ? 'F' : language == 2 ? 'S' : language == 3 ? 'G' : language == 4 ? 'I' : 'E';
  size_t at = size_t(dot - out);
  // Writing starts at the dot, so the size passed is what remains of the buffer from there; a name
  // that does not fit is cut short, not written past the end.
  std::snprintf(dot, outSize - at, "%c.dsm", letter);
}

MISSION_ROOT* Mission_ReadDsm(const char* name) {
  const char* why = nullptr;
  std::unique_ptr<MISSION_ROOT> root;
  // A block already in memory takes precedence, and the name is then not used at all.
  if (gMissionData) {
    root = missionAdoptBlock(gMissionData, gMissionDataSize, gMissionFixups, gMissionFixupCount, &why);
  } else {
    char path[256];
    missionLanguageName(name, gTextLanguage, path, sizeof path);
    PCFILE* f = plat_file_exists(path) ? chunkFileOpen(path) : nullptr;
    // A size of all ones is treated like an empty file, so neither value reaches the allocation
    // below.
    if (!f || f->size == 0 || f->size == 0xFFFFFFFFu) {
      why = "Level Load error";
    } else {
      // The whole file at once: a header or body cut short is then a load error, not a read
      // past the end.
      std::vector<uint8_t> bytes(f->size);
      uint32_t got = chunkFileRead(f, f->size, bytes.data());
      // The count actually read is passed on, not the file's size, so a short read ends the stream
      // early and no unread bytes are parsed.
      root = missionReadStream(bytes.data(), got, &why);
    }
    if (f) chunkFileClose(f);
  }
  if (!root) {
    plat_debug_printf("%s", why ? why : "Level Load error");
    return nullptr;
  }
  // The previous mission is freed only here, after the new one has passed; a failed read leaves
  // the old one standing. Any address taken from the old block is dead from this point.
  gMissionRootOwner = std::move(root);
  gMissionRoot = gMissionRootOwner.get();
  gRoomLevelData = gMissionRoot;
  return gMissionRoot;
}

// The two plain pointers are cleared before the block is freed, so neither is left pointing at
// released memory.
void Mission_FreeRoot() {
  gMissionRoot = nullptr;
  gRoomLevelData = nullptr;
  gMissionRootOwner.reset();
}

// ---------------------------------------------------------------- records

LEVEL_GROUP* Mission_GetRoomLevelGroup(int32_t roomId) {
  int64_t room = missionRecord(gMissionRoot, MT_ROOM, roomId);
  if (room < 0) return nullptr;
  return reinterpret_cast<LEVEL_GROUP*>(missionAddress(gMissionRoot, missionPointer(gMissionRoot, uint32_t(room) + 76)));
}

int32_t Mission_GetRoomIndex(const void* room) {
  return missionIndexOf(gMissionRoot, MT_ROOM, missionOffsetOf(gMissionRoot, room));
}

int32_t Mission_IsRoomLoaded(int32_t roomId) {
  // Rooms built without mission data (tools, tests of the rooms alone) stand loaded.
  if (!gMissionRoot) return 1;
  // The answer is byte 8 of the room's group record, so the rooms of one group count as loaded
  // together. A room without a group reads 0, not loaded.
  LEVEL_GROUP* g = Mission_GetRoomLevelGroup(roomId);
  return g ? missionU8(gMissionRoot, uint32_t(missionOffsetOf(gMissionRoot, g)) + 8) : 0;
}

const char* Mission_GetModelName(int32_t n) {
  if (!gMissionRoot || n < 0 || uint32_t(n) >= gMissionRoot->modelNameCount) return nullptr;
  return missionText(gMissionRoot, MISSION_ROOT_SIZE + 4 * uint32_t(n));
}

// An unknown or null name gets the first record that was not refused, so null means only that no
// usable weapon record exists. A caller that needs an exact match must compare the name itself.
const uint8_t* Mission_FindWeaponRecord(const char* name) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || r->tables[MT_WEAPON].count == 0) return nullptr;  // never the table's own address
  const uint8_t* first = nullptr;
  for (uint32_t i = 0; i < r->tables[MT_WEAPON].count; ++i) {
    if (i < r->weaponRefused.size() && r->weaponRefused[i]) continue;
    uint32_t o = r->tables[MT_WEAPON].offset + 56 * i;
    if (!first) first = r->data + o;
    const char* n = missionText(r, o);
    if (n && name && std::strcmp(n, name) == 0) return r->data + o;
  }
  return first;
}

CURVE_NODE* Mission_CurveNodes(int64_t curveOffset) {
  MISSION_ROOT* r = gMissionRoot;
  // Null for an offset that is not the start of a curve record and for a curve that curveChains
  // ruled out.
  const int32_t i = r ? missionIndexOf(r, MT_DCAM, curveOffset) : -1;
  if (i < 0 || size_t(i) >= r->curveNodes.size() || r->curveNodes[size_t(i)].roomId == kNotFollowed) return nullptr;
  // The lengths are the mission start's measure: taken along the chain as it is asked for.
  CURVE_NODE* first = &r->curveNodes[size_t(i)];
  uint32_t steps = 0;
  for (CURVE_NODE* c = first; c && steps < r->tables[MT_DCAM].count; c = c->next, ++steps) {
    // The links point into the curveNodes vector, so the difference from its start is the curve's
    // index and leads back to its record.
    const uint32_t at = r->tables[MT_DCAM].offset + 204 * uint32_t(c - r->curveNodes.data());
    c->segmentLength = missionF32(r, at + 184);
  }
  return first;
}

// Answers the address of the slot, not its content, so the caller can read or set the object made
// for a mission object. Null when the address is not the start of an object record.
LEVEL_OBJECT** Mission_CreatedSlot(const void* missionObject) {
  int32_t i = missionIndexOf(gMissionRoot, MT_OBJECT, missionOffsetOf(gMissionRoot, missionObject));
  return i < 0 || size_t(i) >= gMissionRoot->created.size() ? nullptr : &gMissionRoot->created[size_t(i)];
}

// ---------------------------------------------------------------- acts, titles and the end

namespace {
// By mission number (0..8): the text of its first part, its first start point and the text of
// its last part. Missions 5 and 6 have no part texts.
constexpr int32_t kMissionTableCount = 9;
constexpr int32_t kFirstPartText[kMissionTableCount] = {79, 345, 355, 361, 366, -1, -1, 373, 375};
constexpr int32_t kFirstStartPoint[kMissionTableCount] = {32, 29, 55, 0, 16, 46, 0, 67, 79};
constexpr int32_t kLastPartText[kMissionTableCount] = {375, 354, 359, 365, 372, -1, -1, 374, 375};
constexpr int32_t kDebugStartPoint = 15;
constexpr float kEndDelay = 3.0f;
constexpr float kCombatMusicHold = 5.0f;
constexpr uint32_t kFightingStateFlags = 0x8846728u;
constexpr int32_t kMusicCalm = 0, kMusicCombat = 7;

struct MISSION_FLOW {
  float endDelay = 0.0f;
  int32_t result = 0;
  // 0 before anything is shown, 1 after the title, 2 once the objective has had its turn;
  // Mission_ResetTitles starts it again.
  int8_t titleCounter = 0;
  float titleTimer = 0.0f;
  float combatTimer = 0.0f;
  int32_t partText = -1;
  int32_t partNumber = 0;
  uint32_t objectiveSound = 0;
};
MISSION_FLOW gFlowState;
char gActImageData[64];

int32_t missionNumber() { return int32_t(gMission & 0xFFFF); }
bool challenge() { return (gGameFlags & GAME_FLAG_CHALLENGE) != 0; }
// The challenge index and the medal share gGameFlags bits 6-8 (a signed 3-bit number).
int32_t challengeBits() { return int32_t(int8_t(uint8_t(((gGameFlags >> 6) & 7u) << 5)) >> 5); }

const char* uiText(int32_t n) {
  // Never null: a missing table, an index out of range or an empty entry gives an empty string,
  // which partTextIndex relies on when it steps back over missing texts.
  return gTextTable && n >= 0 && n < TEXT_UI_COUNT && gTextTable[n] ? gTextTable[n] : "";
}

// The part title of a start point of a mission: the part text the start point falls on, or the
// last non-empty one before it, never before the mission's first part text nor past its last.
// Answers the text index (-1 for a mission without part texts) and the part number.
int32_t partTextIndex(int32_t mission, int32_t startPoint, int32_t back, int32_t* part) {
  *part = 0;
  // part is already 0 here, so a mission without part texts answers -1 together with part 0.
  if (mission < 0 || mission >= kMissionTableCount || kFirstPartText[mission] < 0) return -1;
  const int32_t first = kFirstPartText[mission], last = kLastPartText[mission];
  const int32_t offset = startPoint - back - kFirstStartPoint[mission];
  // For mission 1, start point 34 and back 0 this gives 345 + 34 - 29 = 350. Start point 60 would
  // give 376 and is held at the last text, 354.
  int32_t index = std::clamp(first + offset, first, last);
  while (index > first && !*uiText(index)) --index;
  *part = index - first + 1;
  // Mission 1 has several texts to a part: 345 and 346 are part 1, 347 to 349 part 2, 350 to 353
  // part 3 and 354 part 4. In the other missions every text counts as a part.
  if (mission == 1) *part = index >= 354 ? 4 : index >= 350 ? 3 : index >= 347 ? 2 : 1;
  return index;
}

const char* objectiveField(int64_t record, uint32_t field) {
  return record < 0 ? nullptr : missionText(gMissionRoot, uint32_t(record) + field);
}
}  // namespace

int32_t Mission_GetActIndex() {
  const int32_t n = missionNumber();
  return n >= 5 && n <= 7 ? 4 : n - 1;
}
// Mission 4 is followed by 7, passing over missions 5 and 6, which have no part texts.
int32_t Mission_GetNextMission() {
  const int32_t n = missionNumber();
  return n == 4 ? 7 : n + 1;
}
// Missions 7 and 8 become 5 and 6, and the function below turns 5 and 6 back into 7 and 8. Numbers
// below 5 are the same on both sides.
int32_t Mission_MissionToAct(int32_t n) { return n < 5 ? n : n - 2; }
int32_t Mission_ActToMission(int32_t n) { return n < 5 ? n : n + 2; }

const char* Mission_GetTitleText() {
  if (challenge()) return uiText(TEXT_CHALLENGE_NAME_FIRST + challengeBits());
  return uiText(TEXT_MISSION_NAME_FIRST + Mission_MissionToAct(missionNumber()));
}

// More than a lookup: it records the text and part in gFlowState and sets gActPart. The challenge
// and debug returns come before that and leave the earlier values standing.
const char* Mission_GetObjectiveText(int32_t back) {
  if (challenge()) return nullptr;
  if (gStartPoint == kDebugStartPoint) return uiText(TEXT_DEBUG_START_POINT);
  int32_t part = 0;
  const int32_t index = partTextIndex(missionNumber(), gStartPoint, back, &part);
  gFlowState.partText = index;
  gFlowState.partNumber = part;
  gActPart = part;
  return index < 0 ? "" : uiText(index);
}

// The same lookup for any mission and start point, without touching gFlowState or gActPart, so a
// menu can ask about parts that are not being played.
const char* Mission_GetStartPointObjectiveText(int32_t mission, int32_t startPoint) {
  if (startPoint == kDebugStartPoint) return uiText(TEXT_DEBUG_START_POINT);
  int32_t part = 0;
  const int32_t index = partTextIndex(mission, startPoint, 0, &part);
  return index < 0 ? "" : uiText(index);
}

const char* Mission_GetLastPartText() {
  const int32_t n = missionNumber();
  if (challenge() || n < 0 || n >= kMissionTableCount || kLastPartText[n] < 0) return nullptr;
  return uiText(kLastPartText[n]);
}

const int32_t* Mission_GetLevelSelectStartPoints(int32_t act) {
  // Each act's parts, by the first start point of each of its part texts.
  static const int32_t kActs[6][MISSION_LEVEL_SELECT_POINTS + 1] = {
      {29, 31, 34, 38, -1}, {55, 56, 57, 58, 59, -1}, {0, 1, 2, 3, 4, -1},
      {16, 17, 18, 19, 20, 21, 22, -1}, {67, 68, -1}, {79, -1}};
  static const int32_t kNone[1] = {-1};
  // The lists end with -1. An act outside 1 to 6 gets a list holding only that mark, so a caller's
  // loop ends at once without a null test.
  return act >= 1 && act <= 6 ? kActs[act - 1] : kNone;
}

void* Mission_FindCurrentObjective() {
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return nullptr;
  for (uint32_t i = 0; i < r->tables[MT_OBJECTIVE].count; ++i) {
    const uint32_t o = r->tables[MT_OBJECTIVE].offset + 20 * i;
    // The table's order decides: the first objective of the current start point whose done word at
    // 16 is still 0 is the current one.
    if (missionI32(r, o + 4) == gStartPoint && missionU32(r, o + 16) == 0) return r->data + o;
  }
  return nullptr;
}

// The done marks live in the mission block itself, so they last as long as the block does and must
// be cleared when the same block is played again.
void Mission_ResetObjectives() {
  MISSION_ROOT* r = gMissionRoot;
  if (!r) return;
  for (uint32_t i = 0; i < r->tables[MT_OBJECTIVE].count; ++i)
    missionPut32(r, r->tables[MT_OBJECTIVE].offset + 20 * i + 16, 0);
}

// Lists finished and unfinished objectives of the current start point, in table order, and stops
// when max rows are filled. The answer is the number of rows written.
int32_t Mission_GetStartPointObjectives(MISSION_OBJECTIVE_ROW* rows, int32_t max) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || !rows) return 0;
  int32_t n = 0;
  for (uint32_t i = 0; i < r->tables[MT_OBJECTIVE].count && n < max; ++i) {
    const uint32_t o = r->tables[MT_OBJECTIVE].offset + 20 * i;
    if (missionI32(r, o + 4) != gStartPoint) continue;
    const char* text = missionText(r, o);
    rows[n++] = {text ? text : "", missionU32(r, o + 16) != 0 ? 1 : 0};
  }
  return n;
}

void Mission_CompleteObjective(void* objective) {
  const int64_t o = missionOffsetOf(gMissionRoot, objective);
  // A null or foreign address ends here before anything is written. An objective that is already
  // done is not turned away: its message and sound come again.
  if (missionIndexOf(gMissionRoot, MT_OBJECTIVE, o) < 0) return;
  // The mark has to be set before the search below, or Mission_FindCurrentObjective could answer
  // this same objective as the next one.
  missionPut32(gMissionRoot, uint32_t(o) + 16, 1);
  const char* done = objectiveField(o, 8);
  textAddMessage(done ? done : uiText(TEXT_OBJECTIVE_COMPLETED), 4.0f, 1);
  if (void* next = Mission_FindCurrentObjective())
    if (const char* text = objectiveField(missionOffsetOf(gMissionRoot, next), 0)) textAddMessage(text, 5.0f, 0);
  const int32_t sound = missionI32(gMissionRoot, uint32_t(o) + 12);
  // A sound number of -1 means the objective has no sound of its own.
  if (sound != -1)
    if (SNDSCRIPT_INSTRUCTION* s = scriptSound(sound))
      gFlowState.objectiveSound = sndemit_play_global_soundscript(nullptr, s, 1.0f, __FILE__, __LINE__);
}

void Mission_ShowNextObjective(int32_t index) {
  // An index outside the table travels through as -1 and then null, which
  // Mission_CompleteObjective ignores.
  Mission_CompleteObjective(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_OBJECTIVE, index)));
}

void Mission_ResetTitles() {
  gFlowState.titleCounter = 0;
  gFlowState.titleTimer = 0.0f;
}

void Mission_UpdateTitlesAndMusic() {
  MISSION_FLOW& f = gFlowState;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  // The title clock runs only while these conditions hold. When a director camera takes over
  // outside a challenge the time stands still and resumes later, so the titles are delayed, not
  // lost.
  if (f.titleCounter < 2 && (challenge() || !gDirectorCamActive) && hero && hero->ai && hero->ai->steerMode != 2 &&
      (!(hero->worldFlags & 0x1000u) || voidArenaIsHeroOnGun())) {
    f.titleTimer += gFrameTime;
    if (f.titleCounter == 0 && f.titleTimer >= 1.0f) {
      textAddMessage(challenge() ? Mission_GetTitleText() : Mission_GetObjectiveText(0), 4.0f, 1);
      ++f.titleCounter;
    } else if (f.titleCounter == 1 && f.titleTimer >= 5.0f) {
      const int64_t o = missionOffsetOf(gMissionRoot, Mission_FindCurrentObjective());
      if (const char* text = objectiveField(o, 0)) {
        char line[TEXT_MESSAGE_LENGTH];
        std::snprintf(line, sizeof line, "%s", text);
        textAddMessage(line, 5.0f, 0);
      }
      // The counter moves on even when there is no objective text, so the search is not repeated
      // each frame.
      ++f.titleCounter;
    }
  }
  int32_t fighting = 0;
  for (int32_t i = 0; i < gCharacterCount && i < CS_MAX_CHARACTERS; ++i) {
    const LEVEL_OBJECT* c = gCharacterList[i];
    if (!stateAiIsActive(c)) continue;
    const CONTROL_STATE* s = c->ai->currentState;
    const CONTROL_STATE* rest = c->ai->stateDef ? c->ai->stateDef->defaultState : nullptr;
    // A state with fighting flags does not count when it is the character's own default state;
    // otherwise such a character would keep the combat music on for good.
    if ((s->stateFlags & kFightingStateFlags) && s != rest) ++fighting;
  }
  if (fighting) {
    f.combatTimer = 0.0f;
    // Combat music starts only over the calm kind, so any other music the mission has chosen is
    // left playing.
    if (gMusicKind == kMusicCalm) musicPlayKindForMission(kMusicCombat, -1);
  } else {
    f.combatTimer += gFrameTime;
    // Calm music returns after five seconds without a fight. One fighting character sets the clock
    // back to 0, so short pauses do not make the music flip to and fro.
    if (gMusicKind == kMusicCombat && f.combatTimer >= kCombatMusicHold) musicPlayKindForMission(kMusicCalm, -1);
  }
}

// A result of 0 only raises the failed flag, with no delay and no banner. Any other result takes
// control from the hero and starts the three-second end, and the first such result stands: later
// calls return early.
void Mission_End(int32_t result) {
  if (result == 0) {
    gGameFlags |= GAME_FLAG_MISSION_FAILED;
    return;
  }
  if (gGameFlags & GAME_FLAG_MISSION_END) return;
  gFlowState.result = result;
  gHarekControlTaken = 1;
  gGameFlags |= GAME_FLAG_MISSION_END;
  gFlowState.endDelay = kEndDelay;
}

int32_t Mission_EndResult() { return gFlowState.result; }

// Meant for the time after Mission_End has set the delay: the delay starts at 0, so a call before
// that would raise the leave flag at once. A restart asked for under the game handler skips the
// wait.
void Mission_UpdateEnd() {
  gFlowState.endDelay -= gFrameTime;
  const bool restarting = gMissionRestartFlag && gFeGameHandler && mainCurrentHandler() == gFeGameHandler;
  if (gFlowState.endDelay <= 0.0f || restarting) gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
}

const char* Mission_EndBannerText() {
  // The text shows for 16 frames and is hidden for the next 16, which makes the banner blink.
  // Outside the mission's end there is no text.
  if (!(gGameFlags & GAME_FLAG_MISSION_END) || gFrameCount % 32 >= 16) return nullptr;
  return uiText(gFlowState.result == 1 ? TEXT_MISSION_COMPLETE : TEXT_MISSION_FAILURE);
}

void Mission_DrawEndBanner() {
  PrintSetFont(0x75);
  PrintSetColour(0x60, 0xE0, 0xE0, 0x80);
  PrintSetScale(1.0f, 1.0f);
  PrintSetGlowMode(2);
  if (const char* text = Mission_EndBannerText()) PrintXCentred(text, 60, 0, nullptr);
  // The glow mode is put back to 0 even on blinked-out frames, so it does not carry over to later
  // printing.
  PrintSetGlowMode(0);
}

const char* Mission_LoadActTexturePack() {
  int32_t act;
  if (challenge()) {
    // Challenge indexes 0 to 2 become 7 to 9, past the six act pictures, and pick their name from
    // kChallenge by act - 7.
    act = challengeBits() + 7;
  } else {
    act = missionNumber();
    // Missions 7 and 8 show the pictures of acts 5 and 6; without this step they would fall into
    // the challenge range below.
    if (act == 7 || act == 8) act -= 2;
  }
  static const char* const kChallenge[3] = {"ChallengeBronze.xpr", "ChallengeSilver.xpr", "ChallengeGold.xpr"};
  char name[32];
  if (act >= 1 && act <= 6) std::snprintf(name, sizeof name, "act%d.xpr", act);
  else if (act >= 7 && act <= 9) std::snprintf(name, sizeof name, "%s", kChallenge[act - 7]);
  else std::snprintf(name, sizeof name, "titlescreen.xpr");
  // The plain data path is filled even when the language function supplies the answer, because
  // Mission_ActImageDataPath hands it out separately.
  std::snprintf(gActImageData, sizeof gActImageData, "data\\%s", name);
  return gFeLanguageFilePath ? gFeLanguageFilePath(name) : gActImageData;
}

const char* Mission_ActImageDataPath() { return gActImageData; }

void Mission_ShowActImage() {
  char pack[256];
  const char* path = Mission_LoadActTexturePack();
  // The path is copied because the returned pointer may lead to gActImageData, a shared buffer
  // that the next Mission_LoadActTexturePack call rewrites. A null path becomes an empty name.
  std::snprintf(pack, sizeof pack, "%s", path ? path : "");
  if (xpr_file_size(pack) > 0) {
    xbox_show_quickie_image(pack);
    return;
  }
  // A data set without the act's picture shows the title screen's still instead.
  plat_debug_printf("Mission: the act's picture %s is missing\n", pack);
  const char* title = gFeLanguageFilePath ? gFeLanguageFilePath("TITLESCREEN.tga") : nullptr;
  if (title) xbox_show_quickie_image(title);
}

// ---------------------------------------------------------------- strike levels

uint8_t gStrikeLevelRedraw = 0;

namespace {
// The dog tags that raise the strike level from 0, 1 and 2 (a fourth value stands after them).
constexpr int32_t kStrikeThresholds[4] = {10, 30, 60, 300};
constexpr int32_t kLastMission = 8;
// The dog tags banked in the saved progress, and those of this mission not banked yet.
int32_t strikePoints() { return gDogTagTotal; }
int32_t strikeBonus() {
  // A negative count is taken as 0, so the running total never falls below the banked tags.
  return std::max<int32_t>(le::i16(gMissionStats.block + MISSION_STATS_DOG_TAGS), 0);
}
}  // namespace

// Not a pure question: in the last mission it also sets the strike level to 3. Once the top level
// is reached it answers 1, which Mission_CheckStrikeLevel reads as nothing left to raise.
int32_t Mission_StrikePointsToNextLevel() {
  if (missionNumber() == kLastMission) {
    gStrikeLevel = 3;
    return 1;
  }
  if (gStrikeLevel > 2) return 1;
  // At level 1 with 25 banked tags the answer is 30 - 25 = 5; 0 or less means the next level is
  // due. A negative level is treated as 0 so that it cannot index before the table.
  return kStrikeThresholds[std::max(gStrikeLevel, 0)] - strikePoints();
}

void Mission_UpdateStrikeLevel() {
  const int32_t points = strikePoints();
  // The level comes from the banked tags alone and can jump several steps: 65 tags give 3 from any
  // level. It is never 0 here, as fewer than 30 tags give 1, so Mission_CheckStrikeLevel first
  // makes sure that a threshold has been reached.
  gStrikeLevel = points < kStrikeThresholds[1] ? 1 : points < kStrikeThresholds[2] ? 2 : 3;
  gStrikeLevelRedraw = 1;
}

// True only on the exact number, counting tags not yet banked: 25 banked and 5 new give 30 and
// answer 1, while 31 answers 0.
uint32_t Mission_IsStrikeThreshold() {
  const int32_t total = strikePoints() + strikeBonus();
  for (int32_t k = 0; k < 3; ++k)
    if (total == kStrikeThresholds[k]) return 1;
  return 0;
}

// The threshold must lie above the total, so at exactly 30 the answer is 60. From 60 on it is 0,
// because the fourth value of the table is not consulted.
int32_t Mission_NextStrikeThreshold() {
  const int32_t total = strikePoints() + strikeBonus();
  for (int32_t k = 0; k < 3; ++k)
    if (kStrikeThresholds[k] > total) return kStrikeThresholds[k];
  return 0;
}

// Answers 1 only when the level really rose. At level 1 with 30 banked tags nothing is missing,
// the update gives 2, and 2 is above the level noted before.
int32_t Mission_CheckStrikeLevel() {
  if (Mission_StrikePointsToNextLevel() > 0) return 0;
  const int32_t before = gStrikeLevel;
  Mission_UpdateStrikeLevel();
  return gStrikeLevel > before;
}

// The mission's gauge word that the HUD's status gauge reads under level flag 0x400: no mission
// fills it, so it reads 0 and the gauge shows nothing from it.
int32_t missionGaugeWord() { return 0; }
