// The bundle loader: parsing chunk streams, dispatching chunks to their handlers, bins.
#include "render/all.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/neighbours.h"

// Turns a bundle of tagged chunks into linked models, levels of detail, animations and resource
// descriptors, and takes them down again by bin. Opening a stream clears gAllReady and starts a
// read into one heap buffer; parsing then patches the chunks in place, lists them in gChunkTable
// and sets gAllReady, after which the table may be walked. allLoad dispatches the rows in stream
// order, because a chunk attaches to a model that came before it. Records point into the buffer,
// so the same bin owns both, and an unload cuts links before it frees. All this state is global,
// so loads cannot overlap.
CHUNK_ENTRY gChunkTable[ALL_CHUNK_ROWS];
// First and last are both inclusive, so 0 and -1 make an empty table.
int32_t gChunkFirst = 0;
int32_t gChunkLast = -1;
// 1 when idle or parsed, 0 while a read is pending. The release store after parsing pairs with the
// acquire loads, so a thread that sees 1 also sees the finished table and the stream error.
std::atomic<uint32_t> gAllReady{1};
ALL_BIN gAllBins[ALL_BIN_COUNT];
uint8_t* gMissionData = nullptr;
uint32_t gMissionDataSize = 0;
const uint8_t* gMissionFixups = nullptr;
uint32_t gMissionFixupCount = 0;
// The first gAnimShareCount entries are live. An unload fills a hole with the last entry, so the
// order is not stable.
ANIM_SHARE* gAnimShares[ALL_MAX_SHARES];
uint32_t gAnimShareCount = 0;

namespace {
// Each callback may be null; the handlers test one before calling it.
ALL_CHUNK_REGISTRARS gRegistrars{};
constexpr uint32_t ID_MODE = chunkId("MODE"), ID_LODY = chunkId("LODY"), ID_SHAD = chunkId("SHAD"),
                   ID_ANIM = chunkId("ANIM"), ID_GEOM = chunkId("GEOM"), ID_MATL = chunkId("MATL"),
                   ID_TX04 = chunkId("TX04"), ID_TX08 = chunkId("TX08"), ID_TX24 = chunkId("TX24"),
                   ID_TX32 = chunkId("TX32"), ID_CUTS = chunkId("CUTS"), ID_PSYS = chunkId("PSYS"),
                   ID_DSMW = chunkId("DSMW"), ID_RMDL = chunkId("RMDL"), ID_CDEF = chunkId("CDEF");
static_assert(ID_RMDL == ALL_CHUNK_ROOM_MODEL && ID_CDEF == ALL_CHUNK_COLLISION_DEF, "world chunk tags");

const char* const kBadChunk = "Bad chunk file";

// The stream being read.
uint8_t* gStreamBuffer = nullptr;
uint32_t gStreamSize = 0;
const char* gStreamError = nullptr;
bool gStreamInitialised = false;
// Stays set once an error is seen, so each later check shows the error screen again until
// allSetStreamIo clears it.
bool gDiscErrorSeen = false;

const AllStreamIo kDefaultStreamIo = {plat_file_size, async_open_and_read, async_get_error, async_is_running};
const AllStreamIo* gStreamIo = &kDefaultStreamIo;

// Native records made by the loader, owned by the bin of the load that made them.
struct BinNatives {
  std::vector<std::unique_ptr<MODEL>> models;
  std::vector<std::unique_ptr<LOD>> lods;
  std::vector<std::unique_ptr<ANIMATION>> anims;
  std::vector<std::unique_ptr<ResourceDescriptor>> descriptors;
};
// The records sit behind unique_ptr, so their addresses stay valid for the list links when a
// vector grows.
BinNatives gNatives[ALL_BIN_COUNT];

// Per-load state.
uint32_t gDispatch = 1;
// These four arrays are indexed by the chunk's number within the load, counted from 1. A row whose
// number is -3 stands for the third chunk dispatched, and its type, body, size and record are
// looked up here.
uint32_t gDispatchIds[MAX_CHUNKS];
uint8_t* gDispatchBodies[MAX_CHUNKS];
uint32_t gDispatchSizes[MAX_CHUNKS];
void* gDispatchNatives[MAX_CHUNKS];
// The last model that is not linked, or one a reference made current again; shadows, unshared
// animations and world chunks go to it. gPreviousModel also follows linked models, and levels of
// detail go to that one.
MODEL* gCurrentModel = nullptr;
MODEL* gPreviousModel = nullptr;
MODEL* gResult = nullptr;
// All ones means no cutscene. Cut to 16 bits in a model it becomes 0xFFFF, which handleModel tests
// for.
uint32_t gCutsceneStamp = 0xFFFFFFFFu;
uint32_t gLoadFlags = 0;
uint32_t gLoadBin = 0;
uint32_t gMissionDataBin = 0;
uint16_t gDrawOrderCount = 0;

// For a reference, body and size are those of the earlier chunk it stands for, while fixupCount is
// 0.
struct Chunk {
  uint8_t* body;
  uint32_t size;
  bool reference;
  void* native;  // the record a reference's chunk made
  uint16_t fixupCount = 0;
};

// A reference makes the earlier model current again and builds nothing; gPreviousModel and gResult
// stay as they were. A chunk with a body becomes a new record that keeps pointing into that body.
void* handleModel(Chunk& c) {
  if (c.reference) {
    gCurrentModel = static_cast<MODEL*>(c.native);
    return c.native;
  }
  ASSERT(c.size >= MODEL_BODY_MIN, "%s", kBadChunk);
  if (const char* why = modelValidateBody(c.body, c.size)) ASSERT(false, "%s: %s", kBadChunk, why);
  auto& owner = gNatives[gLoadBin].models;  // owned by the bin from the start, whatever fails next
  owner.push_back(std::make_unique<MODEL>());
  MODEL* m = owner.back().get();
  m->body = c.body;
  m->size = c.size;
  const char* name = nullptr;
  ASSERT(chunkSlotText(c.body, c.size, MODEL_OFF_NAME, name), "%s", kBadChunk);
  m->name = name;
  m->flags = le::u32(c.body + MODEL_OFF_FLAGS);
  m->cutsceneSlot = uint16_t(gCutsceneStamp);
  const char* share = nullptr;
  // A zero slot means the model names no share, so it is tested before the text is resolved.
  if (le::u32(c.body + MODEL_OFF_SHARE_NAME) != 0)
    ASSERT(chunkSlotText(c.body, c.size, MODEL_OFF_SHARE_NAME, share), "%s", kBadChunk);
  m->shareName = share;
  m->bin = uint8_t(gLoadBin);
  m->effectData = 0;
  ASSERT(modelBoundingRadius(m, m->boundingRadius), "%s", kBadChunk);
  // Unlike the checks above, a failure here does not stop the load: the model is kept and only
  // marked as refused for this feature.
  if (const char* why = modelGlassCheck(m)) {
    plat_debug_printf("%s: %s, the model has no glass\n", m->name, why);
    m->glassRefused = true;
  }
  if (m->cutsceneSlot != 0xFFFF)
    if (const char* why = modelCutsceneCheck(m)) {
      plat_debug_printf("%s: %s, the model plays without its cutscene records\n", m->name, why);
      m->cutsceneRefused = true;
    }
  // Only unlinked models enter the registry and become the load's result. A linked one is reached
  // through the chain of the model before it.
  if (!(m->flags & MODEL_FLAG_LINKED)) {
    gCurrentModel = m;
    gResult = m;
    if (share) {
      // Only shares already in the table are found, so the animations that create a share have to
      // be dispatched before the model that names it.
      for (uint32_t i = 0; i < gAnimShareCount; ++i)
        if (gAnimShares[i]->name == share) {
          m->share = gAnimShares[i];
          m->flags |= MODEL_FLAG_SHARED_ANIMS;
          break;
        }
    }
    modelRegistryAdd(m);
  } else {
    // A linked model hangs on the model before it; without one there is nothing to hang on.
    ASSERT(gPreviousModel != nullptr, "%s", kBadChunk);
    gPreviousModel->linked = m;
  }
  gPreviousModel = m;
  // The low 15 bits count models and wrap to 0 after 32767; the top bit is set when either flag of
  // 0x5000 is. The sixth model counted, with flag 0x4000, gets 0x8005.
  m->drawOrder = uint16_t((gDrawOrderCount++ & 0x7FFF) | ((m->flags & 0x5000) ? 0x8000 : 0));
  return m;
}

// The load bin owns every LOD made while it loads.
LOD* keepLod(std::unique_ptr<LOD> owned) {
  // The raw pointer is taken before the move empties the unique_ptr; it stays valid because the
  // bin's vector now owns the record.
  LOD* lod = owned.get();
  lod->bin = uint8_t(gLoadBin);
  gNatives[gLoadBin].lods.push_back(std::move(owned));
  return lod;
}

// A LOD whose record is the chunk's own (checked) body.
LOD* lodOnBody(const Chunk& c) {
  // Base and record are the same address here. They differ only in the copies handleLod makes for
  // references.
  auto owned = std::make_unique<LOD>();
  owned->base = c.body;
  owned->size = c.size;
  owned->record = c.body;
  owned->switchDistance = le::f32(c.body);
  return keepLod(std::move(owned));
}

// Marks every section without flag 0x20 with 0x40.
void markSections(LOD* lod, uint32_t countOff, uint32_t arrayOff) {
  // The count comes from the record, but the array is found from base, because a copied record has
  // no sections of its own behind it. Marking the same sections again through a copy changes
  // nothing, as the bit is already set.
  uint32_t count = le::u16(lod->record + countOff);
  if (count == 0) return;
  uint32_t at;
  ASSERT(chunkSlotOffset(lod->base, lod->size, arrayOff, uint64_t(count) * PRIM_SECTION_SIZE, at), "%s",
         kBadChunk);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* f = lod->base + at + i * PRIM_SECTION_SIZE + PRIM_SECTION_OFF_FLAGS;
    uint16_t flags = le::u16(f);
    if (!(flags & 0x20)) le::put16(f, uint16_t(flags | 0x40));
  }
}

// A reference already in the current model's list is returned as it is. Otherwise the level is
// copied, because its single next link can hold it in one list only.
void* handleLod(Chunk& c) {
  MODEL* model = gPreviousModel;
  ASSERT(model != nullptr, "%s", kBadChunk);  // a level of detail needs a model to join
  LOD* lod;
  if (c.reference) {
    LOD* of = static_cast<LOD*>(c.native);
    for (LOD* l = gCurrentModel ? gCurrentModel->lods : nullptr; l; l = l->next)
      if (l == of) return of;
    // Only the fixed-size record is duplicated; base still points at the original body, so the
    // section offsets keep working. The bin frees this copy with its other memory.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(LOD_RECORD_SIZE));
    std::memcpy(copy, of->record, LOD_RECORD_SIZE);
    allAddToBin(gLoadBin, copy);
    auto owned = std::make_unique<LOD>(*of);
    owned->record = copy;
    owned->next = nullptr;
    owned->resource = nullptr;  // the copy takes its own reference at its fix-up
    lod = keepLod(std::move(owned));
  } else {
    ASSERT(c.size >= LOD_RECORD_SIZE, "%s", kBadChunk);
    if (const char* why = lodValidateBody(c.body, c.size)) ASSERT(false, "%s: %s", kBadChunk, why);
    lod = lodOnBody(c);
  }
  markSections(lod, LOD_OFF_OPAQUE_COUNT, LOD_OFF_OPAQUE);
  markSections(lod, LOD_OFF_TRANSPARENT_COUNT, LOD_OFF_TRANSPARENT);
  // Keeps the list in ascending switch distance. With 10 and 30 present, 20 goes between them; a
  // second 30 goes in front of the old one, because the walk stops at the first distance that is
  // not smaller.
  LOD** at = &model->lods;
  while (*at && (*at)->switchDistance < lod->switchDistance) at = &(*at)->next;
  lod->next = *at;
  *at = lod;
  return lod;
}

// A model has at most one shadow. A reference to a shadow when one is already set changes nothing,
// while a second shadow with its own body is refused. A reference shares the earlier LOD record
// instead of copying it.
void* handleShadow(Chunk& c) {
  ASSERT(gCurrentModel != nullptr, "%s", kBadChunk);
  if (c.reference && gCurrentModel->shadow) return c.native;
  ASSERT(gCurrentModel->shadow == nullptr, "%s", kBadChunk);
  LOD* lod = static_cast<LOD*>(c.native);
  if (!c.reference) {
    ASSERT(c.size >= 0x28, "%s", kBadChunk);
    if (const char* why = lodValidateBody(c.body, c.size, LOD_SHADOW_MIN)) ASSERT(false, "%s: %s", kBadChunk, why);
    lod = lodOnBody(c);
  }
  gCurrentModel->shadow = lod;
  return lod;
}

// Puts the animation at the front of one list, either the current model's or that of a named
// share, so later chunks come first. A reference is an error here, since the prev and next links
// fit one list only.
void* handleAnimation(Chunk& c) {
  if (c.reference) {
    const ANIMATION* a = static_cast<const ANIMATION*>(c.native);
    ASSERT(false, "Duplicated animation %s", a ? a->name : "");
    return c.native;
  }
  ASSERT(c.size >= ANIM_BODY_MIN, "%s", kBadChunk);
  if (const char* why = animValidateBody(c.body, c.size)) ASSERT(false, "%s: %s", kBadChunk, why);
  auto& owner = gNatives[gLoadBin].anims;
  owner.push_back(std::make_unique<ANIMATION>());
  ANIMATION* a = owner.back().get();
  a->bin = uint8_t(gLoadBin);
  a->body = c.body;
  a->size = c.size;
  const char* name = nullptr;
  ASSERT(chunkSlotText(c.body, c.size, ANIM_OFF_NAME, name), "%s", kBadChunk);
  a->name = name;
  a->flags = le::u16(c.body + ANIM_OFF_FLAGS);
  const char* share = nullptr;
  if (le::u32(c.body + ANIM_OFF_SHARE_NAME) != 0)
    ASSERT(chunkSlotText(c.body, c.size, ANIM_OFF_SHARE_NAME, share), "%s", kBadChunk);
  // With this flag every animation is treated as private, so it needs a current model even when
  // its chunk names a share.
  if (gLoadFlags & ALL_FLAG_NO_SHARES) share = nullptr;
  a->shareName = share;
  ANIMATION** head;
  if (!share) {
    ASSERT(gCurrentModel != nullptr, "%s", kBadChunk);
    head = &gCurrentModel->anims;
  } else {
    ANIM_SHARE* s = nullptr;
    for (uint32_t i = 0; i < gAnimShareCount; ++i)
      if (gAnimShares[i]->name == share) s = gAnimShares[i];
    if (s) {
      // A share is deleted with its own bin, so animations from another bin must not join its
      // list.
      ASSERT(s->bin == gLoadBin, "Shared animations (with same share) must be in the same bin");
    } else {
      ASSERT(gAnimShareCount < ALL_MAX_SHARES, "Too many animation shares");
      s = new ANIM_SHARE{share, gLoadBin, nullptr};
      gAnimShares[gAnimShareCount++] = s;
    }
    head = &s->head;
    a->flags |= ANIM_FLAG_SHARED;
  }
  a->next = *head;
  a->prev = nullptr;
  if (*head) (*head)->prev = a;
  *head = a;
  a->flags |= ANIM_FLAG_BUNDLE;
  return a;
}

void* handleResource(Chunk& c) {
  if (c.reference) return c.native;
  // The descriptor is filled in before the bin takes it, so a refused body leaves nothing behind
  // in the bin. The resource manager gets a raw pointer, which stays valid until the bin is
  // unloaded.
  auto owned = std::make_unique<ResourceDescriptor>();
  const char* why = resourceDescriptorFromBody(c.body, c.size, *owned);
  ASSERT(why == nullptr, "%s", why);
  ResourceDescriptor* d = owned.get();
  gNatives[gLoadBin].descriptors.push_back(std::move(owned));
  resman_register_resource(d);
  return d;
}

void* handleCutscene(Chunk& c) {
  ASSERT(!c.reference, "Can't have duplicate of a CUTSCENE_HEADER!");
  // The models after a refused header belong to no cutscene.
  gCutsceneStamp = 0xFFFFFFFFu;
  // A negative slot from the registrar leaves the following models without a cutscene. With no
  // registrar set, the first byte of the body serves as the stamp.
  if (gRegistrars.cutsceneRegister) {
    const int32_t slot = gRegistrars.cutsceneRegister(c.body, c.size);
    if (slot >= 0) gCutsceneStamp = uint32_t(slot);
  } else if (c.size >= 1) {
    gCutsceneStamp = c.body[0];
  }
  return c.body;
}

// A definition is registered once: a chunk that stands for an earlier one adds nothing.
void* handleParticles(Chunk& c) {
  if (c.reference) return c.native;
  // The fix-up list lies directly before the body at four bytes an entry, so with 3 fix-ups it
  // starts 12 bytes earlier.
  if (gRegistrars.registerParticleSystemDef)
    gRegistrars.registerParticleSystemDef(c.body, c.size, c.body - 4 * size_t(c.fixupCount), c.fixupCount);
  return c.body;
}

// Keeps pointers into the bundle's buffer instead of a copy. Unloading gMissionDataBin clears
// them, and until then a second mission is refused.
void* handleMission(Chunk& c) {
  ASSERT(gMissionData == nullptr, "One mission at a time please...");
  gMissionData = c.body;
  gMissionDataSize = c.size;
  gMissionFixups = c.reference ? nullptr : c.body - 4 * size_t(c.fixupCount);
  gMissionFixupCount = c.reference ? 0 : c.fixupCount;
  gMissionDataBin = gLoadBin;
  return c.body;
}

// A model's world-space chunk goes to its registrar with the model before it; a chunk that
// stands for an earlier one adds nothing.
void* handleWorldChunk(Chunk& c, void (*reg)(const MODEL*, const uint8_t*, uint32_t)) {
  if (c.reference) return c.native;
  ASSERT(gCurrentModel != nullptr, "%s", kBadChunk);
  if (reg) reg(gCurrentModel, c.body, c.size);
  return c.body;
}

// The returned pointer is stored under the chunk's number and handed to later references as their
// native record.
void* dispatch(uint32_t id, Chunk& c) {
  switch (id) {
    case ID_MODE: return handleModel(c);
    case ID_LODY: return handleLod(c);
    case ID_SHAD: return handleShadow(c);
    case ID_ANIM: return handleAnimation(c);
    case ID_GEOM:
    case ID_MATL: return handleResource(c);
    // Textures make no record here, but they still use up a chunk number, so later references keep
    // counting correctly.
    case ID_TX04:
    case ID_TX08:
    case ID_TX24:
    case ID_TX32: return nullptr;
    case ID_CUTS: return handleCutscene(c);
    case ID_PSYS: return handleParticles(c);
    case ID_DSMW: return handleMission(c);
    case ID_RMDL: return handleWorldChunk(c, gRegistrars.roomModelRegister);
    case ID_CDEF: return handleWorldChunk(c, gRegistrars.collisionDefRegister);
    default: ASSERT(false, "Unrecognised chunk type!"); return nullptr;
  }
}

// Parses gStreamBuffer; records why it stopped early. Runs on the reader's worker.
const char* parseStream() {
  const uint8_t* const begin = gStreamBuffer;
  const uint64_t size = gStreamSize;
  // Positions and sums are 64-bit, so a huge size in a header fails the range checks instead of
  // wrapping past them.
  uint64_t pos = 0;
  for (;;) {
    if (pos + CHUNK_HEADER_SIZE > size) return "Chunk stream ends without a TERM chunk";
    CHUNK_HEADER h = chunkDecodeHeader(begin + pos);
    if (h.id == CHUNK_TERM) return nullptr;
    pos += CHUNK_HEADER_SIZE;
    uint8_t* body = gStreamBuffer + pos;
    // Only a positive number is followed by a fix-up list and a body. Zero or a negative number is
    // a header alone, and the next header follows at once.
    if (h.number > 0) {
      uint64_t list = uint64_t(h.fixupCount) * 4;
      if (pos + list > size) return "Chunk fix-up list runs past the end of the stream";
      const uint8_t* offsets = begin + pos;
      pos += list;
      if (pos + h.size > size) return "Chunk body runs past the end of the stream";
      body = gStreamBuffer + pos;
      // The fix-ups are written into the body itself, so a buffer holds patched data once it has
      // been parsed.
      if (const char* why = chunkApplyFixups(h, body, offsets)) return why;
      pos += h.size;
    }
    // Tested before the increment, so gChunkLast never leaves the table and the rows before it
    // stay usable.
    if (gChunkLast + 1 >= int32_t(ALL_CHUNK_ROWS)) return "Exceeded MAX_CHUNKS!";
    CHUNK_ENTRY& row = gChunkTable[++gChunkLast];
    row.id = h.id;
    row.number = h.number;
    row.body = body;
    row.size = h.number > 0 ? h.size : 0;
    row.fixupCount = h.number > 0 ? h.fixupCount : 0;
  }
}
}  // namespace

const char* allStreamError() { return gStreamError; }

// Null goes back to the platform's own functions. Changing the source also clears the remembered
// disc error.
void allSetStreamIo(const AllStreamIo* io) {
  gStreamIo = io ? io : &kDefaultStreamIo;
  gDiscErrorSeen = false;
}

uint32_t allBundleSize(const char* name) { return name ? gStreamIo->size(name) : 0; }

// Marks the stream as ready, because allStreamOpen refuses a request while the flag is 0.
void allStreamInit() {
  gAllReady.store(1, std::memory_order_release);
  gStreamInitialised = true;
}

// Only the counts are zeroed. Unlike allUnloadBin, this frees neither the memory nor the native
// records.
void allResetBins() {
  for (auto& b : gAllBins) b.count = 0;
}

// The error is stored before the flag, so whoever sees the stream ready also reads the right
// result.
void allParseChunks() {
  gStreamError = parseStream();
  gAllReady.store(1, std::memory_order_release);
}

// Parses on the calling thread and returns when done. The buffer is patched in place and is not
// added to a bin, so it stays with the caller and must outlive the records made from it. There is
// no test for a pending read, whose state this would overwrite.
void allParseBuffer(uint8_t* buffer, uint32_t size) {
  if (!gStreamInitialised) allStreamInit();
  gAllReady.store(0, std::memory_order_relaxed);
  gStreamBuffer = buffer;
  gStreamSize = size;
  gChunkFirst = 0;
  gChunkLast = -1;
  gStreamError = nullptr;
  allParseChunks();
}

// The bin takes over memory from malloc and frees it at unload. When the bin is full the memory is
// freed at once, so the caller must not use it after a refusal.
void allAddToBin(uint32_t bin, void* memory) {
  ASSERT(bin < ALL_BIN_COUNT, "Bad bin number %u", bin);
  if (gAllBins[bin].count >= ALL_BIN_ENTRIES) {
    std::free(memory);  // the bin cannot own it, and nothing else will
    ASSERT(false, "Too many all files loaded into this bin!");
    return;
  }
  gAllBins[bin].entries[gAllBins[bin].count++] = memory;
}

void allCheckDiscError() {
  if (gDiscErrorSeen || gStreamIo->error()) {
    gDiscErrorSeen = true;
    plat_disc_error();
  }
}

// Returns -1 while another read is pending, otherwise the file size. The caller owns the buffer
// and has to give it to a bin or free it.
int32_t allStreamOpen(const char* name, void** buffer) {
  if (!gStreamInitialised) allStreamInit();
  if (gAllReady.load(std::memory_order_acquire) == 0) return -1;
  gAllReady.store(0, std::memory_order_relaxed);
  uint32_t size = gStreamIo->size(name);
  // A missing or empty file has size 0: there is nothing to allocate, the reader sets its error
  // flag and the check below shows the disc-error screen.
  uint8_t* buf = size ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  // All that the parser uses is set before openAndRead, because the worker may start on it before
  // that call returns.
  gStreamBuffer = buf;
  gStreamSize = size;
  gStreamError = nullptr;
  gChunkFirst = 0;
  gChunkLast = -1;
  *buffer = buf;
  gStreamIo->openAndRead(name, buf, true);
  allCheckDiscError();
  return int32_t(size);
}

// Returns 1 when a read has started, 0 when there is no file or no buffer, and -1 when another
// read is pending. The size is tested first, so a missing file ends here and does not reach the
// disc-error screen in allStreamOpen.
int32_t allStreamStart(const char* name, void** handle, uint32_t) {
  *handle = nullptr;
  if (!gStreamInitialised) allStreamInit();
  if (gAllReady.load(std::memory_order_acquire) == 0) return -1;
  if (!name || gStreamIo->size(name) == 0) return 0;
  allStreamOpen(name, handle);
  return *handle ? 1 : 0;
}

bool allStreamFinished() { return gAllReady.load(std::memory_order_acquire) != 0; }

// Empties the table and marks the stream ready; the buffer is left to whoever holds it.
void allStreamCancel() {
  gChunkFirst = 0;
  gChunkLast = -1;
  gStreamError = nullptr;
  gAllReady.store(1, std::memory_order_release);
}

// A trial run of the walk in allLoad: it follows the same order and numbering but builds no
// records, so a bad bundle gives a message and not a failed ASSERT halfway through. Null means
// accepted. Some messages live in a static buffer that the next such failure overwrites.
const char* allCheckParsed(uint32_t bin) {
  static char why[256];
  auto bad = [](const char* text) {
    std::snprintf(why, sizeof why, "%s: %s", kBadChunk, text);
    return why;
  };
  if (!gStreamInitialised || gAllReady.load(std::memory_order_acquire) == 0) return "Stream not finished";
  if (gStreamError) return gStreamError;
  // Entry 0 is a filler, so that ids[k] is the type of chunk k, counted from 1 as in allLoad.
  std::vector<uint32_t> ids(1, 0);
  bool current = false, previous = false, shadow = false;
  uint32_t shares = gAnimShareCount;
  for (int32_t r = gChunkFirst; r <= gChunkLast; ++r) {
    const CHUNK_ENTRY& row = gChunkTable[r];
    // ids.size() equals what gDispatch would be at this row, so this is the same limit allLoad
    // asserts after its increment.
    if (ids.size() + 1 >= MAX_CHUNKS) return "Exceeded MAX_CHUNKS!";
    const uint8_t* body = row.body;
    const uint32_t size = row.size;
    if (row.number <= 0) {
      // Widened before the negation, because the lowest 32-bit value has no positive counterpart
      // in 32 bits.
      const uint64_t k = uint64_t(-int64_t(row.number));
      if (k < 1 || k >= ids.size()) return "Chunk reference to a chunk this load does not hold";
      if (ids[k] != row.id) return "Duplicate chunk type mismatch";
      if (row.id == ID_ANIM) return "Duplicated animation";
      if (row.id == ID_CUTS) return "Can't have duplicate of a CUTSCENE_HEADER!";
      if (row.id == ID_DSMW && gMissionData) return "One mission at a time please...";
      if (row.id == ID_MODE) current = previous = true, shadow = false;
      if ((row.id == ID_LODY && !previous) || ((row.id == ID_SHAD || row.id == ID_RMDL || row.id == ID_CDEF) && !current))
        return bad("a model's chunk before any model");
      ids.push_back(row.id);
      continue;
    }
    switch (row.id) {
      case ID_MODE: {
        if (size < MODEL_BODY_MIN) return bad("model body too short");
        if (const char* w = modelValidateBody(body, size)) return bad(w);
        const char* text = nullptr;
        if (!chunkSlotText(body, size, MODEL_OFF_NAME, text)) return bad("model name");
        if (le::u32(body + MODEL_OFF_SHARE_NAME) != 0 && !chunkSlotText(body, size, MODEL_OFF_SHARE_NAME, text))
          return bad("model share name");
        // A temporary model with just the fields set here, enough to try the bounds without
        // registering or owning anything.
        MODEL probe;
        probe.body = const_cast<uint8_t*>(body);
        probe.size = size;
        probe.flags = le::u32(body + MODEL_OFF_FLAGS);
        float radius = 0;
        if (!modelBoundingRadius(&probe, radius)) return bad("model bounds");
        if (probe.flags & MODEL_FLAG_LINKED) {
          if (!previous) return bad("a linked model without a model before it");
        } else {
          current = true;
          shadow = false;
        }
        previous = true;
        break;
      }
      case ID_LODY:
      case ID_SHAD: {
        const bool lod = row.id == ID_LODY;
        if (lod ? !previous : !current) return bad("a model's chunk before any model");
        if (size < (lod ? LOD_RECORD_SIZE : 0x28u)) return bad("level of detail too short");
        if (const char* w = lodValidateBody(body, size, lod ? LOD_RECORD_SIZE : LOD_SHADOW_MIN)) return bad(w);
        // The same lookup as markSections, with the offset tested only when the count is not zero.
        if (lod)
          for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t count = le::u16(body + (k ? LOD_OFF_TRANSPARENT_COUNT : LOD_OFF_OPAQUE_COUNT));
            uint32_t at;
            if (count && !chunkSlotOffset(body, size, k ? LOD_OFF_TRANSPARENT : LOD_OFF_OPAQUE,
                                          uint64_t(count) * PRIM_SECTION_SIZE, at))
              return bad("level-of-detail sections");
          }
        if (!lod) {
          if (shadow) return bad("a second shadow");
          shadow = true;
        }
        break;
      }
      case ID_ANIM: {
        if (size < ANIM_BODY_MIN) return bad("animation too short");
        if (const char* w = animValidateBody(body, size)) return bad(w);
        const char* text = nullptr;
        if (!chunkSlotText(body, size, ANIM_OFF_NAME, text)) return bad("animation name");
        const char* share = nullptr;
        if (le::u32(body + ANIM_OFF_SHARE_NAME) != 0 && !chunkSlotText(body, size, ANIM_OFF_SHARE_NAME, share))
          return bad("animation share name");
        if (!share) {
          if (!current) return bad("an animation before any model");
        } else {
          bool known = false;
          for (uint32_t i = 0; i < gAnimShareCount; ++i)
            if (gAnimShares[i]->name == share) {
              known = true;
              if (gAnimShares[i]->bin != bin)
                return "Shared animations (with same share) must be in the same bin";
            }
          // Each animation with an unknown share adds one, even when two name the same new share,
          // so this is an upper bound on the entries needed.
          if (!known && ++shares > ALL_MAX_SHARES) return "Too many animation shares";
        }
        break;
      }
      case ID_GEOM:
      case ID_MATL: {
        // Filled in only to see whether the body is accepted, then dropped.
        ResourceDescriptor d;
        if (const char* w = resourceDescriptorFromBody(body, size, d)) return w;
        break;
      }
      case ID_TX04:
      case ID_TX08:
      case ID_TX24:
      case ID_TX32:
      case ID_PSYS: break;
      case ID_CUTS:
        if (size < 1) return bad("cutscene header too short");
        break;
      case ID_DSMW:
        if (gMissionData) return "One mission at a time please...";
        break;
      case ID_RMDL:
      case ID_CDEF:
        if (!current) return bad("a model's chunk before any model");
        break;
      default: return "Unrecognised chunk type!";
    }
    ids.push_back(row.id);
  }
  return nullptr;
}

// Loads a bundle into a bin and returns the last unlinked model made. With ALL_FLAG_NO_FILE it
// reads nothing and dispatches the table that is already parsed, in which case the caller has
// already seen to the buffer. Bad data stops at an ASSERT.
MODEL* allLoad(const char* name, uint32_t flags, uint32_t bin) {
  plat_debug_printf("allLoad(\"%s\")\n", name ? name : "(null)");
  ASSERT(bin < ALL_BIN_COUNT, "Bad bin number %u", bin);
  gLoadFlags = flags;
  gLoadBin = bin;
  gDispatch = 1;
  gCutsceneStamp = 0xFFFFFFFFu;
  if (!(flags & ALL_FLAG_NO_FILE)) {
    // A load without a file keeps these, so its chunks can attach to a model from an earlier load,
    // and gResult may still be that model.
    gResult = gCurrentModel = gPreviousModel = nullptr;
    // Tested before the read, so there is still room for the buffer when it arrives.
    ASSERT(gAllBins[bin].count < ALL_BIN_ENTRIES, "Too many all files loaded into this bin!");
    void* buffer = nullptr;
    while (allStreamOpen(name, &buffer) == -1) plat_debug_printf("Not accepting file stream request\n");
    uint32_t lastTick = gTickCount60;
    while (gAllReady.load(std::memory_order_acquire) == 0) {
      allCheckDiscError();
      if (gDiscErrorSeen) {  // the disc-error screen does not come back; stop if it ever does
        std::free(buffer);
        return nullptr;
      }
      mainUpdateFrameTimer();
      // Draws the progress at most once for each value of gTickCount60, however fast the loop
      // spins.
      if (gStreamIo->running() && gTickCount60 != lastTick) {
        lastTick = gTickCount60;
        xbox_show_loading_progress(350.0f, 350.0f);
      }
      allCheckDiscError();
      std::this_thread::yield();
    }
    // Done before the stream error is tested, so the bin owns the buffer even when parsing failed.
    allAddToBin(bin, buffer);
  }
  ASSERT(gStreamError == nullptr, "%s", gStreamError);
  for (int32_t r = gChunkFirst; r <= gChunkLast; ++r) {
    allCheckDiscError();
    const CHUNK_ENTRY& row = gChunkTable[r];
    Chunk c{row.body, row.size, false, nullptr, row.fixupCount};
    // Row number -2 takes the type, body, size and record of the second chunk. Zero, or a number
    // not yet dispatched, is refused, so references only point backwards.
    if (row.number <= 0) {
      uint32_t k = uint32_t(-int64_t(row.number));
      ASSERT(k >= 1 && k < gDispatch, "Chunk reference to chunk %u, which this load does not hold", k);
      ASSERT(gDispatchIds[k] == row.id, "Duplicate chunk type mismatch");
      c.body = gDispatchBodies[k];
      c.native = gDispatchNatives[k];
      c.reference = true;
      c.size = gDispatchSizes[k];
    }
    // References take a number too: after a model as 1 and a level of detail as 2, a reference to
    // -2 becomes chunk 3. The record stays null until the handler has returned.
    uint32_t number = gDispatch;
    gDispatchIds[number] = row.id;
    gDispatchBodies[number] = c.body;
    gDispatchSizes[number] = c.size;
    gDispatchNatives[number] = nullptr;
    ++gDispatch;
    ASSERT(gDispatch < MAX_CHUNKS, "Exceeded MAX_CHUNKS!");
    gDispatchNatives[number] = dispatch(row.id, c);
    allCheckDiscError();
    allCheckDiscError();
  }
  // A load without a name leaves this step to the caller, as allLoadModelBundleNow does by passing
  // null.
  if (name) activate_and_fixup_resources();
  return gResult;
}

namespace {
// A load with flag 0x2 may hang records of its bin on models of other bins; those links go
// with the bin so that nothing keeps pointing into its memory.
void forgetBinRecords(MODEL* m, uint32_t bin) {
  for (; m; m = m->linked) {
    // Walks with a pointer to the link itself, so removing the first level needs no special case.
    for (LOD** l = &m->lods; *l;) {
      if ((*l)->bin == bin) *l = (*l)->next;
      else l = &(*l)->next;
    }
    if (m->shadow && m->shadow->bin == bin) m->shadow = nullptr;
    for (ANIMATION* a = m->anims; a;) {
      // Read before the discard, which may take the animation out of the list.
      ANIMATION* next = a->next;
      if (a->bin == bin) modelDiscardAnimation(m, a);
      a = next;
    }
    // Cutting here also drops whatever follows that model in the chain.
    if (m->linked && m->linked->bin == bin) m->linked = nullptr;
  }
}
// A level of detail whose links lead into resource entry r (its mesh, or with materials set its
// model's texture set) loses them and gives its mesh back, so a later fix-up links it afresh.
void unlinkLod(LOD* l, const CXBPackedResource* r, bool materials) {
  if (!l) return;
  // No release in this case, because the entry itself is about to be forgotten. A level that loses
  // only its model's textures still holds a different mesh entry, and that one is released.
  if (l->resource == r) {
    l->resource = nullptr;
  } else if (materials) {
    if (l->resource) l->resource->release();
    l->resource = nullptr;
  } else {
    return;
  }
  *l->sections = LOD_SECTIONS{};
}

// Resource entries registered with this bin's descriptors go with the bin, even while models of
// other bins hold references to them: those models lose their links to the entries (their
// sections draw nothing until a fix-up finds the resources again), so nothing keeps pointing
// into the descriptors and bodies the unload frees.
void forgetBinResources(uint32_t bin) {
  for (const auto& d : gNatives[bin].descriptors) {
    for (CXBPackedResource& r : gResources) {
      // An entry can depend on a descriptor in three ways: as its own, its texture set's or its
      // mesh's. One match is enough to drop it.
      if (!r.registered || (r.descriptor != d.get() && r.textureSet != d.get() && r.mesh != d.get())) continue;
      for (MODEL* top = gModelHead; top; top = top->next)
        for (MODEL* m = top; m; m = m->linked) {
          const bool materials = m->resource == &r;
          if (materials) m->resource = nullptr;
          for (LOD* l = m->lods; l; l = l->next) unlinkLod(l, &r, materials);
          unlinkLod(m->shadow, &r, materials);
        }
      // Comes after every model has been searched, so no link to the entry is left when it is
      // cleared.
      r.forget();
    }
  }
}
}  // namespace

// The order matters: callbacks and unlinking read the records, so they come first; then the native
// records go, and the memory they point into goes last.
void allUnloadBin(uint32_t bin) {
  ASSERT(bin < ALL_BIN_COUNT, "Bad bin number %u", bin);
  if (gRegistrars.modelForget)
    for (const auto& m : gNatives[bin].models) gRegistrars.modelForget(m.get());
  // A model this bin's load made goes with the bin even when its bin byte was stamped since.
  auto owned = [&](const MODEL* m) {
    for (const auto& o : gNatives[bin].models)
      if (o.get() == m) return true;
    return false;
  };
  // The list goes on from what modelDiscard returns, so the discarded model's own next link is not
  // read afterwards.
  for (MODEL* m = gModelHead; m;) m = m->bin == bin || owned(m) ? modelDiscard(m) : m->next;
  // The index stays put after a removal, because the last share moves into the hole and has to be
  // tested as well. Removing A from A, B, C leaves C, B, and C is looked at next.
  for (uint32_t i = 0; i < gAnimShareCount;) {
    ANIM_SHARE* s = gAnimShares[i];
    if (s->bin != bin) {
      ++i;
      continue;
    }
    // Models left in the list may belong to other bins, so they lose the share before it is
    // deleted.
    for (MODEL* m = gModelHead; m; m = m->next)
      if (m->share == s) {
        m->share = nullptr;
        m->shareName = nullptr;
      }
    delete s;
    gAnimShares[i] = gAnimShares[--gAnimShareCount];
    gAnimShares[gAnimShareCount] = nullptr;
  }
  for (MODEL* m = gModelHead; m; m = m->next) forgetBinRecords(m, bin);
  if (gMissionData && gMissionDataBin == bin) {
    gMissionData = nullptr;
    gMissionDataSize = 0;
    gMissionFixups = nullptr;
    gMissionFixupCount = 0;
  }
  // Reads the bin number from the models themselves, so it has to run before the native records
  // are destroyed.
  for (auto* p : {&gCurrentModel, &gPreviousModel, &gResult})
    if (*p && (*p)->bin == bin) *p = nullptr;
  forgetBinResources(bin);
  // Destroys the models, levels, animations and descriptors, which is why forgetBinResources has
  // to have run.
  gNatives[bin] = BinNatives{};
  for (uint32_t i = 0; i < gAllBins[bin].count; ++i) std::free(gAllBins[bin].entries[i]);
  gAllBins[bin].count = 0;
}

void allSetChunkRegistrars(const ALL_CHUNK_REGISTRARS& registrars) { gRegistrars = registrars; }

// Loads one bundle and waits for it, returning null on failure. why is filled only when the parsed
// bundle is refused; a missing file, a pending read or a bundle without a model leaves it null.
MODEL* allLoadModelBundleNow(const char* path, uint32_t bin, const char** why) {
  if (why) *why = nullptr;
  void* buffer = nullptr;
  if (allBundleSize(path) == 0 || allStreamStart(path, &buffer, 0) <= 0) return nullptr;
  // Given to the bin before parsing ends, so every later failure can free it through allUnloadBin.
  // That call empties the whole bin, including anything loaded into it earlier.
  allAddToBin(bin, buffer);
  while (!allStreamFinished()) {
    allCheckDiscError();
    std::this_thread::yield();
  }
  // A load without a file keeps the old gResult, so a table with no model chunk would hand back an
  // earlier load's model. Such a bundle is not dispatched at all.
  bool model = false;
  for (int32_t r = gChunkFirst; r <= gChunkLast && r >= 0 && r < int32_t(ALL_CHUNK_ROWS); ++r)
    if (gChunkTable[r].id == chunkId("MODE")) model = true;
  if (const char* refused = allCheckParsed(bin)) {
    if (why) *why = refused;
    allUnloadBin(bin);
    return nullptr;
  }
  MODEL* m = model ? allLoad(nullptr, ALL_FLAG_NO_FILE, bin) : nullptr;
  if (!m) allUnloadBin(bin);
  return m;
}
