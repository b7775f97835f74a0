// The mission writer and the script assembler.
#include "missionwriter.h"

#include <stdexcept>

#include "level/Executor.h"
#include <algorithm>

#include <cmath>
#include <cstring>

#include "level/missiondata.h"

namespace toollib {

// Accepts a name with or without its "CS_" prefix and scans the command table for an exact match,
// skipping entries that have no name. The index found is the command number that cs() emits; -1
// means there is no such command.
int32_t ScriptAsm::commandIndex(const std::string& name) {
  const std::string full = name.rfind("CS_", 0) == 0 ? name : "CS_" + name;
  for (int32_t i = 0; i < GAME_COMMAND_COUNT; ++i)
    if (gGameCommands[i].name && full == gGameCommands[i].name) return i;
  return -1;
}

// A misspelt command throws before a word is added, so the script built so far stays as it was.
ScriptAsm& ScriptAsm::cs(const std::string& name) {
  const int32_t n = commandIndex(name);
  if (n < 0) throw std::invalid_argument("no game command " + name);
  return cmd(uint32_t(n));
}

// Script words are 32-bit integers, so the float travels as its raw bits, not as a converted
// number: 1.0f becomes 0x3F800000.
ScriptAsm& ScriptAsm::immf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return imm(bits);
}

// Inline data is laid down as the word 13, the number of data words, then the words themselves.
// The count must match what follows, since it is what tells the data apart from the code after it.
ScriptAsm& ScriptAsm::data(const std::vector<uint32_t>& w) {
  words.push_back(13);
  words.push_back(uint32_t(w.size()));
  words.insert(words.end(), w.begin(), w.end());
  return *this;
}

ScriptAsm& ScriptAsm::text(const std::string& s) {
  // Rounds up so that a zero byte always follows the text: "abc" takes (3 + 4) / 4 = 1 word, while
  // "abcd" takes 2, the second all zero. An empty string still gives one zero word.
  std::vector<uint32_t> w((s.size() + 4) / 4, 0);
  std::memcpy(w.data(), s.data(), s.size());
  return data(w);
}

// Both references are indices, into the objects and the vehicle types; a negative one leaves its
// slot unset when body() writes the record.
int32_t MissionWriter::addRecord12(const std::string& name, int32_t object, int32_t vehicleType) {
  records12.push_back({name, object, vehicleType});
  return int32_t(records12.size()) - 1;
}

// Answers the index by which characters, boxes, triggers and placed things name this object.
// Indices are positions in the list, so inserting or removing an object later would shift the
// references to those after it.
int32_t MissionWriter::addObject(float x, float y, float z, int32_t room, uint32_t flags) {
  Object o;
  o.position[0] = x;
  o.position[1] = y;
  o.position[2] = z;
  o.room = room;
  o.flags = flags;
  objects.push_back(o);
  return int32_t(objects.size()) - 1;
}

// Takes a copy of the words, so anything appended to the assembler afterwards does not reach the
// mission.
int32_t MissionWriter::addScript(const ScriptAsm& code, uint32_t flags) {
  scripts.push_back(Script{code.words, flags});
  return int32_t(scripts.size()) - 1;
}

int32_t MissionWriter::addCharacterType(const std::string& model, const CharTypeSpec& record) {
  Type t;
  t.model = model;
  t.flags = record.typeFlags;
  t.startHealth = record.startHealth;
  t.maxHealth = record.maxHealth;
  t.head = record.headModel;
  t.typeIndex = record.typeIndex;
  // Marks the type so that body() writes it from the whole record. For such a type only the model
  // name and the record are read there; changing the copied health or flags on the Type afterwards
  // has no effect on the output.
  t.full = true;
  t.record = record;
  types.push_back(t);
  return int32_t(types.size()) - 1;
}

// Makes the character's own mission object first and links it by index, so each call adds one
// entry to both lists. The type is not checked here, but body() looks it up directly: it must be
// negative or the index of a type that exists when the mission is built.
int32_t MissionWriter::addCharacter(const std::string& name, int32_t type, float x, float y, float z, int32_t room) {
  Character c;
  c.name = name;
  c.type = type;
  c.object = addObject(x, y, z, room);
  characters.push_back(c);
  return int32_t(characters.size()) - 1;
}

// Members are character indices. A group's name is kept apart in charGroupNames, matched to the
// group by index.
int32_t MissionWriter::addCharacterGroup(const std::vector<int32_t>& members) {
  charGroups.push_back(CharGroup{members});
  return int32_t(charGroups.size()) - 1;
}

CharTypeSpec guardType() {
  CharTypeSpec s;
  s.typeIndex = 1;
  s.skill = 5;
  s.sightRange = 12.0f;
  s.hearingRange = 8.0f;
  // The cosine of 60 degrees.
  s.viewCosine = 0.5f;
  s.alertBase[0] = 8;
  s.alertBase[1] = 6;
  s.alertBase[2] = 20;
  s.alertBase[3] = 30;
  s.alertRange[2] = 11;
  s.alertRange[3] = 11;
  return s;
}

namespace {
// The number of records body() reserves for a table. The loops that fill the tables run over the
// same lists, so a new table needs its case here as well as its loop; without the case it gets no
// space.
uint32_t countOf(const MissionWriter& m, int t) {
  switch (t) {
    case MT_OBJECT: return uint32_t(m.objects.size());
    case MT_ROOM: return uint32_t(m.rooms.size());
    case MT_CHARACTER: return uint32_t(m.characters.size());
    case MT_SCRIPT: return uint32_t(m.scripts.size());
    case MT_TRIGGER: return uint32_t(m.triggers.size());
    case MT_LEVELGROUP: return uint32_t(m.groups.size());
    case MT_CHARGROUP: return uint32_t(m.charGroups.size());
    case MT_WEAPON: return uint32_t(m.weapons.size());
    // Objectives may be given as a bare number, as a list, or both, and the larger wins: a number
    // of 3 with one listed objective makes three records. A negative number counts as 0.
    case MT_OBJECTIVE: return uint32_t(std::max<size_t>(size_t(std::max(m.objectives, 0)), m.objectiveList.size()));
    case MT_ROUTE: return uint32_t(m.routes.size());
    case MT_BBOX: return uint32_t(m.boxes.size());
    case MT_SECCAM: return uint32_t(m.cameras.size());
    case MT_OBJPOINT: return uint32_t(m.objectPoints.size());
    case MT_ACTION1: return uint32_t(m.actionPoints[0].size());
    case MT_ACTION2: return uint32_t(m.actionPoints[1].size());
    case MT_MODELCLASS: return uint32_t(m.modelClasses.size());
    case MT_PLACED: return uint32_t(m.placed.size());
    case MT_ITEMKIND: return uint32_t(m.itemKinds.size());
    case MT_PSYS: return uint32_t(m.particles.size());
    case MT_RECORD12: return uint32_t(m.records12.size());
    case MT_DCAM: return uint32_t(m.curves.size());
    case MT_CAMREC: return uint32_t(m.cameraPoints.size());
    case MT_DCAMBOX: return uint32_t(m.zones.size());
    default: return 0;
  }
}
void pad(ChunkBody& b) {
  while (b.size() % 4) b.w.u8(0);
}
// The offset is taken where the text starts, before padding. Padding afterwards brings the body
// back to a multiple of 4, so the next block appended starts aligned.
uint32_t textAt(ChunkBody& b, const std::string& s) {
  uint32_t at = b.text(s);
  pad(b);
  return at;
}
}  // namespace

// Builds the whole body only to fill tableAt_, and throws the bytes away. The offset fits the
// mission as it is at this call; records or tables added later can move it. The cost is a full
// build each time.
uint32_t MissionWriter::tableOffset(int32_t table) const {
  body();
  return tableAt_[size_t(table)];
}

// The index is not checked against the table's count. The writers that body() calls must use rec()
// instead, because this would call body() again without end.
uint32_t MissionWriter::recordOffset(int32_t table, int32_t index) const {
  return tableOffset(table) + uint32_t(index) * kMissionTables[table].stride;
}

// Lays out the mission in passes. The root and zeroed tables come first, so a record's offset is
// known from its index before the record is filled. Later passes append texts and lists behind the
// tables and put their offsets into the records. The level-group table is placed late, so whatever
// points at a group waits until then.
ChunkBody MissionWriter::body() const {
  ChunkBody b;
  // The model name slots sit directly behind the root, one word each, and are filled below once
  // the texts have offsets.
  b.zeros(MISSION_ROOT_SIZE + 4 * modelNames.size());
  // Starts from zeros so that a repeated build does not see the offsets of the previous one.
  tableAt_.assign(MT_COUNT, 0);
  // The level-group table has no count: the block ends right after it, so it goes last.
  for (int t = 0; t < MT_COUNT; ++t) {
    if (t == MT_LEVELGROUP) continue;
    uint32_t n = countOf(*this, t);
    // Must be taken before the zeros are appended, while the body's end is still the table's
    // start.
    tableAt_[size_t(t)] = b.size();
    b.zeros(size_t(n) * kMissionTables[t].stride);
    // A negative countAt marks a table whose count the root does not hold. An empty table still
    // gets its count of 0, but its pointer stays zero.
    if (kMissionTables[t].countAt >= 0) b.put32(uint32_t(kMissionTables[t].countAt), n);
    if (n) b.setSlot(kMissionTables[t].pointerAt, tableAt_[size_t(t)]);
  }
  // Gives the right place only for tables already laid out. Until the level-group table is placed
  // its entry in tableAt_ is 0, so no group may be looked up through this before then.
  auto rec = [&](int t, int32_t i) { return tableAt_[size_t(t)] + uint32_t(i) * kMissionTables[t].stride; };
  // References are resolved at the end, once the level-group table (the last) has its place.
  std::vector<std::pair<uint32_t, MissionRef>> refs;
  // Remembers the place to patch and the record meant. A negative table means no reference, and
  // the slot stays zero.
  auto refAt = [&](uint32_t at, const MissionRef& r) {
    if (r.table >= 0) refs.push_back({at, r});
  };
  for (size_t i = 0; i < modelNames.size(); ++i) b.setSlot(MISSION_ROOT_SIZE + 4 * uint32_t(i), textAt(b, modelNames[i]));
  // Ambient light, then the mission number.
  uint32_t ambientAt = b.size();
  b.zeros(24);
  for (int k = 0; k < 3; ++k) b.putf(ambientAt + 4 + 4 * uint32_t(k), ambient[k]);
  // One byte only, so a mission number above 255 keeps just its low 8 bits.
  b.w.bytes[ambientAt + 20] = uint8_t(missionNumber);
  b.setSlot(76, ambientAt);
  for (size_t i = 0; i < objects.size(); ++i) {
    uint32_t o = rec(MT_OBJECT, int32_t(i));
    // A step of 20 bytes is one row of four floats plus one column, which walks the diagonal of
    // the 4 x 4 matrix: 0, 20, 40, 60.
    for (int k = 0; k < 4; ++k) b.putf(o + 20 * uint32_t(k), 1.0f);  // identity
    if (objects[i].yaw != 0.0f) {
      // Only the four entries that a turn about Y changes are overwritten. A yaw of a quarter turn
      // gives c about 0 and s 1, so the X row becomes (0, 0, -1) and the Z row (1, 0, 0).
      const float c = std::cos(objects[i].yaw), s = std::sin(objects[i].yaw);
      // Rows: X (c, 0, -s), Y up, Z (s, 0, c).
      b.putf(o + 0, c), b.putf(o + 8, -s), b.putf(o + 32, s), b.putf(o + 40, c);
    }
    for (int k = 0; k < 3; ++k) b.putf(o + 48 + 4 * uint32_t(k), objects[i].position[k]);
    b.putf(o + 60, 1.0f);
    b.put32(o + 64, uint32_t(objects[i].room));
    b.put32(o + 76, objects[i].flags);
  }
  for (size_t i = 0; i < rooms.size(); ++i) {
    uint32_t o = rec(MT_ROOM, int32_t(i));
    b.setSlot(o, textAt(b, rooms[i].name));
  }
  std::vector<uint32_t> typeAt;
  // Types have no table of their own; characters point straight at them. typeAt gets one offset
  // per type, in order, so that a type's index finds its place.
  for (const Type& t : types) {
    uint32_t at = b.size();
    if (t.full) {
      // The record's own bytes, its lists left empty: list words are offsets the writer would
      // have to list for fix-up, and a type's lists belong to the weapons.
      CharTypeSpec spec = t.record;
      // Cleared because the name's offset is put into the slot at 36 once the text has been
      // appended.
      spec.modelName = 0;
      spec.weaponList = spec.rangeList = 0;
      spec.weaponCount = spec.rangeCount = 0;
      std::vector<uint8_t> bytes;
      writeCharType(bytes, spec);
      for (uint8_t v : bytes) b.w.u8(v);
      typeAt.push_back(at);
      b.setSlot(at + 36, textAt(b, t.model));
      continue;
    }
    b.zeros(204);
    b.put16(at + 8, uint16_t(t.startHealth));
    b.put32(at + 44, t.flags);
    b.put16(at + 52, uint16_t(t.typeIndex));
    b.putf(at + 60, t.maxHealth);
    b.put16(at + 160, t.head);
    typeAt.push_back(at);
    b.setSlot(at + 36, textAt(b, t.model));
  }
  // Attachments and guns of a type share one array of 16-byte entries, attachments first. Two
  // attachments and one gun make 48 bytes, with the gun at 32. This runs for full and short types
  // alike, which is why the full record's own lists were emptied above.
  for (size_t t = 0; t < typeAt.size(); ++t) {
    static const std::vector<int32_t> kNone;
    static const std::vector<TypeWeapon> kNoWeapons;
    // Both lists may be shorter than the list of types; a type beyond the end gets the empty
    // static list, so nothing is copied and nothing is read past the end.
    const std::vector<int32_t>& list = t < typeAttachments.size() ? typeAttachments[t] : kNone;
    const std::vector<TypeWeapon>& guns = t < typeWeapons.size() ? typeWeapons[t] : kNoWeapons;
    const size_t count = list.size() + guns.size();
    if (count == 0) continue;
    uint32_t at = b.size();
    b.zeros(16 * count);
    for (size_t k = 0; k < list.size(); ++k) {
      // A negative attachment keeps its zeroed entry and still counts, so the entries after it do
      // not move.
      if (list[k] < 0) continue;
      uint32_t record = b.size();
      b.zeros(20);
      b.put16(record + 18, uint16_t(list[k]));
      b.setSlot(at + 16 * uint32_t(k) + 12, record);
    }
    for (size_t k = 0; k < guns.size(); ++k) {
      const uint32_t entry = at + 16 * uint32_t(list.size() + k);
      if (!guns[k].mount.empty()) b.setSlot(entry, textAt(b, guns[k].mount));
      // A weapon index outside the list leaves the slot zero while the entry and its mount name
      // remain. The weapon's record may be linked before it is filled, since its table is already
      // reserved.
      if (guns[k].weapon >= 0 && size_t(guns[k].weapon) < weapons.size())
        b.setSlot(entry + 12, rec(MT_WEAPON, guns[k].weapon));
    }
    b.setSlot(typeAt[t] + 180, at);
    b.put32(typeAt[t] + 184, uint32_t(count));
  }
  for (size_t i = 0; i < characters.size(); ++i) {
    uint32_t o = rec(MT_CHARACTER, int32_t(i));
    b.setSlot(o, textAt(b, characters[i].name));
    // Only a negative type is skipped; an index past the last type would read beyond typeAt.
    if (characters[i].type >= 0) b.setSlot(o + 4, typeAt[size_t(characters[i].type)]);
    if (characters[i].object >= 0) b.setSlot(o + 8, rec(MT_OBJECT, characters[i].object));
    b.put16(o + 36, characters[i].headVariant);
    b.putf(o + 44, characters[i].hearingOverride);
    b.putf(o + 48, characters[i].sightOverride);
    b.putf(o + 52, characters[i].viewOverride);
    b.putf(o + 60, characters[i].damageMultiplier);
    b.put16(o + 40, uint16_t(characters[i].stealthStrikeReaction));
    b.put16(o + 42, uint16_t(characters[i].doubleStrikeReaction));
  }
  for (size_t i = 0; i < scripts.size(); ++i) {
    uint32_t o = rec(MT_SCRIPT, int32_t(i));
    b.put32(o + 8, scripts[i].flags);
    // A script without code keeps its record, so the indices of the others hold, but its code slot
    // stays zero.
    if (scripts[i].code.empty()) continue;
    uint32_t at = b.size();
    for (uint32_t w : scripts[i].code) b.w.u32(w);
    b.setSlot(o + 4, at);
  }
  for (size_t i = 0; i < triggers.size(); ++i) {
    const Trigger& t = triggers[i];
    uint32_t o = rec(MT_TRIGGER, int32_t(i));
    // A trigger's subject can be a record of any table, the level groups included, and those have
    // no place yet. It is therefore queued and patched near the end.
    refAt(o + 4, t.subject);
    if (t.script >= 0) b.setSlot(o + 8, rec(MT_SCRIPT, t.script));
    b.put32(o + 12, uint32_t(t.type));
    b.put32(o + 16, 1);
    // The parameters are raw words; a float among them has to be handed over as its bits, as
    // tinyMission does.
    if (!t.params.empty()) {
      uint32_t at = b.size();
      for (uint32_t p : t.params) b.w.u32(p);
      b.setSlot(o + 20, at);
    }
    b.put32(o + 24, uint32_t(t.repeat));
    // The same count goes into both halfwords, cut to 16 bits.
    b.put16(o + 28, uint16_t(t.count));
    b.put16(o + 30, uint16_t(t.count));
    if (t.group >= 0) b.setSlot(o + 32, rec(MT_CHARGROUP, t.group));
  }
  for (size_t i = 0; i < charGroups.size(); ++i) {
    uint32_t o = rec(MT_CHARGROUP, int32_t(i));
    const auto& m = charGroups[i].members;
    // The count takes in negative members too; their 8-byte entries stay zero and keep their
    // position.
    b.put32(o + 8, uint32_t(m.size()));
    if (m.empty()) continue;
    uint32_t at = b.size();
    b.zeros(8 * m.size());
    for (size_t k = 0; k < m.size(); ++k)
      if (m[k] >= 0) b.setSlot(at + 8 * uint32_t(k), rec(MT_CHARACTER, m[k]));
    b.setSlot(o + 4, at);
  }
  // Stops at the shorter of the two lists, so names may be given for the first groups only and
  // surplus names are ignored.
  for (size_t i = 0; i < charGroupNames.size() && i < charGroups.size(); ++i)
    if (!charGroupNames[i].empty()) b.setSlot(rec(MT_CHARGROUP, int32_t(i)), textAt(b, charGroupNames[i]));
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& x = boxes[i];
    uint32_t o = rec(MT_BBOX, int32_t(i));
    if (x.subject >= 0) b.setSlot(o, rec(MT_OBJECT, x.subject));
    // Four vectors are filled in step: the corners at 8 and 20, the angles at 36 and the centre at
    // 48. The gap at 32 is the name's slot.
    for (uint32_t k = 0; k < 3; ++k) {
      b.putf(o + 8 + 4 * k, x.min[k]);
      b.putf(o + 20 + 4 * k, x.max[k]);
      b.putf(o + 36 + 4 * k, x.angles[k]);
      b.putf(o + 48 + 4 * k, x.centre[k]);
    }
    if (!x.name.empty()) b.setSlot(o + 32, textAt(b, x.name));
  }
  // Objectives without a record of the list play no sound.
  for (uint32_t i = uint32_t(objectiveList.size()); i < countOf(*this, MT_OBJECTIVE); ++i)
    b.put32(rec(MT_OBJECTIVE, int32_t(i)) + 12, 0xFFFFFFFFu);
  // Listed objectives take the first records; the loop above has already handled those beyond the
  // list.
  for (size_t i = 0; i < objectiveList.size(); ++i) {
    const Objective& x = objectiveList[i];
    const uint32_t o = rec(MT_OBJECTIVE, int32_t(i));
    if (!x.text.empty()) b.setSlot(o, textAt(b, x.text));
    b.put32(o + 4, uint32_t(x.startPoint));
    if (!x.completion.empty()) b.setSlot(o + 8, textAt(b, x.completion));
    b.put32(o + 12, uint32_t(x.sound));
  }
  for (size_t i = 0; i < weapons.size(); ++i) {
    const Weapon& w = weapons[i];
    const uint32_t o = rec(MT_WEAPON, int32_t(i));
    b.setSlot(o, textAt(b, w.name));
    if (!w.model.empty()) b.setSlot(o + 4, textAt(b, w.model));
    b.put16(o + 16, uint16_t(w.gunKind));
    b.put16(o + 18, uint16_t(w.shotsPerBurst));
    b.putf(o + 20, w.rateOfFire);
    b.putf(o + 24, w.damage);
    b.putf(o + 28, w.sentrySpread);
    b.putf(o + 36, w.reloadTime);
    b.putf(o + 44, w.rage);
  }
  for (size_t i = 0; i < routes.size(); ++i) {
    const Route& rt = routes[i];
    uint32_t o = rec(MT_ROUTE, int32_t(i));
    // A count that is not negative replaces the number of points, so the header can state a count
    // of its own; a negative one means the number of points really listed.
    b.put32(o + 8, uint32_t(rt.count >= 0 ? rt.count : int32_t(rt.points.size())));
    b.put16(o + 12, uint16_t(rt.shortest));
    b.put16(o + 14, uint16_t(rt.longest));
    b.put16(o + 16, uint16_t(rt.pause));
    if (rt.points.empty()) continue;
    uint32_t at = b.size();
    // Each point is 24 bytes: position, room at 12, object at 16 and wait at 20. The array is
    // reserved whole before it is filled, so the points stay next to each other.
    b.zeros(24 * rt.points.size());
    for (size_t k = 0; k < rt.points.size(); ++k) {
      const RoutePoint& p = rt.points[k];
      uint32_t q = at + 24 * uint32_t(k);
      for (int c = 0; c < 3; ++c) b.putf(q + 4 * uint32_t(c), p.position[c]);
      b.put32(q + 12, uint32_t(p.room));
      if (p.object >= 0) b.setSlot(q + 16, rec(MT_OBJECT, p.object));
      b.putf(q + 20, p.wait);
    }
    b.setSlot(o + 4, at);
  }
  // Assignments lie in one mixed list, each naming its character. They are gathered per character
  // because the record holds one pointer and one count, which need a contiguous array. Their order
  // in the list is kept.
  for (size_t i = 0; i < characters.size(); ++i) {
    std::vector<const Assignment*> list;
    for (const Assignment& a : assignments)
      if (a.character == int32_t(i)) list.push_back(&a);
    if (list.empty()) continue;
    uint32_t o = rec(MT_CHARACTER, int32_t(i));
    uint32_t at = b.size();
    b.zeros(8 * list.size());
    for (size_t k = 0; k < list.size(); ++k) {
      uint32_t e = at + 8 * uint32_t(k);
      if (list[k]->route >= 0) b.setSlot(e, rec(MT_ROUTE, list[k]->route));
      b.put16(e + 4, list[k]->repeats);
      b.put16(e + 6, list[k]->endWait);
    }
    b.setSlot(o + 12, at);
    b.put32(o + 16, uint32_t(list.size()));
  }
  // Vehicle types and the 12-byte records (before the group table, which ends the block).
  std::vector<uint32_t> vehicleTypeAt;
  for (const VehicleType& v : vehicleTypes) {
    const uint32_t at = b.size();
    b.zeros(36);
    b.put32(at + 12, v.flags);
    b.putf(at + 20, v.view);
    b.putf(at + 24, v.sight);
    b.put16(at + 32, uint16_t(v.stateType));
    b.setSlot(at, textAt(b, v.name));
    b.setSlot(at + 4, textAt(b, v.model));
    if (!v.damagedModel.empty()) b.setSlot(at + 8, textAt(b, v.damagedModel));
    vehicleTypeAt.push_back(at);
  }
  for (size_t i = 0; i < records12.size(); ++i) {
    const uint32_t o = rec(MT_RECORD12, int32_t(i));
    const Record12& r = records12[i];
    if (!r.name.empty()) b.setSlot(o, textAt(b, r.name));
    // An index past the last vehicle type leaves the slot zero, as a negative one does.
    if (r.vehicleType >= 0 && size_t(r.vehicleType) < vehicleTypeAt.size())
      b.setSlot(o + 4, vehicleTypeAt[size_t(r.vehicleType)]);
    if (r.object >= 0) b.setSlot(o + 8, rec(MT_OBJECT, r.object));
  }
  // Group names before the group table, which ends the block.
  std::vector<uint32_t> groupNames;
  // The texts are appended before the table is reserved, and only their offsets are kept, to be
  // put into the entries below.
  for (const Group& g : groups) groupNames.push_back(textAt(b, g.file));
  // From here on rec() answers the right place for a level group; the links to groups that follow
  // depend on it.
  tableAt_[MT_LEVELGROUP] = b.size();
  b.zeros(16 * groups.size());
  if (!groups.empty()) b.setSlot(140, tableAt_[MT_LEVELGROUP]);
  for (size_t i = 0; i < groups.size(); ++i) {
    uint32_t o = rec(MT_LEVELGROUP, int32_t(i));
    // The companion is another entry of this same table and may come later in it, which works
    // because the whole table is already reserved.
    if (groups[i].companion >= 0) b.setSlot(o + 4, rec(MT_LEVELGROUP, groups[i].companion));
    b.setSlot(o + 12, groupNames[i]);
    b.w.bytes[o + 9] = groups[i].readMode;
  }
  for (size_t i = 0; i < rooms.size(); ++i)
    if (rooms[i].group >= 0) b.setSlot(rec(MT_ROOM, int32_t(i)) + 76, rec(MT_LEVELGROUP, rooms[i].group));
  // Now that each table has its offset, the queued trigger subjects can be turned into places.
  for (const auto& [at, r] : refs) b.setSlot(at, rec(r.table, r.index));
  // These four look records up through tableAt_, so they run only after the last table has been
  // placed. Each fills its own records and appends the blocks they need.
  writeSecurityTables(b);
  writePlacedTables(b);
  writeRoomRecords(b);
  writeCameraTables(b);
  return b;
}

// The same sum as recordOffset(), but it reads the offsets of the build in progress instead of
// starting a new one. It is meaningful only once body() has placed the table.
uint32_t MissionWriter::rec(int32_t table, int32_t index) const {
  return tableAt_[size_t(table)] + uint32_t(index) * kMissionTables[table].stride;
}

// Fills the room slots for zones and gun zones, then the records of security cameras, object
// points and action points. The per-room lists are matched to rooms by index and may be shorter
// than the room list.
void MissionWriter::writeSecurityTables(ChunkBody& b) const {
  for (size_t i = 0; i < rooms.size() && i < roomZones.size(); ++i)
    if (!roomZones[i].empty()) b.setSlot(rec(MT_ROOM, int32_t(i)) + 84, textAt(b, roomZones[i]));
  for (size_t i = 0; i < rooms.size() && i < roomGunZones.size(); ++i) {
    if (roomGunZones[i].empty()) continue;
    const uint32_t at = b.size();
    // A gun zone is a 100-byte record of which only the six floats from 68 to 91 are set; the rest
    // stays zero.
    b.zeros(100 * roomGunZones[i].size());
    for (size_t k = 0; k < roomGunZones[i].size(); ++k)
      for (uint32_t d = 0; d < 6; ++d) b.putf(at + 100 * uint32_t(k) + 68 + 4 * d, roomGunZones[i][k][d]);
    b.setSlot(rec(MT_ROOM, int32_t(i)) + 44, at);
    b.put32(rec(MT_ROOM, int32_t(i)) + 48, uint32_t(roomGunZones[i].size()));
  }
  for (size_t i = 0; i < cameras.size(); ++i) {
    const SecurityCamera& k = cameras[i];
    const uint32_t o = rec(MT_SECCAM, int32_t(i));
    if (k.object >= 0) b.setSlot(o, rec(MT_OBJECT, k.object));
    b.put32(o + 4, uint32_t(k.sweeps));
    b.putf(o + 8, k.sweepSpeed);
    b.putf(o + 12, k.sweepPause);
    b.putf(o + 16, k.sweepRange);
    b.putf(o + 20, k.fieldOfView);
    b.putf(o + 24, k.range);
    if (k.guards >= 0) b.setSlot(o + 28, rec(MT_CHARGROUP, k.guards));
    for (uint32_t j = 0; j < 3; ++j) b.putf(o + 36 + 4 * j, k.investigate[j]);
  }
  for (size_t i = 0; i < objectPoints.size(); ++i) {
    const ObjectPoint& p = objectPoints[i];
    const uint32_t o = rec(MT_OBJPOINT, int32_t(i));
    if (p.object >= 0) b.setSlot(o, rec(MT_OBJECT, p.object));
    b.w.bytes[o + 16] = p.uses;
    for (uint32_t j = 0; j < 3; ++j) b.putf(o + 20 + 4 * j, p.position[j]);
    if (p.group >= 0) b.setSlot(o + 40, rec(MT_CHARGROUP, p.group));
  }
  // The two action lists share one layout and differ only in their table; list 0 must go with
  // MT_ACTION1 and list 1 with MT_ACTION2, as countOf() sized them.
  for (int32_t list = 0; list < 2; ++list)
    for (size_t i = 0; i < actionPoints[list].size(); ++i) {
      const ActionPoint& a = actionPoints[list][i];
      const uint32_t o = rec(list == 0 ? MT_ACTION1 : MT_ACTION2, int32_t(i));
      // An action entry does not hold its object itself: it points at a 16-byte record of its own,
      // which carries the object at 8 and the offered word at 12. The holder stays in the entry.
      const uint32_t point = b.size();
      b.zeros(16);
      if (a.object >= 0) b.setSlot(point + 8, rec(MT_OBJECT, a.object));
      b.put32(point + 12, a.offered);
      b.setSlot(o, point);
      if (a.holder >= 0) b.setSlot(o + 4, rec(MT_CHARACTER, a.holder));
    }
}

MissionWriter::Curve MissionWriter::Curve::line(const std::string& name, const std::array<float, 3>& a,
                                               const std::array<float, 3>& b, int16_t room) {
  Curve c;
  c.name = name;
  // The twelve floats are start, two tangents and end, three each. From x 0 to x 10 the x values
  // are 0, 1, 1 and 10.
  for (int k = 0; k < 3; ++k) {
    c.points[k] = a[size_t(k)];
    // Tangents of a tenth of the chord, as stored, give an even straight segment.
    c.points[3 + k] = c.points[6 + k] = (b[size_t(k)] - a[size_t(k)]) / 10.0f;
    c.points[9 + k] = b[size_t(k)];
  }
  c.room = room;
  return c;
}

// Fills curves, camera points and zones. Zones point at the other two, and a curve can point at
// the next curve; the order of filling does not matter, since the tables were reserved beforehand.
void MissionWriter::writeCameraTables(ChunkBody& b) const {
  for (size_t i = 0; i < curves.size(); ++i) {
    const Curve& c = curves[i];
    const uint32_t o = rec(MT_DCAM, int32_t(i));
    if (!c.name.empty()) b.setSlot(o, textAt(b, c.name));
    // All twelve floats of the curve go out in one run, from 4 to 51, so the order in points is
    // the order in the file.
    for (uint32_t k = 0; k < 12; ++k) b.putf(o + 4 + 4 * k, c.points[k]);
    b.put32(o + 52, uint32_t(c.nodes));
    for (uint32_t k = 0; k < 16; ++k) {
      b.putf(o + 56 + 4 * k, c.startOrient[k]);
      b.putf(o + 120 + 4 * k, c.endOrient[k]);
    }
    if (c.next >= 0) b.setSlot(o + 188, rec(MT_DCAM, c.next));
    b.put16(o + 192, uint16_t(c.room));
  }
  for (size_t i = 0; i < cameraPoints.size(); ++i) {
    const CameraPoint& p = cameraPoints[i];
    const uint32_t o = rec(MT_CAMREC, int32_t(i));
    if (p.object >= 0) b.setSlot(o, rec(MT_OBJECT, p.object));
    b.put32(o + 12, uint32_t(p.travel));
    b.put32(o + 16, uint32_t(p.keepView));
  }
  for (size_t i = 0; i < zones.size(); ++i) {
    const Zone& z = zones[i];
    const uint32_t o = rec(MT_DCAMBOX, int32_t(i));
    // Subject and target are indices into the 12-byte records, not into the mission objects; an
    // object has to be wrapped in such a record first.
    if (z.subject >= 0) b.setSlot(o, rec(MT_RECORD12, z.subject));
    for (uint32_t k = 0; k < 6; ++k) b.putf(o + 4 + 4 * k, z.box[k]);
    for (uint32_t k = 0; k < 3; ++k) {
      b.putf(o + 28 + 4 * k, z.angles[k]);
      b.putf(o + 40 + 4 * k, z.centre[k]);
    }
    if (z.target >= 0) b.setSlot(o + 56, rec(MT_RECORD12, z.target));
    b.put32(o + 60, z.flags);
    if (z.point >= 0) b.setSlot(o + 64, rec(MT_CAMREC, z.point));
    b.put32(o + 68, uint32_t(z.useLimit));
    b.putf(o + 72, z.minFocal);
    b.putf(o + 76, z.maxFocal);
    if (z.curve >= 0) b.setSlot(o + 80, rec(MT_DCAM, z.curve));
    b.putf(o + 84, z.lead);
    // The position in this array decides the offset: the first word goes to 92, the last to 124.
    // Reordering it would put the settings into each other's places.
    const int32_t words[] = {z.railKeepView, z.direct, z.fovMode, z.handoverCut, z.handoverTravel,
                             z.handoverFov1, z.handoverFov2, z.noMirror, z.noFightPriority};
    for (uint32_t k = 0; k < 9; ++k) b.put32(o + 92 + 4 * k, uint32_t(words[k]));
  }
}

// Wraps a freshly built body in a single chunk and closes the stream. Each call builds anew, so
// changes made between two calls show up in the second.
std::vector<uint8_t> MissionWriter::file() const {
  ChunkStream s;
  s.relocChunk("DSMW", body(), MISSION_EDITOR_VERSION, 1);
  s.term();
  return s.bytes();
}

// The group starts without a companion (-1); one can be linked by index later, before the body is
// built.
int32_t MissionWriter::addGroup(const std::string& file, uint8_t readMode) {
  groups.push_back({file, -1, readMode});
  return int32_t(groups.size() - 1);
}

// A negative group leaves the room's group slot zero.
int32_t MissionWriter::addRoom(const std::string& name, int32_t group) {
  rooms.push_back({name, group});
  return int32_t(rooms.size() - 1);
}

// Builds the smallest set of records by index: one group, one room in it, one character type, the
// player and a marker object. Four scripts and two triggers follow. The literal indices 0 rely on
// each list being empty at the start, so these entries must stay the first of their lists.
MissionWriter tinyMission(int32_t startPoint, const std::string& roomName) {
  MissionWriter m;
  m.groups.push_back({roomName, -1});
  m.rooms.push_back({roomName, 0});
  m.types.push_back({"", 1, 100, 100.0f, 0, -1});
  int32_t playerObject = m.addObject(5, 0, 0, 0);
  int32_t marker = m.addObject(6, 0, 0, 0);
  m.characters.push_back({"hero", 0, playerObject, 0});
  m.objectives = 1;
  // 0: the start point's script loads the level group, which creates the player.
  ScriptAsm enter;
  // Added first because the startup script below needs this script's index.
  enter.group(0).imm(0).cmd(60).ret();
  int32_t enterScript = m.addScript(enter);
  // 1: registers the start point at the player's placement (the record whose word 8 names it).
  ScriptAsm startup;
  startup.imm(uint32_t(startPoint)).character(0).script(enterScript).cmd(27).ret();
  m.addScript(startup, 1);
  // 2: the group is fully loaded: the objective is done.
  ScriptAsm loaded;
  loaded.ref(35, 0).cmd(263).ret();
  int32_t loadedScript = m.addScript(loaded);
  // 3: the player reaches the marker: the mission is complete.
  ScriptAsm reach;
  reach.imm(1).cmd(64).ret();
  int32_t reachScript = m.addScript(reach);
  // The subject is the level group itself, the case for which body() delays its references.
  m.triggers.push_back({MissionRef{MT_LEVELGROUP, 0}, loadedScript, 8, {0xFFFFFFFFu}, 0, 0, -1});
  float three = 3.0f;
  uint32_t bits;
  // Trigger parameters are plain words, so 3.0f is passed as its bits, 0x40400000.
  std::memcpy(&bits, &three, 4);
  m.triggers.push_back({MissionRef{MT_OBJECT, marker}, reachScript, 0, {bits}, 0, 0, -1});
  return m;
}

// Fills model classes, placed entries, item kinds and particles, which have tables of their own,
// and then the placed items, which hang from their rooms.
void MissionWriter::writePlacedTables(ChunkBody& b) const {
  for (size_t i = 0; i < modelClasses.size(); ++i) {
    const ModelClass& k = modelClasses[i];
    const uint32_t o = rec(MT_MODELCLASS, int32_t(i));
    b.setSlot(o + 4, textAt(b, k.model));
    b.put32(o + 12, uint32_t(k.hitPoints));
    b.put32(o + 48, k.flags);
    b.put32(o + 96, k.word96);
    b.put32(o + 100, k.useMessage);
    b.put32(o + 28, uint32_t(k.material));
    b.put32(o + 40, uint32_t(k.type));
    uint32_t bits;
    std::memcpy(&bits, &k.strikeDamage, 4);
    b.put32(o + 84, bits);
    std::memcpy(&bits, &k.clawDamage, 4);
    b.put32(o + 88, bits);
    b.putf(o + 76, k.coneCosine);
    b.putf(o + 80, k.coneRange);
  }
  for (const ModelClassNames& n : modelClassNames) {
    // Names come in a separate list in which each entry states its class; one that names no
    // existing class is passed over.
    if (n.modelClass < 0 || size_t(n.modelClass) >= modelClasses.size()) continue;
    const uint32_t o = rec(MT_MODELCLASS, n.modelClass);
    if (!n.name.empty()) b.setSlot(o, textAt(b, n.name));
    if (!n.damagedModel.empty()) b.setSlot(o + 8, textAt(b, n.damagedModel));
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    const uint32_t o = rec(MT_PLACED, int32_t(i));
    if (placed[i].modelClass >= 0) b.setSlot(o + 4, rec(MT_MODELCLASS, placed[i].modelClass));
    if (placed[i].object >= 0) b.setSlot(o + 8, rec(MT_OBJECT, placed[i].object));
  }
  for (size_t i = 0; i < itemKinds.size(); ++i) {
    const uint32_t o = rec(MT_ITEMKIND, int32_t(i));
    // The item kind's object is reached through an extra 12-byte record, which holds it at 8; the
    // entry keeps the pointer to that record and the kind as one byte.
    const uint32_t record = b.size();
    b.zeros(12);
    if (itemKinds[i].object >= 0) b.setSlot(record + 8, rec(MT_OBJECT, itemKinds[i].object));
    b.setSlot(o, record);
    b.w.bytes[o + 4] = itemKinds[i].kind;
  }
  for (size_t i = 0; i < particles.size(); ++i) {
    const uint32_t o = rec(MT_PSYS, int32_t(i));
    b.setSlot(o, textAt(b, particles[i].name));
    b.put32(o + 4, uint32_t(particles[i].room));
    for (uint32_t d = 0; d < 3; ++d) b.putf(o + 8 + 4 * d, particles[i].position[d]);
    b.putf(o + 20, particles[i].scale);
  }
  // Items are gathered by room because each room holds one pointer and one count. An item whose
  // room is not in the mission is not written.
  for (size_t room = 0; room < rooms.size(); ++room) {
    std::vector<const PlacedItem*> list;
    for (const PlacedItem& p : placedItems)
      if (p.room == int32_t(room)) list.push_back(&p);
    if (list.empty()) continue;
    std::vector<uint32_t> names;
    // Offset 0 can stand for "no name", since the root lies there and no text ever does.
    for (const PlacedItem* p : list) names.push_back(p->name.empty() ? 0 : textAt(b, p->name));
    const uint32_t at = b.size();
    b.zeros(108 * list.size());
    for (size_t k = 0; k < list.size(); ++k) {
      const uint32_t g = at + 108 * uint32_t(k);
      for (int d = 0; d < 4; ++d) b.putf(g + 20 * uint32_t(d), 1.0f);
      for (uint32_t d = 0; d < 3; ++d) b.putf(g + 48 + 4 * d, list[k]->position[d]);
      b.putf(g + 60, 1.0f);
      if (names[k]) b.setSlot(g + 68, names[k]);
      b.put32(g + 72, list[k]->type);
      // The extra words are keyed by the item's index in placedItems. The list built for the room
      // has lost that index, so it is won back from the pointer's distance to the start of the
      // vector.
      const auto words = placedItemWords.find(size_t(list[k] - placedItems.data()));
      if (words == placedItemWords.end()) {
        for (uint32_t d = 0; d < 8; ++d) b.putf(g + 76 + 4 * d, list[k]->values[d]);
      } else {
        // Up to 16 halfwords take the same 32 bytes from 76 that the eight floats would fill.
        // Missing ones stay zero and those past 16 are dropped.
        for (size_t d = 0; d < words->second.size() && d < 16; ++d)
          b.put16(g + 76 + 2 * uint32_t(d), words->second[d]);
      }
    }
    const uint32_t r = rec(MT_ROOM, int32_t(room));
    b.setSlot(r + 60, at);
    b.put32(r + 64, uint32_t(list.size()));
  }
}

// One loop writes all six kinds of room record, as they share the matrix at the front and the
// pointer and count in the room. What differs is in the table of offsets, and in the few places
// below that tell a kind by its stride.
void MissionWriter::writeRoomRecords(ChunkBody& b) const {
  struct Table {
    const std::vector<RoomRecord>* records;
    uint32_t slot, stride;
    uint32_t nameAt;  // 0: the record has no name of its own
  };
  // The stride serves as the kind's mark further down: 84 is a door, 96 a force field, 76 a gun. A
  // new kind with one of these strides would be given that kind's special fields.
  for (const Table& t : {Table{&doors, 4, 84, 68}, Table{&lifts, 12, 72, 0}, Table{&destructibles, 68, 68, 0},
                         Table{&cranes, 28, 72, 0}, Table{&forceFields, 36, 96, 92}, Table{&guns, 52, 76, 68}}) {
    for (size_t room = 0; room < rooms.size(); ++room) {
      std::vector<const RoomRecord*> list;
      for (const RoomRecord& r : *t.records)
        if (r.room == int32_t(room)) list.push_back(&r);
      if (list.empty()) continue;
      std::vector<uint32_t> models, names;
      for (const RoomRecord* r : list) {
        models.push_back(textAt(b, r->model));
        names.push_back(r->name.empty() ? 0 : textAt(b, r->name));
      }
      const uint32_t at = b.size();
      b.zeros(size_t(t.stride) * list.size());
      for (size_t k = 0; k < list.size(); ++k) {
        const uint32_t o = at + t.stride * uint32_t(k);
        // With no pitch, cp is 1 and sp 0, so the rows come to (c, 0, -s), (0, 1, 0) and (s, 0,
        // c), the same turn body() writes for an object's yaw.
        const float c = std::cos(list[k]->yaw), s = std::sin(list[k]->yaw);
        const float cp = std::cos(list[k]->pitch), sp = std::sin(list[k]->pitch);
        // Rows: X (c, 0, -s), Y and Z turned by the pitch about X from up (0, 1, 0) and
        // (s, 0, c), then the translation.
        const float m[16] = {c, 0, -s, 0, sp * s, cp, sp * c, 0, cp * s, -sp, cp * c, 0,
                             list[k]->position[0], list[k]->position[1], list[k]->position[2], 1};
        for (uint32_t e = 0; e < 16; ++e) b.putf(o + 4 * e, m[e]);
        // A gun record has its model at 68, where a door has its name, so it must not go through
        // the common branch.
        if (t.stride == 76) {
          b.setSlot(o + 68, models[k]);
        } else {
          // A force field gets no model slot; its bytes from 68 to 91 hold the box instead, with
          // the name behind it at 92.
          if (t.stride != 96) b.setSlot(o + 64, models[k]);
          if (t.nameAt && names[k]) b.setSlot(o + t.nameAt, names[k]);
        }
        if (t.stride == 96)
          for (uint32_t e = 0; e < 6; ++e) b.putf(o + 68 + 4 * e, list[k]->box[e]);
        if (t.stride == 84) b.w.bytes[o + 80] = list[k]->sound;
      }
      const uint32_t r = rec(MT_ROOM, int32_t(room));
      // The count always follows its pointer, so one slot number per kind is enough: doors use 4
      // and 8 in the room's record.
      b.setSlot(r + t.slot, at);
      b.put32(r + t.slot + 4, uint32_t(list.size()));
    }
  }
}

}  // namespace toollib
