// Placed objects and markers of the mission, model objects made by number, item kinds, and the
// placed items of rooms handed to their creators.
#include "level/commandneeds.h"
#include "level/missionplace.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "ai/SUPP.h"
#include "bosses/m3_player_turret.h"
#include "bosses/riggun.h"
#include "ai/Stateai.h"
#include "ai/stateaineeds.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/height.h"
#include "ai/strikes.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/aineeds.h"
#include "level/destruct.h"
#include "level/guns.h"
#include "level/pickupuse.h"
#include "level/placeneeds.h"
#include "level/securitystates.h"
#include "psys/ParticleManager.h"
#include "psys/electricgrid.h"
#include "render/model.h"
#include "render/object.h"

namespace {
// What the running level learns about its placed things, kept beside the mission block because the
// block holds no native pointers. The root field names the mission the rest belongs to, and
// records() uses it to notice a change.
struct PlacedRecords {
  const MISSION_ROOT* root = nullptr;
  // Indexed by the entry's position in the MT_PLACED table, so the vector must be sized to that
  // table's count whenever the records are emptied.
  std::vector<NAVI_TRIANGLE*> entryTriangles;           // per placed-object entry
  // Keyed by the item's offset from the block's start. An item whose creator answered null is
  // stored as null, which Mission_GPIObject reports the same way as an item that was not stored.
  std::unordered_map<int64_t, LEVEL_OBJECT*> gpiObjects;  // by placed item offset
  struct Vlp {
    int64_t item;
    int32_t room;
  };
  std::vector<Vlp> vlp;
  float largestRadius = 0;
};
// Empties the records when gMissionRoot is no longer the root they were filled for. The test
// compares addresses, so a new run on a root at the same address does not trigger it;
// Mission_ResetPlacedRecords covers that case.
PlacedRecords& records() {
  static PlacedRecords p;
  if (p.root != gMissionRoot) {
    p = PlacedRecords{};
    p.root = gMissionRoot;
    if (gMissionRoot) p.entryTriangles.assign(gMissionRoot->tables[MT_PLACED].count, nullptr);
  }
  return p;
}

MISSION_ROOT* root() { return gMissionRoot; }
int64_t at(const void* p) { return missionOffsetOf(root(), p); }
// Answers 0 for a missing class, so flag tests on it simply fail and callers need no check of
// their own.
uint32_t classFlags(int64_t cls) { return cls < 0 ? 0 : missionU32(root(), uint32_t(cls) + 48); }

// Reads sixteen consecutive floats. Elements 12 to 14 are the position, which is why other code
// here reads a mission object's position at bytes 48, 52 and 56 (4 * 12 and on).
xmathMatrix matrixAt(int64_t offset) {
  xmathMatrix m;
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(root(), uint32_t(offset) + 4 * k);
  return m;
}

// The level group is identified by its offset in the block, taken from the pointer word at byte 76
// of the room record. An unknown room and a room with no group both give -1.
int32_t groupOfRoom(int32_t roomId) {
  const int64_t rec = missionRecord(root(), MT_ROOM, roomId);
  return rec < 0 ? -1 : int32_t(missionPointer(root(), uint32_t(rec) + 76));
}
int64_t groupOffset(LEVEL_GROUP* group) { return at(group); }

bool roomOfGroup(int32_t roomId, LEVEL_GROUP* group) {
  // The test for a null group matters: its offset is -1, the same value groupOfRoom gives for a
  // room without a group, so the two would otherwise compare equal.
  return roomId >= 0 && group && groupOfRoom(roomId) == groupOffset(group);
}

// An item outside the block is dropped, so -1 does not become a key and a lookup with a foreign
// address finds nothing.
void setItemObject(const void* item, LEVEL_OBJECT* o) {
  const int64_t off = at(item);
  if (off >= 0) records().gpiObjects[off] = o;
}
}  // namespace

// Clears without comparing roots, so objects and triangles of an earlier run on the same block do
// not survive. The triangle vector is sized again at once because the functions that fill it check
// the index against its size and would otherwise store nothing.
void Mission_ResetPlacedRecords() {
  PlacedRecords& p = records();
  p = PlacedRecords{};
  p.root = gMissionRoot;
  if (gMissionRoot) p.entryTriangles.assign(gMissionRoot->tables[MT_PLACED].count, nullptr);
}

// Null for an address that is not the start of a placed entry, and for an entry whose object or
// marker has not been made yet.
NAVI_TRIANGLE* Mission_PlacedEntryTriangle(const void* entry) {
  const int32_t i = missionIndexOf(root(), MT_PLACED, at(entry));
  PlacedRecords& p = records();
  return i < 0 || size_t(i) >= p.entryTriangles.size() ? nullptr : p.entryTriangles[size_t(i)];
}

LEVEL_OBJECT* Mission_GPIObject(const void* item) {
  PlacedRecords& p = records();
  auto it = p.gpiObjects.find(at(item));
  return it == p.gpiObjects.end() ? nullptr : it->second;
}

int32_t Mission_VLPCount() { return int32_t(records().vlp.size()); }
// The index is a position in the current list, not a lasting id: Mission_RemoveGroupVLPs closes
// gaps, so later items move down. The room id is written only for a valid index.
const void* Mission_VLPItem(int32_t index, int32_t* roomId) {
  PlacedRecords& p = records();
  if (index < 0 || size_t(index) >= p.vlp.size()) return nullptr;
  if (roomId) *roomId = p.vlp[size_t(index)].room;
  return missionAddress(root(), p.vlp[size_t(index)].item);
}

bool Mission_IsCollectableKind(const LEVEL_OBJECT* o) {
  return o && (o->kind == 18 || o->kind == 19 || o->kind == 20 || o->kind == 35);
}

// Ties a new level object to its class and entry. With notOwn 0 the object becomes the one on
// record for the entry's mission object, and its floor triangle is kept for the entry. Otherwise
// neither record is touched, and a pickupKind other than -1 is stored on the object instead.
void Mission_AttachPlacedObject(const void* entry, LEVEL_OBJECT* o, const void* modelClass, int32_t notOwn,
                                int32_t pickupKind) {
  if (!o) return;
  MISSION_ROOT* r = root();
  const int64_t e = at(entry);
  o->objClass = 1;
  o->classDef = const_cast<void*>(modelClass);
  o->missionEntry = const_cast<void*>(entry);
  o->missionObject = e < 0 ? nullptr : missionAddress(r, missionPointer(r, uint32_t(e) + 8));
  if (!notOwn) {
    // This slot is what Mission_ApplyItemKind later compares with the object to find its item
    // kind, so an object missing from it gets no kind there.
    if (LEVEL_OBJECT** slot = Mission_CreatedSlot(o->missionObject)) *slot = o;
    const int32_t i = missionIndexOf(r, MT_PLACED, e);
    if (i >= 0 && size_t(i) < records().entryTriangles.size()) records().entryTriangles[size_t(i)] = o->floor;
  } else if (pickupKind != -1) {
    // The number is kept in one byte, and flag bit 30 is set along with it, as
    // Mission_ApplyItemKind also does.
    o->pickupKind = uint8_t(pickupKind);
    o->flags |= 1u << 30;
  }
  const int64_t cls = at(modelClass);
  if (cls >= 0) {
    // The class holds health as an integer at byte 12; the object starts at full health, so a
    // class value of 50 gives 50.0 for both fields.
    o->health = o->maxHealth = float(missionI32(r, uint32_t(cls) + 12));
    const uint32_t f = classFlags(cls);
    // Mission_CreatePlacedObject returns before attaching when an entry's own class has this flag,
    // so from there this branch is met only by objects made without their own entry. It replaces
    // the kind 15 given at creation.
    if (f & MODELCLASS_RECORD) {
      o->kind = 16;
      o->flags |= 0x400;
    }
    if (f & MODELCLASS_OUT_OF_PLAY) o->flags |= 0x400;
    if (f & MODELCLASS_NO_CAMERA_COLLIDE) levelObjectSetCameraCollidable(o, 0);
  }
  // Called once class, health, flags and kind are filled in, so the object it receives already
  // carries its class data.
  placedObjectInitKind(o);
  levelObjectSetCameraCollidable(o, 1);
  if (liftIsStandingOn(o)) o->flags &= ~(1u << 1);
}

// Makes one object of a model class, for a mission entry or on request with a null entry. A null
// answer is not always a failure: an entry of a record or marker class makes no object by design
// and leaves just its triangle. The mission object's matrix is preferred to the matrix argument,
// and with neither the object stands at the identity placement.
LEVEL_OBJECT* Mission_CreatePlacedObject(const void* entry, const void* modelClass, int32_t roomId, MODEL* model,
                                         int32_t pickupKind, const void* missionObject, const xmathMatrix* matrix) {
  MISSION_ROOT* r = root();
  const int64_t cls = at(modelClass);
  if (!r || missionIndexOf(r, MT_MODELCLASS, cls) < 0) return nullptr;
  const int64_t e = at(entry);
  // An entry owns the object only if its class pointer at byte 4 names this very class. A null
  // entry has offset -1 and therefore never owns, which is how requested objects get their
  // pickupKind stored.
  const bool own = e >= 0 && missionPointer(r, uint32_t(e) + 4) == cls;
  const int32_t notOwn = own ? 0 : 1;
  const uint32_t flags = classFlags(cls);
  if (flags & (MODELCLASS_RECORD | MODELCLASS_NO_MODEL)) {
    // A model passed by the caller is dropped too, so these classes do not fail for want of a
    // model.
    model = nullptr;
  } else {
    if (!model) {
      const char* name = missionText(r, uint32_t(cls) + 4);
      model = name ? Mission_GetModel(name, 2, 0) : nullptr;
      // A class whose model is nowhere makes nothing.
      if (!model) {
        plat_debug_printf("Can't find model: %s\n", name ? name : "(none)");
        return nullptr;
      }
    }
    PlacedRecords& p = records();
    float radius = 0;
    if (!modelBoundingRadius(model, radius)) radius = 0;
    if (radius > p.largestRadius) p.largestRadius = radius;
  }
  const int64_t mo = at(missionObject);
  // A record or marker needs no level object. Its slot is set to null so lookups find none, and
  // the floor triangle is found from the mission object's position and room, since there is no
  // object whose floor could be copied.
  if (!notOwn && (flags & (MODELCLASS_RECORD | MODELCLASS_MARKER))) {
    if (LEVEL_OBJECT** slot = Mission_CreatedSlot(missionObject)) *slot = nullptr;
    const int32_t i = missionIndexOf(r, MT_PLACED, e);
    if (i >= 0 && size_t(i) < records().entryTriangles.size() && mo >= 0) {
      const xmathVector pos{missionF32(r, uint32_t(mo) + 48), missionF32(r, uint32_t(mo) + 52),
                            missionF32(r, uint32_t(mo) + 56)};
      records().entryTriangles[size_t(i)] = suppFindNaviTriangle(&pos, missionI32(r, uint32_t(mo) + 64));
    }
    return nullptr;
  }
  xmathMatrix placement;
  if (mo >= 0) placement = matrixAt(mo);
  else if (matrix) placement = *matrix;
  else xmathIdentityMatrix(&placement);
  LEVEL_OBJECT* o = levelObjectCreate(gMissionScene, model, &placement, 0, roomId, 0x2);
  if (!o) return nullptr;
  o->collideClass |= 0x4;
  o->kind = 15;
  const uint32_t mission = gMission & 0xFFFFu;
  // The model's name is looked at only when bit 0 of its flags is clear. The kind is settled
  // before Mission_AttachPlacedObject, because that passes the object on to placedObjectInitKind.
  if (mission == 3 && model && !(model->flags & 1) && model->name && std::strcmp(model->name, "M3_GATECONTROL.mdl") == 0)
    o->kind = 37;
  if (o->sceneObject) {
    if (missionU32(r, uint32_t(cls) + 96)) o->sceneObject->flags |= 0x200000u;
  }
  if (flags & MODELCLASS_STEADY) o->behaviourFlags |= 0x4000u;
  // Must come after the scene object and kind are set up and before the steps below, which work on
  // an object already tied to its class and entry.
  Mission_AttachPlacedObject(entry, o, modelClass, notOwn, pickupKind);
  if (flags & MODELCLASS_WATCHED) stateAiWatchPlacedObject(o);
  naviRecordTouchedPortal(o);
  levelObjectCheckRoom(o);
  return o;
}

// Makes the objects of one level group by walking the whole entry table and keeping those whose
// room belongs to it. The group's rooms must be built first, as entries of a room without a scene
// object are passed over. Objects already made are not looked for, so a second call goes through
// creation again.
void Mission_CreatePlacedObjects(LEVEL_GROUP* group) {
  MISSION_ROOT* r = root();
  if (!r) return;
  for (uint32_t i = 0; i < r->tables[MT_PLACED].count; ++i) {
    // Entries are 20 bytes apart: entry 3 starts 60 bytes after the table's first record. Its
    // class pointer is at byte 4 and its mission object at byte 8.
    const uint32_t e = r->tables[MT_PLACED].offset + 20 * i;
    const int64_t mo = missionPointer(r, e + 8);
    if (missionIndexOf(r, MT_OBJECT, mo) < 0) continue;
    const int32_t room = missionI32(r, uint32_t(mo) + 64);
    const ROOM* built = roomGet(room);
    if (!built || !built->sceneObject || !roomOfGroup(room, group)) continue;
    Mission_CreatePlacedObject(missionAddress(r, e), missionAddress(r, missionPointer(r, e + 4)), room, nullptr, -1,
                               missionAddress(r, mo));
  }
}

// Turns a model number into a name and the name into a model class, then creates through
// Mission_CreatePlacedObject. The model number doubles as the pickupKind, which is stored when the
// entry is null or belongs to another class. No mission object is passed, so the matrix argument
// decides the placement.
LEVEL_OBJECT* Mission_CreateModelObject(int32_t modelNumber, int32_t roomId, void* entry, const xmathMatrix* matrix) {
  MISSION_ROOT* r = root();
  const char* name = Mission_GetModelName(modelNumber);
  if (!r || !name) return nullptr;
  for (uint32_t i = 0; i < r->tables[MT_MODELCLASS].count; ++i) {
    const uint32_t cls = r->tables[MT_MODELCLASS].offset + 104 * i;
    const char* model = missionText(r, cls + 4);
    // The first class with a matching model is used, and its result is final: if creation fails
    // there, later classes with the same model are not tried.
    if (!model || modelCompareNames(model, name) != 0) continue;
    LEVEL_OBJECT* o = Mission_CreatePlacedObject(entry, missionAddress(r, cls), roomId, nullptr, modelNumber, nullptr,
                                                 matrix);
    if (o) o->typeFlags |= 1u << 5;
    return o;
  }
  // No class of that model: refused, nothing made.
  plat_debug_printf("model %s not in mission as a class\n", name);
  return nullptr;
}

// Finds the item kind that refers to this object and copies its kind byte onto it. The path runs
// from the item kind to a record, from that record's byte 8 to a mission object, and from there to
// the created slot, so the object must have been attached first. Answers the matching item kind,
// or null with the object unchanged.
const void* Mission_ApplyItemKind(LEVEL_OBJECT* o) {
  MISSION_ROOT* r = root();
  if (!r || !o) return nullptr;
  for (uint32_t i = 0; i < r->tables[MT_ITEMKIND].count; ++i) {
    const uint32_t k = r->tables[MT_ITEMKIND].offset + 8 * i;
    const int64_t rec = missionPointer(r, k);
    if (rec < 0) continue;
    LEVEL_OBJECT** slot = Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(rec) + 8)));
    if (!slot || *slot != o) continue;
    o->pickupKind = missionU8(r, k + 4);
    o->flags |= 1u << 30;
    return missionAddress(r, k);
  }
  return nullptr;
}

// Walks a room's 108-byte placed items and hands each to the creator for its type. The type is at
// byte 72, the model name pointer at 68 and a type-dependent word at 76. Only types 2, 11, 12 and
// 13 store their object, so Mission_GPIObject and Mission_FindGPIObject can find no others.
void Mission_CreateGPIs(ROOM* room, const void* items, int32_t count) {
  MISSION_ROOT* r = root();
  const int64_t first = at(items);
  // The whole array must fit or nothing is made: 3 items need 324 bytes. The product is formed in
  // 64 bits so a large count cannot wrap round to a small size.
  if (!r || !room || first < 0 || count <= 0 || !missionFits(r, uint64_t(first), uint64_t(count) * 108)) return;
  PlacedRecords& p = records();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t g = uint32_t(first) + 108 * uint32_t(i);
    const void* item = missionAddress(r, g);
    const uint32_t type = missionU32(r, g + 72);
    const char* model = missionText(r, g + 68);
    switch (type) {
      case 0:
        // The void droids read at most six; a seventh is refused.
        if (p.vlp.size() >= size_t(VLP_MAX)) plat_debug_printf("Too many VLPs: placed item %u skipped\n", g);
        else p.vlp.push_back({g, room->id});
        break;
      case 1: rigGunCreate(room, item, model); break;
      case 2: setItemObject(item, gunCreateFloorGun(room, item, model)); break;
      case 3: {
        xmathMatrix m;
        for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, g + 4 * k);
        if (model) placedModelCreate(room, &m, model);
        break;
      }
      case 4:
      // The address of the word at byte 76 is passed, not its value, and the type goes along
      // because both types share this call.
      case 5: arenaRegisterPiece(room, item, missionAddress(r, g + 76), type); break;
      case 6: rigPlatformCreate(room, item, model); break;
      case 7: rigSetClimbAnchor(room, item); break;
      case 8:
        // "DISHA" becomes "DICHC" in place, as the set piece expects.
        if (model && std::strcmp(model, "DISHA") == 0) {
          const int64_t text = missionPointer(r, g + 68);
          // Both names have five characters, so the terminator stays in place. The change lasts as
          // long as the block: a later pass finds the new text and skips this step.
          std::memcpy(missionAddress(r, text), "DICHC", 5);
        }
        rigDishCreate(room, item, model);
        break;
      case 9: rigSpinnerCreate(room, item, model); break;
      case 10: rigTargetCreate(room, item, model); break;
      case 11: setItemObject(item, m3PlayerTurretCreate(room, item, model)); break;
      case 12: setItemObject(item, m3FloorGunCreate(room, item, model)); break;
      case 13: setItemObject(item, destructCreateFloorPart(room, item, missionU16(r, g + 76))); break;
      // A known type with nothing to make; without its own case it would be reported as unknown.
      case 14: break;
      case 15: miscMissionObjectCreate(room, item, model); break;
      case 16: {
        const float s0 = missionF32(r, g + 76);
        // Here the first three floats are a position to be scaled by the float at byte 76, not
        // part of a matrix: 10, 0, 4 with a scale of 0.5 gives (5, 0, 2).
        const xmathVector at{missionF32(r, g) * s0, missionF32(r, g + 4) * s0, missionF32(r, g + 8) * s0};
        if (model && gMissionScene &&
            !create_particle_system(model, &at, nullptr, nullptr, -1, 1.0f, gMissionScene, room->id, 0))
          plat_debug_printf("Mission file references unknown psystem %s\n", model);
        break;
      }
      case 17: destructCreateFromGpi(room, item); break;
      case 18: voidArenaPostCreate(room, item); break;
      case 19: miscSceneObjectCreate(room, item, model); break;
      default: plat_debug_printf("Unknown GPI %u: placed item %u skipped\n", type, g); break;
    }
  }
}

// Searches the group's rooms in id order and their items in table order. The last object inside
// the range is returned, not the nearest: with a range of 5, an item at distance 4 that comes
// after one at distance 1 is the answer. A distance equal to the range does not count.
LEVEL_OBJECT* Mission_FindGPIObject(LEVEL_GROUP* group, const xmathVector* point, uint32_t type, float range) {
  MISSION_ROOT* r = root();
  if (!r || !point) return nullptr;
  LEVEL_OBJECT* found = nullptr;
  for (uint32_t id = 0; id < r->tables[MT_ROOM].count; ++id) {
    if (!roomOfGroup(int32_t(id), group)) continue;
    const uint32_t rec = r->tables[MT_ROOM].offset + 88 * id;
    const int32_t n = missionI32(r, rec + 64);
    const int64_t items = missionPointer(r, rec + 60);
    if (n <= 0 || items < 0 || !missionFits(r, uint64_t(items), uint64_t(n) * 108)) continue;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t g = uint32_t(items) + 108 * uint32_t(i);
      if (missionU32(r, g + 72) != type) continue;
      LEVEL_OBJECT* o = Mission_GPIObject(missionAddress(r, g));
      // Skips items without a stored object, and objects marked destroyed or without a scene
      // object, whose placement could not be read.
      if (!o || (o->linkWord & LOBJ_LINK_DESTROYED) || !o->sceneObject) continue;
      // The scene object keeps a matrix per buffer, and the low bit of gMatrixBuffer picks the
      // current one.
      const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
      const float dx = m.m[12] - point->x, dy = m.m[13] - point->y, dz = m.m[14] - point->z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < range) found = o;
    }
  }
  return found;
}

// Keeps the remaining items in their order. Removing a group's items also makes room under VLP_MAX
// for those of a group created later.
void Mission_RemoveGroupVLPs(LEVEL_GROUP* group) {
  PlacedRecords& p = records();
  std::vector<PlacedRecords::Vlp> kept;
  for (const PlacedRecords::Vlp& v : p.vlp)
    if (!roomOfGroup(v.room, group)) kept.push_back(v);
  p.vlp.swap(kept);
}

// Drops the stored links of the group's items without destroying the objects. Until this runs,
// Mission_GPIObject goes on answering the old pointers.
void Mission_ForgetGroupGPIs(LEVEL_GROUP* group) {
  MISSION_ROOT* r = root();
  if (!r) return;
  PlacedRecords& p = records();
  for (uint32_t id = 0; id < r->tables[MT_ROOM].count; ++id) {
    if (!roomOfGroup(int32_t(id), group)) continue;
    const uint32_t rec = r->tables[MT_ROOM].offset + 88 * id;
    const int32_t n = missionI32(r, rec + 64);
    const int64_t items = missionPointer(r, rec + 60);
    // The offsets are used purely as keys and nothing is read through them, so no bounds check on
    // the array is needed; erasing an absent key does nothing.
    for (int32_t i = 0; items >= 0 && i < n; ++i) p.gpiObjects.erase(items + 108 * int64_t(i));
  }
}

// ---------------------------------------------------------------- guarded objects

uint32_t Mission_IsObjectGuarded(const LEVEL_OBJECT* object) {
  if (!object || !object->sceneObject) return 0;
  // Bounded by the list's capacity as well as the count, so a count above CS_MAX_CHARACTERS cannot
  // read past the list.
  for (int32_t i = 0; i < gCharacterCount && i < CS_MAX_CHARACTERS; ++i) {
    const LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c == object || !c->sceneObject || !c->ai || !c->ai->currentState) continue;
    // A guard is another character whose current AI state has flag 0x80 and who is at most 2.0
    // away by the approximate distance; the first one found settles it.
    if ((c->ai->currentState->stateFlags & 0x80u) && suppApproxDistance(c, object) <= 2.0f) return 1;
  }
  return 0;
}

// A dog tag where a character died, handed over and dropped beside him. A tag that would lie
// where the hero cannot walk (no floor under it, or beyond a blocking edge or a drop) is given to
// the hero instead and dropped beside him.
void Mission_DropDogTag(LEVEL_OBJECT* character) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!character || !character->sceneObject || !hero || !hero->ai || !hero->sceneObject) return;
  if ((gGameFlags & GAME_FLAG_CHALLENGE) || gCheatFlag4) return;
  // The null entry makes this a requested object, so the tag carries its model number as
  // pickupKind and starts at the character's current placement.
  LEVEL_OBJECT* tag = Mission_CreateModelObject(STRIKE_DOG_TAG_MODEL, levelObjectRoom(character), nullptr,
                                                &character->sceneObject->placement[gMatrixBuffer & 1]);
  if (!tag || !tag->sceneObject) return;
  aiReleaseItemFromCarrier(character, tag, nullptr, 1);
  const auto where = [&] {
    const xmathMatrix& m = tag->sceneObject->placement[gMatrixBuffer & 1];
    return xmathVector{m.m[12], m.m[13], m.m[14]};
  };
  // Read after the release, so the position tested is the one the tag has once handed over.
  xmathVector at = where();
  NAVI_TRIANGLE* under = hero->floor;
  // Used when the hero has no floor recorded. The search covers 2.0 below to 0.2 above the tag:
  // for a tag at height 5.0, from 3.0 to 5.2. If this finds nothing either, the tag stays where it
  // is, without the lift at the end.
  if (!under) under = naviFindTriangleAtPoint(roomGet(levelObjectRoom(hero)), &at, at.y - 2.0f, at.y + 0.2f, 0);
  if (!under) return;
  const FLOOR_WALK_RESULT* walk = heightClipPointToFloor(nullptr, tag->sceneObject, &at, under);
  if (!walk || !walk->reached || !walk->endTriangle ||
      (walk->blockWord & (FLOOR_WALK_BLOCK_FIELD | FLOOR_WALK_DROP_FIELD))) {
    const xmathMatrix& h = hero->sceneObject->placement[gMatrixBuffer & 1];
    const xmathVector heroAt{h.m[12], h.m[13], h.m[14]};
    levelObjectTeleport(tag, levelObjectRoom(hero), &heroAt);
    aiReleaseItemFromCarrier(hero, tag, nullptr, 1);
  }
  // Lifts the tag in both matrix buffers; changing one alone would leave its height different once
  // gMatrixBuffer switches.
  for (xmathMatrix& m : tag->sceneObject->placement) m.m[13] += 0.3f;
}

// Whether a character has something to use near it: never for a security device whose mission
// object is marked 0x200, nor for one in mission 1 while no director camera has the view;
// otherwise a collectable object of its room it can use, or a kind-21 item of its room within 2.0.
int32_t Mission_HasUsableNear(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  if (!c || !c->sceneObject) return 0;
  // Tested before the searches, so a refused device gets 0 even with a usable object beside it.
  if (securityIsSecurityDevice(c, nullptr) &&
      ((Mission_ObjectFlags(c) & 0x200u) || (gMission == 1 && !gDirectorCamActive)))
    return 0;
  const int32_t roomId = levelObjectRoom(c);
  if (ROOM* room = roomGet(roomId))
    for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = room->objects[i];
      if (o && o != c && !(o->linkWord & LOBJ_LINK_DESTROYED) && Mission_IsCollectableKind(o) &&
          pickupCanUse(c, o, 0))
        return 1;
    }
  // The second search goes through the mission's item kinds rather than live objects. The position
  // compared is the one in the mission object's record, so moving a level object does not change
  // the result.
  MISSION_ROOT* r = root();
  if (!r) return 0;
  const xmathMatrix& m = c->sceneObject->placement[gMatrixBuffer & 1];
  for (uint32_t i = 0; i < r->tables[MT_ITEMKIND].count; ++i) {
    const uint32_t k = r->tables[MT_ITEMKIND].offset + 8 * i;
    if (missionU8(r, k + 4) != 21) continue;
    const int64_t rec = missionPointer(r, k);
    if (rec < 0) continue;
    const int64_t mo = missionPointer(r, uint32_t(rec) + 8);
    if (missionIndexOf(r, MT_OBJECT, mo) < 0 || missionI32(r, uint32_t(mo) + 64) != roomId) continue;
    const float dx = missionF32(r, uint32_t(mo) + 48) - m.m[12], dy = missionF32(r, uint32_t(mo) + 52) - m.m[13],
                dz = missionF32(r, uint32_t(mo) + 56) - m.m[14];
    // Compares squares to spare the root: offsets of 1, 1 and 1 give 3, which is below 4, while a
    // distance of exactly 2.0 is too far.
    if (dx * dx + dy * dy + dz * dz < 4.0f) return 1;
  }
  return 0;
}

// The giving of an item to a placed-object entry or another record (script command 70): the
// item's object leaves the world, which the command does itself. A record keeps no carried item
// that anything later reads, so nothing is stored.
void Mission_SetCarriedRecord(void*, void*) {}
